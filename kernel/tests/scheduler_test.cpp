// The scheduler under a clock the tests control: polls are run by hand with an
// explicit "now", so order, throttle, slop, chaining, purges, the stop key, the
// diagnostic dump and the MIDI packet ring's draining can be checked exactly. The
// timer thread is not running here (timer_test.cpp covers it).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <future>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "console_capture.h"
#include "gui_display.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/eventcontext.h"
#include "ruv/mainthread.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/post.h"
#include "ruv/qelem.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/sysmidi.h"
#include "ruv/systimer.h"
#include "test_atoms.h"

namespace {

using ruvtest::as_method;

// Arms named clocks at chosen due times, runs the scheduler by hand and compares what fired, and
// at which logical time, with an expected list. Probe callbacks write into a Log; its optional
// follow-up then sets, unsets or inspects clocks from inside the poll. The fixture puts the
// process-wide settings (stop state, throttle, slop, global time) back around a test and refuses
// to start if an earlier one left a clock or a scheduler behind, so a test must release what it
// makes. Schedulers that are not chained are driven with scheduler_run, and the MIDI tests add a
// ring whose packets the same poll hands to record_input.
void poll_at(double now)
{
    sched_takepoll(1, &now);
}

// What fired, in order, and the logical time each one saw.
struct Log {
    // Runs parallel to times for clocks; record_input adds a name without a time, so the two
    // differ in length in the test that mixes packets and clocks.
    std::vector<std::string> names;
    std::vector<double> times;
    void add(const std::string &name)
    {
        // Read inside the callback, this is the time the scheduler shows the clock, which can be
        // its nominal time and not the time passed to the poll.
        double t = 0;
        clock_getftime(&t);
        names.push_back(name);
        times.push_back(t);
    }
};

// A clock with a name; its owner is the probe itself (not a kernel object).
struct Probe {
    std::string name;
    Log *log;
    ruv_clock *c;
    // Runs after the firing has been logged, so whatever it sets off comes later in the log than
    // the probe itself.
    std::function<void(Probe &)> then;
    // The probe's address becomes both the clock's owner and the callback's argument. Without a
    // scheduler the clock comes from clock_new, and for these probes it fires in the global poll.
    Probe(std::string n, Log *l, scheduler *s = nullptr) : name(std::move(n)), log(l)
    {
        c = s ? clock_new_withscheduler(this, as_method(fire), s) : clock_new(this, as_method(fire));
    }
    // Probes are declared after their Log, so they are destroyed first and no clock is left
    // pointing at a log that has gone.
    ~Probe() { clock_free(c); }
    // The clock holds this address; a copy would free the same clock a second time.
    Probe(const Probe &) = delete;
    Probe &operator=(const Probe &) = delete;
    static void fire(Probe *p)
    {
        p->log->add(p->name);
        if (p->then) p->then(*p);
    }
};

// Base of the tests here, the MIDI ones included. The checks sit in SetUp, so a leak made by one
// test is reported by the next one run in the same process.
class SchedulerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Lifts a stop left in force; while stopped, a poll discards due clocks instead of running
        // them.
        sched_restart();
        sched_setpollthrottle(SCHED_DEFAULT_POLLTHROTTLE, nullptr);
        sched_setslop(nullptr, SCHED_DEFAULT_SLOP);
        ASSERT_EQ(scheduler_getclkset(nullptr), nullptr) << "a clock was left over";
        // The global scheduler is counted too, so 1 means that no other exists.
        ASSERT_EQ(scheduler_count(), 1) << "a scheduler was left over";
        ASSERT_FALSE(systimer_isrunning());
        // Reads outside a poll extrapolate from the last time set: start from 0.
        scheduler_settime(scheduler_getglobal(), 0);
    }
    void TearDown() override
    {
        // Needed because a test may end stopped, as the stop key test does, and because several
        // change the throttle or the slop.
        sched_restart();
        sched_setpollthrottle(SCHED_DEFAULT_POLLTHROTTLE, nullptr);
        sched_setslop(nullptr, SCHED_DEFAULT_SLOP);
    }
};

// ---- order ---------------------------------------------------------------------

TEST_F(SchedulerTest, EqualDueTimesFireInTheOrderTheyWereSet)
{
    Log log;
    Probe a("a", &log), b("b", &log), c("c", &log);
    clock_fset(a.c, 100);
    clock_fset(b.c, 100);
    clock_fset(c.c, 90);
    clock_fset(a.c, 100);  // set again for the same time: now behind b
    poll_at(100);
    EXPECT_EQ(log.names, (std::vector<std::string>{"c", "b", "a"}));
    // The clock due at 90 is 10 ms late in a poll at 100. That is within the default slop of 25,
    // so it still sees 90.
    EXPECT_EQ(log.times, (std::vector<double>{90, 100, 100}));
    EXPECT_FALSE(clock_isset(a.c));
}

TEST_F(SchedulerTest, ManyClocksFireInDueOrderAndSetOrderAmongEquals)
{
    // Few distinct due times, many re-sets: the order among equals is what breaks first.
    constexpr int kClocks = 3000;
    // Declared before the probes, which keep a pointer to it until they are destroyed.
    Log log;
    std::vector<std::unique_ptr<Probe>> probes;
    for (int i = 0; i < kClocks; ++i) probes.push_back(std::make_unique<Probe>(std::to_string(i), &log));
    // A fixed seed repeats the same sequence in each run, so a failure can be reproduced.
    std::mt19937 rng(7);
    struct Expect {
        double due;
        long order;
        std::string name;
    };
    // Holds the latest setting of each clock, since setting a clock again replaces the earlier due
    // time and does not add a second firing.
    std::vector<Expect> last(kClocks);
    long order = 0;
    for (int round = 0; round < 2 * kClocks; ++round) {
        int i = static_cast<int>(rng() % kClocks);
        // The first 3000 rounds visit each clock once, so the unset loop below can expect an
        // answer of 1; the next 3000 set randomly picked clocks again.
        if (round < kClocks) i = round;
        double due = static_cast<double>(rng() % 40);
        clock_fset(probes[static_cast<size_t>(i)]->c, due);
        // The order number grows even when the due time is unchanged, because a clock set again
        // goes behind the others due at that time.
        last[static_cast<size_t>(i)] = {due, order++, probes[static_cast<size_t>(i)]->name};
    }
    // Unset a few: they must not fire.
    for (int i = 0; i < kClocks; i += 97) {
        EXPECT_EQ(clock_unset(probes[static_cast<size_t>(i)]->c), 1);
        last[static_cast<size_t>(i)].order = -1;
    }
    std::vector<Expect> expected;
    for (const Expect &e : last)
        if (e.order >= 0) expected.push_back(e);
    // Order numbers are unique, so equal due times still have one exact expected sequence and the
    // unstable std::sort is enough.
    std::sort(expected.begin(), expected.end(), [](const Expect &x, const Expect &y) {
        return x.due < y.due || (x.due == y.due && x.order < y.order);
    });
    // With the default throttle of 40 a single poll would stop far short of the 2969 clocks
    // expected from it.
    sched_setpollthrottle(1000000, nullptr);
    // A clock due at 0 is 100 ms late in this poll. With the default slop of 25 it would see 100
    // and not its own due time, and the comparison of times would fail.
    sched_setslop(nullptr, 1000);
    poll_at(100);
    ASSERT_EQ(log.names.size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k) {
        ASSERT_EQ(log.names[k], expected[k].name) << "at " << k;
        ASSERT_EQ(log.times[k], expected[k].due) << "at " << k;
    }
}

TEST_F(SchedulerTest, ClocksAppendedUnsetAtTheEndAndFiredInPartsKeepTheirOrder)
{
    // A clock due at or after every other one is appended without a walk: unsetting
    // the last clocks, firing the first ones and setting again at the end must leave
    // what is appended next in its place. A model of the set clocks gives each poll's
    // exact order (due time, then set order).
    constexpr int kClocks = 400;
    Log log;
    std::vector<std::unique_ptr<Probe>> probes;
    for (int i = 0; i < kClocks; ++i) probes.push_back(std::make_unique<Probe>(std::to_string(i), &log));
    struct Set {
        double due;
        long order;  // -1: not set
    };
    // Starts with nothing set, so the model and the scheduler agree before the first step.
    std::vector<Set> model(kClocks, {0, -1});
    long order = 0;
    // The due function is called twice for a clock, once for the scheduler and once for the model,
    // so it must give the same answer for the same index.
    auto set = [&](int from, int to, const std::function<double(int)> &due) {
        for (int i = from; i < to; ++i) {
            clock_fset(probes[static_cast<size_t>(i)]->c, due(i));
            model[static_cast<size_t>(i)] = {due(i), order++};
        }
    };
    // Works only on a range whose clocks are all set at that moment, since it expects an answer of
    // 1 from each.
    auto unset = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            EXPECT_EQ(clock_unset(probes[static_cast<size_t>(i)]->c), 1) << i;
            model[static_cast<size_t>(i)].order = -1;
        }
    };
    // Works out from the model what must fire, polls, then marks those clocks as not set so that
    // the next call starts from the right state. A failed ASSERT leaves this lambda, not the whole
    // test.
    auto poll_and_check = [&](double now) {
        std::vector<int> expected;
        for (int i = 0; i < kClocks; ++i)
            if (model[static_cast<size_t>(i)].order >= 0 && model[static_cast<size_t>(i)].due <= now)
                expected.push_back(i);
        std::sort(expected.begin(), expected.end(), [&](int a, int b) {
            const Set &x = model[static_cast<size_t>(a)], &y = model[static_cast<size_t>(b)];
            return x.due < y.due || (x.due == y.due && x.order < y.order);
        });
        // The log is emptied first, so the positions compared below belong to this poll alone.
        log.names.clear();
        log.times.clear();
        poll_at(now);
        ASSERT_EQ(log.names.size(), expected.size()) << "poll at " << now;
        for (size_t k = 0; k < expected.size(); ++k) {
            ASSERT_EQ(log.names[k], std::to_string(expected[k])) << "poll at " << now << ", at " << k;
            // Firing unsets a clock, so the model must forget it too, or the following poll would
            // expect it again.
            model[static_cast<size_t>(expected[k])].order = -1;
        }
    };
    sched_setpollthrottle(1000000, nullptr);
    sched_setslop(nullptr, 1000);
    set(0, 200, [](int i) { return 10.0 + i / 4; });  // appended, equal times in fours
    // Integer division puts clocks 0 to 3 at 10, 4 to 7 at 11 and so on up to 59 for clock 199.
    // Removing the last 50 leaves clock 149, due at 47, as the latest.
    unset(150, 200);                                   // the whole tail
    set(200, 260, [](int) { return 40.0; });           // appended after what was unset
    set(260, 280, [](int) { return 12.5; });           // into the middle
    unset(270, 275);                                   // out of the middle
    // Fires 59 clocks: 0 to 43, due from 10 to 20, and the 15 left at 12.5, which go between those
    // due at 12 and at 13.
    poll_and_check(20);                                // the first part fires
    set(280, 400, [](int i) { return 40.0 + i % 3; }); // at, after and just before the end
    set(0, 60, [](int i) { return i % 2 ? 41.0 : 39.0; });  // fired ones set again
    // Clocks 44 to 59 had not fired yet when 0 to 59 were set just above, so for them that was a
    // move within the list and not a fresh insertion.
    unset(390, 400);
    // Equal times from different steps meet at 40: clocks 120 to 123 come first, then 200 to 259,
    // then every third one from 282 to 387, which is the order they were set in.
    poll_and_check(40);
    // Empties the list, so whatever an earlier step misplaced has to show up here.
    poll_and_check(100);
}

TEST_F(SchedulerTest, NegativeDelaysFromInsideAPoll)
{
    // clock_delay takes -5 as 0; clock_fdelay keeps it: due 5 ms in the past.
    Log log;
    Probe first("first", &log), integer("integer", &log), floating("floating", &log);
    // Both clocks are set while the poll at 500 is still going on and are already due, so the same
    // poll runs them.
    first.then = [&](Probe &) {
        clock_delay(integer.c, -5);
        clock_fdelay(floating.c, -5);
    };
    clock_fset(first.c, 500);
    poll_at(500);
    // The floating clock was set second but is due at 495, ahead of the integer one at 500, so due
    // time decides before set order.
    EXPECT_EQ(log.names, (std::vector<std::string>{"first", "floating", "integer"}));
    EXPECT_EQ(log.times, (std::vector<double>{500, 495, 500}));
}

TEST_F(SchedulerTest, OffsetDelaysTheDueTimeButNotTheNominalTime)
{
    Log log;
    Probe p("p", &log);
    // The clock is due at 100 + 5 = 105, while 100 stays the time it is known by; the callback is
    // shown the 100.
    clock_fset2(p.c, 100, 5);
    EXPECT_EQ(clock_getduetime(p.c), 105);
    EXPECT_EQ(clock_getnominaltime(p.c), 100);
    poll_at(104);
    EXPECT_TRUE(log.names.empty());
    poll_at(105);
    EXPECT_EQ(log.times, (std::vector<double>{100}));
}

TEST_F(SchedulerTest, TimeThatIsNotANumberIsRefused)
{
    Log log;
    Probe p("p", &log);
    clock_fset(p.c, 10);
    // Created after the valid set, so that the two refusals are the whole of the captured text.
    ConsoleCapture cap;
    // A NaN compares false with every number, so it has no place in a list kept in order of due
    // time.
    clock_fset(p.c, std::nan(""));
    clock_fdelay(p.c, std::nan(""));
    EXPECT_EQ(cap.texts(), (std::vector<std::string>{"clock_fset: time is not a number",
                                                     "clock_fdelay: time is not a number"}));
    EXPECT_EQ(clock_getduetime(p.c), 10);  // left as it was
    poll_at(10);
    EXPECT_EQ(log.names.size(), 1u);
}

// ---- throttle and slop ------------------------------------------------------------

TEST_F(SchedulerTest, ThrottleBoundsEachPollAndTheRestFollow)
{
    Log log;
    std::vector<std::unique_ptr<Probe>> probes;
    for (int i = 0; i < 100; ++i) {
        probes.push_back(std::make_unique<Probe>("p", &log));
        clock_fset(probes.back()->c, 10);
    }
    // Running totals, as the log is not cleared between polls: 40 fire, then 40 more, then the
    // last 20.
    std::vector<size_t> counts;
    for (int i = 0; i < 3; ++i) {
        poll_at(20);
        counts.push_back(log.names.size());
    }
    EXPECT_EQ(counts, (std::vector<size_t>{40, 80, 100}));

    int64_t old = 0;
    // The previous value comes back twice, as the result and through the pointer, which may be
    // null.
    EXPECT_EQ(sched_setpollthrottle(5, &old), 40);
    EXPECT_EQ(old, 40);
    EXPECT_EQ(sched_setpollthrottle(-1, nullptr), 5);  // -1 only reads
    for (auto &p : probes) clock_fset(p->c, 30);
    poll_at(30);
    // The 100 firings from before plus the 5 that the new throttle lets through.
    EXPECT_EQ(log.names.size(), 105u);
}

// One case: how late the poll comes, the slop in force, and whether the callback should see the
// nominal time (true) or the poll's time (false).
struct SlopCase {
    double late;
    double slop;
    bool nominal;
};

class SlopTest : public SchedulerTest, public ::testing::WithParamInterface<SlopCase> {};

TEST_P(SlopTest, LateClockRunsAtItsNominalTimeOnlyWithinTheSlop)
{
    const SlopCase &k = GetParam();
    // Set for this case alone; the fixture's TearDown brings the default back before the next one.
    sched_setslop(nullptr, k.slop);
    Log log;
    Probe p("p", &log);
    clock_fset(p.c, 1000);
    poll_at(1000 + k.late);
    ASSERT_EQ(log.times.size(), 1u);
    // With a slop of 25, a clock due at 1000 sees 1000 when polled at 1010, but 1030 when polled
    // at 1030.
    EXPECT_EQ(log.times[0], k.nominal ? 1000 : 1000 + k.late);
}

// The limit itself is outside: 24.5 late with a slop of 25 is nominal, 25 late is not. The last
// case repeats a lateness of 30 with a slop of 50 to show that the setting decides, not a fixed
// number.
INSTANTIATE_TEST_SUITE_P(Lateness, SlopTest,
                         ::testing::Values(SlopCase{10, 25, true}, SlopCase{30, 25, false},
                                           SlopCase{24.5, 25, true}, SlopCase{25, 25, false},
                                           SlopCase{30, 50, true}));

TEST_F(SchedulerTest, SlopSettingReadsWithMinusOne)
{
    double old = 0;
    // A negative argument reads the slop without changing it; the next call still finds 25 as the
    // previous value.
    EXPECT_EQ(sched_setslop(&old, -1.0), 25.0);
    EXPECT_EQ(old, 25.0);
    EXPECT_EQ(sched_setslop(nullptr, 40.0), 25.0);
    EXPECT_EQ(sched_setslop(nullptr, -1.0), 40.0);
}

// ---- one poll at a time, and no clock lock around callbacks ------------------------

TEST_F(SchedulerTest, PollFindingTheRegionTakenReturnsAtOnce)
{
    Log log;
    Probe p("p", &log);
    clock_fset(p.c, 10);
    std::promise<void> held, release;
    // The region has to be held by another thread, so that the poll on this one finds it taken.
    std::thread other([&] {
        critical_enter(scheduler_get_timer_critical(nullptr));
        held.set_value();
        release.get_future().wait();
        critical_exit(scheduler_get_timer_critical(nullptr));
    });
    // Without this wait the poll could run before the region is taken, and the clock would fire.
    held.get_future().wait();
    poll_at(20);
    EXPECT_TRUE(log.names.empty());
    // The poll that was turned away leaves the clock in the list, so the later one can still fire
    // it.
    EXPECT_TRUE(clock_isset(p.c));
    release.set_value();
    // Joining guarantees that the region has been given up before the second poll.
    other.join();
    poll_at(20);
    EXPECT_EQ(log.names.size(), 1u);
}

// Runs f on a helper thread and fails (ending the program) if it does not return
// within a generous time: a deadlock must not hang the suite.
void within_seconds(int seconds, const std::function<void()> &f)
{
    // The future that std::async returns waits for its thread when it is destroyed, so simply
    // returning after a timeout would hang as well.
    auto done = std::async(std::launch::async, f);
    if (done.wait_for(std::chrono::seconds(seconds)) == std::future_status::timeout) {
        ADD_FAILURE() << "deadlock";
        // _Exit does not flush the stdio buffers, so the failure message has to be pushed out
        // beforehand.
        std::fflush(nullptr);
        std::_Exit(1);
    }
    // Passes on an exception thrown inside f, which would otherwise go unnoticed.
    done.get();
}

TEST_F(SchedulerTest, CallbacksRunWithoutAnyClockLockHeld)
{
    Log log;
    Probe a("a", &log), b("b", &log), c("c", &log), late("late", &log);
    // Left unchained, so it has a list of its own, which scheduler_run serves and the global poll
    // does not.
    scheduler *s = scheduler_new();
    ASSERT_NE(s, nullptr);
    Probe own("own", &log, s);
    a.then = [&](Probe &) {
        // The callback takes the very lock the poll uses for the list, and sets and
        // unsets clocks, which take it too.
        systhread_mutex m = scheduler_get_clock_mutex(nullptr);
        systhread_mutex_lock(m);
        systhread_mutex_unlock(m);
        // Due at 15 and 16, these two are set during the poll at 20 and fire in that same poll,
        // while the clock due at 12 is taken out before its turn.
        clock_fset(b.c, 15);
        clock_unset(late.c);
        clock_isset(c.c);
        clock_fset(c.c, 16);
    };
    own.then = [&](Probe &) {
        systhread_mutex m = scheduler_get_clock_mutex(s);
        systhread_mutex_lock(m);
        systhread_mutex_unlock(m);
        clock_fdelay(own.c, 1000);  // on its own scheduler again
    };
    clock_fset(a.c, 10);
    clock_fset(late.c, 12);
    clock_fset(own.c, 5);
    // The poll and the run follow each other on one helper thread, so the log needs no lock and
    // its order is fixed.
    within_seconds(10, [&] {
        poll_at(20);
        scheduler_run(s, 10);  // on this helper thread
    });
    EXPECT_EQ(log.names, (std::vector<std::string>{"a", "b", "c", "own"}));
    // Set again from its own callback for 1000 ms later, the clock lies beyond the run's limit of
    // 10 and stays pending.
    EXPECT_TRUE(clock_isset(own.c));
    // Nothing may stay pending, or the clock would still be set when its scheduler is freed on the
    // next line.
    clock_unset(own.c);
    object_free(s);
}

// ---- chained and unchained schedulers ----------------------------------------------------

TEST_F(SchedulerTest, ChainedSchedulerClocksFireInTheGlobalPoll)
{
    Log log;
    scheduler *s = scheduler_new();
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(scheduler_ischained(s));
    EXPECT_TRUE(scheduler_any_threads_possible());  // an unchained scheduler may run elsewhere
    ASSERT_EQ(scheduler_chaintoglobal(s, 1), 0);
    EXPECT_FALSE(scheduler_any_threads_possible());
    // Chaining makes the scheduler share the global list, and with it the lock and the poll region
    // that guard the list.
    EXPECT_EQ(scheduler_get_clock_mutex(s), scheduler_get_clock_mutex(nullptr));
    EXPECT_EQ(scheduler_get_timer_critical(s), critical_getdefault());

    Probe g("global", &log), p1("s1", &log, s), p2("s2", &log, s);
    clock_fset(p1.c, 30);
    clock_fset(g.c, 20);
    clock_fset(p2.c, 10);
    // Asked about s, this gives the earliest clock belonging to s, even though the shared list
    // also holds the global clock.
    EXPECT_EQ(scheduler_getclkset(s), p2.c);
    poll_at(25);
    // The clocks due at 10 and 20 fire in one order across both schedulers; the one due at 30 is
    // left for the next steps.
    EXPECT_EQ(log.names, (std::vector<std::string>{"s2", "global"}));

    // Unchained, its clocks leave the global list for its own, in due order (an offset
    // is dropped on the way), and only a run of s fires them.
    clock_fset2(p2.c, 40, 3);
    ASSERT_EQ(scheduler_chaintoglobal(s, 0), 0);
    // Both remaining clocks belong to s and move away with it, which leaves the global list empty.
    EXPECT_EQ(scheduler_getclkset(nullptr), nullptr);
    EXPECT_EQ(scheduler_getclkset(s), p1.c);
    // Was 43 with the offset of 3; after the move the due time is the nominal 40.
    EXPECT_EQ(clock_getduetime(p2.c), 40);
    poll_at(100);
    EXPECT_EQ(log.names.size(), 2u);

    // And back again.
    ASSERT_EQ(scheduler_chaintoglobal(s, 1), 0);
    EXPECT_EQ(scheduler_getclkset(s), p1.c);
    poll_at(100);
    // Back in the global list, the clocks due at 30 and 40 are both overdue and fire in that
    // order.
    EXPECT_EQ(log.names, (std::vector<std::string>{"s2", "global", "s1", "s2"}));
    // The global scheduler cannot be unchained from itself; the call is refused with -1.
    EXPECT_EQ(scheduler_chaintoglobal(scheduler_getglobal(), 0), -1);
    object_free(s);
}

TEST_F(SchedulerTest, UnchainedSchedulerRunsUpToItsTimeWithItsOwnThrottle)
{
    Log log;
    scheduler *s = scheduler_new();
    ASSERT_NE(s, nullptr);
    std::vector<std::unique_ptr<Probe>> probes;
    for (int i = 0; i < 45; ++i) {
        probes.push_back(std::make_unique<Probe>(std::to_string(i), &log, s));
        // 44 clocks are due within the run's limit and one is due after it; 44 is more than the
        // throttle of 40, so a single run cannot finish them.
        clock_fset(probes.back()->c, i < 44 ? 10 : 60);
    }
    scheduler *seen = nullptr;
    probes[0]->then = [&](Probe &) { seen = scheduler_get(); };
    double after = 0;
    std::thread runner([&] {
        scheduler_run(s, 50);
        // Checked between the two runs: the scheduler stands at 50 although four due clocks are
        // still waiting for the throttle.
        scheduler_gettime(s, &after);
        scheduler_run(s, 50);
    });
    // The join makes what the runner wrote to seen, after and the log visible here.
    runner.join();
    EXPECT_EQ(seen, s);  // current while its clocks run
    EXPECT_EQ(after, 50);
    EXPECT_EQ(log.names.size(), 44u);  // 40, then 4; the clock due at 60 waits
    EXPECT_TRUE(clock_isset(probes.back()->c));
    poll_at(1000);  // the global poll never sees them
    EXPECT_EQ(log.names.size(), 44u);
    object_free(s);
    // Freeing the scheduler unsets the clock still due at 60, but does not free the clock.
    EXPECT_FALSE(clock_isset(probes.back()->c));
    // Its clocks outlive it as clocks of no scheduler: they still work.
    EXPECT_EQ(clock_getscheduler(probes.back()->c), nullptr);
    // With no scheduler of its own, the clock goes to the global list, and the next global poll
    // fires it as number 45.
    clock_fset(probes.back()->c, 5);
    poll_at(1000);
    EXPECT_EQ(log.names.size(), 45u);
}

TEST_F(SchedulerTest, ShiftMovesTheTimeAndTheScheduledClocksOfThatSchedulerOnly)
{
    Log log;
    scheduler *s = scheduler_new();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(scheduler_chaintoglobal(s, 1), 0);
    Probe g("global", &log), p("s", &log, s), q("s2", &log, s);
    clock_fset(g.c, 100);
    clock_fset(p.c, 90);
    clock_fset(q.c, 200);
    scheduler_settime(s, 10);
    // Moves the due time of p from 90 to 140 and of q from 200 to 250. The global clock shares the
    // list but stays at 100, so it now comes before p and the list has to be put in order again.
    scheduler_shift(s, 50);
    EXPECT_EQ(clock_getduetime(p.c), 140);
    EXPECT_EQ(clock_getnominaltime(p.c), 90);
    EXPECT_EQ(clock_getduetime(g.c), 100);
    poll_at(150);
    EXPECT_EQ(log.names, (std::vector<std::string>{"global", "s"}));
    // At 250 this clock was beyond the poll at 150, so it is still set and has to go before the
    // scheduler does.
    clock_unset(q.c);
    object_free(s);
}

// ---- time --------------------------------------------------------------------------------

TEST_F(SchedulerTest, SettingTheTimeIsSeenOutsideThePollAlsoBackwards)
{
    scheduler *g = scheduler_getglobal();
    double t = 0;
    scheduler_settime(g, 5000);
    clock_getftime(&t);
    EXPECT_GE(t, 5000);
    // Time read outside a poll moves on with real time, so the check allows 100 ms above the value
    // set.
    EXPECT_LT(t, 5100);
    // Going from 5000 down to 10 shows that a later value read before does not hold the time up.
    scheduler_settime(g, 10);
    clock_getftime(&t);
    EXPECT_GE(t, 10);
    EXPECT_LT(t, 110);
    scheduler_settime(nullptr, 77);  // the takeover time and the global time
    EXPECT_EQ(sched_gettakeover()->time, 77);
    // This read gives the stored 77 itself, which is why it can be compared exactly and
    // clock_getftime above cannot.
    scheduler_gettime_nocache(nullptr, &t);
    EXPECT_EQ(t, 77);
}

TEST_F(SchedulerTest, TimeInsideThePollIsExact)
{
    Log log;
    Probe p("p", &log);
    // Starts at -1, so a callback that did not run cannot pass for one that read 0.
    long inpoll = -1, timer = -1;
    p.then = [&](Probe &) {
        inpoll = sched_isinpoll();
        timer = isr();
    };
    clock_fset(p.c, 12.25);
    poll_at(12.5);
    // Inside a poll the time stands still: the callback reads the clock's own 12.25, not 12.5 and
    // not a value with elapsed time added.
    EXPECT_EQ(log.times, (std::vector<double>{12.25}));
    EXPECT_EQ(inpoll, 1);  // the main thread polls while nothing else can run kernel code
    EXPECT_EQ(timer, 0);
    EXPECT_EQ(sched_isinpoll(), 0);
}

TEST_F(SchedulerTest, CurrentSchedulerIsPerThread)
{
    scheduler *s = scheduler_new();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(scheduler_get(), scheduler_getglobal());
    // Returns the scheduler that was current before the change, here still the global one.
    EXPECT_EQ(scheduler_set(s), scheduler_getglobal());
    EXPECT_EQ(scheduler_get(), s);
    scheduler *elsewhere = nullptr;
    // A new thread has chosen no scheduler, so it gets the global one although this thread has
    // just selected s.
    std::thread([&] { elsewhere = scheduler_get(); }).join();
    EXPECT_EQ(elsewhere, scheduler_getglobal());
    object_free(s);  // current here: the thread has none again
    EXPECT_EQ(scheduler_get(), scheduler_getglobal());
}

// ---- objects and their schedulers ----------------------------------------------------

ruvclass *owner_class()
{
    // The function-local static registers the class on the first call and gives the same class
    // afterwards.
    static ruvclass *c = class_new("schedtest_owner", nullptr, nullptr, sizeof(object), nullptr, 0);
    return c;
}

// Makes a bare kernel object that tests use as clock owner, patcher or box. The caller frees it,
// unless that freeing is what the test is about.
object *make_owner()
{
    return static_cast<object *>(object_alloc(owner_class()));
}

// Shared by count_fire and scheduled_call, so a test that checks it sets it to 0 first.
int g_owner_fires = 0;
void count_fire(void *)
{
    ++g_owner_fires;
}

// Does nothing; it gives the receiver class a "bang" method for the outlet to be connected to.
void receive_bang(object *) {}

// A connection is made inside the poll region of the scheduler its outlet's owner runs
// under, so a poll on another thread never sees the outlet's list change: the global
// one's for an owner on a chained scheduler, the scheduler's own for one that is not.
// Another thread holds a region while the connection is made.
TEST_F(SchedulerTest, ConnectionsWaitForThePollRegionOfTheirOwnersScheduler)
{
    static ruvclass *receiver_class = [] {
        ruvclass *k = class_new("schedtest_bangreceiver", nullptr, nullptr, sizeof(object), nullptr, 0);
        class_addmethod(k, as_method(receive_bang), "bang", 0);
        return k;
    }();
    struct Case {
        bool chained;
        bool hold_own;  // else the global scheduler's region is held
        bool waits;
    };
    // For a chained scheduler, holding its region means holding the global one, so the connection
    // waits. An unchained one makes it wait on its own region but not on the global one.
    for (const Case c : {Case{true, true, true}, Case{false, true, true}, Case{false, false, false}}) {
        SCOPED_TRACE(std::string(c.chained ? "chained" : "unchained") +
                     (c.hold_own ? ", own held" : ", global held"));
        scheduler *s = scheduler_new();
        ASSERT_NE(s, nullptr);
        if (c.chained) {
            ASSERT_EQ(scheduler_chaintoglobal(s, 1), 0);
        }
        object *owner = make_owner();
        // Stored before the outlet is made and connected, since this entry is how the owner's
        // scheduler is found.
        object_obex_store(owner, gensym("#S"), reinterpret_cast<object *>(s));
        outlet *o = outlet_new(owner, "bang");
        auto *receiver = static_cast<object *>(object_alloc(receiver_class));
        ASSERT_TRUE(o && receiver);
        const critical held = scheduler_get_timer_critical(c.hold_own ? s : scheduler_getglobal());
        std::promise<void> entered, release;
        // Atomic because this thread keeps reading it while the connecting thread writes it.
        std::atomic<bool> connected{false};
        std::thread holder([&] {
            critical_enter(held);
            entered.set_value();
            release.get_future().wait();
            critical_exit(held);
        });
        // The region must be held before the connection is tried, or a case that should wait could
        // slip through.
        entered.get_future().wait();
        std::thread connecting([&] {
            outlet_add(o, receiver);
            connected = true;
        });
        // A connection that waits is never made while the region is held; one that
        // does not is made soon.
        for (int i = 0; i < (c.waits ? 5 : 200) && !connected; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // A waiting case is watched for 5 × 10 ms, while one that should go ahead gets up to 200 ×
        // 10 ms before it counts as stuck.
        EXPECT_EQ(connected.load(), !c.waits);
        // Has to come before the joins: in the waiting cases the connecting thread cannot finish
        // until the region is given up.
        release.set_value();
        holder.join();
        connecting.join();
        EXPECT_TRUE(connected.load());
        EXPECT_EQ(outlet_get(o), receiver);
        object_free(receiver);
        object_free(owner);
        object_free(s);
    }
}

TEST_F(SchedulerTest, SchedulerOfAnObjectComesFromItsStoreOrItsPatcher)
{
    scheduler *s = scheduler_new();
    ASSERT_NE(s, nullptr);
    object *patcher = make_owner(), *box = make_owner(), *loose = make_owner();
    object_obex_store(patcher, gensym("#S"), reinterpret_cast<object *>(s));
    // The box gets a patcher but no scheduler of its own, so the answer for it has to come through
    // "#P".
    object_obex_store(box, gensym("#P"), patcher);
    EXPECT_EQ(scheduler_fromobject(patcher), s);
    EXPECT_EQ(scheduler_fromobject(box), s);
    object *cached = nullptr;
    EXPECT_EQ(object_obex_lookup(box, gensym("#S"), &cached), 0);
    EXPECT_EQ(cached, reinterpret_cast<object *>(s));  // remembered on the box
    // Remembering it costs the box no block of rarely used state, and no flag shows.
    EXPECT_EQ(obex_rare_of(object_obex_get(box), 0), nullptr);
    EXPECT_EQ(object_obex_flags_get(box), 0);
    // With neither a "#S" nor a "#P" entry, the lookup falls back to the global scheduler, as it
    // does for null and for memory that is not a kernel object.
    EXPECT_EQ(scheduler_fromobject(loose), scheduler_getglobal());
    EXPECT_EQ(scheduler_fromobject(nullptr), scheduler_getglobal());
    int notanobject = 0;
    EXPECT_EQ(scheduler_fromobject(&notanobject), scheduler_getglobal());

    // A clock of the box is made on the patcher's scheduler and marks the box.
    ruv_clock *c = clock_new(box, as_method(count_fire));
    EXPECT_EQ(clock_getscheduler(c), s);
    EXPECT_EQ(clock_getowner(c), box);
    // The flag was 0 a few lines up; making a clock is what sets it, not the scheduler lookup.
    EXPECT_TRUE(object_obex_flags_get(box) & OBEX_FLAG_SCHEDPURGE);
    clock_free(c);

    // Moved to another patcher, the box keeps the scheduler it had; a store or a
    // chuck of its own "#S" replaces what it remembered.
    scheduler *other = scheduler_new();
    object *patcher2 = make_owner();
    ASSERT_NE(other, nullptr);
    object_obex_store(patcher2, gensym("#S"), reinterpret_cast<object *>(other));
    object_obex_store(box, gensym("#P"), patcher2);
    EXPECT_EQ(object_obex_lookup(box, gensym("#S"), &cached), 0);
    EXPECT_EQ(cached, reinterpret_cast<object *>(s));
    // Dropping the remembered entry makes the next lookup go through the patcher again, which is
    // now patcher2, so it gives the other scheduler.
    object_obex_chuck(box, gensym("#S"));
    EXPECT_EQ(object_obex_lookup(box, gensym("#S"), &cached), 0);
    EXPECT_EQ(cached, nullptr);
    EXPECT_EQ(scheduler_fromobject(box), other);
    // An entry stored directly wins over the patcher's: the box answers s although its patcher has
    // the other one.
    object_obex_store(box, gensym("#S"), reinterpret_cast<object *>(s));
    EXPECT_EQ(scheduler_fromobject(box), s);
    object_obex_chuck(box, gensym("#S"));
    EXPECT_EQ(object_obex_lookup(box, gensym("#S"), &cached), 0);
    EXPECT_EQ(cached, nullptr);
    // Taken out of its patcher, a box keeps the scheduler it had, as a moved one does.
    EXPECT_EQ(scheduler_fromobject(box), other);
    // The lookup just before stored the answer on the box again, so it survives the loss of the
    // patcher.
    object_obex_chuck(box, gensym("#P"));
    EXPECT_EQ(object_obex_lookup(box, gensym("#S"), &cached), 0);
    EXPECT_EQ(cached, reinterpret_cast<object *>(other));

    object_free(box);
    object_free(patcher);
    object_free(patcher2);
    object_free(loose);
    object_free(other);
    object_free(s);
}

TEST_F(SchedulerTest, PurgeRemovesTheObjectsClocksOnEveryScheduler)
{
    g_owner_fires = 0;
    object *obj = make_owner();
    scheduler *chained = scheduler_new();
    scheduler *unchained = scheduler_new();
    ASSERT_TRUE(chained && unchained);
    scheduler_chaintoglobal(chained, 1);
    ruv_clock *onglobal = clock_new(obj, as_method(count_fire));
    ruv_clock *onchained = clock_new_withscheduler(obj, as_method(count_fire), chained);
    ruv_clock *onunchained = clock_new_withscheduler(obj, as_method(count_fire), unchained);
    Log log;
    Probe other("other", &log);
    // All four are due at the same time, so any clock that a purge misses would fire in the runs
    // below.
    for (ruv_clock *c : {onglobal, onchained, onunchained, other.c}) clock_fset(c, 10);

    // scheduler_purgeclocks takes only the clocks made for the scheduler it is given.
    scheduler_purgeclocks(scheduler_getglobal(), obj);
    EXPECT_FALSE(clock_isset(onglobal));
    EXPECT_TRUE(clock_isset(onchained));
    // Set again so that sched_purgeobject has a pending clock to remove on each of the three
    // schedulers.
    clock_fset(onglobal, 10);

    sched_purgeobject(obj);
    for (ruv_clock *c : {onglobal, onchained, onunchained}) EXPECT_FALSE(clock_isset(c));
    poll_at(20);
    // The global poll does not reach an unchained scheduler, so it has to be run as well before a
    // count of 0 means anything.
    std::thread([&] { scheduler_run(unchained, 20); }).join();
    EXPECT_EQ(g_owner_fires, 0);
    EXPECT_EQ(log.names, (std::vector<std::string>{"other"}));
    // A purge takes clocks out of the lists but does not free them; they stay the test's to free.
    for (ruv_clock *c : {onglobal, onchained, onunchained}) clock_free(c);
    object_free(obj);
    object_free(chained);
    object_free(unchained);
}

TEST_F(SchedulerTest, FreedObjectsPendingClocksNeverRun)
{
    g_owner_fires = 0;
    object *obj = make_owner();
    scheduler *chained = scheduler_new();
    ASSERT_NE(chained, nullptr);
    scheduler_chaintoglobal(chained, 1);
    ruv_clock *c1 = clock_new(obj, as_method(count_fire));
    ruv_clock *c2 = clock_new_withscheduler(obj, as_method(count_fire), chained);
    clock_fset(c1, 10);
    clock_fset(c2, 10);
    // Freed with two clocks pending, one of them on a chained scheduler. Both are unset on the
    // way, so no poll can call back with the dead object.
    object_free(obj);
    EXPECT_FALSE(clock_isset(c1));
    EXPECT_FALSE(clock_isset(c2));
    poll_at(20);
    EXPECT_EQ(g_owner_fires, 0);
    // The clocks outlive their owner and are freed separately.
    clock_free(c1);
    clock_free(c2);
    object_free(chained);
}

// Adds the first argument, or 1 if there is none, so a wrongly delivered call would show both that
// it ran and what it carried.
void scheduled_call(void *receiver, symbol *, long argc, atom *argv)
{
    (void)receiver;
    g_owner_fires += argc > 0 ? static_cast<int>(atom_getlong(argv)) : 1;
}

TEST_F(SchedulerTest, FreedReceiversScheduledCallIsDroppedWithItsRecord)
{
    g_owner_fires = 0;
    object *obj = make_owner();
    atom a;
    atom_setlong(&a, 5);
    // The call is kept as a pending clock in the global list, which is what the next check looks
    // at.
    ASSERT_EQ(schedule_delay(obj, as_method(scheduled_call), 10, gensym("x"), 1, &a), 0);
    ASSERT_NE(scheduler_getclkset(nullptr), nullptr);
    object_free(obj);
    EXPECT_EQ(scheduler_getclkset(nullptr), nullptr);
    // Far beyond the delay of 10, so a call that was still pending would certainly be due.
    poll_at(1e9);
    EXPECT_EQ(g_owner_fires, 0);
    // The record is gone too: the leak checker of the test run would report it.
}

TEST_F(SchedulerTest, ObjectThatOwnsASchedulerFreesIt)
{
    object *patcher = make_owner();
    scheduler *s = scheduler_new();
    ASSERT_NE(s, nullptr);
    // Ownership is separate from the "#S" entry stored below: the owner decides who frees the
    // scheduler, the entry which scheduler lookups find.
    scheduler_setowner(s, patcher);
    EXPECT_EQ(scheduler_getowner(s), patcher);
    object_obex_store(patcher, gensym("#S"), reinterpret_cast<object *>(s));
    EXPECT_EQ(scheduler_count(), 2);
    // Takes the scheduler along, so the test must not free it again.
    object_free(patcher);
    EXPECT_EQ(scheduler_count(), 1);
}

TEST_F(SchedulerTest, OnlyTheCurrentOwnerFreesASchedulerHoweverManyOwnersThereAre)
{
    const long before = scheduler_count();
    // A scheduler handed from one owner to another goes with the second one only.
    object *first = make_owner();
    object *second = make_owner();
    scheduler *moved = scheduler_new();
    ASSERT_NE(moved, nullptr);
    scheduler_setowner(moved, first);
    scheduler_setowner(moved, second);
    // The first object is no longer the owner, so the scheduler stays and the count does not drop
    // until the second one goes.
    object_free(first);
    EXPECT_EQ(scheduler_count(), before + 1);
    object_free(second);
    EXPECT_EQ(scheduler_count(), before);
    // One given up by its owner stays when that object goes.
    object *gone = make_owner();
    scheduler *kept = scheduler_new();
    scheduler_setowner(kept, gone);
    scheduler_setowner(kept, nullptr);
    object_free(gone);
    EXPECT_EQ(scheduler_count(), before + 1);
    // With its owner taken away, the scheduler falls to the test to free.
    object_free(kept);
    // More owners at once than are kept apart from the registry.
    std::vector<object *> owners;
    for (int i = 0; i < 12; ++i) {
        owners.push_back(make_owner());
        scheduler *s = scheduler_new();
        ASSERT_NE(s, nullptr);
        scheduler_setowner(s, owners.back());
    }
    EXPECT_EQ(scheduler_count(), before + 12);
    for (object *o : owners) object_free(o);
    EXPECT_EQ(scheduler_count(), before);
}

// ---- how a clock runs ------------------------------------------------------------------------

TEST_F(SchedulerTest, CallbackRunsInASchedulerEventContextNamingTheOwner)
{
    Log log;
    Probe p("p", &log);
    long type = -1;
    object *source = nullptr;
    p.then = [&](Probe &) {
        if (eventcontext *ctx = eventcontext_get()) {
            type = ctx->type;
            source = ctx->source;
        }
    };
    eventcontext *before = eventcontext_get();
    clock_fset(p.c, 1);
    poll_at(1);
    EXPECT_EQ(type, EVENTCONTEXT_CLASS_SCHEDULER);
    // The probe's address is compared as a plain pointer; it is no kernel object and is not used
    // as one here.
    EXPECT_EQ(source, reinterpret_cast<object *>(&p));
    // The context in force before the poll is back afterwards, so it does not leak out of the
    // callback.
    EXPECT_EQ(eventcontext_get(), before);
}

TEST_F(SchedulerTest, MainThreadClockRunsFromTheQueue)
{
    Log log;
    Probe p("p", &log);
    long type = -1;
    object *source = nullptr;
    bool mainthread = false;
    p.then = [&](Probe &) {
        mainthread = systhread_ismainthread();
        if (eventcontext *ctx = eventcontext_get()) {
            type = ctx->type;
            source = ctx->source;
        }
    };
    // From here on a firing puts the callback in the main thread's queue and does not run it in
    // the poll.
    clock_set_mainthread(p.c, 1);
    clock_fset(p.c, 1);
    std::thread([] { poll_at(1); }).join();  // fires on another thread: only queued
    EXPECT_TRUE(log.names.empty());
    // Allows up to ten passes, in case other queued work is ahead, and stops at the first one that
    // runs the callback.
    for (int i = 0; i < 10 && log.names.empty(); ++i) sched_dequeue();
    ASSERT_EQ(log.names.size(), 1u);
    EXPECT_TRUE(mainthread);
    EXPECT_EQ(type, EVENTCONTEXT_CLASS_QUEUE);
    EXPECT_EQ(source, reinterpret_cast<object *>(&p));  // the owner, not the clock

    // Unsetting also takes back a run already queued.
    clock_fset(p.c, 2);
    // Even when the main thread itself polls, the run is only queued, which leaves something for
    // the unset to take back.
    poll_at(2);
    clock_unset(p.c);
    for (int i = 0; i < 10; ++i) sched_dequeue();
    EXPECT_EQ(log.names.size(), 1u);
    // With the flag off the callback runs inside the poll again; no sched_dequeue is needed to
    // reach the second entry.
    clock_set_mainthread(p.c, 0);
    clock_fset(p.c, 3);
    poll_at(3);
    EXPECT_EQ(log.names.size(), 2u);
}

// Unsetting answers whether the clock was set, also for a set made on another thread.
TEST_F(SchedulerTest, UnsetAnswersWhetherTheClockWasSet)
{
    Log log;
    Probe p("p", &log);
    // A situation to bring about, and what clock_unset must then answer: 1 if the clock was set, 0
    // if it was not.
    struct Step {
        const char *what;
        std::function<void()> before;
        long answer;
    };
    const Step steps[] = {
        {"never set", [] {}, 0},
        {"set", [&] { clock_fset(p.c, 5); }, 1},
        {"unset already", [] {}, 0},
        {"set then fired",
         [&] {
             clock_fset(p.c, 6);
             poll_at(6);
         },
         0},
        {"set on another thread", [&] { std::thread([&] { clock_fdelay(p.c, 100); }).join(); }, 1},
        {"set again after it was unset", [&] { clock_fdelay(p.c, 100); }, 1},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        // The steps share one clock and each ends with it unset, so their order matters: "unset
        // already" relies on the step before it.
        step.before();
        EXPECT_EQ(clock_unset(p.c), step.answer);
        EXPECT_EQ(clock_isset(p.c), 0);
    }
    // The single entry comes from the step that lets the clock fire at 6.
    EXPECT_EQ(log.names, std::vector<std::string>{"p"});
    poll_at(1000);
    EXPECT_EQ(log.names, std::vector<std::string>{"p"}) << "nothing unset fires later";
}

// ---- stop, resume, suspend ----------------------------------------------------------------

TEST_F(SchedulerTest, StopKeyDropsClocksUntilResumeAndAlertsOnce)
{
    Log log;
    Probe a("a", &log), b("b", &log);
    clock_fset(a.c, 10);
    ConsoleCapture cap;
    ruvtest::AlertAnswers alerts;
    // The alert's text: posted without a display, in its window with one.
    auto alerted = [&] { return ruvtest::has_display() ? alerts.texts() : cap.texts(); };
    sched_stop();
    // A second stop while already stopped raises no further alert, so one text is expected.
    sched_stop();
    EXPECT_EQ(alerted(), (std::vector<std::string>{"Choose Resume to restart the scheduler."}));
    EXPECT_TRUE(sched_isstopped());
    EXPECT_FALSE(clock_isset(a.c));
    clock_fset(b.c, 10);
    // Clocks can still be set while stopped; it is the poll that throws them away when they fall
    // due.
    EXPECT_TRUE(clock_isset(b.c));
    poll_at(20);  // discarded, not run
    EXPECT_FALSE(clock_isset(b.c));
    EXPECT_TRUE(log.names.empty());

    // A scheduled call dropped by the stop key takes its record with it.
    ASSERT_EQ(schedule_delay(nullptr, as_method(scheduled_call), 1, nullptr, 0, nullptr), 0);
    poll_at(30);

    sched_restart();
    EXPECT_FALSE(sched_isstopped());
    clock_fset(b.c, 40);
    poll_at(40);
    EXPECT_EQ(log.names, (std::vector<std::string>{"b"}));
    // Leaves the scheduler stopped when the test ends; the fixture's sched_restart lifts that.
    sched_stop();  // a stop after a resume alerts again
    EXPECT_EQ(alerted().size(), 2u);
}

TEST_F(SchedulerTest, SuspendAndResumeAndTheModalDialogHoldOnTheStopKey)
{
    EXPECT_TRUE(sched_stopkey_enabled());
    sched_suspend();
    EXPECT_TRUE(sched_issuspended());
    EXPECT_FALSE(sched_stopkey_enabled());
    sched_resume();
    EXPECT_FALSE(sched_issuspended());
    EXPECT_TRUE(sched_stopkey_enabled());
    for (int i = 0; i < 10; ++i) sched_dequeue();  // the notices (no outlet is held)

    // Returns the previous state: 0 on the way in, 1 on the way out.
    EXPECT_EQ(sched_ignorecancel(1), 0);
    EXPECT_FALSE(sched_stopkey_enabled());
    EXPECT_EQ(sched_ignorecancel(0), 1);
    EXPECT_FALSE(sched_stopkey_enabled());  // still ignored for a second
    double t = 0;
    clock_getftime(&t);
    // The grace period of 1000 ms starts at about t, so t + 990 lies just inside it and t + 1500
    // clearly past it.
    poll_at(t + 990);
    EXPECT_FALSE(sched_stopkey_enabled());
    poll_at(t + 1500);
    EXPECT_TRUE(sched_stopkey_enabled());
}

// The kernel object comes first, so a pointer to the receiver is also a pointer to its object.
struct NoticeReceiver {
    object ob;
    std::vector<long> *values;
    std::vector<bool> *onmain;
};

// Notes the thread as well as the value, because a notice must arrive on the main thread even if
// another thread caused it.
void notice_int(NoticeReceiver *x, atom_long n)
{
    x->values->push_back(static_cast<long>(n));
    x->onmain->push_back(systhread_ismainthread() != 0);
}

TEST_F(SchedulerTest, SuspendNoticesGoOutOfTheSuspendOutletFromTheMainThread)
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("schedtest_notice", nullptr, nullptr, sizeof(NoticeReceiver), nullptr, 0);
        class_addmethod(k, as_method(notice_int), "int", atomtype_long, 0);
        return k;
    }();
    std::vector<long> values;
    std::vector<bool> onmain;
    auto *receiver = static_cast<NoticeReceiver *>(object_alloc(c));
    receiver->values = &values;
    receiver->onmain = &onmain;
    sched_init();  // publishes the slot
    object *holder = make_owner();
    outlet *o = outlet_new(holder, nullptr);
    ASSERT_NE(o, nullptr);
    outlet_add(o, receiver);
    // The symbol holds the address of an outlet pointer, so putting an outlet there is enough to
    // receive the notices.
    auto **slot = static_cast<outlet **>(gensym("##suspend##")->thing);
    ASSERT_NE(slot, nullptr);
    *slot = o;

    std::thread([] {
        sched_suspend();
        sched_resume();
    }).join();
    // The thread that suspended and resumed has ended, yet nothing has been delivered; the queue
    // has to be served first.
    EXPECT_TRUE(values.empty());  // deferred to the main thread
    for (int i = 0; i < 10; ++i) sched_dequeue();
    // A suspend sends 0 and a resume sends 1, in the order they happened.
    EXPECT_EQ(values, (std::vector<long>{0, 1}));
    EXPECT_EQ(onmain, (std::vector<bool>{true, true}));

    *slot = nullptr;
    // The slot is emptied first so that a later suspend cannot send through an outlet whose holder
    // has gone.
    object_free(holder);
    object_free(receiver);
}

TEST_F(SchedulerTest, DebugOutputNamesSuspendAndResume)
{
    char debug = g_ruv_debug;
    g_ruv_debug = 1;
    ConsoleCapture cap;
    sched_suspend();
    sched_resume();
    // Restored before the check, so a failure does not leave debug output on for later tests.
    g_ruv_debug = debug;
    EXPECT_EQ(cap.texts(), (std::vector<std::string>{"sched_suspend", "sched_resume"}));
    // Serves the two notices still queued, so that they do not reach a later test.
    for (int i = 0; i < 10; ++i) sched_dequeue();
}

// ---- diagnostics and published hooks ------------------------------------------------------

TEST_F(SchedulerTest, DumpListsTheTimeAndEveryPendingClock)
{
    Log log;
    Probe a("a", &log), b("b", &log);
    // Sets the time that the dump's first line reports.
    poll_at(50);
    clock_fset2(b.c, 200, 5);
    clock_fset(a.c, 100.25);
    ConsoleCapture cap;
    sched_takedump();
    // Lines follow due order, not set order, and give the due time before the nominal one: 200
    // with an offset of 5 is shown as 205 and 200.
    EXPECT_EQ(cap.texts(), (std::vector<std::string>{"time 50.0000", "  1: t   100.25   100.25",
                                                     "  2: t   205.00   200.00"}));
}

TEST_F(SchedulerTest, StartUpPublishesTheHooksAndTheTakeoverRecord)
{
    sched_init();
    sched_takeover *r = sched_gettakeover();
    EXPECT_EQ(gensym("__takeover")->thing, r);
    EXPECT_EQ(r->takeaction, &systimer_takeaction);
    EXPECT_EQ(r->settakeover, &sched_set_takeover);
    EXPECT_EQ(r->samples_per_ms, 44.1);
    // The reciprocal of the 44.1 samples per millisecond checked above; the two fields must agree.
    EXPECT_DOUBLE_EQ(r->ms_per_sample, 0.022675736961451247);
    EXPECT_EQ(r->samples_per_ms_2, 44.1);
    EXPECT_DOUBLE_EQ(r->ms_per_sample_2, 0.022675736961451247);
    EXPECT_NE(r->dummytime, nullptr);
    EXPECT_EQ(r->reserved, 0);
    EXPECT_EQ(r->overdrive, &g_ruv_overdrive);
    EXPECT_EQ(gensym("sched_start")->thing, reinterpret_cast<void *>(&systimer_start));
    EXPECT_EQ(gensym("sched_midipacket_scheduler")->thing,
              reinterpret_cast<void *>(&sched_midipacket_scheduler));
    EXPECT_EQ(gensym("sched_disablequeue")->thing, reinterpret_cast<void *>(&sched_disablequeue));
    EXPECT_EQ(gensym("clock_setowner")->thing, reinterpret_cast<void *>(&clock_setowner));
    EXPECT_EQ(gensym("##_initialenable_##")->thing, reinterpret_cast<void *>(1));
    EXPECT_NE(gensym("##suspend##")->thing, nullptr);
}

// ---- the MIDI packet ring ----------------------------------------------------------------------

midiportinfo *port(int n)
{
    // Four distinct addresses stand in for ports. They are compared and not read through here, so
    // n must be from 0 to 3.
    static int ports[4];
    return reinterpret_cast<midiportinfo *>(&ports[n]);
}

// One packet as the input dispatch received it: the time handed over with it, and the time the
// scheduler itself showed at that moment.
struct Dispatched {
    midiportinfo *port;
    std::vector<unsigned char> bytes;
    double time;
    double schedulertime;
};
// Global because the dispatch hook is a plain function pointer and has no argument through which a
// test could pass its own list.
std::vector<Dispatched> g_dispatched;
Log *g_midilog = nullptr;

// Copies the bytes, so the checks made after the poll do not depend on the buffer. If a Log is
// attached, the packet also takes its place among the clock names.
void record_input(midiportinfo *p, unsigned char *data, long length, struct _scheduler *s, double time)
{
    double now = 0;
    scheduler_gettime(reinterpret_cast<scheduler *>(s), &now);
    g_dispatched.push_back({p, std::vector<unsigned char>(data, data + length), time, now});
    if (g_midilog) g_midilog->names.push_back("packet");
}

class MidiRingTest : public SchedulerTest {
protected:
    void SetUp() override
    {
        // The base fixture runs first, so the ring is opened on a scheduler that is already reset.
        SchedulerTest::SetUp();
        g_dispatched.clear();
        g_midilog = nullptr;
        sysmidi_ring_open();
        sysmidi_setdrivercount(1);
        sysmidi_setinputdispatch(record_input);
    }
    void TearDown() override
    {
        // The hooks are process-wide; closing the ring and clearing them keeps polls in later
        // tests from calling record_input.
        sysmidi_ring_close();
        sysmidi_setdrivercount(0);
        sysmidi_setinputdispatch(nullptr);
        sysmidi_setportfilter(nullptr);
        g_midilog = nullptr;
        SchedulerTest::TearDown();
    }
    // Gives bytes that depend on the seed and the position, so a packet mixed up with its
    // neighbour is noticed: seed 2 and length 3 give 62, 63, 64.
    static std::vector<unsigned char> bytes_of(int seed, long length)
    {
        std::vector<unsigned char> v(static_cast<size_t>(length));
        for (long i = 0; i < length; ++i)
            v[static_cast<size_t>(i)] = static_cast<unsigned char>(seed * 31 + i);
        return v;
    }
    // Picks the port from the seed too. The local bytes are gone on return, so later checks pass
    // only if the ring kept its own copy.
    static void put(int seed, long length, double time = 0)
    {
        std::vector<unsigned char> v = bytes_of(seed, length);
        sysmidi_enqbigpacket(port(seed % 4), v.data(), length, 0, time);
    }
    // Takes one packet and checks it is the one put with this seed.
    static void take(int seed, long length)
    {
        sysmidi_packetheader h;
        sysmidi_packetdata d;
        ASSERT_EQ(sysmidi_rcvpacket(&h, &d), 0) << "seed " << seed;
        ASSERT_EQ(h.length, length);
        EXPECT_EQ(h.port, port(seed % 4));
        // Packets longer than SYSMIDI_SMALLPACKET come in a separate block, shorter ones inside
        // the record itself.
        const unsigned char *got = length > SYSMIDI_SMALLPACKET ? d.block : d.bytes;
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(std::vector<unsigned char>(got, got + length), bytes_of(seed, length)) << "seed " << seed;
        if (length <= SYSMIDI_SMALLPACKET) {
            EXPECT_EQ(d.block, nullptr);
        }
        // Whoever receives a packet owns its block and has to free it.
        if (d.block) sysmem_freeptr(d.block);
    }
};

TEST_F(MidiRingTest, RingGrowsByDoublingAndKeepsOrderAcrossTheWrap)
{
    // An opened ring takes no room until the first packet arrives.
    EXPECT_EQ(sysmidi_ring_size(), 0);
    EXPECT_FALSE(sysmidi_haspacket());
    int putseed = 0, takeseed = 0;
    auto length_of = [](int seed) { return static_cast<long>(seed % 3 == 0 ? 20 : 3); };  // some need a block
    for (int i = 0; i < 60; ++i, ++putseed) put(putseed, length_of(putseed));
    EXPECT_EQ(sysmidi_ring_size(), SYSMIDI_RING_INITIALSIZE);
    for (int i = 0; i < 50; ++i, ++takeseed) take(takeseed, length_of(takeseed));
    // 10 packets were left, so the ring now holds 70 at its first size; those 10 were put well
    // before the others and must still come out first.
    for (int i = 0; i < 60; ++i, ++putseed) put(putseed, length_of(putseed));  // wraps round the end
    EXPECT_EQ(sysmidi_ring_size(), SYSMIDI_RING_INITIALSIZE);
    for (int i = 0; i < 300; ++i, ++putseed) put(putseed, length_of(putseed));  // grows while wrapped
    long size = sysmidi_ring_size();
    EXPECT_GT(size, SYSMIDI_RING_INITIALSIZE);
    EXPECT_EQ(size & (size - 1), 0) << "doubling keeps a power of two";
    EXPECT_LE(sysmidi_ring_used(), size);
    // More than half of the ring is in use, so the size before the last doubling would have been
    // too small.
    EXPECT_LT(size, 2 * sysmidi_ring_used()) << "grew no more than it needed";
    // Takes the 370 packets left, with seeds from 50 to 419, which checks that growing a wrapped
    // ring kept both the order and the contents.
    while (takeseed < putseed) {
        take(takeseed, length_of(takeseed));
        ++takeseed;
    }
    sysmidi_packetheader h;
    sysmidi_packetdata d;
    EXPECT_EQ(sysmidi_rcvpacket(&h, &d), -1);
    EXPECT_EQ(sysmidi_rcvpacket(nullptr, &d), -1);
    EXPECT_EQ(sysmidi_rcvpacket(&h, nullptr), -1);
}

TEST_F(MidiRingTest, PacketsAreDroppedWhileClosedOrByThePortFilter)
{
    sysmidi_ring_close();
    put(1, 3);
    EXPECT_FALSE(sysmidi_haspacket());
    // Opening the ring again does not bring back the packet sent while it was closed.
    sysmidi_ring_open();
    // The filter answers nonzero to let a packet in, so here the one for port 1 is refused and the
    // one for port 2 is kept.
    sysmidi_setportfilter([](midiportinfo *p) -> long { return p != port(1); });
    put(1, 3);
    put(2, 3);
    sysmidi_setportfilter(nullptr);
    take(2, 3);
    EXPECT_FALSE(sysmidi_haspacket());
}

TEST_F(MidiRingTest, BadLengthIsReportedOnlyWithDebugOutput)
{
    char debug = g_ruv_debug;
    ConsoleCapture cap;
    g_ruv_debug = 0;
    // Given a different length from the next call, so the captured text shows which of the two was
    // reported.
    sysmidi_enqbigpacket(port(0), nullptr, -5, 0, 0);
    g_ruv_debug = 1;
    sysmidi_enqbigpacket(port(0), nullptr, -7, 0, 0);
    g_ruv_debug = debug;
    EXPECT_EQ(cap.texts(), (std::vector<std::string>{"MIDI packet header contains bad length -7"}));
    EXPECT_FALSE(sysmidi_haspacket());
}

TEST_F(MidiRingTest, PollInterleavesPacketsAndClocksOneOfEachPerRound)
{
    Log log;
    // Puts packets and clocks into one list, which makes their interleaving visible.
    g_midilog = &log;
    Probe a("a", &log), b("b", &log);
    clock_fset(a.c, 10);
    clock_fset(b.c, 10);
    for (int i = 0; i < 3; ++i) put(i, 3, 100);
    poll_at(100);
    // Three packets against two clocks: two full rounds, then the packet left over on its own.
    EXPECT_EQ(log.names, (std::vector<std::string>{"packet", "a", "packet", "b", "packet"}));
    ASSERT_EQ(g_dispatched.size(), 3u);
    EXPECT_EQ(g_dispatched[1].bytes, bytes_of(1, 3));
    EXPECT_FALSE(sysmidi_haspacket());
}

TEST_F(MidiRingTest, PacketTimesOlderThanASecondBecomeThePollTime)
{
    // 1500 ms old, so it is given the poll's 10000. The next is 999 ms old and keeps 9001, and the
    // third, 7 ms ahead, keeps 10007.
    put(0, 3, 10000 - 1500);
    put(1, 3, 10000 - 999);
    put(2, 3, 10000 + 7);
    sysmidi_enqbigpacket(port(3), bytes_of(3, 3).data(), 3, 1, 42);  // stamped when taken
    poll_at(10000);
    ASSERT_EQ(g_dispatched.size(), 4u);
    std::vector<double> times, seen;
    for (const Dispatched &d : g_dispatched) {
        times.push_back(d.time);
        seen.push_back(d.schedulertime);
    }
    EXPECT_EQ(times, (std::vector<double>{10000, 9001, 10007, 10000}));
    EXPECT_EQ(seen, times);  // the scheduler's time is the packet's while it is handed on
}

TEST_F(MidiRingTest, RingIsDrainedOnlyWhileADriverIsLoadedAndWithinTheThrottle)
{
    sysmidi_setdrivercount(0);
    put(0, 3);
    // Without a driver the packet is neither handed on nor lost; it waits in the ring.
    poll_at(1);
    EXPECT_TRUE(g_dispatched.empty());
    EXPECT_TRUE(sysmidi_haspacket());
    sysmidi_setdrivercount(1);
    for (int i = 1; i < 50; ++i) put(i, 3);
    // 50 packets are waiting and the default throttle of 40 applies to them as well, so the last
    // 10 need another poll.
    poll_at(1);
    EXPECT_EQ(g_dispatched.size(), 40u);
    poll_at(1);
    EXPECT_EQ(g_dispatched.size(), 50u);
    EXPECT_EQ(g_dispatched[49].bytes, bytes_of(49, 3));
}

TEST_F(MidiRingTest, NullPortIsNotHandedOn)
{
    // Calls the packet function directly, without the ring; a null port ends there and does not
    // reach the dispatch.
    sched_midipacket_scheduler(nullptr, nullptr, 0, nullptr, 5);
    EXPECT_TRUE(g_dispatched.empty());
    unsigned char note[3] = {0x90, 60, 100};
    sched_midipacket_scheduler(port(1), note, 3, nullptr, 5);
    ASSERT_EQ(g_dispatched.size(), 1u);
    // The time given to the call arrives unchanged.
    EXPECT_EQ(g_dispatched[0].time, 5);
}

}  // namespace
