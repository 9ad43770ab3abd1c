// Edges and faces under the projections that see behind the eye. In the equirectangular one
// (kind 6) an outline that passes behind the eye is cut at the seam (azimuth +-pi, the image's
// left and right edges), and a face around the vertical axis through the eye covers the band
// between its outline and the top or bottom of the image. In the stereographic one (kind 7),
// the whole-sphere fisheye (kind 9) and a calibrated lens wider than 180 degrees (kind 8)
// whatever lies beyond the largest angle is clipped:
// edges end at the bound, faces follow the bound circle, and a face around the direction
// straight behind the eye covers the ring between its outline and that circle (kind 9 at its
// full reach draws that direction as the circle itself). docs/panoramas.md has the conventions.
#pragma once

#include "scene/Scena.h"
#include "surface/DrawingSurface.h"

#include <cmath>
#include <cstdint>
#include <vector>

// Polylines or polygons one after another: part k is points[ends[k - 1] .. ends[k]).
struct PanoramaParts {
    std::vector<CPoint> points;
    std::vector<int> ends;

    void Clear() {
        points.clear();
        ends.clear();
    }
    std::size_t Count() const { return ends.size(); }
    const CPoint* Part(std::size_t k, int& count) const {
        const int start = k == 0 ? 0 : ends[k - 1];
        count = ends[k] - start;
        return points.data() + start;
    }
};

// Draws parts first .. last - 1 as polylines, each from a MoveTo.
void DrawPolylines(CDC* dc, const PanoramaParts& p, std::size_t first, std::size_t last);

// The image of one face.
struct PanoramaFace {
    // True when the face is drawn as one polygon, as under the other curved projections;
    // false when it is cut at the seam, covers a band or a ring, or is clipped at the bound.
    bool whole = true;
    PanoramaParts fills;    // the polygons to fill: one when whole
    PanoramaParts outlines; // the face's own outline, one polyline per stretch between cuts
};

class PanoramaTracer {
public:
    explicit PanoramaTracer(const CViewTransform& transform) : m_t(transform) {}

    // The curve of the straight segment a-b, one polyline per stretch between seam crossings
    // (kind 6) or per stretch within the bound (kind 7), appended to `out`. `projected`: the
    // ends hold their screen points under this transform (ProjectAll ran), which are used.
    void TraceEdge(const Vertex& a, const Vertex& b, PanoramaParts& out, bool projected = false);
    // The image of face `f`, whose corners hold their screen points under this transform.
    void TraceFace(const Face& f, PanoramaFace& out);
    // The same, appended to `fills` and `outlines`; returns whether the face is whole (then
    // only its one polygon was added).
    bool TraceFace(const Face& f, PanoramaParts& fills, PanoramaParts& outlines);

    struct Point {
        double x, y, z;
    };
    // Camera-space points of the vertices base[0 .. count), computed once for a frame (as
    // CameraPoint gives them), for the tracer to take instead of transforming corners again.
    void UseCameraPoints(const Vertex* base, const Point* points, std::size_t count) {
        m_cameraBase = base;
        m_cameraPoints = points;
        m_cameraCount = count;
        m_vertexSides = nullptr;
    }
    // Where each of those points lies, as VertexSide gives it: a face whose corners are all on
    // one side of the seam's plane (and, kind 7, in front) can meet nothing, which PlainFace
    // then knows from these bytes without the points.
    enum : std::uint8_t { kRightOfSeam = 1, kLeftOfSeam = 2, kAheadOfEye = 4 };
    static std::uint8_t VertexSide(const Point& p) {
        return static_cast<std::uint8_t>((p.x > 0.0 ? kRightOfSeam : 0) |
                                         (p.x < 0.0 ? kLeftOfSeam : 0) |
                                         (p.z >= 0.0 ? kAheadOfEye : 0));
    }
    void UseVertexSides(const std::uint8_t* sides) { m_vertexSides = sides; }

    // Subdivision stops after this many halvings of a segment even where the curve still
    // turns (next to the eye, or under a huge zoom).
    static constexpr int kMaxDepth = 14;
    // A side at least this long on the screen is split even where its midpoint shows no turn.
    static constexpr double kLongChord = 16.0;
    // A piece whose ends are at most this many pixels apart in x and in y is drawn straight.
    static constexpr double kStraight = 3.0;

    struct Piece {
        int first, last; // its points, first to last inclusive
        int side;        // kind 6: the seam side of its azimuths, +1 or -1
        bool inPlane; // kind 6: centred on the plane of the seam (its side is the previous one's)
        bool onPlane; // kind 6: wholly within that plane (its points follow its side)
        bool startsOnSeam; // kind 6: its first point lies on the seam behind the eye
        bool endsOnSeam;   // kind 6: its last point lies on the seam behind the eye
        bool inside;       // kind 7: within the largest angle (else drawn on the bound circle)
        bool startsBehind; // kind 7: its first point lies straight behind the eye
        bool endsBehind;   // kind 7: its last point lies straight behind the eye
    };
    // A traced side, for faces that share it: its pieces and their points.
    struct Side {
        std::vector<Piece> pieces;
        std::vector<CPoint> points;
    };
    // Sides traced one after another onto `out`: StartSides takes its lists over, each
    // TraceSide traces the side from a to b (both holding their screen points) on its own,
    // appending its pieces and giving their range, and FinishSides hands the lists back. The
    // pieces' subdivision is left to FinishSides, which makes it for all of them at once,
    // level by level, so that a level's pixels do not wait for each other: the same points, in
    // the same order, as each piece subdivided on its own. TraceSide returns whether the side
    // meets the direction straight behind the eye (kinds 7 to 9). `plain`: the side is one
    // piece that meets nothing (as MeetsNothing asks of each side, a kind 7 to 9 side in front
    // of the eye) from its ends' own screen points to each other, so that a face of such
    // sides only meets nothing and joins them end to end.
    void StartSides(Side& out);
    bool TraceSide(const Vertex& a, const Vertex& b, std::uint32_t& firstPiece,
                   std::uint32_t& pieceCount, bool& plain);
    void FinishSides(Side& out);
    // Whether tracing a-b (both holding their screen points) gives one plain piece of their two
    // screen points and nothing between, as seen from their vertices' bytes (UseVertexSides)
    // alone: both strictly on one side of the seam's plane (kinds 7 to 9: in front too) and at
    // most kStraight pixels apart each way. False where the bytes do not tell.
    bool ShortAndClear(const Vertex& a, const Vertex& b) const {
        return Clear(a, b) && std::abs(static_cast<double>(b.sx) - a.sx) <= kStraight &&
               std::abs(static_cast<double>(b.sy) - a.sy) <= kStraight;
    }
    // A face from sides traced beforehand: for each of its sides the Side record, the range
    // of its pieces, and whether the face walks it backwards. The same result as TraceFace.
    struct SideOfFace {
        const Side* side;
        std::uint32_t firstPiece, pieceCount;
        bool reversed;
        bool throughBehind;
    };
    bool TraceFace(const Face& f, const SideOfFace* sides, PanoramaParts& fills,
                   PanoramaParts& outlines);
    // Whether that face meets nothing: then its outline is its sides' one piece each, joined
    // end to end, and TraceFace gives it as one polygon of their points.
    bool MeetsNothing(const Face& f, const SideOfFace* sides) const {
        const Vertex* const corners[4] = {f.pV0, f.pV1, f.pV2, f.pV3};
        return MeetsNothing(corners, sides, f.pV3 ? 4 : 3);
    }
    // Most faces of a large mesh meet neither the seam, the axis nor the bound, and their
    // sides are short enough to be drawn straight: for such a face the polygon TraceFace gives
    // is its corners' screen points closed back to the first, decided here from the corners
    // alone. Appends it and returns true; otherwise adds nothing and returns false.
    bool PlainFace(const Face& f, PanoramaParts& fills) const { return PlainFace(f, &fills); }

private:
    // TraceFace's steps: whether the face meets nothing (every side one piece, off the seam
    // and the axis, within the bound), its one polygon then, and otherwise its sides' pieces
    // in order for Assemble.
    bool MeetsNothing(const Vertex* const* corners, const SideOfFace* sides, int n) const;
    static void AppendSidePoints(const SideOfFace* sides, int n, PanoramaParts& fills);
    void TakePieces(const SideOfFace* sides, int n);
    bool PlainFace(const Face& f, PanoramaParts* fills) const;
    // Whether the bytes say that a-b meets nothing: both ends strictly on one side of the
    // seam's plane (kinds 7 to 9: in front too), so that no cut, pole or bound touches it.
    bool Clear(const Vertex& a, const Vertex& b) const {
        if (!m_vertexSides || &a < m_cameraBase || &a >= m_cameraBase + m_cameraCount ||
            &b < m_cameraBase || &b >= m_cameraBase + m_cameraCount)
            return false;
        const unsigned both = m_vertexSides[&a - m_cameraBase] & m_vertexSides[&b - m_cameraBase];
        const unsigned ahead = Stereographic() ? unsigned{kAheadOfEye} : 0u;
        return (both & (kRightOfSeam | kLeftOfSeam)) != 0 && (both & ahead) == ahead;
    }
    // Kinds 7, 8 and 9, measured about the viewing axis out to a bound circle (kind 6
    // otherwise).
    bool Stereographic() const { return m_t.AxialBehind(); }
    Point Camera(const Vertex& v) const;
    // The known screen points are those of corners, from the frame's projection.
    void Pieces(const Point& a, const Point& b, const CPoint* knownA, const CPoint* knownB);
    void StereographicPieces(const Point& a, const Point& b, const CPoint* knownA,
                             const CPoint* knownB);
    void AddPiece(const Point& a, const Point& b, const CPoint* knownA, const CPoint* knownB);
    // On the axis whose direction has no azimuth (kind 6: vertical; kind 7: straight behind).
    bool OnAxis(const Point& p) const;
    // Where the screen point depends on the side or on the other end of the piece.
    bool OnSeamOrAxis(const Point& p) const;
    void SubdivideBetween(const Point& a, CPoint pa, const Point& b, CPoint pb, int side);
    // la and lb: the ends' distances from the eye, found once for each point.
    void Subdivide(const Point& a, double la, CPoint pa, const Point& b, double lb, CPoint pb,
                   int side, double pole, int depth);
    CPoint Pixel(const Point& p, int side, double pole) const;
    double Azimuth(const Point& p, int side) const;
    int PoleRow(const Point* corners, int n) const;
    bool AroundBehind(const Point* corners, int n) const;
    bool Assemble(const Point* corners, int n, PanoramaParts& fills, PanoramaParts& outlines);
    void AppendRun(int first, int last, PanoramaParts& parts, bool breakApart);
    void AddBoundCircle(PanoramaParts& fills) const;
    void AddBoundArc(CPoint from, CPoint to, double through, std::vector<CPoint>& out) const;
    void AppendBoundArc(double from, double sweep, std::vector<CPoint>& out) const;
    CPoint BoundPoint(double phi) const;
    bool InsideBound(const Point& p) const; // kinds 7, 8 and 9: within the largest angle
    // The direction about the viewing axis, radians from the right toward the top, that a
    // screen point of the bound lies in (kind 8: undoing its focal lengths).
    double ScreenDirection(CPoint p) const;

    const CViewTransform& m_t;
    std::vector<CPoint> m_points;
    std::vector<Piece> m_pieces;
    std::vector<int> m_crossings;
    const Vertex* m_cameraBase = nullptr;
    const Point* m_cameraPoints = nullptr;
    std::size_t m_cameraCount = 0;
    const std::uint8_t* m_vertexSides = nullptr; // VertexSide of each camera point, or null
    bool m_throughBehind = false; // kind 7: an outline met the direction straight behind
    double m_faceDirection = 0.0; // kind 7: the direction of the face's corners about the axis

    // The batched subdivision. A level's spans, whose midpoints are still to be decided, one
    // array per field, so that a level's arithmetic runs along them; each span lies between
    // two neighbouring points of its piece's chain, a list of links from its first point to
    // its last, into which a kept midpoint is linked after the span's first point.
    struct Spans {
        std::vector<double> ax, ay, az, la, bx, by, bz, lb;
        std::vector<int> pax, pay, pbx, pby, side;
        std::vector<std::uint8_t> depth;
        std::vector<std::uint32_t> first, pending; // its first point's link; its piece's Pending
        std::size_t n = 0;
        void Room(std::size_t count); // at least `count` of each, the first n kept
    };
    struct Link {
        CPoint p;
        std::uint32_t next;
    };
    struct Pending { // a piece whose chain starts at link `head`, with `kept` midpoints
        std::uint32_t piece, head, kept;
    };
    void Defer(const Point& a, CPoint pa, const Point& b, CPoint pb, int side);
    void DecideLevel();
    std::size_t ListKept();
    void Split(std::size_t i, std::uint32_t link);
    void RebuildPoints();
    bool m_batch = false;
    Spans m_level, m_nextLevel;
    std::vector<Link> m_links;
    std::vector<Pending> m_pending;
    std::size_t m_keptNodes = 0; // midpoints kept since the pieces' subdivision was left
    std::vector<double> m_midX, m_midY, m_midZ, m_midL; // each span's midpoint, its distance
    std::vector<int> m_midSx, m_midSy;
    std::vector<std::uint8_t> m_keeps; // DecideTurns of each midpoint
    std::vector<std::uint32_t> m_kept; // the spans whose midpoints are kept
};

// What a frame of many faces keeps between frames: the vertices' camera-space points and the
// faces traced on two threads, each into its own lists, before they are drawn in order.
struct PanoramaFrame {
    struct Traced {
        std::uint32_t fills, fillsEnd;       // its polygons there
        std::uint32_t outlines, outlinesEnd; // its outline stretches there (cut faces)
        int top, bottom;                     // a whole face's rows, for the raster's bands
        std::uint8_t part;                   // the thread's lists it went to
        bool whole;
        bool plain; // whole from its corners (PlainFace), not traced
    };
    struct Segment {
        // Its pieces in the Side record of thread `part`; none for a side noted as its ends
        // alone (PanoramaTracer::ShortAndClear), which are then `ends`. A side has at most
        // four pieces.
        std::uint32_t firstPiece;
        std::uint8_t pieceCount;
        std::uint8_t part;
        bool throughBehind;
        bool plain; // as TraceSide gives it
        CPoint ends[2];
    };
    std::vector<PanoramaTracer::Point> camera;
    std::vector<std::uint8_t> vertexSides;  // PanoramaTracer::VertexSide of each camera point
    std::vector<std::uint32_t> untraced[2]; // faces not plain (PlainFace), by their place
    std::vector<std::uint32_t> needed;      // segments to trace this frame, in order
    std::vector<Segment> segments;          // theirs, in the same order
    std::vector<std::uint64_t> neededBits;  // a bit per segment of the side table: in `needed`
    std::vector<std::uint32_t> placeOf;     // per segment in `needed`: its place there
    // Every segment of the table is traced, in its order: `needed` and `placeOf` are then
    // left unwritten, which at a million faces are 12 MB.
    bool everySegment = false;
    std::uint32_t SegmentAt(std::size_t k) const {
        return everySegment ? static_cast<std::uint32_t>(k) : needed[k];
    }
    std::uint32_t PlaceOf(std::uint32_t segment) const {
        return everySegment ? segment : placeOf[segment];
    }
    PanoramaTracer::Side sides[2];
    std::vector<const Face*> faces;
    std::vector<int> shades;
    std::vector<COLORREF> colours; // the filled faces' colours, by their place
    std::vector<Traced> traced;
    PanoramaParts fills[2], outlines[2];
    // Outlines on a surface whose outlines are lines: per segment of the side table, the ways
    // the faces drawn as lines walk it (LineRun's bits), per thread, and whether its traced
    // side is plain (Segment::plain).
    std::vector<std::uint8_t> lineWays[2];
    std::vector<std::uint8_t> sidePlain;
    PanoramaTracer::Side lateSides[2]; // sides noted as their ends, traced for a face after all
};
