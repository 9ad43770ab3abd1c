// The straightforward versions of what the fast paths compute. They define the picture: every
// fast path is proven by a test to give exactly what its reference gives, and some fast paths
// fall back on their reference where they cannot decide safely. docs/architecture.md pairs each
// with its fast path and its test. Three references are members and stay where they are:
// CViewTransform::Project (fast: ProjectFast, ProjectMany), CScena::DrawSceneByChains (fast:
// DrawScene), and the plain raster, RasterSurface(image, straightforward = true).
#pragma once

#include "scene/Scena.h"

#include <cstddef>

namespace reference {

// Inserts projected midpoints between `first` and `second` (= first->pNext) while the two
// halves are at least a pixel long and turn by at least CURVE_MIN_TURN. Recursive, one chain
// of heap records per edge. Fast: LevelSubdivider with the side cache (scene/CurveCache.h).
void SubdivideEdge(Vertex* first, Vertex* second);

// The decision of one subdivision step: whether the segment P-Q gets its projected midpoint
// `mid`. Depends on nothing but its arguments, so chains can be made on several threads.
bool SplitEdge(const Vertex& P, const Vertex& Q, const CViewTransform& transform, Vertex& mid);

// The turn test of SplitEdge on the two pixel steps P->M and M->Q, computed literally: whether
// the halves are both at least a pixel long and turn by at least CURVE_MIN_TURN. Fast:
// KeepsMidpointFast.
bool KeepsMidpoint(int d1x, int d1y, int d2x, int d2y);

// Links `entries`, given in the order the faces arrived, one by one into a list: before the
// first entry of equal or smaller distance, except that a new entry never takes the head's
// place on a tie once the list holds two or more entries. Returns the head. Quadratic.
// Fast: LinkDepthOrder.
DepthEntry* LinkDepthOrderByInsertion(DepthEntry* entries, std::size_t count);

// Brightness 55..255 of a face from g, the cosine between its normal and the light's
// direction, through the arccosine. Fast: ShadeFromCosine (a search among its steps).
int ShadeFromCosine(float g);

} // namespace reference
