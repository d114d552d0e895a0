// The pen-and-port layer: its colour and rectangle conversions, the pixels its pens,
// frames, arcs and recorded polygons paint, and the numbers it makes safe.
#include "ruv/qd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "ruv/jbox.h"
#include "ruv/object.h"
#include "surface_pixels.h"

using namespace ruvtest;

namespace {

// Checks the conversions on plain values, and the painting by drawing on a 24 by 24 canvas and
// reading single pixels and pen state back. Port joins a canvas to the pen state that draws on it,
// and a test or table case that paints builds its own, so pen place, size and colours never pass
// from one to the next. The canvas must stay declared before the pen state, because members are
// built in that order and qd_new takes the canvas's context; the destructor frees the pen state
// while the canvas still exists. Copying is ruled out because two copies would free the same pen
// state.
struct Port {
    Port() : canvas(24, 24), qd(qd_new(canvas.g)) {}
    ~Port() { object_free(qd); }
    Port(const Port &) = delete;
    Port &operator=(const Port &) = delete;

    Canvas canvas;
    t_qd *qd;
};

Rect make_rect(int left, int top, int right, int bottom)
{
    Rect r;
    qd_SetRect(&r, left, top, right, bottom);
    return r;
}

TEST(Qd, ConvertsColoursBothWays)
{
    struct Case {
        RGBColor c;
        double red, green, blue;
    };
    // A channel is divided by 65535, not 65536, so a full channel gives exactly 1 and 32768 gives
    // 0.50000763.
    const Case cases[] = {{{65535, 32768, 0}, 1.0, 0.50000763, 0.0},
                          {{0, 1, 65534}, 0.0, 1.0 / 65535, 65534.0 / 65535},
                          {{4660, 22136, 39612}, 4660.0 / 65535, 22136.0 / 65535, 39612.0 / 65535}};
    for (const Case &c : cases) {
        jrgba j;
        qd_RGBColorToJRGBA(&c.c, &j);
        EXPECT_NEAR(j.red, c.red, 1e-8);
        EXPECT_NEAR(j.green, c.green, 1e-8);
        EXPECT_NEAR(j.blue, c.blue, 1e-8);
        EXPECT_EQ(j.alpha, 1.0);
        // Starting from 1, 1, 1 shows up a conversion that writes nothing. The way back has to be
        // exact, so 1 / 65535 must return as 1 and not as 0.
        RGBColor back{1, 1, 1};
        qd_JRGBAToRGBColor(&j, &back);
        EXPECT_EQ(back.red, c.c.red);
        EXPECT_EQ(back.green, c.c.green);
        EXPECT_EQ(back.blue, c.c.blue);
    }
    // Out of range and non-finite channels stay inside 16 bits.
    const jrgba wild{2.0, -1.0, std::numeric_limits<double>::quiet_NaN(), 1};
    // 2.0 is held to 65535 and -1.0 to 0. The NaN needs its own care, as converting it to an
    // integer is undefined in C++; it comes out as 0.
    RGBColor out;
    qd_JRGBAToRGBColor(&wild, &out);
    EXPECT_EQ(out.red, 65535);
    EXPECT_EQ(out.green, 0);
    EXPECT_EQ(out.blue, 0);

    Port p;
    const RGBColor orange{65535, 32768, 0};
    qd_RGBForeColor(p.qd, &orange);
    RGBColor fore;
    qd_GetForeColor(p.qd, &fore);
    EXPECT_EQ(fore.green, 32768);
    // Painting shows that the colour reached the context and not just the pen state; 32768 of
    // 65535 is 128 of 255.
    jgraphics_paint(p.canvas.g);
    EXPECT_TRUE(pixel_near(p.canvas.surface, 3, 3, Argb{255, 255, 128, 0}));

    // Box colour indexes outside 1 to 16 give the first colour.
    jrgba first, seventeen;
    qd_BoxcolorIndexForeColor(p.qd, 1);
    qd_GetForeJColor(p.qd, &first);
    qd_BoxcolorIndexForeColor(p.qd, 17);
    qd_GetForeJColor(p.qd, &seventeen);
    EXPECT_EQ(first.red, seventeen.red);
    EXPECT_EQ(first.blue, seventeen.blue);
}

TEST(Qd, ConvertsRectangles)
{
    Rect r;
    const rect t{1.9, 2.9, 3.5, 4.5};
    // The edges are added first and truncated afterwards: right is 1.9 + 3.5 = 5.4, so 5, where
    // truncating the parts first would give 1 + 3 = 4.
    qd_TRectToRect(&t, &r);
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.top, 2);
    EXPECT_EQ(r.bottom, 7);
    EXPECT_EQ(r.right, 5);
    // This variant drops the position and keeps the truncated size, 3 by 4.
    qd_TRectToRectZero(&t, &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 3);
    EXPECT_EQ(r.bottom, 4);
    const rect negative{-1.5, -0.5, 1.0, 1.0};
    // Truncation goes towards zero, so -1.5 becomes -1 and not -2.
    qd_TRectToRect(&negative, &r);
    EXPECT_EQ(r.left, -1);
    EXPECT_EQ(r.top, 0);

    r = make_rect(10, 20, 30, 60);
    // The inset gives 12, 25, 28, 55 and the offset 11, 26, 27, 56, which is a width of 16 and a
    // height of 30.
    qd_InsetRect(&r, 2, 5);
    qd_OffsetRect(&r, -1, 1);
    rect back;
    qd_RectToTRect(&r, &back);
    const rect want{11, 26, 16, 30};
    EXPECT_TRUE(qd_EqualTRect(&back, &want));
    qd_InsetTRect(&back, 0.5, 1);
    qd_OffsetTRect(&back, 1, 1);
    const rect inset{12.5, 28, 15, 28};
    EXPECT_TRUE(qd_EqualTRect(&back, &inset));
    EXPECT_FALSE(qd_EqualTRect(&back, &want));

    struct Point {
        double h, v;
        long inside;
    };
    const rect box{0, 0, 10, 5};
    // All four edges count as inside, even the far corner (10, 5), unlike painted rectangles,
    // which stop short of right and bottom.
    const Point points[] = {{0, 0, 1},     {10, 5, 1},    {10, 0, 1}, {5, 5, 1},
                            {10.01, 2, 0}, {-0.01, 2, 0}, {3, 5.5, 0}};
    for (const Point &pt : points)
        EXPECT_EQ(qd_TPtInTRect(&box, pt.h, pt.v), pt.inside) << pt.h << "," << pt.v;
}

TEST(Qd, PenLinesHangBelowAndRightOfTheCoordinates)
{
    Port p;
    qd_PenSize(p.qd, 2, 2);
    qd_MoveTo(p.qd, 0, 0);
    // The pen ends on the coordinates given, although the stroke itself is shifted by half the pen
    // size.
    qd_LineTo(p.qd, 10, 0);
    double h = 0, v = 0;
    qd_GetPenLoc(p.qd, &h, &v);
    EXPECT_EQ(h, 10);
    EXPECT_EQ(v, 0);
    // Stroked from (1, 1) to (11, 1), 2 wide, square caps: x 0 to 12, y 0 to 2.
    struct Pixel {
        int x, y;
        Argb want;
    };
    const Pixel pixels[] = {{0, 0, kBlack}, {11, 1, kBlack}, {12, 0, kClear}, {5, 2, kClear}, {6, 1, kBlack}};
    for (const Pixel &px : pixels) EXPECT_TRUE(pixel_near(p.canvas.surface, px.x, px.y, px.want));
    EXPECT_EQ(jgraphics_get_line_cap(p.canvas.g), JGRAPHICS_LINE_CAP_SQUARE);
    // This line is relative, from (10, 0) to (15, 5), and being slanted it switches the cap from
    // square to round.
    qd_Line(p.qd, 5, 5);
    EXPECT_EQ(jgraphics_get_line_cap(p.canvas.g), JGRAPHICS_LINE_CAP_ROUND);
    qd_GetPenLoc(p.qd, &h, &v);
    EXPECT_EQ(h, 15);
    EXPECT_EQ(v, 5);
}

TEST(Qd, PaintsFramesArcsAndErases)
{
    struct Pixel {
        int x, y;
        Argb want;
    };
    struct Case {
        const char *what;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*draw)(t_qd *);
        std::vector<Pixel> pixels;
    };
    const Case cases[] = {
        {"a quarter from 12 to 3 o'clock",
         [](t_qd *q) {
             const Rect r = make_rect(0, 0, 20, 20);
             // Angles are degrees clockwise from 12 o'clock. The circle's centre is (10, 10), and
             // the probes take one point in each quarter.
             qd_PaintArc(q, &r, 0, 90);
         },
         {{15, 5, kBlack}, {5, 5, kClear}, {15, 15, kClear}, {5, 15, kClear}}},
        {"a negative quarter: the other three quarters, clockwise from 12 o'clock",
         [](t_qd *q) {
             const Rect r = make_rect(0, 0, 20, 20);
             qd_PaintArc(q, &r, 0, -90);
         },
         {{15, 5, kBlack}, {15, 15, kBlack}, {5, 15, kBlack}, {5, 5, kClear}}},
        {"a frame of pen 2",
         [](t_qd *q) {
             qd_PenSize(q, 2, 2);
             const Rect r = make_rect(2, 2, 12, 12);
             // The frame lies wholly inside the rectangle: columns 2 and 3 on the left, 10 and 11
             // on the right, so 4 and 12 stay clear.
             qd_FrameRect(q, &r);
         },
         {{2, 2, kBlack}, {3, 7, kBlack}, {11, 7, kBlack}, {4, 7, kClear}, {7, 7, kClear}, {12, 7, kClear}}},
        {"a painted rectangle",
         [](t_qd *q) {
             const Rect r = make_rect(4, 4, 8, 6);
             qd_PaintRect(q, &r);
         },
         {{4, 4, kBlack}, {7, 5, kBlack}, {8, 5, kClear}, {5, 6, kClear}}},
        {"erased in the background colour, painting on in the foreground",
         [](t_qd *q) {
             const RGBColor white{65535, 65535, 65535};
             qd_RGBBackColor(q, &white);
             Rect r = make_rect(0, 0, 10, 10);
             // Erasing must not leave the background colour as the source, or the rectangle
             // painted next would come out white.
             qd_EraseRect(q, &r);
             r = make_rect(0, 0, 4, 4);
             qd_PaintRect(q, &r);
         },
         {{8, 8, kWhite}, {2, 2, kBlack}}},
        {"an oval",
         [](t_qd *q) {
             const Rect r = make_rect(0, 0, 20, 10);
             qd_PaintOval(q, &r);
         },
         {{10, 5, kBlack}, {1, 1, kClear}}},
        {"a round rectangle",
         [](t_qd *q) {
             const Rect r = make_rect(0, 0, 20, 20);
             qd_PaintRoundRect(q, &r, 10, 10);
         },
         {{10, 10, kBlack}, {0, 0, kClear}, {19, 10, kBlack}}},
    };
    for (const Case &c : cases) {
        Port p;
        c.draw(p.qd);
        for (const Pixel &px : c.pixels)
            EXPECT_TRUE(pixel_near(p.canvas.surface, px.x, px.y, px.want, 40)) << c.what;
    }
}

TEST(Qd, RecordsPolygonsAndRegionsFromPenMoves)
{
    Port p;
    qd_OpenPoly(p.qd);
    qd_MoveTo(p.qd, 0, 0);
    qd_LineTo(p.qd, 20, 0);
    qd_LineTo(p.qd, 0, 20);
    // Nothing is painted while recording.
    EXPECT_TRUE(pixel_near(p.canvas.surface, 5, 0, kClear));
    // Closing ends the recording and hands the path to the caller, who gives it back with
    // qd_KillPoly. A second close has nothing to return and gives null.
    t_jpath *poly = qd_ClosePoly(p.qd);
    ASSERT_NE(poly, nullptr);
    EXPECT_EQ(qd_ClosePoly(p.qd), nullptr);
    // The triangle's slanted side is x + y = 20, so (4, 4) lies inside and (16, 16) outside.
    qd_PaintPoly(p.qd, poly);
    EXPECT_TRUE(pixel_near(p.canvas.surface, 4, 4, kBlack));
    EXPECT_TRUE(pixel_near(p.canvas.surface, 16, 16, kClear));
    qd_KillPoly(p.qd, poly);

    qd_OpenRgn(p.qd);
    // Closing the wrong kind returns null and leaves the region open, so the moves below still
    // land in it.
    EXPECT_EQ(qd_ClosePoly(p.qd), nullptr);
    qd_OpenPoly(p.qd);  // recording goes on as a region
    qd_MoveTo(p.qd, 22, 0);
    qd_LineTo(p.qd, 24, 0);
    qd_LineTo(p.qd, 24, 24);
    t_jpath *region = qd_CloseRgn(p.qd);
    ASSERT_NE(region, nullptr);
    // At y 10 the slanted side is at 22 + 2 × 10 / 24 = 22.83, so pixel 23 lies within this narrow
    // region.
    qd_PaintRgn(p.qd, region);
    EXPECT_TRUE(pixel_near(p.canvas.surface, 23, 10, kBlack, 60));
    qd_DisposeRgn(p.qd, region);
}

TEST(Qd, SetsAndReadsPixelsAndIgnoresNumbersItCannotDraw)
{
    Port p;
    const RGBColor c{65535, 0, 32768};
    qd_SetCPixel(p.canvas.surface, 3, 4, &c);
    RGBColor got{0, 0, 0};
    // Fractions are dropped, so (3.9, 4.2) reads the pixel written at (3, 4).
    qd_GetCPixel(p.canvas.surface, 3.9, 4.2, &got);
    EXPECT_EQ(got.red, 65535);
    EXPECT_EQ(got.green, 0);
    // The surface keeps 8 bits a channel, in steps of 257 of the 16 bit range; 32768 falls between
    // 127 and 128 and comes back up to 129 away.
    EXPECT_NEAR(got.blue, 32768, 200);

    const double inf = std::numeric_limits<double>::infinity();
    qd_MoveTo(p.qd, inf, std::nan(""));
    double h = 1, v = 1;
    qd_GetPenLoc(p.qd, &h, &v);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(v, 0);
    // 1e308 * 10 overflows to infinity, so neither size is finite and nothing is painted.
    const rect huge{0, 0, inf, 1e308 * 10};
    qd_PaintTRect(p.qd, &huge);
    EXPECT_TRUE(pixel_near(p.canvas.surface, 10, 10, kClear));

    t_qd *copy = qd_new(nullptr);
    qd_PenSize(p.qd, 3, 3);
    // The pen size is copied but the context is not, so the copy still has none until
    // qd_initialize attaches one and sets the pen back to 1.
    qd_copystate(copy, p.qd);
    EXPECT_EQ(copy->pensize_h, 3);
    EXPECT_EQ(copy->g, nullptr);
    qd_initialize(copy, p.canvas.g);
    EXPECT_EQ(copy->pensize_h, 1);
    EXPECT_EQ(copy->g, p.canvas.g);
    object_free(copy);
}

}  // namespace
