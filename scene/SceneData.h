// What the scene readers share: the model a reader hands over once a whole file has been
// checked, load errors, the scale and the step that installs a model into the scene.
#pragma once

#include "scene/Scena.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What a reader hands over once the whole file has been checked.
struct ModelData {
    int surface = 1;
    std::vector<float> coords; // x, y, z per vertex as read
    std::vector<int> corners;  // 0-based vertex indices, cornersPerRecord per record, -1 unused
    int cornersPerRecord = 4;
    float scale = 0.0f;
};

// Names the field being read; the text is only put together when a message needs it.
struct What {
    const char* text;
    std::int64_t number = -1; // appended after a space when not negative

    std::string Str() const {
        std::string out = text;
        if (number >= 0)
            out += " " + std::to_string(number);
        return out;
    }
};

struct LoadError {
    int line = 0; // 0 when the problem belongs to no single line
    std::string detail;
};

// How far the reading of the current thread has come, for a progress indication: the readers
// report the offset they have reached every few thousand records.
void ReportLoadProgress(std::size_t offset);

// The message for a load error: file, line and what was expected.
std::string Describe(const char* path, const LoadError& e);

inline void TrackMax(float& max, float value) {
    const float a = std::fabs(value);
    if (max < a)
        max = a;
}

// The scale that brings the largest absolute coordinate to 1000.
bool ComputeScale(float max, float& scale, LoadError& err);

// Replaces the scene's model with `data`: scaled vertices, edges or faces with normals, the
// centre and the aim point.
void Install(CScena& scene, const ModelData& data);

// The native format.
bool ParseDat(std::string_view text, ModelData& data, LoadError& err);

// The fixed layout of a 3D Studio ASCII export: one mesh, header on line 4, one line after
// each face. `end` is where the reading stopped (after the line that follows the last face).
bool ParseAscFixed(std::string_view text, ModelData& data, LoadError& err, std::size_t& end);

// What the reading by content found besides the model.
struct AscContentInfo {
    int meshes = 0; // mesh objects with faces, merged in file order
    bool sawTriMesh = false;
    bool notAMesh = false; // no mesh with faces at all: not a 3D Studio ASCII mesh
};

// Reads a 3D Studio ASCII export by its content: any header, several objects, lights and
// cameras, the variants exporters write. Every mesh with faces goes into `data`.
bool ParseAscContent(std::string_view text, ModelData& data, LoadError& err, AscContentInfo& info);
