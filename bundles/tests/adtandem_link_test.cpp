// The tandem audio driver linked with the stand-in mixer in a child process: each mixer
// block runs the engine and carries its audio, the transport messages become requests
// to the mixer, the mixer's transport reaches the program's transports as notices, and
// MIDI passes both ways through the ports of the tandem MIDI driver.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "adtandem_world.h"
#include "media/midi/direct_call.h"
#include "portmesh_jack_world.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/itm.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmidi.h"
#include "test_files.h"

using adtandemtest::world;
using drivertest::record;

namespace {

constexpr long kRate = 48000;
constexpr long kFrames = 64;

// An event as the mixer reports it: its type and fields.
std::string text(const std::vector<long> &event)
{
    std::string t;
    for (long v : event) t += (t.empty() ? "" : " ") + std::to_string(v);
    return t;
}

class AdTandemLinked : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(world().root.empty());
        adtandemtest::install_rewire();
        ruvtest::write_file(world().drivers / "gub_rewire.config",
                            "name=\"" + world().name + "\"\nchannels=2\n");
        d_ = adtandemtest::make_driver();
        ASSERT_TRUE(d_);
        d_->process = drivertest::record_process;
        record().calls = 0;
        record().flagged = 0;
        record().level = 0.25;
        long vs = kFrames;
        ruv::direct_call_void(d_, gensym("setvs"), &vs);
        // The engine's signal chain uses both outputs.
        d_->outused[0] = d_->outused[1] = 1;
        drivertest::set_dspstate(true);
        ASSERT_TRUE(mixer_.started());
        ASSERT_TRUE(adtandemtest::link(mixer_, kRate, kFrames)) << "the driver did not link with the mixer";
        drivertest::engine_log();
    }
    void TearDown() override
    {
        adtandemtest::close_mixer(mixer_);
        drivertest::set_dspstate(false);
        if (d_) object_free(d_);
    }
    // The engine's start or stop, which waits for the server's next blocks, while the
    // mixer goes on asking for them.
    void engine_call(const char *selector)
    {
        std::atomic<bool> done{false};
        std::thread engine([&] {
            ruv::direct_call_void(d_, gensym(selector));
            done = true;
        });
        while (!done) mixer_.ask("blocks 2 64");
        engine.join();
    }
    void start_audio() { engine_call("start"); }
    tandemtest::Block block() { return mixer_.block(kFrames); }
    // The events of a few blocks, enough for a request to be made and seen through.
    std::vector<std::string> events_of_blocks(int n = 3)
    {
        std::vector<std::string> all;
        for (int i = 0; i < n; ++i)
            for (const std::vector<long> &e : block().events) all.push_back(text(e));
        return all;
    }
    void send(const char *selector, std::vector<double> values, std::vector<bool> whole = {})
    {
        std::vector<atom> atoms(values.size());
        for (size_t i = 0; i < values.size(); ++i)
            if (i < whole.size() && whole[i])
                atom_setlong(&atoms[i], long(values[i]));
            else
                atom_setfloat(&atoms[i], values[i]);
        typedmess(d_, gensym(selector), long(atoms.size()), atoms.data());
    }

    tandemtest::Mixer mixer_{adtandemtest::device()};
    _adobj *d_ = nullptr;
};

TEST_F(AdTandemLinked, EachBlockRunsTheEngineAndCarriesItsAudio)
{
    // The driver takes the mixer's rate.
    long rate = 44100;
    ruv::direct_call_void(d_, gensym("setsr"), &rate);
    EXPECT_EQ(rate, kRate);
    EXPECT_EQ(d_->sr, double(kRate));
    long rates[4] = {}, count = 0;
    ruv::direct_call_void(d_, gensym("srchoices"), rates, &count);
    EXPECT_EQ(std::vector<long>(rates, rates + count), std::vector<long>{kRate});
    // The engine's reset adopts it too.
    drivertest::engine_log();
    ruv::direct_call_void(d_, gensym("reset"));
    EXPECT_EQ(drivertest::engine_log(), "prefsr 48000\n");

    start_audio();
    EXPECT_TRUE(drivertest::engine_log().find("stop") == std::string::npos);
    long before = record().calls;
    tandemtest::Block b = block();
    EXPECT_EQ(b.served, 3u);
    EXPECT_EQ(b.channels[0], std::vector<float>(kFrames, 0.25f));
    EXPECT_EQ(b.channels[1], std::vector<float>(kFrames, 0.25f));
    EXPECT_EQ(record().calls, before + 1);
    EXPECT_EQ(record().frames, kFrames);
    EXPECT_EQ(record().flagged, record().calls);

    // With the engine's processing off no block runs it, and the mixer gets silence.
    drivertest::set_dspstate(false);
    before = record().calls;
    b = block();
    EXPECT_EQ(record().calls, before);
    EXPECT_EQ(b.channels[0], std::vector<float>(kFrames, 0.0f));

    // Stopped, the engine is not run either.
    drivertest::set_dspstate(true);
    engine_call("stop");
    before = record().calls;
    block();
    EXPECT_EQ(record().calls, before);
}

struct RequestCase {
    const char *selector;
    std::vector<double> values;
    std::vector<bool> whole;  // the atoms that are integers
    std::vector<std::string> events;
};

TEST_F(AdTandemLinked, TransportMessagesBecomeRequestsToTheMixer)
{
    long rate = 0;
    ruv::direct_call_void(d_, gensym("setsr"), &rate);
    start_audio();
    events_of_blocks();  // what the link said when it came up
    const RequestCase cases[] = {
        {"bpm", {120}, {}, {"13 120000"}},
        // 24,000 samples a quarter note at 48 kHz.
        {"tempo", {24000}, {}, {"13 120000"}},
        // No length, no tempo.
        {"tempo", {0}, {}, {}},
        {"signature", {3, 4}, {true, true}, {"12 3 4"}},
        {"loop", {0, 4, 1}, {false, false, true}, {"14 1 0 61440"}},
        {"reposition", {1.5}, {}, {"11 23040"}},
        {"transport", {1}, {true}, {"15"}},
        {"transport", {0}, {true}, {"16"}},
    };
    for (const RequestCase &c : cases) {
        SCOPED_TRACE(c.selector);
        send(c.selector, c.values, c.whole);
        EXPECT_EQ(events_of_blocks(), c.events);
    }
}

// What the clock source tells its transports, as a client of its own sees it.
struct Notice {
    long flags;
    double tempo, oldticks, newticks;
    long state, numerator, denominator;
    bool operator==(const Notice &) const = default;
};

void PrintTo(const Notice &n, std::ostream *os)
{
    *os << "flags " << n.flags << " tempo " << n.tempo << " ticks " << n.oldticks << "->" << n.newticks
        << " state " << n.state << " " << n.numerator << "/" << n.denominator;
}

std::mutex g_notices_lock;
std::vector<Notice> g_notices;

struct Listener {
    object ob;
};

void listener_notify(Listener *, symbol *, symbol *msg, void *, void *data)
{
    if (msg != gensym("notifymult") || !data) return;
    auto *m = static_cast<itm_notifymult *>(data);
    Notice n{m->flags, m->tempo, m->oldticks, m->newticks, m->state, 0, 0};
    if (m->timesignature) {
        n.numerator = m->timesignature->numerator;
        n.denominator = m->timesignature->denominator;
    }
    std::lock_guard lock(g_notices_lock);
    g_notices.push_back(n);
}

std::vector<Notice> take_notices()
{
    std::lock_guard lock(g_notices_lock);
    std::vector<Notice> all;
    all.swap(g_notices);
    return all;
}

TEST_F(AdTandemLinked, TheMixersTransportReachesTheProgramsTransports)
{
    ruvclass *c = class_new("tandem_listener", nullptr, nullptr, long(sizeof(Listener)), nullptr, 0, 0);
    class_addmethod(c, reinterpret_cast<method>(listener_notify), "notify", atomtype_cant, 0);
    class_register(gensym("nobox"), c);
    auto *listener = static_cast<object *>(object_alloc(c));
    clocksource *source = itm_clocksource_getnamed(gensym("rewire"), 0);
    ASSERT_TRUE(source);
    object_attach_byptr(listener, source);
    itm *transport = itm_new(gensym("tandemfollower"), nullptr, gensym("rewire"));

    long rate = 0;
    ruv::direct_call_void(d_, gensym("setsr"), &rate);
    start_audio();
    block();
    // The first block after the start told everything: 120 quarter notes a minute, 4/4.
    std::vector<Notice> first = take_notices();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.front(), (Notice{1 | 2 | 8, 120, 0, 0, 0, 4, 4}));
    block();
    EXPECT_TRUE(take_notices().empty());

    // A tempo and a signature in one block: one notice with both.
    mixer_.ask("tempo 90000");
    mixer_.ask("signature 3 4");
    block();
    EXPECT_EQ(take_notices(), (std::vector<Notice>{{1 | 8, 90, 0, 0, 0, 3, 4}}));
    mixer_.ask("play 1");
    mixer_.ask("position 122880");
    block();
    EXPECT_EQ(take_notices(), (std::vector<Notice>{{2, 0, 0, 0, 1, 0, 0}}));
    // Going back is a jump.
    mixer_.ask("position 30720");
    block();
    EXPECT_EQ(take_notices(), (std::vector<Notice>{{4, 0, 3840, 960, 0, 0, 0}}));
    EXPECT_EQ(itm_getstate(transport), 1);
    EXPECT_DOUBLE_EQ(itm_gettempo(transport), 90);

    object_detach_byptr(listener, source);
    object_free(listener);
    itm_dereference(transport);
}

// ---- MIDI through the tandem MIDI driver ------------------------------------------------

struct Packet {
    std::string port;
    std::vector<unsigned char> bytes;
    bool operator==(const Packet &) const = default;
};

void PrintTo(const Packet &p, std::ostream *os)
{
    *os << p.port << ":" << std::hex;
    for (unsigned char b : p.bytes) *os << " " << int(b);
    *os << std::dec;
}

std::vector<Packet> g_packets;

void watch_dispatch(midiportinfo *port, unsigned char *data, long length, struct _scheduler *, double)
{
    g_packets.push_back({port->name->name, std::vector<unsigned char>(data, data + length)});
}

TEST_F(AdTandemLinked, MidiPassesBothWaysThroughTheTandemPorts)
{
    atom a;
    atom_setlong(&a, 19);
    typedmess(d_, gensym("nummidiports"), 1, &a);
    ASSERT_TRUE(sysmidi_nametoport(gensym("ReWire 19"), 1));
    sysmidi_inputfn before = sysmidi_getinputdispatch();
    sysmidi_setinputdispatch(watch_dispatch);
    g_packets.clear();
    events_of_blocks();

    // From the mixer: the slot is bus × 16 + channel; a slot without a port and system
    // bytes go nowhere.
    mixer_.ask("midi 1 2 144 60 100 0");
    mixer_.ask("midi 0 0 192 5 0 0");
    mixer_.ask("midi 3 0 144 61 100 0");
    mixer_.ask("midi 0 1 248 0 0 0");
    block();
    const std::vector<Packet> want = {{"ReWire 19", {0x90, 60, 100}}, {"ReWire 1", {0xC0, 5}}};
    EXPECT_TRUE(jackworld::pump_until([&] { return g_packets.size() >= want.size(); }));
    jackworld::pump_until([] { return false; }, 50);
    EXPECT_EQ(g_packets, want);
    sysmidi_setinputdispatch(before);

    // To the mixer, one byte at a time: one message on the port's slot.
    midiportinfo *out = sysmidi_nametoport(gensym("ReWire 2"), 0);
    ASSERT_TRUE(out);
    for (long b : {0x91, 0x40, 0x7F}) sysmidi_sendbytes(out, 1, b, 0, 0);
    sysmidi_sendbytes(out, 1, 0xF8, 0, 0);
    EXPECT_EQ(events_of_blocks(1), (std::vector<std::string>{"10 0 0 1 144 64 127"}));
    out->enabled = 0;
    sysmidi_sendbytes(out, 3, 0x92, 0x30, 0x31);
    out->enabled = 1;
    EXPECT_TRUE(events_of_blocks(1).empty());
}

TEST_F(AdTandemLinked, AMixerThatGoesAwayStopsTheEngine)
{
    start_audio();
    block();
    adtandemtest::close_mixer(mixer_);
    EXPECT_TRUE(jackworld::pump_until(
        [] { return drivertest::engine_log().find("stop") != std::string::npos; }, 5000));
}

}  // namespace
