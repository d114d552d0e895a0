// What a canvas paints, under the launcher's private X server: one colour when
// locked; the editing colour, the device area and the grid tile when unlocked (lines
// and dots, at zoom 1 and 2, scrolled far); the cords with the badge of a disabled
// cord, drawn through the cord layer's image cache; the view's images; and the
// marks over the canvas. The pictures go to pictures/canvas_*.png in the build tree.
#include <cmath>
#include <string>
#include <vector>

#include "console_capture.h"
#include "graphics/jgraphics/jgraphics_internal.h"
#include "gui_display.h"
#include "patcher/document/jpatcher_internal.h"
#include "patcher/view/canvas_overlays.h"
#include "patcher/view/patcher_component.h"
#include "patcher_test_support.h"
#include "pictures.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/jgraphics.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchline.h"
#include "ruv/object.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "test_atoms.h"

using namespace patcher_test;
using ruvtest::S;

namespace {

// Puts the canvas_ prefix on every name, so a name used twice in these tests, or in two rounds of
// a loop, stands for one and the same picture.
void write_picture(const juce::Image &image, const char *name)
{
    ruvtest::write_picture(image, std::string("canvas_") + name + ".png");
}

// Compares red, green and blue each on its own and leaves alpha out, so a translucent pixel
// matches an opaque one of the same colour. The channels are 8-bit values that widen to int before
// the subtraction, so a negative difference does not wrap. The default of 2 absorbs rounding when
// colours are blended or converted from floats.
bool near(juce::Colour a, juce::Colour b, int tolerance = 2)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance &&
           std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}

::testing::AssertionResult colour_at(const juce::Image &image, int x, int y, juce::Colour want)
{
    // JUCE answers transparent black for a point outside the image, so a point scrolled out of
    // view fails as black rather than crashing.
    const juce::Colour got = image.getPixelAt(x, y);
    if (near(got, want)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "at (" << x << ", " << y << "): " << got.toDisplayString(true)
                                         << ", wanted " << want.toDisplayString(true);
}

// Gives each test a fresh patcher from one fixture, an unlocked view on it and that view's 400 by
// 300 canvas. The points sampled in the tests rest on that size and on the fixture's boxes, cords
// and 300 by 200 device area. The canvas pointer is borrowed from the view and is not deleted
// here.
class GuiCanvasPaint : public PatcherTest {
protected:
    void SetUp() override
    {
        // A skip, like a failed ASSERT further down, keeps the test body from running, but
        // googletest still calls TearDown.
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        PatcherTest::SetUp();
        patcher = load_fixture("cords.json");
        ASSERT_NE(patcher, nullptr);
        atom av[2];
        atom_setobj(av, patcher);
        atom_setsym(av + 1, S(""));
        view = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 2, av));
        ASSERT_NE(view, nullptr);
        // The view answers by writing its canvas through the address passed, so the pointer must
        // still be null beforehand for the next check to mean anything.
        object_method(view, S("patchercomponent"), &canvas);
        ASSERT_NE(canvas, nullptr);
        canvas->setSize(400, 300);
        // Tests start unlocked; one that needs the locked look must set it itself.
        setLocked(false);
    }
    void TearDown() override
    {
        // The view goes before the patcher it shows. Both pointers may still be null when SetUp
        // stopped early.
        if (view) object_free(view);
        if (patcher) object_free(patcher);
        PatcherTest::TearDown();
    }
    void setLocked(bool on) { object_attr_setlong(view, S("locked"), on ? 1 : 0); }
    // Scrolls canvas point (0, 0) to the top-left corner.
    void showOrigin()
    {
        int x = 0, y = 0;
        // Converts into the content component's pixels, not the canvas's, because a viewport
        // position is the point of its content that lands in the top-left corner. Call this after
        // a zoom change, since the conversion uses the current zoom.
        canvas->canvasToComponentPosition(canvas->getContentComponent(), 0, 0, x, y);
        canvas->getViewport()->setViewPosition(x, y);
    }

    // The canvas as its window paints it: through the layers' image caches.
    juce::Image paint()
    {
        // The image starts fully transparent, so a pixel that nothing paints reads as alpha 0.
        juce::Image image(juce::Image::ARGB, canvas->getWidth(), canvas->getHeight(), true);
        juce::Graphics g(image);
        // Paints the canvas and its children synchronously, without a message loop or a repaint
        // request. Each layer's image cache keeps its state from one call to the next, which the
        // tests of stale pixels rely on.
        canvas->paintEntireComponent(g, true);
        return image;
    }
    // Where a canvas point lies in the canvas component's pixels.
    juce::Point<int> at(double cx, double cy) const
    {
        int x = 0, y = 0;
        canvas->canvasToComponentPosition(canvas, cx, cy, x, y);
        return {x, y};
    }
    // The grey of an unlocked canvas. Its three channels are equal, so a difference between blue
    // and red or red and green in a pixel proves that something coloured was painted there.
    juce::Colour editing() const { return juce::Colour::fromFloatRGBA(0.9f, 0.9f, 0.9f, 1.0f); }
    // The index follows the canvas's list of line components and is not range checked. In the
    // fixture 0 is a plain cord and 1 the disabled one.
    object *line(int index) const
    {
        return canvas->getLineComponents()[static_cast<size_t>(index)]->getLine();
    }
    // The middle of a cord, in canvas coordinates.
    juce::Point<double> middle(object *l) const
    {
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        jpatchline_getstartpoint(l, &x1, &y1);
        jpatchline_getendpoint(l, &x2, &y2);
        return {(x1 + x2) / 2, (y1 + y2) / 2};
    }

    jpatcher *patcher = nullptr;
    object *view = nullptr;
    PatcherComponent *canvas = nullptr;
};

}  // namespace

TEST_F(GuiCanvasPaint, ALockedViewPaintsOneColourAndAnUnlockedOneTheDeviceAreaAndGrid)
{
    setLocked(true);
    const juce::Image locked = paint();
    write_picture(locked, "locked");
    // The locked colour the fixture is expected to carry, written out here so that a wrong value
    // in the canvas is not compared with itself.
    const juce::Colour bg = juce::Colour::fromFloatRGBA(0.2f, 0.3f, 0.4f, 1.0f);
    EXPECT_TRUE(near(canvas->getCurrentBackgroundColour(), bg, 1));
    // Grid points, the device edge and beyond it: all one colour.
    for (auto [cx, cy] : {std::pair{15.0, 15.0}, {300.0, 100.0}, {350.0, 250.0}, {0.0, 0.0}}) {
        const juce::Point<int> p = at(cx, cy);
        EXPECT_TRUE(colour_at(locked, p.x, p.y, bg));
    }

    setLocked(false);
    const juce::Image unlocked = paint();
    write_picture(unlocked, "unlocked_grid_dots");
    EXPECT_TRUE(near(canvas->getCurrentBackgroundColour(), editing(), 1));
    struct Case {
        double cx, cy;
        juce::Colour want;
        const char *what;
    };
    // The grid step is 15: 150 is 10 steps and 105 is 7, while 22 lies about halfway between 15
    // and 30. The points on the outline and outside the device area have a y of 100, 200 or 260,
    // none a multiple of 15, so no grid dot can stand in for the colour wanted there. The stronger
    // the contrast, the further the colour is from the editing grey.
    const Case cases[] = {
        {22, 22, editing(), "between grid points"},
        {15, 15, editing().contrasting(0.2f), "a grid dot"},
        {150, 105, editing().contrasting(0.2f), "a grid dot further in"},
        {360, 100, editing().contrasting(0.05f), "beside the 300 by 200 device area"},
        {100, 260, editing().contrasting(0.05f), "below the device area"},
        {300, 100, editing().contrasting(0.7f), "the outline right of the device area"},
        {100, 200, editing().contrasting(0.7f), "the outline below it"},
    };
    for (const Case &c : cases) {
        const juce::Point<int> p = at(c.cx, c.cy);
        EXPECT_TRUE(colour_at(unlocked, p.x, p.y, c.want)) << c.what;
    }
}

// A locked canvas in an opaque colour says it is opaque, so that what lies behind it
// is not painted; a colour that lets it through, and an unlocked canvas, do not, and
// what is behind shows through a translucent colour.
TEST_F(GuiCanvasPaint, OnlyALockedCanvasInAnOpaqueColourClaimsToHideWhatIsBehind)
{
    // A plain red parent painted before the canvas. Red is far from the locked colour, so it shows
    // up clearly wherever the canvas lets it through.
    struct Behind : juce::Component {
        void paint(juce::Graphics &g) override { g.fillAll(juce::Colours::red); }
    } behind;
    behind.setSize(400, 300);
    // The canvas sits at (0, 0) in a parent of its own size, so at() gives positions that hold in
    // the parent's picture too.
    behind.addAndMakeVisible(*canvas);
    // Writes red, green, blue and alpha to the patcher, not to the view; the canvas has to pick up
    // the change from there.
    auto set_bg = [&](float alpha) {
        atom c[4];
        atom_setfloat(c, 0.2), atom_setfloat(c + 1, 0.3), atom_setfloat(c + 2, 0.4),
            atom_setfloat(c + 3, alpha);
        object_attr_setvalueof(patcher, S("locked_bgcolor"), 4, c);
    };
    struct Step {
        const char *what;
        bool locked;
        float alpha;
        bool opaque;
    };
    // The order matters: each step changes the answer of the one before, so a flag that is set
    // once and not worked out again fails on the way back.
    const Step steps[] = {
        {"locked, opaque colour", true, 1, true}, {"locked, translucent colour", true, 0.5f, false},
        {"locked, opaque again", true, 1, true},  {"unlocked", false, 1, false},
        {"locked once more", true, 1, true},
    };
    for (const Step &s : steps) {
        setLocked(s.locked);
        set_bg(s.alpha);
        juce::Image image(juce::Image::ARGB, 400, 300, true);
        {
            juce::Graphics g(image);
            behind.paintEntireComponent(g, true);
        }
        // Read after the paint, and expected to follow both the lock state and the colour's alpha.
        // The unlocked step has an opaque locked colour and must still answer false.
        EXPECT_EQ(canvas->getContentComponent()->isOpaque(), s.opaque) << s.what;
        const juce::Point<int> p = at(22, 22);
        const juce::Colour seen = image.getPixelAt(p.x, p.y);
        if (s.locked && s.alpha < 1) {
            // At alpha 0.5 the red channel is about 0.5 x 51 + 0.5 x 255 = 153. Without the red
            // behind it would stay near 51, well under the limit of 120.
            EXPECT_GT(seen.getRed(), 120) << s.what << ": the red behind shows through";
        } else if (s.locked) {
            EXPECT_TRUE(colour_at(image, p.x, p.y, juce::Colour::fromFloatRGBA(0.2f, 0.3f, 0.4f, 1.0f)))
                << s.what;
        }
    }
    // The canvas is used beyond this function, until TearDown frees the view, while the parent
    // lives on the stack; so the two are parted first.
    behind.removeChildComponent(canvas);
}

TEST_F(GuiCanvasPaint, TheGridTileHoldsWholeCellsAndStaysAlignedWhenZoomedAndScrolled)
{
    PatcherContentComponent *content = canvas->getContentComponent();
    struct Case {
        double grid, zoom;
        int width;
        double drift;
    };
    // The width is a whole number of cells in pixels: 34 x 15 = 510, and at zoom 2 a cell is 30
    // pixels, so 17 x 30 = 510. With a step of 14.5, 35 cells take 507.5 pixels; the tile is
    // rounded up to 508 and the drift holds the 0.5 that each repeat is too wide. A cell of 600
    // gets a tile of its own size.
    for (const Case &c :
         {Case{15, 1, 510, 0}, Case{14.5, 1, 508, 0.5}, Case{15, 2, 510, 0}, Case{600, 1, 600, 0},
          // Cells wider than any window make no tile (it would outgrow memory).
          Case{1e6, 1, 0, 0}, Case{1500, 2, 0, 0}}) {
        double g[2] = {c.grid, c.grid};
        object_attr_setdouble_array(patcher, S("gridsize"), 2, g);
        ASSERT_TRUE(canvas->ZoomTo(c.zoom));
        // Brings the tile up to date without a paint, so its size can be read directly for steps
        // that would be awkward to judge from a picture.
        content->makeGridBrushImageCurrent();
        EXPECT_EQ(content->getGridBrushImage().getWidth(), c.width)
            << "grid " << c.grid << " zoom " << c.zoom;
        EXPECT_DOUBLE_EQ(content->getGridDriftX(), c.drift) << "grid " << c.grid << " zoom " << c.zoom;
    }

    // Lines at zoom 2: every 15 canvas units, 30 pixels apart.
    double g15[2] = {15, 15};
    // The loop above leaves a step of 1500, for which there is no tile, so the step has to be set
    // again before painting.
    object_attr_setdouble_array(patcher, S("gridsize"), 2, g15);
    // The view's grid attribute picks the style: 1 draws lines and 0 draws dots.
    object_attr_setlong(view, S("grid"), 1);
    ASSERT_TRUE(canvas->ZoomTo(2));
    showOrigin();
    const juce::Image zoomed = paint();
    write_picture(zoomed, "unlocked_grid_lines_zoom2");
    const juce::Colour line = editing().contrasting(0.1f);
    // 45 is 3 x 15 and so on a vertical line, while 52 lies 14 pixels to its right at zoom 2. A y
    // of 22 is between the horizontal lines at 15 and 30.
    const juce::Point<int> l = at(45, 22), between = at(52, 22);
    EXPECT_TRUE(colour_at(zoomed, l.x, l.y, line)) << "a vertical line at x = 45";
    EXPECT_TRUE(colour_at(zoomed, between.x, between.y, editing())) << "between lines";

    // The tile is kept while nothing it depends on changes.
    const juce::ImagePixelData *tile = content->getGridBrushImage().getPixelData();
    content->makeGridBrushImageCurrent();
    EXPECT_EQ(content->getGridBrushImage().getPixelData(), tile);
    object_attr_setlong(view, S("grid"), 0);
    content->makeGridBrushImageCurrent();
    EXPECT_NE(content->getGridBrushImage().getPixelData(), tile) << "a new style makes a new tile";

    // Far to the right (past many whole tiles) lines still fall on multiples of 15.
    object_attr_setlong(view, S("grid"), 1);
    ASSERT_TRUE(canvas->ZoomTo(1));
    // The step is 14.5 from here on, because only a step that does not fill whole pixels gives the
    // tile a drift to correct.
    double g145[2] = {14.5, 14.5};
    object_attr_setdouble_array(patcher, S("gridsize"), 2, g145);
    // A box at x 6000 stretches the content; without it the viewport would stop scrolling long
    // before 5800.
    object *far =
        make_box(patcher, R"({"id": "obj-far", "ruvclass": "testbox", "patching_rect": [6000, 30, 40, 20]})");
    ASSERT_NE(far, nullptr);
    // The content has to take in the new box before the scroll, since setViewPosition limits the
    // position to the content's size as it stands.
    canvas->doUpdateBounds();
    // The distance between canvas 0 and 5800 in pixels, added to the present scroll position,
    // brings 5800 to where 0 was. Taking the difference of two at() calls cancels the current
    // offset.
    canvas->getViewport()->setViewPosition(
        at(5800, 0).x - at(0, 0).x + canvas->getViewport()->getViewPositionX(),
        canvas->getViewport()->getViewPositionY());
    const juce::Image scrolled = paint();
    write_picture(scrolled, "scrolled_grid_lines");
    // 5800 / 14.5 is 400, so k is 402 and the line falls at 5829. About 11 tiles lie before it; if
    // the drift of 0.5 pixel per tile were ignored, the line would be some 5 pixels off and the
    // check below would miss it.
    const double k = std::ceil(5800 / 14.5) + 2;  // a line inside the view
    const juce::Point<int> far_line = at(k * 14.5, 100), far_between = at(k * 14.5 + 7, 100);
    // Stops here if the scroll did not happen, as the colour checks would otherwise read outside
    // the picture.
    ASSERT_TRUE(far_line.x >= 0 && far_line.x < canvas->getWidth());
    EXPECT_TRUE(colour_at(scrolled, far_line.x, far_line.y, line)) << "line " << k;
    EXPECT_TRUE(colour_at(scrolled, far_between.x, far_between.y, editing().contrasting(0.05f)))
        << "between lines, beside the device area";
}

// A document can turn one axis' grid off with a step of 0: only the other axis' lines
// are drawn, and dots (which need both) are not drawn at all.
TEST_F(GuiCanvasPaint, AnAxisWithAStepOfZeroHasNoGridLines)
{
    object_attr_setlong(view, S("grid"), 1);
    ASSERT_TRUE(canvas->ZoomTo(1));
    showOrigin();
    const juce::Colour line = editing().contrasting(0.1f);
    struct Case {
        double gx, gy;
        bool vertical, horizontal;
    };
    for (const Case &c : {Case{15, 15, true, true}, Case{0, 15, false, true}, Case{15, 0, true, false}}) {
        SCOPED_TRACE(std::to_string(c.gx) + " x " + std::to_string(c.gy));
        // Written straight into the patcher's fields, not through the attribute as elsewhere, so
        // no setter announces the change. The next paint has to notice the new step by itself.
        patcher->gridsize[0] = c.gx;
        patcher->gridsize[1] = c.gy;
        const juce::Image picture = paint();
        // Each point tests one axis only: (45, 22) is on the third vertical line but between
        // horizontal ones, and (8, 75) is on the fifth horizontal line but between vertical ones.
        const juce::Point<int> vertical = at(45, 22), horizontal = at(8, 75);
        // The cast turns the assertion result into a plain truth value, so that a missing line can
        // be expected as well as a present one.
        EXPECT_EQ(static_cast<bool>(colour_at(picture, vertical.x, vertical.y, line)), c.vertical)
            << "a vertical line at x = 45";
        EXPECT_EQ(static_cast<bool>(colour_at(picture, horizontal.x, horizontal.y, line)), c.horizontal)
            << "a horizontal line at y = 75";
    }
    // The last case left the steps at 15 by 0, so one axis is still off when the style changes to
    // dots.
    object_attr_setlong(view, S("grid"), 0);
    const juce::Image dots = paint();
    // Where a dot would lie if both steps were 15.
    const juce::Point<int> crossing = at(15, 75);
    EXPECT_TRUE(colour_at(dots, crossing.x, crossing.y, editing())) << "no dots without both axes";
}

TEST_F(GuiCanvasPaint, CordsAndTheDisabledCordsBadgeShowInBothLockStates)
{
    object *plain = line(0), *disabled = line(1);
    ASSERT_EQ(object_attr_getchar(disabled, S("disabled")), 1);
    ASSERT_EQ(canvas->lineComponentFromLine(plain)->getBadge(), nullptr);
    PatchlineBadgeComponent *badge = canvas->lineComponentFromLine(disabled)->getBadge();
    ASSERT_NE(badge, nullptr) << "a disabled cord has its badge";
    // The badge belongs to the tools layer, not to the cord layer, so it is not part of the cord
    // layer's cached image.
    EXPECT_EQ(badge->getParentComponent(), canvas->getPatchingToolsLayer());

    for (bool locked : {false, true}) {
        setLocked(locked);
        const juce::Image image = paint();
        write_picture(image, locked ? "cords_locked" : "cords_unlocked");
        // Read again in each round, because the background differs between the two lock states.
        const juce::Colour bg = canvas->getCurrentBackgroundColour();
        const juce::Point<double> m = middle(plain);
        // The plain cord: a vertical stroke through its middle, background beside it.
        const juce::Point<int> on = at(m.x, m.y + 5), beside = at(m.x + 8, m.y + 5);
        // The wide tolerance of 10 makes sure that the stroke itself is seen, not a slight tint of
        // the background.
        EXPECT_FALSE(near(image.getPixelAt(on.x, on.y), bg, 10)) << "the cord is drawn";
        EXPECT_TRUE(colour_at(image, beside.x, beside.y, bg));
        // The disabled cord's badge sits at its middle in the (red) break colour.
        const juce::Point<double> d = middle(disabled);
        // Six units left of the middle, so the badge has to reach at least that far to both sides
        // of its centre column.
        const juce::Point<int> b = at(d.x - 6, d.y);
        const juce::Colour badge_pixel = image.getPixelAt(b.x, b.y);
        // Red must exceed green by more than 40. The editing grey gives about 0 and the locked
        // colour, with 0.2 red and 0.3 green, gives less than 0, so neither background can pass.
        EXPECT_GT(badge_pixel.getRed() - badge_pixel.getGreen(), 40)
            << (locked ? "locked: " : "unlocked: ") << badge_pixel.toDisplayString(true);
    }

    // A hidden disabled cord shows no badge when locked.
    jpatchline_set_hidden(disabled, 1);
    const juce::Image hidden = paint();
    const juce::Point<double> d = middle(disabled);
    const juce::Point<int> b = at(d.x - 6, d.y);
    EXPECT_TRUE(colour_at(hidden, b.x, b.y, canvas->getCurrentBackgroundColour()));
}

TEST_F(GuiCanvasPaint, ARubberBandShowsOverBoxesAndCordsWhileItIsDragged)
{
    showOrigin();
    // Builds an event on the canvas from a canvas point. The event's own position is also given as
    // its mouse-down position, so a drag event carries a drag distance of 0. The band can only
    // know where it began from the earlier mouseDown.
    auto event = [&](double cx, double cy, int mods) {
        const juce::Point<float> pos = at(cx, cy).toFloat();
        const juce::Time now = juce::Time::getCurrentTime();
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), pos,
                                juce::ModifierKeys(mods), 0, 0, 0, 0, 0, canvas, canvas, now, pos, now, 1,
                                false);
    };
    const int left = juce::ModifierKeys::leftButtonModifier;
    // The handlers are called directly, in the order press, drag, release; no real pointer is
    // moved and no event loop runs.
    canvas->mouseDown(event(10, 80, left));
    canvas->mouseDrag(event(120, 130, left));
    const juce::Image during = paint();
    write_picture(during, "rubber_band");
    // The band spans x 10 to 120 and y 80 to 130. None of the three points falls on a grid dot, as
    // 80 and 100 are not multiples of 15.
    const juce::Point<int> corner = at(10, 80), inside = at(80, 100), cord = at(middle(line(0)).x, 100);
    const juce::Colour tinted = during.getPixelAt(inside.x, inside.y);
    // The white outline under the same fill.
    EXPECT_GT(during.getPixelAt(corner.x, corner.y).getBrightness(), tinted.getBrightness() + 0.05f);
    EXPECT_FALSE(near(tinted, editing(), 3)) << "the band's fill: " << tinted.toDisplayString(true);
    // The editing colour under the band has equal channels, so more blue than red can only come
    // from the band's fill.
    EXPECT_GT(tinted.getBlue(), tinted.getRed()) << "in the selection colour";
    EXPECT_FALSE(near(during.getPixelAt(cord.x, cord.y), tinted, 3)) << "the cord shows through the band";
    // The release carries no button modifier. The picture after it must show the bare editing
    // colour where the outline was.
    canvas->mouseUp(event(120, 130, 0));
    const juce::Image after = paint();
    EXPECT_TRUE(colour_at(after, corner.x, corner.y, editing())) << "gone after the release";
}

TEST_F(GuiCanvasPaint, ABreakpointDotRunsToTheMiddleOfACordWithoutBadgeAndOnToItsEnd)
{
    // Follows one dot through both of its runs: pulsate with 1 sends it to the middle, where it
    // holds, and pulsate with 0 sends the same dot on to the end, after which the cord drops it.
    object *l = line(0);
    PatchlineComponent *c = canvas->lineComponentFromLine(l);
    object_method(l, S("pulsate"), 1L);
    PatchlineMessageAnimation *dot = c->getAnimation();
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(dot->getParentComponent(), canvas->getPatchingToolsLayer());
    EXPECT_TRUE(dot->isBreakpointRun());
    const float length = jgraphics_juce_path_from_path(jpatchline_getpath(l))->getLength();
    // The sleep blocks this thread, so the timer cannot fire by itself and is called by hand. One
    // call is enough to arrive, because the dot's position follows the time elapsed and not the
    // number of callbacks.
    juce::Thread::sleep(PatchlineMessageAnimation::kTravelTime + 20);
    dot->timerCallback();
    EXPECT_TRUE(dot->hasArrived());
    // The dot has had 20 ms more than its travel time, yet must stand exactly at half the path's
    // length: the position is held at the end of the run, not carried past it.
    EXPECT_FLOAT_EQ(dot->getPosition(), length / 2);
    const juce::Point<double> m = middle(l);
    double x = 0, y = 0, w = 0, h = 0;
    dot->getBoundsCanvasRelative(x, y, w, h);
    // The bounds give the dot's top-left corner, so half its size is added to reach the centre.
    EXPECT_NEAR(x + PatchlineMessageAnimation::kDotSize / 2, m.x, 0.5);
    EXPECT_NEAR(y + PatchlineMessageAnimation::kDotSize / 2, m.y, 0.5);

    object_method(l, S("pulsate"), 0L);
    // The second run reuses the waiting component; a new one would lose the place where the dot
    // held.
    ASSERT_EQ(c->getAnimation(), dot);
    EXPECT_FALSE(dot->isBreakpointRun());
    EXPECT_FLOAT_EQ(dot->getPosition(), length / 2) << "the continue run starts where the dot held";
    juce::Thread::sleep(PatchlineMessageAnimation::kTravelTime + 20);
    // This callback ends the last run and the cord lets go of its dot, so the local pointer must
    // not be used after this line.
    dot->timerCallback();
    EXPECT_EQ(c->getAnimation(), nullptr) << "the dot goes after its last run";
}

TEST_F(GuiCanvasPaint, ACordUnderTheMouseCastsAShadowAndHighlightsItsEnds)
{
    object *l = line(0);
    PatchlineComponent *c = canvas->lineComponentFromLine(l);
    const juce::Point<double> m = middle(l);
    // Three units right of the middle, beside the stroke, where a change of brightness comes from
    // the shadow and not from the cord itself.
    const juce::Point<int> beside = at(m.x + 3, m.y);
    const juce::Colour before = paint().getPixelAt(beside.x, beside.y);
    c->setMouseIsOver(true);
    const juce::Image over = paint();
    write_picture(over, "cord_mouse_over");
    EXPECT_LT(over.getPixelAt(beside.x, beside.y).getBrightness(), before.getBrightness() - 0.02f)
        << "the shadow beside the cord";
    c->setMouseIsOver(false);
    // The shadow has to vanish from the cached layer too, so switching it off must invalidate as
    // much as switching it on painted.
    EXPECT_TRUE(colour_at(paint(), beside.x, beside.y, before));

    // The first box is the source and the second the destination, so the cord lights an outlet on
    // one and an inlet on the other. The values are indexes from 0, and -1 means that none is lit.
    BoxComponent *from = canvas->boxComponentFromBox(jpatchline_get_box1(l));
    BoxComponent *to = canvas->boxComponentFromBox(jpatchline_get_box2(l));
    c->hiliteConnectedInletAndOutlet(true);
    EXPECT_EQ(from->getHilitedOutlet(), 0);
    EXPECT_EQ(to->getHilitedInlet(), 0);
    c->hiliteConnectedInletAndOutlet(false);
    EXPECT_EQ(from->getHilitedOutlet(), -1);
    EXPECT_EQ(to->getHilitedInlet(), -1);
}

TEST_F(GuiCanvasPaint, CordHitTestsUseAZoomedToleranceSquareAndTheCordsAnswer)
{
    PatchlineComponent *c = canvas->lineComponentFromLine(line(0));
    const juce::Point<double> m = middle(line(0));
    // Points in the component's own coordinates.
    auto local = [&](double cx, double cy) {
        int x = 0, y = 0;
        canvas->canvasToComponentPosition(c, cx, cy, x, y);
        return juce::Point<int>(x, y);
    };
    // No cord has a segment -7, so the value tells whether a call wrote to the argument or left it
    // alone.
    int segment = -7;
    juce::Point<int> p = local(m.x, m.y);
    EXPECT_TRUE(c->hitTest(p.x, p.y, &segment));
    EXPECT_EQ(segment, 0);
    // A square of 4 by 4 around the point reaches 2 pixels to each side, so the stroke is still
    // met 1 unit aside and no longer at 4. The segment argument may be left out.
    p = local(m.x + 1, m.y);
    EXPECT_TRUE(c->hitTest(p.x, p.y)) << "the 4 by 4 square at zoom 1 reaches aside";
    p = local(m.x + 4, m.y);
    EXPECT_FALSE(c->hitTest(p.x, p.y));

    // A rubber band over the whole cord takes it whole, leaving the segment alone.
    segment = -7;
    EXPECT_TRUE(c->intersects(c->getBounds().expanded(2), &segment));
    EXPECT_EQ(segment, -7);
    // Moved down by the cord's full height and 10 more, the rectangle no longer overlaps it.
    EXPECT_FALSE(c->intersects(c->getBounds().translated(0, c->getHeight() + 10), &segment));

    // The cord takes no clicks of its own.
    bool self = true, children = true;
    c->getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self);
}

TEST_F(GuiCanvasPaint, TheCordLayerRepaintsOnlyWhatWasInvalidatedUntilItBreaksIntoManyPieces)
{
    // A small layer of counting children, seen through a parent.
    struct Counter : juce::Component {
        void paint(juce::Graphics &g) override
        {
            ++paints;
            g.fillAll(juce::Colours::red);
        }
        int paints = 0;
    };
    juce::Component parent;
    parent.setSize(200, 100);
    PatcherLayerComponent layer;
    parent.addAndMakeVisible(layer);
    layer.setBounds(0, 0, 400, 400);
    Counter children[4];
    for (int i = 0; i < 4; ++i) {
        layer.addAndMakeVisible(children[i]);
        // The children cover x 10 to 40, 50 to 80, 90 to 120 and 130 to 160, which gives the
        // cached area of 150 by 30 at (10, 10). The layer itself is 400 by 400, far larger than
        // what is cached.
        children[i].setBounds(10 + 40 * i, 10, 30, 30);
    }
    layer.setBufferLayerToImage(true);
    // Borrowed from the layer and good only until buffering is switched off.
    auto *cache = layer.getLayerImage();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->getBounds(), juce::Rectangle<int>(10, 10, 150, 30)) << "children within what is visible";

    juce::Image out(juce::Image::ARGB, 200, 100, true);
    auto draw = [&] {
        juce::Graphics g(out);
        parent.paintEntireComponent(g, true);
    };
    auto counts = [&] {
        std::vector<int> n;
        for (auto &c : children) n.push_back(c.paints);
        return n;
    };
    draw();
    EXPECT_EQ(counts(), (std::vector<int>{1, 1, 1, 1}));
    EXPECT_EQ(cache->getImage().getWidth(), 150);
    draw();
    EXPECT_EQ(counts(), (std::vector<int>{1, 1, 1, 1})) << "a valid cache paints nothing again";
    EXPECT_EQ(out.getPixelAt(60, 20), juce::Colours::red) << "drawn from the image";

    // Marks the area of this one child as invalid in the cache; the other three keep their count.
    children[1].repaint();
    draw();
    EXPECT_EQ(counts(), (std::vector<int>{1, 2, 1, 1})) << "only the invalidated child";

    // Eleven small holes break the valid area into more than ten pieces.
    for (int i = 0; i < 11; ++i) cache->invalidate({12 + 13 * i, 12 + (i % 2) * 10, 2, 2});
    ASSERT_GT(cache->getValidArea().getNumRectangles(), 10);
    draw();
    EXPECT_EQ(counts(), (std::vector<int>{2, 3, 2, 2})) << "everything again";

    // Marks the contents as stale but keeps the image itself, which the pointer taken next is
    // there to prove.
    cache->invalidateAll();
    const juce::ImagePixelData *pixels = cache->getImage().getPixelData();
    draw();
    EXPECT_EQ(counts(), (std::vector<int>{3, 4, 3, 3}));
    EXPECT_EQ(cache->getImage().getPixelData(), pixels) << "the same size keeps the image";

    // On a display of pixel scale 2 the image is twice the size.
    {
        juce::Image big(juce::Image::ARGB, 400, 200, true);
        juce::Graphics g(big);
        // The cached 150 by 30 area becomes 300 by 60 pixels, and the point (120, 40) read below
        // is (60, 20) before scaling, inside the second child.
        g.addTransform(juce::AffineTransform::scale(2));
        parent.paintEntireComponent(g, true);
        EXPECT_EQ(cache->getImage().getWidth(), 300);
        EXPECT_EQ(cache->getImage().getHeight(), 60);
        EXPECT_EQ(big.getPixelAt(120, 40), juce::Colours::red);
    }

    // Switching off drops the cache and switching on makes another, so the earlier pointer is
    // stale and the layer is asked again below.
    layer.setBufferLayerToImage(false);
    layer.setBufferLayerToImage(true);
    EXPECT_FALSE(layer.getLayerImage()->getImage().isValid()) << "a new cache starts empty";
    EXPECT_TRUE(layer.getLayerImage()->getValidArea().isEmpty());
    layer.setBufferLayerToImage(false);
}

TEST_F(GuiCanvasPaint, ALayerWithFewChildrenInViewKeepsNoImageAndPaintsThemDirectly)
{
    // Four children, two of them out of the parent's sight: with three needed, the two
    // in view paint on every draw and no image is held; a third in view brings the cache
    // back, and then a draw paints nothing again.
    struct Counter : juce::Component {
        void paint(juce::Graphics &g) override
        {
            ++paints;
            g.fillAll(juce::Colours::red);
        }
        int paints = 0;
    };
    juce::Component parent;
    // With a width of 85 only the children at 10 and 50 are in view; those at 90 and 130 are
    // outside.
    parent.setSize(85, 60);
    PatcherLayerComponent layer;
    parent.addAndMakeVisible(layer);
    layer.setBounds(0, 0, 400, 60);
    Counter children[4];
    for (int i = 0; i < 4; ++i) {
        layer.addAndMakeVisible(children[i]);
        children[i].setBounds(10 + 40 * i, 10, 30, 30);
    }
    layer.setBufferLayerToImage(true);
    layer.setFewestChildrenForImage(3);
    auto *cache = layer.getLayerImage();
    juce::Image out(juce::Image::ARGB, 85, 60, true);
    auto draw = [&] {
        // Cleared before every draw, so that red left from an earlier draw cannot pass for a new
        // one.
        out.clear(out.getBounds());
        juce::Graphics g(out);
        parent.paintEntireComponent(g, true);
    };
    auto counts = [&] {
        std::vector<int> n;
        for (auto &c : children) n.push_back(c.paints);
        return n;
    };
    EXPECT_EQ(cache->countChildrenInView(), 2);
    draw();
    draw();
    EXPECT_EQ(counts(), (std::vector<int>{2, 2, 0, 0})) << "painted directly each time";
    EXPECT_FALSE(cache->getImage().isValid());
    EXPECT_EQ(out.getPixelAt(60, 20), juce::Colours::red);
    // x 45 is in the gap between the first two children, where nothing may be painted.
    EXPECT_EQ(out.getPixelAt(45, 20).getAlpha(), 0);

    // The third child now covers x 70 to 100, of which 15 pixels are in view. It overlaps the
    // second one, which ends at 80, so the point at x 82 checked below can only be red because of
    // this child.
    children[2].setBounds(70, 10, 30, 30);
    ASSERT_EQ(cache->countChildrenInView(), 3);
    draw();
    draw();
    // Two draws add only one paint to each child in view: the first fills the image and the second
    // copies it. The fourth child, still out of view, stays at 0.
    EXPECT_EQ(counts(), (std::vector<int>{3, 3, 1, 0})) << "cached again";
    EXPECT_TRUE(cache->getImage().isValid());
    EXPECT_EQ(out.getPixelAt(82, 20), juce::Colours::red);
    layer.setBufferLayerToImage(false);
}

TEST_F(GuiCanvasPaint, ALayerMakingItsImageFromTheSecondPaintPaintsItsChildrenDirectlyFirst)
{
    // The first draw paints the children straight into the parent and keeps no image;
    // the second makes the image, after which a draw paints nothing again. An image
    // dropped (the canvas out of sight) starts over.
    struct Counter : juce::Component {
        void paint(juce::Graphics &g) override
        {
            ++paints;
            g.fillAll(juce::Colours::red);
        }
        int paints = 0;
    };
    juce::Component parent;
    parent.setSize(200, 100);
    PatcherLayerComponent layer;
    parent.addAndMakeVisible(layer);
    layer.setBounds(0, 0, 400, 400);
    Counter children[3];
    for (int i = 0; i < 3; ++i) {
        layer.addAndMakeVisible(children[i]);
        children[i].setBounds(10 + 40 * i, 10, 30, 30);
    }
    layer.setBufferLayerToImage(true);
    layer.setImageFromSecondPaint(true);
    auto *cache = layer.getLayerImage();
    juce::Image out(juce::Image::ARGB, 200, 100, true);
    auto draw = [&] {
        out.clear(out.getBounds());
        juce::Graphics g(out);
        parent.paintEntireComponent(g, true);
    };
    auto counts = [&] {
        std::vector<int> n;
        for (auto &c : children) n.push_back(c.paints);
        return n;
    };
    struct Step {
        const char *what;
        bool drop;
        std::vector<int> painted;
        bool image;
    };
    // The counts are running totals, so the steps depend on their order. A direct draw and a draw
    // that fills the image both add 1 to each child; only a draw from a finished image adds
    // nothing.
    const Step steps[] = {
        {"first draw: directly", false, {1, 1, 1}, false},
        {"second draw: into the image", false, {2, 2, 2}, true},
        {"third draw: from the image", false, {2, 2, 2}, true},
        {"after the image is dropped: directly", true, {3, 3, 3}, false},
        {"then into the image again", false, {4, 4, 4}, true},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        // Drops the image and also resets what the layer remembers of earlier paints, so the next
        // draw is direct again.
        if (s.drop) cache->releaseResources();
        draw();
        EXPECT_EQ(counts(), s.painted);
        EXPECT_EQ(cache->getImage().isValid(), s.image);
        // The picture must be the same whichever way it was made: red inside a child, and
        // transparent in the gap at x 45.
        EXPECT_EQ(out.getPixelAt(60, 20), juce::Colours::red);
        EXPECT_EQ(out.getPixelAt(45, 20).getAlpha(), 0);
    }
    layer.setBufferLayerToImage(false);
}

TEST_F(GuiCanvasPaint, AScrolledLayerIsDrawnWhereItsChildrenAreNow)
{
    // A row of children wider than the parent that shows part of it, scrolled by
    // half a step (the layer's parent moves, as a viewport's content does): the
    // cached area keeps its size but moves.
    juce::Component parent, content;
    parent.setSize(100, 60);
    parent.addAndMakeVisible(content);
    content.setBounds(-20, 0, 400, 60);
    PatcherLayerComponent layer;
    content.addAndMakeVisible(layer);
    layer.setBounds(0, 0, 400, 60);
    // The layer does not own its children; this vector does. Being declared after the layer, it is
    // destroyed first.
    std::vector<std::unique_ptr<juce::Component>> row;
    struct Cell : juce::Component {
        void paint(juce::Graphics &g) override { g.fillAll(juce::Colours::red); }
    };
    for (int i = 0; i < 8; ++i) {
        row.push_back(std::make_unique<Cell>());
        layer.addAndMakeVisible(*row.back());
        row.back()->setBounds(10 + 40 * i, 10, 30, 30);
    }
    layer.setBufferLayerToImage(true);
    juce::Image out(juce::Image::ARGB, 100, 60, true);
    auto draw = [&] {
        out.clear(out.getBounds());
        juce::Graphics g(out);
        parent.paintEntireComponent(g, true);
    };
    draw();
    // The content starts at x -20, so x 5 of the parent shows layer x 25, inside the first child's
    // 10 to 40.
    EXPECT_EQ(out.getPixelAt(5, 20), juce::Colours::red) << "child 0 at layer x 25";
    // Only the content moves. The layer's own bounds and its children stay as they were, so the
    // cache must find out from the visible part that its picture no longer fits. A stale image
    // would still show red at x 5.
    content.setTopLeftPosition(-40, 0);
    draw();
    EXPECT_EQ(out.getPixelAt(5, 20).getAlpha(), 0) << "the gap at layer x 45";
    EXPECT_EQ(out.getPixelAt(15, 20), juce::Colours::red) << "child 1 at layer x 55";
    layer.setBufferLayerToImage(false);
}

TEST_F(GuiCanvasPaint, TheViewsImagesShowNoSelectionAndLeaveZoomAndSelectionAsTheyWere)
{
    BoxComponent *first = canvas->getBoxComponents().front().get();
    // A selected box and an unusual zoom are set up first, because taking a picture has to change
    // both for a while and put them back.
    canvas->getBoxSelection().select(first);
    ASSERT_TRUE(canvas->ZoomTo(1.5));

    rect area{0, 0, 100, 80};
    auto *surface = reinterpret_cast<t_jsurface *>(object_method(view, S("getimage"), &area));
    ASSERT_NE(surface, nullptr);
    // One pixel per canvas unit, although the canvas stands at zoom 1.5, which would give 150 by
    // 120.
    EXPECT_EQ(jgraphics_image_surface_get_width(surface), 100);
    EXPECT_EQ(jgraphics_image_surface_get_height(surface), 80);
    write_picture(surface->image, "getimage");
    // The caller owns the surface it gets and has to destroy it.
    jgraphics_surface_destroy(surface);

    double scale = 2;
    // The area and the scale both go by address. The size is the area times the scale: 200 by 160
    // for a scale of 2.
    surface = reinterpret_cast<t_jsurface *>(object_method(view, S("getzoomedimage"), &area, &scale));
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(jgraphics_image_surface_get_width(surface), 200);
    EXPECT_EQ(jgraphics_image_surface_get_height(surface), 160);
    // The first box's left border at canvas x 30; a selected box would show its
    // selection colour around it.
    write_picture(surface->image, "getzoomedimage");
    jgraphics_surface_destroy(surface);

    EXPECT_DOUBLE_EQ(canvas->getZoomFactor(), 1.5);
    EXPECT_TRUE(canvas->getBoxSelection().isSelected(first));
    EXPECT_NE(canvas->getPatchlineLayer()->getLayerImage(), nullptr) << "the cord layer gets its cache back";

    // A NaN answers false to every comparison, so a check for "less than or equal to 0" would let
    // it through; only "greater than 0" refuses all three values.
    for (double bad : {0.0, -1.0, std::nan("")}) {
        ConsoleCapture console;
        EXPECT_EQ(object_method(view, S("getzoomedimage"), &area, &bad), nullptr);
        EXPECT_EQ(console.texts(1), std::vector<std::string>{"image scale must be a number greater than 0"});
    }
    // Images too large to hold are refused before the canvas zooms: over 1 GB of
    // pixels, or a scale whose zoomed canvas would pass its integer coordinates.
    struct TooLarge {
        rect area;
        double scale;
        const char *message;
    } tooLarge[] = {
        {{0, 0, 1e6, 1e6}, 1, "getimage: a 1000000 by 1000000 image is too large"},
        {{0, 0, 100, 80}, 1e4, "getzoomedimage: a 1000000 by 800000 image is too large"},
        {{0, 0, 0.001, 0.001}, 1e7, "getzoomedimage: a 10000 by 10000 image is too large"},
    };
    for (TooLarge &k : tooLarge) {
        SCOPED_TRACE(k.message);
        ConsoleCapture console;
        // A scale of exactly 1 in the table stands for the unscaled method, which takes no scale
        // and names itself in the message.
        void *image = k.scale == 1 ? object_method(view, S("getimage"), &k.area)
                                   : object_method(view, S("getzoomedimage"), &k.area, &k.scale);
        EXPECT_EQ(image, nullptr);
        EXPECT_EQ(console.texts(1), std::vector<std::string>{k.message});
        EXPECT_DOUBLE_EQ(canvas->getZoomFactor(), 1.5);
    }

    // Only the selection: the others are hidden while the picture is taken, and
    // every flag and the selection are as before afterwards.
    jpatchline_set_hidden(line(1), 1);
    const juce::Image only = canvas->createPatcherSnapshot(nullptr, true, true);
    write_picture(only, "selection_only");
    EXPECT_TRUE(canvas->getBoxSelection().isSelected(first));
    EXPECT_EQ(canvas->getBoxSelection().size(), 1);
    for (auto &c : canvas->getBoxComponents()) EXPECT_EQ(jbox_get_hidden(c->getBox()), 0);
    EXPECT_EQ(jpatchline_get_hidden(line(0)), 0);
    EXPECT_EQ(jpatchline_get_hidden(line(1)), 1);
    // A static shared by every canvas, so a value changed for the picture and left that way would
    // reach beyond this one.
    EXPECT_EQ(PatcherComponent::s_boxfadetime, 200);
}

TEST_F(GuiCanvasPaint, TingesTargetsAndTheDisableScreen)
{
    // A tinge that is not kept answers none and fades by itself; a kept one stays
    // until it is told to fade, and telling another canvas's tinge does nothing.
    EXPECT_EQ(canvas->tinge({30, 30, 40, 20}, true, false, false, false), nullptr);
    TingeComponent *kept = canvas->tinge({200, 30, 40, 20}, false, false, false, true);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->getParentComponent(), canvas->getToolsLayer());
    const juce::Rectangle<int> grown = kept->getBounds();
    // 4 units on each side make 4 + 40 + 4 = 48 at zoom 1.
    EXPECT_EQ(grown.getWidth(), 48) << "4 units around the rectangle";
    // A pointer the canvas does not keep, null here, is ignored and the kept tinge stays listed.
    canvas->fadeTingeAndDelete(nullptr, -1);
    ASSERT_EQ(canvas->getKeptTinges().size(), 1u);
    canvas->fadeTingeAndDelete(kept, -1);
    EXPECT_TRUE(canvas->getKeptTinges().empty());
    EXPECT_EQ(canvas->getToolsLayer()->getNumChildComponents(), 1) << "only the fading tinge";

    // The arguments are on or off and the position in canvas units; switching off removes the
    // component, so the pointer is fetched again each time.
    object_method(view, S("showtarget"), 1L, 100L, 60L);
    ASSERT_NE(canvas->getPaletteTarget(), nullptr);
    EXPECT_EQ(canvas->getPaletteTarget()->getBounds().getWidth(), 20);
    object_method(view, S("showtarget"), 0L, 0L, 0L);
    EXPECT_EQ(canvas->getPaletteTarget(), nullptr);

    // getComponentAt answers nothing for an invisible component, so the canvas has to be visible
    // before it is asked.
    canvas->setVisible(true);
    object_method(view, S("disableui"), 1L);
    PatcherComponentDisableScreen *screen = canvas->getDisableScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->getBounds(), canvas->getLocalBounds());
    const juce::Point<int> box = at(40, 40);
    EXPECT_EQ(canvas->getComponentAt(box), screen) << "clicks go to the veil, not the boxes";
    // The canvas has to resize the screen along with itself, or the new strip at the right and
    // bottom would let clicks through.
    canvas->setSize(500, 350);
    EXPECT_EQ(screen->getBounds(), canvas->getLocalBounds()) << "it follows the canvas";
    object_method(view, S("disableui"), 0L);
    EXPECT_EQ(canvas->getDisableScreen(), nullptr);
}

TEST_F(GuiCanvasPaint, CanvasScrollBarsFollowTheScrollBarPreference)
{
    PatcherLookAndFeel *look = PatcherLookAndFeel::getInstance();
    struct Case {
        long mode;
        int fade, width;
    };
    // Mode 0 alone fades, after 700 ms, and has the narrower bar. It comes second, so that it has
    // to replace values that another mode has set.
    for (const Case &c : {Case{1, 0, 15}, Case{0, 700, 11}, Case{2, 0, 15}}) {
        preferences_setlong(S("setscrollbarmode"), c.mode);
        EXPECT_EQ(look->getScrollbarFadeOutTime(), c.fade) << "mode " << c.mode;
        EXPECT_EQ(look->getDefaultScrollbarWidth(), c.width) << "mode " << c.mode;
    }
    // The preference and the look are shared by the whole process, so mode 0 is put back for the
    // tests that follow.
    preferences_setlong(S("setscrollbarmode"), 0);
}

TEST_F(GuiCanvasPaint, ASelectedCordsBandLeavesNoTraceInTheCordLayerWhenDeselectedOrReshaped)
{
    // The band reaches past the cord's own stroke: whatever the cached layer shows
    // afterwards must match the layer painted afresh, pixel for pixel.
    struct Case {
        const char *name;
        double zoom;
        bool reshape;  // bent while selected instead of deselected
    };
    const Case cases[] = {
        {"deselected", 1, false}, {"deselected at zoom 2", 2, false}, {"bent at zoom 2", 2, true}};
    object *l = line(0);
    PatchlineComponent *cord = canvas->lineComponentFromLine(l);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(canvas->ZoomTo(c.zoom));
        showOrigin();
        // Fills the cord layer's cache with the unselected cord, so the later steps start from a
        // valid image.
        paint();
        canvas->getLineSelection().select(cord);
        // As after the window was covered: the whole layer painted with the band.
        canvas->getPatchlineLayer()->getLayerImage()->invalidateAll();
        const juce::Image selected = paint();
        // Taken while the cord is still straight; after the bend the midpoint need not lie on it.
        const juce::Point<double> m = middle(l);
        // Beside the stroke, which the path's snapping puts a unit left of the middle.
        const juce::Point<int> band = at(m.x + 1, m.y);
        const juce::Colour tint = selected.getPixelAt(band.x, band.y);
        // The editing grey has equal channels, so this difference proves that the band was really
        // in the cached image. Without it the comparison below would pass with nothing to clean
        // up.
        ASSERT_GT(tint.getBlue() - tint.getRed(), 40) << "the band shows: " << tint.toDisplayString(true);

        if (c.reshape) {
            ASSERT_EQ(jpatchline_insertsegment(l, 0, 120, 100), RUV_ERR_NONE);
        } else {
            canvas->getLineSelection().deselect(cord);
        }
        // Paints again only what the deselection or the bend invalidated itself. Any part of the
        // band outside that area would survive here and be missing from the fresh picture.
        const juce::Image cached = paint();
        canvas->getPatchlineLayer()->getLayerImage()->invalidateAll();
        const juce::Image fresh = paint();
        int differing = 0;
        juce::Point<int> first;
        for (int y = 0; y < fresh.getHeight(); ++y)
            for (int x = 0; x < fresh.getWidth(); ++x)
                if (!near(cached.getPixelAt(x, y), fresh.getPixelAt(x, y)) && differing++ == 0)
                    first = {x, y};
        if (differing) write_picture(cached, "cord_band_left_behind");
        EXPECT_EQ(differing, 0) << "first at (" << first.x << ", " << first.y
                                << "): " << cached.getPixelAt(first.x, first.y).toDisplayString(true)
                                << ", afresh " << fresh.getPixelAt(first.x, first.y).toDisplayString(true);

        if (c.reshape) {
            // Straightens the cord before the deselection, so that a later case would start from
            // the same shape. The deselection that follows changes nothing in the cases that have
            // already done it.
            ASSERT_EQ(jpatchline_removesegment(l, 0), RUV_ERR_NONE);
        }
        canvas->getLineSelection().deselect(cord);
    }
}
