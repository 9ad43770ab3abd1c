// Which route draws a frame: one table from the facts that decide it to the route.
#include "scene/draw/Route.h"

namespace {

enum class Need { Any, Yes, No };
constexpr unsigned kEdges = 1u << DT_EDGES;
constexpr unsigned kFaces = 1u << DT_OUTLINES | 1u << DT_FILLED;
constexpr unsigned kOutlines = 1u << DT_OUTLINES;

struct RouteRow {
    ProjectionClass projection;
    unsigned types; // the drawing types it draws, a bit each
    Need faces;     // the model has faces
    Need lines;     // the surface's outlines are a union of lines
    Need reference; // the straightforward way is asked for
    const FrameRoute& (*route)();
};

using P = ProjectionClass;
// The first row that fits is taken.
const RouteRow kRoutes[] = {
    // Seeing behind the eye: edges traced one by one; faces through the shared sides, or
    // traced one by one (the reference).
    {P::Panorama, kEdges, Need::Any, Need::Any, Need::Any, PanoramaTracedRoute},
    {P::Panorama, kFaces, Need::Yes, Need::Any, Need::No, PanoramaFacesRoute},
    {P::Panorama, kFaces, Need::Any, Need::Any, Need::Any, PanoramaTracedRoute},
    // Linear perspective: straight lines between the corners.
    {P::Linear, kEdges, Need::Any, Need::Any, Need::Any, LinearEdgesRoute},
    {P::Linear, kFaces, Need::Yes, Need::Any, Need::No, LinearFacesRoute},
    {P::Linear, kFaces, Need::Any, Need::Any, Need::Any, ChainFacesRoute},
    // The curved kinds: sides subdivided once each and shared, or each face's own chain.
    {P::Curved, kEdges, Need::Any, Need::Any, Need::No, CurvedEdgesRoute},
    {P::Curved, kEdges, Need::Any, Need::Any, Need::Any, ChainEdgesRoute},
    {P::Curved, kOutlines, Need::Yes, Need::Yes, Need::No, CurvedOutlineLinesRoute},
    {P::Curved, kFaces, Need::Yes, Need::Any, Need::No, CurvedFacesRoute},
    {P::Curved, kFaces, Need::Any, Need::Any, Need::Any, ChainFacesRoute},
};

bool Fits(Need need, bool fact) {
    return need == Need::Any || (need == Need::Yes) == fact;
}

class Nothing : public FrameRoute {
public:
    void Draw(RouteContext&) const override {}
    const char* Name() const override { return "nothing"; }
};

} // namespace

const FrameRoute& NoRoute() {
    static const Nothing route;
    return route;
}

const FrameRoute& ChooseRoute(ProjectionClass projection, int type, bool hasFaces,
                              bool outlinesAreLines, bool reference) {
    const unsigned bit = type >= DT_EDGES && type <= DT_FILLED ? 1u << type : 0u;
    for (const RouteRow& row : kRoutes)
        if (row.projection == projection && (row.types & bit) && Fits(row.faces, hasFaces) &&
            Fits(row.lines, outlinesAreLines) && Fits(row.reference, reference))
            return row.route();
    return NoRoute();
}
