// The projections four points at a time. Each lane of the curved ones follows the fast route of
// ProjectFast: the camera transform with Project's own single-precision steps, then the
// exact geometry, a pixel taken only when it lies well inside its margins. Lanes that are not
// sure go through ProjectFast one by one.
#include "transform/ViewTransform.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VIDORAMA_HAVE_AVX2_PATH 1
#include <immintrin.h>
#endif

namespace {

#ifdef VIDORAMA_HAVE_AVX2_PATH

#define AVX2 __attribute__((target("avx2")))

AVX2 inline __m256d Set(double v) {
    return _mm256_set1_pd(v);
}

// Rounded to single precision and back, as a stored float.
AVX2 inline __m256d StoreF4(__m256d v) {
    return _mm256_cvtps_pd(_mm256_cvtpd_ps(v));
}

// The arctangent of t >= 0, as AtanQuick: u = min(t, 1/t), c the nearest quarter to u,
// atan(u) = atan(c) + atan(r), r formed with one division.
AVX2 inline __m256d Atan4(__m256d t) {
    const __m256d inverted = _mm256_cmp_pd(t, Set(1.0), _CMP_GT_OQ);
#define count(mask) _mm256_and_pd(mask, Set(0.25))
    const __m256d cBig =
        _mm256_add_pd(_mm256_add_pd(count(_mm256_cmp_pd(t, Set(8.0), _CMP_LT_OQ)),
                                    count(_mm256_cmp_pd(t, Set(8.0 / 3.0), _CMP_LT_OQ))),
                      _mm256_add_pd(count(_mm256_cmp_pd(t, Set(1.6), _CMP_LT_OQ)),
                                    count(_mm256_cmp_pd(t, Set(8.0 / 7.0), _CMP_LT_OQ))));
    const __m256d cSmall =
        _mm256_add_pd(_mm256_add_pd(count(_mm256_cmp_pd(t, Set(0.125), _CMP_GT_OQ)),
                                    count(_mm256_cmp_pd(t, Set(0.375), _CMP_GT_OQ))),
                      _mm256_add_pd(count(_mm256_cmp_pd(t, Set(0.625), _CMP_GT_OQ)),
                                    count(_mm256_cmp_pd(t, Set(0.875), _CMP_GT_OQ))));
#undef count
    const __m256d c = _mm256_blendv_pd(cSmall, cBig, inverted);
    __m256d atanC = _mm256_setzero_pd();
    atanC =
        _mm256_blendv_pd(atanC, Set(0.24497866312686414), _mm256_cmp_pd(c, Set(0.25), _CMP_GE_OQ));
    atanC =
        _mm256_blendv_pd(atanC, Set(0.4636476090008061), _mm256_cmp_pd(c, Set(0.5), _CMP_GE_OQ));
    atanC =
        _mm256_blendv_pd(atanC, Set(0.6435011087932844), _mm256_cmp_pd(c, Set(0.75), _CMP_GE_OQ));
    atanC =
        _mm256_blendv_pd(atanC, Set(0.7853981633974483), _mm256_cmp_pd(c, Set(1.0), _CMP_GE_OQ));
    const __m256d ct = _mm256_mul_pd(c, t);
    const __m256d num =
        _mm256_blendv_pd(_mm256_sub_pd(t, c), _mm256_sub_pd(Set(1.0), ct), inverted);
    const __m256d den =
        _mm256_blendv_pd(_mm256_add_pd(Set(1.0), ct), _mm256_add_pd(t, c), inverted);
    const __m256d r = _mm256_div_pd(num, den);
    const __m256d z = _mm256_mul_pd(r, r);
    const __m256d z2 = _mm256_mul_pd(z, z);
    const __m256d z4 = _mm256_mul_pd(z2, z2);
    const __m256d low =
        _mm256_add_pd(_mm256_sub_pd(Set(1.0), _mm256_div_pd(z, Set(3.0))),
                      _mm256_mul_pd(z2, _mm256_sub_pd(Set(1.0 / 5.0), _mm256_div_pd(z, Set(7.0)))));
    const __m256d high = _mm256_add_pd(_mm256_sub_pd(Set(1.0 / 9.0), _mm256_div_pd(z, Set(11.0))),
                                       _mm256_mul_pd(z2, Set(1.0 / 13.0)));
    const __m256d series = _mm256_mul_pd(r, _mm256_add_pd(low, _mm256_mul_pd(z4, high)));
    const __m256d a = _mm256_add_pd(atanC, series);
    return _mm256_blendv_pd(a, _mm256_sub_pd(Set(1.5707963267948966), a), inverted);
}

AVX2 inline __m256d Abs(__m256d v) {
    return _mm256_andnot_pd(Set(-0.0), v);
}

// The truncation of every value within `margin` of v, in `out`; the lanes where it is one
// number and |v| is well inside the int range are set in the returned mask.
AVX2 inline __m256d SureTrunc4(__m256d v, __m256d margin, __m128i& out) {
    const __m128i lo = _mm256_cvttpd_epi32(_mm256_sub_pd(v, margin));
    const __m128i hi = _mm256_cvttpd_epi32(_mm256_add_pd(v, margin));
    const __m128i same = _mm_cmpeq_epi32(lo, hi);
    out = lo;
    const __m256d sure = _mm256_castsi256_pd(_mm256_cvtepi32_epi64(same));
    return _mm256_and_pd(sure, _mm256_cmp_pd(Abs(v), Set(1e9), _CMP_LT_OQ));
}

// Four ints as Project has them: each stored as a float, then widened for the products.
AVX2 inline __m256d Load(const int* p) {
    return _mm256_cvtps_pd(_mm_cvtepi32_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
}

// One coordinate of the camera transform: ((x a + y b) + z c) + 1 d, left to right, each
// product and sum in double, stored as a float.
AVX2 inline __m256d Row(__m256d x, __m256d y, __m256d z, __m256d a, __m256d b, __m256d c,
                        __m256d d) {
    return StoreF4(_mm256_add_pd(
        _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(x, a), _mm256_mul_pd(y, b)), _mm256_mul_pd(z, c)),
        d));
}

// The camera transform of four points at a time, as Project makes the camera point: the
// rows of the matrix, then the depth with the distance added and stored as a float.
struct CameraRows {
    __m256d m00, m01, m02, m10, m11, m12, m20, m21, m22, m30, m31, m32, distance;

    AVX2 explicit CameraRows(const CViewTransform& t) {
        const auto& m = t.m_fMatrix;
        m00 = Set(m[0][0]), m01 = Set(m[0][1]), m02 = Set(m[0][2]);
        m10 = Set(m[1][0]), m11 = Set(m[1][1]), m12 = Set(m[1][2]);
        m20 = Set(m[2][0]), m21 = Set(m[2][1]), m22 = Set(m[2][2]);
        m30 = Set(m[3][0]), m31 = Set(m[3][1]), m32 = Set(m[3][2]);
        distance = Set(static_cast<double>(t.m_nDistance));
    }
    AVX2 void Point(const int* x, const int* y, const int* z, __m256d& X, __m256d& Y,
                    __m256d& Z) const {
        const __m256d x0 = Load(x), y0 = Load(y), z0 = Load(z);
        X = Row(x0, y0, z0, m00, m10, m20, m30);
        Y = Row(x0, y0, z0, m01, m11, m21, m31);
        Z = StoreF4(_mm256_add_pd(distance, Row(x0, y0, z0, m02, m12, m22, m32)));
    }
};

AVX2 void ProjectManyAvx2(const CViewTransform& t, const int* x, const int* y, const int* z,
                          std::size_t n, int* sx, int* sy, bool* inFront) {
    const CameraRows camera(t);
    const double zoomValue = static_cast<double>(t.m_nZoom);
    const __m256d zoom = Set(zoomValue);
    const __m128i centreX = _mm_set1_epi32(t.m_nCenterX);
    const __m128i centreY = _mm_set1_epi32(t.m_nCenterY);
    const int kind = t.m_nKind;
    const bool cylinder = kind == PK_CYL_HORIZONTAL || kind == PK_CYL_VERTICAL;
    const __m256d sphereMargin = Set(zoomValue * 8e-6 + 1e-6);
    const __m256d angleMargin = Set(zoomValue * 4e-7 + 1e-6);

    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        __m256d X, Y, Z;
        camera.Point(x + i, y + i, z + i, X, Y, Z);

        // As in ProjectFast: only finite coordinates of moderate size.
        const __m256d huge = Set(1e30);
        const __m256d moderate =
            _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(Abs(X), huge, _CMP_LT_OQ),
                                        _mm256_cmp_pd(Abs(Y), huge, _CMP_LT_OQ)),
                          _mm256_cmp_pd(Abs(Z), huge, _CMP_LT_OQ));
        __m256d sure;
        __m128i ox, oy;
        if (cylinder) {
            const bool horizontal = kind == PK_CYL_HORIZONTAL;
            const __m256d across = horizontal ? X : Y;
            const __m256d along = horizontal ? Y : X;
            const __m256d far = _mm256_mul_pd(Set(1e6), Z);
            sure = _mm256_and_pd(_mm256_cmp_pd(Z, _mm256_setzero_pd(), _CMP_GT_OQ),
                                 _mm256_and_pd(_mm256_cmp_pd(Abs(across), far, _CMP_LE_OQ),
                                               _mm256_cmp_pd(Abs(along), far, _CMP_LE_OQ)));
            const __m256d r =
                _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(across, across), _mm256_mul_pd(Z, Z)));
            const __m256d sign = _mm256_and_pd(across, Set(-0.0));
            const __m256d angle = _mm256_or_pd(Atan4(_mm256_div_pd(Abs(across), Z)), sign);
            const __m256d height = _mm256_div_pd(along, r);
            const __m256d heightMargin = _mm256_add_pd(
                _mm256_mul_pd(zoom,
                              _mm256_add_pd(_mm256_mul_pd(Abs(height), Set(5e-7)), Set(1e-9))),
                Set(1e-6));
            __m128i a, h;
            sure = _mm256_and_pd(sure, SureTrunc4(_mm256_mul_pd(zoom, angle), angleMargin, a));
            sure = _mm256_and_pd(sure, SureTrunc4(_mm256_mul_pd(zoom, height), heightMargin, h));
            ox = horizontal ? a : h;
            oy = horizontal ? h : a;
        } else {
            const __m256d d =
                _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(X, X), _mm256_mul_pd(Y, Y)));
            sure = _mm256_and_pd(
                _mm256_cmp_pd(Z, _mm256_setzero_pd(), _CMP_GT_OQ),
                _mm256_and_pd(_mm256_cmp_pd(d, _mm256_mul_pd(Set(1e-6), Z), _CMP_GT_OQ),
                              _mm256_cmp_pd(d, _mm256_mul_pd(Set(1e6), Z), _CMP_LE_OQ)));
            const __m256d s = _mm256_div_pd(d, Z);
            __m256d rho;
            if (kind == PK_SPH_EQUIDISTANT) {
                rho = _mm256_mul_pd(zoom, Atan4(s));
            } else {
                const __m256d q = _mm256_sqrt_pd(_mm256_add_pd(Set(1.0), _mm256_mul_pd(s, s)));
                if (kind == PK_SPH_EQUAL_AREA)
                    rho = _mm256_div_pd(_mm256_mul_pd(_mm256_mul_pd(Set(2.0), zoom), s),
                                        _mm256_sqrt_pd(_mm256_mul_pd(_mm256_mul_pd(Set(2.0), q),
                                                                     _mm256_add_pd(q, Set(1.0)))));
                else
                    rho = _mm256_div_pd(_mm256_mul_pd(zoom, s), q);
            }
            const __m256d scale = _mm256_div_pd(rho, d);
            sure = _mm256_and_pd(sure, SureTrunc4(_mm256_mul_pd(X, scale), sphereMargin, ox));
            sure = _mm256_and_pd(sure, SureTrunc4(_mm256_mul_pd(Y, scale), sphereMargin, oy));
        }
        sure = _mm256_and_pd(sure, moderate);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sx + i), _mm_add_epi32(centreX, ox));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sy + i), _mm_sub_epi32(centreY, oy));
        const int sureLanes = _mm256_movemask_pd(sure);
        for (int lane = 0; lane < 4; ++lane) {
            const std::size_t k = i + static_cast<std::size_t>(lane);
            if (sureLanes & (1 << lane))
                inFront[k] = true;
            else
                inFront[k] = t.ProjectFast(x[k], y[k], z[k], sx[k], sy[k]);
        }
    }
    for (; i < n; ++i)
        inFront[i] = t.ProjectFast(x[i], y[i], z[i], sx[i], sy[i]);
}

// Linear perspective four points at a time: Project's own steps, each in double precision
// from the stored floats, so every lane whose offsets fit an int is Project's pixel.
AVX2 void ProjectLinearAvx2(const CViewTransform& t, const int* x, const int* y, const int* z,
                            std::size_t n, int* sx, int* sy, bool* inFront) {
    const CameraRows camera(t);
    const __m256d zoom = Set(static_cast<double>(t.m_nZoom));
    const __m128i centreX = _mm_set1_epi32(t.m_nCenterX);
    const __m128i centreY = _mm_set1_epi32(t.m_nCenterY);
    // Offsets below this truncate the same in the vector conversion and in TruncToInt.
    const __m256d intRange = Set(2147483647.0);
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        __m256d X, Y, Z;
        camera.Point(x + i, y + i, z + i, X, Y, Z);
        const __m256d q = _mm256_add_pd(_mm256_div_pd(Z, zoom), Set(1.0));
        const __m256d ox = _mm256_div_pd(X, q), oy = _mm256_div_pd(Y, q);
        const __m256d sure = _mm256_and_pd(_mm256_cmp_pd(Abs(ox), intRange, _CMP_LT_OQ),
                                           _mm256_cmp_pd(Abs(oy), intRange, _CMP_LT_OQ));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sx + i),
                         _mm_add_epi32(centreX, _mm256_cvttpd_epi32(ox)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sy + i),
                         _mm_sub_epi32(centreY, _mm256_cvttpd_epi32(oy)));
        const int sureLanes = _mm256_movemask_pd(sure);
        const int frontLanes =
            _mm256_movemask_pd(_mm256_cmp_pd(Z, _mm256_setzero_pd(), _CMP_GT_OQ));
        for (int lane = 0; lane < 4; ++lane) {
            const std::size_t k = i + static_cast<std::size_t>(lane);
            if (sureLanes & (1 << lane))
                inFront[k] = (frontLanes >> lane) & 1;
            else
                inFront[k] = t.Project(x[k], y[k], z[k], sx[k], sy[k]);
        }
    }
    for (; i < n; ++i)
        inFront[i] = t.Project(x[i], y[i], z[i], sx[i], sy[i]);
}

bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

#endif

} // namespace

void CViewTransform::ProjectMany(const int* x, const int* y, const int* z, std::size_t n, int* sx,
                                 int* sy, bool* inFront) const {
    const bool curved = m_nKind >= PK_CYL_HORIZONTAL && m_nKind <= PK_SPH_ORTHOGRAPHIC &&
                        m_nZoom > 0 && m_nZoom <= (1 << 20);
#ifdef VIDORAMA_HAVE_AVX2_PATH
    if (curved && HasAvx2()) {
        ProjectManyAvx2(*this, x, y, z, n, sx, sy, inFront);
        return;
    }
    if (m_nKind == PK_LINEAR && HasAvx2()) {
        ProjectLinearAvx2(*this, x, y, z, n, sx, sy, inFront);
        return;
    }
#endif
    (void)curved;
    for (std::size_t i = 0; i < n; ++i)
        inFront[i] = ProjectFast(x[i], y[i], z[i], sx[i], sy[i]);
}
