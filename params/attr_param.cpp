// The value attribute "valueof" a parameter-enabled owner carries, with the
// parameter attributes it shows as its own, and the mirror attributes
// ("_parameter_*") every parameter-capable class gets, hidden until parameter mode
// shows them; also the owner's annotation name.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/objects/class_internal.h"
#include "kernel/objects/dispatch_internal.h"
#include "kernel/objects/object_registry.h"
#include "params/param_internal.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace params {

namespace {

// The attribute record has to stay first: the code casts between AttrParam and object pointers,
// and the attribute functions work on that leading part.
struct AttrParam {
    struct _attr a;
    object *owner;
};

// The value attribute's class, made when the first parameter-enabled object asks for
// its value attribute (or the class is looked up by name); the parameter system has
// started once attr_param_init ran.
std::atomic<ruvclass *> g_attr_class{nullptr};
// While this is false, attr_param_new makes nothing and class_parameter_dummy_attr_init answers
// -1.
std::atomic<bool> g_started{false};

// The kind picks the accessors in attr_param_makeclass. Int, Float and Sym use field_get and
// field_set, which handle one atom and convert it. Pass hands the whole array to the parameter and
// back. Special entries are handled by name in special_get and special_set.
enum class Kind { Int, Float, Sym, Pass, Special };

// One row describes both the value attribute's own attribute and, where has_mirror accepts it, the
// mirror on the owner's class. The settings text is also searched literally by has_mirror and
// setting_on, so a flag must be written as "key 1" with a single space.
struct Entry {
    const char *name;
    const char *type;
    Kind kind;
    bool saved;
    const char *label;  // null: none
    // An order of 0 adds no "order" setting.
    int order;
    const char *settings;  // "key value;key value"
    const char *deflt;     // null: none
};

// The parameter attributes of the value attribute, in the order they are made.
const Entry kEntries[] = {
    {"parameter_order", "long", Kind::Int, true, "Order", 15, "showforblob 1;showforfile 1", "0"},
    {"parameter_linknames", "char", Kind::Special, true, "Link to Scripting Name", 20, "style onoff", "0"},
    {"parameter_longname", "symbol", Kind::Pass, true, "Long Name", 25, "showforblob 1;showforfile 1", nullptr},
    {"parameter_shortname", "symbol", Kind::Pass, true, "Short Name", 30, "showforblob 1", nullptr},
    {"parameter_index", "long", Kind::Int, false, nullptr, 0, "", nullptr},
    {"parameter_path", "symbol", Kind::Special, false, nullptr, 0, "", nullptr},
    {"parameter_type", "long", Kind::Special, true, "Type", 35, "style enumindex;enumvals Float \"Int (0-255)\" Enum",
     nullptr},
    {"parameter_type_enable", "char", Kind::Special, false, nullptr, 0, "invisible 1", "1"},
    {"parameter_mmin", "float64", Kind::Float, true, "Min", 40, "invisible 1", "0"},
    {"parameter_mmax", "float64", Kind::Float, true, "Vod", 45, "invisible 1", "127"},
    {"parameter_maxval", "atom", Kind::Special, false, nullptr, 0, "", nullptr},
    {"parameter_enum", "atom", Kind::Pass, true, "Enumeration Values", 0, "invisible 1", nullptr},
    {"parameter_range", "atom", Kind::Pass, false, "Range/Enum", 50, "inspector 1", nullptr},
    {"parameter_enum_icons", "atom", Kind::Pass, true, "Enumeration Icons", 55, "", nullptr},
    {"parameter_lmin", "float64", Kind::Float, false, nullptr, 0, "", nullptr},
    {"parameter_lmax", "float64", Kind::Float, false, nullptr, 0, "", nullptr},
    {"parameter_vellval", "float64", Kind::Special, false, nullptr, 0, "", nullptr},
    {"parameter_modmode", "long", Kind::Pass, true, "Modulation Mode", 60,
     "style enumindex;enumvals None Unipolar Bipolar Additive Absolute;enumenabled 1 1 1 1 1", "0"},
    {"parameter_modmin", "float64", Kind::Float, true, "Modulation Min", 65, "invisible 1", "0"},
    {"parameter_modmax", "float64", Kind::Float, true, "Modulation Vod", 70, "invisible 1", "127"},
    {"parameter_modrange", "atom", Kind::Pass, false, "Modulation Range", 75, "inspector 1", nullptr},
    {"parameter_initial_enable", "char", Kind::Int, true, "Initial Enable", 80,
     "style onoff;showforblob 1;showforfile 1", "0"},
    {"parameter_initial", "atom", Kind::Pass, true, "Initial Value", 85, "showforblob 1;showforfile 1;inspector 1",
     nullptr},
    {"parameter_initial_editable", "char", Kind::Special, false, nullptr, 0, "inspector 0", "1"},
    {"parameter_unitstyle", "long", Kind::Int, true, "Unit Style", 90,
     "style enumindex;enumvals Int Float Time Hertz deciBel % Pan Semitones MIDI Custom Native;enumenabled 1 1 1 1 1 "
     "1 1 1 1 1 1",
     "10"},
    {"parameter_units", "symbol", Kind::Pass, true, "Custom Units", 95, "", "\"\""},
    {"parameter_exponent", "float64", Kind::Float, true, "Exponent", 100, "", "1"},
    {"parameter_steps", "long", Kind::Int, true, "Steps", 105, "", "0"},
    {"parameter_speedlim", "float64", Kind::Float, true, "Update Limit (ms)", 110, "", "1"},
    {"parameter_defer", "char", Kind::Int, true, "Defer Automation Output", 115, "style onoff", "0"},
    {"parameter_info", "symbol", Kind::Sym, true, "Info View Text", 120, "invisible 1", "\"\""},
    {"parameter_invisible", "char", Kind::Int, true, "Parameter Visibility", 125,
     "style enumindex;enumvals \"Automated and Stored\" \"Stored Only\" Hidden;showforblob 1;enumenabled 1 1 1", "0"},
    {"parameter_annotation_name", "symbol", Kind::Sym, true, "Annotation Name", 0, "invisible 1", "\"\""},
    {"parameter_scriptname", "symbol", Kind::Special, false, nullptr, 0, "invisible 1", nullptr},
    {"parameter_mapping_index", "long", Kind::Int, true, "Automapping Index", 130, "showonlyinVell9 1", "0"},
};

// A null name or one outside the table gives null, which field_get and field_set treat as nothing
// to do.
const Entry *entry_of(symbol *name)
{
    for (const Entry &e : kEntries)
        if (name && std::strcmp(e.name, name->name) == 0) return &e;
    return nullptr;
}

// False means that the entry gets no "disabled" setting at all, which differs from a setting of 0.
// Entries without a label get none, nor do the type, the enumeration and the initial value. The
// enumeration icons and the modulation range start disabled, the other labelled entries enabled.
bool disabled_setting(const Entry &e, int &value)
{
    if (!e.label) return false;
    const std::string n = e.name;
    if (n == "parameter_type" || n == "parameter_enum" || n == "parameter_initial") return false;
    value = (n == "parameter_enum_icons" || n == "parameter_modrange") ? 1 : 0;
    return true;
}

// Calls fn(key, value) for each setting of the entry, its label, order, save and default.
template <class Fn>
void each_setting(const Entry &e, Fn &&fn)
{
    // The text is cut at each semicolon, and each piece at its first space. "showforblob
    // 1;showforfile 1" gives two calls with the value 1, while "enumvals None Unipolar" keeps
    // "None Unipolar" as one value. A semicolon inside a value would split it.
    std::string all = e.settings;
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find(';', start);
        if (end == std::string::npos) end = all.size();
        const std::string item = all.substr(start, end - start);
        const size_t space = item.find(' ');
        // A piece without a space has no value and is passed over.
        if (space != std::string::npos) fn(item.substr(0, space), item.substr(space + 1));
        start = end + 1;
    }
    // The quotes keep a label of several words, such as "Long Name", together as one symbol when
    // it is parsed.
    if (e.label) fn("label", std::string("\"") + e.label + "\"");
    if (e.label && e.order) fn("order", std::to_string(e.order));
    if (e.deflt) fn("default", e.deflt);
    int d = 0;
    if (disabled_setting(e, d)) fn("disabled", std::to_string(d));
}

// A mirror gets the same settings except "save", which its caller sets to 0 so that a value is not
// saved both by the mirror and by the value attribute.
void add_settings(ruvclass *c, const char *attrname, const Entry &e, bool mirror)
{
    each_setting(e, [&](const std::string &key, const std::string &value) {
        // The parser needs a type for each key: text for the style and label, a list of atoms for
        // enumerations and defaults, and a number for the rest. A new key holding text has to be
        // added here, or it is parsed as a long.
        const char *type = key == "style" || key == "label" ? "symbol" : (key == "enumvals" || key == "default" || key == "enumenabled") ? "atom" : "long";
        class_attr_addattr_parse(c, attrname, key.c_str(), gensym(type), 0, value.c_str());
    });
    if (!mirror) class_attr_addattr_parse(c, attrname, "save", gensym("long"), 0, e.saved ? "1" : "0");
}

// The parameter is looked up through the owner at each call and not kept, so the accessors see its
// present state. Null means there is no owner or the owner has no parameter.
ParamObject *param_of(void *va)
{
    auto *a = static_cast<AttrParam *>(va);
    return a && a->owner ? P(object_parameter_getparameter(a->owner)) : nullptr;
}

// Answers a getter with a single atom, in an array provided by atom_alloc_array.
ruv_err one(long *ac, atom **av, const atom &a)
{
    char alloc = 0;
    if (!ac || !av) return RUV_ERR_INVALID_PTR;
    if (atom_alloc_array(1, ac, av, &alloc) != RUV_ERR_NONE) return RUV_ERR_GENERIC;
    **av = a;
    return RUV_ERR_NONE;
}

// ---- accessors, by kind ----

ruv_err field_get(AttrParam *va, object *attr, long *ac, atom **av)
{
    // Without a parameter or a table entry the call succeeds and leaves ac and av as the caller
    // set them.
    ParamObject *p = param_of(va);
    const Entry *e = entry_of(attr_getname(attr));
    if (!p || !e) return RUV_ERR_NONE;
    long n = 0;
    atom *got = nullptr;
    atom out;
    // This zero is the answer when the parameter has no value to give; for a Float entry it is
    // converted to 0.0 below.
    atom_setlong(&out, 0);
    if (object_attr_getvalueof(p, attr_getname(attr), &n, &got) == RUV_ERR_NONE && n > 0) out = got[0];
    // Only the first atom is used and it has been copied, so the array received from the parameter
    // can be released here.
    sysmem_freeptr(got);
    if (e->kind == Kind::Int) atom_setlong(&out, atom_getlong(&out));
    else if (e->kind == Kind::Float) atom_setfloat(&out, atom_getfloat(&out));
    return one(ac, av, out);
}

// Only the first atom counts, converted to the entry's kind before it reaches the parameter. An
// empty set is ignored and does not reset the field.
ruv_err field_set(AttrParam *va, object *attr, long ac, atom *av)
{
    ParamObject *p = param_of(va);
    const Entry *e = entry_of(attr_getname(attr));
    if (!p || !e || ac <= 0 || !av) return RUV_ERR_NONE;
    atom a;
    if (e->kind == Kind::Int) atom_setlong(&a, atom_getlong(av));
    else if (e->kind == Kind::Float) atom_setfloat(&a, atom_getfloat(av));
    else atom_setsym(&a, atom_getsym(av));
    object_attr_setvalueof(p, attr_getname(attr), 1, &a);
    return RUV_ERR_NONE;
}

// The array the parameter answers goes to the caller as it is, so entries of several atoms, such
// as an enumeration or a range, keep their full length.
ruv_err pass_get(AttrParam *va, object *attr, long *ac, atom **av)
{
    ParamObject *p = param_of(va);
    if (!p) return RUV_ERR_NONE;
    return object_attr_getvalueof(p, attr_getname(attr), ac, av);
}

// An empty set is ignored here too, but a refusal by the parameter is passed back, which field_set
// does not do.
ruv_err pass_set(AttrParam *va, object *attr, long ac, atom *av)
{
    ParamObject *p = param_of(va);
    if (!p || ac <= 0 || !av) return RUV_ERR_NONE;
    return object_attr_setvalueof(p, attr_getname(attr), ac, av);
}

// Declared ahead because special_set calls it, while its own attribute sets lead back into
// special_set.
void link_names(AttrParam *va);

// The two entries ahead of the test for a parameter can be answered without one. The others then
// succeed without writing an answer.
ruv_err special_get(AttrParam *va, object *attr, long *ac, atom **av)
{
    ParamObject *p = param_of(va);
    const std::string n = attr_getname(attr)->name;
    atom a;
    if (n == "parameter_type_enable") {
        // Without a parameter or its owner the answer is 2, the state in which the type is shown
        // and Blob is offered.
        atom_setlong(&a, p && p->owner ? p->type_enable : 2);
        return one(ac, av, a);
    }
    if (n == "parameter_initial_editable") {
        // This entry has no field of its own: it is the "inspector" setting of parameter_initial,
        // which special_set writes. If that attribute is absent the answer is 1.
        object *init = object_attr_get(va, A("parameter_initial"));
        atom_setlong(&a, init ? object_attr_attr_getlong(va, A("parameter_initial"), syms().inspector) : 1);
        if (!init) atom_setlong(&a, 1);
        return one(ac, av, a);
    }
    if (!p) return RUV_ERR_NONE;
    if (n == "parameter_linknames") {
        atom_setlong(&a, p->linknames);
    } else if (n == "parameter_type") {
        atom_setlong(&a, p->type);
    } else if (n == "parameter_vellval") {
        atom_setfloat(&a, p->curval);
    } else if (n == "parameter_path") {
        if (!p->owner) return RUV_ERR_GENERIC;
        bool failed = false;
        atom_setsym(&a, parameter_path_of(O(va), &failed));
    } else if (n == "parameter_scriptname") {
        // The scripting name belongs to the box and is read from there each time. A box without a
        // name, or no box, answers the empty symbol.
        object *box = p->owner ? owner_box(p->owner) : nullptr;
        symbol *v = box ? jbox_get_varname(box) : nullptr;
        atom_setsym(&a, v ? v : syms().empty);
    } else if (n == "parameter_maxval") {
        if (!p->owner) return RUV_ERR_NONE;
        // The owner's own value is answered with all its atoms, so this returns directly and skips
        // the single atom built for the other entries.
        return object_attr_getvalueof(p->owner, syms().valueof, ac, av);
    } else {
        return RUV_ERR_NONE;
    }
    return one(ac, av, a);
}

// An owner whose class has no such mirror is left alone, so callers may name any mirror without
// testing for it first.
void show_mirror(object *owner, const char *name, bool show)
{
    if (object_attr_get(owner, gensym(name))) object_attr_setinvisible(owner, gensym(name), show ? 0 : 1);
}

// For parameter_vellval and parameter_scriptname an empty set has a meaning, so both are handled
// before the general test that drops empty sets. An entry added below that test sees only sets
// with at least one atom and an existing parameter. Setting the path does nothing and reports no
// error.
ruv_err special_set(AttrParam *va, object *attr, long ac, atom *av)
{
    ParamObject *p = param_of(va);
    const std::string n = attr_getname(attr)->name;
    if (n == "parameter_path") return RUV_ERR_NONE;
    if (n == "parameter_vellval") {
        if (ac > 0 && av) {
            if (p) param_object_parameter_vellval_setter(p, atom_getfloat(av));
            return RUV_ERR_NONE;
        }
        // An empty set changes no value; it only announces this attribute and parameter_maxval as
        // modified to those attached to the parameter.
        if (p) {
            object_notify(p, syms().attr_modified, attr);
            object_notify(p, syms().attr_modified, object_attr_get(p, A("parameter_maxval")));
        }
        return RUV_ERR_NONE;
    }
    if (n == "parameter_scriptname") {
        if (!p || !p->owner) return RUV_ERR_NONE;
        object *box = owner_box(p->owner);
        if (!box) return RUV_ERR_GENERIC;
        symbol *current = jbox_get_varname(box);
        if (ac > 0 && av) {
            symbol *want = atom_getsym(av);
            // Setting the name the box already has ends here, without a rename or another pass
            // through link_names.
            if (want == current) return RUV_ERR_NONE;
            // The flag is raised only around the rename itself and lowered before link_names runs.
            // Keep the pair tight around jbox_set_varname.
            p->renaming = 1;
            jbox_set_varname(box, want);
            p->renaming = 0;
            if (p->linknames) link_names(va);
            return RUV_ERR_NONE;
        }
        // An empty set asks that the box have some name. An existing one is kept and only linked;
        // otherwise a unique one is made up below.
        if (current && current != syms().empty) {
            if (p->linknames) link_names(va);
            return RUV_ERR_NONE;
        }
        // The made-up name starts from the box's class. For a plain object box that would be the
        // same word for every object, so the object's help name is used, or its class name when it
        // offers none.
        symbol *base = jbox_get_ruvclass(box);
        if (base == syms().newobj) {
            // The buffer starts zeroed, so an object without the method, or one that writes
            // nothing, leaves an empty string and falls back to its class name.
            char help[256] = {0};
            if (zgetfn(p->owner, syms().helpname)) object_method(p->owner, syms().helpname, help);
            base = help[0] ? gensym(help) : object_classname(p->owner);
        }
        symbol *unique = jpatcher_uniqueboxname(reinterpret_cast<jpatcher *>(owner_patcher(p->owner)), base);
        p->renaming = 1;
        if (unique) jbox_set_varname(box, unique);
        p->renaming = 0;
        if (p->linknames) link_names(va);
        return RUV_ERR_NONE;
    }
    if (ac <= 0 || !av || !p) return RUV_ERR_NONE;
    if (n == "parameter_maxval") {
        if (!p->owner) return RUV_ERR_NONE;
        return object_attr_setvalueof(p->owner, syms().valueof, ac, av);
    }
    if (n == "parameter_linknames") {
        atom a;
        // Any number other than 0 is stored as 1.
        atom_setlong(&a, atom_getlong(av) != 0 ? 1 : 0);
        object_attr_setvalueof(p, A("parameter_linknames"), 1, &a);
        // The field is read again after the set, so names are linked only if the parameter took
        // the new state. Switching it on aligns the two names at once.
        if (p->linknames) link_names(va);
        return RUV_ERR_NONE;
    }
    if (n == "parameter_type") {
        const atom_long t = atom_getlong(av);
        // The type can change only while it is shown, in states 1 and 2, and a type above 2 needs
        // state 2. In state 1, type 2 (Enum) is accepted and type 3 (Blob) is ignored without an
        // error.
        if (p->type_enable != 1 && p->type_enable != 2) return RUV_ERR_NONE;
        if (t > 2 && p->type_enable != 2) return RUV_ERR_NONE;
        atom a;
        atom_setlong(&a, t);
        object_attr_setvalueof(p, A("parameter_type"), 1, &a);
        return RUV_ERR_NONE;
    }
    if (n == "parameter_type_enable") {
        if (!p->owner) return RUV_ERR_NONE;
        // The four states combine two choices. State 0 hides the type, 1 shows it without Blob, 2
        // shows it with Blob, and 3 hides it while Blob stays in the list. Values outside are
        // clamped, so 7 becomes 3.
        const long v = std::clamp<long>(static_cast<long>(atom_getlong(av)), 0, 3);
        const bool shown = v == 1 || v == 2, blob = v == 2 || v == 3;
        // The old state is taken before the field is overwritten below, since the comparison needs
        // both.
        const bool wasshown = p->type_enable == 1 || p->type_enable == 2;
        const bool wasblob = p->type_enable == 2 || p->type_enable == 3;
        show_mirror(p->owner, "_parameter_type", shown);
        if (object_attr_get(p->owner, gensym("_parameter_type")))
            object_attr_addattr_parse(p->owner, "_parameter_type", "enumvals", gensym("atom"), 0,
                                      blob ? "Float \"Int (0-255)\" Enum Blob" : "Float \"Int (0-255)\" Enum");
        // The disabled flag is written only when the state really changes. object_parameter_enable
        // writes back the state the parameter already has, so that call leaves the flag as the
        // class set it.
        if ((shown != wasshown || blob != wasblob) && object_attr_get(p->owner, gensym("_parameter_type")))
            object_attr_setdisabled(p->owner, gensym("_parameter_type"), shown ? 0 : 1);
        p->type_enable = static_cast<char>(v);
        // The field was written directly and not through an attribute setter, so the change has to
        // be announced separately.
        object_attr_touch(p, A("parameter_type_enable"));
        return RUV_ERR_NONE;
    }
    if (n == "parameter_initial_editable") {
        if (!p->owner || !object_attr_get(va, A("parameter_initial"))) return RUV_ERR_NONE;
        const long f = static_cast<long>(atom_getlong(av));
        // A mirror that does not exist counts as not hidden. That does no harm, since show_mirror
        // then finds nothing to change.
        const bool hidden = object_attr_get(p->owner, gensym("_parameter_initial")) &&
                            object_attr_attr_getlong(p->owner, gensym("_parameter_initial"), syms().invisible);
        char text[32];
        snprintf(text, sizeof text, "%ld", f);
        object_attr_addattr_parse(va, "parameter_initial", "inspector", gensym("long"), 0, text);
        // The mirror on the owner follows the setting and is touched only if its visibility
        // differs from what is wanted.
        if (f && hidden) show_mirror(p->owner, "_parameter_initial", true);
        else if (!f && !hidden) show_mirror(p->owner, "_parameter_initial", false);
        return RUV_ERR_NONE;
    }
    return RUV_ERR_NONE;
}

// Brings the box's scripting name and the parameter's long name together. A named box wins and its
// name becomes the long name; an unnamed box takes the long name. In the second case the set
// passes through special_set, which may call this again, and the box, now named, then takes the
// first branch.
void link_names(AttrParam *va)
{
    ParamObject *p = param_of(va);
    if (!p || !p->owner) return;
    object *box = owner_box(p->owner);
    symbol *varname = box ? jbox_get_varname(box) : nullptr;
    atom a;
    if (varname && varname != syms().empty) {
        atom_setsym(&a, varname);
        object_attr_setvalueof(va, A("parameter_longname"), 1, &a);
    } else if (box) {
        atom_setsym(&a, p->longname);
        object_attr_setvalueof(va, A("parameter_scriptname"), 1, &a);
    }
}

// Only allocates the record; attr_param_new fills in the attribute part and the owner.
void *attr_param_alloc()
{
    return object_alloc(g_attr_class);
}

void attr_param_free(AttrParam *a)
{
    attr_free_filters(reinterpret_cast<object *>(a));
}

// ---- mirrors ----

ruv_err dummy_get(object *owner, object *mirror, long *ac, atom **av)
{
    // A mirror holds no value of its own. Its name without the leading underscore is the entry on
    // the value attribute, so "_parameter_order" reads "parameter_order". Without a value
    // attribute, or under another name, the call fails.
    object *va = owner_valueattr(owner);
    symbol *name = attr_getname(mirror);
    if (!va || !name || std::strncmp(name->name, "_parameter_", 11) != 0) return RUV_ERR_GENERIC;
    return object_attr_getvalueof(va, gensym(name->name + 1), ac, av);
}

ruv_err dummy_set(object *owner, object *mirror, long ac, atom *av)
{
    object *va = owner_valueattr(owner);
    symbol *name = attr_getname(mirror);
    if (!va || !name || std::strncmp(name->name, "_parameter_", 11) != 0) return RUV_ERR_GENERIC;
    // A parameter with an index of 0 or more is marked dirty before the set is forwarded, whether
    // or not the value attribute then accepts it.
    if (ParamObject *p = P(object_parameter_getparameter(owner)); p && p->index >= 0) p->dirty = 1;
    return object_attr_setvalueof(va, gensym(name->name + 1), ac, av);
}

ruv_err annotation_get(object *owner, object *, long *ac, atom **av)
{
    ParamObject *p = P(object_parameter_getparameter(owner));
    atom a;
    atom_setsym(&a, p ? p->annotation : syms().empty);
    return one(ac, av, a);
}

// An empty set clears the name. An owner without a parameter has nowhere to keep it, so the value
// is dropped and the call still succeeds.
ruv_err annotation_set(object *owner, object *, long ac, atom *av)
{
    ParamObject *p = P(object_parameter_getparameter(owner));
    if (p) p->annotation = ac > 0 && av ? atom_getsym(av) : syms().empty;
    return RUV_ERR_NONE;
}

// The flag is kept in the owner's own store and not in the parameter, so it can be read and set
// while parameter mode is off. An owner that never stored one answers 1.
ruv_err mappable_get(object *owner, object *, long *ac, atom **av)
{
    atom_long v = 1;
    if (object_obex_lookuplong(owner, syms().parameter_mappable, &v) != RUV_ERR_NONE) v = 1;
    atom a;
    atom_setlong(&a, v);
    return one(ac, av, a);
}

ruv_err mappable_set(object *owner, object *, long ac, atom *av)
{
    // An empty set goes back to 1, the same value mappable_get answers when nothing is stored.
    object_obex_storelong(owner, syms().parameter_mappable, ac > 0 && av ? atom_getlong(av) : 1);
    return RUV_ERR_NONE;
}

// An entry is mirrored if it is saved and not marked invisible, or if it is marked for the
// inspector. parameter_order passes by the first rule. parameter_range is not saved but has
// "inspector 1" and passes by the second. parameter_mmin is saved but invisible, so it has no
// mirror. The mapping index is left out by name.
bool has_mirror(const Entry &e)
{
    if (std::strncmp(e.name, "parameter_", 10) != 0 || std::strcmp(e.name, "parameter_mapping_index") == 0)
        return false;
    const bool invisible = std::strstr(e.settings, "invisible 1") != nullptr;
    const bool inspector = std::strstr(e.settings, "inspector 1") != nullptr;
    return (e.saved && !invisible) || inspector;
}

// This is a plain text search and not a parse, so a key that is the ending of another key would
// match that one as well.
bool setting_on(const Entry &e, const char *key)
{
    return std::strstr(e.settings, (std::string(key) + " 1").c_str()) != nullptr;
}

}  // namespace

void attr_param_makeclass()
{
    DeferredMaker making(attr_param_makeclass);
    // Both the deferred registration and attr_param_new lead here, so a call that finds the class
    // already made leaves it alone.
    if (!making.first() || g_attr_class) return;
    ruvclass *c = class_new("attr_param", reinterpret_cast<method>(attr_param_alloc),
                            reinterpret_cast<method>(attr_param_free), static_cast<long>(sizeof(AttrParam)),
                            nullptr, 0, 0);
    attr_setup_class(c);
    for (const Entry &e : kEntries) {
        method get = nullptr, set = nullptr;
        switch (e.kind) {
        case Kind::Int:
        case Kind::Float:
        case Kind::Sym:
            get = reinterpret_cast<method>(field_get);
            set = reinterpret_cast<method>(field_set);
            break;
        case Kind::Pass:
            get = reinterpret_cast<method>(pass_get);
            set = reinterpret_cast<method>(pass_set);
            break;
        case Kind::Special:
            get = reinterpret_cast<method>(special_get);
            set = reinterpret_cast<method>(special_set);
            break;
        }
        class_addattr(c, attribute_new(e.name, gensym(e.type), 0, get, set));
        add_settings(c, e.name, e, false);
    }
    // The value attribute's own settings as the inspector and the box saver read them.
    class_addattr_parse(c, "invisible", gensym("long"), 0, "1");
    class_addattr_parse(c, "label", gensym("symbol"), 0, "\"Parameter Value\"");
    class_addattr_parse(c, "save", gensym("long"), 0, "0");
    class_addattr_parse(c, "category", gensym("symbol"), 0, "Parameter");
    class_addattr_parse(c, "default", gensym("atom"), 0, "0");
    class_addattr_parse(c, "attr_attr_save", gensym("long"), 0, "1");
    class_register(syms().nobox, c);
    // The pointer is stored last, so code that finds it set has a class with all its attributes.
    g_attr_class = c;
}

void attr_param_init()
{
    // The exchange lets only the first call register the class, even if two threads arrive
    // together. The class itself is made when it is first needed.
    if (g_started.exchange(true)) return;
    class_register_deferred(syms().nobox, syms().attr_param, attr_param_makeclass);
}

// With both cleared, attr_param_new answers null until attr_param_init runs again and registers
// the class anew.
void attr_param_classfree()
{
    g_started = false;
    g_attr_class = nullptr;
}

// Null is answered before the parameter system has started and when the class or the record cannot
// be made. The name must not be null, as its text is read here.
object *attr_param_new(object *owner, symbol *name, symbol *type, long flags, method get, method set)
{
    if (!g_started) return nullptr;
    if (!g_attr_class) attr_param_makeclass();
    ruvclass *c = g_attr_class;
    if (!c) return nullptr;
    auto *a = static_cast<AttrParam *>(object_alloc(c));
    if (!a) return nullptr;
    attr_object_setup(reinterpret_cast<object *>(a), name->name, type, flags, get, set);
    // param_of finds the parameter through this pointer and is_valueattr_of compares it, so it
    // must be set before the attribute is used.
    a->owner = owner;
    return reinterpret_cast<object *>(a);
}

bool is_valueattr_of(object *va, object *owner)
{
    // The order of the tests matters: the object must be live before its class is asked for, and
    // of this class before it may be read as an AttrParam.
    return owner && g_attr_class && object_live(va) && ruv_dispatch_internal::class_of(va) == g_attr_class &&
           reinterpret_cast<AttrParam *>(va)->owner == owner;
}

// Mirrors are added to the class, so every object of it has them, and they start invisible.
// Parameter mode then shows them object by object through object_parameter_enable_dummy_attrs.
long class_parameter_dummy_attr_init(ruvclass *c)
{
    if (!g_started) return -1;
    for (const Entry &e : kEntries) {
        if (!has_mirror(e)) continue;
        const std::string mirror = std::string("_") + e.name;
        class_addattr(c, attribute_new(mirror.c_str(), gensym(e.type), 0, reinterpret_cast<method>(dummy_get),
                                       reinterpret_cast<method>(dummy_set)));
        add_settings(c, mirror.c_str(), e, true);
        // These come after the entry's own settings. "save" stays 0 because the value is saved
        // with the value attribute.
        class_attr_addattr_parse(c, mirror.c_str(), "save", gensym("long"), 0, "0");
        class_attr_addattr_parse(c, mirror.c_str(), "invisible", gensym("long"), 0, "1");
        class_attr_addattr_parse(c, mirror.c_str(), "category", gensym("symbol"), 0, "Parameter");
        class_attr_addattr_parse(c, mirror.c_str(), "hidefromquickref", gensym("long"), 0, "1");
        class_attr_addattr_parse(c, mirror.c_str(), "nofreeze", gensym("long"), 0, "1");
        class_attr_addattr_parse(c, mirror.c_str(), "dragdisabled", gensym("long"), 0, "1");
    }
    // A class that already defines annotation_name keeps its own version and settings.
    if (!class_attr_get(c, syms().annotation_name)) {
        class_addattr(c, attribute_new("annotation_name", gensym("symbol"), 0,
                                       reinterpret_cast<method>(annotation_get),
                                       reinterpret_cast<method>(annotation_set)));
        class_attr_addattr_parse(c, "annotation_name", "label", gensym("symbol"), 0, "\"Annotation Name\"");
        class_attr_addattr_parse(c, "annotation_name", "category", gensym("symbol"), 0, "Description");
        class_attr_addattr_parse(c, "annotation_name", "default", gensym("atom"), 0, "\"\"");
        class_attr_addattr_parse(c, "annotation_name", "save", gensym("long"), 0, "1");
        class_attr_addattr_parse(c, "annotation_name", "invisible", gensym("long"), 0, "1");
    }
    return 0;
}

// Shows the mirrors that suit the parameter's type. A number shows all of them. A blob shows those
// marked showforblob, or all if its type state is not 0. Other types show those marked
// showforfile.
void object_parameter_enable_dummy_attrs(object *owner)
{
    ParamObject *p = P(object_parameter_getparameter(owner));
    if (p && owner_valueattr(owner)) {
        for (const Entry &e : kEntries) {
            const std::string n = e.name;
            // These two are left to special_set, which shows or hides them as
            // parameter_type_enable and parameter_initial_editable are set.
            if (n == "parameter_type" || n == "parameter_initial" || !has_mirror(e)) continue;
            bool eligible = false;
            if (is_number(p)) eligible = true;
            else if (p->type == PARAM_TYPE_BLOB) eligible = p->type_enable != 0 || setting_on(e, "showforblob");
            else eligible = setting_on(e, "showforfile");
            if (eligible && setting_on(e, "showonlyinVell9") && !object_parameter_is_in_Vell(owner)) continue;
            if (eligible) show_mirror(owner, ("_" + n).c_str(), true);
        }
    }
    // The annotation name is shown even when the owner has no parameter or value attribute yet.
    if (object_attr_get(owner, syms().annotation_name)) object_attr_setinvisible(owner, syms().annotation_name, 0);
}

// Hides all the mirrors, the type and initial value included, without looking at the parameter, so
// it also works once that is gone.
void object_parameter_disable_dummy_attrs(object *owner)
{
    for (const Entry &e : kEntries)
        if (has_mirror(e)) show_mirror(owner, (std::string("_") + e.name).c_str(), false);
    if (object_attr_get(owner, syms().annotation_name)) object_attr_setinvisible(owner, syms().annotation_name, 1);
}

// Gives the owner its value attribute and opens the parameter attributes. Failure to make or add
// it answers -1, with the parameter's cached pointer untouched.
long object_parameter_enable(object *owner, ParamObject *p)
{
    object *va = attr_param_new(owner, syms().valueof, gensym("float64"), 0,
                                reinterpret_cast<method>(object_valueof_get),
                                reinterpret_cast<method>(object_valueof_set));
    if (!va || object_addattr(owner, va) != RUV_ERR_NONE) return -1;
    attach(owner, va);
    p->cached_valueattr = va;
    p->has_cached_valueattr = 1;
    atom a;
    atom_setlong(&a, p->type_enable);
    // The present state is written back through the attribute, so that special_set brings the type
    // mirror's visibility and its list of types into line with it.
    object_attr_setvalueof(va, A("parameter_type_enable"), 1, &a);
    atom_setlong(&a, 1);
    // Setting this to 1 marks the initial value for the inspector and shows its mirror if it was
    // hidden.
    object_attr_setvalueof(va, A("parameter_initial_editable"), 1, &a);
    // An owner with this method may adjust the value attribute here, after the two settings above
    // and before the remaining mirrors are shown, so a type it changes still decides which of them
    // appear.
    if (zgetfn(owner, syms().parameter_attr_override)) object_method(owner, syms().parameter_attr_override, va);
    object_parameter_enable_dummy_attrs(owner);
    return 0;
}

// The ids of the boxes from the outermost one down to the parameter's own.
symbol *parameter_path_of(object *vao, bool *failed)
{
    // The path is built from the inside out, with each enclosing box's id put in front. A box "b"
    // in a patcher held by box "a" gives "a::b". If that patcher is instance 3 of the object in
    // "a", the path is "a.3::b".
    auto *va = reinterpret_cast<AttrParam *>(vao);
    ParamObject *p = param_of(va);
    if (failed) *failed = false;
    // No parameter, owner or box gives the empty symbol, which does not count as a failure.
    if (!p || !p->owner) return syms().empty;
    object *box = owner_box(p->owner);
    if (!box) return syms().empty;
    symbol *id = object_attr_getsym(box, syms().id);
    std::string path = id && id != syms().empty ? id->name : "";
    object *patcher = owner_patcher(p->owner);
    while (patcher) {
        bool assoc = false;
        object *holder = jpatcher_get_box(patcher);
        if (!holder) {
            // The patcher answers the object it belongs to.
            auto *associated = static_cast<object *>(object_method(patcher, syms().getassoc));
            // A patcher without a box of its own may still belong to an object, and that object's
            // box then stands in as the holder.
            if (associated && !object_isnogood(associated)) object_obex_lookup(associated, syms().pB, &holder);
            assoc = holder != nullptr;
        }
        // With no holder at all the outermost patcher has been reached, and the path is complete.
        if (!holder) break;
        symbol *hid = object_attr_getsym(holder, syms().id);
        std::string next;
        if (hid && hid != syms().empty && hid->name[0]) {
            if (assoc) {
                object *o = jbox_get_object(holder);
                if (o) {
                    // An index below 1, or an object that cannot tell one, leaves the id without a
                    // number.
                    long index = 0;
                    if (zgetfn(o, syms().getindex))
                        index = reinterpret_cast<long>(object_method(o, syms().getindex, patcher));
                    next = index >= 1 ? std::string(hid->name) + "." + std::to_string(index) + "::" + path
                                      : std::string(hid->name) + "::" + path;
                }
            } else {
                next = std::string(hid->name) + "::" + path;
            }
        }
        // A holder without an id, or one reached by association whose box has no object, breaks
        // the chain. The error is posted and failed is set, but the inner part built so far is
        // still returned.
        if (next.empty()) {
            object_error(p->owner, "error constructing path for parameter object");
            if (failed) *failed = true;
            break;
        }
        // The length is limited at each level. As outer ids are put in front, it is the inner end
        // that is cut from a path over 2048 bytes.
        path = next.substr(0, 2048);
        patcher = jpatcher_get_parentpatcher(patcher);
    }
    return gensym(path.c_str());
}

}  // namespace params

using namespace params;

// Prepares a class whose objects can become parameters. Both attributes added here are visible
// from the start, as they are needed before parameter mode is on, while the mirrors added at the
// end stay hidden until then.
long class_parameter_init(ruvclass *c)
{
    if (!c) return 0;
    class_addattr(c, attribute_new("parameter_enable", gensym("char"), 0,
                                   reinterpret_cast<method>(object_parameter_enable_get),
                                   reinterpret_cast<method>(object_parameter_enable_set)));
    class_attr_addattr_parse(c, "parameter_enable", "style", gensym("symbol"), 0, "onoff");
    class_attr_addattr_parse(c, "parameter_enable", "label", gensym("symbol"), 0, "\"Parameter Mode Enable\"");
    class_attr_addattr_parse(c, "parameter_enable", "order", gensym("long"), 0, "5");
    class_attr_addattr_parse(c, "parameter_enable", "save", gensym("long"), 0, "1");
    class_attr_addattr_parse(c, "parameter_enable", "category", gensym("symbol"), 0, "Parameter");
    class_attr_addattr_parse(c, "parameter_enable", "default", gensym("atom"), 0, "0");
    class_addattr(c, attribute_new("parameter_mappable", gensym("char"), 0, reinterpret_cast<method>(mappable_get),
                                   reinterpret_cast<method>(mappable_set)));
    class_attr_addattr_parse(c, "parameter_mappable", "style", gensym("symbol"), 0, "onoff");
    class_attr_addattr_parse(c, "parameter_mappable", "label", gensym("symbol"), 0, "\"Visible to Mapping\"");
    class_attr_addattr_parse(c, "parameter_mappable", "order", gensym("long"), 0, "10");
    // This default matches the 1 that mappable_get answers when nothing is stored; change the two
    // together.
    class_attr_addattr_parse(c, "parameter_mappable", "default", gensym("atom"), 0, "1");
    class_attr_addattr_parse(c, "parameter_mappable", "save", gensym("long"), 0, "1");
    class_attr_addattr_parse(c, "parameter_mappable", "category", gensym("symbol"), 0, "Parameter");
    class_parameter_dummy_attr_init(c);
    return 0;
}
