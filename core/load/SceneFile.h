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
#include <utility>
#include <vector>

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

// What a load has to say to the user, in the order it arose: why it failed, or a warning
// about a file that loaded in part. The core never shows it; its caller does (the window in
// message boxes, vidorama-render on stderr).
struct LoadReport {
    std::vector<std::string> messages;
    void Add(std::string text) { messages.push_back(std::move(text)); }
};

// Reads the scene file `path` with the reader its name chooses (SceneKindOfPath) into
// `scene`, replacing its model only on success. `info`, when given, receives what was read;
// `report` what there is to say.
LoadOutcome LoadSceneFile(CScena& scene, const std::string& path, const LoadOptions& options,
                          SceneInfo* info, LoadReport& report);
// The same, its report handed to the message handler (ShowLoadReport), as the native scene
// readers always reported.
LoadOutcome LoadSceneFile(CScena& scene, const std::string& path, const LoadOptions& options = {},
                          SceneInfo* info = nullptr);
// Each message of `report` to the message handler (AfxMessageBox).
void ShowLoadReport(const LoadReport& report);

// Reads `text` as a .asc (when `asc`) or .dat file; `name` names it in messages. The scene is
// replaced only on success.
bool LoadSceneText(CScena& scene, bool asc, std::string_view text, const char* name);

// Progress and cancelling: scene/LoadProgress.h.
