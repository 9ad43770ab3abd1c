// Loading scene files. A file is read into memory once and checked in full before the scene is
// replaced, so a malformed file leaves the scene as it was. Vertex positions resolve through
// the contiguous vertex block, which gives the same vertices as walking the list from its head.
#include "scene/SceneFile.h"
#include "scene/Scena.h"
#include "scene/SceneData.h"
#include "scene/SceneKind.h"

#include "import/ImportProcess.h"
#include "import/OwnReaders.h"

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

const char* const kCannotOpen = "Súbor sa nedá otvoriť!  (nesprávna cesta alebo meno)";

// The bytes of a whole regular file, mapped into memory (read into a buffer where mapping is
// not possible). Anything other than a regular file (a directory, a device, a named pipe)
// cannot be opened as a scene; opening does not wait for a pipe's writer.
class FileBytes {
public:
    ~FileBytes() {
        if (m_map)
            ::munmap(m_map, m_size);
    }
    enum class Result { Ok, CannotOpen, NotAFile };
    Result Open(const char* path) {
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            return Result::CannotOpen;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return S_ISDIR(st.st_mode) ? Result::CannotOpen : Result::NotAFile;
        }
        const auto size = static_cast<std::size_t>(st.st_size);
        if (size > 0) {
            void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
            if (map != MAP_FAILED) {
                m_map = map;
                m_size = size;
                ::close(fd);
                return Result::Ok;
            }
        }
        const bool ok = ReadAll(fd);
        ::close(fd);
        return ok ? Result::Ok : Result::CannotOpen;
    }
    std::string_view Text() const {
        return m_map ? std::string_view(static_cast<const char*>(m_map), m_size) : m_buffer;
    }
    // Gives the bytes back once everything has been read from them, so that a large file and
    // the scene made from it are not held at the same time.
    void Close() {
        if (m_map)
            ::munmap(m_map, m_size);
        m_map = nullptr;
        m_size = 0;
        std::string().swap(m_buffer);
    }
    // Gives back the mapped pages a reader has left behind `offset`, a few megabytes at a
    // time: the model being read and the whole file need not be held together. A reader that
    // goes back over them (the reading by content after the fixed layout) finds them again in
    // the system's file cache.
    void ReleaseBehind(std::size_t offset) {
        constexpr std::size_t kStep = std::size_t{8} << 20, kKeep = std::size_t{1} << 20;
        if (!m_map || offset > m_size || offset < m_released + kStep + kKeep)
            return;
        const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        const std::size_t upTo = (offset - kKeep) / page * page;
        if (upTo > m_released && ::madvise(static_cast<char*>(m_map) + m_released,
                                           upTo - m_released, MADV_DONTNEED) == 0)
            m_released = upTo;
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
    std::size_t m_released = 0; // bytes from the start whose pages were given back
    std::string m_buffer;
};

// The file the current thread is reading, for its readers' progress reports.
thread_local FileBytes* t_reading = nullptr;

std::string NotAFileText(const char* path) {
    return std::string("Súbor „") + path + "“ sa nedá otvoriť: nie je to obyčajný súbor.";
}

bool ReadDatText(std::string_view text, const char* name, ModelData& data) {
    LoadError err;
    if (!ParseDat(text, data, err)) {
        AfxMessageBox(Describe(name, err));
        return false;
    }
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
bool ReadAscText(std::string_view text, const char* name, ModelData& out, int& objects) {
    ModelData fixed;
    LoadError fixedErr; // the reading by content explains a failure better
    std::size_t end = 0;
    const bool fixedOk = ParseAscFixed(text, fixed, fixedErr, end);
    objects = 1;
    if (fixedOk) {
        const std::string_view rest = text.substr(std::min(end, text.size()));
        if (!ContainsNoCase(rest, "named object") && !ContainsNoCase(rest, "tri-mesh")) {
            out = std::move(fixed);
            return true;
        }
    }
    LoadError err;
    AscContentInfo info;
    if (ParseAscContent(text, out, err, info)) {
        objects = info.meshes;
        return true;
    }
    if (fixedOk) {
        // The first object was read; the rest of the file could not be.
        out = std::move(fixed);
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

// What a native or 3D Studio file held, for --info.
void DescribeModel(const ModelData& data, const char* format, int objects, SceneInfo& info) {
    info = {};
    info.format = format;
    info.objects = static_cast<std::uint32_t>(objects);
    const std::size_t n = data.coords.size() / 3;
    info.fileVertices = info.sceneVertices = n;
    for (std::size_t i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k) {
            const double c = data.coords[3 * i + k];
            info.min[k] = i == 0 ? c : std::min(info.min[k], c);
            info.max[k] = i == 0 ? c : std::max(info.max[k], c);
        }
    const std::size_t per = static_cast<std::size_t>(data.cornersPerRecord);
    const std::size_t records = data.corners.size() / per;
    if (data.surface == 0)
        info.lines = records;
    else
        for (std::size_t r = 0; r < records; ++r)
            (data.corners[r * per + 3] >= 0 ? info.quads : info.triangles)++;
}

bool ReadText(std::string_view text, const char* name, bool asc, ModelData& data, SceneInfo* info) {
    int objects = 1;
    if (!(asc ? ReadAscText(text, name, data, objects) : ReadDatText(text, name, data)))
        return false;
    if (info)
        DescribeModel(data, asc ? "3D Studio ASCII (.asc)" : "VIDORAMA (.dat)", objects, *info);
    return true;
}

LoadOutcome LoadText(CScena& scene, const char* path, bool asc, SceneInfo* info) {
    FileBytes file;
    switch (file.Open(path)) {
    case FileBytes::Result::Ok:
        break;
    case FileBytes::Result::CannotOpen:
        AfxMessageBox(kCannotOpen);
        return LoadOutcome::Failed;
    case FileBytes::Result::NotAFile:
        AfxMessageBox(NotAFileText(path));
        return LoadOutcome::Failed;
    }
    BeginLoadStage(LoadStage::Reading, file.Text().size());
    ModelData data;
    struct Reading {
        explicit Reading(FileBytes& f) { t_reading = &f; }
        ~Reading() { t_reading = nullptr; }
    };
    try {
        {
            const Reading reading(file);
            if (!ReadText(file.Text(), path, asc, data, info))
                return LoadOutcome::Failed;
        }
        file.Close();
        Install(scene, data);
    } catch (const LoadCancelled&) {
        return LoadOutcome::Cancelled;
    }
    return LoadOutcome::Loaded;
}

// Builds and installs the model read; the scene is replaced only at the very end, so a
// cancelled or failed build leaves it as it was.
LoadOutcome Finish(CScena& scene, const std::string& path, ImportedMesh& mesh,
                   const LoadOptions& options, SceneInfo* info) try {
    ModelData data;
    SceneInfo local;
    LoadError err;
    if (!mesh.conventionUp)
        mesh.conventionUp = ConventionalUp(ExtensionOf(path));
    if (!BuildImportedModel(mesh, options.up, data, info ? *info : local, err)) {
        AfxMessageBox(Describe(path.c_str(), err));
        return LoadOutcome::Failed;
    }
    mesh = {}; // its memory is not needed while the scene is built
    Install(scene, data);
    // A model from another program is framed by its box, where the mean of its vertices
    // lies wherever its detail is densest.
    scene.m_bImported = true;
    scene.m_center = BoxMiddle(scene);
    scene.m_aim = scene.m_center;
    return LoadOutcome::Loaded;
} catch (const LoadCancelled&) {
    return LoadOutcome::Cancelled;
}

LoadOutcome Import(CScena& scene, const std::string& path, const LoadOptions& options,
                   SceneInfo* info) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        AfxMessageBox(kCannotOpen);
        return LoadOutcome::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        AfxMessageBox(S_ISDIR(st.st_mode) ? std::string(kCannotOpen) : NotAFileText(path.c_str()));
        return LoadOutcome::Failed;
    }
    BeginLoadStage(LoadStage::Reading, static_cast<std::size_t>(st.st_size));
    ImportedMesh mesh;
    if (const OwnReader read = OwnReaderFor(ExtensionOf(path))) {
        FileBytes file;
        if (const auto opened = file.Open(path.c_str()); opened != FileBytes::Result::Ok) {
            AfxMessageBox(opened == FileBytes::Result::NotAFile ? NotAFileText(path.c_str())
                                                                : std::string(kCannotOpen));
            return LoadOutcome::Failed;
        }
        LoadError err;
        ReadResult result = ReadResult::Broken;
        try {
            result = read(file.Text(), path, mesh, err);
        } catch (const LoadCancelled&) {
            return LoadOutcome::Cancelled;
        } catch (const std::bad_alloc&) {
            AfxMessageBox("Súbor „" + path + "“ sa nedá načítať: model sa nezmestí do pamäte.");
            return LoadOutcome::Failed;
        }
        if (result == ReadResult::Broken) {
            AfxMessageBox(Describe(path.c_str(), err));
            return LoadOutcome::Failed;
        }
        if (result == ReadResult::Read) {
            file.Close();
            return Finish(scene, path, mesh, options, info);
        }
        mesh = {}; // what only the library reads goes on to it
    }
    std::string reason;
    switch (RunImporter(path, ImportRun{}, mesh, reason)) {
    case ImportStatus::Ok:
        break;
    case ImportStatus::Cancelled:
        return LoadOutcome::Cancelled;
    case ImportStatus::Failed:
        AfxMessageBox("Súbor „" + path + "“ sa nedá načítať: " + reason +
                      (reason.empty() || reason.back() == '.' ? "" : "."));
        return LoadOutcome::Failed;
    }
    return Finish(scene, path, mesh, options, info);
}

} // namespace

void ReportLoadProgress(std::size_t offset) {
    if (t_reading)
        t_reading->ReleaseBehind(offset);
    ReportStageProgress(offset);
}

LoadOutcome LoadSceneFile(CScena& scene, const std::string& path, const LoadOptions& options,
                          SceneInfo* info) {
    switch (SceneKindOfPath(path)) {
    case SceneKind::Asc:
        return LoadText(scene, path.c_str(), true, info);
    case SceneKind::Dat:
        return LoadText(scene, path.c_str(), false, info);
    case SceneKind::Imported:
        return Import(scene, path, options, info);
    case SceneKind::Unknown:
        break;
    }
    AfxMessageBox(kWrongInputFileText);
    return LoadOutcome::WrongKind;
}

bool LoadSceneText(CScena& scene, bool asc, std::string_view text, const char* name) {
    ModelData data;
    if (!ReadText(text, name, asc, data, nullptr))
        return false;
    Install(scene, data);
    return true;
}

bool CScena::LoadDat(const char* path) {
    return LoadText(*this, path, false, nullptr) == LoadOutcome::Loaded;
}

bool CScena::LoadAsc(const char* path) {
    return LoadText(*this, path, true, nullptr) == LoadOutcome::Loaded;
}
