// Mappable classes: a value-holding class that says what kind of value it holds and
// which of its own attributes or functions hold its range. The class gets two hidden
// attributes, "##parameter_hasminmax##" and "##parameter_minmax##", whose settings
// keep the class's functions and the former setters of its range attributes; the
// parameter's range and the object's own range attributes then follow each other.
#include <cmath>
#include <vector>

#include "params/param_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/eventcontext.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

using namespace params;

namespace {

// The signatures behind the untyped method pointers that a class hands in. Nothing checks them
// when a setting is read back, so a registered function must match its type exactly. The enum and
// range functions answer 0 for success.
typedef long (*hasrange_getfn)(object *);
typedef void (*hasrange_setfn)(object *, char);
typedef long (*enum_getfn)(object *, long *, atom **);
typedef long (*enum_setfn)(object *, long, atom *);
typedef long (*range_getfn)(object *, double *, double *);
typedef void (*range_setfn)(object *, double, double);

// The key under which the owner carries a flag of 1 while object_parameter_minmax_set_fromrange
// pushes a range into it.
symbol *setting_sym()
{
    return gensym("##parameter_minmax_setting##");
}

// Stands in as the "getter" of "##parameter_hasminmax##" when the class gives no hasrange_get, so
// such a class reports that it has a range.
long always_one(object *)
{
    return 1;
}

// A setting of one of the two attributes as the owner sees it.
std::vector<atom> setting(object *owner, symbol *attr, const char *name)
{
    long n = 0;
    atom *av = nullptr;
    std::vector<atom> out;
    // The setting is looked up before its value is asked for, so a missing one simply yields an
    // empty vector. The atoms are copied out, which lets the fetched array be freed here.
    if (object_attr_attr_get(owner, attr, gensym(name)) &&
        object_attr_attr_getvalueof(owner, attr, gensym(name), &n, &av) == RUV_ERR_NONE && av)
        out.assign(av, av + n);
    sysmem_freeptr(av);
    return out;
}

// Reads back what class_setting_fn stored: one object atom that carries a function pointer. A
// missing setting or another atom type gives nullptr, which callers take as "the class has no such
// function". F must be the type the function was registered with.
template <class F>
F setting_fn(object *owner, symbol *attr, const char *name)
{
    const std::vector<atom> v = setting(owner, attr, name);
    return v.empty() || atom_gettype(&v[0]) != atomtype_obj ? nullptr
                                                            : reinterpret_cast<F>(atom_getobj(&v[0]));
}

// The (name, former setter) pair of an overridden range attribute.
bool override_pair(object *owner, const char *name, symbol **attrname, method *former)
{
    const std::vector<atom> v = setting(owner, syms().parameter_minmax, name);
    // override_setter writes the pair as a symbol followed by an object atom; anything else counts
    // as not overridden.
    if (v.size() < 2 || atom_gettype(&v[0]) != atomtype_sym || atom_gettype(&v[1]) != atomtype_obj)
        return false;
    *attrname = atom_getsym(&v[0]);
    *former = reinterpret_cast<method>(atom_getobj(&v[1]));
    // A null former setter also gives false, although both outputs are already written by then, so
    // callers must go by the result and not by the outputs.
    return *former != nullptr;
}

// Tells whether the setting exists at all, whereas setting_fn answers nullptr both for a missing
// setting and for one that holds no function.
bool has_setting(object *owner, const char *name)
{
    return object_attr_attr_get(owner, syms().parameter_minmax, gensym(name)) != nullptr;
}

ruv_err give(long *ac, atom **av, const std::vector<atom> &atoms)
{
    if (!ac || !av) return RUV_ERR_INVALID_PTR;
    char alloc = 0;
    // The array is allocated for the caller, who owns it afterwards. A failed allocation gives -4,
    // and the copy below stops at the smaller of the two counts.
    if (atom_alloc_array(static_cast<long>(atoms.size()), ac, av, &alloc) != RUV_ERR_NONE) return -4;
    for (size_t i = 0; i < atoms.size() && static_cast<long>(i) < *ac; ++i) (*av)[i] = atoms[i];
    return RUV_ERR_NONE;
}

void class_setting_fn(ruvclass *c, symbol *attr, const char *name, method fn)
{
    atom a;
    atom_setobj(&a, reinterpret_cast<void *>(fn));
    class_attr_addattr_atoms(c, attr->name, name, gensym("pointer"), 0, 1, &a);
}

void make_readonly(ruvclass *c)
{
    // The setting is tested in object_parameter_minmax_set_fromrange: with it on, a new parameter
    // range is not pushed to the owner, and the owner's range is read back instead.
    class_attr_addattr_parse(c, syms().parameter_minmax->name, "readonly", gensym("long"), 0, "1");
}

// Replaces the setter of the class's attribute `name` and keeps the former one in
// the setting `key` of "##parameter_minmax##".
void override_setter(ruvclass *c, symbol *name, const char *key, method replacement)
{
    // The result is used unchecked, so the attribute must exist; class_parameter_mappable tests
    // that before it calls here.
    auto *a = reinterpret_cast<_attr *>(class_attr_get(c, name));
    atom pair[2];
    atom_setsym(&pair[0], name);
    // The former setter has to be saved before a->set is replaced below. Saved afterwards, it
    // would be the replacement itself, which would then call itself without end.
    atom_setobj(&pair[1], reinterpret_cast<void *>(a->set));
    class_attr_addattr_atoms(c, syms().parameter_minmax->name, key, gensym("atom"), 0, 2, pair);
    a->set = replacement;
}

atom float_atom(double v)
{
    atom a;
    atom_setfloat(&a, v);
    return a;
}
atom long_atom(atom_long v)
{
    atom a;
    atom_setlong(&a, v);
    return a;
}

// Builds the entries 0, 1, 2 and so on up to the truncated maximum: 3.7 gives 0, 1, 2, 3. A
// negative or non-finite maximum gives an empty list, and the list stops at 4096 entries.
std::vector<atom> count_items(double maximum)
{
    std::vector<atom> items;
    const long n = maximum >= 0 && std::isfinite(maximum) ? static_cast<long>(std::trunc(maximum)) : -1;
    for (long i = 0; i <= n && i < 4096; ++i) items.push_back(long_atom(i));
    return items;
}

// Calls a former setter with the atoms (already filtered by the attribute's own
// filters on the way in).
ruv_err call_former(method former, object *owner, object *attr, long ac, atom *av)
{
    return reinterpret_cast<ruv_err (*)(object *, object *, long, atom *)>(former)(owner, attr, ac, av);
}

bool minmax_setting(object *owner)
{
    atom_long v = 0;
    return object_obex_lookuplong(owner, setting_sym(), &v) == RUV_ERR_NONE && v == 1;
}

}  // namespace

namespace params {

// Refills the parameter's enum list from the owner's "enumgetter". Without a getter, or when it
// fails or has no items, the parameter keeps the list it had.
void mappable_items_to_enum(object *owner, ParamObject *p)
{
    auto fn = setting_fn<enum_getfn>(owner, syms().parameter_minmax, "enumgetter");
    long n = 0;
    atom *items = nullptr;
    if (fn && fn(owner, &n, &items) == 0 && n > 0 && items) {
        // The new list is allocated before the old one is released, so a failed allocation leaves
        // the parameter unchanged.
        auto *copy = static_cast<atom *>(sysmem_newptr(static_cast<long>(sizeof(atom)) * n));
        if (copy) {
            for (long i = 0; i < n; ++i) {
                if (atom_gettype(&items[i]) == atomtype_sym)
                    copy[i] = items[i];
                else {
                    // Enum entries are kept as symbols, so a number is stored as its text form.
                    char *text = nullptr;
                    long size = 0;
                    atom_gettext(1, &items[i], &size, &text, 0);
                    atom_setsym(&copy[i], gensym(text ? text : ""));
                    sysmem_freeptr(text);
                }
            }
            sysmem_freeptr(p->enumv);
            p->enumv = copy;
            p->enumcount = n;
            // The bounds are indexes into the list, so three items give 0 to 2.
            p->lmin = 0;
            p->lmax = static_cast<double>(n - 1);
        }
    }
    // The array belongs to this function once the getter has filled it in, so an enum getter must
    // hand out a fresh allocation and not a static table.
    sysmem_freeptr(items);
}

}  // namespace params

long class_parameter_mappable(ruvclass *c, parameter_mappable_info *info)
{
    // Must be called on a class that already carries the parameter flag. The test that follows
    // also refuses a class that has either attribute, so a second call changes nothing and returns
    // -1.
    if (!c || !info || !(c->flags & CLASS_FLAG_PARAMETER)) return -1;
    if (class_attr_get(c, syms().parameter_hasminmax) || class_attr_get(c, syms().parameter_minmax))
        return -1;
    // The low four bits of the flags hold the kind of value. Enum and integer-range kinds take
    // their range from the class even when the source flag is not set; the other kinds do so only
    // with that flag.
    const long kind = static_cast<long>(info->flags & 0xf);
    const bool sourced = (info->flags & PARAM_MAPPABLE_HAS_SOURCE) || kind == PARAM_MAPPABLE_ENUM ||
                         kind == PARAM_MAPPABLE_INT_RANGE;
    symbol *has = syms().parameter_hasminmax, *mm = syms().parameter_minmax;
    class_addattr(c, attribute_new(has->name, gensym("char"), 0,
                                   reinterpret_cast<method>(object_parameter_hasminmax_get),
                                   reinterpret_cast<method>(object_parameter_hasminmax_set)));
    class_addattr(
        c, attribute_new(mm->name, gensym("atom"), 0, reinterpret_cast<method>(object_parameter_minmax_get),
                         reinterpret_cast<method>(object_parameter_minmax_set)));
    for (symbol *name : {has, mm})
        class_attr_addattr_parse(c, name->name, "invisible", gensym("long"), 0, "1");

    dictionary *proto = dictionary_prototypefromclass(c);
    dictionary *pp = nullptr;
    if (proto) {
        object *sub = nullptr;
        // An existing parameter prototype is extended rather than replaced, so entries the class
        // put there earlier stay.
        if (dictionary_getdictionary(proto, syms().parameter_prototype, &sub) != RUV_ERR_NONE || !sub) {
            pp = dictionary_new();
            dictionary_appenddictionary(proto, syms().parameter_prototype, reinterpret_cast<object *>(pp));
        } else {
            pp = reinterpret_cast<dictionary *>(sub);
        }
    }
    // Writes the default type and, when the range is known at this point, its bounds.
    // PARAM_MAPPABLE_INT_RANGE passes false because its bounds come from the class.
    auto prototype = [&](long type, double lo, double hi, bool range) {
        if (!pp) return;
        dictionary_appendlong(pp, A("parameter_type"), type);
        if (!range) return;
        dictionary_appendfloat(pp, A("parameter_mmin"), lo);
        dictionary_appendfloat(pp, A("parameter_mmax"), hi);
    };
    // True for kinds whose range follows from the kind alone, such as 0 to 127. It decides below
    // whether a missing setter or attribute makes the range read-only.
    bool fixed = false;
    method enum_get = info->enum_get;
    // The two range tests rely on the order of the PARAM_MAPPABLE constants, so a new kind must be
    // placed with care.
    if (kind >= PARAM_MAPPABLE_TOGGLE_ZEROONE && kind <= PARAM_MAPPABLE_ENUM) {
        prototype(PARAM_TYPE_ENUM, 0, 1, true);
        // A function supplied by the class wins; the two toggle kinds fall back to the built-in
        // lists at the end of the file.
        if (!enum_get && kind == PARAM_MAPPABLE_TOGGLE_ZEROONE)
            enum_get = reinterpret_cast<method>(object_parameter_enum_toggle_zeroone);
        if (!enum_get && kind == PARAM_MAPPABLE_TOGGLE_OFFON)
            enum_get = reinterpret_cast<method>(object_parameter_enum_toggle_offon);
        if (enum_get) class_setting_fn(c, mm, "enumgetter", enum_get);
        if (info->enum_set) class_setting_fn(c, mm, "enumsetter", info->enum_set);
        fixed = kind != PARAM_MAPPABLE_ENUM;
    } else if (kind >= PARAM_MAPPABLE_INT_127 && kind <= PARAM_MAPPABLE_INT_RANGE) {
        prototype(PARAM_TYPE_INT, 0, kind == PARAM_MAPPABLE_INT_127 ? 127 : 255,
                  kind != PARAM_MAPPABLE_INT_RANGE);
        fixed = kind != PARAM_MAPPABLE_INT_RANGE;
    }
    class_setting_fn(c, has, "getter",
                     info->hasrange_get ? info->hasrange_get : reinterpret_cast<method>(always_one));
    if (info->hasrange_set) class_setting_fn(c, has, "setter", info->hasrange_set);

    // Without a source no getter or override is stored, so object_parameter_minmax_get falls
    // through to the bounds the parameter itself holds.
    if (!sourced) {
        make_readonly(c);
        return 0;
    }
    // The source decides what first and second mean: two functions, an attribute name with a
    // read-only flag, or two attribute names.
    switch (info->source) {
        case PARAM_RANGE_FUNCTIONS:
            if (info->first) class_setting_fn(c, mm, "getter", reinterpret_cast<method>(info->first));
            if (info->second) class_setting_fn(c, mm, "setter", reinterpret_cast<method>(info->second));
            if (!info->second || fixed) make_readonly(c);
            break;
        case PARAM_RANGE_SIZE: {
            auto *size = static_cast<symbol *>(info->first);
            if (size && class_attr_get(c, size)) {
                override_setter(c, size, "override_size",
                                reinterpret_cast<method>(object_parameter_override_size_set));
                // Here second is no pointer but a number carried in one, and only its low byte
                // counts as the read-only flag.
                if (reinterpret_cast<intptr_t>(info->second) & 0xff) make_readonly(c);
            } else if (fixed) {
                make_readonly(c);
            }
            break;
        }
        case PARAM_RANGE_MINMAX: {
            auto *lo = static_cast<symbol *>(info->first), *hi = static_cast<symbol *>(info->second);
            // Both attributes must exist before either setter is replaced, because the getter and
            // setter of the range use the minimum and maximum overrides only as a pair.
            if (lo && hi && class_attr_get(c, lo) && class_attr_get(c, hi)) {
                override_setter(c, lo, "override_minimum",
                                reinterpret_cast<method>(object_parameter_override_minimum_set));
                override_setter(c, hi, "override_maximum",
                                reinterpret_cast<method>(object_parameter_override_maximum_set));
                if (info->readonly & 0xff) make_readonly(c);
            } else if (fixed) {
                make_readonly(c);
            }
            break;
        }
        default:
            make_readonly(c);
            break;
    }
    return 0;
}

long object_parameter_enable_inmapping(void)
{
    // Searches from the current event context outwards, so a match in any enclosing context is
    // enough.
    for (eventcontext *c = eventcontext_get(); c; c = c->enclosing)
        if (c->type == 16 && c->variant == 4096) return 1;
    return 0;
}

long object_parameter_hasminmax_get(object *owner, object *, long *count, atom **atoms)
{
    auto fn = setting_fn<hasrange_getfn>(owner, syms().parameter_hasminmax, "getter");
    return give(count, atoms, {long_atom(fn ? fn(owner) : 0)});
}

long object_parameter_hasminmax_set(object *owner, object *, long count, atom *atoms)
{
    // With no setter registered the value is dropped and the call still reports success. A call
    // without atoms passes 0 to the setter.
    if (auto fn = setting_fn<hasrange_setfn>(owner, syms().parameter_hasminmax, "setter"))
        fn(owner, static_cast<char>(count > 0 && atoms ? atom_getlong(atoms) : 0));
    return 0;
}

long object_parameter_minmax_get(object *owner, object *, long *count, atom **atoms)
{
    symbol *lo = nullptr, *hi = nullptr, *size = nullptr;
    method former = nullptr;
    // The sources are tried in a fixed order: minimum and maximum attributes, size attribute,
    // range function, then the parameter. object_parameter_minmax_set tries the first three in the
    // same order, so reading and writing reach the same place. The former setter is fetched here
    // but not needed.
    if (override_pair(owner, "override_minimum", &lo, &former) &&
        override_pair(owner, "override_maximum", &hi, &former)) {
        // An owner that says it has no range makes the read fail, and
        // object_parameter_range_from_minmax then fails too.
        if (!object_attr_getlong(owner, syms().parameter_hasminmax)) return -1;
        return give(
            count, atoms,
            {float_atom(object_attr_getfloat(owner, lo)), float_atom(object_attr_getfloat(owner, hi))});
    }
    // A size counts values from zero, so a size of 128 reads as the range 0 to 127.
    if (override_pair(owner, "override_size", &size, &former))
        return give(count, atoms, {float_atom(0), float_atom(object_attr_getfloat(owner, size) - 1)});
    if (auto fn = setting_fn<range_getfn>(owner, syms().parameter_minmax, "getter")) {
        double a = 0, b = 0;
        if (fn(owner, &a, &b) != 0) return -1;
        return give(count, atoms, {float_atom(a), float_atom(b)});
    }
    ParamObject *p = P(object_parameter_getparameter(owner));
    if (!p) return -1;
    return give(count, atoms, {float_atom(p->mmin), float_atom(p->mmax)});
}

long object_parameter_minmax_set(object *owner, object *, long count, atom *atoms)
{
    if (count < 2 || !atoms) return -1;
    symbol *lo = nullptr, *hi = nullptr, *size = nullptr;
    method former = nullptr;
    if (override_pair(owner, "override_minimum", &lo, &former) &&
        override_pair(owner, "override_maximum", &hi, &former)) {
        // The bounds are set through the owner's attributes, so the replaced setters run and tell
        // the parameter. If the minimum is refused, the maximum is left alone.
        const ruv_err err = object_attr_setvalueof(owner, lo, 1, atoms);
        if (err != RUV_ERR_NONE) return err;
        return object_attr_setvalueof(owner, hi, 1, atoms + 1);
    }
    if (override_pair(owner, "override_size", &size, &former)) {
        // The reverse of the getter: a maximum of 127 becomes a size of 128. An integer maximum
        // stays an integer atom, and the minimum is not used.
        atom n = atom_gettype(atoms + 1) == atomtype_long ? long_atom(atom_getlong(atoms + 1) + 1)
                                                          : float_atom(atom_getfloat(atoms + 1) + 1);
        return object_attr_setvalueof(owner, size, 1, &n);
    }
    if (auto fn = setting_fn<range_setfn>(owner, syms().parameter_minmax, "setter")) {
        fn(owner, atom_getfloat(atoms), atom_getfloat(atoms + 1));
        return 0;
    }
    // With nowhere to store the range the call fails, which makes
    // object_parameter_minmax_set_fromrange read the owner's range back.
    return -1;
}

namespace {

// Shared body of the two bound setters: key names the setting that holds the former setter, and
// code tells object_parameter_setinfo which bound changed.
long override_bound_set(object *owner, object *attr, long count, atom *atoms, const char *key, long code)
{
    symbol *name = nullptr;
    method former = nullptr;
    if (!object_attr_get(owner, syms().parameter_minmax) || !override_pair(owner, key, &name, &former))
        return -1;
    // The former setter runs first, so the owner already holds its new bound when the parameter is
    // told. An owner that is not a parameter gets just this step.
    const ruv_err err = call_former(former, owner, attr, count, atoms);
    if (count > 0 && atoms && object_parameter_is_parameter(owner))
        object_parameter_setinfo(owner, code, count, atoms);
    return err;
}

}  // namespace

long object_parameter_override_minimum_set(object *owner, object *attr, long count, atom *atoms)
{
    return override_bound_set(owner, attr, count, atoms, "override_minimum", 6);
}

long object_parameter_override_maximum_set(object *owner, object *attr, long count, atom *atoms)
{
    return override_bound_set(owner, attr, count, atoms, "override_maximum", 7);
}

long object_parameter_override_size_set(object *owner, object *attr, long count, atom *atoms)
{
    symbol *name = nullptr;
    method former = nullptr;
    if (!override_pair(owner, "override_size", &name, &former)) return -1;
    // The former setter is handed exactly one float, whatever came in; without atoms the size is
    // taken as 1.
    atom one = float_atom(count > 0 && atoms ? atom_getfloat(atoms) : 1);
    const ruv_err err = call_former(former, owner, attr, 1, &one);
    ParamObject *p = P(object_parameter_getparameter(owner));
    if (!p) return err;
    // Read from the atom after the call, so a former setter that adjusts it in place is followed.
    const double size = atom_getfloat(&one);
    std::vector<atom> range;
    // For other types the parameter gets two bounds, so a size of 128 sends 0 and 127. An enum
    // gets its full list: the items of the getter or, without them, numbers, so a size of 4 sends
    // 0, 1, 2, 3.
    if (p->type != PARAM_TYPE_ENUM) {
        range = {float_atom(0), float_atom(size - 1)};
    } else {
        long n = 0;
        atom *items = nullptr;
        auto fn = setting_fn<enum_getfn>(owner, syms().parameter_minmax, "enumgetter");
        if (fn && fn(owner, &n, &items) == 0 && n > 0 && items)
            range.assign(items, items + n);
        else
            range = count_items(std::trunc(size) - 1);
        sysmem_freeptr(items);
    }
    // A list with fewer than two entries is not sent. An enum of size 1 without a getter therefore
    // leaves the parameter's range as it was.
    if (range.size() >= 2)
        object_attr_setvalueof(p, A("parameter_range"), static_cast<long>(range.size()), range.data());
    return err;
}

// Turns the owner's range into the form the parameter type uses: the full item list for an enum,
// two integers or two floats otherwise. On success the caller owns the returned array.
long object_parameter_range_from_minmax(object *owner, long type, long *count, atom **atoms)
{
    long n = 0;
    atom *av = nullptr;
    if (object_attr_getvalueof(owner, syms().parameter_minmax, &n, &av) != RUV_ERR_NONE || n < 2 || !av) {
        sysmem_freeptr(av);
        return -1;
    }
    const double lo = atom_getfloat(av), hi = atom_getfloat(av + 1);
    sysmem_freeptr(av);
    switch (type) {
        case PARAM_TYPE_ENUM: {
            // A registered getter that fails ends the call with -1; it does not fall back to
            // counted items.
            if (has_setting(owner, "enumgetter")) {
                auto fn = setting_fn<enum_getfn>(owner, syms().parameter_minmax, "enumgetter");
                long m = 0;
                atom *items = nullptr;
                if (!fn || fn(owner, &m, &items) != 0 || m <= 0 || !items) {
                    sysmem_freeptr(items);
                    return -1;
                }
                std::vector<atom> got(items, items + m);
                sysmem_freeptr(items);
                return give(count, atoms, got);
            }
            // Counted items start at 0 whatever the minimum is: a maximum of 3 gives four entries.
            return give(count, atoms, count_items(hi));
        }
        case PARAM_TYPE_INT:
            // The casts cut towards zero, so bounds of -1.5 and 9.9 become -1 and 9.
            return give(count, atoms,
                        {long_atom(static_cast<atom_long>(lo)), long_atom(static_cast<atom_long>(hi))});
        case PARAM_TYPE_FLOAT:
            return give(count, atoms, {float_atom(lo), float_atom(hi)});
        default:
            return -1;
    }
}

// Offers a new parameter range to the owner, or takes the owner's range when it can't be pushed.
// The outputs start as the caller's own array and may come back empty or as a new array, so the
// caller must compare ratoms with atoms before freeing it.
long object_parameter_minmax_set_fromrange(object *owner, long type, atom *minimum, atom *maximum, long count,
                                           atom *atoms, long *rcount, atom **ratoms)
{
    if (!rcount || !ratoms) return -1;
    *rcount = count;
    *ratoms = atoms;
    if (!owner || !object_attr_get(owner, syms().parameter_minmax)) return 0;
    // Reached when the push below leads back here through the owner's setters. The empty result
    // ends the loop between owner and parameter.
    if (minmax_setting(owner)) {
        *rcount = 0;
        *ratoms = nullptr;
        return 0;
    }
    bool pushed = false;
    if (!object_attr_attr_getlong(owner, syms().parameter_minmax, syms().readonly)) {
        // The flag must be up before any setter of the owner runs, and every way out from here has
        // to lower it. Left at 1, it would make all later calls for this owner return an empty
        // range.
        object_obex_storelong(owner, setting_sym(), 1);
        if (type == PARAM_TYPE_ENUM) {
            auto fn = setting_fn<enum_setfn>(owner, syms().parameter_minmax, "enumsetter");
            if (fn && fn(owner, count, atoms) == 0) {
                object_obex_storelong(owner, setting_sym(), 0);
                return 0;
            }
            // Without an enum setter the owner gets index bounds, so five items become 0 to 4. A
            // setter that exists but refuses the items skips this and leads to the read-back.
            if (!fn) {
                atom range[2] = {float_atom(0), float_atom(static_cast<double>(count - 1))};
                pushed = object_attr_setvalueof(owner, syms().parameter_minmax, 2, range) == RUV_ERR_NONE;
            }
        } else if (minimum && maximum) {
            atom range[2] = {float_atom(atom_getfloat(minimum)), float_atom(atom_getfloat(maximum))};
            pushed = object_attr_setvalueof(owner, syms().parameter_minmax, 2, range) == RUV_ERR_NONE;
        }
    }
    // Reached for a read-only range, a refused push or missing bounds. If the owner's range can be
    // read it replaces the caller's; if not, the caller's values stand.
    if (!pushed) {
        long n = 0;
        atom *back = nullptr;
        if (object_parameter_range_from_minmax(owner, type, &n, &back) == RUV_ERR_NONE && back && n >= 2) {
            if (type == PARAM_TYPE_ENUM) {
                object_obex_storelong(owner, setting_sym(), 0);
                *rcount = n;
                *ratoms = back;  // a new array: the caller frees it
                return 0;
            }
            // The bounds are copied into the caller's atoms, so the temporary array can be freed
            // while rcount and ratoms still describe the caller's list.
            if (minimum) *minimum = back[0];
            if (maximum) *maximum = back[1];
        }
        sysmem_freeptr(back);
    }
    object_obex_storelong(owner, setting_sym(), 0);
    return 0;
}

long object_parameter_enum_toggle_zeroone(object *, long *count, atom **atoms)
{
    if (!count || !atoms) return -1;
    // The entries are integers here; mappable_items_to_enum turns them into symbols when it fills
    // a parameter's list.
    return give(count, atoms, {long_atom(0), long_atom(1)});
}

long object_parameter_enum_toggle_offon(object *, long *count, atom **atoms)
{
    if (!count || !atoms) return -1;
    atom off, on;
    atom_setsym(&off, gensym("off"));
    atom_setsym(&on, gensym("on"));
    return give(count, atoms, {off, on});
}
