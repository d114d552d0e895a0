// The query list: named things of thirteen fixed categories (objects, abstractions,
// code-generator patchers, clippings...) each filled once per process from a query
// kind of the category's name, narrowed by a text every row's name contains or starts
// with. The categories are shared by every query list box.
#include <cstring>
#include <vector>

#include "browser/categories/querykind.h"
#include "browser/views/resultlists.h"
#include "editor/components/hierarchicallistbox.h"
#include "graphics/jgraphics/lookandfeel.h"
#include "kernel/objects/class_internal.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jdrag.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

// A table of categories is built when the first box is created and then serves as the data behind
// each box's list. A filter marks the entries whose names pass and counts them per category; the
// list model then shows only marked entries, finding a row by counting marks. Marks, counts and
// the open and show-all flags sit in the shared table, while the filter texts, the selected name
// and the component belong to the box. A box can exist without a component, so code that reaches
// for the list checks for one first. Clicks and drags go out through the box as an attribute, a
// notification or a drag source.
symbol *S(const char *s)
{
    return gensym(s);
}

// Includes the closing zero, so a filter text keeps at most 63 bytes.
constexpr long kTextSize = 64;

struct QueryCategory {
    symbol *name = nullptr;
    // The number of entries that passed the last filter, not the size of entries; 0 until a filter
    // has run.
    long count = 0;
    std::vector<t_objectinfo *> entries;  // never freed: the categories live as long as the process
    char open = 0;
    char showsall = 0;
};

class QueryListComponent;

// The jbox has to stay the first member, since pointers to the box as an object and as this struct
// are cast into each other.
struct t_querylist {
    jbox b;
    // Set while a patcher view shows the box and null otherwise.
    QueryListComponent *component;
    char contains[kTextSize];
    char startswith[kTextSize];
    symbol *selectedname;
    symbol *fontname;
    double scrollpos;
};

ruvclass *g_class = nullptr;
std::vector<QueryCategory *> *g_categories = nullptr;

QueryCategory *category(void *section)
{
    return static_cast<QueryCategory *>(section);
}

void build_category(const char *name)
{
    auto *c = new QueryCategory();
    c->name = S(name);
    // Added before the query is made, so a category whose query fails still keeps its place in the
    // table. It then has no entries, and its header stays hidden.
    g_categories->push_back(c);
    object *query = static_cast<object *>(object_new(S("nobox"), S("querykind"), c->name));
    if (!query) return;
    long count = 0;
    symbol **names = nullptr, **kinds = nullptr;
    // The call returns its status as a pointer-sized value, and 0 means that the arrays can be
    // read.
    const long status = reinterpret_cast<intptr_t>(object_method(query, S("get"), &count, &names, &kinds));
    if (status == 0) {
        // In these two categories each entry gets the fixed kind in place of the one the query
        // reports. Names are compared as pointers, which works because gensym gives one symbol per
        // text.
        symbol *fixed = c->name == S("pfft abstractions")   ? S("pfft_patcher")
                        : c->name == S("poly abstractions") ? S("poly_patcher")
                                                            : nullptr;
        for (long i = 0; i < count && names; ++i)
            if (t_objectinfo *e = objectinfo_make(S("objectinfo_"), names[i],
                                                  fixed   ? fixed
                                                  : kinds ? kinds[i]
                                                          : nullptr))
                c->entries.push_back(e);
    }
    // The arrays are released here whatever the status was; the entries were made from the symbols
    // in them and not from the arrays.
    if (names) sysmem_freeptr(names);
    if (kinds) sysmem_freeptr(kinds);
    object_free(query);
}

void querylist_init()
{
    // The table is built once, and later boxes find it ready.
    if (g_categories) return;
    g_categories = new std::vector<QueryCategory *>();
    for (const char *name : querykind_categories) build_category(name);
}

// The row-th entry that passed the last filter.
t_objectinfo *marked(void *section, int row)
{
    QueryCategory *c = category(section);
    if (!c || row < 0) return nullptr;
    // Unmarked entries are passed over without using up the row number. With marks 1, 0, 1, 1 and
    // row 1, the first entry brings row down to 0, the second is skipped and the third is
    // returned. The walk must agree with count, which perform_filter sets from the same marks.
    for (t_objectinfo *e : c->entries)
        if (e->marked && row-- == 0) return e;
    return nullptr;
}

// Adapts the category table to the list box. The section pointers it hands out are the
// QueryCategory objects themselves, which stay valid because categories are not deleted. The box
// is held as a bare pointer, used to set the selection and send notifications.
class QueryList : public HierarchicalListBoxModel {
public:
    explicit QueryList(t_querylist *box) : box_(box) {}

    int getNumSections() override { return g_categories ? static_cast<int>(g_categories->size()) : 0; }
    void *getSectionAtIndex(int i) override
    {
        return i >= 0 && i < getNumSections() ? (*g_categories)[static_cast<size_t>(i)] : nullptr;
    }
    bool isSectionOpen(void *s) override { return category(s)->open != 0; }
    void sectionSetOpen(void *s, bool open) override { category(s)->open = open ? 1 : 0; }
    bool sectionShowsAll(void *s) override { return category(s)->showsall != 0; }
    void sectionSetShowsAll(void *s, bool all) override { category(s)->showsall = all ? 1 : 0; }
    // A category in which nothing passes the filter loses its header as well as its rows.
    bool isSectionHeaderVisible(void *s) override { return category(s)->count != 0; }
    int getNumRowsForSection(void *s) override { return static_cast<int>(category(s)->count); }
    juce::String getSectionHeaderName(void *s) override
    {
        return juce::String::fromUTF8(category(s)->name->name);
    }
    int getSectionDefaultShowingItemCount(void *) override { return 10; }
    void getSectionItem(void *s, int row, juce::Image &icon, juce::Image *second, juce::String &text,
                        juce::String &detail) override
    {
        // The outputs are cleared first, so a row number that no longer has an entry after a
        // filter change shows as blank.
        if (second) *second = {};
        icon = {};
        text.clear();
        detail.clear();
        t_objectinfo *e = marked(s, row);
        if (!e) return;
        text = juce::String::fromUTF8(e->name->name);
        if (symbol *digest = objectinfo_digest(e)) detail = juce::String::fromUTF8(digest->name);
        // The two special kinds borrow the patcher icon. Only the icon lookup sees the change; the
        // entry keeps its kind.
        symbol *kind = e->kind == S("pfft_patcher") || e->kind == S("poly_patcher") ? S("patcher") : e->kind;
        icon = resultlist_kindicon(kind);
    }
    void sectionItemClicked(void *s, int row, const juce::MouseEvent &) override
    {
        // A click counts as a selection, so both ways of choosing a row set the box's
        // selectedname.
        selectedRowsChangedInSection(s, row);
    }
    void sectionItemDoubleClicked(void *s, int row, const juce::MouseEvent &) override
    {
        t_objectinfo *e = marked(s, row);
        if (!e) return;
        // Builds the same kind of drag as a real one, with the entry as its source, and sends it
        // out as a notification from the box.
        jdrag *d = jdrag_new();
        jdrag_addsource(d, &e->ob, nullptr);
        object_notify(box_, S("fakedrag"), d);
    }
    void selectedRowsChangedInSection(void *s, int row) override
    {
        if (t_objectinfo *e = marked(s, row)) object_attr_setsym(box_, S("selectedname"), e->name);
    }
    bool paintSectionRowItem(void *s, int row, juce::Graphics &g, int width, int height,
                             bool selected) override
    {
        resultlist_paintrow(*this, s, row, g, width, height, selected);
        return true;
    }
    bool paintSectionHeader(void *s, juce::Graphics &g, int width, int height, bool selected) override
    {
        // The number is that of the rows passing the filter, so the header reads "poly
        // abstractions (12)" when 12 entries match, however many the category holds.
        const juce::String text =
            getSectionHeaderName(s) + " (" + juce::String(getNumRowsForSection(s)) + ")";
        RuvLookAndFeel::getInstance().paintSectionHeader(
            g, width, height, selected, text, true, isSectionOpen(s), getSectionHeaderFont(s),
            sectionShowsMoreOrLess(s) ? getSectionHeaderShowMoreText(s) : juce::String(), true);
        return true;
    }
    int getRowHeight() override { return 22; }
    bool getSelectionIsCircular() override { return false; }
    bool getTopIsSelectable() override { return false; }
    juce::var getSectionDragSourceDescription(void *s, const juce::SparseSet<int> &rows) override
    {
        // Only the first selected row is dragged. With no row or no matching entry the empty value
        // means that no drag starts.
        t_objectinfo *e = rows.isEmpty() ? nullptr : marked(s, rows[0]);
        if (!e) return {};
        jdrag *d = jdrag_new();
        jdrag_addsource(d, &e->ob, nullptr);
        return juce::String::fromUTF8(jdrag_tostring(d));
    }

private:
    t_querylist *box_;
};

class QueryListComponent : public juce::Component {
public:
    explicit QueryListComponent(t_querylist *box) : model(box), list(juce::String(), &model)
    {
        addAndMakeVisible(list);
        list.setColour(juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    }
    void resized() override { list.setBounds(getLocalBounds()); }

    // Declared before the list, which is given its address: members are built in this order and
    // destroyed in reverse, so the model outlives the list.
    QueryList model;
    HierarchicalListBox list;
};

using FilterTest = bool (*)(const char *name, const char *text);

bool contains_text(const char *name, const char *text)
{
    // An empty text lets each name pass. The match is case-sensitive and may lie anywhere: "pat"
    // passes both "patcher" and "dispatch".
    return !*text || std::strstr(name, text);
}

bool starts_with(const char *name, const char *text)
{
    // Compares only as many bytes as the text has, so "pat" passes "patcher" but not "dispatch".
    return !*text || std::strncmp(name, text, std::strlen(text)) == 0;
}

// Needs the category table to exist, which querylist_new sees to before it makes a box. Each run
// marks all entries afresh, so filters replace one another and do not add up.
void perform_filter(t_querylist *x, FilterTest test, const char *text)
{
    for (QueryCategory *c : *g_categories) {
        c->count = 0;
        for (t_objectinfo *e : c->entries) {
            e->marked = test(e->name->name, text) ? 1 : 0;
            // A mark is 0 or 1, so the sum is the number of rows that marked() can find.
            c->count += e->marked;
        }
    }
    // Without a view the marks and counts still change; only the refresh is left out.
    if (x->component) x->component->list.updateContent();
}

void keep_text(char *field, symbol *text)
{
    std::strncpy(field, text ? text->name : "", kTextSize - 1);
    // strncpy writes no closing zero when the name fills the space: a name of 70 bytes leaves 63
    // copied, and this line ends the text. A null symbol gives an empty text.
    field[kTextSize - 1] = 0;
}

void querylist_contains(t_querylist *x, symbol *text)
{
    // Filters with the kept copy, so a text that was cut short is also matched in its short form.
    keep_text(x->contains, text);
    perform_filter(x, contains_text, x->contains);
}

void querylist_startswith(t_querylist *x, symbol *text)
{
    keep_text(x->startswith, text);
    perform_filter(x, starts_with, x->startswith);
}

void *querylist_new(symbol *, long argc, atom *argv)
{
    dictionary *d = nullptr;
    if (!object_dictionaryarg(argc, argv)) return nullptr;
    // Must come before the box is made, as a new view filters the table straight away.
    querylist_init();
    auto *x = reinterpret_cast<t_querylist *>(resultlist_newbox(g_class, argc, argv, &d));
    if (!x) return nullptr;
    // Defaults come before the dictionary is processed, so that saved attribute values replace
    // them and not the other way round.
    x->selectedname = x->fontname = S("");
    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    return x;
}

void querylist_free(t_querylist *x)
{
    jbox_free(&x->b);
}

void querylist_newpatcherview(t_querylist *x, object *view)
{
    auto *c = new QueryListComponent(x);
    c->setVisible(true);
    // Kept so that filters and scrolling can reach the list; the view gets the same component in
    // the next call.
    x->component = c;
    object_method(view, S("setcontainedcomponent"), x, c);
    // An empty text marks each entry, which gives the new list its row counts and undoes an
    // earlier filter.
    querylist_startswith(x, S(""));
}

void querylist_freepatcherview(t_querylist *x, object *)
{
    // Drops the pointer only. The component was handed to the view, and from here on the box must
    // not touch it.
    x->component = nullptr;
}

void querylist_getcategories(t_querylist *, long *count, symbol ***names)
{
    // With no table the count is 0, but one slot is still allocated, so the size asked for is
    // never zero. The array is left to the caller, and nothing here keeps hold of it.
    const long n = g_categories ? static_cast<long>(g_categories->size()) : 0;
    *count = n;
    *names = static_cast<symbol **>(sysmem_newptr((n ? n : 1) * static_cast<long>(sizeof(symbol *))));
    for (long i = 0; i < n; ++i) (*names)[i] = (*g_categories)[static_cast<size_t>(i)]->name;
}

void querylist_scrolltocategory(t_querylist *x, symbol *name)
{
    // Names are matched by symbol pointer, and a name that fits no category scrolls nowhere.
    if (!x->component || !g_categories) return;
    for (QueryCategory *c : *g_categories)
        if (c->name == name) x->component->list.scrollToSectionHeader(c);
}

}  // namespace

HierarchicalListBox *querylist_listbox(object *box)
{
    // The class is checked before the cast, so another kind of box gives null; so does a query
    // list that has no view at the moment.
    if (!box || !g_class || object_class(box) != g_class) return nullptr;
    auto *x = reinterpret_cast<t_querylist *>(box);
    return x->component ? &x->component->list : nullptr;
}

void querylist_initclass()
{
    DeferredMaker making(querylist_initclass);
    // Leaves an already registered class alone, so methods and attributes are not added twice.
    if (!making.first() || g_class) return;
    auto M = [](auto f) { return reinterpret_cast<method>(f); };
    ruvclass *c = resultlist_boxclass("querylist", M(querylist_new), M(querylist_free), sizeof(t_querylist),
                                      {
                                          {"newpatcherview", M(querylist_newpatcherview)},
                                          {"freepatcherview", M(querylist_freepatcherview)},
                                          {"getcategories", M(querylist_getcategories)},
                                          {"scrolltocategory", M(querylist_scrolltocategory)},
                                      },
                                      "0 0 100 100");
    class_addmethod(c, M(querylist_contains), "perform_filter_contains", atomtype_defsym, 0);
    class_addmethod(c, M(querylist_startswith), "perform_filter_startswith", atomtype_defsym, 0);
    // Each type name has to match the field at its offset: "symbol" for a symbol pointer,
    // "float64" for a double.
    resultlist_addattrs(c, {{"fontname", "symbol", offsetof(t_querylist, fontname)},
                            {"selectedname", "symbol", offsetof(t_querylist, selectedname)},
                            {"scrollpos", "float64", offsetof(t_querylist, scrollpos)}});
    // Set last, once the methods and attributes are in place; creating a box and querylist_listbox
    // both rely on it.
    g_class = resultlist_registerbox(c);
}
