// A left drag over a torus in the window: every mouse move turns the camera, draws the frame
// and hands it to the screen before the handler returns. Beside the time per move (move_ms),
// the benchmark reports what DrawFrame alone takes for the same moves of the same view
// (frame_ms): the difference is what the window adds. On a real X server:
//   xvfb-run -a env QT_QPA_PLATFORM=xcb build/bench/vidorama_bench_window
// (without a display it runs on the offscreen platform).
#include "MeshGen.h"

#include "app/VIDORAMA.h"
#include "surface/RasterSurface.h"
#include "view/CameraMoves.h"
#include "view/DrawFrame.h"
#include "view/VIDORView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

namespace {

void Mouse(CView* view, QEvent::Type type, QPoint at, Qt::MouseButton button,
           Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(at), QPointF(view->mapToGlobal(at)), button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(view, &event);
}

const std::string& TorusFile(int triangles) {
    static std::map<int, std::string> files;
    std::string& path = files[triangles];
    if (path.empty()) {
        const int nv = triangles >= 1000000 ? 500 : 100;
        path = (std::filesystem::temp_directory_path() /
                ("vidorama-bench-window-" + std::to_string(triangles) + ".dat"))
                   .string();
        std::ofstream(path, std::ios::binary) << TorusDat(triangles / (2 * nv), nv);
    }
    return path;
}

// What DrawFrame alone takes per move of the same drag, for the view's size and scene: the
// camera turned move by move as the view turns it.
double FrameMilliseconds(CVIDORView* view, CameraState camera, int moves) {
    QImage image(view->width(), view->height(), QImage::Format_RGB32);
    g_nScreenWidth = view->width();
    g_nScreenHeight = view->height();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 1; i <= moves; ++i) {
        DragOrbit(camera, 3, -1);
        RasterSurface surface(image);
        DrawFrame(&surface, camera, *view->m_pScena, false, false, false);
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
               .count() /
           moves;
}

void BM_WindowDrag(benchmark::State& state) {
    const int triangles = static_cast<int>(state.range(1));
    theApp.ExitInstance();
    theApp.m_commandLine = {QStringLiteral("vidorama"),
                            QString::fromStdString(TorusFile(triangles))};
    if (!theApp.InitInstance()) {
        state.SkipWithError("the window did not start");
        return;
    }
    auto* view = static_cast<CVIDORView*>(theApp.m_pMainWnd->m_pView);
    view->m_camera.m_nProjection = static_cast<int>(state.range(0));
    // Until the window has been shown and painted once, a drag has nothing to draw on (after a
    // large load, the window appears only once the progress dialog is gone).
    const auto shown = std::chrono::steady_clock::now();
    while (view->m_nFramesDrawn == 0 &&
           std::chrono::steady_clock::now() - shown < std::chrono::seconds(30))
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    if (view->m_nFramesDrawn == 0) {
        state.SkipWithError("the window was never painted");
        theApp.ExitInstance();
        return;
    }
    const int moves = triangles >= 1000000 ? 20 : 100;
    const CameraState start = view->m_camera;
    double frame = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        view->m_camera = start;
        frame += FrameMilliseconds(view, start, moves);
        state.ResumeTiming();
        Mouse(view, QEvent::MouseButtonPress, {100, 300}, Qt::LeftButton, Qt::LeftButton);
        for (int i = 1; i <= moves; ++i)
            Mouse(view, QEvent::MouseMove, {100 + 3 * i, 300 - i}, Qt::NoButton, Qt::LeftButton);
        Mouse(view, QEvent::MouseButtonRelease, {100 + 3 * moves, 300 - moves}, Qt::LeftButton,
              Qt::NoButton);
    }
    const double frames = static_cast<double>(state.iterations()) * (moves + 1);
    state.SetItemsProcessed(static_cast<std::int64_t>(frames));
    state.counters["frame_ms"] = frame / static_cast<double>(state.iterations());
    state.counters["move_ms"] = benchmark::Counter(
        frames / 1000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["platform"] = QGuiApplication::platformName() == QStringLiteral("xcb") ? 1 : 0;
    state.counters["width"] = view->width();
    state.counters["height"] = view->height();
    theApp.ExitInstance();
}
BENCHMARK(BM_WindowDrag)
    ->ArgsProduct({{0, 3}, {100000, 1000000}})
    ->ArgNames({"projection", "triangles"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
