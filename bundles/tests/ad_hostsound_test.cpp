// The system audio driver "ad_hostsound" on a private JACK server (the dummy backend)
// and on ALSA's null device: the device type it picks, devices and channels, rates
// and sizes checked against what the device offers, the device options and their
// preferences, the I/O callback with its conversion and clipping, and the device pair
// made again while the device thread runs, and a server that crashes or stops
// answering under a running device.
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "audio_devices.h"
// The conversions are compiled into the bundle; the test takes its own copy.
#include "audio_driver_world.h"
#include "bundles/drivers/ad_hostsound/hostsound_convert.cpp"
#include "console_capture.h"
#include "gui_display.h"
#include "media/midi/direct_call.h"
#include "ruv/binbuf.h"
#include "ruv/dispatch.h"
#include "ruv/loader.h"
#include "ruv/pluginhost.h"
#include "ruv/symbol.h"
#include "standard_error.h"

using drivertest::record;

namespace {

class AdHostsound : public ::testing::Test {
protected:
    void SetUp() override
    {
        ruvtest::use_null_alsa_device();
        jaudiowrapper_initclass();
        ASSERT_EQ(audioengine_load(), 0);
        ASSERT_TRUE(drivertest::load_driver("ad_hostsound"));
        drivertest::engine_log();
        record().calls = 0;
        record().flagged = 0;
        record().level = 0;
    }
    // The device goes before the server it is a client of, however the test ended.
    void TearDown() override
    {
        drivertest::set_dspstate(false);
        if (d_) object_free(d_);
        d_ = nullptr;
        server_.reset();
        audioengine_unload();
    }
    // The test's JACK server, kept until its device is gone.
    ruvtest::JackServer &jack() { return server_.emplace(48000, 256); }
    // Another client of the server, closed however the test ends.
    using Client = std::unique_ptr<jack_client_t, int (*)(jack_client_t *)>;
    static Client rewiring_client()
    {
        jack_status_t status{};
        return Client(jack_client_open("ruvtest-rewire", JackNoStartServer, &status), jack_client_close);
    }
    // What the engine was told, until it holds the word or 5 s have passed.
    static std::string engine_log_until(const char *word)
    {
        std::string log;
        ruvtest::run_loop_until(
            [&] {
                log += drivertest::engine_log();
                return log.find(word) != std::string::npos;
            },
            5000);
        return log;
    }
    // Starts the device made and waits until it has run a few blocks; what the engine
    // was told until then is read and dropped.
    bool start_running()
    {
        drivertest::set_dspstate(true);
        ruv::direct_call_void(d_, gensym("start"));
        const bool ran = ruvtest::run_loop_until([] { return record().calls > 2; }, 5000);
        drivertest::engine_log();
        return ran;
    }
    // The ports wired to the server's first playback port, as the client sees them
    // (jack_free them), or null.
    static const char **feeding_first_playback(jack_client_t *c)
    {
        return jack_port_get_all_connections(c, jack_port_by_name(c, "system:playback_1"));
    }
    static void unwire_first_playback(jack_client_t *c, const char **feeding)
    {
        for (int i = 0; feeding[i]; ++i) EXPECT_EQ(jack_disconnect(c, feeding[i], "system:playback_1"), 0);
        jack_free(feeding);
    }
    _adobj *make()
    {
        atom a;
        atom_setlong(&a, 1);
        d_ = drivertest::new_driver("ad_hostsound", 1, &a);
        if (d_) d_->process = drivertest::record_process;
        return d_;
    }
    std::string prefs()
    {
        binbuf *b = binbuf_new();
        ruv::direct_call_void(d_, gensym("saveprefs"), b);
        std::string text = drivertest::binbuf_text(b);
        object_free(b);
        return text;
    }
    std::vector<long> list(const char *selector)
    {
        long values[64] = {}, count = 0;
        ruv::direct_call_void(d_, gensym(selector), values, &count);
        return std::vector<long>(values, values + count);
    }
    void send(const char *selector, long value)
    {
        atom a;
        atom_setlong(&a, value);
        typedmess(d_, gensym(selector), 1, &a);
    }
    void send(const char *selector, const char *name)
    {
        atom a;
        atom_setsym(&a, gensym(name));
        typedmess(d_, gensym(selector), 1, &a);
    }

    std::optional<ruvtest::JackServer> server_;
    _adobj *d_ = nullptr;
};

TEST_F(AdHostsound, OnJackItTakesTheServersDevicesAndChecksRatesAndSizes)
{
    ruvtest::JackServer &server = jack();
    ASSERT_TRUE(server.running()) << server.why();
    ASSERT_TRUE(make());
    EXPECT_EQ(d_->numinputs, 2);
    EXPECT_EQ(d_->numoutputs, 2);
    EXPECT_EQ(d_->sr, 48000);
    EXPECT_EQ(d_->vs, 256);
    EXPECT_EQ(d_->bufsize, 4096);
    EXPECT_EQ(prefs(), "#AD version 1;\r#AD inputdevicepref system;\r#AD outputdevicepref system;\r");
    EXPECT_NE(drivertest::engine_log().find("outremapname system 2"), std::string::npos);
    EXPECT_EQ(list("srchoices"), std::vector<long>{48000});
    EXPECT_EQ(list("vschoices"), std::vector<long>{256});
    struct Case {
        const char *selector;
        long given, stored;
    } const cases[] = {
        {"setvs", 8192, 256}, {"setvs", 100, 256}, {"setsr", 96000, 44100}, {"setsr", 48000, 48000}};
    for (const Case &c : cases) {
        long value = c.given;
        ruv::direct_call_void(d_, gensym(c.selector), &value);
        EXPECT_EQ(value, c.stored) << c.selector << " " << c.given;
    }
    _chandefblk chan{};
    ruv::direct_call_void(d_, gensym("defchan"), 1L, 0L, &chan);
    EXPECT_STREQ(chan.name->name, "playback_2");
    EXPECT_EQ(chan.number, 2);
    ruv::direct_call_void(d_, gensym("defchan"), 7L, 1L, &chan);
    EXPECT_STREQ(chan.name->name, " - ");
    symbol *choices[8] = {};
    _optiondefblk def{};
    def.choices = choices;
    ruv::direct_call_void(d_, gensym("defoption"), 1L, &def);
    EXPECT_STREQ(def.label->name, "Output Device");
    EXPECT_STREQ(def.message->name, "outputdeviceopt");
    EXPECT_EQ(def.wordb, 1);
    ASSERT_GE(def.choicecount, 1);
    EXPECT_STREQ(choices[0]->name, "system");
    long option = -5;
    ruv::direct_call_void(d_, gensym("getoption"), 9L, &option);
    EXPECT_EQ(option, -5);
    ruv::direct_call_void(d_, gensym("getoption"), 1L, &option);
    EXPECT_EQ(option, 0);
    symbol *name = nullptr;
    long flags = -1;
    ruv::direct_call_void(d_, gensym("driverinfo"), &name, &flags);
    EXPECT_STREQ(name->name, "Core Audio");
}

TEST_F(AdHostsound, RunsTheEngineOnTheDeviceThread)
{
    ruvtest::JackServer &server = jack();
    ASSERT_TRUE(server.running()) << server.why();
    ASSERT_TRUE(make());
    record().level = 2.0;  // clipped to 1 on the way out
    // While processing is off the device gets silence and the engine nothing.
    ruv::direct_call_void(d_, gensym("start"));
    ruvtest::run_loop(100);
    EXPECT_EQ(record().calls, 0);
    drivertest::set_dspstate(true);
    EXPECT_TRUE(ruvtest::run_loop_until([] { return record().calls > 10; }, 5000));
    // The counts are compared once the device thread is stopped: a block that ran between
    // reading one and the other would set them apart.
    ruv::direct_call_void(d_, gensym("stop"));
    EXPECT_EQ(record().frames, 256);
    EXPECT_EQ(record().flagged, record().calls);
    // Each block's output is cleared once it went to the device.
    ASSERT_EQ(d_->numoutputs, 2);
    EXPECT_EQ(d_->outbufs[0][0], 0.0);
    long calls = record().calls;
    ruvtest::run_loop(100);
    EXPECT_EQ(record().calls, calls);
}

TEST_F(AdHostsound, DeviceOptionsAndPreferences)
{
    ruvtest::JackServer &server = jack();
    ASSERT_TRUE(server.running()) << server.why();
    ASSERT_TRUE(make());
    drivertest::engine_log();
    // Choosing the chosen device still resets the engine, without closing anything.
    send("outputdeviceopt", 0L);
    EXPECT_EQ(drivertest::engine_log(), "reset\n");
    // A name the server does not have falls back to its default device.
    send("inputdevicepref", "nowhere");
    EXPECT_EQ(drivertest::engine_log(), "");
    send("outputdevicepref", "nowhere");
    EXPECT_EQ(drivertest::engine_log(), "inremapname system 2\noutremapname system 2\nreset\n");
    EXPECT_EQ(prefs(), "#AD version 1;\r#AD inputdevicepref system;\r#AD outputdevicepref system;\r");
    ConsoleCapture cap;
    typedmess(d_, gensym("setup"), 0, nullptr);
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"hostsound: Could not find Audio MIDI Setup"});
    EXPECT_EQ(ruv::direct_call<long>(d_, gensym("reset"), -1L), 0);
}

TEST_F(AdHostsound, RemakingThePairWhileTheDeviceRunsIsSafe)
{
    ruvtest::JackServer &server = jack();
    ASSERT_TRUE(server.running()) << server.why();
    ASSERT_TRUE(make());
    drivertest::set_dspstate(true);
    for (int round = 0; round < 5; ++round) {
        ruv::direct_call_void(d_, gensym("start"));
        long before = record().calls;
        EXPECT_TRUE(ruvtest::run_loop_until([&] { return record().calls > before + 2; }, 5000)) << round;
        // The buffers go and come back while the device thread is busy with them.
        send("outputdevicepref", "system");
    }
}

// When the server changes what the device's ports are wired to, the device type says
// its hardware changed: the chosen devices are still there, so the engine is only told
// to show the new state ("initui"); nothing is remade.
TEST_F(AdHostsound, ARewiredDeviceTellsTheEngineToShowItsNewState)
{
    ruvtest::JackServer &server = jack();
    ASSERT_TRUE(server.running()) << server.why();
    ASSERT_TRUE(make());
    ASSERT_TRUE(start_running());

    Client client = rewiring_client();
    jack_client_t *rewire = client.get();
    ASSERT_NE(rewire, nullptr);
    const char **feeding = feeding_first_playback(rewire);
    ASSERT_NE(feeding, nullptr) << "the device's first output is wired to the first playback port";
    unwire_first_playback(rewire, feeding);
    const std::string log = engine_log_until("initui");
    EXPECT_NE(log.find("initui"), std::string::npos) << log;
    EXPECT_EQ(log.find("reset"), std::string::npos) << log;
}

// A block that takes long: while the device's thread is in it, the server cannot start
// a cycle for it, and a change of its wiring is told to the device before the wiring
// the device reads has changed with it.
std::atomic<bool> g_holding{false};
std::atomic<bool> g_held{false};
std::chrono::steady_clock::time_point g_hold_until;

void holding_process(_adobj *driver, long n)
{
    if (g_holding.load()) {
        g_held.store(true);
        while (std::chrono::steady_clock::now() < g_hold_until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        g_holding.store(false);
    }
    drivertest::record_process(driver, n);
}

// The wiring changes while a block is under way: told of it before the wiring it reads
// is new, the device still sees the change once the wiring it reads has caught up.
TEST_F(AdHostsound, ARewiringToldBeforeTheWiringChangedStillReachesTheEngine)
{
    ruvtest::JackServer &server = jack();
    ASSERT_TRUE(server.running()) << server.why();
    g_holding.store(false);
    ASSERT_TRUE(make());
    d_->process = holding_process;
    ASSERT_TRUE(start_running());

    Client client = rewiring_client();
    jack_client_t *rewire = client.get();
    ASSERT_NE(rewire, nullptr);
    const char **feeding = feeding_first_playback(rewire);
    ASSERT_NE(feeding, nullptr);
    g_held.store(false);
    g_hold_until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    g_holding.store(true);
    ASSERT_TRUE(ruvtest::run_loop_until([] { return g_held.load(); }, 5000));
    unwire_first_playback(rewire, feeding);
    // The notice is handled while the block still holds the cycle back.
    EXPECT_TRUE(ruvtest::run_loop_until([] { return !g_holding.load(); }, 5000));
    const std::string log = engine_log_until("initui");
    EXPECT_NE(log.find("initui"), std::string::npos) << log;
    EXPECT_EQ(log.find("reset"), std::string::npos) << log;
}

// What freeing a running device whose server crashed or stopped answering gives, as an
// exit status of its own process: 0 when the free returned in time with what it should
// have posted, 12 when it hung (a watchdog ends the process instead).
constexpr int kFreeHung = 12;

int free_under_a_lost_server(_adobj *d, ruvtest::JackServer &server, int signal_number)
{
    if (!server.running()) return 10;
    drivertest::set_dspstate(true);
    ruv::direct_call_void(d, gensym("start"));
    if (!ruvtest::run_loop_until([] { return record().calls > 2; }, 5000)) return 11;
    std::mutex lock;
    std::condition_variable done;
    bool freed = false;
    std::thread watchdog([&] {
        std::unique_lock hold(lock);
        if (done.wait_for(hold, std::chrono::seconds(30), [&] { return freed; })) return;
        std::fprintf(stderr, "freeing the device still waits after 30 s\n");
        std::fflush(stderr);
        _exit(kFreeHung);
    });
    if (!server.send_signal(signal_number)) return 14;
    ConsoleCapture cap;
    drivertest::set_dspstate(false);
    object_free(d);
    {
        std::lock_guard hold(lock);
        freed = true;
    }
    done.notify_all();
    watchdog.join();
    if (signal_number == SIGSTOP) {
        server.send_signal(SIGKILL);  // the halted server goes for good
        const std::vector<std::string> said = {
            "the audio device system did not close within 5 s and is left to close on its own"};
        if (cap.texts() != said) return 13;
    }
    return 0;
}

// A server that crashes or halts while the device runs: freeing the device returns,
// with a console error where the server does not answer. Each case runs in a process
// of its own, with a server of its own; that server takes the machine's server slot
// and its name, which a server this process runs for its other tests holds.
TEST_F(AdHostsound, FreeingTheDeviceOfALostServerReturns)
{
    if (ruvtest::JackServer::in_use()) GTEST_SKIP() << "this process runs a JACK server for its other tests";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int signal_number : {SIGKILL, SIGSTOP}) {
        SCOPED_TRACE("signal " + std::to_string(signal_number));
        EXPECT_EXIT(
            {
                ruvtest::JackServer &server = jack();
                _adobj *d = make();
                d_ = nullptr;  // freed by the case itself
                int status = d ? free_under_a_lost_server(d, server, signal_number) : 15;
                server_.reset();  // what the server left goes with it
                _exit(status);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

TEST(HostsoundConvert, ClipsOnTheWayOutAndClearsTheEngineBuffer)
{
    // Nine samples: two groups of four and a rest of one.
    const std::vector<double> engine = {-3.0, -1.0, -0.5, 0.0, 0.25, 1.0, 2.0, 1e9, 0.75};
    const std::vector<float> clipped = {-1.0f, -1.0f, -0.5f, 0.0f, 0.25f, 1.0f, 1.0f, 1.0f, 0.75f};
    std::vector<double> buffer = engine;
    std::vector<float> device(engine.size(), 9.0f);
    hostsound::to_device(buffer.data(), device.data(), int(buffer.size()));
    EXPECT_EQ(device, clipped);
    EXPECT_EQ(buffer, std::vector<double>(engine.size(), 0.0));
    std::vector<double> back(engine.size(), 9.0);
    hostsound::from_device(device.data(), back.data(), int(device.size()));
    EXPECT_EQ(back, std::vector<double>(clipped.begin(), clipped.end()));
}

// The JACK client library's look for a server it does not find says nothing on
// standard error: what is there is the wrapper's line for the system log.
TEST_F(AdHostsound, WithoutJackItUsesAlsa)
{
    ruvtest::NoJackServer nojack;
    ruvtest::StandardError standard_error;
    ASSERT_TRUE(make());
    EXPECT_EQ(standard_error.text(), "jaudiowrapper_createdevice default default\n");
    EXPECT_GT(d_->numoutputs, 0);
    EXPECT_EQ(d_->sr, 44100);
    std::string text = prefs();
    EXPECT_EQ(text.find("outputdevicepref system"), std::string::npos) << text;
    EXPECT_NE(text.find("#AD outputdevicepref"), std::string::npos) << text;
    // Without arguments the driver is a dummy that owns no device.
    _adobj *dummy = drivertest::new_driver("ad_hostsound", 0, nullptr);
    ASSERT_TRUE(dummy);
    EXPECT_EQ(dummy->dummy, 1);
    object_free(dummy);
}

}  // namespace
