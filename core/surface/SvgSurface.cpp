// SVG writer: one element per drawing operation, in drawing order, integer coordinates.
#include "surface/SvgSurface.h"

#include <charconv>
#include <cstdint>

namespace {

// Builds an SVG document as text in m_body. Connected lines gather in m_polyline and become a
// single element once a move, another shape, a pen change or Document calls FlushPolyline. The
// other shapes are written at once, but flush the pending lines first, so that elements stand in
// drawing order and later ones paint over earlier ones.
void AppendInt(std::string& out, std::int64_t v) {
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof(buf), v);
    out.append(buf, res.ptr);
}

// Half of an integer, exact: a trailing ".5" where the value is odd.
void AppendHalf(std::string& out, std::int64_t v) {
    // The sign is written apart because integer division drops it for -1: -1 / 2 is 0, yet the
    // result must be "-0.5". Likewise -7 gives "-3.5".
    const bool negative = v < 0;
    const std::int64_t a = negative ? -v : v;
    if (negative)
        out += '-';
    AppendInt(out, a / 2);
    if (a % 2)
        out += ".5";
}

void AppendColour(std::string& out, COLORREF c) {
    static const char hex[] = "0123456789abcdef";
    const int channels[3] = {GetRValue(c), GetGValue(c), GetBValue(c)};
    out += '#';
    // Each channel is 0 to 255, so two digits do: 200 gives 12 and 8, written "c8".
    for (int ch : channels) {
        out += hex[ch >> 4];
        out += hex[ch & 15];
    }
}

void AppendAttrInt(std::string& out, const char* name, std::int64_t v) {
    out += ' ';
    out += name;
    out += "=\"";
    AppendInt(out, v);
    out += '"';
}

void AppendEscaped(std::string& out, const std::string& text) {
    // Going byte by byte is sound for UTF-8, since no byte of a multi-byte character equals one of
    // these ASCII characters.
    for (char ch : text) {
        switch (ch) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += ch;
        }
    }
}

void AppendPoints(std::string& out, const CPoint* points, int count) {
    out += " points=\"";
    for (int i = 0; i < count; ++i) {
        if (i)
            out += ' ';
        AppendInt(out, points[i].x);
        out += ',';
        AppendInt(out, points[i].y);
    }
    out += '"';
}

} // namespace

SvgSurface::SvgSurface(int width, int height) : m_nWidth(width), m_nHeight(height) {}

// Expects an element whose tag is still open and leaves it open, so callers can add attributes
// before closing it.
void SvgSurface::AppendFillAndStroke(bool fill) {
    m_body += " fill=\"";
    if (fill && !CurrentBrush().m_bNull)
        AppendColour(m_body, CurrentBrush().m_colour);
    else
        m_body += "none";
    m_body += "\" stroke=\"";
    if (CurrentPen().m_nStyle == PS_NULL) {
        m_body += "none\"";
        return;
    }
    AppendColour(m_body, CurrentPen().m_colour);
    m_body += '"';
    AppendAttrInt(m_body, "stroke-width", CurrentPen().m_nWidth);
}

// The stroke comes from the pen current now, not when the points were added, so this must run
// before the pen changes. A lone point, from a move with no line after it, is dropped.
void SvgSurface::FlushPolyline() {
    if (m_polyline.size() >= 2) {
        m_body += "<polyline";
        AppendPoints(m_body, m_polyline.data(), static_cast<int>(m_polyline.size()));
        AppendFillAndStroke(false);
        m_body += "/>\n";
    }
    m_polyline.clear();
}

void SvgSurface::DoMoveTo(int x, int y) {
    FlushPolyline();
    m_polyline.push_back({x, y});
}

void SvgSurface::DoLineTo(int x0, int y0, int x1, int y1) {
    // Empty after a shape, a pen change or Document; the line then supplies its own start.
    // Otherwise the last stored point serves as the start and x0, y0 go unused.
    if (m_polyline.empty())
        m_polyline.push_back({x0, y0});
    m_polyline.push_back({x1, y1});
}

void SvgSurface::DoPolygon(const CPoint* points, int count) {
    FlushPolyline();
    m_body += "<polygon";
    AppendPoints(m_body, points, count);
    AppendFillAndStroke(true);
    m_body += " fill-rule=\"evenodd\"/>\n";
}

void SvgSurface::DoEllipse(int left, int top, int right, int bottom) {
    FlushPolyline();
    // Widened to 64 bits so the sums and differences below cannot overflow. A box from 10 to 25
    // gives centre 17.5 and radius 7.5.
    const std::int64_t l = left, t = top, r = right, b = bottom;
    m_body += "<ellipse cx=\"";
    AppendHalf(m_body, l + r);
    m_body += "\" cy=\"";
    AppendHalf(m_body, t + b);
    m_body += "\" rx=\"";
    AppendHalf(m_body, r - l);
    m_body += "\" ry=\"";
    AppendHalf(m_body, b - t);
    m_body += '"';
    AppendFillAndStroke(true);
    m_body += "/>\n";
}

void SvgSurface::DoRectangle(int left, int top, int right, int bottom) {
    FlushPolyline();
    m_body += "<rect";
    AppendAttrInt(m_body, "x", left);
    AppendAttrInt(m_body, "y", top);
    AppendAttrInt(m_body, "width", static_cast<std::int64_t>(right) - left);
    AppendAttrInt(m_body, "height", static_cast<std::int64_t>(bottom) - top);
    AppendFillAndStroke(true);
    m_body += "/>\n";
}

void SvgSurface::DoTextOut(int x, int y, const std::string& utf8Text) {
    FlushPolyline();
    m_body += "<text";
    AppendAttrInt(m_body, "x", x);
    AppendAttrInt(m_body, "y", y);
    m_body += " fill=\"";
    AppendColour(m_body, TextColour());
    // This baseline makes y the top of the text rather than the line the letters stand on.
    m_body += "\" dominant-baseline=\"text-before-edge\">";
    AppendEscaped(m_body, utf8Text);
    m_body += "</text>\n";
}

std::string SvgSurface::Document() {
    // Lines still pending would otherwise be missing. m_body is kept, so drawing can go on and a
    // later call returns the longer document.
    FlushPolyline();
    std::string doc = "<svg xmlns=\"http://www.w3.org/2000/svg\"";
    AppendAttrInt(doc, "width", m_nWidth);
    AppendAttrInt(doc, "height", m_nHeight);
    doc += " viewBox=\"0 0 ";
    AppendInt(doc, m_nWidth);
    doc += ' ';
    AppendInt(doc, m_nHeight);
    doc += "\">\n";
    doc += m_body;
    doc += "</svg>\n";
    return doc;
}
