// The limits of a load, and what a model of a given size needs.
#include "scene/LoadLimits.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

LoadLimits& CurrentLoadLimits() {
    static LoadLimits limits;
    return limits;
}

std::size_t ModelMemoryLimit() {
    const std::size_t set = CurrentLoadLimits().memory;
    return set ? set : kDefaultModelMemory;
}

std::size_t ImportAddressSpace(std::uint64_t fileBytes) {
    constexpr std::uint64_t kLeast = std::uint64_t{1} << 30;
    std::uint64_t cap = CurrentLoadLimits().memory;
    if (cap == 0) {
        const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
        // sysconf gives -1 for a value it cannot tell, and the cap then falls back to the floor.
        cap = pages > 0 && pageSize > 0
                  ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) / 4
                  : kLeast;
    }
    // The size is compared before it is multiplied, as the product could wrap round to a small
    // number; a size that large saturates and the cap decides.
    const std::uint64_t wanted = fileBytes > UINT64_MAX / kImportBytesPerFileByte
                                     ? UINT64_MAX
                                     : fileBytes * kImportBytesPerFileByte;
    // The floor comes last, so it holds even over a lower cap: a 10 MiB file wants 240 MiB and
    // gets 1 GiB.
    return static_cast<std::size_t>(std::max(kLeast, std::min(wanted, cap)));
}

int ImportTimeLimitMs(std::uint64_t fileBytes) {
    const int set = CurrentLoadLimits().importSeconds;
    // The shift counts whole MiB, so a 300 MiB file gets 360 seconds.
    const std::uint64_t seconds =
        set > 0 ? static_cast<std::uint64_t>(set) : 60 + (fileBytes >> 20);
    // Held to one day before the conversion, the result is at most 86,400,000 ms, which fits an
    // int.
    return static_cast<int>(std::min<std::uint64_t>(seconds, 24 * 3600) * 1000);
}

std::uint64_t ModelBytes(std::uint64_t vertices, std::uint64_t faces) {
    // Measured on the benchmark torus: a 10 million triangle model (5 million vertices) peaks
    // at 1.03 GB when it is loaded and drawn.
    constexpr std::uint64_t kPerVertex = 48, kPerFace = 96;
    // Each term may fill at most half the range, so the sum below cannot overflow.
    if (vertices > UINT64_MAX / 2 / kPerVertex || faces > UINT64_MAX / 2 / kPerFace)
        return UINT64_MAX;
    // 5 million vertices and 10 million faces give 240 MB + 960 MB = 1.2 GB.
    return vertices * kPerVertex + faces * kPerFace;
}

std::string Gigabytes(std::uint64_t bytes) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f GB", static_cast<double>(bytes) / 1e9);
    std::string out = text;
    std::replace(out.begin(), out.end(), '.', ',');
    return out;
}

bool ModelFits(std::uint64_t vertices, std::uint64_t faces, std::string& message) {
    const std::uint64_t need = ModelBytes(vertices, faces);
    if (need <= ModelMemoryLimit())
        return true;
    message = "model je priveľký: " + std::to_string(vertices) + " vrcholov a " +
              std::to_string(faces) + " stien potrebuje " + Gigabytes(need) + ", limit je " +
              Gigabytes(ModelMemoryLimit()) + " (voľba --memory-limit)";
    return false;
}
