// Curved sides for a whole frame at once. A mesh's faces share their sides, and the points
// along a side are the same whichever face it is walked for (only reversed), so each side is
// subdivided once per frame, the sides split between two threads. The result is exactly what
// subdividing every face's own chain gives.
#pragma once

#include "scene/Scena.h"
#include "scene/draw/Curve.h"

#include <atomic>
#include <cstdint>
#include <vector>

class CurveCache {
public:
    // The most points a placed polygon (AssembleFaces, AssembleEntries) holds: its count has
    // seven bits.
    static constexpr int kMostPlacedPoints = 127;

    // Segments of the scene: every distinct side of its faces, or its edges. Built once.
    void Build(const CScena& scene);
    bool Built() const { return m_built; }

    // A frame's faces are gathered in Faces() after StartFaces, each one also marked with
    // Mark (on any thread; a face at most once) with its place in Faces(), and given another
    // with Move where the list is closed up. ComputeFaces then subdivides their sides (each
    // distinct side once) under `transform`.
    void StartFaces(const CScena& scene);
    void Mark(const Face* f, std::size_t place) {
        const auto i = static_cast<std::size_t>(f - m_faceBase);
        m_faceStamp[i] = m_faceFrame;
        m_facePlace[i] = static_cast<std::uint32_t>(place);
    }
    void Move(const Face* f, std::size_t place) {
        m_facePlace[static_cast<std::size_t>(f - m_faceBase)] = static_cast<std::uint32_t>(place);
    }
    void ComputeFaces(const CViewTransform& transform);
    // The faces may instead be marked before they are gathered, where they are met in the
    // block's order: after StartFaces, face i is marked where marks[i] is set to `mark` (by one
    // thread; any other value leaves it unmarked). Their sides are then subdivided by two
    // threads that start apart: one calls ListAndSubdivide, which lists the sides and
    // subdivides them while the other is still busy; the other then calls HelpSubdivide,
    // which waits for the list and shares the rest. Both return when it is done, and
    // `transform` must outlast both. The faces gathered after it must be those, or fewer;
    // where they are all of them, they may be handed to AssembleEntries instead.
    std::uint32_t* Marks(std::uint32_t& mark) {
        mark = m_faceFrame;
        return m_faceStamp.data();
    }
    void ListAndSubdivide(const CViewTransform& transform);
    void HelpSubdivide();
    // Subdivides every edge of a line model.
    void ComputeEdges(const CScena& scene, const CViewTransform& transform);

    // The outlines of every face with a corner in front of the camera, for a surface whose
    // outlines are lines (DrawingSurface::OutlinesAreLines): each side of those faces once, as
    // its chain walked each way its faces walk it (Outline(k) for k below OutlineCount()), and
    // the few faces whose chains are cut after `capacity` points, which the sides cannot stand
    // for and which are drawn as polygons (CutFaces()). `everyFaceDrawn` says that every vertex
    // is in front, so every face is drawn.
    void ComputeOutlines(const CScena& scene, const CViewTransform& transform, int capacity,
                         bool everyFaceDrawn);
    std::size_t OutlineCount() const { return m_needed.size(); }
    // Meant to be asked for k = 0, 1, 2, ... in turn: it asks for the points ahead.
    const CPoint* Outline(std::size_t k, int& count, unsigned& ways) const {
        if (k + kPolygonsAhead < m_outlines.Size()) {
            const std::uint64_t ahead = m_outlines[k + kPolygonsAhead];
            __builtin_prefetch(m_points[PolygonPart(ahead)].Data() + PolygonStart(ahead));
        }
        const std::uint64_t p = m_outlines[k];
        count = PolygonCount(p);
        ways = (p >> kWaysShift) & 3u;
        return m_points[PolygonPart(p)].Data() + PolygonStart(p);
    }
    const std::vector<const Face*>& CutFaces() const { return m_cutFaces; }

    // A list for the caller to gather the faces of a frame in, kept between frames.
    std::vector<const Face*>& Faces() { return m_faces; }

    // The closed chain of a face, c0 ... c0, cut after `capacity` points; returns the count.
    int FacePoints(const CScena& scene, const Face& face, CPoint* buffer, int capacity) const;
    // Makes the chains of the `placed` faces at once, on two threads, each cut after
    // `capacity` points (after their sides were subdivided); Polygon(k) is then the polygon of
    // the face at place k, and PolygonRows(k) its lowest and highest row. The chains are made
    // going through the faces in memory order, where their records, sides and corners lie
    // close together, each written to its face's place. The faces are the marked ones, at the
    // places Mark and Move gave them.
    void AssembleFaces(int capacity, std::size_t placed);
    // The same for the faces of depth entries pool[0] ... pool[placed - 1] (all of them marked;
    // fastest in the faces' order), at places places[k], each entry's fill colour written to
    // colours[places[k]] on the way as shadeColours[its shade] (shades 0 to 255, as every
    // entry's is): one pass over the entries, where gathering their faces and colours first
    // took another, its own scattered stores competing with the polygons'.
    void AssembleEntries(int capacity, std::size_t placed, const DepthEntry* pool,
                         const std::uint32_t* places, const COLORREF* shadeColours,
                         COLORREF* colours);
    // Meant to be asked for k = 0, 1, 2, ... in turn: it asks for the points ahead, at both
    // ends, as the raster reads the last point first and about half the polygons reach into a
    // second cache line.
    const CPoint* Polygon(std::size_t k, int& count) const {
        if (k + kPolygonsAhead < m_drawn.Size()) {
            const std::uint64_t ahead = m_drawn[k + kPolygonsAhead];
            const CPoint* const first =
                m_polygonPoints[PolygonPart(ahead)].Data() + PolygonStart(ahead);
            __builtin_prefetch(first);
            __builtin_prefetch(first + std::max(PlacedCount(ahead), 1) - 1);
        }
        const std::uint64_t p = m_drawn[k];
        count = PlacedCount(p);
        return m_polygonPoints[PolygonPart(p)].Data() + PolygonStart(p);
    }
    // Asked by both raster threads for every polygon: inline, its rows unpacked here.
    void PolygonRows(std::size_t k, int& top, int& bottom) const {
        const std::uint64_t p = m_drawn[k];
        const auto height = static_cast<std::int64_t>(p >> kHeightShift);
        if (height == kUnknownHeight) {
            UnpackedRows(p, top, bottom);
            return;
        }
        top = static_cast<int>(static_cast<std::int64_t>((p >> kTopShift) & 4095) - kRowBias);
        bottom = static_cast<int>(top + height);
    }
    // The interior points of edge `index` of a line model.
    void EdgeInterior(std::size_t index, const CPoint*& points, int& count) const;

    // Linear frames draw their faces straight from the corners, gathered in drawing order:
    // four points a face (count[k] of them used) and its fill colour. Kept between frames.
    struct Corners {
        PlainBuffer<CPoint> points;
        PlainBuffer<std::uint8_t> counts;
        PlainBuffer<COLORREF> colours;
        // Room for `n` faces' corners, counts and colours, their old values dropped.
        void Resize(std::size_t n) {
            points.Clear();
            counts.Clear();
            colours.Clear();
            points.Reserve(4 * n);
            points.Resize(4 * n);
            counts.Reserve(n);
            counts.Resize(n);
            colours.Reserve(n);
            colours.Resize(n);
        }
    };
    Corners& LinearCorners() { return m_corners; }

    // The side table itself, for drawings that trace sides their own way: four entries per
    // face (in block order), each a segment, with kSideReversed set where the face walks it
    // from its second end to its first, or kNoFaceSide past a triangle's third side.
    static constexpr std::uint32_t kSideReversed = 0x80000000u;
    static constexpr std::uint32_t kNoFaceSide = 0xFFFFFFFFu;
    const std::vector<std::uint32_t>& FaceSides() const { return m_faceSides; }
    const std::vector<std::pair<const Vertex*, const Vertex*>>& Segments() const { return m_ends; }
    // Per segment: the ways all the faces walk it (LineRun's bits).
    const std::vector<std::uint8_t>& AllWays() const { return m_allWays; }

private:
    // Build's table of the sides faces share, with the ways the faces walk them.
    void BuildFaceSides(const CScena& scene);
    // Adds the ways the marked faces walk their sides to m_ways; with `listNew`, also lists
    // those sides anew in m_needed, each once, their ways starting from none.
    void ListSidesAndWays(bool listNew);
    void StartList(); // an empty m_needed, and a new frame for the segment stamps
    // visit(segment, side table entry) for every side of the marked faces among faces
    // [from, to), in memory order: the side table is read straight through, and the segments
    // come out nearly in order, as their points lie in memory.
    template <class Visit> void ForMarkedSides(std::size_t from, std::size_t to, Visit&& visit) {
        for (std::size_t face = from; face < to; ++face) {
            if (m_faceStamp[face] != m_faceFrame)
                continue;
            for (std::size_t k = 0; k < 4; ++k) {
                const std::uint32_t side = m_faceSides[face * 4 + k];
                if (side != kNoFaceSide)
                    visit(side & ~kSideReversed, side);
            }
        }
    }
    void ListNewSides(bool twoThreads);
    // The closed chain of face `face` (its index) in four points, where it is a triangle whose
    // sides are all straight (most faces of a large mesh); false otherwise.
    [[gnu::always_inline]] inline bool StraightTriangle(std::size_t face, CPoint* buffer) const;
    // FacePoints of face `face` (its index) from its sides' chains, whatever they are.
    int ChainPoints(std::size_t face, CPoint* buffer, int capacity) const;
    // Returns the most points a chain has. With `outlines`, the chains go to m_outlines, in
    // the order of `segments`, instead of m_chains.
    std::uint32_t Compute(const std::vector<std::uint32_t>& segments,
                          const CViewTransform& transform, bool outlines = false);
    // Compute in its parts: the pass set up, segments [from, to) subdivided as thread `part`,
    // and chunks taken in turn until none is left.
    void StartCompute(const std::vector<std::uint32_t>& segments, const CViewTransform& transform,
                      bool outlines);
    void SubdivideRange(std::uint32_t part, std::size_t from, std::size_t to);
    void TakeChunks(std::uint32_t part);
    struct Pass {
        const std::vector<std::uint32_t>* segments = nullptr;
        const CViewTransform* transform = nullptr;
        bool outlines = false;
        std::uint32_t longest[2] = {0, 0}; // the most points a chain has, per thread
    };
    Pass m_pass;
    std::atomic<std::size_t> m_nextSegment{0}; // where the next chunk taken starts
    std::atomic<bool> m_listed{false};         // ListAndSubdivide has set up the pass

    // A face's polygon: its first point (bits 0 to 31) in the list of its thread (bit 32),
    // and its count (from bit 40).
    static constexpr std::size_t kPolygonsAhead = 16;
    static std::uint64_t PackPolygon(std::uint32_t part, std::size_t start, int count) {
        return static_cast<std::uint64_t>(start) | (std::uint64_t{part} << 32) |
               (static_cast<std::uint64_t>(count) << 40);
    }
    static constexpr int kWaysShift = 33; // an outline's ways, packed as a polygon
    static std::size_t PolygonStart(std::uint64_t p) { return p & 0xFFFFFFFFu; }
    static std::size_t PolygonPart(std::uint64_t p) { return (p >> 32) & 1u; }
    static int PolygonCount(std::uint64_t p) { return static_cast<int>(p >> 40); }

    bool m_built = false;
    std::vector<std::uint32_t> m_faceSides; // 4 per face: segment | reversed bit
    std::vector<std::pair<const Vertex*, const Vertex*>> m_ends; // per segment
    std::vector<std::uint32_t> m_stamp;       // frame that needed the segment last
    std::vector<std::uint32_t> m_stampSecond; // the same, for the second half of the faces
    std::vector<std::uint8_t> m_ways;    // per segment: LineRun ways its outlining faces walk it
    std::vector<std::uint8_t> m_allWays; // per segment: the ways all its faces walk it
    std::vector<const Face*> m_cutFaces;
    PlainBuffer<std::uint64_t> m_outlines; // per segment of m_needed: its chain and ways
    std::uint32_t m_frame = 0;
    std::vector<SideChain> m_chains;  // per segment
    PlainBuffer<CPoint> m_points[2];  // per thread: the chains, each from end to end
    LevelSubdivider m_subdividers[2]; // per thread
    std::vector<std::uint32_t> m_chunkStarts[2], m_chunkCounts[2];
    std::vector<std::uint32_t> m_needed;
    std::vector<std::uint32_t> m_neededSecond; // listed by the second half of the faces
    std::vector<const Face*> m_faces;
    const Face* m_faceBase = nullptr;       // the scene's block of faces
    std::vector<std::uint32_t> m_faceStamp; // per face: frame that gathered it last
    std::uint32_t m_faceFrame = 0;
    // A placed face's polygon and rows in eight bytes, half the records the assembly writes
    // to scattered places and the raster reads: its first point and thread as a polygon's,
    // its count from bit 33, and from bit 40 its top row plus kRowBias and from bit 52 its
    // height, or kUnknownHeight where those do not fit (rows are then read from the points).
    static constexpr int kCountShift = 33, kTopShift = 40, kHeightShift = 52;
    static constexpr std::int64_t kRowBias = 2048, kUnknownHeight = 4095;
    static std::uint64_t PackPlaced(std::uint32_t part, std::size_t start, int count, int top,
                                    int bottom);
    static int PlacedCount(std::uint64_t p) { return static_cast<int>((p >> kCountShift) & 127); }
    // Room for the polygons of `placed` faces, none made yet.
    void StartAssembly(int capacity, std::size_t placed);
    // Face i's polygon, appended to a thread's points and placed at `place`.
    [[gnu::always_inline]] inline void AssembleFace(std::uint32_t part, PlainBuffer<CPoint>& points,
                                                    std::size_t i, std::size_t place, int capacity);
    // The rows of a placed polygon whose rows did not fit its record, from its points.
    void UnpackedRows(std::uint64_t p, int& top, int& bottom) const;
    std::vector<std::uint32_t> m_facePlace; // per face: its place in m_faces when gathered
    PlainBuffer<std::uint64_t> m_drawn;     // the polygons of m_faces and their rows, in order
    PlainBuffer<CPoint> m_polygonPoints[2]; // per thread, grown without being written first
    Corners m_corners;
};
