// A frame as an explicit plan: what is drawn, how, and what has been prepared for it, decided
// once from the transform it is drawn with. DrawScene takes the plan and checks that it draws
// with the transform the plan was made for; a mismatch is a programming error that stops the
// program in every build, never a silently wrong picture.
#pragma once

#include "scene/Scena.h"
#include "transform/ReferenceFrames.h"
#include "transform/ViewTransform.h"

#include <cstddef>
#include <cstdint>

class FrameRoute;

// Every member of a transform that a projection reads, to tell transforms apart.
struct TransformKey {
    float matrix[16] = {};
    int centerX = 0, centerY = 0, distance = 0, kind = 0, zoom = 0;
    double panoramaZoom = 0.0;
    FisheyeLens lens;
    double fisheyeReach = 0.0;
    bool valid = false; // false: no transform (nothing projected yet)

    static TransformKey Of(const CViewTransform& t);
    bool operator==(const TransformKey& other) const;
};

// What decides how a frame is drawn, besides its drawing type.
enum class ProjectionClass { Linear, Curved, Panorama };
ProjectionClass ClassOfKind(int kind);
// The same, knowing the lens: kind 8 wider than 180 degrees is drawn as a panorama.
ProjectionClass ClassOf(const CViewTransform& t);

struct FramePlan {
    TransformKey transform; // the transform the plan was made for
    int type = DT_EDGES;    // a DrawingType (anything else draws nothing)
    ProjectionClass projection = ProjectionClass::Linear;
    const FrameRoute* route = nullptr;
    // Every vertex was in front at the projection the plan follows: every face is drawn.
    bool everyVertexInFront = false;
    // The sides of the depth list's faces are listed and subdivided for this very transform
    // (BuildDepthList was told it), and every face of the list is marked for drawing.
    bool sidesReady = false;
    // A shaded frame's faces, far to near: the depth list, and where BuildDepthList left it
    // as it made it, the same entries as indices into the pool (pool[order[k]], k < count).
    const DepthEntry* depthList = nullptr;
    const DepthEntry* pool = nullptr;
    const std::uint32_t* order = nullptr;
    std::size_t depthCount = 0;
    bool depthIndexed = false;
};

// Stops the program with `what`: a plan used with another transform than its own.
[[noreturn]] void PlanMismatch(const char* what);
