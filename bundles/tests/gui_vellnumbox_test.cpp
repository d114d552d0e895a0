// A number box in a locked patcher view under the launcher's private X server: a
// click and typed digits with Return set the value through the box's text field.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui_vell_window.h"
#include "patcher/view/components/textfield_component.h"
#include "ruv/dictionary.h"
#include "ruv/newobj.h"
#include "ruv/path.h"

namespace {

using namespace velltest;
using K = juce::KeyPress;
using Mods = juce::ModifierKeys;

// A press and a release sent to the window's peer give the box the keyboard focus, and key presses
// sent the same way then edit its value. The base class supplies the window, the canvas and the
// mapping of box points, while click() and type() add the input. Order matters: first the focus,
// then one digit to open the text field, and the other keys only when its editor has the focus.
class GuiVellNumbox : public VellWindow {
protected:
    void click(juce::Point<int> where)
    {
        // The button goes down and comes up at the same point, with the event times a second apart
        // so that clicks do not pair up as a double click.
        for (int mods : {static_cast<int>(Mods::leftButtonModifier), 0}) {
            time += 1000;
            juce::ModifierKeys::currentModifiers = Mods(mods);
            host.getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, where.toFloat(),
                                             Mods(mods), 0.0f, 0.0f, time);
        }
    }
    void type(const std::string &text)
    {
        for (char c : text) host.getPeer()->handleKeyPress(K(c, 0, c));
    }
    juce::int64 time = 1000000;
};

TEST_F(GuiVellNumbox, TypedDigitsAndReturnSetTheValue)
{
    nametab_add(S("vell.numbox"), S("vellwidgets"), nullptr, 0);
    object *box = newobject_sprintf(reinterpret_cast<object *>(patcher_),
                                    "@ruvclass vell.numbox @patching_rect 20 20 60 15");
    ASSERT_NE(box, nullptr);
    record(box);
    BoxComponent *c = canvas->boxComponentFromBox(box);
    ASSERT_NE(c, nullptr);
    click(at(c, 30, 7));
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return c->hasKeyboardFocus(true); }))
        << "the click focuses the box";
    EXPECT_EQ(heard(), std::vector<std::string>{}) << "a click alone changes nothing";
    type("5");
    ASSERT_TRUE(ruvtest::run_loop_until([&] {
        return c->getTextfield() && c->getTextfield()->getEditor() &&
               c->getTextfield()->getEditor()->hasKeyboardFocus(false);
    })) << "the first digit opens the field";
    // The keys now spell 50x; the letter must not spoil the number, which Return sets as 50.
    type("0x");
    host.getPeer()->handleKeyPress(K(K::returnKey));
    ruvtest::run_loop_until([&] { return common(box)->value.load() == 50; });
    // Outlet 1 reports first, with 50/127 = 0.393701.
    EXPECT_EQ(heard(), (std::vector<std::string>{"o1 float 0.393701", "o0 float 50"}));
    EXPECT_EQ(common(box)->value.load(), 50);
}

}  // namespace
