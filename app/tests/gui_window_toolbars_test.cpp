// The shipped toolbars in a patcher window under the launcher's private X server: a
// document naming the editor's toolbar group gets its top and bottom toolbars pinned
// beside the canvas, which keeps the document's place; clicks through the X server on
// the lock button lock and unlock the view, and the undo button follows what can be
// undone and takes an edit back (pictures/toolbars_patcher_window.png); a popup holder
// opens beside the window's real lock button, pointing at it, and a click in its owner
// window closes it.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <filesystem>

#include "app/jucewind.h"
#include "app/toplevelwindow.h"
#include "gui_display.h"
#include "objects/ui/uiboxes.h"
#include "patcher/view/patcher_component.h"
#include "patcher/view/patcher_frame.h"
#include "patcher/view/patcher_toolbar.h"
#include "patcher/view/popup_holder.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jmenu.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/jpatchercontroller_edits.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/startup.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "shipped_interface.h"
#include "test_json.h"
#include "x_input.h"

namespace fs = std::filesystem;

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

double box_x(object *patcher)
{
    double r[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(jpatcher_getboxfromid(reinterpret_cast<jpatcher *>(patcher), S("obj-1")),
                                S("patching_rect"), 4, r);
    return r[0];
}

class GuiWindowToolbars : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        ASSERT_TRUE(ruvtest::start_shipped_editor());
    }

    void click(juce::Component &c)
    {
        const juce::Point<int> at = c.getScreenBounds().getCentre();
        input.move(at.x, at.y);
        ruvtest::run_loop(80);
        input.button(1, true);
        ruvtest::run_loop(40);
        input.button(1, false);
        ruvtest::run_loop(150);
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

// The document opened in a window that has become the active one: the patcher, its
// first view and the view's window; null when any of them is missing.
object *open_active_window(const char *file, object **view, object **wind)
{
    object *patcher = open_document(file);
    if (!patcher) return nullptr;
    *view = jpatcher_getnthview(reinterpret_cast<jpatcher *>(patcher), 0);
    if (!*view) return nullptr;
    *wind = nullptr;
    object_method(*view, S("getwind"), wind);
    object *app = static_cast<object *>(S("ruv")->thing);
    if (!ruvtest::run_loop_until([&] { return object_attr_getobj(app, S("activewindow")) == *wind; }))
        return nullptr;
    ruvtest::run_loop(300);
    return patcher;
}

TEST_F(GuiWindowToolbars, TheEditorsToolbarsSitBesideTheCanvasAndTheirButtonsRunTheViewsCommands)
{
    ASSERT_TRUE(input.ok());
    object *view = nullptr, *wind = nullptr;
    object *patcher = open_active_window("toolbars_boxes.ruvpat", &view, &wind);
    ASSERT_NE(patcher, nullptr);
    RuvTopLevelWindow *w = jwind_gettoplevel(wind);
    ASSERT_NE(w, nullptr);

    PatcherFrameComponent *frame = nullptr;
    object_method(view, S("getframecomponent"), &frame);
    ASSERT_NE(frame, nullptr);
    auto toolbar = [&](PatcherFrameToolbar::Position p) {
        return dynamic_cast<PatcherToolbarComponent *>(frame->getPatcherToolbarComponent(p));
    };
    PatcherToolbarComponent *top = toolbar(PatcherFrameToolbar::top),
                            *bottom = toolbar(PatcherFrameToolbar::bottom);
    ASSERT_TRUE(top && bottom);
    std::vector<std::string> names;
    for (int i = 0; i < top->getNumItems(); ++i)
        if (auto *item = dynamic_cast<PatcherToolbarItemComponent *>(top->getItemComponent(i)))
            names.push_back(item->getItem()->name->name);
    EXPECT_EQ(names,
              (std::vector<std::string>{"lock", "undo", "redo", "cut", "copy", "paste", "calendarcontrol"}));
    EXPECT_NE(bottom->getToolbarItemComponent(S("lock")), nullptr);
    PatcherToolbarComponent *left = toolbar(PatcherFrameToolbar::left);
    ASSERT_NE(left, nullptr);
    names.clear();
    for (int i = 0; i < left->getNumItems(); ++i)
        if (auto *item = dynamic_cast<PatcherToolbarItemComponent *>(left->getItemComponent(i)))
            names.push_back(item->getItem()->name->name);
    EXPECT_EQ(names,
              (std::vector<std::string>{"browser_objects", "browser_audio", "browser_images", "browser_video",
                                        "browser_snippet", "browsecollections", "browser_plugin"}))
        << "the left toolbar opens the browsers of the categories";
    EXPECT_FALSE(toolbar(PatcherFrameToolbar::right)->isVisible()) << "the group names no right toolbar";
    EXPECT_TRUE(top->isVisible() && bottom->isVisible() && left->isVisible());
    EXPECT_TRUE(top->isPinned() && bottom->isPinned() && left->isPinned());

    PatcherComponent *canvas = nullptr;
    object_method(view, S("patchercomponent"), &canvas);
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->getScreenBounds(), juce::Rectangle<int>(100, 100, 360, 200))
        << "the window grows around the canvas by its toolbars";
    EXPECT_EQ(left->getScreenBounds(), juce::Rectangle<int>(100 - 34, 100 - 34, 34, 34 + 200 + 34));
    EXPECT_EQ(top->getScreenBounds(), juce::Rectangle<int>(100 - 34, 100 - 34, 34 + 360, 34));
    EXPECT_EQ(bottom->getScreenBounds(), juce::Rectangle<int>(100 - 34, 300, 34 + 360, 34));
    for (PatcherToolbarItemComponent *item :
         {top->getToolbarItemComponent(S("lock")), top->getToolbarItemComponent(S("undo"))})
        EXPECT_TRUE(item && item->hasIcon()) << "the shipped icons are found";

    // The lock button locks and unlocks the view; both lock buttons follow.
    PatcherToolbarItemComponent *lock = top->getToolbarItemComponent(S("lock"));
    ASSERT_NE(lock, nullptr);
    object_attr_setlong(view, S("locked"), 0);
    frame->invalidateToolbar();
    EXPECT_EQ(lock->getCaption(), "Lock");
    click(*lock);
    EXPECT_TRUE(ruvtest::run_loop_until([&] { return object_attr_getlong(view, S("locked")) == 1; }));
    EXPECT_TRUE(ruvtest::run_loop_until([&] {
        return lock->getToggleState() && bottom->getToolbarItemComponent(S("lock"))->getToggleState();
    }));
    EXPECT_EQ(lock->getCaption(), "Unlock");
    ruvtest::write_picture(w->createComponentSnapshot(w->getLocalBounds()), "toolbars_patcher_window.png");
    click(*lock);
    EXPECT_TRUE(ruvtest::run_loop_until([&] { return object_attr_getlong(view, S("locked")) == 0; }));
    EXPECT_TRUE(ruvtest::run_loop_until([&] { return !lock->getToggleState(); }));

    // The undo button is enabled once there is something to undo, and takes it back.
    PatcherToolbarItemComponent *undo = top->getToolbarItemComponent(S("undo"));
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(undo->getCaption(), "Undo");
    // A single key that inserts what a button names shows in its caption.
    atom key[4];
    atom_setsym(key, S("u"));
    atom_setsym(key + 1, S("patcher"));
    atom_setsym(key + 2, S("insertobj"));
    atom_setsym(key + 3, S("undo"));
    object_method_typed(static_cast<object *>(S("ruv")->thing), S("definecommand"), 4, key, nullptr);
    EXPECT_EQ(undo->getCaption(), juce::String::fromUTF8("Undo  (\u2009u\u2009)"));
    EXPECT_FALSE(undo->isEnabled());
    auto *c = reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(patcher));
    const double x0 = box_x(patcher);
    atom box;
    atom_setobj(&box, jpatcher_getboxfromid(reinterpret_cast<jpatcher *>(patcher), S("obj-1")));
    rect old{};
    object_attr_getdouble_array(atom_getobj(&box), S("patching_rect"), 4, &old.x);
    jpatchercontroller_begintransaction(c, "Move");
    jpatchercontroller_moveboxes(c, 1, &box, S("patching_rect"), 20, 0);
    jpatchercontroller_finishmoveorsizebox(c, static_cast<object *>(atom_getobj(&box)), S("patching_rect"),
                                           &old, 0);
    jpatchercontroller_endtransaction(c);
    object_method(view, S("commandupdate"));
    EXPECT_TRUE(ruvtest::run_loop_until([&] { return undo->isEnabled(); }));
    click(*undo);
    EXPECT_TRUE(ruvtest::run_loop_until([&] { return box_x(patcher) == x0; }));
    EXPECT_TRUE(ruvtest::run_loop_until([&] { return !undo->isEnabled(); }));
    object_free(patcher);
}

TEST_F(GuiWindowToolbars, APopupOpensBesideItsRealToolbarButtonAndAClickInTheOwnerWindowClosesIt)
{
    ASSERT_TRUE(input.ok());
    object *view = nullptr, *wind = nullptr;
    object *patcher = open_active_window("toolbars_boxes.ruvpat", &view, &wind);
    ASSERT_NE(patcher, nullptr);
    PatcherFrameComponent *frame = nullptr;
    object_method(view, S("getframecomponent"), &frame);
    ASSERT_NE(frame, nullptr);
    // The button the window shows for the command (the document's editor toolbars
    // both hold one), and the toolbar it is on.
    PatcherFrameToolbar::Position where = PatcherFrameToolbar::left;
    juce::Component *lock = frame->getToolbarItemForCommand(S("lock"), &where);
    ASSERT_NE(lock, nullptr);
    ASSERT_TRUE(where == PatcherFrameToolbar::top || where == PatcherFrameToolbar::bottom);
    const juce::Rectangle<int> button = lock->getScreenBounds();
    const bool below = where == PatcherFrameToolbar::top;

    // The palette's way: inside the toolbar, so on the canvas's side of its button,
    // with an arrow; narrow enough to be centred on the button.
    dictionary *inner =
        ruvtest::dictionary_from_json(R"({"patcher": {"rect": [0, 0, 10, 60], "boxes": []}})");
    ASSERT_NE(inner, nullptr);
    atom a;
    atom_setobj(&a, inner);
    object *popped = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
    object_free(inner);
    ASSERT_NE(popped, nullptr);
    dictionary *attrs = ruvtest::dictionary_from_json(
        R"({"autodismiss": 1, "followownerview": 1, "positioninsidetoolbar": 1, "drawarrow": 1,
            "toolbaroffset": 3, "toolbarcmd": "lock"})");
    ASSERT_NE(attrs, nullptr);
    dictionary_appendobject_flags(attrs, S("ownerview"), view, 1);
    atom args[3];
    atom_setobj(args, popped);
    atom_setsym(args + 1, S("jpopupholder"));
    atom_setobj(args + 2, attrs);
    object *popupView = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 3, args));
    object_free(attrs);
    ASSERT_NE(popupView, nullptr);
    object *holder = nullptr;
    object_method(popupView, S("getholder"), &holder);
    JPopupHolderComponent *popup = jpopupholder_getcomponent(holder);
    ASSERT_NE(popup, nullptr);

    object_method(popupView, S("vis"));
    ASSERT_TRUE(ruvtest::run_loop_until([popup] { return popup->isShowing(); }));
    ruvtest::run_loop(100);
    const juce::Rectangle<int> shown = popup->getScreenBounds();
    if (below)
        EXPECT_EQ(shown.getY(), button.getBottom() + 3) << "under the button, the toolbar's gap apart";
    else
        EXPECT_EQ(shown.getBottom(), button.getY() - 3) << "over the button, the toolbar's gap apart";
    EXPECT_EQ(popup->arrowSide, below ? 0 : 2) << "the arrow on the edge that faces the button";
    EXPECT_EQ(popup->arrowTip,
              juce::Point<int>(button.getCentreX(), below ? button.getBottom() : button.getY()))
        << "pointing at the button";
    EXPECT_NEAR(shown.getCentreX(), button.getCentreX(), 1) << "a narrow popup is centred on its button";
    EXPECT_TRUE(popup->isCurrentlyModal());

    // A click through the X server on the owner window's canvas, outside the popup.
    PatcherComponent *canvas = nullptr;
    object_method(view, S("patchercomponent"), &canvas);
    ASSERT_NE(canvas, nullptr);
    const juce::Point<int> outside = canvas->getScreenBounds().getBottomRight() - juce::Point<int>(20, 20);
    ASSERT_FALSE(shown.contains(outside));
    input.move(outside.x, outside.y);
    ruvtest::run_loop(80);
    input.button(1, true);
    ruvtest::run_loop(40);
    input.button(1, false);
    EXPECT_TRUE(ruvtest::run_loop_until([popup] { return !popup->isVisible(); }))
        << "an outside click closes it";
    double defrect[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(popped, S("defrect"), 4, defrect);
    EXPECT_EQ(juce::Rectangle<int>(int(defrect[0]), int(defrect[1]), int(defrect[2]), int(defrect[3])), shown)
        << "its last bounds are kept";
    // The press that closed the popup reached no component and its release went to the
    // popup's window, gone by then: the toolkit still takes the button for held, and the
    // next pointer move it sees would end that press with a mouse-up for whatever lies
    // under the pointer then, a window of a later test. The buttons are taken again from
    // the X server, and a move over this test's own canvas ends the press here.
    juce::ModifierKeys::getCurrentModifiersRealtime();
    input.move(outside.x - 5, outside.y - 5);
    ruvtest::run_loop(80);
    object_free(popupView);
    object_free(popped);
    object_free(patcher);
}

}  // namespace
