// Drawing of a projected scene: edges, face outlines, or shaded faces far to near, with
// curved sides under the non-linear projections.
#include "scene/Curve.h"
#include "scene/Scena.h"

#include <algorithm>

namespace {

constexpr int kPointBuffer = 100; // points of one polygon; later chain points are not used

COLORREF PenColour(int colour) {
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

COLORREF FillColour(int colour, int background, int shade) {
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

// The closed, subdivided chain of a face in the point buffer. False when no corner is in
// front of the camera (nothing is drawn for the face).
bool FaceChain(const Face& f, CPoint* buffer, int& count) {
    const bool anyInFront =
        f.pV0->bInFront || f.pV1->bInFront || f.pV2->bInFront || (f.pV3 && f.pV3->bInFront);
    if (!anyInFront)
        return false;
    Vertex* corners[5];
    int n = 0;
    corners[n++] = NewChainVertex(*f.pV0);
    corners[n++] = NewChainVertex(*f.pV1);
    corners[n++] = NewChainVertex(*f.pV2);
    if (f.pV3)
        corners[n++] = NewChainVertex(*f.pV3);
    corners[n++] = NewChainVertex(*f.pV0);
    for (int i = 0; i + 1 < n; ++i)
        corners[i]->pNext = corners[i + 1];
    for (int i = 0; i + 1 < n; ++i)
        SubdivideEdge(corners[i], corners[i + 1]);
    count = 0;
    for (Vertex* v = corners[0]; v && count < kPointBuffer; v = v->pNext)
        buffer[count++] = CPoint{v->sx, v->sy};
    FreeChain(corners[0]);
    return true;
}

int CornerPoints(const Face& f, CPoint* buffer) {
    buffer[0] = CPoint{f.pV0->sx, f.pV0->sy};
    buffer[1] = CPoint{f.pV1->sx, f.pV1->sy};
    buffer[2] = CPoint{f.pV2->sx, f.pV2->sy};
    if (!f.pV3)
        return 3;
    buffer[3] = CPoint{f.pV3->sx, f.pV3->sy};
    return 4;
}

} // namespace

void CScena::DrawScene(CDC* dc, int type, const CViewTransform& transform) {
    const bool linear = transform.m_nKind == PK_LINEAR;
    CPen pen(PS_SOLID, 1, PenColour(m_nColour));
    CPen* previousPen = dc->SelectObject(&pen);
    CPoint buffer[kPointBuffer];

    if (type == DT_EDGES) {
        for (Edge* e = m_pEdges; e; e = e->pNext) {
            if (linear) {
                dc->MoveTo(e->pV0->sx, e->pV0->sy);
                dc->LineTo(e->pV1->sx, e->pV1->sy);
                continue;
            }
            Vertex* a = NewChainVertex(*e->pV0);
            Vertex* b = NewChainVertex(*e->pV1);
            a->pNext = b;
            g_pCurveTransform = &transform;
            SubdivideEdge(a, b);
            dc->MoveTo(a->sx, a->sy);
            for (Vertex* v = a->pNext; v; v = v->pNext)
                dc->LineTo(v->sx, v->sy);
            FreeChain(a);
        }
    } else if (type == DT_OUTLINES) {
        CBrush nullBrush;
        nullBrush.CreateStockObject(NULL_BRUSH);
        CBrush* previousBrush = dc->SelectObject(&nullBrush);
        for (Face* f = m_pFaces; f; f = f->pNext) {
            int count;
            if (linear) {
                count = CornerPoints(*f, buffer);
            } else {
                g_pCurveTransform = &transform;
                if (!FaceChain(*f, buffer, count))
                    continue;
            }
            dc->Polygon(buffer, count);
        }
        dc->SelectObject(previousBrush);
    } else if (type == DT_FILLED) {
        for (DepthEntry* d = m_pDepthList; d; d = d->pNext) {
            int count;
            if (linear) {
                count = CornerPoints(*d->pFace, buffer);
            } else {
                g_pCurveTransform = &transform;
                if (!FaceChain(*d->pFace, buffer, count))
                    continue;
            }
            CBrush brush(FillColour(m_nColour, m_nBackground, d->nShade));
            CBrush* previousBrush = dc->SelectObject(&brush);
            dc->Polygon(buffer, count);
            dc->SelectObject(previousBrush);
        }
    }

    dc->SelectObject(previousPen);
}
