// Opening a model and seeing it: upright, from its front, whole; framing in every projection;
// the wheel, the pan and the keys' camera steps.
#include "FrameUtil.h"
#include "TestUtil.h"

#include "load/SceneFile.h"
#include "render/RenderJob.h"
#include "view/CameraMoves.h"
#include "view/DrawFrame.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

std::string Fixture(const std::string& name) {
    return std::string(VIDORAMA_TEST_DIR) + "/import/" + name;
}

// The drawn part of a frame on the dark background.
struct Drawn {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    long pixels = 0;
    bool Blank() const { return pixels == 0; }
    // Whole: nothing drawn on the picture's outermost pixels.
    bool Whole(const QImage& img) const {
        return !Blank() && left > 0 && top > 0 && right < img.width() - 1 &&
               bottom < img.height() - 1;
    }
};

bool Lit(QRgb c) {
    return qRed(c) + qGreen(c) + qBlue(c) > 0;
}

Drawn Measure(const QImage& img) {
    Drawn d;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (Lit(img.pixel(x, y))) {
                ++d.pixels;
                d.left = std::min(d.left, x), d.right = std::max(d.right, x);
                d.top = std::min(d.top, y), d.bottom = std::max(d.bottom, y);
            }
    return d;
}

// Renders `scene` with the renderer's options `args`, as `vidorama-render` would.
QImage Render(const std::string& scene, const std::string& args, CScena& s) {
    RenderOptions o;
    const std::string error = PrepareFrame(scene, args, "frame.png", s, o);
    EXPECT_EQ(error, "");
    return error.empty() ? RenderRaster(s, o) : QImage();
}

// Whether the drawing is an upright F as its reader sees it: a stem down the left of the
// letter's box, one arm along its top reaching the right, nothing else at the bottom right.
// Upside down, mirrored or seen from behind, it is not.
bool ReadsAsAnF(const QImage& img, std::string& why) {
    const Drawn d = Measure(img);
    if (!d.Whole(img)) {
        why = d.Blank() ? "blank" : "cut at the picture's edge";
        return false;
    }
    const int w = d.right - d.left + 1, h = d.bottom - d.top + 1;
    int topRight = 0, bottomRight = 0, bottomLeft = 0;
    for (int y = d.top; y <= d.bottom; ++y)
        for (int x = d.left; x <= d.right; ++x) {
            if (!Lit(img.pixel(x, y)))
                continue;
            const bool right = x > d.left + w * 3 / 4, left = x < d.left + w / 4;
            if (y < d.top + h / 10)
                topRight += right;
            if (y > d.bottom - h / 4) {
                bottomRight += right;
                bottomLeft += left;
            }
        }
    if (topRight == 0 || bottomLeft == 0 || bottomRight != 0) {
        why = "not an upright F: top right " + std::to_string(topRight) + ", bottom left " +
              std::to_string(bottomLeft) + ", bottom right " + std::to_string(bottomRight);
        return false;
    }
    return true;
}

} // namespace

// The letter F in every format we read, each written in its format's own up convention,
// opens upright, seen from its face, the right way round, at the renderer's defaults.
TEST(StartView, EveryFormatOpensUprightFromItsFront) {
    const struct {
        const char* file;
        const char* args;
    } cases[] = {
        {"letter_f_yup.obj", ""}, // OBJ, PLY and OFF: y up by their writers' custom
        {"letter_f.ply", ""},
        {"letter_f.off", ""},
        {"letter_f.stl", ""}, // STL: z up, the front toward -y
        {"letter_f.gltf", ""},
        {"letter_f.glb", ""},
        {"letter_f_yup.dae", ""}, // Collada: as its <up_axis> says
        {"letter_f_zup.dae", ""},
        {"letter_f.fbx", ""},
        {"letter_f.3ds", ""},
        {"letter_f.obj", "--up z"}, // an OBJ written z up, stood up by hand
        {"letter_f_yup.obj", "--projection 3"},
        {"letter_f.glb", "--projection 6 --size 400x200"},
        {"letter_f.stl", "--model 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.args);
        CScena s;
        const QImage img = Render(Fixture(c.file), std::string("--size 160x120 ") + c.args, s);
        std::string why;
        EXPECT_TRUE(ReadsAsAnF(img, why)) << why;
    }
    // From behind, the letter is mirrored: the stem is on the right.
    CScena s;
    std::string why;
    EXPECT_FALSE(
        ReadsAsAnF(Render(Fixture("letter_f.gltf"), "--size 160x120 --yaw 3.1415927", s), why));
    EXPECT_NE(why.find("not an upright F"), std::string::npos) << why;
}

// Shapes real models have, at the renderer's defaults: in front of the camera, inside the
// picture, and a fair part of it.
TEST(StartView, RealShapesOpenWholeAndSeen) {
    // A box of half sizes x, y, z, each side a grid of 4 x 4 quads facing out, as a real mesh
    // is made of many faces (a side that is one face, seen close through a fisheye, bends into
    // more than the 100 points a drawn polygon keeps).
    const auto box = [](double x, double y, double z) {
        std::string obj;
        int base = 1;
        const double half[3] = {x, y, z};
        for (int axis = 0; axis < 3; ++axis)
            for (const int sign : {-1, 1}) {
                const int u = (axis + 1) % 3, v = (axis + 2) % 3;
                for (int i = 0; i <= 4; ++i)
                    for (int j = 0; j <= 4; ++j) {
                        double p[3];
                        p[axis] = sign * half[axis];
                        p[u] = half[u] * (i / 2.0 - 1);
                        p[v] = half[v] * (j / 2.0 - 1);
                        obj += "v " + std::to_string(p[0]) + " " + std::to_string(p[1]) + " " +
                               std::to_string(p[2]) + "\n";
                    }
                for (int i = 0; i < 4; ++i)
                    for (int j = 0; j < 4; ++j) {
                        const int a = base + 5 * i + j, b = a + 5, c = b + 1, d = a + 1;
                        // u, v, axis is right-handed: counter-clockwise seen from outside on
                        // the + side, the other way on the - side.
                        obj += sign > 0 ? "f " + std::to_string(a) + " " + std::to_string(b) + " " +
                                              std::to_string(c) + " " + std::to_string(d)
                                        : "f " + std::to_string(a) + " " + std::to_string(d) + " " +
                                              std::to_string(c) + " " + std::to_string(b);
                        obj += "\n";
                    }
                base += 25;
            }
        return obj;
    };
    const struct {
        const char* what;
        std::string obj;
        double least; // share of the picture covered, at least
    } cases[] = {
        {"cube", box(1, 1, 1), 0.15},
        {"room-like box seen from outside", box(5, 2, 4), 0.1},
        {"thin plate facing the viewer", box(1, 1, 0.01), 0.15},
        {"thin plate lying, seen edge on", box(1, 0.01, 1), 0.002},
        {"long bar across", box(10, 0.2, 0.2), 0.005},
        {"long bar toward the viewer, seen end on", box(0.2, 0.2, 10), 0.0005},
        {"tall post", box(0.2, 10, 0.2), 0.005},
        {"a plane with one side, toward the viewer",
         "v 0 0 0\nv 1 0 0\nv 2 0 0\nv 0 1 0\nv 1 1 0\nv 2 1 0\nf 1 2 5 4\nf 2 3 6 5\n", 0.15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFile file("shape.obj", c.obj);
        for (const char* args : {"", "--model 1", "--projection 2", "--projection 4",
                                 "--projection 7", "--size 300x600"}) {
            SCOPED_TRACE(args);
            CScena s;
            const QImage img = Render(file.Path(), args, s);
            const Drawn d = Measure(img);
            EXPECT_TRUE(d.Whole(img)) << (d.Blank() ? "blank" : "cut");
            // Outlines cover less than faces; the coverage is asked of the faces.
            if (std::string(args) != "--model 1") {
                EXPECT_GE(static_cast<double>(d.pixels) / (img.width() * img.height()), c.least)
                    << d.pixels << " pixels";
            }
        }
    }
}

// --frame fits any scene from any direction, in every projection; the start view of a model
// from another program is the start angles, aimed at the middle of its box.
TEST(StartView, FramingFitsEveryKindFromEveryDirection) {
    for (const char* scene : {"data/dom.dat", "data/kocka.asc", "tests/import/letter_f.stl"}) {
        for (int kind : {0, 1, 2, 3, 4, 5, 6, 7, 9})
            for (const char* angles : {"", "--yaw 2.5 --pitch 0.4", "--pitch 3 --roll 1"}) {
                SCOPED_TRACE(std::string(scene) + " kind " + std::to_string(kind) + " " + angles);
                CScena s;
                const QImage img = Render(SourcePath(scene),
                                          "--frame --size 320x240 --projection " +
                                              std::to_string(kind) + " " + angles,
                                          s);
                const Drawn d = Measure(img);
                EXPECT_TRUE(d.Whole(img)) << (d.Blank() ? "blank" : "cut");
                EXPECT_EQ(s.m_aim.x, BoxMiddle(s).x);
                EXPECT_EQ(s.m_aim.z, BoxMiddle(s).z);
            }
    }
    // --frame with a distance of one's own asks for two things at once.
    RenderOptions o;
    std::string error;
    EXPECT_FALSE(
        ParseRenderOptions({"x.dat", "-o", "x.png", "--frame", "--distance", "9"}, o, error));
    EXPECT_NE(error.find("--frame"), std::string::npos);
}

// Every explicit option keeps its meaning for imported models, and native scenes keep
// their start view: the default distance, the mean of the vertices as the aim.
TEST(StartView, ExplicitOptionsAndNativeScenesAreKept) {
    CScena imported;
    RenderOptions o;
    ASSERT_EQ(
        PrepareFrame(Fixture("letter_f.stl"), "--distance 4321 --aim 1,2,3", "x.svg", imported, o),
        "");
    EXPECT_EQ(o.camera.m_nDistance, 4321);
    EXPECT_EQ((std::vector<int>{imported.m_aim.x, imported.m_aim.y, imported.m_aim.z}),
              (std::vector<int>{1, 2, 3}));
    CScena dom;
    RenderOptions d;
    ASSERT_EQ(PrepareFrame(SourcePath("data/dom.dat"), "", "x.svg", dom, d), "");
    EXPECT_EQ(d.camera.m_nDistance, 1000);
    EXPECT_FALSE(dom.m_bImported);
    EXPECT_EQ(dom.m_aim.x, dom.m_center.x);
    // An imported model's centre (the aim dialog's "Reset") is the middle of its box.
    CScena f;
    RenderOptions fo;
    ASSERT_EQ(PrepareFrame(Fixture("letter_f.stl"), "", "x.svg", f, fo), "");
    EXPECT_TRUE(f.m_bImported);
    EXPECT_EQ(f.m_center.x, BoxMiddle(f).x);
    EXPECT_EQ(f.m_center.y, BoxMiddle(f).y);
    EXPECT_EQ(f.m_center.z, BoxMiddle(f).z);
}

// The wheel moves the camera a fixed share of the way at a time, both ways, and never nearer
// than the frame allows; a pan moves the aim in the view plane so the aim's depth follows the
// mouse.
TEST(CameraMoves, WheelAndPan) {
    CameraState c;
    WheelDistance(c, 1);
    const int nearer = c.m_nDistance;
    EXPECT_LT(nearer, 1000);
    WheelDistance(c, -1);
    EXPECT_NEAR(c.m_nDistance, 1000, 1);
    for (int i = 0; i < 100; ++i)
        WheelDistance(c, 3);
    EXPECT_EQ(c.m_nDistance, 10);
    WheelDistance(c, -2);
    EXPECT_GT(c.m_nDistance, 10);

    // A pan to the right by 30 pixels, then down by 20: the aim point moves left and up in
    // the picture's own axes, and the point that was at the aim is drawn where the mouse is.
    for (int kind : {0, 3, 6}) {
        SCOPED_TRACE(kind);
        CameraState cam;
        cam.m_fYaw = 0.7f;
        cam.m_fPitch = 1.1f;
        cam.m_nProjection = kind;
        const Vertex start{100, -50, 20, 0, 0, false, nullptr};
        Vertex aim = start;
        PanAim(cam, start, 30, 20, aim);
        CViewTransform t;
        cam.m_nDistance = 1000;
        BuildFrameTransform(t, cam, aim, 801, 601);
        int sx, sy;
        t.Project(start.x, start.y, start.z, sx, sy);
        EXPECT_NEAR(sx, 400 + 30, 2);
        EXPECT_NEAR(sy, 300 + 20, 2);
    }
}
