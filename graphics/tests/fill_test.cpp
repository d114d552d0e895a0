// Fills: fill dictionaries read into the record and written back, colours at
// positions, gradient sources and their stops, painted fills read back from
// surfaces, colour modifiers, and a picture of the default fill and some text
// layouts for a person to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "graphics/boxstyle/boxstyle_internal.h"
#include "graphics/jgraphics/jfont_internal.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/color.h"
#include "ruv/dictionary.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "surface_pixels.h"

namespace {

using namespace ruvtest;

// Owns one dictionary for the length of a scope. Copying is deleted because two owners would free
// the same dictionary twice.
struct Dict {
    Dict() : d(dictionary_new()) {}
    ~Dict() { object_free(d); }
    Dict(const Dict &) = delete;
    Dict &operator=(const Dict &) = delete;
    // Stores the values as float atoms under one key, whether there is one value or several. It
    // returns the object so that calls can be chained, as in pt1 followed by pt2.
    Dict &floats(const char *key, std::initializer_list<double> values)
    {
        std::vector<atom> a;
        for (double v : values) {
            atom x;
            atom_setfloat(&x, v);
            a.push_back(x);
        }
        dictionary_appendatoms(d, gensym(key), static_cast<long>(a.size()), a.data());
        return *this;
    }
    dictionary *d;
};

// The tolerance is absolute and includes its limit, which suits the small fractions and angles
// compared here.
bool near(double a, double b, double tol = 1e-6)
{
    return std::fabs(a - b) <= tol;
}

// Each case is read into a record, written to a second dictionary and read again, so the reader
// and the writer are checked against each other as well as against fixed values.
TEST(FillDictionary, ReadsAsTheRecordAndWritesBack)
{
    struct Case {
        const char *what;
        std::function<void(Dict &)> fill;
        // Expected values, in the order of the rows below. The points are fractions of the box,
        // from 0 to 1, with y growing downwards.
        char gradient, haspoints;
        double angle, proportion, x1, y1, x2, y2;
    };
    // Without points they are derived from the angle: 270, the default, runs down the middle from
    // y = 0.05 to 0.95, and 0 runs left to right from x = 0.05 to 0.95.
    const Case cases[] = {
        {"only a gradient type",
         [](Dict &d) { dictionary_appendsym(d.d, gensym("type"), gensym("gradient")); }, 1, 0, 270, 0.5, 0.5,
         0.05, 0.5, 0.95},
        {"points given",
         [](Dict &d) {
             // With both points the angle is derived from them instead: from (0, 0) to (1, 1) is
             // down and to the right, midway between 270 (down) and 360 (right), so 315.
             dictionary_appendsym(d.d, gensym("type"), gensym("gradient"));
             d.floats("pt1", {0, 0}).floats("pt2", {1, 1});
         },
         1, 1, 315, 0.5, 0, 0, 1, 1},
        {"angle 0", [](Dict &d) { d.floats("angle", {0}).floats("proportion", {0.39}); }, 0, 0, 0, 0.39, 0.05,
         0.5, 0.95, 0.5},
        {"type as the integer 0", [](Dict &d) { dictionary_appendlong(d.d, gensym("type"), 0); }, 0, 0, 270,
         0.5, 0.5, 0.05, 0.5, 0.95},
        {"a point without its partner",
         [](Dict &d) {
             // One point is not enough to set haspoints. The angle and points in this row are
             // placeholders, since the checks below skip them.
             dictionary_appendsym(d.d, gensym("type"), gensym("gradient"));
             d.floats("pt1", {0.2, 0.2});
         },
         1, 0, 0, 0.5, 0.2, 0.2, 0, 0},
    };
    for (const Case &c : cases) {
        Dict d;
        c.fill(d);
        // Zeroed first, so an alpha of 1 afterwards can only have been written by the reader.
        t_fillspec fs{};
        fillspec_fromdictionary(d.d, &fs);
        EXPECT_EQ(fs.gradient, c.gradient) << c.what;
        EXPECT_EQ(fs.haspoints, c.haspoints) << c.what;
        // False only for the case with pt1 but no pt2, whose angle and points are left unchecked.
        if (c.haspoints || !dictionary_hasentry(d.d, gensym("pt1"))) {
            EXPECT_TRUE(near(fs.angle, c.angle)) << c.what << ": " << fs.angle;
            EXPECT_TRUE(near(fs.pt1.x, c.x1) && near(fs.pt1.y, c.y1)) << c.what;
            EXPECT_TRUE(near(fs.pt2.x, c.x2) && near(fs.pt2.y, c.y2)) << c.what;
        }
        EXPECT_TRUE(near(fs.proportion, c.proportion)) << c.what;
        EXPECT_EQ(fs.color.alpha, 1.0) << c.what;  // missing colours read opaque black

        Dict back;
        // Points are written only when haspoints is 1. Derived points are left out and worked out
        // again from the angle on the next read, so writing them would turn them into given ones.
        fillspec_setdictionary(&fs, back.d);
        t_fillspec again{};
        fillspec_fromdictionary(back.d, &again);
        EXPECT_EQ(again.gradient, fs.gradient) << c.what;
        EXPECT_EQ(again.haspoints, fs.haspoints) << c.what;
        if (c.haspoints || !dictionary_hasentry(d.d, gensym("pt1"))) {
            EXPECT_TRUE(near(again.pt1.x, fs.pt1.x) && near(again.pt2.y, fs.pt2.y)) << c.what;
        }
        EXPECT_TRUE(near(again.angle, fs.angle)) << c.what;
        EXPECT_EQ(dictionary_hasentry(back.d, gensym("pt1")) != 0, fs.haspoints == 1) << c.what;
    }
    // A null dictionary still fills in the defaults, seen here as an opaque second colour.
    t_fillspec none{};
    fillspec_fromdictionary(nullptr, &none);
    EXPECT_EQ(none.color2.alpha, 1.0);
}

// In a gradient, position 0 gives color1 and position 1 gives color2. With gradient off, the
// single color is returned whatever the position.
TEST(FillDictionary, ColoursAtPositions)
{
    t_fillspec fs{};
    fs.gradient = 1;
    fs.color1 = {1, 0, 0, 1};
    fs.color2 = {0, 0, 1, 1};
    jrgba c{};
    fillspec_getfillcolor_atposition(&fs, 0, &c);
    EXPECT_EQ(c.red, 1.0);
    fillspec_getfillcolor_atposition(&fs, 1, &c);
    EXPECT_EQ(c.blue, 1.0);
    // color1 and color2 stay set, so a result of green shows that they are ignored once gradient
    // is 0.
    fs.gradient = 0;
    fs.color = {0, 1, 0, 1};
    fillspec_getfillcolor_atposition(&fs, 0.3, &c);
    EXPECT_EQ(c.green, 1.0);
}

TEST(FillPainting, GradientStopsAndAutogradient)
{
    Canvas canvas(10, 100);
    const jrgba top{1, 0, 0, 1}, bottom{0, 0, 1, 1};
    const rect r{0, 0, 10, 100};
    t_jpattern *two = nullptr, *three = nullptr;
    // The proportion says where the halfway colour sits. At 0.5 two stops already put it there;
    // any other value tested, here 0.39, needs a third stop.
    jgraphics_gradient_setup(canvas.g, &top, &bottom, &r, &two, 0.5, 270);
    jgraphics_gradient_setup(canvas.g, &top, &bottom, &r, &three, 0.39, 270);
    ASSERT_NE(two, nullptr);
    ASSERT_NE(three, nullptr);
    auto *g2 = static_cast<t_jpattern_gradient *>(two);
    auto *g3 = static_cast<t_jpattern_gradient *>(three);
    EXPECT_EQ(g2->gradient.getNumColours(), 2);
    ASSERT_EQ(g3->gradient.getNumColours(), 3);
    EXPECT_NEAR(g3->gradient.getColourPosition(1), 0.39, 1e-6);
    // The middle stop has the colour that the even gradient shows at its centre: the blend is
    // shifted, not recoloured.
    EXPECT_EQ(g3->gradient.getColour(1), g2->gradient.getColourAtPosition(0.5));
    // Angle 270 runs from the top centre down.
    EXPECT_NEAR(g2->gradient.point1.x, 5, 1e-4);
    EXPECT_NEAR(g2->gradient.point1.y, 0, 1e-4);
    EXPECT_NEAR(g2->gradient.point2.y, 100, 1e-4);
    // Patterns handed back through the pointer belong to the caller.
    jgraphics_pattern_destroy(two);
    jgraphics_pattern_destroy(three);

    t_fillspec fs{};
    fs.gradient = 1;
    fs.angle = 270;
    fs.proportion = 0.5;
    // With autogradient set, the end colour comes from color1 and not from the green color2: (1,
    // 0.8, 0.6) * 0.5 = (0.5, 0.4, 0.3), with alpha kept at 1.
    fs.autogradient = 0.5;
    fs.color1 = {1, 0.8, 0.6, 1};
    fs.color2 = {0, 1, 0, 1};
    t_jpattern *p = jgraphics_setfill_fromfillspec(canvas.g, &fs, &r);
    ASSERT_NE(p, nullptr);
    const juce::Colour end = static_cast<t_jpattern_gradient *>(p)->gradient.getColour(1);
    EXPECT_EQ(end, juce_color_from_doubles(0.5, 0.4, 0.3, 1));
    jgraphics_pattern_destroy(p);
}

TEST(FillPainting, PaintedFillsReadBackAndModifiersApplyInOrder)
{
    Canvas canvas(40, 40);
    t_fillspec solid{};
    solid.color = {0.2, 0.4, 0.6, 1};
    const rect r{5, 5, 10, 10};
    // The fill is set up in local coordinates, so the origin is moved to the box and moved back
    // afterwards.
    jgraphics_translate(canvas.g, r.x, r.y);
    const rect local{0, 0, r.width, r.height};
    // A solid fill only sets the source and returns null; a gradient returns a pattern that the
    // caller must destroy.
    EXPECT_EQ(jgraphics_setfill_fromfillspec(canvas.g, &solid, &local), nullptr);
    jgraphics_rectangle_fill_fast(canvas.g, 0, 0, r.width, r.height);
    jgraphics_translate(canvas.g, -r.x, -r.y);
    // The box covers pixels 5 to 14 in each direction, so both inside corners and the pixels just
    // beyond them are read. The colour is 0.2, 0.4 and 0.6 times 255.
    EXPECT_TRUE(pixel_near(canvas.surface, 5, 5, {255, 51, 102, 153}));
    EXPECT_TRUE(pixel_near(canvas.surface, 14, 14, {255, 51, 102, 153}));
    EXPECT_TRUE(pixel_near(canvas.surface, 15, 15, kClear));
    EXPECT_TRUE(pixel_near(canvas.surface, 4, 4, kClear));

    Dict mods;
    mods.floats("darker", {0.5}).floats("withalpha", {0.25});
    t_fillspec g{};
    g.gradient = 1;
    g.color1 = {1, 1, 1, 1};
    g.color2 = {0.5, 0.5, 0.5, 1};
    // Copied and darkened before the transform, which changes g in place; computed later, the
    // expected colours would be darkened twice.
    t_fillspec expect = g;
    expect.color1 = jgraphics_jrgba_darker(&g.color1, 0.5);
    expect.color2 = jgraphics_jrgba_darker(&g.color2, 0.5);
    fillspec_transform(&g, mods.d);
    EXPECT_TRUE(near(g.color1.red, expect.color1.red) && near(g.color2.green, expect.color2.green));
    // withalpha sets the alpha to 0.25 on both gradient colours, after darker has run.
    EXPECT_EQ(g.color1.alpha, 0.25);
    EXPECT_EQ(g.color2.alpha, 0.25);
    // An empty set of modifiers leaves the colours as they are.
    Dict none;
    t_fillspec same = expect;
    fillspec_transform(&same, none.d);
    EXPECT_EQ(same.color1.red, expect.color1.red);
}

// The default fill and a few layouts, written into the build tree.
TEST(FillPicture, DefaultFillAndLayouts)
{
    Canvas canvas(320, 160);
    t_fillspec fs{};
    Dict fill;
    // The defaults go through a dictionary and the reader, the same route as a fill given by a
    // user of the record.
    style_setfilldefaults(fill.d);
    fillspec_fromdictionary(fill.d, &fs);
    const rect r{0, 0, 320, 160};
    // Sets the source as well as returning the pattern, so the pattern is destroyed only after the
    // fill has used it.
    t_jpattern *p = jgraphics_setfill_fromfillspec(canvas.g, &fs, &r);
    jgraphics_rectangle(canvas.g, 0, 0, 320, 160);
    jgraphics_fill(canvas.g);
    jgraphics_pattern_destroy(p);
    // Top and bottom rows carry the two colours within 2/255.
    EXPECT_TRUE(pixel_near(canvas.surface, 160, 0, {255, 96, 98, 102}, 3));
    // Row 159 is the last of the 160. Both rows are read before any text is drawn, so glyphs
    // cannot disturb them.
    EXPECT_TRUE(pixel_near(canvas.surface, 160, 159, {255, 74, 79, 77}, 3));

    t_jfont *font = jfont_create("Arial", 0, 0, 12);
    t_jfont *bold = jfont_create("Arial", 0, 1, 16);
    const jrgba light{0.92, 0.92, 0.93, 1};
    // Each row gives the text, its font, its box and the justification and flags passed on to
    // jtextlayout_set.
    const struct {
        const char *text;
        t_jfont *font;
        double x, y, w, h;
        long just, flags;
    } layouts[] = {
        {"Left, wrapped: a longer line of text that wraps in its box", font, 10, 10, 140, 60, 1, 0},
        {"Centred", bold, 160, 10, 150, 60, 36, 0},
        {"Curtailed with an ellipsis at the end of its room", font, 10, 90, 140, 20, 1, 3},
        {"Right", font, 160, 90, 150, 20, 2, 1},
    };
    // Nothing is asserted about the text itself: these layouts are there to be looked at, and each
    // is freed once drawn.
    for (const auto &l : layouts) {
        t_jtextlayout *layout = jtextlayout_create();
        jtextlayout_set(layout, l.text, l.font, l.x, l.y, l.w, l.h, l.just, l.flags);
        jtextlayout_settextcolor(layout, &light);
        jtextlayout_draw(layout, canvas.g);
        jtextlayout_destroy(layout);
    }
    // The fonts are shared between rows, so they are freed only after the last layout.
    jfont_destroy(font);
    jfont_destroy(bold);
    // Fails only if the picture cannot be written; its content is not compared with anything.
    EXPECT_TRUE(ruvtest::write_picture(canvas.surface->image, "default_fill_and_layouts.png"));
}

}  // namespace
