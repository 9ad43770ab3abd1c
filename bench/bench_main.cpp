// Loading and drawing speed on generated tori. Run: build/bench/vidorama_bench
#include "MeshGen.h"

#include "platform/RasterSurface.h"
#include "scene/Scena.h"
#include "view/DrawFrame.h"

#include <benchmark/benchmark.h>

#include <QImage>

#include <filesystem>
#include <fstream>
#include <map>

namespace {

// Torus grid for about `triangles` triangles.
std::pair<int, int> Grid(int triangles) {
    const int nv = triangles >= 1000000 ? 500 : triangles >= 100000 ? 200 : 50;
    return {triangles / (2 * nv), nv};
}

const std::string& MeshFile(int triangles, bool asc) {
    static std::map<std::pair<int, bool>, std::string> files;
    auto& path = files[{triangles, asc}];
    if (path.empty()) {
        const auto [nu, nv] = Grid(triangles);
        path = (std::filesystem::temp_directory_path() /
                ("vidorama-bench-torus-" + std::to_string(triangles) + (asc ? ".asc" : ".dat")))
                   .string();
        std::ofstream(path, std::ios::binary) << (asc ? TorusAsc(nu, nv) : TorusDat(nu, nv));
    }
    return path;
}

void BM_Load(benchmark::State& state) {
    const bool asc = state.range(1) != 0;
    const std::string& path = MeshFile(static_cast<int>(state.range(0)), asc);
    const auto bytes = std::filesystem::file_size(path);
    for (auto _ : state) {
        CScena scene;
        const bool ok = asc ? scene.LoadAsc(path.c_str()) : scene.LoadDat(path.c_str());
        if (!ok)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(scene.m_pFaces);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_Load)
    ->ArgsProduct({{10000, 100000, 1000000}, {0, 1}})
    ->ArgNames({"triangles", "asc"})
    ->Unit(benchmark::kMillisecond);

void BM_DrawFrame(benchmark::State& state) {
    static CScena scene;
    static bool loaded = scene.LoadDat(MeshFile(100000, false).c_str());
    if (!loaded) {
        state.SkipWithError("load failed");
        return;
    }
    CameraState camera;
    camera.m_nProjection = static_cast<int>(state.range(0));
    camera.m_nModel = static_cast<int>(state.range(1));
    camera.m_fPitch = 1.1f;
    camera.m_fYaw = 0.4f;
    g_nScreenWidth = 801;
    g_nScreenHeight = 601;
    FrameBrushes brushes;
    QImage image(801, 601, QImage::Format_RGB32);
    for (auto _ : state) {
        RasterSurface surface(image);
        DrawFrame(&surface, camera, scene, false, false, false);
    }
}
BENCHMARK(BM_DrawFrame)
    ->ArgsProduct({{PK_LINEAR, PK_SPH_EQUIDISTANT}, {1, 2}})
    ->ArgNames({"projection", "model"})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
