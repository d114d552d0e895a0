// Moving shown components in a window under the launcher's private X server: the
// window peer reads whether its window is minimised from the server once, not on
// every move (a drag of many boxes moves hundreds of components a step).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "gui_display.h"

namespace {

juce::X11Symbols::XGetWindowProperty g_read = nullptr;
int g_reads = 0;

int counted_read(::Display *d, ::Window w, Atom property, long offset, long length, Bool remove, Atom type,
                 Atom *actualType, int *actualFormat, unsigned long *items, unsigned long *after,
                 unsigned char **data)
{
    ++g_reads;
    return g_read(d, w, property, offset, length, remove, type, actualType, actualFormat, items, after, data);
}

TEST(GuiWindowState, MovingShownComponentsReadsTheWindowStateOnce)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display";
    juce::Component window, child;
    window.setBounds(50, 50, 300, 200);
    child.setBounds(10, 10, 20, 20);
    window.addAndMakeVisible(child);
    window.addToDesktop(0);
    window.setVisible(true);
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return child.isShowing(); }));
    ruvtest::run_loop(50);

    auto *symbols = juce::X11Symbols::getInstance();
    g_read = symbols->xGetWindowProperty;
    g_reads = 0;
    symbols->xGetWindowProperty = counted_read;
    for (int i = 0; i < 100; ++i) child.setBounds(10 + i, 10, 20, 20);
    const bool showing = child.isShowing();
    symbols->xGetWindowProperty = g_read;
    EXPECT_TRUE(showing);
    EXPECT_LE(g_reads, 1);
    window.removeFromDesktop();
}

}  // namespace
