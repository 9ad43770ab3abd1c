#include "view/CameraMoves.h"

#include "scene/Scena.h"
#include "transform/Numeric.h"
#include "view/DrawFrame.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kDragPixelsPerRadian = 400.0;
constexpr float kAngleStep = 0.2f; // radians, 0.200000003 as a float
constexpr int kDistanceStep = 50;  // model units
constexpr int kAimStep = 30;       // model units
} // namespace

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

namespace {

// The picture the framed box keeps to: a tenth of each side free at either edge, so that the
// model does not touch the frame and can be turned a little before it does.
constexpr double kFrameMargin = 0.1;
constexpr int kMinDistance = 10; // the frame raises anything nearer to this
// How far in front of the camera the nearest point of a framed model lies at least, as a
// share of the model's diagonal.
constexpr double kNearestShare = 0.05;
constexpr int kMaxDistance = 1 << 30;
// The share of the way to the aim a wheel notch moves the camera.
constexpr double kWheelShare = 0.15;

// Points along each edge of the box at which the fit is checked: under the curved projections
// an edge bends outward between its corners, most of all near the camera.
constexpr int kEdgeSteps = 8;

// Whether every edge of the box lo..hi lies in front of the camera at distance d and projects
// inside the picture's margin.
bool BoxFits(const CameraState& camera, const Vertex& aim, const int lo[3], const int hi[3],
             int width, int height, int d) {
    CameraState c = camera;
    c.m_nDistance = d;
    if (IsPanoramaKind(c.m_nProjection)) {
        // Seeing all around, these kinds would take any distance; the fisheye that shares
        // their middle gives the view a user expects.
        c.m_nZoom = std::max(1, static_cast<int>(std::lround(
                                    c.m_dPanoramaZoom > 0.0 ? c.m_dPanoramaZoom : c.m_nZoom)));
        c.m_nProjection = PK_SPH_EQUIDISTANT;
        c.m_dPanoramaZoom = 0.0;
    }
    CViewTransform t;
    BuildFrameTransform(t, c, aim, width, height);
    const double x0 = width * kFrameMargin, x1 = width * (1.0 - kFrameMargin);
    const double y0 = height * kFrameMargin, y1 = height * (1.0 - kFrameMargin);
    // The camera stays outside the model, a little away from its nearest point: the shading
    // turns away every face whose plane passes through the camera, and a face the camera
    // nearly touches fills the picture.
    const double diagonal =
        std::hypot(static_cast<double>(hi[0]) - lo[0], static_cast<double>(hi[1]) - lo[1],
                   static_cast<double>(hi[2]) - lo[2]);
    const float nearest = static_cast<float>(std::max(1.0, kNearestShare * diagonal));
    const auto inside = [&](double x, double y, double z) {
        const int ix = static_cast<int>(std::lround(x)), iy = static_cast<int>(std::lround(y)),
                  iz = static_cast<int>(std::lround(z));
        float X, Y, Z;
        t.CameraPoint(ix, iy, iz, X, Y, Z);
        int sx, sy;
        t.Project(ix, iy, iz, sx, sy);
        return Z >= nearest && sx >= x0 && sx <= x1 && sy >= y0 && sy <= y1;
    };
    // The twelve edges: along each axis, from each of the four corners of the other two.
    for (int axis = 0; axis < 3; ++axis) {
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        for (int corner = 0; corner < 4; ++corner)
            for (int step = 0; step <= kEdgeSteps; ++step) {
                double p[3];
                p[axis] = lo[axis] + (static_cast<double>(hi[axis]) - lo[axis]) * step / kEdgeSteps;
                p[u] = (corner & 1) ? hi[u] : lo[u];
                p[v] = (corner & 2) ? hi[v] : lo[v];
                if (!inside(p[0], p[1], p[2]))
                    return false;
            }
    }
    return true;
}

// Under linear perspective the picture of a face lies within the picture of its corners, so
// the nearest distance at which every vertex is inside follows from each vertex alone: a
// point at camera-space (X, Y) and depth Z0 + d is drawn X * zoom / (Z0 + d + zoom) from the
// middle. One pass over the vertices, exact where the box would leave a round model small.
int LinearFramingDistance(const CameraState& camera, const CScena& scene, const Vertex& aim,
                          const int lo[3], const int hi[3], int width, int height) {
    CViewTransform t;
    BuildFrameTransform(t, camera, aim, width, height);
    const double zoom = camera.m_nZoom;
    const double halfW =
        std::min(t.m_nCenterX - width * kFrameMargin, width * (1.0 - kFrameMargin) - t.m_nCenterX) -
        1.0;
    const double halfH = std::min(t.m_nCenterY - height * kFrameMargin,
                                  height * (1.0 - kFrameMargin) - t.m_nCenterY) -
                         1.0;
    if (zoom <= 0 || halfW <= 0 || halfH <= 0)
        return -1;
    const double diagonal =
        std::hypot(static_cast<double>(hi[0]) - lo[0], static_cast<double>(hi[1]) - lo[1],
                   static_cast<double>(hi[2]) - lo[2]);
    const double nearest = std::max(1.0, kNearestShare * diagonal);
    double d = kMinDistance;
    for (const Vertex* v = scene.m_pVertices; v; v = v->pNext) {
        const double p[3] = {static_cast<double>(v->x) - aim.x, static_cast<double>(v->y) - aim.y,
                             static_cast<double>(v->z) - aim.z};
        double c[3];
        for (int j = 0; j < 3; ++j)
            c[j] = p[0] * t.m_fMatrix[0][j] + p[1] * t.m_fMatrix[1][j] + p[2] * t.m_fMatrix[2][j];
        d = std::max({d, nearest - c[2], std::fabs(c[0]) * zoom / halfW - zoom - c[2],
                      std::fabs(c[1]) * zoom / halfH - zoom - c[2]});
    }
    return static_cast<int>(std::min(std::ceil(d) + 1.0, double{kMaxDistance}));
}

} // namespace

int FramingDistance(const CameraState& camera, const CScena& scene, const Vertex& aim, int width,
                    int height) {
    int lo[3], hi[3];
    if (!scene.Bounds(lo, hi) || width <= 0 || height <= 0)
        return camera.m_nDistance;
    if (camera.m_nProjection == PK_LINEAR) {
        const int d = LinearFramingDistance(camera, scene, aim, lo, hi, width, height);
        if (d > 0)
            return d;
    }
    // Under the curved kinds an edge bends outward between its corners: the box's edges,
    // checked along their length, keep every face inside. The box fits from some distance on
    // (farther away it only shrinks toward the middle): double until it does, then halve the step
    // back to the nearest distance that fits.
    int d = kMinDistance;
    while (d < kMaxDistance && !BoxFits(camera, aim, lo, hi, width, height, d))
        d *= 2;
    if (d == kMinDistance || d >= kMaxDistance)
        return d;
    int fits = d, fails = d / 2;
    while (fits - fails > 1) {
        const int mid = fails + (fits - fails) / 2;
        (BoxFits(camera, aim, lo, hi, width, height, mid) ? fits : fails) = mid;
    }
    return fits;
}

void FrameScene(CameraState& camera, CScena& scene, int width, int height) {
    scene.m_aim = BoxMiddle(scene);
    camera.m_nDistance = FramingDistance(camera, scene, scene.m_aim, width, height);
}

void StartView(CameraState& camera, CScena& scene, int width, int height) {
    ResetPosition(camera);
    FrameScene(camera, scene, width, height);
}

void WheelDistance(CameraState& c, int notches) {
    // Under linear perspective the eye sits `zoom` behind the camera point: moving by a share
    // of the eye's way keeps every notch the same step in size on screen.
    const double eyeBehind = c.m_nProjection == PK_LINEAR ? c.m_nZoom : 0.0;
    double eye = std::max<double>(c.m_nDistance, kMinDistance) + eyeBehind;
    eye *= std::pow(notches > 0 ? 1.0 - kWheelShare : 1.0 / (1.0 - kWheelShare), std::abs(notches));
    const double d = std::clamp(eye - eyeBehind, double{kMinDistance}, double{kMaxDistance});
    c.m_nDistance = static_cast<int>(std::lround(d));
}

void PanAim(const CameraState& c, const Vertex& startAim, int dx, int dy, Vertex& aim) {
    CViewTransform t;
    BuildFrameTransform(t, c, startAim, 2, 2);
    const double d = std::max(c.m_nDistance, kMinDistance);
    // Model units per pixel at the aim's depth, near the middle of the picture.
    double zoom = c.m_nZoom;
    if (IsPanoramaKind(c.m_nProjection) && c.m_dPanoramaZoom > 0.0)
        zoom = c.m_dPanoramaZoom;
    zoom = std::max(zoom, 1.0);
    const double perPixel = c.m_nProjection == PK_LINEAR ? (d + zoom) / zoom : d / zoom;
    // A model point p goes to (p - aim) M: the picture's right and up are M's first two
    // columns, in model axes.
    const double along[3] = {-dx * perPixel, dy * perPixel, 0.0};
    double move[3];
    for (int i = 0; i < 3; ++i)
        move[i] = along[0] * t.m_fMatrix[i][0] + along[1] * t.m_fMatrix[i][1];
    const auto moved = [](int from, double by) {
        return static_cast<int>(std::clamp(std::lround(from + by), -(1L << 30), 1L << 30));
    };
    aim.x = moved(startAim.x, move[0]);
    aim.y = moved(startAim.y, move[1]);
    aim.z = moved(startAim.z, move[2]);
}

int StartModel(const CScena& scene) {
    return scene.m_bImported && scene.m_bSurface ? 3 : 2;
}
