// Sequences of frames: file names, frame ranges, orbits and keyframes, worked by hand.
#include "render/Sequence.h"

#include <gtest/gtest.h>

#include <cmath>

// A pattern needs exactly one decimal conversion, with an optional width, and %% stands for a
// literal percent sign. The width is a minimum, so %02d with 123 keeps all three digits. No
// conversion, a second one, another type or a lone % at the end is refused.
TEST(Sequence, FrameFileNames) {
    struct Case {
        const char* pattern;
        int index;
        const char* name; // null: the pattern is refused
    } cases[] = {
        {"out-%04d.png", 7, "out-0007.png"},
        {"out-%d.png", 1234, "out-1234.png"},
        {"%02d.jpg", 123, "123.jpg"},
        {"100%%-%03d.png", 5, "100%-005.png"},
        {"out.png", 1, nullptr},
        {"%d-%d.png", 1, nullptr},
        {"%s.png", 1, nullptr},
        {"%4x.png", 1, nullptr},
        {"out-%", 1, nullptr},
    };
    for (const Case& c : cases) {
        std::string name;
        EXPECT_EQ(FrameFileName(c.pattern, c.index, name), c.name != nullptr) << c.pattern;
        // Refused patterns have no expected name, so what the call leaves in name is not checked.
        if (c.name) {
            EXPECT_EQ(name, c.name);
        }
    }
}

TEST(Sequence, FrameRangesAndOrbits) {
    // Starting from -1, which no accepted range here yields, shows that the parser wrote both
    // ends.
    int a = -1, b = -1;
    EXPECT_TRUE(ParseFrameRange("16-31", a, b));
    EXPECT_EQ(a, 16);
    EXPECT_EQ(b, 31);
    // A single number is a range of one frame, so both ends are set to it.
    EXPECT_TRUE(ParseFrameRange("5", a, b));
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 5);
    // A leading minus is not read as a sign, and a range may not run backwards or lack an end.
    for (const char* bad : {"", "-3", "4-2", "1-", "a-b", "1-2-3"})
        EXPECT_FALSE(ParseFrameRange(bad, a, b)) << bad;

    // A whole turn over four frames: the end is where a fifth frame would be.
    CameraPath path;
    path.frames = 4;
    Orbit orbit;
    // The fields are start yaw, end yaw, pitch and distance. Yaw advances by 2 pi / 4 per frame,
    // so frame 3 stands at 3 pi / 2 and a repeated sequence does not show the starting view twice.
    ASSERT_TRUE(ParseOrbit("0,6.283185307179586,1.2,2500", orbit));
    path.orbit = orbit;
    for (int i = 0; i < 4; ++i) {
        CameraState camera;
        int aim[3] = {0, 0, 0};
        bool distanceSet = false;
        CameraAtFrame(path, i, camera, aim, distanceSet);
        EXPECT_NEAR(camera.m_fYaw, i * 1.5707963267948966, 1e-6) << i;
        EXPECT_FLOAT_EQ(camera.m_fPitch, 1.2f);
        EXPECT_EQ(camera.m_nDistance, 2500);
        // The flag starts false and turns true because this orbit has a distance of its own.
        EXPECT_TRUE(distanceSet);
    }
    EXPECT_FALSE(ParseOrbit("1", orbit));
    EXPECT_FALSE(ParseOrbit("1,2,3,4,5", orbit));
    EXPECT_FALSE(ParseOrbit("1,nan", orbit));
}

// Keyframes in CSV and in JSON give the same path: values between keyframes linearly, angles
// the short way across +-pi, a value a keyframe leaves out held from the ones that set it,
// the projection as a cut.
TEST(Sequence, KeyframesInterpolateTheShortWayRound) {
    const std::string csv = "frame,yaw,pitch,distance,aim_x,projection\n"
                            "0, 3.0, 1.5, 1000, 0, 0\n"
                            "# a comment\n"
                            "10, -3.0, 1.0, 2000, 100, 3\n";
    // The second keyframe is placed by time: 0.5 s at the 20 frames per second passed below is
    // frame 10, the same as in the CSV.
    const std::string json = R"({"keyframes":[)"
                             R"({"frame":0,"yaw":3.0,"pitch":1.5,"distance":1000,"aim_x":0,)"
                             R"("projection":0},)"
                             R"({"time":0.5,"yaw":-3.0,"pitch":1.0,"distance":2000,"aim_x":100,)"
                             R"("projection":3}]})";
    // Both texts go in under the same name, so the format has to be recognised from the content.
    for (const std::string& text : {csv, json}) {
        CameraPath path;
        path.frames = 20;
        std::string error;
        ASSERT_TRUE(ParseKeyframes(text, "keys", 20.0, path.keys, error)) << error;
        ASSERT_EQ(path.keys.size(), 2u);
        // Frame 5 lies halfway, so pitch is (1.5 + 1.0) / 2 = 1.25 and distance 1500, but
        // projection stays 0 until frame 10 is reached.
        struct Expect {
            int frame;
            double yaw, pitch;
            int distance, aimX, projection;
        } expect[] = {
            {0, 3.0, 1.5, 1000, 0, 0},
            // -3 is 0.283 past +3 the short way: halfway is pi + 0.0000 give or take.
            {5, 3.0 + 0.5 * (2 * M_PI - 6.0), 1.25, 1500, 50, 0},
            {10, 3.0 + (2 * M_PI - 6.0), 1.0, 2000, 100, 3},
            {15, 3.0 + (2 * M_PI - 6.0), 1.0, 2000, 100, 3}, // held after the last
        };
        for (const Expect& e : expect) {
            CameraState camera;
            camera.m_fRoll = 0.25f; // no keyframe sets it: the command line's stays
            // Only aim_x is keyed, so the first entry is replaced while the 8 in the second must
            // survive.
            int aim[3] = {7, 8, 9};
            bool distanceSet = false;
            CameraAtFrame(path, e.frame, camera, aim, distanceSet);
            // The remainder folds the difference into -pi to pi, so yaw values a whole turn apart
            // count as equal: -3.0 and 3.2832 are the same direction.
            EXPECT_NEAR(std::remainder(camera.m_fYaw - e.yaw, 2 * M_PI), 0.0, 1e-6) << e.frame;
            EXPECT_NEAR(camera.m_fPitch, e.pitch, 1e-6) << e.frame;
            EXPECT_EQ(camera.m_nDistance, e.distance) << e.frame;
            EXPECT_EQ(aim[0], e.aimX) << e.frame;
            EXPECT_EQ(aim[1], 8);
            EXPECT_EQ(camera.m_nProjection, e.projection) << e.frame;
            EXPECT_FLOAT_EQ(camera.m_fRoll, 0.25f);
        }
    }
}

TEST(Sequence, BadKeyframeFilesSayWhereAndWhat) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "neobsahuje žiadnu snímku"},
        {"yaw,frame\n1,2\n", "prvý stĺpec musí byť frame alebo time"},
        {"frame,tilt\n0,1\n", "neznámy stĺpec „tilt“"},
        {"frame,yaw\n0,1,2\n", "riadok 2: 3 hodnôt, stĺpcov je 2"},
        {"frame,yaw\n0,abc\n", "hodnota „abc“ stĺpca yaw nie je konečné číslo"},
        {"frame,yaw\n0,inf\n", "nie je konečné číslo"},
        {"frame,yaw\n5,1\n5,2\n", "snímka 2 nenasleduje"},
        {"[{\"yaw\":1}]", "snímka 1: chýba frame alebo time"},
        {"[{\"frame\":0,\"yaw\":\"x\"}]", "„yaw“ nie je známy údaj"},
        {"[{\"frame\":0,", "nie je platný JSON"},
    };
    for (const auto& c : cases) {
        std::vector<CameraKey> keys;
        std::string error;
        // The name stays k.csv even for the JSON texts, which still have to produce JSON errors.
        EXPECT_FALSE(ParseKeyframes(c.text, "k.csv", 30.0, keys, error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}
