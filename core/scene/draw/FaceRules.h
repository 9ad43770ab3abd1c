// The rules every way of drawing a frame follows: which faces are drawn, and in what colours.
// Written once here, so that no route can draw a face another would leave out, or in another
// colour.
#pragma once

#include "scene/Scena.h"
#include "surface/DrawingSurface.h"

#include <algorithm>

// The pen of edges and face outlines in the object colour.
inline COLORREF PenColour(int colour) {
    switch (colour) {
    case OC_GREEN:
        return 0x00FF00;
    case OC_RED:
        return 0x0000FF;
    case OC_BLUE:
        return 0xFF0000;
    default:
        return 0x969696;
    }
}

// The fill of a shaded face: the object colour at the face's brightness (55..255), every
// channel 50 brighter (at most 255) on the light background.
inline COLORREF FillColour(int colour, int background, int shade) {
    int r = 0, g = 0, b = 0;
    switch (colour) {
    case OC_GREEN:
        g = shade;
        break;
    case OC_RED:
        r = shade;
        break;
    case OC_BLUE:
        b = shade;
        break;
    default:
        r = g = b = shade;
        break;
    }
    if (background == 1) {
        r = std::min(r + 50, 255);
        g = std::min(g + 50, 255);
        b = std::min(b + 50, 255);
    }
    return RGB(r, g, b);
}

inline COLORREF FaceFill(const CScena& scene, int shade) {
    return FillColour(scene.m_nColour, scene.m_nBackground, shade);
}

// Whether a face of the frame's list is drawn. Under linear perspective every face of the
// list is (a shaded frame's list holds only faces with a corner in front already); under
// every other kind a face with a corner in front, which is every face when every vertex is.
inline bool FaceDrawn(const Face& f, bool linear, bool everyVertexInFront) {
    return linear || everyVertexInFront || AnyCornerInFront(f);
}
