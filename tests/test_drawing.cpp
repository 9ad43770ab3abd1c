// Curved edge chains, scene drawing and frame composition on the recording surface.
#include "TestUtil.h"
#include "load/SceneFile.h"
#include "scene/draw/Reference.h"

#include "scene/Scena.h"
#include "scene/draw/Curve.h"
#include "scene/draw/DepthOrder.h"
#include "surface/RecordingSurface.h"
#include "transform/Numeric.h"
#include "view/DrawFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <random>

namespace {

CViewTransform Camera(int kind, int zoom = 200) {
    CViewTransform t;
    t.m_nCenterX = 400;
    t.m_nCenterY = 300;
    t.m_nDistance = 1000;
    t.m_nKind = kind;
    t.m_nZoom = zoom;
    return t;
}

Vertex Projected(const CViewTransform& t, int x, int y, int z) {
    Vertex v{x, y, z, 0, 0, false, nullptr};
    v.bInFront = t.Project(x, y, z, v.sx, v.sy);
    return v;
}

std::vector<std::pair<int, int>> Chain(const CViewTransform& t, Vertex a, Vertex b) {
    Vertex* first = NewChainVertex(a);
    first->pNext = NewChainVertex(b);
    g_pCurveTransform = &t;
    reference::SubdivideEdge(first, first->pNext);
    std::vector<std::pair<int, int>> points;
    for (Vertex* v = first; v; v = v->pNext)
        points.emplace_back(v->sx, v->sy);
    FreeChain(first);
    return points;
}

using Points = std::vector<std::pair<int, int>>;

int CountPrefix(const std::vector<std::string>& ops, const std::string& prefix) {
    return static_cast<int>(std::count_if(
        ops.begin(), ops.end(), [&](const std::string& s) { return s.rfind(prefix, 0) == 0; }));
}

std::unique_ptr<CScena> SceneFrom(const std::string& name, const std::string& text) {
    auto s = std::make_unique<CScena>();
    TempFile f(name, text);
    EXPECT_EQ(LoadSceneFile(*s, f.c_str()), LoadOutcome::Loaded);
    return s;
}

} // namespace

TEST(Subdivision, CylindricalWorkedChains) {
    const CViewTransform t = Camera(PK_CYL_HORIZONTAL);
    EXPECT_EQ(
        Chain(t, Projected(t, -1000, 500, 0), Projected(t, 1000, 500, 0)),
        (Points{
            {243, 230}, {308, 211}, {352, 203}, {400, 200}, {448, 203}, {492, 211}, {557, 230}}));
    EXPECT_EQ(Chain(t, Projected(t, -1000, 0, 0), Projected(t, 1000, 0, 0)),
              (Points{{243, 300}, {557, 300}}));
    EXPECT_EQ(Chain(t, Projected(t, 0, -1000, 0), Projected(t, 0, 1000, 0)),
              (Points{{400, 500}, {400, 100}}));
}

TEST(Subdivision, NothingInsertedForNeighboursOrAMidpointOnAnEnd) {
    const CViewTransform t = Camera(PK_SPH_EQUIDISTANT, 100000);
    EXPECT_EQ(Chain(t, Projected(t, 0, 0, 0), Projected(t, 1, 0, 0)).size(), 2u);
    // Midpoint of (-3,0,0) and (0,0,0) is (-1,0,0): with a huge zoom every point is far apart
    // on the screen, so the chain shows whether the midpoint was -1 (straight line, none).
    const auto chain = Chain(t, Projected(t, -3, 0, 0), Projected(t, 0, 0, 0));
    EXPECT_EQ(chain.size(), 2u);
}

TEST(DrawScene, TriangleWithoutSubdivisionIsAClosedFourPointPolygon) {
    auto s = SceneFrom("t.dat", "1 3 1\n0 0 0\n1 0 0\n0 0 1000\n1 2 3\n");
    // Seen from far away the sides are shorter than a pixel's turn: no midpoint.
    CViewTransform t = Camera(PK_SPH_EQUIDISTANT, 1);
    s->ProjectAll(t);
    RecordingSurface dc;
    s->DrawScene(&dc, DT_OUTLINES, t);
    ASSERT_EQ(dc.m_ops.size(), 1u);
    const std::string& op = dc.m_ops[0];
    EXPECT_EQ(std::count(op.begin(), op.end(), ','), 4) << op; // four points
    EXPECT_NE(op.find("pen=#00ff00/1 brush=none"), std::string::npos) << op;
}

TEST(DrawScene, NonLinearOutlinesSkipFacesWithNoCornerInFront) {
    // Face 1 lies wholly behind the camera, face 2 in front.
    auto s = SceneFrom(
        "b.dat",
        "1 6 2\n0 0 -1000\n100 0 -1000\n0 100 -1000\n0 0 0\n100 0 0\n0 100 0\n1 2 3\n4 5 6\n");
    CViewTransform t = Camera(PK_SPH_ORTHOGRAPHIC);
    t.m_nDistance = 500;
    s->ProjectAll(t);
    RecordingSurface dc;
    s->DrawScene(&dc, DT_OUTLINES, t);
    EXPECT_EQ(CountPrefix(dc.m_ops, "Polygon"), 1);
    // Under the linear projection every face is outlined.
    RecordingSurface linear;
    t.m_nKind = PK_LINEAR;
    s->ProjectAll(t);
    s->DrawScene(&linear, DT_OUTLINES, t);
    EXPECT_EQ(CountPrefix(linear.m_ops, "Polygon"), 2);
    EXPECT_EQ(linear.m_ops[0].find("Polygon"), 0u);
}

TEST(DrawScene, LongChainsAreCutAtOneHundredPoints) {
    // A skew quadrilateral whose sides pass around the eye under the horizontal cylinder:
    // they bend a lot and the chain grows past the point buffer. (The fifth vertex only fixes
    // the scale at 1.)
    auto s = SceneFrom("w.dat", "1 5 1\n-520 -494 802\n306 -934 -586\n-362 946 -70\n594 694 -20\n"
                                "1000 0 0\n1 2 3 4\n");
    CViewTransform t = Camera(PK_CYL_HORIZONTAL, 1564);
    t.m_nDistance = 269;
    s->ProjectAll(t);
    // The whole chain, built the same way.
    const Face& f = *s->m_pFaces;
    std::vector<Vertex*> c = {NewChainVertex(*f.pV0), NewChainVertex(*f.pV1),
                              NewChainVertex(*f.pV2), NewChainVertex(*f.pV3),
                              NewChainVertex(*f.pV0)};
    for (int i = 0; i < 4; ++i)
        c[i]->pNext = c[i + 1];
    g_pCurveTransform = &t;
    for (int i = 0; i < 4; ++i)
        reference::SubdivideEdge(c[i], c[i + 1]);
    std::string expected = "Polygon";
    int total = 0;
    for (Vertex* v = c[0]; v; v = v->pNext, ++total)
        if (total < 100)
            expected += " " + std::to_string(v->sx) + "," + std::to_string(v->sy);
    FreeChain(c[0]);
    ASSERT_GT(total, 100);
    RecordingSurface dc;
    s->DrawScene(&dc, DT_OUTLINES, t);
    ASSERT_EQ(dc.m_ops.size(), 1u);
    EXPECT_EQ(dc.m_ops[0], expected + " pen=#00ff00/1 brush=none");
}

TEST(DrawScene, FillColoursByColourBackgroundAndShade) {
    auto s = SceneFrom("f.dat", "1 3 1\n0 0 0\n1 0 0\n0 1 0\n1 2 3\n");
    CViewTransform t = Camera(PK_LINEAR);
    s->ProjectAll(t);
    struct Case {
        int colour, background, shade;
        const char* pen;
        const char* brush;
    } cases[] = {
        {0, 0, 55, "#969696", "#373737"},  {0, 1, 55, "#969696", "#696969"},
        {3, 1, 230, "#0000ff", "#3232ff"}, {1, 1, 200, "#00ff00", "#32fa32"},
        {2, 0, 255, "#ff0000", "#ff0000"}, {7, 0, 100, "#969696", "#646464"},
        {1, 5, 100, "#00ff00", "#006400"},
    };
    for (const auto& c : cases) {
        DepthEntry entry{1.0f, s->m_pFaces, c.shade, nullptr};
        s->m_pDepthList = &entry;
        s->m_nColour = c.colour;
        s->m_nBackground = c.background;
        RecordingSurface dc;
        s->DrawScene(&dc, DT_FILLED, t);
        s->m_pDepthList = nullptr;
        ASSERT_EQ(dc.m_ops.size(), 1u);
        EXPECT_NE(dc.m_ops[0].find(std::string("pen=") + c.pen + "/1 brush=" + c.brush),
                  std::string::npos)
            << dc.m_ops[0];
    }
}

TEST(DrawScene, EmptyDepthListDrawsNothingAndRestoresThePen) {
    auto s = SceneFrom("f.dat", "1 3 1\n0 0 0\n1 0 0\n0 1 0\n1 2 3\n");
    CViewTransform t = Camera(PK_LINEAR);
    RecordingSurface dc;
    CPen mine(PS_SOLID, 2, 0x123456);
    dc.SelectObject(&mine);
    s->DrawScene(&dc, DT_FILLED, t);
    s->DrawScene(&dc, 9, t);
    EXPECT_TRUE(dc.m_ops.empty());
    EXPECT_EQ(&dc.CurrentPen(), &mine);
}

namespace {

struct FrameFixture : ::testing::Test {
    void SetUp() override {
        g_nScreenWidth = 801;
        g_nScreenHeight = 601;
    }
    FrameBrushes brushes;
};

std::vector<std::string> Frame(CameraState& camera, CScena& scene, bool aim, bool readout,
                               bool lens) {
    RecordingSurface dc;
    DrawFrame(&dc, camera, scene, aim, readout, lens);
    return dc.m_ops;
}

} // namespace

TEST_F(FrameFixture, BackgroundCentreAndDistanceFloor) {
    auto s = SceneFrom("l.dat", "0 2 1\n0 0 0\n1 0 0\n1 2\n");
    CameraState camera;
    camera.m_nDistance = 4;
    camera.m_nModel = 2; // a line model is drawn as edges whatever the model mode
    const auto ops = Frame(camera, *s, false, true, false);
    EXPECT_EQ(camera.m_nDistance, 10);
    EXPECT_EQ(g_viewTransform.m_nCenterX, 400);
    EXPECT_EQ(g_viewTransform.m_nCenterY, 300);
    ASSERT_GE(ops.size(), 3u);
    EXPECT_EQ(ops[0], "Rectangle 0,0 801,601 pen=#000000/1 brush=#000000");
    EXPECT_EQ(ops[1].rfind("MoveTo", 0), 0u);
    EXPECT_EQ(ops[2].rfind("LineTo", 0), 0u);
    EXPECT_EQ(ops.back(), "TextOut 400,5 \"vzdialenosť: 10\" #00ff00 transparent");
    s->m_nBackground = 1;
    EXPECT_EQ(Frame(camera, *s, false, false, false)[0],
              "Rectangle 0,0 801,601 pen=#000000/1 brush=#ffffff");
}

TEST_F(FrameFixture, ReadoutTexts) {
    auto s = SceneFrom("l.dat", "0 2 1\n0 0 0\n1 0 0\n1 2\n");
    CameraState camera;
    camera.m_fYaw = -1.005f;
    camera.m_fRoll = 12.3456f;
    const auto ops = Frame(camera, *s, false, true, false);
    const std::vector<std::string> tail(ops.end() - 4, ops.end());
    EXPECT_EQ(tail, (std::vector<std::string>{
                        "TextOut 5,5 \"YAU(azimut): -1.00\" #00ff00 transparent",
                        "TextOut 150,5 \"PITCH(zenit): 1.57\" #00ff00 transparent",
                        "TextOut 300,5 \"ROLL: 12.35\" #00ff00 transparent",
                        "TextOut 400,5 \"vzdialenosť: 1000\" #00ff00 transparent"}));
}

TEST_F(FrameFixture, EyePositionAtTheStart) {
    CameraState camera;
    Vertex aim{};
    int x, y, z;
    EyePosition(camera, aim, x, y, z);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 999);
    EXPECT_EQ(z, 0);
}

TEST_F(FrameFixture, LensOutlineRadii) {
    auto s = SceneFrom("l.dat", "0 2 1\n0 0 0\n1 0 0\n1 2\n");
    struct Case {
        int zoom, kind;
        std::vector<std::string> ops;
    } cases[] = {
        {200,
         1,
         {"MoveTo 86,0", "LineTo 86,601 pen=#0000ff/2", "MoveTo 714,0",
          "LineTo 714,601 pen=#0000ff/2"}},
        {200,
         2,
         {"MoveTo 0,-14", "LineTo 801,-14 pen=#0000ff/2", "MoveTo 0,614",
          "LineTo 801,614 pen=#0000ff/2"}},
        {200, 3, {"Ellipse 86,-14 714,614 pen=#0000ff/2 brush=none"}},
        {200, 4, {"Ellipse 118,18 682,582 pen=#0000ff/2 brush=none"}},
        {200, 5, {"Ellipse 200,100 600,500 pen=#0000ff/2 brush=none"}},
        {300, 3, {"Ellipse -71,-171 871,771 pen=#0000ff/2 brush=none"}},
        {300, 4, {"Ellipse -24,-124 824,724 pen=#0000ff/2 brush=none"}},
        {300, 5, {"Ellipse 100,0 700,600 pen=#0000ff/2 brush=none"}},
        {212,
         1,
         {"MoveTo 68,0", "LineTo 68,601 pen=#0000ff/2", "MoveTo 732,0",
          "LineTo 732,601 pen=#0000ff/2"}},
        {200, 9, {"Ellipse -228,-328 1028,928 pen=#0000ff/2 brush=none"}}, // 200 * pi
        {200, 0, {}},
        {200, 10, {}},
    };
    for (const auto& c : cases) {
        CameraState camera;
        camera.m_nZoom = c.zoom;
        camera.m_nProjection = c.kind;
        const auto without = Frame(camera, *s, false, false, false);
        const auto with = Frame(camera, *s, false, false, true);
        const std::vector<std::string> lens(with.begin() + static_cast<long>(without.size()),
                                            with.end());
        EXPECT_EQ(lens, c.ops) << "zoom " << c.zoom << " kind " << c.kind;
    }
}

TEST_F(FrameFixture, AimOverlayDrawsAxesLettersAndMarker) {
    auto s = SceneFrom("l.dat", "0 2 1\n0 0 0\n1000 0 0\n1 2\n");
    CameraState camera;
    const auto without = Frame(camera, *s, false, false, false);
    const auto with = Frame(camera, *s, true, false, false);
    const std::vector<std::string> overlay(with.begin() + static_cast<long>(without.size()),
                                           with.end());
    // Aim (500, 0, 0) at the centre; the axes pass through the model origin, to its left.
    // The y axis runs along the viewing direction, so its ends differ in depth only.
    EXPECT_EQ(overlay,
              (std::vector<std::string>{"MoveTo 284,300", "LineTo 350,300 pen=#ff0000/2",
                                        "TextOut 350,300 \"x\" #ff0000 transparent",
                                        "MoveTo 329,300", "LineTo 300,300 pen=#ff0000/2",
                                        "TextOut 300,300 \"y\" #ff0000 transparent",
                                        "MoveTo 317,333", "LineTo 317,267 pen=#ff0000/2",
                                        "TextOut 317,267 \"z\" #ff0000 transparent",
                                        "Ellipse 396,296 404,304 pen=#ffff00/5 brush=#ffffff"}));
}

// Sides shared between faces are subdivided once per frame, and polygons are made ahead; the
// drawing must be exactly what making every face's and edge's own chain when drawn gives.
TEST(DrawScene, SharedSidesGiveExactlyTheChainsOfEachFace) {
    std::mt19937 rng(5);
    const std::string scenes[] = {SourcePath("data/dom.dat"), SourcePath("data/dom-drot.dat"),
                                  SourcePath("data/kocka.asc")};
    for (const std::string& path : scenes) {
        CScena s;
        ASSERT_EQ(LoadSceneFile(s, path), LoadOutcome::Loaded);
        for (int round = 0; round < 60; ++round) {
            CViewTransform t =
                Camera(static_cast<int>(rng() % 8), 50 + static_cast<int>(rng() % 2000));
            t.m_nDistance = 10 + static_cast<int>(rng() % 3000);
            t.RotateZ(static_cast<float>(rng() % 6283) / 1000.0f);
            t.RotateX(static_cast<float>(rng() % 6283) / 1000.0f);
            s.ProjectAll(t);
            s.BuildDepthList(static_cast<int>(rng() % 4001) - 2000,
                             static_cast<int>(rng() % 4001) - 2000,
                             static_cast<int>(rng() % 4001) - 2000);
            for (int type : {DT_EDGES, DT_OUTLINES, DT_FILLED}) {
                if ((type == DT_EDGES) != (s.m_bSurface == 0))
                    continue;
                RecordingSurface fast, reference;
                s.DrawScene(&fast, type, t);
                s.DrawSceneByChains(&reference, type, t);
                ASSERT_EQ(fast.m_ops, reference.m_ops)
                    << path << " round " << round << " type " << type;
            }
        }
    }
}

// A straight side is kept as its two points unless its second point's row is the least int,
// which marks a chain kept in a list; such sides are drawn as every face's own chain too.
TEST(DrawScene, SharedSidesWithAnEndOnTheLeastRow) {
    auto s = SceneFrom("grid.dat", GridMesh(12));
    for (int kind = PK_CYL_HORIZONTAL; kind <= PK_SPH_ORTHOGRAPHIC; ++kind) {
        // Sides a fraction of a pixel long, so that many midpoints fall on their first end.
        CViewTransform t = Camera(kind, 40);
        t.m_nDistance = 2000;
        s->ProjectAll(t);
        int k = 0;
        for (Vertex* v = s->m_pVertices; v; v = v->pNext, ++k)
            if (k % 7 == 3)
                v->sy = INT32_MIN; // as a point projected far off the picture may be
        s->BuildDepthList(0, 0, -3000);
        for (int type : {DT_OUTLINES, DT_FILLED}) {
            RecordingSurface fast, reference;
            s->DrawScene(&fast, type, t);
            s->DrawSceneByChains(&reference, type, t);
            ASSERT_EQ(fast.m_ops, reference.m_ops) << "kind " << kind << " type " << type;
        }
    }
}

// The same on a mesh large enough for the work to be split between two threads.
TEST(DrawScene, SharedSidesOnALargeMesh) {
    auto s = SceneFrom("big.dat", GridMesh(100)); // enough vertices to split the projection too
    for (int kind : {0, 1, 2, 3, 4, 5, 6, 7, int{PK_FISHEYE_FULL}}) {
        SCOPED_TRACE("projection " + std::to_string(kind));
        CViewTransform t = Camera(kind, 400);
        t.m_nDistance = 300;
        s->ProjectAll(t);
        for (const Vertex* v = s->m_pVertices; v; v = v->pNext) {
            int sx, sy;
            ASSERT_EQ(t.Project(v->x, v->y, v->z, sx, sy), v->bInFront);
            ASSERT_EQ(sx, v->sx);
            ASSERT_EQ(sy, v->sy);
        }
        // Filled, with the sides listed by the depth list for the drawing or by the drawing;
        // each way first in turn, so that a drawing that subdivided some sides or none would
        // be left with the last kind's chains, and show.
        for (const bool listedAhead : {kind % 2 == 0, kind % 2 != 0}) {
            s->BuildDepthList(0, 0, -700, listedAhead ? &t : nullptr);
            RecordingSurface fast, reference;
            s->DrawScene(&fast, DT_FILLED, t);
            s->DrawSceneByChains(&reference, DT_FILLED, t);
            ASSERT_EQ(fast.m_ops, reference.m_ops) << "kind " << kind << " listed " << listedAhead;
        }
        RecordingSurface fast, reference;
        s->DrawScene(&fast, DT_OUTLINES, t);
        s->DrawSceneByChains(&reference, DT_OUTLINES, t);
        ASSERT_EQ(fast.m_ops, reference.m_ops) << "kind " << kind << " outlines";
    }
}

// The turn test decided from exact geometry against its literal single-precision form: every
// pair of short steps, random long ones, and steps whose turn lies at the threshold.
TEST(Subdivision, FastTurnTestMatchesTheLiteralOne) {
    // Step pairs: every small one, random ones of every size, and turns near the threshold.
    std::vector<std::array<int, 4>> steps;
    for (int a = -6; a <= 6; ++a)
        for (int b = -6; b <= 6; ++b)
            for (int c = -6; c <= 6; ++c)
                for (int d = -6; d <= 6; ++d)
                    steps.push_back({a, b, c, d});
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> step(-3000, 3000);
    std::uniform_int_distribution<int> any(INT32_MIN, INT32_MAX);
    std::uniform_real_distribution<double> turn(0.0999, 0.1001);
    for (int i = 0; i < 200000; ++i) {
        steps.push_back({step(rng), step(rng), step(rng), step(rng)});
        steps.push_back({any(rng), any(rng), any(rng), any(rng)});
        // A second step turned from the first by an angle whose chord is near 0.1.
        const double angle = 2.0 * std::asin(turn(rng) / 2.0);
        const double len = std::uniform_real_distribution<double>(5.0, 5000.0)(rng);
        const double dir = std::uniform_real_distribution<double>(-3.2, 3.2)(rng);
        steps.push_back({static_cast<int>(std::lround(len * std::cos(dir))),
                         static_cast<int>(std::lround(len * std::sin(dir))),
                         static_cast<int>(std::lround(len * std::cos(dir + angle))),
                         static_cast<int>(std::lround(len * std::sin(dir + angle)))});
    }
    // The same steps as points for DecideTurns: from the origin to the midpoint, and on.
    const std::size_t n = steps.size();
    std::vector<int> sx(n), sy(n), firstSx(n, 0), firstSy(n, 0), secondSx(n), secondSy(n);
    std::vector<bool> literal(n);
    for (std::size_t i = 0; i < n; ++i) {
        const auto [a, b, c, d] = steps[i];
        literal[i] = reference::KeepsMidpoint(a, b, c, d);
        ASSERT_EQ(literal[i], KeepsMidpointFast(a, b, c, d))
            << a << "," << b << " " << c << "," << d;
        sx[i] = a, sy[i] = b, secondSx[i] = WrapAdd(a, c), secondSy[i] = WrapAdd(b, d);
    }
    std::vector<std::uint8_t> keeps(n);
    for (const int lanes : LaneWidths()) {
        {
            const LaneLimit limit(lanes);
            DecideTurns(n, sx.data(), sy.data(), firstSx.data(), firstSy.data(), secondSx.data(),
                        secondSy.data(), keeps.data());
        }
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_EQ(literal[i], keeps[i] == 1)
                << "by " << lanes << ": " << steps[i][0] << "," << steps[i][1] << " " << steps[i][2]
                << "," << steps[i][3];
    }
}

// On a mesh large enough for the entries to be made on two threads, they still arrive in the
// order of the faces, and the list is what inserting them one by one gives. A scene drawn
// once gives back its sorting work's pages after each order: its list and drawing are the
// same, and so is the next order, made in those pages.
TEST(BuildDepthList, LargeMeshArrivesInFaceOrder) {
    auto s = SceneFrom("big.dat", GridMesh(100));
    CViewTransform t = Camera(PK_LINEAR, 400);
    s->ProjectAll(t);
    const std::array<int, 3> eyes[] = {{0, 0, -700}, {300, -200, 900}, {0, 0, 0}};
    std::vector<std::string> kept[3]; // the drawings of a scene that keeps its pages
    for (const bool once : {false, true})
        for (int e = 0; e < 3; ++e) {
            const std::array<int, 3>& eye = eyes[e];
            s->m_bDrawnOnce = once;
            s->BuildDepthList(eye[0], eye[1], eye[2]);
            RecordingSurface drawn;
            s->DrawScene(&drawn, DT_FILLED, t);
            if (!once)
                kept[e] = drawn.m_ops;
            else
                ASSERT_EQ(drawn.m_ops, kept[e]) << "eye " << e;
            std::vector<DepthEntry*> listed;
            for (DepthEntry* d = s->m_pDepthList; d; d = d->pNext)
                listed.push_back(d);
            ASSERT_GT(listed.size(), 8192u);
            DepthEntry* first = *std::min_element(listed.begin(), listed.end());
            std::vector<DepthEntry> arrivals(listed.size());
            for (DepthEntry* d : listed)
                arrivals[static_cast<std::size_t>(d - first)] = *d;
            for (std::size_t i = 1; i < arrivals.size(); ++i)
                ASSERT_LT(arrivals[i - 1].pFace, arrivals[i].pFace);
            DepthEntry* head =
                reference::LinkDepthOrderByInsertion(arrivals.data(), arrivals.size());
            for (DepthEntry* d : listed) {
                ASSERT_EQ(head->pFace, d->pFace);
                ASSERT_EQ(head->nShade, d->nShade);
                head = head->pNext;
            }
        }
}

// A side table built while loading, in another scene object, and handed over with the model
// draws what a table built by the first frame draws.
TEST(DrawScene, SidesBuiltWhileLoadingDrawTheSame) {
    for (const char* file : {"data/dom.dat", "data/dom-drot.dat"}) {
        SCOPED_TRACE(file);
        CScena fresh, shown, loaded;
        ASSERT_EQ(LoadSceneFile(fresh, SourcePath(file)), LoadOutcome::Loaded);
        ASSERT_EQ(LoadSceneFile(loaded, SourcePath(file)), LoadOutcome::Loaded);
        loaded.PrepareSides();
        ASSERT_EQ(LoadSceneFile(shown, SourcePath("data/kocka.asc")), LoadOutcome::Loaded);
        shown.TakeModelFrom(loaded);
        EXPECT_TRUE(shown.SidesPrepared());
        for (int kind : {PK_CYL_VERTICAL, PK_SPH_EQUIDISTANT}) {
            const CViewTransform t = Camera(kind, 200);
            for (CScena* s : {&fresh, &shown}) {
                s->ProjectAll(t);
                s->BuildDepthList(0, 0, -1000);
            }
            for (int type : {DT_OUTLINES, DT_FILLED}) {
                RecordingSurface a, b;
                fresh.DrawScene(&a, fresh.m_bSurface ? type : DT_EDGES, t);
                shown.DrawScene(&b, shown.m_bSurface ? type : DT_EDGES, t);
                EXPECT_EQ(a.m_ops, b.m_ops) << "kind " << kind << " type " << type;
            }
        }
    }
}
