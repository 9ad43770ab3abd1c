// A left drag over a 100,000-triangle model in the window, on the offscreen platform: every
// mouse move turns the camera and draws the frame at once. Run: build/bench/vidorama_bench_window
#include "MeshGen.h"

#include "app/VIDORAMA.h"
#include "view/VIDORView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

void Mouse(CView* view, QEvent::Type type, QPoint at, Qt::MouseButton button,
           Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(at), QPointF(view->mapToGlobal(at)), button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(view, &event);
}

void BM_WindowDrag(benchmark::State& state) {
    static const std::string path = [] {
        const std::string p =
            (std::filesystem::temp_directory_path() / "vidorama-bench-window-100k.dat").string();
        std::ofstream(p, std::ios::binary) << TorusDat(500, 100);
        return p;
    }();
    theApp.ExitInstance();
    theApp.m_commandLine = {QStringLiteral("vidorama"), QString::fromStdString(path)};
    if (!theApp.InitInstance()) {
        state.SkipWithError("the window did not start");
        return;
    }
    auto* view = static_cast<CVIDORView*>(theApp.m_pMainWnd->m_pView);
    view->m_camera.m_nProjection = static_cast<int>(state.range(0));
    QApplication::processEvents();
    for (auto _ : state) {
        Mouse(view, QEvent::MouseButtonPress, {100, 300}, Qt::LeftButton, Qt::LeftButton);
        for (int i = 1; i <= 100; ++i)
            Mouse(view, QEvent::MouseMove, {100 + 3 * i, 300 - i}, Qt::NoButton, Qt::LeftButton);
        Mouse(view, QEvent::MouseButtonRelease, {400, 200}, Qt::LeftButton, Qt::NoButton);
    }
    state.SetItemsProcessed(state.iterations() * 101); // frames drawn
    theApp.ExitInstance();
}
BENCHMARK(BM_WindowDrag)->Arg(0)->Arg(3)->ArgName("projection")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
