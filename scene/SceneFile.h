// Opening scene files: the one place that chooses the reader for a path, and reading a scene
// from text already in memory.
#pragma once

#include "import/ImportedMesh.h"
#include "scene/LoadProgress.h"
#include "scene/Scena.h"

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

struct LoadOptions {
    char up = 0; // 'x', 'y' or 'z': the imported file's axis that becomes up; 0: the file's own
    // Messages name the file and the reason even where the window has words of its own for a
    // file it cannot open (vidorama-render, where nothing else says which file it was).
    bool nameTheFile = false;
};

enum class LoadOutcome {
    Loaded,    // the scene holds the file's model
    Failed,    // reported through the message box; the scene is as it was
    WrongKind, // no reader for the name: "Zadali ste nesprávny vstupný súbor !" was shown
    Cancelled, // the user stopped the load; nothing shown, the scene as it was
};

// Reads the scene file `path` with the reader its name chooses (SceneKindOfPath) into
// `scene`, replacing its model only on success. `info`, when given, receives what was read.
LoadOutcome LoadSceneFile(CScena& scene, const std::string& path, const LoadOptions& options = {},
                          SceneInfo* info = nullptr);

// Reads `text` as a .asc (when `asc`) or .dat file; `name` names it in messages. The scene is
// replaced only on success.
bool LoadSceneText(CScena& scene, bool asc, std::string_view text, const char* name);

// Progress and cancelling: scene/LoadProgress.h.
