// What a load may use, so that no file can take a program down however it is made: a memory
// limit for what a model builds (checked before anything is allocated, by our readers and
// for the import process's answer), an address space for the import process in proportion
// to the file, and a time limit for the import as a whole. A user with a huge honest file
// raises them (--memory-limit and --import-time-limit, in both programs).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct LoadLimits {
    // Bytes a model may take, in the program and in the import process alike; 0: the default.
    std::size_t memory = 0;
    // Seconds an import may take; 0: 60 and one more for every MiB of the file.
    int importSeconds = 0;
};

// What this process's loads may use, set from its command line.
LoadLimits& CurrentLoadLimits();

// A model of 10 million triangles takes about 1.1 GiB; the default leaves room for 13 million
// within 2 GB with everything else the program holds.
inline constexpr std::size_t kDefaultModelMemory = std::size_t{1536} << 20;
// The import process's address space: at least 1 GiB, and this many bytes for each byte of
// the file (the most the library needed among the formats measured was 16: an ASCII FBX of
// a million triangles; with a margin), but not beyond the memory limit, or a quarter of the
// machine's memory when no limit is set.
inline constexpr std::size_t kImportBytesPerFileByte = 24;

std::size_t ModelMemoryLimit();
std::size_t ImportAddressSpace(std::uint64_t fileBytes);
int ImportTimeLimitMs(std::uint64_t fileBytes);

// The bytes a scene of `vertices` vertices and `faces` faces (or edges) takes once drawn: the
// records, the reader's copy, and a frame's depth order and side table.
std::uint64_t ModelBytes(std::uint64_t vertices, std::uint64_t faces);
// Whether such a model fits the memory limit; if not, `message` says what the file asks for
// and what the limit is.
bool ModelFits(std::uint64_t vertices, std::uint64_t faces, std::string& message);

// "1,61 GB" and the like, for messages.
std::string Gigabytes(std::uint64_t bytes);
