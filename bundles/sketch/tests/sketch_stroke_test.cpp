// Strokes: the spline module's samples (counts, ends, span junctions, closed curves of
// few points), and line and basic2d strokes as the surface shows them.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "sketch_test_support.h"
#include "spline_curve.h"

namespace {

using namespace sketchtest;

// Owns a curve of two dimensions, of which only the first varies. The destructor frees the curve,
// so a test has to free only its results.
struct Curve {
    spline_curve *c;
    Curve(long order, const std::vector<double> &xs, bool closed = false) : c(spline_curve_new(2, order))
    {
        // Dimension 1 is constant: it takes the first point's value.
        c->orders[1] = -1;
        if (closed) c->flags |= SPLINE_CURVE_CLOSED;
        for (double x : xs) {
            // Each point is handed to the curve and is not freed separately here.
            spline_curve_point *p = spline_curve_point_new(2, nullptr);
            p->values[0] = x;
            p->values[1] = 7;
            spline_curve_append(c, p);
        }
    }
    ~Curve() { spline_curve_free(c); }
};

TEST(SplineCurve, SamplesFollowTheSpansOfTheClampedKnots)
{
    struct Case {
        const char *name;
        long order, segments;
        std::vector<double> points;
        bool closed;
        // An open curve gives (points - 1) * (segments + 1) samples: four points at 20 segments
        // give 3 * 21 = 63. A count of -1 leaves the number unchecked.
        long count;
        // Each span includes both its ends, so a junction is sampled twice: with 21 samples a
        // span, 20 ends the first span and 21 starts the second.
        std::vector<std::pair<long, long>> equal;  // sample pairs that coincide
    } cases[] = {
        {"two points, order 3", 3, 20, {0, 10}, false, 21, {}},
        {"four points, order 3", 3, 20, {0, 10, 5, 20}, false, 63, {{20, 21}, {41, 42}}},
        {"order 1 is the polygon", 1, 2, {0, 4, 2}, false, 6, {{2, 3}}},
        {"three points, order 2", 2, 20, {0, 10, 5}, false, 42, {{20, 21}}},
        {"four points, order 4", 4, 10, {0, 10, 5, 20}, false, 33, {{10, 11}, {21, 22}}},
        {"five points, order 7", 7, 10, {0, 10, 5, 20, 3}, false, 44, {{10, 11}, {21, 22}, {32, 33}}},
        {"segments 0 count as 1", 3, 0, {0, 10, 5}, false, 4, {{1, 2}}},
        {"one point gives no samples", 3, 20, {3}, false, 0, {}},
        {"closed, two points", 3, 20, {0, 10}, true, -1, {}},
        {"closed, three points", 3, 20, {0, 10, 5}, true, -1, {}},
        {"closed, six points", 3, 4, {0, 10, 5, 8, 2, 9}, true, -1, {}},
    };
    for (const Case &c : cases) {
        Curve curve(c.order, c.points, c.closed);
        // Starts as null, so an evaluation that gives no result is noticed.
        spline_curve_result *r = nullptr;
        spline_curve_evaluate(curve.c, c.segments, &r);
        ASSERT_NE(r, nullptr) << c.name;
        const long n = spline_curve_sample_count(r, 0);
        if (c.count >= 0) {
            EXPECT_EQ(n, c.count) << c.name;
        }
        // For the closed curves this is the main check: two or three points must not lead to a
        // division that yields NaN or infinity.
        for (long i = 0; i < n; ++i)
            EXPECT_TRUE(std::isfinite(spline_curve_sample(r, 0, i))) << c.name << " " << i;
        // Clamped knots make an open curve start and end on its outer points. The single point
        // gives no samples, so there is nothing to read.
        if (!c.closed && n > 0) {
            EXPECT_DOUBLE_EQ(spline_curve_sample(r, 0, 0), c.points.front()) << c.name;
            EXPECT_DOUBLE_EQ(spline_curve_sample(r, 0, n - 1), c.points.back()) << c.name;
        }
        for (const auto &e : c.equal)
            EXPECT_DOUBLE_EQ(spline_curve_sample(r, 0, e.first), spline_curve_sample(r, 0, e.second))
                << c.name;
        // The constant dimension gives one sample however many segments are asked for.
        EXPECT_EQ(spline_curve_sample_count(r, 1), 1) << c.name;
        EXPECT_EQ(spline_curve_sample(r, 1, 0), 7) << c.name;
        spline_curve_eval_free(r);
    }
    // A varying dimension without points gives no result.
    Curve empty(3, {});
    spline_curve_result *r = nullptr;
    spline_curve_evaluate(empty.c, 20, &r);
    EXPECT_EQ(r, nullptr);
}

// Dimensions sampled together share their weights, never their values: each comes out
// as it does sampled alone, at every order (the fixed-order paths and the general one).
TEST(SplineCurve, DimensionsSampledTogetherMatchEachSampledAlone)
{
    const std::vector<double> xs{0, 10, 5, 20, 3, 8, 1, 12}, ys{4, -2, 9, 1, 7, 3, 11, 0};
    // Eight points make n = 7 spans. In this test S is a number and hides the symbol helper of the
    // same name.
    const long n = (long)xs.size() - 1, S = 6;
    for (long p = 1; p <= 7; ++p) {
        std::vector<double> k;
        // The clamp repeats both end knots p times. For p = 3 the 12 knots are 0 0 0 1 2 3 4 5 6 7
        // 7 7.
        for (long j = 0; j < n + 2 * p - 1; ++j) k.push_back(std::clamp<double>(j - p + 1, 0, n));
        std::vector<double> cx(xs), cy(ys);
        // The last value is repeated until there are n + p control values: 10 of them for p = 3.
        for (long j = 0; j < p - 1; ++j) {
            cx.push_back(xs.back());
            cy.push_back(ys.back());
        }
        // The sampling calls are not told how large the buffers are, so the room must be ample.
        // Seven spans of 7 samples need 49, and even p = 1 reserves 12 * 7 = 84.
        const size_t room = (size_t)((n + 2 * p + 3) * (S + 1));
        std::vector<double> ax(room), ay(room), bx(room), by(room);
        long nx = 0, ny = 0, nb = 0;
        bspl_to_points(p, n, cx.data(), k.data(), S, ax.data(), &nx);
        bspl_to_points(p, n, cy.data(), k.data(), S, ay.data(), &ny);
        const double *controls[] = {cx.data(), cy.data()};
        double *both[] = {bx.data(), by.data()};
        bspl_to_points_dims(p, n, 2, controls, k.data(), S, both, &nb);
        // Without this check, empty results would agree with each other and the loop below would
        // compare nothing.
        ASSERT_GT(nx, 0) << "order " << p;
        ASSERT_EQ(nx, ny) << "order " << p;
        ASSERT_EQ(nb, nx) << "order " << p;
        for (long i = 0; i < nb; ++i) {
            // Compared exactly, without a tolerance: sampling together may not change even the
            // rounding.
            EXPECT_EQ(bx[(size_t)i], ax[(size_t)i]) << "order " << p << " sample " << i;
            EXPECT_EQ(by[(size_t)i], ay[(size_t)i]) << "order " << p << " sample " << i;
        }
    }
}

TEST(SplineCurve, TheCubicOfTwoPointsRunsFromTheFirstToTheLast)
{
    Curve curve(3, {0, 10});
    spline_curve_result *r = nullptr;
    spline_curve_evaluate(curve.c, 20, &r);
    ASSERT_NE(r, nullptr);
    // The control values 0, 10, 10, 10: at t the curve is 10 (1 - (1 - t)^3).
    for (long m = 0; m <= 20; ++m) {
        // Halfway, at m = 10, the expected value is 10 * (1 - 0.125) = 8.75.
        const double t = m / 20.0;
        EXPECT_NEAR(spline_curve_sample(r, 0, m), 10 * (1 - std::pow(1 - t, 3)), 1e-9) << m;
    }
    spline_curve_eval_free(r);
}

const Bytes kWhite{254, 254, 254, 255};

// A sketch with its own root and no supersampling, so surface pixels are nominal pixels. World x
// maps to column (x + 1) * 16 and world y to row (1 - y) * 16.
struct Plain {
    Sketch s{"32 32 1"};
    Plain() { object_method(s, S("nofsaa"), (void *)1); }
    // A list of pairs keeps the order and allows repeated messages. Both matter, since a
    // strokeparam acts on the points sent after it.
    void run(const std::vector<std::pair<const char *, std::string>> &messages)
    {
        for (const auto &m : messages) send(s, m.first, m.second);
    }
};

TEST(GuiSketchStroke, StrokesDrawAlongTheirCurveAtEndstroke)
{
    struct Case {
        const char *name;
        std::vector<std::pair<const char *, std::string>> messages;
        // Column and row, then the expected bytes. A line at y 0.02 falls on row 15, since 0.98 *
        // 16 = 15.68. A ribbon of scale 0.5 is 8 pixels wide around row 16, so rows 12 to 19 are
        // filled. The outlined ribbon has its edges at 12.5 and 19.5 and its ends at 8.5 and 24.5,
        // the centres of the pixels checked.
        std::vector<std::pair<std::pair<long, long>, Bytes>> pixels;
    } cases[] = {
        {"a line stroke",
         {{"beginstroke", ""}, {"strokepoint", "-1 0.02"}, {"strokepoint", "1 0.02"}, {"endstroke", ""}},
         {{{4, 15}, {0, 0, 0, 255}}, {{28, 15}, {0, 0, 0, 255}}, {{16, 4}, kWhite}}},
        {"nothing before endstroke",
         {{"beginstroke", ""}, {"strokepoint", "-1 0.02"}, {"strokepoint", "1 0.02"}},
         {{{4, 15}, kWhite}}},
        {"a basic2d ribbon of its width and colour",
         {{"beginstroke", "basic2d"},
          {"strokeparam", "color 1 0 0"},
          {"strokeparam", "scale 0.5"},
          {"strokepoint", "-1 0"},
          {"strokepoint", "1 0"},
          {"endstroke", ""}},
         {{{16, 12}, {0, 0, 254, 255}}, {{16, 19}, {0, 0, 254, 255}}, {{16, 4}, kWhite}, {{16, 28}, kWhite}}},
        {"an outline of its own colour along the edges and across both ends",
         {{"beginstroke", "basic2d"},
          {"strokeparam", "color 1 0 0"},
          {"strokeparam", "outcolor 0 0 1"},
          {"strokeparam", "scale 0.4375"},
          {"strokepoint", "-0.46875 0"},
          {"strokepoint", "0.53125 0"},
          {"endstroke", ""}},
         {{{16, 16}, {0, 0, 254, 255}},
          {{20, 12}, {254, 0, 0, 255}},
          {{20, 19}, {254, 0, 0, 255}},
          {{8, 16}, {254, 0, 0, 255}},
          {{24, 16}, {254, 0, 0, 255}},
          {{16, 10}, kWhite},
          {{26, 16}, kWhite}}},
        {"a colour after the first point blends along the ribbon",
         {{"beginstroke", "basic2d"},
          {"strokeparam", "color 1 0 0"},
          {"strokeparam", "scale 0.5"},
          {"strokeparam", "outline 0"},
          {"strokepoint", "-1 0"},
          {"strokeparam", "color 0 0 1"},
          {"strokepoint", "1 0"},
          {"endstroke", ""}},
         {{{1, 16}, {0, 0, 246, 255}}, {{30, 16}, {246, 0, 0, 255}}}},
        {"a new beginstroke draws the open one",
         {{"beginstroke", ""},
          {"strokepoint", "-1 0.02"},
          {"strokepoint", "1 0.02"},
          {"beginstroke", "basic2d"}},
         {{{16, 15}, {0, 0, 0, 255}}}},
        {"a strokepoint without numbers repeats the last point",
         {{"beginstroke", ""},
          {"strokeparam", "order 1"},
          {"strokepoint", "-1 0.5"},
          {"strokepoint", ""},
          {"strokepoint", "1"},
          {"endstroke", ""}},
         {{{16, 8}, {0, 0, 0, 255}}}},
        {"closed ribbons of two and three points",
         {{"beginstroke", "basic2d"},
          {"strokeparam", "closed"},
          {"strokepoint", "-1 0"},
          {"strokepoint", "1 0"},
          {"endstroke", ""},
          {"beginstroke", "basic2d"},
          {"strokeparam", "closed"},
          {"strokepoint", "-1 0"},
          {"strokepoint", "1 0"},
          {"strokepoint", "0 1"},
          {"endstroke", ""}},
         {{{16, 30}, kWhite}}},
    };
    for (const Case &c : cases) {
        // A new sketch for each case, so no open stroke, parameter or drawn pixel carries over.
        Plain p;
        ASSERT_NE(p.s.x, nullptr) << c.name;
        p.run(c.messages);
        // Read without ending the stroke first: the case that sends no endstroke must still find
        // the background here.
        Picture pic = surface_of(p.s);
        for (const auto &px : c.pixels) {
            const Bytes got = pic.at(px.first.first, px.first.second);
            // Byte by byte with a margin of 12, because the blended colours depend on where along
            // the ribbon a pixel's centre lies. An expected 246 accepts 234 and up.
            for (int i = 0; i < 4; ++i)
                EXPECT_NEAR(got[i], px.second[i], 12)
                    << c.name << " at " << px.first.first << ", " << px.first.second << " byte " << i;
        }
        // Catches GL errors that leave the pixels looking right, as a ribbon of very few points
        // might.
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR) << c.name;
    }
}

TEST(GuiSketchStroke, ARibbonTakesTextureCoordinatesOnlyWhileTexturingIsOn)
{
    // The image's texture stays bound either way; without coordinates of their own the
    // edges all take GL's current one, and the ribbon one texel's colour.
    for (const char *texturing : {"glenable", "gldisable"}) {
        Plain p;
        ASSERT_NE(p.s.x, nullptr);
        // An image two pixels wide and one high: green on the left, blue on the right.
        atom side[2];
        atom_setlong(side, 2);
        atom_setlong(side + 1, 1);
        auto *image = static_cast<object *>(object_new_typed(S("nobox"), S("sketch_image"), 2, side));
        ASSERT_NE(image, nullptr);
        send(image, "setpixel", "0 0 0 1 0 1");
        send(image, "setpixel", "1 0 0 0 1 1");
        atom a;
        atom_setobj(&a, image);
        object_method_typed(p.s, S("glbindtexture"), 1, &a, nullptr);
        send(p.s, texturing, "texture");
        // Order 1 keeps the path straight and even, so the coordinate grows steadily from 0 to 2
        // over 32 columns. Column 4 is at about 0.28, in the green texel, and column 28 at about
        // 1.78, in the blue one. White leaves the texture's colours as they are, and no outline
        // covers them.
        p.run({{"beginstroke", "basic2d"},
               {"strokeparam", "color 1 1 1"},
               {"strokeparam", "scale 0.5"},
               {"strokeparam", "outline 0"},
               {"strokeparam", "order 1"},
               {"strokeparam", "texture 0"},
               {"strokepoint", "-1 0"},
               {"strokeparam", "texture 2"},
               {"strokepoint", "1 0"},
               {"endstroke", ""}});
        Picture pic = surface_of(p.s);
        const Bytes left = pic.at(4, 16), right = pic.at(28, 16);
        // Compared as a string, since two char pointers would compare addresses.
        if (texturing == std::string("glenable")) {
            EXPECT_GT(left[1], 200) << "green at the start";
            EXPECT_LT(left[0], 40);
            EXPECT_GT(right[0], 200) << "blue at the end";
            EXPECT_LT(right[1], 40);
        } else {
            EXPECT_EQ(left, right);
        }
        // Freed only after the pixels are read, because the drawing samples its texture.
        object_free(image);
    }
}

TEST(GuiSketchStroke, WithoutAnOpenStrokeTheStrokeMessagesDoNothing)
{
    Sketch a("16 16 1");
    Sketch b("16 16");
    ASSERT_NE(a.x, nullptr);
    ASSERT_NE(b.x, nullptr);
    // The first sketch is made current so that any context switch by the second one shows up at
    // the end.
    send(a, "setcontext");
    send(b, "strokepoint", "1 2");
    send(b, "strokeparam", "color 1 0 0");
    send(b, "endstroke");
    // The endstroke made nothing current.
    EXPECT_EQ(S("###_t_sketch_###")->thing, a.x);
}

TEST(GuiSketchStroke, AThousandPointRibbonWithOutlinesDraws)
{
    Sketch s("64 64 1");
    ASSERT_NE(s.x, nullptr);
    send(s, "beginstroke", "basic2d");
    send(s, "strokeparam", "color 0 0.5 0");
    send(s, "strokeparam", "outcolor 0 0 0");
    send(s, "strokeparam", "scale 0.05");
    for (int i = 0; i < 1000; ++i) {
        // Dividing by 999 puts the last point at a full turn. The radius grows from 0.4 to about
        // 0.8, so the spiral stays inside the world's edge at 1.
        const double t = i / 999.0 * 6.28318;
        send(s, "strokepoint",
             std::to_string(0.8 * std::cos(t) * (0.5 + t / 12.6)) + " " +
                 std::to_string(0.8 * std::sin(t) * (0.5 + t / 12.6)));
        // The width changes while the stroke is open, so the points from 501 on are three times as
        // wide.
        if (i == 500) send(s, "strokeparam", "scale 0.15");
    }
    send(s, "endstroke");
    Picture p = surface_of(s);
    keep_picture(p, "sketch_stroke_spiral");
    long coloured = 0;
    for (long y = 0; y < p.height; ++y)
        for (long x = 0; x < p.width; ++x) coloured += p.at(x, y) != kWhite;
    // A low floor rather than a measured count: the supersampled surface has 128 * 128 = 16384
    // pixels, and the ribbon must colour a visible part of them.
    EXPECT_GT(coloured, 500);
}

}  // namespace
