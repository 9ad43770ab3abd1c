// Drawing a frame: its plan checked against the transform, the object
// colour's pen selected, and the plan's route drawing it. The routes are in Route*.cpp, the
// table that picks one in Routes.cpp, the plan in FramePlan.cpp.
#include "scene/draw/FaceRules.h"
#include "scene/draw/FramePlan.h"
#include "scene/draw/Route.h"

void CScena::DrawScene(CDC* dc, const FramePlan& plan, const CViewTransform& transform) {
    if (!(plan.transform == TransformKey::Of(transform)))
        PlanMismatch("DrawScene was given another transform than its plan's");
    FrameCaches& caches = Frames();
    if (caches.projected.valid && !(caches.projected == plan.transform))
        PlanMismatch("the vertices were projected again, under another transform");
    CPen pen(PS_SOLID, 1, PenColour(m_nColour));
    CPen* previousPen = dc->SelectObject(&pen);
    RouteContext frame{*this, caches, dc, transform, plan};
    plan.route->Draw(frame);
    dc->SelectObject(previousPen);
}

void CScena::DrawScene(CDC* dc, int type, const CViewTransform& transform) {
    const FramePlan plan = PlanFrame(type, transform, dc->OutlinesAreLines());
    DrawScene(dc, plan, transform);
}

void CScena::DrawSceneByChains(CDC* dc, int type, const CViewTransform& transform) {
    const FramePlan plan = PlanFrame(type, transform, dc->OutlinesAreLines(), true);
    DrawScene(dc, plan, transform);
}
