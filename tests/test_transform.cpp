// Camera matrix and the six projections against worked examples.
#include "scene/Scena.h"
#include "transform/CameraState.h"
#include "transform/Numeric.h"
#include "transform/ViewTransform.h"
#include "view/CameraMoves.h"

#include <gtest/gtest.h>

#include <array>

#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>
#include <random>
#include <vector>

namespace {

CViewTransform Identity(int kind) {
    CViewTransform t;
    t.SetIdentity();
    t.m_nCenterX = 400;
    t.m_nCenterY = 300;
    t.m_nDistance = 1000;
    t.m_nKind = kind;
    t.m_nZoom = 200;
    return t;
}

struct P {
    int x, y;
};

// A camera moved and turned at random, centred on an 800 x 600 screen; the kind and zoom are
// left to the caller.
CViewTransform RandomCamera(std::mt19937& rng) {
    std::uniform_real_distribution<float> angle(-7.0f, 7.0f);
    std::uniform_int_distribution<int> coordinate(-3000, 3000);
    CViewTransform t;
    t.SetIdentity();
    const int dx = coordinate(rng), dy = coordinate(rng), dz = coordinate(rng) / 10;
    t.Translate(dx, dy, dz);
    t.RotateZ(angle(rng));
    t.RotateX(angle(rng));
    t.RotateZ(angle(rng));
    t.m_nCenterX = 400;
    t.m_nCenterY = 300;
    t.m_nDistance = std::uniform_int_distribution<int>(10, 4000)(rng);
    return t;
}

} // namespace

TEST(Constants, ProjPiAndStartPitchHaveTheirBitPatterns) {
    EXPECT_EQ(std::bit_cast<std::uint32_t>(PROJ_PI), 0x40490FD8u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(PROJ_HALF_PI), 0x3FC90FD8u);
    CameraState c;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(c.m_fPitch), 0x3FC90FD8u);
    EXPECT_EQ(c.m_fYaw, 0.0f);
    EXPECT_EQ(c.m_fRoll, 0.0f);
    EXPECT_EQ(c.m_nDistance, 1000);
    EXPECT_EQ(c.m_nProjection, 0);
    EXPECT_EQ(c.m_nZoom, 200);
    EXPECT_EQ(c.m_nModel, 2);
}

TEST(Numeric, ConversionsAreDefinedForEveryInput) {
    EXPECT_EQ(TruncToInt(-1.9), -1);
    EXPECT_EQ(TruncToInt(1.9), 1);
    EXPECT_EQ(TruncToInt(NAN), 0);
    EXPECT_EQ(TruncToInt(INFINITY), INT32_MAX);
    EXPECT_EQ(TruncToInt(-INFINITY), INT32_MIN);
    EXPECT_EQ(TruncToInt(3e9), INT32_MAX);
    EXPECT_EQ(TruncToInt(-2147483648.9), INT32_MIN);
    EXPECT_EQ(WrapAdd(INT32_MAX, 1), INT32_MIN);
    EXPECT_EQ(WrapNeg(INT32_MIN), INT32_MIN);
    EXPECT_EQ(WrapMul(2, 0x40000000), INT32_MIN);
}

TEST(LinearProjection, WorkedExamples) {
    const CViewTransform t = Identity(PK_LINEAR);
    struct Case {
        int x, y, z;
        P expected;
        bool inFront;
    } cases[] = {
        {0, 0, 0, {400, 300}, true},
        {600, 0, 0, {500, 300}, true},
        {0, 600, 0, {400, 200}, true},
        {-7, 0, 0, {399, 300}, true},
        // depth 0: transformed x and -y as offsets, not in front
        {123, 45, -1000, {523, 255}, false},
    };
    for (const auto& c : cases) {
        int sx, sy;
        const bool f = t.Project(c.x, c.y, c.z, sx, sy);
        EXPECT_EQ(sx, c.expected.x) << c.x << "," << c.y << "," << c.z;
        EXPECT_EQ(sy, c.expected.y) << c.x << "," << c.y << "," << c.z;
        EXPECT_EQ(f, c.inFront);
    }
}

TEST(LinearProjection, InFrontIsStrictlyPositiveDepth) {
    CViewTransform t = Identity(PK_LINEAR);
    int sx, sy;
    t.m_nDistance = 0;
    EXPECT_FALSE(t.Project(0, 0, 0, sx, sy));
    t.Translate(0, 0, 0);
    EXPECT_FALSE(t.Project(0, 0, -1, sx, sy));
    EXPECT_TRUE(t.Project(0, 0, 1, sx, sy));
    // Depth exactly -zoom: the quotient has no finite value, yet the result is defined.
    t.m_nDistance = 1000;
    EXPECT_FALSE(t.Project(50, 50, -1200, sx, sy));
}

TEST(Rotation, QuarterTurnAboutZ) {
    CViewTransform t;
    t.RotateZ(static_cast<float>(M_PI / 2));
    float x = 100, y = 0, z = 0, w = 1;
    t.TransformPoint(x, y, z, w);
    EXPECT_NEAR(x, 0.0f, 0.001f);
    EXPECT_EQ(y, 100.0f);
}

TEST(Projection, UnknownKindGivesOriginWithFlag) {
    for (int kind : {6, -1, 1000}) {
        CViewTransform t = Identity(kind);
        int sx = 7, sy = 7;
        EXPECT_TRUE(t.Project(300, 400, 0, sx, sy));
        EXPECT_EQ(sx, 0);
        EXPECT_EQ(sy, 0);
        EXPECT_FALSE(t.Project(0, 0, -1500, sx, sy));
    }
}

// The table of non-linear results: identity matrix, distance 1000, zoom 200, centre (400, 300).
TEST(NonLinearProjection, TableOfWorkedExamples) {
    struct Row {
        int x, y, z;
        P k[5]; // kinds 1..5; {INT32_MIN, 0} marks "no image"
        bool inFront;
    };
    constexpr P none{INT32_MIN, 0};
    const Row rows[] = {
        {0, 0, 0, {{400, 300}, {400, 300}, {400, 300}, {400, 300}, {400, 300}}, true},
        {1000, 0, 0, {{557, 300}, {600, 300}, {557, 300}, {553, 300}, {541, 300}}, true},
        {600, 0, 0, {{508, 300}, {520, 300}, {508, 300}, {506, 300}, {502, 300}}, true},
        {300, 400, 0, {{458, 224}, {455, 224}, {455, 226}, {455, 227}, {453, 229}}, true},
        {1000, 1000, 0, {{557, 159}, {541, 143}, {535, 165}, {530, 170}, {515, 185}}, true},
        {1000, 0, -1000, {{714, 300}, none, {714, 300}, {682, 300}, {599, 300}}, false},
        {-1000, 0, -1000, {{86, 300}, none, {86, 300}, {118, 300}, {201, 300}}, false},
        {0, 1000, -1000, {none, {400, -14}, {400, -14}, {400, 18}, {400, 101}}, false},
        {-1000, 500, -1500, {{86, 211}, {118, -14}, {120, 160}, {148, 174}, {222, 211}}, false},
    };
    for (const Row& r : rows) {
        for (int kind = 1; kind <= 5; ++kind) {
            const CViewTransform t = Identity(kind);
            int sx, sy;
            const bool f = t.Project(r.x, r.y, r.z, sx, sy);
            EXPECT_EQ(f, r.inFront);
            const P e = r.k[kind - 1];
            if (e.x == INT32_MIN) {
                // On the cylinder's axis: a defined point, the screen centre.
                EXPECT_EQ(sx, 400);
                EXPECT_EQ(sy, 300);
                continue;
            }
            EXPECT_EQ(sx, e.x) << "kind " << kind << " point " << r.x << "," << r.y << "," << r.z;
            EXPECT_EQ(sy, e.y) << "kind " << kind << " point " << r.x << "," << r.y << "," << r.z;
        }
    }
}

// Defined results for broken cameras, and the fast projections give the same ones: a NaN or
// infinite turn, a matrix set by hand to huge values, a huge zoom and centre.
TEST(NonLinearProjection, HugeAndNonFiniteInputsStayDefined) {
    auto cameras = [](int kind) {
        std::vector<CViewTransform> all;
        for (float roll : {NAN, INFINITY, 0.3f}) {
            CViewTransform t = Identity(kind);
            t.RotateZ(0.4f);
            t.RotateX(1.1f);
            t.RotateZ(roll);
            all.push_back(t);
        }
        CViewTransform big = Identity(kind);
        big.m_fMatrix[0][0] = big.m_fMatrix[1][1] = big.m_fMatrix[2][2] = 3e29f;
        all.push_back(big);
        big.m_fMatrix[0][0] = big.m_fMatrix[1][1] = big.m_fMatrix[2][2] = 3e37f;
        all.push_back(big);
        CViewTransform far = Identity(kind);
        far.m_nZoom = 2000000000;
        far.m_nCenterX = 2147483647;
        all.push_back(far);
        return all;
    };
    const int points[][3] = {{1, 2, 3}, {1000, -1000, 1000}, {-700, 5, -20}, {0, 0, -1000}};
    for (int kind = 0; kind <= 5; ++kind) {
        for (const CViewTransform& t : cameras(kind)) {
            for (const auto& p : points) {
                int sx, sy, fx, fy, mx, my;
                bool front;
                const bool literal = t.Project(p[0], p[1], p[2], sx, sy); // defined, no trap
                ASSERT_EQ(t.ProjectFast(p[0], p[1], p[2], fx, fy), literal);
                t.ProjectMany(&p[0], &p[1], &p[2], 1, &mx, &my, &front);
                ASSERT_EQ(front, literal);
                EXPECT_EQ(fx, sx) << "kind " << kind;
                EXPECT_EQ(fy, sy) << "kind " << kind;
                EXPECT_EQ(mx, sx) << "kind " << kind;
                EXPECT_EQ(my, sy) << "kind " << kind;
            }
            // Four of the same point at a time as well.
            const int xs[4] = {1000, 1000, 1000, 1000}, ys[4] = {-1000, -1000, -1000, -1000},
                      zs[4] = {1000, 1000, 1000, 1000};
            int mx[4], my[4], sx, sy;
            bool front[4];
            t.ProjectMany(xs, ys, zs, 4, mx, my, front);
            const bool literal = t.Project(1000, -1000, 1000, sx, sy);
            for (int i = 0; i < 4; ++i) {
                ASSERT_EQ(front[i], literal);
                EXPECT_EQ(mx[i], sx) << "kind " << kind;
                EXPECT_EQ(my[i], sy) << "kind " << kind;
            }
        }
    }
}

// Where the fast projection is closest to its margins: a large zoom, and points just beside
// the axis on the far side (x < 0, y near 0), where Project's PROJ_PI falls short of pi.
TEST(NonLinearProjection, FastPathAtLargeZoomBesideTheAxis) {
    for (int kind = 1; kind <= 5; ++kind) {
        for (int zoom : {20000, 73268, 300000, 1 << 20}) {
            CViewTransform t = Identity(kind);
            t.m_nZoom = zoom;
            std::vector<int> xs, ys, zs;
            for (int x = -3000; x <= 40; x += 1)
                for (int y = -2; y <= 2; ++y)
                    for (int z : {-999, -500, -37, 38, 600}) {
                        xs.push_back(x);
                        ys.push_back(y);
                        zs.push_back(z);
                    }
            const std::size_t n = xs.size();
            std::vector<int> mx(n), my(n);
            auto front = std::make_unique<bool[]>(n);
            t.ProjectMany(xs.data(), ys.data(), zs.data(), n, mx.data(), my.data(), front.get());
            for (std::size_t i = 0; i < n; ++i) {
                int sx, sy, fx, fy;
                const bool literal = t.Project(xs[i], ys[i], zs[i], sx, sy);
                ASSERT_EQ(t.ProjectFast(xs[i], ys[i], zs[i], fx, fy), literal);
                ASSERT_EQ(front[i], literal);
                ASSERT_TRUE(fx == sx && fy == sy && mx[i] == sx && my[i] == sy)
                    << "kind " << kind << " zoom " << zoom << " point " << xs[i] << "," << ys[i]
                    << "," << zs[i] << ": " << sx << "," << sy << " fast " << fx << "," << fy
                    << " four at a time " << mx[i] << "," << my[i];
            }
        }
    }
}

// The fast projection must give Project's pixel and answer for every point, including those
// near the viewing axis, beside and behind the eye, and on pixel boundaries.
TEST(NonLinearProjection, FastPathGivesProjectsPixelsOnRandomCameras) {
    std::mt19937 rng(20261215);
    std::uniform_int_distribution<int> coordinate(-3000, 3000);
    std::uniform_int_distribution<int> small(-3, 3);
    const int zooms[] = {1, 37, 200, 1234, 40000, 1 << 20, (1 << 20) + 1, -5};
    long long points = 0;
    for (int camera = 0; camera < 400; ++camera) {
        CViewTransform t = RandomCamera(rng);
        t.m_nZoom = zooms[camera % std::size(zooms)];
        for (int kind = 0; kind <= 5; ++kind) {
            t.m_nKind = kind;
            for (int i = 0; i < 2000; ++i, ++points) {
                int x = coordinate(rng), y = coordinate(rng), z = coordinate(rng);
                if (i % 4 == 0) { // right on or beside the camera's axis
                    x = small(rng);
                    y = small(rng);
                }
                int sx = 0, sy = 0, fx = 1, fy = 1;
                const bool front = t.Project(x, y, z, sx, sy);
                const bool fastFront = t.ProjectFast(x, y, z, fx, fy);
                ASSERT_EQ(front, fastFront);
                ASSERT_EQ(sx, fx) << "kind " << kind << " camera " << camera << " point " << x
                                  << "," << y << "," << z;
                ASSERT_EQ(sy, fy) << "kind " << kind << " camera " << camera << " point " << x
                                  << "," << y << "," << z;
            }
        }
    }
    EXPECT_EQ(points, 400LL * 6 * 2000);
}

// A camera looking down the z axis, so points are placed by hand: the screen offsets of the
// table are exact pixel boundaries or within a hair of them.
TEST(NonLinearProjection, FastPathOnPixelBoundaries) {
    for (int kind = 1; kind <= 5; ++kind) {
        for (int zoom : {100, 200, 1000}) {
            CViewTransform t = Identity(kind);
            t.m_nZoom = zoom;
            for (int x = -2000; x <= 2000; x += 1)
                for (int y : {0, 1, -1, 7, 500, -999}) {
                    int sx, sy, fx, fy;
                    ASSERT_EQ(t.Project(x, y, 0, sx, sy), t.ProjectFast(x, y, 0, fx, fy));
                    ASSERT_EQ(sx, fx) << kind << " " << zoom << " " << x << "," << y;
                    ASSERT_EQ(sy, fy) << kind << " " << zoom << " " << x << "," << y;
                }
        }
    }
}

// Many points at once, four to a step where the processor can: Project's pixels and answers,
// for every kind, with a remainder after the last whole step.
TEST(NonLinearProjection, ManyAtOnceGiveProjectsPixels) {
    std::mt19937 rng(77);
    std::uniform_int_distribution<int> coordinate(-3000, 3000);
    std::uniform_int_distribution<int> small(-3, 3);
    constexpr std::size_t kPoints = 4003;
    std::vector<int> x(kPoints), y(kPoints), z(kPoints), sx(kPoints), sy(kPoints);
    auto front = std::make_unique<bool[]>(kPoints);
    for (int camera = 0; camera < 150; ++camera) {
        CViewTransform t = RandomCamera(rng);
        t.m_nZoom = std::uniform_int_distribution<int>(1, 3000)(rng);
        for (std::size_t i = 0; i < kPoints; ++i) {
            const bool nearAxis = i % 4 == 1;
            x[i] = nearAxis ? small(rng) : coordinate(rng);
            y[i] = nearAxis ? small(rng) : coordinate(rng);
            z[i] = coordinate(rng);
        }
        for (int kind = 0; kind <= 5; ++kind) {
            t.m_nKind = kind;
            t.ProjectMany(x.data(), y.data(), z.data(), kPoints, sx.data(), sy.data(), front.get());
            for (std::size_t i = 0; i < kPoints; ++i) {
                int ex, ey;
                ASSERT_EQ(t.Project(x[i], y[i], z[i], ex, ey), front[i]);
                ASSERT_EQ(ex, sx[i]) << "kind " << kind << " camera " << camera << " point " << i;
                ASSERT_EQ(ey, sy[i]) << "kind " << kind << " camera " << camera << " point " << i;
            }
        }
    }
}

// The camera matrix, worked out here from its definition: each element a running sum in single
// precision, rounded after every addition, for aim points away from the scene's centre where a
// sum rounded once differs.
TEST(ViewTransform, CameraMatrixRoundsAfterEveryAddition) {
    using M = std::array<std::array<float, 4>, 4>;
    const auto product = [](const M& a, const M& b) {
        M r{};
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                float sum = 0.0f;
                for (int k = 0; k < 4; ++k)
                    sum = static_cast<float>(static_cast<double>(sum) +
                                             static_cast<double>(a[i][k]) * b[k][j]);
                r[i][j] = sum;
            }
        return r;
    };
    const auto rotZ = [](float angle) {
        const float s = static_cast<float>(std::sin(static_cast<double>(angle)));
        const float c = static_cast<float>(std::cos(static_cast<double>(angle)));
        return M{{{c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    };
    const auto rotX = [](float angle) {
        const float s = static_cast<float>(std::sin(static_cast<double>(angle)));
        const float c = static_cast<float>(std::cos(static_cast<double>(angle)));
        return M{{{1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {0, 0, 0, 1}}};
    };
    std::mt19937 rng(23);
    std::uniform_real_distribution<float> angle(-7.0f, 7.0f);
    std::uniform_int_distribution<int> coord(-1000, 1000);
    int checked = 0;
    for (int round = 0; round < 200; ++round) {
        const int ax = coord(rng), ay = coord(rng), az = coord(rng);
        const float yaw = angle(rng), pitch = angle(rng), roll = angle(rng);
        M expected = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
        expected = product(expected, M{{{1, 0, 0, 0},
                                        {0, 1, 0, 0},
                                        {0, 0, 1, 0},
                                        {static_cast<float>(-ax), static_cast<float>(-ay),
                                         static_cast<float>(-az), 1}}});
        expected = product(expected, rotZ(-yaw));
        expected = product(expected, rotX(-pitch));
        expected = product(expected, rotZ(-roll));
        CViewTransform t;
        t.SetIdentity();
        t.Translate(-ax, -ay, -az);
        t.RotateZ(-yaw);
        t.RotateX(-pitch);
        t.RotateZ(-roll);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                ASSERT_EQ(std::bit_cast<std::uint32_t>(t.m_fMatrix[i][j]),
                          std::bit_cast<std::uint32_t>(expected[i][j]))
                    << "element " << i << "," << j << " aim " << ax << "," << ay << "," << az;
                ++checked;
            }
    }
    EXPECT_EQ(checked, 200 * 16);
}

// What the mouse and the dialog buttons do to the camera, worked out by hand: angles in
// single precision after each step, integers wrapping at 32 bits.
TEST(CameraMoves, DragsStepsAndResets) {
    CameraState c;
    EXPECT_EQ(c.m_fPitch, kStartPitch);
    EXPECT_EQ(kStartPitch, static_cast<float>(3.141592 / 2)); // the float nearest 1.570796
    DragOrbit(c, 40, -20); // 40 / 400 onto the yaw, -20 / 400 off the pitch
    EXPECT_EQ(c.m_fYaw, 0.1f);
    EXPECT_EQ(c.m_fPitch, static_cast<float>(static_cast<double>(kStartPitch) + 0.05));
    DragDistance(c, -7);
    EXPECT_EQ(c.m_nDistance, 986);
    c.m_nDistance = 2147483600;
    DragDistance(c, 100); // wraps as the 32-bit arithmetic does
    EXPECT_EQ(c.m_nDistance, static_cast<int>(2147483600u + 200u));

    c = CameraState{};
    StepAngle(c, CameraAngle::Roll, -1);
    EXPECT_EQ(c.m_fRoll, -0.2f);
    StepAngle(c, CameraAngle::Yaw, +1);
    StepAngle(c, CameraAngle::Yaw, +1);
    EXPECT_EQ(c.m_fYaw, static_cast<float>(static_cast<double>(0.2f) + static_cast<double>(0.2f)));
    StepDistance(c, -1);
    EXPECT_EQ(c.m_nDistance, 950);
    c.m_nProjection = PK_SPH_EQUAL_AREA;
    c.m_nZoom = 250;
    ResetPosition(c);
    EXPECT_EQ(c.m_fYaw, 0.0f);
    EXPECT_EQ(c.m_fRoll, 0.0f);
    EXPECT_EQ(c.m_fPitch, kStartPitch);
    EXPECT_EQ(c.m_nDistance, 1000);
    EXPECT_EQ(c.m_nProjection, PK_SPH_EQUAL_AREA); // the lens is not the position's
    EXPECT_EQ(c.m_nZoom, 250);
    ResetLens(c);
    EXPECT_EQ(c.m_nProjection, PK_LINEAR);
    EXPECT_EQ(c.m_nZoom, 250);

    CScena s;
    s.m_center = Vertex{10, 20, 30, 0, 0, false, nullptr};
    s.m_aim = s.m_center;
    StepAim(s.m_aim, 0, -1);
    StepAim(s.m_aim, 2, +1);
    EXPECT_EQ(s.m_aim.x, -20);
    EXPECT_EQ(s.m_aim.z, 60);
    ResetAim(s);
    EXPECT_EQ(s.m_aim.x, 10);
    EXPECT_EQ(s.m_aim.z, 30);
}
