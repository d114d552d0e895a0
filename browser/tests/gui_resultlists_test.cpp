// The browser's list boxes in a view: the objects-by-category box over a fixture
// catalogue (sections, counts, open states that outlive refilters and views, clicks),
// the query list over the file index (filters that replace each other, clicks), and the
// calendar stream over a fixture calendar (headings, entry heights, a view that goes).
// Pictures of an obc and a calendar stream go to pictures/.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "browser/search/ruvdb_worker.h"
#include "browser/tests/support/fixture_calendar.h"
#include "browser/tests/support/recording_owner.h"
#include "browser/views/resultlists.h"
#include "editor/components/hierarchicallistbox.h"
#include "gui_display.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/calendar.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jdrag.h"
#include "ruv/objdata.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/ruvdb.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "shipped_interface.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

// The tests compare symbols by pointer, as in EXPECT_EQ(names[0], S("objects")), so they depend on
// gensym giving the same symbol for the same text each time.
symbol *S(const char *s)
{
    return gensym(s);
}

// Makes a mouse event without a real mouse. The press point equals the current point and the
// dragged flag is false, so the handler sees a plain click. The component is both the target and
// the originator, which makes x and y relative to it. Pass clicks = 2 for a double click.
juce::MouseEvent click(juce::Component &on, float x, float y, juce::ModifierKeys mods = {}, int clicks = 1)
{
    const juce::Point<float> p(x, y);
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, mods, 1.0f, 0, 0, 0, 0, &on,
                            &on, juce::Time::getCurrentTime(), p, juce::Time::getCurrentTime(), clicks,
                            false);
}

// Gives nullptr when the attribute can't be read or holds no atoms, so a comparison with an
// expected symbol then fails instead of reading a bad pointer. The symbol is taken out before the
// atom array is released, and the caller has nothing to free.
symbol *attr_sym(object *box, const char *name)
{
    long ac = 0;
    atom *av = nullptr;
    if (object_attr_getvalueof(box, S(name), &ac, &av) != RUV_ERR_NONE || ac < 1) return nullptr;
    symbol *s = atom_getsym(av);
    sysmem_freeptr(av);
    return s;
}

// A box of the class in a patcher of its own, shown in a recording view.
struct Shown {
    // The patcher and the view are freed by this struct. The box is never freed by itself: the
    // destructor only frees the patcher it was made in.
    object *patcher = nullptr;
    object *box = nullptr;
    object *view = nullptr;
    std::unique_ptr<juce::Component> component;

    // If no patcher could be made, box stays null too, so a test can check box alone. The text
    // goes in as an argument to "%s", so a percent sign in it is not read as a format.
    Shown(const char *text)
    {
        patcher = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        box = patcher ? newobject_sprintf(patcher, "%s", text) : nullptr;
    }
    // The box must be told of the view before its component is taken, because the component comes
    // from the view. It can be called again after hide(), with a new view each time.
    void show(int width, int height)
    {
        view = ruvtest::recording_view();
        object_method(box, S("newpatcherview"), view);
        component = ruvtest::take_component(view);
        // A failed ASSERT returns from show() only. The calling test goes on unless it checks for
        // itself.
        ASSERT_NE(component, nullptr);
        component->setSize(width, height);
    }
    // The view goes: it tells the box, then deletes the component it was handed.
    void hide()
    {
        object_method(box, S("freepatcherview"), view);
        component.reset();
        // The view is freed last, after the box has been told and the component is gone. Setting
        // it to null keeps the destructor from hiding a second time.
        if (view) object_free(view);
        view = nullptr;
    }
    ~Shown()
    {
        // A view still shown is taken down first, since hide() sends a message to the box and
        // needs it alive. Only then is the patcher freed.
        if (view) hide();
        if (patcher) object_free(patcher);
    }
};

// The shipped look, icons and colours, under the launcher's display.
class GuiLists : public ::testing::Test {
protected:
    // GTEST_SKIP and the ASSERTs leave this function only. A derived SetUp that calls it must look
    // at IsSkipped() and HasFatalFailure() before it goes on.
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        ASSERT_TRUE(ruvtest::copy_shipped_icons());
        ASSERT_TRUE(ruvtest::read_shipped_interface());
    }
};

// ---- the objects-by-category box -------------------------------------------------------------

std::string catalogue()
{
    // Builds 28 classes: zzm01 to zzm25 in Math, zzb1 in Basic, zzl1 and zzl2 in Lists. Math is
    // written first although the tests expect it last, so the order of sections can't simply be
    // the order of this text. The last entry has no comma, as JSON requires.
    std::string text = "{\n";
    for (int i = 1; i <= 25; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "zzm%02d", i);
        text += std::string("\"") + name + "\": {\"category\": [\"Math\"], \"digest\": \"Math number " +
                std::to_string(i) + "\"},\n";
    }
    text += "\"zzb1\": {\"category\": [\"Basic\"], \"digest\": \"A basic one\"},\n";
    text += "\"zzl1\": {\"category\": [\"Lists\"], \"digest\": \"First list\"},\n";
    text += "\"zzl2\": {\"category\": [\"Lists\"], \"digest\": \"Second list\"}\n}\n";
    return text;
}

// The context is the prefix handed to performfilter, and the remaining arguments are ignored. With
// "zzl", zzl1 and zzl2 give 1 and zzm01 gives 0.
long with_prefix(void *context, symbol *classname, symbol *, long, symbol *)
{
    return std::strncmp(classname->name, static_cast<const char *>(context),
                        std::strlen(static_cast<const char *>(context))) == 0;
}

class GuiObjectsByCategory : public GuiLists {
protected:
    void SetUp() override
    {
        GuiLists::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        char resources[MAX_PATH_CHARS];
        ASSERT_EQ(path_standardfolder(PATH_FOLDER_RESOURCES, resources), 0);
        const fs::path interfaces = fs::path(resources) / "interfaces";
        fs::create_directories(interfaces);
        // The catalogue has to be on disk before objdata_init() runs below, since the tests expect
        // its classes and categories.
        ruvtest::write_file(interfaces / "obj-qlookup.json", catalogue());
        jpatcher_api_init();
        ASSERT_EQ(objdata_init(), 0);
    }
    // Sends the callback and, right after it, the prefix that comes back to with_prefix as its
    // context. The const_cast only serves the untyped call: with_prefix just reads the text.
    static void filter(object *box, const char *prefix)
    {
        object_method(box, S("performfilter"), reinterpret_cast<void *>(&with_prefix),
                      const_cast<char *>(prefix), nullptr, nullptr, nullptr);
    }
    // The box hands over an array that the caller must free, so the names are copied into strings
    // first. The count starts at -1, so the loop does not run if the method leaves it unset.
    static std::vector<std::string> categories(object *box)
    {
        long count = -1;
        symbol **names = nullptr;
        object_method(box, S("getcategories"), &count, &names);
        std::vector<std::string> out;
        for (long i = 0; i < count; ++i) out.push_back(names[i]->name);
        if (names) sysmem_freeptr(names);
        return out;
    }
    // The untyped call returns its number in a pointer, so it is turned back into an integer here.
    static long count(object *box) { return reinterpret_cast<intptr_t>(object_method(box, S("count"))); }
    // The open flag of each section, in order.
    static std::string opens(object *box)
    {
        // A box without a list gives an empty string. Otherwise "110" means that the first two
        // sections are open and the third is closed.
        HierarchicalListBox *list = obc_listbox(box);
        std::string out;
        for (int i = 0; list && i < list->getModel()->getNumSections(); ++i)
            out += list->getModel()->isSectionOpen(list->getModel()->getSectionAtIndex(i)) ? '1' : '0';
        return out;
    }
};

TEST_F(GuiObjectsByCategory, SectionsShowTheirFirstTenRowsUntilAllAreShown)
{
    Shown s("@ruvclass obc @patching_rect 0. 0. 260. 420.");
    ASSERT_NE(s.box, nullptr);
    s.show(260, 420);
    // The prefix "zz" is shared by all the fixture's classes, so any other class stays out of the
    // counts.
    filter(s.box, "zz");
    EXPECT_EQ(categories(s.box), (std::vector<std::string>{"Basic", "Lists", "Math"}));
    // A category first shows all its rows.
    EXPECT_EQ(obc_headertext(s.box, 2), "Math (25)");
    EXPECT_EQ(obc_headertext(s.box, 1), "Lists (2)");
    EXPECT_EQ(count(s.box), 1 + 2 + 25);
    HierarchicalListBox *list = obc_listbox(s.box);
    ASSERT_NE(list, nullptr);
    // Section 2 is Math, after Basic and Lists. With the flag off it shows ten of its 25 rows, so
    // the total falls from 28 to 13.
    list->getModel()->sectionSetShowsAll(list->getModel()->getSectionAtIndex(2), false);
    list->updateContent();
    EXPECT_EQ(obc_headertext(s.box, 2), "Math (10 of 25)");
    EXPECT_EQ(count(s.box), 1 + 2 + 10);
    list->getModel()->sectionSetShowsAll(list->getModel()->getSectionAtIndex(2), true);
    list->updateContent();
    EXPECT_EQ(obc_headertext(s.box, 2), "Math (25)");
    EXPECT_EQ(count(s.box), 1 + 2 + 25);
    list->getModel()->sectionSetShowsAll(list->getModel()->getSectionAtIndex(2), false);
    filter(s.box, "zz");
    EXPECT_EQ(obc_headertext(s.box, 2), "Math (10 of 25)") << "a refilter keeps what a section shows";
    // Only the classes that pass: a category with none has no header.
    filter(s.box, "zzl");
    EXPECT_EQ(categories(s.box), (std::vector<std::string>{"Lists"}));
    EXPECT_EQ(count(s.box), 2);

    // The filter before this left only Lists. Basic has to be back at the top for the two pixels
    // below to fall on its header and its row.
    filter(s.box, "zz");
    const juce::Image picture = ruvtest::write_component_picture(*s.component, "obc.png");
    // The header of Basic, then its row: painted unlike each other.
    EXPECT_NE(picture.getPixelAt(200, 11), picture.getPixelAt(200, 33));
}

TEST_F(GuiObjectsByCategory, AClosedCategoryStaysClosedAcrossRefiltersAndOtherBoxes)
{
    Shown a("@ruvclass obc @patching_rect 0. 0. 260. 420.");
    Shown b("@ruvclass obc @patching_rect 0. 0. 260. 420.");
    ASSERT_TRUE(a.box && b.box);
    // This box is filtered while every category is still open and before it has a view. Its later
    // "110" must therefore come from what the first box left behind.
    filter(b.box, "zz");
    a.show(260, 420);
    filter(a.box, "zzm");
    HierarchicalListBox *list = obc_listbox(a.box);
    // Under "zzm" Math is the only section and has index 0. The next filter moves it to index 2
    // and it is still closed, so the state follows the category and not the position.
    list->getModel()->sectionSetOpen(list->getModel()->getSectionAtIndex(0), false);
    EXPECT_EQ(opens(a.box), "0");
    filter(a.box, "zz");
    EXPECT_EQ(opens(a.box), "110") << "Math stays closed, the categories that appear start open";
    filter(a.box, "zz");
    EXPECT_EQ(opens(a.box), "110");
    // A closed section adds no rows: only Basic's one and the two of Lists are counted.
    EXPECT_EQ(count(a.box), 1 + 2);
    a.hide();
    // Another box's first refilter in a new view takes the states that were left.
    b.show(260, 420);
    filter(b.box, "zz");
    EXPECT_EQ(opens(b.box), "110");
}

TEST_F(GuiObjectsByCategory, DisclosingACategoryClosesTheOthers)
{
    Shown s("@ruvclass obc @patching_rect 0. 0. 260. 420.");
    s.show(260, 420);
    filter(s.box, "zz");
    // The cases run in order on one box and each starts from the state the last one left. Lists
    // closes the other two, Nowhere must keep that "010", and Math then moves the open section to
    // the end.
    const struct {
        const char *name;
        const char *opens;
    } cases[] = {
        {"Lists", "010"},
        {"Nowhere", "010"},  // no category of that name: nothing changes
        {"Math", "001"},
        {"", "111"},
    };
    for (const auto &k : cases) {
        object_method(s.box, S("disclosecategory"), S(k.name));
        EXPECT_EQ(opens(s.box), k.opens) << k.name;
    }
}

TEST_F(GuiObjectsByCategory, ClicksSelectReportAndDragTheClass)
{
    Shown s("@ruvclass obc @patching_rect 0. 0. 260. 420.");
    s.show(260, 420);
    filter(s.box, "zz");
    // The client must be attached before the clicks to record their notices, and is dropped at the
    // end while the box still exists.
    ruvtest::RecordingClient *client = ruvtest::recording_client(s.box);
    HierarchicalListBox *list = obc_listbox(s.box);
    HierarchicalListBoxModel *m = list->getModel();
    void *lists = m->getSectionAtIndex(1);
    // The row comes from the second argument, not from the point in the event. Row 1 of Lists is
    // zzl2.
    m->sectionItemClicked(lists, 1, click(*list, 40, 10));
    EXPECT_EQ(attr_sym(s.box, "selectedname"), S("zzl2"));
    m->sectionItemClicked(lists, 0, click(*list, 40, 10, juce::ModifierKeys::altModifier));
    EXPECT_EQ(attr_sym(s.box, "selectedname"), S("zzl1"));
    m->sectionItemDoubleClicked(lists, 0, click(*list, 40, 10, {}, 2));
    // Only two kinds of notice are kept, and the message is tested before the data is read as a
    // symbol. The order matters too: the alt click comes before the double click.
    std::vector<std::string> told;
    for (const auto &n : *client->notices)
        if (n.message == "iconaltclicked" || n.message == "action")
            told.push_back(n.message + " " + static_cast<symbol *>(n.data)->name);
    EXPECT_EQ(told, (std::vector<std::string>{"iconaltclicked zzl1", "action makeone"}));
    juce::SparseSet<int> rows;
    // A juce range leaves out its end, so {0, 1} selects row 0 alone. An empty set of rows must
    // give an empty description.
    rows.addRange({0, 1});
    EXPECT_TRUE(m->getSectionDragSourceDescription(lists, rows).toString().isNotEmpty());
    EXPECT_TRUE(m->getSectionDragSourceDescription(lists, {}).toString().isEmpty());
    symbol *name = nullptr;
    object_method(s.box, S("getname"), &name);
    EXPECT_EQ(name, S("zzl1"));
    ruvtest::drop_client(client, s.box);
}

// ---- the query list ---------------------------------------------------------------------------

class GuiQueryList : public GuiLists {
protected:
    void SetUp() override
    {
        GuiLists::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        jpatcher_api_init();
        ruvdb_new();
        folder_ = ruvtest::scratch_folder("ruv-querylist");
        for (const char *f : {"zzql_pack.ruvpat", "zzql_pak.ruvpat", "zzql_spat.ruvpat"})
            ruvtest::touch(folder_ / f);
        ASSERT_EQ(path_addpath(ruvtest::folder_id(folder_), 0, 0), 0);
        // Indexing must be finished before the test body runs, or the three files could be absent
        // from the rows.
        ruvdb_waitforindex();
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped or failed SetUp. An empty folder_ means nothing was
        // added, so there is nothing to undo.
        if (folder_.empty()) return;
        path_remove(PATH_LIST_SEARCH, ruvtest::folder_id(folder_), 0);
        // With an error code, remove_all reports a failure instead of throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(folder_, ec);
        ruvdb_waitforindex();
    }
    // The names a section shows, of the fixture's files only.
    static std::vector<std::string> shown(HierarchicalListBox *list, int section)
    {
        HierarchicalListBoxModel *m = list->getModel();
        void *s = m->getSectionAtIndex(section);
        std::vector<std::string> out;
        // Rows that don't start with "zzql_" are passed over, so other files in the index don't
        // disturb the comparison. The positions in the result match row numbers only if no such
        // rows are shown.
        for (int r = 0; r < m->getNumRowsForSection(s); ++r) {
            juce::Image icon;
            juce::String text, detail;
            m->getSectionItem(s, r, icon, nullptr, text, detail);
            if (text.startsWith("zzql_")) out.push_back(text.toStdString());
        }
        return out;
    }
    fs::path folder_;
};

TEST_F(GuiQueryList, FiltersReplaceEachOtherAndRowsCanBeTakenOut)
{
    Shown s("@ruvclass querylist @patching_rect 0. 0. 260. 420.");
    ASSERT_NE(s.box, nullptr);
    s.show(260, 420);
    long n = 0;
    symbol **names = nullptr;
    object_method(s.box, S("getcategories"), &n, &names);
    // This has to be fatal, since names[12] is read below and needs all 13 entries.
    ASSERT_EQ(n, 13);
    EXPECT_EQ(names[0], S("objects"));
    EXPECT_EQ(names[9], S("patchers"));
    EXPECT_EQ(names[12], S("audio"));
    sysmem_freeptr(names);
    HierarchicalListBox *list = querylist_listbox(s.box);
    ASSERT_NE(list, nullptr);
    const int patchers = 9;
    // "zzql_pa" at the start leaves out zzql_spat, while "pa" anywhere lets it in through "spat".
    // The cases share one box, so each also shows that the filter before it is gone.
    const struct {
        const char *message;
        const char *text;
        std::vector<std::string> rows;
    } cases[] = {
        {"perform_filter_startswith", "", {"zzql_pack", "zzql_pak", "zzql_spat"}},
        {"perform_filter_startswith", "zzql_pa", {"zzql_pack", "zzql_pak"}},
        {"perform_filter_contains", "pa", {"zzql_pack", "zzql_pak", "zzql_spat"}},
        // A starts-with filter after a contains filter replaces its marks.
        {"perform_filter_startswith", "zzql_s", {"zzql_spat"}},
        {"perform_filter_contains", "ZZQL", {}},  // case matters
    };
    for (const auto &k : cases) {
        object_method_sym(s.box, S(k.message), S(k.text), nullptr);
        EXPECT_EQ(shown(list, patchers), k.rows) << k.message << " " << k.text;
    }
    // No row passes in the objects section: its header goes.
    HierarchicalListBoxModel *m = list->getModel();
    EXPECT_FALSE(m->isSectionHeaderVisible(m->getSectionAtIndex(0)));

    // The last case left no fixture rows, so the list is filtered again. Row 0 is now zzql_pack
    // and row 1 zzql_pak, which the clicks below rely on.
    object_method_sym(s.box, S("perform_filter_startswith"), S("zzql_pa"), nullptr);
    ruvtest::RecordingClient *client = ruvtest::recording_client(s.box);
    void *section = m->getSectionAtIndex(patchers);
    EXPECT_TRUE(m->isSectionHeaderVisible(section));
    m->sectionItemClicked(section, 1, click(*list, 40, 10));
    EXPECT_EQ(attr_sym(s.box, "selectedname"), S("zzql_pak"));
    m->sectionItemDoubleClicked(section, 0, click(*list, 40, 10, {}, 2));
    object *dragged = nullptr;
    // If there are several fakedrag notices, the last one counts. The first object of its drag is
    // the one examined.
    for (const auto &k : *client->notices)
        if (k.message == "fakedrag") dragged = jdrag_getobject(static_cast<jdrag *>(k.data), 0);
    ASSERT_NE(dragged, nullptr);
    EXPECT_EQ(object_classname(dragged), S("objectinfo_"));
    EXPECT_EQ(reinterpret_cast<t_objectinfo *>(dragged)->name, S("zzql_pack"));
    EXPECT_EQ(reinterpret_cast<t_objectinfo *>(dragged)->kind, S("patcher"));
    ruvtest::drop_client(client, s.box);
}

// ---- the calendar stream ----------------------------------------------------------------------

class GuiCalendarStream : public GuiLists {
protected:
    void SetUp() override
    {
        GuiLists::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        jpatcher_api_init();
        calendar_ = ruvtest::fixture_calendar();
        // The calendar is set here before any box is made. TearDown clears the pointer before
        // freeing the calendar, so the symbol never refers to a freed object.
        S("##calhack##")->thing = calendar_;
        // A fixed time in seconds keeps the events independent of the clock. Days are steps of
        // 86400, so three days back is 259200 less.
        const int64_t now = 1'800'000'000;
        add("today", now, "/tmp/zzcs/a.ruvpat", "alpha.ruvpat");
        add("today", now, "/tmp/zzcs/b.ruvpat", "beta.ruvpat");
        add("today", now - 60, "/tmp/zzcs/c.ruvpat", "gamma.ruvpat");
        // The same file as in today, in a second range. It must count once under each heading,
        // which gives 3, 1, 1.
        add("3daysago", now - 3 * 86400, "/tmp/zzcs/a.ruvpat", "alpha.ruvpat");
        add("last30days", now - 20 * 86400, "/tmp/zzcs/d.ruvpat", "delta.ruvpat");
    }
    void TearDown() override
    {
        S("##calhack##")->thing = nullptr;
        // After a skipped SetUp the calendar is still null. The ranges are cleared either way, so
        // no event reaches the next test.
        if (calendar_) object_free(calendar_);
        ruvtest::clear_ranges();
    }
    static void add(const char *range, int64_t time, const char *path, const char *name)
    {
        ruvtest::add_event(range, time, path, name);
    }
    // Per heading, its number of entries.
    static std::vector<int> headings(object *box)
    {
        // The root's children are the headings and their children the entries. Without a tree the
        // result is empty.
        std::vector<int> out;
        juce::TreeView *tree = calendarstream_treeview(box);
        juce::TreeViewItem *root = tree ? tree->getRootItem() : nullptr;
        for (int i = 0; root && i < root->getNumSubItems(); ++i)
            out.push_back(root->getSubItem(i)->getNumSubItems());
        return out;
    }
    object *calendar_ = nullptr;
};

TEST_F(GuiCalendarStream, HeadingsForGroupsWithFilesAndOneEntryPerFile)
{
    Shown s("@ruvclass calendarstream @patching_rect 0. 0. 240. 300.");
    ASSERT_NE(s.box, nullptr);
    s.show(240, 300);
    // today (three files, two of them in the same second), 3daysago and last30days.
    EXPECT_EQ(headings(s.box), (std::vector<int>{3, 1, 1}));
    juce::Component *rows = calendarstream_treeview(s.box)->getViewport()->getViewedComponent();
    // The row components only appear once the message loop has run, so the picture has to wait for
    // them.
    ASSERT_TRUE(ruvtest::run_loop_until([rows] { return rows->getNumChildComponents() > 0; }));
    const juce::Image picture = ruvtest::write_component_picture(*s.component, "calendarstream.png");
    // A heading, then its first entry: painted unlike each other.
    EXPECT_NE(picture.getPixelAt(120, 12), picture.getPixelAt(120, 36));

    // A click left of x 24 on a heading folds it; another opens it again.
    juce::TreeViewItem *today = calendarstream_treeview(s.box)->getRootItem()->getSubItem(0);
    today->itemClicked(click(*s.component, 20, 10));
    EXPECT_FALSE(today->isOpen());
    today->itemClicked(click(*s.component, 20, 10));
    EXPECT_TRUE(today->isOpen());
    // At x 100 the click is outside the folding area, so the heading stays open.
    today->itemClicked(click(*s.component, 100, 10));
    EXPECT_TRUE(today->isOpen());
}

TEST_F(GuiCalendarStream, TheEntryHeightIsSharedByEveryCalendarStream)
{
    Shown a("@ruvclass calendarstream @patching_rect 0. 0. 240. 300.");
    Shown b("@ruvclass calendarstream @patching_rect 0. 0. 240. 300.");
    a.show(240, 300);
    b.show(240, 300);
    atom h;
    atom_setfloat(&h, 30.);
    // Only the first box gets the message, yet both must show entries of height 30. Headings keep
    // their 24.
    object_method_typed(a.box, S("size"), 1, &h, nullptr);
    for (object *box : {a.box, b.box}) {
        juce::TreeViewItem *heading = calendarstream_treeview(box)->getRootItem()->getSubItem(0);
        EXPECT_EQ(heading->getItemHeight(), 24);
        EXPECT_EQ(heading->getSubItem(0)->getItemHeight(), 30);
    }
    // The height outlives these boxes because it is shared, so it is set to 24 rather than leaving
    // 30 to the tests that follow.
    atom_setfloat(&h, 24.);
    object_method_typed(a.box, S("size"), 1, &h, nullptr);
}

TEST_F(GuiCalendarStream, AGoneViewIsNotReachedByLaterChanges)
{
    Shown s("@ruvclass calendarstream @patching_rect 0. 0. 240. 300.");
    s.show(240, 300);
    s.hide();
    // The event is added and announced while no view exists. The notice, the size change and the
    // refresh must all cope without a tree.
    add("yesterday", 1'800'000'000 - 86400, "/tmp/zzcs/e.ruvpat", "epsilon.ruvpat");
    object_notify(calendar_, S("modified"), nullptr);
    atom h;
    atom_setfloat(&h, 24.);
    object_method_typed(s.box, S("size"), 1, &h, nullptr);
    object_method(s.box, S("refresh"));
    EXPECT_EQ(calendarstream_treeview(s.box), nullptr);
    // Shown again, it lists the change.
    s.show(240, 300);
    // The new file in yesterday adds a fourth heading with one entry. The three earlier groups
    // keep their counts.
    EXPECT_EQ(headings(s.box), (std::vector<int>{3, 1, 1, 1}));
}

}  // namespace
