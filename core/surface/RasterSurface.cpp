// The raster surface. Conventions of the device the drawings were made for: a polygon covers
// the pixels whose centres lie inside it by the alternate rule and is outlined in the pen; a
// LineTo leaves its end pixel unpainted; a Rectangle or Ellipse box excludes its right and
// bottom edge; wide pens are round.
#include "surface/RasterSurface.h"

#include "surface/Clip.h"
#include "transform/ReferenceFrames.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <thread>
#include <time.h>

unsigned QtRgb(COLORREF c) {
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

void DrawImageText(QImage& image, int x, int y, const std::string& utf8Text, COLORREF colour,
                   bool opaque) {
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    painter.setFont(font);
    const QString text =
        QString::fromUtf8(utf8Text.data(), static_cast<qsizetype>(utf8Text.size()));
    const QFontMetrics metrics(font);
    if (opaque)
        painter.fillRect(QRect(x, y, metrics.horizontalAdvance(text), metrics.height()), Qt::white);
    painter.setPen(QColor::fromRgb(QtRgb(colour)));
    painter.drawText(QPointF(x, static_cast<double>(y) + metrics.ascent()), text);
}

namespace {

// A pixel coordinate from a value that may lie far outside any picture (a box of ints
// widened by a pen): clamped before the conversion, which would otherwise overflow.
int PixelOf(double v) {
    return static_cast<int>(std::clamp(v, -2147483648.0, 2147483647.0));
}

constexpr double kMargin = 8.0; // pixels beyond the image that clipped lines may reach

} // namespace

namespace {

// Buffers of surfaces that have ended, kept for the next surfaces of the same thread.
template <class T> std::vector<std::unique_ptr<T>>& SpareBuffers() {
    thread_local std::vector<std::unique_ptr<T>> spare;
    return spare;
}

} // namespace

RasterSurface::RasterSurface(QImage& image, bool straightforward)
    : m_image(image), m_straightforward(straightforward || ReferenceFrames()),
      m_bits(reinterpret_cast<std::uint32_t*>(image.bits())), m_stride(image.bytesPerLine() / 4),
      m_width(image.width()), m_height(image.height()) {
    auto& spare = SpareBuffers<Buffers>();
    if (spare.empty()) {
        m_buffers = std::make_unique<Buffers>();
    } else {
        m_buffers = std::move(spare.back());
        spare.pop_back();
    }
}

RasterSurface::~RasterSurface() {
    Flush();
    SpareBuffers<Buffers>().push_back(std::move(m_buffers));
}

RasterSurface::Style RasterSurface::CurrentStyle() const {
    const CPen& pen = CurrentPen();
    const CBrush& brush = CurrentBrush();
    const int width = pen.m_nStyle == PS_NULL ? -1 : pen.m_nWidth; // -1: no line
    return Style{QtRgb(pen.m_colour), width, !brush.m_bNull, QtRgb(brush.m_colour)};
}

void RasterSurface::Flush() {
    Buffers& b = *m_buffers;
    if (b.ops.Empty())
        return;
    constexpr std::size_t kParallelFrom = 2000; // operations; fewer are not worth a thread
    auto runAll = [this, &b](Band band, std::vector<double>& kept) {
        // A local vector: the two passes' scratch vectors share a cache line.
        std::vector<double> scratch = std::move(kept);
        for (const Op& op : b.ops)
            Run(op, band, scratch);
        kept = std::move(scratch);
    };
    if (b.ops.Size() >= kParallelFrom && m_height >= 64 && !m_straightforward) {
        const int middle = BalancedSplit();
        std::thread lower(runAll, Band{middle, m_height}, std::ref(b.crossings[1]));
        runAll(Band{0, middle}, b.crossings[0]);
        lower.join();
    } else {
        runAll(Band{0, m_height}, b.crossings[0]);
    }
    b.ops.Clear();
    b.points.Clear();
}

// The row that parts the operations into two halves of about equal work, judged by where
// each operation lies and how many points and rows it has.
int RasterSurface::BalancedSplit() const {
    std::vector<double>& work = m_buffers->rowWork;
    work.assign(static_cast<std::size_t>(m_height), 0.0);
    double total = 0.0;
    for (const Op& op : m_buffers->ops) {
        // A polygon has its rows in c and d, the other operations in b and d.
        const std::int64_t from = op.kind == Op::Polygon ? op.c : op.b;
        const std::int64_t to = op.d;
        const std::int64_t rows = (to > from ? to - from : from - to) + 1;
        const double w = static_cast<double>(rows) + (op.kind == Op::Polygon ? op.b : 0);
        const auto y =
            static_cast<int>(std::clamp<std::int64_t>(from + (to - from) / 2, 0, m_height - 1));
        work[static_cast<std::size_t>(y)] += w;
        total += w;
    }
    return SplitAtHalfTheWork(work, total);
}

namespace {

// The processor time of the calling thread: what a pass of drawing costs, whether or not the
// thread had to wait for a processor.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

} // namespace

// The same for a run of polygons, judged by every eighth of them, by their rows where the run
// gives them, and corrected by what the work has cost on each row in the last runs of its kind:
// the split only shares out the work, every split gives the same picture.
int RasterSurface::BalancedSplit(const PolygonRun& run) {
    Buffers& b = *m_buffers;
    // The run's kind, its own or the one unused the longest.
    const auto kind = run.points;
    const int slot = b.partings[0].kind == kind   ? 0
                     : b.partings[1].kind == kind ? 1
                                                  : 1 - b.lastParting;
    b.lastParting = slot;
    Buffers::Parting& parting = b.partings[slot];
    const auto height = static_cast<std::size_t>(m_height);
    if (parting.kind != kind || parting.rowCost.size() != height || run.count > 2 * parting.count ||
        parting.count > 2 * run.count)
        parting.rowCost.assign(height, 1.0);
    parting.kind = kind;
    parting.count = run.count;
    std::vector<double>& work = b.rowWork;
    work.assign(height, 0.0);
    for (std::size_t k = 0; k < run.count; k += 8) {
        int top, bottom, count = 4; // a polygon's points, where only its rows are given
        if (run.rows) {
            run.rows(run.source, k, top, bottom);
        } else {
            const CPoint* points = run.points(run.source, k, count);
            if (!points || count <= 0)
                continue;
            RowsOf(points, count, top, bottom);
        }
        const std::int64_t t = top, bt = bottom;
        const double w = static_cast<double>(bt - t + 1 + count);
        const auto y =
            static_cast<int>(std::clamp<std::int64_t>(t + (bt - t) / 2, 0, m_height - 1));
        work[static_cast<std::size_t>(y)] += w;
    }
    double total = 0.0;
    for (std::size_t y = 0; y < height; ++y)
        total += work[y] *= parting.rowCost[y];
    return SplitAtHalfTheWork(work, total);
}

// Notes how the run parted at `row` turned out, from the corrected estimate BalancedSplit
// left in rowWork and the time each half took: the rows above are charged the square root of
// how much more a unit of work cost there than below, and those below relieved of it, so that
// the estimate, so corrected, would have matched both halves' times.
void RasterSurface::NoteParting(int row, double secondsAbove, double secondsBelow) {
    Buffers& b = *m_buffers;
    const std::vector<double>& work = b.rowWork;
    double above = 0.0, below = 0.0;
    for (int y = 0; y < m_height; ++y)
        (y < row ? above : below) += work[static_cast<std::size_t>(y)];
    if (above <= 0.0 || below <= 0.0 || secondsAbove <= 0.0 || secondsBelow <= 0.0)
        return;
    const double step =
        std::sqrt(std::clamp((secondsAbove / above) / (secondsBelow / below), 0.25, 4.0));
    std::vector<double>& cost = b.partings[b.lastParting].rowCost;
    for (int y = 0; y < m_height; ++y) {
        double& c = cost[static_cast<std::size_t>(y)];
        c = std::clamp(y < row ? c * step : c / step, 1.0 / 64, 64.0);
    }
}

int RasterSurface::SplitAtHalfTheWork(const std::vector<double>& work, double total) const {
    double sum = 0.0;
    for (int y = 0; y < m_height; ++y) {
        sum += work[static_cast<std::size_t>(y)];
        if (sum >= total / 2.0)
            return std::clamp(y + 1, 16, m_height - 16);
    }
    return m_height / 2;
}

void RasterSurface::Run(const Op& op, const Band& band, std::vector<double>& scratch) {
    switch (op.kind) {
    case Op::Line:
        Line(band, op.a, op.b, op.c, op.d, false, op.style);
        break;
    case Op::Polygon: {
        // Nothing of the polygon, outline included, lies outside the rows of its points.
        const int reach = std::max(op.style.penWidth, 1);
        if (std::int64_t{op.d} + reach <= band.top || std::int64_t{op.c} - reach >= band.bottom)
            break;
        FillPolygon(band, m_buffers->points.Data() + op.a, op.b, op.c, op.d, op.style, scratch);
        break;
    }
    case Op::Rectangle:
        FillRectangle(band, op.a, op.b, op.c, op.d, op.style);
        break;
    case Op::Ellipse:
        FillEllipse(band, op.a, op.b, op.c, op.d, op.style);
        break;
    }
}

void RasterSurface::DoLineTo(int x0, int y0, int x1, int y1) {
    m_buffers->ops.Append(Op{Op::Line, CurrentStyle(), x0, y0, x1, y1});
}

void RasterSurface::DoPolygon(const CPoint* points, int count) {
    PlainBuffer<CPoint>& all = m_buffers->points;
    const auto first = static_cast<int>(all.Size());
    CPoint* copy = all.Extend(static_cast<std::size_t>(count));
    int top = points[0].y, bottom = top;
    for (int i = 0; i < count; ++i) {
        copy[i] = points[i];
        top = std::min(top, points[i].y);
        bottom = std::max(bottom, points[i].y);
    }
    m_buffers->ops.Append(Op{Op::Polygon, CurrentStyle(), first, count, top, bottom});
}

// A long run is drawn at once, straight from the caller's points, by two threads over their
// own rows, after everything collected before it: no operation is recorded or copied per
// polygon. Each polygon is drawn as DoPolygon's operation would draw it.
void RasterSurface::DoPolygons(const PolygonRun& run) {
    constexpr std::size_t kParallelFrom = 2000; // polygons; fewer go the usual way
    if (m_straightforward || run.count < kParallelFrom || m_height < 64) {
        DrawingSurface::DoPolygons(run);
        return;
    }
    Flush();
    const Style style = CurrentStyle();
    auto draw = [&](Band band, std::vector<double>& kept, double& seconds) {
        const double start = ThreadSeconds();
        std::vector<double> scratch = std::move(kept); // as in Flush
        Style s = style;
        if (run.colours)
            s.fill = true;
        const int reach = std::max(s.penWidth, 1);
        for (std::size_t k = 0; k < run.count; ++k) {
            // The rows from the run where it gives them, so that a polygon of the other band
            // is passed over without its points being read.
            int top, bottom, count = 0;
            const CPoint* points = nullptr;
            if (run.rows) {
                run.rows(run.source, k, top, bottom);
            } else {
                points = run.points(run.source, k, count);
                if (!points || count <= 0)
                    continue;
                RowsOf(points, count, top, bottom);
            }
            if (std::int64_t{bottom} + reach <= band.top ||
                std::int64_t{top} - reach >= band.bottom)
                continue;
            if (!points) {
                points = run.points(run.source, k, count);
                if (!points || count <= 0)
                    continue;
            }
            if (run.colours)
                s.brush = QtRgb(run.colours[k]);
            FillPolygon(band, points, count, top, bottom, s, scratch);
        }
        kept = std::move(scratch);
        seconds = ThreadSeconds() - start;
    };
    Buffers& b = *m_buffers;
    const int middle = BalancedSplit(run);
    double above = 0.0, below = 0.0;
    std::thread lower(draw, Band{middle, m_height}, std::ref(b.crossings[1]), std::ref(below));
    draw(Band{0, middle}, b.crossings[0], above);
    lower.join();
    NoteParting(middle, above, below);
}

// A long run of thin lines is drawn at once by two threads, each taking stretches of chains
// and drawing them over the whole picture: lines of one pen make the same pixels in any order.
// Where both paint a pixel they write the same value, as relaxed atomic stores. One thread
// takes the stretches from the front, the other from the back, until they meet: chains close
// in the run lie close in the picture, and threads on neighbouring stretches, as every other
// stretch each gave, kept taking the picture's cache lines from each other.
void RasterSurface::DoLines(const LineRun& run) {
    constexpr std::size_t kParallelFrom = 2000; // chains; fewer go the usual way
    const Style style = CurrentStyle();
    if (m_straightforward || run.count < kParallelFrom || style.penWidth > 1) {
        DrawingSurface::DoLines(run);
        return;
    }
    if (style.penWidth < 0)
        return;
    Flush();
    const std::uint32_t pen = style.pen;
    const ClipBox box{-kMargin, -kMargin, m_width + kMargin, m_height + kMargin};
    auto paint = [this, pen](int x, int y) {
        std::atomic_ref<std::uint32_t>(m_bits[static_cast<std::ptrdiff_t>(y) * m_stride + x])
            .store(pen, std::memory_order_relaxed);
    };
    auto draw = [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k) {
            int count;
            unsigned ways;
            const CPoint* points = run.points(run.source, k, count, ways);
            if (!points || count <= 0 || ways == 0)
                continue;
            bool inside = true;
            for (int i = 0; i < count; ++i)
                inside = inside && points[i].x >= 0 && points[i].x < m_width && points[i].y >= 0 &&
                         points[i].y < m_height;
            auto line = [&](const CPoint& a, const CPoint& b) {
                if (inside)
                    WalkPixelsBeforeEnd(a.x, a.y, b.x, b.y, paint);
                else
                    WalkThinLine(box, a.x, a.y, b.x, b.y, false, 0, m_height, [&](int x, int y) {
                        if (x >= 0 && y >= 0 && x < m_width && y < m_height)
                            paint(x, y);
                    });
            };
            if (ways & LineRun::kForwards)
                for (int i = 0; i + 1 < count; ++i)
                    line(points[i], points[i + 1]);
            if (ways & LineRun::kBackwards)
                for (int i = count - 1; i > 0; --i)
                    line(points[i], points[i - 1]);
        }
    };
    constexpr std::size_t kStretch = 1024;
    const std::size_t stretches = (run.count + kStretch - 1) / kStretch;
    std::atomic<std::size_t> taken{0};
    auto part = [&](bool fromBack) {
        for (std::size_t mine = 0; taken.fetch_add(1, std::memory_order_relaxed) < stretches;
             ++mine) {
            const std::size_t stretch = fromBack ? stretches - 1 - mine : mine;
            draw(stretch * kStretch, std::min((stretch + 1) * kStretch, run.count));
        }
    };
    std::thread other(part, true);
    part(false);
    other.join();
}

void RasterSurface::DoRectangle(int left, int top, int right, int bottom) {
    m_buffers->ops.Append(Op{Op::Rectangle, CurrentStyle(), left, top, right, bottom});
}

void RasterSurface::DoEllipse(int left, int top, int right, int bottom) {
    m_buffers->ops.Append(Op{Op::Ellipse, CurrentStyle(), left, top, right, bottom});
}

void RasterSurface::ThinLine(const Band& band, int x0, int y0, int x1, int y1, bool lastPixel,
                             std::uint32_t rgb) {
    WalkThinLine({-kMargin, -kMargin, m_width + kMargin, m_height + kMargin}, x0, y0, x1, y1,
                 lastPixel, band.top, band.bottom, [&](int x, int y) { Plot(band, x, y, rgb); });
}

// Pixels whose centres lie within width / 2 of the segment: a round pen.
void RasterSurface::WideLine(const Band& band, double x0, double y0, double x1, double y1,
                             int width, std::uint32_t rgb) {
    const double r = width / 2.0;
    if (!ClipSegment({-kMargin - r, -kMargin - r, m_width + kMargin + r, m_height + kMargin + r},
                     x0, y0, x1, y1))
        return;
    const double dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
    const int xa = std::max(0, PixelOf(std::floor(std::min(x0, x1) - r)));
    const int xb = std::min(m_width - 1, PixelOf(std::ceil(std::max(x0, x1) + r)));
    const int ya = std::max(band.top, PixelOf(std::floor(std::min(y0, y1) - r)));
    const int yb = std::min(band.bottom - 1, PixelOf(std::ceil(std::max(y0, y1) + r)));
    // Pixel centres are at +0.5 from the pixel's corner; the line's points name pixels.
    for (int y = ya; y <= yb; ++y) {
        for (int x = xa; x <= xb; ++x) {
            const double px = x - x0, py = y - y0;
            double t = len2 > 0.0 ? (px * dx + py * dy) / len2 : 0.0;
            t = std::clamp(t, 0.0, 1.0);
            const double ex = px - t * dx, ey = py - t * dy;
            if (ex * ex + ey * ey <= r * r)
                Plot(band, x, y, rgb);
        }
    }
}

void RasterSurface::Line(const Band& band, int x0, int y0, int x1, int y1, bool lastPixel,
                         const Style& s) {
    if (s.penWidth < 0)
        return;
    if (s.penWidth <= 1)
        ThinLine(band, x0, y0, x1, y1, lastPixel, s.pen);
    else
        WideLine(band, x0, y0, x1, y1, s.penWidth, s.pen);
}

void RasterSurface::FillSpan(int y, int x0, int x1, std::uint32_t rgb) {
    x0 = std::max(x0, 0);
    x1 = std::min(x1, m_width);
    if (x0 < x1)
        std::fill(m_bits + static_cast<std::ptrdiff_t>(y) * m_stride + x0,
                  m_bits + static_cast<std::ptrdiff_t>(y) * m_stride + x1, rgb);
}

// The spans of one row between its sorted crossings, taken in pairs: the pixels whose
// centres x + 0.5 lie in [from, to).
void RasterSurface::FillCrossings(int y, const double* xs, std::size_t n, std::uint32_t rgb) {
    for (std::size_t k = 0; k + 1 < n; k += 2) {
        const double from = std::ceil(xs[k] - 0.5);
        const double to = std::ceil(xs[k + 1] - 0.5);
        const double lo = std::max(from, -1.0), hi = std::min(to, m_width + 1.0);
        if (lo < hi)
            FillSpan(y, static_cast<int>(lo), static_cast<int>(hi), rgb);
    }
}

// Where side a-b crosses the centre line of row y (a.y <= y < b.y or b.y <= y < a.y).
static double Crossing(const CPoint& a, const CPoint& b, int y) {
    const double yc = y + 0.5;
    const double t = (yc - a.y) / (static_cast<double>(b.y) - a.y);
    return a.x + t * (static_cast<double>(b.x) - a.x);
}

// Row by row, each row's crossings found among all sides: any polygon.
void RasterSurface::FillRows(const CPoint* points, int count, int rowFirst, int rowLast,
                             std::uint32_t rgb, std::vector<double>& crossings) {
    for (int y = rowFirst; y <= rowLast; ++y) {
        const double yc = y + 0.5;
        crossings.clear();
        for (int i = 0; i < count; ++i) {
            const CPoint& a = points[i];
            const CPoint& b = points[i + 1 < count ? i + 1 : 0];
            if ((a.y < yc) != (b.y < yc))
                crossings.push_back(Crossing(a, b, y));
        }
        std::sort(crossings.begin(), crossings.end());
        FillCrossings(y, crossings.data(), crossings.size(), rgb);
    }
}

namespace {

// std::ceil of a value within the int range, without a call into the library.
inline double CeilInRange(double v) {
    const auto t = static_cast<double>(static_cast<std::int64_t>(v)); // toward zero
    return t < v ? t + 1.0 : t;
}

} // namespace

// The same for a polygon of few rows and at most eight crossings a row (the many small faces
// of a mesh), side by side: each side gives the crossings of just the rows it spans, and the
// spans are those of FillCrossings. False, with nothing drawn, for a polygon that does not
// fit; never for one of at most eight points and 32 rows, as a side crosses a row's centre
// line at most once.
bool RasterSurface::FillSmallPolygon(const CPoint* points, int count, int rowFirst, int rowLast,
                                     std::uint32_t rgb) {
    constexpr int kRows = 32, kPerRow = 8;
    if (static_cast<std::int64_t>(rowLast) - rowFirst >= kRows)
        return false;
    double xs[kRows][kPerRow];
    int found[kRows];
    std::fill(found, found + (rowLast - rowFirst + 1), 0);
    for (int i = 0; i < count; ++i) {
        const CPoint& a = points[i];
        const CPoint& b = points[i + 1 < count ? i + 1 : 0];
        // A side crosses row y's centre line when the lower of its ends is at or above y and
        // the other below it.
        const int from = std::max(std::min(a.y, b.y), rowFirst);
        const int to = static_cast<int>(
            std::min<std::int64_t>(static_cast<std::int64_t>(std::max(a.y, b.y)) - 1, rowLast));
        for (int y = from; y <= to; ++y) {
            int& n = found[y - rowFirst];
            if (n == kPerRow)
                return false;
            xs[y - rowFirst][n++] = Crossing(a, b, y);
        }
    }
    for (int y = rowFirst; y <= rowLast; ++y) {
        double* row = xs[y - rowFirst];
        const int n = found[y - rowFirst];
        for (int k = 1; k < n; ++k) // the few crossings in order
            for (int j = k; j > 0 && row[j] < row[j - 1]; --j)
                std::swap(row[j], row[j - 1]);
        // A crossing lies between two int coordinates, so its ceiling is an int too.
        std::uint32_t* line = m_bits + static_cast<std::ptrdiff_t>(y) * m_stride;
        const double width = m_width;
        for (int k = 0; k + 1 < n; k += 2) {
            const auto from = static_cast<int>(std::clamp(CeilInRange(row[k] - 0.5), 0.0, width));
            const auto to = static_cast<int>(std::clamp(CeilInRange(row[k + 1] - 0.5), 0.0, width));
            if (from < to)
                std::fill(line + from, line + to, rgb);
        }
    }
    return true;
}

// FillSmallPolygon for a polygon whose points lie on rows `row` and `row` + 1 only (two in
// five faces of a large mesh), in integers: a side from one row to the other crosses the
// centre line halfway, at (a.x + b.x) / 2 exactly, and the first pixel whose centre lies at or
// after it is floor((a.x + b.x) / 2). False, with nothing drawn, for more than kMost points.
bool RasterSurface::FillOneRow(const CPoint* points, int count, int row, std::uint32_t rgb) {
    constexpr int kMost = 16;
    // Every side's sum is written and kept only where the side changes rows: whether it does
    // is a toss-up from side to side, which a branch would mispredict.
    if (count > kMost)
        return false;
    std::int64_t sums[kMost];
    int n = 0;
    for (int i = 0; i < count; ++i) {
        const CPoint& a = points[i];
        const CPoint& b = points[i + 1 < count ? i + 1 : 0];
        sums[n] = std::int64_t{a.x} + b.x;
        n += a.y != b.y;
    }
    for (int k = 1; k < n; ++k) // the few crossings in order
        for (int j = k; j > 0 && sums[j] < sums[j - 1]; --j)
            std::swap(sums[j], sums[j - 1]);
    std::uint32_t* const line = m_bits + static_cast<std::ptrdiff_t>(row) * m_stride;
    const std::int64_t width = m_width;
    for (int k = 0; k + 1 < n; k += 2) {
        // Halved by a shift: rounded down, also below zero.
        const auto from = static_cast<int>(std::clamp<std::int64_t>(sums[k] >> 1, 0, width));
        const auto to = static_cast<int>(std::clamp<std::int64_t>(sums[k + 1] >> 1, 0, width));
        if (from < to)
            std::fill(line + from, line + to, rgb);
    }
    return true;
}

void RasterSurface::FillPolygon(const Band& band, const CPoint* points, int count, int ymin,
                                int ymax, const Style& s, std::vector<double>& crossings) {
    // A polygon closed by its first point again, as a face's chain of sides is, draws the same
    // without it: a side of no length crosses no row's centre line, and paints no pixel that
    // the side from the first point does not (a wide pen's dot there is that side's round end).
    if (!m_straightforward && count > 3 && points[count - 1].x == points[0].x &&
        points[count - 1].y == points[0].y)
        --count;
    if (s.fill && count >= 3) {
        // Rows whose centre line y + 0.5 lies strictly between the lowest and highest corner.
        const int rowFirst = std::max(ymin, band.top);
        const int rowLast = std::min(ymax, band.bottom) - 1;
        if (rowFirst <= rowLast) {
            const bool drawn = !m_straightforward &&
                               (std::int64_t{ymax} - ymin == 1
                                    ? FillOneRow(points, count, ymin, s.brush)
                                    : FillSmallPolygon(points, count, rowFirst, rowLast, s.brush));
            if (!drawn)
                FillRows(points, count, rowFirst, rowLast, s.brush, crossings);
        }
    }
    // The outline closes back to the first point; every corner is painted by the side that
    // starts there. A thin one inside the picture and the band's rows (most faces of a large
    // mesh) needs no clipping or bounds checks.
    bool inside = !m_straightforward && s.penWidth >= 0 && s.penWidth <= 1 && ymin >= band.top &&
                  ymax < band.bottom;
    int xmin = inside ? points[0].x : 0, xmax = xmin;
    for (int i = 0; i < count && inside; ++i) {
        inside = points[i].x >= 0 && points[i].x < m_width;
        xmin = std::min(xmin, points[i].x);
        xmax = std::max(xmax, points[i].x);
    }
    if (inside && ymin == ymax) {
        // All on one row (half the faces of a large mesh): the sides walk that row from each
        // point to just before the next and back round to the first, which paints every pixel
        // from the leftmost point to the rightmost, or none where all points are one.
        if (xmin < xmax)
            std::fill(m_bits + static_cast<std::ptrdiff_t>(ymin) * m_stride + xmin,
                      m_bits + static_cast<std::ptrdiff_t>(ymin) * m_stride + xmax + 1, s.pen);
        return;
    }
    if (inside) {
        // The pixels of WalkThinLine, walked here rather than through a call: most sides of a
        // mesh paint a pixel or two.
        std::uint32_t* const bits = m_bits;
        const std::ptrdiff_t stride = m_stride;
        const std::uint32_t pen = s.pen;
        auto plot = [=](int x, int y) { bits[static_cast<std::ptrdiff_t>(y) * stride + x] = pen; };
        for (int i = 0; i < count; ++i) {
            const CPoint& a = points[i];
            const CPoint& b = points[i + 1 < count ? i + 1 : 0];
            WalkPixelsBeforeEnd(a.x, a.y, b.x, b.y, plot);
        }
        return;
    }
    for (int i = 0; i < count; ++i) {
        const CPoint& a = points[i];
        const CPoint& b = points[i + 1 < count ? i + 1 : 0];
        Line(band, a.x, a.y, b.x, b.y, false, s);
    }
}

void RasterSurface::FillRectangle(const Band& band, int left, int top, int right, int bottom,
                                  const Style& s) {
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
    if (s.fill)
        for (int y = std::max(top, band.top); y < std::min(bottom, band.bottom); ++y)
            FillSpan(y, left, right, s.brush);
    if (right - left < 1 || bottom - top < 1)
        return;
    const int r = right - 1, b = bottom - 1; // the box excludes its right and bottom edge
    Line(band, left, top, r, top, true, s);
    Line(band, r, top, r, b, true, s);
    Line(band, r, b, left, b, true, s);
    Line(band, left, b, left, top, true, s);
}

// The ellipse inscribed in the box [left, right) x [top, bottom): inside in the brush, the
// pixels whose centres lie within half the pen's width of the curve in the pen.
void RasterSurface::FillEllipse(const Band& band, int left, int top, int right, int bottom,
                                const Style& s) {
    const double l = std::min(left, right), r = std::max(left, right);
    const double t = std::min(top, bottom), b = std::max(top, bottom);
    const double cx = (l + r) / 2.0, cy = (t + b) / 2.0; // pixel-edge coordinates
    const double rx = (r - l) / 2.0, ry = (b - t) / 2.0;
    if (rx <= 0.0 || ry <= 0.0)
        return;
    const double half = std::max(s.penWidth, 1) / 2.0;
    const int xa = std::max(0, PixelOf(std::floor(l - half)));
    const int xb = std::min(m_width - 1, PixelOf(std::ceil(r + half)));
    const int ya = std::max(band.top, PixelOf(std::floor(t - half)));
    const int yb = std::min(band.bottom - 1, PixelOf(std::ceil(b + half)));
    // The curve sits half a pixel inside the box, through the centres of its edge pixels.
    const double ex = std::max(rx - 0.5, 0.5), ey = std::max(ry - 0.5, 0.5);
    for (int y = ya; y <= yb; ++y) {
        const double dy = y + 0.5 - cy;
        for (int x = xa; x <= xb; ++x) {
            const double dx = x + 0.5 - cx;
            const double rho = std::sqrt((dx * dx) / (ex * ex) + (dy * dy) / (ey * ey));
            // Distance to the curve, approximately, in pixels along the radius.
            const double dist =
                std::fabs(rho - 1.0) * std::sqrt(dx * dx + dy * dy) / std::max(rho, 1e-9);
            if (dist <= half)
                Plot(band, x, y, s.pen);
            else if (s.fill && rho < 1.0)
                Plot(band, x, y, s.brush);
        }
    }
}

void RasterSurface::DoTextOut(int x, int y, const std::string& utf8Text) {
    Flush(); // text lies over everything drawn before it
    DrawImageText(m_image, x, y, utf8Text, TextColour(), BkMode() == OPAQUE);
}
