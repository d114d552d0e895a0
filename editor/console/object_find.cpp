// Finding an object again from its pointer: the patcher that holds it, a view of
// that patcher (opened when asked), and highlighting, selecting or inspecting its
// box there. A console row's object is used only while it still lives.
#include <vector>

#include "editor/console/console.h"
#include "editor/console/postrow.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

constexpr long kMaxTinged = 256;

object *lookup(object *obj, const char *key)
{
    object *value = nullptr;
    if (object_obex_lookup(obj, gensym(key), &value) != RUV_ERR_NONE) return nullptr;
    return value;
}

object *patcher_of(object *obj)
{
    if (!obj) return nullptr;
    if (object *p = lookup(obj, "#P")) return p;
    ruvclass *c = object_class(obj);
    if (c && (object_classname(obj) == gensym("newobj") || (c->flags & CLASS_FLAG_UI))) {
        if (object *inside = jbox_get_object(obj); inside && inside != obj && !object_isnogood(inside))
            return lookup(inside, "#P");
    }
    return nullptr;
}

bool answers(object *x, const char *selector)
{
    return x && !object_isnogood(x) && object_getmethod(x, gensym(selector)) != nullptr;
}

}  // namespace

object *object_patcher(object *obj)
{
    if (!obj || object_isnogood(obj)) return nullptr;
    return patcher_of(obj);
}

object *object_reveal(object *obj, long open)
{
    if (!obj || object_isnogood(obj)) return nullptr;
    object *patcher = patcher_of(obj);
    if (!patcher) return nullptr;
    object *view = jpatcher_get_firstview(patcher);
    if (!open) return view;
    object *assoc = nullptr;
    object_method(patcher, gensym("getassoc"), &assoc);
    if (answers(assoc, "openassoc")) {
        if (auto *opened = static_cast<object *>(object_method(assoc, gensym("openassoc"), patcher)))
            return opened;
    }
    if (!view) {
        object_method(patcher, gensym("vis"));
        return jpatcher_get_firstview(patcher);
    }
    // Without tabbed windows a view comes to the front through its own window.
    object_method(view, gensym("vis"));
    return view;
}

void object_tinge(object *view, long count, object **objs, object *data)
{
    if (!view || !objs || count <= 0) return;
    if (count > kMaxTinged) count = kMaxTinged;
    std::vector<atom> atoms(static_cast<size_t>(count));
    for (long i = 0; i < count; ++i) atom_setobj(&atoms[static_cast<size_t>(i)], objs[i]);
    // The view's third argument is a list of action atoms, one per box; the caller's
    // data is no such list and is not handed on.
    (void)data;
    object_method(view, gensym("tinge"), reinterpret_cast<void *>(count), atoms.data(), nullptr,
                  reinterpret_cast<void *>(1), reinterpret_cast<void *>(1), reinterpret_cast<void *>(0));
}

void object_show(long count, object **objs, object *data)
{
    if (!objs || count <= 0) return;
    if (object *view = object_reveal(objs[0], 1)) object_tinge(view, count, objs, data);
}

void object_show_ifvisible(long count, object **objs, object *data)
{
    if (!objs || count <= 0) return;
    object *view = object_reveal(objs[0], 0);
    // A view that exists but is hidden is not brought up to be highlighted.
    if (view && patcherview_get_visible(view)) object_tinge(view, count, objs, data);
}

void object_inspect(long count, object **objs)
{
    if (!objs || count <= 0) return;
    object *view = object_reveal(objs[0], 1);
    if (!view) return;
    std::vector<atom> boxes;
    for (long i = 0; i < count; ++i) {
        if (!objs[i] || object_isnogood(objs[i])) continue;
        if (object *box = lookup(objs[i], "#B")) {
            atom a;
            atom_setobj(&a, box);
            boxes.push_back(a);
        }
    }
    atom result;
    object_method_typed(view, gensym("inspector"), static_cast<long>(boxes.size()), boxes.data(), &result);
}

void object_select(void *, Postrow *row)
{
    object *obj = postrow_getobject(row);
    if (!obj) return;
    object *view = object_reveal(obj, 1);
    if (!view) return;
    object *box = lookup(obj, "#B");
    if (!box) return;
    patcherview_set_locked(view, 0);
    atom a;
    atom_setobj(&a, box);
    object_attr_setvalueof(view, gensym("selectedboxes"), 1, &a);
}

void postrow_reveal(Postrow *row)
{
    object *obj = postrow_getobject(row);
    if (!obj) return;
    string *text = string_new(postrow_gettext(row));
    object_show(1, &obj, reinterpret_cast<object *>(text));
    if (text) object_free(text);
}

void postrow_select(Postrow *row)
{
    if (postrow_getobject(row)) object_select(nullptr, row);
}
