// Chains of points along a projected edge, refined where the projection bends the edge.
#pragma once

#include "scene/Scena.h"
#include "surface/PlainBuffer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// The transform the midpoints are projected with; set before every subdivision.
extern const CViewTransform* g_pCurveTransform;

constexpr float CURVE_MIN_STEP = 1.0f; // pixels
constexpr float CURVE_MIN_TURN = 0.1f; // length of the difference of two unit vectors

// A chain record holding a copy of `v` (model point, screen point and flag), unlinked.
Vertex* NewChainVertex(const Vertex& v);

// Releases every record from `head` to the end of its chain.
void FreeChain(Vertex* head);

// The turn test of reference::SplitEdge from exact integer geometry: the answer of
// reference::KeepsMidpoint, which it falls back on where rounding could matter.
bool KeepsMidpointFast(int d1x, int d1y, int d2x, int d2y);

// KeepsMidpointFast for n midpoints at once, eight at a time where the processor can (as wide
// as ProjectManyLanes allows): keeps[k] is 1 when the midpoint (sx[k], sy[k]) is kept between
// the ends (firstSx[k], firstSy[k]) and (secondSx[k], secondSy[k]), else 0.
void DecideTurns(std::size_t n, const int* sx, const int* sy, const int* firstSx,
                 const int* firstSy, const int* secondSx, const int* secondSy, std::uint8_t* keeps);

// A segment's chain as a frame's subdivision leaves it: where its points lie in the list of one
// thread, or, for a straight segment (most of a large mesh's), its two points themselves, so
// that a face's corners are read without a second look-up. A listed chain has kListed as its
// last int, which no straight one is given.
struct SideChain {
    static constexpr std::int32_t kListed = INT32_MIN;
    CPoint ends[2] = {{0, 0}, {0, kListed}};

    static SideChain Listed(std::uint32_t part, std::uint32_t start, std::uint32_t count) {
        SideChain c;
        c.ends[0] = {static_cast<std::int32_t>(part), static_cast<std::int32_t>(start)};
        c.ends[1] = {static_cast<std::int32_t>(count), kListed};
        return c;
    }
    bool Straight() const { return ends[1].y != kListed; }
    int Count() const { return Straight() ? 2 : ends[1].x; }
    // Its points, where `lists` are the threads' lists.
    const CPoint* Points(const PlainBuffer<CPoint>* lists) const {
        return Straight() ? ends
                          : lists[static_cast<std::uint32_t>(ends[0].x)].Data() +
                                static_cast<std::uint32_t>(ends[0].y);
    }
};

// Subdivides many segments at once, level by level: the midpoints of one level are projected
// in one pass, independently of each other, and then decided (by ProjectMany and
// DecideTurns, which answer as Project and KeepsMidpoint do). Segment i's chain is
// appended to `out` as `counts[i]` screen points from `starts[i]` on: its first end's pixel,
// the points reference::SubdivideEdge would insert, in chain order, and its second end's
// pixel. The chains lie in `out` in no particular order. The points between Q and P are those
// between P and Q in reverse order. The buffers are kept for the next call.
class alignas(64) LevelSubdivider { // one per thread, on cache lines of its own
public:
    using Ends = std::pair<const Vertex*, const Vertex*>;
    // Subdivides the segments ends[segments[0]] ... ends[segments[n - 1]].
    // Returns the most points a chain has.
    std::uint32_t Run(const Ends* ends, const std::uint32_t* segments, std::size_t n,
                      const CViewTransform& transform, PlainBuffer<CPoint>& out,
                      std::uint32_t* starts, std::uint32_t* counts);
    // The same, segment s's chain written to chains[s] instead: a straight one as its two
    // points, any other as listed in `out` as the list of thread `part`. No room is taken in `out`
    // for straight chains, nor a second pass made over them.
    std::uint32_t Run(const Ends* ends, const std::uint32_t* segments, std::size_t n,
                      const CViewTransform& transform, PlainBuffer<CPoint>& out, std::uint32_t part,
                      SideChain* chains);

private:
    // Where Run's chains go: `starts` and `counts` with the points in `out`, or `chains`.
    struct Output {
        PlainBuffer<CPoint>& out;
        std::uint32_t part;
        std::uint32_t* starts;
        std::uint32_t* counts;
        SideChain* chains;
    };
    // Run's steps for either kind of output: the first level, the levels after it, then the
    // chains of the segments that were split.
    template <bool kToChains>
    std::uint32_t RunTo(const Ends* ends, const std::uint32_t* segments, std::size_t n,
                        const CViewTransform& transform, const Output& output);
    template <bool kToChains>
    void FirstLevel(const Ends* ends, const std::uint32_t* segments, std::size_t n,
                    const CViewTransform& transform, const Output& output);
    void NextLevels(const CViewTransform& transform);
    template <bool kToChains>
    std::uint32_t SplitChains(const std::uint32_t* segments, std::size_t n, const Output& output);

    // A chain point, linked to the one after it as far as the chain is known yet: the second
    // end at first, then each midpoint kept in between.
    struct Point {
        int x, y, z;
        int sx, sy;
        std::uint32_t next; // kChainEnd past a segment's second end
    };
    static constexpr std::uint32_t kChainEnd = 0xFFFFFFFFu;
    struct Span { // consecutive points of one chain, whose midpoint is still to be decided
        std::uint32_t first, second;
    };
    struct Split { // a segment with a midpoint kept, and its first end's point
        std::uint32_t segment, first;
    };
    PlainBuffer<Point> m_points;
    PlainBuffer<Span> m_level, m_nextLevel;
    PlainBuffer<Split> m_split;
    // The level's midpoints and their spans' ends, coordinate by coordinate.
    PlainBuffer<int> m_midX, m_midY, m_midZ, m_midSx, m_midSy;
    PlainBuffer<int> m_firstSx, m_firstSy, m_secondSx, m_secondSy;
    PlainBuffer<bool> m_midInFront;
    PlainBuffer<std::uint8_t> m_midKeeps;
};
