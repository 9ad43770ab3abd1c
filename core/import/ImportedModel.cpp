// From an imported mesh to the scene's model: turned, mirrored, centred, joined, scaled.
#include "import/ImportedMesh.h"

#include "look/SceneLook.h"
#include "scene/LoadLimits.h"
#include "scene/LoadProgress.h"
#include "transform/Numeric.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>

namespace {

// Larger polygons are cut as a fan: clipping ears costs the square of the corner count.
constexpr std::size_t kMaxEarClipCorners = 256;

struct P2 {
    double x, y;
};

double Cross2(const P2& a, const P2& b, const P2& c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

bool InTriangle(const P2& p, const P2& a, const P2& b, const P2& c, double sign) {
    return sign * Cross2(a, b, p) >= 0 && sign * Cross2(b, c, p) >= 0 &&
           sign * Cross2(c, a, p) >= 0;
}

// Cuts one polygon (vertex indices `idx`, corner positions `pos`) into triangles that keep its
// winding: ear clipping in the plane the polygon faces most, so concave outlines such as letters
// come out right. A polygon with no ear left (self-crossing, or all on one line) is finished as a
// fan.
void Triangulate(const std::uint32_t* idx, std::size_t n, const std::vector<float>& pos,
                 std::vector<std::uint32_t>& tris) {
    if (n > kMaxEarClipCorners) {
        for (std::size_t i = 1; i + 1 < n; ++i)
            tris.insert(tris.end(), {idx[0], idx[i], idx[i + 1]});
        return;
    }
    // Newell's normal picks the plane to flatten onto.
    double nx = 0, ny = 0, nz = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const float* a = &pos[3 * i];
        const float* b = &pos[3 * ((i + 1) % n)];
        nx += (double(a[1]) - b[1]) * (double(a[2]) + b[2]);
        ny += (double(a[2]) - b[2]) * (double(a[0]) + b[0]);
        nz += (double(a[0]) - b[0]) * (double(a[1]) + b[1]);
    }
    const double ax = std::fabs(nx), ay = std::fabs(ny), az = std::fabs(nz);
    const int drop = (ax >= ay && ax >= az) ? 0 : (ay >= az ? 1 : 2);
    const int u = drop == 0 ? 1 : 0, v = drop == 2 ? 1 : 2;
    std::vector<P2> p(n);
    for (std::size_t i = 0; i < n; ++i)
        p[i] = {pos[3 * i + u], pos[3 * i + v]};
    double area = 0;
    for (std::size_t i = 0; i < n; ++i)
        area += p[i].x * p[(i + 1) % n].y - p[(i + 1) % n].x * p[i].y;
    const double sign = area < 0 ? -1.0 : 1.0;

    std::vector<std::size_t> left(n);
    for (std::size_t i = 0; i < n; ++i)
        left[i] = i;
    while (left.size() > 3) {
        bool cut = false;
        const std::size_t m = left.size();
        for (std::size_t k = 0; k < m && !cut; ++k) {
            const std::size_t a = left[(k + m - 1) % m], b = left[k], c = left[(k + 1) % m];
            if (sign * Cross2(p[a], p[b], p[c]) <= 0)
                continue; // a reflex or flat corner is no ear
            bool empty = true;
            for (std::size_t j = 0; j < m && empty; ++j) {
                const std::size_t q = left[j];
                if (q != a && q != b && q != c && InTriangle(p[q], p[a], p[b], p[c], sign))
                    empty = false;
            }
            if (!empty)
                continue;
            tris.insert(tris.end(), {idx[a], idx[b], idx[c]});
            left.erase(left.begin() + static_cast<std::ptrdiff_t>(k));
            cut = true;
        }
        if (!cut)
            break;
    }
    for (std::size_t i = 1; i + 1 < left.size(); ++i)
        tris.insert(tris.end(), {idx[left[0]], idx[left[i]], idx[left[i + 1]]});
}

// The rotation that takes the file's up axis to +z, followed by the mirror y -> -y that turns
// the front toward the start camera on +y. Proper rotations only, so that the mirror alone
// turns the winding over.
void Orient(char up, const double in[3], double out[3]) {
    double r[3];
    switch (up) {
    case 'x': // x up: the cyclic turn y, z, x
        r[0] = in[1], r[1] = in[2], r[2] = in[0];
        break;
    case 'y': // y up, z toward the viewer: a quarter turn about x, as modelling programs do
        r[0] = in[0], r[1] = -in[2], r[2] = in[1];
        break;
    default:
        r[0] = in[0], r[1] = in[1], r[2] = in[2];
        break;
    }
    out[0] = r[0];
    out[1] = -r[1];
    out[2] = r[2];
}

// Joins vertices at the same position, so that neighbouring faces share their sides as in a
// native scene (formats such as STL store every corner anew). The picture does not change.
// The table grows with the positions kept, not with the vertices read: an STL file repeats
// each position about six times, and a table that fits the cache is several times faster.
class PositionJoiner {
public:
    // The index in `kept` (three floats a vertex) of position `c`, added when new.
    std::uint32_t Join(const float c[3], std::vector<float>& kept, std::uint32_t& count) {
        if (2 * (std::size_t{count} + 1) > m_size)
            Grow(kept, count);
        for (std::size_t s = Hash(c) & m_mask;; s = (s + 1) & m_mask) {
            if (m_slots[s] == kEmpty) {
                m_slots[s] = count;
                kept.insert(kept.end(), c, c + 3);
                return count++;
            }
            const float* o = kept.data() + 3 * std::size_t{m_slots[s]};
            if (o[0] == c[0] && o[1] == c[1] && o[2] == c[2])
                return m_slots[s];
        }
    }

private:
    static std::uint64_t Hash(const float c[3]) {
        std::uint32_t bits[3];
        for (int k = 0; k < 3; ++k)
            bits[k] = std::bit_cast<std::uint32_t>(c[k] == 0.0f ? 0.0f : c[k]);
        std::uint64_t h = bits[0] * 0x9E3779B97F4A7C15ull;
        h ^= (bits[1] + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
        h ^= (bits[2] + 0x165667B19E3779F9ull) * 0x27D4EB2F165667C5ull;
        return h ^ (h >> 29);
    }
    void Grow(const std::vector<float>& kept, std::uint32_t count) {
        m_size = m_size ? 2 * m_size : 1024;
        m_mask = m_size - 1;
        m_slots = std::make_unique_for_overwrite<std::uint32_t[]>(m_size);
        std::fill_n(m_slots.get(), m_size, kEmpty);
        for (std::uint32_t i = 0; i < count; ++i) {
            std::size_t s = Hash(&kept[3 * std::size_t{i}]) & m_mask;
            while (m_slots[s] != kEmpty)
                s = (s + 1) & m_mask;
            m_slots[s] = i;
        }
    }

    static constexpr std::uint32_t kEmpty = std::numeric_limits<std::uint32_t>::max();
    std::unique_ptr<std::uint32_t[]> m_slots;
    std::size_t m_size = 0, m_mask = 0;
};

// Reports the build's progress every so many steps of its passes, which may be stopped there.
class BuildProgress {
public:
    explicit BuildProgress(std::size_t total) { BeginLoadStage(LoadStage::Building, total); }
    void Step(std::size_t steps = 1) {
        m_done += steps;
        if (m_done >= m_next) {
            m_next = m_done + kEvery;
            ReportStageProgress(m_done);
        }
    }

private:
    static constexpr std::size_t kEvery = 65536;
    std::size_t m_done = 0, m_next = kEvery;
};

// Polygons that are not whole and corners that point past the vertices (the reader guarantees
// neither, the bytes may not), and models with nothing to draw or too much to hold.
bool CheckMesh(const ImportedMesh& mesh, BuildProgress& progress, LoadError& err) {
    const std::size_t nIn = mesh.positions.size() / 3;
    std::size_t corners = 0;
    for (const std::uint32_t n : mesh.faceSizes) {
        if (n < 3 || corners + n > mesh.faceCorners.size()) {
            err = {0, "model obsahuje neúplnú stenu"};
            return false;
        }
        corners += n;
        progress.Step(n);
    }
    const auto pointsInside = [&](const std::vector<std::uint32_t>& list, const char* what) {
        for (const std::uint32_t i : list) {
            progress.Step();
            if (i >= nIn) {
                err = {0, std::string(what) + " odkazuje na vrchol " + std::to_string(i + 1ull) +
                              ", ale model má len " + std::to_string(nIn) + " vrcholov"};
                return false;
            }
        }
        return true;
    };
    if (!pointsInside(mesh.faceCorners, "stena") || !pointsInside(mesh.lines, "čiara"))
        return false;
    if (mesh.faceSizes.empty() && mesh.lines.empty()) {
        err = {0, nIn == 0 ? "súbor neobsahuje žiadny model"
                  : mesh.points > 0
                      ? "súbor obsahuje len body (" + std::to_string(nIn) +
                            " vrcholov), žiadne steny ani čiary, ktoré by sa dali nakresliť"
                      : "súbor obsahuje len vrcholy (" + std::to_string(nIn) +
                            "), žiadne steny ani čiary, ktoré by sa dali nakresliť"};
        return false;
    }
    if (nIn > static_cast<std::size_t>(std::numeric_limits<int>::max() / 2)) {
        err = {0, "model má priveľa vrcholov"};
        return false;
    }
    // The faces the scene will hold, polygons cut into triangles: a polygon of 50 million
    // corners is 50 million triangles, checked against the limit before anything is made.
    std::uint64_t faces = mesh.lines.size() / 2;
    for (const std::uint32_t n : mesh.faceSizes)
        faces += n <= 4 ? 1 : n - 2;
    if (std::string tooLarge; !ModelFits(nIn, faces, tooLarge)) {
        err = {0, tooLarge};
        return false;
    }
    return true;
}

// The bounds of the vertices marked in `used`, all of whose coordinates must be finite.
bool UsedBounds(const ImportedMesh& mesh, const std::vector<char>& used, BuildProgress& progress,
                double lo[3], double hi[3], LoadError& err) {
    for (std::size_t i = 0; i < used.size(); ++i) {
        progress.Step();
        if (!used[i])
            continue;
        for (int k = 0; k < 3; ++k) {
            const double c = mesh.positions[3 * i + k];
            if (!std::isfinite(c)) {
                err = {0, "vrchol " + std::to_string(i + 1) +
                              " má súradnicu, ktorá nie je konečné číslo"};
                return false;
            }
            lo[k] = std::min(lo[k], c);
            hi[k] = std::max(hi[k], c);
        }
    }
    return true;
}

// The mirror turns every polygon's corner order around; reversing it keeps the normals
// pointing out of the model.
// `look`, when given, receives each face's file corners (in the face's corner order) and
// the polygon it came from.
template <class Place>
void AddFaces(const ImportedMesh& mesh, const std::uint32_t* joined, const Place& place,
              BuildProgress& progress, ModelData& data, SceneInfo& s, SceneLook* look,
              std::vector<std::uint32_t>* polygonOf) {
    constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
    const auto record = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                            std::size_t polygon) {
        if (!look)
            return;
        look->cornerVertex.insert(look->cornerVertex.end(), {a, b, c, d});
        polygonOf->push_back(static_cast<std::uint32_t>(polygon));
    };
    std::size_t polygonIndex = 0;
    data.surface = 1;
    data.cornersPerRecord = 4;
    data.corners.reserve(4 * mesh.faceSizes.size());
    const auto at = [&](std::uint32_t i) { return static_cast<int>(joined[i]); };
    std::vector<std::uint32_t> tris;
    std::vector<float> polygon; // the corners' positions, as the scene has them
    const std::uint32_t* f = mesh.faceCorners.data();
    for (const std::uint32_t n : mesh.faceSizes) {
        progress.Step(n);
        if (n == 3) {
            data.corners.insert(data.corners.end(), {at(f[0]), at(f[2]), at(f[1]), -1});
            record(f[0], f[2], f[1], kNone, polygonIndex);
            ++s.triangles;
        } else if (n == 4) {
            data.corners.insert(data.corners.end(), {at(f[0]), at(f[3]), at(f[2]), at(f[1])});
            record(f[0], f[3], f[2], f[1], polygonIndex);
            ++s.quads;
        } else {
            tris.clear();
            polygon.resize(3 * std::size_t{n});
            for (std::uint32_t k = 0; k < n; ++k)
                place(f[k], &polygon[3 * k]);
            Triangulate(f, n, polygon, tris);
            for (std::size_t t = 0; t < tris.size(); t += 3) {
                data.corners.insert(data.corners.end(),
                                    {at(tris[t]), at(tris[t + 2]), at(tris[t + 1]), -1});
                record(tris[t], tris[t + 2], tris[t + 1], kNone, polygonIndex);
            }
            s.triangles += tris.size() / 3;
            ++s.polygons;
        }
        f += n;
        ++polygonIndex;
    }
}

bool HasLook(const ImportedMesh& m) {
    return !m.uvs.empty() || !m.colours.empty() || !m.normals.empty() || !m.faceMaterials.empty() ||
           !m.faceColours.empty() || !m.materials.empty();
}

std::uint32_t PackRgba(const std::uint8_t* c) {
    return std::uint32_t{c[0]} | std::uint32_t{c[1]} << 8 | std::uint32_t{c[2]} << 16 |
           std::uint32_t{c[3]} << 24;
}

// The rest of the look, once the faces have their file corners: per-face materials and
// colours, the attribute arrays (normals turned as the positions were), and the textures,
// decoded here so that a model is complete when it is installed.
void FinishLook(const ImportedMesh& mesh, char up, const std::vector<std::uint32_t>& polygonOf,
                std::vector<LookTexture> textures, SceneLook& look) {
    const std::size_t nv = mesh.positions.size() / 3;
    const std::size_t polygons = mesh.faceSizes.size();
    if (mesh.faceMaterials.size() == polygons) {
        look.faceMaterial.reserve(polygonOf.size());
        for (const std::uint32_t p : polygonOf) {
            const std::int32_t m = mesh.faceMaterials[p];
            look.faceMaterial.push_back(
                m >= 0 && static_cast<std::size_t>(m) < mesh.materials.size() ? m : -1);
        }
    }
    if (mesh.faceColours.size() == 4 * polygons) {
        look.faceColour.reserve(polygonOf.size());
        for (const std::uint32_t p : polygonOf)
            look.faceColour.push_back(PackRgba(&mesh.faceColours[4 * std::size_t{p}]));
    }
    if (mesh.uvs.size() == 2 * nv)
        look.uvs = mesh.uvs;
    if (mesh.colours.size() == 4 * nv) {
        look.colours.resize(nv);
        for (std::size_t i = 0; i < nv; ++i)
            look.colours[i] = PackRgba(&mesh.colours[4 * i]);
    }
    if (mesh.normals.size() == 3 * nv) {
        look.normals.resize(3 * nv);
        for (std::size_t i = 0; i < nv; ++i) {
            const double in[3] = {mesh.normals[3 * i], mesh.normals[3 * i + 1],
                                  mesh.normals[3 * i + 2]};
            double o[3];
            Orient(up, in, o);
            const double len = std::sqrt(o[0] * o[0] + o[1] * o[1] + o[2] * o[2]);
            for (int k = 0; k < 3; ++k)
                look.normals[3 * i + k] =
                    len > 0 && std::isfinite(len) ? static_cast<float>(o[k] / len) : 0.0f;
        }
    }
    look.textures = std::move(textures);
    look.materials.reserve(mesh.materials.size());
    for (const ImportedMaterial& m : mesh.materials) {
        LookMaterial l;
        l.name = m.name;
        std::copy_n(m.base, 4, l.base);
        l.texture = m.texture >= 0 && static_cast<std::size_t>(m.texture) < mesh.textures.size()
                        ? m.texture
                        : -1;
        l.alphaMode = m.alphaMode;
        l.alphaCutoff = m.alphaCutoff;
        look.materials.push_back(std::move(l));
    }
}

// Decodes the mesh's textures on threads of their own while the geometry is built: a large
// image takes as long to decode as a large mesh to build. Two at a time, and together they
// may hold kMaxLookTextureBytes: a few hundred bytes of PNG can unpack to the largest
// texture, and a file may name many.
constexpr std::size_t kMaxLookTextureBytes = 2 * kMaxTextureBytes;

class TextureDecoding {
public:
    explicit TextureDecoding(const ImportedMesh& mesh) : m_textures(mesh.textures.size()) {
        const std::size_t n = mesh.textures.size();
        const std::size_t threads = std::min<std::size_t>(n, 2);
        for (std::size_t t = 0; t < threads; ++t)
            m_threads.emplace_back([this, &mesh, t, threads, n] {
                for (std::size_t i = t; i < n; i += threads)
                    Decode(mesh.textures[i], m_textures[i]);
            });
    }
    std::vector<LookTexture> Take() {
        m_threads.clear(); // joins
        return std::move(m_textures);
    }

private:
    void Decode(const ImportedTexture& in, LookTexture& out) {
        if (!DecodeTexture(in, out))
            return;
        const std::size_t bytes = out.texels.size() * sizeof(std::uint32_t);
        if (m_held.fetch_add(bytes) + bytes <= kMaxLookTextureBytes)
            return;
        m_held.fetch_sub(bytes);
        out.texels = {};
        out.width = out.height = 0;
        out.problem = "textúra " + Quoted(out.name, 60) +
                      " sa nenačítala: textúry modelu by spolu zabrali viac ako " +
                      std::to_string(kMaxLookTextureBytes >> 20) + " MiB";
    }

    std::vector<LookTexture> m_textures;
    std::atomic<std::size_t> m_held{0};
    std::vector<std::jthread> m_threads; // last: joined before the rest goes
};

} // namespace

char UpAxisUsed(const ImportedMesh& mesh, char overrideUp) {
    if (overrideUp == 'x' || overrideUp == 'y' || overrideUp == 'z')
        return overrideUp;
    if (mesh.declaredUp)
        return mesh.declaredUp;
    return mesh.conventionUp ? mesh.conventionUp : 'z';
}

bool BuildImportedModel(const ImportedMesh& mesh, char overrideUp, ModelData& data, SceneInfo& s,
                        LoadError& err) {
    const std::size_t nIn = mesh.positions.size() / 3;
    s = {};
    s.format = mesh.format;
    s.objects = mesh.objects;
    s.fileVertices = nIn;
    s.lines = mesh.lines.size() / 2;
    s.points = mesh.points;
    s.declaredUp = mesh.declaredUp;
    s.conventionUp = mesh.conventionUp;
    s.upGiven = overrideUp == 'x' || overrideUp == 'y' || overrideUp == 'z';
    s.usedUp = UpAxisUsed(mesh, overrideUp);
    s.unit = mesh.unit;
    s.mirrored = true;

    // Four passes over the corners and two over the vertices.
    BuildProgress progress(4 * mesh.faceCorners.size() + mesh.lines.size() + 2 * nIn);
    if (!CheckMesh(mesh, progress, err))
        return false;
    TextureDecoding textures(mesh);
    const bool surface = !mesh.faceSizes.empty();

    // Only vertices that something uses count for the bounds: a stray point far away would
    // otherwise shrink the model to a dot.
    std::vector<char> used(nIn, 0);
    for (const std::uint32_t i : surface ? mesh.faceCorners : mesh.lines)
        used[i] = 1;
    double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    if (!UsedBounds(mesh, used, progress, lo, hi, err))
        return false;
    for (int k = 0; k < 3; ++k) {
        s.min[k] = lo[k];
        s.max[k] = hi[k];
    }
    const double mid[3] = {lo[0] / 2 + hi[0] / 2, lo[1] / 2 + hi[1] / 2, lo[2] / 2 + hi[2] / 2};

    // Centred, turned and mirrored positions of the used vertices, joined where equal.
    const auto place = [&](std::uint32_t i, float out[3]) {
        const double c[3] = {mesh.positions[3 * i] - mid[0], mesh.positions[3 * i + 1] - mid[1],
                             mesh.positions[3 * i + 2] - mid[2]};
        double o[3];
        Orient(s.usedUp, c, o);
        for (int k = 0; k < 3; ++k)
            out[k] = StoreF(o[k]);
    };
    data = {};
    PositionJoiner joiner;
    const auto joined = std::make_unique_for_overwrite<std::uint32_t[]>(nIn);
    std::uint32_t count = 0;
    float max = 0.0f;
    for (std::size_t i = 0; i < nIn; ++i) {
        progress.Step();
        if (!used[i])
            continue;
        float p[3];
        place(static_cast<std::uint32_t>(i), p);
        const std::uint32_t before = count;
        joined[i] = joiner.Join(p, data.coords, count);
        if (count != before)
            for (int k = 0; k < 3; ++k)
                TrackMax(max, p[k]);
    }
    s.sceneVertices = count;

    if (!ComputeScale(max, data.scale, err))
        return false;

    if (surface) {
        std::shared_ptr<SceneLook> look;
        std::vector<std::uint32_t> polygonOf;
        if (HasLook(mesh))
            look = std::make_shared<SceneLook>();
        AddFaces(mesh, joined.get(), place, progress, data, s, look.get(), &polygonOf);
        if (look) {
            FinishLook(mesh, s.usedUp, polygonOf, textures.Take(), *look);
            data.look = std::move(look);
        }
    } else {
        data.surface = 0;
        data.cornersPerRecord = 2;
        data.corners.reserve(mesh.lines.size());
        for (const std::uint32_t i : mesh.lines)
            data.corners.push_back(static_cast<int>(joined[i]));
    }
    if (data.corners.size() / static_cast<std::size_t>(data.cornersPerRecord) >
        static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        err = {0, "model má priveľa stien"};
        return false;
    }
    return true;
}
