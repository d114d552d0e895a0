// Toolkit windows under the test launcher's private X server (no window manager): a
// window shows and paints, and what an event changed is painted as soon as the
// outermost event context ends, marked as flushing, not at the next frame; an opaque
// window paints over what it painted last, one that is not over a cleared image.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

#include "graphics/jgraphics/jgraphics_internal.h"

namespace {

struct PaintCounter : juce::Component {
    void paint(juce::Graphics &g) override
    {
        ++paints;
        if (auto *peer = getPeer()) flushing = peer->isFlushingRepaints();
        g.fillAll(juce::Colours::darkorange);
    }
    int paints = 0;
    bool flushing = false;
};

// Runs the message loop until the window has painted and no paint is left waiting.
template <class Counted>
void settle(Counted &c)
{
    auto *mm = juce::MessageManager::getInstance();
    for (int i = 0; i < 250 && c.paints == 0; ++i) mm->runDispatchLoopUntil(20);
    int last = -1;
    for (int i = 0; i < 50 && last != c.paints; ++i) {
        last = c.paints;
        mm->runDispatchLoopUntil(60);
    }
}

// Shows the component as a window of its own at (20, 20), 120 by 80, and waits until it
// has painted.
template <class Counted>
void show(Counted &c, bool opaque)
{
    c.setOpaque(opaque);
    c.setBounds(20, 20, 120, 80);
    c.addToDesktop(0);
    c.setVisible(true);
    ASSERT_NE(c.getPeer(), nullptr);
    settle(c);
    ASSERT_GT(c.paints, 0) << "the window never painted";
}

TEST(GuiWindowPeer, PaintsWhatAnEventChangedWhenTheOutermostContextEnds)
{
    // ctest runs each test alone, and the launcher gives Gui* tests a display; a whole
    // program run by hand gets one with RUV_TEST_DISPLAY=1.
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
    PaintCounter c;
    ASSERT_NO_FATAL_FAILURE(show(c, true));

    int before = c.paints;
    {
        const juce::MessageManager::ScopedEventContext event(0);
        c.repaint();
        EXPECT_EQ(c.paints, before);
    }
    EXPECT_EQ(c.paints, before + 1);
    EXPECT_TRUE(c.flushing);
    EXPECT_FALSE(c.getPeer()->isFlushingRepaints());
    // The server has to take the picture before the window paints again.
    settle(c);

    // A nested context ending paints nothing yet; the outermost one does.
    before = c.paints;
    {
        const juce::MessageManager::ScopedEventContext outer(0);
        {
            const juce::MessageManager::ScopedEventContext inner(5);
            c.repaint();
        }
        EXPECT_EQ(c.paints, before);
    }
    EXPECT_EQ(c.paints, before + 1);
    settle(c);

    // Without a change there is nothing to paint.
    before = c.paints;
    {
        const juce::MessageManager::ScopedEventContext event(0);
    }
    EXPECT_EQ(c.paints, before);

    // A window that is gone no longer listens (AddressSanitizer would see it).
    c.removeFromDesktop();
    {
        const juce::MessageManager::ScopedEventContext event(0);
    }
}

// Paints itself in a new colour each time, after reading what the window's image holds
// at its point (5, 5) before it paints there.
struct UnderReader : juce::Component {
    void paint(juce::Graphics &g) override
    {
        juce::Image target;
        juce::Point<int> origin;
        const juce::RectangleList<int> *clip = nullptr;
        if (jgraphics_pixel_target(g, target, origin, clip)) {
            argb = target.getFormat() == juce::Image::ARGB;
            under = target.getPixelAt(origin.x + 5, origin.y + 5).getARGB();
            read = true;
        }
        ++paints;
        g.fillAll(paints % 2 ? juce::Colour(0xff2050c0) : juce::Colour(0xffc05020));
    }
    int paints = 0;
    bool read = false, argb = false;
    juce::uint32 under = 0;
};

TEST(GuiWindowPeer, OnlyAWindowThatIsNotOpaqueIsClearedBeforeItPaints)
{
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
    for (const bool opaque : {true, false}) {
        SCOPED_TRACE(opaque ? "opaque" : "not opaque");
        UnderReader c;
        ASSERT_NO_FATAL_FAILURE(show(c, opaque));
        ASSERT_TRUE(c.read) << "the renderer handed out no pixels";
        // The whole window again, into the same image: the picture of the last paint is
        // still there unless the image was cleared.
        const int before = c.paints;
        const juce::uint32 last = before % 2 ? 0xff2050c0 : 0xffc05020;
        {
            const juce::MessageManager::ScopedEventContext event(0);
            c.repaint();
        }
        ASSERT_EQ(c.paints, before + 1);
        if (opaque) {
            EXPECT_EQ(c.under, last) << std::hex << c.under;
        } else if (c.argb) {
            EXPECT_EQ(c.under, 0u) << std::hex << c.under;
        }
        c.removeFromDesktop();
    }
}

}  // namespace
