// Camera matrix and the six projections against worked examples.
#include "TestUtil.h"
#include "scene/Scena.h"
#include "transform/CameraState.h"
#include "transform/Numeric.h"
#include "transform/ViewTransform.h"
#include "view/CameraMoves.h"

#include <gtest/gtest.h>

#include <algorithm>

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
    for (int kind : {8, -1, 1000}) {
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

// The fast projections must give Project's pixel and answer for every point, one at a time
// (ProjectFast) and many at once (ProjectMany, at every step width the processor has); asked
// for the camera points too, ProjectMany gives the same and CameraPoint's points.
::testing::AssertionResult FastPathsGiveProjectsPixels(const CViewTransform& t,
                                                       const std::vector<int>& x,
                                                       const std::vector<int>& y,
                                                       const std::vector<int>& z) {
    const std::size_t n = x.size();
    std::vector<int> mx(n), my(n), cx(n), cy(n);
    std::vector<double> camera(3 * n);
    auto front = std::make_unique<bool[]>(n);
    auto cameraFront = std::make_unique<bool[]>(n);
    for (const int lanes : LaneWidths()) {
        {
            const LaneLimit limit(lanes);
            t.ProjectMany(x.data(), y.data(), z.data(), n, mx.data(), my.data(), front.get());
            t.ProjectMany(x.data(), y.data(), z.data(), n, cx.data(), cy.data(), cameraFront.get(),
                          camera.data());
        }
        for (std::size_t i = 0; i < n; ++i) {
            float X, Y, Z;
            t.CameraPoint(x[i], y[i], z[i], X, Y, Z);
            const auto same = [](double a, float b) {
                return a == b || (std::isnan(a) && std::isnan(b));
            };
            if (cx[i] != mx[i] || cy[i] != my[i] || cameraFront[i] != front[i] ||
                !same(camera[3 * i], X) || !same(camera[3 * i + 1], Y) ||
                !same(camera[3 * i + 2], Z))
                return ::testing::AssertionFailure()
                       << "point " << i << " (" << x[i] << "," << y[i] << "," << z[i] << ") by "
                       << lanes << " with camera points: " << cx[i] << "," << cy[i] << ", camera "
                       << camera[3 * i] << "," << camera[3 * i + 1] << "," << camera[3 * i + 2]
                       << " against " << X << "," << Y << "," << Z;
        }
        for (std::size_t i = 0; i < n; ++i) {
            int sx = 0, sy = 0, fx = 1, fy = 1;
            const bool literal = t.Project(x[i], y[i], z[i], sx, sy);
            const bool fast = t.ProjectFast(x[i], y[i], z[i], fx, fy);
            if (fast != literal || front[i] != literal || fx != sx || fy != sy || mx[i] != sx ||
                my[i] != sy)
                return ::testing::AssertionFailure()
                       << "point " << i << " (" << x[i] << "," << y[i] << "," << z[i] << ") zoom "
                       << t.m_nZoom << ": Project " << sx << "," << sy
                       << (literal ? " in front" : "") << ", ProjectFast " << fx << "," << fy
                       << (fast ? " in front" : "") << ", ProjectMany by " << lanes << " " << mx[i]
                       << "," << my[i] << (front[i] ? " in front" : "");
        }
    }
    return ::testing::AssertionSuccess();
}

class FastProjection : public ::testing::TestWithParam<int> {};

const char* const kKindNames[] = {
    "Linear",    "CylindricalHorizontal", "CylindricalVertical", "Equidistant",
    "EqualArea", "Orthographic",          "Equirectangular",     "Stereographic"};

INSTANTIATE_TEST_SUITE_P(EveryKind, FastProjection, ::testing::Range(0, 8),
                         [](const auto& info) { return std::string(kKindNames[info.param]); });

// Defined results for broken cameras, and the fast projections give the same ones: a NaN or
// infinite turn, a matrix set by hand to huge values, a huge zoom and centre.
TEST_P(FastProjection, HugeAndNonFiniteInputsStayDefined) {
    const int kind = GetParam();
    std::vector<CViewTransform> cameras;
    for (float roll : {NAN, INFINITY, 0.3f}) {
        CViewTransform t = Identity(kind);
        t.RotateZ(0.4f);
        t.RotateX(1.1f);
        t.RotateZ(roll);
        cameras.push_back(t);
    }
    CViewTransform big = Identity(kind);
    big.m_fMatrix[0][0] = big.m_fMatrix[1][1] = big.m_fMatrix[2][2] = 3e29f;
    cameras.push_back(big);
    big.m_fMatrix[0][0] = big.m_fMatrix[1][1] = big.m_fMatrix[2][2] = 3e37f;
    cameras.push_back(big);
    CViewTransform far = Identity(kind);
    far.m_nZoom = 2000000000;
    far.m_nCenterX = 2147483647;
    cameras.push_back(far);
    for (const CViewTransform& t : cameras) {
        EXPECT_TRUE(FastPathsGiveProjectsPixels(t, {1, 1000, -700, 0}, {2, -1000, 5, 0},
                                                {3, 1000, -20, -1000}));
        // Four of the same point at a time as well.
        EXPECT_TRUE(FastPathsGiveProjectsPixels(
            t, {1000, 1000, 1000, 1000}, {-1000, -1000, -1000, -1000}, {1000, 1000, 1000, 1000}));
    }
}

// Where the fast projection is closest to its margins: a large zoom, and points just beside
// the axis on the far side (x < 0, y near 0), where Project's PROJ_PI falls short of pi.
TEST_P(FastProjection, AtLargeZoomBesideTheAxis) {
    for (int zoom : {20000, 73268, 300000, 1 << 20}) {
        CViewTransform t = Identity(GetParam());
        t.m_nZoom = zoom;
        std::vector<int> xs, ys, zs;
        for (int x = -3000; x <= 40; x += 1)
            for (int y = -2; y <= 2; ++y)
                for (int z : {-999, -500, -37, 38, 600}) {
                    xs.push_back(x);
                    ys.push_back(y);
                    zs.push_back(z);
                }
        ASSERT_TRUE(FastPathsGiveProjectsPixels(t, xs, ys, zs));
    }
}

// Random cameras and zooms, with a quarter of the points right on or beside the camera's axis,
// beside and behind the eye, and a remainder after the last step of four.
TEST_P(FastProjection, OnRandomCameras) {
    std::mt19937 rng(20261215 + GetParam());
    std::uniform_int_distribution<int> coordinate(-3000, 3000);
    std::uniform_int_distribution<int> small(-3, 3);
    const int zooms[] = {1, 37, 200, 1234, 40000, 1 << 20, (1 << 20) + 1, -5};
    constexpr std::size_t kPoints = 4003;
    std::vector<int> x(kPoints), y(kPoints), z(kPoints);
    for (int camera = 0; camera < 400; ++camera) {
        CViewTransform t = RandomCamera(rng);
        t.m_nKind = GetParam();
        t.m_nZoom = camera % 2 ? zooms[camera / 2 % std::size(zooms)]
                               : std::uniform_int_distribution<int>(1, 3000)(rng);
        // The panoramas' own zoom, a fraction, on some cameras (the others take the zoom).
        if (IsPanoramaKind(GetParam()) && camera % 3 == 0)
            t.m_dPanoramaZoom = std::uniform_real_distribution<double>(0.5, 5000.0)(rng);
        for (std::size_t i = 0; i < kPoints; ++i) {
            const bool nearAxis = i % 4 == 1;
            x[i] = nearAxis ? small(rng) : coordinate(rng);
            y[i] = nearAxis ? small(rng) : coordinate(rng);
            z[i] = coordinate(rng);
        }
        ASSERT_TRUE(FastPathsGiveProjectsPixels(t, x, y, z)) << "camera " << camera;
    }
}

// A camera looking down the z axis, so points are placed by hand: the screen offsets of the
// table are exact pixel boundaries or within a hair of them.
TEST_P(FastProjection, OnPixelBoundaries) {
    for (int zoom : {100, 200, 1000}) {
        CViewTransform t = Identity(GetParam());
        t.m_nZoom = zoom;
        std::vector<int> xs, ys, zs;
        for (int x = -2000; x <= 2000; x += 1)
            for (int y : {0, 1, -1, 7, 500, -999}) {
                xs.push_back(x);
                ys.push_back(y);
                zs.push_back(0);
            }
        ASSERT_TRUE(FastPathsGiveProjectsPixels(t, xs, ys, zs));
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

// The equality tests of the many-at-once paths run every step width this processor has; a
// width it lacks shows here as a skipped test, so that a narrower run is never silent.
class LaneWidth : public ::testing::TestWithParam<int> {};

TEST_P(LaneWidth, IsCheckedOnThisProcessor) {
    const int lanes = GetParam();
    if (lanes > ProjectManyLanes())
        GTEST_SKIP() << "no " << lanes << "-lane path on this processor: the fast paths' "
                     << "equality tests ran without it";
    const std::vector<int> widths = LaneWidths();
    EXPECT_NE(std::find(widths.begin(), widths.end(), lanes), widths.end());
}

INSTANTIATE_TEST_SUITE_P(ManyAtOnce, LaneWidth, ::testing::Values(8, 4, 1),
                         [](const auto& info) { return std::to_string(info.param) + "Lanes"; });
