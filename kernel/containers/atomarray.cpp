// Atom arrays: a block of exactly count atoms (no spare capacity), optional
// ownership of the objects held, cloning, the JSON blob form and the "atomarray" class.
//
// An array made with its atoms keeps them in its own memory block, right after the
// record (most arrays are made once, from a parsed list, and never change size). Such
// inline atoms are never freed or resized on their own: a change of count moves the
// atoms to an ordinary block, and the inline bytes stay unused until the object is freed.
#include "ruv/atomarray.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "kernel/objects/object_internal.h"
#include "kernel/objects/object_pool.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/string.h"
#include "ruv/symbol.h"

namespace {

ruvclass *s_class = nullptr;
std::once_flag s_once;
std::atomic<bool> s_registered{false};

constexpr size_t kAtom = sizeof(atom);

atom *new_block(long n)
{
    return static_cast<atom *>(sysmem_newptr(static_cast<long>(kAtom) * n));
}

atom *inline_atoms(atomarray *x)
{
    return reinterpret_cast<atom *>(x + 1);
}

// The atoms are a block of their own, to be freed or resized with it.
bool owns_block(atomarray *x)
{
    return x->av && x->av != inline_atoms(x);
}

void drop_block(atomarray *x)
{
    if (owns_block(x)) sysmem_freeptr(x->av);
    x->av = nullptr;
    x->ac = 0;
}

const char *class_text(void *o)
{
    if (!o || object_isnogood(o)) return "<NULL>";
    symbol *s = object_classname(o);
    return s ? s->name : "<NULL>";
}

}  // namespace

// ===========================================================================
// Creation and disposal

atomarray *atomarray_new(long ac, const atom *av)
{
    atomarray_initclass();
    if (!s_class) return nullptr;
    if (ac < 0 || !av) ac = 0;
    // Atoms too many for any block are left to setatoms, which reports them.
    const long extra = ac <= SYSMEM_MAXSIZE / static_cast<long>(kAtom) ? static_cast<long>(kAtom) * ac : 0;
    char *tail = nullptr;
    auto *x = static_cast<atomarray *>(object_alloc_extra(s_class, extra, &tail));
    // Without memory for the atoms the array is empty, as when setatoms fails.
    const bool empty = !x && extra > 0;
    if (empty) x = static_cast<atomarray *>(object_alloc(s_class));
    if (!x) return nullptr;
    x->ac = 0;
    x->av = nullptr;
    x->flags = 0;
    if (ac == 0 || empty) return x;
    if (reinterpret_cast<atom *>(tail) != inline_atoms(x)) {
        // A subclass's record lies between (or there were too many): a block of their own.
        atomarray_setatoms(x, ac, av);
        return x;
    }
    std::memcpy(tail, av, kAtom * static_cast<size_t>(ac));
    x->av = reinterpret_cast<atom *>(tail);
    x->ac = ac;
    return x;
}

void atomarray_free(atomarray *x)
{
    if (!x) return;
    if (x->flags & ATOMARRAY_FLAG_FREECHILDREN) {
        for (int64_t i = 0; i < x->ac; ++i) {
            atom *a = x->av + i;
            if (a->type == atomtype_obj && a->value.v_obj && !object_isnogood(a->value.v_obj))
                object_free(a->value.v_obj);
        }
    }
    drop_block(x);
}

// ===========================================================================
// Atoms

ruv_err atomarray_setatoms(atomarray *x, long ac, const atom *av)
{
    if (!x) return RUV_ERR_GENERIC;
    if (ac < 0 || (ac > 0 && !av)) ac = 0;
    if (ac > 0 && ac == x->ac) {
        std::memmove(x->av, av, kAtom * static_cast<size_t>(ac));
        return RUV_ERR_NONE;
    }
    atom *block = ac > 0 ? new_block(ac) : nullptr;
    // Copied before the old block goes: the source may be part of it.
    if (block) std::memcpy(block, av, kAtom * static_cast<size_t>(ac));
    drop_block(x);
    if (ac == 0) return RUV_ERR_NONE;
    if (!block) return RUV_ERR_GENERIC;
    x->av = block;
    x->ac = ac;
    return RUV_ERR_NONE;
}

ruv_err atomarray_getatoms(atomarray *x, long *ac, atom **av)
{
    if (!x || !ac || !av) return RUV_ERR_GENERIC;
    *ac = static_cast<long>(x->ac);
    *av = x->av;
    return RUV_ERR_NONE;
}

ruv_err atomarray_copyatoms(atomarray *x, long *ac, atom **av)
{
    if (!x || !ac || !av) return RUV_ERR_GENERIC;
    return copyatoms(static_cast<long>(x->ac), x->av, ac, av);
}

ruv_err atomarray_getindex(atomarray *x, long index, atom *a)
{
    if (!x || !a || index < 0 || index >= x->ac) return RUV_ERR_GENERIC;
    *a = x->av[index];
    return RUV_ERR_NONE;
}

ruv_err atomarray_setindex(atomarray *x, long index, const atom *a)
{
    if (!x || !a || index < 0 || index >= x->ac) return RUV_ERR_GENERIC;
    x->av[index] = *a;
    return RUV_ERR_NONE;
}

atom_long atomarray_getsize(atomarray *x)
{
    return x ? x->ac : 0;
}

atomarray *atomarray_duplicate(atomarray *x)
{
    if (!x) return nullptr;
    return atomarray_new(static_cast<long>(x->ac), x->av);
}

atomarray *atomarray_clone(atomarray *x)
{
    if (!x) return nullptr;
    atomarray *y = atomarray_new(static_cast<long>(x->ac), x->av);
    if (!y) return nullptr;
    y->flags = x->flags;
    for (int64_t i = 0; i < y->ac; ++i) {
        atom *a = y->av + i;
        if (a->type != atomtype_obj) continue;
        void *o = a->value.v_obj;
        object *c = (o && !object_isnogood(o)) ? object_clone(static_cast<object *>(o)) : nullptr;
        if (!c) cpost("atomarray_clone: non-clonable entity; class is %s", class_text(o));
        a->value.v_obj = c;
    }
    return y;
}

ruv_err atomarray_appendatom(atomarray *x, const atom *a)
{
    if (!x || !a) return RUV_ERR_GENERIC;
    return atomarray_appendatoms(x, 1, a);
}

ruv_err atomarray_appendatoms(atomarray *x, long ac, const atom *av)
{
    if (!x || ac < 0 || (ac > 0 && !av)) return RUV_ERR_GENERIC;
    if (ac == 0) return RUV_ERR_NONE;
    if (x->ac == 0) return atomarray_setatoms(x, ac, av);
    const int64_t n = x->ac + ac;
    if (n > SYSMEM_MAXSIZE / static_cast<long>(kAtom)) return RUV_ERR_GENERIC;
    // The source may lie inside the block that is about to move.
    const bool inside = av >= x->av && av < x->av + x->ac;
    const int64_t offset = inside ? av - x->av : 0;
    atom *grown;
    if (owns_block(x)) {
        grown = static_cast<atom *>(sysmem_resizeptr(x->av, static_cast<long>(kAtom * n)));
    } else {
        // Inline atoms cannot grow: they move to a block of their own (and stay
        // readable where they were, for a source among them).
        grown = new_block(static_cast<long>(n));
        if (grown) std::memcpy(grown, x->av, kAtom * static_cast<size_t>(x->ac));
    }
    if (!grown) return RUV_ERR_GENERIC;
    if (inside) av = grown + offset;
    std::memmove(grown + x->ac, av, kAtom * static_cast<size_t>(ac));
    x->av = grown;
    x->ac = n;
    return RUV_ERR_NONE;
}

ruv_err atomarray_chuckindex(atomarray *x, long index)
{
    if (!x || index < 0 || index >= x->ac) return RUV_ERR_GENERIC;
    if (x->ac == 1) {
        drop_block(x);
        return RUV_ERR_NONE;
    }
    std::memmove(x->av + index, x->av + index + 1, kAtom * static_cast<size_t>(x->ac - index - 1));
    x->ac--;
    // Inline atoms stay where they are, the bytes after the count unused.
    if (!owns_block(x)) return RUV_ERR_NONE;
    // Shrinking cannot fail for want of memory; the block stays as it is if it does.
    if (auto *shrunk = static_cast<atom *>(sysmem_resizeptr(x->av, static_cast<long>(kAtom * x->ac))))
        x->av = shrunk;
    return RUV_ERR_NONE;
}

ruv_err atomarray_clear(atomarray *x)
{
    if (!x) return RUV_ERR_GENERIC;
    drop_block(x);
    return RUV_ERR_NONE;
}

ruv_err atomarray_funall(atomarray *x, atomarray_fn fn, void *arg)
{
    if (!x || !fn) return RUV_ERR_GENERIC;
    // The callback may change the array: the count and block are read afresh each time.
    for (int64_t i = 0; i < x->ac; ++i) fn(x->av + i, arg);
    return RUV_ERR_NONE;
}

ruv_err atomarray_flags(atomarray *x, long flags)
{
    if (!x) return RUV_ERR_GENERIC;
    x->flags = flags;
    return RUV_ERR_NONE;
}

long atomarray_getflags(atomarray *x)
{
    return x ? x->flags : 0;
}

ruv_err atomarray_shift(atomarray *x, long index, long direction)
{
    if (!x || index < 0 || index >= x->ac) return RUV_ERR_GENERIC;
    if (direction < 0) {
        if (index + 1 < x->ac)
            std::memmove(x->av + index, x->av + index + 1, kAtom * static_cast<size_t>(x->ac - index - 1));
    } else if (direction > 0) {
        if (index + 1 < x->ac)
            std::memmove(x->av + index + 1, x->av + index, kAtom * static_cast<size_t>(x->ac - index - 1));
    }
    return RUV_ERR_NONE;
}

ruv_err atomarray_insertatom(atomarray *x, const atom *a)
{
    if (!x || !a) return RUV_ERR_GENERIC;
    const atom copy = *a;  // a may point into the block
    if (atomarray_appendatoms(x, 1, &copy) != RUV_ERR_NONE) return RUV_ERR_GENERIC;
    std::memmove(x->av + 1, x->av, kAtom * static_cast<size_t>(x->ac - 1));
    x->av[0] = copy;
    return RUV_ERR_NONE;
}

// ===========================================================================
// The class. Methods take and return words, as object_method passes them.

namespace {

using W = void *;
atomarray *A(W x)
{
    return static_cast<atomarray *>(x);
}
long L(W w)
{
    return static_cast<long>(reinterpret_cast<intptr_t>(w));
}
W R(long v)
{
    return reinterpret_cast<W>(static_cast<intptr_t>(v));
}

W m_new(W ac, W av)
{
    return atomarray_new(L(ac), static_cast<atom *>(av));
}
W m_free(W x)
{
    atomarray_free(A(x));
    return nullptr;
}
W m_setatoms(W x, W ac, W av)
{
    return R(atomarray_setatoms(A(x), L(ac), static_cast<atom *>(av)));
}
W m_getatoms(W x, W ac, W av)
{
    return R(atomarray_getatoms(A(x), static_cast<long *>(ac), static_cast<atom **>(av)));
}
W m_copyatoms(W x, W ac, W av)
{
    return R(atomarray_copyatoms(A(x), static_cast<long *>(ac), static_cast<atom **>(av)));
}
W m_getindex(W x, W i, W a)
{
    return R(atomarray_getindex(A(x), L(i), static_cast<atom *>(a)));
}
W m_setindex(W x, W i, W a)
{
    return R(atomarray_setindex(A(x), L(i), static_cast<atom *>(a)));
}
W m_duplicate(W x)
{
    return atomarray_duplicate(A(x));
}
W m_getsize(W x)
{
    return R(static_cast<long>(atomarray_getsize(A(x))));
}
W m_clone(W x)
{
    return atomarray_clone(A(x));
}
W m_append(W x, W a)
{
    return R(atomarray_appendatom(A(x), static_cast<atom *>(a)));
}
W m_appendatoms(W x, W ac, W av)
{
    return R(atomarray_appendatoms(A(x), L(ac), static_cast<atom *>(av)));
}
W m_chuckindex(W x, W i)
{
    return R(atomarray_chuckindex(A(x), L(i)));
}
W m_clear(W x)
{
    return R(atomarray_clear(A(x)));
}
W m_funall(W x, W fn, W arg)
{
    return R(atomarray_funall(A(x), reinterpret_cast<atomarray_fn>(fn), arg));
}
W m_serializeblob(W x, W out)
{
    return R(atomarray_serializeblob(A(x), static_cast<ruv_handle *>(out)));
}
W m_deserializeblob(W x, W length, W text)
{
    return R(atomarray_deserializeblob(A(x), L(length), static_cast<const char *>(text)));
}

void make_class()
{
    ruvclass *c = class_new("atomarray", reinterpret_cast<method>(m_new), reinterpret_cast<method>(m_free),
                            static_cast<long>(sizeof(atomarray)), nullptr, atomtype_cant, 0);
    if (!c) return;
    // Mostly short-lived (a document being read): kept apart from the pooled records.
    object_pool_keep_apart(c);
    const struct {
        const char *name;
        method fn;
    } methods[] = {
        {"setatoms", reinterpret_cast<method>(m_setatoms)},
        {"getatoms", reinterpret_cast<method>(m_getatoms)},
        {"setatoms64", reinterpret_cast<method>(m_setatoms)},
        {"getatoms64", reinterpret_cast<method>(m_getatoms)},
        {"copyatoms", reinterpret_cast<method>(m_copyatoms)},
        {"getvalueof", reinterpret_cast<method>(m_copyatoms)},
        {"setvalueof", reinterpret_cast<method>(m_setatoms)},
        {"getindex", reinterpret_cast<method>(m_getindex)},
        {"setindex", reinterpret_cast<method>(m_setindex)},
        {"duplicate", reinterpret_cast<method>(m_duplicate)},
        {"getsize", reinterpret_cast<method>(m_getsize)},
        {"object_clone", reinterpret_cast<method>(m_clone)},
        {"append", reinterpret_cast<method>(m_append)},
        {"appendatoms", reinterpret_cast<method>(m_appendatoms)},
        {"chuckindex", reinterpret_cast<method>(m_chuckindex)},
        {"clear", reinterpret_cast<method>(m_clear)},
        {"funall", reinterpret_cast<method>(m_funall)},
        {"serializeblob", reinterpret_cast<method>(m_serializeblob)},
        {"deserializeblob", reinterpret_cast<method>(m_deserializeblob)},
    };
    for (const auto &m : methods) class_addmethod(c, m.fn, m.name, atomtype_cant, 0);
    s_class = c;
}

}  // namespace

void atomarray_initclass(void)
{
    // Registered: nothing is left to do (every new instance comes through here).
    if (s_registered.load(std::memory_order_acquire)) return;
    std::call_once(s_once, make_class);
    // Made before obex_init (by an early atomarray_new), registered once the namespaces exist.
    if (s_class && obex_init_started() && !s_registered.exchange(true))
        class_register(gensym("nobox"), s_class);
}

ruvclass *atomarray_getclass(void)
{
    return s_class;
}
