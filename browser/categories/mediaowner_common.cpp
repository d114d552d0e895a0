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

namespace {

void add_attr(ruvclass *c, const char *name, const char *type, long offset)
{
    class_addattr(c, attr_offset_new(name, gensym(type), 0, nullptr, nullptr, offset));
}

}  // namespace

void add_untyped(ruvclass *c, std::initializer_list<UntypedMethod> methods)
{
    for (const UntypedMethod &m : methods) class_addmethod(c, m.m, m.name, atomtype_cant, 0);
}

void register_owner(ruvclass *c, const char *registration, method creator, const char *option,
                    const char *option_label, char *flag)
{
    class_register(gensym("nobox"), c);
    if (option && flag) preferences_defineoption(option, option_label, "interface", flag, nullptr, 1);
    categoryowner_register(gensym(registration), creator);
}

void set_attrs(OwnerAttrs &a, long rowheight, long detailsheight, const char *label, const char *description,
               const char *omnistring, const char *kind, symbol *results_classname, char multiselect)
{
    a.rowheight = rowheight;
    a.detailsheight = detailsheight;
    a.label = gensym_tr(label);
    a.description = gensym_tr(description);
    a.omnistring = gensym(omnistring);
    a.prefix = gensym("");
    a.kind = gensym(kind);
    a.results_classname = results_classname;
    a.multiselect = multiselect;
}

void declare_attrs(ruvclass *c, long offset, bool detailsheight, bool results_classname)
{
    const auto at = [offset](size_t field) { return offset + static_cast<long>(field); };
    add_attr(c, "rowheight", "long", at(offsetof(OwnerAttrs, rowheight)));
    if (detailsheight) add_attr(c, "detailsheight", "long", at(offsetof(OwnerAttrs, detailsheight)));
    add_attr(c, "label", "symbol", at(offsetof(OwnerAttrs, label)));
    add_attr(c, "description", "symbol", at(offsetof(OwnerAttrs, description)));
    add_attr(c, "omnistring", "symbol", at(offsetof(OwnerAttrs, omnistring)));
    add_attr(c, "prefix", "symbol", at(offsetof(OwnerAttrs, prefix)));
    add_attr(c, "kind", "symbol", at(offsetof(OwnerAttrs, kind)));
    if (results_classname)
        add_attr(c, "results_classname", "symbol", at(offsetof(OwnerAttrs, results_classname)));
    add_attr(c, "multiselect", "char", at(offsetof(OwnerAttrs, multiselect)));
}

dictionary *tabs_dictionary(const std::vector<dictionary *> &tabs)
{
    std::vector<atom> av(tabs.size());
    for (size_t i = 0; i < tabs.size(); ++i) atom_setobj(&av[i], tabs[i]);
    atomarray *array = atomarray_new(static_cast<long>(av.size()), av.data());
    atomarray_flags(array, ATOMARRAY_FLAG_FREECHILDREN);
    dictionary *d = dictionary_new();
    dictionary_appendatomarray(d, gensym("tabs"), reinterpret_cast<object *>(array));
    dictionary_appendlong(d, gensym("defaultvalue"), 0);
    return d;
}

dictionary *label_tab(symbol *label)
{
    dictionary *d = dictionary_new();
    dictionary_appendsym(d, gensym("label"), label);
    return d;
}

dictionary *category_extra(symbol *category)
{
    dictionary *d = dictionary_new();
    if (category) dictionary_appendsym(d, gensym("category"), category);
    return d;
}

symbol *extra_category(dictionary *extra)
{
    symbol *s = nullptr;
    if (!extra || dictionary_getsym(extra, gensym("category"), &s) != 0 || !s || !*s->name) return nullptr;
    return s;
}

std::string name_stem(const char *filename)
{
    const std::string name = filename ? filename : "";
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string markup_escaped(const char *text)
{
    std::string out;
    for (const char *p = text ? text : ""; *p; ++p) {
        switch (*p) {
            case '&':
                out += "&#38;";
                break;
            case '<':
                out += "&#60;";
                break;
            case '>':
                out += "&#62;";
                break;
            default:
                out += *p;
        }
    }
    return out;
}

symbol *simplepref_sym(const char *key, const char *fallback)
{
    symbol *s = nullptr;
    dictionary *prefs = simpleprefs_dictionary();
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
    browser = to;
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
        object_detach_byptr(owner, radio);
        object_free(radio);
    }
    if (label) object_free(label);
    radio = label = nullptr;
}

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
    if (!list || i < 0 || i >= linklist_getsize(list) || i >= kMaxCollectionTabs) return nullptr;
    return static_cast<symbol *>(linklist_getindex(list, i));
}

}  // namespace

char *CollectionTabs::basequery(long n, const char *format, std::string &sql) const
{
    if (done || n < 0 || n > 1) return nullptr;
    sql = fill(format, {factory_condition(n)});
    return sql.data();
}

void CollectionTabs::baseresult(object *owner, long n, const char *filename)
{
    linklist *&list = n == 0 ? without : with;
    if (!list) list = linklist_new();
    if (filename) categoryowner_testcollectionmembership(owner, gensym(filename), list);
}

void CollectionTabs::finalize()
{
    done = true;
    closed = false;
    if (!without) without = linklist_new();
    if (!with) with = linklist_new();
    categoryowner_sortcollectionlist(without);
    categoryowner_sortcollectionlist(with);
}

dictionary *CollectionTabs::filtertab(bool include) const
{
    std::vector<dictionary *> tabs{label_tab(gensym_tr("All"))};
    linklist *list = include ? with : without;
    for (long i = 0; symbol *name = nth_collection(list, i); ++i) tabs.push_back(label_tab(name));
    return tabs_dictionary(tabs);
}

dictionary *CollectionTabs::ouc(bool include, long tab) const
{
    symbol *name = tab > 0 ? nth_collection(include ? with : without, tab - 1) : nullptr;
    return category_extra(name);
}

void CollectionTabs::drop()
{
    if (!done) return;
    for (linklist *&list : {std::ref(without), std::ref(with)}) {
        if (list) linklist_chuck(list);
        list = linklist_new();
    }
    done = false;
}

void CollectionTabs::notify(object *owner, symbol *message, object *sender, void *data)
{
    if (!categoryowner_handlecollectionnotify(owner, sender, message, data)) return;
    if (closed)
        drop();
    else
        changed = true;
}

void CollectionTabs::close()
{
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
    if (fieldcount > 0 && fields) x->co->tabs.baseresult(&x->ob, n, fields[0]);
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
    x->co->sql = fill(x->co->query_format, {search_condition(text), factory_condition(x->co->include)});
    *sql = x->co->sql.data();
}

void co_makedetails(Owner *x, dictionary *entry, char **text, char *mustfree)
{
    symbol *filename = nullptr;
    dictionary_getsym(entry, gensym("filename"), &filename);
    std::string &d = x->co->details;
    d = "<b>" + markup_escaped(filename ? filename->name : "") + "</b> ";
    object *meta = nullptr;
    const char *path = nullptr;
    if (dictionary_getdictionary(entry, gensym("metadata"), &meta) == 0 && meta &&
        dictionary_getstring(reinterpret_cast<dictionary *>(meta), gensym("path"), &path) == 0 && path)
        d += "<br />" + markup_escaped(path);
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
    if (area) x->co->option.layout(&x->ob, browser, patcher, *area, x->co->include);
}

}  // namespace

void collectionowner_notify(CollectionOwnerObject *x, symbol *, symbol *message, object *sender, void *data)
{
    CollectionOwner &co = *x->co;
    bool value = false;
    if (message == gensym("modified") && co.option.read(sender, &value)) {
        co.include = value;
        if (co.include_global) *co.include_global = value ? 1 : 0;
        if (co.option.browser) {
            object_method(co.option.browser, gensym("updatefiltertabs"));
            object_method(co.option.browser, gensym("sendquery"));
        }
        return;
    }
    co.tabs.notify(&x->ob, message, sender, data);
}

namespace {

void co_close(Owner *x)
{
    CollectionOwner &co = *x->co;
    if (co.before_close) co.before_close(&x->ob);
    co.tabs.close();
    simplepref_setsym(co.resultsclass_key, x->a.results_classname);
    co.option.drop(&x->ob);
}

void co_nopreview(Owner *, object *, void **out)
{
    *out = nullptr;
}

}  // namespace

void collectionowner_init(CollectionOwnerObject *x, CollectionOwner *co, const char *label,
                          const char *description, const char *omnistring, const char *kind,
                          const char *resultsclass_default, char multiselect)
{
    x->co = co;
    set_attrs(x->a, 20, 60, label, description, omnistring, kind,
              simplepref_sym(co->resultsclass_key, resultsclass_default), multiselect);
    co->include = co->include_global ? *co->include_global != 0 : true;
    if (object *manager = static_cast<object *>(gensym("##collectionmanager##")->thing))
        object_attach_byptr(&x->ob, manager);
}

void collectionowner_addmethods(ruvclass *c)
{
    declare_attrs(c, offsetof(CollectionOwnerObject, a), true, true);
    add_untyped(c, {{"basequery", as_method(co_basequery)},
                    {"baseresult", as_method(co_baseresult)},
                    {"finalize", as_method(co_finalize)},
                    {"filtertab", as_method(co_filtertab)},
                    {"ouc_dictionary", as_method(co_ouc)},
                    {"query", as_method(co_query)},
                    {"makedetails", as_method(co_makedetails)},
                    {"viewcontrol", as_method(co_viewcontrol)},
                    {"option_layout", as_method(co_option_layout)},
                    {"close", as_method(co_close)},
                    {"createpreviewcomponent", as_method(co_nopreview)}});
}

void collectionowner_keep(CollectionOwnerObject *x, char **fields, char **displayname, dictionary **metadata)
{
    x->co->display = name_stem(fields[0]);
    *displayname = x->co->display.data();
    dictionary *meta = dictionary_new();
    dictionary_appendstring(meta, gensym("path"), fields[1] ? fields[1] : "");
    *metadata = meta;
}

}  // namespace ruv_owners
