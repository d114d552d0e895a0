// Performing a drop under the launcher's private X server: one action runs without a
// menu, an iterated one once per item with its run index; with several actions and a
// drag that asks for a choice a menu of the descriptions (the first "%s" filled with
// item 0's name) lets the user pick, and a dismissed menu runs nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "gui_display.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jdrag.h"
#include "ruv/jpopupmenu.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "x_input.h"

using namespace std::chrono_literals;

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

std::vector<std::string> g_ran;
std::vector<std::string> g_items;

void target_first(object *, jdrag *, long index, object *, symbol *)
{
    g_ran.push_back("first " + std::to_string(index));
}

void target_second(object *, jdrag *, long index, object *, symbol *argument)
{
    g_ran.push_back("second " + std::to_string(index) + (argument ? std::string(" ") + argument->name : ""));
}

// The items highlighted, in the order each was first highlighted. The toolkit's menu
// follows both the pointer's events and, on a timer, its live position, so on a busy
// machine a late event can highlight an item the pointer has already left once more.
void menu_item(void *, const char *text, long id, long, long, long, void *)
{
    const std::string item = std::to_string(id) + " " + (text ? text : "");
    if (std::find(g_items.begin(), g_items.end(), item) == g_items.end()) g_items.push_back(item);
}

object *target()
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("droptarget", nullptr, nullptr, sizeof(object), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(target_first), "first", atomtype_cant, 0);
        class_addmethod(k, reinterpret_cast<method>(target_second), "second", atomtype_cant, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return static_cast<object *>(object_alloc(c));
}

class GuiJdragDrop : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        ASSERT_TRUE(x.ok());
        g_ran.clear();
        g_items.clear();
        t = target();
        // One item with the object role, named print.
        d = jdrag_fromstring(jdrag_url_tostring("object:print"));
        ASSERT_NE(d, nullptr);
        jdrag_clearactions(d);
        x.move(5, 5);
    }
    void TearDown() override
    {
        jpopupmenu_setitemcallback(nullptr, nullptr);
        if (driver.joinable()) driver.join();
        if (t) object_free(t);
    }
    ruvtest::XInput x;
    std::thread driver;
    object *t = nullptr;
    jdrag *d = nullptr;
};

}  // namespace

TEST_F(GuiJdragDrop, OneActionRunsAtOnceEvenWhenTheDragAsksForAChoice)
{
    object_attr_setlong(d, S("forcemenu"), 1);
    jdrag_add_iterated(d, t, S("second"), "Second %s", S("read"));
    jdrag_process_drop(d, t, nullptr, S("dropaction"), 10.4, 20.6);
    EXPECT_EQ(g_ran, std::vector<std::string>{"second 0 read"});
    double px = 0, py = 0;
    jdrag_getlocation(d, 0, &px, &py);
    EXPECT_EQ(px, 10);
    EXPECT_EQ(py, 21);
    object_attr_setlong(d, S("forcemenu"), 0);
}

TEST_F(GuiJdragDrop, WithSeveralActionsTheMenuPicksOneAndADismissedMenuNothing)
{
    object_attr_setlong(d, S("forcemenu"), 1);
    jdrag_add(d, t, S("first"), "First %s %s", nullptr);
    jdrag_add_iterated(d, t, S("second"), "Second", S("open"));
    object_method(d, S("setglobalcoords"), reinterpret_cast<void *>(200), reinterpret_cast<void *>(150));
    jpopupmenu_setitemcallback(menu_item, nullptr);
    for (bool dismiss : {false, true}) {
        SCOPED_TRACE(dismiss ? "dismissed" : "second chosen");
        g_ran.clear();
        g_items.clear();
        x.move(5, 5);
        ruvtest::run_loop(50);
        const ruvtest::MenuWindowWatch watch;
        driver = std::thread([&] {
            const juce::Rectangle<int> menu = watch.wait();
            std::this_thread::sleep_for(200ms);
            // Over the first item, then the second, then away when dismissing.
            x.move(menu.getCentreX(), menu.getY() + menu.getHeight() / 4);
            std::this_thread::sleep_for(200ms);
            x.move(menu.getCentreX(), menu.getY() + menu.getHeight() * 3 / 4);
            std::this_thread::sleep_for(200ms);
            if (dismiss) x.move(1200, 1000);
            std::this_thread::sleep_for(300ms);
            x.button(1, true);
            std::this_thread::sleep_for(60ms);
            x.button(1, false);
        });
        jdrag_process_drop(d, t, nullptr, S("dropaction"), 0, 0);
        driver.join();
        EXPECT_EQ(g_items, (std::vector<std::string>{"1 First print %s", "2 Second"}));
        EXPECT_EQ(g_ran, dismiss ? std::vector<std::string>{} : std::vector<std::string>{"second 0 open"});
    }
    object_attr_setlong(d, S("forcemenu"), 0);
}
