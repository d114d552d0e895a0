// The dictionary form of a patcher: writing the patcher dictionary with its keys in
// their fixed order (each optional key only when it differs from what a reader
// assumes), reading it back into a patcher, and pasting the boxes and cords of a
// dictionary into a patcher. "#PD" is bound to the dictionary being read.
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "kernel/containers/dictionary_internal.h"
#include "kernel/messaging/connections.h"
#include "kernel/text/json_reader_internal.h"
#include "kernel/text/json_writer_stream.h"
#include "patcher/boxes/jbox_internal.h"
#include "patcher/boxes/jpatchline_internal.h"
#include "patcher/document/jpatcher_hooks.h"
#include "patcher/document/jpatcher_internal.h"
#include "patcher/document/patcher_args.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/attr.h"
#include "ruv/boxstyle.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jboxgroup.h"
#include "ruv/jpatcher_dependencies.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/json.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/patcher_context.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

jpatcher *g_jpatcher_savebegin = nullptr;
uint64_t g_jpatcher_savepass = 0;

dictionary *jbox_savedform(object *box)
{
    // Room for a plain object box's keys at once: grown key by key, each box's form
    // took three blocks and a second index.
    dictionary *inner = dictionary_new_hashsize(8);
    if (!inner) return nullptr;
    if (zgetfn(box, jp_syms().appendtodictionary))
        object_method(box, jp_syms().appendtodictionary, inner);
    else
        jbox_appendtodictionary(reinterpret_cast<jbox *>(box), inner);
    return inner;
}

namespace {

symbol *S(const char *t)
{
    return gensym(t);
}

void append_doubles(dictionary *d, const char *key, const double *v, long n)
{
    atom av[4];
    for (long i = 0; i < n; ++i) atom_setfloat(av + i, v[i]);
    dictionary_appendatoms(d, S(key), n, av);
}

void append_object_array(dictionary *d, symbol *key, std::vector<atom> &items)
{
    atomarray *a = atomarray_new(static_cast<long>(items.size()), items.empty() ? nullptr : items.data());
    if (!a) {
        for (atom &it : items) object_free(atom_getobj(&it));
        return;
    }
    atomarray_flags(a, ATOMARRAY_FLAG_FREECHILDREN);
    dictionary_appendatomarray(d, key, reinterpret_cast<object *>(a));
}

// One {"box": {...}} entry: what the box writes when asked "appendtodictionary".
dictionary *box_entry(object *box)
{
    dictionary *inner = jbox_savedform(box);
    if (!inner) return nullptr;
    dictionary *entry = dictionary_new();
    if (!entry) {
        object_free(inner);
        return nullptr;
    }
    dictionary_appenddictionary(entry, jp_syms().box, reinterpret_cast<object *>(inner));
    return entry;
}

dictionary *line_savedform(object *line)
{
    dictionary *inner = dictionary_new();
    if (inner) object_method(line, jp_syms().appendtodictionary, inner);
    return inner;
}

dictionary *line_entry(object *line)
{
    dictionary *inner = line_savedform(line);
    if (!inner) return nullptr;
    dictionary *entry = dictionary_new();
    if (!entry) {
        object_free(inner);
        return nullptr;
    }
    dictionary_appenddictionary(entry, jp_syms().patchline, reinterpret_cast<object *>(inner));
    return entry;
}

// A save's boxes and cords of the patcher it began at, written to the text one entry at
// a time (each entry made, written and freed before the next is made) instead of all
// being held in the dictionary form at once: for large patchers most of the cost of a
// save was making, walking and freeing that form, in memory long out of the caches.
struct DeferredEntries {
    ObjectList items;
    size_t next = 0;
    bool lines = false;
    atomarray *placeholder = nullptr;
};

struct DeferredSave {
    jpatcher *patcher = nullptr;
    DeferredEntries boxes, lines;
};

DeferredSave *g_deferred = nullptr;  // while the saved form of a deferring save is made

void prefetch_lines(const void *p, int lines)
{
    if (!p) return;
    const char *c = static_cast<const char *>(p);
    for (int line = 0; line < lines; ++line) __builtin_prefetch(c + 64 * line);
}

// In a large patcher the records an entry reads are long out of the caches, and each
// entry's work is too long for the processor to reach the next entry's records by
// itself: they are asked for a few entries ahead, and what they point at (read from
// records asked for before) two entries ahead. Only the patcher's own live boxes and
// cords are read.
void prefetch_ahead(const DeferredEntries &e)
{
    const size_t n = e.items.size();
    if (e.next + 4 < n) prefetch_lines(e.items[e.next + 4], e.lines ? 8 : 6);
    if (e.next + 2 >= n) return;
    if (e.lines) {
        const auto *l = reinterpret_cast<const _jpatchline *>(e.items[e.next + 2]);
        prefetch_lines(l->box1, 2);
        prefetch_lines(l->box2, 2);
        prefetch_lines(l->o, 2);
    } else {
        const auto *b = reinterpret_cast<const jbox *>(e.items[e.next + 2]);
        prefetch_lines(b->inner_object, 2);
        prefetch_lines(b->obex, 2);
    }
}

// The saved form of the next box or cord; the writer puts it under its key.
object *next_entry(void *arg)
{
    auto *e = static_cast<DeferredEntries *>(arg);
    prefetch_ahead(*e);
    while (e->next < e->items.size()) {
        object *item = e->items[e->next++];
        if (e->lines ? !jpatchline_valid(item) : !jbox_valid(item)) continue;
        if (dictionary *form = e->lines ? line_savedform(item) : jbox_savedform(item))
            return reinterpret_cast<object *>(form);
    }
    return nullptr;
}

void entry_written(void *, object *entry)
{
    object_free(entry);
}

// Room for the text at once: a plain box takes about 250 bytes of it, a cord 130.
long text_estimate(const DeferredSave &s)
{
    const auto count = [](const DeferredEntries &e) {
        return static_cast<long>(std::min<size_t>(e.items.size(), size_t{1} << 20));
    };
    return 4096 + 256 * count(s.boxes) + 128 * count(s.lines);
}

// Appends an empty array that the writer fills from the entries when the patcher is
// the one the deferring save began at; false otherwise.
bool defer_entries(jpatcher *x, dictionary *d, symbol *key, const ObjectList &oldest_first, bool lines)
{
    if (!g_deferred || g_deferred->patcher != x) return false;
    DeferredEntries &e = lines ? g_deferred->lines : g_deferred->boxes;
    if (e.placeholder) return false;  // written once per save
    atomarray *a = atomarray_new(0, nullptr);
    if (!a) return false;
    e.items = oldest_first;
    e.lines = lines;
    e.placeholder = a;
    dictionary_appendatomarray(d, key, reinterpret_cast<object *>(a));
    return true;
}

void append_boxes(jpatcher *x, dictionary *d, const ObjectList &oldest_first)
{
    if (defer_entries(x, d, jp_syms().boxes, oldest_first, false)) return;
    std::vector<atom> items;
    items.reserve(oldest_first.size());
    for (object *box : oldest_first) {
        if (!jbox_valid(box)) continue;
        if (dictionary *e = box_entry(box)) {
            atom a;
            atom_setobj(&a, e);
            items.push_back(a);
        }
    }
    (void)x;
    append_object_array(d, jp_syms().boxes, items);
}

// Cords are written in the order they were made, which is the order a reader makes
// them in again: a document opened and saved unchanged keeps its bytes.
void append_lines(jpatcher *x, dictionary *d, const ObjectList &oldest_first)
{
    if (defer_entries(x, d, jp_syms().lines, oldest_first, true)) return;
    std::vector<atom> items;
    items.reserve(oldest_first.size());
    for (object *line : oldest_first) {
        if (!jpatchline_valid(line)) continue;
        if (dictionary *e = line_entry(line)) {
            atom a;
            atom_setobj(&a, e);
            items.push_back(a);
        }
    }
    append_object_array(d, jp_syms().lines, items);
}

// Compiled externals used anywhere in the patcher (boxes of "box"-namespace
// subpatchers included), each once, in the order first met.
void collect_externals(jpatcher *x, std::vector<ruvclass *> &found, std::set<ruvclass *> &seen, int depth)
{
    static symbol *factory = S("q31factoryexternal");
    static symbol *exclude = S("q31excludefromcollectives");
    static symbol *yes = S("yes");
    if (depth > 10000) return;
    for (object *box : newest_first(x->boxes)) {
        if (!jbox_valid(box)) continue;
        object *o = jbox_getobject(reinterpret_cast<jbox *>(box));
        for (object *item : {box, o}) {
            if (!item || object_isnogood(item)) continue;
            ruvclass *c = object_class(item);
            if (!c || seen.count(c) || !class_isexternal(c)) continue;
            seen.insert(c);
            if (class_getproperty(c, factory) == yes || class_getproperty(c, exclude) == yes) continue;
            found.push_back(c);
        }
        if (!o || object_isnogood(o)) continue;
        long index = 0;
        while (jpatcher *sub = object_subpatcher(o, &index, nullptr))
            if (sub->classnamespace == jp_syms().box) collect_externals(sub, found, seen, depth + 1);
    }
}

void append_dependency_cache(jpatcher *x, dictionary *d)
{
    std::vector<atom> items;
    jpatcher_dependencycache_entries(x, items);
    if (x->classnamespace == jp_syms().box) {
        std::vector<ruvclass *> classes;
        std::set<ruvclass *> seen;
        collect_externals(x, classes, seen, 0);
        for (ruvclass *c : classes) {
            dictionary *e = dictionary_new();
            if (!e) continue;
            std::string name = std::string(c->filename ? c->filename->name : c->name->name) + BUNDLE_SUFFIX;
            dictionary_appendsym(e, S("name"), gensym(name.c_str()));
            dictionary_appendsym(e, S("type"), S("iLaX"));
            atom a;
            atom_setobj(&a, e);
            items.push_back(a);
        }
    }
    append_object_array(d, jp_syms().dependency_cache, items);
}

bool openrect_origin_zero(const jpatcher *x)
{
    return x->openrect[0] == 0 && x->openrect[1] == 0;
}

bool openrect_size_zero(const jpatcher *x)
{
    return x->openrect[2] == 0 && x->openrect[3] == 0;
}

bool should_write_visible(jpatcher *x)
{
    static symbol *displaycontaining = S("displaycontainingview");
    if (!x->box || x == g_jpatcher_savebegin || jpatcher_visibleviewcount(x) < 1) return false;
    if (!zgetfn(x->box, displaycontaining)) return true;
    return object_method(x->box, displaycontaining) == nullptr;
}

// The parameters of the patcher's tree, written by its hub when it has one (a hub
// is looked up, never made, by saving).
void append_parameters(jpatcher *x, dictionary *p)
{
    object *hub = nullptr;
    if (object_obex_lookup(x, gensym("_parameter_hub"), &hub) != RUV_ERR_NONE || !hub || object_isnogood(hub))
        return;
    object_method(hub, gensym("appendtodictionary"), p);
}

// A hub holder's saved parameters reach its hub before the boxes are made, so that
// each box's parameter claims its names and order; the abstraction's arguments stand
// in for its placeholders.
void restore_parameters(jpatcher *x, dictionary *d)
{
    object *saved = nullptr;
    auto hub_for = patcher_hooks().parameter_hub;
    if (!hub_for || dictionary_getdictionary(d, gensym("parameters"), &saved) != RUV_ERR_NONE || !saved)
        return;
    if (jpatcher_get_hubholder(x) != x) return;
    dictionary *copy = dictionary_clone(reinterpret_cast<dictionary *>(saved));
    if (!copy) return;
    long n = 0;
    symbol **keys = nullptr;
    if (patcher_args_bound() && dictionary_getkeys_ordered(copy, &n, &keys) == RUV_ERR_NONE && keys) {
        for (long i = 0; i < n; ++i) {
            long ac = 0;
            atom *av = nullptr;
            if (dictionary_entryisdictionary(copy, keys[i]) ||
                dictionary_getatoms(copy, keys[i], &ac, &av) != RUV_ERR_NONE || ac <= 0)
                continue;
            std::vector<atom> replaced(av, av + ac);
            patcher_args_replace(ac, replaced.data());
            dictionary_deleteentry(copy, keys[i]);
            dictionary_appendatoms(copy, keys[i], ac, replaced.data());
        }
        dictionary_freekeys(copy, n, keys);
    }
    if (object *hub = hub_for(reinterpret_cast<object *>(x), 1))
        object_method(hub, gensym("restorefromdictionary"), copy);
    object_free(copy);
}

// Without its boxes, cords, snapshots and dependency cache: the patcher's own keys.
enum class Form { Whole, OwnKeys };

void fill_patcher_dictionary(jpatcher *x, dictionary *p, Form form = Form::Whole)
{
    const JpSyms &s = jp_syms();
    dictionary_appendlong(p, s.fileversion, 1);
    jpatcher_appendappversiontodictionary(p);
    jpatcher_appendclassnamespacetodictionary(x, p);
    if (openrect_origin_zero(x) || openrect_size_zero(x)) {
        double r[4];
        if (object_attr_getdouble_array(x, s.rect, 4, r) != 4) std::memcpy(r, x->rect, sizeof r);
        append_doubles(p, "rect", r, 4);
    }
    if (!(openrect_origin_zero(x) && openrect_size_zero(x))) append_doubles(p, "openrect", x->openrect, 4);
    dictionary_appendlong(p, S("bglocked"), x->bglocked);
    dictionary_appendlong(p, S("openinpresentation"), x->openinpresentation);
    dictionary_appendfloat(p, S("default_fontsize"), x->fontsize);
    dictionary_appendlong(p, S("default_fontface"), x->fontface);
    dictionary_appendsym(p, S("default_fontname"), x->fontname ? x->fontname : s.empty);
    dictionary_appendlong(p, S("gridonopen"), x->gridonopen ? 2 : 1);
    append_doubles(p, "gridsize", x->gridsize, 2);
    dictionary_appendlong(p, S("gridsnaponopen"), x->gridsnaponopen ? 2 : 1);
    dictionary_appendlong(p, S("objectsnaponopen"), x->objectsnaponopen);
    dictionary_appendlong(p, S("statusbarvisible"), x->statusbarvisible);
    dictionary_appendlong(p, S("toolbarvisible"), x->toolbarvisible);
    dictionary_appendlong(p, S("lefttoolbarpinned"), x->lefttoolbarpinned);
    dictionary_appendlong(p, S("toptoolbarpinned"), x->toptoolbarpinned);
    dictionary_appendlong(p, S("righttoolbarpinned"), x->righttoolbarpinned);
    dictionary_appendlong(p, S("bottomtoolbarpinned"), x->bottomtoolbarpinned);
    dictionary_appendlong(p, S("toolbars_unpinned_last_save"), x->toolbars_unpinned_last_save);
    dictionary_appendlong(p, S("tallnewobj"), x->tallnewobj);
    dictionary_appendlong(p, S("boxanimatetime"), x->boxanimatetime);
    if (object_attr_get(x, S("imprint")))
        dictionary_appendlong(p, S("imprint"), object_attr_getlong(x, S("imprint")));
    dictionary_appendlong(p, S("enablehscroll"), x->enablehscroll);
    dictionary_appendlong(p, S("enablevscroll"), x->enablevscroll);
    dictionary_appendfloat(p, S("devicewidth"), x->devicewidth);
    dictionary_appendsym(p, S("description"), x->description);
    dictionary_appendsym(p, S("digest"), x->digest);
    dictionary_appendsym(p, S("tags"), x->tags);
    if (object_attr_get(x, S("style")))
        dictionary_appendsym(p, S("style"), object_attr_getsym(x, S("style")));
    dictionary_appendsym(p, S("subpatcher_template"), x->subpatcher_template);
    jpatcher_appendstyles(x, p, nullptr);
    jpatcher_stylecolors_appendtodictionary(reinterpret_cast<object *>(x), p);
    if (!x->showrootpatcherontab) dictionary_appendlong(p, S("showrootpatcherontab"), 0);
    if (jpatcher_has_tabentry(x)) dictionary_appendlong(p, S("showontab"), jpatcher_showontab_flag(x));
    if (x->helpsidebarclosed) dictionary_appendlong(p, S("helpsidebarclosed"), 1);
    if (x->workspacedisabled) dictionary_appendlong(p, S("workspacedisabled"), 1);
    if (x->isolateaudio) dictionary_appendlong(p, S("isolateaudio"), 1);
    jpatcher_savedependencies(x, p);
    // A device document holds its project: there is no project document beside it.
    if (jpatcher_holdsvrvd(x))
        if (auto *project = static_cast<dictionary *>(object_method(x->project, S("serialize"))))
            dictionary_appenddictionary(p, S("project"), reinterpret_cast<object *>(project));
    if (x->globalpatchername && x->globalpatchername != s.empty)
        dictionary_appendsym(p, S("globalpatchername"), x->globalpatchername);
    if (x->defaultfocusbox && x->defaultfocusbox != s.empty)
        dictionary_appendsym(p, S("defaultfocusbox"), x->defaultfocusbox);
    if (x->title && x->title != s.empty) dictionary_appendsym(p, s.title, x->title);
    if (should_write_visible(x)) dictionary_appendlong(p, s.visible, 1);
    if (form == Form::Whole) {
        append_boxes(x, p, x->boxes ? *x->boxes : ObjectList());
        append_lines(x, p, x->lines ? *x->lines : ObjectList());
    }
    append_parameters(x, p);
    if (auto write = patcher_hooks().mapping_write; write && !jpatcher_getparentpatcher(x))
        write(reinterpret_cast<object *>(x), p);
    // Saving snapshots takes them as they stand: not while a document is read.
    if (auto save = patcher_hooks().snapshots_save; save && form == Form::Whole)
        save(reinterpret_cast<object *>(x), p);
    jboxgroup_appendtodictionary(x, p);
    jpatcher_toolbarmods_appendtodictionary(x, p);
    if (form == Form::Whole && !jpatcher_getparentpatcher(x)) append_dependency_cache(x, p);
    if (x->keptkeys) dictionary_copyunique(p, x->keptkeys);
}

// The keys of a patcher's entry that the patcher reads or writes itself (or those
// who save with it: its snapshots, mappings and parameters), whether or not it writes
// them back, other than its attributes'.
bool patcher_key(symbol *key)
{
    static const PeekKeys own{"fileversion",
                              "appversion",
                              "classnamespace",
                              "boxes",
                              "lines",
                              "dependency_cache",
                              "dependencies",
                              "parameters",
                              "undo",
                              "vol",
                              "filename",
                              "###box###",
                              "name",
                              "title",
                              "styles",
                              "boxgroups",
                              "toolbaradditions",
                              "toolbarexclusions",
                              "bgcolor",
                              "editing_bgcolor",
                              "default_fontname",
                              "default_fontface",
                              "default_fontsize",
                              "visible",
                              "#P",
                              "#PD",
                              "snapshot",
                              "autosave",
                              "parameter_map",
                              "default_bgcolor",
                              "project"};
    static const size_t fill = std::strlen("bgfillcolor_");
    return own.slot_of(key) >= 0 || std::strncmp(key->name, "bgfillcolor_", fill) == 0;
}

// The keys a snapshot list writes, which a patcher without one keeps as they were.
bool snapshot_key_kept(jpatcher *x, symbol *key)
{
    static symbol *const snapshot = gensym("snapshot"), *const autosave = gensym("autosave");
    return (key == snapshot || key == autosave) && !jpatcher_keeps_snapshotlist(x);
}

// Before the patcher reads its entry: a copy of the entry's keys that neither the
// patcher nor an attribute of it names, or null.
dictionary *patcher_unread_keys(jpatcher *x, dictionary *d)
{
    long n = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys(d, &n, &keys) != RUV_ERR_NONE) return nullptr;
    std::vector<symbol *> unread;
    for (long i = 0; i < n; ++i)
        if (keys[i] && (!patcher_key(keys[i]) || snapshot_key_kept(x, keys[i])) &&
            !object_attr_get(x, keys[i]))
            unread.push_back(keys[i]);
    if (keys) dictionary_freekeys(d, n, keys);
    return jbox_copy_of_keys(d, unread);
}

// Once it has read its entry, the patcher keeps those of them that it does not write
// itself (the keys of its parameters, mappings and snapshots, say); takes kept.
void keep_patcher_unread_keys(jpatcher *x, dictionary *kept)
{
    if (x->keptkeys) object_free(x->keptkeys);
    x->keptkeys = nullptr;
    if (!kept) return;
    if (dictionary *form = dictionary_new()) {
        fill_patcher_dictionary(x, form, Form::OwnKeys);
        jbox_drop_keys_written(kept, form);
        object_free(form);
    }
    if (!dictionary_getentrycount(kept)) {
        object_free(kept);
        return;
    }
    x->keptkeys = kept;
}

// Sets an attribute from the entry of the same (or another) name when present.
void apply(jpatcher *x, dictionary *d, const char *key, const char *attrname = nullptr)
{
    long ac = 0;
    atom *av = nullptr;
    if (dictionary_getatoms(d, S(key), &ac, &av) != RUV_ERR_NONE || ac < 1 || !av) return;
    object_attr_setvalueof(x, S(attrname ? attrname : key), ac, av);
}

void apply_onopen(char *field, dictionary *d, const char *key)
{
    atom_long v = 0;
    if (dictionary_getlong(d, S(key), &v) == RUV_ERR_NONE) *field = v == 2 ? 1 : 0;
}

}  // namespace

void jpatcher_appendstyles(jpatcher *x, dictionary *p, const std::vector<symbol *> *only)
{
    auto *po = reinterpret_cast<object *>(x);
    long n = 0;
    symbol **names = nullptr;
    style_getnames(po, &n, &names);
    if (n < 1 || !names) return;
    std::vector<atom> entries;
    for (long i = 0; i < n; ++i) {
        if (only && std::find(only->begin(), only->end(), names[i]) == only->end()) continue;
        t_style *st = style_lookup(po, names[i]);
        dictionary *e = st ? dictionary_new() : nullptr;
        if (!e) continue;
        dictionary_appendsym(e, S("name"), names[i]);
        style_appendtodictionary(st, e);
        atom a;
        atom_setobj(&a, e);
        entries.push_back(a);
    }
    sysmem_freeptr(names);
    if (!entries.empty()) append_object_array(p, S("styles"), entries);
}

void jpatcher_appendappversiontodictionary(dictionary *d)
{
    if (!d) return;
    const JpSyms &s = jp_syms();
    dictionary *v = dictionary_new();
    if (!v) return;
    const long packed = get_ruvversion();
    dictionary_appendlong(v, s.major, (packed >> 8) & 0xf);
    dictionary_appendlong(v, s.minor, (packed >> 4) & 0xf);
    dictionary_appendlong(v, s.revision, packed & 0xf);
    dictionary_appendsym(v, s.architecture, s.x64);
    dictionary_appendlong(v, s.modernui, 1);
    dictionary_appenddictionary(d, s.appversion, reinterpret_cast<object *>(v));
}

void jpatcher_appendclassnamespacetodictionary(jpatcher *x, dictionary *d)
{
    if (!d || !jpatcher_valid(x)) return;
    dictionary_appendsym(d, jp_syms().classnamespace, x->classnamespace ? x->classnamespace : jp_syms().box);
}

dictionary *jpatcher_fallback_version(void)
{
    const JpSyms &s = jp_syms();
    dictionary *v = dictionary_new();
    if (!v) return nullptr;
    dictionary_appendlong(v, s.major, 5);
    dictionary_appendlong(v, s.minor, 0);
    dictionary_appendlong(v, s.revision, 0);
    dictionary_appendsym(v, s.architecture, s.x86);
    return v;
}

long jpatcher_dictionary_version(void)
{
    const JpSyms &s = jp_syms();
    auto *d = static_cast<dictionary *>(static_cast<void *>(jp_bound(s.pound_PD)));
    const long running = (get_ruvversion() >> 8) & 0xf;
    if (!d || object_isnogood(d)) return running;
    object *v = nullptr;
    // A document without "appversion" reads as the oldest modern one.
    if (dictionary_getdictionary(d, s.appversion, &v) != RUV_ERR_NONE || !v) return 5;
    atom_long major = 0;
    if (dictionary_getlong(reinterpret_cast<dictionary *>(v), s.major, &major) == RUV_ERR_NONE)
        return static_cast<long>(major);
    return running;
}

long jpatcher_dictionary_modernui(void)
{
    const JpSyms &s = jp_syms();
    auto *d = static_cast<dictionary *>(static_cast<void *>(jp_bound(s.pound_PD)));
    if (!d || object_isnogood(d)) return 1;
    object *v = nullptr;
    if (dictionary_getdictionary(d, s.appversion, &v) != RUV_ERR_NONE || !v) return 0;
    atom_long modern = 0;
    dictionary_getlong(reinterpret_cast<dictionary *>(v), s.modernui, &modern);
    return static_cast<long>(modern);
}

ruv_err jpatcher_appendtodictionary(jpatcher *x, dictionary *d)
{
    if (!d) return RUV_ERR_GENERIC;
    if (!jpatcher_valid(x)) return RUV_ERR_INVALID_PTR;
    dictionary *p = dictionary_new();
    if (!p) return RUV_ERR_OUT_OF_MEMORY;
    const bool began = g_jpatcher_savebegin == nullptr;
    if (began) {
        g_jpatcher_savebegin = x;
        ++g_jpatcher_savepass;
    }
    fill_patcher_dictionary(x, p);
    if (began) g_jpatcher_savebegin = nullptr;
    dictionary_readonly(p, 1);
    dictionary_appenddictionary(d, jp_syms().patcher, reinterpret_cast<object *>(p));
    return RUV_ERR_NONE;
}

ruv_err jpatcher_writesavedform(jpatcher *x, jsonwriter *w)
{
    if (!w) return RUV_ERR_GENERIC;
    if (!jpatcher_valid(x)) return RUV_ERR_INVALID_PTR;
    dictionary *d = dictionary_new();
    if (!d) return RUV_ERR_OUT_OF_MEMORY;
    // Inside another save (a box writing a patcher's text as part of its own form), the
    // form is made whole.
    if (g_jpatcher_savebegin) {
        ruv_err err = jpatcher_appendtodictionary(x, d);
        if (err == RUV_ERR_NONE) err = jsonwriter_writedictionary(w, d);
        object_free(d);
        return err;
    }
    // One save pass spans making the form and writing it, since the boxes' own forms
    // are made while the text is written.
    g_jpatcher_savebegin = x;
    ++g_jpatcher_savepass;
    DeferredSave deferred;
    deferred.patcher = x;
    g_deferred = &deferred;
    ruv_err err = jpatcher_appendtodictionary(x, d);
    g_deferred = nullptr;
    if (err == RUV_ERR_NONE) {
        jsonwriter_stream streams[2];
        long n = 0;
        for (DeferredEntries *e : {&deferred.boxes, &deferred.lines})
            if (e->placeholder)
                streams[n++] = {e->placeholder, e->lines ? jp_syms().patchline : jp_syms().box, next_entry,
                                entry_written, e};
        jsonwriter_reserve(w, text_estimate(deferred));
        jsonwriter_setstreams(w, streams, n);
        err = jsonwriter_writedictionary(w, d);
        jsonwriter_setstreams(w, nullptr, 0);
    }
    g_jpatcher_savebegin = nullptr;
    object_free(d);
    return err;
}

long jpatcher_fromdictionary(jpatcher *x, dictionary *d)
{
    if (!jpatcher_valid(x) || !d) return -1;
    const JpSyms &s = jp_syms();
    jpatcher_initdefaults(x);
    dictionary *unread = patcher_unread_keys(x, d);
    object *loadingbox = nullptr;
    if (dictionary_getobject(d, s.pound_pound_box, &loadingbox) == RUV_ERR_NONE && loadingbox)
        object_obex_storeflags(x, s.pound_pound_box, loadingbox, ELEMENT_PLAIN);

    atom_long v = 0;
    dictionary_getdeflong(d, s.fileversion, &v, 0);
    x->fileversion = static_cast<long>(v);
    symbol *ns = nullptr;
    dictionary_getdefsym(d, s.classnamespace, &ns, s.box);
    x->classnamespace = ns && ns != s.empty ? ns : s.box;

    apply(x, d, "rect");
    apply(x, d, "defrect");
    apply(x, d, "openrect");
    if (dictionary_hasentry(d, S("bgcolor"))) apply(x, d, "bgcolor", "locked_bgcolor");
    if (dictionary_hasentry(d, S("editing_bgcolor"))) apply(x, d, "editing_bgcolor");
    jpatcher_stylecolors_fromdictionary(reinterpret_cast<object *>(x), d);
    apply(x, d, "default_fontname", "fontname");
    apply(x, d, "default_fontface", "fontface");
    // An older document's font size would be converted through the font's metrics;
    // without a font system the size is kept as written.
    apply(x, d, "default_fontsize", "fontsize");
    for (const char *key : {"subpatcher_template", "bglocked", "boxanimatetime", "openinpresentation",
                            "globalpatchername", "toolbarid", "tallnewobj"})
        apply(x, d, key);
    // A document names no toolbars of its own (the key is never saved): its windows
    // show the patcher editor's. Tool windows made from attributes name theirs.
    if (!dictionary_hasentry(d, S("toolbarid")) && dictionary_hasentry(d, S("boxes")))
        object_attr_setsym(x, S("toolbarid"), S("patchereditor"));
    apply_onopen(&x->gridonopen, d, "gridonopen");
    apply_onopen(&x->gridsnaponopen, d, "gridsnaponopen");
    for (const char *key : {"objectsnaponopen",
                            "statusbarvisible",
                            "toolbarvisible",
                            "lefttoolbarpinned",
                            "toptoolbarpinned",
                            "righttoolbarpinned",
                            "bottomtoolbarpinned",
                            "toolbars_unpinned_last_save",
                            "enablehscroll",
                            "enablevscroll",
                            "defaultfocusbox",
                            "devicewidth",
                            "showrootpatcherontab",
                            "showontab",
                            "workspacedisabled",
                            "helpsidebarclosed",
                            "description",
                            "digest",
                            "tags",
                            "isolateaudio"})
        apply(x, d, key);
    jpatcher_restoredependencies(x, d);
    {
        long ac = 0;
        atom *av = nullptr;
        // A step of 0 turns that axis' grid and snapping off; any other is taken as the
        // attribute takes it, since a step of 1 or less, or no number, would leave the
        // grid nothing to step by.
        if (dictionary_getatoms(d, S("gridsize"), &ac, &av) == RUV_ERR_NONE && ac == 2 && av) {
            for (int i = 0; i < 2; ++i) {
                const double step = atom_getfloat(av + i);
                if (step == 0 || jpatcher_gridsize_usable(step)) x->gridsize[i] = step;
            }
        }
    }
    symbol *name = nullptr;
    if (dictionary_getsym(d, S("name"), &name) == RUV_ERR_NONE && name) x->name = name;
    apply(x, d, "title");
    apply(x, d, "noedit");
    if (x->openrect[0] != 0 && x->openrect[1] != 0) {
        x->rect[0] = x->openrect[0];
        x->rect[1] = x->openrect[1];
    }
    if (x->openrect[2] != 0 && x->openrect[3] != 0) {
        x->rect[2] = x->openrect[2];
        x->rect[3] = x->openrect[3];
    }
    symbol *filename = nullptr;
    dictionary_getsym(d, S("filename"), &filename);
    atom_long vol = 0;
    const bool hasvol = dictionary_getlong(d, S("vol"), &vol) == RUV_ERR_NONE;
    if (filename && filename != s.empty) x->filename = filename;
    if (hasvol) x->path = static_cast<short>(vol);

    long result = jpatcher_pastefromdictionary(x, d);
    // The mappings name parameters of the boxes just made.
    if (auto read = patcher_hooks().mapping_read; read && !jpatcher_getparentpatcher(x))
        read(reinterpret_cast<object *>(x), d, 0);
    // A document's recorded edits replay only on this patcher's own controller.
    if (x->controller && dictionary_hasentry(d, S("undo")))
        jpatchercontroller_restoreundofromdictionary(reinterpret_cast<jpatchercontroller *>(x->controller),
                                                     d);
    if (loadingbox) object_obex_chuck(x, s.pound_pound_box);
    x->fileversion = 1;
    keep_patcher_unread_keys(x, unread);
    return result;
}

namespace {

// The patcher dictionary of the document given up by jpatcher_new_fromdocument, until
// its paste takes it.
thread_local dictionary *t_given_up = nullptr;

// A document given up whose boxes and cords are still in its text.
struct EntriesInText {
    dictionary *patcher = nullptr;  // the patcher dictionary they belong to
    const ruv::json::PassedDocument *doc = nullptr;
    jsonentries *reader = nullptr;
};
thread_local EntriesInText *t_in_text = nullptr;

// The entries under a key, copied: making a box may change the dictionary. Entries of
// a document given up are taken out of its array as they are (which then no longer
// frees them), or read from its text one at a time when the reader left them there,
// and each is freed as soon as it has been made, as the array would have freed it;
// reading them through the getter would first have looked at every entry for a
// string to turn into a symbol, which the box and cord makers pass over either way.
struct Entries {
    std::vector<atom> atoms;
    bool owned = false;
    const ruv::json::PassedArray *passed = nullptr;
    jsonentries *reader = nullptr;
    const char *text = nullptr;  // where the passed entries lie
    bool giveback = false;       // the text's pages go back as the entries are read
    bool plain = false;          // the entry read last holds no "#" nor a backslash in its text

    Entries(dictionary *d, symbol *key, bool take, const EntriesInText *in_text)
    {
        if (in_text) {
            passed = in_text->doc->passed_under(d, key);
            if (passed) {
                reader = in_text->reader;
                text = *in_text->doc->text;
                giveback = in_text->doc->giveback;
                owned = true;
                return;
            }
        }
        object *array = nullptr;
        if (take && dictionary_getatomarray(d, key, &array) == RUV_ERR_NONE && array) {
            auto *a = reinterpret_cast<atomarray *>(array);
            long n = 0;
            atom *held = nullptr;
            if ((atomarray_getflags(a) & ATOMARRAY_FLAG_FREECHILDREN) &&
                atomarray_getatoms(a, &n, &held) == 0) {
                if (held && n > 0) atoms.assign(held, held + n);
                atomarray_clear(a);
                owned = true;
                return;
            }
        }
        long ac = 0;
        atom *av = nullptr;
        if (dictionary_getatoms(d, key, &ac, &av) != RUV_ERR_NONE || !av || ac < 1) return;
        atoms.assign(av, av + ac);
    }

    size_t size() const { return passed ? static_cast<size_t>(passed->count()) : atoms.size(); }

    // Entry i, read from the text when it is still there: false when memory ran out.
    // The text is the document's own, read once in order: what it held of the entries
    // read so far goes back to the system at once, unless it is held whole elsewhere.
    bool get(size_t i, atom &e)
    {
        if (!passed) {
            e = atoms[i];
            return true;
        }
        if (!reader) return false;
        // Looked at only where an abstraction's arguments could be read (and before the
        // text's pages may go back).
        if (patcher_args_bound()) {
            const char *from = text + passed->marks[i];
            const size_t size = passed->marks[i + 1] - passed->marks[i];
            plain = !std::memchr(from, '#', size) && !std::memchr(from, '\\', size);
        }
        const bool read = jsonentries_read(reader, *passed, static_cast<long>(i), &e) == 0;
        if (giveback) jsonentries_giveback(reader, *passed, static_cast<long>(i));
        return read;
    }

    void done(const atom &e) const
    {
        if (owned && e.type == atomtype_obj && e.value.v_obj && !object_isnogood(e.value.v_obj))
            object_free(e.value.v_obj);
    }
};

// The dictionary an entry of "boxes" or "lines" holds, or null: anything else there is
// a document's fault.
dictionary *dictionary_of(const atom &e)
{
    if (e.type != atomtype_obj || !e.value.v_obj || object_isnogood(e.value.v_obj) ||
        object_classname(e.value.v_obj) != jp_syms().dictionary)
        return nullptr;
    return static_cast<dictionary *>(e.value.v_obj);
}

// Room for as many more: a document's boxes and cords fill their lists exactly, where
// doubling would leave up to half of each list spare; pastes into a patcher that has
// boxes still grow it by doubling.
void room_for(ObjectList &list, size_t more)
{
    const size_t need = list.size() + more;
    if (need > list.capacity()) list.reserve(std::max(need, 2 * list.capacity()));
}

}  // namespace

namespace {

// Names of a document's styles that differ from the patcher's, with their definitions.
using DifferingStyles = std::vector<std::pair<symbol *, dictionary *>>;

DifferingStyles merge_document_styles(jpatcher *x, dictionary *d)
{
    DifferingStyles differing;
    long ac = 0;
    atom *av = nullptr;
    if (dictionary_getatoms(d, S("styles"), &ac, &av) != RUV_ERR_NONE || !av) return differing;
    for (long i = 0; i < ac; ++i) {
        dictionary *entry = dictionary_of(av[i]);
        if (!entry) continue;
        long differs = 0;
        style_mergetopatcher(reinterpret_cast<object *>(x), entry, &differs);
        symbol *name = nullptr;
        if (differs && dictionary_getsym(entry, S("name"), &name) == RUV_ERR_NONE && name)
            differing.emplace_back(name, entry);
    }
    return differing;
}

void keep_document_look(jpatcher *x, const DifferingStyles &differing, const atom &made)
{
    auto *box = static_cast<object *>(atom_gettype(&made) == atomtype_obj ? atom_getobj(&made) : nullptr);
    if (!box || object_isnogood(box) || !object_attr_get(box, S("style"))) return;
    symbol *style = object_attr_getsym(box, S("style"));
    for (const auto &[name, definition] : differing)
        if (name == style) {
            style_applydifferences(reinterpret_cast<object *>(x), box, name, definition);
            return;
        }
}

}  // namespace

void jpatcher_definestylesfromdictionary(jpatcher *x, dictionary *d, long *differs)
{
    const DifferingStyles differing = jpatcher_valid(x) && d ? merge_document_styles(x, d) : DifferingStyles{};
    if (differs) *differs = differing.empty() ? 0 : 1;
}

long jpatcher_pastefromdictionary(jpatcher *x, dictionary *d)
{
    if (!jpatcher_valid(x) || !d) return -1;
    const JpSyms &s = jp_syms();
    object *inner = nullptr;
    if (dictionary_getdictionary(d, s.patcher, &inner) == RUV_ERR_NONE && inner)
        d = reinterpret_cast<dictionary *>(inner);
    symbol *ns = nullptr;
    if (dictionary_getsym(d, s.classnamespace, &ns) == RUV_ERR_NONE && ns && ns != s.empty &&
        ns != x->classnamespace) {
        object_error(reinterpret_cast<object *>(x), "cannot paste from %s into %s", ns->name,
                     x->classnamespace->name);
        return -1;
    }
    object *savedPD = jp_bound(s.pound_PD);
    const bool ownmap = x->namechanges == nullptr;
    if (ownmap) x->namechanges = new NameChangeMap();
    jp_bind(s.pound_PD, d);
    const bool take = t_given_up && t_given_up == d;
    if (take) t_given_up = nullptr;
    const EntriesInText *in_text = take && t_in_text && t_in_text->patcher == d ? t_in_text : nullptr;
    if (in_text) t_in_text = nullptr;

    // The document's styles join the patcher's; where the document defines a name the
    // patcher already has differently, its boxes of that style keep the document's look.
    const DifferingStyles differing = merge_document_styles(x, d);
    restore_parameters(x, d);
    // A document's load, as against a paste among boxes already there.
    const bool document = x->boxes && x->boxes->empty();
    {
        Entries boxes(d, s.boxes, take, in_text);
        const size_t n = boxes.size();
        if (x->boxes && n) room_for(*x->boxes, n);
        if (x->boxids && n) x->boxids->reserve(x->boxids->size() + n);
        for (size_t i = 0; i < n; ++i) {
            atom e{};
            if (!boxes.get(i, e)) {
                object_error(reinterpret_cast<object *>(x), "box entry could not be read: out of memory");
                continue;
            }
            if (dictionary *entry = dictionary_of(e)) {
                const PlainEntryScope plain(boxes.plain ? entry : nullptr);
                atom result{};
                jpatcher_newobject(x, nullptr, 1, &e, &result);
                if (!differing.empty()) keep_document_look(x, differing, result);
            } else {
                object_error(reinterpret_cast<object *>(x), "box entry is not a dictionary: not made");
            }
            boxes.done(e);
        }
    }
    {
        Entries lines(d, s.lines, take, in_text);
        const size_t n = lines.size();
        if (x->lines && n) room_for(*x->lines, n);
        // Each cord that plugs in enters its receiver in the connection layer's table.
        if (n) ruv_messaging::reserve_receivers(n);
        for (size_t i = 0; i < n; ++i) {
            atom e{};
            if (!lines.get(i, e)) {
                object_error(reinterpret_cast<object *>(x),
                             "patchcord entry could not be read: out of memory");
                continue;
            }
            dictionary *entry = dictionary_of(e);
            object *inner = nullptr;
            if (entry && dictionary_getdictionary(entry, s.patchline, &inner) == RUV_ERR_NONE && inner) {
                jpatcher_newpatchline_of(x, reinterpret_cast<dictionary *>(inner));
            } else {
                object_error(reinterpret_cast<object *>(x),
                             "patchcord entry holds no patchline dictionary: deleting patchcord");
            }
            lines.done(e);
        }
        if (n) ruv_messaging::trim_receivers();
    }
    // After the boxes, so that ids changed by a paste are found.
    jboxgroup_restorefromdictionary(x, d);
    jpatcher_toolbarmods_fromdictionary(x, d);
    if (ownmap) {
        delete x->namechanges;
        x->namechanges = nullptr;
    }
    jp_bind(s.pound_PD, savedPD);
    if (document) jpatcher_lookups_sleep(x);
    return 0;
}

namespace {

// The patcher of a document given up, made while its patcher dictionary is the one
// given up (and its entries, when in_text, are read from the text); made from d whole,
// or from its patcher dictionary alone.
jpatcher *new_fromgivenup(dictionary *d, EntriesInText *in_text, bool whole = true)
{
    const JpSyms &s = jp_syms();
    object *inner = nullptr;
    dictionary *pd = d;
    if (dictionary_getdictionary(d, s.patcher, &inner) == RUV_ERR_NONE && inner)
        pd = reinterpret_cast<dictionary *>(inner);
    dictionary *const outer = t_given_up;
    EntriesInText *const outer_in_text = t_in_text;
    t_given_up = pd;
    if (in_text) in_text->patcher = pd;
    t_in_text = in_text;
    atom a;
    atom_setobj(&a, whole ? d : pd);
    auto *x = static_cast<jpatcher *>(object_new_typed(s.nobox, s.jpatcher, 1, &a));
    t_given_up = outer;
    t_in_text = outer_in_text;
    object_free(d);
    return x;
}

}  // namespace

jpatcher *jpatcher_new_fromdocument(dictionary *d)
{
    if (!d) return nullptr;
    return new_fromgivenup(d, nullptr);
}

namespace {

jpatcher *new_frompassed(ruv::json::PassedDocument &doc, bool whole)
{
    if (!doc.d || !doc.text) return nullptr;
    EntriesInText in_text;
    in_text.doc = &doc;
    in_text.reader = doc.passed.empty() ? nullptr : jsonentries_new(*doc.text, doc.length, doc.names);
    dictionary *d = doc.d;
    doc.d = nullptr;
    jpatcher *x = new_fromgivenup(d, &in_text, whole);
    jsonentries_free(in_text.reader);
    return x;
}

}  // namespace

jpatcher *jpatcher_new_frompassed(ruv::json::PassedDocument &doc)
{
    return new_frompassed(doc, true);
}

jpatcher *jpatcher_new_frompassed_patcher(ruv::json::PassedDocument &doc)
{
    return new_frompassed(doc, false);
}

void jpatcher_appendobjectarray(dictionary *d, symbol *key, std::vector<atom> &items)
{
    append_object_array(d, key, items);
}

namespace {

void jpatcher_appendtodictionary_method(jpatcher *x, dictionary *d)
{
    jpatcher_appendtodictionary(x, d);
}

}  // namespace

void jpatcher_register_dictionary_methods(ruvclass *c)
{
    class_addmethod(c, reinterpret_cast<method>(jpatcher_appendtodictionary_method), "appendtodictionary",
                    atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(jpatcher_pastefromdictionary), "pastefromdictionary",
                    atomtype_cant, 0);
}
