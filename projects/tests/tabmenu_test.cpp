// Tests of the tab action menu: a small definition of plain, separator and enumerated
// commands filled for a stand-in view whose entries are kernel objects, the choice of
// an item sent back to the view, and menus that outgrow the item table.
#include "ruv/tabmenu.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

#include "graphics/jgraphics/jpopupmenu_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/jcommand.h"
#include "ruv/jmenu.h"
#include "ruv/jpopupmenu.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"

namespace {

// Exercises tabmenu_popup and tabmenu_result against two small kernel classes made here, one
// standing for the view and one for its entries. A test defines a menu, fills the popup, compares
// its items as Row values, then sends item ids back and compares what the view heard. The view's
// list method hands out the entries and an optional header, and its command handler records each
// call in g_heard. Ids count the slots of the latest fill, so define() comes before fill() and
// fill() before choose().
symbol *S(const char *s)
{
    return gensym(s);
}

struct Entry {
    object ob;
    symbol *name, *kind, *digest, *displayname;
};

struct View {
    object ob;
    linklist *entries;
    symbol *header;
};

ruvclass *g_entry_class = nullptr;
ruvclass *g_view_class = nullptr;
std::vector<std::string> g_heard;

void *entry_new()
{
    return object_alloc(g_entry_class);
}

// Hands out the view's own list, not a copy. A null header, as SetUp leaves it, gives a menu
// without a header row.
void list_entries(View *x, linklist **list, symbol **header)
{
    *list = x->entries;
    *header = x->header;
}

void run_command(View *, symbol *s, long argc, atom *argv)
{
    std::string heard = s->name;
    // One object argument adds the entry's name, as in "tabmenutest_open intro". Any other
    // arguments add " ?", so a wrongly formed call shows up as a failed comparison.
    if (argc == 1 && argv[0].type == atomtype_obj)
        heard += std::string(" ") + reinterpret_cast<Entry *>(atom_getobj(argv))->name->name;
    else if (argc)
        heard += " ?";
    g_heard.push_back(heard);
}

void make_classes()
{
    // SetUp runs this for each test, but the classes and commands outlive a test, so later calls
    // stop here.
    if (g_entry_class) return;
    ruvclass *e = class_new("tabmenutest_entry", reinterpret_cast<method>(entry_new), nullptr, sizeof(Entry),
                            nullptr, 0);
    for (const auto &[name, offset] :
         {std::pair{"name", offsetof(Entry, name)}, std::pair{"kind", offsetof(Entry, kind)},
          std::pair{"digest", offsetof(Entry, digest)},
          std::pair{"displayname", offsetof(Entry, displayname)}})
        class_addattr(e, attr_offset_new(name, S("symbol"), 0, nullptr, nullptr, long(offset)));
    class_register(S("nobox"), e);
    g_entry_class = e;
    ruvclass *v = class_new("tabmenutest_view", nullptr, nullptr, sizeof(View), nullptr, 0);
    class_addmethod(v, reinterpret_cast<method>(list_entries), "tabmenutest_list", atomtype_cant, 0);
    // Both commands share one handler, which tells them apart by the selector it is given.
    for (const char *m : {"tabmenutest_plain", "tabmenutest_open"})
        class_addmethod(v, reinterpret_cast<method>(run_command), m, atomtype_gimme, 0);
    class_register(S("nobox"), v);
    g_view_class = v;
    // A command whose entries come from the view holds one place in its menu.
    jcommand_new(S("tabmenutest_plain"), S("Plain"), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
    jcommand_new(S("tabmenutest_open"), S("Open"), nullptr, nullptr, S("tabmenutest_list"), nullptr, nullptr,
                 nullptr, JCOMMAND_FLAG_SELF_FILLING, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                 0, nullptr);
    // The view class has no method tabmenutest_nolist, so nobody answers this command's
    // enumeration.
    jcommand_new(S("tabmenutest_unanswered"), S("Nobody"), nullptr, nullptr, S("tabmenutest_nolist"), nullptr,
                 nullptr, nullptr, JCOMMAND_FLAG_SELF_FILLING, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                 nullptr, 0, nullptr);
}

struct Row {
    int id;  // 0: a separator
    std::string text;
    bool header;
};

class TabMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        make_classes();
        g_heard.clear();
        // The view class has no constructor, so its fields are set by hand here.
        view = static_cast<View *>(object_alloc(g_view_class));
        view->entries = linklist_new();
        view->header = nullptr;
        popup = jpopupmenu_create();
    }
    void TearDown() override
    {
        jpopupmenu_destroy(popup);
        // The entries are freed through made, which also holds those a test has taken out of the
        // view's list.
        for (object *e : made) object_free(e);
        linklist_chuck(view->entries);
        object_free(&view->ob);
        if (menu) jmenu_free(menu);
    }
    void define(std::vector<const char *> items)
    {
        std::vector<atom> av(items.size());
        for (size_t i = 0; i < items.size(); ++i) atom_setsym(&av[i], S(items[i]));
        // Neither fill() nor choose() hands this menu over, so it has to be found by the name
        // given here.
        menu = jmenu_new(S("tab_actionmenu"), S(""), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                         0, long(av.size()), av.data());
    }
    void entry(const char *name, const char *kind, const char *digest, const char *displayname)
    {
        auto *e = static_cast<Entry *>(object_new(S("nobox"), S("tabmenutest_entry")));
        // A failed ASSERT returns from this helper, not from the test that called it.
        ASSERT_NE(e, nullptr);
        e->name = S(name);
        e->kind = S(kind);
        e->digest = S(digest);
        e->displayname = S(displayname);
        made.push_back(&e->ob);
        linklist_append(view->entries, e);
    }
    std::vector<Row> rows()
    {
        std::vector<Row> got;
        juce::PopupMenu::MenuItemIterator it(*jpopupmenu_getjucemenu(popup));
        while (it.next()) {
            const juce::PopupMenu::Item &item = it.getItem();
            // A separator's id is set to 0 whatever the item holds, so expected rows can be
            // written without knowing it.
            got.push_back(
                {item.isSeparator ? 0 : item.itemID, item.text.toStdString(), item.isSectionHeader});
        }
        return got;
    }
    void fill() { tabmenu_popup(&view->ob, S("?"), popup); }
    void choose(long id) { tabmenu_result(&view->ob, S("?"), popup, id); }

    View *view = nullptr;
    t_jpopupmenu *popup = nullptr;
    t_jmenu *menu = nullptr;
    std::vector<object *> made;
};

bool operator==(const Row &a, const Row &b)
{
    return a.id == b.id && a.text == b.text && a.header == b.header;
}

// gtest finds this by argument type and prints readable rows when a comparison fails.
void PrintTo(const Row &r, std::ostream *os)
{
    *os << "{" << r.id << " \"" << r.text << "\"" << (r.header ? " header" : "") << "}";
}

TEST_F(TabMenu, FillsPlainSeparatorHeaderAndEntriesAndSendsTheChosenEntry)
{
    // The slots are Plain 1, separator 2, header 3 and the entries 4 to 6. The three entries cover
    // the label forms: display name with digest for an object, digest alone for a patcher, and the
    // bare name when there is nothing else.
    define({"tabmenutest_plain", "-", "tabmenutest_open"});
    view->header = S("Examples");
    entry("metro", "object", "Output a bang at intervals", "Metro");
    entry("intro", "patcher", "An introduction", "");
    entry("notes", "", "", "");
    fill();
    // Headers carry no id of their own in the popup; their slot still counts.
    const std::vector<Row> expected = {
        {1, "Plain", false},           {0, "", false},
        {0, "Examples", true},         {4, " Metro - Output a bang at intervals", false},
        {5, "An introduction", false}, {6, "notes", false}};
    EXPECT_EQ(rows(), expected);
    struct Choice {
        long id;
        std::vector<std::string> heard;
    };
    // Ids 2 and 3 are the slots of the separator and the header, 0 is no choice and 7 lies one
    // past the last entry; none of them may reach the view.
    const Choice choices[] = {{5, {"tabmenutest_open intro"}},
                              {1, {"tabmenutest_plain"}},
                              {4, {"tabmenutest_open metro"}},
                              {2, {}},
                              {3, {}},
                              {0, {}},
                              {7, {}}};
    for (const Choice &c : choices) {
        g_heard.clear();
        choose(c.id);
        EXPECT_EQ(g_heard, c.heard) << "item " << c.id;
    }
}

TEST_F(TabMenu, AnUnansweredEnumerationAddsNothing)
{
    define({"tabmenutest_unanswered", "tabmenutest_plain"});
    fill();
    // The unanswered command uses up no slot either: Plain, second in the definition, gets id 1.
    EXPECT_EQ(rows(), (std::vector<Row>{{1, "Plain", false}}));
    choose(1);
    EXPECT_EQ(g_heard, std::vector<std::string>{"tabmenutest_plain"});
}

TEST_F(TabMenu, AChoiceBeyondTheLastFillDoesNothing)
{
    // The first fill gives a, b and Plain the ids 1, 2 and 3. With both entries gone, the second
    // gives Plain the id 1 and nothing else.
    define({"tabmenutest_open", "tabmenutest_plain"});
    entry("a", "patcher", "", "");
    entry("b", "patcher", "", "");
    fill();
    ASSERT_EQ(rows().size(), 3u);
    // The next fill is shorter: the ids it did not give name nothing.
    linklist_chuckindex(view->entries, 1);
    linklist_chuckindex(view->entries, 0);
    fill();
    // Three rows from the first fill plus one from the second.
    EXPECT_EQ(rows().size(), 4u) << "the popup is the caller's and keeps what it had";
    // Ids 2 and 3 were good after the first fill and must not survive it; 200 and 201 lie on
    // either side of the table's end.
    for (long id : {2L, 3L, 200L, 201L}) {
        g_heard.clear();
        choose(id);
        EXPECT_EQ(g_heard, std::vector<std::string>{}) << "item " << id;
    }
    choose(1);
    EXPECT_EQ(g_heard, std::vector<std::string>{"tabmenutest_plain"});
}

TEST_F(TabMenu, AMenuLongerThanTheTableStopsAtItsLastSlot)
{
    define({"tabmenutest_plain", "tabmenutest_open", "tabmenutest_plain"});
    view->header = S("Many");
    for (int i = 0; i < 250; ++i) entry(("e" + std::to_string(i)).c_str(), "patcher", "", "");
    fill();
    const std::vector<Row> got = rows();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().id, TABMENU_MAXITEMS) << "the last item shown has the last slot's id";
    // Plain takes slot 1 and the header slot 2, so entry number i sits in slot i + 3 and e197 in
    // slot 200, the last. The other 52 entries and the closing Plain are left out.
    EXPECT_EQ(got.back().text, "e197");
    choose(TABMENU_MAXITEMS);
    EXPECT_EQ(g_heard, std::vector<std::string>{"tabmenutest_open e197"});
    g_heard.clear();
    choose(TABMENU_MAXITEMS + 1);
    EXPECT_EQ(g_heard, std::vector<std::string>{});
}

}  // namespace
