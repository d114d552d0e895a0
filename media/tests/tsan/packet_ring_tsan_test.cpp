// The MIDI packet ring under the thread sanitizer: four driver threads append packets
// of every size (the ring grows while they do) while the polling thread takes them
// out, and a port's waiting packets are purged as it goes. The ring is built on its
// own here, with the few kernel services it calls played by small stand-ins.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "kernel/sched/scheduler_internal.h"
#include "ruv/post.h"
#include "ruv/sysmem.h"
#include "ruv/sysmidi.h"
#include "ruv/systimer.h"

// ---- stand-ins for the kernel ------------------------------------------------------------

struct _systhread_mutex {
    std::mutex m;
};

namespace {
_systhread_mutex g_clock_mutex;
scheduler g_global{};
std::atomic<long> g_signals{0};
}  // namespace

scheduler *g_sched_global = nullptr;
char g_ruv_debug = 0;

long systhread_mutex_lock(systhread_mutex m)
{
    m->m.lock();
    return 0;
}
long systhread_mutex_unlock(systhread_mutex m)
{
    m->m.unlock();
    return 0;
}
void *sysmem_newptr(long size)
{
    return std::malloc(static_cast<size_t>(size));
}
void sysmem_freeptr(void *p)
{
    std::free(p);
}
double systimer_gettime(void)
{
    return 0;
}
void systimer_signal(void)
{
    g_signals.fetch_add(1, std::memory_order_relaxed);
}
void post(const char *, ...) {}
void error(const char *, ...) {}
scheduler *scheduler_get(void)
{
    return g_sched_global;
}
void scheduler_gettime(scheduler *, double *t)
{
    *t = 1.0;
}

namespace {

struct Port {
    long dummy;
};

TEST(PacketRingTsan, DriverThreadsAgainstThePollAndAPurge)
{
    g_global.mutex = &g_clock_mutex;
    g_sched_global = &g_global;
    sysmidi_ring_open();
    Port ports[5];
    auto *doomed = reinterpret_cast<midiportinfo *>(&ports[4]);
    constexpr int kThreads = 4, kPackets = 2000;
    std::atomic<int> done{0};
    std::vector<std::thread> drivers;
    for (int t = 0; t < kThreads; ++t)
        drivers.emplace_back([&, t] {
            std::vector<unsigned char> bytes(3000, static_cast<unsigned char>(t));
            for (int i = 0; i < kPackets; ++i) {
                long length = i % 100 == 0 ? 3000 : 3;
                bytes[0] = static_cast<unsigned char>(i & 0x7F);
                sysmidi_enqbigpacket(reinterpret_cast<midiportinfo *>(&ports[t]), bytes.data(), length, 0, i);
                if (i % 10 == 0) sysmidi_enqbigpacket(doomed, bytes.data(), 3, 0, i);
            }
            done.fetch_add(1);
        });
    // A purge walks the whole ring under its lock, as a port's removal does. Run back to
    // back on an idle machine, purges kept the drivers from the lock for minutes (it is
    // not fair), so the purger rests a little between them, as a removal is rare.
    std::thread purger([&] {
        while (done.load() < kThreads) {
            sysmidi_ring_purgeport(doomed);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    std::vector<int> next(kThreads, 0);
    long taken = 0;
    while (done.load() < kThreads || sysmidi_haspacket()) {
        sysmidi_packetheader h;
        sysmidi_packetdata d;
        if (sysmidi_rcvpacket(&h, &d) != 0) {
            std::this_thread::yield();
            continue;
        }
        unsigned char *b = d.block ? d.block : d.bytes;
        if (h.port != doomed) {
            auto t = reinterpret_cast<Port *>(h.port) - ports;
            ASSERT_GE(t, 0);
            ASSERT_LT(t, kThreads);
            // Each driver's packets arrive whole and in its order.
            EXPECT_EQ(b[0], next[static_cast<size_t>(t)] & 0x7F);
            EXPECT_EQ(b[h.length - 1], static_cast<unsigned char>(t));
            ++next[static_cast<size_t>(t)];
            ++taken;
        }
        if (d.block) sysmem_freeptr(d.block);
    }
    for (auto &d : drivers) d.join();
    purger.join();
    EXPECT_EQ(taken, kThreads * kPackets);
    EXPECT_GT(g_signals.load(), 0);
    sysmidi_ring_close();
    g_sched_global = nullptr;
}

}  // namespace
