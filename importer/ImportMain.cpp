// vidorama-import: reads one model file and hands the mesh to the program that started it,
// on standard output (see ImportProcess.h). It runs confined (import/Confine.h) and dies with
// its parent.
#include "import/ImportProcess.h"
#include "importer/AssimpReader.h"
#include "importer/Confine.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

bool WriteAll(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t w = ::write(1, bytes.data() + done, bytes.size() - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        done += static_cast<std::size_t>(w);
    }
    return true;
}

void Send(char tag, const std::string& body) {
    std::string out;
    AppendMessage(out, tag, body.data(), body.size());
    WriteAll(out);
}

} // namespace

int main(int argc, char** argv) {
    // For the tests: every way out, tried from inside, with every layer or the filter alone.
    if (argc == 3 && std::strcmp(argv[1], "--probe") == 0)
        return ProbeConfinement(argv[2], false);
    if (argc == 3 && std::strcmp(argv[1], "--probe-filter") == 0)
        return ProbeConfinement(argv[2], true);
    // vidorama-import [--memory-limit=BYTES] -- PATH
    std::size_t memoryLimit = kDefaultImportMemory;
    int at = 1;
    if (at < argc && std::strncmp(argv[at], "--memory-limit=", 15) == 0) {
        char* end = nullptr;
        const unsigned long long bytes = std::strtoull(argv[at] + 15, &end, 10);
        if (end && *end == '\0' && bytes > 0)
            memoryLimit = static_cast<std::size_t>(bytes);
        ++at;
    }
    if (argc != at + 2 || std::strcmp(argv[at], "--") != 0) {
        std::fprintf(stderr, "vidorama-import: started by vidorama and vidorama-render only\n");
        return 2;
    }
    ConfineImporter(argv[at + 1], memoryLimit);
    const std::string path = argv[at + 1];
    ImportedMesh mesh;
    std::string reason;
    const auto progress = [](float f) {
        std::string body(reinterpret_cast<const char*>(&f), sizeof f);
        Send(IM_PROGRESS, body);
    };
    bool ok = false;
    try {
        ok = ReadWithAssimp(path, mesh, reason, progress);
    } catch (const std::bad_alloc&) {
        reason = "model sa nezmestí do pamäte, ktorú má čítačka modelov (voľba --memory-limit)";
    } catch (const std::exception& e) {
        reason = e.what();
    }
    if (!ok) {
        Send(IM_ERROR, reason);
        return 1;
    }
    std::string body;
    EncodeMesh(mesh, body);
    mesh = {};
    Send(IM_MESH, body);
    return 0;
}
