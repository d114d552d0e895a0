// The kernel part of the application object's start-up: the application object
// ("ruv"), the legacy new-object table "#N" (whose object is the new-object
// pseudo-object), and the names bound at start: "#N", "g_ruv_newest", and "tazzle" /
// "tzl" holding a placeholder until the outside video library binds its own object
// there.
#include "app/shell/appobject.h"
#include "ruv/class.h"
#include "ruv/legacy.h"
#include "ruv/loader.h"
#include "ruv/msgobjects.h"
#include "ruv/object.h"
#include "ruv/startup.h"
#include "ruv/symbol.h"

namespace {

messlist *g_qnew_class = nullptr;
object *g_tazzle_placeholder = nullptr;

template <typename F>
method as_method(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// The default row of the table: any other creation name loads the class of that name.
void *qnew_anything(symbol *name, long argc, atom *argv)
{
    return newload(name, argc, argv);
}

// The table's rows. The built-in constructors join it as the built-in objects arrive.
void c_qnew()
{
    c_new(gensym("#N"), nullptr, (long)sizeof(object), 0, 0);
    c_addmess(as_method(qnew_anything), gensym("anything"), atomtype_gimme, 0);
    // The built-in objects' rows ("f", "float", "select", "sel", "vtable" ...).
    c_qnew_builtins();
}

// The placeholder answers every message and has none of the video library's entry points.
void *tazzledummy_anything(object *, symbol *, long, atom *)
{
    return nullptr;
}

object *make_tazzle_placeholder()
{
    symbol *nobox = gensym("nobox");
    symbol *name = gensym("tazzledummy");
    ruvclass *c = class_getifloaded(nobox, name);
    if (!c) {
        c = class_new("tazzledummy", nullptr, nullptr, (long)sizeof(object), nullptr, 0);
        if (!c) return nullptr;
        class_addmethod(c, as_method(tazzledummy_anything), "anything", atomtype_gimme, 0);
        class_register(nobox, c);
    }
    return (object *)object_alloc(c);
}

void bind_if_free(const char *name, void *thing)
{
    symbol *s = gensym(name);
    if (!s->thing) s->thing = thing;
}

void unbind_if_ours(const char *name, void *thing)
{
    symbol *s = gensym(name);
    if (s->thing == thing) s->thing = nullptr;
}

}  // namespace

void m_obj_init(void)
{
    if (!g_ruv_qnewobj) {
        // The table's own object is the pseudo-object: typed dispatch recognises it by
        // pointer, and being a live object it passes every validity check on the way.
        g_ruv_qnewobj = (object *)obj_new(&g_qnew_class, as_method(c_qnew));
    }
    gensym("#N")->thing = g_ruv_qnewobj;
    gensym("g_ruv_newest")->thing = &g_ruv_newest;

    if (!g_tazzle_placeholder) g_tazzle_placeholder = make_tazzle_placeholder();
    bind_if_free("tazzle", g_tazzle_placeholder);
    bind_if_free("tzl", g_tazzle_placeholder);
    appobject_init();
}

void m_obj_shutdown(void)
{
    appobject_free();
    unbind_if_ours("tazzle", g_tazzle_placeholder);
    unbind_if_ours("tzl", g_tazzle_placeholder);
    unbind_if_ours("g_ruv_newest", &g_ruv_newest);
    unbind_if_ours("#N", g_ruv_qnewobj);
    if (g_tazzle_placeholder) object_free(g_tazzle_placeholder);
    g_tazzle_placeholder = nullptr;
    if (g_ruv_qnewobj) object_free(g_ruv_qnewobj);
    g_ruv_qnewobj = nullptr;
}
