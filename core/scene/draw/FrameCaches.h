// What a scene's drawing keeps from one frame to the next, and per model: the depth order's
// work, the side table and its chains, the gathered polygons, a panorama's traced sides. It
// belongs to the model it was made for, and goes with it.
#pragma once

#include "scene/Scena.h"
#include "scene/draw/CurveCache.h"
#include "scene/draw/FramePlan.h"
#include "scene/draw/Panorama.h"
#include "surface/PlainBuffer.h"

#include <cstdint>
#include <memory>
#include <vector>

struct LookCaches; // the model's own look (look/ModelLook.cpp)

struct FrameCaches {
    // Reused by every BuildDepthList; only the entries written are ever touched.
    PlainBuffer<DepthEntry> depthPool;
    // The last depth list as indices into the pool, in list order (the first depthOrderCount
    // values), while the list still starts at depthOrderHead: drawing walks it in this form,
    // asking for entries ahead, where following the links would wait for each in turn.
    std::vector<std::uint32_t> depthOrder;
    const DepthEntry* depthOrderHead = nullptr;
    std::size_t depthOrderCount = 0;
    PlainBuffer<std::uint32_t> depthPlaces; // per pool entry, its place in depthOrder

    // What the last ProjectAll found, under which transform.
    TransformKey projected;
    bool everyVertexInFront = false;
    // The last depth list's faces have their sides subdivided for `sidesFor`, until a frame
    // takes them.
    bool sidesReady = false;
    TransformKey sidesFor;

    CurveCache& Curves() {
        if (!curves)
            curves = std::make_unique<CurveCache>();
        return *curves;
    }
    std::unique_ptr<CurveCache> curves;      // the model's sides, built when first needed
    std::unique_ptr<PanoramaFrame> panorama; // kept from one panorama frame to the next
    // The panorama's camera points and their sides were made by the last ProjectAll, under
    // this transform (not valid: by none).
    TransformKey panoramaCameraFor;
    std::vector<COLORREF> gatheredColours;     // fill colours of the faces a frame draws, in order
    std::vector<const Face*> listedFaces;      // the faces in list order, for outline frames
    PlainBuffer<std::uint8_t> gatheredInFront; // whether each gathered face is drawn
    std::shared_ptr<LookCaches> look;          // rays, depth buffer and corner normals
};
