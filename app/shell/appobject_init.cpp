// The kernel part of the application object's start-up: the application object
// ("ruv"), the legacy new-object table "#N" (whose object is the new-object
// pseudo-object), and the names bound at start: "#N", "g_ruv_newest", and "tazzle" /
// "tzl" holding a placeholder until the outside video library binds its own object
// there.
#include "app/jucewind.h"
#include "app/shell/appobject.h"
#include "kernel/objects/class_internal.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jdialog_ask.h"
#include "ruv/legacy.h"
#include "ruv/loader.h"
#include "ruv/msgobjects.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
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

// The placeholder for the video library: it stands where the library's own object
// will stand, and loads the library on the first message it cannot pass on.
struct TazzleDummy {
    object ob;
    int64_t ready;  // messages go on to the library's object
};

ruvclass *g_tazzle_class = nullptr;

symbol *s_tazzle()
{
    static symbol *s = gensym("tazzle");
    return s;
}

void forward(object *to, symbol *s, long argc, atom *argv)
{
    if (to && !object_isnogood(to)) typedmess(to, s, argc, argv);
}

void *tazzledummy_anything(TazzleDummy *x, symbol *s, long argc, atom *argv)
{
    if (x->ready) {
        if (s_tazzle()->thing != x) forward((object *)s_tazzle()->thing, s, argc, argv);
        return nullptr;
    }
    // The library's box class, found by its own name or through the object-file line
    // that names its bundle ("tazzle"); without it the placeholder stays silent.
    static symbol *const matrix_box = gensym("tzl.matrix");
    if (!class_findbyname(gensym("box"), matrix_box)) return nullptr;
    // Loading the library binds its own object to "tazzle".
    object *probe = (object *)newinstance(matrix_box, 0, nullptr);
    if (!probe) {
        error("tazzledummy: could not initialize Tazzle");
        return nullptr;
    }
    if (s_tazzle()->thing == x) {
        error("tazzledummy: could not initialize Tazzle");
    } else {
        forward((object *)s_tazzle()->thing, s, argc, argv);
        x->ready = 1;
    }
    object_free(probe);
    return nullptr;
}

void make_tazzle_class()
{
    if (g_tazzle_class) return;
    ruvclass *c = class_new("tazzledummy", nullptr, nullptr, (long)sizeof(TazzleDummy), nullptr, 0);
    if (!c) return;
    class_addmethod(c, as_method(tazzledummy_anything), "anything", atomtype_gimme, 0);
    class_register(gensym("nobox"), c);
    g_tazzle_class = c;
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

    appobject_init();
    // Any code finds the name-and-password dialogs by name.
    bind_if_free("name+password", reinterpret_cast<void *>(jdialog_getnameandpassword));
    bind_if_free("name+password+remember", reinterpret_cast<void *>(jdialog_getnameandpasswordandremember));
    // The window class, made when the first window opens or a look-up names it.
    class_register_deferred(gensym("nobox"), gensym("jwind"), jwind_initclass);
    make_tazzle_class();
    object *video = tazzledummy_new();
    bind_if_free("tazzle", video);
    bind_if_free("tzl", video);
}

// There is no welcome screen to cancel when a document opens from the command line.
void ruv_cancelwelcome(void) {}

object *tazzledummy_new(void)
{
    if (object *bound = (object *)s_tazzle()->thing) return bound;
    make_tazzle_class();
    if (!g_tazzle_class) return nullptr;
    if (!g_tazzle_placeholder) {
        auto *x = (TazzleDummy *)object_alloc(g_tazzle_class);
        if (!x) return nullptr;
        x->ready = 0;
        g_tazzle_placeholder = &x->ob;
    }
    return g_tazzle_placeholder;
}

void m_obj_shutdown(void)
{
    appobject_free();
    unbind_if_ours("name+password", reinterpret_cast<void *>(jdialog_getnameandpassword));
    unbind_if_ours("name+password+remember", reinterpret_cast<void *>(jdialog_getnameandpasswordandremember));
    unbind_if_ours("tazzle", g_tazzle_placeholder);
    unbind_if_ours("tzl", g_tazzle_placeholder);
    unbind_if_ours("g_ruv_newest", &g_ruv_newest);
    unbind_if_ours("#N", g_ruv_qnewobj);
    if (g_tazzle_placeholder) object_free(g_tazzle_placeholder);
    g_tazzle_placeholder = nullptr;
    if (g_ruv_qnewobj) object_free(g_ruv_qnewobj);
    g_ruv_qnewobj = nullptr;
}
