// The main-thread event handler on the toolkit's message loop, driven in process:
// wake-ups from any thread, one service per burst of flags, the order of service
// (low-priority queue, redraw queue, scheduler poll), throttles across services,
// overdrive holding the poll back, the redraw interval, nested loops started from a
// deferred call, the redraw queue's own rules, and the console rows each service
// writes out, and a scheduler clock set back delaying none of the waits.
#include "ruv/mainthread.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "console_capture.h"
#include "editor/console/console.h"
#include "ruv/defer.h"
#include "ruv/dispatch.h"
#include "ruv/eventcontext.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/qelem.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "ruv/systimer.h"
#include "test_atoms.h"

namespace {

using ruvtest::as_method;

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Runs the message loop until pred holds or the time-out passes; answers pred().
bool run_until(const std::function<bool()> &pred, double timeout_ms = 10000)
{
    auto start = Clock::now();
    while (!pred() && ms_since(start) < timeout_ms) ruvapplication_runfor(1);
    return pred();
}

// Runs the loop until no service has run for `quiet_ms`.
void settle(double quiet_ms = 60)
{
    auto start = Clock::now();
    int64_t seen = ruvapplication_servicecount();
    auto last_change = Clock::now();
    while (ms_since(last_change) < quiet_ms && ms_since(start) < 10000) {
        ruvapplication_runfor(5);
        if (ruvapplication_servicecount() != seen) {
            seen = ruvapplication_servicecount();
            last_change = Clock::now();
        }
    }
}

std::vector<std::string> g_log;
std::vector<int64_t> g_log_service;
std::vector<Clock::time_point> g_log_time;

void log_event(const char *what)
{
    g_log.push_back(what);
    g_log_service.push_back(ruvapplication_servicecount());
    g_log_time.push_back(Clock::now());
}

class MainThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(ruvapplication_get(), nullptr) << "start-up makes the application's event handler";
        settle();
        g_log.clear();
        g_log_service.clear();
        g_log_time.clear();
    }
    void TearDown() override
    {
        ruv_overdrive(0);
        settle();
    }
};

TEST_F(MainThreadTest, TheApplicationObjectIsBoundByName)
{
    EXPECT_EQ(gensym("ruvapplication")->thing, ruvapplication_get());
    EXPECT_DOUBLE_EQ(ruvapplication_geteventinterval(), RUVAPPLICATION_EVENTINTERVAL);
}

void log_queue(void *)
{
    log_event("queue");
}

TEST_F(MainThreadTest, RaisingTheQueueFlagTwiceGivesOneService)
{
    const int64_t before = ruvapplication_servicecount();
    ruvapplication_triggerscheddequeue();
    ruvapplication_triggerscheddequeue();
    settle();
    EXPECT_EQ(ruvapplication_servicecount() - before, 1);
}

TEST_F(MainThreadTest, AnElementSetFromAnotherThreadWakesTheMainThread)
{
    qelem *q = qelem_new(nullptr, as_method(log_queue));
    std::thread([q] { qelem_set(q); }).join();
    EXPECT_TRUE(run_until([] { return !g_log.empty(); }));
    qelem_free(q);
}

TEST_F(MainThreadTest, HundredAndOneElementsTakeTwoServices)
{
    std::vector<qelem *> qs;
    for (int i = 0; i < 101; ++i) qs.push_back(qelem_new(nullptr, as_method(log_queue)));
    for (qelem *q : qs) qelem_set(q);
    ASSERT_TRUE(run_until([] { return g_log.size() == 101; }));
    EXPECT_EQ(g_log_service[0], g_log_service[99]) << "the first hundred in one pass";
    EXPECT_GT(g_log_service[100], g_log_service[99]) << "the rest in a pass of its own";
    for (qelem *q : qs) qelem_free(q);
}

void log_redraw(void *, object *)
{
    log_event("redraw");
}

void log_clock(void *)
{
    log_event("clock");
}

TEST_F(MainThreadTest, OneServiceRunsTheQueueThenTheRedrawQueueThenThePoll)
{
    qelem *q = qelem_new(nullptr, as_method(log_queue));
    object *e = sysqelem_new(nullptr, as_method(log_redraw), nullptr, nullptr);
    ruv_clock *c = clock_new(nullptr, as_method(log_clock));
    clock_fdelay(c, 0);
    systimer_setcurrenttime(clock_returntime() + 1000.0);  // the poll finds the clock due
    // Raised in the opposite order: the service has its own.
    ruvapplication_triggerschedpoll();
    sysqelem_set(e);
    qelem_set(q);
    ASSERT_TRUE(run_until([] { return g_log.size() == 3; }));
    EXPECT_EQ(g_log, (std::vector<std::string>{"queue", "redraw", "clock"}));
    EXPECT_EQ(g_log_service[0], g_log_service[2]);
    qelem_free(q);
    object_free(e);
    clock_free(c);
}

TEST_F(MainThreadTest, OverdriveHoldsThePollBackUntilItIsOff)
{
    ruv_clock *c = clock_new(nullptr, as_method(log_clock));
    clock_fdelay(c, 0);
    systimer_setcurrenttime(clock_returntime() + 1000.0);
    ruv_overdrive(1);
    EXPECT_EQ(ruv_getoverdrive(), 1);
    ruvapplication_triggerschedpoll();
    const int64_t before = ruvapplication_servicecount();
    ruvapplication_runfor(100);
    EXPECT_TRUE(g_log.empty()) << "in overdrive the main thread does not poll";
    EXPECT_LT(ruvapplication_servicecount() - before, 200) << "the held flag re-arms without spinning";
    ruv_overdrive(0);
    EXPECT_TRUE(run_until([] { return g_log.size() == 1; })) << "served once overdrive is off";
    clock_free(c);
}

TEST_F(MainThreadTest, ARedrawAfterARedrawPassWaitsForTheRedrawInterval)
{
    object *e = sysqelem_new(nullptr, as_method(log_redraw), nullptr, nullptr);
    sysqelem_set(e);
    ASSERT_TRUE(run_until([] { return g_log.size() == 1; }));
    sysqelem_set(e);
    ASSERT_TRUE(run_until([] { return g_log.size() == 2; }));
    // 33.3 ms between the passes (the timer counts whole milliseconds); a loaded
    // machine may be later, never earlier.
    double apart = std::chrono::duration<double, std::milli>(g_log_time[1] - g_log_time[0]).count();
    EXPECT_GE(apart, 30.0);
    object_free(e);
}

// A pass that sets a queue element and itself again: the service the queue element
// is due for serves the queue alone, and the redraw waits for its interval instead of
// riding along.
qelem *g_busy_queue = nullptr;
object *g_again = nullptr;
void redraw_then_busy(void *, object *)
{
    log_event("redraw");
    if (g_log.size() < 3) {
        qelem_set(g_busy_queue);
        sysqelem_set(g_again);
    }
}

TEST_F(MainThreadTest, AServiceForTheQueueLeavesARedrawToItsInterval)
{
    g_busy_queue = qelem_new(nullptr, as_method(log_queue));
    g_again = sysqelem_new(nullptr, as_method(redraw_then_busy), nullptr, nullptr);
    sysqelem_set(g_again);
    ASSERT_TRUE(run_until([] { return g_log.size() == 3; }));
    EXPECT_EQ(g_log, (std::vector<std::string>{"redraw", "queue", "redraw"}));
    double apart = std::chrono::duration<double, std::milli>(g_log_time[2] - g_log_time[0]).count();
    EXPECT_GE(apart, 30.0) << "the second pass keeps to the redraw interval";
    qelem_free(g_busy_queue);
    object_free(g_again);
}

// ---- nested loops -------------------------------------------------------------------

long g_level_inside = -1;
long g_level_after = -1;
qelem *g_quitter = nullptr;

void quit_nested(void *)
{
    g_level_inside = ruvapplication_runlevel();
    log_event("quit");
    ruvapplication_quit(0);
}

// Ends a nested loop that nothing else ends, so that a fault fails the test
// instead of hanging it.
struct Watchdog : juce::Timer {
    void timerCallback() override
    {
        stopTimer();
        log_event("watchdog");
        ruvapplication_quit(0);
    }
};

void run_nested(void *, symbol *, long, atom *)
{
    Watchdog watchdog;
    watchdog.startTimer(5000);
    qelem_set(g_quitter);
    ruvapplication_run();  // returns when the quitter has run inside it
    g_level_after = ruvapplication_runlevel();
    log_event("returned");
}

void log_behind(void *)
{
    log_event("behind");
}

// Also when an element waits behind the deferred call in the same pass: the quitter,
// set behind it, wakes nobody, and the pass that would reach both is held by the loop.
TEST_F(MainThreadTest, ANestedLoopStartedFromADeferredCallServesTheQueueAndQuits)
{
    for (const bool behind : {false, true}) {
        SCOPED_TRACE(behind ? "an element waiting behind the call" : "nothing waiting behind the call");
        g_log.clear();
        g_quitter = qelem_new(nullptr, as_method(quit_nested));
        qelem *waiting = qelem_new(nullptr, as_method(log_behind));
        defer_low(nullptr, as_method(run_nested), gensym("modal"), 0, nullptr);
        if (behind) qelem_set(waiting);
        const std::vector<std::string> expected = behind
                                                      ? std::vector<std::string>{"behind", "quit", "returned"}
                                                      : std::vector<std::string>{"quit", "returned"};
        ASSERT_TRUE(run_until([&] { return g_log.size() == expected.size(); }));
        EXPECT_EQ(g_log, expected);
        EXPECT_EQ(g_level_inside, 1);
        EXPECT_EQ(g_level_after, 0);
        EXPECT_EQ(ruvapplication_runlevel(), 0);
        qelem_free(waiting);
        qelem_free(g_quitter);
    }
}

TEST_F(MainThreadTest, QuitWithoutALoopAndWithoutTheFlagDoesNothing)
{
    ruvapplication_quit(0);
    EXPECT_EQ(ruvapplication_runlevel(), 0);
    qelem *q = qelem_new(nullptr, as_method(log_queue));
    qelem_set(q);
    EXPECT_TRUE(run_until([] { return g_log.size() == 1; })) << "the loop still runs";
    qelem_free(q);
}

// ---- the redraw queue ---------------------------------------------------------------

int g_redraws = 0;
void count_redraw(void *, object *)
{
    ++g_redraws;
}

TEST_F(MainThreadTest, RedrawElementsCoalesceAndUnsetReportsWhetherTheyWereQueued)
{
    g_redraws = 0;
    object *e = sysqelem_new(nullptr, as_method(count_redraw), nullptr, nullptr);
    sysqelem_set(e);
    sysqelem_set(e);
    EXPECT_EQ(sysqelem_unset(e), 1);
    EXPECT_EQ(sysqelem_unset(e), 0);
    sysqelem_set(e);
    object_method(e, gensym("set"));  // the same through its message
    sysqelem_dequeue();
    EXPECT_EQ(g_redraws, 1);
    sysqelem_set(e);
    object_free(e);  // freeing unsets it
    sysqelem_dequeue();
    EXPECT_EQ(g_redraws, 1);
}

TEST_F(MainThreadTest, RedrawThrottleBoundsAPassAndANegativeFlushRateSpacesPasses)
{
    g_redraws = 0;
    std::vector<object *> es;
    for (int i = 0; i < 5; ++i)
        es.push_back(sysqelem_new(nullptr, as_method(count_redraw), nullptr, nullptr));
    int64_t old = 0;
    sysqelem_setthrottle(2, &old);
    EXPECT_EQ(old, 1000);
    for (object *e : es) sysqelem_set(e);
    sysqelem_dequeue();
    EXPECT_EQ(g_redraws, 2);

    const double saved_rate = sysqelem_getflushrate();
    sysqelem_setflushrate(-5000.0);  // at most one pass per five seconds
    sysqelem_dequeue();
    EXPECT_EQ(g_redraws, 2) << "too soon after the last pass";
    sysqelem_setflushrate(saved_rate);
    sysqelem_dequeue();
    EXPECT_EQ(g_redraws, 4);
    sysqelem_setthrottle(1000, nullptr);
    sysqelem_dequeue();
    EXPECT_EQ(g_redraws, 5);
    for (object *e : es) object_free(e);
}

// An element set while a pass runs (by its own callback or by another's) is served by
// the next pass, never by the same one and never lost.
object *g_first = nullptr, *g_second = nullptr;
void set_both(void *, object *)
{
    ++g_redraws;
    sysqelem_set(g_first);
    sysqelem_set(g_second);
}

TEST_F(MainThreadTest, AnElementSetDuringAPassWaitsForTheNextPass)
{
    g_redraws = 0;
    g_first = sysqelem_new(nullptr, as_method(set_both), nullptr, nullptr);
    g_second = sysqelem_new(nullptr, as_method(count_redraw), nullptr, nullptr);
    sysqelem_set(g_first);
    sysqelem_dequeue();
    EXPECT_EQ(g_redraws, 1) << "the first element once, the second not yet";
    EXPECT_EQ(sysqelem_unset(g_second), 1) << "the second waits, queued";
    sysqelem_set(g_second);
    sysqelem_dequeue();
    EXPECT_EQ(g_redraws, 3) << "both in the next pass";
    EXPECT_EQ(sysqelem_unset(g_first), 1) << "set again by its own callback: queued still";
    object_free(g_first);
    object_free(g_second);
}

// Another thread sets a second redraw element (which takes the redraw queue's region)
// from inside a redraw callback; it finishes only when the pass holds no lock.
object *g_other_redraw = nullptr;
bool g_region_free = false;
void probe_region(void *, object *)
{
    auto done = std::async(std::launch::async, [] { sysqelem_set(g_other_redraw); });
    g_region_free = done.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
}

TEST_F(MainThreadTest, NoRedrawCallbackRunsWhileTheRedrawQueueIsLocked)
{
    g_redraws = 0;
    object *probe = sysqelem_new(nullptr, as_method(probe_region), nullptr, nullptr);
    g_other_redraw = sysqelem_new(nullptr, as_method(count_redraw), nullptr, nullptr);
    sysqelem_set(probe);
    sysqelem_dequeue();
    EXPECT_TRUE(g_region_free);
    sysqelem_dequeue();
    EXPECT_EQ(g_redraws, 1);
    object_free(probe);
    object_free(g_other_redraw);
}

// Sets the scheduler clock ten minutes back for its lifetime, as a document's
// transport may; then on by as much again, so that later tests find it counting on.
struct ClockSetBack {
    static constexpr double kBack = 600000.0;
    ClockSetBack() { systimer_settime(systimer_gettime() - kBack); }
    ~ClockSetBack() { systimer_settime(systimer_gettime() + kBack); }
};

// The waits between services, and between passes of a spaced redraw queue, are kept
// in real time: a clock set back while one is armed must not hold it back as long.
TEST_F(MainThreadTest, SettingTheSchedulerClockBackDelaysNoWaitingService)
{
    ruvapplication_seteventinterval(200.0);
    qelem *q = qelem_new(nullptr, as_method(log_queue));
    qelem_set(q);
    ASSERT_TRUE(run_until([] { return g_log.size() == 1; }));
    qelem_set(q);  // within the interval: its service waits on the timer
    {
        ClockSetBack back;
        EXPECT_TRUE(run_until([] { return g_log.size() == 2; }, 5000)) << "the queue's service";
    }
    qelem_free(q);
    ruvapplication_seteventinterval(RUVAPPLICATION_EVENTINTERVAL);

    g_redraws = 0;
    object *e = sysqelem_new(nullptr, as_method(count_redraw), nullptr, nullptr);
    const double saved_rate = sysqelem_getflushrate();
    sysqelem_setflushrate(-100.0);  // at most one pass per 100 ms
    sysqelem_set(e);
    sysqelem_dequeue();
    ASSERT_EQ(g_redraws, 1);
    {
        ClockSetBack back;
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        sysqelem_set(e);
        sysqelem_dequeue();
        EXPECT_EQ(g_redraws, 2) << "the redraw pass";
    }
    sysqelem_setflushrate(saved_rate);
    object_free(e);
}

// ---- console rows --------------------------------------------------------------------

TEST_F(MainThreadTest, ServicesDrainTheConsoleThroughItsQueueElement)
{
    ruvwindow *console = ruvwindow_get();
    ASSERT_NE(console, nullptr);
    testing::internal::CaptureStdout();
    const long before = ruvwindow_getsize(console);
    post("row from a service");
    EXPECT_EQ(ruvwindow_getsize(console), before) << "posting never drains";
    EXPECT_TRUE(run_until([console, before] { return ruvwindow_getsize(console) > before; }));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_STREQ(postrow_gettext(ruvwindow_getrow(console, before)), "row from a service");
    EXPECT_NE(out.find("row from a service\n"), std::string::npos) << out;
}

// A finished line needs no pass of the low-priority queue, and so none of its
// interval: with the queue switched off, a row posted from another thread still
// reaches standard output from the next few messages of the loop.
TEST_F(MainThreadTest, APostReachesStandardOutputWithoutAPassOfTheQueue)
{
    ruvwindow *console = ruvwindow_get();
    ASSERT_NE(console, nullptr);
    testing::internal::CaptureStdout();
    const long before = ruvwindow_getsize(console);
    void *saved = sched_disablequeue(reinterpret_cast<void *>(1));
    std::thread([] { post("row without the queue"); }).join();
    bool arrived = false;
    for (int i = 0; i < 20 && !arrived; ++i) {
        ruvapplication_runfor(0);
        arrived = ruvwindow_getsize(console) > before;
    }
    sched_disablequeue(saved);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(arrived);
    EXPECT_STREQ(postrow_gettext(ruvwindow_getrow(console, before)), "row without the queue");
    EXPECT_NE(out.find("row without the queue\n"), std::string::npos) << out;
}

// The handler's clock starts with the process, and a handler made a moment later has
// run nothing yet: its first service, the one that serves what start-up queued, runs
// from the next messages of the loop instead of waiting out the redraw interval
// (about 33 ms) on a timer.
TEST_F(MainThreadTest, AFreshHandlersFirstServiceDoesNotWaitNearTheClocksStart)
{
    qelem *q = qelem_new(nullptr, as_method(log_queue));
    const double clock = systimer_gettime();
    const auto wall = Clock::now();
    ruvapplication_free();
    systimer_settime(1.0);
    qelem_set(q);  // nobody to wake yet
    ruvapplication_init();
    for (int i = 0; i < 5 && g_log.empty(); ++i) ruvapplication_runfor(0);
    systimer_settime(clock + ms_since(wall));
    EXPECT_EQ(g_log, std::vector<std::string>{"queue"});
    ASSERT_NE(ruvapplication_get(), nullptr);
    EXPECT_EQ(gensym("ruvapplication")->thing, ruvapplication_get());
    qelem_free(q);
}

TEST_F(MainThreadTest, EventIntervalIsNeverNegative)
{
    ruvapplication_seteventinterval(-3.0);
    EXPECT_DOUBLE_EQ(ruvapplication_geteventinterval(), 0.0);
    ruvapplication_seteventinterval(5.0);
    EXPECT_DOUBLE_EQ(ruvapplication_geteventinterval(), 5.0);
    ruvapplication_seteventinterval(RUVAPPLICATION_EVENTINTERVAL);
}

}  // namespace
