// Runs the model importer in a process of its own (vidorama-import), so that whatever a
// hostile or broken file does to the importer (a crash, a hang, memory without end) ends as
// a message, never in the program that shows the scene.
#pragma once

#include "import/ImportedMesh.h"

#include <string>

enum class ImportStatus { Ok, Failed, Cancelled };

struct ImportRun {
    std::string importer;       // the importer program; empty: the one installed beside us
    int silenceLimitMs = 60000; // an importer that says nothing for this long is stopped
    // The whole import may take at most this long, however much the importer says; 0: as
    // ImportTimeLimitMs gives it for the file.
    int timeLimitMs = 0;
    // What the importer may allocate, and the largest answer taken from it; 0: as
    // ImportMemoryLimit gives it for the file and the user's memory limit.
    std::size_t memoryLimit = 0;
};

// The import process's address space when nothing else is said: 1 GiB.
inline constexpr std::size_t kDefaultImportMemory = std::size_t{1} << 30;

// The importer program: $VIDORAMA_IMPORT when set, else vidorama-import beside the running
// program or one folder up (the build tree), else the installed one.
std::string ImporterProgram();

// Reads `path` through the importer. Progress goes to ReportLoadProgress; a cancel request
// (LoadCancelRequested) stops the importer at once. On failure `reason` says why, in words
// for the user.
ImportStatus RunImporter(const std::string& path, const ImportRun& run, ImportedMesh& mesh,
                         std::string& reason);

// The messages between the importer and the program: a tag byte, a 64-bit length, then as
// many bytes.
enum ImportMessage : char {
    IM_PROGRESS = 'P', // a float, 0..1
    IM_ERROR = 'E',    // the importer's reason, UTF-8
    IM_MESH = 'M',     // an encoded ImportedMesh
};
void AppendMessage(std::string& out, char tag, const char* bytes, std::size_t size);
