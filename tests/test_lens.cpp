// The calibrated fisheye lens (kind 8): the same pixels as the equidistant fisheye without
// distortion, OpenCV's own projection with it, and the calibration files it is read from.
#include "ProcessUtil.h"
#include "TestUtil.h"
#include "render/LensFile.h"
#include "transform/ViewTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

namespace {

// Both transforms in the first test come from here, so they share rotation, centre and distance
// and differ only in kind. The centre 400,300 must match the cx and cy in that test's lens text
// and the 400 and 300 in its radius check.
CViewTransform Level(int kind, int zoom) {
    CViewTransform t;
    t.SetIdentity();
    t.RotateX(-1.5707964f);
    t.m_nCenterX = 400;
    t.m_nCenterY = 300;
    t.m_nDistance = 1000;
    t.m_nKind = kind;
    t.m_nZoom = zoom;
    return t;
}

} // namespace

TEST(FisheyeLens, WithoutDistortionItIsTheEquidistantFisheye) {
    CViewTransform kb = Level(PK_FISHEYE_LENS, 200);
    // Focal lengths of 200 equal the zoom passed to Level, and the four zero coefficients leave
    // the image radius at 200 times the angle, which is what makes the two kinds comparable pixel
    // for pixel.
    ASSERT_TRUE(ParseLensText("kb:200,200,400,300,0,0,0,0", kb.m_lens));
    const CViewTransform fisheye = Level(PK_SPH_EQUIDISTANT, 200);
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> c(-3000, 3000);
    int same = 0, n = 0, behind = 0;
    for (int i = 0; i < 20000; ++i) {
        const int x = c(rng), y = c(rng), z = c(rng);
        int ax, ay, bx, by;
        const bool fa = kb.Project(x, y, z, ax, ay), fb = fisheye.Project(x, y, z, bx, by);
        // Without distortion the lens's field goes on behind the eye, where kind 3 stops.
        EXPECT_TRUE(fa);
        if (!fb) {
            // A point the equidistant kind refuses must land at least 90 degrees out: 200 *
            // 1.5707963 is about 314.16 pixels from the centre. The 2 pixels taken off absorb the
            // integer step in ax and ay.
            behind += std::hypot(ax - 400, ay - 300) >= 200 * 1.5707963 - 2;
            continue;
        }
        ++n;
        // A point counts only when both coordinates match exactly.
        same += ax == bx && ay == by;
    }
    EXPECT_EQ(behind, 20000 - n) << "points behind lie beyond the 90-degree circle";
    // The equidistant kind rounds its angles to single precision: a point within a few
    // millionths of a pixel boundary may fall the other way.
    EXPECT_GE(same, n - n / 1000) << same << " of " << n;
}

// OpenCV's cv::fisheye::projectPoints on random directions up to the field's edge, or 90
// degrees (OpenCV divides by the depth): within a tenth of a pixel before the integer step.
TEST(FisheyeLens, AgreesWithOpenCvsFisheyeProjection) {
    // A non-zero status from the import means Python or cv2 cannot be used, so the test is skipped
    // instead of failing.
    if (std::system("/usr/bin/python3 -c 'import cv2' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3-opencv is not installed";
    FisheyeLens lens;
    ASSERT_TRUE(ParseLensText("kb:612.5,598.25,640.75,401.5,0.071,-0.024,0.0093,-0.0021", lens));
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> angle(0.0, 1.0);
    std::vector<std::array<double, 3>> points;
    for (int i = 0; i < 500; ++i) {
        // The factor 0.999 keeps theta short of the limit, so the depth r * cos(theta) stays above
        // zero for OpenCV's division.
        const double theta = angle(rng) * std::min(lens.edge, 1.5707963) * 0.999;
        const double phi = angle(rng) * 6.283185307179586;
        // The distance varies from 0.5 to 20.5 although only the direction should affect the image
        // point.
        const double r = 0.5 + 20 * angle(rng);
        points.push_back({r * std::sin(theta) * std::cos(phi), r * std::sin(theta) * std::sin(phi),
                          r * std::cos(theta)});
    }
    TempFile in("points.txt", [&] {
        std::ostringstream s;
        // Seventeen significant digits carry a double through text unchanged, so both projections
        // start from the same values.
        s.precision(17);
        for (const auto& p : points)
            s << p[0] << " " << -p[1] << " " << p[2] << "\n"; // OpenCV's y points down
        return s.str();
    }());
    // K and D repeat the numbers of the lens text above and must change together with it. The zero
    // rotation and translation leave the points in camera coordinates.
    TempFile script("project.py",
                    "import sys, numpy as np, cv2\n"
                    "p = np.loadtxt(sys.argv[1]).reshape(-1, 1, 3)\n"
                    "K = np.array([[612.5, 0, 640.75], [0, 598.25, 401.5], [0, 0, 1]])\n"
                    "D = np.array([0.071, -0.024, 0.0093, -0.0021])\n"
                    "uv, _ = cv2.fisheye.projectPoints(p, np.zeros(3), np.zeros(3), K, D)\n"
                    "for u, v in uv.reshape(-1, 2):\n"
                    "    print('%.9f %.9f' % (u, v))\n");
    const ProcessResult r = RunProgram("/usr/bin/python3", {script.Path(), in.Path()});
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream out(r.out);
    // The script prints one line per point in input order, so reading in step pairs each result
    // with its point. Output that ends early stops the test at the ASSERT.
    for (const auto& p : points) {
        double cu, cv, u, v;
        ASSERT_TRUE(out >> cu >> cv);
        FisheyeImagePoint(lens, p[0], p[1], p[2], u, v);
        EXPECT_NEAR(u, cu, 0.1);
        EXPECT_NEAR(v, cv, 0.1);
    }
}

TEST(FisheyeLens, CalibrationFiles) {
    // One camera written in three layouts. The matrix is row by row, so fx, cx, fy and cy are
    // entries 0, 2, 4 and 5; four different values expose any mix-up between them.
    const struct {
        const char* name;
        const char* text;
    } files[] = {
        {"opencv.yml", "%YAML:1.0\n---\nK: !!opencv-matrix\n   rows: 3\n   cols: 3\n   dt: d\n"
                       "   data: [ 300., 0., 320.5, 0., 310., 240.25, 0., 0., 1. ]\n"
                       "D: !!opencv-matrix\n   rows: 4\n   cols: 1\n   dt: d\n"
                       "   data: [ 0.1, -0.02, 0.003, -0.0004 ]\n"},
        {"opencv.xml", "<?xml version=\"1.0\"?>\n<opencv_storage>\n<camera_matrix type_id="
                       "\"opencv-matrix\"><rows>3</rows><cols>3</cols><dt>d</dt>\n<data>\n"
                       "  300. 0. 320.5 0. 310. 240.25\n 0. 0. 1.</data></camera_matrix>\n"
                       "<distortion_coefficients type_id=\"opencv-matrix\"><rows>4</rows>"
                       "<cols>1</cols><dt>d</dt>\n<data>0.1 -0.02 0.003 -0.0004</data>"
                       "</distortion_coefficients>\n</opencv_storage>\n"},
        {"camera_info.yaml", "image_width: 640\nimage_height: 480\ncamera_name: fisheye\n"
                             "camera_matrix:\n  rows: 3\n  cols: 3\n  data: [300, 0, 320.5, 0, "
                             "310, 240.25, 0, 0, 1]\ndistortion_model: equidistant\n"
                             "distortion_coefficients:\n  rows: 1\n  cols: 4\n"
                             "  data: [0.1, -0.02, 0.003, -0.0004]\n"},
    };
    for (const auto& f : files) {
        FisheyeLens lens;
        std::string error;
        // The contents are passed as a string, so no calibration file has to exist on disk.
        ASSERT_TRUE(ParseLensFile(f.text, f.name, lens, error)) << f.name << ": " << error;
        EXPECT_EQ(lens.fx, 300.0) << f.name;
        EXPECT_EQ(lens.fy, 310.0);
        EXPECT_EQ(lens.cx, 320.5);
        EXPECT_EQ(lens.cy, 240.25);
        // Checking the last coefficient shows that the list was read through to its fourth entry.
        EXPECT_EQ(lens.k[3], -0.0004);
    }
    // The expected fragments are Slovak: a different lens model, camera matrix missing, four
    // coefficients missing, must be positive. The first entry also has five coefficients, yet the
    // model is what must be reported.
    const struct {
        const char* text;
        const char* message;
    } bad[] = {
        {"distortion_model: plumb_bob\nK: [1,0,0,0,1,0,0,0,1]\nD: [0,0,0,0,0]\n",
         "iný model objektívu"},
        {"D: [0, 0, 0, 0]\n", "chýba matica kamery"},
        {"K: [300, 0, 1, 0, 300, 1, 0, 0, 1]\n", "chýbajú štyri koeficienty"},
        {"K: [0, 0, 1, 0, 300, 1, 0, 0, 1]\nD: [0, 0, 0, 0]\n", "musia byť kladné"},
    };
    for (const auto& b : bad) {
        FisheyeLens lens;
        std::string error;
        EXPECT_FALSE(ParseLensFile(b.text, "lens.yaml", lens, error)) << b.text;
        // Only a fragment is searched for, so the wording around it can change freely.
        EXPECT_NE(error.find(b.message), std::string::npos) << error;
    }
    FisheyeLens lens;
    // In turn: too few numbers, a last field that is not a number, no kb: prefix, and a focal
    // length of zero.
    for (const char* text :
         {"kb:1,2,3", "kb:1,2,3,4,5,6,7,x", "1,2,3,4,5,6,7,8", "kb:0,1,0,0,0,0,0,0"})
        EXPECT_FALSE(ParseLensText(text, lens)) << text;
    // A lens whose theta_d turns back before 90 degrees ends its field there.
    ASSERT_TRUE(ParseLensText("kb:100,100,0,0,-0.5,0,0,0", lens));
    // With k1 = -0.5, theta_d = theta - 0.5 * theta^3, whose slope 1 - 1.5 * theta^2 reaches zero
    // at sqrt(1 / 1.5), about 0.816 radians or 47 degrees.
    EXPECT_NEAR(lens.edge, std::sqrt(1.0 / 1.5), 1e-3);
}
