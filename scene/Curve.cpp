// Adaptive subdivision of edges under the non-linear projections. Chain records come from a
// free list in blocks, so a frame does not go to the heap once per inserted point.
#include "scene/Curve.h"

#include "transform/Numeric.h"

#include <cmath>
#include <memory>
#include <vector>

// Bends a projected edge by recursive halving. SplitEdge decides whether a midpoint is worth
// adding; SubdivideEdge links accepted ones into a chain of pooled records, while SubdivideInto
// appends their screen points to a vector. The chain route reads g_pCurveTransform, which must be
// set first, and shares one unlocked pool, so it belongs to one thread at a time; SubdivideInto
// uses neither.
const CViewTransform* g_pCurveTransform = nullptr;

namespace {

class ChainPool {
public:
    // The record's pNext still points at the next free one, so callers must overwrite it before
    // the chain is walked or given back.
    Vertex* Take() {
        if (!m_free) {
            constexpr int kBlock = 4096;
            m_blocks.push_back(std::make_unique<Vertex[]>(kBlock));
            Vertex* block = m_blocks.back().get();
            for (int i = 0; i < kBlock; ++i)
                block[i].pNext = i + 1 < kBlock ? &block[i + 1] : nullptr;
            m_free = block;
        }
        Vertex* v = m_free;
        m_free = v->pNext;
        return v;
    }
    void Give(Vertex* head) {
        if (!head)
            return;
        // The whole chain is spliced in front of the free list; blocks stay allocated until the
        // pool is destroyed.
        Vertex* tail = head;
        while (tail->pNext)
            tail = tail->pNext;
        tail->pNext = m_free;
        m_free = head;
    }

private:
    std::vector<std::unique_ptr<Vertex[]>> m_blocks;
    Vertex* m_free = nullptr;
};

ChainPool& Pool() {
    static ChainPool pool;
    return pool;
}

} // namespace

Vertex* NewChainVertex(const Vertex& v) {
    Vertex* copy = Pool().Take();
    *copy = v;
    copy->pNext = nullptr;
    return copy;
}

bool SplitEdge(const Vertex& P, const Vertex& Q, const CViewTransform& transform, Vertex& mid) {
    // Model midpoint, halves truncated toward zero.
    const int mx = WrapAdd(P.x, Q.x) / 2;
    const int my = WrapAdd(P.y, Q.y) / 2;
    const int mz = WrapAdd(P.z, Q.z) / 2;
    int msx, msy; // screen pixels
    const bool inFront = transform.Project(mx, my, mz, msx, msy);

    const float d1x = static_cast<float>(WrapSub(msx, P.sx));
    const float d1y = static_cast<float>(WrapSub(msy, P.sy));
    const float d2x = static_cast<float>(WrapSub(Q.sx, msx));
    const float d2y = static_cast<float>(WrapSub(Q.sy, msy));
    const float l1 =
        StoreF(std::sqrt(static_cast<double>(d1x) * d1x + static_cast<double>(d1y) * d1y));
    const float l2 =
        StoreF(std::sqrt(static_cast<double>(d2x) * d2x + static_cast<double>(d2y) * d2y));
    // Also keeps a zero length out of the divisions below; mid stays unwritten when the edge is
    // not split.
    if (l1 < CURVE_MIN_STEP || l2 < CURVE_MIN_STEP)
        return false;
    const float u1x = StoreF(static_cast<double>(d1x) / l1);
    const float u1y = StoreF(static_cast<double>(d1y) / l1);
    const float u2x = StoreF(static_cast<double>(d2x) / l2);
    const float u2y = StoreF(static_cast<double>(d2y) / l2);
    const float tx = StoreF(static_cast<double>(u2x) - u1x);
    const float ty = StoreF(static_cast<double>(u2y) - u1y);
    // Unit vectors at angle a differ by 2 sin(a/2), so 0.1 is about 5.7 degrees. Screen points
    // (0,0), (10,1), (20,0) give about 0.199 and split.
    const float turn =
        StoreF(std::sqrt(static_cast<double>(tx) * tx + static_cast<double>(ty) * ty));
    if (turn < CURVE_MIN_TURN)
        return false;
    mid = Vertex{mx, my, mz, msx, msy, inFront, nullptr};
    return true;
}

void SubdivideEdge(Vertex* first, Vertex* second) {
    Vertex mid;
    if (!SplitEdge(*first, *second, *g_pCurveTransform, mid))
        return;
    Vertex* m = Pool().Take();
    *m = mid;
    // Linked before recursing: the first call inserts only between first and m, leaving m->pNext
    // == second as the second call needs.
    m->pNext = second;
    first->pNext = m;
    SubdivideEdge(first, m);
    SubdivideEdge(m, second);
}

void SubdivideInto(const Vertex& first, const Vertex& second, const CViewTransform& transform,
                   std::vector<CPoint>& out) {
    Vertex mid;
    if (!SplitEdge(first, second, transform, mid))
        return;
    // Recursing before the push keeps points ordered from first to second; the two ends are never
    // appended.
    SubdivideInto(first, mid, transform, out);
    out.push_back(CPoint{mid.sx, mid.sy});
    SubdivideInto(mid, second, transform, out);
}

void FreeChain(Vertex* head) {
    Pool().Give(head);
}
