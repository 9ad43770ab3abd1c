// Reading a model file with the Open Asset Import Library, in the import process only.
#pragma once

#include "import/ImportedMesh.h"

#include <functional>
#include <string>

// Reads every mesh of every node of `path`, in file order, with the node transforms applied.
// `progress` hears how far the reading is (0..1). On failure `reason` says why.
bool ReadWithAssimp(const std::string& path, ImportedMesh& mesh, std::string& reason,
                    const std::function<void(float)>& progress);
