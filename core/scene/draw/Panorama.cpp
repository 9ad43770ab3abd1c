// Seams and poles of the equirectangular projection, and the bound of the axial ones.
//
// Everything is worked out on camera-space points (the single-precision points Project forms,
// then double precision), so that the points where an outline meets the seam or the vertical
// axis are found exactly rather than searched for by subdividing toward a jump.
#include "scene/draw/Panorama.h"

#include "scene/draw/Curve.h"
#include "transform/Numeric.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

// A count of steps along the bound circle, defined for any zoom (NaN and huge ones too).
int Steps(double wanted, double least, double most) {
    return static_cast<int>(wanted >= least ? std::min(wanted, most) : least);
}

// A camera point's distance from the eye.
double Length(const PanoramaTracer::Point& p) {
    return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
}

} // namespace

PanoramaTracer::Point PanoramaTracer::Camera(const Vertex& v) const {
    if (m_cameraPoints && &v >= m_cameraBase && &v < m_cameraBase + m_cameraCount)
        return m_cameraPoints[&v - m_cameraBase];
    float X, Y, Z;
    m_t.CameraPoint(v.x, v.y, v.z, X, Y, Z);
    return Point{X, Y, Z};
}

bool PanoramaTracer::OnAxis(const Point& p) const {
    return Stereographic() ? p.x == 0.0 && p.y == 0.0 && p.z < 0.0 : p.x == 0.0 && p.z == 0.0;
}

bool PanoramaTracer::OnSeamOrAxis(const Point& p) const {
    return Stereographic() ? OnAxis(p) : p.x == 0.0 && p.z <= 0.0;
}

double PanoramaTracer::Azimuth(const Point& p, int side) const {
    if (Stereographic()) // the direction about the viewing axis
        return p.x == 0.0 && p.y == 0.0 ? NAN : PanoramaAtan2(p.y, p.x);
    if (p.x == 0.0 && p.z == 0.0)
        return NAN; // on the vertical axis: no azimuth of its own
    if (p.x == 0.0 && p.z < 0.0)
        return side < 0 ? -PANORAMA_PI : PANORAMA_PI;
    return PanoramaAtan2(p.x, p.z);
}

CPoint PanoramaTracer::Pixel(const Point& p, int side, double pole) const {
    CPoint out;
    if (Stereographic())
        m_t.AxialPixel(p.x, p.y, p.z, pole, out.x, out.y);
    else
        m_t.EquirectangularPixel(p.x, p.y, p.z, side, pole, out.x, out.y);
    return out;
}

// Splits a-b where it meets the seam or the vertical axis (at most once: x changes sign at
// most once along a segment). The point is computed from the ends in a fixed order, so that
// a side shared by two faces, walked one way for each, is cut at the same point.
void PanoramaTracer::Pieces(const Point& a, const Point& b, const CPoint* knownA,
                            const CPoint* knownB) {
    if (Stereographic()) {
        StereographicPieces(a, b, knownA, knownB);
        return;
    }
    const bool swapped = std::tie(b.x, b.y, b.z) < std::tie(a.x, a.y, a.z);
    const Point& p = swapped ? b : a;
    const Point& q = swapped ? a : b;
    Point cut{};
    bool split = false;
    if ((p.x > 0.0 && q.x < 0.0) || (p.x < 0.0 && q.x > 0.0)) {
        const double t = p.x / (p.x - q.x);
        cut = Point{0.0, p.y + t * (q.y - p.y), p.z + t * (q.z - p.z)};
        split = cut.z <= 0.0; // behind the eye the seam, level with it the axis; not in front
    } else if (p.x == 0.0 && q.x == 0.0 && ((p.z > 0.0 && q.z < 0.0) || (p.z < 0.0 && q.z > 0.0))) {
        // In the plane of the seam, from in front to behind: through the axis.
        const double t = p.z / (p.z - q.z);
        cut = Point{0.0, p.y + t * (q.y - p.y), 0.0};
        split = true;
    }
    if (!split) {
        AddPiece(a, b, knownA, knownB);
        return;
    }
    AddPiece(a, cut, knownA, nullptr);
    AddPiece(cut, b, nullptr, knownB);
}

// Splits a-b where it crosses the bound of the largest angle (a cone about the direction
// straight behind the eye) and where it passes through that direction, so that each piece
// lies wholly within the bound or wholly beyond it.
void PanoramaTracer::StereographicPieces(const Point& a, const Point& b, const CPoint* knownA,
                                         const CPoint* knownB) {
    if (a.z >= 0.0 && b.z >= 0.0) { // wholly in front: nothing to cut
        AddPiece(a, b, knownA, knownB);
        return;
    }
    const bool swapped = std::tie(b.x, b.y, b.z) < std::tie(a.x, a.y, a.z);
    const Point& p = swapped ? b : a;
    const Point& q = swapped ? a : b;
    const double dx = q.x - p.x, dy = q.y - p.y, dz = q.z - p.z;
    double cuts[3];
    int n = 0;
    // On the bound: behind the eye, at distance -z * k from the axis. A bound straight behind
    // (kind 9 over the whole sphere) cuts nothing; the axis itself is cut below.
    const double bound = m_t.BoundAngle();
    const double k = std::tan(PANORAMA_PI - bound);
    const double k2 = k * k;
    const double qa = k2 * dz * dz - dx * dx - dy * dy;
    const double qb = 2.0 * (k2 * p.z * dz - p.x * dx - p.y * dy);
    const double qc = k2 * p.z * p.z - p.x * p.x - p.y * p.y;
    double roots[2];
    int nRoots = 0;
    if (!(bound < PANORAMA_PI)) {
        // nothing lies beyond the bound
    } else if (qa != 0.0) {
        const double disc = qb * qb - 4.0 * qa * qc;
        if (disc >= 0.0) {
            const double root = std::sqrt(disc);
            roots[nRoots++] = (-qb - root) / (2.0 * qa);
            roots[nRoots++] = (-qb + root) / (2.0 * qa);
        }
    } else if (qb != 0.0) {
        roots[nRoots++] = -qc / qb;
    }
    for (int i = 0; i < nRoots; ++i) {
        const double t = roots[i];
        if (t > 0.0 && t < 1.0 && p.z + t * dz < 0.0) // not the cone's other half, in front
            cuts[n++] = t;
    }
    // Through the direction straight behind the eye.
    const std::size_t before = static_cast<std::size_t>(n);
    if ((p.x > 0.0 && q.x < 0.0) || (p.x < 0.0 && q.x > 0.0)) {
        const double t = p.x / (p.x - q.x);
        if (p.y + t * dy == 0.0 && p.z + t * dz < 0.0)
            cuts[n++] = t;
    } else if (p.x == 0.0 && q.x == 0.0 && ((p.y > 0.0 && q.y < 0.0) || (p.y < 0.0 && q.y > 0.0))) {
        const double t = p.y / (p.y - q.y);
        if (p.z + t * dz < 0.0)
            cuts[n++] = t;
    }
    const auto behind = [](const Point& v) { return v.x == 0.0 && v.y == 0.0 && v.z < 0.0; };
    if (static_cast<std::size_t>(n) > before || behind(p) || behind(q))
        m_throughBehind = true;
    for (int i = 1; i < n; ++i) // at most three
        for (int j = i; j > 0 && cuts[j] < cuts[j - 1]; --j)
            std::swap(cuts[j], cuts[j - 1]);
    Point points[5];
    int m = 0;
    points[m++] = p;
    for (int i = 0; i < n; ++i)
        points[m++] = Point{p.x + cuts[i] * dx, p.y + cuts[i] * dy, p.z + cuts[i] * dz};
    points[m++] = q;
    if (swapped)
        std::reverse(points, points + m);
    for (int i = 0; i + 1 < m; ++i)
        AddPiece(points[i], points[i + 1], i == 0 ? knownA : nullptr,
                 i + 2 == m ? knownB : nullptr);
}

void PanoramaTracer::AddPiece(const Point& a, const Point& b, const CPoint* knownA,
                              const CPoint* knownB) {
    // A piece lies on one side of the plane of the seam; one within that plane keeps the side
    // of the piece before it.
    const double midX = (a.x + b.x) * 0.5;
    const bool inPlane = !(midX > 0.0) && !(midX < 0.0);
    const int side = midX > 0.0   ? 1
                     : midX < 0.0 ? -1
                                  : (m_pieces.empty() ? 1 : m_pieces.back().side);
    // An end on the vertical axis is seen from along the piece: every point of a segment from
    // the axis has the azimuth of its other end.
    auto pole = [&](const Point& end, const Point& other) {
        if (!OnAxis(end))
            return 0.0; // not needed
        const double azimuth = Azimuth(other, side);
        return std::isnan(azimuth) ? 0.0 : azimuth;
    };
    const double poleA = pole(a, b), poleB = pole(b, a);
    Piece piece;
    piece.first = static_cast<int>(m_points.size());
    piece.side = side;
    piece.inPlane = inPlane;
    piece.onPlane = !Stereographic() && a.x == 0.0 && b.x == 0.0;
    piece.startsOnSeam = !Stereographic() && a.x == 0.0 && a.z < 0.0;
    piece.endsOnSeam = !Stereographic() && b.x == 0.0 && b.z < 0.0;
    piece.startsBehind = Stereographic() && a.x == 0.0 && a.y == 0.0 && a.z < 0.0;
    piece.endsBehind = Stereographic() && b.x == 0.0 && b.y == 0.0 && b.z < 0.0;
    const Point mid{(a.x + b.x) * 0.5, (a.y + b.y) * 0.5, (a.z + b.z) * 0.5};
    piece.inside = !Stereographic() || mid.z >= 0.0 || InsideBound(mid);
    // A corner's screen point from the frame's projection serves where neither the side nor
    // the axis decides it.
    const CPoint pa = knownA && !OnSeamOrAxis(a) ? *knownA : Pixel(a, side, poleA);
    const CPoint pb = knownB && !OnSeamOrAxis(b) ? *knownB : Pixel(b, side, poleB);
    m_points.push_back(pa);
    if (!piece.inside) {
        // Beyond the bound every point lands on the circle, at the direction the segment has
        // there, which turns one way only (a line seen along the axis turns monotonically)
        // and fastest where the segment passes nearest the axis: subdividing could miss that
        // turn, so the arc is drawn as such.
        // Worked out from the lesser end, so that a side walked either way gets the same
        // points (in reverse order).
        const bool swapped = std::tie(b.x, b.y, b.z) < std::tie(a.x, a.y, a.z);
        const Point& p = swapped ? b : a;
        const Point& q = swapped ? a : b;
        const double poleP = swapped ? poleB : poleA;
        const double from = std::isnan(Azimuth(p, side)) ? poleP : Azimuth(p, side);
        const std::size_t start = m_points.size();
        AppendBoundArc(from, PanoramaAtan2(p.x * q.y - p.y * q.x, p.x * q.x + p.y * q.y), m_points);
        if (swapped)
            std::reverse(m_points.begin() + static_cast<std::ptrdiff_t>(start), m_points.end());
    } else {
        // Points inside a piece lie on the axis only when the whole piece does (then with
        // azimuth 0).
        SubdivideBetween(a, pa, b, pb, side);
    }
    m_points.push_back(pb);
    piece.last = static_cast<int>(m_points.size()) - 1;
    m_pieces.push_back(piece);
}

// A piece whose ends are in the same or neighbouring pixels is drawn as it is; the points of
// a longer one between its ends, now or, tracing sides in a batch, when the batch is finished.
void PanoramaTracer::SubdivideBetween(const Point& a, CPoint pa, const Point& b, CPoint pb,
                                      int side) {
    if (!(std::abs(static_cast<double>(pb.x) - pa.x) > kStraight ||
          std::abs(static_cast<double>(pb.y) - pa.y) > kStraight))
        return;
    if (m_batch)
        Defer(a, pa, b, pb, side);
    else
        Subdivide(a, Length(a), pa, b, Length(b), pb, side, 0.0, 0);
}

// The same decision as the other curved projections make between two neighbouring points of
// a chain, on the point of the camera-space segment seen halfway between its ends (where the
// bisector of the angle they make at the eye meets it). The middle of the segment would be
// seen next to its far end when the near end is close to the eye, and the test would stop
// there with the curve still to come.
void PanoramaTracer::Subdivide(const Point& a, double la, CPoint pa, const Point& b, double lb,
                               CPoint pb, int side, double pole, int depth) {
    if (depth >= kMaxDepth)
        return;
    const double sum = la + lb;
    if (!(sum > 0.0))
        return;
    const Point m{(a.x * lb + b.x * la) / sum, (a.y * lb + b.y * la) / sum,
                  (a.z * lb + b.z * la) / sum};
    const CPoint pm = Pixel(m, side, pole);
    const int d1x = WrapSub(pm.x, pa.x), d1y = WrapSub(pm.y, pa.y);
    const int d2x = WrapSub(pb.x, pm.x), d2y = WrapSub(pb.y, pm.y);
    // The turn at one midpoint can miss a bend elsewhere (near a pole a long side bends
    // sharply at one end), so a side longer than kLongChord pixels is split whatever its
    // midpoint shows. Its square, of integer steps: exactly where the chord's length is longer,
    // as the square root of 256 and no other sum of two squares near it is a whole 16.
    const double cx = static_cast<double>(pb.x) - pa.x, cy = static_cast<double>(pb.y) - pa.y;
    const bool steps = (d1x != 0 || d1y != 0) && (d2x != 0 || d2y != 0);
    if (!(steps && cx * cx + cy * cy > kLongChord * kLongChord) &&
        !KeepsMidpointFast(d1x, d1y, d2x, d2y))
        return;
    const double lm = Length(m);
    Subdivide(a, la, pa, m, lm, pm, side, pole, depth + 1);
    m_points.push_back(pm);
    Subdivide(m, lm, pm, b, lb, pb, side, pole, depth + 1);
}

void PanoramaTracer::Spans::Room(std::size_t count) {
    if (ax.size() >= count)
        return;
    // Grown by half again at least, as Defer asks for one more at a time.
    const std::size_t size = std::max({count, ax.size() + ax.size() / 2, std::size_t{64}});
    for (std::vector<double>* v : {&ax, &ay, &az, &la, &bx, &by, &bz, &lb})
        v->resize(size);
    for (std::vector<int>* v : {&pax, &pay, &pbx, &pby, &side})
        v->resize(size);
    depth.resize(size);
    first.resize(size);
    pending.resize(size);
}

void PanoramaTracer::Defer(const Point& a, CPoint pa, const Point& b, CPoint pb, int side) {
    const auto head = static_cast<std::uint32_t>(m_links.size());
    m_links.push_back(Link{pa, head + 1});
    m_links.push_back(Link{pb, 0});
    Spans& s = m_level;
    s.Room(s.n + 1);
    // The distances from the eye are left to FinishSides, which takes them all together.
    const std::size_t i = s.n++;
    s.ax[i] = a.x;
    s.ay[i] = a.y;
    s.az[i] = a.z;
    s.bx[i] = b.x;
    s.by[i] = b.y;
    s.bz[i] = b.z;
    s.pax[i] = pa.x;
    s.pay[i] = pa.y;
    s.pbx[i] = pb.x;
    s.pby[i] = pb.y;
    s.side[i] = side;
    s.depth[i] = 0;
    s.first[i] = head;
    s.pending[i] = static_cast<std::uint32_t>(m_pending.size());
    m_pending.push_back(Pending{static_cast<std::uint32_t>(m_pieces.size()), head, 0});
}

// One level of Subdivide for every span at once: the midpoints, their pixels, the decisions,
// and the kept midpoints linked into their chains, which gives the next level's spans.
void PanoramaTracer::DecideLevel() {
    const Spans& s = m_level;
    const std::size_t n = s.n;
    m_midX.resize(n);
    m_midY.resize(n);
    m_midZ.resize(n);
    m_midL.resize(n);
    m_midSx.resize(n);
    m_midSy.resize(n);
    m_keeps.resize(n);
    m_kept.resize(n);
    PanoramaMidpoints(n,
                      PanoramaSpans{s.ax.data(), s.ay.data(), s.az.data(), s.la.data(), s.bx.data(),
                                    s.by.data(), s.bz.data(), s.lb.data()},
                      m_midX.data(), m_midY.data(), m_midZ.data(), m_midL.data());
    // Pixel's own, in lanes where the transform has them for the kind.
    if (m_t.m_nKind == PK_EQUIRECTANGULAR || m_t.m_nKind == PK_STEREOGRAPHIC) {
        m_t.PanoramaPixels(n, m_midX.data(), m_midY.data(), m_midZ.data(), s.side.data(),
                           m_midSx.data(), m_midSy.data());
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            const CPoint pm = Pixel(Point{m_midX[i], m_midY[i], m_midZ[i]}, s.side[i], 0.0);
            m_midSx[i] = pm.x;
            m_midSy[i] = pm.y;
        }
    }
    // Subdivide's turn test for the whole level, in lanes: one midpoint at a time, which way
    // it goes is a toss-up for short sides, and the branches mispredicted.
    DecideTurns(n, m_midSx.data(), m_midSy.data(), s.pax.data(), s.pay.data(), s.pbx.data(),
                s.pby.data(), m_keeps.data());
    const std::size_t kept = ListKept();
    Spans& next = m_nextLevel;
    next.n = 0;
    next.Room(2 * kept);
    auto link = static_cast<std::uint32_t>(m_links.size());
    m_links.resize(m_links.size() + kept);
    m_keptNodes += kept;
    for (std::size_t k = 0; k < kept; ++k, ++link) {
        const std::size_t i = m_kept[k];
        Link& before = m_links[s.first[i]];
        m_links[link] = Link{CPoint{m_midSx[i], m_midSy[i]}, before.next};
        before.next = link;
        ++m_pending[s.pending[i]].kept;
        if (s.depth[i] + 1 < kMaxDepth)
            Split(i, link);
    }
    std::swap(m_level, m_nextLevel);
}

// The spans whose midpoints are kept, in m_kept, listed without a branch on each (as in
// DecideLevel); returns how many.
std::size_t PanoramaTracer::ListKept() {
    const Spans& s = m_level;
    const std::size_t n = s.n;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const int d1x = WrapSub(m_midSx[i], s.pax[i]), d1y = WrapSub(m_midSy[i], s.pay[i]);
        const int d2x = WrapSub(s.pbx[i], m_midSx[i]), d2y = WrapSub(s.pby[i], m_midSy[i]);
        const double cx = static_cast<double>(s.pbx[i]) - s.pax[i];
        const double cy = static_cast<double>(s.pby[i]) - s.pay[i];
        const bool steps = ((d1x | d1y) != 0) & ((d2x | d2y) != 0);
        const bool keep =
            (s.la[i] + s.lb[i] > 0.0) &
            ((steps & (cx * cx + cy * cy > kLongChord * kLongChord)) | (m_keeps[i] != 0));
        m_kept[kept] = static_cast<std::uint32_t>(i);
        kept += keep ? 1 : 0;
    }
    return kept;
}

// Span i's two halves, a to its midpoint (linked at `link`) and on to b, for the next level.
void PanoramaTracer::Split(std::size_t i, std::uint32_t link) {
    const Spans& s = m_level;
    Spans& next = m_nextLevel;
    const CPoint pm{m_midSx[i], m_midSy[i]};
    const double mx = m_midX[i], my = m_midY[i], mz = m_midZ[i], lm = m_midL[i];
    const auto depth = static_cast<std::uint8_t>(s.depth[i] + 1);
    for (int half = 0; half < 2; ++half) {
        const std::size_t j = next.n++;
        next.ax[j] = half ? mx : s.ax[i];
        next.ay[j] = half ? my : s.ay[i];
        next.az[j] = half ? mz : s.az[i];
        next.la[j] = half ? lm : s.la[i];
        next.bx[j] = half ? s.bx[i] : mx;
        next.by[j] = half ? s.by[i] : my;
        next.bz[j] = half ? s.bz[i] : mz;
        next.lb[j] = half ? s.lb[i] : lm;
        next.pax[j] = half ? pm.x : s.pax[i];
        next.pay[j] = half ? pm.y : s.pay[i];
        next.pbx[j] = half ? s.pbx[i] : pm.x;
        next.pby[j] = half ? s.pby[i] : pm.y;
        next.side[j] = s.side[i];
        next.depth[j] = depth;
        next.first[j] = half ? link : s.first[i];
        next.pending[j] = s.pending[i];
    }
}

// The pieces from the first one left for subdivision on get their kept midpoints between
// their two ends. Every point moves up by the midpoints before it, never down, so the points
// are moved in place from the back, without a second list to gather them in and copy back.
void PanoramaTracer::RebuildPoints() {
    const std::size_t firstPiece = m_pending.front().piece;
    m_points.resize(m_points.size() + m_keptNodes);
    CPoint* const points = m_points.data();
    CPoint* end = points + m_points.size();
    std::size_t next = m_pending.size();
    for (std::size_t k = m_pieces.size(); k-- > firstPiece;) {
        Piece& piece = m_pieces[k];
        const CPoint* from = points + piece.first;
        const int count = piece.last - piece.first + 1;
        const int last = static_cast<int>(end - points) - 1;
        if (next > 0 && m_pending[next - 1].piece == k) {
            // A piece left for subdivision: its chain, from its first point to its last.
            const Pending& pending = m_pending[--next];
            const std::uint32_t total = pending.kept + 2;
            end -= total;
            std::uint32_t at = pending.head;
            for (std::uint32_t t = 0; t < total; ++t) {
                end[t] = m_links[at].p;
                at = m_links[at].next;
            }
        } else {
            end = std::copy_backward(from, from + count, end);
        }
        piece.first = static_cast<int>(end - points);
        piece.last = last;
    }
}

void PanoramaTracer::StartSides(Side& out) {
    std::swap(m_points, out.points);
    std::swap(m_pieces, out.pieces);
    m_batch = true;
}

void PanoramaTracer::FinishSides(Side& out) {
    if (!m_pending.empty()) {
        // The first level's distances from the eye, one after another: made in Defer, each
        // square root's wait held up the side after it.
        Spans& s = m_level;
        for (std::size_t i = 0; i < s.n; ++i) {
            s.la[i] = std::sqrt(s.ax[i] * s.ax[i] + s.ay[i] * s.ay[i] + s.az[i] * s.az[i]);
            s.lb[i] = std::sqrt(s.bx[i] * s.bx[i] + s.by[i] * s.by[i] + s.bz[i] * s.bz[i]);
        }
        while (m_level.n > 0)
            DecideLevel();
        RebuildPoints();
        m_pending.clear();
        m_links.clear();
        m_keptNodes = 0;
    }
    m_batch = false;
    std::swap(m_points, out.points);
    std::swap(m_pieces, out.pieces);
}

void PanoramaTracer::TraceEdge(const Vertex& a, const Vertex& b, PanoramaParts& out,
                               bool projected) {
    m_points.clear();
    m_pieces.clear();
    const CPoint sa{a.sx, a.sy}, sb{b.sx, b.sy};
    Pieces(Camera(a), Camera(b), projected ? &sa : nullptr, projected ? &sb : nullptr);
    // A new polyline where the pieces do not meet on the screen (at the seam, or at the axis).
    AppendRun(0, static_cast<int>(m_pieces.size()) - 1, out, true);
}

namespace {

// Newell's normal of a polygon, good also for four corners slightly off a plane.
template <typename P> void Newell(const P* c, int n, double& nx, double& ny, double& nz) {
    nx = ny = nz = 0.0;
    for (int i = 0; i < n; ++i) {
        const P& p = c[i];
        const P& q = c[(i + 1) % n];
        nx += (p.y - q.y) * (p.z + q.z);
        ny += (p.z - q.z) * (p.x + q.x);
        nz += (p.x - q.x) * (p.y + q.y);
    }
}

} // namespace

// Whether the face covers the direction straight behind the eye: its plane meets the viewing
// axis behind the eye, and its corners seen along the axis surround it.
bool PanoramaTracer::AroundBehind(const Point* c, int n) const {
    double nx, ny, nz;
    Newell(c, n, nx, ny, nz);
    const double depth = (nx * c[0].x + ny * c[0].y + nz * c[0].z) / nz;
    if (!(depth < 0.0))
        return false;
    bool inside = false; // the crossing-number test of the origin in the x-y plane
    for (int i = 0, j = n - 1; i < n; j = i++) {
        if ((c[i].y > 0.0) != (c[j].y > 0.0) &&
            0.0 < c[j].x + (c[i].x - c[j].x) * (0.0 - c[j].y) / (c[i].y - c[j].y))
            inside = !inside;
    }
    return inside;
}

// The whole bound circle as a second loop of the polygon just made, joined to it at its
// first point: filled by the even-odd rule, the two loops leave the ring between them.
void PanoramaTracer::AddBoundCircle(PanoramaParts& fills) const {
    const CPoint join = fills.points.back();
    const double start = ScreenDirection(join);
    // Out to the circle and back along the same line, so that the way there and back cancel.
    const CPoint out = BoundPoint(start);
    fills.points.push_back(out);
    AppendBoundArc(start, 2.0 * PANORAMA_PI, fills.points);
    fills.points.push_back(out);
    fills.points.push_back(join);
    fills.ends.back() = static_cast<int>(fills.points.size());
}

CPoint PanoramaTracer::BoundPoint(double phi) const {
    // sin(bound) is not 0 even at a bound of pi, so the point keeps direction phi of its own.
    const double bound = m_t.BoundAngle();
    const double s = std::sin(bound), c = std::cos(bound);
    CPoint p;
    m_t.AxialPixel(s * std::cos(phi), s * std::sin(phi), c, phi, p.x, p.y);
    return p;
}

double PanoramaTracer::ScreenDirection(CPoint p) const {
    if (m_t.m_nKind == PK_FISHEYE_LENS) {
        const FisheyeLens& lens = m_t.m_lens;
        return std::atan2((lens.cy - p.y) / lens.fy, (p.x - lens.cx) / lens.fx);
    }
    return std::atan2(static_cast<double>(m_t.m_nCenterY) - p.y,
                      static_cast<double>(p.x) - m_t.m_nCenterX);
}

bool PanoramaTracer::InsideBound(const Point& p) const {
    if (m_t.m_nKind != PK_STEREOGRAPHIC)
        return PanoramaAtan2(std::sqrt(p.x * p.x + p.y * p.y), p.z) <= m_t.BoundAngle();
    return StereographicTan(p.x, p.y, p.z) <= STEREOGRAPHIC_MAX_TAN;
}

// The points of the bound circle strictly between directions `from` and `from + sweep`, in
// that order. They are taken from one fixed set of directions for the whole frame, so that
// two stretches of the circle drawn for the same face (a ring's circle and the outline's own
// stretches beyond the bound) coincide point for point and cancel under the even-odd rule.
void PanoramaTracer::AppendBoundArc(double from, double sweep, std::vector<CPoint>& out) const {
    const double radius = m_t.BoundRadius();
    const int n = Steps(radius * 2.0 * PANORAMA_PI / 3.0, 16.0, 4096.0); // chords of ~3 px
    const double step = 2.0 * PANORAMA_PI / n;
    if (!std::isfinite(from) || !std::isfinite(sweep))
        return;
    const double to = from + sweep;
    const double lo = std::min(from, to), hi = std::max(from, to);
    const long long first = static_cast<long long>(std::floor(lo / step)) + 1;
    const long long last = static_cast<long long>(std::ceil(hi / step)) - 1;
    if (last < first)
        return;
    for (long long i = 0; i <= last - first; ++i) {
        const long long k = sweep >= 0.0 ? first + i : last - i;
        out.push_back(BoundPoint(static_cast<double>(((k % n) + n) % n) * step));
    }
}

// The bound circle from `from` to `to` the way round that passes direction `through`: where a
// face's outline goes through the direction straight behind, whose image is the whole
// circle, the face covers the half of it on its own side.
void PanoramaTracer::AddBoundArc(CPoint from, CPoint to, double through,
                                 std::vector<CPoint>& out) const {
    const double twoPi = 2.0 * PANORAMA_PI;
    const double a = ScreenDirection(from);
    double sweep = std::fmod(ScreenDirection(to) - a + 2.0 * twoPi, twoPi); // counter-clockwise
    if (std::fmod(through - a + 2.0 * twoPi, twoPi) > sweep)
        sweep -= twoPi; // clockwise
    AppendBoundArc(a, sweep, out);
}

// The row of the pole a face around the vertical axis covers: where the face's plane meets
// the axis, above or below the eye.
int PanoramaTracer::PoleRow(const Point* c, int n) const {
    double nx, ny, nz;
    Newell(c, n, nx, ny, nz);
    double height = (nx * c[0].x + ny * c[0].y + nz * c[0].z) / ny;
    if (!std::isfinite(height)) { // a plane along the axis: the corners' mean height decides
        height = 0.0;
        for (int i = 0; i < n; ++i)
            height += c[i].y;
    }
    CPoint pole;
    m_t.EquirectangularPixel(0.0, height >= 0.0 ? 1.0 : -1.0, 0.0, 1, 0.0, pole.x, pole.y);
    return pole.y;
}

void PanoramaTracer::TraceFace(const Face& f, PanoramaFace& out) {
    out.fills.Clear();
    out.outlines.Clear();
    out.whole = TraceFace(f, out.fills, out.outlines);
}

bool PanoramaTracer::TraceFace(const Face& f, PanoramaParts& fills, PanoramaParts& outlines) {
    m_points.clear();
    m_pieces.clear();
    m_throughBehind = false;
    const Vertex* corners[4] = {f.pV0, f.pV1, f.pV2, f.pV3};
    const int n = f.pV3 ? 4 : 3;
    Point c[4];
    CPoint s[4];
    for (int i = 0; i < n; ++i) {
        c[i] = Camera(*corners[i]);
        s[i] = CPoint{corners[i]->sx, corners[i]->sy};
    }
    for (int i = 0; i < n; ++i)
        Pieces(c[i], c[(i + 1) % n], &s[i], &s[(i + 1) % n]);
    return Assemble(c, n, fills, outlines);
}

bool PanoramaTracer::TraceSide(const Vertex& a, const Vertex& b, std::uint32_t& firstPiece,
                               std::uint32_t& pieceCount, bool& plain) {
    // Traced straight into the side lists, which StartSides lent to this tracer's own (taking
    // them over for each side cost more than the side's pieces). A piece centred on the plane
    // of the seam takes its side from the piece before it there, which may belong to another
    // side; a face made of it sets that right as it is assembled.
    m_throughBehind = false;
    firstPiece = static_cast<std::uint32_t>(m_pieces.size());
    const CPoint sa{a.sx, a.sy}, sb{b.sx, b.sy};
    const Point ca = Camera(a), cb = Camera(b);
    if (Clear(a, b)) {
        // What Pieces and AddPiece make of it, without their questions: one piece on the side
        // of its ends' x, off the axis and within the bound, between its ends' screen points.
        const int first = static_cast<int>(m_points.size());
        const int side = ca.x > 0.0 ? 1 : -1;
        m_points.push_back(sa);
        SubdivideBetween(ca, sa, cb, sb, side);
        m_points.push_back(sb);
        // Written where it stays: made aside, its fields' stores kept the copy's wider loads
        // waiting.
        Piece& piece = m_pieces.emplace_back();
        piece = Piece{};
        piece.first = first;
        piece.last = static_cast<int>(m_points.size()) - 1;
        piece.side = side;
        piece.inside = true;
        pieceCount = 1;
        plain = true;
        return false;
    }
    Pieces(ca, cb, &sa, &sb);
    pieceCount = static_cast<std::uint32_t>(m_pieces.size()) - firstPiece;
    const Piece& piece = m_pieces.back();
    plain = pieceCount == 1 && !m_throughBehind && !piece.inPlane && !piece.startsOnSeam &&
            !piece.endsOnSeam && piece.inside && !piece.startsBehind && !piece.endsBehind &&
            !OnSeamOrAxis(ca) && !OnSeamOrAxis(cb) &&
            (!Stereographic() || (ca.z >= 0.0 && cb.z >= 0.0));
    return m_throughBehind;
}

bool PanoramaTracer::MeetsNothing(const Vertex* const* corners, const SideOfFace* sides,
                                  int n) const {
    for (int i = 0; i < n; ++i) {
        const SideOfFace& ref = sides[i];
        if (ref.pieceCount != 1 || ref.throughBehind)
            return false;
        const Piece& piece = ref.side->pieces[ref.firstPiece];
        if (piece.inPlane || piece.startsOnSeam || piece.endsOnSeam || !piece.inside ||
            piece.startsBehind || piece.endsBehind)
            return false;
    }
    // A face around the direction straight behind has a corner there.
    if (Stereographic())
        for (int i = 0; i < n; ++i)
            if (!(Camera(*corners[i]).z >= 0.0))
                return false;
    return true;
}

namespace {

// AppendSidePoints over one-piece sides of two points each: every side's first point is the
// one before it, so only the very first is kept.
void AppendClosed(const CPoint* s, int n, PanoramaParts& fills) {
    for (int i = 0; i < n; ++i)
        fills.points.push_back(s[i]);
    fills.points.push_back(s[0]);
    fills.ends.push_back(static_cast<int>(fills.points.size()));
}

// A plain face's polygon, when its sides are short enough to be drawn straight.
bool AppendIfStraight(const CPoint* s, int n, PanoramaParts* fills) {
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        if (std::abs(static_cast<double>(s[j].x) - s[i].x) > PanoramaTracer::kStraight ||
            std::abs(static_cast<double>(s[j].y) - s[i].y) > PanoramaTracer::kStraight)
            return false;
    }
    if (fills)
        AppendClosed(s, n, *fills);
    return true;
}

} // namespace

bool PanoramaTracer::PlainFace(const Face& f, PanoramaParts* fills) const {
    const Vertex* const corners[4] = {f.pV0, f.pV1, f.pV2, f.pV3};
    const int n = f.pV3 ? 4 : 3;
    const bool stereographic = Stereographic();
    if (m_vertexSides) {
        // Corners strictly on one side of the seam's plane are off the seam and the axis, no
        // side's midpoint is on that plane and no side crosses it; kinds 7 to 9 ask them in front
        // too. What is left of the test below is the sides' lengths.
        unsigned all = kRightOfSeam | kLeftOfSeam | kAheadOfEye;
        CPoint s[4];
        for (int i = 0; i < n; ++i) {
            const Vertex* v = corners[i];
            all &= v >= m_cameraBase && v < m_cameraBase + m_cameraCount
                       ? m_vertexSides[v - m_cameraBase]
                       : 0u;
            s[i] = CPoint{v->sx, v->sy};
        }
        const unsigned ahead = stereographic ? unsigned{kAheadOfEye} : 0u;
        if ((all & (kRightOfSeam | kLeftOfSeam)) != 0 && (all & ahead) == ahead)
            return AppendIfStraight(s, n, fills);
    }
    Point c[4];
    CPoint s[4];
    for (int i = 0; i < n; ++i) {
        c[i] = Camera(*corners[i]);
        s[i] = CPoint{corners[i]->sx, corners[i]->sy};
        // Kind 6: on the seam or the axis the side, not the frame's projection, gives the
        // point. Kinds 7 to 9: only a side with an end behind the eye can be cut, and only a face
        // with a corner there can be around the direction straight behind.
        if (stereographic ? !(c[i].z >= 0.0) : c[i].x == 0.0 && c[i].z <= 0.0)
            return false;
    }
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        // Subdivided in AddPiece beyond this.
        if (std::abs(static_cast<double>(s[j].x) - s[i].x) > kStraight ||
            std::abs(static_cast<double>(s[j].y) - s[i].y) > kStraight)
            return false;
        const Point& a = c[i];
        const Point& b = c[j];
        const double midX = (a.x + b.x) * 0.5;
        if (!(midX > 0.0) && !(midX < 0.0))
            return false; // centred on the plane of the seam: its side comes from another piece
        if (stereographic)
            continue;
        // Cut where Pieces cuts it: the same ends in the same order, the same arithmetic.
        const bool swapped = std::tie(b.x, b.y, b.z) < std::tie(a.x, a.y, a.z);
        const Point& p = swapped ? b : a;
        const Point& q = swapped ? a : b;
        if ((p.x > 0.0 && q.x < 0.0) || (p.x < 0.0 && q.x > 0.0)) {
            const double t = p.x / (p.x - q.x);
            if (p.z + t * (q.z - p.z) <= 0.0)
                return false;
        }
    }
    if (fills)
        AppendClosed(s, n, *fills);
    return true;
}

void PanoramaTracer::AppendSidePoints(const SideOfFace* sides, int n, PanoramaParts& fills) {
    const std::size_t start = fills.points.size();
    for (int i = 0; i < n; ++i) {
        const SideOfFace& ref = sides[i];
        const Piece& piece = ref.side->pieces[ref.firstPiece];
        const CPoint* from = ref.side->points.data() + piece.first;
        const int count = piece.last - piece.first + 1;
        for (int k = 0; k < count; ++k) {
            const CPoint p = from[ref.reversed ? count - 1 - k : k];
            if (k == 0 && fills.points.size() > start && fills.points.back().x == p.x &&
                fills.points.back().y == p.y)
                continue;
            fills.points.push_back(p);
        }
    }
    fills.ends.push_back(static_cast<int>(fills.points.size()));
}

void PanoramaTracer::TakePieces(const SideOfFace* sides, int n) {
    m_points.clear();
    m_pieces.clear();
    m_throughBehind = false;
    for (int i = 0; i < n; ++i) {
        const SideOfFace& ref = sides[i];
        m_throughBehind = m_throughBehind || ref.throughBehind;
        for (std::uint32_t j = 0; j < ref.pieceCount; ++j) {
            const std::uint32_t index =
                ref.firstPiece + (ref.reversed ? ref.pieceCount - 1 - j : j);
            Piece piece = ref.side->pieces[index];
            const CPoint* from = ref.side->points.data() + piece.first;
            const int count = piece.last - piece.first + 1;
            Piece out = piece;
            out.first = static_cast<int>(m_points.size());
            out.last = out.first + count - 1;
            if (ref.reversed) {
                std::swap(out.startsOnSeam, out.endsOnSeam);
                std::swap(out.startsBehind, out.endsBehind);
                for (int k = count; k-- > 0;)
                    m_points.push_back(from[k]);
            } else {
                m_points.insert(m_points.end(), from, from + count);
            }
            // Centred on the plane of the seam a piece takes the side of the one before it, as
            // when the face is traced on its own; lying in that plane behind the eye, its
            // points then lie on the other edge.
            const int side = m_pieces.empty() ? 1 : m_pieces.back().side;
            if (out.inPlane && out.side != side) {
                out.side = side;
                if (out.onPlane)
                    for (int k = out.first; k <= out.last; ++k)
                        m_points[static_cast<std::size_t>(k)].x =
                            WrapSub(WrapAdd(m_t.m_nCenterX, m_t.m_nCenterX),
                                    m_points[static_cast<std::size_t>(k)].x);
            }
            m_pieces.push_back(out);
        }
    }
}

bool PanoramaTracer::TraceFace(const Face& f, const SideOfFace* sides, PanoramaParts& fills,
                               PanoramaParts& outlines) {
    const int n = f.pV3 ? 4 : 3;
    const Vertex* corners[4] = {f.pV0, f.pV1, f.pV2, f.pV3};
    // Most faces meet nothing: such a face is the one polygon of its sides' points, which
    // Assemble would give.
    if (MeetsNothing(corners, sides, n)) {
        AppendSidePoints(sides, n, fills);
        return true;
    }
    TakePieces(sides, n);
    Point c[4];
    for (int i = 0; i < n; ++i)
        c[i] = Camera(*corners[i]);
    return Assemble(c, n, fills, outlines);
}

// Pieces first .. last of the outline (cyclic, inclusive) as one run of points; with
// `breakApart` a new part starts where neighbouring pieces do not meet on the screen, and
// pieces beyond the bound are left out with a break in their place.
void PanoramaTracer::AppendRun(int first, int last, PanoramaParts& parts, bool breakApart) {
    const int count = static_cast<int>(m_pieces.size());
    bool started = false, gap = false;
    const std::size_t before = parts.points.size();
    for (int k = first;; k = (k + 1) % count) {
        const Piece& piece = m_pieces[static_cast<std::size_t>(k)];
        if (breakApart && !piece.inside) {
            gap = true;
            if (k == last)
                break;
            continue;
        }
        int from = piece.first;
        if (gap && started) {
            parts.ends.push_back(static_cast<int>(parts.points.size()));
        } else if (started) {
            const CPoint prev = parts.points.back();
            const CPoint next = m_points[static_cast<std::size_t>(from)];
            const int before = (k + count - 1) % count;
            if (prev.x == next.x && prev.y == next.y)
                ++from;
            else if (breakApart)
                parts.ends.push_back(static_cast<int>(parts.points.size()));
            else if (m_pieces[static_cast<std::size_t>(before)].endsBehind)
                AddBoundArc(prev, next, m_faceDirection, parts.points);
        }
        started = true;
        gap = false;
        for (int i = from; i <= piece.last; ++i)
            parts.points.push_back(m_points[static_cast<std::size_t>(i)]);
        if (k == last)
            break;
    }
    if (parts.points.size() > before)
        parts.ends.push_back(static_cast<int>(parts.points.size()));
}

bool PanoramaTracer::Assemble(const Point* c, int n, PanoramaParts& fills,
                              PanoramaParts& outlines) {

    // Crossings of the seam: a piece ends on it and the next lies on the other side.
    const int count = static_cast<int>(m_pieces.size());
    std::vector<int>& crossings = m_crossings; // pieces after which the outline crosses
    crossings.clear();
    for (int k = 0; k < count; ++k) {
        const Piece& piece = m_pieces[static_cast<std::size_t>(k)];
        if (piece.endsOnSeam &&
            piece.side != m_pieces[static_cast<std::size_t>((k + 1) % count)].side)
            crossings.push_back(k);
    }

    if (Stereographic()) {
        double sx = 0.0, sy = 0.0;
        for (int i = 0; i < n; ++i) {
            sx += c[i].x;
            sy += c[i].y;
        }
        m_faceDirection = PanoramaAtan2(sy, sx);
        bool allInside = true, behind = false;
        for (const Piece& piece : m_pieces)
            allInside = allInside && piece.inside;
        for (int i = 0; i < n; ++i)
            behind = behind || c[i].z < 0.0;
        // A face whose outline passes through the direction straight behind has that
        // direction on its edge, not inside: its outline already runs the right way round.
        // Only a face with a corner behind the eye can be around that direction.
        const bool around = behind && !m_throughBehind && AroundBehind(c, n);
        const bool whole = allInside && !around;
        AppendRun(0, count - 1, fills, false);
        if (around)
            AddBoundCircle(fills);
        if (!whole)
            AppendRun(0, count - 1, outlines, true);
        return whole;
    }
    if (crossings.empty()) {
        AppendRun(0, count - 1, fills, false);
        return true;
    }
    const int c0 = crossings.front();
    if (crossings.size() % 2 == 1) {
        // Around the axis: the outline runs once across the whole width, from the seam on one
        // side to the seam on the other, and the face covers what lies between it and the pole.
        const std::size_t first = fills.points.size();
        AppendRun((c0 + 1) % count, c0, fills, false);
        const int row = PoleRow(c, n);
        const CPoint start = fills.points[first];
        const CPoint end = fills.points.back();
        fills.points.push_back(CPoint{end.x, row});
        fills.points.push_back(CPoint{start.x, row});
        fills.ends.back() = static_cast<int>(fills.points.size());
        AppendRun((c0 + 1) % count, c0, outlines, true);
        return false;
    }
    // Across the seam: a polygon on each side, each closed along its own edge of the image.
    for (std::size_t i = 0; i < crossings.size(); ++i) {
        const int first = (crossings[i] + 1) % count;
        const int last = crossings[(i + 1) % crossings.size()];
        AppendRun(first, last, fills, false);
        AppendRun(first, last, outlines, true);
    }
    return false;
}

void DrawPolylines(CDC* dc, const PanoramaParts& p, std::size_t first, std::size_t last) {
    for (std::size_t k = first; k < last; ++k) {
        int count;
        const CPoint* points = p.Part(k, count);
        if (count == 0)
            continue;
        dc->MoveTo(points[0].x, points[0].y);
        for (int i = 1; i < count; ++i)
            dc->LineTo(points[i].x, points[i].y);
    }
}
