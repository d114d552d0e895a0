// The canvas's viewport under the launcher's private X server: an animated scroll
// steps towards its target, which the constraint clamps to the content and a plain
// scroll replaces; the strips beside the visible area (under the scroll bars) take
// the patcher's colour, locked and unlocked; a scroll repaints the content itself.
// The strips go to pictures/patcher_viewport_strips.png in the build tree.
#include <string>
#include <vector>

#include "graphics/jgraphics/jgraphics_internal.h"
#include "gui_display.h"
#include "patcher/view/patcher_component.h"
#include "patcher/view/patcher_viewport.h"
#include "patcher_test_support.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "test_atoms.h"

using namespace patcher_test;
using ruvtest::S;

namespace {

// Asks the view by message and lets it write the answer through the pointer. A null view leaves
// the answer null, so callers assert the result before using it.
PatcherComponent *canvas_of(object *view)
{
    PatcherComponent *c = nullptr;
    if (view) object_method(view, S("patchercomponent"), &c);
    return c;
}

// Sends the colour as one list of four float atoms in the order red, green, blue, alpha, so it
// sets any attribute that takes such a list.
void set_colour(object *o, const char *name, float r, float g, float b, float a)
{
    atom av[4];
    atom_setfloat(av, r);
    atom_setfloat(av + 1, g);
    atom_setfloat(av + 2, b);
    atom_setfloat(av + 3, a);
    object_attr_setvalueof(o, S(name), 4, av);
}

// Stands for what the content keeps of its painting: it counts the repaints asked of
// the content itself (a move of the content alone repaints only its parent).
struct RepaintCounter : juce::CachedComponentImage {
    int asked = 0;
    // While the counter is installed it paints in place of the content, so the content draws
    // nothing until the image is taken off again.
    void paint(juce::Graphics &) override {}
    // Returning true lets the repaint travel on as usual; false would tell the component that the
    // image has dealt with it. Whole and partial repaints add to the same count.
    bool invalidateAll() override
    {
        ++asked;
        return true;
    }
    bool invalidate(const juce::Rectangle<int> &) override
    {
        ++asked;
        return true;
    }
    void releaseResources() override {}
};

// Builds the expected colour with alpha 1, through the library's own conversion from jrgba.
juce::Colour colour(double r, double g, double b)
{
    const jrgba c{r, g, b, 1};
    return juce_color_from_jrgba(&c);
}

class GuiPatcherViewport : public PatcherTest {
protected:
    // A skip in SetUp keeps the test body from running, but TearDown still follows, which is why
    // the pointers start out null and are tested there.
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        PatcherTest::SetUp();
        patcher = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        ASSERT_NE(patcher, nullptr);
    }
    // The view goes before the patcher it was made on, and the message loop then runs briefly so
    // that work queued by the freeing is done before the base class takes its state down.
    void TearDown() override
    {
        if (view) object_free(view);
        if (patcher) object_free(reinterpret_cast<object *>(patcher));
        ruvtest::run_loop(20);
        PatcherTest::TearDown();
    }
    // A canvas of 300 by 200 without a window; a box at (x, y) makes the content reach it.
    void make_canvas(double x, double y)
    {
        char json[200];
        std::snprintf(json, sizeof json,
                      R"({"ruvclass": "testbox", "inner": "tracker", "patching_rect": [%g, %g, 30, 20]})", x,
                      y);
        // The ASSERT macros need a function returning void, so the helper leaves its results in
        // the members. The box must exist before the bounds are updated, as the content's size
        // depends on it.
        ASSERT_NE(make_box(patcher, json), nullptr);
        atom av[2];
        atom_setobj(av, patcher);
        atom_setsym(av + 1, S(""));
        view = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 2, av));
        canvas = canvas_of(view);
        ASSERT_NE(canvas, nullptr);
        // No window lays this canvas out, so it gets its size by hand, and the update of the
        // bounds follows at once instead of waiting for the message loop.
        canvas->setSize(300, 200);
        canvas->doUpdateBounds();
        viewport = canvas->getViewport();
        ASSERT_NE(viewport, nullptr);
        ASSERT_NE(viewport->getViewedComponent(), nullptr);
    }
    // The farthest view position the content allows.
    juce::Point<int> far_corner() const
    {
        // Subtracts what can be seen from the content's size: content 1530 wide seen through 290
        // would give 1240. Content smaller than the view would give a negative number, which is
        // raised to 0.
        const juce::Component *content = viewport->getViewedComponent();
        return {std::max(0, content->getWidth() - viewport->getMaximumVisibleWidth()),
                std::max(0, content->getHeight() - viewport->getMaximumVisibleHeight())};
    }
    // These two getters answer where the scroll is heading, while getViewPosition answers where
    // the view is now. The two agree once no animation runs.
    juce::Point<int> target() const { return {viewport->getViewPositionX(), viewport->getViewPositionY()}; }
    // Runs the animation's steps at once (no time passes between them) until it ends;
    // answers the positions it went through.
    std::vector<juce::Point<int>> run_animation()
    {
        std::vector<juce::Point<int>> seen;
        // The limit of 500 steps keeps an animation that doesn't end from hanging the test;
        // isScrollAnimating then stays true for the caller to see.
        for (int i = 0; i < 500 && viewport->isScrollAnimating(); ++i) {
            // The call goes through the Timer base, where timerCallback is public, and reaches the
            // viewport's override. The position is noted after the step, so the list begins with
            // the first step's result, not the starting point.
            static_cast<juce::Timer &>(*viewport).timerCallback();
            seen.push_back(viewport->getViewPosition());
        }
        return seen;
    }

    jpatcher *patcher = nullptr;
    object *view = nullptr;
    // The canvas and viewport are borrowed: teardown frees just the view and the patcher.
    PatcherComponent *canvas = nullptr;
    PatcherViewport *viewport = nullptr;
};

TEST_F(GuiPatcherViewport, AnAnimatedScrollStepsTowardsItsClampedTargetAndNeverPastIt)
{
    make_canvas(1500, 1200);
    const juce::Point<int> corner = far_corner();
    // Far enough on both axes that the way takes several steps.
    ASSERT_GT(corner.x, 500);
    ASSERT_GT(corner.y, 500);

    // Asked far past the content: the target is clamped while the animation runs.
    viewport->setViewPosition(5000, 5000, 330);
    // Clamping changes the target alone: 5000, 5000 becomes the corner while the view still stands
    // at 0, 0.
    viewport->constrainVisibleArea();
    EXPECT_TRUE(viewport->isScrollAnimating());
    EXPECT_EQ(target(), corner) << "the animation heads for the content's corner";
    EXPECT_EQ(viewport->getViewPosition(), juce::Point<int>()) << "nothing moved yet";

    const std::vector<juce::Point<int>> seen = run_animation();
    ASSERT_FALSE(seen.empty());
    EXPECT_FALSE(viewport->isScrollAnimating());
    EXPECT_GT(seen.size(), 2u) << "in steps, not in one jump";
    EXPECT_LT(seen.front().x, corner.x / 2) << "the first step covers a share of the way";
    // Starts at 0, 0, where the view stood. Equal positions are allowed from step to step, since
    // one axis may rest while the other moves.
    juce::Point<int> before;
    for (const juce::Point<int> p : seen) {
        EXPECT_TRUE(p.x >= before.x && p.y >= before.y && p.x <= corner.x && p.y <= corner.y)
            << p.toString() << " after " << before.toString();
        before = p;
    }
    EXPECT_EQ(viewport->getViewPosition(), corner);
    EXPECT_EQ(target(), corner);
}

TEST_F(GuiPatcherViewport, APlainScrollRetargetsARunningAnimationAndAZeroTimeOneStopsIt)
{
    make_canvas(1500, 1200);
    viewport->setViewPosition(600, 500, 330);
    // One step by hand puts the view between start and target, so the checks below can tell a
    // retarget from a jump.
    static_cast<juce::Timer &>(*viewport).timerCallback();
    const juce::Point<int> midway = viewport->getViewPosition();
    ASSERT_TRUE(viewport->isScrollAnimating());
    ASSERT_GT(midway.x, 0);

    // Without a time argument the call moves the view at once when nothing is animating, but here
    // it just replaces the target; the view stays at midway until the next step.
    viewport->setViewPosition(100, 50);
    EXPECT_TRUE(viewport->isScrollAnimating()) << "the animation runs on, to the new target";
    EXPECT_EQ(target(), juce::Point<int>(100, 50));
    EXPECT_EQ(viewport->getViewPosition(), midway);
    run_animation();
    EXPECT_EQ(viewport->getViewPosition(), juce::Point<int>(100, 50));

    viewport->setViewPosition(400, 300, 330);
    viewport->setViewPosition(30, 40, 0);
    EXPECT_FALSE(viewport->isScrollAnimating());
    EXPECT_EQ(viewport->getViewPosition(), juce::Point<int>(30, 40)) << "at once";
    // A late timer step must find nothing left to do, or the view would drift from 30, 40 towards
    // 400, 300.
    static_cast<juce::Timer &>(*viewport).timerCallback();
    EXPECT_EQ(viewport->getViewPosition(), juce::Point<int>(30, 40)) << "no step of the old animation";
}

TEST_F(GuiPatcherViewport, TheConstraintClampsTheTargetOnlyWhileItIsOn)
{
    struct Case {
        const char *what;
        double boxX, boxY;
        bool constrain;
        juce::Point<int> asked;
        bool toCorner;  // else the target stays as asked
    };
    const Case cases[] = {
        {"content smaller than the view: the target is the origin", 20, 20, true, {50, 60}, true},
        {"past the content's corner", 1500, 1200, true, {5000, 4000}, true},
        {"before the content's origin", 1500, 1200, true, {-80, -40}, false},
        {"within the content: untouched", 1500, 1200, true, {200, 100}, false},
        {"the constraint off: untouched", 1500, 1200, false, {5000, 4000}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a new patcher: a box left at 1500, 1200 would keep the content large for
        // a case that wants it small. The fixture's own teardown then clears up after the last
        // case.
        TearDown();
        SetUp();
        make_canvas(c.boxX, c.boxY);
        viewport->setConstrainViewPosition(c.constrain);
        viewport->setViewPosition(c.asked.x, c.asked.y, 330);
        viewport->constrainVisibleArea();
        EXPECT_TRUE(viewport->isScrollAnimating());
        juce::Point<int> want = c.toCorner ? far_corner() : c.asked;
        // For -80, -40 the wanted target becomes 0, 0. With the constraint off, 5000, 4000 stays
        // as asked.
        if (c.constrain) want = {std::max(0, want.x), std::max(0, want.y)};
        EXPECT_EQ(target(), want);
    }
}

TEST_F(GuiPatcherViewport, TheStripsUnderTheScrollBarsTakeThePatchersColour)
{
    make_canvas(1500, 1200);
    // Without both bars there would be no strips to sample, and the visible size would not be
    // smaller than the viewport.
    ASSERT_TRUE(viewport->isVerticalScrollBarShown() && viewport->isHorizontalScrollBarShown());
    const int w = viewport->getMaximumVisibleWidth(), h = viewport->getMaximumVisibleHeight();
    ASSERT_LT(w, viewport->getWidth());
    ASSERT_LT(h, viewport->getHeight());
    set_colour(reinterpret_cast<object *>(patcher), "locked_bgcolor", 0.2f, 0.4f, 0.6f, 1.0f);
    // Alpha 0.5 here against an expected alpha of 1 shows that the strip drops the transparency
    // and keeps the red, green and blue.
    set_colour(reinterpret_cast<object *>(patcher), "editing_bgcolor", 0.8f, 0.3f, 0.1f, 0.5f);
    struct Case {
        const char *what;
        long locked;
        juce::Colour want;
    };
    const Case cases[] = {
        {"locked: the patcher's background", 1, colour(0.2, 0.4, 0.6)},
        {"unlocked: the editing background, made opaque", 0, colour(0.8, 0.3, 0.1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        object_attr_setlong(view, S("locked"), c.locked);
        // At scale 1 the picture's pixels match the viewport's coordinates, so the sample points
        // need no conversion.
        const juce::Image image = viewport->createComponentSnapshot(viewport->getLocalBounds(), true, 1.0f);
        if (c.locked) ruvtest::write_picture(image, "patcher_viewport_strips.png");
        // Beside the scroll bars' thumbs: right of the visible area, below it, and the
        // corner where the two bars meet.
        for (const juce::Point<int> at :
             {juce::Point<int>(w + 1, 3), juce::Point<int>(3, h + 1),
              juce::Point<int>(viewport->getWidth() - 1, viewport->getHeight() - 1)}) {
            // Visible columns run from 0 to w - 1, so w + 1 lies in the strip, and h + 1 likewise
            // below. Comparing as text makes a failure show both colours.
            EXPECT_EQ(image.getPixelAt(at.x, at.y).toString(), c.want.toString()) << at.toString();
        }
    }
}

TEST_F(GuiPatcherViewport, AScrollRepaintsTheContentItself)
{
    ASSERT_NE(
        make_box(patcher,
                 R"({"ruvclass": "testbox", "inner": "tracker", "patching_rect": [1500, 1200, 30, 20]})"),
        nullptr);
    view = jpatcher_vis(patcher);
    canvas = canvas_of(view);
    ASSERT_NE(canvas, nullptr);
    // Unlike the canvases above, this one sits in a real window, so the test waits until it is
    // showing and has a peer.
    ASSERT_TRUE(ruvtest::run_loop_until([this] { return canvas->isShowing() && canvas->getPeer(); }));
    ruvtest::run_loop(50);
    viewport = canvas->getViewport();
    juce::Component *content = viewport->getViewedComponent();
    ASSERT_NE(content, nullptr);
    auto *counter = new RepaintCounter;
    // The content takes ownership of the counter, so it is not deleted here.
    content->setCachedComponentImage(counter);
    counter->asked = 0;  // taking the image over repaints once
    viewport->setViewPosition(120, 90);
    ASSERT_EQ(viewport->getViewPosition(), juce::Point<int>(120, 90));
    // Any count above zero will do, as one scroll may ask for several repaints.
    EXPECT_GT(counter->asked, 0);
    // This deletes the counter; its pointer must not be used afterwards.
    content->setCachedComponentImage(nullptr);
    view = nullptr;  // the window's view goes with its patcher
}

}  // namespace
