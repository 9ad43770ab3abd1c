// A drawing surface that draws nothing and keeps a readable line per operation, for tests.
#pragma once

#include "surface/DrawingSurface.h"

#include <string>
#include <vector>

class RecordingSurface : public DrawingSurface {
public:
    // One entry per operation, e.g. "LineTo 10,20 pen=#ff0000/2" or
    // "Polygon 1,2 3,4 5,6 pen=#00ff00/1 brush=#003200".
    std::vector<std::string> m_ops;

private:
    void DoLineTo(int x0, int y0, int x1, int y1) override;
    void DoMoveTo(int x, int y) override;
    void DoPolygon(const CPoint* points, int count) override;
    void DoEllipse(int left, int top, int right, int bottom) override;
    void DoRectangle(int left, int top, int right, int bottom) override;
    void DoTextOut(int x, int y, const std::string& utf8Text) override;

    std::string Pen() const;
    std::string Brush() const;
};
