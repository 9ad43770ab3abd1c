// Loading scene files. A file is read into memory once and checked in full before the scene is
// replaced, so a malformed file leaves the scene as it was. Vertex positions resolve through
// the contiguous vertex block, which gives the same vertices as walking the list from its head.
#include "load/SceneFile.h"
#include "load/SceneKind.h"
#include "look/SceneLook.h"
#include "scene/LoadLimits.h"
#include "scene/Scena.h"
#include "scene/SceneData.h"
#include "scene/readers/FileBytes.h"

#include "import/ImportProcess.h"
#include "import/OwnReaders.h"

#include "scene/MessageBox.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const char* const kCannotOpen = "Súbor sa nedá otvoriť!  (nesprávna cesta alebo meno)";

// The file the current thread is reading, for its readers' progress reports.
thread_local FileBytes* t_reading = nullptr;

std::string NotAFileText(const char* path) {
    return std::string("Súbor „") + path + "“ sa nedá otvoriť: nie je to obyčajný súbor.";
}

// Why a file cannot be opened, in words.
std::string OpenFailure(int error) {
    switch (error) {
    case ENOENT:
        return "súbor neexistuje";
    case EISDIR:
        return "je to priečinok";
    case ENOTDIR:
        return "časť cesty nie je priečinok";
    case ELOOP:
        return "cesta vedie slučkou symbolických odkazov";
    case EACCES:
    case EPERM:
        return "chýba právo na čítanie";
    case ENAMETOOLONG:
        return "cesta je pridlhá";
    default:
        return std::strerror(error);
    }
}

// The message for a file that cannot be opened: the window's own words, followed, where
// messages name the file (vidorama-render), by the file and why.
void CannotOpen(const char* path, int error, const LoadOptions& options, LoadReport& report) {
    if (options.nameTheFile)
        report.Add(std::string(kCannotOpen) + " „" + path + "“: " + OpenFailure(error) + ".");
    else
        report.Add(kCannotOpen);
}

std::string ChangedText(const char* path) {
    return std::string("Súbor „") + path +
           "“ sa počas čítania zmenil (skrátil sa), načítanie sa zastavilo.";
}

bool ReadDatText(std::string_view text, const char* name, ModelData& data, LoadReport& report) {
    LoadError err;
    if (!ParseDat(text, data, err)) {
        report.Add(Describe(name, err));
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
bool ReadAscText(std::string_view text, const char* name, ModelData& out, int& objects,
                 LoadReport& report) {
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
        report.Add(Describe(name, err) + " Zobrazený je len prvý objekt súboru.");
        return true;
    }
    if (info.notAMesh) {
        report.Add("Súbor „" + std::string(name) +
                   "“ nie je sieť 3D Studio ASCII: neobsahuje žiadny objekt Tri-mesh so stenami.");
        return false;
    }
    report.Add(Describe(name, err));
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

bool ReadText(std::string_view text, const char* name, bool asc, ModelData& data, SceneInfo* info,
              LoadReport& report) {
    int objects = 1;
    if (!(asc ? ReadAscText(text, name, data, objects, report)
              : ReadDatText(text, name, data, report)))
        return false;
    // What the scene will take, checked before its records are made.
    if (std::string tooLarge; !ModelFits(
            data.coords.size() / 3,
            data.corners.size() / static_cast<std::size_t>(data.cornersPerRecord), tooLarge)) {
        report.Add(Describe(name, {0, tooLarge}));
        return false;
    }
    if (info)
        DescribeModel(data, asc ? "3D Studio ASCII (.asc)" : "VIDORAMA (.dat)", objects, *info);
    return true;
}

LoadOutcome LoadText(CScena& scene, const char* path, bool asc, const LoadOptions& options,
                     SceneInfo* info, LoadReport& report) {
    FileBytes file;
    int error = 0;
    switch (file.Open(path, &error)) {
    case FileBytes::Result::Ok:
        break;
    case FileBytes::Result::CannotOpen:
        CannotOpen(path, error, options, report);
        return LoadOutcome::Failed;
    case FileBytes::Result::NotAFile:
        report.Add(NotAFileText(path));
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
            // A file that shrank under the reader says so, not what the zeros made of it.
            const std::size_t said = report.messages.size();
            const Reading reading(file);
            const bool read = ReadText(file.Text(), path, asc, data, info, report);
            if (file.Changed()) {
                report.messages.resize(said);
                report.Add(ChangedText(path));
                return LoadOutcome::Failed;
            }
            if (!read)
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
                   const LoadOptions& options, SceneInfo* info, LoadReport& report) try {
    ModelData data;
    SceneInfo local;
    LoadError err;
    if (!mesh.conventionUp)
        mesh.conventionUp = ConventionalUp(ExtensionOf(path));
    if (!BuildImportedModel(mesh, options.up, data, info ? *info : local, err)) {
        report.Add(Describe(path.c_str(), err));
        return LoadOutcome::Failed;
    }
    // What of the look could not be read is said; the model loads without it.
    for (const std::string& note : mesh.lookProblems)
        report.Add("Súbor „" + path + "“: " + note);
    mesh = {}; // its memory is not needed while the scene is built
    const std::shared_ptr<const SceneLook> look = data.look;
    Install(scene, data);
    // The model loads without a texture it cannot read; the user hears which and why.
    if (look)
        for (const LookTexture& t : look->textures)
            if (t.width == 0)
                report.Add("Súbor „" + path + "“: " + t.problem);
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
                   SceneInfo* info, LoadReport& report) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        CannotOpen(path.c_str(), errno, options, report);
        return LoadOutcome::Failed;
    }
    if (S_ISDIR(st.st_mode)) {
        CannotOpen(path.c_str(), EISDIR, options, report);
        return LoadOutcome::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        report.Add(NotAFileText(path.c_str()));
        return LoadOutcome::Failed;
    }
    ImportedMesh mesh;
    if (const OwnReader read = OwnReaderFor(ExtensionOf(path))) {
        FileBytes file;
        int error = 0;
        if (const auto opened = file.Open(path.c_str(), &error); opened != FileBytes::Result::Ok) {
            if (opened == FileBytes::Result::NotAFile)
                report.Add(NotAFileText(path.c_str()));
            else
                CannotOpen(path.c_str(), error, options, report);
            return LoadOutcome::Failed;
        }
        BeginLoadStage(LoadStage::Reading, file.Text().size());
        LoadError err;
        ReadResult result = ReadResult::Broken;
        try {
            const struct Reading {
                explicit Reading(FileBytes& f) { t_reading = &f; }
                ~Reading() { t_reading = nullptr; }
            } reading(file);
            result = read(file.Text(), path, mesh, err);
        } catch (const LoadCancelled&) {
            return LoadOutcome::Cancelled;
        } catch (const std::bad_alloc&) {
            report.Add("Súbor „" + path + "“ sa nedá načítať: model sa nezmestí do pamäte.");
            return LoadOutcome::Failed;
        }
        if (file.Changed()) {
            report.Add(ChangedText(path.c_str()));
            return LoadOutcome::Failed;
        }
        if (result == ReadResult::Broken) {
            report.Add(Describe(path.c_str(), err));
            return LoadOutcome::Failed;
        }
        if (result == ReadResult::Read) {
            file.Close();
            return Finish(scene, path, mesh, options, info, report);
        }
        mesh = {}; // what only the library reads goes on to it
    }
    BeginLoadStage(LoadStage::Reading, static_cast<std::size_t>(st.st_size));
    std::string reason;
    switch (RunImporter(path, ImportRun{}, mesh, reason)) {
    case ImportStatus::Ok:
        break;
    case ImportStatus::Cancelled:
        return LoadOutcome::Cancelled;
    case ImportStatus::Failed:
        report.Add("Súbor „" + path + "“ sa nedá načítať: " + reason +
                   (reason.empty() || reason.back() == '.' ? "" : "."));
        return LoadOutcome::Failed;
    }
    return Finish(scene, path, mesh, options, info, report);
}

} // namespace

void ReportLoadProgress(std::size_t offset) {
    if (t_reading)
        t_reading->Reached(offset);
    ReportStageProgress(offset);
}

LoadOutcome LoadSceneFile(CScena& scene, const std::string& path, const LoadOptions& options,
                          SceneInfo* info, LoadReport& report) {
    switch (SceneKindOfPath(path)) {
    case SceneKind::Asc:
        return LoadText(scene, path.c_str(), true, options, info, report);
    case SceneKind::Dat:
        return LoadText(scene, path.c_str(), false, options, info, report);
    case SceneKind::Imported:
        return Import(scene, path, options, info, report);
    case SceneKind::Unknown:
        break;
    }
    if (options.nameTheFile)
        report.Add(std::string(kWrongInputFileText) + " „" + path +
                   "“: názov nemá „.asc“ ani „.dat“ ani príponu, ktorú čítačka modelov pozná.");
    else
        report.Add(kWrongInputFileText);
    return LoadOutcome::WrongKind;
}

void ShowLoadReport(const LoadReport& report) {
    for (const std::string& text : report.messages)
        AfxMessageBox(text);
}

LoadOutcome LoadSceneFile(CScena& scene, const std::string& path, const LoadOptions& options,
                          SceneInfo* info) {
    LoadReport report;
    const LoadOutcome outcome = LoadSceneFile(scene, path, options, info, report);
    ShowLoadReport(report);
    return outcome;
}

bool LoadSceneText(CScena& scene, bool asc, std::string_view text, const char* name) {
    ModelData data;
    LoadReport report;
    const bool read = ReadText(text, name, asc, data, nullptr, report);
    ShowLoadReport(report);
    if (!read)
        return false;
    Install(scene, data);
    return true;
}

bool CScena::LoadDat(const char* path) {
    LoadReport report;
    const LoadOutcome outcome = LoadText(*this, path, false, {}, nullptr, report);
    ShowLoadReport(report);
    return outcome == LoadOutcome::Loaded;
}

bool CScena::LoadAsc(const char* path) {
    LoadReport report;
    const LoadOutcome outcome = LoadText(*this, path, true, {}, nullptr, report);
    ShowLoadReport(report);
    return outcome == LoadOutcome::Loaded;
}
