// A model as an import reader hands it over: positions in the file's own axes with node
// transforms applied, polygons and line segments in file order. Turning it into a scene model
// (up axis, mirror, centring, scale) happens in one place, BuildImportedModel.
#pragma once

#include "look/SceneLook.h"
#include "scene/SceneData.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A texture a material names: the encoded image, embedded in the file or lying beside it.
struct ImportedTexture {
    std::string name;  // as the file names it (a path, a shortened data URI, "*0" for embedded)
    std::string path;  // the file to read, resolved against the model's folder; empty if embedded
    std::string bytes; // the encoded image (PNG, JPEG, ...) when embedded
    // Texels already decoded (a library's uncompressed embedded texture): RGBA8, sRGB colour,
    // rawWidth * rawHeight * 4 bytes in `bytes`; 0 when `bytes` is encoded.
    std::uint32_t rawWidth = 0, rawHeight = 0;
    std::uint8_t wrapS = 0, wrapT = 0; // 0 repeat, 1 clamp to edge, 2 mirrored repeat
};

struct ImportedMaterial {
    std::string name;
    float base[4] = {1.0f, 1.0f, 1.0f, 1.0f}; // linear RGBA factor
    std::int32_t texture = -1;                // into ImportedMesh::textures; -1 none
    std::uint8_t alphaMode = 0;               // 0 opaque, 1 mask, 2 blend (drawn opaque)
    float alphaCutoff = 0.5f;
};

struct ImportedMesh {
    std::vector<float> positions;           // x, y, z per vertex, file units and axes
    std::vector<std::uint32_t> faceSizes;   // corners of each polygon, in file order
    std::vector<std::uint32_t> faceCorners; // vertex indices, faceSizes[i] of them per polygon
    std::vector<std::uint32_t> lines;       // line segments, two vertex indices each
    std::string format;                     // the reader's name for the file's format
    std::uint32_t objects = 0;              // meshes read (one per mesh and node using it)
    std::uint64_t points = 0;               // point primitives, which draw nothing
    char declaredUp = 0;                    // 'x', 'y' or 'z' where the file says; else 0
    char conventionUp = 0; // the up axis the format's writers use where the file does not say
    double unit = 0.0;     // metres per file unit where the file says; else 0

    // The model's look, each array empty where the file gives none. Per vertex: texture
    // coordinates with (0, 0) the image's top left corner and v growing downward (readers of
    // formats with v up turn it over), colours as sRGB-encoded RGBA8, normals in the file's
    // axes (node transforms applied, not necessarily unit length).
    std::vector<float> uvs;                  // 2 per vertex
    std::vector<std::uint8_t> colours;       // 4 per vertex
    std::vector<float> normals;              // 3 per vertex
    std::vector<std::int32_t> faceMaterials; // per polygon, into materials; -1 none
    std::vector<std::uint8_t> faceColours;   // 4 per polygon, sRGB-encoded RGBA8
    std::vector<ImportedMaterial> materials;
    std::vector<ImportedTexture> textures;
    // What kept part of the look from being read while the geometry was (a material library
    // that is missing, a material no library defines), in words for the user, one a line.
    std::vector<std::string> lookProblems;
};

// What a load read, as `vidorama-render --info` reports it.
struct SceneInfo {
    std::string format;
    std::uint32_t objects = 0;
    std::uint64_t fileVertices = 0;  // as read, before identical positions are joined
    std::uint64_t sceneVertices = 0; // after joining
    std::uint64_t triangles = 0;     // faces of the scene with three corners
    std::uint64_t quads = 0;         // faces of the scene with four corners
    std::uint64_t polygons = 0;      // polygons of the file with five or more corners
    std::uint64_t lines = 0;
    std::uint64_t points = 0;
    double min[3] = {0, 0, 0}, max[3] = {0, 0, 0}; // bounds before scaling, file axes
    char declaredUp = 0;
    char conventionUp = 0;
    bool upGiven = false; // the up axis was named by the user (--up, the window's menu)
    char usedUp = 'z';
    bool mirrored = false; // imported models are mirrored, front to back
    double unit = 0.0;
};

// The up axis the writers of a format use where its files name none: OBJ, PLY and OFF come
// from modelling and scanning programs that keep y up; STL (printing, CAD, robot parts) keeps
// z up, and so does everything else that names no axis. `ext` is lower case.
inline char ConventionalUp(std::string_view ext) {
    return ext == "obj" || ext == "ply" || ext == "off" ? 'y' : 0;
}

// The axis that becomes +z: `overrideUp` when given ('x', 'y' or 'z'), else the one the file
// declares, else the one its format's writers use, else z.
char UpAxisUsed(const ImportedMesh& mesh, char overrideUp);

// Builds the scene model of an imported file. The model is turned so that its up axis is +z
// and mirrored front to back, so that its front (+z of a y-up file, -y of a z-up file) faces
// the start camera on +y: the scene's picture is the mirror image of a right-handed camera's,
// and with the mirror a model shows as other programs show it, its right side on the right.
// It is centred on the middle of its bounding box and scaled so that its largest coordinate
// becomes 1000. Quadrilaterals stay one face;
// larger polygons are triangulated. Fails with a message on anything the scene cannot hold.
bool BuildImportedModel(const ImportedMesh& mesh, char overrideUp, ModelData& data,
                        SceneInfo& summary, LoadError& err);

// The mesh as bytes and back, for handing it from the import process to the program.
void EncodeMesh(const ImportedMesh& mesh, std::string& out);
// Never trusts the bytes: every count is checked against what is there, every index against
// the vertices. On failure `problem` (when given) says what was wrong.
bool DecodeMesh(const char* bytes, std::size_t size, ImportedMesh& mesh,
                std::string* problem = nullptr);

// Decodes `in` (its bytes, or the file it names) with Qt's image readers, never letting a
// reader allocate more than the limits allow. On failure `out.width` is 0 and `out.problem`
// says what was wrong (missing, too large, not an image); `out.name` and the wrap modes are
// set either way.
bool DecodeTexture(const ImportedTexture& in, LookTexture& out);
