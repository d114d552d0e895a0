// The in-patcher browser's own operations: the controller of its result views and
// of its filter-tab list, its queries through the shared browser model, the tab it
// remembers per category, its details, inserting a result by drag, the switch between
// list and grid, its layout and its notifications. Everything a category needs comes
// from the category owner, asked by name.
#include "browser/views/patcherbrowser.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "patcher/view/slideout_hooks.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/categoryowner.h"
#include "ruv/charset.h"
#include "ruv/class.h"
#include "ruv/color.h"
#include "ruv/defer.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jcolor.h"
#include "ruv/jcommand.h"
#include "ruv/jdrag.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpopupmenu.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/patcherview.h"
#include "ruv/post.h"
#include "ruv/prefs.h"
#include "ruv/registry.h"
#include "ruv/ruvdb.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/sysservices.h"
#include "ruv/typedcall.h"

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

// The cast drops the function's signature, so nothing checks it afterwards: whoever sends the
// message must pass exactly the parameters the function declares.
template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// Widens the number to pointer size before it goes through an untyped call. The sign survives, so
// -1 still reads as -1 on the other side.
void *as_arg(long n)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(n));
}

// Owner, target and patcher can go away while a browser still points at them, so calls to them are
// guarded by this test and not by a null check alone.
bool live(void *o)
{
    return o && !object_isnogood(static_cast<object *>(o));
}

ruvclass *g_class = nullptr;
ruvclass *g_draggerclass = nullptr;
// Maps a target view to the browser open on it. Both pointers are borrowed: patcherbrowser_enter
// adds the pair and browser_free removes it.
std::unordered_map<object *, t_patcherbrowser *> *g_instances = nullptr;
// Holds one dictionary per category, a copy of the extra that was last in force there, under the
// key from savedtab_key. It outlives the browsers and goes when the application quits.
dictionary *g_savedtabs = nullptr;
// Its name is what the result views get as their controller name, and its thing is the browser
// they should reach. All browsers share it, so it belongs to whichever last built its views.
symbol *g_binding = nullptr;

// ---- the drag source ------------------------------------------------------------------------

struct t_browserdragger {
    // The object header has to stay the first member, because object_alloc's result is used as a
    // pointer to the whole struct. The row is an index into the results as they stood when the
    // source was made, while the filename stays fixed.
    object ob;
    t_patcherbrowser *browser;
    long row;
    symbol *kind;  // also `dragrole`
    symbol *filename;
};

using GetNameFn = void (*)(object *owner, t_patcherbrowser *browser, long row, symbol *filename,
                           symbol **out);

void dragger_getname(t_browserdragger *x, symbol **name)
{
    // The filename is the answer unless the owner has a getname function, which then gets the same
    // out pointer and may replace it. If the browser or its owner is gone, the filename stands.
    if (!name) return;
    *name = x->filename;
    t_patcherbrowser *b = x->browser;
    if (!b || !g_instances || !live(b) || !live(b->owner)) return;
    if (auto fn = reinterpret_cast<GetNameFn>(zgetfn(b->owner, S("getname"))))
        fn(b->owner, b, x->row, x->filename, name);
}

// The browser keeps every drag source it made until it goes: the application's drag
// only borrows them, and may still name one after the drop.
std::unordered_map<t_patcherbrowser *, std::vector<object *>> &draggers()
{
    static std::unordered_map<t_patcherbrowser *, std::vector<object *>> all;
    return all;
}

// Returns a source that the list in draggers() owns. The caller must not free it; free_draggers
// does that when the browser goes.
object *browserdragger_new(t_patcherbrowser *browser, long row, symbol *filename, symbol *kind)
{
    auto *x = static_cast<t_browserdragger *>(object_alloc(g_draggerclass));
    if (!x) return nullptr;
    x->browser = browser;
    x->row = row;
    x->kind = kind;
    x->filename = filename ? filename : S("");
    draggers()[browser].push_back(&x->ob);
    return &x->ob;
}

void free_draggers(t_patcherbrowser *x)
{
    // Erasing the map entry matters as much as freeing the sources: a later browser allocated at
    // the same address would otherwise find this one's dead pointers and free them again.
    auto found = draggers().find(x);
    if (found == draggers().end()) return;
    for (object *d : found->second) object_free(d);
    draggers().erase(found);
}

// ---- entries --------------------------------------------------------------------------------

// The number of entries of the array under the key, and the dictionary of one.
long array_count(dictionary *d, const char *key)
{
    long ac = 0;
    atom *av = nullptr;
    if (!d || dictionary_getatoms(d, S(key), &ac, &av) != 0) return 0;
    return ac;
}

// A negative row, a row past the end, a missing key or an element that is not an object all give
// null, so callers can pass a row from a view unchecked. The dictionary returned still belongs to
// the array.
dictionary *array_entry(dictionary *d, const char *key, long row)
{
    long ac = 0;
    atom *av = nullptr;
    if (row < 0 || !d || dictionary_getatoms(d, S(key), &ac, &av) != 0 || row >= ac) return nullptr;
    return atom_gettype(av + row) == atomtype_obj ? static_cast<dictionary *>(atom_getobj(av + row))
                                                  : nullptr;
}

long result_count(t_patcherbrowser *x)
{
    return array_count(x->results, "results");
}

dictionary *entry_at(t_patcherbrowser *x, long row)
{
    return array_entry(x->results, "results", row);
}

// Accepts a null entry, so a lookup such as entry_sym(entry_at(x, row), "filename") needs no test
// in between. A missing key and a null symbol look the same to the caller.
symbol *entry_sym(dictionary *entry, const char *key)
{
    symbol *s = nullptr;
    if (!entry || dictionary_getsym(entry, S(key), &s) != 0 || !s) return nullptr;
    return s;
}

// The kind an entry can be inserted as, or null when it has none.
symbol *entry_kind(dictionary *entry)
{
    symbol *kind = entry_sym(entry, "kind");
    return kind && *kind->name ? kind : nullptr;
}

dictionary *tab_at(t_patcherbrowser *x, long row)
{
    return array_entry(x->filtertabs, "tabs", row);
}

long tab_count(t_patcherbrowser *x)
{
    return array_count(x->filtertabs, "tabs");
}

// A name's position in this vector is the sub-tab number used by currentsubtab, pendingsubtab and
// the popup menu, so the order must not be changed.
std::vector<symbol *> subcategories(dictionary *tab)
{
    std::vector<symbol *> out;
    long ac = 0;
    atom *av = nullptr;
    if (!tab || dictionary_getatoms(tab, S("subcategories"), &ac, &av) != 0) return out;
    for (long i = 0; i < ac; ++i) out.push_back(atom_getsym(av + i));
    return out;
}

// Starts from opaque black, which is what the caller gets if the lookup writes nothing.
jrgba named_colour(const char *name)
{
    jrgba c{0, 0, 0, 1};
    jcolor_getcolor(S(name), &c, nullptr);
    return c;
}

object *inner(object *box)
{
    return patcherbrowser_inner(box);
}

void send_sym(object *box, const char *selector, symbol *s)
{
    if (!box) return;
    atom a;
    atom_setsym(&a, s ? s : S(""));
    object_method_typed(inner(box), S(selector), 1, &a, nullptr);
}

void send_long(object *box, const char *selector, long n)
{
    if (!box) return;
    atom a;
    atom_setlong(&a, n);
    object_method_typed(inner(box), S(selector), 1, &a, nullptr);
}

void set_selected(object *box, long ac, atom *av)
{
    if (box) object_attr_setvalueof(inner(box), S("selected"), ac, av);
}

// Goes through the view's selected attribute, the same one that save_selection reads back, with a
// single row as its value.
void set_selected_row(object *box, long row)
{
    atom a;
    atom_setlong(&a, row);
    set_selected(box, 1, &a);
}

void set_rect(object *box, double x, double y, double w, double h)
{
    if (!box) return;
    rect r{x, y, w, h};
    jbox_set_patching_rect(box, &r);
}

// Gives the empty symbol, not null, for a dead object or an unset attribute, so callers may read
// ->name directly.
symbol *attr_sym(object *o, const char *name)
{
    symbol *s = live(o) ? object_attr_getsym(o, S(name)) : nullptr;
    return s ? s : S("");
}

// ---- the query --------------------------------------------------------------------------------

void sendquery(t_patcherbrowser *x)
{
    // The query is built afresh from the browser's current state, with empty symbols for unset
    // fields. The extra goes in as a clone because the query owns what is appended to it, and
    // freeing the query would otherwise take x->extra along.
    dictionary *q = dictionary_new();
    dictionary_appendsym(q, S("text"), x->searchtext ? x->searchtext : S(""));
    dictionary_appendsym(q, S("category"), x->category ? x->category : S(""));
    dictionary_appendsym(q, S("classnamespace"), x->classnamespace ? x->classnamespace : S(""));
    if (live(x->extra))
        dictionary_appenddictionary(q, S("extra"), reinterpret_cast<object *>(dictionary_clone(x->extra)));
    else
        cpost("SENDQUERY NOGOOD\n");
    // No result is read here. The answer arrives as a "results" notification, which the browser
    // receives because patcherbrowser_enter attached it to this model.
    object_method(browsermodel_get(), S("query"), q);
    object_free(q);
}

void replace_extra(t_patcherbrowser *x, dictionary *extra)
{
    // The owner's answer is made for us: taking it is our one hold on it.
    if (x->extra && x->extra != extra) object_release(x->extra);
    // A null is stored as well, so after an owner gives no answer the next query goes out without
    // an extra and nothing is saved for the category.
    x->extra = extra;
}

// A category named audio gives "patcherbrowser_audio_selectedtab"; with no category the middle
// part is empty.
std::string savedtab_key(t_patcherbrowser *x)
{
    return std::string("patcherbrowser_") + (x->category ? x->category->name : "") + "_selectedtab";
}

void saveselectedtab(t_patcherbrowser *x)
{
    // Without a live extra the function leaves the category's earlier entry untouched, so the last
    // good choice is still there to restore.
    if (!live(x->extra)) {
        cpost("NOGOOD!\n");
        return;
    }
    if (!g_savedtabs) return;
    symbol *key = S(savedtab_key(x).c_str());
    if (dictionary_hasentry(g_savedtabs, key)) dictionary_deleteentry(g_savedtabs, key);
    // A clone is stored because x->extra is released as soon as the next tab is chosen, while this
    // entry has to outlast the browser.
    dictionary_appenddictionary(g_savedtabs, key, reinterpret_cast<object *>(dictionary_clone(x->extra)));
}

// Returns 1 only when the remembered category still matches a tab label and that tab was selected;
// the caller must then not select another. The keys read here are those of the owner's
// ouc_dictionary answer, which saveselectedtab stored whole.
long restoreselectedtab(t_patcherbrowser *x)
{
    object *saved = nullptr;
    if (!g_savedtabs || dictionary_getdictionary(g_savedtabs, S(savedtab_key(x).c_str()), &saved) != 0 ||
        !saved)
        return 0;
    auto *entry = reinterpret_cast<dictionary *>(saved);
    // The search text is restored before the tab is looked for, so it stays in the field and in
    // the next query even when no tab matches and 0 is returned.
    if (symbol *filter = entry_sym(entry, "filter")) {
        x->searchtext = filter;
        send_sym(x->searchfield, "set", filter);
    }
    symbol *category = entry_sym(entry, "category");
    if (!category) return 0;
    const long tabs = tab_count(x);
    for (long i = 0; i < tabs; ++i) {
        // Symbols are interned, so comparing pointers compares the names.
        if (entry_sym(tab_at(x, i), "label") != category) continue;
        // This must be set before the row is selected, since filtertab_itemselected consumes it.
        // With sub-tabs All, Synth and Drum and a remembered Drum it becomes 2; a name no longer
        // in the list leaves it at 0.
        x->pendingsubtab = 0;
        if (symbol *sub = entry_sym(entry, "subcategory")) {
            const std::vector<symbol *> names = subcategories(tab_at(x, i));
            for (size_t n = 0; n < names.size(); ++n)
                if (names[n] == sub) {
                    x->pendingsubtab = static_cast<long>(n);
                    break;
                }
        }
        set_selected_row(x->filtertabbox, i);
        return 1;
    }
    return 0;
}

void filtertab_update(t_patcherbrowser *x, long tab, long sub)
{
    // The row's text contains the sub-tab's name, so a change of sub-tab within the same row needs
    // a repaint of its own. The field is set first because the repaint reads it through
    // filtertab_getitem.
    if (sub != x->currentsubtab) {
        x->currentsubtab = sub;
        send_long(x->filtertabbox, "repaintrow", tab);
    }
    dictionary *extra = nullptr;
    if (live(x->owner)) object_method(x->owner, S("ouc_dictionary"), as_arg(tab), as_arg(sub), &extra);
    // The new extra has to be in place before the next two calls, as both the saved entry and the
    // query are copies of it.
    replace_extra(x, extra);
    saveselectedtab(x);
    sendquery(x);
}

// Serves browsers without a filter-tab list: it asks for tab 0, sub-tab 0, and saves nothing, so
// the category's remembered tab is not overwritten.
void ask_extra(t_patcherbrowser *x)
{
    dictionary *extra = nullptr;
    if (live(x->owner)) object_method(x->owner, S("ouc_dictionary"), as_arg(0), as_arg(0), &extra);
    replace_extra(x, extra);
}

void free_filtertabs(t_patcherbrowser *x)
{
    // Only a dictionary the owner handed over is freed; one the owner keeps is just forgotten.
    // patcherbrowser_initfiltertabs decides which case applies.
    if (x->filtertabs && x->ownstabs) object_free(x->filtertabs);
    x->filtertabs = nullptr;
    x->ownstabs = 0;
}

void free_savedselection(t_patcherbrowser *x)
{
    if (x->savedselection) sysmem_freeptr(x->savedselection);
    x->savedselection = nullptr;
    x->savedselectioncount = 0;
}

// Takes over the atom array that the attribute call allocated, so no copy is made and
// free_savedselection releases it. An empty selection is not kept, which is why a non-null
// savedselection means at least one row.
void save_selection(t_patcherbrowser *x)
{
    free_savedselection(x);
    if (!x->resultsbox) return;
    long ac = 0;
    atom *av = nullptr;
    if (object_attr_getvalueof(inner(x->resultsbox), S("selected"), &ac, &av) != 0) return;
    if (ac > 0 && av) {
        x->savedselection = av;
        x->savedselectioncount = ac;
    } else if (av) {
        sysmem_freeptr(av);
    }
}

// Works once per save. setviewcontrol saves the rows before it replaces the view, and they are put
// back when the new view reports results_refreshed; later refreshes find nothing saved and leave
// the selection alone.
void restore_selection(t_patcherbrowser *x)
{
    if (!x->savedselection) return;
    set_selected(x->resultsbox, x->savedselectioncount, x->savedselection);
    free_savedselection(x);
}

// ---- details and inserting ------------------------------------------------------------------------

void show_details(t_patcherbrowser *x, long row)
{
    if (!x->detailsbox) return;
    object *details = inner(x->detailsbox);
    // Row -1 stands for no selection and empties the details without asking the owner.
    if (row == -1) {
        object_attr_setsym(details, S("text"), S(""));
        return;
    }
    char *text = nullptr;
    char mustfree = 0;
    // The owner sets mustfree to 1 when the text is a buffer for us to release. If it writes
    // neither value, the details stay empty and nothing is freed.
    if (live(x->owner)) object_method(x->owner, S("makedetails"), entry_at(x, row), &text, &mustfree);
    // The old text is cleared first because the new text is prepended and would otherwise stand in
    // front of the previous entry's details.
    object_attr_setsym(details, S("text"), S(""));
    object_method(details, S("prepend2"), text ? text : "");
    if (text && mustfree == 1) sysmem_freeptr(text);
}

// Gives null for a row without an entry or an entry without a kind, so such results can be neither
// dragged nor inserted.
object *make_dragger(t_patcherbrowser *x, long row)
{
    dictionary *entry = entry_at(x, row);
    symbol *kind = entry_kind(entry);
    if (!kind) return nullptr;
    return browserdragger_new(x, row, entry_sym(entry, "filename"), kind);
}

void insert_result(t_patcherbrowser *x, long row)
{
    // A double-click takes the same route as a drop: one drag source is wrapped in a jdrag and
    // passed to the target's patcher with the view. The source stays in the browser's own list.
    if (!live(x->target)) return;
    object *source = make_dragger(x, row);
    if (!source) return;
    jdrag *d = jdrag_new();
    if (!d) return;
    jdrag_addsource(d, source, nullptr);
    object *patcher = patcherview_get_patcher(x->target);
    if (live(patcher)) object_method(patcher, S("insertdrag"), d, x->target);
}

// ---- the result views ---------------------------------------------------------------------------

symbol *results_class(t_patcherbrowser *x)
{
    // The owner's attribute decides between list and grid. A dead owner or an empty name means the
    // list.
    symbol *c = attr_sym(x->owner, "results_classname");
    return *c->name ? c : S("results");
}

void delete_box(t_patcherbrowser *x, object **box)
{
    if (!*box) return;
    // The detach needs the inner object, so it comes before the box is deleted. The pointer is
    // cleared even when the patcher is already gone, so the box is not used again.
    object_detach_byptr(x, inner(*box));
    if (live(x->patcher)) jpatcher_deleteobj(reinterpret_cast<jpatcher *>(x->patcher), *box);
    *box = nullptr;
}

void deleteresults(t_patcherbrowser *x)
{
    delete_box(x, &x->resultsbox);
    delete_box(x, &x->filtertabbox);
}

// ---- the view control ------------------------------------------------------------------------

void setviewcontrol(t_patcherbrowser *x, bool list)
{
    // The owner's results_classname has to change first: patcherbrowser_constructresults and
    // patcherbrowser_layout both read it through results_class to decide which view to make and
    // where it goes.
    if (live(x->owner)) {
        object_attr_setsym(x->owner, S("results_classname"), S(list ? "results" : "photogrid"));
        if (list) object_method(x->owner, S("close"));
    }
    // The two icons act as a pair, with exactly one set to 1; the label colours follow the same
    // choice.
    send_long(x->gridicon, "int", list ? 0 : 1);
    send_long(x->listicon, "int", list ? 1 : 0);
    const jrgba on = named_colour("toolbar_active_unique"), off = named_colour("ruvwindow_posttext");
    if (x->gridlabel) object_attr_setjrgba(inner(x->gridlabel), S("textcolor"), list ? &off : &on);
    if (x->listlabel) object_attr_setjrgba(inner(x->listlabel), S("textcolor"), list ? &on : &off);
    // The order counts: the selection is read while the old view exists, the views are then
    // replaced and placed, and the query comes last so that its results reach the new view.
    save_selection(x);
    deleteresults(x);
    patcherbrowser_constructresults(x);
    patcherbrowser_layout(x);
    sendquery(x);
}

// ---- the hand-over to the browser window ------------------------------------------------------------

void openquery(t_patcherbrowser *x, symbol *, long, atom *)
{
    const std::string joined = std::string(attr_sym(x->owner, "omnistring")->name) + " " +
                               (x->searchtext ? x->searchtext->name : "");
    // Each byte can grow to three characters when it is encoded as a percent sign and two hex
    // digits, plus one for the terminator. A joined text of 5 bytes gets a buffer of 16.
    std::vector<char> encoded(joined.size() * 3 + 1, 0);
    charset_urlencode(joined.c_str(), encoded.data());
    const std::string route = std::string("#browse/") + encoded.data();
    atom av[3];
    atom_setsym(av, S(route.c_str()));
    atom_setsym(av + 1, S("file"));
    atom_setlong(av + 2, 0);
    object_new_typed(S("nobox"), S("unibrowser"), 3, av);
}

// ---- the controller messages -----------------------------------------------------------------------

void results_count(t_patcherbrowser *x, long *count)
{
    if (count) *count = result_count(x);
}

void results_getrowheight(t_patcherbrowser *, long *height)
{
    if (height) *height = 22;
}

using ResultInfoFn = void (*)(object *owner, long row, dictionary *entry, char **info);

void results_getitem(t_patcherbrowser *x, long row, long, char **text, char **filename, char **info,
                     char *mustfree)
{
    // The text and filename point into symbols, which own their names, hence the 0 in mustfree. A
    // missing name gives an empty string and not null, and info is left as the caller set it when
    // there is no entry or live owner.
    dictionary *entry = entry_at(x, row);
    if (text) {
        symbol *name = entry_sym(entry, "displayname");
        *text = name ? name->name : S("")->name;
    }
    if (filename) {
        symbol *f = entry_sym(entry, "filename");
        *filename = f ? f->name : S("")->name;
    }
    if (info && entry && live(x->owner))
        object_method(x->owner, S("getresultinfo"), as_arg(row), entry, info);
    if (mustfree) *mustfree = 0;
}

void results_itemcolors(t_patcherbrowser *, long row, long selected, jrgba *background, jrgba *selection,
                        jrgba *textcolor)
{
    // Rows alternate by parity, so row 0 is light and row 1 is dark. An unselected row gets a
    // fully transparent selection colour.
    if (background)
        *background =
            named_colour(row % 2 ? "patcherbrowser_results_darkrowbg" : "patcherbrowser_results_lightrowbg");
    if (selection)
        *selection = selected ? named_colour("patcherbrowser_results_selected") : jrgba{0, 0, 0, 0};
    if (textcolor) *textcolor = named_colour("patcherbrowser_results_textcolor");
}

void results_itemselected(t_patcherbrowser *x, long row)
{
    show_details(x, row);
}

void results_itemdblclick(t_patcherbrowser *x, long row)
{
    insert_result(x, row);
}

void results_getdrag(t_patcherbrowser *x, long row, object **out)
{
    if (!out) return;
    // When the row cannot be dragged, *out keeps the caller's value.
    if (object *source = make_dragger(x, row)) *out = source;
}

void results_previewcomponent(t_patcherbrowser *x, long, void **out)
{
    if (out && live(x->owner)) object_method(x->owner, S("createpreviewcomponent"), x, out);
}

void results_rowfilename(t_patcherbrowser *x, long row, char **out)
{
    if (!out) return;
    symbol *f = entry_sym(entry_at(x, row), "filename");
    *out = f ? f->name : S("")->name;
}

// Only keys that the target dictionary lacks are copied, so what the caller already put there wins
// over the entry's metadata.
void results_addmetadata(t_patcherbrowser *x, long row, dictionary *into)
{
    object *meta = nullptr;
    dictionary *entry = entry_at(x, row);
    if (!into || !entry || dictionary_getdictionary(entry, S("metadata"), &meta) != 0 || !meta) return;
    dictionary_copyunique(into, reinterpret_cast<dictionary *>(meta));
}

void results_contextmenu(t_patcherbrowser *x, long row, long item)
{
    if (live(x->owner)) object_method(x->owner, S("contextmenu"), x, as_arg(row), as_arg(item));
}

void results_getcontextmenu(t_patcherbrowser *x, long row, long *count, symbol ***items)
{
    if (live(x->owner)) object_method(x->owner, S("getcontextmenu"), x, as_arg(row), count, items);
}

// The grid asks for whole entries.
void *getnthresult(t_patcherbrowser *x, long row)
{
    // The entry belongs to x->results and is valid only while those results are held; the next
    // "results" notification may release them.
    return entry_at(x, row);
}

void filtertab_count(t_patcherbrowser *x, long *count)
{
    if (count) *count = tab_count(x);
}

void filtertab_getrowheight(t_patcherbrowser *x, long *height)
{
    if (height) *height = live(x->owner) ? object_attr_getlong(x->owner, S("rowheight")) : 0;
}

void filtertab_getitem(t_patcherbrowser *x, long row, long selected, char **text, char **, char **,
                       char *mustfree)
{
    // Set before the early returns, all of which leave *text pointing into a symbol that must not
    // be freed.
    if (mustfree) *mustfree = 0;
    if (!text) return;
    dictionary *tab = tab_at(x, row);
    symbol *label = entry_sym(tab, "label");
    *text = label ? label->name : S("")->name;
    // Sub-tab 0 shows the plain label, as does every row that is not selected, because
    // currentsubtab applies to the selected row alone.
    if (!selected || x->currentsubtab == 0) return;
    const std::vector<symbol *> subs = subcategories(tab);
    if (subs.empty() || x->currentsubtab < 0 || static_cast<size_t>(x->currentsubtab) >= subs.size()) return;
    // A new buffer of the whole text, however long the label and the sub-tab's name.
    const std::string joined = std::string(*text) + " " + subs[static_cast<size_t>(x->currentsubtab)]->name;
    // With the label Audio and the sub-tab Drum the text is "Audio Drum", 10 characters in a
    // buffer of 11. If the allocation fails the row simply keeps its label.
    char *buffer = static_cast<char *>(sysmem_newptr(static_cast<long>(joined.size() + 1)));
    if (!buffer) return;
    std::memcpy(buffer, joined.c_str(), joined.size() + 1);
    *text = buffer;
    if (mustfree) *mustfree = 1;
}

void filtertab_itemcolors(t_patcherbrowser *, long, long selected, jrgba *background, jrgba *selection,
                          jrgba *textcolor)
{
    if (background) *background = named_colour("browser_background");
    if (selection) *selection = jrgba{0, 0, 0, 0};
    if (textcolor)
        *textcolor = named_colour(selected ? "toolbar_active_unique" : "patcherbrowser_results_textcolor");
}

void filtertab_itemselected(t_patcherbrowser *x, long row)
{
    // A pending sub-tab is used for one selection and then reset to -1. An ordinary click
    // therefore finds -1 and starts at sub-tab 0.
    const long sub = x->pendingsubtab != -1 ? x->pendingsubtab : 0;
    x->pendingsubtab = -1;
    filtertab_update(x, row, sub);
}

void filtertab_itemdblclick(t_patcherbrowser *, long) {}

void filtertab_itemsubmenucount(t_patcherbrowser *x, long row, long *count)
{
    if (!count) return;
    *count = 0;
    if (live(x->owner)) object_method(x->owner, S("submenucount"), as_arg(row), count);
}

void filtertab_itemsubmenupopup(t_patcherbrowser *x, long row, rect *area)
{
    const std::vector<symbol *> subs = subcategories(tab_at(x, row));
    if (subs.empty() || !area) return;
    t_jpopupmenu *menu = jpopupmenu_create();
    if (!menu) return;
    // Item numbers start at 1 because 0 means the menu was dismissed. Choosing the third item
    // returns 3, which becomes sub-tab 2 below.
    jpopupmenu_setstandardstyle(menu, 1, 0, 0);
    for (size_t i = 0; i < subs.size(); ++i)
        jpopupmenu_additem(menu, static_cast<long>(i + 1), subs[i]->name, nullptr, 0, 0, nullptr);
    // While this flag is set, clickinscreen does not free the browser, which this function still
    // needs after the menu closes.
    x->popupopen = 1;
    const long chosen = jpopupmenu_popup_belowrect(menu, 0, area);
    x->popupopen = 0;
    jpopupmenu_destroy(menu);
    if (chosen > 0) filtertab_update(x, row, chosen - 1);
}

void detailsaction(t_patcherbrowser *x, long count, atom *av)
{
    // The first atom must be a symbol and names the message; the rest become its arguments. The
    // atoms "open 3" send the owner the message open with the single argument 3.
    if (count < 1 || !av || atom_gettype(av) != atomtype_sym || !live(x->owner)) return;
    object_method_typed(x->owner, atom_getsym(av), count - 1, av + 1, nullptr);
}

void updatefiltertabs(t_patcherbrowser *x)
{
    long ac = 0;
    atom *av = nullptr;
    // The selected row is read before the tabs are rebuilt. If row 4 was selected and only 3 tabs
    // remain, the selection falls back to row 0; otherwise the same row is selected again.
    long selected = 0;
    if (x->filtertabbox && object_attr_getvalueof(inner(x->filtertabbox), S("selected"), &ac, &av) == 0) {
        if (ac > 0 && av) selected = static_cast<long>(atom_getlong(av));
        if (av) sysmem_freeptr(av);
    }
    patcherbrowser_initfiltertabs(x);
    set_selected_row(x->filtertabbox, selected < tab_count(x) ? selected : 0);
}

// ---- the slide-out's mouse ------------------------------------------------------------------------

void enableclickscreen(t_patcherbrowser *x, long on)
{
    // A shrunken browser refuses to switch the screen on, but switching it off still goes through.
    if (on && x->shrunk) return;
    patcherbrowser_clickscreen(x, on != 0);
}

void clickinscreen(t_patcherbrowser *x)
{
    // A click outside closes the browser by freeing it, so nothing may touch x after this call.
    if (!x->popupopen) object_free(x);
}

void shrink(t_patcherbrowser *x)
{
    if (x->shrunk) return;
    // The browser is narrowed and not freed, which keeps its drag sources alive until the mouse is
    // released. mouseup then frees it, and does nothing for a browser that was not shrunk.
    patcherbrowser_setwidth(x, 1);
    x->shrunk = 1;
}

void mouseup(t_patcherbrowser *x)
{
    if (x->shrunk) object_free(x);
}

void clickscreen_mousedown(t_patcherbrowser *x, object *screen, object *, pt, long)
{
    // The null test is needed because listclick and gridclick are null when there is no view
    // control, and a null screen would match them. A click may name the box or the object inside
    // it, so both are compared.
    if (!screen) return;
    if (screen == x->listclick || screen == inner(x->listclick))
        setviewcontrol(x, true);
    else if (screen == x->gridclick || screen == inner(x->gridclick))
        setviewcontrol(x, false);
}

// ---- notifications -----------------------------------------------------------------------------

void uncheck(t_patcherbrowser *x)
{
    // The category's symbol doubles as the name of the menu command whose check mark is cleared.
    if (x->category) jmenu_command_setstate(x->category, 0);
}

void patcherbrowser_notify(t_patcherbrowser *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (msg == S("free")) {
        // Losing the target ends the browser. x is gone after object_free, and the return below
        // keeps the rest of the function from reading it.
        if (sender == x->target && x->target) {
            object_free(x);
        } else if (sender == x->patcher && x->patcher) {
            // The patcher went first, so its pointer and the view's are cleared to keep
            // browser_free from freeing the patcher again. The category is dropped only after
            // uncheck, which reads it.
            if (live(x->owner)) object_method(x->owner, S("close"));
            object_detach_byptr(x, x->patcher);
            x->patcher = nullptr;
            x->view = nullptr;
            uncheck(x);
            x->category = nullptr;
        } else if (sender == x->listener && x->listener) {
            object_detach_byptr(x, x->listener);
            x->listener = nullptr;
        }
        return;
    }
    if (msg == S("attr_modified")) {
        symbol *name = data ? static_cast<symbol *>(object_method(data, S("getname"))) : nullptr;
        // Hiding the view only clears the menu's check mark, whereas a change of the application's
        // active window frees the browser.
        if (sender == x->view && name == S("visible") && x->view && !patcherview_get_visible(x->view))
            uncheck(x);
        else if (sender && sender == S("ruv")->thing && name == S("activewindow"))
            object_free(x);
        return;
    }
    if (msg == S("searchtext")) {
        x->searchtext = data ? static_cast<symbol *>(data) : S("");
        saveselectedtab(x);
        sendquery(x);
    } else if (msg == S("results")) {
        auto *results = static_cast<dictionary *>(data);
        // The new dictionary is retained before the old one is released, so being handed the same
        // dictionary again cannot destroy it. The refresh comes after the swap because the view
        // then asks for its rows from x->results.
        if (results) object_retain(results);
        if (x->results) object_release(x->results);
        x->results = results;
        if (x->resultsbox) object_method(inner(x->resultsbox), S("refresh"));
    } else if (msg == S("openquery")) {
        // Runs later from the low-priority queue, so the window is not opened in the middle of the
        // notification.
        defer_low(x, M(openquery), nullptr, 0, nullptr);
    } else if (msg == S("update") && sender == x->listener && x->listener && !data) {
        sendquery(x);
    } else if (msg == S("results_refreshed")) {
        restore_selection(x);
    }
}

// ---- life -------------------------------------------------------------------------------------

void *browser_alloc()
{
    auto *x = static_cast<t_patcherbrowser *>(object_alloc(g_class));
    if (!x) return nullptr;
    // The empty text and the new dictionary let sendquery run before any search or tab choice. The
    // -1 means no sub-tab is waiting; 0 would be a real one.
    x->searchtext = S("");
    x->extra = dictionary_new();
    x->currentsubtab = 0;
    x->pendingsubtab = -1;
    if (object *listener = ruvdb_getlistener()) {
        x->listener = listener;
        object_attach_byptr_register(x, listener, S("nobox"));
    }
    // The application object is the sender of the activewindow change that closes the browser in
    // patcherbrowser_notify.
    if (object *app = static_cast<object *>(S("ruv")->thing); live(app)) object_attach_byptr(x, app);
    return x;
}

void browser_free(t_patcherbrowser *x)
{
    if (live(x->target)) object_method(x->target, S("commandupdate"));
    // The model is let go early, so no results arrive while the browser is being taken apart.
    object_detach_byptr(x, browsermodel_get());
    if (object *app = static_cast<object *>(S("ruv")->thing); live(app)) object_detach_byptr(x, app);
    if (x->target) {
        object *target = x->target;
        object_detach_byptr(x, target);
        if (g_instances) {
            // Another browser may since have been entered for the same target, so the entry is
            // erased only if it still points here.
            auto found = g_instances->find(target);
            if (found != g_instances->end() && found->second == x) g_instances->erase(found);
        }
        if (live(target)) patcherview_unlockunpinnedtoolbar(target, 1);
        patcherbrowser_clickscreen(x, false);
        x->target = nullptr;
    }
    if (x->listener) object_detach_byptr(x, x->listener);
    x->listener = nullptr;
    if (x->resultsbox) object_detach_byptr(x, inner(x->resultsbox));
    if (x->searchfield) object_detach_byptr(x, inner(x->searchfield));
    // Cleared before the patcher is freed, because the boxes live in it and would be left
    // dangling.
    x->resultsbox = x->filtertabbox = x->searchfield = nullptr;
    // The binding is shared, so it is reset only when it still names this browser.
    if (g_binding && g_binding->thing == &x->ob) g_binding->thing = nullptr;
    // The field stays set during this call, so a free notification from the patcher is still
    // recognised in patcherbrowser_notify, where the owner is closed and the command unchecked.
    // The local copy is needed because that branch clears the field.
    if (object *patcher = x->patcher; live(patcher)) object_free(patcher);
    patcherbrowser_forgetslideout(x);
    if (x->results) object_release(x->results);
    x->results = nullptr;
    if (x->extra) object_release(x->extra);
    x->extra = nullptr;
    free_filtertabs(x);
    free_savedselection(x);
    free_draggers(x);
}

void free_savedtabs(void *)
{
    if (g_savedtabs) object_free(g_savedtabs);
    // Once this is null, saveselectedtab and restoreselectedtab skip their work, so a browser that
    // closes after the quit task does no harm to it.
    g_savedtabs = nullptr;
}

}  // namespace

// ---- shared with the opening -------------------------------------------------------------------------

object *patcherbrowser_inner(object *box)
{
    // Falls back to the box itself when it holds no separate object, so a non-null box always
    // gives something to send to.
    if (!box) return nullptr;
    object *o = jbox_get_object(box);
    return o ? o : box;
}

symbol *patcherbrowser_font()
{
    symbol *font = preferences_getsystemfontname();
    return font && *font->name ? font : S("Arial");
}

void patcherbrowser_initfiltertabs(t_patcherbrowser *x)
{
    free_filtertabs(x);
    dictionary *tabs = nullptr, *again = nullptr;
    if (live(x->owner)) {
        object_method(x->owner, S("filtertab"), &tabs);
        // An owner that answers with the same dictionary twice keeps it; one that makes
        // a new one each time hands it over.
        object_method(x->owner, S("filtertab"), &again);
    }
    // If both answers are the same pointer, ownstabs is 0 and the owner keeps it. If they differ,
    // the second is freed at once and the first is ours, to be freed by free_filtertabs.
    x->ownstabs = tabs && again != tabs;
    if (again && again != tabs) object_free(again);
    x->filtertabs = tabs;
    atom_long def = 0;
    if (tabs) dictionary_getlong(tabs, S("defaultvalue"), &def);
    x->defaulttab = static_cast<long>(def);
    if (x->filtertabbox) object_method(inner(x->filtertabbox), S("refresh"));
}

void patcherbrowser_constructresults(t_patcherbrowser *x)
{
    if (!live(x->patcher)) return;
    symbol *viewclass = results_class(x);
    // Must be set before the boxes are created, since they are given only the symbol's name and
    // find their controller through its thing.
    g_binding->thing = &x->ob;
    const jrgba bg = named_colour("browser_background");
    symbol *font = patcherbrowser_font();
    // The 10 by 10 rectangle is provisional, and patcherbrowser_layout sets the real one. An empty
    // kind is written as a pair of quotes so that @kind still has a value and the next attribute
    // is not read in its place.
    x->resultsbox = newobject_sprintf(
        x->patcher,
        "@ruvclass %s @controllername %s @kind %s @fontsize 11 @fontname %s @patching_rect 10 10 10 10 "
        "@multiselect %ld @bgcolor %.2f %.2f %.2f %.2f",
        viewclass->name, g_binding->name,
        *attr_sym(x->owner, "kind")->name ? attr_sym(x->owner, "kind")->name : "\"\"", font->name,
        live(x->owner) ? static_cast<long>(object_attr_getchar(x->owner, S("multiselect"))) : 0L, bg.red,
        bg.green, bg.blue, bg.alpha);
    if (x->resultsbox) {
        if (live(x->owner)) object_method(x->owner, S("results_customize"), x->resultsbox);
        object_attach_byptr_register(x, inner(x->resultsbox), S("box"));
    }
    // The list of tabs is made only beside the list view, and only when the owner does not lay out
    // tabs of its own. The filtertab prefix separates its messages from those of the results, so a
    // count request reaches filtertab_count and not results_count.
    if (viewclass == S("results") && !(live(x->owner) && zgetfn(x->owner, S("filtertab_layout"))))
        x->filtertabbox = newobject_sprintf(x->patcher,
                                            "@ruvclass results @controllername %s @fontsize 11 @fontname %s "
                                            "@patching_rect 10 10 10 10 @prefix filtertab",
                                            g_binding->name, font->name);
}

using LayoutFn = void (*)(object *owner, t_patcherbrowser *browser, object *patcher, object *view,
                          rect *area);

void patcherbrowser_layout(t_patcherbrowser *x)
{
    double W = 0, H = 0;
    patcherbrowser_viewsize(x, &W, &H);
    // D is the height of the details and T the top of the results. With W 400, H 600, D 100, no
    // view control and no option row, T is 31 and L is 600 - 100 - 10 - 31 = 459. The results end
    // at 490, the separator lies at 499 and the details start at 500.
    const double D =
        live(x->owner) ? static_cast<double>(object_attr_getlong(x->owner, S("detailsheight"))) : 0;
    double T = x->viewcontrolshown ? 55 : 31;
    if (live(x->owner)) {
        // The owner may change the rectangle it is given, and the results then start 29 below its
        // top. Left unchanged, a top of 30 gives T 59, and 54 with the view control gives 83.
        if (auto fn = reinterpret_cast<LayoutFn>(zgetfn(x->owner, S("option_layout")))) {
            rect area{0, x->viewcontrolshown ? 54.0 : 30.0, 240, 28};
            fn(x->owner, x, x->patcher, x->view, &area);
            T = area.y + 29;
        }
    }
    send_sym(x->labelbox, "set", attr_sym(x->owner, "label"));
    set_rect(x->labelbox, 5, 3, 70, 20);
    set_rect(x->searchfield, 94, 3, W - 97, 22);
    const double L = H - D - (D != 0 ? 10 : 0) - T;
    if (x->filtertabbox) {
        set_rect(x->filtertabbox, 5, T, 115, L);
    } else if (live(x->owner)) {
        if (auto fn = reinterpret_cast<LayoutFn>(zgetfn(x->owner, S("filtertab_layout")))) {
            rect area{5, T, 115, L};
            fn(x->owner, x, x->patcher, x->view, &area);
        }
    }
    // The list leaves the left 120 to the tabs, while any other view takes the full width.
    if (results_class(x) == S("results"))
        set_rect(x->resultsbox, 120, T, W - 120, L);
    else
        set_rect(x->resultsbox, 0, T, W, L);
    if (D != 0) {
        set_rect(x->detailsbox, 5, H - D, W - 10, D);
        set_rect(x->separator, 5, H - D - 1, W - 10, 1);
    } else {
        // With no details height the two boxes are parked outside the visible area and not
        // deleted, so a later layout can bring them back.
        set_rect(x->detailsbox, -100, -100, 10, 10);
        set_rect(x->separator, -100, -100, 1, 1);
    }
    // The grid label stands for the whole view control. Its two click areas split a width of 240
    // at 120, with each icon and label inside its own half.
    if (x->gridlabel) {
        set_rect(x->gridlabel, 22, 31, 98, 24);
        set_rect(x->listlabel, 142, 31, 98, 24);
        set_rect(x->gridicon, 7, 36, 12, 12);
        set_rect(x->listicon, 127, 36, 12, 12);
        set_rect(x->gridclick, 0, 31, 120, 24);
        set_rect(x->listclick, 120, 31, 120, 24);
    }
}

void patcherbrowser_initquery(t_patcherbrowser *x)
{
    // With a tab list no query is sent from here: it follows when the selected row reaches
    // filtertab_itemselected. Without one, the extra is fetched and the query sent directly.
    if (x->filtertabbox) {
        if (restoreselectedtab(x)) return;
        set_selected_row(x->filtertabbox, 0);
        return;
    }
    ask_extra(x);
    sendquery(x);
}

void patcherbrowser_enter(t_patcherbrowser *x)
{
    if (!g_instances || !x->target) return;
    (*g_instances)[x->target] = x;
    // From here on the browser gets the model's notifications, so this has to happen before a
    // query whose results it should show. A browser already entered for the same target is
    // replaced in the map.
    object_attach_byptr(x, browsermodel_get());
}

// ---- exported --------------------------------------------------------------------------------------

void patcherbrowser_initclass(void)
{
    if (g_class) return;
    ruvclass *c =
        class_new("patcherbrowser", M(browser_alloc), M(browser_free), sizeof(t_patcherbrowser), nullptr, 0);
    // These messages carry raw C arguments and not atom lists, so each function's parameters must
    // match what its sender passes. The names for the two lists are the view's prefix plus the
    // message, so renaming one breaks the view without a compile error.
    const std::pair<const char *, method> cant[] = {
        {"notify", M(patcherbrowser_notify)},
        {"initquery", M(patcherbrowser_initquery)},
        {"sendquery", M(sendquery)},
        {"updatefiltertabs", M(updatefiltertabs)},
        {"shrink", M(shrink)},
        {"mouseup", M(mouseup)},
        {"enableclickscreen", M(enableclickscreen)},
        {"clickinscreen", M(clickinscreen)},
        {"clickscreen_mousedown", M(clickscreen_mousedown)},
        {"detailsaction", M(detailsaction)},
        {"results_count", M(results_count)},
        {"results_getrowheight", M(results_getrowheight)},
        {"results_getitem", M(results_getitem)},
        {"results_itemcolors", M(results_itemcolors)},
        {"results_itemselected", M(results_itemselected)},
        {"results_displayinfo", M(results_itemselected)},
        {"results_itemdblclick", M(results_itemdblclick)},
        {"results_getdrag", M(results_getdrag)},
        {"results_previewcomponent", M(results_previewcomponent)},
        {"results_rowfilename", M(results_rowfilename)},
        {"results_addmetadata", M(results_addmetadata)},
        {"results_contextmenu", M(results_contextmenu)},
        {"results_getcontextmenu", M(results_getcontextmenu)},
        {"getnthresult", M(getnthresult)},
        {"filtertab_count", M(filtertab_count)},
        {"filtertab_getrowheight", M(filtertab_getrowheight)},
        {"filtertab_getitem", M(filtertab_getitem)},
        {"filtertab_itemcolors", M(filtertab_itemcolors)},
        {"filtertab_itemselected", M(filtertab_itemselected)},
        {"filtertab_itemdblclick", M(filtertab_itemdblclick)},
        {"filtertab_itemsubmenucount", M(filtertab_itemsubmenucount)},
        {"filtertab_itemsubmenupopup", M(filtertab_itemsubmenupopup)},
    };
    for (const auto &[name, fn] : cant) class_addmethod(c, fn, name, atomtype_cant, 0);
    class_register(S("box"), c);
    g_class = c;

    ruvclass *d = class_new("browserdragger", nullptr, nullptr, sizeof(t_browserdragger), nullptr, 0);
    class_addmethod(d, M(dragger_getname), "getname", atomtype_cant, 0);
    // The attribute reads the kind field in place through its offset, so dragrole and kind cannot
    // differ.
    class_addattr(
        d, attr_offset_new("dragrole", S("symbol"), 0, nullptr, nullptr, offsetof(t_browserdragger, kind)));
    class_register(S("nobox"), d);
    g_draggerclass = d;

    g_instances = new std::unordered_map<object *, t_patcherbrowser *>();
    g_binding = S("__patcherbrowser__");
    g_savedtabs = dictionary_new();
    quittask_install(free_savedtabs, nullptr);
    patcherbrowser_addcommands();
    slideout_hooks().shown_for = [](object *view) {
        t_patcherbrowser *shown = patcherbrowser_visiblefortarget(view);
        return shown ? &shown->ob : nullptr;
    };
}

t_patcherbrowser *patcherbrowser_new(void)
{
    // The class must exist before an instance is allocated; repeated calls return at once. The new
    // browser is not found by patcherbrowser_visiblefortarget until patcherbrowser_enter has run
    // with a target set.
    patcherbrowser_initclass();
    return static_cast<t_patcherbrowser *>(browser_alloc());
}

// The pointer returned is borrowed and becomes invalid when that browser is freed, so look it up
// again instead of keeping it.
t_patcherbrowser *patcherbrowser_visiblefortarget(object *view)
{
    if (!g_instances || !view) return nullptr;
    auto found = g_instances->find(view);
    return found == g_instances->end() ? nullptr : found->second;
}
