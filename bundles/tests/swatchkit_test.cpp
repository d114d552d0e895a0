// The colour swatch boxes driven through their messages and mouse methods, with a
// recording client in place of the colour popup; colours are computed through the
// same drawing-API conversions the boxes use.
#include <cmath>

#include "swatchkit_support.h"
#include "test_json.h"

using namespace swatch_test;

namespace {

std::string hsb(double h, double s, double b)
{
    return text_of(jgraphics_jrgba_fromhsb(h, s, b, 1));
}

const char *kRedInfo = "colorinfo 1. 0. 0. 1. 1. 0. 0. 1. triad 0 0.";

}  // namespace

class SwatchKit : public SwatchTest {};

// ---- sw2 ----------------------------------------------------------------------------

TEST_F(SwatchKit, TheHueStripSendsTheHueUnderTheMouseBetweenDragStartAndDragEnd)
{
    object *x = make("@ruvclass sw2 @patching_rect 0. 0. 140. 20.");
    ASSERT_NE(x, nullptr);
    mouse(x, "mousedown", 2 + 136 * 0.25, 5);
    mouse(x, "mousedrag", -40, 5);
    mouse(x, "mouseup", 500, 5);
    EXPECT_EQ(take(), (std::vector<std::string>{"drag_start", "0: float 0.250", "0: float 0.000",
                                                "0: float 1.000", "drag_end"}));
    // A list of four goes through; any other count does nothing.
    send(x, "0.2 0.4 0.6 1.");
    send(x, "0.2 0.4 0.6");
    send(x, "0.2 0.4 0.6 1. 1.");
    send(x, "colorinfo 0.5 0.5");
    EXPECT_EQ(take(), (std::vector<std::string>{"1: list 0.200 0.400 0.600 1.000"}));
}

TEST_F(SwatchKit, TheHueStripPaintsEveryHueAndAGreyMovesItsKnobToTheLeft)
{
    object *x = make("@ruvclass sw2 @patching_rect 0. 0. 140. 20. @saturation 0.8 @brightness 0.9");
    send(x, "colorinfo 0.3 0.3 0.3 1.");
    Picture p(x);
    for (long i : {10L, 40L, 90L, 130L}) {
        SCOPED_TRACE(i);
        // A line a pixel wide at a whole x shares its pixels with the next hue's, each
        // covering half of them.
        jrgba c = p.at(i + 2, 2);
        EXPECT_NEAR(c.alpha, 0.75, 0.02);
        c.alpha = 1;
        EXPECT_TRUE(same(c, jgraphics_jrgba_fromhsb(static_cast<double>(i) / 136, 0.8, 0.9, 1), 8.0 / 255))
            << text_of(c);
    }
    // The knob's centre is on the line of hue 0, at half height.
    const jrgba knob = p.at(2, 10);
    EXPECT_TRUE(same(knob, jrgba{0.5, 0.5, 0.5, 1}, 0.15)) << text_of(knob);
}

// The strip follows every change of its saturation and brightness between two paints,
// and lands on the same pixels wherever the context moves it by whole pixels.
TEST_F(SwatchKit, TheHueStripFollowsItsSaturationAndBrightnessAndItsPlace)
{
    object *x = make("@ruvclass sw2 @patching_rect 0. 0. 140. 20.");
    ASSERT_NE(x, nullptr);
    struct Case {
        double saturation, brightness;
    };
    const Case cases[] = {{0.8, 0.9}, {0.8, 0.9}, {0.3, 0.9}, {0.3, 0.5}, {1, 1}};
    for (const Case &k : cases) {
        SCOPED_TRACE(std::to_string(k.saturation) + " " + std::to_string(k.brightness));
        char text[64];
        std::snprintf(text, sizeof text, "saturation %g", k.saturation);
        send(x, text);
        std::snprintf(text, sizeof text, "brightness %g", k.brightness);
        send(x, text);
        Picture p(x);
        for (long i : {10L, 40L, 90L, 130L}) {
            SCOPED_TRACE(i);
            // Half of the pixel is the next hue's line: within a hue step of this one.
            jrgba c = p.at(i + 2, 2);
            c.alpha = 1;
            EXPECT_TRUE(
                same(c, jgraphics_jrgba_fromhsb(i / 136.0, k.saturation, k.brightness, 1), 14.0 / 255))
                << text_of(c);
        }
        // The same strip moved by (5, 7): every pixel the same, knob and all.
        t_jsurface *moved = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 150, 30);
        t_jgraphics *g = jgraphics_create(moved);
        jgraphics_translate(g, 5, 7);
        auto *view = static_cast<View *>(object_alloc(class_findbyname(S("nobox"), S("swatchtest_view"))));
        view->jgraphics = reinterpret_cast<object *>(g);
        object_method(x, S("paint"), view);
        object_free(view);
        jgraphics_destroy(g);
        long wrong = 0;
        for (long py = 0; py < 20; ++py)
            for (long px = 0; px < 140; ++px) {
                jrgba a{}, b{};
                jgraphics_image_surface_get_pixel(moved, px + 5, py + 7, &b);
                a = p.at(px, py);
                if (!same(a, b, 0.5 / 255)) ++wrong;
            }
        EXPECT_EQ(wrong, 0);
        jgraphics_surface_destroy(moved);
    }
}

// ---- sw3 ----------------------------------------------------------------------------

TEST_F(SwatchKit, TheFieldSendsTheColourOnceAChangeAndClipsTheHue)
{
    object *x = make("@ruvclass sw3 @patching_rect 0. 0. 140. 140.");
    ASSERT_NE(x, nullptr);
    // Hue 1 is red again, and so is hue 0: the same colour is not sent twice.
    send(x, "1.5");
    send(x, "1.5");
    send(x, "-0.2");
    send(x, "0.5");
    EXPECT_EQ(take(),
              (std::vector<std::string>{"0: list " + hsb(1, 0.5, 0.5), "0: list " + hsb(0.5, 0.5, 0.5)}));
    EXPECT_EQ(hsb(1, 0.5, 0.5), hsb(0, 0.5, 0.5));
    send(x, "-0.2");
    take();
    // A click without moving sends at the down only; the next click sends again.
    for (int k = 0; k < 2; ++k) {
        mouse(x, "mousedown", 70, 35);
        mouse(x, "mousedrag", 70, 35);
        mouse(x, "mouseup", 70, 35);
        EXPECT_EQ(take(),
                  (std::vector<std::string>{"drag_start", "0: list " + hsb(0, 0.5, 0.25), "drag_end"}));
    }
    send(x, "list 0.2 0.4");
    send(x, "colorinfo 1. 0.");
    EXPECT_TRUE(take().empty());
}

TEST_F(SwatchKit, TheFieldsBrightnessRangeSetsTheTopRowAndAZeroRangeKeepsTheKnobAtTheTop)
{
    object *x = make("@ruvclass sw3 @patching_rect 0. 0. 100. 50.");
    send(x, "brange 0.5");
    mouse(x, "mousedown", 100, 0);
    EXPECT_EQ(take(), (std::vector<std::string>{"drag_start", "0: list " + hsb(0.5, 1, 0.5)}));
    {
        Picture p(x);
        // Cell (i, j) is HSB(hue, i / w, 1 - brange + j brange / h).
        for (long i : {10L, 60L})
            for (long j : {0L, 45L}) {
                SCOPED_TRACE(std::to_string(i) + "," + std::to_string(j));
                EXPECT_TRUE(same(p.at(i, j), jgraphics_jrgba_fromhsb(0.5, i / 100.0, 0.5 + j * 0.5 / 50, 1)));
            }
    }
    send(x, "brange 0.");
    Picture p(x);
    EXPECT_TRUE(same(p.at(30, 40), jgraphics_jrgba_fromhsb(0.5, 0.3, 1, 1)));
    // The knob: its grey fill at the top edge, right of the picked saturation.
    EXPECT_TRUE(same(p.at(99, 0), jrgba{0.5, 0.5, 0.5, 1}, 0.2) ||
                same(p.at(98, 1), jrgba{0.5, 0.5, 0.5, 1}, 0.2));
}

// Every pixel of the field is its cell's colour, 8-bit for 8-bit: cell (i, j) of a line
// width lw covers lw by lw pixels from (i, j) and is HSB(hue, i / w, 1 - brange +
// j brange / h). One box goes through the table, so a change of any of these between
// two paints must show in the second; the knob's neighbourhood is left out.
TEST_F(SwatchKit, TheFieldPaintsEveryCellInItsColourAfterEveryChange)
{
    object *x = make("@ruvclass sw3 @patching_rect 0. 0. 140. 140.");
    ASSERT_NE(x, nullptr);
    // Sizes at least the smallest the field takes, 100 by 50.
    struct Case {
        double width, height;
        long linewidth;
        double brange, hue;
        // The context's user matrix moves the field by this much.
        double dx, dy;
    };
    const Case cases[] = {
        {140, 140, 1, 1, 0.5, 0, 0},   {140, 140, 1, 1, 0.5, 0, 0},   {140, 140, 1, 1, 0.1, 0, 0},
        {140, 140, 1, 0.5, 0.1, 0, 0}, {100, 50, 3, 0.5, 0.1, 0, 0},  {103, 53, 4, 1, 0.9, 0, 0},
        {103, 53, 4, 1, 0.9, 5, 7},    {103, 53, 4, 1, 0.9, 0.25, 0}, {101, 51, 1, 0.3, 0.7, 0, 0},
        {103, 53, 200, 1, 0.4, 0, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::to_string(k.width) + "x" + std::to_string(k.height) + " lw " +
                     std::to_string(k.linewidth) + " brange " + std::to_string(k.brange) + " hue " +
                     std::to_string(k.hue) + " at " + std::to_string(k.dx) + "," + std::to_string(k.dy));
        char text[160];
        std::snprintf(text, sizeof text, "patching_rect 0. 0. %g %g", k.width, k.height);
        send(x, text);
        std::snprintf(text, sizeof text, "linewidth %ld", k.linewidth);
        send(x, text);
        std::snprintf(text, sizeof text, "brange %g", k.brange);
        send(x, text);
        std::snprintf(text, sizeof text, "%g", k.hue);
        send(x, text);
        take();
        const long ox = std::lround(k.dx), oy = std::lround(k.dy);
        t_jsurface *surface =
            jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, static_cast<long>(k.width) + ox + 8,
                                           static_cast<long>(k.height) + oy + 8);
        t_jgraphics *g = jgraphics_create(surface);
        jgraphics_translate(g, k.dx, k.dy);
        auto *view = static_cast<View *>(object_alloc(class_findbyname(S("nobox"), S("swatchtest_view"))));
        view->jgraphics = reinterpret_cast<object *>(g);
        object_method(x, S("paint"), view);
        object_free(view);
        jgraphics_destroy(g);
        // The knob's centre: saturation and brightness are both one half.
        const double kx = k.width * 0.5, ky = k.height * (0.5 - 1 + k.brange) / k.brange;
        long wrong = 0;
        std::string first;
        for (long py = 0; py < static_cast<long>(k.height); ++py)
            for (long px = 0; px < static_cast<long>(k.width); ++px) {
                if (std::fabs(px + 0.5 - kx) < 7 && std::fabs(py + 0.5 - ky) < 7) continue;
                const double ci = static_cast<double>(px / k.linewidth * k.linewidth);
                const double cj = static_cast<double>(py / k.linewidth * k.linewidth);
                const jrgba want = jgraphics_jrgba_fromhsb(k.hue, ci / k.width,
                                                           (1 - k.brange) + cj * k.brange / k.height, 1);
                jrgba got{};
                jgraphics_image_surface_get_pixel(surface, px + ox, py + oy, &got);
                if (!same(got, want, 0.5 / 255)) {
                    if (!wrong++)
                        first = std::to_string(px) + "," + std::to_string(py) + ": " + text_of(got) +
                                " for " + text_of(want);
                }
            }
        EXPECT_EQ(wrong, 0) << first;
        // Nothing is painted left of or above the field.
        if (ox > 0) {
            jrgba outside{};
            jgraphics_image_surface_get_pixel(surface, ox - 1, oy + 2, &outside);
            EXPECT_EQ(outside.alpha, 0);
        }
        jgraphics_surface_destroy(surface);
    }
}

// ---- sw4 ----------------------------------------------------------------------------

TEST_F(SwatchKit, TheVariationStripsTransformsGiveTheirSwatches)
{
    object *x = make("@ruvclass sw4 @patching_rect 0. 0. 140. 40.");
    ASSERT_NE(x, nullptr);
    const jrgba red{1, 0, 0, 1}, white{1, 1, 1, 1}, grey{0.4, 0.4, 0.4, 1};
    auto mix = [](const jrgba &base, double v, double a) {
        const jrgba o{v, v, v, a};
        return text_of(jgraphics_jrgba_overlay(&base, &o));
    };
    auto contrast = [&](double a) { return text_of(jgraphics_jrgba_contrasting(&white, a)); };
    struct Case {
        const char *info;  // the colour-info list sent
        std::vector<std::string> swatches;
    };
    const Case cases[] = {
        {"colorinfo 1. 0. 0. 1. 0 0 0 1 \"mix with black\" 0 0.",
         {mix(red, 0, 0), mix(red, 0, 0.15), mix(red, 0, 0.3), mix(red, 0, 0.45), mix(red, 0, 0.6)}},
        {"colorinfo 1. 0. 0. 1. 0 0 0 1 \"mix with white\" 0 0.",
         {mix(red, 1, 0), mix(red, 1, 0.15), mix(red, 1, 0.3), mix(red, 1, 0.45), mix(red, 1, 0.6)}},
        {"colorinfo 1. 0. 0. 1. 0 0 0 1 triad 0 0.", {text_of(red), hsb(1.0 / 3, 1, 1), hsb(2.0 / 3, 1, 1)}},
        {"colorinfo 0.4 0.4 0.4 1. 0 0 0 1 tetrad 0 0.",
         {text_of(grey), text_of(grey), text_of(grey), text_of(grey)}},
        {"colorinfo 1. 1. 1. 1. 0 0 0 1 \"contrast range\" 0 0.",
         {text_of(white), contrast(0.2), contrast(0.4), contrast(0.6), contrast(0.8), contrast(1.0)}},
        {"colorinfo 1. 0. 0. 1. 0 0 0 1 unknown 0 0.",
         {text_of(white), text_of(white), text_of(white), text_of(white), text_of(white), text_of(white)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.info);
        send(x, c.info);
        take();
        std::vector<std::string> got;
        for (size_t k = 0; k < c.swatches.size(); ++k) {
            send(x, ("int " + std::to_string(k)).c_str());
            const auto lines = take();
            ASSERT_EQ(lines.size(), 3u);
            got.push_back(lines[2].substr(std::string("0: list ").size()));
        }
        EXPECT_EQ(got, c.swatches);
    }
    EXPECT_EQ(contrast(1.0), "0.000 0.000 0.000 1.000") << "white darkens to black";
}

TEST_F(SwatchKit, TheVariationStripSendsThePackedColourTheColourInfoAndTheList)
{
    object *x = make("@ruvclass sw4 @patching_rect 0. 0. 140. 40.");
    send(x, kRedInfo);
    EXPECT_EQ(take(), (std::vector<std::string>{
                          "2: int 16711680",
                          "1: colorinfo 1.000 0.000 0.000 1.000 1.000 0.000 0.000 1.000 triad 0 1.000",
                          "0: list 1.000 0.000 0.000 1.000"}));
    // Selections are clipped to the swatches shown.
    send(x, "int 9");
    EXPECT_EQ(take()[1], "1: colorinfo 1.000 0.000 0.000 1.000 0.000 0.000 1.000 1.000 triad 2 1.000");
    send(x, "int -3");
    EXPECT_EQ(take()[0], "2: int 16711680");
    // setcolorinfo sends nothing; lists too short for it are ignored.
    send(x, "setcolorinfo 0 0 1 1 0 0 1 1 complementary 1 0");
    send(x, "colorinfo 0 1 0 1 0 1 0 1 triad");
    EXPECT_TRUE(take().empty());
    send(x, "int 1");
    EXPECT_EQ(take()[0], "2: int 16776960") << "the complement of blue";
}

TEST_F(SwatchKit, TheVariationStripsCountFollowsAtTheNextTransformAndTheSelectionFollowsTheCount)
{
    object *x = make("@ruvclass sw4 @patching_rect 0. 0. 140. 40.");
    send(x, "int 4");
    take();
    send(x, "transform complementary");
    EXPECT_NE(take().at(1).find(" complementary 1 "), std::string::npos) << "swatch 1 of 2";
    send(x, "count 8");
    EXPECT_TRUE(take().empty());
    send(x, "int 7");
    EXPECT_NE(take().at(1).find(" complementary 1 "), std::string::npos) << "still two swatches";
    send(x, "transform \"mix with white\"");
    take();
    send(x, "int 7");
    EXPECT_NE(take().at(1).find(" mix with white 7 "), std::string::npos) << "eight now";
    // One swatch of a mix takes the lowest opacity.
    send(x, "count 1");
    send(x, "min 0.5");
    send(x, "colorinfo 1. 0. 0. 1. 0 0 0 1 \"mix with black\" 0 0.");
    const jrgba red{1, 0, 0, 1}, half{0, 0, 0, 0.5};
    EXPECT_EQ(take().back(), "0: list " + text_of(jgraphics_jrgba_overlay(&red, &half)));
    long count = 0;
    symbol **names = nullptr;
    object_method(x, S("gettransforms"), &count, &names);
    ASSERT_EQ(count, 8);
    std::string all;
    for (long i = 0; i < count; ++i) all += std::string(names[i]->name) + ",";
    sysmem_freeptr(names);
    EXPECT_EQ(all, "mix with black,mix with white,complementary,triad,tetrad,pentad,hexad,contrast range,");
}

TEST_F(SwatchKit, TheVariationStripsMouseSelectsAndShiftClickMakesANewBase)
{
    object *x = make("@ruvclass sw4 @patching_rect 0. 0. 100. 40.");
    send(x, "setcolorinfo 1. 0. 0. 1. 0 0 0 1 triad 0 0.");
    // The selected swatch again: nothing, not even the gesture's bracket.
    mouse(x, "mousedown", 10, 5);
    mouse(x, "mouseup", 10, 5);
    EXPECT_TRUE(take().empty());
    mouse(x, "mousedown", 50, 5);
    mouse(x, "mousedrag", 90, 5);
    mouse(x, "mouseup", 90, 5);
    const auto lines = take();
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "drag_start");
    EXPECT_EQ(lines[3], "0: list " + hsb(1.0 / 3, 1, 1));
    EXPECT_EQ(lines[6], "0: list " + hsb(2.0 / 3, 1, 1));
    EXPECT_EQ(lines[7], "drag_end");
    // Shift: swatch 1 becomes the base and is told to the clients.
    mouse(x, "mousedown", 50, 5, 2);
    mouse(x, "mousedrag", 60, 5, 2);
    mouse(x, "mouseup", 60, 5, 2);
    const std::string green = hsb(1.0 / 3, 1, 1);
    EXPECT_EQ(take(),
              (std::vector<std::string>{
                  "drag_start", "2: int 65280", "1: colorinfo " + green + " " + green + " triad 0 1.000",
                  "coloredited " + green + " " + green + " triad 0 1.000", "0: list " + green, "drag_end"}));
}

// ---- sw5 ----------------------------------------------------------------------------

class SwatchGrid : public SwatchTest {
protected:
    object *grid(const char *more = "@rows 3 @columns 10")
    {
        const std::string text = std::string("@ruvclass sw5 @patching_rect 0. 0. 200. 60. ") + more;
        return make(text.c_str());
    }
    std::vector<std::string> cell(object *x, long index, long room = 0)
    {
        long count = room;
        atom buffer[11];
        atom *atoms = room ? buffer : nullptr;
        object_method(x, S("getcolorinfo"), reinterpret_cast<void *>(index), &count, &atoms);
        std::vector<std::string> out{std::to_string(count)};
        if (atoms && count == 11) out.push_back(text_of(11, atoms));
        if (atoms && atoms != buffer) sysmem_freeptr(atoms);
        return out;
    }
    void palette(object *x, const char *json)
    {
        dictionary *d = ruvtest::dictionary_from_json(json);
        ASSERT_NE(d, nullptr);
        object_method(x, S("palette"), d);
        object_free(d);
    }
    // The centre of cell (r, c) of a 200 by 60 grid of 3 rows and 10 columns.
    static double cx(long c) { return c * 20 + 10; }
    static double cy(long r) { return r * 20 + 10; }
};

TEST_F(SwatchGrid, AReadOnlyPaletteFillsCellsInOrderAndClicksStoreNothing)
{
    object *x = grid();
    ASSERT_NE(x, nullptr);
    palette(x, R"({"colors": [1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 1,
                              0.5, 0.5, 0.5, 0.5]})");
    EXPECT_EQ(cell(x, 6), (std::vector<std::string>{"11",
                                                    "0.500 0.500 0.500 0.500 0.500 0.500 0.500 0.500 "
                                                    "mix with black 0 0.000"}));
    for (long i : {7L, 29L}) EXPECT_EQ(cell(x, i), (std::vector<std::string>{"0"})) << i;
    send(x, kRedInfo);
    take();
    mouse(x, "mousemove", cx(8), cy(0));
    mouse(x, "mousedown", cx(8), cy(0));
    mouse(x, "mouseup", cx(8), cy(0));
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(cell(x, 8), (std::vector<std::string>{"0"}));
    // Ten numbers are two colours; a group that is not four numbers leaves its cell empty.
    palette(x, R"({"colors": [1, 0, 0, 1, 0, "x", 0, 1, 9, 9]})");
    EXPECT_EQ(cell(x, 0)[0], "11");
    EXPECT_EQ(cell(x, 1)[0], "0");
    EXPECT_EQ(cell(x, 2)[0], "0");
}

TEST_F(SwatchGrid, AClickedCellSendsItsOpacityThenItsColourInfoAndIsChosen)
{
    object *x = grid();
    send(x, "int 150");
    EXPECT_EQ(take(), (std::vector<std::string>{"coloredited 0.000 0.000 0.000 0.000 0.000 0.000 0.000 1.500 "
                                                "mix with black 0 0.000"}));
    send(x, "colorinfo 1. 0. 0. 1. 1. 0. 0. 1. triad 2 0.5");
    take();
    // An empty cell takes the current colour at the opacity, which may pass 1.
    palette(x, R"({"usercolors": [{"colorinfo": [0, 0, 1, 1, 0, 0, 1, 1, "triad", 0, 0]}, {}, {}]})");
    mouse(x, "mousedown", cx(1), cy(0));
    mouse(x, "mouseup", cx(1), cy(0));
    EXPECT_EQ(take(), (std::vector<std::string>{"colorstored 1"}));
    EXPECT_EQ(cell(x, 1)[1], "1.000 0.000 0.000 1.000 1.000 0.000 0.000 1.500 triad 2 0.500");
    mouse(x, "mousedown", cx(0), cy(0));
    mouse(x, "mouseup", cx(0), cy(0));
    EXPECT_EQ(take(),
              (std::vector<std::string>{
                  "drag_start", "1: float 100.000",
                  "0: colorinfo 0.000 0.000 1.000 1.000 0.000 0.000 1.000 1.000 triad 0 0.000",
                  "colorchosen 0.000 0.000 1.000 1.000 0.000 0.000 1.000 1.000 triad 0 0.000", "drag_end"}));
    // Shift stores over a filled cell.
    mouse(x, "mousedown", cx(0), cy(0), 2);
    mouse(x, "mouseup", cx(0), cy(0), 2);
    EXPECT_EQ(take(), (std::vector<std::string>{"colorstored 0"}));
    // Pressing one cell and releasing on another without dragging does nothing.
    mouse(x, "mousedown", cx(0), cy(0));
    mouse(x, "mouseup", cx(2), cy(0));
    EXPECT_TRUE(take().empty());
}

TEST_F(SwatchGrid, DraggingMovesACellOrCopiesItWithTheOptionKey)
{
    object *x = grid();
    palette(x, R"({"usercolors": [{}, {}, {}, {"colorinfo": [0, 1, 0, 1, 0, 1, 0, 1, "triad", 1, 0]}]})");
    struct Case {
        double dx;       // pointer movement of the drag
        long to;         // release cell (column in row 0), -1 outside the box
        long modifiers;  // at release
        std::vector<std::string> heard;
        bool moved;
    };
    const Case cases[] = {
        {3.0, 5, 0, {}, false},  // 3 pixels: no drag, and another cell: nothing
        {3.5, 5, 0, {"colorstored 3", "colorstored 5"}, true},
        {3.5, 3, 0, {}, false},   // back on the pressed cell
        {3.5, -1, 0, {}, false},  // outside
        {3.5, 5, 8, {"colorstored 5"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + " to " + std::to_string(c.to));
        palette(x, R"({"usercolors": [{}, {}, {}, {"colorinfo": [0, 1, 0, 1, 0, 1, 0, 1, "triad", 1, 0]},
                                      {}, {}]})");
        take();
        mouse(x, "mousedown", cx(3), cy(0));
        mouse(x, "mousedrag", cx(3) + c.dx, cy(0));
        const double ux = c.to < 0 ? 500 : cx(c.to);
        mouse(x, "mouseup", ux, cy(0), c.modifiers);
        EXPECT_EQ(take(), c.heard);
        EXPECT_EQ(cell(x, 3)[0], c.moved ? "0" : "11");
        if (!c.heard.empty()) {
            EXPECT_EQ(cell(x, 5)[0], "11");
        }
    }
}

TEST_F(SwatchGrid, CellsAreRoundedToWholePixelsAndFollowANewShape)
{
    object *x = make("@ruvclass sw5 @patching_rect 0. 0. 120. 60.");
    ASSERT_NE(x, nullptr);
    // 6 columns of 20 and 8 rows of 8 (7.5 rounded): cell 6 starts at (0, 8).
    {
        Picture p(x);
        EXPECT_TRUE(same(p.at(10, 4), jrgba{0.5, 0.5, 0.5, 1}));
        EXPECT_TRUE(same(p.at(10, 12), jrgba{0.5, 0.5, 0.5, 1}));
        EXPECT_EQ(p.at(10, 8).alpha, 0) << "the gap between rows";
        EXPECT_EQ(p.at(20, 4).alpha, 0) << "the gap between columns";
    }
    // A larger shape after creation: the cells grow, the new ones grey, the old kept.
    send(x, "colorinfo 1. 0. 0. 1. 1. 0. 0. 1. triad 0 0.");
    mouse(x, "mousedown", 10, 4, 2);
    mouse(x, "mouseup", 10, 4, 2);
    send(x, "rows 20");
    send(x, "columns 12");
    EXPECT_EQ(cell(x, 0)[1], "1.000 0.000 0.000 1.000 1.000 0.000 0.000 1.000 triad 0 0.000");
    EXPECT_EQ(cell(x, 239)[1], "0.500 0.500 0.500 1.000 0.500 0.500 0.500 1.000 mix with black 0 0.000");
    EXPECT_EQ(cell(x, 240), (std::vector<std::string>{"0"}));
    Picture big(x);
    mouse(x, "mousemove", 119, 59);
    send(x, "rows 1");
    send(x, "columns 1");
    Picture small(x);
    mouse(x, "mousedown", 119, 59);
    mouse(x, "mouseup", 119, 59);
    EXPECT_EQ(cell(x, 1), (std::vector<std::string>{"0"}));
}

TEST_F(SwatchGrid, EmptyCellsAreOutlinedAsIfEachWereDrawnAloneBesideFilledOnes)
{
    // The popup's grid, filled and empty cells side by side.
    object *x = make("@ruvclass sw5 @patching_rect 0. 0. 198. 58. @rows 3 @columns 10");
    ASSERT_NE(x, nullptr);
    rect box{};
    jbox_get_patching_rect(x, &box);
    const long w = static_cast<long>(box.width), h = static_cast<long>(box.height);
    const double cw = std::round(box.width / 10), ch = std::round(box.height / 3);
    palette(x, R"({"usercolors": [{}, {"colorinfo": [0, 0, 1, 1, 0, 0, 1, 1, "triad", 0, 0]}, {},
                                  {"colorinfo": [1, 0.5, 0, 0.5, 1, 0.5, 0, 0.5, "triad", 0, 0]}, {}, {},
                                  {}, {}, {}, {}, {"colorinfo": [0, 1, 0, 1, 0, 1, 0, 1, "triad", 0, 0]}]})");
    Picture p(x);
    // Each cell as it would be drawn alone, in the cells' order.
    t_jsurface *ref = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, w, h);
    t_jgraphics *g = jgraphics_create(ref);
    const jrgba grey{0.7, 0.7, 0.7, 1};
    for (long c = 0; c < 10; ++c) {
        for (long r = 0; r < 3; ++r) {
            const double cx = static_cast<double>(c) * cw, cy = static_cast<double>(r) * ch;
            if (cell(x, r * 10 + c)[0] == "0") {
                jgraphics_set_line_width(g, 1);
                jgraphics_set_source_jrgba(g, &grey);
                jgraphics_rectangle(g, cx + 1, cy + 1, cw - 2, ch - 2);
                jgraphics_stroke(g);
            } else {
                atom a[11];
                long count = 11;
                atom *at = a;
                object_method(x, S("getcolorinfo"), reinterpret_cast<void *>(r * 10 + c), &count, &at);
                jrgba colour{};
                atoms_to_jrgba(4, a + 4, &colour);
                jgraphics_set_source_jrgba(g, &colour);
                jgraphics_rectangle_fill_fast(g, cx + 1, cy + 1, cw - 2, ch - 2);
            }
        }
    }
    jgraphics_destroy(g);
    long differing = 0;
    for (long py = 0; py < h; ++py) {
        for (long px = 0; px < w; ++px) {
            jrgba want{};
            jgraphics_image_surface_get_pixel(ref, px, py, &want);
            if (!same(p.at(px, py), want, 0)) ++differing;
        }
    }
    jgraphics_surface_destroy(ref);
    EXPECT_EQ(differing, 0);
}

TEST_F(SwatchGrid, ColourInfoAndPalettesOfTheWrongShapeChangeNothing)
{
    object *x = grid();
    send(x, "colorinfo 1. 0. 0. 1. 1. 0. 0. 1. triad 0");
    EXPECT_TRUE(take().empty());
    // A user palette: an entry with a short list empties its cell, one that is no
    // dictionary keeps its cell, and the cells after the list keep theirs.
    palette(x, R"({"usercolors": [{"colorinfo": [1, 0, 0]}, 7, {}]})");
    EXPECT_EQ(cell(x, 0), (std::vector<std::string>{"0"}));
    EXPECT_EQ(cell(x, 1)[0], "11");
    EXPECT_EQ(cell(x, 2), (std::vector<std::string>{"0"}));
    EXPECT_EQ(cell(x, 3)[0], "11");
    // getcolorinfo: no cell there, or a caller's array too small, writes nothing.
    EXPECT_EQ(cell(x, -1), (std::vector<std::string>{"0"}));
    EXPECT_EQ(cell(x, 30), (std::vector<std::string>{"0"}));
    EXPECT_EQ(cell(x, 1, 5), (std::vector<std::string>{"5"}));
    EXPECT_EQ(cell(x, 1, 11)[0], "11");
    // A list of three numbers sets the current colour quietly.
    send(x, "0.1 0.2 0.3");
    EXPECT_TRUE(take().empty());
    mouse(x, "mousedown", cx(0), cy(0));
    mouse(x, "mouseup", cx(0), cy(0));
    EXPECT_EQ(cell(x, 0)[1], "0.000 0.000 0.000 0.000 0.100 0.200 0.300 1.000 mix with black 0 0.000");
}
