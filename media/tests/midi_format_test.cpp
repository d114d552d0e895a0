// midiformat (numbers to MIDI bytes) and midiparse (bytes back to numbers), each
// driven through its inlets, with the three pitch-bend forms.
#include <gtest/gtest.h>

#include "objects/tests/builtins_support.h"
#include "ruv/typedcall.h"

namespace {

using builtins_test::A;
using builtins_test::Box;
using builtins_test::BuiltinsTest;
using builtins_test::Texts;

// Inlets of midiformat: 0 note list, 1 key pressure list, 2 control list, 3 program,
// 4 pressure, 5 pitch bend, 6 channel.
struct FormatCase {
    // Printed with a failed check, since the cases share one loop and a line number alone would
    // not tell which row broke.
    const char *label;
    std::vector<atom> args;
    long inlet;
    std::vector<atom> in;  // one number, or a list
    Texts expected;        // the right outlet (o1) first, then the bytes (o0)
};

// Builds the log of a three-byte message: the whole event first, then one int for each byte in
// sending order. Program and pressure messages have a single data byte, so their rows in the table
// spell the texts out.
Texts three(long status, long a, long b)
{
    auto n = [](long v) { return std::to_string(v); };
    return {"o1 midievent " + n(status) + " " + n(a) + " " + n(b), "o0 int " + n(status), "o0 int " + n(a),
            "o0 int " + n(b)};
}

using MidiFormatTest = BuiltinsTest;

TEST_F(MidiFormatTest, NumbersToBytes)
{
    // A bend goes out as status, low seven bits, high seven bits, so a pair stands for low + 128 *
    // high. The 14-bit form adds 8192 to its number: 0 gives 8192, which is 64 * 128 + 0, sent as
    // 0 and 64, while 9000 is held to 8191 and gives 16383, sent as 127 and 127. The plain 0 to
    // 127 form fills the low byte too above 65: 66 goes out as 4, 66. Channels are added to the
    // status from zero, so argument 16 gives 0x90 + 15 = 0x9F.
    const FormatCase cases[] = {
        {"note on channel 1 without an argument", {}, 0, {A(60), A(64)}, three(0x90, 60, 64)},
        {"argument 0 is channel 1", {A(0)}, 0, {A(60), A(64)}, three(0x90, 60, 64)},
        {"argument 16", {A(16)}, 0, {A(60), A(64)}, three(0x9F, 60, 64)},
        {"note-off with a release velocity", {}, 0, {A(60), A(0), A(64)}, three(0x80, 60, 64)},
        {"velocity 0 stays a note-on", {}, 0, {A(60), A(0)}, three(0x90, 60, 0)},
        {"release velocity 0 too", {}, 0, {A(60), A(0), A(0)}, three(0x90, 60, 0)},
        {"one number in the note inlet", {}, 0, {A(60)}, {}},
        {"key pressure", {}, 1, {A(60), A(30)}, three(0xA0, 60, 30)},
        {"control change, values mod 128", {}, 2, {A(7), A(130)}, three(0xB0, 7, 2)},
        {"program", {A(2)}, 3, {A(5)}, {"o1 midievent 193 5", "o0 int 193", "o0 int 5"}},
        {"pressure", {}, 4, {A(9)}, {"o1 midievent 208 9", "o0 int 208", "o0 int 9"}},
        {"bend 64 is the centre", {}, 5, {A(64)}, three(0xE0, 0, 64)},
        {"bend 65", {}, 5, {A(65)}, three(0xE0, 0, 65)},
        {"bend 66", {}, 5, {A(66)}, three(0xE0, 4, 66)},
        {"bend 127", {}, 5, {A(127)}, three(0xE0, 126, 127)},
        {"bend -5 clips", {}, 5, {A(-5)}, three(0xE0, 0, 0)},
        {"float bend -1", {A("@hires"), A(1)}, 5, {A(-1.0)}, three(0xE0, 0, 0)},
        {"float bend 0", {A("@hires"), A(1)}, 5, {A(0.0)}, three(0xE0, 0, 64)},
        {"float bend 1", {A("@hires"), A(1)}, 5, {A(1.0)}, three(0xE0, 127, 127)},
        {"float bend 2 clips", {A("@hires"), A(1)}, 5, {A(2.0)}, three(0xE0, 127, 127)},
        {"float bend from an integer", {A("@hires"), A(1)}, 5, {A(1)}, three(0xE0, 127, 127)},
        {"14-bit bend -8192", {A("@hires"), A(2)}, 5, {A(-8192)}, three(0xE0, 0, 0)},
        {"14-bit bend -9000 clips", {A("@hires"), A(2)}, 5, {A(-9000)}, three(0xE0, 0, 0)},
        {"14-bit bend 0", {A("@hires"), A(2)}, 5, {A(0)}, three(0xE0, 0, 64)},
        {"14-bit bend 9000 clips", {A("@hires"), A(2)}, 5, {A(9000)}, three(0xE0, 127, 127)},
    };
    for (const FormatCase &c : cases) {
        // A new object for each row, so that the channel or the @hires of one row cannot reach the
        // next.
        Box b("midiformat", c.args);
        ASSERT_TRUE(b) << c.label;
        // The type of the atom decides the message: "float bend from an integer" must arrive as an
        // int, not as a float. A lone number in the note inlet is sent as an int too, and not as a
        // list of one. Each row needs at least one value, as the branches below read the first.
        if (c.in.size() > 1)
            b.list(c.inlet, c.in);
        else if (c.in[0].type == atomtype_float)
            b.send(c.inlet, c.in[0].value.v_float);
        else
            b.send(c.inlet, c.in[0].value.v_long);
        EXPECT_EQ(log(), c.expected) << c.label;
        // The log is shared, so without this the next row would be compared with the outputs of
        // this one as well.
        builtins_test::Log::get().clear();
    }
}

TEST_F(MidiFormatTest, TheChannelInletAndTheBendText)
{
    // Channel 3 leaves no trace in the expected texts, because inlet 6 replaces it before the
    // first message: 192 + 15 = 207 for channel 16, then 208 + 0 for channel 1. The two numbers
    // sent to inlet 6 put out nothing themselves.
    Box b("midiformat", {A(3)});
    b.send(6, 0);  // 0 selects channel 16
    b.send(3, 1);
    b.send(6, 17);  // 17 is channel 1
    b.send(4, 2);
    EXPECT_EQ(log(), (Texts{"o1 midievent 207 1", "o0 int 207", "o0 int 1", "o1 midievent 208 2",
                            "o0 int 208", "o0 int 2"}));
    EXPECT_TRUE(b.cold(6));
    EXPECT_FALSE(b.cold(0));
    EXPECT_EQ(b.assist(ASSIST_INLET, 5), "Pitch Bend (0-127)");
    // The help text follows the attribute as it stands now, not the arguments the object was made
    // with.
    object_attr_setlong(b.obj(), gensym("hires"), 2);
    EXPECT_EQ(b.assist(ASSIST_INLET, 5), "Pitch Bend (-8192 to 8191)");
}

struct ParseCase {
    const char *label;
    std::vector<atom> args;
    // Held as long rather than as bytes, so that a negative number is free to mark the bang.
    std::vector<long> bytes;  // -1: a bang
    Texts expected;
};

using MidiParseTest = BuiltinsTest;

TEST_F(MidiParseTest, BytesToMessages)
{
    // The channel comes out first, then the value, then the whole event. The event keeps the bytes
    // as received: a note-off lists velocity 0 but its event still shows 64. The float bend is
    // (low + 128 * high - 8192) / 8192, so 127, 127 gives 8191 / 8192 = 0.9998779297 and does not
    // reach 1. In the bang row the 64 and 70 that follow make no note either, so the running
    // status does not outlast the bang.
    const ParseCase cases[] = {
        {"running status",
         {},
         {0x90, 60, 64, 62, 70},
         {"o6 int 1", "o0 list 60 64", "o7 midievent 144 60 64", "o6 int 1", "o0 list 62 70",
          "o7 midievent 144 62 70"}},
        {"note-off reports velocity 0",
         {},
         {0x83, 60, 64},
         {"o6 int 4", "o0 list 60 0", "o7 midievent 131 60 64"}},
        {"control change", {}, {0xB1, 7, 9}, {"o6 int 2", "o2 list 7 9", "o7 midievent 177 7 9"}},
        {"program", {}, {0xC0, 5}, {"o6 int 1", "o3 int 5", "o7 midievent 192 5"}},
        {"pressure", {}, {0xD0, 6}, {"o6 int 1", "o4 int 6", "o7 midievent 208 6"}},
        {"bend, 7-bit",
         {},
         {0xE0, 0, 64, 0xE0, 0, 0, 0xE0, 127, 127},
         {"o6 int 1", "o5 int 64", "o7 midievent 224 0 64", "o6 int 1", "o5 int 0", "o7 midievent 224 0 0",
          "o6 int 1", "o5 int 127", "o7 midievent 224 127 127"}},
        {"bend, float",
         {A("@hires"), A(1)},
         {0xE0, 0, 64, 0xE0, 0, 0, 0xE0, 127, 127},
         {"o6 int 1", "o5 float 0", "o7 midievent 224 0 64", "o6 int 1", "o5 float -1",
          "o7 midievent 224 0 0", "o6 int 1", "o5 float 0.9998779297", "o7 midievent 224 127 127"}},
        {"bend, 14-bit",
         {A("@hires"), A(2)},
         {0xE0, 0, 64, 0xE0, 0, 0, 0xE0, 127, 127},
         {"o6 int 1", "o5 int 0", "o7 midievent 224 0 64", "o6 int 1", "o5 int -8192", "o7 midievent 224 0 0",
          "o6 int 1", "o5 int 8191", "o7 midievent 224 127 127"}},
        {"a real-time byte replaces the running status", {}, {0x90, 60, 0xF8, 64}, {}},
        {"data bytes before any status", {}, {60, 64}, {}},
        {"bang drops the first data byte", {}, {0x90, 60, -1, 64, 70}, {}},
    };
    for (const ParseCase &c : cases) {
        Box b("midiparse", c.args);
        ASSERT_TRUE(b) << c.label;
        // The bytes go in one at a time, so a row also covers what the object remembers from one
        // byte to the next.
        for (long v : c.bytes) {
            if (v < 0)
                b.bang(0);
            else
                b.send(0, v);
        }
        EXPECT_EQ(log(), c.expected) << c.label;
        builtins_test::Log::get().clear();
    }
}

}  // namespace
