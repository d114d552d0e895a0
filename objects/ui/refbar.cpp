// The "refbar" box: a class's documentation as collapsible sections of entries (or any
// dictionary of named categories handed to it), with a contains and a starts-with
// filter. A filter marks the entries it keeps; only marked entries are rows, and a
// section whose filter kept nothing has no header at all. The list itself is a toolkit
// component the editor makes through the box faces' table.
#include "objects/ui/refbar.h"

#include <cstring>
#include <string>

#include "kernel/objects/class_internal.h"
#include "objects/internals_util.h"
#include "objects/ui/uiboxes.h"
#include "objects/ui/uiface_boxes.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/classinfo.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/eventcontext.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

namespace {

using ruv::internals::as_method;

// Holds a list of named sections with their entries, builds it from a documentation or plain
// dictionary, and answers the list component's questions about rows. Filters do not remove
// anything: they set a mark on each entry and a count on each section, and row numbers count
// marked entries only. The component is made when a patcher view arrives, is told to update after
// a filter runs, and comes back through the free functions at the end for texts, selection and
// opening. Longer documentation for an entry is loaded only when its row text is asked for.
constexpr size_t kFilterChars = 63;

struct t_refbar {
    jbox b;
    void *watch;  // on the component of the most recent view
    char contains[kFilterChars + 1];
    char startswith[kFilterChars + 1];
    symbol *selectedname;
    symbol *fontname;
    double scrollpos;
    symbol *objectname;
    symbol *classnamespace;
    // Held by pointer because the box comes from object_alloc, which runs no C++ constructors.
    // refbar_new makes the vector and refbar_free deletes it.
    std::vector<RefbarCategory> *categories;
    // The category key and the entry name of the last selected row, in that order; both start as
    // empty symbols.
    atom selecteditem[2];
};

ruvclass *g_class = nullptr;

symbol *S(const char *s)
{
    return gensym(s);
}

bool nonempty(symbol *s)
{
    return s && s->name && *s->name;
}

t_refbar *as_refbar(object *box)
{
    // Gives null for no box, a freed one or one of another class, so the public functions can take
    // any object. The freed test comes before the class name is asked for.
    if (!box || !g_class || object_isnogood(box) || object_classname(box) != S("refbar")) return nullptr;
    return reinterpret_cast<t_refbar *>(box);
}

void release(t_refbar *x)
{
    if (!x->categories) return;
    for (RefbarCategory &c : *x->categories)
        for (RefbarEntry &e : c.entries)
            if (e.information) object_free(e.information);
    x->categories->clear();
}

// A digest worth showing: the documentation's placeholders count as none.
symbol *real_digest(symbol *s)
{
    if (!nonempty(s) || !std::strcmp(s->name, "TEXT HERE") || !std::strcmp(s->name, "TEXT_HERE"))
        return nullptr;
    return s;
}

void read_docinfo(RefbarEntry &e, dictionary *entries)
{
    object *info = nullptr;
    // An entry with no dictionary of its own is still listed, with just its name.
    if (dictionary_getdictionary(entries, e.name, &info) != RUV_ERR_NONE || !info) return;
    auto *d = reinterpret_cast<dictionary *>(info);
    symbol *s = nullptr;
    if (dictionary_getsym(d, S("displayname"), &s) == RUV_ERR_NONE && nonempty(s)) e.displayname = s;
    s = nullptr;
    if (dictionary_getsym(d, S("digest"), &s) == RUV_ERR_NONE) e.digest = real_digest(s);
}

void add_entries(t_refbar *x, RefbarCategory &c, dictionary *entries, symbol *kind)
{
    long count = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys(entries, &count, &keys) != RUV_ERR_NONE) return;
    for (long i = 0; i < count; ++i) {
        // The placeholder argument name is not a real entry and gets no row.
        if (keys[i] == S("OBJARG_NAME")) continue;
        RefbarEntry e;
        e.name = keys[i];
        e.name_space = x->classnamespace;
        e.kind = kind;
        read_docinfo(e, entries);
        c.entries.push_back(e);
    }
    dictionary_freekeys(entries, count, keys);
}

dictionary *subdictionary(dictionary *d, symbol *key)
{
    object *sub = nullptr;
    if (!d || dictionary_getdictionary(d, key, &sub) != RUV_ERR_NONE) return nullptr;
    return reinterpret_cast<dictionary *>(sub);
}

RefbarCategory &new_category(t_refbar *x, symbol *key, symbol *label)
{
    RefbarCategory c;
    c.key = key;
    c.label = label;
    x->categories->push_back(std::move(c));
    // The reference points into the vector and goes stale at the next push_back, so callers finish
    // filling one section before they make another.
    return x->categories->back();
}

symbol *kind_of_key(symbol *key)
{
    if (key == S("attributes")) return S("attribute");
    if (key == S("methods")) return S("message");
    if (key == S("objargs")) return S("argument");
    // Other sections, such as inlets or tags, have no kind, and open_entry does nothing for their
    // rows.
    return nullptr;
}

void build_category(t_refbar *x, dictionary *d, symbol *key, symbol *label)
{
    // The section is made even when the dictionary lacks the key, so a documented class gets the
    // same nine sections in the same order. An empty one is hidden by its count of 0.
    RefbarCategory &c = new_category(x, key, label);
    if (dictionary *entries = subdictionary(d, key)) add_entries(x, c, entries, kind_of_key(key));
}

// The related documents come in groups, one per document kind; the kind is the group's key.
void build_category_seealso(t_refbar *x, dictionary *d, symbol *key, symbol *label)
{
    RefbarCategory &c = new_category(x, key, label);
    dictionary *groups = subdictionary(d, key);
    if (!groups) return;
    long count = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys(groups, &count, &keys) != RUV_ERR_NONE) return;
    // Each group's key becomes the kind of its entries, which is how open_entry later tells a
    // "tutorial" from an "object".
    for (long i = 0; i < count; ++i)
        if (dictionary *group = subdictionary(groups, keys[i])) add_entries(x, c, group, keys[i]);
    dictionary_freekeys(groups, count, keys);
}

void build_documentation(t_refbar *x, dictionary *d)
{
    const std::pair<const char *, const char *> plain_before[] = {
        {"inlets", "Inlets"},    {"outlets", "Outlets"},       {"objargs", "Arguments"},
        {"methods", "Messages"}, {"attributes", "Attributes"}, {"examples", "Examples"}};
    for (const auto &[key, label] : plain_before) build_category(x, d, S(key), gensym_tr(label));
    build_category_seealso(x, d, S("seealsos"), gensym_tr("See Also"));
    build_category(x, d, S("tags"), gensym_tr("Tags"));
    build_category(x, d, S("constructors"), gensym_tr("Constructors"));
}

void *component(t_refbar *x)
{
    // Null while no view has a component, so callers test it before using the faces' table.
    return ui_box_component(x->watch);
}

bool contains(const RefbarEntry &e, const char *text)
{
    if (!*text) return true;
    if (std::strstr(e.name->name, text)) return true;
    // The digest counts as well: "gain" keeps an entry named "level" whose digest mentions gain.
    // Letter case matters, and a digest not loaded yet cannot match.
    return e.digest && std::strstr(e.digest->name, text);
}

bool startswith(const RefbarEntry &e, const char *text)
{
    return !*text || !std::strncmp(e.name->name, text, std::strlen(text));
}

void apply_filter(t_refbar *x, bool (*test)(const RefbarEntry &, const char *), const char *text)
{
    for (RefbarCategory &c : *x->categories) {
        long kept = 0;
        for (RefbarEntry &e : c.entries) {
            // Each run overwrites the marks of the one before, so the two filters do not add up:
            // the rows shown are those of the filter applied last.
            e.marked = test(e, text);
            kept += e.marked;
        }
        // Stores the number of kept entries, not just yes or no; 0 is what takes the header away.
        c.visible = kept;
    }
    if (void *c = component(x); c && ui_box_faces().refbar_update) ui_box_faces().refbar_update(c);
}

void set_filter_text(char *field, symbol *s)
{
    // Longer text is cut to 63 characters, and no symbol counts as empty text, which keeps every
    // entry.
    std::snprintf(field, kFilterChars + 1, "%s", s && s->name ? s->name : "");
}

void refbar_filter_contains(t_refbar *x, symbol *s)
{
    set_filter_text(x->contains, s);
    apply_filter(x, contains, x->contains);
}

void refbar_filter_startswith(t_refbar *x, symbol *s)
{
    set_filter_text(x->startswith, s);
    apply_filter(x, startswith, x->startswith);
}

void refbar_dictionary_categories(t_refbar *x, dictionary *d)
{
    // The old list goes first, so passing no dictionary simply empties the box.
    release(x);
    if (!d) return;
    long count = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys(d, &count, &keys) != RUV_ERR_NONE) return;
    for (long i = 0; i < count; ++i) {
        build_category(x, d, keys[i], gensym_tr(keys[i]->name));
        // A plain dictionary's keys say nothing about kind, so its entries are all treated as
        // objects and open a help file when opened. back() is the section build_category has just
        // added.
        for (RefbarEntry &e : x->categories->back().entries) e.kind = S("object");
    }
    dictionary_freekeys(d, count, keys);
}

void refbar_getcategories(t_refbar *x, long *count, symbol ***keys)
{
    if (!count || !keys) return;
    *count = static_cast<long>(x->categories->size());
    *keys = *count ? static_cast<symbol **>(sysmem_newptr(sizeof(symbol *) * *count)) : nullptr;
    for (long i = 0; i < *count && *keys; ++i) (*keys)[i] = (*x->categories)[i].key;
}

void refbar_scrolltocategory(t_refbar *x, symbol *key)
{
    void *c = component(x);
    if (!c || !ui_box_faces().refbar_scrollto) return;
    for (size_t i = 0; i < x->categories->size(); ++i)
        if ((*x->categories)[i].key == key) {
            // The component is addressed by the section's place in the vector, hidden sections
            // included, and the first matching key wins.
            ui_box_faces().refbar_scrollto(c, static_cast<long>(i));
            return;
        }
}

void refbar_newpatcherview(t_refbar *x, object *view)
{
    const UiBoxFaces &faces = ui_box_faces();
    if (!view || !faces.refbar_new) return;
    ui_box_hand_over(&x->b.ob, view, faces.refbar_new(&x->b.ob), &x->watch);
    // An empty filter marks every entry and sets every section's count, so the new component
    // starts with the full list. It also clears an earlier starts-with text.
    refbar_filter_startswith(x, S(""));
}

void refbar_ignoreview(t_refbar *, object *) {}

void *refbar_new(symbol *, long argc, atom *argv)
{
    dictionary *d = object_dictionaryarg(argc, argv);
    if (!d) return nullptr;
    auto *x = static_cast<t_refbar *>(object_alloc(g_class));
    if (!x) return nullptr;
    // Made before jbox_new and the attributes, so the list exists for whatever runs from here on.
    x->categories = new std::vector<RefbarCategory>;
    if (jbox_new(&x->b, 0x43, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->b.inner_object = &x->b.ob;
    // Given before the saved attributes are read, so values in the dictionary win over these empty
    // ones.
    x->selectedname = S("");
    atom_setsym(x->selecteditem, S(""));
    atom_setsym(x->selecteditem + 1, S(""));
    attr_dictionary_process(x, d);
    if (!nonempty(x->classnamespace)) x->classnamespace = S("box");
    // Read only after attr_dictionary_process, which is what fills in the class name and its
    // namespace from the box's dictionary.
    if (nonempty(x->objectname))
        if (dictionary *doc =
                object_refpage_get_class_info_fromclassname_ex(x->classnamespace, x->objectname)) {
            build_documentation(x, doc);
            // The documentation can go at once, because the entries keep symbols from it and no
            // pointers into its dictionaries.
            object_free(doc);
        }
    jbox_ready(&x->b);
    return x;
}

void refbar_free(t_refbar *x)
{
    // The watch is dropped first, while the box and the lists the component reads are still whole.
    ui_box_forget(&x->watch);
    jbox_free(&x->b);
    if (x->categories) {
        release(x);
        delete x->categories;
        x->categories = nullptr;
    }
}

void make_class()
{
    ruvclass *c = class_new("refbar", as_method(refbar_new), as_method(refbar_free), sizeof(t_refbar),
                            nullptr, atomtype_gimme, 0);
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    const std::pair<const char *, method> cant[] = {
        {"newpatcherview", as_method(refbar_newpatcherview)},
        {"freepatcherview", as_method(refbar_ignoreview)},
        {"patcherview_vis", as_method(refbar_ignoreview)},
        {"patcherview_invis", as_method(refbar_ignoreview)},
        {"dictionary_categories", as_method(refbar_dictionary_categories)},
        {"getcategories", as_method(refbar_getcategories)},
        {"scrolltocategory", as_method(refbar_scrolltocategory)},
    };
    for (const auto &[name, fn] : cant) class_addmethod(c, fn, name, atomtype_cant, 0);
    class_addmethod(c, as_method(refbar_filter_contains), "perform_filter_contains", atomtype_defsym, 0);
    class_addmethod(c, as_method(refbar_filter_startswith), "perform_filter_startswith", atomtype_defsym, 0);
    class_attr_addattr_parse(c, "patching_rect", "default", gensym("float64"), 0, "0. 0. 100. 100.");
    class_addattr(
        c, attr_offset_new("fontname", S("symbol"), 0, nullptr, nullptr, offsetof(t_refbar, fontname)));
    class_addattr(c, attr_offset_new("selectedname", S("symbol"), 0, nullptr, nullptr,
                                     offsetof(t_refbar, selectedname)));
    class_addattr(c, attr_offset_array_new("selecteditem", S("atom"), 2, 0, nullptr, nullptr, 0,
                                           offsetof(t_refbar, selecteditem)));
    class_addattr(
        c, attr_offset_new("scrollpos", S("float64"), 0, nullptr, nullptr, offsetof(t_refbar, scrollpos)));
    class_addattr(
        c, attr_offset_new("objectname", S("symbol"), 0, nullptr, nullptr, offsetof(t_refbar, objectname)));
    class_addattr(c, attr_offset_new("classnamespace", S("symbol"), 0, nullptr, nullptr,
                                     offsetof(t_refbar, classnamespace)));
    class_register(gensym("box"), c);
    g_class = c;
}

void open_entry(RefbarEntry &e)
{
    object *app = static_cast<object *>(S("ruv")->thing);
    if (e.kind == S("tutorial") || e.kind == S("vignette") || e.kind == S("topic")) {
        char name[512 + 16];
        // The name is cut to 511 characters; with an ending of 11 and the closing null that makes
        // 523, within the 528 of the buffer. Vignettes and topics share one ending.
        std::snprintf(name, sizeof name, "%.511s%s", e.name->name,
                      e.kind == S("tutorial") ? ".ruvtut.xml" : ".ruvvig.xml");
        if (!app || object_isnogood(app)) return;
        atom a;
        atom_setsym(&a, S(name));
        object_method_typed(app, S("showdoc"), 1, &a, nullptr);
    } else if (e.kind == S("object")) {
        // The shown name is preferred for finding the help file, with the key as the fallback.
        symbol *name = e.displayname ? e.displayname : e.name;
        eventcontext_begin(12, 0, nullptr, nullptr);
        classname_openhelp(name->name);
        eventcontext_end();
    }
}

}  // namespace

std::vector<RefbarCategory> *refbar_categories(object *box)
{
    t_refbar *x = as_refbar(box);
    // Hands out the box's own vector, not a copy: it goes away with the box, and
    // "dictionary_categories" replaces what is in it.
    return x ? x->categories : nullptr;
}

RefbarEntry *refbar_row(RefbarCategory *category, long row)
{
    if (!category || row < 0) return nullptr;
    for (RefbarEntry &e : category->entries)
        if (e.marked && row-- == 0) return &e;
    return nullptr;
}

void refbar_rowtext(RefbarEntry *e, const char **title, const char **detail)
{
    *title = *detail = "";
    if (!e) return;
    if (e->kind == S("vignette") || e->kind == S("tutorial") || e->kind == S("topic")) {
        *title = (e->digest ? e->digest : e->displayname ? e->displayname : e->name)->name;
        return;
    }
    // Class documentation is looked up the first time such a row is shown. A dictionary that is
    // found stays with the entry, so later calls skip the lookup even if it held no usable digest.
    if (!e->digest && !e->information) {
        symbol *space = e->name_space ? e->name_space : S("box");
        if (dictionary *d = object_refpage_get_class_info_fromclassname_ex(space, e->name)) {
            symbol *s = nullptr;
            if (dictionary_getsym(d, S("digest"), &s) == RUV_ERR_NONE) e->digest = real_digest(s);
            e->information = d;
        }
    }
    *title = (e->displayname ? e->displayname : e->name)->name;
    // Both texts belong to symbols, so the caller neither frees them nor has to copy them.
    if (e->digest) *detail = e->digest->name;
}

void refbar_rowselected(object *box, RefbarCategory *category, long row)
{
    t_refbar *x = as_refbar(box);
    RefbarEntry *e = refbar_row(category, row);
    // A row that was found also proves that category is not null, which the lines below rely on.
    if (!x || !e) return;
    // Written through the attributes, not straight to the fields. Choosing "bang" among the
    // methods gives selectedname "bang" and selecteditem "methods" "bang".
    object_attr_setsym(x, S("selectedname"), e->name);
    atom item[2];
    atom_setsym(item, category->key);
    atom_setsym(item + 1, e->name);
    object_attr_setvalueof(x, S("selecteditem"), 2, item);
}

void refbar_rowopened(object *box, RefbarCategory *category, long row)
{
    RefbarEntry *e = refbar_row(category, row);
    if (!as_refbar(box) || !e) return;
    // Entries from a namespace other than "box" can be selected but do not open anything.
    if (!e->name_space || e->name_space == S("box")) open_entry(*e);
}

void refbar_initclass(void)
{
    DeferredMaker making(refbar_initclass);
    if (making.first()) make_class();
}
