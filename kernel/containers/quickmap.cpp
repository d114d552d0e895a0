// Quick maps: two plain hash tables kept as mirror images, and the "quickmap" class.
#include "ruv/quickmap.h"

#include <atomic>
#include <mutex>

#include "ruv/class.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

namespace {

ruvclass *s_class = nullptr;
std::once_flag s_once;
// Kept apart from s_once because the class can be made before obex_init has started; registration
// then waits for a later quickmap_initclass call.
std::atomic<bool> s_registered{false};

symbol *K(void *word)
{
    return static_cast<symbol *>(word);
}

hashtab *plain_table()
{
    hashtab *t = hashtab_new(0);
    if (t) hashtab_flags(t, ELEMENT_PLAIN);
    return t;
}

}  // namespace

quickmap *quickmap_new(void)
{
    quickmap_initclass();
    if (!s_class) return nullptr;
    auto *x = static_cast<quickmap *>(object_alloc(s_class));
    if (!x) return nullptr;
    x->forward = plain_table();
    x->backward = plain_table();
    // One table may exist without the other. Both fields are already set here, so the class's free
    // function can release whichever was made.
    if (!x->forward || !x->backward) {
        object_free(x);
        return nullptr;
    }
    return x;
}

// Frees the two tables but not the record itself, which object_free handles after calling this
// through m_free.
void quickmap_free(quickmap *x)
{
    if (!x) return;
    if (x->forward) object_free(x->forward);
    if (x->backward) object_free(x->backward);
    x->forward = x->backward = nullptr;
}

// Both stores run even when the first fails, and the forward table's error takes precedence in the
// result.
ruv_err quickmap_add(quickmap *x, void *key1, void *key2)
{
    if (!x) return RUV_ERR_GENERIC;
    const ruv_err a = hashtab_store(x->forward, K(key1), key2);
    const ruv_err b = hashtab_store(x->backward, K(key2), key1);
    return a != RUV_ERR_NONE ? a : b;
}

// key1 and key2 must be the two halves of one pair: each is removed from its own table, with no
// check that they belong together.
ruv_err quickmap_drop(quickmap *x, void *key1, void *key2)
{
    if (!x) return RUV_ERR_GENERIC;
    const ruv_err a = hashtab_chuckkey(x->forward, K(key1));
    const ruv_err b = hashtab_chuckkey(x->backward, K(key2));
    return a != RUV_ERR_NONE ? a : b;
}

ruv_err quickmap_lookup_key1(quickmap *x, void *key1, void **key2)
{
    if (!x || !key2) return RUV_ERR_GENERIC;
    return hashtab_lookup(x->forward, K(key1), key2);
}

ruv_err quickmap_lookup_key2(quickmap *x, void *key2, void **key1)
{
    if (!x || !key1) return RUV_ERR_GENERIC;
    return hashtab_lookup(x->backward, K(key2), key1);
}

ruv_err quickmap_readonly(quickmap *x, long readonly)
{
    if (!x) return RUV_ERR_GENERIC;
    hashtab_readonly(x->forward, readonly);
    hashtab_readonly(x->backward, readonly);
    return RUV_ERR_NONE;
}

// ===========================================================================
// The class. Methods take and return words, as object_method passes them.

namespace {

using W = void *;
quickmap *Q(W x)
{
    return static_cast<quickmap *>(x);
}
// Widening through intptr_t keeps the sign where long is narrower than a pointer: -1 becomes a
// word with all bits set.
W R(long v)
{
    return reinterpret_cast<W>(static_cast<intptr_t>(v));
}

W m_new()
{
    return quickmap_new();
}
W m_free(W x)
{
    quickmap_free(Q(x));
    return nullptr;
}
W m_add(W x, W a, W b)
{
    return R(quickmap_add(Q(x), a, b));
}
W m_drop(W x, W a, W b)
{
    return R(quickmap_drop(Q(x), a, b));
}
W m_lookup_key1(W x, W a, W out)
{
    return R(quickmap_lookup_key1(Q(x), a, static_cast<void **>(out)));
}
W m_lookup_key2(W x, W b, W out)
{
    return R(quickmap_lookup_key2(Q(x), b, static_cast<void **>(out)));
}

void make_class()
{
    ruvclass *c = class_new("quickmap", reinterpret_cast<method>(m_new), reinterpret_cast<method>(m_free),
                            static_cast<long>(sizeof(quickmap)), nullptr, 0);
    // s_class stays null and call_once does not run this again, so every later quickmap_new
    // returns null.
    if (!c) return;
    class_addmethod(c, reinterpret_cast<method>(m_add), "add", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(m_drop), "drop", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(m_lookup_key1), "lookup_key1", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(m_lookup_key2), "lookup_key2", atomtype_cant, 0);
    // Set last, so s_class never points to a class still lacking its methods.
    s_class = c;
}

}  // namespace

void quickmap_initclass(void)
{
    std::call_once(s_once, make_class);
    // The exchange comes last so that the flag is set only once the class can be registered; it
    // also lets just one of several threads do so.
    if (s_class && obex_init_started() && !s_registered.exchange(true))
        class_register(gensym("nobox"), s_class);
}

// Null until quickmap_initclass has made the class; asking for it here does not make it.
ruvclass *quickmap_getclass(void)
{
    return s_class;
}
