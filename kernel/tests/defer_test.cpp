// Deferred, scheduled and spawned calls and the schedule queue over the lock-free
// queue: where and when each runs, with which atoms, what freeing the receiver
// removes, and the lock-free queue's own bounds and order. Queue passes run with
// sched_dequeue and scheduler polls with sched_takepoll at times the test chooses.
#include "ruv/defer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "console_capture.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/eventcontext.h"
#include "ruv/lockfreequeue.h"
#include "ruv/mainthread.h"
#include "ruv/object.h"
#include "ruv/qelem.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "ruv/systhread.h"
#include "test_atoms.h"

namespace {

using ruvtest::as_method;

// A call may queue another while it runs, as a spawned task that answers 0 does, so passes repeat
// until the queue is empty. The limit of 1000 keeps a task that queues itself forever from hanging
// the test. The redraw queue gets one pass at the end.
void drain_queues()
{
    for (int i = 0; i < 1000 && sched_queuecount() > 0; ++i) sched_dequeue();
    sysqelem_dequeue();
}

// Polls the global scheduler as if the timer's clock read `t`.
void poll_at(double t)
{
    sched_takepoll(1, &t);
}

// The scheduler's own time in milliseconds. Tests read it once as a base and give their polls as
// offsets from it, since it goes on from whatever earlier tests polled.
double logical_now()
{
    double t = 0;
    clock_getftime(&t);
    return t;
}

// Fires every clock due within the next ten seconds of logical time.
void fire_pending()
{
    poll_at(logical_now() + 10000.0);
}

struct Call {
    // Used only for comparison and never followed, so it may outlive the object.
    void *receiver;
    std::string selector;
    std::vector<long> values;  // integer atoms
    bool main_thread;
    double time;
};
// Has no lock: the recorded calls run in queue passes and polls that the tests make on the main
// thread.
std::vector<Call> g_calls;

// Copies what it is given while the call is running, so the record does not depend on how long the
// atom list lives. A null selector is recorded as an empty name.
void record_call(void *receiver, symbol *selector, long argc, atom *argv)
{
    Call c{receiver, selector ? selector->name : "", {}, systhread_ismainthread() != 0, logical_now()};
    for (long i = 0; i < argc; ++i) c.values.push_back((long)atom_getlong(argv + i));
    g_calls.push_back(c);
}

std::vector<atom> longs(std::initializer_list<long> values)
{
    std::vector<atom> out;
    for (long v : values) {
        atom a;
        atom_setlong(&a, v);
        out.push_back(a);
    }
    return out;
}

struct Receiver {
    object ob;
};

ruvclass *receiver_class()
{
    // Built on first use and shared by all tests. It is never registered, because new_receiver
    // allocates from the class pointer and needs no lookup by name.
    static ruvclass *c = class_new("defer_test_receiver", nullptr, nullptr, sizeof(Receiver), nullptr, 0);
    return c;
}

object *new_receiver()
{
    return static_cast<object *>(object_alloc(receiver_class()));
}

class DeferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The queues belong to the whole process. They are drained before the list is cleared,
        // since draining runs leftover calls and these may add to it.
        drain_queues();
        g_calls.clear();
    }
    void TearDown() override { drain_queues(); }
};

// ---- defer ------------------------------------------------------------------------

TEST_F(DeferTest, DeferOnTheMainThreadCallsAtOnce)
{
    object *r = new_receiver();
    auto av = longs({1, 2});
    // The call has been made by the time defer returns, so there is no record to give back and the
    // result is null.
    EXPECT_EQ(defer(r, as_method(record_call), gensym("go"), 2, av.data()), nullptr);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].receiver, r);
    EXPECT_EQ(g_calls[0].selector, "go");
    EXPECT_EQ(g_calls[0].values, (std::vector<long>{1, 2}));
    EXPECT_EQ(sched_queuecount(), 0);
    object_free(r);
}

TEST_F(DeferTest, DeferFromAnotherThreadRunsLaterOnTheMainThreadWithTheAtomsOfTheCall)
{
    object *r = new_receiver();
    std::thread other([r] {
        // The list dies with the thread's function, long before the call runs, so the call must
        // own a copy. The 100 written afterwards would show up in place of the 7 if it did not.
        auto av = longs({7, 8, 9});
        void *record = defer(r, as_method(record_call), gensym("later"), 3, av.data());
        EXPECT_NE(record, nullptr);
        atom_setlong(&av[0], 100);  // the caller goes on with its own atoms
    });
    // Once the thread has ended, the call is certainly queued, and the empty list shows that it
    // did not run on that thread.
    other.join();
    EXPECT_TRUE(g_calls.empty());
    sched_dequeue();
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_TRUE(g_calls[0].main_thread);
    EXPECT_EQ(g_calls[0].values, (std::vector<long>{7, 8, 9}));
    object_free(r);
}

TEST_F(DeferTest, DeferLowAlwaysQueuesAndDeferFrontGoesFirst)
{
    object *r = new_receiver();
    auto one = longs({1});
    auto two = longs({2});
    EXPECT_NE(defer_low(r, as_method(record_call), gensym("low"), 1, one.data()), nullptr);
    // Queued second but run first: the order of the two calls is the reverse of the order in which
    // they were queued, and a single pass runs both.
    EXPECT_NE(defer_front(r, as_method(record_call), gensym("front"), 1, two.data()), nullptr);
    EXPECT_TRUE(g_calls.empty()) << "defer_low queues also on the main thread";
    sched_dequeue();
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].selector, "front");
    EXPECT_EQ(g_calls[1].selector, "low");
    object_free(r);
}

TEST_F(DeferTest, DeferSysLowRunsInTheRedrawPass)
{
    object *r = new_receiver();
    auto av = longs({5});
    defer_sys_low(r, as_method(record_call), gensym("redraw"), 1, av.data());
    // This pass must leave the call alone. Only sysqelem_dequeue runs the queue that defer_sys_low
    // uses.
    sched_dequeue();
    EXPECT_TRUE(g_calls.empty()) << "not in the low-priority queue";
    sysqelem_dequeue();
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].values, (std::vector<long>{5}));
    object_free(r);
}

TEST_F(DeferTest, ANullReceiverIsAlwaysCalled)
{
    // Without a receiver there is no object whose freeing could remove the call, and the function
    // gets the null as it is.
    defer_low(nullptr, as_method(record_call), gensym("none"), 0, nullptr);
    sched_dequeue();
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].receiver, nullptr);
}

// Freeing the receiver removes its pending calls of every kind; under the address
// sanitizer a call that survived would also be caught touching freed memory.
TEST_F(DeferTest, FreeingTheReceiverRemovesEveryPendingDeferredCall)
{
    struct Case {
        const char *name;
        // The deferring functions share this signature, so one loop covers them. The third row
        // differs from the first only in its selector, idlepriority.
        void *(*call)(void *, method, symbol *, long, atom *);
        const char *selector;
    };
    const Case cases[] = {
        {"defer_low", defer_low, "plain"},
        {"defer_front", defer_front, "plain"},
        {"defer_low idle", defer_low, "idlepriority"},
        {"defer_sys_low", defer_sys_low, "plain"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        g_calls.clear();
        object *gone = new_receiver();
        // The second receiver gets the same call in the same queue. Its call has to survive, which
        // shows that freeing the first one does not simply empty the queue.
        object *kept = new_receiver();
        auto av = longs({1});
        void *pending = c.call(gone, as_method(record_call), gensym(c.selector), 1, av.data());
        c.call(kept, as_method(record_call), gensym(c.selector), 1, av.data());
        // Checks that the record is a live object before the free, so that finding it dead
        // afterwards means something.
        ASSERT_FALSE(object_isnogood(pending));
        object_free(gone);
        // Removed at once: a later check of the receiver could not tell a new object
        // made at the freed one's address from the freed one.
        EXPECT_TRUE(object_isnogood(pending)) << "the pending call was freed with its receiver";
        drain_queues();
        ASSERT_EQ(g_calls.size(), 1u);
        EXPECT_EQ(g_calls[0].receiver, kept);
        object_free(kept);
    }
}

TEST_F(DeferTest, TooManyAtomsOrAMissingListIsRefusedWithAConsoleError)
{
    ConsoleCapture cap;
    EXPECT_EQ(defer_low(nullptr, as_method(record_call), gensym("x"), 3, nullptr), nullptr);
    // One atom over the limit, 32768, with a valid list, so the count alone is the reason for
    // refusing. The call before it has a permitted count but no list.
    std::vector<atom> many(DEFER_MAXATOMS + 1);
    EXPECT_EQ(defer_low(nullptr, as_method(record_call), gensym("x"), (long)many.size(), many.data()),
              nullptr);
    EXPECT_EQ(cap.texts(1), (std::vector<std::string>{"defer_low: 3 atoms but no atom list",
                                                      "defer_low: 32768 atoms is more than 32767"}));
    // A refused call must leave nothing behind in the queue, not even an empty record.
    EXPECT_EQ(sched_queuecount(), 0);
}

object *g_source_seen = nullptr;
long g_type_seen = -1;
// Saves the fields and not the context pointer, because the context belongs to the running call. A
// type of -1 means that there was none.
void note_context(void *, symbol *, long, atom *)
{
    eventcontext *ctx = eventcontext_get();
    g_source_seen = ctx ? ctx->source : nullptr;
    g_type_seen = ctx ? ctx->type : -1;
}

TEST_F(DeferTest, ADeferredCallRunsInAQueueContextWhoseSourceIsTheReceiver)
{
    object *r = new_receiver();
    defer_low(r, as_method(note_context), gensym("ctx"), 0, nullptr);
    sched_dequeue();
    // The type tells the two queues apart, while the source is the receiver in both.
    EXPECT_EQ(g_type_seen, EVENTCONTEXT_CLASS_QUEUE);
    EXPECT_EQ(g_source_seen, r);
    defer_sys_low(r, as_method(note_context), gensym("ctx"), 0, nullptr);
    sysqelem_dequeue();
    EXPECT_EQ(g_type_seen, EVENTCONTEXT_CLASS_SYSQUEUE);
    EXPECT_EQ(g_source_seen, r);
    object_free(r);
}

// ---- scheduled calls -------------------------------------------------------------------

TEST_F(DeferTest, ScheduleRunsAtItsLogicalTimeWithTheAtomsCopiedAtTheCall)
{
    object *r = new_receiver();
    const double base = logical_now();
    auto av = longs({3, 4});
    EXPECT_EQ(schedulef(r, as_method(record_call), base + 500.0, gensym("at"), 2, av.data()), 0);
    // Changed after scheduling and before the clock fires, so a 99 in the record would mean that
    // the atoms were read too late.
    atom_setlong(&av[0], 99);
    poll_at(base + 400.0);
    EXPECT_TRUE(g_calls.empty());
    // The poll comes 20 ms after the due time. The recorded time must lie within 10 ms of base +
    // 500, so the poll's own 520 would fail the check below.
    poll_at(base + 520.0);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].values, (std::vector<long>{3, 4}));
    // Less late than the slop, it runs at its own logical time, not at the poll's.
    EXPECT_NEAR(g_calls[0].time, base + 500.0, 10.0);
    object_free(r);
}

TEST_F(DeferTest, ScheduleForATimeAlreadyPastRunsAtTheNextPoll)
{
    const double base = logical_now();
    // The time lies a second before the base. It is neither refused nor dropped but counts as due,
    // so the first poll afterwards runs it.
    schedule(nullptr, as_method(record_call), (long)base - 1000, gensym("past"), 0, nullptr);
    poll_at(base + 100.0);
    ASSERT_EQ(g_calls.size(), 1u);
}

TEST_F(DeferTest, ScheduleDelayFormsRunAfterTheirDelay)
{
    const double base = logical_now();
    schedule_delay(nullptr, as_method(record_call), 300, gensym("int"), 0, nullptr);
    schedule_fdelay(nullptr, as_method(record_call), 100.5, gensym("float"), 0, nullptr);
    schedule_delay(nullptr, as_method(record_call), -5, gensym("negative"), 0, nullptr);
    // By 200 ms the delays of 100.5 and -5 have run out and the 300 has not. The two run in order
    // of their due times, not in the order they were scheduled, so the negative one comes first.
    poll_at(base + 200.0);
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].selector, "negative");
    EXPECT_EQ(g_calls[1].selector, "float");
    poll_at(base + 400.0);
    ASSERT_EQ(g_calls.size(), 3u);
    EXPECT_EQ(g_calls[2].selector, "int");
}

TEST_F(DeferTest, ScheduleDeferHandsTheCallToDeferWhenTheClockFires)
{
    object *r = new_receiver();
    const double base = logical_now();
    schedule_defer(r, as_method(record_call), 10, gensym("main"), 0, nullptr);
    // The poll runs on the main thread here, so defer runs the call at once.
    poll_at(base + 200.0);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_TRUE(g_calls[0].main_thread);
    object_free(r);
}

TEST_F(DeferTest, FreeingTheReceiverRemovesItsScheduledCalls)
{
    object *gone = new_receiver();
    object *kept = new_receiver();
    schedule_delay(gone, as_method(record_call), 5, gensym("gone"), 0, nullptr);
    // The deferring form is included because its call passes through two places, first a clock and
    // then perhaps the queue.
    schedule_fdefer(gone, as_method(record_call), 5, gensym("gone"), 0, nullptr);
    schedule_delay(kept, as_method(record_call), 5, gensym("kept"), 0, nullptr);
    object_free(gone);
    // Clocks first, then queues: a call that survived the free may be put into a queue by its
    // clock and would only show up in the drain.
    fire_pending();
    drain_queues();
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].selector, "kept");
    object_free(kept);
}

// ---- the schedule queue -----------------------------------------------------------------

std::vector<intptr_t> g_values;
// The values are plain integers carried in the pointer, so they are turned back and never
// followed.
void take_value(void *, void *value)
{
    g_values.push_back(reinterpret_cast<intptr_t>(value));
}

TEST_F(DeferTest, ScheduleQueueAcceptsThirtyTwoValuesBeforeItsClockFires)
{
    g_values.clear();
    schedulequeue *sq = schedule_queue_new(nullptr, as_method(take_value));
    ASSERT_NE(sq, nullptr);
    int accepted = 0, refused = 0;
    // The conditional picks which counter goes up. No poll runs during the loop, so nothing leaves
    // the queue: 1 to 32 fill it and 33 to 40 are refused, which the values checked below confirm.
    for (intptr_t i = 1; i <= 40; ++i)
        (schedule_queue(sq, reinterpret_cast<void *>(i)) == 0 ? accepted : refused)++;
    EXPECT_EQ(accepted, 32);
    EXPECT_EQ(refused, 8);
    fire_pending();
    ASSERT_EQ(g_values.size(), 32u);
    for (intptr_t i = 0; i < 32; ++i) EXPECT_EQ(g_values[(size_t)i], i + 1);
    EXPECT_EQ(schedule_queue(sq, reinterpret_cast<void *>(41)), 0) << "room again once drained";
    // The 41 is still waiting, as no poll has run since it was queued, so only the free itself can
    // deliver it.
    schedule_queue_free(sq);
    EXPECT_EQ(g_values.back(), 41) << "freeing runs what is left";
}

TEST_F(DeferTest, ScheduleQueueCarriesValuesFromAProducerThreadInOrder)
{
    g_values.clear();
    schedulequeue *sq = schedule_queue_new(nullptr, as_method(take_value));
    constexpr intptr_t kValues = 5000;
    // With 5000 values and room for 32, the producer is bound to be refused at times. It tries the
    // same value again until it is taken, which keeps the order.
    std::thread producer([&] {
        for (intptr_t i = 1; i <= kValues; ++i)
            while (schedule_queue(sq, reinterpret_cast<void *>(i)) != 0) std::this_thread::yield();
    });
    // The polling has to go on while the producer runs. Joining first would hang, since the
    // producer waits for room that only a poll can make. The deadline ends the loop if a value is
    // lost and the count is never reached.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((g_values.size() < (size_t)kValues) && std::chrono::steady_clock::now() < deadline) fire_pending();
    producer.join();
    ASSERT_EQ(g_values.size(), (size_t)kValues);
    for (intptr_t i = 0; i < kValues; ++i) ASSERT_EQ(g_values[(size_t)i], i + 1);
    schedule_queue_free(sq);
}

// ---- spawned tasks ----------------------------------------------------------------------

struct TaskLog {
    std::vector<int64_t> answers;  // what the task answers, run by run
    int runs = 0;
    void *freed_record = nullptr;
    std::vector<long> freed_atoms;
};
TaskLog g_task;

// Gives the prepared answers run by run. As the tests below show, 0 queues the task again, a
// positive answer is a wait in milliseconds and -1 ends it. Beyond the list it answers -1, so a
// task cannot run on forever.
int64_t task_fn(void *, symbol *, long, atom *)
{
    int64_t answer = g_task.runs < (int)g_task.answers.size() ? g_task.answers[(size_t)g_task.runs] : -1;
    ++g_task.runs;
    return answer;
}

// Notes which record was freed and copies its atoms while they are still valid. The pointer is
// kept for comparison only.
void task_free(void *record, symbol *, long argc, atom *argv)
{
    g_task.freed_record = record;
    for (long i = 0; i < argc; ++i) g_task.freed_atoms.push_back((long)atom_getlong(argv + i));
}

TEST_F(DeferTest, ASpawnedTaskRunsAgainByWhatItAnswersAndIsFreedWithItsRecord)
{
    g_task = TaskLog{};
    g_task.answers = {0, 500, -1};
    auto av = longs({11});
    void *record =
        spawn_new(nullptr, as_method(task_fn), as_method(task_free), gensym("task"), 1, av.data(), 0);
    ASSERT_NE(record, nullptr);
    sched_dequeue();
    EXPECT_EQ(g_task.runs, 1);
    sched_dequeue();  // answered 0: queued again at once
    EXPECT_EQ(g_task.runs, 2);
    sched_dequeue();  // answered 500: waits for its clock
    EXPECT_EQ(g_task.runs, 2);
    // Read after the task answered 500, so the wait runs from about here: the poll at 200 is too
    // early and the one at 1000 is past it.
    const double base = logical_now();
    poll_at(base + 200.0);
    sched_dequeue();
    EXPECT_EQ(g_task.runs, 2) << "not before its 500 ms";
    poll_at(base + 1000.0);
    // The clock only puts the task back into the queue. It takes this pass to run it, and since it
    // answers -1 the same pass also frees it.
    sched_dequeue();
    EXPECT_EQ(g_task.runs, 3);
    EXPECT_EQ(g_task.freed_record, record) << "answered -1: freed, the free function gets the record";
    EXPECT_EQ(g_task.freed_atoms, (std::vector<long>{11}));
}

TEST_F(DeferTest, AKilledTaskIsFreedAtItsNextRunWithoutRunning)
{
    g_task = TaskLog{};
    g_task.answers = {0, 0, 0};
    void *record =
        spawn_new(nullptr, as_method(task_fn), as_method(task_free), gensym("task"), 0, nullptr, 1);
    // The first run answers 0, so the task is back in the queue when it is killed. It is freed by
    // the next pass, and the run count staying at 1 shows that the function was not called again.
    sched_dequeue();
    spawn_kill(record);
    spawn_kill(nullptr);
    sched_dequeue();
    EXPECT_EQ(g_task.runs, 1);
    EXPECT_EQ(g_task.freed_record, record);
}

TEST_F(DeferTest, FreeingTheReceiverRemovesItsSpawnedTaskWhereverItWaits)
{
    struct Case {
        const char *name;
        std::vector<int64_t> answers;
        // This brings the task to the place named in the row: with no run it is still in the
        // queue, and after one run that answered 50 it waits for its clock.
        int runs_before_free;
    };
    const Case cases[] = {
        {"waiting in the queue", {0}, 0},
        {"waiting for its clock", {50}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        g_task = TaskLog{};
        g_task.answers = c.answers;
        object *r = new_receiver();
        void *record = spawn_new(r, as_method(task_fn), as_method(task_free), gensym("task"), 0, nullptr, 0);
        for (int i = 0; i < c.runs_before_free; ++i) sched_dequeue();
        object_free(r);
        EXPECT_EQ(g_task.freed_record, record) << "freed with its receiver";
        // Firing the clocks and then draining the queues gives a surviving task the chance to run
        // from either place, which would raise the count.
        fire_pending();
        drain_queues();
        EXPECT_EQ(g_task.runs, c.runs_before_free);
    }
}

// ---- the lock-free queue ----------------------------------------------------------------

TEST(LockFreeQueue, SizesAreRoundedUpToPowersOfTwo)
{
    struct Case {
        long capacity, elementsize;
        int64_t want_capacity, want_size;
    };
    // Sizes that are already powers of two stay as they are. Others go up, as 20 to 32 and 3 to 4.
    // The capacities 0 and 1 give 32, and element sizes of 0 and -4 give 8.
    const Case cases[] = {{20, 3, 32, 4}, {0, 0, 32, 8}, {1, -4, 32, 8}, {2, 1, 2, 1}, {100, 16, 128, 16}};
    for (const Case &c : cases) {
        lockfreequeue *q = lockfreequeue_new(c.capacity, c.elementsize);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->capacity, c.want_capacity);
        EXPECT_EQ(q->elementsize, c.want_size);
        EXPECT_EQ(q->twicecapacity, 2 * c.want_capacity);
        lockfreequeue_free(q);
    }
}

TEST(LockFreeQueue, FullAndEmptyAreReported)
{
    lockfreequeue *q = lockfreequeue_new(32, 8);
    int64_t v = 0;
    EXPECT_EQ(lockfreequeue_pop(q, &v), LOCKFREEQUEUE_EMPTY);
    // All 32 slots can be filled, with none held back to tell full from empty. Each push copies
    // the element, so the loop can pass the address of its own counter.
    for (int64_t i = 0; i < 32; ++i) ASSERT_EQ(lockfreequeue_push(q, &i), LOCKFREEQUEUE_OK);
    int64_t extra = 32;
    EXPECT_EQ(lockfreequeue_push(q, &extra), LOCKFREEQUEUE_FULL);
    EXPECT_EQ(lockfreequeue_pop(q, &v), LOCKFREEQUEUE_OK);
    EXPECT_EQ(v, 0);
    // One pop makes room for exactly one more, so the queue is back at 32 elements.
    EXPECT_EQ(lockfreequeue_push(q, &extra), LOCKFREEQUEUE_OK);
    EXPECT_EQ(lockfreequeue_count(q), 32);
    lockfreequeue_free(q);
}

TEST(LockFreeQueue, ElementsKeepTheirOrderAcrossTheWrapOfTheSlots)
{
    // Four slots and three elements a round, so the rounds start at slots 0, 3, 2, 1 and so on,
    // and the wrap falls at a different place within each group.
    lockfreequeue *q = lockfreequeue_new(4, 4);
    int32_t next_in = 0, next_out = 0;
    for (int round = 0; round < 100; ++round) {
        for (int i = 0; i < 3; ++i, ++next_in) ASSERT_EQ(lockfreequeue_push(q, &next_in), LOCKFREEQUEUE_OK);
        for (int i = 0; i < 3; ++i, ++next_out) {
            int32_t v = -1;
            ASSERT_EQ(lockfreequeue_pop(q, &v), LOCKFREEQUEUE_OK);
            ASSERT_EQ(v, next_out);
        }
    }
    lockfreequeue_free(q);
}

TEST(LockFreeQueue, OneProducerAndOneConsumerShareItWithoutLoss)
{
    lockfreequeue *q = lockfreequeue_new(64, 16);
    struct Element {
        int64_t n, check;
    };
    constexpr int64_t kCount = 200000;
    std::thread producer([q] {
        for (int64_t i = 0; i < kCount; ++i) {
            // The second half is the complement of the first, so an element read while only partly
            // written would not match itself.
            Element e{i, ~i};
            while (lockfreequeue_push(q, &e) != LOCKFREEQUEUE_OK) std::this_thread::yield();
        }
    });
    int64_t expected = 0;
    // A mismatch is noted and checked after the join. An ASSERT inside the loop would leave the
    // function with the producer still running, and destroying a thread that was not joined ends
    // the program.
    bool torn = false;
    while (expected < kCount) {
        Element e{};
        if (lockfreequeue_pop(q, &e) != LOCKFREEQUEUE_OK) {
            std::this_thread::yield();
            continue;
        }
        if (e.n != expected || e.check != ~expected) torn = true;
        ++expected;
    }
    producer.join();
    EXPECT_FALSE(torn) << "elements came out whole and in order";
    EXPECT_EQ(lockfreequeue_pop(q, &expected), LOCKFREEQUEUE_EMPTY);
    lockfreequeue_free(q);
}

}  // namespace
