// Our raster surface: single pixels of tiny pictures, and agreement with Qt's own painter.
#include "FrameUtil.h"
#include "TestUtil.h"

#include "load/SceneFile.h"
#include "render/RenderJob.h"
#include "scene/draw/CurveCache.h"
#include "surface/QtPainterSurface.h"
#include "surface/RasterSurface.h"
#include "view/DrawFrame.h"

#include <QImage>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

QImage Blank(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::black);
    return image;
}

// The picture as text: '#' for white pixels, '.' for black, 'o' for anything else.
std::string Pixels(const QImage& image) {
    std::string out;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y) & 0xFFFFFF;
            out += p == 0xFFFFFF ? '#' : p == 0 ? '.' : 'o';
        }
        out += '\n';
    }
    return out;
}

} // namespace

TEST(RasterSurface, DeviceConventionsOnTinyPictures) {
    CPen white(PS_SOLID, 1, RGB(255, 255, 255));
    CBrush red(RGB(255, 0, 0));
    {
        // A LineTo leaves its end pixel unpainted.
        QImage image = Blank(6, 3);
        RasterSurface dc(image);
        dc.SelectObject(&white);
        dc.MoveTo(0, 1);
        dc.LineTo(4, 1);
        dc.Flush();
        EXPECT_EQ(Pixels(image), "......\n####..\n......\n");
    }
    {
        // A Rectangle box excludes its right and bottom edge; inside in the brush.
        QImage image = Blank(6, 5);
        RasterSurface dc(image);
        dc.SelectObject(&white);
        dc.SelectObject(&red);
        dc.Rectangle(1, 1, 5, 4);
        dc.Flush();
        EXPECT_EQ(Pixels(image), "......\n.####.\n.#oo#.\n.####.\n......\n");
    }
    {
        // A polygon covers the pixels whose centres lie inside; the outline closes.
        QImage image = Blank(7, 6);
        RasterSurface dc(image);
        CBrush whiteBrush(RGB(255, 255, 255));
        CPen redPen(PS_SOLID, 1, RGB(255, 0, 0));
        dc.SelectObject(&whiteBrush);
        dc.SelectObject(&redPen);
        const CPoint square[4] = {{1, 1}, {5, 1}, {5, 5}, {1, 5}};
        dc.Polygon(square, 4);
        dc.Flush();
        EXPECT_EQ(Pixels(image), ".......\n.ooooo.\n.o###o.\n.o###o.\n.o###o.\n.ooooo.\n");
    }
    {
        // The alternate rule: the middle of a doubly covered star point is not filled.
        QImage image = Blank(9, 9);
        RasterSurface dc(image);
        CBrush whiteBrush(RGB(255, 255, 255));
        CBrush none;
        none.CreateStockObject(NULL_BRUSH);
        CPen blackPen(PS_SOLID, 1, RGB(0, 0, 0));
        dc.SelectObject(&whiteBrush);
        dc.SelectObject(&blackPen);
        const CPoint twice[8] = {{1, 1}, {8, 1}, {8, 8}, {1, 8}, {1, 1}, {8, 1}, {8, 8}, {1, 8}};
        dc.Polygon(twice, 8);
        dc.Flush();
        EXPECT_EQ(image.pixel(4, 4) & 0xFFFFFF, 0u);
    }
}

TEST(RasterSurface, HugeCoordinatesAreClippedNotWalked) {
    QImage image = Blank(50, 40);
    RasterSurface dc(image);
    CPen white(PS_SOLID, 1, RGB(255, 255, 255));
    CPen wide(PS_SOLID, 5, RGB(255, 255, 255));
    CBrush brush(RGB(0, 255, 0));
    dc.SelectObject(&white);
    dc.SelectObject(&brush);
    dc.MoveTo(-2147483647, -2147483647);
    dc.LineTo(2147483647, 2147483647);
    const CPoint big[3] = {{-2000000000, -2000000000}, {2000000000, 0}, {0, 2000000000}};
    dc.Polygon(big, 3);
    dc.SelectObject(&wide);
    dc.Ellipse(-2147483647, -2147483647, 2147483647, 2147483647);
    dc.MoveTo(25, -2147483647);
    dc.LineTo(25, 2147483647);
    dc.Flush();
    EXPECT_EQ(image.pixel(25, 20) & 0xFFFFFF, 0xFFFFFFu);
}

// Qt's painter and our raster surface draw the same frames up to edge pixels.
TEST(RasterSurface, AgreesWithQtsPainterUpToEdgePixels) {
    struct Frame {
        const char* scene;
        int projection, model;
        bool lens;
    } frames[] = {
        {"data/dom.dat", 0, 2, false},   {"data/dom.dat", 3, 2, true},
        {"data/dom.dat", 1, 1, true},    {"data/dom-drot.dat", 5, 2, true},
        {"data/kocka.asc", 4, 2, false},
    };
    for (const Frame& f : frames) {
        RenderOptions o;
        o.camera.m_nProjection = f.projection;
        o.camera.m_nModel = f.model;
        o.camera.m_fYaw = 0.6f;
        o.camera.m_fPitch = 1.2f;
        o.lensOutline = f.lens;
        CScena scene;
        ASSERT_TRUE(LoadSceneFile(scene, SourcePath(f.scene)) == LoadOutcome::Loaded);
        ApplyRenderOptions(scene, o);
        const QImage ours = RenderRaster(scene, o);
        QImage theirs(o.width, o.height, QImage::Format_RGB32);
        theirs.fill(Qt::black);
        {
            FrameBrushes brushes;
            QtPainterSurface surface(theirs);
            DrawFrame(&surface, o.camera, scene, false, false, o.lensOutline);
        }
        int differing = 0, far = 0;
        for (int y = 0; y < o.height; ++y)
            for (int x = 0; x < o.width; ++x) {
                if (ours.pixel(x, y) == theirs.pixel(x, y))
                    continue;
                ++differing;
                // An edge pixel: the colour is found within one pixel in the other picture.
                bool near = false;
                for (int dy = -1; dy <= 1 && !near; ++dy)
                    for (int dx = -1; dx <= 1 && !near; ++dx)
                        near = theirs.valid(x + dx, y + dy) &&
                               theirs.pixel(x + dx, y + dy) == ours.pixel(x, y);
                far += !near;
            }
        EXPECT_LT(differing, o.width * o.height / 50) << f.scene << " projection " << f.projection;
        EXPECT_LT(far, o.width * o.height / 1000) << f.scene << " projection " << f.projection;
    }
}

namespace {

// A value in [-spread, spread).
int RandomCoordinate(std::mt19937& rng, int spread) {
    return static_cast<int>(static_cast<std::int64_t>(rng() % (2 * std::uint64_t(spread))) -
                            spread);
}

} // namespace

// A long list is carried out by two threads, each over its own rows, parted where the work
// is, and small polygons are filled side by side: the picture must be exactly the one the
// same operations give a few at a time, and the one the plain drawing gives.
TEST(RasterSurface, TwoThreadsDrawWhatOneDoes) {
    std::mt19937 rng(11);
    auto coordinate = [&](int spread) { return RandomCoordinate(rng, spread); };
    struct Shape {
        int kind, width;
        COLORREF pen, brush;
        bool hollow;
        std::vector<CPoint> points;
    };
    std::vector<Shape> shapes;
    for (int i = 0; i < 6000; ++i) {
        Shape s{static_cast<int>(rng() % 4), i % 97 == 0 ? 3 : 1, RGB(rng() % 256, 0, 255),
                RGB(0, rng() % 256, 0),      rng() % 5 == 0,      {}};
        // Mostly small shapes around one spot, so one part of the picture has most of the work;
        // some huge or far outside.
        const int cx = i % 50 == 0 ? coordinate(1000000000) : 160 + coordinate(70);
        const int cy = i % 50 == 0 ? coordinate(1000000000) : 100 + coordinate(45);
        const int n = s.kind == 0 ? 3 + static_cast<int>(rng() % 12) : 2;
        const int reach = i % 3 == 0 ? 15 : 4; // many small polygons, as a mesh has
        for (int k = 0; k < n; ++k)
            s.points.push_back(CPoint{cx + coordinate(reach), cy + coordinate(reach)});
        shapes.push_back(std::move(s));
    }
    auto draw = [&](QImage& image, std::size_t flushEvery, bool plain = false) {
        RasterSurface dc(image, plain);
        for (std::size_t i = 0; i < shapes.size(); ++i) {
            const Shape& s = shapes[i];
            CPen pen(PS_SOLID, s.width, s.pen);
            CBrush brush(s.brush);
            CBrush hollow;
            hollow.CreateStockObject(NULL_BRUSH);
            CPen* oldPen = dc.SelectObject(&pen);
            CBrush* oldBrush = dc.SelectObject(s.hollow ? &hollow : &brush);
            const CPoint* p = s.points.data();
            switch (s.kind) {
            case 0:
                dc.Polygon(p, static_cast<int>(s.points.size()));
                break;
            case 1:
                dc.MoveTo(p[0].x, p[0].y);
                dc.LineTo(p[1].x, p[1].y);
                break;
            case 2:
                dc.Rectangle(p[0].x, p[0].y, p[1].x, p[1].y);
                break;
            default:
                dc.Ellipse(p[0].x, p[0].y, p[1].x, p[1].y);
                break;
            }
            dc.SelectObject(oldBrush);
            dc.SelectObject(oldPen);
            if (flushEvery && (i + 1) % flushEvery == 0)
                dc.Flush();
        }
    };
    for (const QSize size : {QSize(320, 240), QSize(801, 601), QSize(90, 70)}) {
        QImage together = Blank(size.width(), size.height());
        QImage fewAtATime = Blank(size.width(), size.height());
        QImage plain = Blank(size.width(), size.height());
        draw(together, 0);
        draw(fewAtATime, 500);
        draw(plain, 0, true);
        ASSERT_TRUE(together == fewAtATime) << size.width() << "x" << size.height();
        ASSERT_TRUE(together == plain) << size.width() << "x" << size.height();
    }
}

// A run of polygons handed over whole is drawn straight from the caller's points on two
// threads: the picture must be the one the same polygons give one at a time on the plain
// surface, with their own colours and in the current brush, after earlier operations, in a
// wide pen and without one, for small polygons inside and outside the picture and huge ones,
// some closed by their first point again.
TEST(RasterSurface, RunsOfPolygonsDrawWhatPolygonsOneByOneDo) {
    std::mt19937 rng(20261216);
    auto coordinate = [&](int spread) { return RandomCoordinate(rng, spread); };
    struct Run {
        std::vector<CPoint> points;
        std::vector<std::size_t> starts; // and the end, last
        std::vector<COLORREF> colours;
        static const CPoint* Points(const void* source, std::size_t k, int& count) {
            const auto& r = *static_cast<const Run*>(source);
            count = static_cast<int>(r.starts[k + 1] - r.starts[k]);
            return r.points.data() + r.starts[k];
        }
    } run;
    for (int i = 0; i < 5000; ++i) {
        run.starts.push_back(run.points.size());
        const bool far = i % 97 == 0;
        const int cx = far ? coordinate(1000000000) : 400 + coordinate(420);
        const int cy = far ? coordinate(1000000000) : 300 + coordinate(320);
        const int n = 1 + static_cast<int>(rng() % 9);
        const int reach = i % 5 == 0 ? 40 : 3;
        // Some on one row or two, as most faces of a large mesh lie.
        const int rows = i % 7 == 3 ? 1 : i % 7 == 4 ? 2 : 0;
        for (int k = 0; k < n; ++k) {
            const int y = rows ? cy + static_cast<int>(rng() % rows) : cy + coordinate(reach);
            run.points.push_back(CPoint{cx + coordinate(reach), y});
        }
        // Some closed by their first point again, as a face's chain of sides is.
        if (i % 3 == 0)
            run.points.push_back(run.points[run.starts.back()]);
        run.colours.push_back(RGB(rng() % 256, rng() % 256, 90));
    }
    run.starts.push_back(run.points.size());
    // Each run is parted by how the one before it went, here one of another size.
    for (const QSize size : {QSize(801, 601), QSize(90, 70)})
        for (const bool coloured : {true, false})
            for (const int width : {1, 3, -1}) {
                SCOPED_TRACE(std::to_string(size.height()) + " rows, " +
                             (coloured ? "coloured" : "current brush") + ", pen " +
                             std::to_string(width));
                const PolygonRun polygons{run.colours.size(), &Run::Points, &run,
                                          coloured ? run.colours.data() : nullptr};
                auto draw = [&](QImage& image, bool plain) {
                    RasterSurface dc(image, plain);
                    CPen pen(width < 0 ? PS_NULL : PS_SOLID, std::max(width, 1), RGB(255, 0, 0));
                    CBrush brush(RGB(0, 0, 200));
                    dc.SelectObject(&pen);
                    dc.SelectObject(&brush);
                    dc.MoveTo(0, 0);
                    dc.LineTo(800, 600); // under the run
                    dc.Polygons(polygons);
                    dc.MoveTo(800, 0);
                    dc.LineTo(0, 600); // over it
                };
                QImage whole = Blank(size.width(), size.height());
                QImage oneByOne = Blank(size.width(), size.height());
                draw(whole, false);
                draw(oneByOne, true);
                ASSERT_TRUE(whole == oneByOne);
            }
}

// Whole frames: the fast drawing (polygons filled side by side, two threads over parted rows)
// gives exactly the picture of the plain drawing, on the shipped scenes and on a mesh large
// enough for the threads.
TEST(RasterSurface, WholeFramesAreBitIdenticalToThePlainDrawing) {
    const TempFile grid("grid.dat", GridMesh(120));
    struct Frame {
        std::string scene, args;
    };
    std::vector<Frame> frames = {
        {SourcePath("data/dom.dat"), ""},
        {SourcePath("data/dom.dat"),
         "--projection 3 --model 1 --yaw 0.7 --pitch 1.2 --overlay lens"},
        {SourcePath("data/kocka.asc"), "--projection 4 --light 5 --colour 0 --background 1"},
        {SourcePath("data/dom.dat"), "--projection 5 --distance 10 --aim 0,0,300 --size 333x211"},
        {SourcePath("data/dom-drot.dat"), "--projection 1 --overlay lens --background 1"},
    };
    for (int kind = 0; kind <= 5; ++kind)
        for (const char* view : {"--yaw 0.4 --pitch 1.1", "--yaw 2.5 --pitch 0.3 --distance 400"})
            for (const char* model : {"--model 1", "--model 2"})
                frames.push_back({grid.Path(), "--projection " + std::to_string(kind) + " " + view +
                                                   " " + model + " --zoom 300"});
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.scene + " " + f.args);
        RenderOptions options;
        CScena scene;
        ASSERT_EQ(PrepareFrame(f.scene, f.args, "frame.png", scene, options), "");
        const QImage fast = RenderRaster(scene, options);
        const QImage plain = RenderRaster(scene, options, true);
        ASSERT_FALSE(fast.isNull());
        ASSERT_TRUE(fast == plain) << f.scene << " " << f.args;
    }
}

// A surface of pixels takes outlines as lines: each side once, walked each way its faces walk
// it, with the faces whose chains are cut drawn as polygons. The picture must be the plain
// drawing's, face by face, on many small faces (drawn by two threads) and on a few large ones,
// whose long curved sides make cut chains, from cameras with the whole mesh in front and with
// part of it behind.
TEST(RasterSurface, OutlinesAsLinesGiveTheFacesPixels) {
    // A box around the origin, its corners numbered from `first`.
    auto box = [](int first) {
        const int c[8][3] = {{-900, -900, -900}, {900, -900, -900}, {900, 900, -900},
                             {-900, 900, -900},  {-900, -900, 900}, {900, -900, 900},
                             {900, 900, 900},    {-900, 900, 900}};
        const int sides[6][4] = {{1, 2, 3, 4}, {5, 8, 7, 6}, {1, 5, 6, 2},
                                 {2, 6, 7, 3}, {3, 7, 8, 4}, {4, 8, 5, 1}};
        std::string corners, faces;
        for (const auto& v : c)
            corners += std::to_string(v[0]) + " " + std::to_string(v[1]) + " " +
                       std::to_string(v[2]) + "\n";
        for (const auto& f : sides)
            faces += std::to_string(f[0] + first - 1) + " " + std::to_string(f[1] + first - 1) +
                     " " + std::to_string(f[2] + first - 1) + " " +
                     std::to_string(f[3] + first - 1) + "\n";
        return std::pair{corners, faces};
    };
    const auto [boxCorners, boxFaces] = box(1);
    const TempFile small("box.dat", "1 8 6\n" + boxCorners + boxFaces);
    // The box and a grid of small faces inside it, in one mesh large enough for its sides to
    // be shared out between two threads, the box's sides among the first.
    constexpr int kSide = 50;
    std::string grid = "1 " + std::to_string(8 + kSide * kSide) + " " +
                       std::to_string(6 + 2 * (kSide - 1) * (kSide - 1)) + "\n" + boxCorners;
    for (int i = 0; i < kSide; ++i)
        for (int j = 0; j < kSide; ++j)
            grid += std::to_string(i * 10 - 250) + " " + std::to_string(j * 10 - 250) + " " +
                    std::to_string((i * j) % 97) + "\n";
    grid += boxFaces;
    for (int i = 0; i + 1 < kSide; ++i)
        for (int j = 0; j + 1 < kSide; ++j) {
            const int a = 9 + i * kSide + j, b = a + kSide;
            grid += std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(b + 1) +
                    "\n" + std::to_string(a) + " " + std::to_string(b + 1) + " " +
                    std::to_string(a + 1) + "\n";
        }
    const TempFile both("both.dat", grid);
    std::mt19937 rng(1216);
    for (const TempFile* file : {&small, &both}) {
        CScena scene;
        ASSERT_EQ(LoadSceneFile(scene, file->c_str()), LoadOutcome::Loaded);
        CurveCache curves;
        curves.Build(scene);
        int cutInFront = 0, cutPartly = 0;
        // Cameras outside the box whose chains are cut, then random ones, many of them inside.
        struct Camera {
            int kind, zoom, distance;
            float yaw, pitch;
        };
        std::vector<Camera> cameras = {{5, 133, 1621, 3.789f, 3.453f},
                                       {2, 187, 1557, 4.508f, 1.243f},
                                       {1, 138, 1348, 6.110f, 0.149f}};
        for (int i = 0; i < 100; ++i)
            cameras.push_back({1 + static_cast<int>(rng() % 5), 50 + static_cast<int>(rng() % 3000),
                               10 + static_cast<int>(rng() % 4000),
                               static_cast<float>(rng() % 6283) / 1000.0f,
                               static_cast<float>(rng() % 6283) / 1000.0f});
        for (std::size_t round = 0; round < cameras.size(); ++round) {
            const Camera& c = cameras[round];
            CViewTransform t;
            t.m_nCenterX = 400;
            t.m_nCenterY = 300;
            t.m_nKind = c.kind;
            t.m_nZoom = c.zoom;
            t.m_nDistance = c.distance;
            t.RotateZ(c.yaw);
            t.RotateX(c.pitch);
            scene.ProjectAll(t);
            bool allInFront = true;
            for (const Vertex* v = scene.m_pVertices; v; v = v->pNext)
                allInFront = allInFront && v->bInFront;
            curves.ComputeOutlines(scene, t, 100, allInFront);
            if (!curves.CutFaces().empty())
                ++(allInFront ? cutInFront : cutPartly);
            QImage lines = Blank(801, 601), polygons = Blank(801, 601);
            {
                RasterSurface dc(lines);
                scene.DrawScene(&dc, DT_OUTLINES, t);
            }
            {
                RasterSurface dc(polygons, true);
                scene.DrawScene(&dc, DT_OUTLINES, t);
            }
            ASSERT_TRUE(lines == polygons) << file->Path() << " round " << round;
        }
        EXPECT_GT(cutInFront, 0) << file->Path();
        EXPECT_GT(cutPartly, 0) << file->Path();
    }
}

// A fill that covers the picture reaches every pixel of it, the last column and row included,
// on either background, in both the plain and the fast drawing.
TEST(RasterSurface, FillsReachEveryEdgeOfThePicture) {
    for (const bool straightforward : {true, false})
        for (const QRgb background : {0xFF000000u, 0xFFFFFFFFu})
            for (const QSize size : {QSize(1, 1), QSize(2, 3), QSize(7, 4), QSize(33, 9)}) {
                SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()) +
                             (straightforward ? " plain" : " fast"));
                const int w = size.width(), h = size.height();
                QImage image(w, h, QImage::Format_RGB32);
                image.fill(background);
                {
                    RasterSurface dc(image, straightforward);
                    CBrush green(RGB(0, 255, 0));
                    CPen red(PS_SOLID, 1, RGB(255, 0, 0)); // its outline lies outside
                    dc.SelectObject(&green);
                    dc.SelectObject(&red);
                    const CPoint all[4] = {{-3, -2}, {w + 4, -2}, {w + 4, h + 3}, {-3, h + 3}};
                    dc.Polygon(all, 4);
                    dc.Flush();
                }
                int missed = 0;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        missed += (image.pixel(x, y) & 0xFFFFFF) != 0x00FF00;
                EXPECT_EQ(missed, 0);
                // A polygon whose corners are the picture's corners covers every pixel
                // centre, so it covers the picture too.
                image.fill(background);
                {
                    RasterSurface dc(image, straightforward);
                    CBrush blue(RGB(0, 0, 255));
                    CBrush none;
                    none.CreateStockObject(NULL_BRUSH);
                    CPen bluePen(PS_SOLID, 1, RGB(0, 0, 255));
                    dc.SelectObject(&blue);
                    dc.SelectObject(&bluePen);
                    const CPoint corners[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
                    dc.Polygon(corners, 4);
                    dc.Flush();
                }
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        missed += (image.pixel(x, y) & 0xFFFFFF) != 0x0000FF;
                EXPECT_EQ(missed, 0);
            }
}
