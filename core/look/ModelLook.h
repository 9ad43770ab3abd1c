// The model in its own look: every sample of the picture takes the nearest face along its own
// ray, in every projection kind, coloured by the face's material, texture and vertex colours
// and lit by the scene's light.
#pragma once

#include "scene/Scena.h"
#include "surface/PlainBuffer.h"
#include "transform/ViewTransform.h"

#include <QImage>

#include <cstdint>
#include <vector>

constexpr int kMaxLookSamples = 64;

// The kind of one face of a cube map, drawn only in the model's own look: linear perspective
// with its centre of projection at the eye itself (so that six faces share one), its focal
// length in pixels the transform's PanoramaZoom.
constexpr int kLookCubeFace = 100;

struct LookFrameOptions {
    int samples = 4; // per pixel, 1 to kMaxLookSamples
    // Every sample's ray against every triangle: the straightforward picture the faster way
    // of finding each triangle's samples is checked against.
    bool reference = false;
    int threads = 0; // 0: as many as the processor has (at most 16)
    // The part of the image drawn, from its top left corner; 0: the image's own size.
    int width = 0, height = 0;
    // Where given, per pixel (row by row) from the first sample: the distance from the eye
    // to the surface along the sample's ray in scene units (infinity where there is none),
    // and the surface's unit normal in camera space (x right, y up, z away from the eye),
    // turned toward the eye (0 where there is none).
    float* depth = nullptr;
    float* normals = nullptr;
    // Where given, the direction (model axes) of the light from the camera, in place of the
    // transform's viewing axis: the faces of a cube map are lit as the one camera lights them.
    const double* cameraLight = nullptr;
};

// Where sample `k` of `n` lies within its pixel, (0, 0) its top left corner: a fixed pattern,
// so that the same frame always gives the same bytes.
void LookSamplePosition(int k, int n, double& x, double& y);

// The direction of the ray through the picture point (u, v), pixels right of and up from the
// screen centre, under `t`'s kind, from the kind's centre of projection (the eye, or for
// linear perspective the point `zoom` behind it). False where the kind shows nothing there.
bool PictureRay(const CViewTransform& t, double u, double v, float d[3]);

// Draws the faces of `scene` in their own look over `image` (RGB32), the
// background in the scene's background colour. Lines and point models draw nothing.
void DrawModelLook(QImage& image, CScena& scene, const CViewTransform& t,
                   const LookFrameOptions& options);

// Per face, four corners of three floats: the unit normal each corner is shaded with, the
// file's own where it gives one, else the faces' around the corner that meet it at less than
// about 40 degrees, weighted by their angle there.
void ComputeCornerNormals(const CScena& scene, PlainBuffer<float>& normals);
