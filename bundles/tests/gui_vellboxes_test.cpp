// Widget boxes in a locked patcher view under the launcher's private X server: a
// click on a toggle, a choice in a menu's pop-up (the pointer moved and clicked
// through XTEST from a second thread while the pop-up runs), and a file dropped on a
// drop area the way the file manager drops it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "gui_display.h"
#include "patcher/view/components/box_component.h"
#include "patcher/view/patcher_component.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpopupmenu.h"
#include "ruv/object.h"
#include "ruv/typedcall.h"
#include "vellboxes_support.h"
#include "x_input.h"

namespace {

using namespace velltest;
using namespace std::chrono_literals;
using Mods = juce::ModifierKeys;
using Texts = std::vector<std::string>;

// Hosts a patcher view in a plain desktop component, so tests can hand mouse and drag events
// straight to its native window. make, record and heard come from the base: a test makes a box,
// records it, acts on it and compares the lines heard.
class GuiVellBoxes : public VellBoxes {
protected:
    void SetUp() override
    {
        // The test framework still calls TearDown after a skip or a failed assertion here, which
        // is why TearDown checks canvas and pview for null.
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        VellBoxes::SetUp();
        atom av[2];
        atom_setobj(av, patcher_);
        atom_setsym(av + 1, S(""));
        pview = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 2, av));
        ASSERT_NE(pview, nullptr);
        object_method(pview, S("patchercomponent"), &canvas);
        ASSERT_NE(canvas, nullptr);
        host.setBounds(40, 40, 300, 200);
        host.addAndMakeVisible(canvas);
        canvas->setBounds(host.getLocalBounds());
        // Creates the native window; getPeer gives null without it, and mouse() uses the peer
        // unchecked.
        host.addToDesktop(0);
        host.setVisible(true);
        ruvtest::run_loop_until([&] { return host.isShowing(); });
        object_attr_setlong(pview, S("locked"), 1);
    }
    void TearDown() override
    {
        // The modifiers are one static for the whole process. Clearing them keeps a button left
        // down by a test that stopped half way from reaching the next one.
        juce::ModifierKeys::currentModifiers = {};
        // The canvas was handed out by pview, so it leaves the host before pview is freed.
        if (canvas) host.removeChildComponent(canvas);
        host.removeFromDesktop();
        if (pview) object_free(pview);
        pview = nullptr;
        VellBoxes::TearDown();
    }
    // A missing component is recorded as a failure but null is still returned, so callers assert
    // on the result before using it.
    BoxComponent *component(object *box)
    {
        BoxComponent *c = canvas->boxComponentFromBox(box);
        EXPECT_NE(c, nullptr);
        return c;
    }
    // The component is larger than its box by a margin on the top and left, so box point (10, 10)
    // is component point (m + 10, m + 10). Fractions are cut off.
    juce::Point<int> at(BoxComponent *c, double bx, double by)
    {
        const int m = c->getMarginForScreen();
        return host.getLocalPoint(c, juce::Point<int>(m + static_cast<int>(bx), m + static_cast<int>(by)));
    }
    // The toolkit tells press from release by how the button flags change between events:
    // leftButtonModifier presses and a following 0 releases. The static and the event are given
    // the same flags so that they agree.
    void mouse(juce::Point<int> where, int mods)
    {
        time += 1000;  // never a double click
        juce::ModifierKeys::currentModifiers = Mods(mods);
        host.getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, where.toFloat(),
                                         Mods(mods), 0.0f, 0.0f, time);
    }

    juce::Component host;
    object *pview = nullptr;
    PatcherComponent *canvas = nullptr;
    juce::int64 time = 1000000;
};

TEST_F(GuiVellBoxes, AClickFlipsAToggle)
{
    object *box = make("vell.toggle", "20 20 20 20");
    ASSERT_NE(box, nullptr);
    record(box);
    BoxComponent *c = component(box);
    ASSERT_NE(c, nullptr);
    const juce::Point<int> where = at(c, 10, 10);
    // Two full clicks at the centre of the 20 by 20 box; the recorded lines must show it going on
    // and then off, in that order.
    for (int i = 0; i < 2; ++i) {
        mouse(where, Mods::leftButtonModifier);
        mouse(where, 0);
    }
    EXPECT_EQ(heard(), (Texts{"o0 int 1", "o0 int 0"}));
}

// Written by the menu's callback and read by the driver thread, hence atomic. 0 stands for no item
// highlighted yet.
struct Highlight {
    std::atomic<long> last{0};
};

void on_highlight(void *data, const char *, long id, long, long, long, void *)
{
    static_cast<Highlight *>(data)->last = id;
}

TEST_F(GuiVellBoxes, AMenuChoiceIsSent)
{
    ruvtest::XInput x;
    ASSERT_TRUE(x.ok()) << "the launcher's X server and the XTEST extension";
    object *box = make("vell.menu", "20 20 100 20");
    ASSERT_NE(box, nullptr);
    record(box);
    BoxComponent *c = component(box);
    ASSERT_NE(c, nullptr);
    Highlight highlight;
    // The callback keeps a pointer to this local, so it is unset again before the test returns.
    jpopupmenu_setitemcallback(on_highlight, &highlight);
    // Set up before the press that opens the menu, since the driver thread waits on it for the
    // window's place.
    ruvtest::MenuWindowWatch watch;
    // Moves down the menu until the third item is highlighted, then clicks it.
    std::thread driver([&] {
        const juce::Rectangle<int> w = watch.wait();
        if (w.isEmpty()) return;
        // The x position alternates by one pixel so that each move is a real motion, and y goes
        // down one pixel every second move: i = 0 and 1 are at offset 2, i = 2 and 3 at offset 3.
        // The modulo starts again from the top in a low menu. At 25 ms a move, 400 moves end the
        // search after about ten seconds.
        for (int i = 0; highlight.last != 3 && i < 400; ++i) {
            x.move(w.getCentreX() + (i % 2), w.getY() + 2 + (i / 2) % w.getHeight());
            std::this_thread::sleep_for(25ms);
        }
        std::this_thread::sleep_for(300ms);
        x.button(1, true);
        std::this_thread::sleep_for(60ms);
        x.button(1, false);
    });
    const juce::Point<int> where = at(c, 50, 10);
    // The menu runs inside this press, so the driver has to be started first. The release is sent
    // only after the thread has been joined and the choice made.
    mouse(where, Mods::leftButtonModifier);
    driver.join();
    mouse(where, 0);
    jpopupmenu_setitemcallback(nullptr, nullptr);
    // Item ids count from 1 and the value sent from 0, so the third item gives int 2. The outlets
    // fire from right to left, o2 first and o0 last.
    EXPECT_EQ(heard(), (Texts{"o2 float 1", "o1 three", "o0 int 2"}));
    EXPECT_EQ(common(box)->value.load(), 2);
}

TEST_F(GuiVellBoxes, AFileFromTheFileManagerLandsOnTheDropArea)
{
    const char *home = std::getenv("RUV_TEST_HOME");
    // The process id in the name keeps test processes running at the same time off each other's
    // file.
    const std::filesystem::path file =
        std::filesystem::path(home ? home : std::filesystem::temp_directory_path().string()) /
        ("gui-drop-" + std::to_string(::getpid()) + ".txt");
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before it is dropped.
    std::ofstream(file) << "dropped\n";
    object *box = make("vell.drop", "20 20 140 60");
    ASSERT_NE(box, nullptr);
    record(box);
    BoxComponent *c = component(box);
    ASSERT_NE(c, nullptr);
    juce::ComponentPeer::DragInfo info;
    info.files.add(juce::String(file.string()));
    info.position = at(c, 70, 30);
    juce::ComponentPeer *peer = host.getPeer();
    ASSERT_NE(peer, nullptr);
    EXPECT_TRUE(peer->handleDragMove(info));
    EXPECT_TRUE(peer->handleDragDrop(info));
    // The toolkit hands the files over from its loop, after the drop itself.
    Texts got;
    // The lines may arrive over several passes of the loop, so they are gathered in got until both
    // are there. If the wait runs out, the comparison below shows what did arrive.
    ruvtest::run_loop_until([&] {
        for (std::string &line : heard()) got.push_back(std::move(line));
        return got.size() >= 2;
    });
    EXPECT_EQ(got, (Texts{"o1 TEXT", "o0 " + file.string()}));
    // With an error code, remove reports trouble there instead of throwing, so a failed cleanup
    // does not fail the test.
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

}  // namespace
