// The click screen box: transparent, drawing nothing, with one attribute, "listener".
// A press or release on it calls the listener's method of the same kind directly with
// the screen, the view, the point and the modifiers.
#include "patcher/boxes/clickscreen.h"

#include <cstddef>
#include <mutex>

#include "kernel/objects/class_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

// Makes the "clickscreen" box class, either directly or when the name is first asked for, and
// forwards its mouse messages. Both mouse methods go through tell, which looks up the method of
// the given name on the object in the listener field and calls it.
template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// The jbox comes first so that a pointer to the record is also one to its box and object header.
struct t_clickscreen {
    jbox b;
    object *listener;
};

ruvclass *g_class = nullptr;

void tell(t_clickscreen *x, const char *message, object *view, pt where, long modifiers)
{
    object *l = x->listener;
    // Checked on each event, since the screen does not own its listener, which may be gone by
    // then.
    if (!l || object_isnogood(l)) return;
    // A listener without the method is skipped.
    if (method fn = zgetfn(l, gensym(message)))
        reinterpret_cast<clickscreen_listener_fn>(fn)(l, &x->b.ob, view, where, modifiers);
}

void clickscreen_mousedown(t_clickscreen *x, object *view, pt where, long modifiers)
{
    tell(x, "clickscreen_mousedown", view, where, modifiers);
}

void clickscreen_mouseup(t_clickscreen *x, object *view, pt where, long modifiers)
{
    tell(x, "clickscreen_mouseup", view, where, modifiers);
}

void *clickscreen_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<t_clickscreen *>(object_alloc(g_class));
    if (!x) return nullptr;
    // jbox_new clears only the jbox part, so this field is set here.
    x->listener = nullptr;
    if (jbox_new(&x->b, 66, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->b.inner_object = &x->b.ob;
    // After jbox_new, but before jbox_ready announces the box to its patcher, so the listener is
    // in place by then.
    attr_dictionary_process(x, object_dictionaryarg(argc, argv));
    jbox_ready(&x->b);
    return x;
}

void clickscreen_free(t_clickscreen *x)
{
    jbox_free(&x->b);
}

void make_class()
{
    ruvclass *c = class_new("clickscreen", M(clickscreen_new), M(clickscreen_free), sizeof(t_clickscreen),
                            nullptr, atomtype_gimme, 0);
    // Tells jbox_new to read the first argument as the box's dictionary instead of a patcher.
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    class_addmethod(c, M(clickscreen_mousedown), "mousedown", atomtype_cant, 0);
    class_addmethod(c, M(clickscreen_mouseup), "mouseup", atomtype_cant, 0);
    // Stored straight into the field by offset, with no getter or setter of its own.
    class_addattr(c, attr_offset_new("listener", gensym("object"), 0, nullptr, nullptr,
                                     offsetof(t_clickscreen, listener)));
    class_register(gensym("box"), c);
    // Set last: a non-null g_class means the class is registered, and both functions below test
    // it.
    g_class = c;
}

}  // namespace

void clickscreen_initclass(void)
{
    DeferredMaker making(clickscreen_initclass);
    if (!making.first() || g_class) return;
    make_class();
}

void clickscreen_registerdeferred(void)
{
    if (!g_class) class_register_deferred(gensym("box"), gensym("clickscreen"), clickscreen_initclass);
}
