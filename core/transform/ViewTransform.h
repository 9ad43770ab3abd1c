// The camera matrix, the screen centre and the eight projections of a model point.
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
    PK_EQUIRECTANGULAR = 6, // the whole sphere: azimuth and elevation as x and y
    PK_STEREOGRAPHIC = 7,   // nearly the whole sphere, from the point opposite the view
    PK_FISHEYE_LENS = 8,    // a calibrated fisheye lens (FisheyeLens), up to its field's edge
    PK_FISHEYE_FULL = 9,    // equidistant up to the whole sphere (m_dFisheyeReach)
};

// The fisheye model OpenCV calibrates (cv::fisheye, Kannala and Brandt's): focal lengths and
// principal point in pixels of the image (x right, y down), and the coefficients of
// theta_d = theta (1 + k1 theta^2 + k2 theta^4 + k3 theta^6 + k4 theta^8), theta the angle
// from the optical axis. A point at (x, y) / z lies at (fx theta_d x / r + cx, fy theta_d
// y / r + cy), r = |(x, y)|.
struct FisheyeLens {
    double fx = 0.0, fy = 0.0, cx = 0.0, cy = 0.0;
    double k[4] = {0.0, 0.0, 0.0, 0.0};
    double edge = 1.5707963267948966; // FisheyeMaxTheta, kept once the lens is set
    // Past 90 degrees the lens sees behind the eye, and is drawn as the panoramas are.
    bool SeesBehind() const { return edge > 1.5707963267948966; }
    bool operator==(const FisheyeLens&) const = default;
};

// theta_d of a lens at theta, and its slope there.
double FisheyeDistorted(const FisheyeLens& lens, double theta);
double FisheyeSlope(const FisheyeLens& lens, double theta);
// The field's edge: the largest angle, at most 180 degrees, up to which theta_d grows (beyond
// it a lens model no longer says where a direction lies).
double FisheyeMaxTheta(const FisheyeLens& lens);
// The image point (pixels, x right and y down, before any truncation) of a camera-space point
// (x right, y up, z ahead) under `lens`; a direction past the field's edge (`lens.edge`) is
// put on the edge, and so is any point behind the eye when the field ends within 90 degrees.
// A point on the axis behind the eye takes `poleDirection` (radians from the image's right
// toward its top).
void FisheyeImagePoint(const FisheyeLens& lens, double X, double Y, double Z, double& u, double& v,
                       double poleDirection = 0.0);

// The kinds that see behind the eye: their edges and faces are traced with their cuts (and
// kind 8 with a lens wider than 180 degrees: CViewTransform::SeesBehind).
inline bool IsPanoramaKind(int kind) {
    return kind == PK_EQUIRECTANGULAR || kind == PK_STEREOGRAPHIC || kind == PK_FISHEYE_FULL;
}
// Of those, the kinds measured about the viewing axis, out to a bound circle: the direction
// straight behind the eye has no direction of its own there.
inline bool IsAxialPanoramaKind(int kind) {
    return kind == PK_STEREOGRAPHIC || kind == PK_FISHEYE_FULL;
}

// Kinds 6 and 7 measure their angles against the double-precision pi.
constexpr double PANORAMA_PI = 3.141592653589793;
// Kind 7 shows directions up to this angle from the view direction (150 degrees); farther
// ones are put on the circle at this angle, which lies 2 * zoom * tan(75 degrees) from the
// centre, so nothing runs off toward the infinitely far image of the opposite direction.
constexpr double STEREOGRAPHIC_MAX_ANGLE = PANORAMA_PI * 5.0 / 6.0;
// tan(STEREOGRAPHIC_MAX_ANGLE / 2) = tan(75 degrees) = 2 + sqrt(3).
constexpr double STEREOGRAPHIC_MAX_TAN = 3.7320508075688772;

// Kind 9 reaches at least this far from the view direction (narrower domes are kind 3's).
constexpr double FULL_FISHEYE_MIN_REACH = PANORAMA_PI / 2.0;

// The angle of (x, y) from the x axis, -pi to pi, as kinds 6 and 7 compute it: within 4e-15
// of the true angle, and the same on every machine (no library arctangent decides a pixel).
// Signed zeros and the axes give what std::atan2 gives.
double PanoramaAtan2(double y, double x);
// PanoramaAtan2(y[k], x[k]) for k < n, many at a time where the processor can, to the bit:
// the lanes of the panoramas' pixels take their angles so.
void PanoramaAtan2Many(std::size_t n, const double* y, const double* x, double* angles);
// Spans between camera-space points a and b, la and lb their distances from the eye, one array
// per coordinate.
struct PanoramaSpans {
    const double *ax, *ay, *az, *la, *bx, *by, *bz, *lb;
};
// The points the panoramas' subdivision tries between the ends of spans k < n, where the
// bisector of the angle at the eye meets the segment, m = (a * lb + b * la) / (la + lb), and
// their distances from the eye (ml); many at a time where the processor can, to the bit.
void PanoramaMidpoints(std::size_t n, const PanoramaSpans& s, double* mx, double* my, double* mz,
                       double* ml);
// tan(theta / 2), theta the angle of (X, Y, Z) from the view direction: the radius of kind 7
// in units of 2 * zoom, before the bound. Infinite straight behind, 0 at the eye.
double StereographicTan(double X, double Y, double Z);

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
    // Under kinds 6 and 7, which see behind the camera, "in front" means seen at all: not at
    // the eye itself, and for kind 7 within its largest angle.
    bool Project(int x, int y, int z, int& sx, int& sy) const;

    // The camera-space point of a model point, exactly as Project forms it: X to the right,
    // Y up, Z the depth (the distance added), each rounded to single precision.
    void CameraPoint(int x, int y, int z, float& X, float& Y, float& Z) const;
    // The zoom of kinds 6, 7 and 9 in pixels per radian.
    double PanoramaZoom() const {
        return m_dPanoramaZoom > 0.0 ? m_dPanoramaZoom : static_cast<double>(m_nZoom);
    }
    // Kind 6's pixel of a camera-space point. A point on the seam (X = 0 behind the eye) lies
    // at azimuth `side` * pi, side +1 (the right edge, as Project puts it) or -1. A point on
    // the vertical axis through the eye has no azimuth of its own and takes `poleAzimuth`.
    void EquirectangularPixel(double X, double Y, double Z, int side, double poleAzimuth, int& sx,
                              int& sy) const;
    // Kind 7's pixel of a camera-space point. A point straight behind the eye has no direction
    // of its own and takes `poleDirection` (radians from the screen's right toward its top).
    void StereographicPixel(double X, double Y, double Z, double poleDirection, int& sx,
                            int& sy) const;
    // Kind 9's pixel: zoom * the angle from the view direction, out to the reach; the point
    // straight behind takes `poleDirection` as kind 7's does.
    void FullFisheyePixel(double X, double Y, double Z, double poleDirection, int& sx,
                          int& sy) const;
    // Kind 8's pixel, the point straight behind taking `poleDirection`.
    void LensPixel(double X, double Y, double Z, double poleDirection, int& sx, int& sy) const;
    // The pixel of whichever of kinds 7, 8 and 9 this is (see AxialBehind).
    void AxialPixel(double X, double Y, double Z, double poleDirection, int& sx, int& sy) const;
    // Whether the kind sees behind the eye (IsPanoramaKind, or kind 8 with a lens that does),
    // and of those whether it is measured about the viewing axis (kinds 7, 8 and 9).
    bool SeesBehind() const {
        return IsPanoramaKind(m_nKind) || (m_nKind == PK_FISHEYE_LENS && m_lens.SeesBehind());
    }
    bool AxialBehind() const {
        return IsAxialPanoramaKind(m_nKind) || (m_nKind == PK_FISHEYE_LENS && m_lens.SeesBehind());
    }
    // Kinds 7, 8 and 9: the largest angle from the view direction shown, and the radius in
    // pixels of the circle it makes (kind 8: of the larger focal length).
    double BoundAngle() const;
    double BoundRadius() const;
    // Under kind 6 EquirectangularPixel(X[k], Y[k], Z[k], side[k], 0, ...), under kind 7
    // StereographicPixel(X[k], Y[k], Z[k], 0, ...), for k < n: the same pixels, many at a time
    // where the processor can (each lane by the same operations, to the bit).
    void PanoramaPixels(std::size_t n, const double* X, const double* Y, const double* Z,
                        const int* side, int* sx, int* sy) const;
    // The same screen point and answer as Project, much faster under the curved projections:
    // the pixel is found from the exact geometry and checked to lie far enough from a pixel
    // boundary that Project's single-precision steps cannot move it across; where it does not,
    // Project itself is asked.
    bool ProjectFast(int x, int y, int z, int& sx, int& sy) const;
    // ProjectFast for n points at once, four or eight at a time where the processor can.
    // Where `camera` is given, it gets each point's CameraPoint too, as three doubles (x, y,
    // z), made on the way at no cost beside the stores.
    void ProjectMany(const int* x, const int* y, const int* z, std::size_t n, int* sx, int* sy,
                     bool* inFront, double* camera = nullptr) const;

    float m_fMatrix[4][4];
    int m_nCenterX; // screen pixels
    int m_nCenterY; // screen pixels, y down
    int m_nDistance;
    int m_nKind;
    int m_nZoom;
    // When positive, the zoom of kinds 6 and 7, finer than the integer m_nZoom (an
    // equirectangular image exactly as wide as the whole sphere needs width / 2 pi).
    double m_dPanoramaZoom = 0.0;
    // Kind 8's lens.
    FisheyeLens m_lens;
    // Kind 9's largest angle from the view direction, FULL_FISHEYE_MIN_REACH to pi: half the
    // field across the picture's circle.
    double m_dFisheyeReach = PANORAMA_PI;

private:
    void MultiplyRight(const float a[4][4]);
    // Kinds 7 and 9: the screen point r pixels from the centre in the direction of (X, Y).
    void AtRadius(double r, double X, double Y, double poleDirection, int& sx, int& sy) const;
};

// The doubles of the vector registers ProjectMany and DecideTurns work in: 8 where the
// processor has AVX-512, 4 where it has AVX2 (eight lanes a step there too, in two registers),
// else 1. Tests lower it to reach the narrower ways on a wide processor.
int ProjectManyLanes();
void LimitProjectManyLanes(int lanes);

extern CViewTransform g_viewTransform;
