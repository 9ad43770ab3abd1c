// vidorama-render: draws one frame of a scene, as the window would, into a PNG or SVG file.
#include "Version.h"
#include "load/SceneFile.h"
#include "look/ModelLook.h"
#include "look/SceneLook.h"
#include "render/DepthFiles.h"
#include "render/LensFile.h"
#include "render/PanoramaMetadata.h"
#include "render/RenderJob.h"
#include "render/TextValues.h"
#include "scene/LoadProgress.h"
#include "scene/SceneData.h"
#include "transform/ReferenceFrames.h"
#include "view/DrawFrame.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The figure comes from 16384 x 16384 pixels of 4 bytes each. SVG output is not bound by this
// limit.
constexpr int kMaxRasterSide = 16384; // pixels; keeps a PNG frame within 1 GiB

void Fail(const std::string& message) {
    std::fprintf(stderr, "vidorama-render: %s\n", message.c_str());
}

std::string FolderOf(const std::string& path);

// Where the output goes: a symbolic link is written through to the file it names, also when
// that file does not exist yet.
std::string OutputTarget(std::string path) {
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        char target[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
        if (n <= 0)
            return path;
        const std::string to(target, static_cast<std::size_t>(n));
        path = to[0] == '/' ? to : FolderOf(path) + "/" + to;
    }
    return path; // a loop: writing to it fails with the system's reason
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// A named temporary file left by a run that was stopped: removed on SIGTERM and SIGINT.
char g_temporary[PATH_MAX + 16];

void RemoveTemporaryAndDie(int sig) {
    if (g_temporary[0])
        ::unlink(g_temporary);
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

bool WriteAll(int fd, const char* bytes, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t w = ::write(fd, bytes + done, size - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        done += static_cast<std::size_t>(w);
    }
    return true;
}

// Writes `bytes` to `path` so that no partial file can be left behind, even when the run is
// killed: into an unnamed file in the output's folder (O_TMPFILE), which gets a name only
// when complete, and is then renamed over the output. Where the file system has no unnamed
// files, a named temporary file stands in, removed on SIGTERM and SIGINT. A replaced output
// keeps its mode; a symbolic link is written through.
bool WriteAtomically(const std::string& requested, const char* bytes, std::size_t size,
                     std::string& error) {
    const std::string path = OutputTarget(requested);
    const std::string folder = FolderOf(path);
    mode_t mode = 0644;
    if (struct stat old{}; ::stat(path.c_str(), &old) == 0)
        mode = old.st_mode & 07777;
    const auto failed = [&](int err) {
        error = "výstupný súbor „" + requested + "“ sa nedá zapísať: " + std::strerror(err);
        return false;
    };
    std::string named = path + ".XXXXXX";
    int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    const bool unnamed = fd >= 0;
    ::signal(SIGTERM, RemoveTemporaryAndDie);
    ::signal(SIGINT, RemoveTemporaryAndDie);
    if (!unnamed) {
        fd = ::mkstemp(named.data());
        if (fd < 0)
            return failed(errno);
        std::snprintf(g_temporary, sizeof g_temporary, "%s", named.c_str());
    }
    bool ok = WriteAll(fd, bytes, size);
    int err = errno;
    ok = ok && ::fchmod(fd, mode) == 0;
    if (!ok)
        err = errno;
    bool linked = !unnamed;
    if (ok && unnamed) {
        // The complete file gets a name of its own beside the output, then takes its place.
        const std::string fdPath = "/proc/self/fd/" + std::to_string(fd);
        err = EEXIST;
        for (int attempt = 0; attempt < 100 && !linked; ++attempt) {
            named = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
            linked =
                ::linkat(AT_FDCWD, fdPath.c_str(), AT_FDCWD, named.c_str(), AT_SYMLINK_FOLLOW) == 0;
            // Between this link and the rename only SIGKILL can leave the complete file behind.
            if (linked)
                std::snprintf(g_temporary, sizeof g_temporary, "%s", named.c_str());
            if (!linked && errno != EEXIST) {
                err = errno;
                break;
            }
        }
        ok = linked;
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(named.c_str(), path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok && linked)
        ::unlink(named.c_str());
    g_temporary[0] = '\0';
    return ok || failed(err);
}

// Nine significant digits tell any two floats apart, and %g drops trailing zeros, so 2.5 prints as
// "2.5".
std::string Number(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}

void PrintInfo(const std::string& path, const SceneInfo& i) {
    std::printf("súbor: %s\n", path.c_str());
    std::printf("formát: %s\n", i.format.c_str());
    std::printf("objekty: %u\n", i.objects);
    std::printf("vrcholy: %llu", static_cast<unsigned long long>(i.fileVertices));
    if (i.sceneVertices != i.fileVertices)
        std::printf(" (%llu po zlúčení rovnakých polôh)",
                    static_cast<unsigned long long>(i.sceneVertices));
    std::printf("\nsteny: %llu (trojuholníky %llu, štvoruholníky %llu)\n",
                static_cast<unsigned long long>(i.triangles + i.quads),
                static_cast<unsigned long long>(i.triangles),
                static_cast<unsigned long long>(i.quads));
    if (i.polygons)
        std::printf("mnohouholníky s 5 a viac rohmi, rozdelené na trojuholníky: %llu\n",
                    static_cast<unsigned long long>(i.polygons));
    std::printf("čiary: %llu\n", static_cast<unsigned long long>(i.lines));
    if (i.points)
        std::printf("body (nekreslia sa): %llu\n", static_cast<unsigned long long>(i.points));
    std::printf("rozmery pred zmenou mierky: x %s .. %s, y %s .. %s, z %s .. %s\n",
                Number(i.min[0]).c_str(), Number(i.max[0]).c_str(), Number(i.min[1]).c_str(),
                Number(i.max[1]).c_str(), Number(i.min[2]).c_str(), Number(i.max[2]).c_str());
    if (i.unit > 0)
        std::printf("jednotka súboru: %s m\n", Number(i.unit).c_str());
    // Where the up axis comes from: the user, the file, its format's custom, or nowhere.
    const char* whence = !i.mirrored                  ? ""
                         : i.upGiven                  ? ", podľa voľby --up"
                         : i.declaredUp               ? ""
                         : i.conventionUp == i.usedUp ? ", ako zvyčajne vo formáte"
                                                      : ", súbor ju neurčuje";
    std::printf("os hore: %c (ako +z)%s\n", i.usedUp, whence);
    std::printf("zrkadlenie: %s\n", i.mirrored ? "y → −y (predok ku kamere, pravotočivý model "
                                                 "ako v iných programoch)"
                                               : "žiadne");
}

// What the model's own look has: materials, textures and the attributes read.
void PrintLook(const CScena& scene) {
    const SceneLook* look = scene.m_look.get();
    if (!scene.m_bImported || !scene.m_bSurface)
        return;
    const auto yesNo = [](bool b) { return b ? "áno" : "nie"; };
    std::printf("materiály: %zu\n", look ? look->materials.size() : std::size_t{0});
    if (look)
        for (std::size_t i = 0; i < look->materials.size(); ++i) {
            const LookMaterial& m = look->materials[i];
            std::printf("  %zu: %s, farba %s %s %s %s", i + 1,
                        m.name.empty() ? "(bez mena)" : Escaped(m.name, 60).c_str(),
                        Number(m.base[0]).c_str(), Number(m.base[1]).c_str(),
                        Number(m.base[2]).c_str(), Number(m.base[3]).c_str());
            if (m.texture >= 0)
                std::printf(", textúra %d", m.texture + 1);
            if (m.alphaMode == 1)
                std::printf(", maska priehľadnosti pod %s", Number(m.alphaCutoff).c_str());
            else if (m.alphaMode == 2)
                std::printf(", priehľadnosť kreslená ako nepriehľadná");
            std::printf("\n");
        }
    std::printf("textúry: %zu\n", look ? look->textures.size() : std::size_t{0});
    if (look)
        for (std::size_t i = 0; i < look->textures.size(); ++i) {
            const LookTexture& t = look->textures[i];
            if (t.width > 0)
                std::printf("  %zu: %s, %u x %u\n", i + 1, Escaped(t.name, 80).c_str(), t.width,
                            t.height);
            else
                std::printf("  %zu: %s, neprečítaná: %s\n", i + 1, Escaped(t.name, 80).c_str(),
                            t.problem.c_str());
        }
    std::printf("normály zo súboru: %s\n", yesNo(look && !look->normals.empty()));
    std::printf("textúrové súradnice: %s\n", yesNo(look && !look->uvs.empty()));
    std::printf("farby vrcholov: %s\n", yesNo(look && !look->colours.empty()));
    std::printf("farby stien: %s\n", yesNo(look && !look->faceColour.empty()));
}

// A keyframe or calibration file: small text, read whole; a larger one is neither.
bool ReadSmallFile(const std::string& path, std::string& text, std::string& error) {
    constexpr std::streamsize kMost = std::streamsize{16} << 20;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "súbor „" + path + "“ sa nedá otvoriť: " + std::strerror(errno);
        return false;
    }
    text.resize(static_cast<std::size_t>(kMost) + 1);
    in.read(text.data(), kMost + 1);
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (static_cast<std::streamsize>(text.size()) > kMost) {
        error = "súbor „" + path + "“ je väčší ako 16 MiB";
        return false;
    }
    return true;
}

// The six faces of a cube map around the camera's eye, in the order +x (right), -x, +y (up),
// -y, +z (front), -z of the camera: each a 90-degree view from the eye, its rays through the
// pixels' middles, the edge pixels' rays on the cube's edges, so that neighbouring faces
// share them. The up face's top is toward the back, the down face's toward the front.
QImage RenderCubemap(CScena& scene, RenderOptions& o) {
    const int s = o.width;
    const bool row = o.cubemap == "6x1";
    QImage image(row ? 6 * s : 3 * s, row ? s : 2 * s, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    CameraState camera = o.camera;
    if (camera.m_nDistance < 10)
        camera.m_nDistance = 10;
    CViewTransform base;
    BuildFrameTransform(base, camera, scene.m_aim, s, s);
    // Each face's right, up and forward axes in the camera's.
    static constexpr double kFaces[6][3][3] = {
        {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}, {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}};
    double light[3];
    for (int k = 0; k < 3; ++k)
        light[k] = base.m_fMatrix[k][2];
    for (int f = 0; f < 6; ++f) {
        CViewTransform t = base;
        // The eye's distance goes into the translation, so that the face's rotation turns
        // about the eye.
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 3; ++j) {
                double sum = 0.0;
                for (int k = 0; k < 3; ++k) {
                    const double m =
                        base.m_fMatrix[i][k] + (i == 3 && k == 2 ? base.m_nDistance : 0);
                    sum += m * kFaces[f][j][k];
                }
                t.m_fMatrix[i][j] = static_cast<float>(sum);
            }
        t.m_nDistance = 0;
        t.m_nKind = kLookCubeFace;
        t.m_dPanoramaZoom = (s - 1) / 2.0;
        t.m_nCenterX = t.m_nCenterY = s / 2;
        QImage face(s, s, QImage::Format_RGB32);
        LookFrameOptions look;
        look.samples = o.camera.m_nLookSamples;
        look.reference = ReferenceFrames();
        look.cameraLight = light;
        // Our sample positions are relative to the pixel's corner; the middle of an even
        // face lies between pixels: u = x + 0.5 - s / 2 puts the edge pixels on the edges.
        DrawModelLook(face, scene, t, look);
        const int x0 = row ? f * s : (f % 3) * s, y0 = row ? 0 : (f / 3) * s;
        for (int y = 0; y < s; ++y)
            std::copy_n(reinterpret_cast<const std::uint32_t*>(face.constScanLine(y)), s,
                        reinterpret_cast<std::uint32_t*>(image.scanLine(y0 + y)) + x0);
    }
    return image;
}

// A dome master shows only its circle: the corners, where the lens reaches past the dome's
// edge, take the background.
void MaskOutsideTheDome(QImage& image, std::uint32_t background) {
    const double r = image.width() / 2.0;
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        const double dy = y + 0.5 - r;
        for (int x = 0; x < image.width(); ++x) {
            const double dx = x + 0.5 - r;
            if (dx * dx + dy * dy > r * r)
                row[x] = background;
        }
    }
}

// Draws the frame `o` describes and encodes it as the output's format wants.
bool EncodeFrame(CScena& scene, RenderOptions& o, bool png, bool jpeg, std::string& bytes,
                 std::string& error) {
    if (!png && !jpeg) {
        bytes = RenderSvg(scene, o);
        return true;
    }
    QImage image = o.cubemap.empty() ? RenderRaster(scene, o) : RenderCubemap(scene, o);
    if (!image.isNull() && o.dome > 0.0)
        MaskOutsideTheDome(image, scene.m_nBackground ? 0xFFFFFFFFu : 0xFF000000u);
    if (image.isNull()) {
        error = "nedostatok pamäte pre obraz " + std::to_string(o.width) + "x" +
                std::to_string(o.height);
        return false;
    }
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    // Qt's PNG writer takes a quality q and hands zlib the level (100 - q) * 9 / 91.
    const int pngQuality = 100 - (91 * o.pngLevel + 8) / 9;
    if (!image.save(&buffer, png ? "PNG" : "JPEG", png ? pngQuality : 95)) {
        error = png ? "obraz sa nedá zakódovať do PNG" : "obraz sa nedá zakódovať do JPEG";
        return false;
    }
    bytes.assign(encoded.constData(), static_cast<std::size_t>(encoded.size()));
    // An equirectangular image tells 360-degree viewers what it is.
    if (o.camera.m_nProjection == PK_EQUIRECTANGULAR) {
        const double zoom =
            o.camera.m_dPanoramaZoom > 0.0 ? o.camera.m_dPanoramaZoom : o.camera.m_nZoom;
        const std::string xmp = PanoramaXmp(o.width, o.height, zoom, o.width / 2, o.height / 2);
        if (!xmp.empty())
            png ? AddXmpToPng(bytes, xmp) : AddXmpToJpeg(bytes, xmp);
    }
    return true;
}

// The depth and normal pictures of the frame `o` describes, where asked for, into the files
// named for frame `index` (-1: the names as given).
bool WriteDepthAndNormals(CScena& scene, const RenderOptions& o, int index, std::string& error) {
    if (o.depthPath.empty() && o.normalsPath.empty())
        return true;
    if (!scene.m_bSurface) {
        error = "hĺbka a normály potrebujú model so stenami";
        return false;
    }
    const std::size_t pixels = std::size_t(o.width) * o.height;
    std::vector<float> depth(pixels), normals(3 * pixels);
    QImage scratch(o.width, o.height, QImage::Format_RGB32);
    if (scratch.isNull()) {
        error = "nedostatok pamäte pre hĺbku";
        return false;
    }
    CameraState camera = o.camera;
    if (camera.m_nDistance < 10)
        camera.m_nDistance = 10;
    CViewTransform t;
    BuildFrameTransform(t, camera, scene.m_aim, o.width, o.height);
    LookFrameOptions look;
    look.samples = 1; // the ray through each pixel's middle
    look.reference = ReferenceFrames();
    look.depth = depth.data();
    look.normals = normals.data();
    DrawModelLook(scratch, scene, t, look);
    // In the file's own units.
    for (float& d : depth)
        d = static_cast<float>(d / scene.m_dScale);
    const auto write = [&](const std::string& pattern, bool isDepth) {
        if (pattern.empty())
            return true;
        std::string name = pattern, bytes;
        if (index >= 0)
            FrameFileName(pattern, index, name);
        const std::vector<float>& values = isDepth ? depth : normals;
        std::string why;
        const bool encoded = EndsWithNoCase(name, ".exr")
                                 ? ExrFile(o.width, o.height,
                                           isDepth ? std::vector<std::string>{"Z"}
                                                   : std::vector<std::string>{"R", "G", "B"},
                                           values, bytes, why)
                                 : (isDepth ? DepthPng(o.width, o.height, values, bytes)
                                            : NormalsPng(o.width, o.height, values, bytes));
        if (!encoded) {
            error = "obraz „" + name + "“ sa nedá zakódovať" + (why.empty() ? "" : ": " + why);
            return false;
        }
        return WriteAtomically(name, bytes.data(), bytes.size(), error);
    };
    return write(o.depthPath, true) && write(o.normalsPath, false);
}

// "h:mm:ss" of a number of seconds.
std::string Clock(double seconds) {
    const long s = std::lround(std::max(0.0, seconds));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    return buf;
}

// A line on stderr for a load that takes more than a second: how far it is and the time left.
class LoadProgressLine {
public:
    explicit LoadProgressLine(bool shown)
        : m_began(std::chrono::steady_clock::now()),
          m_scope(m_progress, nullptr, [this, shown](std::size_t done) {
              if (shown)
                  Report(done);
          }) {}
    ~LoadProgressLine() {
        if (m_printed)
            std::fputc('\n', stderr);
    }
    LoadProgressLine(const LoadProgressLine&) = delete;
    LoadProgressLine& operator=(const LoadProgressLine&) = delete;

private:
    void Report(std::size_t done) {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - m_began).count();
        if (seconds < 1.0 || seconds < m_next)
            return;
        m_next = seconds + 0.2;
        const double share = std::min(1.0, double(done) / kLoadProgressWhole);
        const double left = share > 0.0 ? seconds * (1.0 - share) / share : 0.0;
        std::fprintf(stderr, "\rnačítava sa: %3.0f %%, zostáva %s   ", 100.0 * share,
                     Clock(left).c_str());
        std::fflush(stderr);
        m_printed = true;
    }

    std::chrono::steady_clock::time_point m_began;
    double m_next = 0.0;
    bool m_printed = false;
    std::atomic<std::size_t> m_progress{0};
    LoadProgressScope m_scope;
};

// Draws frames firstFrame to lastFrame of the sequence, each into its own file. The scene is
// loaded once; every frame's camera follows from its number alone.
int RenderSequence(CScena& scene, RenderOptions& o, bool png, std::string& error) {
    const bool jpeg = !png && !EndsWithNoCase(o.outPath, ".svg");
    if (!o.keyframesPath.empty()) {
        std::string text;
        if (!ReadSmallFile(o.keyframesPath, text, error) ||
            !ParseKeyframes(text, o.keyframesPath, o.fps, o.path.keys, error)) {
            Fail(error);
            return 2;
        }
    }
    const CameraState start = o.camera;
    const int startAim[3] = {scene.m_aim.x, scene.m_aim.y, scene.m_aim.z};
    const bool keyedZoom = std::any_of(o.path.keys.begin(), o.path.keys.end(),
                                       [](const CameraKey& k) { return k.zoom.has_value(); });
    const bool progress = o.progress || ::isatty(2);
    const auto began = std::chrono::steady_clock::now();
    const int count = o.lastFrame - o.firstFrame + 1;
    for (int i = o.firstFrame; i <= o.lastFrame; ++i) {
        o.camera = start;
        int aim[3] = {startAim[0], startAim[1], startAim[2]};
        bool distanceSet = false;
        CameraAtFrame(o.path, i, o.camera, aim, distanceSet);
        // Kinds 6 and 9 fit the whole sphere unless a zoom is asked for, whatever kind the
        // sequence starts in.
        o.camera.m_dPanoramaZoom =
            !o.zoomGiven && !keyedZoom ? DefaultPanoramaZoom(o, o.camera.m_nProjection) : 0.0;
        scene.m_aim.x = aim[0];
        scene.m_aim.y = aim[1];
        scene.m_aim.z = aim[2];
        std::string name, bytes;
        FrameFileName(o.outPath, i, name);
        if (!EncodeFrame(scene, o, png, jpeg, bytes, error) ||
            !WriteAtomically(name, bytes.data(), bytes.size(), error) ||
            !WriteDepthAndNormals(scene, o, i, error)) {
            if (progress)
                std::fputc('\n', stderr);
            Fail("snímka " + std::to_string(i) + ": " + error);
            return 1;
        }
        if (progress) {
            const int done = i - o.firstFrame + 1;
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
            const double rate = seconds > 0 ? done / seconds : 0.0;
            std::fprintf(stderr, "\rsnímka %d z %d, %.2f snímky/s, zostáva %s   ", done, count,
                         rate, Clock(rate > 0 ? (count - done) / rate : 0.0).c_str());
            if (done == count)
                std::fputc('\n', stderr);
            std::fflush(stderr);
        }
    }
    return 0;
}

// Passes on critical and fatal messages and drops the rest, so Qt's warnings do not mix with the
// renderer's own output.
void QuietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& msg) {
    if (type == QtFatalMsg || type == QtCriticalMsg)
        std::fprintf(stderr, "vidorama-render: %s\n", msg.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    RenderOptions o;
    std::string error;
    if (!ParseRenderOptions(args, o, error)) {
        Fail(error);
        return 2;
    }
    if (o.help) {
        std::fputs(RenderUsage(), stdout);
        return 0;
    }
    if (o.version) {
        std::fputs(kVersionText, stdout);
        return 0;
    }
    if (o.info) {
        CScena scene;
        SceneInfo info;
        LoadReport report;
        const LoadOutcome outcome =
            LoadSceneFile(scene, o.scenePath, LoadOptions{o.up, true}, &info, report);
        for (const std::string& text : report.messages)
            Fail(text);
        if (outcome != LoadOutcome::Loaded)
            return 1;
        PrintInfo(o.scenePath, info);
        PrintLook(scene);
        return 0;
    }
    const bool png = EndsWithNoCase(o.outPath, ".png");
    const bool jpeg = EndsWithNoCase(o.outPath, ".jpg") || EndsWithNoCase(o.outPath, ".jpeg");
    if (!png && !jpeg && !EndsWithNoCase(o.outPath, ".svg")) {
        Fail("výstupný súbor musí končiť na .png, .jpg alebo .svg: „" + o.outPath + "“");
        return 2;
    }
    if ((png || jpeg) && (o.width > kMaxRasterSide || o.height > kMaxRasterSide)) {
        Fail(std::string(png ? "obraz PNG" : "obraz JPEG") + " môže mať najviac " +
             std::to_string(kMaxRasterSide) + " pixelov na stranu");
        return 2;
    }

    if (!o.cubemap.empty() && !png && !jpeg) {
        Fail("kocková mapa (--cubemap) sa zapisuje len do PNG alebo JPEG");
        return 2;
    }
    if (o.dome > 0.0 && !png && !jpeg) {
        Fail("kupolový obraz (--dome) sa zapisuje len do PNG alebo JPEG");
        return 2;
    }
    if (o.camera.m_nModel == 3 && !png && !jpeg) {
        Fail("farebný model (--model 3) sa do SVG nedá zapísať: obraz s hĺbkou a textúrami "
             "nemá presný vektorový tvar; zvoľte výstup .png alebo .jpg");
        return 2;
    }
    if (!o.lensPath.empty()) {
        std::string text;
        if (!ReadSmallFile(o.lensPath, text, error) ||
            !ParseLensFile(text, o.lensPath, o.camera.m_lens, error)) {
            Fail(error);
            return 2;
        }
    }
    CScena scene;
    LoadReport report;
    LoadOutcome outcome;
    {
        LoadProgressLine line(o.progress || ::isatty(2));
        outcome = LoadSceneFile(scene, o.scenePath, LoadOptions{o.up, true}, nullptr, report);
    }
    for (const std::string& text : report.messages)
        Fail(text);
    if (outcome != LoadOutcome::Loaded)
        return 1;
    if (!o.modelGiven && scene.m_bImported && scene.m_bSurface && (png || jpeg))
        o.camera.m_nModel = 3;
    ApplyRenderOptions(scene, o);
    scene.m_bDrawnOnce = true;

    // Text needs a font database, which only a GUI application provides; no display is used.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    qInstallMessageHandler(QuietQtMessages);
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    std::unique_ptr<QGuiApplication> app;
    if (png || jpeg)
        app = std::make_unique<QGuiApplication>(qtArgc, qtArgv);
    if (o.path.frames > 0)
        return RenderSequence(scene, o, png, error);
    std::string bytes;
    if (!EncodeFrame(scene, o, png, jpeg, bytes, error) ||
        !WriteAtomically(o.outPath, bytes.data(), bytes.size(), error) ||
        !WriteDepthAndNormals(scene, o, -1, error)) {
        Fail(error);
        return 1;
    }
    return 0;
}
