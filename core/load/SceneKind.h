// Which reader a scene path goes to: ".asc" anywhere in the lower-cased path first, then
// ".dat" anywhere (the test is on the whole path, not its ending); otherwise a file whose
// extension the model importer reads is imported.
#pragma once

#include <string>
#include <string_view>

enum class SceneKind { Asc, Dat, Imported, Unknown };

SceneKind SceneKindOfPath(const std::string& path);

// The extension of the file's name, lower-cased and without the dot ("" when it has none).
std::string ExtensionOf(std::string_view path);

// Whether the model importer reads files with this (lower-case) extension.
bool IsImportedExtension(std::string_view extension);

// The extensions the importer reads, as "*.obj *.stl ..." for a file dialog's filter.
std::string ImportedExtensionPatterns();

inline constexpr const char* kWrongInputFileText = "Zadali ste nesprávny vstupný súbor !";
