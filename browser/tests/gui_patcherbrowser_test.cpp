// The in-patcher browser in a patcher window over fixture rows of the file index and
// its own rows of the box classes: its category commands (ticked while open, one
// browser at a time), the slide-out over the canvas's left edge behind a click screen,
// the layout of its boxes, its queries through the shared model (again on the index's
// "update"), its tabs remembered per category, the switch between grid and list,
// inserting a result by double-click, its search field taking the keys as it opens,
// and its ways of closing (among them another window coming to the front, which the
// inspector follows too, and its view giving up the commands). A picture of an open
// browser goes to pictures/ of the build tree.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <string>
#include <vector>

#include "browser/search/ruvdb_worker.h"
#include "browser/tests/support/db_rows.h"
#include "browser/views/patcherbrowser.h"
#include "editor/tableview/jdataview.h"
#include "gui_display.h"
#include "objects/ui/uiboxes.h"
#include "patcher/boxes/clickscreen.h"
#include "patcher/view/components/box_component.h"
#include "patcher/view/patcher_component.h"
#include "patcher/view/patcher_frame.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/categoryowner.h"
#include "ruv/color.h"
#include "ruv/db.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/inspectorcontroller.h"
#include "ruv/internals.h"
#include "ruv/jcommand.h"
#include "ruv/jinspector.h"
#include "ruv/jpatcher_api.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/patcherview.h"
#include "ruv/path.h"
#include "ruv/registry.h"
#include "ruv/ruvdb.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "shipped_interface.h"
#include "x_input.h"

namespace {

// Interned symbols: the same text gives the same pointer, so the tests below compare names with
// EXPECT_EQ on the pointers themselves.
symbol *S(const char *s)
{
    return gensym(s);
}

// Widens a row, column or flag to pointer size before it goes through object_method, whose
// arguments here are otherwise pointers.
void *arg(long n)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(n));
}

// Reads the first atom of the value held by the object inside a box. The result is -1 for a null
// box, a failed call or an empty value, which keeps "no value" apart from the 0 and 1 that the
// view control's icons give.
long value_of(object *box)
{
    long ac = 0;
    atom *av = nullptr;
    long v = -1;
    if (box && object_getvalueof(jbox_get_object(box), &ac, &av) == 0 && ac > 0) v = atom_getlong(av);
    // The getter was handed a null pointer and allocated the atoms itself, so they are freed here,
    // after the value has been read out.
    if (av) sysmem_freeptr(av);
    return v;
}

// One row to put in the index. A null pointer is stored as SQL NULL and an empty string as an
// empty text: the pictures have no package at all, while the objects have a package and an empty
// path.
struct Row {
    const char *kind, *name, *package, *tags, *path;
};

// Objects of a package of our own (so that what else the index holds stays apart)
// and pictures of a folder of our own.
const Row kRows[] = {
    {"object", "toggle", "Fixturepkg", "Fixture Faces", ""},
    {"object", "slider", "Fixturepkg", "Fixture Faces", ""},
    {"object", "message", "Fixturepkg", "Fixture Texts", ""},
    {"object", "umenu", "Otherpkg", "Fixture Faces", ""},
    {"imagefile", "fixa.png", nullptr, "", "/fixture/pictures"},
    {"imagefile", "fixb.png", nullptr, "", "/fixture/pictures"},
};

// Written to the _desc column of each row that insert() adds. TearDown deletes by this text, so a
// row that a test inserts for itself goes away too. It is pasted between quotes without escaping
// and must not contain a quote.
constexpr const char *kMarker = "patcherbrowser-fixture";

// Adds a row straight to the database, with the same text as file name and as name. No change
// notice is sent, which the update test relies on. The ASSERT leaves only this function: the
// caller goes on after a failed insert, with the failure recorded.
void insert(const Row &r)
{
    const auto q = [](const char *v) { return v ? ruvtest::quoted(v) : std::string("NULL"); };
    const std::string sql =
        "INSERT INTO _things (_kind, _filename, _name, _package, _tags, _path, _desc, _status) VALUES (" +
        q(r.kind) + ", " + q(r.name) + ", " + q(r.name) + ", " + q(r.package) + ", " + q(r.tags) + ", " +
        q(r.path) + ", '" + kMarker + "', '')";
    ASSERT_EQ(db_query_direct(ruvdb_getdb(), nullptr, sql.c_str()), 0) << sql;
}

// The rectangle of a box in its patcher, or four times -1 for a null box, so that a missing box
// fails a comparison instead of crashing the test.
rect box_rect(object *box)
{
    rect r{-1, -1, -1, -1};
    if (box) jbox_get_patching_rect(box, &r);
    return r;
}

// Puts the rectangle into a vector, which gtest can compare and print as a whole. The order is x,
// y, width, height; the grid and list test takes element 0 as x.
std::vector<double> values(const rect &r)
{
    return {r.x, r.y, r.width, r.height};
}

// The tick of a menu command: 1 while its browser is open, 0 otherwise. It starts at -1, so a call
// that leaves the state untouched matches neither.
long state_of(const char *command)
{
    long state = -1;
    jmenu_command_getstate(S(command), &state);
    return state;
}

// The search field's class comes from its bundle, found beside the tests, as the
// program loads it at start-up.
bool load_searchfield()
{
    // A static initialiser runs once per process, so the search path is extended and the bundle
    // loaded a single time however many tests call this. A failure is remembered in the same way
    // and is not tried again.
    static const bool loaded = [] {
        char name[MAX_FILENAME_CHARS];
        short bundles = 0;
        if (path_frompathname(RUV_BUNDLES_DIR, &bundles, name) != 0) return false;
        path_addpath(bundles, 0, 0);
        return external_load("findwell.rvq", bundles, nullptr) == 0;
    }();
    return loaded;
}

// Gives each test a patcher window of its own, showing and in front, with the fixture rows in the
// index. The helpers below drive the browser through its messages and attributes and then run the
// scheduler by hand, so that results can be checked straight after a call.
class GuiPatcherBrowser : public ::testing::Test {
protected:
    // The order matters: the classes are registered before object_new_typed asks for "jpatcher" by
    // name, and the database exists before rows go in. With several tests in one process all of
    // this runs again for each of them. A skip or a failed ASSERT returns early, and gtest still
    // calls TearDown.
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        ruvtest::prepare_display();
        ASSERT_TRUE(ruvtest::copy_shipped_icons());
        ASSERT_TRUE(ruvtest::read_shipped_interface());
        jpatcher_api_init();
        internals_initclass();
        editorboxes_initclass();
        jdataview_initclass();
        jinspector_initclass();
        ASSERT_TRUE(load_searchfield());
        ruvdb_new();
        ASSERT_NE(ruvdb_getdb(), nullptr);
        // The rows go in only after the wait for the index, so that they join a filled table
        // rather than one still being built.
        ruvdb_waitforindex();
        for (const Row &r : kRows) insert(r);
        patcher_ = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        ASSERT_NE(patcher_, nullptr);
        view_ = jpatcher_vis(reinterpret_cast<jpatcher *>(patcher_));
        ASSERT_NE(view_, nullptr);
        object_method(view_, S("getframecomponent"), &frame_);
        ASSERT_NE(frame_, nullptr);
        // A known window size with room for the browser. The layout test still measures the canvas
        // height instead of deriving it from these numbers.
        frame_->setSize(600, 500);
        ASSERT_TRUE(ruvtest::run_loop_until([&] { return frame_->isShowing(); }));
        // The browser closes when another window comes to the front: its window is in
        // front before it opens.
        ASSERT_TRUE(bring_forward(view_));
    }
    // Runs after a skipped or broken-off SetUp as well, hence the two null checks. A test that
    // frees the patcher itself must set patcher_ to null, or it would be freed twice.
    void TearDown() override
    {
        if (patcher_) object_free(patcher_);
        if (ruvdb_getdb())
            db_query_direct(ruvdb_getdb(), nullptr,
                            (std::string("DELETE FROM _things WHERE _desc = '") + kMarker + "'").c_str());
    }

    // The model's queries wait 10 ms of scheduler time, then run from the queue.
    static void pump()
    {
        // Each round polls the clocks as if it were 20 ms later than now, which is past the
        // model's 10 ms wait without any sleeping, and then empties the queue. More than one round
        // lets work from the queue that sets a clock again be finished too. The limit of 100 stops
        // an item that keeps requeuing itself from hanging the test.
        for (int round = 0; round < 3; ++round) {
            double t = 0;
            clock_getftime(&t);
            t += 20;
            sched_takepoll(1, &t);
            for (int i = 0; i < 100 && sched_queuecount() > 0; ++i) sched_dequeue();
        }
    }

    // Sends the category command to a view, the fixture's own by default, and runs the queries
    // that follow. The command is a toggle: sent for a category already open on that view, it
    // closes the browser and the result is null.
    t_patcherbrowser *open(const char *category, object *view = nullptr)
    {
        atom result;
        object_method_typed(view ? view : view_, S(category), 0, nullptr, &result);
        pump();
        return patcherbrowser_visiblefortarget(view ? view : view_);
    }

    // Reads the result list through the messages that serve its cells: the count first, then
    // column 0 of each row.
    static std::vector<std::string> names(t_patcherbrowser *b)
    {
        std::vector<std::string> out;
        long count = 0;
        object_method(b, S("results_count"), &count);
        for (long row = 0; row < count; ++row) {
            char *text = nullptr;
            // Preset to 1 so that the check below proves the method cleared it: the text stays the
            // browser's and must not be freed here.
            char mustfree = 1;
            object_method(b, S("results_getitem"), arg(row), arg(0), &text, nullptr, nullptr, &mustfree);
            EXPECT_EQ(mustfree, 0);
            out.push_back(text ? text : "<null>");
        }
        return out;
    }

    // Finds the row of a filter tab by its exact label, or -1. Rows are looked up because the
    // other packages in the index decide where a fixture tab lands. The second argument 0 asks for
    // the plain label; with 1 the chosen sub-tab is joined to it.
    static long tab_named(t_patcherbrowser *b, const char *label)
    {
        long count = 0;
        object_method(b, S("filtertab_count"), &count);
        for (long row = 0; row < count; ++row) {
            char *text = nullptr;
            char mustfree = 0;
            object_method(b, S("filtertab_getitem"), arg(row), arg(0), &text, nullptr, nullptr, &mustfree);
            if (text && std::string(text) == label) return row;
        }
        return -1;
    }

    // Sets the selection on the tab list's own object, from where the change reaches the browser,
    // then runs the new query. It needs the list layout, as the grid has no tab box.
    static void choose_tab(t_patcherbrowser *b, long row)
    {
        atom a;
        atom_setlong(&a, row);
        object_attr_setvalueof(jbox_get_object(b->filtertabbox), S("selected"), 1, &a);
        pump();
    }

    // The selected row of the list inside a box, or -1 when the attribute cannot be read or is
    // empty. The atoms are allocated by the getter and freed here.
    static long selected_of(object *box)
    {
        long ac = 0;
        atom *av = nullptr;
        long row = -1;
        if (object_attr_getvalueof(jbox_get_object(box), S("selected"), &ac, &av) == 0 && ac > 0)
            row = atom_getlong(av);
        if (av) sysmem_freeptr(av);
        return row;
    }

    static juce::Component *canvas_of(object *view)
    {
        PatcherComponent *canvas = nullptr;
        object_method(view, S("patchercomponent"), &canvas);
        return canvas;
    }

    static object *window_of(object *view)
    {
        object *wind = nullptr;
        object_method(view, S("getwind"), &wind);
        return wind;
    }

    // The application object hangs on the "ruv" symbol and records which window is active.
    static object *active_window()
    {
        return static_cast<object *>(
            object_attr_getobj(static_cast<object *>(S("ruv")->thing), S("activewindow")));
    }

    // The view's window in front, as the application records it.
    static bool bring_forward(object *view)
    {
        object *wind = window_of(view);
        if (!wind) return false;
        object_method(wind, S("bringtofront"));
        // Coming to the front takes effect through the message loop, so both signs are waited for:
        // the application's record of the window and the view's own active flag. The result is
        // false if they do not agree in time.
        return ruvtest::run_loop_until(
            [&] { return active_window() == wind && object_attr_getchar(view, S("active")); });
    }

    // Owned by the fixture. The view and the frame below come with the patcher's window: they are
    // not freed here and must not be used once the patcher is gone.
    object *patcher_ = nullptr;
    object *view_ = nullptr;
    PatcherFrameComponent *frame_ = nullptr;
};

TEST_F(GuiPatcherBrowser, ItsCommandOpensOneBrowserAtATimeTickedWhileOpen)
{
    t_patcherbrowser *b = open("browser_objects");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->category, S("browser_objects"));
    EXPECT_EQ(state_of("browser_objects"), 1);
    EXPECT_NE(frame_->getClickScreen(), nullptr);
    // The browser that is open can be found through this symbol.
    EXPECT_EQ(S("__patcherbrowser__")->thing, &b->ob);

    // Another category takes its place.
    b = open("browser_images");
    // The pointer is taken afresh from open(), since the browser of the first category has been
    // replaced.
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->category, S("browser_images"));
    EXPECT_EQ(state_of("browser_objects"), 0);
    EXPECT_EQ(state_of("browser_images"), 1);

    // A browser opened for another window closes this one.
    object *other = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
    object *otherview = jpatcher_vis(reinterpret_cast<jpatcher *>(other));
    ASSERT_NE(otherview, nullptr);
    EXPECT_NE(open("browser_objects", otherview), nullptr);
    EXPECT_EQ(patcherbrowser_visiblefortarget(view_), nullptr);
    EXPECT_EQ(frame_->getClickScreen(), nullptr);
    object_free(other);
    EXPECT_EQ(state_of("browser_objects"), 0) << "its window went, and the browser with it";

    // The command again closes what it opened.
    ASSERT_NE(open("browser_objects"), nullptr);
    // The second call sends the same command, so null is the right answer here, not a failure to
    // open.
    EXPECT_EQ(open("browser_objects"), nullptr);
    EXPECT_EQ(state_of("browser_objects"), 0);
    EXPECT_EQ(frame_->getClickScreen(), nullptr);
}

TEST_F(GuiPatcherBrowser, ItSlidesOutOverTheCanvasLeftEdgeAboveItsClickScreen)
{
    t_patcherbrowser *b = open("browser_objects");
    ASSERT_NE(b, nullptr);
    juce::Component *canvas = canvas_of(view_);
    juce::Component *mine = canvas_of(b->view);
    ASSERT_NE(mine, nullptr);
    // The slide is animated. Measuring has to wait until the browser's canvas has reached x = 0,
    // or the rectangles below would be those of a browser on its way.
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return mine->getX() == 0; })) << "it moves in from the left";
    // The two canvases have different parents, so both are converted to the frame's coordinates
    // before they are compared. The browser must share the canvas's top left corner and height and
    // differ in width alone.
    const juce::Rectangle<int> shown = frame_->getLocalArea(mine, mine->getLocalBounds());
    const juce::Rectangle<int> target = frame_->getLocalArea(canvas, canvas->getLocalBounds());
    EXPECT_EQ(shown, target.withWidth(PATCHERBROWSER_WIDTH));
    juce::Component *screen = frame_->getClickScreen();
    ASSERT_NE(screen, nullptr);
    // A later child lies in front in JUCE. Were the click screen in front, it would take the
    // clicks meant for the browser.
    const int browserindex = frame_->getIndexOfChildComponent(b->holder);
    EXPECT_GT(browserindex, frame_->getIndexOfChildComponent(screen)) << "the browser takes its own clicks";

    juce::Image picture = frame_->createComponentSnapshot(frame_->getLocalBounds());
    ruvtest::write_picture(picture, "patcherbrowser.png");
    jrgba bg{0, 0, 0, 0};
    object_attr_getjrgba(b->patcher, S("locked_bgcolor"), &bg);
    const juce::Colour expected = juce::Colour::fromFloatRGBA(
        static_cast<float>(bg.red), static_cast<float>(bg.green), static_cast<float>(bg.blue), 1.0f);
    // Beside the label, above the lists: the browser's own background.
    const juce::Colour seen = picture.getPixelAt(shown.getX() + 80, shown.getY() + 27);
    // The sampled point is clear of the boxes: x = 80 lies between the label, which ends at 75,
    // and the search field, which starts at 94; y = 27 lies below the field, which ends at 25, and
    // above the option row at 30. A difference of 3 in 255 allows for rounding in the drawing.
    EXPECT_NEAR(seen.getRed(), expected.getRed(), 3);
    EXPECT_NEAR(seen.getGreen(), expected.getGreen(), 3);
    EXPECT_NEAR(seen.getBlue(), expected.getBlue(), 3);
}

TEST_F(GuiPatcherBrowser, ItsBoxesAreLaidOutToThePixel)
{
    struct Case {
        const char *category;
        long detailsheight;  // -1: the owner's own
    };
    // A list and a grid with the details height of their owners, then a list with the height
    // forced to 0, in which case the details box and the line leave the layout.
    const Case cases[] = {{"browser_objects", -1}, {"browser_images", -1}, {"browser_objects", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.category) + " " + std::to_string(c.detailsheight));
        object *owner = categoryowner_lookup(S(c.category), S("box"), nullptr);
        ASSERT_NE(owner, nullptr);
        // The owner outlives the browser, so its height is noted here and put back at the end of
        // the round for whatever opens the category next.
        const long before = object_attr_getlong(owner, S("detailsheight"));
        if (c.detailsheight >= 0) object_attr_setlong(owner, S("detailsheight"), c.detailsheight);
        t_patcherbrowser *b = open(c.category);
        ASSERT_NE(b, nullptr);
        // Expected positions are worked out from the real canvas height, so they hold for whatever
        // height the window leaves.
        const double W = PATCHERBROWSER_WIDTH, H = canvas_of(b->view)->getHeight();
        const double D = static_cast<double>(object_attr_getlong(owner, S("detailsheight")));
        // One side is a std::string so that the texts are compared; two char pointers would be
        // compared by address.
        const bool grid = c.category == std::string("browser_images");
        // Both owners place an option row at 30 (54 under the view control): the lists start below it.
        const double T = grid ? 54 + 29 : 30 + 29;
        // The height left for the lists, with a gap of 10 above the details if there are any. For
        // example, with H = 480, D = 100 and T = 59 it is 480 - 100 - 10 - 59 = 311, so the lists
        // end at 370, ten above the details at 380. With D = 0 it is 421, and the lists end at
        // 480.
        const double L = H - D - (D != 0 ? 10 : 0) - T;
        EXPECT_EQ(values(box_rect(b->labelbox)), (std::vector<double>{5, 3, 70, 20}));
        // The search field's class comes from a bundle, which this program may not find.
        if (b->searchfield) {
            // The field starts at 94 and is W - 97 wide, so it ends 3 short of the right edge
            // whatever the browser's width.
            EXPECT_EQ(values(box_rect(b->searchfield)), (std::vector<double>{94, 3, W - 97, 22}));
        }
        if (grid) {
            EXPECT_EQ(b->filtertabbox, nullptr);
            EXPECT_EQ(values(box_rect(b->resultsbox)), (std::vector<double>{0, T, W, L}));
            EXPECT_EQ(values(box_rect(b->gridlabel)), (std::vector<double>{22, 31, 98, 24}));
            EXPECT_EQ(values(box_rect(b->listlabel)), (std::vector<double>{142, 31, 98, 24}));
            EXPECT_EQ(values(box_rect(b->gridicon)), (std::vector<double>{7, 36, 12, 12}));
            EXPECT_EQ(values(box_rect(b->listicon)), (std::vector<double>{127, 36, 12, 12}));
            // The click areas are wider than what they serve: 0 to 120 covers the grid's icon and
            // label, and 120 to 240 the list's, without a gap between them.
            EXPECT_EQ(values(box_rect(b->gridclick)), (std::vector<double>{0, 31, 120, 24}));
            EXPECT_EQ(values(box_rect(b->listclick)), (std::vector<double>{120, 31, 120, 24}));
        } else {
            EXPECT_EQ(b->gridlabel, nullptr) << "a list-only owner has no view control";
            EXPECT_EQ(values(box_rect(b->filtertabbox)), (std::vector<double>{5, T, 115, L}));
            EXPECT_EQ(values(box_rect(b->resultsbox)), (std::vector<double>{120, T, W - 120, L}));
        }
        if (D != 0) {
            EXPECT_EQ(values(box_rect(b->detailsbox)), (std::vector<double>{5, H - D, W - 10, D}));
            // A line one pixel high: the box keeps every box's least height, and the
            // details box (made after it) covers the rest.
            const rect line = box_rect(b->separator);
            EXPECT_EQ(values(line), (std::vector<double>{5, H - D - 1, W - 10, 10}));
        } else {
            // Without details both boxes still exist, parked outside the visible area at -100 with
            // the least size of 10.
            EXPECT_EQ(values(box_rect(b->detailsbox)), (std::vector<double>{-100, -100, 10, 10}));
            EXPECT_EQ(values(box_rect(b->separator)), (std::vector<double>{-100, -100, 10, 10}));
            EXPECT_EQ(box_rect(b->resultsbox).y + box_rect(b->resultsbox).height, H)
                << "the lists reach the bottom";
        }
        object_attr_setlong(owner, S("detailsheight"), before);
        open(c.category);  // closes it
        ASSERT_EQ(patcherbrowser_visiblefortarget(view_), nullptr);
    }
}

TEST_F(GuiPatcherBrowser, SearchesGoThroughTheModelAndAgainOnTheIndexUpdate)
{
    t_patcherbrowser *b = open("browser_objects");
    ASSERT_NE(b, nullptr);
    // The tab of our own package keeps every other object of the index out, so whole result lists
    // can be compared.
    const long tab = tab_named(b, "Fixturepkg");
    ASSERT_GE(tab, 0);
    choose_tab(b, tab);
    EXPECT_EQ(names(b), (std::vector<std::string>{"message", "slider", "toggle"}));
    struct Case {
        const char *text;
        std::vector<std::string> rows;
    };
    // "s" finds slider but not message, which has the letter only inside its name. The empty text
    // at the end brings all three rows back, which also sets up the update check below.
    const Case cases[] = {
        {"tog", {"toggle"}},
        {"s", {"slider"}},
        {"nothing-like-it", {}},
        {"", {"message", "slider", "toggle"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Tells the browser of a new text as the search field does, with the field as sender and
        // the text as a symbol.
        object_method(b, S("notify"), S("x"), S("searchtext"), b->searchfield, S(c.text));
        pump();
        EXPECT_EQ(b->searchtext, S(c.text));
        EXPECT_EQ(names(b), c.rows);
    }
    insert({"object", "number", "Fixturepkg", "Fixture Texts", ""});
    pump();
    EXPECT_EQ(names(b).size(), 3u) << "nothing asks again without a change notice";
    object *listener = ruvdb_getlistener();
    ASSERT_NE(listener, nullptr);
    // The notice sent through the index's listener makes the model ask again, and the new row
    // turns up in its sorted place between message and slider.
    object_notify(listener, S("update"), nullptr);
    pump();
    EXPECT_EQ(names(b), (std::vector<std::string>{"message", "number", "slider", "toggle"}));
}

// The index's own rows of the registered box classes, as a fresh program has them:
// no fixture row is in the "Ruv" package, and none of these classes is an operator.
TEST_F(GuiPatcherBrowser, TheRegisteredBoxClassesAreListedWithTheOperatorsHidden)
{
    t_patcherbrowser *b = open("browser_objects");
    ASSERT_NE(b, nullptr);
    // Makes sure that operators are hidden before the lists are read; the rows below have to show
    // in spite of that filter.
    ASSERT_EQ(object_attr_getchar(b->owner, S("operators")), 0);
    for (const char *tab : {"Ruv", "All"}) {
        SCOPED_TRACE(tab);
        const long row = tab_named(b, tab);
        ASSERT_GE(row, 0);
        choose_tab(b, row);
        const std::vector<std::string> rows = names(b);
        // Only the presence of two known classes is checked, as the rest of the list depends on
        // what is registered.
        for (const char *name : {"comment", "panel"})
            EXPECT_NE(std::find(rows.begin(), rows.end(), name), rows.end())
                << name << " in " << ::testing::PrintToString(rows);
    }
}

TEST_F(GuiPatcherBrowser, ASubTabShowsInItsTabAndComesBackWhenTheCategoryReopens)
{
    t_patcherbrowser *b = open("browser_objects");
    ASSERT_NE(b, nullptr);
    const long tab = tab_named(b, "Fixturepkg");
    ASSERT_GE(tab, 0);
    long subs = 0;
    // The count leaves out "All", while sub-tab numbers include it: 0 is "All", 1 is Fixture Faces
    // and 2 is Fixture Texts.
    object_method(b, S("filtertab_itemsubmenucount"), arg(tab), &subs);
    EXPECT_EQ(subs, 2) << "its two tags";
    // The second sub-tab (after "All"), as the sub-tab menu chooses it.
    b->pendingsubtab = 1;
    choose_tab(b, tab);
    // Package and tag both have to match: message is in the package under the other tag, and umenu
    // has the tag in another package.
    EXPECT_EQ(names(b), (std::vector<std::string>{"slider", "toggle"}));
    char *text = nullptr;
    char mustfree = 0;
    object_method(b, S("filtertab_getitem"), arg(tab), arg(1), &text, nullptr, nullptr, &mustfree);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text), "Fixturepkg Fixture Faces");
    // The joined label is made for the call and handed over, unlike the plain names, so the caller
    // frees it.
    EXPECT_EQ(mustfree, 1);
    if (mustfree) sysmem_freeptr(text);

    open("browser_objects");  // closes it
    b = open("browser_objects");
    ASSERT_NE(b, nullptr);
    // This is a new browser, so the tab and sub-tab can only come from what was kept for the
    // category.
    EXPECT_EQ(selected_of(b->filtertabbox), tab);
    EXPECT_EQ(b->currentsubtab, 1);
    EXPECT_EQ(names(b), (std::vector<std::string>{"slider", "toggle"}));
}

TEST_F(GuiPatcherBrowser, ADoubleClickInsertsTheResultInTheMiddleOfAnUnlockedViewOnly)
{
    t_patcherbrowser *b = open("browser_objects");
    ASSERT_NE(b, nullptr);
    choose_tab(b, tab_named(b, "Fixturepkg"));
    const std::vector<std::string> rows = names(b);
    ASSERT_EQ(rows.size(), 3u);
    const long toggle = 2;
    ASSERT_EQ(rows[toggle], "toggle");
    struct Case {
        const char *what;
        long locked, row, boxes;
    };
    // The counts add up over the cases, so the order matters: the two refused clicks come first
    // and must leave the patcher empty. Row 7 lies beyond the three results.
    const Case cases[] = {
        {"locked", 1, toggle, 0},
        {"a row beyond the results", 0, 7, 0},
        {"unlocked", 0, toggle, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        object_attr_setlong(view_, S("locked"), c.locked);
        object_method(b, S("results_itemdblclick"), arg(c.row));
        EXPECT_EQ(jpatcher_get_count(patcher_), c.boxes);
    }
    object *made = jpatcher_get_firstobject(patcher_);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(object_classname(jbox_get_object(made)), S("toggle"));
    rect viewrect{}, r{};
    patcherview_get_rect(view_, &viewrect);
    jbox_get_patching_rect(made, &r);
    // The box's top left corner goes to the middle of the view, not its centre. The tolerance
    // admits rounding to a whole pixel: half of a width of 601 is 300.5, and 300 or 301 would both
    // pass.
    EXPECT_NEAR(r.x, viewrect.width / 2, 0.51);
    EXPECT_NEAR(r.y, viewrect.height / 2, 0.51);

    object *drag = nullptr;
    // The pointer starts as null and must stay so; the valid row then fills the same variable.
    object_method(b, S("results_getdrag"), arg(7), &drag);
    EXPECT_EQ(drag, nullptr) << "no drag for a row beyond the results";
    object_method(b, S("results_getdrag"), arg(toggle), &drag);
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(object_attr_getsym(drag, S("dragrole")), S("object"));
    symbol *name = nullptr;
    object_method(drag, S("getname"), &name);
    EXPECT_EQ(name, S("toggle"));
}

TEST_F(GuiPatcherBrowser, SwitchingToTheListRebuildsTheResultViewsAndAsksAgain)
{
    object *owner = categoryowner_lookup(S("browser_images"), S("box"), nullptr);
    ASSERT_NE(owner, nullptr);
    // The layout is chosen by the owner's result class, which lasts from one browser to the next.
    // It is set before opening so that the test starts from the grid whatever ran earlier.
    object_attr_setsym(owner, S("results_classname"), S("photogrid"));
    t_patcherbrowser *b = open("browser_images");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(jbox_get_ruvclass(b->resultsbox), S("photogrid"));
    EXPECT_EQ(value_of(b->gridicon), 1);
    // The pictures of our own folder (the index also holds the program's icons).
    object_method(b, S("notify"), S("x"), S("searchtext"), b->searchfield, S("fix"));
    struct Case {
        bool list;
        const char *viewclass;
        bool tabs;
    };
    // Starting from the grid, each case is a real change: to the list, back to the grid, and to
    // the list once more.
    const Case cases[] = {{true, "results", true}, {false, "photogrid", false}, {true, "results", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.viewclass);
        object *area = c.list ? b->listclick : b->gridclick;
        // As the click area tells its listener.
        auto tell = reinterpret_cast<clickscreen_listener_fn>(zgetfn(&b->ob, S("clickscreen_mousedown")));
        ASSERT_NE(tell, nullptr);
        tell(&b->ob, jbox_get_object(area), b->view, pt{1, 1}, 0);
        pump();
        // The switch replaces the result box, so it is read from the browser again in each round
        // instead of being kept.
        EXPECT_EQ(jbox_get_ruvclass(b->resultsbox), S(c.viewclass));
        EXPECT_EQ(object_attr_getsym(owner, S("results_classname")), S(c.viewclass));
        EXPECT_EQ(b->filtertabbox != nullptr, c.tabs);
        EXPECT_EQ(value_of(b->listicon), c.list ? 1 : 0);
        EXPECT_EQ(values(box_rect(b->resultsbox))[0], c.list ? 120 : 0);
        // The search for "fix" was entered once, before the loop, and has to survive each rebuild.
        // Names show without the extension: the row fixa.png is listed as fixa.
        EXPECT_EQ(names(b), (std::vector<std::string>{"fixa", "fixb"}));
    }
    object_attr_setsym(owner, S("results_classname"), S("photogrid"));
}

TEST_F(GuiPatcherBrowser, ItClosesOnAClickOutsideAfterAShrinkAndWithItsWindow)
{
    t_patcherbrowser *b = open("browser_objects");
    ASSERT_NE(b, nullptr);
    // Set by hand in place of opening a real sub-tab menu. While it is set, a click on the screen
    // has to leave the browser open.
    b->popupopen = 1;
    object_method(b, S("clickinscreen"));
    ASSERT_EQ(patcherbrowser_visiblefortarget(view_), b) << "not while a sub-tab menu is open";
    b->popupopen = 0;
    object_method(b, S("clickinscreen"));
    EXPECT_EQ(patcherbrowser_visiblefortarget(view_), nullptr);
    EXPECT_EQ(state_of("browser_objects"), 0);

    b = open("browser_objects");
    ASSERT_NE(b, nullptr);
    // Shrinking narrows the browser to one pixel but keeps it open, and so does enabling the click
    // screen afterwards. The mouse release is what closes it.
    object_method(b, S("shrink"));
    EXPECT_EQ(canvas_of(b->view)->getWidth(), 1);
    object_method(b, S("enableclickscreen"), arg(1));
    ASSERT_EQ(patcherbrowser_visiblefortarget(view_), b);
    object_method(b, S("mouseup"));
    EXPECT_EQ(patcherbrowser_visiblefortarget(view_), nullptr) << "the first release after a shrink";

    ASSERT_NE(open("browser_objects"), nullptr);
    object_free(patcher_);
    // The patcher was freed with its browser still open; clearing the pointer keeps TearDown from
    // freeing it again.
    patcher_ = nullptr;
    EXPECT_EQ(state_of("browser_objects"), 0);
}

// The browser belongs to the window in front: another window coming forward closes it,
// and the inspector, which follows the window in front as well, turns to that window's
// patcher.
TEST_F(GuiPatcherBrowser, AnotherWindowComingForwardClosesItAndTheInspectorFollows)
{
    object *other = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
    ASSERT_NE(other, nullptr);
    object *otherview = jpatcher_vis(reinterpret_cast<jpatcher *>(other));
    ASSERT_NE(otherview, nullptr);
    ASSERT_TRUE(bring_forward(otherview));
    // The inspector turns to unlocked views only.
    for (object *v : {view_, otherview}) object_attr_setlong(v, S("locked"), 0);
    object *inspector = inspectorcontroller_shared();
    ASSERT_NE(inspector, nullptr);
    ASSERT_NE(inspectorcontroller_open(view_, 0, 0), nullptr);
    // Opening the inspector may change which window is in front, so the patcher's own window is
    // brought back before the target is checked and the browser opened.
    ASSERT_TRUE(bring_forward(view_));
    EXPECT_EQ(object_attr_getobj(inspector, S("targetview")), view_);

    t_patcherbrowser *b = open("browser_objects");
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(bring_forward(otherview));
    EXPECT_EQ(patcherbrowser_visiblefortarget(view_), nullptr);
    EXPECT_EQ(state_of("browser_objects"), 0);
    EXPECT_EQ(frame_->getClickScreen(), nullptr);
    EXPECT_EQ(object_attr_getobj(inspector, S("targetview")), otherview);

    // The shared inspector's window would stay over the windows of later tests.
    if (auto *window = static_cast<object *>(object_attr_getobj(inspector, S("patcher"))))
        if (object *v = jpatcher_get_firstview(window)) object_method(v, S("invis"));
    object_free(other);
}

// A view that gives the commands up to another while the program is in front takes its
// browser with it.
TEST_F(GuiPatcherBrowser, ItClosesWhenItsViewIsDeactivatedWhileTheProgramIsInFront)
{
    ASSERT_NE(open("browser_objects"), nullptr);
    // The closing on deactivation is tied to the program being in front, so this is checked first;
    // otherwise a browser left open would say nothing about the rule.
    ASSERT_TRUE(juce::Process::isForegroundProcess());
    // As when another view of the window takes the commands.
    object_method(view_, S("activate"), 0L);
    EXPECT_EQ(patcherbrowser_visiblefortarget(view_), nullptr);
    EXPECT_EQ(state_of("browser_objects"), 0);
    EXPECT_EQ(frame_->getClickScreen(), nullptr);
}

// The browser is opened to look something up: its search field has the keys, and what
// is typed there is the search.
TEST_F(GuiPatcherBrowser, ItsSearchFieldHasTheKeysWhenItOpens)
{
    // Sends key presses through the X server, so they go wherever the focus is, just as typed ones
    // do.
    ruvtest::XInput input;
    ASSERT_TRUE(input.ok());
    t_patcherbrowser *b = open("browser_objects");
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b->searchfield, nullptr) << "the search field's class is missing";
    PatcherComponent *canvas = nullptr;
    object_method(b->view, S("patchercomponent"), &canvas);
    ASSERT_NE(canvas, nullptr);
    BoxComponent *field = canvas->boxComponentFromBox(b->searchfield);
    ASSERT_NE(field, nullptr);
    // The argument true counts a focused child as well, since the keys may be held by an editor
    // inside the field's component.
    EXPECT_TRUE(field->hasKeyboardFocus(true));
    choose_tab(b, tab_named(b, "Fixturepkg"));
    for (unsigned long key : {'t', 'o', 'g'}) {
        input.key(key, true);
        input.key(key, false);
        // The loop runs after each press and release so that a letter is dealt with before the
        // next one is sent.
        ruvtest::run_loop(30);
    }
    EXPECT_TRUE(ruvtest::run_loop_until([&] {
        // The typed text may arrive late and its query needs the scheduler, so each check of the
        // condition pumps first.
        pump();
        return b->searchtext == S("tog");
    })) << b->searchtext->name;
    EXPECT_EQ(names(b), (std::vector<std::string>{"toggle"}));
}

}  // namespace
