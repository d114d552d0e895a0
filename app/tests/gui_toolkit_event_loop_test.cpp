// The toolkit's event loop and the events that an X call of its own has already read
// from the server connection into the X library's queue: they are handled at once,
// not when the next event happens to arrive.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "gui_display.h"
#include "x_input.h"

namespace {

struct Presses : juce::Component {
    int downs = 0, ups = 0;
    void mouseDown(const juce::MouseEvent &) override { ++downs; }
    void mouseUp(const juce::MouseEvent &) override { ++ups; }
};

TEST(GuiToolkitEventLoop, EventsAlreadyReadIntoTheQueueAreHandledWithoutFurtherTraffic)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display";
    ruvtest::XInput input;
    ASSERT_TRUE(input.ok());
    Presses window;
    window.setOpaque(true);
    window.setBounds(40, 40, 200, 150);
    window.addToDesktop(juce::ComponentPeer::windowIsTemporary);
    window.setVisible(true);
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return window.isShowing(); }));
    // Everything the window's showing brings (its exposure and painting) is handled first.
    ruvtest::run_loop(300);

    // A click reaches the server and is sent on to the toolkit's connection; then a
    // question of the toolkit's own to the server (where the pointer is) reads the
    // connection up to its answer, which puts the click into the queue.
    const juce::Point<int> at = window.getScreenBounds().getCentre();
    input.clicks(at.x, at.y, 1);
    (void)juce::Desktop::getMousePosition();
    ruvtest::run_loop(300);
    EXPECT_EQ(window.downs, 1);
    EXPECT_EQ(window.ups, 1);
    window.removeFromDesktop();
}

}  // namespace
