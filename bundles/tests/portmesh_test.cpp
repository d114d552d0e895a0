// The system MIDI driver: its byte collector, packet splitting and arrival times, the
// ALSA sequencer's naming and event rules (no sequencer needed), and the driver over a
// JACK server with a peer client playing the other programs.
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bundles/drivers/portmesh/alsa_rules.h"
#include "bundles/drivers/portmesh/collector.h"
#include "bundles/drivers/portmesh/service.h"
#include "console_capture.h"
#include "peer_process.h"
#include "portmesh_jack_world.h"
#include "ruv/atom.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/sysmidi.h"
#include "ruv/systimer.h"
#include "test_files.h"

namespace {

using Bytes = std::vector<unsigned char>;

// ---- the byte collector ------------------------------------------------------------------

struct Sent {
    Bytes bytes;
    double stamp;  // -1 for system-exclusive data, sent at once
    bool operator==(const Sent &) const = default;
};

struct Recorder {
    std::vector<Sent> sent;
    int overflows = 0;
    void packet(const uint8_t *b, long n, double stamp) { sent.push_back({Bytes(b, b + n), stamp}); }
    void sysex(const uint8_t *b, long n) { sent.push_back({Bytes(b, b + n), -1}); }
    void overflow() { ++overflows; }
};

Bytes data_run(size_t n, unsigned char first = 1)
{
    Bytes b;
    for (size_t i = 0; i < n; ++i) b.push_back(static_cast<unsigned char>((first + i) & 0x7F));
    return b;
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes &p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

struct CollectCase {
    const char *what;
    Bytes in;  // byte i is sent at time 10 + i
    std::vector<Sent> out;
};

TEST(PortmeshCollector, AssemblesMessagesFromSingleBytes)
{
    Bytes sysex100 = concat({{0xF0}, data_run(100), {0xF7}});
    Bytes sysex300 = concat({{0xF0}, data_run(300), {0xF7}});
    const CollectCase cases[] = {
        {"note on byte by byte, stamped at its last byte", {0x90, 0x3C, 0x40}, {{{0x90, 0x3C, 0x40}, 12}}},
        {"program change takes one data byte", {0xC5, 0x07}, {{{0xC5, 0x07}, 11}}},
        {"channel pressure takes one data byte", {0xD1, 0x22}, {{{0xD1, 0x22}, 11}}},
        {"running status keeps the whole status byte",
         {0x93, 0x3C, 0x40, 0x3E, 0x41},
         {{{0x93, 0x3C, 0x40}, 12}, {{0x93, 0x3E, 0x41}, 14}}},
        {"system exclusive of 102 bytes goes out at once", sysex100, {{sysex100, -1}}},
        {"a long system exclusive: 256 bytes at once, the rest at the time of its start",
         sysex300,
         {{Bytes(sysex300.begin(), sysex300.begin() + 256), -1},
          {Bytes(sysex300.begin() + 256, sysex300.end()), 10}}},
        {"a note on inside system exclusive ends it",
         {0xF0, 0x01, 0x02, 0x90, 0x3C, 0x40},
         {{{0xF0, 0x01, 0x02, 0xF7}, -1}, {{0x90, 0x3C, 0x40}, 15}}},
        {"a status byte inside a channel message starts over",
         {0x90, 0x3C, 0xB0, 0x07, 0x64},
         {{{0xB0, 0x07, 0x64}, 14}}},
        {"real-time bytes go out alone, even inside a message",
         {0x90, 0xF8, 0x3C, 0x40},
         {{{0xF8}, 11}, {{0x90, 0x3C, 0x40}, 13}}},
        {"song position takes two data bytes", {0xF2, 0x01, 0x02}, {{{0xF2, 0x01, 0x02}, 12}}},
        {"tune request goes out at once", {0xF6}, {{{0xF6}, 10}}},
        {"an end of exclusive alone is dropped", {0xF7, 0xC0, 0x01}, {{{0xC0, 0x01}, 12}}},
        {"a data byte with no status to continue is dropped", {0x3C, 0x40}, {}},
        {"system status clears running status",
         {0x90, 0x3C, 0x40, 0xF1, 0x05, 0x3C},
         {{{0x90, 0x3C, 0x40}, 12}, {{0xF1, 0x05}, 14}}},
    };
    for (const CollectCase &c : cases) {
        SCOPED_TRACE(c.what);
        portmesh::ByteCollector collector;
        Recorder r;
        for (size_t i = 0; i < c.in.size(); ++i) portmesh::collect(collector, c.in[i], 10.0 + i, r);
        EXPECT_EQ(r.sent, c.out);
        EXPECT_EQ(r.overflows, 0);
        // Whatever came before, the collector is ready for the next message.
        Recorder next;
        for (unsigned char b : {0x80, 0x3C, 0x00}) portmesh::collect(collector, b, 99, next);
        EXPECT_EQ(next.sent, (std::vector<Sent>{{{0x80, 0x3C, 0x00}, 99}}));
    }
}

TEST(PortmeshCollector, SplitsReceivedPacketsIntoQueueEntries)
{
    const struct {
        Bytes in;
        std::vector<Bytes> entries;
    } cases[] = {
        {{0x90, 0x3C, 0x40, 0x80, 0x3C, 0x00}, {{0x90, 0x3C, 0x40}, {0x80, 0x3C, 0x00}}},
        {{0xC0, 0x05, 0xD0, 0x10, 0xB0, 0x07, 0x64}, {{0xC0, 0x05}, {0xD0, 0x10}, {0xB0, 0x07, 0x64}}},
        {{0x90, 0x3C}, {{0x90, 0x3C}}},
        {{0x90, 0x3C, 0x40, 0xF8, 0xFA}, {{0x90, 0x3C, 0x40}, {0xF8, 0xFA}}},
        {{0x3C, 0x40, 0x90}, {{0x3C, 0x40, 0x90}}},
        {{0xF0, 0x01, 0xF7}, {{0xF0, 0x01, 0xF7}}},
        {{}, {}},
    };
    for (const auto &c : cases) {
        std::vector<Bytes> got;
        portmesh::split_packet(c.in.data(), static_cast<long>(c.in.size()),
                               [&](const uint8_t *b, long n) { got.emplace_back(b, b + n); });
        EXPECT_EQ(got, c.entries);
    }
}

TEST(PortmeshCollector, ArrivalTimesFollowTheSchedulerClock)
{
    const double host = 50000, sched = 700;
    EXPECT_DOUBLE_EQ(portmesh::arrival_time(host + 5000, host, sched), sched);
    EXPECT_DOUBLE_EQ(portmesh::arrival_time(host + 200, host, sched), sched + 200);
    EXPECT_DOUBLE_EQ(portmesh::arrival_time(host - 30, host, sched), sched - 30);
    EXPECT_DOUBLE_EQ(portmesh::arrival_time(host - 2000, host, sched), sched);
}

// ---- the ALSA sequencer's rules --------------------------------------------------------------

TEST(PortmeshAlsaRules, NamesIdsAndWhichPortsCount)
{
    using namespace portmesh::alsa;
    EXPECT_EQ(display_name("Midi Through", "Midi Through Port-0"), "Midi Through Port-0");
    EXPECT_EQ(display_name("USB Keystation", "MIDI 1"), "USB Keystation MIDI 1");
    EXPECT_EQ(display_name("", "lonely"), "lonely");
    EXPECT_EQ(unique_id(20, 3), 20 * 256 + 3);
    EXPECT_TRUE(is_physical(SND_SEQ_PORT_TYPE_HARDWARE | SND_SEQ_PORT_TYPE_MIDI_GENERIC));
    EXPECT_FALSE(is_physical(SND_SEQ_PORT_TYPE_APPLICATION | SND_SEQ_PORT_TYPE_MIDI_GENERIC));

    const unsigned rd = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
    const unsigned wr = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
    const struct {
        int client;
        unsigned caps;
        bool source, destination;
    } cases[] = {
        {20, rd, true, false},
        {20, wr, false, true},
        {20, rd | wr, true, true},
        {20, SND_SEQ_PORT_CAP_READ, false, false},  // not subscribable
        {20, rd | wr | SND_SEQ_PORT_CAP_NO_EXPORT, false, false},
        {0, rd | wr, false, false},   // the system client
        {128, rd | wr, false, false}  // Ruv's own
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.client);
        EXPECT_EQ(is_endpoint(c.client, 128, c.caps, true), c.source);
        EXPECT_EQ(is_endpoint(c.client, 128, c.caps, false), c.destination);
    }
}

TEST(PortmeshAlsaRules, EventsBecomeWholeMessages)
{
    snd_midi_event_t *coder = nullptr;
    ASSERT_EQ(snd_midi_event_new(256, &coder), 0);
    snd_midi_event_no_status(coder, 1);
    const Bytes messages[] = {
        {0x90, 0x3C, 0x40}, {0x90, 0x3E, 0x41}, {0xC3, 0x05}, {0xE0, 0x00, 0x40}, {0xF8}};
    for (const Bytes &m : messages) {
        snd_seq_event_t ev;
        snd_seq_ev_clear(&ev);
        snd_midi_event_reset_encode(coder);
        ASSERT_EQ(snd_midi_event_encode(coder, m.data(), static_cast<long>(m.size()), &ev),
                  static_cast<long>(m.size()));
        unsigned char out[16];
        long n = portmesh::alsa::event_bytes(coder, &ev, out, sizeof out);
        EXPECT_EQ(Bytes(out, out + n), m);  // never shortened by running status
    }
    Bytes sysex = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    snd_seq_event_t ev;
    snd_seq_ev_clear(&ev);
    snd_seq_ev_set_sysex(&ev, static_cast<unsigned>(sysex.size()), sysex.data());
    unsigned char out[16];
    long n = portmesh::alsa::event_bytes(coder, &ev, out, sizeof out);
    EXPECT_EQ(Bytes(out, out + n), sysex);
    snd_seq_ev_clear(&ev);
    ev.type = SND_SEQ_EVENT_PORT_START;
    EXPECT_EQ(portmesh::alsa::event_bytes(coder, &ev, out, sizeof out), 0);
    snd_midi_event_free(coder);
}

// ---- the driver over JACK -----------------------------------------------------------------

object *portmesh_driver()
{
    midiportinfo *p = jackworld::port(jackworld::own("to", 1).c_str(), true);
    return p ? p->driver : nullptr;
}

TEST(PortmeshJack, OwnEndpointsAndPeerPortsFollowPlugging)
{
    ASSERT_TRUE(jackworld::ready());
    for (const std::string &name : {jackworld::own("to", 1), jackworld::own("to", 2)}) {
        midiportinfo *p = jackworld::port(name.c_str(), true);
        ASSERT_NE(p, nullptr) << name;
        EXPECT_EQ(p->data2, 1);
        EXPECT_EQ(p->id, 0);
    }
    for (const std::string &name : {jackworld::own("from", 1), jackworld::own("from", 2)}) {
        midiportinfo *p = jackworld::port(name.c_str(), false);
        ASSERT_NE(p, nullptr) << name;
        EXPECT_EQ(p->data2, 1);
    }
    jackworld::Peer peer("plugpeer");
    jack_port_t *own =
        jack_port_by_name(peer.client(), (jackworld::app_name() + ":" + jackworld::own("to", 1)).c_str());
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(jack_port_flags(own) & JackPortIsInput);

    std::string keys = peer.add_midi("keys", true), synth = peer.add_midi("synth", false);
    ASSERT_TRUE(jackworld::pump_until(
        [&] { return jackworld::port(keys.c_str(), true) && jackworld::port(synth.c_str(), false); }));
    midiportinfo *in = jackworld::port(keys.c_str(), true), *out = jackworld::port(synth.c_str(), false);
    EXPECT_EQ(in->data2, 2 | 4);  // connected, no device
    EXPECT_EQ(out->data2, 4);
    jack_port_t *keys_port = jack_port_by_name(peer.client(), keys.c_str());
    EXPECT_EQ(in->id, static_cast<int64_t>(jack_port_uuid(keys_port)));
    // Ruv's own input port for this source (the peer learns of connections a moment
    // after they are made), and nothing of Ruv's mirrored.
    EXPECT_TRUE(jackworld::pump_until([&] { return jack_port_connected(keys_port) == 1; }, 3000));
    EXPECT_EQ(jackworld::port((jackworld::app_name() + ":" + jackworld::own("to", 1)).c_str(), false),
              nullptr);

    peer.remove_port("keys");
    ASSERT_TRUE(jackworld::pump_until([&] { return in->deletemark == 1; }));
    EXPECT_EQ(out->deletemark, 0);
    EXPECT_EQ(jackworld::port(keys.c_str(), true), in) << "kept, marked, for the device's return";

    peer.add_midi("keys", true);
    ASSERT_TRUE(jackworld::pump_until([&] { return in->deletemark == 0; }));
    EXPECT_EQ(jackworld::port(keys.c_str(), true), in);  // the same record, revived
    jack_port_t *back = jack_port_by_name(peer.client(), keys.c_str());
    EXPECT_TRUE(jackworld::pump_until([&] { return jack_port_connected(back) == 1; }, 3000));
}

// What the scheduler's poll hands the MIDI input layer while a test listens.
struct Dispatched {
    midiportinfo *port;
    Bytes bytes;
    double time;
};
std::vector<Dispatched> g_dispatched;

void listen_dispatch(midiportinfo *port, unsigned char *data, long length, struct _scheduler *, double time)
{
    g_dispatched.push_back({port, Bytes(data, data + length), time});
}

std::vector<Dispatched> take_packets(midiportinfo *port, size_t want, int ms)
{
    std::vector<Dispatched> got;
    jackworld::pump_until(
        [&] {
            for (const Dispatched &d : g_dispatched)
                if (d.port == port && d.bytes != Bytes{0xFE}) got.push_back(d);
            g_dispatched.clear();
            return got.size() >= want;
        },
        ms);
    return got;
}

struct Listening {
    sysmidi_inputfn before = sysmidi_getinputdispatch();
    Listening() { sysmidi_setinputdispatch(listen_dispatch); }
    ~Listening()
    {
        sysmidi_setinputdispatch(before);
        g_dispatched.clear();
    }
};

// A new connection carries events from the first period the server's graph has it
// in: until then the peer's active sensing is what waits for it.
bool link_is_live(jackworld::Peer &peer, const std::string &shortname, midiportinfo *port)
{
    return jackworld::pump_until(
        [&] {
            bool seen = false;
            for (const Dispatched &d : g_dispatched) seen = seen || d.port == port;
            g_dispatched.clear();
            if (!seen) peer.send(shortname, {0xFE});
            return seen;
        },
        5000);
}

bool link_is_live(jackworld::Peer &peer, midiportinfo *port)
{
    bool live = jackworld::pump_until(
        [&] {
            if (!peer.received().empty()) return true;
            sysmidi_sendbytes(port, 1, 0xFE, 0, 0);
            return false;
        },
        5000);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    peer.clear();
    return live;
}

// A source "out" of the peer, mirrored by the driver and carrying events (while a test
// listens); null, with a test failure, when it does not come.
midiportinfo *live_source(jackworld::Peer &peer)
{
    const std::string out = peer.add_midi("out", true);
    if (!jackworld::pump_until([&] { return jackworld::port(out.c_str(), true) != nullptr; })) {
        ADD_FAILURE() << out << " is not mirrored";
        return nullptr;
    }
    midiportinfo *port = jackworld::port(out.c_str(), true);
    if (!link_is_live(peer, "out", port)) {
        ADD_FAILURE() << out << " carries no events";
        return nullptr;
    }
    return port;
}

TEST(PortmeshJack, ReceivedEventsAreSplitAndTimed)
{
    ASSERT_TRUE(jackworld::ready());
    jackworld::Peer peer("recvpeer");
    Listening listening;
    midiportinfo *port = live_source(peer);
    ASSERT_NE(port, nullptr);

    peer.send("out", {0x90, 0x3C, 0x40, 0x80, 0x3C, 0x00});
    auto got = take_packets(port, 2, 3000);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].bytes, (Bytes{0x90, 0x3C, 0x40}));
    EXPECT_EQ(got[1].bytes, (Bytes{0x80, 0x3C, 0x00}));
    EXPECT_EQ(got[0].time, got[1].time);
    // Stamped with its frame's time, the one the server gives the frame it went out on,
    // on the scheduler's clock (a period that began late on a busy machine keeps the
    // time the server meant it to have).
    const double host_now = portmesh::host_now_ms();
    const double server_ahead_ms = static_cast<double>(jack_get_time()) / 1000 - host_now;
    const double scheduler_ahead_ms = systimer_gettime() - host_now;
    const double frame_ms =
        static_cast<double>(peer.last_sent_usecs()) / 1000 - server_ahead_ms + scheduler_ahead_ms;
    EXPECT_NEAR(got[0].time, frame_ms, 1);

    // A disabled port's events go nowhere.
    sysmidi_doportenable(port, 0);
    peer.send("out", {0xB0, 0x07, 0x64});
    EXPECT_TRUE(take_packets(port, 1, 200).empty());
    sysmidi_doportenable(port, 1);
}

// Holds the driver's reader thread in the MIDI system while a test wants it held.
std::atomic<bool> g_hold_reader{false};

long hold_reader(midiportinfo *)
{
    while (g_hold_reader.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 1;
}

// While the driver's reader is held, the process callback's queue of received events
// fills and drops the rest; the drops are counted by port and reported once with the
// MIDI system's own: what arrives and what is reported add up to what was played.
TEST(PortmeshJack, EventsDroppedOnAFullQueueAreReportedWithTheirPort)
{
    ASSERT_TRUE(jackworld::ready());
    jackworld::Peer peer("floodpeer");
    Listening listening;
    midiportinfo *port = live_source(peer);
    ASSERT_NE(port, nullptr);
    const std::string out = port->name->name;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    jackworld::pump_until([] { return false; }, 50);
    g_dispatched.clear();

    ConsoleCapture console;
    g_hold_reader.store(true);
    sysmidi_setportfilter(hold_reader);
    // More than the queue holds, a few hundred a period (a period's buffer holds them).
    constexpr int kBatches = 30, kPerBatch = 200;
    for (int b = 0; b < kBatches; ++b) {
        for (int i = 0; i < kPerBatch; ++i)
            peer.send("out", {0x90, 60, static_cast<unsigned char>(1 + i % 100)});
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    g_hold_reader.store(false);
    const std::string prefix = "midi: input from " + out + ": ";
    long arrived = 0, dropped = -1;
    jackworld::pump_until(
        [&] {
            for (const Dispatched &d : g_dispatched) arrived += d.port == port && d.bytes[0] == 0x90;
            g_dispatched.clear();
            for (const std::string &line : console.texts(1))
                if (line.rfind(prefix, 0) == 0) dropped = std::atol(line.c_str() + prefix.size());
            return dropped >= 0 && arrived + dropped >= kBatches * kPerBatch;
        },
        5000);
    sysmidi_setportfilter(nullptr);
    EXPECT_GT(dropped, 0) << arrived << " arrived";
    EXPECT_EQ(arrived + dropped, kBatches * kPerBatch) << peer.xruns() << " periods late";
    EXPECT_EQ(console.texts(1), std::vector<std::string>{prefix + std::to_string(dropped) +
                                                         " messages dropped, the queue was full"});
}

TEST(PortmeshJack, SentBytesReachTheDestinationWhole)
{
    ASSERT_TRUE(jackworld::ready());
    jackworld::Peer peer("sendpeer");
    std::string in = peer.add_midi("in", false);
    ASSERT_TRUE(jackworld::pump_until([&] { return jackworld::port(in.c_str(), false) != nullptr; }));
    midiportinfo *port = jackworld::port(in.c_str(), false);
    ASSERT_TRUE(link_is_live(peer, port));

    Bytes sysex100 = concat({{0xF0}, data_run(100), {0xF7}});
    const struct {
        const char *what;
        std::vector<std::vector<long>> sends;  // each: count, b1, b2, b3
        std::vector<Bytes> events;
    } cases[] = {
        {"a whole message", {{3, 0x90, 0x3C, 0x40}}, {{0x90, 0x3C, 0x40}}},
        {"a note byte by byte", {{1, 0x91, 0, 0}, {1, 0x3C, 0, 0}, {1, 0x40, 0, 0}}, {{0x91, 0x3C, 0x40}}},
        {"a program change byte by byte", {{1, 0xC5, 0, 0}, {1, 0x07, 0, 0}}, {{0xC5, 0x07}}},
        {"clock alone", {{1, 0xF8, 0, 0}}, {{0xF8}}},
        {"system exclusive byte by byte", {}, {sysex100}},
    };
    // What reached the peer but the active sensing that proved the link live: the last
    // of those may come in a period after the peer's list was cleared.
    auto heard = [&] {
        std::vector<jackworld::Received> got;
        for (const auto &r : peer.received())
            if (r.bytes != Bytes{0xFE}) got.push_back(r);
        return got;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        peer.clear();
        const int xruns = peer.xruns();
        if (c.sends.empty())
            for (unsigned char b : sysex100) sysmidi_sendbytes(port, 1, b, 0, 0);
        for (const auto &s : c.sends) sysmidi_sendbytes(port, s[0], s[1], s[2], s[3]);
        ASSERT_TRUE(jackworld::pump_until([&] { return heard().size() >= c.events.size(); }, 3000))
            << peer.xruns() - xruns << " periods late on the server meanwhile";
        // Anything more would come within a few periods.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        std::vector<Bytes> got;
        for (const auto &r : heard()) got.push_back(r.bytes);
        EXPECT_EQ(got, c.events);
    }

    // A stamped send lands on its time's frame: in the period its time falls in, as far
    // from the period's start as the time is. On a busy machine the server begins a
    // period late (it waits for every client), and a time that fell before a period
    // began goes at that period's first frame.
    peer.clear();
    object *driver = port->driver;
    method stamped = zgetfn(driver, gensym("sendstampedbytes"));
    ASSERT_NE(stamped, nullptr);
    jack_time_t server_now = 0;
    const double now = portmesh::host_now_ms_beside([] { return jack_get_time(); }, server_now),
                 when = now + 60;
    const double server_clock_ahead_us = static_cast<double>(server_now) - now * 1000;
    reinterpret_cast<long (*)(object *, midiportinfo *, long, long, long, long, double)>(stamped)(
        driver, port, 3, 0x92, 0x40, 0x50, when);
    ASSERT_TRUE(jackworld::pump_until([&] { return !heard().empty(); }, 3000));
    const jackworld::Received r = heard()[0];
    const double frames_in =
        (when * 1000 + server_clock_ahead_us - static_cast<double>(r.period_usecs)) * 48 / 1000;
    EXPECT_LT(frames_in, 256 + 2) << "held until the period of its time";
    EXPECT_NEAR(static_cast<double>(r.frame - r.period_frame), std::max(0.0, frames_in), 2);

    // Bytes for a disabled port go nowhere.
    peer.clear();
    sysmidi_doportenable(port, 0);
    sysmidi_sendbytes(port, 3, 0x90, 0x3C, 0x40);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(peer.received().empty());
    sysmidi_doportenable(port, 1);
}

TEST(PortmeshJack, PortsOnRequestAndRefusals)
{
    ASSERT_TRUE(jackworld::ready());
    object *driver = portmesh_driver();
    ASSERT_NE(driver, nullptr);
    object *manager = sysmidi_getinstance();
    ConsoleCapture console;

    atom a[3];
    atom_setsym(a, gensym("made out"));
    atom_setsym(a + 1, gensym("portmesh"));
    atom_setlong(a + 2, 12345);
    typedmess(manager, gensym("createoutport"), 3, a);
    midiportinfo *made = jackworld::port("made out", false);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->id, 12345);
    EXPECT_EQ(made->data2, 1);
    jackworld::Peer peer("askpeer");
    const std::string made_name = jackworld::app_name() + ":made out";
    EXPECT_NE(jack_port_by_name(peer.client(), made_name.c_str()), nullptr);
    typedmess(manager, gensym("deleteoutport"), 1, a);
    EXPECT_EQ(jackworld::port("made out", false), nullptr);
    // The port is gone from the server, so that its name can be had again.
    EXPECT_EQ(jack_port_by_name(peer.client(), made_name.c_str()), nullptr);
    typedmess(manager, gensym("createinport"), 2, a);
    EXPECT_NE(jackworld::port("made out", true), nullptr);
    jack_port_t *again = jack_port_by_name(peer.client(), made_name.c_str());
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(jack_port_flags(again) & JackPortIsInput);
    typedmess(manager, gensym("deleteinport"), 2, a);
    EXPECT_EQ(jack_port_by_name(peer.client(), made_name.c_str()), nullptr);

    std::string keys = peer.add_midi("pads", true);
    ASSERT_TRUE(jackworld::pump_until([&] { return jackworld::port(keys.c_str(), true) != nullptr; }));
    atom_setsym(a, gensym(keys.c_str()));
    typedmess(manager, gensym("deleteinport"), 1, a);
    EXPECT_NE(jackworld::port(keys.c_str(), true), nullptr);

    atom_setlong(a, 3);
    typedmess(driver, gensym("createinport"), 1, a);
    typedmess(driver, gensym("setupdialog"), 0, nullptr);
    EXPECT_EQ(console.texts(1), (std::vector<std::string>{
                                    "sysmidi: deleteinport: port " + keys + " cannot be deleted",
                                    "portmesh: createinport: missing arguments",
                                    "portmesh: Could not find Audio MIDI Setup",
                                }));
}

}  // namespace

// ---- with neither service ----------------------------------------------------------------

namespace {

// A program of its own: no ALSA sequencer here, and a JACK server name nobody serves.
RUV_TEST_PEER(portmesh_without_services)
{
    setenv("JACK_DEFAULT_SERVER", ("ruvtest-nobody-" + std::to_string(getpid())).c_str(), 1);
    std::filesystem::path search = ruvtest::scratch_folder("portmeshalone");
    std::filesystem::create_directories(search / "mididrivers");
    std::filesystem::copy(std::filesystem::path(RUV_BUNDLES_DIR) / "portmesh.rvq",
                          search / "mididrivers" / "portmesh.rvq", std::filesystem::copy_options::recursive);
    if (path_addpath(ruvtest::folder_id(search), 1, 0) != 0) return 2;
    ConsoleCapture console;
    internals_initclass();
    sysmidi_init();
    const std::vector<std::string> errors = console.texts(1);
    if (errors.empty() || errors[0] != "portmesh: couldn't become a client") return 3;
    if (errors.size() < 2 || errors[1].find("/dev/snd/seq does not open") == std::string::npos) return 4;
    // The driver stays, with no ports.
    if (!sysmidi_hasdriver() || sysmidi_nametoport(gensym("to Ruv 1"), 1)) return 5;
    return 0;
}

TEST(PortmeshAlone, SaysItCouldNotBecomeAClient)
{
    if (std::filesystem::exists("/dev/snd/seq")) GTEST_SKIP() << "this machine has an ALSA sequencer";
    ruvtest::PeerProcess peer("portmesh_without_services", {});
    EXPECT_EQ(peer.wait(), 0);
}

}  // namespace
