// A curved frame's outlines on a surface whose outlines are a union of pixels (the raster):
// no polygons made, but every side of the drawn faces once, with the ways its faces walk it;
// only faces whose chains are cut at the point buffer are drawn as polygons.
#include "scene/draw/Route.h"

namespace {

// Side k of the faces a frame outlines, for a LineRun.
const CPoint* OutlineLines(const void* curves, std::size_t k, int& count, unsigned& ways) {
    return static_cast<const CurveCache*>(curves)->Outline(k, count, ways);
}

class CurvedOutlineLines : public FrameRoute {
public:
    void Draw(RouteContext& f) const override {
        f.scene.PrepareSides();
        CBrush nullBrush;
        nullBrush.CreateStockObject(NULL_BRUSH);
        CBrush* previousBrush = f.dc->SelectObject(&nullBrush);
        CurveCache& curves = f.caches.Curves();
        curves.ComputeOutlines(f.scene, f.transform, kPointBuffer, f.plan.everyVertexInFront);
        f.dc->Lines(LineRun{curves.OutlineCount(), &OutlineLines, &curves});
        CPoint buffer[kPointBuffer];
        for (const Face* face : curves.CutFaces())
            f.dc->Polygon(buffer, curves.FacePoints(f.scene, *face, buffer, kPointBuffer));
        f.dc->SelectObject(previousBrush);
    }
    const char* Name() const override { return "curved outlines as lines"; }
};

} // namespace

const FrameRoute& CurvedOutlineLinesRoute() {
    static const CurvedOutlineLines route;
    return route;
}
