// A text button and a tab in a locked patcher view under the launcher's private X
// server: clicks through the window switch the toggle and choose the tab.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui_display.h"
#include "patcher/view/components/box_component.h"
#include "patcher/view/patcher_component.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/typedcall.h"
#include "vellwidgets_fixture.h"

namespace {

using namespace velltest;
using Mods = juce::ModifierKeys;
using Texts = std::vector<std::string>;

// Clicks are sent to the peer of a host window that shows a patcher view's canvas, and the tests
// compare what a text button or a tab then sends from its outlets. SetUp makes the view, fetches
// the canvas from it and opens the window. Each test creates its box with make(), starts
// recording, and only then clicks at a point that at() has converted from box to host coordinates.
class GuiVellTextTab : public VellPatcher {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        VellPatcher::SetUp();
        nametab_add(S("vell.text"), S("vellwidgets"), nullptr, 0);
        nametab_add(S("vell.tab"), S("vellwidgets"), nullptr, 0);
        atom av[2];
        atom_setobj(av, patcher_);
        atom_setsym(av + 1, S(""));
        pview = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 2, av));
        ASSERT_NE(pview, nullptr);
        object_method(pview, S("patchercomponent"), &canvas);
        ASSERT_NE(canvas, nullptr);
        host.setBounds(0, 0, 240, 120);
        host.addAndMakeVisible(canvas);
        canvas->setBounds(host.getLocalBounds());
        host.addToDesktop(0);
        host.setVisible(true);
        ruvtest::run_loop_until([&] { return host.isShowing(); });
        object_attr_setlong(pview, S("locked"), 1);
    }
    void TearDown() override
    {
        juce::ModifierKeys::currentModifiers = {};
        // A JUCE parent does not own its child components, so the canvas is detached while it
        // still exists, before the view that supplied it is freed.
        if (canvas) host.removeChildComponent(canvas);
        host.removeFromDesktop();
        if (pview) object_free(pview);
        pview = nullptr;
        VellPatcher::TearDown();
    }
    object *make(const std::string &text)
    {
        // The text goes in as an argument to %s, so a percent sign in a box description is not
        // read as a format.
        return newobject_sprintf(reinterpret_cast<object *>(patcher_), "%s", text.c_str());
    }
    juce::Point<float> at(BoxComponent *c, double bx, double by)
    {
        const int m = c->getMarginForScreen();
        return host.getLocalPoint(c, juce::Point<int>(m + static_cast<int>(bx), m + static_cast<int>(by)))
            .toFloat();
    }
    void click(juce::Point<float> where)
    {
        // One event with the left button held, then one with no button: a press and its release.
        for (int mods : {int(Mods::leftButtonModifier), 0}) {
            time += 1000;  // never a double click
            juce::ModifierKeys::currentModifiers = Mods(mods);
            host.getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, where,
                                             Mods(mods), 0.0f, 0.0f, time);
        }
    }

    juce::Component host;
    object *pview = nullptr;
    PatcherComponent *canvas = nullptr;
    juce::int64 time = 1000000;
};

TEST_F(GuiVellTextTab, AClickSwitchesTheToggleAndASecondSwitchesItBack)
{
    object *box = make("@ruvclass vell.text @patching_rect 10 10 44 15");
    ASSERT_NE(box, nullptr);
    record(box);
    BoxComponent *c = canvas->boxComponentFromBox(box);
    ASSERT_NE(c, nullptr);
    click(at(c, 20, 7));
    EXPECT_EQ(heard(), (Texts{"o1 B", "o0 int 1"}));
    // The expectation below holds only the second click's messages, so it relies on heard() having
    // dropped the first pair when it was read.
    click(at(c, 20, 7));
    EXPECT_EQ(heard(), (Texts{"o1 A", "o0 int 0"}));
}

TEST_F(GuiVellTextTab, AClickChoosesTheTabUnderThePointer)
{
    object *box = make("@ruvclass vell.tab @patching_rect 10 40 150 20 @multiline 0");
    ASSERT_NE(box, nullptr);
    record(box);
    BoxComponent *c = canvas->boxComponentFromBox(box);
    ASSERT_NE(c, nullptr);
    // Three tabs share 150 pixels, 50 each: x = 120 falls in tab 2 and x = 75 in tab 1. Outlet 2
    // sends the index divided by 2, the last index, hence 1 and 0.5.
    click(at(c, 120, 10));
    EXPECT_EQ(heard(), (Texts{"o2 float 1", "o1 three", "o0 int 2"}));
    click(at(c, 75, 10));
    EXPECT_EQ(heard(), (Texts{"o2 float 0.5", "o1 two", "o0 int 1"}));
}

}  // namespace
