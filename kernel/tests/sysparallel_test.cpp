// Tests of parallel worker tasks (worker counts, shares run at once on pool threads
// and the caller, one execution per pool at a time, priorities, benchmark times) and
// of the dependency graph (cycle refusal, dependency order, notifications, its lists
// against a plain model through random edits, the graph scheduler and the parallel
// iterator). Threads meet at barriers, never in sleeps.
#include "ruv/sysparallel.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <filesystem>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "console_capture.h"
#include "ruv/class.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"

namespace {

// The typed parameter makes the compiler check the worker signature, and turns a captureless
// lambda into a function pointer, before the cast drops the type.
method M(void (*fn)(t_sysparallel_worker *))
{
    return reinterpret_cast<method>(fn);
}

// Linux lists one directory per live thread here, so the count covers the whole process, including
// pool threads left by earlier tests. Callers should compare two counts and not expect a fixed
// number.
long thread_count()
{
    long n = 0;
    for ([[maybe_unused]] const auto &e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

void nothing(t_sysparallel_worker *) {}

TEST(SysParallel, WorkerCountsAreCappedAndSigned)
{
    const struct {
        long asked, made;
    } cases[] = {{-3, 3}, {100, SYSPARALLEL_MAX_WORKERS}, {0, sysparallel_processorcount()}, {5, 5}};
    // A negative count is taken by its size, so -3 makes 3 workers; 100 is cut to the maximum; 0
    // means one per processor. Worker ids must equal their index, since the work methods use the
    // id to tell shares apart.
    for (const auto &c : cases) {
        t_sysparallel_task *t = sysparallel_task_new(nullptr, M(nothing), c.asked);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->workercount, c.made) << c.asked;
        for (long i = 0; i < c.made; ++i) EXPECT_EQ(t->workers[i]->id, i);
        object_free(t);
    }
    // A task without a work method is refused at creation, so execution never has to deal with
    // one.
    EXPECT_EQ(sysparallel_task_new(nullptr, nullptr, 2), nullptr);
    EXPECT_GE(sysparallel_processorcount(), 1);

    t_sysparallel_task *t = sysparallel_task_new(nullptr, M(nothing), 4);
    // Lowering the count keeps the other workers made, which is why a later request for 40 can go
    // back up to 4, though no further.
    EXPECT_EQ(sysparallel_task_workercount(t, -2), 0);
    EXPECT_EQ(t->workercount, 2);
    EXPECT_EQ(sysparallel_task_workercount(t, 40), 0);
    EXPECT_EQ(t->workercount, 4) << "never more than the workers made";
    object_free(t);
}

TEST(SysParallel, OneWorkerRunsOnTheCallerAndStartsNoThread)
{
    // Static because a lambda with a capture could not be converted to the plain function pointer
    // that M takes.
    static std::thread::id ran_on;
    // Counted before the task is made, so a thread started by either creation or execution would
    // show.
    const long before = thread_count();
    t_sysparallel_task *t = sysparallel_task_new(
        nullptr, M([](t_sysparallel_worker *) { ran_on = std::this_thread::get_id(); }), 1);
    ASSERT_EQ(sysparallel_task_execute(t), 0);
    EXPECT_EQ(ran_on, std::this_thread::get_id());
    EXPECT_EQ(thread_count(), before);
    object_free(t);
}

// The barrier's 8 must equal the worker count of each task that uses meet: with fewer shares they
// would wait forever. A std::barrier starts a new phase by itself, so one Meeting serves many
// executions.
struct Meeting {
    std::barrier<> barrier{8};
    std::mutex lock;
    std::set<long> ids;
    std::set<std::thread::id> threads;
};

void meet(t_sysparallel_worker *w)
{
    auto *m = static_cast<Meeting *>(w->data);
    {
        // The inner scope releases the lock before the wait. Holding it at the barrier would keep
        // the other shares from arriving, and none would ever leave.
        std::lock_guard<std::mutex> hold(m->lock);
        m->ids.insert(static_cast<long>(w->id));
        m->threads.insert(std::this_thread::get_id());
    }
    // Eight shares that all wait for each other can only finish when they run at once.
    m->barrier.arrive_and_wait();
}

// The sets gather ids and threads over 50 executions, so finding exactly 8 threads at the end
// means that the same ones were used each time. Each priority gets a fresh Meeting, so the counts
// do not mix.
TEST(SysParallel, EveryShareRunsAtOnceOnItsOwnThreadAgainAndAgain)
{
    for (char priority : {char(SYSPARALLEL_PRIORITY_LOW), char(SYSPARALLEL_PRIORITY_MEDIUM),
                          char(SYSPARALLEL_PRIORITY_TASK_LOCAL)}) {
        Meeting m;
        t_sysparallel_task *t = sysparallel_task_new(&m, M(meet), 8);
        t->priority = priority;
        for (int round = 0; round < 50; ++round) ASSERT_EQ(sysparallel_task_execute(t), 0);
        EXPECT_EQ(m.ids.size(), 8u) << int(priority);
        EXPECT_EQ(m.threads.size(), 8u) << "the pool keeps one thread per slot";
        EXPECT_EQ(m.threads.count(std::this_thread::get_id()), 1u) << "the caller takes the last share";
        object_free(t);
    }
}

TEST(SysParallel, HighPriorityWorkersRunWhenRealTimeIsRefused)
{
    // Capturing starts before the task exists, so a refusal said at any point from creation on is
    // caught.
    ConsoleCapture cap;
    Meeting m;
    t_sysparallel_task *t = sysparallel_task_new(&m, M(meet), 8);
    t->priority = SYSPARALLEL_PRIORITY_HIGH;
    ASSERT_EQ(sysparallel_task_execute(t), 0);
    EXPECT_EQ(m.ids.size(), 8u);
    object_free(t);
    // Without the right to real time the refusal is said once, and the work is done.
    for (const std::string &text : cap.texts())
        EXPECT_EQ(text.rfind("set_threadpolicy() time constraint failed. ", 0), 0u) << text;
    // Zero texts are accepted too, which lets the test pass both where real time is granted and
    // where it is refused.
    EXPECT_LE(cap.texts().size(), 1u);
}

// The answer starts at 99, which is neither success (0) nor refusal (-1), so an inner call that
// never happened cannot pass as either. The counter is atomic because both workers of the other
// task raise it.
struct Nested {
    t_sysparallel_task *other;
    long answer = 99;
    std::atomic<int> ran{0};
};

void run_other(t_sysparallel_worker *w)
{
    auto *n = static_cast<Nested *>(w->data);
    // Only share 0 makes the attempt, so answer has a single writer. The test reads it after the
    // outer execution has returned, when all shares are done.
    if (w->id == 0) n->answer = sysparallel_task_execute(n->other);
}

TEST(SysParallel, ASecondExecutionOnTheSharedPoolIsRefused)
{
    Nested n;
    n.other = sysparallel_task_new(
        &n, M([](t_sysparallel_worker *w) { static_cast<Nested *>(w->data)->ran.fetch_add(1); }), 2);
    t_sysparallel_task *t = sysparallel_task_new(&n, M(run_other), 2);
    // The outer execution itself must succeed: refusing the inner one is reported to the share
    // that asked and does not disturb the task already running.
    ASSERT_EQ(sysparallel_task_execute(t), 0);
    EXPECT_EQ(n.answer, -1);
    EXPECT_EQ(n.ran.load(), 0) << "nothing of the refused task ran";
    // The inner task was not damaged by its refusal: once the outer one is over it runs in full,
    // and both of its shares raise the counter, giving 2.
    ASSERT_EQ(sysparallel_task_execute(n.other), 0) << "free again afterwards";
    EXPECT_EQ(n.ran.load(), 2);
    object_free(t);
    object_free(n.other);
}

// Each share that runs sets the bit of its id. With four workers the last id is 3, so the mask
// must be 8 exactly; any other bit would mean that a pool thread had worked too.
TEST(SysParallel, CallerOnlyRunsTheLastShare)
{
    static std::atomic<long> mask{0};
    mask = 0;
    t_sysparallel_task *t =
        sysparallel_task_new(nullptr, M([](t_sysparallel_worker *w) { mask.fetch_or(1L << w->id); }), 4);
    t->runflags = SYSPARALLEL_RUN_CALLER_ONLY;
    ASSERT_EQ(sysparallel_task_execute(t), 0);
    EXPECT_EQ(mask.load(), 1L << 3);
    object_free(t);
}

TEST(SysParallel, BenchmarkTimesAndReport)
{
    t_sysparallel_task *t = sysparallel_task_new(nullptr, M(nothing), 2);
    // Set before the execution, whose begin and end times are read afterwards. The comparisons
    // allow equal times, as an empty work method can finish within one clock step.
    t->benchmark = 1;
    ASSERT_EQ(sysparallel_task_execute(t), 0);
    EXPECT_LE(t->begintime, t->endtime);
    EXPECT_LE(t->workers[1]->begintime, t->workers[1]->endtime);
    ConsoleCapture cap;
    sysparallel_task_benchprint(t);
    const std::vector<std::string> texts = cap.texts();
    // Seven lines are the title, the processor count, the worker count, the total, one line for
    // each of the two workers and the average. The measured figures change from run to run, so
    // only the fixed beginnings of those lines are compared.
    ASSERT_EQ(texts.size(), 7u);
    EXPECT_EQ(texts[0], "SYSPARALLEL BENCH");
    EXPECT_EQ(texts[1], "PROCESSOR COUNT: " + std::to_string(sysparallel_processorcount()));
    EXPECT_EQ(texts[2], "WORKER COUNT: 2");
    EXPECT_EQ(texts[3].rfind("TOTAL TASK TIME:  ", 0), 0u);
    EXPECT_EQ(texts[4].rfind("WORKER[0] TIME:  ", 0), 0u);
    EXPECT_EQ(texts[6].rfind("AVERAGE WORKER TIME: ", 0), 0u);
    object_free(t);
}

// ---- the dependency graph ----------------------------------------------------------

struct Listener {
    // The object header is the first member, so the address of a Listener is also the address of
    // its object.
    object ob;
};
// Shared by all listeners and never emptied by them, so a test must clear it just before the edit
// whose messages it wants to see.
std::vector<std::string> g_heard;

// Only the message name is kept; it is copied into a string, in the order the notifications
// arrive.
void *listener_notify(Listener *, symbol *, symbol *message, void *, void *)
{
    g_heard.push_back(message->name);
    return nullptr;
}

// The class is made and registered once, on the first call, and serves all later listeners. The
// caller owns the returned object and must free it.
Listener *listener()
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("sysparallel_test_listener", nullptr, nullptr, sizeof(Listener), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(listener_notify), "notify", atomtype_cant, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return static_cast<Listener *>(object_alloc(c));
}

// Copies the pointers in list order, so that a comparison checks order as well as content. The
// list and its nodes stay with their owner.
std::vector<t_multinode *> as_vector(linklist *l)
{
    std::vector<t_multinode *> out;
    for (long i = 0; i < linklist_getsize(l); ++i)
        out.push_back(static_cast<t_multinode *>(linklist_getindex(l, i)));
    return out;
}

TEST(MultiGraph, CyclesAreRefusedAndOrdersFollowDependencies)
{
    t_multigraph *g = multigraph_new(nullptr, 0);
    t_multinode *a = multinode_new(1, 1, nullptr, 0), *b = multinode_new(1, 1, nullptr, 0),
                *c = multinode_new(1, 1, nullptr, 0);
    for (t_multinode *n : {a, b, c}) multigraph_add(g, n);
    ASSERT_EQ(multigraph_connect(g, a, 0, b, 0, nullptr, 0), 0);
    ASSERT_EQ(multigraph_connect(g, b, 0, c, 0, nullptr, 0), 0);
    // With a to b to c in place, an edge from b to a closes a loop directly, one from c to a
    // closes it through b, and one from a to a is a loop by itself.
    EXPECT_EQ(multigraph_connect(g, b, 0, a, 0, nullptr, 0), -1);
    EXPECT_EQ(multigraph_connect(g, c, 0, a, 0, nullptr, 0), -1);
    EXPECT_EQ(multigraph_connect(g, a, 0, a, 0, nullptr, 0), -1);
    // A refused connection must leave nothing half done: a has gained no incoming edge and the
    // graph still has just the two edges.
    EXPECT_EQ(a->numincoming, 0);
    EXPECT_EQ(linklist_getsize(g->edges), 2);
    EXPECT_EQ(multigraph_connect(g, a, 5, b, 0, nullptr, 0), -1) << "no such output";
    // Sources are nodes without incoming edges and sinks are nodes without outgoing ones; b has
    // both kinds and appears in neither list.
    EXPECT_EQ(as_vector(g->sources), std::vector<t_multinode *>{a});
    EXPECT_EQ(as_vector(g->sinks), std::vector<t_multinode *>{c});

    linklist *order = multigraph_dependency_chain(g, nullptr);
    EXPECT_EQ(as_vector(order), (std::vector<t_multinode *>{a, b, c}));
    // The nodes are used again below, so the list has to be dropped without freeing what it holds.
    linklist_chuck(order);
    EXPECT_EQ(multinode_hasdescendant(a, c), 1);
    EXPECT_EQ(multinode_hasdescendant(c, a), 0);

    // A cycle made without the test is found.
    ASSERT_EQ(multigraph_connect_relaxed(g, c, 0, a, 0, nullptr, 0), 0);
    // Starts as null, so that a node found in it afterwards can only have been put there by the
    // search. No order exists for a cycle, hence the null result.
    t_multinode *cycle = nullptr;
    EXPECT_EQ(multinode_dependency_chain(c, &cycle), nullptr);
    EXPECT_NE(cycle, nullptr);
    // Frees the three nodes along with the graph, so the test must not free them itself.
    object_free(g);
}

TEST(MultiGraph, DiamondStartsAtItsSourceAndEndsAtItsSink)
{
    t_multigraph *g = multigraph_new(nullptr, 0);
    t_multinode *a = multinode_new(0, 2, nullptr, 0), *b = multinode_new(1, 1, nullptr, 0),
                *c = multinode_new(1, 1, nullptr, 0), *d = multinode_new(2, 0, nullptr, 0);
    // Added in the reverse of their dependency order, so an order that simply followed the node
    // list would start with d and fail.
    for (t_multinode *n : {d, c, b, a}) multigraph_add(g, n);
    multigraph_connect(g, a, 0, b, 0, nullptr, 0);
    multigraph_connect(g, a, 1, c, 0, nullptr, 0);
    multigraph_connect(g, b, 0, d, 0, nullptr, 0);
    multigraph_connect(g, c, 0, d, 1, nullptr, 0);
    linklist *order = multigraph_dependency_chain(g, nullptr);
    const std::vector<t_multinode *> v = as_vector(order);
    // Nothing orders b against c, so only the first and last places are checked.
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v.front(), a);
    EXPECT_EQ(v.back(), d);
    linklist_chuck(order);
    object_free(g);
}

TEST(MultiGraph, RemovingANodeTellsEachDisconnectionThenTheRemoval)
{
    t_multigraph *g = multigraph_new(nullptr, 0);
    Listener *l = listener();
    ASSERT_EQ(object_attach_byptr_register(l, g, gensym("nobox")), 0);
    t_multinode *hub = multinode_new(2, 1, nullptr, 0);
    t_multinode *x = multinode_new(0, 1, nullptr, 0), *y = multinode_new(0, 1, nullptr, 0),
                *z = multinode_new(1, 0, nullptr, 0);
    for (t_multinode *n : {hub, x, y, z}) multigraph_add(g, n);
    multigraph_connect(g, x, 0, hub, 0, nullptr, 0);
    multigraph_connect(g, y, 0, hub, 1, nullptr, 0);
    multigraph_connect(g, hub, 0, z, 0, nullptr, 0);
    // Drops what was heard while the graph was being built, leaving only the messages caused by
    // the removal.
    g_heard.clear();
    multigraph_remove(g, hub);
    // The hub has three edges, two coming in and one going out, and each is announced once. The
    // removal comes last, so a listener has heard of all lost edges by then.
    EXPECT_EQ(g_heard, (std::vector<std::string>{"disconnect", "disconnect", "disconnect", "remove"}));
    EXPECT_EQ(linklist_getsize(g->edges), 0);
    EXPECT_EQ(z->numincoming, 0);
    EXPECT_EQ(linklist_getsize(g->sinks), 3) << "x, y and z have no outgoing edge now";
    // A removed node belongs to the test again and is freed by hand, while x, y and z are still
    // freed with the graph. The listener is detached before the graph goes away.
    object_free(hub);
    object_detach_byptr(l, g);
    object_free(g);
    object_free(l);
}

// The graph as plain vectors, kept by searching them: what the graph's lists must
// read after every edit. Sources and sinks are listed in the order nodes became one.
struct ModelGraph {
    // Equality covers both nodes and both ports, so edges between the same nodes on other ports
    // are different, while the same connection made twice gives two equal entries.
    struct Edge {
        t_multinode *src;
        long outlet;
        t_multinode *dst;
        long inlet;
        bool operator==(const Edge &) const = default;
    };
    std::vector<t_multinode *> nodes, sources, sinks;
    std::vector<Edge> edges;

    bool member(t_multinode *n) const { return std::find(nodes.begin(), nodes.end(), n) != nodes.end(); }
    // With in set it counts edges arriving at n, otherwise edges leaving it. An edge from a node
    // to itself counts once each way.
    long count(t_multinode *n, bool in) const
    {
        return std::count_if(edges.begin(), edges.end(),
                             [&](const Edge &e) { return (in ? e.dst : e.src) == n; });
    }
    // Makes v list n exactly when listed is true. A node that stays listed keeps its position, and
    // one that comes back goes to the end; that yields the order expected of the graph's sources
    // and sinks.
    static void place(std::vector<t_multinode *> &v, t_multinode *n, bool listed)
    {
        auto it = std::find(v.begin(), v.end(), n);
        if (listed && it == v.end()) v.push_back(n);
        if (!listed && it != v.end()) v.erase(it);
    }
    void ends(t_multinode *n)
    {
        // Edges may join nodes the graph does not list, and such nodes must not turn up among its
        // sources or sinks.
        if (!member(n)) return;
        place(sources, n, count(n, true) == 0);
        place(sinks, n, count(n, false) == 0);
    }
    // Follows edges forward from the start node. The start is not marked as seen, so reaches(n, n)
    // is true only when a real path leads back to n. The seen list makes the walk end even when
    // relaxed connections have made cycles.
    bool reaches(t_multinode *from, t_multinode *to) const
    {
        std::vector<t_multinode *> todo{from}, seen;
        while (!todo.empty()) {
            t_multinode *n = todo.back();
            todo.pop_back();
            for (const Edge &e : edges)
                if (e.src == n && std::find(seen.begin(), seen.end(), e.dst) == seen.end()) {
                    if (e.dst == to) return true;
                    seen.push_back(e.dst);
                    todo.push_back(e.dst);
                }
        }
        return false;
    }
    void add(t_multinode *n)
    {
        if (member(n)) return;
        nodes.push_back(n);
        ends(n);
    }
    // Performs no cycle test; the caller decides first whether the graph should refuse. The source
    // is updated before the destination, which matters when both enter or leave the same list.
    void connect(const Edge &e)
    {
        edges.push_back(e);
        ends(e.src);
        ends(e.dst);
    }
    void disconnect(const Edge &e)
    {
        // Erases the first equal edge only, so a connection made twice needs two calls, and its
        // ends are not sources or sinks before the second.
        auto it = std::find(edges.begin(), edges.end(), e);
        if (it == edges.end()) return;
        edges.erase(it);
        ends(e.src);
        ends(e.dst);
    }
    // The node's edges in the order the graph takes them: by inlet, then by outlet,
    // each edge once.
    void disconnect_node(t_multinode *n, long ports)
    {
        // The edges are gathered first because disconnect erases from the very vector these loops
        // walk.
        std::vector<Edge> doomed;
        for (long i = 0; i < ports; ++i)
            for (const Edge &e : edges)
                if (e.dst == n && e.inlet == i) doomed.push_back(e);
        // An edge from the node to itself was already gathered by inlet, and is skipped here so
        // that it is not taken twice.
        for (long o = 0; o < ports; ++o)
            for (const Edge &e : edges)
                if (e.src == n && e.outlet == o && e.dst != n) doomed.push_back(e);
        for (const Edge &e : doomed) disconnect(e);
    }
    void remove(t_multinode *n, long ports)
    {
        // Must come before the node leaves the lists: losing its last edges makes the node a
        // source and a sink again, and the loop below then takes those entries out too.
        disconnect_node(n, ports);
        for (auto *v : {&sources, &sinks, &nodes}) place(*v, n, false);
    }
};

std::vector<ModelGraph::Edge> edges_of(t_multigraph *g)
{
    std::vector<ModelGraph::Edge> out;
    for (long i = 0; i < linklist_getsize(g->edges); ++i) {
        auto *e = static_cast<t_multiedge *>(linklist_getindex(g->edges, i));
        out.push_back({e->src, e->outlet, e->dst, e->inlet});
    }
    return out;
}

TEST(MultiGraph, ItsListsFollowASimpleModelThroughEveryEdit)
{
    constexpr long kPorts = 2;
    // A fixed seed gives the same sequence in every run, so the step number shown by a failed
    // check leads back to the same edit.
    std::mt19937 gen(7);
    auto pick = [&](long n) { return static_cast<long>(gen() % static_cast<unsigned>(n)); };
    t_multigraph *g = multigraph_new(nullptr, 0);
    std::vector<t_multinode *> all;
    // All ten nodes exist from the start but none is in the graph yet, so edits also reach nodes
    // the graph does not list.
    for (int i = 0; i < 10; ++i) all.push_back(multinode_new(kPorts, kPorts, nullptr, 0));
    ModelGraph model;
    for (int step = 0; step < 4000; ++step) {
        t_multinode *a = all[pick(10)], *b = all[pick(10)];
        // Braced initializers are evaluated left to right, which keeps the two random port draws
        // in a fixed order.
        ModelGraph::Edge e{a, pick(kPorts), b, pick(kPorts)};
        // Of eight equally likely values, one adds a node, two connect with the cycle test, one
        // connects without it, two disconnect, one strips a node of its edges and one removes a
        // node.
        const long op = pick(8);
        if (op == 0) {
            // Adding a node twice lists it once.
            multigraph_add(g, a);
            model.add(a);
        } else if (op <= 2) {
            // An edge from a to b closes a cycle exactly when b already reaches a. Equal nodes are
            // tested apart, since reaches does not count the empty path.
            const bool refused = a == b || model.reaches(b, a);
            ASSERT_EQ(multigraph_connect(g, e.src, e.outlet, e.dst, e.inlet, nullptr, 0), refused ? -1 : 0)
                << step;
            if (!refused) model.connect(e);
        } else if (op == 3) {
            // Cycles and edges from a node to itself too.
            ASSERT_EQ(multigraph_connect_relaxed(g, e.src, e.outlet, e.dst, e.inlet, nullptr, 0), 0) << step;
            model.connect(e);
        } else if (op <= 5) {
            // Random ends would seldom match an existing edge, so op 4 picks one from the model
            // when there is any, while op 5 keeps the random one, which is often absent and must
            // then be refused.
            if (!model.edges.empty() && op == 4)
                e = model.edges[static_cast<size_t>(pick(static_cast<long>(model.edges.size())))];
            const bool present = std::find(model.edges.begin(), model.edges.end(), e) != model.edges.end();
            ASSERT_EQ(multigraph_disconnect(g, e.src, e.outlet, e.dst, e.inlet), present ? 0 : -1) << step;
            model.disconnect(e);
        } else if (op == 6) {
            multigraph_disconnectnode(g, a);
            model.disconnect_node(a, kPorts);
        } else {
            // A node that is not in the graph can be picked here too; it is not listed afterwards
            // either, but its edges must still go.
            multigraph_remove(g, a);
            model.remove(a, kPorts);
        }
        // The lists are compared after every edit and including their order, so a mistake is
        // caught at the step that made it and not thousands of edits later.
        ASSERT_EQ(as_vector(g->nodes), model.nodes) << step;
        ASSERT_EQ(as_vector(g->sources), model.sources) << step;
        ASSERT_EQ(as_vector(g->sinks), model.sinks) << step;
        ASSERT_EQ(edges_of(g), model.edges) << step;
        // Covers all ten nodes, including those outside the graph, because their edge counts
        // change with connections as well.
        for (t_multinode *n : all) {
            ASSERT_EQ(n->numincoming, model.count(n, true)) << step;
            ASSERT_EQ(n->numoutgoing, model.count(n, false)) << step;
        }
    }
    object_free(g);  // frees its nodes
    // The graph is gone, so the model answers which nodes it held. Those pointers are only
    // compared here, never followed; the remaining nodes still belong to the test.
    for (t_multinode *n : all)
        if (!model.member(n)) object_free(n);
}

// A node keeps its places for the first graph that lists it and is found in a table
// by any other; the places move with it as it leaves and joins graphs, and an edge
// taken away through another graph sharing its nodes leaves the list that held it.
TEST(MultiGraph, NodesSharedByGraphsAreListedRightInEach)
{
    t_multigraph *first = multigraph_new(nullptr, 0), *second = multigraph_new(nullptr, 0),
                 *third = multigraph_new(nullptr, 0);
    t_multinode *a = multinode_new(1, 1, nullptr, 0), *b = multinode_new(1, 1, nullptr, 0);
    using V = std::vector<t_multinode *>;
    // The first graph receives both nodes before the second sees either, so the nodes keep their
    // places for first and second has to use its table.
    for (t_multigraph *g : {first, second})
        for (t_multinode *n : {a, b}) multigraph_add(g, n);
    EXPECT_EQ(multigraph_add(second, a), 2) << "listed once";

    ASSERT_EQ(multigraph_connect(second, a, 0, b, 0, nullptr, 0), 0);
    EXPECT_EQ(as_vector(second->sources), V{a});
    EXPECT_EQ(as_vector(second->sinks), V{b});
    // In sources, a stayed and b came back behind it; in sinks, b stayed and a came back behind
    // it. That is why the two lists end up in opposite order.
    ASSERT_EQ(multigraph_disconnect(second, a, 0, b, 0), 0);
    EXPECT_EQ(as_vector(second->sources), (V{a, b}));
    EXPECT_EQ(as_vector(second->sinks), (V{b, a}));

    // Leaving first disconnects a, and the edge second made leaves second's list.
    ASSERT_EQ(multigraph_connect(second, a, 0, b, 0, nullptr, 0), 0);
    multigraph_remove(first, a);
    EXPECT_EQ(as_vector(first->nodes), V{b});
    EXPECT_EQ(linklist_getsize(second->edges), 0);
    EXPECT_EQ(b->numincoming, 0);

    // a left the graph it joined first: the next one keeps its places in a.
    multigraph_add(third, a);
    multigraph_add(third, b);
    // The opposite direction to the edge made through second, so places left over from the earlier
    // graph would give the wrong source and sink.
    ASSERT_EQ(multigraph_connect(third, b, 0, a, 0, nullptr, 0), 0);
    EXPECT_EQ(as_vector(third->sources), V{b});
    EXPECT_EQ(as_vector(third->sinks), V{a});
    // The edge was made through third, yet it goes when a leaves second, since edges hang on the
    // nodes that both graphs share. The node itself stays listed in third.
    multigraph_remove(second, a);
    EXPECT_EQ(as_vector(second->nodes), V{b});
    EXPECT_EQ(as_vector(third->nodes), (V{a, b}));
    EXPECT_EQ(linklist_getsize(third->edges), 0);
    EXPECT_EQ(a->numincoming, 0);
    ASSERT_EQ(multigraph_connect(third, a, 0, b, 0, nullptr, 0), 0);
    EXPECT_EQ(as_vector(third->sources), V{a});
    EXPECT_EQ(as_vector(third->sinks), V{b});

    // After this b is listed only in first and a only in third, so each node is freed by exactly
    // one graph, and second is empty when it is freed.
    for (t_multigraph *g : {second, third}) multigraph_remove(g, b);
    object_free(second);
    object_free(first);  // frees b
    object_free(third);  // frees a
}

// A node's edge lists are made with it, in its record when they are few, and
// resized past it: the ports kept keep their edges, new ports take edges, and the
// node is freed whole (a block freed that the heap did not give is refused with a line
// on stderr; the sanitizer build sees a list lost or freed twice).
TEST(MultiGraph, AResizedNodeKeepsTheEdgesOfItsKeptPorts)
{
    // The port counts at creation, followed by those asked of the resize.
    struct Case {
        long in, out, in2, out2;
    };
    for (const Case c : {Case{1, 1, 3, 2}, Case{2, 2, 1, 1}, Case{3, 3, 2, 1}, Case{1, 1, 1, 4}, Case{0, 2, 2, 0},
                         Case{4, 0, 4, 0}}) {
        SCOPED_TRACE(testing::Message() << c.in << "/" << c.out << " to " << c.in2 << "/" << c.out2);
        testing::internal::CaptureStderr();
        t_multigraph *g = multigraph_new(nullptr, 0);
        // Four ports on each neighbour match the largest count in the cases, so every port of n
        // has a partner port of its own.
        t_multinode *up = multinode_new(0, 4, nullptr, 0), *n = multinode_new(c.in, c.out, nullptr, 0),
                    *down = multinode_new(4, 0, nullptr, 0);
        for (t_multinode *x : {up, n, down}) multigraph_add(g, x);
        // A port outlives the resize when its index is below both counts. Going from 1/1 to 3/2
        // keeps input 0 and output 0, and only such ports are given edges beforehand.
        const long in = std::min(c.in, c.in2), out = std::min(c.out, c.out2);
        for (long i = 0; i < in; ++i) ASSERT_EQ(multigraph_connect(g, up, i, n, i, nullptr, 0), 0);
        for (long o = 0; o < out; ++o) ASSERT_EQ(multigraph_connect(g, n, o, down, o, nullptr, 0), 0);
        multinode_resizeio(n, c.in2, c.out2);
        ASSERT_EQ(n->numinputs, c.in2);
        ASSERT_EQ(n->numoutputs, c.out2);
        for (long i = 0; i < c.in2; ++i) {
            // A kept input must still hold its single edge and a new one must start with an empty
            // list, which is then connected to show that it is usable.
            EXPECT_EQ(linklist_getsize(n->inputs[i]), i < in ? 1 : 0) << "input " << i;
            if (i >= in) EXPECT_EQ(multigraph_connect(g, up, i, n, i, nullptr, 0), 0);
        }
        for (long o = 0; o < c.out2; ++o) {
            EXPECT_EQ(linklist_getsize(n->outputs[o]), o < out ? 1 : 0) << "output " << o;
            if (o >= out) EXPECT_EQ(multigraph_connect(g, n, o, down, o, nullptr, 0), 0);
        }
        // All ports of the resized node carry one edge by now, so 1/1 to 3/2 ends with five.
        EXPECT_EQ(linklist_getsize(g->edges), c.in2 + c.out2);
        multigraph_remove(g, n);
        EXPECT_EQ(linklist_getsize(g->edges), 0);
        EXPECT_EQ(up->numoutgoing + down->numincoming, 0);
        // n was taken out of the graph above, so freeing the graph does not free it a second time.
        object_free(n);
        object_free(g);  // frees up and down
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
}

// A node's edge lists are lists a caller walks as any other, whether the node holds
// them itself (a few ports) or apart (many); freeing one the node holds as an object
// is refused and leaves it whole.
TEST(MultiGraph, EdgeListsAreWalkedAsListsAndRefuseAStrayFree)
{
    for (const long ports : {1L, 3L}) {
        SCOPED_TRACE(testing::Message() << ports << " inputs and outputs each");
        testing::internal::CaptureStderr();
        t_multigraph *g = multigraph_new(nullptr, 0);
        t_multinode *up = multinode_new(0, ports, nullptr, 0), *n = multinode_new(ports, ports, nullptr, 0),
                    *down = multinode_new(ports, 0, nullptr, 0);
        for (t_multinode *x : {up, n, down}) multigraph_add(g, x);
        for (long i = 0; i < ports; ++i) {
            ASSERT_EQ(multigraph_connect(g, up, i, n, i, nullptr, 0), 0);
            ASSERT_EQ(multigraph_connect(g, n, i, down, i, nullptr, 0), 0);
            // Repeats the connection made two lines before. Equal edges are not merged, so each
            // input list of n holds two while each output list of n holds one.
            ASSERT_EQ(multigraph_connect(g, up, i, n, i, nullptr, 0), 0);
        }
        for (long i = 0; i < ports; ++i) {
            ASSERT_EQ(linklist_getsize(n->inputs[i]), 2);
            for (long j = 0; j < 2; ++j) {
                auto *e = static_cast<t_multiedge *>(linklist_getindex(n->inputs[i], j));
                EXPECT_EQ(e->src, up);
                EXPECT_EQ(e->inlet, i);
            }
            EXPECT_EQ(static_cast<t_multiedge *>(linklist_getindex(n->outputs[i], 0))->dst, down);
        }
        // Checked with one port only, the case in which the node holds the lists itself. The free
        // must return an error, and the list must still count both edges.
        if (ports == 1) {
            EXPECT_NE(object_free(n->inputs[0]), RUV_ERR_NONE);
            EXPECT_EQ(linklist_getsize(n->inputs[0]), 2);
        }
        multigraph_remove(g, n);
        EXPECT_EQ(up->numoutgoing + down->numincoming, 0);
        EXPECT_EQ(linklist_getsize(g->edges), 0);
        object_free(n);
        object_free(g);
        // The text is dropped unread, but the capture has to be closed, because GoogleTest allows
        // one stderr capture at a time and the next round starts another.
        testing::internal::GetCapturedStderr();
    }
}

struct Visits {
    std::mutex lock;
    std::vector<t_multinode *> order;
};

void visit(t_sysparallel_worker *, t_multinode *node, void *userdata)
{
    // The scheduler's workers call this from several threads, so the vector is filled under the
    // lock. The order recorded is that in which the visits took the lock.
    auto *v = static_cast<Visits *>(userdata);
    std::lock_guard<std::mutex> hold(v->lock);
    v->order.push_back(node);
}

TEST(MultiGraph, TheSchedulerRunsAChainStrictlyInOrderOnTwoWorkers)
{
    t_multigraph *g = multigraph_new(nullptr, 0);
    t_multinode *a = multinode_new(1, 1, nullptr, 0), *b = multinode_new(1, 1, nullptr, 0),
                *c = multinode_new(1, 1, nullptr, 0);
    for (t_multinode *n : {a, b, c}) multigraph_add(g, n);
    multigraph_connect(g, a, 0, b, 0, nullptr, 0);
    multigraph_connect(g, b, 0, c, 0, nullptr, 0);
    t_multigraph_scheduler *s = multigraph_scheduler_new(g);
    Visits v;
    t_multigraph_parallel_iterator *it = multigraph_parallel_iterator_new(s, &v, visit, 2, 0);
    for (int run = 0; run < 20; ++run) {
        // visit only appends, so without this the second run would compare six nodes with three.
        v.order.clear();
        ASSERT_EQ(multigraph_parallel_iterator_execute(it), 0);
        EXPECT_EQ(v.order, (std::vector<t_multinode *>{a, b, c})) << run;
        // Both workers came back: the run ended for each with no node.
        EXPECT_EQ(multigraph_scheduler_acquire(s), nullptr);
        multigraph_scheduler_complete(s);
    }
    // Released in the reverse order of creation: the iterator was made from the scheduler, and the
    // scheduler from the graph.
    multigraph_parallel_iterator_free(it);
    object_free(s);
    object_free(g);
}

TEST(MultiGraph, AWideGraphVisitsEveryNodeOnceAfterItsPredecessors)
{
    t_multigraph *g = multigraph_new(nullptr, 0);
    std::vector<t_multinode *> layer1, layer2;
    t_multinode *root = multinode_new(0, 1, nullptr, 0), *sink = multinode_new(1, 0, nullptr, 0);
    // Root and sink are added before the middle nodes, so visiting in list order would reach the
    // sink second, long before the nodes it depends on.
    multigraph_add(g, root);
    multigraph_add(g, sink);
    for (int i = 0; i < 16; ++i) {
        t_multinode *n = multinode_new(1, 1, nullptr, 0);
        multigraph_add(g, n);
        // The root's one output feeds all 16 middle nodes and the sink's one input gathers them,
        // so the sink may start only after the last of 16 predecessors.
        multigraph_connect(g, root, 0, n, 0, nullptr, 0);
        multigraph_connect(g, n, 0, sink, 0, nullptr, 0);
    }
    t_multigraph_scheduler *s = multigraph_scheduler_new(g);
    Visits v;
    t_multigraph_parallel_iterator *it = multigraph_parallel_iterator_new(s, &v, visit, 4, 0);
    ASSERT_EQ(multigraph_parallel_iterator_execute(it), 0);
    // One root, 16 middle nodes and one sink make 18. The test stops here on any other count, so
    // front and back are not called on an empty vector.
    ASSERT_EQ(v.order.size(), 18u);
    EXPECT_EQ(v.order.front(), root);
    EXPECT_EQ(v.order.back(), sink);
    // The middle nodes may come in any order, so they are checked as a set: 18 visits to 18
    // different nodes mean that none was visited twice.
    EXPECT_EQ(std::set<t_multinode *>(v.order.begin(), v.order.end()).size(), 18u);
    multigraph_parallel_iterator_free(it);
    object_free(s);
    object_free(g);
}

}  // namespace
