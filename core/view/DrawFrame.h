// One whole frame: background, scene and the overlays that are switched on.
#pragma once

#include "scene/Scena.h"
#include "surface/DrawingSurface.h"
#include "transform/CameraState.h"

extern int g_nScreenWidth;  // usable view width in pixels, recorded by the last paint
extern int g_nScreenHeight; // usable view height in pixels
extern CBrush* g_pBlackBrush;
extern CBrush* g_pWhiteBrush;

// Makes the two background brushes where nobody has made them yet, and deletes those again.
class FrameBrushes {
public:
    FrameBrushes();
    ~FrameBrushes();
    FrameBrushes(const FrameBrushes&) = delete;
    FrameBrushes& operator=(const FrameBrushes&) = delete;

private:
    CBrush* m_black = nullptr;
    CBrush* m_white = nullptr;
};

// The camera position for the aim point and camera state, truncated to integers.
void EyePosition(const CameraState& camera, const Vertex& aim, int& eyeX, int& eyeY, int& eyeZ);

// The transform a frame of `camera` about `aim` draws with on a view of `width` x `height`
// pixels (the distance as the camera has it, not raised).
void BuildFrameTransform(CViewTransform& t, const CameraState& camera, const Vertex& aim, int width,
                         int height);

void DrawFrame(CDC* pDC, CameraState& camera, CScena& scene, bool bAimOverlay, bool bReadout,
               bool bLensOutline);
