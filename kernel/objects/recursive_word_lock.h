// A recursive mutex in two words and a count, for locks taken thousands of times at
// start and held again by the thread holding them (making a class's method objects
// runs the library's own code, which may come back for the same lock). The holding
// thread takes it again by comparing one word and counting; any other takes the
// WordLock below it. A system recursive mutex costs a call and a few dozen
// instructions each way. Constant-initialised, so a static one is usable before any
// constructor runs.
#pragma once

#include <atomic>

#include "kernel/objects/word_lock.h"

class RecursiveWordLock {
public:
    void lock()
    {
        const void *self = this_thread();
        // Only this thread ever stores its own mark here, so a relaxed load that
        // finds it finds this thread holding the lock.
        if (owner_.load(std::memory_order_relaxed) == self) {
            ++depth_;
            return;
        }
        lock_.lock();
        owner_.store(self, std::memory_order_relaxed);
        depth_ = 1;
    }
    void unlock()
    {
        if (--depth_ != 0) return;
        owner_.store(nullptr, std::memory_order_relaxed);
        lock_.unlock();
    }

private:
    // The thread's own block, one address per live thread, read without a call.
    static const void *this_thread() { return __builtin_thread_pointer(); }

    WordLock lock_;
    std::atomic<const void *> owner_{nullptr};
    long depth_ = 0;  // the holder's count; touched only while held
};
