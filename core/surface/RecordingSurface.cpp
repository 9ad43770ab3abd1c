// Readable log of drawing operations.
#include "surface/RecordingSurface.h"

#include <cstdio>

namespace {

// Logs drawing calls as text, appending one line to m_ops for each override that runs. The
// overrides format coordinates with Pt and read the pen, brush and text state at the moment of the
// call, so a later change of pen or brush leaves earlier entries as they were.
std::string Colour(COLORREF c) {
    // '#', six hex digits and the terminating zero fill the eight bytes exactly; each channel is
    // one byte, so it never needs a third digit.
    char buf[8];
    std::snprintf(buf, sizeof(buf), "#%02x%02x%02x", GetRValue(c), GetGValue(c), GetBValue(c));
    return buf;
}

std::string Pt(int x, int y) {
    return std::to_string(x) + "," + std::to_string(y);
}

} // namespace

std::string RecordingSurface::Pen() const {
    // Colour and width are left out here, so null pens that differ only in those log alike.
    if (CurrentPen().m_nStyle == PS_NULL)
        return "pen=null";
    return "pen=" + Colour(CurrentPen().m_colour) + "/" + std::to_string(CurrentPen().m_nWidth);
}

std::string RecordingSurface::Brush() const {
    return "brush=" +
           (CurrentBrush().m_bNull ? std::string("none") : Colour(CurrentBrush().m_colour));
}

void RecordingSurface::DoMoveTo(int x, int y) {
    m_ops.push_back("MoveTo " + Pt(x, y));
}

// The start point is not logged; it has to be read from the entries before this one.
void RecordingSurface::DoLineTo(int, int, int x1, int y1) {
    m_ops.push_back("LineTo " + Pt(x1, y1) + " " + Pen());
}

void RecordingSurface::DoPolygon(const CPoint* points, int count) {
    std::string op = "Polygon";
    for (int i = 0; i < count; ++i)
        op += " " + Pt(points[i].x, points[i].y);
    m_ops.push_back(op + " " + Pen() + " " + Brush());
}

void RecordingSurface::DoEllipse(int left, int top, int right, int bottom) {
    m_ops.push_back("Ellipse " + Pt(left, top) + " " + Pt(right, bottom) + " " + Pen() + " " +
                    Brush());
}

void RecordingSurface::DoRectangle(int left, int top, int right, int bottom) {
    m_ops.push_back("Rectangle " + Pt(left, top) + " " + Pt(right, bottom) + " " + Pen() + " " +
                    Brush());
}

void RecordingSurface::DoTextOut(int x, int y, const std::string& utf8Text) {
    m_ops.push_back("TextOut " + Pt(x, y) + " \"" + utf8Text + "\" " + Colour(TextColour()) +
                    (BkMode() == TRANSPARENT ? " transparent" : " opaque"));
}
