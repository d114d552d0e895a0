/*
 * Builds a jpatcher object from a dictionary of attributes, then locks it, turns its scroll bars
 * off and attaches the client to it by pointer.
 */
#include "patcher/document/jpatcher_fixedwindow.h"

#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/object.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

object *jpatcher_new_fixedwindow(object *client, dictionary *d)
{
    if (!d) return nullptr;
    atom a;
    atom_setobj(&a, d);
    auto *patcher = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 1, &a));
    // Runs before the null test, so d is released on failure as well.
    object_free(d);
    if (!patcher) return nullptr;
    object_attr_setlong(patcher, gensym("locked"), 1);
    object_attr_setlong(patcher, gensym("enablehscroll"), 0);
    object_attr_setlong(patcher, gensym("enablevscroll"), 0);
    object_attach_byptr(client, patcher);
    return patcher;
}
