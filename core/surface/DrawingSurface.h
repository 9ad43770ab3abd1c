// The drawing interface every picture goes through: pens, brushes, lines, polygons,
// ellipses, rectangles and text on integer device pixels (origin top left, y down).
//
// Pens and brushes are plain value objects owned by their caller. Selecting one returns the
// object of that kind selected before, which the caller selects back before it deletes its
// own. A fresh surface has a black pen of width 1, a white brush, black text and opaque text
// background.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

using COLORREF = std::uint32_t; // 0x00BBGGRR

constexpr COLORREF RGB(int r, int g, int b) {
    return static_cast<COLORREF>(r & 0xFF) | (static_cast<COLORREF>(g & 0xFF) << 8) |
           (static_cast<COLORREF>(b & 0xFF) << 16);
}
constexpr int GetRValue(COLORREF c) {
    return static_cast<int>(c & 0xFF);
}
constexpr int GetGValue(COLORREF c) {
    return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int GetBValue(COLORREF c) {
    return static_cast<int>((c >> 16) & 0xFF);
}

constexpr int PS_SOLID = 0;
constexpr int PS_NULL = 5; // draws no line: a polygon with it is only filled

enum StockBrush : int { WHITE_BRUSH = 0, BLACK_BRUSH = 4, NULL_BRUSH = 5 };
enum BkMode : int { TRANSPARENT = 1, OPAQUE = 2 };

struct CPoint {
    int x = 0;
    int y = 0;
};

// The lowest and highest row of `count` points; both 0 where there are none.
inline void RowsOf(const CPoint* points, int count, int& top, int& bottom) {
    top = bottom = count > 0 ? points[0].y : 0;
    for (int i = 1; i < count; ++i) {
        top = points[i].y < top ? points[i].y : top;
        bottom = points[i].y > bottom ? points[i].y : bottom;
    }
}

// A run of polygons for DrawingSurface::Polygons: polygon k has the points points(source, k,
// count) and is filled in colours[k] where colours are given, otherwise in the current brush.
// Where `rows` is given, rows(source, k, top, bottom) gives the lowest and highest row of
// polygon k's points, so that a surface can pass over a polygon without reading its points.
// The points must stay where they are until the call returns.
struct PolygonRun {
    std::size_t count = 0;
    const CPoint* (*points)(const void* source, std::size_t k, int& count) = nullptr;
    const void* source = nullptr;
    const COLORREF* colours = nullptr;
    void (*rows)(const void* source, std::size_t k, int& top, int& bottom) = nullptr;
};

// Chains of lines for DrawingSurface::Lines: chain k has the points points(source, k, count,
// ways) and is drawn from each point to the next, as LineTo draws a line (without its end
// pixel), where `ways` has kForwards, and from each point to the one before where it has
// kBackwards. The points must stay where they are until the call returns.
struct LineRun {
    static constexpr unsigned kForwards = 1, kBackwards = 2;
    std::size_t count = 0;
    const CPoint* (*points)(const void* source, std::size_t k, int& count,
                            unsigned& ways) = nullptr;
    const void* source = nullptr;
};

class CPen {
public:
    CPen(int style, int width, COLORREF colour)
        : m_nStyle(style), m_nWidth(width), m_colour(colour) {}
    int m_nStyle;
    int m_nWidth;
    COLORREF m_colour;
};

class CBrush {
public:
    CBrush() = default;
    explicit CBrush(COLORREF colour) : m_bNull(false), m_colour(colour) {}
    // Makes the object hold one of the stock brushes; the stock brush itself is never freed.
    bool CreateStockObject(int stock);

    bool m_bNull = true; // an empty object paints nothing, like the null brush
    COLORREF m_colour = 0;
};

/// A device to draw on. Backends implement the primitive operations; selection of pens and
/// brushes, the current position, text colour and background mode are kept here so every
/// backend sees the same state.
class QImage;

class DrawingSurface {
public:
    DrawingSurface();
    virtual ~DrawingSurface() = default;
    DrawingSurface(const DrawingSurface&) = delete;
    DrawingSurface& operator=(const DrawingSurface&) = delete;

    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void Polygon(const CPoint* points, int count);
    // The polygons of `run` in order, in the current pen: what selecting a brush of each one's
    // colour (where colours are given), drawing it with Polygon and selecting the previous brush
    // again draws. A backend may take the run whole.
    void Polygons(const PolygonRun& run);
    // Whether the outlines of polygons drawn under the null brush in one pen leave the same
    // picture in any order and taken apart into their sides (a surface of pixels, where they
    // are a union of pixels): such outlines may then be drawn as Lines instead.
    bool OutlinesAreLines() const { return DoOutlinesAreLines(); }
    // The lines of `run` in the current pen, in no set order; the current position stays.
    void Lines(const LineRun& run);
    void Ellipse(int left, int top, int right, int bottom);
    void Rectangle(int left, int top, int right, int bottom);
    void TextOut(int x, int y, const std::string& utf8Text);
    COLORREF SetTextColor(COLORREF colour);
    int SetBkMode(int mode);

    // The image of a surface of pixels, everything drawn so far carried out, for a frame
    // that decides every pixel itself; null where the surface is not one (a vector document).
    QImage* Pixels() { return DoPixels(); }

    const CPen& CurrentPen() const { return *m_pPen; }
    const CBrush& CurrentBrush() const { return *m_pBrush; }
    COLORREF TextColour() const { return m_textColour; }
    int BkMode() const { return m_nBkMode; }
    CPoint CurrentPosition() const { return m_position; }

protected:
    /// A line from the current position to (x, y); the end pixel is not painted.
    virtual void DoLineTo(int x0, int y0, int x1, int y1) = 0;
    /// Called for a MoveTo, so a backend can group polylines.
    virtual void DoMoveTo(int /*x*/, int /*y*/) {}
    /// Outline in the pen, inside in the brush by the alternate (even-odd) rule.
    virtual void DoPolygon(const CPoint* points, int count) = 0;
    /// By default one polygon at a time, through Polygon.
    virtual void DoPolygons(const PolygonRun& run);
    /// By default chain by chain, through MoveTo and LineTo.
    virtual void DoLines(const LineRun& run);
    virtual bool DoOutlinesAreLines() const { return false; }
    /// Box excludes its right and bottom edge.
    virtual void DoEllipse(int left, int top, int right, int bottom) = 0;
    /// Box excludes its right and bottom edge.
    virtual void DoRectangle(int left, int top, int right, int bottom) = 0;
    /// Text with its top left at (x, y), in the text colour.
    virtual void DoTextOut(int x, int y, const std::string& utf8Text) = 0;
    /// Called just before another pen is selected, while the old one is still current.
    virtual void DoBeforePenChange() {}
    virtual QImage* DoPixels() { return nullptr; }

private:
    CPen m_defaultPen{PS_SOLID, 1, RGB(0, 0, 0)};
    CBrush m_defaultBrush{RGB(255, 255, 255)};
    CPen* m_pPen = &m_defaultPen;
    CBrush* m_pBrush = &m_defaultBrush;
    CPoint m_position;
    COLORREF m_textColour = RGB(0, 0, 0);
    int m_nBkMode = OPAQUE;
};

using CDC = DrawingSurface;
