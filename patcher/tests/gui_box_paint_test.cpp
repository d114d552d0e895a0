// Box components painting under the launcher's private X server: a bordered box
// with its inlet in an unlocked view, connected inlets drawn apart from loose ones,
// the presentation frame and annotation mark that only an unlocked view shows, and
// the view's drawing context set only while the box paints, and the buffered image
// showing what the box paints. The pictures go to pictures/box_component_*.png in
// the build tree.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "console_capture.h"
#include "graphics/boxstyle/style_paint_pass.h"
#include "graphics/jgraphics/jgraphics_internal.h"
#include "gui_display.h"
#include "patcher/view/components/box_component.h"
#include "patcher/view/components/textfield_component.h"
#include "patcher/view/patcher_component.h"
#include "patcher_test_support.h"
#include "pictures.h"
#include "ruv/attr.h"
#include "ruv/boxstyle.h"
#include "ruv/color.h"
#include "ruv/dispatch.h"
#include "ruv/hashtab.h"
#include "ruv/jbox.h"
#include "ruv/jcolor.h"
#include "ruv/jgraphics.h"
#include "ruv/jpatcher_api.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "test_atoms.h"

using namespace patcher_test;
using ruvtest::S;

namespace {

// An empty patcher, locked or not.
jpatcher *new_patcher(long locked)
{
    auto *p = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
    if (p) object_attr_setlong(p, S("locked"), locked);
    return p;
}

// A view of the patcher and the canvas it shows the boxes on.
object *open_view(jpatcher *p, PatcherComponent **canvas)
{
    // The view is made from two atoms, the patcher and a symbol. Its patchercomponent method then
    // writes the canvas through the pointer it is given, so callers start that pointer at null and
    // assert on it afterwards. They free the view they get back, and do so before freeing the
    // patcher.
    atom av[2];
    atom_setobj(av, p);
    atom_setsym(av + 1, S(""));
    auto *view = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 2, av));
    object_method(view, S("patchercomponent"), canvas);
    return view;
}

// Paints the component afresh and also writes the picture to disk: the name "locked" gives
// box_component_locked.png. The tests take the returned image as the reference that pictures from
// through_buffer are held against.
juce::Image snapshot(BoxComponent *c, const char *name)
{
    return ruvtest::write_component_picture(*c, std::string("box_component_") + name + ".png");
}

// The box as its layer paints it, through the component's buffered image.
juce::Image through_buffer(BoxComponent *c)
{
    // The size is that of the component at the view's current zoom, margin included. The white
    // fill gives the translucent parts a known ground to show over. A component without a cached
    // image leaves the picture plain white, so tests that use this should first assert that there
    // is one.
    juce::Image image(juce::Image::ARGB, c->getWidth(), c->getHeight(), true);
    juce::Graphics g(image);
    g.fillAll(juce::Colours::white);
    if (auto *buffer = c->getCachedComponentImage()) buffer->paint(g);
    return image;
}

// Every pixel within a step of rounding of the other picture's.
bool alike(const juce::Image &a, const juce::Image &b)
{
    // Pictures of different sizes are never alike, which also keeps the loops below within both
    // images. Alpha is not compared, and each of the three colour channels may differ by up to 2
    // of 255.
    if (a.getBounds() != b.getBounds()) return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x) {
            const juce::Colour p = a.getPixelAt(x, y), q = b.getPixelAt(x, y);
            if (std::abs(p.getRed() - q.getRed()) > 2 || std::abs(p.getGreen() - q.getGreen()) > 2 ||
                std::abs(p.getBlue() - q.getBlue()) > 2)
                return false;
        }
    return true;
}

// JUCE takes the largest of the three channels as the brightness, so black and dark grey pass
// while a pure red, at brightness 1, does not. The limit of 0.6 is 153 of 255.
bool dark(juce::Colour c)
{
    return c.getBrightness() < 0.6f;
}

// The pixel in the colour, within a step of rounding.
bool near(juce::Colour pixel, const jrgba &c)
{
    // A tolerance of 0.02 lets an 8-bit channel be off by 5 steps, since 5 / 255 is 0.0196. Alpha
    // is ignored, so a translucent colour has to be blended with its ground before it is passed in
    // as the wanted one.
    return std::abs(pixel.getFloatRed() - c.red) < 0.02 && std::abs(pixel.getFloatGreen() - c.green) < 0.02 &&
           std::abs(pixel.getFloatBlue() - c.blue) < 0.02;
}

class GuiBoxPaint : public PatcherTest {
protected:
    void SetUp() override
    {
        // Skipping here returns before the base fixture is set up and keeps the test body from
        // running. The tests make and free their own patchers and views, so there is nothing
        // further to guard on the way out.
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        PatcherTest::SetUp();
    }
};

}  // namespace

TEST_F(GuiBoxPaint, BorderPortsPresentationFrameAndAnnotationByLockState)
{
    jpatcher *p = new_patcher(0);
    ASSERT_NE(p, nullptr);
    object *box =
        make_box(p, R"({"ruvclass": "testbox", "inner": "tracker", "patching_rect": [0, 0, 100, 22]})");
    ASSERT_NE(box, nullptr);
    object_attr_setlong(box, S("presentation"), 1);
    object_attr_setsym(box, S("annotation"), S("note"));
    reinterpret_cast<jbox *>(box)->outline = 1;
    PatcherComponent *canvas = nullptr;
    object *view = open_view(p, &canvas);
    ASSERT_NE(canvas, nullptr);
    BoxComponent *c = canvas->boxComponentFromBox(box);
    ASSERT_NE(c, nullptr);
    // The component is 7 units wider than its box on every side: 100 + 2 * 7 = 114. Each pixel
    // position in these tests is written as 7 plus a place inside the box, so they all shift if
    // that margin changes.
    ASSERT_EQ(c->getWidth(), 114);

    const juce::Image unlocked = snapshot(c, "unlocked");
    EXPECT_EQ(patcherview_get_jgraphics(view), nullptr) << "the context lives only while the box paints";
    // The presentation frame (5 wide) along the box's edges, over the border; the
    // annotation mark near the top-right corner.
    EXPECT_FALSE(dark(unlocked.getPixelAt(7, 7 + 11))) << "the presentation frame lies over the border";
    // One unit below the top edge and midway along it lies within the 5-wide frame and well away
    // from the corner where the annotation mark sits, so the two checks do not stand in for each
    // other.
    EXPECT_NE(unlocked.getPixelAt(7 + 50, 7 + 1), juce::Colours::white) << "presentation frame";
    EXPECT_NE(unlocked.getPixelAt(7 + 100 - 6, 7 + 6), juce::Colours::white) << "annotation mark";
    if (jbox_numinlets(reinterpret_cast<jbox *>(box)) > 0) {
        rect place{};
        ASSERT_EQ(jbox_ioplacement(reinterpret_cast<jbox *>(box), view, 0, &place, nullptr, 0), 0);
        // jbox_ioplacement answers in the box's own coordinates, hence the added margin of 7. The
        // further 3 across and 5 down lead from the corner of the inlet's place to the middle of
        // its half disc, clear of the edges where smoothing blends colours.
        EXPECT_NE(unlocked.getPixelAt(7 + static_cast<int>(place.x) + 3, 7 + static_cast<int>(place.y) + 5),
                  juce::Colours::white)
            << "an unconnected inlet shows unlocked";
    }

    // The lock is set on the view, while the patcher stays as it was made. The same component is
    // then painted again with no call to repaint, and the pixels looked at are the ones checked
    // unlocked.
    object_attr_setlong(view, S("locked"), 1);
    const juce::Image locked = snapshot(c, "locked");
    EXPECT_TRUE(dark(locked.getPixelAt(7, 7 + 11))) << "the border at the box's left edge";
    EXPECT_EQ(locked.getPixelAt(7 + 50, 7 + 1).getBrightness(), juce::Colours::white.getBrightness())
        << "no presentation frame when locked";
    EXPECT_EQ(locked.getPixelAt(7 + 100 - 6, 7 + 6).getBrightness(), juce::Colours::white.getBrightness())
        << "no annotation mark when locked";
    // The view goes first, as it was made from the patcher and shows its boxes.
    object_free(view);
    object_free(p);
}

TEST_F(GuiBoxPaint, ConnectedPortsDrawApartFromLooseOnes)
{
    jpatcher *p = new_patcher(0);
    ASSERT_NE(p, nullptr);
    const char *plus = R"({"ruvclass": "newobj", "text": "+ 1", "numinlets": 2, "numoutlets": 1,
                           "patching_rect": [%d, 0, 60, 22]})";
    // The JSON is a printf format whose one %d takes the left edge, so another percent sign in it
    // would be read as a conversion. The two boxes, each 60 wide, start at 0 and 100 and do not
    // overlap.
    char text[200];
    std::snprintf(text, sizeof text, plus, 0);
    object *from = make_box(p, text);
    std::snprintf(text, sizeof text, plus, 100);
    object *to = make_box(p, text);
    ASSERT_TRUE(from && to);
    // The cord runs from outlet 0 of the first box to inlet 0 of the second. Inlet 1 is left
    // loose, so that both looks can be compared within a single picture.
    ASSERT_EQ(jpatcher_connectobj(p, from, 0, to, 0, 0, 0, 0), 0);
    PatcherComponent *canvas = nullptr;
    object *view = open_view(p, &canvas);
    ASSERT_NE(canvas, nullptr);
    BoxComponent *c = canvas->boxComponentFromBox(to);
    ASSERT_NE(c, nullptr);
    auto *b = reinterpret_cast<jbox *>(to);
    ASSERT_EQ(jbox_numinlets(b), 2);
    // The middle of an inlet's half disc, for each inlet.
    auto middles = [&](const juce::Image &image) {
        std::vector<juce::Colour> found;
        for (long i = 0; i < 2; ++i) {
            rect place{};
            // An EXPECT is used because GoogleTest's ASSERT macros return without a value and do
            // not compile in a lambda that returns one. If the call failed, place would stay at
            // zero and the pixel would be taken near the box's corner.
            EXPECT_EQ(jbox_ioplacement(b, view, i, &place, nullptr, 0), 0);
            found.push_back(
                image.getPixelAt(7 + static_cast<int>(place.x) + 3, 7 + static_cast<int>(place.y) + 5));
        }
        return found;
    };
    ASSERT_NE(c->getCachedComponentImage(), nullptr);
    const juce::Image direct = snapshot(c, "connected_inlet");
    EXPECT_TRUE(alike(through_buffer(c), direct)) << "the buffered image shows the box as painted";
    const std::vector<juce::Colour> joined = middles(direct);
    EXPECT_NE(joined[0], joined[1]) << "the connected inlet is drawn apart from the loose one";

    // The cord to remove is named by its two ends in the order they were connected: source box,
    // outlet, destination box, inlet.
    atom ends[4];
    atom_setobj(ends, from);
    atom_setlong(ends + 1, 0);
    atom_setobj(ends + 2, to);
    atom_setlong(ends + 3, 0);
    ASSERT_EQ(jpatcher_disconnect(p, S("disconnect"), 4, ends), 0);
    // The frame is invalidated by hand here before the next pictures. Whether a cord alone is
    // enough to change them is left to the test that makes and frees cords after the first paint,
    // which makes no such call.
    c->invalidateFrame();
    const juce::Image after = snapshot(c, "loose_inlets");
    EXPECT_TRUE(alike(through_buffer(c), after)) << "the buffered image follows the change";
    const std::vector<juce::Colour> loose = middles(after);
    EXPECT_EQ(loose[0], loose[1]) << "both inlets loose once the cord is gone";

    // A loose port takes the contrast of the box's colour, or the interface's colour of
    // loose ports in a box that shows its ports when locked.
    jrgba box_colour{}, unconnected{0.5, 0.5, 0.5, 1};
    object_attr_getcolor(to, S("bgcolor"), &box_colour);
    jcolor_getcolor(S("patcher_io_unconnected"), &unconnected, nullptr);
    const jrgba contrast = jgraphics_jrgba_contrasting(&box_colour, 0.21);
    rect place1{};
    ASSERT_EQ(jbox_ioplacement(b, view, 1, &place1, nullptr, 0), 0);
    for (const bool locked_too : {false, true}) {
        SCOPED_TRACE(locked_too ? "ports shown when locked" : "ports shown unlocked only");
        // This is a plain write to a field of the box, which tells no one of the change, so the
        // frame has to be invalidated on the next line for the new setting to show.
        b->drawiolocked = locked_too ? 1 : 0;
        c->invalidateFrame();
        const juce::Image image = snapshot(c, locked_too ? "loose_inlets_locked_too" : "loose_inlets_plain");
        // The contrast is translucent: it shows over the bar beside the port.
        const juce::Colour port = middles(image)[1],
                           bar = image.getPixelAt(7 + 30, 7 + static_cast<int>(place1.y) + 5);
        // With ports shown when locked, the wanted colour is the interface's own, taken as it is.
        // Otherwise it is the contrast laid over a pixel 30 units along the same row, the middle
        // of the 60-wide box and clear of the ports at its left.
        const juce::Colour want = locked_too ? juce_color_from_jrgba(&unconnected)
                                             : bar.overlaidWith(juce_color_from_jrgba(&contrast));
        EXPECT_TRUE(near(port, jrgba_from_juce_color(want)))
            << port.toDisplayString(true) << ", wanted " << want.toDisplayString(true);
    }
    object_free(view);
    object_free(p);
}

// Ports are copied from pictures drawn once per zoom and place on the pixel grid; a
// context the toolkit itself scales fills each port's shapes instead. Both must give
// the same pixels, at zooms and offsets that put the ports between pixels.
TEST_F(GuiBoxPaint, PortsCopiedFromPicturesMatchPortsFilledOneByOne)
{
    jpatcher *p = new_patcher(0);
    ASSERT_NE(p, nullptr);
    const char *plus = R"({"ruvclass": "newobj", "text": "+ 1", "numinlets": 2, "numoutlets": 1,
                           "patching_rect": [%d, 0, 60, 22]})";
    char text[200];
    std::snprintf(text, sizeof text, plus, 0);
    object *from = make_box(p, text);
    std::snprintf(text, sizeof text, plus, 100);
    object *to = make_box(p, text);
    ASSERT_TRUE(from && to);
    // One inlet with a cord (a disc and its ring), one loose inlet and a loose outlet.
    ASSERT_EQ(jpatcher_connectobj(p, from, 0, to, 0, 0, 0, 0), 0);
    PatcherComponent *canvas = nullptr;
    object *view = open_view(p, &canvas);
    ASSERT_NE(canvas, nullptr);
    BoxComponent *c = canvas->boxComponentFromBox(to);
    ASSERT_NE(c, nullptr);
    // The draw parameters are fetched once for this box in this view and handed to each paintFrame
    // call below, so the pictures compared differ in how they are scaled and in nothing else.
    jboxdrawparams params{};
    jbox_getdrawparams(reinterpret_cast<jbox *>(to), view, &params);
    for (const double zoom : {0.25, 0.75, 1.5, 2.5})
        for (const double offset : {0.0, 0.3}) {
            SCOPED_TRACE(testing::Message() << "zoom " << zoom << ", offset " << offset);
            // The box of 60 by 22 with its margins is 74 by 36 units. At zoom 1.5 that makes 111
            // by 54 pixels, and the 2 added give 113 by 56. The extra room holds the shift of the
            // offset, at most 0.3 * 2.5 = 0.75 pixels.
            const int w = static_cast<int>(std::ceil(74 * zoom)) + 2,
                      h = static_cast<int>(std::ceil(36 * zoom)) + 2;
            auto paint = [&](bool byToolkit) {
                juce::Image image(juce::Image::ARGB, w, h, true);
                juce::Graphics g(image);
                g.fillAll(juce::Colours::white);
                const auto corner = juce::AffineTransform::translation(static_cast<float>(7 + offset),
                                                                       static_cast<float>(7 + offset));
                // Both ways map a point x to (x + 7 + offset) * zoom. Here the toolkit's own
                // transform does the scaling and the context adds the shift; otherwise the
                // context's transform does both. At zoom 0.75 and offset 0.3 the box's corner
                // falls at 5.475, between two pixels.
                if (byToolkit) g.addTransform(juce::AffineTransform::scale(static_cast<float>(zoom)));
                t_jgraphics *ctx = jgraphics_create_internal(
                    g, byToolkit ? corner : corner.scaled(static_cast<float>(zoom)), 74, 36);
                c->paintFrame(ctx, &params);
                // The context draws through g into the image, so it is ended while both still
                // exist and before the image is returned.
                jgraphics_destroy(ctx);
                return image;
            };
            // Drawn again the same way, the ports come from one picture of them all.
            const juce::Image pictures = paint(false), together = paint(false), filled = paint(true);
            // Counting the pixels that are not white guards the comparisons below: two pictures in
            // which no port was drawn would be alike as well.
            int inked = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (filled.getPixelAt(x, y) != juce::Colours::white) ++inked;
            EXPECT_GT(inked, 0) << "the ports show";
            EXPECT_TRUE(alike(pictures, filled));
            EXPECT_TRUE(alike(together, filled));
        }
    object_free(view);
    object_free(p);
}

// A box painted once keeps its picture; a cord made or freed afterwards must still
// change how the ports it ends at look, in boxes drawn with and without a border.
TEST_F(GuiBoxPaint, CordsMadeAndFreedAfterTheFirstPaintChangeThePortsTheyEndAt)
{
    // Each round makes its own patcher, boxes and view, so that the second setting also starts
    // from a box that has never been painted.
    for (const bool outline : {false, true}) {
        SCOPED_TRACE(outline ? "with a border" : "without a border");
        jpatcher *p = new_patcher(0);
        ASSERT_NE(p, nullptr);
        const char *plus = R"({"ruvclass": "newobj", "text": "+ 1", "numinlets": 2, "numoutlets": 1,
                               "patching_rect": [%d, 0, 60, 22]})";
        char text[200];
        std::snprintf(text, sizeof text, plus, 0);
        object *from = make_box(p, text);
        std::snprintf(text, sizeof text, plus, 100);
        object *to = make_box(p, text);
        ASSERT_TRUE(from && to);
        // The border is set before the view is opened, so it is already in place at the first
        // paint.
        reinterpret_cast<jbox *>(to)->outline = outline ? 1 : 0;
        PatcherComponent *canvas = nullptr;
        object *view = open_view(p, &canvas);
        ASSERT_NE(canvas, nullptr);
        BoxComponent *c = canvas->boxComponentFromBox(to);
        ASSERT_NE(c, nullptr);
        auto *b = reinterpret_cast<jbox *>(to);
        auto middles = [&](const juce::Image &image) {
            std::vector<juce::Colour> found;
            for (long i = 0; i < 2; ++i) {
                rect place{};
                EXPECT_EQ(jbox_ioplacement(b, view, i, &place, nullptr, 0), 0);
                found.push_back(
                    image.getPixelAt(7 + static_cast<int>(place.x) + 3, 7 + static_cast<int>(place.y) + 5));
            }
            return found;
        };
        // This first paint matters beyond its colours: it gives the box whatever picture it keeps,
        // which the cord made next has to replace. The colours found are the baseline for the
        // checks that follow.
        const std::vector<juce::Colour> first = middles(snapshot(c, "before_cord"));
        EXPECT_EQ(first[0], first[1]) << "both inlets loose before any cord";

        // From here on the test calls neither repaint nor invalidateFrame. Making or freeing the
        // cord must by itself be enough for the next picture to show it.
        ASSERT_EQ(jpatcher_connectobj(p, from, 0, to, 0, 0, 0, 0), 0);
        const std::vector<juce::Colour> joined = middles(snapshot(c, "after_cord"));
        EXPECT_NE(joined[0], joined[1]) << "the inlet the new cord ends at is drawn as connected";
        EXPECT_EQ(joined[1], first[1]) << "the other inlet stays loose";

        atom ends[4];
        atom_setobj(ends, from);
        atom_setlong(ends + 1, 0);
        atom_setobj(ends + 2, to);
        atom_setlong(ends + 3, 0);
        ASSERT_EQ(jpatcher_disconnect(p, S("disconnect"), 4, ends), 0);
        const std::vector<juce::Colour> loose = middles(snapshot(c, "cord_freed"));
        EXPECT_EQ(loose[0], loose[1]) << "both inlets loose once the cord is gone";
        // The comparison is exact, not within a tolerance: freeing the cord has to bring back the
        // very colour of the first paint, and not just make the two inlets equal to each other.
        EXPECT_EQ(loose[0], first[0]);
        object_free(view);
        object_free(p);
    }
}

TEST_F(GuiBoxPaint, AnObjectBoxShowsItsTextOverItsBackgroundAndBars)
{
    jpatcher *p = new_patcher(1);
    ASSERT_NE(p, nullptr);
    object *box = make_box(p, R"({"ruvclass": "newobj", "text": "+ 1", "patching_rect": [0, 0, 100, 22]})");
    ASSERT_NE(box, nullptr);
    PatcherComponent *canvas = nullptr;
    object *view = open_view(p, &canvas);
    ASSERT_NE(canvas, nullptr);
    BoxComponent *c = canvas->boxComponentFromBox(box);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->getTextfield(), nullptr);
    // Worked out, the editor sits at (11, 11) and is 95 by 14. The height is 22 less margins of 4
    // above and below. The width is 100 less 4 on the left and 1 on the right, as 3 of the right
    // margin's 4 units go to the caret.
    EXPECT_EQ(c->getTextfield()->getBounds(), juce::Rectangle<int>(7 + 4, 7 + 4, 100 - 4 - (4 - 3), 14))
        << "the box less the object box's text margins, 3 units of the right one left to the editor's caret";

    const juce::Image image = snapshot(c, "object_box");
    // The wanted colours are read from the patcher and the box and not written out, so the test
    // holds whatever the defaults are. The background and the bars come from the patcher, the text
    // colour from the box.
    jrgba bg{}, accent{}, text{};
    object_attr_getjrgba(p, S("bgcolor"), &bg);
    object_attr_getjrgba(p, S("accentcolor"), &accent);
    object_attr_getjrgba(box, S("textcolor"), &text);
    // With vertical margins of 4 each bar is 3 units high, covering rows 0 to 2 and 19 to 21 of
    // the 22. Rows 1 and 20 therefore hit the bars, and row 5 is already background.
    EXPECT_TRUE(near(image.getPixelAt(7 + 50, 7 + 1), accent)) << "the bar across the top";
    EXPECT_TRUE(near(image.getPixelAt(7 + 50, 7 + 20), accent)) << "the bar across the bottom";
    EXPECT_TRUE(near(image.getPixelAt(7 + 95, 7 + 11), bg)) << "the background right of the text";
    EXPECT_TRUE(near(image.getPixelAt(7 + 95, 7 + 5), bg)) << "below the top bar";
    // The text: pixels in the text colour along its line, none past its end.
    int inked = 0, beyond = 0;
    // The scan covers the rows between the margins. The conditional picks which counter to raise:
    // the first 40 units, where the short text must fit, or the rest, where no pixel in the text
    // colour may turn up.
    for (int y = 7 + 4; y < 7 + 18; ++y)
        for (int x = 7 + 4; x < 7 + 100; ++x)
            if (near(image.getPixelAt(x, y), text)) ++(x < 7 + 40 ? inked : beyond);
    EXPECT_GT(inked, 3);
    EXPECT_EQ(beyond, 0);
    EXPECT_EQ(patcherview_get_jgraphics(view), nullptr) << "the text's context lives only while it draws";

    // Wider text margins make the bars as high, less one.
    double margins[4] = {4, 8, 4, 8};
    // The second and fourth numbers are the vertical margins. Raised from 4 to 8 they make bars 7
    // high, on rows 0 to 6 and 15 to 21. Row 5, which was background in the first picture, now
    // lies in the top bar, and row 11 stays clear of both.
    object_attr_setdouble_array(jbox_get_textfield(box), S("textmargins"), 4, margins);
    c->repaint();
    const juce::Image tall = snapshot(c, "object_box_tall_bars");
    EXPECT_TRUE(near(tall.getPixelAt(7 + 95, 7 + 5), accent)) << "the top bar, 7 high";
    EXPECT_TRUE(near(tall.getPixelAt(7 + 95, 7 + 16), accent)) << "the bottom bar, 7 high";
    EXPECT_TRUE(near(tall.getPixelAt(7 + 95, 7 + 11), bg));
    double plain[4] = {4, 4, 4, 4};
    // The margins are put back so that the text drawn next lies in the same place as in the first
    // picture, within the area scanned for it.
    object_attr_setdouble_array(jbox_get_textfield(box), S("textmargins"), 4, plain);

    // Text of its own colour shows in that colour.
    jrgba red{1, 0, 0, 1};
    object_attr_setjrgba(box, S("textcolor"), &red);
    const juce::Image recoloured = snapshot(c, "object_box_red_text");
    int reds = 0;
    for (int y = 7 + 4; y < 7 + 18; ++y)
        for (int x = 7 + 4; x < 7 + 40; ++x)
            if (near(recoloured.getPixelAt(x, y), red)) ++reds;
    EXPECT_GT(reds, 3);
    object_free(view);
    object_free(p);
}

// Colours an object box's entry gives it fill its rectangle and draw its text, bars aside;
// a box of none shows the patcher's background.
TEST_F(GuiBoxPaint, AnObjectBoxFillsWithItsOwnBackgroundAndDrawsItsOwnTextColour)
{
    jpatcher *p = new_patcher(1);
    ASSERT_NE(p, nullptr);
    object *own = make_box(p, R"({"ruvclass": "newobj", "text": "+ 1", "patching_rect": [0, 0, 100, 22],
        "bgcolor": [0.9, 0.3, 0.1, 1.0], "textcolor": [0.1, 0.2, 0.9, 1.0], "color": [0.2, 0.8, 0.3, 1.0]})");
    // The second box sets no colours and sits in the same patcher and view. It shows that the
    // first box's colours stay its own.
    object *plain =
        make_box(p, R"({"ruvclass": "newobj", "text": "+ 1", "patching_rect": [0, 40, 100, 22]})");
    ASSERT_NE(own, nullptr);
    ASSERT_NE(plain, nullptr);
    PatcherComponent *canvas = nullptr;
    object *view = open_view(p, &canvas);
    ASSERT_NE(canvas, nullptr);
    const juce::Image image = snapshot(canvas->boxComponentFromBox(own), "object_box_own_colours");
    const juce::Image other = snapshot(canvas->boxComponentFromBox(plain), "object_box_patcher_colours");
    // These values repeat the ones in the JSON above and have to be changed along with them. The
    // entry's "color" is the one that fills the bars.
    const jrgba bg{0.9, 0.3, 0.1, 1}, text{0.1, 0.2, 0.9, 1}, bars{0.2, 0.8, 0.3, 1};
    EXPECT_TRUE(near(image.getPixelAt(7 + 95, 7 + 11), bg)) << "the background right of the text";
    EXPECT_TRUE(near(image.getPixelAt(7 + 95, 7 + 5), bg)) << "below the top bar";
    EXPECT_TRUE(near(image.getPixelAt(7 + 50, 7 + 1), bars)) << "the bar across the top";
    int inked = 0;
    for (int y = 7 + 4; y < 7 + 18; ++y)
        for (int x = 7 + 4; x < 7 + 40; ++x)
            if (near(image.getPixelAt(x, y), text)) ++inked;
    EXPECT_GT(inked, 3) << "the text in the box's own colour";
    // The patcher's background is read after both pictures are taken, so giving one box a
    // background must not have altered the patcher's colour as the other box shows it.
    jrgba patcherbg{};
    object_attr_getjrgba(p, S("bgcolor"), &patcherbg);
    EXPECT_TRUE(near(other.getPixelAt(7 + 95, 7 + 11), patcherbg)) << "a box of no colour of its own";
    object_free(view);
    object_free(p);
}

// A box is outlined in the selection colour while the canvas's selection holds it.
TEST_F(GuiBoxPaint, ASelectedBoxIsOutlinedUntilItIsDeselected)
{
    jpatcher *p = new_patcher(0);
    ASSERT_NE(p, nullptr);
    object *boxes[2] = {};
    // The boxes start at 0 and 200. With margins of 7 the first component ends at 107 and the
    // second begins at 193, so an outline around one cannot reach the other.
    for (int k = 0; k < 2; ++k) {
        char text[160];
        std::snprintf(text, sizeof text,
                      R"({"ruvclass": "newobj", "text": "+ 1", "patching_rect": [%d, 0, 100, 22]})", 200 * k);
        boxes[k] = make_box(p, text);
        ASSERT_NE(boxes[k], nullptr);
    }
    PatcherComponent *canvas = nullptr;
    object *view = open_view(p, &canvas);
    ASSERT_NE(canvas, nullptr);
    BoxComponent *c = canvas->boxComponentFromBox(boxes[0]);
    BoxComponent *other = canvas->boxComponentFromBox(boxes[1]);
    ASSERT_TRUE(c && other);
    SelectedComponentSet &selection = canvas->getBoxSelection();
    // The steps run in order on one selection and each builds on the state the last one left.
    // Reordering them or dropping one changes what the later ones test. The third and fourth
    // differ in whether the other box is selected along with this one.
    const struct {
        const char *what;
        std::function<void()> change;
        bool outlined;
    } steps[] = {
        {"nothing selected", [] {}, false},
        {"another box selected", [&] { selection.select(other); }, false},
        {"this box selected too", [&] { selection.select(c); }, true},
        {"the other deselected", [&] { selection.deselect(other); }, true},
        {"all deselected", [&] { selection.deselectAll(); }, false},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        // Unlike the other pictures this one is left transparent, because the check is whether
        // anything at all is painted in the margin. On a white ground the alpha there would tell
        // nothing.
        juce::Image image(juce::Image::ARGB, c->getWidth(), c->getHeight(), true);
        {
            // The inner scope ends the graphics object before pixels are read from the image it
            // draws into.
            juce::Graphics g(image);
            c->paintEntireComponent(g, true);
        }
        // Just left of the box, in its margin.
        const juce::Colour edge = image.getPixelAt(7 - 1, 7 + 11);
        if (step.outlined) {
            // The outline need not be opaque, and its exact colour is not fixed here. It has to be
            // clearly visible, with an alpha above 100 of 255, and more blue than red.
            EXPECT_GT(edge.getAlpha(), 100);
            EXPECT_GT(edge.getBlue(), edge.getRed());
        } else {
            EXPECT_EQ(edge.getAlpha(), 0);
        }
    }
    object_free(view);
    object_free(p);
}

// A canvas paints every box in one pass, which reads each patcher's box colours once:
// boxes of two patchers painted in turn each show their own patcher's, and colours
// changed while the pass is open show in the boxes painted after.
TEST_F(GuiBoxPaint, ThePatchersColoursChangedDuringAPaintPassShowInTheBoxesPaintedAfter)
{
    jpatcher *p[2] = {new_patcher(1), new_patcher(1)};
    ASSERT_TRUE(p[0] && p[1]);
    const jrgba green{0, 0.6, 0, 1}, red{0.9, 0, 0, 1}, blue{0, 0, 0.9, 1}, yellow{0.9, 0.9, 0, 1};
    // The two patchers are given different backgrounds before the pass begins. Were they the same,
    // a box painted with the other patcher's colours would go unnoticed.
    object_attr_setjrgba(p[1], S("bgcolor"), &green);
    object *view[2] = {};
    BoxComponent *c[2] = {};
    for (int k = 0; k < 2; ++k) {
        object *box =
            make_box(p[k], R"({"ruvclass": "newobj", "text": "+ 1", "patching_rect": [0, 0, 100, 22]})");
        ASSERT_NE(box, nullptr);
        PatcherComponent *canvas = nullptr;
        view[k] = open_view(p[k], &canvas);
        ASSERT_NE(canvas, nullptr);
        c[k] = canvas->boxComponentFromBox(box);
        ASSERT_NE(c[k], nullptr);
    }
    // The colours are asked for at every call and not kept, so each picture is held against what
    // its patcher answers at that moment.
    auto colours = [](jpatcher *patcher) {
        jrgba bg{}, accent{};
        object_attr_getjrgba(patcher, S("bgcolor"), &bg);
        object_attr_getjrgba(patcher, S("accentcolor"), &accent);
        return std::make_pair(bg, accent);
    };
    // Paints the box into a fresh image and checks one pixel right of the text for the background
    // and one in the top bar for the accent. paintEntireComponent draws the component itself and
    // does not go through its cached image, so an image kept from an earlier call cannot answer
    // for this one.
    auto shows = [&](int k, const char *when) {
        SCOPED_TRACE(testing::Message() << "box " << k << ", " << when);
        juce::Image image(juce::Image::ARGB, c[k]->getWidth(), c[k]->getHeight(), true);
        {
            juce::Graphics g(image);
            c[k]->paintEntireComponent(g, true);
        }
        const auto [bg, accent] = colours(p[k]);
        EXPECT_TRUE(near(image.getPixelAt(7 + 95, 7 + 11), bg)) << "the background";
        EXPECT_TRUE(near(image.getPixelAt(7 + 50, 7 + 1), accent)) << "the top bar";
    };
    {
        // The pass lasts as long as this object, so it needs a name and a scope of its own. An
        // unnamed temporary would be gone at the end of its statement, and the calls below would
        // run outside any pass.
        const StylePaintPass pass;
        shows(0, "first");
        shows(1, "next");
        // Going back to the first patcher after the second catches colours remembered for the last
        // patcher painted and wrongly used for the next.
        shows(0, "again");
        object_attr_setjrgba(p[0], S("bgcolor"), &red);
        shows(0, "its patcher's background changed");
        // Both accents change before either box is painted, so the second patcher's change has to
        // survive the painting of the first one's box.
        object_attr_setjrgba(p[0], S("accentcolor"), &blue);
        object_attr_setjrgba(p[1], S("accentcolor"), &yellow);
        shows(0, "both accents changed");
        shows(1, "both accents changed");
    }
    // The checks in shows compare what is painted with what the patchers answer, and would agree
    // if both were out of date. This line makes sure that the new values were really set.
    EXPECT_TRUE(colours(p[0]).first.red > 0.8 && colours(p[1]).second.green > 0.8) << "the changes took";
    shows(0, "after the pass");
    shows(1, "after the pass");
    for (int k = 0; k < 2; ++k) {
        object_free(view[k]);
        object_free(p[k]);
    }
}

// Boxes that inherit their text colour show every change of it in a paint pass as
// boxes that hold their own do: a change of the patchers' colour, a colour given to one
// box, and a style chosen for another.
TEST_F(GuiBoxPaint, TheTextColourChangedDuringAPaintPassShowsInTheBoxesPaintedAfter)
{
    jpatcher *p[2] = {new_patcher(1), new_patcher(1)};
    ASSERT_TRUE(p[0] && p[1]);
    const char *made = R"({"ruvclass": "newobj", "text": "+ 1", "patching_rect": [0, 0, 100, 22]})";
    // Boxes 0 to 2 in the first patcher, box 3 in the second.
    object *box[4] = {make_box(p[0], made), make_box(p[0], made), make_box(p[0], made), make_box(p[1], made)};
    // This ASSERT stands in the test body and ends the test. The one inside shows below leaves
    // just that lambda, after which the test goes on with the next box.
    for (object *b : box) ASSERT_NE(b, nullptr);
    object *view[2] = {};
    PatcherComponent *canvas[2] = {};
    for (int k = 0; k < 2; ++k) {
        view[k] = open_view(p[k], &canvas[k]);
        ASSERT_NE(canvas[k], nullptr);
    }
    auto shows = [&](int k, const char *when) {
        SCOPED_TRACE(testing::Message() << "box " << k << ", " << when);
        BoxComponent *c = canvas[k < 3 ? 0 : 1]->boxComponentFromBox(box[k]);
        ASSERT_NE(c, nullptr);
        juce::Image image(juce::Image::ARGB, c->getWidth(), c->getHeight(), true);
        {
            juce::Graphics g(image);
            c->paintEntireComponent(g, true);
        }
        jrgba text{};
        // This reads the colour in effect for the box, be it inherited from the patcher, held by
        // the box itself or given by its style. The same check therefore serves all four boxes at
        // every step.
        object_attr_getjrgba(box[k], S("textcolor"), &text);
        int inked = 0;
        for (int y = 7 + 4; y < 7 + 18; ++y)
            for (int x = 7 + 4; x < 7 + 40; ++x)
                if (near(image.getPixelAt(x, y), text)) ++inked;
        EXPECT_GT(inked, 3) << "the text in its colour";
    };
    const jrgba red{0.9, 0, 0, 1}, green{0, 0.8, 0, 1}, blue{0.3, 0.5, 1, 1};
    t_style *style = style_new(S("gui_box_paint_blue"));
    ASSERT_NE(style, nullptr);
    object_attr_setjrgba(style, S("textcolor_inverse"), &blue);
    // The style is entered in the factory table under its name, because the box further down
    // chooses it by that symbol and not by pointer.
    hashtab_store(style_factorytable(), S("gui_box_paint_blue"), reinterpret_cast<object *>(style));
    {
        const StylePaintPass pass;
        for (int k = 0; k < 4; ++k) shows(k, "first");
        // The boxes' textcolor follows the patcher's textcolor_inverse as long as they hold none
        // of their own. After this, boxes 0 to 2 should turn red, while box 3 belongs to the other
        // patcher and should not.
        object_attr_setjrgba(p[0], S("textcolor_inverse"), &red);
        for (int k = 0; k < 4; ++k) shows(k, "the first patcher's colour changed");
        // From here box 1 holds its own colour and no longer takes the patcher's. The other three
        // are painted again at each step to show that a change to one box does not leak into the
        // rest.
        object_attr_setjrgba(box[1], S("textcolor"), &green);
        for (int k = 0; k < 4; ++k) shows(k, "one box given its own");
        object_attr_setsym(box[2], S("style"), S("gui_box_paint_blue"));
        for (int k = 0; k < 4; ++k) shows(k, "one box given a style");
        object_attr_setjrgba(p[1], S("textcolor_inverse"), &green);
        for (int k = 0; k < 4; ++k) shows(k, "the second patcher's colour changed");
    }
    jrgba styled{}, own{}, second{};
    object_attr_getjrgba(box[2], S("textcolor"), &styled);
    object_attr_getjrgba(box[1], S("textcolor"), &own);
    object_attr_getjrgba(box[3], S("textcolor"), &second);
    // As shows compares the painting with the attribute, both could be out of date together. These
    // limits tie the attribute to the values set: blue 1 from the style, green 0.8 given to the
    // box, and green 0.8 from the second patcher.
    EXPECT_TRUE(styled.blue > 0.9 && own.green > 0.7 && second.green > 0.7) << "the changes took";
    for (int k = 0; k < 4; ++k) shows(k, "after the pass");
    for (int k = 0; k < 2; ++k) {
        object_free(view[k]);
        object_free(p[k]);
    }
    // The entry leaves the table before the style is freed, so the table does not point at a freed
    // object afterwards. The boxes that used the style went earlier, along with their patchers.
    hashtab_chuckkey(style_factorytable(), S("gui_box_paint_blue"));
    object_free(style);
}

// In a presentation view an object box paints at its presentation rectangle, and a
// text field made invisible draws no text.
TEST_F(GuiBoxPaint, AnObjectBoxPaintsAtItsRectangleForTheViewAndHidesAnInvisibleText)
{
    jpatcher *p = new_patcher(1);
    ASSERT_NE(p, nullptr);
    object *box = make_box(p, R"({"ruvclass": "newobj", "text": "+ 1", "patching_rect": [0, 0, 100, 22],
                                  "presentation": 1, "presentation_rect": [0, 0, 60, 22]})");
    ASSERT_NE(box, nullptr);
    PatcherComponent *canvas = nullptr;
    object *view = open_view(p, &canvas);
    ASSERT_NE(canvas, nullptr);
    // The view is switched to presentation before the component is looked up. The box is 100 wide
    // when patching and 60 in presentation, so the width alone tells which rectangle is in use.
    object_attr_setlong(view, S("presentation"), 1);
    BoxComponent *c = canvas->boxComponentFromBox(box);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->getTextfield(), nullptr);
    jrgba bg{}, accent{}, text{};
    object_attr_getjrgba(p, S("bgcolor"), &bg);
    object_attr_getjrgba(p, S("accentcolor"), &accent);
    object_attr_getjrgba(box, S("textcolor"), &text);
    // The area scanned ends 40 units into the box and so fits within the narrower presentation
    // rectangle. The same count is used for the visible and the hidden text.
    auto text_pixels = [&](const juce::Image &image) {
        int inked = 0;
        for (int y = 7 + 4; y < 7 + 18; ++y)
            for (int x = 7 + 4; x < 7 + 40; ++x)
                if (near(image.getPixelAt(x, y), text)) ++inked;
        return inked;
    };

    const juce::Image shown = snapshot(c, "object_box_presentation");
    // 60 + 14 by 22 + 14 makes 74 by 36. The patching rectangle would give a component 114 wide.
    ASSERT_EQ(shown.getBounds(), juce::Rectangle<int>(0, 0, 60 + 14, 22 + 14));
    EXPECT_TRUE(near(shown.getPixelAt(7 + 30, 7 + 20), accent))
        << "the bottom bar of the presentation rectangle";
    EXPECT_TRUE(near(shown.getPixelAt(7 + 55, 7 + 11), bg)) << "the background right of the text";
    EXPECT_GT(text_pixels(shown), 3);

    // The attribute belongs to the text field and not to the box, and the test asks the component
    // to repaint before taking the next picture.
    object_attr_setchar(jbox_get_textfield(box), S("visible"), 0);
    c->repaint();
    const juce::Image hidden = snapshot(c, "object_box_invisible_text");
    EXPECT_EQ(text_pixels(hidden), 0);
    // The bar must still be there, which tells hidden text apart from a box that painted nothing
    // at all.
    EXPECT_TRUE(near(hidden.getPixelAt(7 + 30, 7 + 20), accent));
    object_free(view);
    object_free(p);
}

// Sets an attribute of four numbers, a rectangle or a colour.
void set_four(object *box, const char *name, double a, double b, double c, double d)
{
    atom v[4];
    atom_setfloat(v, a);
    atom_setfloat(v + 1, b);
    atom_setfloat(v + 2, c);
    atom_setfloat(v + 3, d);
    object_attr_setvalueof(box, S(name), 4, v);
}

// Puts the box back at the rectangle the text change tests make it with.
void keep_rectangle(object *box)
{
    set_four(box, "patching_rect", 0, 0, 100, 22);
}

// A box painted once and then changed shows its text as a box changed the same way
// before its first paint shows it: nothing the text was laid out from is kept past a
// change of it.
TEST_F(GuiBoxPaint, TextChangedAfterTheFirstPaintIsDrawnAsNew)
{
    // The change is held as a plain function pointer, so the lambdas in the table cannot capture
    // anything. Whatever they alter has to be reached through the box they are given.
    struct Case {
        const char *name;
        void (*change)(object *box);
    };
    const Case cases[] = {
        {"text", [](object *box) { object_method(jbox_get_textfield(box), S("settext"), "+ 22222"); }},
        {"font size", [](object *box) { object_attr_setfloat(box, S("fontsize"), 20); }},
        // The box keeps its rectangle, so that only the font tells the texts apart.
        {"font name",
         [](object *box) {
             jbox_set_fontname(box, S("DejaVu Serif"));
             keep_rectangle(box);
         }},
        {"font face",
         [](object *box) {
             object_attr_setlong(box, S("fontface"), 1);
             keep_rectangle(box);
         }},
        {"text colour", [](object *box) { set_four(box, "textcolor", 1, 0, 0, 1); }},
        {"width", [](object *box) { set_four(box, "patching_rect", 0, 0, 140, 22); }},
    };
    // Three like boxes take part in each case. One is painted and then changed, one is changed
    // before it is ever painted, and the twin is never changed. The first two must end up the
    // same, and the twin must keep the first picture.
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        jpatcher *p = new_patcher(1);
        ASSERT_NE(p, nullptr);
        const char *made = R"({"ruvclass": "newobj", "text": "+ 1", "patching_rect": [0, 0, 100, 22]})";
        object *box = make_box(p, made);
        object *fresh = make_box(p, made);
        object *twin = make_box(p, made);
        ASSERT_TRUE(box && fresh && twin);
        // Set right, so that the room the text has moves it.
        for (object *b : {box, fresh, twin})
            object_attr_setchar(jbox_get_textfield(b), S("justification"), 2);
        // This has to come before any snapshot of the box, as its picture is the reference for a
        // layout made with the change already in place.
        k.change(fresh);
        PatcherComponent *canvas = nullptr;
        object *view = open_view(p, &canvas);
        ASSERT_NE(canvas, nullptr);
        BoxComponent *c = canvas->boxComponentFromBox(box);
        BoxComponent *f = canvas->boxComponentFromBox(fresh);
        BoxComponent *t = canvas->boxComponentFromBox(twin);
        ASSERT_TRUE(c && f && t);
        const juce::Image first = snapshot(c, "text_before_change");
        EXPECT_TRUE(alike(first, snapshot(t, "text_of_the_twin")));
        k.change(box);
        const juce::Image changed = snapshot(c, "text_after_change");
        // This makes sure the change can be seen at all, without which the next check would prove
        // little. In the width case the sizes already differ, 154 against 114, and alike answers
        // false on that alone.
        EXPECT_FALSE(alike(first, changed)) << "the change shows";
        EXPECT_TRUE(alike(changed, snapshot(f, "text_changed_before_painting"))) << "drawn as the other";
        // The twin showed the same text as the box before the change. Repainting it now would
        // reveal a change that reached something the two have in common.
        t->repaint();
        EXPECT_TRUE(alike(first, snapshot(t, "text_of_the_twin")))
            << "a box that showed the same keeps its text";
        object_free(view);
        object_free(p);
    }
}

TEST_F(GuiBoxPaint, ABoxImageIsTheBoxAtFourTimesItsSizeWithTheViewLeftAsItWas)
{
    jpatcher *p = new_patcher(1);
    ASSERT_NE(p, nullptr);
    object *box =
        make_box(p, R"({"ruvclass": "testbox", "inner": "tracker", "patching_rect": [300, 200, 100, 22]})");
    ASSERT_NE(box, nullptr);
    reinterpret_cast<jbox *>(box)->outline = 1;
    PatcherComponent *canvas = nullptr;
    object *view = open_view(p, &canvas);
    ASSERT_NE(canvas, nullptr);
    // A zoom and a scroll position away from the defaults are set first, so that a view put back
    // to its defaults, and not to its earlier state, would be noticed.
    ASSERT_TRUE(canvas->ZoomTo(1.5));
    canvas->getViewport()->setViewPosition(40, 30);
    // The position is read back and not assumed to be (40, 30), since a viewport may hold it
    // within the bounds of its content.
    const juce::Point<int> scroll = canvas->getViewport()->getViewPosition();
    // The rectangle is the lambda's own copy, and its address is good for the length of the call.
    // The caller gets a surface to destroy, or null when no image was made.
    auto image_of = [&](object *b, rect r) {
        return static_cast<t_jsurface *>(object_method(view, S("getboximage"), b, &r));
    };

    t_jsurface *s = image_of(box, {300, 200, 100, 22});
    ASSERT_NE(s, nullptr);
    // The factor of 4 applies to the rectangle itself, 100 by 22, and is not multiplied by the
    // view's zoom of 1.5, which would give 600 by 132.
    EXPECT_EQ(jgraphics_image_surface_get_width(s), 400);
    EXPECT_EQ(jgraphics_image_surface_get_height(s), 88);
    jrgba edge{}, middle{};
    // Row 44 is half of the 88 pixels. Had the component's margin of 7 units been included, the
    // border would start 28 pixels in and pixel 1 would be empty.
    jgraphics_image_surface_get_pixel(s, 1, 44, &edge);
    jgraphics_image_surface_get_pixel(s, 200, 44, &middle);
    EXPECT_GT(edge.alpha, 0.5) << "the border at the image's left edge: no margin";
    EXPECT_LT(middle.alpha, 0.5) << "inside the border the box paints nothing";
    ruvtest::write_picture(s->image, "box_image.png");
    jgraphics_surface_destroy(s);
    EXPECT_EQ(canvas->getZoomFactor(), 1.5);
    EXPECT_EQ(canvas->getViewport()->getViewPosition(), scroll);

    // No image for a box the view does not show, nor for areas that are not sizes.
    auto *other = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
    // This box belongs to a second patcher that the view does not show, so a valid rectangle is
    // not enough to get an image of it.
    object *stranger = make_box(other, R"({"ruvclass": "testbox", "patching_rect": [0, 0, 10, 10]})");
    EXPECT_EQ(image_of(stranger, {0, 0, 10, 10}), nullptr);
    // NaN is tested apart from 0 because it compares false with every number, so a check for sizes
    // of zero or less would let it pass.
    EXPECT_EQ(image_of(box, {0, 0, std::nan(""), 22}), nullptr);
    EXPECT_EQ(image_of(box, {0, 0, 0, 22}), nullptr);
    {
        ConsoleCapture console;
        // A million units a side at 4 pixels each makes 4000000 by 4000000, the numbers in the
        // message. The capture is limited to this call, so the comparison also shows that one
        // message is printed and no more.
        EXPECT_EQ(image_of(box, {0, 0, 1e6, 1e6}), nullptr) << "refused, not allocated";
        EXPECT_EQ(console.texts(),
                  std::vector<std::string>{"getboximage: a 4000000 by 4000000 image is too large"});
    }
    // The refused requests too must leave the zoom as it was.
    EXPECT_EQ(canvas->getZoomFactor(), 1.5);
    object_free(other);
    object_free(view);
    object_free(p);
}

// A box drawn once is drawn straight into the canvas; its image is made when it is
// drawn again, and shows the same picture.
TEST_F(GuiBoxPaint, ABoxHoldsItsImageFromItsSecondPaintWithTheSamePicture)
{
    jpatcher *p = new_patcher(0);
    ASSERT_NE(p, nullptr);
    object *box = make_box(p, R"({"ruvclass": "newobj", "text": "+ 1", "numinlets": 2, "numoutlets": 1,
                                  "patching_rect": [0, 0, 60, 22]})");
    ASSERT_NE(box, nullptr);
    PatcherComponent *canvas = nullptr;
    object *view = open_view(p, &canvas);
    ASSERT_NE(canvas, nullptr);
    BoxComponent *c = canvas->boxComponentFromBox(box);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->getCachedComponentImage(), nullptr);
    // Nothing has painted the box yet, so there is no image to hold. The paints are counted from
    // here: the first goes straight to the canvas, the second makes the image and the third draws
    // from it.
    EXPECT_FALSE(c->holdsBufferedImage());
    const juce::Image once = through_buffer(c);
    EXPECT_FALSE(c->holdsBufferedImage()) << "drawn once, straight into the canvas";
    const juce::Image twice = through_buffer(c);
    EXPECT_TRUE(c->holdsBufferedImage()) << "the image is made when the box is drawn again";
    const juce::Image thrice = through_buffer(c);
    // Margin, left border, inside the box, the first inlet, the text.
    for (const juce::Point<int> at :
         {juce::Point<int>(2, 2), juce::Point<int>(7, 7 + 11), juce::Point<int>(7 + 55, 7 + 11),
          juce::Point<int>(7 + 5, 7 + 1), juce::Point<int>(7 + 10, 7 + 11)}) {
        // At these places the three pictures must match exactly. Elsewhere alike allows a small
        // difference, as text and curved edges may round otherwise when drawn through an image.
        EXPECT_EQ(once.getPixelAt(at.x, at.y), twice.getPixelAt(at.x, at.y)) << at.toString();
        EXPECT_EQ(twice.getPixelAt(at.x, at.y), thrice.getPixelAt(at.x, at.y)) << at.toString();
    }
    EXPECT_TRUE(alike(once, twice));
    EXPECT_TRUE(alike(twice, thrice));
    EXPECT_TRUE(dark(once.getPixelAt(7, 7 + 11))) << "the box itself is drawn on the first paint";
    object_free(view);
    object_free(p);
}

// A box changed at every paint is drawn straight onto the canvas and shows each
// change; painted again unchanged it keeps an image once more, and one changed at
// every other paint keeps it.
TEST_F(GuiBoxPaint, ABoxChangedAtEveryPaintIsDrawnStraightUntilItStaysTheSame)
{
    jpatcher *p = new_patcher(1);
    ASSERT_NE(p, nullptr);
    // The loops below pick the text by i % 2, so odd rounds set the longer one and even rounds the
    // shorter. The box starts with "+ 1", so the first round already changes it. Six rounds end on
    // the shorter text, which is why the pictures afterwards are held against shown[0].
    const char *texts[] = {"+ 1", "+ 22222"};
    object *box = make_box(p, R"({"ruvclass": "newobj", "text": "+ 1", "patching_rect": [0, 0, 100, 22]})");
    object *one = make_box(p, R"({"ruvclass": "newobj", "text": "+ 1", "patching_rect": [0, 40, 100, 22]})");
    object *two = make_box(p, R"({"ruvclass": "newobj", "text": "+ 22222", "patching_rect": [0, 80, 100, 22]})");
    ASSERT_TRUE(box && one && two);
    PatcherComponent *canvas = nullptr;
    object *view = open_view(p, &canvas);
    ASSERT_NE(canvas, nullptr);
    BoxComponent *c = canvas->boxComponentFromBox(box);
    BoxComponent *o = canvas->boxComponentFromBox(one);
    BoxComponent *t = canvas->boxComponentFromBox(two);
    ASSERT_TRUE(c && o && t);
    // The pictures each text gives, from images the boxes hold.
    through_buffer(o);
    through_buffer(t);
    // This is the second paint of one box and the third of the other, so both pictures come from
    // boxes that by now hold an image, as the next line asserts.
    const juce::Image shown[2] = {through_buffer(o), through_buffer(t)};
    ASSERT_TRUE(o->holdsBufferedImage() && t->holdsBufferedImage());
    // If the two texts looked alike, the checks in the loops could not tell a box that follows its
    // changes from one that shows its old text.
    ASSERT_FALSE(alike(shown[0], shown[1]));

    through_buffer(c);
    // This stays true only if the image was held after every one of the six paints. It leaves open
    // at which paint the box gives the image up, and asks just that it happens before the loop
    // ends.
    bool heldAtEveryPaint = true;
    for (int i = 1; i <= 6; ++i) {
        SCOPED_TRACE(i);
        object_method(jbox_get_textfield(box), S("settext"), texts[i % 2]);
        c->repaint();
        EXPECT_TRUE(alike(through_buffer(c), shown[i % 2])) << "each change shows";
        heldAtEveryPaint = heldAtEveryPaint && c->holdsBufferedImage();
    }
    EXPECT_FALSE(heldAtEveryPaint);
    EXPECT_FALSE(c->holdsBufferedImage()) << "drawn straight onto the canvas";
    // The checks depend on how many paints came before. This first unchanged paint still leaves
    // the box without an image, and the second brings it back, so a further call to through_buffer
    // in between would shift the count.
    EXPECT_TRUE(alike(through_buffer(c), shown[0]));
    EXPECT_FALSE(c->holdsBufferedImage()) << "unchanged once";
    EXPECT_TRUE(alike(through_buffer(c), shown[0]));
    EXPECT_TRUE(c->holdsBufferedImage()) << "unchanged twice: it keeps an image again";
    EXPECT_TRUE(alike(through_buffer(c), shown[0]));

    // Changed at every other paint, even whole: the image serves every other paint
    // and stays.
    for (int i = 1; i <= 6; ++i) {
        SCOPED_TRACE(i);
        object_method(jbox_get_textfield(box), S("settext"), texts[i % 2]);
        c->repaint();
        // The first paint follows the change and the second finds the box unchanged. Both must
        // show the new text, and the image must still be held after each pair.
        EXPECT_TRUE(alike(through_buffer(c), shown[i % 2]));
        EXPECT_TRUE(alike(through_buffer(c), shown[i % 2]));
        EXPECT_TRUE(c->holdsBufferedImage());
    }
    object_free(view);
    object_free(p);
}

TEST_F(GuiBoxPaint, AfterAZoomABufferedBoxShowsItsEarlierImageUntilItIsDrawnAgain)
{
    jpatcher *p = new_patcher(1);
    ASSERT_NE(p, nullptr);
    object *box = make_box(p, R"({"ruvclass": "newobj", "text": "+ 1", "patching_rect": [0, 0, 60, 22]})");
    ASSERT_NE(box, nullptr);
    PatcherComponent *canvas = nullptr;
    object *view = open_view(p, &canvas);
    ASSERT_NE(canvas, nullptr);
    BoxComponent *c = canvas->boxComponentFromBox(box);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->getCachedComponentImage(), nullptr);
    // Drawn twice, so that the box holds its image.
    through_buffer(c);
    const juce::Image before = through_buffer(c);
    ASSERT_TRUE(c->holdsBufferedImage());

    ASSERT_TRUE(canvas->ZoomTo(2));
    // The component has already grown to the new zoom, so this picture is made at the new size
    // even though the image held inside was drawn at the old one.
    const juce::Image zoomed = through_buffer(c);
    // The component goes from 74 to 148 pixels wide, as the margin is scaled along with the box.
    ASSERT_EQ(zoomed.getWidth(), 2 * before.getWidth());
    // The earlier picture, twice as large: each pixel of it covers two by two.
    for (const juce::Point<int> at : {juce::Point<int>(7 + 2, 7 + 1), juce::Point<int>(7 + 30, 7 + 11)})
        EXPECT_EQ(zoomed.getPixelAt(2 * at.x, 2 * at.y), before.getPixelAt(at.x, at.y)) << at.toString();
    const juce::Image sharp = snapshot(c, "zoomed_object_box");
    EXPECT_FALSE(alike(zoomed, sharp)) << "the text at twice the size is drawn anew, not enlarged";
    // The redraw comes later, from the message loop, so the loop has to be run for it to happen.
    // The box is painted again at each try until its picture matches the one drawn afresh.
    EXPECT_TRUE(ruvtest::run_loop_until([&] { return alike(through_buffer(c), sharp); }))
        << "drawn at the new zoom soon after";

    // A change of the box itself draws it at once.
    object_attr_setlong(view, S("locked"), 0);
    double r[4] = {0, 0, 80, 22};
    object_attr_setdouble_array(box, S("patching_rect"), 4, r);
    // No message loop runs between the change and this comparison, so the new size must show in
    // the very next paint and not after a wait as with the zoom. Picture and component are (80 +
    // 14) * 2 = 188 pixels wide.
    EXPECT_TRUE(alike(through_buffer(c), snapshot(c, "resized_object_box")));
    object_free(view);
    object_free(p);
}

TEST_F(GuiBoxPaint, ABpatcherShowsItsBackgroundInsideAFrame)
{
    jpatcher *p = new_patcher(1);
    ASSERT_NE(p, nullptr);
    object *box = make_box(
        p, R"({"ruvclass": "bpatcher", "patching_rect": [0, 0, 80, 40], "bgcolor": [1.0, 0.0, 0.0, 1.0]})");
    ASSERT_NE(box, nullptr);
    PatcherComponent *canvas = nullptr;
    open_view(p, &canvas);
    ASSERT_NE(canvas, nullptr);
    BoxComponent *c = canvas->boxComponentFromBox(box);
    ASSERT_NE(c, nullptr);
    const juce::Image image = snapshot(c, "bpatcher");
    // The first point is the centre of the 80 by 40 box, far from the frame. The other two lie on
    // its outermost units, column 0 and row 39, so even a frame one unit wide is found there.
    EXPECT_TRUE(near(image.getPixelAt(7 + 40, 7 + 20), jrgba{1, 0, 0, 1})) << "the background";
    EXPECT_TRUE(near(image.getPixelAt(7 + 0, 7 + 20), jrgba{0.5, 0.5, 0.5, 1})) << "the frame's left side";
    EXPECT_TRUE(near(image.getPixelAt(7 + 40, 7 + 39), jrgba{0.5, 0.5, 0.5, 1})) << "the frame's bottom";
}
