// Fuzz target: our glTF and GLB reader, on its own, with what it reads going on through the
// conversion to a scene and the installation. The first byte says whether the rest is a GLB
// or the JSON of a glTF; buffers come from the GLB's chunk or data URIs (files beside the
// model are named but never there).
#include "import/ImportedMesh.h"
#include "import/OwnReaders.h"
#include "scene/SceneData.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string path = data[0] & 1 ? "/nonexistent-vidorama-fuzz/model.glb"
                                         : "/nonexistent-vidorama-fuzz/model.gltf";
    ImportedMesh mesh;
    LoadError err;
    if (ReadGltf(bytes, path, mesh, err) != ReadResult::Read)
        return 0;
    ModelData model;
    SceneInfo info;
    if (BuildImportedModel(mesh, 0, model, info, err)) {
        CScena scene;
        Install(scene, model);
    }
    return 0;
}
