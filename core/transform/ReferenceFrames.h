// The one switch to the plain way for whole frames: projection, shading, depth order,
// subdivision, drawing and raster all take their straightforward references, which define the
// picture, so that a suspect frame can be drawn again without any fast path. Set by
// $VIDORAMA_REFERENCE (any value but "0") or vidorama-render --reference, read here only.
#pragma once

bool ReferenceFrames();
void SetReferenceFrames(bool on);
