// Clipping of segments to a box, shared by the raster backends: the projections can put
// points anywhere in the 32-bit range, far beyond what a pixel walk or a painter can take.
#pragma once

#include <algorithm>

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
