// The model's own look. A sample's colour is decided by its ray alone: the ray is tested
// against each triangle's three edge planes through the centre of projection, which is the
// same test in every projection kind, and the nearest hit along the ray wins. What differs
// between the kinds is only which samples a triangle could reach, and there a bound that
// never leaves a sample out is all that is needed: the reference tries every sample.
#include "look/ModelLook.h"

#include "look/SceneLook.h"
#include "scene/draw/FaceRules.h"
#include "scene/draw/FrameCaches.h"
#include "surface/PlainBuffer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <limits>
#include <thread>
#include <unordered_map>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr float kAmbient = 0.2f; // the share of light every face gets, turned away or not
// Triangles whose corners lie within this angle (radians) of their first corner, as seen from
// the centre of projection, are bounded by how fast the kind's picture moves near that corner.
constexpr double kNear = 0.03;
// All bits set, so it is greater than the key of any hit: a hit's upper half holds the bits of a
// positive float, which are at most 0x7F800000 even for infinity. The first hit on a sample
// therefore replaces it without a special case.
constexpr std::uint64_t kNoHit = std::numeric_limits<std::uint64_t>::max();

struct Vec3 {
    float x, y, z;
};

inline Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// sRGB-encoded bytes to linear light, and back through a table fine enough that every byte
// comes back as itself.
struct SrgbTables {
    float toLinear[256];
    std::uint8_t toSrgb[4096];
    SrgbTables() {
        for (int i = 0; i < 256; ++i) {
            const double c = i / 255.0;
            toLinear[i] =
                static_cast<float>(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
        }
        // Each entry encodes the middle of its interval, (i + 0.5) / 4096, and rounds to the
        // nearest byte.
        for (int i = 0; i < 4096; ++i) {
            const double l = (i + 0.5) / 4096.0;
            const double s = l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1.0 / 2.4) - 0.055;
            toSrgb[i] = static_cast<std::uint8_t>(std::clamp(std::lround(s * 255.0), 0L, 255L));
        }
    }
};
// Built on the first call, which may come from several workers at once, since a masked face can
// read its texture during the visibility pass. A local static is initialised once, and the other
// threads wait for it.
const SrgbTables& Srgb() {
    static const SrgbTables tables;
    return tables;
}
// Clamping first keeps the index within 0 to 4095. Byte 1 is about 0.000304 in linear light, which
// gives 1.24 + 0.5 and so entry 1; that entry encodes 0.000366, about 1.2, and rounds back to byte
// 1.
inline std::uint8_t ToSrgb(float linear) {
    const int i = static_cast<int>(std::clamp(linear, 0.0f, 1.0f) * 4095.0f + 0.5f);
    return Srgb().toSrgb[i];
}

// A positive request is taken as it stands, without the limit of 16. Otherwise the hardware's
// count is used, and the clamp turns the 0 it may report into 1.
int ThreadCount(int asked) {
    if (asked > 0)
        return asked;
    const unsigned n = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(n, 1u, 16u));
}

// Runs fn(begin, end) over [0, count) in chunks, on up to `threads` threads.
template <class Fn> void ParallelChunks(std::size_t count, std::size_t chunk, int threads, Fn fn) {
    // Rounded up, so the last chunk may be short: 10 records in chunks of 4 give [0, 4), [4, 8)
    // and [8, 10). The chunk must not be zero; a count of zero gives no chunks and fn is not
    // called.
    const std::size_t chunks = (count + chunk - 1) / chunk;
    const int used = static_cast<int>(std::min<std::size_t>(chunks, threads));
    std::atomic<std::size_t> next{0};
    // Every worker takes the next free chunk until none is left, so slow chunks do not hold up the
    // others. Relaxed order is enough for the counter because it only hands out numbers; the data
    // becomes visible to the caller when the threads are joined. fn runs on several threads at
    // once and must write to its own range or through atomics.
    const auto work = [&] {
        for (std::size_t c; (c = next.fetch_add(1, std::memory_order_relaxed)) < chunks;)
            fn(c * chunk, std::min(count, (c + 1) * chunk));
    };
    if (used <= 1) {
        work();
        return;
    }
    // Declared after the counter, so it is destroyed first: the jthread destructors join every
    // worker before the things they refer to go away. The caller works through chunks as well,
    // which is why one thread fewer is started, and all the work is done on return.
    std::vector<std::jthread> pool;
    pool.reserve(static_cast<std::size_t>(used - 1));
    for (int i = 1; i < used; ++i)
        pool.emplace_back(work);
    work();
}

// Room for exactly `n` records, not initialised.
template <class T> void Room(PlainBuffer<T>& b, std::size_t n) {
    b.Clear();
    b.Reserve(n);
    b.Resize(n);
}

// A box of the picture plane: u right of the centre, v up from it, in pixels.
struct Box {
    double u0, u1, v0, v1;
};
// Infinite sides make this the neutral start when boxes are intersected, and Cover clamps it to
// the whole picture.
constexpr Box kEverywhere{-HUGE_VAL, HUGE_VAL, -HUGE_VAL, HUGE_VAL};

// Kind 8's ray: the image point, then the angle whose theta_d it is (theta_d grows up to
// the field's edge, so Newton's steps from theta_d itself find it).
bool LensRay(const CViewTransform& t, double u, double v, double& x, double& y, double& z) {
    const FisheyeLens& lens = t.m_lens;
    // Without positive focal lengths the divisions below have no meaning. Written as negated
    // comparisons, the tests turn NaN away too.
    if (!(lens.fx > 0.0) || !(lens.fy > 0.0))
        return false;
    // u is counted from the picture's centre, so the centre is added back to get an image column
    // before the lens's own centre is taken off. The result is the image point at unit focal
    // length.
    const double px = (t.m_nCenterX + u - lens.cx) / lens.fx;
    const double py = (t.m_nCenterY - v - lens.cy) / lens.fy; // image y is down
    const double td = std::sqrt(px * px + py * py);
    if (!(td <= FisheyeDistorted(lens, lens.edge)))
        return false;
    // Each step is clamped to [0, edge], so the lens functions are not asked about angles past the
    // field. The loop ends when a step falls below 1e-15 or after 30 rounds, whichever comes
    // first.
    double th = std::min(td, lens.edge);
    for (int i = 0; i < 30; ++i) {
        const double slope = FisheyeSlope(lens, th);
        const double step = (FisheyeDistorted(lens, th) - td) / slope;
        th = std::clamp(th - step, 0.0, lens.edge);
        if (std::fabs(step) < 1e-15)
            break;
    }
    // Splits the sine of the angle in the proportions of px and py, which makes the direction unit
    // length. At td = 0 the quotient would be 0 / 0, so the ray is the axis itself. The sign of py
    // turns over because the camera's y points up.
    const double s = std::sin(th);
    x = td > 0.0 ? s * px / td : 0.0;
    y = td > 0.0 ? -s * py / td : 0.0;
    z = std::cos(th);
    return true;
}

// The angle from the axis at radius rho of the azimuthal kinds 3, 4, 5, 7 and 9; false past
// their field.
bool AzimuthalAngle(const CViewTransform& t, double rho, double& theta) {
    // PictureRay has already refused a zoom that is not positive, so dividing by it is sound here;
    // the panorama zoom is tested in the cases that divide by it.
    const double zoom = t.m_nZoom, zp = t.PanoramaZoom();
    switch (t.m_nKind) {
    case PK_SPH_EQUIDISTANT:
        theta = rho / zoom;
        return theta <= kPi / 2;
    case PK_SPH_EQUAL_AREA: {
        // Inverts rho = 2 * zoom * sin(theta / 2). The limit sqrt(0.5) is sin(45 degrees), so the
        // picture ends at 90 degrees from the axis, at a radius of about 1.414 * zoom, and asin
        // stays well within its domain.
        const double s = rho / (2.0 * zoom);
        if (s > std::sqrt(0.5))
            return false;
        theta = 2.0 * std::asin(s);
        return true;
    }
    case PK_SPH_ORTHOGRAPHIC:
        // Radius zoom is 90 degrees from the axis; testing it first also keeps the argument of
        // asin at or below 1.
        if (rho > zoom)
            return false;
        theta = std::asin(rho / zoom);
        return true;
    case PK_STEREOGRAPHIC:
        if (!(zp > 0.0))
            return false;
        theta = 2.0 * std::atan(rho / (2.0 * zp));
        return theta <= STEREOGRAPHIC_MAX_ANGLE;
    case PK_FISHEYE_FULL:
        if (!(zp > 0.0))
            return false;
        theta = rho / zp;
        return theta <= t.BoundAngle();
    default:
        return false;
    }
}

} // namespace

void LookSamplePosition(int k, int n, double& x, double& y) {
    // A single sample sits in the middle of the pixel. With n = 4 the first three samples are
    // (0.125, 0.5), (0.375, 0.118) and (0.625, 0.736): x moves on by a quarter, and y keeps the
    // fraction of 0.5 + k * 0.618.
    if (n <= 1) {
        x = y = 0.5;
        return;
    }
    // Stratified across, spread by the golden ratio down: no two samples share a row or a
    // column, for any count.
    x = (k + 0.5) / n;
    const double g = 0.5 + k * 0.6180339887498949;
    y = g - std::floor(g);
}

// Turns a picture point, in pixels right of and up from the centre, into a direction in camera
// axes; false means the kind shows nothing there. This is the inverse of the projection in
// ProjectVertex, and the two must change together, or the boxes built from projected vertices
// would miss samples that the rays hit.
bool PictureRay(const CViewTransform& t, double u, double v, float d[3]) {
    const double zoom = t.m_nKind == kLookCubeFace ? t.PanoramaZoom() : t.m_nZoom;
    if (!(zoom > 0.0))
        return false;
    const double zp = t.PanoramaZoom();
    double x, y, z;
    const double rho = std::sqrt(u * u + v * v);
    double theta = 0.0;
    switch (t.m_nKind) {
    case PK_LINEAR:
        // Left at this length on purpose of the hit test: with z equal to zoom, a multiple of
        // exactly 1 reaches the plane of the eye, which is what Hit compares against.
        x = u, y = v, z = zoom;
        break;
    case kLookCubeFace:
        x = u, y = v, z = zp;
        break;
    case PK_CYL_HORIZONTAL: {
        // u is an arc on a cylinder of radius zoom, so u / zoom is the angle around it, while v /
        // zoom is the height on the unit cylinder. The direction is therefore longer than 1 away
        // from the horizon. Only the front half turn, 90 degrees to each side, is shown.
        const double a = u / zoom;
        if (std::fabs(a) > kPi / 2)
            return false;
        x = std::sin(a), y = v / zoom, z = std::cos(a);
        break;
    }
    case PK_CYL_VERTICAL: {
        const double a = v / zoom;
        if (std::fabs(a) > kPi / 2)
            return false;
        x = u / zoom, y = std::sin(a), z = std::cos(a);
        break;
    }
    case PK_EQUIRECTANGULAR: {
        const double az = u / zp, el = v / zp;
        if (!(zp > 0.0) || std::fabs(az) > kPi || std::fabs(el) > kPi / 2)
            return false;
        x = std::cos(el) * std::sin(az), y = std::sin(el), z = std::cos(el) * std::cos(az);
        break;
    }
    case PK_FISHEYE_LENS:
        if (!LensRay(t, u, v, x, y, z))
            return false;
        break;
    default: {
        if (!AzimuthalAngle(t, rho, theta))
            return false;
        // theta is the angle from the axis, and u / rho and v / rho give the bearing around it. At
        // rho = 0 there is no bearing and the ray runs along the axis.
        const double s = std::sin(theta);
        x = rho > 0.0 ? s * u / rho : 0.0;
        y = rho > 0.0 ? s * v / rho : 0.0;
        z = std::cos(theta);
        break;
    }
    }
    d[0] = static_cast<float>(x);
    d[1] = static_cast<float>(y);
    d[2] = static_cast<float>(z);
    return true;
}

// What the look keeps between frames: the rays (they follow from the kind, zoom, size and
// sample count alone, with kind 8's lens and kind 9's reach), the depth buffer's storage and
// the corner normals.
struct LookCaches {
    // Holds what PictureRay's answers depend on. A new setting that changes a ray must be added
    // here as well, or the rays of the former setting would be reused. The defaults match no real
    // frame, which has at least one sample, so the first frame builds its rays.
    struct RayKey {
        int kind = -1, zoom = 0, w = 0, h = 0, n = 0, cx = 0, cy = 0;
        double zp = 0.0, reach = 0.0;
        FisheyeLens lens;
        bool operator==(const RayKey&) const = default;
    } rayKey;
    // Fresh memory is first touched by the threads that fill it, in parallel: on a virtual
    // machine clearing a page costs as much as writing it.
    PlainBuffer<float> rays; // 3 per sample; zero where the kind shows nothing
    // One per sample: the bits of the hit's distance in the upper half, the triangle's id, 2 *
    // face + half, in the lower. Positive floats sort the same way as their bits, so the smallest
    // key is the nearest hit, and at equal distance the lower id wins whatever the order of the
    // threads.
    PlainBuffer<std::uint64_t> keys;
    PlainBuffer<float> normals; // 12 per face
    // Set once the normals are made and not cleared by later frames, so they hold only as long as
    // the scene's faces and vertices stay as they were.
    bool normalsReady = false;
    // Per vertex, this frame.
    PlainBuffer<Vec3> p;    // from the centre of projection
    // A zero vector marks a vertex at the centre of projection, which has no direction. The linear
    // kind and the cube face leave this unfilled.
    PlainBuffer<Vec3> dir;  // unit direction (curved kinds)
    PlainBuffer<float> f;   // picture point, u and v
    // In the linear kind and the cube face this is only a flag, 1 in front of the eye and 0
    // otherwise; Bound's functions for those kinds read it as such.
    PlainBuffer<float> lip; // pixels per radian near the vertex; 0: no quick bound
};

namespace {

// Everything one frame works with.
class LookFrame {
public:
    LookFrame(QImage& image, CScena& scene, const CViewTransform& t, const LookFrameOptions& o,
              LookCaches& caches)
        : m_image(image), m_scene(scene), m_t(t), m_o(o), m_c(caches),
          m_threads(ThreadCount(o.threads)) {
        // Zero or less asks for the image's own size, and larger sizes are cut to it, so that no
        // row is written past its end.
        m_w = o.width > 0 ? std::min(o.width, image.width()) : image.width();
        m_h = o.height > 0 ? std::min(o.height, image.height()) : image.height();
        // Bounds the count by the size of m_sx and m_sy, and ensures at least one sample to
        // average.
        m_n = std::clamp(o.samples, 1, kMaxLookSamples);
        m_cx = t.m_nCenterX;
        m_cy = t.m_nCenterY;
        m_zoom = t.m_nZoom;
        m_kind = t.m_nKind;
        for (int k = 0; k < m_n; ++k)
            LookSamplePosition(k, m_n, m_sx[k], m_sy[k]);
        m_look = scene.m_look.get();
    }

    // Runs the frame in its required order: rays and cleared keys first, then the vertices, then
    // visibility, which reads all three, and shading last. Each parallel step ends with its
    // threads joined, so the next one sees finished data. The keys are cleared even when there are
    // no faces, since shading reads them to find the background.
    void Draw() {
        CollectModel();
        PrepareRays();
        const std::size_t samples = std::size_t(m_w) * m_h * m_n;
        Room(m_c.keys, samples);
        ParallelChunks(samples, 1 << 16, m_threads, [&](std::size_t b, std::size_t e) {
            std::fill(m_c.keys.Data() + b, m_c.keys.Data() + e, kNoHit);
        });
        if (m_faceCount > 0) {
            ProjectVertices();
            // Normals belong to the model and not to the view, so turning or zooming reuses them.
            if (!m_c.normalsReady) {
                ComputeCornerNormals(m_scene, m_c.normals);
                m_c.normalsReady = true;
            }
            ParallelChunks(m_faceCount, 2048, m_threads, [&](std::size_t b, std::size_t e) {
                for (std::size_t i = b; i < e; ++i)
                    VisibilityOfFace(i);
            });
        }
        // May follow visibility because the mask test there uses only the alpha of faces that have
        // a material, and neither the object colour nor the light enters into that.
        PrepareShading();
        ParallelChunks(static_cast<std::size_t>(m_h), 4, m_threads,
                       [&](std::size_t b, std::size_t e) {
                           for (std::size_t y = b; y < e; ++y)
                               ShadeRow(static_cast<int>(y));
                       });
    }

private:
    void CollectModel() {
        // With surfaces off the face count stays 0, so Draw skips projection and visibility and
        // every pixel shows the background.
        if (m_scene.m_bSurface == 0)
            return;
        std::size_t count = 0;
        // When the vertices lie in one block, a vertex's number is its distance from the block's
        // start. Otherwise the linked list is walked and a map from pointer to number is filled in
        // list order.
        m_block = m_scene.VertexBlock(count);
        if (m_block) {
            m_vertexCount = count;
        } else {
            for (Vertex* v = m_scene.m_pVertices; v; v = v->pNext)
                m_index.emplace(v, m_vertexCount++);
        }
        m_faceBlock = m_scene.FaceBlock(m_faceCount);
        if (!m_faceBlock) {
            for (Face* f = m_scene.m_pFaces; f; f = f->pNext)
                m_faces.push_back(f);
            m_faceCount = m_faces.size();
        }
    }
    const Face& FaceAt(std::size_t i) const { return m_faceBlock ? m_faceBlock[i] : *m_faces[i]; }
    // Every corner must belong to the scene's block or list: the subtraction needs a pointer into
    // that block, and at() throws for a vertex the map does not hold.
    std::uint32_t IndexOf(const Vertex* v) const {
        if (m_block)
            return static_cast<std::uint32_t>(v - m_block);
        return static_cast<std::uint32_t>(m_index.at(v));
    }
    const Vertex& VertexAt(std::size_t i, const std::vector<const Vertex*>& list) const {
        return m_block ? m_block[i] : *list[i];
    }

    void PrepareRays() {
        const LookCaches::RayKey key{
            m_kind,    m_zoom, m_w, m_h, m_n, m_cx, m_cy, m_t.PanoramaZoom(), m_t.m_dFisheyeReach,
            m_t.m_lens};
        // The rays are the same for all models and viewing angles, so a frame that only turns the
        // model skips this work.
        if (key == m_c.rayKey && !m_c.rays.Empty())
            return;
        Room(m_c.rays, std::size_t(m_w) * m_h * m_n * 3);
        ParallelChunks(static_cast<std::size_t>(m_h), 8, m_threads,
                       [&](std::size_t b, std::size_t e) {
                           for (std::size_t y = b; y < e; ++y)
                               for (int x = 0; x < m_w; ++x)
                                   for (int k = 0; k < m_n; ++k) {
                                       // Rows count downwards and v upwards, hence the
                                       // subtraction. With the centre at (100, 100) and one
                                       // sample, pixel (100, 99) gets u = 0.5 and v = 0.5.
                                       const double u = x + m_sx[k] - m_cx;
                                       const double v = m_cy - (double(y) + m_sy[k]);
                                       float* d = &m_c.rays[3 * SampleIndex(x, int(y), k)];
                                       // A zero ray makes all three edge values zero in Hit, which
                                       // refuses a zero sum, so these samples keep kNoHit and show
                                       // the background.
                                       if (!PictureRay(m_t, u, v, d))
                                           d[0] = d[1] = d[2] = 0.0f;
                                   }
                       });
        // Stored last, so the key never describes rays that have not been filled.
        m_c.rayKey = key;
    }
    // The samples of a pixel lie together, then the pixels of a row, then the rows. With 10
    // columns and 4 samples, sample 3 of pixel (2, 1) is (10 + 2) * 4 + 3 = 51. The key buffer and
    // the rays, at three floats per sample, share this order.
    std::size_t SampleIndex(int x, int y, int k) const {
        return (std::size_t(y) * m_w + x) * m_n + k;
    }

    void ProjectVertices() {
        std::vector<const Vertex*> list;
        if (!m_block) {
            list.resize(m_vertexCount);
            // Turns the map around into an array by number, so that each worker can walk its range
            // directly.
            for (const auto& [v, i] : m_index)
                list[i] = v;
        }
        Room(m_c.p, m_vertexCount);
        Room(m_c.dir, m_vertexCount);
        Room(m_c.f, 2 * m_vertexCount);
        Room(m_c.lip, m_vertexCount);
        ParallelChunks(m_vertexCount, 8192, m_threads, [&](std::size_t b, std::size_t e) {
            for (std::size_t i = b; i < e; ++i)
                ProjectVertex(i, VertexAt(i, list));
        });
    }

    void ProjectVertex(std::size_t i, const Vertex& vx) {
        float X, Y, Z;
        m_t.CameraPoint(vx.x, vx.y, vx.z, X, Y, Z);
        const double zoom = m_zoom, zp = m_t.PanoramaZoom();
        if (m_kind == kLookCubeFace) {
            // The eye itself is the centre of projection here. For Z at or below zero the
            // divisions give nothing usable, but the flag is then 0 and BoundCubeFace does not
            // read the picture point.
            m_c.p[i] = {X, Y, Z};
            m_c.f[2 * i] = static_cast<float>(zp * X / Z);
            m_c.f[2 * i + 1] = static_cast<float>(zp * Y / Z);
            m_c.lip[i] = Z > 0.0f ? 1.0f : 0.0f; // in front of the eye
            return;
        }
        if (m_kind == PK_LINEAR) {
            // The centre of projection lies zoom behind the eye, so depth is counted from there.
            // With zoom 500, a point at X = 100, Z = 500 has pz = 1000 and lands at u = 50, while
            // a point in the eye's plane keeps its X and Y as they are.
            const float pz = Z + static_cast<float>(m_zoom);
            m_c.p[i] = {X, Y, pz};
            m_c.f[2 * i] = static_cast<float>(zoom * X / pz);
            m_c.f[2 * i + 1] = static_cast<float>(zoom * Y / pz);
            m_c.lip[i] = Z > 0.0f ? 1.0f : 0.0f; // in front of the camera
            return;
        }
        m_c.p[i] = {X, Y, Z};
        const double len = std::sqrt(double(X) * X + double(Y) * Y + double(Z) * Z);
        // No direction can be made from a zero length. The zero direction sends triangles that use
        // this vertex to the fallback in BoundCap, which tries the whole picture.
        if (!(len > 0.0)) {
            m_c.dir[i] = {0, 0, 0};
            m_c.lip[i] = 0.0f;
            m_c.f[2 * i] = m_c.f[2 * i + 1] = 0.0f;
            return;
        }
        const double x = X / len, y = Y / len, z = Z / len;
        m_c.dir[i] = {float(x), float(y), float(z)};
        double u = 0, v = 0, lip = 0;
        // Finds the angle around the axis and the elevation, and sets lip when a quick bound holds
        // for everything within kNear of the point. Near the poles, or where that neighbourhood
        // could cross the seam behind the viewer, lip stays 0 and Bound goes without this corner.
        // Returns the cosine at the steepest elevation in the neighbourhood, where the stretch is
        // greatest.
        const auto cylinder = [&](double across, double along, double depth, double scale,
                                  double& angleOut, double& heightOut) {
            const double el = std::asin(std::clamp(along, -1.0, 1.0));
            const double az = std::atan2(across, depth);
            const double elm = std::fabs(el) + kNear;
            angleOut = scale * az;
            const double c = std::cos(elm);
            // Across, the angle grows by 1 / cos(el) per radian; up, the tangent by 1 / cos^2.
            if (elm < 1.45 && std::fabs(az) + kNear / c < kPi)
                lip = scale / (c * c);
            heightOut = el;
            return c;
        };
        switch (m_kind) {
        case PK_CYL_HORIZONTAL: {
            double el;
            cylinder(x, y, z, zoom, u, el);
            v = zoom * std::tan(el);
            break;
        }
        case PK_CYL_VERTICAL: {
            double el;
            // The vertical cylinder is the horizontal one with x and y exchanged, on the way in
            // and on the way out.
            cylinder(y, x, z, zoom, v, el);
            u = zoom * std::tan(el);
            break;
        }
        case PK_EQUIRECTANGULAR: {
            double el;
            const double c = cylinder(x, y, z, zp, u, el);
            v = zp * el;
            if (lip > 0.0)
                lip = zp / c; // the azimuth's 1 / cos(el), the elevation's 1
            break;
        }
        default:
            if (!AzimuthalPoint(i, x, y, z, u, v, lip))
                return;
            break;
        }
        m_c.f[2 * i] = static_cast<float>(u);
        m_c.f[2 * i + 1] = static_cast<float>(v);
        m_c.lip[i] = static_cast<float>(lip);
    }

    // The azimuthal kinds 3, 4, 5, 7, 8 and 9: the picture point (u, v) and the pixels per
    // radian near it of the unit direction (x, y, z); false where kind 8 stored them itself.
    bool AzimuthalPoint(std::size_t i, double x, double y, double z, double& u, double& v,
                        double& lip) {
        const double zoom = m_zoom, zp = m_t.PanoramaZoom();
        const double theta = std::atan2(std::sqrt(x * x + y * y), z);
        // The stretch is judged at the far end of the kNear neighbourhood, because in the curved
        // kinds whose stretch grows with the angle it is greatest there.
        const double thm = theta + kNear;
        const double n = std::sqrt(x * x + y * y);
        // On the axis itself there is no bearing, so (1, 0) stands in and avoids dividing by zero.
        const double cx = n > 0 ? x / n : 1.0, cy = n > 0 ? y / n : 0.0;
        double rho = 0;
        switch (m_kind) {
        case PK_SPH_EQUIDISTANT:
        case PK_FISHEYE_FULL: { // kind 9 in the panoramas' zoom
            const double scale = m_kind == PK_FISHEYE_FULL ? zp : zoom;
            rho = scale * theta;
            // Along the radius the picture grows by scale per radian, around the axis by scale *
            // theta / sin(theta), which is the larger. At theta = 1.0 this takes 1.03 / sin(1.03),
            // about 1.2 times the scale. Past 2.8 the sine nears zero and the quick bound is given
            // up.
            lip = thm < 2.8 ? scale * std::max(1.0, thm / std::sin(thm)) : 0.0;
            break;
        }
        case PK_SPH_EQUAL_AREA:
            rho = 2.0 * zoom * std::sin(theta / 2);
            // The radius grows by zoom * cos(theta / 2) per radian and the circle around the axis
            // by zoom / cos(theta / 2), so the second bounds both.
            lip = thm < 2.8 ? zoom / std::cos(thm / 2) : 0.0;
            break;
        case PK_SPH_ORTHOGRAPHIC:
            rho = zoom * n;
            // Looking straight down on the sphere never stretches it by more than zoom, so no
            // limit on the angle is needed.
            lip = zoom;
            break;
        case PK_FISHEYE_LENS:
            ProjectLensVertex(i, theta, thm, cx, cy);
            return false;
        default: // stereographic
            rho = 2.0 * zp * std::tan(theta / 2);
            // This projection stretches equally in all directions, so one value serves for the
            // radius and for the circle around the axis.
            lip = thm < 2.8 ? zp / (std::cos(thm / 2) * std::cos(thm / 2)) : 0.0;
            break;
        }
        u = rho * cx;
        v = rho * cy;
        return true;
    }

    // Kind 8 is anisotropic and off centre: the point itself, and the larger focal length
    // times the larger of the radial and the tangential stretch near it.
    void ProjectLensVertex(std::size_t i, double theta, double thm, double cx, double cy) {
        const FisheyeLens& lens = m_t.m_lens;
        // Angles past the edge are held at the edge. The point stored for them is not used as a
        // bound, because lip is then 0 as well.
        const double td = FisheyeDistorted(lens, std::min(theta, lens.edge));
        m_c.f[2 * i] = static_cast<float>(lens.fx * td * cx + lens.cx - m_cx);
        m_c.f[2 * i + 1] = static_cast<float>(lens.fy * td * cy + m_cy - lens.cy);
        // The stretch around the axis, with 1 in place of a quotient whose sine is all but zero.
        const auto stretch = [&](double t) {
            return t > 1e-9 ? FisheyeDistorted(lens, t) / std::sin(t) : 1.0;
        };
        // Takes the larger of both stretches at the vertex's angle and at the far end of its
        // neighbourhood; the factor 1.05 below leaves room above these two readings.
        const double most = std::max(
            {FisheyeSlope(lens, theta), FisheyeSlope(lens, thm), stretch(theta), stretch(thm)});
        m_c.lip[i] =
            thm < lens.edge ? static_cast<float>(1.05 * std::max(lens.fx, lens.fy) * most) : 0.0f;
    }

    // The boxes of the picture a triangle's samples lie in: at most two (a panorama's seam).
    int Bound(std::uint32_t a, std::uint32_t b, std::uint32_t c, Box out[2]) const {
        // The reference gives every triangle the whole picture, so a difference between its image
        // and the usual one points to a bound that is too small.
        if (m_o.reference) {
            out[0] = kEverywhere;
            return 1;
        }
        if (m_kind == PK_LINEAR)
            return BoundLinear(a, b, c, out);
        if (m_kind == kLookCubeFace)
            return BoundCubeFace(a, b, c, out);
        const Vec3 &da = m_c.dir[a], &db = m_c.dir[b], &dc = m_c.dir[c];
        // Every point of the triangle lies within the picture's reach of each corner; the
        // three boxes of reach overlap in little more than the triangle.
        const std::uint32_t v[3] = {a, b, c};
        const Vec3* d[3] = {&da, &db, &dc};
        const auto chord = [](const Vec3& p, const Vec3& q) {
            const double x = double(p.x) - q.x, y = double(p.y) - q.y, z = double(p.z) - q.z;
            return std::sqrt(x * x + y * y + z * z);
        };
        const double ab = chord(da, db), bc = chord(db, dc), ca = chord(dc, da);
        // For each corner, the distance to the farther of the other two, which limits how far from
        // that corner the triangle extends.
        const double far[3] = {std::max(ab, ca), std::max(ab, bc), std::max(bc, ca)};
        Box box = kEverywhere;
        bool any = false;
        for (int k = 0; k < 3; ++k) {
            const double lip = m_c.lip[v[k]];
            const Vec3& dk = *d[k];
            // A corner helps only when it has a stretch and both other corners lie within kNear of
            // it, the range its stretch was worked out for. The others are passed over, which
            // leaves the box wider but still correct.
            if (!(lip > 0.0) || !(far[k] < kNear) || (dk.x == 0 && dk.y == 0 && dk.z == 0))
                continue;
            // The angle is at most 0.1 % more than the chord this close.
            const double r = lip * far[k] * 1.001 + 0.02;
            // The radius r is in pixels: with lip 500 and a farthest chord of 0.01 it is 5.005
            // plus the margin of 0.02, so about 5.03 to each side of the corner's picture point.
            const double u = m_c.f[2 * v[k]], w = m_c.f[2 * v[k] + 1];
            box = {std::max(box.u0, u - r), std::min(box.u1, u + r), std::max(box.v0, w - r),
                   std::min(box.v1, w + r)};
            any = true;
        }
        // Boxes that do not overlap mean that no sample can be hit, and the comparison then
        // returns 0 boxes. Without one usable corner the slower bound around the whole triangle
        // takes over.
        if (any) {
            out[0] = box;
            return box.u0 <= box.u1 && box.v0 <= box.v1;
        }
        return BoundCap(da, db, dc, out);
    }

    // A face of a cube map sees from the eye: a triangle wholly in front is bounded by its
    // corners' projections; one reaching behind the eye's plane has an unbounded image.
    int BoundCubeFace(std::uint32_t a, std::uint32_t b, std::uint32_t c, Box out[1]) const {
        const std::uint32_t v[3] = {a, b, c};
        int front = 0;
        for (const std::uint32_t i : v)
            front += m_c.lip[i] > 0.0f;
        // With all three corners behind the eye's plane the whole triangle is behind it and can be
        // skipped.
        if (front == 0)
            return 0;
        if (front < 3) {
            out[0] = kEverywhere;
            return 1;
        }
        double u0 = HUGE_VAL, u1 = -HUGE_VAL, v0 = HUGE_VAL, v1 = -HUGE_VAL;
        for (const std::uint32_t i : v) {
            u0 = std::min(u0, double(m_c.f[2 * i])), u1 = std::max(u1, double(m_c.f[2 * i]));
            v0 = std::min(v0, double(m_c.f[2 * i + 1])),
            v1 = std::max(v1, double(m_c.f[2 * i + 1]));
        }
        const double e =
            0.02 + 1e-5 * (std::fabs(u0) + std::fabs(u1) + std::fabs(v0) + std::fabs(v1));
        out[0] = {u0 - e, u1 + e, v0 - e, v1 + e};
        return 1;
    }

    int BoundLinear(std::uint32_t a, std::uint32_t b, std::uint32_t c, Box out[1]) const {
        const std::uint32_t v[3] = {a, b, c};
        double u0 = HUGE_VAL, u1 = -HUGE_VAL, v0 = HUGE_VAL, v1 = -HUGE_VAL;
        // Widens the running box; starting from inverted infinities, the first point sets all four
        // sides.
        const auto add = [&](double u, double w) {
            u0 = std::min(u0, u), u1 = std::max(u1, u);
            v0 = std::min(v0, w), v1 = std::max(v1, w);
        };
        int front = 0;
        for (int k = 0; k < 3; ++k)
            front += m_c.lip[v[k]] > 0.0f;
        if (front == 0)
            return 0;
        const double zoom = m_zoom;
        // Walks the sides of the triangle and adds the corners of the part in front of the eye:
        // each front corner, and the point where a side passes through the eye's plane. The
        // picture of that part is a convex polygon, so the box of its corners contains it.
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t i = v[k], j = v[(k + 1) % 3];
            const bool fi = m_c.lip[i] > 0.0f, fj = m_c.lip[j] > 0.0f;
            if (fi)
                add(m_c.f[2 * i], m_c.f[2 * i + 1]);
            if (fi != fj) {
                // Where the side crosses the plane of the eye, seen from `zoom` behind it.
                const Vec3 &p = m_c.p[i], &q = m_c.p[j];
                // The share of the side up to the crossing: from depth 600 to 400 with zoom 500 it
                // is (500 - 600) / (400 - 600) = 0.5. At depth zoom the projection's factor zoom /
                // pz is 1, so the crossing's x and y are already its picture point.
                const double s = (zoom - p.z) / (double(q.z) - p.z);
                add(p.x + s * (double(q.x) - p.x), p.y + s * (double(q.y) - p.y));
            }
        }
        // Room for rounding: a fixed part and one that grows with the coordinates, since floats
        // are coarser there. A box from -1000 to 1000 by -500 to 500 gets 0.02 + 0.03 = 0.05
        // pixels.
        const double e =
            0.02 + 1e-5 * (std::fabs(u0) + std::fabs(u1) + std::fabs(v0) + std::fabs(v1));
        out[0] = {u0 - e, u1 + e, v0 - e, v1 + e};
        return 1;
    }

    // The triangle lies within the circle of the sphere around its middle direction through
    // its farthest corner; that circle is mapped exactly, or the whole picture is tried.
    int BoundCap(const Vec3& da, const Vec3& db, const Vec3& dc, Box out[2]) const {
        double c[3] = {double(da.x) + db.x + dc.x, double(da.y) + db.y + dc.y,
                       double(da.z) + db.z + dc.z};
        const double len = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
        const bool someAtEye = (da.x == 0 && da.y == 0 && da.z == 0) ||
                               (db.x == 0 && db.y == 0 && db.z == 0) ||
                               (dc.x == 0 && dc.y == 0 && dc.z == 0);
        // A corner at the centre of projection has no direction, and directions that cancel out
        // have no middle; neither leaves a circle to work with.
        if (someAtEye || !(len > 1e-9)) {
            out[0] = kEverywhere;
            return 1;
        }
        for (double& x : c)
            x /= len;
        const auto cosTo = [&](const Vec3& d) { return c[0] * d.x + c[1] * d.y + c[2] * d.z; };
        // The smallest cosine belongs to the farthest corner. A circle of less than 90 degrees is
        // convex on the sphere, so once it holds the three corners it holds the triangle between
        // them.
        const double cosR = std::min({cosTo(da), cosTo(db), cosTo(dc)});
        // 0.2 is the cosine of about 78 degrees. A triangle reaching farther than that from its
        // middle is tried on every sample instead.
        if (cosR < 0.2) {
            out[0] = kEverywhere;
            return 1;
        }
        // min keeps rounding from pushing the argument of acos above 1, and the small addition
        // makes up for rounding in the angle.
        const double r = std::acos(std::min(1.0, cosR)) + 1e-5;
        const double zoom = m_zoom, zp = m_t.PanoramaZoom();
        switch (m_kind) {
        case PK_CYL_HORIZONTAL:
            return BoundCylinder(c[0], c[1], c[2], r, zoom, false, out);
        case PK_CYL_VERTICAL:
            return BoundCylinder(c[1], c[0], c[2], r, zoom, true, out);
        case PK_EQUIRECTANGULAR:
            return BoundEquirectangular(c, r, zp, out);
        default:
            return BoundAzimuthal(c, r, out);
        }
    }

    // Kinds 1 and 2: the angle around the axis and the tangent of the height above its plane.
    int BoundCylinder(double across, double along, double depth, double r, double zoom,
                      bool swapped, Box out[2]) const {
        const double el = std::asin(std::clamp(along, -1.0, 1.0));
        const double lo = el - r, hi = el + r;
        // When the circle reaches a pole the tangent has no bound, so that side of the box is left
        // open.
        const double h0 = lo <= -kPi / 2 + 1e-9 ? -HUGE_VAL : zoom * std::tan(lo);
        const double h1 = hi >= kPi / 2 - 1e-9 ? HUGE_VAL : zoom * std::tan(hi);
        double a0 = -kPi / 2, a1 = kPi / 2;
        int count = 0;
        // Cuts the range of angles to the half turn that is shown and drops it if nothing remains,
        // so the function can return 0. Swapped puts the angle on v and the tangent on u, for the
        // vertical cylinder.
        const auto pushBox = [&](double x0, double x1) {
            x0 = std::max(x0, -kPi / 2), x1 = std::min(x1, kPi / 2);
            if (x0 > x1)
                return;
            const double e = 0.02;
            out[count++] = swapped ? Box{h0 - e, h1 + e, zoom * x0 - e, zoom * x1 + e}
                                   : Box{zoom * x0 - e, zoom * x1 + e, h0 - e, h1 + e};
        };
        // A circle that contains a pole covers every angle around the axis, and the formula for
        // beta below does not apply to it.
        if (h0 == -HUGE_VAL || h1 == HUGE_VAL) {
            pushBox(a0, a1);
            return count;
        }
        const double az = std::atan2(across, depth);
        // Half the width of the circle in angle around the axis, which grows towards the poles: at
        // elevation 60 degrees a radius of 10 degrees gives asin(0.1736 / 0.5), about 20.3 degrees
        // to each side.
        const double beta = std::asin(std::min(1.0, std::sin(r) / std::cos(el)));
        a0 = az - beta, a1 = az + beta;
        pushBox(a0, a1);
        if (a0 < -kPi)
            pushBox(a0 + 2 * kPi, a1 + 2 * kPi);
        else if (a1 > kPi)
            pushBox(a0 - 2 * kPi, a1 - 2 * kPi);
        return count;
    }

    int BoundEquirectangular(const double c[3], double r, double zp, Box out[2]) const {
        const double el = std::asin(std::clamp(c[1], -1.0, 1.0));
        const double lo = std::max(el - r, -kPi / 2), hi = std::min(el + r, kPi / 2);
        const double e = 0.02;
        const double v0 = zp * lo - e, v1 = zp * hi + e;
        // At a pole every azimuth meets, so the box spans the full width of the panorama.
        if (el - r <= -kPi / 2 || el + r >= kPi / 2) {
            out[0] = {-zp * kPi - e, zp * kPi + e, v0, v1};
            return 1;
        }
        const double az = std::atan2(c[0], c[2]);
        const double beta = std::asin(std::min(1.0, std::sin(r) / std::cos(el)));
        int count = 0;
        const auto pushBox = [&](double x0, double x1) {
            x0 = std::max(x0, -kPi), x1 = std::min(x1, kPi);
            if (x0 <= x1)
                out[count++] = {zp * x0 - e, zp * x1 + e, v0, v1};
        };
        // A circle across the seam behind the viewer is seen at both ends of the picture. Azimuth
        // 170 degrees with beta 20 runs from 150 to 190: the first box keeps 150 to 180, and the
        // same range less a full turn gives the second, -180 to -170.
        pushBox(az - beta, az + beta);
        if (az - beta < -kPi)
            pushBox(az - beta + 2 * kPi, az + beta + 2 * kPi);
        else if (az + beta > kPi)
            pushBox(az - beta - 2 * kPi, az + beta - 2 * kPi);
        return count;
    }

    // Kinds 3, 4, 5, 7, 8 and 9: a ring sector around the centre of the picture.
    int BoundAzimuthal(const double c[3], double r, Box out[1]) const {
        const bool lens = m_kind == PK_FISHEYE_LENS;
        const FisheyeLens& l = m_t.m_lens;
        // The greatest angle from the axis that the kind shows; it must agree with the limits in
        // AzimuthalAngle and LensRay, or samples near the rim would be left out.
        const double field = m_kind == PK_STEREOGRAPHIC || m_kind == PK_FISHEYE_FULL
                                 ? m_t.BoundAngle()
                             : lens ? l.edge
                                    : kPi / 2;
        // The lens's picture is stretched by its two focal lengths about its principal point.
        const double ku = lens ? l.fx : 1.0, kv = lens ? l.fy : 1.0;
        const double du = lens ? l.cx - m_cx : 0.0, dv = lens ? m_cy - l.cy : 0.0;
        const double theta = std::acos(std::clamp(c[2], -1.0, 1.0));
        const double lo = std::max(0.0, theta - r), hi = std::min(theta + r, field);
        // The whole circle lies outside the field, so none of its points is in the picture.
        if (lo > field)
            return 0;
        const double zoom = m_zoom, zp = m_t.PanoramaZoom();
        // The picture's radius at an angle from the axis, by the same formulas as the projection
        // of a vertex. It grows with the angle up to the field's edge, so lo and hi give the inner
        // and outer radius.
        const auto radius = [&](double th) {
            switch (m_kind) {
            case PK_SPH_EQUIDISTANT:
                return zoom * th;
            case PK_SPH_EQUAL_AREA:
                return 2.0 * zoom * std::sin(th / 2);
            case PK_SPH_ORTHOGRAPHIC:
                return zoom * std::sin(th);
            case PK_FISHEYE_LENS:
                return FisheyeDistorted(l, th);
            case PK_FISHEYE_FULL:
                return zp * th;
            default:
                return 2.0 * zp * std::tan(th / 2);
            }
        };
        const double rho0 = radius(lo), rho1 = radius(hi);
        const double e = 0.02 + 1e-6 * rho1 * std::max(ku, kv);
        // A circle that contains the axis, or the direction opposite to it, surrounds it on all
        // sides, so the box is that of the whole disc out to rho1.
        if (theta <= r || theta + r >= kPi) {
            out[0] = {du - ku * rho1 - e, du + ku * rho1 + e, dv - kv * rho1 - e,
                      dv + kv * rho1 + e};
            return 1;
        }
        // Half the range of bearings seen from the axis, found as the cylinders find their angle,
        // with the sine of the distance from the axis in place of cos(el).
        const double beta = std::asin(std::min(1.0, std::sin(r) / std::sin(theta)));
        const double phi = std::atan2(c[1], c[0]);
        const double p0 = phi - beta, span = 2 * beta;
        double u0 = HUGE_VAL, u1 = -HUGE_VAL, v0 = HUGE_VAL, v1 = -HUGE_VAL;
        const auto add = [&](double rho, double a) {
            const double u = du + ku * rho * std::cos(a), v = dv + kv * rho * std::sin(a);
            u0 = std::min(u0, u), u1 = std::max(u1, u), v0 = std::min(v0, v), v1 = std::max(v1, v);
        };
        // The four corners of the sector; the extremes that remain can lie only on the outer arc,
        // because the inner arc curves into the sector.
        add(rho0, p0), add(rho0, p0 + span), add(rho1, p0), add(rho1, p0 + span);
        // A circle is farthest right, up, left and down at multiples of 90 degrees, which count
        // only if the sector includes them. For a sector from 80 to 100 degrees, 90 lies 10 past
        // its start and is added, while 0 lies 280 past it and is not.
        for (int q = 0; q < 4; ++q) {
            const double a = q * kPi / 2;
            double from = std::fmod(a - p0, 2 * kPi);
            if (from < 0)
                from += 2 * kPi;
            if (from <= span)
                add(rho1, a);
        }
        out[0] = {u0 - e, u1 + e, v0 - e, v1 + e};
        return 1;
    }

    struct Triangle {
        Vec3 p[3];
        Vec3 n[3]; // the edge planes through the centre of projection, opposite each corner
        float det;
    };
    // det is the triple product of the corners. It is zero when the triangle's plane passes
    // through the centre of projection, so that it is seen edge on; such a triangle, or one that
    // overflows, is reported as not drawable.
    static bool SetUp(const Vec3& a, const Vec3& b, const Vec3& c, Triangle& t) {
        t.p[0] = a, t.p[1] = b, t.p[2] = c;
        t.n[0] = Cross(b, c);
        t.n[1] = Cross(c, a);
        t.n[2] = Cross(a, b);
        t.det = Dot(a, t.n[0]);
        return t.det != 0.0f && std::isfinite(t.det);
    }
    // The ray's distance to the triangle in units of its direction's length, when it hits;
    // `e` the three edge values (their shares are the hit's barycentric coordinates).
    bool Hit(const Triangle& t, const float* d, float e[3], float& along) const {
        const Vec3 dv{d[0], d[1], d[2]};
        e[0] = Dot(dv, t.n[0]);
        e[1] = Dot(dv, t.n[1]);
        e[2] = Dot(dv, t.n[2]);
        // All three of one sign means that the ray passes inside the edges; accepting both signs
        // shows the triangle from either side. Zero counts as inside, so a ray along a shared edge
        // hits both neighbours and leaves no gap.
        const bool inside = (e[0] >= 0.0f && e[1] >= 0.0f && e[2] >= 0.0f) ||
                            (e[0] <= 0.0f && e[1] <= 0.0f && e[2] <= 0.0f);
        if (!inside)
            return false;
        // Zero for a ray of no length and for one that lies in the planes of all the edges;
        // dividing by it would give no distance.
        const float sum = e[0] + e[1] + e[2];
        if (sum == 0.0f)
            return false;
        // For corners (0, 0, 2), (1, 0, 2), (0, 1, 2) and the ray (0.1, 0.2, 1), det is 2 and the
        // edge values are 0.4, 0.2 and 0.4. Their sum is 1, so along is 2 and the hit is (0.2,
        // 0.4, 2), which is also the corners weighted by those values.
        along = t.det / sum;
        // In linear perspective the rays start `zoom` behind the eye, where nothing is seen.
        return m_kind == PK_LINEAR ? along > 1.0f : along > 0.0f;
    }

    void Corners(std::size_t face, int half, std::uint32_t v[3], int corner[3]) const {
        const Face& f = FaceAt(face);
        const Vertex* c[4] = {f.pV0, f.pV1, f.pV2, f.pV3};
        // A quad is cut along the diagonal from corner 0 to corner 2. The corner numbers are
        // returned beside the vertex numbers because normals, texture coordinates and file
        // vertices are stored per corner of the face. Half 1 may be asked for only when the face
        // has a fourth corner.
        static constexpr int kHalves[2][3] = {{0, 1, 2}, {0, 2, 3}};
        for (int k = 0; k < 3; ++k) {
            corner[k] = kHalves[half][k];
            v[k] = IndexOf(c[corner[k]]);
        }
    }

    void VisibilityOfFace(std::size_t face) {
        const int halves = FaceAt(face).pV3 ? 2 : 1;
        const int material = MaterialOf(face);
        // MaterialOf returns a number only when m_look exists and holds that material, so the
        // index needs no further test.
        const bool mask = material >= 0 && m_look->materials[std::size_t(material)].alphaMode == 1;
        for (int half = 0; half < halves; ++half) {
            std::uint32_t v[3];
            int corner[3];
            Corners(face, half, v, corner);
            Triangle tri;
            if (!SetUp(m_c.p[v[0]], m_c.p[v[1]], m_c.p[v[2]], tri))
                continue;
            Box boxes[2];
            const int count = Bound(v[0], v[1], v[2], boxes);
            // Face 5's second half is 11; shading gets the face back with id >> 1 and the half
            // with id & 1. The id has 32 bits, so the face number must stay below 2^31.
            const std::uint32_t id = static_cast<std::uint32_t>(2 * face + std::size_t(half));
            // Two boxes may overlap; a sample tried twice gives the same key and is left as it
            // was.
            for (int b = 0; b < count; ++b)
                Cover(tri, boxes[b], id, mask ? &corner[0] : nullptr, face);
        }
    }

    void Cover(const Triangle& tri, const Box& box, std::uint32_t id, const int* maskCorners,
               std::size_t face) {
        // Limits the value before the conversion, because turning an infinite or too large double
        // into an int is undefined. The negated comparison sends NaN to the lower limit.
        const auto clampTo = [](double x, int lo, int hi) {
            if (!(x > lo))
                return lo;
            if (!(x < hi))
                return hi;
            return static_cast<int>(x);
        };
        // A pixel's samples lie between x and x + 1, hence the 1 taken off: a left side at 10.3
        // gives ceil(9.3) = 10, the pixel that contains it. The limits differ for the two ends, 0
        // to m_w and -1 to m_w - 1, so that a box beside the picture leaves an empty loop.
        const int x0 = clampTo(std::ceil(box.u0 + m_cx - 1.0), 0, m_w);
        const int x1 = clampTo(std::floor(box.u1 + m_cx), -1, m_w - 1);
        const int y0 = clampTo(std::ceil(m_cy - box.v1 - 1.0), 0, m_h);
        const int y1 = clampTo(std::floor(m_cy - box.v0), -1, m_h - 1);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                for (int k = 0; k < m_n; ++k) {
                    const double u = x + m_sx[k] - m_cx, v = m_cy - (y + m_sy[k]);
                    // The pixel range is rounded outwards, so samples of the border pixels can
                    // still lie outside the box; this is cheaper than the hit test.
                    if (u < box.u0 || u > box.u1 || v < box.v0 || v > box.v1)
                        continue;
                    const std::size_t s = SampleIndex(x, y, k);
                    float e[3], along;
                    if (!Hit(tri, &m_c.rays[3 * s], e, along))
                        continue;
                    const std::uint64_t key =
                        std::uint64_t{std::bit_cast<std::uint32_t>(along)} << 32 | id;
                    // Workers on different triangles may reach the same sample. The key carries
                    // the whole result in one value, so relaxed order is enough, and the smallest
                    // key remains whichever thread comes first.
                    std::atomic_ref<std::uint64_t> slot(m_c.keys[s]);
                    std::uint64_t seen = slot.load(std::memory_order_relaxed);
                    // Tested before the mask, so that a texture is read only for a hit that would
                    // be nearer than the one already there.
                    if (key >= seen)
                        continue;
                    if (maskCorners && MaskedAway(face, maskCorners, e))
                        continue;
                    // A failed exchange loads the current key into seen, so the loop goes on only
                    // while this hit is still nearer, and ends when it is stored or another thread
                    // has stored a nearer one.
                    while (key < seen &&
                           !slot.compare_exchange_weak(seen, key, std::memory_order_relaxed)) {
                    }
                }
    }

    // Gives -1 for a scene without a look, a face past the end of the list, or a number that names
    // no material; callers need only test the sign.
    int MaterialOf(std::size_t face) const {
        if (!m_look || m_look->faceMaterial.size() <= face)
            return -1;
        const int m = m_look->faceMaterial[face];
        return m >= 0 && std::size_t(m) < m_look->materials.size() ? m : -1;
    }

    // What the shading needs, fixed for the frame.
    void PrepareShading() {
        const SrgbTables& s = Srgb();
        const COLORREF pen = PenColour(m_scene.m_nColour);
        // A COLORREF keeps red in its lowest byte, then green, then blue.
        m_object[0] = s.toLinear[pen & 0xFF];
        m_object[1] = s.toLinear[(pen >> 8) & 0xFF];
        m_object[2] = s.toLinear[(pen >> 16) & 0xFF];
        const float bg = m_scene.m_nBackground ? 1.0f : 0.0f;
        m_background[0] = m_background[1] = m_background[2] = bg;
        // The light's direction in the model's axes; from the camera, its viewing axis.
        double l[3] = {0, 0, 0};
        // Plus and minus of an axis share one vector because ShadeSample takes the absolute value
        // of the cosine, so the sign would change nothing.
        switch (m_scene.m_nLight) {
        case LK_FROM_PLUS_X:
        case LK_FROM_MINUS_X:
            l[0] = 1;
            break;
        case LK_FROM_PLUS_Y:
        case LK_FROM_MINUS_Y:
            l[1] = 1;
            break;
        case LK_FROM_PLUS_Z:
        case LK_FROM_MINUS_Z:
            l[2] = 1;
            break;
        default:
            // The matrix's third column is the viewing axis written in model axes, the same frame
            // as the normals. A light given in the options takes its place.
            for (int k = 0; k < 3; ++k)
                l[k] = m_o.cameraLight ? m_o.cameraLight[k] : m_t.m_fMatrix[k][2];
            break;
        }
        const double len = std::sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]);
        // A direction of zero length falls back to (0, 0, 1), which keeps the division out.
        for (int k = 0; k < 3; ++k)
            m_light[k] = static_cast<float>(len > 0 ? l[k] / len : (k == 2));
    }

    void ShadeRow(int y) {
        auto* row = reinterpret_cast<std::uint32_t*>(m_image.scanLine(y));
        for (int x = 0; x < m_w; ++x) {
            float acc[3] = {0, 0, 0};
            for (int k = 0; k < m_n; ++k) {
                const std::size_t s = SampleIndex(x, y, k);
                const std::uint64_t key = m_c.keys[s];
                float rgb[3];
                if (key == kNoHit)
                    std::copy_n(m_background, 3, rgb);
                else
                    ShadeSample(static_cast<std::uint32_t>(key), &m_c.rays[3 * s], rgb);
                for (int c = 0; c < 3; ++c)
                    acc[c] += rgb[c];
            }
            // Samples are averaged in linear light and encoded only afterwards: a pixel half white
            // and half black averages 0.5, which becomes byte 188 and not 128.
            const float inv = 1.0f / static_cast<float>(m_n);
            // Writes alpha 255, red, green and blue from the highest byte down, so the image must
            // have 32-bit pixels in that layout.
            row[x] = 0xFF000000u | std::uint32_t{ToSrgb(acc[0] * inv)} << 16 |
                     std::uint32_t{ToSrgb(acc[1] * inv)} << 8 | ToSrgb(acc[2] * inv);
            if (m_o.depth || m_o.normals)
                DepthAndNormal(x, y);
        }
    }

    // Barycentric coordinates of the ray's hit on triangle `id`.
    void HitShares(std::uint32_t id, const float* d, std::uint32_t v[3], int corner[3],
                   float w[3]) const {
        Corners(id >> 1, static_cast<int>(id & 1), v, corner);
        Triangle tri;
        SetUp(m_c.p[v[0]], m_c.p[v[1]], m_c.p[v[2]], tri);
        float e[3], along;
        if (!Hit(tri, d, e, along)) {
            // Only a hit is ever stored; its values are found again the same way.
            w[0] = w[1] = w[2] = 1.0f / 3.0f;
            return;
        }
        // Hit has refused a zero sum, and dividing by it cancels the sign of the winding, so the
        // shares are not negative and add up to 1.
        const float sum = e[0] + e[1] + e[2];
        for (int k = 0; k < 3; ++k)
            w[k] = e[k] / sum;
    }

    // The corner's file vertex, or none.
    std::uint32_t FileVertex(std::size_t face, int corner) const {
        if (!m_look || m_look->cornerVertex.size() < 4 * (face + 1))
            return std::numeric_limits<std::uint32_t>::max();
        return m_look->cornerVertex[4 * face + std::size_t(corner)];
    }

    // Texture coordinates at the hit, when every corner has them.
    bool HitUv(std::size_t face, const int corner[3], const float w[3], float uv[2]) const {
        if (!m_look || m_look->uvs.empty())
            return false;
        uv[0] = uv[1] = 0.0f;
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t fv = FileVertex(face, corner[k]);
            // Widened before doubling, so that the largest 32-bit number, which FileVertex returns
            // for none, lands past the end of the array instead of wrapping round to its start.
            if (2 * std::size_t{fv} + 1 >= m_look->uvs.size())
                return false;
            uv[0] += w[k] * m_look->uvs[2 * fv];
            uv[1] += w[k] * m_look->uvs[2 * fv + 1];
        }
        return true;
    }

    // Called only for faces with a masking material, which is why MaterialOf is used as an index
    // here without a test. The alpha compared is the finished product of material, texture, face
    // and vertex colours.
    bool MaskedAway(std::size_t face, const int corner[3], const float e[3]) const {
        const float sum = e[0] + e[1] + e[2];
        const float w[3] = {e[0] / sum, e[1] / sum, e[2] / sum};
        float rgba[4];
        Albedo(face, corner, w, rgba);
        return rgba[3] < m_look->materials[std::size_t(MaterialOf(face))].alphaCutoff;
    }

    static float Wrap(float t, std::uint8_t mode) {
        if (mode == 1)
            return std::clamp(t, 0.0f, 1.0f);
        // Mirrors every second repeat: 1.25 becomes 0.75, and -0.25 becomes first 1.75 and then
        // 0.25. The repeating mode below takes -0.25 to 0.75.
        if (mode == 2) {
            const float p = t - 2.0f * std::floor(t / 2.0f);
            return p > 1.0f ? 2.0f - p : p;
        }
        return t - std::floor(t);
    }

    // Bilinear, in linear light.
    static void SampleTexture(const LookTexture& tex, const float uv[2], float out[4]) {
        const SrgbTables& s = Srgb();
        // Texel centres lie at halves, so half a texel is taken off before splitting into a whole
        // number and a fraction. With width 4, the coordinate 0.5 gives 1.5, an equal mix of
        // texels 1 and 2.
        const float fu = Wrap(uv[0], tex.wrapS) * tex.width - 0.5f;
        const float fv = Wrap(uv[1], tex.wrapT) * tex.height - 0.5f;
        const float bu = std::floor(fu), bv = std::floor(fv);
        const float tu = fu - bu, tv = fv - bv;
        // Blending can ask for a neighbour one step outside the texture. In the repeating mode -1
        // becomes the last texel, with size added because % keeps the minus sign; the clamped and
        // mirrored modes stay on the border texel.
        const auto texelIndex = [](long i, std::uint32_t n, std::uint8_t mode) {
            const long size = static_cast<long>(n);
            if (mode == 1 || mode == 2)
                return static_cast<std::uint32_t>(std::clamp(i, 0L, size - 1));
            return static_cast<std::uint32_t>(((i % size) + size) % size);
        };
        for (int c = 0; c < 4; ++c)
            out[c] = 0.0f;
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i) {
                const std::uint32_t tx = texelIndex(long(bu) + i, tex.width, tex.wrapS);
                const std::uint32_t ty = texelIndex(long(bv) + j, tex.height, tex.wrapT);
                const std::uint32_t t = tex.texels[std::size_t{ty} * tex.width + tx];
                const float weight = (i ? tu : 1.0f - tu) * (j ? tv : 1.0f - tv);
                out[0] += weight * s.toLinear[t & 0xFF];
                out[1] += weight * s.toLinear[(t >> 8) & 0xFF];
                out[2] += weight * s.toLinear[(t >> 16) & 0xFF];
                // Alpha is a plain share and not sRGB-encoded, so it is only scaled by 255, while
                // the three colours go through the table.
                out[3] += weight * static_cast<float>(t >> 24) / 255.0f;
            }
    }

    // The surface colour at the hit, linear RGBA, before the light.
    void Albedo(std::size_t face, const int corner[3], const float w[3], float rgba[4]) const {
        const SrgbTables& s = Srgb();
        const int material = MaterialOf(face);
        if (material < 0) {
            // A face coloured by its file's vertex or face colours shows them as they are;
            // only a face with no colour of its own takes the object colour.
            const bool ownColour =
                m_look && (!m_look->colours.empty() || m_look->faceColour.size() > face);
            if (ownColour)
                std::fill_n(rgba, 3, 1.0f);
            else
                std::copy_n(m_object, 3, rgba);
            rgba[3] = 1.0f;
        } else {
            const LookMaterial& m = m_look->materials[std::size_t(material)];
            std::copy_n(m.base, 4, rgba);
            float uv[2];
            // A missing or empty texture, or a corner without coordinates, leaves the material's
            // base colour as it is.
            if (m.texture >= 0 && std::size_t(m.texture) < m_look->textures.size() &&
                m_look->textures[std::size_t(m.texture)].width > 0 && HitUv(face, corner, w, uv)) {
                float t[4];
                SampleTexture(m_look->textures[std::size_t(m.texture)], uv, t);
                for (int c = 0; c < 4; ++c)
                    rgba[c] *= t[c];
            }
        }
        // Colours from the file multiply what is there already, so material, texture, face and
        // vertex colours all take part, and white changes nothing.
        if (m_look && m_look->faceColour.size() > face) {
            const std::uint32_t fc = m_look->faceColour[face];
            rgba[0] *= s.toLinear[fc & 0xFF];
            rgba[1] *= s.toLinear[(fc >> 8) & 0xFF];
            rgba[2] *= s.toLinear[(fc >> 16) & 0xFF];
            rgba[3] *= static_cast<float>(fc >> 24) / 255.0f;
        }
        if (m_look && !m_look->colours.empty()) {
            float vc[4] = {0, 0, 0, 0};
            for (int k = 0; k < 3; ++k) {
                // A corner without a file vertex, or one past the list, counts as opaque white and
                // so leaves its share of the colour unchanged.
                const std::uint32_t fv = FileVertex(face, corner[k]);
                const std::uint32_t c =
                    fv < m_look->colours.size() ? m_look->colours[fv] : 0xFFFFFFFFu;
                vc[0] += w[k] * s.toLinear[c & 0xFF];
                vc[1] += w[k] * s.toLinear[(c >> 8) & 0xFF];
                vc[2] += w[k] * s.toLinear[(c >> 16) & 0xFF];
                vc[3] += w[k] * static_cast<float>(c >> 24) / 255.0f;
            }
            for (int c = 0; c < 4; ++c)
                rgba[c] *= vc[c];
        }
    }

    // The interpolated corner normals, turned to the face's side so that a mesh wound either
    // way shades smoothly (both sides are lit); returns its length.
    float ShadingNormal(std::size_t face, const int corner[3], const float w[3],
                        float out[3]) const {
        const Face& f = FaceAt(face);
        const float* n = &m_c.normals[12 * face];
        out[0] = out[1] = out[2] = 0.0f;
        for (int k = 0; k < 3; ++k) {
            const float* c = n + 3 * corner[k];
            // A corner normal that points against the face's nx, ny, nz is added with its sign
            // turned, so that normals of opposite sign do not cancel out. The sum is not unit
            // length; callers divide by the length returned.
            const float side = c[0] * f.nx + c[1] * f.ny + c[2] * f.nz < 0.0f ? -w[k] : w[k];
            for (int q = 0; q < 3; ++q)
                out[q] += side * c[q];
        }
        return std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
    }

    // The depth and camera-space normal of a pixel's first sample.
    void DepthAndNormal(int x, int y) const {
        const std::size_t pixel = std::size_t(y) * m_w + x;
        const std::size_t s = SampleIndex(x, y, 0);
        const std::uint64_t key = m_c.keys[s];
        float* normal = m_o.normals ? m_o.normals + 3 * pixel : nullptr;
        // Where nothing is hit the depth is infinite and the normal zero, so both buffers have a
        // value at every pixel.
        if (key == kNoHit) {
            if (m_o.depth)
                m_o.depth[pixel] = HUGE_VALF;
            if (normal)
                normal[0] = normal[1] = normal[2] = 0.0f;
            return;
        }
        const float* d = &m_c.rays[3 * s];
        const float along = std::bit_cast<float>(static_cast<std::uint32_t>(key >> 32));
        // From the eye: in linear perspective the ray starts `zoom` behind it.
        const double hx = double(along) * d[0], hy = double(along) * d[1];
        // With zoom 500, the ray (0, 0, 500) and along = 2, the hit is 1000 from the centre of
        // projection and so 500 from the eye.
        const double hz = double(along) * d[2] - (m_kind == PK_LINEAR ? m_zoom : 0);
        if (m_o.depth)
            m_o.depth[pixel] = static_cast<float>(std::sqrt(hx * hx + hy * hy + hz * hz));
        if (!normal)
            return;
        std::uint32_t v[3];
        int corner[3];
        float w[3];
        const auto id = static_cast<std::uint32_t>(key);
        HitShares(id, d, v, corner, w);
        float nm[3];
        const float len = ShadingNormal(id >> 1, corner, w, nm);
        double c[3] = {0, 0, 0};
        // Multiplies by the matrix's columns, which takes the normal from model axes into camera
        // axes.
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                c[j] += double(nm[i]) * m_t.m_fMatrix[i][j];
        const double cl = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
        // Turns the normal against the ray, so that the visible side faces the viewer for either
        // winding.
        const double toward = c[0] * d[0] + c[1] * d[1] + c[2] * d[2] > 0 ? -1.0 : 1.0;
        for (int q = 0; q < 3; ++q)
            normal[q] = len > 0.0f && cl > 0.0 ? static_cast<float>(toward * c[q] / cl) : 0.0f;
    }

    void ShadeSample(std::uint32_t id, const float* d, float rgb[3]) const {
        std::uint32_t v[3];
        int corner[3];
        float w[3];
        HitShares(id, d, v, corner, w);
        const std::size_t face = id >> 1;
        float rgba[4];
        Albedo(face, corner, w, rgba);
        // Corner normals turned to the face's side, so that a mesh wound either way shades
        // smoothly; both sides are lit.
        float nm[3];
        const float len = ShadingNormal(face, corner, w, nm);
        // The absolute cosine lights both sides of a face alike. A zero normal, as a face without
        // area may have, is shown in full light instead of dividing by zero.
        const float lambert =
            len > 0.0f
                ? std::fabs(nm[0] * m_light[0] + nm[1] * m_light[1] + nm[2] * m_light[2]) / len
                : 1.0f;
        // A cosine of 0.5 gives 0.2 + 0.8 * 0.5 = 0.6. Alpha has no part in the result: masking
        // was settled in the visibility pass, and nothing is blended.
        const float light = kAmbient + (1.0f - kAmbient) * std::min(lambert, 1.0f);
        for (int c = 0; c < 3; ++c)
            rgb[c] = rgba[c] * light;
    }

    QImage& m_image;
    CScena& m_scene;
    const CViewTransform& m_t;
    const LookFrameOptions& m_o;
    LookCaches& m_c;
    int m_threads;
    int m_w = 0, m_h = 0, m_n = 1, m_cx = 0, m_cy = 0, m_zoom = 0, m_kind = 0;
    double m_sx[kMaxLookSamples] = {}, m_sy[kMaxLookSamples] = {};
    const SceneLook* m_look = nullptr;
    const Vertex* m_block = nullptr;
    std::size_t m_vertexCount = 0;
    std::unordered_map<const Vertex*, std::size_t> m_index;
    const Face* m_faceBlock = nullptr;
    std::size_t m_faceCount = 0;
    std::vector<const Face*> m_faces; // where the faces lie in no block
    float m_object[3] = {0, 0, 0}, m_background[3] = {0, 0, 0}, m_light[3] = {0, 0, 1};
};

} // namespace

void DrawModelLook(QImage& image, CScena& scene, const CViewTransform& t,
                   const LookFrameOptions& options) {
    // An image without pixels leaves the scene's caches as they are.
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return;
    // The caches live with the scene and are shared by its frames without a lock, so two frames of
    // one scene must not be drawn at the same time.
    FrameCaches& frames = scene.Frames();
    if (!frames.look)
        frames.look = std::make_shared<LookCaches>();
    LookFrame(image, scene, t, options, *frames.look).Draw();
}
