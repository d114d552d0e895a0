// Popup menus in real windows under the test launcher's private X server (no window
// manager, so no window of ours has the focus): each placement puts the window where
// it should be and at the size it was measured, a click on an item through XTEST
// (from a second thread while the menu's loop runs) answers that item, the colours on
// the screen are the menu's, highlights reach the item callback (a move that waited in
// the queue while the pointer went on takes no highlight back), and a press outside
// the menu, or closing all menus, answers 0; nothing composites the menu's window, so
// its rounded corners are cut away to show the window beneath.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "graphics/jgraphics/jpopupmenu_internal.h"
#include "gui_display.h"
#include "ruv/jpopupmenu.h"
#include "x_input.h"

namespace {

using namespace std::chrono_literals;

// Shared by two threads: the menu's callback writes on the main thread while the driver thread
// polls. The atomic can be polled without the lock; the strings need the mutex.
struct Highlights {
    std::atomic<long> last{0};
    std::mutex mutex;
    std::vector<std::string> seen;
};
Highlights *g_highlights = nullptr;

void record_highlight(void *data, const char *text, long id, long enabled, long ticked, long separator,
                      void *)
{
    // The data pointer is the one SetUp registered, so the fixture's Highlights must outlive the
    // registration. An entry is text, id, then the three flags run together: "Second 2 110" is
    // item 2, enabled, ticked, no separator.
    auto *h = static_cast<Highlights *>(data);
    {
        std::lock_guard<std::mutex> lock(h->mutex);
        h->seen.push_back(std::string(text) + " " + std::to_string(id) + " " + std::to_string(enabled) +
                          std::to_string(ticked) + std::to_string(separator));
    }
    // Stored after the string is added, so a driver that sees the new id also finds its entry in
    // the list.
    h->last = id;
}

constexpr int kItemHeight = 21;  // the default 14-high font times 1.5

class GuiPopupMenu : public testing::Test {
protected:
    // A skip or a failed assertion here keeps the test body from running, but TearDown still runs,
    // with the menu still null and no driver started.
    void SetUp() override
    {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        ASSERT_TRUE(x.ok()) << "the launcher's X server and the XTEST extension";
        g_highlights = &highlights;
        jpopupmenu_setitemcallback(record_highlight, &highlights);
        menu = jpopupmenu_create();
        jpopupmenu_additem(menu, 1, "First", nullptr, 0, 0, nullptr);
        jpopupmenu_additem(menu, 2, "Second", nullptr, 1, 0, nullptr);
        jpopupmenu_additem(menu, 3, "Third", nullptr, 0, 0, nullptr);
        // Parks the pointer near the screen's corner, so that a highlight comes from the driver's
        // own moves and not from where an earlier test left the pointer.
        x.move(5, 5);
    }
    void TearDown() override
    {
        jpopupmenu_setitemcallback(nullptr, nullptr);
        g_highlights = nullptr;
        jpopupmenu_destroy(menu);
        // Normally run() has joined its thread already. The asynchronous test leaves its driver
        // for this join; destroying a std::thread that is still joinable would end the whole
        // program.
        if (driver.joinable()) driver.join();
    }

    // The size a menu window is expected to have, with the menu's own look. Tests replace the
    // position, so only width and height count. It reflects the style in force when called.
    juce::Rectangle<int> measured(const juce::PopupMenu::Options &o = {})
    {
        return jpopupmenu_measure(*jpopupmenu_getjucemenu(menu), *menu->lookandfeel, o);
    }

    // On the driver thread: moves onto the item (the index-th, counted from 0, items
    // of the given height) until it is highlighted.
    juce::Rectangle<int> hover_item(const ruvtest::MenuWindowWatch &watch, int index, long id,
                                    int height = kItemHeight)
    {
        const juce::Rectangle<int> w = watch.wait();
        // The middle of the item, below one border row. For index 1 and height 21 in a window at y
        // 152 that is 152 + 1 + 21 + 10 = 184.
        const juce::Point<int> at(w.getX() + w.getWidth() / 2, w.getY() + 1 + index * height + height / 2);
        // Gives up after 400 turns of 25 ms, about ten seconds, and goes on without the highlight;
        // the test then fails on its answer instead of hanging here.
        for (int i = 0; highlights.last != id && i < 400; ++i) {
            // Swings by one pixel each turn, because a pointer set to the place it already has
            // makes no motion event for the menu to notice.
            x.move(at.x + (i % 2), at.y);
            std::this_thread::sleep_for(25ms);
        }
        return w;
    }

    // Presses wherever the pointer rests, so the caller has to hover the item first. The button
    // stays down for 60 ms so that press and release arrive as two separate events.
    void click()
    {
        // The toolkit takes no click in the first quarter second of a menu.
        std::this_thread::sleep_for(300ms);
        x.button(1, true);
        std::this_thread::sleep_for(60ms);
        x.button(1, false);
    }

    void click_item(const ruvtest::MenuWindowWatch &watch, int index, long id)
    {
        hover_item(watch, index, id);
        click();
    }

    // Runs the showing call with a driver thread doing its part meanwhile.
    long run(const std::function<long()> &show, std::function<void(const ruvtest::MenuWindowWatch &)> drive)
    {
        // The watch exists before the menu is shown and is lent to the driver by reference; the
        // join below keeps it alive long enough. The showing call blocks this thread in the menu's
        // loop, so the driver has to end the menu, by a click on an item or a press outside, or
        // the call does not return.
        ruvtest::MenuWindowWatch watch;
        driver = std::thread([this, &watch, drive] { drive(watch); });
        const long answer = show();
        // After the join, whatever the driver wrote to plain locals of the test can be read here
        // without a lock.
        driver.join();
        last_bounds = watch.bounds();
        return answer;
    }

    ruvtest::XInput x;
    Highlights highlights;
    t_jpopupmenu *menu = nullptr;
    std::thread driver;
    // Where the window of the latest run() was, kept because the watch itself is gone by the time
    // a test compares it.
    juce::Rectangle<int> last_bounds;
};

TEST_F(GuiPopupMenu, EachPlacementAnswersTheClickedItem)
{
    struct Case {
        const char *what;
        std::function<long(t_jpopupmenu *)> show;
        // The expected window for the measured size.
        std::function<juce::Rectangle<int>(juce::Rectangle<int>)> where;
        // The index counts rows from 0 to aim the pointer; the id is the answer expected. Items
        // were added with ids from 1, so here the id is the index plus one.
        int index;
        long id;
    };
    const Case cases[] = {
        {"at a point", [](t_jpopupmenu *m) { return jpopupmenu_popup(m, 0, 200.4, 150.6); },
         [](juce::Rectangle<int> s) { return s.withPosition(200, 152); }, 1, 2},
        {"below a rectangle",
         [](t_jpopupmenu *m) {
             const rect r{300, 100, 80, 20};
             return jpopupmenu_popup_belowrect(m, 0, &r);
         },
         [](juce::Rectangle<int> s) { return s.withPosition(300, 120); }, 0, 1},
        {"above a rectangle near the bottom",
         [](t_jpopupmenu *m) {
             // The menu's bottom edge meets the rectangle's top: three rows of 21 and two border
             // rows make 65, so the window starts at 900 - 65 = 835.
             const rect r{400, 900, 50, 20};
             return jpopupmenu_popup_aboverect(m, 0, &r);
         },
         [](juce::Rectangle<int> s) { return s.withPosition(400, 900 - s.getHeight()); }, 2, 3},
        {"centred", [](t_jpopupmenu *m) { return jpopupmenu_popup_centered(m, 0, 640, 500); },
         [](juce::Rectangle<int> s) {
             return s.withPosition(640 - s.getWidth() / 2, 500 - s.getHeight() / 2);
         },
         1, 2},
        {"centred near the bottom",
         [](t_jpopupmenu *m) { return jpopupmenu_popup_centered(m, 0, 640, 1010); },
         [](juce::Rectangle<int> s) {
             // Plain centring would put a menu 65 high at 1010 - 32 = 978, ending at 1043. It is
             // expected moved up to 953 instead, ending at 1018, while x stays centred.
             return s.withPosition(640 - s.getWidth() / 2, 1024 - s.getHeight() - 6);
         },
         2, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The menu and its record serve every case. An id left from the case before would end the
        // hover loop at once if two neighbouring cases wanted the same item.
        highlights.last = 0;
        const juce::Rectangle<int> size = measured();
        const long answer = run([&] { return c.show(menu); },
                                [&](const ruvtest::MenuWindowWatch &w) { click_item(w, c.index, c.id); });
        EXPECT_EQ(answer, c.id);
        EXPECT_EQ(last_bounds, c.where(size));
    }
}

TEST_F(GuiPopupMenu, LeftOfAPointCompact)
{
    const long answer = run([&] { return jpopupmenu_popup_leftofpt(menu, 0, 1, 700, 400); },
                            [&](const ruvtest::MenuWindowWatch &w) {
                                // The compact form has rows of 18 (14 × 1.3 = 18.2, rounded), so
                                // the aim has to use that height and not the usual 21.
                                hover_item(w, 1, 2, juce::roundToInt(14 * 1.3));
                                click();
                            });
    EXPECT_EQ(answer, 2);
    // Measured after the call because the call itself selects the compact rows. The height is then
    // 2 + 3 × 18 = 56, where the usual rows would give 65.
    const juce::Rectangle<int> size = measured();
    EXPECT_EQ(size.getHeight(), 2 + 3 * juce::roundToInt(14 * 1.3));
    // The right edge touches x 700 and the window is centred on y 400: 400 - 28 = 372.
    EXPECT_EQ(last_bounds, size.withPosition(700 - size.getWidth(), 400 - size.getHeight() / 2));
}

TEST_F(GuiPopupMenu, ColoursOnTheScreenAndHighlightsHeard)
{
    jpopupmenu_setcolors(menu, {0, 0, 0, 1}, {0, 0.5, 1, 1}, {1, 1, 1, 1}, {1, 0.5, 0, 1});
    jpopupmenu_setstandardstyle(menu, 2, 0, 14);
    jpopupmenu_setfixedwidth(menu, 200);
    // Plain variables are enough: the driver writes them, and this thread reads them only after
    // run() has joined it.
    uint32_t background = 0, highlighted = 0, border = 0;
    const long answer = run([&] { return jpopupmenu_popup(menu, 0, 100, 100); },
                            [&](const ruvtest::MenuWindowWatch &w) {
                                const juce::Rectangle<int> b = w.wait();
                                std::this_thread::sleep_for(200ms);
                                // Read five pixels in from the right edge, away from the item's
                                // text, while the pointer is still parked and the first item is
                                // not highlighted.
                                background = x.pixel(b.getRight() - 5, b.getY() + 1 + kItemHeight / 2);
                                border = x.pixel(b.getX(), b.getCentreY());
                                hover_item(w, 2, 3);
                                // The callback can be heard before the highlighted row has reached
                                // the screen, so the pixel is read a little later.
                                std::this_thread::sleep_for(100ms);
                                highlighted = x.pixel(b.getRight() - 5, b.getY() + 1 + 2 * kItemHeight + 10);
                                click();
                            });
    EXPECT_EQ(answer, 3);
    // The fixed width of 200 is for the items; the border adds a pixel on each side.
    EXPECT_GE(last_bounds.getWidth(), 202);
    // The second colour given above is the background and the fourth the highlighted background; a
    // component of 0.5 shows as 0x80.
    EXPECT_EQ(background, 0x0080ffu);
    EXPECT_EQ(border, 0x000000u);
    EXPECT_EQ(highlighted, 0xff8000u);
    std::lock_guard<std::mutex> lock(highlights.mutex);
    ASSERT_FALSE(highlights.seen.empty());
    EXPECT_EQ(highlights.seen.back(), "Third 3 100");
    // Passing over the second item on the way is allowed, a highlight of the first is not. Its
    // ticked flag is 1 because SetUp added it ticked.
    for (const std::string &s : highlights.seen)
        EXPECT_TRUE(s == "Second 2 110" || s.rfind("Third", 0) == 0) << s;
}

TEST_F(GuiPopupMenu, AMoveThatWaitedInTheQueueLeavesTheHighlightWhereThePointerIs)
{
    std::atomic<long> heardAfter{0};
    const long answer = run([&] { return jpopupmenu_popup(menu, 0, 100, 100); },
                            [&](const ruvtest::MenuWindowWatch &w) {
                                hover_item(w, 2, 3);
                                {
                                    std::lock_guard<std::mutex> lock(highlights.mutex);
                                    // Forgets the highlights of the hover itself, so that anything
                                    // recorded from here on was caused by the late move.
                                    highlights.seen.clear();
                                }
                                // A move over the first item, handled only now that the
                                // pointer rests on the third (the main thread was busy).
                                std::atomic<bool> moved{false};
                                // Components may be touched only on the message thread, so the
                                // driver posts the move there. The lambda borrows the driver's
                                // locals, which stay alive because the driver waits for the flag.
                                juce::MessageManager::callAsync([&] {
                                    auto *modal = juce::ModalComponentManager::getInstance();
                                    if (juce::Component *window = modal->getModalComponent(0)) {
                                        // In the window's own coordinates, the middle of the first
                                        // row: 1 + 10.5 = 11.5 down. The real pointer does not
                                        // move, so event and pointer disagree, which is the
                                        // situation under test.
                                        const juce::Point<float> first(window->getWidth() / 2.0f,
                                                                       1 + kItemHeight / 2.0f);
                                        const juce::Time now = juce::Time::getCurrentTime();
                                        window->mouseMove(juce::MouseEvent(
                                            juce::Desktop::getInstance().getMainMouseSource(), first, {},
                                            juce::MouseInputSource::defaultPressure,
                                            juce::MouseInputSource::defaultOrientation,
                                            juce::MouseInputSource::defaultRotation,
                                            juce::MouseInputSource::defaultTiltX,
                                            juce::MouseInputSource::defaultTiltY, window, window, now, first,
                                            now, 0, false));
                                    }
                                    // Set even when no menu window was found; otherwise the driver
                                    // would wait for ever.
                                    moved = true;
                                });
                                while (!moved) std::this_thread::sleep_for(5ms);
                                std::this_thread::sleep_for(150ms);  // three of the menu's own looks
                                {
                                    std::lock_guard<std::mutex> lock(highlights.mutex);
                                    heardAfter = static_cast<long>(highlights.seen.size());
                                    for (const std::string &s : highlights.seen) ADD_FAILURE() << "highlighted " << s;
                                }
                                click();
                            });
    // The click falls where the real pointer still is, on the third item, so the late move has not
    // changed the answer either.
    EXPECT_EQ(answer, 3);
    EXPECT_EQ(heardAfter, 0);
}

TEST_F(GuiPopupMenu, APressOutsideOrClosingAllAnswersZero)
{
    jpopupmenu_setcolors(menu, {0, 0, 0, 1}, {0, 0.5, 1, 1}, {1, 1, 1, 1}, {1, 0.5, 0, 1});
    std::atomic<bool> pressed{false};
    std::atomic<bool> stillOpen{false};
    const long outside = run([&] { return jpopupmenu_popup(menu, 0, 300, 300); },
                             [&](const ruvtest::MenuWindowWatch &w) {
                                 const juce::Rectangle<int> b = w.wait();
                                 // Nothing of ours had the focus: the menu stays open anyway.
                                 std::this_thread::sleep_for(400ms);
                                 // The background colour near the right end of the first row
                                 // serves as the sign that the menu is still on the screen. It
                                 // must be read before the press, which closes the menu.
                                 stillOpen = x.pixel(b.getRight() - 5, b.getY() + 10) == 0x0080ffu;
                                 pressed = true;
                                 x.move(1000, 900);
                                 x.button(1, true);
                                 std::this_thread::sleep_for(60ms);
                                 x.button(1, false);
                             });
    EXPECT_EQ(outside, 0);
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(stillOpen);
    // The press and its release went to no window of ours, and the button is up again.
    EXPECT_TRUE(ruvtest::run_loop_until([] { return !juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown(); }))
        << "the button is still taken for held";

    // Closing every menu from a timer while one is open.
    struct Closer : juce::Timer {
        void timerCallback() override
        {
            // The timer is started before the menu opens, so a tick may come too early; it then
            // does nothing and the next one tries again. Once a menu is open it closes it a single
            // time.
            if (juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0) return;
            stopTimer();
            jpopupmenu_closeall();
        }
    } closer;
    closer.startTimer(50);
    const ruvtest::MenuWindowWatch watch;
    // Needs no driver thread: the menu's loop on this thread also delivers the timer's ticks, and
    // one of them ends the call.
    EXPECT_EQ(jpopupmenu_popup(menu, 0, 300, 300), 0);
}

TEST_F(GuiPopupMenu, TheRoundedCornersShowTheWindowBeneath)
{
    struct Backdrop : juce::Component {
        Backdrop() { setOpaque(true); }
        void paint(juce::Graphics &g) override { g.fillAll(juce::Colour(0xff00a000)); }
    } backdrop;
    // Covers x 50 to 550 and y 50 to 450, so the corner of the menu opened at (100, 100) lies over
    // it.
    backdrop.setBounds(50, 50, 500, 400);
    backdrop.addToDesktop(0);
    backdrop.setVisible(true);
    // Lets the backdrop be painted before the menu covers it; the corner pixel would otherwise
    // show whatever was there before.
    ruvtest::run_loop(200);
    uint32_t corner = 0, edge = 0;
    const long answer = run([&] { return jpopupmenu_popup(menu, 0, 100, 100); },
                            [&](const ruvtest::MenuWindowWatch &w) {
                                const juce::Rectangle<int> b = w.wait();
                                std::this_thread::sleep_for(300ms);
                                corner = x.pixel(b.getX(), b.getY());
                                edge = x.pixel(b.getX(), b.getCentreY());
                                // Outside both the menu and the backdrop, so the press picks no
                                // item and the menu answers 0.
                                x.move(1000, 900);
                                x.button(1, true);
                                std::this_thread::sleep_for(60ms);
                                x.button(1, false);
                            });
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(corner, 0x00a000u) << "the corner outside the rounding shows the window beneath";
    // Also proves that a menu was there: with none open, the corner would be green as well and the
    // check above would pass.
    EXPECT_NE(edge, 0x00a000u) << "the straight edge is the menu's";
}

TEST_F(GuiPopupMenu, AsynchronousFormAnswersLater)
{
    // Stands for no answer yet; 0 cannot, since it is what a dismissed menu answers.
    std::atomic<long> answer{-1};
    ruvtest::MenuWindowWatch watch;
    jpopupmenu_show_async(*jpopupmenu_getjucemenu(menu),
                          juce::PopupMenu::Options().withTargetScreenArea({500, 200, 1, 1}),
                          [&](int id) { answer = id; });
    EXPECT_EQ(answer, -1);
    driver = std::thread([&] { click_item(watch, 0, 1); });
    auto *mm = juce::MessageManager::getInstance();
    // Nothing else runs the message loop here, so it is turned in slices of 5 ms until the answer
    // arrives, for about ten seconds at most.
    for (int i = 0; i < 2000 && answer == -1; ++i) mm->runDispatchLoopUntil(5);
    EXPECT_EQ(answer, 1);
}

TEST_F(GuiPopupMenu, AMenuWithoutItemsAnswersZeroAtOnce)
{
    t_jpopupmenu *empty = jpopupmenu_create();
    // Starts at -1 so that an answer of 0 can be told from a callback that was not called. No loop
    // runs before the check, so the callback has to come from within the call.
    long answer = -1;
    jpopupmenu_show_async(*jpopupmenu_getjucemenu(empty),
                          juce::PopupMenu::Options().withTargetScreenArea({500, 200, 1, 1}),
                          [&](int id) { answer = id; });
    // Asserted: the waiting forms below would never return without it.
    ASSERT_EQ(answer, 0) << "the answer is given, not dropped";
    const rect r{500, 200, 20, 20};
    EXPECT_EQ(jpopupmenu_popup_belowrect(empty, 0, &r), 0);
    EXPECT_EQ(jpopupmenu_popup(empty, 0, 300, 300), 0);
    // None of the empty menus may leave a modal window behind, which would block input and mislead
    // later tests that look for one.
    EXPECT_EQ(juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    jpopupmenu_destroy(empty);
}

}  // namespace
