// The MIDI input and output objects on the loopback driver's two ports (a, offset 0;
// b, offset 16): packets played on an input port to what each input's outlets send,
// and numbers into each output to the bytes its port's driver is asked to send. Also
// the port messages, menus, the "name" attribute, the event notifier's reports and
// the argument errors.
#include <gtest/gtest.h>

#include "console_capture.h"
#include "gui_display.h"
#include "midi_world.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/jpatcher_api.h"
#include "ruv/patcher.h"
#include "ruv/registry.h"
#include "ruv/sysmem.h"
#include "ruv/sysmidi.h"
#include "ruv/typedcall.h"
#include "test_atoms.h"

namespace {

using namespace miditest;
using builtins_test::A;
using builtins_test::Box;
using builtins_test::Texts;

// Each entry names the outlet, the type and the value, as in "o1 int 64". The log runs on until it
// is cleared, so a test that checks it twice clears it in between.
Texts log()
{
    return builtins_test::Log::get().texts();
}

// One packet as it reaches an input port: port 1 is the one with the letter a, port 2 the one with
// b.
struct Packet {
    int port;
    std::vector<long> bytes;
};

// One box and what it must do: it is made from the class name and arguments, the packets are
// played in order, and the whole log is compared with the expected lines.
struct InputCase {
    const char *label;
    const char *classname;
    std::vector<atom> args;
    // An argument that fixes a value takes away the outlet that would report it: notein has 3
    // outlets, "notein 2" has 2 and "ctlin 128 1" has 1. An argument of -1 fixes nothing, so
    // "ctlin -1 1" keeps 2.
    long outlets;
    std::vector<Packet> packets;
    Texts expected;
};

using InputTest = MidiTest;

TEST_F(InputTest, PacketsToOutlets)
{
    // Outlets fire from right to left, so the value from outlet 0 comes last. The low four bits of
    // a status byte count channels from 0, while the boxes count from 1 and add the port's offset:
    // 0x90 on port 2 gives 0 + 16 + 1 = 17, and 0x93 on port 1 gives 3 + 0 + 1 = 4. With a port
    // letter the channel argument is counted within that port, so "b 2" and a plain 18 pick the
    // same channel. In ctlin a controller argument of 128 stands for controller 0.
    const InputCase cases[] = {
        {"notein, every port: channels in the common numbering",
         "notein",
         {},
         3,
         {{2, {0x90, 60, 64}}, {1, {0x93, 61, 1}}},
         {"o2 int 17", "o1 int 64", "o0 int 60", "o2 int 4", "o1 int 1", "o0 int 61"}},
        {"notein b 2: channel 2 of port b only",
         "notein",
         {A("b"), A(2)},
         2,
         {{2, {0x91, 60, 64}}, {2, {0x90, 60, 64}}, {1, {0x91, 60, 64}}},
         {"o1 int 64", "o0 int 60"}},
        {"notein 2: channel 2 of the port at offset 0",
         "notein",
         {A(2)},
         2,
         {{1, {0x91, 62, 5}}, {2, {0x91, 62, 5}}},
         {"o1 int 5", "o0 int 62"}},
        {"notein 18: channel 2 of port b in the common numbering",
         "notein",
         {A(18)},
         2,
         {{1, {0x91, 62, 5}}, {2, {0x91, 63, 6}}},
         {"o1 int 6", "o0 int 63"}},
        {"notein: a note-off has velocity 0",
         "notein",
         {A("a"), A(1)},
         2,
         {{1, {0x80, 60, 99}}},
         {"o1 int 0", "o0 int 60"}},
        {"notein: running status across packets",
         "notein",
         {A("a"), A(1)},
         2,
         {{1, {0x90, 60, 64}}, {1, {62, 70}}},
         {"o1 int 64", "o0 int 60", "o1 int 70", "o0 int 62"}},
        {"notein: a packet too short is dropped", "notein", {A("a"), A(1)}, 2, {{1, {0x90, 60}}}, {}},
        {"ctlin 7: controller 7 on every channel",
         "ctlin",
         {A(7)},
         2,
         {{1, {0xB3, 7, 100}}, {1, {0xB3, 8, 100}}},
         {"o1 int 4", "o0 int 100"}},
        {"ctlin 128 1: controller 0 on channel 1",
         "ctlin",
         {A(128), A(1)},
         1,
         {{1, {0xB0, 0, 55}}, {1, {0xB0, 1, 55}}, {1, {0xB1, 0, 55}}},
         {"o0 int 55"}},
        {"ctlin -1 1: every controller on channel 1",
         "ctlin",
         {A(-1), A(1)},
         2,
         {{1, {0xB0, 9, 55}}},
         {"o1 int 9", "o0 int 55"}},
        {"polyin b 3: every key on channel 3 of port b",
         "polyin",
         {A("b"), A(3)},
         2,
         {{2, {0xA2, 60, 30}}, {1, {0xA2, 60, 30}}},
         {"o1 int 60", "o0 int 30"}},
        {"polyin 60 3: key 60 on channel 3",
         "polyin",
         {A(60), A(3)},
         1,
         {{1, {0xA2, 60, 30}}, {1, {0xA2, 61, 30}}},
         {"o0 int 30"}},
        {"pgmin: programs count from 1",
         "pgmin",
         {},
         2,
         {{1, {0xC0, 0}}, {1, {0xC0, 127}}},
         {"o1 int 1", "o0 int 1", "o1 int 1", "o0 int 128"}},
        {"bendin: the most significant byte",
         "bendin",
         {A("a"), A(1)},
         1,
         {{1, {0xE0, 5, 64}}},
         {"o0 int 64"}},
        {"touchin a", "touchin", {A("a")}, 2, {{1, {0xD1, 33}}}, {"o1 int 2", "o0 int 33"}},
        {"midiin a: every byte of its port",
         "midiin",
         {A("a")},
         1,
         {{1, {0x90, 60, 64}}, {2, {0x90, 1, 1}}},
         {"o0 int 144", "o0 int 60", "o0 int 64"}},
        {"midiin 1: the port at offset 16",
         "midiin",
         {A(1)},
         1,
         {{2, {0xC0, 3}}},
         {"o0 int 192", "o0 int 3"}},
        {"rtin a: only the real-time byte",
         "rtin",
         {A("a")},
         1,
         {{1, {0xF8, 0x90, 60, 64}}, {1, {0x90, 60, 64}}},
         {"o0 int 248"}},
        {"midiin a: a real-time packet goes to rtin only", "midiin", {A("a")}, 1, {{1, {0xF8, 0x90}}}, {}},
        {"sysexin a: a message over three packets",
         "sysexin",
         {A("a")},
         1,
         {{1, {0xF0, 1, 2}}, {1, {3, 4}}, {1, {5, 0xF7}}, {1, {0x90, 60, 64}}},
         {"o0 int 240", "o0 int 1", "o0 int 2", "o0 int 3", "o0 int 4", "o0 int 5", "o0 int 247"}},
        {"sysexin a: a status byte ends a message left open",
         "sysexin",
         {A("a")},
         1,
         {{1, {0xF0, 1}}, {1, {0x90, 60, 64}}, {1, {61, 1}}},
         {"o0 int 240", "o0 int 1"}},
        {"sysexin: no port, nothing", "sysexin", {}, 1, {{1, {0xF0, 1, 0xF7}}}, {}},
    };
    for (const InputCase &c : cases) {
        Box b(c.classname, c.args);
        // A box that fails to be made ends the whole test here, as nothing after it could be
        // checked; the other checks let the remaining cases run.
        ASSERT_TRUE(b) << c.label;
        EXPECT_EQ(b.outlets(), c.outlets) << c.label;
        for (const Packet &p : c.packets) play(p.port, p.bytes);
        // The whole log is compared, so a case also proves what must not be sent: an empty
        // expected list means every packet was dropped.
        EXPECT_EQ(log(), c.expected) << c.label;
        // The next case compares the log from its start, so lines left over from this one would
        // make it fail.
        builtins_test::Log::get().clear();
        reset_ports();
    }
}

TEST_F(InputTest, DisabledObjectsAndCtlinSet)
{
    Box notes("notein", {A("a"), A(1)});
    // The box stays on its port and channel while disabled, so enabling it again is enough for the
    // same packet to get through.
    notes.direct("enable", {A(0)});
    play(1, {0x90, 60, 64});
    EXPECT_EQ(log(), Texts{});
    notes.direct("enable", {A(1)});
    play(1, {0x90, 60, 64});
    EXPECT_EQ(log(), (Texts{"o1 int 64", "o0 int 60"}));
    builtins_test::Log::get().clear();

    // The box starts out matching every controller on channel 1. After "set 7" the value 1 for
    // controller 8 is dropped, and controller 7 sends its value without the number from outlet 1.
    // The notein box is still there, but control changes add nothing to the log through it.
    Box controls("ctlin", {A(-1), A(1)});
    controls.direct("set", {A(7)});
    play(1, {0xB0, 8, 1});
    play(1, {0xB0, 7, 2});
    EXPECT_EQ(log(), (Texts{"o0 int 2"})) << "matching one controller: the value alone";
}

TEST_F(InputTest, PortMessagesTheNameAttributeAndTheContextMenu)
{
    Box notes("notein", {A("a"), A(1)});
    auto *x = notes.obj();
    // The box was made for port a; the packet on port 2 is heard only because this message moved
    // it to b. Its channel argument still holds.
    notes.direct("port", {A("b")});
    play(2, {0x90, 60, 64});
    EXPECT_EQ(log(), (Texts{"o1 int 64", "o0 int 60"}));
    builtins_test::Log::get().clear();
    notes.direct("Loop In 1");  // any selector names a port
    EXPECT_EQ(object_attr_getsym(x, gensym("name")), gensym("Loop In 1"));
    notes.direct("port", {A("nowhere")});
    EXPECT_EQ(object_attr_getsym(x, gensym("name")), gensym("Loop In 1")) << "unknown names keep the port";
    // Part of a port's name is enough to set the attribute, and reading it back gives the full
    // name: "In 2" becomes "Loop In 2".
    object_attr_setsym(x, gensym("name"), gensym("In 2"));
    EXPECT_EQ(object_attr_getsym(x, gensym("name")), gensym("Loop In 2"));

    // Both are filled in by the enumerate call. The array belongs to the caller, who releases it
    // with sysmem_freeptr; the symbols in it are not freed. The names are copied out first, so the
    // comparison does not need the array any more.
    long count = 0;
    symbol **items = nullptr;
    object_method(x, gensym("objectspecific_enumerate"), &count, &items);
    ASSERT_EQ(count, 5);
    std::vector<std::string> names;
    for (long i = 0; i < count; ++i) names.push_back(items[i]->name);
    sysmem_freeptr(items);
    // The "!" marks the port the box is on, here the second one because of the name set above. The
    // "-" entries take up places in the list too, which matters for the numbers passed to
    // objectspecific_itemchosen.
    EXPECT_EQ(names,
              (std::vector<std::string>{"-", "All Devices by Channel", "-", "Loop In 1", "!Loop In 2"}));
    // Items are counted from 0 over the whole list: 0 is "-", 1 is "All Devices by Channel", 2 is
    // "-", 3 is "Loop In 1" and 4 is "Loop In 2".
    object_method(x, gensym("objectspecific_itemchosen"), 3L);
    EXPECT_EQ(object_attr_getsym(x, gensym("name")), gensym("Loop In 1"));
    // Item 1 ties the box to no single port, so its name reads back as the empty symbol.
    object_method(x, gensym("objectspecific_itemchosen"), 1L);
    EXPECT_EQ(object_attr_getsym(x, gensym("name")), gensym(""));
    // Without a display the pop-up menu is dismissed and nothing changes (with one, it
    // would wait for a click).
    if (!ruvtest::has_display()) {
        object_method(x, gensym("dblclick"));
        EXPECT_EQ(object_attr_getsym(x, gensym("name")), gensym(""));
    }

    // The menu of midiin is shorter, with 3 entries and the ports at 1 and 2, so the same port has
    // another item number than in notein's menu.
    Box raw("midiin", {A("a")});
    object_method(raw.obj(), gensym("objectspecific_enumerate"), &count, &items);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(std::string(items[1]->name), "!Loop In 1");
    sysmem_freeptr(items);
    object_method(raw.obj(), gensym("objectspecific_itemchosen"), 2L);
    EXPECT_EQ(object_attr_getsym(raw.obj(), gensym("name")), gensym("Loop In 2"));
}

TEST_F(InputTest, AssistTexts)
{
    Box controls("ctlin");
    EXPECT_EQ(controls.assist(ASSIST_INLET, 0), " port Message Sets MIDI Input Port/Device");
    EXPECT_EQ(controls.assist(ASSIST_OUTLET, 0), " Controller Value");
    EXPECT_EQ(controls.assist(ASSIST_OUTLET, 1), " Controller Number");
    EXPECT_EQ(controls.assist(ASSIST_OUTLET, 2), " MIDI Channel");
    // With controller and channel both fixed, the two outlets that would report them are gone and
    // the value is left as outlet 0.
    Box one("ctlin", {A(7), A(1)});
    EXPECT_EQ(one.outlets(), 1);
    EXPECT_EQ(one.assist(ASSIST_OUTLET, 0), " Controller Value");
    Box noteout("noteout");
    EXPECT_EQ(noteout.assist(ASSIST_INLET, 1), " Velocity (0 for Note-off)");
    // Inlet 2 takes the channel and is cold: a number there is kept and nothing is sent until
    // inlet 0 gets one.
    EXPECT_TRUE(noteout.cold(2));
}

TEST_F(InputTest, BadArgumentsMakeNoBox)
{
    for (const char *classname : {"notein", "noteout", "ctlin", "midiin"}) {
        // A new capture for each class keeps the message of one from showing up in the check of
        // the next.
        ConsoleCapture capture;
        // The letter a is a good argument, so it is the float 1.5 that makes the box fail. The
        // count of 2 passed below has to match this list.
        std::vector<atom> args{A("a"), A(1.5)};
        EXPECT_EQ(object_new_typed(gensym("box"), gensym(classname), 2, args.data()), nullptr) << classname;
        EXPECT_EQ(capture.texts(1), Texts{std::string(classname) + ": bad argument"}) << classname;
    }
    // Attribute arguments are not numbers to read.
    Box named("notein", {A(1), A("@name"), A("In 2")});
    ASSERT_TRUE(named);
    EXPECT_EQ(object_attr_getsym(named.obj(), gensym("name")), gensym("Loop In 2"));
}

// Reports of channel messages to the event notifier, for the parameter mappings.
struct Heard {
    // This has to stay the first member, since the object functions are handed a Heard pointer and
    // treat it as an object.
    object ob;
    // Borrowed from the test, which must detach the object before the vector goes out of scope.
    std::vector<std::string> *heard;
};

// Turns a report into one line: type, first data byte, second data byte, channel, port name and
// the number of the port's letter.
void heard_notify(Heard *x, symbol *, symbol *msg, void *, void *data)
{
    // Other notices may come through the same method with other data, so the message is checked
    // before the data pointer is cast.
    if (msg != gensym("midi")) return;
    auto *n = static_cast<midi_eventnotification *>(data);
    x->heard->push_back(std::to_string(n->type) + " " + std::to_string(n->data1) + " " +
                        std::to_string(n->data2) + " " + std::to_string(n->channel) + " " +
                        n->portname->name + " " + std::to_string(n->portabbrev));
}

TEST_F(InputTest, ChannelMessagesOfMappedPortsReachTheEventNotifier)
{
    // A static initialiser runs once per process, so the class is not registered again if the test
    // is repeated.
    static ruvclass *c = [] {
        ruvclass *k = class_new("midi_heard", nullptr, nullptr, sizeof(Heard), nullptr, 0, 0);
        class_addmethod(k, ruvtest::as_method(heard_notify), "notify", atomtype_cant, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    std::vector<std::string> heard;
    auto *x = static_cast<Heard *>(object_alloc(c));
    // Set before the object is attached, because heard_notify writes through this pointer without
    // checking it.
    x->heard = &heard;
    auto *notifier = static_cast<object *>(gensym("##eventnotifier##")->thing);
    ASSERT_NE(notifier, nullptr);
    ASSERT_EQ(object_attach_byptr_register(x, notifier, gensym("nobox")), 0);
    // Reports are switched off for port 1 alone, so the note played on it next must be missing
    // from the list while those of port 2 arrive.
    in(1)->mappingenable = 0;
    play(1, {0x90, 1, 1});
    play(2, {0x81, 60, 99});  // the release velocity stays
    play(2, {0xB0, 7, 3});
    play(2, {0xE1, 0, 64});
    play(2, {0xC0, 3});  // program changes are not reported
    play(2, {0xA0, 3, 3});
    // The type is the upper half of the status byte less 8: 0x8 gives 0, 0xB gives 3 and 0xE gives
    // 6. Channels count from 0 here, unlike at the boxes' outlets: 0x81 on port 2 is 1 + 16 = 17,
    // where notein would say 18. The last number is the letter, 2 for b.
    EXPECT_EQ(heard, (std::vector<std::string>{"0 60 99 17 Loop In 2 2", "3 7 3 16 Loop In 2 2",
                                               "6 0 64 17 Loop In 2 2"}));
    // Detached first, so that the notifier no longer points at the object when it is freed, nor at
    // the vector after the test.
    object_detach_byptr(x, notifier);
    object_free(x);
}

// ---- outputs ------------------------------------------------------------------------------

struct OutputCase {
    const char *label;
    const char *classname;
    std::vector<atom> args;
    std::vector<std::pair<long, atom>> inputs;  // inlet, number
    std::vector<long> sent;                     // five numbers per send: port, count, b1, b2, b3
};

using OutputTest = MidiTest;

TEST_F(OutputTest, ValuesToBytes)
{
    // A channel is split into a port and a status byte: 17 is offset 16 plus channel 1, so port 2
    // and 0x90. 99 is clipped to 32, the last channel of port 2, hence 0x9F. Programs count from 1
    // and are clipped after the subtraction: 1 gives 0, 0 gives -1 and so 0, and 200 gives 199 and
    // so 127. Bytes beyond the count of a send are listed as 0.
    const OutputCase cases[] = {
        {"noteout: pitch and velocity", "noteout", {}, {{1, A(64)}, {0, A(60)}}, {1, 3, 0x90, 60, 64}},
        {"noteout: velocity never set is 0", "noteout", {}, {{0, A(60)}}, {1, 3, 0x90, 60, 0}},
        {"noteout b 2", "noteout", {A("b"), A(2)}, {{0, A(60)}}, {2, 3, 0x91, 60, 0}},
        {"noteout: channel 17 is channel 1 of the port at offset 16",
         "noteout",
         {},
         {{2, A(17)}, {0, A(1)}},
         {2, 3, 0x90, 1, 0}},
        {"noteout: channels clip to the output channels",
         "noteout",
         {},
         {{2, A(99)}, {0, A(1)}},
         {2, 3, 0x9F, 1, 0}},
        {"noteout: values clip to 0 to 127", "noteout", {}, {{1, A(500)}, {0, A(-3)}}, {1, 3, 0x90, 0, 127}},
        {"noteout: a float is truncated", "noteout", {}, {{0, A(60.9)}}, {1, 3, 0x90, 60, 0}},
        {"ctlout: controller 1 without numbers", "ctlout", {}, {{0, A(5)}}, {1, 3, 0xB0, 1, 5}},
        {"ctlout 7 2", "ctlout", {A(7), A(2)}, {{0, A(100)}}, {1, 3, 0xB1, 7, 100}},
        {"polyout 60 1", "polyout", {A(60), A(1)}, {{0, A(30)}}, {1, 3, 0xA0, 60, 30}},
        {"pgmout: 1 and 0 send program 0, 200 sends 127",
         "pgmout",
         {},
         {{0, A(1)}, {0, A(0)}, {0, A(200)}},
         {1, 2, 0xC0, 0, 0, 1, 2, 0xC0, 0, 0, 1, 2, 0xC0, 127, 0}},
        {"touchout 3", "touchout", {A(3)}, {{0, A(300)}}, {1, 2, 0xD2, 127, 0}},
        {"bendout: the least significant byte is 0", "bendout", {}, {{0, A(64)}}, {1, 3, 0xE0, 0, 64}},
        {"bendout: channel from its one extra inlet",
         "bendout",
         {},
         {{1, A(2)}, {0, A(1)}},
         {1, 3, 0xE1, 0, 1}},
        {"midiout: an integer is one byte, unmasked", "midiout", {}, {{0, A(300)}}, {1, 1, 300, 0, 0}},
        {"midiout b", "midiout", {A("b")}, {{0, A(0xF8)}}, {2, 1, 0xF8, 0, 0}},
    };
    for (const OutputCase &c : cases) {
        Box b(c.classname, c.args);
        ASSERT_TRUE(b) << c.label;
        for (const auto &[inlet, value] : c.inputs) {
            // The atom's type picks which kind of number is sent, so that 60.9 reaches the box as
            // a float and the truncation is the box's own work.
            if (value.type == atomtype_float)
                b.send(inlet, value.value.v_float);
            else
                b.send(inlet, value.value.v_long);
        }
        EXPECT_EQ(sent(), c.sent) << c.label;
        drain();  // the loopback's echo
    }
}

TEST_F(OutputTest, MidioutListsDisabledObjectsAndTheLoopBack)
{
    Box raw("midiout");
    // Each number of the list becomes a send of one byte, and the symbol between them is skipped
    // without ending the list.
    raw.list(0, {A(144), A(60), A("x"), A(64)});
    EXPECT_EQ(sent(), (std::vector<long>{1, 1, 144, 0, 0, 1, 1, 60, 0, 0, 1, 1, 64, 0, 0}));
    raw.direct("enable", {A(0)});
    raw.send(0, 1);
    // Calling sent() also empties its record: the three sends checked above are gone, so the empty
    // list shows that the disabled box sent nothing.
    EXPECT_EQ(sent(), std::vector<long>{});

    // What noteout sends on port a comes back on the input port a.
    Box notes("notein", {A("a")});
    Box noteout("noteout", {A("a"), A(1)});
    // The velocity goes in first, since the pitch in inlet 0 is what triggers the send. No channel
    // is fixed on the notein, so it reports channel 1 from a third outlet.
    noteout.send(1, 90);
    noteout.send(0, 72);
    object_method(driver(), gensym("drain"));
    drain();
    EXPECT_EQ(log(), (Texts{"o2 int 1", "o1 int 90", "o0 int 72"}));
}

}  // namespace

namespace {

// The host device's interface, played by a double: its context, its announcements and
// the ports it hands out.
struct Host {
    // First member for the same reason as in Heard: the patcher is given the address of this field
    // as the host object.
    object ob;
    atom_long plugcontext;
    // The test never sets these to 0; it counts on object_alloc handing out zeroed memory.
    long announcedin, announcedout;
    void *obex;
};

// Gives port b, although the boxes in the test are written with the letter a, so the port a box
// really uses shows whether it asked the host.
void *host_inport(Host *)
{
    return in(2);
}

void *host_outport(Host *)
{
    return out(2);
}

void host_announcein(Host *x)
{
    ++x->announcedin;
}

void host_announceout(Host *x)
{
    ++x->announcedout;
}

ruvclass *host_class()
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("midi_test_host", nullptr, nullptr, sizeof(Host), nullptr, 0, 0);
        class_addmethod(k, ruvtest::as_method(host_inport), "midiinport", atomtype_cant, 0);
        class_addmethod(k, ruvtest::as_method(host_outport), "midioutport", atomtype_cant, 0);
        class_addmethod(k, ruvtest::as_method(host_announcein), "announcemidiin", atomtype_cant, 0);
        class_addmethod(k, ruvtest::as_method(host_announceout), "announcemidiout", atomtype_cant, 0);
        // Makes the field readable by name, so that a box can learn the context without knowing
        // this struct.
        class_addattr(k, attr_offset_new("plugcontext", gensym("long"), 0, nullptr, nullptr,
                                         offsetof(Host, plugcontext)));
        class_obexoffset_set(k, offsetof(Host, obex));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

TEST_F(OutputTest, ObjectsOfAHostedDeviceUseTheHostsPorts)
{
    // Context 1 makes the boxes use the host's ports; with context 2 the host is present but they
    // must behave as if it were not.
    for (atom_long context : {1, 2}) {
        jpatcher_api_init();
        auto *patcher =
            static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
        ASSERT_NE(patcher, nullptr);
        auto *host = static_cast<Host *>(object_alloc(host_class()));
        // The context is set and the host stored in the patcher before any box is made, so boxes
        // that look for it while being created find it complete.
        host->plugcontext = context;
        object_obex_store(patcher, gensym("##pluginterface##"), &host->ob);
        object *in_box = newobject_sprintf(patcher, "@ruvclass newobj @text \"notein a 1\"");
        object *out_box = newobject_sprintf(patcher, "@ruvclass newobj @text \"noteout a 1\"");
        ASSERT_TRUE(in_box && out_box);
        Box notes(jbox_get_object(in_box));
        Box noteout(jbox_get_object(out_box));
        notes.direct("port", {A("b")});  // ignored while hosted
        // The log is the same in both contexts, for different reasons: with 1 the host hands out
        // port b, with 2 the port message moved the box there. The announcements and the noteout,
        // which gets no port message, tell the two apart.
        play(1, {0x90, 60, 64});
        play(2, {0x90, 61, 65});
        noteout.send(0, 70);
        if (context == 1) {
            EXPECT_EQ(host->announcedin, 1);
            EXPECT_EQ(host->announcedout, 1);
            EXPECT_EQ(log(), (Texts{"o1 int 65", "o0 int 61"})) << "the host's input port";
            EXPECT_EQ(sent(), (std::vector<long>{2, 3, 0x90, 70, 0})) << "the host's output port";
        } else {
            EXPECT_EQ(host->announcedin, 0) << "context 2 plays like an ordinary patcher";
            EXPECT_EQ(log(), (Texts{"o1 int 65", "o0 int 61"})) << "port b, by the port message";
            EXPECT_EQ(sent(), (std::vector<long>{1, 3, 0x90, 70, 0}));
        }
        drain();
        builtins_test::Log::get().clear();
        // The host is taken out before the patcher is freed, so the patcher holds no pointer to it
        // while it goes, and the test frees the host itself.
        object_obex_chuck(patcher, gensym("##pluginterface##"));
        object_free(patcher);
        object_free(host);
    }
}

}  // namespace

namespace {

// A port given a box's letter reaches the box in a patcher: in the first patcher made,
// and in one made after every patcher before it went, while notices sent with no
// patcher alive reach nobody.
TEST_F(InputTest, ALettersNewPortReachesTheBoxesOfThePatchersAlive)
{
    jpatcher_api_init();
    // Measured rather than taken to be 0, so patchers left alive by other tests in the process do
    // not upset the counts.
    const long before = jpatcher_instancecount();
    // The second round makes its patcher after the first round's has been freed, which shows that
    // the notices still find a patcher made later.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Takes back the letter c that the end of the round before gave to a port; otherwise the
        // new box would find a port at once and the check for an empty name would fail.
        reset_ports();
        auto *patcher = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
        ASSERT_NE(patcher, nullptr);
        EXPECT_EQ(jpatcher_instancecount(), before + 1);
        object *box = newobject_sprintf(patcher, "@ruvclass newobj @text \"notein c 1\"");
        ASSERT_NE(box, nullptr);
        object *notes = jbox_get_object(box);
        EXPECT_EQ(object_attr_getsym(notes, gensym("name")), gensym("")) << "no port has the letter c yet";
        // The input port is counted from 0 and the letter from 1, so 1 and 3 give the second port
        // the letter c. The temporary vector lives until the end of the full statement, so its
        // data stays valid during the call.
        typedmess(sysmidi_getinstance(), gensym("abbrev"), 3, std::vector<atom>{A("innum"), A(1), A(3)}.data());
        // The box was sent no message itself: it kept the letter it was made with and took the
        // port once one had it.
        EXPECT_EQ(object_attr_getsym(notes, gensym("name")), gensym("Loop In 2"));
        object_free(patcher);
        EXPECT_EQ(jpatcher_instancecount(), before);
        // Sent after the patcher has gone, this must not reach the freed box; here the letter goes
        // to the first port.
        typedmess(sysmidi_getinstance(), gensym("abbrev"), 3, std::vector<atom>{A("innum"), A(0), A(3)}.data());
    }
    // Leaves the ports without the letter c for the tests that follow.
    reset_ports();
}

}  // namespace
