// Tinges: a patcher shown in several views, some patching and some presenting,
// tints in its other unlocked views the boxes selected in one of them, and keeps the
// tint of a move gesture until the move ends.
#include <vector>

#include "patcher/document/jpatcher_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/sysmem.h"

// Pairs a tinted view with the symbol its "tinge" method answered; jpatcher_fadetinges hands that
// symbol back to the same view. The views are not owned. The list itself is made by
// jpatcher_checktinge and deleted by jpatcher_fadetinges.
struct jpatcher_tingelist {
    std::vector<std::pair<object *, symbol *>> tinges;
};

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

// The tint of the move under way: one gesture at a time in the whole application.
jpatcher_tingelist *g_movetinges = nullptr;

long attr_long(object *o, symbol *name)
{
    // An object without the attribute reads as 0, so a view lacking "locked" counts as unlocked
    // and one lacking "presentation" as patching.
    return object_attr_get(o, name) ? object_attr_getlong(o, name) : 0;
}

}  // namespace

jpatcher_tingelist *jpatcher_checktinge(jpatcher *x, object *view, long, long index, long keep)
{
    if (!jpatcher_valid(x) || !x->views || !view) return nullptr;
    static symbol *const locked = S("locked"), *const presentation = S("presentation"),
                         *const selectedboxes = S("selectedboxes"), *const tinge = S("tinge");
    const long mode = attr_long(view, presentation);
    std::vector<object *> others;
    const ObjectList &views = *x->views;
    // Keeps the unlocked views of the opposite mode. With view 0 patching, view 1 presenting and
    // unlocked, and view 2 presenting but locked, a call for index 0 keeps view 1 alone.
    for (size_t k = 0; k < views.size(); ++k)
        if (static_cast<long>(k) != index && !attr_long(views[k], locked) &&
            attr_long(views[k], presentation) != mode)
            others.push_back(views[k]);
    if (others.empty()) return nullptr;
    long ac = 0;
    atom *av = nullptr;
    if (object_attr_getvalueof(view, selectedboxes, &ac, &av) != RUV_ERR_NONE) return nullptr;
    jpatcher_tingelist *list = nullptr;
    if (ac > 0 && av) {
        // Without keep the answers are dropped and null is returned. With keep and a selection, a
        // list comes back even if no view had a "tinge" method, and the caller must pass it to
        // jpatcher_fadetinges.
        if (keep) list = new jpatcher_tingelist();
        for (object *v : others) {
            if (!zgetfn(v, tinge)) continue;
            auto *answer =
                static_cast<symbol *>(object_method(v, tinge, reinterpret_cast<void *>(ac), av, nullptr,
                                                    nullptr, nullptr, reinterpret_cast<void *>(keep)));
            if (list) list->tinges.push_back({v, answer});
        }
    }
    // The "tinge" calls read av, so it is freed after the last of them.
    if (av) sysmem_freeptr(av);
    return list;
}

void jpatcher_fadetinges(jpatcher_tingelist *list)
{
    if (!list) return;
    static symbol *const fadetinge = S("fadetinge");
    for (const auto &t : list->tinges)
        if (!object_isnogood(t.first) && zgetfn(t.first, fadetinge))
            object_method(t.first, fadetinge, t.second);
    delete list;
}

void jpatcher_tinge_viewnotify(jpatcher *x, symbol *msg, object *view, void *data)
{
    if (!x->views || x->views->size() < 2) return;
    long index = -1;
    for (size_t k = 0; k < x->views->size(); ++k)
        if ((*x->views)[k] == view) index = static_cast<long>(k);
    if (index < 0) return;
    const long count = static_cast<long>(x->views->size());
    static symbol *const attr_modified = S("attr_modified"), *const selectedboxes = S("selectedboxes"),
                         *const startdrag = S("startdrag"), *const enddrag = S("enddrag"),
                         *const startmoveboxes = S("startmoveboxes"), *const endmoveboxes = S("endmoveboxes");
    if (msg == attr_modified) {
        // Selection changes during a drag are ignored here; "enddrag" clears the flag and then
        // tints once from the final selection.
        if (data && !x->viewdragging && attr_getname(static_cast<object *>(data)) == selectedboxes)
            jpatcher_checktinge(x, view, count, index, 0);
    } else if (msg == startdrag) {
        x->viewdragging = 1;
    } else if (msg == enddrag) {
        x->viewdragging = 0;
        jpatcher_checktinge(x, view, count, index, 0);
    } else if (msg == startmoveboxes) {
        // A new move may start while an earlier list is still held. Fading first gives those tints
        // back and frees the list before the pointer is overwritten.
        jpatcher_fadetinges(g_movetinges);
        g_movetinges = jpatcher_checktinge(x, view, count, index, 1);
    } else if (msg == endmoveboxes) {
        jpatcher_fadetinges(g_movetinges);
        g_movetinges = nullptr;
    }
}

void jpatcher_forget_tinges_of(object *view)
{
    if (!g_movetinges) return;
    // The pair goes so that the later fade does not touch this view. The list stays allocated even
    // when it becomes empty; the end of the move deletes it.
    std::erase_if(g_movetinges->tinges, [view](const auto &t) { return t.first == view; });
}
