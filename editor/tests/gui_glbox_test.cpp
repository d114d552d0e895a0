// The native view box host under the private X server: a "jglbox" made for a box
// puts a component holding an X window of its own at the box's place in each view;
// the window, filled by the test through its own connection, shows there; a click over
// it reaches the box; "nativewindow" before any view leaves its answer alone, and a
// second view without the first one freed says so once.
#include <gtest/gtest.h>

#include "box_view_support.h"
#include "console_capture.h"
#include "gui_display.h"
#include "objects/ui/uiboxes.h"
#include "patcher/view/components/box_component.h"
#include "patcher/view/patcher_component.h"
#include "ruv/atom.h"
#include "ruv/dispatch.h"
#include "ruv/jglbox.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "x_fill_window.h"
#include "x_input.h"

using namespace editortest;

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

object *new_glbox(object *owner)
{
    jglbox_initclass();
    atom a;
    atom_setobj(&a, owner);
    return static_cast<object *>(object_new_typed(S("nobox"), S("jglbox"), 1, &a));
}

void *native_window(object *glbox, void *preset)
{
    void *out = preset;
    object_method(glbox, S("nativewindow"), &out);
    return out;
}

class GuiGLBox : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        editorboxes_initclass();
    }
};

}  // namespace

TEST_F(GuiGLBox, TheNativeWindowShowsAtTheBoxsPlaceAndClicksOverItReachTheBox)
{
    ruvtest::XInput input;
    if (!input.ok()) GTEST_SKIP() << "no XTEST";
    ShownPatcher shown(false);
    object *box = shown.box("@ruvclass panel @patching_rect 40 40 120 80");
    ASSERT_NE(box, nullptr);
    object *glbox = new_glbox(box);
    ASSERT_NE(glbox, nullptr);
    EXPECT_EQ(native_window(glbox, reinterpret_cast<void *>(7)), reinterpret_cast<void *>(7))
        << "no view yet: the answer is left alone";

    PatcherComponent *canvas = nullptr;
    object_method(shown.view(), S("patchercomponent"), &canvas);
    ASSERT_NE(canvas, nullptr);
    object_method(glbox, S("newpatcherview"), shown.view());
    BoxComponent *bc = shown.component(box);
    ASSERT_NE(bc, nullptr);
    juce::Component *host = bc->getContainedComponent();
    ASSERT_NE(host, nullptr);
    EXPECT_FALSE(host->isVisible()) << "it starts hidden";
    const auto window = reinterpret_cast<unsigned long>(native_window(glbox, nullptr));
    ASSERT_NE(window, 0u);

    canvas->setBounds(100, 100, 400, 300);
    canvas->addToDesktop(0);
    canvas->setVisible(true);
    object_method(glbox, S("setvisible"), 1);
    auto setrect =
        reinterpret_cast<void (*)(object *, double, double, double, double)>(zgetfn(glbox, S("setrect")));
    ASSERT_NE(setrect, nullptr);
    const int m = bc->getMarginForScreen();
    setrect(glbox, m + 0.7, m + 0.2, 120.9, 80.5);
    EXPECT_EQ(host->getBounds(), juce::Rectangle<int>(m, m, 120, 80)) << "each value truncated";
    ruvtest::run_loop_until([&] { return host->isShowing(); });
    ruvtest::run_loop(300);

    // The test draws into the window as an outside renderer would.
    ASSERT_TRUE(fill_window(window, 0x20c040));
    ruvtest::run_loop(200);
    const juce::Point<int> middle = host->getScreenBounds().getCentre();
    EXPECT_EQ(input.pixel(middle.x, middle.y), 0x20c040u) << "the window shows at the box's place";

    // A click over the native window selects the box in the unlocked view.
    input.clicks(middle.x, middle.y, 1);
    ruvtest::run_loop_until([&] { return bc->isSelected(); });
    EXPECT_TRUE(bc->isSelected());

    ConsoleCapture cap;
    object_method(glbox, S("newpatcherview"), shown.view());
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"ERROR GLBoxComponent should be NULL"});
    EXPECT_NE(reinterpret_cast<unsigned long>(native_window(glbox, nullptr)), window)
        << "the new component is the current one";
    // The replaced host went with its window's notices still on their way: they find it gone.
    ruvtest::run_loop(300);
    object_method(glbox, S("freepatcherview"), shown.view());
    canvas->removeFromDesktop();
    shown.closeView();
    object_free(glbox);
}
