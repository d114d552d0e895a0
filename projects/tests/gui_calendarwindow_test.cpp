// The calendar window under the launcher's private X server: the patcher toolbar's
// calendar button toggles it over its window, its month grid marks the days with
// activity (pictures/calendar_window.png), a day's menu lists that day's events by kind
// and reopens the chosen file, the tabs switch between the grid and the stream (which
// lists the calendar's files from the first opening), and the window closes when its
// view is locked or goes away.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "browser/views/resultlists.h"
#include "editor/components/toolbarcalendar.h"
#include "graphics/jgraphics/jpopupmenu_internal.h"
#include "gui_display.h"
#include "objects/ui/uiboxes.h"
#include "patcher/view/patcher_component.h"
#include "patcher/view/patcher_frame.h"
#include "patcher/view/patcher_toolbar_item.h"
#include "patcher/view/popup_holder.h"
#include "pictures.h"
#include "projects/calendar_internal.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/attr.h"
#include "ruv/calendar.h"
#include "ruv/calendargrid.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jcolor.h"
#include "ruv/jmenu.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpopupmenu.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/prefs.h"
#include "ruv/recentfiles.h"
#include "ruv/symbol.h"
#include "ruv/systime.h"
#include "ruv/typedcall.h"
#include "shipped_interface.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

// The calendar windows now on the desktop, by their pop-up holders.
std::vector<JPopupHolderComponent *> popups()
{
    std::vector<JPopupHolderComponent *> found;
    auto &desktop = juce::Desktop::getInstance();
    // A holder that is hidden but not yet destroyed is left out, so the count is of windows the
    // user can see.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto *h = dynamic_cast<JPopupHolderComponent *>(desktop.getComponent(i)); h && h->isVisible())
            found.push_back(h);
    return found;
}

// Builds a single left click near the component's corner. Tests pass it straight to mouseDown, so
// neither the pointer's position nor the window stacking matters.
juce::MouseEvent press_on(juce::Component &c)
{
    const juce::Point<float> pos(4.0f, 4.0f);
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), pos,
                            juce::ModifierKeys::leftButtonModifier, 0, 0, 0, 0, 0, &c, &c, now, pos, now, 1,
                            false);
}

// Each test gets an open patcher window, work.ruvpat, with an empty calendar and no recent files.
// The calendar runs on the real clock here, so whatever is recorded falls on today.
class GuiCalendarWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        ASSERT_TRUE(ruvtest::start_shipped_editor());
        toolbarcontrols_initclass();
        loader_setready(1);
        short folder = 0;
        char file[MAX_FILENAME_CHARS];
        ASSERT_EQ(path_frompathname(RUV_SOURCE_DIR "/interfaces/themes/default.ruvtheme", &folder, file), 0);
        // The theme supplies the named colours, among them calendar_success, which is later
        // compared with a pixel.
        jcolor_loadtheme(file, folder, 0);
        recent_init();
        // The menu test expects exactly one recent file after its choice, so the list must start
        // empty.
        recent_clear();
        // Shut down, remove, then start: the calendar must let go of its events before the file
        // goes, or an earlier test's events would still be there.
        calendar_shutdown();
        fs::remove(ruvtest::settings_folder() / CALENDAR_FILENAME);
        calendar_init();
        folder_ = ruvtest::scratch_folder("calendarwindow");
        ruvtest::write_file(
            folder_ / "song.ruvpat",
            R"({"patcher": {"fileversion": 1, "rect": [40.0, 40.0, 200.0, 100.0], "boxes": [], "lines": []}})");
        // The lessons only have to exist to be recorded. The song above is a complete patcher
        // because a test opens it.
        ruvtest::write_file(folder_ / "intro.ruvlesson", "{}");
        ruvtest::write_file(folder_ / "beats.ruvlesson", "{}");
        ruvtest::write_file(folder_ / "work.ruvpat", R"({"patcher": {"fileversion": 1,
            "rect": [100.0, 100.0, 640.0, 420.0], "boxes": [], "lines": []}})");
        const short id = ruvtest::folder_id(folder_);
        ASSERT_EQ(dropload("work.ruvpat", id), 1);
        patcher = static_cast<object *>(loader_findtoplevelwindow("work.ruvpat", id));
        ASSERT_NE(patcher, nullptr);
        view = jpatcher_get_firstview(patcher);
        ASSERT_NE(view, nullptr);
        object_method(view, S("getframecomponent"), &frame);
        ASSERT_NE(frame, nullptr);
        // The window appears only as the message loop runs, and the toolbar and pop-up tests need
        // it on screen.
        ASSERT_TRUE(ruvtest::run_loop_until([this] { return frame->isShowing(); }));
    }
    void TearDown() override
    {
        // Null when SetUp stopped early or the test freed the patcher itself. The loop then runs
        // briefly so that windows can finish closing before the calendar is shut down.
        if (patcher) object_free(patcher);
        ruvtest::run_loop(100);
        calendar_shutdown();
        fs::remove(ruvtest::settings_folder() / CALENDAR_FILENAME);
    }

    void record(const char *file, const char *name, const char *type, const char *kind)
    {
        ASSERT_EQ(calendar_addevent((folder_ / file).c_str(), name, S(type), S(kind)), 0);
    }

    ToolbarCalendarComponent *button() const
    {
        // The toolbar returns a component that may lie inside the item, so this climbs through the
        // parents to the item and asks it for its control. The result is null if the command is
        // missing or its control is of another class.
        for (juce::Component *c = frame->getToolbarItemForCommand(S("calendarcontrol")); c;
             c = c->getParentComponent())
            if (auto *item = dynamic_cast<PatcherToolbarItemComponent *>(c))
                return dynamic_cast<ToolbarCalendarComponent *>(item->getControlComponent());
        return nullptr;
    }

    // The box of the class in the window's patcher.
    static object *box_of(JPopupHolderComponent *popup, const char *cls)
    {
        auto *canvas = dynamic_cast<PatcherComponent *>(popup->getPatcherComponent());
        object *p = canvas ? canvas->getPatcher() : nullptr;
        // Class names are interned symbols, so comparing pointers is enough. The result is the
        // first matching box, not the object in it; callers take that with jbox_get_object.
        for (object *b = p ? jpatcher_get_firstobject(p) : nullptr; b; b = jbox_get_nextobject(b))
            if (object_classname(jbox_get_object(b)) == S(cls)) return b;
        return nullptr;
    }

    fs::path folder_;
    object *patcher = nullptr;
    object *view = nullptr;
    PatcherFrameComponent *frame = nullptr;
};

TEST_F(GuiCalendarWindow, TheToolbarButtonTogglesTheWindowWhoseGridMarksTodaysActivity)
{
    record("song.ruvpat", "Song", "patcher", "document");
    record("intro.ruvlesson", "Intro", "lesson", "completed_lesson");
    // Found only after the events are recorded, so the window's first opening has to pick up what
    // is already in the calendar.
    ToolbarCalendarComponent *calendar = button();
    ASSERT_NE(calendar, nullptr) << "the patcher toolbar has the calendar button";
    EXPECT_EQ(calendarwindow_isshowing(view), 0);

    calendar->mouseDown(press_on(*calendar));
    EXPECT_EQ(calendarwindow_isshowing(view), 1);
    ruvtest::run_loop(700);  // the window grows in
    std::vector<JPopupHolderComponent *> shown = popups();
    ASSERT_EQ(shown.size(), 1u);
    JPopupHolderComponent *popup = shown[0];
    // At the top right of the view's window, 240 by 270.
    juce::Component *canvas = popup->getPatcherComponent();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->getWidth(), 240);
    EXPECT_EQ(canvas->getHeight(), 270);

    object *grid = box_of(popup, "calendargrid");
    ASSERT_NE(grid, nullptr);
    // The calendar window object is itself the grid's model: the grid asks it for day states and
    // menus.
    EXPECT_EQ(object_attr_getobj(jbox_get_object(grid), S("model")), calendar_detail::window_of(view));
    t_datetime now{};
    systime_datetime(&now);
    long cell = -1;
    // Six weeks of seven days, searched up to the first cell marked as today. The day also holds a
    // document, but the completed lesson decides the state.
    for (long i = 0; i < 42 && cell < 0; ++i) {
        long day = 0, state = 0, today = 0, inmonth = 0;
        calendargrid_getstate(jbox_get_object(grid), i, &day, &state, &today, &inmonth);
        if (today) {
            cell = i;
            EXPECT_EQ(state, 2) << "a day with a completed lesson";
            EXPECT_EQ(day, now.day);
        }
    }
    ASSERT_GE(cell, 0);
    const juce::Image picture = canvas->createComponentSnapshot(canvas->getLocalBounds());
    ruvtest::write_picture(picture, "calendar_window.png");
    jrgba success{};
    ASSERT_EQ(jcolor_getcolor(S("calendar_success"), &success, nullptr), 0);
    // The grid starts below a strip 30 high, and its header is as high as a cell, 240 / 7 or about
    // 34.3, so 30 + 7 * 34.3 fills the 270. Cell 19, column 5 of row 2, is sampled at x 176 and y
    // 137.
    const double cw = 240.0 / 7;
    const int x = static_cast<int>((cell % 7) * cw) + 5, y = 30 + static_cast<int>(cw + (cell / 7) * cw) + 5;
    const juce::Colour at = picture.getPixelAt(x, y);
    // The picture holds 8-bit channels, so the colour cannot match exactly; 0.02 allows about five
    // steps of 255.
    EXPECT_NEAR(at.getFloatRed(), success.red, 0.02);
    EXPECT_NEAR(at.getFloatGreen(), success.green, 0.02);
    EXPECT_NEAR(at.getFloatBlue(), success.blue, 0.02);

    // A second press closes it.
    calendar->mouseDown(press_on(*calendar));
    EXPECT_EQ(calendarwindow_isshowing(view), 0);
    // The window object is gone at once, but its pop-up leaves the desktop only as the message
    // loop runs, hence the wait below.
    EXPECT_EQ(calendar_detail::window_of(view), nullptr);
    EXPECT_TRUE(ruvtest::run_loop_until([] { return popups().empty(); }));
}

TEST_F(GuiCalendarWindow, ADaysMenuListsItsEventsByKindAndReopensTheChosenFile)
{
    // Recorded in an order that differs from the menu's, so the grouping has to come from the
    // kinds.
    record("beats.ruvlesson", "Beats", "lesson", "lesson");
    record("song.ruvpat", "Song", "patcher", "document");
    record("intro.ruvlesson", "Intro", "lesson", "completed_lesson");
    ASSERT_EQ(calendarwindow_show(view), 1);
    object *window = calendar_detail::window_of(view);
    ASSERT_NE(window, nullptr);

    t_datetime today{};
    systime_datetime(&today);
    t_jpopupmenu *menu = nullptr;
    object_method(window, S("calendarmenu"), &today, &menu);
    ASSERT_NE(menu, nullptr);
    std::string rows;
    for (juce::PopupMenu::MenuItemIterator it(*jpopupmenu_getjucemenu(menu)); it.next();) {
        const juce::PopupMenu::Item &item = it.getItem();
        if (!rows.empty()) rows += ", ";
        rows += item.isSectionHeader ? "[" + item.text.toStdString() + "]"
                                     : std::to_string(item.itemID) + " " + item.text.toStdString();
    }
    // Numbers run on across the groups and the section headers take none, so the song, alone in
    // the last group, is 3.
    EXPECT_EQ(rows, "[Completed Lessons], 1 Intro, [Lessons], 2 Beats, [Documents], 3 Song");
    // The caller owns the menu. It is gone before any choice is sent, so the window must remember
    // by itself which event each number stands for.
    jpopupmenu_destroy(menu);

    // The choice reopens the song like a recent file; a number the menu did not give
    // opens nothing.
    object_method(window, S("menuresult"), reinterpret_cast<void *>(7));
    object_method(window, S("menuresult"), reinterpret_cast<void *>(3));
    atomarray *recent = recent_getlist();
    ASSERT_NE(recent, nullptr);
    long count = 0;
    atom *av = nullptr;
    atomarray_getatoms(recent, &count, &av);
    // Exactly one, so the song was added and the unknown number 7 added nothing.
    ASSERT_EQ(count, 1);
    EXPECT_EQ(fs::path(atom_getsym(av)->name).filename(), "song.ruvpat");
    // The list is the caller's to free, and only after the file name has been read from its atoms.
    object_free(recent);
    short folder = ruvtest::folder_id(folder_);
    auto *song = static_cast<object *>(loader_findtoplevelwindow("song.ruvpat", folder));
    EXPECT_NE(song, nullptr) << "the song is open again";
    // The song's window belongs to no fixture member, so it is closed here.
    if (song) object_free(song);
    // A day without events has no menu.
    t_datetime empty{2011, 3, 4, 0, 0, 0, 0};
    // Starts as a value that is not null, so the check proves that the window writes null for an
    // empty day. The state below starts at 9 for the same reason.
    menu = reinterpret_cast<t_jpopupmenu *>(1);
    object_method(window, S("calendarmenu"), &empty, &menu);
    EXPECT_EQ(menu, nullptr);
    long state = 9;
    object_method(window, S("getdaystate"), reinterpret_cast<void *>(2011), reinterpret_cast<void *>(3),
                  reinterpret_cast<void *>(4), &state);
    EXPECT_EQ(state, 0);
    // A call while the window is open answers 0, where the first call answered 1.
    EXPECT_EQ(calendarwindow_show(view), 0);
}

TEST_F(GuiCalendarWindow, TheTabsSwitchGridAndStreamAndLockingTheViewClosesTheWindow)
{
    record("work.ruvpat", "work", "JSON", "patcher");
    ASSERT_EQ(calendarwindow_show(view), 1);
    object *window = calendar_detail::window_of(view);
    ASSERT_NE(window, nullptr);
    ruvtest::run_loop(100);
    JPopupHolderComponent *popup = popups().at(0);
    object *grid = box_of(popup, "calendargrid");
    ASSERT_NE(grid, nullptr);
    // Both tabs are boxes of the same class, so only their position tells them apart; the order in
    // the patcher is not relied on.
    std::vector<object *> tabs;
    auto *canvas = dynamic_cast<PatcherComponent *>(popup->getPatcherComponent());
    for (object *b = jpatcher_get_firstobject(canvas->getPatcher()); b; b = jbox_get_nextobject(b))
        if (object_classname(jbox_get_object(b)) == S("clickscreen")) tabs.push_back(b);
    ASSERT_EQ(tabs.size(), 2u);
    // The grid's tab on the left, the stream's on the right.
    std::sort(tabs.begin(), tabs.end(), [](object *a, object *b) {
        rect ra{}, rb{};
        jbox_get_patching_rect(a, &ra);
        jbox_get_patching_rect(b, &rb);
        return ra.x < rb.x;
    });
    using Press = void (*)(object *, object *, object *, pt, long);
    // The point is passed by value as a struct, so the method is called through its real
    // signature.
    auto press = reinterpret_cast<Press>(zgetfn(window, S("clickscreen_mousedown")));
    ASSERT_NE(press, nullptr);
    // Stream, stream again, then grid: a second press on the tab already chosen must leave the
    // grid hidden, not toggle it back.
    const struct {
        size_t tab;
        char gridhidden;
    } presses[] = {{1, 1}, {1, 1}, {0, 0}};
    for (const auto &p : presses) {
        press(window, jbox_get_object(tabs[p.tab]), nullptr, pt{10, 10}, 0);
        EXPECT_EQ(object_attr_getchar(grid, S("hidden")), p.gridhidden) << p.tab;
    }

    // The stream shows the files recorded before the window first opened.
    object *stream = box_of(popup, "calendarstream");
    ASSERT_NE(stream, nullptr);
    // Counts the entries under the first group of the stream's tree, and gives 0 while there is no
    // tree or no group.
    auto entries = [stream] {
        juce::TreeView *tree = calendarstream_treeview(jbox_get_object(stream));
        juce::TreeViewItem *root = tree ? tree->getRootItem() : nullptr;
        return root && root->getNumSubItems() > 0 ? root->getSubItem(0)->getNumSubItems() : 0;
    };
    EXPECT_EQ(entries(), 1);

    // Locked and unlocked again, so the view ends as it began and the window can be opened once
    // more below.
    object_attr_setlong(view, S("locked"), 1);
    object_attr_setlong(view, S("locked"), 0);
    EXPECT_EQ(calendarwindow_isshowing(view), 0) << "a change of the lock closes it";
    ASSERT_EQ(calendarwindow_show(view), 1);
    object_free(patcher);  // the view goes with its patcher
    // Cleared so that TearDown does not free the patcher a second time.
    patcher = nullptr;
    EXPECT_EQ(calendarwindow_isshowing(view), 0);
    ruvtest::run_loop(100);
}

}  // namespace
