// Outlets and connections: where outlets go in the owner's list, delivery order and
// the queries of patch cords, the type check at connect time with its console texts,
// refusals (memory running out among them), disconnecting, monitors, the last-message
// query, and what freeing a receiver or a sender does to the connections between them.
#include "ruv/outlet.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "console_capture.h"
#include "kernel/messaging/connections.h"
#include "outlet_test_support.h"
#include "ruv/outlet_probe.h"
#include "ruv/post.h"
#include "ruv/sysmem.h"

using namespace outlet_test;

namespace {

TEST(OutletRecords, CreatorsPlaceOutletsInTheOwnersList)
{
    Objects objs;
    Rec *x = objs.make("outlet_test_plain", M_INT, "x");
    outlet *a = outlet_new(x, "int");                                     // [a]
    outlet *b = outlet_append(&x->ob, gensym("unused"), gensym("bang"));  // [a b]
    outlet *c = outlet_new(x, nullptr);                                   // [c a b]
    outlet *d = outlet_insert_after(&x->ob, nullptr, gensym("list"), a);  // [c a d b]
    outlet *e = outlet_insert_after(&x->ob, nullptr, nullptr, nullptr);   // [e c a d b]
    ASSERT_TRUE(a && b && c && d && e);

    EXPECT_EQ(outlet_count(&x->ob), 5);
    const outlet *order[] = {e, c, a, d, b};
    for (long i = 0; i < 5; ++i) {
        EXPECT_EQ(outlet_nth(&x->ob, i), order[i]) << i;
        EXPECT_EQ(outlet_ordinal(const_cast<outlet *>(order[i])), i);
    }
    EXPECT_EQ(outlet_nth(&x->ob, 5), nullptr);
    EXPECT_EQ(outlet_gettype(a), gensym("int"));
    EXPECT_EQ(outlet_gettype(c), nullptr);
    EXPECT_EQ(d->owner, &x->ob);
    EXPECT_TRUE(outlet_isoutlet(a));
    EXPECT_FALSE(outlet_isoutlet(x));

    outlet *loose = outlet_new(nullptr, "int");  // free-standing
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(outlet_ordinal(loose), 0);
    object_free(loose);

    object_free(d);  // freeing unlinks it
    EXPECT_EQ(outlet_count(&x->ob), 4);
    EXPECT_EQ(outlet_nth(&x->ob, 3), b);
}

TEST(OutletConnections, NewestConnectionIsDeliveredFirst)
{
    Objects objs;
    Rec *s = objs.sender("s", "int");
    Rec *a = objs.make("outlet_test_int", M_INT, "a");
    Rec *b = objs.make("outlet_test_int", M_INT, "b");
    Rec *c = objs.make("outlet_test_int", M_INT, "c");
    ASSERT_EQ(outlet_add(s->out, a), 0);
    ASSERT_EQ(outlet_add(s->out, b), 0);
    EXPECT_FALSE(outlet_hasmultipleconnections(objs.sender("t", "int")->out));
    ASSERT_EQ(outlet_add(s->out, c), 0);

    EXPECT_EQ(outlet_int(s->out, 7), reinterpret_cast<void *>(1));
    EXPECT_EQ(calls(), (Texts{"c int 7", "b int 7", "a int 7"}));
    EXPECT_EQ(outlet_getorder(s->out, c), 0);
    EXPECT_EQ(outlet_getorder(s->out, b), 1);
    EXPECT_EQ(outlet_getorder(s->out, a), 2);
    EXPECT_EQ(outlet_getorder(s->out, s), -1);
    EXPECT_EQ(outlet_get(s->out), c);
    EXPECT_TRUE(outlet_hasmultipleconnections(s->out));
    EXPECT_TRUE(outlet_connected(s->out, &b->ob));
    EXPECT_FALSE(outlet_connected(s->out, &s->ob));

    calls().clear();
    outlet_rm(s->out, b);
    outlet_rm(s->out, c);  // the head
    outlet_int(s->out, 1);
    EXPECT_EQ(calls(), (Texts{"a int 1"}));
    EXPECT_EQ(outlet_get(s->out), a);
}

// A connection record freed as an object, without outlet_rm, leaves its outlet's list
// and its receiver's chain: sends reach only the receivers still connected (the single
// connection's cache included), and freeing the receivers later cuts nothing twice.
TEST(OutletConnections, AConnectionRecordFreedDirectlyLeavesItsOutlet)
{
    const struct {
        const char *what;
        int receivers;  // connected a, b, c in that order: c is the newest, at the head
        int freed;      // from the head: 0 the newest
        const char *heard;
    } cases[] = {{"the newest", 3, 0, "b int 7|a int 7"},
                 {"one in the middle", 3, 1, "c int 7|a int 7"},
                 {"the oldest", 3, 2, "c int 7|b int 7"},
                 {"the only one", 1, 0, ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Objects objs;
        Rec *s = objs.sender("s", "int");
        const char *names[] = {"a", "b", "c"};
        for (int i = 0; i < c.receivers; ++i)
            ASSERT_EQ(outlet_add(s->out, objs.make("outlet_test_int", M_INT, names[i])), 0);
        dll *victim = s->out->connections;
        for (int i = 0; i < c.freed; ++i) victim = victim->next;
        void *receiver = victim->receiver;
        object_free(victim);
        EXPECT_FALSE(outlet_connected(s->out, static_cast<object *>(receiver)));
        calls().clear();
        outlet_int(s->out, 7);
        std::string heard;
        for (const std::string &t : calls()) heard += (heard.empty() ? "" : "|") + t;
        EXPECT_EQ(heard, c.heard);
        // Connecting the same receiver again finds it in no chain.
        ASSERT_EQ(outlet_add(s->out, receiver), 0);
        calls().clear();
        outlet_int(s->out, 8);
        EXPECT_EQ(calls().size(), static_cast<size_t>(c.receivers));
    }
}

TEST(OutletConnections, ConnectingTwiceIsRefusedAndWarnedOnlyWhenVerbose)
{
    Objects objs;
    Rec *s = objs.sender("s", "int");
    Rec *a = objs.make("outlet_test_int", M_INT, "a");
    ASSERT_EQ(outlet_add(s->out, a), 0);
    ConsoleCapture cap;
    EXPECT_FALSE(outlet_canadd(s->out, a));
    EXPECT_EQ(chainapply(s->out, a, CHAIN_CHECK, 0), 1);
    EXPECT_TRUE(cap.texts().empty());
    EXPECT_EQ(outlet_add(s->out, a), 1);
    ASSERT_EQ(cap.rows().size(), 1u);
    EXPECT_EQ(cap.rows()[0].text, "outlet_add: already in table");
    EXPECT_EQ(cap.rows()[0].kind, POST_KIND_WARNING);
    EXPECT_EQ(cap.rows()[0].obj, &a->ob);
    outlet_int(s->out, 2);
    EXPECT_EQ(calls(), (Texts{"a int 2"}));  // still one connection
}

struct TypeCase {
    const char *outlet_type;  // null: untyped
    unsigned methods;
    bool accepted;
};

class OutletTypeCheck : public ::testing::TestWithParam<TypeCase> {};

TEST_P(OutletTypeCheck, ReceiversMethodsDecide)
{
    const TypeCase &tc = GetParam();
    Objects objs;
    Rec *s = objs.sender("s", tc.outlet_type);
    Rec *r = objs.make("outlet_test_types_" + std::to_string(tc.methods), tc.methods, "r");
    EXPECT_EQ(outlet_canadd(s->out, r) != 0, tc.accepted);
    ConsoleCapture cap;
    EXPECT_EQ(outlet_add(s->out, r), tc.accepted ? 0 : 1);
    EXPECT_TRUE(cap.texts().empty());  // refusals without checkin are silent
    EXPECT_EQ(outlet_getorder(s->out, r), tc.accepted ? 0 : -1);
}

INSTANTIATE_TEST_SUITE_P(Cases, OutletTypeCheck,
                         ::testing::Values(TypeCase{nullptr, M_BANG, true}, TypeCase{nullptr, 0, true},
                                           TypeCase{"int", M_INT, true}, TypeCase{"int", M_FLOAT, true},
                                           TypeCase{"int", M_BANG, false}, TypeCase{"int", M_ANYTHING, true},
                                           TypeCase{"float", M_INT, true}, TypeCase{"list", M_INT, true},
                                           TypeCase{"list", M_FLOAT, true}, TypeCase{"list", M_BANG, false},
                                           TypeCase{"bang", M_BANG, true}, TypeCase{"bang", M_INT, false},
                                           TypeCase{"foo", M_FOO, true}, TypeCase{"foo", M_INT, false}));

TEST(OutletConnections, TypedOutletCachesTheMethodFoundWhenConnected)
{
    Objects objs;
    Rec *s = objs.sender("s", "int");
    Rec *f = objs.make("outlet_test_float", M_FLOAT, "f");  // accepted, but has no int method
    Rec *both = objs.make("outlet_test_both", M_INT | M_FLOAT, "both");
    ASSERT_EQ(outlet_add(s->out, f), 0);
    ASSERT_EQ(outlet_add(s->out, both), 0);
    ConsoleCapture cap;
    outlet_int(s->out, 3);
    EXPECT_EQ(calls(), (Texts{"both int 3"}));  // f's cached method does nothing
    EXPECT_TRUE(cap.texts().empty());

    calls().clear();
    outlet_float(s->out, 2.5);  // not the declared type: each receiver's float method
    EXPECT_EQ(calls(), (Texts{"both float 2.5", "f float 2.5"}));
    calls().clear();
    outlet_int(s->out, 4);  // the cached int methods are untouched
    EXPECT_EQ(calls(), (Texts{"both int 4"}));
}

TEST(OutletConnections, RefusalsAndBadArgumentsReport)
{
    Objects objs;
    Rec *s = objs.sender("s", "int");
    Rec *r = objs.make("outlet_test_int", M_INT, "r");
    ConsoleCapture cap;
    EXPECT_EQ(outlet_add(s->out, nullptr), 1);
    EXPECT_TRUE(cap.texts().empty());

    outlet_rm(s->out, r);
    EXPECT_EQ(cap.texts(), (Texts{"outlet_rm: wasn't in table"}));
    EXPECT_EQ(cap.rows()[0].kind, POST_KIND_BUG);

    cap.clear();
    EXPECT_EQ(chainapply(reinterpret_cast<outlet *>(r), s, CHAIN_ADD, 1), 1);
    EXPECT_EQ(outlet_add(reinterpret_cast<outlet *>(r), s), 1);
    EXPECT_EQ(cap.texts(), (Texts{"chainapply", "chainapply"}));

    EXPECT_EQ(outlet_int(nullptr, 1), nullptr);
}

// ---- monitors ------------------------------------------------------------------------

struct MonitorCall {
    std::string text;
};

void monitor_method(Rec *x, symbol *selector, long count, atom *atoms)
{
    calls().push_back(std::string(x->name) + " monitor " + (selector ? selector->name : "(null)") +
                      atoms_text(count, atoms));
}

ruvclass *monitor_class()
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("outlet_test_monitor", as_method(rec_make), nullptr, sizeof(Rec), nullptr, 0);
        class_addmethod(k, as_method(monitor_method), "monitor", atomtype_cant, 0);
        class_addmethod(k, as_method(monitor_method), "outlet_test_other_key", atomtype_cant, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// An untyped sender, two receivers of everything and a monitor.
struct MonitorScene {
    Objects objs;
    Rec *s = objs.sender("s", nullptr);
    Rec *a = objs.make("outlet_test_all", M_BANG | M_INT | M_FLOAT | M_LIST | M_ANYTHING, "a");
    Rec *b = objs.make("outlet_test_all", M_BANG | M_INT | M_FLOAT | M_LIST | M_ANYTHING, "b");
    Rec *w = objs.make(monitor_class(), "w");
};

TEST(OutletMonitors, MonitorSeesEveryDeliveryOfItsConnectionUntilRemoved)
{
    MonitorScene scene;
    Rec *s = scene.s, *a = scene.a, *b = scene.b, *w = scene.w;
    symbol *key = gensym("monitor");
    ASSERT_EQ(outlet_add(s->out, a), 0);
    ASSERT_EQ(outlet_add(s->out, b), 0);
    EXPECT_EQ(outlet_addmonitor(s->out, &w->ob, s, key, DLL_FLAG_MONITOR), 0);  // not connected
    EXPECT_EQ(outlet_addmonitor(s->out, &w->ob, a, key, DLL_FLAG_MONITOR), 1);

    atom l[2] = {along(1), afloat(2.5)};
    atom m[1] = {asym("x")};
    outlet_bang(s->out);
    outlet_int(s->out, 5);
    outlet_float(s->out, 1.5);
    outlet_list(s->out, gensym("list"), 2, l);
    outlet_anything(s->out, gensym("foo"), 1, m);
    EXPECT_EQ(calls(), (Texts{"b bang", "w monitor bang", "a bang", "b int 5", "w monitor int 5", "a int 5",
                              "b float 1.5", "w monitor float 1.5", "a float 1.5", "b list 1 2.5",
                              "w monitor list 1 2.5", "a list 1 2.5", "b anything foo x", "w monitor foo x",
                              "a anything foo x"}));

    calls().clear();
    outlet_enable(s->out, 0);
    EXPECT_EQ(outlet_int(s->out, 6), nullptr);  // a disabled outlet calls no monitor
    EXPECT_TRUE(calls().empty());
    outlet_enable(s->out, 1);

    EXPECT_EQ(outlet_removemonitor(s->out, b, key, DLL_FLAG_MONITOR), 1);  // b has none: harmless
    EXPECT_EQ(outlet_removemonitor(s->out, a, key, DLL_FLAG_MONITOR), 1);
    EXPECT_EQ(outlet_removemonitor(s->out, s, key, DLL_FLAG_MONITOR), 0);
    outlet_int(s->out, 8);
    EXPECT_EQ(calls(), (Texts{"b int 8", "a int 8"}));
    EXPECT_FALSE(object_isnogood(w));  // the connection never frees its monitor
}

dll *connection_to(outlet *o, void *receiver)
{
    for (dll *c = o->connections; c; c = c->next)
        if (c->receiver == receiver) return c;
    return nullptr;
}

// A connection keeps its flags in the low bits of its outlet pointer and its monitors
// beside it: each connection answers its own outlet, flags and monitors, by key, and a
// connection made again after one was removed starts with none of them.
TEST(OutletMonitors, FlagsAndMonitorsStayWithTheirConnection)
{
    MonitorScene scene;
    Rec *s = scene.s, *a = scene.a, *b = scene.b, *w = scene.w;
    Rec *v = scene.objs.make(monitor_class(), "v");
    symbol *key = gensym("monitor"), *other = gensym("outlet_test_other_key");
    ASSERT_EQ(outlet_add(s->out, a), 0);
    ASSERT_EQ(outlet_add(s->out, b), 0);
    struct Step {
        int64_t flags;  // given to outlet_addmonitor for a
        int64_t kept;   // what a's connection keeps of them
    };
    const Step steps[] = {{DLL_FLAG_MONITOR | DLL_FLAG_DEAD | 0x30, DLL_FLAG_MONITOR},
                          {DLL_FLAG_MONITOR, DLL_FLAG_MONITOR},
                          {DLL_FLAG_MONITOR | DLL_FLAG_BREAK | DLL_FLAG_TRACED,
                           DLL_FLAG_MONITOR | DLL_FLAG_BREAK | DLL_FLAG_TRACED}};
    for (const Step &step : steps) {
        ASSERT_EQ(outlet_addmonitor(s->out, &w->ob, a, key, step.flags), 1);
        EXPECT_EQ(dll_flags(connection_to(s->out, a)), step.kept);
        EXPECT_EQ(dll_source(connection_to(s->out, a)), s->out);
        EXPECT_EQ(dll_flags(connection_to(s->out, b)), 0);
        EXPECT_EQ(dll_source(connection_to(s->out, b)), s->out);
    }
    ASSERT_EQ(outlet_addmonitor(s->out, &v->ob, a, other, DLL_FLAG_MONITOR | DLL_FLAG_TRACED), 1);
    ASSERT_EQ(outlet_addmonitor(s->out, &v->ob, b, key, DLL_FLAG_MONITOR), 1);
    calls().clear();
    dll_notify(connection_to(s->out, a), key, gensym("int"), 0, nullptr);
    dll_notify(connection_to(s->out, a), other, gensym("float"), 0, nullptr);
    dll_notify(connection_to(s->out, b), key, gensym("bang"), 0, nullptr);
    dll_notify(connection_to(s->out, b), other, gensym("list"), 0, nullptr);  // b has none under it
    EXPECT_EQ(calls(), (Texts{"w monitor int", "v monitor float", "v monitor bang"}));

    ASSERT_EQ(outlet_removemonitor(s->out, a, key, DLL_FLAG_BREAK), 1);
    EXPECT_EQ(dll_flags(connection_to(s->out, a)), DLL_FLAG_MONITOR | DLL_FLAG_TRACED);
    EXPECT_EQ(dll_source(connection_to(s->out, a)), s->out);
    calls().clear();
    dll_notify(connection_to(s->out, a), key, gensym("int"), 0, nullptr);
    dll_notify(connection_to(s->out, a), other, gensym("float"), 0, nullptr);
    EXPECT_EQ(calls(), (Texts{"v monitor float"}));

    outlet_rm(s->out, a);
    ASSERT_EQ(outlet_add(s->out, a), 0);
    EXPECT_EQ(dll_flags(connection_to(s->out, a)), 0);
    calls().clear();
    dll_notify(connection_to(s->out, a), other, gensym("float"), 0, nullptr);
    outlet_int(s->out, 3);
    EXPECT_EQ(calls(), (Texts{"a int 3", "v monitor int 3", "b int 3"}));
}

TEST(OutletMonitors, TypedOutletWithOneConnectionHonoursMonitorsAndDisabling)
{
    Objects objs;
    struct Case {
        const char *type;
        void *(*send)(outlet *);
        const char *delivered;
        const char *monitored;
    };
    static atom three[3] = {along(1), along(2), along(3)};
    const Case cases[] = {
        {"int", [](outlet *o) { return outlet_int(o, 5); }, "a int 5", "w monitor int 5"},
        {"float", [](outlet *o) { return outlet_float(o, 0.5); }, "a float 0.5", "w monitor float 0.5"},
        {"bang", [](outlet *o) { return outlet_bang(o); }, "a bang", "w monitor bang"},
        {"list", [](outlet *o) { return outlet_list(o, gensym("list"), 3, three); }, "a list 1 2 3",
         "w monitor list 1 2 3"},
    };
    Rec *w = objs.make(monitor_class(), "w");
    symbol *key = gensym("monitor");
    for (const Case &tc : cases) {
        Rec *s = objs.sender("s", tc.type);
        Rec *a = objs.make("outlet_test_all", M_BANG | M_INT | M_FLOAT | M_LIST | M_ANYTHING, "a");
        ASSERT_EQ(outlet_add(s->out, a), 0);
        calls().clear();
        EXPECT_NE(tc.send(s->out), nullptr);
        ASSERT_EQ(outlet_addmonitor(s->out, &w->ob, a, key, DLL_FLAG_MONITOR), 1);
        tc.send(s->out);
        ASSERT_EQ(outlet_removemonitor(s->out, a, key, DLL_FLAG_MONITOR), 1);
        tc.send(s->out);
        outlet_enable(s->out, 0);
        EXPECT_EQ(tc.send(s->out), nullptr) << tc.type;
        EXPECT_TRUE(outlet_isoutlet(s->out)) << "a disabled outlet is still a live record";
        outlet_enable(s->out, 1);
        tc.send(s->out);
        EXPECT_EQ(calls(), (Texts{tc.delivered, tc.monitored, tc.delivered, tc.delivered, tc.delivered}))
            << tc.type;
    }
}

// A traced monitor is called only while tracing is on, whatever path the send takes:
// a typed outlet with one connection (the fast path and its cache), an untyped one,
// and one with two connections (the walk). Switching tracing on and off again must
// bring the calls back and stop them without touching the connection.
TEST(OutletMonitors, TracedMonitorIsCalledOnlyWhileTracing)
{
    Objects objs;
    struct Case {
        const char *type;  // the outlet's type, null for untyped
        bool two;          // a second connection after the monitored one
    };
    const Case cases[] = {{"int", false}, {"int", true}, {nullptr, false}, {nullptr, true}};
    Rec *w = objs.make(monitor_class(), "w");
    symbol *key = gensym("monitor");
    for (const Case &tc : cases) {
        SCOPED_TRACE(std::string(tc.type ? tc.type : "untyped") + (tc.two ? ", two connections" : ""));
        Rec *s = objs.sender("s", tc.type);
        Rec *a = objs.make("outlet_test_all", M_BANG | M_INT | M_FLOAT | M_LIST | M_ANYTHING, "a");
        Rec *b = objs.make("outlet_test_all", M_BANG | M_INT | M_FLOAT | M_LIST | M_ANYTHING, "b");
        // Connections made later are reached first: b after a.
        if (tc.two) {
            ASSERT_EQ(outlet_add(s->out, b), 0);
        }
        ASSERT_EQ(outlet_add(s->out, a), 0);
        ASSERT_EQ(outlet_addmonitor(s->out, &w->ob, a, key, DLL_FLAG_MONITOR | DLL_FLAG_TRACED), 1);
        const Texts to_b = tc.two ? Texts{"b int 1"} : Texts{};
        calls().clear();
        outlet_int(s->out, 1);
        Texts want = {"a int 1"};
        want.insert(want.end(), to_b.begin(), to_b.end());
        EXPECT_EQ(calls(), want);

        outlet_trace_set(1);
        calls().clear();
        outlet_int(s->out, 1);
        outlet_trace_set(0);
        want = {"w monitor int 1", "a int 1"};
        want.insert(want.end(), to_b.begin(), to_b.end());
        EXPECT_EQ(calls(), want);

        calls().clear();
        outlet_int(s->out, 1);
        want = {"a int 1"};
        want.insert(want.end(), to_b.begin(), to_b.end());
        EXPECT_EQ(calls(), want);

        // Without the traced bit the monitor sees every delivery again.
        ASSERT_EQ(outlet_addmonitor(s->out, &w->ob, a, key, DLL_FLAG_MONITOR), 1);
        calls().clear();
        outlet_int(s->out, 1);
        want = {"w monitor int 1", "a int 1"};
        want.insert(want.end(), to_b.begin(), to_b.end());
        EXPECT_EQ(calls(), want);
        ASSERT_EQ(outlet_removemonitor(s->out, a, key, DLL_FLAG_MONITOR | DLL_FLAG_TRACED), 1);
    }
}

TEST(OutletMonitors, FreeingTheConnectionLeavesTheMonitorAlive)
{
    Objects objs;
    Rec *s = objs.sender("s", "int");
    Rec *a = objs.make("outlet_test_int", M_INT, "a");
    Rec *w = objs.make(monitor_class(), "w");
    ASSERT_EQ(outlet_add(s->out, a), 0);
    ASSERT_EQ(outlet_addmonitor(s->out, &w->ob, a, gensym("monitor"), DLL_FLAG_MONITOR | DLL_FLAG_BREAK), 1);
    outlet_rm(s->out, a);
    EXPECT_FALSE(object_isnogood(w));
    outlet_int(s->out, 1);
    EXPECT_TRUE(calls().empty());
}

// ---- the last-message query ---------------------------------------------------------------

// A probe set and cleared while another thread sends through its outlet: the sender
// tells the probe through its queue element, which clearing the probe frees.
struct Counted {
    object ob;
    std::atomic<long> *count;
};
void counted_int(Counted *x, long)
{
    x->count->fetch_add(1, std::memory_order_relaxed);
}

TEST(OutletCache, AProbeClearedWhileAnotherThreadSendsLeavesNothingBehind)
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("outlet_test_counted", nullptr, nullptr, sizeof(Counted), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(counted_int), "int", atomtype_long, 0);
        return k;
    }();
    Objects objs;
    Rec *s = objs.sender("s", "int");
    std::atomic<long> received{0};
    auto *to = static_cast<Counted *>(object_alloc(c));
    to->count = &received;
    ASSERT_EQ(outlet_add(s->out, to), 0);
    Rec *probe = objs.make("outlet_test_plain", M_INT, "probe");

    std::atomic<bool> stop{false};
    std::atomic<long> sent{0};
    std::thread sender([&] {
        while (!stop.load(std::memory_order_acquire)) {
            outlet_int(s->out, 1);
            sent.fetch_add(1, std::memory_order_relaxed);
        }
    });
    for (int round = 0; round < 20000; ++round) {
        outlet_seteventprobe(s->out, &probe->ob);
        outlet_seteventprobe(s->out, nullptr);
    }
    stop.store(true, std::memory_order_release);
    sender.join();
    EXPECT_EQ(outlet_geteventprobe(s->out), nullptr);
    EXPECT_EQ(received.load(), sent.load());
    outlet_rm(s->out, to);
    object_free(to);
}

TEST(OutletCache, NothingIsRecorded)
{
    Objects objs;
    Rec *s = objs.sender("s", "int");
    outlet_int(s->out, 3);
    symbol *sel = gensym("x");
    long count = 0;
    atom *atoms = nullptr;
    int64_t stamp = -1;
    EXPECT_EQ(outlet_cache_getdata(s->out, &sel, &count, &atoms, &stamp), 0);
    EXPECT_EQ(sel, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(atoms, nullptr);
    EXPECT_EQ(stamp, 0);
}

// What an outlet's last-message record holds, as "selector atom...", with its stamp.
struct Kept {
    std::string text;
    int64_t stamp = -1;
    long held = -1;
};

Kept kept(outlet *o)
{
    symbol *sel = nullptr;
    long count = 0;
    atom *atoms = nullptr;
    Kept k;
    k.held = outlet_cache_getdata(o, &sel, &count, &atoms, &k.stamp);
    k.text = sel ? sel->name + atoms_text(count, atoms) : "-";
    if (atoms) sysmem_freeptr(atoms);
    return k;
}

// Each kind of message, through an outlet typed for it (the fast path) and through an
// untyped one; a long list after short ones and a short one after it.
TEST(OutletCache, AProbedOutletKeepsTheLastMessageOfEachKind)
{
    atom three[3], forty[40], mixed[2];
    for (int i = 0; i < 3; ++i) atom_setlong(three + i, i + 1);
    for (int i = 0; i < 40; ++i) atom_setlong(forty + i, 100 + i);
    atom_setsym(mixed, gensym("word"));
    atom_setfloat(mixed + 1, 0.5);
    std::string forty_text = "list";
    for (int i = 0; i < 40; ++i) forty_text += " " + std::to_string(100 + i);
    struct Case {
        const char *type;  // the typed outlet's type (none for messages of any selector)
        std::function<void *(outlet *)> send;
        std::string kept;
        std::string delivered;
    };
    const Case cases[] = {
        {"bang", [](outlet *o) { return outlet_bang(o); }, "bang", "a bang"},
        {"int", [](outlet *o) { return outlet_int(o, -7); }, "int -7", "a int -7"},
        {"float", [](outlet *o) { return outlet_float(o, 2.5); }, "float 2.5", "a float 2.5"},
        {"list", [&](outlet *o) { return outlet_list(o, nullptr, 3, three); }, "list 1 2 3", "a list 1 2 3"},
        {"list", [&](outlet *o) { return outlet_list(o, nullptr, 40, forty); }, forty_text, ""},
        {"list",
         [&](outlet *o) {
             outlet_list(o, nullptr, 40, forty);
             return outlet_list(o, nullptr, 3, three);
         },
         "list 1 2 3", ""},
        {nullptr, [&](outlet *o) { return outlet_anything(o, gensym("set"), 2, mixed); }, "set word 0.5",
         "a anything set word 0.5"},
    };
    for (const Case &c : cases)
        for (const bool typed : {true, false}) {
            if (typed && !c.type) continue;
            SCOPED_TRACE(c.kept + (typed ? " typed" : " untyped"));
            Objects objs;
            Rec *s = objs.sender("s", typed ? c.type : nullptr);
            Rec *a = objs.make("outlet_test_all", M_BANG | M_INT | M_FLOAT | M_LIST | M_ANYTHING, "a");
            Rec *probe = objs.make("outlet_test_probe", 0, "p");
            ASSERT_EQ(outlet_add(s->out, a), 0);
            outlet_seteventprobe(s->out, &probe->ob);
            EXPECT_EQ(outlet_gettype(s->out), typed ? gensym(c.type) : nullptr) << "the probe keeps the type";
            EXPECT_EQ(kept(s->out).text, "-") << "nothing passed yet";
            calls().clear();
            EXPECT_NE(c.send(s->out), nullptr);
            const Kept k = kept(s->out);
            EXPECT_EQ(k.text, c.kept);
            EXPECT_EQ(k.held, 1);
            if (!c.delivered.empty()) {
                EXPECT_EQ(k.stamp, 1);
                EXPECT_EQ(calls(), Texts{c.delivered}) << "the probe does not change what is delivered";
            }
            outlet_seteventprobe(s->out, nullptr);
            outlet_int(s->out, 1);
            const Kept after = kept(s->out);
            EXPECT_EQ(after.text, c.kept) << "the kept message stays readable, and nothing more is kept";
            EXPECT_EQ(after.held, 0);
        }
}

// While probed, an outlet delivers as it would without the probe, whatever its
// connections become: one, several, one with a monitor, none; each message is kept.
TEST(OutletCache, AProbedOutletDeliversAsBeforeWhileItsConnectionsChange)
{
    Objects objs;
    Rec *s = objs.sender("s", "int");
    Rec *a = objs.make("outlet_test_all", M_BANG | M_INT | M_FLOAT | M_LIST | M_ANYTHING, "a");
    Rec *b = objs.make("outlet_test_all", M_BANG | M_INT | M_FLOAT | M_LIST | M_ANYTHING, "b");
    Rec *w = objs.make(monitor_class(), "w");
    Rec *probe = objs.make("outlet_test_probe", 0, "p");
    symbol *key = gensym("monitor");
    outlet_seteventprobe(s->out, &probe->ob);
    const struct {
        const char *step;
        std::function<void()> change;
        Texts delivered;
    } steps[] = {
        {"none", [] {}, {}},
        {"one", [&] { ASSERT_EQ(outlet_add(s->out, a), 0); }, {"a int 2"}},
        {"two", [&] { ASSERT_EQ(outlet_add(s->out, b), 0); }, {"b int 3", "a int 3"}},
        {"one again", [&] { outlet_rm(s->out, b); }, {"a int 4"}},
        {"monitored",
         [&] { ASSERT_EQ(outlet_addmonitor(s->out, &w->ob, a, key, DLL_FLAG_MONITOR), 1); },
         {"w monitor int 5", "a int 5"}},
        {"unmonitored", [&] { ASSERT_EQ(outlet_removemonitor(s->out, a, key, DLL_FLAG_MONITOR), 1); },
         {"a int 6"}},
    };
    atom_long n = 0;
    for (const auto &step : steps) {
        SCOPED_TRACE(step.step);
        step.change();
        calls().clear();
        EXPECT_NE(outlet_int(s->out, ++n), nullptr);
        EXPECT_EQ(calls(), step.delivered);
        const Kept k = kept(s->out);
        EXPECT_EQ(k.text, "int " + std::to_string(n));
        EXPECT_EQ(k.stamp, n);
    }
    outlet_seteventprobe(s->out, nullptr);
}

// More outlets probed at once than the probe has methods for: those beyond take the
// general path, and every one keeps its own last message; clearing one lets the next
// probed outlet take its place.
TEST(OutletCache, EveryOutletOfManyProbedAtOnceKeepsItsOwnLastMessage)
{
    Objects objs;
    Rec *probe = objs.make("outlet_test_probe", 0, "p");
    std::vector<Rec *> senders;
    for (int i = 0; i < 40; ++i) {
        Rec *s = objs.sender("s", i % 2 ? "int" : "float");
        Rec *a = objs.make("outlet_test_all", M_BANG | M_INT | M_FLOAT | M_LIST | M_ANYTHING, "a");
        ASSERT_EQ(outlet_add(s->out, a), 0);
        outlet_seteventprobe(s->out, &probe->ob);
        senders.push_back(s);
    }
    const auto send_all = [&](int round) {
        for (int i = 0; i < 40; ++i) {
            if (i % 2)
                outlet_int(senders[i]->out, 100 * round + i);
            else
                outlet_float(senders[i]->out, 100 * round + i + 0.5);
        }
    };
    const auto expect_all = [&](int round, int64_t stamp) {
        for (int i = 0; i < 40; ++i) {
            SCOPED_TRACE(i);
            const Kept k = kept(senders[i]->out);
            EXPECT_EQ(k.text, i % 2 ? "int " + std::to_string(100 * round + i)
                                    : "float " + std::to_string(100 * round + i) + ".5");
            EXPECT_EQ(k.stamp, stamp);
            EXPECT_EQ(k.held, 1);
        }
    };
    calls().clear();
    send_all(1);
    expect_all(1, 1);
    EXPECT_EQ(calls().size(), 40u) << "every message delivered once";
    for (int i = 0; i < 40; i += 3) outlet_seteventprobe(senders[i]->out, nullptr);
    for (int i = 0; i < 40; i += 3) outlet_seteventprobe(senders[i]->out, &probe->ob);
    send_all(2);
    expect_all(2, 2);
    for (Rec *s : senders) outlet_seteventprobe(s->out, nullptr);
}

// A message sent on another thread counts like one sent here: whichever was sent last
// is kept, and the stamp counts them all.
TEST(OutletCache, TheLastMessageIsKeptWhicheverThreadSentIt)
{
    Objects objs;
    Rec *s = objs.sender("s", "int");
    Rec *probe = objs.make("outlet_test_probe", 0, "p");
    outlet_seteventprobe(s->out, &probe->ob);
    const auto on_thread = [&](atom_long n) { std::thread([&] { outlet_int(s->out, n); }).join(); };
    const struct {
        std::function<void()> send;
        const char *kept;
    } steps[] = {
        {[&] { outlet_int(s->out, 1); }, "int 1"},
        {[&] { on_thread(2); }, "int 2"},
        {[&] { outlet_int(s->out, 3); }, "int 3"},
        {[&] { on_thread(4); }, "int 4"},
        {[&] { outlet_float(s->out, 5.5); }, "float 5.5"},
    };
    int64_t stamp = 0;
    for (const auto &step : steps) {
        SCOPED_TRACE(step.kept);
        step.send();
        const Kept k = kept(s->out);
        EXPECT_EQ(k.text, step.kept);
        EXPECT_EQ(k.stamp, ++stamp);
    }
}

// Writers on two threads and a reader racing them: every copy the reader gets is one
// whole message (a list's length and atoms all tell its number), and its stamp never
// goes back.
TEST(OutletCache, AReaderRacingWritersGetsWholeMessages)
{
    Objects objs;
    Rec *s = objs.sender("s", "list");
    Rec *probe = objs.make("outlet_test_probe", 0, "p");
    outlet_seteventprobe(s->out, &probe->ob);
    constexpr int kMessages = 20000;
    std::atomic<int> running{2};
    const auto writer = [&](atom_long first) {
        atom atoms[64];
        for (int i = 0; i < kMessages; ++i) {
            const atom_long n = first + i;
            if (n % 5 == 0) {
                outlet_int(s->out, n);  // not the outlet's type: the general path
                continue;
            }
            const long count = 2 + n % 60;
            for (long j = 0; j < count; ++j) atom_setlong(atoms + j, n);
            outlet_list(s->out, nullptr, count, atoms);
        }
        running.fetch_sub(1);
    };
    std::thread a(writer, 0), b(writer, 1000000);
    long torn = 0, reads = 0;
    int64_t last_stamp = 0;
    bool went_back = false;
    do {
        symbol *sel = nullptr;
        long count = 0;
        atom *atoms = nullptr;
        int64_t stamp = 0;
        outlet_cache_getdata(s->out, &sel, &count, &atoms, &stamp);
        ++reads;
        went_back |= stamp < last_stamp;
        last_stamp = stamp;
        if (sel == gensym("list")) {
            const atom_long n = count > 0 ? atoms[0].value.v_long : -1;
            bool whole = count == 2 + n % 60;
            for (long j = 0; j < count; ++j)
                whole &= atoms[j].type == atomtype_long && atoms[j].value.v_long == n;
            torn += whole ? 0 : 1;
        } else if (sel == gensym("int")) {
            torn += count == 1 && atoms[0].type == atomtype_long && atoms[0].value.v_long % 5 == 0 ? 0 : 1;
        } else if (sel) {
            ++torn;
        }
        if (atoms) sysmem_freeptr(atoms);
    } while (running.load() > 0);
    a.join();
    b.join();
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    EXPECT_FALSE(went_back);
    EXPECT_EQ(kept(s->out).stamp, 2 * kMessages);
}

// The records an outlet's senders wrote go with it: a later outlet starts with nothing
// kept, though it may take over the same threads' records.
TEST(OutletCache, AnOutletFreedWhileProbedLeavesNothingBehind)
{
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        Objects objs;
        Rec *s = objs.sender("s", "int");
        Rec *probe = objs.make("outlet_test_probe", 0, "p");
        outlet_seteventprobe(s->out, &probe->ob);
        EXPECT_EQ(kept(s->out).text, "-");
        EXPECT_EQ(kept(s->out).stamp, 0);
        outlet_int(s->out, round);
        std::thread([&] { outlet_int(s->out, 10 + round); }).join();
        const Kept k = kept(s->out);
        EXPECT_EQ(k.text, "int " + std::to_string(10 + round));
        EXPECT_EQ(k.stamp, 2);
        object_free(s->out);  // still probed
        s->out = nullptr;
    }
}

// Memory running out while connecting leaves no half-made connection: the refused one
// is in neither the outlet's list nor its receiver's chain, so that
// sending, connecting the receiver again and freeing it go as for one never connected.
TEST(OutletConnections, AConnectionRefusedForLackOfMemoryLeavesNothingBehind)
{
    const struct {
        const char *what;
        bool inlet;  // the receiver is an inlet of its object
        const char *heard;
    } cases[] = {{"an object", false, "r int 8"}, {"an inlet", true, "r in1 8"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Objects objs;
        ConsoleCapture cap;
        Rec *s = objs.sender("s", "int");
        Rec *keep = objs.make("outlet_test_int", M_INT, "keep");
        ASSERT_EQ(outlet_add(s->out, keep), 0);
        // New receivers, until one needs the table of receivers to grow.
        std::vector<Rec *> fed;
        Rec *refused = nullptr;
        void *receiver = nullptr;
        connections_refuse_growth(1);
        for (int i = 0; i < 4096 && !refused; ++i) {
            Rec *r = c.inlet ? objs.make("outlet_test_numbered", M_INT | M_NUMBERED, "r")
                             : objs.make("outlet_test_int", M_INT, "r");
            receiver = c.inlet ? static_cast<void *>(intin(r, 1)) : static_cast<void *>(r);
            if (outlet_add(s->out, receiver) == 0)
                fed.push_back(r);
            else
                refused = r;
        }
        connections_refuse_growth(0);
        ASSERT_NE(refused, nullptr) << "the table ran out of room";
        for (Rec *r : fed) object_free(r);
        outlet_int(s->out, 9);
        EXPECT_EQ(calls(), (Texts{"keep int 9"}));
        calls().clear();
        EXPECT_EQ(outlet_add(s->out, receiver), 0) << "connected once there is room";
        outlet_int(s->out, 8);
        EXPECT_EQ(calls(), (Texts{c.heard, "keep int 8"}));
        calls().clear();
        object_free(refused);
        outlet_int(s->out, 7);
        EXPECT_EQ(calls(), (Texts{"keep int 7"}));
        EXPECT_EQ(cap.texts(), Texts{});
    }
}

// ---- freeing --------------------------------------------------------------------------

TEST(OutletFreeing, FreeingAReceiverCutsTheConnectionsThatReachIt)
{
    Objects objs;
    Rec *s = objs.sender("s", "int");
    Rec *keep = objs.make("outlet_test_int", M_INT, "keep");
    auto *gone = static_cast<Rec *>(object_alloc(rec_class("outlet_test_int", M_INT)));
    auto *holder = static_cast<Rec *>(object_alloc(rec_class("outlet_test_numbered", M_INT | M_NUMBERED)));
    std::snprintf(gone->name, sizeof gone->name, "gone");
    inlet *in = intin(holder, 1);
    ASSERT_EQ(outlet_add(s->out, keep), 0);
    ASSERT_EQ(outlet_add(s->out, gone), 0);
    ASSERT_EQ(outlet_add(s->out, in), 0);
    EXPECT_EQ(outlet_getorder(s->out, in), 0);

    object_free(gone);
    object_free(holder);  // its inlet record goes with it
    EXPECT_EQ(outlet_get(s->out), keep);
    EXPECT_FALSE(outlet_hasmultipleconnections(s->out));
    outlet_int(s->out, 9);
    EXPECT_EQ(calls(), (Texts{"keep int 9"}));
}

// Hundreds of receivers fed by a few senders, freed in a scrambled order: each free
// cuts exactly the connections that reach that receiver, whatever the others do.
TEST(OutletFreeing, ReceiversFreedInAnyOrderCutOnlyTheirOwnConnections)
{
    Objects objs;
    constexpr int kSenders = 7, kReceivers = 300;
    std::vector<Rec *> senders;
    for (int i = 0; i < kSenders; ++i)
        senders.push_back(objs.sender(("s" + std::to_string(i)).c_str(), "int"));
    std::vector<Rec *> receivers;
    std::vector<std::vector<int>> feeders(kReceivers);
    for (int i = 0; i < kReceivers; ++i) {
        auto *r = static_cast<Rec *>(object_alloc(rec_class("outlet_test_int", M_INT)));
        std::snprintf(r->name, sizeof r->name, "r%d", i);
        receivers.push_back(r);
        for (int s : {i % kSenders, (i * 3 + 1) % kSenders}) {
            if (!feeders[i].empty() && feeders[i][0] == s) continue;
            ASSERT_EQ(outlet_add(senders[s]->out, r), 0);
            feeders[i].push_back(s);
        }
    }
    std::vector<bool> alive(kReceivers, true);
    auto check = [&] {
        for (int i = 0; i < kReceivers; ++i) {
            if (!alive[i]) continue;
            for (int s : feeders[i]) ASSERT_TRUE(outlet_connected(senders[s]->out, &receivers[i]->ob)) << i;
        }
        calls().clear();
        for (Rec *s : senders) outlet_int(s->out, 1);
        size_t expected = 0;
        for (int i = 0; i < kReceivers; ++i)
            if (alive[i]) expected += feeders[i].size();
        EXPECT_EQ(calls().size(), expected);
    };
    // Two of every three, in an order that jumps about the table.
    for (int k = 0; k < kReceivers; ++k) {
        const int i = (k * 149) % kReceivers;
        if (i % 3 == 0) continue;
        object_free(receivers[i]);
        alive[i] = false;
    }
    check();
    for (int i = kReceivers - 1; i >= 0; --i)
        if (alive[i]) {
            object_free(receivers[i]);
            alive[i] = false;
        }
    check();
    for (Rec *s : senders) EXPECT_EQ(outlet_get(s->out), nullptr);
}

// More receivers than a table whose slots tell their own homes holds (65,536 slots):
// the table of receivers grows past that size and shrinks back below it as they are
// freed, and every free, on either side of that size, cuts its own connection only.
TEST(OutletFreeing, ReceiversOfATableGrownPastItsTaggedSizeAreEachStillFound)
{
    Objects objs;
    constexpr int kSenders = 500, kEach = 100;  // 50,000 receivers: 131,072 slots
    constexpr int kReceivers = kSenders * kEach;
    std::vector<Rec *> senders;
    for (int i = 0; i < kSenders; ++i) senders.push_back(objs.sender(("s" + std::to_string(i)).c_str(), "int"));
    ruvclass *c = rec_class("outlet_test_int", M_INT);
    std::vector<Rec *> receivers;
    for (int i = 0; i < kReceivers; ++i) {
        auto *r = static_cast<Rec *>(object_alloc(c));
        std::snprintf(r->name, sizeof r->name, "r%d", i);
        receivers.push_back(r);
        ASSERT_EQ(outlet_add(senders[i % kSenders]->out, r), 0);
    }
    std::vector<bool> alive(kReceivers, true);
    auto heard = [&] {
        calls().clear();
        for (Rec *s : senders) outlet_int(s->out, 1);
        return calls().size();
    };
    auto free_where = [&](auto pick) {
        size_t left = 0;
        for (int k = 0; k < kReceivers; ++k) {
            const int i = static_cast<int>((static_cast<long>(k) * 7919) % kReceivers);
            if (alive[i] && pick(i)) {
                object_free(receivers[i]);
                alive[i] = false;
            }
        }
        for (bool a : alive) left += a ? 1 : 0;
        return left;
    };
    EXPECT_EQ(heard(), static_cast<size_t>(kReceivers));
    // Down to 20,000 while the table still has more than 65,536 slots, then to 2,000
    // once it has shrunk below that size.
    const struct {
        int every, kept;
    } rounds[] = {{5, 2}, {25, 1}};
    for (const auto &r : rounds) {
        const size_t left = free_where([&](int i) { return i % r.every >= r.kept; });
        ASSERT_EQ(left, static_cast<size_t>(kReceivers / r.every * r.kept));
        EXPECT_EQ(heard(), left);
        for (int i = 0; i < kReceivers; ++i)
            if (alive[i]) ASSERT_TRUE(outlet_connected(senders[i % kSenders]->out, &receivers[i]->ob)) << i;
    }
    free_where([](int) { return true; });
    EXPECT_EQ(heard(), 0u);
    for (Rec *s : senders) EXPECT_EQ(outlet_get(s->out), nullptr);
}

TEST(OutletFreeing, FreeingAnOutletDisconnectsAndUnlinksIt)
{
    Objects objs;
    Rec *s = objs.sender("s", "int");
    Rec *holder = objs.make("outlet_test_numbered", M_INT | M_NUMBERED, "h");
    inlet *in = intin(holder, 2);
    outlet *extra = outlet_append(&s->ob, nullptr, gensym("int"));
    ASSERT_EQ(outlet_add(extra, in), 0);
    ASSERT_EQ(outlet_add(extra, holder), 0);
    ASSERT_EQ(outlet_count(&s->ob), 2);
    ConsoleCapture cap;
    outlet_delete(extra);  // no patcher: nothing else to tell
    EXPECT_TRUE(cap.texts().empty());
    EXPECT_EQ(outlet_count(&s->ob), 1);
    // The inlet no longer lists the outlet as a feeder: connecting it again is fine.
    ASSERT_EQ(outlet_add(s->out, in), 0);
    outlet_int(s->out, 4);
    EXPECT_EQ(calls(), (Texts{"h in2 4"}));
}

}  // namespace
