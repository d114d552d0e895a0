// The menu bar in patcher windows under the launcher's private X server: a document's
// window shows the shipped menus along its top (pictures/menubar_window.png), and
// Ctrl key presses sent through the X server run their commands for the window in
// front only while the menus show them enabled: lock, select all, copy, undo and
// redo, new, and paste into the new window, also for a window that has just come to the
// front and not yet been recorded there. A submenu shows enabled only while one of its
// commands can run. The Edit menu's zoom keys zoom the view in front
// (pictures/menubar_zoomed_in.png).
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/jm_menubar.h"
#include "app/jucewind.h"
#include "app/shell/appobject_internal.h"
#include "app/toplevelwindow.h"
#include "graphics/jgraphics/plain_x11.h"
#include "gui_display.h"
#include "patcher/view/patcher_component.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/jcommand.h"
#include "ruv/jmenu.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/jpatchercontroller_edits.h"
#include "ruv/linklist.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/startup.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "shipped_interface.h"
#include "x_input.h"

namespace fs = std::filesystem;

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

constexpr unsigned long kKeyA = 0x61, kKeyC = 0x63, kKeyE = 0x65, kKeyN = 0x6e, kKeyV = 0x76, kKeyZ = 0x7a;
constexpr unsigned long kKeyEqual = 0x3d, kKeyMinus = 0x2d, kKey0 = 0x30;

long enabled(object *view, const char *command)
{
    long check = 0;
    return (long)(intptr_t)object_method(view, gensym("updatecommand"), gensym(command), &check);
}

// Each submenu of the menu, refreshed for the front window, shows enabled exactly
// when one of its commands can run in the view.
void expect_submenus_follow_their_commands(object *app, object *view, const char *menuid, const char *when)
{
    t_jmenu *menu = jmenu_lookup(S(menuid));
    ASSERT_NE(menu, nullptr) << menuid;
    object_method(app, S("updatemenu"), menu->sysmenu);
    for (long i = 0; i < linklist_getsize(menu->items); ++i) {
        auto *item = static_cast<t_jmenuitem *>(linklist_getindex(menu->items, i));
        if (!item || item->kind != JMENUITEM_SUBMENU || !item->submenu) continue;
        bool any = false;
        for (long k = 0; k < linklist_getsize(item->submenu->items); ++k) {
            auto *sub = static_cast<t_jmenuitem *>(linklist_getindex(item->submenu->items, k));
            if (sub && sub->kind == JMENUITEM_COMMAND && sub->command)
                any = any || enabled(view, jcommand_getmessage(sub->command)->name) != 0;
        }
        EXPECT_EQ(item->enabled != 0, any) << item->submenu->label->name << " " << when;
    }
}

class GuiMenuBar : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        ASSERT_TRUE(ruvtest::read_shipped_interface());
        jpatcher_api_init();
        jmenu_startup();
    }

    // Presses the keys down in order and lets them go in reverse.
    void press(std::initializer_list<unsigned long> keys)
    {
        for (unsigned long k : keys) input.key(k, true);
        for (auto k = std::rbegin(keys); k != std::rend(keys); ++k) input.key(*k, false);
        ruvtest::run_loop(150);
    }

    // Ctrl+N: the new untitled window once it is the application's window in front
    // (null when none other than `wind` came there).
    object *new_window_in_front(object *wind)
    {
        press({ruvtest::kControlL, kKeyN});
        auto *app = static_cast<object *>(S("ruv")->thing);
        object *other = nullptr;
        const bool came = ruvtest::run_loop_until([&] {
            other = static_cast<object *>(object_attr_getobj(app, S("activewindow")));
            return other && other != wind;
        });
        return came ? other : nullptr;
    }

    ruvtest::XInput input;
};

object *open_document(const char *file)
{
    const fs::path copy = fs::path(std::getenv("HOME")) / file;
    fs::copy_file(fs::path(RUV_FIXTURES_DIR) / file, copy, fs::copy_options::overwrite_existing);
    short path = 0;
    char name[MAX_FILENAME_CHARS];
    if (path_frompathname(copy.c_str(), &path, name) != 0) return nullptr;
    return static_cast<object *>(fileload(name, path));
}

// A document opened from the fixtures, its first view and that view's window (each
// null when it is missing).
struct Shown {
    object *patcher = nullptr, *view = nullptr, *wind = nullptr;
};

Shown show_document(const char *file)
{
    Shown shown;
    shown.patcher = open_document(file);
    if (shown.patcher) shown.view = jpatcher_getnthview(reinterpret_cast<jpatcher *>(shown.patcher), 0);
    if (shown.view) object_method(shown.view, S("getwind"), &shown.wind);
    return shown;
}

double box_x(object *patcher, const char *id)
{
    double r[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(jpatcher_getboxfromid(reinterpret_cast<jpatcher *>(patcher), S(id)),
                                S("patching_rect"), 4, r);
    return r[0];
}

TEST_F(GuiMenuBar, WindowsShowTheShippedMenusAndShortcutsRunTheirCommands)
{
    ASSERT_TRUE(input.ok());
    const Shown shown = show_document("menus_boxes.ruvpat");
    object *patcher = shown.patcher, *view = shown.view, *wind = shown.wind;
    ASSERT_NE(wind, nullptr);
    RuvTopLevelWindow *w = jwind_gettoplevel(wind);
    ASSERT_NE(w, nullptr);
    object *app = static_cast<object *>(S("ruv")->thing);
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return object_attr_getobj(app, S("activewindow")) == wind; }));
    ruvtest::run_loop(300);

    // The bar: the leading application menu and the shipped menus, above the canvas
    // that keeps the document's size between the editor's toolbars, 34 high and wide.
    auto *bar = dynamic_cast<juce::MenuBarComponent *>(w->getMenuBarComponent());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getModel()->getMenuBarNames(),
              juce::StringArray({"Ruv", "File", "Edit", "Arrange", "Window", "Help"}));
    EXPECT_EQ(bar->getBounds(), juce::Rectangle<int>(0, 0, w->getWidth(), RuvTopLevelWindow::kMenuBarHeight));
    EXPECT_EQ(w->getContentScreenBounds(), juce::Rectangle<int>(100 - 34, 66, 34 + 300, 268));
    const juce::Image picture = w->createComponentSnapshot(w->getLocalBounds());
    ruvtest::write_picture(picture, "menubar_window.png");
    int dark = 0;
    for (int y = 0; y < RuvTopLevelWindow::kMenuBarHeight; ++y)
        for (int x = 0; x < 120; ++x) dark += picture.getPixelAt(x, y).getBrightness() < 0.4f ? 1 : 0;
    EXPECT_GT(dark, 20) << "the menu names are drawn in the bar";

    // Ctrl+E locks and unlocks; Ctrl+A selects every box of an unlocked view only.
    object_attr_setlong(view, S("locked"), 0);
    press({ruvtest::kControlL, kKeyE});
    EXPECT_TRUE(ruvtest::run_loop_until([&] { return object_attr_getlong(view, S("locked")) == 1; }));
    long checked = 0;
    jmenu_command_getstate(S("lock"), &checked);
    EXPECT_EQ(checked, 1);
    PatcherComponent *canvas = nullptr;
    object_method(view, S("patchercomponent"), &canvas);
    ASSERT_NE(canvas, nullptr);
    press({ruvtest::kControlL, kKeyA});
    ruvtest::run_loop(200);
    EXPECT_EQ(canvas->getBoxSelection().size(), 0) << "select all is disabled in a locked view";
    expect_submenus_follow_their_commands(app, view, "arrangemenu", "in a locked view");
    press({ruvtest::kControlL, kKeyE});
    EXPECT_TRUE(ruvtest::run_loop_until([&] { return object_attr_getlong(view, S("locked")) == 0; }));
    EXPECT_EQ(enabled(view, "copy"), 0) << "nothing selected";
    press({ruvtest::kControlL, kKeyA});
    EXPECT_TRUE(ruvtest::run_loop_until([&] { return canvas->getBoxSelection().size() == 2; }));
    EXPECT_EQ(enabled(view, "copy"), 1);
    EXPECT_EQ(enabled(view, "cut"), 1);
    expect_submenus_follow_their_commands(app, view, "arrangemenu", "with every box selected");
    press({ruvtest::kControlL, kKeyC});
    EXPECT_TRUE(ruvtest::run_loop_until([&] { return enabled(view, "paste") == 1; }))
        << "patcher data copied";

    // Undo and redo take back a move; the Edit menu names the step.
    auto *c = reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(patcher));
    const double x0 = box_x(patcher, "obj-1");
    jpatchercontroller_begintransaction(c, "Move");
    atom box;
    atom_setobj(&box, jpatcher_getboxfromid(reinterpret_cast<jpatcher *>(patcher), S("obj-1")));
    rect old{};
    object_attr_getdouble_array(atom_getobj(&box), S("patching_rect"), 4, &old.x);
    jpatchercontroller_moveboxes(c, 1, &box, S("patching_rect"), 20, 0);
    jpatchercontroller_finishmoveorsizebox(c, static_cast<object *>(atom_getobj(&box)), S("patching_rect"),
                                           &old, 0);
    jpatchercontroller_endtransaction(c);
    ASSERT_EQ(box_x(patcher, "obj-1"), x0 + 20);
    t_jmenu *edit = jmenu_lookup(S("editmenu"));
    ASSERT_NE(edit, nullptr);
    object_method(app, S("updatemenu"), edit->sysmenu);
    char text[JM_TEXT_MAX] = "";
    jm_gettext(edit->sysmenu, 1, text);
    EXPECT_STREQ(text, "Undo Move");
    press({ruvtest::kControlL, kKeyZ});
    EXPECT_TRUE(ruvtest::run_loop_until([&] { return box_x(patcher, "obj-1") == x0; }));
    press({ruvtest::kControlL, ruvtest::kShiftL, kKeyZ});
    EXPECT_TRUE(ruvtest::run_loop_until([&] { return box_x(patcher, "obj-1") == x0 + 20; }));

    // Ctrl+N: an untitled patcher in a window of its own, which takes the front.
    object *other = new_window_in_front(wind);
    EXPECT_NE(other, nullptr);
    if (other) {
        object *newview = static_cast<object *>(object_method(other, S("getassoc")));
        auto *newpatcher =
            newview ? static_cast<object *>(object_attr_getobj(newview, S("patcher"))) : nullptr;
        ASSERT_NE(newpatcher, nullptr);
        EXPECT_EQ(std::string(object_attr_getsym(newpatcher, S("name"))->name).rfind("Untitled", 0), 0u);
        EXPECT_NE(jwind_gettoplevel(other)->getMenuBarComponent(), nullptr) << "new windows carry the bar";
        // What the first window copied pastes into the second.
        press({ruvtest::kControlL, kKeyV});
        EXPECT_TRUE(ruvtest::run_loop_until([&] { return jpatcher_get_count(newpatcher) == 2; }));
        object_free(newpatcher);
    }
    object_free(patcher);
}

// The keys go to the window that has them, also while the record of the window in
// front still names the one before it (the toolkit notes the change on a later pass).
TEST_F(GuiMenuBar, KeysRunTheirCommandForTheWindowThatHasThemWhileAnotherIsRecordedInFront)
{
    ASSERT_TRUE(input.ok());
    const Shown shown = show_document("menus_boxes.ruvpat");
    object *patcher = shown.patcher, *view = shown.view, *wind = shown.wind;
    ASSERT_NE(wind, nullptr);
    auto *app = static_cast<object *>(S("ruv")->thing);
    auto *record = reinterpret_cast<AppObject *>(app);
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return record->activewindow == wind; }));
    object *other = new_window_in_front(wind);
    ASSERT_NE(other, nullptr);
    object *otherview = static_cast<object *>(object_method(other, S("getassoc")));
    ASSERT_NE(otherview, nullptr);
    auto *otherpatcher = static_cast<object *>(object_attr_getobj(otherview, S("patcher")));

    const struct {
        const char *keys;  // the window that has the keys
        object *front, *stale;
        object *frontview, *staleview;
    } cases[] = {{"the new window", other, wind, otherview, view},
                 {"the document's window", wind, other, view, otherview}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keys);
        // Unlocking a view gives its canvas the keys: done before the keys are given.
        for (object *v : {view, otherview}) object_attr_setlong(v, S("locked"), 0);
        // The window in front has the X input focus and its canvas the keys.
        RuvTopLevelWindow *front = jwind_gettoplevel(c.front);
        front->toFront(true);
        ASSERT_TRUE(ruvtest::run_loop_until([&] {
            juce::ComponentPeer *peer = front->getPeer();
            return peer && plainx_take_focus(*peer) && record->activewindow == c.front;
        }));
        object_method(c.frontview, S("select"));
        record->activewindow = c.stale;
        // Ctrl+E locks the view of the window that has the keys, and only that one.
        press({ruvtest::kControlL, kKeyE});
        EXPECT_TRUE(
            ruvtest::run_loop_until([&] { return object_attr_getlong(c.frontview, S("locked")) == 1; }));
        EXPECT_EQ(object_attr_getlong(c.staleview, S("locked")), 0);
        EXPECT_EQ(record->activewindow, c.front);
    }
    if (otherpatcher) object_free(otherpatcher);
    object_free(patcher);
}

// The zoom commands sit in the Edit menu after the lock, enabled for a patcher view, and
// their keys zoom the view in front a step at a time and back to 100%; the view behind
// it keeps its zoom.
TEST_F(GuiMenuBar, ZoomKeysZoomTheViewInFrontAndTheEditMenuListsThem)
{
    ASSERT_TRUE(input.ok());
    const Shown shown = show_document("menus_boxes.ruvpat");
    object *patcher = shown.patcher, *view = shown.view, *wind = shown.wind;
    ASSERT_NE(wind, nullptr);
    auto *app = static_cast<object *>(S("ruv")->thing);
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return object_attr_getobj(app, S("activewindow")) == wind; }));

    t_jmenu *edit = jmenu_lookup(S("editmenu"));
    ASSERT_NE(edit, nullptr);
    object_method(app, S("updatemenu"), edit->sysmenu);
    std::vector<std::string> after_lock;
    bool past_lock = false;
    for (long i = 0; i < linklist_getsize(edit->items); ++i) {
        auto *item = static_cast<t_jmenuitem *>(linklist_getindex(edit->items, i));
        if (!item || item->kind != JMENUITEM_COMMAND || !item->command) continue;
        const std::string name = jcommand_getmessage(item->command)->name;
        if (past_lock) {
            after_lock.push_back(name);
            EXPECT_NE(item->enabled, 0) << name;
        }
        past_lock = past_lock || name == "lock";
    }
    EXPECT_EQ(after_lock, (std::vector<std::string>{"zoomin", "zoomout", "zoomreset"}));

    // Each key zooms the view in front a step, or back to 100%.
    auto zoom = [](object *v) { return object_attr_getfloat(v, S("zoomfactor")); };
    auto zooms_to = [&](object *v, unsigned long key, double to) {
        press({ruvtest::kControlL, key});
        EXPECT_TRUE(ruvtest::run_loop_until([&] { return zoom(v) == to; }))
            << "to " << to << ", at " << zoom(v);
    };
    zooms_to(view, kKeyEqual, 1.25);
    zooms_to(view, kKeyEqual, 1.5);
    RuvTopLevelWindow *w = jwind_gettoplevel(wind);
    ASSERT_NE(w, nullptr);
    ruvtest::write_picture(w->createComponentSnapshot(w->getLocalBounds()), "menubar_zoomed_in.png");
    zooms_to(view, kKeyMinus, 1.25);
    zooms_to(view, kKey0, 1.0);

    // A new untitled window comes to the front: the keys zoom its view only.
    object *other = new_window_in_front(wind);
    ASSERT_NE(other, nullptr);
    auto *front = static_cast<object *>(object_method(other, S("getassoc")));
    ASSERT_NE(front, nullptr);
    zooms_to(front, kKeyMinus, 0.75);
    EXPECT_EQ(zoom(view), 1.0) << "the view behind keeps its zoom";
    if (auto *otherpatcher = static_cast<object *>(object_attr_getobj(front, S("patcher"))))
        object_free(otherpatcher);
    object_free(patcher);
}

}  // namespace

namespace {

void window_flags(object *patcher, const char *flag)
{
    atom words[2];
    atom_setsym(words, S("flags"));
    atom_setsym(words + 1, S(flag));
    typedmess(patcher, S("window"), 2, words);
    atom_setsym(words, S("exec"));
    typedmess(patcher, S("window"), 1, words);
}

}  // namespace

// A window made while no bar is installed shows the current bar model: that model freed,
// the window shows no bar rather than one whose model is gone.
TEST_F(GuiMenuBar, AWindowShowingABarThatIsFreedShowsNone)
{
    jm_shutdown();
    ASSERT_NE(jm_makemodel(), nullptr);
    object *patcher = open_document("menus_boxes.ruvpat");
    ASSERT_NE(patcher, nullptr);
    object *wind = nullptr;
    object_method(jpatcher_getnthview(reinterpret_cast<jpatcher *>(patcher), 0), S("getwind"), &wind);
    RuvTopLevelWindow *w = jwind_gettoplevel(wind);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->getMenuBarComponent(), nullptr);
    jm_shutdown();
    EXPECT_EQ(w->getMenuBarComponent(), nullptr);
    object_free(patcher);
}

TEST_F(GuiMenuBar, AWindowAskedForNoMenuShowsNoBarUntilAskedAgain)
{
    object *patcher = open_document("menus_boxes.ruvpat");
    ASSERT_NE(patcher, nullptr);
    object *view = jpatcher_getnthview(reinterpret_cast<jpatcher *>(patcher), 0);
    ASSERT_NE(view, nullptr);
    object *wind = nullptr;
    object_method(view, S("getwind"), &wind);
    RuvTopLevelWindow *w = jwind_gettoplevel(wind);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->getMenuBarComponent(), nullptr);
    window_flags(patcher, "nomenu");
    ruvtest::run_loop(100);
    w = jwind_gettoplevel(wind);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->getMenuBarComponent(), nullptr);
    window_flags(patcher, "menu");
    ruvtest::run_loop(100);
    w = jwind_gettoplevel(wind);
    ASSERT_NE(w, nullptr);
    EXPECT_NE(w->getMenuBarComponent(), nullptr);
    object_free(patcher);
}
