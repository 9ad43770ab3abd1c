// Whole frames of the shipped scenes as SVG, compared as text with the golden files beside
// this test. A mismatch writes golden/<name>.out.svg; tests/accept-golden.sh accepts it.
#include "FrameUtil.h"
#include "Goldens.h"
#include "TestUtil.h"

#include "render/RenderJob.h"

#include <gtest/gtest.h>

namespace {

void PrintTo(const Golden& g, std::ostream* os) {
    *os << g.name;
}

class GoldenFrame : public ::testing::TestWithParam<Golden> {};

} // namespace

TEST_P(GoldenFrame, MatchesItsGoldenSvg) {
    const Golden& g = GetParam();
    RenderOptions options;
    CScena scene;
    ASSERT_EQ(PrepareFrame(SourcePath(g.scene), g.args, "frame.svg", scene, options), "");
    const std::string svg = RenderSvg(scene, options);

    const std::string golden = std::string(VIDORAMA_TEST_DIR) + "/golden/" + g.name + ".svg";
    const std::string out = std::string(VIDORAMA_TEST_DIR) + "/golden/" + g.name + ".out.svg";
    if (ReadFile(golden) != svg) {
        std::ofstream(out, std::ios::binary) << svg;
        FAIL() << "frame differs from " << golden << "; written to " << out
               << " (tests/accept-golden.sh accepts it)";
    }
    std::remove(out.c_str());
}

// The model's own look has no vector form: its frames are kept as PNG and compared pixel by
// pixel (the bytes of an encoder may change with the library, the pixels may not).
class LookFrame : public ::testing::TestWithParam<Golden> {};

TEST_P(LookFrame, MatchesItsGoldenPng) {
    const Golden& g = GetParam();
    RenderOptions options;
    CScena scene;
    ASSERT_EQ(PrepareFrame(SourcePath(g.scene), std::string("--model 3 ") + g.args, "frame.png",
                           scene, options),
              "");
    const QImage frame = RenderRaster(scene, options);
    const std::string golden = std::string(VIDORAMA_TEST_DIR) + "/golden/" + g.name + ".png";
    const std::string out = std::string(VIDORAMA_TEST_DIR) + "/golden/" + g.name + ".out.png";
    const QImage expected(QString::fromStdString(golden));
    if (expected.isNull() || expected.convertToFormat(QImage::Format_RGB32) != frame) {
        frame.save(QString::fromStdString(out));
        FAIL() << "frame differs from " << golden << "; written to " << out
               << " (tests/accept-golden.sh accepts it)";
    }
    std::remove(out.c_str());
}

INSTANTIATE_TEST_SUITE_P(Models, LookFrame, ::testing::ValuesIn(kLookGoldens),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Scenes, GoldenFrame, ::testing::ValuesIn(kGoldens),
                         [](const auto& info) { return std::string(info.param.name); });
