// Showing boxes to the user: the view highlights a set of boxes with one translucent
// tinge over their span, or scrolls the span into view. A box may highlight itself
// instead ("tingeaction"); the highlight can be kept and faded out later.
#include <vector>

#include "patcher/view/canvas_overlays.h"
#include "patcher/view/patcher_component.h"
#include "patcher/view/patcherview_internal.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatcher_geometry.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/patcherview.h"
#include "ruv/symbol.h"

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

// The box an atom names in the patcher: the box object itself, or a box id.
object *find_box(object *patcher, const atom *a)
{
    if (atom_gettype(a) == atomtype_obj) {
        auto *o = static_cast<object *>(atom_getobj(a));
        if (!o || object_isnogood(o)) return nullptr;
        for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
            if (b == o || jbox_get_object(b) == o) return b;
        return nullptr;
    }
    if (atom_gettype(a) == atomtype_sym)
        for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
            if (jbox_get_id(b) == atom_getsym(a)) return b;
    return nullptr;
}

// The box under "#B" in the extension store of the box's object, else the box.
object *stored_box(object *box)
{
    object *inner = jbox_get_object(box);
    object *stored = nullptr;
    if (inner && object_obex_lookup(inner, S("#B"), &stored) == RUV_ERR_NONE && stored &&
        !object_isnogood(stored))
        return stored;
    return box;
}

void *view_tinge(patcherview *x, long count, atom *boxes, atom *actions, long first, long second, long keep)
{
    return patcherview_showboxes(&x->ob, count, boxes, actions, first, second, 1, keep);
}

void view_fadetinge(patcherview *x, TingeComponent *tinge, long milliseconds)
{
    if (x->canvas && tinge) x->canvas->fadeTingeAndDelete(tinge, (int)milliseconds);
}

}  // namespace

void *patcherview_showboxes(object *view, long count, atom *boxes, atom *actions, long first, long second,
                            long tinge, long keep)
{
    patcherview *x = patcherview_cast(view);
    if (!x || count <= 0 || !boxes || !x->canvas || !x->patcher) return nullptr;
    std::vector<atom> shown;
    for (long i = 0; i < count; ++i) {
        object *box = find_box(x->patcher, boxes + i);
        if (!box) continue;
        if (tinge) {
            void *handled = nullptr;
            object_method(box, S("tingeaction"), actions ? static_cast<void *>(actions + i) : nullptr,
                          &handled);
            if (handled) continue;
        }
        atom a;
        atom_setobj(&a, stored_box(box));
        shown.push_back(a);
    }
    if (shown.empty()) return nullptr;
    rect span{0, 0, 0, 0};
    jpatcher_boxspan(reinterpret_cast<jpatcher *>(x->patcher), view, (long)shown.size(), shown.data(), &span);
    if (!(span.width > 0) || !(span.height > 0)) return nullptr;
    const juce::Rectangle<double> r(span.x, span.y, span.width, span.height);
    if (!tinge) {
        x->canvas->reveal(r, first != 0, second != 0);
        return nullptr;
    }
    TingeComponent *kept = x->canvas->tinge(r, false, first != 0, second != 0, keep != 0);
    return keep ? kept : nullptr;
}

void patcherview_register_showbox_methods(ruvclass *c)
{
    class_addmethod(c, reinterpret_cast<method>(view_tinge), "tinge", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(view_fadetinge), "fadetinge", atomtype_cant, 0);
}
