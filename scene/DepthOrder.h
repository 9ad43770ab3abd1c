// Painter's order of the shaded faces: descending distance, with the exact tie order of
// inserting each new entry into a linked list one by one.
#pragma once

#include "scene/Scena.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Links `entries`, given in the order the faces arrived, one by one into a list the slow way:
// before the first entry of equal or smaller distance, except that a new entry never takes
// the head's place on a tie once the list holds two or more entries. Returns the head.
// Quadratic; kept as the reference the fast ordering is checked against.
DepthEntry* LinkDepthOrderByInsertion(DepthEntry* entries, std::size_t count);

// The same list in O(n log n). `scratch` is reused between frames.
DepthEntry* LinkDepthOrder(DepthEntry* entries, std::size_t count,
                           std::vector<std::uint32_t>& scratch);

// Brightness 55..255 of a face from g, the cosine between its normal and the light's direction.
int ShadeFromCosine(float g);
