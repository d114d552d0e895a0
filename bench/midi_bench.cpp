// MIDI speed. Appending to the packet ring under load: four driver threads each queue
// 10,000 3-byte packets a second and one 100,000-byte packet a second while the main
// thread polls the scheduler, which dispatches every packet to 100 notein objects;
// the latency of each append (p50, p99, max, in microseconds) and whether the ring
// still grew after the first second. The same load on a std::mutex and a
// juce::AbstractFifo copy of the same bytes gives the baseline ("ratio_p99" is the
// ring's p99 over the baseline's). Dispatch: one packet to 100 notein objects, and
// one bus send of four atoms to 100 receive objects for comparison.
#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "ruv/atom.h"
#include "ruv/internals.h"
#include "ruv/object.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "ruv/sysmidi.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDrivers = 4;
constexpr int kSmallPerSecond = 10000;
constexpr long kBig = 100000;
constexpr int kReceivers = 100;

struct World {
    midiportinfo *ports[kDrivers] = {};
    std::vector<object *> noteins;
    World()
    {
        internals_initclass();
        sysmidi_init();  // no driver folder here: the manager alone
        for (int i = 0; i < kDrivers; ++i)
            ports[i] =
                sysmidi_createport(sysmidi_uniqueid(), 0, gensym(("bench port " + std::to_string(i)).c_str()),
                                   nullptr, 1, SYSMIDI_PORT_ENABLED);
        sysmidi_setdrivercount(1);
        for (int i = 0; i < kReceivers; ++i)
            noteins.push_back(
                static_cast<object *>(object_new_typed(gensym("box"), gensym("notein"), 0, nullptr)));
    }
};

World &world()
{
    static World w;
    return w;
}

struct Latencies {
    std::vector<double> us;
    double percentile(double p)
    {
        if (us.empty()) return 0;
        std::sort(us.begin(), us.end());
        return us[static_cast<size_t>(p * static_cast<double>(us.size() - 1))];
    }
};

// Four paced driver threads for `seconds`, calling `append` for every packet; the
// main thread runs `poll` meanwhile.
template <typename Append, typename Poll>
Latencies run_load(double seconds, Append append, Poll poll)
{
    std::vector<Latencies> per(kDrivers);
    std::atomic<int> running{kDrivers};
    std::vector<std::thread> threads;
    for (int t = 0; t < kDrivers; ++t)
        threads.emplace_back([&, t] {
            std::vector<unsigned char> big(kBig, 0x11);
            big.front() = 0xF0;
            big.back() = 0xF7;
            const unsigned char note[3] = {0x90, 60, 64};
            const auto start = Clock::now();
            const auto period = std::chrono::nanoseconds(1000000000 / kSmallPerSecond);
            const long total = static_cast<long>(seconds * kSmallPerSecond);
            for (long i = 0; i < total; ++i) {
                std::this_thread::sleep_until(start + i * period);
                const bool isbig = i % kSmallPerSecond == kSmallPerSecond / 2;
                const auto before = Clock::now();
                append(t, isbig ? big.data() : note, isbig ? kBig : 3);
                per[static_cast<size_t>(t)].us.push_back(
                    std::chrono::duration<double, std::micro>(Clock::now() - before).count());
            }
            running.fetch_sub(1);
        });
    while (running.load() > 0) poll();
    for (auto &th : threads) th.join();
    poll();
    Latencies all;
    for (auto &p : per) all.us.insert(all.us.end(), p.us.begin(), p.us.end());
    return all;
}

void drain_ring()
{
    while (sysmidi_haspacket()) sched_poll(0);
}

// The baseline: a mutex, a FIFO of positions and a copy of header and bytes.
struct Baseline {
    std::mutex mutex;
    std::vector<unsigned char> buffer = std::vector<unsigned char>(1 << 20);
    juce::AbstractFifo fifo{1 << 20};
    void append(int port, const unsigned char *bytes, long n)
    {
        sysmidi_packetheader h{reinterpret_cast<midiportinfo *>(static_cast<intptr_t>(port + 1)), 0, n, 0};
        std::lock_guard lock(mutex);
        write(&h, sizeof h);
        write(bytes, n);
    }
    void write(const void *src, long n)
    {
        auto scope = fifo.write(static_cast<int>(n));
        auto *s = static_cast<const unsigned char *>(src);
        if (scope.blockSize1 > 0) std::memcpy(buffer.data() + scope.startIndex1, s, size_t(scope.blockSize1));
        if (scope.blockSize2 > 0)
            std::memcpy(buffer.data() + scope.startIndex2, s + scope.blockSize1, size_t(scope.blockSize2));
    }
    void poll()
    {
        std::lock_guard lock(mutex);
        int ready = fifo.getNumReady();
        fifo.finishedRead(ready);
    }
};

void BM_EnqueueUnderLoad(benchmark::State &state)
{
    World &w = world();
    for (auto _ : state) {
        drain_ring();
        long grown_at = 0;
        const auto start = Clock::now();
        Latencies ring = run_load(
            3.0, [&](int t, const unsigned char *b, long n) { sysmidi_enqbigpacket(w.ports[t], b, n, 1, 0); },
            [&] {
                long before = sysmidi_ring_size();
                sched_poll(0);
                if (sysmidi_ring_size() != before && Clock::now() - start > std::chrono::seconds(1))
                    ++grown_at;
            });
        drain_ring();
        Baseline base;
        Latencies fifo = run_load(
            3.0, [&](int t, const unsigned char *b, long n) { base.append(t, b, n); }, [&] { base.poll(); });
        const double p99 = ring.percentile(0.99), basep99 = fifo.percentile(0.99);
        state.counters["p50_us"] = ring.percentile(0.5);
        state.counters["p99_us"] = p99;
        state.counters["max_us"] = ring.percentile(1.0);
        state.counters["baseline_p99_us"] = basep99;
        state.counters["ratio_p99"] = basep99 > 0 ? p99 / basep99 : 0;
        state.counters["grew_after_1s"] = static_cast<double>(grown_at);
        state.counters["ring_bytes"] = static_cast<double>(sysmidi_ring_size());
    }
}
BENCHMARK(BM_EnqueueUnderLoad)->Iterations(1)->Unit(benchmark::kSecond);

void BM_OnePacketToHundredNoteins(benchmark::State &state)
{
    World &w = world();
    sysmidi_inputfn dispatch = sysmidi_getinputdispatch();
    unsigned char note[3] = {0x90, 60, 64};
    for (auto _ : state) dispatch(w.ports[0], note, 3, scheduler_getglobal(), 0);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OnePacketToHundredNoteins);

void BM_BusSendOfFourAtomsToHundredReceivers(benchmark::State &state)
{
    world();
    std::vector<object *> receivers;
    atom name;
    atom_setsym(&name, gensym("midi_bench_bus"));
    for (int i = 0; i < kReceivers; ++i)
        receivers.push_back(
            static_cast<object *>(object_new_typed(gensym("box"), gensym("receive"), 1, &name)));
    through *bus = through_new(gensym("midi_bench_bus"));
    atom a[4];
    atom_setlong(a, 1);
    atom_setlong(a + 1, 60);
    atom_setlong(a + 2, 64);
    atom_setlong(a + 3, 1);
    for (auto _ : state)
        through_scheduler_sendit(bus, scheduler_getglobal(), nullptr, 0, gensym("list"), 4, a);
    state.SetItemsProcessed(state.iterations());
    through_detach(bus);
    for (object *r : receivers) object_free(r);
}
BENCHMARK(BM_BusSendOfFourAtomsToHundredReceivers);

}  // namespace
