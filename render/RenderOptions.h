// Command-line options of the headless renderer.
#pragma once

#include "render/Sequence.h"
#include "transform/CameraState.h"

#include <optional>
#include <string>
#include <vector>

struct RenderOptions {
    std::string scenePath;
    std::string outPath;
    int width = 801;
    int height = 601;
    CameraState camera;
    bool zoomGiven = false; // --zoom; without it kind 6 shows the whole sphere across the width
    // --distance; without it a model from another program is framed (see --frame)
    bool distanceGiven = false;
    bool modelGiven = false; // --model; without it an imported model is drawn in its own look
    bool frame = false; // --frame: aim at the middle of the model and fit it, from any direction
    int light = 0;      // the scene's start display settings
    int colour = 1;
    int background = 0;
    std::optional<std::vector<int>> aim; // x, y, z; the scene centre when absent
    bool aimOverlay = false;
    bool readout = false;
    bool lensOutline = false;
    // --png-level: zlib's level for a PNG, 0 (stored) to 9 (smallest). A large picture took
    // longer to encode at the library's usual 6 than to draw; 3 encodes as fast as 1 and a
    // seventh smaller (docs/performance.md).
    int pngLevel = 3;
    // A sequence (--frames): its camera path, the frames this run draws and the keyframe
    // file, read once the command line is whole.
    CameraPath path;
    int firstFrame = 0, lastFrame = -1; // --frame-range; -1: to the end
    bool rangeGiven = false;
    std::string keyframesPath;
    double fps = 30.0;
    bool sizeGiven = false, pitchGiven = false;
    // --dome DEG: a dome master, a square equidistant fisheye with DEG across its circle,
    // looking up (the front at the frame's bottom), tilted toward the front by domeTilt
    // degrees; 0: none.
    double dome = 0.0;
    double domeTilt = 0.0;
    bool domeTiltGiven = false;
    bool progress = false;
    // --lens: a calibrated fisheye, given whole (camera.m_lens) or as a file read later.
    bool lensGiven = false;
    std::string lensPath;
    // --cubemap: six 90-degree faces of --size each, laid out "6x1" or "3x2"; empty: none.
    std::string cubemap;
    // --depth, --normals: pictures of the distance to the surface and of its normal beside the
    // frame (.exr or .png; with --frames, names with one %d).
    std::string depthPath,
        normalsPath;   // --progress: the progress line also where stderr is no terminal
    char up = 0;       // --up: the imported model's axis that becomes up; 0: the file's own
    bool info = false; // --info: describe the scene file instead of drawing it
    bool help = false;
    bool version = false;
};

// Parses argv. On a bad command line returns false and sets `error` to a one-line message.
bool ParseRenderOptions(const std::vector<std::string>& args, RenderOptions& options,
                        std::string& error);

// The zoom kinds 6 and 9 take when none is asked for: kind 6 the whole sphere across the
// width, kind 9 its reach (the dome's, else the whole sphere) on the inscribed circle; 0 (the
// integer zoom) for the other kinds.
double DefaultPanoramaZoom(const RenderOptions& o, int kind);
const char* RenderUsage();
