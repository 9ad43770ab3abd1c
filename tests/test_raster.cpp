// Our raster surface: single pixels of tiny pictures, and agreement with Qt's own painter.
#include "TestUtil.h"

#include "platform/QtPainterSurface.h"
#include "platform/RasterSurface.h"
#include "render/RenderJob.h"
#include "view/DrawFrame.h"

#include <QImage>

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
        ASSERT_TRUE(LoadSceneFile(scene, SourcePath(f.scene)));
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
