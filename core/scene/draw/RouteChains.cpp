// The faces of a frame the straightforward way, one at a time: a polygon of each face's
// corners under linear perspective, of its own subdivided chain under the curved kinds. The
// reference every face route is checked against.
#include "scene/draw/Curve.h"
#include "scene/draw/FrameFaces.h"
#include "scene/draw/Reference.h"

namespace {

// The closed, subdivided chain of a face in the point buffer. False when the face is not
// drawn.
bool FaceChain(const Face& f, const FramePlan& plan, CPoint* buffer, int& count) {
    if (!FaceDrawn(f, false, plan.everyVertexInFront))
        return false;
    Vertex* corners[5];
    int n = 0;
    corners[n++] = NewChainVertex(*f.pV0);
    corners[n++] = NewChainVertex(*f.pV1);
    corners[n++] = NewChainVertex(*f.pV2);
    if (f.pV3)
        corners[n++] = NewChainVertex(*f.pV3);
    corners[n++] = NewChainVertex(*f.pV0);
    for (int i = 0; i + 1 < n; ++i)
        corners[i]->pNext = corners[i + 1];
    for (int i = 0; i + 1 < n; ++i)
        reference::SubdivideEdge(corners[i], corners[i + 1]);
    count = 0;
    for (Vertex* v = corners[0]; v && count < kPointBuffer; v = v->pNext)
        buffer[count++] = CPoint{v->sx, v->sy};
    FreeChain(corners[0]);
    return true;
}

class ChainFaces : public FrameRoute {
public:
    void Draw(RouteContext& f) const override {
        CPoint buffer[kPointBuffer];
        const bool linear = f.plan.projection == ProjectionClass::Linear;
        const auto points = [&](const Face& face, int& count) {
            if (linear) {
                count = CornerPoints(face, buffer);
                return true;
            }
            g_pCurveTransform = &f.transform;
            return FaceChain(face, f.plan, buffer, count);
        };
        if (f.plan.type == DT_OUTLINES) {
            CBrush nullBrush;
            nullBrush.CreateStockObject(NULL_BRUSH);
            CBrush* previousBrush = f.dc->SelectObject(&nullBrush);
            for (const Face* face = f.scene.m_pFaces; face; face = face->pNext) {
                int count;
                if (points(*face, count))
                    f.dc->Polygon(buffer, count);
            }
            f.dc->SelectObject(previousBrush);
            return;
        }
        for (const DepthEntry* d = f.plan.depthList; d; d = d->pNext) {
            int count;
            if (!points(*d->pFace, count))
                continue;
            CBrush brush(FaceFill(f.scene, d->nShade));
            CBrush* previousBrush = f.dc->SelectObject(&brush);
            f.dc->Polygon(buffer, count);
            f.dc->SelectObject(previousBrush);
        }
    }
    const char* Name() const override { return "faces by chains"; }
};

} // namespace

const FrameRoute& ChainFacesRoute() {
    static const ChainFaces route;
    return route;
}
