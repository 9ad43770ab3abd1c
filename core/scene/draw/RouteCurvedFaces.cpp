// The faces of a curved frame: those drawn gathered in drawing order on two threads, each
// distinct side subdivided once for the frame, the faces' polygons made from the sides' chains
// with their rows, and handed to the surface as one run.
#include "scene/ShareOut.h"
#include "scene/draw/FrameFaces.h"
#include "surface/HugePages.h"

namespace {

// Polygon k of the faces a frame gathered, and its rows, for a PolygonRun.
const CPoint* GatheredPolygon(const void* curves, std::size_t k, int& count) {
    return static_cast<const CurveCache*>(curves)->Polygon(k, count);
}
void GatheredRows(const void* curves, std::size_t k, int& top, int& bottom) {
    static_cast<const CurveCache*>(curves)->PolygonRows(k, top, bottom);
}

// `n` faces, the i-th and its colour from faceAt(i, colour) (which asks for scattered records
// ahead itself), drawn at place places[i] (or i, without places): found on two threads, as
// whether each is drawn, the list then closed up in order, their sides subdivided (unless
// `ready`: BuildDepthList did it) and their polygons made.
template <class FaceAt>
void Gather(RouteContext& f, std::size_t n, FaceAt&& faceAt, const std::uint32_t* places,
            bool ready) {
    std::vector<COLORREF>& colours = f.caches.gatheredColours;
    ReserveHuge(colours, n);
    colours.resize(n);
    const bool every = f.plan.everyVertexInFront;
    CurveCache& curves = f.caches.Curves();
    std::vector<const Face*>& faces = curves.Faces();
    ReserveHuge(faces, n);
    faces.resize(n);
    PlainBuffer<std::uint8_t>& drawn = f.caches.gatheredInFront;
    drawn.Clear();
    drawn.Reserve(n);
    drawn.Resize(n);
    curves.StartFaces(f.scene);
    ShareOut(n, kParallelFaces, [&](std::uint32_t, std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            const std::size_t k = places ? places[i] : i;
            COLORREF colour = 0;
            const Face& face = faceAt(i, colour);
            faces[k] = &face;
            colours[k] = colour;
            drawn[k] = FaceDrawn(face, false, every);
            if (drawn[k])
                curves.Mark(&face, k);
        }
    });
    if (!every) {
        std::size_t kept = 0;
        for (std::size_t k = 0; k < n; ++k)
            if (drawn[k]) {
                faces[kept] = faces[k];
                colours[kept] = colours[k];
                curves.Move(faces[kept], kept);
                ++kept;
            }
        faces.resize(kept);
        colours.resize(kept);
    }
    if (!ready)
        curves.ComputeFaces(f.transform);
    curves.AssembleFaces(kPointBuffer, faces.size());
}

void DrawOutlines(RouteContext& f) {
    CBrush nullBrush;
    nullBrush.CreateStockObject(NULL_BRUSH);
    CBrush* previousBrush = f.dc->SelectObject(&nullBrush);
    std::vector<const Face*>& listed = f.caches.listedFaces;
    ListFaces(f.scene, listed);
    Gather(
        f, listed.size(),
        [&](std::size_t k, COLORREF&) -> const Face& {
            if (k + 8 < listed.size())
                PrefetchCorners(*listed[k + 8]);
            return *listed[k];
        },
        nullptr, false);
    CurveCache& curves = f.caches.Curves();
    f.dc->Polygons(
        PolygonRun{curves.Faces().size(), &GatheredPolygon, &curves, nullptr, &GatheredRows});
    f.dc->SelectObject(previousBrush);
}

void DrawFilled(RouteContext& f) {
    const EntryOrder entries(f.plan);
    const std::size_t n = entries.Count();
    const std::uint32_t* const places = entries.Places(f.caches.depthPlaces);
    CurveCache& curves = f.caches.Curves();
    std::vector<COLORREF>& colours = f.caches.gatheredColours;
    const DepthEntry* const pool = f.plan.pool;
    if (places && f.plan.sidesReady && f.plan.everyVertexInFront) {
        // Every face of the pool is drawn, and already marked: its colour is written as its
        // polygon is made, in the same pass. Faces() stays as it is, only the colours and
        // polygons being drawn from.
        COLORREF shadeColours[256];
        for (int shade = 0; shade < 256; ++shade)
            shadeColours[shade] = FaceFill(f.scene, shade);
        ReserveHuge(colours, n);
        colours.resize(n);
        curves.AssembleEntries(kPointBuffer, n, pool, places, shadeColours, colours.data());
    } else if (places) {
        Gather(
            f, n,
            [&](std::size_t i, COLORREF& colour) -> const Face& {
                colour = FaceFill(f.scene, pool[i].nShade);
                return *pool[i].pFace;
            },
            places, f.plan.sidesReady);
    } else {
        // The faces' corners are read only to find which faces have one in front.
        const bool corners = !f.plan.everyVertexInFront;
        Gather(
            f, n,
            [&](std::size_t k, COLORREF& colour) -> const Face& {
                return entries.FaceAt(k, f.scene, corners, colour);
            },
            nullptr, false);
    }
    f.dc->Polygons(
        PolygonRun{colours.size(), &GatheredPolygon, &curves, colours.data(), &GatheredRows});
}

class CurvedFaces : public FrameRoute {
public:
    void Draw(RouteContext& f) const override {
        f.scene.PrepareSides();
        if (f.plan.type == DT_OUTLINES)
            DrawOutlines(f);
        else
            DrawFilled(f);
    }
    const char* Name() const override { return "curved faces, sides shared"; }
};

} // namespace

const FrameRoute& CurvedFacesRoute() {
    static const CurvedFaces route;
    return route;
}
