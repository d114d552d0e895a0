// The tandem audio driver without a mixer: made only with the ReWire system there, its
// device registered by a link that replaces nothing but a link, its configuration file
// written once and read, its lists, options, channels and preferences, the MIDI port
// pairs it asks the MIDI system for, and the clock source "rewire".
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "adtandem_world.h"
#include "console_capture.h"
#include "gui_display.h"
#include "media/midi/direct_call.h"
#include "ruv/binbuf.h"
#include "ruv/dispatch.h"
#include "ruv/itm.h"
#include "ruv/symbol.h"
#include "ruv/sysmidi.h"
#include "test_files.h"

namespace fs = std::filesystem;
using adtandemtest::world;

namespace {

// Posted as the last error whenever no driver can be made, after a line giving the particular
// reason. The two spaces after the colon belong to the expected text.
const char *kCheckInstallation = "ad_tandem:  please check ReWire installation and restart Ruv/Gub.";

// Holds at most one driver for TearDown to free. A test that frees d_ itself must clear it or
// assign a new driver before it can end, or the object would be freed twice.
class AdTandem : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An empty root means the test folder could not be used; the fatal assertion keeps the
        // test body from running file operations on paths built from it.
        ASSERT_FALSE(world().root.empty());
        drivertest::engine_log();
    }
    void TearDown() override
    {
        if (d_) object_free(d_);
        d_ = nullptr;
    }
    // Flattens the captured rows into one string, each as its kind, a space, the text and a
    // newline. Kind 1 marks the errors here and kind 0 the plain notices, so one comparison checks
    // kind, wording, order and the absence of further rows.
    std::string posts(const ConsoleCapture &console)
    {
        std::string all;
        for (const CapturedRow &r : console.rows()) all += std::to_string(r.kind) + " " + r.text + "\n";
        return all;
    }
    void send(const char *selector, long value)
    {
        atom a;
        atom_setlong(&a, value);
        typedmess(d_, gensym(selector), 1, &a);
    }

    _adobj *d_ = nullptr;
};

// Nothing here calls install_rewire, so the test needs a world in which the ReWire system has not
// been put in place yet.
TEST_F(AdTandem, NoDriverWithoutTheReWireSystem)
{
    // With a system-wide folder present the missing system cannot be staged, so the test is
    // skipped rather than failed.
    if (fs::exists("/usr/local/share/Propellerhead Software/ReWire"))
        GTEST_SKIP() << "this machine has a system-wide ReWire folder";
    ConsoleCapture console;
    EXPECT_EQ(adtandemtest::make_driver(), nullptr);
    EXPECT_EQ(posts(console), std::string("1 ReWire system not installed.\n1 ") + kCheckInstallation + "\n");
    // The failed attempt must leave no registration behind.
    EXPECT_FALSE(fs::exists(adtandemtest::registration()));
    // Without arguments the engine gets a dummy, which owns nothing.
    _adobj *dummy = drivertest::new_driver("ad_tandem", 0, nullptr);
    ASSERT_TRUE(dummy);
    EXPECT_EQ(dummy->dummy, 1);
    object_free(dummy);
}

TEST_F(AdTandem, RegistersItsDeviceWithALinkAndReplacesOnlyALink)
{
    adtandemtest::install_rewire();
    const fs::path link = adtandemtest::registration();
    // The target the registration link must have. It lies in the test world's own drivers folder.
    const fs::path device = world().drivers / "GubReWireDevice.bundle";
    const std::string name = world().name;
    {
        ConsoleCapture console;
        d_ = adtandemtest::make_driver();
        ASSERT_TRUE(d_);
        EXPECT_EQ(posts(console), "0 Registered " + name +
                                      " ReWire Device\n0 Please restart your ReWire mixer application.\n");
        // Fatal, because read_symlink throws when the path is not a link.
        ASSERT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link), device);
        object_free(d_);
        d_ = nullptr;
    }
    {
        // Registered already: nothing to say.
        ConsoleCapture console;
        // The link from the block above is still there and now leads to an existing folder.
        // create_directories does nothing if the folder is there already.
        fs::create_directories(device);
        d_ = adtandemtest::make_driver();
        ASSERT_TRUE(d_);
        EXPECT_EQ(posts(console), "");
        object_free(d_);
        d_ = nullptr;
    }
    {
        // A link elsewhere is replaced.
        fs::remove(link);
        fs::create_symlink(world().root, link);
        ConsoleCapture console;
        // This driver is not freed here: it stays alive through the loop below, and TearDown frees
        // it.
        d_ = adtandemtest::make_driver();
        ASSERT_TRUE(d_);
        EXPECT_EQ(fs::read_symlink(link), device);
    }
    // A file or a folder at the link's place is the user's own: it stays, and there is
    // no driver, though one was made before.
    for (bool folder : {false, true}) {
        // The first pass removes the link left by the block above, the second the file written by
        // the first pass.
        fs::remove(link);
        if (folder) {
            // The inner folder gives the place some content, so the check below shows that the
            // contents survived and not just the outer folder.
            fs::create_directories(link / "inside");
        } else {
            ruvtest::write_file(link, "mine");
        }
        ConsoleCapture console;
        EXPECT_EQ(adtandemtest::make_driver(), nullptr);
        EXPECT_EQ(posts(console), "1 ad_tandem: unable to register rewire device " + name +
                                      ", error 666\n1 " + kCheckInstallation + "\n");
        EXPECT_FALSE(fs::is_symlink(link));
        if (folder) {
            EXPECT_TRUE(fs::is_directory(link / "inside"));
            // Clears the place for later tests. The folder is not empty, so a plain remove would
            // fail on it.
            fs::remove_all(link);
        } else {
            EXPECT_EQ(ruvtest::read_file(link), "mine");
        }
    }
}

TEST_F(AdTandem, TheConfigurationFileIsWrittenOnceAndRead)
{
    adtandemtest::install_rewire();
    const fs::path config = world().drivers / "gub_rewire.config";
    // Removing the file makes the next driver write its defaults; one left by an earlier test
    // would be read instead.
    fs::remove(config);
    d_ = adtandemtest::make_driver();
    ASSERT_TRUE(d_);
    EXPECT_EQ(ruvtest::read_file(config), "name=\"" + world().name + "\"\nchannels=16\n");
    // The outputs follow the channels line of the file, 16 by default. There are no inputs, since
    // the driver only feeds the mixer.
    EXPECT_EQ(d_->numoutputs, 16);
    EXPECT_EQ(d_->numinputs, 0);
    // No rate is known until a mixer or a setsr message supplies one, so it starts at 0.
    EXPECT_EQ(d_->sr, 0);
    EXPECT_EQ(d_->vs, 1024);
    EXPECT_EQ(d_->bufsize, 8192);
    object_free(d_);
    // What the user wrote wins.
    ruvtest::write_file(config, "name=\"" + world().name + "\"\nchannels=6\n");
    d_ = adtandemtest::make_driver();
    ASSERT_TRUE(d_);
    EXPECT_EQ(d_->numoutputs, 6);
    EXPECT_EQ(ruvtest::read_file(config), "name=\"" + world().name + "\"\nchannels=6\n");
}

TEST_F(AdTandem, ListsOptionsChannelsAndPreferences)
{
    adtandemtest::install_rewire();
    d_ = adtandemtest::make_driver();
    ASSERT_TRUE(d_);
    long values[32] = {}, count = 0;
    long rate = 48000;
    // With no mixer linked the requested rate is accepted unchanged, and it then becomes the only
    // entry in the list of rates.
    ruv::direct_call_void(d_, gensym("setsr"), &rate);
    EXPECT_EQ(rate, 48000);
    ruv::direct_call_void(d_, gensym("srchoices"), values, &count);
    EXPECT_EQ(std::vector<long>(values, values + count), std::vector<long>{48000});
    ruv::direct_call_void(d_, gensym("vschoices"), values, &count);
    EXPECT_EQ(std::vector<long>(values, values + count),
              (std::vector<long>{32, 64, 128, 256, 512, 1024, 2048, 4096, 8192}));
    // A size above the largest choice is cut down to it: 16384 becomes 8192, both in the driver
    // and in the caller's variable, which is how the caller learns of the change.
    long vs = 16384;
    ruv::direct_call_void(d_, gensym("setvs"), &vs);
    EXPECT_EQ(vs, 8192);
    EXPECT_EQ(d_->vs, 8192);

    ruv::direct_call_void(d_, gensym("numoptions"), &count);
    EXPECT_EQ(count, 1);
    // The caller provides the space for the choices: 20 places hold the 17 names from "0" to "16".
    symbol *choices[20] = {};
    _optiondefblk def{};
    def.choices = choices;
    ruv::direct_call_void(d_, gensym("defoption"), 0L, &def);
    EXPECT_STREQ(def.label->name, "Midi Ports");
    EXPECT_STREQ(def.message->name, "nummidiports");
    EXPECT_STREQ(def.third->name, "");
    EXPECT_EQ(def.worda, 0);
    EXPECT_EQ(def.wordb, 0);
    ASSERT_EQ(def.choicecount, 17);
    EXPECT_STREQ(choices[0]->name, "0");
    EXPECT_STREQ(choices[16]->name, "16");
    // Starts at -1, which is no possible number of pairs, so an unanswered message would be
    // noticed. A new driver has one pair.
    long pairs = -1;
    ruv::direct_call_void(d_, gensym("getoption"), 0L, &pairs);
    EXPECT_EQ(pairs, 1);

    _chandefblk out{}, in{};
    // Index 2 is the third output, hence the name and number 3; the 0 asks for an output.
    ruv::direct_call_void(d_, gensym("defchan"), 2L, 0L, &out);
    EXPECT_STREQ(out.name->name, "ReWire Out 3");
    EXPECT_EQ(out.number, 3);
    EXPECT_EQ(out.wordc, 4);
    EXPECT_EQ(out.isinput, 0);
    // Set to 9 beforehand so that the 0 found afterwards must have been written by the driver. As
    // there are no inputs, the input record is marked as one but gets no name.
    in.wordd = 9;
    ruv::direct_call_void(d_, gensym("defchan"), 0L, 1L, &in);
    EXPECT_EQ(in.isinput, 1);
    EXPECT_EQ(in.wordd, 0);
    EXPECT_EQ(in.name, nullptr);

    // A third address is passed along with the two the driver fills, and it has to come back
    // unchanged.
    symbol *name = nullptr, *untouched = gensym("untouched");
    long flags = -1;
    ruv::direct_call_void(d_, gensym("driverinfo"), &name, &flags, &untouched);
    EXPECT_STREQ(name->name, "ad_tandem");
    EXPECT_EQ(flags, 0);
    EXPECT_STREQ(untouched->name, "untouched");

    // Before the main loop runs, the preferences save the version just received. Once the loop has
    // run the driver saves its own version number instead, so the text is taken twice, each time
    // into a new binbuf.
    send("version", 1);
    binbuf *b = binbuf_new();
    ruv::direct_call_void(d_, gensym("saveprefs"), b);
    EXPECT_EQ(drivertest::binbuf_text(b), "#AD version 1;\r#AD nummidiports 1;\r");
    object_free(b);
    ruvtest::run_loop(50);
    b = binbuf_new();
    ruv::direct_call_void(d_, gensym("saveprefs"), b);
    EXPECT_EQ(drivertest::binbuf_text(b), "#AD version 20040504;\r#AD nummidiports 1;\r");
    object_free(b);
}

// Collects the names of the input ports for 1 or the output ports for 0, in the order the MIDI
// system visits them. The callback captures nothing, so that it can be passed as a plain function,
// and gets the vector through its void pointer.
std::vector<std::string> port_names(long isinput)
{
    std::vector<std::string> names;
    sysmidi_iterate([](midiportinfo *p,
                       void *arg) { static_cast<std::vector<std::string> *>(arg)->push_back(p->name->name); },
                    &names, isinput);
    return names;
}

TEST_F(AdTandem, MidiPortPairsComeAndGoThroughTheMidiSystem)
{
    adtandemtest::install_rewire();
    d_ = adtandemtest::make_driver();
    ASSERT_TRUE(d_);
    const std::vector<std::string> one = {"ReWire 1"}, three = {"ReWire 1", "ReWire 2", "ReWire 3"};
    EXPECT_EQ(port_names(1), one);
    EXPECT_EQ(port_names(0), one);
    // Empties the log so that the comparison below sees only what this change causes: going from
    // one pair to three sends the engine a single reset.
    drivertest::engine_log();
    send("nummidiports", 3);
    EXPECT_EQ(port_names(1), three);
    EXPECT_EQ(port_names(0), three);
    EXPECT_EQ(drivertest::engine_log(), "reset\n");
    // Each port sits in the slot of its number: bus 0, channels 0 to 2.
    for (long i = 0; i < 3; ++i) {
        // Names count from one and slots from zero, so "ReWire 3" has data2 equal to 2, on the
        // input side and the output side alike.
        EXPECT_EQ(sysmidi_nametoport(gensym(three[size_t(i)].c_str()), 1)->data2, i);
        EXPECT_EQ(sysmidi_nametoport(gensym(three[size_t(i)].c_str()), 0)->data2, i);
    }
    // Shrinking takes away the pair with the highest number and leaves the others under their
    // names.
    send("nummidiports", 2);
    EXPECT_EQ(port_names(1), (std::vector<std::string>{"ReWire 1", "ReWire 2"}));
    send("nummidiports", 0);
    EXPECT_TRUE(port_names(1).empty());
    EXPECT_TRUE(port_names(0).empty());
    long pairs = -1;
    ruv::direct_call_void(d_, gensym("getoption"), 0L, &pairs);
    EXPECT_EQ(pairs, 0);
    // After a count of zero, numbering starts again at 1.
    send("nummidiports", 2);
    EXPECT_EQ(port_names(0), (std::vector<std::string>{"ReWire 1", "ReWire 2"}));
    // Freeing the driver takes its ports away.
    object_free(d_);
    // Cleared at once so that TearDown does not free the driver a second time.
    d_ = nullptr;
    EXPECT_TRUE(port_names(1).empty());
    EXPECT_TRUE(port_names(0).empty());
}

TEST_F(AdTandem, PortRecordsComeOnlyFromTheMidiDriver)
{
    adtandemtest::install_rewire();
    d_ = adtandemtest::make_driver();
    ASSERT_TRUE(d_);
    // A message from a patch to the bound driver carries numbers, not port records.
    ConsoleCapture console;
    // These selectors expect the record of a port. A plain number in its place must be turned down
    // before it can be used as an address.
    for (const char *selector :
         {"attachmidiinput", "detachmidiinput", "attachmidioutput", "detachmidioutput"})
        send(selector, 4096);
    // The first atom is again a number where a record belongs, so the message is refused whatever
    // bytes follow it.
    atom bytes[6];
    atom_setlong(bytes, 4096);
    for (long i = 1; i < 5; ++i) atom_setlong(bytes + i, 0x40);
    atom_setfloat(bytes + 5, 0);
    typedmess(d_, gensym("sendbytes"), 6, bytes);
    // Built in the order of sending, so the comparison asks for exactly one error for each of the
    // five messages and no others.
    std::vector<std::string> refused;
    for (const char *selector :
         {"attachmidiinput", "detachmidiinput", "attachmidioutput", "detachmidioutput", "sendbytes"})
        refused.push_back(std::string("bad arguments for message \"") + selector + "\"");
    EXPECT_EQ(console.texts(1), refused);
    long pairs = -1;
    // The refused detach messages removed nothing: the single pair is still there.
    ruv::direct_call_void(d_, gensym("getoption"), 0L, &pairs);
    EXPECT_EQ(pairs, 1);
}

TEST_F(AdTandem, StartingWithoutAMixerFailsAndStopsTheEngine)
{
    adtandemtest::install_rewire();
    d_ = adtandemtest::make_driver();
    ASSERT_TRUE(d_);
    drivertest::engine_log();
    ConsoleCapture console;
    ruv::direct_call_void(d_, gensym("start"));
    // The error is there as soon as the call returns, while the stop only reaches the engine once
    // the main loop runs, hence the wait below.
    EXPECT_EQ(console.texts(1),
              std::vector<std::string>{"ad_tandem: error starting audio.  Is ReWire mixer running?"});
    EXPECT_TRUE(ruvtest::run_loop_until([] { return drivertest::engine_log() == "stop\n"; }, 3000));
}

// What the clock source answers: ticks, state, tempo, numerator, denominator, rate.
struct Answers {
    double ticks;
    long state;
    double tempo;
    long numerator, denominator;
    double sr;
    bool operator==(const Answers &) const = default;
};

// GoogleTest finds this through the argument's namespace and uses it in failure messages, so it
// has to stay in the same namespace as Answers.
void PrintTo(const Answers &a, std::ostream *os)
{
    *os << a.ticks << " ticks, state " << a.state << ", tempo " << a.tempo << ", " << a.numerator << "/"
        << a.denominator << ", " << a.sr << " Hz";
}

// Asks the source through its function pointers. The state is returned while the others are
// written through addresses; all fields start at zero, so an answer never given would read as 0.
Answers answers(clocksource *source)
{
    Answers a{};
    source->getticks(source, nullptr, &a.ticks);
    a.state = source->getstate(source, nullptr);
    source->gettempo(source, nullptr, &a.tempo);
    source->gettimesignature(source, nullptr, &a.numerator, &a.denominator);
    source->getsr(source, nullptr, &a.sr);
    return a;
}

TEST_F(AdTandem, TheClockSourceReadsTheMixersRecord)
{
    // The source can be found before this test makes a driver. Its neutral answers are 4/4 and
    // 44100 Hz, with no position, state or tempo.
    clocksource *source = itm_clocksource_getnamed(gensym("rewire"), 0);
    ASSERT_TRUE(source);
    // No server runs: the neutral answers.
    EXPECT_EQ(answers(source), (Answers{0, 0, 0, 4, 4, 44100}));

    adtandemtest::install_rewire();
    d_ = adtandemtest::make_driver();
    ASSERT_TRUE(d_);
    // The test fills this record by hand in place of a mixer, and the source computes its answers
    // from it.
    _linksync *sync = adtandemtest::hostsync();
    ASSERT_TRUE(sync);
    long rate = 48000;
    ruv::direct_call_void(d_, gensym("setsr"), &rate);
    sync->quarters = 2.5;
    sync->playing = 1;
    sync->samplesperquarter = 24000;
    sync->numerator = 6;
    sync->denominator = 8;
    // At 480 ticks to a quarter note, 2.5 quarters are 1200 ticks. At 48000 samples a second, a
    // quarter of 24000 samples lasts half a second, which gives a tempo of 60 × 48000 / 24000 =
    // 120.
    EXPECT_EQ(answers(source), (Answers{1200, 1, 120, 6, 8, 48000}));
    // A record without a quarter-note length has no tempo, rather than an endless one.
    sync->samplesperquarter = 0;
    EXPECT_EQ(answers(source).tempo, 0);
}

}  // namespace
