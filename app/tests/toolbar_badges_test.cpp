// The marks over toolbar icons, painted into image surfaces with the shipped theme
// read and checked at points: the badge's disc in its named colour at the icon's top
// right, and the progress bar's track and bar along its foot; the console's badge
// through "paintovericon" of a patcher window's view. The progress bar's picture goes
// to pictures/toolbar_progress.png.
#include <gtest/gtest.h>

#include <string>

#include "gui_display.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/color.h"
#include "ruv/dispatch.h"
#include "ruv/jcolor.h"
#include "ruv/jgraphics.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/patcherview.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "shipped_interface.h"

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

// Surface side and icon size in one. The points checked below are worked out for 40, so another
// size moves the disc and the track away from them. It is a long because painted() sends it as a
// pointer-wide argument.
constexpr long kSize = 40;

// Only the "on" half of the colour pair is returned. A failed lookup marks the test as failed,
// with the name, but lets it run on.
jrgba theme(const char *name)
{
    jrgba on{0, 0, 0, 0}, off{0, 0, 0, 0};
    EXPECT_EQ(jcolor_getcolor(S(name), &on, &off), 0) << name;
    return on;
}

// Source over a transparent pixel: the colour at alpha a over what was there.
jrgba over(jrgba top, double a, jrgba under, double ua)
{
    // Colours are straight, not premultiplied, and the alpha fields of top and under are ignored
    // in favour of a and ua. With a 0.9 over ua 0.8, alpha is 0.9 + 0.8 * 0.1 = 0.98, and a red of
    // 0 over 0.529 gives 0.529 * 0.08 / 0.98, about 0.043. One of the two alphas must be above 0,
    // since the mix divides by the result.
    const double alpha = a + ua * (1 - a);
    auto mix = [&](double t, double u) { return (t * a + u * ua * (1 - a)) / alpha; };
    return {mix(top.red, under.red), mix(top.green, under.green), mix(top.blue, under.blue), alpha};
}

void expect_pixel(t_jsurface *s, long x, long y, jrgba want, const std::string &what)
{
    jrgba got{};
    jgraphics_image_surface_get_pixel(s, x, y, &got);
    SCOPED_TRACE(what + " at " + std::to_string(x) + ", " + std::to_string(y));
    // Three steps of an 8-bit channel, about 0.012, which leaves room for rounding when
    // translucent colours are stored.
    constexpr double tolerance = 3.0 / 255;
    EXPECT_NEAR(got.alpha, want.alpha, tolerance);
    // A fully transparent pixel has no colour to compare, so its channels are left out.
    if (want.alpha > 0) {
        EXPECT_NEAR(got.red, want.red, tolerance);
        EXPECT_NEAR(got.green, want.green, tolerance);
        EXPECT_NEAR(got.blue, want.blue, tolerance);
    }
}

class ToolbarBadges : public testing::Test {
protected:
    // A failed ASSERT here skips the test body, but TearDown still runs. Both pointers therefore
    // start as null and are tested before they are destroyed.
    void SetUp() override
    {
        ASSERT_TRUE(ruvtest::read_shipped_interface());
        surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, kSize, kSize);
        ASSERT_NE(surface, nullptr);
        g = jgraphics_create(surface);
        ASSERT_NE(g, nullptr);
    }
    void TearDown() override
    {
        // The context draws on the surface, so it goes first. It is null when a test has already
        // destroyed it.
        if (g) jgraphics_destroy(g);
        if (surface) jgraphics_surface_destroy(surface);
    }
    t_jsurface *surface = nullptr;
    t_jgraphics *g = nullptr;
};

}  // namespace

TEST_F(ToolbarBadges, TheBadgeIsADiscInItsColourAtTheIconsTopRight)
{
    patcherview_drawbadge(nullptr, nullptr, g, kSize, kSize, S("toolbar_badge"));
    // Drawing ends before the pixels are read. The null keeps TearDown from destroying the context
    // a second time.
    jgraphics_destroy(g);
    g = nullptr;
    const jrgba none{0, 0, 0, 0};
    // The disc spans x 24 to 37.2 and y 4 to 17.2.
    expect_pixel(surface, 30, 10, theme("toolbar_badge"), "the disc's middle");
    // The outline, 1 wide on the disc's edge at y 4, covers half of the row above.
    jrgba outline = theme("toolbar_background_active");
    jrgba edge{};
    jgraphics_image_surface_get_pixel(surface, 30, 3, &edge);
    // The disc's centre is at x 30.6, inside pixel column 30, where the edge runs almost level.
    // The outline there spans y 3.5 to 4.5, which gives row 3 an alpha near 0.5.
    EXPECT_NEAR(edge.alpha, 0.5, 0.1);
    EXPECT_NEAR(edge.red, outline.red, 0.02);
    EXPECT_NEAR(edge.green, outline.green, 0.02);
    EXPECT_NEAR(edge.blue, outline.blue, 0.02);
    expect_pixel(surface, 10, 10, none, "left of it");
    expect_pixel(surface, 30, 25, none, "below it");
}

TEST_F(ToolbarBadges, TheProgressBarFillsItsTrackByThePercentage)
{
    // The expected defaults are written out here, not read from the theme; the 8-bit values of sky
    // become about 0.529, 0.808 and 0.922.
    const jrgba cyan{0, 1, 1, 1}, sky{135 / 255.0, 206 / 255.0, 235 / 255.0, 1};
    const jrgba on = theme("toolbar_enabled_on");
    const jrgba onTrack = jgraphics_jrgba_brighter(&on, 0.4);
    struct Case {
        double percent;
        const char *colour;  // null: the default colours
        jrgba bar, track;
    };
    // Each colour choice is tried at 50 and at one end of the range: 0 must paint no bar at all,
    // 100 must reach the track's far end.
    const Case cases[] = {{50, nullptr, cyan, sky}, {50, "toolbar_enabled_on", on, onTrack},
                          {0, nullptr, cyan, sky},  {100, "toolbar_enabled_on", on, onTrack}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.percent) + (c.colour ? c.colour : " default"));
        // Each case gets its own surface, because the paint is translucent and would build up over
        // the previous case's.
        t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, kSize, kSize);
        t_jgraphics *pg = jgraphics_create(s);
        patcherview_drawprogress(nullptr, nullptr, pg, kSize, kSize, c.percent, c.colour ? S(c.colour) : nullptr);
        jgraphics_destroy(pg);
        // Track: x 4 to 36, y 29 to 33; the bar covers 32 * percent / 100 of it.
        const jrgba barOverTrack = over(c.bar, 0.9, c.track, 0.8);
        const jrgba trackOnly{c.track.red, c.track.green, c.track.blue, 0.8};
        // At 50 percent the bar runs from x 4 to 20. So x 6 is covered, 24 shows the bare track,
        // and 34 is reached only by the full bar.
        expect_pixel(s, 6, 31, c.percent > 0 ? barOverTrack : trackOnly, "the track's start");
        expect_pixel(s, 34, 31, c.percent >= 100 ? barOverTrack : trackOnly, "the track's end");
        if (c.percent == 50) expect_pixel(s, 24, 31, trackOnly, "past half");
        expect_pixel(s, 20, 25, {0, 0, 0, 0}, "above the track");
        // Limited to a single case, so that the picture is written once per run.
        if (c.percent == 50 && c.colour) {
            juce::Image picture(juce::Image::ARGB, kSize, kSize, true);
            for (int y = 0; y < kSize; ++y)
                for (int x = 0; x < kSize; ++x) {
                    jrgba p{};
                    jgraphics_image_surface_get_pixel(s, x, y, &p);
                    picture.setPixelAt(x, y, juce::Colour::fromFloatRGBA(static_cast<float>(p.red),
                                                                         static_cast<float>(p.green),
                                                                         static_cast<float>(p.blue),
                                                                         static_cast<float>(p.alpha)));
                }
            EXPECT_TRUE(ruvtest::write_picture(picture, "toolbar_progress.png"));
        }
        jgraphics_surface_destroy(s);
    }
}

namespace {

class GuiToolbarBadges : public ToolbarBadges {
protected:
    void SetUp() override
    {
        // The skip leaves before anything is created; TearDown still runs and finds only null
        // pointers.
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        ToolbarBadges::SetUp();
        jpatcher_api_init();
        patcher = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        ASSERT_NE(patcher, nullptr);
        view = jpatcher_vis(reinterpret_cast<jpatcher *>(patcher));
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override
    {
        // The view came from the patcher and is not freed separately here.
        if (patcher) object_free(patcher);
        ToolbarBadges::TearDown();
    }
    // What "paintovericon" leaves at the badge's middle on a fresh surface.
    jrgba painted(const char *command, long flag)
    {
        t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, kSize, kSize);
        t_jgraphics *pg = jgraphics_create(s);
        // The flag and the sizes are plain numbers passed in pointer-wide arguments, not
        // addresses.
        object_method(view, S("paintovericon"), S(command), reinterpret_cast<void *>(flag), nullptr, pg,
                      reinterpret_cast<void *>(kSize), reinterpret_cast<void *>(kSize));
        jgraphics_destroy(pg);
        jrgba p{};
        // The same point as in the disc test, well inside a disc centred at about 30.6, 10.6.
        jgraphics_image_surface_get_pixel(s, 30, 10, &p);
        jgraphics_surface_destroy(s);
        return p;
    }
    // Plays the console's part: the row count itself travels in the notification's data pointer.
    void console_says(long rows)
    {
        object_method(view, S("notify"), S(""), S("ruvwindow_updated"), nullptr, reinterpret_cast<void *>(rows));
    }
    object *patcher = nullptr;
    object *view = nullptr;
};

}  // namespace

TEST_F(GuiToolbarBadges, TheConsoleButtonCarriesABadgeWhileRowsWaitRedOnceOneIsAnError)
{
    struct Case {
        long rows;  // what the console told: 0 all seen, 1 new rows, -1 a new error
        const char *command;
        long flag;
        const char *colour;  // null: nothing painted
    };
    // The cases share one view and their order matters, since the view remembers what it was told.
    // With the -1 case moved to the top, the later case of new rows would show the error colour
    // instead of "toolbar_badge"'s plain counterpart.
    const Case cases[] = {
        {0, "openruvwindowsidebar", 1, nullptr},
        {1, "openruvwindowsidebar", 1, "toolbar_enabled_off"},
        {1, "openruvwindowsidebar", 0, nullptr},
        {1, "lock", 1, nullptr},
        {-1, "openruvwindowsidebar", 1, "toolbar_badge"},
        {0, "openruvwindowsidebar", 1, nullptr},
        // Once an error was told the mark stays red.
        {1, "openruvwindowsidebar", 1, "toolbar_badge"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.command) + " rows " + std::to_string(c.rows) + " flag " +
                     std::to_string(c.flag));
        console_says(c.rows);
        const jrgba got = painted(c.command, c.flag);
        if (!c.colour) {
            // Without a badge only the alpha says anything, so the colour checks are passed over.
            EXPECT_NEAR(got.alpha, 0, 0.01);
            continue;
        }
        const jrgba want = theme(c.colour);
        EXPECT_NEAR(got.alpha, 1, 0.01);
        EXPECT_NEAR(got.red, want.red, 0.02);
        EXPECT_NEAR(got.green, want.green, 0.02);
        EXPECT_NEAR(got.blue, want.blue, 0.02);
    }
}
