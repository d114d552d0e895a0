// The piano roll in a locked patcher window under the launcher's private X server: a
// press on empty space and a drag to the right, sent through the window's peer as the
// window system would, draw one note whose length follows the drag; the focused box
// then takes the view's edit commands.
#include "gui_display.h"
#include "notelane_support.h"
#include "patcher/view/patcher_component.h"
#include "pictures.h"
#include "ruv/jbox.h"
#include "ruv/patcher.h"

using namespace notelane_test;

namespace {

long enabled(object *view, const char *command)
{
    long check = 0;
    return static_cast<long>(
        reinterpret_cast<intptr_t>(object_method(view, gensym("updatecommand"), gensym(command), &check)));
}

class GuiNoteLaneWindow : public NoteLaneTest {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        NoteLaneTest::SetUp();
    }
    void TearDown() override
    {
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
        NoteLaneTest::TearDown();
        ruvtest::run_loop(30);
    }
    void send(juce::ComponentPeer *peer, PatcherComponent *canvas, double cx, double cy,
              juce::ModifierKeys mods)
    {
        int x = 0, y = 0;
        canvas->canvasToScreen(cx, cy, x, y);
        juce::ModifierKeys::currentModifiers = mods;
        peer->handleMouseEvent(
            juce::MouseInputSource::InputSourceType::mouse,
            peer->globalToLocal(juce::Point<float>(static_cast<float>(x), static_cast<float>(y))), mods,
            juce::MouseInputSource::defaultPressure, 0.0f, juce::Time::currentTimeMillis());
    }
};

TEST_F(GuiNoteLaneWindow, ADragOnEmptySpaceDrawsOneNote)
{
    // 300 x 300 at (10, 10): 50 pixels a second from x 55, pitch 80 at y 271 … 261.
    object *box = make("@patching_rect 10 10 300 300 @name window");
    ASSERT_NE(box, nullptr);
    object *view = jpatcher_vis(reinterpret_cast<jpatcher *>(patcher));
    ASSERT_NE(view, nullptr);
    jpatcher_set_locked(patcher, 1);
    PatcherComponent *canvas = nullptr;
    object_method(view, S("patchercomponent"), &canvas);
    ASSERT_NE(canvas, nullptr);
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return canvas->isShowing() && canvas->getPeer(); }));
    ruvtest::run_loop(30);
    juce::ComponentPeer *peer = canvas->getPeer();

    const juce::ModifierKeys none, left(juce::ModifierKeys::leftButtonModifier);
    send(peer, canvas, 105, 265, none);
    send(peer, canvas, 105, 265, left);
    for (int i = 1; i <= 5; ++i) send(peer, canvas, 105 + 10 * i, 265, left);
    send(peer, canvas, 155, 265, none);
    ruvtest::run_loop(50);

    const auto ev = events(box);
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_NEAR(ev[0][0], 1000, 1e-6);
    EXPECT_EQ(ev[0][1], 80);
    EXPECT_NEAR(ev[0][3], 1100, 1e-6) << "100 ms and a second dragged";
    EXPECT_EQ(object_attr_getlong(box, S("readonly")), 0);
    ruvtest::write_component_picture(*canvas, "notelane_window_drag.png");

    // The focused box takes the view's edit commands.
    if (!canvas->getFocusedChildBoxComponent()) jbox_grabfocus(reinterpret_cast<jbox *>(box));
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return canvas->getFocusedChildBoxComponent() != nullptr; }));
    for (const char *command : {"cut", "copy", "paste", "selectall"})
        EXPECT_EQ(enabled(view, command), 1) << command;
    object_method(view, S("cut"));
    EXPECT_TRUE(events(box).empty()) << "the selected note is cut";
    send(peer, canvas, 155, 171, none);  // the pointer at 2000 ms, pitch 90
    object_method(view, S("paste"));
    ASSERT_EQ(events(box).size(), 1u);
    EXPECT_NEAR(events(box)[0][0], 2000, 1e-6);
    EXPECT_NEAR(events(box)[0][1], 90, 1e-6);
    object_method(view, S("cut"));
    object_method(view, S("paste"));
    EXPECT_EQ(events(box).size(), 1u);
}

}  // namespace
