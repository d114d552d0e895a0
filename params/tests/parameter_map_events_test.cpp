// MIDI reports and key presses through the event notifier into mapped parameters:
// continuous controllers, 14-bit pairs, pitch bend, notes and keys in every trigger
// mode, relative encoders and pickup; and the MIDI feedback of mapped parameters.
#include <atomic>
#include <thread>

#include "parameter_map_fixture.h"
#include "params/mappings/parameter_map_internal.h"

namespace paramtest {

namespace {

using MapEvents = MapPatcher;

}  // namespace

TEST_F(MapEvents, ContinuousMappingCurve)
{
    _parameter_mapinfo m;
    parameter_mapinfo_init(&m);
    m.steps = 4;
    struct Case {
        double position, expected;
    };
    for (const Case &c : {Case{0.1, 0}, Case{0.2, 0.25}, Case{0.4, 0.5}, Case{1, 1}, Case{1e-17, 0}}) {
        SCOPED_TRACE(c.position);
        EXPECT_DOUBLE_EQ(parameter_map_default_mapping(&m, c.position), c.expected);
    }
    m.steps = 1;
    EXPECT_DOUBLE_EQ(parameter_map_default_mapping(&m, 0.01), 1);
    m.steps = 0;
    m.exponent = 2;
    m.min = 10, m.max = 20;
    EXPECT_DOUBLE_EQ(parameter_map_default_mapping(&m, 0.5), 12.5);
    m.min = 20, m.max = 10;
    EXPECT_DOUBLE_EQ(parameter_map_default_mapping(&m, 0), 20) << "inverted";
}

TEST_F(MapEvents, ControllersBendAndNotes)
{
    object *level = named("level", PARAM_TYPE_INT, 0, 127), *fine = named("fine", PARAM_TYPE_FLOAT, 0, 16383),
           *coarse = named("coarse", PARAM_TYPE_FLOAT, 0, 127), *pan = named("pan"),
           *other = named("other", 0, 0, 127), *gate = named("gate", PARAM_TYPE_INT, 0, 1),
           *lettered = named("lettered", 0, 0, 127);
    ASSERT_TRUE(level && fine && coarse && pan && other && gate && lettered);
    ASSERT_EQ(create("midi", "7.ctrl.0.chan.midi", "level", 0, 127), 0);
    ASSERT_EQ(create("midi", "7.ctrl.0.chan.midi", "coarse", 0, 127), 0);
    ASSERT_EQ(create("midi", "7.ctrl14.0.chan.midi", "fine", 0, 16383), 0);
    ASSERT_EQ(create("midi", "39.ctrl.1.chan.midi", "other", 0, 127), 0);
    ASSERT_EQ(create("midi", "bend.0.chan.midi", "pan"), 0);
    ASSERT_EQ(create("midi", "60.note.0.chan.midi", "gate", 0, 1), 0);
    ASSERT_EQ(create("midi", "9.ctrl.3.chan.2.port.midi", "lettered", 0, 127), 0);
    _parameter_mapinfo m = mapping("midi", "gate"), next = m;
    next.trigger = 1;  // momentary
    ASSERT_EQ(parameter_map_updatemap(pat(), &m, &next), 0);

    midi(3, 7, 64);
    EXPECT_DOUBLE_EQ(value(level), 64);
    EXPECT_DOUBLE_EQ(value(coarse), 64) << "one controller drives several parameters";
    // Controller 39 after 7 on the same channel and port is the low part of a pair.
    midi(3, 39, 20);
    EXPECT_DOUBLE_EQ(value(fine), 64 * 128 + 20);
    EXPECT_DOUBLE_EQ(value(level), 64) << "the pair's event is no 7-bit event";
    // On another channel, or alone, controller 39 is a controller of its own.
    midi(3, 7, 1);
    midi(3, 39, 127, 1);
    EXPECT_DOUBLE_EQ(value(other), 127);
    EXPECT_DOUBLE_EQ(value(fine), 64 * 128 + 20);
    midi(0, 60, 0);  // any note forgets the pair
    midi(3, 39, 5, 1);
    EXPECT_DOUBLE_EQ(value(other), 5);

    midi(6, 0, 64);
    EXPECT_DOUBLE_EQ(value(pan), 8192.0 / 16383);
    midi(6, 127, 127);
    EXPECT_DOUBLE_EQ(value(pan), 1);

    midi(1, 60, 100);
    EXPECT_DOUBLE_EQ(value(gate), 1);
    midi(1, 60, 0);
    EXPECT_DOUBLE_EQ(value(gate), 0) << "note-on with velocity 0 is a release";
    midi(1, 60, 1);
    midi(0, 60, 64);
    EXPECT_DOUBLE_EQ(value(gate), 0);

    midi(3, 9, 127, 3);
    EXPECT_DOUBLE_EQ(value(lettered), 0) << "a port's letter is part of the source";
    midi(3, 9, 127, 3, 2);
    EXPECT_DOUBLE_EQ(value(lettered), 127);

    // Other classes, and inactive mappings, do nothing.
    midi(4, 7, 10);
    EXPECT_DOUBLE_EQ(value(level), 1);
    m = mapping("midi", "level");
    ASSERT_EQ(parameter_map_active(pat(), &m, 0), 0);
    midi(3, 7, 100);
    EXPECT_DOUBLE_EQ(value(level), 1);
    EXPECT_DOUBLE_EQ(value(coarse), 100);
}

TEST_F(MapEvents, KeysInEveryTriggerMode)
{
    object *hold = named("hold", PARAM_TYPE_INT, 0, 1), *flip = named("flip", PARAM_TYPE_INT, 0, 1),
           *cycle = named("cycle", PARAM_TYPE_INT, 0, 3), *down = named("down", PARAM_TYPE_INT, 0, 3),
           *again = named("again", PARAM_TYPE_FLOAT, 0, 1),
           *ftoggle = named("ftoggle", PARAM_TYPE_FLOAT, 2, 8);
    ASSERT_TRUE(hold && flip && cycle && down && again && ftoggle);
    struct Mapping {
        const char *dst, *key;
        int trigger;
        double lo, hi;
    };
    const Mapping maps[] = {
        {"hold", "0.modifiers.104.code.key", 1, 0, 1}, {"flip", "0.modifiers.102.code.key", 0, 0, 1},
        {"cycle", "0.modifiers.99.code.key", 2, 0, 3}, {"down", "0.modifiers.100.code.key", 2, 3, 0},
        {"again", "2.modifiers.-9.code.key", 3, 0, 1}, {"ftoggle", "0.modifiers.116.code.key", 2, 2, 8}};
    for (const Mapping &mp : maps) {
        ASSERT_EQ(create("key", mp.key, mp.dst, mp.lo, mp.hi), 0) << mp.dst;
        _parameter_mapinfo m = mapping("key", mp.dst), next = m;
        next.trigger = mp.trigger;
        if (mp.trigger) {
            ASSERT_EQ(parameter_map_updatemap(pat(), &m, &next), 0) << mp.dst;
        }
        later();
    }
    key('h', 0);
    EXPECT_DOUBLE_EQ(value(hold), 1) << "momentary: maximum on key down";
    key('h', 0, false);
    EXPECT_DOUBLE_EQ(value(hold), 0) << "and minimum on key up";

    struct Step {
        long code;
        bool down;
        object *box;
        double expected;
    };
    const Step steps[] = {
        {'f', true, flip, 1},    {'f', false, flip, 1},   {'f', true, flip, 0},  // toggle ignores key up
        {'c', true, cycle, 1},   {'c', true, cycle, 2},   {'c', false, cycle, 2},
        {'c', true, cycle, 3},   {'c', true, cycle, 0},  // cycle wraps
        {'d', true, down, 3},    {'d', true, down, 2},    {'d', true, down, 1},
        {'d', true, down, 0},    {'d', true, down, 3},     // an inverted cycle counts down
        {'t', true, ftoggle, 8}, {'t', true, ftoggle, 2},  // a Float parameter cycles as a toggle
    };
    for (const Step &s : steps) {
        key(s.code, 0, s.down);
        EXPECT_DOUBLE_EQ(value(s.box), s.expected) << char(s.code) << (s.down ? " down" : " up");
    }

    set(again, 0.25);
    EXPECT_EQ(parameter_map_source_key_newevent_keycode(-9, 2, 1), 1) << "retrigger takes the key down";
    EXPECT_EQ(parameter_map_source_key_newevent_keycode(-9, 2, 0), 0) << "and ignores key up";
    EXPECT_DOUBLE_EQ(value(again), 0.25);
    key(-9, 0);
    key(-9, 3);
    EXPECT_DOUBLE_EQ(value(again), 0.25) << "other modifiers are other keys";
}

TEST_F(MapEvents, RelativeEncodersAndPickup)
{
    object *enc = named("enc", PARAM_TYPE_INT, 0, 127), *second = named("second", PARAM_TYPE_INT, 0, 127),
           *small = named("small", PARAM_TYPE_FLOAT, 0, 1), *pick = named("pick"), *scaled = named("scaled");
    ASSERT_TRUE(enc && second && small && pick && scaled);
    struct Mapping {
        const char *dst, *src;
        int relative, pickup;
        double lo, hi;
    };
    const Mapping maps[] = {{"enc", "20.ctrl.0.chan.midi", 1, 0, 0, 127},
                            {"second", "20.ctrl.0.chan.midi", 0, 0, 0, 127},
                            {"small", "21.ctrl.0.chan.midi", 2, 0, 0, 1},
                            {"pick", "22.ctrl.0.chan.midi", 0, 1, 0, 1},
                            {"scaled", "23.ctrl.0.chan.midi", 0, 2, 0, 1}};
    for (const Mapping &mp : maps) {
        ASSERT_EQ(create("midi", mp.src, mp.dst, mp.lo, mp.hi), 0) << mp.dst;
        _parameter_mapinfo m = mapping("midi", mp.dst), next = m;
        next.relative = mp.relative;
        next.pickup = mp.pickup;
        next.flags = PARAMETER_MAP_FLAG_MIDI7;  // as learning a controller gives
        if (mp.relative || mp.pickup) {
            ASSERT_EQ(parameter_map_updatemap(pat(), &m, &next), 0) << mp.dst;
        }
        later();
    }
    set(enc, 64);
    struct Step {
        unsigned char ctrl, raw;
        object *box;
        double expected;
    };
    const Step steps[] = {
        {20, 127, enc, 63},
        {20, 1, enc, 64},
        {20, 3, enc, 74},
        {20, 126, enc, 69},
        {21, 65, small, 0.01},
        {21, 67, small, 0.11},
        {21, 62, small, 0.06},
        // Pickup: a control at 0.9 leaves a parameter at 0.3 until it comes to 0.3.
        {22, 114, pick, 0.3},
        {22, 76, pick, 0.3},
        {22, 25, pick, 25.0 / 127},
        {22, 50, pick, 50.0 / 127},
    };
    // The control's first event finds the parameter past it: that counts as a crossing.
    midi(3, 22, 114);
    set(pick, 0.3);
    for (const Step &s : steps) {
        midi(3, s.ctrl, s.raw);
        EXPECT_NEAR(value(s.box), s.expected, 1e-9) << int(s.ctrl) << " " << int(s.raw);
    }
    // A raw value no encoder sends stops the event for every later mapping.
    set(second, 5);
    set(enc, 64);
    midi(3, 20, 64);
    EXPECT_DOUBLE_EQ(value(enc), 64);
    EXPECT_DOUBLE_EQ(value(second), 5);

    // Scale: the parameter moves toward the control instead of waiting.
    set(scaled, 0.8);
    midi(3, 23, 0);
    midi(3, 23, 13);
    EXPECT_GT(value(scaled), 0.5);
    EXPECT_LT(value(scaled), 0.8);
}

TEST_F(MapEvents, FeedbackFollowsValues)
{
    object *level = named("level", PARAM_TYPE_INT, 0, 127), *fine = named("fine", PARAM_TYPE_FLOAT, 0, 1),
           *pan = named("pan"), *gate = named("gate", PARAM_TYPE_INT, 0, 1), *bent = named("bent");
    ASSERT_TRUE(level && fine && pan && gate && bent);
    ASSERT_EQ(create("midi", "7.ctrl.17.chan.midi", "level", 0, 127), 0);
    ASSERT_EQ(create("midi", "8.ctrl14.0.chan.midi", "fine"), 0);
    ASSERT_EQ(create("midi", "bend.2.chan.midi", "pan"), 0);
    ASSERT_EQ(create("midi", "60.note.0.chan.midi", "gate", 0, 1), 0);
    ASSERT_EQ(create("midi", "9.ctrl.0.chan.midi", "bent"), 0);
    _parameter_mapinfo m = mapping("midi", "bent"), next = m;
    next.exponent = 2;
    ASSERT_EQ(parameter_map_updatemap(pat(), &m, &next), 0);
    auto &calls = midi_record().calls;
    calls.clear();

    // Any other change goes out at once, to each port whose mapping switch is on, on
    // the port's own channel.
    set(level, 127);
    run_clocks(0);
    EXPECT_EQ(calls, (std::vector<std::string>{"send 0 177 7 127", "send 2 177 7 127"}));
    calls.clear();
    set(fine, 0.5);
    set(pan, 1);
    set(gate, 1);
    set(bent, 0.25);
    run_clocks(0);
    EXPECT_EQ(calls, (std::vector<std::string>{"send 0 176 8 64", "send 0 176 40 0", "send 2 176 8 64",
                                               "send 2 176 40 0", "send 0 226 127 127", "send 2 226 127 127",
                                               "send 0 144 60 64", "send 2 144 60 64", "send 0 176 9 64",
                                               "send 2 176 9 64"}));
    calls.clear();

    // Many changes before the clock fires coalesce into one send per parameter.
    for (int v = 0; v < 50; ++v) set(level, v);
    run_clocks(0);
    EXPECT_EQ(calls, (std::vector<std::string>{"send 0 177 7 49", "send 2 177 7 49"}));
    calls.clear();

    // After incoming events the feedback waits 200 ms past the last one.
    midi(3, 7, 10, 17);
    run_clocks(150);
    midi(3, 7, 20, 17);
    run_clocks(150);
    EXPECT_TRUE(calls.empty());
    run_clocks(60);
    EXPECT_EQ(calls, (std::vector<std::string>{"send 0 177 7 20", "send 2 177 7 20"}));
    calls.clear();

    // No ports with their mapping switch on, no feedback.
    for (auto &p : midi_record().ports) p.mapping = 0;
    set(level, 3);
    run_clocks(0);
    EXPECT_TRUE(calls.empty());
}

// A value change looks for feedback only while the table holds MIDI mappings: the
// table's count of them follows every insertion, replacement, removal and clearing,
// and mappings of other source types do not move it.
TEST_F(MapEvents, FeedbackFollowsTheMidiMappingsOfTheTable)
{
    object *level = named("level", PARAM_TYPE_INT, 0, 127), *other = named("other");
    ASSERT_TRUE(level && other);
    auto &calls = midi_record().calls;
    auto sends_after = [&](double v) {
        calls.clear();
        set(level, v);
        run_clocks(0);
        return calls.size();
    };
    EXPECT_EQ(sends_after(1), 0u);
    ASSERT_EQ(create("key", "0.modifiers.97.code.key", "other"), 0);
    EXPECT_EQ(sends_after(2), 0u);
    ASSERT_EQ(create("midi", "7.ctrl.0.chan.midi", "level", 0, 127), 0);
    EXPECT_EQ(sends_after(3), 2u);
    // Replacing the mapping keeps one; taking the key mapping away leaves it.
    ASSERT_EQ(create("midi", "8.ctrl.0.chan.midi", "level", 0, 127), 0);
    ASSERT_EQ(parameter_map_deletemap_forsource(pat(), S("key"), S("other")), 0);
    EXPECT_EQ(sends_after(4), 2u);
    ASSERT_EQ(parameter_map_deletemap_forsource(pat(), S("midi"), S("level")), 0);
    EXPECT_EQ(sends_after(5), 0u);
    // Cleared and filled again, from a document's entry as well.
    ASSERT_EQ(create("midi", "7.ctrl.0.chan.midi", "level", 0, 127), 0);
    ASSERT_EQ(parameter_map_deletemaps(pat(), nullptr), 0);
    EXPECT_EQ(sends_after(6), 0u);
    dictionary *doc = dictionary_new();
    dictionary *all = dictionary_new(), *midi_maps = dictionary_new();
    dictionary *one = full("midi", "9.ctrl.0.chan.midi", "level", 0, 127);
    dictionary_appenddictionary(midi_maps, S("level"), reinterpret_cast<object *>(one));
    dictionary_appenddictionary(all, S("midi"), reinterpret_cast<object *>(midi_maps));
    dictionary_appenddictionary(doc, S("parameter_map"), reinterpret_cast<object *>(all));
    parameter_map_fromdictionary_direct(pat(), doc, 0);
    object_free(doc);
    ASSERT_TRUE(mapped("midi", "level"));
    EXPECT_EQ(sends_after(7), 2u);
}

// The hub keeps the patcher's mapping table between values: a table made after the
// first look-up is found at the next, and freeing one moves the count that keeps it.
TEST_F(MapEvents, KeptMappingTableFollowsTablesMadeAndFreed)
{
    auto *other = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
    ASSERT_NE(other, nullptr);
    void *table = nullptr;
    uint64_t changes = 0;
    params::mappings::valueof_set_kept(other, S("level"), &table, &changes);
    EXPECT_EQ(table, nullptr);
    object *made = parameter_map_initpatcher(other);
    ASSERT_NE(made, nullptr);
    params::mappings::valueof_set_kept(other, S("level"), &table, &changes);
    EXPECT_EQ(table, made);
    const uint64_t at = params::mappings::table_changes();
    object_free(other);
    EXPECT_NE(params::mappings::table_changes(), at);
}

TEST_F(MapEvents, MidiThreadEventsAgainstMainThreadEdits)
{
    object *level = named("level", PARAM_TYPE_INT, 0, 127), *pan = named("pan");
    ASSERT_TRUE(level && pan);
    ASSERT_EQ(create("midi", "7.ctrl.0.chan.midi", "level", 0, 127), 0);
    std::atomic<bool> stop{false};
    std::thread midithread([&] {
        for (int i = 0; !stop.load(); ++i)
            midi(3, static_cast<unsigned char>(7 + i % 2), static_cast<unsigned char>(i & 127));
    });
    for (int round = 0; round < 200; ++round) {
        dictionary *d = full("midi", round % 2 ? "8.ctrl.0.chan.midi" : "7.ctrl.0.chan.midi", "pan");
        parameter_map_docreate_direct(pat(), d);
        EXPECT_TRUE(mapped("midi", "pan"));
        parameter_map_dodelete_direct(pat(), d);
        object_free(d);
        EXPECT_FALSE(mapped("midi", "pan"));
    }
    stop = true;
    midithread.join();
    EXPECT_TRUE(mapped("midi", "level"));
    EXPECT_EQ(parameter_map_mapcount_forsource(pat(), S("midi")), 1);
}

}  // namespace paramtest
