// Attributes that keep their value themselves: "attribute" holds an array of
// typed elements guarded by its own mutex; "attribute_threadspecific" holds one
// pointer-sized integer per thread.
#include <algorithm>
#include <cstring>

#include "kernel/attributes/attr_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/systhread.h"

namespace {

using namespace ruv_attr;

// ---- own storage ----------------------------------------------------------------------

struct storage_attr {
    attr a;
    char *data;             // count elements of the type the storage was laid out for; null
                            // while they are all zero (made on the first write)
    long count;             // number of values
    systhread_mutex mutex;  // guards data, count and layout
    symbol *layout;         // the type data was laid out for
};
static_assert(offsetof(storage_attr, data) == sizeof(attr), "own storage follows the common fields");

ruvclass *g_storage_class = nullptr;

struct Locked {
    explicit Locked(storage_attr *x) : m(x->mutex) { systhread_mutex_lock(m); }
    ~Locked() { systhread_mutex_unlock(m); }
    Locked(const Locked &) = delete;
    Locked &operator=(const Locked &) = delete;
    systhread_mutex m;
};

void release_data(storage_attr *x)
{
    if (x->data) sysmem_freeptr(x->data);
    x->data = nullptr;
}

// Storage for n zeroed elements of the current type. False (count 0) when the
// memory cannot be had. An unknown type keeps no bytes and reads as integer 0.
bool lay_out(storage_attr *x, long n)
{
    release_data(x);
    x->layout = x->a.type;
    x->count = 0;
    if (n <= 0) return true;
    const long size = attribute_sizeof(x->a.type);
    if (size > 0) {
        if (n > SYSMEM_MAXSIZE / size) return false;
        x->data = static_cast<char *>(sysmem_newptrclear(n * size));
        if (!x->data) return false;
    }
    x->count = n;
    return true;
}

// What an element reads from while its storage is still to be made: wide enough for
// every element type, an atom the widest.
constexpr char kZero[sizeof(atom)] = {};

// n zeroed elements of the current type, read from kZero until the first write lays
// them out: most attributes made at start-up (a class's, with accessors of its own)
// never keep a value here.
void lay_out_zeroed(storage_attr *x, long n)
{
    release_data(x);
    x->layout = x->a.type;
    x->count = n;
    attribute_sizeof(x->a.type);  // reports an unknown type, as laying out does
}

// Values kept for another type are never read as this one: a retyped attribute
// starts again from zeroed elements.
void follow_type(storage_attr *x)
{
    if (x->layout != x->a.type) lay_out(x, x->count);
}

ruv_err storage_get(void *, void *va, long *ac, atom **av)
{
    auto *x = static_cast<storage_attr *>(va);
    if (!x || !ac || !av) return RUV_ERR_INVALID_PTR;
    Locked hold(x);
    follow_type(x);
    long n = x->count;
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
    const Type t = type_of(x->a.type);
    const long size = element_size(t);
    for (long i = 0; i < n; i++) {
        if (size > 0)
            read_element(t, x->data ? x->data + i * size : kZero, *av + i, false);
        else
            atom_setlong(*av + i, 0);
    }
    return RUV_ERR_NONE;
}

ruv_err storage_set(void *, void *va, long ac, atom *av)
{
    auto *x = static_cast<storage_attr *>(va);
    if (!x) return RUV_ERR_INVALID_PTR;
    Locked hold(x);
    if (ac <= 0 || !av) {
        lay_out(x, 0);
        return RUV_ERR_NONE;
    }
    if (ac != x->count || x->layout != x->a.type || !x->data) {
        if (!lay_out(x, ac)) return RUV_ERR_OUT_OF_MEMORY;
    }
    const Type t = type_of(x->a.type);
    const long size = element_size(t);
    if (x->data && size > 0)
        for (long i = 0; i < ac; i++) write_element(t, x->data + i * size, av + i, false);
    return RUV_ERR_NONE;
}

long storage_getsize(storage_attr *x)
{
    Locked hold(x);
    return x->count;
}

// New elements are zeroed; the first values are kept.
long storage_size(storage_attr *x, long n)
{
    if (n < 0) return RUV_ERR_INVALID_PTR;
    Locked hold(x);
    follow_type(x);
    if (n == x->count) return RUV_ERR_NONE;
    if (n == 0) {
        release_data(x);
        x->count = 0;
        return RUV_ERR_NONE;
    }
    const long size = attribute_sizeof(x->a.type);
    if (size == 0) {
        x->count = n;
        return RUV_ERR_NONE;
    }
    if (n > SYSMEM_MAXSIZE / size) return RUV_ERR_OUT_OF_MEMORY;
    auto *data = static_cast<char *>(sysmem_newptrclear(n * size));
    if (!data) return RUV_ERR_OUT_OF_MEMORY;
    if (x->data) std::memcpy(data, x->data, static_cast<size_t>(std::min(n, x->count) * size));
    release_data(x);
    x->data = data;
    x->count = n;
    return RUV_ERR_NONE;
}

object *storage_clone(storage_attr *x)
{
    auto *y = reinterpret_cast<storage_attr *>(object_clone_generic(&x->a.ob));
    if (!y) return nullptr;
    // The copy shares nothing with the original.
    y->data = nullptr;
    y->count = 0;
    y->a.filterget = y->a.filterset = nullptr;
    if (systhread_mutex_new(&y->mutex, SYSTHREAD_MUTEX_NORMAL) != 0) {
        y->mutex = nullptr;
        object_free(y);
        return nullptr;
    }
    {
        Locked hold(x);
        follow_type(x);
        const long bytes = x->count * element_size(type_of(x->layout));
        if (x->data && bytes > 0) {
            y->data = static_cast<char *>(sysmem_newptr(bytes));
            if (!y->data) {
                object_free(y);
                return nullptr;
            }
            std::memcpy(y->data, x->data, static_cast<size_t>(bytes));
        }
        y->count = x->count;
        y->layout = x->layout;
    }
    clone_filters(&x->a, &y->a);
    return &y->a.ob;
}

void storage_free(storage_attr *x)
{
    release_data(x);
    if (x->mutex) systhread_mutex_free(x->mutex);
    x->mutex = nullptr;
    free_filters(&x->a);
}

// ---- per-thread value ---------------------------------------------------------------------

struct threadspecific_attr {
    attr a;
    systhread_key key;
    bool has_key;
};

ruvclass *g_threadspecific_class = nullptr;

ruv_err threadspecific_get(void *, void *va, long *ac, atom **av)
{
    auto *x = static_cast<threadspecific_attr *>(va);
    if (!x || !ac || !av) return RUV_ERR_INVALID_PTR;
    if (ruv_err err = single_atom(ac, av); err != RUV_ERR_NONE) return err;
    atom_setlong(*av, static_cast<atom_long>(reinterpret_cast<intptr_t>(systhread_getspecific(x->key))));
    return RUV_ERR_NONE;
}

ruv_err threadspecific_set(void *, void *va, long ac, atom *av)
{
    auto *x = static_cast<threadspecific_attr *>(va);
    if (!x) return RUV_ERR_INVALID_PTR;
    const atom_long v = ac > 0 && av ? atom_getlong(av) : 0;
    systhread_setspecific(x->key, reinterpret_cast<void *>(static_cast<intptr_t>(v)));
    return RUV_ERR_NONE;
}

long threadspecific_getsize(threadspecific_attr *)
{
    return 1;
}

long threadspecific_size(threadspecific_attr *, long)
{
    return RUV_ERR_NONE;
}

// Values are per thread and stay with the original; the copy starts at 0 everywhere.
object *threadspecific_clone(threadspecific_attr *x)
{
    auto *y = reinterpret_cast<threadspecific_attr *>(object_clone_generic(&x->a.ob));
    if (!y) return nullptr;
    y->a.filterget = y->a.filterset = nullptr;
    y->has_key = systhread_key_create(&y->key, nullptr) == 0;
    if (!y->has_key) {
        object_free(y);
        return nullptr;
    }
    clone_filters(&x->a, &y->a);
    return &y->a.ob;
}

void threadspecific_free(threadspecific_attr *x)
{
    if (x->has_key) systhread_key_delete(x->key);
    x->has_key = false;
    free_filters(&x->a);
}

symbol *type_or_atom(symbol *type)
{
    return type && type != syms().empty ? type : syms().atom_;
}

}  // namespace

namespace ruv_attr {

ruvclass *storage_initclass()
{
    g_storage_class = make_attribute_class("attribute", reinterpret_cast<method>(attribute_new),
                                           reinterpret_cast<method>(storage_free), sizeof(storage_attr),
                                           {{storage_getsize, "getsize"},
                                            {storage_size, "size"},
                                            {storage_clone, "object_clone"},
                                            {default_accessor<storage_get>, "get_default"},
                                            {default_accessor<storage_set>, "set_default"}});
    return g_storage_class;
}

ruvclass *threadspecific_initclass()
{
    g_threadspecific_class = make_attribute_class(
        "attribute_threadspecific", reinterpret_cast<method>(attribute_threadspecific_new),
        reinterpret_cast<method>(threadspecific_free), sizeof(threadspecific_attr),
        {{threadspecific_getsize, "getsize"},
         {threadspecific_size, "size"},
         {threadspecific_clone, "object_clone"},
         {default_accessor<threadspecific_get>, "get_default"},
         {default_accessor<threadspecific_set>, "set_default"}});
    return g_threadspecific_class;
}

}  // namespace ruv_attr

extern "C" {

object *attribute_new(const char *name, symbol *type, long flags, method mget, method mset)
{
    auto *x = static_cast<storage_attr *>(object_alloc(g_storage_class));
    if (!x) return nullptr;
    attr_object_setup(&x->a.ob, name, type_or_atom(type), flags,
                      mget ? mget : reinterpret_cast<method>(storage_get),
                      mset ? mset : reinterpret_cast<method>(storage_set));
    if (systhread_mutex_new(&x->mutex, SYSTHREAD_MUTEX_NORMAL) != 0) {
        x->mutex = nullptr;
        object_free(x);
        return nullptr;
    }
    lay_out_zeroed(x, 1);
    return &x->a.ob;
}

object *attribute_threadspecific_new(const char *name, symbol *type, long flags, method mget, method mset)
{
    auto *x = static_cast<threadspecific_attr *>(object_alloc(g_threadspecific_class));
    if (!x) return nullptr;
    attr_object_setup(&x->a.ob, name, type_or_atom(type), flags,
                      mget ? mget : reinterpret_cast<method>(threadspecific_get),
                      mset ? mset : reinterpret_cast<method>(threadspecific_set));
    x->has_key = systhread_key_create(&x->key, nullptr) == 0;
    if (!x->has_key) {
        object_free(x);
        return nullptr;
    }
    return &x->a.ob;
}

}  // extern "C"
