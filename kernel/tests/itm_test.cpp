// Transports on a scheduler the tests make and run by hand, at tempo 125 where one
// tick is one millisecond: firing order and positions, the early window, the event
// limit, seeks, tempo changes, pause and resume, permanent clocks, time signatures
// and the counter, clock sources, event lists, the dump and the host sync record.
#include "ruv/itm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "console_capture.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/eventcontext.h"
#include "ruv/object.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "test_atoms.h"

namespace {

using ruvtest::as_method;
using ruvtest::S;

// Transports and their tables live until the end of the program.
class TransportEnvironment : public ::testing::Environment {
public:
    // Runs once, after the last test, so the global transport and named clock sources made in one
    // test are still there in the next.
    void TearDown() override { itm_shutdown(); }
};
// Registered by a static initialiser, before the test run starts; googletest owns the environment
// from then on and deletes it itself, so the pointer must not be freed here.
const auto *g_environment = ::testing::AddGlobalTestEnvironment(new TransportEnvironment);

// A snapshot taken inside the callback, because the contexts it reads belong to the firing in
// progress and cannot be read back afterwards.
struct Fired {
    std::string name;
    double ticks;      // the transport's position the callback sees
    double ms;         // the scheduler's time
    // -1 when the callback ran with no event context at all.
    long contexttype;  // the innermost event context
    object *source;
    // Stays 0 when no scheduler context encloses the callback. Callbacks that share an id ran in
    // the same scheduler firing, which is how the event limit test counts firings.
    int64_t schedulercontext;  // id of the enclosing scheduler context
};

struct Probe;
struct Log {
    std::vector<Fired> fired;
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const Fired &f : fired) out.push_back(f.name);
        return out;
    }
};

// Owner of one transport clock. The clock holds this struct's raw address and hands it back to
// fire(), so a Probe must not be copied or moved while its clock exists.
struct Probe {
    std::string name;
    Log *log;
    itm *x;
    scheduler *s;
    itmclock *c;
    Probe(std::string n, Log *l, itm *t, scheduler *sch, bool permanent = false)
        : name(std::move(n)), log(l), x(t), s(sch)
    {
        // The owner is not a real object, just this address cast to one; that works here because
        // fire() is given the same pointer and reads it as a Probe.
        c = itmclock_new(reinterpret_cast<object *>(this), nullptr, as_method(fire), 0, permanent);
    }
    ~Probe() { object_free(c); }
    Probe(const Probe &) = delete;
    Probe &operator=(const Probe &) = delete;
    static void fire(Probe *p)
    {
        // Read from the scheduler, not worked out from the position, so tests can check the two
        // against each other.
        double ms = 0;
        scheduler_gettime(p->s, &ms);
        // Contexts are linked from the innermost outwards. The first one gives type and source,
        // and the walk stops at the nearest scheduler context, which may be several links out.
        eventcontext *ctx = eventcontext_get();
        int64_t schedid = 0;
        for (eventcontext *e = ctx; e; e = e->enclosing)
            if (e->type == EVENTCONTEXT_CLASS_SCHEDULER) {
                schedid = e->id;
                break;
            }
        p->log->fired.push_back(
            {p->name, itm_getticks(p->x), ms, ctx ? ctx->type : -1, ctx ? ctx->source : nullptr, schedid});
    }
};

class TransportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        itm_initclass();
        // The scheduler and transport below are made afresh for each test after this restart.
        sched_restart();
        s = scheduler_new();
        ASSERT_NE(s, nullptr);
        scheduler_is_run_by_pluginterface(s);
        // Starting at 1000 and not 0 keeps scheduler time and transport position apart: for a
        // transport resumed at once, position 50 falls at time 1050, so mixing the two up shows in
        // the results.
        scheduler_settime(s, 1000);
        x = itm_new(S("transporttest"), s, nullptr);
        ASSERT_NE(x, nullptr);
        // The fixture's own reference, given back in TearDown; it keeps the transport alive while
        // tests look it up and install clocks on it.
        itm_reference(x);
        // At the resolution of 480 ticks a beat, 125 beats a minute gives 125 * 480 / 60000 = 1
        // tick per millisecond. The expected times in the tests rest on both numbers.
        object_attr_setfloat(x, S("tempo"), 125);  // one tick per millisecond
    }
    void TearDown() override
    {
        // The order matters: the probes free their clocks while the transport still exists, the
        // transport goes next, and the scheduler it runs on goes last.
        probes.clear();
        itm_dereference(x);
        object_free(s);
    }

    // Runs the scheduler until every clock due by then has fired.
    void run_to(double until)
    {
        // One run may leave due clocks behind, for example when the event limit cuts a firing
        // short, so the earliest clock is looked at again after each run. The bound ends the loop
        // if a clock keeps coming back as due.
        for (int i = 0; i < 100000; ++i) {
            ruv_clock *first = scheduler_getclkset(s);
            if (!first || clock_getnominaltime(first) > until) break;
            scheduler_run(s, until);
        }
        // Moves the scheduler's time on to "until" even when no clock was due; without it,
        // positions read after run_to() would lag behind.
        scheduler_run(s, until);
    }

    // The fixture keeps ownership and the caller gets a plain pointer. Growing the vector moves
    // the unique_ptrs but not the probes, so the addresses held by the clocks stay good. probes[0]
    // is the first one made.
    Probe *probe(const std::string &name, bool permanent = false)
    {
        probes.push_back(std::make_unique<Probe>(name, &log, x, s, permanent));
        return probes.back().get();
    }

    scheduler *s = nullptr;
    itm *x = nullptr;
    Log log;
    std::vector<std::unique_ptr<Probe>> probes;
};

// ---- the global transport and lookup ----------------------------------------------------------

TEST_F(TransportTest, GlobalTransportIsNamedInternalAndPublishesItsSyncRecord)
{
    itm *global = itm_getglobal();
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(itm_getname(global), S("internal"));
    EXPECT_EQ(itm_getscheduler(global), scheduler_getglobal());
    EXPECT_EQ(itm_getnamed(S("<default>"), nullptr, nullptr, 0), global);
    EXPECT_EQ(itm_getnamed(S(""), nullptr, nullptr, 0), global);
    EXPECT_EQ(S("##plugsync_host##")->thing, itm_getsyncrecord(global));
    // Users come and go; the global transport stays.
    itm_reference(global);
    // Two releases against one reference taken here, so the count drops below where it began; an
    // ordinary transport could be freed by this, but the global one must survive.
    itm_dereference(global);
    itm_dereference(global);
    EXPECT_EQ(itm_getglobal(), global);
    EXPECT_FALSE(object_isnogood(global));
    // Makes up for the extra release above, leaving the count as the test found it.
    itm_reference(global);
    // A second start-up changes nothing.
    itm_initclass();
    EXPECT_EQ(itm_getglobal(), global);
}

TEST_F(TransportTest, TransportsAreOnePerNameAndScheduler)
{
    // The last argument tells lookup from creation: 0 gives null when the pair of name and
    // scheduler is unknown, 1 makes the transport. A null scheduler stands for the global one, so
    // x, which runs on s, is not found that way.
    EXPECT_EQ(itm_getnamed(S("transporttest"), s, nullptr, 0), x);
    EXPECT_EQ(itm_getnamed(S("transporttest"), nullptr, nullptr, 0), nullptr);
    itm *onglobal = itm_getnamed(S("transporttest"), nullptr, nullptr, 1);
    ASSERT_NE(onglobal, nullptr);
    EXPECT_NE(onglobal, x);
    EXPECT_EQ(itm_getscheduler(onglobal), scheduler_getglobal());
    EXPECT_EQ(itm_getnamed(S("transporttest"), nullptr, nullptr, 0), onglobal);
    EXPECT_EQ(itm_getnamed(S("transporttest"), s, nullptr, 0), x);
    // Freeing one keeps the other findable.
    itm_reference(onglobal);
    // Nothing else holds this transport, so dropping the one reference ends it and its name is
    // free again on the global scheduler.
    itm_dereference(onglobal);
    EXPECT_EQ(itm_getnamed(S("transporttest"), nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(itm_getnamed(S("transporttest"), s, nullptr, 0), x);
}

// ---- firing ---------------------------------------------------------------------------------

TEST_F(TransportTest, ClocksFireInTickOrderAndInstallOrderAmongEqualsInsideTransportContexts)
{
    // Resumed at time 1000 from position 0, so a clock set at position p is due at time 1000 + p.
    itm_resume(x);
    // Installed first but due third, so the order of firing cannot be mistaken for the order of
    // installing.
    itmclock_set(probe("c100")->c, x, nullptr, 100);
    itmclock_set(probe("a50")->c, x, nullptr, 50);
    itmclock_set(probe("b50")->c, x, nullptr, 50);
    // A delay counts from the current position, here 0, so this clock lands at 200.
    itmclock_delay(probe("d200")->c, x, nullptr, 0, 200);
    run_to(1150);
    EXPECT_EQ(log.names(), (std::vector<std::string>{"a50", "b50", "c100"}));
    run_to(1300);
    ASSERT_EQ(log.fired.size(), 4u);
    const double expected_ticks[] = {50, 50, 100, 200};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(log.fired[i].name);
        EXPECT_DOUBLE_EQ(log.fired[i].ticks, expected_ticks[i]);  // the event's own position
        EXPECT_NEAR(log.fired[i].ms, 1000 + expected_ticks[i], 1e-9);
        EXPECT_EQ(log.fired[i].contexttype, EVENTCONTEXT_CLASS_TRANSPORT);
        EXPECT_EQ(log.fired[i].source, reinterpret_cast<object *>(x));
    }
    // probes[0] is "c100", the first probe made.
    EXPECT_EQ(itmclock_gettransport(probes[0]->c), nullptr);  // one-shot: no longer installed
}

TEST_F(TransportTest, ClocksUpToThreeTicksAheadFireWithTheEarlierOne)
{
    itm_resume(x);
    // The window is measured from the clock that is due: 103 - 100 = 3 is still inside it, 103.5 -
    // 100 = 3.5 is not. The run to time 1100 therefore fires two clocks, and the third waits for
    // time 1103.5.
    itmclock_set(probe("at100")->c, x, nullptr, 100);
    itmclock_set(probe("at103")->c, x, nullptr, 103);
    itmclock_set(probe("at103.5")->c, x, nullptr, 103.5);
    run_to(1100);
    EXPECT_EQ(log.names(), (std::vector<std::string>{"at100", "at103"}));
    // Although it fires early, the callback sees its own position, 103, and not the 100 of the
    // clock that set off the firing.
    EXPECT_DOUBLE_EQ(log.fired[1].ticks, 103);
    run_to(1104);
    EXPECT_EQ(log.names().size(), 3u);
}

TEST_F(TransportTest, ManyDueClocksAllFireAtMostThreeHundredPerFiring)
{
    itm_resume(x);
    // All 700 are due at the same position. With 300 to a firing they split into 300, 300 and 100,
    // hence the three scheduler contexts counted below.
    for (int i = 0; i < 700; ++i) itmclock_set(probe("p" + std::to_string(i))->c, x, nullptr, 10);
    run_to(1020);
    ASSERT_EQ(log.fired.size(), 700u);
    std::map<int64_t, int> perfiring;
    for (const Fired &f : log.fired) perfiring[f.schedulercontext]++;
    EXPECT_EQ(perfiring.size(), 3u);
    for (auto &[id, n] : perfiring) EXPECT_LE(n, ITM_EVENT_LIMIT);
    // Clocks put off to a later firing must keep their install order, or the names would go out of
    // step at index 300 or 600.
    for (int i = 0; i < 700; ++i) EXPECT_EQ(log.fired[i].name, "p" + std::to_string(i));
}

TEST_F(TransportTest, StoppedTransportKeepsItsClocksUntilResumed)
{
    itmclock_set(probe("a")->c, x, nullptr, 20);
    // The scheduler's time goes on to 1100 while the stopped transport stays at 0, so the clock at
    // 20 is not due.
    run_to(1100);
    EXPECT_TRUE(log.fired.empty());
    EXPECT_DOUBLE_EQ(itm_getticks(x), 0);
    itm_resume(x);  // at 1100, from position 0
    run_to(1119);
    EXPECT_TRUE(log.fired.empty());
    // Position 20 falls at 1100 + 20 = 1120, so the runs to 1119 and 1121 enclose it.
    run_to(1121);
    ASSERT_EQ(log.names(), std::vector<std::string>{"a"});
    EXPECT_DOUBLE_EQ(itm_getticks(x), 21);
    itm_pause(x);
    // Time passes after the pause, but the position stays at the 21 it had then.
    run_to(1500);
    EXPECT_DOUBLE_EQ(itm_getticks(x), 21);
    EXPECT_EQ(itm_getstate(x), 0);
}

// ---- seeks ------------------------------------------------------------------------------------

TEST_F(TransportTest, SeekRetimesClocksByTheirQuantaAndKeepsThemInTickOrder)
{
    itm_resume(x);
    Probe *plain = probe("plain");
    Probe *quantised = probe("quantised");
    Probe *behind = probe("behind");
    Probe *later = probe("later");
    itmclock_set(plain->c, x, nullptr, 1200);
    itmclock_delay(quantised->c, x, nullptr, 480, 1100);  // at 1100, on a 480 grid
    itmclock_delay(behind->c, x, nullptr, 480, 4998);     // 2 ticks behind the new position
    itmclock_set(later->c, x, nullptr, 1150);
    // The old position is passed in as 1000 although the transport itself is at 0. Clocks without
    // a quantum keep their distance from it: 1200 is 200 ahead and becomes 5200, 1150 becomes
    // 5150.
    itm_seek(x, 1000, 5000);
    EXPECT_DOUBLE_EQ(itmclock_gettime(plain->c), 5200);
    // A shift alone would give 5100, which is off the grid; the next multiple of 480 is 11 * 480 =
    // 5280.
    EXPECT_DOUBLE_EQ(itmclock_gettime(quantised->c), 5280);
    EXPECT_DOUBLE_EQ(itmclock_gettime(behind->c), 4998);
    EXPECT_DOUBLE_EQ(itmclock_gettime(later->c), 5150);
    // The quantised clock was before "later" and is now after it.
    run_to(1000 + 300);
    // "behind" lies before the new position and is due straight away. The rest follow by their new
    // positions, which shows the list was sorted again after the seek.
    EXPECT_EQ(log.names(), (std::vector<std::string>{"behind", "later", "plain", "quantised"}));
    EXPECT_DOUBLE_EQ(log.fired[0].ticks, 4998);
    EXPECT_DOUBLE_EQ(log.fired[3].ticks, 5280);
}

TEST_F(TransportTest, ClockInstalledWhileStoppedBehindTheOldPositionMovesToTheNewOne)
{
    itm_seek(x, 0, 1000);
    Probe *early = probe("early");
    itmclock_set(early->c, x, nullptr, 400);  // stopped, behind the position
    itm_seek(x, 1000, 3000);
    // Keeping its distance of 600 behind the position would put the clock at 2400. It is moved up
    // to the new position instead.
    EXPECT_DOUBLE_EQ(itmclock_gettime(early->c), 3000);
}

// ---- tempo ------------------------------------------------------------------------------------

TEST_F(TransportTest, TempoChangeKeepsTickPositionsAndMovesTheirTimes)
{
    itm_resume(x);
    itmclock_set(probe("at500")->c, x, nullptr, 500);
    run_to(1200);  // position 200
    EXPECT_DOUBLE_EQ(itm_getticks(x), 200);
    // 300 ticks are left at this point. At two ticks a millisecond they take 150 ms, so the clock
    // fires at 1200 + 150 = 1350 and no longer at 1500.
    object_attr_setfloat(x, S("tempo"), 250);  // two ticks per millisecond
    EXPECT_DOUBLE_EQ(object_attr_getfloat(x, S("tempo")), 250);
    EXPECT_DOUBLE_EQ(itmclock_gettime(probes[0]->c), 500);
    run_to(1349);
    EXPECT_TRUE(log.fired.empty());
    run_to(1351);
    ASSERT_EQ(log.fired.size(), 1u);
    EXPECT_NEAR(log.fired[0].ms, 1350, 1e-9);
}

TEST_F(TransportTest, TempoThatIsNotPositiveOrNotANumberIsRefused)
{
    itm_resume(x);
    itmclock_set(probe("at500")->c, x, nullptr, 500);
    // NaN and infinity need cases of their own: a comparison with NaN is false, and infinity is
    // greater than zero, so a plain test for "zero or less" lets both through.
    for (double bad : {0.0, -10.0, std::nan(""), double(INFINITY)}) {
        SCOPED_TRACE(bad);
        ConsoleCapture cap;
        object_attr_setfloat(x, S("tempo"), bad);
        EXPECT_EQ(cap.texts(), std::vector<std::string>{"cannot set master clock tempo negative or zero"});
        EXPECT_DOUBLE_EQ(itm_gettempo(x), 125);
    }
    // The refused values must leave the armed clock alone too: at the old tempo, position 500 is
    // still at time 1500.
    run_to(1501);
    ASSERT_EQ(log.fired.size(), 1u);
    EXPECT_NEAR(log.fired[0].ms, 1500, 1e-9);
}

TEST_F(TransportTest, ConversionsUseTheTempoAndTheSampleRate)
{
    EXPECT_DOUBLE_EQ(itm_mstoticks(x, 1000), 1000);
    EXPECT_DOUBLE_EQ(itm_tickstoms(x, 480), 480);
    EXPECT_DOUBLE_EQ(itm_getsr(x), 44100);
    EXPECT_DOUBLE_EQ(object_attr_getfloat(x, S("sr")), 44100);
    // A non-zero result means the attribute refused the write; the conversions below still use
    // 44100.
    EXPECT_NE(object_attr_setfloat(x, S("sr"), 48000), 0);
    EXPECT_DOUBLE_EQ(itm_mstosamps(x, 1000), 44100);
    EXPECT_DOUBLE_EQ(itm_sampstoms(x, 441), 10);
    // 480 ticks last 480 ms at this tempo, so the count is 0.48 of a second's samples.
    EXPECT_DOUBLE_EQ(itm_tickstosamps(x, 480), 44100 * 0.48);
    EXPECT_DOUBLE_EQ(itm_tickstosamps(x, 0), 0);
}

// An audio engine stand-in bound to "dsp".
void dsp_getsr(object *, symbol *, long, atom *, atom *result)
{
    // The rate goes back through the result atom, as the method is registered with
    // atomtype_gimmeback.
    atom_setfloat(result, 48000);
}

TEST_F(TransportTest, SampleRateComesFromTheObjectBoundToDsp)
{
    // The static makes the class once per process, so running the test again does not register the
    // name twice.
    static ruvclass *c = [] {
        ruvclass *k = class_new("itmtest_dsp", nullptr, nullptr, sizeof(object), nullptr, 0);
        class_addmethod(k, as_method(dsp_getsr), "getsr", atomtype_gimmeback, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    auto *dsp = static_cast<object *>(object_alloc(c));
    S("dsp")->thing = dsp;
    EXPECT_DOUBLE_EQ(itm_getsr(x), 48000);
    // Unbound before it is freed, or the symbol would point at a dead object when the rate is next
    // asked for. The fallback to 44100 also shows that the binding is looked up on each call and
    // not remembered.
    S("dsp")->thing = nullptr;
    object_free(dsp);
    EXPECT_DOUBLE_EQ(itm_getsr(x), 44100);
}

// ---- permanent clocks ---------------------------------------------------------------------------

TEST_F(TransportTest, PermanentClocksFireEachTimeThePositionPassesThem)
{
    itm_resume(x);
    Probe *a = probe("a", true);
    Probe *b = probe("b", true);
    itmclock_set(a->c, x, nullptr, 100);
    itmclock_set(b->c, x, nullptr, 300);
    run_to(1400);
    EXPECT_EQ(log.names(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(itmclock_gettransport(a->c), x);  // still installed
    // After the last one nothing fires until something re-arms the clock.
    run_to(2000);
    EXPECT_EQ(log.names().size(), 2u);
    // From 50 both clocks are ahead again. At time 2000 that puts them at 2050 and 2250, inside
    // the run to 2300.
    itm_seek(x, itm_getticks(x), 50);
    run_to(2300);
    EXPECT_EQ(log.names(), (std::vector<std::string>{"a", "b", "a", "b"}));
    EXPECT_DOUBLE_EQ(log.fired[2].ticks, 100);
}

// ---- time signatures and bars, beats, units ----------------------------------------------------------

TEST_F(TransportTest, BarsBeatsAndUnitsInASignature)
{
    long bars = -1, beats = -1;
    double units = -1;
    // A 4/4 bar is 4 * 480 = 1920 ticks. The last argument is the number counting starts from, so
    // with 0 the second bar is bar 1 and its first beat is beat 0.
    itm_tickstobarbeatunits_timesig(4, 4, 1920, &bars, &beats, &units, 0);
    EXPECT_EQ(bars, 1);
    EXPECT_EQ(beats, 0);
    EXPECT_EQ(units, 0);
    // 2883 = 1920 + 2 * 480 + 3, which counted from 1 is bar 2, beat 3. Units count from 0 under
    // either origin.
    itm_tickstobarbeatunits_timesig(4, 4, 2883, &bars, &beats, &units, 1);
    EXPECT_EQ(bars, 2);
    EXPECT_EQ(beats, 3);
    EXPECT_EQ(units, 3);
    double ticks = 0;
    itm_barbeatunitstoticks_timesig(4, 4, 2, 3, 3, &ticks, 1);
    EXPECT_DOUBLE_EQ(ticks, 2883);
    itm_barbeatunitstoticks_timesig(4, 4, 1, 2, 3, &ticks, 0);
    EXPECT_DOUBLE_EQ(ticks, 2883);
    // Beats and units still count forwards here: -100 lies 1820 ticks after -1920, and 1820 = 3 *
    // 480 + 380.
    itm_tickstobarbeatunits_timesig(4, 4, -100, &bars, &beats, &units, 0);
    EXPECT_EQ(bars, 0);
    EXPECT_EQ(beats, 3);
    EXPECT_EQ(units, 380);
    // The counter of position 0 with the default origin.
    itm_tickstobarbeatunits(x, 0, &bars, &beats, &units, 1);
    EXPECT_EQ(bars, 1);
    EXPECT_EQ(beats, 1);
    EXPECT_EQ(units, 0);
}

TEST_F(TransportTest, TimeSignatureBoundsNextBeatAndTheNotification)
{
    itm_settimesignature(x, 6, 8);
    long n = 0, d = 0;
    itm_gettimesignature(x, &n, &d);
    EXPECT_EQ(n, 6);
    EXPECT_EQ(d, 8);
    itm_seek(x, 0, 100);
    // A beat in 6/8 is an eighth note, 480 * 4 / 8 = 240 ticks, so from position 100 the next one
    // is 140 away. The result is a distance, not a position.
    EXPECT_DOUBLE_EQ(itm_nextbeat(x), 140);
    EXPECT_DOUBLE_EQ(itm_nextunit(x, 0), 0);
    EXPECT_DOUBLE_EQ(itm_nextunit(x, -5), 0);
    // 0 because 100 is already a multiple of 50; a quantum of zero or less also gives 0.
    EXPECT_DOUBLE_EQ(itm_nextunit(x, 50), 0);
    // A signature as set and as read back. A part below 1 is stored as 1, so 3/0 reads 3/1 and
    // -2/-4 reads 1/1.
    struct Case {
        long n, d, storedn, storedd;
    } const cases[] = {{3, 0, 3, 1}, {0, 4, 1, 4}, {-2, -4, 1, 1}, {5, 4, 5, 4}};
    for (const Case &c : cases) {
        itm_settimesignature(x, c.n, c.d);
        itm_gettimesignature(x, &n, &d);
        EXPECT_EQ(n, c.storedn) << c.n << "/" << c.d;
        EXPECT_EQ(d, c.storedd) << c.n << "/" << c.d;
    }
}

TEST_F(TransportTest, SyncRecordHoldsTheTransportAtItsOffsetsAfterARefresh)
{
    itm_settimesignature(x, 3, 4);
    // A 3/4 bar is 3 * 480 = 1440 ticks.
    itm_seek(x, 0, 1440 + 480 + 100);  // bar 2, beat 2, 100 units
    itm_syncrecord *r = itm_getsyncrecord(x);
    ASSERT_NE(r, nullptr);
    auto *bytes = reinterpret_cast<unsigned char *>(r);
    // Spoils the doubles at offsets 8 and 16, so that the zeros expected there later can only come
    // from refresh().
    std::memset(bytes + 8, 0xff, 16);  // the host may have written there
    r->refresh(r);
    // Fields are read by byte offset and not by name, which pins the layout itself: reordering or
    // resizing a member of the record fails here. memcpy keeps the reads free of aliasing trouble.
    auto d = [&](size_t offset) {
        double v;
        std::memcpy(&v, bytes + offset, 8);
        return v;
    };
    auto l = [&](size_t offset) {
        int64_t v;
        std::memcpy(&v, bytes + offset, 8);
        return v;
    };
    float beatlength;
    std::memcpy(&beatlength, bytes + 48, 4);
    void *proc, *transport;
    std::memcpy(&proc, bytes + 104, 8);
    std::memcpy(&transport, bytes + 112, 8);
    EXPECT_EQ(l(0), 0);
    EXPECT_EQ(d(8), 0);
    EXPECT_EQ(d(16), 0);
    EXPECT_DOUBLE_EQ(d(24), 2020.0 / 480.0);
    EXPECT_EQ(l(32), 3);
    EXPECT_EQ(l(40), 4);
    EXPECT_FLOAT_EQ(beatlength, 1.0f);
    EXPECT_EQ(l(56), 2);
    EXPECT_EQ(l(64), 2);
    EXPECT_DOUBLE_EQ(d(72), 100.0 / 480.0);
    // Samples in one beat: 60 / 125 = 0.48 s, times 44100.
    EXPECT_DOUBLE_EQ(d(80), 44100.0 * 60 / 125);
    EXPECT_EQ(l(88), 0);
    EXPECT_EQ(l(96), 0x1e);
    EXPECT_EQ(proc, reinterpret_cast<void *>(itm_syncproc));
    EXPECT_EQ(transport, x);
    EXPECT_DOUBLE_EQ(d(120), 125);
}

TEST_F(TransportTest, ResolutionOfZeroOrLessIsRefused)
{
    for (double bad : {0.0, -480.0, std::nan("")}) {
        ConsoleCapture cap;
        itm_setresolution(bad);
        EXPECT_EQ(cap.texts(), std::vector<std::string>{"itm: resolution must be a number greater than 0"});
        EXPECT_DOUBLE_EQ(itm_getresolution(), 480);
    }
    // The resolution takes no transport and so holds for the whole process. It must be set back to
    // 480 at the end, or the later tests' ticks would no longer be milliseconds.
    itm_setresolution(960);
    EXPECT_DOUBLE_EQ(itm_getresolution(), 960);
    itm_resume(x);
    // 125 * 960 / 60000 = 2 ticks per millisecond, so 200 ticks take 100 ms and the clock is due
    // at 1100.
    itmclock_set(probe("a")->c, x, nullptr, 200);  // two ticks per millisecond now
    run_to(1101);
    EXPECT_EQ(log.fired.size(), 1u);
    itm_setresolution(480);
}

// ---- clock sources ------------------------------------------------------------------------------

void source_getticks(clocksource *, itm *, double *ticks)
{
    *ticks = 960;
}

TEST_F(TransportTest, NamedClockSourcesAnswerTheZeroCallbacksUntilFilled)
{
    clocksource *src = itm_clocksource_getnamed(S("itmtest_source"), 1);
    ASSERT_NE(src, nullptr);
    EXPECT_EQ(itm_clocksource_getnamed(S("itmtest_source"), 0), src);
    EXPECT_EQ(itm_clocksource_getnamed(S("itmtest_nosource"), 0), nullptr);
    itm_clocksource_assign(x, S("itmtest_source"));
    EXPECT_EQ(object_attr_getsym(x, S("clocksource")), S("itmtest_source"));
    EXPECT_EQ(object_attr_getlong(x, S("externalsync")), 1);
    EXPECT_DOUBLE_EQ(itm_gettempo(x), 127);
    EXPECT_EQ(itm_getstate(x), 0);
    // A callback takes effect as soon as it is stored; the source need not be assigned again.
    src->getticks = source_getticks;
    EXPECT_DOUBLE_EQ(itm_getticks(x), 960);
    src->getticks = nullptr;
    long count = 0;
    symbol **names = nullptr;
    itm_getclocksources(&count, &names);
    // The array is the caller's to free, but the symbols in it are not, so copying the pointers
    // out first is enough.
    std::vector<symbol *> all(names, names + count);
    sysmem_freeptr(names);
    EXPECT_NE(std::find(all.begin(), all.end(), S("internal")), all.end());
    EXPECT_NE(std::find(all.begin(), all.end(), S("itmtest_source")), all.end());
    object_attr_setsym(x, S("clocksource"), S("default"));
    EXPECT_EQ(object_attr_getlong(x, S("externalsync")), 0);
    EXPECT_EQ(object_attr_getsym(x, S("clocksource")), S("internal"));
}

TEST_F(TransportTest, NotificationsFromAnotherSchedulersThreadAreIgnored)
{
    clocksource *src = itm_clocksource_getnamed(S("itmtest_notifier"), 1);
    itm_clocksource_assign(x, S("itmtest_notifier"));  // attached to it
    // From here on the source reads the transport's own fields.
    src->getticks = itm_internal_getticks;
    // Without these two the getters would ask the empty source, and the checks below could not
    // tell whether the notification changed the transport.
    src->gettempo = itm_internal_gettempo;
    double tempo = 90;
    scheduler *other = scheduler_new();
    // Makes a scheduler other than the transport's own current on this thread. The notification
    // sent meanwhile must leave the tempo at 125; the same one sent under s sets it to 90.
    scheduler *previous = scheduler_set(other);
    object_notify(src, S("tempo"), &tempo);
    scheduler_set(previous);
    EXPECT_DOUBLE_EQ(itm_gettempo(x), 125);
    previous = scheduler_set(s);
    object_notify(src, S("tempo"), &tempo);
    scheduler_set(previous);
    EXPECT_DOUBLE_EQ(itm_gettempo(x), 90);
    object_notify(src, S("tempo"), &tempo);  // a thread without a scheduler of its own
    object_free(other);
    src->getticks = nullptr;
    src->gettempo = nullptr;
    itm_clocksource_assign(x, S("default"));
}

TEST_F(TransportTest, ASourceDrivesStateTempoPositionAndSignatureInOneNotification)
{
    clocksource *src = itm_clocksource_getnamed(S("itmtest_host"), 1);
    itm_clocksource_assign(x, S("itmtest_host"));
    // The host answers from the transport's own fields.
    src->getticks = itm_internal_getticks;
    src->getstate = itm_internal_getstate;
    src->gettempo = itm_internal_gettempo;
    src->gettimesignature = itm_internal_gettimesignature;
    itmclock_set(probe("at1000")->c, x, nullptr, 1000);
    itm_timesignature sig = {3, 4, -1, -1};
    // One message carries four changes, chosen by the flags: tempo 250, a seek from 0 to 960,
    // state running and the signature 3/4.
    itm_notifymult m = {ITM_NOTIFY_STATE | ITM_NOTIFY_TEMPO | ITM_NOTIFY_SEEK | ITM_NOTIFY_TIMESIGNATURE,
                        250,
                        0,
                        960,
                        1,
                        &sig};
    // The transport belongs to s, so s has to be current while the source notifies, or the message
    // would be ignored.
    scheduler *previous = scheduler_set(s);
    object_notify(src, S("notifymult"), &m);
    scheduler_set(previous);
    EXPECT_EQ(itm_getstate(x), 1);
    EXPECT_DOUBLE_EQ(itm_gettempo(x), 250);
    EXPECT_DOUBLE_EQ(itm_getticks(x), 960);
    long n = 0, d = 0, bars = 0, beats = 0;
    double units = -1;
    itm_gettimesignature(x, &n, &d);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(d, 4);
    // The counter goes on from where the old signature had it: bar 1, beat 3.
    itm_tickstobarbeatunits(x, 960, &bars, &beats, &units, 1);
    EXPECT_EQ(bars, 1);
    EXPECT_EQ(beats, 3);
    EXPECT_EQ(units, 0);
    // The seek moved the clock with the position: 1,000 ticks after 960, at two ticks a
    // millisecond.
    EXPECT_DOUBLE_EQ(itmclock_gettime(probes[0]->c), 1960);
    // 1,000 ticks at two a millisecond take 500 ms from time 1000, so the clock is due at 1500.
    run_to(1499);
    EXPECT_TRUE(log.fired.empty());
    run_to(1501);
    ASSERT_EQ(log.fired.size(), 1u);
    EXPECT_NEAR(log.fired[0].ms, 1500, 1e-9);
    // Stopped by the host.
    previous = scheduler_set(s);
    object_notify(src, S("updatestate"), nullptr);
    scheduler_set(previous);
    EXPECT_EQ(itm_getstate(x), 0);
    src->getticks = nullptr;
    src->getstate = nullptr;
    src->gettempo = nullptr;
    src->gettimesignature = nullptr;
    itm_clocksource_assign(x, S(""));
}

TEST_F(TransportTest, AnObjectsPatcherNamesItsDefaultClockSource)
{
    auto *o = static_cast<object *>(object_new(S("nobox"), S("hashtab")));
    auto *patcher = static_cast<object *>(object_new(S("nobox"), S("hashtab")));
    // The transport finds the patcher through this entry and the source name through the patcher's
    // own entry. The test frees both objects, so the entry must not own the patcher.
    object_obex_storeflags(o, S("#P"), patcher, ELEMENT_PLAIN);
    object_obex_storesym(patcher, S("##defaultclocksourcename##"), S("itmtest_patchersource"));
    itm *t = itm_getfromarg(o, S(""));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(itm_getname(t), S("itmtest_patchersource"));
    EXPECT_EQ(itm_getscheduler(t), scheduler_getglobal());  // no plug-in context
    EXPECT_EQ(object_attr_getsym(t, S("clocksource")), S("itmtest_patchersource"));
    EXPECT_EQ(itm_getfromarg(o, S("<default>")), t);
    itm_reference(t);
    itm_dereference(t);
    object_free(o);
    object_free(patcher);
}

// ---- event lists and the dump -------------------------------------------------------------------

TEST_F(TransportTest, EventListsAreKeptSwitchedAndDeleted)
{
    Probe *a = probe("a", true);
    itmclock_set(a->c, x, S("verse"), 100);
    long count = 0;
    symbol **names = nullptr;
    itm_geteventlistnames(x, &count, &names);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(names[0], S("verse"));
    sysmem_freeptr(names);
    // Returns null for a name that has no list, as "chorus" shows, and does not create one.
    EXPECT_NE(itm_switcheventlist(x, S("verse")), nullptr);
    EXPECT_EQ(itm_switcheventlist(x, S("chorus")), nullptr);
    EXPECT_NE(itm_switcheventlist(x, nullptr), nullptr);
    itm_deleteeventlist(x, S("verse"));
    itm_geteventlistnames(x, &count, &names);
    EXPECT_EQ(count, 0);
    // Deleting a list takes its clocks off the transport without freeing them; the probe's
    // destructor still frees this one.
    EXPECT_EQ(itmclock_gettransport(a->c), nullptr);  // unset, still its owner's
}

TEST_F(TransportTest, DumpPostsEveryList)
{
    auto *owner = static_cast<object *>(object_new(S("nobox"), S("hashtab")));
    // These clocks must not fire, since their owners are not Probes and Probe::fire would read
    // them as such. The transport is left stopped for the whole test.
    itmclock *owned = itmclock_new(owner, nullptr, as_method(Probe::fire), 0, 0);
    itmclock *unowned = itmclock_new(nullptr, nullptr, as_method(Probe::fire), 0, 1);
    // A plain number whose address is passed off as an owner, so that the dump has to notice it is
    // no object before asking for its class name.
    long notanobject = 7;
    itmclock *bad =
        itmclock_new(reinterpret_cast<object *>(&notanobject), nullptr, as_method(Probe::fire), 0, 0);
    itmclock_set(owned, x, nullptr, 12.5);
    itmclock_set(unowned, x, nullptr, 40);
    itmclock_set(bad, x, nullptr, 50);
    // A null name selects the permanent list as the current one, which is why the clock at 40 is
    // expected twice in the dump.
    itm_switcheventlist(x, nullptr);
    ConsoleCapture cap;
    itm_dump(x);
    EXPECT_EQ(cap.texts(),
              (std::vector<std::string>{"transporttest regular list:", "hashtab 12.50",
                                        "BAD OWNER -- this is not good",
                                        "transporttest permanent list:", "<no owner> 40.00",
                                        "transporttest current eventlist:", "<no owner> 40.00"}));
    object_free(owned);
    object_free(unowned);
    object_free(bad);
    object_free(owner);
}

}  // namespace
