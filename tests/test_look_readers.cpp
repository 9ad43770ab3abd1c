// What the readers take of a model's look (texture coordinates, colours, normals, materials,
// textures) and how it crosses from the import process: OBJ with its material libraries, PLY
// in text and binary, the library's formats, and the bytes between the two processes.
#include "TestUtil.h"

#include "import/ImportProcess.h"
#include "import/LookValues.h"
#include "import/OwnReaders.h"
#include "importer/AssimpReader.h"
#include "load/SceneKind.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

std::string Fixture(const std::string& name) {
    return std::string(VIDORAMA_TEST_DIR) + "/import/" + name;
}

// Reads `path` with our reader for its extension; `err` says why when it fails.
ImportedMesh ReadOwn(const std::string& path, LoadError* errOut = nullptr) {
    ImportedMesh m;
    LoadError err;
    const std::string bytes = ReadFile(path);
    const OwnReader read = OwnReaderFor(ExtensionOf(path));
    EXPECT_NE(read, nullptr) << path;
    if (read) {
        EXPECT_EQ(read(bytes, path, m, err), ReadResult::Read) << err.detail;
    }
    if (errOut)
        *errOut = err;
    return m;
}

// A file written beside `beside` (a TempFile's path), removed with it.
void PutBeside(const TempFile& beside, const std::string& name, const std::string& text) {
    const std::string folder = beside.Path().substr(0, beside.Path().rfind('/'));
    std::ofstream(folder + "/" + name, std::ios::binary) << text;
}

std::array<float, 3> Position(const ImportedMesh& m, std::uint32_t v) {
    return {m.positions[3 * v], m.positions[3 * v + 1], m.positions[3 * v + 2]};
}

std::array<float, 2> Uv(const ImportedMesh& m, std::uint32_t v) {
    return {m.uvs[2 * v], m.uvs[2 * v + 1]};
}

std::array<float, 3> Normal(const ImportedMesh& m, std::uint32_t v) {
    return {m.normals[3 * v], m.normals[3 * v + 1], m.normals[3 * v + 2]};
}

std::array<int, 4> Colour(const std::vector<std::uint8_t>& c, std::size_t i) {
    return {c[4 * i], c[4 * i + 1], c[4 * i + 2], c[4 * i + 3]};
}

bool HasProblem(const ImportedMesh& m, const std::string& piece) {
    for (const std::string& p : m.lookProblems)
        if (p.find(piece) != std::string::npos)
            return true;
    return false;
}

std::string Problems(const ImportedMesh& m) {
    std::string all;
    for (const std::string& p : m.lookProblems)
        all += p + "\n";
    return all;
}

// The index of the material called `name`, -1 when there is none.
std::int32_t MaterialNamed(const ImportedMesh& m, const std::string& name) {
    for (std::size_t i = 0; i < m.materials.size(); ++i)
        if (m.materials[i].name == name)
            return static_cast<std::int32_t>(i);
    return -1;
}

// ---------------------------------------------------------------- OBJ

// The fixture's box: every position is a corner of three faces, each with its own texture
// coordinates and normal, so each becomes three vertices at one place.
TEST(ObjLook, MaterialBoxGivesEachCornerItsOwnAttributes) {
    const ImportedMesh m = ReadOwn(Fixture("look_materials.obj"));
    EXPECT_TRUE(m.lookProblems.empty()) << Problems(m);
    const std::uint32_t box[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                     {3, 7, 6, 2}, {0, 4, 7, 3}, {1, 2, 6, 5}};
    const float normals[6][3] = {{0, 0, -1}, {0, 0, 1},  {0, -1, 0},
                                 {0, 1, 0},  {-1, 0, 0}, {1, 0, 0}};
    // vt 0 1, 1 1, 1 0, 0 0 in the file, v turned over.
    const float uvs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    ASSERT_EQ(m.faceSizes, std::vector<std::uint32_t>(6, 4));
    EXPECT_EQ(m.positions.size(), 3u * 24);
    ASSERT_EQ(m.uvs.size(), 2u * 24);
    ASSERT_EQ(m.normals.size(), 3u * 24);
    EXPECT_TRUE(m.colours.empty());
    // The first 8 vertices are the file's, in its order: the others copy them.
    const ImportedMesh plain = [] {
        ImportedMesh p;
        LoadError err;
        EXPECT_TRUE(ReadObj(ReadFile(Fixture("look_materials.obj")), p, err));
        return p;
    }();
    for (std::uint32_t f = 0; f < 6; ++f)
        for (std::uint32_t k = 0; k < 4; ++k) {
            SCOPED_TRACE("face " + std::to_string(f) + " corner " + std::to_string(k));
            const std::uint32_t v = m.faceCorners[4 * f + k];
            const float* p = &m.positions[3 * box[f][k]];
            EXPECT_EQ(Position(m, v), (std::array<float, 3>{p[0], p[1], p[2]}));
            EXPECT_EQ(Position(m, box[f][k]), Position(plain, box[f][k]));
            EXPECT_EQ(Uv(m, v), (std::array<float, 2>{uvs[k][0], uvs[k][1]}));
            EXPECT_EQ(Normal(m, v),
                      (std::array<float, 3>{normals[f][0], normals[f][1], normals[f][2]}));
        }

    ASSERT_EQ(m.materials.size(), 3u);
    const std::int32_t red = MaterialNamed(m, "red"), grey = MaterialNamed(m, "grey"),
                       checker = MaterialNamed(m, "checker");
    EXPECT_EQ(m.faceMaterials, (std::vector<std::int32_t>{red, red, checker, checker, grey, grey}));
    EXPECT_EQ(std::vector<float>(m.materials[red].base, m.materials[red].base + 4),
              (std::vector<float>{1, 0, 0, 1}));
    // Kd 0.5 is sRGB-encoded: linear 0.214.
    EXPECT_NEAR(m.materials[grey].base[0], 0.2140f, 1e-4f);
    EXPECT_EQ(m.materials[grey].texture, -1);
    ASSERT_EQ(m.textures.size(), 1u);
    ASSERT_EQ(m.materials[checker].texture, 0);
    // The options before the name (-s 1 1 1 -bm 2) are not part of it; its space is.
    EXPECT_EQ(m.textures[0].name, "look checker.png");
    EXPECT_EQ(m.textures[0].path, Fixture("look checker.png"));
    EXPECT_TRUE(std::filesystem::is_regular_file(m.textures[0].path));
    EXPECT_TRUE(m.textures[0].bytes.empty());
}

// Corners that reference texture coordinates and normals in different ways, against the same
// file with plain corners: positions and polygons stay, and vertices are added only where one
// position meets different attributes.
TEST(ObjLook, CornersBecomeVerticesOnlyWhereAttributesDiffer) {
    const std::string head = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\n"
                             "vt 0 0\nvt 1 0\nvt 0 1\nvt 1 1\nvn 0 0 1\n";
    const std::vector<std::uint32_t> plainCorners = {0, 1, 2, 1, 3, 2};
    const struct {
        const char* what;
        const char* faces;
        std::vector<std::uint32_t> corners; // as read
        std::size_t vertices;
        bool uvs, normals;
    } cases[] = {
        {"plain", "f 1 2 3\nf 2 4 3\n", plainCorners, 4, false, false},
        {"one per position", "f 1/1/1 2/2/1 3/3/1\nf 2/2/1 4/4/1 3/3/1\n", plainCorners, 4, true,
         true},
        {"relative", "f -4/-4/-1 -3/-3/-1 -2/-2/-1\nf -3/-3/-1 -1/-1/-1 -2/-2/-1\n", plainCorners,
         4, true, true},
        {"a seam", "f 1/1 2/2 3/3\nf 2/4 4/4 3/3\n", {0, 1, 2, 4, 3, 2}, 5, true, false},
        {"normals on half", "f 1 2 3\nf 2//1 4//1 3//1\n", {0, 1, 2, 4, 3, 5}, 6, false, true},
        // Written before the coordinates they name, as some writers do.
        {"forward", "f 1/5 2/5 3/5\nvt 0.5 0.25\n", {0, 1, 2}, 4, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFile file("m.obj", head + c.faces);
        const ImportedMesh m = ReadOwn(file.Path());
        EXPECT_TRUE(m.lookProblems.empty()) << Problems(m);
        EXPECT_EQ(m.faceCorners, c.corners);
        EXPECT_EQ(m.positions.size(), 3 * c.vertices);
        EXPECT_EQ(m.uvs.size(), c.uvs ? 2 * c.vertices : 0);
        EXPECT_EQ(m.normals.size(), c.normals ? 3 * c.vertices : 0);
        // Each corner is where the plain file puts it.
        for (std::size_t k = 0; k < c.corners.size(); ++k)
            EXPECT_EQ(Position(m, m.faceCorners[k]), Position(m, plainCorners[k])) << k;
    }
    // The seam's new vertex has the second coordinates; the first keeps the first.
    TempFile seam("s.obj", head + "f 1/1 2/2 3/3\nf 2/4 4/4 3/3\n");
    const ImportedMesh s = ReadOwn(seam.Path());
    EXPECT_EQ(Uv(s, 1), (std::array<float, 2>{1, 1}));
    EXPECT_EQ(Uv(s, 4), (std::array<float, 2>{1, 0}));
    // A vertex no corner gives a normal has the zero normal, which means none.
    TempFile half("h.obj", head + "f 1 2 3\nf 2//1 4//1 3//1\n");
    const ImportedMesh h = ReadOwn(half.Path());
    EXPECT_EQ(Normal(h, 0), (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(Normal(h, 3), (std::array<float, 3>{0, 0, 1}));
}

TEST(ObjLook, VertexColoursInEitherRange) {
    const struct {
        const char* what;
        const char* vertices;
        std::vector<std::uint8_t> colours;
    } cases[] = {
        {"0..1",
         "v 0 0 0 1 0.5 0\nv 1 0 0 0 0 1\nv 0 1 0 0.2 0.2 0.2\n",
         {255, 128, 0, 255, 0, 0, 255, 255, 51, 51, 51, 255}},
        // One value above 1 makes the whole file's 0..255.
        {"0..255",
         "v 0 0 0 255 128 0\nv 1 0 0 0 0 1\nv 0 1 0 1 1 1\n",
         {255, 128, 0, 255, 0, 0, 1, 255, 1, 1, 1, 255}},
        {"some without",
         "v 0 0 0\nv 1 0 0 1 0 0\nv 0 1 0\n",
         {255, 255, 255, 255, 255, 0, 0, 255, 255, 255, 255, 255}},
        {"out of range",
         "v 0 0 0 -1 0 0\nv 1 0 0 1 0 300\nv 0 1 0 0 0 0\n",
         {0, 0, 0, 255, 1, 0, 255, 255, 0, 0, 0, 255}},
        // A fourth number is a weight, not a colour.
        {"weight", "v 0 0 0 1\nv 1 0 0 1\nv 0 1 0 1\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFile file("c.obj", std::string(c.vertices) + "f 1 2 3\n");
        const ImportedMesh m = ReadOwn(file.Path());
        EXPECT_EQ(m.colours, c.colours);
        EXPECT_EQ(m.positions, (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}));
    }
}

// What goes wrong with a model's look leaves its polygons as they are and tells the user.
TEST(ObjLook, MissingLibrariesAndBadReferencesLeaveTheGeometryAndANote) {
    const std::string tri = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    const struct {
        const char* what;
        std::string obj;
        const char* besideName; // a file put beside the model, or null
        const char* beside;
        const char* note;
    } cases[] = {
        {"missing library", "mtllib gone.mtl\nusemtl red\n" + tri + "f 1 2 3\n", nullptr, "",
         "knižnica materiálov „gone.mtl“ chýba"},
        {"a name with spaces", "mtllib my old lib.mtl\nusemtl red\n" + tri + "f 1 2 3\n", nullptr,
         "", "knižnica materiálov „my old lib.mtl“ chýba"},
        {"one of two missing", "mtllib here.mtl gone.mtl\nusemtl red\n" + tri + "f 1 2 3\n",
         "here.mtl", "newmtl red\nKd 1 0 0\n", "knižnica materiálov „gone.mtl“ chýba"},
        {"unknown material", "mtllib here.mtl\nusemtl blue\n" + tri + "f 1 2 3\n", "here.mtl",
         "newmtl red\nKd 1 0 0\n", "materiál „blue“ nie je v žiadnej knižnici materiálov"},
        {"texture coordinates past the end", tri + "vt 0 0\nf 1/1 2/2 3/1\n", nullptr, "",
         "riadok 5: odkaz na súradnice textúry „2“, ale súbor má 1 súradníc textúry"},
        {"relative normal before any", tri + "f 1//-1 2//-1 3//-1\n", nullptr, "",
         "riadok 4: odkaz na normálu „-1“, ale doteraz je 0 normál"},
        {"references where the file has none", tri + "f 1/1/1 2/2/2 3/3/3\n", nullptr, "",
         "odkaz na súradnice textúry „3“"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFile file("m.obj", c.obj);
        if (c.besideName)
            PutBeside(file, c.besideName, c.beside);
        const ImportedMesh m = ReadOwn(file.Path());
        EXPECT_TRUE(HasProblem(m, c.note)) << Problems(m);
        EXPECT_EQ(m.positions, (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}));
        EXPECT_EQ(m.faceCorners, (std::vector<std::uint32_t>{0, 1, 2}));
        for (const std::int32_t f : m.faceMaterials)
            EXPECT_TRUE(f == -1 || m.materials[f].name == "red");
    }
    // A named pipe as a library is never opened (the read would wait for ever).
    TempFile file("p.obj", "mtllib pipe.mtl\n" + tri + "f 1 2 3\n");
    const std::string pipe = file.Path().substr(0, file.Path().rfind('/')) + "/pipe.mtl";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const ImportedMesh m = ReadOwn(file.Path());
    EXPECT_TRUE(HasProblem(m, "„pipe.mtl“ nie je obyčajný súbor")) << Problems(m);
}

// Material libraries as writers write them: several on a line, colours of one value,
// opacity, texture options with and without values before a name with spaces.
TEST(ObjLook, MaterialLibraryStatements) {
    TempFile file("m.obj", "mtllib a.mtl b.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\n"
                           "f 1 2 3\nusemtl glass\nf 2 4 3\nusemtl\nf 1 2 4\nusemtl tiles\n"
                           "f 1 4 3\nusemtl wood\nf 3 2 1\n");
    PutBeside(file, "a.mtl",
              "\xEF\xBB\xBF# first\r\nnewmtl glass\r\nKd 0.5\r\nd 0.25\r\n"
              "newmtl tiles\nKd spectral tiles.spd\nmap_Kd -clamp on -o 0.5 0.5 -mm 0 1 "
              "tex/my tiles.png\n");
    PutBeside(file, "b.mtl",
              "newmtl wood\nmap_Kd -imfchan r C:\\models\\wood.png\n"
              "newmtl glass\nKd 0 0 0\n");
    const ImportedMesh m = ReadOwn(file.Path());
    EXPECT_TRUE(m.lookProblems.empty()) << Problems(m);
    const std::int32_t glass = MaterialNamed(m, "glass"), tiles = MaterialNamed(m, "tiles"),
                       wood = MaterialNamed(m, "wood");
    ASSERT_GE(glass, 0);
    ASSERT_GE(tiles, 0);
    ASSERT_GE(wood, 0);
    // Before the first usemtl and after an empty one, polygons have no material.
    EXPECT_EQ(m.faceMaterials, (std::vector<std::int32_t>{-1, glass, -1, tiles, wood}));
    // The first definition of a name is the one used.
    const float g = SrgbToLinear(0.5f);
    EXPECT_EQ(std::vector<float>(m.materials[glass].base, m.materials[glass].base + 4),
              (std::vector<float>{g, g, g, 0.25f}));
    EXPECT_EQ(m.materials[glass].alphaMode, 2);
    EXPECT_EQ(std::vector<float>(m.materials[tiles].base, m.materials[tiles].base + 3),
              (std::vector<float>{1, 1, 1}));
    const std::string folder = file.Path().substr(0, file.Path().rfind('/') + 1);
    ASSERT_EQ(m.textures.size(), 2u);
    const ImportedTexture& t = m.textures[m.materials[tiles].texture];
    EXPECT_EQ(t.name, "tex/my tiles.png");
    EXPECT_EQ(t.path, folder + "tex/my tiles.png");
    EXPECT_EQ(t.wrapS, 1);
    EXPECT_EQ(t.wrapT, 1);
    // A path of the machine the model was made on: the file is looked for beside the model.
    const ImportedTexture& w = m.textures[m.materials[wood].texture];
    EXPECT_EQ(w.path, folder + "wood.png");
    EXPECT_EQ(w.wrapS, 0);
}

// ---------------------------------------------------------------- PLY

const std::uint8_t kPyramidColours[5][3] = {
    {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {255, 255, 255}};

void ExpectPyramidColours(const ImportedMesh& m, bool alpha) {
    ASSERT_EQ(m.colours.size(), 4u * 5);
    for (std::size_t v = 0; v < 5; ++v)
        EXPECT_EQ(Colour(m.colours, v),
                  (std::array<int, 4>{kPyramidColours[v][0], kPyramidColours[v][1],
                                      kPyramidColours[v][2], alpha ? int(50 * v) : 255}))
            << v;
    ASSERT_EQ(m.faceColours.size(), 4u * 5);
    EXPECT_EQ(Colour(m.faceColours, 0), (std::array<int, 4>{128, 128, 128, 255}));
    for (std::size_t f = 1; f < 5; ++f)
        EXPECT_EQ(Colour(m.faceColours, f), (std::array<int, 4>{255, 255, 255, 255})) << f;
}

TEST(PlyLook, PyramidColoursInTextAndBinary) {
    const ImportedMesh text = ReadOwn(Fixture("look_pyramid.ply"));
    ExpectPyramidColours(text, false);
    EXPECT_TRUE(text.normals.empty());
    EXPECT_EQ(text.faceSizes, (std::vector<std::uint32_t>{4, 3, 3, 3, 3}));

    // The same pyramid in binary, colours as bytes or as floats, with alpha and normals: the
    // vertices' fixed-size path and the faces' record path both read them.
    const std::uint32_t faces[5][4] = {{0, 1, 2, 3}, {0, 4, 1}, {1, 4, 2}, {2, 4, 3}, {3, 4, 0}};
    for (const char* format : {"binary_little_endian", "binary_big_endian", "ascii"})
        for (const bool floats : {false, true}) {
            SCOPED_TRACE(std::string(format) + (floats ? " float" : " uchar"));
            const bool big = std::strcmp(format, "binary_big_endian") == 0;
            const bool ascii = std::strcmp(format, "ascii") == 0;
            const std::string type = floats ? "float" : "uchar";
            std::string ply = std::string("ply\nformat ") + format +
                              " 1.0\nelement vertex 5\nproperty float x\nproperty float y\n"
                              "property float z\nproperty float nx\nproperty float ny\n"
                              "property float nz\nproperty " +
                              type + " red\nproperty " + type + " green\nproperty " + type +
                              " blue\nproperty " + type +
                              " alpha\nelement face 5\nproperty list uchar int vertex_indices\n"
                              "property uchar red\nproperty uchar green\nproperty uchar blue\n"
                              "end_header\n";
            const auto put = [&](const void* p, int n) {
                for (int k = 0; k < n; ++k)
                    ply += static_cast<const char*>(p)[big ? n - 1 - k : k];
            };
            const auto number = [&](double v, bool asFloat) {
                if (ascii) {
                    char t[32];
                    std::snprintf(t, sizeof t, "%.9g ", v);
                    ply += t;
                } else if (asFloat) {
                    const float f = static_cast<float>(v);
                    put(&f, 4);
                } else {
                    ply += static_cast<char>(static_cast<std::uint8_t>(v));
                }
            };
            for (int v = 0; v < 5; ++v) {
                for (const double c : {double(v), 0.0, -double(v), 0.0, 1.0, double(v) - 2})
                    number(c, true);
                for (int k = 0; k < 4; ++k) {
                    const double c = k < 3 ? kPyramidColours[v][k] : 50.0 * v;
                    number(floats ? c / 255.0 : c, floats);
                }
                if (ascii)
                    ply += "\n";
            }
            for (int f = 0; f < 5; ++f) {
                const int n = f == 0 ? 4 : 3;
                number(n, false);
                for (int k = 0; k < n; ++k) {
                    const std::int32_t i = static_cast<std::int32_t>(faces[f][k]);
                    if (ascii)
                        number(i, false);
                    else
                        put(&i, 4);
                }
                for (int k = 0; k < 3; ++k)
                    number(f == 0 ? 128 : 255, false);
                if (ascii)
                    ply += "\n";
            }
            TempFile file("p.ply", ply);
            const ImportedMesh m = ReadOwn(file.Path());
            ExpectPyramidColours(m, true);
            ASSERT_EQ(m.normals.size(), 3u * 5);
            for (std::uint32_t v = 0; v < 5; ++v)
                EXPECT_EQ(Normal(m, v), (std::array<float, 3>{0, 1, float(v) - 2})) << v;
            EXPECT_EQ(m.positions[3 * 4], 4.0f);
            EXPECT_EQ(m.faceCorners, text.faceCorners);
        }
}

// Colours on only some elements: the others have none, and the arrays stay empty where
// nothing has one.
TEST(PlyLook, ColoursOnlyWhereTheFileGivesThem) {
    const std::string vertices = "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\n"
                                 "property float y\nproperty float z\n";
    TempFile plain("plain.ply", vertices +
                                    "element face 1\nproperty list uchar int vertex_indices\n"
                                    "end_header\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n");
    const ImportedMesh p = ReadOwn(plain.Path());
    EXPECT_TRUE(p.colours.empty());
    EXPECT_TRUE(p.faceColours.empty());
    EXPECT_TRUE(p.normals.empty());
    // Face colours on a face element with a strip element after it, which has none: every
    // polygon gets a colour, the strip's the default.
    TempFile mixed("mixed.ply",
                   vertices + "element face 2\nproperty list uchar int vertex_indices\n"
                              "property float red\nproperty float green\nproperty float blue\n"
                              "element tristrips 1\nproperty list int int vertex_indices\n"
                              "end_header\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2 1 0 0.5\n2 0 1 0 0 0\n"
                              "3 0 1 2\n");
    const ImportedMesh m = ReadOwn(mixed.Path());
    EXPECT_TRUE(m.colours.empty());
    ASSERT_EQ(m.faceSizes.size(), 2u); // the two-corner face is a line
    EXPECT_EQ(m.faceColours, (std::vector<std::uint8_t>{255, 0, 128, 255, 255, 255, 255, 255}));
}

// ---------------------------------------------------------------- the library

// The Collada fixture through the import process and back: two materials (a colour, and the
// checker clamped), each triangle its own, texture coordinates turned to v down.
TEST(LibraryLook, ColladaMaterialsAndUvsThroughTheImportProcess) {
    ImportedMesh m;
    std::string reason;
    ASSERT_EQ(RunImporter(Fixture("look_material.dae"), ImportRun{}, m, reason), ImportStatus::Ok)
        << reason;
    const std::int32_t paint = MaterialNamed(m, "paint"), checker = MaterialNamed(m, "checker");
    ASSERT_GE(paint, 0);
    ASSERT_GE(checker, 0);
    EXPECT_EQ(m.materials.size(), 2u);
    ASSERT_EQ(m.faceSizes.size(), 2u);
    EXPECT_EQ(m.faceMaterials, (std::vector<std::int32_t>{paint, checker}));
    const ImportedMaterial& p = m.materials[paint];
    EXPECT_NEAR(p.base[0], SrgbToLinear(0.8f), 1e-6f);
    EXPECT_NEAR(p.base[1], SrgbToLinear(0.4f), 1e-6f);
    EXPECT_NEAR(p.base[2], SrgbToLinear(0.2f), 1e-6f);
    EXPECT_EQ(p.base[3], 1.0f);
    EXPECT_EQ(p.texture, -1);
    ASSERT_EQ(m.textures.size(), 1u);
    ASSERT_EQ(m.materials[checker].texture, 0);
    const ImportedTexture& t = m.textures[0];
    EXPECT_EQ(t.path, Fixture("look checker.png"));
    EXPECT_TRUE(t.bytes.empty());
    EXPECT_EQ(t.wrapS, 1);
    EXPECT_EQ(t.wrapT, 1);
    // In the file (u, v) = (x, y) with v up.
    ASSERT_EQ(m.uvs.size(), 2 * m.positions.size() / 3);
    for (const std::uint32_t v : m.faceCorners)
        EXPECT_EQ(Uv(m, v), (std::array<float, 2>{Position(m, v)[0], 1 - Position(m, v)[1]}));
    EXPECT_TRUE(m.colours.empty());
    EXPECT_TRUE(m.lookProblems.empty()) << Problems(m);
}

// A glTF the library reads (ours reads it too, but this one goes to the library on purpose):
// an embedded PNG with its sampler's wrap modes, a base colour that is linear already, texture
// coordinates that are v down in the file and must stay so, and normals under a node that
// stretches x, which turn with the inverse transpose, not with the node.
TEST(LibraryLook, GltfEmbeddedTextureLinearColourAndTurnedNormals) {
    const float h = std::sqrt(0.5f);
    const float data[24] = {0, 0, 0, 1,     0,    0, 0, 1, 0, // positions
                            h, h, 0, h,     h,    0, h, h, 0, // normals
                            0, 0, 1, 0.25f, 0.5f, 1};         // texture coordinates
    const QByteArray buffer(reinterpret_cast<const char*>(data), sizeof data);
    const std::string png = ReadFile(Fixture("look checker.png"));
    const std::string gltf =
        R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],)"
        R"("nodes":[{"mesh":0,"scale":[2,1,1]}],)"
        R"("meshes":[{"primitives":[{"attributes":{"POSITION":0,"NORMAL":1,"TEXCOORD_0":2},)"
        R"("material":0}]}],)"
        R"("materials":[{"name":"tinted","pbrMetallicRoughness":{)"
        R"("baseColorFactor":[0.5,0.25,1,0.5],"baseColorTexture":{"index":0}}}],)"
        R"("textures":[{"source":0,"sampler":0}],)"
        R"("samplers":[{"wrapS":33071,"wrapT":33648}],)"
        R"("images":[{"uri":"data:image/png;base64,)" +
        QByteArray::fromStdString(png).toBase64().toStdString() +
        R"("}],"buffers":[{"byteLength":96,"uri":"data:application/octet-stream;base64,)" +
        buffer.toBase64().toStdString() +
        R"("}],"bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":36},)"
        R"({"buffer":0,"byteOffset":36,"byteLength":36},{"buffer":0,"byteOffset":72,"byteLength":24}],)"
        R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3",)"
        R"("min":[0,0,0],"max":[1,1,0]},{"bufferView":1,"componentType":5126,"count":3,"type":"VEC3"},)"
        R"({"bufferView":2,"componentType":5126,"count":3,"type":"VEC2"}]})";
    TempFile file("t.gltf", gltf);
    ImportedMesh m;
    std::string reason;
    ASSERT_TRUE(ReadWithAssimp(file.Path(), m, reason, [](float) {})) << reason;
    const std::int32_t tinted = MaterialNamed(m, "tinted");
    ASSERT_GE(tinted, 0);
    EXPECT_EQ(m.faceMaterials, std::vector<std::int32_t>{tinted});
    const ImportedMaterial& mat = m.materials[tinted];
    EXPECT_EQ(std::vector<float>(mat.base, mat.base + 4),
              (std::vector<float>{0.5f, 0.25f, 1, 0.5f}));
    EXPECT_EQ(mat.alphaMode, 2);
    ASSERT_GE(mat.texture, 0);
    const ImportedTexture& t = m.textures[mat.texture];
    EXPECT_EQ(t.bytes, png);
    EXPECT_TRUE(t.path.empty());
    EXPECT_EQ(t.rawWidth, 0u);
    EXPECT_EQ(t.wrapS, 1);
    EXPECT_EQ(t.wrapT, 2);
    EXPECT_EQ(m.uvs, (std::vector<float>{0, 0, 1, 0.25f, 0.5f, 1}));
    ASSERT_EQ(m.normals.size(), 9u);
    for (std::uint32_t v = 0; v < 3; ++v) {
        const auto n = Normal(m, v);
        // (1, 1, 0) under x * 2: the surface leans toward y, so does the normal: (1, 2, 0).
        EXPECT_NEAR(n[1], 2 * n[0], 1e-6f) << v;
        EXPECT_GT(n[0], 0.0f);
        EXPECT_EQ(n[2], 0.0f);
    }
}

// Files without materials get the library's default material (or its exporters wrote it into
// them), which must not paint them grey.
TEST(LibraryLook, TheLibrarysDefaultMaterialIsNone) {
    for (const char* file : {"letter_f.stl", "letter_f.off", "box.3ds", "box.fbx", "yup.dae"}) {
        SCOPED_TRACE(file);
        ImportedMesh m;
        std::string reason;
        ASSERT_TRUE(ReadWithAssimp(Fixture(file), m, reason, [](float) {})) << reason;
        EXPECT_TRUE(m.materials.empty());
        EXPECT_TRUE(m.faceMaterials.empty());
        EXPECT_TRUE(m.uvs.empty());
    }
}

// ---------------------------------------------------------------- the bytes between

// A mesh with every part of the look: one quad, one triangle, four vertices.
ImportedMesh LookMesh() {
    ImportedMesh m;
    m.format = "test";
    m.positions = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    m.faceSizes = {4, 3};
    m.faceCorners = {0, 1, 2, 3, 0, 2, 3};
    m.uvs = {0, 0, 1, 0, 1, 1, 0, 1};
    m.colours = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    m.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0};
    m.faceMaterials = {1, -1};
    m.faceColours = {255, 0, 0, 255, 0, 255, 0, 128};
    m.materials.resize(2);
    m.materials[0].name = "plain";
    m.materials[1] = {"painted", {0.5f, 0.25f, 0.125f, 0.75f}, 1, 2, 0.3f};
    m.textures.resize(2);
    m.textures[0].name = "wood.png";
    m.textures[0].path = "/models/wood.png";
    m.textures[0].wrapS = 2;
    m.textures[1].name = "*0";
    m.textures[1].bytes = std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    m.textures[1].rawWidth = 2;
    m.textures[1].rawHeight = 1;
    m.textures[1].wrapT = 1;
    m.lookProblems = {"knižnica materiálov „x.mtl“ chýba"};
    return m;
}

TEST(MeshCodec, TheLookRoundTrips) {
    const ImportedMesh m = LookMesh();
    std::string bytes;
    EncodeMesh(m, bytes);
    ImportedMesh back;
    std::string problem;
    ASSERT_TRUE(DecodeMesh(bytes.data(), bytes.size(), back, &problem)) << problem;
    EXPECT_EQ(back.uvs, m.uvs);
    EXPECT_EQ(back.colours, m.colours);
    EXPECT_EQ(back.normals, m.normals);
    EXPECT_EQ(back.faceMaterials, m.faceMaterials);
    EXPECT_EQ(back.faceColours, m.faceColours);
    ASSERT_EQ(back.materials.size(), 2u);
    const ImportedMaterial& p = back.materials[1];
    EXPECT_EQ(p.name, "painted");
    EXPECT_EQ(std::vector<float>(p.base, p.base + 4),
              (std::vector<float>{0.5f, 0.25f, 0.125f, 0.75f}));
    EXPECT_EQ(p.texture, 1);
    EXPECT_EQ(p.alphaMode, 2);
    EXPECT_EQ(p.alphaCutoff, 0.3f);
    EXPECT_EQ(back.materials[0].texture, -1);
    ASSERT_EQ(back.textures.size(), 2u);
    EXPECT_EQ(back.textures[0].path, "/models/wood.png");
    EXPECT_EQ(back.textures[0].wrapS, 2);
    EXPECT_EQ(back.textures[1].bytes, m.textures[1].bytes);
    EXPECT_EQ(back.textures[1].rawWidth, 2u);
    EXPECT_EQ(back.textures[1].wrapT, 1);
    EXPECT_EQ(back.lookProblems, m.lookProblems);
    // Every cut is refused, whichever part it ends in.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        ImportedMesh part;
        EXPECT_FALSE(DecodeMesh(bytes.data(), cut, part)) << cut;
    }
}

TEST(MeshCodec, ALookThatDoesNotFitTheMeshIsRefused) {
    const struct {
        const char* what;
        void (*spoil)(ImportedMesh&);
        const char* problem;
    } cases[] = {
        {"uvs for three vertices", [](ImportedMesh& m) { m.uvs.resize(6); }, "súradnice textúry"},
        {"odd uvs", [](ImportedMesh& m) { m.uvs.push_back(0); }, "súradnice textúry"},
        {"a colour short", [](ImportedMesh& m) { m.colours.pop_back(); }, "farby vrcholov"},
        {"a normal more", [](ImportedMesh& m) { m.normals.resize(15); }, "normály"},
        {"materials of three polygons", [](ImportedMesh& m) { m.faceMaterials.push_back(0); },
         "materiály stien"},
        {"face colours of one polygon", [](ImportedMesh& m) { m.faceColours.resize(4); },
         "farby stien"},
        {"material past the last", [](ImportedMesh& m) { m.faceMaterials[1] = 2; },
         "stena 2 má materiál 2, materiálov je 2"},
        {"material below none", [](ImportedMesh& m) { m.faceMaterials[0] = -2; },
         "stena 1 má materiál -2"},
        {"texture past the last", [](ImportedMesh& m) { m.materials[0].texture = 2; },
         "materiál 1 má textúru 2, textúr je 2"},
        {"texture below none", [](ImportedMesh& m) { m.materials[0].texture = -7; },
         "má textúru -7"},
        {"colour no number", [](ImportedMesh& m) { m.materials[1].base[2] = NAN; },
         "materiál 2 má farbu"},
        {"unknown transparency", [](ImportedMesh& m) { m.materials[1].alphaMode = 3; },
         "priehľadnosti"},
        {"texels short", [](ImportedMesh& m) { m.textures[1].bytes.pop_back(); },
         "textúra 2 má 7 bajtov pre 2 × 1 bodov"},
        {"a side of none", [](ImportedMesh& m) { m.textures[1].rawHeight = 0; }, "textúra 2"},
        // 2^31 x 2^31 texels of 4 bytes are 2^64 bytes: as 64-bit sizes that wraps to 0.
        {"sizes that wrap",
         [](ImportedMesh& m) {
             m.textures[1].rawWidth = m.textures[1].rawHeight = 0x80000000u;
             m.textures[1].bytes.clear();
         },
         "textúra 2 má 0 bajtov"},
        {"unknown wrap", [](ImportedMesh& m) { m.textures[0].wrapT = 3; }, "textúra 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ImportedMesh m = LookMesh();
        c.spoil(m);
        std::string bytes, problem;
        EncodeMesh(m, bytes);
        ImportedMesh back;
        EXPECT_FALSE(DecodeMesh(bytes.data(), bytes.size(), back, &problem));
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
        EXPECT_TRUE(back.positions.empty() && back.materials.empty());
    }
}

// Counts that claim more than the bytes hold are refused before anything is sized by them.
TEST(MeshCodec, CountsPastTheBytesAreRefused) {
    ImportedMesh m;
    m.positions = {0, 0, 0};
    std::string bytes;
    EncodeMesh(m, bytes);
    // The mesh ends with three counts of none: materials, textures, notes.
    ASSERT_GE(bytes.size(), 24u);
    const std::size_t counts = bytes.size() - 24;
    for (const std::uint64_t claim : {std::uint64_t{1}, std::uint64_t{1} << 60, ~std::uint64_t{0}})
        for (int which = 0; which < 3; ++which) {
            SCOPED_TRACE(std::to_string(which) + ": " + std::to_string(claim));
            std::string spoilt = bytes;
            std::memcpy(&spoilt[counts + 8 * which], &claim, 8);
            ImportedMesh back;
            EXPECT_FALSE(DecodeMesh(spoilt.data(), spoilt.size(), back));
        }
    // A note whose length is past the end.
    std::string spoilt = bytes;
    const std::uint64_t one = 1, huge = std::uint64_t{1} << 62;
    std::memcpy(&spoilt[counts + 16], &one, 8);
    spoilt.append(reinterpret_cast<const char*>(&huge), 8);
    spoilt += "abc";
    ImportedMesh back;
    EXPECT_FALSE(DecodeMesh(spoilt.data(), spoilt.size(), back));
}

} // namespace
