// The project tree over a model of the test's own that answers the tree's questions from
// tables and records what the tree tells it: what a rebuild shows (filters, sort orders,
// dependencies), selection, keys, clicks, drops, the shared row height, and a picture of
// a tree with all its row kinds (pictures/projectview_tree.png).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "editor/components/projectview_component.h"
#include "editor/tests/box_view_support.h"
#include "graphics/jgraphics/jcolor_juce.h"
#include "gui_display.h"
#include "objects/ui/projectview.h"
#include "objects/ui/uiboxes.h"
#include "patcher/view/components/box_component.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

// Erases a handler's signature so it fits the method table. Nothing checks the parameters
// afterwards, so each handler below must take exactly the arguments its message is sent with.
template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// One category of the model's table. Its position in ModelState::categories is its identity:
// references, dependencies and drop answers all use that index.
struct Category {
    std::string name;
    std::vector<std::string> items;     // explicit ones, in model order
    std::vector<std::string> implicit;  // listed only in the flat view
    // Handed out for each item of the category by m_getitemincategory, so rows that need different
    // flags go in different categories.
    long flags = 0x2;
};

// The model's tables and what it heard, shared by the one model object of a test.
struct ModelState {
    std::vector<Category> categories;
    // Keyed by item name alone, so items of the same name in two categories would share their
    // dependencies. The int is an index into categories, not a reference.
    std::map<std::string, std::vector<std::pair<int, std::string>>> dependencies;  // item: (category, name)
    std::vector<std::string> heard;
    long viewmode = 0;
    long sortmode = 0;
    // Tests compare this before and after a step, which shows whether the tree was rebuilt even
    // when the rows come out the same.
    long asked = 0;  // "getnumcategories" calls: one per rebuild
    // What "dropfiles" returns: with 1 the tree rebuilds after the drop, with 0 it leaves its rows
    // alone.
    long dropanswer = 1;
};

// The handlers get no pointer to the test, so they reach its tables through this. It is set from
// SetUp to TearDown, and they dereference it unchecked.
ModelState *g_state = nullptr;

// The object header comes first so that a t_model pointer can serve as an object pointer. The two
// longs are exposed as attributes by their offsets, so they are separate from the fields of the
// same names in ModelState until settle() copies them over.
struct t_model {
    object ob;
    long viewmode;
    long sortmode;
};

ruvclass *g_model = nullptr;

// Undoes ref(). A null category gives -1, which said() and m_candropfiles accept but the table
// lookups do not.
int index_of(void *category)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(category)) - 1;
}

// A category reference is its index plus one, disguised as a pointer: category 0 becomes 1, so
// that it stays distinct from null, which means no category. It must never be dereferenced.
void *ref(int index)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(index + 1));
}

void hear(const std::string &what)
{
    g_state->heard.push_back(what);
}

// Writes a category and name as the expectations spell them: ref(0) with b.ruvpat gives
// "patchers:b.ruvpat", and two nulls give "null:null". An index outside the table also reads as
// "null".
std::string said(void *category, symbol *name)
{
    const int i = index_of(category);
    std::string s = i >= 0 && i < (int)g_state->categories.size() ? g_state->categories[i].name : "null";
    return s + ":" + (name ? name->name : "null");
}

// Counts as well as answers, so a test that sent this message itself would upset the rebuild
// count.
long m_getnumcategories(t_model *)
{
    ++g_state->asked;
    return static_cast<long>(g_state->categories.size());
}

void *m_getcategoryreference(t_model *, long index)
{
    return ref(static_cast<int>(index));
}

// Packs names into a newly allocated atom array. It is not freed here, so it passes to whoever
// sent the message. With no names the result is -1, a count of 0 and a null array.
long list(std::vector<std::string> names, long *count, atom **out)
{
    *count = 0;
    *out = nullptr;
    if (names.empty()) return -1;
    *out = static_cast<atom *>(sysmem_newptr(sizeof(atom) * names.size()));
    // The count doubles as the write position, so it ends equal to the number of atoms filled.
    for (const std::string &n : names) atom_setsym(*out + (*count)++, S(n.c_str()));
    return 0;
}

// The explicit items followed by the implicit ones, in table order. Sorting is left to the tree,
// so an order that differs from the table is the tree's doing. The category must be a valid
// reference.
long m_getitems(t_model *, void *category, long *count, atom **out)
{
    const Category &c = g_state->categories[index_of(category)];
    std::vector<std::string> all = c.items;
    all.insert(all.end(), c.implicit.begin(), c.implicit.end());
    return list(all, count, out);
}

long m_getexplicit(t_model *, void *category, long *count, atom **out)
{
    return list(g_state->categories[index_of(category)].items, count, out);
}

// Looks up an item's dependencies by name and ignores the category. An item without an entry
// answers -1 with a null array.
long m_getimplicit(t_model *, void *, symbol *name, long *count, atom **out)
{
    *count = 0;
    *out = nullptr;
    auto found = g_state->dependencies.find(name->name);
    if (found == g_state->dependencies.end()) return -1;
    *out = static_cast<atom *>(sysmem_newptr(sizeof(atom) * found->second.size()));
    for (const auto &[cat, dep] : found->second) {
        // Every dependency is an allocation of its own, apart from the array, and the atom carries
        // a pointer to it. Neither is freed here.
        auto *d = static_cast<projectview_dependency *>(sysmem_newptr(sizeof(projectview_dependency)));
        d->category = ref(cat);
        d->name = S(dep.c_str());
        atom_setobj(*out + (*count)++, d);
    }
    return 0;
}

void m_headername(t_model *, void *category, char **out)
{
    // The caller receives a bare pointer, so the text has to outlive the call. The next call
    // overwrites it, so a header name is good only until another one is asked for.
    static std::string kept;
    kept = g_state->categories[index_of(category)].name;
    *out = kept.data();
}

// The display name is the symbol's own text, which needs no freeing. The flags go out twice,
// through the pointer and as the return value.
long m_getitemincategory(t_model *, void *category, symbol *name, char **display, char **kind, long *flags)
{
    *display = const_cast<char *>(name->name);
    *kind = nullptr;
    *flags = g_state->categories[index_of(category)].flags;
    return *flags;
}

// Records one line per message with the files appended in order, so a drop split over several
// messages would show up as several entries in heard.
long m_dropfiles(t_model *, void *category, symbol *name, long count, atom *files)
{
    std::string s = "dropfiles " + said(category, name);
    for (long i = 0; i < count; ++i) s += std::string(" ") + atom_getsym(files + i)->name;
    hear(s);
    return g_state->dropanswer;
}

// Only the first category takes files. This lets a test see one header accept a drag and another
// refuse it.
long m_candropfiles(t_model *, void *category, symbol *, long, atom *)
{
    return index_of(category) == 0;
}

// The messages that carry a category and a name, heard as "message category:name".
template <const char *Name>
void m_heard(t_model *, void *category, symbol *name)
{
    hear(std::string(Name) + " " + said(category, name));
}

// For messages that carry a category and no name; the name is filled in as null, as in
// "headeritemclicked patchers:null".
template <const char *Name>
void m_heard1(t_model *, void *category)
{
    hear(std::string(Name) + " " + said(category, nullptr));
}

void m_restore(t_model *)
{
    hear("regenerate_restoreselection");
}

// Named arrays because a string literal cannot be a template argument. Each text must match the
// message its handler is registered under, or the log would name the wrong message.
constexpr char kClicked[] = "categoryitemclicked", kSelected[] = "categoryitemselected",
               kDelete[] = "deleteitem", kCache[] = "regenerate_cacheselection",
               kHeaderClicked[] = "headeritemclicked", kHeaderSelected[] = "headeritemselected",
               kDouble[] = "categoryitemdoubleclicked";

void make_model_class()
{
    // The class is registered once and kept for the whole run, while model objects come and go
    // with each test.
    if (g_model) return;
    ruvclass *c = class_new("pvtestmodel", nullptr, nullptr, sizeof(t_model), nullptr, 0);
    const std::pair<const char *, method> cant[] = {
        {"getnumcategories", M(m_getnumcategories)},
        {"getcategoryreference", M(m_getcategoryreference)},
        {"getitemsforcategory", M(m_getitems)},
        {"getexplicititemsforcategory", M(m_getexplicit)},
        {"getimplicititemsforcategoryitem", M(m_getimplicit)},
        {"getcategoryheadername", M(m_headername)},
        {"getitemincategory", M(m_getitemincategory)},
        {"candropfiles", M(m_candropfiles)},
        {"dropfiles", M(m_dropfiles)},
        {"categoryitemclicked", M(m_heard<kClicked>)},
        {"categoryitemdoubleclicked", M(m_heard<kDouble>)},
        {"categoryitemselected", M(m_heard<kSelected>)},
        {"deleteitem", M(m_heard<kDelete>)},
        {"regenerate_cacheselection", M(m_heard<kCache>)},
        {"regenerate_restoreselection", M(m_restore)},
        {"headeritemclicked", M(m_heard1<kHeaderClicked>)},
        {"headeritemselected", M(m_heard1<kHeaderSelected>)},
    };
    // Registered as "cant", so the handlers receive plain C arguments such as pointers and out
    // parameters, not a list of atoms.
    for (const auto &[name, fn] : cant) class_addmethod(c, fn, name, atomtype_cant, 0);
    class_addattr(c,
                  attr_offset_new("viewmode", S("long"), 0, nullptr, nullptr, offsetof(t_model, viewmode)));
    class_addattr(c,
                  attr_offset_new("sortmode", S("long"), 0, nullptr, nullptr, offsetof(t_model, sortmode)));
    class_register(S("nobox"), c);
    g_model = c;
}

class GuiProjectView : public testing::Test {
protected:
    // The class has to exist before object_alloc, and g_state has to be set before a box can send
    // the model anything.
    void SetUp() override
    {
        jpatcher_api_init();
        projectview_initclass();
        make_model_class();
        g_state = &state;
        model = static_cast<t_model *>(object_alloc(g_model));
        shown = std::make_unique<editortest::ShownPatcher>();
    }
    // The reverse order: the patcher with the box that refers to the model goes first, then the
    // model, and last the tables its handlers read.
    void TearDown() override
    {
        shown.reset();
        object_free(model);
        g_state = nullptr;
    }
    // The box, its model set, and its tree.
    ProjectViewComponent *make(int width = 200, int height = 300)
    {
        // Returns null when the box or its tree cannot be made, so callers assert on the result.
        // Tables filled beforehand are shown at once by the refresh below, but the view and sort
        // modes reach the model only through settle().
        char text[128];
        std::snprintf(text, sizeof text, "@ruvclass projectview @patching_rect 0. 0. %d. %d.", width, height);
        box = shown->box(text);
        if (!box) return nullptr;
        object_attr_setobj(jbox_get_object(box), S("model"), model);
        BoxComponent *c = shown->component(box);
        tree = c ? find(c) : nullptr;
        if (tree) {
            tree->setSize(width, height);
            object_method(jbox_get_object(box), S("refresh"));
        }
        return tree;
    }
    // Depth first, starting with the component itself; the first tree found wins.
    static ProjectViewComponent *find(juce::Component *c)
    {
        if (auto *p = dynamic_cast<ProjectViewComponent *>(c)) return p;
        for (int i = 0; i < c->getNumChildComponents(); ++i)
            if (ProjectViewComponent *p = find(c->getChildComponent(i))) return p;
        return nullptr;
    }
    // The rows as shown: headers as "[name]", items as their names, dependencies
    // indented by two spaces.
    std::vector<std::string> rows() const
    {
        // Walks the tree's items, not its pixels, so closed headers list their rows too. Header
        // names are looked up in the test's tables by reference, so the tables must not be
        // reordered between a rebuild and this call.
        std::vector<std::string> out;
        juce::TreeViewItem &root = tree->root();
        for (int h = 0; h < root.getNumSubItems(); ++h) {
            auto *header = dynamic_cast<ProjectCategoryHeaderItem *>(root.getSubItem(h));
            out.push_back("[" + state.categories[index_of(header->category())].name + "]");
            for (int i = 0; i < header->getNumSubItems(); ++i) {
                auto *item = dynamic_cast<ProjectItem *>(header->getSubItem(i));
                out.push_back(item->name()->name);
                for (int d = 0; d < item->getNumSubItems(); ++d)
                    out.push_back(std::string("  ") +
                                  dynamic_cast<ProjectItem *>(item->getSubItem(d))->name()->name);
            }
        }
        return out;
    }
    void filter(const char *text) { object_attr_setsym(jbox_get_object(box), S("filtertext"), S(text)); }
    // The modes are copied before the refresh because the tree can see the model's attributes but
    // not the test's state. Changing state.viewmode alone has no effect.
    void settle()
    {
        model->viewmode = state.viewmode;
        model->sortmode = state.sortmode;
        object_method(jbox_get_object(box), S("refresh"));
    }
    // The header number counts headers as shown. Categories without rows have none, so it can be
    // lower than the category's index in the model.
    ProjectItem *item(int header, int row)
    {
        return dynamic_cast<ProjectItem *>(tree->root().getSubItem(header)->getSubItem(row));
    }

    ModelState state;
    t_model *model = nullptr;
    std::unique_ptr<editortest::ShownPatcher> shown;
    object *box = nullptr;
    ProjectViewComponent *tree = nullptr;
};

using Rows = std::vector<std::string>;

TEST_F(GuiProjectView, ARebuildShowsWhatTheModelListsFilteredAndSorted)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display";
    // "media" is empty and must never get a header. The mixed capitals matter too: a plain byte
    // comparison would sort "My" and "Zeta" ahead of "alpha".
    state.categories = {{"patchers", {"Zeta.ruvpat", "My Foo Bar.ruvpat", "alpha.ruvpat"}, {"dep.ruvpat"}},
                        {"media", {}, {}},
                        {"code", {"foo.js", "x.js"}, {}}};
    // Out of order within category 1 on purpose: a.wav must move ahead of b.wav, and food.txt of
    // category 2 stays after them. It is also the only dependency that "foo" matches, which keeps
    // Zeta.ruvpat in the list while the two wav rows drop out.
    state.dependencies["Zeta.ruvpat"] = {{1, "b.wav"}, {1, "a.wav"}, {2, "food.txt"}};
    ASSERT_NE(make(), nullptr);
    const struct {
        const char *what;
        long viewmode, sortmode;
        const char *filter;
        Rows rows;
    } cases[] = {
        {"explicit, model order, runs of one category sorted",
         0,
         0,
         "",
         {"[patchers]", "Zeta.ruvpat", "  a.wav", "  b.wav", "  food.txt", "My Foo Bar.ruvpat",
          "alpha.ruvpat", "[code]", "foo.js", "x.js"}},
        {"flat lists the implicit ones too",
         1,
         0,
         "",
         {"[patchers]", "Zeta.ruvpat", "My Foo Bar.ruvpat", "alpha.ruvpat", "dep.ruvpat", "[code]", "foo.js",
          "x.js"}},
        {"descending",
         1,
         2,
         "",
         {"[patchers]", "Zeta.ruvpat", "My Foo Bar.ruvpat", "dep.ruvpat", "alpha.ruvpat", "[code]", "x.js",
          "foo.js"}},
        {"ascending",
         1,
         1,
         "",
         {"[patchers]", "alpha.ruvpat", "dep.ruvpat", "My Foo Bar.ruvpat", "Zeta.ruvpat", "[code]", "foo.js",
          "x.js"}},
        {"spaces dropped, any case", 1, 0, "  Foo ", {"[patchers]", "My Foo Bar.ruvpat", "[code]", "foo.js"}},
        {"an item stays for a matching dependency",
         0,
         0,
         "FOO",
         {"[patchers]", "Zeta.ruvpat", "  food.txt", "My Foo Bar.ruvpat", "[code]", "foo.js"}},
        {"nothing matches: no headers", 0, 0, "nothing", {}},
    };
    // All cases run on one tree, so each also checks that nothing is left over from the one
    // before.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        state.viewmode = c.viewmode;
        state.sortmode = c.sortmode;
        settle();
        filter(c.filter);
        EXPECT_EQ(rows(), c.rows);
        filter("");
    }
}

TEST_F(GuiProjectView, TheSameFilterAgainDoesNotRebuildAndWithoutAModelTheTreeIsEmpty)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display";
    state.categories = {{"patchers", {"a.ruvpat"}, {}}};
    ASSERT_NE(make(), nullptr);
    filter("a");
    // Taken after the first filter, so the rebuilds done by make() and that filter are not
    // counted.
    const long asked = state.asked;
    filter("a");
    EXPECT_EQ(state.asked, asked);
    filter("b");
    EXPECT_EQ(state.asked, asked + 1);
    // Detaches the model from the box. The object itself lives on until TearDown, so settle() can
    // still write to its fields.
    object_attr_setlong(jbox_get_object(box), S("model"), 0);
    settle();
    EXPECT_TRUE(rows().empty());
    // A symbol is no object, so the attribute must report an error for it.
    atom bad;
    atom_setsym(&bad, S("x"));
    EXPECT_NE(object_attr_setvalueof(jbox_get_object(box), S("model"), 1, &bad), RUV_ERR_NONE);
}

TEST_F(GuiProjectView, SelectionAndDeleteKeysGoToTheModelInOrder)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display";
    state.categories = {{"patchers", {"a.ruvpat", "b.ruvpat"}, {}}, {"code", {"c.js"}, {}}};
    ASSERT_NE(make(), nullptr);
    object *b = jbox_get_object(box);
    // Marker values: getselection has to leave both out parameters alone when no item is selected,
    // which a null result could not be told apart from.
    void *category = reinterpret_cast<void *>(99);
    symbol *name = S("untouched");
    tree->root().getSubItem(0)->setSelected(true, true);
    object_method(b, S("getselection"), &category, &name);
    EXPECT_EQ(category, reinterpret_cast<void *>(99)) << "a header is no item";
    EXPECT_EQ(name, S("untouched"));

    state.heard.clear();
    object_method(b, S("restoreselection"), ref(1), S("c.js"));
    object_method(b, S("getselection"), &category, &name);
    EXPECT_EQ(category, ref(1));
    EXPECT_EQ(name, S("c.js"));
    // A rebuild keeps the selection through the model.
    settle();
    for (int key : {juce::KeyPress::deleteKey, juce::KeyPress::backspaceKey}) {
        SCOPED_TRACE(key);
        state.heard.clear();
        object_method(b, S("restoreselection"), ref(0), S("b.ruvpat"));
        EXPECT_FALSE(tree->keyPressed(juce::KeyPress(key))) << "reported as not handled";
        // The selection is cleared before the delete is sent, yet the delete still names the row.
        // The model only records the request, so b.ruvpat is still there for the second key.
        EXPECT_EQ(state.heard, (Rows{"categoryitemselected patchers:b.ruvpat",
                                     "categoryitemselected null:null", "deleteitem patchers:b.ruvpat"}));
    }
    state.heard.clear();
    object_method(b, S("restoreselection"), ref(0), S("a.ruvpat"));
    settle();
    // The selected row is announced before the rebuild and the request to restore it comes after.
    EXPECT_EQ(state.heard,
              (Rows{"categoryitemselected patchers:a.ruvpat", "regenerate_cacheselection patchers:a.ruvpat",
                    "regenerate_restoreselection"}));
    // The test's model only records the restore request and selects nothing, so the row is
    // selected again here. The log is cleared afterwards to leave just what deselect causes.
    object_method(b, S("restoreselection"), ref(0), S("a.ruvpat"));
    state.heard.clear();
    object_method(b, S("deselect"));
    EXPECT_EQ(state.heard, (Rows{"categoryitemselected null:null"}));
}

TEST_F(GuiProjectView, HeaderClicksToggleOnlyNearTheLeftEdge)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display";
    state.categories = {{"patchers", {"a.ruvpat"}, {}}};
    ASSERT_NE(make(), nullptr);
    auto *header = dynamic_cast<ProjectCategoryHeaderItem *>(tree->root().getSubItem(0));
    ASSERT_NE(header, nullptr);
    // Calls the header directly with a made-up left click, so only the x position matters. 25
    // leaves the header open and 24 closes it, which pins the edge to the pixel; the model hears
    // of both clicks.
    auto click = [&](float x) {
        juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
        const juce::MouseEvent e(source, {x, 5}, juce::ModifierKeys::leftButtonModifier, 0, 0, 0, 0, 0, tree,
                                 tree, juce::Time::getCurrentTime(), {x, 5}, juce::Time::getCurrentTime(), 1,
                                 false);
        header->itemClicked(e);
    };
    state.heard.clear();
    click(25);
    EXPECT_TRUE(header->isOpen());
    click(24);
    EXPECT_FALSE(header->isOpen());
    EXPECT_EQ(state.heard, (Rows{"headeritemclicked patchers:null", "headeritemclicked patchers:null"}));
}

TEST_F(GuiProjectView, DroppedFilesGoToTheHeaderOrTheRoot)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display";
    state.categories = {{"patchers", {"a.ruvpat", "b.ruvpat"}, {}}, {"code", {"c.js"}, {}}};
    ASSERT_NE(make(), nullptr);
    auto *patchers = dynamic_cast<ProjectCategoryHeaderItem *>(tree->root().getSubItem(0));
    auto *code = dynamic_cast<ProjectCategoryHeaderItem *>(tree->root().getSubItem(1));
    const juce::StringArray files{"/tmp/x.ruvpat", "/tmp/y.ruvpat"};
    EXPECT_TRUE(patchers->isInterestedInFileDrag(files));
    EXPECT_FALSE(code->isInterestedInFileDrag(files));
    EXPECT_TRUE(tree->root().isInterestedInFileDrag(files)) << "the root takes any files";
    state.heard.clear();
    const long asked = state.asked;
    // Insert position 1 is the row b.ruvpat, and that name goes along with the category.
    patchers->filesDropped(files, 1);
    EXPECT_EQ(state.heard, (Rows{"dropfiles patchers:b.ruvpat /tmp/x.ruvpat /tmp/y.ruvpat"}));
    EXPECT_EQ(state.asked, asked + 1) << "rebuilt";
    state.heard.clear();
    tree->root().filesDropped(files, 0);
    EXPECT_EQ(state.heard, (Rows{"dropfiles null:null /tmp/x.ruvpat /tmp/y.ruvpat"}));
    // Many files at once go in one message.
    juce::StringArray many;
    for (int i = 0; i < 10000; ++i) many.add("/tmp/f" + juce::String(i) + ".txt");
    state.heard.clear();
    // The two drops so far were accepted and rebuilt once each, hence asked + 2 at the end; this
    // third one must add nothing.
    state.dropanswer = 0;
    tree->root().filesDropped(many, 0);
    ASSERT_EQ(state.heard.size(), 1u);
    // Finding the last of the 10000 names shows that the list was not cut short.
    EXPECT_NE(state.heard[0].find("/tmp/f9999.txt"), std::string::npos);
    EXPECT_EQ(state.asked, asked + 2) << "a refused drop rebuilds nothing";
}

TEST_F(GuiProjectView, ItemRowsTakeTheSharedHeightHeadersKeepTheirs)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display";
    state.categories = {{"patchers", {"a.ruvpat"}, {}}};
    ASSERT_NE(make(), nullptr);
    // Sent without any argument first; the checks below then show that the tree still takes a
    // proper height.
    object_method_typed(jbox_get_object(box), S("size"), 0, nullptr, nullptr);
    atom h;
    atom_setfloat(&h, 30.4);
    object_method_typed(jbox_get_object(box), S("size"), 1, &h, nullptr);
    EXPECT_EQ(item(0, 0)->getItemHeight(), 30);
    EXPECT_EQ(tree->root().getSubItem(0)->getItemHeight(), 24);
    // 24.5 tells the rounding rules apart: cutting off the fraction or rounding halves to even
    // would both give 24.
    atom_setfloat(&h, 24.5);
    object_method_typed(jbox_get_object(box), S("size"), 1, &h, nullptr);
    EXPECT_EQ(item(0, 0)->getItemHeight(), 25) << "halves round up";
    // The height is shared and would outlast this test, so it is left at 24, the same as the
    // headers.
    atom_setfloat(&h, 24);
    object_method_typed(jbox_get_object(box), S("size"), 1, &h, nullptr);
}

TEST_F(GuiProjectView, PictureOfAnEmptyTreeAndOfOneWithEveryRowKind)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display";
    ASSERT_NE(make(240, 200), nullptr);
    const juce::Image empty = editortest::snapshot(tree, "projectview_empty");
    // The large "+" is centred, 4 pixels in from the left.
    const juce::Colour white = empty.getPixelAt(2, 2);
    bool plus = false;
    // With a width of 240 and 4 pixels off the left, the middle is 4 + 236 / 2 = 122; half of the
    // height is 100. Three pixels to either side allow for where the glyph's strokes fall.
    for (int dx = -3; dx <= 3 && !plus; ++dx) plus = empty.getPixelAt(122 + dx, 100) != white;
    EXPECT_TRUE(plus) << "the + sign";

    // No categories were set before make(), so the first picture was of an empty tree. Now "code"
    // gets an extra flag, which gives its item a row of another kind.
    state.categories = {{"patchers", {"main.ruvpat"}, {}}, {"code", {"missing.js"}, {}, 0x2 | 0x8}};
    state.dependencies["main.ruvpat"] = {{1, "used.js"}};
    settle();
    ruvtest::run_loop(50);  // the tree lays its rows out from the message loop
    const juce::Image full = editortest::snapshot(tree, "projectview_tree");
    bool plusgone = true;
    // Compares two pixels of the same line, so the background's colour need not be known. With
    // rows of 24 pixels the five rows end at 120, and the scan starts below them.
    for (int y = 130; y < 200 && plusgone; ++y) plusgone = full.getPixelAt(122, y) == full.getPixelAt(230, y);
    EXPECT_TRUE(plusgone) << "with items there is no + sign";
    // Header rows are filled with the header colour; the open triangle is white.
    EXPECT_EQ(full.getPixelAt(100, 12), jcolor_juce("inspector_header_background", juce::Colours::lightgrey));
    EXPECT_EQ(full.getPixelAt(13, 12), juce::Colours::white);
}

}  // namespace
