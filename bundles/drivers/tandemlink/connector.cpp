// The connector of the ReWire link: opens and closes one side's token, its two
// hand-over semaphores and its three small blocks (stamps, command queues), checks that
// the peer is still there, and carries the command queues; plus the event rings and
// the sizes of the audio blocks, which both sides compute alike.
#include <time.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "bundles/drivers/tandemlink/tandemlink.h"

namespace {

bool is_device(const _connector *c)
{
    return c->role == kConnectorDevice;
}

void object_name(const _connector *c, const char *suffix, char *out, size_t size)
{
    std::snprintf(out, size, "%s%s", c->base, suffix);
}

int32_t open_semaphore(_connector *c, _rwsem *sem, const char *suffix)
{
    char name[kLinkNameSize + 8];
    object_name(c, suffix, name, sizeof name);
    return rwsem_open(sem, name, is_device(c), 0);
}

int32_t open_block(_connector *c, _rwshmem *block, const char *suffix, int64_t size)
{
    char name[kLinkNameSize + 8];
    object_name(c, suffix, name, sizeof name);
    return is_device(c) ? rwshmem_open(block, name, size, 0) : rwshmem_openchecked(block, name, size, 0);
}

// The roles mirror each other: the queue one side pushes to is the one the other side reads, so
// each queue has one writer of codes.
int32_t *pushing_queue(_connector *c)
{
    return is_device(c) ? c->devicecodes : c->drivercodes;
}

int32_t *reading_queue(_connector *c)
{
    return is_device(c) ? c->drivercodes : c->devicecodes;
}

// Each side sleeps on the semaphore named after itself, and connector_signal posts the other one,
// which peer_wait picks.
_rwsem *own_wait(_connector *c)
{
    return is_device(c) ? &c->todevice : &c->todriver;
}

_rwsem *peer_wait(_connector *c)
{
    return is_device(c) ? &c->todriver : &c->todevice;
}

// The queue's count as the peer left it: another process's word is never trusted.
int32_t clamped_count(const int32_t *queue)
{
    // The count sits in the queue's last word. The acquire load pairs with the release store in
    // connector_pushcommand, so the codes below the count are visible once the count is. The clamp
    // keeps indexes within the queue: -3 reads as 0, and anything above the capacity as the
    // capacity.
    int32_t count = __atomic_load_n(&queue[kLinkQueueWords - 1], __ATOMIC_ACQUIRE);
    return count < 0 ? 0 : count > kLinkQueueCapacity ? kLinkQueueCapacity : count;
}

// Closes whatever of the small objects is open; the OR of the partial results.
int32_t close_objects(_connector *c)
{
    int32_t result = 0;
    for (_rwsem *sem : {&c->token, &c->todriver, &c->todevice})
        if (sem->sem) result |= rwsem_close(sem);
    for (_rwshmem *block : {&c->stampblock, &c->devicequeue, &c->driverqueue})
        if (block->addr) result |= rwshmem_close(block);
    // These point into the blocks just closed; as null they make later calls fail their checks
    // instead of touching the old mappings.
    c->stamps = c->devicecodes = c->drivercodes = nullptr;
    return result;
}

}  // namespace

int64_t connector_gettickcount(void)
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Whole milliseconds of a clock that wall-time changes do not move: 12 s and 345678901 ns give
    // 12345.
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int32_t connector_open(_connector *c, const char *name, int32_t role)
{
    if (!c || !name || (role != kConnectorDevice && role != kConnectorDriver)) return -1;
    std::memset(c, 0, sizeof *c);
    // Zero is a valid descriptor, so the memset alone would not mark these as unopened.
    c->stampblock.fd = c->devicequeue.fd = c->driverqueue.fd = -1;
    c->role = role;
    if (rwlink_basename(name, c->base, sizeof c->base) != 0) return -1;

    bool ok = open_semaphore(c, &c->token, "c1") == 0;
    if (ok && !is_device(c)) ok = rwsem_trywait(&c->token) == 0;  // one driver at a time
    // Set for both roles at this point, but for a driver it means the token was really taken. The
    // failure path relies on that to post back only a token this side holds.
    if (ok) c->holder = 1;
    // The && chain stops at the first failure, and the cleanup below closes just what was opened.
    ok = ok && open_semaphore(c, &c->todriver, "c2") == 0 && open_semaphore(c, &c->todevice, "c3") == 0 &&
         open_block(c, &c->stampblock, "c4", kStampsBytes) == 0 &&
         open_block(c, &c->devicequeue, "c5", kQueueBytes) == 0 &&
         open_block(c, &c->driverqueue, "c6", kQueueBytes) == 0;
    if (!ok) {
        if (!is_device(c) && c->holder && c->token.sem) rwsem_post(&c->token);
        if (is_device(c) && c->token.sem) {
            char token[kLinkNameSize + 8];
            object_name(c, "c1", token, sizeof token);
            rwsem_unlink(token);
        }
        close_objects(c);
        c->holder = 0;
        return -1;
    }
    c->stamps = static_cast<int32_t *>(c->stampblock.addr);
    // A link that has just opened is not idle: its first wait is yet to come.
    c->waitstart = connector_gettickcount();
    c->devicecodes = static_cast<int32_t *>(c->devicequeue.addr);
    c->drivercodes = static_cast<int32_t *>(c->driverqueue.addr);
    if (is_device(c)) {
        int32_t stamp = int32_t(uint32_t(connector_gettickcount()));
        // Zero in a stamp means that side is absent, so a tick whose low 32 bits are zero is
        // stored as 1.
        __atomic_store_n(&c->stamps[0], stamp ? stamp : 1, __ATOMIC_RELEASE);
        // Posted last, after the blocks are open and the stamp is written: a driver that gets the
        // token can then open the rest and copy a finished stamp.
        rwsem_post(&c->token);
        c->state = kLinkWaiting;
        c->holder = 0;
    } else {
        c->state = kLinkUp;
        c->holder = 1;
        // Copying the device's stamp is what joins the two sides: connector_checkconnect accepts
        // the link only while both words are equal and not zero.
        __atomic_store_n(&c->stamps[1], __atomic_load_n(&c->stamps[0], __ATOMIC_ACQUIRE), __ATOMIC_RELEASE);
    }
    return 0;
}

// Also moves a waiting device to kLinkUp, the first time it finds the driver's matching stamp. A
// link closed on this side stays closed, whatever the stamps say.
int32_t connector_checkconnect(_connector *c)
{
    if (!c || !c->stamps || c->state == kLinkClosed) return -1;
    int32_t device = __atomic_load_n(&c->stamps[0], __ATOMIC_ACQUIRE);
    int32_t driver = __atomic_load_n(&c->stamps[1], __ATOMIC_ACQUIRE);
    if (device == 0 || device != driver) return -1;
    c->state = kLinkUp;
    return 0;
}

int32_t connector_wait(_connector *c)
{
    if (!c) return -1;
    // Restarted before the link check, so even a wait that fails at once counts as activity for
    // connector_idlecheck.
    c->waitstart = connector_gettickcount();
    if (connector_checkconnect(c) != 0) return -1;
    return rwsem_wait(own_wait(c)) == 0 ? 0 : -1;
}

int32_t connector_trywait(_connector *c)
{
    if (connector_checkconnect(c) != 0) return -1;
    return rwsem_trywait(own_wait(c)) == 0 ? 0 : -1;
}

int32_t connector_signal(_connector *c)
{
    if (connector_checkconnect(c) != 0) return -1;
    return rwsem_post(peer_wait(c)) == 0 ? 0 : -1;
}

int32_t connector_idlecheck(_connector *c)
{
    // Idle time runs from the start of the last connector_wait, and must exceed the limit, not
    // just reach it. A link still waiting for its driver is not timed out.
    if (c && c->state == kLinkUp && connector_gettickcount() - c->waitstart > kLinkIdleTimeoutMs) {
        c->state = kLinkClosed;
        // Frees a thread of this same side that is blocked in connector_wait; the closed state,
        // set first, makes its next call fail.
        rwsem_post(own_wait(c));
    }
    return 0;
}

int32_t connector_pushcommand(_connector *c, int32_t code)
{
    if (!c || !pushing_queue(c)) return -1;
    int32_t *queue = pushing_queue(c);
    int32_t count = queue[kLinkQueueWords - 1];
    // A full queue refuses the code rather than overwriting one that is unread.
    if (count < 0 || count >= kLinkQueueCapacity) return -1;
    queue[count] = code;
    // The count is raised after the code is stored, so the reader never sees a slot counted before
    // it is filled. With count 2, the code goes to queue[2] and the count becomes 3.
    __atomic_store_n(&queue[kLinkQueueWords - 1], count + 1, __ATOMIC_RELEASE);
    return 0;
}

int32_t connector_commandcount(_connector *c)
{
    return c && reading_queue(c) ? clamped_count(reading_queue(c)) : 0;
}

int32_t connector_getcommand(_connector *c, int32_t *code, int32_t index)
{
    // Reading does not remove: a code keeps its index until connector_clearcommands resets the
    // count.
    if (!c || !code || !reading_queue(c) || index < 0 || index >= connector_commandcount(c)) return -1;
    *code = reading_queue(c)[index];
    return 0;
}

void connector_clearcommands(_connector *c)
{
    if (c && reading_queue(c)) __atomic_store_n(&reading_queue(c)[kLinkQueueWords - 1], 0, __ATOMIC_RELEASE);
}

int32_t connector_close(_connector *c)
{
    if (!c) return -1;
    int32_t result = 0;
    if (c->token.sem) {
        if (!is_device(c)) {
            // Giving the token back lets another driver link to the same device.
            if (c->holder) result |= rwsem_post(&c->token);
        } else {
            char token[kLinkNameSize + 8];
            object_name(c, "c1", token, sizeof token);
            result |= rwsem_unlink(token);
            if (!c->holder) rwsem_trywait(&c->token);  // an unclaimed token: no driver linked
        }
        c->holder = 0;
    }
    // Clearing this side's own stamp breaks the match for both. It comes before the post below, so
    // a woken partner finds the link down at its next check.
    if (c->stamps) __atomic_store_n(&c->stamps[is_device(c) ? 0 : 1], 0, __ATOMIC_RELEASE);
    c->state = kLinkClosed;
    if (c->token.sem) result |= rwsem_close(&c->token);
    // Wake a partner blocked in its wait, so that it finds the link down.
    if (peer_wait(c)->sem) rwsem_post(peer_wait(c));
    if (c->todriver.sem) result |= rwsem_close(&c->todriver);
    if (c->todevice.sem) result |= rwsem_close(&c->todevice);
    // Has to precede close_objects, which closes the block the queue lives in.
    if (reading_queue(c)) connector_clearcommands(c);
    result |= close_objects(c);
    // The maker takes its names along, so that no block outlives the link; a driver
    // still holding one keeps its mapping until it finds the link down.
    if (is_device(c) && c->base[0]) {
        char name[kLinkNameSize + 8];
        for (const char *suffix : {"c2", "c3"}) {
            object_name(c, suffix, name, sizeof name);
            rwsem_unlink(name);
        }
        for (const char *suffix : {"c4", "c5", "c6"}) {
            object_name(c, suffix, name, sizeof name);
            rwshmem_unlink(name);
        }
    }
    return result;
}

void rwring_init(_linkring *ring)
{
    ring->start = 0;
    ring->published = 0;
    ring->pending = 0;
    ring->capacity = kLinkRingCapacity;
}

int32_t rwring_push(_linkring *ring, const _linkevent *event)
{
    if (!ring || !event) return -1;
    // Pending events lie directly behind the published ones, and both take up room. With start 10,
    // published 3 and pending 2, the new event goes to slot 15, wrapping at the capacity. It stays
    // out of the published count until rwring_publish.
    int32_t used = ring->published + ring->pending;
    if (ring->start < 0 || ring->start >= kLinkRingCapacity || ring->published < 0 || ring->pending < 0 ||
        used >= kLinkRingCapacity)
        return -1;
    ring->events[(ring->start + used) % kLinkRingCapacity] = *event;
    ring->pending += 1;
    return 0;
}

void rwring_publish(_linkring *ring)
{
    if (!ring) return;
    // Drops the batch published before and puts the pending one in its place: start 10, published
    // 3, pending 2 become start 13, published 2, pending 0. The start must move first, as it needs
    // the old published count.
    ring->start = (ring->start + ring->published) % kLinkRingCapacity;
    ring->published = ring->pending;
    ring->pending = 0;
}

int32_t rwring_published(const _linkring *ring, int32_t *start)
{
    if (start) *start = 0;
    if (!ring) return 0;
    int32_t first = __atomic_load_n(&ring->start, __ATOMIC_ACQUIRE);
    int32_t count = __atomic_load_n(&ring->published, __ATOMIC_ACQUIRE);
    // Out-of-range values yield an empty batch with start 0. A start equal to the capacity is let
    // through and folds to slot 0 below.
    if (first < 0 || first > kLinkRingCapacity || count < 0 || count > kLinkRingCapacity) return 0;
    if (start) *start = first % kLinkRingCapacity;
    return count;
}

int64_t rwlink_slicebytes(int64_t vs)
{
    // Vectors shorter than kLinkMinVector still take the room of that many doubles, so small sizes
    // share one layout.
    return (vs > int64_t(kLinkMinVector) ? vs : int64_t(kLinkMinVector)) * int64_t(sizeof(double));
}

int64_t rwlink_audiobytes(int64_t channels, int64_t vs)
{
    return channels * rwlink_slicebytes(vs);
}
