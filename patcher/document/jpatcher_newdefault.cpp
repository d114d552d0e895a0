// A new untitled patcher: made empty, named with the next untitled name, unlocked,
// with the patcher editor's toolbars, shown, and given its load-time pass.
#include "patcher/document/jpatcher_hooks.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/msgobjects.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

object *jpatcher_newdefault(void)
{
    auto *p = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
    if (!p || !jpatcher_is_patcher(p)) return nullptr;
    if (auto untitled = patcher_hooks().next_untitled) object_attr_setsym(p, gensym("name"), untitled());
    object_attr_setlong(p, gensym("locked"), 0);
    // Its windows show the patcher editor's toolbars, as a document's do.
    object_attr_setsym(p, gensym("toolbarid"), gensym("patchereditor"));
    object_method(p, gensym("vis"));
    loadbang_patcher(p);
    return p;
}
