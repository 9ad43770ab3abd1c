// Fuzz target: the import path that runs in the program itself. The first byte picks our OBJ,
// STL, PLY, OFF or glTF reader, or the decoder of what the import process hands back; whatever is
// read then goes through the conversion to a scene and the installation. (The library runs
// in its own process, where a crash ends as a message; its own fuzzing is its project's.)
#include "import/ImportedMesh.h"
#include "import/OwnReaders.h"
#include "scene/MessageBox.h"
#include "scene/SceneData.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    ImportedMesh mesh;
    LoadError err;
    bool ok = false;
    switch (data[0] % 6) {
    case 0:
        ok = ReadObj(bytes, mesh, err);
        break;
    case 1:
        ok = ReadStl(bytes, mesh, err);
        break;
    case 2:
        ok = ReadPly(bytes, mesh, err);
        break;
    case 3:
        ok = ReadOff(bytes, mesh, err);
        break;
    default:
        ok = DecodeMesh(bytes.data(), bytes.size(), mesh);
        break;
    }
    if (!ok)
        return 0;
    ModelData model;
    SceneInfo info;
    if (BuildImportedModel(mesh, "\0xyz"[data[0] / 6 % 4], model, info, err)) {
        CScena scene;
        Install(scene, model);
    }
    return 0;
}
