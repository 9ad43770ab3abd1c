/*
 * Picks a reader by file extension and brings the readers' differing signatures under one function
 * pointer type, turning their true or false into a ReadResult.
 */
#include "import/OwnReaders.h"

namespace {

// The readers that need nothing but the file's bytes, under the common signature.
template <bool (*Read)(std::string_view, ImportedMesh&, LoadError&)>
ReadResult FromBytes(std::string_view bytes, const std::string&, ImportedMesh& mesh,
                     LoadError& err) {
    return Read(bytes, mesh, err) ? ReadResult::Read : ReadResult::Broken;
}

// Apart from FromBytes because ReadObj also needs the path, to find the material libraries.
ReadResult Obj(std::string_view bytes, const std::string& path, ImportedMesh& mesh,
               LoadError& err) {
    return ReadObj(bytes, path, mesh, err) ? ReadResult::Read : ReadResult::Broken;
}

} // namespace

OwnReader OwnReaderFor(std::string_view extension) {
    if (extension == "obj")
        return Obj;
    if (extension == "stl")
        return FromBytes<ReadStl>;
    if (extension == "ply")
        return FromBytes<ReadPly>;
    if (extension == "off")
        return FromBytes<ReadOff>;
    // Fits the pointer type without a wrapper, as it already returns a ReadResult.
    if (extension == "gltf" || extension == "glb")
        return ReadGltf;
    return nullptr;
}
