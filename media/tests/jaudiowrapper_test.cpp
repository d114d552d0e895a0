// The audio-device wrapper "jaudiowrapper" and its type list: the device types, the
// choice of a type, the null ALSA device's rates and channels, and a device of a
// private JACK server run with its callback, reopened when its rate changes.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "audio_devices.h"
#include "console_capture.h"
#include "gui_display.h"
#include "media/midi/direct_call.h"
#include "ruv/object.h"
#include "ruv/pluginhost.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "standard_error.h"

namespace {

struct Blocks {
    std::atomic<long> count{0};
    std::atomic<int> frames{0};
    std::atomic<int> outputs{0};
};

void count_block(object *owner, const float *const *, int, float *const *out, int numout, int frames)
{
    auto *blocks = reinterpret_cast<Blocks *>(owner);
    for (int i = 0; i < numout; ++i)
        if (out[i]) std::fill(out[i], out[i] + frames, 0.0f);
    blocks->frames = frames;
    blocks->outputs = numout;
    blocks->count.fetch_add(1);
}

class Wrapper {
public:
    Wrapper(const char *type, object *owner = nullptr)
    {
        x_ = static_cast<object *>(object_new(gensym("nobox"), gensym("jaudiowrapper"), owner, gensym(type)));
    }
    ~Wrapper()
    {
        if (x_) object_free(x_);
    }
    explicit operator bool() const { return x_ != nullptr; }
    object *get() const { return x_; }

    std::vector<std::string> names(const char *selector, long output = -1)
    {
        symbol **names = nullptr;
        long count = 0;
        if (output < 0)
            ruv::direct_call_void(x_, gensym(selector), &names, &count);
        else
            ruv::direct_call_void(x_, gensym(selector), output, &names, &count);
        std::vector<std::string> out;
        for (long i = 0; i < count; ++i) out.push_back(names[i]->name);
        if (names) sysmem_freeptr(names);
        return out;
    }
    std::vector<double> rates()
    {
        double *rates = nullptr;
        long count = 0;
        ruv::direct_call_void(x_, gensym("getsamplerates"), &rates, &count);
        std::vector<double> out(rates, rates + count);
        if (rates) sysmem_freeptr(rates);
        return out;
    }
    long number(const char *selector, long fallback = -99)
    {
        long value = fallback;
        ruv::direct_call_void(x_, gensym(selector), &value);
        return value;
    }
    double default_rate()
    {
        double rate = -1;
        ruv::direct_call_void(x_, gensym("getdefaultsamplerate"), &rate);
        return rate;
    }
    void call(const char *selector) { ruv::direct_call_void(x_, gensym(selector)); }
    void call(const char *selector, long value) { ruv::direct_call_void(x_, gensym(selector), value); }

private:
    object *x_ = nullptr;
};

class AudioWrapper : public ::testing::Test {
protected:
    void SetUp() override
    {
        ruvtest::use_null_alsa_device();
        jaudiowrapper_initclass();
    }
};

TEST_F(AudioWrapper, TypesAreAlsaThenJack)
{
    object *list = static_cast<object *>(object_new(gensym("nobox"), gensym("jaw_typelist")));
    ASSERT_TRUE(list);
    symbol **types = nullptr;
    long count = 0;
    ruv::direct_call_void(list, gensym("gettypes"), &types, &count);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(types[0]->name, "ALSA");
    EXPECT_STREQ(types[1]->name, "JACK");
    object_free(list);

    ConsoleCapture cap;
    EXPECT_FALSE(Wrapper("CoreAudio"));
    EXPECT_FALSE(Wrapper("alsa"));
    EXPECT_EQ(cap.texts(), (std::vector<std::string>{"unknown audio device type CoreAudio",
                                                     "unknown audio device type alsa"}));
    // The empty symbol takes the first type.
    Wrapper first(""), alsa("ALSA");
    ASSERT_TRUE(first);
    EXPECT_EQ(first.names("getdevicenames", 1), alsa.names("getdevicenames", 1));
}

TEST_F(AudioWrapper, NullAlsaDeviceListsRatesAndChannels)
{
    Wrapper w("ALSA");
    ASSERT_TRUE(w);
    std::vector<std::string> outputs = w.names("getdevicenames", 1);
    ASSERT_FALSE(outputs.empty());
    // No device name is stored until a device is chosen.
    EXPECT_EQ(w.number("getcurrentinputdeviceindex"), 0);
    EXPECT_EQ(w.number("getcurrentoutputdeviceindex"), 0);
    std::vector<double> rates = w.rates();
    EXPECT_NE(std::find(rates.begin(), rates.end(), 44100.0), rates.end());
    EXPECT_NE(std::find(rates.begin(), rates.end(), 96000.0), rates.end());
    EXPECT_EQ(w.default_rate(), 44100.0);
    long channels = w.number("getnumoutputchannels");
    EXPECT_GT(channels, 0);
    EXPECT_EQ(long(w.names("getoutputchannelnames").size()), channels);
    EXPECT_GT(w.number("getdefaultvectorsize"), 0);
}

// With no JACK server the device list is empty, the client library says nothing on
// standard error, and one console line says why, however often the list is asked for.
TEST_F(AudioWrapper, WithoutAJackServerOneConsoleLineSaysWhyThereAreNoDevices)
{
    ruvtest::NoJackServer none;
    ConsoleCapture console;
    ruvtest::StandardError standard_error;
    Wrapper w("JACK");
    ASSERT_TRUE(w);
    EXPECT_EQ(w.names("getdevicenames", 1), std::vector<std::string>{});
    EXPECT_EQ(w.names("getdevicenames", 0), std::vector<std::string>{});
    EXPECT_EQ(w.number("getcurrentoutputdeviceindex"), 0);
    EXPECT_EQ(standard_error.text(), "");
    EXPECT_EQ(console.texts(), std::vector<std::string>{"no JACK devices: no JACK server answers"});
}

// A JACK server of 48000 Hz and 256 frames, and a wrapper of its "system" device that
// counts its blocks.
struct JackSystem {
    ruvtest::JackServer server{48000, 256};
    Blocks blocks;
    Wrapper w{"JACK", reinterpret_cast<object *>(&blocks)};
    std::vector<std::string> outputs;
    // Whether the server runs and the wrapper could make the device; the outputs it lists.
    bool made()
    {
        if (!server.running() || !w) return false;
        outputs = w.names("getdevicenames", 1);
        ruv::direct_call_void(w.get(), gensym("createdevice"), gensym("system"), gensym("system"));
        return true;
    }
};

// A JACK client of this process with one MIDI port, as the system MIDI driver has.
class OwnMidiClient {
public:
    explicit OwnMidiClient(const char *name)
    {
        void *jack = dlopen("libjack.so.0", RTLD_NOW | RTLD_GLOBAL);
        if (!jack) return;
        using open_fn = jack_client_t *(*)(const char *, jack_options_t, jack_status_t *, ...);
        using register_fn =
            jack_port_t *(*)(jack_client_t *, const char *, const char *, unsigned long, unsigned long);
        auto open = reinterpret_cast<open_fn>(dlsym(jack, "jack_client_open"));
        auto add = reinterpret_cast<register_fn>(dlsym(jack, "jack_port_register"));
        close_ = reinterpret_cast<int (*)(jack_client_t *)>(dlsym(jack, "jack_client_close"));
        auto name_of = reinterpret_cast<char *(*)(jack_client_t *)>(dlsym(jack, "jack_get_client_name"));
        jack_status_t status{};
        client_ = open(name, JackNoStartServer, &status);
        if (!client_) return;
        add(client_, "keys", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        name_ = name_of(client_);
    }
    ~OwnMidiClient()
    {
        if (client_) close_(client_);
    }
    const std::string &name() const { return name_; }

private:
    jack_client_t *client_ = nullptr;
    int (*close_)(jack_client_t *) = nullptr;
    std::string name_;
};

// The process's own JACK clients are no devices: neither its MIDI client nor the
// client a device opens, which the server names "Ruv-01" when the MIDI client holds
// the program's name.
TEST_F(AudioWrapper, JackDevicesAreOtherProgramsOnly)
{
    ruvtest::JackServer server{48000, 256};
    ASSERT_TRUE(server.running()) << server.why();
    OwnMidiClient midi("Ruv"), named("Ruv MIDI");
    ASSERT_EQ(midi.name(), "Ruv");
    ASSERT_EQ(named.name(), "Ruv MIDI");
    Wrapper w("JACK");
    ASSERT_TRUE(w);
    ruv::direct_call_void(w.get(), gensym("createdevice"), gensym("system"), gensym("system"));
    EXPECT_EQ(w.number("getnumoutputchannels"), 2) << "the device is made, with a client of its own";
    for (long output : {0L, 1L}) {
        SCOPED_TRACE(output ? "outputs" : "inputs");
        EXPECT_EQ(w.names("getdevicenames", output), std::vector<std::string>{"system"});
    }
    EXPECT_EQ(w.number("getcurrentoutputdeviceindex"), 0);
}

TEST_F(AudioWrapper, JackDeviceRunsAndReopensOnANewRate)
{
    JackSystem jack;
    ASSERT_TRUE(jack.made()) << jack.server.why();
    Blocks &blocks = jack.blocks;
    Wrapper &w = jack.w;
    const std::vector<std::string> &outputs = jack.outputs;
    ASSERT_NE(std::find(outputs.begin(), outputs.end(), "system"), outputs.end());
    long index = w.number("getcurrentoutputdeviceindex");
    EXPECT_EQ(outputs[size_t(index)], "system");
    // The server offers one rate, its own.
    EXPECT_EQ(w.rates(), std::vector<double>{48000.0});
    EXPECT_EQ(w.default_rate(), 48000.0);
    EXPECT_EQ(w.number("getnumoutputchannels"), 2);

    ruv::direct_call_void(w.get(), gensym("setiocallback"), reinterpret_cast<void *>(count_block));
    w.call("setsamplerate", 48000);
    w.call("setvectorsize", 256);
    w.call("start");
    EXPECT_TRUE(ruvtest::run_loop_until([&] { return blocks.count > 5; }, 5000));
    EXPECT_EQ(blocks.frames, 256);
    EXPECT_EQ(blocks.outputs, 2);

    // A new rate on a running device stops, reopens and starts it again.
    w.call("setsamplerate", 44100);
    long after = blocks.count;
    EXPECT_TRUE(ruvtest::run_loop_until([&] { return blocks.count > after + 5; }, 5000));
    w.call("stop");
    long stopped = blocks.count;
    ruvtest::run_loop(100);
    EXPECT_EQ(blocks.count, stopped);
}

// Each change of rate or vector size reopens the device, running or stopped: the
// device keeps its names and channels, and a running one goes on handing out blocks.
// The process thread of the server's client ends at each reopen, often in the middle
// of a cycle on a loaded machine; none of that may leave the next start waiting.
TEST_F(AudioWrapper, JackDeviceReopensRunningOrStoppedAgainAndAgain)
{
    JackSystem jack;
    ASSERT_TRUE(jack.made()) << jack.server.why();
    Blocks &blocks = jack.blocks;
    Wrapper &w = jack.w;
    const std::vector<std::string> &outputs = jack.outputs;
    ruv::direct_call_void(w.get(), gensym("setiocallback"), reinterpret_cast<void *>(count_block));
    w.call("start");
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return blocks.count > 2; }, 5000));

    struct Change {
        const char *selector;
        long value;
        bool running;
    };
    const Change changes[] = {
        {"setsamplerate", 44100, true},  {"setvectorsize", 512, true},   {"setsamplerate", 96000, false},
        {"setvectorsize", 128, false},   {"setsamplerate", 48000, true}, {"setvectorsize", 256, true},
        {"setsamplerate", 44100, false}, {"setsamplerate", 48000, true},
    };
    for (const Change &c : changes) {
        SCOPED_TRACE(std::string(c.selector) + " " + std::to_string(c.value) +
                     (c.running ? " running" : " stopped"));
        if (!c.running) w.call("stop");
        w.call(c.selector, c.value);
        if (!c.running) {
            long stopped = blocks.count;
            ruvtest::run_loop(50);
            EXPECT_EQ(blocks.count, stopped);
            w.call("start");
        }
        long before = blocks.count;
        EXPECT_TRUE(ruvtest::run_loop_until([&] { return blocks.count > before + 2; }, 5000));
        // The server's own rate and period, whatever was asked.
        EXPECT_EQ(blocks.frames, 256);
        EXPECT_EQ(blocks.outputs, 2);
        EXPECT_EQ(w.rates(), std::vector<double>{48000.0});
        EXPECT_EQ(outputs[size_t(w.number("getcurrentoutputdeviceindex"))], "system");
    }
    w.call("stop");
}

}  // namespace
