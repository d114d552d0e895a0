// Offset attributes: the record made by the classes "tzl_attr_offset" and
// "tzl_attr_offset_array", their default getters and setters reading and writing the
// object's field, and the typed reads and writes (tzl_attr_get..., tzl_attr_set...).
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/tazzle/tazzle_internal.h"
#include "ruv/atom.h"
#include "ruv/symbol.h"

using tazzle_internal::Attr;

namespace {

// The two classes share one record type, Attr. Both pointers are set by init_attribute_classes,
// and the constructors below allocate from them, so that call has to come before any attribute is
// made.
t_tzl_class *g_attr_class = nullptr;
t_tzl_class *g_attr_array_class = nullptr;

// The stride between array elements, and it must agree with the width read_field and write_field
// use for the same type name. A float32 array at offset 16 has element 2 at 16 + 2 * 4 = 24. A
// null or unlisted type counts as 8, matching the object pointer those two functions fall back to.
long type_size(symbol *type)
{
    const char *t = type ? type->name : "";
    if (!strcmp(t, "char")) return 1;
    if (!strcmp(t, "float32")) return 4;
    if (!strcmp(t, "atom")) return (long)sizeof(atom);
    return 8;  // long, float64, symbol, object
}

// A char field is read as unsigned, so a stored byte of 200 gives 200 and not -56. A null or
// unlisted type is read as an object pointer.
void read_field(const char *p, symbol *type, atom *out)
{
    const char *t = type ? type->name : "";
    if (!strcmp(t, "char"))
        atom_setlong(out, *reinterpret_cast<const unsigned char *>(p));
    else if (!strcmp(t, "long"))
        atom_setlong(out, *reinterpret_cast<const long *>(p));
    else if (!strcmp(t, "float32"))
        atom_setfloat(out, *reinterpret_cast<const float *>(p));
    else if (!strcmp(t, "float64"))
        atom_setfloat(out, *reinterpret_cast<const double *>(p));
    else if (!strcmp(t, "symbol"))
        atom_setsym(out, *reinterpret_cast<symbol *const *>(p));
    else if (!strcmp(t, "atom"))
        *out = *reinterpret_cast<const atom *>(p);
    else
        atom_setobj(out, *reinterpret_cast<void *const *>(p));
}

// The inverse of read_field. A char is clamped before the cast, since a bare cast would wrap: 300
// stores 255 and -5 stores 0.
void write_field(char *p, symbol *type, const atom *in)
{
    const char *t = type ? type->name : "";
    if (!strcmp(t, "char"))
        *reinterpret_cast<unsigned char *>(p) = (unsigned char)std::clamp<long>(atom_getlong(in), 0, 255);
    else if (!strcmp(t, "long"))
        *reinterpret_cast<long *>(p) = atom_getlong(in);
    else if (!strcmp(t, "float32"))
        *reinterpret_cast<float *>(p) = (float)atom_getfloat(in);
    else if (!strcmp(t, "float64"))
        *reinterpret_cast<double *>(p) = atom_getfloat(in);
    else if (!strcmp(t, "symbol"))
        *reinterpret_cast<symbol **>(p) = atom_getsym(in);
    else if (!strcmp(t, "atom"))
        *reinterpret_cast<atom *>(p) = *in;
    else
        *reinterpret_cast<void **>(p) = atom_getobj(in);
}

// On entry *ac is the room in *av, or is ignored when *av is null; on success it is the count
// read. With a null *av the atoms are allocated here and the caller must free them.
ruv_err default_get(void *x, Attr *a, long *ac, atom **av)
{
    char *base = static_cast<char *>(x);
    long n = 1;
    // A countoffset of 0 means there is no count field, so all max elements are read. A stored
    // count is clamped because it is plain object memory: with max 8, a count of 12 reads 8, and a
    // caller with room for 3 gets 3.
    if (a->array)
        n = a->countoffset ? std::clamp(*reinterpret_cast<long *>(base + a->countoffset), 0L, a->max)
                           : a->max;
    // Room for at least one atom is requested even when the count is 0, so that a null *av
    // afterwards can only mean that memory ran out.
    if (!*av)
        *av = static_cast<atom *>(tzl_getbytes(std::max(n, 1L) * (long)sizeof(atom)));
    else
        n = std::min(n, *ac);
    if (!*av) return TZL_ERR_OUT_OF_MEM;
    const long step = type_size(a->type);
    for (long i = 0; i < n; ++i) read_field(base + a->offset + i * step, a->type, *av + i);
    *ac = n;
    return 0;
}

// Writes at most max values and drops the rest. Elements past the written ones keep their old
// contents; with a count field, writing 2 values to an array of max 4 sets the count to 2, and
// default_get then stops there.
ruv_err default_set(void *x, Attr *a, long ac, atom *av)
{
    // An empty write succeeds and leaves both the elements and the count as they were, so it can't
    // be used to empty an array.
    if (ac < 1 || !av) return 0;
    char *base = static_cast<char *>(x);
    const long n = a->array ? std::min(ac, a->max) : 1;
    const long step = type_size(a->type);
    for (long i = 0; i < n; ++i) write_field(base + a->offset + i * step, a->type, av + i);
    if (a->array && a->countoffset) *reinterpret_cast<long *>(base + a->countoffset) = n;
    return 0;
}

Attr *make_attr(t_tzl_class *c, symbol *name, symbol *type, long flags, method get, method set, long offset,
                long max, long countoffset, bool array)
{
    // The object header filled in by the allocation is carried over as a->ob, because the
    // assignment below replaces the whole record.
    auto *a = static_cast<Attr *>(tzl_object_alloc(c));
    if (!a) return nullptr;
    *a = Attr{a->ob,
              name,
              type,
              flags,
              reinterpret_cast<tzl_attr_getter>(get),
              reinterpret_cast<tzl_attr_setter>(set),
              offset,
              max,
              countoffset,
              array,
              a,
              nullptr,
              false,
              false,
              false,
              0,
              0};
    return a;
}

// Constructors of the two attribute classes, as tzl_object_new hands their arguments.
void *attr_new(symbol *name, symbol *type, long flags, method get, method set, long offset)
{
    return make_attr(g_attr_class, name, type, flags, get, set, offset, 1, 0, false);
}

// The arguments come in another order than make_attr takes them: max before flags, and countoffset
// before offset. A max below 1 yields no attribute, which also keeps the 0 to max clamp in
// default_get valid.
void *attr_array_new(symbol *name, symbol *type, long max, long flags, method get, method set,
                     long countoffset, long offset)
{
    return max < 1
               ? nullptr
               : make_attr(g_attr_array_class, name, type, flags, get, set, offset, max, countoffset, true);
}

// "getname": the attribute's name, for getters shared by several attributes; "gettype",
// "getoffset", "getsize" (the maximum count, 1 for one value) and "getoffsetcount" (the
// count field, 0 for none), for handlers that keep the field elsewhere.
void *attr_getname(Attr *a)
{
    return a->name;
}
void *attr_gettype(Attr *a)
{
    return a->type;
}
void *attr_getoffset(Attr *a)
{
    // The offset travels as a pointer-sized number, not as an address; the receiver casts it back
    // to long.
    return reinterpret_cast<void *>(a->offset);
}
void *attr_getsize(Attr *a)
{
    return reinterpret_cast<void *>(a->max);
}
void *attr_getoffsetcount(Attr *a)
{
    return reinterpret_cast<void *>(a->array ? a->countoffset : 0L);
}

// Reads up to max atoms of x's attribute s into out, which has room for max: how many
// were read (none when it is missing). Drawables read attributes every frame: nothing
// is allocated unless the getter hands back atoms of its own.
long read_attr(void *x, symbol *s, long max, atom *out)
{
    void *target = nullptr;
    // The lookup also gives the object to read from, so the getter is handed target and not x.
    Attr *a = tazzle_internal::find_object_attr(x, s, &target);
    // An attribute the object holds itself is tried only when the lookup finds none, so a found
    // attribute hides one of the same name.
    if (!a && max >= 1 && tazzle_internal::has_own_attr(x, s)) {
        const std::vector<atom> own = tazzle_internal::read_own_attr(x, s, max);
        const long n = std::min((long)own.size(), max);
        std::copy(own.begin(), own.begin() + n, out);
        return n;
    }
    if (!a || max < 1) return 0;
    // The getter is offered out as its buffer, with its size in ac. It may fill that or point av
    // at atoms of its own.
    long ac = max;
    atom *av = out;
    const ruv_err err = a->get ? a->get(target, a, &ac, &av) : default_get(target, a, &ac, &av);
    // An error or a null buffer counts as nothing read. The clamp keeps the copy below within out:
    // a getter reporting 5 for a max of 3 gives 3.
    const long n = !err && av ? std::clamp(ac, 0L, max) : 0;
    // A buffer the getter brought is owned here, and is freed even when an error left nothing to
    // copy.
    if (av && av != out) {
        std::copy(av, av + n, out);
        tzl_freebytes(av, 0);
    }
    return n;
}

// The atoms of an array read, on the stack when they are few; put(index, atom) takes each.
template <typename F>
long read_each(void *x, symbol *s, long max, F &&put)
{
    constexpr long kOnStack = 32;
    atom few[kOnStack];
    std::vector<atom> many;
    atom *buf = few;
    // read_attr takes the buffer to hold max atoms, so its size follows max and not the
    // attribute's real count. A max of 0 or less stays on the stack, reads nothing and never calls
    // put.
    if (max > kOnStack) {
        many.resize((size_t)max);
        buf = many.data();
    }
    const long n = read_attr(x, s, max, buf);
    for (long i = 0; i < n; ++i) put(i, buf[i]);
    return n;
}

// Follows the same lookup order as read_attr. A name found in neither place gives TZL_ERR_GENERIC.
ruv_err write_attr(void *x, symbol *s, long ac, atom *av)
{
    void *target = nullptr;
    Attr *a = tazzle_internal::find_object_attr(x, s, &target);
    if (!a && tazzle_internal::has_own_attr(x, s)) return tazzle_internal::write_own_attr(x, s, ac, av);
    return a ? tazzle_internal::attr_set(target, a, ac, av) : TZL_ERR_GENERIC;
}

// A number within the clip filter's bounds, as an integer for integer attributes.
void clip_value(const Attr *a, atom *v)
{
    const char *t = a->type ? a->type->name : "";
    const bool integer = !strcmp(t, "char") || !strcmp(t, "long");
    // Symbols, objects, atoms and untyped attributes pass through unchanged.
    if (!integer && strcmp(t, "float32") && strcmp(t, "float64")) return;
    double d = atom_getfloat(v);
    // NaN compares false with both bounds and would slip past them, so it becomes 0 first and is
    // then bounded: with a minimum of 1 it ends as 1.
    if (std::isnan(d)) d = 0;
    if (a->clip_usemin && d < a->clip_min) d = a->clip_min;
    if (a->clip_usemax && d > a->clip_max) d = a->clip_max;
    // Casting a double outside long's range is undefined, so huge values are pinned to the limits
    // first. Others lose their fraction toward zero: 2.7 becomes 2 and -2.7 becomes -2.
    if (integer)
        atom_setlong(v, d >= 9.2e18 ? LONG_MAX : d <= -9.2e18 ? LONG_MIN : (long)d);
    else
        atom_setfloat(v, d);
}

}  // namespace

namespace tazzle_internal {

// One cast serves both classes because they are allocated with the same record. An object of
// another class gives null, which callers turn into an error.
Attr *attr_from_object(void *x)
{
    symbol *c = tzl_object_classname(x);
    return tzl_object_is(x) && (c == gensym("tzl_attr_offset") || c == gensym("tzl_attr_offset_array"))
               ? static_cast<Attr *>(x)
               : nullptr;
}

// Clip and filter work on a copy, so the caller's atoms stay as they were. Clipping comes first:
// the filter sees bounded values, and what it writes is not clipped again.
ruv_err attr_set_now(void *x, Attr *a, long ac, atom *av)
{
    std::vector<atom> filtered;
    if ((a->clip || a->filter) && av && ac > 0) {
        filtered.assign(av, av + ac);
        if (a->clip)
            for (atom &v : filtered) clip_value(a, &v);
        // The filter edits the atoms in place. It gets the count by value, so it can't change how
        // many are written.
        if (a->filter)
            reinterpret_cast<ruv_err (*)(void *, void *, long, atom *)>(a->filter)(x, a, ac, filtered.data());
        // The copy lives only until this function returns, so a setter must copy whatever it
        // keeps.
        av = filtered.data();
    }
    return a->set ? a->set(x, a, ac, av) : default_set(x, a, ac, av);
}

// Lets other classes build attributes directly, as the animation node's add_attr does;
// init_attribute_classes must have run by then.
void *offset_attr_new(symbol *name, symbol *type, long flags, method get, method set, long offset)
{
    return attr_new(name, type, flags, get, set, offset);
}

void init_attribute_classes()
{
    g_attr_class =
        tzl_class_new("tzl_attr_offset", reinterpret_cast<method>(attr_new), nullptr, sizeof(Attr), 0);
    g_attr_array_class = tzl_class_new("tzl_attr_offset_array", reinterpret_cast<method>(attr_array_new),
                                       nullptr, sizeof(Attr), 0);
    // The handlers take an Attr, so the same five messages suit both classes.
    for (t_tzl_class *c : {g_attr_class, g_attr_array_class}) {
        tzl_class_addmethod(c, reinterpret_cast<method>(attr_getname), "getname", (long)TZL_METHOD_PRIVATE,
                            0L);
        tzl_class_addmethod(c, reinterpret_cast<method>(attr_gettype), "gettype", (long)TZL_METHOD_PRIVATE,
                            0L);
        tzl_class_addmethod(c, reinterpret_cast<method>(attr_getoffset), "getoffset",
                            (long)TZL_METHOD_PRIVATE, 0L);
        tzl_class_addmethod(c, reinterpret_cast<method>(attr_getsize), "getsize", (long)TZL_METHOD_PRIVATE,
                            0L);
        tzl_class_addmethod(c, reinterpret_cast<method>(attr_getoffsetcount), "getoffsetcount",
                            (long)TZL_METHOD_PRIVATE, 0L);
    }
    tzl_class_register(g_attr_class);
    tzl_class_register(g_attr_array_class);
}

}  // namespace tazzle_internal

extern "C" {

// Reads at base plus the attribute's offset, where base may be any memory laid out to match. The
// attribute's own getter is bypassed, so such a getter can call this without calling itself again.
ruv_err tzl_attr_offset_get_at(void *base, void *attr, long *ac, atom **av)
{
    Attr *a = base && attr && ac && av ? tazzle_internal::attr_from_object(attr) : nullptr;
    return a ? default_get(base, a, ac, av) : TZL_ERR_INVALID_PTR;
}

// Stores directly at base, without the attribute's setter, clip or filter.
ruv_err tzl_attr_offset_set_at(void *base, void *attr, long ac, atom *av)
{
    Attr *a = base && attr ? tazzle_internal::attr_from_object(attr) : nullptr;
    return a ? default_set(base, a, ac, av) : TZL_ERR_INVALID_PTR;
}

// Gives 0 when nothing could be read, which looks the same as a stored 0.
long tzl_attr_getlong(void *x, symbol *s)
{
    atom v;
    return read_attr(x, s, 1, &v) ? atom_getlong(&v) : 0;
}

double tzl_attr_getfloat(void *x, symbol *s)
{
    atom v;
    return read_attr(x, s, 1, &v) ? atom_getfloat(&v) : 0;
}

// Falls back to the empty symbol, not null, when nothing is read.
symbol *tzl_attr_getsym(void *x, symbol *s)
{
    atom v;
    return read_attr(x, s, 1, &v) ? atom_getsym(&v) : gensym("");
}

ruv_err tzl_attr_setlong(void *x, symbol *s, long v)
{
    atom a;
    atom_setlong(&a, v);
    return write_attr(x, s, 1, &a);
}

ruv_err tzl_attr_setfloat(void *x, symbol *s, double v)
{
    atom a;
    atom_setfloat(&a, v);
    return write_attr(x, s, 1, &a);
}

ruv_err tzl_attr_setsym(void *x, symbol *s, symbol *v)
{
    atom a;
    atom_setsym(&a, v);
    return write_attr(x, s, 1, &a);
}

// Returns how many values were stored; entries of vals past that count are left untouched.
long tzl_attr_getlong_array(void *x, symbol *s, long max, long *vals)
{
    return read_each(x, s, max, [vals](long i, atom &a) { vals[i] = atom_getlong(&a); });
}

long tzl_attr_getfloat_array(void *x, symbol *s, long max, float *vals)
{
    return read_each(x, s, max, [vals](long i, atom &a) { vals[i] = (float)atom_getfloat(&a); });
}

long tzl_attr_getatoms(void *x, symbol *s, long max, atom *vals)
{
    return read_each(x, s, max, [vals](long i, atom &a) { vals[i] = a; });
}

long tzl_attr_getsym_array(void *x, symbol *s, long max, symbol **vals)
{
    return read_each(x, s, max, [vals](long i, atom &a) { vals[i] = atom_getsym(&a); });
}

// A negative count is treated as 0. The empty write still goes through write_attr, so an unknown
// name is reported even then.
ruv_err tzl_attr_setlong_array(void *x, symbol *s, long count, const long *vals)
{
    std::vector<atom> a((size_t)std::max(count, 0L));
    for (size_t i = 0; i < a.size(); ++i) atom_setlong(&a[i], vals[i]);
    return write_attr(x, s, (long)a.size(), a.data());
}

ruv_err tzl_attr_setfloat_array(void *x, symbol *s, long count, const float *vals)
{
    std::vector<atom> a((size_t)std::max(count, 0L));
    for (size_t i = 0; i < a.size(); ++i) atom_setfloat(&a[i], vals[i]);
    return write_attr(x, s, (long)a.size(), a.data());
}

ruv_err tzl_attr_setsym_array(void *x, symbol *s, long count, symbol *const *vals)
{
    std::vector<atom> a((size_t)std::max(count, 0L));
    for (size_t i = 0; i < a.size(); ++i) atom_setsym(&a[i], vals[i]);
    return write_attr(x, s, (long)a.size(), a.data());
}

}  // extern "C"

extern "C" {

ruv_err tzl_attr_addfilterset_proc(void *attr, method proc)
{
    Attr *a = attr ? tazzle_internal::attr_from_object(attr) : nullptr;
    if (!a) return TZL_ERR_GENERIC;
    // There is one filter per attribute: a later call replaces it, and a null proc removes it.
    a->filter = proc;
    return 0;
}

// A zero usemin or usemax leaves that side open: with bounds 0 and 1 and only usemin set, -3
// becomes 0 while 7 stays 7. The bounds apply to later writes; a value already stored is not
// touched.
ruv_err tzl_attr_addfilterset_clip(void *attr, double min, double max, long usemin, long usemax)
{
    Attr *a = attr ? tazzle_internal::attr_from_object(attr) : nullptr;
    if (!a) return TZL_ERR_GENERIC;
    a->clip = true;
    a->clip_min = min;
    a->clip_max = max;
    a->clip_usemin = usemin != 0;
    a->clip_usemax = usemax != 0;
    return 0;
}

}  // extern "C"
