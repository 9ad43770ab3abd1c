// The model's own look: the quick way of finding each triangle's samples against every
// sample tried, visibility where the painter's order fails, and the frame's independence of
// the threads that draw it.
#include "import/ImportedMesh.h"
#include "look/ModelLook.h"
#include "look/SceneLook.h"
#include "scene/SceneData.h"
#include "view/DrawFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

constexpr double kTau = 6.283185307179586;

// A mesh of `mesh`, built and installed as a load would, its texture replaced by `texture`.
void InstallMesh(const ImportedMesh& mesh, CScena& scene, const LookTexture* texture = nullptr) {
    ModelData data;
    SceneInfo info;
    LoadError err;
    ASSERT_TRUE(BuildImportedModel(mesh, 'z', data, info, err)) << err.detail;
    Install(scene, data);
    scene.m_bImported = true;
    if (texture && scene.m_look) {
        auto look = std::make_shared<SceneLook>(*scene.m_look);
        for (LookTexture& t : look->textures)
            t = *texture;
        scene.m_look = look;
    }
}

LookTexture Checker(int side) {
    LookTexture t;
    t.name = "checker";
    t.width = t.height = static_cast<std::uint32_t>(side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            t.texels.push_back(((x + y) & 1) ? 0xFF2020E0u : 0xFFF0F0F0u);
    return t;
}

// Random triangles and quads around the origin, many crossing each other, with colours,
// texture coordinates and two materials (one textured).
ImportedMesh RandomMesh(std::mt19937& rng, int faces, int largeEvery = 2) {
    std::uniform_real_distribution<float> pos(-1000.0f, 1000.0f), large(-300.0f, 300.0f),
        tiny(-8.0f, 8.0f), unit(0.0f, 1.0f);
    ImportedMesh m;
    m.format = "test";
    m.materials.resize(2);
    m.materials[0].base[0] = 0.9f, m.materials[0].base[1] = 0.5f, m.materials[0].base[2] = 0.1f;
    m.materials[1].texture = 0;
    m.textures.resize(1);
    for (int f = 0; f < faces; ++f) {
        const int n = unit(rng) < 0.3f ? 4 : 3;
        const float cx = pos(rng), cy = pos(rng), cz = pos(rng);
        // Large faces cross each other; small ones are what dense meshes are made of.
        auto& spread = f % largeEvery ? tiny : large;
        for (int k = 0; k < n; ++k) {
            m.positions.insert(m.positions.end(),
                               {cx + spread(rng), cy + spread(rng), cz + spread(rng)});
            m.uvs.insert(m.uvs.end(), {unit(rng) * 3.0f, unit(rng) * 3.0f});
            for (int c = 0; c < 3; ++c)
                m.colours.push_back(static_cast<std::uint8_t>(64 + 191 * unit(rng)));
            m.colours.push_back(255);
            m.faceCorners.push_back(static_cast<std::uint32_t>(m.positions.size() / 3 - 1));
        }
        m.faceSizes.push_back(static_cast<std::uint32_t>(n));
        m.faceMaterials.push_back(static_cast<std::int32_t>(f % 3) - 1);
    }
    return m;
}

QImage Draw(CScena& scene, const CViewTransform& t, int w, int h, LookFrameOptions o) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::black);
    DrawModelLook(image, scene, t, o);
    return image;
}

CViewTransform Camera(int kind, float yaw, float pitch, int distance, int zoom, int w, int h) {
    CameraState camera;
    camera.m_fYaw = yaw;
    camera.m_fPitch = pitch;
    camera.m_nDistance = distance;
    camera.m_nProjection = kind;
    camera.m_nZoom = zoom;
    if (IsPanoramaKind(kind))
        camera.m_dPanoramaZoom = zoom;
    if (kind == PK_FISHEYE_LENS) {
        // Stretched, off centre and distorted, as a calibrated lens is.
        camera.m_lens = {
            1.1 * zoom, double(zoom), w / 2.0 + 3.3, h / 2.0 - 2.7, {0.08, -0.03, 0.01, -0.002}};
        camera.m_lens.edge = FisheyeMaxTheta(camera.m_lens);
    }
    CViewTransform t;
    BuildFrameTransform(t, camera, Vertex{0, 0, 0, 0, 0, false, nullptr}, w, h);
    return t;
}

int Differences(const QImage& a, const QImage& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

} // namespace

// The bound of each triangle's samples never leaves one out: every kind (kind 9 whole and
// clipped), from outside the scene and from within it (faces all around, across the seam and over
// the poles).
TEST(ModelLook, QuickBoundsDrawWhatEverySampleTriedDraws) {
    const LookTexture checker = Checker(8);
    for (int kind = 0; kind <= PK_FISHEYE_FULL; ++kind)
        for (int seed = 0; seed < 4; ++seed) {
            std::mt19937 rng(static_cast<unsigned>(100 * kind + seed));
            CScena scene;
            InstallMesh(RandomMesh(rng, 1000, 25), scene, &checker);
            scene.m_nLight = seed % 7;
            const bool inside = seed >= 2;
            std::uniform_real_distribution<float> angle(0.0f, 6.0f);
            // Outside, zoomed in far enough that the small faces cover several samples.
            CViewTransform t = Camera(kind, angle(rng), angle(rng) / 2,
                                      inside ? 50 + 100 * seed : 600, inside ? 30 : 200, 96, 64);
            // Kind 9 over the whole sphere and as a 270-degree dome.
            t.m_dFisheyeReach = seed % 2 ? PANORAMA_PI : 0.75 * PANORAMA_PI;
            LookFrameOptions o;
            o.samples = seed % 2 ? 1 : 4;
            const QImage quick = Draw(scene, t, 96, 64, o);
            o.reference = true;
            const QImage every = Draw(scene, t, 96, 64, o);
            EXPECT_EQ(Differences(quick, every), 0) << "kind " << kind << " seed " << seed;
            int lit = 0;
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 96; ++x)
                    lit += quick.pixel(x, y) != 0xFF000000u;
            EXPECT_GT(lit, 0) << "kind " << kind << " seed " << seed << " drew nothing";
        }
}

TEST(ModelLook, SameBytesWhateverTheThreads) {
    std::mt19937 rng(7);
    CScena scene;
    const LookTexture checker = Checker(4);
    InstallMesh(RandomMesh(rng, 3000), scene, &checker);
    for (const int kind : {0, 3, 6}) {
        const CViewTransform t =
            Camera(kind, 0.3f, 1.2f, kind == 0 ? 3000 : 400, kind == 6 ? 50 : 150, 320, 200);
        LookFrameOptions o;
        o.threads = 1;
        const QImage one = Draw(scene, t, 320, 200, o);
        o.threads = 7;
        EXPECT_EQ(Differences(one, Draw(scene, t, 320, 200, o)), 0) << "kind " << kind;
    }
}

namespace {

// Faces of one flat colour each: red, green, blue, by material.
ImportedMesh Coloured(const std::vector<std::vector<float>>& faces) {
    ImportedMesh m;
    m.format = "test";
    for (int c = 0; c < 3; ++c) {
        ImportedMaterial mat;
        mat.base[0] = c == 0, mat.base[1] = c == 1, mat.base[2] = c == 2;
        m.materials.push_back(mat);
    }
    for (std::size_t f = 0; f < faces.size(); ++f) {
        for (std::size_t k = 0; k < faces[f].size(); k += 3) {
            m.positions.insert(m.positions.end(), faces[f].begin() + long(k),
                               faces[f].begin() + long(k) + 3);
            m.faceCorners.push_back(static_cast<std::uint32_t>(m.positions.size() / 3 - 1));
        }
        m.faceSizes.push_back(static_cast<std::uint32_t>(faces[f].size() / 3));
        m.faceMaterials.push_back(static_cast<std::int32_t>(f % 3));
    }
    return m;
}

// Which of red, green and blue is strongest at (x, y); -1 for the background.
int Strongest(const QImage& image, int x, int y) {
    const QRgb p = image.pixel(x, y);
    const int c[3] = {qRed(p), qGreen(p), qBlue(p)};
    if (c[0] + c[1] + c[2] == 0)
        return -1;
    return c[0] >= c[1] && c[0] >= c[2] ? 0 : c[1] >= c[2] ? 1 : 2;
}

} // namespace

namespace {

// Where a point of the file lies in the scene: centred on the box, y mirrored, scaled so the
// largest coordinate is 1000 (as a z-up model is built).
struct FileToScene {
    double mid[3], scale;
    explicit FileToScene(const ImportedMesh& m) {
        double lo[3] = {1e30, 1e30, 1e30}, hi[3] = {-1e30, -1e30, -1e30};
        for (std::size_t i = 0; i < m.positions.size(); ++i) {
            lo[i % 3] = std::min(lo[i % 3], double(m.positions[i]));
            hi[i % 3] = std::max(hi[i % 3], double(m.positions[i]));
        }
        double most = 0;
        for (int k = 0; k < 3; ++k) {
            mid[k] = lo[k] / 2 + hi[k] / 2;
            most = std::max({most, std::fabs(lo[k] - mid[k]), std::fabs(hi[k] - mid[k])});
        }
        scale = 1000.0 / most;
    }
    void Pixel(const CViewTransform& t, double x, double y, double z, int& sx, int& sy) const {
        t.Project(int(std::lround((x - mid[0]) * scale)), int(std::lround(-(y - mid[1]) * scale)),
                  int(std::lround((z - mid[2]) * scale)), sx, sy);
    }
};

// A bar 100 wide along the centre line from (x0, y0) at height z0 to (x1, y1) at z1.
std::vector<float> Bar(float x0, float y0, float z0, float x1, float y1, float z1) {
    const float dx = x1 - x0, dy = y1 - y0, len = std::sqrt(dx * dx + dy * dy);
    const float px = -dy / len * 50, py = dx / len * 50;
    return {x0 - px, y0 - py, z0, x1 - px, y1 - py, z1, x1 + px, y1 + py, z1, x0 + px, y0 + py, z0};
}

} // namespace

// Two quads through each other, and three bars each over the next and under the one before:
// no order of whole faces draws them right, the depth of every sample does. The camera looks
// up from below (-z), so the lower face is the nearer.
TEST(ModelLook, NearestSurfaceWhereThePaintersOrderFails) {
    struct Probe {
        double x, y, z; // a file point on the face that must be seen there
        int face;
    };
    struct Case {
        const char* name;
        std::vector<std::vector<float>> faces;
        std::vector<Probe> probes;
    };
    // Bar heights: red falls along x, green along its length, blue is level; each crossing
    // has another one on top.
    const std::vector<Case> cases = {
        {"crossing quads",
         {{-500, -300, -200, 500, -300, 200, 500, 300, 200, -500, 300, -200},
          {-500, -300, 200, 500, -300, -200, 500, 300, -200, -500, 300, 200}},
         {{-250, 0, -100, 0}, {250, 0, -100, 1}}},
        {"cyclic overlap",
         {Bar(-600, -300, 600.0f / 3.5f, 600, -300, -600.0f / 3.5f),
          Bar(500, -600, 0.25f * 100.0f / 0.5833333f, -100, 600, -0.75f * 100.0f / 0.5833333f),
          Bar(-500, -600, 0, 100, 600, 0)},
         {{350, -300, -100, 0}, {0, 400, -100, 1}, {-350, -300, 0, 2}}},
    };
    for (const Case& c : cases) {
        const ImportedMesh mesh = Coloured(c.faces);
        CScena scene;
        InstallMesh(mesh, scene);
        const FileToScene map(mesh);
        for (const int kind : {0, 3, 6}) {
            const int zoom = kind == 0 ? 300 : kind == 6 ? 38 : 120;
            const CViewTransform t =
                Camera(kind, 0.0f, 0.0f, kind == 0 ? 3000 : 1500, zoom, 240, 240);
            LookFrameOptions o;
            o.samples = 1;
            const QImage image = Draw(scene, t, 240, 240, o);
            for (const Probe& p : c.probes) {
                int x, y;
                map.Pixel(t, p.x, p.y, p.z, x, y);
                ASSERT_TRUE(x >= 0 && y >= 0 && x < 240 && y < 240) << c.name << " kind " << kind;
                EXPECT_EQ(Strongest(image, x, y), p.face)
                    << c.name << " kind " << kind << " at " << p.x << "," << p.y;
            }
        }
    }
}

// Faces meeting at a shallow angle share their corners' normal; at a sharp one each keeps its
// own; a normal the file gives is taken as it is.
TEST(ModelLook, CornerNormalsSmoothShallowFoldsAndKeepSharpOnes) {
    struct Case {
        const char* name;
        float fold; // height of the ridge's sides against a half width of 100
        bool smooth;
    };
    for (const Case& c : {Case{"shallow roof", 20.0f, true}, Case{"steep roof", 150.0f, false}}) {
        ImportedMesh m;
        m.format = "test";
        // Two quads sharing the ridge along y: x from -100 to 0 rising, 0 to 100 falling.
        m.positions = {-100, 0,   0, 0,   0, c.fold, 0,   100, c.fold,
                       -100, 100, 0, 100, 0, 0,      100, 100, 0};
        m.faceSizes = {4, 4};
        m.faceCorners = {0, 1, 2, 3, 1, 4, 5, 2};
        CScena scene;
        InstallMesh(m, scene);
        PlainBuffer<float> normals;
        ComputeCornerNormals(scene, normals);
        ASSERT_EQ(normals.Size(), 24u);
        // A ridge corner of the first face (the ridge is the top, whatever the corner order).
        int ridge = -1;
        for (int k = 0; k < 4 && ridge < 0; ++k)
            if ((&scene.m_pFaces->pV0)[k]->z > 0)
                ridge = k;
        ASSERT_GE(ridge, 0);
        const float* n = &normals[3 * static_cast<std::size_t>(ridge)];
        const Face& f = *scene.m_pFaces;
        const float alongFace = std::fabs(n[0] * f.nx + n[1] * f.ny + n[2] * f.nz);
        if (c.smooth)
            EXPECT_NEAR(std::fabs(n[2]), 1.0f, 1e-4f) << c.name; // the two faces' mean: up
        else
            EXPECT_NEAR(alongFace, 1.0f, 1e-4f) << c.name; // the face's own
    }
}

// The depth of a wall facing the camera at a known distance is that distance over the cosine
// of each ray's angle to the view axis, in every kind; the quick bounds give the reference's
// depths on a random scene.
TEST(ModelLook, DepthIsTheDistanceAlongEachRay) {
    ImportedMesh wall;
    wall.format = "test";
    wall.positions = {-2000, 0, -2000, 2000, 0, -2000, 2000, 0, 2000, -2000, 0, 2000};
    wall.faceSizes = {4};
    wall.faceCorners = {0, 1, 2, 3};
    CScena scene;
    InstallMesh(wall, scene);
    constexpr int kW = 48, kH = 36;
    for (int kind = 0; kind <= PK_FISHEYE_FULL; ++kind) {
        // Level, on the +y side at 1500: the wall (y = 0) lies 1500 ahead.
        const CViewTransform t = Camera(kind, 0.0f, 1.5707964f, 1500, 40, kW, kH);
        std::vector<float> depth(kW * kH), normals(3 * kW * kH);
        LookFrameOptions o;
        o.samples = 1;
        o.depth = depth.data();
        o.normals = normals.data();
        Draw(scene, t, kW, kH, o);
        int hits = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                float d[3];
                const double u = x + 0.5 - t.m_nCenterX, v = t.m_nCenterY - (y + 0.5);
                const float got = depth[std::size_t(y) * kW + x];
                if (!PictureRay(t, u, v, d) || !std::isfinite(got))
                    continue;
                ++hits;
                double expect;
                if (kind == PK_LINEAR) {
                    const double along = (1500.0 + 40) / 40;
                    expect =
                        std::sqrt(along * u * along * u + along * v * along * v + 1500.0 * 1500.0);
                } else {
                    expect =
                        1500.0 *
                        std::sqrt(double(d[0]) * d[0] + double(d[1]) * d[1] + double(d[2]) * d[2]) /
                        d[2];
                }
                EXPECT_NEAR(got, expect, 1e-3 * expect)
                    << "kind " << kind << " at " << x << "," << y;
                const float* n = &normals[3 * (std::size_t(y) * kW + x)];
                EXPECT_NEAR(n[2], -1.0f, 1e-4f) << "kind " << kind; // toward the eye
            }
        EXPECT_GT(hits, kW * kH / 4) << "kind " << kind;
    }

    std::mt19937 rng(11);
    CScena random;
    InstallMesh(RandomMesh(rng, 400, 5), random);
    const CViewTransform t = Camera(PK_EQUIRECTANGULAR, 0.4f, 1.1f, 300, 20, 96, 48);
    std::vector<float> quick(96 * 48), every(96 * 48);
    LookFrameOptions o;
    o.samples = 1;
    o.depth = quick.data();
    Draw(random, t, 96, 48, o);
    o.depth = every.data();
    o.reference = true;
    Draw(random, t, 96, 48, o);
    EXPECT_EQ(quick, every);
}
