// The post queue: the hand-off of rows from posting threads to the main thread. A
// ring of row pointers for one reader and one writer, one slot always empty; a
// writer lock turns any number of posting threads into that one writer, held only
// for the pointer copy. The reader (the main thread's drain) takes no lock.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "editor/console/postrow.h"

class Postqueue {
public:
    explicit Postqueue(long capacity);
    ~Postqueue();
    Postqueue(const Postqueue &) = delete;
    Postqueue &operator=(const Postqueue &) = delete;

    // Writes up to count rows in order; answers how many fit. *wasEmpty is false only
    // when rows were waiting before them and the reader took none meanwhile, so that a
    // pass still to come takes these too; otherwise the reader must be woken. Any thread.
    long enqueue(Postrow *const *rows, long count, bool *wasEmpty = nullptr);
    // Takes up to max rows in order into out; answers how many. Main thread only.
    long dequeue(Postrow **out, long max);
    // Rows waiting (exact on the reader's side). Called after a dequeue, it sees every
    // row whose writer did not wake the reader.
    long ready() const;
    long capacity() const { return capacity_; }
    // A new capacity drops (and frees) the rows waiting. Main thread only.
    void resize(long capacity);

private:
    void dropall();

    // Held for a few pointer copies only: posting threads spin rather than sleep.
    class SpinLock {
    public:
        void lock();
        void unlock() { flag_.clear(std::memory_order_release); }

    private:
        std::atomic_flag flag_ = ATOMIC_FLAG_INIT;
    };
    SpinLock writer_;
    // Left unset: a slot is read only after a writer filled it, so a fresh ring's pages
    // stay untouched until rows reach them.
    std::unique_ptr<Postrow *[]> buffer_;
    long capacity_;
    alignas(64) std::atomic<long> start_{0};  // next slot to read
    alignas(64) std::atomic<long> end_{0};    // next slot to write
};
