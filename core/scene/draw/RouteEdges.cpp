// The edges of a line model: straight under linear perspective, curved sides subdivided once
// each for the whole frame, or each edge's own chain (the reference).
#include "scene/draw/Curve.h"
#include "scene/draw/Reference.h"
#include "scene/draw/Route.h"

namespace {

// Three routes without fields of their own, each walking the scene's linked edge list and drawing
// an edge as one MoveTo followed by LineTo calls. They differ in where the points between the two
// ends come from: none, the frame's shared curve cache, or a temporary chain built and freed per
// edge. The accessors at the end hand out one static instance of each.
class LinearEdges : public FrameRoute {
public:
    void Draw(RouteContext& f) const override {
        for (const Edge* e = f.scene.m_pEdges; e; e = e->pNext) {
            f.dc->MoveTo(e->pV0->sx, e->pV0->sy);
            f.dc->LineTo(e->pV1->sx, e->pV1->sy);
        }
    }
    const char* Name() const override { return "linear edges"; }
};

class CurvedEdges : public FrameRoute {
public:
    void Draw(RouteContext& f) const override {
        f.scene.PrepareSides();
        CurveCache& curves = f.caches.Curves();
        curves.ComputeEdges(f.scene, f.transform);
        std::size_t index = 0;
        // The index advances with the list, since EdgeInterior finds an edge by its position
        // there.
        for (const Edge* e = f.scene.m_pEdges; e; e = e->pNext, ++index) {
            const CPoint* points;
            int count;
            curves.EdgeInterior(index, points, count);
            f.dc->MoveTo(e->pV0->sx, e->pV0->sy);
            // The ends come from the vertices: with count 0 the edge is one straight line, with 3
            // it is four.
            for (int i = 0; i < count; ++i)
                f.dc->LineTo(points[i].x, points[i].y);
            f.dc->LineTo(e->pV1->sx, e->pV1->sy);
        }
    }
    const char* Name() const override { return "curved edges, sides shared"; }
};

class ChainEdges : public FrameRoute {
public:
    void Draw(RouteContext& f) const override {
        for (const Edge* e = f.scene.m_pEdges; e; e = e->pNext) {
            Vertex* a = NewChainVertex(*e->pV0);
            Vertex* b = NewChainVertex(*e->pV1);
            a->pNext = b;
            // SubdivideEdge takes no transform, so it is set through this global beforehand.
            g_pCurveTransform = &f.transform;
            reference::SubdivideEdge(a, b);
            f.dc->MoveTo(a->sx, a->sy);
            for (Vertex* v = a->pNext; v; v = v->pNext)
                f.dc->LineTo(v->sx, v->sy);
            FreeChain(a);
        }
    }
    const char* Name() const override { return "edges by chains"; }
};

} // namespace

const FrameRoute& LinearEdgesRoute() {
    static const LinearEdges route;
    return route;
}

const FrameRoute& CurvedEdgesRoute() {
    static const CurvedEdges route;
    return route;
}

const FrameRoute& ChainEdgesRoute() {
    static const ChainEdges route;
    return route;
}
