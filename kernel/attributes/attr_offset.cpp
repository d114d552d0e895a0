// Attributes that read and write a field of their owner: "attr_offset" one value
// at a byte offset of the owner's instance, "attr_offset_array" an array of at
// most a fixed number of elements with an optional 64-bit count field.
#include <algorithm>
#include <cstring>

#include "kernel/attributes/attr_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace {

using namespace ruv_attr;

struct offset_attr {
    attr a;
    long offset;
};

struct offset_array_attr {
    attr a;
    long offset;       // first element
    long size;         // most elements
    long countoffset;  // the owner's count (a 64-bit long), or 0 for none
};

ruvclass *g_offset_class = nullptr;
ruvclass *g_offset_array_class = nullptr;

char *field(void *owner, long offset)
{
    return static_cast<char *>(owner) + offset;
}

// ---- one field ----------------------------------------------------------------------------

ruv_err offset_get(void *owner, void *va, long *ac, atom **av)
{
    auto *x = static_cast<offset_attr *>(va);
    if (!x || !owner || !ac || !av) return RUV_ERR_INVALID_PTR;
    const Type t = type_of(x->a.type);
    const long size = element_size(t);
    if (size > 0 && !field_fits(owner, &x->a, x->offset, size)) return RUV_ERR_GENERIC;
    if (ruv_err err = single_atom(ac, av); err != RUV_ERR_NONE) return err;
    if (size > 0)
        read_element(t, field(owner, x->offset), *av, true);
    else
        atom_setlong(*av, 0);
    return RUV_ERR_NONE;
}

ruv_err offset_set(void *owner, void *va, long ac, atom *av)
{
    auto *x = static_cast<offset_attr *>(va);
    if (!x || !owner || ac <= 0 || !av) return RUV_ERR_INVALID_PTR;
    const Type t = type_of(x->a.type);
    const long size = element_size(t);
    if (size == 0) return RUV_ERR_NONE;
    if (!field_fits(owner, &x->a, x->offset, size)) return RUV_ERR_GENERIC;
    write_element(t, field(owner, x->offset), av, true);
    return RUV_ERR_NONE;
}

long offset_getsize(offset_attr *)
{
    return 1;
}

long offset_setoffset(offset_attr *x, long offset)
{
    if (!x) return RUV_ERR_INVALID_PTR;
    x->offset = offset;
    return RUV_ERR_NONE;
}

long offset_getoffset(offset_attr *x)
{
    return x ? x->offset : long{RUV_ERR_INVALID_PTR};
}

// A plain copy with filters of its own.
object *offset_clone(attr *x)
{
    auto *y = static_cast<attr *>(static_cast<void *>(object_clone_generic(&x->ob)));
    if (!y) return nullptr;
    clone_filters(x, y);
    return &y->ob;
}

void offset_free(attr *x)
{
    free_filters(x);
}

// ---- array field ---------------------------------------------------------------------------

// The number of elements the owner holds now: its count field (kept within the
// bounds of the array) or the whole array.
bool current_count(void *owner, offset_array_attr *x, long *count)
{
    if (!x->countoffset) {
        *count = std::max(x->size, 0L);
        return true;
    }
    if (!field_fits(owner, &x->a, x->countoffset, static_cast<long>(sizeof(int64_t)))) return false;
    int64_t n;
    std::memcpy(&n, field(owner, x->countoffset), sizeof n);
    *count = std::clamp<long>(n, 0, std::max(x->size, 0L));
    return true;
}

bool array_fits(void *owner, offset_array_attr *x, long elements, long size)
{
    if (elements <= 0 || size <= 0) return true;
    if (elements > SYSMEM_MAXSIZE / size) return false;
    return field_fits(owner, &x->a, x->offset, elements * size);
}

ruv_err offset_array_get(void *owner, void *va, long *ac, atom **av)
{
    auto *x = static_cast<offset_array_attr *>(va);
    if (!x || !owner || !ac || !av) return RUV_ERR_INVALID_PTR;
    long n = 0;
    if (!current_count(owner, x, &n)) return RUV_ERR_GENERIC;
    const Type t = type_of(x->a.type);
    const long size = element_size(t);
    if (!array_fits(owner, x, n, size)) return RUV_ERR_GENERIC;
    if (*ac > 0 && *av) {
        n = std::min(*ac, n);
    } else if (n > 0) {
        *av = static_cast<atom *>(sysmem_newptr(n * static_cast<long>(sizeof(atom))));
        if (!*av) {
            *ac = 0;
            return RUV_ERR_OUT_OF_MEMORY;
        }
    } else {
        *av = nullptr;
    }
    *ac = n;
    for (long i = 0; i < n; i++) {
        if (size > 0)
            read_element(t, field(owner, x->offset + i * size), *av + i, false);
        else
            atom_setlong(*av + i, 0);
    }
    return RUV_ERR_NONE;
}

// Bytes cleared in each unused slot of an array without a count field; "atom"
// slots (and types that are never stored) are left as they are.
long cleared_bytes(Type t)
{
    switch (t) {
        case Type::Atom:
        case Type::Filepath:
        case Type::Unknown:
            return 0;
        default:
            return element_size(t);
    }
}

ruv_err offset_array_set(void *owner, void *va, long ac, atom *av)
{
    auto *x = static_cast<offset_array_attr *>(va);
    if (!x || !owner) return RUV_ERR_INVALID_PTR;
    const long most = std::max(x->size, 0L);
    const long n = av ? std::clamp(ac, 0L, most) : 0;
    const Type t = type_of(x->a.type);
    const long size = element_size(t);
    if (!array_fits(owner, x, most, size)) return RUV_ERR_GENERIC;
    if (x->countoffset && !field_fits(owner, &x->a, x->countoffset, static_cast<long>(sizeof(int64_t))))
        return RUV_ERR_GENERIC;
    if (size > 0)
        for (long i = 0; i < n; i++) write_element(t, field(owner, x->offset + i * size), av + i, false);
    if (x->countoffset) {
        const int64_t count = n;
        std::memcpy(field(owner, x->countoffset), &count, sizeof count);
    } else if (const long clear = cleared_bytes(t); clear > 0) {
        for (long i = n; i < most; i++)
            std::memset(field(owner, x->offset + i * size), 0, static_cast<size_t>(clear));
    }
    return RUV_ERR_NONE;
}

long array_setoffset(offset_array_attr *x, long v)
{
    x->offset = v;
    return RUV_ERR_NONE;
}

long array_getoffset(offset_array_attr *x)
{
    return x->offset;
}

long array_setoffsetcount(offset_array_attr *x, long v)
{
    x->countoffset = v;
    return RUV_ERR_NONE;
}

long array_getoffsetcount(offset_array_attr *x)
{
    return x->countoffset;
}

long array_setsize(offset_array_attr *x, long v)
{
    if (v < 0) return RUV_ERR_INVALID_PTR;
    x->size = v;
    return RUV_ERR_NONE;
}

long array_getsize(offset_array_attr *x)
{
    return x->size;
}

}  // namespace

namespace ruv_attr {

ruvclass *offset_initclass()
{
    g_offset_class = make_attribute_class("attr_offset", reinterpret_cast<method>(attr_offset_new),
                                          reinterpret_cast<method>(offset_free), sizeof(offset_attr),
                                          {{offset_getsize, "getsize"},
                                           {offset_setoffset, "offset"},
                                           {offset_getoffset, "getoffset"},
                                           {offset_clone, "object_clone"},
                                           {default_accessor<offset_get>, "get_default"},
                                           {default_accessor<offset_set>, "set_default"}});
    return g_offset_class;
}

ruvclass *offset_array_initclass()
{
    g_offset_array_class =
        make_attribute_class("attr_offset_array", reinterpret_cast<method>(attr_offset_array_new),
                             reinterpret_cast<method>(offset_free), sizeof(offset_array_attr),
                             {{array_setoffset, "offset"},
                              {array_getoffset, "getoffset"},
                              {array_setoffsetcount, "offsetcount"},
                              {array_getoffsetcount, "getoffsetcount"},
                              {array_setsize, "size"},
                              {array_getsize, "getsize"},
                              {offset_clone, "object_clone"},
                              {default_accessor<offset_array_get>, "get_default"},
                              {default_accessor<offset_array_set>, "set_default"}});
    return g_offset_array_class;
}

}  // namespace ruv_attr

extern "C" {

object *attr_offset_new(const char *name, symbol *type, long flags, method mget, method mset, long offset)
{
    auto *x = static_cast<offset_attr *>(object_alloc(g_offset_class));
    if (!x) return nullptr;
    attr_object_setup(&x->a.ob, name, type, flags, mget ? mget : reinterpret_cast<method>(offset_get),
                      mset ? mset : reinterpret_cast<method>(offset_set));
    x->offset = offset;
    return &x->a.ob;
}

object *attr_offset_array_new(const char *name, symbol *type, long size, long flags, method mget, method mset,
                              long countoffset, long offset)
{
    auto *x = static_cast<offset_array_attr *>(object_alloc(g_offset_array_class));
    if (!x) return nullptr;
    attr_object_setup(&x->a.ob, name, type, flags, mget ? mget : reinterpret_cast<method>(offset_array_get),
                      mset ? mset : reinterpret_cast<method>(offset_array_set));
    x->offset = offset;
    x->size = std::max(size, 0L);
    x->countoffset = countoffset;
    return &x->a.ob;
}

}  // extern "C"
