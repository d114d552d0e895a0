// The ruvapplication object: the application shell's holder of the main-thread
// event handler (class "ruvapplication", bound to the symbol of the same name), its
// nested dispatch loops ("run" and "quit", callable only from code, so that no patch
// can end the program or start a loop), and the event interval it follows on the
// application object.
#include <juce_events/juce_events.h>

#include <atomic>
#include <cmath>

#include "kernel/sched/mainthread_handler.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/mainthread.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "ruv/systhread.h"
#include "ruv/typedcall.h"

namespace {

struct RuvApplication {
    object ob;
    MainThreadEventHandler *handler;
    long nesting;  // nested dispatch loops running
    double eventinterval;
};

ruvclass *g_class = nullptr;
RuvApplication *g_app = nullptr;  // main thread only

symbol *s_ruvapplication()
{
    static symbol *s = gensym("ruvapplication");
    return s;
}

symbol *s_eventinterval()
{
    static symbol *s = gensym("eventinterval");
    return s;
}

object *application_object()
{
    return static_cast<object *>(gensym("ruv")->thing);
}

// The application object's event interval, or the default while there is none.
double application_eventinterval()
{
    object *app = application_object();
    if (!app || !object_attr_get(app, s_eventinterval())) return RUVAPPLICATION_EVENTINTERVAL;
    return static_cast<double>(object_attr_getlong(app, s_eventinterval()));
}

void *ruvapplication_new()
{
    auto *x = static_cast<RuvApplication *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->nesting = 0;
    x->handler = mainthread_handler_create();
    x->eventinterval = application_eventinterval();
    s_ruvapplication()->thing = x;
    // Changes of the application object's attributes arrive as "attr_modified".
    if (object *app = application_object()) object_attach_byptr(x, app);
    return x;
}

void ruvapplication_freefn(RuvApplication *x)
{
    if (object *app = application_object()) object_detach_byptr(x, app);
    if (s_ruvapplication()->thing == x) s_ruvapplication()->thing = nullptr;
    if (x->handler) mainthread_handler_destroy();
    x->handler = nullptr;
}

long run_method(RuvApplication *)
{
    ruvapplication_run();
    return 0;
}

long quit_method(RuvApplication *, long flag)
{
    ruvapplication_quit((short)flag);
    return 0;
}

// The application object's event interval reaches the handler as soon as it changes.
void notify_method(RuvApplication *x, symbol *, symbol *message, void *sender, void *data)
{
    static symbol *s_attr_modified = gensym("attr_modified");
    static symbol *s_getname = gensym("getname");
    if (message != s_attr_modified || !sender || sender != application_object() || !data) return;
    auto *name = static_cast<symbol *>(object_method(data, s_getname));
    if (name != s_eventinterval()) return;
    const double ms = static_cast<double>(object_attr_getlong(sender, s_eventinterval()));
    if (g_app == x) ruvapplication_seteventinterval(ms);
}

void make_class()
{
    ruvclass *c =
        class_new("ruvapplication", reinterpret_cast<method>(ruvapplication_new),
                  reinterpret_cast<method>(ruvapplication_freefn), (long)sizeof(RuvApplication), nullptr, 0);
    if (!c) return;
    class_addmethod(c, reinterpret_cast<method>(run_method), "run", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(quit_method), "quit", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(notify_method), "notify", atomtype_cant, 0);
    class_register(gensym("nobox"), c);
    g_class = c;
}

bool on_main_thread(const char *caller)
{
    if (systhread_ismainthread()) return true;
    error("%s: only the main thread runs the event loop", caller);
    return false;
}

}  // namespace

void ruvapplication_init(void)
{
    if (g_app || !on_main_thread("ruvapplication_init")) return;
    if (!g_class) make_class();
    if (!g_class) return;
    g_app = static_cast<RuvApplication *>(ruvapplication_new());
    if (!g_app || !g_app->handler) return;
    g_app->handler->setEventInterval(g_app->eventinterval);
    // Work queued before the handler existed found no one to wake.
    ruvapplication_triggersysqelemdequeue();
    ruvapplication_triggerscheddequeue();
}

void ruvapplication_free(void)
{
    if (!g_app) return;
    RuvApplication *x = g_app;
    g_app = nullptr;
    object_free(x);
}

object *ruvapplication_get(void)
{
    return reinterpret_cast<object *>(g_app);
}

void ruvapplication_seteventinterval(double ms)
{
    double value = std::isfinite(ms) ? std::max(0.0, ms) : RUVAPPLICATION_EVENTINTERVAL;
    if (!g_app) return;
    g_app->eventinterval = value;
    if (g_app->handler) g_app->handler->setEventInterval(value);
}

double ruvapplication_geteventinterval(void)
{
    return g_app ? g_app->eventinterval : RUVAPPLICATION_EVENTINTERVAL;
}

// ---- nested loops --------------------------------------------------------------------

void ruvapplication_run(void)
{
    if (!on_main_thread("ruvapplication_run")) return;
    auto *mm = juce::MessageManager::getInstanceWithoutCreating();
    if (!g_app || !mm) return;
    const long mine = ++g_app->nesting;
    MainThreadEventHandler *handler = g_app->handler;
    const char saved = handler ? handler->enterNestedLoop() : 0;
    while (g_app && g_app->nesting == mine) {
        if (!mm->runDispatchLoopUntil(10)) {
            // The toolkit is quitting: this loop ends without its quit.
            if (g_app && g_app->nesting == mine) --g_app->nesting;
            break;
        }
        juce::Timer::callPendingTimersSynchronously();
    }
    if (handler && mainthread_handler_get() == handler) handler->leaveNestedLoop(saved);
}

void ruvapplication_quit(long flag)
{
    if (!on_main_thread("ruvapplication_quit") || !g_app) return;
    if (g_app->nesting > 0) {
        --g_app->nesting;
    } else if (flag) {
        juce::JUCEApplicationBase::quit();
    }
}

long ruvapplication_runlevel(void)
{
    return g_app ? g_app->nesting : 0;
}

void ruvapplication_runfor(double ms)
{
    if (!on_main_thread("ruvapplication_runfor")) return;
    auto *mm = juce::MessageManager::getInstanceWithoutCreating();
    if (!mm) return;
    const double end = juce::Time::getMillisecondCounterHiRes() + std::max(0.0, ms);
    do {
        if (!mm->runDispatchLoopUntil(0)) return;
        juce::Timer::callPendingTimersSynchronously();
    } while (juce::Time::getMillisecondCounterHiRes() < end);
}
