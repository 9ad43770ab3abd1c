// Reading a scene from text already in memory, as the readers read a file's bytes.
#pragma once

#include "scene/Scena.h"

#include <atomic>
#include <cstddef>
#include <string_view>

// Reads `text` as a .asc (when `asc`) or .dat file; `name` names it in messages. The scene is
// replaced only on success.
bool LoadSceneText(CScena& scene, bool asc, std::string_view text, const char* name);

// While it lives, the readers of this thread store how many bytes of the file they have read
// in `bytesRead` (the total is the file's size), so another thread can show the progress.
class LoadProgressScope {
public:
    explicit LoadProgressScope(std::atomic<std::size_t>& bytesRead);
    ~LoadProgressScope();
    LoadProgressScope(const LoadProgressScope&) = delete;
    LoadProgressScope& operator=(const LoadProgressScope&) = delete;
};
