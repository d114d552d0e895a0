// Connection records removed while sends on other threads may be walking over them:
// threads send through an outlet with several connections while a thread that runs
// no send of its own connects and disconnects receivers in the middle of the list. A
// removed record must outlive every send that could still reach it (the address
// checker stops the program at the first read of a freed one) and must be freed once
// those sends have ended, with the process-wide barrier and with the senders' own
// fences. Built into the kernel tests, and into the kernel's own
// program under the thread sanitizer (kernel_tsan_tests).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <unistd.h>

#include "kernel/messaging/reclaim.h"
#include "kernel/objects/object_pool.h"
#include "ruv/class.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "support/test_atoms.h"

#if RUV_ADDRESS_CHECKED
#include <sanitizer/asan_interface.h>
#endif

namespace {

using ruvtest::as_method;
using ruvtest::int_class;

struct Listener {
    object ob;
    std::atomic<long> heard;
    // While set, a call waits until it is cleared, holding its send open.
    std::atomic<bool> *hold;
    std::atomic<bool> held;  // a call is waiting
};

void listener_int(Listener *x, long)
{
    x->heard.fetch_add(1, std::memory_order_relaxed);
    if (x->hold) {
        x->held.store(true, std::memory_order_release);
        while (x->hold->load(std::memory_order_acquire)) std::this_thread::yield();
        x->held.store(false, std::memory_order_release);
        return;
    }
    // A little work, so that senders often stand in a call while the list changes.
    for (int i = 0; i < 64; ++i) x->heard.load(std::memory_order_relaxed);
}

ruvclass *listener_class()
{
    static ruvclass *c = int_class("connection_reclaim_listener", sizeof(Listener), as_method(listener_int));
    return c;
}

Listener *new_listener()
{
    auto *x = static_cast<Listener *>(object_alloc(listener_class()));
    if (x) {
        x->heard.store(0);
        x->hold = nullptr;
        x->held.store(false);
    }
    return x;
}

// Whether the record's memory was given back (known only to the address checker).
bool freed(const void *record)
{
#if RUV_ADDRESS_CHECKED
    return __asan_address_is_poisoned(record) != 0;
#else
    (void)record;
    return false;
#endif
}

TEST(ConnectionReclaim, RecordsRemovedUnderOtherThreadsSendsAreNeverReadFreed)
{
    Listener *owner = new_listener();
    Listener *steady = new_listener();
    Listener *b = new_listener();
    Listener *d = new_listener();
    ASSERT_TRUE(owner && steady && b && d);
    outlet *out = outlet_new(owner, "int");
    ASSERT_TRUE(out);
    ASSERT_EQ(outlet_add(out, steady), 0);

    std::atomic<bool> stop{false};
    std::atomic<long> sent{0};
    std::vector<std::thread> senders;
    for (int i = 0; i < 3; ++i)
        senders.emplace_back([&] {
            for (long n = 0; !stop.load(std::memory_order_acquire); ++n) {
                outlet_int(out, n);
                sent.fetch_add(1, std::memory_order_relaxed);
            }
        });
    // Newest first: a sender in d's call holds b as the next to visit when b goes.
    // Halfway the removals stop using the process-wide barrier and the senders fence
    // their entries instead, as where the kernel has no such barrier.
    const bool expedited = connections_barrier_expedited();
    connections_set_barrier_expedited(true);
    std::thread changer([&] {
        for (long round = 0; round < 20000; ++round) {
            if (round == 10000) connections_set_barrier_expedited(false);
            outlet_add(out, b);
            outlet_add(out, d);
            outlet_rm(out, b);
            outlet_rm(out, d);
        }
        stop.store(true, std::memory_order_release);
    });
    changer.join();
    for (std::thread &t : senders) t.join();
    EXPECT_FALSE(connections_barrier_expedited());
    connections_set_barrier_expedited(expedited);
    EXPECT_EQ(connections_barrier_expedited(), expedited);

    EXPECT_GT(sent.load(), 0);
    EXPECT_EQ(steady->heard.load(), sent.load());
    EXPECT_GT(d->heard.load(), 0);
    EXPECT_EQ(outlet_get(out), static_cast<void *>(steady));
    object_free(out);
    for (Listener *x : {owner, steady, b, d}) object_free(x);
}

// One removed connection in each case: the thread that removes it runs no send and
// none runs elsewhere; another thread's send stands in a call of the same outlet; the
// removing thread is itself inside a send of the outlet. The record is freed by the
// removals that follow in the first (freeing waits for a batch of them, or a pause);
// in the others it is kept, however many removals follow, until that send ends, and
// freed as it ends.
struct Remover {
    object ob;
    outlet *out;
    Listener *gone;
    void *record;
    bool freed_inside;  // whether the record was already freed within the send
};

void remover_int(Remover *x, long)
{
    outlet_rm(x->out, x->gone);
    x->freed_inside = freed(x->record);
}

ruvclass *remover_class()
{
    static ruvclass *c = int_class("connection_reclaim_remover", sizeof(Remover), as_method(remover_int));
    return c;
}

// More removals than a batch, of a connection made for each.
void churn(outlet *out, Listener *x)
{
    for (int i = 0; i < 600; ++i) {
        ASSERT_EQ(outlet_add(out, x), 0);
        outlet_rm(out, x);
    }
}

TEST(ConnectionReclaim, ARemovedRecordIsFreedOnceNoSendThatCouldReachItRuns)
{
    enum class Sending { none, other_thread, same_thread };
    for (Sending sending : {Sending::none, Sending::other_thread, Sending::same_thread}) {
        SCOPED_TRACE(static_cast<int>(sending));
        Listener *owner = new_listener();
        Listener *gone = new_listener();
        Listener *first = new_listener();
        Listener *spare = new_listener();
        auto *remover = static_cast<Remover *>(object_alloc(remover_class()));
        ASSERT_TRUE(owner && gone && first && spare && remover);
        outlet *out = outlet_new(owner, "int");
        ASSERT_TRUE(out);
        // Newest first: [first, gone], or [remover, gone, first] when the removal is
        // made from within the send, so that the walk holds gone's record as the next
        // to visit while it goes.
        if (sending == Sending::same_thread) ASSERT_EQ(outlet_add(out, first), 0);
        ASSERT_EQ(outlet_add(out, gone), 0);
        void *record = out->connections;
        ASSERT_EQ(outlet_add(out, sending == Sending::same_thread ? static_cast<void *>(remover) : first), 0);
        remover->out = out;
        remover->gone = gone;
        remover->record = record;
        remover->freed_inside = false;

        if (sending == Sending::none) {
            outlet_rm(out, gone);
            churn(out, spare);
            if (RUV_ADDRESS_CHECKED) EXPECT_TRUE(freed(record));
        } else if (sending == Sending::other_thread) {
            // The sender stands in first's call with gone's record next in its walk.
            std::atomic<bool> hold{true};
            first->hold = &hold;
            std::thread sender([&] { outlet_int(out, 1); });
            while (!first->held.load(std::memory_order_acquire)) std::this_thread::yield();
            outlet_rm(out, gone);
            churn(out, spare);
            if (RUV_ADDRESS_CHECKED) EXPECT_FALSE(freed(record));
            hold.store(false, std::memory_order_release);
            sender.join();
            if (RUV_ADDRESS_CHECKED) EXPECT_TRUE(freed(record));
            // The walk stepped past the removed connection to the end of the list.
            EXPECT_EQ(gone->heard.load(), 0);
            first->hold = nullptr;
        } else {
            outlet_int(out, 1);
            EXPECT_FALSE(remover->freed_inside);
            if (RUV_ADDRESS_CHECKED) EXPECT_TRUE(freed(record));
            EXPECT_EQ(gone->heard.load(), 0);
        }
        EXPECT_EQ(first->heard.load(), sending == Sending::none ? 0 : 1);
        object_free(out);
        for (object *x : {&remover->ob, &spare->ob, &first->ob, &gone->ob, &owner->ob}) object_free(x);
    }
}

// Registering for the process-wide barrier makes the kernel wait for every processor,
// so a program's start does not ask for it: the first removal that finds another
// thread sending does, on a thread of its own, and the senders fence their entries
// until it is done. Run in a process of its own (what an earlier test asked for
// stays asked); its exit code tells which check failed.
[[noreturn]] void barrier_asked_for_late()
{
    Listener *owner = new_listener();
    Listener *a = new_listener();
    Listener *b = new_listener();
    outlet *out = owner ? outlet_new(owner, "int") : nullptr;
    if (!a || !b || !out || outlet_add(out, a) != 0) _exit(2);
    // Sends and removals on this thread alone ask for nothing.
    for (int i = 0; i < 10; ++i) {
        outlet_int(out, i);
        if (outlet_add(out, b) != 0) _exit(2);
        outlet_rm(out, b);
    }
    if (connections_barrier_expedited()) _exit(3);
    std::atomic<bool> stop{false};
    std::thread sender([&] {
        while (!stop.load(std::memory_order_acquire)) outlet_int(out, 1);
    });
    while (a->heard.load() < 20) std::this_thread::yield();
    const bool before = connections_barrier_expedited() != 0;
    // The registration completes on its own thread; every removal meanwhile is safe
    // through the senders' fences.
    bool expedited = false;
    for (int round = 0; round < 200000 && !expedited; ++round) {
        if (outlet_add(out, b) != 0) _exit(2);
        outlet_rm(out, b);
        expedited = connections_barrier_expedited() != 0;
        if (!expedited) std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    stop.store(true, std::memory_order_release);
    sender.join();
    if (before) _exit(4);
    _exit(expedited ? 0 : 5);
}

TEST(ConnectionReclaim, TheBarrierIsAskedForOnlyOnceARemovalMeetsOtherSenders)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the thread checker's program runs no test in a process of its own";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(barrier_asked_for_late(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
