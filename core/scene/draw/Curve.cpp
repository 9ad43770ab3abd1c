// Adaptive subdivision of edges under the non-linear projections. Chain records come from a
// free list in blocks, so a frame does not go to the heap once per inserted point.
#include "scene/draw/Curve.h"
#include "scene/draw/Reference.h"

#include "transform/Numeric.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

const CViewTransform* g_pCurveTransform = nullptr;

namespace {

class ChainPool {
public:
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

namespace reference {

bool KeepsMidpoint(int d1xi, int d1yi, int d2xi, int d2yi) {
    const float d1x = static_cast<float>(d1xi);
    const float d1y = static_cast<float>(d1yi);
    const float d2x = static_cast<float>(d2xi);
    const float d2y = static_cast<float>(d2yi);
    const float l1 =
        StoreF(std::sqrt(static_cast<double>(d1x) * d1x + static_cast<double>(d1y) * d1y));
    const float l2 =
        StoreF(std::sqrt(static_cast<double>(d2x) * d2x + static_cast<double>(d2y) * d2y));
    if (l1 < CURVE_MIN_STEP || l2 < CURVE_MIN_STEP)
        return false;
    const float u1x = StoreF(static_cast<double>(d1x) / l1);
    const float u1y = StoreF(static_cast<double>(d1y) / l1);
    const float u2x = StoreF(static_cast<double>(d2x) / l2);
    const float u2y = StoreF(static_cast<double>(d2y) / l2);
    const float tx = StoreF(static_cast<double>(u2x) - u1x);
    const float ty = StoreF(static_cast<double>(u2y) - u1y);
    const float turn =
        StoreF(std::sqrt(static_cast<double>(tx) * tx + static_cast<double>(ty) * ty));
    return turn >= CURVE_MIN_TURN;
}

} // namespace reference

// For steps shorter than 2^24 pixels the float steps are exact, a step is under a pixel only
// when it is zero, and the stored turn lies within 1e-6 of the exact turn
// |d2/|d2| - d1/|d1||, whose square is 2 - 2 cos(angle between the steps). Only turns within
// 4e-6 of CURVE_MIN_TURN are left to the literal computation.
constexpr int kExactStep = 1 << 24; // pixels
constexpr double kTurnMargin = 4e-6;
// cos(angle) above kStraight: the turn is surely below CURVE_MIN_TURN; below kBent: surely at
// or above it.
constexpr double kStraight =
    1.0 - (CURVE_MIN_TURN - kTurnMargin) * (CURVE_MIN_TURN - kTurnMargin) / 2.0;
constexpr double kBent =
    1.0 - (CURVE_MIN_TURN + kTurnMargin) * (CURVE_MIN_TURN + kTurnMargin) / 2.0;

[[gnu::always_inline]] inline bool KeepsMidpointFastImpl(int d1x, int d1y, int d2x, int d2y) {
    const auto big = [](int v) { return v >= kExactStep || v <= -kExactStep; };
    if (big(d1x) || big(d1y) || big(d2x) || big(d2y))
        return reference::KeepsMidpoint(d1x, d1y, d2x, d2y);
    if ((d1x == 0 && d1y == 0) || (d2x == 0 && d2y == 0))
        return false;
    const double dot = static_cast<double>(d1x) * d2x + static_cast<double>(d1y) * d2y;
    if (dot <= 0.0)
        return true;
    const double n1 = static_cast<double>(d1x) * d1x + static_cast<double>(d1y) * d1y;
    const double n2 = static_cast<double>(d2x) * d2x + static_cast<double>(d2y) * d2y;
    // cos^2 = dot^2 / (n1 n2), compared without dividing; products below 2^100 are exact to
    // far within the margin.
    const double dot2 = dot * dot, norms = n1 * n2;
    if (dot2 > kStraight * kStraight * norms)
        return false;
    if (dot2 < kBent * kBent * norms)
        return true;
    return reference::KeepsMidpoint(d1x, d1y, d2x, d2y);
}

bool KeepsMidpointFast(int d1x, int d1y, int d2x, int d2y) {
    return KeepsMidpointFastImpl(d1x, d1y, d2x, d2y);
}

namespace {

// The midpoints of a level and the pixels of their spans' ends, with the turn test of each.
struct Turns {
    const int *sx, *sy, *firstSx, *firstSy, *secondSx, *secondSy;

    template <class Test> bool Ask(std::size_t k, Test&& test) const {
        return test(WrapSub(sx[k], firstSx[k]), WrapSub(sy[k], firstSy[k]),
                    WrapSub(secondSx[k], sx[k]), WrapSub(secondSy[k], sy[k]));
    }
    bool Fast(std::size_t k) const {
        return Ask(k, [](int a, int b, int c, int d) { return KeepsMidpointFastImpl(a, b, c, d); });
    }
    bool Literal(std::size_t k) const { return Ask(k, reference::KeepsMidpoint); }
};

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VIDORAMA_HAVE_VECTOR_TURNS 1
#define AVX2_TURNS gnu::target("avx2")
#define AVX512_TURNS gnu::target("avx2,avx512f,avx512dq,avx512vl")

// KeepsMidpointFastImpl eight midpoints at a time, every test made in every lane: for sides a
// pixel or two long, which way each test goes is a toss-up, and the one-by-one tests mispredict
// about once a side. Each lane's arithmetic is the scalar one's, so the answers are the same;
// lanes the fast test cannot settle are answered by reference::KeepsMidpoint afterwards. The
// steps are taken in ints on AVX2 for either width; their products in doubles, in one
// register with AVX-512 or in two of four with AVX2.

[[AVX2_TURNS]] inline __m256i LoadInts(const int* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// A bit a lane of eight ints.
[[AVX2_TURNS]] inline unsigned IntBits(__m256i v) {
    return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(v)));
}

// The lanes whose step is kExactStep pixels or more either way, all bits set.
[[AVX2_TURNS]] inline __m256i Big(__m256i v) {
    return _mm256_or_si256(_mm256_cmpgt_epi32(v, _mm256_set1_epi32(kExactStep - 1)),
                           _mm256_cmpgt_epi32(_mm256_set1_epi32(1 - kExactStep), v));
}

// Midpoints k to k + 7: their two steps, and the lanes where a step is too long for the fast
// test (`huge`) or nothing (`still`).
struct EightSteps {
    __m256i d1x, d1y, d2x, d2y;
    unsigned huge, still;
};
[[AVX2_TURNS]] inline EightSteps StepsAt(const Turns& t, std::size_t k) {
    EightSteps e;
    const __m256i mx = LoadInts(t.sx + k), my = LoadInts(t.sy + k);
    e.d1x = _mm256_sub_epi32(mx, LoadInts(t.firstSx + k));
    e.d1y = _mm256_sub_epi32(my, LoadInts(t.firstSy + k));
    e.d2x = _mm256_sub_epi32(LoadInts(t.secondSx + k), mx);
    e.d2y = _mm256_sub_epi32(LoadInts(t.secondSy + k), my);
    e.huge = IntBits(_mm256_or_si256(_mm256_or_si256(Big(e.d1x), Big(e.d1y)),
                                     _mm256_or_si256(Big(e.d2x), Big(e.d2y))));
    const __m256i zero = _mm256_setzero_si256();
    e.still = IntBits(_mm256_or_si256(_mm256_cmpeq_epi32(_mm256_or_si256(e.d1x, e.d1y), zero),
                                      _mm256_cmpeq_epi32(_mm256_or_si256(e.d2x, e.d2y), zero)));
    return e;
}

// The eight low bits of a mask spread to the low bit of eight bytes; a table, as _pdep_u64
// is slow on some processors with AVX2.
constexpr auto kMaskBytes = [] {
    std::array<std::uint64_t, 256> table{};
    for (unsigned m = 0; m < 256; ++m)
        for (unsigned bit = 0; bit < 8; ++bit)
            if (m & (1u << bit))
                table[m] |= std::uint64_t{1} << (8 * bit);
    return table;
}();

// Writes the eight midpoints' answers, 2 where the fast test cannot settle them, from the
// lanes where the turn goes back, is surely straight or is surely sharp; returns those lanes.
inline unsigned PutKeeps(const EightSteps& e, unsigned back, unsigned straight, unsigned sharp,
                         std::uint8_t* at) {
    const unsigned settled = ~e.huge & ~e.still;
    const unsigned one = settled & (back | sharp) & 0xFFu;
    const unsigned unsure = (e.huge | (settled & ~(back | sharp | straight))) & 0xFFu;
    const std::uint64_t bytes = kMaskBytes[one] + 2 * kMaskBytes[unsure];
    std::memcpy(at, &bytes, 8);
    return unsure;
}

// The midpoints from k on one by one, then those left unsure the literal way.
void FinishTurns(std::size_t n, std::size_t k, const Turns& t, std::uint8_t* keeps,
                 bool anyUnsure) {
    for (std::size_t j = k; j < n; ++j)
        keeps[j] = t.Fast(j);
    for (std::size_t j = 0; anyUnsure && j < k; ++j)
        if (keeps[j] == 2)
            keeps[j] = t.Literal(j);
}

// Zero-masked, all lanes in: GCC 12 warns of the plain conversion's undefined source.
[[AVX512_TURNS]] inline __m512d Wide(__m256i v) {
    return _mm512_maskz_cvtepi32_pd(0xFF, v);
}

[[AVX512_TURNS]] void DecideTurnsAvx512(std::size_t n, const Turns& t, std::uint8_t* keeps) {
    const __m512d straight2 = _mm512_set1_pd(kStraight * kStraight);
    const __m512d bent2 = _mm512_set1_pd(kBent * kBent);
    unsigned anyUnsure = 0;
    std::size_t k = 0;
    for (; k + 8 <= n; k += 8) {
        const EightSteps e = StepsAt(t, k);
        const __m512d ax = Wide(e.d1x), ay = Wide(e.d1y), bx = Wide(e.d2x), by = Wide(e.d2y);
        const __m512d dot = _mm512_add_pd(_mm512_mul_pd(ax, bx), _mm512_mul_pd(ay, by));
        const __m512d n1 = _mm512_add_pd(_mm512_mul_pd(ax, ax), _mm512_mul_pd(ay, ay));
        const __m512d n2 = _mm512_add_pd(_mm512_mul_pd(bx, bx), _mm512_mul_pd(by, by));
        const __m512d dot2 = _mm512_mul_pd(dot, dot), norms = _mm512_mul_pd(n1, n2);
        anyUnsure |=
            PutKeeps(e, _mm512_cmp_pd_mask(dot, _mm512_setzero_pd(), _CMP_LE_OQ),
                     _mm512_cmp_pd_mask(dot2, _mm512_mul_pd(straight2, norms), _CMP_GT_OQ),
                     _mm512_cmp_pd_mask(dot2, _mm512_mul_pd(bent2, norms), _CMP_LT_OQ), keeps + k);
    }
    FinishTurns(n, k, t, keeps, anyUnsure != 0);
}

// The low (h = 0) or high four ints as doubles.
[[AVX2_TURNS]] inline __m256d Half(__m256i v, int h) {
    return _mm256_cvtepi32_pd(h == 0 ? _mm256_castsi256_si128(v) : _mm256_extracti128_si256(v, 1));
}

[[AVX2_TURNS]] void DecideTurnsAvx2(std::size_t n, const Turns& t, std::uint8_t* keeps) {
    const __m256d straight2 = _mm256_set1_pd(kStraight * kStraight);
    const __m256d bent2 = _mm256_set1_pd(kBent * kBent);
    unsigned anyUnsure = 0;
    std::size_t k = 0;
    for (; k + 8 <= n; k += 8) {
        const EightSteps e = StepsAt(t, k);
        unsigned back = 0, straight = 0, sharp = 0;
        for (int h = 0; h < 2; ++h) {
            const __m256d ax = Half(e.d1x, h), ay = Half(e.d1y, h), bx = Half(e.d2x, h),
                          by = Half(e.d2y, h);
            const __m256d dot = _mm256_add_pd(_mm256_mul_pd(ax, bx), _mm256_mul_pd(ay, by));
            const __m256d n1 = _mm256_add_pd(_mm256_mul_pd(ax, ax), _mm256_mul_pd(ay, ay));
            const __m256d n2 = _mm256_add_pd(_mm256_mul_pd(bx, bx), _mm256_mul_pd(by, by));
            const __m256d dot2 = _mm256_mul_pd(dot, dot), norms = _mm256_mul_pd(n1, n2);
            const int shift = 4 * h;
            back |= static_cast<unsigned>(
                        _mm256_movemask_pd(_mm256_cmp_pd(dot, _mm256_setzero_pd(), _CMP_LE_OQ)))
                    << shift;
            straight |= static_cast<unsigned>(_mm256_movemask_pd(
                            _mm256_cmp_pd(dot2, _mm256_mul_pd(straight2, norms), _CMP_GT_OQ)))
                        << shift;
            sharp |= static_cast<unsigned>(_mm256_movemask_pd(
                         _mm256_cmp_pd(dot2, _mm256_mul_pd(bent2, norms), _CMP_LT_OQ)))
                     << shift;
        }
        anyUnsure |= PutKeeps(e, back, straight, sharp, keeps + k);
    }
    FinishTurns(n, k, t, keeps, anyUnsure != 0);
}
#endif

} // namespace

void DecideTurns(std::size_t n, const int* sx, const int* sy, const int* firstSx,
                 const int* firstSy, const int* secondSx, const int* secondSy,
                 std::uint8_t* keeps) {
    const Turns turns{sx, sy, firstSx, firstSy, secondSx, secondSy};
#ifdef VIDORAMA_HAVE_VECTOR_TURNS
    if (ProjectManyLanes() == 8)
        return DecideTurnsAvx512(n, turns, keeps);
    if (ProjectManyLanes() == 4)
        return DecideTurnsAvx2(n, turns, keeps);
#endif
    for (std::size_t k = 0; k < n; ++k)
        keeps[k] = turns.Fast(k);
}

namespace reference {

bool SplitEdge(const Vertex& P, const Vertex& Q, const CViewTransform& transform, Vertex& mid) {
    // Model midpoint, halves truncated toward zero.
    const int mx = WrapAdd(P.x, Q.x) / 2;
    const int my = WrapAdd(P.y, Q.y) / 2;
    const int mz = WrapAdd(P.z, Q.z) / 2;
    int msx, msy; // screen pixels
    const bool inFront = transform.Project(mx, my, mz, msx, msy);
    if (!KeepsMidpoint(WrapSub(msx, P.sx), WrapSub(msy, P.sy), WrapSub(Q.sx, msx),
                       WrapSub(Q.sy, msy)))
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
    m->pNext = second;
    first->pNext = m;
    SubdivideEdge(first, m);
    SubdivideEdge(m, second);
}

} // namespace reference

void FreeChain(Vertex* head) {
    Pool().Give(head);
}

namespace {

// One level's midpoints side by side: the model midpoint of each segment (halves truncated
// toward zero, as reference::SplitEdge has it), its pixel once projected, and the pixels of
// the segment's ends.
struct MidpointArrays {
    int *x, *y, *z, *sx, *sy, *firstSx, *firstSy, *secondSx, *secondSy;

    template <class End> void Put(std::size_t k, const End& P, const End& Q) const {
        x[k] = WrapAdd(P.x, Q.x) / 2;
        y[k] = WrapAdd(P.y, Q.y) / 2;
        z[k] = WrapAdd(P.z, Q.z) / 2;
        firstSx[k] = P.sx;
        firstSy[k] = P.sy;
        secondSx[k] = Q.sx;
        secondSy[k] = Q.sy;
    }
    // Whether segments 0 to count - 1 keep their projected midpoints.
    void Decide(std::size_t count, std::uint8_t* keeps) const {
        DecideTurns(count, sx, sy, firstSx, firstSy, secondSx, secondSy, keeps);
    }
};

// Whether each of keeps[0] ... keeps[n - 1] (0 or 1, n at most 64) is set, as bits. A sixth of
// the sides of a large mesh keep their first midpoint, and a quarter to a third of the halves
// below, at no pattern a branch could predict: the kept ones are visited through these bits,
// and the rest written without a branch.
std::uint64_t KeptBits(const std::uint8_t* keeps, std::size_t n) {
    std::uint64_t bits = 0;
    std::size_t k = 0;
    for (; k + 8 <= n; k += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, keeps + k, 8);
        // Byte j's low bit lands on bit 56 + j, and no two products carry into each other.
        bits |= ((eight * 0x0102040810204080u) >> 56) << k;
    }
    for (; k < n; ++k)
        bits |= std::uint64_t{keeps[k]} << k;
    return bits;
}

// visit(k) for every k below n whose keeps[k] is set, in increasing order.
template <class Visit> void ForKept(const std::uint8_t* keeps, std::size_t n, Visit&& visit) {
    for (std::size_t from = 0; from < n; from += 64)
        for (std::uint64_t bits = KeptBits(keeps + from, std::min<std::size_t>(64, n - from)); bits;
             bits &= bits - 1)
            visit(from + static_cast<std::size_t>(std::countr_zero(bits)));
}

} // namespace

std::uint32_t LevelSubdivider::Run(const Ends* ends, const std::uint32_t* segments, std::size_t n,
                                   const CViewTransform& transform, PlainBuffer<CPoint>& out,
                                   std::uint32_t* starts, std::uint32_t* counts) {
    return RunTo<false>(ends, segments, n, transform, Output{out, 0, starts, counts, nullptr});
}

std::uint32_t LevelSubdivider::Run(const Ends* ends, const std::uint32_t* segments, std::size_t n,
                                   const CViewTransform& transform, PlainBuffer<CPoint>& out,
                                   std::uint32_t part, SideChain* chains) {
    return RunTo<true>(ends, segments, n, transform, Output{out, part, nullptr, nullptr, chains});
}

template <bool kToChains>
std::uint32_t LevelSubdivider::RunTo(const Ends* ends, const std::uint32_t* segments, std::size_t n,
                                     const CViewTransform& transform, const Output& output) {
    m_points.Clear();
    m_level.Clear();
    m_split.Clear();
    FirstLevel<kToChains>(ends, segments, n, transform, output);
    NextLevels(transform);
    return SplitChains<kToChains>(segments, n, output);
}

template <bool kToChains>
void LevelSubdivider::FirstLevel(const Ends* ends, const std::uint32_t* segments, std::size_t n,
                                 const CViewTransform& transform, const Output& output) {
    PlainBuffer<CPoint>& out = output.out;
    SideChain* const chains = output.chains;
    // The first level streamed through in blocks: most sides of a large mesh are too short to
    // split and end here, their chains written at once from the ends at hand, without records
    // of their own. A side whose midpoint is kept gets its three points, linked in chain
    // order, and its two halves go on to the next level.
    constexpr std::size_t kBlock = 256;
    int mx[kBlock], my[kBlock], mz[kBlock], msx[kBlock], msy[kBlock];
    int psx[kBlock], psy[kBlock], qsx[kBlock], qsy[kBlock];
    bool inFront[kBlock];
    std::uint8_t keeps[kBlock];
    for (std::size_t start = 0; start < n; start += kBlock) {
        const std::size_t count = std::min(kBlock, n - start);
        const MidpointArrays block{mx, my, mz, msx, msy, psx, psy, qsx, qsy};
        for (std::size_t k = 0; k < count; ++k) {
            // The ends' records lie scattered: asked for a few segments ahead, as are the chain
            // records to be written, which lie nearly in order but far apart.
            if (start + k + 16 < n) {
                __builtin_prefetch(&ends[segments[start + k + 16]]);
                if constexpr (kToChains)
                    __builtin_prefetch(&chains[segments[start + k + 16]], 1);
            }
            if (start + k + 8 < n) {
                const Ends& ahead = ends[segments[start + k + 8]];
                __builtin_prefetch(ahead.first);
                __builtin_prefetch(ahead.second);
            }
            const Ends& e = ends[segments[start + k]];
            block.Put(k, *e.first, *e.second);
        }
        transform.ProjectMany(mx, my, mz, count, msx, msy, inFront);
        block.Decide(count, keeps);
        // Every side's chain as if straight, its room in `out` taken only where it is; a kept
        // side's is written again once known.
        if constexpr (kToChains) {
            for (std::size_t k = 0; k < count; ++k) {
                const CPoint p{psx[k], psy[k]}, q{qsx[k], qsy[k]};
                SideChain& c = chains[segments[start + k]];
                c = SideChain{{p, q}};
                if (q.y == SideChain::kListed && !keeps[k]) { // which a straight one may not end on
                    c = SideChain::Listed(output.part, static_cast<std::uint32_t>(out.Size()), 2);
                    out.Reserve(2);
                    out.Push(p);
                    out.Push(q);
                }
            }
        } else {
            out.Reserve(2 * count);
            CPoint* const listed = out.Data();
            std::size_t nListed = out.Size();
            for (std::size_t k = 0; k < count; ++k) {
                output.starts[start + k] = static_cast<std::uint32_t>(nListed);
                output.counts[start + k] = 2;
                listed[nListed] = CPoint{psx[k], psy[k]};
                listed[nListed + 1] = CPoint{qsx[k], qsy[k]};
                nListed += keeps[k] ? 0 : 2;
            }
            out.Resize(nListed);
        }
        // Written through local cursors into the room made, which the compiler can keep in
        // registers across the stores.
        m_points.Reserve(3 * count);
        m_level.Reserve(2 * count);
        m_split.Reserve(count);
        Point* const points = m_points.Data();
        Span* const level = m_level.Data();
        Split* const split = m_split.Data();
        std::size_t nPoints = m_points.Size();
        std::size_t nLevel = m_level.Size(), nSplit = m_split.Size();
        ForKept(keeps, count, [&](std::size_t k) {
            const Vertex& P = *ends[segments[start + k]].first;
            const Vertex& Q = *ends[segments[start + k]].second;
            const auto at = static_cast<std::uint32_t>(nPoints);
            points[nPoints++] = Point{P.x, P.y, P.z, P.sx, P.sy, at + 2};
            points[nPoints++] = Point{Q.x, Q.y, Q.z, Q.sx, Q.sy, kChainEnd};
            points[nPoints++] = Point{mx[k], my[k], mz[k], msx[k], msy[k], at + 1};
            split[nSplit++] = Split{static_cast<std::uint32_t>(start + k), at};
            level[nLevel++] = Span{at, at + 2};
            level[nLevel++] = Span{at + 2, at + 1};
        });
        m_points.Resize(nPoints);
        m_level.Resize(nLevel);
        m_split.Resize(nSplit);
    }
}

void LevelSubdivider::NextLevels(const CViewTransform& transform) {
    while (!m_level.Empty()) {
        // Every midpoint of the level first: no projection waits for another's outcome.
        const std::size_t count = m_level.Size();
        for (auto* b : {&m_midX, &m_midY, &m_midZ, &m_midSx, &m_midSy, &m_firstSx, &m_firstSy,
                        &m_secondSx, &m_secondSy}) {
            b->Clear();
            b->Reserve(count);
            b->Resize(count);
        }
        m_midInFront.Clear();
        m_midInFront.Reserve(count);
        m_midInFront.Resize(count);
        const MidpointArrays level{m_midX.Data(),    m_midY.Data(),     m_midZ.Data(),
                                   m_midSx.Data(),   m_midSy.Data(),    m_firstSx.Data(),
                                   m_firstSy.Data(), m_secondSx.Data(), m_secondSy.Data()};
        for (std::size_t k = 0; k < count; ++k)
            level.Put(k, m_points[m_level[k].first], m_points[m_level[k].second]);
        transform.ProjectMany(m_midX.Data(), m_midY.Data(), m_midZ.Data(), count, m_midSx.Data(),
                              m_midSy.Data(), m_midInFront.Data());
        m_midKeeps.Clear();
        m_midKeeps.Reserve(count);
        m_midKeeps.Resize(count);
        level.Decide(count, m_midKeeps.Data());
        m_nextLevel.Clear();
        m_nextLevel.Reserve(2 * count);
        m_points.Reserve(count);
        Point* const points = m_points.Data();
        Span* const next = m_nextLevel.Data();
        const Span* const current = m_level.Data();
        std::size_t nPoints = m_points.Size(), nNext = 0;
        ForKept(m_midKeeps.Data(), count, [&](std::size_t k) {
            const auto mid = static_cast<std::uint32_t>(nPoints);
            const Span span = current[k];
            points[nPoints++] =
                Point{m_midX[k], m_midY[k], m_midZ[k], m_midSx[k], m_midSy[k], span.second};
            points[span.first].next = mid;
            next[nNext++] = Span{span.first, mid};
            next[nNext++] = Span{mid, span.second};
        });
        m_points.Resize(nPoints);
        m_nextLevel.Resize(nNext);
        m_level.Swap(m_nextLevel);
    }
}

template <bool kToChains>
std::uint32_t LevelSubdivider::SplitChains(const std::uint32_t* segments, std::size_t n,
                                           const Output& output) {
    // The chains of the split segments, each followed from its first end to its second: every
    // point lies on one of them.
    PlainBuffer<CPoint>& out = output.out;
    out.Reserve(m_points.Size());
    std::uint32_t most = n > 0 ? 2 : 0;
    for (const Split& s : m_split) {
        const auto start = static_cast<std::uint32_t>(out.Size());
        for (std::uint32_t p = s.first; p != kChainEnd; p = m_points[p].next)
            out.Push(CPoint{m_points[p].sx, m_points[p].sy});
        const auto count = static_cast<std::uint32_t>(out.Size() - start);
        most = std::max(most, count);
        if constexpr (kToChains) {
            output.chains[segments[s.segment]] = SideChain::Listed(output.part, start, count);
        } else {
            output.starts[s.segment] = start;
            output.counts[s.segment] = count;
        }
    }
    return most;
}
