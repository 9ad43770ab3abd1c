// Drawing of a projected scene: edges, face outlines, or shaded faces far to near, with
// curved sides under the non-linear projections.
#include "platform/HugePages.h"
#include "scene/Curve.h"
#include "scene/CurveCache.h"
#include "scene/Panorama.h"
#include "scene/Reference.h"
#include "scene/Scena.h"
#include "scene/ShareOut.h"

#include <algorithm>
#include <utility>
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

// Faces from which a linear frame's corners are found on two threads.
constexpr std::size_t kParallelCorners = 4096;

// The corners of a linear frame's faces, four places a face, for a PolygonRun.
struct CornerRun {
    const CPoint* points;
    const std::uint8_t* counts;
};
const CPoint* CornerPolygon(const void* source, std::size_t k, int& count) {
    const auto& run = *static_cast<const CornerRun*>(source);
    count = run.counts[k];
    return run.points + 4 * k;
}

// Side k of the faces a frame outlines, for a LineRun.
const CPoint* OutlineLines(const void* curves, std::size_t k, int& count, unsigned& ways) {
    return static_cast<const CurveCache*>(curves)->Outline(k, count, ways);
}

// Polygon k of the faces a frame gathered, and its rows, for a PolygonRun.
const CPoint* GatheredPolygon(const void* curves, std::size_t k, int& count) {
    return static_cast<const CurveCache*>(curves)->Polygon(k, count);
}
void GatheredRows(const void* curves, std::size_t k, int& top, int& bottom) {
    static_cast<const CurveCache*>(curves)->PolygonRows(k, top, bottom);
}

void DrawPolygons(CDC* dc, const PanoramaParts& p, std::size_t first, std::size_t last) {
    for (std::size_t k = first; k < last; ++k) {
        int count;
        const CPoint* points = p.Part(k, count);
        dc->Polygon(points, count);
    }
}

// One traced face: its polygons fills[fillFirst, fillLast) and, when it is cut, its outline
// stretches outlines[outlineFirst, outlineLast).
struct TracedParts {
    const PanoramaParts& fills;
    std::size_t fillFirst, fillLast;
    const PanoramaParts& outlines;
    std::size_t outlineFirst, outlineLast;
    bool whole;
};

// Outlines (under the null brush the caller selected) or a face filled in `colour`. A face
// drawn whole is one polygon, as under the other curved projections; a cut one has its pieces
// filled without a line, so that the cuts and the bound add none, and then its own outline
// drawn over them.
void DrawTracedFace(CDC* dc, int type, COLORREF colour, const TracedParts& f) {
    if (type == DT_OUTLINES) {
        if (f.whole)
            DrawPolygons(dc, f.fills, f.fillFirst, f.fillLast);
        else
            DrawPolylines(dc, f.outlines, f.outlineFirst, f.outlineLast);
        return;
    }
    CBrush brush(colour);
    CBrush* previousBrush = dc->SelectObject(&brush);
    if (f.whole) {
        DrawPolygons(dc, f.fills, f.fillFirst, f.fillLast);
    } else {
        CPen noLine(PS_NULL, 1, colour);
        CPen* outlinePen = dc->SelectObject(&noLine);
        DrawPolygons(dc, f.fills, f.fillFirst, f.fillLast);
        dc->SelectObject(outlinePen);
        DrawPolylines(dc, f.outlines, f.outlineFirst, f.outlineLast);
    }
    dc->SelectObject(previousBrush);
}

// The pictures that see behind the eye, every edge and face traced with its cuts, one face
// at a time: the plain way.
void DrawPanorama(const CScena& s, CDC* dc, int type, const CViewTransform& t) {
    PanoramaTracer tracer(t);
    if (type == DT_EDGES) {
        PanoramaParts parts;
        for (const Edge* e = s.m_pEdges; e; e = e->pNext) {
            parts.Clear();
            tracer.TraceEdge(*e->pV0, *e->pV1, parts, true);
            DrawPolylines(dc, parts, 0, parts.Count());
        }
        return;
    }
    PanoramaFace image;
    auto draw = [&](const Face& f, COLORREF colour) {
        if (!AnyCornerInFront(f))
            return;
        tracer.TraceFace(f, image);
        DrawTracedFace(dc, type, colour,
                       {image.fills, 0, image.fills.Count(), image.outlines, 0,
                        image.outlines.Count(), image.whole});
    };
    if (type == DT_OUTLINES) {
        CBrush nullBrush;
        nullBrush.CreateStockObject(NULL_BRUSH);
        CBrush* previousBrush = dc->SelectObject(&nullBrush);
        for (const Face* f = s.m_pFaces; f; f = f->pNext)
            draw(*f, 0);
        dc->SelectObject(previousBrush);
    } else if (type == DT_FILLED) {
        for (const DepthEntry* d = s.m_pDepthList; d; d = d->pNext)
            draw(*d->pFace, FillColour(s.m_nColour, s.m_nBackground, d->nShade));
    }
}

// The same picture as DrawPanorama for faces, with the corners' camera-space points found
// once per vertex and the faces traced on two threads; drawn in the same order.
void DrawPanoramaFaces(const CScena& s, CDC* dc, int type, const CViewTransform& t,
                       const Vertex* block, std::size_t nBlock, const CurveCache& table,
                       PanoramaFrame& frame) {
    constexpr std::size_t kParallelFrom = 2048; // vertices or faces; fewer are not worth a thread
    frame.camera.resize(nBlock);
    ShareOut(nBlock, kParallelFrom, [&](std::uint32_t, std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            float x, y, z;
            t.CameraPoint(block[i].x, block[i].y, block[i].z, x, y, z);
            frame.camera[i] = PanoramaTracer::Point{x, y, z};
        }
    });
    frame.faces.clear();
    frame.shades.clear();
    if (type == DT_OUTLINES) {
        for (const Face* f = s.m_pFaces; f; f = f->pNext)
            if (AnyCornerInFront(*f)) {
                frame.faces.push_back(f);
                frame.shades.push_back(0);
            }
    } else {
        for (const DepthEntry* d = s.m_pDepthList; d; d = d->pNext)
            if (AnyCornerInFront(*d->pFace)) {
                frame.faces.push_back(d->pFace);
                frame.shades.push_back(d->nShade);
            }
    }
    frame.traced.resize(frame.faces.size());
    PanoramaTracer tracers[2] = {PanoramaTracer(t), PanoramaTracer(t)};
    for (int part = 0; part < 2; ++part) {
        tracers[part].UseCameraPoints(block, frame.camera.data(), nBlock);
        frame.fills[part].Clear();
        frame.outlines[part].Clear();
        frame.sides[part].pieces.clear();
        frame.sides[part].points.clear();
    }

    // Each side the faces share is traced once (a side walked backwards gives the same points
    // in reverse order), the sides shared out between the two threads.
    const std::vector<std::uint32_t>& faceSides = table.FaceSides();
    const auto& ends = table.Segments();
    frame.stamp.resize(ends.size(), 0);
    frame.segments.resize(ends.size());
    if (++frame.frameNumber == 0) {
        std::fill(frame.stamp.begin(), frame.stamp.end(), 0);
        frame.frameNumber = 1;
    }
    frame.needed.clear();
    for (const Face* f : frame.faces) {
        const std::size_t i = static_cast<std::size_t>(f - s.m_pFaces) * 4;
        for (std::size_t k = 0; k < 4; ++k) {
            const std::uint32_t side = faceSides[i + k];
            if (side == CurveCache::kNoFaceSide)
                continue;
            frame.stamp[side & ~CurveCache::kSideReversed] = frame.frameNumber;
        }
    }
    // In the table's order, which follows the vertices in memory, rather than in the faces'
    // drawing order, which jumps about.
    for (std::uint32_t segment = 0; segment < frame.stamp.size(); ++segment)
        if (frame.stamp[segment] == frame.frameNumber)
            frame.needed.push_back(segment);
    ShareOut(frame.needed.size(), kParallelFrom,
             [&](std::uint32_t part, std::size_t from, std::size_t to) {
                 PanoramaTracer::Side side = std::move(frame.sides[part]); // as below
                 for (std::size_t k = from; k < to; ++k) {
                     const std::uint32_t segment = frame.needed[k];
                     PanoramaFrame::Segment& r = frame.segments[segment];
                     r.part = part;
                     r.throughBehind =
                         tracers[part].TraceSide(*ends[segment].first, *ends[segment].second, side,
                                                 r.firstPiece, r.pieceCount);
                 }
                 frame.sides[part] = std::move(side);
             });
    ShareOut(frame.faces.size(), kParallelFrom,
             [&](std::uint32_t part, std::size_t from, std::size_t to) {
                 // The two threads' lists are neighbours in memory: work on local ones.
                 PanoramaParts fills = std::move(frame.fills[part]);
                 PanoramaParts outlines = std::move(frame.outlines[part]);
                 for (std::size_t k = from; k < to; ++k) {
                     PanoramaFrame::Traced& r = frame.traced[k];
                     r.part = part;
                     r.fills = static_cast<std::uint32_t>(fills.Count());
                     r.outlines = static_cast<std::uint32_t>(outlines.Count());
                     const Face& face = *frame.faces[k];
                     const std::size_t i = static_cast<std::size_t>(&face - s.m_pFaces) * 4;
                     PanoramaTracer::SideOfFace refs[4];
                     for (std::size_t j = 0; j < (face.pV3 ? 4u : 3u); ++j) {
                         const std::uint32_t side = faceSides[i + j];
                         const PanoramaFrame::Segment& g =
                             frame.segments[side & ~CurveCache::kSideReversed];
                         refs[j] = PanoramaTracer::SideOfFace{
                             &frame.sides[g.part], g.firstPiece, g.pieceCount,
                             (side & CurveCache::kSideReversed) != 0, g.throughBehind};
                     }
                     r.whole = tracers[part].TraceFace(face, refs, fills, outlines);
                     r.fillsEnd = static_cast<std::uint32_t>(fills.Count());
                     r.outlinesEnd = static_cast<std::uint32_t>(outlines.Count());
                 }
                 frame.fills[part] = std::move(fills);
                 frame.outlines[part] = std::move(outlines);
             });

    CBrush nullBrush;
    nullBrush.CreateStockObject(NULL_BRUSH);
    CBrush* previousBrush = type == DT_OUTLINES ? dc->SelectObject(&nullBrush) : nullptr;
    for (std::size_t k = 0; k < frame.faces.size(); ++k) {
        const PanoramaFrame::Traced& r = frame.traced[k];
        const COLORREF colour =
            type == DT_OUTLINES ? 0 : FillColour(s.m_nColour, s.m_nBackground, frame.shades[k]);
        DrawTracedFace(dc, type, colour,
                       {frame.fills[r.part], r.fills, r.fillsEnd, frame.outlines[r.part],
                        r.outlines, r.outlinesEnd, r.whole});
    }
    if (previousBrush)
        dc->SelectObject(previousBrush);
}

} // namespace

void CScena::DrawScene(CDC* dc, int type, const CViewTransform& transform) {
    DrawSceneImpl(dc, type, transform, true);
}

void CScena::DrawSceneByChains(CDC* dc, int type, const CViewTransform& transform) {
    DrawSceneImpl(dc, type, transform, false);
}

void CScena::DrawSceneImpl(CDC* dc, int type, const CViewTransform& transform, bool shareSides) {
    const bool sidesReady = std::exchange(m_sidesReady, false);
    if (IsPanoramaKind(transform.m_nKind)) {
        CPen pen(PS_SOLID, 1, PenColour(m_nColour));
        CPen* previousPen = dc->SelectObject(&pen);
        Vertex* const block = m_storage.vertices.get();
        if (shareSides && type != DT_EDGES && m_pFaces) {
            if (!m_panorama)
                m_panorama = std::make_unique<PanoramaFrame>();
            const std::size_t n =
                block && m_pVertices == block ? static_cast<std::size_t>(m_nVertices) : 0;
            if (!m_curves)
                m_curves = std::make_unique<CurveCache>();
            if (!m_curves->Built())
                m_curves->Build(*this);
            DrawPanoramaFaces(*this, dc, type, transform, block, n, *m_curves, *m_panorama);
        } else {
            DrawPanorama(*this, dc, type, transform);
        }
        dc->SelectObject(previousPen);
        return;
    }
    const bool linear = transform.m_nKind == PK_LINEAR;
    const bool shared = shareSides && !linear && (m_pFaces || m_pEdges);
    // The faces' polygons made beforehand, all at once and on two threads where that pays,
    // and handed to the surface as one run.
    const bool gathered = shareSides && m_pFaces && (type == DT_FILLED || type == DT_OUTLINES);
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
    // the faces drawn are listed in drawing order (with their fill colours), their sides
    // subdivided and their polygons made; the surface then draws them as one run.
    std::vector<COLORREF>& colours = m_gatheredColours;
    // `n` faces, the i-th and its colour from faceAt(i, colour) (which asks for scattered
    // records ahead itself), drawn at place places[i] (or i, without places); found on two
    // threads, as whether each has a corner in front (unless every vertex is), and the list
    // then closed up in order.
    // With `ready`, these faces (or more) are already marked and their sides subdivided.
    auto gather = [&](std::size_t n, auto&& faceAt, const std::uint32_t* places = nullptr,
                      bool ready = false) {
        ReserveHuge(colours, n);
        colours.resize(n);
        const bool every = m_everyVertexInFront;
        CurveCache& curves = *m_curves;
        std::vector<const Face*>& faces = m_curves->Faces();
        ReserveHuge(faces, n);
        faces.resize(n);
        PlainBuffer<std::uint8_t>& inFront = m_gatheredInFront;
        inFront.Clear();
        inFront.Reserve(n);
        inFront.Resize(n);
        curves.StartFaces(*this);
        ShareOut(n, kParallelCorners, [&](std::uint32_t, std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i) {
                const std::size_t k = places ? places[i] : i;
                COLORREF colour = 0;
                const Face& f = faceAt(i, colour);
                faces[k] = &f;
                colours[k] = colour;
                const bool drawn = every || AnyCornerInFront(f);
                inFront[k] = drawn;
                if (drawn)
                    curves.Mark(&f, k);
            }
        });
        if (!every) {
            std::size_t kept = 0;
            for (std::size_t k = 0; k < n; ++k)
                if (inFront[k]) {
                    faces[kept] = faces[k];
                    colours[kept] = colours[k];
                    curves.Move(faces[kept], kept);
                    ++kept;
                }
            faces.resize(kept);
            colours.resize(kept);
        }
        if (!ready)
            m_curves->ComputeFaces(transform);
        m_curves->AssembleFaces(kPointBuffer, faces.size());
    };
    // Linear frames: the faces as gather takes them.
    auto drawCorners = [&](std::size_t n, auto&& faceAt, bool filled,
                           const std::uint32_t* places = nullptr) {
        CurveCache::Corners& c = m_curves->LinearCorners();
        c.Resize(n);
        ShareOut(n, kParallelCorners, [&](std::uint32_t, std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i) {
                const std::size_t k = places ? places[i] : i;
                COLORREF colour = 0;
                const Face& f = faceAt(i, colour);
                c.counts[k] = static_cast<std::uint8_t>(CornerPoints(f, c.points.Data() + 4 * k));
                c.colours[k] = colour;
            }
        });
        const CornerRun run{c.points.Data(), c.counts.Data()};
        dc->Polygons(PolygonRun{n, &CornerPolygon, &run, filled ? c.colours.Data() : nullptr});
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
        // The faces in list order, for the two ways below that take them by index.
        std::vector<const Face*>& listed = m_listedFaces;
        auto listedAt = [&](std::size_t k, COLORREF&) -> const Face& {
            if (k + 8 < listed.size())
                PrefetchCorners(*listed[k + 8]);
            return *listed[k];
        };
        auto listFaces = [&] {
            listed.clear();
            ReserveHuge(listed, static_cast<std::size_t>(std::max(m_nFaces, 0)));
            for (const Face* f = m_pFaces; f; f = f->pNext)
                listed.push_back(f);
        };
        if (gathered && linear) {
            listFaces();
            drawCorners(listed.size(), listedAt, false);
        } else if (gathered && dc->OutlinesAreLines()) {
            // Outlines are then a union of lines: every side once, walked each way its faces
            // walk it, and no polygons made.
            m_curves->ComputeOutlines(*this, transform, kPointBuffer, m_everyVertexInFront);
            dc->Lines(LineRun{m_curves->OutlineCount(), &OutlineLines, m_curves.get()});
            for (const Face* f : m_curves->CutFaces())
                dc->Polygon(buffer, m_curves->FacePoints(*this, *f, buffer, kPointBuffer));
        } else if (gathered) {
            listFaces();
            gather(listed.size(), listedAt);
            dc->Polygons(PolygonRun{m_curves->Faces().size(), &GatheredPolygon, m_curves.get(),
                                    nullptr, &GatheredRows});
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
        // The entries in list order, as indices where the last BuildDepthList left them.
        std::vector<const DepthEntry*> walked;
        const bool indexed = m_pDepthList && m_pDepthList == m_depthOrderHead;
        if (gathered && !indexed)
            for (const DepthEntry* d = m_pDepthList; d; d = d->pNext)
                walked.push_back(d);
        const DepthEntry* const pool = m_depthPool.Data();
        const std::uint32_t* const order = m_depthOrder.data();
        const std::size_t n = indexed ? m_depthOrderCount : walked.size();
        auto entry = [&](std::size_t k) -> const DepthEntry& {
            return indexed ? pool[order[k]] : *walked[k];
        };
        // The faces' corners are read only by a linear frame, or to find which faces have
        // one in front.
        const bool corners = linear || !m_everyVertexInFront;
        auto entryAt = [&](std::size_t k, COLORREF& colour) -> const Face& {
            if (k + 16 < n)
                __builtin_prefetch(&entry(k + 16));
            if (corners && k + 8 < n)
                __builtin_prefetch(entry(k + 8).pFace);
            if (corners && k + 4 < n)
                PrefetchCorners(*entry(k + 4).pFace);
            const DepthEntry& d = entry(k);
            colour = FillColour(m_nColour, m_nBackground, d.nShade);
            return *d.pFace;
        };
        // Indexed, the entries are taken in the pool's order, which follows the faces (and so
        // their corners and sides) in memory, and each written to its place in drawing order:
        // the scattered writes do not wait, where reading the entry, the face and its corners
        // in drawing order waits for each in turn.
        const std::uint32_t* places = nullptr;
        if (gathered && indexed) {
            m_depthPlaces.Clear();
            m_depthPlaces.Reserve(n);
            m_depthPlaces.Resize(n);
            for (std::size_t k = 0; k < n; ++k)
                m_depthPlaces[order[k]] = static_cast<std::uint32_t>(k);
            places = m_depthPlaces.Data();
        }
        auto poolAt = [&](std::size_t i, COLORREF& colour) -> const Face& {
            colour = FillColour(m_nColour, m_nBackground, pool[i].nShade);
            return *pool[i].pFace;
        };
        if (gathered && linear) {
            if (places)
                drawCorners(n, poolAt, true, places);
            else
                drawCorners(n, entryAt, true);
        } else if (gathered) {
            // BuildDepthList subdivided the sides of the pool's faces, if asked to.
            if (places && sidesReady && shared && m_everyVertexInFront) {
                // Every face of the pool is drawn, and already marked: its colour is written
                // as its polygon is made, in the same pass. Faces() stays as it is, only the
                // colours and polygons being drawn from.
                COLORREF shadeColours[256];
                for (int shade = 0; shade < 256; ++shade)
                    shadeColours[shade] = FillColour(m_nColour, m_nBackground, shade);
                ReserveHuge(colours, n);
                colours.resize(n);
                m_curves->AssembleEntries(kPointBuffer, n, pool, places, shadeColours,
                                          colours.data());
            } else if (places) {
                gather(n, poolAt, places, sidesReady && shared);
            } else {
                gather(n, entryAt);
            }
            dc->Polygons(PolygonRun{colours.size(), &GatheredPolygon, m_curves.get(),
                                    colours.data(), &GatheredRows});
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
