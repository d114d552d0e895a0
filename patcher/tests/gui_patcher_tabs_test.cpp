// Patcher windows with tabs under the launcher's private X server: a document whose
// subpatchers show on tabs opens in one window with a 26 px tab bar in the canvas's
// place, a click on a tab shows that subpatcher's canvas, the tabs follow the
// patcher's tab list, and the keyboard focus comes back to where it was in a tab. The
// window with its tabs goes to pictures/patcher_tabs.png in the build tree.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "graphics/jgraphics/jcolor_juce.h"
#include "graphics/jgraphics/jpopupmenu_internal.h"
#include "gui_display.h"
#include "patcher/view/components/patcher_tabbed_component.h"
#include "patcher/view/patcher_component.h"
#include "patcher/view/patcher_frame.h"
#include "patcher_test_support.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jcolor.h"
#include "ruv/jcommand.h"
#include "ruv/jmenu.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/jpopupmenu.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/patchertabs.h"
#include "ruv/patcherview.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "test_atoms.h"
#include "x_input.h"

using namespace patcher_test;
using ruvtest::S;

namespace {

object *sub(jpatcher *p, const char *id)
{
    return jbox_get_object(jpatcher_getboxfromid(p, S(id)));
}

object *first_view(object *patcher)
{
    return jpatcher_get_firstview(patcher);
}

PatcherComponent *canvas_of(object *view)
{
    PatcherComponent *c = nullptr;
    if (view) object_method(view, S("patchercomponent"), &c);
    return c;
}

juce::MouseEvent event_on(juce::Component &c, juce::ModifierKeys mods = {})
{
    const juce::Point<float> pos(4.0f, 4.0f);
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), pos, mods, 0, 0, 0, 0, 0, &c,
                            &c, now, pos, now, 1, false);
}

void click(juce::Component &c)
{
    c.mouseDown(event_on(c, juce::ModifierKeys::leftButtonModifier));
    c.mouseUp(event_on(c));
}

// What the window's view was asked for the "?" tab's menu, and what it was told was
// chosen. The view leaves these messages to the documents that offer such a menu; the
// tests give the view class a pair that records them (and fills the menu with one item).
std::vector<std::string> g_tabmenus;
std::vector<long> g_tabmenu_results;

void record_tabmenu(object *, symbol *name, t_jpopupmenu *menu)
{
    g_tabmenus.push_back(name ? name->name : "");
    jpopupmenu_additem(menu, 7, "Reference", nullptr, 0, 0, nullptr);
}

void record_tabmenu_result(object *, symbol *name, t_jpopupmenu *, void *chosen)
{
    g_tabmenus.push_back(std::string("result ") + (name ? name->name : ""));
    g_tabmenu_results.push_back(static_cast<long>(reinterpret_cast<intptr_t>(chosen)));
}

void give_views_a_tab_menu()
{
    static const bool given = [] {
        ruvclass *c = class_findbyname(S("nobox"), S("patcherview"));
        if (!c) return false;
        class_addmethod(c, reinterpret_cast<method>(record_tabmenu), "tabmenu", atomtype_cant, 0);
        class_addmethod(c, reinterpret_cast<method>(record_tabmenu_result), "tabmenu_result", atomtype_cant,
                        0);
        return true;
    }();
    ASSERT_TRUE(given);
    g_tabmenus.clear();
    g_tabmenu_results.clear();
}

// The bar's button that opens the menu of the tabs that do not fit, when it shows.
juce::Component *extras_button(juce::TabbedButtonBar &bar)
{
    for (juce::Component *c : bar.getChildren())
        if (dynamic_cast<juce::Button *>(c) && !dynamic_cast<juce::TabBarButton *>(c) && c->isVisible())
            return c;
    return nullptr;
}

class GuiPatcherTabs : public PatcherTest {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        PatcherTest::SetUp();
        // The shipped theme, so that the picture shows the tabs as users see them.
        short folder = 0;
        char file[MAX_FILENAME_CHARS];
        ASSERT_EQ(path_frompathname(RUV_SOURCE_DIR "/interfaces/themes/default.ruvtheme", &folder, file), 0);
        jcolor_loadtheme(file, folder, 0);
        patcher = load_fixture("tabs.ruvpat");
        ASSERT_NE(patcher, nullptr);
    }
    void TearDown() override
    {
        if (patcher) object_free(patcher);
        ruvtest::run_loop(20);
        PatcherTest::TearDown();
    }
    // Shows the document's window and waits for it.
    void open()
    {
        view = jpatcher_vis(patcher);
        ASSERT_NE(view, nullptr);
        object_method(view, S("getframecomponent"), &frame);
        canvas = canvas_of(view);
        ASSERT_TRUE(frame && canvas);
        ASSERT_TRUE(ruvtest::run_loop_until([this] {
            juce::Component *top = frame->getTopLevelComponent();
            return top->getPeer() && frame->isShowing();
        }));
        ruvtest::run_loop(50);
    }
    // A click through the X server at the middle of the component.
    void xclick(juce::Component &c, int button = 1) { ruvtest::click_middle(input, c, button); }
    // Runs the queue that tells the window of changed tabs.
    void settle() { ruvtest::run_loop(60); }
    object *current_view() const
    {
        object *v = nullptr;
        object_method(view, S("currenttabpatcherview"), &v);
        return v;
    }
    std::vector<std::string> tab_names() const
    {
        std::vector<std::string> out;
        if (PatcherTabbedComponent *tabs = frame->getTabbedComponent())
            for (const juce::String &name : tabs->getTabNames()) out.push_back(name.toStdString());
        return out;
    }

    ruvtest::XInput input;
    jpatcher *patcher = nullptr;
    object *view = nullptr;
    PatcherFrameComponent *frame = nullptr;
    PatcherComponent *canvas = nullptr;
};

TEST_F(GuiPatcherTabs, OneWindowShowsTheTabBarAndAClickedTabShowsItsSubpatchersCanvas)
{
    // Two tabs: the root and beta.
    object_attr_setlong(sub(patcher, "obj-1"), S("showontab"), 0);
    object_attr_setlong(sub(patcher, "obj-3"), S("showontab"), 0);
    open();
    PatcherTabbedComponent *tabs = frame->getTabbedComponent();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tab_names(), (std::vector<std::string>{"Main (root)", "beta"}));
    EXPECT_EQ(tabs->getTabbedButtonBar().getBounds(), juce::Rectangle<int>(0, 0, tabs->getWidth(), 26));
    // In the canvas's place, with the toolbars around it as before.
    EXPECT_EQ(tabs->getParentComponent(), &frame->getFocusContainer());
    EXPECT_EQ(tabs->getY(), frame->getToolbarLayoutHeight(PatcherFrameToolbar::top));
    EXPECT_TRUE(frame->topBarsCoverTabs()) << "the top toolbar's captions draw their side lines over tabs";
    EXPECT_EQ(object_attr_getlong(patcher, S("numviews")), 1) << "the root tab shows the window's own view";
    EXPECT_EQ(tabs->getCurrentContentComponent(), canvas);
    EXPECT_EQ(current_view(), view);
    EXPECT_TRUE(canvas->isShowing());

    object *beta = first_view(sub(patcher, "obj-2"));
    PatcherComponent *betaCanvas = canvas_of(beta);
    ASSERT_TRUE(beta && betaCanvas);
    EXPECT_FALSE(betaCanvas->isShowing());
    ASSERT_TRUE(input.ok());
    xclick(*tabs->getTabbedButtonBar().getTabButton(1));
    EXPECT_EQ(tabs->getCurrentTabIndex(), 1);
    EXPECT_EQ(current_view(), beta);
    EXPECT_EQ(frame->getActivePatcherview(), beta);
    EXPECT_TRUE(betaCanvas->isShowing());
    EXPECT_FALSE(canvas->isShowing());
    EXPECT_EQ(betaCanvas->getBounds(), tabs->getLocalBounds().withTrimmedTop(26));
    // The view's rectangle is the tabbed component's, tab bar included.
    double r[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(view, S("rect"), 4, r);
    const juce::Rectangle<int> screen = tabs->getScreenBounds();
    EXPECT_EQ(juce::Rectangle<int>(int(r[0]), int(r[1]), int(r[2]), int(r[3])), screen);

    const juce::Image image = frame->createComponentSnapshot(frame->getLocalBounds(), true, 1.0f);
    const auto folder = std::filesystem::path(RUV_PROGRAM).parent_path().parent_path() / "pictures";
    std::filesystem::create_directories(folder);
    juce::FileOutputStream out(juce::File(folder.string()).getChildFile("patcher_tabs.png"));
    out.setPosition(0);
    out.truncate();
    ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
    // The front tab, the tab behind it and, right of both, the bar's own background.
    auto colour_at = [&](juce::Component &c, int x) {
        const juce::Point<int> p = frame->getLocalPoint(&c, juce::Point<int>(x, 13));
        return image.getPixelAt(p.x, p.y).toString();
    };
    juce::TabbedButtonBar &bar = tabs->getTabbedButtonBar();
    EXPECT_EQ(colour_at(*bar.getTabButton(1), 4), jcolor_juce("patcher_active_tab").toString());
    EXPECT_EQ(colour_at(*bar.getTabButton(0), 4), jcolor_juce("patcher_inactive_tab").toString());
    EXPECT_EQ(colour_at(bar, bar.getWidth() - 10), jcolor_juce("patcher_inactive_tab").toString());
    EXPECT_NE(jcolor_juce("patcher_active_tab"), jcolor_juce("patcher_inactive_tab"));
}

TEST_F(GuiPatcherTabs, TheTabsFollowTheListAndTheCanvasComesBackWithoutThem)
{
    open();
    PatcherTabbedComponent *tabs = frame->getTabbedComponent();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tab_names(), (std::vector<std::string>{"Main (root)", "gamma", "beta", "alpha"}));
    object *beta = first_view(sub(patcher, "obj-2"));
    tabs->setCurrentTabIndex(2);
    ASSERT_EQ(current_view(), beta);

    // Renaming a tab keeps its view and its place as the current tab.
    object_attr_setsym(sub(patcher, "obj-2"), S("title"), S("Bravo"));
    settle();
    EXPECT_EQ(tab_names(), (std::vector<std::string>{"Main (root)", "gamma", "Bravo", "alpha"}));
    EXPECT_EQ(current_view(), beta);
    EXPECT_EQ(first_view(sub(patcher, "obj-2")), beta);

    // The current tab's subpatcher leaves the tabs: tab 0 becomes current and the
    // view made for that tab goes.
    object_attr_setlong(sub(patcher, "obj-2"), S("showontab"), 0);
    settle();
    EXPECT_EQ(tab_names(), (std::vector<std::string>{"Main (root)", "gamma", "alpha"}));
    EXPECT_EQ(tabs->getCurrentTabIndex(), 0);
    EXPECT_EQ(first_view(sub(patcher, "obj-2")), nullptr);

    // The last tabs go: the canvas is back in the window.
    object_attr_setlong(sub(patcher, "obj-1"), S("showontab"), 0);
    object_attr_setlong(sub(patcher, "obj-3"), S("showontab"), 0);
    settle();
    EXPECT_EQ(frame->getTabbedComponent(), nullptr);
    EXPECT_EQ(canvas->getParentComponent(), &frame->getFocusContainer());
    EXPECT_TRUE(canvas->isShowing());
    EXPECT_EQ(canvas->getY(), frame->getToolbarLayoutHeight(PatcherFrameToolbar::top));
    EXPECT_EQ(current_view(), view);
    EXPECT_FALSE(frame->topBarsCoverTabs());

    // And the tabs come back with the first subpatcher shown on a tab.
    object_attr_setlong(sub(patcher, "obj-4"), S("showontab"), 1);
    settle();
    EXPECT_EQ(tab_names(), (std::vector<std::string>{"Main (root)", "delta"}));
    object *delta = first_view(sub(patcher, "obj-4"));
    EXPECT_EQ(patcherview_showtab(delta), 0);
    EXPECT_EQ(current_view(), delta);
    EXPECT_EQ(patcherview_showtab(first_view(sub(patcher, "obj-1"))), -1) << "alpha has no view on a tab";
}

TEST_F(GuiPatcherTabs, TheKeyboardFocusComesBackToWhereItWasInATab)
{
    open();
    PatcherTabbedComponent *tabs = frame->getTabbedComponent();
    ASSERT_NE(tabs, nullptr);
    tabs->setCurrentTabIndex(2);
    PatcherComponent *betaCanvas = canvas_of(first_view(sub(patcher, "obj-2")));
    ASSERT_NE(betaCanvas, nullptr);
    // A text field inside beta's canvas takes the focus.
    juce::TextEditor editor;
    juce::TextEditor *field = &editor;
    editor.setBounds(20, 20, 120, 24);
    betaCanvas->addAndMakeVisible(editor);
    // Focus changes reach their listeners from the message loop: the switch's own
    // settle first.
    ruvtest::run_loop(100);
    field->grabKeyboardFocus();
    ruvtest::run_loop(50);
    ASSERT_TRUE(field->hasKeyboardFocus(false));
    tabs->setCurrentTabIndex(1);
    canvas_of(first_view(sub(patcher, "obj-3")))->grabKeyboardFocus();
    ruvtest::run_loop(50);
    EXPECT_FALSE(field->hasKeyboardFocus(false));
    tabs->setCurrentTabIndex(2);
    EXPECT_TRUE(field->hasKeyboardFocus(false));
}

// What the window's view heard of the tab action menu's commands.
std::vector<std::string> g_tabcommands;

void record_tabcommand(object *, symbol *s, long, atom *)
{
    g_tabcommands.push_back(s->name);
}

TEST_F(GuiPatcherTabs, AQuestionMarkTabOpensItsMenuInsteadOfBeingSelected)
{
    // The view's own answer: the interface menu "tab_actionmenu", its choice sent back
    // to the view as the command's message.
    static const bool heard = [] {
        ruvclass *c = class_findbyname(S("nobox"), S("patcherview"));
        if (!c) return false;
        class_addmethod(c, reinterpret_cast<method>(record_tabcommand), "tabstest_first", atomtype_gimme, 0);
        class_addmethod(c, reinterpret_cast<method>(record_tabcommand), "tabstest_second", atomtype_gimme, 0);
        return true;
    }();
    ASSERT_TRUE(heard);
    g_tabcommands.clear();
    for (const char *name : {"tabstest_first", "tabstest_second"})
        if (!jcommand_lookup(S(name)))
            jcommand_new(S(name), S(name), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0,
                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
    atom items[2];
    atom_setsym(items, S("tabstest_first"));
    atom_setsym(items + 1, S("tabstest_second"));
    t_jmenu *actions = jmenu_new(S("tab_actionmenu"), S(""), nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, 0, 0, 2, items);
    ASSERT_NE(actions, nullptr);

    object_attr_setsym(sub(patcher, "obj-2"), S("title"), S("?"));
    open();
    // A pointer resting on an item would take over from the keys.
    ASSERT_TRUE(input.ok());
    input.move(0, 0);
    ruvtest::run_loop(30);
    PatcherTabbedComponent *tabs = frame->getTabbedComponent();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->getTabNames()[2], "?");
    juce::TabBarButton &question = *tabs->getTabbedButtonBar().getTabButton(2);
    const int down = juce::KeyPress::downKey, enter = juce::KeyPress::returnKey;
    const struct {
        const char *what;
        std::vector<int> keys;
        std::vector<std::string> heard;
    } cases[] = {
        {"the second item", {down, down, enter}, {"tabstest_second"}},
        {"dismissed", {juce::KeyPress::escapeKey}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        g_tabcommands.clear();
        ruvtest::press_in_menu(c.keys);
        click(question);
        ruvtest::run_loop(30);
        EXPECT_EQ(g_tabcommands, c.heard);
        EXPECT_EQ(tabs->getCurrentTabIndex(), 0);
    }
    jmenu_free(actions);
    // Without items the menu answers at once and the click returns.
    click(question);
    EXPECT_EQ(tabs->getCurrentTabIndex(), 0);
    click(*tabs->getTabbedButtonBar().getTabButton(3));
    EXPECT_EQ(tabs->getCurrentTabIndex(), 3) << "the other tabs select as ever";
}

TEST_F(GuiPatcherTabs, TheTabBarsMenuHidesTheRootTabAsOneUndoableStep)
{
    open();
    PatcherTabbedComponent *tabs = frame->getTabbedComponent();
    ASSERT_NE(tabs, nullptr);
    ASSERT_TRUE(input.ok());
    juce::TabbedButtonBar &bar = tabs->getTabbedButtonBar();
    const juce::Point<int> empty = bar.localPointToGlobal(juce::Point<int>(bar.getWidth() - 10, 13));
    // The menu runs its own loop on this thread; another thread picks its one item.
    ruvtest::MenuWindowWatch watch;
    std::thread driver([this, &watch] {
        const juce::Rectangle<int> w = watch.wait();
        // The press that opened the menu ends here: the main thread is inside the menu.
        input.button(3, false);
        if (w.isEmpty()) return;
        input.move(w.getCentreX(), w.getCentreY());
        // The toolkit takes no click in the first quarter second of a menu.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        input.move(w.getCentreX() + 1, w.getCentreY());
        input.button(1, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        input.button(1, false);
    });
    input.move(empty.x, empty.y);
    ruvtest::run_loop(60);
    input.button(3, true);
    ruvtest::run_loop(30);
    driver.join();
    ruvtest::run_loop_until([this] { return tab_names().size() == 3; });
    EXPECT_EQ(tab_names(), (std::vector<std::string>{"gamma", "beta", "alpha"}));
    EXPECT_EQ(object_attr_getlong(patcher, S("showrootpatcherontab")), 0);

    auto *controller =
        reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(reinterpret_cast<object *>(patcher)));
    ASSERT_TRUE(jpatchercontroller_canundo(controller));
    jpatchercontroller_undo(controller);
    settle();
    EXPECT_EQ(tab_names(), (std::vector<std::string>{"Main (root)", "gamma", "beta", "alpha"}));
}

TEST_F(GuiPatcherTabs, TheOverflowButtonOffersTheQuestionMarkTabOnlyAsItsDocumentationMenu)
{
    give_views_a_tab_menu();
    object_attr_setsym(sub(patcher, "obj-2"), S("title"), S("?"));
    open();
    PatcherTabbedComponent *tabs = frame->getTabbedComponent();
    ASSERT_NE(tabs, nullptr);
    ASSERT_TRUE(input.ok());
    ASSERT_EQ(tab_names(), (std::vector<std::string>{"Main (root)", "gamma", "?", "alpha"}));
    // So narrow that only the root tab fits.
    juce::TabbedButtonBar &bar = tabs->getTabbedButtonBar();
    juce::Component *window = frame->getTopLevelComponent();
    for (int w = 300; w > 60 && bar.getTabButton(1)->isVisible(); w -= 10) {
        window->setSize(w, window->getHeight());
        ruvtest::run_loop(10);
    }
    ASSERT_TRUE(bar.getTabButton(0)->isVisible());
    for (int i = 1; i < 4; ++i) ASSERT_FALSE(bar.getTabButton(i)->isVisible()) << i << " " << bar.getWidth();
    juce::Component *more = extras_button(bar);
    ASSERT_NE(more, nullptr);

    // The menu runs its own loop on this thread; another thread closes it unchosen.
    ruvtest::MenuWindowWatch watch;
    std::thread driver([this, &watch] {
        if (watch.wait().isEmpty()) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        input.key(0xff1b, true);  // Escape
        input.key(0xff1b, false);
    });
    xclick(*more);
    driver.join();
    ruvtest::run_loop(50);
    EXPECT_EQ(g_tabmenus, std::vector<std::string>{"?"}) << "the view fills the \"?\" tab's submenu";
    EXPECT_EQ(tabs->getCurrentTabIndex(), 0);
}

TEST_F(GuiPatcherTabs, TheOverflowMenuListsTheHiddenTabsAndHandsTheDocumentationChoiceToTheView)
{
    give_views_a_tab_menu();
    object_attr_setsym(sub(patcher, "obj-2"), S("title"), S("?"));
    open();
    PatcherTabbedComponent *tabs = frame->getTabbedComponent();
    ASSERT_NE(tabs, nullptr);
    juce::TabbedButtonBar &bar = tabs->getTabbedButtonBar();
    juce::Component *window = frame->getTopLevelComponent();
    for (int w = 300; w > 60 && bar.getTabButton(1)->isVisible(); w -= 10) {
        window->setSize(w, window->getHeight());
        ruvtest::run_loop(10);
    }
    ASSERT_FALSE(bar.getTabButton(1)->isVisible());
    tabs->setCurrentTabIndex(3);
    ruvtest::run_loop(20);
    ASSERT_FALSE(bar.getTabButton(1)->isVisible()) << "alpha, the current tab, stays in the menu";

    t_jpopupmenu *menu = jpopupmenu_create();
    t_jpopupmenu *documentation = jpopupmenu_create();
    tabs->fillExtraItemsMenu(menu, documentation);
    EXPECT_EQ(g_tabmenus, std::vector<std::string>{"?"});
    // Each row: id, text, ticked; a separator is "-", a submenu "> text: its rows".
    std::function<std::string(const juce::PopupMenu &)> rows = [&rows](const juce::PopupMenu &m) {
        std::string out;
        for (juce::PopupMenu::MenuItemIterator it(m); it.next();) {
            const juce::PopupMenu::Item &item = it.getItem();
            if (!out.empty()) out += ", ";
            if (item.isSeparator)
                out += "-";
            else if (item.subMenu)
                out += "> " + item.text.toStdString() + ": " + rows(*item.subMenu);
            else
                out +=
                    std::to_string(item.itemID) + " " + item.text.toStdString() + (item.isTicked ? " *" : "");
        }
        return out;
    };
    EXPECT_EQ(rows(*jpopupmenu_getjucemenu(menu)),
              "1001 gamma, -, > Documentation: 7 Reference, 1003 alpha *");

    tabs->chooseExtraItem(1001, documentation);
    EXPECT_EQ(tabs->getCurrentTabIndex(), 1) << "a tab's item selects it";
    tabs->chooseExtraItem(7, documentation);
    EXPECT_EQ(tabs->getCurrentTabIndex(), 1) << "the documentation's item selects no tab";
    EXPECT_EQ(g_tabmenus, (std::vector<std::string>{"?", "result ?"}));
    EXPECT_EQ(g_tabmenu_results, std::vector<long>{7});
    jpopupmenu_destroy(documentation);
    jpopupmenu_destroy(menu);
}

}  // namespace
