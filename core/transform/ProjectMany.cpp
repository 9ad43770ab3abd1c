// The projections many points at a time, eight to a step (the curved ones sixteen where the
// processor has AVX-512). Each lane of the curved ones
// follows the fast route of ProjectFast: the camera transform with Project's own
// single-precision steps, then the geometry in single precision, a pixel taken only when it
// lies well inside margins that cover both its rounding and Project's. Lanes that are not sure
// go through ProjectFast one by one.
//
// The steps are written once (ProjectManySteps.inc, and the geometry's lanes in
// ProjectManyFloats.inc) and compiled for each instruction set in a namespace of its own, under
// that set's target: the wider set is used only where the processor has it, so no code of it
// may reach the other.
#include "transform/ViewTransform.h"

#include "transform/Numeric.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VIDORAMA_HAVE_SIMD_PATHS 1
#include <immintrin.h>
#endif

#ifdef VIDORAMA_HAVE_SIMD_PATHS

namespace {

// What the curved geometry's precision asks of a lane before it takes its pixel: coordinates
// below `huge` and depths above `leastDepth`, so that no square overflows or underflows, and
// margins (of the zoom) that cover Project's own rounding and the geometry's together.
struct Margins {
    double huge, leastDepth, sphere, angle, height, panoramaAngle, stereographicRadius;
};

// The zoom of the curved geometry: the panoramas' own where it is set.
inline double GeometryZoom(const CViewTransform& t) {
    return IsPanoramaKind(t.m_nKind) ? t.PanoramaZoom() : static_cast<double>(t.m_nZoom);
}

} // namespace

// On AVX2 the eight lanes of doubles are two registers of four: the linear steps are chains
// of dependent divisions, and two chains side by side keep the processor's units busy where
// one alone leaves them waiting.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace avx2_lanes {
namespace {

struct D {
    __m256d lo, hi;
};
using M = D; // all bits set in a lane that is in
using I = __m256i;
constexpr int kLanes = 8;

inline D Set(double v) {
    const __m256d a = _mm256_set1_pd(v);
    return {a, a};
}
inline D Add(D a, D b) {
    return {_mm256_add_pd(a.lo, b.lo), _mm256_add_pd(a.hi, b.hi)};
}
inline D Mul(D a, D b) {
    return {_mm256_mul_pd(a.lo, b.lo), _mm256_mul_pd(a.hi, b.hi)};
}
inline D Div(D a, D b) {
    return {_mm256_div_pd(a.lo, b.lo), _mm256_div_pd(a.hi, b.hi)};
}
inline D Abs(D a) {
    const __m256d sign = _mm256_set1_pd(-0.0);
    return {_mm256_andnot_pd(sign, a.lo), _mm256_andnot_pd(sign, a.hi)};
}
template <int kPredicate> inline M Compare(D a, D b) {
    return {_mm256_cmp_pd(a.lo, b.lo, kPredicate), _mm256_cmp_pd(a.hi, b.hi, kPredicate)};
}
inline M Lt(D a, D b) {
    return Compare<_CMP_LT_OQ>(a, b);
}
inline M Gt(D a, D b) {
    return Compare<_CMP_GT_OQ>(a, b);
}
inline M Both(M a, M b) {
    return {_mm256_and_pd(a.lo, b.lo), _mm256_and_pd(a.hi, b.hi)};
}
inline unsigned Bits(M m) {
    return static_cast<unsigned>(_mm256_movemask_pd(m.lo)) |
           static_cast<unsigned>(_mm256_movemask_pd(m.hi)) << 4;
}
inline D StoreFloats(D v) {
    return {_mm256_cvtps_pd(_mm256_cvtpd_ps(v.lo)), _mm256_cvtps_pd(_mm256_cvtpd_ps(v.hi))};
}
inline D LoadInts(const int* p) {
    const __m256 f = _mm256_cvtepi32_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
    return {_mm256_cvtps_pd(_mm256_castps256_ps128(f)),
            _mm256_cvtps_pd(_mm256_extractf128_ps(f, 1))};
}
inline I TruncInts(D v) {
    return _mm256_set_m128i(_mm256_cvttpd_epi32(v.hi), _mm256_cvttpd_epi32(v.lo));
}
inline unsigned SameBits(I a, I b) {
    return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(a, b))));
}
inline I AddInts(int a, I b) {
    return _mm256_add_epi32(_mm256_set1_epi32(a), b);
}
inline I SubInts(int a, I b) {
    return _mm256_sub_epi32(_mm256_set1_epi32(a), b);
}
inline void StoreInts(int* p, I v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}
inline void StoreDoubles(double* p, D v) {
    _mm256_storeu_pd(p, v.lo);
    _mm256_storeu_pd(p + 4, v.hi);
}
inline D DLoad(const double* p) {
    return {_mm256_loadu_pd(p), _mm256_loadu_pd(p + 4)};
}
inline D DSub(D a, D b) {
    return {_mm256_sub_pd(a.lo, b.lo), _mm256_sub_pd(a.hi, b.hi)};
}
inline D DSqrt(D a) {
    return {_mm256_sqrt_pd(a.lo), _mm256_sqrt_pd(a.hi)};
}
inline D DMin(D a, D b) {
    return {_mm256_min_pd(a.lo, b.lo), _mm256_min_pd(a.hi, b.hi)};
}
inline D DMax(D a, D b) {
    return {_mm256_max_pd(a.lo, b.lo), _mm256_max_pd(a.hi, b.hi)};
}
inline M DGe(D a, D b) {
    return Compare<_CMP_GE_OQ>(a, b);
}
inline M DNe(D a, D b) {
    return Compare<_CMP_NEQ_OQ>(a, b);
}
inline M DOr(M a, M b) {
    return {_mm256_or_pd(a.lo, b.lo), _mm256_or_pd(a.hi, b.hi)};
}
inline D DSelect(M in, D whenOut, D whenIn) {
    return {_mm256_blendv_pd(whenOut.lo, whenIn.lo, in.lo),
            _mm256_blendv_pd(whenOut.hi, whenIn.hi, in.hi)};
}
inline D DKeep(M in, D v) { // v where in, else 0
    return {_mm256_and_pd(in.lo, v.lo), _mm256_and_pd(in.hi, v.hi)};
}
inline M DSignMask(D v) { // the lanes whose sign bit is set, -0 and NaN too
    const __m256i zero = _mm256_setzero_si256();
    return {_mm256_castsi256_pd(_mm256_cmpgt_epi64(zero, _mm256_castpd_si256(v.lo))),
            _mm256_castsi256_pd(_mm256_cmpgt_epi64(zero, _mm256_castpd_si256(v.hi)))};
}
inline D DXorSign(D a, D s) { // a with its sign flipped where s's is set
    const __m256d sign = _mm256_set1_pd(-0.0);
    return {_mm256_xor_pd(a.lo, _mm256_and_pd(s.lo, sign)),
            _mm256_xor_pd(a.hi, _mm256_and_pd(s.hi, sign))};
}

// The camera point's coordinates are floats already: exact.
inline __m256 ToGeometry(D v) {
    return _mm256_set_m128(_mm256_cvtpd_ps(v.hi), _mm256_cvtpd_ps(v.lo));
}
#include "transform/ProjectManyFloats.inc"

#include "transform/ProjectManySteps.inc"

#include "transform/ProjectManyPanorama.inc"

} // namespace
} // namespace avx2_lanes
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,avx512f,avx512dq,avx512vl"))),            \
                             apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512dq,avx512vl")
#endif
namespace avx512_lanes {
namespace {

using D = __m512d;
using M = __mmask8;
using I = __m256i;
constexpr int kLanes = 8;
// All lanes, for the zero-masked forms: GCC 12 warns of the plain ones' undefined source.
constexpr __mmask8 kAll = 0xFF;

inline D Set(double v) {
    return _mm512_set1_pd(v);
}
inline D Add(D a, D b) {
    return _mm512_add_pd(a, b);
}
inline D Mul(D a, D b) {
    return _mm512_mul_pd(a, b);
}
inline D Div(D a, D b) {
    return _mm512_div_pd(a, b);
}
inline D Abs(D a) {
    return _mm512_andnot_pd(Set(-0.0), a);
}
inline M Lt(D a, D b) {
    return _mm512_cmp_pd_mask(a, b, _CMP_LT_OQ);
}
inline M Gt(D a, D b) {
    return _mm512_cmp_pd_mask(a, b, _CMP_GT_OQ);
}
inline M Both(M a, M b) {
    return static_cast<M>(a & b);
}
inline unsigned Bits(M m) {
    return m;
}
inline D StoreFloats(D v) {
    return _mm512_maskz_cvtps_pd(kAll, _mm512_maskz_cvtpd_ps(kAll, v));
}
inline D LoadInts(const int* p) {
    return _mm512_maskz_cvtps_pd(
        kAll, _mm256_cvtepi32_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))));
}
inline I TruncInts(D v) {
    return _mm512_maskz_cvttpd_epi32(kAll, v);
}
inline unsigned SameBits(I a, I b) {
    return _mm256_cmpeq_epi32_mask(a, b);
}
inline I AddInts(int a, I b) {
    return _mm256_add_epi32(_mm256_set1_epi32(a), b);
}
inline I SubInts(int a, I b) {
    return _mm256_sub_epi32(_mm256_set1_epi32(a), b);
}
inline void StoreInts(int* p, I v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}
inline void StoreDoubles(double* p, D v) {
    _mm512_storeu_pd(p, v);
}
inline D DLoad(const double* p) {
    return _mm512_loadu_pd(p);
}
inline D DSub(D a, D b) {
    return _mm512_sub_pd(a, b);
}
inline D DSqrt(D a) {
    return _mm512_maskz_sqrt_pd(kAll, a);
}
inline D DMin(D a, D b) {
    return _mm512_maskz_min_pd(kAll, a, b);
}
inline D DMax(D a, D b) {
    return _mm512_maskz_max_pd(kAll, a, b);
}
inline M DGe(D a, D b) {
    return _mm512_cmp_pd_mask(a, b, _CMP_GE_OQ);
}
inline M DNe(D a, D b) {
    return _mm512_cmp_pd_mask(a, b, _CMP_NEQ_OQ);
}
inline M DOr(M a, M b) {
    return static_cast<M>(a | b);
}
inline D DSelect(M in, D whenOut, D whenIn) {
    return _mm512_mask_blend_pd(in, whenOut, whenIn);
}
inline D DKeep(M in, D v) { // v where in, else 0
    return _mm512_maskz_mov_pd(in, v);
}
inline M DSignMask(D v) { // the lanes whose sign bit is set, -0 and NaN too
    return _mm512_cmplt_epi64_mask(_mm512_castpd_si512(v), _mm512_setzero_si512());
}
inline D DXorSign(D a, D s) { // a with its sign flipped where s's is set
    return _mm512_xor_pd(a, _mm512_and_pd(s, Set(-0.0)));
}

inline __m256 ToGeometry(D v) {
    return _mm512_maskz_cvtpd_ps(kAll, v);
}
#include "transform/ProjectManyFloats.inc"

// The curved geometry sixteen lanes at a time, in one register of floats: the processor's
// divisions and square roots take as long on sixteen floats as on eight, and they are most of
// the geometry's time. Every lane's operations are those of the eight-lane floats, so are its
// pixels. The camera transform stays Project's in two steps of eight doubles.
using W = __m512;                      // sixteen floats
using WM = __mmask16;                  // a bit a lane
using WI = __m512i;                    // sixteen ints
constexpr __mmask16 kAllWide = 0xFFFF; // all lanes, for the zero-masked forms, as above
inline W Like(W, double v) {
    return _mm512_set1_ps(static_cast<float>(v));
}
inline W Add(W a, W b) {
    return _mm512_add_ps(a, b);
}
inline W Sub(W a, W b) {
    return _mm512_sub_ps(a, b);
}
inline W Mul(W a, W b) {
    return _mm512_mul_ps(a, b);
}
inline W Div(W a, W b) {
    return _mm512_div_ps(a, b);
}
inline W Sqrt(W a) {
    return _mm512_maskz_sqrt_ps(kAllWide, a);
}
inline W Abs(W a) {
    return _mm512_andnot_ps(_mm512_set1_ps(-0.0f), a);
}
inline W CopySign(W v, W s) {
    return _mm512_or_ps(v, _mm512_and_ps(s, _mm512_set1_ps(-0.0f)));
}
inline WM Lt(W a, W b) {
    return _mm512_cmp_ps_mask(a, b, _CMP_LT_OQ);
}
inline WM Le(W a, W b) {
    return _mm512_cmp_ps_mask(a, b, _CMP_LE_OQ);
}
inline WM Gt(W a, W b) {
    return _mm512_cmp_ps_mask(a, b, _CMP_GT_OQ);
}
inline WM Ge(W a, W b) {
    return _mm512_cmp_ps_mask(a, b, _CMP_GE_OQ);
}
inline WM Both(WM a, WM b) {
    return static_cast<WM>(a & b);
}
inline W Select(WM m, W whenOut, W whenIn) {
    return _mm512_mask_blend_ps(m, whenOut, whenIn);
}
inline W Quarter(WM m) {
    return _mm512_maskz_mov_ps(m, _mm512_set1_ps(0.25f));
}
inline unsigned Bits(WM m) {
    return m;
}
inline WI TruncInts(W v) {
    return _mm512_maskz_cvttps_epi32(kAllWide, v);
}
inline unsigned SameBits(WI a, WI b) {
    return _mm512_cmpeq_epi32_mask(a, b);
}
// Two steps' camera points as one step of sixteen.
inline W ToGeometry(D low, D high) {
    return _mm512_insertf32x8(_mm512_castps256_ps512(ToGeometry(low)), ToGeometry(high), 1);
}

#include "transform/ProjectManySteps.inc"

#include "transform/ProjectManyPanorama.inc"

// kCamera as in CurvedSteps.
template <bool kCamera>
void CurvedWideSteps(const CViewTransform& t, const int* x, const int* y, const int* z,
                     std::size_t n, int* sx, int* sy, bool* inFront, double* points) {
    const CameraRows camera(t);
    const double zoom = GeometryZoom(t);
    const int kind = t.m_nKind;
    const __m512i centerX = _mm512_set1_epi32(t.m_nCenterX);
    const __m512i centerY = _mm512_set1_epi32(t.m_nCenterY);
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        D X[2], Y[2], Z[2];
        camera.Point(x + i, y + i, z + i, X[0], Y[0], Z[0]);
        camera.Point(x + i + 8, y + i + 8, z + i + 8, X[1], Y[1], Z[1]);
        if constexpr (kCamera) {
            StoreCamera(X[0], Y[0], Z[0], points + 3 * i);
            StoreCamera(X[1], Y[1], Z[1], points + 3 * (i + 8));
        }
        WI ox, oy;
        const unsigned sureLanes =
            CurvedOffsets(kind, zoom, ToGeometry(X[0], X[1]), ToGeometry(Y[0], Y[1]),
                          ToGeometry(Z[0], Z[1]), ox, oy);
        _mm512_storeu_si512(sx + i, _mm512_add_epi32(centerX, ox));
        _mm512_storeu_si512(sy + i, _mm512_sub_epi32(centerY, oy));
        for (std::size_t k = i; k < i + 16; ++k) {
            if (sureLanes & (1u << (k - i)))
                inFront[k] = true;
            else
                inFront[k] = t.ProjectFast(x[k], y[k], z[k], sx[k], sy[k]);
        }
    }
    if (i < n)
        ProjectCurved(t, x + i, y + i, z + i, n - i, sx + i, sy + i, inFront + i,
                      points ? points + 3 * i : nullptr);
}

void ProjectCurvedWide(const CViewTransform& t, const int* x, const int* y, const int* z,
                       std::size_t n, int* sx, int* sy, bool* inFront, double* points) {
    if (points)
        CurvedWideSteps<true>(t, x, y, z, n, sx, sy, inFront, points);
    else
        CurvedWideSteps<false>(t, x, y, z, n, sx, sy, inFront, nullptr);
}

} // namespace
} // namespace avx512_lanes
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif

namespace {

int WidestLanes() {
#ifdef VIDORAMA_HAVE_SIMD_PATHS
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
        __builtin_cpu_supports("avx512vl"))
        return 8;
    if (__builtin_cpu_supports("avx2"))
        return 4;
#endif
    return 1;
}

std::atomic<int>& LaneLimit() {
    static std::atomic<int> limit{8};
    return limit;
}

} // namespace

int ProjectManyLanes() {
    static const int widest = WidestLanes();
    return std::min(widest, LaneLimit().load(std::memory_order_relaxed));
}

void LimitProjectManyLanes(int lanes) {
    LaneLimit().store(lanes, std::memory_order_relaxed);
}

void PanoramaAtan2Many(std::size_t n, const double* y, const double* x, double* angles) {
    std::size_t i = 0;
#ifdef VIDORAMA_HAVE_SIMD_PATHS
    const int lanes = ProjectManyLanes();
    if (lanes == 8)
        i = avx512_lanes::Atan2Steps(n, y, x, angles);
    else if (lanes == 4)
        i = avx2_lanes::Atan2Steps(n, y, x, angles);
#endif
    for (; i < n; ++i)
        angles[i] = PanoramaAtan2(y[i], x[i]);
}

void PanoramaMidpoints(std::size_t n, const PanoramaSpans& s, double* mx, double* my, double* mz,
                       double* ml) {
    std::size_t i = 0;
#ifdef VIDORAMA_HAVE_SIMD_PATHS
    const int lanes = ProjectManyLanes();
    if (lanes == 8)
        i = avx512_lanes::MidpointSteps(n, s, mx, my, mz, ml);
    else if (lanes == 4)
        i = avx2_lanes::MidpointSteps(n, s, mx, my, mz, ml);
#endif
    for (; i < n; ++i) {
        const double sum = s.la[i] + s.lb[i];
        mx[i] = (s.ax[i] * s.lb[i] + s.bx[i] * s.la[i]) / sum;
        my[i] = (s.ay[i] * s.lb[i] + s.by[i] * s.la[i]) / sum;
        mz[i] = (s.az[i] * s.lb[i] + s.bz[i] * s.la[i]) / sum;
        ml[i] = std::sqrt(mx[i] * mx[i] + my[i] * my[i] + mz[i] * mz[i]);
    }
}

void CViewTransform::PanoramaPixels(std::size_t n, const double* X, const double* Y,
                                    const double* Z, const int* side, int* sx, int* sy) const {
    std::size_t i = 0;
#ifdef VIDORAMA_HAVE_SIMD_PATHS
    const int lanes = ProjectManyLanes();
    if (lanes == 8)
        i = avx512_lanes::PanoramaSteps(*this, n, X, Y, Z, side, sx, sy);
    else if (lanes == 4)
        i = avx2_lanes::PanoramaSteps(*this, n, X, Y, Z, side, sx, sy);
#endif
    for (; i < n; ++i) {
        if (m_nKind == PK_STEREOGRAPHIC)
            StereographicPixel(X[i], Y[i], Z[i], 0.0, sx[i], sy[i]);
        else
            EquirectangularPixel(X[i], Y[i], Z[i], side[i], 0.0, sx[i], sy[i]);
    }
}

void CViewTransform::ProjectMany(const int* x, const int* y, const int* z, std::size_t n, int* sx,
                                 int* sy, bool* inFront, double* camera) const {
    // Kind 9 has no lanes of its own: Project draws it.
    const bool curved = m_nKind == PK_FISHEYE_FULL ? false
                        : IsPanoramaKind(m_nKind)
                            ? PanoramaZoom() > 0.0 && PanoramaZoom() <= (1 << 20)
                            : m_nKind >= PK_CYL_HORIZONTAL && m_nKind <= PK_SPH_ORTHOGRAPHIC &&
                                  m_nZoom > 0 && m_nZoom <= (1 << 20);
#ifdef VIDORAMA_HAVE_SIMD_PATHS
    const int lanes = ProjectManyLanes();
    if (curved && lanes == 8)
        return avx512_lanes::ProjectCurvedWide(*this, x, y, z, n, sx, sy, inFront, camera);
    if (curved && lanes == 4)
        return avx2_lanes::ProjectCurved(*this, x, y, z, n, sx, sy, inFront, camera);
    if (m_nKind == PK_LINEAR && lanes == 8 && !camera)
        return avx512_lanes::ProjectLinear(*this, x, y, z, n, sx, sy, inFront);
    if (m_nKind == PK_LINEAR && lanes == 4 && !camera)
        return avx2_lanes::ProjectLinear(*this, x, y, z, n, sx, sy, inFront);
#endif
    (void)curved;
    for (std::size_t i = 0; i < n; ++i)
        inFront[i] = ProjectFast(x[i], y[i], z[i], sx[i], sy[i]);
    for (std::size_t i = 0; camera && i < n; ++i) {
        float X, Y, Z;
        CameraPoint(x[i], y[i], z[i], X, Y, Z);
        camera[3 * i] = X;
        camera[3 * i + 1] = Y;
        camera[3 * i + 2] = Z;
    }
}
