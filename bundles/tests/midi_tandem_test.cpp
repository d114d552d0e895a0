// The tandem MIDI driver through the MIDI system: its ports are made and deleted only
// beside a tandem audio driver (here a recording stand-in bound where the real one
// binds itself), each is handed to that driver, and bytes sent one at a time reach it
// as whole channel messages stamped with the time of their first byte, system bytes
// and stray data left out.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "console_capture.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "ruv/sysmidi.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

// Compared word for word with what the driver posts to the console.
constexpr const char *kNotFound =
    "midi_tandem: ad_tandem not found.  Choose ad_tandem in Audio Status window.";

// The defaults let an attach or detach be recorded with a name and a port alone. Equality covers
// every member: the port by its address, the time exactly.
struct Call {
    std::string what;  // the method called
    midiportinfo *port;
    long count = 0, b1 = 0, b2 = 0, b3 = 0;
    double time = 0;
    bool operator==(const Call &) const = default;
};

// GoogleTest finds this by its name and prints readable calls when a comparison fails. A null port
// or name prints as "?", and the stream is set back to decimal before the time.
void PrintTo(const Call &c, std::ostream *os)
{
    *os << c.what << "(" << (c.port && c.port->name ? c.port->name->name : "?") << " " << c.count << std::hex
        << " 0x" << c.b1 << " 0x" << c.b2 << " 0x" << c.b3 << std::dec << " at " << c.time << ")";
}

std::vector<Call> g_calls;

// What the tandem audio driver offers the MIDI driver, recorded.
struct StandIn {
    // The object header comes first, so a pointer to a StandIn can also be used as a pointer to an
    // object.
    object ob;
};

ruvclass *g_standin_class = nullptr;

// A method is not told the name it was called by, so each name gets its own instance of this
// function, which records it.
template <const char *Name>
long port_method(StandIn *, midiportinfo *port)
{
    g_calls.push_back({Name, port});
    return 0;
}

long standin_sendbytes(StandIn *, midiportinfo *port, long count, long b1, long b2, long b3, double time)
{
    g_calls.push_back({"sendbytes", port, count, b1, b2, b3, time});
    return 0;
}

// Named arrays, because a string literal cannot be a template argument. The same array gives the
// message name and the recorded text, so the two cannot drift apart.
constexpr char kAttachIn[] = "attachmidiinput", kAttachOut[] = "attachmidioutput",
               kDetachIn[] = "detachmidiinput", kDetachOut[] = "detachmidioutput";

object *new_standin()
{
    if (!g_standin_class) {
        g_standin_class = class_new("tandem_standin", nullptr, nullptr, long(sizeof(StandIn)), nullptr, 0, 0);
        class_addmethod(g_standin_class, reinterpret_cast<method>(port_method<kAttachIn>), kAttachIn,
                        atomtype_cant, 0);
        class_addmethod(g_standin_class, reinterpret_cast<method>(port_method<kAttachOut>), kAttachOut,
                        atomtype_cant, 0);
        class_addmethod(g_standin_class, reinterpret_cast<method>(port_method<kDetachIn>), kDetachIn,
                        atomtype_cant, 0);
        class_addmethod(g_standin_class, reinterpret_cast<method>(port_method<kDetachOut>), kDetachOut,
                        atomtype_cant, 0);
        class_addmethod(g_standin_class, reinterpret_cast<method>(standin_sendbytes), "sendbytes",
                        atomtype_cant, 0);
        class_register(gensym("nobox"), g_standin_class);
    }
    return static_cast<object *>(object_alloc(g_standin_class));
}

// Each test starts with the driver loaded and no audio driver bound; those that need one call
// bind_standin() themselves.
class MidiTandem : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::path search = ruvtest::scratch_folder("miditandemsearch");
        fs::create_directories(search / "mididrivers");
        fs::copy(fs::path(RUV_BUNDLES_DIR) / "midi_tandem.rvq", search / "mididrivers" / "midi_tandem.rvq",
                 fs::copy_options::recursive);
        // The folder goes on the search path before the MIDI system starts, so the driver can be
        // found then; the check for a driver below would fail otherwise.
        ASSERT_EQ(path_addpath(ruvtest::folder_id(search), 1, 0), 0);
        internals_initclass();
        sysmidi_init();
        ASSERT_TRUE(sysmidi_hasdriver());
        g_calls.clear();
    }
    void TearDown() override
    {
        gensym("__hostsync_driver__")->thing = nullptr;
        if (standin_) object_free(standin_);
    }
    void bind_standin()
    {
        standin_ = new_standin();
        gensym("__hostsync_driver__")->thing = standin_;
    }
    // Sends the MIDI system a port request: the port's name, then the driver that is to own it.
    void manager(const char *selector, const char *name)
    {
        atom a[2];
        atom_setsym(a, gensym(name));
        atom_setsym(a + 1, gensym("midi_tandem"));
        typedmess(sysmidi_getinstance(), gensym(selector), 2, a);
    }

    object *standin_ = nullptr;
};

TEST_F(MidiTandem, NoPortWithoutTheAudioDriver)
{
    ConsoleCapture console;
    manager("createinport", "ReWire 1");
    // Something bound that is no object is no audio driver either.
    static char not_an_object[64];
    gensym("__hostsync_driver__")->thing = not_an_object;
    manager("createoutport", "ReWire 1");
    // Each refused request posts its own message, so the same text is expected twice.
    EXPECT_EQ(console.texts(1), (std::vector<std::string>{kNotFound, kNotFound}));
    EXPECT_EQ(sysmidi_nametoport(gensym("ReWire 1"), 1), nullptr);
    EXPECT_EQ(sysmidi_nametoport(gensym("ReWire 1"), 0), nullptr);
}

TEST_F(MidiTandem, TheMidiSystemStopsItQuietly)
{
    ConsoleCapture console;
    sysmidi_stop();
    EXPECT_EQ(console.texts(), std::vector<std::string>{});
}

TEST_F(MidiTandem, PortsAreHandedToTheAudioDriverAndTakenBack)
{
    bind_standin();
    ConsoleCapture console;
    manager("createinport", "ReWire 1");
    manager("createoutport", "ReWire 1");
    // The second argument picks the direction, 1 for input and 0 for output: one name stands for
    // two separate ports.
    midiportinfo *in = sysmidi_nametoport(gensym("ReWire 1"), 1);
    midiportinfo *out = sysmidi_nametoport(gensym("ReWire 1"), 0);
    ASSERT_TRUE(in && out);
    EXPECT_STREQ(reinterpret_cast<mididriver *>(in->driver)->name->name, "midi_tandem");
    EXPECT_EQ(in->refnum, 1);
    EXPECT_EQ(out->refnum, 0);
    EXPECT_TRUE(in->enabled && out->enabled);
    EXPECT_NE(in->id, out->id);
    EXPECT_EQ(g_calls, (std::vector<Call>{{kAttachIn, in}, {kAttachOut, out}}));

    g_calls.clear();
    manager("deleteinport", "ReWire 1");
    EXPECT_EQ(g_calls, (std::vector<Call>{{kDetachIn, in}}));
    EXPECT_EQ(sysmidi_nametoport(gensym("ReWire 1"), 1), nullptr);
    // With the audio driver gone the port still goes.
    gensym("__hostsync_driver__")->thing = nullptr;
    g_calls.clear();
    manager("deleteoutport", "ReWire 1");
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(sysmidi_nametoport(gensym("ReWire 1"), 0), nullptr);
    EXPECT_EQ(console.texts(1), (std::vector<std::string>{kNotFound}));
}

struct SendCase {
    const char *what;
    std::vector<long> bytes;  // sent one at a time, byte i at time 100 + 10 i
    std::vector<Call> out;    // the port is filled in
};

TEST_F(MidiTandem, BytesReachTheAudioDriverAsWholeChannelMessages)
{
    bind_standin();
    manager("createoutport", "ReWire 2");
    midiportinfo *port = sysmidi_nametoport(gensym("ReWire 2"), 0);
    ASSERT_TRUE(port);
    // A scheduler of the test's own is made current so that the test sets the clock, and with it
    // the stamps on the messages.
    scheduler *s = scheduler_new();
    scheduler *was = scheduler_set(s);
    // All cases go to one port in turn, so what a case leaves behind meets the next. The stray
    // 0x40 and 0x41 follow a finished 0xB0 message and still go nowhere: a status byte is not
    // carried over to later data. In that case 0x80 is the third byte, sent at 100 + 2 × 10, hence
    // the stamp of 120. The last case drops the begun 0x90 and takes the time of 0xE0, again 120.
    const SendCase cases[] = {
        {"a note on, stamped with its status byte's time",
         {0x91, 0x40, 0x7F},
         {{"sendbytes", nullptr, 3, 0x91, 0x40, 0x7F, 100}}},
        {"a program change takes one data byte",
         {0xC2, 0x05},
         {{"sendbytes", nullptr, 2, 0xC2, 0x05, 0, 100}}},
        {"channel pressure takes one data byte",
         {0xD3, 0x22},
         {{"sendbytes", nullptr, 2, 0xD3, 0x22, 0, 100}}},
        {"a clock byte goes nowhere", {0xF8}, {}},
        {"system exclusive goes nowhere", {0xF0, 0x01, 0x02, 0xF7}, {}},
        {"a real-time byte inside a message is left out",
         {0xB0, 0xFE, 0x07, 0x64},
         {{"sendbytes", nullptr, 3, 0xB0, 0x07, 0x64, 100}}},
        {"data with no status before it goes nowhere",
         {0x40, 0x41, 0x80, 0x3C, 0x00},
         {{"sendbytes", nullptr, 3, 0x80, 0x3C, 0x00, 120}}},
        {"a status byte inside a message begins a new one",
         {0x90, 0x3C, 0xE0, 0x00, 0x40},
         {{"sendbytes", nullptr, 3, 0xE0, 0x00, 0x40, 120}}},
    };
    for (const SendCase &c : cases) {
        SCOPED_TRACE(c.what);
        g_calls.clear();
        for (size_t i = 0; i < c.bytes.size(); ++i) {
            // The clock moves before each byte, so a stamp taken at the last byte instead of the
            // first would be 20 too late for a note.
            scheduler_settime(s, 100.0 + 10.0 * double(i));
            sysmidi_sendbytes(port, 1, c.bytes[i], 0, 0);
        }
        std::vector<Call> want = c.out;
        // The table cannot name the port, which exists only once the test runs.
        for (Call &w : want) w.port = port;
        EXPECT_EQ(g_calls, want);
    }
    // Whole messages go at once; system messages and disabled ports not at all.
    g_calls.clear();
    scheduler_settime(s, 300);
    sysmidi_sendbytes(port, 3, 0x92, 0x30, 0x31);
    sysmidi_sendbytes(port, 3, 0xF2, 0x01, 0x02);
    // Disabled, the port is tried both ways, with a whole message and with a single byte.
    port->enabled = 0;
    sysmidi_sendbytes(port, 3, 0x93, 0x30, 0x31);
    sysmidi_sendbytes(port, 1, 0x93, 0, 0);
    port->enabled = 1;
    EXPECT_EQ(g_calls, (std::vector<Call>{{"sendbytes", port, 3, 0x92, 0x30, 0x31, 300}}));
    // The former scheduler is put back before this one is freed, so the current one is never a
    // freed one.
    scheduler_set(was);
    scheduler_free(s);
}

}  // namespace
