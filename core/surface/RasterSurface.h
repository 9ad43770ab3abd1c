// Our own raster surface over a Qt image: the window's frames and PNG output. Every pixel is
// decided here (only text goes through the toolkit's painter), so a frame is the same on
// every machine and fast: polygons are filled scanline by scanline with the alternate rule.
#pragma once

#include "surface/DrawingSurface.h"
#include "surface/PlainBuffer.h"

#include <QImage>

#include <cstdint>
#include <memory>
#include <vector>

// 0x00BBGGRR to Qt's 0xAARRGGBB, opaque.
unsigned QtRgb(COLORREF c);

// Text with its top left at (x, y), through the toolkit's painter (the surface's default font);
// an opaque background is white.
void DrawImageText(QImage& image, int x, int y, const std::string& utf8Text, COLORREF colour,
                   bool opaque);

// Drawing operations are collected and carried out in order when text is drawn, on Flush and
// when the surface ends; a long list is carried out by two threads, each writing its own half
// of the rows. Every pixel still ends as the last operation that covers it leaves it.
class RasterSurface : public DrawingSurface {
public:
    // Draws on `image` (kept by the caller, format RGB32), which must outlive the surface.
    // `straightforward` draws every operation the plain way on one thread, the picture the
    // faster ways are checked against.
    explicit RasterSurface(QImage& image, bool straightforward = false);
    ~RasterSurface() override;

    // Carries out every operation drawn so far.
    void Flush();

private:
    struct Style {
        std::uint32_t pen;
        int penWidth;
        bool fill;
        std::uint32_t brush;
    };
    struct Op {
        enum Kind : std::uint8_t { Line, Polygon, Rectangle, Ellipse } kind;
        Style style;
        int a, b, c, d; // line ends or box; for a polygon: first point, count, rows it spans
    };
    // The rows one pass writes: [top, bottom).
    struct Band {
        int top, bottom;
    };

    void DoLineTo(int x0, int y0, int x1, int y1) override;
    void DoPolygon(const CPoint* points, int count) override;
    void DoPolygons(const PolygonRun& run) override;
    void DoLines(const LineRun& run) override;
    bool DoOutlinesAreLines() const override { return !m_straightforward; }
    void DoEllipse(int left, int top, int right, int bottom) override;
    void DoRectangle(int left, int top, int right, int bottom) override;
    void DoTextOut(int x, int y, const std::string& utf8Text) override;
    QImage* DoPixels() override {
        Flush();
        return &m_image;
    }

    Style CurrentStyle() const;
    int BalancedSplit() const;
    int BalancedSplit(const PolygonRun& run);
    void NoteParting(int row, double secondsAbove, double secondsBelow);
    // The row that halves `work` (over all rows, `total`).
    int SplitAtHalfTheWork(const std::vector<double>& work, double total) const;
    void Run(const Op& op, const Band& band, std::vector<double>& scratch);
    void Line(const Band& band, int x0, int y0, int x1, int y1, bool lastPixel, const Style& s);
    void ThinLine(const Band& band, int x0, int y0, int x1, int y1, bool lastPixel,
                  std::uint32_t rgb);
    void WideLine(const Band& band, double x0, double y0, double x1, double y1, int width,
                  std::uint32_t rgb);
    // `ymin` and `ymax`: the lowest and highest row of the points.
    void FillPolygon(const Band& band, const CPoint* points, int count, int ymin, int ymax,
                     const Style& s, std::vector<double>& crossings);
    void FillRows(const CPoint* points, int count, int rowFirst, int rowLast, std::uint32_t rgb,
                  std::vector<double>& crossings);
    bool FillOneRow(const CPoint* points, int count, int row, std::uint32_t rgb);
    bool FillSmallPolygon(const CPoint* points, int count, int rowFirst, int rowLast,
                          std::uint32_t rgb);
    void FillCrossings(int y, const double* xs, std::size_t n, std::uint32_t rgb);
    void FillRectangle(const Band& band, int left, int top, int right, int bottom, const Style& s);
    void FillEllipse(const Band& band, int left, int top, int right, int bottom, const Style& s);
    void FillSpan(int y, int x0, int x1, std::uint32_t rgb); // [x0, x1), y inside the band
    void Plot(const Band& band, int x, int y, std::uint32_t rgb) {
        if (x >= 0 && y >= band.top && x < m_width && y < band.bottom)
            m_bits[static_cast<std::ptrdiff_t>(y) * m_stride + x] = rgb;
    }

    // The collected operations. Their storage outlives the surface and serves the next one,
    // so drawing a frame does not go to the system for fresh memory.
    struct Buffers {
        PlainBuffer<Op> ops;
        PlainBuffer<CPoint> points;       // the polygons' points
        std::vector<double> crossings[2]; // scratch of the polygon fill, per pass
        std::vector<double> rowWork;      // where the work lies, for parting it
        // What a unit of estimated work has cost on each row, learnt from how the last runs
        // of one kind (by where their points come from) parted. Frames drawn one after
        // another are much alike, so the next run's estimate is corrected by it: by the
        // estimate alone, one half took up to twice as long as the other. A frame of another
        // kind in between, such as a linear one between two curved ones, keeps its own.
        struct Parting {
            decltype(PolygonRun::points) kind = nullptr;
            std::size_t count = 0;
            std::vector<double> rowCost;
        } partings[2];
        int lastParting = 0; // the one most recently used
    };

    QImage& m_image;
    bool m_straightforward;
    std::uint32_t* m_bits;
    std::ptrdiff_t m_stride; // pixels per row
    int m_width, m_height;
    std::unique_ptr<Buffers> m_buffers;
};
