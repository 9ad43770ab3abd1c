// Fuzz target: one frame of a small fixed scene with every camera value, zoom, projection
// kind, view size, display setting and aim point taken from the input, as a caller could set
// them (any int, any float including NaN, infinities and huge values).
#include "load/SceneFile.h"
#include "scene/MessageBox.h"
#include "surface/RasterSurface.h"
#include "surface/RecordingSurface.h"
#include "view/DrawFrame.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>

namespace {

const char* const kSurface =
    "1 9 7\n"
    "-1 -1 0\n1 -1 0\n1 1 0\n-1 1 0\n-1 -1 1\n1 -1 1\n1 1 1\n-1 1 1\n0 0 2\n"
    "1 4 3 2\n1 2 6 5\n2 3 7 6\n3 4 8 7\n5 6 9\n6 7 9\n4 1 5 8\n";
const char* const kLines =
    "0 5 6\n0 0 0\n3 0 0\n0 3 0\n0 0 3\n-2 -2 -2\n1 2\n1 3\n1 4\n2 3\n3 4\n5 1\n";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (SetMessageHandler([](const std::string&) {}), true);
    (void)quiet;
    static CScena surfaceScene, lineScene;
    static const bool loaded = LoadSceneText(surfaceScene, false, kSurface, "surface.dat") &&
                               LoadSceneText(lineScene, false, kLines, "lines.dat");
    if (!loaded)
        __builtin_trap();
    static FrameBrushes brushes;

    FuzzedDataProvider in(data, size);
    CScena& scene = in.ConsumeBool() ? lineScene : surfaceScene;
    CameraState camera;
    camera.m_fYaw = in.ConsumeFloatingPoint<float>();
    camera.m_fPitch = in.ConsumeFloatingPoint<float>();
    camera.m_fRoll = in.ConsumeFloatingPoint<float>();
    camera.m_nDistance = in.ConsumeIntegral<int>();
    camera.m_nProjection = in.ConsumeIntegral<int>();
    camera.m_nZoom = in.ConsumeIntegral<int>();
    camera.m_nModel = in.ConsumeIntegral<int>();
    scene.m_nLight = in.ConsumeIntegral<int>();
    scene.m_nColour = in.ConsumeIntegral<int>();
    scene.m_nBackground = in.ConsumeIntegral<int>();
    scene.m_aim.x = in.ConsumeIntegral<int>();
    scene.m_aim.y = in.ConsumeIntegral<int>();
    scene.m_aim.z = in.ConsumeIntegral<int>();
    g_nScreenWidth = in.ConsumeIntegral<int>();
    g_nScreenHeight = in.ConsumeIntegral<int>();
    const bool aim = in.ConsumeBool(), readout = in.ConsumeBool(), lens = in.ConsumeBool();
    // What the renderer sets beside the kind: the panoramas' zoom, kind 9's reach, and a
    // calibrated lens as its reader accepts one (positive focal lengths, finite values).
    camera.m_dPanoramaZoom = in.ConsumeFloatingPointInRange<double>(0.0, 1e6);
    camera.m_dFisheyeReach = in.ConsumeFloatingPoint<double>();
    FisheyeLens calibrated;
    for (double* v : {&calibrated.fx, &calibrated.fy, &calibrated.cx, &calibrated.cy,
                      &calibrated.k[0], &calibrated.k[1], &calibrated.k[2], &calibrated.k[3]})
        *v = in.ConsumeFloatingPointInRange<double>(-1e4, 1e4);
    calibrated.edge = FisheyeMaxTheta(calibrated);
    if (calibrated.fx > 0.0 && calibrated.fy > 0.0 && calibrated.edge > 0.0)
        camera.m_lens = calibrated;
    if (camera.m_nModel == 3) {
        // The model's own look decides pixels itself: it needs a raster, kept small. Text
        // needs a font database, so neither the readout nor the axes' letters here.
        camera.m_nLookSamples = in.ConsumeIntegral<int>();
        g_nScreenWidth = 1 + static_cast<int>(static_cast<unsigned>(g_nScreenWidth) % 48);
        g_nScreenHeight = 1 + static_cast<int>(static_cast<unsigned>(g_nScreenHeight) % 48);
        QImage image(g_nScreenWidth, g_nScreenHeight, QImage::Format_RGB32);
        RasterSurface surface(image);
        DrawFrame(&surface, camera, scene, false, false, lens);
        return 0;
    }
    RecordingSurface surface;
    DrawFrame(&surface, camera, scene, aim, readout, lens);
    return 0;
}
