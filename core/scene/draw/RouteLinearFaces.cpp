// The faces of a linear frame: their corners found in drawing order on two threads and handed
// to the surface as one run of polygons, which it may draw whole.
#include "scene/ShareOut.h"
#include "scene/draw/FrameFaces.h"

namespace {

// The corners of a linear frame's faces, four places a face, for a PolygonRun.
struct CornerRun {
    const CPoint* points;
    const std::uint8_t* counts;
};
const CPoint* CornerPolygon(const void* source, std::size_t k, int& count) {
    const auto& run = *static_cast<const CornerRun*>(source);
    count = run.counts[k];
    return run.points + 4 * k;
}

// `n` faces, the i-th and its colour from faceAt(i, colour), at place places[i] (or i).
template <class FaceAt>
void DrawCorners(RouteContext& f, std::size_t n, FaceAt&& faceAt, bool filled,
                 const std::uint32_t* places) {
    CurveCache::Corners& c = f.caches.Curves().LinearCorners();
    c.Resize(n);
    ShareOut(n, kParallelFaces, [&](std::uint32_t, std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            const std::size_t k = places ? places[i] : i;
            COLORREF colour = 0;
            const Face& face = faceAt(i, colour);
            c.counts[k] = static_cast<std::uint8_t>(CornerPoints(face, c.points.Data() + 4 * k));
            c.colours[k] = colour;
        }
    });
    const CornerRun run{c.points.Data(), c.counts.Data()};
    f.dc->Polygons(PolygonRun{n, &CornerPolygon, &run, filled ? c.colours.Data() : nullptr});
}

class LinearFaces : public FrameRoute {
public:
    void Draw(RouteContext& f) const override {
        if (f.plan.type == DT_OUTLINES) {
            CBrush nullBrush;
            nullBrush.CreateStockObject(NULL_BRUSH);
            CBrush* previousBrush = f.dc->SelectObject(&nullBrush);
            std::vector<const Face*>& listed = f.caches.listedFaces;
            ListFaces(f.scene, listed);
            DrawCorners(
                f, listed.size(),
                [&](std::size_t k, COLORREF&) -> const Face& {
                    if (k + 8 < listed.size())
                        PrefetchCorners(*listed[k + 8]);
                    return *listed[k];
                },
                false, nullptr);
            f.dc->SelectObject(previousBrush);
            return;
        }
        // Indexed, the entries are taken in the pool's order, which follows the faces (and so
        // their corners) in memory, and each written to its place in drawing order: the
        // scattered writes do not wait, where reading in drawing order waits for each record.
        const EntryOrder entries(f.plan);
        if (const std::uint32_t* places = entries.Places(f.caches.depthPlaces)) {
            const DepthEntry* const pool = f.plan.pool;
            DrawCorners(
                f, entries.Count(),
                [&](std::size_t i, COLORREF& colour) -> const Face& {
                    colour = FaceFill(f.scene, pool[i].nShade);
                    return *pool[i].pFace;
                },
                true, places);
            return;
        }
        DrawCorners(
            f, entries.Count(),
            [&](std::size_t k, COLORREF& colour) -> const Face& {
                return entries.FaceAt(k, f.scene, true, colour);
            },
            true, nullptr);
    }
    const char* Name() const override { return "linear faces"; }
};

} // namespace

const FrameRoute& LinearFacesRoute() {
    static const LinearFaces route;
    return route;
}
