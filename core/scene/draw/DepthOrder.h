// Painter's order of the shaded faces: descending distance, with the exact tie order of
// inserting each new entry into a linked list one by one.
#pragma once

#include "scene/Scena.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The list reference::LinkDepthOrderByInsertion makes, in O(n log n). `scratch` is reused between
// frames; on return its first `count` values are the entries' indices in the list's order.
DepthEntry* LinkDepthOrder(DepthEntry* entries, std::size_t count,
                           std::vector<std::uint32_t>& scratch);

// Brightness 55..255 of a face from g, the cosine between its normal and the light's direction.
int ShadeFromCosine(float g);
