// The saved form of a box: the dictionary a box writes for its document entry, with
// its keys in their fixed order, attributes left out while they hold their default,
// frozen attributes written with their frozen values, and the class's own keys last.
// What a class saves and its defaults are looked up once per class, not per box.
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "patcher/boxes/box_id.h"
#include "patcher/boxes/jbox_internal.h"
#include "patcher/document/jpatcher_internal.h"
#include "patcher/document/newobj_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/binbuf.h"
#include "ruv/boxstyle.h"
#include "ruv/class.h"
#include "ruv/defaults.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/hashtab.h"
#include "ruv/jboxview.h"
#include "ruv/jpatcher_api.h"
#include "ruv/linklist.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/string.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

ruv_err dictionary_appendattribute_frozen(dictionary *d, symbol *key, symbol *attrname, void *obj,
                                          long frozen);
ruv_err dictionary_readonly(dictionary *x, long readonly);

namespace {

symbol *S(const char *t)
{
    return gensym(t);
}

// The base's saved attributes in the order the saved form writes them.
const char *const kBaseOrder[] = {
    "patching_rect",     "hidden",     "fontname",  "fontface",   "fontsize",    "textcolor",
    "textjustification", "color",      "id",        "background", "ignoreclick", "presentation",
    "numinlets",         "numoutlets", "outlettype"};

// Base attributes whose value the saved form reads straight from the box record.
enum Fast : char {
    kSlow = 0,
    kPatchingRect,
    kHidden,
    kId,
    kBackground,
    kIgnoreclick,
    kPresentation,
    kNuminlets,
    kNumoutlets,
    kOutlettype
};

struct SavedAttr {
    symbol *name;
    Fast fast;
    char styleflag;  // the JBOX_STYLESET_* bit of a style attribute, else 0
    bool style;      // its value may be inherited from the box's style or patcher
    bool array;
    bool hasdefault;
    bool defaultname;
    std::vector<atom> deflt;
};

struct ClassPlan {
    long attrcount = -1;
    uint64_t pass = 0;       // the document write it was last checked in
    bool realclass = false;  // the class has a "realclass" attribute (placeholders do)
    bool painter = false;    // the class has the script painter attribute
    std::vector<SavedAttr> attrs;
    std::vector<size_t> byname;  // indexes of attrs in the patcher's string order
};

std::unordered_map<ruvclass *, ClassPlan> &plans()
{
    static auto *table = new std::unordered_map<ruvclass *, ClassPlan>();
    return *table;
}

long class_attribute_count(ruvclass *c)
{
    return c && c->attributes ? hashtab_getsize(c->attributes) : 0;
}

bool class_saves(ruvclass *c, symbol *name)
{
    long n = 0;
    atom *v = nullptr;
    if (class_attr_attr_getvalueof(c, name, S("save"), &n, &v) != RUV_ERR_NONE) return false;
    const bool on = n > 0 && v && atom_getlong(v) != 0;
    if (v) sysmem_freeptr(v);
    return on;
}

SavedAttr describe(ruvclass *c, symbol *name)
{
    SavedAttr a{name, kSlow, 0, false, false, false, false, {}};
    static const std::pair<const char *, Fast> kFast[] = {
        {"patching_rect", kPatchingRect}, {"hidden", kHidden},           {"id", kId},
        {"background", kBackground},      {"ignoreclick", kIgnoreclick}, {"presentation", kPresentation},
        {"numinlets", kNuminlets},        {"numoutlets", kNumoutlets},   {"outlettype", kOutlettype}};
    static const std::pair<const char *, char> kStyle[] = {
        {"fontname", JBOX_STYLESET_FONTNAME},   {"fontface", JBOX_STYLESET_FONTFACE},
        {"fontsize", JBOX_STYLESET_FONTSIZE},   {"color", JBOX_STYLESET_COLOR},
        {"textcolor", JBOX_STYLESET_TEXTCOLOR}, {"textjustification", JBOX_STYLESET_TEXTJUSTIFICATION}};
    // Only the base's own attributes (a class may replace one) are read from the record.
    if (class_attr_attr_get(c, name, S("jboxattr"))) {
        for (const auto &[style, bit] : kStyle)
            if (name == S(style)) a.styleflag = bit;
        for (const auto &[fast, kind] : kFast)
            if (name == S(fast)) a.fast = kind;
    }
    object *attribute = class_attr_get(c, name);
    a.style = attribute_isstyleattr(attribute) != 0;
    a.array = attribute && object_classname(attribute) == S("attr_offset_array");
    a.defaultname = class_attr_attr_get(c, name, S("defaultname")) != nullptr;
    long n = 0;
    atom *v = nullptr;
    if (class_attr_attr_getvalueof(c, name, S("default"), &n, &v) == RUV_ERR_NONE && v) {
        a.hasdefault = true;
        a.deflt.assign(v, v + n);
        sysmem_freeptr(v);
    }
    return a;
}

// What the class saves, found again only when its attribute table has changed;
// checked once per class in the write of one document, not for each of its boxes.
const ClassPlan &plan_of(ruvclass *c)
{
    ClassPlan &plan = plans()[c];
    const bool writing = g_jpatcher_savebegin != nullptr;
    if (writing && plan.pass == g_jpatcher_savepass && plan.attrcount >= 0) return plan;
    if (writing) plan.pass = g_jpatcher_savepass;
    const long count = class_attribute_count(c);
    if (plan.attrcount == count) return plan;
    plan.attrcount = count;
    plan.attrs.clear();
    std::vector<symbol *> base;
    for (const char *name : kBaseOrder) {
        base.push_back(S(name));
        if (class_attr_get(c, S(name)) && class_saves(c, S(name))) plan.attrs.push_back(describe(c, S(name)));
    }
    long n = 0;
    symbol **keys = nullptr;
    std::vector<symbol *> own;
    if (c->attributes && hashtab_getkeys(c->attributes, &n, &keys) == RUV_ERR_NONE && keys) {
        for (long i = 0; i < n; ++i)
            if (std::find(base.begin(), base.end(), keys[i]) == base.end() && class_saves(c, keys[i]))
                own.push_back(keys[i]);
        sysmem_freeptr(keys);
    }
    // The table's order depends on where symbols live; names make it the same every run.
    std::sort(own.begin(), own.end(), [](symbol *a, symbol *b) { return std::strcmp(a->name, b->name) < 0; });
    for (symbol *name : own) plan.attrs.push_back(describe(c, name));
    plan.byname.resize(plan.attrs.size());
    for (size_t i = 0; i < plan.byname.size(); ++i) plan.byname[i] = i;
    std::sort(plan.byname.begin(), plan.byname.end(), [&plan](size_t x, size_t y) {
        return std::strcmp(plan.attrs[x].name->name, plan.attrs[y].name->name) < 0;
    });
    plan.realclass = class_attr_get(c, S("realclass")) != nullptr;
    plan.painter = class_attr_get(c, S("jspainterfile")) != nullptr;
    return plan;
}

bool same_atoms(long ac, const atom *av, const std::vector<atom> &def)
{
    if (ac != static_cast<long>(def.size())) return false;
    for (long i = 0; i < ac; ++i) {
        const atom &x = av[i], &y = def[static_cast<size_t>(i)];
        const bool xn = x.type == atomtype_long || x.type == atomtype_float;
        const bool yn = y.type == atomtype_long || y.type == atomtype_float;
        if (xn && yn) {
            if (atom_getfloat(&x) != atom_getfloat(&y)) return false;
        } else if (x.type != y.type || x.value.v_obj != y.value.v_obj) {
            return false;
        }
    }
    return true;
}

// A style attribute not given to the box follows its style or the patcher: the base's
// own are marked given in the box record, a class's in the box's style record.
bool inherited(object *o, const SavedAttr &a)
{
    if (a.styleflag) return !(reinterpret_cast<jbox *>(o)->styleset & a.styleflag);
    return a.style && object_attr_getinherited(o, a.name);
}

bool at_default(object *o, const SavedAttr &a, long ac, const atom *av)
{
    if (a.defaultname) return defaults_comparevalue(o, a.name) != 0;
    return a.hasdefault && same_atoms(ac, av, a.deflt);
}

void write_values(dictionary *d, const SavedAttr &a, long ac, atom *av)
{
    if (ac <= 0 || !av) return;
    if (ac > 1 || a.array)
        dictionary_appendatoms_flags(d, a.name, ac, av, DICTIONARY_CLONE);
    else
        dictionary_appendatom_flags(d, a.name, av, DICTIONARY_CLONE);
}

bool frozen(object *o, symbol *name)
{
    return object_attr_attr_getlong(o, name, S("frozen")) != 0;
}

// The box owns attribute copies of its own (frozen ones among them).
bool has_own_attributes(object *o)
{
    static symbol *const attributes = S("attributes");
    object *own = nullptr;
    return object_obex_lookup(o, attributes, &own) == RUV_ERR_NONE && own;
}

// The value of a base attribute read from the record into `out` (room for 4 atoms,
// or `ports` for the outlet types); the number of atoms.
long fast_value(jbox *b, Fast kind, atom *out, std::vector<atom> &ports)
{
    switch (kind) {
        case kPatchingRect:
            for (int i = 0; i < 4; ++i) atom_setfloat(out + i, (&b->patching_rect.x)[i]);
            return 4;
        case kHidden:
            atom_setlong(out, b->hidden);
            return 1;
        case kId:
            atom_setsym(out, jbox_idsymbol(b));
            return 1;
        case kBackground:
            atom_setlong(out, b->background);
            return 1;
        case kIgnoreclick:
            atom_setlong(out, b->ignoreclick);
            return 1;
        case kPresentation:
            atom_setlong(out, b->presentation);
            return 1;
        case kNuminlets:
            atom_setlong(out, jbox_numinlets(b));
            return 1;
        case kNumoutlets:
            atom_setlong(out, jbox_numoutlets(b));
            return 1;
        case kOutlettype: {
            const long n = jbox_numoutlets(b);
            ports.resize(static_cast<size_t>(n > 0 ? n : 0));
            for (long i = 0; i < n; ++i) {
                outlet *o = jbox_getoutlet(b, i);
                symbol *type = outlet_gettype(o);
                atom_setsym(&ports[static_cast<size_t>(i)], type ? type : jp_syms().empty);
            }
            return n;
        }
        case kSlow:
            break;
    }
    return 0;
}

// The attributes added to this one box that are marked "instanceattr", by name.
void append_instance_attributes(object *o, dictionary *d)
{
    object *own = nullptr;
    if (object_obex_lookup(o, S("attributes"), &own) != RUV_ERR_NONE || !own) return;
    long n = 0;
    symbol **keys = nullptr;
    if (hashtab_getkeys(reinterpret_cast<hashtab *>(own), &n, &keys) != RUV_ERR_NONE || !keys) return;
    std::vector<symbol *> names;
    ruvclass *c = object_class(o);
    for (long i = 0; i < n; ++i)
        if (!class_attr_get(c, keys[i]) && object_attr_attr_getlong(o, keys[i], S("instanceattr")))
            names.push_back(keys[i]);
    sysmem_freeptr(keys);
    if (names.empty()) return;
    std::sort(names.begin(), names.end(),
              [](symbol *x, symbol *y) { return std::strcmp(x->name, y->name) < 0; });
    dictionary *sub = dictionary_new();
    if (!sub) return;
    for (symbol *name : names) dictionary_appendattribute(sub, name, name, o);
    dictionary_readonly(sub, 1);
    dictionary_appenddictionary(d, S("instance_attributes"), reinterpret_cast<object *>(sub));
}

// The patcher's own "imprint" attribute, of its class or of that patcher alone.
bool patcher_imprints(jpatcher *p)
{
    return p && jpatcher_get_imprint(reinterpret_cast<object *>(p)) != 0;
}

void append_attributes(jbox *b, dictionary *d)
{
    auto *o = reinterpret_cast<object *>(b);
    const bool imprint = patcher_imprints(b->patcher);
    const bool own = has_own_attributes(o);
    std::vector<atom> frozenlist;
    for (const SavedAttr &a : plan_of(object_class(o)).attrs) {
        if (own && frozen(o, a.name)) {
            dictionary_appendattribute_frozen(d, a.name, a.name, o, 1);
            if (!object_attr_attr_getlong(o, a.name, S("autofrozen"))) {
                atom s;
                atom_setsym(&s, a.name);
                frozenlist.push_back(s);
            }
            continue;
        }
        if (!imprint && inherited(o, a)) continue;
        if (a.fast) {
            atom local[4];
            // One list for the outlet types of every box this thread saves: a box's form
            // makes no block of its own for them.
            thread_local std::vector<atom> ports;
            const long n = fast_value(b, a.fast, local, ports);
            atom *values = a.fast == kOutlettype ? ports.data() : local;
            // A box without outlets still writes its empty outlet list: the attribute has
            // no default, so it is always saved, and the document reads back as it was.
            if (n < 0 || (n == 0 && a.fast != kOutlettype)) continue;
            if (!imprint && at_default(o, a, n, values)) continue;
            // Plain atoms: no objects to clone.
            if (n != 1 || a.array)
                dictionary_appendatoms_flags(d, a.name, n, values, 0);
            else
                dictionary_appendatom_flags(d, a.name, values, 0);
            continue;
        }
        long ac = 0;
        atom *av = nullptr;
        if (object_attr_getvalueof(o, a.name, &ac, &av) != RUV_ERR_NONE) continue;
        if (imprint || !at_default(o, a, ac, av)) write_values(d, a, ac, av);
        if (av) sysmem_freeptr(av);
    }
    if (own) append_instance_attributes(o, d);
    if (!frozenlist.empty())
        dictionary_appendatoms_flags(d, S("frozen_box_attributes"), static_cast<long>(frozenlist.size()),
                                     frozenlist.data(), DICTIONARY_CLONE);
}

// The text of the box's text buffer in its plain form (an object box's typed text).
std::string box_text(jbox *b)
{
    if (jnewobj_valid(b)) {
        const char *t = jnewobj_text(reinterpret_cast<jnewobj *>(b));
        return t ? t : "";
    }
    if (const char *frozen = jbox_frozentext_forsave(reinterpret_cast<object *>(b))) return frozen;
    atombuf *ab = jbox_atombuf(b);
    if (!ab) return {};
    const long n = atombuf_count(ab);
    if (n <= 0) return {};
    std::vector<atom> words(static_cast<size_t>(n));
    atombuf_save(ab, words.data(), n);
    char *text = nullptr;
    long size = 0;
    if (atom_gettext(n, words.data(), &size, &text, 0) != RUV_ERR_NONE || !text) return {};
    std::string out = text;
    sysmem_freeptr(text);
    return out;
}

}  // namespace

long jbox_isdefaultattribute(object *o, symbol *name)
{
    if (!o || object_isnogood(o) || !name || !object_attr_get(o, name)) return 0;
    ruvclass *c = object_class(o);
    SavedAttr a = describe(c, name);
    if (jbox_valid(o) && inherited(o, a)) return 1;
    if (a.defaultname) return defaults_comparevalue(o, name) != 0 ? 1 : 0;
    if (!a.hasdefault) return 0;
    long ac = 0;
    atom *av = nullptr;
    if (object_attr_getvalueof(o, name, &ac, &av) != RUV_ERR_NONE) return 0;
    const bool same = same_atoms(ac, av, a.deflt);
    if (av) sysmem_freeptr(av);
    return same ? 1 : 0;
}

void jbox_removedefaultattributes(object *o, dictionary *d)
{
    if (!o || !d) return;
    long n = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(d, &n, &keys) != RUV_ERR_NONE || !keys) return;
    for (long i = 0; i < n; ++i)
        if (jbox_isdefaultattribute(o, keys[i])) dictionary_deleteentry(d, keys[i]);
    dictionary_freekeys(d, n, keys);
}

// Attribute names in byte order: the tables they come from keep no order of their own,
// and a document saved twice must come out the same.
namespace {
void sort_names(long n, symbol **names)
{
    std::sort(names, names + n, [](symbol *a, symbol *b) { return std::strcmp(a->name, b->name) < 0; });
}
}  // namespace

// The settings of an instance attribute that asks for them to be saved ("attr_attr_save"
// 1): each of its own attributes saved ("save" 1) whose value differs from its
// "default", under "saved_attribute_attributes" and the attribute's name, both in
// byte order of the names.
void jbox_append_attribute_attributes(object *o, dictionary *d)
{
    static symbol *const ask = S("attr_attr_save"), *const save = S("save"), *const deflt = S("default");
    long n = 0;
    symbol **names = nullptr;
    if (object_attr_getnames(o, &n, &names) != RUV_ERR_NONE || !names) return;
    sort_names(n, names);
    dictionary *all = nullptr;
    for (long i = 0; i < n; ++i) {
        object *a = object_attr_get_own(o, names[i]);
        if (!a || !object_attr_get(a, ask) || object_attr_getlong(a, ask) != 1) continue;
        long m = 0;
        symbol **settings = nullptr;
        if (object_attr_getnames(a, &m, &settings) != RUV_ERR_NONE || !settings) continue;
        sort_names(m, settings);
        dictionary *mine = nullptr;
        for (long k = 0; k < m; ++k) {
            if (object_attr_attr_getlong(a, settings[k], save) != 1) continue;
            long ac = 0, dc = 0;
            atom *av = nullptr, *dv = nullptr;
            if (object_attr_getvalueof(a, settings[k], &ac, &av) != RUV_ERR_NONE) continue;
            const bool hasdefault = object_attr_attr_getvalueof(a, settings[k], deflt, &dc, &dv) == RUV_ERR_NONE;
            if (!(hasdefault && same_atoms(ac, av, std::vector<atom>(dv, dv + dc))) && ac > 0) {
                if (!mine) mine = dictionary_new();
                if (mine && ac == 1) dictionary_appendatom(mine, settings[k], av);
                else if (mine) dictionary_appendatoms(mine, settings[k], ac, av);
            }
            if (av) sysmem_freeptr(av);
            if (dv) sysmem_freeptr(dv);
        }
        sysmem_freeptr(settings);
        if (!mine) continue;
        if (!all) all = dictionary_new();
        if (all) dictionary_appenddictionary(all, names[i], reinterpret_cast<object *>(mine));
    }
    sysmem_freeptr(names);
    if (all) dictionary_appenddictionary(d, S("saved_attribute_attributes"), reinterpret_cast<object *>(all));
}

void jbox_append_object_attributes(object *o, dictionary *d)
{
    if (!o || object_isnogood(o) || !d) return;
    const ClassPlan &plan = plan_of(object_class(o));
    dictionary *saved = nullptr;
    for (size_t index : plan.byname) {
        const SavedAttr *a = &plan.attrs[index];
        long ac = 0;
        atom *av = nullptr;
        if (object_attr_getvalueof(o, a->name, &ac, &av) != RUV_ERR_NONE) continue;
        if (!at_default(o, *a, ac, av)) {
            if (!saved) saved = dictionary_new();
            if (saved) write_values(saved, *a, ac, av);
        }
        if (av) sysmem_freeptr(av);
    }
    if (saved) {
        dictionary_readonly(saved, 1);
        dictionary_appenddictionary(d, S("saved_object_attributes"), reinterpret_cast<object *>(saved));
    }
    if (!has_own_attributes(o)) return;
    jbox_append_attribute_attributes(o, d);
    long n = 0;
    symbol **names = nullptr;
    if (object_attr_getnames(o, &n, &names) != RUV_ERR_NONE || !names) return;
    std::vector<symbol *> frozennames;
    for (long i = 0; i < n; ++i)
        if (frozen(o, names[i])) frozennames.push_back(names[i]);
    sysmem_freeptr(names);
    std::sort(frozennames.begin(), frozennames.end(),
              [](symbol *x, symbol *y) { return std::strcmp(x->name, y->name) < 0; });
    if (frozennames.empty()) return;
    dictionary *f = dictionary_new();
    if (!f) return;
    for (symbol *name : frozennames) dictionary_appendattribute_frozen(f, name, name, o, 1);
    dictionary_readonly(f, 1);
    dictionary_appenddictionary(d, S("frozen_object_attributes"), reinterpret_cast<object *>(f));
}

// ---- reading the companions of the saved form ----

void jbox_getinstanceattributes(jbox *b, dictionary *d)
{
    static symbol *const key = S("instance_attributes");
    object *sub = nullptr;
    if (!b || !d || dictionary_getdictionary(d, key, &sub) != RUV_ERR_NONE || !sub) return;
    auto *attrs = reinterpret_cast<dictionary *>(sub);
    long n = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(attrs, &n, &keys) != RUV_ERR_NONE || !keys) return;
    for (long i = 0; i < n; ++i) {
        if (object_attr_get(b, keys[i])) continue;  // never over an attribute the box has
        object *a = attribute_new(keys[i]->name, S("atom"), ATTR_FLAG_USER_NOGET | ATTR_FLAG_USER_NOSET,
                                  nullptr, nullptr);
        if (!a || object_addattr(b, a) != RUV_ERR_NONE) continue;
        object_attr_addattr_parse(b, keys[i]->name, "instanceattr", S("long"), 0, "1");
        dictionary_getattribute(attrs, keys[i], keys[i], b);
    }
    dictionary_freekeys(attrs, n, keys);
}

// Frozen attributes are frozen once the class has set its values, at jbox_ready.
void jbox_markfrozenattributes(jbox *b, dictionary *d)
{
    static symbol *const key = S("frozen_box_attributes");
    long ac = 0;
    atom *av = nullptr;
    if (!b || !d || dictionary_getatoms(d, key, &ac, &av) != RUV_ERR_NONE || !av) return;
    static symbol *pendingkey = S("frozen_pendingattrs");
    object *pending = nullptr;
    if (object_obex_lookup(b, pendingkey, &pending) != RUV_ERR_NONE || !pending) {
        linklist *list = linklist_new();
        if (!list) return;
        linklist_flags(list, ELEMENT_PLAIN);
        object_obex_store(b, pendingkey, reinterpret_cast<object *>(list));
        pending = reinterpret_cast<object *>(list);
    }
    for (long i = 0; i < ac; ++i) {
        symbol *name = nullptr;
        if (av[i].type == atomtype_sym)
            name = av[i].value.v_sym;
        else if (atomisstring(av + i))
            name = gensym(string_getptr(static_cast<string *>(av[i].value.v_obj)));
        if (name && name != jp_syms().empty) linklist_append(reinterpret_cast<linklist *>(pending), name);
    }
}

void jbox_process_frozen_pendingattrs(jbox *b)
{
    static symbol *pendingkey = S("frozen_pendingattrs");
    object *pending = nullptr;
    if (!b || object_obex_lookup(b, pendingkey, &pending) != RUV_ERR_NONE || !pending) return;
    auto *list = reinterpret_cast<linklist *>(pending);
    std::vector<symbol *> names;
    for (long i = 0, n = linklist_getsize(list); i < n; ++i)
        names.push_back(static_cast<symbol *>(linklist_getindex(list, i)));
    object_obex_chuck(b, pendingkey);
    object_free(list);
    for (symbol *name : names)
        if (object_attr_get(b, name)) object_attr_freeze(b, name, 1);
}

void jbox_appendtodictionary(jbox *b, dictionary *d)
{
    if (!b || !d) return;
    // What is written is the box as sized, kept unsized or not.
    jbox_sizenow(b);
    const JpSyms &s = jp_syms();
    const ClassPlan &plan = plan_of(object_class(b));
    symbol *realclass = nullptr;
    if (plan.realclass) realclass = object_attr_getsym(b, s.realclass);
    dictionary_appendsym(d, s.ruvclass, realclass && realclass != s.empty ? realclass : object_classname(b));
    const jbox_extra &x = jbox_extra_of(b);
    // A key frozen at the words it was given (an abstraction's "#n") saves those words.
    auto *o = reinterpret_cast<object *>(b);
    auto frozen_key = [&](symbol *key) {
        return frozen(o, key) && dictionary_appendattribute_frozen(d, key, key, o, 1) == RUV_ERR_NONE;
    };
    if (x.hint && !frozen_key(s.hint)) dictionary_appendsym(d, s.hint, gensym(x.hint));
    if (x.annotation && !frozen_key(s.annotation)) dictionary_appendsym(d, s.annotation, gensym(x.annotation));
    if (x.varname && x.varname != s.empty && !frozen_key(s.varname)) dictionary_appendsym(d, s.varname, x.varname);
    if (x.prototypename && x.prototypename != s.empty)
        dictionary_appendsym(d, S("prototypename"), x.prototypename);
    const std::string text = box_text(b);
    if (!text.empty()) dictionary_appendstring(d, s.text, text.c_str());
    if (b->presentation) {
        atom r[4];
        for (int i = 0; i < 4; ++i) atom_setfloat(r + i, (&x.presentation_rect.x)[i]);
        dictionary_appendatoms(d, s.presentation_rect, 4, r);
    }
    append_attributes(b, d);
    // A box that is its own object (a parameter widget, say) keeps the settings of its
    // attributes as an object box's object does: a parameter's long name, range and
    // initial value live there.
    if (has_own_attributes(o)) jbox_append_attribute_attributes(o, d);
    jboxview_dictionary_appendattributes(o, d);
    object *painter = nullptr;
    if (plan.painter && object_obex_lookup(b, S("jspainter"), &painter) == RUV_ERR_NONE && painter) {
        symbol *file = object_attr_getsym(b, S("jspainterfile"));
        if (file && file != s.empty) dictionary_appendsym(d, S("jspainterfile"), file);
    }
    if (zgetfn(b, s.jsave)) object_method(b, s.jsave, d);
    // Last, so that nothing the box writes itself gives way to them.
    if (x.kept) dictionary_copyunique(d, x.kept);
}

namespace {

// The keys of an entry that the box base reads or writes itself, whether or not it
// writes them back (a text that now fits one line writes no "linecount"), and the
// subpatcher an object box holds.
bool base_key(symbol *key)
{
    static const PeekKeys more{"ruvclass",      "linecount",   "presentation_linecount",     "valueof",
                               "jspainterfile", "frozen_text", "saved_attribute_attributes", "numinlets",
                               "numoutlets",    "outlettype",  "patcher"};
    return JboxEntry::keys().slot_of(key) >= 0 || more.slot_of(key) >= 0;
}

}  // namespace

dictionary *jbox_unread_keys(ruvclass *c, dictionary *entry)
{
    if (!c || !entry) return nullptr;
    // Lent defaults are the class's own attributes: never unread.
    symbol *keys[48];
    const long n = dictionary_own_keys(entry, keys, static_cast<long>(std::size(keys)));
    std::vector<symbol *> unread;
    auto look = [&](symbol *const *at, long count) {
        for (long i = 0; i < count; ++i)
            if (!base_key(at[i]) && !class_attr_get(c, at[i])) unread.push_back(at[i]);
    };
    if (n <= static_cast<long>(std::size(keys))) {
        look(keys, n);
    } else {
        long all = 0;
        symbol **every = nullptr;
        if (dictionary_getkeys(entry, &all, &every) != RUV_ERR_NONE) return nullptr;
        look(every, all);
        dictionary_freekeys(entry, all, every);
    }
    return jbox_copy_of_keys(entry, unread);
}

dictionary *jbox_copy_of_keys(dictionary *from, std::vector<symbol *> &keys)
{
    if (keys.empty()) return nullptr;
    dictionary *copy = dictionary_new();
    if (!copy) return nullptr;
    keys.push_back(nullptr);
    if (dictionary_copyentries(from, copy, keys.data()) != RUV_ERR_NONE || dictionary_getentrycount(copy) == 0) {
        object_free(copy);
        return nullptr;
    }
    return copy;
}

void jbox_drop_keys_written(dictionary *kept, dictionary *written)
{
    long n = 0;
    symbol **keys = nullptr;
    dictionary_getkeys(kept, &n, &keys);
    for (long i = 0; i < n; ++i)
        if (dictionary_hasentry(written, keys[i])) dictionary_deleteentry(kept, keys[i]);
    if (keys) dictionary_freekeys(kept, n, keys);
}

void jbox_keep_unread_keys(jbox *b, dictionary *kept)
{
    if (!kept) return;
    if (!b) {
        object_free(kept);
        return;
    }
    // A key the class writes itself is its own, even when no attribute names it.
    const JpSyms &s = jp_syms();
    if (dictionary *form = zgetfn(b, s.jsave) ? dictionary_new() : nullptr) {
        object_method(b, s.jsave, form);
        jbox_drop_keys_written(kept, form);
        object_free(form);
    }
    jbox_extra *x = dictionary_getentrycount(kept) ? jbox_extra_made(b) : nullptr;
    if (!x) {
        object_free(kept);
        return;
    }
    if (x->kept) object_free(x->kept);
    x->kept = kept;
}
