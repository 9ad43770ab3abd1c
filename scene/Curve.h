// Chains of points along a projected edge, refined where the projection bends the edge.
#pragma once

#include "scene/Scena.h"

// The transform the midpoints are projected with; set before every subdivision.
extern const CViewTransform* g_pCurveTransform;

constexpr float CURVE_MIN_STEP = 1.0f; // pixels
constexpr float CURVE_MIN_TURN = 0.1f; // length of the difference of two unit vectors

// A chain record holding a copy of `v` (model point, screen point and flag), unlinked.
Vertex* NewChainVertex(const Vertex& v);

// Inserts projected midpoints between `first` and `second` (= first->pNext) while the two
// halves are at least a pixel long and turn by at least CURVE_MIN_TURN.
void SubdivideEdge(Vertex* first, Vertex* second);

// Releases every record from `head` to the end of its chain.
void FreeChain(Vertex* head);
