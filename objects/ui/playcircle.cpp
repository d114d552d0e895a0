// The "playcircle" box: a play button with a progress ring. A non-zero integer starts
// a fifteen-second run (150 ticks of 100 ms), 0 stops it; a stop keeps the progress,
// so the next start goes on from there. The ticks run on the scheduler's thread and
// only move the progress; every change the button shows is made on the main thread,
// through the box's queue element when the message came from another thread.
#include <atomic>
#include <mutex>

#include "kernel/objects/class_internal.h"
#include "objects/internals_util.h"
#include "objects/ui/uiboxes.h"
#include "objects/ui/uiface_boxes.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/object.h"
#include "ruv/qelem.h"
#include "ruv/registry.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "ruv/systhread.h"
#include "ruv/typedcall.h"

namespace {

using ruv::internals::as_method;

constexpr double kStep = 1.0 / 150.0;
constexpr long kTickMs = 100;

struct t_playcircle {
    jbox b;
    void *watch;  // on the component of the view made last
    object *view;
    ruv_clock *clock;
    qelem *display;
    std::atomic<double> progress;
    std::atomic<int> pending_state;  // -1: none waiting for the main thread
};

ruvclass *g_class = nullptr;

void *component(t_playcircle *x)
{
    return ui_box_component(x->watch);
}

void show_state(t_playcircle *x, int state)
{
    if (void *c = component(x); c && ui_box_faces().playcircle_setstate)
        ui_box_faces().playcircle_setstate(c, state);
}

void stop(t_playcircle *x)
{
    clock_unset(x->clock);
    show_state(x, 0);
}

// Main thread: what the button shows catches up with the run.
void playcircle_display(t_playcircle *x)
{
    const int state = x->pending_state.exchange(-1);
    if (state >= 0) show_state(x, state);
    const double p = x->progress.load();
    if (void *c = component(x); c && ui_box_faces().playcircle_setprogress)
        ui_box_faces().playcircle_setprogress(c, p);
    if (p >= 1) stop(x);
}

void playcircle_tick(t_playcircle *x)
{
    const double p = x->progress.load() + kStep;
    x->progress.store(p);
    qelem_set(x->display);
    if (p < 1) clock_delay(x->clock, kTickMs);
}

void playcircle_int(t_playcircle *x, atom_long n)
{
    if (n) {
        if (x->progress.load() >= 1) x->progress.store(0);
        clock_delay(x->clock, kTickMs);
    } else {
        clock_unset(x->clock);
    }
    x->pending_state.store(n ? 1 : 0);
    if (systhread_ismainthread())
        show_state(x, x->pending_state.exchange(-1));
    else
        qelem_set(x->display);
}

void playcircle_newpatcherview(t_playcircle *x, object *view)
{
    const UiBoxFaces &faces = ui_box_faces();
    if (!view || !faces.playcircle_new) return;
    void *c = faces.playcircle_new(&x->b.ob);
    if (ui_box_hand_over(&x->b.ob, view, c, &x->watch)) faces.playcircle_set(c, 0, 0);
}

void playcircle_freepatcherview(t_playcircle *, object *) {}

void playcircle_vis(t_playcircle *x, object *view)
{
    if (!view || view == x->view) return;
    if (x->view) object_detach_byptr(x, x->view);
    x->view = view;
    object_attach_byptr_register(x, view, gensym("nobox"));
}

void playcircle_invis(t_playcircle *x, object *view)
{
    if (!x->view || (view && view != x->view)) return;
    object_detach_byptr(x, x->view);
    x->view = nullptr;
}

void *playcircle_new(symbol *, long argc, atom *argv)
{
    dictionary *d = object_dictionaryarg(argc, argv);
    if (!d) return nullptr;
    auto *x = static_cast<t_playcircle *>(object_alloc(g_class));
    if (!x) return nullptr;
    if (jbox_new(&x->b, 67, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->b.inner_object = &x->b.ob;
    x->clock = clock_new(x, as_method(playcircle_tick));
    x->display = qelem_new(x, as_method(playcircle_display));
    x->progress.store(0);
    x->pending_state.store(-1);
    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    return x;
}

void playcircle_free(t_playcircle *x)
{
    if (x->view) object_detach_byptr(x, x->view);
    x->view = nullptr;
    if (x->clock) {
        clock_unset(x->clock);
        clock_free(x->clock);
    }
    if (x->display) qelem_free(x->display);
    ui_box_forget(&x->watch);
    jbox_free(&x->b);
}

void make_class()
{
    ruvclass *c = class_new("playcircle", as_method(playcircle_new), as_method(playcircle_free),
                            sizeof(t_playcircle), nullptr, atomtype_gimme, 0);
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    class_addmethod(c, as_method(playcircle_vis), "patcherview_vis", atomtype_cant, 0);
    class_addmethod(c, as_method(playcircle_invis), "patcherview_invis", atomtype_cant, 0);
    class_addmethod(c, as_method(playcircle_newpatcherview), "newpatcherview", atomtype_cant, 0);
    class_addmethod(c, as_method(playcircle_freepatcherview), "freepatcherview", atomtype_cant, 0);
    class_addmethod(c, as_method(playcircle_int), "int", atomtype_long, 0);
    class_attr_addattr_parse(c, "patching_rect", "default", gensym("float64"), 0, "0. 0. 22. 22.");
    class_register(gensym("box"), c);
    g_class = c;
}

}  // namespace

void playcircle_initclass(void)
{
    DeferredMaker making(playcircle_initclass);
    if (making.first()) make_class();
}
