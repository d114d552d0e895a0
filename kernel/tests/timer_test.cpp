// The scheduler clock and the real timer thread: setting the clock, the interval's
// minimum, clocks fired by the timer thread itself in overdrive and by the main
// thread's event handler without it, a MIDI packet waking the thread, the report of
// a refused real-time policy, stopping from inside a callback, and the audio
// engine's takeover. Waits are generous: the tests must hold on a loaded machine.
// Each test leaves the clock reading on as if it had never been set.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "console_capture.h"
#include "ruv/mainthread.h"
#include "ruv/post.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "ruv/sysmidi.h"
#include "ruv/systhread.h"
#include "ruv/systimer.h"
#include "test_atoms.h"

namespace {

using namespace std::chrono_literals;

using ruvtest::as_method;

// Waits until pred holds, serving the main thread's event loop meanwhile; false
// after `limit`.
template <typename P>
bool eventually(P pred, std::chrono::milliseconds limit = 5000ms)
{
    auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        ruvapplication_runfor(2);
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// What a clock saw when it fired.
struct Firing {
    std::atomic<int> count{0};
    std::atomic<bool> mainthread{false}, timerthread{false}, inpoll{false}, audiothread{false};
    std::atomic<double> at{0}, logical{0};
    ruv_clock *c = nullptr;
    std::atomic<bool> stoptimer{false};
    static void fire(Firing *f)
    {
        f->mainthread = systhread_ismainthread() != 0;
        f->timerthread = isr() != 0;
        f->inpoll = sched_isinpoll() != 0;
        f->audiothread = systhread_isaudiothread() != 0;
        f->at = systimer_gettime();
        double t = 0;
        clock_getftime(&t);
        f->logical = t;
        if (f->stoptimer) systimer_stop();
        ++f->count;
    }
    Firing() { c = clock_new(this, as_method(fire)); }
    ~Firing() { clock_free(c); }
};

class TimerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock_at_start_ = systimer_gettime();
        current_at_start_ = systimer_getcurrenttime();
        real_start_ = std::chrono::steady_clock::now();
        sched_restart();
        ruv_overdrive(0);
        ASSERT_FALSE(systimer_isrunning());
        ASSERT_EQ(scheduler_getclkset(nullptr), nullptr);
        // Logical time follows the scheduler clock from here.
        scheduler_settime(scheduler_getglobal(), systimer_gettime());
    }
    void TearDown() override
    {
        systimer_stop();
        if (sched_istakenover()) sched_set_takeover(nullptr);
        systimer_stop();
        ruv_overdrive(0);
        sched_start();    // clears the closing flag ...
        systimer_stop();  // ... without leaving the thread running
        // The tests set the clock: it reads on from where it was, as if never set.
        std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - real_start_;
        systimer_settime(clock_at_start_ + elapsed.count());
        systimer_setcurrenttime(current_at_start_);
    }

    double clock_at_start_ = 0, current_at_start_ = 0;
    std::chrono::steady_clock::time_point real_start_;
};

TEST_F(TimerTest, ClockReadsTheTimeItWasSetToAndCountsOn)
{
    systimer_settime(5000);
    double t = systimer_gettime();
    EXPECT_GE(t, 5000);
    EXPECT_LT(t, 5200);
    EXPECT_EQ(systimer_getcurrenttime(), 5000);
    std::this_thread::sleep_for(20ms);
    double later = systimer_gettime();
    EXPECT_GE(later, t + 19);
    EXPECT_LT(later, t + 2000);
}

TEST_F(TimerTest, IntervalIsAtLeastOneMillisecond)
{
    systimer_setinterval(0.2);
    EXPECT_EQ(systimer_getinterval(), 1.0);
    systimer_setinterval(5);
    EXPECT_EQ(systimer_getinterval(), 5.0);
    systimer_setinterval(1);
}

TEST_F(TimerTest, OverdriveRunsTheClockOnTheTimerThreadSoonAfterItIsDue)
{
    ruv_overdrive(1);
    systimer_start();
    ASSERT_TRUE(systimer_isrunning());
    EXPECT_EQ(gensym("systimer")->thing, reinterpret_cast<void *>(&systimer_notifystartiovector));
    // The thread sleeps up to 5 s when idle: a new first clock must wake it at once.
    std::this_thread::sleep_for(50ms);
    Firing f;
    double set = systimer_gettime();
    clock_fdelay(f.c, 100);
    ASSERT_TRUE(eventually([&] { return f.count > 0; }, 3000ms));
    EXPECT_TRUE(f.timerthread);
    EXPECT_TRUE(f.inpoll);
    EXPECT_FALSE(f.mainthread);
    // Reads outside the poll may trail the clock by up to 2 ms.
    EXPECT_GE(f.at - set, 95);
    EXPECT_LT(f.at - set, 2000);
    // The logical time is the nominal time, or the poll's when it ran later than the slop.
    double nominal = clock_getnominaltime(f.c);
    EXPECT_GE(f.logical, nominal);
    EXPECT_TRUE(f.logical == nominal || f.logical >= nominal + SCHED_DEFAULT_SLOP);
}

TEST_F(TimerTest, WithoutOverdriveTheMainThreadPollsWhenTheTimerAsks)
{
    ASSERT_NE(ruvapplication_get(), nullptr);
    systimer_start();
    Firing f;
    clock_fdelay(f.c, 20);
    ASSERT_TRUE(eventually([&] { return f.count > 0; }));
    EXPECT_TRUE(f.mainthread);
    EXPECT_FALSE(f.timerthread);
    // A clock already due when it is set is asked for at once.
    clock_fdelay(f.c, -1);
    ASSERT_TRUE(eventually([&] { return f.count > 1; }, 3000ms));
    EXPECT_TRUE(f.mainthread);
}

std::atomic<int> g_packets{0};
std::atomic<bool> g_packet_on_timer{false};

void count_packet(midiportinfo *, unsigned char *, long length, struct _scheduler *, double)
{
    if (length == 3) ++g_packets;
    g_packet_on_timer = isr() != 0;
}

TEST_F(TimerTest, MidiPacketWakesTheTimerThread)
{
    g_packets = 0;
    sysmidi_ring_open();
    sysmidi_setdrivercount(1);
    sysmidi_setinputdispatch(count_packet);
    ruv_overdrive(1);
    systimer_start();
    std::this_thread::sleep_for(50ms);  // idle: waiting its 5 s
    static int portrecord;
    unsigned char note[3] = {0x90, 64, 90};
    std::thread driver(
        [&] { sysmidi_enqbigpacket(reinterpret_cast<midiportinfo *>(&portrecord), note, 3, 1, 0); });
    driver.join();
    bool arrived = eventually([] { return g_packets.load() > 0; }, 2000ms);
    systimer_stop();
    sysmidi_setinputdispatch(nullptr);
    sysmidi_setdrivercount(0);
    sysmidi_ring_close();
    ASSERT_TRUE(arrived);
    EXPECT_TRUE(g_packet_on_timer);
}

TEST_F(TimerTest, StoppingFromItsOwnCallbackDoesNotDeadlock)
{
    ruv_overdrive(1);
    systimer_start();
    Firing f;
    f.stoptimer = true;
    clock_fdelay(f.c, 5);
    ASSERT_TRUE(eventually([&] { return f.count > 0; }, 3000ms));
    EXPECT_TRUE(eventually([] { return !systimer_isrunning(); }, 1000ms));
    // And it can be started again.
    f.stoptimer = false;
    systimer_start();
    EXPECT_TRUE(systimer_isrunning());
    clock_fdelay(f.c, 5);
    EXPECT_TRUE(eventually([&] { return f.count > 1; }, 3000ms));
}

// Each start of the timer thread asks for the real-time policy; a refusal is said on
// the console once per process. Run in a fresh process so that "once" is this test's:
// its exit code is 10 when the system granted the policy, else the number of lines.
constexpr int kGranted = 10;

int count_refusals_over_two_starts()
{
    ConsoleCapture cap;
    ruv_overdrive(1);
    for (int i = 0; i < 2; ++i) {
        Firing f;
        systimer_start();
        clock_fdelay(f.c, 1);  // once it fired, the thread is past its policy request
        if (!eventually([&] { return f.count > 0; }, 3000ms)) return 100;
        bool realtime = systimer_isrealtime() != 0;
        systimer_stop();
        if (realtime) return kGranted;
    }
    int n = 0;
    for (const std::string &t : cap.texts())
        if (t == "mactimer: move_pthread_to_realtime_scheduling_class failed!") ++n;
    return n;
}

TEST_F(TimerTest, RefusedRealTimePolicyIsReportedOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto granted_or_one_line = [](int status) {
        return WIFEXITED(status) && (WEXITSTATUS(status) == kGranted || WEXITSTATUS(status) == 1);
    };
    EXPECT_EXIT(std::exit(count_refusals_over_two_starts()), granted_or_one_line, "");
}

TEST_F(TimerTest, AudioEngineTakesOverAndGivesTheSchedulerBack)
{
    ruv_overdrive(1);
    systimer_start();
    sched_takeover *record = static_cast<sched_takeover *>(gensym("__takeover")->thing);
    if (!record) {
        sched_init();
        record = sched_gettakeover();
    }
    ASSERT_EQ(record, sched_gettakeover());

    // Taken over in overdrive: the timer thread stops, the engine drives the poll.
    int token = 0;
    record->settakeover(&token);
    EXPECT_TRUE(sched_istakenover());
    EXPECT_FALSE(systimer_isrunning());
    double base = record->time;
    EXPECT_NEAR(base, systimer_getcurrenttime(), 1e-9);

    Firing f;
    clock_fset(f.c, base + 20);
    double audiotime = 0;
    std::thread audio([&] {
        systhread_markasaudiothread_begin();
        for (int vector = 1; vector <= 10 && f.count == 0; ++vector) {
            record->time = base + 5.0 * vector;  // the engine advances its time each vector
            record->takeaction();
        }
        scheduler_gettime(scheduler_getglobal(), &audiotime);
        systhread_markasaudiothread_end();
    });
    audio.join();
    ASSERT_EQ(f.count, 1);
    EXPECT_TRUE(f.audiothread);
    EXPECT_DOUBLE_EQ(f.logical, base + 20);  // the audio-thread time of the poll
    EXPECT_DOUBLE_EQ(audiotime, base + 20);

    // The engine's time far from the clock's pulls the clock along.
    record->time = systimer_gettime() + 5000;
    record->takeaction();
    EXPECT_NEAR(systimer_gettime(), record->time, 500);

    // Overdrive off while taken over: the timer thread comes back; on again: it goes.
    ruv_overdrive(0);
    EXPECT_TRUE(systimer_isrunning());
    ruv_overdrive(1);
    EXPECT_FALSE(systimer_isrunning());

    // Given back: the timer thread runs again from the takeover time.
    record->time = 123456;
    record->settakeover(nullptr);
    EXPECT_FALSE(sched_istakenover());
    EXPECT_TRUE(systimer_isrunning());
    EXPECT_NEAR(systimer_gettime(), 123456, 500);
}

TEST_F(TimerTest, ClosingKeepsAGivenBackSchedulerFromRestartingTheTimer)
{
    ruv_overdrive(1);
    sched_start();
    int token = 0;
    sched_set_takeover(&token);
    sched_close();
    EXPECT_TRUE(sched_isclosing());
    sched_set_takeover(nullptr);
    EXPECT_FALSE(systimer_isrunning());
}

TEST_F(TimerTest, RetiredCallsSaySo)
{
    ConsoleCapture cap;
    EXPECT_EQ(isr_set(1), 0);
    EXPECT_EQ(inisr_set(1), 0);
    EXPECT_EQ(cap.texts(),
              (std::vector<std::string>{"isr_set: not supported!", "inisr_set: not supported!"}));
}

}  // namespace
