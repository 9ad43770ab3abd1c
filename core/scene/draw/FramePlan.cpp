// Making a frame's plan: the transform it is for, its route, what was prepared for it.
#include "scene/draw/FramePlan.h"
#include "scene/draw/Route.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

// Turns a view transform and the scene's cached preparation into the plan a frame is drawn from.
// PlanFrame keys the transform, stops the program if the cached projection belongs to another key,
// then classes the projection, which decides the route. Prepared sides and the indexed depth order
// count only while they still match. Planning also spends the prepared sides, so calling it
// changes the caches.
TransformKey TransformKey::Of(const CViewTransform& t) {
    TransformKey k;
    std::memcpy(k.matrix, t.m_fMatrix, sizeof k.matrix);
    k.centerX = t.m_nCenterX;
    k.centerY = t.m_nCenterY;
    k.distance = t.m_nDistance;
    k.kind = t.m_nKind;
    k.zoom = t.m_nZoom;
    k.panoramaZoom = t.m_dPanoramaZoom;
    k.lens = t.m_lens;
    k.fisheyeReach = t.m_dFisheyeReach;
    k.valid = true;
    return k;
}

// The matrix is compared bit by bit, so 0.0 against -0.0 there makes two keys differ, while the
// zooms compare by value.
bool TransformKey::operator==(const TransformKey& o) const {
    return valid == o.valid && std::memcmp(matrix, o.matrix, sizeof matrix) == 0 &&
           centerX == o.centerX && centerY == o.centerY && distance == o.distance &&
           kind == o.kind && zoom == o.zoom && panoramaZoom == o.panoramaZoom && lens == o.lens &&
           fisheyeReach == o.fisheyeReach;
}

ProjectionClass ClassOfKind(int kind) {
    // Asked first, since a panorama kind would otherwise fall through to Curved below.
    if (IsPanoramaKind(kind))
        return ProjectionClass::Panorama;
    return kind == PK_LINEAR ? ProjectionClass::Linear : ProjectionClass::Curved;
}

ProjectionClass ClassOf(const CViewTransform& t) {
    return t.SeesBehind() ? ProjectionClass::Panorama : ClassOfKind(t.m_nKind);
}

void PlanMismatch(const char* what) {
    std::fprintf(stderr, "vidorama: frame plan misused: %s\n", what);
    std::abort();
}

FramePlan CScena::PlanFrame(int type, const CViewTransform& transform, bool outlinesAreLines,
                            bool reference) {
    FrameCaches& caches = Frames();
    FramePlan plan;
    plan.transform = TransformKey::Of(transform);
    if (caches.projected.valid && !(caches.projected == plan.transform))
        PlanMismatch("the vertices were projected under another transform");
    plan.type = type;
    plan.projection = ClassOf(transform);
    const bool plain = reference || ReferenceFrames();
    plan.route = &ChooseRoute(plan.projection, type, m_pFaces != nullptr, outlinesAreLines, plain);
    plan.everyVertexInFront = caches.everyVertexInFront;
    // Sides subdivided for another transform than this one are never taken for it.
    plan.sidesReady = caches.sidesReady && caches.sidesFor == plan.transform;
    // Cleared after the read above, match or not: a second plan gets false until sides are
    // prepared again.
    caches.sidesReady = false;
    plan.depthList = m_pDepthList;
    plan.depthIndexed = m_pDepthList && m_pDepthList == caches.depthOrderHead;
    // Borrowed from the caches, not copied, so the plan must not outlive a change to them.
    plan.pool = caches.depthPool.Data();
    plan.order = caches.depthOrder.data();
    plan.depthCount = plan.depthIndexed ? caches.depthOrderCount : 0;
    return plan;
}
