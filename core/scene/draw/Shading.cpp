// Per-frame projection of the scene, and the shaded faces in painter's order.
#include "scene/Scena.h"
#include "scene/ShareOut.h"
#include "scene/draw/DepthOrder.h"
#include "scene/draw/FrameCaches.h"
#include "scene/draw/Reference.h"
#include "surface/HugePages.h"

#include "transform/Numeric.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <thread>

namespace {

// pi and pi/2 as the shading uses them: the floats nearest 3.141592 and 1.570796.
constexpr float kPiF = PROJ_PI;
constexpr float kHalfPiF = PROJ_HALF_PI;
// Vertices from which projecting them is split between two threads.
constexpr std::size_t kParallelProjection = 8192;
// Shade steps per radian: 200 over the float half pi, formed in double precision.
const double kShadeScale = 200.0 / static_cast<double>(kHalfPiF);

} // namespace

void CScena::ProjectAll(const CViewTransform& transform) {
    // The vertices lie in one block in list order, so two threads can share them.
    std::size_t n = 0;
    Vertex* const block = VertexBlock(n);
    bool behind[2] = {false, false}; // per thread: whether a vertex is behind the camera
    const bool plain = ReferenceFrames();
    FrameCaches& caches = Frames();
    caches.panoramaCameraFor = TransformKey{};
    // A panorama frame takes its vertices' camera points too, which the projection's lanes
    // make on the way.
    PanoramaFrame* panorama = nullptr;
    if (!plain && n >= kParallelProjection && transform.SeesBehind()) {
        if (!caches.panorama)
            caches.panorama = std::make_unique<PanoramaFrame>();
        panorama = caches.panorama.get();
        panorama->camera.resize(n);
        panorama->vertexSides.resize(n);
    }
    if (plain) {
        for (Vertex* v = m_pVertices; v; v = v->pNext) {
            v->bInFront = transform.Project(v->x, v->y, v->z, v->sx, v->sy);
            behind[0] = behind[0] || !v->bInFront;
        }
    } else if (n >= kParallelProjection) {
        auto project = [&](std::size_t from, std::size_t to, bool& anyBehind) {
            // In runs, coordinate by coordinate, for projecting several points together.
            constexpr std::size_t kRun = 512;
            int x[kRun], y[kRun], z[kRun], sx[kRun], sy[kRun];
            bool inFront[kRun];
            for (std::size_t start = from; start < to; start += kRun) {
                const std::size_t count = std::min(kRun, to - start);
                for (std::size_t k = 0; k < count; ++k) {
                    const Vertex& v = block[start + k];
                    x[k] = v.x;
                    y[k] = v.y;
                    z[k] = v.z;
                }
                PanoramaTracer::Point* camera =
                    panorama ? panorama->camera.data() + start : nullptr;
                static_assert(sizeof(PanoramaTracer::Point) == 3 * sizeof(double));
                transform.ProjectMany(x, y, z, count, sx, sy, inFront,
                                      camera ? &camera->x : nullptr);
                for (std::size_t k = 0; camera && k < count; ++k)
                    panorama->vertexSides[start + k] = PanoramaTracer::VertexSide(camera[k]);
                bool all = true;
                for (std::size_t k = 0; k < count; ++k) {
                    Vertex& v = block[start + k];
                    v.sx = sx[k];
                    v.sy = sy[k];
                    v.bInFront = inFront[k];
                    all = all && inFront[k];
                }
                anyBehind = anyBehind || !all;
            }
        };
        SplitInHalves(n, kParallelProjection,
                      [&](std::uint32_t part, std::size_t from, std::size_t to) {
                          project(from, to, behind[part]);
                      });
    } else {
        for (Vertex* v = m_pVertices; v; v = v->pNext) {
            v->bInFront = transform.ProjectFast(v->x, v->y, v->z, v->sx, v->sy);
            behind[0] = behind[0] || !v->bInFront;
        }
    }
    caches.everyVertexInFront = !behind[0] && !behind[1];
    caches.projected = TransformKey::Of(transform);
    if (panorama)
        caches.panoramaCameraFor = caches.projected;
    transform.Project(m_center.x, m_center.y, m_center.z, m_center.sx, m_center.sy);
    transform.Project(m_aim.x, m_aim.y, m_aim.z, m_aim.sx, m_aim.sy);
}

namespace reference {

// Brightness 55..255 from g, the cosine between the face normal and the light's direction.
int ShadeFromCosine(float g) {
    // Rounding can put g a hair outside [-1, 1] for a face seen head-on; held to the range,
    // such a face is the brightest rather than having no arccosine. NaN passes through and
    // ends as the darkest shade.
    if (g < -1.0f)
        g = -1.0f;
    else if (g > 1.0f)
        g = 1.0f;
    const float a = StoreF(std::acos(static_cast<double>(g)));
    float angle = StoreF(static_cast<double>(kPiF) - a);
    if (!(angle <= kHalfPiF))
        angle = kHalfPiF;
    return 255 - TruncToInt(kShadeScale * angle);
}

} // namespace reference

namespace {

// The floats of [-1, 1] as integers in the same order.
std::int64_t OrderKey(float g) {
    const auto bits = std::bit_cast<std::int32_t>(g);
    return bits < 0 ? std::int64_t{std::numeric_limits<std::int32_t>::min()} - bits : bits;
}
float FromOrderKey(std::int64_t key) {
    const std::int64_t bits =
        key < 0 ? std::int64_t{std::numeric_limits<std::int32_t>::min()} - key : key;
    return std::bit_cast<float>(static_cast<std::int32_t>(bits));
}

// Every step in the arccosine, the rounding and the truncation of the shade only ever goes
// the same way as g grows, so the shade is a staircase of at most 201 steps over [-1, 1]. The
// steps are found once, each by bisection over the floats in order. [-1, 0] is then parted
// evenly in g (all of [0, 1] sharing the last part), and a part in which no step starts gives
// its shade at once, instead of an arccosine per face. The steps are even in the angle, so
// they crowd near -1; elsewhere at most one part in about thirty holds a start, and there the
// shade is the step guessed from the part, moved to the one that holds g.
struct ShadeSteps {
    static constexpr int kSlots = 256;
    static constexpr int kBuckets = 8192;
    float from[kSlots]; // where each step starts, ascending; unused slots +infinity
    int shade[kSlots];
    std::uint8_t guess[kBuckets + 1];  // a step in each part
    std::int16_t direct[kBuckets + 1]; // the shade of a part in which no step starts, else -1

    // Grows with g, in steps of one part; by a multiplication rather than a square root.
    static int Bucket(float g) { // g in [-1, 1]
        return std::min(static_cast<int>((g + 1.0f) * static_cast<float>(kBuckets)), kBuckets);
    }
    int Step(float g) const { // g in [-1, 1]; any guess ends on the step holding g
        int k = guess[Bucket(g)];
        while (from[k] > g)
            --k;
        while (from[k + 1] <= g)
            ++k;
        return k;
    }
    int Shade(float g) const {
        const int d = direct[Bucket(g)];
        return d >= 0 ? d : shade[Step(g)];
    }

    ShadeSteps() {
        std::fill(std::begin(from), std::end(from), std::numeric_limits<float>::infinity());
        std::fill(std::begin(shade), std::end(shade), 0);
        std::int64_t lo = OrderKey(-1.0f); // wide: the keys of [-1, 1] span more than 2^31
        const std::int64_t last = OrderKey(1.0f);
        int n = 0;
        for (;;) {
            const int here = reference::ShadeFromCosine(FromOrderKey(lo));
            from[n] = FromOrderKey(lo);
            shade[n] = here;
            ++n;
            if (reference::ShadeFromCosine(1.0f) == here || n == kSlots)
                break;
            // The first float after lo with another shade lies in (lo, hi].
            std::int64_t hi = last;
            while (hi - lo > 1) {
                const std::int64_t mid = lo + (hi - lo) / 2;
                if (reference::ShadeFromCosine(FromOrderKey(mid)) == here)
                    lo = mid;
                else
                    hi = mid;
            }
            lo = hi;
        }
        // Each part's guess is the last step that starts in it or before it, which holds some
        // of its floats; the floats of a part are one run, as Bucket grows with g, so where no
        // step starts in it, the guess holds them all.
        for (int b = 0, k = 0; b <= kBuckets; ++b) {
            while (k + 1 < n && Bucket(from[k + 1]) <= b)
                ++k;
            guess[b] = static_cast<std::uint8_t>(k);
            direct[b] = static_cast<std::int16_t>(shade[k]);
        }
        for (int k = 1; k < n; ++k)
            direct[Bucket(from[k])] = -1;
    }
};

} // namespace

int ShadeFromCosine(float g) {
    static const ShadeSteps steps;
    if (!(g >= -1.0f && g <= 1.0f) || ReferenceFrames())
        return reference::ShadeFromCosine(g); // held to the range, or NaN
    return steps.Shade(g);
}

namespace {

// The depth entry of one face seen from the eye, or false when the face is not drawn shaded.
bool FaceEntry(Face* f, int eyeX, int eyeY, int eyeZ, int light, DepthEntry& entry) {
    if (!AnyCornerInFront(*f))
        return false;
    int cx = WrapAdd(WrapAdd(f->pV0->x, f->pV1->x), f->pV2->x);
    int cy = WrapAdd(WrapAdd(f->pV0->y, f->pV1->y), f->pV2->y);
    int cz = WrapAdd(WrapAdd(f->pV0->z, f->pV1->z), f->pV2->z);
    // Divided by a constant, which is a multiplication, not three divisions a face.
    if (f->pV3) {
        cx = WrapAdd(cx, f->pV3->x) / 4;
        cy = WrapAdd(cy, f->pV3->y) / 4;
        cz = WrapAdd(cz, f->pV3->z) / 4;
    } else {
        cx /= 3;
        cy /= 3;
        cz /= 3;
    }
    const float dx = static_cast<float>(WrapSub(cx, eyeX));
    const float dy = static_cast<float>(WrapSub(cy, eyeY));
    const float dz = static_cast<float>(WrapSub(cz, eyeZ));
    const float h = StoreF(static_cast<double>(f->nx) * dx + static_cast<double>(f->ny) * dy +
                           static_cast<double>(f->nz) * dz);
    if (h >= 0.0f)
        return false; // turned away from the eye, or seen edge-on
    const float distance =
        StoreF(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy +
                         static_cast<double>(dz) * dz));
    float g;
    switch (light) {
    case LK_FROM_PLUS_X:
        g = -f->nx;
        break;
    case LK_FROM_MINUS_X:
        g = f->nx;
        break;
    case LK_FROM_PLUS_Y:
        g = -f->ny;
        break;
    case LK_FROM_MINUS_Y:
        g = f->ny;
        break;
    case LK_FROM_PLUS_Z:
        g = -f->nz;
        break;
    case LK_FROM_MINUS_Z:
        g = f->nz;
        break;
    default: {
        const double normalLength =
            std::sqrt(static_cast<double>(f->nx) * f->nx + static_cast<double>(f->ny) * f->ny +
                      static_cast<double>(f->nz) * f->nz);
        g = StoreF(static_cast<double>(h) / (normalLength * distance));
        break;
    }
    }
    entry = DepthEntry{distance, f, ShadeFromCosine(g), nullptr};
    return true;
}

// Faces from which making the entries is split between two threads.
constexpr std::size_t kParallelEntries = 8192;

} // namespace

void CScena::BuildDepthList(int eyeX, int eyeY, int eyeZ, const CViewTransform* nextDrawing) {
    FrameCaches& caches = Frames();
    m_pDepthList = nullptr;
    caches.sidesReady = false;
    const std::size_t faces = static_cast<std::size_t>(std::max(m_nFaces, 0));
    // The pool keeps room for every face, so a frame writes entries without growing it.
    PlainBuffer<DepthEntry>& depthPool = caches.depthPool;
    if (depthPool.Size() < faces) {
        depthPool.Clear();
        depthPool.Reserve(faces);
        depthPool.Resize(faces);
    }
    DepthEntry* const pool = depthPool.Data();
    std::size_t count = 0;
    if (ReferenceFrames()) {
        // The plain way: one face after another, linked in by insertion.
        for (Face* f = m_pFaces; f && count < faces; f = f->pNext)
            count += FaceEntry(f, eyeX, eyeY, eyeZ, m_nLight, pool[count]);
        m_pDepthList = reference::LinkDepthOrderByInsertion(pool, count);
        caches.depthOrderHead = nullptr;
        caches.depthOrderCount = 0;
        return;
    }

    std::size_t n = 0;
    Face* const block = FaceBlock(n);
    // For the frames that draw curved sides shared between faces, the faces drawn are marked
    // as their entries are made, in the block's order, and their sides are listed and
    // subdivided while the list is put in order, the ordering's thread joining in when it is
    // done.
    const bool curvedNext =
        nextDrawing && n >= kParallelEntries && ClassOf(*nextDrawing) == ProjectionClass::Curved;
    std::uint32_t* marks = nullptr;
    std::uint32_t mark = 0;
    if (curvedNext) {
        PrepareSides();
        caches.Curves().StartFaces(*this);
        marks = caches.Curves().Marks(mark);
    }
    auto make = [&](std::size_t from, std::size_t to, DepthEntry* out) {
        std::size_t made = 0;
        for (std::size_t i = from; i < to; ++i) {
            const bool drawn = FaceEntry(&block[i], eyeX, eyeY, eyeZ, m_nLight, out[made]);
            made += drawn;
            if (marks)
                marks[i] = drawn ? mark : 0;
        }
        return made;
    };
    if (n >= kParallelEntries) {
        // The faces lie in one block in list order: the second half's entries are made on a
        // second thread into the pool's second half, then moved up behind the first half's,
        // so they arrive in list order.
        std::size_t made[2] = {0, 0};
        SplitInHalves(n, kParallelEntries,
                      [&](std::uint32_t part, std::size_t from, std::size_t to) {
                          made[part] = make(from, to, pool + from);
                      });
        std::memmove(pool + made[0], pool + n / 2, made[1] * sizeof(DepthEntry));
        count = made[0] + made[1];
    } else {
        for (Face* f = m_pFaces; f && count < faces; f = f->pNext)
            count += FaceEntry(f, eyeX, eyeY, eyeZ, m_nLight, pool[count]);
    }
    std::thread sides;
    if (curvedNext && count > 0)
        sides =
            std::thread([&caches, nextDrawing] { caches.Curves().ListAndSubdivide(*nextDrawing); });
    std::vector<std::uint32_t>& order = caches.depthOrder;
    m_pDepthList = LinkDepthOrder(pool, count, order);
    if (m_bDrawnOnce && order.size() > count)
        ReleasePages(order.data() + count, (order.size() - count) * sizeof(std::uint32_t));
    if (sides.joinable()) {
        caches.Curves().HelpSubdivide();
        sides.join();
        caches.sidesReady = true;
        caches.sidesFor = TransformKey::Of(*nextDrawing);
    }
    caches.depthOrderHead = m_pDepthList;
    caches.depthOrderCount = count;
}
