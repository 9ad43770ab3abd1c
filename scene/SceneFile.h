// Reading a scene from text already in memory, as the readers read a file's bytes.
#pragma once

#include "scene/Scena.h"

#include <string_view>

// Reads `text` as a .asc (when `asc`) or .dat file; `name` names it in messages. The scene is
// replaced only on success.
bool LoadSceneText(CScena& scene, bool asc, std::string_view text, const char* name);
