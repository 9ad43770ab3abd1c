// 3D Studio ASCII files as exporters write them: each fixture of tests/asc/ with the scene it
// must give, and the fixed layout giving exactly the scene it always gave.
#include "TestUtil.h"

#include "load/SceneFile.h"
#include "scene/SceneData.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

namespace {

// Loads 3D Studio ASCII text from fixtures, generated strings and a large temporary file, and
// checks the resulting scene and the messages shown. Take flattens a scene's linked lists into a
// Snapshot, with list positions in place of pointers, so that scenes allocated separately compare
// by value. The fixtures are held against a box written in the fixed layout, the random files
// against what ParseAscFixed and Install give, and the large file against the same text read from
// memory. CapturedMessages has to exist before the load whose messages a test examines.
struct Snapshot {
    std::vector<std::array<int, 3>> vertices;
    std::vector<std::array<int, 4>> faces; // 1-based vertex positions, 0 for none
    std::vector<std::array<float, 3>> normals;
    std::array<int, 3> centre{}, aim{};
    bool operator==(const Snapshot&) const = default;
};

// The vertices are walked first because the faces need their positions. Numbering starts at 1, so
// that 0 is free for a missing fourth corner; a corner that is not in the vertex list would also
// come out as 0, since the map's operator[] inserts a zero.
Snapshot Take(const CScena& s) {
    Snapshot snap;
    std::map<const Vertex*, int> position;
    int i = 1;
    for (const Vertex* v = s.m_pVertices; v; v = v->pNext, ++i) {
        snap.vertices.push_back({v->x, v->y, v->z});
        position[v] = i;
    }
    for (const Face* f = s.m_pFaces; f; f = f->pNext) {
        snap.faces.push_back(
            {position[f->pV0], position[f->pV1], position[f->pV2], f->pV3 ? position[f->pV3] : 0});
        // Normals are compared as exact floats, with no tolerance, so two scenes match only if
        // their normals were computed to the same value. A NaN would make a snapshot differ even
        // from itself.
        snap.normals.push_back({f->nx, f->ny, f->nz});
    }
    snap.centre = {s.m_center.x, s.m_center.y, s.m_center.z};
    snap.aim = {s.m_aim.x, s.m_aim.y, s.m_aim.z};
    return snap;
}

std::string Fixture(const std::string& name) {
    return std::string(VIDORAMA_TEST_DIR) + "/asc/" + name;
}

// The box of the fixtures in the fixed layout, as the reference scene.
Snapshot ReferenceBox() {
    // Three filler lines precede the mesh header, as in the other fixed-layout texts built here;
    // their words do not matter.
    std::string text = "a\nb\nc\nTri-mesh, Vertices: 8 Faces: 12\nVertex list:\n";
    const int v[8][3] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0},
                         {-1, -1, 2}, {1, -1, 2}, {1, 1, 2}, {-1, 1, 2}};
    for (int i = 0; i < 8; ++i)
        text += "Vertex " + std::to_string(i) + ": X: " + std::to_string(v[i][0]) +
                " Y: " + std::to_string(v[i][1]) + " Z: " + std::to_string(v[i][2]) + "\n";
    text += "Face list:\n";
    const int f[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                          {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
    // Corners are written from 0, while Take reports them from 1: the first face, (0, 2, 1),
    // appears in the snapshot as (1, 3, 2, 0). The empty line after each face takes the place
    // where exporters put the smoothing or material line.
    for (int i = 0; i < 12; ++i)
        text += "Face " + std::to_string(i) + ": A:" + std::to_string(f[i][0]) +
                " B:" + std::to_string(f[i][1]) + " C:" + std::to_string(f[i][2]) + "\n\n";
    CScena box;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and so cannot be used in a
    // function that returns a Snapshot.
    EXPECT_TRUE(LoadSceneText(box, true, text, "box.asc"));
    return Take(box);
}

} // namespace

TEST(AscVariants, SingleBoxInEveryVariantGivesTheSameScene) {
    const Snapshot box = ReferenceBox();
    for (const char* name : {"crlf_tabs.asc", "mapped_uv.asc", "material_smoothing.asc",
                             "page_lines.asc", "labels_nospace.asc", "point_set_and_mesh.asc"}) {
        // Scene and message list are new for each fixture, so that neither geometry nor a message
        // from one file can count for the next.
        CScena s;
        CapturedMessages messages;
        ASSERT_TRUE(s.LoadAsc(Fixture(name).c_str()))
            << name << ": " << (messages.m_texts.empty() ? "" : messages.m_texts[0]);
        EXPECT_TRUE(messages.m_texts.empty()) << name;
        EXPECT_EQ(s.m_nVertices, 8) << name;
        EXPECT_EQ(s.m_nFaces, 12) << name;
        EXPECT_EQ(s.m_bSurface, 1);
        EXPECT_TRUE(Take(s) == box) << name;
    }
}

// The totals are sums: the box's 8 vertices and 12 faces, then the pyramid's 5 and 6. Snapshot
// vertices 0 to 7 and faces 0 to 11 are therefore the box's, and index 12 is the last vertex and
// the pyramid's first face.
TEST(AscVariants, EveryMeshObjectIsMergedInFileOrder) {
    for (const char* name : {"two_objects_light_camera.asc", "fixed_then_second.asc"}) {
        CScena s;
        CapturedMessages messages;
        ASSERT_TRUE(s.LoadAsc(Fixture(name).c_str())) << name;
        EXPECT_TRUE(messages.m_texts.empty()) << name;
        EXPECT_EQ(s.m_nVertices, 13) << name;
        EXPECT_EQ(s.m_nFaces, 18) << name;
        const Snapshot snap = Take(s);
        // Largest coordinate 5 (the pyramid's x): scale 200. The pyramid's apex is vertex 13.
        EXPECT_EQ(snap.vertices[12], (std::array<int, 3>{800, 0, 500}));
        // The box's fifth vertex, (-1, -1, 2), is multiplied by the same 200 as the pyramid.
        // Scaling each object by its own largest coordinate would give other numbers here.
        EXPECT_EQ(snap.vertices[4], (std::array<int, 3>{-200, -200, 400}));
        // The pyramid's first face, (0, 2, 1) in its own numbering, follows the box's vertices.
        EXPECT_EQ(snap.faces[12], (std::array<int, 4>{9, 11, 10, 0}));
    }
}

TEST(AscVariants, NotAMeshGetsItsOwnMessage) {
    CScena s;
    CapturedMessages messages;
    EXPECT_FALSE(s.LoadAsc(Fixture("elevation_grid.asc").c_str()));
    // ASSERT, because the next check reads the first message and must not run on an empty list.
    ASSERT_EQ(messages.m_texts.size(), 1u);
    EXPECT_NE(messages.m_texts[0].find("nie je sieť 3D Studio ASCII"), std::string::npos)
        << messages.m_texts[0];
    EXPECT_EQ(s.m_nVertices, 0);
}

// The load counts as a success although it shows a message. The scene must equal the box loaded
// alone, so nothing of the broken object may remain, not even an effect on the scale, centre or
// aim. The one message has to carry the line, the offending token and the notice that just the
// first object is shown.
TEST(AscVariants, ABrokenLaterObjectLeavesTheFirstShownWithAMessage) {
    CScena s;
    CapturedMessages messages;
    EXPECT_TRUE(s.LoadAsc(Fixture("first_ok_second_broken.asc").c_str()));
    EXPECT_TRUE(Take(s) == ReferenceBox());
    ASSERT_EQ(messages.m_texts.size(), 1u);
    const std::string& m = messages.m_texts[0];
    EXPECT_NE(m.find("na riadku 47"), std::string::npos) << m;
    EXPECT_NE(m.find("„7“"), std::string::npos) << m;
    EXPECT_NE(m.find("len prvý objekt"), std::string::npos) << m;
}

TEST(AscVariants, ErrorsNameLineAndToken) {
    struct Case {
        const char* text;
        int line;
        const char* expected;
    } cases[] = {
        {"Named object: \"A\"\nTri-mesh, Vertices: 3 Faces: 1\nVertex 0: X: 0 Y: 0 Z: 1\nVertex 1: "
         "X: 1 Y: 0 Z: 0\n"
         "Vertex 2: X: 0 Y: 1 Z: 0\nFace 0: A:0 B:1 C:3\n",
         6, "„3“ odkazuje mimo vrcholov objektu (0 až 2)"},
        {"Named object: \"A\"\nTri-mesh, Vertices: 3 Faces: 2\nVertex 0: X: 0 Y: 0 Z: 1\nVertex 1: "
         "X: 1 Y: 0 Z: 0\n"
         "Vertex 2: X: 0 Y: 1 Z: 0\nFace 0: A:0 B:1 C:2\n",
         6,
         "ohlasuje (na riadku 2) 3 vrcholov a 2 stien, ale jeho zoznamy majú 3 vrcholov a 1 stien"},
        {"Named object: \"A\"\nTri-mesh, Vertices: 3 Faces: 1\nVertex 0: X: 0 Y: zero Z: 1\n", 3,
         "súradnica Y vrcholu 0 nie je konečné reálne číslo: „zero“"},
        {"Named object: \"A\"\nTri-mesh, Vertices: 1 Faces: 1\nVertex 0: X: 0 Y: 0 Z: 1\nVertex 1: "
         "X: 0 Y: 0 Z: 1\n",
         4, "objekt ohlasuje len 1 vrcholov"},
        {"Named object: \"A\"\nTri-mesh, Vertices: 3 Faces: 1\nVertex 0: X: 1 Y: 0 Z: 1\nVertex 1: "
         "X: 1 Y: 0 Z: 0\n"
         "Vertex 2: X: 0 Y: 1 Z: 0\nFace 0: A:0 B:x1 C:2\n",
         6, "roh B steny 0 nie je celé číslo: „x1“"},
    };
    for (const auto& c : cases) {
        CScena s;
        CapturedMessages messages;
        EXPECT_FALSE(LoadSceneText(s, true, c.text, "x.asc"));
        ASSERT_EQ(messages.m_texts.size(), 1u);
        const std::string& m = messages.m_texts[0];
        EXPECT_NE(m.find("na riadku " + std::to_string(c.line) + ":"), std::string::npos) << m;
        EXPECT_NE(m.find(c.expected), std::string::npos) << m;
        EXPECT_EQ(s.m_nVertices, 0);
    }
}

namespace {

// A random file in the fixed layout, with any words where the layout skips or ignores them.
std::string RandomFixedLayout(std::mt19937& rng, bool allowNegative) {
    auto pick = [&](std::initializer_list<const char*> words) {
        return std::string(*(words.begin() + rng() % words.size()));
    };
    // Values run from -100 to 100 in steps of 0.01. The remainder is cast to int before 10000 is
    // subtracted, since the generator's type is unsigned and would wrap below zero. The value is
    // then written in one of four notations: -12.34 may become -12.34, -12.340000, -1.234000e+01
    // or, cut to a whole number, -12.
    auto number = [&]() {
        const double v = (static_cast<int>(rng() % 20001) - 10000) / 100.0;
        char buf[64];
        switch (rng() % 4) {
        case 0:
            std::snprintf(buf, sizeof buf, "%g", v);
            break;
        case 1:
            std::snprintf(buf, sizeof buf, "%.6f", v);
            break;
        case 2:
            std::snprintf(buf, sizeof buf, "%e", v);
            break;
        default:
            std::snprintf(buf, sizeof buf, "%d", static_cast<int>(v));
            break;
        }
        return std::string(buf);
    };
    // The line ending is drawn once and used for the whole file; about one file in three gets
    // carriage returns.
    const char* nl = rng() % 3 == 0 ? "\r\n" : "\n";
    const int nv = 3 + static_cast<int>(rng() % 20), nf = 1 + static_cast<int>(rng() % 25);
    std::ostringstream t;
    // Since C++17 the operands of << are evaluated from left to right, so these calls draw from
    // the generator in the written order and a seed gives the same file each time.
    t << pick({"Ambient light color: Red=0.3 Green=0.3 Blue=0.3", "", "x y z"}) << nl
      << pick({"", "Solid background color: Red=0 Green=0 Blue=0"}) << nl
      << pick({"Named object: \"Mesh\"", "", "whatever"}) << nl;
    t << pick({"Tri-mesh,", "Mesh", "TRI-MESH"}) << " " << pick({"Vertices:", "V"}) << " " << nv
      << " " << pick({"Faces:", "F"}) << " " << nf << nl << pick({"Vertex list:", "", "Mapped"})
      << nl;
    for (int i = 0; i < nv; ++i)
        t << pick({"Vertex", "V"}) << " " << i << ": " << pick({"X:", "x"}) << " " << number()
          << " " << pick({"Y:", "y"}) << " " << number() << " " << pick({"Z:", "z"}) << " "
          << number() << nl;
    t << pick({"Face list:", ""}) << nl;
    for (int i = 0; i < nf; ++i) {
        t << "Face " << i << ":";
        // With negatives allowed a corner lies between -2 and nv - 1, otherwise between 0 and nv -
        // 1; for nv = 3 the first range is -2 to 2. No corner is past the last vertex, which would
        // make the file invalid. Corners are drawn independently, so a face may name one vertex
        // twice.
        for (const char* label : {" A:", " B:", " C:"})
            t << label
              << (allowNegative ? static_cast<int>(rng() % (nv + 2)) - 2
                                : static_cast<int>(rng() % nv));
        t << pick({"", " AB:1 BC:1 CA:1", " AB:0 BC:1 CA:0 extra"}) << nl
          << pick({"Smoothing:  1", "", "Material:\"Wood\""}) << nl;
    }
    // No line break follows, so the file may end in the middle of a line.
    t << pick({"", "trailing text", "Page 3"});
    return t.str();
}

} // namespace

// When the fixed layout reads the whole file, the scene is exactly the fixed reading's, and
// the reading by content agrees with it wherever the words are the usual ones.
TEST(AscVariants, FixedLayoutFilesGiveExactlyTheFixedScene) {
    // The fixed seed repeats the same 400 files on each run, and a failure prints the file that
    // caused it. Even rounds allow negative corners.
    std::mt19937 rng(99);
    for (int round = 0; round < 400; ++round) {
        const std::string text = RandomFixedLayout(rng, round % 2 == 0);
        ModelData fixed;
        LoadError err;
        std::size_t end = 0;
        ASSERT_TRUE(ParseAscFixed(text, fixed, err, end)) << err.detail << "\n" << text;
        CScena expected, got;
        // The expected scene goes straight from the fixed reading to Install, while the other
        // takes the full loading path, which chooses the reading itself.
        Install(expected, fixed);
        CapturedMessages messages;
        ASSERT_TRUE(LoadSceneText(got, true, text, "r.asc"));
        EXPECT_TRUE(messages.m_texts.empty());
        ASSERT_TRUE(Take(got) == Take(expected)) << text;
    }
}

// A strip of `vertices` vertices and vertices - 2 faces in the fixed layout, with `claimed`
// in its header (or the true counts).
std::string LargeStrip(int vertices, int claimedVertices = 0, int claimedFaces = 0) {
    // Face i joins vertices i, i + 1 and i + 2, so n vertices give n - 2 faces. A claimed count of
    // 0 means the true one; the lists below keep their true length whatever the header claims.
    const int faces = vertices - 2;
    std::string text = "a\nb\nc\nTri-mesh, Vertices: " +
                       std::to_string(claimedVertices ? claimedVertices : vertices) +
                       " Faces: " + std::to_string(claimedFaces ? claimedFaces : faces) +
                       "\nVertex list:\n";
    text.reserve(static_cast<std::size_t>(vertices) * 90);
    // The points lie in rows of 347. Vertex 350, for example, gets X 3.25, Y 1 and Z 26, the
    // remainder of 2450 by 101.
    for (int i = 0; i < vertices; ++i)
        text += "Vertex " + std::to_string(i) + ": X: " + std::to_string(i % 347) +
                ".25 Y: " + std::to_string(i / 347) + " Z: " + std::to_string((i * 7) % 101) + "\n";
    text += "Face list:\n";
    for (int i = 0; i < faces; ++i)
        text += "Face " + std::to_string(i) + ": A:" + std::to_string(i) +
                " B:" + std::to_string(i + 1) + " C:" + std::to_string(i + 2) + "\n\n";
    return text;
}

// A file large enough that its pages are given back while the first object is read in the
// fixed layout, and then read again from the start by content, because a second object
// follows: the scene is the one the same text gives when read from memory.
TEST(AscVariants, LargeFileReadTwiceGivesTheSceneOfItsText) {
    std::string text = LargeStrip(160000);
    // The second object numbers its vertices from 0 again. Its Z of 900 exceeds the strip's
    // largest coordinate, 461, so the scale of the merged scene depends on it, and a reading that
    // stopped after the strip would differ in every scaled vertex, not just in the counts.
    text += "Named object: \"Second\"\nTri-mesh, Vertices: 3 Faces: 1\nVertex list:\n"
            "Vertex 0: X: 0 Y: 0 Z: 900\nVertex 1: X: 1 Y: 0 Z: 900\nVertex 2: X: 0 Y: 1 Z: 900\n"
            "Face list:\nFace 0: A:0 B:1 C:2\n";
    // Guards the premise of the test: a shorter text might not reach the handling meant for large
    // files, and the comparison would then prove little.
    ASSERT_GT(text.size(), 10u << 20);
    const TempFile file("large.asc", text);
    CScena fromFile, fromText;
    CapturedMessages messages;
    ASSERT_TRUE(fromFile.LoadAsc(file.c_str()));
    ASSERT_TRUE(LoadSceneText(fromText, true, text, "large.asc"));
    EXPECT_TRUE(messages.m_texts.empty());
    EXPECT_EQ(fromFile.m_nVertices, 160003);
    EXPECT_EQ(fromFile.m_nFaces, 159999);
    EXPECT_TRUE(Take(fromFile) == Take(fromText));
}

// A large model's blocks are made while it is read: installed in them, it is the scene that
// blocks made afterwards give. A header that claims more than the file holds still fails
// with its message, the blocks' helper stopped.
TEST(AscVariants, BlocksPreparedWhileReadingHoldTheSameScene) {
    const std::string text = LargeStrip(140000);
    ModelData prepared, plain;
    LoadError err;
    std::size_t end = 0;
    ASSERT_TRUE(ParseAscFixed(text, prepared, err, end)) << err.detail;
    ASSERT_TRUE(ParseAscFixed(text, plain, err, end)) << err.detail;
    // Without prepared blocks both scenes would be installed in the same way and the comparison
    // would show nothing. The other model drops its blocks before Install, which then has to make
    // them.
    ASSERT_TRUE(prepared.prepared);
    plain.prepared.reset();
    CScena fromPrepared, fromPlain;
    Install(fromPrepared, prepared);
    Install(fromPlain, plain);
    EXPECT_EQ(fromPrepared.m_nFaces, 139998);
    EXPECT_TRUE(Take(fromPrepared) == Take(fromPlain));

    // One count is false at a time: first 900000 faces with the true 140000 vertices, then 900000
    // vertices with the true 139998 faces.
    for (const auto& [vertices, faces] : {std::pair{140000, 900000}, std::pair{900000, 139998}}) {
        ModelData data;
        // Cleared so that the text checked below comes from this parse and not from the round
        // before.
        err = {};
        const std::string lying = LargeStrip(140000, vertices, faces);
        EXPECT_FALSE(ParseAscFixed(lying, data, err, end)) << vertices << " " << faces;
        EXPECT_FALSE(err.detail.empty());
    }
}
