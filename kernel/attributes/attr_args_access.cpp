// Typed attribute accessors: single values and arrays of C types read and written
// by attribute name, and setting an attribute from text, a binbuf, another
// object's attribute, an object's value or format letters.
#include <cstdarg>
#include <vector>

#include "kernel/attributes/attr_internal.h"
#include "kernel/objects/object_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

// The first value of the attribute, read into one atom; false when nothing came. With
// found, the attribute x answers name with, it is read without finding it again.
bool read_one(void *x, symbol *name, atom *out, object *found = nullptr)
{
    if (object_isnogood(x) || !name) return false;
    atom local{};
    long count = 1;
    atom *values = &local;
    const ruv_err r =
        found ? object_attr_getvalueof_found(static_cast<object *>(x), name, found, &count, &values)
              : object_attr_getvalueof(x, name, &count, &values);
    // A getter may allocate even when given an array.
    const bool ok = r == RUV_ERR_NONE && count >= 1 && values;
    if (ok) *out = values[0];
    if (values && values != &local) sysmem_freeptr(values);
    return ok;
}

ruv_err set_atoms(void *x, symbol *name, long count, atom *values)
{
    if (object_isnogood(x) || !name) return RUV_ERR_GENERIC;
    return object_attr_setvalueof(x, name, count, values);
}

ruv_err set_one(void *x, symbol *name, atom a)
{
    return set_atoms(x, name, 1, &a);
}

// One value read with an atom getter, or `none` when nothing came.
template <auto Get>
auto read_as(void *x, symbol *name, decltype(Get(nullptr)) none)
{
    atom a;
    return read_one(x, name, &a) ? Get(&a) : none;
}

// One value written through an atom setter.
template <auto Set, typename T>
ruv_err write_as(void *x, symbol *name, T v)
{
    atom a;
    Set(&a, v);
    return set_one(x, name, a);
}

// The whole value read into a block of its own; count of values it holds.
template <typename T, typename Convert>
long get_array(void *x, symbol *name, long count, T *out, Convert convert)
{
    if (object_isnogood(x) || !name || !out) return 0;
    long n = 0;
    atom *values = nullptr;
    if (object_attr_getvalueof(x, name, &n, &values) != RUV_ERR_NONE) {
        if (values) sysmem_freeptr(values);
        return 0;
    }
    if (values) {
        convert(n, values, count, out);
        sysmem_freeptr(values);
    }
    return values ? n : 0;
}

// Converts into a 256-atom buffer, or a heap block for longer arrays, and sets.
template <typename T, typename Convert>
ruv_err set_array(void *x, symbol *name, long count, T *in, Convert convert)
{
    if (object_isnogood(x) || !name || !in) return RUV_ERR_GENERIC;
    if (count < 0) count = 0;
    atom local[256];
    std::vector<atom> heap(count > 256 ? static_cast<size_t>(count) : 0);
    atom *atoms = heap.empty() ? local : heap.data();
    convert(count, atoms, count, in);
    return object_attr_setvalueof(x, name, count, atoms);
}

// Builds atoms with a builder, sets them and frees them.
template <typename Build>
ruv_err set_built(void *x, symbol *name, Build build)
{
    if (object_isnogood(x) || !name) return RUV_ERR_GENERIC;
    long count = 0;
    atom *values = nullptr;
    build(&count, &values);
    const ruv_err r = object_attr_setvalueof(x, name, count, values);
    if (values) sysmem_freeptr(values);
    return r;
}

}  // namespace

namespace ruv_attr {

ruv_err get_doubles(object *o, symbol *name, double *out, long n)
{
    if (!o || !name || !out) return RUV_ERR_GENERIC;
    long ac = 0;
    atom *av = nullptr;
    if (object_attr_getvalueof(o, name, &ac, &av) != RUV_ERR_NONE) return RUV_ERR_GENERIC;
    ruv_err result = RUV_ERR_GENERIC;
    if (ac == n) {
        for (long i = 0; i < n; ++i) out[i] = atom_getfloat(av + i);
        result = RUV_ERR_NONE;
    }
    if (av) sysmem_freeptr(av);
    return result;
}

// Values pass through a 32-bit float on their way into the atoms.
ruv_err set_doubles(object *o, symbol *name, const double *in, long n)
{
    if (!o || !name || !in) return RUV_ERR_GENERIC;
    atom av[4];
    for (long i = 0; i < n; ++i) atom_setfloat(av + i, static_cast<float>(in[i]));
    return object_attr_setvalueof(o, name, n, av);
}

atom_long attrattr_getlong(object *attribute, symbol *attrname)
{
    static symbol *const newobj = gensym("newobj");
    object *found = attr_get_mostly_absent(attribute, attrname);
    if (found) {
        atom a;
        return read_one(attribute, attrname, &a, found) ? atom_getlong(&a) : 0;
    }
    // Only an object box looks further, into the object it holds.
    return !object_isnogood(attribute) && object_classname(attribute) == newobj
               ? object_attr_getlong(attribute, attrname)
               : 0;
}

}  // namespace ruv_attr

// ---- single values -------------------------------------------------------------------

atom_long object_attr_getlong(void *x, symbol *name)
{
    return read_as<atom_getlong>(x, name, 0);
}

ruv_err object_attr_setlong(void *x, symbol *name, atom_long v)
{
    return write_as<atom_setlong>(x, name, v);
}

double object_attr_getfloat(void *x, symbol *name)
{
    return read_as<atom_getfloat>(x, name, 0.);
}

ruv_err object_attr_setfloat(void *x, symbol *name, double v)
{
    return write_as<atom_setfloat>(x, name, v);
}

symbol *object_attr_getsym(void *x, symbol *name)
{
    return read_as<atom_getsym>(x, name, nullptr);
}

ruv_err object_attr_setsym(void *x, symbol *name, symbol *v)
{
    return write_as<atom_setsym>(x, name, v);
}

char object_attr_getchar(void *x, symbol *name)
{
    return static_cast<char>(read_as<atom_getlong>(x, name, 0) & 0xff);
}

ruv_err object_attr_setchar(void *x, symbol *name, char v)
{
    return write_as<atom_setlong>(x, name, v);
}

void *object_attr_getobj(void *x, symbol *name)
{
    return read_as<atom_getobj>(x, name, nullptr);
}

ruv_err object_attr_setobj(void *x, symbol *name, void *v)
{
    return write_as<atom_setobj>(x, name, v);
}

// ---- arrays ----------------------------------------------------------------------------

long object_attr_getlong_array(void *x, symbol *name, long count, atom_long *values)
{
    return get_array(x, name, count, values, atom_getlong_array);
}
ruv_err object_attr_setlong_array(void *x, symbol *name, long count, atom_long *values)
{
    return set_array(x, name, count, values, atom_setlong_array);
}
long object_attr_getchar_array(void *x, symbol *name, long count, unsigned char *values)
{
    return get_array(x, name, count, values, atom_getchar_array);
}
ruv_err object_attr_setchar_array(void *x, symbol *name, long count, const unsigned char *values)
{
    return set_array(x, name, count, const_cast<unsigned char *>(values), atom_setchar_array);
}
long object_attr_getfloat_array(void *x, symbol *name, long count, float *values)
{
    return get_array(x, name, count, values, atom_getfloat_array);
}
ruv_err object_attr_setfloat_array(void *x, symbol *name, long count, float *values)
{
    return set_array(x, name, count, values, atom_setfloat_array);
}
long object_attr_getdouble_array(void *x, symbol *name, long count, double *values)
{
    return get_array(x, name, count, values, atom_getdouble_array);
}
ruv_err object_attr_setdouble_array(void *x, symbol *name, long count, double *values)
{
    return set_array(x, name, count, values, atom_setdouble_array);
}
long object_attr_getsym_array(void *x, symbol *name, long count, symbol **values)
{
    return get_array(x, name, count, values, atom_getsym_array);
}
ruv_err object_attr_setsym_array(void *x, symbol *name, long count, symbol **values)
{
    return set_array(x, name, count, values, atom_setsym_array);
}

// ---- other sources ---------------------------------------------------------------------

ruv_err object_attr_setparse(void *x, symbol *name, const char *text)
{
    return set_built(x, name, [&](long *c, atom **v) { atom_setparse(c, v, text); });
}

ruv_err object_attr_setbinbuf(void *x, symbol *name, void *binbuf)
{
    return set_built(x, name, [&](long *c, atom **v) { atom_setbinbuf(c, v, binbuf); });
}

ruv_err object_attr_setattrval(void *x, symbol *name, symbol *sourcename, void *source)
{
    return set_built(x, name, [&](long *c, atom **v) { atom_setattrval(c, v, sourcename, source); });
}

ruv_err object_attr_setobjval(void *x, symbol *name, void *source)
{
    return set_built(x, name, [&](long *c, atom **v) { atom_setobjval(c, v, source); });
}

ruv_err object_attr_setformat(void *x, symbol *name, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const ruv_err r = set_built(x, name, [&](long *c, atom **v) { atom_setformat_va(c, v, format, args); });
    va_end(args);
    return r;
}
