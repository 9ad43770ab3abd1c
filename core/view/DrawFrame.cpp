// Frame composition: transform, background, scene, camera-aim overlay, readout and lens
// outline.
#include "view/DrawFrame.h"

#include "look/ModelLook.h"
#include "scene/draw/Panorama.h"
#include "transform/Numeric.h"
#include "transform/ReferenceFrames.h"

#include <charconv>
#include <cmath>
#include <string>

int g_nScreenWidth = 0;
int g_nScreenHeight = 0;
CBrush* g_pBlackBrush = nullptr;
CBrush* g_pWhiteBrush = nullptr;

// A member is set only when this object makes that brush and stays untouched when the global
// already held one; the destructor goes by this to know what it owns.
FrameBrushes::FrameBrushes() {
    // Brushes someone else already made (the view's) stay theirs.
    if (!g_pBlackBrush) {
        g_pBlackBrush = m_black = new CBrush;
        g_pBlackBrush->CreateStockObject(BLACK_BRUSH);
    }
    if (!g_pWhiteBrush) {
        g_pWhiteBrush = m_white = new CBrush;
        g_pWhiteBrush->CreateStockObject(WHITE_BRUSH);
    }
}

// A global is cleared only while it still points at this object's own brush, so a brush put there
// since is left alone. Deleting a null member does nothing.
FrameBrushes::~FrameBrushes() {
    if (m_black && g_pBlackBrush == m_black)
        g_pBlackBrush = nullptr;
    if (m_white && g_pWhiteBrush == m_white)
        g_pWhiteBrush = nullptr;
    delete m_black;
    delete m_white;
}

namespace {

// A COLORREF holds red in its lowest byte and blue in the third, so 0x0000FF is red and 0xFF0000
// blue.
constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kYellow = 0x00FFFF;
constexpr COLORREF kGreen = 0x00FF00;
constexpr COLORREF kBlue = 0xFF0000;
constexpr double kLensFactor = 1.57075; // not pi/2: the outline the lens dialog shows

// "%.2f" of a double, the same in every locale.
std::string Fixed2(double v) {
    // The largest double has 309 digits before the point; with sign, point and two decimals that
    // is 313 characters, so the buffer cannot run out and the result's error code needs no check.
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof(buf), v, std::chars_format::fixed, 2);
    // to_chars writes no terminating zero, so the end of the text comes from the returned pointer.
    return std::string(buf, res.ptr);
}

// Reads the aim's screen point from scene.m_aim and projects the axes through g_viewTransform, so
// DrawFrame must have set up the transform and projected the aim before this runs.
void DrawAimOverlay(CDC* pDC, const CScena& scene) {
    pDC->SetTextColor(kRed);
    CPen axisPen(PS_SOLID, 2, kRed);
    CPen markerPen(PS_SOLID, 5, kYellow);
    CPen* previousPen = pDC->SelectObject(&axisPen);
    pDC->SetBkMode(TRANSPARENT);
    static const char* const kLetters[3] = {"x", "y", "z"};
    for (int axis = 0; axis < 3; ++axis) {
        // The axes pass through the model's origin, not the aim: axis 0 runs from (-200, 0, 0) to
        // (200, 0, 0). The letter goes at the positive end.
        int from[3] = {0, 0, 0}, to[3] = {0, 0, 0};
        from[axis] = -200;
        to[axis] = 200;
        int sx, sy;
        if (g_viewTransform.SeesBehind()) {
            // Seeing behind the eye, an axis is traced like an edge, so that it is cut at the
            // seam rather than drawn across the picture.
            PanoramaParts parts;
            PanoramaTracer(g_viewTransform)
                .TraceEdge(Vertex{from[0], from[1], from[2], 0, 0, false, nullptr},
                           Vertex{to[0], to[1], to[2], 0, 0, false, nullptr}, parts);
            DrawPolylines(pDC, parts, 0, parts.Count());
            g_viewTransform.Project(to[0], to[1], to[2], sx, sy);
            pDC->TextOut(sx, sy, kLetters[axis]);
            continue;
        }
        g_viewTransform.Project(from[0], from[1], from[2], sx, sy);
        pDC->MoveTo(sx, sy);
        g_viewTransform.Project(to[0], to[1], to[2], sx, sy);
        pDC->LineTo(sx, sy);
        pDC->TextOut(sx, sy, kLetters[axis]);
    }
    const int px = scene.m_aim.sx, py = scene.m_aim.sy;
    pDC->SelectObject(&markerPen);
    pDC->Ellipse(WrapSub(px, 4), WrapSub(py, 4), WrapAdd(px, 4), WrapAdd(py, 4));
    // The pens are locals, so the caller's pen must be selected again before they are destroyed.
    pDC->SelectObject(previousPen);
}

// Angles are shown in radians as the camera holds them: a level pitch reads 1.57.
void DrawReadout(CDC* pDC, const CameraState& camera) {
    pDC->SetTextColor(kGreen);
    pDC->SetBkMode(TRANSPARENT);
    pDC->TextOut(5, 5, "YAU(azimut): " + Fixed2(camera.m_fYaw));
    pDC->TextOut(150, 5, "PITCH(zenit): " + Fixed2(camera.m_fPitch));
    pDC->TextOut(300, 5, "ROLL: " + Fixed2(camera.m_fRoll));
    pDC->TextOut(400, 5, "vzdialenosť: " + std::to_string(camera.m_nDistance));
}

// Kinds 1 to 5 are sized from the camera's integer zoom, kinds 6, 7 and 9 from g_viewTransform,
// which must already describe this frame.
void DrawLensOutline(CDC* pDC, const CameraState& camera) {
    // An ellipse is filled with the selected brush; the null brush keeps the picture inside the
    // outline.
    CBrush nullBrush;
    nullBrush.CreateStockObject(NULL_BRUSH);
    CPen pen(PS_SOLID, 2, kBlue);
    CBrush* previousBrush = pDC->SelectObject(&nullBrush);
    CPen* previousPen = pDC->SelectObject(&pen);
    const int cx = g_nScreenWidth / 2, cy = g_nScreenHeight / 2;
    const int w = g_nScreenWidth, h = g_nScreenHeight;
    const int zoom = camera.m_nZoom;
    switch (camera.m_nProjection) {
    case PK_CYL_HORIZONTAL: {
        // With zoom 400, 400 * 1.57075 = 628.3 is cut to 628: one line that far to either side of
        // the centre.
        const int r = TruncToInt(zoom * kLensFactor);
        pDC->MoveTo(WrapSub(cx, r), 0);
        pDC->LineTo(WrapSub(cx, r), h);
        pDC->MoveTo(WrapAdd(cx, r), 0);
        pDC->LineTo(WrapAdd(cx, r), h);
        break;
    }
    case PK_CYL_VERTICAL: {
        const int r = TruncToInt(zoom * kLensFactor);
        pDC->MoveTo(0, WrapSub(cy, r));
        pDC->LineTo(w, WrapSub(cy, r));
        pDC->MoveTo(0, WrapAdd(cy, r));
        pDC->LineTo(w, WrapAdd(cy, r));
        break;
    }
    case PK_SPH_EQUIDISTANT:
    case PK_SPH_EQUAL_AREA:
    case PK_SPH_ORTHOGRAPHIC: {
        // The radius at which a direction 90 degrees off the view lands: with zoom 300 it is 471
        // for equidistant, 424 for equal area (2 sin 45 degrees = sqrt 2) and 300 for
        // orthographic.
        int r = zoom;
        if (camera.m_nProjection == PK_SPH_EQUIDISTANT)
            r = TruncToInt(zoom * kLensFactor);
        else if (camera.m_nProjection == PK_SPH_EQUAL_AREA)
            r = TruncToInt(std::sqrt(2.0) * zoom);
        pDC->Ellipse(WrapSub(cx, r), WrapSub(cy, r), WrapAdd(cx, r), WrapAdd(cy, r));
        break;
    }
    case PK_EQUIRECTANGULAR: {
        // The frame of the whole sphere: azimuth -pi to pi, elevation pi/2 to -pi/2.
        const CViewTransform& t = g_viewTransform;
        int left, right, top, bottom, unused;
        // The point straight behind the eye lies on the seam, so side -1 gives the left edge and
        // +1 the right; the points straight up and down give the top and bottom.
        t.EquirectangularPixel(0.0, 0.0, -1.0, -1, 0.0, left, unused);
        t.EquirectangularPixel(0.0, 0.0, -1.0, 1, 0.0, right, unused);
        t.EquirectangularPixel(0.0, 1.0, 0.0, 1, 0.0, unused, top);
        t.EquirectangularPixel(0.0, -1.0, 0.0, 1, 0.0, unused, bottom);
        pDC->MoveTo(left, top);
        pDC->LineTo(right, top);
        pDC->LineTo(right, bottom);
        pDC->LineTo(left, bottom);
        pDC->LineTo(left, top);
        break;
    }
    case PK_STEREOGRAPHIC:
    case PK_FISHEYE_FULL: {
        // The circle of the largest angle shown.
        const int r = TruncToInt(g_viewTransform.BoundRadius());
        pDC->Ellipse(WrapSub(cx, r), WrapSub(cy, r), WrapAdd(cx, r), WrapAdd(cy, r));
        break;
    }
    // Linear perspective and the calibrated lens get no outline.
    default:
        break;
    }
    pDC->SelectObject(previousPen);
    pDC->SelectObject(previousBrush);
}

} // namespace

// The point at the camera's distance from the aim, against the view direction. With yaw 0, pitch
// pi/2 and distance 1000 it is the aim plus 1000 along y; with pitch 0 it is 1000 below the aim in
// z. Roll turns about the viewing axis and so does not enter.
void EyePosition(const CameraState& camera, const Vertex& aim, int& eyeX, int& eyeY, int& eyeZ) {
    const double d = camera.m_nDistance;
    const double yaw = camera.m_fYaw, pitch = camera.m_fPitch;
    eyeX = WrapAdd(aim.x, TruncToInt(std::sin(yaw) * (std::sin(pitch) * -d)));
    eyeY = WrapAdd(aim.y, TruncToInt(std::cos(yaw) * (std::sin(pitch) * d)));
    eyeZ = WrapAdd(aim.z, TruncToInt(std::cos(pitch) * -d));
}

// The aim moves to the origin first so that the rotations turn about it; then yaw about z, pitch
// about x, and roll last, about the viewing axis. Another order gives another view. The distance
// stays out of the matrix and is added to the depth at projection.
void BuildFrameTransform(CViewTransform& t, const CameraState& camera, const Vertex& aim, int width,
                         int height) {
    t.SetIdentity();
    t.Translate(WrapNeg(aim.x), WrapNeg(aim.y), WrapNeg(aim.z));
    t.RotateZ(-camera.m_fYaw);
    t.RotateX(-camera.m_fPitch);
    t.RotateZ(-camera.m_fRoll);
    t.m_nCenterX = width / 2;
    t.m_nCenterY = height / 2;
    t.m_nDistance = camera.m_nDistance;
    t.m_nKind = camera.m_nProjection;
    t.m_nZoom = camera.m_nZoom;
    t.m_dPanoramaZoom = camera.m_dPanoramaZoom;
    t.m_lens = camera.m_lens;
    t.m_dFisheyeReach = camera.m_dFisheyeReach;
}

// The transform comes first because everything after it projects through it, and the overlays come
// last to lie on top. A distance below 10 is raised in the caller's camera, not just for this
// frame.
void DrawFrame(CDC* pDC, CameraState& camera, CScena& scene, bool bAimOverlay, bool bReadout,
               bool bLensOutline) {
    CViewTransform& t = g_viewTransform;
    if (camera.m_nDistance < 10)
        camera.m_nDistance = 10;
    BuildFrameTransform(t, camera, scene.m_aim, g_nScreenWidth, g_nScreenHeight);

    // Frames drawn before anyone made the background brushes still get a background.
    CBrush fallback;
    fallback.CreateStockObject(scene.m_nBackground ? WHITE_BRUSH : BLACK_BRUSH);
    CBrush* background = scene.m_nBackground ? g_pWhiteBrush : g_pBlackBrush;
    CBrush* previousBrush = pDC->SelectObject(background ? background : &fallback);
    pDC->Rectangle(0, 0, g_nScreenWidth, g_nScreenHeight);
    pDC->SelectObject(previousBrush);

    // Null unless model 3 is chosen, the scene has surfaces and the device context offers its
    // pixels; without pixels, model 3 falls through to the filled drawing below.
    QImage* pixels = camera.m_nModel == 3 && scene.m_bSurface ? pDC->Pixels() : nullptr;
    // The model's own look projects what it needs itself; the overlay needs the aim point.
    if (pixels)
        t.Project(scene.m_aim.x, scene.m_aim.y, scene.m_aim.z, scene.m_aim.sx, scene.m_aim.sy);
    else
        scene.ProjectAll(t);
    // A scene without surfaces is drawn as edges whichever model is chosen.
    if (scene.m_bSurface == 0) {
        scene.DrawScene(pDC, DT_EDGES, t);
    } else if (pixels) {
        LookFrameOptions look;
        look.samples = camera.m_nLookSamples;
        look.reference = ReferenceFrames();
        look.width = g_nScreenWidth;
        look.height = g_nScreenHeight;
        DrawModelLook(*pixels, scene, t, look);
    } else if (camera.m_nModel == 1) {
        scene.DrawScene(pDC, DT_OUTLINES, t);
    } else {
        int eyeX, eyeY, eyeZ;
        EyePosition(camera, scene.m_aim, eyeX, eyeY, eyeZ);
        // The list depends on this frame's eye position, so it is rebuilt before each filled
        // drawing.
        scene.BuildDepthList(eyeX, eyeY, eyeZ, &t);
        scene.DrawScene(pDC, DT_FILLED, t);
    }

    if (bAimOverlay)
        DrawAimOverlay(pDC, scene);
    if (bReadout)
        DrawReadout(pDC, camera);
    if (bLensOutline)
        DrawLensOutline(pDC, camera);
}
