// Opening scene files: the one place that chooses the reader for a path, and reading a scene
// from text already in memory.
#pragma once

#include "import/ImportedMesh.h"
#include "scene/Scena.h"

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

struct LoadOptions {
    char up = 0; // 'x', 'y' or 'z': the imported file's axis that becomes up; 0: the file's own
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

// While it lives, the readers of this thread store how many bytes of the file they have read
// in `bytesRead` (the total is the file's size), so another thread can show the progress, and
// stop when `cancel` (if given) becomes true.
class LoadProgressScope {
public:
    explicit LoadProgressScope(std::atomic<std::size_t>& bytesRead,
                               const std::atomic<bool>* cancel = nullptr);
    ~LoadProgressScope();
    LoadProgressScope(const LoadProgressScope&) = delete;
    LoadProgressScope& operator=(const LoadProgressScope&) = delete;
};

// For readers that know how far they are as a fraction of the file (0..1).
void ReportLoadFraction(float fraction);
// Whether this thread's load has been asked to stop.
bool LoadCancelRequested();
