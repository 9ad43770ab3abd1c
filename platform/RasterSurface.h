// Our own raster surface over a Qt image: the window's frames and PNG output. Every pixel is
// decided here (only text goes through the toolkit's painter), so a frame is the same on
// every machine and fast: polygons are filled scanline by scanline with the alternate rule.
#pragma once

#include "platform/DrawingSurface.h"

#include <QImage>

#include <cstdint>
#include <vector>

// 0x00BBGGRR to Qt's 0xAARRGGBB, opaque.
unsigned QtRgb(COLORREF c);

class RasterSurface : public DrawingSurface {
public:
    // Draws on `image` (kept by the caller, format RGB32), which must outlive the surface.
    explicit RasterSurface(QImage& image);

private:
    void DoLineTo(int x0, int y0, int x1, int y1) override;
    void DoPolygon(const CPoint* points, int count) override;
    void DoEllipse(int left, int top, int right, int bottom) override;
    void DoRectangle(int left, int top, int right, int bottom) override;
    void DoTextOut(int x, int y, const std::string& utf8Text) override;

    void Line(int x0, int y0, int x1, int y1, bool lastPixel);
    void ThinLine(int x0, int y0, int x1, int y1, bool lastPixel, std::uint32_t rgb);
    void WideLine(double x0, double y0, double x1, double y1, int width, std::uint32_t rgb);
    void FillSpan(int y, int x0, int x1, std::uint32_t rgb); // [x0, x1)
    void Plot(int x, int y, std::uint32_t rgb) {
        if (x >= 0 && y >= 0 && x < m_width && y < m_height)
            m_bits[static_cast<std::ptrdiff_t>(y) * m_stride + x] = rgb;
    }

    QImage& m_image;
    std::uint32_t* m_bits;
    std::ptrdiff_t m_stride; // pixels per row
    int m_width, m_height;
    std::vector<double> m_crossings; // scratch of the polygon fill
};
