// Fuzz target: arbitrary bytes as a .dat scene file.
#include "load/SceneFile.h"
#include "scene/MessageBox.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (SetMessageHandler([](const std::string&) {}), true);
    (void)quiet;
    CScena scene;
    LoadSceneText(scene, false, std::string_view(reinterpret_cast<const char*>(data), size),
                  "fuzz.dat");
    return 0;
}
