// What a cord tells the objects at its ends when its connection is made, removed or
// moves in its outlet's order, and the formatting a cord copies to another.
#include "patcher/boxes/jpatchline_internal.h"
#include "patcher/document/jpatcher_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jpatchline.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

// Tells the objects at both ends of a cord about a change to it, and copies a cord's look to
// another. jpatchline_patchlineupdate sends "patchlineupdate" to the source and then the
// destination, and for kinds 0 and 1 it also notifies the patcher's listeners. For kind 2 it first
// compares the cord's place in its outlet with the cached one and stays silent when they agree.
// Formatting travels in a new dictionary that jpatchline_getformatting hands to its caller and
// jpatchline_applyformatting reads.
void *word(long v)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(v));
}

object *end_object(object *box)
{
    return box ? jbox_getobject(reinterpret_cast<jbox *>(box)) : nullptr;
}

// The cord's place among the connections of its outlet, -1 when not found there.
long order_of(jpatchline *x)
{
    long i = 0;
    for (dll *c = x->o ? x->o->connections : nullptr; c; c = c->next, ++i)
        if (c->receiver == x->i) return i;
    return -1;
}

void tell(object *o, jpatchline *x, long kind, object *src, object *dst)
{
    static symbol *update = gensym("patchlineupdate");
    // An object that has no such method is passed over, so answering is optional.
    if (!o || object_isnogood(o) || !zgetfn(o, update)) return;
    object_method(o, update, x, word(kind), src, word(static_cast<long>(x->outletnum)), dst,
                  word(static_cast<long>(x->inletnum)));
}

}  // namespace

long jpatchline_patchlineupdate(object *l, long kind)
{
    jpatchline *x = jpatchline_cast(l);
    // Both boxes are needed; a cord with a loose end reports -1 and tells nobody.
    if (!x || !x->box1 || !x->box2) return -1;
    if (kind == 2) {
        const long order = order_of(x);
        // If the cache block cannot be had, the old place is unknown and the objects are told
        // anyway.
        if (jpatchline_cache *k = jpatchline_cacheblock(x)) {
            if (order == k->lastorder) return 0;
            k->lastorder = static_cast<int32_t>(order);
        }
    }
    object *src = end_object(x->box1);
    object *dst = end_object(x->box2);
    tell(src, x, kind, src, dst);
    tell(dst, x, kind, src, dst);
    if ((kind == 0 || kind == 1) && x->listed && jpatcher_valid(x->patcher))
        jpatcher_linenotify(x->patcher, l, gensym(kind == 0 ? "linedisconnected" : "lineconnected"));
    return 0;
}

dictionary *jpatchline_getformatting(object *l)
{
    jpatchline *x = jpatchline_cast(l);
    if (!x) return nullptr;
    dictionary *d = dictionary_new();
    if (!d) return nullptr;
    // A cord without a colour of its own adds no colour key, so applying the dictionary leaves the
    // other cord's colour alone.
    if (x->owncolor) {
        long n = 0;
        atom *c = nullptr;
        if (object_attr_getvalueof(l, gensym("patchlinecolor"), &n, &c) == RUV_ERR_NONE && c && n >= 4)
            dictionary_appendatoms(d, gensym("patchlinecolor"), 4, c);
        if (c) sysmem_freeptr(c);
    }
    dictionary_appendlong(d, gensym("disabled"), x->disabled ? 1 : 0);
    dictionary_appendlong(d, gensym("hidden"), x->hidden ? 1 : 0);
    return d;
}

void jpatchline_applyformatting(object *l, dictionary *d)
{
    if (!jpatchline_cast(l) || !d) return;
    for (const char *key : {"patchlinecolor", "hidden", "disabled"}) {
        long n = 0;
        atom *v = nullptr;
        if (dictionary_getatoms(d, gensym(key), &n, &v) == RUV_ERR_NONE && n > 0)
            object_attr_setvalueof(l, gensym(key), n, v);
    }
}
