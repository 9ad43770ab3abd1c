// Malformed scene files: each is rejected with a message naming file, line and what was
// expected, and the scene stays exactly as it was.
#include "TestUtil.h"

#include "scene/Scena.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Runs small scene texts through the .dat and .asc readers and checks the return value, the
// captured messages and the resulting lists. The table drives one parameterized test: a good
// triangle is loaded first, then the bad text is loaded into the same CScena, so leftovers and
// losses both show. The later tests cover unusual but accepted input, and paths that cannot be
// read as a scene at all. Texts reach the readers through temporary files, and messages are
// compared in Slovak, so rewording one in the readers means changing it here too.
const char* const kTriangleAsc = "\n\n\nTri-mesh, Vertices: 3 Faces: 1\nVertex list:\n"
                                 "Vertex 0: X: 0 Y: 0 Z: 0\nVertex 1: X: 2 Y: 0 Z: 0\n"
                                 "Vertex 2: X: 0 Y: 2 Z: 0\nFace list:\n"
                                 "Face 0: A:0 B:1 C:2\nSmoothing: 1\n";

// One row of the table: a file to write, and what the single message about it must contain.
struct Case {
    // Becomes the suffix of the test's name, so it must be unique in the table and hold only
    // letters, digits or underscores.
    const char* name;
    const char* file; // file name, its ending picks the reader
    // A std::string rather than a plain pointer, because one row holds a zero byte and others are
    // joined at run time with Repeat.
    std::string text;
    int line;             // line the message must name, 0 for none
    const char* expected; // a piece of the message
};

// n must not be negative: the cast would turn it into a huge size and the constructor would throw.
std::string Repeat(char c, int n) {
    return std::string(static_cast<std::size_t>(n), c);
}

const Case kCases[] = {
    {"EmptyDat", "e.dat", "", 1, "súbor končí predčasne, chýba typ modelu"},
    {"TextForKind", "k.dat", "surface\n", 1, "očakáva sa celé číslo (typ modelu)"},
    {"ZeroVertices", "z.dat", "1\n0 1\n", 2, "počet vrcholov musí byť aspoň 1, je 0"},
    {"NegativeFaces", "n.dat", "1\n3 -1\n", 2, "počet stien musí byť aspoň 1, je -1"},
    {"ZeroEdges", "n.dat", "0\n3 0\n", 2, "počet hrán musí byť aspoň 1, je 0"},
    {"HugeCount", "h.dat", "1\n2000000000 1\n0 0 1\n", 3, "chýba súradnica x vrcholu 2"},
    {"CountBeyondInt", "b.dat", "1\n99999999999 1\n", 2, "počet vrcholov je mimo rozsahu"},
    {"TruncatedVertices", "t.dat", "1\n3 1\n0 0 1\n1 1\n", 4, "chýba súradnica z vrcholu 2"},
    {"TextInVertex", "t.dat", "1\n3 1\n0 0 1\n1 x 1\n", 4,
     "očakáva sa reálne číslo (súradnica y vrcholu 2)"},
    {"NanCoordinate", "t.dat", "1\n3 1\n0 0 1\nnan 0 0\n0 1 0\n1 2 3\n", 4,
     "súradnica x vrcholu 2 nie je konečné číslo"},
    {"OverflowCoordinate", "t.dat", "1\n3 1\n0 0 1\n1e39 0 0\n0 1 0\n1 2 3\n", 4, "nie je konečné"},
    {"AllZero", "t.dat", "1\n3 1\n0 0 0\n0 0 0\n0 0 0\n1 2 3\n", 0,
     "všetky súradnice vrcholov sú nulové"},
    {"TruncatedFaces", "t.dat", "1\n3 2\n0 0 1\n1 0 0\n0 1 0\n1 2 3\n", 6, "chýba 1. roh steny 2"},
    {"PositionAboveCount", "t.dat", "1\n3 1\n0 0 1\n1 0 0\n0 1 0\n1 2 4\n", 6,
     "3. roh steny 1 je 4, ale súbor má len 3 vrcholov"},
    {"FourthAboveCount", "t.dat", "1\n3 1\n0 0 1\n1 0 0\n0 1 0\n1 2 3 9\n", 6,
     "4. roh steny 1 je 9"},
    {"EdgeAboveCount", "t.dat", "0\n3 1\n0 0 1\n1 0 0\n0 1 0\n1 2147483647\n", 6,
     "2. vrchol hrany 1"},
    {"PositionBeyondInt", "t.dat", "0\n3 1\n0 0 1\n1 0 0\n0 1 0\n1 2147483648\n", 6,
     "mimo rozsahu"},
    {"LongFaceRest", "t.dat",
     "1\n3 2\n0 0 1\n1 0 0\n0 1 0\n1 2 3 " + Repeat(' ', 16) + "1 2 3\n1 2 3\n", 6,
     "dlhší ako 19 znakov"},
    {"NulInFaceLine", "t.dat", std::string("1\n3 1\n0 0 1\n1 0 0\n0 1 0\n1 2 3 \0 4\n", 34), 6,
     "nulový znak"},
    {"BomDat", "t.dat",
     "\xEF\xBB\xBF"
     "1\n3 1\n0 0 1\n1 0 0\n0 1 0\n1 2 3\n",
     1, "očakáva sa celé číslo (typ modelu)"},
    {"TruncatedAfterKind", "t.dat", "1\n", 1, "chýba počet vrcholov"},
    {"TruncatedAfterCounts", "t.dat", "1\n3 1\n", 2, "chýba súradnica x vrcholu 1"},
    {"CountOfIntMax", "t.dat", "1\n2147483647 1\n0 0 1\n", 3, "chýba súradnica x vrcholu 2"},
    {"CrOnlyBreaksFaces", "t.dat", "1\r3 2\r0 0 1\r1 0 0\r0 1 0\r1 2 3\r1 3 2\r", 1,
     "chýba 1. roh steny 2"},
    {"AscCrOnly", "t.asc", "\r\r\rTri-mesh, Vertices: 3 Faces: 1\r\rVertex 0: X: 0 Y: 0 Z: 1\r", 6,
     "zoznamy majú 1 vrcholov a 0 stien"},
    {"AscPositionBeyondInt", "t.asc",
     "\n\n\nTri-mesh, Vertices: 3 Faces: 1\n\nVertex 0: X: 0 Y: 0 Z: 1\nVertex 1: X: 1 Y: 0 Z: "
     "0\nVertex 2: X: 0 Y: 1 Z: 0\n\nFace 0: A:0 B:1 C:2147483648\n",
     10, "odkazuje mimo vrcholov objektu"},
    {"AscCountTooLarge", "t.asc", "\n\n\nTri-mesh, Vertices: 1000000000000 Faces: 1\n", 4,
     "hlavička siete nemá tvar"},
    {"AscTruncatedHeader", "t.asc", "Ambient light color: Red=0.3\n\n", 0,
     "nie je sieť 3D Studio ASCII"},
    {"AscInfinity", "t.asc", "\n\n\nTri-mesh, Vertices: 3 Faces: 1\n\nVertex 0: X: inf Y: 0 Z: 1\n",
     6, "súradnica X vrcholu 0 nie je konečné reálne číslo: „inf“"},
    {"EmptyAsc", "e.asc", "", 0, "nie je sieť 3D Studio ASCII"},
    {"AscHeaderWithoutCounts", "h.asc", "\n\n\nTri-mesh, Vertices: three Faces: 1\n", 4,
     "hlavička siete nemá tvar"},
    {"AscHugeCounts", "h.asc", "\n\n\nTri-mesh, Vertices: 2000000000 Faces: 2000000000\n\n", 4,
     "ohlasuje (na riadku 4) 2000000000 vrcholov"},
    {"AscZeroFaces", "h.asc", "\n\n\nTri-mesh, Vertices: 3 Faces: 0\n", 0,
     "neobsahuje žiadny objekt Tri-mesh so stenami"},
    {"AscTruncatedVertices", "t.asc",
     "\n\n\nTri-mesh, Vertices: 3 Faces: 1\n\nVertex 0: X: 0 Y: 0 Z: 1\n", 6,
     "zoznamy majú 1 vrcholov a 0 stien"},
    {"AscLabelGluedToNumber", "t.asc",
     "\n\n\nTri-mesh, Vertices: 3 Faces: 1\n\nVertex 0: X:0 Y:0 Z:1\n", 6,
     "zoznamy majú 1 vrcholov a 0 stien"},
    {"AscCornerNumberV", "t.asc",
     "\n\n\nTri-mesh, Vertices: 3 Faces: 1\n\nVertex 0: X: 0 Y: 0 Z: 1\nVertex 1: X: 1 Y: 0 Z: "
     "0\nVertex 2: X: 0 Y: 1 Z: 0\n\nFace 0: A:0 B:1 C:3\n",
     10, "„3“ odkazuje mimo vrcholov objektu (0 až 2)"},
    {"AscLongLine", "t.asc", "\n" + Repeat('a', 199) + "\n\nTri-mesh, Vertices: 3 Faces: 1\n", 4,
     "zoznamy majú 0 vrcholov"},
    {"AscLongWord", "t.asc", "\n\n\nTri-mesh, " + Repeat('V', 100) + " 3 Faces: 1\n", 4,
     "hlavička siete nemá tvar"},
    {"AscTruncatedFaces", "t.asc",
     "\n\n\nTri-mesh, Vertices: 3 Faces: 2\n\nVertex 0: X: 0 Y: 0 Z: 1\nVertex 1: X: 1 Y: 0 Z: "
     "0\nVertex 2: X: 0 Y: 1 Z: 0\n\nFace 0: A:0 B:1 C:2\nSmoothing: 1\n",
     11, "zoznamy majú 3 vrcholov a 1 stien"},
    {"AscAllZero", "t.asc",
     "\n\n\nTri-mesh, Vertices: 3 Faces: 1\n\nVertex 0: X: 0 Y: 0 Z: 0\nVertex 1: X: 0 Y: 0 Z: "
     "0\nVertex 2: X: 0 Y: 0 Z: 0\n\nFace 0: A:0 B:1 C:2\n",
     0, "nulové"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class Malformed : public ::testing::TestWithParam<Case> {};

} // namespace

// Loads the good triangle, then the bad file into the same scene, and compares the message and the
// scene with what the row and the triangle call for.
TEST_P(Malformed, IsRejectedWithAMessageAndTheSceneKept) {
    const Case& c = GetParam();
    CScena s;
    TempFile good("good.asc", kTriangleAsc);
    ASSERT_TRUE(s.LoadAsc(good.c_str()));
    // A value set by hand, so that a rejected load which touched the aim would show in the last
    // check.
    s.m_aim.x = 5;

    TempFile bad(c.file, c.text);
    // Created after the good load, so the one message expected below belongs to the bad file.
    CapturedMessages messages;
    const bool isAsc = std::string(c.file).find(".asc") != std::string::npos;
    EXPECT_FALSE(isAsc ? s.LoadAsc(bad.c_str()) : s.LoadDat(bad.c_str()));
    // Exactly one message, neither silence nor a series. ASSERT stops here because the next line
    // reads element 0.
    ASSERT_EQ(messages.m_texts.size(), 1u);
    const std::string& m = messages.m_texts[0];
    EXPECT_NE(m.find(bad.Path()), std::string::npos) << m;
    EXPECT_NE(m.find(c.expected), std::string::npos) << m;
    if (c.line > 0)
        EXPECT_NE(m.find("na riadku " + std::to_string(c.line) + ":"), std::string::npos) << m;
    else
        EXPECT_EQ(m.find("na riadku"), std::string::npos) << m;
    // Nothing of the old scene changed.
    EXPECT_EQ(s.m_nVertices, 3);
    EXPECT_EQ(s.m_nFaces, 1);
    EXPECT_EQ(s.m_bSurface, 1);
    // The second vertex has X 2 in the good file and 1000 once loaded, so the scaled coordinates
    // must survive as well as the counts.
    EXPECT_EQ(s.m_pVertices->pNext->x, 1000);
    EXPECT_EQ(s.m_aim.x, 5);
}

// The lambda names each test after its row instead of its index, so a single case can be picked
// with a filter.
INSTANTIATE_TEST_SUITE_P(Files, Malformed, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Files the readers must accept, with the scene they give.
TEST(Valid, EdgeCasesOfTheFormats) {
    // Shared by the three blocks and checked once at the end: an accepted file must not cause a
    // message.
    CapturedMessages messages;
    {
        // Positions 0 and -1 name the first vertex; V names the last one.
        CScena s;
        // Kind 0 lists edges, two corners a line. Ordinary positions count from 1, so 3 is the
        // third vertex, whose Y of 1 becomes 1000 after scaling.
        TempFile f("p.dat", "0\r\n3 2\r\n0 0 0\r\n1 0 0\r\n0 1 0\r\n0 3\r\n-1 3\r\n");
        ASSERT_TRUE(s.LoadDat(f.c_str()));
        EXPECT_EQ(s.m_pEdges->pV0, s.m_pVertices);
        EXPECT_EQ(s.m_pEdges->pNext->pV0, s.m_pVertices);
        EXPECT_EQ(s.m_pEdges->pV1->y, 1000);
    }
    {
        // A triangle on one line has the zero normal; a quadrilateral whose first three corners
        // lie on one line takes the normal of its corners 0, 2, 3.
        CScena s;
        // The kind and both counts share the first line, which is allowed. In the second face,
        // corners 0, 2, 3 are (0,0,0), (2,0,0) and (0,1,0); their cross product points along +Z,
        // hence nz = 1.
        TempFile f("c.dat", "1 5 2\n0 0 0\n1 0 0\n2 0 0\n2 1 0\n0 1 0\n1 2 3\n1 2 3 5\n");
        ASSERT_TRUE(s.LoadDat(f.c_str()));
        const Face* f1 = s.m_pFaces;
        // Dividing a zero-length normal by its length would give NaN, which compares unequal to 0
        // and would fail these checks.
        EXPECT_EQ(f1->nx, 0.0f);
        EXPECT_EQ(f1->ny, 0.0f);
        EXPECT_EQ(f1->nz, 0.0f);
        EXPECT_EQ(f1->pNext->nz, 1.0f);
    }
    {
        // .asc numbers count from 0: -1 names the first vertex, V-1 the last; CRLF ends lines.
        CScena s;
        // Blank lines stand where the list headings would be, so the headings are not required.
        TempFile f("v.asc",
                   "\r\n\r\n\r\nTri-mesh, Vertices: 3 Faces: 1\r\n\r\nVertex 0: X: 0 Y: 0 Z: 0\r\n"
                   "Vertex 1: X: 2 Y: 0 Z: 0\r\nVertex 2: X: 0 Y: 2 Z: 0\r\n\r\n"
                   "Face 0: A:-1 B:1 C:2\r\nSmoothing: 1\r\n");
        ASSERT_TRUE(s.LoadAsc(f.c_str()));
        EXPECT_EQ(s.m_pFaces->pV0, s.m_pVertices);
        EXPECT_EQ(s.m_pFaces->pV2->y, 1000);
    }
    EXPECT_TRUE(messages.m_texts.empty());
}

TEST(Unreadable, MissingFilesAndDirectoriesCannotBeOpened) {
    // Needed only to have an existing folder whose path can be cut from the file's own.
    TempFile dir("x.dat", "");
    const std::string folder = dir.Path().substr(0, dir.Path().rfind('/'));
    // A directory can be opened for reading on Linux, so getting the same message as for a missing
    // file is worth checking separately.
    for (const std::string& path : {folder + "/missing.dat", folder}) {
        CScena s;
        CapturedMessages messages;
        EXPECT_FALSE(s.LoadDat(path.c_str()));
        EXPECT_FALSE(s.LoadAsc(path.c_str()));
        // One message from each reader, in the order of the two calls.
        ASSERT_EQ(messages.m_texts.size(), 2u);
        EXPECT_EQ(messages.m_texts[0], "Súbor sa nedá otvoriť!  (nesprávna cesta alebo meno)");
    }
    // A device opens, but is no scene: the message names it.
    CScena s;
    CapturedMessages messages;
    // This device delivers zero bytes without end, so it has to be refused before reading starts.
    EXPECT_FALSE(s.LoadDat("/dev/zero"));
    ASSERT_EQ(messages.m_texts.size(), 1u);
    EXPECT_EQ(messages.m_texts[0], "Súbor „/dev/zero“ sa nedá otvoriť: nie je to obyčajný súbor.");
}

TEST(Unreadable, FileWithoutReadPermission) {
    // Permission bits do not stop root, so the load would not fail as expected there.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    // The numbers form a complete scene of kind 1 with three vertices and the face 1 2 3, so the
    // missing permission is what makes the load fail.
    TempFile f("locked.dat", "1 3 1 0 0 1 1 0 0 0 1 0 1 2 3\n");
    ::chmod(f.c_str(), 0);
    CScena s;
    CapturedMessages messages;
    EXPECT_FALSE(s.LoadDat(f.c_str()));
    ASSERT_EQ(messages.m_texts.size(), 1u);
    EXPECT_EQ(messages.m_texts[0], "Súbor sa nedá otvoriť!  (nesprávna cesta alebo meno)");
}
