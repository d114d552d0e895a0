// The dirty state of a patcher: unsaved edits are exactly the difference between
// each controller's top undo serial number and the serial number recorded when the
// document was saved, over the patcher and the subpatchers that are saved with it.
#include "patcher/document/jpatcher_internal.h"
#include "ruv/attr.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/object.h"

namespace {

bool edited(jpatcher *x)
{
    auto *c = reinterpret_cast<jpatchercontroller *>(x->controller);
    return c && jpatchercontroller_topserialnumber(c) != x->savedserial;
}

// The patcher or any subpatcher saved in its document (not one with its own file).
bool tree_edited(jpatcher *x, int depth)
{
    if (edited(x)) return true;
    if (depth > 10000) return false;
    for (object *box : newest_first(x->boxes)) {
        if (!jbox_valid(box)) continue;
        object *o = jbox_getobject(reinterpret_cast<jbox *>(box));
        if (!o || object_isnogood(o)) continue;
        long index = 0;
        while (jpatcher *sub = object_subpatcher(o, &index, nullptr))
            if (!jpatcher_hasownfile(sub) && tree_edited(sub, depth + 1)) return true;
    }
    return false;
}

}  // namespace

bool jpatcher_hasownfile(jpatcher *x)
{
    return x && x->filename && x->filename != jp_syms().empty && *x->filename->name;
}

int64_t jpatcher_getsavedserial(jpatcher *x)
{
    return jpatcher_valid(x) ? x->savedserial : 0;
}

long jpatcher_getdirty(jpatcher *x)
{
    if (!jpatcher_valid(x) || !x->cansave || x->collective) return 0;
    return tree_edited(x, 0) ? 1 : 0;
}

void jpatcher_dirty(jpatcher *x)
{
    if (jpatcher_valid(x)) object_attr_setchar(x, gensym("dirty"), 1);
}

void jpatcher_clean(jpatcher *x)
{
    if (jpatcher_valid(x)) object_attr_setchar(x, gensym("dirty"), 0);
}

void jpatcher_updatedirty(jpatcher *x)
{
    static symbol *dirty = gensym("dirty");
    for (int depth = 0; jpatcher_valid(x) && depth < 10000; ++depth) {
        jpatcher_patchernotify(x, dirty);
        if (jpatcher_hasownfile(x)) return;
        x = jpatcher_getparentpatcher(x);
    }
}
