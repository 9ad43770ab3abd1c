// The kinds that see behind the eye: every edge and face traced in camera space with its cuts
// (the seam, the poles, the stereographic bound), one face at a time (the reference, and the
// way of edges), or each side the faces share traced once and the faces on two threads.
#include "scene/ShareOut.h"
#include "scene/draw/FaceRules.h"
#include "scene/draw/Route.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

namespace {

void DrawPolygons(CDC* dc, const PanoramaParts& p, std::size_t first, std::size_t last) {
    for (std::size_t k = first; k < last; ++k) {
        int count;
        const CPoint* points = p.Part(k, count);
        dc->Polygon(points, count);
    }
}

// Whether each of a face's one-piece sides, walked its way, starts where the one before it
// ends. A corner on the vertical axis takes its pixel from each side's other end, and the
// face's polygon then has a line between the two that no side has.
bool SidesJoin(const PanoramaTracer::SideOfFace* sides, int n) {
    const auto end = [&](int i, bool last) {
        const PanoramaTracer::SideOfFace& ref = sides[i];
        const PanoramaTracer::Piece& piece = ref.side->pieces[ref.firstPiece];
        return ref.side
            ->points[static_cast<std::size_t>(last != ref.reversed ? piece.last : piece.first)];
    };
    for (int i = 0; i < n; ++i) {
        const CPoint a = end(i, true), b = end((i + 1) % n, false);
        if (a.x != b.x || a.y != b.y)
            return false;
    }
    return true;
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
void DrawPanorama(const CScena& s, CDC* dc, int type, const CViewTransform& t,
                  const DepthEntry* depthList) {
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
        if (!FaceDrawn(f, false, false))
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
        for (const DepthEntry* d = depthList; d; d = d->pNext)
            draw(*d->pFace, FaceFill(s, d->nShade));
    }
}

// The same picture as DrawPanorama for faces, with the corners' camera-space points found
// once per vertex and the faces traced on two threads; drawn in the same order. In steps, each
// over the frame's storage.
class PanoramaFacesFrame {
public:
    // `cameraReady`: the frame's camera points and their sides are this transform's already.
    PanoramaFacesFrame(const CScena& s, const CViewTransform& t, const Vertex* block,
                       std::size_t nBlock, const CurveCache& table, PanoramaFrame& frame,
                       bool cameraReady)
        : m_s(s), m_t(t), m_block(block), m_nBlock(nBlock), m_table(table), m_frame(frame),
          m_cameraReady(cameraReady), m_tracers{PanoramaTracer(t), PanoramaTracer(t)} {}

    void Draw(CDC* dc, const FramePlan& plan) {
        const int type = plan.type;
        if (!m_cameraReady)
            CameraPoints();
        ListFaces(plan);
        StartTracers();
        if (type == DT_OUTLINES && dc->OutlinesAreLines()) {
            // Every side once, as the fisheye's outlines: the faces then only say which.
            TraceLineSides();
            LineFaces();
            TraceFaces(true);
            DrawLines(dc);
            DrawUntracedFaces(dc);
            return;
        }
        PlainFaces();
        TraceSides();
        TraceFaces(false);
        DrawFaces(dc, type);
    }

private:
    static constexpr std::size_t kParallelFrom = 2048; // vertices or faces, to use a thread
    // The plain faces' chunks: each starts with faces whose records and corners were not
    // fetched ahead, which in drawing order miss (chunks of 256 cost a million-face frame of
    // surfaces a twentieth of its time), and the last ones must still share out evenly.
    static std::size_t PlainChunk(std::size_t faces) {
        return std::clamp<std::size_t>(faces / 32, 256, 4096);
    }

    void CameraPoints() {
        m_frame.camera.resize(m_nBlock);
        m_frame.vertexSides.resize(m_nBlock);
        ShareOut(m_nBlock, kParallelFrom, [&](std::uint32_t, std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i) {
                float x, y, z;
                m_t.CameraPoint(m_block[i].x, m_block[i].y, m_block[i].z, x, y, z);
                const PanoramaTracer::Point p{x, y, z};
                m_frame.camera[i] = p;
                m_frame.vertexSides[i] = PanoramaTracer::VertexSide(p);
            }
        });
    }

    // The faces drawn, in drawing order. A face's corners are read only when some vertex is
    // not in front, and a shaded frame's entries are taken by their indices where the plan
    // has them: the list's links lead all over the pool, one miss waiting for the last.
    void ListFaces(const FramePlan& plan) {
        const bool every = plan.everyVertexInFront;
        m_everyFace = false;
        m_frame.faces.clear();
        m_frame.shades.clear();
        const auto add = [&](const Face& f, int shade) {
            if (FaceDrawn(f, false, every)) {
                m_frame.faces.push_back(&f);
                m_frame.shades.push_back(shade);
            }
        };
        std::size_t nBlock = 0;
        const Face* const block = plan.type == DT_OUTLINES ? m_s.FaceBlock(nBlock) : nullptr;
        if (block) {
            // The list runs through the block in its order: read by place, as each link waits
            // for the one before, and written through a pointer of its own, which the
            // vector's end, reloaded after every store, was not.
            m_frame.faces.resize(nBlock);
            const Face** out = m_frame.faces.data();
            std::size_t count = 0;
            for (std::size_t k = 0; k < nBlock; ++k) {
                out[count] = &block[k];
                count += FaceDrawn(block[k], false, every) ? 1 : 0;
            }
            m_frame.faces.resize(count);
            m_frame.shades.assign(count, 0);
            m_everyFace = count == nBlock;
        } else if (plan.type == DT_OUTLINES) {
            for (const Face* f = m_s.m_pFaces; f; f = f->pNext)
                add(*f, 0);
        } else if (plan.depthIndexed) {
            m_frame.faces.reserve(plan.depthCount);
            m_frame.shades.reserve(plan.depthCount);
            for (std::size_t k = 0; k < plan.depthCount; ++k) {
                if (k + 16 < plan.depthCount)
                    __builtin_prefetch(&plan.pool[plan.order[k + 16]]);
                if (!every && k + 8 < plan.depthCount)
                    PrefetchCorners(*plan.pool[plan.order[k + 8]].pFace);
                const DepthEntry& d = plan.pool[plan.order[k]];
                add(*d.pFace, d.nShade);
            }
        } else {
            for (const DepthEntry* d = plan.depthList; d; d = d->pNext)
                add(*d->pFace, d->nShade);
        }
        m_frame.traced.resize(m_frame.faces.size());
    }

    void StartTracers() {
        for (int part = 0; part < 2; ++part) {
            m_tracers[part].UseCameraPoints(m_block, m_frame.camera.data(), m_nBlock);
            m_tracers[part].UseVertexSides(m_frame.vertexSides.data());
            m_frame.fills[part].Clear();
            m_frame.outlines[part].Clear();
            m_frame.sides[part].pieces.clear();
            m_frame.sides[part].points.clear();
            m_frame.lateSides[part].pieces.clear();
            m_frame.lateSides[part].points.clear();
        }
    }

    // The faces that meet nothing and are small, most of a large mesh, straight from their
    // corners; the others are left for tracing.
    void PlainFaces() {
        PanoramaFrame& frame = m_frame;
        for (int part = 0; part < 2; ++part)
            frame.untraced[part].clear();
        ShareOutTaken(
            frame.faces.size(), kParallelFrom,
            [&](std::uint32_t part, std::size_t from, std::size_t to) {
                PanoramaParts fills = std::move(frame.fills[part]); // as in TraceFaces
                std::vector<std::uint32_t> untraced = std::move(frame.untraced[part]);
                for (std::size_t k = from; k < to; ++k) {
                    // The face's record well before its corners, which it names.
                    if (k + 24 < to)
                        __builtin_prefetch(frame.faces[k + 24]);
                    if (k + 8 < to)
                        PrefetchCorners(*frame.faces[k + 8]);
                    PanoramaFrame::Traced& r = frame.traced[k];
                    r.part = static_cast<std::uint8_t>(part);
                    r.fills = static_cast<std::uint32_t>(fills.Count());
                    r.outlines = r.outlinesEnd = 0;
                    r.whole = m_tracers[part].PlainFace(*frame.faces[k], fills);
                    r.plain = r.whole;
                    r.fillsEnd = static_cast<std::uint32_t>(fills.Count());
                    if (r.fillsEnd > r.fills)
                        NoteRows(fills, r);
                    if (!r.whole)
                        untraced.push_back(static_cast<std::uint32_t>(k));
                }
                frame.fills[part] = std::move(fills);
                frame.untraced[part] = std::move(untraced);
            },
            PlainChunk(frame.faces.size()));
        frame.untraced[0].insert(frame.untraced[0].end(), frame.untraced[1].begin(),
                                 frame.untraced[1].end());
    }

    // A whole face's rows, found while its polygon is at hand: the raster's two bands each ask
    // for every polygon's, which would read them all again, scattered, twice.
    static void NoteRows(const PanoramaParts& fills, PanoramaFrame::Traced& r) {
        int count;
        const CPoint* points = fills.Part(r.fills, count);
        RowsOf(points, count, r.top, r.bottom);
    }

    // The traced segment of a side of the table, whichever way a face walks it.
    const PanoramaFrame::Segment& SegmentOf(std::uint32_t side) const {
        return m_frame.segments[m_frame.PlaceOf(side & ~CurveCache::kSideReversed)];
    }

    // The segments of the sides of faces faces[place(0)], faces[place(1)], ... (n of them),
    // each once, in `needed`; their records sized to match.
    template <class Place> void ListSides(std::size_t n, Place&& place) {
        PanoramaFrame& frame = m_frame;
        const std::vector<std::uint32_t>& faceSides = m_table.FaceSides();
        const auto& ends = m_table.Segments();
        // A bit per segment, read back in the table's order, which follows the vertices in
        // memory, rather than in the faces' drawing order, which jumps about: a sort of the
        // sides' list took longer than the bits' pass.
        std::vector<std::uint64_t>& bits = frame.neededBits;
        bits.assign((ends.size() + 63) / 64, 0);
        for (std::size_t u = 0; u < n; ++u) {
            const std::size_t k = place(u);
            const std::size_t i = static_cast<std::size_t>(frame.faces[k] - m_s.m_pFaces) * 4;
            for (std::size_t j = 0; j < 4; ++j) {
                const std::uint32_t side = faceSides[i + j];
                if (side == CurveCache::kNoFaceSide)
                    continue;
                const std::uint32_t segment = side & ~CurveCache::kSideReversed;
                bits[segment / 64] |= std::uint64_t{1} << (segment % 64);
            }
        }
        // Counted first and written through a pointer, as in ListFaces.
        std::size_t count = 0;
        for (const std::uint64_t word : bits)
            count += static_cast<std::size_t>(std::popcount(word));
        frame.needed.resize(count);
        std::uint32_t* out = frame.needed.data();
        for (std::size_t w = 0; w < bits.size(); ++w)
            for (std::uint64_t word = bits[w]; word != 0; word &= word - 1)
                *out++ = static_cast<std::uint32_t>(w * 64 +
                                                    static_cast<unsigned>(std::countr_zero(word)));
        frame.segments.resize(frame.needed.size());
        frame.everySegment = false;
        // Written only where read: SegmentOf asks for the segments listed here.
        if (frame.placeOf.size() < ends.size())
            frame.placeOf.resize(ends.size());
    }

    // Each side the faces left for tracing share is traced once (a side walked backwards gives
    // the same points in reverse order), the sides shared out between the two threads.
    void TraceSides() {
        const std::vector<std::uint32_t>& untraced = m_frame.untraced[0];
        ListSides(untraced.size(), [&](std::size_t u) { return untraced[u]; });
        TraceSegments(false);
    }

    // Outlines as lines: each side the drawn faces walk is traced once, in the table's order.
    // Most of a large mesh's are short and lie off the seam's plane at both ends (kinds 7 to 9:
    // in front too), and tracing would give them their ends' screen points and nothing more:
    // those are noted so from their vertices' bytes, without pieces, and traced only for a face
    // that turns out to need them (TraceFaces). Deciding that face by face from the corners
    // read each corner for every face it has and then traced the longer sides anyway.
    void TraceLineSides() {
        PanoramaFrame& frame = m_frame;
        const std::size_t n = m_table.Segments().size();
        if (m_everyFace) {
            frame.segments.resize(n);
            frame.everySegment = true;
        } else {
            ListSides(frame.faces.size(), [](std::size_t u) { return u; });
        }
        frame.sidePlain.resize(n);
        for (int part = 0; part < 2; ++part)
            frame.lineWays[part].assign(n, 0);
        TraceSegments(true);
    }

    // The listed segments traced into their records, the chunks taken by whichever thread is
    // free; with `lines`, a short clear side is noted as its ends (TraceLineSides).
    void TraceSegments(bool lines) {
        PanoramaFrame& frame = m_frame;
        const auto& ends = m_table.Segments();
        ShareOutTaken(frame.segments.size(), kParallelFrom,
                      [&](std::uint32_t part, std::size_t from, std::size_t to) {
                          // The two threads' lists are neighbours in memory: work on a local one.
                          PanoramaTracer::Side side = std::move(frame.sides[part]);
                          PanoramaTracer& tracer = m_tracers[part];
                          tracer.StartSides(side);
                          for (std::size_t k = from; k < to; ++k) {
                              // The ends lie about the vertex block, a miss each that waits.
                              if (k + 12 < to) {
                                  const auto& ahead = ends[frame.SegmentAt(k + 12)];
                                  __builtin_prefetch(ahead.first);
                                  __builtin_prefetch(ahead.second);
                              }
                              const auto& e = ends[frame.SegmentAt(k)];
                              if (lines)
                                  TraceSegment<true>(tracer, part, k, *e.first, *e.second);
                              else
                                  TraceSegment<false>(tracer, part, k, *e.first, *e.second);
                          }
                          tracer.FinishSides(side);
                          frame.sides[part] = std::move(side);
                      });
    }

    // Inlined and chosen once per pass: as a call per side, the wire frame measured slower.
    template <bool kLines>
    [[gnu::always_inline]] void TraceSegment(PanoramaTracer& tracer, std::uint32_t part,
                                             std::size_t k, const Vertex& a, const Vertex& b) {
        PanoramaFrame& frame = m_frame;
        const std::uint32_t segment = frame.SegmentAt(k);
        if (!frame.everySegment)
            frame.placeOf[segment] = static_cast<std::uint32_t>(k);
        PanoramaFrame::Segment& r = frame.segments[k];
        r.part = static_cast<std::uint8_t>(part);
        r.ends[0] = CPoint{a.sx, a.sy};
        r.ends[1] = CPoint{b.sx, b.sy};
        if (kLines && tracer.ShortAndClear(a, b)) {
            r.firstPiece = r.pieceCount = 0;
            r.throughBehind = false;
            r.plain = true;
        } else {
            std::uint32_t pieces;
            r.throughBehind = tracer.TraceSide(a, b, r.firstPiece, pieces, r.plain);
            r.pieceCount = static_cast<std::uint8_t>(pieces);
        }
        if (kLines)
            frame.sidePlain[segment] = r.plain ? 1 : 0;
    }

    // The faces whose sides are all plain meet nothing, and are drawn as their sides' lines;
    // the others are left for TraceFaces, in order. Where every face is drawn and every side
    // is plain, as in most frames of a model in front of the eye, the lines are walked the
    // ways of all the faces, as the table has them, and no face is read.
    void LineFaces() {
        PanoramaFrame& frame = m_frame;
        const std::vector<std::uint32_t>& faceSides = m_table.FaceSides();
        const std::vector<std::uint8_t>& plain = frame.sidePlain;
        for (int part = 0; part < 2; ++part)
            frame.untraced[part].clear();
        if (m_everyFace && std::find(plain.begin(), plain.end(), 0) == plain.end()) {
            frame.lineWays[0] = m_table.AllWays();
            return;
        }
        ShareOut(frame.faces.size(), kParallelFrom,
                 [&](std::uint32_t part, std::size_t from, std::size_t to) {
                     std::vector<std::uint32_t> untraced = std::move(frame.untraced[part]);
                     std::uint8_t* ways = frame.lineWays[part].data();
                     for (std::size_t k = from; k < to; ++k) {
                         const Face& face = *frame.faces[k];
                         const std::size_t i = static_cast<std::size_t>(&face - m_s.m_pFaces) * 4;
                         unsigned all = 1;
                         for (std::size_t j = 0; j < 4; ++j) {
                             const std::uint32_t side = faceSides[i + j];
                             if (side != CurveCache::kNoFaceSide)
                                 all &= plain[side & ~CurveCache::kSideReversed];
                         }
                         if (all)
                             MarkWays(faceSides, face, ways);
                         else
                             untraced.push_back(static_cast<std::uint32_t>(k));
                     }
                     frame.untraced[part] = std::move(untraced);
                 });
        // Each thread's list is in order: merged, the faces left are drawn in order too.
        std::vector<std::uint32_t>& first = frame.untraced[0];
        const auto middle = static_cast<std::ptrdiff_t>(first.size());
        first.insert(first.end(), frame.untraced[1].begin(), frame.untraced[1].end());
        std::inplace_merge(first.begin(), first.begin() + middle, first.end());
    }

    // With `lines`, a face that meets nothing is drawn as its sides' lines, marked as the
    // plain faces mark theirs, and not assembled.
    void TraceFaces(bool lines) {
        PanoramaFrame& frame = m_frame;
        const std::vector<std::uint32_t>& faceSides = m_table.FaceSides();
        const std::vector<std::uint32_t>& untraced = frame.untraced[0];
        const auto& ends = m_table.Segments();
        ShareOutTaken(
            untraced.size(), kParallelFrom,
            [&](std::uint32_t part, std::size_t from, std::size_t to) {
                // The two threads' lists are neighbours in memory: work on local ones.
                PanoramaParts fills = std::move(frame.fills[part]);
                PanoramaParts outlines = std::move(frame.outlines[part]);
                PanoramaTracer::Side late = std::move(frame.lateSides[part]);
                PanoramaTracer& tracer = m_tracers[part];
                for (std::size_t u = from; u < to; ++u) {
                    const std::uint32_t k = untraced[u];
                    PanoramaFrame::Traced& r = frame.traced[k];
                    r.part = static_cast<std::uint8_t>(part);
                    r.fills = static_cast<std::uint32_t>(fills.Count());
                    r.outlines = static_cast<std::uint32_t>(outlines.Count());
                    const Face& face = *frame.faces[k];
                    const std::size_t i = static_cast<std::size_t>(&face - m_s.m_pFaces) * 4;
                    PanoramaTracer::SideOfFace refs[4];
                    bool plain = true;
                    for (std::size_t j = 0; j < (face.pV3 ? 4u : 3u); ++j) {
                        const std::uint32_t side = faceSides[i + j];
                        const PanoramaFrame::Segment& g = SegmentOf(side);
                        const bool reversed = (side & CurveCache::kSideReversed) != 0;
                        plain = plain && g.plain;
                        if (g.pieceCount == 0) {
                            // Noted without pieces (TraceLineSides): traced now.
                            const auto& e = ends[side & ~CurveCache::kSideReversed];
                            std::uint32_t first, count;
                            bool plainSide;
                            tracer.StartSides(late);
                            const bool behind =
                                tracer.TraceSide(*e.first, *e.second, first, count, plainSide);
                            tracer.FinishSides(late);
                            refs[j] =
                                PanoramaTracer::SideOfFace{&late, first, count, reversed, behind};
                            continue;
                        }
                        refs[j] =
                            PanoramaTracer::SideOfFace{&frame.sides[g.part], g.firstPiece,
                                                       g.pieceCount, reversed, g.throughBehind};
                    }
                    // Plain sides answer both questions without their pieces and points.
                    if (lines && (plain || (tracer.MeetsNothing(face, refs) &&
                                            SidesJoin(refs, face.pV3 ? 4 : 3)))) {
                        r.whole = r.plain = true;
                        r.fillsEnd = r.fills;
                        r.outlinesEnd = r.outlines;
                        MarkWays(faceSides, face, frame.lineWays[part].data());
                        continue;
                    }
                    r.whole = tracer.TraceFace(face, refs, fills, outlines);
                    r.plain = false;
                    r.fillsEnd = static_cast<std::uint32_t>(fills.Count());
                    if (r.whole && r.fillsEnd > r.fills)
                        NoteRows(fills, r);
                    r.outlinesEnd = static_cast<std::uint32_t>(outlines.Count());
                }
                frame.fills[part] = std::move(fills);
                frame.outlines[part] = std::move(outlines);
                frame.lateSides[part] = std::move(late);
            });
    }

    // A plain face's outline is its straight sides, each walked one way; where outlines are
    // lines of one pen, a union of pixels, each side the plain faces share is drawn once, in
    // each way they walk it, as the fisheye's outlines are.
    void MarkWays(const std::vector<std::uint32_t>& faceSides, const Face& face,
                  std::uint8_t* ways) const {
        const std::size_t i = static_cast<std::size_t>(&face - m_s.m_pFaces) * 4;
        for (std::size_t j = 0; j < 4; ++j) {
            const std::uint32_t side = faceSides[i + j];
            if (side == CurveCache::kNoFaceSide)
                continue;
            ways[side & ~CurveCache::kSideReversed] |= static_cast<std::uint8_t>(
                side & CurveCache::kSideReversed ? LineRun::kBackwards : LineRun::kForwards);
        }
    }

    // Each side walked by the faces drawn as lines, once: a traced one as its piece's points
    // (the one piece of a side of a face that meets nothing), any other straight between its
    // ends' screen points, which is what tracing it gives.
    static const CPoint* SideLine(const void* source, std::size_t k, int& count, unsigned& ways) {
        const PanoramaFrame& frame = *static_cast<const PanoramaFrame*>(source);
        const std::uint32_t segment = frame.SegmentAt(k);
        ways = frame.lineWays[0][segment] | frame.lineWays[1][segment];
        if (ways == 0) {
            count = 0;
            return nullptr;
        }
        const PanoramaFrame::Segment& r = frame.segments[k];
        if (r.pieceCount == 0) {
            count = 2;
            return r.ends;
        }
        const PanoramaTracer::Side& side = frame.sides[r.part];
        const PanoramaTracer::Piece& piece = side.pieces[r.firstPiece];
        count = piece.last - piece.first + 1;
        return side.points.data() + piece.first;
    }

    void DrawLines(CDC* dc) { dc->Lines(LineRun{m_frame.segments.size(), &SideLine, &m_frame}); }

    // Outlines as lines: the faces TraceFaces did not find plain, in order, each on its own
    // (as one run of polygons draws them).
    void DrawUntracedFaces(CDC* dc) {
        PanoramaFrame& frame = m_frame;
        CBrush nullBrush;
        nullBrush.CreateStockObject(NULL_BRUSH);
        CBrush* previousBrush = dc->SelectObject(&nullBrush);
        for (const std::uint32_t k : frame.untraced[0]) {
            const PanoramaFrame::Traced& r = frame.traced[k];
            if (r.plain)
                continue;
            DrawTracedFace(dc, DT_OUTLINES, 0,
                           {frame.fills[r.part], r.fills, r.fillsEnd, frame.outlines[r.part],
                            r.outlines, r.outlinesEnd, r.whole});
        }
        dc->SelectObject(previousBrush);
    }

    // The faces in order: each stretch of whole faces as one run of polygons, which draws what
    // they would drawn one by one, and each cut face between on its own.
    void DrawFaces(CDC* dc, int type) {
        PanoramaFrame& frame = m_frame;
        const std::size_t n = frame.faces.size();
        const bool filled = type != DT_OUTLINES;
        if (filled) {
            COLORREF shadeColours[256];
            for (int shade = 0; shade < 256; ++shade)
                shadeColours[shade] = FaceFill(m_s, shade);
            frame.colours.resize(n);
            for (std::size_t k = 0; k < n; ++k) {
                const int shade = frame.shades[k];
                frame.colours[k] =
                    shade >= 0 && shade < 256 ? shadeColours[shade] : FaceFill(m_s, shade);
            }
        }
        CBrush nullBrush;
        nullBrush.CreateStockObject(NULL_BRUSH);
        CBrush* previousBrush = filled ? nullptr : dc->SelectObject(&nullBrush);
        for (std::size_t k = 0; k < n;) {
            std::size_t end = k;
            while (end < n && frame.traced[end].whole)
                ++end;
            if (end > k) {
                const WholeFaces run{&frame, k};
                dc->Polygons(PolygonRun{end - k, &WholeFaces::Points, &run,
                                        filled ? frame.colours.data() + k : nullptr,
                                        &WholeFaces::Rows});
                k = end;
                continue;
            }
            const PanoramaFrame::Traced& r = frame.traced[k];
            DrawTracedFace(dc, type, filled ? frame.colours[k] : 0,
                           {frame.fills[r.part], r.fills, r.fillsEnd, frame.outlines[r.part],
                            r.outlines, r.outlinesEnd, r.whole});
            ++k;
        }
        if (previousBrush)
            dc->SelectObject(previousBrush);
    }

    // Faces first, first + 1, ... of the frame, each drawn whole, for a PolygonRun.
    struct WholeFaces {
        const PanoramaFrame* frame;
        std::size_t first;

        static const CPoint* Points(const void* source, std::size_t k, int& count) {
            const WholeFaces& w = *static_cast<const WholeFaces*>(source);
            const PanoramaFrame::Traced& r = w.frame->traced[w.first + k];
            return w.frame->fills[r.part].Part(r.fills, count);
        }
        static void Rows(const void* source, std::size_t k, int& top, int& bottom) {
            const WholeFaces& w = *static_cast<const WholeFaces*>(source);
            const PanoramaFrame::Traced& r = w.frame->traced[w.first + k];
            top = r.top;
            bottom = r.bottom;
        }
    };

    const CScena& m_s;
    const CViewTransform& m_t;
    const Vertex* m_block;
    std::size_t m_nBlock;
    const CurveCache& m_table;
    PanoramaFrame& m_frame;
    bool m_cameraReady;
    bool m_everyFace = false; // every face of the block is drawn, so every segment walked
    PanoramaTracer m_tracers[2];
};

class PanoramaTraced : public FrameRoute {
public:
    void Draw(RouteContext& f) const override {
        DrawPanorama(f.scene, f.dc, f.plan.type, f.transform, f.plan.depthList);
    }
    const char* Name() const override { return "panorama, traced face by face"; }
};

class PanoramaFaces : public FrameRoute {
public:
    void Draw(RouteContext& f) const override {
        if (!f.caches.panorama)
            f.caches.panorama = std::make_unique<PanoramaFrame>();
        std::size_t n = 0;
        const Vertex* const block = f.scene.VertexBlock(n);
        f.scene.PrepareSides();
        const bool cameraReady = f.caches.panoramaCameraFor == TransformKey::Of(f.transform) &&
                                 f.caches.panorama->camera.size() == n;
        PanoramaFacesFrame(f.scene, f.transform, block, n, f.caches.Curves(), *f.caches.panorama,
                           cameraReady)
            .Draw(f.dc, f.plan);
    }
    const char* Name() const override { return "panorama, sides shared"; }
};

} // namespace

const FrameRoute& PanoramaTracedRoute() {
    static const PanoramaTraced route;
    return route;
}

const FrameRoute& PanoramaFacesRoute() {
    static const PanoramaFaces route;
    return route;
}
