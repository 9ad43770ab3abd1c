// The faces of a frame in drawing order, as the face routes take them: the faces of the list
// for an outline frame, the depth entries for a shaded one.
#pragma once

#include "scene/draw/FaceRules.h"
#include "scene/draw/Route.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Faces from which a frame's faces are gathered on two threads.
inline constexpr std::size_t kParallelFaces = 4096;

// A face's corners as a polygon, the first not repeated at the end: 3 or 4 points.
inline int CornerPoints(const Face& f, CPoint* buffer) {
    buffer[0] = CPoint{f.pV0->sx, f.pV0->sy};
    buffer[1] = CPoint{f.pV1->sx, f.pV1->sy};
    buffer[2] = CPoint{f.pV2->sx, f.pV2->sy};
    if (!f.pV3)
        return 3;
    buffer[3] = CPoint{f.pV3->sx, f.pV3->sy};
    return 4;
}

// The faces in list order, in `listed`.
void ListFaces(const CScena& scene, std::vector<const Face*>& listed);

// A shaded frame's entries in drawing order: as the plan's indices where BuildDepthList left
// them, else by walking the list.
class EntryOrder {
public:
    explicit EntryOrder(const FramePlan& plan);
    std::size_t Count() const { return m_count; }
    const DepthEntry& At(std::size_t k) const {
        return m_plan.depthIndexed ? m_plan.pool[m_plan.order[k]] : *m_walked[k];
    }
    // Entry k's face and fill colour; asks for the records a few entries ahead (their
    // corners only where `corners` says they are read).
    const Face& FaceAt(std::size_t k, const CScena& scene, bool corners, COLORREF& colour) const {
        if (k + 16 < m_count)
            __builtin_prefetch(&At(k + 16));
        if (corners && k + 8 < m_count)
            __builtin_prefetch(At(k + 8).pFace);
        if (corners && k + 4 < m_count)
            PrefetchCorners(*At(k + 4).pFace);
        const DepthEntry& d = At(k);
        colour = FaceFill(scene, d.nShade);
        return *d.pFace;
    }
    // Indexed, each pool entry's place in drawing order (written to `places`), so that the
    // entries can be taken in the pool's order, which follows the faces in memory; null
    // where the list was walked.
    const std::uint32_t* Places(PlainBuffer<std::uint32_t>& places) const;

private:
    const FramePlan& m_plan;
    std::vector<const DepthEntry*> m_walked;
    std::size_t m_count = 0;
};
