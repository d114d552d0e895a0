// A dial in a locked patcher view under the launcher's private X server: a press in
// the ring and an upward drag turn it through the view's drag deltas.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui_display.h"
#include "patcher/view/components/box_component.h"
#include "patcher/view/patcher_component.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/typedcall.h"
#include "vellwidgets_fixture.h"

namespace {

using namespace velltest;
using Mods = juce::ModifierKeys;

// Synthetic mouse events go to the peer of a bare host component that shows the canvas of a
// patcher view, and the test records what a dial in that view sends. SetUp builds the view, takes
// its canvas and then opens the window; the test maps box points to host points with at() and
// sends them through mouse(). The peer exists only once host is on the desktop, so no event can be
// sent before that.
class GuiVellDial : public VellPatcher {
protected:
    void SetUp() override
    {
        // GoogleTest runs TearDown even after a skip here, with pview and canvas still null, which
        // is why TearDown tests both.
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        VellPatcher::SetUp();
        atom av[2];
        atom_setobj(av, patcher_);
        atom_setsym(av + 1, S(""));
        pview = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 2, av));
        ASSERT_NE(pview, nullptr);
        object_method(pview, S("patchercomponent"), &canvas);
        ASSERT_NE(canvas, nullptr);
        host.setBounds(0, 0, 200, 150);
        host.addAndMakeVisible(canvas);
        canvas->setBounds(host.getLocalBounds());
        host.addToDesktop(0);
        host.setVisible(true);
        ruvtest::run_loop_until([&] { return host.isShowing(); });
        object_attr_setlong(pview, S("locked"), 1);
    }
    void TearDown() override
    {
        // JUCE keeps these modifiers in a static, so a button left down would carry over into the
        // next test.
        juce::ModifierKeys::currentModifiers = {};
        if (canvas) host.removeChildComponent(canvas);
        host.removeFromDesktop();
        if (pview) object_free(pview);
        pview = nullptr;
        VellPatcher::TearDown();
    }
    juce::Point<float> at(BoxComponent *c, double bx, double by)
    {
        // The component reaches past the box by the margin m, so box point (20, 14) is component
        // point (m + 20, m + 14).
        const int m = c->getMarginForScreen();
        return host.getLocalPoint(c, juce::Point<int>(m + static_cast<int>(bx), m + static_cast<int>(by)))
            .toFloat();
    }
    void mouse(juce::Point<float> where, int mods)
    {
        time += 1000;  // never a double click
        juce::ModifierKeys::currentModifiers = Mods(mods);
        host.getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, where, Mods(mods),
                                         0.0f, 0.0f, time);
    }

    juce::Component host;
    object *pview = nullptr;
    PatcherComponent *canvas = nullptr;
    juce::int64 time = 1000000;
};

TEST_F(GuiVellDial, ADragUpInTheRingTurnsTheDial)
{
    object *box = dial("@showname 0");
    ASSERT_NE(box, nullptr);
    record(box);
    BoxComponent *c = canvas->boxComponentFromBox(box);
    ASSERT_NE(c, nullptr);
    const int left = Mods::leftButtonModifier;
    const juce::Point<float> start = at(c, 20, 14);
    mouse(start, left);
    mouse(start + juce::Point<float>(0, -6), left);
    // This point is 10 above the press, not above the last move, so it adds 4 to the first 6.
    // Outlet 1 sends 6/127 and 10/127, each before the value itself.
    mouse(start + juce::Point<float>(0, -10), left);
    mouse(start + juce::Point<float>(0, -10), 0);
    EXPECT_EQ(heard(), (std::vector<std::string>{"o1 float 0.0472441", "o0 float 6", "o1 float 0.0787402",
                                                 "o0 float 10"}));
    EXPECT_EQ(common(box)->value.load(), 10);
}

}  // namespace
