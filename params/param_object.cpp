// The parameter object: the record of one parameter-enabled owner's parameter, its
// class with every parameter attribute, the setter rules by which one attribute
// limits another, and the attributes it enables and disables on its owner by type.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "kernel/objects/class_internal.h"
#include "kernel/objects/dispatch_internal.h"
#include "params/param_internal.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/eventcontext.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace params {

namespace {

// Keeps one parameter record for an owner and offers its fields as attributes, some stored
// directly and others run through setters that keep type, range, modulation and visibility
// consistent with one another. A type change drives much of this: it reruns the visibility rule,
// redoes the enabling and feeds the range back through range_set. A new range is offered to the
// owner before it reaches the minimum and maximum. The functions share g_class, which
// param_object_classinit must fill before param_object_new can allocate or is_param can answer
// true.
ruvclass *g_class = nullptr;

// Casts a typed function to the generic method pointer the class calls take. The compiler then no
// longer checks the arguments, so a getter or setter must keep the exact parameter list it is
// called with.
template <class F>
method M(F f)
{
    return reinterpret_cast<method>(f);
}

// Hands n atoms to a getter's caller: into its own array, or a new one.
ruv_err give_atoms(long *ac, atom **av, long n, const atom *src)
{
    if (!ac || !av) return RUV_ERR_INVALID_PTR;
    // Having nothing to give counts as success: the count becomes 0 and *av stays as it came, so a
    // caller must look at the count before the array.
    if (n <= 0) {
        *ac = 0;
        return RUV_ERR_NONE;
    }
    char alloc = 0;
    if (const ruv_err err = atom_alloc_array(n, ac, av, &alloc); err != RUV_ERR_NONE) return err;
    std::copy(src, src + n, *av);
    return RUV_ERR_NONE;
}

// The atom can live on the stack because give_atoms copies it before returning.
ruv_err give_long(long *ac, atom **av, atom_long v)
{
    atom a;
    atom_setlong(&a, v);
    return give_atoms(ac, av, 1, &a);
}
ruv_err give_float(long *ac, atom **av, double v)
{
    atom a;
    atom_setfloat(&a, v);
    return give_atoms(ac, av, 1, &a);
}

// The atoms as one text, cut to limit characters.
std::string atoms_text(long ac, atom *av, size_t limit)
{
    if (ac <= 0 || !av) return {};
    // A lone symbol is read by its name directly, with no text buffer to allocate and free.
    if (ac == 1 && atom_gettype(av) == atomtype_sym) {
        std::string s = atom_getsym(av)->name;
        return s.substr(0, limit);
    }
    char *text = nullptr;
    long size = 0;
    if (atom_gettext(ac, av, &size, &text, 0) != RUV_ERR_NONE || !text) return {};
    std::string s = text;
    // The buffer made by atom_gettext belongs to this function, so it is released once s holds its
    // own copy.
    sysmem_freeptr(text);
    return s.substr(0, limit);
}

// A symbol atom comes back as it is, so the limit applies only to numbers and other atoms that are
// turned into text first.
symbol *atom_text_sym(const atom *a, size_t limit)
{
    if (atom_gettype(a) == atomtype_sym) return atom_getsym(a);
    return gensym(atoms_text(1, const_cast<atom *>(a), limit).c_str());
}

// Checks the count and the pointer before reading the type, so an empty or null list is simply
// false. The type must match exactly: a float does not pass as a long.
bool first_is(long ac, atom *av, long type)
{
    return ac > 0 && av && atom_gettype(av) == type;
}

// Replaces an owned symbol array and its count, turning each atom into a symbol. The caller must
// pass at least one atom.
void set_symbols(atom *&items, atom_long &count, long ac, atom *av)
{
    // The new symbols are gathered before the old array is freed, so av may point into items
    // itself.
    std::vector<atom> made(static_cast<size_t>(ac));
    for (long i = 0; i < ac; ++i) atom_setsym(&made[i], atom_text_sym(av + i, 1024));
    sysmem_freeptr(items);
    items = static_cast<atom *>(sysmem_newptr(static_cast<long>(sizeof(atom)) * ac));
    // After a failed allocation items is null, so the count must drop to 0 as well or the getters
    // would copy from a null array.
    if (!items) {
        count = 0;
        return;
    }
    std::copy(made.begin(), made.end(), items);
    count = ac;
}

// Goes through the attribute rather than the field, so that the attribute's own setter and its
// rules run.
void set_attr(ParamObject *p, const char *name, long ac, atom *av)
{
    object_attr_setvalueof(p, A(name), ac, av);
}
void set_attr_long(ParamObject *p, const char *name, atom_long v)
{
    atom a;
    atom_setlong(&a, v);
    set_attr(p, name, 1, &a);
}
void set_attr_float(ParamObject *p, const char *name, double v)
{
    atom a;
    atom_setfloat(&a, v);
    set_attr(p, name, 1, &a);
}

// ---- the setters ----

ruv_err order_set(ParamObject *p, void *, long ac, atom *av)
{
    // Anything but a long is ignored and still reported as success.
    if (first_is(ac, av, atomtype_long)) p->order = atom_getlong(av);
    return RUV_ERR_NONE;
}

// Empty text leaves the old name in place. A real name is stored, passed to the owner's box when
// names are linked, and then used to load the parameter again.
ruv_err longname_set(ParamObject *p, void *, long ac, atom *av)
{
    const std::string text = atoms_text(ac, av, 2048);
    if (text.empty()) return RUV_ERR_NONE;
    // The previous name has to be saved before the next line overwrites it. A null name is stored
    // as the empty symbol.
    object_obex_storesym(p, syms().old_longname, p->longname ? p->longname : syms().empty);
    p->longname = gensym(text.c_str());
    if (p->linknames && p->owner) {
        if (object *box = owner_box(p->owner)) {
            // The flag is up only during the jbox_set_varname call, so code reached from inside
            // that call can tell that the rename began here.
            p->renaming = 1;
            jbox_set_varname(box, p->longname);
            p->renaming = 0;
        }
    }
    // A rename outside class loading starts the parameter over: initialized is cleared first, so
    // the load sees a parameter that is not yet set up.
    if (!eventcontext_findtype(EVENTCONTEXT_CLASS_LOADING)) {
        p->initialized = 0;
        param_object_loadfn(p);
    }
    return RUV_ERR_NONE;
}

ruv_err shortname_set(ParamObject *p, void *, long ac, atom *av)
{
    const std::string text = atoms_text(ac, av, 2048);
    if (!text.empty()) p->shortname = gensym(text.c_str());
    return RUV_ERR_NONE;
}

// Declared ahead of their definitions because type_set reads the range and sets it again.
ruv_err range_get(ParamObject *p, void *, long *ac, atom **av);
ruv_err range_set(ParamObject *p, void *, long ac, atom *av);

// Runs in full even when the type is unchanged, which enum_set relies on to refresh the limits
// after its item count changes. Only the range pass at the end needs a real change of type.
ruv_err type_set(ParamObject *p, void *, long ac, atom *av)
{
    if (ac <= 0 || !av) return RUV_ERR_NONE;
    const int32_t before = p->type;
    p->type = static_cast<int32_t>(std::clamp<atom_long>(atom_getlong(av), 0, 4));
    if (is_number(p)) {
        // An enum's limits are item positions: three items give 0 to 2, and an empty list gives 0
        // to 0. The other number types take their limits from mmin and mmax.
        if (p->type == PARAM_TYPE_ENUM) {
            p->lmin = 0;
            p->lmax = static_cast<double>(std::max<atom_long>(p->enumcount - 1, 0));
        } else {
            p->lmin = p->mmin;
            p->lmax = p->mmax;
        }
        write_current(p);
    }
    // Writing the flag back to itself reruns invisible_set under the new type. A visible number
    // with 0 that becomes a blob ends up with 1, since 0 is not allowed there.
    set_attr_long(p, "parameter_invisible", p->invisible);
    apply_enabling(p);
    if (p->type != before) {
        long n = 0;
        atom *r = nullptr;
        // The range is read and set under the new type so that its rules apply. A float range of 0
        // to 1000.5 turned into an integer reads as 0 and 1000 and is cut to 0 and 255, unless the
        // owner supplies or changes the range. Blob and file types stop here because range_get
        // answers an error.
        if (range_get(p, nullptr, &n, &r) == RUV_ERR_NONE && n >= 2) range_set(p, nullptr, n, r);
        sysmem_freeptr(r);
    }
    return RUV_ERR_NONE;
}

// True when clipping and stepping would leave the current value exactly as it is, which lets the
// limit setters skip a needless write.
bool fits(ParamObject *p)
{
    return param_object_clip_and_step(O(p), p->curval) == p->curval;
}

// An enum reports its limits as positions in the item list, whatever mmin and mmax hold; other
// types report the stored numbers.
ruv_err mmin_get(ParamObject *p, void *, long *ac, atom **av)
{
    if (p->type == PARAM_TYPE_ENUM) return give_long(ac, av, 0);
    return give_float(ac, av, p->mmin);
}
ruv_err mmax_get(ParamObject *p, void *, long *ac, atom **av)
{
    if (p->type == PARAM_TYPE_ENUM) return give_long(ac, av, std::max<atom_long>(p->enumcount - 1, 0));
    return give_float(ac, av, p->mmax);
}

ruv_err mmin_set(ParamObject *p, void *, long ac, atom *av)
{
    if (ac <= 0 || !av) return RUV_ERR_NONE;
    // A symbol carries no number, so the present limit is kept and the rest of the setter still
    // runs with it.
    double v = atom_gettype(av) == atomtype_sym ? p->mmin : atom_getfloat(av);
    if (p->type == PARAM_TYPE_ENUM) v = 0;
    // An integer parameter spans at most 256 values, and here the maximum stays fixed. With mmax
    // at 1000, asking for a minimum of 0 gives 745.
    if (p->type == PARAM_TYPE_INT) v = std::max(v, p->mmax - 255);
    p->mmin = v;
    // The automation value is pulled up to the new minimum so it does not lie below the range: 5
    // becomes 10 when the minimum becomes 10.
    p->autoval = std::max(p->autoval, v);
    p->lmin = v;
    if (!fits(p)) write_current(p);
    return RUV_ERR_NONE;
}

ruv_err mmax_set(ParamObject *p, void *, long ac, atom *av)
{
    if (ac <= 0 || !av) return RUV_ERR_NONE;
    double v = atom_gettype(av) == atomtype_sym ? p->mmax : atom_getfloat(av);
    // The mirror of the rule in mmin_set, with the minimum fixed: with mmin at 0, asking for 400
    // gives 255.
    if (p->type == PARAM_TYPE_INT) v = std::min(v, p->mmin + 255);
    p->mmax = v;
    p->autoval = std::min(p->autoval, v);
    p->lmax = v;
    if (!fits(p)) write_current(p);
    // An enum without items gets numbered ones from its maximum. A value of 3.7 truncates to 3, so
    // n is 4, the items are the symbols 0, 1, 2 and 3, and the limits become 0 and 3. Existing
    // items are left alone.
    if (p->type == PARAM_TYPE_ENUM && p->enumcount == 0 && v >= 0) {
        const long n = static_cast<long>(std::trunc(v)) + 1;
        std::vector<atom> items(static_cast<size_t>(n));
        for (long i = 0; i < n; ++i) atom_setlong(&items[i], i);
        set_symbols(p->enumv, p->enumcount, n, items.data());
        p->lmin = 0;
        p->lmax = static_cast<double>(n - 1);
    }
    return RUV_ERR_NONE;
}

ruv_err enum_get(ParamObject *p, void *, long *ac, atom **av)
{
    return give_atoms(ac, av, static_cast<long>(p->enumcount), p->enumv);
}
ruv_err enum_set(ParamObject *p, void *, long ac, atom *av)
{
    if (ac <= 0 || !av) return RUV_ERR_NONE;
    set_symbols(p->enumv, p->enumcount, ac, av);
    // Setting the type to its present value makes type_set work out the limits again, so an enum's
    // lmax follows the new number of items.
    set_attr_long(p, "parameter_type", p->type);
    return RUV_ERR_NONE;
}
ruv_err icons_get(ParamObject *p, void *, long *ac, atom **av)
{
    return give_atoms(ac, av, static_cast<long>(p->iconcount), p->icons);
}
ruv_err icons_set(ParamObject *p, void *, long ac, atom *av)
{
    if (ac > 0 && av) set_symbols(p->icons, p->iconcount, ac, av);
    return RUV_ERR_NONE;
}

// Answers the item list for an enum and two numbers for the other number types. Blob and file
// types have no range, so they give a count of 0 and an error, which type_set uses to skip them.
ruv_err range_get(ParamObject *p, void *, long *ac, atom **av)
{
    if (p->type == PARAM_TYPE_ENUM) return give_atoms(ac, av, static_cast<long>(p->enumcount), p->enumv);
    if (p->type > PARAM_TYPE_ENUM) {
        if (ac) *ac = 0;
        return RUV_ERR_GENERIC;
    }
    double lo = p->mmin, hi = p->mmax;
    // An owner with its own minmax attribute takes precedence over the stored limits, but only if
    // it answers at least two atoms; otherwise mmin and mmax stand.
    if (p->owner && object_attr_get(p->owner, syms().parameter_minmax)) {
        long n = 0;
        atom *r = nullptr;
        if (object_attr_getvalueof(p->owner, syms().parameter_minmax, &n, &r) == RUV_ERR_NONE && n >= 2) {
            lo = atom_getfloat(r);
            hi = atom_getfloat(r + 1);
        }
        sysmem_freeptr(r);
    }
    atom out[2];
    if (p->type == PARAM_TYPE_INT) {
        // Integer bounds are truncated toward zero, so -2.5 reads as -2.
        atom_setlong(out, static_cast<atom_long>(lo));
        atom_setlong(out + 1, static_cast<atom_long>(hi));
    } else {
        atom_setfloat(out, lo);
        atom_setfloat(out + 1, hi);
    }
    return give_atoms(ac, av, 2, out);
}

// The owner's own range attributes see a new range first and may change it; an
// empty answer means the owner is itself pushing its range here.
bool offer_range(ParamObject *p, atom *lo, atom *hi, long ac, atom *av, std::vector<atom> &items)
{
    long rc = ac;
    atom *rv = av;
    // With no owner to ask, rc and rv still hold the caller's list, so the range passes unchanged.
    if (p->owner) object_parameter_minmax_set_fromrange(p->owner, p->type, lo, hi, ac, av, &rc, &rv);
    if (rc <= 0 || !rv) return false;
    items.assign(rv, rv + rc);
    // A pointer other than av is an array made for this call and is freed once copied; av still
    // belongs to the caller.
    if (rv != av) sysmem_freeptr(rv);
    return true;
}

// Needs at least two atoms. An enum takes them as its new items, while a number type takes the
// first two as bounds in either order and writes nothing if the owner declines.
ruv_err range_set(ParamObject *p, void *, long ac, atom *av)
{
    if (!av || p->type > PARAM_TYPE_ENUM || ac < 2) return RUV_ERR_NONE;
    std::vector<atom> items;
    if (p->type == PARAM_TYPE_ENUM) {
        if (offer_range(p, nullptr, nullptr, ac, av, items))
            set_attr(p, "parameter_enum", static_cast<long>(items.size()), items.data());
        return RUV_ERR_NONE;
    }
    if (atom_gettype(av) == atomtype_sym || atom_gettype(av + 1) == atomtype_sym) return RUV_ERR_NONE;
    double lo = std::min(atom_getfloat(av), atom_getfloat(av + 1));
    double hi = std::max(atom_getfloat(av), atom_getfloat(av + 1));
    if (p->type == PARAM_TYPE_INT) {
        // Bounds are truncated first and the width is limited afterwards. An input of 300.7 and
        // -2.5 gives lo -2 and hi 300, and hi is then cut to 253.
        lo = static_cast<double>(static_cast<atom_long>(lo));
        hi = std::min(static_cast<double>(static_cast<atom_long>(hi)), lo + 255);
    }
    atom bounds[2];
    atom_setfloat(bounds, lo);
    atom_setfloat(bounds + 1, hi);
    if (!offer_range(p, bounds, bounds + 1, ac, av, items)) return RUV_ERR_NONE;
    // The owner may have altered the bounds, so they are read back; for number types items only
    // shows that there was an answer.
    lo = atom_getfloat(bounds);
    hi = atom_getfloat(bounds + 1);
    // Both fields must move together before the setters run, because each setter limits its value
    // against the other bound. Going from 0..127 to -1000..-900, mmin_set would otherwise compare
    // with 127 and stop at -128.
    if (p->type == PARAM_TYPE_INT) {
        p->mmin = lo;
        p->mmax = hi;
    }
    set_attr_float(p, "parameter_mmin", lo);
    set_attr_float(p, "parameter_mmax", hi);
    return RUV_ERR_NONE;
}

// Reports only a mode the type supports: a float gives its stored mode, an integer gives 4 or 0,
// and the rest give 0.
ruv_err modmode_get(ParamObject *p, void *, long *ac, atom **av)
{
    atom_long v = 0;
    if (p->type == PARAM_TYPE_FLOAT) v = p->modmode;
    else if (p->type == PARAM_TYPE_INT && p->modmode == 4) v = 4;
    return give_long(ac, av, v);
}
ruv_err modmode_set(ParamObject *p, void *, long ac, atom *av)
{
    if (ac <= 0 || !av) return RUV_ERR_NONE;
    int32_t v = static_cast<int32_t>(std::clamp<atom_long>(atom_getlong(av), 0, 4));
    if (p->type == PARAM_TYPE_INT && v != 4) v = 0;
    if (p->type >= PARAM_TYPE_ENUM) v = 0;
    p->modmode = v;
    // Whether parameter_modrange is enabled depends on the mode, so the enabling is redone after
    // the mode is stored.
    apply_enabling(p);
    // Modulation restarts with each mode set, even to the same mode: modval goes to 1 in mode 1
    // and to 0 in the others, and the rate and remainder are cleared.
    p->modval = v == 1 ? 1.0 : 0.0;
    p->mrate = 0;
    p->mremain = 0;
    return RUV_ERR_NONE;
}

ruv_err modrange_get(ParamObject *p, void *, long *ac, atom **av)
{
    atom out[2];
    atom_setfloat(out, p->modmin);
    atom_setfloat(out + 1, p->modmax);
    return give_atoms(ac, av, 2, out);
}
// Takes the two bounds in either order, so 90 and 10 store 10 and 90. A symbol among them, or
// fewer than two atoms, changes nothing.
ruv_err modrange_set(ParamObject *p, void *, long ac, atom *av)
{
    if (ac < 2 || !av || atom_gettype(av) == atomtype_sym || atom_gettype(av + 1) == atomtype_sym)
        return RUV_ERR_NONE;
    const double a = atom_getfloat(av), b = atom_getfloat(av + 1);
    set_attr_float(p, "parameter_modmin", std::min(a, b));
    set_attr_float(p, "parameter_modmax", std::max(a, b));
    return RUV_ERR_NONE;
}

ruv_err initial_enable_set(ParamObject *p, void *, long ac, atom *av)
{
    if (ac <= 0 || !av) return RUV_ERR_NONE;
    const char was = p->initial_enable;
    p->initial_enable = atom_getlong(av) != 0 ? 1 : 0;
    // Only a switch from off to on takes the current value as the initial one. Setting it on
    // again, or while the parameter is still loading, keeps the initial value already stored.
    if (p->initial_enable && !was && p->initialized && p->owner) object_parameter_current_to_initial(p->owner);
    return RUV_ERR_NONE;
}

ruv_err initial_get(ParamObject *p, void *, long *ac, atom **av)
{
    if (!p->initial) {
        if (ac) *ac = 0;
        return RUV_ERR_NONE;
    }
    long n = 0;
    atom *items = nullptr;
    atomarray_getatoms(p->initial, &n, &items);
    // The atoms are copied out, since the array behind items still belongs to p->initial.
    return give_atoms(ac, av, n, items);
}

// Stores its own copy of the value: an atomarray is duplicated, and other input is put into a new
// array. The old array is freed only after the new one is made, so the input may come from it.
ruv_err initial_set(ParamObject *p, void *, long ac, atom *av)
{
    if (ac <= 0 || !av) return RUV_ERR_GENERIC;
    atomarray *next = nullptr;
    if (atomisatomarray(av)) {
        next = atomarray_duplicate(static_cast<atomarray *>(atom_getobj(av)));
        if (next) atomarray_flags(next, 1);
        if (p->initial) object_free(p->initial);
        p->initial = next;
        return RUV_ERR_NONE;
    }
    std::vector<atom> items(av, av + ac);
    // A dictionary in the first atom is cloned so that the stored initial value does not share the
    // caller's object.
    if (atomisdictionary(av))
        atom_setobj(&items[0], dictionary_clone(static_cast<dictionary *>(atom_getobj(av))));
    // A number type keeps one atom, so a list of 5 6 7 stores just 5; other types keep the whole
    // list.
    const long n = is_number(p) ? 1 : ac;
    next = atomarray_new(n, items.data());
    if (next) atomarray_flags(next, 1);
    if (p->initial) object_free(p->initial);
    p->initial = next;
    // Until the parameter is initialized, its initial value is also applied as the current one.
    // Afterwards only the stored initial value changes.
    if (!p->initialized && next) {
        long m = 0;
        atom *got = nullptr;
        atomarray_getatoms(next, &m, &got);
        param_object_parameter_setblobval(p, m, got);
    }
    return RUV_ERR_NONE;
}

ruv_err unitstyle_set(ParamObject *p, void *, long ac, atom *av)
{
    if (ac <= 0 || !av) return RUV_ERR_NONE;
    p->unitstyle = static_cast<int32_t>(std::clamp<atom_long>(atom_getlong(av), 0, 10));
    // The units text is enabled only for style 9, so a style change has to redo the enabling.
    apply_enabling(p);
    return RUV_ERR_NONE;
}

ruv_err steps_set(ParamObject *p, void *, long ac, atom *av)
{
    if (ac <= 0 || !av) return RUV_ERR_NONE;
    // Negative counts become 0. The current value is then written again because steps affect which
    // values are allowed.
    p->steps = std::max<atom_long>(0, atom_getlong(av));
    if (valueattr_of(p)) write_current(p);
    return RUV_ERR_NONE;
}

ruv_err units_set(ParamObject *p, void *, long ac, atom *av)
{
    // Unlike the name setters, this one accepts empty input, which clears the units.
    p->units = gensym(atoms_text(ac, av, 4096).c_str());
    return RUV_ERR_NONE;
}

// A type that is not a number reads as at least 1, even if the field still holds 0.
ruv_err invisible_get(ParamObject *p, void *, long *ac, atom **av)
{
    atom_long v = p->invisible;
    if (!is_number(p) && v < 1) v = 1;
    return give_long(ac, av, v);
}
ruv_err invisible_set(ParamObject *p, void *, long ac, atom *av)
{
    if (ac <= 0 || !av) return RUV_ERR_NONE;
    const atom_long v = atom_getlong(av);
    // Numbers may use 0, 1 or 2. Other types have only 1 and 2, so anything below 2 is stored as
    // 1.
    if (is_number(p)) p->invisible = static_cast<char>(std::clamp<atom_long>(v, 0, 2));
    else p->invisible = v < 2 ? 1 : 2;
    return RUV_ERR_NONE;
}

ruv_err type_enable_set(ParamObject *p, void *, long ac, atom *av)
{
    // No atoms means off for the field, while the value attribute receives the caller's arguments
    // unchanged.
    p->type_enable = ac > 0 && av ? static_cast<char>(atom_getlong(av)) : 0;
    if (object *va = valueattr_of(p)) object_attr_setvalueof(va, A("parameter_type_enable"), ac, av);
    return RUV_ERR_NONE;
}

// Attributes that pass straight through to the owner's value attribute.
ruv_err pass_get(ParamObject *p, object *attr, long *ac, atom **av)
{
    object *va = valueattr_of(p);
    if (!va) {
        if (ac) *ac = 0;
        return RUV_ERR_NONE;
    }
    return object_attr_getvalueof(va, attr_getname(attr), ac, av);
}
ruv_err pass_set(ParamObject *p, object *attr, long ac, atom *av)
{
    object *va = valueattr_of(p);
    if (!va) return RUV_ERR_NONE;
    return object_attr_setvalueof(va, attr_getname(attr), ac, av);
}

ruv_err maxval_get(ParamObject *p, void *, long *ac, atom **av)
{
    if (!p->owner || !owner_valueattr(p->owner)) {
        if (ac) *ac = 0;
        return RUV_ERR_NONE;
    }
    return object_attr_getvalueof(p->owner, syms().valueof, ac, av);
}
ruv_err maxval_set(ParamObject *p, void *, long ac, atom *av)
{
    if (!p->owner || !owner_valueattr(p->owner)) return RUV_ERR_NONE;
    return object_attr_setvalueof(p->owner, syms().valueof, ac, av);
}

ruv_err vellval_get(ParamObject *p, void *, long *ac, atom **av)
{
    object *va = valueattr_of(p);
    // Without a value attribute the record's own current value is the answer.
    if (!va) return give_float(ac, av, p->curval);
    return object_attr_getvalueof(va, A("parameter_vellval"), ac, av);
}
ruv_err vellval_set(ParamObject *p, void *, long ac, atom *av)
{
    // Ignored until the parameter is initialized, so a value set during loading does not pass
    // through here.
    if (ac > 0 && av && p->initialized && p->owner) param_object_parameter_setvellval(p, atom_getfloat(av));
    return RUV_ERR_NONE;
}

ruv_err learning_get(ParamObject *p, void *, long *ac, atom **av)
{
    atom_long mode = 0;
    if (object *device = plugdevice_of(p)) {
        // The device is asked only if it has the method. The mode comes back through the second
        // pointer and stays 0 if there is no device or no method.
        if (zgetfn(device, gensym("getlearningcolor"))) {
            void *a = nullptr;
            atom_long b = 0;
            object_method(device, gensym("getlearningcolor"), &a, &b);
            mode = b;
        }
    }
    p->learning = static_cast<int32_t>(mode);
    return give_long(ac, av, mode);
}

ruv_err mapindex_set(ParamObject *p, void *, long ac, atom *av)
{
    if (!first_is(ac, av, atomtype_long)) return RUV_ERR_GENERIC;
    const atom_long index = atom_getlong(av);
    // Index 0 skips the check for an index already in use. A taken index only produces a warning,
    // and it is stored all the same.
    if (index != 0) {
        if (object *hub = hub_of(p); hub && zgetfn(hub, syms().automappingindexexists)) {
            long used = 0;
            object_method(hub, syms().automappingindexexists, reinterpret_cast<void *>(index), &used);
            if (used && p->initialized && p->owner) object_warn(p->owner, "Automapping index exists.");
        }
    }
    p->mapindex = index;
    return RUV_ERR_NONE;
}

ruv_err fileref_path_set(ParamObject *p, void *, long ac, atom *av)
{
    if (!first_is(ac, av, atomtype_sym)) return RUV_ERR_NONE;
    // The new path is stored before the hub is told, so the hub's handler finds the record up to
    // date.
    p->fileref_path = atom_getsym(av);
    if (object *hub = hub_of(p); hub && zgetfn(hub, gensym("fileref_changed")))
        object_method(hub, gensym("fileref_changed"), p->longname, p->fileref_path);
    return RUV_ERR_NONE;
}

// ---- the class ----

void *param_object_new(object *owner);
void param_object_free(ParamObject *p);

object *offset_attr(const char *name, const char *type, long flags, method get, method set, long offset)
{
    return attr_offset_new(name, gensym(type), flags, get, set, offset);
}

}  // namespace

// Gives a field's offset as the long that the class and attribute calls expect.
#define OFF(field) static_cast<long>(offsetof(ParamObject, field))

// Builds the class on first use. The answer can still be null when param_object_classinit returns
// early without making it.
ruvclass *param_object_class()
{
    if (!g_class) param_object_classinit();
    return g_class;
}

// The order of the tests matters: the object must be found live before its class is read.
bool is_param(object *x)
{
    // The library's own live test and class read: every value asks this several times.
    return x && g_class && object_live(x) && ruv_dispatch_internal::class_of(x) == g_class;
}

double lo_of(ParamObject *p)
{
    return p->type == PARAM_TYPE_ENUM ? 0.0 : p->mmin;
}
// Four enum items give 3; an empty enum gives 0 rather than -1.
double hi_of(ParamObject *p)
{
    return p->type == PARAM_TYPE_ENUM ? static_cast<double>(std::max<atom_long>(p->enumcount - 1, 0)) : p->mmax;
}
// A new parameter has index -1, so it does not count as automated until it is given an index of 0
// or more.
bool is_automated(ParamObject *p)
{
    return is_number(p) && p->index >= 0 && p->invisible == 0;
}

object *valueattr_of(ParamObject *p)
{
    if (!p->owner) return nullptr;
    // Only a found attribute is cached. A null result is looked up again on the next call, so an
    // attribute added to the owner later is still found.
    if (!p->has_cached_valueattr || !p->cached_valueattr) {
        p->cached_valueattr = owner_valueattr(p->owner);
        p->has_cached_valueattr = p->cached_valueattr != nullptr;
    }
    return p->cached_valueattr;
}

object *owner_valueattr(object *owner)
{
    return owner ? object_attr_get_own(owner, syms().valueof) : nullptr;
}

bool device_is_vell(object *device)
{
    if (!device) return false;
    symbol *c = object_classname(device);
    return c == syms().vellowner || c == syms().qzv_device;
}

object *plugdevice_of(ParamObject *p)
{
    // A missing device is remembered too, so the lookup is repeated only after has_cached_device
    // is cleared.
    if (p->has_cached_device) return p->cached_device;
    object *device = nullptr;
    if (p->owner) object_parameter_getplugdevice(p->owner, &device);
    p->cached_device = device;
    p->has_cached_device = 1;
    return device;
}

// Marks an attribute of the value attribute and the owner's mirror of it disabled.
static void mark_disabled(ParamObject *p, const char *name, bool off)
{
    if (object *va = valueattr_of(p)) object_attr_setdisabled(va, A(name), off ? 1 : 0);
    if (p->owner) {
        // The owner's mirror has the same name with an underscore in front, so parameter_range is
        // matched by _parameter_range. An owner without the mirror is skipped.
        const std::string mirror = std::string("_") + name;
        if (object_attr_get(p->owner, gensym(mirror.c_str())))
            object_attr_setdisabled(p->owner, gensym(mirror.c_str()), off ? 1 : 0);
    }
}

static void set_enumenabled(ParamObject *p, const char *name, const char *value)
{
    const std::string mirror = std::string("_") + name;
    if (object *va = valueattr_of(p)) object_attr_addattr_parse(va, name, "enumenabled", gensym("atom"), 0, value);
    if (p->owner && object_attr_get(p->owner, gensym(mirror.c_str()))) {
        object_attr_addattr_parse(p->owner, mirror.c_str(), "enumenabled", gensym("atom"), 0, value);
        // Tells those watching the owner that the mirror changed, as its selectable entries are
        // now different.
        object_notify(p->owner, syms().attr_modified, object_attr_get(p->owner, gensym(mirror.c_str())));
    }
}

// Works out which attributes make sense from the type, unit style and modulation mode. It sets
// both the enabled and the disabled state on each run, so it can be called again after any of the
// three changes.
void apply_enabling(ParamObject *p)
{
    const bool blobfile = p->type >= PARAM_TYPE_BLOB;
    const bool notnum = p->type >= PARAM_TYPE_ENUM;
    for (const char *name : {"parameter_range", "parameter_exponent", "parameter_steps", "parameter_speedlim",
                             "parameter_defer", "parameter_info"})
        mark_disabled(p, name, blobfile);
    mark_disabled(p, "parameter_unitstyle", notnum);
    mark_disabled(p, "parameter_modmode", notnum);
    mark_disabled(p, "parameter_units", p->unitstyle != 9 || notnum);
    // The modulation range counts only for a float or integer in mode 4; an integer in mode 0 has
    // it disabled.
    mark_disabled(p, "parameter_modrange", notnum || p->modmode != 4);
    mark_disabled(p, "parameter_enum_icons", p->type != PARAM_TYPE_ENUM);
    if (p->owner && object_attr_get(p->owner, syms().parameter_mappable))
        object_attr_setdisabled(p->owner, syms().parameter_mappable, blobfile ? 1 : 0);
    // One row per type and one flag per mode, matching what modmode_set accepts: a float has all
    // five modes, an integer only 0 and 4, and an enum only 0.
    static const char *const modes[] = {"1 1 1 1 1", "1 0 0 0 1", "1 0 0 0 0", "0 0 0 0 0", "0 0 0 0 0"};
    set_enumenabled(p, "parameter_modmode", modes[std::clamp(p->type, 0, 4)]);
    set_enumenabled(p, "parameter_invisible", blobfile ? "0 1 1" : "1 1 1");
}

void param_object_classinit()
{
    DeferredMaker making(param_object_classinit);
    // The second test keeps an existing class from being built and registered twice.
    if (!making.first() || g_class) return;
    ruvclass *c = class_new("param_object", M(param_object_new), M(param_object_free),
                            static_cast<long>(sizeof(ParamObject)), nullptr, atomtype_obj, 0);
    class_obexoffset_set(c, OFF(obex));
    const long hidden = ATTR_FLAG_USER_NOGET | ATTR_FLAG_USER_NOSET;
    struct Plain {
        const char *name, *type;
        long offset;
    };
    // These fields have no accessors here, so a write lands in the field with no clamping and no
    // effect on the others.
    const Plain plain[] = {
        {"parameter_linknames", "char", OFF(linknames)},
        {"parameter_lmin", "float64", OFF(lmin)},
        {"parameter_lmax", "float64", OFF(lmax)},
        {"parameter_modmin", "float64", OFF(modmin)},
        {"parameter_modmax", "float64", OFF(modmax)},
        {"parameter_exponent", "float64", OFF(exponent)},
        {"parameter_speedlim", "float64", OFF(speedlim)},
        {"parameter_defer", "char", OFF(defer)},
        {"parameter_info", "symbol", OFF(info)},
        {"parameter_bogus", "int32", OFF(bogus)},
        {"parameter_focus", "char", OFF(focus)},
        {"parameter_annotation_name", "symbol", OFF(annotation)},
        {"parameter_automation_value", "float64", OFF(autoval)},
        {"parameter_modulation_value", "float64", OFF(modval)},
        {"parameter_automation_state", "int32", OFF(autostate)},
        {"parameter_dirty", "char", OFF(dirty)},
        {"parameter_assignment_text_midi", "symbol", OFF(assign_midi)},
        {"parameter_assignment_text_key", "symbol", OFF(assign_key)},
        {"parameter_assignment_text_macro", "symbol", OFF(assign_macro)},
        {"parameter_noblobcache", "char", OFF(noblobcache)},
    };
    for (const Plain &a : plain) class_addattr(c, offset_attr(a.name, a.type, 0, nullptr, nullptr, a.offset));
    class_attr_addattr_parse(c, "parameter_focus", "readonly", gensym("long"), 0, "1");
    class_addattr(c, offset_attr("parameter_index", "long", hidden, nullptr, nullptr, OFF(index)));

    struct Special {
        const char *name, *type;
        long offset;
        method get, set;
        long flags;
    };
    // Rows with offset 0 have no field behind them and depend on their functions for their value.
    const Special special[] = {
        {"parameter_order", "long", OFF(order), nullptr, M(order_set), 0},
        {"parameter_longname", "symbol", OFF(longname), nullptr, M(longname_set), 0},
        {"parameter_scriptname", "symbol", 0, M(pass_get), M(pass_set), 0},
        {"parameter_shortname", "symbol", OFF(shortname), nullptr, M(shortname_set), 0},
        {"parameter_type", "int32", OFF(type), nullptr, M(type_set), 0},
        {"parameter_mmin", "float64", OFF(mmin), M(mmin_get), M(mmin_set), 0},
        {"parameter_mmax", "float64", OFF(mmax), M(mmax_get), M(mmax_set), 0},
        {"parameter_maxval", "atom", 0, M(maxval_get), M(maxval_set), 0},
        {"parameter_enum", "atom", 0, M(enum_get), M(enum_set), 0},
        {"parameter_enum_icons", "atom", 0, M(icons_get), M(icons_set), 0},
        {"parameter_range", "atom", 0, M(range_get), M(range_set), 0},
        {"parameter_vellval", "float64", OFF(curval), M(vellval_get), M(vellval_set), 0},
        {"parameter_modmode", "int32", OFF(modmode), M(modmode_get), M(modmode_set), 0},
        {"parameter_modrange", "atom", 0, M(modrange_get), M(modrange_set), 0},
        {"parameter_initial_enable", "char", OFF(initial_enable), nullptr, M(initial_enable_set), 0},
        {"parameter_initial", "atom", 0, M(initial_get), M(initial_set), 0},
        {"parameter_initial_editable", "char", 0, M(pass_get), M(pass_set), 0},
        {"parameter_unitstyle", "int32", OFF(unitstyle), nullptr, M(unitstyle_set), 0},
        {"parameter_steps", "long", OFF(steps), nullptr, M(steps_set), 0},
        {"parameter_units", "symbol", OFF(units), nullptr, M(units_set), 0},
        {"parameter_invisible", "char", OFF(invisible), M(invisible_get), M(invisible_set), 0},
        {"parameter_type_enable", "char", OFF(type_enable), nullptr, M(type_enable_set), 0},
        {"parameter_learning_mode", "int32", OFF(learning), M(learning_get), nullptr, ATTR_FLAG_NOSET},
        {"parameter_mapping_index", "long", OFF(mapindex), nullptr, M(mapindex_set), 0},
        {"parameter_fileref_path", "symbol", OFF(fileref_path), nullptr, M(fileref_path_set),
         ATTR_FLAG_USER_NOSET},
        {"parameter_fileref_displaypath", "symbol", OFF(fileref_displaypath), nullptr, nullptr, ATTR_FLAG_NOSET},
        {"parameter_fileref_displayname", "symbol", OFF(fileref_displayname), nullptr, nullptr, ATTR_FLAG_NOSET},
    };
    for (const Special &a : special) {
        // An offset of 0 stands for no field, so a field listed here must not be the first member
        // of ParamObject or it would be taken as having no storage.
        object *attr = a.offset ? offset_attr(a.name, a.type, a.flags, a.get, a.set, a.offset)
                                : attribute_new(a.name, gensym(a.type), a.flags, a.get, a.set);
        class_addattr(c, attr);
    }
    class_attr_addattr_parse(c, "parameter_mapping_index", "invisible", gensym("long"), 0, "1");
    class_addmethod(c, M(param_object_notify_entry), "notify", atomtype_cant, 0);
    class_addmethod(c, M(param_object_automate_entry), "param_automate", atomtype_cant, 0);
    class_addmethod(c, M(param_object_modulate_entry), "param_modulate", atomtype_cant, 0);
    class_addmethod(c, M(param_object_autoclient_add), "parameter_autoclient_add", atomtype_cant, 0);
    class_addmethod(c, M(param_object_autoclient_remove), "parameter_autoclient_remove", atomtype_cant, 0);
    class_register(syms().nobox, c);
    // Published last, so that is_param and param_object_new do not see a class that is still being
    // filled.
    g_class = c;
}

void param_object_classfree()
{
    // From here is_param answers false for any object, until the class is built again.
    g_class = nullptr;
}

namespace {

// Sets the defaults and links the record to its owner and to the owner's patcher if there is one.
// A failed allocation answers null before anything is attached.
void *param_object_new(object *owner)
{
    auto *p = static_cast<ParamObject *>(object_alloc(g_class));
    if (!p) return nullptr;
    p->owner = owner;
    p->type_enable = 1;
    p->index = -1;
    // Text fields begin as the empty symbol rather than null, so their names can be read at once.
    p->longname = p->shortname = p->units = p->info = p->annotation = syms().empty;
    p->assign_midi = p->assign_key = p->assign_macro = syms().empty;
    p->fileref_path = p->fileref_displaypath = p->fileref_displayname = syms().empty;
    p->regname = p->savedpath = syms().empty;
    // The working limit lmax starts equal to mmax, as type_set would leave it for a number that is
    // not an enum.
    p->mmax = 127;
    p->lmax = 127;
    p->modmax = 127;
    p->unitstyle = 10;
    p->exponent = 1.0;
    p->speedlim = 1.0;
    // No output yet: the first one is never held back by the speed limit, however
    // early in the scheduler's time it comes.
    p->lasttick = -std::numeric_limits<double>::infinity();
    p->userchange = 1;
    p->accept_restore = 1;
    p->listpos = -1;
    critical_new(&p->lock);
    object_register_unique(syms().nobox, symbol_unique(), p);
    if (owner) {
        attach(owner, p);
        object *patcher = nullptr;
        object_obex_lookup(owner, syms().pP, &patcher);
        if (patcher) {
            attach(p, patcher);
            // Remembered only when attached, which tells param_object_free whether there is a
            // patcher to detach from.
            p->toppatcher = patcher;
        }
    }
    return p;
}

// Stops the timers first, then cuts the ties to owner, patcher and registry, and releases the
// owned arrays and objects. The lock goes last, once the other teardown is done.
void param_object_free(ParamObject *p)
{
    parameter_links_changed();
    free_timers(p);
    if (p->owner) {
        object_detach_byptr(p, p->owner);
        object_detach_byptr(p->owner, p);
        object *mine = nullptr;
        // The owner's link is removed only if it still points at this record, so a newer parameter
        // put in its place keeps its link.
        if (object_obex_lookup(p->owner, syms()._parameter, &mine) == RUV_ERR_NONE && mine == O(p)) {
            object_obex_chuck(p->owner, syms()._parameter);
            parameter_links_changed();
        }
    }
    if (p->toppatcher) object_detach_byptr(p, p->toppatcher);
    object_unregister(p);
    sysmem_freeptr(p->enumv);
    sysmem_freeptr(p->icons);
    if (p->initial) object_free(p->initial);
    param_free_cached(p);
    // Only a record that was given a registry name has an entry to drop; the empty symbol set at
    // creation means none.
    if (p->regname && p->regname != syms().empty) drop_from_registry(p);
    if (p->stored) object_free(p->stored);
    critical_free(p->lock);
}

}  // namespace

}  // namespace params
