// Camera matrix products and the projection of model points in all six kinds.
#include "transform/ViewTransform.h"

#include "transform/Numeric.h"

#include <cmath>
#include <cstring>

// Builds a camera matrix from successive translations and rotations, and maps model points through
// it to screen pixels. Points are row vectors, so each new step is multiplied on the right and
// acts after those already in the matrix. Project transforms a point, adds the viewing distance to
// get its depth, then applies the formula of the current kind around the screen centre.
// Intermediate values are rounded to single precision at fixed places, which the four-lane code
// repeats, so the order of operations here matters there too.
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
    // The product needs its own array: every entry of row i reads the whole old row i, which
    // writing in place would destroy.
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
    // The offsets sit in the last row, where a point's w of 1 multiplies them.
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
    // A positive angle turns +x toward +y: at a quarter turn (1, 0, 0) becomes about (0, 1, 0).
    const float r[4][4] = {{c, s, 0.0f, 0.0f},
                           {-s, c, 0.0f, 0.0f},
                           {0.0f, 0.0f, 1.0f, 0.0f},
                           {0.0f, 0.0f, 0.0f, 1.0f}};
    MultiplyRight(r);
}

void CViewTransform::RotateX(float a) {
    const float s = StoreF(std::sin(static_cast<double>(a)));
    const float c = StoreF(std::cos(static_cast<double>(a)));
    // A positive angle turns +y toward +z.
    const float r[4][4] = {{1.0f, 0.0f, 0.0f, 0.0f},
                           {0.0f, c, s, 0.0f},
                           {0.0f, -s, c, 0.0f},
                           {0.0f, 0.0f, 0.0f, 1.0f}};
    MultiplyRight(r);
}

void CViewTransform::TransformPoint(float& x, float& y, float& z, float& w) const {
    // Copied first, since the results overwrite the arguments. Each sum stays in double and is
    // rounded once, unlike the running sum in MultiplyRight.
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
        // The divisor is 1 at depth 0 and 2 where depth equals zoom: with X = 100 and Z = zoom the
        // offset is 50 pixels. Points behind the camera still get a pixel, so callers need the
        // returned flag.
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
        // Scales the point onto the unit cylinder. The angle depends only on a ratio and survives
        // this, while the other coordinate becomes the height.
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
            // At or behind the eye plane the angle is held at a right angle. X and Y stay
            // undivided, which is harmless because phi uses only their ratio and signs.
            theta = PROJ_HALF_PI;
        }
        float phi; // azimuth from the screen's right toward its top, radians
        if (X != 0.0f) {
            phi = StoreF(std::atan(static_cast<double>(Y) / X));
            if (X < 0.0f) {
                const double absPhi = std::fabs(static_cast<double>(phi));
                // Moves the arctangent into the left half-plane: (-1, 1) gives 3/4 pi and (-1, -1)
                // gives -3/4 pi.
                phi = Y >= 0.0f ? StoreF(PROJ_PI - absPhi) : StoreF(absPhi - PROJ_PI);
            }
        } else {
            phi = Y >= 0.0f ? PROJ_HALF_PI : -PROJ_HALF_PI;
        }
        // At theta = pi/2 and zoom 100 the radius is about 157 for equidistant, 141 for equal area
        // and 100 for orthographic.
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
    default:
        // An unknown kind yields pixel (0, 0), not the centre, yet the returned flag still
        // reflects depth.
        sx = 0;
        sy = 0;
        break;
    }
    return inFront;
}
