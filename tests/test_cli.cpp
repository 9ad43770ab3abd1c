// The vidorama-render program as a user runs it: outputs, exit codes and messages.
#include "ExrUtil.h"
#include "FrameUtil.h"
#include "ProcessUtil.h"
#include "TestUtil.h"
#include "bench/MeshGen.h"

#include "load/SceneFile.h"
#include "render/RenderJob.h"

#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Starts the renderer and the window program as child processes and checks their exit status,
// their messages and the files they leave. For the SVG comparison and the extreme cameras it also
// parses options and renders inside the test process, where many frames cost no process start.
// Most output names are a TempFile's path with an ending added, so the pictures lie in its folder
// and vanish with it; the TempFile must therefore outlive the checks.
bool Exists(const std::string& path) {
    return ::access(path.c_str(), F_OK) == 0;
}

// Counts line breaks, so a message expected to be one line must also end with one; text without a
// line break counts as 0.
int LineCount(const std::string& s) {
    return static_cast<int>(std::count(s.begin(), s.end(), '\n'));
}

} // namespace

TEST(Renderer, PngOfTheDefaultScene) {
    TempFile dir("placeholder", "");
    // The temporary file serves only for its folder. The capital ending checks that the picture
    // format is recognised whatever the letter case.
    const std::string out = dir.Path() + ".PNG";
    const ProcessResult r =
        RunRenderer({SourcePath("data/dom.dat"), "-o", out, "--size", "320x200"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.err.empty()) << r.err;
    QImage image(QString::fromStdString(out), "PNG");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(320, 200));
    EXPECT_EQ(image.pixel(3, 3), qRgb(0, 0, 0)); // dark background
    EXPECT_GT(qGreen(image.pixel(160, 110)), 0); // the green house in the middle
    EXPECT_EQ(qRed(image.pixel(160, 110)), 0);
}

TEST(Renderer, SvgEqualsTheInProcessFrame) {
    TempFile dir("placeholder", "");
    const std::string out = dir.Path() + ".svg";
    // The words mix the accepted spellings: a value after an equals sign, a value as its own word,
    // a hexadecimal float (0x1p-1 is 1 times 2 to the power -1, so 0.5) and an aim that begins
    // with a minus yet must be taken as a value, not as an option.
    const std::vector<std::string> args = {SourcePath("data/kocka.asc"),
                                           "-o",
                                           out,
                                           "--projection=3",
                                           "--yaw",
                                           "0x1p-1",
                                           "--overlay",
                                           "readout",
                                           "--aim",
                                           "-5,+7,0"};
    const ProcessResult r = RunRenderer(args);
    ASSERT_EQ(r.status, 0) << r.err;
    RenderOptions o;
    std::string error;
    ASSERT_TRUE(ParseRenderOptions(args, o, error));
    EXPECT_EQ(o.camera.m_fYaw, 0.5f);
    CScena scene;
    ASSERT_TRUE(LoadSceneFile(scene, o.scenePath) == LoadOutcome::Loaded);
    ApplyRenderOptions(scene, o);
    // The whole text must match, so the SVG may hold nothing that changes between runs or
    // processes, such as a time or an address.
    EXPECT_EQ(ReadFile(out), RenderSvg(scene, o));
}

TEST(Renderer, HelpAndVersion) {
    const ProcessResult help = RunRenderer({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* word :
         {"--size", "--yaw", "--projection", "--overlay", "--aim", "--background"})
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    const ProcessResult version = RunRenderer({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_NE(version.out.find("1.0.0.1"), std::string::npos);
}

TEST(Renderer, BadCommandLinesFailWithOneLineAndNoOutput) {
    TempFile dir("bad.dat", "1\n0 1\n");
    TempFile txt("model.txt", "1 3 1 0 0 1 1 0 0 0 1 0 1 2 3\n");
    const std::string out = dir.Path() + ".svg";
    const std::string dom = SourcePath("data/dom.dat");
    std::filesystem::create_directory(dir.Path() + ".folder.obj");
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{dom, "-o", out, "--frobnicate", "1"}, "neznáma voľba --frobnicate"},
        {{dom, "-o", out, "--yaw"}, "voľbe --yaw chýba hodnota"},
        {{dom, "-o", out, "--yaw", "abc"}, "voľby --yaw"},
        {{dom, "-o", out, "--pitch", "inf"}, "konečné reálne číslo"},
        {{dom, "-o", out, "--roll", "1e39"}, "konečné reálne číslo"},
        {{dom, "-o", out, "--yaw", "1.5x"}, "voľby --yaw"},
        {{dom, "-o", out, "--distance", "3000000000"}, "voľby --distance"},
        {{dom, "-o", out, "--zoom", "2.5"}, "voľby --zoom"},
        {{dom, "-o", out, "--size", "0x10"}, "voľby --size"},
        {{dom, "-o", out, "--size", "640"}, "voľby --size"},
        {{dom, "-o", out, "--aim", "1,2"}, "voľby --aim"},
        {{dom, "-o", out, "--overlay", "grid"}, "aim, readout alebo lens"},
        {{dom, "-o", out, "--memory-limit", "0"}, "voľby --memory-limit"},
        {{dom, "-o", out, "--import-time-limit", "1e3"}, "voľby --import-time-limit"},
        {{dom}, "chýba výstupný súbor"},
        {{"-o", out}, "chýba súbor scény"},
        {{dom, dom, "-o", out}, "práve jeden súbor scény"},
        {{dom, "-o", dir.Path() + ".gif"}, "musí končiť na .png, .jpg alebo .svg"},
        {{dom, "-o", dir.Path() + ".png", "--size", "20000x10"}, "najviac 16384"},
        // The window's words, then the file and why.
        {{txt.Path(), "-o", out}, "Zadali ste nesprávny vstupný súbor ! „"},
        {{dir.Path() + ".missing.dat", "-o", out},
         "Súbor sa nedá otvoriť!  (nesprávna cesta alebo meno) „"},
        {{dir.Path() + ".missing.dat", "-o", out}, "missing.dat“: súbor neexistuje"},
        {{dir.Path() + ".folder.obj", "-o", out}, "folder.obj“: je to priečinok"},
        {{SourcePath("tests") + "/no-such-folder/x.obj", "-o", out}, "x.obj“: súbor neexistuje"},
        {{dir.Path(), "-o", out}, "na riadku 2: počet vrcholov musí byť aspoň 1"},
        {{dom, "-o", "/nonexistent-folder/x.svg"}, "sa nedá zapísať"},
        {{dom, "-o", out, "--model", "3"}, "(--model 3) sa do SVG nedá zapísať"},
        {{dom, "-o", out, "--samples", "0"}, "celé číslo od 1 do 64"},
        {{dom, "-o", out, "--samples", "65"}, "celé číslo od 1 do 64"},
        {{dom, "-o", out, "--png-level", "-1"}, "celé číslo od 0 do 9"},
        {{dom, "-o", out, "--png-level", "10"}, "celé číslo od 0 do 9"},
    };
    for (const auto& c : cases) {
        const ProcessResult r = RunRenderer(c.args);
        EXPECT_NE(r.status, 0) << c.message;
        EXPECT_EQ(LineCount(r.err), 1) << r.err;
        EXPECT_EQ(r.err.rfind("vidorama-render: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(Exists(out)) << c.message;
    }
}

// The PNG's compression changes its bytes, never its pixels: every level decodes to the same
// picture, and a higher level gives no larger file than level 0 (stored) does.
TEST(Renderer, PngLevelsKeepThePicture) {
    TempFile dir("placeholder", "");
    const std::string dom = SourcePath("data/dom.dat");
    QImage first;
    std::uintmax_t storedSize = 0;
    for (const char* level : {"0", "1", "3", "9"}) {
        const std::string out = dir.Path() + ".level" + level + ".png";
        ASSERT_EQ(RunRenderer({dom, "-o", out, "--projection", "6", "--png-level", level}).status,
                  0);
        const QImage image(QString::fromStdString(out), "PNG");
        ASSERT_FALSE(image.isNull()) << level;
        const std::uintmax_t size = std::filesystem::file_size(out);
        std::filesystem::remove(out);
        if (first.isNull()) {
            first = image;
            storedSize = size;
            continue;
        }
        EXPECT_EQ(image, first) << level;
        EXPECT_LT(size, storedSize) << level;
    }
}

// A replaced output keeps its mode, a symbolic link is written through to its file (also one
// not there yet), and a run killed at any moment leaves nothing beside the output but the
// old file, whole.
TEST(Renderer, OutputIsReplacedWholeKeepsItsModeAndFollowsLinks) {
    TempFile out("frame.png", "old picture");
    ::chmod(out.c_str(), 0600);
    const std::string folder = out.Path().substr(0, out.Path().rfind('/'));
    const std::string dom = SourcePath("data/dom.dat");
    ASSERT_EQ(RunRenderer({dom, "-o", out.Path()}).status, 0);
    struct stat st {};
    ASSERT_EQ(::stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::filesystem::create_directory(folder + "/real");
    ASSERT_EQ(::symlink("real/target.svg", (folder + "/link.svg").c_str()), 0);
    ASSERT_EQ(RunRenderer({dom, "-o", folder + "/link.svg"}).status, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(folder + "/link.svg"));
    EXPECT_EQ(ReadFile(folder + "/real/target.svg").rfind("<svg", 0), 0u);

    // Killed while it draws or writes: the old output stays whole, and nothing else is left.
    TempFile big("torus.dat", TorusDat(800, 250));
    const std::string before = ReadFile(out.Path());
    for (const int ms : {30, 80, 150, 250, 400}) {
        SCOPED_TRACE(ms);
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            ::execl(VIDORAMA_RENDER_BIN, "vidorama-render", big.c_str(), "-o", out.c_str(),
                    "--size", "1600x1200", nullptr);
            ::_exit(127);
        }
        ::usleep(static_cast<useconds_t>(ms) * 1000);
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder)) {
            const std::string name = e.path().filename().string();
            // Killed between naming the finished file and moving it over the output, the
            // complete file stays beside it: no kill can be caught.
            if (name.rfind("frame.png.tmp", 0) == 0) {
                EXPECT_EQ(QImage(QString::fromStdString(e.path().string())).width(), 1600);
                continue;
            }
            names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"frame.png", "link.svg", "real"}));
        const std::string now = ReadFile(out.Path());
        EXPECT_TRUE(now == before ||
                    QImage::fromData(QByteArray::fromStdString(now)).width() == 1600);
    }
}

TEST(Renderer, FailedRunKeepsAnExistingOutput) {
    TempFile previous("frame.svg", "old picture");
    // The scene is missing while the output already exists, so the run must fail without having
    // opened or emptied the output.
    const ProcessResult r = RunRenderer({previous.Path() + ".missing.dat", "-o", previous.Path()});
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(ReadFile(previous.Path()), "old picture");
}

// Extreme but valid cameras and sizes: a picture, never a crash, hang or undefined behaviour.
TEST(Renderer, ExtremeCamerasStillGiveAPicture) {
    TempFile dir("placeholder", "");
    const std::string dom = SourcePath("data/dom.dat");
    const std::string drot = SourcePath("data/dom-drot.dat");
    // The aim uses both ends of the int range, where a plain subtraction would overflow. 3.4e38 is
    // just below the largest float, and 1e-45 rounds to the smallest one above zero.
    const std::vector<std::vector<std::string>> cameras = {
        {"--distance", "0"},                        // at the aim point (raised to 10)
        {"--distance", "10", "--aim", "0,400,300"}, // inside the house
        {"--aim", "0,1000,0", "--distance", "10"},  // in the plane of the front wall
        {"--distance", "2000000000"},
        {"--zoom", "1"},
        {"--zoom", "100000", "--pitch", "0"},
        {"--size", "1x1", "--overlay", "lens", "--overlay", "aim"},
        {"--aim", "-2147483648,2147483647,0", "--overlay", "aim", "--overlay", "readout"},
        {"--yaw", "3.4e38", "--pitch", "-3.4e38", "--roll", "1e-45"},
    };
    // In process, every camera in every projection, to PNG and SVG alike.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // QGuiApplication takes argc by reference and keeps using argv, so both are declared before it
    // and outlive it.
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv); // the overlays' text needs fonts
    // Six projections, nine cameras and two scenes make 108 frames, each drawn as a raster and as
    // SVG.
    for (int projection = 0; projection <= 5; ++projection) {
        for (const auto& camera : cameras) {
            for (const std::string& scene : {dom, drot}) {
                // The model mode alternates with the projection, odd ones taking 1 and even ones
                // 2, so both modes are drawn without doubling the number of frames.
                std::string args = "--projection " + std::to_string(projection) + " --model " +
                                   (projection % 2 ? "1" : "2");
                // PrepareFrame splits this text at white space, so no option word may contain a
                // space. The scene path is passed separately and is not split.
                for (const std::string& word : camera)
                    args += " " + word;
                SCOPED_TRACE(scene + " " + args);
                // Scene and options are new for each frame, so no overlay, size or aim is carried
                // over from the camera before.
                CScena s;
                RenderOptions o;
                ASSERT_EQ(PrepareFrame(scene, args, "frame.png", s, o), "");
                EXPECT_FALSE(RenderRaster(s, o).isNull());
                EXPECT_NE(RenderSvg(s, o).find("</svg>"), std::string::npos);
            }
        }
    }
    // And once as a program, where a crash would end the process.
    const std::string out = dir.Path() + ".png";
    const ProcessResult r = RunRenderer({dom, "-o", out, "--projection", "3", "--distance", "0",
                                         "--zoom", "100000", "--overlay", "lens"});
    // A crash in the child shows here as 128 plus the signal's number, for example 139 for a
    // segmentation fault.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Exists(out));
    // A point exactly on the cylinder's axis through the eye: the aim at a vertex, the eye
    // level with it, distance so that another vertex sits at depth 0 on the axis.
    for (const char* projection : {"1", "2"}) {
        const ProcessResult r =
            RunRenderer({dom, "-o", dir.Path() + ".svg", "--projection", projection, "--aim",
                         "0,0,0", "--pitch", "0", "--distance", "10"});
        EXPECT_EQ(r.status, 0) << r.err;
    }
    const ProcessResult big =
        RunRenderer({dom, "-o", dir.Path() + ".png", "--size", "4000x3000", "--projection", "3",
                     "--overlay", "lens", "--overlay", "readout", "--overlay", "aim"});
    EXPECT_EQ(big.status, 0) << big.err;
    // The file is read back because the exit status alone would not show that the picture has the
    // requested size.
    QImage image(QString::fromStdString(dir.Path() + ".png"), "PNG");
    EXPECT_EQ(image.size(), QSize(4000, 3000));
}

TEST(Renderer, LargeGarbageIsRejectedQuickly) {
    std::string garbage(100u << 20, '\0');
    // A xorshift generator fills the 100 MiB with the same bytes on each run. Its state must start
    // nonzero, since zero would stay zero through the shifts.
    std::uint64_t x = 88172645463325252ull;
    for (char& c : garbage) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        c = static_cast<char>(x);
    }
    // The same bytes are given under both endings, so that each format's reader has to refuse
    // them.
    for (const char* name : {"garbage.dat", "garbage.asc"}) {
        TempFile f(name, garbage);
        const ProcessResult r = RunRenderer({f.Path(), "-o", f.Path() + ".svg"});
        // Exactly 1 means an ordinary error exit; a crash would give 128 or more, and a failed
        // start 127.
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_EQ(LineCount(r.err), 1) << r.err;
        EXPECT_FALSE(Exists(f.Path() + ".svg"));
    }
}

// The window program's own options: help without a display, and a clear refusal of what it
// does not know.
TEST(WindowCommandLine, HelpAndBadOptions) {
    const ProcessResult help = RunProgram(VIDORAMA_WINDOW_BIN, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--up"), std::string::npos);
    const std::vector<std::string> offscreen = {"QT_QPA_PLATFORM=offscreen"};
    const ProcessResult axis = RunProgram(VIDORAMA_WINDOW_BIN, {"--up", "w", "x.obj"}, offscreen);
    EXPECT_EQ(axis.status, 2);
    EXPECT_NE(axis.err.find("x, y alebo z"), std::string::npos) << axis.err;
    const ProcessResult kind = RunProgram(VIDORAMA_WINDOW_BIN, {"--projection", "8"}, offscreen);
    EXPECT_EQ(kind.status, 2);
    EXPECT_NE(kind.err.find("0 až 7"), std::string::npos) << kind.err;
    const ProcessResult missing = RunProgram(VIDORAMA_WINDOW_BIN, {"--projection"}, offscreen);
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("voľbe --projection chýba hodnota"), std::string::npos)
        << missing.err;
    for (const char* limit : {"--memory-limit", "--import-time-limit"}) {
        const ProcessResult zero = RunProgram(VIDORAMA_WINDOW_BIN, {limit, "0"}, offscreen);
        EXPECT_EQ(zero.status, 2);
        EXPECT_NE(zero.err.find(std::string(limit) + " očakáva kladné celé číslo"),
                  std::string::npos)
            << zero.err;
    }
    const ProcessResult unknown = RunProgram(VIDORAMA_WINDOW_BIN, {"--bogus"}, offscreen);
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("neznáma voľba --bogus"), std::string::npos) << unknown.err;
}

// An imported model is drawn in its own look into PNG and JPEG unless another model is asked
// for; into SVG it keeps the surfaces, and the program's own scenes always start in surfaces.
TEST(Renderer, ImportedModelsDefaultToTheirOwnLook) {
    TempFile dir("out.txt", "");
    const std::string cube = SourcePath("tests/import/checker_cube.glb");
    const auto render = [&](const std::vector<std::string>& extra, const std::string& name) {
        std::vector<std::string> args = {cube, "-o", dir.Path() + name, "--size", "120x90"};
        args.insert(args.end(), extra.begin(), extra.end());
        const ProcessResult r = RunRenderer(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return QImage(QString::fromStdString(dir.Path() + name));
    };
    const QImage byDefault = render({}, ".default.png");
    const QImage look = render({"--model", "3"}, ".look.png");
    const QImage surfaces = render({"--model", "2"}, ".surfaces.png");
    ASSERT_FALSE(byDefault.isNull());
    EXPECT_EQ(byDefault, look);
    EXPECT_NE(byDefault, surfaces);
    const ProcessResult svg = RunRenderer({cube, "-o", dir.Path() + ".svg"});
    EXPECT_EQ(svg.status, 0) << svg.err;
    EXPECT_NE(ReadFile(dir.Path() + ".svg").find("<polygon"), std::string::npos);
}

// A texture the model names but that is not there: the picture is made, in the face's base
// colour, and stderr names the texture and the file.
TEST(Renderer, AMissingTextureIsNamedAndTheModelStillDraws) {
    TempFile gltf("missing.gltf",
                  R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],)"
                  R"("nodes":[{"mesh":0}],"meshes":[{"primitives":[{"attributes":)"
                  R"({"POSITION":0,"TEXCOORD_0":1},"material":0}]}],)"
                  R"("materials":[{"pbrMetallicRoughness":{"baseColorFactor":[1,0,0,1],)"
                  R"("baseColorTexture":{"index":0}}}],"textures":[{"source":0}],)"
                  R"("images":[{"uri":"nowhere.png"}],"buffers":[{"byteLength":60,"uri":)"
                  R"("data:application/octet-stream;base64,AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAA)"
                  R"(AAAAAgD8AAAAAAAAAAAAAAAAAAIA/AAAAAAAAAAAAAIA/"}],"bufferViews":[{"buffer":0,)"
                  R"("byteLength":36},{"buffer":0,"byteOffset":36,"byteLength":24}],)"
                  R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3",)"
                  R"("min":[0,0,0],"max":[1,1,0]},{"bufferView":1,"componentType":5126,)"
                  R"("count":3,"type":"VEC2"}]})");
    const std::string out = gltf.Path() + ".png";
    const ProcessResult r = RunRenderer({gltf.Path(), "-o", out, "--size", "80x60"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("nowhere.png"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("missing.gltf"), std::string::npos) << r.err;
    const QImage image(QString::fromStdString(out));
    ASSERT_FALSE(image.isNull());
    bool red = false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            red = red || (qRed(image.pixel(x, y)) > 40 && qGreen(image.pixel(x, y)) == 0);
    EXPECT_TRUE(red); // the base colour, lit
}

// A sequence drawn by one process, split by frame ranges, and spread by GNU parallel gives
// the same files; a keyframe file's path draws as written.
TEST(Renderer, SequencesGiveTheSameFilesHoweverTheyAreSplit) {
    TempFile dir("keys.csv", "frame,yaw,pitch,distance,projection\n"
                             "0,3.0,1.2,1500,0\n"
                             "6,-3.0,1.6,2500,6\n");
    const std::string folder = std::filesystem::path(dir.Path()).parent_path().string();
    const std::string dom = SourcePath("data/dom.dat");
    const std::vector<std::string> common = {"--frames",      "12",     "--orbit",
                                             "0,6.283185307", "--size", "96x72"};
    const auto run = [&](const std::string& prefix, std::vector<std::string> extra) {
        std::vector<std::string> args = {dom, "-o", folder + "/" + prefix + "-%03d.png"};
        args.insert(args.end(), common.begin(), common.end());
        args.insert(args.end(), extra.begin(), extra.end());
        const ProcessResult r = RunRenderer(args);
        EXPECT_EQ(r.status, 0) << r.err;
    };
    run("whole", {});
    run("split", {"--frame-range", "0-4"});
    run("split", {"--frame-range", "5-11"});
    const bool haveParallel = ::system("command -v parallel >/dev/null 2>&1") == 0;
    if (haveParallel) {
        const std::string command =
            "parallel --will-cite -j 3 '" + std::string(VIDORAMA_RENDER_BIN) + "' '" + dom +
            "' -o '" + folder + "/spread-%03d.png' --frames 12 --orbit 0,6.283185307 --size " +
            "96x72 --frame-range {} ::: 0-3 4-7 8-11";
        EXPECT_EQ(::system(command.c_str()), 0) << command;
    }
    for (int i = 0; i < 12; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "-%03d.png", i);
        const std::string whole = ReadFile(folder + "/whole" + name);
        ASSERT_FALSE(whole.empty()) << i;
        EXPECT_EQ(ReadFile(folder + "/split" + name), whole) << i;
        if (haveParallel) {
            EXPECT_EQ(ReadFile(folder + "/spread" + name), whole) << i;
        }
    }
    EXPECT_NE(ReadFile(folder + "/whole-000.png"), ReadFile(folder + "/whole-003.png"));
    EXPECT_FALSE(Exists(folder + "/whole-012.png"));

    // Keyframes: the projection cuts to kind 6 at frame 6, the whole sphere across the width.
    const ProcessResult k = RunRenderer({dom, "-o", folder + "/key-%d.jpg", "--frames", "8",
                                         "--keyframes", dir.Path(), "--size", "96x48"});
    EXPECT_EQ(k.status, 0) << k.err;
    EXPECT_TRUE(Exists(folder + "/key-0.jpg") && Exists(folder + "/key-7.jpg"));
    const std::vector<std::vector<std::string>> bad = {
        {dom, "-o", folder + "/x.png", "--frames", "3"},
        {dom, "-o", folder + "/x-%d.png", "--orbit", "0,1"},
        {dom, "-o", folder + "/x-%d.png", "--frames", "3", "--frame-range", "2-3"},
        {dom, "-o", folder + "/x-%d.png", "--frames", "3", "--keyframes", folder + "/none.csv"},
    };
    for (const auto& args : bad) {
        const ProcessResult r = RunRenderer(args);
        EXPECT_NE(r.status, 0) << args.back();
        EXPECT_EQ(LineCount(r.err), 1) << r.err;
    }
}

// A 180-degree dome master is the equidistant fisheye looking up at the zoom that puts the
// horizon on the inscribed circle, with the background outside the circle; a wider one is the
// whole-sphere fisheye.
TEST(Renderer, DomeMasterIsTheFisheyeLookingUpInsideItsCircle) {
    TempFile dir("out.txt", "");
    const std::string dom = SourcePath("data/dom.dat");
    const std::vector<std::string> common = {"--aim",  "0,0,100", "--distance",   "10",
                                             "--size", "200x200", "--background", "1"};
    const auto render = [&](const std::string& name, std::vector<std::string> extra) {
        std::vector<std::string> args = {dom, "-o", dir.Path() + name};
        args.insert(args.end(), common.begin(), common.end());
        args.insert(args.end(), extra.begin(), extra.end());
        const ProcessResult r = RunRenderer(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return QImage(QString::fromStdString(dir.Path() + name))
            .convertToFormat(QImage::Format_RGB32);
    };
    const QImage dome = render(".dome.png", {"--dome"});
    // 100 px for 90 degrees: zoom 100 / (pi / 2) = 63.66, rounded.
    const QImage fisheye =
        render(".fisheye.png", {"--projection", "3", "--zoom", "64", "--pitch", "0"});
    ASSERT_FALSE(dome.isNull());
    int circle = 0, inside = 0, outside = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            const double dx = x + 0.5 - 100, dy = y + 0.5 - 100;
            if (dx * dx + dy * dy <= 100.0 * 100.0) {
                ++circle;
                inside += dome.pixel(x, y) == fisheye.pixel(x, y);
            } else {
                outside += dome.pixel(x, y) == 0xFFFFFFFFu;
            }
        }
    EXPECT_EQ(inside, circle); // every pixel of the circle
    EXPECT_EQ(outside, 200 * 200 - circle);
    // Wider than 180 degrees the dome is the whole-sphere fisheye: 360 degrees is kind 9 at its
    // own default zoom, the direction straight behind on the circle.
    const QImage full = render(".full.png", {"--dome", "360"});
    const QImage sphere = render(".sphere.png", {"--projection", "9", "--pitch", "0"});
    ASSERT_FALSE(full.isNull());
    int same = 0;
    circle = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            const double dx = x + 0.5 - 100, dy = y + 0.5 - 100;
            if (dx * dx + dy * dy <= 100.0 * 100.0) {
                ++circle;
                same += full.pixel(x, y) == sphere.pixel(x, y);
            }
        }
    EXPECT_EQ(same, circle);
    EXPECT_NE(full, dome);
    const std::vector<std::vector<std::string>> bad = {
        {dom, "-o", dir.Path() + ".a.png", "--dome", "--size", "300x200"},
        {dom, "-o", dir.Path() + ".b.png", "--dome", "400"},
        {dom, "-o", dir.Path() + ".c.png", "--dome", "--zoom", "50"},
        {dom, "-o", dir.Path() + ".d.svg", "--dome"},
        {dom, "-o", dir.Path() + ".e.png", "--dome-tilt", "20"},
    };
    for (const auto& args : bad) {
        const ProcessResult r = RunRenderer(args);
        EXPECT_NE(r.status, 0) << args[2];
        EXPECT_EQ(LineCount(r.err), 1) << r.err;
    }
}

// Depth beside the picture, in the file's own units: a wall 4 units wide, 3 of its units
// (1500 of the scene's) in front of the eye, the frame's corners beyond it; each kind of file
// read as another program reads it: OpenEXR through the library, 16-bit PNG with its unit.
TEST(Renderer, DepthAndNormalsBesideThePicture) {
    TempFile wall("wall.obj", "v -2 0 -2\nv 2 0 -2\nv 2 0 2\nv -2 0 2\nf 1 2 3 4\n");
    const std::string base = wall.Path();
    for (const auto& [depthName, normalsName] :
         {std::pair<std::string, std::string>{".d.png", ".n.exr"}, {".d.exr", ".n.png"}}) {
        SCOPED_TRACE(depthName + " " + normalsName);
        const ProcessResult r =
            RunRenderer({base, "-o", base + ".png", "--up", "z", "--distance", "1500", "--size",
                         "320x240", "--depth", base + depthName, "--normals", base + normalsName});
        ASSERT_EQ(r.status, 0) << r.err;
        // The depth at the middle and at a corner, the normal (x, y, z) at each.
        double depth[2] = {};
        double normal[2][3] = {};
        const int at[2][2] = {{160, 120}, {0, 0}};
        if (depthName.ends_with(".exr")) {
            const ExrPicture z = ReadExr(ReadFile(base + depthName));
            ASSERT_EQ(z.window, Imath::Box2i({0, 0}, {319, 239}));
            ASSERT_EQ(z.channels, std::vector<std::string>{"Z"});
            ASSERT_TRUE(z.floats[0]);
            for (int i = 0; i < 2; ++i)
                depth[i] = z.At(0, at[i][0], at[i][1]);
            EXPECT_EQ(depth[1], std::numeric_limits<double>::infinity());
        } else {
            const QImage z(QString::fromStdString(base + depthName));
            ASSERT_EQ(z.format(), QImage::Format_Grayscale16);
            const double unit = z.text("depth-unit").toDouble();
            ASSERT_GT(unit, 0.0);
            for (int i = 0; i < 2; ++i)
                depth[i] =
                    reinterpret_cast<const std::uint16_t*>(z.constScanLine(at[i][1]))[at[i][0]] *
                    unit;
            EXPECT_EQ(depth[1], 0.0);
        }
        EXPECT_NEAR(depth[0], 3.0, 1e-3);
        if (normalsName.ends_with(".exr")) {
            const ExrPicture n = ReadExr(ReadFile(base + normalsName));
            ASSERT_EQ(n.window, Imath::Box2i({0, 0}, {319, 239}));
            // In the order of their names, as readers expect.
            ASSERT_EQ(n.channels, (std::vector<std::string>{"B", "G", "R"}));
            ASSERT_EQ(n.floats, std::vector<bool>(3, true));
            for (int i = 0; i < 2; ++i)
                for (int c = 0; c < 3; ++c)
                    normal[i][c] = n.At(2 - c, at[i][0], at[i][1]);
        } else {
            const QImage n(QString::fromStdString(base + normalsName));
            ASSERT_EQ(n.depth(), 64);
            for (int i = 0; i < 2; ++i) {
                const QRgba64 c = n.pixelColor(at[i][0], at[i][1]).rgba64();
                const std::uint16_t v[3] = {c.red(), c.green(), c.blue()};
                for (int k = 0; k < 3; ++k)
                    normal[i][k] = i == 1 ? v[k] : v[k] / 65535.0 * 2.0 - 1.0;
            }
        }
        // Toward the eye, which looks along +z; nothing where there is no surface.
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(normal[0][c], c == 2 ? -1.0 : 0.0, 1e-4) << c;
            EXPECT_EQ(normal[1][c], 0.0) << c;
        }
    }

    // Each refused with one line; a file that cannot be written named in it.
    const std::vector<std::pair<std::vector<std::string>, bool>> bad = {
        {{base, "-o", base + ".png", "--depth", base + ".tif"}, false},
        {{base, "-o", base + "-%d.png", "--frames", "2", "--depth", base + ".exr"}, false},
        {{base, "-o", base + ".png", "--depth", base + ".none/d.exr"}, true},
        {{base, "-o", base + ".png", "--normals", base + ".none/n.exr"}, true},
    };
    for (const auto& [args, named] : bad) {
        const ProcessResult e = RunRenderer(args);
        EXPECT_NE(e.status, 0) << args.back();
        EXPECT_EQ(LineCount(e.err), 1) << e.err;
        if (named) {
            EXPECT_NE(e.err.find(args.back()), std::string::npos) << e.err;
        }
    }
}

// A cube map's neighbouring faces share their edge pixels' rays: the front face's right
// column is the right face's left column, its top row the up face's bottom row.
TEST(Renderer, CubeMapFacesShareTheirEdges) {
    TempFile dir("out.txt", "");
    const std::string out = dir.Path() + ".png";
    const ProcessResult r =
        RunRenderer({SourcePath("data/dom.dat"), "-o", out, "--cubemap", "6x1", "--size", "64x64",
                     "--aim", "0,0,150", "--distance", "10", "--samples", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    const QImage map(QString::fromStdString(out));
    ASSERT_EQ(map.size(), QSize(6 * 64, 64));
    const auto face = [&](int f, int x, int y) { return map.pixel(f * 64 + x, y); };
    int same = 0;
    for (int i = 0; i < 64; ++i) {
        same += face(4, 63, i) == face(0, 0, i); // front | right
        same += face(4, 0, i) == face(1, 63, i); // left | front
        same += face(4, i, 0) == face(2, i, 63); // up over front
        same += face(4, i, 63) == face(3, i, 0); // front over down
    }
    // A pixel may differ where a face's side passes through its ray: each face rounds the
    // model into its own axes.
    EXPECT_GE(same, 4 * 64 - 4);
    const std::vector<std::vector<std::string>> bad = {
        {SourcePath("data/dom.dat"), "-o", out, "--cubemap", "4x3"},
        {SourcePath("data/dom.dat"), "-o", out, "--cubemap", "6x1", "--size", "64x32"},
        {SourcePath("data/dom.dat"), "-o", out, "--cubemap", "6x1", "--model", "2"},
        {SourcePath("data/dom.dat"), "-o", dir.Path() + ".svg", "--cubemap", "6x1"},
    };
    for (const auto& args : bad) {
        const ProcessResult e = RunRenderer(args);
        EXPECT_NE(e.status, 0) << args.back();
        EXPECT_EQ(LineCount(e.err), 1) << e.err;
    }
}
