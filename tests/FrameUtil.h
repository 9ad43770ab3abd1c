// A frame set up the way the renderer sets it up from its command line, for the tests.
#pragma once

#include "load/SceneFile.h"
#include "render/RenderJob.h"

#include <sstream>
#include <string>
#include <vector>

// Loads `scenePath` and applies the renderer's options `args` (words after the scene) with
// output `output`. Returns what went wrong, or an empty text.
inline std::string PrepareFrame(const std::string& scenePath, const std::string& args,
                                const std::string& output, CScena& scene, RenderOptions& options) {
    std::vector<std::string> words = {scenePath, "-o", output};
    std::istringstream in(args);
    for (std::string w; in >> w;)
        words.push_back(w);
    std::string error;
    if (!ParseRenderOptions(words, options, error))
        return error;
    if (LoadSceneFile(scene, options.scenePath, LoadOptions{options.up}) != LoadOutcome::Loaded)
        return "cannot load " + options.scenePath;
    ApplyRenderOptions(scene, options);
    return {};
}
