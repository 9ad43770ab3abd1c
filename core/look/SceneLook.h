// What a model looks like in its own colours: materials, decoded textures and the attributes
// each corner of each scene face takes from the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A decoded texture: RGBA8 texels, row 0 at the image's top, colour sRGB-encoded as the file
// means it, alpha linear.
struct LookTexture {
    std::string name;
    std::uint32_t width = 0, height = 0; // 0 when the texture could not be read
    std::vector<std::uint32_t> texels;   // R | G << 8 | B << 16 | A << 24
    std::uint8_t wrapS = 0, wrapT = 0;   // 0 repeat, 1 clamp to edge, 2 mirrored repeat
    std::string problem;                 // why it could not be read, for the user
};

struct LookMaterial {
    std::string name;
    float base[4] = {1.0f, 1.0f, 1.0f, 1.0f}; // linear RGBA
    std::int32_t texture = -1;                // into SceneLook::textures
    std::uint8_t alphaMode = 0;               // 0 opaque, 1 mask, 2 blend (drawn opaque)
    float alphaCutoff = 0.5f;
};

// The largest texture side, and the memory one decoded texture may take.
constexpr std::uint32_t kMaxTextureSide = 16384;
constexpr std::size_t kMaxTextureBytes = std::size_t{512} << 20;

// Per scene face (the face block's order): its material and colour, and for each of its four
// corners the file vertex whose attributes it takes. Arrays are empty where the file gave none.
struct SceneLook {
    std::vector<LookMaterial> materials;
    std::vector<LookTexture> textures;
    std::vector<std::int32_t> faceMaterial;  // per face; -1: the scene's object colour
    std::vector<std::uint32_t> faceColour;   // per face, sRGB RGBA8 packed as texels
    std::vector<std::uint32_t> cornerVertex; // 4 per face, into the arrays below
    std::vector<float> uvs;                  // 2 per file vertex
    std::vector<std::uint32_t> colours;      // per file vertex, sRGB RGBA8 packed as texels
    std::vector<float> normals;              // 3 per file vertex, scene axes, unit length
    bool HasAny() const {
        return !materials.empty() || !faceColour.empty() || !uvs.empty() || !colours.empty() ||
               !normals.empty();
    }
};
