// Queue elements and the low-priority queue: coalescing, ordering (front, unset,
// free), the pass's throttle and what is left to the next pass, the disable switch,
// the purge of a freed owner's elements, and that no callback runs while the queue
// mutex is held. Passes are run directly with sched_dequeue on the main thread, so
// the counts do not depend on the event loop's timing.
#include "ruv/qelem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "console_capture.h"
#include "ruv/class.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/systhread.h"
#include "test_atoms.h"

namespace {

using ruvtest::as_method;

// Runs passes until the queue is empty (bounded, so that a fault cannot hang the test).
void drain()
{
    for (int i = 0; i < 1000 && sched_queuecount() > 0; ++i) sched_dequeue();
}

// What each callback saw: its tag and the number of the pass it ran in.
struct Run {
    int tag;
    int pass;
};
std::vector<Run> g_runs;
int g_pass = 0;

void pass()
{
    ++g_pass;
    sched_dequeue();
}

struct Tagged {
    int tag;
    qelem *q;
};

void record_run(Tagged *t)
{
    g_runs.push_back({t->tag, g_pass});
}

std::vector<int> tags()
{
    std::vector<int> out;
    for (const Run &r : g_runs) out.push_back(r.tag);
    return out;
}

class QueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        drain();
        g_runs.clear();
        g_pass = 0;
        sched_setqueuethrottle(QELEM_DEFAULT_THROTTLE, nullptr);
    }
    void TearDown() override
    {
        for (Tagged &t : items_) qelem_free(t.q);
        drain();
        sched_setqueuethrottle(QELEM_DEFAULT_THROTTLE, nullptr);
    }

    // n elements tagged 0 .. n-1 (not queued).
    void make(int n)
    {
        items_.resize((size_t)n);
        for (int i = 0; i < n; ++i) {
            items_[(size_t)i].tag = i;
            items_[(size_t)i].q = qelem_new(&items_[(size_t)i], as_method(record_run));
        }
    }
    qelem *q(int i) { return items_[(size_t)i].q; }

    std::vector<Tagged> items_;
};

TEST_F(QueueTest, SettingAQueuedElementAgainCoalescesIntoOneCall)
{
    make(1);
    qelem_set(q(0));
    qelem_set(q(0));
    qelem_set(q(0));
    EXPECT_EQ(sched_queuecount(), 1);
    pass();
    EXPECT_EQ(tags(), (std::vector<int>{0}));
    pass();
    EXPECT_EQ(g_runs.size(), 1u);
}

TEST_F(QueueTest, FrontMovesAQueuedElementToTheHeadAndKeepsTheTail)
{
    make(5);
    for (int i = 0; i < 3; ++i) qelem_set(q(i));
    qelem_front(q(2));  // third, and last
    qelem_set(q(3));    // appended after the old tail's move: the tail must be right
    qelem_front(q(4));  // not queued yet: goes to the head
    pass();
    EXPECT_EQ(tags(), (std::vector<int>{4, 2, 0, 1, 3}));
}

TEST_F(QueueTest, UnsetAndFreeTakeElementsOutWhereverTheyStand)
{
    make(4);
    for (int i = 0; i < 4; ++i) qelem_set(q(i));
    qelem_unset(q(3));  // last: the tail moves back
    qelem_unset(q(0));  // first
    qelem_free(q(1));
    items_[1].q = nullptr;
    qelem_set(q(3));
    EXPECT_EQ(qelem_isset(q(0)), 0);
    EXPECT_EQ(qelem_isset(q(3)), 1);
    pass();
    EXPECT_EQ(tags(), (std::vector<int>{2, 3}));
}

TEST_F(QueueTest, APassRunsAtMostTheThrottleAndLeavesTheRestForTheNext)
{
    struct Case {
        int elements;
        int64_t throttle;
        std::vector<size_t> after_each_pass;
    };
    const Case cases[] = {
        {101, 100, {100, 101}},
        {250, 100, {100, 200, 250}},
        {7, 3, {3, 6, 7}},
        {5, 0, {0, 0}},  // a throttle of 0 or less runs nothing
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.elements) + " elements, throttle " + std::to_string(c.throttle));
        for (Tagged &t : items_) qelem_free(t.q);
        items_.clear();
        g_runs.clear();
        make(c.elements);
        sched_setqueuethrottle(c.throttle, nullptr);
        for (int i = 0; i < c.elements; ++i) qelem_set(q(i));
        for (size_t expected : c.after_each_pass) {
            pass();
            EXPECT_EQ(g_runs.size(), expected);
        }
        sched_setqueuethrottle(QELEM_DEFAULT_THROTTLE, nullptr);
        drain();
        // Order is kept across passes.
        std::vector<int> expected((size_t)c.elements);
        for (int i = 0; i < c.elements; ++i) expected[(size_t)i] = i;
        EXPECT_EQ(tags(), expected);
    }
}

TEST_F(QueueTest, ThrottleSetterReportsTheOldValueAndMinusOneOnlyReads)
{
    int64_t old = 0;
    EXPECT_EQ(sched_setqueuethrottle(40, &old), QELEM_DEFAULT_THROTTLE);
    EXPECT_EQ(old, QELEM_DEFAULT_THROTTLE);
    EXPECT_EQ(sched_setqueuethrottle(-1, &old), 40);
    EXPECT_EQ(sched_setqueuethrottle(-1, nullptr), 40);
}

struct SelfSetting {
    qelem *q;
    int runs;
};

void set_self_again(SelfSetting *s)
{
    ++s->runs;
    if (s->runs < 10) qelem_set(s->q);
}

TEST_F(QueueTest, AnElementThatSetsItselfAgainRunsOncePerPass)
{
    SelfSetting s{nullptr, 0};
    s.q = qelem_new(&s, as_method(set_self_again));
    make(2);
    qelem_set(s.q);
    qelem_set(q(0));
    qelem_set(q(1));
    pass();
    EXPECT_EQ(s.runs, 1);
    EXPECT_EQ(g_runs.size(), 2u);
    pass();
    EXPECT_EQ(s.runs, 2);
    qelem_free(s.q);
}

TEST_F(QueueTest, DisabledQueueRunsNothingUntilEnabled)
{
    make(2);
    qelem_set(q(0));
    qelem_set(q(1));
    int token = 0;
    EXPECT_EQ(sched_disablequeue(&token), nullptr);
    pass();
    EXPECT_TRUE(g_runs.empty());
    EXPECT_EQ(sched_disablequeue(nullptr), &token);
    pass();
    EXPECT_EQ(tags(), (std::vector<int>{0, 1}));
}

short g_inqueue_seen = -1;
void note_inqueue(void *)
{
    g_inqueue_seen = sched_isinqueue();
}

TEST_F(QueueTest, IsInQueueOnlyWhileThePassRuns)
{
    qelem *e = qelem_new(nullptr, as_method(note_inqueue));
    qelem_set(e);
    EXPECT_EQ(sched_isinqueue(), 0);
    pass();
    EXPECT_EQ(g_inqueue_seen, 1);
    EXPECT_EQ(sched_isinqueue(), 0);
    qelem_free(e);
}

TEST_F(QueueTest, IdleDequeueAnswersWhetherFewerThanTenWait)
{
    make(10);
    for (int i = 0; i < 9; ++i) qelem_set(q(i));
    EXPECT_EQ(sched_idledequeue(), 1);
    qelem_set(q(9));
    EXPECT_EQ(sched_idledequeue(), 0);
    EXPECT_TRUE(g_runs.empty()) << "the idle pass runs nothing";
}

TEST_F(QueueTest, PrintQueuePostsEachQueuedElementWithItsNumber)
{
    make(2);
    qelem_set(q(1));
    qelem_set(q(0));
    ConsoleCapture cap;
    sched_printqueue();
    auto line = [](long n, const void *p) {
        char b[64];
        std::snprintf(b, sizeof b, "%ld: %lx", n, static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)));
        return std::string(b);
    };
    EXPECT_EQ(cap.texts(), (std::vector<std::string>{line(1, q(1)), line(2, q(0))}));
}

TEST_F(QueueTest, NullElementsAndFunctionsAreRefusedQuietly)
{
    EXPECT_EQ(qelem_new(nullptr, nullptr), nullptr);
    qelem_set(nullptr);
    qelem_front(nullptr);
    qelem_unset(nullptr);
    qelem_free(nullptr);
    EXPECT_EQ(qelem_isset(nullptr), 0);
}

TEST_F(QueueTest, IdleFormsActOnTheLowPriorityQueue)
{
    make(2);
    qelem_idleset(q(0));
    qelem_idlefront(q(1));
    pass();
    EXPECT_EQ(tags(), (std::vector<int>{1, 0}));
}

TEST_F(QueueTest, OwnerSetterIsPublishedByName)
{
    make(1);
    EXPECT_EQ(gensym("qelem_setowner")->thing, reinterpret_cast<void *>(&qelem_setowner));
}

// ---- purge and locks ------------------------------------------------------------

struct Owner {
    object ob;
};

ruvclass *owner_class()
{
    static ruvclass *c = class_new("qelem_test_owner", nullptr, nullptr, sizeof(Owner), nullptr, 0);
    return c;
}

TEST_F(QueueTest, FreeingThePurgeOwnerRemovesItsPendingElements)
{
    make(3);
    auto *a = static_cast<object *>(object_alloc(owner_class()));
    auto *b = static_cast<object *>(object_alloc(owner_class()));
    qelem_setowner(q(0), a);
    qelem_setowner(q(1), b);
    qelem_setowner(q(2), a);
    for (int i = 0; i < 3; ++i) qelem_set(q(i));
    EXPECT_NE(object_obex_flags_get(a) & OBEX_FLAG_QUEUEPURGE, 0);
    object_free(a);
    EXPECT_EQ(qelem_isset(q(0)), 0);
    EXPECT_EQ(qelem_isset(q(2)), 0);
    pass();
    EXPECT_EQ(tags(), (std::vector<int>{1}));
    object_free(b);
}

// Answers whether another thread got the queue mutex within two seconds. Called
// from inside a callback, it fails when the pass holds the mutex around callbacks.
bool other_thread_gets_queue_lock()
{
    auto done = std::async(std::launch::async, [] {
        qelem_critical_enter();
        qelem_critical_exit();
    });
    return done.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
}

bool g_lock_free_in_callback = false;
void probe_lock(void *)
{
    g_lock_free_in_callback = other_thread_gets_queue_lock();
}

TEST_F(QueueTest, NoCallbackRunsWhileTheQueueMutexIsHeld)
{
    qelem *e = qelem_new(nullptr, as_method(probe_lock));
    qelem_set(e);
    pass();
    EXPECT_TRUE(g_lock_free_in_callback);
    qelem_free(e);
}

TEST_F(QueueTest, ElementsSetFromAnotherThreadRunOnTheMainThreadInOrder)
{
    make(50);
    std::thread producer([this] {
        for (int i = 0; i < 50; ++i) qelem_set(q(i));
    });
    producer.join();
    EXPECT_EQ(systhread_ismainthread(), 1);
    pass();
    std::vector<int> expected(50);
    for (int i = 0; i < 50; ++i) expected[(size_t)i] = i;
    EXPECT_EQ(tags(), expected);
}

// Setting an element that is still queued costs no lock, so a value written before a
// set must still reach a run that starts after it: the last value a producer writes
// is always the one the last run reads, however its sets meet the passes.
TEST_F(QueueTest, TheLastValueWrittenBeforeASetIsSeenByARunAfterIt)
{
    struct Latest {
        std::atomic<int> written{0};
        int seen = -1;
        qelem *q = nullptr;
    } latest;
    latest.q = qelem_new(&latest,
                         as_method(+[](Latest *l) { l->seen = l->written.load(std::memory_order_relaxed); }));
    constexpr int kLast = 20000;
    std::atomic<bool> done{false};
    std::thread producer([&] {
        for (int i = 1; i <= kLast; ++i) {
            latest.written.store(i, std::memory_order_relaxed);
            qelem_set(latest.q);
        }
        done.store(true, std::memory_order_release);
    });
    while (!done.load(std::memory_order_acquire)) sched_dequeue();
    producer.join();
    drain();
    EXPECT_EQ(latest.seen, kLast);
    EXPECT_EQ(qelem_isset(latest.q), 0);
    qelem_free(latest.q);
}

}  // namespace
