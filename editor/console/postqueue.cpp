// The post queue's ring: granted room in up to two blocks (to the end of the buffer,
// then from its start), published by one release store of the write position.
#include "editor/console/postqueue.h"

#include <algorithm>
#include <thread>

void Postqueue::SpinLock::lock()
{
    for (int spins = 0; flag_.test_and_set(std::memory_order_acquire); ++spins) {
        if (spins > 64) std::this_thread::yield();
        __builtin_ia32_pause();
    }
}

Postqueue::Postqueue(long capacity)
    : buffer_(new Postrow *[static_cast<size_t>(std::max(capacity, 2L))]), capacity_(std::max(capacity, 2L))
{
}

Postqueue::~Postqueue()
{
    dropall();
}

long Postqueue::enqueue(Postrow *const *rows, long count, bool *wasEmpty)
{
    if (wasEmpty) *wasEmpty = false;
    if (count <= 0) return 0;
    std::lock_guard lock(writer_);
    const long n = capacity_;
    const long start = start_.load(std::memory_order_seq_cst);
    const long end = end_.load(std::memory_order_relaxed);
    const long used = (end - start + n) % n;
    const long granted = std::min(count, n - 1 - used);
    const long first = std::min(granted, n - end);
    std::copy(rows, rows + first, buffer_.get() + end);
    std::copy(rows + first, rows + granted, buffer_.get());
    end_.store((end + granted) % n, std::memory_order_seq_cst);
    // The reader need not be woken when rows were waiting and it has not taken any
    // since: its next pass ends by looking again, after this write.
    if (wasEmpty) *wasEmpty = used == 0 || start_.load(std::memory_order_seq_cst) != start;
    return granted;
}

long Postqueue::dequeue(Postrow **out, long max)
{
    if (max <= 0) return 0;
    const long n = capacity_;
    const long end = end_.load(std::memory_order_acquire);
    const long start = start_.load(std::memory_order_relaxed);
    const long taken = std::min(max, (end - start + n) % n);
    const long first = std::min(taken, n - start);
    std::copy(buffer_.get() + start, buffer_.get() + start + first, out);
    std::copy(buffer_.get(), buffer_.get() + (taken - first), out + first);
    start_.store((start + taken) % n, std::memory_order_release);
    return taken;
}

long Postqueue::ready() const
{
    // Pairs with the writers' seq_cst load of the read position: a writer that saw
    // rows waiting published its own before this load can miss it.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    const long n = capacity_;
    return (end_.load(std::memory_order_seq_cst) - start_.load(std::memory_order_relaxed) + n) % n;
}

void Postqueue::resize(long capacity)
{
    capacity = std::max(capacity, 2L);
    std::lock_guard lock(writer_);
    if (capacity == capacity_) return;
    dropall();
    buffer_.reset(new Postrow *[static_cast<size_t>(capacity)]);
    capacity_ = capacity;
    start_.store(0, std::memory_order_relaxed);
    end_.store(0, std::memory_order_release);
}

void Postqueue::dropall()
{
    Postrow *row;
    while (dequeue(&row, 1) == 1) postrow_free(row);
}
