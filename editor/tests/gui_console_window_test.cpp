// The console window controller under the private X server: a side-bar controller's
// commands, search rows laid out over the list and turned into filters, the value
// menus from the console's tables, saving as text, the preferences' limits; and the
// one standalone window with its title, place, move and close.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/shell/appobject.h"
#include "console_capture.h"
#include "console_support.h"
#include "editor/console/eventviewercomponent.h"
#include "editor/console/eventviewermodel.h"
#include "editor/console/ruvviewerbox.h"
#include "editor/console/ruvwindowcontroller.h"
#include "editor/console/searchrow_internal.h"
#include "gui_display.h"
#include "objects/ui/uiboxes.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

using namespace consoletest;
namespace fs = std::filesystem;

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

// A null box gives -1 in every field, which no expected rectangle in these tests contains, so a
// missing box fails the comparison instead of crashing.
rect rect_of(object *box)
{
    rect r{-1, -1, -1, -1};
    if (box) jbox_get_rect_for_sym(box, S("patching_rect"), &r);
    return r;
}

// A missing label or text reads as "(none)", which shows up in the failure message.
std::string text_of(object *label)
{
    symbol *s = label ? object_attr_getsym(label, S("text")) : nullptr;
    return s ? s->name : "(none)";
}

// The criterion and value labels end with this suffix; the "is" label between them does not.
const std::string kArrow = "  \xe2\x96\xbe";

// The preferences file as a test found it (its text, or none).
std::optional<std::string> preferences_file(fs::path *where)
{
    // There are two kinds of empty result. If the path cannot be made, the output path stays
    // untouched; if the path is known but the file cannot be opened, the path is set. TearDown
    // uses the difference to decide whether there is a file to remove.
    short folder = 0;
    char full[MAX_PATH_CHARS];
    if (preferences_path("", 1, &folder) != 0 ||
        path_toabsolutesystempath(folder, "ruvpreferences.ruvpref", full))
        return std::nullopt;
    *where = full;
    std::ifstream in(*where, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The console, its preferences and the start-up flag are shared by the whole process. SetUp
// therefore empties the console, closes a standalone window left from before and records the
// settings, and TearDown puts them back. Tests of the side bar call sidebar() first, since box,
// model and controller are null until then.
class GuiConsoleWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        jpatcher_api_init();
        ruvviewerbox_initclass();
        editorboxes_initclass();
        appobject_init();
        ruvwindowcontroller_initclass();
        run_all();
        // Messages left by earlier tests would spoil the row counts, so the console is cleared,
        // and the loop is run on both sides of that so that queued work is done.
        object_method(ruvwindow_get(), S("clear"));
        run_all();
        close_standalone();
        // The tests set the console's preferences and its start-up flag, and moving the
        // window saves the preferences: the next test (and the programs it runs) finds
        // them as they were.
        file = preferences_file(&file_path);
        startupwind = g_ruv_startupwind;
        // The values are copied into vectors because the array that preferences_getatoms hands out
        // belongs to the caller and is freed in the same pass.
        for (const char *name : kSetPreferences) {
            long ac = 0;
            atom *av = nullptr;
            preferences_getatoms(S(name), &ac, &av);
            saved.emplace_back(name, std::vector<atom>(av, av + ac));
            sysmem_freeptr(av);
        }
    }
    void TearDown() override
    {
        // The controller goes before the patchers in made, because its search rows may still refer
        // to them as filter values.
        if (controller) object_free(controller);
        for (object *o : made) object_free(o);
        // After a skipped SetUp nothing was recorded, so there is nothing to restore.
        if (!ruvtest::has_display()) return;
        close_standalone();
        for (auto &[name, value] : saved)
            preferences_setatoms(S(name), static_cast<long>(value.size()), value.data());
        g_ruv_startupwind = startupwind;
        run_all();
        // The file is put back last, after the loop has run, so that a save set off by restoring
        // the preferences cannot overwrite it. A file that did not exist before is removed, and
        // the error code keeps a missing one from throwing.
        std::error_code ec;
        if (file)
            std::ofstream(file_path, std::ios::binary | std::ios::trunc) << *file;
        else if (!file_path.empty())
            fs::remove(file_path, ec);
    }
    // A side-bar controller shown in its view, the view 400 wide and 300 high.
    void sidebar()
    {
        // The argument 1 asks for the side-bar kind, which ruvwindowcontroller_getstandalone()
        // does not report.
        controller = ruvwindowcontroller_new(1);
        ASSERT_NE(controller, nullptr);
        object *view = ruvwindowcontroller_vis(controller);
        ASSERT_NE(view, nullptr);
        // The side bar would size the view.
        juce::Component *canvas = nullptr;
        object_method(view, S("patchercomponent"), &canvas);
        ASSERT_NE(canvas, nullptr);
        canvas->setSize(400, 300);
        // The controller is told of the new size by hand, so that the list box takes the 400 by
        // 300 that the layout checks count on.
        ruvwindowcontroller_resized(controller);
        box = ruvwindowcontroller_getviewerbox(controller);
        ASSERT_NE(box, nullptr);
        model = ruvviewerbox_getmodel(box);
        ASSERT_NE(model, nullptr);
    }
    // The result starts at 0, so a command that sets none reads as 0.
    long run(const char *command)
    {
        atom result;
        atom_setlong(&result, 0);
        object_method_typed(controller, S(command), 0, nullptr, &result);
        return static_cast<long>(atom_getlong(&result));
    }
    // Asks as a menu would, without running the command. The answer is the method's return value;
    // what it writes to handled is ignored.
    long enabled(const char *command)
    {
        long handled = 0;
        return reinterpret_cast<long>(object_method(controller, S("updatecommand"), S(command), &handled));
    }
    // The texts of the rows that pass the current filters, in list order, so one comparison checks
    // content, order and count.
    std::vector<std::string> shown()
    {
        std::vector<std::string> out;
        for (int i = 0; i < model->getNumShown(); ++i) out.push_back(postrow_gettext(model->getRow(i)));
        return out;
    }
    // Looks the row up afresh on each call: after an insertion or deletion the same index can mean
    // another row, so a test that follows one row keeps its pointer. Gives null past the last row.
    t_searchrow *row(long i)
    {
        t_searchrow **rows = nullptr;
        const long n = ruvwindowcontroller_getsearchrows(controller, &rows);
        return i < n ? rows[i] : nullptr;
    }
    // The name doubles as the title, so it can be found in the menu texts. The patcher goes on the
    // made list and is freed by TearDown, not by the test.
    object *patcher_named(const char *name)
    {
        dictionary *d = dictionary_sprintf("@name %s @title %s", name, name);
        atom a;
        atom_setobj(&a, d);
        auto *p = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
        object_free(d);
        made.push_back(p);
        return p;
    }

    object *controller = nullptr;
    // box and model are taken from the controller in sidebar(); the tests do not free them.
    object *box = nullptr;
    RuvWindowEventViewerModel *model = nullptr;
    std::vector<object *> made;
    // The preferences that SetUp records and TearDown restores. A test that sets another one must
    // add it here, or its value stays for the tests that follow.
    static constexpr const char *kSetPreferences[] = {"ruvwindow_rect", "ruvwindow_queuesize",
                                                      "ruvwindow_dequeuesize", "ruvwindow_fontsize",
                                                      "ruvatstartup"};
    std::vector<std::pair<const char *, std::vector<atom>>> saved;
    char startupwind = 0;
    // Empty when no preferences file could be read, which makes TearDown remove the one a test has
    // caused to be written.
    std::optional<std::string> file;
    fs::path file_path;
};

}  // namespace

TEST_F(GuiConsoleWindow, ASideBarConsoleIsTitledInLowerCaseAndLeavesTheStoredPlaceAlone)
{
    double before[4] = {};
    long ac = 0;
    atom *av = nullptr;
    // The stored place is read before the controller exists, to compare with the reading
    // afterwards. The expected numbers also show that no earlier test has left a moved window
    // behind.
    preferences_getatoms(S("ruvwindow_rect"), &ac, &av);
    ASSERT_EQ(ac, 4);
    for (int i = 0; i < 4; ++i) before[i] = atom_getfloat(av + i);
    sysmem_freeptr(av);
    EXPECT_EQ(std::vector<double>(before, before + 4), (std::vector<double>{730, 100, 575, 480}));

    sidebar();
    object *patcher = ruvwindowcontroller_getpatcher(controller);
    EXPECT_EQ(object_attr_getsym(patcher, S("title")), S("ruv console"));
    EXPECT_EQ(object_attr_getlong(patcher, S("locked")), 1);
    EXPECT_EQ(object_attr_getsym(patcher, S("toolbarid")), S("sidebarruvwindow"));
    const rect r = rect_of(box);
    // With no search rows the list fills the whole view from the top.
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.width, 400);
    EXPECT_EQ(r.height, 300);
    preferences_getatoms(S("ruvwindow_rect"), &ac, &av);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(atom_getfloat(av + i), before[i]);
    sysmem_freeptr(av);
    EXPECT_EQ(ruvwindowcontroller_getstandalone(), nullptr);
}

TEST_F(GuiConsoleWindow, CommandsActOnTheSelectedRowsAndTickTheirToggles)
{
    sidebar();
    // The error and the warning carry this source and the plain post has none, which the selection
    // by referent further down tells apart.
    Source *source = new_source();
    object_error(&source->ob, "an error");
    post("a post");
    object_warn(&source->ob, "a warning");
    run_all();
    ASSERT_EQ(shown().size(), 3u);

    EXPECT_EQ(enabled("copy"), 0) << "nothing selected";
    EXPECT_EQ(enabled("selectall"), 1);
    run("selectall");
    EXPECT_EQ(ruvviewerbox_numselectedrows(box), 3);
    EXPECT_EQ(enabled("copy"), 1);
    EXPECT_EQ(enabled("reveal"), 0) << "more than one row";

    EXPECT_EQ(enabled("showonlyerrors"), 1);
    run("showonlyerrors");
    // The warning is hidden along with the post: only the error counts. Running the command again
    // brings the three rows back.
    EXPECT_EQ(shown(), std::vector<std::string>{"an error"});
    run("showonlyerrors");
    EXPECT_EQ(shown().size(), 3u);

    // This toggle starts switched on, unlike the time stamps, so the first run turns it off.
    EXPECT_EQ(object_attr_getlong(controller, S("now")), 1);
    run("now");
    EXPECT_EQ(object_attr_getlong(controller, S("now")), 0);
    run("showtimestamps");
    EXPECT_TRUE(model->showTimes);
    run("showtimestamps");
    EXPECT_FALSE(model->showTimes);

    // Deleting the selected rows removes them from the console.
    ruvviewerbox_selectbyreferent(box, &source->ob);
    // Two of the three messages came from the source; the plain post is not selected and so
    // outlives the deletion.
    EXPECT_EQ(ruvviewerbox_numselectedrows(box), 2);
    run("clr");
    run_all();
    EXPECT_EQ(shown(), std::vector<std::string>{"a post"});
    // Counts what the console itself holds, not what the list shows, so the rows were removed and
    // not just filtered out.
    EXPECT_EQ(ruvwindow_getsize(ruvwindow_get()), 1);
    run("ruvclearall");
    run_all();
    EXPECT_TRUE(shown().empty());
    object_free(source);
}

TEST_F(GuiConsoleWindow, SearchRowsStackOverTheListAndMoveUpWhenOneGoes)
{
    sidebar();
    run("addsearchrow");
    run("addsearchrow");
    ASSERT_NE(row(1), nullptr);
    // Each search row takes 30 pixels, so two push the list down to 60 and leave it 300 - 60 =
    // 240.
    EXPECT_EQ(rect_of(box).y, 60) << "the list starts below the rows";
    EXPECT_EQ(rect_of(box).height, 240);

    // The second row's band, 30 pixels down, its parts side by side across the width.
    auto part = [&](const char *name) { return rect_of(searchrow_getbox(row(1), S(name))); };
    const rect bg = part("background"), crit = part("criterion"), is = part("is"), value = part("value"),
               minus = part("minus"), plus = part("plus");
    EXPECT_EQ(std::vector<double>({bg.x, bg.y, bg.width, bg.height}), (std::vector<double>{0, 30, 400, 30}));
    // Each label has a screen box lying over it with the same extent. The mouse releases further
    // down go to such screen boxes, so one out of line would miss its label.
    const rect screen = part("criterion_screen"), vscreen = part("value_screen");
    EXPECT_EQ(std::vector<double>({crit.x, crit.y, crit.width, crit.height}),
              (std::vector<double>{screen.x, screen.y, screen.width, screen.height}));
    EXPECT_EQ(std::vector<double>({value.x, value.width}), (std::vector<double>{vscreen.x, vscreen.width}));
    EXPECT_EQ(crit.x, 5);
    // 4 pixels below the top of the band, which starts at 30.
    EXPECT_EQ(crit.y, 34);
    EXPECT_EQ(crit.height, 20);
    EXPECT_GE(crit.width, 50);
    EXPECT_LE(crit.width, 150);
    // The parts follow each other: with a criterion 100 wide, "is" starts at 110, the value at 127
    // and ends at 227, and the minus is at 231 or beyond.
    EXPECT_EQ(is.x, crit.x + crit.width + 5);
    EXPECT_EQ(is.width, 12);
    EXPECT_EQ(value.x, is.x + 12 + 5);
    EXPECT_EQ(value.width, crit.width);
    EXPECT_GE(minus.x, value.x + value.width + 4);
    // 8 above, 14 high and 8 below fill the band of 30, so the button is centred in it.
    EXPECT_EQ(std::vector<double>({minus.y, minus.width, minus.height}), (std::vector<double>{38, 14, 14}));
    EXPECT_EQ(plus.x, minus.x + 14 + 8);
    // Leaves the same 5 pixels at the right edge as the criterion has at the left.
    EXPECT_LE(plus.x + plus.width, 395);
    // A row has its separator line along its foot only where the line box class exists,
    // as it does once a test before this one in the same process has loaded the widgets.
    // The line is drawn along the box's top; the widgets' line box is never less than 5
    // high.
    if (class_findbyname(S("box"), S("vell.line"))) {
        // The band runs from 30 to 60, so the line sits on its last pixel row, 59.
        const rect line = part("separator");
        EXPECT_EQ(std::vector<double>({line.x, line.y, line.width}), (std::vector<double>{0, 59, 400}));
        EXPECT_GE(line.height, 1);
        EXPECT_LE(line.height, 5);
    } else {
        EXPECT_EQ(searchrow_getbox(row(1), S("separator")), nullptr) << "no line box class here";
    }
    // A new row starts as Class is Any, which lets every message through.
    EXPECT_EQ(text_of(searchrow_getbox(row(0), S("criterion"))), "Class" + kArrow);
    EXPECT_EQ(text_of(searchrow_getbox(row(0), S("value"))), "Any" + kArrow);
    EXPECT_EQ(text_of(searchrow_getbox(row(0), S("is"))), "is");

    // The plus screen adds a row below its own; the minus screen removes its row later.
    using Release = void (*)(object *, object *, pt, long);
    // The handler takes a point by value, so it is fetched with zgetfn and called through a
    // pointer of its exact type instead of through object_method.
    auto release = [&](t_searchrow *r, const char *screen) {
        object *box = searchrow_getbox(r, S(screen));
        ASSERT_NE(box, nullptr) << screen;
        reinterpret_cast<Release>(zgetfn(box, S("mouseup")))(box, ruvwindowcontroller_getview(controller),
                                                             pt{2, 2}, 0);
    };
    t_searchrow *first = row(0);
    release(first, "plus_screen");
    // Passing null for the array asks only for the count.
    ASSERT_EQ(ruvwindowcontroller_getsearchrows(controller, nullptr), 3);
    EXPECT_EQ(row(0), first) << "the new row goes below";
    t_searchrow *added = row(1);
    release(added, "minus_screen");
    // The screen box belongs to the row it removes, so the row must outlive its own mouse handler.
    // The deletion waits for the loop, which run_all() turns.
    EXPECT_EQ(ruvwindowcontroller_getsearchrows(controller, nullptr), 3) << "not while the press is handled";
    run_all();
    ASSERT_EQ(ruvwindowcontroller_getsearchrows(controller, nullptr), 2);
    // added may point to a freed row by now; it is compared but not read.
    EXPECT_NE(row(1), added);

    // Fetched before the deletion, because afterwards its row is row(0). Its y goes from 38 to 8.
    object *second_minus = searchrow_getbox(row(1), S("minus"));
    // Sent straight to the controller the deletion happens at once, with no turn of the loop,
    // unlike the one from the minus screen.
    object_method(controller, S("deletesearchrow"), row(0));
    ASSERT_EQ(ruvwindowcontroller_getsearchrows(controller, nullptr), 1);
    EXPECT_EQ(rect_of(second_minus).y, 8) << "the row below moved up by 30";
    EXPECT_EQ(rect_of(box).y, 30);
}

TEST_F(GuiConsoleWindow, RowsOfOneCriterionAreAlternativesAndCriteriaAllHold)
{
    sidebar();
    object *bar = patcher_named("bar");
    object *other = patcher_named("other");
    object *label = newobject_sprintf(bar, "@ruvclass comment");
    object *panel = newobject_sprintf(bar, "@ruvclass panel");
    object *far = newobject_sprintf(other, "@ruvclass comment");
    // Two comments, a panel and a post without an object, over two patchers, so that each filter
    // below leaves a different set of rows.
    object_post(label, "label in bar");
    object_post(panel, "panel in bar");
    object_post(far, "label elsewhere");
    post("no object");
    run_all();
    ASSERT_EQ(shown().size(), 4u);

    run("addsearchrow");
    EXPECT_EQ(shown().size(), 4u) << "Class is Any changes nothing";
    std::vector<std::string> items;
    std::vector<atom> list;
    // list has no entry for "Any", so items[i] goes with list[i - 1].
    searchrow_valuemenu(row(0), nullptr, items, list);
    ASSERT_GE(items.size(), 3u);
    EXPECT_EQ(items[0], "Any");
    // Choices count from 1 with "Any" as the first, hence i + 1. A class at items[2] is picked as
    // choice 3 and takes its value from list[1]. The menu is read again on each call, so the index
    // fits the current entries.
    auto choose_class = [&](t_searchrow *r, const char *name) {
        searchrow_valuemenu(r, nullptr, items, list);
        for (size_t i = 1; i < items.size(); ++i)
            if (items[i] == name) searchrow_choosevalue(r, static_cast<long>(i + 1), nullptr, list);
    };
    choose_class(row(0), "comment");
    EXPECT_EQ(shown(), (std::vector<std::string>{"label in bar", "label elsewhere"}));
    object_method(controller, S("insertsearchrow"), row(0));
    choose_class(row(1), "panel");
    // Two Class rows add up: two comments and one panel. The post without an object matches
    // neither.
    EXPECT_EQ(shown().size(), 3u) << "comment or panel";

    object_method(controller, S("insertsearchrow"), row(1));
    searchrow_choosecriterion(row(2), SEARCHROW_PATCHER);
    atom v;
    searchrow_getvalue(row(2), &v);
    // -1 is the value that stands for Any, so changing the criterion drops the old value.
    EXPECT_EQ(atom_getlong(&v), -1) << "a new criterion starts at Any";
    searchrow_valuemenu(row(2), nullptr, items, list);
    // The patcher is found by its object and not by its menu text, which may carry more than the
    // name.
    for (size_t i = 1; i < items.size(); ++i)
        if (atom_getobj(&list[i - 1]) == bar)
            searchrow_choosevalue(row(2), static_cast<long>(i + 1), nullptr, list);
    // (comment or panel) and in bar: the comment in the other patcher drops out.
    EXPECT_EQ(shown(), (std::vector<std::string>{"label in bar", "panel in bar"}));

    // "this patcher" follows the active patcher.
    searchrow_valuemenu(row(2), other, items, list);
    // Given an active patcher, the menu offers it right after "Any", so it is choice 2 in the call
    // below.
    ASSERT_GE(items.size(), 2u);
    EXPECT_NE(items[1].find("(this patcher)"), std::string::npos) << items[1];
    searchrow_choosevalue(row(2), 2, other, list);
    // The row now follows whichever patcher is active instead of holding on to this one.
    EXPECT_EQ(searchrow_follows(row(2)), 1);
    EXPECT_EQ(shown(), std::vector<std::string>{"label elsewhere"});
    ruvwindowcontroller_updateactivepatcher(controller, bar);
    // With bar active the filter gives the same two rows as when bar was chosen by hand.
    EXPECT_EQ(shown().size(), 2u) << "the row took the new active patcher";

    // Filtering by an object replaces every row.
    ruvwindowcontroller_filterbyobject(controller, panel);
    // The two Class rows and the Patcher row are gone, and a single Object row stands in their
    // place.
    EXPECT_EQ(ruvwindowcontroller_getsearchrows(controller, nullptr), 1);
    EXPECT_EQ(text_of(searchrow_getbox(row(0), S("criterion"))), "Object" + kArrow);
    EXPECT_EQ(shown(), std::vector<std::string>{"panel in bar"});
    searchrow_valuemenu(row(0), nullptr, items, list);
    // An object's entry names its patcher too, which keeps equal objects in different patchers
    // apart.
    EXPECT_NE(std::find(items.begin(), items.end(), "panel (in bar)"), items.end());
}

TEST_F(GuiConsoleWindow, SavingWritesTheShownRowsOrAnErrorAndNoPartialFile)
{
    sidebar();
    post("caf\xc3\xa9 \xe2\x86\x92 ok");
    post("second");
    run_all();
    const fs::path folder = fs::path(getenv("HOME")) / "saved";
    fs::create_directories(folder);
    short path = 0;
    ASSERT_EQ(path_frompathname(folder.c_str(), &path, nullptr), 0);
    // 0 means success. The folder goes in as its short path id, cast to pointer size for the
    // untyped call.
    EXPECT_EQ(reinterpret_cast<long>(
                  object_method(controller, S("saveto"), "console.txt", reinterpret_cast<void *>(path))),
              0);
    std::ifstream in(folder / "console.txt");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // One line per row, each ended by a newline, the last included, with the UTF-8 bytes
    // unchanged.
    EXPECT_EQ(text, "caf\xc3\xa9 \xe2\x86\x92 ok\nsecond\n");

    // The finished file cannot take the target's place: a folder has its name.
    fs::create_directories(folder / "other.txt" / "inside");
    // The capture starts after the save that worked, so it sees only what the failing one reports.
    ConsoleCapture capture;
    EXPECT_NE(reinterpret_cast<long>(
                  object_method(controller, S("saveto"), "other.txt", reinterpret_cast<void *>(path))),
              0);
    EXPECT_EQ(capture.texts(1).size(), 1u) << "a failed save says so once";
    // The folder in the way, with its content, must survive the failed save.
    EXPECT_TRUE(fs::is_directory(folder / "other.txt" / "inside"));
    std::vector<std::string> left;
    for (const auto &e : fs::directory_iterator(folder)) left.push_back(e.path().filename().string());
    // A directory iterator gives no fixed order, so the names are sorted before the comparison.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"console.txt", "other.txt"})) << "no partial file is left";
}

TEST_F(GuiConsoleWindow, PreferencesOutsideTheirLimitsAreRefused)
{
    struct Case {
        const char *name;
        std::vector<double> value;
        bool taken;
    };
    // For each preference a refused value comes before an accepted one, so the refusal is tested
    // against the value stored from before. For the place, a width of 50 is refused and 300 by 200
    // is taken.
    const Case cases[] = {
        {"ruvwindow_queuesize", {9999}, false},       {"ruvwindow_queuesize", {20000}, true},
        {"ruvwindow_dequeuesize", {127}, false},      {"ruvwindow_dequeuesize", {256}, true},
        {"ruvwindow_fontsize", {0}, false},           {"ruvwindow_fontsize", {14}, true},
        {"ruvwindow_rect", {10, 10, 50, 300}, false}, {"ruvwindow_rect", {10, 10, 300, 200}, true},
    };
    for (const Case &c : cases) {
        std::vector<atom> av(c.value.size());
        for (size_t i = 0; i < av.size(); ++i) atom_setfloat(&av[i], c.value[i]);
        // The single numbers go in as integer atoms; the four of the rectangle stay floats.
        if (av.size() == 1) atom_setlong(&av[0], static_cast<long>(c.value[0]));
        EXPECT_EQ(preferences_setatoms(S(c.name), static_cast<long>(av.size()), av.data()) == 0, c.taken)
            << c.name;
        long n = 0;
        atom *got = nullptr;
        preferences_getatoms(S(c.name), &n, &got);
        ASSERT_EQ(n, static_cast<long>(c.value.size())) << c.name;
        // Compares the last number stored with the one offered: equal if it was taken, different
        // if the old value stayed. A refused case therefore needs a last number unlike the stored
        // one, or the check fails.
        EXPECT_EQ(atom_getfloat(got + n - 1) == c.value.back(), c.taken) << c.name;
        sysmem_freeptr(got);
    }
    // The 20000 accepted in the table must have reached the live console, not just the
    // preferences.
    EXPECT_EQ(ruvwindow_getqueuesize(), 20000) << "the running queue was resized at once";
    symbol *null_name = nullptr;
    EXPECT_NE(preferences_setsym(S("ruvwindow_fontname"), null_name), 0);
}

// ---- the standalone window -----------------------------------------------------------------

namespace {

// Goes from the view to its window object and on to the JUCE component, through out arguments. The
// result stays null when the view has no window.
juce::Component *window_of(object *view)
{
    object *wind = nullptr;
    object_method(view, S("getwind"), &wind);
    juce::Component *c = nullptr;
    if (wind) object_method(wind, S("getcomponent"), &c);
    return c;
}

}  // namespace

TEST_F(GuiConsoleWindow, TheStandaloneConsoleIsOneWindowThatRemembersItsPlace)
{
    atom place[4];
    // Set before the window opens, so the start does not depend on the stored place and the sums
    // after the move come out exactly.
    for (int i = 0; i < 4; ++i) atom_setfloat(place + i, std::vector<double>{100, 100, 575, 480}[i]);
    ASSERT_EQ(preferences_setatoms(S("ruvwindow_rect"), 4, place), 0);
    ruvwindowcontroller_showstandalone();
    object *standalone = ruvwindowcontroller_getstandalone();
    ASSERT_NE(standalone, nullptr);
    object *view = ruvwindowcontroller_getview(standalone);
    ASSERT_NE(view, nullptr);
    juce::Component *window = window_of(view);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return window->isShowing(); }));
    EXPECT_EQ(window->getName(), "Ruv Console");
    double r[4];
    object_attr_getdouble_array(view, S("rect"), 4, r);
    EXPECT_EQ(std::vector<double>(r, r + 4), (std::vector<double>{100, 100, 575, 480}));
    // Opening the window raises the start-up flag, and closing it further down lowers it again.
    EXPECT_EQ(g_ruv_startupwind, 1);

    ruvwindowcontroller_showstandalone();
    EXPECT_EQ(ruvwindowcontroller_getstandalone(), standalone) << "one standalone console";
    EXPECT_EQ(ruvwindowcontroller_getview(standalone), view);

    // A move is kept half a second after the last one.
    window->setTopLeftPosition(window->getX() + 40, window->getY() + 30);
    // Longer than the half second of delay, so the save has happened when the preference is read.
    ruvtest::run_loop(700);
    long ac = 0;
    atom *av = nullptr;
    preferences_getatoms(S("ruvwindow_rect"), &ac, &av);
    ASSERT_EQ(ac, 4);
    object_attr_getdouble_array(view, S("rect"), 4, r);
    EXPECT_EQ(atom_getfloat(av), r[0]);
    // 100 + 40. The line before checks that the view reports the same place as was stored.
    EXPECT_EQ(atom_getfloat(av), 140);
    sysmem_freeptr(av);

    // Closing it clears the start-up flag, without a question; the next one opens where
    // it was.
    object *wind = nullptr;
    object_method(view, S("getwind"), &wind);
    ASSERT_NE(wind, nullptr);
    object_method(wind, S("close"));
    // The close may finish in a later turn of the loop, so the test waits until the controller is
    // gone before it reads the flag.
    ruvtest::run_loop_until([] { return ruvwindowcontroller_getstandalone() == nullptr; });
    EXPECT_EQ(ruvwindowcontroller_getstandalone(), nullptr);
    EXPECT_EQ(g_ruv_startupwind, 0);
    ruvwindowcontroller_showstandalone();
    standalone = ruvwindowcontroller_getstandalone();
    ASSERT_NE(standalone, nullptr);
    object_attr_getdouble_array(ruvwindowcontroller_getview(standalone), S("rect"), 4, r);
    // The new window takes the saved place, 100 + 40 and 100 + 30, and not the one set at the
    // start.
    EXPECT_EQ(r[0], 140);
    EXPECT_EQ(r[1], 130);

    // A search row over the list, with the shipped icons, as a picture.
    const fs::path icons = fs::path(getenv("RUV_TEST_HOME")) / "share" / "ruv" / "icons";
    // The icons are copied into the test's own home before the box classes are set up again.
    // Overwriting lets the test run repeatedly in the same home.
    fs::create_directories(icons);
    for (const char *icon : {"minus.svg", "plus.svg"})
        fs::copy_file(fs::path(RUV_SOURCE_DIR) / "app" / "resources" / "icons" / icon, icons / icon,
                      fs::copy_options::overwrite_existing);
    editorboxes_initclass();
    post("a row under the search row");
    run_all();
    // From here run() and row() act on the standalone console.
    controller = standalone;  // freed at the end of the test
    run("addsearchrow");
    juce::Component *content = window_of(ruvwindowcontroller_getview(standalone));
    ASSERT_NE(content, nullptr);
    ruvtest::run_loop(200);
    juce::Image image(juce::Image::ARGB, content->getWidth(), content->getHeight(), true);
    {
        // The inner scope ends the Graphics object before the image is written to disk.
        juce::Graphics g(image);
        content->paintEntireComponent(g, true);
    }
    ruvtest::write_picture(image, "console_search_row.png");
    // The picture is for looking at and is not compared; the test itself checks only that the row
    // has its minus box.
    object *minus = searchrow_getbox(row(0), S("minus"));
    ASSERT_NE(minus, nullptr);
}

namespace {

// The sum of the three channels, from 0 for black to 765 for white.
int lightness(juce::Colour c)
{
    return c.getRed() + c.getGreen() + c.getBlue();
}

// The pixel rows of an image, right of fromX, that hold ink clearly darker than the
// background at its top-left corner, grouped into runs: one run per line of text.
std::vector<std::pair<int, int>> ink_runs(const juce::Image &image, int fromX)
{
    // On white, 765, a pixel counts as ink below 565, so a light grey of 200 per channel, 600,
    // does not. This assumes that the corner pixel is background.
    const int bg = lightness(image.getPixelAt(0, 0));
    // Each pair holds the first and last pixel row of a run, both included. Ink on rows 3, 4, 5
    // and 9 gives {3, 5} and {9, 9}.
    std::vector<std::pair<int, int>> runs;
    for (int y = 0; y < image.getHeight(); ++y) {
        bool ink = false;
        // One dark pixel is enough for the row, so the scan stops there.
        for (int x = fromX; x < image.getWidth() && !ink; ++x)
            ink = lightness(image.getPixelAt(x, y)) < bg - 200;
        if (!ink) continue;
        if (!runs.empty() && runs.back().second == y - 1)
            runs.back().second = y;
        else
            runs.push_back({y, y});
    }
    return runs;
}

}  // namespace

TEST_F(GuiConsoleWindow, AWrappedRowIsAsHighAsItsLinesAndShowsThemAll)
{
    sidebar();
    Source *source = new_source();
    const std::string words = "a long message that cannot fit on one line of a narrow console list";
    // Before and after the list has rows enough for a scroll bar, which narrows its rows.
    for (int rows : {0, 60}) {
        // The rows of the first pass stay in the console, so the second adds its fillers and the
        // message after them.
        for (int i = 0; i < rows; ++i) post("filler");
        object_post(&source->ob, "%s", words.c_str());
        run_all();
        EventViewerComponent *list = ruvviewerbox_getcomponent(box);
        ASSERT_NE(list, nullptr);
        // Narrow enough to force the message onto several lines; the loop then runs so that row
        // heights are measured for this width.
        list->setSize(260, 300);
        run_all();
        // The message was posted last, so it is the last row shown.
        const int row = model->getNumShown() - 1;
        ASSERT_GE(row, 0);
        const int lh = list->getLineHeightForFontHeight();
        const int lines = model->getLinesForRow(row);
        EXPECT_GE(lines, 3) << "with " << rows << " rows before it";
        const juce::Rectangle<int> place = list->getList().getRowPosition(row, true);
        // The row's height must be its line count times the line height, or text would be cut off
        // or leave a gap.
        EXPECT_EQ(place.getHeight(), lines * lh);
        // If the list measured with one width and laid out with another, as when the scroll bar
        // appears, the line count would no longer fit the text.
        EXPECT_EQ(place.getWidth(), list->getList().getVisibleRowWidth())
            << "rows are laid out as wide as measured";

        // Painted into a white picture higher than the row, so that lines drawn beyond
        // the row's bottom show too.
        juce::Image image(juce::Image::RGB, place.getWidth(), place.getHeight() + 4 * lh, true);
        {
            // The painting ends with this scope, before the pixels are read.
            juce::Graphics g(image);
            g.fillAll(juce::Colours::white);
            // Painted as not selected, so the background stays light and dark ink stands out from
            // it.
            list->paintListBoxItem(row, g, place.getWidth(), place.getHeight(), false);
        }
        // Right of the name, only the text: one run of ink per line, each in its own
        // band of the row, none below it.
        juce::String name, text;
        float nameWidth = 0;
        // The model gives the width of the name, so that the scan can start to the right of it.
        model->getDataForRow(row, name, nameWidth, text);
        const auto runs = ink_runs(image, 10 + static_cast<int>(std::ceil(nameWidth)) + 1);
        // Ink below the row would add a run, and a lost line would take one away. Lines whose ink
        // touched would merge into one run and fail the count too.
        ASSERT_EQ(static_cast<int>(runs.size()), lines) << "with " << rows << " rows before it";
        for (int k = 0; k < lines; ++k) {
            EXPECT_GE(runs[static_cast<size_t>(k)].first, k * lh) << "line " << k;
            EXPECT_LT(runs[static_cast<size_t>(k)].second, (k + 1) * lh) << "line " << k;
        }
    }
    object_free(source);
}
