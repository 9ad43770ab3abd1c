// Scene records, vertex lookup, centre, and the two readers on valid files.
#include "TestUtil.h"
#include "load/SceneFile.h"
#include "scene/readers/TextScan.h"

#include "load/SceneKind.h"
#include "scene/Scena.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

namespace {

// Plain integer copy of a vertex's coordinates, so that expected and loaded positions compare by
// value rather than by pointer. The defaulted operator compares x, y and z, and std::vector's own
// comparison uses it when whole vertex lists are checked.
struct V3 {
    int x, y, z;
    bool operator==(const V3&) const = default;
};

V3 Of(const Vertex* v) {
    return {v->x, v->y, v->z};
}

// Copies the linked list front to back, so the result keeps list order. The tests compare it with
// vertices in the order the file gives them, which makes a reversed or reordered list fail as
// well.
std::vector<V3> Vertices(const CScena& s) {
    std::vector<V3> out;
    for (const Vertex* v = s.m_pVertices; v; v = v->pNext)
        out.push_back(Of(v));
    return out;
}

// Position of a vertex in the scene's list, 1-based.
int PositionOf(const CScena& s, const Vertex* target) {
    int i = 1;
    // Compares addresses, not coordinates, so two vertices at the same point still have different
    // positions.
    for (const Vertex* v = s.m_pVertices; v; v = v->pNext, ++i)
        if (v == target)
            return i;
    // A null target, or a vertex of another scene, ends here. No valid position is negative, so
    // the caller's comparison fails instead of matching by accident.
    return -1;
}

// Writes the text to a temporary file and loads it through LoadSceneFile, so a test covers the
// whole path from file to scene. Callers give a name ending in .dat or .asc to suit the text.
// Every outcome other than Loaded becomes false.
bool LoadText(CScena& s, const std::string& name, const std::string& text) {
    TempFile f(name, text);
    return LoadSceneFile(s, f.c_str()) == LoadOutcome::Loaded;
}

// GoogleTest finds this by argument-dependent lookup, which is why it sits in the same namespace
// as V3. Without it a failed comparison would print raw bytes instead of coordinates.
std::ostream& operator<<(std::ostream& os, const V3& v) {
    return os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

} // namespace

TEST(Scene, StartsEmptyWithDefinedValues) {
    CScena s;
    EXPECT_EQ(s.m_nVertices, 0);
    EXPECT_EQ(s.m_pVertices, nullptr);
    EXPECT_EQ(s.m_pDepthList, nullptr);
    EXPECT_EQ(s.m_nLight, 0);
    EXPECT_EQ(s.m_nColour, 1);
    EXPECT_EQ(s.m_nBackground, 0);
    EXPECT_EQ(s.m_bSurface, 0);
    EXPECT_EQ(s.m_aim.x, 0);
    // Position 1 is the first vertex, so in an empty scene even that lookup has to give null.
    EXPECT_EQ(s.GetVertex(1), nullptr);
}

TEST(DatReader, TetrahedronExample) {
    CScena s;
    // These three differ from the values a new scene starts with, so the checks at the end of the
    // test show that loading leaves them alone.
    s.m_nLight = 4;
    s.m_nColour = 3;
    s.m_nBackground = 1;
    ASSERT_TRUE(
        LoadText(s, "t.dat", "1\n4 4\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n1 3 2\n1 2 4\n1 4 3\n2 3 4\n"));
    EXPECT_EQ(s.m_bSurface, 1);
    EXPECT_EQ(s.m_nVertices, 4);
    EXPECT_EQ(s.m_nFaces, 4);
    EXPECT_EQ(s.m_nEdges, 0);
    EXPECT_EQ(s.m_pEdges, nullptr);
    // The largest coordinate, 1, is scaled to 1000, and the others by the same factor.
    EXPECT_EQ(Vertices(s), (std::vector<V3>{{0, 0, 0}, {1000, 0, 0}, {0, 1000, 0}, {0, 0, 1000}}));
    const Face* f = s.m_pFaces;
    // Each normal is (V1-V0) x (V2-V0), normalised, so the order of corners decides its sign. Face
    // 1 3 2 gives (0,1,0) x (1,0,0) = (0,0,-1). Face 2 3 4 gives (-1,1,0) x (-1,0,1) = (1,1,1),
    // and each part divided by the square root of 3 is 0.57735.
    const float normals[4][3] = {
        {0, 0, -1}, {0, -1, 0}, {-1, 0, 0}, {0.57735f, 0.57735f, 0.57735f}};
    for (int i = 0; i < 4; ++i, f = f->pNext) {
        // Must be an ASSERT: if the list is too short, the test has to stop before the next lines
        // dereference f.
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->pV3, nullptr);
        EXPECT_NEAR(f->nx, normals[i][0], 1e-5);
        EXPECT_NEAR(f->ny, normals[i][1], 1e-5);
        EXPECT_NEAR(f->nz, normals[i][2], 1e-5);
    }
    // After four steps the list must be at its end, so a surplus face fails here.
    EXPECT_EQ(f, nullptr);
    EXPECT_EQ((V3{s.m_center.x, s.m_center.y, s.m_center.z}), (V3{250, 250, 250}));
    // Loading also points the aim at the centre, here 1000 / 4 = 250 on each axis.
    EXPECT_EQ((V3{s.m_aim.x, s.m_aim.y, s.m_aim.z}), (V3{250, 250, 250}));
    EXPECT_EQ(s.m_nLight, 4);
    EXPECT_EQ(s.m_nColour, 3);
    EXPECT_EQ(s.m_nBackground, 1);
}

TEST(DatReader, LineModelAndSplitCounts) {
    CScena s;
    // A leading 0 makes this a line model, so the third number counts edges and each edge is a
    // pair of positions. The header is spread over three lines and "2 3 3 4" holds two edges on
    // one, so line ends must not matter when pairs are read.
    ASSERT_TRUE(LoadText(s, "l.dat",
                         "0\n4\n6\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n1 2\n1 3\n1 4\n2 3 3 4\n 4 2\n"));
    EXPECT_EQ(s.m_bSurface, 0);
    EXPECT_EQ(s.m_nEdges, 6);
    EXPECT_EQ(s.m_nFaces, 0);
    EXPECT_EQ(s.m_pFaces, nullptr);
    int n = 0;
    // Counts the list itself, because m_nEdges alone would not show that every edge was linked in.
    for (const Edge* e = s.m_pEdges; e; e = e->pNext)
        ++n;
    EXPECT_EQ(n, 6);
    EXPECT_EQ(PositionOf(s, s.m_pEdges->pV0), 1);
    EXPECT_EQ(PositionOf(s, s.m_pEdges->pV1), 2);
}

// Coordinates are multiplied by a float scale and cut to integers toward zero. With a largest
// value of 33 the product falls just short of 1000 and is stored as 999, while 3 gives exactly
// 1000. With 6000 as the largest, 4000 becomes 666.67 and is stored as 666. Computing in double or
// rounding to nearest would change such results.
TEST(DatReader, ScaleRoundsInSinglePrecision) {
    struct Case {
        const char* coords; // three vertices
        V3 largest;         // the vertex that holds the largest coordinate
        // Zero-based place of that vertex in the list, unlike the 1-based positions used in files.
        int index;
    } cases[] = {
        {"3 0 0  0 0 0  0 1 0", {1000, 0, 0}, 0},
        {"33 0 0  0 0 0  0 1 0", {999, 0, 0}, 0},
        {"-33 0 0  0 0 0  0 1 0", {-999, 0, 0}, 0},
        {"0 0 0.5  0 0 0  0 0 0", {0, 0, 1000}, 0},
        {"0.001 0.002 0  0 0 0  0 0 0.004", {0, 0, 999}, 2},
        {"100 200 300  1 2 3  4000 5000 6000", {666, 833, 1000}, 2},
    };
    for (const auto& c : cases) {
        CScena s;
        ASSERT_TRUE(LoadText(s, "s.dat", std::string("1 3 1 ") + c.coords + " 1 2 3\n"));
        EXPECT_EQ(Vertices(s)[c.index], c.largest) << c.coords;
    }
}

TEST(DatReader, IntegersReadAsPercentI) {
    // Ten vertices; the positions name them in C's "%i" notation.
    std::string text = "1 10 4\n";
    for (int i = 1; i <= 10; ++i)
        text += std::to_string(i) + " " + std::to_string(i * i) + " 1\n";
    text += "010 2 3\n"      // octal 010 is vertex 8
            "0x0A 0 -5 7\n"  // hex, then 0 and -5 name the first vertex; quadrilateral
            "5 6 7 word\n"   // a word after the corners: triangle
            "5 6 7      \n"; // spaces only: triangle
    CScena s;
    ASSERT_TRUE(LoadText(s, "i.dat", text));
    const Face* f = s.m_pFaces;
    // A purely decimal reading of 010 would give vertex 10, so 8 proves that the octal prefix
    // counts.
    EXPECT_EQ(PositionOf(s, f->pV0), 8);
    EXPECT_EQ(f->pV3, nullptr);
    f = f->pNext;
    EXPECT_EQ(PositionOf(s, f->pV0), 10);
    EXPECT_EQ(PositionOf(s, f->pV1), 1);
    EXPECT_EQ(PositionOf(s, f->pV2), 1);
    EXPECT_EQ(PositionOf(s, f->pV3), 7);
    f = f->pNext;
    EXPECT_EQ(f->pV3, nullptr);
    f = f->pNext;
    EXPECT_EQ(f->pV3, nullptr);
    EXPECT_EQ(PositionOf(s, f->pV2), 7);
}

TEST(DatReader, FourthCornerOnlyOnTheSameLineAndCrLfEndsLines) {
    CScena s;
    // The fourth corner is looked for only in what is left of the line that held the third. If the
    // search ran on past the line end, the second face would take the 4 that opens the third face,
    // and every later number would shift by one.
    ASSERT_TRUE(LoadText(s, "q.dat",
                         "2\r\n5 3\r\n0 0 0\r\n1 0 0\r\n1 1 0\r\n0 1 0\r\n0 0 1\r\n"
                         "1 2 3 4\r\n1 2\r\n5\r\n4 3 5\r\n"));
    EXPECT_EQ(s.m_bSurface, 2);
    const Face* f = s.m_pFaces;
    EXPECT_EQ(PositionOf(s, f->pV3), 4);
    f = f->pNext; // corners 1 2 5 split over lines: the rest after 5 is empty
    EXPECT_EQ(PositionOf(s, f->pV2), 5);
    EXPECT_EQ(f->pV3, nullptr);
    EXPECT_EQ(f->pNext->pV3, nullptr);
}

TEST(DatReader, ReloadKeepsSettingsAndMovesAimToTheNewCentre) {
    CScena s;
    ASSERT_TRUE(LoadText(s, "a.dat", "1 3 1\n0 0 0\n10 0 0\n0 10 0\n1 2 3\n"));
    s.m_nColour = 2;
    s.m_aim.x = 77;
    ASSERT_TRUE(LoadText(s, "b.dat", "1 3 1\n-10 0 0\n-10 -10 0\n0 -10 0\n1 2 3\n"));
    EXPECT_EQ(s.m_nColour, 2);
    // Scaled x values are -1000, -1000 and 0, so their mean is -666.67, cut toward zero to -666; y
    // has the same values in another order. The 77 set by hand is overwritten.
    EXPECT_EQ((V3{s.m_aim.x, s.m_aim.y, s.m_aim.z}), (V3{-666, -666, 0}));
    // Three, not six: a second load replaces the first scene's vertices instead of adding to them.
    EXPECT_EQ(s.m_nVertices, 3);
}

TEST(Scene, GetVertexAndClear) {
    CScena s;
    ASSERT_TRUE(LoadText(s, "g.dat", "1 3 1\n1 0 0\n2 0 0\n3 0 0\n1 2 3\n"));
    // Positions below 1 give the first vertex, while a position past the end gives null.
    EXPECT_EQ(s.GetVertex(0), s.m_pVertices);
    EXPECT_EQ(s.GetVertex(-5), s.m_pVertices);
    EXPECT_EQ(s.GetVertex(1), s.m_pVertices);
    EXPECT_EQ(Of(s.GetVertex(3)), (V3{1000, 0, 0}));
    EXPECT_EQ(s.GetVertex(4), nullptr);
    s.m_nBackground = 1;
    s.Clear();
    EXPECT_EQ(s.m_nVertices + s.m_nEdges + s.m_nFaces, 0);
    EXPECT_EQ(s.m_pVertices, nullptr);
    EXPECT_EQ(s.m_pFaces, nullptr);
    // Clear drops the geometry and its counts but not the settings. This 1 came from the file,
    // since a new scene has 0.
    EXPECT_EQ(s.m_bSurface, 1);
    EXPECT_EQ(s.m_nBackground, 1);
}

TEST(Scene, CentreIsASumOfChunkMeansTruncatedTowardZero) {
    // The largest value of 1000 makes the scale 1, so the numbers below are also the stored ones.
    // The last case has x values -3 and -4, with a mean of -3.5: truncation gives -3, where
    // rounding down would give -4.
    struct Case {
        std::vector<V3> vertices;
        V3 centre;
    } cases[] = {
        // Coordinates are scaled on loading; the largest is 1000 in each case.
        {{{1, 2, 3}, {4, 5, 6}, {7, 8, 1000}}, {4, 5, 336}},
        {{{-3, 0, 0}, {-4, 0, 0}, {1000, 0, 0}}, {331, 0, 0}},
        {{{-3, 0, 1000}, {-4, 0, 0}}, {-3, 0, 500}},
    };
    for (const auto& c : cases) {
        std::ostringstream text;
        text << "0 " << c.vertices.size() << " 1\n";
        for (const auto& v : c.vertices)
            text << v.x << " " << v.y << " " << v.z << "\n";
        text << "1 2\n";
        CScena s;
        ASSERT_TRUE(LoadText(s, "c.dat", text.str()));
        EXPECT_EQ((V3{s.m_center.x, s.m_center.y, s.m_center.z}), c.centre);
    }
}

TEST(Scene, CentreOfWholeChunks) {
    // 1..20 along x (scaled by 50): chunks of ten only; 1..23: three left over.
    for (int n : {10, 20, 23}) {
        std::ostringstream text;
        text << "0 " << n << " 1\n";
        for (int i = 1; i <= n; ++i)
            text << i << " 0 " << n << "\n";
        text << "1 2\n";
        CScena s;
        ASSERT_TRUE(LoadText(s, "c.dat", text.str()));
        // Mean of the stored x values, formed as the reference loop does.
        float ax = 0;
        const Vertex* v = s.m_pVertices;
        // Runs once more than there are whole chunks, to take up the remainder: 23 gives chunks of
        // 10, 10 and 3. For 10 and 20 the last pass finds v already null and adds 0.
        for (int chunk = 0; chunk <= n / 10; ++chunk) {
            int sum = 0;
            for (int k = 0; k < 10 && v; ++k, v = v->pNext)
                sum += v->x;
            // The division comes chunk by chunk, and the running total is rounded to float each
            // time. Adding everything first and dividing once could land on the other side of an
            // integer and change the truncated centre.
            ax = static_cast<float>(static_cast<double>(ax) + static_cast<double>(sum) / n);
        }
        EXPECT_EQ(s.m_center.x, static_cast<int>(ax)) << n;
    }
}

TEST(AscReader, OneTriangleExample) {
    const std::string text = "\n\n\nTri-mesh, Vertices: 3 Faces: 1\nVertex list:\n"
                             "Vertex 0: X: 0 Y: 0 Z: 0\nVertex 1: X: 2 Y: 0 Z: 0\n"
                             "Vertex 2: X: 0 Y: 2 Z: 0\nFace list:\n"
                             "Face 0: A:0 B:1 C:2 AB:1 BC:1 CA:1\nSmoothing: 1\n";
    CScena s;
    s.m_bSurface = 0;
    ASSERT_TRUE(LoadText(s, "one.asc", text));
    EXPECT_EQ(s.m_bSurface, 1);
    EXPECT_EQ(s.m_nVertices, 3);
    EXPECT_EQ(s.m_nFaces, 1);
    EXPECT_EQ(Vertices(s), (std::vector<V3>{{0, 0, 0}, {1000, 0, 0}, {0, 1000, 0}}));
    // An exact comparison works because this triangle lies in the z plane and its unit normal has
    // no rounding error.
    EXPECT_EQ(s.m_pFaces->nz, 1.0f);
    EXPECT_EQ((V3{s.m_center.x, s.m_center.y, s.m_center.z}), (V3{333, 333, 0}));
    EXPECT_EQ((V3{s.m_aim.x, s.m_aim.y, s.m_aim.z}), (V3{333, 333, 0}));
}

TEST(AscReader, CornerNumbersCountFromZeroAndTokensArePositional) {
    std::string text = "a\nb\nc\nTri-mesh, Vertices: 14 Faces: 2\nVertex list:\n";
    for (int i = 0; i < 14; ++i)
        text += "Vertex " + std::to_string(i) + ": X: " + std::to_string(i) +
                " Y: " + std::to_string(i % 3) + " Z: 0.25\n";
    // Corner numbers count from 0, one less than a list position, so A:12 is position 13. The
    // notation is that of "%i": 010 is 8, hence position 9. A:-1 becomes position 0, which gives
    // the first vertex.
    text += "\nFace 0: A:12 B:7 C:3 AB:1 BC:1 CA:1\n\nFace 1: A:-1 B:0x1 C:010\n";
    CScena s;
    // The name is in capitals to show that the extension's case does not matter.
    ASSERT_TRUE(LoadText(s, "HOUSE.ASC", text));
    const Face* f = s.m_pFaces;
    EXPECT_EQ(PositionOf(s, f->pV0), 13);
    EXPECT_EQ(PositionOf(s, f->pV1), 8);
    EXPECT_EQ(PositionOf(s, f->pV2), 4);
    f = f->pNext;
    EXPECT_EQ(PositionOf(s, f->pV0), 1);
    EXPECT_EQ(PositionOf(s, f->pV1), 2);
    EXPECT_EQ(PositionOf(s, f->pV2), 9);
    EXPECT_EQ(f->pNext, nullptr);
}

TEST(AscReader, VertexLineTakesFourthSixthEighthTokens) {
    const std::string text = "\n\n\nTri-mesh, Vertices: 3 Faces: 1\n\n"
                             "Vertex 7: X: 1.5 Y: -2 Z: 0.25\nVertex 8: X: 0 Y: 0 Z: 0\n"
                             "Vertex 9: X: 0 Y: 0 Z: 1\n\nFace 0: A:0 B:1 C:2";
    CScena s;
    ASSERT_TRUE(LoadText(s, "v.asc", text));
    // The largest magnitude is 2, so the scale is 500: 1.5 becomes 750, -2 becomes -1000 and 0.25
    // becomes 125.
    EXPECT_EQ(Vertices(s)[0], (V3{750, -1000, 125}));
}

// Positions resolve through an index; the result must be what walking the list gives.
TEST(DatReader, IndexedLookupEqualsListWalk) {
    // A fixed seed gives the same scenes on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    for (int round = 0; round < 20; ++round) {
        const int nv = 1 + static_cast<int>(rng() % 300);
        const int nf = 1 + static_cast<int>(rng() % 300);
        std::ostringstream text;
        text << "1 " << nv << " " << nf << "\n";
        for (int i = 0; i < nv; ++i)
            text << static_cast<int>(rng() % 2001) - 1000 << " "
                 << static_cast<int>(rng() % 2001) - 1000 << " "
                 << static_cast<int>(rng() % 2001) - 1000 << "\n";
        std::vector<std::vector<int>> faces;
        for (int i = 0; i < nf; ++i) {
            std::vector<int> pos;
            const int corners = 3 + static_cast<int>(rng() % 2);
            // Positions run from -2 to nv, so they cover the values that fall back to the first
            // vertex but never go past the end of the list.
            for (int k = 0; k < corners; ++k)
                pos.push_back(static_cast<int>(rng() % (nv + 3)) - 2); // includes 0, -1, -2
            for (int p : pos)
                text << p << " ";
            text << "\n";
            faces.push_back(pos);
        }
        CScena s;
        ASSERT_TRUE(LoadText(s, "r.dat", text.str()));
        const Face* f = s.m_pFaces;
        for (const auto& pos : faces) {
            ASSERT_NE(f, nullptr);
            const Vertex* got[4] = {f->pV0, f->pV1, f->pV2, f->pV3};
            // GetVertex serves as the reference for what the reader stored in each corner.
            for (std::size_t k = 0; k < pos.size(); ++k)
                EXPECT_EQ(got[k], s.GetVertex(pos[k]));
            if (pos.size() == 3) {
                EXPECT_EQ(f->pV3, nullptr);
            }
            f = f->pNext;
        }
    }
}

// "%i" reads every 32-bit integer in each of its notations, the smallest included, and
// nothing beyond them.
TEST(TextScan, IntegersToTheEndsOfTheirRange) {
    // The smallest integer has a magnitude one above the largest, so a reader that parses the
    // digits into an int32 and then negates would fail on it. Hex 0x80000000 without a sign is
    // refused, not wrapped to a negative number, and a sign without digits is no number at all.
    const struct {
        const char* text;
        ScanResult result;
        std::int32_t value;
    } cases[] = {
        {"-2147483648", ScanResult::Ok, INT32_MIN},   {"2147483647", ScanResult::Ok, INT32_MAX},
        {"-0x80000000", ScanResult::Ok, INT32_MIN},   {"0x7fffffff", ScanResult::Ok, INT32_MAX},
        {"-020000000000", ScanResult::Ok, INT32_MIN}, {"+017777777777", ScanResult::Ok, INT32_MAX},
        {"2147483648", ScanResult::OutOfRange, 0},    {"-2147483649", ScanResult::OutOfRange, 0},
        {"0x80000000", ScanResult::OutOfRange, 0},    {"-", ScanResult::NoNumber, 0},
    };
    for (const auto& c : cases) {
        TextCursor cur(c.text);
        std::int32_t v = 0;
        EXPECT_EQ(cur.ReadInt(v), c.result) << c.text;
        // The value is compared only after Ok; the 0 in the other rows is just a filler.
        if (c.result == ScanResult::Ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}
