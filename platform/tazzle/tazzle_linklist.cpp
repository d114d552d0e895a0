// The engine's list "tzl_linklist": an ordered list of objects it does not own, passed
// between objects ("append", "getsize", "getindex"); "chuck" empties it without freeing
// what it held.
#include <vector>

#include "platform/tazzle/tazzle_internal.h"
#include "platform/tazzle/tazzleapi.h"

namespace {

using tazzle_internal::as_method;

// Keeps raw pointers in a vector in the order they were appended, reached through four messages of
// a registered class. init_linklist_class must run before list_new, which allocates from the class
// pointer it stores.
struct List {
    object ob;
    std::vector<void *> *items;
};

t_tzl_class *g_list_class = nullptr;

void *list_new()
{
    auto *x = static_cast<List *>(tzl_object_alloc(g_list_class));
    // The class knows the record only by its size, so the vector is made here and deleted in
    // list_free.
    if (x) x->items = new std::vector<void *>();
    return x;
}

void list_free(List *x)
{
    delete x->items;
    x->items = nullptr;
}

// Duplicates are kept. Null is refused, so a null from getindex can only mean an index out of
// range.
void *list_append(List *x, void *item)
{
    if (!item) return reinterpret_cast<void *>(TZL_ERR_INVALID_PTR);
    x->items->push_back(item);
    return nullptr;
}

// The count itself travels in the returned pointer; it is not an address to read.
void *list_getsize(List *x)
{
    return reinterpret_cast<void *>(static_cast<long>(x->items->size()));
}

void *list_getindex(List *x, long index)
{
    return index >= 0 && static_cast<size_t>(index) < x->items->size()
               ? (*x->items)[static_cast<size_t>(index)]
               : nullptr;
}

void *list_chuck(List *x)
{
    x->items->clear();
    return nullptr;
}

}  // namespace

namespace tazzle_internal {

void init_linklist_class()
{
    t_tzl_class *c =
        tzl_class_new("tzl_linklist", as_method(list_new), as_method(list_free), sizeof(List), 0);
    tzl_class_addmethod(c, as_method(list_append), "append", (long)TZL_METHOD_PRIVATE);
    tzl_class_addmethod(c, as_method(list_getsize), "getsize", (long)TZL_METHOD_PRIVATE);
    tzl_class_addmethod(c, as_method(list_getindex), "getindex", (long)TZL_METHOD_PRIVATE);
    tzl_class_addmethod(c, as_method(list_chuck), "chuck", (long)TZL_METHOD_PRIVATE);
    tzl_class_register(c);
    g_list_class = c;
}

}  // namespace tazzle_internal
