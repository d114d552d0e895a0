// A mutex in one word, for locks made by the thousand and taken far more often than
// they are contended (every writable list has one). Free, it is taken by one
// compare-and-swap and given back by one exchange, where a system mutex costs a call
// and a few dozen instructions each way; a thread that finds it held sleeps until
// it is given back, as with a system mutex. Not recursive. The word says whether it
// is free (0), held (1) or held with threads asleep on it (2): only a release from 2
// wakes anyone.
#pragma once

#include <atomic>
#include <cstdint>

class WordLock {
public:
    void lock()
    {
        uint32_t seen = 0;
        if (!state_.compare_exchange_strong(seen, 1, std::memory_order_acquire, std::memory_order_relaxed))
            wait_for(seen);
    }
    void unlock()
    {
        if (state_.exchange(0, std::memory_order_release) == 2) wake_one();
    }

private:
    // Out of line, so that taking and giving back a free lock saves no registers.
    [[gnu::noinline]] void wait_for(uint32_t seen)
    {
        if (seen != 2) seen = state_.exchange(2, std::memory_order_acquire);
        while (seen != 0) {
            state_.wait(2, std::memory_order_relaxed);
            seen = state_.exchange(2, std::memory_order_acquire);
        }
    }
    [[gnu::noinline]] void wake_one() { state_.notify_one(); }

    std::atomic<uint32_t> state_{0};
};
