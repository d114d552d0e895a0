// A lock for sections of a few dozen instructions: taking and releasing it is one
// atomic exchange and one store, where a system mutex costs a call and several
// dozen instructions each way. A thread that finds it taken spins a little, then
// yields its processor until it is free. Not recursive. Constant-initialised, so a
// static one is usable before any constructor runs.
#pragma once

#include <atomic>
#include <thread>

class SpinLock {
public:
    void lock()
    {
        for (int spins = 0; held_.exchange(true, std::memory_order_acquire); ++spins) {
            while (held_.load(std::memory_order_relaxed)) {
                if (++spins > 64) std::this_thread::yield();
            }
        }
    }
    void unlock() { held_.store(false, std::memory_order_release); }

private:
    std::atomic<bool> held_{false};
};
