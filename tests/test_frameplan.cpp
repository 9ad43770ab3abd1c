// The frame as a plan, its routes, and the one switch to the references: a whole frame drawn
// the straightforward way is the picture every fast path must give.
#include "FrameUtil.h"
#include "Goldens.h"
#include "TestUtil.h"
#include "bench/MeshGen.h"

#include "render/RenderJob.h"
#include "scene/draw/FramePlan.h"
#include "scene/draw/Route.h"
#include "surface/RecordingSurface.h"
#include "transform/ReferenceFrames.h"

#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <string>

namespace {

// The reference switch held on while it lives.
class References {
public:
    References() { SetReferenceFrames(true); }
    ~References() { SetReferenceFrames(false); }
    References(const References&) = delete;
    References& operator=(const References&) = delete;
};

// The overlays' text needs fonts, which only a GUI application has (no display is used).
class TextFonts {
public:
    TextFonts() {
        if (QCoreApplication::instance())
            return;
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        m_app = std::make_unique<QGuiApplication>(m_argc, m_argv);
    }

private:
    int m_argc = 1;
    char m_name[5] = "test";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QGuiApplication> m_app;
};

struct Pictures {
    std::string svg;
    QImage png;
};

// A frame of `scene` drawn as vidorama-render draws it, to SVG and to the raster.
Pictures Draw(const std::string& scene, const std::string& args) {
    Pictures p;
    for (const char* out : {"f.svg", "f.png"}) {
        CScena s;
        RenderOptions o;
        EXPECT_EQ(PrepareFrame(scene, args, out, s, o), "") << args;
        if (std::string(out) == "f.svg")
            p.svg = RenderSvg(s, o);
        else
            p.png = RenderRaster(s, o);
    }
    return p;
}

CViewTransform Camera(int kind) {
    CViewTransform t;
    t.m_nCenterX = 400;
    t.m_nCenterY = 300;
    t.m_nDistance = 1500;
    t.m_nKind = kind;
    t.m_nZoom = 200;
    return t;
}

} // namespace

// Every golden frame, drawn with every fast path and then with the references alone, is the
// same picture, to SVG and to the raster.
TEST(ReferenceSwitch, EveryGoldenIsTheSameDrawnThePlainWay) {
    const TextFonts fonts;
    for (const Golden& g : kGoldens) {
        SCOPED_TRACE(g.name);
        const Pictures fast = Draw(SourcePath(g.scene), g.args);
        Pictures plain;
        {
            const References references;
            plain = Draw(SourcePath(g.scene), g.args);
        }
        EXPECT_TRUE(fast.svg == plain.svg);
        EXPECT_TRUE(fast.png == plain.png);
    }
}

// Random cameras over scenes of every kind of model, in all eight projections and the three
// drawing types: a table of (scene, camera) cases whose routes cover the whole table, each
// the same picture both ways.
TEST(ReferenceSwitch, RandomFramesAreTheSameDrawnThePlainWay) {
    TempFile torus("torus.dat", TorusDat(60, 25)); // 3,000 triangles, sides shared
    const struct {
        std::string scene;
        std::vector<int> models; // --model values: 1 outlines, 2 filled (edges for a line model)
    } scenes[] = {
        {SourcePath("data/dom.dat"), {1, 2}},
        {SourcePath("data/kocka.asc"), {1, 2}},
        {SourcePath("data/dom-drot.dat"), {2}}, // a line model: its edges
        {torus.Path(), {1, 2}},
    };
    std::mt19937 rng(30);
    const auto pick = [&](int lo, int hi) { return lo + static_cast<int>(rng() % (hi - lo + 1)); };
    std::set<std::string> routes;
    for (const auto& scene : scenes) {
        CScena loaded;
        ASSERT_EQ(LoadSceneFile(loaded, scene.scene), LoadOutcome::Loaded);
        for (int kind : {0, 1, 2, 3, 4, 5, 6, 7, 9})
            for (const int model : scene.models)
                for (int round = 0; round < 3; ++round) {
                    const std::string args =
                        "--size 320x240 --projection " + std::to_string(kind) + " --model " +
                        std::to_string(model) + " --yaw " + std::to_string(pick(0, 6283) / 1000.0) +
                        " --pitch " + std::to_string(pick(0, 3141) / 1000.0) + " --distance " +
                        std::to_string(pick(10, 3000)) + " --zoom " + std::to_string(pick(60, 400));
                    SCOPED_TRACE(scene.scene + " " + args);
                    const Pictures fast = Draw(scene.scene, args);
                    Pictures plain;
                    {
                        const References references;
                        plain = Draw(scene.scene, args);
                    }
                    ASSERT_TRUE(fast.svg == plain.svg);
                    ASSERT_TRUE(fast.png == plain.png);
                    const int type = loaded.m_bSurface == 0 ? DT_EDGES
                                     : model == 1           ? DT_OUTLINES
                                                            : DT_FILLED;
                    for (const bool lines : {false, true})
                        routes.insert(ChooseRoute(ClassOfKind(kind), type,
                                                  loaded.m_pFaces != nullptr, lines, false)
                                          .Name());
                }
    }
    // Every fast route of the table was drawn.
    for (const FrameRoute* route :
         {&LinearEdgesRoute(), &CurvedEdgesRoute(), &LinearFacesRoute(), &CurvedFacesRoute(),
          &CurvedOutlineLinesRoute(), &PanoramaFacesRoute(), &PanoramaTracedRoute()})
        EXPECT_EQ(routes.count(route->Name()), 1u) << route->Name();
}

// A plan is for the transform it was made with: drawing it with another, or after the
// vertices were projected under another, stops the program in every build.
TEST(FramePlan, IsForOneTransformAndFailsLoudlyOtherwise) {
    CScena s;
    ASSERT_EQ(LoadSceneFile(s, SourcePath("data/dom.dat")), LoadOutcome::Loaded);
    CViewTransform t = Camera(PK_SPH_EQUIDISTANT);
    CViewTransform other = t;
    other.m_nZoom = 201;
    s.ProjectAll(t);
    RecordingSurface dc;
    const FramePlan plan = s.PlanFrame(DT_OUTLINES, t, dc.OutlinesAreLines());
    EXPECT_STREQ(plan.route->Name(), CurvedFacesRoute().Name());
    s.DrawScene(&dc, plan, t); // as made
    EXPECT_FALSE(dc.m_ops.empty());
    EXPECT_DEATH(s.DrawScene(&dc, plan, other), "another transform than its plan's");
    EXPECT_DEATH(s.PlanFrame(DT_OUTLINES, other, false), "projected under another transform");
    // Sides subdivided for one transform are never taken for another.
    TempFile big("torus.dat", TorusDat(200, 50)); // enough faces to subdivide beside the order
    CScena torus;
    ASSERT_EQ(LoadSceneFile(torus, big.Path()), LoadOutcome::Loaded);
    torus.ProjectAll(t);
    torus.BuildDepthList(0, 3000, 0, &t);
    EXPECT_TRUE(torus.PlanFrame(DT_FILLED, t, false).sidesReady);
    torus.BuildDepthList(0, 3000, 0, &t);
    torus.ProjectAll(other);
    EXPECT_FALSE(torus.PlanFrame(DT_FILLED, other, false).sidesReady);
}

// A placed polygon's point count has seven bits: a capacity that does not fit is refused in
// every build, one that just fits is drawn.
TEST(FramePlan, PolygonRecordsRefuseCountsPastTheirField) {
    CScena s;
    ASSERT_EQ(LoadSceneFile(s, SourcePath("data/kocka.asc")), LoadOutcome::Loaded);
    const CViewTransform t = Camera(PK_SPH_EQUIDISTANT);
    s.ProjectAll(t);
    s.PrepareSides();
    CurveCache& curves = s.Frames().Curves();
    curves.StartFaces(s);
    std::vector<const Face*>& faces = curves.Faces();
    faces.clear();
    for (const Face* f = s.m_pFaces; f; f = f->pNext) {
        curves.Mark(f, faces.size());
        faces.push_back(f);
    }
    curves.ComputeFaces(t);
    EXPECT_NO_THROW(curves.AssembleFaces(CurveCache::kMostPlacedPoints, faces.size()));
    EXPECT_THROW(curves.AssembleFaces(CurveCache::kMostPlacedPoints + 1, faces.size()),
                 std::length_error);
}
