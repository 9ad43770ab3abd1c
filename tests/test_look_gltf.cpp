// A glTF model's look as our reader hands it over (materials, textures, texture coordinates,
// vertex colours, normals), and the decoding of textures, hostile images included.
#include "TestUtil.h"

#include "import/ImportedMesh.h"
#include "import/OwnReaders.h"
#include "load/SceneFile.h"
#include "look/SceneLook.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace {

std::string Fixture(const std::string& name) {
    return std::string(VIDORAMA_TEST_DIR) + "/import/" + name;
}

constexpr std::uint32_t kRed = 0xFF0000FFu, kWhite = 0xFFFFFFFFu, kGreen = 0xFF00FF00u,
                        kBlue = 0xFFFF0000u;

std::uint32_t TexelAt(const LookTexture& t, std::uint32_t x, std::uint32_t y) {
    return t.texels[std::size_t{y} * t.width + x];
}

std::string Encoded(const QImage& image, const char* format, int quality = -1) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format, quality)) << format;
    return bytes.toStdString();
}

// A 64 x 48 picture that no two rows or columns share.
QImage Gradient() {
    QImage image(64, 48, QImage::Format_RGBA8888);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, QColor(4 * x, 5 * y, 255 - 3 * x, 255));
    return image;
}

std::uint32_t Crc32(std::string_view bytes) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (const unsigned char b : bytes) {
        c ^= b;
        for (int k = 0; k < 8; ++k)
            c = c & 1 ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    }
    return ~c;
}

void PutBigEndian(std::string& s, std::size_t at, std::uint32_t v, int bytes) {
    for (int k = 0; k < bytes; ++k)
        s[at + static_cast<std::size_t>(k)] = static_cast<char>(v >> (8 * (bytes - 1 - k)));
}

// Every chunk's checksum of `png` recomputed, as far as the chunk lengths hold.
void FixPngChecksums(std::string& png) {
    std::size_t at = 8;
    while (at + 12 <= png.size()) {
        const auto* p = reinterpret_cast<const unsigned char*>(png.data() + at);
        const std::size_t length = std::size_t{p[0]} << 24 | std::size_t{p[1]} << 16 |
                                   std::size_t{p[2]} << 8 | std::size_t{p[3]};
        if (length > png.size() - at - 12)
            break;
        PutBigEndian(png, at + 8 + length, Crc32(std::string_view(png).substr(at + 4, length + 4)),
                     4);
        at += 12 + length;
    }
}

// `png` with another size in its header, the header's checksum made right again.
std::string PngClaiming(std::string png, std::uint32_t w, std::uint32_t h) {
    PutBigEndian(png, 16, w, 4);
    PutBigEndian(png, 20, h, 4);
    FixPngChecksums(png);
    return png;
}

// `jpeg` with another size in its frame header.
std::string JpegClaiming(std::string jpeg, std::uint16_t w, std::uint16_t h) {
    const std::size_t sof = jpeg.find("\xFF\xC0");
    EXPECT_NE(sof, std::string::npos);
    PutBigEndian(jpeg, sof + 5, h, 2);
    PutBigEndian(jpeg, sof + 7, w, 2);
    return jpeg;
}

ImportedMesh ReadFixture(const std::string& name) {
    ImportedMesh mesh;
    LoadError err;
    const std::string path = Fixture(name);
    EXPECT_EQ(ReadGltf(ReadFile(path), path, mesh, err), ReadResult::Read) << err.detail;
    return mesh;
}

// A copy of `at` with the value at `path` ("meshes/0/primitives/0/material") set to `v`;
// an undefined `v` removes it.
QJsonValue With(const QJsonValue& at, QStringList path, const QJsonValue& v) {
    if (path.isEmpty())
        return v;
    const QString key = path.takeFirst();
    bool isIndex = false;
    const int i = key.toInt(&isIndex);
    if (isIndex) {
        QJsonArray a = at.toArray();
        while (a.size() <= i)
            a.append(QJsonObject());
        a[i] = With(a[i], path, v);
        return a;
    }
    QJsonObject o = at.toObject();
    o.insert(key, With(o.value(key), path, v));
    return o;
}

QJsonObject Set(const QJsonObject& root, const char* path, const QJsonValue& v) {
    return With(root, QString::fromLatin1(path).split('/'), v).toObject();
}

// One triangle with a normal, texture coordinates, 8-bit colours and a material whose
// texture is a PNG in the buffer, the buffer a data URI. Accessors: 0 POSITION, 1 NORMAL,
// 2 TEXCOORD_0, 3 COLOR_0; buffer view 4 is the image, followed by `tail` zero bytes.
QJsonObject Triangle(const float normal[3] = nullptr, std::size_t tail = 0) {
    const float up[3] = {0, 0, 1};
    const float* n = normal ? normal : up;
    std::string bin;
    const auto put = [&bin](const void* p, std::size_t size) {
        bin.append(static_cast<const char*>(p), size);
    };
    const float pos[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const float nrm[9] = {n[0], n[1], n[2], n[0], n[1], n[2], n[0], n[1], n[2]};
    const float uv[6] = {0, 0, 1, 0, 0, 1};
    const std::uint8_t rgba[12] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255};
    put(pos, sizeof pos);
    put(nrm, sizeof nrm);
    put(uv, sizeof uv);
    put(rgba, sizeof rgba);
    const std::string png = Encoded(Gradient(), "PNG");
    const std::size_t image = bin.size();
    bin += png;
    bin.append(tail, '\0');
    const auto view = [](std::size_t at, std::size_t length) {
        return QJsonObject{{"buffer", 0},
                           {"byteOffset", static_cast<double>(at)},
                           {"byteLength", static_cast<double>(length)}};
    };
    const auto accessor = [](int v, int type, const char* kind, bool normalized = false) {
        QJsonObject a{{"bufferView", v}, {"componentType", type}, {"count", 3}, {"type", kind}};
        if (normalized)
            a["normalized"] = true;
        return a;
    };
    return QJsonObject{
        {"asset", QJsonObject{{"version", "2.0"}}},
        {"scene", 0},
        {"scenes", QJsonArray{QJsonObject{{"nodes", QJsonArray{0}}}}},
        {"nodes", QJsonArray{QJsonObject{{"mesh", 0}}}},
        {"meshes",
         QJsonArray{QJsonObject{
             {"primitives",
              QJsonArray{QJsonObject{
                  {"attributes",
                   QJsonObject{{"POSITION", 0}, {"NORMAL", 1}, {"TEXCOORD_0", 2}, {"COLOR_0", 3}}},
                  {"material", 0}}}}}}},
        {"materials",
         QJsonArray{QJsonObject{{"pbrMetallicRoughness",
                                 QJsonObject{{"baseColorTexture", QJsonObject{{"index", 0}}}}}}}},
        {"textures", QJsonArray{QJsonObject{{"source", 0}, {"sampler", 0}}}},
        {"samplers", QJsonArray{QJsonObject{}}},
        {"images", QJsonArray{QJsonObject{{"bufferView", 4}}}},
        {"accessors", QJsonArray{accessor(0, 5126, "VEC3"), accessor(1, 5126, "VEC3"),
                                 accessor(2, 5126, "VEC2"), accessor(3, 5121, "VEC4", true)}},
        {"bufferViews", QJsonArray{view(0, 36), view(36, 36), view(72, 24), view(96, 12),
                                   view(image, png.size() + tail)}},
        {"buffers", QJsonArray{QJsonObject{
                        {"byteLength", static_cast<double>(bin.size())},
                        {"uri", QString::fromLatin1("data:application/octet-stream;base64," +
                                                    QByteArray::fromStdString(bin).toBase64())}}}},
    };
}

std::string Text(const QJsonObject& root) {
    return QJsonDocument(root).toJson(QJsonDocument::Compact).toStdString();
}

ReadResult Read(const QJsonObject& root, ImportedMesh& mesh, LoadError& err) {
    mesh = {};
    err = {};
    return ReadGltf(Text(root), "/nonexistent-vidorama/model.gltf", mesh, err);
}

} // namespace

// The checker cube: its material, its embedded texture and sampler, and texture coordinates
// as glTF has them, (0, 0) the image's top left: no reader turns them over.
TEST(GltfLook, CheckerCubeReadsWithItsTextureUpright) {
    const ImportedMesh mesh = ReadFixture("checker_cube.glb");
    ASSERT_EQ(mesh.positions.size(), 24u * 3);
    ASSERT_EQ(mesh.materials.size(), 1u);
    const ImportedMaterial& m = mesh.materials[0];
    EXPECT_EQ(m.name, "checker");
    EXPECT_EQ(m.texture, 0);
    EXPECT_EQ(m.alphaMode, 1);
    EXPECT_FLOAT_EQ(m.alphaCutoff, 0.25f);
    EXPECT_EQ(mesh.faceMaterials, std::vector<std::int32_t>(12, 0));

    ASSERT_EQ(mesh.textures.size(), 1u);
    const ImportedTexture& t = mesh.textures[0];
    EXPECT_EQ(t.name, "*0");
    EXPECT_TRUE(t.path.empty());
    EXPECT_EQ(t.wrapS, 1); // clamp to edge
    EXPECT_EQ(t.wrapT, 2); // mirrored repeat
    LookTexture look;
    ASSERT_TRUE(DecodeTexture(t, look)) << look.problem;
    ASSERT_EQ(look.width, 8u);
    ASSERT_EQ(look.height, 8u);
    EXPECT_EQ(look.wrapS, 1);
    EXPECT_EQ(look.wrapT, 2);
    // Cells of 2 x 2 texels, red in the top left corner: row 0 is the image's top.
    EXPECT_EQ(TexelAt(look, 0, 0), kRed);
    EXPECT_EQ(TexelAt(look, 2, 0), kWhite);
    EXPECT_EQ(TexelAt(look, 0, 7), kWhite);
    EXPECT_EQ(TexelAt(look, 7, 7), kRed);

    // Every side face has the whole image upright: v runs down as y runs up, so each face's
    // top left corner takes the red texel (0, 0).
    ASSERT_EQ(mesh.uvs.size(), 24u * 2);
    ASSERT_EQ(mesh.normals.size(), 24u * 3);
    EXPECT_TRUE(mesh.colours.empty());
    int sides = 0;
    for (std::size_t k = 0; k < 24; ++k) {
        const float* n = &mesh.normals[3 * k];
        EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0f, 1e-6f);
        if (n[1] != 0.0f)
            continue; // top and bottom
        ++sides;
        const float y = mesh.positions[3 * k + 1];
        EXPECT_FLOAT_EQ(mesh.uvs[2 * k + 1], 1.0f - y) << "vertex " << k;
    }
    EXPECT_EQ(sides, 16);
    // The front face's corners (+z), bottom left first.
    const float front[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(mesh.uvs[2 * c], front[c][0]);
        EXPECT_EQ(mesh.uvs[2 * c + 1], front[c][1]);
        EXPECT_EQ(mesh.normals[3 * c + 2], 1.0f);
    }
}

// glTF's colours are linear; the mesh holds them sRGB-encoded, alpha as it is. A primitive
// without an attribute others have takes the defaults, before and after the one with it.
TEST(GltfLook, ColoursEncodedAsSrgbAndDefaultsWhereAPrimitiveHasNone) {
    const ImportedMesh mesh = ReadFixture("colours.gltf");
    ASSERT_EQ(mesh.positions.size(), 9u * 3);
    ASSERT_EQ(mesh.colours.size(), 9u * 4);
    const std::uint8_t expected[9][4] = {
        {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, // none given
        {0, 188, 255, 128},   {255, 255, 255, 255}, {13, 22, 28, 0},      // normalized 8 bit
        {188, 124, 3, 255},   {10, 255, 0, 255},    {127, 0, 255, 255},   // float RGB
    };
    for (std::size_t v = 0; v < 9; ++v)
        for (std::size_t c = 0; c < 4; ++c)
            EXPECT_EQ(mesh.colours[4 * v + c], expected[v][c])
                << "vertex " << v << " channel " << c;
    EXPECT_EQ(mesh.faceMaterials, (std::vector<std::int32_t>{-1, 0, -1}));
    EXPECT_EQ(mesh.uvs, (std::vector<float>{0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(mesh.normals.empty());

    ASSERT_EQ(mesh.materials.size(), 1u);
    const ImportedMaterial& m = mesh.materials[0];
    EXPECT_EQ(m.name, "tinted");
    EXPECT_EQ(m.alphaMode, 2);
    const float base[4] = {0.5f, 0.25f, 1.0f, 0.75f};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(m.base[c], base[c]);
    ASSERT_EQ(m.texture, 0);
    ASSERT_EQ(mesh.textures.size(), 1u);
    EXPECT_EQ(mesh.textures[0].name, "data:image/png;…");
    EXPECT_EQ(mesh.textures[0].wrapS, 0);
    LookTexture look;
    ASSERT_TRUE(DecodeTexture(mesh.textures[0], look)) << look.problem;
    ASSERT_EQ(look.width, 2u);
    EXPECT_EQ(look.texels, (std::vector<std::uint32_t>{kRed, kGreen, kBlue, kWhite}));
}

// Normals go by the inverse transpose of the node's transform: a non-uniform scale tilts them
// the other way than it tilts the surface, a mirroring node keeps them outward, a node that
// flattens the surface leaves a normal only where one still means something.
TEST(GltfLook, NormalsFollowTheNodesInverseTranspose) {
    const double s = std::sqrt(0.5);
    const struct {
        const char* what;
        QJsonArray nodes;
        float normal[3];
        float expected[3];
    } cases[] = {
        {"scale 2 along x",
         {QJsonObject{{"mesh", 0}, {"scale", QJsonArray{2, 1, 1}}}},
         {1, 1, 0},
         {float(1 / std::sqrt(5.0)), float(2 / std::sqrt(5.0)), 0}},
        {"a mirror in z",
         {QJsonObject{{"mesh", 0}, {"scale", QJsonArray{1, 1, -1}}}},
         {0, 0, 1},
         {0, 0, -1}},
        {"a turn about z over a scale 3 along y",
         {QJsonObject{{"rotation", QJsonArray{0, 0, s, s}}, {"children", QJsonArray{1}}},
          QJsonObject{{"mesh", 0}, {"scale", QJsonArray{1, 3, 1}}}},
         {1, 1, 0},
         {float(-1 / std::sqrt(10.0)), float(3 / std::sqrt(10.0)), 0}},
        {"a matrix with a shear, x += y", // the plane x = 0 becomes x = y
         {QJsonObject{{"mesh", 0},
                      {"matrix", QJsonArray{1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1}}}},
         {1, 0, 0},
         {float(1 / std::sqrt(2.0)), float(-1 / std::sqrt(2.0)), 0}},
        {"flattened along z, normal along z", // the flat surface's own normal
         {QJsonObject{{"mesh", 0}, {"scale", QJsonArray{2, 2, 0}}}},
         {0, 0, 1},
         {0, 0, 1}},
        {"flattened along z, normal along x", // the surface is a line: none
         {QJsonObject{{"mesh", 0}, {"scale", QJsonArray{1, 1, 0}}}},
         {1, 0, 0},
         {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QJsonObject root = Set(Triangle(c.normal), "nodes", c.nodes);
        ImportedMesh mesh;
        LoadError err;
        ASSERT_EQ(Read(root, mesh, err), ReadResult::Read) << err.detail;
        ASSERT_EQ(mesh.normals.size(), 9u);
        for (int v = 0; v < 3; ++v)
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(mesh.normals[3 * v + k], c.expected[k], 1e-6f) << "vertex " << v;
    }
}

// Broken look data ends the reading with a message saying what is wrong, never with reading
// past a buffer; the message names the file when it reaches the user.
TEST(GltfLook, BrokenAttributesAndReferencesGiveAMessage) {
    const struct {
        const char* path;
        QJsonValue value;
        const char* message;
    } cases[] = {
        {"accessors/3/count", 2, "accessor 3 (COLOR_0) má 2 prvkov, POSITION primitívu má 3"},
        {"accessors/2/count", 1e9, "accessor 2 hlási 1000000000 prvkov"},
        {"accessors/1/byteOffset", 30, "accessor 1 hlási 3 prvkov od bajtu 30"},
        {"bufferViews/2/byteStride", 40, "accessor 2 hlási 3 prvkov"},
        {"bufferViews/3/byteLength", 1e6, "accessor 3 alebo jeho bufferView leží mimo buffera"},
        {"accessors/1/type", "VEC2", "accessor 1 (NORMAL) nie je VEC3"},
        {"accessors/3/type", "SCALAR", "accessor 3 (COLOR_0) nie je VEC3 ani VEC4"},
        {"meshes/0/primitives/0/attributes/TEXCOORD_0", 99, "glTF nemá accessor 99"},
        {"meshes/0/primitives/0/material", 5, "glTF nemá materiál 5"},
        {"materials/0/pbrMetallicRoughness/baseColorTexture/index", 3, "glTF nemá textúru 3"},
        {"textures/0/source", 7, "glTF nemá obrázok 7"},
        {"textures/0/sampler", 4, "glTF nemá sampler 4"},
        {"images/0/bufferView", 9, "glTF nemá bufferView 9"},
        {"bufferViews/4/byteLength", 1e6, "obrázok 0 leží mimo buffera"},
        {"bufferViews/4/byteOffset", -8, "obrázok 0 leží mimo buffera"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ImportedMesh mesh;
        LoadError err;
        EXPECT_EQ(Read(Set(Triangle(), c.path, c.value), mesh, err), ReadResult::Broken);
        EXPECT_NE(err.detail.find(c.message), std::string::npos) << err.detail;
    }
    TempFile file("broken.gltf", Text(Set(Triangle(), "accessors/3/count", 2)));
    CScena scene;
    CapturedMessages messages;
    EXPECT_EQ(LoadSceneFile(scene, file.Path()), LoadOutcome::Failed);
    ASSERT_EQ(messages.m_texts.size(), 1u);
    EXPECT_NE(messages.m_texts[0].find(file.Path()), std::string::npos) << messages.m_texts[0];
    EXPECT_NE(messages.m_texts[0].find("(COLOR_0) má 2 prvkov"), std::string::npos);
}

// What of the look we do not read is left out, the model read all the same.
TEST(GltfLook, LookWeDoNotReadIsLeftOutQuietly) {
    const QJsonObject sparse{{"count", 1},
                             {"indices", QJsonObject{{"bufferView", 0}, {"componentType", 5121}}},
                             {"values", QJsonObject{{"bufferView", 3}}}};
    const struct {
        const char* path;
        QJsonValue value;
        bool (*left)(const ImportedMesh&);
    } cases[] = {
        {"accessors/3/sparse", sparse, [](const ImportedMesh& m) { return m.colours.empty(); }},
        {"accessors/3/normalized", QJsonValue(QJsonValue::Undefined), // quantized, no extension
         [](const ImportedMesh& m) { return m.colours.empty(); }},
        {"accessors/2/componentType", 5122, // signed short, quantization's
         [](const ImportedMesh& m) { return m.uvs.empty() && m.colours.size() == 12; }},
        {"accessors/1/bufferView", QJsonValue(QJsonValue::Undefined),
         [](const ImportedMesh& m) { return m.normals.empty() && m.uvs.size() == 6; }},
        {"textures/0/source", QJsonValue(QJsonValue::Undefined), // an extension's image
         [](const ImportedMesh& m) { return m.materials[0].texture == -1 && m.textures.empty(); }},
        {"materials/0/pbrMetallicRoughness/baseColorTexture/extensions",
         QJsonObject{{"KHR_texture_transform", QJsonObject{{"scale", QJsonArray{2, 2}}}}},
         [](const ImportedMesh& m) { return m.materials[0].texture == 0; }},
        {"materials/0/pbrMetallicRoughness/baseColorTexture/texCoord", 1, // no TEXCOORD_1
         [](const ImportedMesh& m) { return m.uvs.empty() && m.materials[0].texture == 0; }},
        {"materials/0/alphaMode", "GLOWING",
         [](const ImportedMesh& m) { return m.materials[0].alphaMode == 0; }},
        {"materials/0/pbrMetallicRoughness/baseColorFactor", QJsonArray{2, -1, 0.5, "x"},
         [](const ImportedMesh& m) {
             const float* b = m.materials[0].base;
             return b[0] == 1.0f && b[1] == 0.0f && b[2] == 0.5f && b[3] == 1.0f;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ImportedMesh mesh;
        LoadError err;
        ASSERT_EQ(Read(Set(Triangle(), c.path, c.value), mesh, err), ReadResult::Read)
            << err.detail;
        EXPECT_EQ(mesh.faceSizes.size(), 1u);
        EXPECT_TRUE(c.left(mesh));
    }
}

// One image named by many textures is held once; many images over one large view would copy
// it as often, and end as a message before they take more than the file's size twice over.
TEST(GltfLook, ImagesAreHeldOnceAndNeverMultiplied) {
    constexpr int kMany = 100;
    const auto manyMaterials = [](QJsonObject root, bool ownImages) {
        QJsonArray prims, materials, textures, images;
        for (int k = 0; k < kMany; ++k) {
            prims.append(
                QJsonObject{{"attributes", QJsonObject{{"POSITION", 0}}}, {"material", k}});
            materials.append(
                QJsonObject{{"pbrMetallicRoughness",
                             QJsonObject{{"baseColorTexture", QJsonObject{{"index", k}}}}}});
            textures.append(QJsonObject{{"source", ownImages ? k : 0}});
            images.append(QJsonObject{{"bufferView", 4}});
        }
        root = Set(root, "meshes/0/primitives", prims);
        root = Set(root, "materials", materials);
        root = Set(root, "textures", textures);
        return Set(root, "images", images);
    };
    const QJsonObject root = Triangle(nullptr, 64 << 10);
    ImportedMesh mesh;
    LoadError err;
    ASSERT_EQ(Read(manyMaterials(root, false), mesh, err), ReadResult::Read) << err.detail;
    EXPECT_EQ(mesh.materials.size(), std::size_t{kMany});
    EXPECT_EQ(mesh.textures.size(), 1u);
    EXPECT_EQ(Read(manyMaterials(root, true), mesh, err), ReadResult::Broken);
    EXPECT_NE(err.detail.find("obrázky textúr by spolu zabrali"), std::string::npos) << err.detail;
}

// Every way a texture cannot be had ends as a short message naming it, before anything the
// size of its claims is allocated.
TEST(Texture, LimitsAndProblemsNameTheTexture) {
    const std::string png = Encoded(Gradient(), "PNG");
    const std::string jpeg = Encoded(Gradient(), "JPG");
    const auto embedded = [](std::string bytes) {
        ImportedTexture t;
        t.name = "*3";
        t.bytes = std::move(bytes);
        t.wrapS = 2;
        t.wrapT = 1;
        return t;
    };
    const auto raw = [](std::uint32_t w, std::uint32_t h, std::size_t size) {
        ImportedTexture t;
        t.name = "*3";
        t.rawWidth = w;
        t.rawHeight = h;
        t.bytes.assign(size, '\x7f');
        t.wrapS = 2;
        t.wrapT = 1;
        return t;
    };
    ImportedTexture missing;
    missing.name = "wood.png";
    missing.path = "/nonexistent-vidorama/wood.png";
    missing.wrapS = 2;
    missing.wrapT = 1;
    const struct {
        const char* what;
        ImportedTexture in;
        const char* problem;
    } cases[] = {
        {"a missing file", missing, "textúra „wood.png“ chýba"},
        {"no bytes", embedded(""), "textúra „*3“ chýba"},
        {"PNG of 100000 x 100000", embedded(PngClaiming(png, 100000, 100000)),
         "textúra „*3“ je priveľká (100000 × 100000)"},
        {"PNG a side too wide", embedded(PngClaiming(png, 16385, 1)), "je priveľká (16385 × 1)"},
        {"PNG over the memory", embedded(PngClaiming(png, 16384, 16384)),
         "je priveľká (16384 × 16384)"},
        {"JPEG of 65000 x 65000", embedded(JpegClaiming(jpeg, 65000, 65000)),
         "je priveľká (65000 × 65000)"},
        {"JPEG over the memory", embedded(JpegClaiming(jpeg, 16000, 16000)),
         "je priveľká (16000 × 16000)"},
        {"garbage", embedded("\x89PNG but not really"),
         "textúra „*3“ nie je obrázok, ktorý sa dá prečítať"},
        {"raw, short", raw(2, 2, 15), "textúra „*3“ má 15 bajtov, jej rozmery (2 × 2) žiadajú 16"},
        {"raw, no height", raw(5, 0, 0), "je prázdna (5 × 0)"},
        {"raw, too wide", raw(16385, 1, 16385 * 4), "je priveľká (16385 × 1)"},
        {"raw, sizes whose product overflows", raw(0xFFFFFFFFu, 0xFFFFFFFFu, 4),
         "je priveľká (4294967295 × 4294967295)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LookTexture out;
        out.texels.assign(4, 1); // what a texture held before goes
        EXPECT_FALSE(DecodeTexture(c.in, out));
        EXPECT_EQ(out.width, 0u);
        EXPECT_TRUE(out.texels.empty());
        EXPECT_EQ(out.name, c.in.name);
        EXPECT_EQ(out.wrapS, 2);
        EXPECT_EQ(out.wrapT, 1);
        EXPECT_NE(out.problem.find(c.problem), std::string::npos) << out.problem;
    }

    // The same images whole, from bytes and from a file, and raw texels as they come.
    LookTexture out;
    ASSERT_TRUE(DecodeTexture(embedded(jpeg), out)) << out.problem;
    EXPECT_EQ(out.width, 64u);
    EXPECT_EQ(out.height, 48u);
    EXPECT_TRUE(out.problem.empty());
    TempFile file("wood.png", png);
    ImportedTexture beside = missing;
    beside.path = file.Path();
    ASSERT_TRUE(DecodeTexture(beside, out)) << out.problem;
    EXPECT_EQ(TexelAt(out, 10, 20), 0xFF000000u | (255u - 30) << 16 | 100u << 8 | 40u);
    ImportedTexture texels = raw(2, 1, 0);
    texels.bytes = std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    ASSERT_TRUE(DecodeTexture(texels, out)) << out.problem;
    EXPECT_EQ(out.texels, (std::vector<std::uint32_t>{0x04030201u, 0x08070605u}));
}

// Images cut short or with bytes changed at random (a fixed seed) never crash the decoder:
// each decodes to its own size or ends with a message.
TEST(Texture, CutAndGarbledImagesNeverCrash) {
    // The readers' complaints about each broken image would bury the test's own output.
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    std::mt19937 random(20270102);
    for (const char* format : {"PNG", "JPG"}) {
        SCOPED_TRACE(format);
        const std::string whole = Encoded(Gradient(), format, 90);
        ASSERT_GT(whole.size(), 100u);
        std::vector<std::string> variants;
        for (std::size_t cut = 0; cut < whole.size(); cut += 1 + cut / 16)
            variants.push_back(whole.substr(0, cut));
        for (int k = 0; k < 300; ++k) {
            std::string garbled = whole;
            const int changes = 1 + static_cast<int>(random() % 8);
            for (int c = 0; c < changes; ++c)
                garbled[random() % garbled.size()] = static_cast<char>(random());
            // Half the PNGs with their checksums made right, so that the changes reach the
            // decompression and the rows rather than stopping at the first checksum.
            if (format == std::string_view("PNG") && k % 2)
                FixPngChecksums(garbled);
            variants.push_back(std::move(garbled));
        }
        for (const std::string& bytes : variants) {
            ImportedTexture in;
            in.name = "*0";
            in.bytes = bytes;
            LookTexture out;
            if (DecodeTexture(in, out)) {
                EXPECT_LE(out.width, kMaxTextureSide);
                EXPECT_EQ(out.texels.size(), std::size_t{out.width} * out.height);
            } else {
                EXPECT_EQ(out.width, 0u);
                EXPECT_EQ(out.problem.rfind("textúra „*0“ ", 0), 0u) << out.problem;
            }
        }
    }
    qInstallMessageHandler(previous);
}

// Image files are looked for beside the model: a relative name under its folder, percent
// escapes decoded; a path or address from another machine by its last part, never elsewhere.
TEST(GltfLook, ImageFilesAreLookedForBesideTheModel) {
    const struct {
        const char* uri;
        const char* name;
        const char* path;
    } cases[] = {
        {"wood.png", "wood.png", "/nonexistent-vidorama/wood.png"},
        {"maps/dark%20oak.png", "maps/dark oak.png", "/nonexistent-vidorama/maps/dark oak.png"},
        {"/etc/passwd", "/etc/passwd", "/nonexistent-vidorama/passwd"},
        {"C:\\Users\\me\\wood.png", "C:\\Users\\me\\wood.png", "/nonexistent-vidorama/wood.png"},
        {"file:///home/me/wood.png", "file:///home/me/wood.png", "/nonexistent-vidorama/wood.png"},
        {"https://example.com/t/wood.png", "https://example.com/t/wood.png",
         "/nonexistent-vidorama/wood.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri);
        ImportedMesh mesh;
        LoadError err;
        ASSERT_EQ(Read(Set(Triangle(), "images/0", QJsonObject{{"uri", c.uri}}), mesh, err),
                  ReadResult::Read)
            << err.detail;
        ASSERT_EQ(mesh.textures.size(), 1u);
        EXPECT_EQ(mesh.textures[0].name, c.name);
        EXPECT_EQ(mesh.textures[0].path, c.path);
        EXPECT_TRUE(mesh.textures[0].bytes.empty());
        LookTexture look;
        EXPECT_FALSE(DecodeTexture(mesh.textures[0], look));
        EXPECT_EQ(look.problem, std::string("textúra „") + c.name + "“ chýba");
    }
}
