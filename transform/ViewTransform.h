// The camera matrix, the screen centre and the six projections of a model point.
#pragma once

#include <cstddef>
#include <cstdint>

// Projection kinds as stored in the camera state and the transform.
enum ProjectionKind : int {
    PK_LINEAR = 0,
    PK_CYL_HORIZONTAL = 1,
    PK_CYL_VERTICAL = 2,
    PK_SPH_EQUIDISTANT = 3,
    PK_SPH_EQUAL_AREA = 4,
    PK_SPH_ORTHOGRAPHIC = 5,
};

// The single-precision value nearest 3.141592 (0x40490FD8), three units in the last place
// below the float nearest pi. Its half is the float nearest 1.570796 (0x3FC90FD8).
constexpr float PROJ_PI = 3.141592f;
constexpr float PROJ_HALF_PI = static_cast<float>(static_cast<double>(PROJ_PI) / 2.0);

class CViewTransform {
public:
    CViewTransform();
    virtual ~CViewTransform() = default;

    void SetIdentity();
    void Translate(int dx, int dy, int dz);
    void RotateZ(float a); // radians
    void RotateX(float a); // radians
    void TransformPoint(float& x, float& y, float& z, float& w) const;

    // Screen point of a model point; returns whether the point lies in front of the camera.
    bool Project(int x, int y, int z, int& sx, int& sy) const;
    // The same screen point and answer as Project, much faster under the curved projections:
    // the pixel is found from the exact geometry and checked to lie far enough from a pixel
    // boundary that Project's single-precision steps cannot move it across; where it does not,
    // Project itself is asked.
    bool ProjectFast(int x, int y, int z, int& sx, int& sy) const;
    // ProjectFast for n points at once, four at a time where the processor can.
    void ProjectMany(const int* x, const int* y, const int* z, std::size_t n, int* sx, int* sy,
                     bool* inFront) const;

    float m_fMatrix[4][4];
    int m_nCenterX; // screen pixels
    int m_nCenterY; // screen pixels, y down
    int m_nDistance;
    int m_nKind;
    int m_nZoom;

private:
    void MultiplyRight(const float a[4][4]);
};

extern CViewTransform g_viewTransform;
