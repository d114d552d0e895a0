// A slider in a locked patcher view under the launcher's private X server, clicked
// through the X server: the value jumps to the click and, when the button goes up,
// the pointer lands on the thumb, beside the track.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gui_vell_window.h"
#include "ruv/dictionary.h"
#include "ruv/jmouse.h"
#include "ruv/newobj.h"
#include "ruv/path.h"
#include "vell_test_support.h"
#include "x_input.h"

namespace {

using namespace velltest;

class GuiVellSlider : public VellWindow {};

juce::Point<int> pointer()
{
    long x = 0, y = 0;
    jmouse_getposition_global(&x, &y);
    return {static_cast<int>(x), static_cast<int>(y)};
}

TEST_F(GuiVellSlider, AClickJumpsAndThePointerLandsOnTheThumb)
{
    ruvtest::XInput input;
    ASSERT_TRUE(input.ok());
    nametab_add(S("vell.slider"), S("vellwidgets"), nullptr, 0);
    object *box = newobject_sprintf(reinterpret_cast<object *>(patcher_),
                                    "@ruvclass vell.slider @patching_rect 40 20 39 95 @showname 0");
    ASSERT_NE(box, nullptr);
    send(box, "set 20");
    record(box);
    BoxComponent *c = canvas->boxComponentFromBox(box);
    ASSERT_NE(c, nullptr);
    ruvtest::run_loop(100);
    // The track runs from 6 to 95 - 6 - the value line; a click 20 below its top, on
    // the track's line.
    const double top = 6, bottom = 95 - 6 - letter_size().second;
    const juce::Point<int> click = host.localPointToGlobal(at(c, 19, top + 20));
    input.clicks(click.x, click.y, 1);
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return common(box)->value.load() != 20; }));
    ruvtest::run_loop(200);
    const double n = 1 - 20 / (bottom - top);
    EXPECT_NEAR(common(box)->distance.load(), n, 1.0 / (bottom - top)) << "the value jumps to the click";
    // The thumb's point: 5.5 right of the centre line, at the value's height.
    const juce::Point<int> origin = host.localPointToGlobal(at(c, 0, 0));
    const double thumb_y = top + (1 - common(box)->distance.load()) * (bottom - top);
    const juce::Point<int> want(origin.x + static_cast<int>(std::lround(39 / 2.0 + 5.5)),
                                origin.y + static_cast<int>(std::lround(thumb_y)));
    ruvtest::run_loop_until([&] { return pointer().getDistanceFrom(want) <= 1; }, 1000);
    EXPECT_LE(pointer().getDistanceFrom(want), 1) << "pointer at " << pointer().toString() << ", thumb at "
                                                  << want.toString() << ", click at " << click.toString();
}

}  // namespace
