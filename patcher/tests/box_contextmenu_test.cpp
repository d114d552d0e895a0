// A box's context menu: the items its object offers, shown near the box in a view
// (under the test launcher's private X server, clicked through XTEST from a second
// thread), in the fallback colours, the choice handed back to the object; no menu
// for an object without items; and the popup placements that need a box and a view.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "patcher_test_support.h"
#include "ruv/class.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpopupmenu.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "x_input.h"

namespace {

using namespace patcher_test;
using namespace std::chrono_literals;

// A box offering the items it was given; it logs each choice with the first slot's text.
struct MenuBox {
    jbox b;
};
std::vector<const char *> g_offered;
std::vector<std::string> g_chosen;

void menubox_contextmenu(MenuBox *, long *number, char **items)
{
    if (*number == 0) {
        *number = long(g_offered.size());
        for (size_t i = 0; i < g_offered.size(); ++i) items[i] = const_cast<char *>(g_offered[i]);
        return;
    }
    g_chosen.push_back(std::to_string(*number) + " " + items[0]);
}

MenuBox *menubox_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<MenuBox *>(object_alloc(class_findbyname(gensym("box"), gensym("menutestbox"))));
    if (jbox_new(&x->b, 0, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    jbox_ready(&x->b);
    return x;
}

void menubox_free(MenuBox *x)
{
    jbox_free(&x->b);
}

// A view whose canvas starts at (100, 50) on the screen.
struct ShiftedView {
    object ob;
};

void shiftedview_canvastoscreen(ShiftedView *, long *x, long *y, double cx, double cy)
{
    *x = long(cx) + 100;
    *y = long(cy) + 50;
}

void register_classes()
{
    if (class_findbyname(gensym("box"), gensym("menutestbox"))) return;
    ruvclass *c =
        class_new("menutestbox", reinterpret_cast<method>(menubox_new),
                  reinterpret_cast<method>(menubox_free), sizeof(MenuBox), nullptr, atomtype_gimme, 0);
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    class_addmethod(c, reinterpret_cast<method>(menubox_contextmenu), "locked_contextmenu", atomtype_cant, 0);
    class_register(gensym("box"), c);
    ruvclass *v = class_new("menutestview", nullptr, nullptr, sizeof(ShiftedView), nullptr, 0);
    class_addmethod(v, reinterpret_cast<method>(shiftedview_canvastoscreen), "canvastoscreen", atomtype_cant,
                    0);
    class_register(gensym("nobox"), v);
}

class BoxContextMenu : public PatcherTest {
protected:
    void SetUp() override
    {
        PatcherTest::SetUp();
        register_classes();
        g_offered.clear();
        g_chosen.clear();
        p = static_cast<jpatcher *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
        box = make_box(p, R"({"ruvclass": "menutestbox", "patching_rect": [40, 60, 80, 20]})");
        plain = make_box(p, R"({"ruvclass": "testbox"})");
        view = static_cast<object *>(object_alloc(class_findbyname(gensym("nobox"), gensym("menutestview"))));
        ASSERT_NE(box, nullptr);
    }
    void TearDown() override
    {
        object_free(p);
        object_free(view);
        PatcherTest::TearDown();
    }
    jpatcher *p = nullptr;
    object *box = nullptr, *plain = nullptr, *view = nullptr;
};

TEST_F(BoxContextMenu, NoItemsNoMenu)
{
    EXPECT_EQ(jbox_boxcontextmenu(reinterpret_cast<jbox *>(plain), view), 0);
    EXPECT_EQ(jbox_boxcontextmenu(reinterpret_cast<jbox *>(box), view), 0);
    EXPECT_EQ(jbox_boxcontextmenu(nullptr, view), 0);
    EXPECT_TRUE(g_chosen.empty());
}

TEST_F(BoxContextMenu, WithoutADisplayTheItemsAreCountedAndNothingIsChosen)
{
    if (std::getenv("DISPLAY")) GTEST_SKIP() << "has a display";
    g_offered = {"Alpha", "---", "Beta"};
    EXPECT_EQ(jbox_boxcontextmenu(reinterpret_cast<jbox *>(box), view), 3);
    EXPECT_TRUE(g_chosen.empty());
}

// The launcher gives suites named Gui* a private X server.
class GuiBoxContextMenu : public BoxContextMenu {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        BoxContextMenu::SetUp();
        ASSERT_TRUE(x.ok()) << "the launcher's X server and the XTEST extension";
        jpopupmenu_setitemcallback([](void *data, const char *, long id, long, long, long,
                                      void *) { static_cast<std::atomic<long> *>(data)->store(id); },
                                   &highlighted);
        x.move(5, 5);
    }
    void TearDown() override
    {
        jpopupmenu_setitemcallback(nullptr, nullptr);
        if (driver.joinable()) driver.join();
        // A press outside every window of ours that dismissed a menu, and its release,
        // reached no window of the toolkit: the button it last saw held while it watched
        // for that press would stay held for the tests after this one. The buttons are
        // taken again from the X server.
        if (x.ok()) juce::ModifierKeys::getCurrentModifiersRealtime();
        BoxContextMenu::TearDown();
    }

    // Moves down the middle of the menu until the item is highlighted; answers the
    // first screen row that highlights it.
    int hover(const juce::Rectangle<int> &menu, long id)
    {
        for (int y = menu.getY() + 2; y < menu.getBottom(); y += 2) {
            for (int i = 0; i < 8 && highlighted != id; ++i) {
                x.move(menu.getCentreX() + (i % 2), y);
                std::this_thread::sleep_for(10ms);
            }
            if (highlighted == id) return y;
        }
        return -1;
    }
    void press_and_release(int button = 1)
    {
        std::this_thread::sleep_for(300ms);
        x.button(button, true);
        std::this_thread::sleep_for(60ms);
        x.button(button, false);
    }

    ruvtest::XInput x;
    std::atomic<long> highlighted{0};
    std::thread driver;
};

TEST_F(GuiBoxContextMenu, ShowsNearTheBoxAndHandsTheChoiceBack)
{
    g_offered = {"Alpha", "---", "Beta"};
    const ruvtest::MenuWindowWatch watch;
    uint32_t background = 0, selection = 0;
    driver = std::thread([&] {
        const juce::Rectangle<int> menu = watch.wait();
        std::this_thread::sleep_for(100ms);
        background = x.pixel(menu.getRight() - 4, menu.getY() + 6);
        const int y = hover(menu, 3);
        std::this_thread::sleep_for(100ms);
        // A few rows into the item: its highlight leaves its edge rows.
        selection = x.pixel(menu.getRight() - 4, y + 4);
        press_and_release();
    });
    EXPECT_EQ(jbox_boxcontextmenu(reinterpret_cast<jbox *>(box), view), 3);
    driver.join();
    // Under the box: its canvas corner (40, 60) is (140, 110) on the screen.
    EXPECT_EQ(watch.bounds().getPosition(), juce::Point<int>(140, 130));
    EXPECT_EQ(g_chosen, std::vector<std::string>{"3 Alpha"});
    // The theme has no colours here: the fallbacks.
    EXPECT_EQ(background, 0xe8e8e8u);
    EXPECT_EQ(selection, 0xf9d20eu);
}

TEST_F(GuiBoxContextMenu, DismissedMenuChoosesNothing)
{
    g_offered = {"Alpha", "Beta"};
    const ruvtest::MenuWindowWatch watch;
    driver = std::thread([&] {
        watch.wait();
        std::this_thread::sleep_for(200ms);
        x.move(1200, 1000);
        press_and_release();
    });
    EXPECT_EQ(jbox_boxcontextmenu(reinterpret_cast<jbox *>(box), view), 2);
    driver.join();
    EXPECT_TRUE(g_chosen.empty());
}

TEST_F(GuiBoxContextMenu, AboveTheBoxAndTheDefaultItemOfTheCompactStyle)
{
    t_jpopupmenu *menu = jpopupmenu_create();
    jpopupmenu_additem(menu, 1, "One", nullptr, 0, 0, nullptr);
    jpopupmenu_additem(menu, 2, "Two", nullptr, 0, 0, nullptr);
    {
        // Above: the x of the canvas point (left + 5) and the offset once more; the
        // box's top edge on the screen is the menu's bottom.
        const ruvtest::MenuWindowWatch watch;
        driver = std::thread([&] {
            const juce::Rectangle<int> m = watch.wait();
            hover(m, 1);
            press_and_release();
        });
        EXPECT_EQ(jpopupmenu_popup_abovebox(menu, box, view, 5, 0), 1);
        driver.join();
        EXPECT_EQ(watch.bounds().getX(), 150);
        EXPECT_EQ(watch.bounds().getBottom(), 110);
    }
    {
        // Style 2 near a box: the default item is highlighted before the pointer moves.
        jpopupmenu_setstandardstyle(menu, 2, 0, 0);
        highlighted = 0;
        const ruvtest::MenuWindowWatch watch;
        std::atomic<long> first{0};
        driver = std::thread([&] {
            watch.wait();
            std::this_thread::sleep_for(200ms);
            first = highlighted.load();
            x.move(1200, 1000);
            press_and_release();
        });
        x.move(1200, 1000);
        EXPECT_EQ(jpopupmenu_popup_nearbox(menu, box, view, 2), 0);
        driver.join();
        EXPECT_EQ(first, 2);
    }
    jpopupmenu_destroy(menu);
}

}  // namespace
