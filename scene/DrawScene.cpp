// Drawing of a projected scene: edges, face outlines, or shaded faces far to near, with
// curved sides under the non-linear projections.
#include "platform/HugePages.h"
#include "scene/Curve.h"
#include "scene/CurveCache.h"
#include "scene/Panorama.h"
#include "scene/Reference.h"
#include "scene/Scena.h"

#include <algorithm>
#include <vector>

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

bool AnyCornerInFront(const Face& f) {
    return f.pV0->bInFront || f.pV1->bInFront || f.pV2->bInFront || (f.pV3 && f.pV3->bInFront);
}

// The closed, subdivided chain of a face in the point buffer. False when no corner is in
// front of the camera (nothing is drawn for the face).
bool FaceChain(const Face& f, CPoint* buffer, int& count) {
    if (!AnyCornerInFront(f))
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
        reference::SubdivideEdge(corners[i], corners[i + 1]);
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

// The pictures that see behind the eye: every edge and face traced with its cuts. A face
// drawn whole is one polygon, as under the other curved projections; a cut one has its pieces
// filled without a line, so that the cuts and the bound add none, and then its own outline
// drawn over them.
void DrawPanorama(const CScena& s, CDC* dc, int type, const CViewTransform& t) {
    PanoramaTracer tracer(t);
    PanoramaParts parts;
    PanoramaFace image;
    auto polylines = [&](const PanoramaParts& p) {
        for (std::size_t k = 0; k < p.Count(); ++k) {
            int count;
            const CPoint* points = p.Part(k, count);
            if (count == 0)
                continue;
            dc->MoveTo(points[0].x, points[0].y);
            for (int i = 1; i < count; ++i)
                dc->LineTo(points[i].x, points[i].y);
        }
    };
    auto polygons = [&](const PanoramaParts& p) {
        for (std::size_t k = 0; k < p.Count(); ++k) {
            int count;
            const CPoint* points = p.Part(k, count);
            dc->Polygon(points, count);
        }
    };
    if (type == DT_EDGES) {
        for (const Edge* e = s.m_pEdges; e; e = e->pNext) {
            parts.Clear();
            tracer.TraceEdge(*e->pV0, *e->pV1, parts, true);
            polylines(parts);
        }
    } else if (type == DT_OUTLINES) {
        CBrush nullBrush;
        nullBrush.CreateStockObject(NULL_BRUSH);
        CBrush* previousBrush = dc->SelectObject(&nullBrush);
        for (const Face* f = s.m_pFaces; f; f = f->pNext) {
            if (!AnyCornerInFront(*f))
                continue;
            tracer.TraceFace(*f, image);
            if (image.whole)
                polygons(image.fills);
            else
                polylines(image.outlines);
        }
        dc->SelectObject(previousBrush);
    } else if (type == DT_FILLED) {
        for (const DepthEntry* d = s.m_pDepthList; d; d = d->pNext) {
            if (!AnyCornerInFront(*d->pFace))
                continue;
            tracer.TraceFace(*d->pFace, image);
            const COLORREF colour = FillColour(s.m_nColour, s.m_nBackground, d->nShade);
            CBrush brush(colour);
            CBrush* previousBrush = dc->SelectObject(&brush);
            if (image.whole) {
                polygons(image.fills);
            } else {
                CPen noLine(PS_NULL, 1, colour);
                CPen* outlinePen = dc->SelectObject(&noLine);
                polygons(image.fills);
                dc->SelectObject(outlinePen);
                polylines(image.outlines);
            }
            dc->SelectObject(previousBrush);
        }
    }
}

} // namespace

void CScena::DrawScene(CDC* dc, int type, const CViewTransform& transform) {
    DrawSceneImpl(dc, type, transform, true);
}

void CScena::DrawSceneByChains(CDC* dc, int type, const CViewTransform& transform) {
    DrawSceneImpl(dc, type, transform, false);
}

void CScena::DrawSceneImpl(CDC* dc, int type, const CViewTransform& transform, bool shareSides) {
    if (transform.m_nKind == PK_EQUIRECTANGULAR || transform.m_nKind == PK_STEREOGRAPHIC) {
        CPen pen(PS_SOLID, 1, PenColour(m_nColour));
        CPen* previousPen = dc->SelectObject(&pen);
        DrawPanorama(*this, dc, type, transform);
        dc->SelectObject(previousPen);
        return;
    }
    const bool linear = transform.m_nKind == PK_LINEAR;
    const bool shared = shareSides && !linear && (m_pFaces || m_pEdges);
    // The faces' polygons made beforehand, all at once and on two threads where that pays.
    // (Linear outlines come in list order, where the straightforward walk is as fast.)
    const bool gathered =
        shareSides && m_pFaces && (type == DT_FILLED || (type == DT_OUTLINES && !linear));
    if (shared || gathered) {
        if (!m_curves)
            m_curves = std::make_unique<CurveCache>();
        if (shared && !m_curves->Built())
            m_curves->Build(*this);
    }
    CPen pen(PS_SOLID, 1, PenColour(m_nColour));
    CPen* previousPen = dc->SelectObject(&pen);
    CPoint buffer[kPointBuffer];

    // A face under a non-linear projection is drawn when it has a corner in front. Gathered,
    // the faces drawn are listed in drawing order (with their shades), their sides subdivided
    // and their polygons made; the drawing then walks that list.
    std::vector<int>& shades = m_gatheredShades;
    auto gather = [&](auto&& each) {
        std::vector<const Face*>& faces = m_curves->Faces();
        faces.clear();
        shades.clear();
        const auto most = static_cast<std::size_t>(std::max(m_nFaces, 0));
        ReserveHuge(faces, most);
        ReserveHuge(shades, most);
        each([&](const Face* f, int shade) {
            if (linear || f->pV0->bInFront || f->pV1->bInFront || f->pV2->bInFront ||
                (f->pV3 && f->pV3->bInFront)) {
                faces.push_back(f);
                shades.push_back(shade);
            }
        });
        if (linear) {
            m_curves->AssembleCorners();
        } else {
            m_curves->ComputeFaces(*this, faces, transform);
            m_curves->AssembleFaces(*this, kPointBuffer);
        }
    };
    // The polygon of one face drawn the straightforward way; false when it is not drawn.
    auto facePoints = [&](const Face& f, int& count) {
        if (linear) {
            count = CornerPoints(f, buffer);
            return true;
        }
        g_pCurveTransform = &transform;
        return FaceChain(f, buffer, count);
    };

    if (type == DT_EDGES) {
        if (shared)
            m_curves->ComputeEdges(*this, transform);
        std::size_t index = 0;
        for (Edge* e = m_pEdges; e; e = e->pNext, ++index) {
            if (linear) {
                dc->MoveTo(e->pV0->sx, e->pV0->sy);
                dc->LineTo(e->pV1->sx, e->pV1->sy);
                continue;
            }
            if (shared) {
                const CPoint* points;
                int count;
                m_curves->EdgeInterior(index, points, count);
                dc->MoveTo(e->pV0->sx, e->pV0->sy);
                for (int i = 0; i < count; ++i)
                    dc->LineTo(points[i].x, points[i].y);
                dc->LineTo(e->pV1->sx, e->pV1->sy);
                continue;
            }
            Vertex* a = NewChainVertex(*e->pV0);
            Vertex* b = NewChainVertex(*e->pV1);
            a->pNext = b;
            g_pCurveTransform = &transform;
            reference::SubdivideEdge(a, b);
            dc->MoveTo(a->sx, a->sy);
            for (Vertex* v = a->pNext; v; v = v->pNext)
                dc->LineTo(v->sx, v->sy);
            FreeChain(a);
        }
    } else if (type == DT_OUTLINES) {
        CBrush nullBrush;
        nullBrush.CreateStockObject(NULL_BRUSH);
        CBrush* previousBrush = dc->SelectObject(&nullBrush);
        if (gathered) {
            gather([&](auto add) {
                for (const Face* f = m_pFaces; f; f = f->pNext)
                    add(f, 0);
            });
            for (std::size_t k = 0; k < shades.size(); ++k) {
                int count;
                const CPoint* points = m_curves->Polygon(k, count);
                dc->Polygon(points, count);
            }
        } else {
            for (Face* f = m_pFaces; f; f = f->pNext) {
                int count;
                if (facePoints(*f, count))
                    dc->Polygon(buffer, count);
            }
        }
        dc->SelectObject(previousBrush);
    } else if (type == DT_FILLED) {
        auto fill = [&](int shade, const CPoint* points, int count) {
            CBrush brush(FillColour(m_nColour, m_nBackground, shade));
            CBrush* previousBrush = dc->SelectObject(&brush);
            dc->Polygon(points, count);
            dc->SelectObject(previousBrush);
        };
        if (gathered) {
            gather([&](auto add) {
                for (const DepthEntry* d = m_pDepthList; d; d = d->pNext)
                    add(d->pFace, d->nShade);
            });
            for (std::size_t k = 0; k < shades.size(); ++k) {
                int count;
                const CPoint* points = m_curves->Polygon(k, count);
                fill(shades[k], points, count);
            }
        } else {
            for (DepthEntry* d = m_pDepthList; d; d = d->pNext) {
                int count;
                if (facePoints(*d->pFace, count))
                    fill(d->nShade, buffer, count);
            }
        }
    }

    dc->SelectObject(previousPen);
}
