// What the scene readers share: the model a reader hands over once a whole file has been
// checked, load errors, the scale and the step that installs a model into the scene.
#pragma once

#include "scene/Scena.h"

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// The vertex and face blocks of a large model, made while its file is read: a helper thread
// touches their pages as the reader gets through the records, so that the system clears the
// fresh memory (on a virtual machine nearly as long as reading the text takes) meanwhile,
// rather than when the model is installed. It touches no further than a few thousand records
// past those read, whatever the file's header claims.
class PreparedBlocks {
public:
    // Room for at most `vertices` and `faces` records, counts the file can hold; nothing when
    // the system has no room for them.
    PreparedBlocks(std::size_t vertices, std::size_t faces);
    ~PreparedBlocks();
    PreparedBlocks(const PreparedBlocks&) = delete;
    PreparedBlocks& operator=(const PreparedBlocks&) = delete;
    // The records read so far.
    void Reached(std::size_t vertices, std::size_t faces) {
        m_reached[0].store(vertices, std::memory_order_relaxed);
        m_reached[1].store(faces, std::memory_order_relaxed);
    }
    // The blocks, when they have room for `vertices` and `faces` records; else false.
    bool Take(std::size_t vertices, std::size_t faces, CScena::Storage& storage);

private:
    void Stop();
    std::unique_ptr<Vertex[]> m_vertices;
    std::unique_ptr<Face[]> m_faces;
    std::size_t m_room[2] = {0, 0};
    std::atomic<std::size_t> m_reached[2] = {0, 0};
    std::atomic<bool> m_stop{false};
    std::thread m_helper;
};

// What a reader hands over once the whole file has been checked.
struct ModelData {
    int surface = 1;
    std::vector<float> coords; // x, y, z per vertex as read
    std::vector<int> corners;  // 0-based vertex indices, cornersPerRecord per record, -1 unused
    int cornersPerRecord = 4;
    float scale = 0.0f;
    std::unique_ptr<PreparedBlocks> prepared; // for a large model, where the reader made them
    std::shared_ptr<const SceneLook> look;    // the model's own colours, where the file has any
};

// Records from which a reader prepares the blocks while it reads.
constexpr std::size_t kPrepareBlocksFrom = 262144;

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

// Bytes from a file as they may stand in a message: valid UTF-8 text as it is, every other
// byte (controls, broken sequences) as \xNN, cut after `most` characters with "…".
std::string Escaped(std::string_view bytes, std::size_t most = 200);
// The same in quotation marks, cut shorter: „abc“.
std::string Quoted(std::string_view bytes, std::size_t most = 40);

inline void TrackMax(float& max, float value) {
    const float a = std::fabs(value);
    if (max < a)
        max = a;
}

// The scale that brings the largest absolute coordinate to 1000.
bool ComputeScale(float max, float& scale, LoadError& err);

// Replaces the scene's model with `data`: scaled vertices, edges or faces with normals, the
// centre and the aim point.
void Install(CScena& scene, ModelData& data);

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
