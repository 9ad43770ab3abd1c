// Readers of our own for the formats whose large files people open most (OBJ, STL, PLY, glTF)
// and for OFF, whose library reader puts another vertex in place of one a polygon names wrongly.
// They read many times faster than the library and with a fraction of its memory, give the
// same polygons in the file's order, and run in the program itself, since they are as
// careful with hostile input as the native readers.
#pragma once

#include "import/ImportedMesh.h"

#include <string>
#include <string_view>

// `path` is where the OBJ file lies: its material libraries are read beside it. Without it, none
// are read, and no polygon has a material.
bool ReadObj(std::string_view text, const std::string& path, ImportedMesh& mesh, LoadError& err);
bool ReadObj(std::string_view text, ImportedMesh& mesh, LoadError& err);
bool ReadStl(std::string_view bytes, ImportedMesh& mesh, LoadError& err);
bool ReadPly(std::string_view bytes, ImportedMesh& mesh, LoadError& err);
bool ReadOff(std::string_view text, ImportedMesh& mesh, LoadError& err);

enum class ReadResult {
    Read,          // `mesh` holds the file's model
    Broken,        // `err` says what is wrong with the file
    ForTheLibrary, // the file needs what only the library reads
};

// glTF 2.0 and GLB in their plain form, the form of nearly every large file: positions as floats,
// indices, nodes with transforms. Buffers in other files are found beside `path`.
ReadResult ReadGltf(std::string_view bytes, const std::string& path, ImportedMesh& mesh,
                    LoadError& err);

using OwnReader = ReadResult (*)(std::string_view bytes, const std::string& path,
                                 ImportedMesh& mesh, LoadError& err);
// The reader of ours for a (lower-case) extension; null where the library reads it.
OwnReader OwnReaderFor(std::string_view extension);
