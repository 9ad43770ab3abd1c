// A drawing surface that writes each drawing operation as one SVG element.
#pragma once

#include "surface/DrawingSurface.h"

#include <string>
#include <vector>

class SvgSurface : public DrawingSurface {
public:
    SvgSurface(int width, int height);

    // The whole document, closing any open polyline.
    std::string Document();

private:
    void DoLineTo(int x0, int y0, int x1, int y1) override;
    void DoMoveTo(int x, int y) override;
    void DoPolygon(const CPoint* points, int count) override;
    void DoEllipse(int left, int top, int right, int bottom) override;
    void DoRectangle(int left, int top, int right, int bottom) override;
    void DoTextOut(int x, int y, const std::string& utf8Text) override;
    void DoBeforePenChange() override { FlushPolyline(); }

    void FlushPolyline();
    void AppendFillAndStroke(bool fill);

    int m_nWidth;
    int m_nHeight;
    std::string m_body;
    std::vector<CPoint> m_polyline; // MoveTo point, then each LineTo point
};
