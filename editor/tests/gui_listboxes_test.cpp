// The dictionary view, the results list and the play indicator in a windowless
// patcher view: the rows of dictionaries' trees, the questions a results list asks
// its controller and what it does with the answers, and the play circle's runs on a
// scheduler the test drives. Pictures go to pictures/ of the build tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "box_view_support.h"
#include "console_capture.h"
#include "editor/components/playcircle_component.h"
#include "editor/components/results_component.h"
#include "gui_display.h"
#include "patcher/view/components/box_component.h"
#include "patcher/view/components/dictview_component.h"
#include "patcher/view/patcher_component.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/color.h"
#include "ruv/dictionary.h"
#include "ruv/dictobj.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/qelem.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "test_json.h"

namespace {

using editortest::ShownPatcher;

// Symbols are interned, so the same text yields the same pointer. The fixtures rely on this when
// they bind an object to a name in SetUp and clear it through a second lookup in TearDown.
symbol *S(const char *s)
{
    return gensym(s);
}

// Gives null both when the box has no component and when the component inside is of another type,
// so callers assert on the result before using it.
template <typename T>
T *contained(ShownPatcher &p, object *box)
{
    BoxComponent *c = p.component(box);
    return c ? dynamic_cast<T *>(c->getContainedComponent()) : nullptr;
}

// ---- dictionary view ------------------------------------------------------------------------

// The visible rows, each indented by two blanks per level below the first.
std::vector<std::string> rows_of(juce::TreeViewItem &root)
{
    // Walks the tree in display order with an explicit stack instead of recursion, so its depth
    // isn't limited by the call stack. The root itself gets no row.
    std::vector<std::string> out;
    std::vector<std::pair<juce::TreeViewItem *, int>> stack;
    // Children are pushed last to first, because the stack pops the latest one first: for a, b, c
    // the pushes are c, b, a and the rows come out a, b, c.
    for (int i = root.getNumSubItems() - 1; i >= 0; --i) stack.push_back({root.getSubItem(i), 0});
    while (!stack.empty()) {
        auto [item, depth] = stack.back();
        stack.pop_back();
        std::string text(static_cast<size_t>(2 * depth), ' ');
        // A leaf's row joins label and value, as in "a: " and "1"; a branch shows just its name.
        // An item of neither kind would still add a row, of blanks alone.
        if (auto *leaf = dynamic_cast<LeafItem *>(item))
            text += (leaf->label() + leaf->valueText()).toStdString();
        else if (auto *branch = dynamic_cast<BranchItem *>(item))
            text += branch->displayName().toStdString();
        out.push_back(text);
        // A closed item keeps its own row but hides those beneath it, so an expected list with
        // nested rows also checks that the branches are open.
        if (item->isOpen())
            for (int i = item->getNumSubItems() - 1; i >= 0; --i)
                stack.push_back({item->getSubItem(i), depth + 1});
    }
    return out;
}

dictionary *from_json(const char *json)
{
    return ruvtest::dictionary_from_json(json);
}

// Shows registered dictionaries in one dict.view box. The tests talk to the box by messages and
// read the outcome from the component's tree.
class GuiDictView : public ::testing::Test {
protected:
    void SetUp() override
    {
        box = shown.box("@ruvclass dict.view @patching_rect 0. 0. 200. 240.");
        ASSERT_NE(box, nullptr);
        view = contained<DictionaryViewComponent>(shown, box);
        ASSERT_NE(view, nullptr);
        view->setSize(200, 240);
    }
    // gtest also runs this after a fatal failure in SetUp, when box may still be null, hence the
    // check.
    void TearDown() override
    {
        // The box lets go of what it shows before the dictionaries go.
        if (box) object_method(box, S("setdictionary"), nullptr);
        // The dictionaries listed here are the outermost ones. Nested ones go with their holder
        // and must not be added, or they would be freed twice.
        for (dictionary *d : registered) object_free(d);
    }
    // Hands the dictionary to the fixture, which frees it in TearDown; a test must not free it
    // itself. The symbol returned is whatever s holds after dictobj_register, which is given its
    // address.
    symbol *registerd(const char *name, dictionary *d)
    {
        symbol *s = S(name);
        dictobj_register(d, &s);
        registered.push_back(d);
        return s;
    }
    // The box gets the name and not the dictionary, so registerd has to come first. A name that
    // isn't registered leads to a console message and leaves the tree as it was.
    void show(symbol *name)
    {
        atom a;
        atom_setsym(&a, name);
        typedmess(box, S("dictionary"), 1, &a);
    }

    ShownPatcher shown;
    object *box = nullptr;
    DictionaryViewComponent *view = nullptr;
    std::vector<dictionary *> registered;
};

// An array of plain values becomes one leaf with the values joined by blanks. An array holding a
// dictionary or another array becomes a branch named with its element count, its elements numbered
// from 1: [1, {"x": 2}] under c gives "c (2)", "1: 1", "2" and, below that, "x: 2".
TEST_F(GuiDictView, EntriesBecomeLeavesAndBranchesInTheDictionarysOrder)
{
    struct Case {
        const char *json;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {R"({"a": 1, "b": [1, 2, 3], "c": [1, {"x": 2}]})",
         {"a: 1", "b: 1 2 3", "c (2)", "  1: 1", "  2", "    x: 2"}},
        {R"({"z": {"y": {"x": "deep"}}, "f": 2.5, "s": "two words"})",
         {"z", "  y", "    x: deep", "f: 2.5", "s: two words"}},
        {R"({"m": [[1, 2], {"k": [3, {"j": 4}]}]})",
         {"m (2)", "  1: 1 2", "  2", "    k (2)", "      1: 3", "      2", "        j: 4"}},
        {R"({})", {}},
    };
    int n = 0;
    for (const Case &c : cases) {
        dictionary *d = from_json(c.json);
        ASSERT_NE(d, nullptr) << c.json;
        // The counter gives each case a name of its own, since the dictionaries of earlier cases
        // stay registered until TearDown.
        show(registerd(("dictview_rows_" + std::to_string(n++)).c_str(), d));
        EXPECT_EQ(rows_of(view->root()), c.rows) << c.json;
    }
}

TEST_F(GuiDictView, UnknownNamesAreReportedAndTheTreeStays)
{
    ConsoleCapture capture;
    // No dictionary has been named yet, so the bang reports an empty name; that is why the first
    // expected text ends in a blank.
    typedmess(box, S("bang"), 0, nullptr);
    show(S("dictview_nosuch"));
    EXPECT_EQ(capture.texts(1),
              (std::vector<std::string>{"no dictionary named ", "no dictionary named dictview_nosuch"}));

    // Now something is on show when the unknown name arrives, and its row has to survive the
    // failed lookup.
    show(registerd("dictview_kept", from_json(R"({"a": 1})")));
    show(S("dictview_nosuch"));
    EXPECT_EQ(rows_of(view->root()), std::vector<std::string>{"a: 1"});
}

TEST_F(GuiDictView, AModifiedDictionaryIsShownAgainFromTheTop)
{
    dictionary *d = from_json(R"({"a": 1})");
    show(registerd("dictview_modified", d));
    // The entries go straight into the dictionary, behind the view's back; the "modified"
    // notification below is what tells the view to rebuild.
    for (int i = 0; i < 200; ++i) dictionary_appendlong(d, S(("k" + std::to_string(i)).c_str()), i);
    view->tree().getViewport()->setViewPosition(0, 400);
    object_notify(d, S("modified"), nullptr);
    // One row for "a" and 200 for k0 to k199 make 201, so index 200 is the last, k199.
    ASSERT_EQ(rows_of(view->root()).size(), 201u);
    EXPECT_EQ(rows_of(view->root())[200], "k199: 199");
    EXPECT_EQ(view->tree().getViewport()->getViewPositionY(), 0);
}

// Building, walking and clearing a tree this deep would risk exhausting the call stack if done by
// recursion. The test's own loops are iterative for the same reason.
TEST_F(GuiDictView, DictionariesNestedTenThousandDeepBuildAndGo)
{
    dictionary *top = dictionary_new();
    dictionary *at = top;
    for (int i = 0; i < 10000; ++i) {
        dictionary *inner = dictionary_new();
        dictionary_appenddictionary(at, S("n"), reinterpret_cast<object *>(inner));
        at = inner;
    }
    dictionary_appendlong(at, S("bottom"), 1);
    show(registerd("dictview_deep", top));
    juce::TreeViewItem *item = &view->root();
    int depth = 0;
    // Follows the first child down to the leaf. The 10000 "n" branches plus the "bottom" leaf give
    // the depth of 10001.
    while (item->getNumSubItems() > 0) {
        item = item->getSubItem(0);
        ++depth;
    }
    EXPECT_EQ(depth, 10001);
    EXPECT_EQ(dynamic_cast<LeafItem *>(item)->label(), "bottom: ");
    // The tree is emptied while the dictionaries still exist, before the loops below take them
    // apart.
    dictview_clear_subitems(view->root());
    EXPECT_EQ(view->root().getNumSubItems(), 0);
    // Freed from the bottom up: a dictionary frees what it holds by recursion.
    std::vector<dictionary *> chain{top};
    // Collects the dictionaries from the outside in. The lookup of "n" fails at the innermost one,
    // which holds just "bottom", and that ends the loop.
    for (atom a; dictionary_getatom(chain.back(), S("n"), &a) == RUV_ERR_NONE;)
        chain.push_back(static_cast<dictionary *>(atom_getobj(&a)));
    // Stops before index 0: top is in the registered list and TearDown frees it, by then without
    // anything nested inside.
    for (size_t i = chain.size() - 1; i > 0; --i) {
        // Takes the entry out without freeing its value, so that the inner dictionary is freed
        // once, by the next line, and its holder keeps no pointer to it.
        dictionary_chuckentry(chain[i - 1], S("n"));
        object_free(chain[i]);
    }
}

// Stripes follow the visible row number across levels: a, b, c and the nested d are rows 0 to 3,
// and d takes the plain background although it is the first child of c. Row n is sampled at its
// middle, 20 * n + 10.
TEST_F(GuiDictView, RowsAlternateStripeAndBackgroundColours)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display";
    object_attr_setparse(box, S("bgcolor"), "1. 0. 0. 1.");
    object_attr_setparse(box, S("stripecolor"), "0. 0. 1. 1.");
    object_attr_setparse(box, S("textcolor"), "0. 0. 0. 1.");
    show(registerd("dictview_stripes", from_json(R"({"a": 1, "b": 2, "c": {"d": 3}})")));
    const juce::Image image = editortest::snapshot(view, "dictview_stripes");
    // Rows are 20 high; the right edge is clear of text.
    EXPECT_EQ(image.getPixelAt(190, 10), juce::Colour(0, 0, 255));
    EXPECT_EQ(image.getPixelAt(190, 30), juce::Colour(255, 0, 0));
    EXPECT_EQ(image.getPixelAt(190, 50), juce::Colour(0, 0, 255));
    EXPECT_EQ(image.getPixelAt(190, 70), juce::Colour(255, 0, 0));
    // Below the rows: the box's background.
    EXPECT_EQ(image.getPixelAt(190, 200), juce::Colour(255, 0, 0));
}

// ---- results list ---------------------------------------------------------------------------

// A controller answering with the prefix "browser": rows named row0..., row 1 with a
// submenu, row 2 with a frame, and drags for even rows only when asked to.
struct Controller {
    // Has to stay the first field: the code treats a pointer to the controller and a pointer to
    // this header as the same address.
    object ob;
    long rows;
    long drags;
    // Borrowed from the fixture, and used by log_call without a null check, so it must be set
    // before the list asks for anything that is logged.
    std::vector<std::string> *log;
};

void log_call(Controller *x, const std::string &text)
{
    x->log->push_back(text);
}

// Row numbers travel through the untyped method calls packed into a pointer: row 5 arrives as the
// pointer value 5 and must not be dereferenced.
long as_long(void *p)
{
    return static_cast<long>(reinterpret_cast<intptr_t>(p));
}

void c_count(Controller *x, long *count)
{
    log_call(x, "count");
    *count = x->rows;
}
// The text is allocated with sysmem and the release flag is set, which passes the memory to the
// caller. Like the colour and submenu count answers, this one isn't logged, so painting rows adds
// no entry for it.
void c_getitem(Controller *, void *row, void *, char **text, void *, void *, char *release)
{
    // One byte more than the characters is allocated for the closing zero: "row12" takes 6.
    std::string s = "row" + std::to_string(as_long(row));
    *text = static_cast<char *>(sysmem_newptr(static_cast<long>(s.size() + 1)));
    std::snprintf(*text, s.size() + 1, "%s", s.c_str());
    *release = 1;
}
// Every row gets a green border colour, but with alpha 0 except on row 2, so only that frame can
// be seen.
void c_itemcolors(Controller *, void *row, void *, jrgba *bg, jrgba *border, jrgba *text)
{
    *bg = {1, 1, 1, 1};
    *text = {0, 0, 0, 1};
    *border = as_long(row) == 2 ? jrgba{0, 1, 0, 1} : jrgba{0, 1, 0, 0};
}
void c_submenucount(Controller *, void *row, long *count)
{
    *count = as_long(row) == 1 ? 3 : 0;
}
void c_submenupopup(Controller *x, void *row, double *)
{
    log_call(x, "itemsubmenupopup " + std::to_string(as_long(row)));
}
void c_itemselected(Controller *x, void *row)
{
    log_call(x, "itemselected " + std::to_string(as_long(row)));
}
// Row 0 answers with a count of 0 and gets an empty menu. The leading parenthesis in "(Reveal"
// marks the item as disabled and isn't part of the text shown.
void c_getcontextmenu(Controller *x, void *row, long *count, symbol ***items)
{
    // Static because the caller receives a pointer to the array and reads it after this method has
    // returned.
    static symbol *names[2] = {gensym("Open"), gensym("(Reveal")};
    log_call(x, "getcontextmenu " + std::to_string(as_long(row)));
    *count = as_long(row) == 0 ? 0 : 2;
    *items = names;
}
// Leaves *out untouched for odd rows, or for all rows while drags is 0; the list takes that as
// nothing to drag. Even rows all answer with the controller itself.
void c_getdrag(Controller *x, void *row, object **out)
{
    if (x->drags && as_long(row) % 2 == 0) *out = &x->ob;
}

// The static initialiser runs once per process, so the class is registered a single time however
// many tests create a controller.
ruvclass *controller_class()
{
    static ruvclass *c = [] {
        ruvclass *k =
            class_new("listboxes_test_controller", nullptr, nullptr, sizeof(Controller), nullptr, 0);
        // The methods take raw pointers and out parameters, so they are registered as
        // atomtype_cant, without typed arguments. Their names are the box's prefix, an underscore
        // and the question asked.
        auto add = [k](auto fn, const char *name) {
            class_addmethod(k, reinterpret_cast<method>(fn), name, atomtype_cant, 0);
        };
        add(c_count, "browser_count");
        add(c_getitem, "browser_getitem");
        add(c_itemcolors, "browser_itemcolors");
        add(c_submenucount, "browser_itemsubmenucount");
        add(c_submenupopup, "browser_itemsubmenupopup");
        add(c_itemselected, "browser_itemselected");
        add(c_getcontextmenu, "browser_getcontextmenu");
        add(c_getdrag, "browser_getdrag");
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Puts a results box of 40 rows in front of the logging controller. The log belongs to the fixture
// and so outlives both.
class GuiResults : public ::testing::Test {
protected:
    void SetUp() override
    {
        controller = static_cast<Controller *>(object_alloc(controller_class()));
        controller->rows = 40;
        controller->log = &log;
        // The name is bound before the box is created, so that the box's controllername already
        // leads to a controller with its row count and log filled in.
        S("listboxes_test_controller_name")->thing = &controller->ob;
        box = shown.box(
            "@ruvclass results @prefix browser @controllername listboxes_test_controller_name "
            "@multiselect 1 @patching_rect 0. 0. 200. 160.");
        ASSERT_NE(box, nullptr);
        list = contained<ResultsComponent>(shown, box);
        ASSERT_NE(list, nullptr);
        list->setSize(200, 160);
        list->refresh();
    }
    void TearDown() override
    {
        // The view goes first, so no list component is left to ask a controller that is being
        // unbound and freed. The list pointer is dead from here on.
        shown.closeView();
        S("listboxes_test_controller_name")->thing = nullptr;
        object_free(controller);
    }

    ShownPatcher shown;
    object *box = nullptr;
    ResultsComponent *list = nullptr;
    Controller *controller = nullptr;
    std::vector<std::string> log;
};

TEST_F(GuiResults, RowsAreCountedAndSelectedThroughThePrefixedSelectors)
{
    EXPECT_EQ(list->list().getModel()->getNumRows(), 40);
    EXPECT_NE(std::find(log.begin(), log.end(), "count"), log.end());
    // Drops the calls made while the list was set up, so what follows comes from the selection
    // alone.
    log.clear();
    object_attr_setparse(box, S("selected"), "2 5");
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "itemselected 5");
    // Starting from 0 and null lets the attribute getter allocate the atoms, which then belong to
    // the test and are freed at the end.
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(object_attr_getvalueof(box, S("selected"), &ac, &av), RUV_ERR_NONE);
    ASSERT_EQ(ac, 2);
    EXPECT_EQ(atom_getlong(av), 2);
    EXPECT_EQ(atom_getlong(av + 1), 5);
    sysmem_freeptr(av);
}

TEST_F(GuiResults, ClicksNearTheLeftEdgeOfASubmenuRowOpenItsPopup)
{
    struct Case {
        int row, x;
        std::vector<std::string> calls;
    };
    // Row 1 has a submenu, and x 10 lies inside the strip that opens it while x 20 lies outside.
    // Row 0 has none, so the same x 10 does nothing there. An empty list means that the click logs
    // no call at all.
    const Case cases[] = {{1, 10, {"itemsubmenupopup 1"}}, {1, 20, {}}, {0, 10, {}}};
    for (const Case &c : cases) {
        log.clear();
        const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), {float(c.x), 5}, {}, 0, 0,
                                 0, 0, 0, list, list, juce::Time(), {float(c.x), 5}, juce::Time(), 1, false);
        list->model().listBoxItemClicked(c.row, e);
        EXPECT_EQ(log, c.calls) << c.row << " at " << c.x;
    }
}

TEST_F(GuiResults, ContextMenusShowTheControllersItemsDisabledWhenMarked)
{
    const struct {
        int row;
        std::vector<std::string> items;  // "text" enabled, "-text" disabled
    } cases[] = {{0, {}}, {3, {"Open", "-Reveal"}}};
    for (const auto &c : cases) {
        const juce::PopupMenu menu = list->model().contextMenuFor(c.row);
        std::vector<std::string> items;
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
            const juce::PopupMenu::Item &item = it.getItem();
            // Folds the enabled state into the text so one comparison covers both: "(Reveal" from
            // the controller must come back as "-Reveal", disabled and without its parenthesis.
            items.push_back((item.isEnabled ? "" : "-") + item.text.toStdString());
        }
        EXPECT_EQ(items, c.items) << c.row;
    }
}

TEST_F(GuiResults, DragsCarryTheControllersObjectsOrNothing)
{
    // Ranges exclude their end, so {1, 2} is row 1 alone. The first set holds rows 1 and 3, the
    // second rows 1, 3 and 4.
    juce::SparseSet<int> odd;
    odd.addRange({1, 2});
    odd.addRange({3, 4});
    juce::SparseSet<int> with_even = odd;
    with_even.addRange({4, 5});
    controller->drags = 1;
    EXPECT_TRUE(list->model().getDragSourceDescription(odd).toString().isEmpty());
    // Row 4 is the one row here with an object to give, and it is enough to make the whole
    // selection draggable.
    EXPECT_FALSE(list->model().getDragSourceDescription(with_even).toString().isEmpty());
    controller->drags = 0;
    EXPECT_TRUE(list->model().getDragSourceDescription(with_even).toString().isEmpty());
}

TEST_F(GuiResults, RowsPaintTheControllersColoursAndFrames)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display";
    // The height is asked of the list, so the sample points follow it: row n has its middle at n *
    // h + h / 2.
    const int h = list->list().getRowHeight();
    const juce::Image image = editortest::snapshot(list, "results_rows");
    // Row 2 has an opaque green frame two wide; row 0's frame is transparent.
    EXPECT_EQ(image.getPixelAt(0, 2 * h + h / 2), juce::Colour(0, 255, 0));
    EXPECT_EQ(image.getPixelAt(0, h / 2), juce::Colour(255, 255, 255));
    // Row 1 shows the submenu's two triangles at x 10 around its middle.
    EXPECT_EQ(image.getPixelAt(10, h + h / 2 - 3), juce::Colour(0, 0, 0));
    EXPECT_EQ(image.getPixelAt(10, h + h / 2 + 3), juce::Colour(0, 0, 0));
    // The same spot in row 0, which has no submenu, stays white; this shows that the black pixels
    // above belong to the triangles and not to the row's text.
    EXPECT_EQ(image.getPixelAt(10, h / 2 - 3), juce::Colour(255, 255, 255));
}

// ---- play indicator ------------------------------------------------------------------------

class GuiPlayCircle : public ::testing::Test {
protected:
    // The scheduler is set to its start time and stored in the patcher under #S before the box is
    // created, so the box finds it there and its clocks run only when run_to moves the time.
    void SetUp() override
    {
        s = scheduler_new();
        scheduler_is_run_by_pluginterface(s);
        // A scheduler set to 0 would take the global time, which tests before this one in
        // the same process (and the main thread's polls) have moved on, to a fraction of a
        // millisecond: the box's starts at a whole time of its own instead, from which the
        // times below count and the 10 ms steps add up exactly.
        scheduler_settime(s, start);
        now = start;
        object_obex_store(shown.patcher(), S("#S"), reinterpret_cast<object *>(s));
        box = shown.box("@ruvclass playcircle @patching_rect 0. 0. 20. 20.");
        ASSERT_NE(box, nullptr);
        circle = contained<PlayCircleComponent>(shown, box);
        ASSERT_NE(circle, nullptr);
    }
    void TearDown() override { shown.closeView(); }
    // An int of 1 starts the run and 0 stops it.
    void send(long n)
    {
        atom a;
        atom_setlong(&a, n);
        typedmess(box, S("int"), 1, &a);
    }
    // Runs the box's scheduler to the time after its start, 10 ms at a time (a run fires
    // a bounded number of clocks), and the main thread's queue after it.
    void run_to(double ms)
    {
        // The time is counted from the fixture's start, not from the previous call, so successive
        // calls need rising values.
        const double until = start + ms;
        // The step is cut off at the target: run_to(5000) runs the scheduler at 1000, 1010 and so
        // on to 5990, and the line below runs it at 6000. now stays there for the next call to go
        // on from.
        for (; now < until; now = std::min(until, now + 10)) scheduler_run(s, now);
        scheduler_run(s, until);
        // Clocks fire on the scheduler, but the component changes on the main thread, so progress
        // and state can be checked only after the queue has been emptied.
        sched_dequeue();
    }
    const double start = 1000;
    double now = 0;

    ShownPatcher shown;
    scheduler *s = nullptr;
    object *box = nullptr;
    PlayCircleComponent *circle = nullptr;
};

TEST_F(GuiPlayCircle, ARunFillsTheRingInFifteenSecondsAndStopsKeepTheProgress)
{
    send(1);
    EXPECT_EQ(circle->getState(), 1);
    run_to(5000);
    // Progress moves in 150 steps of 100 ms, 15 seconds in all; 5000 ms make 50 of them.
    EXPECT_NEAR(circle->getProgress(), 50.0 / 150, 1e-9);
    send(0);
    EXPECT_EQ(circle->getState(), 0);
    // Three seconds pass while stopped and must add nothing.
    run_to(8000);
    EXPECT_NEAR(circle->getProgress(), 50.0 / 150, 1e-9);
    send(1);
    // The missing 100 steps take 10000 ms from the restart at 8000, and 50 ms are added so that
    // the last one has surely fired. The button then returns to state 0 by itself.
    run_to(8000 + 10000 + 50);
    EXPECT_GE(circle->getProgress(), 1.0);
    EXPECT_EQ(circle->getState(), 0);
    // A start after a full run begins again.
    send(1);
    // The restart happened at 18050, so 18200 is 150 ms later: time for one step but not for two.
    // Had the old progress been kept, the value would be near 1.
    run_to(18100 + 100);
    EXPECT_NEAR(circle->getProgress(), 1.0 / 150, 1e-9);
}

TEST_F(GuiPlayCircle, AStartFromAnotherThreadReachesTheButtonOnTheMainThread)
{
    // The thread is joined before the check, so the message has been fully handled on the other
    // side and a state of 0 can only mean that the change is waiting in the queue.
    std::thread([this] { send(1); }).join();
    EXPECT_EQ(circle->getState(), 0);  // not yet: the queue has not run
    sched_dequeue();
    EXPECT_EQ(circle->getState(), 1);
}

TEST(GuiPlayCircleComponent, TheRingAndTheSymbolFollowProgressAndState)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display";
    // Without an owner there is nobody to notify; drawing needs only the size, progress and state.
    PlayCircleComponent c(nullptr);
    c.setSize(40, 40);
    c.setProgress(0.25);
    const juce::Image quarter = ruvtest::write_component_picture(c, "playcircle_quarter.png");
    // The arc runs clockwise from the top: half-way to the right it is coloured, while
    // the left of the ring stays grey.
    EXPECT_EQ(quarter.getPixelAt(1, 20), juce::Colour(160, 160, 160));
    // Seen from the centre at 20, 20 this point is 13 right and 13 up, an eighth of a turn from
    // the top and so within the quarter that is filled. Its colour serves below as the reference
    // for coloured parts.
    EXPECT_NE(quarter.getPixelAt(33, 7), juce::Colour(160, 160, 160));
    c.setProgress(0);
    const juce::Image idle = ruvtest::write_component_picture(c, "playcircle_idle.png");
    // At progress 0 the ring isn't grey but coloured all round, even at the left point that was
    // grey a moment ago.
    EXPECT_EQ(idle.getPixelAt(1, 20), quarter.getPixelAt(33, 7));
    // The gap between the pause symbol's bars, and the play symbol over it.
    EXPECT_EQ(idle.getPixelAt(20, 20), quarter.getPixelAt(33, 7));
    c.setState(1);
    const juce::Image paused = ruvtest::write_component_picture(c, "playcircle_paused.png");
    // In state 1 the pause symbol is drawn: the centre falls in the gap between its bars and is
    // white, while x 15 lies on the left bar. In state 0 the play symbol covers the centre.
    EXPECT_EQ(paused.getPixelAt(20, 20), juce::Colour(255, 255, 255));
    EXPECT_EQ(paused.getPixelAt(15, 20), quarter.getPixelAt(33, 7));
}

TEST(GuiPlayCircleComponent, AClickTogglesTheSymbolAndTellsTheOwner)
{
    struct Owner {
        // The header comes first, so that &owner->ob can stand for the whole object and the
        // methods get their Owner back.
        object ob;
        std::vector<std::string> *calls;
    };
    static ruvclass *k = [] {
        ruvclass *c = class_new("listboxes_test_circle_owner", nullptr, nullptr, sizeof(Owner), nullptr, 0);
        // The unary plus turns the captureless lambda into a plain function pointer, which the
        // cast to method requires.
        class_addmethod(c, reinterpret_cast<method>(+[](Owner *x, symbol *name, void *) {
                            x->calls->push_back(std::string("resume ") + name->name);
                        }),
                        "resume", atomtype_cant, 0);
        class_addmethod(c, reinterpret_cast<method>(+[](Owner *x) { x->calls->push_back("pause"); }), "pause",
                        atomtype_cant, 0);
        class_register(gensym("nobox"), c);
        return c;
    }();
    std::vector<std::string> calls;
    auto *owner = static_cast<Owner *>(object_alloc(k));
    owner->calls = &calls;
    PlayCircleComponent c(&owner->ob);
    // The component's name is what the owner receives with "resume", as the expected call shows.
    c.setName("preview.wav");
    c.setSize(20, 20);
    const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), {5, 5}, {}, 0, 0, 0, 0, 0, &c,
                             &c, juce::Time(), {5, 5}, juce::Time(), 1, false);
    c.mouseDown(e);
    c.mouseUp(e);
    EXPECT_EQ(c.getState(), 1);
    // No mouseUp follows this time: the state has to be back at 0 on the press alone.
    c.mouseDown(e);
    EXPECT_EQ(c.getState(), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"resume preview.wav", "pause"}));
    object_free(owner);
}

}  // namespace

namespace {

// The box of the dictionary window, found in the window's patcher.
object *dictionary_box(object *patcher)
{
    object *found = nullptr;
    // Stops at the first match, and gives null if the patcher has no such box. The class name is
    // read from the object inside the box, not from the box itself.
    for (object *b = jpatcher_get_firstobject(patcher); b && !found; b = jbox_get_nextobject(b))
        if (object_classname(jbox_get_object(b)) == gensym("dict.view")) found = b;
    return found;
}

TEST(GuiDvWindow, OpensAWindowOnTheSampleOrOnADictionaryRead)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display";
    jpatcher_api_init();
    auto *w = static_cast<object *>(object_new_typed(gensym("box"), gensym("dvwindow"), 0, nullptr));
    ASSERT_NE(w, nullptr);
    // The process id keeps test processes that run at the same time from writing to the same file.
    const auto path =
        std::filesystem::temp_directory_path() / ("dvwindow_" + std::to_string(getpid()) + ".json");
    // The stream is a temporary, closed at the end of this statement, so the file is complete on
    // disk before the read message below opens it.
    std::ofstream(path) << R"({"read": 1, "from": {"file": "yes"}})";
    atom a;
    atom_setsym(&a, gensym(path.c_str()));
    typedmess(w, gensym("read"), 1, &a);
    // The double click opens the window, so the read has to come before it for the file's content
    // to be on show.
    object_method(w, gensym("dblclick"));
    // The window's patcher holds one dictionary view showing what was read.
    struct Dv {
        // Mirrors the start of the dvwindow object to reach its patcher pointer. The two fields
        // must match that object's layout; if it changes, this struct has to change with it.
        object ob;
        object *patcher;
    };
    object *patcher = reinterpret_cast<Dv *>(w)->patcher;
    ASSERT_NE(patcher, nullptr);
    EXPECT_EQ(object_attr_getsym(patcher, gensym("title")), gensym("Dictionary"));
    object *box = dictionary_box(patcher);
    ASSERT_NE(box, nullptr);
    object *view = jpatcher_get_firstview(patcher);
    ASSERT_NE(view, nullptr);
    PatcherComponent *canvas = nullptr;
    // The view answers by writing its canvas through the pointer passed, so canvas starts as null
    // and is checked afterwards.
    object_method(view, gensym("patchercomponent"), &canvas);
    ASSERT_NE(canvas, nullptr);
    auto *tree =
        dynamic_cast<DictionaryViewComponent *>(canvas->boxComponentFromBox(box)->getContainedComponent());
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(rows_of(tree->root()), (std::vector<std::string>{"read: 1", "from", "  file: yes"}));
    object_free(w);

    // Without a file read, the sample.
    w = static_cast<object *>(object_new_typed(gensym("box"), gensym("dvwindow"), 0, nullptr));
    // Nothing was read into this second object, so the window falls back on its built-in sample.
    object_method(w, gensym("dblclick"));
    patcher = reinterpret_cast<Dv *>(w)->patcher;
    ASSERT_NE(patcher, nullptr);
    object_method(jpatcher_get_firstview(patcher), gensym("patchercomponent"), &canvas);
    box = dictionary_box(patcher);
    ASSERT_NE(box, nullptr);
    tree = dynamic_cast<DictionaryViewComponent *>(canvas->boxComponentFromBox(box)->getContainedComponent());
    ASSERT_NE(tree, nullptr);
    const std::vector<std::string> rows = rows_of(tree->root());
    const std::vector<std::string> start{"orphan: billy", "height: 45", "food", "  breakfast: eggs"};
    ASSERT_GE(rows.size(), start.size());
    // Compares just the beginning of the sample, after the size check that keeps begin() + 4
    // within the list.
    EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 4), start);
    // Eight blanks are four levels of indent, and a bare "1" without a value is a branch: the
    // first element of an array, itself holding further entries.
    EXPECT_NE(std::find(rows.begin(), rows.end(), "        1"), rows.end());  // exciting's dictionary
    EXPECT_EQ(rows.back(), "sports: 19");
    object_free(w);
    std::filesystem::remove(path);
}

}  // namespace
