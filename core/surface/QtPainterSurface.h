// A drawing surface that paints through Qt's own painter, kept to cross-check our raster
// surface: the two may differ by a few edge pixels, never by more.
#pragma once

#include "surface/RasterSurface.h"

#include <QImage>

class QtPainterSurface : public DrawingSurface {
public:
    // Draws on `image` (kept by the caller, format RGB32), which must outlive the surface.
    explicit QtPainterSurface(QImage& image);

private:
    void DoLineTo(int x0, int y0, int x1, int y1) override;
    void DoPolygon(const CPoint* points, int count) override;
    void DoEllipse(int left, int top, int right, int bottom) override;
    void DoRectangle(int left, int top, int right, int bottom) override;
    void DoTextOut(int x, int y, const std::string& utf8Text) override;

    void ThinLine(int x0, int y0, int x1, int y1, bool lastPixel, unsigned rgb);
    void WideLine(double x0, double y0, double x1, double y1);
    void FillRect(int left, int top, int right, int bottom, unsigned rgb);

    QImage& m_image;
};
