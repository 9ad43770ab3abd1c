// Depth and normal files as another program reads them.
#include "ExrUtil.h"
#include "render/DepthFiles.h"

#include <gtest/gtest.h>

#include <limits>

// The values arrive interleaved, pixel by pixel from the top row; a reader gets each channel
// by name, at its pixel, bit for bit, infinity included.
TEST(DepthFiles, ExrKeepsEveryChannelAtItsPixel) {
    const float inf = std::numeric_limits<float>::infinity();
    const int w = 3, h = 2;
    // Given out of the names' order, as the normals' are, so that a mix-up on the way shows.
    const std::vector<std::string> channels{"R", "G", "B"};
    std::vector<float> values;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                values.push_back(c == 2 && x == 1 ? inf : -0.5f + 100.0f * y + 10.0f * x + c);
    std::string bytes, error;
    ASSERT_TRUE(ExrFile(w, h, channels, values, bytes, error)) << error;
    const ExrPicture p = ReadExr(bytes);
    ASSERT_EQ(p.window, Imath::Box2i({0, 0}, {w - 1, h - 1}));
    ASSERT_EQ(p.channels, (std::vector<std::string>{"B", "G", "R"}));
    EXPECT_EQ(p.floats, std::vector<bool>(3, true));
    for (int i = 0; i < w * h; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(p.At(2 - c, i % w, i / w), values[3 * i + c]) << channels[c] << " at " << i;

    ASSERT_TRUE(ExrFile(2, 1, {"Z"}, {1.25f, inf}, bytes, error)) << error;
    const ExrPicture z = ReadExr(bytes);
    EXPECT_EQ(z.channels, std::vector<std::string>{"Z"});
    EXPECT_EQ(z.planes[0], (std::vector<float>{1.25f, inf}));
}

// What the library refuses comes back as a reason, never as an exception through the caller.
TEST(DepthFiles, ExrTheLibraryRefusesIsAReason) {
    std::string bytes, error;
    EXPECT_FALSE(ExrFile(0, 0, {"Z"}, {}, bytes, error));
    EXPECT_FALSE(error.empty());
}
