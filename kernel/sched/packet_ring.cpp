// The MIDI packet ring between the MIDI drivers' threads and the scheduler poll: a
// byte ring of 32-byte headers followed by their data, grown by doubling, guarded
// by the global scheduler's clock mutex (the timer thread waits on that mutex, so a
// packet appended wakes it without a lost signal). Also the switches the MIDI
// system sets: ring open or closed, drivers loaded, port filter, input dispatch.
// Packets dropped because the ring is full are counted by port and reported by the
// reader, one console line per port and burst and at most one round a second.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <vector>

#include "kernel/sched/scheduler_internal.h"
#include "ruv/post.h"
#include "ruv/sysmem.h"
#include "ruv/sysmidi.h"
#include "ruv/systimer.h"

namespace {

constexpr long kHeaderSize = static_cast<long>(sizeof(sysmidi_packetheader));

// Guarded by the global clock mutex.
struct Ring {
    unsigned char *bytes = nullptr;
    long size = 0;  // capacity, a power of two (or 0)
    long head = 0;  // offset of the oldest packet
    long used = 0;
    bool open = false;
};
Ring g_ring;

// Packets dropped on a full ring, by port, until the reader reports them. A port that
// is deleted meanwhile leaves its name. Guarded by the global clock mutex.
struct Dropped {
    midiportinfo *port;  // null once the port is deleted
    symbol *name;        // taken when the port is deleted
    long count;
};
struct Drops {
    std::vector<Dropped> ports;
    double burst_start = 0;             // scheduler clock of the burst's first drop
    std::optional<double> last_report;  // scheduler clock of the last report
};
Drops g_drops;

// A burst is reported once the ring has room for everything again, or once it has gone
// on for a second; never within a second of the report before.
constexpr double kReportInterval = 1000.0;

void count_drops(midiportinfo *port, long count)
{
    if (g_drops.ports.empty()) g_drops.burst_start = systimer_gettime();
    for (Dropped &d : g_drops.ports)
        if (d.port == port) {
            d.count += count;
            return;
        }
    g_drops.ports.push_back({port, nullptr, count});
}

// What is due for reporting, taken out of the counts; with the ring's lock held.
std::vector<Dropped> take_due_drops()
{
    if (g_drops.ports.empty()) return {};
    const double now = systimer_gettime();
    if (g_ring.used > 0 && now - g_drops.burst_start < kReportInterval) return {};
    if (g_drops.last_report && now - *g_drops.last_report < kReportInterval) return {};
    g_drops.last_report = now;
    std::vector<Dropped> due;
    due.swap(g_drops.ports);
    for (Dropped &d : due)
        if (d.port) d.name = d.port->name;
    return due;
}

void report_drops(const std::vector<Dropped> &due)
{
    for (const Dropped &d : due)
        error("midi: input from %s: %ld messages dropped, the queue was full", d.name ? d.name->name : "",
              d.count);
}

std::atomic<long> g_drivers{0};
std::atomic<sysmidi_portfilter> g_portfilter{nullptr};
std::atomic<sysmidi_inputfn> g_inputdispatch{nullptr};

long padded(long length)
{
    return (length + 7) & ~7L;
}

void put(Ring &r, long offset, const void *src, long n)
{
    long at = offset & (r.size - 1);
    long first = std::min(n, r.size - at);
    std::memcpy(r.bytes + at, src, static_cast<size_t>(first));
    if (n > first)
        std::memcpy(r.bytes, static_cast<const unsigned char *>(src) + first, static_cast<size_t>(n - first));
}

void get(const Ring &r, long offset, void *dst, long n)
{
    long at = offset & (r.size - 1);
    long first = std::min(n, r.size - at);
    std::memcpy(dst, r.bytes + at, static_cast<size_t>(first));
    if (n > first)
        std::memcpy(static_cast<unsigned char *>(dst) + first, r.bytes, static_cast<size_t>(n - first));
}

// Doubles the ring until `need` more bytes fit; false when that would pass the bound
// or memory runs out (the ring is then as it was).
bool make_room(Ring &r, long need)
{
    if (r.size - r.used >= need) return true;
    long size = r.size ? r.size : SYSMIDI_RING_INITIALSIZE;
    while (size - r.used < need) {
        if (size >= SYSMIDI_RING_MAXSIZE) return false;
        size *= 2;
    }
    auto *bytes = static_cast<unsigned char *>(sysmem_newptr(size));
    if (!bytes) return false;
    if (r.used) get(r, r.head, bytes, r.used);  // unwrapped at the start
    if (r.bytes) sysmem_freeptr(r.bytes);
    r.bytes = bytes;
    r.size = size;
    r.head = 0;
    return true;
}

// Moves n bytes from logical offset `from` down to `to` (to <= from) in ring order.
void move_down(Ring &r, long to, long from, long n)
{
    unsigned char chunk[256];
    while (n > 0) {
        long k = std::min<long>(n, static_cast<long>(sizeof chunk));
        get(r, from, chunk, k);
        put(r, to, chunk, k);
        to += k;
        from += k;
        n -= k;
    }
}

void free_ring(Ring &r)
{
    if (r.bytes) sysmem_freeptr(r.bytes);
    r.bytes = nullptr;
    r.size = r.head = r.used = 0;
}

systhread_mutex ring_mutex()
{
    return g_sched_global ? g_sched_global->mutex : nullptr;
}

void report_bad_length(long length)
{
    if (g_ruv_debug) post("MIDI packet header contains bad length %ld", length);
}

}  // namespace

void sysmidi_enqbigpacket(midiportinfo *port, const unsigned char *data, long length, long stampnow,
                          double time)
{
    if (length < 0) {
        report_bad_length(length);
        return;
    }
    if (length > 0 && !data) return;
    if (sysmidi_portfilter filter = g_portfilter.load(); filter && !filter(port)) return;
    systhread_mutex m = ring_mutex();
    if (!m) return;

    long need = kHeaderSize + padded(length);
    systhread_mutex_lock(m);
    if (g_ring.open) {
        if (length > SYSMIDI_RING_MAXSIZE - kHeaderSize || !make_room(g_ring, need)) {
            count_drops(port, 1);
        } else {
            sysmidi_packetheader h{port, stampnow ? SYSMIDI_FLAG_STAMPNOW : 0L, length, time};
            long tail = g_ring.head + g_ring.used;
            put(g_ring, tail, &h, kHeaderSize);
            if (length) put(g_ring, tail + kHeaderSize, data, length);
            g_ring.used += need;
            systimer_signal();
        }
    }
    systhread_mutex_unlock(m);
}

void sysmidi_countdropped(midiportinfo *port, long count)
{
    systhread_mutex m = ring_mutex();
    if (!m || !port || count <= 0) return;
    systhread_mutex_lock(m);
    if (g_ring.open) count_drops(port, count);
    systhread_mutex_unlock(m);
}

long sysmidi_haspacket_nolock()
{
    return g_ring.open && g_ring.used > 0 ? 1 : 0;
}

long sysmidi_haspacket(void)
{
    systhread_mutex m = ring_mutex();
    if (!m) return 0;
    systhread_mutex_lock(m);
    long has = sysmidi_haspacket_nolock();
    systhread_mutex_unlock(m);
    return has;
}

long sysmidi_rcvpacket(sysmidi_packetheader *header, sysmidi_packetdata *data)
{
    if (!header || !data) return -1;
    systhread_mutex m = ring_mutex();
    if (!m) return -1;
    long result = -1;
    long badlength = 0;
    bool bad = false;
    // The block of a long packet is allocated with the lock released, so that driver
    // threads never wait for the allocator; the packet is then taken if it is still
    // the oldest one.
    unsigned char *spare = nullptr;
    long sparelength = 0, nomemory = -1;
    systhread_mutex_lock(m);
    while (g_ring.open && g_ring.used >= kHeaderSize) {
        sysmidi_packetheader h;
        get(g_ring, g_ring.head, &h, kHeaderSize);
        if (h.length < 0 || kHeaderSize + padded(h.length) > g_ring.used) {
            // Nothing after a broken header can be trusted.
            bad = true;
            badlength = h.length;
            g_ring.head = g_ring.used = 0;
            break;
        }
        long record = kHeaderSize + padded(h.length);
        data->block = nullptr;
        if (h.length > SYSMIDI_SMALLPACKET) {
            if (h.length == nomemory) {  // no memory for it: the packet is lost
                g_ring.head = (g_ring.head + record) & (g_ring.size - 1);
                g_ring.used -= record;
                nomemory = -1;
                continue;
            }
            if (sparelength != h.length) {
                systhread_mutex_unlock(m);
                if (spare) sysmem_freeptr(spare);
                spare = static_cast<unsigned char *>(sysmem_newptr(h.length));
                sparelength = spare ? h.length : 0;
                if (!spare) nomemory = h.length;
                systhread_mutex_lock(m);
                continue;
            }
            get(g_ring, g_ring.head + kHeaderSize, spare, h.length);
            data->block = spare;
            spare = nullptr;
            sparelength = 0;
        } else if (h.length) {
            get(g_ring, g_ring.head + kHeaderSize, data->bytes, h.length);
        }
        g_ring.head = (g_ring.head + record) & (g_ring.size - 1);
        g_ring.used -= record;
        *header = h;
        result = 0;
        break;
    }
    std::vector<Dropped> due = take_due_drops();
    systhread_mutex_unlock(m);
    if (spare) sysmem_freeptr(spare);
    report_drops(due);
    if (bad) report_bad_length(badlength);
    if (result == 0 && (header->flags & SYSMIDI_FLAG_STAMPNOW))
        scheduler_gettime(scheduler_get(), &header->time);
    if (result == 0 && g_ruv_debug)
        post("got data %ld bytes port %ld", header->length, reinterpret_cast<long>(header->port));
    return result;
}

void sysmidi_ring_purgeport(midiportinfo *port)
{
    systhread_mutex m = ring_mutex();
    if (!m || !port) return;
    systhread_mutex_lock(m);
    long kept = 0, at = 0;
    while (at + kHeaderSize <= g_ring.used) {
        sysmidi_packetheader h;
        get(g_ring, g_ring.head + at, &h, kHeaderSize);
        long record = kHeaderSize + padded(h.length);
        if (h.length < 0 || at + record > g_ring.used) break;  // left for the reader to report
        if (h.port != port) {
            if (kept != at) move_down(g_ring, g_ring.head + kept, g_ring.head + at, record);
            kept += record;
        }
        at += record;
    }
    if (long rest = g_ring.used - at; rest > 0) {
        if (kept != at) move_down(g_ring, g_ring.head + kept, g_ring.head + at, rest);
        kept += rest;
    }
    g_ring.used = kept;
    for (Dropped &d : g_drops.ports)
        if (d.port == port) {
            d.name = port->name;
            d.port = nullptr;
        }
    systhread_mutex_unlock(m);
}

void sysmidi_ring_open(void)
{
    systhread_mutex m = ring_mutex();
    if (!m) return;
    systhread_mutex_lock(m);
    g_ring.open = true;
    systhread_mutex_unlock(m);
}

void sysmidi_ring_close(void)
{
    systhread_mutex m = ring_mutex();
    if (!m) return;
    systhread_mutex_lock(m);
    g_ring.open = false;
    free_ring(g_ring);
    g_drops = Drops{};
    systhread_mutex_unlock(m);
}

void sysmidi_ring_shutdown()
{
    sysmidi_ring_close();
}

long sysmidi_ring_isopen(void)
{
    systhread_mutex m = ring_mutex();
    if (!m) return 0;
    systhread_mutex_lock(m);
    long open = g_ring.open ? 1 : 0;
    systhread_mutex_unlock(m);
    return open;
}

long sysmidi_ring_size(void)
{
    systhread_mutex m = ring_mutex();
    if (!m) return 0;
    systhread_mutex_lock(m);
    long size = g_ring.size;
    systhread_mutex_unlock(m);
    return size;
}

long sysmidi_ring_used(void)
{
    systhread_mutex m = ring_mutex();
    if (!m) return 0;
    systhread_mutex_lock(m);
    long used = g_ring.used;
    systhread_mutex_unlock(m);
    return used;
}

long sysmidi_usingdriver(void)
{
    return g_drivers.load() > 0 ? 1 : 0;
}

void sysmidi_setdrivercount(long count)
{
    g_drivers.store(count);
}

void sysmidi_setportfilter(sysmidi_portfilter fn)
{
    g_portfilter.store(fn);
}

void sysmidi_setinputdispatch(sysmidi_inputfn fn)
{
    g_inputdispatch.store(fn);
}

sysmidi_inputfn sysmidi_getinputdispatch(void)
{
    return g_inputdispatch.load();
}
