// The ReWire device bundle and the link server of the audio driver, end to end: the
// stand-in mixer runs in a child process with a copy of GubReWireDevice and its own
// configuration, the server runs in the test with a driver whose process function
// writes a known ramp; blocks, audio, events, transport requests, sample-rate changes
// and reconnection go across the link.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <thread>
#include <vector>

#include "audio_driver_world.h"
#include "bundles/drivers/ad_tandem/gubconnector.h"
#include "platform/rewire/ruvrewire.h"
#include "rewire_mixer_client.h"
#include "ruv/class.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/qelem.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "ruv/systimer.h"
#include "tandemlink_support.h"

namespace fs = std::filesystem;
using tandemtest::Block;
using tandemtest::link_name;
using tandemtest::Mixer;

namespace {

// ---- the driver side in the test -----------------------------------------------------------------

struct TestDriver {
    // The only member, so the object allocated from the class and the record handed to the server
    // share one address.
    _adobj d;
};

// The class is registered on the first call and reused by later tests, since registration belongs
// to the whole process and not to one fixture.
ruvclass *driver_class()
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("tandemtest_driver", nullptr, nullptr, sizeof(TestDriver), nullptr, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// What the test's engine does for each block: output channel ch gets
// (ch + 1) × 100000 + the running frame number; at one chosen call it also sends a
// note through a port.
struct Program {
    // Atomic because the driver side processes on another thread while the test's thread waits for
    // the mixer's answer and then reads the count.
    std::atomic<long> calls{0};
    std::atomic<bool> off{false};
    // Calls are counted from 0, so -1 matches none and no note is sent.
    long sendatcall = -1;
    midiportinfo *port = nullptr;
    _gubconnector *link = nullptr;
};
Program g_program;

// The values are whole numbers well below 2^24, which a float holds exactly, so tests can compare
// with ==. ramp(1, 63) is 200063. Channels stay distinct only for frames below 100000: ramp(0,
// 100000) equals ramp(1, 0).
float ramp(int ch, long frame)
{
    return float((ch + 1) * 100000 + frame);
}

long program_process(_adobj *d)
{
    if (g_program.off) return -1;
    // fetch_add returns the count before this call, so the first vector is number 0 and starts at
    // frame 0.
    long call = g_program.calls.fetch_add(1);
    // Channels without a buffer are skipped. The frame number comes from the call count alone:
    // call 2 with vectors of 256 starts at frame 512.
    for (int64_t ch = 0; ch < d->numoutputs; ++ch)
        if (d->outbufs[ch])
            for (int64_t i = 0; i < d->vs; ++i) d->outbufs[ch][i] = ramp(int(ch), call * d->vs + i);
    if (call == g_program.sendatcall)
        LINK(gubconnector_sendbytes)(g_program.link, g_program.port, 3, 0x92, 60, 100, 0);
    return 0;
}

// Packets the MIDI system's input dispatch receives.
struct Packet {
    midiportinfo *port;
    std::vector<unsigned char> bytes;
};
std::vector<Packet> g_packets;

// Copies the bytes, so a recorded packet does not depend on the sender's buffer after the return.
void listen_dispatch(midiportinfo *port, unsigned char *data, long length, struct _scheduler *, double)
{
    g_packets.push_back({port, std::vector<unsigned char>(data, data + length)});
}

// Runs the main thread's queue and the scheduler's due calls.
void pump()
{
    sched_dequeue();
    // The scheduler's time is moved to the present before polling; otherwise calls that have come
    // due since the last pump would be judged against an old time.
    systimer_setcurrenttime(systimer_gettime());
    sched_poll(1);
}

// Holds one server, one driver and one mixer child per test. The usual order is mixer, server,
// then blocks until both are linked, then audio. Linking, starting and stopping all progress only
// while the mixer keeps asking for blocks, which is why the helpers below keep driving it.
class ReWireDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(audioengine_load(), 0);
        ASSERT_TRUE(tandemtest::driver_bundle()) << dlerror();
        // The log is read and dropped, so entries from before this test cannot satisfy a later
        // search.
        drivertest::engine_log();
        g_program.calls = 0;
        g_program.off = false;
        g_program.sendatcall = -1;
        g_program.port = nullptr;
        name_ = link_name(::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Both sides must use this same name: the device reads it from its configuration file and
        // the server gets it in open_server. Names that differ only after 60 characters would
        // become equal.
        name_ = name_.substr(0, 60);
    }
    // The order matters: the mixer goes first so that no more blocks are asked for, then the
    // server, which holds a pointer into the driver object, and only then the driver itself.
    void TearDown() override
    {
        if (mixer_) mixer_->quit();
        mixer_.reset();
        close_server();
        if (driver_) object_free(driver_);
        driver_ = nullptr;
        drivertest::engine_log();
        audioengine_unload();
    }

    // A copy of the device bundle in a folder of its own, with its configuration.
    std::string device_copy(int channels)
    {
        // The counter starts at 0 again with each test's new fixture, so a folder such as ad-1 may
        // remain from an earlier test; its bundle and configuration are overwritten.
        fs::path folder = fs::current_path() / ("ad-" + std::to_string(++copies_));
        fs::create_directories(folder / "GubReWireDevice.bundle");
        fs::copy_file(tandemtest::ad_folder() + "/GubReWireDevice.bundle/GubReWireDevice.so",
                      folder / "GubReWireDevice.bundle" / "GubReWireDevice.so",
                      fs::copy_options::overwrite_existing);
        // The configuration lies beside the bundle folder, not inside it. The temporary stream is
        // closed at the end of the statement, so the file is complete before a mixer loads the
        // device.
        std::ofstream(folder / "gub_rewire.config")
            << "name=\"" << name_ << "\"\nchannels=" << channels << "\n";
        return (folder / "GubReWireDevice.bundle" / "GubReWireDevice.so").string();
    }

    // A failed ASSERT here only leaves this function, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    void open_server(int64_t outputs, int64_t vs, double sr = 48000)
    {
        driver_ = static_cast<TestDriver *>(object_alloc(driver_class()));
        ASSERT_TRUE(driver_);
        _adobj &d = driver_->d;
        // Without inputs the link creates no input audio block, which one test checks by its
        // missing file.
        d.numinputs = 0;
        d.numoutputs = outputs;
        d.bufsize = 8192;
        d.vs = vs;
        d.sr = sr;
        link_ = std::make_unique<_gubconnector>();
        g_program.link = link_.get();
        ASSERT_EQ(LINK(gubconnector_openserver)(link_.get(), name_.c_str(), &d, program_process), 0);
        // The flags live in the server record, which exists only after a successful open. A test
        // that wants a channel unused clears its flag after this and before audio starts, when the
        // blocks are sized.
        for (int64_t ch = 0; ch < outputs; ++ch) link_->server->outused[ch] = 1;
    }
    void close_server()
    {
        // Tests may close the server themselves before TearDown comes here, so this acts only
        // while there is one.
        if (link_ && link_->server) LINK(gubconnector_closeserver)(link_.get());
    }

    void start_mixer(int channels = 2)
    {
        mixer_ = std::make_unique<Mixer>(device_copy(channels));
        ASSERT_TRUE(mixer_->started());
        // Opening succeeds with no server present; the device links later, once one appears. The
        // number is a result code: 1 here, 5 for a refused link name.
        ASSERT_EQ(mixer_->ask("open 48000"), "open 1");
    }

    // Blocks until the driver has linked (its server retries every 100 ms).
    bool drive_until_linked(int frames = 64)
    {
        // Both ends are asked, because one can consider itself linked before the other does. 500
        // rounds with 10 ms pauses give at least 5 seconds, or some fifty of the server's retries.
        for (int i = 0; i < 500; ++i) {
            last_ = mixer_->block(frames);
            if (LINK(gubconnector_islinked)(link_.get()) && mixer_->ask("launched") == "launched 1")
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // The engine's start request, answered while the mixer goes on with its blocks.
    int32_t start_audio(int frames = 64)
    {
        std::atomic<bool> done{false};
        int32_t result = -2;
        // The request waits for the mixer's side to respond, so it runs on its own thread while
        // this one supplies the blocks; made here, it would have nobody to answer it.
        std::thread starter([&] {
            result = LINK(gubconnector_startaudio)(link_.get());
            done = true;
        });
        for (int i = 0; i < 2000 && !done; ++i) last_ = mixer_->block(frames);
        // Joining before the return makes the thread's write to result visible, and keeps the
        // captured locals alive until it has ended.
        starter.join();
        return result;
    }

    // Blocks of 64 frames up to the end of a 256-frame vector: the next block makes the
    // driver process.
    void align()
    {
        // A 256-frame vector feeds four blocks of 64. The first loop stops at the block that
        // triggers a process call and so uses a fresh vector's first quarter; the three blocks
        // after it use the rest. With two quarters left over, that is two blocks, the triggering
        // third, then three more.
        for (int i = 0; i < 4; ++i) {
            long before = g_program.calls;
            mixer_->block(64);
            if (g_program.calls != before) break;
        }
        for (int i = 0; i < 3; ++i) mixer_->block(64);
    }

    // A port record that outlives the server, which marks its ports as it closes.
    midiportinfo *port(const char *name = nullptr, bool enabled = true)
    {
        midiportinfo &p = ports_.emplace_back();
        p.name = name ? gensym(name) : nullptr;
        p.enabled = enabled ? 1 : 0;
        return &p;
    }

    // The link's named objects that exist now.
    std::vector<std::string> leftovers() const
    {
        std::vector<std::string> found;
        // The user id and link name limit the search to this test's objects. The mark may stand
        // anywhere in the file name, because Linux puts a prefix before the names of semaphores in
        // this folder.
        const std::string mark = "ruv." + std::to_string(geteuid()) + "." + name_;
        for (const auto &entry : fs::directory_iterator("/dev/shm")) {
            std::string file = entry.path().filename().string();
            if (file.find(mark) != std::string::npos) found.push_back(file);
        }
        return found;
    }

    // A deque, because emplace_back leaves existing elements where they are; the pointers handed
    // out by port() would dangle in a growing vector.
    std::deque<midiportinfo> ports_;
    int copies_ = 0;
    std::string name_;
    TestDriver *driver_ = nullptr;
    std::unique_ptr<_gubconnector> link_;
    std::unique_ptr<Mixer> mixer_;
    Block last_;
};

TEST_F(ReWireDevice, WithoutAConfigurationTheDeviceIsRuvWithSixteenChannels)
{
    // This folder gets no gub_rewire.config, so the answers below show the device's built-in name
    // and channel count.
    fs::path folder = fs::current_path() / "bare" / "GubReWireDevice.bundle";
    fs::create_directories(folder);
    fs::copy_file(tandemtest::ad_folder() + "/GubReWireDevice.bundle/GubReWireDevice.so",
                  folder / "GubReWireDevice.so", fs::copy_options::overwrite_existing);
    Mixer mixer((folder / "GubReWireDevice.so").string());
    ASSERT_TRUE(mixer.started());
    EXPECT_EQ(mixer.ask("name"), "name 1000000|Ruv");
    EXPECT_EQ(mixer.ask("info"), "info 16 1000000 3 1 512|Ruv|Ruv 1|Ruv 2");
    EXPECT_EQ(mixer.quit(), 0);
}

TEST_F(ReWireDevice, LinksSilentUntilAudioStartsThenCarriesTheProgramsOutput)
{
    start_mixer();
    EXPECT_EQ(mixer_->ask("launch"), "launch 106");  // no program yet
    Block silent = mixer_->block(64);
    // 3 is bits 0 and 1: both channels count as served even with no program, and are filled with
    // zeros.
    EXPECT_EQ(silent.served, 3u);
    EXPECT_EQ(silent.channels[0], std::vector<float>(64, 0.0f));

    ASSERT_NO_FATAL_FAILURE(open_server(2, 64));
    ASSERT_TRUE(drive_until_linked());
    EXPECT_EQ(mixer_->ask("launch"), "launch 1");
    // Linking alone must not run the process function; only started audio does.
    EXPECT_EQ(g_program.calls, 0);
    ASSERT_EQ(start_audio(), 0);
    EXPECT_EQ(link_->paramsstate, kParamsAudio);

    // Vector and block are both 64 frames, so each block takes one call, and the count before it
    // is the number of the vector it will carry: at 5, the block starts at frame 320.
    long before = g_program.calls;
    Block b = mixer_->block(64);
    EXPECT_EQ(g_program.calls, before + 1);
    EXPECT_EQ(b.served, 3u);
    ASSERT_EQ(b.channels[1].size(), 64u);
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(b.channels[0][i], ramp(0, before * 64 + i)) << i;
        EXPECT_EQ(b.channels[1][i], ramp(1, before * 64 + i)) << i;
    }

    // Stopping closes the audio blocks on both sides; blocks are silent again.
    std::atomic<bool> done{false};
    // Stopping also needs the mixer's blocks to go on, so it gets a thread of its own, as starting
    // does.
    std::thread stopper([&] {
        LINK(gubconnector_stopaudio)(link_.get());
        done = true;
    });
    for (int i = 0; i < 2000 && !done; ++i) mixer_->block(64);
    stopper.join();
    // The link itself stays up without audio, which is a different state from kParamsNone after a
    // lost link.
    EXPECT_EQ(link_->paramsstate, kParamsBoth);
    before = g_program.calls;
    b = mixer_->block(64);
    EXPECT_EQ(g_program.calls, before);
    EXPECT_EQ(b.channels[0], std::vector<float>(64, 0.0f));
}

TEST_F(ReWireDevice, LongerBlocksTakeTwoExchangesShorterOnesShareOneVector)
{
    start_mixer();
    ASSERT_NO_FATAL_FAILURE(open_server(2, 256));
    ASSERT_TRUE(drive_until_linked(64));
    ASSERT_EQ(start_audio(64), 0);

    align();
    long first = g_program.calls;
    // After align() the next block begins vector number first. Block 5, for example, gives 5 / 4 +
    // 1 = 2 calls so far and starts at frame first × 256 + 320, the second quarter of the second
    // vector.
    for (int block = 0; block < 8; ++block) {
        Block b = mixer_->block(64);
        // One process call every fourth block; every block has its own samples.
        EXPECT_EQ(g_program.calls, first + block / 4 + 1) << block;
        long frame = first * 256 + block * 64;
        EXPECT_EQ(b.channels[0][0], ramp(0, frame)) << block;
        EXPECT_EQ(b.channels[1][63], ramp(1, frame + 63)) << block;
    }

    // A block of 512 frames: two exchanges, and the note the second process call
    // sends comes with offsets from frame 256.
    midiportinfo *note_port = port("ReWire 1");
    ASSERT_EQ(LINK(gubconnector_attachmidioutput)(link_.get(), note_port), 0);
    align();  // the new target is written and announced meanwhile
    g_program.port = note_port;
    long at = g_program.calls;
    // Set only now, after the aligning blocks, because their process calls would otherwise move
    // past the chosen number. at + 1 is the second of the two calls a 512-frame block makes, hence
    // the event's offset of 256.
    g_program.sendatcall = at + 1;
    Block b = mixer_->block(512);
    EXPECT_EQ(g_program.calls, at + 2);
    EXPECT_EQ(b.channels[0][256], ramp(0, (at + 1) * 256)) << "the second vector follows the first";
    auto notes = b.of_type(kReWireMIDIEvent);
    ASSERT_EQ(notes.size(), 1u);
    // The program sent status 0x92, yet 0x90 arrives: the port's slot decides the channel, and the
    // first output port has channel 0.
    EXPECT_EQ(notes[0], (std::vector<long>{kReWireMIDIEvent, 256, 0, 0, 0x90, 60, 100}));
}

TEST_F(ReWireDevice, ChannelsTheProgramDoesNotUseAreNotServedAndTheBlockSizeFollowsUse)
{
    start_mixer(4);
    ASSERT_NO_FATAL_FAILURE(open_server(3, 8));
    // Cleared before audio starts, so the channel gets no room in the audio block and is not
    // served.
    link_->server->outused[1] = 0;
    ASSERT_TRUE(drive_until_linked());
    ASSERT_EQ(mixer_->ask("channels 0 1 2 5"), "channels");
    ASSERT_EQ(start_audio(), 0);
    // Two channels in use, each at least 16 frames long.
    struct stat st {};
    ASSERT_EQ(stat(tandemtest::system_path(name_, "mc4", false).c_str(), &st), 0);
    // Vectors of 8 frames are raised to 16, and unused channel 1 takes no space: 2 × 16 × 8 = 256
    // bytes.
    EXPECT_EQ(st.st_size, 2 * 16 * 8);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(stat(tandemtest::system_path(name_, "mc3", false).c_str(), &st), 0)
        << "no inputs, no input block";
    Block b = mixer_->block(8);
    // Of the four channels asked for, 1 is unused, and 5 lies outside both the program and the
    // device's four channels. That leaves bits 0 and 2, or 5.
    EXPECT_EQ(b.served, (1u << 0) | (1u << 2));
    // The counter already includes the call made for this block, so its vector number is one less.
    EXPECT_EQ(b.channels[0][0], ramp(0, (g_program.calls - 1) * 8));
    EXPECT_EQ(b.channels[2][0], ramp(2, (g_program.calls - 1) * 8));
    EXPECT_EQ(b.channels[1][0], -99.0f) << "left as the mixer had it";
}

TEST_F(ReWireDevice, MixerMidiReachesThePortOfItsSlotAndWildEventsAreDropped)
{
    start_mixer();
    // Audio runs before the engine knows a rate: no time passes per sample.
    ASSERT_NO_FATAL_FAILURE(open_server(2, 64, 0));
    // These eighteen take slots 0 to 17, so the next port gets slot 18, which is bus 1, channel 2.
    for (int i = 0; i < 18; ++i) ASSERT_EQ(LINK(gubconnector_attachmidiinput)(link_.get(), port()), 0);
    midiportinfo *in18 = port("ReWire in");
    ASSERT_EQ(LINK(gubconnector_attachmidiinput)(link_.get(), in18), 0);
    EXPECT_EQ(in18->data2, 18);
    ASSERT_TRUE(drive_until_linked());
    ASSERT_EQ(start_audio(), 0);
    EXPECT_EQ(link_->server->mspersample, 0.0);

    // The ring, the driver count and the dispatch belong to the whole process. Their former state
    // is noted here so that only what this test changed is put back.
    bool ring_was_open = sysmidi_ring_isopen();
    if (!ring_was_open) sysmidi_ring_open();
    bool no_driver = !sysmidi_usingdriver();
    if (no_driver) sysmidi_setdrivercount(1);
    sysmidi_inputfn before = sysmidi_getinputdispatch();
    sysmidi_setinputdispatch(listen_dispatch);
    g_packets.clear();

    // The first two numbers are bus and channel, and the slot is bus × 16 + channel: 1 and 2 give
    // 18. 0 and 18 would come to the same slot if the channel were not limited to 0 to 15.
    mixer_->ask("midi 1 2 192 5 0 0");      // program change: two bytes
    mixer_->ask("midi 1 2 144 60 100 3");   // note-on: three
    mixer_->ask("midi 16 2 144 61 100 0");  // no such bus
    mixer_->ask("midi 0 18 144 62 100 0");  // no such channel (not slot 18 either)
    mixer_->ask("midi 1 2 248 0 0 0");      // a real-time byte
    mixer_->ask("midi 3 3 144 63 100 0");   // a slot without a port
    mixer_->block(64);
    for (int i = 0; i < 200 && g_packets.size() < 2; ++i) {
        pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Two packets are already enough to end the wait above, so these extra rounds give an event
    // that should have been dropped the chance to show up before the count is checked.
    for (int i = 0; i < 5; ++i) pump();
    // Restored before the assertions, since a failing ASSERT leaves the test at once and would
    // skip this.
    sysmidi_setinputdispatch(before);
    if (no_driver) sysmidi_setdrivercount(0);
    if (!ring_was_open) sysmidi_ring_close();

    ASSERT_EQ(g_packets.size(), 2u);
    EXPECT_EQ(g_packets[0].port, in18);
    EXPECT_EQ(g_packets[0].bytes, (std::vector<unsigned char>{0xC0, 5}));
    EXPECT_EQ(g_packets[1].port, in18);
    EXPECT_EQ(g_packets[1].bytes, (std::vector<unsigned char>{0x90, 60, 100}));

    // The mixer sees the targets in use.
    EXPECT_EQ(mixer_->ask("eventinfo"), "eventinfo 0 3");  // buses 0 and 1
    EXPECT_EQ(mixer_->ask("businfo 1"), "businfo 0 7");    // slots 16, 17, 18
    EXPECT_EQ(mixer_->ask("channelinfo 1 2"), "channelinfo 0 4294967295 1|ReWire in");
    EXPECT_EQ(mixer_->ask("controllerinfo 1 2 7"), "controllerinfo 0 1 0 127|Ctrl 7");
    // Bus 3, channel 3 is slot 51, which has no port.
    EXPECT_EQ(mixer_->ask("noteinfo 3 3 1"), "noteinfo 0 0");
}

TEST_F(ReWireDevice, PortTablesHold256AndSendOnlyForTheirOwnEnabledPort)
{
    ASSERT_NO_FATAL_FAILURE(open_server(2, 64));
    std::vector<midiportinfo *> ports;
    // One more than a table holds, so that the last attach must be refused while the count stays
    // at 256.
    for (int i = 0; i < 257; ++i) ports.push_back(port());
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(LINK(gubconnector_attachmidiinput)(link_.get(), ports[i]), 0) << i;
    EXPECT_EQ(LINK(gubconnector_attachmidiinput)(link_.get(), ports[256]), -1);
    EXPECT_EQ(LINK(gubconnector_nummidiports)(link_.get()), 256);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(LINK(gubconnector_detachmidiinput)(link_.get(), ports[i]), 0);
    // A port that is no longer in the table is refused rather than detached twice.
    EXPECT_EQ(LINK(gubconnector_detachmidiinput)(link_.get(), ports[0]), -1);

    start_mixer();
    ASSERT_TRUE(drive_until_linked());
    midiportinfo *mine = port(), *other = port(), *off = port(nullptr, false);
    ASSERT_EQ(LINK(gubconnector_attachmidioutput)(link_.get(), mine), 0);
    ASSERT_EQ(LINK(gubconnector_attachmidioutput)(link_.get(), off), 0);
    // A valid slot number is not enough: the table must hold this very port there. The value 300
    // further down tests an index beyond the 256 slots.
    other->data2 = mine->data2;  // claims the slot of another port
    EXPECT_EQ(LINK(gubconnector_sendbytes)(link_.get(), other, 3, 0x90, 1, 1, 0), -1);
    EXPECT_EQ(LINK(gubconnector_sendbytes)(link_.get(), off, 3, 0x90, 1, 1, 0), -1);
    other->data2 = 300;
    EXPECT_EQ(LINK(gubconnector_sendbytes)(link_.get(), other, 3, 0x90, 1, 1, 0), -1);
    EXPECT_EQ(LINK(gubconnector_sendbytes)(link_.get(), mine, 3, 0x93, 64, 90, 0), 0);
    Block b = mixer_->block(64);
    auto notes = b.of_type(kReWireMIDIEvent);
    // Exactly one event shows that the three refused sends queued nothing.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], (std::vector<long>{kReWireMIDIEvent, 0, 0, 0, 0x90, 64, 90}));
}

TEST_F(ReWireDevice, ARepositionWhileThePlaysStopsRepositionsAndPlaysAgain)
{
    start_mixer();
    ASSERT_NO_FATAL_FAILURE(open_server(2, 64));
    ASSERT_TRUE(drive_until_linked());
    // The mixer must be playing first; the stop and the renewed play around the reposition are
    // expected because of that.
    mixer_->ask("play 1");
    _linkevent e{};
    e.kind = kLinkEventReposition;
    // Positions count 15360 units per quarter note, so 23040 is 1.5 quarter notes.
    e.value = 23040;
    ASSERT_EQ(LINK(gubconnector_pushevent)(link_.get(), &e), 0);
    std::vector<long> requests;
    // The three requests may be spread over several blocks, so they are collected in order of
    // arrival until all have come or 400 blocks have passed.
    for (int i = 0; i < 400 && requests.size() < 3; ++i) {
        Block b = mixer_->block(64);
        // The filter takes a range of event types, so it relies on the play request's value lying
        // between those of reposition and stop.
        for (const auto &ev : b.events)
            if (ev[0] >= kReWireRequestRepositionEvent && ev[0] <= kReWireRequestStopEvent) {
                requests.push_back(ev[0]);
                if (ev[0] == kReWireRequestRepositionEvent) {
                    EXPECT_EQ(ev[1], 23040);
                }
            }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(requests, (std::vector<long>{kReWireRequestStopEvent, kReWireRequestRepositionEvent,
                                           kReWireRequestPlayEvent}));
}

TEST_F(ReWireDevice, SynchronisationAndARateChangeReachTheDriver)
{
    start_mixer();
    ASSERT_NO_FATAL_FAILURE(open_server(2, 64));
    ASSERT_TRUE(drive_until_linked());
    // The rate change reaches the engine through the main thread's queue, which only moves when
    // pumped.
    for (int i = 0; i < 20; ++i) pump();
    EXPECT_NE(drivertest::engine_log().find("prefsr 48000"), std::string::npos);

    mixer_->ask("tempo 120000");
    mixer_->ask("position 46080");  // 3 quarter notes
    mixer_->ask("signature 3 4");
    mixer_->block(64);
    // The pointer is fetched once; later blocks write to the same record, so it is simply read
    // again after each change.
    _linksync *s = LINK(gubconnector_hostsync)();
    // Tempo is in thousandths of a beat per minute: 120000 is 120, so a quarter note lasts half a
    // second, or 24000 samples at 48 kHz.
    EXPECT_DOUBLE_EQ(s->samplesperquarter, 24000.0);
    EXPECT_DOUBLE_EQ(s->quarters, 3.0);
    // Bars and beats count from 1. Three quarter notes fill one 3/4 bar exactly, so the position
    // is the first beat of bar 2.
    EXPECT_EQ(s->bar, 2);
    EXPECT_EQ(s->beat, 1);
    EXPECT_EQ(s->flags, 95);
    // A tempo of 0 gives no quarter-note length, not an endless one.
    mixer_->ask("tempo 0");
    mixer_->block(64);
    EXPECT_EQ(s->samplesperquarter, 0.0);
    EXPECT_TRUE(std::isfinite(s->samples));

    mixer_->ask("rate 44100");
    mixer_->block(64);
    for (int i = 0; i < 20; ++i) pump();
    EXPECT_NE(drivertest::engine_log().find("prefsr 44100"), std::string::npos);
}

TEST_F(ReWireDevice, LostLinksStopTheEngineAndBothSidesReconnect)
{
    start_mixer();
    ASSERT_NO_FATAL_FAILURE(open_server(2, 64));
    ASSERT_TRUE(drive_until_linked());
    ASSERT_EQ(start_audio(), 0);
    for (int i = 0; i < 20; ++i) pump();
    // Empties the log, so that a "stop" found below can only come from the closed device.
    drivertest::engine_log();

    // The mixer closes the device: the driver's side closes and the engine stops.
    mixer_->ask("close");
    for (int i = 0; i < 500 && link_->paramsstate != kParamsNone; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(link_->paramsstate, kParamsNone);
    // The stop is handed to the main thread right after the side closed.
    std::string log;
    // Each read of the log takes its entries away, so the pieces are gathered in one string across
    // the rounds.
    for (int i = 0; i < 500 && log.find("stop") == std::string::npos; ++i) {
        pump();
        log += drivertest::engine_log();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_NE(log.find("stop"), std::string::npos);
    // Neither side leaves a named object behind, the large audio blocks least of all.
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
    ASSERT_EQ(mixer_->ask("open 48000"), "open 1");
    ASSERT_TRUE(drive_until_linked());

    // The program goes away: the mixer's blocks turn silent, then it hears that the
    // targets changed, and the device links again with a new server by itself.
    close_server();
    Block b = mixer_->block(64);
    EXPECT_EQ(b.channels[0], std::vector<float>(64, 0.0f));
    EXPECT_EQ(b.of_type(kReWireEventTargetChangedEvent).size(), 1u);
    // The old driver may be freed only after its server has closed, and must be before open_server
    // replaces the pointer.
    object_free(driver_);
    driver_ = nullptr;
    ASSERT_NO_FATAL_FAILURE(open_server(2, 64));
    ASSERT_TRUE(drive_until_linked());
}

TEST_F(ReWireDevice, TheDriversEventsBecomeTheMixersRequests)
{
    start_mixer();
    ASSERT_NO_FATAL_FAILURE(open_server(2, 64));
    ASSERT_TRUE(drive_until_linked());
    // The mixer's own loop runs from quarter note 1 to 4. The loop events below that pass -1 take
    // the missing bound from here.
    mixer_->ask("loop 1 15360 61440");
    mixer_->block(64);  // the announced targets are taken

    // Builds an event from its common fields and then sets single bytes by offset, because the
    // kinds lay out the rest differently: the signature 6/8 sits in bytes 4 and 5, the loop switch
    // in byte 12, the revealed target in bytes 4 and 6. Bytes are written last, so they win over a
    // field at the same place.
    auto event = [](int32_t kind, int32_t value, int32_t value2,
                    std::initializer_list<std::pair<int, int>> bytes) {
        _linkevent e{};
        e.kind = kind;
        e.value = value;
        e.value2 = value2;
        for (auto [at, byte] : bytes)
            reinterpret_cast<unsigned char *>(&e)[at] = static_cast<unsigned char>(byte);
        return e;
    };
    const _linkevent sent[] = {
        event(kLinkEventTempo, 120000, 0, {}),           event(kLinkEventSignature, 0, 0, {{4, 6}, {5, 8}}),
        event(kLinkEventLoop, -1, 30720, {{12, 1}}),     event(kLinkEventLoop, 0, -1, {{12, 0}}),
        event(kLinkEventReveal, 0, 0, {{4, 3}, {6, 9}}), event(kLinkEventTargetsChanged, 0, 0, {}),
    };
    for (const _linkevent &e : sent) ASSERT_EQ(LINK(gubconnector_pushevent)(link_.get(), &e), 0);
    Block b = mixer_->block(64);
    // All six arrive in one block, in the order sent. The second loop request has the end 61440,
    // not the 30720 asked for just before: missing bounds come from the mixer's state, not from
    // earlier requests.
    EXPECT_EQ(b.events, (std::vector<std::vector<long>>{
                            {kReWireRequestTempoEvent, 120000},
                            {kReWireRequestSignatureEvent, 6, 8},
                            {kReWireRequestLoopEvent, 1, 15360, 30720},  // the mixer's own start
                            {kReWireRequestLoopEvent, 0, 0, 61440},      // and its own end
                            {kReWireRevealEventTargetEvent, 3, 9},
                            {kReWireEventTargetChangedEvent},
                        }));
    EXPECT_TRUE(mixer_->block(64).events.empty()) << "each event goes once";
}

TEST_F(ReWireDevice, WhileTheMixerPlaysTheDriverAdvancesItsPositionEachVector)
{
    start_mixer();
    ASSERT_NO_FATAL_FAILURE(open_server(2, 64));
    ASSERT_TRUE(drive_until_linked());
    ASSERT_EQ(start_audio(), 0);
    mixer_->ask("tempo 120000");    // 24000 samples a quarter note at 48 kHz
    mixer_->ask("position 38400");  // 2.5 quarter notes
    mixer_->ask("signature 4 4");
    mixer_->block(64);
    _linksync *s = LINK(gubconnector_hostsync)();
    EXPECT_DOUBLE_EQ(s->quarters, 2.5) << "stopped: the position stays";
    mixer_->ask("play 1");
    // Given again after play, so the expected advance is counted from a known 2.5 quarter notes.
    mixer_->ask("position 38400");
    long before = g_program.calls;
    mixer_->block(64);
    ASSERT_EQ(g_program.calls, before + 1);
    // One vector of 64 frames adds 64 / 24000, about 0.00267 quarter notes, in the same block that
    // runs the process function.
    EXPECT_DOUBLE_EQ(s->quarters, 2.5 + 64.0 / 24000.0);
    EXPECT_DOUBLE_EQ(s->samples, 2.5 * 24000.0 + 64.0);
    EXPECT_DOUBLE_EQ(s->fraction, 0.5 + 64.0 / 24000.0);
    // 2.5 quarter notes lie inside the first 4/4 bar, in its third beat, with 0.5 of that beat
    // gone.
    EXPECT_EQ(s->bar, 1);
    EXPECT_EQ(s->beat, 3);
}

TEST_F(ReWireDevice, AfterAnIdleDropTheDriverRunsNoBlockWithoutItsAudioBuffers)
{
    start_mixer();
    ASSERT_NO_FATAL_FAILURE(open_server(2, 64));
    ASSERT_TRUE(drive_until_linked());
    ASSERT_EQ(start_audio(), 0);
    mixer_->block(64);
    for (int i = 0; i < 20; ++i) pump();
    drivertest::engine_log();

    // The driver's wait has lasted too long: its idle thread drops the link, the
    // server closes its side (and its audio) and links again, while the device still
    // runs audio.
    link_->connector.waitstart -= 2 * kLinkIdleTimeoutMs;
    std::string log;
    for (int i = 0; i < 500 && log.find("stop") == std::string::npos; ++i) {
        pump();
        log += drivertest::engine_log();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_NE(log.find("stop"), std::string::npos);
    for (int i = 0; i < 500 && !LINK(gubconnector_islinked)(link_.get()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Linked again, but without audio: the engine has not asked for a new start, although the
    // device still believes audio is running.
    ASSERT_EQ(link_->paramsstate, kParamsBoth);
    long before = g_program.calls;
    for (int i = 0; i < 3; ++i) mixer_->block(64);
    EXPECT_EQ(g_program.calls, before);
    // The dropped audio block took its buffers with it, so a process call now would have nowhere
    // to write.
    EXPECT_EQ(driver_->d.outbufs[0], nullptr);
}

TEST_F(ReWireDevice, ALinkNameThatCouldLeaveItsFolderFailsTheOpen)
{
    // One name climbs out of the folder, one contains a separator, and one is too long at 201
    // characters.
    for (const std::string &bad : {std::string("../up"), std::string("a/b"), std::string(201, 'n')}) {
        name_ = bad;
        // A mixer for each name, since the device reads its name from the configuration written
        // just before. Quitting with 0 shows that the refusal left the child able to end normally.
        Mixer mixer(device_copy(2));
        ASSERT_TRUE(mixer.started());
        EXPECT_EQ(mixer.ask("open 48000"), "open 5") << bad;
        EXPECT_EQ(mixer.quit(), 0);

        driver_ = static_cast<TestDriver *>(object_alloc(driver_class()));
        // A connector apart from the fixture's: its open fails and leaves no server, so there is
        // nothing for TearDown to close.
        auto link = std::make_unique<_gubconnector>();
        EXPECT_EQ(LINK(gubconnector_openserver)(link.get(), bad.c_str(), &driver_->d, program_process), -1)
            << bad;
        EXPECT_EQ(link->server, nullptr);
        object_free(driver_);
        driver_ = nullptr;
    }
}

TEST_F(ReWireDevice, StartingAudioWithoutAMixerFailsAndStopsTheEngine)
{
    ASSERT_NO_FATAL_FAILURE(open_server(2, 64));
    // With no mixer linked the request returns -1 without help from a second thread, and the
    // engine is told to stop through the main thread's queue.
    EXPECT_EQ(LINK(gubconnector_startaudio)(link_.get()), -1);
    for (int i = 0; i < 20; ++i) pump();
    EXPECT_NE(drivertest::engine_log().find("stop"), std::string::npos);
    // The driver and the sync record are published through symbols, and stay so after the failed
    // start. Closing the server must clear the driver's symbol, or it would point to an object
    // that TearDown frees.
    EXPECT_EQ(gensym("__hostsync_driver__")->thing, &driver_->d.ob);
    EXPECT_EQ(gensym("##hostsync_struct##")->thing, LINK(gubconnector_hostsync)());
    close_server();
    EXPECT_EQ(gensym("__hostsync_driver__")->thing, nullptr);
}

}  // namespace
