// The message debugger's switches and stops: what delivery calls around a traced send
// (push, the receiver of each delivery, pop), the stop inside a delivery that runs a
// nested main loop until the user steps, continues or aborts, automatic stepping, and
// the trace switch with its level of the overdrive lock.
#include "ruv/msgdebug.h"

#include <atomic>

#include "kernel/messaging/msgdebug_hooks.h"
#include "kernel/messaging/outlet_internal.h"
#include "kernel/system/apphooks.h"
#include "ruv/atom.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/mainthread.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "ruv/systhread.h"
#include "ruv/systimer.h"
#include "ruv/typedcall.h"

// Parts of the editor that may not be in this build: the watchpoint displays and the
// check marks of menu commands.
extern "C" void wiretap_redraw(void) __attribute__((weak));
extern "C" long jmenu_command_setstate(symbol *command, long state) __attribute__((weak));

namespace ruv_msgdebug {
void install_hooks();
}

namespace {

// Counted in the units of systimer_gettime, to which it is added.
constexpr double kAutostepInterval = 2000.0;

// Written on the main thread; read by delivery on the thread that may step.
struct Switches {
    // Mirrors the state given to outlet_trace_set; the two are changed together.
    std::atomic<bool> trace{false};
    // While set, each delivery that reaches message_debug_outlet_target stops, whether or not its
    // cord has a breakpoint.
    std::atomic<bool> step{false};
    // Set by msg_debug_autocontinue and cleared when the stack empties with trace on, which also
    // turns trace off.
    std::atomic<bool> ignorebreaks{false};
    std::atomic<bool> inloop{false};
    // Delivery polls this through hook_abortwanted. It goes off through hook_clearabort or when
    // the stack empties.
    std::atomic<bool> abort{false};
    std::atomic<bool> autostep{false};
    // A step already ends the running loop: a second one must not end an outer loop.
    std::atomic<bool> quitasked{false};
    double nextautostep = 0;
} g;

symbol *s_modified()
{
    static symbol *s = gensym("modified");
    return s;
}

void tell_clients(t_msg_stack *x)
{
    if (x && x->clients > 0) object_notify(x, s_modified(), nullptr);
}

void redraw_watchpoints()
{
    // The address of a weak function is null when nothing defines it, so the test must come before
    // the call.
    if (wiretap_redraw) wiretap_redraw();
}

void check_menu(bool on)
{
    if (jmenu_command_setstate) jmenu_command_setstate(gensym("traceenable"), on ? 1 : 0);
}

object *bound(const char *name)
{
    object *o = static_cast<object *>(gensym(name)->thing);
    return o && !object_isnogood(o) ? o : nullptr;
}

// Looks for the patcher in the object's "#P" entry first and falls back on its "patcher"
// attribute. A dead object or a dead patcher gives null.
object *patcher_of(object *o)
{
    if (!o || object_isnogood(o)) return nullptr;
    object *patcher = nullptr;
    if (object_obex_lookup(o, gensym("#P"), &patcher) != RUV_ERR_NONE || !patcher)
        patcher = static_cast<object *>(object_attr_getobj(o, gensym("patcher")));
    return patcher && !object_isnogood(patcher) ? patcher : nullptr;
}

// The cord of the top node, pulsing, with its watchpoint's number in the node.
object *highlight(t_msg_stack *x)
{
    t_msg_stack_node *n = x->top;
    if (!n || !n->receiver || !n->sender) return nullptr;
    const MsgDebugHooks &model = msgdebug_hooks();
    object *patcher = patcher_of(n->receiver);
    if (!patcher || !model.cord) return nullptr;
    object *cord = model.cord(patcher, n->sender, n->receiver, n->outletindex, n->inletindex);
    if (!cord) return nullptr;
    apphooks_reveal(n->sender);
    object_method_long(cord, gensym("pulsate"), 1, nullptr);
    if (object *wiretap = model.wiretap(cord)) n->watchpoint = model.wiretap_id(wiretap);
    return cord;
}

// Polls for the automatic step by setting itself again for as long as a nested loop runs; once
// inloop is false it lapses.
void autostep_task(void *, object *task)
{
    if (g.autostep.load() && systimer_gettime() >= g.nextautostep) msg_debug_step();
    if (g.inloop.load()) sysqelem_set(task);
}

// ---- delivery's side --------------------------------------------------------------

long hook_active()
{
    // Without scheduler threads any caller qualifies; with them only the main thread does.
    return (!scheduler_any_threads_possible() || systhread_ismainthread()) ? 1 : 0;
}

long hook_stepping()
{
    return g.inloop.load(std::memory_order_relaxed) ? 1 : 0;
}

long hook_abortwanted()
{
    return g.abort.load(std::memory_order_relaxed) ? 1 : 0;
}

void hook_clearabort()
{
    g.abort.store(false);
}

void hook_push(outlet *o, symbol *selector, long count, atom *atoms)
{
    message_debug_push_outlet(msg_stack_current(), o, selector, count, atoms);
}

void hook_pop(outlet *o)
{
    message_debug_pop_outlet(msg_stack_current(), o);
}

long hook_toppushedby(object *owner)
{
    t_msg_stack *x = msg_stack_current();
    if (!x) return 0;
    t_msg_stack_node *top = static_cast<t_msg_stack_node *>(object_method(x, gensym("getstacktop")));
    return top && top->sender == owner ? 1 : 0;
}

void hook_popall()
{
    t_msg_stack *x = msg_stack_current();
    if (!x) return;
    while (x->top) msg_stack_pop(x);
    // Clients hear once, after the whole stack is gone, not once for each node.
    tell_clients(x);
}

void hook_target(dll *c)
{
    message_debug_outlet_target(msg_stack_current(), nullptr, c);
}

}  // namespace

MsgDebugHooks &msgdebug_hooks()
{
    static constinit MsgDebugHooks hooks{};
    return hooks;
}

void ruv_msgdebug::install_hooks()
{
    outlet_debug_hooks hooks = {};
    hooks.active = hook_active;
    hooks.stepping = hook_stepping;
    hooks.abortwanted = hook_abortwanted;
    hooks.clearabort = hook_clearabort;
    hooks.push_outlet = hook_push;
    hooks.pop_outlet = hook_pop;
    hooks.toppushedby = hook_toppushedby;
    hooks.popall = hook_popall;
    hooks.outlet_target = hook_target;
    outlet_set_debug_hooks(&hooks);
}

void message_debug_push_outlet(t_msg_stack *x, outlet *o, symbol *selector, long count, atom *atoms)
{
    // The receiver is not known at the push, so the node starts with null.
    // message_debug_outlet_target fills it in, and overwrites it for the next cord: an outlet with
    // three cords has one node with three receivers in turn.
    t_msg_stack_node *n = msg_stack_push(x, nullptr, selector, count, atoms);
    if (!n || !o) return;
    n->sender = o->owner;
    n->outletindex = outlet_ordinal(o);
}

void message_debug_outlet_target(t_msg_stack *x, void *, dll *c)
{
    if (!x || !c) return;
    {
        t_msg_stack_node *top = static_cast<t_msg_stack_node *>(object_method(x, gensym("getstacktop")));
        if (!top) return;
        void *r = c->receiver;
        top->receiver =
            ruv_messaging::is_inlet_record(r) ? static_cast<inlet *>(r)->holder : static_cast<object *>(r);
    }
    // Clients are told before a possible stop so that they can show the new receiver while the
    // loop runs, and again afterwards.
    tell_clients(x);
    // A breakpoint can be silenced by ignorebreaks, but step cannot: with step set the delivery
    // stops in either case.
    const bool brk = (dll_flags(c) & DLL_FLAG_BREAK) && !g.ignorebreaks.load();
    if (brk || g.step.load()) msg_stack_traceloop(x);
    tell_clients(x);
}

void message_debug_pop_outlet(t_msg_stack *x, outlet *)
{
    if (!x) return;
    msg_stack_pop(x);
    tell_clients(x);
    // Nodes left below mean that an outer send is still in progress, so step and abort must
    // outlast this pop. Only an empty stack ends the chain.
    if (x->top) return;
    g.step.store(false);
    g.abort.store(false);
    // Completes a switch-off that trace_enable had to put off, including its release of the
    // overdrive lock. A direct call of msg_debug_autocontinue ends the trace here too.
    if (g.ignorebreaks.load() && g.trace.load()) {
        g.trace.store(false);
        outlet_trace_set(0);
        g.ignorebreaks.store(false);
        check_menu(false);
        redraw_watchpoints();
        apphooks_lockoverdrive(false);
    }
}

void msg_stack_traceloop(t_msg_stack *x)
{
    // The nested loop belongs to the main thread.
    object *loop = bound("ruvapplication");
    if (!x || !loop || !systhread_ismainthread()) return;
    object *task = sysqelem_new(nullptr, reinterpret_cast<method>(autostep_task), nullptr, nullptr);

    if (object *app = bound("ruv")) {
        atom args[2];
        atom_setlong(args, 0);
        atom_setlong(args + 1, 1);
        typedmess(app, gensym("showdebugger"), 2, args);
    }
    g.step.store(true);
    // A message handled inside the nested loop can stop in turn, so the outer loop's values are
    // kept and put back. After an inner stop, inloop is true again and the outer loop can still be
    // stepped.
    const bool wasinloop = g.inloop.exchange(true);
    // Each loop starts with no quit asked for, or msg_debug_step would refuse to end it.
    const bool wasasked = g.quitasked.exchange(false);
    tell_clients(x);
    object *cord = highlight(x);
    if (g.autostep.load()) g.nextautostep = systimer_gettime() + kAutostepInterval;
    if (task) sysqelem_set(task);

    // Control stays here until the application object is told to quit, which msg_debug_step does
    // for a step, a continue and an abort alike.
    object_method(loop, gensym("run"));

    // When the application is closing, delivery must not stop again: step goes off and abort asks
    // it to give up the chain.
    if (apphooks_quitting()) {
        g.step.store(false);
        g.abort.store(true);
    } else if (cord && !object_isnogood(cord)) {
        object_method_long(cord, gensym("pulsate"), 0, nullptr);
    }
    g.inloop.store(wasinloop);
    g.quitasked.store(wasasked);
    if (task) object_free(task);
    ruvapplication_triggerscheddequeue();
}

void msg_debug_pollautostep(void)
{
    if (g.autostep.load() && systimer_gettime() >= g.nextautostep) msg_debug_step();
}

void msg_debug_step(void)
{
    // The order of the tests matters: outside a loop quitasked must stay untouched. Inside one,
    // the exchange lets only the first request through.
    if (!g.inloop.load() || g.quitasked.exchange(true)) return;
    if (object *loop = bound("ruvapplication")) object_method(loop, gensym("quit"), nullptr);
}

void msg_debug_autocontinue(void)
{
    if (!g.inloop.load() || !g.step.load()) return;
    // Both flags must be set before the loop is released, as the chain resumes as soon as it
    // returns.
    g.step.store(false);
    g.ignorebreaks.store(true);
    msg_debug_step();
}

void msg_debug_abort(void)
{
    if (!g.inloop.load()) return;
    // Set before the quit, so that delivery finds the request when the loop returns.
    g.abort.store(true);
    msg_debug_step();
}

void msg_debug_pause(void)
{
    // Does not stop anything itself; the next traced delivery does.
    if (g.trace.load()) g.step.store(true);
}

void msg_debug_setautostep(long on)
{
    g.autostep.store(on != 0);
    // Restarts the wait, so a step does not come at once: switched on at 5000, the first is due at
    // 7000.
    if (on) g.nextautostep = systimer_gettime() + kAutostepInterval;
}

long msg_debug_canstep(void)
{
    return g.inloop.load() && g.step.load() ? 1 : 0;
}

long msg_debug_canpause(void)
{
    return g.trace.load() && msg_stack_objectcount() > 0 ? 1 : 0;
}

void trace_enable(long state)
{
    const bool on = state != 0;
    // Repeated calls with the same state end here, which keeps the levels of the overdrive lock
    // paired.
    if (on == g.trace.load()) return;
    // Taken before tracing begins and released after it ends, so the lock covers the whole trace.
    if (on) apphooks_lockoverdrive(true);
    if (!on && g.inloop.load() && g.step.load()) {
        // Stopped: run the chain to its end; trace goes off when the stack empties.
        msg_debug_autocontinue();
        return;
    }
    // Makes the classes and installs the hooks, which must be there before outlets start to trace.
    msg_stack_init();
    g.trace.store(on);
    outlet_trace_set(on ? 1 : 0);
    check_menu(on);
    redraw_watchpoints();
    if (!on) apphooks_lockoverdrive(false);
}
