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

// The corner normals of one model, step by step.
class CornerNormals {
public:
    explicit CornerNormals(const CScena& scene) : m_look(scene.m_look.get()) {
        m_faceBlock = scene.FaceBlock(m_faceCount);
        if (!m_faceBlock) {
            for (const Face* f = scene.m_pFaces; f; f = f->pNext)
                m_listed.push_back(f);
            m_faceCount = m_listed.size();
        }
        m_vertexBlock = scene.VertexBlock(m_vertexCount);
        if (!m_vertexBlock)
            for (const Vertex* v = scene.m_pVertices; v; v = v->pNext)
                m_index.emplace(v, static_cast<std::uint32_t>(m_vertexCount++));
    }

    void Compute(PlainBuffer<float>& normals) {
        const std::size_t nf = m_faceCount;
        normals.Clear();
        normals.Reserve(12 * nf);
        normals.Resize(12 * nf);
        if (nf == 0)
            return;
        // Written by the threads that first touch them: fresh pages are slow to clear.
        m_faceNormal = std::make_unique_for_overwrite<D3[]>(nf);
        m_cornerAngle = std::make_unique_for_overwrite<float[]>(4 * nf);
        m_cornerIndex = std::make_unique_for_overwrite<std::uint32_t[]>(4 * nf);
        InParallel(nf, [this](std::size_t b, std::size_t e) {
            for (std::size_t i = b; i < e; ++i)
                SetUpFace(i);
        });
        ListFacesAround();
        InParallel(nf, [this, &normals](std::size_t b, std::size_t e) {
            for (std::size_t i = b; i < e; ++i)
                for (int k = 0; k < 4; ++k)
                    Corner(i, k, &normals[12 * i + 3 * k]);
        });
    }

private:
    const Face& FaceAt(std::size_t i) const { return m_faceBlock ? m_faceBlock[i] : *m_listed[i]; }
    std::uint32_t IndexOf(const Vertex* v) const {
        return m_vertexBlock ? static_cast<std::uint32_t>(v - m_vertexBlock) : m_index.at(v);
    }

    // The face's unit normal (Newell's, so that a bent quad gets its mean) and the angle at
    // each of its corners.
    void SetUpFace(std::size_t i) {
        const Face& f = FaceAt(i);
        m_cornerAngle[4 * i + 3] = 0.0f;
        m_cornerIndex[4 * i + 3] = std::numeric_limits<std::uint32_t>::max();
        const Vertex* c[4] = {f.pV0, f.pV1, f.pV2, f.pV3};
        const int n = f.pV3 ? 4 : 3;
        D3 sum{0, 0, 0};
        for (int k = 0; k < n; ++k) {
            const Vertex* a = c[k];
            const Vertex* b = c[(k + 1) % n];
            sum.x += (double(a->y) - b->y) * (double(a->z) + b->z);
            sum.y += (double(a->z) - b->z) * (double(a->x) + b->x);
            sum.z += (double(a->x) - b->x) * (double(a->y) + b->y);
        }
        const double len = std::sqrt(Dot(sum, sum));
        m_faceNormal[i] = len > 0 ? D3{sum.x / len, sum.y / len, sum.z / len} : D3{0, 0, 0};
        for (int k = 0; k < n; ++k) {
            const D3 e0 = Sub(c[(k + n - 1) % n], c[k]), e1 = Sub(c[(k + 1) % n], c[k]);
            const D3 x = Cross(e0, e1);
            m_cornerAngle[4 * i + k] =
                static_cast<float>(std::atan2(std::sqrt(Dot(x, x)), Dot(e0, e1)));
            m_cornerIndex[4 * i + k] = IndexOf(c[k]);
        }
    }

    // The corners at each vertex, in face order, so that every sum is made in the same order.
    void ListFacesAround() {
        const std::size_t corners = 4 * m_faceCount;
        m_start.assign(m_vertexCount + 1, 0);
        for (std::size_t c = 0; c < corners; ++c)
            if (m_cornerIndex[c] < m_vertexCount)
                ++m_start[m_cornerIndex[c] + 1];
        for (std::size_t v = 0; v < m_vertexCount; ++v)
            m_start[v + 1] += m_start[v];
        m_around.resize(m_start.back());
        std::vector<std::uint32_t> fill(m_start.begin(), m_start.end() - 1);
        for (std::size_t c = 0; c < corners; ++c)
            if (m_cornerIndex[c] < m_vertexCount)
                m_around[fill[m_cornerIndex[c]]++] = static_cast<std::uint32_t>(c);
    }

    bool FileNormal(std::size_t face, int corner, float out[3]) const {
        if (!m_look || m_look->normals.empty() || m_look->cornerVertex.size() < 4 * (face + 1))
            return false;
        const std::uint32_t fv = m_look->cornerVertex[4 * face + std::size_t(corner)];
        if (3 * std::size_t{fv} + 2 >= m_look->normals.size())
            return false;
        const float* n = &m_look->normals[3 * std::size_t{fv}];
        const double len =
            std::sqrt(double(n[0]) * n[0] + double(n[1]) * n[1] + double(n[2]) * n[2]);
        if (!(len > 0) || !std::isfinite(len))
            return false;
        for (int k = 0; k < 3; ++k)
            out[k] = static_cast<float>(n[k] / len);
        return true;
    }

    void Corner(std::size_t i, int k, float out[3]) const {
        out[0] = out[1] = out[2] = 0.0f;
        const std::uint32_t v = m_cornerIndex[4 * i + k];
        if (v >= m_vertexCount || FileNormal(i, k, out))
            return;
        const D3& own = m_faceNormal[i];
        D3 sum{0, 0, 0};
        for (std::uint32_t a = m_start[v]; a < m_start[v + 1]; ++a) {
            const std::uint32_t c = m_around[a];
            const D3& other = m_faceNormal[c / 4];
            const double cosine = Dot(own, other);
            // Either winding: a face wound the other way still belongs to the surface.
            if (std::fabs(cosine) < kCreaseCos)
                continue;
            const double w = (cosine < 0 ? -1.0 : 1.0) * m_cornerAngle[c];
            sum.x += w * other.x, sum.y += w * other.y, sum.z += w * other.z;
        }
        double len = std::sqrt(Dot(sum, sum));
        if (!(len > 0))
            sum = own, len = std::sqrt(Dot(own, own));
        if (len > 0)
            for (int q = 0; q < 3; ++q)
                out[q] = static_cast<float>((&sum.x)[q] / len);
    }

    const SceneLook* m_look;
    const Face* m_faceBlock = nullptr;
    std::size_t m_faceCount = 0;
    std::vector<const Face*> m_listed; // faces that lie in no block
    const Vertex* m_vertexBlock = nullptr;
    std::size_t m_vertexCount = 0;
    std::unordered_map<const Vertex*, std::uint32_t> m_index;
    std::unique_ptr<D3[]> m_faceNormal;
    std::unique_ptr<float[]> m_cornerAngle;
    std::unique_ptr<std::uint32_t[]> m_cornerIndex;
    std::vector<std::uint32_t> m_start, m_around; // the corners at each vertex
};

} // namespace

void ComputeCornerNormals(const CScena& scene, PlainBuffer<float>& normals) {
    CornerNormals(scene).Compute(normals);
}
