// The side bar's search page in patcher windows under the private X server: the
// "showsidebarsearch" command opens the drawer on the page, whose web view stays
// hidden until the page has loaded; each window's side bar has a page of its own and
// the process one server; the server's port reaches every page; the page's close
// request closes the drawer that shows it. The page as the screen shows it goes to
// pictures/sidebarsearch_page.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "browser/search/ruvdb_worker.h"
#include "browser/sidebar/sidebarsearch.h"
#include "console_capture.h"
#include "editor/drawer/drawercontroller.h"
#include "gui_display.h"
#include "objects/ui/jweb_internal.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/db.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/qelem.h"
#include "ruv/ruvdb.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "x_input.h"

namespace {

// The page's script engine stops its threads with signals of its own, which the leak
// checker's stop of every thread at exit cannot survive: a run that showed the page
// skips the leak check (each test runs in a process of its own under ctest).
bool g_real_pages = false;

symbol *S(const char *s)
{
    return gensym(s);
}

object *obj_attr(object *x, const char *name)
{
    return x ? static_cast<object *>(object_attr_getobj(x, S(name))) : nullptr;
}

class GuiSidebarSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        g_real_pages = true;
        jpatcher_api_init();
        internals_initclass();
        drawercontroller_initclass();
        // The page ships in the program's interfaces folder; here it is found in the sources.
        char leaf[MAX_PATH_CHARS];
        ASSERT_EQ(path_frompathname(RUV_SOURCE_DIR "/interfaces", &interfaces_, leaf), 0);
        path_addpath(interfaces_, 0, 0);
        for (object *&p : patchers_) {
            p = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
            ASSERT_NE(p, nullptr);
        }
        for (int i = 0; i < 2; ++i) {
            views_[i] = jpatcher_vis(reinterpret_cast<jpatcher *>(patchers_[i]));
            ASSERT_NE(views_[i], nullptr);
        }
    }
    void TearDown() override
    {
        for (object *p : patchers_)
            if (p) object_free(p);
        if (interfaces_) path_remove(PATH_LIST_SEARCH, interfaces_, 0);
    }
    void show_search(object *view)
    {
        atom result;
        object_method_typed(view, S("showsidebarsearch"), 0, nullptr, &result);
    }
    bool drawer_open(object *view) { return object_attr_getlong(view, S("patcherdraweropen")) != 0; }
    object *drawer_view(object *view) { return obj_attr(obj_attr(view, "drawercontroller"), "activeview"); }
    // The page's web view box: the first box of the page's patcher.
    object *web_box(object *page_view)
    {
        object *patcher = obj_attr(page_view, "patcher");
        for (object *b = patcher ? jpatcher_get_firstobject(patcher) : nullptr; b; b = jbox_get_nextobject(b))
            if (object_classname(jbox_get_object(b)) == S("jweb")) return b;
        return nullptr;
    }
    // The web view shows once its page has loaded, and fills the page's view.
    bool loaded(object *box, object *page_view)
    {
        rect b{}, v{};
        jbox_get_rect_for_view(box, page_view, &b);
        object_attr_getdouble_array(page_view, S("rect"), 4, &v.x);
        return !jbox_get_hidden(box) && b.width == v.width && b.height == v.height;
    }
    // The main loop and the scheduler run until the condition holds: the web view reads
    // a page asked for before it had a view half a second later, in scheduler time.
    template <typename Condition>
    bool settle(Condition condition)
    {
        scheduler *s = scheduler_getglobal();
        double now = 0;
        scheduler_gettime(s, &now);
        return ruvtest::run_loop_until(
            [&] {
                scheduler_run(s, now += 10);
                sched_dequeue();
                return condition();
            },
            20000);
    }
    // The first window's page, loaded and painted: where the screen shows it.
    void show_painted_page(ruvtest::XInput &input, juce::Rectangle<int> &area)
    {
        // One window only: the other would lie over this one's drawer.
        object_free(patchers_[1]);
        patchers_[1] = nullptr;
        ASSERT_TRUE(input.ok());
        show_search(views_[0]);
        object *page_view = drawer_view(views_[0]);
        ASSERT_NE(page_view, nullptr);
        object *web = web_box(page_view);
        ASSERT_NE(web, nullptr);
        ASSERT_TRUE(settle([&] { return loaded(web, page_view); }));
        juce::Component *component = nullptr;
        object_method(page_view, S("getcomponent"), &component);
        ASSERT_NE(component, nullptr);
        area = component->getScreenBounds();
        ASSERT_FALSE(area.isEmpty());
        // The bar's grey, a little in from its top left corner, once the page has painted.
        const juce::Point<int> bar = area.getTopLeft() + juce::Point<int>(3, 3);
        ASSERT_TRUE(ruvtest::run_loop_until([&] { return input.pixel(bar.x, bar.y) == 0x404040; }, 20000))
            << std::hex << input.pixel(bar.x, bar.y);
    }
    long web_port(object *box)
    {
        auto *web = reinterpret_cast<t_jweb *>(jbox_get_object(box));
        return web && web->hasport ? web->port : -1;
    }
    object *patchers_[2] = {nullptr, nullptr};
    object *views_[2] = {nullptr, nullptr};
    short interfaces_ = 0;
};

TEST_F(GuiSidebarSearch, EachSideBarShowsItsPageAndOneServerServesThemAll)
{
    show_search(views_[0]);
    ASSERT_TRUE(drawer_open(views_[0]));
    object *first = drawer_view(views_[0]);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(object_classname(obj_attr(first, "owner")), S("sidebarsearch"));
    object *web = web_box(first);
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(jbox_get_hidden(web), 1) << "hidden until the page has loaded";
    ASSERT_TRUE(settle([&] { return loaded(web, first); }));

    object *server = sidebarsearchserver_getinstance();
    ASSERT_NE(server, nullptr);
    const long port = object_attr_getlong(server, S("port"));
    EXPECT_GE(port, 8080);
    EXPECT_EQ(web_port(web), port) << "the loaded page is told the server's port";

    show_search(views_[1]);
    object *second = drawer_view(views_[1]);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first) << "a page of its own";
    EXPECT_EQ(sidebarsearchserver_getinstance(), server);
    EXPECT_EQ(object_attr_getlong(server, S("port")), port) << "the running script was not started again";
    object *other = web_box(second);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(settle([&] { return loaded(other, second); }));

    // The script reporting another port: every page hears it.
    object_attr_setlong(server, S("port"), 9000);
    EXPECT_EQ(web_port(web), 9000);
    EXPECT_EQ(web_port(other), 9000);

    // The side bar keeps its page: the command shows it again after the drawer closed.
    show_search(views_[0]);
    EXPECT_FALSE(drawer_open(views_[0]));
    show_search(views_[0]);
    EXPECT_TRUE(drawer_open(views_[0]));
    EXPECT_EQ(drawer_view(views_[0]), first);
}

// The page's close request, as its web view hands it on, closes the drawer showing it.
TEST_F(GuiSidebarSearch, ThePageClosesTheDrawerThatShowsIt)
{
    show_search(views_[0]);
    object *page_view = drawer_view(views_[0]);
    ASSERT_NE(page_view, nullptr);
    object *handler = nullptr;
    object *patcher = obj_attr(page_view, "patcher");
    for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
        if (object_classname(jbox_get_object(b)) == S("searchhandler")) handler = jbox_get_object(b);
    ASSERT_NE(handler, nullptr);
    ASSERT_TRUE(drawer_open(views_[0]));
    atom a;
    atom_setsym(&a, S("closesidebar"));
    typedmess(handler, S("ruvmessage"), 1, &a);
    EXPECT_FALSE(drawer_open(views_[0]));
}

// The loaded page on the screen: its search bar across the top of the drawer.
TEST_F(GuiSidebarSearch, TheLoadedPageShowsItsSearchBar)
{
    ruvtest::XInput input;
    juce::Rectangle<int> area;
    ASSERT_NO_FATAL_FAILURE(show_painted_page(input, area));
    ruvtest::write_picture(input.screen(area), "sidebarsearch_page.png");
}

// Typed into the page, a search goes to the server and comes back as the index's rows;
// a click on an object's row asks for its reference page.
TEST_F(GuiSidebarSearch, ATypedSearchListsTheIndexRowsAndAClickOpensOne)
{
    ruvdb_new();
    ruvdb_waitforindex();
    ASSERT_NE(ruvdb_getdb(), nullptr);
    ASSERT_EQ(
        db_query_direct(ruvdb_getdb(), nullptr,
                        "INSERT INTO _things (_kind, _filename, _name, _path, _status) VALUES ('object', "
                        "'oscbox', 'oscbox', '/fixture/sidebar', '')"),
        0);
    ruvtest::XInput input;
    juce::Rectangle<int> area;
    ASSERT_NO_FATAL_FAILURE(show_painted_page(input, area));
    ConsoleCapture capture;
    input.clicks(area.getX() + 60, area.getY() + 19, 1);
    ruvtest::run_loop(200);
    for (unsigned long key : {'o', 's', 'c'}) {
        input.key(key, true);
        input.key(key, false);
        ruvtest::run_loop(50);
    }
    // The first row's text, light on the page's dark grey, below the state line.
    const juce::Rectangle<int> row(area.getX() + 8, area.getY() + 66, 150, 18);
    const auto row_shown = [&] {
        const juce::Image shot = input.screen(row);
        for (int y = 0; y < shot.getHeight(); ++y)
            for (int x = 0; x < shot.getWidth(); ++x)
                if (shot.getPixelAt(x, y).getBrightness() > 0.6f) return true;
        return false;
    };
    ASSERT_TRUE(ruvtest::run_loop_until(row_shown, 20000));
    ruvtest::write_picture(input.screen(area), "sidebarsearch_results.png");
    input.clicks(row.getCentreX(), row.getCentreY(), 1);
    EXPECT_TRUE(ruvtest::run_loop_until(
        [&] {
            const auto lines = capture.texts(1);
            return std::find(lines.begin(), lines.end(), "no reference page found for oscbox") != lines.end();
        },
        20000))
        << ::testing::PrintToString(capture.texts(1));
    db_query_direct(ruvdb_getdb(), nullptr, "DELETE FROM _things WHERE _path = '/fixture/sidebar'");
    ruvdb_waitforindex();
}

}  // namespace

extern "C" int __lsan_is_turned_off()
{
    return g_real_pages ? 1 : 0;
}
