// The SVG writer: one element per drawing operation, with the pen and brush it was drawn with.
#include "surface/SvgSurface.h"

#include <gtest/gtest.h>

TEST(SvgSurface, ElementsForEachOperation) {
    SvgSurface svg(7, 5);
    CPen red(PS_SOLID, 2, RGB(255, 0, 0));
    CBrush blue(RGB(0, 0, 255));
    CBrush none;
    none.CreateStockObject(NULL_BRUSH);
    svg.Rectangle(0, 0, 7, 5);
    CPen* old = svg.SelectObject(&red);
    svg.MoveTo(1, 2);
    svg.MoveTo(3, 4); // a MoveTo with no LineTo after it draws nothing
    svg.LineTo(5, 6);
    svg.LineTo(-7, 8);
    svg.SelectObject(old); // the polyline keeps the red pen it was drawn with
    svg.MoveTo(0, 0);
    svg.LineTo(1, 1);
    CBrush* oldBrush = svg.SelectObject(&blue);
    const CPoint points[3] = {{1, 1}, {4, 1}, {2, 3}};
    svg.Polygon(points, 3);
    svg.SelectObject(&none);
    svg.Ellipse(-4, 1, 5, 8);
    svg.SelectObject(oldBrush);
    svg.SetTextColor(RGB(0, 255, 0));
    svg.TextOut(5, 5, "a<b & \"vzdialenosť\"");
    EXPECT_EQ(
        svg.Document(),
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"7\" height=\"5\" viewBox=\"0 0 7 5\">\n"
        "<rect x=\"0\" y=\"0\" width=\"7\" height=\"5\" fill=\"#ffffff\" stroke=\"#000000\" "
        "stroke-width=\"1\"/>\n"
        "<polyline points=\"3,4 5,6 -7,8\" fill=\"none\" stroke=\"#ff0000\" stroke-width=\"2\"/>\n"
        "<polyline points=\"0,0 1,1\" fill=\"none\" stroke=\"#000000\" stroke-width=\"1\"/>\n"
        "<polygon points=\"1,1 4,1 2,3\" fill=\"#0000ff\" stroke=\"#000000\" stroke-width=\"1\" "
        "fill-rule=\"evenodd\"/>\n"
        "<ellipse cx=\"0.5\" cy=\"4.5\" rx=\"4.5\" ry=\"3.5\" fill=\"none\" stroke=\"#000000\" "
        "stroke-width=\"1\"/>\n"
        "<text x=\"5\" y=\"5\" fill=\"#00ff00\" dominant-baseline=\"text-before-edge\">"
        "a&lt;b &amp; &quot;vzdialenosť&quot;</text>\n"
        "</svg>\n");
}
