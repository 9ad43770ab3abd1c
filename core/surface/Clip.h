// Clipping of segments to a box, and the pixel walk of thin lines, shared by the raster
// backends: the projections can put points anywhere in the 32-bit range, far beyond what a
// pixel walk or a painter can take.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>

struct ClipBox {
    double x0, y0, x1, y1;
};

// Liang-Barsky clipping of the segment a-b to `box`; false when nothing of it is inside.
inline bool ClipSegment(const ClipBox& box, double& ax, double& ay, double& bx, double& by) {
    double t0 = 0.0, t1 = 1.0;
    const double dx = bx - ax, dy = by - ay;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {ax - box.x0, box.x1 - ax, ay - box.y0, box.y1 - ay};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    const double nax = ax + t0 * dx, nay = ay + t0 * dy;
    bx = ax + t1 * dx;
    by = ay + t1 * dy;
    ax = nax;
    ay = nay;
    return true;
}

// The pixel walk itself, from (cx, cy) to (ex, ey), the end pixel only when `paintEnd`.
template <class Plot> void WalkPixels(int cx, int cy, int ex, int ey, bool paintEnd, Plot&& plot) {
    const int dx = std::abs(ex - cx), dy = -std::abs(ey - cy);
    const int stepX = cx < ex ? 1 : -1, stepY = cy < ey ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        const bool atEnd = cx == ex && cy == ey;
        if (atEnd && !paintEnd)
            break;
        plot(cx, cy);
        if (atEnd)
            break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            cx += stepX;
        }
        if (e2 <= dx) {
            err += dx;
            cy += stepY;
        }
    }
}

// WalkPixels without the end pixel. Most sides of a large mesh are a step or two long: a walk
// of one step paints its start alone, one of none nothing.
template <class Plot> void WalkPixelsBeforeEnd(int cx, int cy, int ex, int ey, Plot&& plot) {
    const unsigned sx = static_cast<unsigned>(ex - cx) + 1u;
    const unsigned sy = static_cast<unsigned>(ey - cy) + 1u;
    if (sx <= 2u && sy <= 2u) {
        if (sx != 1u || sy != 1u)
            plot(cx, cy);
        return;
    }
    WalkPixels(cx, cy, ex, ey, false, plot);
}

// The pixels of a one-pixel line from (x0, y0) to (x1, y1) as the device paints them: its end
// pixel only when `lastPixel` or when the end was cut off. A line that leaves `box` is clipped
// to it first, so the walk never goes far outside; a line with no row in [rowTop, rowBottom)
// is not walked. `plot(x, y)` gets every pixel and checks its bounds itself.
template <class Plot>
void WalkThinLine(const ClipBox& box, int x0, int y0, int x1, int y1, bool lastPixel, int rowTop,
                  int rowBottom, Plot&& plot) {
    int cx = x0, cy = y0, ex = x1, ey = y1;
    bool endClipped = false;
    const auto outside = [&](int x, int y) {
        return x < box.x0 || y < box.y0 || x > box.x1 || y > box.y1;
    };
    if (outside(x0, y0) || outside(x1, y1)) {
        double ax = x0, ay = y0, bx = x1, by = y1;
        if (!ClipSegment(box, ax, ay, bx, by))
            return;
        endClipped = (bx != x1 || by != y1);
        cx = static_cast<int>(std::lround(ax));
        cy = static_cast<int>(std::lround(ay));
        ex = static_cast<int>(std::lround(bx));
        ey = static_cast<int>(std::lround(by));
    }
    if (std::max(cy, ey) < rowTop || std::min(cy, ey) >= rowBottom)
        return;
    WalkPixels(cx, cy, ex, ey, lastPixel || endClipped, plot);
}
