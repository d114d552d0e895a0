// MainThreadEventHandler: the bridge between the toolkit's message loop and the
// kernel's queues. Any thread raises one of three pending flags; the handler then
// arranges one service on the message thread, at once (a posted message) or after
// the rest of the interval of the kind of work waiting (its timer).
#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <limits>

class MainThreadEventHandler : public juce::MessageListener, public juce::Timer {
public:
    MainThreadEventHandler() = default;
    ~MainThreadEventHandler() override;

    void handleMessage(const juce::Message &message) override;
    void timerCallback() override;

    void triggerSchedDequeue();
    void triggerSysqelemDequeue();
    void triggerSchedPoll();

    // The wait in milliseconds before the next service may run (lock held).
    double millisecondsUntilNextMessageisAllowed();
    // The service routine (message thread only).
    void invoke();
    void doFirstTimeInit();

    // A nested dispatch loop started from inside a service (a dialog opened by a
    // deferred call, say) must still be served: for its duration the running service
    // no longer counts as running. Answers what leaveNestedLoop restores.
    char enterNestedLoop();
    void leaveNestedLoop(char saved);

    void setEventInterval(double ms);
    double getEventInterval();
    int64_t serviceCount() const { return services_.load(std::memory_order_relaxed); }

private:
    void trigger();  // lock held
    void raise(char &flag);

    juce::CriticalSection lock_;
    char queueFlag_ = 0, redrawFlag_ = 0, pollFlag_ = 0;
    char posted_ = 0;
    char inService_ = 0;
    char initialised_ = 0;
    double eventInterval_ = 2.0;
    double redrawInterval_ = 33.3333;
    // Never run counts as long ago: the clock starts with the process, so a first
    // service that took 0 for its last run would wait out an interval at start-up.
    static constexpr double kNever = -std::numeric_limits<double>::infinity();
    double lastQueueRun_ = kNever, lastRedrawRun_ = kNever, lastPoll_ = kNever;
    double deadline_ = 0;  // when the armed timer's service is due (the handler's clock)
    std::atomic<int64_t> services_{0};
};

// The process's one handler: made and destroyed by the ruvapplication object on the
// main thread; the trigger entry points reach it through here.
MainThreadEventHandler *mainthread_handler_create();
void mainthread_handler_destroy();
MainThreadEventHandler *mainthread_handler_get();
