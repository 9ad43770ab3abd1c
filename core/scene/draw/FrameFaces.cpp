/*
 * Flattens the linked lists of faces and depth entries into arrays, so that drawing can index them
 * by position.
 */
#include "scene/draw/FrameFaces.h"

#include "surface/HugePages.h"

#include <algorithm>

void ListFaces(const CScena& scene, std::vector<const Face*>& listed) {
    listed.clear();
    // A negative count would become a huge size when cast.
    ReserveHuge(listed, static_cast<std::size_t>(std::max(scene.m_nFaces, 0)));
    for (const Face* f = scene.m_pFaces; f; f = f->pNext)
        listed.push_back(f);
}

// The plan is held by reference and must outlive this object.
EntryOrder::EntryOrder(const FramePlan& plan) : m_plan(plan) {
    if (plan.depthIndexed) {
        m_count = plan.depthCount;
        return;
    }
    for (const DepthEntry* d = plan.depthList; d; d = d->pNext)
        m_walked.push_back(d);
    m_count = m_walked.size();
}

const std::uint32_t* EntryOrder::Places(PlainBuffer<std::uint32_t>& places) const {
    if (!m_plan.depthIndexed)
        return nullptr;
    places.Clear();
    places.Reserve(m_count);
    places.Resize(m_count);
    // Inverts the order: 2, 0, 1 gives places 1, 2, 0.
    for (std::size_t k = 0; k < m_count; ++k)
        places[m_plan.order[k]] = static_cast<std::uint32_t>(k);
    return places.Data();
}
