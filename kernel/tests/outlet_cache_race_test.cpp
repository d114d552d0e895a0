// An outlet that two threads send through while a third connects and disconnects its
// receivers: two objects of one class, so the method an outlet with one connection
// keeps for it is the same whichever of them it is. Every call a receiver gets must be
// on a receiver that is connected, never on none or another object. Built into the
// kernel tests, and into the kernel's own program under the thread sanitizer
// (kernel_tsan_tests).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "ruv/class.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/symbol.h"
#include "support/test_atoms.h"

namespace {

using ruvtest::as_method;
using ruvtest::int_class;

// Calls on anything but a receiver that knows itself.
std::atomic<long> g_misdirected{0};

struct Receiver {
    object ob;
    Receiver *self;  // set once made: a call with another object finds another value here
    std::atomic<long> heard;
};

void receiver_int(Receiver *x, long)
{
    if (!x || x->self != x) {
        g_misdirected.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    x->heard.fetch_add(1, std::memory_order_relaxed);
}

ruvclass *receiver_class()
{
    static ruvclass *c = int_class("outlet_cache_race_receiver", sizeof(Receiver), as_method(receiver_int));
    return c;
}

Receiver *new_receiver()
{
    auto *x = static_cast<Receiver *>(object_alloc(receiver_class()));
    if (x) x->self = x;
    return x;
}

// The changes, each from the state the one before left: one connection to two (the
// kept connection is forgotten), two to one, one to none, and one receiver removed
// while the other is connected in its place, both ways.
struct Step {
    bool add;
    int which;  // 0: a, 1: b
};
constexpr Step kCycle[] = {
    {true, 0},  {true, 1}, {false, 1}, {false, 0},  // a; a+b; a; none
    {true, 1},  {false, 1}, {true, 0},              // b; b gone, a in its place
    {false, 0}, {true, 1}, {false, 1},              // a gone, b in its place; none
};

// The changing thread runs its changes inside a send, as a box that rewires from a
// message does: the connections it removes are kept until that send returns, by which
// time the senders have stopped.
struct Changer {
    object ob;
    outlet *out;
    Receiver *to[2];
    std::atomic<long> *sent;
    std::atomic<bool> *stop;
    std::vector<std::thread> *senders;
    long rounds;
};

void changer_int(Changer *x, long)
{
    for (long round = 0; round < x->rounds; ++round)
        for (const Step &s : kCycle) {
            if (s.add)
                outlet_add(x->out, x->to[s.which]);
            else
                outlet_rm(x->out, x->to[s.which]);
            // Let both senders through between changes.
            const long seen = x->sent->load(std::memory_order_relaxed);
            while (x->sent->load(std::memory_order_relaxed) < seen + 2) std::this_thread::yield();
        }
    x->stop->store(true, std::memory_order_release);
    for (std::thread &t : *x->senders) t.join();
}

ruvclass *changer_class()
{
    static ruvclass *c = int_class("outlet_cache_race_changer", sizeof(Changer), as_method(changer_int));
    return c;
}

TEST(OutletCacheRace, ConnectionsChangingWhileOthersSendNeverMisdirectACall)
{
    auto *owner = new_receiver();
    Receiver *a = new_receiver();
    Receiver *b = new_receiver();
    auto *changer = static_cast<Changer *>(object_alloc(changer_class()));
    auto *starter = new_receiver();
    ASSERT_TRUE(owner && a && b && changer && starter);
    outlet *out = outlet_new(owner, "int");
    outlet *start = outlet_new(starter, "int");
    ASSERT_TRUE(out && start);
    ASSERT_EQ(outlet_add(start, changer), 0);

    std::atomic<long> sent{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> senders;
    for (int i = 0; i < 2; ++i)
        senders.emplace_back([&] {
            for (long n = 0; !stop.load(std::memory_order_acquire); ++n) {
                outlet_int(out, n);
                sent.fetch_add(1, std::memory_order_relaxed);
            }
        });
    changer->out = out;
    changer->to[0] = a;
    changer->to[1] = b;
    changer->sent = &sent;
    changer->stop = &stop;
    changer->senders = &senders;
    changer->rounds = 3000;
    g_misdirected.store(0);
    outlet_int(start, 0);

    EXPECT_EQ(g_misdirected.load(), 0);
    EXPECT_GT(a->heard.load(), 0);
    EXPECT_GT(b->heard.load(), 0);
    EXPECT_EQ(outlet_get(out), nullptr);
    object_free(start);
    object_free(out);
    for (object *x : {&starter->ob, &changer->ob, &b->ob, &a->ob, &owner->ob}) object_free(x);
}

}  // namespace
