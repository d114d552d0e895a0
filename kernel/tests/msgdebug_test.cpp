// The message debugger: a traced chain of sends with a client of the stack, stops at
// a break and in step mode driven by a queue element that acts from inside the nested
// loop, continuing and aborting, the node's attributes and its atom limit.
#include "ruv/msgdebug.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "outlet_test_support.h"
#include "ruv/attr.h"
#include "ruv/mainthread.h"
#include "ruv/qelem.h"
#include "ruv/registry.h"
#include "ruv/sysmem.h"

namespace {

using namespace outlet_test;

symbol *S(const char *s)
{
    return gensym(s);
}

// ---- a client of the stack that counts "modified" ------------------------------------

struct Client {
    object ob;
    long modified;
};

void arm_driver();

// Counts "modified"; at each stop (the step loop has begun) the driver is set to run
// inside that stop's nested loop.
void *client_notify(Client *x, symbol *, symbol *message, object *, void *)
{
    if (message != S("modified")) return nullptr;
    ++x->modified;
    if (msg_debug_canstep()) arm_driver();
    return nullptr;
}

ruvclass *client_class()
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("msgdebug_test_client", nullptr, nullptr, sizeof(Client), nullptr, 0);
        class_addmethod(k, as_method(client_notify), "notify", atomtype_cant, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

// Attaches a counting client to the calling thread's stack for the test's length.
class StackClient {
public:
    StackClient()
    {
        stack_ = msg_stack_current();
        x_ = static_cast<Client *>(object_alloc(client_class()));
        x_->modified = 0;
        object_attach_byptr(x_, stack_);
        object_method(stack_, S("addclient"));
    }
    ~StackClient()
    {
        object_method(stack_, S("removeclient"));
        object_detach_byptr(x_, stack_);
        object_free(x_);
    }
    StackClient(const StackClient &) = delete;
    StackClient &operator=(const StackClient &) = delete;
    long modified() const { return x_->modified; }

private:
    t_msg_stack *stack_;
    Client *x_;
};

// ---- what the tests read of the stack ----------------------------------------------------

t_msg_stack_node *top()
{
    return static_cast<t_msg_stack_node *>(object_method(msg_stack_current(), S("getstacktop")));
}

std::string attr_text(object *x, const char *name)
{
    long ac = 0;
    atom *av = nullptr;
    if (object_attr_getvalueof(x, S(name), &ac, &av) != RUV_ERR_NONE) return "(error)";
    std::string s = ac == 0 ? "" : atom_text(av[0]);
    for (long i = 1; i < ac; ++i) s += " " + atom_text(av[i]);
    sysmem_freeptr(av);
    return s;
}

// The top node as "receiver class / selector args / sender class / watchpoint".
std::string describe_top()
{
    t_msg_stack_node *n = top();
    if (!n) return "(empty)";
    object *o = &n->ob;
    return attr_text(o, "classsym") + " / " + attr_text(o, "messagesym") + " " + attr_text(o, "arguments") +
           " / " + attr_text(o, "senderclasssym") + " / [" + attr_text(o, "breakpoint") + "]";
}

// ---- the driver inside the nested loop ---------------------------------------------------

// Each stop runs the next action; what it saw is logged.
struct Driver {
    std::vector<std::function<void()>> actions;
    size_t next = 0;
    Texts seen;
    qelem *q = nullptr;
} g_driver;

void arm_driver()
{
    if (g_driver.q) qelem_set(g_driver.q);
}

void driver_run(void *)
{
    Driver &d = g_driver;
    // A stop that was stepped already ends its loop (the loop's level is back down);
    // an arming that comes late belongs to no stop and must not use the next action.
    if (ruvapplication_runlevel() == 0) return;
    d.seen.push_back("stop at " + describe_top() + (msg_debug_canstep() ? " (can step)" : ""));
    if (d.next < d.actions.size()) {
        d.actions[d.next++]();
    } else {
        // Not expected: leave the stop so that the test ends and reports it.
        d.seen.push_back("no action left");
        msg_debug_abort();
    }
}

class MessageDebugger : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_driver = Driver{};
        g_driver.q = qelem_new(nullptr, reinterpret_cast<method>(driver_run));
        client = std::make_unique<StackClient>();
    }
    void TearDown() override
    {
        trace_enable(0);
        client.reset();
        if (g_driver.q) qelem_free(g_driver.q);
        g_driver = Driver{};
        EXPECT_EQ(msg_stack_objectcount(), 0);
    }

    // a -> b -> c, each forwarding what it gets plus one; a's cord to b may break.
    void chain(bool break_ab, bool break_bc)
    {
        a = objs.sender("a", nullptr);
        b = objs.sender("b", nullptr);
        c = objs.sender("c", nullptr);
        b->hook = [](Rec *x, const std::string &) {
            g_log_inside.push_back(std::string("b sees ") + std::to_string(msg_stack_objectcount()) +
                                   " nodes");
            outlet_int(x->out, 2);
        };
        ASSERT_EQ(outlet_add(a->out, b), 0);
        ASSERT_EQ(outlet_add(b->out, c), 0);
        monitor = objs.sender("monitor", nullptr);
        if (break_ab) outlet_addmonitor(a->out, &monitor->ob, b, S("monitor"), DLL_FLAG_BREAK);
        if (break_bc) outlet_addmonitor(b->out, &monitor->ob, c, S("monitor"), DLL_FLAG_BREAK);
    }

    void start_stops(std::vector<std::function<void()>> actions) { g_driver.actions = std::move(actions); }

    static Texts g_log_inside;
    std::unique_ptr<StackClient> client;
    Objects objs;
    Rec *a = nullptr, *b = nullptr, *c = nullptr, *monitor = nullptr;
};

Texts MessageDebugger::g_log_inside;

TEST_F(MessageDebugger, ATracedChainPushesRecordsAndPopsWithTheClientsTold)
{
    g_log_inside.clear();
    chain(false, false);
    StackClient watcher;
    trace_enable(1);
    EXPECT_EQ(outlet_trace_get(), 1);
    EXPECT_EQ(msg_debug_canpause(), 0) << "nothing is on the stack";

    EXPECT_NE(outlet_int(a->out, 1), nullptr);
    EXPECT_EQ(calls(), (Texts{"b int 1", "c int 2"}));
    // b runs inside a's send: one node, then b's own send on top of it.
    EXPECT_EQ(g_log_inside, (Texts{"b sees 1 nodes"}));
    EXPECT_EQ(msg_stack_objectcount(), 0);
    // Two sends, each telling its clients at its one delivery (before and after) and
    // at its pop.
    EXPECT_EQ(watcher.modified(), 6);
    EXPECT_TRUE(g_driver.seen.empty()) << "no break, no step: no stop";

    trace_enable(0);
    EXPECT_EQ(outlet_trace_get(), 0);
    calls().clear();
    EXPECT_NE(outlet_int(a->out, 1), nullptr);
    EXPECT_EQ(calls(), (Texts{"b int 1", "c int 2"}));
    EXPECT_EQ(watcher.modified(), 6) << "untraced sends leave the stack alone";
}

TEST_F(MessageDebugger, ABreakStopsBeforeTheReceiverRunsAndStepsStopAtEachDelivery)
{
    chain(true, false);
    Texts inside;
    start_stops({[&] {
                     inside.push_back("b called: " + std::to_string(!calls().empty()));
                     inside.push_back("b on stack: " + std::to_string(msg_stack_contains_object(&b->ob)));
                     inside.push_back("a on stack: " + std::to_string(msg_stack_contains_object(&a->ob)));
                     inside.push_back("c on stack: " + std::to_string(msg_stack_contains_object(&c->ob)));
                     msg_debug_step();
                     msg_debug_step();  // the loop already ends: nothing more
                 },
                 [&] {
                     inside.push_back(std::to_string(msg_stack_objectcount()) + " nodes");
                     msg_debug_step();
                 }});
    trace_enable(1);
    EXPECT_NE(outlet_int(a->out, 5), nullptr);

    const std::string sender = "outlet_test_sender";
    EXPECT_EQ(g_driver.seen, (Texts{"stop at " + sender + " / int 5 / " + sender + " / [] (can step)",
                                    "stop at " + sender + " / int 2 / " + sender + " / [] (can step)"}));
    EXPECT_EQ(inside, (Texts{"b called: 0", "b on stack: 1", "a on stack: 1", "c on stack: 0", "2 nodes"}));
    EXPECT_EQ(calls(), (Texts{"b int 5", "c int 2"}));
    EXPECT_EQ(ruvapplication_runlevel(), 0) << "each stop ended its own loop only";
    EXPECT_EQ(msg_debug_canstep(), 0);
    EXPECT_EQ(outlet_trace_get(), 1) << "stepping to the end leaves tracing on";

    // Step mode ended with the chain: the next send runs through.
    calls().clear();
    g_driver.seen.clear();
    monitor = nullptr;
    outlet_removemonitor(a->out, b, S("monitor"), DLL_FLAG_BREAK);
    EXPECT_NE(outlet_int(a->out, 6), nullptr);
    EXPECT_EQ(calls(), (Texts{"b int 6", "c int 2"}));
    EXPECT_TRUE(g_driver.seen.empty());
}

TEST_F(MessageDebugger, ContinuingRunsTheChainPastLaterBreaksAndSwitchesTracingOff)
{
    chain(true, true);
    start_stops({[] { msg_debug_autocontinue(); }});
    trace_enable(1);
    EXPECT_NE(outlet_int(a->out, 1), nullptr);
    EXPECT_EQ(g_driver.seen.size(), 1u) << "the break on b's cord is ignored";
    EXPECT_EQ(calls(), (Texts{"b int 1", "c int 2"}));
    EXPECT_EQ(outlet_trace_get(), 0);
    EXPECT_EQ(msg_debug_canpause(), 0);
}

TEST_F(MessageDebugger, AnAbortDropsTheStoppedDeliveryAndEveryPendingOne)
{
    chain(true, false);
    Rec *d = objs.sender("d", nullptr);
    ASSERT_EQ(outlet_add(a->out, d), 0);  // newest: delivered before b
    outlet_addmonitor(a->out, &monitor->ob, d, S("monitor"), DLL_FLAG_BREAK);
    start_stops({[] { msg_debug_abort(); }});
    trace_enable(1);
    outlet_int(a->out, 1);
    EXPECT_EQ(g_driver.seen.size(), 1u);
    EXPECT_TRUE(calls().empty()) << calls()[0];
    EXPECT_EQ(msg_stack_objectcount(), 0);
    // The abort is over once the chain has unwound.
    EXPECT_NE(outlet_int(c->out, 3), nullptr);
    outlet_removemonitor(a->out, d, S("monitor"), DLL_FLAG_BREAK);
    outlet_removemonitor(a->out, b, S("monitor"), DLL_FLAG_BREAK);
    EXPECT_NE(outlet_int(a->out, 4), nullptr);
    EXPECT_EQ(calls(), (Texts{"d int 4", "b int 4", "c int 2"}));
}

TEST_F(MessageDebugger, PausingStopsAtTheNextDelivery)
{
    chain(false, false);
    start_stops({[] { msg_debug_autocontinue(); }});
    msg_debug_pause();
    EXPECT_NE(outlet_int(a->out, 1), nullptr);
    EXPECT_TRUE(g_driver.seen.empty()) << "pausing without tracing does nothing";
    trace_enable(1);
    msg_debug_pause();
    EXPECT_NE(outlet_int(a->out, 1), nullptr);
    EXPECT_EQ(g_driver.seen.size(), 1u);
}

TEST_F(MessageDebugger, AutomaticSteppingMovesOnByItself)
{
    // No driver: only the automatic step can end the stop.
    qelem_free(g_driver.q);
    g_driver.q = nullptr;
    chain(true, false);
    b->hook = nullptr;
    msg_debug_setautostep(1);
    trace_enable(1);
    EXPECT_NE(outlet_int(a->out, 3), nullptr);
    msg_debug_setautostep(0);
    EXPECT_EQ(calls(), (Texts{"b int 3"}));
    EXPECT_EQ(msg_debug_canstep(), 0);
}

TEST_F(MessageDebugger, ANodeKeepsTheFirst256AtomsAndNamesMissingPartsNone)
{
    t_msg_stack *stack = msg_stack_current();
    std::vector<atom> atoms(300);
    for (size_t i = 0; i < atoms.size(); ++i) atom_setlong(&atoms[i], static_cast<atom_long>(i));
    t_msg_stack_node *n = msg_stack_push(stack, nullptr, S("list"), 300, atoms.data());
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->count, MSG_STACK_MAXATOMS);
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(object_attr_getvalueof(n, S("arguments"), &ac, &av), RUV_ERR_NONE);
    EXPECT_EQ(ac, 256);
    EXPECT_EQ(atom_getlong(av + 255), 255);
    sysmem_freeptr(av);
    EXPECT_EQ(attr_text(&n->ob, "classsym"), "<none>");
    EXPECT_EQ(attr_text(&n->ob, "patchersym"), "<none>");
    EXPECT_EQ(attr_text(&n->ob, "senderclasssym"), "<none>");
    EXPECT_EQ(object_attr_usercanset(n, S("classsym")), 0);

    // Node methods: sizes and steps towards the newest node.
    t_msg_stack_node *m = msg_stack_push(stack, nullptr, S("bang"), 0, nullptr);
    EXPECT_EQ((long)(intptr_t)object_method(n, S("getsize")), 2);
    EXPECT_EQ(object_method(n, S("getindex"), (void *)1), m);
    EXPECT_EQ(object_method(n, S("getindex"), (void *)2), nullptr);
    EXPECT_EQ(object_method(stack, S("getstackbase")), n);
    msg_stack_pop(stack);
    msg_stack_pop(stack);
    EXPECT_EQ(object_method(stack, S("getstackbase")), nullptr);
    msg_stack_pop(stack);  // an empty stack stays empty
    EXPECT_EQ(msg_stack_objectcount(), 0);
}

TEST(MessageDebuggerStacks, EachThreadHasItsOwnStackFoundThroughItsSymbol)
{
    using current_fn = t_msg_stack *(*)();
    auto current = reinterpret_cast<current_fn>(S("__MSG_STACK_CURRENT__")->thing);
    ASSERT_NE(current, nullptr);
    t_msg_stack *mine = current();
    EXPECT_EQ(mine, msg_stack_current());
    symbol *name_space = nullptr, *name = nullptr;
    EXPECT_EQ(object_findregisteredbyptr(&name_space, &name, mine), RUV_ERR_NONE);
    EXPECT_EQ(name_space, S("stack"));
    t_msg_stack *other = nullptr;
    std::thread([&] { other = msg_stack_current(); }).join();
    EXPECT_NE(other, nullptr);
    EXPECT_NE(other, mine);
}

}  // namespace
