// Copying dictionaries: clone, copy and merge into an existing dictionary,
// copyunique and copyentries, all built on one entry copy: plain values copied,
// kept objects shared, owned objects cloned.
#include <cstring>

#include "dictionary_internal.h"
#include "ruv/dictionary.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/sysmem.h"

namespace {

struct CopyArgs {
    dictionary *dst;
    const char *logname;      // prefix of the system-log line for values that cannot be cloned
    bool unique = false;      // only keys dst lacks
    symbol **keys = nullptr;  // only these keys (null-terminated), when given
};

bool listed(symbol **keys, symbol *key)
{
    for (symbol **k = keys; *k; ++k)
        if (*k == key) return true;
    return false;
}

// A copy of a raw memory block held under ELEMENT_MEMORY.
void *copy_block(void *block)
{
    const long size = sysmem_ptrsize(block);
    if (size <= 0) return nullptr;
    void *copy = sysmem_newptr(size);
    if (copy) std::memcpy(copy, block, static_cast<size_t>(size));
    return copy;
}

long copy_entry(dictionary_entry *e, void *arg)
{
    auto *a = static_cast<CopyArgs *>(arg);
    if (a->keys && !listed(a->keys, e->key)) return 0;
    if (a->unique && dictionary_hasentry(a->dst, e->key)) return 0;
    atom value = e->value;
    if (value.type != atomtype_obj) {
        dictionary_appendatom_flags(a->dst, e->key, &value, 0);
        return 0;
    }
    if (e->flags & (ELEMENT_KEEP | ELEMENT_PLAIN)) {
        dictionary_appendatom_flags(a->dst, e->key, &value, e->flags);
        return 0;
    }
    void *o = value.value.v_obj;
    if (e->flags & ELEMENT_MEMORY) {
        void *copy = o ? copy_block(o) : nullptr;
        if (copy || !o) {
            value.value.v_obj = copy;
            if (dictionary_appendatom_flags(a->dst, e->key, &value, ELEMENT_MEMORY) != RUV_ERR_NONE && copy)
                sysmem_freeptr(copy);
            return 0;
        }
        o = nullptr;  // logged below as a value that could not be copied
    }
    object *clone = (o && !object_isnogood(o)) ? object_clone(static_cast<object *>(o)) : nullptr;
    if (!clone) {
        cpost("%s: non-clonable entity for key %s; class is %s", a->logname, e->key->name,
              (o && !object_isnogood(o)) ? object_classname(o)->name : "<NULL>");
    }
    value.value.v_obj = clone;
    if (dictionary_appendatom_flags(a->dst, e->key, &value, 0) != RUV_ERR_NONE && clone) object_free(clone);
    return 0;
}

}  // namespace

dictionary *dictionary_clone(dictionary *x)
{
    if (!x) return nullptr;
    dictionary *y = dictionary_new();
    if (!y) return nullptr;
    dictionary_clone_to_existing(x, y);
    return y;
}

ruv_err dictionary_clone_to_existing(dictionary *src, dictionary *dst)
{
    if (!src || !dst || src == dst) return RUV_ERR_GENERIC;
    dictionary_clear(dst);
    dictionary_reserve(dst, static_cast<long>(dictionary_getentrycount(src)));
    CopyArgs args{dst, "dictionary_clone_cb"};
    dictionary_read_entries(src, copy_entry, &args);
    return RUV_ERR_NONE;
}

ruv_err dictionary_copy_to_existing(dictionary *src, dictionary *dst)
{
    if (!src || !dst || src == dst) return RUV_ERR_GENERIC;
    CopyArgs args{dst, "dictionary_clone_cb"};
    dictionary_read_entries(src, copy_entry, &args);
    return RUV_ERR_NONE;
}

ruv_err dictionary_merge_to_existing(dictionary *src, dictionary *dst)
{
    return dictionary_copy_to_existing(src, dst);
}

ruv_err dictionary_copyunique(dictionary *dst, dictionary *src)
{
    if (!src || !dst) return RUV_ERR_GENERIC;
    if (src == dst) return RUV_ERR_NONE;  // every key is there already
    CopyArgs args{dst, "dictionary_copyunique_cb"};
    args.unique = true;
    dictionary_read_entries(src, copy_entry, &args);
    return RUV_ERR_NONE;
}

ruv_err dictionary_copyentries(dictionary *src, dictionary *dst, symbol **keys)
{
    if (!src || !dst || !keys || src == dst) return RUV_ERR_GENERIC;
    CopyArgs args{dst, "dictionary_clone_cb"};
    args.keys = keys;
    dictionary_read_entries(src, copy_entry, &args);
    return RUV_ERR_NONE;
}
