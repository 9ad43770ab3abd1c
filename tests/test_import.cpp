// Models in the formats people have: the reader choice, what an imported model becomes, our
// readers against the library, hostile files, and the import process.
#include "ProcessUtil.h"
#include "TestUtil.h"
#include "bench/MeshGen.h"

#include "import/ImportProcess.h"
#include "import/OwnReaders.h"
#include "importer/AssimpReader.h"
#include "load/SceneFile.h"
#include "load/SceneKind.h"
#include "render/RenderJob.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace {

std::string Fixture(const std::string& name) {
    return std::string(VIDORAMA_TEST_DIR) + "/import/" + name;
}

// The scene's faces as corner coordinates, in list order.
std::vector<std::vector<int>> FaceCoords(const CScena& s) {
    std::vector<std::vector<int>> out;
    for (const Face* f = s.m_pFaces; f; f = f->pNext) {
        std::vector<int> c;
        for (const Vertex* v : {f->pV0, f->pV1, f->pV2, f->pV3})
            if (v)
                c.insert(c.end(), {v->x, v->y, v->z});
        out.push_back(c);
    }
    return out;
}

TEST(ReaderChoice, NativeNamesFirstThenTheImportersExtensions) {
    const struct {
        const char* path;
        SceneKind kind;
    } cases[] = {
        {"HOUSE.ASC", SceneKind::Asc},
        {"house.Dat", SceneKind::Dat},
        {"scenes.dat/roof.asc", SceneKind::Asc},
        {"scans.asc/part.obj", SceneKind::Asc}, // the text anywhere in the path wins
        {"scan.data.obj", SceneKind::Dat},      // ".dat" anywhere, before the extension
        {"model.obj", SceneKind::Imported},
        {"PART.STL", SceneKind::Imported},
        {"web/robot.glb", SceneKind::Imported},
        {"a.mesh.xml", SceneKind::Imported},
        {"model.txt", SceneKind::Unknown},
        {"models.obj/readme", SceneKind::Unknown}, // the extension is the name's, not a folder's
        {"obj", SceneKind::Unknown},
        {".obj", SceneKind::Unknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SceneKindOfPath(c.path), c.kind) << c.path;
}

TEST(ReaderChoice, ModelTxtKeepsTheWrongFileMessageAndTheScene) {
    CScena s;
    ASSERT_EQ(LoadSceneFile(s, Fixture("quads.obj")), LoadOutcome::Loaded);
    TempFile txt("model.txt", "v 0 0 0\n");
    CapturedMessages messages;
    EXPECT_EQ(LoadSceneFile(s, txt.Path()), LoadOutcome::WrongKind);
    ASSERT_EQ(messages.m_texts.size(), 1u);
    EXPECT_EQ(messages.m_texts[0], "Zadali ste nesprávny vstupný súbor !");
    EXPECT_EQ(s.m_nFaces, 6);
}

// Every fixture of ours, as the scene holds it.
TEST(ImportedModel, FixturesGiveTheirFacesLinesAndUpAxis) {
    const struct {
        const char* file;
        int surface, triangles, quads, lines, vertices, objects;
        char up;
    } cases[] = {
        // OBJ, PLY and OFF name no axis: their writers keep y up.
        {"quads.obj", 1, 0, 6, 0, 8, 1, 'y'},  // missing .mtl: geometry all the same
        {"ngon.obj", 1, 16, 0, 0, 19, 1, 'y'}, // a 16-gon (14) and negative indices (2)
        {"letter_f.obj", 1, 0, 18, 0, 23, 1, 'y'},
        {"lines.obj", 0, 0, 0, 8, 5, 1, 'y'},        // only lines: a line model
        {"solid_header.stl", 1, 4, 0, 0, 4, 1, 'z'}, // binary, though it starts with "solid"
        {"two_solids.stl", 1, 8, 0, 0, 8, 2, 'z'},
        {"bigendian.ply", 1, 4, 1, 0, 5, 1, 'y'},
        {"tristrips.ply", 1, 6, 0, 0, 10, 1, 'y'},
        {"off.off", 1, 1, 1, 0, 5, 1, 'y'},
        {"multinode.gltf", 1, 6, 0, 0, 12, 3, 'y'}, // buffers in multinode.bin
        {"multinode.glb", 1, 6, 0, 0, 12, 3, 'y'},
        {"yup.dae", 1, 24, 0, 0, 16, 1, 'y'},
        {"zup.dae", 1, 24, 0, 0, 16, 1, 'z'},
        {"box.fbx", 1, 0, 6, 0, 8, 1, 'y'},
        {"box_zup_m.fbx", 1, 0, 6, 0, 8, 1, 'z'},
        {"box.3ds", 1, 12, 0, 0, 8, 1, 'y'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        CScena s;
        s.m_nColour = 3;
        SceneInfo info;
        CapturedMessages messages;
        ASSERT_EQ(LoadSceneFile(s, Fixture(c.file), {}, &info), LoadOutcome::Loaded);
        // The one fixture naming a material library that is not there loads, and says so.
        if (std::string(c.file) == "quads.obj") {
            ASSERT_EQ(messages.m_texts.size(), 1u);
            EXPECT_NE(messages.m_texts[0].find("„missing.mtl“ chýba"), std::string::npos);
        } else {
            EXPECT_TRUE(messages.m_texts.empty()) << messages.m_texts[0];
        }
        EXPECT_EQ(s.m_bSurface != 0, c.surface != 0);
        EXPECT_EQ(s.m_nFaces, c.triangles + c.quads);
        EXPECT_EQ(s.m_nEdges, c.lines);
        EXPECT_EQ(s.m_nVertices, c.vertices);
        EXPECT_EQ(info.triangles, static_cast<std::uint64_t>(c.triangles));
        EXPECT_EQ(info.quads, static_cast<std::uint64_t>(c.quads));
        EXPECT_EQ(info.objects, static_cast<std::uint32_t>(c.objects));
        EXPECT_EQ(info.usedUp, c.up);
        EXPECT_TRUE(info.mirrored);
        EXPECT_EQ(s.m_nColour, 3); // display settings are the user's
        int quads = 0, largest = 0;
        for (const Face* f = s.m_pFaces; f; f = f->pNext)
            quads += f->pV3 != nullptr;
        for (const Vertex* v = s.m_pVertices; v; v = v->pNext)
            largest = std::max({largest, std::abs(v->x), std::abs(v->y), std::abs(v->z)});
        EXPECT_EQ(quads, c.quads); // a quad stays one face: its outline has no diagonal
        EXPECT_GE(largest, 999);
        EXPECT_LE(largest, 1000);
    }
}

// The same object written with y up and with z up is the same scene once imported.
TEST(ImportedModel, DeclaredUpAxesBringTheModelUpright) {
    CScena y, z;
    ASSERT_EQ(LoadSceneFile(y, Fixture("yup.dae")), LoadOutcome::Loaded);
    ASSERT_EQ(LoadSceneFile(z, Fixture("zup.dae")), LoadOutcome::Loaded);
    EXPECT_EQ(FaceCoords(y), FaceCoords(z));
    // The object is three units tall: upright, z spans the whole scale.
    int zmin = 0, zmax = 0;
    for (const Vertex* v = y.m_pVertices; v; v = v->pNext)
        zmin = std::min(zmin, v->z), zmax = std::max(zmax, v->z);
    EXPECT_EQ(zmax - zmin, 2000);
    // --up names the file's own axis: z up on the y-up file lays it down.
    CScena lying;
    ASSERT_EQ(LoadSceneFile(lying, Fixture("yup.dae"), LoadOptions{'z'}), LoadOutcome::Loaded);
    EXPECT_NE(FaceCoords(lying), FaceCoords(y));
    CScena back;
    ASSERT_EQ(LoadSceneFile(back, Fixture("zup.dae"), LoadOptions{'z'}), LoadOutcome::Loaded);
    EXPECT_EQ(FaceCoords(back), FaceCoords(z));
}

// What the conversion does, on meshes small enough to work out by hand.
TEST(ImportedModel, CentredTurnedMirroredAndStillFacingOut) {
    ImportedMesh m;
    // A triangle far from the origin, counter-clockwise seen from +z (its normal is +z), and a
    // stray vertex that no face uses.
    m.positions = {1000, 2000, 5, 1004, 2000, 5, 1000, 2002, 5, -9e6f, 0, 0};
    m.faceSizes = {3};
    m.faceCorners = {0, 1, 2};
    ModelData data;
    SceneInfo info;
    LoadError err;
    ASSERT_TRUE(BuildImportedModel(m, 'z', data, info, err)) << err.detail;
    CScena s;
    Install(s, data);
    ASSERT_EQ(s.m_nVertices, 3); // the stray vertex is not part of the scene
    // Centred on the middle of the box (1002, 2001, 5), scaled by 1000 / 2, the front (-y)
    // turned toward the start camera on +y by the mirror y -> -y.
    const Vertex* v = s.m_pVertices;
    EXPECT_EQ((std::vector<int>{v->x, v->y, v->z}), (std::vector<int>{-1000, 500, 0}));
    const Face* f = s.m_pFaces;
    EXPECT_EQ(f->nz, 1.0f); // the corner order is turned with the mirror: still facing +z
    EXPECT_EQ(info.min[0], 1000);
    EXPECT_EQ(info.max[1], 2002);

    // Each up axis: the file's up becomes +z and its front faces the start camera on +y
    // (+z of a y-up file, -y of a z-up one), its right side (+x) staying on the right.
    const struct {
        char up;
        int x[3], y[3], z[3]; // where a step along the file's x, y and z goes in the scene
    } axes[] = {
        {'z', {1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
        {'y', {1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {'x', {0, 0, 1}, {1, 0, 0}, {0, -1, 0}},
    };
    for (const auto& a : axes) {
        SCOPED_TRACE(std::string("up ") + a.up);
        const int* along[3] = {a.x, a.y, a.z};
        for (int k = 0; k < 3; ++k) {
            // The origin and one unit along the file's axis k; the third corner keeps the box
            // symmetric about the origin, so the scale is 1000 a unit.
            m.positions = {0, 0, 0, 0, 0, 0, -1, -1, -1};
            m.positions[3 + k] = 1;
            m.faceSizes = {3};
            m.faceCorners = {0, 1, 2};
            ASSERT_TRUE(BuildImportedModel(m, a.up, data, info, err));
            CScena t;
            Install(t, data);
            const Vertex& o = t.m_pVertices[0];
            const Vertex& p = t.m_pVertices[1];
            EXPECT_EQ(
                (std::vector<int>{p.x - o.x, p.y - o.y, p.z - o.z}),
                (std::vector<int>{1000 * along[k][0], 1000 * along[k][1], 1000 * along[k][2]}))
                << "the file's axis "
                << "xyz"[k];
        }
    }
}

// A concave outline (an L) cut into triangles covers exactly the L, each facing as it does.
TEST(ImportedModel, ConcavePolygonsAreCutIntoTrianglesThatCoverThem) {
    ImportedMesh m;
    m.positions = {0, 0, 0, 4, 0, 0, 4, 1, 0, 1, 1, 0, 1, 3, 0, 0, 3, 0};
    m.faceSizes = {6};
    m.faceCorners = {0, 1, 2, 3, 4, 5};
    ModelData data;
    SceneInfo info;
    LoadError err;
    ASSERT_TRUE(BuildImportedModel(m, 0, data, info, err));
    CScena s;
    Install(s, data);
    ASSERT_EQ(s.m_nFaces, 4);
    double area = 0;
    for (const Face* f = s.m_pFaces; f; f = f->pNext) {
        EXPECT_EQ(f->pV3, nullptr);
        EXPECT_GT(f->nz, 0.0f);
        area += 0.5 * ((f->pV1->x - f->pV0->x) * double(f->pV2->y - f->pV0->y) -
                       (f->pV2->x - f->pV0->x) * double(f->pV1->y - f->pV0->y));
    }
    // The L is 4 x 1 plus 1 x 2 units, at 500 scene units a unit; the mirror turns the sign.
    EXPECT_NEAR(std::fabs(area), 6.0 * 500 * 500, 1.0);
}

TEST(ImportedModel, WhatCannotBeDrawnIsRejectedWithAReason) {
    const struct {
        const char* what;
        std::vector<float> positions;
        std::vector<std::uint32_t> sizes, corners, lines;
        std::uint64_t points;
        const char* message;
    } cases[] = {
        {"index past the end", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {3}, {0, 1, 3}, {}, 0, "vrchol 4"},
        {"line past the end", {0, 0, 0, 1, 0, 0}, {}, {}, {0, 2}, 0, "čiara"},
        {"NaN", {0, 0, 0, NAN, 0, 0, 0, 1, 0}, {3}, {0, 1, 2}, {}, 0, "vrchol 2"},
        {"infinite", {0, 0, 0, 1, INFINITY, 0, 0, 1, 0}, {3}, {0, 1, 2}, {}, 0, "konečné"},
        {"points only", {0, 0, 0, 1, 0, 0}, {}, {}, {}, 2, "len body"},
        {"vertices only", {0, 0, 0, 1, 0, 0}, {}, {}, {}, 0, "len vrcholy"},
        {"one point", {1, 1, 1, 1, 1, 1, 1, 1, 1}, {3}, {0, 1, 2}, {}, 0, "nulové"},
        {"short polygon list", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {4}, {0, 1, 2}, {}, 0, "neúplnú"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ImportedMesh m;
        m.positions = c.positions;
        m.faceSizes = c.sizes;
        m.faceCorners = c.corners;
        m.lines = c.lines;
        m.points = c.points;
        ModelData data;
        SceneInfo info;
        LoadError err;
        EXPECT_FALSE(BuildImportedModel(m, 0, data, info, err));
        EXPECT_NE(err.detail.find(c.message), std::string::npos) << err.detail;
    }
}

// The same torus written as OBJ, STL, PLY and GLB is the same scene, drawn the same to the
// byte (GLB is y-up by definition, so its z is named up here).
TEST(ImportedModel, OneMeshInFourFormatsDrawsOnePicture) {
    TempFile dir("torus.dat", TorusDat(30, 20));
    const std::string prefix = dir.Path().substr(0, dir.Path().size() - 4);
    WriteTorusModels(30, 20, prefix);
    std::string first;
    for (const char* ext : {".obj", ".stl", ".ply", ".glb"}) {
        SCOPED_TRACE(ext);
        RenderOptions o;
        o.scenePath = prefix + ext;
        o.width = 200;
        o.height = 150;
        o.camera.m_nProjection = 3;
        o.camera.m_fPitch = 1.1f;
        CScena s;
        ASSERT_EQ(LoadSceneFile(s, o.scenePath, LoadOptions{'z'}), LoadOutcome::Loaded);
        EXPECT_EQ(s.m_nFaces, 1200);
        EXPECT_EQ(s.m_nVertices, 600);
        ApplyRenderOptions(s, o);
        const std::string svg = RenderSvg(s, o);
        if (first.empty())
            first = svg;
        EXPECT_TRUE(svg == first);
    }
}

// A load asked to stop stops at its next report, in whichever stage it is: reading the file,
// building the model, installing it, listing its sides. The scene shown stays as it was.
TEST(LoadProgress, CancelStopsEveryStageAndKeepsTheScene) {
    TempFile dir("torus.dat", TorusDat(200, 100));
    const std::string prefix = dir.Path().substr(0, dir.Path().size() - 4);
    WriteTorusModels(200, 100, prefix); // 40,000 triangles
    for (const char* ext : {".stl", ".obj", ".dat"}) {
        // Where to ask: early in the reading, then at a share of the whole load past it.
        for (const double at : {0.01, 0.3, 0.6, 0.8, 0.95}) {
            SCOPED_TRACE(std::string(ext) + " at " + std::to_string(at));
            CScena scene;
            ASSERT_TRUE(scene.LoadDat(SourcePath("data/dom.dat").c_str()));
            std::atomic<std::size_t> progress{0};
            std::atomic<bool> cancel{false};
            int reportsAfter = 0;
            LoadOutcome read, outcome;
            {
                const LoadProgressScope scope(progress, &cancel, [&](std::size_t value) {
                    if (cancel)
                        ++reportsAfter;
                    else if (value >= at * kLoadProgressWhole)
                        cancel = true;
                });
                // As the window loads: the file, then the side table of what it holds.
                outcome = read = LoadSceneFile(scene, prefix + ext);
                try {
                    if (read == LoadOutcome::Loaded)
                        scene.PrepareSides();
                } catch (const LoadCancelled&) {
                    outcome = LoadOutcome::Cancelled;
                }
            }
            // Asked after its last report, a load is over (the window then drops it).
            if (!cancel || outcome == LoadOutcome::Loaded) {
                EXPECT_EQ(reportsAfter, 0);
                continue;
            }
            EXPECT_EQ(outcome, LoadOutcome::Cancelled);
            EXPECT_LE(reportsAfter, 1);
            EXPECT_FALSE(scene.SidesPrepared());
            if (read == LoadOutcome::Cancelled) { // the file's stages leave the scene alone
                EXPECT_EQ(scene.m_nVertices, 84);
                EXPECT_FALSE(scene.m_bImported);
            }
        }
    }
}

// Our readers give the library's polygons, in the library's order, for the same files. The
// library's decimal numbers may be a unit in the last place off (ours are rounded correctly),
// and it applies node transforms in single precision (ours in double), which leaves noise of
// about 1e-9 where a turned coordinate should be 0.
void ExpectSamePolygons(const ImportedMesh& ours, const ImportedMesh& library) {
    ASSERT_EQ(ours.faceSizes, library.faceSizes);
    ASSERT_EQ(ours.faceCorners.size(), library.faceCorners.size());
    for (std::size_t i = 0; i < ours.faceCorners.size(); ++i)
        for (int k = 0; k < 3; ++k) {
            const float a = ours.positions[3 * ours.faceCorners[i] + k];
            const float b = library.positions[3 * library.faceCorners[i] + k];
            ASSERT_LE(std::fabs(a - b), 2e-7f * std::max(std::fabs(a), std::fabs(b)) + 1e-6f)
                << "corner " << i << ": " << a << " and " << b;
        }
    EXPECT_EQ(ours.lines.size(), library.lines.size());
}

ImportedMesh ReadOwn(const std::string& path) {
    ImportedMesh m;
    LoadError err;
    const std::string bytes = ReadFile(path);
    EXPECT_EQ(OwnReaderFor(ExtensionOf(path))(bytes, path, m, err), ReadResult::Read) << err.detail;
    return m;
}

ImportedMesh ReadLibrary(const std::string& path) {
    ImportedMesh m;
    std::string reason;
    EXPECT_TRUE(ReadWithAssimp(path, m, reason, [](float) {})) << reason;
    return m;
}

TEST(OwnReaders, GiveTheLibrarysPolygonsOnOurFixtures) {
    // tristrips.ply is left out on purpose: the library reads its strips as one triangle.
    for (const char* file : {"ngon.obj", "letter_f.obj", "solid_header.stl", "two_solids.stl",
                             "bigendian.ply", "off.off", "multinode.gltf", "multinode.glb"}) {
        SCOPED_TRACE(file);
        ExpectSamePolygons(ReadOwn(Fixture(file)), ReadLibrary(Fixture(file)));
    }
}

TEST(OwnReaders, GiveTheLibrarysPolygonsOnRandomMeshes) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> coord(-50.0f, 50.0f);
    for (int round = 0; round < 6; ++round) {
        const int nv = 5 + static_cast<int>(rng() % 60), nf = 1 + static_cast<int>(rng() % 80);
        std::vector<float> p(3 * nv);
        for (float& c : p)
            c = std::round(coord(rng) * 64) / 64; // exact in decimal text
        std::vector<std::vector<std::uint32_t>> faces(nf);
        for (auto& f : faces) {
            f.resize(3 + rng() % (round % 2 ? 6 : 2));
            for (auto& i : f)
                i = rng() % nv;
        }
        char num[64];
        std::string obj, off = "OFF\n" + std::to_string(nv) + " " + std::to_string(nf) + " 0\n";
        std::string ply =
            "ply\nformat binary_big_endian 1.0\nelement vertex " + std::to_string(nv) +
            "\nproperty float x\nproperty float y\nproperty float z\nelement face " +
            std::to_string(nf) + "\nproperty list uchar int vertex_indices\nend_header\n";
        const auto be = [&](const void* v, int n) {
            for (int k = n - 1; k >= 0; --k)
                ply += static_cast<const char*>(v)[k];
        };
        for (int i = 0; i < nv; ++i) {
            std::snprintf(num, sizeof num, "%.9g %.9g %.9g\n", p[3 * i], p[3 * i + 1],
                          p[3 * i + 2]);
            obj += std::string("v ") + num;
            off += num;
            for (int k = 0; k < 3; ++k)
                be(&p[3 * i + k], 4);
        }
        std::string stl(80, ' ');
        std::uint32_t triangles = 0;
        std::string facets;
        for (const auto& f : faces) {
            obj += "f";
            off += std::to_string(f.size());
            ply += static_cast<char>(f.size());
            for (const std::uint32_t i : f) {
                // Relative and absolute references alike.
                obj += " " + (rng() % 2 ? std::to_string(i + 1) : std::to_string(int(i) - nv));
                off += " " + std::to_string(i);
                const std::int32_t index = static_cast<std::int32_t>(i);
                be(&index, 4);
            }
            obj += "\n";
            off += "\n";
            if (f.size() == 3) {
                ++triangles;
                facets += std::string(12, '\0');
                for (const std::uint32_t i : f)
                    facets.append(reinterpret_cast<const char*>(&p[3 * i]), 12);
                facets += std::string(2, '\0');
            }
        }
        stl.append(reinterpret_cast<const char*>(&triangles), 4);
        stl += facets;
        for (const auto& [name, text] : {std::pair{"r.obj", obj}, std::pair{"r.off", off},
                                         std::pair{"r.ply", ply}, std::pair{"r.stl", stl}}) {
            SCOPED_TRACE(std::string(name) + " round " + std::to_string(round));
            TempFile f(name, text);
            ExpectSamePolygons(ReadOwn(f.Path()), ReadLibrary(f.Path()));
        }
    }
}

// Quirks of files in the wild that our readers must take as the library does.
TEST(OwnReaders, QuirksOfRealFiles) {
    const std::string tri = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    const struct {
        const char* what;
        const char* name;
        std::string text;
        int faces;           // -1: refused
        const char* message; // when refused
    } cases[] = {
        {"faces before their vertices", "a.obj", "f 1 2 3\n" + tri, 1, ""},
        {"a later vertex that never comes", "a.obj", "f 1 2 9\n" + tri, -1, "na riadku 1"},
        {"a UTF-8 mark", "a.obj", "\xEF\xBB\xBF" + tri + "f 1 2 3\n", 1, ""},
        {"colours after the coordinates, CRLF, tabs", "a.obj",
         "v\t0 0 0 1 0 0\r\nv 1 0 0 0 1 0\r\nv 0 1 0 0 0 1\r\nf\t1/1/1 2/2/2 3/3/3\r\n", 1, ""},
        {"a continued line", "a.obj", tri + "f 1 \\\n 2 3\n", 1, ""},
        {"STL keywords in capitals", "a.stl",
         "SOLID x\nFACET NORMAL 0 0 1\nOUTER LOOP\nVERTEX 0 0 0\nVERTEX 1 0 0\nVERTEX 0 1 0\n"
         "ENDLOOP\nENDFACET\nENDSOLID x\n",
         1, ""},
        {"STL with old Mac line ends (CR alone)", "a.stl",
         "solid x\r  facet normal 0 0 1\r    outer loop\r      vertex 0 0 0\r      vertex 1 0 0\r"
         "      vertex 0 1 0\r    endloop\r  endfacet\rendsolid x\r",
         1, ""},
        {"STL facets without outer loop", "a.stl",
         "solid x\nfacet normal 0 0 1\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendfacet\n"
         "endsolid\n",
         1, ""},
        {"an OFF with a UTF-8 mark and colours", "a.off",
         "\xEF\xBB\xBF"
         "COFF\n3 1 0\n0 0 0 255 0 0 255\n1 0 0 0 255 0 255\n0 1 0 0 0 255 255\n3 0 1 2\n",
         1, ""},
        {"a PLY face list of 16-bit indices", "a.ply",
         "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
         "property float z\nelement face 1\nproperty list uint8 uint16 vertex_index\nend_header\n"
         "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n",
         1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFile f(c.name, c.text);
        CScena scene;
        CapturedMessages messages;
        const LoadOutcome outcome = LoadSceneFile(scene, f.Path());
        if (c.faces < 0) {
            EXPECT_EQ(outcome, LoadOutcome::Failed);
            ASSERT_EQ(messages.m_texts.size(), 1u);
            EXPECT_NE(messages.m_texts[0].find(c.message), std::string::npos)
                << messages.m_texts[0];
        } else {
            EXPECT_EQ(outcome, LoadOutcome::Loaded) << ::testing::PrintToString(messages.m_texts);
            EXPECT_EQ(scene.m_nFaces, c.faces);
        }
    }
}

// A glTF with a light on a node and material variants is still read by our reader; what it
// cannot read goes to the library, not to a wrong picture.
TEST(OwnReaders, GltfExtensionsThatChangeNoGeometryStayOurs) {
    std::string json = ReadFile(Fixture("multinode.gltf"));
    const std::size_t nodes = json.find("\"name\": \"moved\"");
    ASSERT_NE(nodes, std::string::npos);
    json.insert(nodes, "\"extensions\": {\"KHR_lights_punctual\": {\"light\": 0}}, ");
    TempFile f("lit.gltf", json);
    std::filesystem::copy_file(Fixture("multinode.bin"),
                               f.Path().substr(0, f.Path().rfind('/')) + "/multinode.bin");
    ImportedMesh mesh;
    LoadError err;
    ASSERT_EQ(ReadGltf(json, f.Path(), mesh, err), ReadResult::Read) << err.detail;
    EXPECT_EQ(mesh.faceSizes.size(), 6u);
    std::string draco = json;
    draco.insert(draco.find("\"attributes\""),
                 "\"extensions\": {\"KHR_draco_mesh_compression\": {}}, ");
    EXPECT_EQ(ReadGltf(draco, f.Path(), mesh, err), ReadResult::ForTheLibrary);
}

// Hostile and broken files: a clear message naming the file, the scene shown kept.
TEST(HostileFiles, EndAsAMessageAndKeepTheScene) {
    const struct {
        const char* file;
        const char* message;
    } cases[] = {
        {"bad/index_oob.obj", "na riadku 5: odkaz na vrchol 99"},
        {"bad/index_oob.ply",
         "na riadku 14: stena 1 odkazuje na vrchol 7, ale súbor má vrcholy 0 až 2"},
        {"bad/index_oob.off", "na riadku 6: stena odkazuje na vrchol 7"},
        {"bad/count_2p31.stl", "2147483648 trojuholníkov"},
        {"bad/count_ffffffff.stl", "4294967295 trojuholníkov"},
        {"bad/vertex_count_2e9.ply", "2000000000 prvkov „vertex“"},
        {"bad/vertex_count_2e9_bin.ply", "2000000000 prvkov „vertex“"},
        {"bad/accessor_count_1e9.gltf", "accessor 0 hlási 1000000000 prvkov"},
        {"bad/buffer_too_long.gltf", "hlási 1000000 bajtov, súbor má len 36"},
        {"bad/chunk_overrun.glb", "hlási dĺžku 2147483632 bajtov"},
        {"bad/truncated.glb", "súbor má len 540"},
        {"bad/truncated.3ds", "sa nedá načítať"},
        {"bad/truncated.dae", "malformed XML"},
        {"bad/truncated.fbx", "FBX"},
        {"bad/truncated_binary.ply", "príliš krátky"},
        {"bad/truncated_binary.stl", "4 trojuholníkov"},
        {"bad/nan_inf.obj", "nie je konečné číslo"},
        {"bad/nan_inf.ply", "nie je konečné číslo"},
        {"bad/billion_laughs.dae", "nulové"}, // the entities are never expanded
        {"bad/verts_only.obj", "len vrcholy"},
        {"points.obj", "len body"},
        {"scan.ply", "len vrcholy (20)"},
        {"meshopt.gltf", "rozšírenie glTF „EXT_meshopt_compression“"},
        {"draco.gltf", "Draco"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        CScena s;
        ASSERT_EQ(LoadSceneFile(s, SourcePath("data/dom.dat")), LoadOutcome::Loaded);
        const int faces = s.m_nFaces;
        const Vertex* first = s.m_pVertices;
        CapturedMessages messages;
        EXPECT_EQ(LoadSceneFile(s, Fixture(c.file)), LoadOutcome::Failed);
        ASSERT_EQ(messages.m_texts.size(), 1u);
        EXPECT_NE(messages.m_texts[0].find(Fixture(c.file)), std::string::npos)
            << messages.m_texts[0];
        EXPECT_NE(messages.m_texts[0].find(c.message), std::string::npos) << messages.m_texts[0];
        EXPECT_EQ(s.m_nFaces, faces);
        EXPECT_EQ(s.m_pVertices, first);
    }
}

// A file cut short while it is read (another program rewriting it) ends the load with a
// message for that file, never with SIGBUS; the scene stays.
TEST(HostileFiles, AFileThatShrinksWhileReadGivesAMessage) {
    TempFile dir("torus.dat", TorusDat(600, 200)); // 240,000 triangles, several megabytes
    const std::string prefix = dir.Path().substr(0, dir.Path().size() - 4);
    WriteTorusModels(600, 200, prefix);
    for (const char* ext : {".dat", ".obj", ".stl", ".ply"}) {
        SCOPED_TRACE(ext);
        const std::string path = prefix + ext;
        const std::string bytes = ReadFile(path);
        CScena s;
        ASSERT_TRUE(s.LoadDat(SourcePath("data/dom.dat").c_str()));
        std::atomic<std::size_t> progress{0};
        bool cut = false;
        CapturedMessages messages;
        LoadOutcome outcome;
        {
            // Cut to a tenth as soon as the reading has begun, the file already mapped.
            const LoadProgressScope scope(progress, nullptr, [&](std::size_t) {
                if (!cut)
                    cut = ::truncate(path.c_str(), static_cast<off_t>(bytes.size() / 10)) == 0;
            });
            outcome = LoadSceneFile(s, path);
        }
        ASSERT_TRUE(cut);
        EXPECT_EQ(outcome, LoadOutcome::Failed);
        ASSERT_EQ(messages.m_texts.size(), 1u);
        EXPECT_NE(messages.m_texts[0].find("počas čítania zmenil"), std::string::npos)
            << messages.m_texts[0];
        EXPECT_EQ(s.m_nVertices, 84);
        std::ofstream(path, std::ios::binary) << bytes; // whole again, it reads as before
        CScena whole;
        EXPECT_EQ(LoadSceneFile(whole, path, LoadOptions{'z'}), LoadOutcome::Loaded);
    }
}

// Small files that ask for far more than they hold, as vidorama-render meets them: each ends
// as a message naming the file, with neither the program nor its importer holding more than
// the limits give (the importer's address space is 1 GiB for a file this small).
TEST(HostileFiles, AmplificationStaysWithinTheLimits) {
    const struct {
        const char* file;
        const char* message;
    } cases[] = {
        {"bad/shared_accessor_3000.glb", "model je priveľký"}, // 30 million vertices
        {"bad/shared_mesh_3000_nodes.glb", "model je priveľký"},
        {"bad/accessor_count_1e80.glb", "hlási 1e+80 prvkov"},
        {"bad/stray_byte_in_p.dae", "nezmestí do pamäte"},
        {"bad/doubling_instance_nodes.dae", "nezmestí do pamäte"}, // 2^30 copies
        {"bad/index_2p31.dae", "index 2147483648"},
        {"bad/zlib_claims_4gb.fbx", "neobsahuje žiadny model"},
        {"bad/index_negative.ply", "odkazuje na vrchol -5"},
    };
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers' importer has no address-space limit (their shadow memory needs it all),
    // and their own memory is no measure of ours.
    constexpr bool kMeasured = false;
#else
    constexpr bool kMeasured = true;
#endif
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string ext = ExtensionOf(c.file);
        if (!kMeasured && (ext == "dae" || ext == "fbx"))
            continue;
        const auto start = std::chrono::steady_clock::now();
        const MeasuredRun r = RunMeasured(VIDORAMA_RENDER_BIN, {"--info", Fixture(c.file)});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(Fixture(c.file)), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        if (kMeasured) {
            EXPECT_LT(r.maxResidentKb, 1536L * 1024) << "kB";
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    }
    // A polygon of many corners is that many triangles, checked before they are made: a
    // limit the test sets low stands in for a file of 50 million.
    std::string obj = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf";
    for (int k = 0; k < 300000; ++k)
        obj += k % 2 ? " 2" : " 3";
    TempFile polygon("polygon.obj", obj + " 1\n");
    const MeasuredRun r =
        RunMeasured(VIDORAMA_RENDER_BIN, {"--info", "--memory-limit", "16", polygon.Path()});
    EXPECT_NE(r.err.find("model je priveľký: 3 vrcholov a 299999 stien"), std::string::npos)
        << r.err;
    // And a huge file that is mostly nothing (sparse): read a little at a time, refused at
    // its first bytes, without its 4 GB ever held.
    TempFile sparse("sparse.dat", "");
    ASSERT_EQ(::truncate(sparse.c_str(), off_t{4} << 30), 0);
    const MeasuredRun s = RunMeasured(VIDORAMA_RENDER_BIN, {"--info", sparse.Path()});
    EXPECT_EQ(s.status, 1);
    EXPECT_NE(s.err.find(sparse.Path()), std::string::npos) << s.err;
    if (kMeasured) {
        EXPECT_LT(s.maxResidentKb, 256L * 1024) << "kB";
    }
}

TEST(HostileFiles, EmptyAndGarbageFilesOfEveryFormat) {
    for (const char* kind : {"empty", "garbage"})
        for (const char* ext : {"obj", "stl", "ply", "off", "glb", "gltf", "dae", "fbx", "3ds"}) {
            const std::string file = std::string("bad/") + kind + "." + ext;
            if (::access(Fixture(file).c_str(), R_OK) != 0)
                continue;
            SCOPED_TRACE(file);
            CScena s;
            CapturedMessages messages;
            EXPECT_EQ(LoadSceneFile(s, Fixture(file)), LoadOutcome::Failed);
            ASSERT_EQ(messages.m_texts.size(), 1u);
            EXPECT_NE(messages.m_texts[0].find(Fixture(file)), std::string::npos);
            EXPECT_EQ(s.m_nVertices, 0);
        }
}

// A named pipe would block a reader that opens it for ever; a directory is no model either.
TEST(HostileFiles, NamedPipesAndDirectoriesGiveAMessageForEveryReader) {
    TempFile dir("keep", "");
    const std::string folder = dir.Path().substr(0, dir.Path().rfind('/'));
    for (const char* name : {"pipe.dat", "pipe.asc", "pipe.obj", "pipe.ply", "pipe.glb"}) {
        SCOPED_TRACE(name);
        const std::string path = folder + "/" + name;
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        CScena s;
        CapturedMessages messages;
        EXPECT_EQ(LoadSceneFile(s, path), LoadOutcome::Failed);
        ASSERT_EQ(messages.m_texts.size(), 1u);
        EXPECT_NE(messages.m_texts[0].find("nie je to obyčajný súbor"), std::string::npos);
        const std::string sub = folder + "/dir-" + name;
        ASSERT_EQ(::mkdir(sub.c_str(), 0700), 0);
        EXPECT_EQ(LoadSceneFile(s, sub), LoadOutcome::Failed);
    }
}

// Whatever the importer process does, the program hears a reason and goes on.
TEST(ImportProcess, CrashHangGarbageAndSilenceEndAsReasons) {
    TempFile model("m.glb", "x");
    // An answer whose corner names a vertex that is not there, as a library that wraps an
    // index would send it.
    ImportedMesh wrapped;
    wrapped.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    wrapped.faceSizes = {3};
    wrapped.faceCorners = {0, 1, 2147483651u};
    std::string body, message;
    EncodeMesh(wrapped, body);
    AppendMessage(message, IM_MESH, body.data(), body.size());
    TempFile answer("answer", message);
    const struct {
        const char* what;
        std::string script;
        const char* reason;
    } cases[] = {
        {"crash", "kill -SEGV $$", "signál 11"},
        {"abort", "kill -ABRT $$", "signál 6"},
        {"hang", "exec sleep 30", "neodpovedala"},
        {"garbage", "printf 'M\\001\\000\\000\\000\\000\\000\\000\\000x'", "poškodený model"},
        {"half a message", "printf 'M\\144\\000\\000\\000\\000\\000\\000\\000abc'", "bez výsledku"},
        // A length past what the program would take is refused before anything more is read.
        {"a mesh claiming 4 GB",
         "printf 'M\\377\\377\\377\\377\\000\\000\\000\\000abc'; exec sleep 30", "priveľký"},
        {"exit without a word", "exit 3", "kód 3"},
        {"its own reason", "printf 'E\\005\\000\\000\\000\\000\\000\\000\\000oops!'; exit 1",
         "oops!"},
        {"a corner past the vertices", "cat " + answer.Path(), "vrchol 2147483652"},
        // Talking is not working: progress without end still ends at the time limit.
        {"progress for ever",
         "while :; do printf 'P\\004\\000\\000\\000\\000\\000\\000\\000\\000\\000\\000\\000'; "
         "sleep 0.1; done",
         "dlhšie ako"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFile script("fake-import", "#!/bin/sh\n" + c.script + "\n");
        ::chmod(script.c_str(), 0755);
        ImportedMesh mesh;
        std::string reason;
        ImportRun run{script.Path(), 500};
        run.timeLimitMs = 2000;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(RunImporter(model.Path(), run, mesh, reason), ImportStatus::Failed);
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    }
}

TEST(ImportProcess, CancellingStopsTheImporterAtOnce) {
    TempFile model("m.glb", "x");
    TempFile script("slow-import", "#!/bin/sh\nexec sleep 30\n");
    ::chmod(script.c_str(), 0755);
    std::atomic<std::size_t> bytes{0};
    std::atomic<bool> cancel{false};
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        cancel = true;
    });
    const LoadProgressScope scope(bytes, &cancel);
    ImportedMesh mesh;
    std::string reason;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunImporter(model.Path(), ImportRun{script.Path(), 60000}, mesh, reason),
              ImportStatus::Cancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    stopper.join();
}

TEST(ImportProcess, ACrashingImporterLeavesTheRendererWithAMessage) {
    TempFile script("crash-import", "#!/bin/sh\nkill -SEGV $$\n");
    ::chmod(script.c_str(), 0755);
    TempFile out("out.png", "");
    const ProcessResult r =
        RunRenderer({Fixture("box.fbx"), "-o", out.Path()}, {"VIDORAMA_IMPORT=" + script.Path()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("box.fbx"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("zlyhala"), std::string::npos) << r.err;
}

// The importer, confined, tries every way out it knows from the inside: writing, creating or
// changing files, other processes, the network, new programs, code of its own, descriptors
// of ours. Each must be closed, with every layer and with the seccomp filter alone (as on a
// kernel without namespaces or Landlock, where only reading outside the model's folder and
// the parent's memory for reading are left to the file permissions). Nothing in the folder
// changes.
TEST(ImportProcess, EveryWayOutOfTheConfinementIsClosed) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' runtime needs what the confinement takes away";
#endif
    for (const char* mode : {"--probe", "--probe-filter"}) {
        SCOPED_TRACE(mode);
        TempFile file("file", "model bytes");
        const std::string scratch = file.Path().substr(0, file.Path().rfind('/'));
        std::filesystem::create_directory(scratch + "/empty");
        const ProcessResult r = RunProgram(ImporterProgram(), {mode, scratch});
        std::istringstream lines(r.out);
        int routes = 0;
        for (std::string line; std::getline(lines, line);) {
            if (line.find(" denied") == std::string::npos &&
                line.find(" ALLOWED") == std::string::npos)
                continue;
            ++routes;
            const bool leftToPermissions = std::string(mode) == "--probe-filter" &&
                                           (line.rfind("read outside", 0) == 0 ||
                                            line.rfind("parent's memory for reading", 0) == 0);
            if (!leftToPermissions) {
                EXPECT_NE(line.find(" denied"), std::string::npos) << line;
            }
        }
        EXPECT_GE(routes, 40) << r.out;
        EXPECT_NE(r.out.find("reading the model works"), std::string::npos) << r.out;
        EXPECT_EQ(ReadFile(file.Path()), "model bytes");
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(scratch))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"empty", "file"}));
        if (std::string(mode) == "--probe") {
            EXPECT_NE(r.out.find("seccomp yes"), std::string::npos) << r.out;
        }
    }
}

TEST(ImportProcess, MeshBytesRoundTripAndTruncationsAreRefused) {
    ImportedMesh m;
    m.positions = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    m.faceSizes = {3};
    m.faceCorners = {0, 1, 2};
    m.lines = {0, 1};
    m.format = "test";
    m.declaredUp = 'y';
    std::string bytes;
    EncodeMesh(m, bytes);
    ImportedMesh back;
    ASSERT_TRUE(DecodeMesh(bytes.data(), bytes.size(), back));
    EXPECT_EQ(back.positions, m.positions);
    EXPECT_EQ(back.faceCorners, m.faceCorners);
    EXPECT_EQ(back.lines, m.lines);
    EXPECT_EQ(back.declaredUp, 'y');
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        ImportedMesh part;
        EXPECT_FALSE(DecodeMesh(bytes.data(), cut, part)) << cut;
    }
}

TEST(RenderInfo, DescribesWhatWasReadAndTheAxes) {
    const ProcessResult r = RunRenderer({"--info", Fixture("multinode.gltf")});
    EXPECT_EQ(r.status, 0) << r.err;
    for (const char* line : {"formát: glTF 2.0", "objekty: 3", "vrcholy: 12",
                             "steny: 6 (trojuholníky 6, štvoruholníky 0)", "čiary: 0",
                             "os hore: y (ako +z)\n", "zrkadlenie: y → −y"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    const ProcessResult up = RunRenderer({"--info", "--up", "x", Fixture("quads.obj")});
    EXPECT_NE(up.out.find("os hore: x (ako +z), podľa voľby --up"), std::string::npos) << up.out;
    const ProcessResult custom = RunRenderer({"--info", Fixture("quads.obj")});
    EXPECT_NE(custom.out.find("os hore: y (ako +z), ako zvyčajne vo formáte"), std::string::npos)
        << custom.out;
    const ProcessResult none = RunRenderer({"--info", Fixture("two_solids.stl")});
    EXPECT_NE(none.out.find("os hore: z (ako +z), súbor ju neurčuje"), std::string::npos)
        << none.out;
    const ProcessResult native = RunRenderer({"--info", SourcePath("data/dom.dat")});
    EXPECT_NE(native.out.find("zrkadlenie: žiadne"), std::string::npos) << native.out;
    const ProcessResult bad = RunRenderer({"--info", "--up", "w", Fixture("quads.obj")});
    EXPECT_EQ(bad.status, 2);
}

} // namespace
