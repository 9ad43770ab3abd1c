#include "importer/AssimpReader.h"

#include "import/LookValues.h"
#include "load/SceneKind.h"
#include "look/SceneLook.h"

#include <assimp/BaseImporter.h>
#include <assimp/Importer.hpp>
#include <assimp/ProgressHandler.hpp>
#include <assimp/config.h>
#include <assimp/importerdesc.h>
#include <assimp/material.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace {

class Progress : public Assimp::ProgressHandler {
public:
    explicit Progress(const std::function<void(float)>& report) : m_report(report) {}
    bool Update(float percentage) override {
        if (percentage >= 0.0f && percentage <= 1.0f && percentage >= m_last + 0.01f) {
            m_last = percentage;
            m_report(percentage);
        }
        return true;
    }

private:
    const std::function<void(float)>& m_report;
    float m_last = -1.0f;
};

std::string Head(const std::string& path, std::size_t bytes) {
    std::ifstream in(path, std::ios::binary);
    std::string head(bytes, '\0');
    in.read(head.data(), static_cast<std::streamsize>(bytes));
    head.resize(static_cast<std::size_t>(in.gcount()));
    return head;
}

// A GLB container whose lengths do not fit the file makes the library allocate what they
// claim (gigabytes from a file of a few hundred bytes) before it gives up: checked first.
bool CheckGlb(const std::string& path, std::string& json, std::string& reason) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const auto size = static_cast<std::uint64_t>(std::max<std::streamoff>(in.tellg(), 0));
    in.seekg(0);
    std::uint32_t h[5] = {0, 0, 0, 0, 0};
    in.read(reinterpret_cast<char*>(h), sizeof h);
    if (in.gcount() < 12 || std::memcmp(&h[0], "glTF", 4) != 0) {
        reason = "súbor nie je GLB (chýba značka „glTF“ na začiatku)";
        return false;
    }
    if (h[1] != 2) {
        reason = "GLB verzie " + std::to_string(h[1]) + " sa nedá čítať (len verzia 2)";
        return false;
    }
    if (h[2] > size) {
        reason = "hlavička GLB hlási dĺžku " + std::to_string(h[2]) + " bajtov, súbor má len " +
                 std::to_string(size);
        return false;
    }
    std::uint64_t at = 12;
    bool first = true;
    while (at + 8 <= h[2]) {
        std::uint32_t chunk[2];
        in.seekg(static_cast<std::streamoff>(at));
        in.read(reinterpret_cast<char*>(chunk), sizeof chunk);
        if (chunk[0] > h[2] - at - 8) {
            reason = "časť GLB na bajte " + std::to_string(at) + " hlási dĺžku " +
                     std::to_string(chunk[0]) + " bajtov, za ňou je len " +
                     std::to_string(h[2] - at - 8);
            return false;
        }
        if (first) {
            json.resize(chunk[0]);
            in.read(json.data(), chunk[0]);
            first = false;
        }
        at += 8 + chunk[0];
    }
    if (first) {
        reason = "GLB neobsahuje časť JSON";
        return false;
    }
    return true;
}

// The library reads the indices of a Collada primitive into 32-bit signed numbers without a
// check: an index of 2^31 or more wraps to another vertex and the file loads, wrong, without
// a word. Refused here: any number of 2^31 or more in a <p>, <v>, <vcount> or <h> element.
bool CheckCollada(const std::string& path, std::string& reason) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const auto size = static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0));
    const std::string text = Head(path, size);
    for (std::size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1)) {
        std::size_t name = at + 1;
        std::size_t end = name;
        while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end])))
            ++end;
        const std::string_view tag(text.data() + name, end - name);
        if (tag != "p" && tag != "v" && tag != "vcount" && tag != "h")
            continue;
        const std::size_t open = text.find('>', end);
        if (open == std::string::npos)
            break;
        const std::size_t close = text.find('<', open);
        std::uint64_t value = 0;
        int digits = 0;
        for (std::size_t i = open + 1; i <= std::min(close, text.size() - 1); ++i) {
            const char c = i < close ? text[i] : ' ';
            if (c >= '0' && c <= '9') {
                if (digits < 19)
                    value = value * 10 + static_cast<unsigned>(c - '0');
                ++digits;
                continue;
            }
            if (digits > 0 && (digits > 10 || value > 2147483647u)) {
                reason = "index " +
                         text.substr(i - static_cast<std::size_t>(std::min(digits, 20)),
                                     static_cast<std::size_t>(std::min(digits, 20))) +
                         " v prvku <" + std::string(tag) +
                         "> je väčší, ako knižnica správne prečíta (2147483647)";
                return false;
            }
            value = 0;
            digits = 0;
        }
        at = close == std::string::npos ? text.size() : close;
        if (at >= text.size())
            break;
    }
    return true;
}

// The names listed under "extensionsRequired" in glTF JSON (read as text: only that array).
std::vector<std::string> RequiredExtensions(const std::string& json) {
    std::vector<std::string> out;
    std::size_t at = json.find("\"extensionsRequired\"");
    if (at == std::string::npos)
        return out;
    at = json.find('[', at);
    const std::size_t end = at == std::string::npos ? at : json.find(']', at);
    if (end == std::string::npos)
        return out;
    for (std::size_t q = json.find('"', at); q != std::string::npos && q < end;) {
        const std::size_t close = json.find('"', q + 1);
        if (close == std::string::npos || close > end)
            break;
        out.push_back(json.substr(q + 1, close - q - 1));
        q = json.find('"', close + 1);
    }
    return out;
}

// Extensions whose files the library reads with all their geometry; the others (compression
// it lacks, instancing) would give a wrong or empty model without a word.
bool GeometryReadable(const std::string& extension) {
    return extension == "KHR_draco_mesh_compression" || extension.rfind("KHR_materials_", 0) == 0 ||
           extension.rfind("KHR_texture_", 0) == 0 || extension == "KHR_lights_punctual" ||
           extension == "EXT_texture_webp";
}

bool CheckGltf(const std::string& path, const std::string& ext, std::string& reason) {
    std::string json;
    if (ext == "glb") {
        if (!CheckGlb(path, json, reason))
            return false;
    } else {
        json = Head(path, 64u << 20);
    }
    for (const std::string& e : RequiredExtensions(json))
        if (!GeometryReadable(e)) {
            reason =
                "model vyžaduje rozšírenie glTF „" + e.substr(0, 80) + "“, ktoré čítačka nepozná";
            return false;
        }
    return true;
}

// The axis a Collada file names in <up_axis> (Y_UP when it names none, as the format says).
char ColladaUp(const std::string& path) {
    const std::string head = Head(path, 1 << 16);
    const std::size_t at = head.find("<up_axis>");
    if (at == std::string::npos)
        return 'y';
    const std::size_t v = head.find_first_not_of(" \t\r\n", at + 9);
    if (v == std::string::npos)
        return 'y';
    const char c = static_cast<char>(head[v] | 0x20);
    return c == 'x' || c == 'z' ? c : 'y';
}

// Metres per unit from <unit meter="..."/> (1 when the file says nothing, as the format says).
double ColladaUnit(const std::string& path) {
    const std::string head = Head(path, 1 << 16);
    const std::size_t at = head.find("<unit");
    const std::size_t m = at == std::string::npos ? at : head.find("meter=", at);
    if (m == std::string::npos || m > head.find('>', at))
        return 1.0;
    const double v = std::strtod(head.c_str() + m + 7, nullptr);
    return v > 0 && v < 1e9 ? v : 1.0;
}

// A library string, never read past its buffer whatever its length says.
std::string Text(const aiString& s) {
    return std::string(s.data, std::min<std::size_t>(s.length, MAXLEN - 1));
}

// A note about the look for the user; past a few, more say nothing new.
void Note(ImportedMesh& mesh, std::string text) {
    if (mesh.lookProblems.size() < 8)
        Note(mesh, std::move(text));
}

// A name from the file as it stands in a note, cut short.
std::string InQuotes(const std::string& name) {
    return "„" + name.substr(0, 80) + "“";
}

std::uint8_t WrapOf(int mode) {
    switch (mode) {
    case aiTextureMapMode_Clamp:
    case aiTextureMapMode_Decal:
        return 1;
    case aiTextureMapMode_Mirror:
        return 2;
    default:
        return 0;
    }
}

// The embedded texture a material names: "*N" by its index, else by its file name as the
// library matches them (its own lookup trusts every texture to be there).
const aiTexture* EmbeddedTexture(const aiScene& scene, const std::string& name) {
    if (!scene.mTextures || scene.mNumTextures == 0)
        return nullptr;
    if (name.size() > 1 && name[0] == '*') {
        unsigned index = 0;
        const auto r = std::from_chars(name.data() + 1, name.data() + name.size(), index);
        if (r.ec != std::errc() || r.ptr != name.data() + name.size() ||
            index >= scene.mNumTextures)
            return nullptr;
        return scene.mTextures[index];
    }
    const auto shortName = [](std::string_view n) {
        const std::size_t slash = n.find_last_of("/\\");
        return slash == std::string_view::npos ? n : n.substr(slash + 1);
    };
    const std::string_view wanted = shortName(name);
    for (unsigned i = 0; i < scene.mNumTextures; ++i) {
        const aiTexture* t = scene.mTextures[i];
        if (t && t->mFilename.length > 0 && shortName(Text(t->mFilename)) == wanted)
            return t;
    }
    return nullptr;
}

// An embedded texture as the program takes it: the encoded file, or texels as RGBA8. False
// (with a note) when its sizes are past what any texture of ours may be.
bool Embedded(const aiTexture& t, ImportedTexture& out, ImportedMesh& mesh) {
    if (!t.pcData) {
        Note(mesh, "vložená textúra " + InQuotes(out.name) + " nemá obsah");
        return false;
    }
    if (t.mHeight == 0) {
        if (t.mWidth == 0 || t.mWidth > kMaxTextureBytes) {
            Note(mesh, "vložená textúra " + InQuotes(out.name) + " hlási " +
                           std::to_string(t.mWidth) + " bajtov");
            return false;
        }
        out.bytes.assign(reinterpret_cast<const char*>(t.pcData), t.mWidth);
        return true;
    }
    if (t.mWidth == 0 || t.mWidth > kMaxTextureSide || t.mHeight > kMaxTextureSide ||
        std::uint64_t{t.mWidth} * t.mHeight * 4 > kMaxTextureBytes) {
        Note(mesh, "vložená textúra " + InQuotes(out.name) + " má rozmery " +
                       std::to_string(t.mWidth) + " × " + std::to_string(t.mHeight));
        return false;
    }
    const std::size_t texels = std::size_t{t.mWidth} * t.mHeight;
    out.rawWidth = t.mWidth;
    out.rawHeight = t.mHeight;
    out.bytes.resize(4 * texels);
    for (std::size_t i = 0; i < texels; ++i) { // the library keeps them as b, g, r, a
        const aiTexel& x = t.pcData[i];
        out.bytes[4 * i] = static_cast<char>(x.r);
        out.bytes[4 * i + 1] = static_cast<char>(x.g);
        out.bytes[4 * i + 2] = static_cast<char>(x.b);
        out.bytes[4 * i + 3] = static_cast<char>(x.a);
    }
    return true;
}

// The diffuse texture of `mat` as an index into `out.textures`, added there when new; -1 for
// none. Files beside the model are only named here: the program reads them.
std::int32_t MaterialTexture(const aiScene& scene, const aiMaterial& mat, const std::string& path,
                             std::map<std::string, std::int32_t>& known, ImportedMesh& out) {
    for (const aiTextureType type : {aiTextureType_BASE_COLOR, aiTextureType_DIFFUSE}) {
        aiString name;
        if (mat.GetTexture(type, 0, &name) != AI_SUCCESS || name.length == 0)
            continue;
        int wrap[2] = {aiTextureMapMode_Wrap, aiTextureMapMode_Wrap};
        mat.Get(AI_MATKEY_MAPPINGMODE_U(type, 0), wrap[0]);
        mat.Get(AI_MATKEY_MAPPINGMODE_V(type, 0), wrap[1]);
        ImportedTexture t;
        t.name = Text(name);
        t.wrapS = WrapOf(wrap[0]);
        t.wrapT = WrapOf(wrap[1]);
        const std::string key = t.name + '\n' + char('0' + t.wrapS) + char('0' + t.wrapT);
        if (const auto it = known.find(key); it != known.end())
            return it->second;
        // A texture that cannot be had is noted once, however many materials name it.
        if (const aiTexture* embedded = EmbeddedTexture(scene, t.name)) {
            if (!Embedded(*embedded, t, out))
                return known.emplace(key, -1).first->second;
        } else if (t.name[0] == '*') {
            Note(out, "vložená textúra " + InQuotes(t.name) + " v súbore nie je");
            return known.emplace(key, -1).first->second;
        } else {
            t.path = BesideModel(path, t.name);
        }
        const auto index = static_cast<std::int32_t>(out.textures.size());
        out.textures.push_back(std::move(t));
        known.emplace(key, index);
        return index;
    }
    return -1;
}

// Whether `name` is the library's default material, which it gives meshes of files with none
// and its exporters write into files as "DefaultMaterial_0".
bool LibraryDefault(const std::string& name) {
    const std::string_view d = AI_DEFAULT_MATERIAL_NAME;
    if (name.compare(0, d.size(), d) != 0)
        return false;
    if (name.size() == d.size())
        return true;
    return name.size() > d.size() + 1 && name[d.size()] == '_' &&
           name.find_first_not_of("0123456789", d.size() + 1) == std::string::npos;
}

// The scene's materials into `out.materials`; `map` gets, for each material of the scene, its
// index there or -1. The library's default material stands for none, and so does whatever
// it gives files of formats that have no materials: such meshes take the scene's colour.
void AddMaterials(const aiScene& scene, const std::string& path, const std::string& ext,
                  ImportedMesh& out, std::vector<std::int32_t>& map) {
    map.assign(scene.mMaterials ? scene.mNumMaterials : 0, -1);
    if (ext == "off" || ext == "stl" || ext == "ply")
        return;
    // glTF defines its base colour as linear; every other format writes colours as they look,
    // sRGB-encoded.
    const bool linearBase = ext == "gltf" || ext == "glb";
    std::map<std::string, std::int32_t> textures;
    for (unsigned i = 0; i < map.size(); ++i) {
        if (!scene.mMaterials[i])
            continue;
        const aiMaterial& mat = *scene.mMaterials[i];
        ImportedMaterial m;
        aiString name;
        if (mat.Get(AI_MATKEY_NAME, name) == AI_SUCCESS)
            m.name = Text(name);
        if (LibraryDefault(m.name))
            continue;
        aiColor4D c(1, 1, 1, 1);
        const bool base = mat.Get(AI_MATKEY_BASE_COLOR, c) == AI_SUCCESS;
        if (!base) {
            c = aiColor4D(1, 1, 1, 1);
            mat.Get(AI_MATKEY_COLOR_DIFFUSE, c);
            float opacity = 1;
            if (mat.Get(AI_MATKEY_OPACITY, opacity) == AI_SUCCESS)
                c.a = opacity;
        }
        const float rgb[3] = {c.r, c.g, c.b};
        for (int k = 0; k < 3; ++k)
            m.base[k] = linearBase ? (std::isfinite(rgb[k]) ? std::clamp(rgb[k], 0.0f, 1.0f) : 0.0f)
                                   : SrgbToLinear(rgb[k]);
        m.base[3] = std::isfinite(c.a) ? std::clamp(c.a, 0.0f, 1.0f) : 1.0f;
        if (m.base[3] < 1.0f)
            m.alphaMode = 2;
        m.texture = MaterialTexture(scene, mat, path, textures, out);
        map[i] = static_cast<std::int32_t>(out.materials.size());
        out.materials.push_back(std::move(m));
    }
}

// Normals turn with the inverse transpose, which keeps them at right angles to the surface
// under any scaling; a node that flattens its meshes leaves them none, and so this is false.
bool NormalTurn(const aiMatrix4x4& world, aiMatrix3x3& turn) {
    turn = aiMatrix3x3(world);
    const float det = turn.Determinant();
    const bool turnable = std::isfinite(det) && std::fabs(det) > 1e-30f;
    if (turnable)
        turn.Inverse().Transpose();
    return turnable;
}

void AddUvs(const aiMesh& mesh, std::uint32_t base, ImportedMesh& out) {
    const aiVector3D* uv = mesh.mTextureCoords[0];
    if (!uv)
        return;
    out.uvs.resize(2 * std::size_t{base}, 0.0f);
    for (unsigned v = 0; v < mesh.mNumVertices; ++v) // the library's v is up
        out.uvs.insert(out.uvs.end(), {std::isfinite(uv[v].x) ? uv[v].x : 0.0f,
                                       std::isfinite(uv[v].y) ? 1.0f - uv[v].y : 0.0f});
}

void AddColours(const aiMesh& mesh, std::uint32_t base, ImportedMesh& out) {
    const aiColor4D* c = mesh.mColors[0];
    if (!c)
        return;
    out.colours.resize(4 * std::size_t{base}, 255);
    for (unsigned v = 0; v < mesh.mNumVertices; ++v)
        out.colours.insert(out.colours.end(), {ChannelByte(c[v].r), ChannelByte(c[v].g),
                                               ChannelByte(c[v].b), ChannelByte(c[v].a)});
}

void AddNormals(const aiMesh& mesh, const aiMatrix3x3& turn, std::uint32_t base,
                ImportedMesh& out) {
    if (!mesh.mNormals)
        return;
    out.normals.resize(3 * std::size_t{base}, 0.0f);
    for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
        aiVector3D n = turn * mesh.mNormals[v];
        if (!std::isfinite(n.x) || !std::isfinite(n.y) || !std::isfinite(n.z))
            n = aiVector3D(0, 0, 0);
        out.normals.insert(out.normals.end(), {n.x, n.y, n.z});
    }
}

// `turn` is null where the node leaves the normals none.
void AddVertices(const aiMesh& mesh, const aiMatrix4x4& world, const aiMatrix3x3* turn,
                 std::uint32_t base, ImportedMesh& out) {
    if (!mesh.mVertices)
        return;
    for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
        const aiVector3D p = world * mesh.mVertices[v];
        out.positions.insert(out.positions.end(), {p.x, p.y, p.z});
    }
    // Each array takes the defaults for the vertices before, which had none.
    AddUvs(mesh, base, out);
    AddColours(mesh, base, out);
    if (turn)
        AddNormals(mesh, *turn, base, out);
}

void AddPolygon(const aiMesh& mesh, const aiFace& face, std::uint32_t base, std::int32_t material,
                ImportedMesh& out) {
    out.faceSizes.push_back(face.mNumIndices);
    for (unsigned k = 0; k < face.mNumIndices; ++k)
        out.faceCorners.push_back(face.mIndices[k] < mesh.mNumVertices ? base + face.mIndices[k]
                                                                       : 0xFFFFFFFFu);
    if (material >= 0) {
        out.faceMaterials.resize(out.faceSizes.size() - 1, -1);
        out.faceMaterials.push_back(material);
    }
}

void AddFaces(const aiMesh& mesh, std::uint32_t base, std::int32_t material, ImportedMesh& out) {
    for (unsigned f = 0; f < mesh.mNumFaces && mesh.mFaces; ++f) {
        const aiFace& face = mesh.mFaces[f];
        // The library lets some faces through with corners past the mesh's vertices; the
        // program checks every index again.
        if (face.mNumIndices == 1)
            ++out.points;
        else if (face.mNumIndices == 2 && face.mIndices)
            out.lines.insert(out.lines.end(), {base + face.mIndices[0], base + face.mIndices[1]});
        else if (face.mNumIndices >= 3 && face.mIndices)
            AddPolygon(mesh, face, base, material, out);
    }
}

void AddNode(const aiScene& scene, const aiNode& node, const aiMatrix4x4& parent,
             const std::vector<std::int32_t>& materialOf, ImportedMesh& out) {
    const aiMatrix4x4 world = parent * node.mTransformation;
    aiMatrix3x3 normalTurn;
    const bool turnable = NormalTurn(world, normalTurn);
    for (unsigned m = 0; m < node.mNumMeshes; ++m) {
        if (node.mMeshes[m] >= scene.mNumMeshes || !scene.mMeshes[node.mMeshes[m]])
            continue;
        const aiMesh& mesh = *scene.mMeshes[node.mMeshes[m]];
        const auto base = static_cast<std::uint32_t>(out.positions.size() / 3);
        AddVertices(mesh, world, turnable ? &normalTurn : nullptr, base, out);
        const std::int32_t material =
            mesh.mMaterialIndex < materialOf.size() ? materialOf[mesh.mMaterialIndex] : -1;
        AddFaces(mesh, base, material, out);
        ++out.objects;
    }
    for (unsigned c = 0; c < node.mNumChildren; ++c)
        if (node.mChildren[c])
            AddNode(scene, *node.mChildren[c], world, materialOf, out);
}

template <typename T> bool MetaNumber(const aiScene& scene, const char* key, T& value) {
    return scene.mMetaData && scene.mMetaData->Get(key, value);
}

} // namespace

bool ReadWithAssimp(const std::string& path, ImportedMesh& mesh, std::string& reason,
                    const std::function<void(float)>& progress) {
    const std::string ext = ExtensionOf(path);
    if ((ext == "gltf" || ext == "glb") && !CheckGltf(path, ext, reason))
        return false;
    if ((ext == "dae" || ext == "xml") && !CheckCollada(path, reason))
        return false;

    Assimp::Importer importer;
    importer.SetProgressHandler(new Progress(progress)); // the importer owns it
    // The file's own axes: the up axis is turned by the program, where --up can override it.
    importer.SetPropertyBool(AI_CONFIG_IMPORT_COLLADA_IGNORE_UP_DIRECTION, true);
    const aiScene* scene = importer.ReadFile(path, 0);
    if (!scene) {
        reason = importer.GetErrorString();
        // The library catches its own allocation failures and passes on only their name.
        if (reason.find("bad_alloc") != std::string::npos)
            reason = "model sa nezmestí do pamäte, ktorú má čítačka modelov (voľba --memory-limit)";
        if (reason.empty())
            reason = "neznámy formát alebo poškodený súbor";
        return false;
    }
    if (!scene->mRootNode) {
        reason = "súbor neobsahuje žiadny model";
        return false;
    }
    const int index = importer.GetImporterIndex(ext.c_str());
    const Assimp::BaseImporter* reader =
        index >= 0 ? importer.GetImporter(static_cast<std::size_t>(index)) : nullptr;
    mesh.format =
        reader && reader->GetInfo() ? reader->GetInfo()->mName : "Open Asset Import Library";

    if (ext == "gltf" || ext == "glb") {
        mesh.declaredUp = 'y'; // by the format's definition
        mesh.unit = 1.0;
    } else if (ext == "x3d" || ext == "x3dv" || ext == "x3db" || ext == "wrl") {
        mesh.declaredUp = 'y'; // X3D and VRML 97 define +y as up, as glTF does
    } else if (ext == "dae" || ext == "zae") {
        mesh.declaredUp = ColladaUp(path);
        mesh.unit = ColladaUnit(path);
    } else if (ext == "3ds") {
        mesh.declaredUp = 'y'; // the library turns the file's z-up axes to y-up at the root
    } else {
        // FBX names its axis in its header, and the library passes it on; so may others.
        int up = -1;
        if (MetaNumber(*scene, "UpAxis", up) && up >= 0 && up <= 2)
            mesh.declaredUp = "xyz"[up];
    }
    mesh.conventionUp = ConventionalUp(ext);
    if (ext == "fbx") {
        double unit = 0.0;
        if (MetaNumber(*scene, "UnitScaleFactor", unit) && unit > 0)
            mesh.unit = unit / 100.0; // the file's unit is in centimetres
    }
    std::vector<std::int32_t> materialOf; // per material of the scene, into mesh.materials
    AddMaterials(*scene, path, ext, mesh, materialOf);
    AddNode(*scene, *scene->mRootNode, aiMatrix4x4(), materialOf, mesh);
    // The vertices and polygons after the last that had them take the defaults.
    const std::size_t vertices = mesh.positions.size() / 3;
    if (!mesh.uvs.empty())
        mesh.uvs.resize(2 * vertices, 0.0f);
    if (!mesh.colours.empty())
        mesh.colours.resize(4 * vertices, 255);
    if (!mesh.normals.empty())
        mesh.normals.resize(3 * vertices, 0.0f);
    if (!mesh.faceMaterials.empty())
        mesh.faceMaterials.resize(mesh.faceSizes.size(), -1);
    return true;
}
