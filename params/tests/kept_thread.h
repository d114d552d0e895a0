// One thread other than the main one kept for the steps of a test, so that what a
// thread keeps between values stays with it from one step to the next.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace paramtest {

class KeptThread {
public:
    KeptThread() : thread_([this] { loop(); }) {}
    ~KeptThread()
    {
        {
            std::lock_guard<std::mutex> hold(lock_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    KeptThread(const KeptThread &) = delete;
    KeptThread &operator=(const KeptThread &) = delete;

    // Runs `step` on the kept thread and returns when it is done.
    void run(std::function<void()> step)
    {
        std::unique_lock<std::mutex> hold(lock_);
        step_ = std::move(step);
        wake_.notify_all();
        wake_.wait(hold, [this] { return !step_; });
    }

private:
    void loop()
    {
        std::unique_lock<std::mutex> hold(lock_);
        for (;;) {
            wake_.wait(hold, [this] { return stop_ || static_cast<bool>(step_); });
            if (stop_) return;
            step_();
            step_ = nullptr;
            wake_.notify_all();
        }
    }

    std::mutex lock_;
    std::condition_variable wake_;
    std::function<void()> step_;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace paramtest
