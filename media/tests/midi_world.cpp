// The MIDI system the media tests share (see midi_world.h).
#include "midi_world.h"

#include <cstdint>

#include "ruv/class.h"
#include "ruv/linklist.h"
#include "ruv/typedcall.h"

#ifndef RUV_BUNDLES_DIR
#error "RUV_BUNDLES_DIR must name the folder of the built test bundles"
#endif

namespace fs = std::filesystem;

namespace miditest {

namespace {

// Whatever the preferences file delivers to a name outside the MIDI system.
struct Spy {
    object ob;
};

// Registered for "anything", so one method takes whatever message arrives: the selector's name
// comes first, then the text of its atoms.
void spy_anything(Spy *, symbol *s, long argc, atom *argv)
{
    at_start().spied.push_back(std::string(s->name) + builtins_test::atoms_text(argc, argv));
}

// Has to run before sysmidi_init(): a preferences line naming midi_prefs_spy finds its receiver
// only through the symbol's thing.
void bind_spy()
{
    ruvclass *c = class_new("midi_prefs_spy", nullptr, nullptr, sizeof(Spy), nullptr, 0, 0);
    class_addmethod(c, ruvtest::as_method(spy_anything), "anything", atomtype_gimme, 0);
    class_register(gensym("nobox"), c);
    gensym("midi_prefs_spy")->thing = object_alloc(c);
}

// Every kind of line: settings for two ports, one for a port that does not exist,
// settings with wrong atoms, the driver's own, and lines for other receivers.
const char *kPrefs = R"(ruv midi driverselect "";
#SM portabbrev innum "Loop In 2" 5;
#SM portoffset innum "Loop In 2" 32;
#SM portenable "Loop Out 1" 0 1;
#SM mappingenable "Loop In 1" 0 0;
#SM portabbrev innum "No Such Port" 3;
#SM portoffset innum "Loop In 1" many;
#SM portabbrev innum "Loop In 1" 2.5;
#SM portabbrev sideways "Loop In 1" 9;
#MD remember 42;
midi_prefs_spy hello;
ruv sendtonamed midi_prefs_spy hello;
)";

// The driver answers with an integer in a pointer-sized result, hence the step through intptr_t.
// driver() is not tested here, so call it only once the driver is known to exist.
long count_of(const char *what)
{
    return static_cast<long>(
        reinterpret_cast<intptr_t>(object_method(driver(), gensym("count"), gensym(what))));
}

class World : public ::testing::Environment {
public:
    void SetUp() override
    {
        search_ = ruvtest::scratch_folder("midisearch");
        fs::create_directories(search_ / "mididrivers");
        fs::copy(fs::path(RUV_BUNDLES_DIR) / "midiloop.rvq", search_ / "mididrivers" / "midiloop.rvq",
                 fs::copy_options::recursive);
        // A failed ASSERT leaves SetUp() at once, so the manager is not started without the folder
        // that holds the driver bundle.
        ASSERT_EQ(path_addpath(ruvtest::folder_id(search_), 1, 0), 0);
        ruvtest::write_file(ruvtest::settings_folder() / "midi@midiloop.txt", kPrefs);
        bind_spy();
        internals_initclass();
        global_eventnotifier_init();
        // These four are read before sysmidi_init(), so they show what the calls answer while no
        // manager exists.
        AtStart &s = at_start();
        s.numinports = sysmidi_numinports();
        s.numoutports = sysmidi_numoutports();
        s.inchans = sysmidi_inchans();
        s.outchans = sysmidi_outchans();
        {
            // Objects made before the manager bind to nothing and send nothing.
            builtins_test::Box notes("notein", {builtins_test::A("a")});
            builtins_test::Box noteout("noteout");
            builtins_test::Box raw("midiout");
            noteout.send(0, 60);
            raw.send(0, 1);
            // The braces end the boxes' lives here, before the manager starts.
            s.made_without_manager = notes && noteout && raw;
        }
        sysmidi_init();
        s.drivers = sysmidi_hasdriver();
        // Without a driver the ports below would be null; the fields they fill then keep their -1
        // defaults.
        if (!driver()) return;
        // Copied now because reset_ports() overwrites these settings before each test.
        s.in2_abbrev = in(2)->abbrev;
        s.in2_offset = in(2)->offset;
        s.out1_enabled = out(1)->enabled;
        s.in1_mapping = in(1)->mappingenable;
        s.remembered = count_of("remembered");
        s.bymanager = count_of("bymanager");
        fs::remove(ruvtest::settings_folder() / "midi@midiloop.txt");
    }
    void TearDown() override
    {
        // With an error code, a failed removal does not throw out of the teardown.
        std::error_code ec;
        fs::remove_all(search_, ec);
    }

private:
    fs::path search_;
};

// Registered while globals are initialised, before the tests run. GoogleTest owns and deletes the
// World.
[[maybe_unused]] ::testing::Environment *const g_world = ::testing::AddGlobalTestEnvironment(new World);

}  // namespace

// A function-local static is built at first use, so no other global has to be initialised before
// it.
AtStart &at_start()
{
    static AtStart s;
    return s;
}

// The driver is reached through the port "Loop In 1", so a missing port also gives null.
object *driver()
{
    midiportinfo *p = sysmidi_nametoport(gensym("Loop In 1"), 1);
    return p ? p->driver : nullptr;
}

midiportinfo *in(int n)
{
    return sysmidi_nametoport(gensym(n == 1 ? "Loop In 1" : "Loop In 2"), 1);
}

midiportinfo *out(int n)
{
    return sysmidi_nametoport(gensym(n == 1 ? "Loop Out 1" : "Loop Out 2"), 0);
}

void drain()
{
    if (object *d = driver()) object_method(d, gensym("drain"));
    // The bound of 1000 polls turns a ring that never empties into a failed expectation instead of
    // a hang.
    for (int i = 0; i < 1000 && sysmidi_haspacket(); ++i) sched_poll(0);
    EXPECT_FALSE(sysmidi_haspacket());
}

void play(int n, std::vector<long> bytes)
{
    // The port number leads the list: play(1, {144, 60, 100}) sends the atoms 1 144 60 100.
    std::vector<atom> a{ruvtest::along(n)};
    for (long b : bytes) a.push_back(ruvtest::along(b));
    typedmess(driver(), gensym("play"), static_cast<long>(a.size()), a.data());
    drain();
}

std::vector<long> sent()
{
    std::vector<long> buf(4096);
    auto n = reinterpret_cast<intptr_t>(object_method(driver(), gensym("takesent"), buf.data(), 4096L));
    // The driver returns how many numbers it wrote; the buffer is cut to that.
    buf.resize(static_cast<size_t>(n));
    return buf;
}

void reset_ports()
{
    for (long isinput = 0; isinput < 2; ++isinput) {
        // The sum of both counts is an upper bound for either direction; the null port ends the
        // walk earlier.
        for (long i = 0; i < sysmidi_numinports() + sysmidi_numoutports(); ++i) {
            midiportinfo *p = sysmidi_indextoport(i, isinput);
            if (!p) break;
            bool fixed = p == in(1) || p == in(2) || p == out(1) || p == out(2);
            // Ports are only marked here and deleted after the loop, so the indexes do not shift
            // during the walk.
            if (!fixed) p->deletemark = 1;
        }
        sysmidi_deletemarked(isinput);
    }
    for (int n = 1; n <= 2; ++n)
        for (midiportinfo *p : {in(n), out(n)}) {
            // Port 1 gets abbrev 1 and offset 0, port 2 gets abbrev 2 and offset 16.
            p->abbrev = static_cast<int16_t>(n);
            p->offset = static_cast<int16_t>(16 * (n - 1));
            p->enabled = 1;
            p->mappingenable = p == in(n) ? 1 : 0;
            p->insysex = p->msgclass = p->channel = 0;
        }
}

void MidiTest::SetUp()
{
    ASSERT_NE(driver(), nullptr) << "the loopback driver was not loaded";
    reset_ports();
    drain();
    // The result is thrown away: it empties the driver's record, after drain() so that sends
    // caused by leftover input go too.
    sent();
    builtins_test::Log::get().clear();
}

void MidiTest::TearDown()
{
    drain();
    reset_ports();
    builtins_test::Log::get().clear();
}

}  // namespace miditest
