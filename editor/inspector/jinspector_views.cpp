// The inspector's views (Basic, the owner's common tab, Recent, All, one category) and
// the search text that pick which editors are rows, one section per category with its
// icon, the order of rows, the recently changed attributes kept in a preference file,
// and the tab remembered per class and per object.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "editor/inspector/jinspector_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/attr_queries.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jgraphics.h"
#include "ruv/jinspector.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpopupmenu.h"
#include "ruv/json.h"
#include "ruv/jsvg.h"
#include "ruv/object.h"
#include "ruv/objectlist_attrs.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/sysservices.h"
#include "ruv/systime.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

using namespace jinspector;

namespace {

// Interns the text, so equal strings give the same symbol pointer; the pointer comparisons with ==
// throughout the code below depend on this.
symbol *S(const char *s)
{
    return gensym(s);
}

constexpr const char *kRecentFile = "inspector_recent.ruvpref";

struct Tabs {
    symbol *basic, *layout, *recent, *all, *common, *color;
};

// The names are built at the first call and then reused. Because `all` has the arrow appended, a
// name matches that tab by pointer only if it came from here or was interned with the same suffix;
// a plain "All" is a different symbol.
const Tabs &tabs()
{
    static const Tabs t = [] {
        Tabs n{};
        n.basic = gensym_tr("Basic");
        n.layout = gensym_tr("Layout");
        n.recent = gensym_tr("Recent");
        n.all = gensym((std::string(str_tr("All")) + " \u25be").c_str());
        n.common = gensym_tr("Common");
        n.color = gensym_tr("Color");
        return n;
    }();
    return t;
}

// The recent stores: box attributes, and one per class.
t_fifo *s_boxstore = nullptr;
// These maps stay null until something is stored or asked for, so code that reads a pointer
// directly, rather than through an accessor, has to test it first.
std::map<symbol *, t_fifo *> *s_classstores = nullptr;
std::map<symbol *, symbol *> *s_classtabs = nullptr;
std::map<symbol *, t_jsurface *> *s_icons = nullptr;

// One store shared by the box attributes of every class, which is why it is not keyed by class
// name.
t_fifo *box_store()
{
    if (!s_boxstore) s_boxstore = fifo_new(4);
    return s_boxstore;
}

std::map<symbol *, t_fifo *> &class_stores()
{
    if (!s_classstores) s_classstores = new std::map<symbol *, t_fifo *>;
    return *s_classstores;
}

// With `make` false an unknown class gives null and the map is left as it was. A store that could
// not be allocated is not entered either, so a later call with `make` true tries again.
t_fifo *class_store(symbol *cls, bool make)
{
    auto &stores = class_stores();
    auto it = stores.find(cls);
    if (it != stores.end()) return it->second;
    if (!make) return nullptr;
    t_fifo *f = fifo_new(10);
    if (f) stores[cls] = f;
    return f;
}

// The tests run in this order on purpose: the class is read only once the pointer is known to be
// non-null and live, and the cast is made only when the class matches. Filters can thus be handed
// any object pointer and simply reject it.
t_attreditor *as_editor(object *e)
{
    return e && live(e) && object_class(e) == s_attreditor_class ? reinterpret_cast<t_attreditor *>(e)
                                                                 : nullptr;
}

// The empty symbol stands for "no object to ask", so a comparison with "rgba" then fails without a
// separate null test.
symbol *editor_type(t_attreditor *e)
{
    object *first = first_object(e);
    return first ? object_attr_geteditortype(first, e->name) : S("");
}

bool purgeable(t_attreditor *e)
{
    object *first = first_object(e);
    return first && object_attr_params_purgeable(first, e->name);
}

std::string upper(std::string s)
{
    // The cast to unsigned char matters: toupper is undefined for negative values, which a plain
    // char holds for bytes above 127 where char is signed.
    for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// An exact match is tried first and spares the upper-case copies. Otherwise case is ignored: "Col"
// is found in "bgcolor" because "COL" is in "BGCOLOR". An empty needle matches everything.
bool text_contains(const std::string &hay, const std::string &needle)
{
    return hay.find(needle) != std::string::npos || upper(hay).find(upper(needle)) != std::string::npos;
}

using FilterFn = long (*)(object *);

FilterFn view_filter(t_inspector *x, long view)
{
    switch (view) {
        case 0:
            return jinspector_basic_filter;
        case 1: {
            // The object that controls the inspector may supply its own filter for this tab. A
            // controller that is gone, lacks the method or answers null falls through to the
            // colour filter.
            if (live(x->controller) && object_getmethod(x->controller, S("getcommontabfiltermethod")))
                if (auto f = reinterpret_cast<FilterFn>(
                        object_method(x->controller, S("getcommontabfiltermethod"))))
                    return f;
            return jinspector_color_filter;
        }
        case 2:
            return jinspector_recent_filter;
        case 3:
            return jinspector_all_filter;
        default:
            return jinspector_category_filter;
    }
}

// The icon of a ".svg" category, drawn once at its own size.
t_jsurface *svg_icon(symbol *category)
{
    // The returned surface stays in the cache and is handed out again for later sections and menu
    // items, so callers must not destroy it.
    if (!contains_svg(category)) return nullptr;
    if (!s_icons) s_icons = new std::map<symbol *, t_jsurface *>;
    if (auto it = s_icons->find(category); it != s_icons->end()) return it->second;
    char name[MAX_FILENAME_CHARS];
    std::snprintf(name, sizeof name, "%s", category->name);
    short path = 0;
    long type = 0;
    t_jsurface *surface = nullptr;
    if (locatefile_extended(name, &path, &type, nullptr, 0) == 0) {
        if (t_jsvg *svg = jsvg_create_from_file(name, path)) {
            double w = 0, h = 0;
            jsvg_get_size(svg, &w, &h);
            // An image under one unit in either direction gets no surface. Fractions are cut off,
            // so a 16.7 by 16.7 drawing is rendered on 16 by 16 pixels.
            if (w >= 1 && h >= 1)
                surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, static_cast<long>(w),
                                                         static_cast<long>(h));
            if (surface) {
                t_jgraphics *g = jgraphics_create(surface);
                if (g) {
                    jsvg_render(svg, g);
                    jgraphics_destroy(g);
                }
            }
            jsvg_destroy(svg);
        }
    }
    // Only a surface that was created is cached. A name whose file was not found is looked up
    // again at the next call.
    if (surface) (*s_icons)[category] = surface;
    return surface;
}

// Gives the text to display, "foo" for "foo.svg". The full symbol remains the key for the section,
// the icon and the category map.
std::string section_name(symbol *category)
{
    std::string n = category->name;
    if (contains_svg(category) && n.size() >= 4) n.resize(n.size() - 4);
    return n;
}

// 0 means "no order given" to compare(), whether the attribute is absent or there is no object to
// ask.
long order_of(t_attreditor *e)
{
    object *first = first_object(e);
    return first && object_attr_get(first, e->name)
               ? static_cast<long>(object_attr_attr_getlong(first, e->name, S("order")))
               : 0;
}

symbol *label_of(t_attreditor *e)
{
    object *first = first_object(e);
    return first ? object_attr_getlabel(first, e->name) : e->name;
}

// -1 when a sorts first, 1 when b does, 0 when they sort together.
int compare(t_attreditor *a, t_attreditor *b)
{
    // Positive orders come first, rising; then the editors without an order, by label; then
    // negative orders, counting away from zero. Orders 2, 0, -2, 1, -1 therefore end up as 1, 2,
    // 0, -1, -2.
    const long oa = order_of(a), ob = order_of(b);
    if (oa && ob && (oa > 0) == (ob > 0) && oa != ob) {
        if (oa > 0) return oa < ob ? -1 : 1;
        return oa > ob ? -1 : 1;
    }
    if (oa && ob && (oa > 0) != (ob > 0)) return oa > 0 ? -1 : 1;
    if (oa && !ob) return oa > 0 ? -1 : 1;
    if (!oa && ob) return ob > 0 ? 1 : -1;
    // Reached when neither has an order or both have the same one. The comparison is by bytes, so
    // "Zoom" sorts before "active".
    const int c = std::strcmp(label_of(a)->name, label_of(b)->name);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// sortdata() sets these two and name_sort() reads them, so the sort record must arrive before the
// comparisons it applies to. They are shared by all inspectors, not held per inspector.
signed char s_sortdirection = 1;
bool s_haverecord = false;

void sortdata(t_inspector *, symbol *, jdvsortrec *rec)
{
    s_haverecord = rec != nullptr;
    s_sortdirection = rec ? rec->direction : 1;
}

// Answers 1 when `a` may stand before `b`. Direction 0 in a record reverses the order; any other
// direction, or no record, sorts forward. Equal rows give 1 going forward and 0 in reverse, and a
// null row gives 1.
long name_sort(void *a, void *b)
{
    auto *ea = static_cast<t_attreditor *>(a), *eb = static_cast<t_attreditor *>(b);
    if (!ea || !eb) return 1;
    const int c = compare(ea, eb);
    if (!s_haverecord || s_sortdirection) return c <= 0 ? 1 : 0;
    return c > 0 ? 1 : 0;
}

void selectview_msg(t_inspector *x, long view)
{
    jinspector_selectview(&x->b.ob, view);
}

void selectcategory_msg(t_inspector *x, symbol *name)
{
    jinspector_selectcategory(&x->b.ob, name);
}

t_inspector *as_inspector(object *o)
{
    return o && live(o) && object_class(o) == s_inspector_class ? reinterpret_cast<t_inspector *>(o)
                                                                : nullptr;
}

// Every category the inspector knows, in ascending byte order; the menu numbers them
// from 1 in this order.
std::vector<symbol *> categories_in_order(t_inspector *x)
{
    std::vector<symbol *> cats;
    // The map is ordered by symbol address, which says nothing about the names, hence the sort by
    // text that follows.
    for (auto &[name, _] : *x->categories) cats.push_back(name);
    std::sort(cats.begin(), cats.end(),
              [](symbol *a, symbol *b) { return std::strcmp(a->name, b->name) < 0; });
    return cats;
}

// The chosen category's section alone stays open, scrolled into view.
void open_only(t_inspector *x, symbol *category, long, atom *)
{
    if (!x->dv) return;
    auto it = x->categories->find(category);
    // An unknown category, or one with no section in the current view, leaves this null; the loop
    // is then expected to close the sections, and nothing is scrolled.
    void *chosen = it != x->categories->end() ? it->second : nullptr;
    const long n = jdataview_numsections(x->dv);
    for (long i = 0; i < n; ++i) {
        void *section = jdataview_getnthsection(x->dv, i);
        jdataview_section_setopen(x->dv, section, section == chosen ? 1 : 0);
    }
    if (chosen) jdataview_scrolltosection(x->dv, chosen);
}

// Where the dragged tab is on the screen: from the tab's left edge to the bar's right
// edge, as high as the bar.
bool tab_screen_rect(object *tab, double offset, rect *out)
{
    // Each step depends on the one before, so a missing tab, patcher or view ends in false with
    // `out` untouched.
    object *patcher = tab ? jbox_get_patcher(tab) : nullptr;
    object *view = patcher ? jpatcher_get_firstview(patcher) : nullptr;
    rect r{};
    if (!view || jbox_get_rect_for_view(tab, view, &r) != RUV_ERR_NONE) return false;
    long sx = 0, sy = 0;
    // Only the left edge moves by `offset`, so the width shrinks by the same amount: a tab 100
    // wide with offset 30 gives 70. An offset beyond the width gives 0 rather than a negative
    // width.
    patcherview_canvas_to_screen(view, r.x + offset, r.y, &sx, &sy);
    *out = rect{static_cast<double>(sx), static_cast<double>(sy), std::max(0.0, r.width - offset), r.height};
    return true;
}

}  // namespace

bool contains_svg(symbol *s)
{
    return s && s->name && std::strstr(s->name, ".svg");
}

void jinspector_addviewmethods(ruvclass *c)
{
    class_addmethod(c, reinterpret_cast<method>(sortdata), "sortdata", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(name_sort), "name_sort", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(selectview_msg), "selectview", atomtype_long, 0);
    class_addmethod(c, reinterpret_cast<method>(selectcategory_msg), "selectcategory", atomtype_sym, 0);
    // Builds the tab names while the class is being set up instead of at the first view change.
    tabs();
}

// The inspector itself plays no part: the recent stores are common to all of them, so a change
// made in one shows up in the Recent view of another when that view is next selected.
void jinspector_recordchange(t_inspector *, object *sender, symbol *name, long boxattr)
{
    jinspector_addrecent(sender, name, boxattr);
}

// ---- filters --------------------------------------------------------------------------------

long jinspector_basic_filter(object *editor)
{
    t_attreditor *e = as_editor(editor);
    return e && e->basic ? 1 : 0;
}

// Accepts box attributes only, minus the four names listed here.
long jinspector_common_filter(object *editor)
{
    t_attreditor *e = as_editor(editor);
    if (!e || !e->boxattr) return 0;
    for (const char *n : {"ignoreclick", "varname", "hint", "annotation"})
        if (e->name == S(n)) return 0;
    return 1;
}

long jinspector_color_filter(object *editor)
{
    t_attreditor *e = as_editor(editor);
    return e && editor_type(e) == S("rgba") ? 1 : 0;
}

long jinspector_recent_filter(object *editor)
{
    t_attreditor *e = as_editor(editor);
    // patching_rect is kept out of the Recent view even when the store holds it.
    if (!e || e->name == S("patching_rect")) return 0;
    return jinspector_isrecent(first_object(e), e->name, e->boxattr);
}

long jinspector_all_filter(object *editor)
{
    t_attreditor *e = as_editor(editor);
    return e && !purgeable(e) ? 1 : 0;
}

long jinspector_category_filter(object *editor)
{
    t_attreditor *e = as_editor(editor);
    if (!e || purgeable(e)) return 0;
    // The filter receives nothing but the editor, so the chosen category is read through its
    // owner. jinspector_selectcategory() has to set it before the view is rebuilt.
    symbol *sel = e->owner ? e->owner->selectedcategory : nullptr;
    if (sel == tabs().color) return editor_type(e) == S("rgba") ? 1 : 0;
    if (attreditor_category(editor) == sel || sel == tabs().all) return 1;
    // A class name can also be chosen as a category. With only "metro" objects inspected and
    // "metro" selected, every editor that is not purgeable passes, whatever its own category.
    return objectlist_sameclass(e->list) && objectlist_classname(e->list) == sel ? 1 : 0;
}

long jinspector_textfilter(object *editor)
{
    t_attreditor *e = as_editor(editor);
    if (!e) return 0;
    symbol *search = e->owner ? e->owner->search : nullptr;
    if (!search || search == S("")) return 1;
    // Both the attribute's name and its displayed label are searched, so either one finds the row.
    return text_contains(e->name->name, search->name) || text_contains(label_of(e)->name, search->name) ? 1
                                                                                                        : 0;
}

// Same order as name_sort() going forward, but independent of the sort record; equal editors give
// 1.
long attreditor_sort(object *a, object *b)
{
    t_attreditor *ea = as_editor(a), *eb = as_editor(b);
    if (!ea || !eb) return 1;
    return compare(ea, eb) <= 0 ? 1 : 0;
}

// ---- views ----------------------------------------------------------------------------------

symbol *jinspector_viewname(object *inspector, long view)
{
    auto *x = reinterpret_cast<t_inspector *>(inspector);
    switch (view) {
        case 0:
            return tabs().basic;
        case 1:
            // The controller can rename this tab just as it can replace its filter. The two are
            // asked for separately, and a null name falls back to Common.
            if (x && live(x->controller) && object_getmethod(x->controller, S("getcommontabname")))
                if (auto *s = static_cast<symbol *>(object_method(x->controller, S("getcommontabname"))))
                    return s;
            return tabs().common;
        case 2:
            return tabs().recent;
        case 3:
            return tabs().all;
        default:
            return S("");
    }
}

void jinspector_selectview(object *inspector, long view)
{
    auto *x = reinterpret_cast<t_inspector *>(inspector);
    if (!x || !live(x) || object_class(x) != s_inspector_class || !x->dv) return;
    if (view < 0 || view > 4) return;
    FilterFn filter = view_filter(x, view);
    jdataview_clear(x->dv);
    // Collects the categories that have at least one visible row, each once, so that no empty
    // section is made.
    std::map<symbol *, bool> marked;
    std::vector<t_attreditor *> sorted = editors_by_name(x);
    for (t_attreditor *e : sorted) {
        e->shown = filter(&e->ob) && jinspector_textfilter(&e->ob) ? 1 : 0;
        if (e->shown) marked[attreditor_category(&e->ob)] = true;
    }
    std::vector<symbol *> cats;
    for (auto &[name, _] : marked) cats.push_back(name);
    std::sort(cats.begin(), cats.end(),
              [](symbol *a, symbol *b) { return std::strcmp(a->name, b->name) < 0; });
    // The view has just been cleared, so the section pointers from the previous one must not be
    // used again. The names stay in the map, which lets the menu on the All tab list categories
    // that have no section now.
    for (auto &[name, section] : *x->categories) section = nullptr;
    for (symbol *cat : cats)
        (*x->categories)[cat] =
            jdataview_newsection(x->dv, section_name(cat).c_str(), cat, svg_icon(cat), 1, 1);
    // Rows go in after all sections exist, since each row looks up its section by category.
    for (t_attreditor *e : sorted)
        if (e->shown) jdataview_addrowtosection(x->dv, (*x->categories)[attreditor_category(&e->ob)], e);
    jdataview_resort(x->dv);
    jdataview_scrolltotop(x->dv);
    // View 4 has no fixed name, as jinspector_viewname() gives the empty symbol for it.
    // jinspector_selectcategory() saves the category's own name instead.
    if (view <= 3) objectlist_savetabpreference(x->inspectees, jinspector_viewname(inspector, view));
}

void jinspector_tabdrag(object *inspector, object *tab, symbol *name, double offset)
{
    t_inspector *x = as_inspector(inspector);
    if (!x) return;
    // A call without a name resets the time, so the next drag is not held back by the wait after a
    // closed menu.
    if (!name) {
        x->tabpopuptime = 0;
        return;
    }
    if (name != tabs().all) return;
    // A second drag onto the tab right after the menu closed opens nothing.
    if (systime_ms() - x->tabpopuptime < 1001) return;
    x->tabpopuptime = 1;
    const std::vector<symbol *> cats = categories_in_order(x);
    t_jpopupmenu *menu = jpopupmenu_create();
    if (!menu) return;
    jpopupmenu_setstandardstyle(menu, 1, 0, 0);
    // Item numbers start at 1 so that 0 can mean "nothing chosen"; item 3 is cats[2]. `cats` is a
    // copy taken before the menu opens, so the numbers still fit if the categories change while it
    // is up.
    for (size_t i = 0; i < cats.size(); ++i)
        jpopupmenu_additem(menu, static_cast<long>(i) + 1, section_name(cats[i]).c_str(), nullptr, 0, 0,
                           svg_icon(cats[i]));
    rect below{};
    long chosen = 0;
    if (tab_screen_rect(tab, offset, &below)) chosen = jpopupmenu_popup_belowrect(menu, 0, &below);
    jpopupmenu_destroy(menu);
    // The menu's loop may have freed the inspector (the selection changed meanwhile).
    if (!as_inspector(inspector)) return;
    // The symbol is handed over, not the section, because the sections may be rebuilt before the
    // deferred call runs; open_only() looks the section up afresh.
    if (chosen >= 1 && chosen <= static_cast<long>(cats.size()))
        defer_low(x, reinterpret_cast<method>(open_only), cats[static_cast<size_t>(chosen - 1)], 0, nullptr);
    // Starts the wait from the moment the menu closed. If that was at 5000 ms, a drag at 5600 is
    // ignored (600 < 1001) and one at 6001 opens the menu again.
    x->tabpopuptime = systime_ms();
}

void jinspector_selectcategory(object *inspector, symbol *name)
{
    auto *x = reinterpret_cast<t_inspector *>(inspector);
    if (!x || !live(x) || object_class(x) != s_inspector_class || !name) return;
    const Tabs &t = tabs();
    if (name == t.basic) return jinspector_selectview(inspector, 0);
    if (name == t.common) return jinspector_selectview(inspector, 1);
    if (name == t.recent) return jinspector_selectview(inspector, 2);
    if (name == t.all) return jinspector_selectview(inspector, 3);
    // Must precede the call for view 4, whose filter reads this field through each editor's owner.
    // The Color name also takes this path and is recognised inside that filter.
    x->selectedcategory = name;
    jinspector_selectview(inspector, 4);
    if (x->dv) jdataview_resort(x->dv);
    objectlist_savetabpreference(x->inspectees, name);
}

// ---- recent attributes ----------------------------------------------------------------------

void jinspector_addrecent(object *x, symbol *name, long box)
{
    // Attributes that the inspector would not show are not recorded, so they cannot push others
    // out of the store.
    if (!x || !name || !object_attr_inspectable(x, name)) return;
    t_fifo *store = box ? box_store() : class_store(object_classname(x), true);
    if (store) fifo_add_unique(store, name);
}

long jinspector_isrecent(object *x, symbol *name, long box)
{
    if (!x || !name) return 0;
    // Looks up without creating: merely filtering the rows of a class would otherwise leave an
    // empty store behind, which jinspector_preferences() would then write out.
    t_fifo *store = box ? box_store() : class_store(object_classname(x), false);
    return store && fifo_contains(store, name) ? 1 : 0;
}

// Event 2 writes the recent stores and event 1 reads them back; other events do nothing. The
// remembered tabs are not part of this file.
void jinspector_preferences(long event, short path)
{
    if (event == 2) {
        dictionary *d = dictionary_new();
        if (!d) return;
        long n = 0;
        atom *av = nullptr;
        fifo_symbols_toatoms_newestfirst(box_store(), &n, &av);
        // The box list shares the dictionary with the class lists, under a key of its own that the
        // reading side tests for. An empty box list is not written.
        if (n > 0) dictionary_appendatoms(d, S("jboxattr"), n, av);
        if (av) sysmem_freeptr(av);
        for (auto &[cls, store] : class_stores()) {
            n = 0;
            av = nullptr;
            fifo_symbols_toatoms_newestfirst(store, &n, &av);
            dictionary_appendatoms(d, cls, n, av);
            if (av) sysmem_freeptr(av);
        }
        dictionary_write(d, kRecentFile, path);
        object_free(d);
        return;
    }
    if (event != 1) return;
    dictionary *d = nullptr;
    if (dictionary_read(kRecentFile, path, &d) != 0 || !d) return;
    long nkeys = 0;
    symbol **keys = nullptr;
    dictionary_getkeys(d, &nkeys, &keys);
    for (long k = 0; k < nkeys; ++k) {
        long n = 0;
        atom *av = nullptr;
        if (dictionary_getatoms(d, keys[k], &n, &av) != RUV_ERR_NONE || !av) continue;
        // Only symbols are taken over, so numbers or other atoms in the file are dropped instead
        // of being read as attribute names.
        std::vector<atom> syms;
        for (long i = 0; i < n; ++i)
            if (atom_gettype(av + i) == atomtype_sym) syms.push_back(av[i]);
        // The box store is filled in place without duplicates, while a class list replaces the
        // store that class had. A class entry without any symbols leaves the existing store alone.
        if (keys[k] == S("jboxattr")) {
            fifo_symbols_fromatoms(box_store(), static_cast<long>(syms.size()), syms.data(),
                                   FIFO_FROMATOMS_UNIQUE);
        } else if (!syms.empty()) {
            t_fifo *f = fifo_new(10);
            if (!f) continue;
            fifo_symbols_fromatoms(f, static_cast<long>(syms.size()), syms.data(), 0);
            auto &stores = class_stores();
            // The old store is freed only once its replacement has been allocated and filled; if
            // the allocation fails, the class keeps what it had.
            if (auto it = stores.find(keys[k]); it != stores.end()) object_free(it->second);
            stores[keys[k]] = f;
        }
    }
    // The keys are released through the dictionary, so this has to come before the dictionary is
    // freed.
    if (keys) dictionary_freekeys(d, nkeys, keys);
    object_free(d);
}

// A single object's own tab wins over the one remembered for its class. Several objects of one
// class use the class's tab, and a mixed selection gives null, as does a class with nothing
// remembered.
symbol *jinspector_gettabpreference(objectlist *x)
{
    if (!x || objectlist_count(x) == 0) return nullptr;
    object *own = nullptr;
    if (objectlist_count(x) == 1 &&
        object_obex_lookup(objectlist_getfirst(x), S("inspector_tab"), &own) == RUV_ERR_NONE && live(own) &&
        object_class(own) == s_symobj_class)
        return reinterpret_cast<t_symobj *>(own)->sym;
    if (s_classtabs && objectlist_sameclass(x)) {
        auto it = s_classtabs->find(objectlist_classname(x));
        if (it != s_classtabs->end()) return it->second;
    }
    return nullptr;
}

void objectlist_savetabpreference(objectlist *x, symbol *tab)
{
    if (!x || !tab || objectlist_count(x) == 0) return;
    // The class entry is updated even when one object is inspected, so another object of that
    // class without a tab of its own opens on the tab used last.
    if (objectlist_sameclass(x)) {
        if (!s_classtabs) s_classtabs = new std::map<symbol *, symbol *>;
        (*s_classtabs)[objectlist_classname(x)] = tab;
    }
    // Has to run before s_symobj_class is tested and used below, because the tab is attached to
    // the object wrapped in an instance of that class.
    jinspector_makeclasses();
    if (objectlist_count(x) == 1 && s_symobj_class) {
        auto *s = static_cast<t_symobj *>(object_alloc(s_symobj_class));
        if (!s) return;
        s->sym = tab;
        object_obex_store(objectlist_getfirst(x), S("inspector_tab"), &s->ob);
    }
}
