// The application object: the one object that stands for the application (class
// "ruv" in "nobox", bound to the symbol "ruv"). Application-wide commands, start-up
// file lines beginning with "ruv" and the platform's quit request reach it. It
// answers the quit family and "definesubstitution" here; the rest of its message
// table joins it with the application shell's windows and menus.
#include "app/shell/appobject.h"

#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dispatch.h"
#include "ruv/ipc.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/systhread.h"

char g_ruv_quit = 0;

namespace {

struct AppObject {
    object ob;
    char quitting;  // a quit attempt is running
};

ruvclass *g_class = nullptr;
AppObject *g_app = nullptr;

template <typename F>
method as_method(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// The quit attempt. There are no document windows to ask yet, so the quit goes ahead:
// the application's loop object ends the main loop.
void quit_attempt(AppObject *x)
{
    if (!x || x->quitting) return;
    x->quitting = 1;
    g_ruv_quit = 1;
    object *loop = (object *)gensym("ruvapplication")->thing;
    if (loop) {
        atom flag;
        atom_setlong(&flag, 1);
        typedmess(loop, gensym("quit"), 1, &flag);
    }
    x->quitting = 0;
}

void quit_deferred(AppObject *x, symbol *, long, atom *)
{
    quit_attempt(x);
}

// "quit": after the messages already queued for the main thread.
void appobject_quit(AppObject *x, symbol *, long, atom *)
{
    defer_low(x, as_method(quit_deferred), nullptr, 0, nullptr);
}

// "quitnow": at once (from the main thread; deferred from any other).
void appobject_quitnow(AppObject *x, symbol *, long, atom *)
{
    if (systhread_ismainthread())
        quit_attempt(x);
    else
        defer(x, as_method(quit_deferred), nullptr, 0, nullptr);
}

// "definesubstitution <word> <text...>": typing the word alone into an object box
// gives the whole text.
void appobject_definesubstitution(AppObject *, symbol *, long argc, atom *argv)
{
    if (argc < 2 || !argv || argv[0].type != atomtype_sym) return;
    substitute_set(argv[0].value.v_sym, argc - 1, argv + 1);
}

// "startruvserver [port or name]": the remote-object server, when there is none yet.
void appobject_startruvserver(AppObject *, symbol *, long argc, atom *argv)
{
    if (ruvserver_get()) return;
    object *server = ruvserver_new();
    if (server) ruvserver_start(server, nullptr, argc, argv);
}

void appobject_stopruvserver(AppObject *, symbol *, long, atom *)
{
    if (object *server = ruvserver_get()) object_free(server);
}

// "debugipc <on>": the remote protocol's trace in the system log.
void appobject_debugipc(AppObject *, long on)
{
    ruvremote_setdebug(on);
}

}  // namespace

void appobject_init(void)
{
    if (g_app) return;
    symbol *nobox = gensym("nobox");
    if (!g_class) {
        g_class = class_new("ruv", nullptr, nullptr, (long)sizeof(AppObject), nullptr, 0);
        if (!g_class) return;
        class_addmethod(g_class, as_method(appobject_quit), "quit", atomtype_gimme, 0);
        class_addmethod(g_class, as_method(appobject_quitnow), "quitnow", atomtype_gimme, 0);
        class_addmethod(g_class, as_method(appobject_definesubstitution), "definesubstitution",
                        atomtype_gimme, 0);
        class_addmethod(g_class, as_method(appobject_startruvserver), "startruvserver", atomtype_gimme, 0);
        class_addmethod(g_class, as_method(appobject_stopruvserver), "stopruvserver", atomtype_gimme, 0);
        class_addmethod(g_class, as_method(appobject_debugipc), "debugipc", atomtype_long, 0);
        class_register(nobox, g_class);
    }
    g_app = (AppObject *)object_alloc(g_class);
    if (!g_app) return;
    g_app->quitting = 0;
    symbol *name = gensym("ruv");
    if (!name->thing) name->thing = g_app;
}

void appobject_free(void)
{
    if (!g_app) return;
    symbol *name = gensym("ruv");
    if (name->thing == g_app) name->thing = nullptr;
    object_free(g_app);
    g_app = nullptr;
}

object *appobject_get(void)
{
    return (object *)g_app;
}
