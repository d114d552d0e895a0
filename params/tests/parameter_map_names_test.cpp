// Source names of the parameter mappings in both directions: MIDI names and their
// readable forms, key names of every form, readable key text back to key names, the
// 14-bit comparison used while learning, and the registered sources.
#include <gtest/gtest.h>

#include <string>

#include "ruv/jpatcher_api.h"
#include "ruv/parameter_map.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"

namespace {

symbol *S(const char *t)
{
    return gensym(t);
}

class ParameterMapNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The API is initialised before the lookups, and the assertions stop a test here, before
        // the helpers below would dereference a null source.
        jpatcher_api_init();
        midi = parameter_map_global_getsource(S("midi"));
        key = parameter_map_global_getsource(S("key"));
        ASSERT_NE(midi, nullptr);
        ASSERT_NE(key, nullptr);
    }
    // A refused conversion gives a null symbol, shown as "(null)" so that refusals fit in the same
    // tables as names. An empty symbol stays apart as an empty string.
    static std::string text(symbol *s) { return s ? s->name : "(null)"; }
    std::string midi_readable(const char *name)
    {
        return text(midi->getreadablename(midi->provider, S(name)));
    }
    std::string midi_name(const char *readable)
    {
        return text(midi->setreadablename(midi->provider, S(readable)));
    }
    std::string key_readable(const char *name) { return text(key->getreadablename(key->provider, S(name))); }
    std::string key_name(const char *readable)
    {
        return text(key->setreadablename(key->provider, S(readable)));
    }

    _parameter_map_source *midi = nullptr, *key = nullptr;
};

// Channels count from 0 in names and from 1 in readable text, and port numbers from 1 become
// letters: channel 1 and port 2 in "60.note.1.chan.2.port.midi" read as "NOTE#60/2/b". Without a
// port part no letter is written.
TEST_F(ParameterMapNames, MidiNamesReadBothWays)
{
    struct Case {
        const char *name, *readable;
    };
    const Case cases[] = {
        {"7.ctrl.0.chan.midi", "CC#7/1"},
        {"7.ctrl14.0.chan.midi", "CC14#7/1"},
        {"60.note.1.chan.2.port.midi", "NOTE#60/2/b"},
        {"bend.15.chan.midi", "BEND/16"},
        {"bend.3.chan.26.port.midi", "BEND/4/z"},
        {"127.ctrl.319.chan.1.port.midi", "CC#127/320/a"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(midi_readable(c.name), c.readable);
        EXPECT_EQ(midi_name(c.readable), c.name);
        // The global lookup takes the source type by name and must agree with the direct call
        // through the source.
        EXPECT_EQ(text(parameter_map_readablesrcname_fromsrcname(S("midi"), S(c.name))), c.readable);
    }
    // Names of no MIDI form have no readable one; the window then shows the name itself.
    EXPECT_EQ(midi_readable("7.foo.0.chan.midi"), "(null)");
    EXPECT_EQ(midi_readable("0.modifiers.-9.code.key"), "(null)");
    EXPECT_EQ(text(parameter_map_readablesrcname_fromsrcname(S("midi"), S("7.foo.0.chan.midi"))),
              "7.foo.0.chan.midi");
    // The fallback to the name itself also covers a source type that is not registered.
    EXPECT_EQ(text(parameter_map_readablesrcname_fromsrcname(S("osc"), S("x"))), "x");
}

// Text without a channel means channel 1, so "CC#7" gives channel 0 in the name. Controllers end
// at 127, channels run from 1 to 320, and an upper-case port letter is refused. Lower-case "bend"
// needs no channel and ignores the tail of "bendy", while upper-case "BEND" without a channel is
// refused.
TEST_F(ParameterMapNames, ReadableMidiTextGivesNamesOrIsRefused)
{
    struct Case {
        const char *readable, *name;
    };
    const Case cases[] = {
        {"CC#7", "7.ctrl.0.chan.midi"},
        {"CC14#31/16", "31.ctrl14.15.chan.midi"},
        {"NOTE#0/320/c", "0.note.319.chan.3.port.midi"},
        {"bend", "bend.0.chan.midi"},
        {"bendy", "bend.0.chan.midi"},
        {"CC#128/1", "(null)"},
        {"CC#7/321", "(null)"},
        {"CC#7/0", "(null)"},
        {"CC#-1", "(null)"},
        {"CC#7/1/B", "(null)"},
        {"BEND", "(null)"},
        {"BEND/0", "(null)"},
        {"BEND/2/A", "(null)"},
        {"PC#3", "(null)"},
        {"", "(null)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.readable);
        EXPECT_EQ(midi_name(c.readable), c.name);
    }
}

// The modifier number is a sum of 1 for Cmd, 2 for Shift, 4 for Ctrl and 8 for Alt, written in
// that order: 9 is 1 + 8 and shows as "Cmd+Alt+". In the older char form 55296 is the first UTF-16
// surrogate, no character by itself, so that name is shown unchanged.
TEST_F(ParameterMapNames, KeyNamesReadInEveryForm)
{
    struct Case {
        const char *name, *readable;
    };
    const Case cases[] = {
        {"0.modifiers.-9.code.key", "<up>"},
        {"9.modifiers.-9.code.key", "Cmd+Alt+<up>"},
        {"15.modifiers.-2.code.key", "Cmd+Shift+Ctrl+Alt+<space>"},
        {"0.modifiers.97.code.key", "a"},
        {"3.modifiers.97.code.key", "Cmd+Shift+a"},
        {"0.modifiers.13.code.key", "<return>"},
        {"0.modifiers.-33.code.key", "<numpad0>"},
        {"0.modifiers.-54.code.key", "<numpad_prevtrack>"},
        {"0.modifiers.-32.code.key", "<fn16>"},
        {"0.modifiers.-17.code.key", "<fn1>"},
        {"0.modifiers.-42.code.key", "<numpad9>"},
        // The older forms are still shown.
        {"-7.code.key", "<backspace>"},
        {"65.code.key", "A"},
        {"97.char.key", "a"},
        {"127.char.key", "<backspace>"},
        {"233.char.key", "\xc3\xa9"},
        // Unrecognised codes and forms show the name itself.
        {"0.modifiers.-99.code.key", "0.modifiers.-99.code.key"},
        {"1.modifiers.-99.code.key", "1.modifiers.-99.code.key"},
        {"-99.code.key", "-99.code.key"},
        {"55296.char.key", "55296.char.key"},
        {"5.word.key", "5.word.key"},
        {"garbage", "garbage"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(key_readable(c.name), c.readable);
    }
}

// Modifiers may come in either order because their values are added. After them exactly one key
// must remain: in "Ctrl++" the second plus is the key, "Cmd+" has none and "ab" has two. The
// result is in the modifiers form even where an older form shows the same text, so "<backspace>"
// gives "0.modifiers.-7.code.key" and not "-7.code.key".
TEST_F(ParameterMapNames, ReadableKeyTextGivesCurrentKeyNames)
{
    struct Case {
        const char *readable, *name;
    };
    const Case cases[] = {
        {"<up>", "0.modifiers.-9.code.key"},
        {"Cmd+Alt+<up>", "9.modifiers.-9.code.key"},
        {"Alt+Cmd+<up>", "9.modifiers.-9.code.key"},
        {"<backspace>", "0.modifiers.-7.code.key"},
        {"<space>", "0.modifiers.-2.code.key"},
        {"a", "0.modifiers.97.code.key"},
        {"Shift+a", "2.modifiers.97.code.key"},
        {"1", "0.modifiers.49.code.key"},
        {"+", "0.modifiers.43.code.key"},
        {"Ctrl++", "4.modifiers.43.code.key"},
        {"<enter>", "0.modifiers.10.code.key"},
        {"", "(null)"},
        {"ab", "(null)"},
        {"Cmd+", "(null)"},
        {"<nokey>", "(null)"},
        {"\xc3\xa9", "(null)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.readable);
        EXPECT_EQ(key_name(c.readable), c.name);
    }
    // Every readable form of the current grammar reads back to its key.
    for (const char *name : {"0.modifiers.-9.code.key", "9.modifiers.-9.code.key", "3.modifiers.97.code.key",
                             "0.modifiers.-43.code.key", "8.modifiers.122.code.key"}) {
        SCOPED_TRACE(name);
        // For 8.modifiers.122 the path is "Alt+z" and back, since 8 is Alt and 122 is z.
        EXPECT_EQ(key_name(key_readable(name).c_str()), name);
    }
}

// The comparison is one-sided: a stored 14-bit mapping accepts the 7-bit controller event of the
// same number and channel, but a stored 7-bit mapping does not accept a 14-bit name. The port
// plays no part, as ports 1 and 2 in the second row still match.
TEST_F(ParameterMapNames, FourteenBitMappingMatchesItsMostSignificantController)
{
    ASSERT_NE(midi->isequal, nullptr);
    EXPECT_EQ(key->isequal, nullptr) << "keys compare by identity";
    struct Case {
        const char *stored, *event;
        long same;
    };
    const Case cases[] = {
        {"7.ctrl14.0.chan.midi", "7.ctrl.0.chan.midi", 1},
        {"7.ctrl14.0.chan.1.port.midi", "7.ctrl.0.chan.2.port.midi", 1},
        {"7.ctrl14.0.chan.midi", "7.ctrl.1.chan.midi", 0},
        {"7.ctrl14.0.chan.midi", "8.ctrl.0.chan.midi", 0},
        {"7.ctrl.0.chan.midi", "7.ctrl14.0.chan.midi", 0},
        {"7.ctrl.0.chan.midi", "7.ctrl.0.chan.midi", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " / " + c.event);
        EXPECT_EQ(midi->isequal(midi->provider, S(c.stored), S(c.event)), c.same);
    }
}

TEST_F(ParameterMapNames, RegistryHoldsMidiThenKey)
{
    EXPECT_EQ(parameter_map_global_getsrctype(0), S("midi"));
    EXPECT_EQ(parameter_map_global_getsrctype(1), S("key"));
    // An index outside the registry, above or below, gives the empty symbol and not null.
    EXPECT_EQ(parameter_map_global_getsrctype(2), S(""));
    EXPECT_EQ(parameter_map_global_getsrctype(-1), S(""));
    EXPECT_TRUE(parameter_map_global_verify_srctype(S("midi")));
    EXPECT_FALSE(parameter_map_global_verify_srctype(S("osc")));
    EXPECT_EQ(midi->flags, PARAMETER_MAP_FLAG_MIDI7);
    EXPECT_EQ(key->flags, PARAMETER_MAP_FLAG_TRIGGER);
    EXPECT_EQ(parameter_map_global_sourceevent_flags(S("osc"), S("x"), nullptr, 1, 1, -1), 2);
}

}  // namespace
