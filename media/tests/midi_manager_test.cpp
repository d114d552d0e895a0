// The MIDI manager driven end to end through the loopback driver: start-up with its
// preferences file, the manager's messages and their console texts, port lookups,
// ports made and deleted on request, the packet ring between the driver's thread and
// the scheduler, the notices to the patchers' objects and the preferences written at
// quit.
#include <gtest/gtest.h>

#include <cstdint>

#include "console_capture.h"
#include "media/midi/sysmidi_hooks.h"
#include "midi_world.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/jpatcher_api.h"
#include "ruv/post.h"
#include "ruv/prefs.h"
#include "ruv/registry.h"
#include "ruv/sysmem.h"
#include "ruv/systimer.h"
#include "ruv/typedcall.h"
#include "test_atoms.h"

namespace {

using namespace miditest;
using builtins_test::A;
using builtins_test::Box;
using builtins_test::Texts;
namespace fs = std::filesystem;

object *manager()
{
    // Looks the manager up through its symbol at each call, the same binding by which a "#SM" line
    // of a preferences file finds it.
    return static_cast<object *>(gensym("#SM")->thing);
}

// The console errors a message to the manager posts.
Texts errors_of(const char *selector, std::vector<atom> args = {})
{
    // The capture has to stand before the message is sent, because the errors are posted during
    // the call. The arguments are taken by value, which gives typedmess an array it may write to.
    ConsoleCapture capture;
    typedmess(manager(), gensym(selector), static_cast<long>(args.size()), args.data());
    return capture.texts(1);
}

Texts log()
{
    return builtins_test::Log::get().texts();
}

using ManagerTest = MidiTest;

TEST_F(ManagerTest, StartUpLoadsTheDriverFolderAndReadsOnlyTheMidiLinesOfItsPreferences)
{
    // These values come from a record rather than from the live ports: the record counts one input
    // port, the live count in the next test is two.
    const AtStart &s = at_start();
    EXPECT_EQ(s.numinports, 1);
    EXPECT_EQ(s.numoutports, 1);
    EXPECT_EQ(s.inchans, 16);
    EXPECT_EQ(s.outchans, 16);
    EXPECT_TRUE(s.made_without_manager);
    EXPECT_EQ(s.drivers, 1);
    EXPECT_EQ(s.bymanager, 1) << "\"#SM_DI\" is bound while the driver is made";
    EXPECT_EQ(s.in2_abbrev, 5);
    EXPECT_EQ(s.in2_offset, 32);
    EXPECT_EQ(s.out1_enabled, 0);
    EXPECT_EQ(s.in1_mapping, 0);
    EXPECT_EQ(s.remembered, 42) << "the driver's own line reaches it through \"#MD\"";
    EXPECT_EQ(s.spied, std::vector<std::string>{}) << "lines for other receivers are skipped";
    // The instance function, the registry and the "#SM" symbol must agree on one object, since
    // callers reach the manager by each of these ways.
    EXPECT_EQ(sysmidi_getinstance(), manager());
    EXPECT_EQ(object_findregistered(gensym("nobox"), gensym("sysmidi")), manager());
    // Both symbols are bound just for a while, "#SM_DI" as the driver is made and "#MD" as its
    // lines are read. A binding left behind would send later messages to the driver.
    EXPECT_EQ(gensym("#SM_DI")->thing, nullptr);
    EXPECT_EQ(gensym("#MD")->thing, nullptr);
}

TEST_F(ManagerTest, CountsAndLookupsSkipMarkedPortsOnlyWhereTheyShould)
{
    EXPECT_EQ(sysmidi_numinports(), 2);
    EXPECT_EQ(sysmidi_outchans(), 32);
    // The mark is set by hand, so the port is still in the list while the lookups run. Index 0
    // then means the second port for sysmidi_indextoport, and the marked port itself has index -1,
    // but a lookup by letter still finds it.
    in(1)->deletemark = 1;
    EXPECT_EQ(sysmidi_indextoport(0, 1), in(2));
    EXPECT_EQ(sysmidi_porttoindex(in(2), 1), 0);
    EXPECT_EQ(sysmidi_porttoindex(in(1), 1), -1);
    EXPECT_EQ(sysmidi_indextoname(0, 1), gensym("Loop In 1")) << "marked ports count here";
    EXPECT_EQ(sysmidi_nametoport_flags(gensym("In"), 1, 1), in(2));
    EXPECT_EQ(sysmidi_abbrevtoport(1, 1), in(1));
    // Taken off again before the checks below, which count on both ports: index 2 is then the
    // first one past the end.
    in(1)->deletemark = 0;
    EXPECT_EQ(sysmidi_indextoport(2, 1), nullptr);
    EXPECT_EQ(sysmidi_indextoport(-1, 1), nullptr);
    EXPECT_EQ(sysmidi_idtooffset(in(2)->id, 1), 16);
    // An unknown id answers 0, which is a valid offset as well, so the result cannot tell a caller
    // that the lookup failed.
    EXPECT_EQ(sysmidi_idtooffset(-12345, 1), 0);
    in(2)->data1 = 77;
    EXPECT_EQ(sysmidi_data1toport(77, 1), in(2));
    in(2)->data1 = 0;
    // Each call uses up a number, so two calls in a row differ by one.
    long before = sysmidi_uniqueid();
    EXPECT_EQ(sysmidi_uniqueid(), before + 1);
}

TEST_F(ManagerTest, ParsePortTakesNamesThenLowerCaseLetters)
{
    // A name that matches nothing still returns an id, that of the first port, with letter and
    // found both 0. A caller that must know whether the name was good has to look at found. "Loop"
    // shows that the start of a name is not enough here.
    struct Case {
        const char *name;
        midiportinfo *port;
        long letter, found;
    } cases[] = {
        {"Loop In 2", in(2), 2, 1}, {"b", in(2), 2, 1},    {"a", in(1), 1, 1},
        {"A", in(1), 0, 0},  // upper case names no letter: the first port's id, not found
        {"c", in(1), 0, 0},         {"Loop", in(1), 0, 0},
    };
    for (const Case &c : cases) {
        // Preset to -1, a value no row expects, so the checks also show that both results are
        // written when nothing is found.
        long letter = -1, found = -1;
        EXPECT_EQ(sysmidi_parseport(gensym(c.name), 1, &letter, &found), c.port->id) << c.name;
        EXPECT_EQ(letter, c.letter) << c.name;
        EXPECT_EQ(found, c.found) << c.name;
    }
}

TEST_F(ManagerTest, LettersAreGivenOnlyWhenNoOtherPortHoldsThem)
{
    // The arguments are direction, position counted from 0, and letter number with a as 1. The
    // temporary vector lives until the end of the whole statement, so its data stays valid during
    // the call.
    typedmess(manager(), gensym("abbrev"), 3, std::vector<atom>{A("innum"), A(0), A(2)}.data());
    EXPECT_EQ(in(1)->abbrev, 1) << "port b keeps its letter";
    typedmess(manager(), gensym("abbrev"), 3, std::vector<atom>{A("innum"), A(0), A(0)}.data());
    EXPECT_EQ(in(1)->abbrev, 0) << "0 always clears";
    // Here the port is given by name instead of by position. The letter 9 is free among the
    // outputs, so it is taken.
    typedmess(manager(), gensym("portabbrev"), 3,
              std::vector<atom>{A("outnum"), A("Loop Out 2"), A(9)}.data());
    EXPECT_EQ(out(2)->abbrev, 9);
    // Position 1 is the second port, out(2).
    typedmess(manager(), gensym("offset"), 3, std::vector<atom>{A("outnum"), A(1), A(48)}.data());
    EXPECT_EQ(out(2)->offset, 48);
    // Positions, directions and numbers that are out of range or of the wrong kind.
    for (auto args : {std::vector<atom>{A("innum"), A(7), A(3)},
                      {A("innum"), A(-1), A(3)},
                      {A("sideways"), A(0), A(3)},
                      {A("innum"), A(1.5), A(3)},
                      {A("innum")},
                      {}}) {
        // Each bad row goes to both messages, and the values checked after the loop must be the
        // ones from before it. The last row has no arguments at all, so the count is 0 and there
        // is no element to read.
        typedmess(manager(), gensym("abbrev"), static_cast<long>(args.size()), args.data());
        typedmess(manager(), gensym("offset"), static_cast<long>(args.size()), args.data());
    }
    EXPECT_EQ(in(1)->abbrev, 0);
    EXPECT_EQ(in(2)->abbrev, 2);
    EXPECT_EQ(in(2)->offset, 16);
}

TEST_F(ManagerTest, AutosetupLettersAndOffsetsByPositionMarkedPortsIncluded)
{
    // A third input port, so that one port comes after the two that the tests share. It is marked
    // for deletion below but stays in the list.
    typedmess(manager(), gensym("createinport"), 2, std::vector<atom>{A("Extra"), A("midiloop")}.data());
    midiportinfo *extra = sysmidi_nametoport(gensym("Extra"), 1);
    ASSERT_NE(extra, nullptr);
    extra->deletemark = 1;
    // One letter and one offset are cleared by hand, which shows that autosetup sets both again
    // and does not leave the ports as it finds them.
    in(1)->abbrev = 0;
    in(2)->offset = 0;
    typedmess(manager(), gensym("autosetup"), 0, nullptr);
    EXPECT_EQ(in(1)->abbrev, 1);
    EXPECT_EQ(in(2)->abbrev, 2);
    // The marked port keeps its place in the count: as third port it gets letter 3 and offset 2 *
    // 16 = 32.
    EXPECT_EQ(extra->abbrev, 3);
    EXPECT_EQ(extra->offset, 32);
    EXPECT_EQ(out(2)->offset, 16);
}

TEST_F(ManagerTest, PortsMadeAndDeletedOnRequestPostTheirErrors)
{
    // The order of the rows matters. "Made" must not exist until the row that names "MidiLoop"
    // makes it, and the delete rows come after that. The last row asks for an output port of that
    // name and finds none, so the two directions are searched apart. "MidiLoop" reaches the driver
    // midiloop, so case does not count in a driver's name, and without a driver argument the name
    // portmesh is looked up.
    struct Case {
        const char *selector;
        std::vector<atom> args;
        Texts errors;
    } cases[] = {
        {"createinport", {}, {"sysmidi: createinport: missing arguments"}},
        {"createoutport", {A(5)}, {"sysmidi: createoutport: bad arguments"}},
        {"createinport", {A("Loop In 1")}, {"sysmidi: createinport: port Loop In 1 already exists"}},
        {"createinport", {A("Made"), A("nodriver")}, {"sysmidi: createinport: no driver nodriver"}},
        {"createinport", {A("Made")}, {"sysmidi: createinport: no driver portmesh"}},
        {"createinport", {A("Made"), A("MidiLoop")}, {}},
        {"deleteinport", {}, {"sysmidi: deleteinport: missing arguments"}},
        {"deleteinport", {A("Nowhere")}, {"sysmidi: deleteinport: no port Nowhere"}},
        {"deleteinport", {A("Loop In 1")}, {"sysmidi: deleteinport: port Loop In 1 cannot be deleted"}},
        {"deleteinport", {A("Made")}, {}},
        {"deleteoutport", {A("Made")}, {"sysmidi: deleteoutport: no port Made"}},
    };
    for (Case &c : cases) EXPECT_EQ(errors_of(c.selector, c.args), c.errors) << c.selector;
    EXPECT_EQ(sysmidi_nametoport(gensym("Made"), 1), nullptr);
    // The first port must still be there after the refused request to delete it.
    EXPECT_NE(in(1), nullptr);
}

TEST_F(ManagerTest, InfoListsAndDriverMessages)
{
    // The manager sends its answer to whatever object the given symbol is bound to, so a recorder
    // is bound to a symbol used for nothing else in this test.
    auto *receiver = static_cast<builtins_test::Recorder *>(object_alloc(builtins_test::recorder_class()));
    std::snprintf(receiver->name, sizeof receiver->name, "info");
    gensym("midi_info_here")->thing = receiver;
    typedmess(manager(), gensym("outportinfo"), 2,
              std::vector<atom>{A("Loop Out 2"), A("midi_info_here")}.data());
    // After the name and the driver come the port's id, its letter 2 and its offset 16. The id is
    // read from the live port, as its value is not fixed.
    EXPECT_EQ(log(),
              (Texts{"info infolist Loop Out 2 midiloop " + std::to_string(out(2)->id) + " 2 16 1 0 0"}));
    // Unbound before the object is freed, otherwise the symbol would go on pointing at freed
    // memory.
    gensym("midi_info_here")->thing = nullptr;
    object_free(receiver);
    EXPECT_EQ(errors_of("inportinfo", {A("Nowhere"), A("midi_info_here")}),
              Texts{"sysmidi: inportinfo: no port Nowhere"});
    // What follows "driver" has to begin with a message name, so a number in that place is
    // refused.
    EXPECT_EQ(errors_of("driver", {A(3)}), Texts{"sysmidi_driver: bad message"});
    // The rest of the list is passed on as a message of its own: the driver receives "remember"
    // with 7.
    typedmess(manager(), gensym("driver"), 2, std::vector<atom>{A("remember"), A(7)}.data());
    // The driver's count method returns a number through the pointer-sized result of
    // object_method, hence the cast back to an integer.
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(driver(), gensym("count"), gensym("remembered"))), 7);
    EXPECT_GE(reinterpret_cast<intptr_t>(object_method(driver(), gensym("count"), gensym("openports"))), 1);
    // Counters run on from one test to the next, so the check is on the difference and not on a
    // fixed number.
    long dialogs =
        reinterpret_cast<intptr_t>(object_method(driver(), gensym("count"), gensym("setupdialog")));
    typedmess(manager(), gensym("systemsetup"), 0, nullptr);
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(driver(), gensym("count"), gensym("setupdialog"))),
              dialogs + 1);
}

TEST_F(ManagerTest, ThePortListing)
{
    ConsoleCapture capture;
    sysmidi_listinfo();
    // The expected line is built from the live port, because refnum and id can differ from run to
    // run. Ports are numbered from 1 in the listing, though the messages count positions from 0.
    auto line = [](int n, midiportinfo *p, char letter) {
        return " " + std::to_string(n) + " -- " + p->name->name + " (midiloop) " + letter + " " +
               std::to_string(p->refnum) + " " + std::to_string(p->id) + " " + std::to_string(p->offset);
    };
    EXPECT_EQ(capture.texts(0), (Texts{"input ports", line(1, in(1), 'a'), line(2, in(2), 'b'),
                                       "output ports", line(1, out(1), 'a'), line(2, out(2), 'b')}));
}

TEST_F(ManagerTest, SwitchesReachTheDriverAndDisabledPortsDropTheirPackets)
{
    auto count = [] {
        return reinterpret_cast<intptr_t>(object_method(driver(), gensym("count"), gensym("portenable")));
    };
    long before = count();
    typedmess(manager(), gensym("portenable"), 2, std::vector<atom>{A("Loop In 1"), A(0)}.data());
    EXPECT_EQ(in(1)->enabled, 0);
    // One switch must give one call to the driver, hence the exact difference.
    EXPECT_EQ(count(), before + 1);
    EXPECT_EQ(sysmidi_getportname_decorated(in(1)), gensym("Loop In 1 (disabled)"));
    Box notes("notein", {A("a")});
    // The note is dropped, not kept back: the check after the port is enabled again finds one note
    // in the log, not two.
    play(1, {0x90, 60, 64});
    EXPECT_EQ(log(), Texts{});
    // The same switch by position: port 0 is set to 1.
    typedmess(manager(), gensym("enable"), 2, std::vector<atom>{A(0), A(1)}.data());
    play(1, {0x90, 60, 64});
    EXPECT_EQ(log(), (Texts{"o2 int 1", "o1 int 64", "o0 int 60"}));
    // The last argument, 1, goes with an output port, as in the portenable line for "Loop Out 1"
    // that the preferences test looks for.
    typedmess(manager(), gensym("mappingenable"), 3, std::vector<atom>{A("Loop Out 1"), A(1), A(1)}.data());
    EXPECT_EQ(out(1)->mappingenable, 1);
}

// A packet whose port is deleted while it waits in the ring is dropped with it; the
// packets of other ports behind it still arrive.
TEST_F(ManagerTest, DeletingAPortPurgesItsWaitingPackets)
{
    typedmess(manager(), gensym("createinport"), 2,
              std::vector<atom>{A("Short Lived"), A("midiloop")}.data());
    midiportinfo *doomed = sysmidi_nametoport(gensym("Short Lived"), 1);
    ASSERT_NE(doomed, nullptr);
    // Without arguments the object listens to each port and channel, so a packet left over from
    // the deleted port would show up as note 61.
    Box everything("notein");
    const unsigned char note[3] = {0x90, 61, 1};
    const unsigned char other[3] = {0x90, 62, 2};
    // The packets of the two ports alternate, so the purge has to pick them out from between the
    // others. Cutting off the front or the back of the ring would lose notes of the first port.
    for (int i = 0; i < 3; ++i) {
        sysmidi_enqbigpacket(doomed, note, 3, 1, 0);
        sysmidi_enqbigpacket(in(1), other, 3, 1, 0);
    }
    // Deleted before the ring is drained, while all six packets are still waiting.
    typedmess(manager(), gensym("deleteinport"), 1, std::vector<atom>{A("Short Lived")}.data());
    drain();
    // One packet gives channel, velocity and pitch in that order. Three of these groups must
    // remain, all with pitch 62.
    Texts once{"o2 int 1", "o1 int 2", "o0 int 62"};
    Texts expected;
    for (int i = 0; i < 3; ++i) expected.insert(expected.end(), once.begin(), once.end());
    EXPECT_EQ(log(), expected);
}

// An object that no patcher holds hears no notice, yet lets a deleted port go.
TEST_F(ManagerTest, ObjectsOutsidePatchersLetADeletedPortGo)
{
    typedmess(manager(), gensym("createoutport"), 2, std::vector<atom>{A("Gone"), A("midiloop")}.data());
    // Made by name, which ties the object to the port that is deleted next.
    Box noteout("noteout", {A("Gone")});
    ASSERT_EQ(object_attr_getsym(noteout.obj(), gensym("name")), gensym("Gone"));
    typedmess(manager(), gensym("deleteoutport"), 1, std::vector<atom>{A("Gone")}.data());
    EXPECT_EQ(object_attr_getsym(noteout.obj(), gensym("name")), gensym(""));
    noteout.send(0, 60);
    // The list holds the byte count 3 before the bytes themselves. The velocity is 0, as none was
    // sent to the object.
    EXPECT_EQ(sent(), (std::vector<long>{1, 3, 0x90, 60, 0})) << "by channel, on the port at offset 0";
}

TEST_F(ManagerTest, ABigSystemExclusivePacketGrowsTheRingAndArrivesWhole)
{
    Box sysex("sysexin", {A("b")});
    // The filling is below 0x80, so these are plain data bytes between the start byte 0xF0 and the
    // end byte 0xF7. A status byte among them would break the message off.
    std::vector<unsigned char> bytes(100000, 0x11);
    bytes.front() = 0xF0;
    bytes.back() = 0xF7;
    // The ring must be empty here, because the next read has to return the big packet and not an
    // older one.
    ASSERT_FALSE(sysmidi_haspacket());
    sysmidi_enqbigpacket(in(2), bytes.data(), static_cast<long>(bytes.size()), 1, 0);
    // 131072 is 2 to the 17th, the first power of two that holds 100,000 bytes and a header.
    EXPECT_EQ(sysmidi_ring_size(), 131072);
    sysmidi_packetheader h;
    sysmidi_packetdata d;
    ASSERT_EQ(sysmidi_rcvpacket(&h, &d), 0);
    // A packet of this size comes in a block of its own, which belongs to the reader and has to be
    // freed by it.
    ASSERT_NE(d.block, nullptr);
    EXPECT_EQ(h.length, 100000);
    EXPECT_EQ(std::vector<unsigned char>(d.block, d.block + h.length), bytes);
    sysmem_freeptr(d.block);
    // Once more through the scheduler: every byte reaches the object.
    sysmidi_enqbigpacket(in(2), bytes.data(), static_cast<long>(bytes.size()), 1, 0);
    drain();
    Texts got = log();
    // The object puts out one int for each byte, so the log is as long as the packet.
    ASSERT_EQ(got.size(), bytes.size());
    EXPECT_EQ(got.front(), "o0 int 240");
    EXPECT_EQ(got[1], "o0 int 17");
    EXPECT_EQ(got.back(), "o0 int 247");
    // The end byte must have closed the message. Otherwise the port would treat what comes next as
    // more of it.
    EXPECT_EQ(in(2)->insysex, 0);
}

// A full ring drops what comes, and the reader says so: one line per port for a burst,
// once the ring has room again, and no other within a second of it (the scheduler's
// clock, which the test sets, tells the second).
TEST_F(ManagerTest, PacketsDroppedOnAFullRingAreReportedByPortAndBurst)
{
    const unsigned char note[3] = {0x90, 60, 1};
    // A packet that leaves less room than a note takes.
    std::vector<unsigned char> filler(SYSMIDI_RING_MAXSIZE - 2 * sizeof(sysmidi_packetheader), 0x11);
    // The filler goes in first and takes up the ring, so the notes after it find no room. It takes
    // its length and one header, which leaves the size of one header free, and a note needs a
    // header and three bytes. The filler itself fits and is not counted: the report for the second
    // port says 2, not 3.
    auto burst = [&](std::vector<std::pair<midiportinfo *, int>> drops) {
        sysmidi_enqbigpacket(in(2), filler.data(), static_cast<long>(filler.size()), 1, 0);
        for (auto [port, n] : drops)
            for (int i = 0; i < n; ++i) sysmidi_enqbigpacket(port, note, 3, 1, 0);
    };
    // Reads until the ring is empty and frees the blocks that come with big packets. The reports
    // are posted from within these reads.
    auto read_all = [] {
        sysmidi_packetheader h;
        sysmidi_packetdata d;
        while (sysmidi_rcvpacket(&h, &d) == 0)
            if (d.block) sysmem_freeptr(d.block);
    };
    // Copies of the names, taken once for the expected lines.
    const std::string in1 = in(1)->name->name, in2 = in(2)->name->name;
    auto line = [](const std::string &port, int n) {
        return "midi: input from " + port + ": " + std::to_string(n) +
               " messages dropped, the queue was full";
    };
    // The clock runs on from each time set: the steps between lie well within the
    // margins of a tenth of a second or more.
    const double start = systimer_gettime() + 10000;
    ConsoleCapture console;

    systimer_settime(start);
    // Drops are added up by port even when the ports alternate: 5 + 1 = 6 for the first and 2 for
    // the second, in the order in which the ports first lost something.
    burst({{in(1), 5}, {in(2), 2}, {in(1), 1}});
    EXPECT_EQ(console.texts(), Texts{}) << "nothing is posted from the driver's thread";
    read_all();
    EXPECT_EQ(console.texts(), (Texts{line(in1, 6), line(in2, 2)}));

    console.clear();
    // 500 after the first report, so the three drops are counted but not yet posted.
    systimer_settime(start + 500);
    burst({{in(1), 3}});
    read_all();
    EXPECT_EQ(console.texts(), Texts{}) << "within a second of the last report";
    systimer_settime(start + 1200);
    // The ring is already empty, yet this read posts the three drops that were held back, 1200
    // after the first report. A count that is held back is therefore not lost if no further packet
    // comes.
    read_all();
    EXPECT_EQ(console.texts(), Texts{line(in1, 3)});

    // A burst that goes on is reported a second after it began, while the ring is full.
    console.clear();
    // 1300 after the last report, so the wait between reports is over and what delays the next one
    // is the burst itself.
    systimer_settime(start + 2500);
    // This small packet sits in front of the big one, so that a single read makes room for exactly
    // one more note.
    sysmidi_enqbigpacket(in(1), note, 3, 1, 0);
    std::vector<unsigned char> rest(SYSMIDI_RING_MAXSIZE - 104, 0x22);
    sysmidi_enqbigpacket(in(2), rest.data(), static_cast<long>(rest.size()), 1, 0);
    // Four drops, to which the second of the two notes sent later adds the fifth.
    for (int i = 0; i < 4; ++i) sysmidi_enqbigpacket(in(2), note, 3, 1, 0);
    sysmidi_packetheader h;
    sysmidi_packetdata d;
    // 500 after the burst began, too early to report it while drops may still come.
    systimer_settime(start + 3000);
    ASSERT_EQ(sysmidi_rcvpacket(&h, &d), 0);
    EXPECT_EQ(console.texts(), Texts{}) << "the burst goes on";
    // Takes the room the first read gave back and is stored, so the ring is full again and the
    // note after it is dropped: 4 + 1 = 5.
    sysmidi_enqbigpacket(in(2), note, 3, 1, 0);  // fits where the note was
    sysmidi_enqbigpacket(in(2), note, 3, 1, 0);
    // 1200 after the burst began. This read must report even though packets are still waiting,
    // which the haspacket check confirms.
    systimer_settime(start + 3700);
    ASSERT_EQ(sysmidi_rcvpacket(&h, &d), 0);
    if (d.block) sysmem_freeptr(d.block);
    EXPECT_TRUE(sysmidi_haspacket());
    EXPECT_EQ(console.texts(), Texts{line(in2, 5)});
    // Empties the ring, so that the next test does not read what is left.
    read_all();
}

TEST_F(ManagerTest, PacketsArriveAtTheirTimeOrAtTheTimeTheyAreRead)
{
    // With the channel given as 1 the object has no channel output, so each note makes two events.
    // The three packets start at events 0, 2 and 4.
    Box notes("notein", {A("a"), A(1)});
    double now = systimer_getcurrenttime();
    const unsigned char note[3] = {0x90, 60, 1};
    // The last two arguments are a flag and a time. With flag 0 the packet keeps its time as long
    // as it is less than a second old, here 500 milliseconds. With flag 1 the time given is passed
    // over and the time of reading is used. The third packet has flag 0 but is 5000 old, so it too
    // gets the time of reading.
    sysmidi_enqbigpacket(in(1), note, 3, 0, now - 500);
    sysmidi_enqbigpacket(in(1), note, 3, 1, now - 500);
    sysmidi_enqbigpacket(in(1), note, 3, 0, now - 5000);
    drain();
    std::vector<builtins_test::Event> events = builtins_test::Log::get().events();
    ASSERT_EQ(events.size(), 6u);
    EXPECT_DOUBLE_EQ(events[0].time, now - 500);
    EXPECT_GE(events[2].time, now) << "stamped when read";
    EXPECT_GE(events[4].time, now) << "more than a second late: the poll's time";
}

TEST_F(ManagerTest, WithDebugOutputEveryPacketReadIsPosted)
{
    const unsigned char note[3] = {0x90, 60, 1};
    sysmidi_enqbigpacket(in(1), note, 3, 1, 0);
    // The switch is global, so the old value is kept and put back right after the read. Otherwise
    // later tests would find extra lines in the console.
    const char debug = g_ruv_debug;
    g_ruv_debug = 1;
    ConsoleCapture capture;
    sysmidi_packetheader h;
    sysmidi_packetdata d;
    EXPECT_EQ(sysmidi_rcvpacket(&h, &d), 0);
    g_ruv_debug = debug;
    // The port is shown as its address in decimal, so the expected text has to be made from the
    // pointer.
    EXPECT_EQ(capture.texts(0),
              Texts{"got data 3 bytes port " + std::to_string(reinterpret_cast<long>(in(1)))});
}

TEST_F(ManagerTest, NoticesRebindObjectsOfAPatcherThatNoWindowShows)
{
    jpatcher_api_init();
    // The patcher is made directly as an object and no window is opened, so the notice must reach
    // its boxes without one.
    auto *patcher = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
    ASSERT_NE(patcher, nullptr);
    object *box = newobject_sprintf(patcher, "@ruvclass newobj @text \"notein c 1\"");
    ASSERT_NE(box, nullptr);
    Box notes(jbox_get_object(box));
    play(2, {0x90, 60, 64});
    EXPECT_EQ(log(), Texts{}) << "no port has the letter c yet";
    // Giving the port the letter 3, which is c, sends a notice that makes the waiting object look
    // its port up again. The second note arrives though the object itself was not touched.
    typedmess(manager(), gensym("portabbrev"), 3, std::vector<atom>{A("innum"), A("Loop In 2"), A(3)}.data());
    play(2, {0x90, 60, 64});
    // Two lines and no channel, because the object was made with channel 1.
    EXPECT_EQ(log(), (Texts{"o1 int 64", "o0 int 60"}));
    // Frees the patcher together with the box it holds, so the box needs no call of its own.
    object_free(patcher);
}

TEST_F(ManagerTest, DriverChangesReachTheManagersClients)
{
    struct Client {
        // The object header has to come first, as the object functions take a pointer to the whole
        // struct for a pointer to the header.
        object ob;
        long heard;
    };
    // Static, so the class is made and registered once even if the test is repeated in one
    // process.
    static ruvclass *c = [] {
        ruvclass *k = class_new("midi_manager_client", nullptr, nullptr, sizeof(Client), nullptr, 0, 0);
        // The plus sign turns the lambda into a plain function pointer, which a method table can
        // hold. That works because it captures nothing.
        class_addmethod(k, ruvtest::as_method(+[](Client *x, symbol *, symbol *msg, void *, void *) {
                            if (msg == gensym("sysmidi_changed")) ++x->heard;
                        }),
                        "notify", atomtype_cant, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *client = static_cast<Client *>(object_alloc(c));
    ASSERT_EQ(object_attach_byptr(client, manager()), 0);
    // The message goes to the driver while the client is attached to the manager, so the count
    // rises only if the manager passes the change on.
    typedmess(driver(), gensym("change"), 0, nullptr);
    EXPECT_EQ(client->heard, 1);
    // Detached before it is freed, otherwise the manager would keep a client that no longer
    // exists.
    object_detach_byptr(client, manager());
    object_free(client);
}

// The file written at quit lists this driver's saved ports only, remakes a port made
// on request through its driver, and reads back to the same settings.
TEST_F(ManagerTest, PreferencesWrittenAtQuitReadBackToTheSameSettings)
{
    // The third argument, "saved", is what brings this port into the file. "Passing" is made
    // without it and must not appear there.
    typedmess(manager(), gensym("createinport"), 3,
              std::vector<atom>{A("Kept"), A("midiloop"), A("saved")}.data());
    typedmess(manager(), gensym("createinport"), 2, std::vector<atom>{A("Passing"), A("midiloop")}.data());
    in(2)->abbrev = 7;
    out(1)->enabled = 0;
    typedmess(driver(), gensym("remember"), 1, std::vector<atom>{A(9)}.data());
    long stops = reinterpret_cast<intptr_t>(object_method(driver(), gensym("count"), gensym("stop")));
    // Stops the driver and writes the file, so each change to be saved has to be made above this
    // line.
    sysmidi_stop();
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(driver(), gensym("count"), gensym("stop"))),
              stops + 1);
    const fs::path file = ruvtest::settings_folder() / "midi@midiloop.txt";
    const std::string text = ruvtest::read_file(file);
    // The line that makes the port must stand before the line that sets its letter. The file is
    // carried out from top to bottom, and a setting for a port that does not exist yet would find
    // nothing to change.
    EXPECT_NE(text.find("#SM createinport Kept midiloop;\n#SM portabbrev innum Kept 0;"), std::string::npos)
        << text;
    EXPECT_EQ(text.find("Passing"), std::string::npos) << text;
    EXPECT_NE(text.find("#SM portabbrev innum \"Loop In 2\" 7;"), std::string::npos) << text;
    EXPECT_NE(text.find("#SM portenable \"Loop Out 1\" 0 1;"), std::string::npos) << text;
    EXPECT_NE(text.find("#MD remember 9;"), std::string::npos) << text;
    EXPECT_EQ(text.find("ruv midi driverselect"), 0u) << text;

    // Puts the ports back first, so that the values checked after reading can come from nowhere
    // but the file.
    reset_ports();
    ASSERT_EQ(sysmidi_nametoport(gensym("Kept"), 1), nullptr);
    // The line "#MD remember 9" is addressed to this symbol, so the driver must be bound to it
    // while the file is read. The binding is taken off afterwards, as it is after start-up.
    gensym("#MD")->thing = driver();
    EXPECT_EQ(textpreferences_read("midi@midiloop.txt", 0, 0), 0);
    gensym("#MD")->thing = nullptr;
    EXPECT_NE(sysmidi_nametoport(gensym("Kept"), 1), nullptr) << "remade through its driver";
    EXPECT_EQ(in(2)->abbrev, 7);
    EXPECT_EQ(out(1)->enabled, 0);
    // Removed, so that no later start finds these settings.
    fs::remove(file);
}

// The port menu a MIDI object opens: its items, the item under the mouse and how far
// the menu moves so that item sits there, and the port the chosen item stands for.
// The menu itself is the drawing layer's; here a stand-in records what it was asked
// to show and answers a scripted choice.
struct ShownMenu {
    std::vector<std::string> items;  // "id text" with "!" before a checked text, "-" for a separator
    long defitem = -1;
    double dx = 0, dy = 0;
};

// Globals, because recording_menu has no parameter through which a test could hand it the answer
// or get the record back.
ShownMenu g_shown;
long g_answer = 0;

long recording_menu(const SysmidiMenuItem *items, long count, long defitem, double dx, double dy)
{
    // Cleared first, so items of an earlier call do not mix with these. An item with id 0 is a
    // separator and is noted as "-".
    g_shown = {};
    for (long i = 0; i < count; ++i)
        g_shown.items.push_back(items[i].id == 0 ? std::string("-")
                                                 : std::to_string(items[i].id) + " " +
                                                       (items[i].checked ? "!" : "") + items[i].text);
    g_shown.defitem = defitem;
    g_shown.dx = dx;
    g_shown.dy = dy;
    return g_answer;
}

TEST_F(ManagerTest, ThePortMenuListsThePortsTicksTheCurrentOneAndAnswersTheChosenPort)
{
    SysmidiHooks &hooks = sysmidi_hooks();
    // The hook is shared by the whole process, so the old one is kept and put back at the end.
    const auto saved = hooks.menu_at_mouse;
    hooks.menu_at_mouse = recording_menu;
    // A disabled port is still listed, with its state in the text, and can still be chosen: the
    // first row picks it.
    in(2)->enabled = 0;
    struct Case {
        long portsonly;
        int current;  // 0: no port
        long answer;
        std::vector<std::string> items;
        long defitem;
        double dy;
        long result;
        int chosen;  // 0: no port; -1: the choice is left alone
    };
    // With the "All Devices" item the ports start at id 3, after that item and the separator, so
    // answer 4 is the second port. Without it they start at 1. The menu moves 12 for each port:
    // with p as the current port, 0 for none, dy is -12 * p with the extra item and 12 - 12 * p
    // without it. So port 2 gives -24 and -12. The answer 0x8000 | 1 picks the same port as 1, and
    // answer 0 returns 0.
    const Case cases[] = {
        {0, 0, 4, {"1 !All Devices by Channel", "-", "3 Loop In 1", "4 Loop In 2 (disabled)"}, 1, 0, 1, 2},
        {0, 2, 1, {"1 All Devices by Channel", "-", "3 Loop In 1", "4 !Loop In 2 (disabled)"}, 4, -24, 1, 0},
        {1, 0, 2, {"1 !Loop In 1", "2 Loop In 2 (disabled)"}, 1, 12, 1, 2},
        {1, 2, 0x8000 | 1, {"1 Loop In 1", "2 !Loop In 2 (disabled)"}, 2, -12, 1, 1},
        {1, 1, 0, {"1 !Loop In 1", "2 Loop In 2 (disabled)"}, 1, 0, 0, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("portsonly " + std::to_string(c.portsonly) + ", current " + std::to_string(c.current));
        // The variable goes in as the current port, which decides the tick, and comes out as the
        // chosen one.
        midiportinfo *choice = c.current ? in(c.current) : nullptr;
        g_answer = c.answer;
        EXPECT_EQ(sysmidi_inputdialog(nullptr, c.portsonly, &choice), c.result);
        EXPECT_EQ(g_shown.items, c.items);
        EXPECT_EQ(g_shown.defitem, c.defitem);
        EXPECT_EQ(g_shown.dx, -50.0);
        EXPECT_EQ(g_shown.dy, c.dy);
        // For -1 the expected port is the one that was current before the call, as closing the
        // menu without a choice must not change it.
        midiportinfo *expected =
            c.chosen < 0 ? (c.current ? in(c.current) : nullptr) : (c.chosen ? in(c.chosen) : nullptr);
        EXPECT_EQ(choice, expected);
    }
    // Port and hook are put back for the other tests. The loop uses EXPECT checks, which do not
    // leave the function, so these lines run even when a row fails.
    in(2)->enabled = 1;
    hooks.menu_at_mouse = saved;
}

}  // namespace
