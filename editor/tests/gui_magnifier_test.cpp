// The path-clipped content component and the magnifier under the private X server:
// a click outside the path does not reach the content and one inside does; without
// content the path is still framed; the magnifier over a patcher window shows its
// region at twice its size (a picture goes to pictures/), follows presentation, lock
// and selection both ways, comes back where it was hidden, never magnifies a view
// whose owner does not allow it, dims when the magnified view is hidden, and follows
// the pointer under the cursor (in mode 2 only while the option key is down).
#include <gtest/gtest.h>

#include "box_view_support.h"
#include "gui_display.h"
#include "objects/ui/uiboxes.h"
#include "patcher/view/components/clipped_to_path_component.h"
#include "patcher/view/magnifier.h"
#include "patcher/view/patcher_component.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jcolor.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "x_input.h"

using namespace editortest;

namespace {

// gensym answers the same symbol for the same text, so symbols made here can be compared and
// looked up by pointer.
symbol *S(const char *s)
{
    return gensym(s);
}

// The count tells whether a press got through the clipping, and the solid orange fill makes one
// pixel enough to show that the content was drawn.
struct Pressed : juce::Component {
    int downs = 0;
    void mouseDown(const juce::MouseEvent &) override { ++downs; }
    void paint(juce::Graphics &g) override { g.fillAll(juce::Colours::orange); }
};

// A patcher view's canvas on the screen.
class OnScreen {
public:
    // The view hands out its canvas by writing the pointer. The canvas is borrowed and not deleted
    // here, so the view has to outlive this guard: the tests declare ShownPatcher first, which
    // makes it go last.
    OnScreen(object *view, juce::Rectangle<int> at)
    {
        object_method(view, S("patchercomponent"), &canvas);
        canvas->setBounds(at);
        canvas->addToDesktop(0);
        canvas->setVisible(true);
        // A window under X appears only after events have gone back and forth, so the loop must
        // run before screen positions or pointer input mean anything.
        ruvtest::run_loop_until([this] { return canvas->isShowing(); });
    }
    ~OnScreen()
    {
        if (canvas->isOnDesktop()) canvas->removeFromDesktop();
    }
    PatcherComponent *canvas = nullptr;
};

class GuiMagnifier : public ::testing::Test {
protected:
    // A skip here returns at once and the test body is not run, but gtest still calls TearDown,
    // which therefore has to cope with a magnifier that was never made.
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        editorboxes_initclass();
        // The frame colour is fixed to known numbers, so that the clipping test can compare a
        // frame pixel with exactly 0.2, 0.2, 0.8.
        const jrgba ring{0.2, 0.2, 0.8, 1};
        jcolor_new(S("formatpalette_background"), &ring, &ring, 0, nullptr, nullptr);
    }
    void TearDown() override
    {
        // The magnifier outlives a single test. The call is a toggle, so it may be made only while
        // the lens is on the desktop; otherwise it would show the lens to the next test.
        if (juce::Component *m = magnifier_component(); m && m->isOnDesktop()) magnifier_toggle();
    }
};

}  // namespace

TEST_F(GuiMagnifier, AClickOutsideThePathNeverReachesTheContent)
{
    ruvtest::XInput input;
    if (!input.ok()) GTEST_SKIP() << "no XTEST";
    ClippedToPathComponent clip;
    clip.setBounds(200, 200, 200, 200);
    juce::Path circle;
    // The circle has its centre at (100, 100) and a radius of 95, so its top edge is at y = 5 and
    // pixel (100, 6) lies on the frame.
    circle.addEllipse(5, 5, 190, 190);
    clip.setClippingPath(circle);
    const juce::Image empty = ruvtest::write_component_picture(clip, "clipped_without_content.png");
    EXPECT_EQ(empty.getPixelAt(100, 6), juce::Colour::fromFloatRGBA(0.2f, 0.2f, 0.8f, 1.0f))
        << "framed without content";
    Pressed content;
    clip.setContentComponent(&content);
    // The content gets the whole component's area, not the bounds of the path, so only hit testing
    // and drawing keep it within the circle.
    EXPECT_EQ(content.getBounds(), juce::Rectangle<int>(0, 0, 200, 200));
    EXPECT_TRUE(clip.isComponentContentComponentOrHolderComponent(&content));
    clip.addToDesktop(0);
    clip.setVisible(true);
    ruvtest::run_loop_until([&] { return clip.isShowing(); });
    ruvtest::run_loop(100);
    // Screen (203, 203) is local (3, 3), about 137 from the centre and so outside the radius of
    // 95. Nothing happening cannot be waited for, hence the fixed 200 ms afterwards.
    input.clicks(203, 203, 1);
    ruvtest::run_loop(200);
    EXPECT_EQ(content.downs, 0) << "the corner is outside the circle";
    input.clicks(300, 300, 1);
    ruvtest::run_loop_until([&] { return content.downs > 0; });
    // Exactly one press also shows that the corner click was not merely late in arriving.
    EXPECT_EQ(content.downs, 1);
    const juce::Image shown = ruvtest::write_component_picture(clip, "clipped_content.png");
    EXPECT_EQ(shown.getPixelAt(100, 100), juce::Colours::orange);
    // The content is declared after the clip and so is destroyed first; it is detached before that
    // happens.
    clip.setContentComponent(nullptr);
}

TEST_F(GuiMagnifier, TheLensShowsTheRegionUnderThePointAtTwiceItsSizeAndFollowsTheView)
{
    ShownPatcher shown(false);
    object *a = shown.box("@ruvclass panel @patching_rect 40 40 60 60 @bgcolor 1 0 0 1");
    object *b = shown.box("@ruvclass panel @patching_rect 200 40 60 60 @bgcolor 0 0 1 1");
    ASSERT_TRUE(a && b);
    object_attr_setsym(shown.view(), S("toolbarid"), S("patchereditor"));
    OnScreen screen(shown.view(), {100, 100, 500, 400});

    // The application's "magnifier" message toggles it.
    object_method_typed(static_cast<object *>(S("ruv")->thing), S("magnifier"), 0, nullptr, nullptr);
    juce::Component *lens = magnifier_component();
    ASSERT_NE(lens, nullptr);
    ASSERT_TRUE(lens->isOnDesktop());
    object *m = magnifier_get();
    ASSERT_NE(m, nullptr);
    // Over the red panel's middle: canvas point (70, 70).
    const juce::Point<int> over = screen.canvas->localPointToGlobal(juce::Point<int>(70, 70));
    // The position is passed in directly, so this test does not depend on where the real pointer
    // is.
    magnifier_update_with_screen_position(over);
    EXPECT_EQ(object_attr_getobj(m, S("patcherview")), shown.view());
    object *floating = static_cast<object *>(object_attr_getobj(m, S("floatingpatcherview")));
    ASSERT_NE(floating, nullptr);
    // The rectangle is x, y, width, height in canvas units. A lens 200 pixels wide at twice the
    // size shows 100 units, and centred on (70, 70) it starts at 70 - 50 = 20.
    const std::vector<double> visible = attr_doubles(floating, "visiblecanvasrect");
    ASSERT_EQ(visible.size(), 4u);
    EXPECT_NEAR(visible[0], 20, 1.5);
    EXPECT_NEAR(visible[1], 20, 1.5);
    EXPECT_NEAR(visible[2], 100, 0.5);
    EXPECT_NEAR(visible[3], 100, 0.5);
    ruvtest::run_loop(200);
    const juce::Image picture = ruvtest::write_component_picture(*lens, "magnifier_lens.png");
    // The red panel spans 40 to 100 on the canvas, which is (40 - 20) * 2 = 40 to 160 in the lens,
    // so the pixel at (100, 100) is well inside it.
    const juce::Colour middle = picture.getPixelAt(100, 100);
    EXPECT_GT(middle.getRed(), 200);
    EXPECT_LT(middle.getBlue(), 60) << "the red panel fills the middle of the lens";

    // Presentation, lock and selection go both ways.
    object_attr_setlong(shown.view(), S("locked"), 1);
    // The other view is read without running the loop in between, so the change has to be passed
    // on within the attribute call itself.
    EXPECT_EQ(object_attr_getlong(floating, S("locked")), 1);
    object_attr_setlong(floating, S("locked"), 0);
    EXPECT_EQ(object_attr_getlong(shown.view(), S("locked")), 0);
    object_attr_setlong(shown.view(), S("presentation"), 1);
    EXPECT_EQ(object_attr_getlong(floating, S("presentation")), 1);
    object_attr_setlong(shown.view(), S("presentation"), 0);
    atom sel;
    atom_setobj(&sel, b);
    // The selected box starts at x = 200 while the lens shows about 20 to 120, so selection is
    // passed on for boxes outside the region too.
    object_attr_setvalueof(floating, S("selectedboxes"), 1, &sel);
    // Zero and null make the getter allocate the atoms, which then belong to the test and are
    // freed after the check.
    long ac = 0;
    atom *av = nullptr;
    object_attr_getvalueof(shown.view(), S("selectedboxes"), &ac, &av);
    ASSERT_EQ(ac, 1);
    EXPECT_EQ(atom_getobj(av), b);
    sysmem_freeptr(av);

    // Hidden and shown again at the same place.
    const juce::Point<int> place(321, 222);
    lens->setTopLeftPosition(place);
    // Hiding drops the floating view but keeps the lens component and the magnifier object, so
    // both pointers are used again after the toggles.
    magnifier_toggle();
    EXPECT_FALSE(lens->isOnDesktop());
    EXPECT_EQ(object_attr_getobj(m, S("floatingpatcherview")), nullptr);
    magnifier_toggle();
    EXPECT_EQ(lens->getScreenPosition(), place);

    // Hiding the magnified view dims the lens.
    magnifier_update_with_screen_position(over);
    // Without a floating view at this point, the null check after hiding the patcher view would
    // prove nothing.
    ASSERT_NE(object_attr_getobj(m, S("floatingpatcherview")), nullptr);
    object_attr_setlong(shown.view(), S("visible"), 0);
    EXPECT_EQ(object_attr_getobj(m, S("floatingpatcherview")), nullptr);
    const juce::Image dim = ruvtest::write_component_picture(*lens, "magnifier_dimmed.png");
    // Pure red has a brightness of 1, so a value under 0.7 cannot be the panel still drawn as
    // before.
    EXPECT_LT(dim.getPixelAt(100, 100).getBrightness(), 0.7f);
}

TEST_F(GuiMagnifier, AViewWhoseOwnerDoesNotAllowItIsNeverMagnified)
{
    // The class is registered once per process, and it has no methods, so an owner of this class
    // has nothing with which to allow magnifying.
    static ruvclass *c = [] {
        ruvclass *k = class_new("magnifiertest_owner", nullptr, nullptr, sizeof(object), nullptr, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    object *owner = static_cast<object *>(object_alloc(c));
    ShownPatcher shown(false);
    ASSERT_NE(shown.box("@ruvclass panel @patching_rect 40 40 60 60"), nullptr);
    object_attr_setsym(shown.view(), S("toolbarid"), S("patchereditor"));
    // The rest of the setup matches the test below, where the lens does find the view, so the
    // owner makes the difference.
    object_attr_setobj(shown.view(), S("owner"), owner);
    OnScreen screen(shown.view(), {100, 100, 400, 300});
    magnifier_toggle();
    magnifier_update_with_screen_position(screen.canvas->localPointToGlobal(juce::Point<int>(70, 70)));
    EXPECT_EQ(object_attr_getobj(magnifier_get(), S("floatingpatcherview")), nullptr);
    // The view must let go of the owner before the owner is freed.
    object_attr_setobj(shown.view(), S("owner"), nullptr);
    object_free(owner);
}

TEST_F(GuiMagnifier, UnderTheCursorTheLensFollowsThePointerAndInModeTwoOnlyWithTheOptionKey)
{
    ruvtest::XInput input;
    if (!input.ok()) GTEST_SKIP() << "no XTEST";
    ShownPatcher shown(false);
    ASSERT_NE(shown.box("@ruvclass panel @patching_rect 40 40 60 60"), nullptr);
    object_attr_setsym(shown.view(), S("toolbarid"), S("patchereditor"));
    OnScreen screen(shown.view(), {100, 100, 400, 300});
    // The pointer starts away from the patcher, which each showing looks under.
    input.move(20, 20);
    ruvtest::run_loop(100);
    magnifier_toggle();
    juce::Component *lens = magnifier_component();
    // The canvas covers (100, 100) to (500, 400), so a lens placed here does not come between the
    // pointer and the patcher.
    lens->setTopLeftPosition(700, 500);
    object *m = magnifier_get();
    // Asked afresh at each call, because the floating view comes and goes.
    auto floating = [m] { return object_attr_getobj(m, S("floatingpatcherview")); };
    const juce::Point<int> over = screen.canvas->localPointToGlobal(juce::Point<int>(70, 70));

    magnifier_set_mode(2);
    ASSERT_EQ(floating(), nullptr);
    input.move(over.x, over.y);
    ruvtest::run_loop(300);
    EXPECT_EQ(floating(), nullptr) << "mode 2 without the option key";
    input.key(ruvtest::kAltL, true);
    // The key goes down first so that the move is made with it held. Five pixels further is canvas
    // point (75, 75), still over the panel.
    input.move(over.x + 5, over.y + 5);
    ruvtest::run_loop_until([&] { return floating() != nullptr; });
    // Released before going on, so that the mode 1 part runs without the key.
    input.key(ruvtest::kAltL, false);
    EXPECT_NE(floating(), nullptr) << "mode 2 with the option key";

    input.move(20, 20);
    ruvtest::run_loop(100);
    // Hiding and showing with the pointer off the patcher drops the view found in mode 2, so mode
    // 1 starts with nothing magnified.
    magnifier_toggle();
    magnifier_toggle();
    magnifier_set_mode(1);
    ASSERT_EQ(floating(), nullptr);
    input.move(over.x - 5, over.y - 5);
    ruvtest::run_loop_until([&] { return floating() != nullptr; });
    EXPECT_NE(floating(), nullptr) << "mode 1 follows every move";
}
