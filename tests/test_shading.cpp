// Shades, the painter's order with its exact ties, and which faces are listed.
#include "TestUtil.h"

#include "scene/Scena.h"
#include "scene/draw/DepthOrder.h"
#include "scene/draw/Reference.h"
#include "transform/Numeric.h"

#include <gtest/gtest.h>

#include <bit>

#include <random>

namespace {

// Entry identity is its shade slot, set to the arrival index.
std::vector<int> Arrivals(const DepthEntry* head) {
    std::vector<int> out;
    for (; head; head = head->pNext)
        out.push_back(head->nShade);
    return out;
}

std::vector<DepthEntry> Entries(const std::vector<float>& distances) {
    std::vector<DepthEntry> e;
    for (std::size_t i = 0; i < distances.size(); ++i)
        e.push_back(DepthEntry{distances[i], nullptr, static_cast<int>(i), nullptr});
    return e;
}

} // namespace

TEST(Shade, FromCosine) {
    struct Case {
        float g;
        int shade;
    } cases[] = {
        {-1.0f, 255}, {-0.5f, 122}, {-0.1f, 68},        {0.0f, 56},   {0.3f, 55},
        {1.0f, 55},   {NAN, 55},    {-1.0000001f, 255}, {-1.5f, 255},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShadeFromCosine(c.g), c.shade) << c.g;
        EXPECT_EQ(reference::ShadeFromCosine(c.g), c.shade) << c.g;
    }
}

// The shade found among the steps is the arccosine's: over [-1, 1] in strides of 1009
// floats, and at every float of each stride where the shade changes, so every step's edge is
// met exactly; outside the range and NaN too.
TEST(Shade, StepsGiveTheArccosineShade) {
    const auto fromKey = [](std::int64_t key) { // the floats of [-1, 1] in order
        const std::int64_t bits = key < 0 ? std::int64_t{INT32_MIN} - key : key;
        return std::bit_cast<float>(static_cast<std::int32_t>(bits));
    };
    const std::int64_t first = std::int64_t{INT32_MIN} - std::bit_cast<std::int32_t>(-1.0f);
    const std::int64_t last = std::bit_cast<std::int32_t>(1.0f);
    constexpr std::int64_t kStride = 1009;
    int previous = reference::ShadeFromCosine(-1.0f);
    int changes = 0;
    for (std::int64_t key = first; key <= last + kStride; key += kStride) {
        const float g = fromKey(std::min(key, last));
        const int shade = reference::ShadeFromCosine(g);
        ASSERT_EQ(ShadeFromCosine(g), shade) << g;
        if (shade != previous) {
            ++changes;
            for (std::int64_t k = key - kStride; k < key; ++k)
                ASSERT_EQ(ShadeFromCosine(fromKey(k)), reference::ShadeFromCosine(fromKey(k)))
                    << fromKey(k);
        }
        previous = shade;
    }
    EXPECT_EQ(changes, 200); // 255 down to 55
    for (const float g : {-1.0000001f, -2.0f, 1.0000001f, 7.0f, -INFINITY, INFINITY, NAN})
        EXPECT_EQ(ShadeFromCosine(g), reference::ShadeFromCosine(g)) << g;
}

TEST(DepthOrder, TieExamples) {
    struct Case {
        std::vector<float> arrivals;
        std::vector<int> order; // arrival indices, farthest first
    } cases[] = {
        {{5, 5}, {1, 0}},
        {{9, 5, 9}, {0, 2, 1}},
        {{9, 5, 5}, {0, 2, 1}},
        {{3, 3, 3, 9}, {3, 1, 2, 0}},
        {{3, 3, 3, 3}, {1, 3, 2, 0}},
        {{3, 3, 3, 9, 3}, {3, 4, 1, 2, 0}},
        {{1, 2, 3}, {2, 1, 0}},
        {{3, 2, 1}, {0, 1, 2}},
    };
    for (const auto& c : cases) {
        auto slow = Entries(c.arrivals);
        EXPECT_EQ(Arrivals(reference::LinkDepthOrderByInsertion(slow.data(), slow.size())),
                  c.order);
        auto fast = Entries(c.arrivals);
        std::vector<std::uint32_t> scratch;
        EXPECT_EQ(Arrivals(LinkDepthOrder(fast.data(), fast.size(), scratch)), c.order);
    }
}

TEST(DepthOrder, FastOrderEqualsInsertionOnRandomInputWithManyTies) {
    std::mt19937 rng(2024);
    std::vector<std::uint32_t> scratch;
    for (int round = 0; round < 2000; ++round) {
        const std::size_t n = rng() % 60;
        const unsigned distinct = 1 + rng() % 8; // few values: many ties
        std::vector<float> d;
        for (std::size_t i = 0; i < n; ++i)
            d.push_back(static_cast<float>(rng() % distinct) * 0.5f);
        auto slow = Entries(d);
        auto fast = Entries(d);
        const auto expected =
            Arrivals(reference::LinkDepthOrderByInsertion(slow.data(), slow.size()));
        ASSERT_EQ(Arrivals(LinkDepthOrder(fast.data(), fast.size(), scratch)), expected)
            << "round " << round;
    }
    // Distances of every size, and zeros of both signs.
    std::uniform_int_distribution<std::uint32_t> bits(0, 0x7F800000u);
    for (int round = 0; round < 20; ++round) {
        std::vector<float> d;
        for (int i = 0; i < 3000; ++i)
            d.push_back(i % 50 == 0  ? (i % 100 == 0 ? -0.0f : 0.0f)
                        : i % 7 == 0 ? d[rng() % d.size()]
                                     : std::bit_cast<float>(bits(rng)));
        auto slow = Entries(d);
        auto fast = Entries(d);
        ASSERT_EQ(Arrivals(LinkDepthOrder(fast.data(), fast.size(), scratch)),
                  Arrivals(reference::LinkDepthOrderByInsertion(slow.data(), slow.size())));
    }
    // Ties with the largest distance so far, in several groups as the distances grow.
    for (int round = 0; round < 200; ++round) {
        std::vector<float> d;
        for (int i = 0; i < 40; ++i)
            d.push_back(static_cast<float>(i / 8 + rng() % 2));
        auto slow = Entries(d);
        auto fast = Entries(d);
        ASSERT_EQ(Arrivals(LinkDepthOrder(fast.data(), fast.size(), scratch)),
                  Arrivals(reference::LinkDepthOrderByInsertion(slow.data(), slow.size())))
            << "round " << round;
    }
    // Large lists with a spread of values as well.
    for (int round = 0; round < 5; ++round) {
        std::vector<float> d;
        for (int i = 0; i < 5000; ++i)
            d.push_back(static_cast<float>(rng() % 700));
        auto slow = Entries(d);
        auto fast = Entries(d);
        const std::vector<int> arrivals =
            Arrivals(LinkDepthOrder(fast.data(), fast.size(), scratch));
        ASSERT_EQ(arrivals,
                  Arrivals(reference::LinkDepthOrderByInsertion(slow.data(), slow.size())));
        // The scratch starts with the same order, as indices, for drawing to walk.
        ASSERT_TRUE(std::equal(arrivals.begin(), arrivals.end(), scratch.begin()));
    }
}

namespace {

// A scene from a .dat text, projected with the identity camera (eye at depth 0 on -z).
class ShadedScene {
public:
    explicit ShadedScene(const std::string& dat) {
        TempFile f("s.dat", dat);
        EXPECT_TRUE(scene.LoadDat(f.c_str()));
    }
    void Project(int distance = 1000) {
        t.SetIdentity();
        t.m_nCenterX = 400;
        t.m_nCenterY = 300;
        t.m_nDistance = distance;
        t.m_nZoom = 200;
        scene.ProjectAll(t);
    }
    CScena scene;
    CViewTransform t;
};

} // namespace

TEST(BuildDepthList, LightKindsOnAFaceTurnedTowardMinusX) {
    // A square in the plane x = 0 whose normal points to -x; the eye sits on the -x side.
    ShadedScene s("1 4 1\n0 -1 -1\n0 -1 1\n0 1 1\n0 1 -1\n1 2 3 4\n");
    ASSERT_EQ(s.scene.m_pFaces->nx, -1.0f);
    s.Project();
    const int expected[7] = {255, 55, 255, 56, 56, 56, 56};
    for (int light = 0; light <= 6; ++light) {
        s.scene.m_nLight = light;
        s.scene.BuildDepthList(-5000, 0, 0);
        ASSERT_NE(s.scene.m_pDepthList, nullptr);
        EXPECT_EQ(s.scene.m_pDepthList->nShade, expected[light]) << "light " << light;
        EXPECT_EQ(s.scene.m_pDepthList->fDistance, 5000.0f);
    }
    s.scene.m_nLight = 42; // unknown kinds light from the camera
    s.scene.BuildDepthList(-5000, 0, 0);
    EXPECT_EQ(s.scene.m_pDepthList->nShade, 255);
    // Seen from the other side, or edge-on, the face is not listed.
    s.scene.BuildDepthList(5000, 0, 0);
    EXPECT_EQ(s.scene.m_pDepthList, nullptr);
    s.scene.BuildDepthList(0, 3000, 0);
    EXPECT_EQ(s.scene.m_pDepthList, nullptr);
}

TEST(BuildDepthList, FacesBehindTheCameraAreNeverListed) {
    // Normal -z, toward the eye below.
    ShadedScene s("1 3 1\n-1 -1 -1\n1 -1 -1\n0 1 -1\n1 3 2\n");
    s.Project(999); // every corner at depth -1
    s.scene.BuildDepthList(0, 0, -5000);
    EXPECT_EQ(s.scene.m_pDepthList, nullptr);
    s.Project(1001);
    s.scene.BuildDepthList(0, 0, -5000);
    EXPECT_NE(s.scene.m_pDepthList, nullptr);
}

TEST(BuildDepthList, FaceCentreTruncatesTowardZero) {
    // Triangle x = -1, -1, -3 (the fourth vertex only fixes the scale at 1): the centre's x
    // is -5 / 3 = -1, not -2. The normal (1, 0, 2) / sqrt(5) faces an eye on the +x side.
    ShadedScene s("1 4 1\n-1 0 0\n-1 1 0\n-3 0 1\n1000 0 0\n1 2 3\n");
    s.Project();
    s.scene.BuildDepthList(1553, 0, 0);
    ASSERT_NE(s.scene.m_pDepthList, nullptr);
    EXPECT_EQ(s.scene.m_pDepthList->fDistance, 1554.0f);
}

TEST(BuildDepthList, EmptyWhenNoVertexIsInFront) {
    ShadedScene s("1 4 1\n0 -1 -1\n0 -1 1\n0 1 1\n0 1 -1\n1 2 3 4\n");
    s.Project(-5000);
    s.scene.BuildDepthList(-5000, 0, 0);
    EXPECT_EQ(s.scene.m_pDepthList, nullptr);
}
