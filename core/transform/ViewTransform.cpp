// Camera matrix products and the projection of model points in all eight kinds.
#include "transform/ViewTransform.h"

#include "transform/Numeric.h"

#include <algorithm>
#include <cmath>
#include <cstring>

CViewTransform g_viewTransform;

CViewTransform::CViewTransform()
    : m_fMatrix{}, m_nCenterX(0), m_nCenterY(0), m_nDistance(1000), m_nKind(PK_LINEAR), m_nZoom(0) {
    SetIdentity();
}

void CViewTransform::SetIdentity() {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m_fMatrix[i][j] = (i == j) ? 1.0f : 0.0f;
}

// M <- M * A, with a single-precision running sum rounded after every addition.
void CViewTransform::MultiplyRight(const float a[4][4]) {
    float result[4][4];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum = StoreF(static_cast<double>(sum) +
                             static_cast<double>(m_fMatrix[i][k]) * static_cast<double>(a[k][j]));
            result[i][j] = sum;
        }
    }
    std::memcpy(m_fMatrix, result, sizeof(result));
}

void CViewTransform::Translate(int dx, int dy, int dz) {
    const float t[4][4] = {
        {1.0f, 0.0f, 0.0f, 0.0f},
        {0.0f, 1.0f, 0.0f, 0.0f},
        {0.0f, 0.0f, 1.0f, 0.0f},
        {static_cast<float>(dx), static_cast<float>(dy), static_cast<float>(dz), 1.0f}};
    MultiplyRight(t);
}

void CViewTransform::RotateZ(float a) {
    const float s = StoreF(std::sin(static_cast<double>(a)));
    const float c = StoreF(std::cos(static_cast<double>(a)));
    const float r[4][4] = {{c, s, 0.0f, 0.0f},
                           {-s, c, 0.0f, 0.0f},
                           {0.0f, 0.0f, 1.0f, 0.0f},
                           {0.0f, 0.0f, 0.0f, 1.0f}};
    MultiplyRight(r);
}

void CViewTransform::RotateX(float a) {
    const float s = StoreF(std::sin(static_cast<double>(a)));
    const float c = StoreF(std::cos(static_cast<double>(a)));
    const float r[4][4] = {{1.0f, 0.0f, 0.0f, 0.0f},
                           {0.0f, c, s, 0.0f},
                           {0.0f, -s, c, 0.0f},
                           {0.0f, 0.0f, 0.0f, 1.0f}};
    MultiplyRight(r);
}

namespace {

// The camera transform of a point with w = 1, in line where it is used for every point.
[[gnu::always_inline]] inline void Transformed(const float (&m)[4][4], float& x, float& y,
                                               float& z) {
    const double in[4] = {x, y, z, 1.0};
    float out[3];
    for (int j = 0; j < 3; ++j)
        out[j] = StoreF(in[0] * m[0][j] + in[1] * m[1][j] + in[2] * m[2][j] + in[3] * m[3][j]);
    x = out[0];
    y = out[1];
    z = out[2];
}

} // namespace

void CViewTransform::TransformPoint(float& x, float& y, float& z, float& w) const {
    const double in[4] = {x, y, z, w};
    float out[4];
    for (int j = 0; j < 4; ++j)
        out[j] = StoreF(in[0] * m_fMatrix[0][j] + in[1] * m_fMatrix[1][j] +
                        in[2] * m_fMatrix[2][j] + in[3] * m_fMatrix[3][j]);
    x = out[0];
    y = out[1];
    z = out[2];
    w = out[3];
}

namespace {

// Angle of a point around the cylinder axis (kinds 1 and 2): the arctangent in front of
// the camera, otherwise the boundary on the side of `along`.
float CylinderAngle(float along, float depth) {
    if (depth > 0.0f)
        return StoreF(std::atan(static_cast<double>(along) / static_cast<double>(depth)));
    return along >= 0.0f ? PROJ_HALF_PI : -PROJ_HALF_PI;
}

} // namespace

namespace {

// Truncated from the principal point's whole pixel, as the other kinds truncate from the
// screen's centre: with a whole principal point and no distortion it is kind 3.
void FisheyePixel(const FisheyeLens& lens, double X, double Y, double Z, int& sx, int& sy,
                  double poleDirection = 0.0) {
    double u, v;
    FisheyeImagePoint(lens, X, Y, Z, u, v, poleDirection);
    const double ox = std::floor(lens.cx), oy = std::floor(lens.cy);
    sx = WrapAdd(TruncToInt(ox), TruncToInt(u - ox));
    sy = WrapAdd(TruncToInt(oy), TruncToInt(v - oy));
}

// Kinds 6, 7 and 9 see behind the eye: "in front" is seen at all, not at the eye itself and
// within the largest angle.
bool ProjectBehind(const CViewTransform& t, float X, float Y, float Z, int& sx, int& sy) {
    const bool atEye = X == 0.0f && Y == 0.0f && Z == 0.0f;
    switch (t.m_nKind) {
    case PK_EQUIRECTANGULAR:
        t.EquirectangularPixel(X, Y, Z, 1, 0.0, sx, sy);
        return !atEye;
    case PK_STEREOGRAPHIC:
        t.StereographicPixel(X, Y, Z, 0.0, sx, sy);
        return !atEye && StereographicTan(X, Y, Z) <= STEREOGRAPHIC_MAX_TAN;
    case PK_FISHEYE_LENS: {
        t.LensPixel(X, Y, Z, 0.0, sx, sy);
        const double n = std::sqrt(static_cast<double>(X) * X + static_cast<double>(Y) * Y);
        return !atEye && PanoramaAtan2(n, Z) <= t.BoundAngle();
    }
    default: {
        t.FullFisheyePixel(X, Y, Z, 0.0, sx, sy);
        const double n = std::sqrt(static_cast<double>(X) * X + static_cast<double>(Y) * Y);
        return !atEye && PanoramaAtan2(n, Z) <= t.BoundAngle();
    }
    }
}

} // namespace

bool CViewTransform::Project(int x, int y, int z, int& sx, int& sy) const {
    float X = static_cast<float>(x);
    float Y = static_cast<float>(y);
    float Z = static_cast<float>(z);
    float W = 1.0f;
    TransformPoint(X, Y, Z, W);
    Z = StoreF(static_cast<double>(m_nDistance) + static_cast<double>(Z)); // depth
    const bool inFront = Z > 0.0f;

    const double zoom = static_cast<double>(m_nZoom);
    switch (m_nKind) {
    case PK_LINEAR: {
        const double q = static_cast<double>(Z) / zoom + 1.0;
        sx = WrapAdd(m_nCenterX, TruncToInt(static_cast<double>(X) / q));
        sy = WrapSub(m_nCenterY, TruncToInt(static_cast<double>(Y) / q));
        break;
    }
    case PK_CYL_HORIZONTAL:
    case PK_CYL_VERTICAL: {
        const bool horizontal = m_nKind == PK_CYL_HORIZONTAL;
        const float across = horizontal ? X : Y; // the coordinate the angle is measured in
        const float r =
            StoreF(std::sqrt(static_cast<double>(across) * across + static_cast<double>(Z) * Z));
        if (r == 0.0f) {
            // On the cylinder's axis through the eye (never in front): no image exists, so the
            // point is put at the screen centre.
            sx = m_nCenterX;
            sy = m_nCenterY;
            break;
        }
        X = StoreF(static_cast<double>(X) / r);
        Y = StoreF(static_cast<double>(Y) / r);
        Z = StoreF(static_cast<double>(Z) / r);
        if (horizontal) {
            const float a = CylinderAngle(X, Z);
            sx = WrapAdd(m_nCenterX, TruncToInt(zoom * a));
            sy = WrapSub(m_nCenterY, TruncToInt(zoom * Y));
        } else {
            const float a = CylinderAngle(Y, Z);
            sx = WrapAdd(m_nCenterX, TruncToInt(zoom * X));
            sy = WrapSub(m_nCenterY, TruncToInt(zoom * a));
        }
        break;
    }
    case PK_SPH_EQUIDISTANT:
    case PK_SPH_EQUAL_AREA:
    case PK_SPH_ORTHOGRAPHIC: {
        float theta; // polar angle from the viewing axis, radians
        if (Z > 0.0f) {
            X = StoreF(static_cast<double>(X) / Z);
            Y = StoreF(static_cast<double>(Y) / Z);
            theta = StoreF(
                std::atan(std::sqrt(static_cast<double>(X) * X + static_cast<double>(Y) * Y)));
        } else {
            theta = PROJ_HALF_PI;
        }
        float phi; // azimuth from the screen's right toward its top, radians
        if (X != 0.0f) {
            phi = StoreF(std::atan(static_cast<double>(Y) / X));
            if (X < 0.0f) {
                const double absPhi = std::fabs(static_cast<double>(phi));
                phi = Y >= 0.0f ? StoreF(PROJ_PI - absPhi) : StoreF(absPhi - PROJ_PI);
            }
        } else {
            phi = Y >= 0.0f ? PROJ_HALF_PI : -PROJ_HALF_PI;
        }
        double rho; // pixels
        if (m_nKind == PK_SPH_EQUIDISTANT)
            rho = zoom * theta;
        else if (m_nKind == PK_SPH_EQUAL_AREA)
            rho = std::sin(static_cast<double>(theta) / 2.0) *
                  static_cast<double>(WrapMul(2, m_nZoom));
        else
            rho = std::sin(static_cast<double>(theta)) * zoom;
        sx = WrapAdd(m_nCenterX, TruncToInt(std::cos(static_cast<double>(phi)) * rho));
        sy = WrapSub(m_nCenterY, TruncToInt(std::sin(static_cast<double>(phi)) * rho));
        break;
    }
    case PK_FISHEYE_LENS:
        if (m_lens.SeesBehind())
            return ProjectBehind(*this, X, Y, Z, sx, sy);
        FisheyePixel(m_lens, X, Y, Z, sx, sy);
        break;
    case PK_EQUIRECTANGULAR:
    case PK_STEREOGRAPHIC:
    case PK_FISHEYE_FULL:
        return ProjectBehind(*this, X, Y, Z, sx, sy);
    default:
        sx = 0;
        sy = 0;
        break;
    }
    return inFront;
}

namespace {

// Arctangent of t >= 0 in double precision, within 3e-15 radians. With u = t or 1 / t,
// whichever is at most 1, and c the nearest quarter to u, atan(u) = atan(c) + atan(r) where
// |r| <= 0.125 and seven terms of the series suffice. r is formed without 1 / t; the choices
// are selections rather than branches, as which way they go follows the data. The series
// divides by its odd numbers where kDividedTerms, as the panoramas' angles have always been
// formed, and otherwise multiplies by their reciprocals (a term below 0.006 off by at most
// half an ulp more), for projections that only take a pixel well inside its margins: the
// whole then takes one division instead of four.
template <bool kDividedTerms = false> [[gnu::always_inline]] inline double AtanQuick(double t) {
    static constexpr double kAtanOf[5] = {0.0, 0.24497866312686414, 0.4636476090008061,
                                          0.6435011087932844, 0.7853981633974483};
    const bool inverted = t > 1.0;
    // The nearest quarter to u, by comparing t with the midpoints between quarters.
    const int k = inverted ? (t < 8.0) + (t < 8.0 / 3.0) + (t < 1.6) + (t < 8.0 / 7.0)
                           : (t > 0.125) + (t > 0.375) + (t > 0.625) + (t > 0.875);
    const double c = k * 0.25;
    // (u - c) / (1 + u c), for u = 1 / t multiplied through by t.
    const double r = inverted ? (1.0 - c * t) / (t + c) : (t - c) / (1.0 + c * t);
    // The series r - r^3/3 + ... + r^13/13 in powers of z = r^2, its terms paired so that few
    // steps wait for each other.
    const double z = r * r;
    const double z2 = z * z;
    const double z4 = z2 * z2;
    const auto over = [z](double n) { return kDividedTerms ? z / n : z * (1.0 / n); };
    const double low = (1.0 - over(3.0)) + z2 * (1.0 / 5.0 - over(7.0));
    const double high = (1.0 / 9.0 - over(11.0)) + z2 * (1.0 / 13.0);
    const double series = r * (low + z4 * high);
    const double a = kAtanOf[k] + series;
    return inverted ? 1.5707963267948966 - a : a;
}

// The truncation of every value within `margin` of v, or false when they differ.
[[gnu::always_inline]] inline bool SureTrunc(double v, double margin, std::int32_t& out) {
    const std::int32_t lo = TruncToInt(v - margin);
    if (lo != TruncToInt(v + margin))
        return false;
    out = lo;
    return true;
}

} // namespace

// Every step of Project after the camera transform rounds to single precision, so its pixel
// differs from the exact one by a bounded amount: a relative 2^-23 on each ratio, 2^-24 on each
// stored angle, and the 6.6e-7 by which PROJ_PI falls short of pi on the far side of the axis.
// Together that is below 4e-6 of the zoom (the radius never exceeds 1.6 zooms); the margins
// below are twice that. A value whose truncation is the same across its margin is therefore
// the value Project computes.
bool CViewTransform::ProjectFast(int x, int y, int z, int& sx, int& sy) const {
    if (m_nKind == PK_LINEAR || m_nZoom <= 0 || m_nZoom > (1 << 20))
        return Project(x, y, z, sx, sy);
    float X = static_cast<float>(x);
    float Y = static_cast<float>(y);
    float Z = static_cast<float>(z);
    Transformed(m_fMatrix, X, Y, Z);
    Z = StoreF(static_cast<double>(m_nDistance) + static_cast<double>(Z));
    const double zoom = static_cast<double>(m_nZoom);
    const double X_ = X, Y_ = Y, Z_ = Z;
    // NaN, infinite or huge coordinates (a camera turned by NaN, a matrix set by hand) meet
    // Project's special cases, which only Project itself reproduces.
    constexpr double kHuge = 1e30;
    if (!(std::fabs(X_) < kHuge && std::fabs(Y_) < kHuge && std::fabs(Z_) < kHuge))
        return Project(x, y, z, sx, sy);
    std::int32_t ox, oy;
    switch (m_nKind) {
    case PK_CYL_HORIZONTAL:
    case PK_CYL_VERTICAL: {
        const bool horizontal = m_nKind == PK_CYL_HORIZONTAL;
        const double across = horizontal ? X_ : Y_;
        const double along = horizontal ? Y_ : X_;
        // In front only, and away from the axis, where the ratios stay moderate.
        if (!(Z_ > 0.0 && std::fabs(across) <= 1e6 * Z_ && std::fabs(along) <= 1e6 * Z_))
            break;
        const double r = std::sqrt(across * across + Z_ * Z_);
        const double angle = across >= 0.0 ? AtanQuick(across / Z_) : -AtanQuick(-across / Z_);
        const double height = along / r; // the other coordinate on the unit cylinder
        const double angleMargin = zoom * 4e-7 + 1e-6;
        const double heightMargin = zoom * (std::fabs(height) * 5e-7 + 1e-9) + 1e-6;
        bool sure;
        if (horizontal)
            sure = SureTrunc(zoom * angle, angleMargin, ox) &&
                   SureTrunc(zoom * height, heightMargin, oy);
        else
            sure = SureTrunc(zoom * height, heightMargin, ox) &&
                   SureTrunc(zoom * angle, angleMargin, oy);
        if (!sure)
            break;
        sx = WrapAdd(m_nCenterX, ox);
        sy = WrapSub(m_nCenterY, oy);
        return true;
    }
    case PK_SPH_EQUIDISTANT:
    case PK_SPH_EQUAL_AREA:
    case PK_SPH_ORTHOGRAPHIC: {
        const double n = std::sqrt(X_ * X_ + Y_ * Y_); // distance from the viewing axis
        // In front, off the axis and short of the side: no special case of Project applies.
        if (!(Z_ > 0.0) || !(n > 1e-6 * Z_) || n > 1e6 * Z_)
            break;
        const double s = n / Z_; // tangent of the angle from the axis
        // The radius in the picture over n: rho / n, where s / n is 1 / Z.
        double scale;
        if (m_nKind == PK_SPH_EQUIDISTANT) {
            scale = zoom * AtanQuick(s) / n;
        } else {
            const double q = std::sqrt(1.0 + s * s); // 1 / cos(theta)
            if (m_nKind == PK_SPH_EQUAL_AREA)
                scale = 2.0 * zoom / (Z_ * std::sqrt(2.0 * q * (q + 1.0))); // rho: sin(theta / 2)
            else
                scale = zoom / (Z_ * q); // rho: sin(theta)
        }
        const double margin = zoom * 8e-6 + 1e-6;
        if (!SureTrunc(X_ * scale, margin, ox) || !SureTrunc(Y_ * scale, margin, oy))
            break;
        sx = WrapAdd(m_nCenterX, ox);
        sy = WrapSub(m_nCenterY, oy);
        return true;
    }
    default:
        break;
    }
    return Project(x, y, z, sx, sy);
}

double PanoramaAtan2(double y, double x) {
    if (std::isnan(x) || std::isnan(y))
        return NAN;
    const double ax = std::fabs(x), ay = std::fabs(y);
    double a; // the angle in the first quadrant
    if (ax == 0.0 && ay == 0.0)
        a = 0.0;
    else if (std::isinf(ax) && std::isinf(ay))
        a = PANORAMA_PI / 4.0;
    else if (ay <= ax)
        a = AtanQuick<true>(ay / ax);
    else
        a = PANORAMA_PI / 2.0 - AtanQuick<true>(ax / ay);
    if (std::signbit(x))
        a = PANORAMA_PI - a;
    return std::signbit(y) ? -a : a;
}

// Half-angle forms that stay exact on both sides: n / (rho + Z) in front, (rho - Z) / n
// behind, so that neither subtracts nearly equal values.
double StereographicTan(double X, double Y, double Z) {
    const double n = std::sqrt(X * X + Y * Y);
    const double rho = std::sqrt(n * n + Z * Z);
    if (Z >= 0.0)
        return rho + Z > 0.0 ? n / (rho + Z) : 0.0;
    return n > 0.0 ? (rho - Z) / n : INFINITY;
}

void CViewTransform::CameraPoint(int x, int y, int z, float& X, float& Y, float& Z) const {
    X = static_cast<float>(x);
    Y = static_cast<float>(y);
    Z = static_cast<float>(z);
    float W = 1.0f;
    TransformPoint(X, Y, Z, W);
    Z = StoreF(static_cast<double>(m_nDistance) + static_cast<double>(Z));
}

// Every step in double precision from the single-precision camera point, one truncation at
// the end: the angles come from atan2, so there is no special case in front or behind.
void CViewTransform::EquirectangularPixel(double X, double Y, double Z, int side,
                                          double poleAzimuth, int& sx, int& sy) const {
    const double zoom = PanoramaZoom();
    double azimuth;
    if (X == 0.0 && Z == 0.0)
        azimuth = poleAzimuth; // on the vertical axis (or the eye itself)
    else if (X == 0.0 && Z < 0.0)
        azimuth = side < 0 ? -PANORAMA_PI : PANORAMA_PI; // on the seam behind the eye
    else
        azimuth = PanoramaAtan2(X, Z);
    const double elevation = PanoramaAtan2(Y, std::sqrt(X * X + Z * Z));
    sx = WrapAdd(m_nCenterX, TruncToInt(zoom * azimuth));
    sy = WrapSub(m_nCenterY, TruncToInt(zoom * elevation));
}

void CViewTransform::StereographicPixel(double X, double Y, double Z, double poleDirection, int& sx,
                                        int& sy) const {
    const double zoom = PanoramaZoom();
    const double r = 2.0 * zoom * std::min(StereographicTan(X, Y, Z), STEREOGRAPHIC_MAX_TAN);
    AtRadius(r, X, Y, poleDirection, sx, sy);
}

// On the axis only the point straight behind needs a direction (in front r is 0).
void CViewTransform::AtRadius(double r, double X, double Y, double poleDirection, int& sx,
                              int& sy) const {
    const double n = std::sqrt(X * X + Y * Y); // distance from the viewing axis
    const double ux = n > 0.0 ? X / n : std::cos(poleDirection);
    const double uy = n > 0.0 ? Y / n : std::sin(poleDirection);
    sx = WrapAdd(m_nCenterX, TruncToInt(r * ux));
    sy = WrapSub(m_nCenterY, TruncToInt(r * uy));
}

// The angle from PanoramaAtan2, so that the same point gives the same pixel on every machine.
void CViewTransform::FullFisheyePixel(double X, double Y, double Z, double poleDirection, int& sx,
                                      int& sy) const {
    const double n = std::sqrt(X * X + Y * Y);
    AtRadius(PanoramaZoom() * std::min(PanoramaAtan2(n, Z), BoundAngle()), X, Y, poleDirection, sx,
             sy);
}

void CViewTransform::LensPixel(double X, double Y, double Z, double poleDirection, int& sx,
                               int& sy) const {
    FisheyePixel(m_lens, X, Y, Z, sx, sy, poleDirection);
}

void CViewTransform::AxialPixel(double X, double Y, double Z, double poleDirection, int& sx,
                                int& sy) const {
    if (m_nKind == PK_FISHEYE_FULL)
        FullFisheyePixel(X, Y, Z, poleDirection, sx, sy);
    else if (m_nKind == PK_FISHEYE_LENS)
        LensPixel(X, Y, Z, poleDirection, sx, sy);
    else
        StereographicPixel(X, Y, Z, poleDirection, sx, sy);
}

double CViewTransform::BoundAngle() const {
    if (m_nKind == PK_STEREOGRAPHIC)
        return STEREOGRAPHIC_MAX_ANGLE;
    if (m_nKind == PK_FISHEYE_LENS)
        return m_lens.edge;
    // NaN and values out of range, from a state set by hand, fall back to the whole sphere.
    return m_dFisheyeReach >= FULL_FISHEYE_MIN_REACH && m_dFisheyeReach <= PANORAMA_PI
               ? m_dFisheyeReach
               : PANORAMA_PI;
}

double CViewTransform::BoundRadius() const {
    if (m_nKind == PK_STEREOGRAPHIC)
        return 2.0 * PanoramaZoom() * STEREOGRAPHIC_MAX_TAN;
    if (m_nKind == PK_FISHEYE_LENS)
        return std::max(m_lens.fx, m_lens.fy) * FisheyeDistorted(m_lens, m_lens.edge);
    return PanoramaZoom() * BoundAngle();
}

double FisheyeDistorted(const FisheyeLens& lens, double theta) {
    const double t2 = theta * theta;
    return theta * (1.0 + t2 * (lens.k[0] + t2 * (lens.k[1] + t2 * (lens.k[2] + t2 * lens.k[3]))));
}

double FisheyeSlope(const FisheyeLens& lens, double theta) {
    const double t2 = theta * theta;
    return 1.0 +
           t2 * (3 * lens.k[0] + t2 * (5 * lens.k[1] + t2 * (7 * lens.k[2] + t2 * 9 * lens.k[3])));
}

double FisheyeMaxTheta(const FisheyeLens& lens) {
    // theta_d's slope, 1 + 3 k1 t^2 + 5 k2 t^4 + 7 k3 t^6 + 9 k4 t^8, first reaching zero, on
    // steps of pi / 8192.
    constexpr int kSteps = 8192;
    for (int i = 1; i <= kSteps; ++i) {
        const double t = PANORAMA_PI * i / kSteps;
        if (!(FisheyeSlope(lens, t) > 0.0))
            return PANORAMA_PI * (i - 1) / kSteps;
    }
    return PANORAMA_PI;
}

void FisheyeImagePoint(const FisheyeLens& lens, double X, double Y, double Z, double& u, double& v,
                       double poleDirection) {
    const double r = std::sqrt(X * X + Y * Y);
    const double edge = lens.edge;
    // The angle from PanoramaAtan2 where the lens sees behind, as the other such kinds take it.
    double theta = lens.SeesBehind() ? PanoramaAtan2(r, Z) : Z > 0.0 ? std::atan2(r, Z) : edge;
    theta = std::min(theta, edge);
    const double td = FisheyeDistorted(lens, theta);
    // Image y is down.
    const double cx = r > 0.0 ? X / r : std::cos(poleDirection);
    const double cy = r > 0.0 ? -Y / r : -std::sin(poleDirection);
    u = lens.fx * td * cx + lens.cx;
    v = lens.fy * td * cy + lens.cy;
}
