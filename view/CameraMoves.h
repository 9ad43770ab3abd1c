// What the mouse and the control dialogs do to the camera, as functions of the camera state and
// the aim point: the view and the dialogs only turn events into these calls and redraw.
#pragma once

#include "transform/CameraState.h"

struct Vertex;
class CScena;

// The pitch the camera starts with and returns to: level with the aim point.
inline constexpr float kStartPitch = PROJ_HALF_PI;

// A left drag by (dx, dy) pixels: dx / 400 radians onto the yaw, dy / 400 off the pitch.
void DragOrbit(CameraState& camera, int dx, int dy);
// A right drag by dy pixels: twice as many model units onto the distance.
void DragDistance(CameraState& camera, int dy);

// The camera position dialog's steps: 0.2 radians, 50 model units.
enum class CameraAngle { Yaw, Pitch, Roll };
void StepAngle(CameraState& camera, CameraAngle angle, int sign);
void StepDistance(CameraState& camera, int sign);
// Its "Reset": angles and distance as at the start; projection, zoom and model stay.
void ResetPosition(CameraState& camera);

// The camera aim dialog's steps: 30 model units along one axis (0 x, 1 y, 2 z).
void StepAim(Vertex& aim, int axis, int sign);
// Its "Reset": the aim back on the scene's centre.
void ResetAim(CScena& scene);

// The lens dialog: a projection kind, the zoom slider, and "Reset" to linear perspective.
void ChooseProjection(CameraState& camera, int kind);
void SetZoom(CameraState& camera, int zoom);
void ResetLens(CameraState& camera);
