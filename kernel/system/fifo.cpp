// The symbol FIFO: a bounded list of symbols, newest first, that never frees them.

#include "kernel/objects/class_internal.h"
#include "kernel/objects/kernel_firstuse.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/sysservices.h"

namespace {

// Keeps symbols in a linked list with the newest at index 0 and the oldest at the tail. Additions
// go through fifo_add, which drops the tail once the capacity is passed; the export calls copy the
// list out in the same order, and fifo_symbols_fromatoms reads it back. The class is made by the
// first fifo_new if it was not made before.
ruvclass *g_class = nullptr;

void fifo_free(t_fifo *x)
{
    if (x->items) object_free(x->items);
    x->items = nullptr;
}

}  // namespace

void fifo_makeclass(void)
{
    DeferredMaker making(fifo_makeclass);
    if (!making.first() || g_class) return;
    ruvclass *c = class_new("fifo", nullptr, reinterpret_cast<method>(fifo_free), sizeof(t_fifo), nullptr, 0);
    class_register(gensym("nobox"), c);
    g_class = c;
}

t_fifo *fifo_new(long capacity)
{
    if (!g_class) fifo_makeclass();
    auto *x = static_cast<t_fifo *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->items = linklist_new();
    linklist_flags(x->items, ELEMENT_KEEP);
    x->capacity = capacity;
    x->flags = 1;
    return x;
}

// Returns the symbol pushed out, or null if there was room. With capacity 3, adding d to c b a
// gives d c b and returns a; with capacity 0 the new symbol itself comes back. Duplicates are not
// looked for.
symbol *fifo_add(t_fifo *x, symbol *s)
{
    if (!x || !s) return nullptr;
    linklist_insertindex(x->items, s, 0);
    if (linklist_getsize(x->items) <= x->capacity) return nullptr;
    void *oldest = nullptr;
    linklist_last(x->items, &oldest);
    linklist_chuckindex(x->items, linklist_getsize(x->items) - 1);
    return static_cast<symbol *>(oldest);
}

void fifo_add_unique(t_fifo *x, symbol *s)
{
    if (!x || !s) return;
    if (linklist_getindex(x->items, 0) == s) return;
    // Taking the symbol out before adding it moves it to the front without pushing another out: at
    // capacity 3, adding a to c b a gives a c b.
    linklist_chuckobject(x->items, s);
    fifo_add(x, s);
}

long fifo_contains(t_fifo *x, symbol *s)
{
    return x && s && linklist_objptr2index(x->items, s) >= 0 ? 1 : 0;
}

long fifo_getitemcount(t_fifo *x)
{
    return x ? linklist_getsize(x->items) : 0;
}

void fifo_deleteindex(t_fifo *x, long index)
{
    if (x) linklist_chuckindex(x->items, index);
}

void fifo_clear(t_fifo *x)
{
    if (x) linklist_clear(x->items);
}

// The caller owns the array but not the symbols in it. An empty list or a failed allocation leaves
// a count of 0 and a null array.
void fifo_getall_newestfirst(t_fifo *x, long *count, symbol ***symbols)
{
    if (count) *count = 0;
    if (symbols) *symbols = nullptr;
    if (!x || !count || !symbols) return;
    const long n = linklist_getsize(x->items);
    if (n <= 0) return;
    *symbols = static_cast<symbol **>(sysmem_newptr(static_cast<long>(sizeof(symbol *)) * n));
    if (!*symbols) return;
    for (long i = 0; i < n; ++i) (*symbols)[i] = static_cast<symbol *>(linklist_getindex(x->items, i));
    *count = n;
}

void fifo_symbols_toatoms_newestfirst(t_fifo *x, long *count, atom **atoms)
{
    if (count) *count = 0;
    if (atoms) *atoms = nullptr;
    if (!x || !count || !atoms) return;
    const long n = linklist_getsize(x->items);
    if (n <= 0) return;
    *atoms = static_cast<atom *>(sysmem_newptr(static_cast<long>(sizeof(atom)) * n));
    if (!*atoms) return;
    for (long i = 0; i < n; ++i)
        atom_setsym(&(*atoms)[i], static_cast<symbol *>(linklist_getindex(x->items, i)));
    *count = n;
}

void fifo_symbols_fromatoms(t_fifo *x, long count, atom *atoms, long flags)
{
    if (!x || !atoms) return;
    auto add = [&](long i) {
        symbol *s = atom_getsym(&atoms[i]);
        if (flags & FIFO_FROMATOMS_UNIQUE)
            fifo_add_unique(x, s);
        else
            fifo_add(x, s);
    };
    // The atom added last ends up newest. By default that is atom 0, so a list exported newest
    // first regains its order; forward makes the final atom the newest.
    if (flags & FIFO_FROMATOMS_FORWARD)
        for (long i = 0; i < count; ++i) add(i);
    else
        for (long i = count - 1; i >= 0; --i) add(i);
}
