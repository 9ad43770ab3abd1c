// The projections that see behind the eye: their pixels, the seam and pole cuts of the
// equirectangular one, the bound of the stereographic one and of the whole-sphere fisheye, and
// what 360-degree viewers read.
#include "ProcessUtil.h"
#include "TestUtil.h"

#include "load/SceneFile.h"
#include "render/PanoramaMetadata.h"
#include "scene/draw/Panorama.h"
#include "surface/RasterSurface.h"
#include "surface/RecordingSurface.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>

namespace {

constexpr double kPi = PANORAMA_PI;

// Camera space equals model space: identity matrix, no distance.
CViewTransform Eye(int kind, double zoom, int cx, int cy) {
    CViewTransform t;
    t.m_nCenterX = cx;
    t.m_nCenterY = cy;
    t.m_nDistance = 0;
    t.m_nKind = kind;
    t.m_nZoom = static_cast<int>(zoom);
    t.m_dPanoramaZoom = zoom;
    return t;
}

Vertex V(int x, int y, int z) {
    return Vertex{x, y, z, 0, 0, false, nullptr};
}

} // namespace

// Worked examples at zoom 100 about (400, 300): straight ahead, to the right, up, straight
// behind (on the seam: the right edge), the vertical axis and the eye itself.
TEST(PanoramaProjection, WorkedExamples) {
    const struct {
        int kind, x, y, z, sx, sy;
        bool seen;
        double reach = kPi; // kind 9's
    } cases[] = {
        {PK_EQUIRECTANGULAR, 0, 0, 500, 400, 300, true},
        {PK_EQUIRECTANGULAR, 500, 0, 0, 557, 300, true},   // azimuth pi/2: 100 * 1.5707963
        {PK_EQUIRECTANGULAR, -500, 0, 0, 243, 300, true},  // the left, as in the fisheyes
        {PK_EQUIRECTANGULAR, 0, 500, 500, 400, 222, true}, // elevation pi/4
        {PK_EQUIRECTANGULAR, 0, 0, -500, 714, 300, true},  // the seam: azimuth +pi
        {PK_EQUIRECTANGULAR, 0, 500, 0, 400, 143, true},   // the pole: azimuth 0
        {PK_EQUIRECTANGULAR, 0, 0, 0, 400, 300, false},    // the eye: nothing is seen
        {PK_STEREOGRAPHIC, 0, 0, 500, 400, 300, true},
        {PK_STEREOGRAPHIC, 500, 0, 0, 600, 300, true}, // 2 * 100 * tan(pi/4), exactly
        {PK_STEREOGRAPHIC, 0, -500, 0, 400, 500, true},
        {PK_STEREOGRAPHIC, 500, 0, -500, 882, 300, true},   // 135 degrees: 2 * 100 * tan(67.5)
        {PK_STEREOGRAPHIC, 100, 0, -500, 1146, 300, false}, // beyond 150 degrees: on the bound
        {PK_STEREOGRAPHIC, 0, 0, -500, 1146, 300, false},   // straight behind: to the right
        {PK_STEREOGRAPHIC, 0, 0, 0, 400, 300, false},
        {PK_FISHEYE_FULL, 0, 0, 500, 400, 300, true},
        {PK_FISHEYE_FULL, 500, 0, 0, 557, 300, true},    // 100 * pi/2
        {PK_FISHEYE_FULL, 0, -500, 0, 400, 457, true},   // down is down
        {PK_FISHEYE_FULL, 500, 0, -500, 635, 300, true}, // 135 degrees: 100 * 3pi/4
        {PK_FISHEYE_FULL, 0, 0, -500, 714, 300, true},   // straight behind: the rim, to the right
        {PK_FISHEYE_FULL, 0, 1, -500, 400, -13, true},   // just above it: by the rim, at the top
        {PK_FISHEYE_FULL, 0, 0, 0, 400, 300, false},
        // A 270-degree dome: beyond 135 degrees on its rim, in the point's own direction.
        {PK_FISHEYE_FULL, 500, 0, -500, 635, 300, true, 3 * kPi / 4},
        {PK_FISHEYE_FULL, 0, -100, -500, 400, 535, false, 3 * kPi / 4},
        {PK_FISHEYE_FULL, 0, 0, -500, 635, 300, false, 3 * kPi / 4},
        // Kind 8 without distortion (fx 120, fy 100, principal point 400.5, 300.25) sees to
        // 180 degrees; with k1 = -0.05 (in `reach`) its model turns back at 147.9 degrees.
        {PK_FISHEYE_LENS, 0, -500, 0, 400, 457, true},          // 300.25 + 100 pi/2
        {PK_FISHEYE_LENS, -500, 0, -500, 118, 300, true},       // 400 + trunc(0.5 - 120 * 3pi/4)
        {PK_FISHEYE_LENS, 0, 0, -500, 777, 300, true},          // 400.5 + 120 pi: the rim
        {PK_FISHEYE_LENS, 0, 0, -500, 607, 300, false, -0.05},  // on the bound
        {PK_FISHEYE_LENS, 500, 0, -500, 604, 300, true, -0.05}, // 120 * 3pi/4 (1 - 0.05 * 5.55)
    };
    for (const auto& c : cases) {
        CViewTransform t = Eye(c.kind, 100, 400, 300);
        t.m_dFisheyeReach = c.reach;
        if (c.kind == PK_FISHEYE_LENS) {
            t.m_lens = FisheyeLens{120.0, 100.0, 400.5, 300.25, {c.reach == kPi ? 0.0 : c.reach}};
            t.m_lens.edge = FisheyeMaxTheta(t.m_lens);
        }
        int sx, sy;
        const bool seen = t.Project(c.x, c.y, c.z, sx, sy);
        EXPECT_EQ(sx, c.sx) << c.kind << ": " << c.x << "," << c.y << "," << c.z;
        EXPECT_EQ(sy, c.sy) << c.kind << ": " << c.x << "," << c.y << "," << c.z;
        EXPECT_EQ(seen, c.seen) << c.kind << ": " << c.x << "," << c.y << "," << c.z;
        // The faster projections answer as Project does.
        int fx, fy, mx, my;
        bool front;
        EXPECT_EQ(t.ProjectFast(c.x, c.y, c.z, fx, fy), seen);
        EXPECT_EQ(fx, sx);
        EXPECT_EQ(fy, sy);
        t.ProjectMany(&c.x, &c.y, &c.z, 1, &mx, &my, &front);
        EXPECT_EQ(front, seen);
        EXPECT_EQ(mx, sx);
        EXPECT_EQ(my, sy);
    }
}

// Many arctangents at once are each PanoramaAtan2's, to the bit, at every lane width: random
// pairs of every size and sign, ratios at the series' thresholds and at 1, zeros of both
// signs, infinities and NaN among ordinary pairs.
TEST(PanoramaProjection, ManyArctangentsAtOnceAreEachOne) {
    std::vector<double> values = {0.0,     -0.0,  1.0,      -1.0,      0.125, 0.375,
                                  0.625,   0.875, 8.0,      8.0 / 3.0, 1.6,   1e-310,
                                  -1e-310, 1e300, INFINITY, -INFINITY, NAN};
    std::mt19937 rng(33);
    std::uniform_real_distribution<double> mantissa(-2.0, 2.0);
    std::uniform_int_distribution<int> exponent(-60, 60);
    for (int i = 0; i < 300; ++i)
        values.push_back(std::ldexp(mantissa(rng), exponent(rng)));
    std::uniform_int_distribution<std::size_t> any(0, values.size() - 1);
    const std::size_t n = 100003;
    std::vector<double> y(n), x(n), angles(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = values[any(rng)];
        // Now and then a ratio exactly at a threshold of the series, or 1.
        y[i] = rng() % 4 == 0 ? x[i] * values[2 + rng() % 10] : values[any(rng)];
    }
    const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (const int lanes : LaneWidths()) {
        {
            const LaneLimit limit(lanes);
            PanoramaAtan2Many(n, y.data(), x.data(), angles.data());
        }
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_TRUE(same(angles[i], PanoramaAtan2(y[i], x[i])))
                << "by " << lanes << ": atan2(" << y[i] << ", " << x[i] << ") gave " << angles[i]
                << " against " << PanoramaAtan2(y[i], x[i]);
    }
}

// The pixels of many points at once (a subdivision's midpoints) are each the one-point
// pixel's, at every lane width: random points of every size and direction, and points on the
// seam, the axes, the eye, at the bound, with a zero, infinite or NaN coordinate, and ratios
// at the arctangent's thresholds.
TEST(PanoramaProjection, ManyPixelsAtOnceAreEachOne) {
    std::mt19937 rng(34);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-30, 30);
    const double special[] = {0.0, -0.0, 1.0, -1.0, 0.125, 0.375, 0.875, 1e-310, INFINITY, NAN};
    const std::size_t n = 4001; // not a whole number of steps
    std::vector<double> X(n), Y(n), Z(n);
    std::vector<int> side(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double scale = std::ldexp(1.0, exponent(rng));
        X[i] = unit(rng) * scale;
        Y[i] = unit(rng) * scale;
        Z[i] = unit(rng) * scale;
        side[i] = rng() % 2 ? 1 : -1;
        switch (rng() % 6) {
        case 0: // a coordinate from the special ones
            (rng() % 3 == 0 ? X : rng() % 2 ? Y : Z)[i] = special[rng() % std::size(special)];
            break;
        case 1: // a ratio of two coordinates at a threshold of the series
            Y[i] = X[i] * special[2 + rng() % 5];
            break;
        case 2: // the cone of kind 7's bound
            Z[i] = -std::hypot(X[i], Y[i]) / std::tan(kPi - STEREOGRAPHIC_MAX_ANGLE);
            break;
        default:
            break;
        }
    }
    for (const int kind : {PK_EQUIRECTANGULAR, PK_STEREOGRAPHIC})
        for (const double zoom : {0.4, 127.5, 200.0, 3e5}) {
            const CViewTransform t = Eye(kind, zoom, 400, 300);
            for (const int lanes : LaneWidths()) {
                std::vector<int> sx(n), sy(n);
                {
                    const LaneLimit limit(lanes);
                    t.PanoramaPixels(n, X.data(), Y.data(), Z.data(), side.data(), sx.data(),
                                     sy.data());
                }
                for (std::size_t i = 0; i < n; ++i) {
                    int ex, ey;
                    if (kind == PK_STEREOGRAPHIC)
                        t.StereographicPixel(X[i], Y[i], Z[i], 0.0, ex, ey);
                    else
                        t.EquirectangularPixel(X[i], Y[i], Z[i], side[i], 0.0, ex, ey);
                    ASSERT_TRUE(sx[i] == ex && sy[i] == ey)
                        << "kind " << kind << ", zoom " << zoom << ", by " << lanes << ": (" << X[i]
                        << ", " << Y[i] << ", " << Z[i] << ") gave " << sx[i] << "," << sy[i]
                        << " against " << ex << "," << ey;
                }
            }
        }
}

// The subdivision's midpoints many at once are each the one-at-a-time arithmetic's, to the bit,
// at every lane width: random ends of every size, and lengths that sum to zero, overflow, or
// are infinite or NaN.
TEST(PanoramaProjection, ManyMidpointsAtOnceAreEachOne) {
    std::mt19937 rng(35);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-40, 40);
    const double special[] = {0.0, -0.0, 1e-310, 1e308, INFINITY, NAN};
    const std::size_t n = 4003;
    std::vector<double> v[8];
    for (std::vector<double>& c : v)
        c.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double scale = std::ldexp(1.0, exponent(rng));
        for (int c = 0; c < 8; ++c)
            v[c][i] = c == 3 || c == 7 ? std::abs(unit(rng)) * scale : unit(rng) * scale;
        if (rng() % 5 == 0)
            v[rng() % 8][i] = special[rng() % std::size(special)];
    }
    const PanoramaSpans spans{v[0].data(), v[1].data(), v[2].data(), v[3].data(),
                              v[4].data(), v[5].data(), v[6].data(), v[7].data()};
    const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (const int lanes : LaneWidths()) {
        std::vector<double> m[4];
        for (std::vector<double>& c : m)
            c.resize(n);
        {
            const LaneLimit limit(lanes);
            PanoramaMidpoints(n, spans, m[0].data(), m[1].data(), m[2].data(), m[3].data());
        }
        for (std::size_t i = 0; i < n; ++i) {
            const double la = v[3][i], lb = v[7][i], sum = la + lb;
            const double x = (v[0][i] * lb + v[4][i] * la) / sum;
            const double y = (v[1][i] * lb + v[5][i] * la) / sum;
            const double z = (v[2][i] * lb + v[6][i] * la) / sum;
            const double l = std::sqrt(x * x + y * y + z * z);
            ASSERT_TRUE(same(m[0][i], x) && same(m[1][i], y) && same(m[2][i], z) &&
                        same(m[3][i], l))
                << "by " << lanes << ", span " << i;
        }
    }
}

// Near the view direction every point lands on the same side as in the equidistant fisheye.
TEST(PanoramaProjection, SameSidesAsTheFisheye) {
    std::mt19937 rng(6);
    std::uniform_int_distribution<int> across(-300, 300);
    for (int i = 0; i < 500; ++i) {
        const int x = across(rng), y = across(rng), z = 1000;
        int fx, fy;
        Eye(PK_SPH_EQUIDISTANT, 200, 400, 300).Project(x, y, z, fx, fy);
        for (int kind : {PK_EQUIRECTANGULAR, PK_STEREOGRAPHIC}) {
            int sx, sy;
            Eye(kind, 200, 400, 300).Project(x, y, z, sx, sy);
            EXPECT_EQ(sx > 400, fx > 400) << kind << ": " << x << "," << y;
            EXPECT_EQ(sy > 300, fy > 300) << kind << ": " << x << "," << y;
        }
    }
}

// The defined cases of an edge: across the seam it ends at both edges of the image; through
// the vertical axis it becomes two vertical lines up to the pole's row; through the eye each
// half shows as the one point its direction gives.
TEST(PanoramaEdges, SeamPoleAndEye) {
    const CViewTransform t = Eye(PK_EQUIRECTANGULAR, 100, 400, 300);
    PanoramaTracer tracer(t);
    auto trace = [&](Vertex a, Vertex b) {
        PanoramaParts parts;
        tracer.TraceEdge(a, b, parts);
        std::vector<std::vector<CPoint>> out;
        for (std::size_t k = 0; k < parts.Count(); ++k) {
            int count;
            const CPoint* p = parts.Part(k, count);
            out.emplace_back(p, p + count);
        }
        return out;
    };
    // Behind the eye, from the right (x > 0) to the left.
    auto seam = trace(V(300, 0, -500), V(-300, 0, -500));
    ASSERT_EQ(seam.size(), 2u);
    EXPECT_EQ(seam[0].front().x, 400 + static_cast<int>(100 * std::atan2(300.0, -500.0)));
    EXPECT_EQ(seam[0].back().x, 714); // azimuth +pi
    EXPECT_EQ(seam[1].front().x, 86); // azimuth -pi
    EXPECT_EQ(seam[1].back().x, 400 + static_cast<int>(100 * std::atan2(-300.0, -500.0)));
    for (const auto& part : seam)
        for (const CPoint& p : part)
            EXPECT_LE(p.y, 300) << "a level line behind the eye stays at or above the horizon";
    // In front the same crossing of x = 0 is no seam: one curve through the middle.
    EXPECT_EQ(trace(V(300, 0, 500), V(-300, 0, 500)).size(), 1u);
    // A point on the seam belongs to the side its edge comes from.
    auto onSeam = trace(V(-300, 0, -500), V(0, 0, -500));
    ASSERT_EQ(onSeam.size(), 1u);
    EXPECT_EQ(onSeam[0].back().x, 86);

    // Over the eye from front-left to back-right, through the zenith.
    auto pole = trace(V(-200, 300, 200), V(200, 300, -200));
    ASSERT_EQ(pole.size(), 2u);
    for (const auto& part : pole) {
        for (const CPoint& p : part)
            EXPECT_EQ(p.x, part.front().x) << "vertical";
        EXPECT_TRUE(part.front().y == 143 || part.back().y == 143) << "reaches the pole's row";
    }
    EXPECT_EQ(pole[0].front().x, 400 - 78);  // azimuth -pi/4
    EXPECT_EQ(pole[1].front().x, 400 + 235); // azimuth 3pi/4

    // Through the eye: each half is the single point of its end's direction.
    auto eye = trace(V(0, 0, 500), V(0, 0, -500));
    ASSERT_EQ(eye.size(), 2u);
    for (const auto& part : eye)
        for (const CPoint& p : part)
            EXPECT_EQ(p.x, part.front().x);
}

namespace {

// A scene of one face, its corners turned toward the eye at the model origin.
using Triangle = std::array<std::array<int, 3>, 3>;

// Three corners at random within +-900 of the eye on each axis.
Triangle RandomTriangle(std::mt19937& rng) {
    std::uniform_int_distribution<int> coord(-900, 900);
    Triangle c;
    for (auto& p : c)
        for (int& v : p)
            v = coord(rng);
    return c;
}

bool OneFace(CScena& scene, const Triangle& c) {
    std::ostringstream text;
    text << "1 3 1\n";
    for (const auto& p : c)
        text << p[0] << " " << p[1] << " " << p[2] << "\n";
    // Turned toward the eye when the corners run clockwise seen from it.
    const double ax = c[1][0] - c[0][0], ay = c[1][1] - c[0][1], az = c[1][2] - c[0][2];
    const double bx = c[2][0] - c[0][0], by = c[2][1] - c[0][1], bz = c[2][2] - c[0][2];
    const double nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
    const double h = nx * c[0][0] + ny * c[0][1] + nz * c[0][2];
    text << (h > 0 ? "1 3 2\n" : "1 2 3\n");
    return LoadSceneText(scene, false, text.str(), "face.dat");
}

bool RayHits(const Triangle& c, double dx, double dy, double dz) {
    // Moeller-Trumbore from the origin.
    const double e1[3] = {double(c[1][0] - c[0][0]), double(c[1][1] - c[0][1]),
                          double(c[1][2] - c[0][2])};
    const double e2[3] = {double(c[2][0] - c[0][0]), double(c[2][1] - c[0][1]),
                          double(c[2][2] - c[0][2])};
    const double p[3] = {dy * e2[2] - dz * e2[1], dz * e2[0] - dx * e2[2], dx * e2[1] - dy * e2[0]};
    const double det = e1[0] * p[0] + e1[1] * p[1] + e1[2] * p[2];
    if (std::fabs(det) < 1e-12)
        return false;
    const double s[3] = {-double(c[0][0]), -double(c[0][1]), -double(c[0][2])};
    const double u = (s[0] * p[0] + s[1] * p[1] + s[2] * p[2]) / det;
    const double q[3] = {s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2],
                         s[0] * e1[1] - s[1] * e1[0]};
    const double v = (dx * q[0] + dy * q[1] + dz * q[2]) / det;
    const double t = (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) / det;
    return u >= 0 && v >= 0 && u + v <= 1 && t > 0;
}

// Rays through a 4 x 4 grid in every pixel of a w x h picture whose centre is (w / 2, h / 2),
// with the pixel each lies in: those that lie within the picture (kinds 7 to 9: within the
// bound; kind 6: on the sphere).
struct PixelRay {
    std::size_t pixel;
    double d[3];
};
constexpr int kGrid = 4;

std::vector<PixelRay> RaysThroughPixels(const CViewTransform& t, int w, int h, double zoom) {
    const int kind = t.m_nKind;
    std::vector<PixelRay> rays;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            for (int i = 0; i < kGrid * kGrid; ++i) {
                // The screen truncates toward the centre: the pixel at offset k > 0
                // holds [k, k + 1), at k < 0 (k - 1, k], at 0 (-1, 1).
                const auto from = [](int k, double f) {
                    return k > 0 ? k + f : k < 0 ? k - 1 + f : 2 * f - 1;
                };
                const double px = from(x - w / 2, (i % kGrid + 0.5) / kGrid);
                const double py = from(h / 2 - y, (i / kGrid + 0.5) / kGrid);
                double d[3];
                if (kind == PK_EQUIRECTANGULAR) {
                    const double az = px / zoom, el = py / zoom;
                    if (std::fabs(el) > kPi / 2)
                        continue;
                    d[0] = std::cos(el) * std::sin(az);
                    d[1] = std::sin(el);
                    d[2] = std::cos(el) * std::cos(az);
                } else {
                    // Kind 8 undoes its focal lengths, then theta_d by Newton's steps.
                    const bool lensKind = kind == PK_FISHEYE_LENS;
                    const double ax = lensKind ? px / t.m_lens.fx : px;
                    const double ay = lensKind ? py / t.m_lens.fy : py;
                    const double r = std::hypot(ax, ay);
                    double theta = kind == PK_FISHEYE_FULL ? r / zoom
                                   : lensKind              ? r
                                                           : 2 * std::atan(r / (2 * zoom));
                    for (int step = 0; lensKind && step < 50; ++step) {
                        const double by =
                            (FisheyeDistorted(t.m_lens, theta) - r) / FisheyeSlope(t.m_lens, theta);
                        theta -= by;
                        if (!(std::fabs(by) > 1e-13))
                            break;
                    }
                    if (!(theta <= t.BoundAngle()) ||
                        (lensKind && r > FisheyeDistorted(t.m_lens, t.m_lens.edge)))
                        continue;
                    d[0] = std::sin(theta) * ax / r;
                    d[1] = std::sin(theta) * ay / r;
                    d[2] = std::cos(theta);
                }
                rays.push_back({static_cast<std::size_t>(y * w + x), {d[0], d[1], d[2]}});
            }
        }
    }
    return rays;
}

} // namespace

// The pieces of a cut face cover what the face covers: random large triangles around the eye
// (across the seam, around a pole, around the direction straight behind), drawn on small
// images and compared with rays cast through every pixel.
TEST(PanoramaFaces, CoverWhatARayCastSees) {
    std::mt19937 rng(13);
    // Kind 9 over the whole sphere (the direction straight behind on the rim) and as a
    // 270-degree dome (clipped at its bound).
    // Over the whole sphere only faces around or through that direction are cut. Kind 8: a
    // stretched lens seeing to 180 degrees, and one whose model turns back at 148 degrees.
    const struct {
        int kind;
        double reach;
        int leastCut; // of the 150 faces
        FisheyeLens lens;
    } lenses[] = {{PK_EQUIRECTANGULAR, kPi, 20, {}},
                  {PK_STEREOGRAPHIC, kPi, 20, {}},
                  {PK_FISHEYE_FULL, kPi, 10, {}},
                  {PK_FISHEYE_FULL, 3 * kPi / 4, 20, {}},
                  {PK_FISHEYE_LENS, kPi, 10, {20.0, 18.0, 64.0, 64.0, {0.0, 0.0, 0.0, 0.0}}},
                  {PK_FISHEYE_LENS, kPi, 20, {36.0, 33.0, 64.0, 64.0, {-0.05, 0.0, 0.0, 0.0}}}};
    for (const auto& lens : lenses) {
        const int kind = lens.kind;
        const int w = 128, h = kind == PK_EQUIRECTANGULAR ? 64 : 128;
        const double zoom = kind == PK_EQUIRECTANGULAR ? w / (2 * kPi)
                            : kind == PK_FISHEYE_FULL  ? (w / 2 - 1) / lens.reach
                                                       : 8.0;
        CViewTransform t = Eye(kind, zoom, w / 2, h / 2);
        t.m_dFisheyeReach = lens.reach;
        t.m_lens = lens.lens;
        t.m_lens.edge = FisheyeMaxTheta(t.m_lens);
        const std::vector<PixelRay> rays = RaysThroughPixels(t, w, h, zoom);
        int cut = 0;
        for (int trial = 0; trial < 150; ++trial) {
            Triangle c = RandomTriangle(rng);
            CScena scene;
            ASSERT_TRUE(OneFace(scene, c));
            // The reader scales the scene to its standard size: the rays go to its corners.
            const Face& face = *scene.m_pFaces;
            c = {{{face.pV0->x, face.pV0->y, face.pV0->z},
                  {face.pV1->x, face.pV1->y, face.pV1->z},
                  {face.pV2->x, face.pV2->y, face.pV2->z}}};
            scene.m_nColour = OC_GREY;
            scene.ProjectAll(t);
            scene.BuildDepthList(0, 0, 0);
            if (!scene.m_pDepthList)
                continue; // seen edge-on
            PanoramaFace image;
            PanoramaTracer(t).TraceFace(*scene.m_pFaces, image);
            cut += !image.whole;
            QImage drawn(w, h, QImage::Format_RGB32);
            drawn.fill(Qt::black);
            {
                RasterSurface surface(drawn);
                scene.DrawScene(&surface, DT_FILLED, t);
            }
            // How many of the rays through each pixel hit, of how many lie within the picture.
            constexpr int kNear = 1;
            std::vector<int> hits(static_cast<std::size_t>(w * h)), valid(hits.size());
            std::vector<bool> outline(hits.size());
            for (const PixelRay& ray : rays) {
                ++valid[ray.pixel];
                hits[ray.pixel] += RayHits(c, ray.d[0], ray.d[1], ray.d[2]);
            }
            // The face's own outline, sampled until neighbouring samples are pixels apart: a
            // face seen nearly edge-on is thinner than the rays are apart, yet its outline
            // is drawn.
            auto pixel = [&](const double* p, int& sx, int& sy) {
                if (kind == PK_EQUIRECTANGULAR)
                    t.EquirectangularPixel(p[0], p[1], p[2], 1, 0.0, sx, sy);
                else if (kind == PK_FISHEYE_FULL)
                    t.FullFisheyePixel(p[0], p[1], p[2], 0.0, sx, sy);
                else if (kind == PK_FISHEYE_LENS)
                    t.LensPixel(p[0], p[1], p[2], 0.0, sx, sy);
                else
                    t.StereographicPixel(p[0], p[1], p[2], 0.0, sx, sy);
                if (sx >= 0 && sx < w && sy >= 0 && sy < h)
                    outline[static_cast<std::size_t>(sy * w + sx)] = true;
            };
            for (int i = 0; i < 3; ++i) {
                const auto& a = c[static_cast<std::size_t>(i)];
                const auto& b = c[static_cast<std::size_t>((i + 1) % 3)];
                auto at = [&](double f, double* p) {
                    for (int k = 0; k < 3; ++k)
                        p[k] =
                            a[static_cast<std::size_t>(k)] +
                            f * (b[static_cast<std::size_t>(k)] - a[static_cast<std::size_t>(k)]);
                };
                auto mark = [&](auto&& self, double f0, int x0, int y0, double f1, int x1, int y1,
                                int depth) -> void {
                    if (depth > 40 || (std::abs(x1 - x0) <= 1 && std::abs(y1 - y0) <= 1))
                        return;
                    double p[3];
                    const double fm = (f0 + f1) / 2;
                    at(fm, p);
                    int xm, ym;
                    pixel(p, xm, ym);
                    self(self, f0, x0, y0, fm, xm, ym, depth + 1);
                    self(self, fm, xm, ym, f1, x1, y1, depth + 1);
                };
                double p0[3], p1[3];
                int x0, y0, x1, y1;
                at(0.0, p0);
                at(1.0, p1);
                pixel(p0, x0, y0);
                pixel(p1, x1, y1);
                mark(mark, 0.0, x0, y0, 1.0, x1, y1, 0);
            }
            // A pixel must be drawn when every ray within a pixel of it hits, and must not be
            // when none does and the outline passes no nearer. The image wraps around at the
            // seam.
            int wrong = 0;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    if (valid[static_cast<std::size_t>(y * w + x)] < kGrid * kGrid)
                        continue; // at the bound
                    int hit = 0, seen = 0, cells = 0;
                    bool edge = false;
                    for (int dy = -kNear; dy <= kNear; ++dy)
                        for (int dx = -kNear; dx <= kNear; ++dx) {
                            const int nx = kind == PK_EQUIRECTANGULAR ? (x + dx + w) % w : x + dx;
                            const int ny = y + dy;
                            cells += kGrid * kGrid;
                            if (nx < 0 || nx >= w || ny < 0 || ny >= h)
                                continue;
                            hit += hits[static_cast<std::size_t>(ny * w + nx)];
                            edge = edge || outline[static_cast<std::size_t>(ny * w + nx)];
                            seen += valid[static_cast<std::size_t>(ny * w + nx)];
                        }
                    const bool got = qGreen(drawn.pixel(x, y)) > 0;
                    if ((hit == 0 && !edge && got) || (hit == cells && seen == cells && !got))
                        ++wrong;
                }
            }
            EXPECT_EQ(wrong, 0) << trial << " kind " << kind << ", triangle " << c[0][0] << ","
                                << c[0][1] << "," << c[0][2] << " " << c[1][0] << "," << c[1][1]
                                << "," << c[1][2] << " " << c[2][0] << "," << c[2][1] << ","
                                << c[2][2];
        }
        EXPECT_GT(cut, lens.leastCut) << "the cases reach the cuts, kind " << kind;
    }
}

// A face seen edge-on (its plane through the eye) covers nothing: the surface picture leaves it
// out, and its outline is the stretch of the horizon it lies along.
TEST(PanoramaFaces, EdgeOnFacesLieOnTheirGreatCircle) {
    const CViewTransform t = Eye(PK_EQUIRECTANGULAR, 400 / (2 * kPi), 200, 100);
    for (const Triangle& c : {Triangle{{{100, 0, 300}, {500, 0, 300}, {300, 0, 800}}},
                              Triangle{{{-500, 0, 300}, {500, 0, 300}, {0, 0, -800}}}}) {
        CScena scene;
        ASSERT_TRUE(OneFace(scene, c));
        scene.ProjectAll(t);
        scene.BuildDepthList(0, 0, 0);
        EXPECT_EQ(scene.m_pDepthList, nullptr);
        RecordingSurface outline;
        scene.DrawScene(&outline, DT_OUTLINES, t);
        int points = 0;
        for (const std::string& op : outline.m_ops) {
            std::istringstream in(op.substr(op.find(' ') + 1));
            std::string point;
            while (in >> point && point.find('=') == std::string::npos) {
                EXPECT_EQ(std::stoi(point.substr(point.find(',') + 1)), 100) << op;
                ++points;
            }
        }
        EXPECT_GT(points, 2);
    }
}

// No polygon of the equirectangular picture spans more than half the image's width, unless
// it is a band reaching the top or bottom row of the sphere.
TEST(PanoramaFaces, NoPolygonIsSmearedAcrossTheImage) {
    std::mt19937 rng(7);
    const int w = 400, h = 200;
    const CViewTransform t = Eye(PK_EQUIRECTANGULAR, w / (2 * kPi), w / 2, h / 2);
    for (int trial = 0; trial < 300; ++trial) {
        const Triangle c = RandomTriangle(rng);
        CScena scene;
        ASSERT_TRUE(OneFace(scene, c));
        scene.ProjectAll(t);
        scene.BuildDepthList(0, 0, 0);
        RecordingSurface surface;
        scene.DrawScene(&surface, DT_FILLED, t);
        for (const std::string& op : surface.m_ops) {
            if (op.rfind("Polygon ", 0) != 0)
                continue;
            std::istringstream in(op.substr(8));
            std::string point;
            int minX = INT32_MAX, maxX = INT32_MIN, minY = INT32_MAX, maxY = INT32_MIN;
            while (in >> point && point.find(',') != std::string::npos &&
                   point.find('=') == std::string::npos) {
                const int x = std::stoi(point), y = std::stoi(point.substr(point.find(',') + 1));
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
            const bool band = minY == 0 || maxY == h;
            EXPECT_TRUE(band || maxX - minX <= w / 2 + 1) << op;
        }
    }
}

// What a 360-degree viewer reads: the GPano description, in PNG and JPEG, only for an image
// that lies within the sphere.
TEST(Renderer, PanoramaMetadataForViewers) {
    EXPECT_EQ(PanoramaXmp(801, 601, 801 / (2 * kPi), 400, 300), "") << "taller than the sphere";
    EXPECT_NE(PanoramaXmp(400, 200, 1000 / (2 * kPi), 200, 100), "") << "a crop of it";
    const std::string exiftool = "/usr/bin/exiftool";
    if (!std::filesystem::exists(exiftool))
        GTEST_SKIP() << "exiftool (libimage-exiftool-perl) is not installed";
    TempFile dir("placeholder", "");
    for (const char* ext : {".png", ".jpg"}) {
        const std::string out = dir.Path() + ext;
        const ProcessResult r = RunRenderer(
            {SourcePath("data/dom.dat"), "-o", out, "--projection", "6", "--size", "512x256"});
        ASSERT_EQ(r.status, 0) << r.err;
        const ProcessResult tags = RunProgram(exiftool, {"-XMP-GPano:all", "-s", out});
        ASSERT_EQ(tags.status, 0) << tags.err;
        for (const char* line :
             {"ProjectionType                  : equirectangular",
              "FullPanoWidthPixels             : 512", "FullPanoHeightPixels            : 256",
              "CroppedAreaImageWidthPixels     : 512", "CroppedAreaImageHeightPixels    : 256",
              "CroppedAreaLeftPixels           : 0", "CroppedAreaTopPixels            : 0"})
            EXPECT_NE(tags.out.find(line), std::string::npos) << ext << ": " << tags.out;
        // Read by exiftool rather than decoded here: loading Qt's JPEG decoder into this
        // process, after the renderer's runs, made LeakSanitizer's own exit check crash on the
        // decoder library's thread-local storage.
        const ProcessResult size = RunProgram(exiftool, {"-ImageSize", "-s", out});
        EXPECT_NE(size.out.find("ImageSize                       : 512x256"), std::string::npos)
            << ext << ": " << size.out;
        std::remove(out.c_str());
    }
    // Other kinds get none.
    const std::string plain = dir.Path() + ".png";
    ASSERT_EQ(RunRenderer({SourcePath("data/dom.dat"), "-o", plain, "--size", "64x32"}).status, 0);
    EXPECT_EQ(RunProgram(exiftool, {"-XMP-GPano:all", "-s", plain}).out, "");
    std::remove(plain.c_str());
}

// A face taken straight from its corners (PanoramaTracer::PlainFace, most faces of a large
// mesh) is the polygon tracing it gives, and it is refused wherever tracing would cut it or
// find the corners' points otherwise: small random faces around the seam, the poles, the
// direction straight behind, the plane of the seam in front and the eye's level, with corners
// exactly on those planes too, at zooms that make their sides a few pixels long, and at one
// that puts the whole sphere within a few pixels, where only the cuts tell.
TEST(PanoramaFaces, PlainFacesAreWhatTracingGives) {
    const struct {
        const char* where;
        int x, y, z;
        bool somePlain; // in both kinds at the smallest zoom
    } places[] = {
        {"the seam", 0, 40, -500, false},         {"the north pole", 0, 500, 0, false},
        {"the south pole", 0, -500, 0, false},    {"straight behind", 0, 0, -500, false},
        {"straight ahead", 0, 0, 500, true},      {"the eye's level, right", 500, 0, 3, true},
        {"beside the seam", 7, -20, -500, false},
    };
    std::mt19937 rng(29);
    for (int kind : {PK_EQUIRECTANGULAR, PK_STEREOGRAPHIC, PK_FISHEYE_FULL}) {
        for (double zoom : {0.4, 20.0, 120.0, 700.0}) { // the smallest: the image in a few pixels
            const CViewTransform t = Eye(kind, zoom, 400, 300);
            for (const auto& place : places) {
                SCOPED_TRACE(std::string(place.where) + ", kind " + std::to_string(kind) +
                             ", zoom " + std::to_string(zoom));
                int plain = 0, shortAndClear = 0;
                for (int trial = 0; trial < 400; ++trial) {
                    std::uniform_int_distribution<int> offset(-12, 12);
                    Vertex v[4];
                    for (Vertex& c : v) {
                        c = V(place.x + offset(rng), place.y + offset(rng), place.z + offset(rng));
                        // On the planes that decide a cut, now and then exactly.
                        if (rng() % 4 == 0)
                            c.x = 0;
                        if (rng() % 8 == 0)
                            c.z = 0;
                        c.bInFront = t.Project(c.x, c.y, c.z, c.sx, c.sy);
                    }
                    Face f{&v[0], &v[1], &v[2], trial % 3 == 0 ? &v[3] : nullptr, nullptr, 0, 0, 0};
                    PanoramaTracer tracer(t);
                    PanoramaParts fromCorners, traced, outlines;
                    const bool isPlain = tracer.PlainFace(f, fromCorners);
                    // The same answer and polygon where a frame gives the tracer its corners'
                    // camera points and their sides of the seam.
                    PanoramaTracer::Point camera[4];
                    std::uint8_t sides[4];
                    for (int i = 0; i < 4; ++i) {
                        float X, Y, Z;
                        t.CameraPoint(v[i].x, v[i].y, v[i].z, X, Y, Z);
                        camera[i] = PanoramaTracer::Point{X, Y, Z};
                        sides[i] = PanoramaTracer::VertexSide(camera[i]);
                    }
                    PanoramaTracer framed(t);
                    framed.UseCameraPoints(v, camera, 4);
                    framed.UseVertexSides(sides);
                    PanoramaParts bySides;
                    ASSERT_EQ(framed.PlainFace(f, bySides), isPlain) << "trial " << trial;
                    ASSERT_EQ(bySides.ends, fromCorners.ends) << "trial " << trial;
                    for (std::size_t i = 0; i < bySides.points.size(); ++i) {
                        EXPECT_EQ(bySides.points[i].x, fromCorners.points[i].x) << i;
                        EXPECT_EQ(bySides.points[i].y, fromCorners.points[i].y) << i;
                    }
                    // A side noted as its ends alone, from the bytes, is what tracing it gives.
                    const int n = f.pV3 ? 4 : 3;
                    for (int i = 0; i < n; ++i) {
                        const Vertex& a = v[i];
                        const Vertex& b = v[(i + 1) % n];
                        if (!framed.ShortAndClear(a, b))
                            continue;
                        ++shortAndClear;
                        PanoramaTracer::Side side;
                        std::uint32_t first, count;
                        bool plainSide = false;
                        framed.StartSides(side);
                        EXPECT_FALSE(framed.TraceSide(a, b, first, count, plainSide));
                        framed.FinishSides(side);
                        ASSERT_EQ(count, 1u) << "trial " << trial;
                        EXPECT_TRUE(plainSide) << "trial " << trial;
                        ASSERT_EQ(side.points.size(), 2u) << "trial " << trial;
                        EXPECT_TRUE(side.points[0].x == a.sx && side.points[0].y == a.sy &&
                                    side.points[1].x == b.sx && side.points[1].y == b.sy)
                            << "trial " << trial;
                    }
                    if (!isPlain) {
                        EXPECT_EQ(fromCorners.Count(), 0u);
                        continue;
                    }
                    ++plain;
                    ASSERT_TRUE(tracer.TraceFace(f, traced, outlines)) << "trial " << trial;
                    ASSERT_EQ(traced.ends, fromCorners.ends) << "trial " << trial;
                    for (std::size_t i = 0; i < traced.points.size(); ++i) {
                        EXPECT_EQ(traced.points[i].x, fromCorners.points[i].x) << i;
                        EXPECT_EQ(traced.points[i].y, fromCorners.points[i].y) << i;
                    }
                }
                // The test reaches the plain way.
                if (zoom == 20.0 && place.somePlain) {
                    EXPECT_GT(plain, 0);
                    EXPECT_GT(shortAndClear, 0);
                }
            }
        }
    }
}

namespace {

// A sphere of triangles about the eye, its poles on the axis the kind has no direction along
// (kind 6: vertical; kind 7: the viewing axis), so that corners lie exactly on that axis and
// on the seam; one vertex in five moved a few units at random. As a .dat file.
std::string SphereAboutTheEye(int kind, int rings, int around, double radius, std::mt19937& rng) {
    std::ostringstream text;
    const int vertices = 2 + (rings - 1) * around;
    text << "1 " << vertices << " " << 2 * around * (rings - 1) << "\n";
    const auto vertex = [&](double x, double y, double z) {
        const long shift = rng() % 5 == 0 ? static_cast<long>(rng() % 7) - 3 : 0;
        const long X = std::lround(x) + shift, Y = std::lround(y) + shift, Z = std::lround(z);
        if (kind == PK_EQUIRECTANGULAR)
            text << X << " " << Y << " " << Z << "\n";
        else
            text << X << " " << Z << " " << Y << "\n";
    };
    vertex(0.0, radius, 0.0);
    for (int i = 1; i < rings; ++i)
        for (int j = 0; j < around; ++j) {
            const double theta = kPi * i / rings, phi = 2.0 * kPi * j / around;
            vertex(radius * std::sin(theta) * std::sin(phi), radius * std::cos(theta),
                   radius * std::sin(theta) * std::cos(phi));
        }
    vertex(0.0, -radius, 0.0);
    const auto at = [&](int i, int j) { return 2 + (i - 1) * around + (j % around); };
    for (int j = 0; j < around; ++j) {
        text << 1 << " " << at(1, j + 1) << " " << at(1, j) << "\n";
        text << vertices << " " << at(rings - 1, j) << " " << at(rings - 1, j + 1) << "\n";
    }
    for (int i = 1; i + 1 < rings; ++i)
        for (int j = 0; j < around; ++j) {
            text << at(i, j) << " " << at(i, j + 1) << " " << at(i + 1, j + 1) << "\n";
            text << at(i, j) << " " << at(i + 1, j + 1) << " " << at(i + 1, j) << "\n";
        }
    return text.str();
}

} // namespace

// A whole frame on the raster, whose outlines are lines: the faces that meet nothing drawn as
// their sides' lines, each side once, and the rest as traced, against tracing every face on
// its own. Spheres about the eye with sides from under a pixel to dozens of pixels long.
TEST(PanoramaFaces, WholeFramesOnTheRasterAreTheTracedFaces) {
    std::mt19937 rng(32);
    // Kind 9 whole and as a 270-degree dome; kind 8 with a stretched lens seeing to 165 degrees.
    const struct {
        int kind;
        double reach;
    } lenses[] = {{PK_EQUIRECTANGULAR, kPi},
                  {PK_STEREOGRAPHIC, kPi},
                  {PK_FISHEYE_FULL, kPi},
                  {PK_FISHEYE_FULL, 0.75 * kPi},
                  {PK_FISHEYE_LENS, kPi}};
    for (const auto& lens : lenses) {
        const int kind = lens.kind;
        for (int round = 0; round < 3; ++round) {
            // The last large enough for the projection to give the camera points.
            const int rings = round == 2 ? 90 : 30 + static_cast<int>(rng() % 30);
            const int around = round == 2 ? 100 : 40 + static_cast<int>(rng() % 60);
            const double radius = 300.0 + static_cast<double>(rng() % 600);
            CScena s;
            TempFile file("sphere.dat", SphereAboutTheEye(kind, rings, around, radius, rng));
            ASSERT_EQ(LoadSceneFile(s, file.Path()), LoadOutcome::Loaded);
            const double zoom = 40.0 + static_cast<double>(rng() % 120);
            CViewTransform t = Eye(kind, zoom, 400, 300);
            t.m_dFisheyeReach = lens.reach;
            t.m_lens = FisheyeLens{1.1 * zoom, zoom, 400.5, 300.25, {-0.04, 0.0, 0.0, 0.0}};
            t.m_lens.edge = FisheyeMaxTheta(t.m_lens);
            s.ProjectAll(t);
            s.BuildDepthList(0, 0, 0);
            for (int type : {DT_OUTLINES, DT_FILLED}) {
                SCOPED_TRACE("kind " + std::to_string(kind) + ", round " + std::to_string(round) +
                             ", type " + std::to_string(type));
                QImage fast(801, 601, QImage::Format_RGB32), traced(801, 601, QImage::Format_RGB32);
                fast.fill(Qt::white);
                traced.fill(Qt::white);
                {
                    RasterSurface surface(fast);
                    s.DrawScene(&surface, type, t);
                }
                {
                    RasterSurface surface(traced);
                    s.DrawSceneByChains(&surface, type, t);
                }
                EXPECT_TRUE(fast == traced);
            }
        }
    }
}
