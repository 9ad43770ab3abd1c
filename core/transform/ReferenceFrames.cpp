/*
 * Keeps one process-wide atomic flag, seeded from the environment on first use.
 */
#include "transform/ReferenceFrames.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<int>& Setting() {
    static std::atomic<int> on{[] {
        const char* env = std::getenv("VIDORAMA_REFERENCE");
        // Unset, empty and "0" give 0; even "false" gives 1.
        return env && *env && std::strcmp(env, "0") != 0 ? 1 : 0;
    }()};
    return on;
}

} // namespace

bool ReferenceFrames() {
    return Setting().load(std::memory_order_relaxed) != 0;
}

void SetReferenceFrames(bool on) {
    // Relaxed order publishes no other writes with the flag.
    Setting().store(on ? 1 : 0, std::memory_order_relaxed);
}
