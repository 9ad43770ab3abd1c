// Loading and drawing speed on generated tori. Run: build/bench/vidorama_bench
#include "MeshGen.h"
#include "load/SceneFile.h"

#include "import/ImportProcess.h"
#include "importer/AssimpReader.h"

#include "scene/Scena.h"
#include "surface/RasterSurface.h"
#include "view/DrawFrame.h"

#include <benchmark/benchmark.h>

#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <vector>

namespace {

// Torus grid for about `triangles` triangles.
std::pair<int, int> Grid(int triangles) {
    const int nv = triangles >= 1000000  ? 500
                   : triangles >= 100000 ? 200
                   : triangles >= 30000  ? 100
                                         : 50;
    return {triangles / (2 * nv), nv};
}

// format: 0 .dat, 1 .asc in the fixed layout, 2 .asc that only the reading by content reads.
const std::string& MeshFile(int triangles, int format) {
    static std::map<std::pair<int, int>, std::string> files;
    auto& path = files[{triangles, format}];
    if (path.empty()) {
        const auto [nu, nv] = Grid(triangles);
        static const char* const kSuffix[3] = {".dat", ".asc", "-content.asc"};
        path = (std::filesystem::temp_directory_path() /
                ("vidorama-bench-torus-" + std::to_string(triangles) + kSuffix[format]))
                   .string();
        std::ofstream(path, std::ios::binary)
            << (format == 0 ? TorusDat(nu, nv) : TorusAsc(nu, nv, format == 2));
    }
    return path;
}

void BM_Load(benchmark::State& state) {
    const int format = static_cast<int>(state.range(1));
    const std::string& path = MeshFile(static_cast<int>(state.range(0)), format);
    const auto bytes = std::filesystem::file_size(path);
    for (auto _ : state) {
        CScena scene;
        const bool ok = LoadSceneFile(scene, path) == LoadOutcome::Loaded;
        if (!ok)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(scene.m_pFaces);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_Load)
    ->ArgsProduct({{10000, 100000, 1000000}, {0, 1, 2}})
    ->ArgNames({"triangles", "format"})
    ->Unit(benchmark::kMillisecond);

// The 1M-triangle torus in the formats of other programs (format: 0 OBJ, 1 STL, 2 PLY, 3 GLB),
// imported as the programs import it: our readers in process, GLB through vidorama-import.
const std::string& ModelFile(int triangles, int format) {
    static std::map<int, std::string> prefixes;
    auto& prefix = prefixes[triangles];
    if (prefix.empty()) {
        const auto [nu, nv] = Grid(triangles);
        prefix = (std::filesystem::temp_directory_path() /
                  ("vidorama-bench-torus-" + std::to_string(triangles)))
                     .string();
        WriteTorusModels(nu, nv, prefix);
    }
    static std::map<std::pair<int, int>, std::string> files;
    auto& path = files[{triangles, format}];
    if (path.empty())
        path = prefix + (const char*[]){".obj", ".stl", ".ply", ".glb"}[format];
    return path;
}

void BM_Import(benchmark::State& state) {
    const std::string& path =
        ModelFile(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        CScena scene;
        if (LoadSceneFile(scene, path) != LoadOutcome::Loaded)
            state.SkipWithError("import failed");
        benchmark::DoNotOptimize(scene.m_pFaces);
    }
}
BENCHMARK(BM_Import)
    ->ArgsProduct({{100000, 1000000}, {0, 1, 2, 3}})
    ->ArgNames({"triangles", "format"})
    ->Unit(benchmark::kMillisecond);

// What the import process costs: the library reading the GLB in this process, against the
// same reading in vidorama-import with the mesh handed back through the pipe.
void BM_ImportIsolation(benchmark::State& state) {
    const std::string& path = ModelFile(1000000, 3);
    for (auto _ : state) {
        ImportedMesh mesh;
        std::string reason;
        const bool ok = state.range(0) == 0
                            ? ReadWithAssimp(path, mesh, reason, [](float) {})
                            : RunImporter(path, ImportRun{}, mesh, reason) == ImportStatus::Ok;
        if (!ok)
            state.SkipWithError(reason.c_str());
        benchmark::DoNotOptimize(mesh.positions.data());
    }
}
BENCHMARK(BM_ImportIsolation)->Arg(0)->Arg(1)->ArgName("process")->Unit(benchmark::kMillisecond);

// The table of shared sides that the first curved frame after a load needs (built by the
// window while it loads, see CScena::PrepareSides).
void BM_SideTable(benchmark::State& state) {
    const std::string& path = MeshFile(static_cast<int>(state.range(0)), 0);
    std::vector<std::unique_ptr<CScena>> done; // released after the timing
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<CScena>();
        if (LoadSceneFile(*scene, path) != LoadOutcome::Loaded)
            state.SkipWithError("load failed");
        state.ResumeTiming();
        scene->PrepareSides();
        state.PauseTiming();
        done.push_back(std::move(scene));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SideTable)
    ->Arg(100000)
    ->Arg(1000000)
    ->ArgName("triangles")
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond);

// The torus of `triangles` triangles, loaded once per size; null (the benchmark skipped) when
// it does not load.
CScena* TorusScene(benchmark::State& state, int triangles) {
    static std::map<int, std::unique_ptr<CScena>> scenes;
    auto& scene = scenes[triangles];
    if (!scene) {
        scene = std::make_unique<CScena>();
        if (!scene->LoadDat(MeshFile(triangles, 0).c_str())) {
            scene.reset();
            state.SkipWithError("load failed");
            return nullptr;
        }
    }
    return scene.get();
}

CameraState TorusCamera(int projection, int model) {
    CameraState camera;
    camera.m_nProjection = projection;
    camera.m_nModel = model;
    camera.m_fPitch = 1.1f;
    camera.m_fYaw = 0.4f;
    camera.m_nLookSamples = 1; // the model's own look as the window draws it while moving
    g_nScreenWidth = 801;
    g_nScreenHeight = 601;
    return camera;
}

void DrawOnce(QImage& image, CameraState& camera, CScena& scene) {
    RasterSurface surface(image);
    DrawFrame(&surface, camera, scene, false, false, false);
}

// One frame of the torus of `triangles` triangles.
void DrawFrames(benchmark::State& state, int triangles, int projection, int model) {
    CScena* scene = TorusScene(state, triangles);
    if (!scene)
        return;
    CameraState camera = TorusCamera(projection, model);
    FrameBrushes brushes;
    QImage image(801, 601, QImage::Format_RGB32);
    // Once untimed: a curved frame's first draw builds the side table (once per model,
    // built while loading in the window), which the few frames timed at ten million
    // triangles would otherwise carry.
    DrawOnce(image, camera, *scene);
    for (auto _ : state)
        DrawOnce(image, camera, *scene);
}

void BM_DrawFrame(benchmark::State& state) {
    DrawFrames(state, 100000, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
}
BENCHMARK(BM_DrawFrame)
    ->ArgsProduct({{PK_LINEAR, PK_CYL_HORIZONTAL, PK_CYL_VERTICAL, PK_SPH_EQUIDISTANT,
                    PK_SPH_EQUAL_AREA, PK_SPH_ORTHOGRAPHIC, PK_EQUIRECTANGULAR, PK_STEREOGRAPHIC},
                   {1, 2}})
    ->ArgNames({"projection", "model"})
    ->Unit(benchmark::kMillisecond);

// Frame time against triangle count: surface mode in linear and equidistant fisheye, and wire
// mode in the fisheye, up to ten million; at a million triangles, every kind in both modes.
void BM_FrameScaling(benchmark::State& state) {
    DrawFrames(state, static_cast<int>(state.range(1)), static_cast<int>(state.range(0)),
               static_cast<int>(state.range(2)));
}
BENCHMARK(BM_FrameScaling)
    ->ArgsProduct({{PK_LINEAR, PK_SPH_EQUIDISTANT}, {10000, 30000, 100000, 300000}, {2}})
    ->ArgsProduct({{PK_SPH_EQUIDISTANT}, {10000, 30000, 100000, 300000}, {1}})
    // A million triangles in every kind and both modes.
    ->ArgsProduct({{PK_LINEAR, PK_CYL_HORIZONTAL, PK_CYL_VERTICAL, PK_SPH_EQUIDISTANT,
                    PK_SPH_EQUAL_AREA, PK_SPH_ORTHOGRAPHIC, PK_EQUIRECTANGULAR, PK_STEREOGRAPHIC},
                   {1000000},
                   {1, 2}})
    // The model's own look, one sample a pixel, in every kind.
    ->ArgsProduct({{PK_LINEAR, PK_CYL_HORIZONTAL, PK_CYL_VERTICAL, PK_SPH_EQUIDISTANT,
                    PK_SPH_EQUAL_AREA, PK_SPH_ORTHOGRAPHIC, PK_EQUIRECTANGULAR, PK_STEREOGRAPHIC},
                   {100000, 1000000},
                   {3}})
    // Ten million, for the plot's far end (a 320 MB file, generated on first use).
    ->ArgsProduct({{PK_LINEAR, PK_SPH_EQUIDISTANT}, {10000000}, {2}})
    ->ArgsProduct({{PK_SPH_EQUIDISTANT}, {10000000}, {1}})
    ->ArgNames({"projection", "triangles", "model"})
    ->Unit(benchmark::kMillisecond);

// Two cameras' frames of the torus of `triangles` drawn in turn, so that both meet the same
// state of a machine whose speed drifts by a third within minutes: the counters are the
// median time of each (under the names given) and their ratio. Each is drawn twice in a row
// and timed the second time, when the raster has parted its rows for that kind of frame (and
// the model's own look has its rays), as in a drag.
void DrawCamerasInTurn(benchmark::State& state, int triangles, const CameraState (&cameras)[2],
                       const char* baseName, const char* name) {
    CScena* scene = TorusScene(state, triangles);
    if (!scene)
        return;
    CameraState drawn[2] = {cameras[0], cameras[1]};
    FrameBrushes brushes;
    QImage image(801, 601, QImage::Format_RGB32);
    DrawOnce(image, drawn[1], *scene); // builds the side table, as in DrawFrames
    std::vector<double> times[2];
    for (auto _ : state) {
        for (int k = 0; k < 2; ++k) {
            DrawOnce(image, drawn[k], *scene);
            const auto start = std::chrono::steady_clock::now();
            DrawOnce(image, drawn[k], *scene);
            times[k].push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
        }
    }
    double median[2];
    for (int k = 0; k < 2; ++k) {
        std::vector<double>& t = times[k];
        std::nth_element(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(t.size() / 2), t.end());
        median[k] = t.empty() ? 0.0 : t[t.size() / 2];
    }
    state.counters[baseName] = median[0];
    state.counters[name] = median[1];
    state.counters["ratio"] = median[0] > 0.0 ? median[1] / median[0] : 0.0;
}

// The same for two projection kinds in one drawing type.
void DrawInTurn(benchmark::State& state, int triangles, int baseKind, int kind, int model,
                const char* baseName, const char* name) {
    const CameraState cameras[2] = {TorusCamera(baseKind, model), TorusCamera(kind, model)};
    DrawCamerasInTurn(state, triangles, cameras, baseName, name);
}

// The model's own look at 1M triangles with one and with four samples a pixel.
void BM_LookSamples(benchmark::State& state) {
    CameraState cameras[2] = {TorusCamera(static_cast<int>(state.range(0)), 3),
                              TorusCamera(static_cast<int>(state.range(0)), 3)};
    cameras[1].m_nLookSamples = 4;
    DrawCamerasInTurn(state, 1000000, cameras, "one_ms", "four_ms");
}
BENCHMARK(BM_LookSamples)
    ->ArgsProduct({{PK_LINEAR, PK_SPH_EQUIDISTANT, PK_EQUIRECTANGULAR}})
    ->ArgNames({"projection"})
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond);

// A curved frame of the 1M torus against a linear one.
void BM_CurvedOverLinear(benchmark::State& state) {
    DrawInTurn(state, 1000000, PK_LINEAR, static_cast<int>(state.range(0)),
               static_cast<int>(state.range(1)), "linear_ms", "curved_ms");
}
BENCHMARK(BM_CurvedOverLinear)
    ->ArgsProduct({{PK_CYL_HORIZONTAL, PK_CYL_VERTICAL, PK_SPH_EQUIDISTANT, PK_SPH_EQUAL_AREA,
                    PK_SPH_ORTHOGRAPHIC},
                   {1, 2}})
    ->ArgNames({"projection", "model"})
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);

// A panorama (kind 6 or 7) against the equidistant fisheye, the curved kind it is held to.
void BM_PanoramaOverFisheye(benchmark::State& state) {
    DrawInTurn(state, static_cast<int>(state.range(1)), PK_SPH_EQUIDISTANT,
               static_cast<int>(state.range(0)), static_cast<int>(state.range(2)), "fisheye_ms",
               "panorama_ms");
}
BENCHMARK(BM_PanoramaOverFisheye)
    ->ArgsProduct({{PK_EQUIRECTANGULAR, PK_STEREOGRAPHIC}, {100000, 1000000}, {1, 2}})
    ->ArgNames({"projection", "triangles", "model"})
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond);

// The same with the eye at the torus's centre, its ring all about the camera: the panorama's
// faces then cross the seam and pass behind, which the view above never has them do.
void BM_PanoramaAroundTheEye(benchmark::State& state) {
    CameraState cameras[2] = {
        TorusCamera(PK_SPH_EQUIDISTANT, static_cast<int>(state.range(1))),
        TorusCamera(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)))};
    for (CameraState& camera : cameras)
        camera.m_nDistance = 0;
    DrawCamerasInTurn(state, 100000, cameras, "fisheye_ms", "panorama_ms");
}
BENCHMARK(BM_PanoramaAroundTheEye)
    ->ArgsProduct({{PK_EQUIRECTANGULAR, PK_STEREOGRAPHIC}, {1, 2}})
    ->ArgNames({"projection", "model"})
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond);

// A surface that takes every operation and draws none, with the raster's way of drawing
// outlines: what a frame costs before its pixels.
class NoPixels : public DrawingSurface {
    void DoLineTo(int, int, int, int) override {}
    void DoPolygon(const CPoint*, int) override {}
    void DoPolygons(const PolygonRun&) override {}
    void DoLines(const LineRun&) override {}
    bool DoOutlinesAreLines() const override { return true; }
    void DoEllipse(int, int, int, int) override {}
    void DoRectangle(int, int, int, int) override {}
    void DoTextOut(int, int, const std::string&) override {}
};

// Where a frame of 100k or 1M triangles spends its time, stage by stage, as DrawFrame takes them:
// the vertices' projection, the depth list (with a curved frame's side list and subdivision beside
// its ordering), and the drawing, once without pixels and once on the raster. The counters are the
// medians in ms; "raster_ms" is the drawing's difference.
void BM_FrameStages(benchmark::State& state) {
    CScena* scene = TorusScene(state, static_cast<int>(state.range(2)));
    if (!scene)
        return;
    CameraState camera =
        TorusCamera(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    FrameBrushes brushes;
    QImage image(801, 601, QImage::Format_RGB32);
    DrawOnce(image, camera, *scene); // the side table, built once per model
    const int type = camera.m_nModel == 1 ? DT_OUTLINES : DT_FILLED;
    using Clock = std::chrono::steady_clock;
    std::vector<double> times[4];
    const auto ms = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double, std::milli>(b - a).count();
    };
    const auto prepare = [&](CViewTransform& t) {
        BuildFrameTransform(t, camera, scene->m_aim, 801, 601);
        scene->ProjectAll(t);
        if (type == DT_FILLED) {
            int eyeX, eyeY, eyeZ;
            EyePosition(camera, scene->m_aim, eyeX, eyeY, eyeZ);
            scene->BuildDepthList(eyeX, eyeY, eyeZ, &t);
        }
    };
    for (auto _ : state) {
        CViewTransform& t = g_viewTransform;
        BuildFrameTransform(t, camera, scene->m_aim, 801, 601);
        const auto start = Clock::now();
        scene->ProjectAll(t);
        const auto projected = Clock::now();
        if (type == DT_FILLED) {
            int eyeX, eyeY, eyeZ;
            EyePosition(camera, scene->m_aim, eyeX, eyeY, eyeZ);
            scene->BuildDepthList(eyeX, eyeY, eyeZ, &t);
        }
        const auto listed = Clock::now();
        {
            NoPixels none;
            scene->DrawScene(&none, type, t);
        }
        const auto assembled = Clock::now();
        prepare(t);
        const auto drawStart = Clock::now();
        {
            RasterSurface surface(image);
            scene->DrawScene(&surface, type, t);
        }
        const auto drawn = Clock::now();
        times[0].push_back(ms(start, projected));
        times[1].push_back(ms(projected, listed));
        times[2].push_back(ms(listed, assembled));
        times[3].push_back(ms(drawStart, drawn));
    }
    double median[4];
    for (int k = 0; k < 4; ++k) {
        std::vector<double>& v = times[k];
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        median[k] = v.empty() ? 0.0 : v[v.size() / 2];
    }
    state.counters["project_ms"] = median[0];
    state.counters["depth_ms"] = median[1];
    state.counters["assemble_ms"] = median[2];
    state.counters["draw_ms"] = median[3];
    state.counters["raster_ms"] = median[3] - median[2];
}
BENCHMARK(BM_FrameStages)
    ->ArgsProduct({{PK_LINEAR, PK_CYL_VERTICAL, PK_SPH_EQUIDISTANT, PK_EQUIRECTANGULAR},
                   {1, 2},
                   {1000000}})
    // Where a panorama's cost grows faster than the fisheye's.
    ->ArgsProduct({{PK_SPH_EQUIDISTANT, PK_EQUIRECTANGULAR, PK_STEREOGRAPHIC}, {1, 2}, {100000}})
    ->ArgsProduct({{PK_STEREOGRAPHIC}, {1, 2}, {1000000}})
    ->ArgNames({"projection", "model", "triangles"})
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);

} // namespace

// VIDORAMA_BENCH_LANES=4 holds the many-at-once paths to AVX2's width on an AVX-512 machine,
// so that the figures of a processor without it can be taken on this one.
int main(int argc, char** argv) {
    if (const char* lanes = std::getenv("VIDORAMA_BENCH_LANES"); lanes && *lanes)
        LimitProjectManyLanes(std::atoi(lanes));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
