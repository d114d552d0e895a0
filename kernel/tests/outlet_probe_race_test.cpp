// Event probes set on outlets that other threads are sending through: the part of the
// outlet a probe lives in is made by the first probe while the senders read it, and
// readers of the last message race both. Every message still reaches its receiver once,
// each copy a reader gets is a whole message one of the senders sent, and clearing the
// probe leaves the outlet unprobed. Built into the kernel tests, and into the kernel's
// own program under the thread sanitizer (kernel_tsan_tests).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "ruv/class.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/outlet_probe.h"
#include "ruv/symbol.h"
#include "support/test_atoms.h"

namespace {

using ruvtest::as_method;

struct Counter {
    object ob;
    std::atomic<long> heard;
};
void counter_int(Counter *x, long)
{
    x->heard.fetch_add(1, std::memory_order_relaxed);
}

// The probe: told of the news on the main thread's queue, which this test never runs.
struct Probe {
    object ob;
};
void probe_setdata(Probe *) {}

// A class of one method, made once.
ruvclass *one_method_class(const char *name, long size, method fn, const char *selector, short type)
{
    ruvclass *k = class_new(name, nullptr, nullptr, size, nullptr, 0);
    class_addmethod(k, fn, selector, type, 0);
    return k;
}

ruvclass *counter_class()
{
    static ruvclass *c =
        one_method_class("outlet_race_counter", sizeof(Counter), as_method(counter_int), "int", atomtype_long);
    return c;
}

ruvclass *probe_class()
{
    static ruvclass *c =
        one_method_class("outlet_race_probe", sizeof(Probe), as_method(probe_setdata), "setdata", atomtype_none);
    return c;
}

// Each round takes a fresh outlet, typed or untyped (the probe's method or the general
// path records), so that its first probe is set while both senders run.
TEST(OutletProbeRace, AProbeSetOnAnOutletInUseSeesWholeMessagesAndLosesNone)
{
    constexpr int kRounds = 40;
    constexpr long kFirst[2] = {1, 1000000};
    auto *owner = static_cast<Counter *>(object_alloc(counter_class()));
    auto *to = static_cast<Counter *>(object_alloc(counter_class()));
    auto *probe = static_cast<Probe *>(object_alloc(probe_class()));
    ASSERT_TRUE(owner && to && probe);
    long sent_total = 0;
    for (int round = 0; round < kRounds; ++round) {
        outlet *out = outlet_new(owner, round % 2 ? "int" : nullptr);
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(outlet_add(out, to), 0);
        std::atomic<bool> go{false}, stop{false};
        std::atomic<long> sent{0};
        std::vector<std::thread> senders;
        for (long first : kFirst)
            senders.emplace_back([&, first] {
                while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
                for (long n = first; !stop.load(std::memory_order_acquire); ++n) {
                    outlet_int(out, n);
                    sent.fetch_add(1, std::memory_order_relaxed);
                }
            });
        go.store(true, std::memory_order_release);
        while (sent.load(std::memory_order_relaxed) < 200) std::this_thread::yield();
        outlet_seteventprobe(out, &probe->ob);
        bool whole = true;
        for (int read = 0; read < 200; ++read) {
            symbol *selector = nullptr;
            atom one;
            long count = 1;
            atom *atoms = &one;
            int64_t stamp = 0;
            if (!outlet_cache_getdata(out, &selector, &count, &atoms, &stamp) || !selector) continue;
            const atom_long n = count == 1 && one.type == atomtype_long ? one.value.v_long : -1;
            whole = whole && selector == gensym("int") && n >= kFirst[0] && n <= kFirst[1] + sent.load();
        }
        outlet_seteventprobe(out, nullptr);
        stop.store(true, std::memory_order_release);
        for (std::thread &t : senders) t.join();
        EXPECT_TRUE(whole) << "round " << round;
        EXPECT_EQ(outlet_geteventprobe(out), nullptr);
        EXPECT_EQ(outlet_cache_getdata(out, nullptr, nullptr, nullptr, nullptr), 0);
        sent_total += sent.load();
        EXPECT_EQ(to->heard.load(), sent_total) << "round " << round;
        object_free(out);
    }
    object_free(probe);
    object_free(to);
    object_free(owner);
}

}  // namespace
