/*
 * Applies mouse drags and dialog steps as direct writes to a CameraState or an aim point, leaving
 * drawing to the callers. No range is enforced here: angles accumulate in radians past a full
 * turn, and a distance below 10 stands until DrawFrame raises it.
 */
#include "view/CameraMoves.h"

#include "scene/Scena.h"
#include "transform/Numeric.h"

namespace {
constexpr double kDragPixelsPerRadian = 400.0;
constexpr float kAngleStep = 0.2f; // radians, 0.200000003 as a float
constexpr int kDistanceStep = 50;  // model units
constexpr int kAimStep = 30;       // model units
} // namespace

// A drag of 100 pixels right and 40 down adds 0.25 to the yaw and takes 0.1 off the pitch, summed
// in double and rounded once by StoreF.
void DragOrbit(CameraState& c, int dx, int dy) {
    c.m_fYaw = StoreF(c.m_fYaw + dx / kDragPixelsPerRadian);
    c.m_fPitch = StoreF(c.m_fPitch - dy / kDragPixelsPerRadian);
}

void DragDistance(CameraState& c, int dy) {
    c.m_nDistance = WrapAdd(c.m_nDistance, WrapMul(2, dy));
}

void StepAngle(CameraState& c, CameraAngle angle, int sign) {
    float& a = angle == CameraAngle::Yaw     ? c.m_fYaw
               : angle == CameraAngle::Pitch ? c.m_fPitch
                                             : c.m_fRoll;
    a = StoreF(static_cast<double>(a) + sign * static_cast<double>(kAngleStep));
}

void StepDistance(CameraState& c, int sign) {
    // Zero counts as a step back here, whereas in StepAngle it changes nothing.
    c.m_nDistance =
        sign > 0 ? WrapAdd(c.m_nDistance, kDistanceStep) : WrapSub(c.m_nDistance, kDistanceStep);
}

void ResetPosition(CameraState& c) {
    c.m_fYaw = 0.0f;
    c.m_fPitch = kStartPitch;
    c.m_fRoll = 0.0f;
    c.m_nDistance = 1000;
}

void StepAim(Vertex& aim, int axis, int sign) {
    int& v = axis == 0 ? aim.x : axis == 1 ? aim.y : aim.z;
    v = WrapAdd(v, sign > 0 ? kAimStep : -kAimStep);
}

void ResetAim(CScena& scene) {
    scene.m_aim = scene.m_center;
}

void ChooseProjection(CameraState& c, int kind) {
    c.m_nProjection = kind;
}

void SetZoom(CameraState& c, int zoom) {
    c.m_nZoom = zoom;
}

void ResetLens(CameraState& c) {
    c.m_nProjection = PK_LINEAR;
}
