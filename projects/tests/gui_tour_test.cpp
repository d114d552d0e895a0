// Guided tours from small tour documents under the launcher's private X server: the
// stops load into the tour window's own holder (no window of their own), the masks cut
// holes into the overlay over the window's toolbar (pictures/tour_stop_mask_hole.png)
// and a press in a hole works the command under it, the stop buttons move through the
// tour with the wipe's direction, commands are limited to those the stop names,
// listeners report cords, and bad documents fall back without a crash.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editor/components/toolbarcontrol.h"
#include "editor/drawer/drawercontroller.h"
#include "gui_display.h"
#include "kernel/tests/support/console_capture.h"
#include "objects/ui/uiboxes.h"
#include "patcher/view/patcher_frame.h"
#include "patcher/view/patcher_toolbar_item.h"
#include "patcher/view/tour_holder.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jmenu.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jtoolbar.h"
#include "ruv/linklist.h"
#include "ruv/msgobjects.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/prefs.h"
#include "ruv/startup.h"
#include "ruv/symbol.h"
#include "ruv/tour.h"
#include "ruv/typedcall.h"
#include "shipped_interface.h"
#include "test_files.h"
#include "x_input.h"

namespace fs = std::filesystem;

namespace {

// Symbols are unique per text, so the tests can compare the result by pointer, as they do with
// window titles.
symbol *S(const char *s)
{
    return gensym(s);
}

// A stop patcher: boxes given as JSON box entries, lines as JSON line entries.
std::string stop_patcher(const std::string &boxes, const std::string &lines = "",
                         const char *bg = "0.9, 0.2, 0.2, 1.0")
{
    // Entries in boxes and lines are pasted in as they are, so callers put the commas between
    // them. The default background starts with 0.9 and 0.2, values the first test reads back from
    // the window.
    return std::string(R"({"patcher": {"fileversion": 1, "rect": [0.0, 0.0, 300.0, 200.0],
        "locked_bgcolor": [)") +
           bg + R"(], "boxes": [)" + boxes + R"(], "lines": [)" + lines + "]}}";
}

std::string box(const char *id, const char *cls, const char *attrs, double x)
{
    // The attributes follow the rectangle directly, so a non-empty attrs must begin with a comma.
    // Boxes are 40 by 30 at y 20, and just x varies; the tests on mask positions count on these
    // numbers.
    return std::string(R"({"box": {"id": ")") + id + R"(", "ruvclass": ")" + cls +
           R"(", "patching_rect": [)" + std::to_string(x) + R"(, 20.0, 40.0, 30.0])" + attrs + "}}";
}

std::string newobj(const char *id, const char *text, const char *attrs, int outlets, double x)
{
    // The text holds the object's name and its arguments, such as "print L1". These boxes sit at y
    // 120, clear of those made by box(), and have one inlet each.
    return std::string(R"({"box": {"id": ")") + id + R"(", "ruvclass": "newobj", "text": ")" + text +
           R"(", "numinlets": 1, "numoutlets": )" + std::to_string(outlets) + R"(, "patching_rect": [)" +
           std::to_string(x) + R"(, 120.0, 60.0, 22.0])" + attrs + "}}";
}

// The holders of tour stops now on the desktop.
std::vector<TourHolderComponent *> holders()
{
    // Holders are children inside the tour window, not desktop windows themselves, so the search
    // goes down through the whole component tree. The order found is that of the tree, not the
    // order of loading.
    std::vector<TourHolderComponent *> found;
    // A std::function is used because the lambda has to call itself by name for the children.
    std::function<void(juce::Component *)> visit = [&](juce::Component *c) {
        if (auto *h = dynamic_cast<TourHolderComponent *>(c)) found.push_back(h);
        for (juce::Component *child : c->getChildren()) visit(child);
    };
    auto &desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i) visit(desktop.getComponent(i));
    return found;
}

int desktop_windows()
{
    // Counts top-level components, whatever they are, so tests compare it with a count taken
    // before the tour started.
    return juce::Desktop::getInstance().getNumComponents();
}

// Runs tours from documents written into a scratch folder. A test writes its files, calls start(),
// and looks at the result through holders() and the helpers below; the guides it started are
// released in TearDown.
class GuiTour : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        ASSERT_TRUE(ruvtest::start_shipped_editor());
        // These run before a tour loads because stop patchers in the tests contain objects such as
        // "print L1" and "t b".
        print_initclass();
        trigger_initclass();
        thispatcher_initclass();
        folder_ = ruvtest::scratch_folder("tours");
        // With the scratch folder as the default path, tours and their stop patchers are found by
        // bare file name. The old path is kept so that TearDown can put it back.
        previous_ = path_getdefault();
        path_setdefault(ruvtest::folder_id(folder_), 0);
    }

    void TearDown() override
    {
        // A guide that never started has no window to go with.
        for (object *g : guides_)
            if (!object_isnogood(g)) {
                // Freeing the window frees its guide too, so exactly one of the two is freed here.
                // Guides whose tour has already ended were filtered out by the check above.
                if (auto *w = static_cast<object *>(object_method(g, S("gettourwindow"))))
                    object_free(w);
                else
                    object_free(g);
            }
        // Gives work put off by the freed windows time to finish while the tours folder is still
        // the default path.
        ruvtest::run_loop(50);
        // Zero means SetUp was skipped or failed before it stored a path, and there is nothing to
        // restore.
        if (previous_) path_setdefault(previous_, 0);
    }

    // Overwrites a file of the same name, and must come before start(), which reads the tour.
    void write(const char *name, const std::string &text) { ruvtest::write_file(folder_ / name, text); }

    object *start(const char *name)
    {
        // A guide comes back even if its document is missing or bad, so a result that is not null
        // does not mean a tour is showing; tests look at holders() for that.
        auto *g = static_cast<object *>(object_new(S("box"), S("tourguide"), S(name)));
        if (!g) return nullptr;
        // Recorded before the bang, so TearDown can release the guide even when the tour fails to
        // open.
        guides_.push_back(g);
        // The bang starts the tour, and the loop below gives the window and its first stop time to
        // appear.
        typedmess(g, S("bang"), 0, nullptr);
        ruvtest::run_loop(200);
        return g;
    }

    // A press and release on the button box, as the canvas gives them, and the loop
    // run until its deferred action is over.
    void press(object *button)
    {
        // A failed ASSERT here returns from press alone; the test that called it carries on, with
        // the failure recorded.
        ASSERT_NE(button, nullptr);
        using Mouse = long (*)(object *, object *, double, double, long);
        for (const char *m : {"mousedown", "mouseup"}) {
            // The coordinates are doubles, so the method is looked up and called through a
            // function type with its exact arguments. The view argument is null, as these buttons
            // are pressed without a canvas.
            auto f = reinterpret_cast<Mouse>(zgetfn(button, S(m)));
            ASSERT_NE(f, nullptr) << m;
            f(button, nullptr, 1.0, 1.0, 0);
        }
        // After this the button's stop may have been unloaded, so holders and boxes found earlier
        // have to be looked up again.
        ruvtest::run_loop(100);
    }

    fs::path folder_;
    short previous_ = 0;
    // Guides that ended during a test stay in this list; TearDown tells them apart with
    // object_isnogood.
    std::vector<object *> guides_;
};

object *stop_box(TourHolderComponent *h, const char *id)
{
    // Goes from the holder to its facts, its view, that view's patcher and the box with the id. A
    // missing link gives null, so the result can be passed straight to press, which checks it.
    TourFacts *f = h ? h->facts() : nullptr;
    object *p = f && f->holderView ? patcherview_get_patcher(f->holderView) : nullptr;
    return p ? jpatcher_getboxfromid(reinterpret_cast<jpatcher *>(p), S(id)) : nullptr;
}

object *window_view(object *guide)
{
    // Null when the guide has no window, as with a document that could not be used.
    auto *w = static_cast<object *>(object_method(guide, S("gettourwindow")));
    return w ? jpatcher_get_firstview(w) : nullptr;
}

PatcherFrameComponent *frame_of(object *view)
{
    // The view writes the frame through the pointer; it stays null if nothing is written, which
    // callers check.
    PatcherFrameComponent *frame = nullptr;
    object_method(view, S("getframecomponent"), &frame);
    return frame;
}

// Walks one, two, three, back to one, then two and three again to the end button. A change of stop
// replaces the holder, so it is fetched anew after each press that moves.
TEST_F(GuiTour, StopsShowInTheirHolderAndTheirButtonsWalkTheTour)
{
    write("walk.ruvtour", R"({"title": "Walk", "stops": [
        {"id": "one", "patcher": "one.ruvpat"},
        {"id": "two", "patcher": "two.ruvpat", "opaque": 1},
        {"id": "three", "patcher": "three.ruvpat"}],
        "bgcolor": [0.1, 0.3, 0.5, 1.0]})");
    write("one.ruvpat", stop_patcher(box("next", "tourbutton", R"(, "identifier": "next")", 20) + "," +
                                     box("bad", "tourbutton", R"(, "identifier": "nowhere")", 80)));
    write("two.ruvpat", stop_patcher(box("next", "tourbutton", R"(, "identifier": "next")", 20)));
    write("three.ruvpat", stop_patcher(box("back", "tourbutton", R"(, "identifier": "one")", 20) + "," +
                                       box("end", "tourbutton", R"(, "identifier": "end")", 80)));
    // Taken before the tour starts; the same number must be back once it has ended.
    const int windows = desktop_windows();
    object *g = start("walk.ruvtour");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(desktop_windows(), windows + 1) << "one tour window, none for the stop";
    std::vector<TourHolderComponent *> hs = holders();
    ASSERT_EQ(hs.size(), 1u);
    TourHolderComponent *h = hs[0];
    EXPECT_EQ(h->facts()->step, 0);
    EXPECT_FALSE(juce::Desktop::getInstance().getAnimator().isAnimating(h)) << "the first stop shows at once";
    object *view = window_view(g);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(object_attr_getobj(view, S("owner")), g);
    // The stop is centred on the holder; not opaque: the window takes its background.
    juce::Component *canvas = h->getPatcherComponent();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->getBounds().getCentre().x, h->getWidth() / 2);
    double bg[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(static_cast<object *>(object_method(g, S("gettourwindow"))),
                                S("locked_bgcolor"), 4, bg);
    // 0.9 and 0.2 come from stop_patcher's default background, while the document's own colour
    // starts with 0.1 and 0.3, so the two sources cannot be confused.
    EXPECT_DOUBLE_EQ(bg[0], 0.9);
    EXPECT_DOUBLE_EQ(bg[1], 0.2);

    ConsoleCapture console;
    press(stop_box(h, "bad"));
    // Level 1 selects the error rows. An identifier that names no stop is reported and changes
    // nothing.
    EXPECT_EQ(console.texts(1), std::vector<std::string>{"no tour stop nowhere"});
    ASSERT_EQ(holders().size(), 1u) << "the stop stays";
    // The same pointer shows that the stop was not unloaded and loaded again.
    EXPECT_EQ(holders()[0], h);

    press(stop_box(h, "next"));
    hs = holders();
    ASSERT_EQ(hs.size(), 1u);
    h = hs[0];
    // The step is the old position minus the new one: from the first stop to the second 0 - 1 =
    // -1, and later from the third to the first 2 - 0 = 2. The first stop of a tour has step 0.
    EXPECT_EQ(h->facts()->step, -1);
    EXPECT_NE(stop_box(h, "next"), nullptr);
    object_attr_getdouble_array(static_cast<object *>(object_method(g, S("gettourwindow"))),
                                S("locked_bgcolor"), 4, bg);
    // Stop two has the same red patcher background as stop one, so 0.1 can only come from the
    // document's bgcolor.
    EXPECT_DOUBLE_EQ(bg[0], 0.1) << "an opaque stop shows the document's background";
    EXPECT_DOUBLE_EQ(bg[2], 0.5);

    press(stop_box(h, "next"));
    h = holders().at(0);
    EXPECT_NE(stop_box(h, "end"), nullptr);
    press(stop_box(h, "back"));
    h = holders().at(0);
    EXPECT_EQ(h->facts()->step, 2) << "back from the third stop to the first";
    EXPECT_NE(stop_box(h, "bad"), nullptr);

    // Ending closes the window and frees the guide with it.
    press(stop_box(h, "next"));
    press(stop_box(holders().at(0), "next"));
    press(stop_box(holders().at(0), "end"));
    EXPECT_TRUE(holders().empty());
    EXPECT_EQ(desktop_windows(), windows);
    // The guide was freed with its window, and TearDown relies on this same check to leave it
    // alone.
    EXPECT_TRUE(object_isnogood(g));
}

TEST_F(GuiTour, TheNextStopWipesInFromTheRightEdge)
{
    write("wipe.ruvtour",
          R"({"stops": [{"id": "a", "patcher": "a.ruvpat"}, {"id": "b", "patcher": "b.ruvpat"}]})");
    write("a.ruvpat", stop_patcher(box("next", "tourbutton", R"(, "identifier": "next")", 20)));
    write("b.ruvpat", stop_patcher(""));
    object *g = start("wipe.ruvtour");
    ASSERT_NE(g, nullptr);
    TourHolderComponent *h = holders().at(0);
    // Copied now, because the first holder is replaced by the message below and its bounds are
    // needed for comparison.
    const juce::Rectangle<int> full = h->getBounds();
    // Sent straight to the guide rather than through press, which would run the loop for 100
    // milliseconds. Here no loop runs before the checks, so the animation is seen at its start.
    object_method(g, S("tour_doselector"), S("next"));
    TourHolderComponent *next = holders().at(0);
    ASSERT_NE(next, h);
    auto &animator = juce::Desktop::getInstance().getAnimator();
    EXPECT_TRUE(animator.isAnimating(next));
    // The new holder ends up exactly where the old one was: it starts narrow in the right half and
    // grows to the full rectangle.
    EXPECT_EQ(animator.getComponentDestination(next), full);
    EXPECT_LE(next->getWidth(), full.getWidth() / 2) << "it starts narrow";
    EXPECT_GE(next->getX(), full.getCentreX()) << "at the right edge";
    // Once the animator has let go, the final bounds must be exact.
    ruvtest::run_loop_until([&] { return !animator.isAnimating(next); });
    EXPECT_EQ(next->getBounds(), full);
}

// The stop names two commands in two ways: "lock" through a mask and "selectall" through a
// button's "pv_" identifier. Just the mask cuts a hole, so a single rectangle is expected, while
// both commands stay available.
TEST_F(GuiTour, AMaskCutsAHoleOverItsToolbarCommandAndAPressThereRunsIt)
{
    write("mask.ruvtour",
          R"({"stops": [{"id": "m", "patcher": "m.ruvpat"}], "overlaycolor": [0, 0, 0, 0.6]})");
    write("m.ruvpat", stop_patcher(box("mask", "tourmask", R"(, "command": "lock")", 20) + "," +
                                   box("pv", "tourbutton", R"(, "identifier": "pv_selectall")", 80)));
    object *g = start("mask.ruvtour");
    ASSERT_NE(g, nullptr);
    object *view = window_view(g);
    ASSERT_NE(view, nullptr);
    PatcherFrameComponent *frame = frame_of(view);
    ASSERT_NE(frame, nullptr);
    juce::Component *lock = frame->getToolbarItemForCommand(S("lock"));
    juce::Component *undo = frame->getToolbarItemForCommand(S("undo"));
    ASSERT_TRUE(lock && undo) << "the tour window has the editor's toolbars";
    TourHolderComponent *h = holders().at(0);
    TourFacts *f = h->facts();
    ASSERT_EQ(f->maskRects.size(), 1u);
    // Mask rectangles are relative to the frame, so its screen position is taken off. A button at
    // screen x 300 in a frame at 260 gives a hole at 40.
    const juce::Rectangle<int> hole = lock->getScreenBounds() - frame->getScreenPosition();
    EXPECT_EQ(f->maskRects[0].x, hole.getX());
    EXPECT_EQ(f->maskRects[0].width, hole.getWidth());

    // Commands: those of the masks and "pv_" buttons are the view's to decide, the
    // rest the guide answers as disabled.
    const struct {
        const char *command;
        long handled;
    } commands[] = {{"lock", 0}, {"selectall", 0}, {"cut", 1}, {"undo", 1}, {"presentation", 1}};
    for (const auto &c : commands) {
        // Starts at 0, so a 1 must have been written by the guide to say it has answered for the
        // command. Commands left to the view keep the 0.
        long handled = 0;
        object_method(g, S("updatecommand"), S(c.command), &handled);
        EXPECT_EQ(handled, c.handled) << c.command;
    }
    // Asks the view itself, where the guide's refusal shows as a command that is not enabled.
    EXPECT_EQ((long)(intptr_t)object_method(view, S("updatecommand"), S("cut")), 0);

    // The overlay dims the toolbar except in the hole.
    juce::Component *top = frame->getTopLevelComponent();
    ruvtest::run_loop(100);
    const juce::Image shown = top->createComponentSnapshot(top->getLocalBounds());
    ruvtest::write_picture(shown, "tour_stop_mask_hole.png");
    // Hiding the holder gives a picture of the same window without the overlay, to compare pixel
    // by pixel; it has to be visible again for the click below.
    h->setVisible(false);
    const juce::Image bare = top->createComponentSnapshot(top->getLocalBounds());
    h->setVisible(true);
    auto at = [&](juce::Component *c) { return top->getLocalPoint(c, c->getLocalBounds().getCentre()); };
    // The points lie two pixels above the bottom edge of each item. For an item 24 high that is 10
    // below the centre, at y 22.
    const juce::Point<int> inHole = at(lock) + juce::Point<int>(0, lock->getHeight() / 2 - 2),
                           outside = at(undo) + juce::Point<int>(0, undo->getHeight() / 2 - 2);
    // In the hole the picture must match exactly. Outside, black at 0.6 opacity over a brightness
    // of 0.5 leaves 0.2, a drop of 0.3, which is past the margin of 0.2.
    EXPECT_EQ(shown.getPixelAt(inHole.x, inHole.y), bare.getPixelAt(inHole.x, inHole.y));
    EXPECT_LT(shown.getPixelAt(outside.x, outside.y).getBrightness(),
              bare.getPixelAt(outside.x, outside.y).getBrightness() - 0.2f);

    // A real press on the lock button, through the overlay, runs the command.
    ruvtest::XInput input;
    ASSERT_TRUE(input.ok());
    // The test looks for a change rather than a fixed value, so it does not depend on how the
    // window starts.
    const char locked = patcherview_get_locked(view);
    ruvtest::click_middle(input, *lock);
    EXPECT_TRUE(ruvtest::run_loop_until([&] { return patcherview_get_locked(view) != locked; }));
}

// The toolbar item whose component is shown for the name in the window's frame.
PatcherToolbarItemComponent *toolbar_item(PatcherFrameComponent *frame, const char *name)
{
    // The component found for a name can lie inside the item, so the search climbs its parents,
    // starting with the component itself, until it meets the item.
    for (juce::Component *c = frame->getToolbarItemForCommand(S(name)); c; c = c->getParentComponent())
        if (auto *item = dynamic_cast<PatcherToolbarItemComponent *>(c)) return item;
    return nullptr;
}

// Here the item in the hole has a name of its own but takes its enabled state from another
// command, "lock". That command must therefore be left to the view too, or the item would look
// disabled.
TEST_F(GuiTour, AMaskOverAControlOrAMenuKeepsItsOwnCommandEnabledAndAPressThereWorksTheControl)
{
    // The zoom control of the bottom toolbar asks "lock" whether it is enabled; so
    // does a menu added to the top toolbar, whose click runs "lock".
    toolbarcontrols_initclass();
    t_jcontrol *zoom = jcontrol_lookup(S("zoomcontrol"));
    ASSERT_NE(zoom, nullptr);
    // The control's definition is looked up by name and is not this test's own, so both fields are
    // saved here and put back at the end.
    symbol *const enabler = zoom->enabler;
    t_jcommand *const enablercommand = zoom->enablercommand;
    zoom->enabler = S("lock");
    // Cleared along with the name, so the command found for the old enabler is not kept for the
    // new one.
    zoom->enablercommand = nullptr;
    t_jmenu *menu = jmenu_new(S("tourtest_menu"), S("Views"), nullptr, nullptr, nullptr, nullptr, nullptr,
                              S("lock"), 0, 0, 0, nullptr);
    ASSERT_NE(menu, nullptr);
    t_jtoolbar *top = jtoolbar_lookup(S("patchereditor_top"));
    ASSERT_NE(top, nullptr);
    // The menu is appended as the toolbar's last item, which is how the clean-up finds it. This
    // comes before the tour starts, so the tour window's toolbar is built with it.
    ASSERT_EQ(jtoolbar_appendcommand(top, S("tourtest_menu")), 0);

    write("own.ruvtour", R"({"stops": [{"id": "zoom", "patcher": "zoom.ruvpat"},
                                       {"id": "menu", "patcher": "menu.ruvpat"}]})");
    write("zoom.ruvpat", stop_patcher(box("mask", "tourmask", R"(, "command": "zoomcontrol")", 20)));
    write("menu.ruvpat", stop_patcher(box("mask", "tourmask", R"(, "command": "tourtest_menu")", 20)));
    object *g = start("own.ruvtour");
    ASSERT_NE(g, nullptr);
    object *view = window_view(g);
    ASSERT_NE(view, nullptr);
    PatcherFrameComponent *frame = frame_of(view);
    ASSERT_NE(frame, nullptr);

    // The tour opens on "zoom", so going to "menu" first makes both rounds a real change of stop.
    // The loop then ends on "zoom", whose hole the click further down needs.
    for (const char *stop : {"menu", "zoom"}) {
        SCOPED_TRACE(stop);
        object_method(g, S("tour_doselector"), S(stop));
        ruvtest::run_loop(100);
        ASSERT_EQ(holders().at(0)->facts()->maskRects.size(), 1u) << "the item is in the window's toolbars";
        // Starts at 1, so the guide must actively write 0 for "lock". The next question starts
        // from that 0 and must come back as 1.
        long handled = 1;
        object_method(g, S("updatecommand"), S("lock"), &handled);
        EXPECT_EQ(handled, 0) << "the view decides, as for the mask's own command";
        object_method(g, S("updatecommand"), S("cut"), &handled);
        EXPECT_EQ(handled, 1) << "the rest stays disabled";
        PatcherToolbarItemComponent *item =
            toolbar_item(frame, std::string(stop) == "zoom" ? "zoomcontrol" : "tourtest_menu");
        ASSERT_NE(item, nullptr);
        long state = 0, enabled = 0;
        // Asks the item in the way its window does, with the view as the target, so the answer
        // goes through the guide's choice above.
        jtoolbaritem_getstatus(item->getItem(), view, &state, &enabled);
        EXPECT_EQ(enabled, 1) << "the item in the hole is not greyed out";
    }

    // A real press in the zoom control's hole reaches the control under the overlay:
    // its menu opens, and the item chosen there zooms the window's view.
    juce::Component *control = frame->getToolbarItemForCommand(S("zoomcontrol"));
    ASSERT_NE(control, nullptr);
    ruvtest::XInput input;
    ASSERT_TRUE(input.ok());
    const double zoomed = object_attr_getfloat(view, S("zoomfactor"));
    // Set up before the click, because the menu opens as a result of it and needs the keys then:
    // down to pick the first item, return to choose it.
    ruvtest::press_in_menu({juce::KeyPress::downKey, juce::KeyPress::returnKey});
    ruvtest::click_middle(input, *control);
    EXPECT_TRUE(
        ruvtest::run_loop_until([&] { return object_attr_getfloat(view, S("zoomfactor")) != zoomed; }));

    // The window goes before the definitions it shows.
    object_free(static_cast<object *>(object_method(g, S("gettourwindow"))));
    ruvtest::run_loop(50);
    // Relies on nothing having been appended after the menu. The entry is taken out of the list
    // first and then freed on its own, and the menu definition goes after the toolbar entry that
    // refers to it.
    auto *added = static_cast<object *>(linklist_getindex(top->items, linklist_getsize(top->items) - 1));
    linklist_chuckindex(top->items, linklist_getsize(top->items) - 1);
    object_free(added);
    jmenu_free(menu);
    // Restored after the tour window is gone, so no item of that window sees the definition
    // change.
    zoom->enabler = enabler;
    zoom->enablercommand = enablercommand;
}

// The tester is a patcher with the fixed name tourtester.ruvpat, written here next to the tour. It
// has one mask and a "next" button, while the stop below it has two masks.
TEST_F(GuiTour, ADoubleClickLoadsTheTesterOverTheStopAndTheNextStopTakesBothAway)
{
    write("tester.ruvtour",
          R"({"stops": [{"id": "a", "patcher": "a.ruvpat"}, {"id": "b", "patcher": "b.ruvpat"}]})");
    write("a.ruvpat", stop_patcher(box("own", "tourmask", "", 20) + "," +
                                   box("lockmask", "tourmask", R"(, "command": "lock")", 80)));
    write("b.ruvpat", stop_patcher(box("own", "tourmask", "", 200)));
    write("tourtester.ruvpat", stop_patcher(box("next", "tourbutton", R"(, "identifier": "next")", 140) +
                                            "," + box("own", "tourmask", "", 20)));
    object *g = start("tester.ruvtour");
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(holders().size(), 1u);
    TourHolderComponent *stop = holders()[0];
    // One rectangle is for the mask without a command and one for the mask over the lock button.
    ASSERT_EQ(stop->facts()->maskRects.size(), 2u);

    object_method(g, S("dblclick"));
    ruvtest::run_loop(100);
    std::vector<TourHolderComponent *> hs = holders();
    ASSERT_EQ(hs.size(), 2u) << "the tester shows over the stop, which stays";
    // The order of holders() is not relied on: the tester is whichever of the two is not the known
    // stop.
    TourHolderComponent *tester = hs[0] == stop ? hs[1] : hs[0];
    TourFacts *f = tester->facts();
    EXPECT_EQ(f->maskRects.size(), 1u) << "the tester's own mask only";
    long handled = 0;
    object_method(g, S("updatecommand"), S("lock"), &handled);
    // "lock" was free while the stop's mask counted; with the tester in front the guide answers
    // for it again, as disabled.
    EXPECT_EQ(handled, 1) << "the stop's commands went with its masks";
    ASSERT_NE(stop_box(tester, "next"), nullptr);

    press(stop_box(tester, "next"));
    hs = holders();
    ASSERT_EQ(hs.size(), 1u) << "the stop under the tester is unloaded too";
    ASSERT_EQ(hs[0]->facts()->maskRects.size(), 1u);
    // Stop b has its mask at x 200, while those of stop a and the tester are at 20, so the
    // position tells which patcher is showing.
    EXPECT_EQ(hs[0]->facts()->maskRects[0].x, hs[0]->getCanvasRect().getX() + 200) << "stop b";
}

// Five boxes share one stop, but just "own" cuts a hole. The two lock buttons are used one after
// the other, so the view is locked or unlocked and then put back.
TEST_F(GuiTour, StopBoxesCutTheirOwnHoleRunViewCommandsAndScriptTheWindow)
{
    write("boxes.ruvtour", R"({"stops": [{"id": "b", "patcher": "b.ruvpat"}]})");
    write(
        "b.ruvpat",
        stop_patcher(box("own", "tourmask", "", 20) + "," +
                     box("pv", "tourbutton", R"(, "identifier": "pv_lock")", 80) + "," +
                     box("lessons", "tourbutton", R"(, "identifier": "meta_lessons")", 140) + "," +
                     box("unlocked", "tourbutton", R"(, "identifier": "pv_lock", "unlockedclick": 1)", 200) +
                     "," + newobj("tp", "tourpatcher", "", 0, 20)));
    object *g = start("boxes.ruvtour");
    ASSERT_NE(g, nullptr);
    TourHolderComponent *h = holders().at(0);
    TourFacts *f = h->facts();
    ASSERT_EQ(f->maskRects.size(), 1u);
    // The box stands at 20, 20 in its patcher and is 40 wide, so the hole is the canvas corner
    // plus 20 both ways, with the box's own width.
    EXPECT_EQ(f->maskRects[0].x, h->getCanvasRect().getX() + 20)
        << "a mask without command opens over itself";
    EXPECT_EQ(f->maskRects[0].y, h->getCanvasRect().getY() + 20);
    EXPECT_EQ(f->maskRects[0].width, 40);
    object *view = window_view(g);
    ASSERT_NE(view, nullptr);

    // "pv_" buttons run the view's command, by a press or, unlocked click on, by a
    // click the patcher's box listeners hear.
    const char locked = patcherview_get_locked(view);
    // The first run of the command flips the lock state.
    press(stop_box(h, "pv"));
    EXPECT_NE(patcherview_get_locked(view), locked);
    object *stop = patcherview_get_patcher(f->holderView);
    // The click is reported to the stop patcher's box listeners instead of being sent to the
    // button, which is the way an unlocked patcher would tell it. The command runs a second time
    // and brings back the first state.
    jpatcher_sendboxlisteners(reinterpret_cast<jpatcher *>(stop), S("boxmouseup"), stop_box(h, "unlocked"),
                              f->holderView);
    ruvtest::run_loop(100);
    EXPECT_EQ(patcherview_get_locked(view), locked);

    // The lessons button shows the lesson browser in the tour window's drawer.
    drawercontroller_initclass();
    internals_initclass();
    EXPECT_EQ(object_attr_getlong(view, S("patcherdraweropen")), 0);
    press(stop_box(h, "lessons"));
    ruvtest::run_loop(100);
    EXPECT_EQ(object_attr_getlong(view, S("patcherdraweropen")), 1);

    // The tour patcher scripts the tour window, not its own stop patcher.
    atom title;
    atom_setsym(&title, S("Scripted"));
    // The message goes to the object inside the box, not to the box itself.
    typedmess(jbox_get_object(stop_box(h, "tp")), S("title"), 1, &title);
    ruvtest::run_loop(100);
    auto *w = static_cast<object *>(object_method(g, S("gettourwindow")));
    // Titles are symbols, so comparing pointers is enough. The stop patcher must keep its own
    // title, which shows the message went to the window.
    EXPECT_EQ(jpatcher_get_title(w), S("Scripted"));
    EXPECT_NE(jpatcher_get_title(stop), S("Scripted"));
}

// Each of two listeners feeds its own print object through cords stored in the file. A new cord
// between two other boxes must reach both listeners.
TEST_F(GuiTour, ListenersOfTheStopReportTheCordsMadeThere)
{
    write("cords.ruvtour", R"({"stops": [{"id": "c", "patcher": "c.ruvpat"}]})");
    const std::string boxes =
        newobj("osc", "t b", R"(, "varname": "osc")", 1, 10) + "," + newobj("sink", "print", "", 0, 90) +
        "," + newobj("l1", "tourlistener", "", 1, 170) + "," + newobj("l2", "tourlistener", "", 1, 240) +
        "," + newobj("p1", "print L1", "", 0, 170) + "," + newobj("p2", "print L2", "", 0, 240);
    const std::string lines = R"({"patchline": {"source": ["l1", 0], "destination": ["p1", 0]}},
        {"patchline": {"source": ["l2", 0], "destination": ["p2", 0]}})";
    write("c.ruvpat", stop_patcher(boxes, lines));
    object *g = start("cords.ruvtour");
    ASSERT_NE(g, nullptr);
    TourHolderComponent *h = holders().at(0);
    object *p = patcherview_get_patcher(h->facts()->holderView);
    // Opened after the tour has loaded, so the cords read from the file cannot add rows to what is
    // checked.
    ConsoleCapture console;
    atom args[4];
    // The arguments are the source box, its outlet, the destination box and its inlet, with both
    // numbers counted from 0.
    atom_setobj(args, stop_box(h, "osc"));
    atom_setlong(args + 1, 0);
    atom_setobj(args + 2, stop_box(h, "sink"));
    atom_setlong(args + 3, 0);
    ASSERT_EQ(jpatcher_connect(reinterpret_cast<jpatcher *>(p), S("connect"), 4, args), 0);
    ruvtest::run_loop(100);
    // One row from each listener's print.
    EXPECT_EQ(console.texts(0),
              (std::vector<std::string>{"lineconnected osc print", "lineconnected osc print"}));
}

// Each case lists how many holders and new windows to expect. Without a usable stop entry no
// window opens; an entry whose patcher is missing still opens the window but leaves it empty;
// entries of the wrong kind are passed over.
TEST_F(GuiTour, BadDocumentsFallBackWithoutACrash)
{
    write("stop.ruvpat", stop_patcher(""));
    const struct {
        // A null text means the file is not written at all, which is the case of a tour that does
        // not exist.
        const char *name, *text;
        size_t holders;
        int windows;
        bool reported;  // the reader's own error about the file
    } cases[] = {
        {"list.ruvtour", R"([1, 2, 3])", 0, 0, false},
        {"text.ruvtour", "not a dictionary at all", 0, 0, true},
        {"nostops.ruvtour", R"({"stops": [1, "two", [3]]})", 0, 0, false},
        {"missing.ruvtour", R"({"stops": [{"id": "x", "patcher": "nothere.ruvpat"}]})", 0, 1, false},
        {"mixed.ruvtour", R"({"stops": [7, {"id": "y", "patcher": "stop.ruvpat"}]})", 1, 1, false},
        {"absent.ruvtour", nullptr, 0, 0, false},
    };
    for (const auto &c : cases) {
        if (c.text) write(c.name, c.text);
        // Taken anew for each case, so the expected number is just what this document adds.
        const int windows = desktop_windows();
        ConsoleCapture console;
        object *g = start(c.name);
        ASSERT_NE(g, nullptr) << c.name;
        EXPECT_EQ(holders().size(), c.holders) << c.name;
        EXPECT_EQ(desktop_windows(), windows + c.windows) << c.name;
        // Only text that cannot be parsed gives an error row. A valid document of the wrong shape,
        // such as a list, stays quiet.
        EXPECT_EQ(!console.texts(1).empty(), c.reported) << c.name;
        // Closes the window before the next case is counted. A guide without a window is left for
        // TearDown.
        if (auto *w = static_cast<object *>(object_method(g, S("gettourwindow")))) object_free(w);
        ruvtest::run_loop(50);
        EXPECT_TRUE(holders().empty()) << c.name;
    }
    // A size of three values keeps the default size.
    write("size.ruvtour", R"({"size": [300, 200, 100], "stops": [{"id": "s", "patcher": "stop.ruvpat"}]})");
    object *g = start("size.ruvtour");
    auto *w = static_cast<object *>(object_method(g, S("gettourwindow")));
    ASSERT_NE(w, nullptr);
    double r[4] = {0, 0, 0, 0};
    // The last two values are the width and height. Had the three-value size been used, the width
    // would be 300; the default gives 800 by 600.
    object_attr_getdouble_array(w, S("defrect"), 4, r);
    EXPECT_EQ(r[2], 800);
    EXPECT_EQ(r[3], 600);
}

// Goes through the three ways the application can open a tour: the start-up message, which obeys
// the preference, the forced one, which ignores it, and one that names the document.
TEST_F(GuiTour, TheApplicationStartsTheStartUpTourWhileThePreferenceAsks)
{
    write("ruv_startuptour.ruvtour", R"({"stops": [{"id": "s", "patcher": "stop.ruvpat"}]})");
    write("stop.ruvpat", stop_patcher(""));
    // The application object is bound to the symbol "ruv", and the messages below are sent to it.
    auto *app = static_cast<object *>(S("ruv")->thing);
    ASSERT_NE(app, nullptr);
    // Sets the preference, sends the message and returns how many holders appeared. It closes
    // their windows before returning, so every call starts without a tour.
    auto count = [&](const char *message, long pref) {
        g_ruv_startuptour = static_cast<char>(pref);
        typedmess(app, S(message), 0, nullptr);
        ruvtest::run_loop(100);
        // Counted before the windows are freed, because their holders go with them.
        const size_t n = holders().size();
        // The loop runs over a copy of the list, so freeing windows does not disturb it. This tour
        // has a single stop, so no window is met twice.
        for (TourHolderComponent *h : holders())
            if (auto *w = static_cast<object *>(object_method(h->getGuide(), S("gettourwindow"))))
                object_free(w);
        ruvtest::run_loop(50);
        return n;
    };
    EXPECT_EQ(count("startuptour", 0), 0u);
    EXPECT_EQ(count("startuptour", 1), 1u);
    EXPECT_EQ(g_ruv_startuptour, 0) << "a tour that starts turns the preference off";
    // The preference is 0 here, so the tour that appears is due to the forced message alone.
    EXPECT_EQ(count("forcestartuptour", 0), 1u);
    atom tour;
    atom_setsym(&tour, S("ruv_startuptour.ruvtour"));
    // The document is given by file name, which is looked up in the default path set by the
    // fixture.
    typedmess(app, S("showtour"), 1, &tour);
    ruvtest::run_loop(100);
    EXPECT_EQ(holders().size(), 1u);
    for (TourHolderComponent *h : holders())
        if (auto *w = static_cast<object *>(object_method(h->getGuide(), S("gettourwindow")))) object_free(w);
    // A tour that starts may have switched the preference off, so it is left at 1 for whatever
    // runs next in the process.
    g_ruv_startuptour = 1;
}

}  // namespace
