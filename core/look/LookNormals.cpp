// Corner normals for smooth shading: the file's where it has them, else made from the faces.
#include "look/ModelLook.h"
#include "look/SceneLook.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>
#include <unordered_map>

namespace {

// Faces meeting at a corner at more than this angle keep their own normals: a cube stays a
// cube, a sphere of small faces turns smooth.
constexpr double kCreaseCos = 0.7660444431189780; // cos 40 degrees

struct D3 {
    double x, y, z;
};
D3 Sub(const Vertex* a, const Vertex* b) {
    return {double(a->x) - b->x, double(a->y) - b->y, double(a->z) - b->z};
}
double Dot(const D3& a, const D3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
D3 Cross(const D3& a, const D3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// fn(begin, end) over [0, count), split evenly between the processor's threads.
template <class Fn> void InParallel(std::size_t count, const Fn& fn) {
    const std::size_t threads = std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
    const std::size_t chunk = (count + threads - 1) / threads;
    std::vector<std::jthread> pool;
    for (std::size_t t = 1; t < threads && t * chunk < count; ++t)
        pool.emplace_back(
            [&fn, t, chunk, count] { fn(t * chunk, std::min(count, (t + 1) * chunk)); });
    fn(0, std::min(count, chunk));
}

} // namespace

void ComputeCornerNormals(const CScena& scene, PlainBuffer<float>& normals) {
    std::size_t nf = 0;
    const Face* faceBlock = scene.FaceBlock(nf);
    std::vector<const Face*> listed; // faces that lie in no block
    if (!faceBlock) {
        for (const Face* f = scene.m_pFaces; f; f = f->pNext)
            listed.push_back(f);
        nf = listed.size();
    }
    const auto faceAt = [&](std::size_t i) -> const Face& {
        return faceBlock ? faceBlock[i] : *listed[i];
    };
    normals.Clear();
    normals.Reserve(12 * nf);
    normals.Resize(12 * nf);
    if (nf == 0)
        return;

    std::size_t blockCount = 0;
    const Vertex* block = scene.VertexBlock(blockCount);
    std::unordered_map<const Vertex*, std::uint32_t> index;
    std::size_t vertexCount = blockCount;
    if (!block) {
        for (const Vertex* v = scene.m_pVertices; v; v = v->pNext)
            index.emplace(v, static_cast<std::uint32_t>(vertexCount++));
    }
    const auto indexOf = [&](const Vertex* v) -> std::uint32_t {
        return block ? static_cast<std::uint32_t>(v - block) : index.at(v);
    };

    // Each face's unit normal (Newell's, so that a bent quad gets its mean) and the angle at
    // each of its corners.
    // Written by the threads that first touch them: fresh pages are slow to clear.
    const auto faceNormal = std::make_unique_for_overwrite<D3[]>(nf);
    const auto cornerAngle = std::make_unique_for_overwrite<float[]>(4 * nf);
    const auto cornerIndex = std::make_unique_for_overwrite<std::uint32_t[]>(4 * nf);
    const auto faceSetUp = [&](std::size_t b, std::size_t e) {
        for (std::size_t i = b; i < e; ++i) {
            const Face& f = faceAt(i);
            cornerAngle[4 * i + 3] = 0.0f;
            cornerIndex[4 * i + 3] = std::numeric_limits<std::uint32_t>::max();
            const Vertex* c[4] = {f.pV0, f.pV1, f.pV2, f.pV3};
            const int n = f.pV3 ? 4 : 3;
            D3 sum{0, 0, 0};
            for (int k = 0; k < n; ++k) {
                const Vertex* a = c[k];
                const Vertex* b2 = c[(k + 1) % n];
                sum.x += (double(a->y) - b2->y) * (double(a->z) + b2->z);
                sum.y += (double(a->z) - b2->z) * (double(a->x) + b2->x);
                sum.z += (double(a->x) - b2->x) * (double(a->y) + b2->y);
            }
            const double len = std::sqrt(Dot(sum, sum));
            faceNormal[i] = len > 0 ? D3{sum.x / len, sum.y / len, sum.z / len} : D3{0, 0, 0};
            for (int k = 0; k < n; ++k) {
                const D3 e0 = Sub(c[(k + n - 1) % n], c[k]), e1 = Sub(c[(k + 1) % n], c[k]);
                const D3 x = Cross(e0, e1);
                cornerAngle[4 * i + k] =
                    static_cast<float>(std::atan2(std::sqrt(Dot(x, x)), Dot(e0, e1)));
                cornerIndex[4 * i + k] = indexOf(c[k]);
            }
        }
    };
    InParallel(nf, faceSetUp);

    // The faces around each vertex.
    std::vector<std::uint32_t> start(vertexCount + 1, 0);
    for (std::size_t c = 0; c < 4 * nf; ++c)
        if (cornerIndex[c] < vertexCount)
            ++start[cornerIndex[c] + 1];
    for (std::size_t v = 0; v < vertexCount; ++v)
        start[v + 1] += start[v];
    std::vector<std::uint32_t> around(start.back());
    {
        std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
        for (std::size_t c = 0; c < 4 * nf; ++c)
            if (cornerIndex[c] < vertexCount)
                around[fill[cornerIndex[c]]++] = static_cast<std::uint32_t>(c);
    }

    const SceneLook* look = scene.m_look.get();
    const auto fileNormal = [&](std::size_t face, int corner, float out[3]) {
        if (!look || look->normals.empty() || look->cornerVertex.size() < 4 * (face + 1))
            return false;
        const std::uint32_t fv = look->cornerVertex[4 * face + std::size_t(corner)];
        if (3 * std::size_t{fv} + 2 >= look->normals.size())
            return false;
        const float* n = &look->normals[3 * std::size_t{fv}];
        const double len =
            std::sqrt(double(n[0]) * n[0] + double(n[1]) * n[1] + double(n[2]) * n[2]);
        if (!(len > 0) || !std::isfinite(len))
            return false;
        for (int k = 0; k < 3; ++k)
            out[k] = static_cast<float>(n[k] / len);
        return true;
    };

    const auto work = [&](std::size_t b, std::size_t e) {
        for (std::size_t i = b; i < e; ++i) {
            const D3& own = faceNormal[i];
            for (int k = 0; k < 4; ++k) {
                const std::uint32_t v = cornerIndex[4 * i + k];
                float* out = &normals[12 * i + 3 * k];
                out[0] = out[1] = out[2] = 0.0f;
                if (v >= vertexCount)
                    continue;
                if (fileNormal(i, k, out))
                    continue;
                D3 sum{0, 0, 0};
                for (std::uint32_t a = start[v]; a < start[v + 1]; ++a) {
                    const std::uint32_t c = around[a];
                    const D3& other = faceNormal[c / 4];
                    const double cosine = Dot(own, other);
                    // Either winding: a face wound the other way still belongs to the surface.
                    if (std::fabs(cosine) < kCreaseCos)
                        continue;
                    const double w = (cosine < 0 ? -1.0 : 1.0) * cornerAngle[c];
                    sum.x += w * other.x, sum.y += w * other.y, sum.z += w * other.z;
                }
                double len = std::sqrt(Dot(sum, sum));
                if (!(len > 0))
                    sum = own, len = std::sqrt(Dot(own, own));
                if (len > 0)
                    for (int q = 0; q < 3; ++q)
                        out[q] = static_cast<float>((&sum.x)[q] / len);
            }
        }
    };
    InParallel(nf, work);
}
