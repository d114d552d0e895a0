// Time values: the tables of reading and writing every unit, time attributes of a
// class and their companions, and values of an object scheduling its callback on a
// transport the test runs (tempo 125, one tick per millisecond) inside a plug-in
// context, so that the object's transport lives on the test's scheduler; fixed values
// on the time base of a setclock.
#include "ruv/timevalue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/itm.h"
#include "ruv/msgobjects.h"
#include "ruv/object.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "test_atoms.h"

namespace {

using ruvtest::as_method;
using ruvtest::describe_atom;
using ruvtest::parse_atoms;
using ruvtest::S;

// Joins the atoms into one line such as "F:500 S:ms", each with its type letter, so that a number
// of the wrong type fails the comparison as well.
std::string describe(long n, const atom *av)
{
    std::string out;
    for (long i = 0; i < n; ++i) out += (i ? " " : "") + describe_atom(av[i]);
    return out;
}

// ---- reading and writing units, on a transport at tempo 120 ----------------------------------

class TimeUnits : public ::testing::Test {
protected:
    // At tempo 120 a quarter note lasts 500 ms and has 480 ticks, so one millisecond is 0.96
    // ticks. The expected numbers of the tables rest on this.
    void SetUp() override
    {
        itm_initclass();
        s = scheduler_new();
        scheduler_is_run_by_pluginterface(s);
        scheduler_settime(s, 1000);
        x = itm_new(S("timeunits"), s, nullptr);
        itm_reference(x);
    }
    void TearDown() override
    {
        // The transport was made on this scheduler, so it is let go before the scheduler is freed.
        itm_dereference(x);
        object_free(s);
    }
    scheduler *s = nullptr;
    itm *x = nullptr;
};

// One text to parse, with the flags and what must come out. When result is -1 the fields after it
// are not compared.
struct ParseCase {
    const char *text;
    long flags;
    long result;
    double ticks;
    double ms;
    const char *unit;
};

TEST_F(TimeUnits, ParseTable)
{
    // A plain note value gives ticks: 4nd is 480 * 1.5 = 720, 4nt is 480 * 2 / 3 = 320, and 128nd
    // is 15 * 1.5 = 22.5, cut to 22. A note value that does not exist, such as 3n, is accepted and
    // gives 0. TICKSMODE turns fixed times into ticks (500 ms is 480) and FIXEDMODE turns ticks
    // into milliseconds (480 is 500).
    const long P = TIME_FLAG_POSITION, T = TIME_FLAG_TICKSMODE, F = TIME_FLAG_FIXEDMODE;
    // As a length 2.1.0 is two bars and a beat, 3840 + 480 = 4320 ticks; as a position it counts
    // from 1, so bar 2 starts at 1920. The text 1:30 is hours and minutes, 5400000 ms, while the
    // list 1 30 ms is minutes and seconds, 90000. A list of three is bars, beats and units, 1920 +
    // 960 + 3 = 2883, but hours, minutes and seconds under FIXEDMODE. 4410 samples are 100 ms at a
    // rate of 44100.
    const ParseCase cases[] = {
        {"4n", 0, 0, 480, 0, "notevalues"},
        {"4nd", 0, 0, 720, 0, "notevalues"},
        {"4nt", 0, 0, 320, 0, "notevalues"},
        {"128nd", 0, 0, 22, 0, "notevalues"},
        {"1nd", 0, 0, 2880, 0, "notevalues"},
        {"3n", 0, 0, 0, 0, "notevalues"},
        {"4n", F, 0, 0, 500, "ms"},
        {"4n ms", 0, 0, 0, 500, "ms"},
        {"1:30", 0, 0, 5184000, 5400000, "hh:mm:ss"},
        {"0:1:30", 0, 0, 86400, 90000, "hh:mm:ss"},
        {"0:0:1.250", F, 0, 0, 1250, "hh:mm:ss"},
        {"1:30", T, 0, 5184000, 0, "ticks"},
        {"2.1.0", 0, 0, 4320, 0, "bbu"},
        {"2.1.0", P, 0, 1920, 0, "bbu"},
        {"250", 0, 0, 0, 250, "ms"},
        {"250", T, 0, 250, 0, "ticks"},
        {"250", T | F, 0, 250, 0, "ticks"},
        {"500 ms", T, 0, 480, 0, "ticks"},
        {"500 ms", F, 0, 0, 500, "ms"},
        {"10 hz", 0, 0, 0, 100, "hz"},
        {"0 hz", T, 0, 0, 0, "ticks"},
        {"0 hz", F, 0, 0, 0, "hz"},
        {"480 ticks", F, 0, 0, 500, "ms"},
        {"480 ticks", 0, 0, 480, 0, "ticks"},
        {"4410 samples", 0, 0, 0, 100, "samples"},
        {"4410 samples", T, 0, 96, 100, "ticks"},
        {"7 bbu", F, 0, 0, 0, "ms"},
        {"1 2 3", 0, 0, 2883, 0, "bars.beats.units"},
        {"1 2 3 ticks", 0, 0, 2883, 0, "ticks"},
        {"1 30 ms", 0, 0, 0, 90000, "ms"},
        {"1 2 3 4", F, 0, 0, 3723004, "hh:mm:ss"},
        {"1 2 3", T | F, 0, 0, 3723000, "hh:mm:ss"},
        {"-5", TIME_FLAG_POSITIVE, 0, 0, 0, "ms"},
        {"abc", 0, -1, 0, 0, nullptr},
        {"1 foo 3", 0, -1, 0, 0, nullptr},
        {"foo ms", 0, -1, 0, 0, nullptr},
    };
    for (const ParseCase &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " flags " + std::to_string(c.flags));
        std::vector<atom> av = parse_atoms(c.text);
        // No row expects -1 here, so a value still at -1 after the call was not written.
        double ticks = -1, ms = -1;
        symbol *unit = nullptr;
        itm_bbu bbu{};
        char isbbu = 0;
        long r = itm_parse(x, (long)av.size(), av.data(), c.flags, &ticks, &ms, &unit, &bbu, &isbbu);
        ASSERT_EQ(r, c.result);
        if (r != 0) {
            EXPECT_EQ(ticks, -1);  // nothing written
            continue;
        }
        EXPECT_NEAR(ticks, c.ticks, 1e-9);
        EXPECT_NEAR(ms, c.ms, 1e-9);
        EXPECT_EQ(unit, S(c.unit));
    }
    // No atoms.
    double ticks = 0, ms = 0;
    // Without atoms there is nothing to read and the call fails. The last three outputs are
    // optional and may be null.
    EXPECT_EQ(itm_parse(x, 0, nullptr, 0, &ticks, &ms, nullptr, nullptr, nullptr), -1);
    // An infinite period for 0 Hz in plain mode.
    std::vector<atom> zero = parse_atoms("0 hz");
    // The period is 1000 / 0 ms. Only the plain mode gives infinity; the table expects 0 for the
    // same text under either mode flag.
    EXPECT_EQ(itm_parse(x, 2, zero.data(), 0, &ticks, &ms, nullptr, nullptr, nullptr), 0);
    EXPECT_TRUE(std::isinf(ms));
    // The bars.beats.units record.
    std::vector<atom> list = parse_atoms("3 2 1");
    itm_bbu bbu{};
    char isbbu = 0;
    itm_parse(x, 3, list.data(), 0, &ticks, &ms, nullptr, &bbu, &isbbu);
    // The flag tells that bbu was filled. The record holds the numbers as typed, not reduced to
    // ticks.
    EXPECT_EQ(isbbu, 1);
    EXPECT_EQ(bbu.bars, 3);
    EXPECT_EQ(bbu.beats, 2);
    EXPECT_EQ(bbu.units, 1);
}

// One value to write in a unit. A row fills ms or ticks, whichever its unit is made from, and
// leaves the other 0.
struct FormatCase {
    const char *unit;
    long flags;
    double ms;
    double ticks;
    const char *atoms;
};

TEST_F(TimeUnits, FormatTable)
{
    // Fractions are dropped: 2883.7 ticks are written as 1 2 3, and the 0.9 of a millisecond
    // vanishes. With POSITION, 1920 ticks are bar 2, beat 1, since positions count from 1. A note
    // value needs an exact length: 22.5 is 128nd, but 481 fits none and gives 0. NOUNIT leaves out
    // the closing unit symbol.
    const FormatCase cases[] = {
        {"hh:mm:ss", 0, 3723004, 0, "I:1 I:2 I:3 I:4 S:hh:mm:ss"},
        {"hh:mm:ss", TIME_FLAG_NOUNIT, 5400000.9, 0, "I:1 I:30 I:0 I:0"},
        {"bbu", 0, 0, 4320, "I:2 I:1 I:0 S:bbu"},
        {"bars.beats.units", TIME_FLAG_POSITION, 0, 1920, "I:2 I:1 I:0 S:bars.beats.units"},
        {"bars.beats.units", 0, 0, 2883.7, "I:1 I:2 I:3 S:bars.beats.units"},
        {"ms", 0, 500, 0, "F:500 S:ms"},
        {"ticks", 0, 0, 480, "F:480 S:ticks"},
        {"hz", 0, 100, 0, "F:10 S:hz"},
        {"samples", 0, 100, 0, "F:4410 S:samples"},
        {"notevalues", 0, 0, 480, "S:4n S:notevalues"},
        {"notevalues", 0, 0, 22.5, "S:128nd S:notevalues"},
        {"notevalues", 0, 0, 481, "F:0 S:notevalues"},
    };
    for (const FormatCase &c : cases) {
        SCOPED_TRACE(c.unit);
        // A count of 0 with a null pointer makes itm_format allocate the atoms, which the caller
        // then frees.
        long n = 0;
        atom *av = nullptr;
        ASSERT_EQ(itm_format(x, c.flags, S(c.unit), &n, &av, c.ms, c.ticks), 0);
        EXPECT_EQ(describe(n, av), c.atoms);
        sysmem_freeptr(av);
    }
    // Into the caller's atoms, when there is room.
    atom mine[2];
    // On the way in n is the room in the caller's array, on the way out the number written. It has
    // to be set again before each call.
    long n = 2;
    atom *av = mine;
    ASSERT_EQ(itm_format(x, 0, S("ms"), &n, &av, 20, 0), 0);
    EXPECT_EQ(av, mine);
    EXPECT_EQ(describe(n, av), "F:20 S:ms");
    n = 2;
    // Four numbers and the unit need five atoms and only two are offered, so the call fails.
    EXPECT_NE(itm_format(x, 0, S("hh:mm:ss"), &n, &av, 20, 0), 0);
}

TEST_F(TimeUnits, ValidAndFixedUnits)
{
    for (const char *u :
         {"ms", "hh:mm:ss", "ticks", "bars.beats.units", "bbu", "notevalues", "hz", "samples"})
        EXPECT_TRUE(itm_validunit(S(u))) << u;
    EXPECT_FALSE(itm_validunit(S("seconds")));
    EXPECT_FALSE(itm_validunit(nullptr));
    // A fixed unit has the same length at any tempo; the length of the four others depends on it.
    for (const char *u : {"ms", "hz", "hh:mm:ss", "samples"}) EXPECT_TRUE(itm_isunitfixed(S(u))) << u;
    for (const char *u : {"ticks", "bbu", "bars.beats.units", "notevalues"})
        EXPECT_FALSE(itm_isunitfixed(S(u)));
}

// ---- values of an object -------------------------------------------------------------------

struct PlugInterface {
    // The object header must stay first, because the record is allocated and passed about as a
    // plain object pointer.
    object ob;
    atom_long plugcontext;
};

// An object with two time values, which notes when its callback ran. The header must come first.
// The list of times is held by pointer: make_owner creates it after the allocation and owner_free
// deletes it.
struct Owner {
    object ob;
    timeobject *interval;
    timeobject *quantize;
    // Written through the attribute of the same name when time_listen ties it to a time value.
    double delaytime;
    std::vector<double> *fired;
    scheduler *sched;
};

// Runs when the owner is freed. The time values go before the list, because the interval's
// callback writes to it.
void owner_free(Owner *o)
{
    if (o->interval) object_free(o->interval);
    if (o->quantize) object_free(o->quantize);
    delete o->fired;
}

void owner_tick(Owner *o)
{
    // Notes the scheduler's time, even when the value waits on another time base. The setclock
    // test relies on this.
    double now = 0;
    scheduler_gettime(o->sched, &now);
    o->fired->push_back(now);
}

ruvclass *owner_class()
{
    // The static makes the class once per process, at the first call; later tests get the same
    // one.
    static ruvclass *c = [] {
        ruvclass *k = class_new("timetest_owner", nullptr, as_method(owner_free), sizeof(Owner), nullptr, 0);
        // The flags also give the class companion attributes, such as lookahead, transport and
        // eventlist, which one of the tests sets by name.
        class_time_addattr(
            k, "interval", "Interval",
            TIME_FLAG_LOOKAHEAD | TIME_FLAG_TICKCALLBACK | TIME_FLAG_TRANSPORT | TIME_FLAG_EVENTLIST);
        class_time_addattr(k, "quantize", "Quantize", 0);
        class_addattr(
            k, attr_offset_new("delaytime", S("float64"), 0, nullptr, nullptr, offsetof(Owner, delaytime)));
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

ruvclass *plug_class()
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("timetest_plug", nullptr, nullptr, sizeof(PlugInterface), nullptr, 0);
        // The type name has to fit the field: "long" for an atom_long, found by its offset in the
        // record.
        class_addattr(k, attr_offset_new("plugcontext", S("long"), 0, nullptr, nullptr,
                                         offsetof(PlugInterface, plugcontext)));
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

// A scheduler of the test's own at time 1000, with a host object as its owner that carries the
// plug-in context. Owners come from make_owner and run_to moves the time, so no test waits for a
// real clock.
class TimeValues : public ::testing::Test {
protected:
    void SetUp() override
    {
        itm_initclass();
        sched_restart();
        s = scheduler_new();
        scheduler_is_run_by_pluginterface(s);
        scheduler_settime(s, 1000);
        // The scheduler runs inside a plug-in context: objects on it get transports on it.
        host = static_cast<object *>(object_new(S("nobox"), S("hashtab")));
        auto *plug = static_cast<PlugInterface *>(object_alloc(plug_class()));
        plug->plugcontext = 1;
        // The context is found through the scheduler: its owner is the host, and the host holds
        // the plug-in record under this name.
        object_obex_store(host, S("##pluginterface##"), reinterpret_cast<object *>(plug));
        scheduler_setowner(s, host);
    }
    void TearDown() override
    {
        // Owners go first, since their time values sit on the scheduler. The host is then detached
        // before it is freed, so that the scheduler never points to a freed owner, and the
        // scheduler goes last.
        for (Owner *o : owners) object_free(o);
        scheduler_setowner(s, nullptr);
        object_free(host);
        object_free(s);
    }

    Owner *make_owner(long intervalflags)
    {
        auto *o = static_cast<Owner *>(object_alloc(owner_class()));
        // Must exist before the first value can fire, because owner_tick writes to it unchecked.
        o->fired = new std::vector<double>;
        o->sched = s;
        // The scheduler is only lent to the owner: TearDown frees it after all the owners.
        object_obex_storeflags(o, S("#S"), reinterpret_cast<object *>(s), ELEMENT_PLAIN);
        o->interval =
            time_new(reinterpret_cast<object *>(o), S("interval"), as_method(owner_tick), intervalflags);
        // No callback: this value only serves as the grid handed to the scheduling calls.
        o->quantize = time_new(reinterpret_cast<object *>(o), S("quantize"), nullptr, 0);
        owners.push_back(o);
        itm *x = time_getitm(o->interval);
        // At tempo 125 a quarter lasts 60000 / 125 = 480 ms and has 480 ticks, so ticks and
        // milliseconds are the same number in the tests below.
        if (x && itm_gettempo(x) != 125) object_attr_setfloat(x, S("tempo"), 125);
        return o;
    }

    // Moves the scheduler to the given time and fires what is due on the way. A callback may set
    // new clocks, so the first clock is looked up again after each run. The limit on the rounds
    // ends the loop if a clock keeps setting itself again without moving on.
    void run_to(double until)
    {
        for (int i = 0; i < 100000; ++i) {
            ruv_clock *first = scheduler_getclkset(s);
            // A clock due exactly at the limit still runs: run_to(1230) fires a value due at 1230.
            if (!first || clock_getnominaltime(first) > until) break;
            scheduler_run(s, until);
        }
        // Needed when no clock is left before the limit, so that the time still gets there.
        scheduler_run(s, until);
    }

    // Goes through the attribute, as typed input would, not straight to the time value.
    void set(Owner *o, const char *name, const char *text)
    {
        std::vector<atom> av = parse_atoms(text);
        object_attr_setvalueof(o, S(name), (long)av.size(), av.data());
    }

    std::string get(Owner *o, const char *name)
    {
        long n = 0;
        atom *av = nullptr;
        object_attr_getvalueof(o, S(name), &n, &av);
        std::string out = describe(n, av);
        if (av) sysmem_freeptr(av);
        return out;
    }

    scheduler *s = nullptr;
    object *host = nullptr;
    std::vector<Owner *> owners;
};

TEST_F(TimeValues, AnObjectInAPluginContextGetsATransportOnItsScheduler)
{
    Owner *o = make_owner(TIME_FLAG_CLOCKS);
    itm *x = time_getitm(o->interval);
    ASSERT_NE(x, nullptr);
    // The transport belongs to the test's scheduler and is not the global one, so run_to can drive
    // it.
    EXPECT_EQ(itm_getscheduler(x), s);
    EXPECT_EQ(itm_getname(x), S("internal"));
    EXPECT_NE(x, itm_getglobal());
    EXPECT_EQ(time_getnamed(reinterpret_cast<object *>(o), S("interval")), o->interval);
    EXPECT_EQ(time_getnamed(reinterpret_cast<object *>(o), S("nothing")), nullptr);
    EXPECT_EQ(object_method(o->interval, S("getowner")), o);
}

TEST_F(TimeValues, AttributeReadsBackWhatWasTypedAndIgnoresBadInput)
{
    Owner *o = make_owner(TIME_FLAG_CLOCKS);
    // A value that was never set reads as 0 ms.
    EXPECT_EQ(get(o, "interval"), "F:0 S:ms");
    set(o, "interval", "4n");
    EXPECT_EQ(get(o, "interval"), "S:4n S:notevalues");
    EXPECT_DOUBLE_EQ(time_getms(o->interval), 480);
    EXPECT_FALSE(time_isfixedunit(o->interval));
    // Each bad text leaves both the number and the unit of the last good value in place.
    for (const char *bad : {"abc", "1 foo 2", "abc ms"}) {
        set(o, "interval", bad);
        EXPECT_EQ(get(o, "interval"), "S:4n S:notevalues") << bad;
    }
    atom nan;
    atom_setfloat(&nan, std::nan(""));
    object_attr_setvalueof(o, S("interval"), 1, &nan);
    EXPECT_EQ(get(o, "interval"), "S:4n S:notevalues");
    set(o, "interval", "1:30");
    // The text comes back as hours, minutes, seconds and milliseconds: 1:30 is an hour and a half.
    EXPECT_EQ(get(o, "interval"), "I:1 I:30 I:0 I:0 S:hh:mm:ss");
    EXPECT_TRUE(time_isfixedunit(o->interval));
    EXPECT_DOUBLE_EQ(time_getms(o->interval), 5400000);
    // The class's attribute attributes.
    long n = 0;
    atom *av = nullptr;
    object_attr_attr_getvalueof(o, S("interval"), S("style"), &n, &av);
    EXPECT_EQ(describe(n, av), "S:time");
    sysmem_freeptr(av);
    // Reset before each call: the pointer still holds freed memory, and a pointer with a count
    // could be taken for room to write in.
    n = 0;
    av = nullptr;
    object_attr_attr_getvalueof(o, S("interval"), S("units"), &n, &av);
    EXPECT_EQ(describe(n, av), "S:ms S:hh:mm:ss S:ticks S:bars.beats.units S:notevalues S:hz S:samples");
    sysmem_freeptr(av);
    n = 0;
    av = nullptr;
    object_attr_attr_getvalueof(o, S("interval"), S("label"), &n, &av);
    EXPECT_EQ(describe(n, av), "S:Interval");
    sysmem_freeptr(av);
}

TEST_F(TimeValues, CompanionAttributesActOnTheirTimeValue)
{
    Owner *o = make_owner(TIME_FLAG_CLOCKS);
    set(o, "lookahead", "20");
    EXPECT_EQ(get(o, "lookahead"), "F:20");
    set(o, "defer", "1");
    EXPECT_EQ(get(o, "defer"), "I:1");
    set(o, "eventlist", "verse");
    EXPECT_EQ(get(o, "eventlist"), "S:verse");
    EXPECT_EQ(get(o, "transport"), "S:internal");
    itm *before = time_getitm(o->interval);
    set(o, "transport", "second");
    EXPECT_EQ(get(o, "transport"), "S:second");
    itm *after = time_getitm(o->interval);
    // Naming another transport exchanges the object behind the value, so a pointer fetched earlier
    // must be fetched again. The new one is still on the test's scheduler.
    EXPECT_NE(after, before);
    EXPECT_EQ(itm_getscheduler(after), s);
}

TEST_F(TimeValues, TempoRelativeValuesFireOnTheTransportAndFixedOnesOnTheScheduler)
{
    Owner *o = make_owner(TIME_FLAG_CLOCKS);
    itm *x = time_getitm(o->interval);
    itm_resume(x);
    set(o, "interval", "16n");
    time_schedule(o->interval, nullptr);
    run_to(1200);
    ASSERT_EQ(o->fired->size(), 1u);
    // A 16th is 120 ticks and starts at 1000, so it fires at 1120.
    EXPECT_DOUBLE_EQ((*o->fired)[0], 1120);
    // Fixed units run while the transport is stopped.
    itm_pause(x);
    set(o, "interval", "50 ms");
    time_schedule(o->interval, nullptr);
    run_to(1300);
    ASSERT_EQ(o->fired->size(), 2u);
    // The transport is paused, so the value counts on the scheduler's time: 1200 + 50.
    EXPECT_DOUBLE_EQ((*o->fired)[1], 1250);
    // Stopping unsets whichever clock holds the value.
    time_schedule(o->interval, nullptr);
    // Without this call the value would fire at 1350, well before the 1400 run to next.
    time_stop(o->interval);
    run_to(1400);
    EXPECT_EQ(o->fired->size(), 2u);
}

TEST_F(TimeValues, QuantisedDelaysLandOnTheGrid)
{
    Owner *o = make_owner(TIME_FLAG_CLOCKS);
    itm *x = time_getitm(o->interval);
    itm_resume(x);
    run_to(1100);  // position 100
    set(o, "quantize", "480 ticks");
    set(o, "interval", "480 ticks");
    // The transport is at 100 and the grid lines are 480 ticks apart. The callback lands on the
    // line at 480, which is 380 ticks away, and not at 100 + 480 = 580.
    EXPECT_DOUBLE_EQ(time_calcquantize(o->interval, x, o->quantize), 380);
    time_now(o->interval, o->quantize);
    run_to(1479);
    EXPECT_TRUE(o->fired->empty());
    run_to(1481);
    ASSERT_EQ(o->fired->size(), 1u);
    EXPECT_DOUBLE_EQ((*o->fired)[0], 1480);
}

TEST_F(TimeValues, LimitedSchedulingCallsAtMostOncePerInterval)
{
    Owner *o = make_owner(TIME_FLAG_CLOCKS | TIME_FLAG_TICKCALLBACK);
    set(o, "interval", "100 ms");
    // The first call runs the callback directly, before the scheduler moves, and starts the
    // interval of 100 ms at 1000.
    time_schedule_limit(o->interval, nullptr);  // at once
    EXPECT_EQ(o->fired->size(), 1u);
    run_to(1030);
    time_schedule_limit(o->interval, nullptr);  // too soon: waits for 1100
    time_schedule_limit(o->interval, nullptr);  // already waiting
    EXPECT_EQ(o->fired->size(), 1u);
    run_to(1099);
    EXPECT_EQ(o->fired->size(), 1u);
    run_to(1101);
    // Three calls gave two firings: the second waited until 1000 + 100 and the third was absorbed
    // by it.
    ASSERT_EQ(o->fired->size(), 2u);
    EXPECT_DOUBLE_EQ((*o->fired)[1], 1100);
}

TEST_F(TimeValues, PermanentPositionValueFiresAtItsCounterPosition)
{
    // A permanent value needs no time_schedule: setting the attribute is enough.
    Owner *o = make_owner(TIME_FLAG_CLOCKS | TIME_FLAG_PERMANENT | TIME_FLAG_POSITION);
    itm *x = time_getitm(o->interval);
    itm_resume(x);
    set(o, "interval", "2.1.0");  // bar 2: 1920 ticks, scheduled as it is set
    EXPECT_DOUBLE_EQ(time_getticks(o->interval), 1920);
    run_to(2919);
    EXPECT_TRUE(o->fired->empty());
    run_to(2921);
    ASSERT_EQ(o->fired->size(), 1u);
    // The counter was 0 at time 1000, so it reaches 1920 at 2920.
    EXPECT_DOUBLE_EQ((*o->fired)[0], 2920);
    EXPECT_EQ(get(o, "interval"), "I:2 I:1 I:0 S:bbu");
}

TEST_F(TimeValues, ANewTimeSignatureMovesPermanentBarsBeatsUnitsValues)
{
    Owner *o = make_owner(TIME_FLAG_CLOCKS | TIME_FLAG_PERMANENT | TIME_FLAG_POSITION);
    itm *x = time_getitm(o->interval);
    itm_resume(x);
    set(o, "interval", "2.1.0");
    EXPECT_DOUBLE_EQ(time_getticks(o->interval), 1920);
    itm_settimesignature(x, 3, 4);  // bar 2 now starts after three beats
    // Three beats of 480 ticks. The typed 2.1.0 is kept and its ticks are worked out anew, which
    // also moves the waiting callback from 2920 to 2440.
    EXPECT_DOUBLE_EQ(time_getticks(o->interval), 1440);
    // The sign is 1 while the value lies ahead of the counter and -1 once the counter has passed
    // it.
    EXPECT_EQ(time_comparecounter(o->interval, x), 1);  // the counter is still before it
    run_to(2441);
    ASSERT_EQ(o->fired->size(), 1u);
    EXPECT_DOUBLE_EQ((*o->fired)[0], 2440);
    EXPECT_EQ(time_comparecounter(o->interval, x), -1);
}

TEST_F(TimeValues, ListeningAttributeFollowsTheTempo)
{
    Owner *o = make_owner(TIME_FLAG_CLOCKS);
    set(o, "interval", "4n");
    time_listen(o->interval, S("delaytime"), 0);
    // Listening writes the present value at once, in milliseconds.
    EXPECT_DOUBLE_EQ(o->delaytime, 480);
    object_attr_setfloat(time_getitm(o->interval), S("tempo"), 250);
    // 60000 / 250 = 240 ms for a quarter. The attribute follows although the scheduler has not
    // run, and an 8th is then half of that.
    EXPECT_DOUBLE_EQ(o->delaytime, 240);
    set(o, "interval", "8n");
    EXPECT_DOUBLE_EQ(o->delaytime, 120);
}

TEST_F(TimeValues, PhaseFollowsThePosition)
{
    Owner *o = make_owner(TIME_FLAG_CLOCKS);
    itm *x = time_getitm(o->interval);
    set(o, "interval", "4n");
    itm_resume(x);
    run_to(1600);
    double phase = -1, slope = -1, ticks = -1;
    time_getphase(o->interval, &phase, &slope, &ticks);
    EXPECT_DOUBLE_EQ(ticks, 600);
    // Position 600 is 120 ticks into the second quarter: 120 / 480 = 0.25.
    EXPECT_DOUBLE_EQ(phase, 0.25);
    // The slope is the phase gained per sample: 480 ms at a rate of 44100 are 21168 samples.
    EXPECT_DOUBLE_EQ(slope, 1.0 / 21168.0);
    set(o, "interval", "100 ms");
    phase = slope = -1;
    time_getphase(o->interval, &phase, &slope, &ticks);
    EXPECT_EQ(phase, 0);
    EXPECT_EQ(slope, -1);  // untouched for fixed values
}

TEST_F(TimeValues, LongListsKeepTheirFirstAtomsAndTheirUnit)
{
    Owner *o = make_owner(TIME_FLAG_CLOCKS);
    std::vector<atom> av(200);
    for (auto &a : av) atom_setlong(&a, 0);
    atom_setlong(&av[0], 1);
    atom_setlong(&av[1], 30);
    // The unit stands in the last of 200 places, so it has to be read even though the long list is
    // cut before it.
    atom_setsym(&av.back(), S("ms"));
    time_setvalue(o->interval, S("list"), (long)av.size(), av.data());
    EXPECT_EQ(time_getunit(o->interval), S("ms"));
    // With more than two numbers the first is hours: 1 h 30 min. The short list 1 30 ms in the
    // parse table is minutes and seconds.
    EXPECT_DOUBLE_EQ(time_getms(o->interval), 5400000);
    // A symbol alone, with no atoms after it, is itself the value.
    time_setvalue(o->interval, S("8n"), 0, nullptr);
    EXPECT_DOUBLE_EQ(time_getticks(o->interval), 240);
}

TEST_F(TimeValues, FixedValuesDisableQuantizeAndTransport)
{
    Owner *o = make_owner(TIME_FLAG_CLOCKS);
    set(o, "interval", "100 ms");
    // Called after each change of the value, before the disabled flags are read. Grid and
    // transport mean nothing to a value in fixed milliseconds.
    time_enable_attributes(o->interval);
    EXPECT_EQ(object_attr_getdisabled(o, S("quantize")), 1);
    EXPECT_EQ(object_attr_getdisabled(o, S("transport")), 1);
    set(o, "interval", "4n");
    time_enable_attributes(o->interval);
    EXPECT_EQ(object_attr_getdisabled(o, S("quantize")), 0);
}

// A fixed value on the time base of a setclock fires as the setclock's time passes its
// delay, whatever the scheduler's time does; given another base while it waits, what
// remained of its delay goes on with the new base's time.
TEST_F(TimeValues, FixedValuesOnASetclockFollowItsTime)
{
    atom args[2];
    atom_setsym(args, S("timetest_base"));
    atom_setsym(args + 1, S("pass"));
    auto *sc = static_cast<object *>(setclock_new(S("setclock"), 2, args));
    ASSERT_NE(sc, nullptr);
    // Sends the setclock a new time, which is how the test moves this base apart from the
    // scheduler.
    auto base_to = [&](double time) {
        atom a;
        atom_setfloat(&a, time);
        typedmess(sc, S("float"), 1, &a);
    };
    Owner *o = make_owner(TIME_FLAG_CLOCKS);
    set(o, "interval", "50 ms");
    time_setclock(o->interval, S("timetest_base"));
    time_schedule(o->interval, nullptr);
    run_to(1200);
    EXPECT_TRUE(o->fired->empty()) << "the scheduler's time moved a value on a setclock";
    base_to(49);
    EXPECT_TRUE(o->fired->empty());
    base_to(50);
    ASSERT_EQ(o->fired->size(), 1u);
    // The callback came when the setclock reached 50, but owner_tick notes the scheduler's time,
    // which stood at 1200.
    EXPECT_DOUBLE_EQ((*o->fired)[0], 1200);

    // Due at the setclock's 150; at its 120 the value goes back to the scheduler's time.
    set(o, "interval", "100 ms");
    time_schedule(o->interval, nullptr);
    // The value was set at 50 and is due at 150, so 30 ms remain at 120.
    base_to(120);
    time_setclock(o->interval, S(""));
    base_to(200);
    EXPECT_EQ(o->fired->size(), 1u) << "still on the setclock";
    run_to(1229);
    EXPECT_EQ(o->fired->size(), 1u);
    run_to(1230);
    ASSERT_EQ(o->fired->size(), 2u);
    // The 30 ms left are counted from the scheduler's 1200.
    EXPECT_DOUBLE_EQ((*o->fired)[1], 1230);

    // Due at the scheduler's 1330; at 1260 the value goes onto the setclock, at its 200.
    time_schedule(o->interval, nullptr);
    // Set at 1230, the value has used 30 of its 100 ms by now, and the other 70 go to the
    // setclock: 200 + 70 = 270.
    run_to(1260);
    time_setclock(o->interval, S("timetest_base"));
    run_to(1400);
    // The scheduler has passed the old due time of 1330 without firing the value, so it no longer
    // waits there.
    EXPECT_EQ(o->fired->size(), 2u);
    base_to(269);
    EXPECT_EQ(o->fired->size(), 2u);
    base_to(270);
    EXPECT_EQ(o->fired->size(), 3u);
    object_free(sc);
}

}  // namespace
