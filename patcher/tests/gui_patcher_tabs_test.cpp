// Patcher windows with tabs under the launcher's private X server: a document whose
// subpatchers show on tabs opens in one window with a 26 px tab bar in the canvas's
// place, a click on a tab shows that subpatcher's canvas, the tabs follow the
// patcher's tab list, and the keyboard focus comes back to where it was in a tab. The
// window with its tabs goes to pictures/patcher_tabs.png in the build tree.
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "graphics/jgraphics/jcolor_juce.h"
#include "gui_display.h"
#include "patcher/view/components/patcher_tabbed_component.h"
#include "patcher/view/patcher_component.h"
#include "patcher/view/patcher_frame.h"
#include "patcher_test_support.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jcolor.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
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

TEST_F(GuiPatcherTabs, AQuestionMarkTabOpensItsMenuInsteadOfBeingSelected)
{
    object_attr_setsym(sub(patcher, "obj-2"), S("title"), S("?"));
    open();
    PatcherTabbedComponent *tabs = frame->getTabbedComponent();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->getTabNames()[2], "?");
    juce::TabBarButton &question = *tabs->getTabbedButtonBar().getTabButton(2);
    click(question);
    ruvtest::run_loop(30);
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

}  // namespace
