// One way of drawing a frame: a route. Each lives in a file of its own; the table in
// Routes.cpp picks one from what decides it (projection class, drawing type, what the surface
// can do, the reference switch). A route is handed everything it needs.
#pragma once

#include "scene/Scena.h"
#include "scene/draw/FrameCaches.h"
#include "scene/draw/FramePlan.h"

struct RouteContext {
    CScena& scene;
    FrameCaches& caches;
    CDC* dc;
    const CViewTransform& transform;
    const FramePlan& plan;
};

class FrameRoute {
public:
    virtual ~FrameRoute() = default;
    // Draws the plan's frame; the object colour's pen is selected, and is selected back after.
    virtual void Draw(RouteContext& frame) const = 0;
    virtual const char* Name() const = 0;
};

// Polygons keep at most this many points of a chain; the rest are not drawn.
inline constexpr int kPointBuffer = 100;

// The route for the facts that decide it.
const FrameRoute& ChooseRoute(ProjectionClass projection, int type, bool hasFaces,
                              bool outlinesAreLines, bool reference);

// The routes, each defined in its own file.
const FrameRoute& LinearEdgesRoute();        // RouteEdges.cpp
const FrameRoute& CurvedEdgesRoute();        // RouteEdges.cpp, sides shared
const FrameRoute& ChainEdgesRoute();         // RouteEdges.cpp, the reference
const FrameRoute& LinearFacesRoute();        // RouteLinearFaces.cpp
const FrameRoute& CurvedFacesRoute();        // RouteCurvedFaces.cpp
const FrameRoute& CurvedOutlineLinesRoute(); // RouteCurvedOutlines.cpp
const FrameRoute& ChainFacesRoute();         // RouteChains.cpp, the reference of faces
const FrameRoute& PanoramaFacesRoute();      // RoutePanorama.cpp, sides shared
const FrameRoute& PanoramaTracedRoute();     // RoutePanorama.cpp, the reference, and edges
const FrameRoute& NoRoute();                 // Routes.cpp: a type that draws nothing
