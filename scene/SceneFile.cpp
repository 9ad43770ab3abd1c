// Loading scene files. A file is read into memory once and checked in full before the scene is
// replaced, so a malformed file leaves the scene as it was. Vertex positions resolve through
// the contiguous vertex block, which gives the same vertices as walking the list from its head.
#include "scene/SceneFile.h"
#include "scene/Scena.h"
#include "scene/SceneData.h"

#include "platform/MessageBox.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

thread_local std::atomic<std::size_t>* t_progress = nullptr;

const char* const kCannotOpen = "Súbor sa nedá otvoriť!  (nesprávna cesta alebo meno)";

// The bytes of a whole regular file, mapped into memory (read into a buffer where mapping is
// not possible). Anything other than a regular file (a directory, a device, a pipe) cannot be
// opened as a scene.
class FileBytes {
public:
    ~FileBytes() {
        if (m_map)
            ::munmap(m_map, m_size);
    }
    bool Open(const char* path) {
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return false;
        }
        const auto size = static_cast<std::size_t>(st.st_size);
        if (size > 0) {
            void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
            if (map != MAP_FAILED) {
                m_map = map;
                m_size = size;
                ::close(fd);
                return true;
            }
        }
        const bool ok = ReadAll(fd);
        ::close(fd);
        return ok;
    }
    std::string_view Text() const {
        return m_map ? std::string_view(static_cast<const char*>(m_map), m_size) : m_buffer;
    }

private:
    bool ReadAll(int fd) {
        char chunk[65536];
        for (;;) {
            const ssize_t r = ::read(fd, chunk, sizeof(chunk));
            if (r < 0 && errno == EINTR)
                continue;
            if (r < 0)
                return false;
            if (r == 0)
                return true;
            m_buffer.append(chunk, static_cast<std::size_t>(r));
        }
    }

    void* m_map = nullptr;
    std::size_t m_size = 0;
    std::string m_buffer;
};

bool LoadDatText(CScena& scene, std::string_view text, const char* name) {
    ModelData data;
    LoadError err;
    if (!ParseDat(text, data, err)) {
        AfxMessageBox(Describe(name, err));
        return false;
    }
    Install(scene, data);
    return true;
}

bool ContainsNoCase(std::string_view text, std::string_view word) {
    const auto lower = [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    };
    const auto it = std::search(text.begin(), text.end(), word.begin(), word.end(),
                                [&](char a, char b) { return lower(a) == b; });
    return it != text.end();
}

// The fixed layout first: a file it reads whole, with no object after the one it read, gives
// exactly its scene. Everything else is read by content, and then every mesh of the file is
// shown, not just the first.
bool LoadAscText(CScena& scene, std::string_view text, const char* name) {
    ModelData fixed;
    LoadError fixedErr; // the reading by content explains a failure better
    std::size_t end = 0;
    const bool fixedOk = ParseAscFixed(text, fixed, fixedErr, end);
    if (fixedOk) {
        const std::string_view rest = text.substr(std::min(end, text.size()));
        if (!ContainsNoCase(rest, "named object") && !ContainsNoCase(rest, "tri-mesh")) {
            Install(scene, fixed);
            return true;
        }
    }
    ModelData data;
    LoadError err;
    AscContentInfo info;
    if (ParseAscContent(text, data, err, info)) {
        Install(scene, data);
        return true;
    }
    if (fixedOk) {
        // The first object was read; the rest of the file could not be.
        Install(scene, fixed);
        AfxMessageBox(Describe(name, err) + " Zobrazený je len prvý objekt súboru.");
        return true;
    }
    if (info.notAMesh) {
        AfxMessageBox(
            "Súbor „" + std::string(name) +
            "“ nie je sieť 3D Studio ASCII: neobsahuje žiadny objekt Tri-mesh so stenami.");
        return false;
    }
    AfxMessageBox(Describe(name, err));
    return false;
}

bool Load(CScena& scene, const char* path, bool asc) {
    FileBytes file;
    if (!file.Open(path)) {
        AfxMessageBox(kCannotOpen);
        return false;
    }
    return asc ? LoadAscText(scene, file.Text(), path) : LoadDatText(scene, file.Text(), path);
}

} // namespace

void ReportLoadProgress(std::size_t offset) {
    if (t_progress)
        t_progress->store(offset, std::memory_order_relaxed);
}

LoadProgressScope::LoadProgressScope(std::atomic<std::size_t>& bytesRead) {
    t_progress = &bytesRead;
}

LoadProgressScope::~LoadProgressScope() {
    t_progress = nullptr;
}

bool LoadSceneText(CScena& scene, bool asc, std::string_view text, const char* name) {
    return asc ? LoadAscText(scene, text, name) : LoadDatText(scene, text, name);
}

bool CScena::LoadDat(const char* path) {
    return Load(*this, path, false);
}

bool CScena::LoadAsc(const char* path) {
    return Load(*this, path, true);
}
