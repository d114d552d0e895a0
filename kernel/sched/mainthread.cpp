// The main-thread event handler: pending flags raised from any thread, one service
// arranged at a time on the toolkit's message thread, each kind of work kept to its
// interval; and the toolkit's message manager brought up on the main thread.
#include "ruv/mainthread.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <shared_mutex>

#include "kernel/sched/mainthread_handler.h"
#include "kernel/sched/queue_links.h"
#include "ruv/qelem.h"
#include "ruv/sched.h"

namespace {

std::shared_mutex g_handler_mutex;
MainThreadEventHandler *g_handler = nullptr;

// Clears the in-service flag and re-arms the handler however the service ends,
// also when a callback throws through it.
struct ServiceEnd {
    explicit ServiceEnd(std::function<void()> f) : finish(std::move(f)) {}
    ~ServiceEnd() { finish(); }
    std::function<void()> finish;
};

// The timer counts whole milliseconds and may fire up to one early: work within this
// much of its interval is due, so that an early timer never leaves it to a busy loop.
constexpr double kDueSlack = 1.0;

// The wait before work last run at `last` is due again.
double wait_for(double now, double last, double interval)
{
    double elapsed = std::max(0.0, now - last);
    return elapsed + kDueSlack < interval ? interval - elapsed : 0;
}

}  // namespace

// Real time, not the scheduler clock: that clock can be set (a transport, an audio
// engine taking over), and an armed wait measured on it would stretch by as much.
double mainthread_now()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// ---- the handler -------------------------------------------------------------------

MainThreadEventHandler::~MainThreadEventHandler()
{
    stopTimer();
}

void MainThreadEventHandler::handleMessage(const juce::Message &)
{
    invoke();
}

// The toolkit's timer thread counts a new timer's first period from its own last
// wake-up, so a timer may come early; the service waits for its own deadline.
void MainThreadEventHandler::timerCallback()
{
    {
        const juce::ScopedLock sl(lock_);
        const double remaining = deadline_ - mainthread_now();
        if (remaining > 1.0) {
            startTimer((int)remaining);
            return;
        }
    }
    stopTimer();
    invoke();
}

void MainThreadEventHandler::raise(char &flag)
{
    const juce::ScopedLock sl(lock_);
    if (flag) return;
    flag = 1;
    trigger();
}

void MainThreadEventHandler::triggerSchedDequeue()
{
    raise(queueFlag_);
}

void MainThreadEventHandler::triggerSysqelemDequeue()
{
    raise(redrawFlag_);
}

void MainThreadEventHandler::triggerSchedPoll()
{
    raise(pollFlag_);
}

double MainThreadEventHandler::millisecondsUntilNextMessageisAllowed()
{
    const double now = mainthread_now();
    // The soonest any raised kind is due: one that is due now is served now, whatever
    // the others still wait for.
    double w = std::numeric_limits<double>::infinity();
    if (queueFlag_) w = std::min(w, wait_for(now, lastQueueRun_, eventInterval_));
    if (redrawFlag_) w = std::min(w, wait_for(now, lastRedrawRun_, redrawInterval_));
    if (pollFlag_) w = std::min(w, wait_for(now, lastPoll_, eventInterval_));
    return std::isfinite(w) ? w : 0;
}

void MainThreadEventHandler::trigger()
{
    if (posted_ || inService_) return;  // the pending or running service re-arms itself
    const double w = millisecondsUntilNextMessageisAllowed();
    posted_ = 1;
    if (w > 1.0) {
        deadline_ = mainthread_now() + (int)w;
        startTimer((int)w);
    } else {
        postMessage(new juce::Message());
    }
}

void MainThreadEventHandler::invoke()
{
    const juce::MessageManager::ScopedEventContext context(5);
    const juce::ScopedLock sl(lock_);
    posted_ = 0;
    inService_ = 1;
    ++services_;
    ServiceEnd end([this] {
        inService_ = 0;
        if (queueFlag_ || redrawFlag_ || pollFlag_) trigger();
    });

    if (!initialised_) {
        initialised_ = 1;
        const juce::ScopedUnlock ul(lock_);
        doFirstTimeInit();
    }
    if (queueFlag_) {
        queueFlag_ = 0;
        const juce::ScopedUnlock ul(lock_);
        sched_dequeue();
        lastQueueRun_ = mainthread_now();
    }
    // Redraw passes keep to their interval also when a service runs for other work in
    // between: a request waits, flag raised, for the service that is due for it.
    if (redrawFlag_ && wait_for(mainthread_now(), lastRedrawRun_, redrawInterval_) == 0) {
        redrawFlag_ = 0;
        // Passes are spaced from start to start: a pass and the paint it causes take
        // part of the interval, not an interval more.
        lastRedrawRun_ = mainthread_now();
        const juce::ScopedUnlock ul(lock_);
        sysqelem_dequeue();
    }
    // In overdrive the timer thread polls; the flag waits until overdrive is off,
    // looking again one event interval later rather than at once (no busy loop).
    if (pollFlag_) {
        if (ruv_getoverdrive()) {
            lastPoll_ = mainthread_now();
        } else {
            pollFlag_ = 0;
            const juce::ScopedUnlock ul(lock_);
            sched_poll(1);
            lastPoll_ = mainthread_now();
        }
    }
}

char MainThreadEventHandler::enterNestedLoop()
{
    // Elements set behind others wake nobody: the pass that is to reach them may be the
    // one this loop holds until it ends. The loop serves them itself.
    const bool waiting = queue_haswaiting();
    const juce::ScopedLock sl(lock_);
    char saved = inService_;
    inService_ = 0;
    if (waiting) queueFlag_ = 1;
    if (queueFlag_ || redrawFlag_ || pollFlag_) trigger();
    return saved;
}

void MainThreadEventHandler::leaveNestedLoop(char saved)
{
    const juce::ScopedLock sl(lock_);
    inService_ = saved;
}

void MainThreadEventHandler::doFirstTimeInit()
{
    // The menu system and the font panel join here once they exist.
}

void MainThreadEventHandler::setEventInterval(double ms)
{
    const juce::ScopedLock sl(lock_);
    eventInterval_ = std::isfinite(ms) ? std::max(0.0, ms) : RUVAPPLICATION_EVENTINTERVAL;
}

double MainThreadEventHandler::getEventInterval()
{
    const juce::ScopedLock sl(lock_);
    return eventInterval_;
}

MainThreadEventHandler *mainthread_handler_create()
{
    std::unique_lock guard(g_handler_mutex);
    if (!g_handler) g_handler = new MainThreadEventHandler();
    return g_handler;
}

void mainthread_handler_destroy()
{
    MainThreadEventHandler *h;
    {
        std::unique_lock guard(g_handler_mutex);
        h = g_handler;
        g_handler = nullptr;
    }
    delete h;
}

MainThreadEventHandler *mainthread_handler_get()
{
    std::shared_lock guard(g_handler_mutex);
    return g_handler;
}

// ---- the C entry points ------------------------------------------------------------

void ruvapplication_triggerscheddequeue(void)
{
    std::shared_lock guard(g_handler_mutex);
    if (g_handler) g_handler->triggerSchedDequeue();
}

void ruvapplication_triggersysqelemdequeue(void)
{
    std::shared_lock guard(g_handler_mutex);
    if (g_handler) g_handler->triggerSysqelemDequeue();
}

void ruvapplication_triggerschedpoll(void)
{
    std::shared_lock guard(g_handler_mutex);
    if (g_handler) g_handler->triggerSchedPoll();
}

int64_t ruvapplication_servicecount(void)
{
    std::shared_lock guard(g_handler_mutex);
    return g_handler ? g_handler->serviceCount() : 0;
}

// ---- the toolkit's message manager -------------------------------------------------

void mainthread_init(void)
{
    // The calling thread (the kernel's main thread) becomes the toolkit's message thread.
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
}

void mainthread_shutdown(void)
{
    mainthread_handler_destroy();
    juce::DeletedAtShutdown::deleteAll();
    juce::MessageManager::deleteInstance();
}
