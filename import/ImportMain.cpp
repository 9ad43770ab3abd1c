// vidorama-import: reads one model file and hands the mesh to the program that started it,
// on standard output (see ImportProcess.h). It runs with limits on memory and processor time,
// without network or the right to write files, and dies with its parent.
#include "import/AssimpReader.h"
#include "import/ImportProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define VIDORAMA_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VIDORAMA_UNDER_SANITIZER 1
#endif
#endif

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

void Limit(int resource, rlim_t value) {
    rlimit r{value, value};
    ::setrlimit(resource, &r);
}

void Confine() {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() == 1)
        ::_exit(1); // the parent is already gone
    Limit(RLIMIT_CORE, 0);
    Limit(RLIMIT_CPU, 600);
#ifndef VIDORAMA_UNDER_SANITIZER
    // A file that makes the importer allocate without end fails inside it instead of
    // exhausting the machine. (The sanitizers' shadow memory needs the whole address space.)
    const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0)
        Limit(RLIMIT_AS, static_cast<rlim_t>(pages) * static_cast<rlim_t>(pageSize) / 2);
#endif
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::strcmp(argv[1], "--") != 0) {
        std::fprintf(stderr, "vidorama-import: started by vidorama and vidorama-render only\n");
        return 2;
    }
    Confine();
    const std::string path = argv[2];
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
        reason = "model sa nezmestí do pamäte";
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
