// Painter backend. Thin (width 1) lines are a Bresenham walk so that a LineTo leaves its end
// pixel unpainted; fills, wide pens, ellipses and text go through QPainter without
// anti-aliasing. Geometry is clipped in double precision first, since the projections can
// put points anywhere in the 32-bit range and the painter's fixed-point rasteriser cannot
// take such coordinates.
#include "surface/QtPainterSurface.h"

#include "surface/Clip.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

constexpr double kMargin = 8.0; // pixels beyond the image that clipped geometry may reach

using Box = ClipBox;

// Sutherland-Hodgman clipping of a closed polygon to a box. Parity of the even-odd rule is
// kept inside the box.
QPolygonF ClipPolygon(const Box& box, const CPoint* points, int count) {
    std::vector<QPointF> poly;
    poly.reserve(count);
    for (int i = 0; i < count; ++i)
        poly.emplace_back(points[i].x, points[i].y);
    // Replaces `poly` with its part on the inner side of one box edge. `intersect` is called only
    // for a side with one end inside and one outside, so its two ends differ in the tested
    // coordinate and the division there is never by zero.
    auto clipEdge = [&](auto inside, auto intersect) {
        std::vector<QPointF> out;
        const std::size_t n = poly.size();
        for (std::size_t i = 0; i < n; ++i) {
            const QPointF& cur = poly[i];
            // The point before the first is the last one, which closes the polygon. With no points
            // left the loop does not run, so the remainder by n is never taken for n = 0.
            const QPointF& prev = poly[(i + n - 1) % n];
            const bool curIn = inside(cur), prevIn = inside(prev);
            if (curIn) {
                // A side coming in adds its crossing before the corner, so the points stay in
                // order round the polygon.
                if (!prevIn)
                    out.push_back(intersect(prev, cur));
                out.push_back(cur);
            } else if (prevIn) {
                out.push_back(intersect(prev, cur));
            }
        }
        poly.swap(out);
    };
    auto atX = [](double x) {
        return [x](const QPointF& a, const QPointF& b) {
            // For example, a side from x = -20 to x = 4 cut at x = -8 gives t = 12 / 24 = 0.5, the
            // middle of the side.
            const double t = (x - a.x()) / (b.x() - a.x());
            return QPointF(x, a.y() + t * (b.y() - a.y()));
        };
    };
    auto atY = [](double y) {
        return [y](const QPointF& a, const QPointF& b) {
            const double t = (y - a.y()) / (b.y() - a.y());
            return QPointF(a.x() + t * (b.x() - a.x()), y);
        };
    };
    // Each pass works on the result of the one before. A polygon wholly beyond one edge comes out
    // empty, which the caller must expect.
    clipEdge([&](const QPointF& p) { return p.x() >= box.x0; }, atX(box.x0));
    clipEdge([&](const QPointF& p) { return p.x() <= box.x1; }, atX(box.x1));
    clipEdge([&](const QPointF& p) { return p.y() >= box.y0; }, atY(box.y0));
    clipEdge([&](const QPointF& p) { return p.y() <= box.y1; }, atY(box.y1));
    return QPolygonF(QList<QPointF>(poly.begin(), poly.end()));
}

} // namespace

QtPainterSurface::QtPainterSurface(QImage& image) : m_image(image) {}

void QtPainterSurface::ThinLine(int x0, int y0, int x1, int y1, bool lastPixel, unsigned rgb) {
    const int w = m_image.width(), h = m_image.height();
    auto* bits = reinterpret_cast<std::uint32_t*>(m_image.bits());
    // Pixels per row of storage, not bytes: a row is stepped over in 32-bit units, and this need
    // not equal the width.
    const qsizetype stride = m_image.bytesPerLine() / 4;
    WalkThinLine({-kMargin, -kMargin, w + kMargin, h + kMargin}, x0, y0, x1, y1, lastPixel,
                 std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                 [&](int x, int y) {
                     // The clip box reaches kMargin beyond the image, so the walk may still visit
                     // pixels outside it. They must be dropped here because the write goes
                     // straight into the image's memory.
                     if (x >= 0 && y >= 0 && x < w && y < h)
                         bits[y * stride + x] = rgb;
                 });
}

void QtPainterSurface::WideLine(double x0, double y0, double x1, double y1) {
    const CPen& pen = CurrentPen();
    // Widened by the pen so that the round end at a clipped point stays out of sight. With a pen
    // of 10 the box starts at -18, and an end of radius 5 reaches no further than -13.
    const Box box{-kMargin - pen.m_nWidth, -kMargin - pen.m_nWidth,
                  m_image.width() + kMargin + pen.m_nWidth,
                  m_image.height() + kMargin + pen.m_nWidth};
    if (!ClipSegment(box, x0, y0, x1, y1))
        return;
    // The painter lives only for this call, so none is open on the image when ThinLine or FillRect
    // next writes to its memory directly.
    QPainter painter(&m_image);
    painter.setPen(QPen(QColor::fromRgb(QtRgb(pen.m_colour)), pen.m_nWidth, Qt::SolidLine,
                        Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(QPointF(x0, y0), QPointF(x1, y1));
}

void QtPainterSurface::DoLineTo(int x0, int y0, int x1, int y1) {
    if (CurrentPen().m_nStyle == PS_NULL)
        return;
    // A pen of width 0 counts as thin too.
    if (CurrentPen().m_nWidth <= 1)
        ThinLine(x0, y0, x1, y1, false, QtRgb(CurrentPen().m_colour));
    else
        WideLine(x0, y0, x1, y1);
}

void QtPainterSurface::DoPolygon(const CPoint* points, int count) {
    const CBrush& brush = CurrentBrush();
    if (!brush.m_bNull && count >= 3) {
        const Box box{-kMargin, -kMargin, m_image.width() + kMargin, m_image.height() + kMargin};
        // Only the fill uses the clipped shape. The outline below runs over the caller's own
        // points, as the sides that clipping adds along the box are not part of the polygon.
        const QPolygonF clipped = ClipPolygon(box, points, count);
        if (clipped.size() >= 3) {
            QPainter painter(&m_image);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgb(QtRgb(brush.m_colour)));
            painter.drawPolygon(clipped, Qt::OddEvenFill);
        }
    }
    // The outline closes back to the first point; every corner is painted by the side that
    // starts there.
    for (int i = 0; i < count && CurrentPen().m_nStyle != PS_NULL; ++i) {
        const CPoint& a = points[i];
        // The remainder leads the last side back to the start: with four points, side 3 runs from
        // point 3 to point 0.
        const CPoint& b = points[(i + 1) % count];
        if (CurrentPen().m_nWidth <= 1)
            ThinLine(a.x, a.y, b.x, b.y, false, QtRgb(CurrentPen().m_colour));
        else
            WideLine(a.x, a.y, b.x, b.y);
    }
}

void QtPainterSurface::FillRect(int left, int top, int right, int bottom, unsigned rgb) {
    const int l = std::max(left, 0), t = std::max(top, 0);
    const int r = std::min(right, m_image.width()), b = std::min(bottom, m_image.height());
    for (int y = t; y < b; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(m_image.scanLine(y));
        // The end is never before the start: in an image 100 wide, a box from 150 to 200 gives l =
        // 150 and r = 100, and the range is empty instead of reversed.
        std::fill(row + l, row + std::max(l, r), rgb);
    }
}

void QtPainterSurface::DoRectangle(int left, int top, int right, int bottom) {
    // Corners may come in either order; the fill and the outline below both rely on left <= right
    // and top <= bottom.
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
    if (!CurrentBrush().m_bNull)
        FillRect(left, top, right, bottom, QtRgb(CurrentBrush().m_colour));
    if (right - left < 1 || bottom - top < 1)
        return;
    const int r = right - 1, b = bottom - 1; // the box excludes its right and bottom edge
    if (CurrentPen().m_nWidth <= 1) {
        const unsigned rgb = QtRgb(CurrentPen().m_colour);
        // Unlike a polygon's sides, these are drawn with their last pixel. Corners are then
        // painted twice in the same colour, which changes nothing.
        ThinLine(left, top, r, top, true, rgb);
        ThinLine(r, top, r, b, true, rgb);
        ThinLine(r, b, left, b, true, rgb);
        ThinLine(left, b, left, top, true, rgb);
    } else {
        WideLine(left, top, r, top);
        WideLine(r, top, r, b);
        WideLine(r, b, left, b);
        WideLine(left, b, left, top);
    }
}

void QtPainterSurface::DoEllipse(int left, int top, int right, int bottom) {
    // FIXME: boxes beyond the painter's coordinate range are not drawn at all.
    constexpr std::int64_t kLimit = 1 << 22;
    for (std::int64_t v :
         {std::int64_t{left}, std::int64_t{top}, std::int64_t{right}, std::int64_t{bottom}})
        if (v < -kLimit || v > kLimit)
            return;
    QPainter painter(&m_image);
    const CPen& pen = CurrentPen();
    painter.setPen(QPen(QColor::fromRgb(QtRgb(pen.m_colour)), pen.m_nWidth));
    if (CurrentBrush().m_bNull)
        painter.setBrush(Qt::NoBrush);
    else
        painter.setBrush(QColor::fromRgb(QtRgb(CurrentBrush().m_colour)));
    // One less than the box each way, as the pen runs along the rectangle's border: a box from 10
    // to 20 gives a width of 9, so the curve's rightmost point is at 19, within the excluded edge.
    painter.drawEllipse(QRectF(left, top, static_cast<double>(right) - left - 1,
                               static_cast<double>(bottom) - top - 1));
}

void QtPainterSurface::DoTextOut(int x, int y, const std::string& utf8Text) {
    // The raster surface draws its text through this same function, so text does not add to the
    // differences between the two surfaces.
    DrawImageText(m_image, x, y, utf8Text, TextColour(), BkMode() == OPAQUE);
}
