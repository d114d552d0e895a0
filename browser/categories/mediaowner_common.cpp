// The pieces the media category owners share: attribute declarations, tab and extra
// dictionaries, markup escaping of names, and the include-built-in-content option.
#include "browser/categories/mediaowner_common.h"

#include <cstring>
#include <functional>

#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/attr.h"
#include "ruv/categoryowner.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jcolor.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/prefs.h"
#include "ruv/registry.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/translation.h"

namespace ruv_owners {

// Does the work that category owners built on CollectionOwner have in common. Two base queries
// fill the collection lists without and with, finalize sorts them, and filtertab and ouc read
// whichever one the include flag picks. A change of the option's radio group reaches
// collectionowner_notify, which stores the flag before asking the browser for new tabs and a new
// query. Texts handed out as char pointers live in the CollectionOwner's strings, so a pointer is
// good only until its string is next written. Closing empties lists that a collection change made
// stale, and frees the option boxes.
void register_owner(const char *registration, method creator, const char *option, const char *option_label,
                    char *flag)
{
    if (option && flag) preferences_defineoption(option, option_label, "interface", flag, nullptr, 1);
    categoryowner_register(gensym(registration), creator);
}

symbol *extra_category(dictionary *extra)
{
    symbol *s = nullptr;
    // dictionary_getsym gives 0 on success. An empty symbol counts as no category, so callers need
    // to test only for null.
    if (!extra || dictionary_getsym(extra, gensym("category"), &s) != 0 || !s || !*s->name) return nullptr;
    return s;
}

symbol *simplepref_sym(const char *key, const char *fallback)
{
    symbol *s = nullptr;
    dictionary *prefs = simpleprefs_dictionary();
    // A stored empty name reads as unset, so the fallback replaces it.
    if (!prefs || dictionary_getsym(prefs, gensym(key), &s) != 0 || !s || !*s->name) return gensym(fallback);
    return s;
}

void simplepref_setsym(const char *key, symbol *value)
{
    dictionary *prefs = simpleprefs_dictionary();
    if (!prefs || !value) return;
    dictionary_appendsym(prefs, gensym(key), value);
    simpleprefs_changed();
}

void IncludeOption::layout(object *owner, object *to, object *patcher, const rect &area, bool include)
{
    // Kept on every call, since collectionowner_notify sends its refresh messages to this object.
    browser = to;
    // Existing boxes are reused; later calls just set the radio group to the flag again.
    if (!radio && patcher) {
        radio =
            newobject_sprintf(patcher,
                              "@ruvclass radiogroup @itemtype 1 @size 1 @patching_rect %.2f %.2f %.2f %.2f "
                              "@bgcolor 0 0 0 0",
                              area.x + 3, area.y + 4, 24.0, 20.0);
        label = newobject_sprintf(
            patcher,
            "@ruvclass comment @patching_rect %.2f %.2f %.2f %.2f @fontsize 11 @fontname %s "
            "@text %s",
            area.x + 22, area.y + 4, 115.0, 20.0, preferences_getsystemfontname()->name,
            mayquote(str_tr("Include Built-in Content")));
        if (radio) {
            jcolor_linkcolor(radio, gensym("toolbar_enabled_off"), gensym("activecolor"));
            // Attaching brings the radio group's notices to the owner; without it a click would
            // never get to read().
            object_attach_byptr(owner, radio);
        }
        if (label) jcolor_linkcolor(label, gensym("toolbar_enabled_off"), gensym("textcolor"));
    }
    if (radio) {
        atom a;
        atom_setlong(&a, include ? 1 : 0);
        object_method_typed(radio, gensym("set"), 1, &a, nullptr);
    }
}

bool IncludeOption::read(object *sender, bool *value) const
{
    // Notices come from other senders too. For those, and for a radio group that yields no atom,
    // the result is false and *value is left alone.
    if (!radio || sender != radio) return false;
    long ac = 0;
    atom *av = nullptr;
    object_getvalueof(radio, &ac, &av);
    const bool got = ac > 0 && av;
    if (got) *value = atom_getlong(av) != 0;
    if (av) sysmem_freeptr(av);
    return got;
}

void IncludeOption::drop(object *owner)
{
    if (radio) {
        // Detaching needs a live radio group, so it precedes the free. Nulling both pointers lets
        // the next layout build new boxes.
        object_detach_byptr(owner, radio);
        object_free(radio);
    }
    if (label) object_free(label);
    radio = label = nullptr;
}

// Reads the format once, left to right, and never rescans inserted text, so a % inside a value
// stays as it is. With the single value X, "a%%b %s %s" becomes "a%b X %s": a placeholder beyond
// the values is copied unchanged.
std::string fill(const char *format, const std::vector<std::string> &values)
{
    std::string out;
    size_t next = 0;
    for (const char *p = format; *p; ++p) {
        if (p[0] == '%' && p[1] == '%') {
            out += '%';
            ++p;
        } else if (p[0] == '%' && p[1] == 's' && next < values.size()) {
            out += values[next++];
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

namespace {

// With the All tab in front, this makes at most 100 labels.
constexpr long kMaxCollectionTabs = 99;

std::string factory_condition(long include)
{
    string *s = string_new("");
    categoryowner_setfactorycontentcondition(s, include);
    std::string out = string_getptr(s);
    object_free(s);
    return out;
}

symbol *nth_collection(linklist *list, long i)
{
    // Null also serves as the end mark of filtertab's loop: it comes past the list's end, at index
    // 99, or when there is no list.
    if (!list || i < 0 || i >= linklist_getsize(list) || i >= kMaxCollectionTabs) return nullptr;
    return static_cast<symbol *>(linklist_getindex(list, i));
}

}  // namespace

char *CollectionTabs::basequery(long n, const char *format, std::string &sql) const
{
    // Query 0 leaves built-in content out and query 1 includes it, the same numbers baseresult
    // uses to pick its list. Once done is set, no SQL is given again until drop() clears it.
    if (done || n < 0 || n > 1) return nullptr;
    sql = fill(format, {factory_condition(n)});
    return sql.data();
}

void CollectionTabs::baseresult(object *owner, long n, const char *filename)
{
    // A reference to the member, so a list made here is kept for the next rows.
    linklist *&list = n == 0 ? without : with;
    if (!list) list = linklist_new();
    if (filename) categoryowner_testcollectionmembership(owner, gensym(filename), list);
}

void CollectionTabs::finalize()
{
    done = true;
    closed = false;
    // A base query without rows never made its list, so an empty one is made before the sort.
    if (!without) without = linklist_new();
    if (!with) with = linklist_new();
    categoryowner_sortcollectionlist(without);
    categoryowner_sortcollectionlist(with);
}

dictionary *CollectionTabs::filtertab(bool include) const
{
    std::vector<symbol *> labels{gensym_tr("All")};
    linklist *list = include ? with : without;
    for (long i = 0; symbol *name = nth_collection(list, i); ++i) labels.push_back(name);
    return ruv_owner::tabs_dictionary(labels);
}

dictionary *CollectionTabs::ouc(bool include, long tab) const
{
    // Tab 0 is All and gives a null name; tab 3 is index 2 of the same sorted list that filtertab
    // took its labels from.
    symbol *name = tab > 0 ? nth_collection(include ? with : without, tab - 1) : nullptr;
    return ruv_owner::category_extra(name);
}

void CollectionTabs::drop()
{
    // Before finalize() the lists may be partly filled, so they are left as they are.
    if (!done) return;
    // std::ref makes the loop variable stand for the members themselves; plain pointers would be
    // copies, and the new lists would not reach the object.
    for (linklist *&list : {std::ref(without), std::ref(with)}) {
        if (list) linklist_chuck(list);
        list = linklist_new();
    }
    done = false;
}

void CollectionTabs::notify(object *owner, symbol *message, object *sender, void *data)
{
    if (!categoryowner_handlecollectionnotify(owner, sender, message, data)) return;
    // An open browser keeps its tabs, whose numbers ouc() turns into list positions. Emptying the
    // lists under it would turn a chosen collection into a null name, so the change is only noted.
    if (closed)
        drop();
    else
        changed = true;
}

void CollectionTabs::close()
{
    // From here until the next finalize(), a collection notice empties the lists at once.
    closed = true;
    if (changed) {
        drop();
        changed = false;
    }
}

namespace {

using Owner = CollectionOwnerObject;

void co_basequery(Owner *x, long n, char **sql)
{
    *sql = x->co->tabs.basequery(n, x->co->base_format, x->co->sql);
}

void co_baseresult(Owner *x, long n, long, long fieldcount, char **fields)
{
    if (fieldcount > 0 && fields) x->co->tabs.baseresult(&x->base.ob, n, fields[0]);
}

void co_finalize(Owner *x)
{
    x->co->tabs.finalize();
}

void co_filtertab(Owner *x, dictionary **tabs)
{
    *tabs = x->co->tabs.filtertab(x->co->include);
}

void co_ouc(Owner *x, long tab, long, dictionary **extra)
{
    *extra = x->co->tabs.ouc(x->co->include, tab);
}

std::string search_condition(symbol *text)
{
    string *s = string_new("");
    categoryowner_setfiltercondition(s, gensym("_filename"), text ? text : gensym(""), 0);
    std::string out = string_getptr(s);
    object_free(s);
    return out;
}

void co_query(Owner *x, symbol *text, dictionary *, char **sql)
{
    // The chosen collection is not part of this SQL; the extra goes unused here and the owner's
    // filter tests it row by row. The base queries use the same string, so their pointer is no
    // longer good after this.
    x->co->sql = fill(x->co->query_format, {search_condition(text), factory_condition(x->co->include)});
    *sql = x->co->sql.data();
}

void co_makedetails(Owner *x, dictionary *entry, char **text, char *mustfree)
{
    symbol *filename = nullptr;
    dictionary_getsym(entry, gensym("filename"), &filename);
    // Stays in the owner and is reported with mustfree 0, so the caller must not free it.
    std::string &d = x->co->details;
    d = "<b>" + ruv_owner::markup_escaped(filename ? filename->name : "") + "</b> ";
    object *meta = nullptr;
    const char *path = nullptr;
    // collectionowner_keep put the path into the row's metadata; without one the details hold just
    // the name.
    if (dictionary_getdictionary(entry, gensym("metadata"), &meta) == 0 && meta &&
        dictionary_getstring(reinterpret_cast<dictionary *>(meta), gensym("path"), &path) == 0 && path)
        d += "<br />" + ruv_owner::markup_escaped(path);
    *text = d.data();
    *mustfree = 0;
}

void co_viewcontrol(Owner *x, symbol **first, symbol **second)
{
    *first = gensym_tr(x->co->view_first);
    *second = gensym_tr("View by Name");
}

void co_option_layout(Owner *x, object *browser, object *patcher, object *, rect *area)
{
    if (area) x->co->option.layout(&x->base.ob, browser, patcher, *area, x->co->include);
}

}  // namespace

void collectionowner_notify(CollectionOwnerObject *x, symbol *, symbol *message, object *sender, void *data)
{
    CollectionOwner &co = *x->co;
    bool value = false;
    // The sender is checked as well as the message, and whatever read() turns down goes on to the
    // tabs.
    if (message == gensym("modified") && co.option.read(sender, &value)) {
        co.include = value;
        if (co.include_global) *co.include_global = value ? 1 : 0;
        if (co.option.browser) {
            // The new flag must be stored by now, because co_filtertab and co_query read it. The
            // tabs are renewed as well as the rows, since the two collection lists can differ.
            object_method(co.option.browser, gensym("updatefiltertabs"));
            object_method(co.option.browser, gensym("sendquery"));
        }
        return;
    }
    co.tabs.notify(&x->base.ob, message, sender, data);
}

namespace {

void co_close(Owner *x)
{
    CollectionOwner &co = *x->co;
    if (co.before_close) co.before_close(&x->base.ob);
    co.tabs.close();
    // collectionowner_new reads this key back, so a later owner starts with the results view in
    // use at closing.
    simplepref_setsym(co.resultsclass_key, x->base.results_classname);
    co.option.drop(&x->base.ob);
}

void co_nopreview(Owner *, object *, void **out)
{
    *out = nullptr;
}

}  // namespace

CollectionOwnerObject *collectionowner_new(ruvclass *c, CollectionOwner *co, const ruv_owner::OwnerLook &look,
                                           const char *resultsclass_default)
{
    auto *x = reinterpret_cast<CollectionOwnerObject *>(ruv_owner::owner_new(c, look));
    // On failure co is not taken over; the caller still owns it.
    if (!x) return nullptr;
    x->co = co;
    x->base.results_classname = simplepref_sym(co->resultsclass_key, resultsclass_default);
    // An owner without a process-wide flag starts with built-in content included.
    co->include = co->include_global ? *co->include_global != 0 : true;
    // Done last, so that x->co is set before a collection notice can use it.
    ruv_owner::owner_follow_collections(x);
    return x;
}

void collectionowner_addmethods(ruvclass *c)
{
    ruv_owner::owner_methods(c, {{as_method(co_basequery), "basequery"},
                                 {as_method(co_baseresult), "baseresult"},
                                 {as_method(co_finalize), "finalize"},
                                 {as_method(co_filtertab), "filtertab"},
                                 {as_method(co_ouc), "ouc_dictionary"},
                                 {as_method(co_query), "query"},
                                 {as_method(co_makedetails), "makedetails"},
                                 {as_method(co_viewcontrol), "viewcontrol"},
                                 {as_method(co_option_layout), "option_layout"},
                                 {as_method(co_close), "close"},
                                 {as_method(co_nopreview), "createpreviewcomponent"}});
}

void collectionowner_keep(CollectionOwnerObject *x, char **fields, char **displayname, dictionary **metadata)
{
    // fields[1] is read below without a count, so the caller must have checked for two columns, as
    // image_filter does. The next kept row overwrites this text.
    x->co->display = ruv_owner::before_last_dot(fields[0] ? fields[0] : "");
    *displayname = x->co->display.data();
    dictionary *meta = dictionary_new();
    dictionary_appendstring(meta, gensym("path"), fields[1] ? fields[1] : "");
    *metadata = meta;
}

}  // namespace ruv_owners
