// Painting of the piano roll, read back from an image surface that a patcher view of
// the box paints into: the grid, ruler, keyboard and note layers, note colours by
// track and velocity, the selection halo, the rubber band and the play position.
// Each picture is also written under pictures/ for a person to look at.
#include <cmath>

#include "graphics/jgraphics/jgraphics_internal.h"
#include "gui_display.h"
#include "notelane_support.h"
#include "pictures.h"
#include "ruv/jgraphics.h"
#include "ruv/patcherview.h"

using namespace notelane_test;

namespace {

// Owns its surface and destroys it at the end of the test. A copy would hold the same pointer and
// destroy it a second time, so pass a Picture by reference.
struct Picture {
    t_jsurface *surface = nullptr;
    ~Picture()
    {
        if (surface) jgraphics_surface_destroy(surface);
    }
    jrgba at(long x, long y) const
    {
        jrgba c{};
        jgraphics_image_surface_get_pixel(surface, x, y, &c);
        return c;
    }
};

::testing::AssertionResult near_colour(const jrgba &c, double r, double g, double b, double tolerance = 0.02)
{
    // Alpha is checked too, so a half-transparent pixel of the right colour fails. The default
    // tolerance of 0.02 is about 5 steps of an 8-bit channel.
    if (std::fabs(c.red - r) <= tolerance && std::fabs(c.green - g) <= tolerance &&
        std::fabs(c.blue - b) <= tolerance && c.alpha > 0.98)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour " << c.red << " " << c.green << " " << c.blue << " "
                                         << c.alpha << ", expected " << r << " " << g << " " << b;
}

class GuiNoteLanePaint : public NoteLaneTest {
protected:
    void SetUp() override
    {
        // Skips before the base class builds anything. TearDown still runs after a skip, and finds
        // no views and a null patcher.
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        NoteLaneTest::SetUp();
    }
    void TearDown() override
    {
        // Views go before the base class frees the patcher they were made on.
        for (object *v : views) object_free(v);
        NoteLaneTest::TearDown();
    }
    object *view_of()
    {
        atom av[2];
        atom_setobj(av, patcher);
        atom_setsym(av + 1, S(""));
        auto *v = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 2, av));
        // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a
        // value. Only a view that was made is kept for TearDown.
        EXPECT_NE(v, nullptr);
        if (v) views.push_back(v);
        return v;
    }
    // The box painted by the view, in a surface of the box's size.
    void paint(object *box, object *view, Picture &out, const char *name)
    {
        // Each call paints on a new surface, so nothing of an earlier picture can show through
        // when a test reuses the same Picture.
        if (out.surface) jgraphics_surface_destroy(out.surface);
        rect r{};
        jbox_get_patching_rect(box, &r);
        out.surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, static_cast<long>(r.width),
                                                     static_cast<long>(r.height));
        t_jgraphics *g = jgraphics_create(out.surface);
        // The view lends its drawing context to the box just for this paint call. It is taken back
        // before jgraphics_destroy, or the view would keep a pointer to a freed context.
        patcherview_set_jgraphics(view, g);
        object_method(box, S("paint"), view);
        patcherview_set_jgraphics(view, nullptr);
        jgraphics_destroy(g);
        ruvtest::write_picture(out.surface->image, name);
    }
    std::vector<object *> views;
};

// Ink of the ruler's labels: the columns near x whose rows 6 … 15 hold a light pixel.
long label_width(const Picture &p, long x)
{
    long first = -1, last = -1;
    for (long cx = x - 20; cx <= x + 20; ++cx)
        for (long cy = 6; cy <= 14; ++cy)
            if (p.at(cx, cy).red > 0.6) {
                if (first < 0) first = cx;
                last = cx;
                break;
            }
    // The width runs from the first inked column to the last, gaps between digits included: ink in
    // columns 62 to 68 gives 7. No ink gives 0.
    return first < 0 ? 0 : last - first + 1;
}

TEST_F(GuiNoteLanePaint, LayersShowGridRulerKeyboardAndTrackColouredNotes)
{
    // The play position is set to 1.5 s, which is x 45 + 1.5 * 50 = 120, inside the notes' span of
    // 95 to 145. The notes are therefore sampled at x 110, clear of it.
    object *box = make("@name paint @bar 1.5");
    // Pitch 60 spans y 453 … 460; x is 45 + 50 per second.
    add(box, {1000, 60, 127, 1000, 1, 1});
    add(box, {1000, 64, 0, 1000, 1, 1});      // velocity 0: faint
    add(box, {1000, 68, 127, 1000, 40, 40});  // track 40 draws as track 32
    add(box, {1000, 72, 127, 1000, 0, 0});    // track 0 draws as track 1
    object *view = view_of();
    Picture p;
    paint(box, view, p, "notelane_layers.png");

    // x 70 is half a second, left of all the notes. Row 296 lies midway between two semitone
    // lines, at 291 and 301.
    EXPECT_TRUE(near_colour(p.at(70, 296), 0.95, 0.95, 0.95)) << "grid";
    EXPECT_LT(p.at(70, 301).red, 0.9) << "a semitone line (half a pixel each side of y 301)";
    EXPECT_LT(p.at(70, 300).red, 0.9);
    EXPECT_TRUE(near_colour(p.at(120, 3), 0.4, 0.4, 0.4)) << "ruler";
    EXPECT_TRUE(near_colour(p.at(10, 446), 0, 0, 0, 0.06)) << "the black key of pitch 61";
    EXPECT_TRUE(near_colour(p.at(35, 300), 1, 1, 1)) << "a white key";

    EXPECT_TRUE(near_colour(p.at(110, 456), 0.6, 0, 0)) << "velocity 127: track 1's colour, opaque";
    // A note of velocity 0 still covers a tenth: red is 0.1 * 0.6 + 0.9 * 0.95 = 0.915, against
    // 0.855 for green and blue.
    EXPECT_TRUE(near_colour(p.at(110, 416), 0.1 * 0.6 + 0.9 * 0.95, 0.9 * 0.95, 0.9 * 0.95)) << "velocity 0";
    EXPECT_TRUE(near_colour(p.at(110, 376), 0.2, 0.2, 0.2)) << "track 40";
    EXPECT_TRUE(near_colour(p.at(110, 336), 0.6, 0, 0)) << "track 0";
    // The play position covers three quarters of the grid below it: red 0.375 + 0.2375 = 0.6125,
    // green and blue 0.1125 + 0.2375 = 0.35.
    EXPECT_TRUE(near_colour(p.at(120, 200), 0.75 * 0.5 + 0.25 * 0.95, 0.75 * 0.15 + 0.25 * 0.95,
                            0.75 * 0.15 + 0.25 * 0.95, 0.04))
        << "the play position at 1.5 s";

    // Hiding a track takes its notes out at once.
    object_attr_setchar(box, S("track1visible"), 0);
    paint(box, view, p, "notelane_track1_hidden.png");
    // With the note gone the bare grid shows again; y 456 is midway between the lines at 451 and
    // 461.
    EXPECT_TRUE(near_colour(p.at(110, 456), 0.95, 0.95, 0.95));
    EXPECT_TRUE(near_colour(p.at(110, 376), 0.2, 0.2, 0.2)) << "other tracks stay";
}

TEST_F(GuiNoteLanePaint, SelectionHaloRubberBandAndHandleLines)
{
    object *box = make("@name halo");
    add(box, {1000, 60, 127, 1000, 1, 1});
    add(box, {3000, 60, 127, 100, 2, 2});  // 5 pixels wide: handles 3.57 pixels in
    object *view = view_of();
    Picture p;
    paint(box, view, p, "notelane_unselected.png");
    // The first note starts at x 95, so x 93 is 2 pixels outside it: grid before the click, halo
    // after it.
    const jrgba plain = p.at(93, 456);
    EXPECT_TRUE(near_colour(plain, 0.95, 0.95, 0.95, 0.05)) << "left of the note";

    // x 130 is 35 pixels into a note 50 pixels wide, between its head and tail zones. With no drag
    // between press and release the note is selected and stays as it was.
    mouse(box, "mousedown", 130, 456);
    mouse(box, "mouseup", 130, 456);
    paint(box, view, p, "notelane_selected.png");
    const jrgba halo = p.at(93, 456);
    EXPECT_TRUE(
        near_colour(halo, 0.5 * 0.8 + 0.5 * 0.95, 0.5 * 0.65 + 0.5 * 0.95, 0.5 * 0.4 + 0.5 * 0.95, 0.05))
        << "the halo reaches 4 pixels past the note";

    mouse(box, "mousedown", 60, 100, 2);
    mouse(box, "mousedrag", 160, 200, 2);
    // Painted between the drag and the release, because the band exists only while the gesture
    // lasts. (100, 150) lies well inside its corners (60, 100) and (160, 200).
    paint(box, view, p, "notelane_rubber_band.png");
    EXPECT_TRUE(near_colour(p.at(100, 150), 0.5 * 0.8 + 0.5 * 0.95, 0.5 * 0.65 + 0.5 * 0.95,
                            0.5 * 0.4 + 0.5 * 0.95, 0.05))
        << "the band over the grid";
    mouse(box, "mouseup", 160, 200, 2);
}

TEST_F(GuiNoteLanePaint, RulerLabelsTurnToMillisecondsAboveHalfZoom)
{
    object *box = make("@name ruler @zoom_x 0.5");
    object *view = view_of();
    Picture p;
    paint(box, view, p, "notelane_ruler_seconds.png");
    // The label of one second is looked for where that second falls: 50 * 0.5 = 25 pixels from
    // time 0 here, and 50 * 0.6 = 30 pixels at the larger zoom.
    const long seconds = label_width(p, 45 + 25);
    object_attr_setfloat(box, S("zoom_x"), 0.6);
    paint(box, view, p, "notelane_ruler_milliseconds.png");
    const long milliseconds = label_width(p, 45 + 30);
    EXPECT_GT(seconds, 0);
    EXPECT_LT(seconds, 8) << "\"1\"";
    EXPECT_GT(milliseconds, 12) << "\"1000\"";
}

TEST_F(GuiNoteLanePaint, WithoutAListOnlyTheRubberBandAndThePlayPositionShow)
{
    object *box = make("@name none @bar 1.5");
    add(box, {1000, 60, 127, 1000, 1, 1});
    // Frees the lists while the box is still alive, which leaves the box with nothing to draw
    // notes from.
    zirerare_freelists();
    object *view = view_of();
    Picture p;
    paint(box, view, p, "notelane_no_list.png");
    // Alpha is tested instead of colour: the new surface starts out transparent, so a value near 0
    // means that nothing was painted there.
    EXPECT_LT(p.at(70, 296).alpha, 0.01) << "no grid";
    EXPECT_LT(p.at(110, 456).alpha, 0.01) << "no notes";
    EXPECT_GT(p.at(120, 200).alpha, 0.7) << "the play position";
}

}  // namespace
