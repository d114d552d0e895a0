// Styles: the style class and the global default style, the library, factory and
// "greenroom" tables and the patchers' own tables, keys of names in a context, the
// inheritance record with its flags and fills, and the resolution of a style-governed
// attribute through its chain (object, its style and parents, patcher, parent
// patchers, the global style) together with the setter that keeps values inherited
// when they do not change.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "graphics/boxstyle/boxstyle_internal.h"
#include "graphics/boxstyle/style_new_box.h"
#include "graphics/boxstyle/style_paint_pass.h"
#include "graphics/jgraphics/patcher_model_hooks.h"
#include "kernel/attributes/attr_internal.h"
#include "kernel/objects/answers.h"
#include "kernel/sched/thread_scratch.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/color.h"
#include "ruv/defer.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/hashtab.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/sysservices.h"
#include "ruv/typedcall.h"

namespace {

ruvclass *g_style_class = nullptr;
ruvclass *g_inheritab_class = nullptr;
t_style *g_global = nullptr;
hashtab *g_library = nullptr;
hashtab *g_factory = nullptr;
hashtab *g_greenroom = nullptr;

// The keys style_hash made, with the context and name behind each, so that only
// those keys are ever read back as a context.
struct PairHash {
    size_t operator()(const std::pair<object *, symbol *> &p) const
    {
        return std::hash<void *>()(p.first) * 31u ^ std::hash<void *>()(p.second);
    }
};

struct Keys {
    std::mutex lock;
    std::unordered_map<std::pair<object *, symbol *>, symbol *, PairHash> made;
    std::unordered_map<symbol *, std::pair<object *, symbol *>> behind;
};

Keys &keys()
{
    static Keys *k = new Keys;
    return *k;
}

std::unordered_map<object *, StyleAttrInfo> &attrinfos()
{
    static auto *m = new std::unordered_map<object *, StyleAttrInfo>;
    return *m;
}

long call_long(method m, object *x, void *a = nullptr, void *b = nullptr)
{
    using fn = void *(*)(object *, void *, void *);
    return static_cast<long>(reinterpret_cast<intptr_t>(reinterpret_cast<fn>(m)(x, a, b)));
}

// ---- atoms handed out by getters ----

// Room for n atoms in the caller's array, or a new one.
atom *room_for(long n, long *argc, atom **argv)
{
    if (*argv && *argc >= n) return *argv;
    if (*argv && *argc > 0) return *argv;  // the caller's array, filled as far as it goes
    *argv = static_cast<atom *>(sysmem_newptr(static_cast<long>(sizeof(atom)) * (n > 0 ? n : 1)));
    *argc = n;
    return *argv;
}

void hand_out(long n, const atom *values, long *argc, atom **argv)
{
    const long room = (*argv && *argc > 0) ? *argc : n;
    atom *out = room_for(n, argc, argv);
    if (!out) {
        *argc = 0;
        return;
    }
    const long k = n < room ? n : room;
    for (long i = 0; i < k; ++i) out[i] = values[i];
    *argc = k;
}

// ---- values kept through a paint pass ----

// Where a walk goes on from an object that holds no value and chose no style: its
// parent, the attribute's key and name, and the asking object's class (styles keep
// values per class). Every box of a patcher that inherits a value walks the same way
// from there, and a canvas paints thousands of them.
struct TailKey {
    object *parent;
    symbol *key, *name, *classname;
    bool operator==(const TailKey &o) const
    {
        return parent == o.parent && key == o.key && name == o.name && classname == o.classname;
    }
};

struct TailKeyHash {
    size_t operator()(const TailKey &k) const
    {
        size_t h = std::hash<void *>()(k.parent);
        for (void *p :
             {static_cast<void *>(k.key), static_cast<void *>(k.name), static_cast<void *>(k.classname)})
            h = h * 1000003u ^ std::hash<void *>()(p);
        return h;
    }
};

struct TailValue {
    long answer;
    bool handed;  // the getter handed out atoms (none: the caller's array stays null)
    std::vector<atom> atoms;
};

// Kept per thread, and only while that thread holds a pass: what a pass paints is read
// while nothing changes it, and any change made through the style code meanwhile empties
// it. Nothing of it is shared: another thread's reads and changes never touch it.
struct PassCache {
    std::unordered_map<TailKey, TailValue, TailKeyHash> tails;
    // Set by answers that are not kept for other askers: those that depend on the asking
    // object itself (fills and dictionaries), and walks that named a style no table
    // holds (one registered under that name later in the pass would answer).
    bool personal = false;
    // A walk of the pass named a style no table held. Styles are registered through the
    // tables, which tell the style code nothing: what paint code kept for the generation
    // may be stale from then on, so every question for it hands out a new one.
    bool missed_style = false;
    // Renewed whenever what was kept is forgotten.
    unsigned long generation = 0;
    // Colours read for boxes without a style record, by parent, attribute and class:
    // each box of a canvas would otherwise walk to its patcher for the same answer.
    struct BoxColour {
        object *parent, *attr;
        ruvclass *cls;
        ruv_err err;
        jrgba colour;
    };
    std::vector<BoxColour> box_colours;
};

// The values of the pass open on this thread, or null while none is.
thread_local PassCache *t_pass = nullptr;
// The last generation given out on this thread.
thread_local unsigned long t_generation = 0;

bool pass_open()
{
    return t_pass != nullptr;
}

void forget_passed_values()
{
    if (!t_pass) return;
    t_pass->tails.clear();
    t_pass->box_colours.clear();
    t_pass->generation = ++t_generation;
}

void answer_is_personal()
{
    if (t_pass) t_pass->personal = true;
}

void style_missed()
{
    if (!t_pass) return;
    t_pass->personal = true;
    t_pass->missed_style = true;
}

// ---- the inheritance record class ----

void inheritab_free_record(t_inheritab *x)
{
    if (x->fills)
        for (auto &entry : *x->fills) object_free(entry.second);
    delete x->fills;
    delete x->flags;
}

void *inheritab_new_record()
{
    auto *x = static_cast<t_inheritab *>(object_alloc(g_inheritab_class));
    if (!x) return nullptr;
    x->owner = nullptr;
    x->flags = nullptr;
    x->fills = nullptr;
    return x;
}

// ---- the style class ----

void style_free_record(t_style *s)
{
    if (s->values) object_free(s->values);
    s->values = nullptr;
}

long style_notify_method(t_style *, symbol *, symbol *, void *, void *)
{
    return 0;
}

// The setter a style's own attributes keep under the style getter and setter: the
// value becomes the style's "default" entry and is marked defined.
ruv_err style_attr_set(t_style *s, object *attr, long argc, atom *argv)
{
    forget_passed_values();
    symbol *name = attr_getname(attr);
    style_setvalueof(s, name, style_syms().default_, argc, argv);
    inheritab_setflag(reinterpret_cast<object *>(s), name, 1, 1, 0);
    return RUV_ERR_NONE;
}

ruv_err style_parent_get(t_style *s, object *, long *argc, atom **argv)
{
    atom a;
    atom_setsym(&a, s->parent ? s->parent : style_syms().empty);
    hand_out(1, &a, argc, argv);
    return RUV_ERR_NONE;
}

ruv_err style_parent_set(t_style *s, object *, long argc, atom *argv)
{
    forget_passed_values();
    s->parent =
        argc > 0 && argv && atom_gettype(argv) == atomtype_sym ? atom_getsym(argv) : style_syms().empty;
    return RUV_ERR_NONE;
}

void add_style_class_attr(ruvclass *c, const char *name, const char *type, long count)
{
    object *a =
        count > 1 ? attribute_new(name, gensym("atom"), 0, nullptr, reinterpret_cast<method>(style_attr_set))
                  : attribute_new(name, gensym(type), 0, nullptr, reinterpret_cast<method>(style_attr_set));
    if (!a) return;
    class_addattr(c, a);
    StyleAttrInfo &info = style_attrinfo(a);
    info.set = reinterpret_cast<method>(style_attr_set);
    reinterpret_cast<_attr *>(a)->get = reinterpret_cast<method>(object_style_getter);
    reinterpret_cast<_attr *>(a)->set = reinterpret_cast<method>(object_style_setter);
    class_attr_addattr_parse(c, name, "paint", gensym("long"), 0, "1");
}

const char *const kStyleColors[] = {
    "color",      "bgcolor",     "bgfillcolor",  "accentcolor",    "gradientcolor",  "textcolor_inverse",
    "textcolor",  "bordercolor", "elementcolor", "selectioncolor", "stripecolor",    "patchlinecolor",
    "lightcolor", "darkcolor",   "clearcolor",   "locked_bgcolor", "editing_bgcolor"};

void make_style_class()
{
    ruvclass *c = class_new("style", reinterpret_cast<method>(style_new),
                            reinterpret_cast<method>(style_free), sizeof(t_style), nullptr, atomtype_sym, 0);
    if (!c) return;
    class_obexoffset_set(c, offsetof(t_style, obex));
    add_style_class_attr(c, "fontname", "symbol", 1);
    add_style_class_attr(c, "fontsize", "float64", 1);
    add_style_class_attr(c, "fontface", "char", 1);
    add_style_class_attr(c, "textjustification", "char", 1);
    add_style_class_attr(c, "centerjust", "char", 1);
    for (size_t i = 0; i < sizeof kStyleColors / sizeof *kStyleColors; ++i) {
        add_style_class_attr(c, kStyleColors[i], "float64", 4);
        if (i < 12) class_attr_addattr_parse(c, kStyleColors[i], "style", gensym("symbol"), 0, "rgba");
    }
    object *parentstyle =
        attribute_new("parentstyle", gensym("symbol"), ATTR_FLAG_USER_NOSET,
                      reinterpret_cast<method>(style_parent_get), reinterpret_cast<method>(style_parent_set));
    object *style = attribute_new("style", gensym("symbol"), 0, reinterpret_cast<method>(style_parent_get),
                                  reinterpret_cast<method>(style_parent_set));
    if (parentstyle) class_addattr(c, parentstyle);
    if (style) class_addattr(c, style);
    class_attr_setfill(c, "bgfillcolor", 0);
    class_addmethod(c, reinterpret_cast<method>(style_notify_method), "notify", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(style_attrlookup), "style_attrlookup", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(style_getparent), "style_getparent", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(style_setvalueof), "style_setvalueof", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(style_appendtodictionary), "appendtodictionary",
                    atomtype_cant, 0);
    class_register(style_syms().nobox, c);
    g_style_class = c;
}

void free_everything(void *)
{
    if (g_global) object_free(g_global);
    g_global = nullptr;
    for (hashtab **t : {&g_library, &g_factory, &g_greenroom}) {
        if (*t) object_free(*t);
        *t = nullptr;
    }
}

// ---- resolution ----

// The style name an object names: a style's parent, another object's chosen style.
// `style` says which of the two the object is (the walk below knows it).
symbol *chosen_style(object *c, bool style)
{
    if (style) return reinterpret_cast<t_style *>(c)->parent;
    // Most objects of a chain (patchers above all) chose none: the stored name is the
    // cheaper question, asked first.
    symbol *name = nullptr;
    if (object_obex_lookupsym(c, style_syms().style, &name) != RUV_ERR_NONE) return nullptr;
    if (!object_attr_get(c, style_syms().style)) return nullptr;
    return name;
}

symbol *chosen_style(object *c)
{
    return chosen_style(c, style_is_style(c));
}

bool holds_value(object *candidate, bool style, object *obj, symbol *key)
{
    if (!style) return (inheritab_getflags(candidate, key) & 1) != 0;
    auto *s = reinterpret_cast<t_style *>(candidate);
    if (s == g_global) return true;
    if (!(inheritab_getflags(candidate, key) & 1)) return false;
    dictionary *sub = nullptr;
    if (!s->values ||
        dictionary_getdictionary(s->values, key, reinterpret_cast<object **>(&sub)) != RUV_ERR_NONE || !sub)
        return false;
    return !s->multi || (obj && dictionary_hasentry(sub, object_classname(obj)));
}

long source_value(object *source, object *attr, symbol *key, symbol *name, object *obj, long *argc,
                  atom **argv)
{
    if (style_is_style(source))
        return style_getvalueof(reinterpret_cast<t_style *>(source), key, name,
                                obj ? object_classname(obj) : nullptr, argc, argv, obj);
    const StyleAttrInfo *info = style_attrinfo_find(attr);
    if (info && info->fill) {
        answer_is_personal();
        return object_style_fill_getvalueof(source, key, argc, argv);
    }
    method get = info && info->get ? info->get : nullptr;
    if (!get) get = reinterpret_cast<method>(object_method(attr, style_syms().get_default));
    if (!get) return -1;
    return static_cast<long>(reinterpret_cast<attr_getter>(get)(source, attr, argc, argv));
}

long parent_answer(object *p, object *asker, object **parent)
{
    *parent = nullptr;
    method m = class_method(object_class(p), style_syms().style_getparent);
    if (!m) return -1;
    using fn = long (*)(object *, object *, object **);
    return reinterpret_cast<fn>(m)(p, asker, parent);
}

void deferred_set(object *obj, symbol *name, long argc, atom *argv)
{
    object *attr = object_attr_get(obj, name);
    if (!attr) return;
    const StyleAttrInfo *info = style_attrinfo_find(attr);
    if (info && info->fill) {
        object_style_fill_setvalueof(obj, name, argc, argv);
        return;
    }
    if (inheritab_getflags(obj, name) & 1) {
        object_attr_invoke_setter(obj, attr, argc, argv, 1);
        return;
    }
    long cc = 0;
    atom *cv = nullptr;
    bool changed = true;
    if (style_resolve(obj, attr, &cc, &cv) == 0) {
        changed = cc != argc;
        for (long i = 0; !changed && i < argc; ++i) changed = !atom_equal(cv + i, argv + i);
    }
    if (cv) sysmem_freeptr(cv);
    object_attr_invoke_setter(obj, attr, argc, argv, 1);
    if (changed) inheritab_setflag(obj, name, 1, 1, 0);
}

}  // namespace

// ---- shared facts ----

const StyleSyms &style_syms(void)
{
    static const StyleSyms s = [] {
        auto g = [](const char *t) { return gensym(t); };
        StyleSyms y{};
        y.empty = g("");
        y.style = g("style");
        y.parentstyle = g("parentstyle");
        y.inheritab = g("inheritab");
        y.styletab = g("__styletab__");
        y.jpatcher = g("jpatcher");
        y.global = g("global");
        y.default_ = g("default");
        y.style_getparent = g("style_getparent");
        y.style_attrlookup = g("style_attrlookup");
        y.color = g("color");
        y.color1 = g("color1");
        y.color2 = g("color2");
        y.type = g("type");
        y.gradient = g("gradient");
        y.angle = g("angle");
        y.proportion = g("proportion");
        y.autogradient = g("autogradient");
        y.pt1 = g("pt1");
        y.pt2 = g("pt2");
        y.dictionary = g("dictionary");
        y.bgfillcolor = g("bgfillcolor");
        y.bgcolor = g("bgcolor");
        y.attr_modified = g("attr_modified");
        y.pound_P = g("#P");
        y.pound_D = g("#D");
        y.fill = g("fill");
        y.stylemap = g("stylemap");
        y.get = g("get");
        y.set = g("set");
        y.get_default = g("get_default");
        y.set_default = g("set_default");
        y.getname = g("getname");
        y.stylenames = g("stylenames");
        y.stylemaptab = g("stylemaptab");
        y.defaultattr = g("defaultattr");
        y.setdefaultattr = g("setdefaultattr");
        y.width = g("width");
        y.height = g("height");
        y.nobox = g("nobox");
        y.box = g("box");
        return y;
    }();
    return s;
}

StyleAttrInfo &style_attrinfo(object *attr)
{
    return attrinfos()[attr];
}

const StyleAttrInfo *style_attrinfo_find(object *attr)
{
    auto &m = attrinfos();
    auto found = m.find(attr);
    return found == m.end() ? nullptr : &found->second;
}

bool style_is_style(object *obj)
{
    return obj && g_style_class && object_class(obj) == g_style_class;
}

ruvclass *style_class(void)
{
    return g_style_class;
}

namespace {

// The box record of an object made by a box class, or null for any other object.
jbox *box_record(object *obj)
{
    ruvclass *c = object_class(obj);
    if (!c || !(c->flags & CLASS_FLAG_BOX) || c->obexoffset != static_cast<long>(offsetof(jbox, obex)))
        return nullptr;
    return reinterpret_cast<jbox *>(obj);
}

// A box that follows styles and has no record yet answers as an empty record would.
bool styled_without_record(object *obj)
{
    jbox *b = box_record(obj);
    return b && (b->state & JBOX_STATE_STYLED) && !(b->state & JBOX_STATE_STYLERECORD);
}

}  // namespace

t_inheritab *style_inheritab(object *obj)
{
    if (!obj) return nullptr;
    if (styled_without_record(obj)) return nullptr;
    // One paint reads the records of the same few patchers and styles thousands of
    // times: the records found last are kept per thread. A kept record counts only
    // while it is alive and still names this object as its owner (it goes with its
    // object's store, so a freed object's record is never taken for a new one's).
    struct Kept {
        object *obj;
        t_inheritab *record;
    };
    // Room for the boxes of a large patcher too: with fewer places than boxes every read
    // of a paint missed and went to the store.
    constexpr uintptr_t kKept = 2048;
    Kept *kept = ruv_thread::scratch<Kept, Kept, kKept>();
    Kept &k = kept[((reinterpret_cast<uintptr_t>(obj) >> 4) * 0x9E3779B97F4A7C15ull >> 53) & (kKept - 1)];
    if (k.obj == obj && k.record && !object_isnogood(k.record) && k.record->owner == obj) return k.record;
    object *record = nullptr;
    if (object_obex_lookup(obj, style_syms().inheritab, &record) != RUV_ERR_NONE) return nullptr;
    auto *r = reinterpret_cast<t_inheritab *>(record);
    if (r && r->owner == obj) k = {obj, r};
    return r;
}

// ---- set-up ----

void inheritab_initclass(void)
{
    if (g_inheritab_class) return;
    ruvclass *c = class_new("inheritab", reinterpret_cast<method>(inheritab_new_record),
                            reinterpret_cast<method>(inheritab_free_record), sizeof(t_inheritab), nullptr, 0);
    if (!c) return;
    class_register(style_syms().nobox, c);
    g_inheritab_class = c;
}

void style_initclass(void)
{
    if (g_style_class) return;
    (void)style_syms();
    g_library = hashtab_new(0);
    g_factory = hashtab_new(0);
    g_greenroom = hashtab_new(0);
    inheritab_initclass();
    make_style_class();
    style_defaults_init();
    g_global = style_new(style_syms().global);
    if (g_global) {
        style_resetdefault();
        if (auto *app = static_cast<object *>(gensym("ruv")->thing))
            if (!object_isnogood(app)) object_attach_byptr(g_global, app);
    }
    quittask_install(reinterpret_cast<quittask_fn>(free_everything), nullptr);
    // The factory and library styles, once, before any patcher opens.
    style_restorelibrary();
}

// ---- style objects ----

t_style *style_new(symbol *name)
{
    if (!g_style_class) return nullptr;
    auto *s = static_cast<t_style *>(object_alloc(g_style_class));
    if (!s) return nullptr;
    s->multi = 0;
    s->name = name ? name : style_syms().empty;
    s->parent = style_syms().empty;
    s->classname = style_syms().default_;
    s->values = dictionary_new();
    object_style_init(reinterpret_cast<object *>(s));
    return s;
}

void style_free(t_style *s)
{
    if (s) style_free_record(s);
}

t_style *style_getglobal(void)
{
    return g_global;
}

symbol *style_getname(t_style *s)
{
    return s ? s->name : nullptr;
}

symbol *style_getparentname(t_style *s)
{
    return s ? s->parent : nullptr;
}

ruv_err style_setvalueof(t_style *s, symbol *attr, symbol *classname, long argc, atom *argv)
{
    forget_passed_values();
    if (!s || !attr || !s->values) return RUV_ERR_GENERIC;
    dictionary *sub = nullptr;
    if (dictionary_getdictionary(s->values, attr, reinterpret_cast<object **>(&sub)) != RUV_ERR_NONE ||
        !sub) {
        sub = dictionary_new();
        if (!sub) return RUV_ERR_GENERIC;
        dictionary_appenddictionary(s->values, attr, reinterpret_cast<object *>(sub));
    }
    symbol *key = s->multi && classname ? classname : style_syms().default_;
    if (argc == 1 && argv && atom_gettype(argv) == atomtype_obj) {
        auto *given = static_cast<object *>(atom_getobj(argv));
        object *copy =
            given && object_classname(given) == style_syms().dictionary
                ? reinterpret_cast<object *>(dictionary_clone(reinterpret_cast<dictionary *>(given)))
                : nullptr;
        if (copy)
            dictionary_appenddictionary(sub, key, copy);
        else
            dictionary_appendatoms(sub, key, argc, argv);
    } else {
        dictionary_appendatoms(sub, key, argc, argv);
    }
    if (!s->multi && classname) s->classname = classname;
    return RUV_ERR_NONE;
}

long style_getvalueof(t_style *s, symbol *key, symbol *name, symbol *classname, long *argc, atom **argv,
                      object *obj)
{
    if (!s || !argc || !argv || !(inheritab_getflags(reinterpret_cast<object *>(s), key) & 1) || !s->values)
        return -1;
    dictionary *sub = nullptr;
    if (dictionary_getdictionary(s->values, key, reinterpret_cast<object **>(&sub)) != RUV_ERR_NONE || !sub)
        return -1;
    long n = 0;
    atom *v = nullptr;
    bool found = classname && dictionary_getatoms(sub, classname, &n, &v) == RUV_ERR_NONE;
    if (!found && !s->multi) {
        // The first entry alone is wanted: no copy of every key.
        if (symbol *first = dictionary_getorderedkey(sub, 0))
            found = dictionary_getatoms(sub, first, &n, &v) == RUV_ERR_NONE;
    }
    if (!found) {
        // An entry that is a dictionary itself (a fill).
        dictionary *d = nullptr;
        symbol *k = classname ? classname : style_syms().default_;
        if (dictionary_getdictionary(sub, k, reinterpret_cast<object **>(&d)) != RUV_ERR_NONE || !d) {
            if (s->multi) return -1;
            if (symbol *first = dictionary_getorderedkey(sub, 0))
                dictionary_getdictionary(sub, first, reinterpret_cast<object **>(&d));
        }
        if (!d) return -1;
        static atom one;
        atom_setobj(&one, d);
        n = 1;
        v = &one;
    }
    if (n == 1 && atom_gettype(v) == atomtype_obj) {
        answer_is_personal();
        auto *d = static_cast<dictionary *>(atom_getobj(v));
        const bool prepared = *argc == 4 && *argv;
        bool want_dict = !prepared;
        if (want_dict && obj) {
            object *a1 = object_attr_get(obj, key);
            // A fill attribute whose style name is another (a "bgcolor" mapped to
            // "bgfillcolor") asks for the fill too.
            want_dict = object_attr_getfill(obj, key) ||
                        (name && name != key && object_attr_getfill(obj, name)) ||
                        (a1 && style_attrinfo_find(a1) && style_attrinfo_find(a1)->fill);
        } else if (want_dict) {
            want_dict = true;
        }
        if (want_dict) {
            atom a;
            atom_setobj(&a, d);
            hand_out(1, &a, argc, argv);
            return 0;
        }
        long cn = 0;
        atom *cv = nullptr;
        atom color[4];
        for (atom &c : color) atom_setfloat(&c, 0);
        atom_setfloat(color + 3, 1);
        if (dictionary_getatoms(d, style_syms().color, &cn, &cv) == RUV_ERR_NONE)
            for (long i = 0; i < cn && i < 4; ++i) color[i] = cv[i];
        if (prepared) {
            for (int i = 0; i < 4; ++i) (*argv)[i] = color[i];
        } else {
            *argc = 0;
            *argv = nullptr;
            hand_out(4, color, argc, argv);
        }
        return 0;
    }
    hand_out(n, v, argc, argv);
    return 0;
}

long style_getparent(t_style *s, object *obj, object **parent)
{
    if (parent) *parent = nullptr;
    if (!s || !s->parent || s->parent == style_syms().empty) return -1;
    if (s->parent == style_syms().global) {
        if (parent) *parent = reinterpret_cast<object *>(g_global);
        return 0;
    }
    t_style *found = style_lookup(obj, s->parent);
    if (!found) style_missed();
    if (parent) *parent = reinterpret_cast<object *>(found);
    return 0;
}

object *style_attrlookup(t_style *s, symbol *attr)
{
    return s && (inheritab_getflags(reinterpret_cast<object *>(s), attr) & 1) ? reinterpret_cast<object *>(s)
                                                                              : nullptr;
}

// ---- tables ----

hashtab *style_librarytable(void)
{
    return g_library;
}

hashtab *style_factorytable(void)
{
    return g_factory;
}

hashtab *style_greenroomtable(void)
{
    return g_greenroom;
}

object *style_context(object *obj)
{
    // One class read answers both questions: every style read asks this.
    ruvclass *c = obj ? object_class(obj) : nullptr;
    if (!c || c == g_style_class) return nullptr;
    if (c->name == style_syms().jpatcher) return obj;
    return patcher_model_hooks().box_patcher(obj);
}

namespace {

// The key of name in a context already found (a patcher, or null for none).
symbol *hash_in_context(object *ctx, symbol *name)
{
    if (!ctx || !name) return name;
    // A key once made stays made (neither table ever forgets one), so the keys this
    // thread asked for last are kept and answered without the lock: every style read
    // of a box asks for the key of its patcher's style name.
    struct Kept {
        object *ctx;
        symbol *name;
        symbol *key;
    };
    Kept *kept = ruv_thread::scratch<Kept, Kept, 64>();
    Kept &slot =
        kept[((reinterpret_cast<uintptr_t>(ctx) >> 4) ^ (reinterpret_cast<uintptr_t>(name) >> 4)) & 63];
    if (slot.ctx == ctx && slot.name == name) return slot.key;
    Keys &k = keys();
    std::lock_guard<std::mutex> guard(k.lock);
    auto found = k.made.find({ctx, name});
    if (found != k.made.end()) {
        slot = {ctx, name, found->second};
        return found->second;
    }
    char text[1024];
    std::snprintf(text, sizeof text, "%p|||%s", static_cast<void *>(ctx), name->name);
    symbol *key = gensym(text);
    k.made.emplace(std::make_pair(ctx, name), key);
    k.behind[key] = {ctx, name};
    slot = {ctx, name, key};
    return key;
}

}  // namespace

symbol *style_hash(object *obj, symbol *name)
{
    return hash_in_context(style_context(obj), name);
}

symbol *style_unhash(symbol *key, object **ctx)
{
    if (!key) return key;
    Keys &k = keys();
    std::lock_guard<std::mutex> guard(k.lock);
    auto found = k.behind.find(key);
    if (found == k.behind.end()) return key;
    if (ctx) *ctx = found->second.first;
    return found->second.second;
}

hashtab *style_gethashtab(object *obj, long create)
{
    if (!obj) return g_library;
    object *table = nullptr;
    if (object_obex_lookup(obj, style_syms().styletab, &table) == RUV_ERR_NONE && table)
        return reinterpret_cast<hashtab *>(table);
    if (!create) return g_library;
    hashtab *made = hashtab_new(0);
    if (!made) return g_library;
    object_obex_store(obj, style_syms().styletab, reinterpret_cast<object *>(made));
    return made;
}

t_style *style_lookup(object *obj, symbol *name)
{
    if (!name || name == style_syms().empty) return nullptr;
    object *ctx = style_context(obj);
    void *found = nullptr;
    hashtab *table = style_gethashtab(ctx, 0);
    if (table && hashtab_lookup(table, hash_in_context(ctx, name), &found) == RUV_ERR_NONE && found)
        return static_cast<t_style *>(found);
    if (g_factory && hashtab_lookup(g_factory, name, &found) == RUV_ERR_NONE && found)
        return static_cast<t_style *>(found);
    if (g_greenroom && hashtab_lookup(g_greenroom, name, &found) == RUV_ERR_NONE && found)
        return static_cast<t_style *>(found);
    return nullptr;
}

// ---- inheritance ----

namespace {

t_inheritab *make_record(object *obj)
{
    object *record = static_cast<object *>(inheritab_new_record());
    if (!record) return nullptr;
    reinterpret_cast<t_inheritab *>(record)->owner = obj;
    object_obex_store(obj, style_syms().inheritab, record);
    if (jbox *b = box_record(obj)) b->state |= JBOX_STATE_STYLERECORD;
    return reinterpret_cast<t_inheritab *>(record);
}

// The record, made now for a box that follows styles and had none.
t_inheritab *record_to_change(object *obj)
{
    if (t_inheritab *r = style_inheritab(obj)) return r;
    return styled_without_record(obj) ? make_record(obj) : nullptr;
}

}  // namespace

void object_style_init(object *obj)
{
    if (!obj || !g_inheritab_class) return;
    jbox *b = box_record(obj);
    // A box's state tells whether it follows styles and whether it has a record (its
    // record is made with the mark): a box made just now has no record to look up.
    if (b ? (b->state & (JBOX_STATE_STYLED | JBOX_STATE_STYLERECORD)) != 0 : object_hasstyle(obj) != 0)
        return;
    if (!object_attr_get(obj, style_syms().style)) return;
    if (b) {
        b->state |= JBOX_STATE_STYLED;
        return;
    }
    make_record(obj);
}

void style_init_new_box(jbox *b, ruvclass *c)
{
    if (!b || !c) return;
    // Whether boxes of the class follow styles is the class's answer, kept until a
    // method or an attribute is added anywhere (or styles are set up): every box of a
    // document asks it.
    enum Answer : char { kGeneral, kStyled, kPlain };
    struct Kept {
        ruvclass *c = nullptr;
        uint64_t changes = 0;
        ruvclass *inheritab = nullptr;
        Answer answer = kGeneral;
    };
    thread_local Kept kept;
    const uint64_t changes = ruv_answers::g_changes.load(std::memory_order_acquire);
    if (kept.c != c || kept.changes != changes || kept.inheritab != g_inheritab_class) {
        static symbol *const attr_get = gensym("attr_get");
        Answer answer = kGeneral;
        // A class that answers for attributes its tables lack is asked the general way.
        if (box_record(reinterpret_cast<object *>(b)) &&
            !ruv_attr::cached_hook(reinterpret_cast<object *>(b), &c->attr_get_cache, attr_get))
            answer = g_inheritab_class && class_attr_get(c, style_syms().style) ? kStyled : kPlain;
        kept = {c, changes, g_inheritab_class, answer};
    }
    if (kept.answer == kGeneral)
        object_style_init(reinterpret_cast<object *>(b));
    else if (kept.answer == kStyled && !(b->state & (JBOX_STATE_STYLED | JBOX_STATE_STYLERECORD)))
        b->state |= JBOX_STATE_STYLED;
}

long object_hasstyle(object *obj)
{
    return styled_without_record(obj) || style_inheritab(obj) ? 1 : 0;
}

long inheritab_getflags(object *obj, symbol *attr)
{
    if (!obj || !attr) return 0;
    if (styled_without_record(obj)) return 0;
    if (t_inheritab *r = style_inheritab(obj)) {
        if (!r->flags) return 0;
        auto found = r->flags->find(attr);
        return found == r->flags->end() ? 0 : found->second;
    }
    if (object_attr_attr_getlong(obj, attr, style_syms().defaultattr) == 0) return 0;
    method m = class_method(object_class(obj), style_syms().defaultattr);
    if (!m) return 0;
    return call_long(m, obj, attr) == 0 ? 1 : 0;
}

void inheritab_setflag(object *obj, symbol *attr, long mask, long set, long notify)
{
    forget_passed_values();
    if (!obj || !attr) return;
    // Clearing a flag of a box without a record changes nothing.
    if (styled_without_record(obj) && !(set && mask)) return;
    if (t_inheritab *r = record_to_change(obj)) {
        if (!r->flags) r->flags = new std::unordered_map<symbol *, long>;
        long &word = (*r->flags)[attr];
        word = set ? (word | mask) : (word & ~mask);
        if (word == 0) r->flags->erase(attr);
        return;
    }
    if (!(mask & 1) || object_attr_attr_getlong(obj, attr, style_syms().defaultattr) == 0) return;
    method m = class_method(object_class(obj), style_syms().setdefaultattr);
    if (!m) return;
    using fn = void *(*)(object *, symbol *, long, long);
    reinterpret_cast<fn>(m)(obj, attr, set ? 0 : 1, notify);
}

long object_attr_getinherited(object *obj, symbol *attr)
{
    return (inheritab_getflags(obj, attr) & 1) ? 0 : 1;
}

void object_attr_setinherited(object *obj, symbol *attr, long inherited, long notify)
{
    inheritab_setflag(obj, attr, 1, inherited ? 0 : 1, notify);
    if (notify)
        if (object *a = object_attr_get(obj, attr)) object_notify(obj, style_syms().attr_modified, a);
}

ruv_err inheritab_getfilldictionary(object *obj, symbol *attr, dictionary **dict)
{
    if (dict) *dict = nullptr;
    t_inheritab *r = style_inheritab(obj);
    if (!r || !r->fills || !dict) return RUV_ERR_GENERIC;
    auto found = r->fills->find(attr);
    if (found == r->fills->end()) return RUV_ERR_GENERIC;
    *dict = found->second;
    return RUV_ERR_NONE;
}

ruv_err inheritab_setfilldictionary(object *obj, symbol *attr, dictionary *dict, long copy)
{
    forget_passed_values();
    if (attr && !dict && styled_without_record(obj)) return RUV_ERR_NONE;
    t_inheritab *r = attr ? record_to_change(obj) : nullptr;
    if (!r || !attr) return RUV_ERR_GENERIC;
    dictionary *stored = dict && copy ? dictionary_clone(dict) : dict;
    if (!r->fills) r->fills = new std::unordered_map<symbol *, dictionary *>;
    auto found = r->fills->find(attr);
    if (found != r->fills->end()) {
        if (found->second == stored) return RUV_ERR_NONE;
        object_free(found->second);
        r->fills->erase(found);
    }
    if (stored) (*r->fills)[attr] = stored;
    return RUV_ERR_NONE;
}

// ---- parent answers ----

long object_style_getparent(object *obj, object *, object **parent)
{
    object *p = nullptr;
    if (object_obex_lookup(obj, style_syms().pound_P, &p) != RUV_ERR_NONE || !p) {
        if (parent) *parent = nullptr;
        return -1;
    }
    if (parent) *parent = p;
    return 0;
}

long jpatcher_style_getparent(object *patcher, object *, object **parent)
{
    object *up = patcher_model_hooks().parent_patcher(patcher);
    if (parent) *parent = up ? up : reinterpret_cast<object *>(g_global);
    return 0;
}

object *object_style_attrlookup(object *obj, symbol *attr)
{
    if (inheritab_getflags(obj, attr) & 1) return object_attr_get(obj, attr) ? obj : nullptr;
    symbol *name = chosen_style(obj);
    return name && name != style_syms().empty ? reinterpret_cast<object *>(style_lookup(obj, name)) : nullptr;
}

object *jpatcher_style_attrlookup(object *patcher, symbol *attr)
{
    return object_style_attrlookup(patcher, attr);
}

// ---- the accessors ----

namespace {

long resolve_from(object *obj, symbol *key, symbol *name, bool own, object *start, long *argc, atom **argv);

// The rest of a walk from an object's parent, kept for the pass when the answer is the
// same for every asker of the class.
long resolve_tail(object *obj, symbol *key, symbol *name, bool own, object *parent, long *argc, atom **argv)
{
    PassCache &c = *t_pass;
    const TailKey k{parent, key, name, object_classname(obj)};
    if (auto found = c.tails.find(k); found != c.tails.end()) {
        const TailValue &v = found->second;
        if (v.handed) {
            hand_out(static_cast<long>(v.atoms.size()), v.atoms.data(), argc, argv);
        } else {
            *argc = static_cast<long>(v.atoms.size());
        }
        return v.answer;
    }
    const bool was_personal = c.personal;
    c.personal = false;
    const long answer = resolve_from(obj, key, name, own, parent, argc, argv);
    bool keep = !c.personal && *argc >= 0 && (*argv || *argc == 0);
    for (long i = 0; keep && *argv && i < *argc; ++i) keep = atom_gettype(*argv + i) != atomtype_obj;
    if (keep)
        c.tails.emplace(k, TailValue{answer, *argv != nullptr, std::vector<atom>(*argv, *argv + *argc)});
    c.personal = was_personal || c.personal;
    return answer;
}

long resolve_from(object *obj, symbol *key, symbol *name, bool own, object *start, long *argc, atom **argv)
{
    // Styles already met: a parent cycle read from a file or document ends that chain.
    object *met_small[16];
    std::vector<object *> met_more;
    long met_count = 0;
    auto met = [&](object *s) {
        for (long i = 0; i < met_count && i < 16; ++i)
            if (met_small[i] == s) return true;
        for (object *m : met_more)
            if (m == s) return true;
        return false;
    };
    auto remember = [&](object *s) {
        if (met_count < 16)
            met_small[met_count] = s;
        else
            met_more.push_back(s);
        ++met_count;
    };
    object *candidate = start;
    object *asker = start;
    bool style = start == obj ? style_is_style(obj)
                              : start == reinterpret_cast<object *>(g_global) || style_is_style(start);
    for (;;) {
        // Whether the candidate holds a value is asked before its attribute is looked up:
        // most candidates of a chain hold none. The object itself was asked already.
        const bool holds =
            candidate == obj && key == name && !style ? own : holds_value(candidate, style, obj, key);
        if (holds)
            if (object *candidate_attr = object_attr_get(candidate, key))
                return source_value(candidate, candidate_attr, key, name, obj, argc, argv);
        symbol *chosen = chosen_style(candidate, style);
        if (chosen && chosen != style_syms().empty) {
            object *s = reinterpret_cast<object *>(style_lookup(candidate, chosen));
            if (!s) style_missed();
            if (s && !met(s)) {
                remember(s);
                candidate = s;
                style = true;
                continue;
            }
        }
        object *parent = nullptr;
        const long answer = parent_answer(asker, obj, &parent);
        if (answer) return answer;
        if (!parent) return -1;
        // Leaving the asking object itself, having met no style of its own: the walk
        // from here is every such asker's.
        if (asker == obj && start == obj && met_count == 0 && !*argv && pass_open())
            return resolve_tail(obj, key, name, own, parent, argc, argv);
        candidate = asker = parent;
        style = parent == reinterpret_cast<object *>(g_global) || style_is_style(parent);
    }
}

}  // namespace

long style_resolve(object *obj, object *attr, long *argc, atom **argv)
{
    if (!obj || !attr) return -1;
    symbol *name = attr_getname(attr);
    symbol *key = name;
    const bool own = (inheritab_getflags(obj, name) & 1) != 0;
    if (!own) {
        const StyleAttrInfo *info = style_attrinfo_find(attr);
        if (info && info->stylemap) key = info->stylemap;
    }
    return resolve_from(obj, key, name, own, obj, argc, argv);
}

// ---- paint passes ----

StylePaintPass::StylePaintPass()
{
    if (t_pass) {
        counted_ = false;
    } else {
        t_pass = new PassCache;
        t_pass->generation = ++t_generation;
    }
}

unsigned long style_paint_pass_generation()
{
    if (!t_pass) return 0;
    if (t_pass->missed_style) t_pass->generation = ++t_generation;
    return t_pass->generation;
}

namespace {

// What the pass keeps colours for: a few patchers and classes at a time.
constexpr size_t kMostBoxColours = 16;

}  // namespace

ruv_err style_pass_getjrgba(object *obj, symbol *name, jrgba *c)
{
    // A box without a style record holds no value of its own and chose no style (choosing
    // one makes the record), so that its colour is what its style parent hands its class.
    if (!t_pass || !c || !styled_without_record(obj)) return object_attr_getjrgba(obj, name, c);
    object *attr = object_attr_get(obj, name);
    object *parent = nullptr;
    if (!attr || object_attr_gettarget(obj, name) != obj || object_style_getparent(obj, obj, &parent) != 0 ||
        !parent)
        return object_attr_getjrgba(obj, name, c);
    ruvclass *cls = object_class(obj);
    PassCache &pass = *t_pass;
    for (const PassCache::BoxColour &k : pass.box_colours)
        if (k.parent == parent && k.attr == attr && k.cls == cls) {
            if (k.err == RUV_ERR_NONE) *c = k.colour;
            return k.err;
        }
    // Kept only when the read walks as every such box's does: through the style getter,
    // from the box to the parent its class names, to an answer that is not the asker's.
    const auto *a = reinterpret_cast<const _attr *>(attr);
    const StyleAttrInfo *info = style_attrinfo_find(attr);
    const bool same_walk =
        !a->filterget && a->get == reinterpret_cast<method>(object_style_getter) && !(info && info->fill) &&
        class_method(cls, style_syms().style_getparent) == reinterpret_cast<method>(object_style_getparent);
    const bool was_personal = pass.personal;
    const unsigned long generation = pass.generation;
    pass.personal = false;
    jrgba read = *c;
    const ruv_err err = object_attr_getjrgba(obj, name, &read);
    const bool personal = pass.personal;
    pass.personal = was_personal || personal;
    if (err == RUV_ERR_NONE) *c = read;
    if (same_walk && !personal && pass.generation == generation && pass.box_colours.size() < kMostBoxColours)
        pass.box_colours.push_back({parent, attr, cls, err, read});
    return err;
}

StylePaintPass::~StylePaintPass()
{
    if (!counted_) return;
    delete t_pass;
    t_pass = nullptr;
}

ruv_err object_style_getter(void *obj, void *attr, long *argc, atom **argv)
{
    return static_cast<ruv_err>(
        style_resolve(static_cast<object *>(obj), static_cast<object *>(attr), argc, argv));
}

ruv_err object_style_setter(void *obj, void *attr, long argc, atom *argv)
{
    if (!obj || !attr) return RUV_ERR_NONE;
    defer(obj, reinterpret_cast<method>(deferred_set), attr_getname(static_cast<object *>(attr)), argc, argv);
    return RUV_ERR_NONE;
}

ruv_err object_attr_invoke_setter(object *obj, object *attr, long argc, atom *argv, long use_default)
{
    forget_passed_values();
    const StyleAttrInfo *info = style_attrinfo_find(attr);
    method set = info && info->set ? info->set : nullptr;
    if (!set && use_default) set = reinterpret_cast<method>(object_method(attr, style_syms().set_default));
    if (!set) return RUV_ERR_NONE;
    return reinterpret_cast<attr_setter>(set)(obj, attr, argc, argv);
}
