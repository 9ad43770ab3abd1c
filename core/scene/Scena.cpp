// Scene lifetime, vertex lookup and the scene centre. (The drawing's storage, which the
// scene owns, is made and deleted in scene/draw/FrameCaches.cpp.)
#include "scene/Scena.h"

#include "transform/Numeric.h"

#include <algorithm>

CScena::CScena()
    : m_bSurface(0), m_nVertices(0), m_nEdges(0), m_nFaces(0), m_pVertices(nullptr),
      m_pEdges(nullptr), m_pFaces(nullptr), m_pDepthList(nullptr), m_center{}, m_aim{},
      m_nLight(LK_CAMERA), m_nColour(OC_GREEN), m_nBackground(0) {}

CScena::~CScena() {
    Clear();
}

// Walks the list from its head, so the cost grows with n; a loop over all vertices should follow
// pNext instead.
Vertex* CScena::GetVertex(int n) const {
    Vertex* v = m_pVertices;
    for (int i = 2; i <= n && v; ++i)
        v = v->pNext;
    return v;
}

// The list heads point into m_storage, so they go together with it. The centre, the aim point and
// m_bImported keep their old values: whoever installs the next model sets them.
void CScena::Clear() {
    m_pVertices = nullptr;
    m_pEdges = nullptr;
    m_pFaces = nullptr;
    m_pDepthList = nullptr;
    m_nVertices = m_nEdges = m_nFaces = 0;
    m_storage = Storage{};
    m_look.reset();
    m_dScale = 1.0;
    m_frames.reset(); // everything drawn of the old model points into it
}

// The storage comes by value, so clearing the old model cannot free the new blocks. Its records
// must already be linked through pNext, because only the list heads are set here.
void CScena::Adopt(Storage storage, int surface, int vertices, int edges, int faces) {
    Clear();
    m_bImported = false;
    m_storage = std::move(storage);
    m_bSurface = surface;
    m_nVertices = vertices;
    m_nEdges = edges;
    m_nFaces = faces;
    // The count decides, not the block: an allocated block of no records still gives a null head.
    m_pVertices = vertices > 0 ? &m_storage.vertices[0] : nullptr;
    m_pEdges = edges > 0 ? &m_storage.edges[0] : nullptr;
    m_pFaces = faces > 0 ? &m_storage.faces[0] : nullptr;
}

void CScena::TakeModelFrom(CScena& other) {
    // Everything is copied or moved out first, because other.Clear() zeroes the counts and drops
    // the look, the scale and the frames.
    const int surface = other.m_bSurface, vertices = other.m_nVertices, edges = other.m_nEdges,
              faces = other.m_nFaces;
    const Vertex centre = other.m_center, aim = other.m_aim;
    const bool imported = other.m_bImported;
    auto look = std::move(other.m_look);
    const double scale = other.m_dScale;
    Storage storage = std::move(other.m_storage);
    // The side table points into the record blocks, which move without moving their records.
    auto frames = std::move(other.m_frames);
    other.Clear();
    Adopt(std::move(storage), surface, vertices, edges, faces);
    // These follow Adopt because it clears this scene first and would delete the frames, drop the
    // look and reset the scale and m_bImported.
    m_frames = std::move(frames);
    m_center = centre;
    m_aim = aim;
    m_bImported = imported;
    m_look = std::move(look);
    m_dScale = scale;
}

Vertex* CScena::VertexBlock(std::size_t& count) const {
    Vertex* const block = m_storage.vertices.get();
    // Only the head is compared; that the rest of the list runs in block order is up to whoever
    // linked the records.
    const bool whole = block && m_pVertices == block;
    count = whole ? static_cast<std::size_t>(m_nVertices) : 0;
    return whole ? block : nullptr;
}

Face* CScena::FaceBlock(std::size_t& count) const {
    Face* const block = m_storage.faces.get();
    const bool whole = block && m_pFaces == block;
    count = whole ? static_cast<std::size_t>(std::max(m_nFaces, 0)) : 0;
    return whole ? block : nullptr;
}

bool CScena::Bounds(int lo[3], int hi[3]) const {
    if (!m_pVertices)
        return false;
    lo[0] = hi[0] = m_pVertices->x;
    lo[1] = hi[1] = m_pVertices->y;
    lo[2] = hi[2] = m_pVertices->z;
    for (const Vertex* v = m_pVertices->pNext; v; v = v->pNext) {
        const Vertex& w = *v;
        lo[0] = std::min(lo[0], w.x), hi[0] = std::max(hi[0], w.x);
        lo[1] = std::min(lo[1], w.y), hi[1] = std::max(hi[1], w.y);
        lo[2] = std::min(lo[2], w.z), hi[2] = std::max(hi[2], w.z);
    }
    return true;
}

Vertex BoxMiddle(const CScena& scene) {
    Vertex m{};
    int lo[3], hi[3];
    if (!scene.Bounds(lo, hi))
        return m;
    // The sum is taken in 64 bits, as two ints can add up to more than an int holds. Division
    // truncates toward zero: -3 and 0 give -1.
    const auto middle = [](int a, int b) {
        return static_cast<int>((static_cast<long long>(a) + b) / 2);
    };
    m.x = middle(lo[0], hi[0]);
    m.y = middle(lo[1], hi[1]);
    m.z = middle(lo[2], hi[2]);
    return m;
}

void CScena::ComputeCenter() {
    const int n = m_nVertices;
    if (n <= 0) {
        // No vertices, no mean: the origin keeps the frame defined.
        m_center.x = m_center.y = m_center.z = 0;
        return;
    }
    float ax = 0.0f, ay = 0.0f, az = 0.0f;
    const Vertex* v = m_pVertices;
    // Partial means over chunks of ten, each divided by the whole count, then the remainder.
    auto addChunk = [&](int count) {
        int sx = 0, sy = 0, sz = 0;
        for (int i = 0; i < count && v; ++i, v = v->pNext) {
            sx = WrapAdd(sx, v->x);
            sy = WrapAdd(sy, v->y);
            sz = WrapAdd(sz, v->z);
        }
        // Dividing each chunk's sum by n makes the parts add up to the mean. The total is stored
        // again after each chunk, so another chunk size could round differently and shift the
        // centre.
        ax = StoreF(static_cast<double>(ax) + static_cast<double>(sx) / n);
        ay = StoreF(static_cast<double>(ay) + static_cast<double>(sy) / n);
        az = StoreF(static_cast<double>(az) + static_cast<double>(sz) / n);
    };
    for (int chunk = 0; chunk < n / 10; ++chunk)
        addChunk(10);
    // n is only an upper bound here, since the walk stops at the list's end: with 25 vertices, two
    // chunks take 20 and this call the last five.
    addChunk(n); // everything that remains, possibly nothing
    m_center.x = TruncToInt(ax);
    m_center.y = TruncToInt(ay);
    m_center.z = TruncToInt(az);
}
