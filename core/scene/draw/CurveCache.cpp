#include "scene/draw/CurveCache.h"
#include "scene/LoadProgress.h"
#include "scene/draw/FaceRules.h"
#include "surface/HugePages.h"

#include "scene/ShareOut.h"
#include "scene/draw/Curve.h"

#include <algorithm>
#include <cassert>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

constexpr std::uint32_t kReversed = CurveCache::kSideReversed;
constexpr std::uint32_t kNoSide = CurveCache::kNoFaceSide;
constexpr std::size_t kParallelFrom = 4096; // segments; fewer are not worth a thread
constexpr std::size_t kComputeChunk = 4096; // segments a subdivision takes at once
constexpr std::size_t kFaceChunk = 4096;    // faces whose polygons a thread makes at once
constexpr std::size_t kPlacesAhead = 24;    // entries whose places are asked for ahead

} // namespace

namespace {

// A side as (lower vertex, higher vertex), by their places in the vertex block.
struct SideEnds {
    std::uint32_t low, high;
};

// Counts the table's building for the progress of a load, which it may stop.
class BuildSteps {
public:
    void Step() {
        if ((++m_done & 0xFFFF) == 0)
            ReportStageProgress(m_done);
    }
    void Add(std::size_t steps) { ReportStageProgress(m_done += steps); }

private:
    std::size_t m_done = 0;
};

// Four sides a face, in block order: its corners' places, or kNoSide past a triangle's third.
std::vector<SideEnds> ListFaceSides(const CScena& scene, BuildSteps& steps) {
    const Vertex* base = scene.m_pVertices;
    std::vector<SideEnds> sides;
    ReserveHuge(sides, static_cast<std::size_t>(scene.m_nFaces) * 4);
    for (const Face* f = scene.m_pFaces; f; f = f->pNext) {
        steps.Step();
        const Vertex* corners[5] = {f->pV0, f->pV1, f->pV2, f->pV3 ? f->pV3 : f->pV0, f->pV0};
        const int count = f->pV3 ? 4 : 3;
        for (int k = 0; k < 4; ++k) {
            if (k >= count) {
                sides.push_back({kNoSide, kNoSide});
                continue;
            }
            const auto a = static_cast<std::uint32_t>(corners[k] - base);
            const auto b = static_cast<std::uint32_t>(corners[k + 1] - base);
            sides.push_back({std::min(a, b), std::max(a, b)});
        }
    }
    return sides;
}

// The sides' indices bucketed by their lower vertex: bucket[first[v] .. first[v + 1]).
void BucketByLowerVertex(const std::vector<SideEnds>& sides, std::size_t nVertices,
                         std::vector<std::uint32_t>& first, std::vector<std::uint32_t>& bucket) {
    first.assign(nVertices + 1, 0);
    for (const SideEnds& side : sides)
        if (side.low != kNoSide)
            ++first[side.low + 1];
    for (std::size_t v = 0; v < nVertices; ++v)
        first[v + 1] += first[v];
    std::vector<std::uint32_t> fill(first.begin(), first.end() - 1);
    ReserveHuge(bucket, first.back());
    bucket.resize(first.back());
    for (std::uint32_t i = 0; i < sides.size(); ++i)
        if (sides[i].low != kNoSide)
            bucket[fill[sides[i].low]++] = i;
}

} // namespace

void CurveCache::Build(const CScena& scene) {
    m_built = false; // until the whole table stands: a cancelled load may stop it midway
    BeginLoadStage(LoadStage::Preparing, 3 * static_cast<std::size_t>(scene.m_nFaces));
    m_faceSides.clear();
    m_ends.clear();
    m_allWays.clear(); // a line model's edges have no faces to walk them
    if (scene.m_bSurface == 0) {
        for (const Edge* e = scene.m_pEdges; e; e = e->pNext)
            m_ends.emplace_back(e->pV0, e->pV1);
    } else {
        BuildFaceSides(scene);
    }
    ReserveHuge(m_stamp, m_ends.size());
    m_stamp.assign(m_ends.size(), 0);
    m_ways.assign(m_ends.size(), 0);
    ReserveHuge(m_chains, m_ends.size());
    m_chains.assign(m_ends.size(), SideChain{});
    m_frame = 0;
    m_built = true;
}

void CurveCache::BuildFaceSides(const CScena& scene) {
    // Bucketed by its lower vertex, a side's twin is found among the few sides that start at
    // the same vertex.
    BuildSteps steps;
    const Vertex* base = scene.m_pVertices;
    const std::size_t nVertices = static_cast<std::size_t>(std::max(scene.m_nVertices, 0));
    const std::vector<SideEnds> sides = ListFaceSides(scene, steps);
    std::vector<std::uint32_t> first, bucket;
    BucketByLowerVertex(sides, nVertices, first, bucket);
    ReserveHuge(m_ends, first.back());
    ReserveHuge(m_faceSides, sides.size());
    m_faceSides.assign(sides.size(), kNoSide);
    for (std::size_t v = 0; v < nVertices; ++v) {
        if ((v & 0xFFFF) == 0)
            steps.Add(std::min<std::size_t>(nVertices - v, 0x10000) / 2);
        for (std::uint32_t p = first[v]; p < first[v + 1]; ++p) {
            const std::uint32_t i = bucket[p];
            if (m_faceSides[i] != kNoSide)
                continue; // already given the segment of an earlier twin
            const auto segment = static_cast<std::uint32_t>(m_ends.size());
            m_ends.emplace_back(base + sides[i].low, base + sides[i].high);
            for (std::uint32_t q = p; q < first[v + 1]; ++q) {
                const std::uint32_t j = bucket[q];
                if (sides[j].high == sides[i].high)
                    m_faceSides[j] = segment;
            }
        }
    }
    // Walked from its face's corner k to k + 1, a side runs against its segment when that
    // corner is the higher vertex.
    m_allWays.assign(m_ends.size(), 0);
    std::size_t i = 0;
    for (const Face* f = scene.m_pFaces; f; f = f->pNext) {
        steps.Step();
        const Vertex* corners[5] = {f->pV0, f->pV1, f->pV2, f->pV3 ? f->pV3 : f->pV0, f->pV0};
        for (int k = 0; k < 4; ++k, ++i) {
            if (m_faceSides[i] == kNoSide)
                continue;
            const bool reversed = corners[k] > corners[k + 1];
            if (reversed)
                m_faceSides[i] |= kReversed;
            m_allWays[m_faceSides[i] & ~kReversed] |=
                reversed ? LineRun::kBackwards : LineRun::kForwards;
        }
    }
}

void CurveCache::StartCompute(const std::vector<std::uint32_t>& segments,
                              const CViewTransform& transform, bool outlines) {
    m_points[0].Clear();
    m_points[1].Clear();
    if (outlines) {
        m_outlines.Clear();
        m_outlines.Reserve(segments.size());
        m_outlines.Resize(segments.size());
    }
    m_pass = Pass{&segments, &transform, outlines, {0, 0}};
    m_nextSegment.store(0, std::memory_order_relaxed);
}

void CurveCache::SubdivideRange(std::uint32_t part, std::size_t from, std::size_t to) {
    const std::vector<std::uint32_t>& segments = *m_pass.segments;
    LevelSubdivider& subdivider = m_subdividers[part];
    // The two threads' vectors share cache lines: work on local ones, not the members.
    PlainBuffer<CPoint> points;
    points.Swap(m_points[part]);
    std::uint32_t most = m_pass.longest[part];
    if (m_pass.outlines) {
        std::vector<std::uint32_t> starts = std::move(m_chunkStarts[part]);
        std::vector<std::uint32_t> counts = std::move(m_chunkCounts[part]);
        starts.resize(to - from);
        counts.resize(to - from);
        most =
            std::max(most, subdivider.Run(m_ends.data(), segments.data() + from, to - from,
                                          *m_pass.transform, points, starts.data(), counts.data()));
        for (std::size_t i = from; i < to; ++i)
            m_outlines[i] =
                PackPolygon(part, starts[i - from], static_cast<int>(counts[i - from])) |
                std::uint64_t{m_ways[segments[i]]} << kWaysShift;
        m_chunkStarts[part] = std::move(starts);
        m_chunkCounts[part] = std::move(counts);
    } else {
        most = std::max(most, subdivider.Run(m_ends.data(), segments.data() + from, to - from,
                                             *m_pass.transform, points, part, m_chains.data()));
    }
    m_pass.longest[part] = most;
    points.Swap(m_points[part]);
}

void CurveCache::TakeChunks(std::uint32_t part) {
    const std::size_t n = m_pass.segments->size();
    for (std::size_t from;
         (from = m_nextSegment.fetch_add(kComputeChunk, std::memory_order_relaxed)) < n;)
        SubdivideRange(part, from, std::min(n, from + kComputeChunk));
}

std::uint32_t CurveCache::Compute(const std::vector<std::uint32_t>& segments,
                                  const CViewTransform& transform, bool outlines) {
    StartCompute(segments, transform, outlines);
    // Taken in turn by whichever thread is free: the chunks differ much in work. Chunks of
    // 256 segments spent a tenth of the time setting up each subdivision's buffers.
    if (segments.size() >= kParallelFrom) {
        std::thread helper([this] { TakeChunks(1); });
        TakeChunks(0);
        helper.join();
    } else {
        TakeChunks(0);
    }
    return std::max(m_pass.longest[0], m_pass.longest[1]);
}

void CurveCache::StartFaces(const CScena& scene) {
    const auto n = static_cast<std::size_t>(std::max(scene.m_nFaces, 0));
    if (m_faceStamp.size() != n || m_faceBase != scene.m_pFaces) {
        ReserveHuge(m_faceStamp, n);
        m_faceStamp.assign(n, 0);
        ReserveHuge(m_facePlace, n);
        m_facePlace.resize(n);
        m_faceFrame = 0;
        m_faceBase = scene.m_pFaces;
    }
    if (++m_faceFrame == 0) {
        std::fill(m_faceStamp.begin(), m_faceStamp.end(), 0);
        m_faceFrame = 1;
    }
}

void CurveCache::StartList() {
    m_needed.clear();
    if (++m_frame == 0) {
        std::fill(m_stamp.begin(), m_stamp.end(), 0);
        std::fill(m_stampSecond.begin(), m_stampSecond.end(), 0);
        m_frame = 1;
    }
}

void CurveCache::ListSidesAndWays(bool listNew) {
    if (listNew)
        StartList();
    ForMarkedSides(0, m_faceStamp.size(), [&](std::uint32_t s, std::uint32_t side) {
        if (listNew && m_stamp[s] != m_frame) {
            m_stamp[s] = m_frame;
            m_needed.push_back(s);
            m_ways[s] = 0;
        }
        m_ways[s] |= (side & kReversed) ? LineRun::kBackwards : LineRun::kForwards;
    });
}

// The sides of the marked faces listed anew in m_needed, each once, after StartList. With
// `twoThreads`, the faces in two halves on two threads, each listing against stamps of its
// own, the second half's list then losing the sides the first listed too, those of the faces
// on either side of the middle.
void CurveCache::ListNewSides(bool twoThreads) {
    const std::size_t n = m_faceStamp.size();
    const std::size_t parallelFrom = twoThreads ? kParallelFrom : n + 1;
    if (n >= parallelFrom && m_stampSecond.size() != m_stamp.size())
        m_stampSecond.assign(m_stamp.size(), 0);
    std::vector<std::uint32_t>* const lists[2] = {&m_needed, &m_neededSecond};
    SplitInHalves(n, parallelFrom, [&](std::uint32_t part, std::size_t from, std::size_t to) {
        // The two threads' vectors share cache lines: work on a local one, not the member.
        std::vector<std::uint32_t> listed = std::move(*lists[part]);
        listed.clear();
        std::uint32_t* const stamp = part == 0 ? m_stamp.data() : m_stampSecond.data();
        ForMarkedSides(from, to, [&](std::uint32_t s, std::uint32_t) {
            if (stamp[s] != m_frame) {
                stamp[s] = m_frame;
                listed.push_back(s);
            }
        });
        *lists[part] = std::move(listed);
    });
    if (n < parallelFrom)
        return;
    for (const std::uint32_t s : m_neededSecond)
        if (m_stamp[s] != m_frame)
            m_needed.push_back(s);
}

void CurveCache::ComputeFaces(const CViewTransform& transform) {
    StartList();
    ListNewSides(true);
    Compute(m_needed, transform);
}

void CurveCache::ListAndSubdivide(const CViewTransform& transform) {
    StartList();
    ListNewSides(false);
    StartCompute(m_needed, transform, false);
    m_listed.store(true, std::memory_order_release);
    m_listed.notify_one();
    TakeChunks(1);
}

void CurveCache::HelpSubdivide() {
    m_listed.wait(false, std::memory_order_acquire);
    TakeChunks(0);
    m_listed.store(false, std::memory_order_relaxed);
}

void CurveCache::ComputeOutlines(const CScena& scene, const CViewTransform& transform, int capacity,
                                 bool everyFaceDrawn) {
    const auto n = static_cast<std::size_t>(std::max(scene.m_nFaces, 0));
    const Face* const faces = scene.m_pFaces;
    // The faces drawn, marked on two threads (their corners lie scattered).
    auto markFaces = [&] {
        m_faces.clear();
        StartFaces(scene);
        ShareOut(n, kParallelFrom, [&](std::uint32_t, std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i) {
                if (i + 8 < to)
                    PrefetchCorners(faces[i + 8]);
                if (FaceDrawn(faces[i], false, false))
                    m_faceStamp[i] = m_faceFrame;
            }
        });
    };
    if (everyFaceDrawn) {
        // Every side then, in the order of the table, walked the ways of all its faces.
        m_needed.resize(m_ends.size());
        for (std::size_t s = 0; s < m_needed.size(); ++s)
            m_needed[s] = static_cast<std::uint32_t>(s);
        std::copy(m_allWays.begin(), m_allWays.end(), m_ways.begin());
    } else {
        markFaces();
        ListSidesAndWays(true);
    }
    const std::uint32_t longest = Compute(m_needed, transform, true);
    // A face's chain has the points of its sides less the corners they share, so only chains
    // this long can make one that is cut. Such a face is drawn whole, and its sides are walked
    // for the others alone.
    m_cutFaces.clear();
    if (4 * std::int64_t{longest} - 3 <= capacity)
        return;
    if (everyFaceDrawn)
        markFaces();
    for (std::size_t k = 0; k < m_needed.size(); ++k) {
        const std::uint64_t p = m_outlines[k];
        m_chains[m_needed[k]] = SideChain::Listed(static_cast<std::uint32_t>(PolygonPart(p)),
                                                  static_cast<std::uint32_t>(PolygonStart(p)),
                                                  static_cast<std::uint32_t>(PolygonCount(p)));
    }
    for (std::size_t face = 0; face < n; ++face) {
        if (m_faceStamp[face] != m_faceFrame)
            continue;
        std::int64_t points = 1;
        for (std::size_t k = 0; k < 4; ++k) {
            const std::uint32_t side = m_faceSides[face * 4 + k];
            if (side != kNoSide)
                points += m_chains[side & ~kReversed].Count() - 1;
        }
        if (points > capacity) {
            m_cutFaces.push_back(&faces[face]);
            m_faceStamp[face] = 0;
        }
    }
    if (m_cutFaces.empty())
        return;
    for (const std::uint32_t s : m_needed)
        m_ways[s] = 0;
    ListSidesAndWays(false);
    for (std::size_t k = 0; k < m_needed.size(); ++k)
        m_outlines[k] = (m_outlines[k] & ~(std::uint64_t{3} << kWaysShift)) |
                        std::uint64_t{m_ways[m_needed[k]]} << kWaysShift;
}

void CurveCache::ComputeEdges(const CScena&, const CViewTransform& transform) {
    m_needed.resize(m_ends.size());
    for (std::size_t i = 0; i < m_needed.size(); ++i)
        m_needed[i] = static_cast<std::uint32_t>(i);
    Compute(m_needed, transform);
}

bool CurveCache::StraightTriangle(std::size_t face, CPoint* buffer) const {
    const std::size_t i = face * 4;
    // From the side table, which is read anyway, rather than the face record.
    if (m_faceSides[i + 3] != kNoSide)
        return false;
    // The chains of its first two sides hold its three corners, which the third's ends repeat.
    const std::uint32_t s0 = m_faceSides[i], s1 = m_faceSides[i + 1];
    const SideChain& a = m_chains[s0 & ~kReversed];
    const SideChain& b = m_chains[s1 & ~kReversed];
    if (!a.Straight() || !b.Straight() || !m_chains[m_faceSides[i + 2] & ~kReversed].Straight())
        return false;
    const bool ra = (s0 & kReversed) != 0;
    const CPoint first = a.ends[ra ? 1 : 0];
    buffer[0] = first;
    buffer[1] = a.ends[ra ? 0 : 1];
    buffer[2] = b.ends[(s1 & kReversed) ? 0 : 1];
    buffer[3] = first;
    return true;
}

int CurveCache::FacePoints(const CScena& scene, const Face& face, CPoint* buffer,
                           int capacity) const {
    const auto index = static_cast<std::size_t>(&face - scene.m_pFaces);
    if (capacity >= 4 && StraightTriangle(index, buffer))
        return 4;
    return ChainPoints(index, buffer, capacity);
}

int CurveCache::ChainPoints(std::size_t face, CPoint* buffer, int capacity) const {
    const std::size_t i = face * 4;
    const int sides = m_faceSides[i + 3] == kNoSide ? 3 : 4;
    // Each side's chain runs from corner to corner: the first corner comes from the first
    // side, and every side then adds its points after the corner it starts at.
    int count = 0;
    for (int k = 0; k < sides && count < capacity; ++k) {
        const std::uint32_t side = m_faceSides[i + static_cast<std::size_t>(k)];
        const SideChain& c = m_chains[side & ~kReversed];
        const CPoint* p = c.Points(m_points);
        const int chainCount = c.Count();
        const int skip = k == 0 ? 0 : 1;
        const int n = std::min(chainCount - skip, capacity - count);
        // Copied point by point: most chains are a few points, too few for a call to memmove.
        CPoint* const to = buffer + count;
        if (side & kReversed) {
            const CPoint* const last = p + chainCount - 1 - skip;
            for (int j = 0; j < n; ++j)
                to[j] = last[-j];
        } else {
            for (int j = 0; j < n; ++j)
                to[j] = p[skip + j];
        }
        count += n;
    }
    return count;
}

std::uint64_t CurveCache::PackPlaced(std::uint32_t part, std::size_t start, int count, int top,
                                     int bottom) {
    const std::uint64_t p = static_cast<std::uint64_t>(start) | (std::uint64_t{part} << 32) |
                            (static_cast<std::uint64_t>(count) << kCountShift);
    const std::int64_t biased = std::int64_t{top} + kRowBias;
    const std::int64_t height = std::int64_t{bottom} - top;
    if (biased < 0 || biased > 4095 || height < 0 || height >= kUnknownHeight)
        return p | static_cast<std::uint64_t>(kUnknownHeight) << kHeightShift;
    return p | static_cast<std::uint64_t>(biased) << kTopShift |
           static_cast<std::uint64_t>(height) << kHeightShift;
}

void CurveCache::UnpackedRows(std::uint64_t p, int& top, int& bottom) const {
    RowsOf(m_polygonPoints[PolygonPart(p)].Data() + PolygonStart(p), PlacedCount(p), top, bottom);
}

void CurveCache::StartAssembly(int capacity, std::size_t placed) {
    // A placed polygon's count has seven bits: a capacity past them would wrap counts into
    // other polygons' records. Refused in every build.
    if (capacity < 1 || capacity > kMostPlacedPoints)
        throw std::length_error("a polygon of " + std::to_string(capacity) +
                                " points does not fit its record (at most " +
                                std::to_string(kMostPlacedPoints) + ")");
    m_polygonPoints[0].Clear();
    m_polygonPoints[1].Clear();
    m_drawn.Clear();
    m_drawn.Reserve(placed);
    m_drawn.Resize(placed);
}

void CurveCache::AssembleFace(std::uint32_t part, PlainBuffer<CPoint>& points, std::size_t i,
                              std::size_t place, int capacity) {
    points.Reserve(static_cast<std::size_t>(capacity)); // room for a whole chain
    const std::size_t end = points.Size();
    CPoint* const polygon = points.Data() + end;
    int count = 4, top, bottom;
    // Most faces of a large mesh, made here rather than through a call that finds the face's
    // index again and loops over its points for its rows.
    if (capacity >= 4 && StraightTriangle(i, polygon)) {
        top = std::min({polygon[0].y, polygon[1].y, polygon[2].y});
        bottom = std::max({polygon[0].y, polygon[1].y, polygon[2].y});
    } else {
        count = ChainPoints(i, polygon, capacity);
        RowsOf(polygon, count, top, bottom);
    }
    m_drawn[place] = PackPlaced(part, end, count, top, bottom);
    points.Resize(end + static_cast<std::size_t>(count));
}

// The polygons of the marked faces, in memory order, shared out between two threads, each with
// its rows written straight to its face's place in drawing order.
void CurveCache::AssembleFaces(int capacity, std::size_t placed) {
    StartAssembly(capacity, placed);
    ShareOut(
        m_faceStamp.size(), kParallelFrom,
        [&](std::uint32_t part, std::size_t from, std::size_t to) {
            PlainBuffer<CPoint> points; // as in Compute
            points.Swap(m_polygonPoints[part]);
            for (std::size_t i = from; i < to; ++i)
                if (m_faceStamp[i] == m_faceFrame)
                    AssembleFace(part, points, i, m_facePlace[i], capacity);
            points.Swap(m_polygonPoints[part]);
        },
        kFaceChunk);
}

// Every entry's face is drawn: no pass over the stamps of those that are not, which are most of
// a large mesh's, and no look-up of places.
void CurveCache::AssembleEntries(int capacity, std::size_t placed, const DepthEntry* pool,
                                 const std::uint32_t* places, const COLORREF* shadeColours,
                                 COLORREF* colours) {
    StartAssembly(capacity, placed);
    ShareOut(
        placed, kParallelFrom,
        [&](std::uint32_t part, std::size_t from, std::size_t to) {
            PlainBuffer<CPoint> points; // as in Compute
            points.Swap(m_polygonPoints[part]);
            for (std::size_t k = from; k < to; ++k) {
                // The places are scattered over the whole run, and the stores to them waited
                // for their lines: those are asked for, to be written, a few entries ahead.
                if (k + kPlacesAhead < to) {
                    const std::uint32_t ahead = places[k + kPlacesAhead];
                    __builtin_prefetch(m_drawn.Data() + ahead, 1);
                    __builtin_prefetch(colours + ahead, 1);
                }
                const DepthEntry& entry = pool[k];
                const std::uint32_t place = places[k];
                assert(entry.nShade >= 0 && entry.nShade <= 255);
                colours[place] = shadeColours[entry.nShade];
                AssembleFace(part, points, static_cast<std::size_t>(entry.pFace - m_faceBase),
                             place, capacity);
            }
            points.Swap(m_polygonPoints[part]);
        },
        kFaceChunk);
}

void CurveCache::EdgeInterior(std::size_t index, const CPoint*& points, int& count) const {
    const SideChain& c = m_chains[index];
    points = c.Points(m_points) + 1;
    count = c.Count() - 2;
}
