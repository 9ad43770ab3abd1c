// Selection state shared by every drawing backend.
#include "surface/DrawingSurface.h"

// Keeps the pen, brush, position and text settings for a drawing device and passes the drawing
// itself to virtual Do... methods. The default DoLines and DoPolygons break a run into the single
// public calls, so a backend works without handling runs itself. Pens and brushes are held as bare
// pointers and must outlive their selection.
bool CBrush::CreateStockObject(int stock) {
    switch (stock) {
    case WHITE_BRUSH:
        m_bNull = false;
        m_colour = RGB(255, 255, 255);
        return true;
    case BLACK_BRUSH:
        m_bNull = false;
        m_colour = RGB(0, 0, 0);
        return true;
    case NULL_BRUSH:
        m_bNull = true;
        m_colour = 0;
        return true;
    default:
        return false;
    }
}

DrawingSurface::DrawingSurface() = default;

// Null selects the surface's own default pen, so the current pen and the returned one are not null
// unless the caller's pointer was.
CPen* DrawingSurface::SelectObject(CPen* pen) {
    DoBeforePenChange(); // what was drawn so far keeps the pen it was drawn with
    CPen* previous = m_pPen;
    m_pPen = pen ? pen : &m_defaultPen;
    return previous;
}

CBrush* DrawingSurface::SelectObject(CBrush* brush) {
    CBrush* previous = m_pBrush;
    m_pBrush = brush ? brush : &m_defaultBrush;
    return previous;
}

void DrawingSurface::MoveTo(int x, int y) {
    m_position = {x, y};
    DoMoveTo(x, y);
}

void DrawingSurface::LineTo(int x, int y) {
    // The position moves only after the hook, which therefore still sees the line's start as
    // current.
    DoLineTo(m_position.x, m_position.y, x, y);
    m_position = {x, y};
}

void DrawingSurface::Polygon(const CPoint* points, int count) {
    if (points && count > 0)
        DoPolygon(points, count);
}

void DrawingSurface::Polygons(const PolygonRun& run) {
    DoPolygons(run);
}

void DrawingSurface::Lines(const LineRun& run) {
    // The default DoLines moves the position. It is put back by assignment, without a DoMoveTo
    // call.
    const CPoint position = m_position;
    DoLines(run);
    m_position = position;
}

void DrawingSurface::DoLines(const LineRun& run) {
    for (std::size_t k = 0; k < run.count; ++k) {
        int count;
        unsigned ways;
        const CPoint* points = run.points(run.source, k, count, ways);
        if (!points || count <= 0)
            continue;
        if (ways & LineRun::kForwards) {
            MoveTo(points[0].x, points[0].y);
            for (int i = 1; i < count; ++i)
                LineTo(points[i].x, points[i].y);
        }
        if (ways & LineRun::kBackwards) {
            MoveTo(points[count - 1].x, points[count - 1].y);
            // Starts at the last point but one: with three points, the walk goes from 2 to 1 to 0.
            for (int i = count - 1; i-- > 0;)
                LineTo(points[i].x, points[i].y);
        }
    }
}

void DrawingSurface::DoPolygons(const PolygonRun& run) {
    for (std::size_t k = 0; k < run.count; ++k) {
        int count;
        const CPoint* points = run.points(run.source, k, count);
        if (!run.colours) {
            Polygon(points, count);
            continue;
        }
        // This brush lasts for one polygon, so a backend that defers painting must copy its colour
        // in DoPolygon, not keep the pointer.
        CBrush brush(run.colours[k]);
        CBrush* previous = SelectObject(&brush);
        Polygon(points, count);
        SelectObject(previous);
    }
}

void DrawingSurface::Ellipse(int left, int top, int right, int bottom) {
    DoEllipse(left, top, right, bottom);
}

void DrawingSurface::Rectangle(int left, int top, int right, int bottom) {
    DoRectangle(left, top, right, bottom);
}

void DrawingSurface::TextOut(int x, int y, const std::string& utf8Text) {
    // Colour and background mode are not passed along; a backend reads them through TextColour()
    // and BkMode().
    DoTextOut(x, y, utf8Text);
}

COLORREF DrawingSurface::SetTextColor(COLORREF colour) {
    const COLORREF previous = m_textColour;
    m_textColour = colour;
    return previous;
}

int DrawingSurface::SetBkMode(int mode) {
    const int previous = m_nBkMode;
    m_nBkMode = mode;
    return previous;
}
