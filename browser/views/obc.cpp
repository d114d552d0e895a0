// The objects-by-category box: the catalogue of object classes that pass its owner's
// filter, one collapsible section per category with the classes' names and digests.
// Which categories are open is remembered for the whole process by name, so a refilter
// or another box shows them as the user left them.
#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

#include "browser/views/resultlists.h"
#include "editor/components/hierarchicallistbox.h"
#include "graphics/jgraphics/lookandfeel.h"
#include "kernel/objects/class_internal.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/hashtab.h"
#include "ruv/jbox.h"
#include "ruv/jdrag.h"
#include "ruv/linklist.h"
#include "ruv/objdata.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

namespace {

// Requests arrive as the methods registered in obc_initclass, and performfilter does the central
// work of turning a filter result into a new vector of categories. The model reads that vector
// live from the box, so performfilter and disclosecategory call updateContent on the list after
// changing it. The component is there only between newpatcherview and freepatcherview, and code
// that reaches for the list checks for it first. Open states go into the process-wide map before
// the categories are replaced and when the view goes, and are read back after a filter.
symbol *S(const char *s)
{
    return gensym(s);
}

// The number of rows a section shows while its showsall is 0, used both for the list and for the
// count in the header.
constexpr int kShowing = 10;

// Owns its entries and frees them with itself. A copy would free them twice, so categories are
// held by unique_ptr, which also keeps a category's address steady while the vector grows.
struct ObcCategory {
    symbol *name = nullptr;
    std::vector<t_objectinfo *> entries;
    char open = 1;
    char showsall = 1;
    ~ObcCategory()
    {
        for (t_objectinfo *e : entries) object_free(e);
    }
};
using Categories = std::vector<std::unique_ptr<ObcCategory>>;

class ObjectsByCategoryComponent;

// The jbox must stay first, because the box is cast between jbox and t_obc pointers. The memory
// comes from object_alloc and no constructor runs, so the fields after the jbox start as the zeros
// resultlist_newbox writes, and categories is a plain pointer made in obc_new and deleted in
// obc_free.
struct t_obc {
    jbox b;
    ObjectsByCategoryComponent *component;
    symbol *selectedname;
    symbol *fontname;
    symbol *dragrole;
    double scrollpos;
    Categories *categories;
};

// Null until obc_initclass has registered the class. The functions at the end of the file compare
// against it before they cast a plain object to t_obc.
ruvclass *g_class = nullptr;

// Open states by category name, for every box and the life of the process.
std::unordered_map<symbol *, bool> &open_states()
{
    // Keyed by symbol address, which works because gensym gives the same symbol for the same
    // spelling. Two boxes showing a category of the same name therefore share one state.
    static std::unordered_map<symbol *, bool> states;
    return states;
}

ObcCategory *category(void *section)
{
    // Sections travel through the list as void pointers to ObcCategory. Such a pointer is good
    // only until the next performfilter, which deletes the old categories.
    return static_cast<ObcCategory *>(section);
}

class ObjectsByCategory : public HierarchicalListBoxModel {
public:
    explicit ObjectsByCategory(t_obc *box) : box_(box) {}

    int getNumSections() override { return static_cast<int>(box_->categories->size()); }
    void *getSectionAtIndex(int i) override
    {
        return i >= 0 && i < getNumSections() ? (*box_->categories)[static_cast<size_t>(i)].get() : nullptr;
    }
    bool isSectionOpen(void *s) override { return category(s)->open != 0; }
    void sectionSetOpen(void *s, bool open) override
    {
        category(s)->open = open ? 1 : 0;
        // Opening or closing changes how many rows are listed, so those listening to the box are
        // told. The process-wide map is not touched yet; save_open_states copies the state there
        // later.
        object_notify(box_, S("countchanged"), nullptr);
    }
    bool sectionShowsAll(void *s) override { return category(s)->showsall != 0; }
    void sectionSetShowsAll(void *s, bool all) override
    {
        category(s)->showsall = all ? 1 : 0;
        object_notify(box_, S("countchanged"), nullptr);
    }
    bool isSectionHeaderVisible(void *s) override { return !category(s)->entries.empty(); }
    int getNumRowsForSection(void *s) override { return static_cast<int>(category(s)->entries.size()); }
    juce::String getSectionHeaderName(void *s) override
    {
        return juce::String::fromUTF8(category(s)->name->name);
    }
    int getSectionDefaultShowingItemCount(void *) override { return kShowing; }
    void getSectionItem(void *s, int row, juce::Image &icon, juce::Image *second, juce::String &text,
                        juce::String &detail) override
    {
        if (second) *second = {};
        t_objectinfo *e = entry(s, row);
        icon = resultlist_kindicon(S("object"));
        text = e ? juce::String::fromUTF8(e->name->name) : juce::String();
        symbol *digest = e ? objectinfo_digest(e) : nullptr;
        detail = digest ? juce::String::fromUTF8(digest->name) : juce::String();
    }
    void sectionItemClicked(void *s, int row, const juce::MouseEvent &e) override
    {
        // Selecting comes first, so selectedname already holds this class when the alt-click
        // notification goes out.
        selectedRowsChangedInSection(s, row);
        t_objectinfo *x = entry(s, row);
        if (x && e.mods.isAltDown()) object_notify(box_, S("iconaltclicked"), x->name);
    }
    void sectionItemDoubleClicked(void *, int, const juce::MouseEvent &) override
    {
        // The notification does not say which row was hit. A receiver can learn the class through
        // getname, which returns the selectedname set by the click before.
        object_notify(box_, S("action"), S("makeone"));
    }
    void selectedRowsChangedInSection(void *s, int row) override
    {
        // A row without an entry, such as -1, leaves the last selectedname in place instead of
        // clearing it.
        if (t_objectinfo *x = entry(s, row)) object_attr_setsym(box_, S("selectedname"), x->name);
    }
    bool paintSectionRowItem(void *s, int row, juce::Graphics &g, int width, int height,
                             bool selected) override
    {
        resultlist_paintrow(*this, s, row, g, width, height, selected);
        return true;
    }
    bool paintSectionHeader(void *s, juce::Graphics &g, int width, int height, bool selected) override
    {
        RuvLookAndFeel::getInstance().paintSectionHeader(
            g, width, height, selected, headerText(s), true, isSectionOpen(s), getSectionHeaderFont(s),
            sectionShowsMoreOrLess(s) ? getSectionHeaderShowMoreText(s) : juce::String(),
            !category(s)->entries.empty());
        return true;
    }
    int getRowHeight() override { return 22; }
    bool getSelectionIsCircular() override { return false; }
    juce::var getSectionDragSourceDescription(void *s, const juce::SparseSet<int> &rows) override
    {
        // Only the first selected row is dragged, whatever the size of the selection. Without a
        // row or an entry the result is a void var, which carries no drag.
        t_objectinfo *x = rows.isEmpty() ? nullptr : entry(s, rows[0]);
        if (!x) return {};
        jdrag *d = jdrag_new();
        jdrag_addsource(d, &x->ob, nullptr);
        return juce::String::fromUTF8(jdrag_tostring(d));
    }

    // "Math (10 of 25)" while the section shows its first rows, "Math (25)" when all.
    juce::String headerText(void *s)
    {
        ObcCategory *c = category(s);
        const int n = static_cast<int>(c->entries.size());
        // The short form needs both a section that is cut off and more than kShowing entries: 8
        // entries read "(8)" even when showsall is 0.
        juce::String count =
            c->showsall || n <= kShowing
                ? juce::String(n)
                : juce::String(kShowing) + juce::String::fromUTF8(str_tr(" of ")) + juce::String(n);
        return juce::String::fromUTF8(c->name->name) + " (" + count + ")";
    }

private:
    t_objectinfo *entry(void *s, int row)
    {
        ObcCategory *c = category(s);
        // Rows outside the section give null, so callers test the result instead of checking the
        // row number themselves.
        return c && row >= 0 && row < static_cast<int>(c->entries.size())
                   ? c->entries[static_cast<size_t>(row)]
                   : nullptr;
    }
    t_obc *box_;
};

class ObjectsByCategoryComponent : public juce::Component {
public:
    explicit ObjectsByCategoryComponent(t_obc *box) : model(box), list(juce::String(), &model), obc(box)
    {
        list.setColour(juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
        addAndMakeVisible(list);
    }
    void resized() override { list.setBounds(getLocalBounds()); }

    // Declared before the list because the list is built with this model's address. Members are
    // destroyed in reverse order, so the list also goes before the model it points to.
    ObjectsByCategory model;
    HierarchicalListBox list;
    t_obc *obc;
    // True until the first filter has filled this view. While it is true, performfilter skips
    // saving, so that the default open states do not overwrite the remembered ones.
    bool fresh = true;
};

void save_open_states(ObjectsByCategoryComponent *c)
{
    const int n = c->model.getNumSections();
    for (int i = 0; i < n; ++i) {
        void *s = c->model.getSectionAtIndex(i);
        // The name goes through a juce::String and back, and gensym then finds the category's own
        // symbol again, which is the key restore_open_states looks up.
        open_states()[S(c->model.getSectionHeaderName(s).toRawUTF8())] = c->model.isSectionOpen(s);
    }
}

void restore_open_states(ObjectsByCategoryComponent *c)
{
    const int n = c->model.getNumSections();
    for (int i = 0; i < n; ++i) {
        void *s = c->model.getSectionAtIndex(i);
        auto found = open_states().find(category(s)->name);
        // A category that was never saved keeps the state it has, which for a new one is open.
        if (found != open_states().end()) category(s)->open = found->second ? 1 : 0;
    }
}

void *obc_new(symbol *, long argc, atom *argv)
{
    dictionary *d = nullptr;
    auto *x = reinterpret_cast<t_obc *>(resultlist_newbox(g_class, argc, argv, &d));
    if (!x) return nullptr;
    x->selectedname = x->fontname = S("");
    x->dragrole = S("object");
    x->categories = new Categories();
    // Runs after the defaults above, so attribute values found in the dictionary replace them.
    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    return x;
}

void obc_free(t_obc *x)
{
    delete x->categories;
    x->categories = nullptr;
    jbox_free(&x->b);
}

void obc_newpatcherview(t_obc *x, object *view)
{
    auto *c = new ObjectsByCategoryComponent(x);
    c->setVisible(true);
    // The component is handed to the view in the next call and is never deleted here;
    // freepatcherview only forgets the pointer.
    x->component = c;
    object_method(view, S("setcontainedcomponent"), x, c);
}

void obc_freepatcherview(t_obc *x, object *)
{
    // Must come before the pointer is cleared, since the states are read through the component's
    // model.
    if (x->component) save_open_states(x->component);
    x->component = nullptr;
}

void obc_getcategories(t_obc *x, long *count, symbol ***names)
{
    const long n = static_cast<long>(x->categories->size());
    *count = n;
    *names = nullptr;
    // With no categories the caller gets a count of 0 and a null array. Otherwise the array is
    // newly allocated and not kept here, so the caller has to free it; the symbols in it are not
    // copies.
    if (n == 0) return;
    *names = static_cast<symbol **>(sysmem_newptr(n * static_cast<long>(sizeof(symbol *))));
    for (long i = 0; i < n; ++i) (*names)[i] = (*x->categories)[static_cast<size_t>(i)]->name;
}

ObcCategory *find(t_obc *x, symbol *name)
{
    for (auto &c : *x->categories)
        if (c->name == name) return c.get();
    return nullptr;
}

void obc_scrolltocategory(t_obc *x, symbol *name)
{
    ObcCategory *c = find(x, name);
    if (c && x->component) x->component->list.scrollToSectionHeader(c);
}

void obc_getname(t_obc *x, symbol **name)
{
    if (name) *name = x->selectedname;
}

void obc_performfilter(t_obc *x, objdata_testfn test, void *data, long flags, long count, object **providers)
{
    // Has to run before the categories are swapped, because the model reads them through the box
    // and would otherwise report the new ones.
    if (x->component && !x->component->fresh) save_open_states(x->component);
    hashtab *table = objdata_performfilter(test, data, flags, count, providers);
    std::unique_ptr<Categories> old(x->categories);
    x->categories = new Categories();
    long n = 0;
    symbol **keys = nullptr;
    if (table) hashtab_getkeys(table, &n, &keys);
    std::vector<symbol *> names(keys, keys + n);
    if (keys) sysmem_freeptr(keys);
    std::stable_sort(names.begin(), names.end(), [](symbol *a, symbol *b) {
        // A strict order is required by the sort, while the name comparison might answer true both
        // ways round for equal names. Asking in both directions turns such a pair into a tie,
        // which the stable sort leaves in its given order.
        return a != b && objdata_categoryname_sort(a, b) && !objdata_categoryname_sort(b, a);
    });
    for (symbol *name : names) {
        void *value = nullptr;
        if (hashtab_lookup(table, name, &value) != RUV_ERR_NONE || !value) continue;
        auto *found = static_cast<objdata_category *>(value);
        auto c = std::make_unique<ObcCategory>();
        c->name = name;
        // Carries both states over from the previous result. With a view, restore_open_states may
        // still replace open, but showsall is kept nowhere else: a category absent from one result
        // returns with all its rows showing.
        for (auto &before : *old)
            if (before->name == name) c->open = before->open, c->showsall = before->showsall;
        const long size = found->entries ? linklist_getsize(found->entries) : 0;
        c->entries.reserve(static_cast<size_t>(size));
        for (long i = 0; i < size; ++i) {
            auto *entry = static_cast<dictionary *>(linklist_getindex(found->entries, i));
            symbol *classname = nullptr, *digest = nullptr;
            // Entries without a class name are left out, so a section can hold fewer rows than the
            // filter result lists.
            if (!entry || dictionary_getsym(entry, S("name"), &classname) != RUV_ERR_NONE || !classname)
                continue;
            // A missing digest stays null, and objectinfo_digest then looks it up when the row is
            // first drawn.
            dictionary_getsym(entry, S("digest"), &digest);
            t_objectinfo *e = objectinfo_make(S("obc_objectinfo"), classname, S("object"));
            if (!e) continue;
            e->digest = digest;
            e->info = entry;
            c->entries.push_back(e);
        }
        x->categories->push_back(std::move(c));
    }
    objdata_freefilterresult(table);
    old.reset();
    if (ObjectsByCategoryComponent *c = x->component) {
        c->list.updateContent();
        c->fresh = false;
        restore_open_states(c);
        // Repeated because restore_open_states may just have closed or opened sections.
        c->list.updateContent();
    }
}

void obc_disclosecategory(t_obc *x, symbol *name)
{
    if (name == S("")) {
        for (auto &c : *x->categories) c->open = 1;
    } else {
        ObcCategory *chosen = find(x, name);
        if (!chosen) return;
        // Opening a named category closes all the others, while an unknown name has returned above
        // and changes nothing.
        for (auto &c : *x->categories) c->open = c.get() == chosen ? 1 : 0;
        if (x->component) {
            // The list must take in the new open states before it scrolls, or the header's
            // position would be worked out from the old rows.
            x->component->list.updateContent();
            x->component->list.scrollToSectionHeader(chosen);
        }
    }
    if (x->component) x->component->list.updateContent();
}

long obc_count(t_obc *x)
{
    // The figure comes from the list's rows, so a box without a view answers 0 even when it holds
    // categories.
    if (!x->component) return 0;
    return x->component->list.getNumRows() - static_cast<long>(x->categories->size());
}

}  // namespace

HierarchicalListBox *obc_listbox(object *box)
{
    // The class is compared before the cast, so any other kind of object gives null, as does a box
    // that has no view.
    if (!box || !g_class || object_class(box) != g_class) return nullptr;
    auto *x = reinterpret_cast<t_obc *>(box);
    return x->component ? &x->component->list : nullptr;
}

juce::String obc_headertext(object *box, int section)
{
    if (!box || !g_class || object_class(box) != g_class) return {};
    auto *x = reinterpret_cast<t_obc *>(box);
    if (!x->component) return {};
    void *s = x->component->model.getSectionAtIndex(section);
    return s ? x->component->model.headerText(s) : juce::String();
}

void obc_initclass()
{
    DeferredMaker making(obc_initclass);
    // A class already in g_class is not registered again, so later calls do nothing.
    if (!making.first() || g_class) return;
    auto M = [](auto f) { return reinterpret_cast<method>(f); };
    ruvclass *c = resultlist_boxclass("obc", M(obc_new), M(obc_free), sizeof(t_obc),
                                      {
                                          {"newpatcherview", M(obc_newpatcherview)},
                                          {"freepatcherview", M(obc_freepatcherview)},
                                          {"getcategories", M(obc_getcategories)},
                                          {"scrolltocategory", M(obc_scrolltocategory)},
                                          {"getname", M(obc_getname)},
                                          {"performfilter", M(obc_performfilter)},
                                          {"disclosecategory", M(obc_disclosecategory)},
                                          {"count", M(obc_count)},
                                      },
                                      "0 0 100 100");
    resultlist_addattrs(c, {{"selectedname", "symbol", offsetof(t_obc, selectedname)},
                            {"fontname", "symbol", offsetof(t_obc, fontname)},
                            {"dragrole", "symbol", offsetof(t_obc, dragrole)},
                            {"scrollpos", "float64", offsetof(t_obc, scrollpos)}});
    // Stays null if registration fails, and resultlist_newbox then refuses to make boxes.
    g_class = resultlist_registerbox(c);
}
