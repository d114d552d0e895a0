// The software-synthesiser MIDI driver "dlsbridge": each of its output ports plays a
// General MIDI synthesiser of its own (FluidSynth), started at the port's first
// message with its reverb off. The sound goes to a JACK server when one runs (a
// client named after the port, its outputs connected to the playback ports), else to
// ALSA's default device. The driver is bound to "#AU": "reverb" switches the
// synthesisers' reverb, "loadbank" loads a SoundFont or DLS bank or restores the
// built-in one.
//
// FluidSynth and JACK are opened at a synthesiser's first start, not when the driver
// loads with every start of the program: FluidSynth brings a large tree of libraries
// whose loading would delay each patch's first output.
//
// Port fields: data1 the port's synthesiser, data3 its byte collector.
#include <dlfcn.h>
#include <fluidsynth.h>
#include <jack/jack.h>
#include <stdlib.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmidi.h"

namespace {

// Loaded when a synthesiser starts and again by restore(). If it can't be loaded, the synthesiser
// still runs, with no bank of its own until a "loadbank" succeeds.
constexpr const char *kBuiltInBank = "/usr/share/sounds/sf2/default-GM.sf2";
constexpr long kCollectorSize = 8192;
// Stands in Collector::needed while a system-exclusive message is being gathered, whose length
// isn't known ahead. It is negative so that it can't be mistaken for a count of data bytes, which
// is 0 to 2.
constexpr int16_t kInSysex = -47;

// Gathers a port's MIDI bytes that arrive one at a time until they make a whole message. Position
// is where the next byte goes, and needed is the number of data bytes still to come, or kInSysex.
// Both return to 0 after each finished message.
struct Collector {
    unsigned char buffer[kCollectorSize] = {};
    int64_t position = 0;
    int16_t needed = 0;
};

// One port's synthesiser: made with the port, started at its first message.
struct Synth {
    // Held by whatever starts, stops, plays or reconfigures the synthesiser, so a bank change and
    // a note on the same port wait for each other. Ports don't share it, so a slow start on one
    // doesn't hold up another.
    std::mutex lock;
    std::string name;  // the port's name: the JACK client's
    fluid_settings_t *settings = nullptr;
    fluid_synth_t *synth = nullptr;
    fluid_audio_driver_t *audio = nullptr;
    // The id fluid_synth_sfload gave, needed to unload the bank later; -1 when there is none.
    int bank = -1;        // the loaded sound font
    long long reverb = 0;  // the reverb value last set
    // Set once the synthesiser exists, even if its bank or its audio output failed.
    bool running = false;
};

// The driver object. The mididriver must stay the first member: db_sendbytes gets a pointer to the
// object inside it and casts it straight back to Driver.
struct Driver {
    mididriver d;
    long reverb;      // of the last "reverb"
    symbol *target;   // port of the last "reverb" or "loadbank", null for all
    symbol *bankname; // the bank being loaded
    short bankpath;
    bool searched;    // the bank folders were added to the search path
    std::vector<midiportinfo *> *ports;  // its ports: the MIDI system's lists are gone when it is freed
};

ruvclass *s_class = nullptr;

// Turns a function of whatever signature into the type the class system stores. The signature is
// lost in the cast, so the argument types given to class_addmethod must fit the function's real
// parameters.
template <typename F>
method as_method(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

symbol *S(const char *name)
{
    return gensym(name);
}

Synth *synth_of(midiportinfo *p)
{
    return reinterpret_cast<Synth *>(p->data1);
}

Collector *collector_of(midiportinfo *p)
{
    return reinterpret_cast<Collector *>(p->data3);
}

// Tells whether the port belongs to this driver. The MIDI system's port list can hold other
// drivers' ports, whose data1 and data3 must not be read as a Synth and a Collector.
bool mine(Driver *x, midiportinfo *p)
{
    return p && p->driver == &x->d.ob;
}

// The functions of the two libraries this driver calls, found once they are opened.
#define DLSBRIDGE_FLUID_FUNCTIONS(X) \
    X(fluid_set_log_function)        \
    X(new_fluid_settings)            \
    X(delete_fluid_settings)         \
    X(fluid_settings_setstr)         \
    X(fluid_settings_setint)         \
    X(new_fluid_synth)               \
    X(delete_fluid_synth)            \
    X(new_fluid_audio_driver)        \
    X(delete_fluid_audio_driver)     \
    X(fluid_synth_sfload)            \
    X(fluid_synth_sfunload)          \
    X(fluid_synth_reverb_on)         \
    X(fluid_synth_noteon)            \
    X(fluid_synth_noteoff)           \
    X(fluid_synth_key_pressure)      \
    X(fluid_synth_cc)                \
    X(fluid_synth_program_change)    \
    X(fluid_synth_channel_pressure)  \
    X(fluid_synth_pitch_bend)        \
    X(fluid_synth_sysex)             \
    X(fluid_synth_system_reset)
#define DLSBRIDGE_JACK_FUNCTIONS(X) \
    X(jack_set_error_function)      \
    X(jack_set_info_function)       \
    X(jack_client_open)             \
    X(jack_client_close)

// One pointer for each function in the two lists, typed from the library's own header through
// decltype. The same lists drive the lookup in libraries(), so a function added to a list is both
// declared and found.
struct Libraries {
#define DLSBRIDGE_MEMBER(name) decltype(&::name) name = nullptr;
    DLSBRIDGE_FLUID_FUNCTIONS(DLSBRIDGE_MEMBER)
    DLSBRIDGE_JACK_FUNCTIONS(DLSBRIDGE_MEMBER)
#undef DLSBRIDGE_MEMBER
};

// Opens both libraries at the first call (any thread) and finds every function; null,
// with the reason posted once, when one is missing.
const Libraries *libraries()
{
    // The initialiser of a function's static variable runs once, even with several threads
    // arriving together, and the others wait for it. A failure is kept as well: later calls return
    // null without trying to open the libraries again.
    static const Libraries *opened = []() -> const Libraries * {
        static Libraries l;
        void *fluid = dlopen(RUV_SONAME_FLUIDSYNTH, RTLD_NOW | RTLD_LOCAL);
        void *jack = dlopen(RUV_SONAME_JACK, RTLD_NOW | RTLD_LOCAL);
        if (!fluid || !jack) {
            error("dlsbridge: cannot open %s", !fluid ? RUV_SONAME_FLUIDSYNTH : RUV_SONAME_JACK);
            return nullptr;
        }
        // The search goes on past a missing function, so that each one missing is posted and not
        // just the first.
        bool all = true;
#define DLSBRIDGE_FIND(lib, name)                                                                   \
    if (!(l.name = reinterpret_cast<decltype(&::name)>(dlsym(lib, #name)))) {                       \
        error("dlsbridge: no %s in %s", #name, lib == fluid ? RUV_SONAME_FLUIDSYNTH : RUV_SONAME_JACK); \
        all = false;                                                                                \
    }
#define DLSBRIDGE_FIND_FLUID(name) DLSBRIDGE_FIND(fluid, name)
#define DLSBRIDGE_FIND_JACK(name) DLSBRIDGE_FIND(jack, name)
        DLSBRIDGE_FLUID_FUNCTIONS(DLSBRIDGE_FIND_FLUID)
        DLSBRIDGE_JACK_FUNCTIONS(DLSBRIDGE_FIND_JACK)
#undef DLSBRIDGE_FIND_JACK
#undef DLSBRIDGE_FIND_FLUID
#undef DLSBRIDGE_FIND
        return all ? &l : nullptr;
    }();
    return opened;
}

void quiet(const char *) {}

// Finds whether a JACK server is up by opening a client and closing it at once. JackNoStartServer
// makes the open fail where it might otherwise launch a server, and the quiet callbacks keep the
// expected failure off the console.
bool jack_runs(const Libraries &l)
{
    l.jack_set_error_function(quiet);
    l.jack_set_info_function(quiet);
    jack_status_t status{};
    jack_client_t *c = l.jack_client_open("dlsbridge probe", JackNoStartServer, &status);
    if (!c) return false;
    l.jack_client_close(c);
    return true;
}

void quiet_fluid(int, const char *, void *) {}

// Opens the synthesiser and its audio output; reverb off. Under the synth's lock.
void start(Synth *s)
{
    if (s->running) return;
    const Libraries *l = libraries();
    if (!l) return;
    static std::once_flag once;
    // The log functions are global to FluidSynth, while each synth has its own lock, so two ports
    // starting together need this separate guard. Errors keep FluidSynth's own logging; warnings,
    // information and debug messages are dropped.
    std::call_once(once, [l] {
        l->fluid_set_log_function(FLUID_WARN, quiet_fluid, nullptr);
        l->fluid_set_log_function(FLUID_INFO, quiet_fluid, nullptr);
        l->fluid_set_log_function(FLUID_DBG, quiet_fluid, nullptr);
    });
    s->settings = l->new_fluid_settings();
    // Chosen at each synthesiser's start: a JACK server launched later is used by ports that start
    // after it, while those already running stay on ALSA.
    if (jack_runs(*l)) {
        l->fluid_settings_setstr(s->settings, "audio.driver", "jack");
        l->fluid_settings_setstr(s->settings, "audio.jack.id", s->name.c_str());
        l->fluid_settings_setint(s->settings, "audio.jack.autoconnect", 1);
    } else {
        l->fluid_settings_setstr(s->settings, "audio.driver", "alsa");
    }
    l->fluid_settings_setint(s->settings, "synth.reverb.active", 0);
    s->synth = l->new_fluid_synth(s->settings);
    // With running still false and the settings freed, the port is back in its unstarted state,
    // and its next message tries again.
    if (!s->synth) {
        error("dlsbridge: %s: no synthesiser", s->name.c_str());
        l->delete_fluid_settings(s->settings);
        s->settings = nullptr;
        return;
    }
    s->bank = l->fluid_synth_sfload(s->synth, kBuiltInBank, 1);
    if (s->bank == FLUID_FAILED) error("dlsbridge: no built-in bank %s", kBuiltInBank);
    // The -1 addresses all of the synthesiser's effect groups.
    l->fluid_synth_reverb_on(s->synth, -1, 0);
    s->audio = l->new_fluid_audio_driver(s->settings, s->synth);
    if (!s->audio) error("dlsbridge: %s: no audio output", s->name.c_str());
    // Set even without a bank or an audio output, so that the errors above are posted once and not
    // again at each message.
    s->running = true;
}

void stop(Synth *s)
{
    if (!s->running) return;
    // Running only once the libraries were opened.
    const Libraries *l = libraries();
    // The order matters: the audio driver pulls sound from the synth on its own thread and must go
    // first, and the synth uses the settings, which go last.
    if (s->audio) l->delete_fluid_audio_driver(s->audio);
    if (s->synth) l->delete_fluid_synth(s->synth);
    if (s->settings) l->delete_fluid_settings(s->settings);
    s->audio = nullptr;
    s->synth = nullptr;
    s->settings = nullptr;
    s->bank = -1;
    s->running = false;
}

// Plays one complete message of n bytes, starting the synthesiser if need be. When the start fails
// there is no synth and the message is dropped. Data bytes the message lacks count as 0.
void play(Synth *s, const unsigned char *m, long n)
{
    std::lock_guard lock(s->lock);
    start(s);
    if (!s->synth || n < 1) return;
    const Libraries *l = libraries();
    int ch = m[0] & 0x0F;
    int d1 = n > 1 ? m[1] & 0x7F : 0, d2 = n > 2 ? m[2] & 0x7F : 0;
    switch (m[0] & 0xF0) {
    case 0x80: l->fluid_synth_noteoff(s->synth, ch, d1); break;
    case 0x90:
        // A note-on with velocity 0 is a note-off by MIDI convention.
        if (d2)
            l->fluid_synth_noteon(s->synth, ch, d1, d2);
        else
            l->fluid_synth_noteoff(s->synth, ch, d1);
        break;
    case 0xA0: l->fluid_synth_key_pressure(s->synth, ch, d1, d2); break;
    case 0xB0: l->fluid_synth_cc(s->synth, ch, d1, d2); break;
    case 0xC0: l->fluid_synth_program_change(s->synth, ch, d1); break;
    case 0xD0: l->fluid_synth_channel_pressure(s->synth, ch, d1); break;
    // The low seven bits come first: E0 00 40 gives 0 | (64 << 7) = 8192, the centre of the 0 to
    // 16383 range.
    case 0xE0: l->fluid_synth_pitch_bend(s->synth, ch, d1 | (d2 << 7)); break;
    default:
        // FluidSynth wants the message without its F0 and F7: F0 7E 7F 09 01 F7 has n = 6, and the
        // four bytes from 7E are passed. A message whose last byte isn't F7, such as one cut short
        // by the collector, is ignored.
        if (m[0] == 0xF0 && n > 2 && m[n - 1] == 0xF7)
            l->fluid_synth_sysex(s->synth, reinterpret_cast<const char *>(m + 1), static_cast<int>(n - 2),
                                 nullptr, nullptr, nullptr, 0);
        else if (m[0] == 0xFF)
            l->fluid_synth_system_reset(s->synth);
        break;
    }
}

// Adds one byte to the port's message and plays it when complete. For 90 3C 64, the status byte
// sets needed to 2, 3C lowers it to 1 and 64 to 0, so three bytes are played. C0 05 needs a single
// data byte and is played with two.
void collect(Synth *s, Collector *c, unsigned char b)
{
    // Bytes past the end of the buffer are dropped and position stops at kCollectorSize. The
    // closing F7 of such a system-exclusive message isn't stored either, so play() finds no F7 at
    // the end and discards the whole.
    if (c->position < kCollectorSize) c->buffer[c->position] = b;
    if (c->position == 0 && c->needed != kInSysex) {
        if (b >= 0xC0 && b <= 0xDF)
            c->needed = 1;
        else if (b == 0xF0)
            c->needed = kInSysex;
        else if (b == 0xF1 || b == 0xF3)
            c->needed = 1;
        else if (b == 0xF2)
            c->needed = 2;
        else if (b >= 0xF4 && b <= 0xF6) {
            play(s, c->buffer, 1);
            c->position = c->needed = 0;
            return;
        } else if (b == 0xF7) {
            // An F7 with no system-exclusive message open ends nothing and is dropped.
            c->position = c->needed = 0;
            return;
        } else
            c->needed = 2;
    }
    if (c->needed == kInSysex && b == 0xF7) {
        // Position hasn't yet been advanced past the F7, hence the + 1: with five bytes before it,
        // n is 6. The result is capped at the buffer's size.
        long n = c->position + 1 < kCollectorSize ? static_cast<long>(c->position + 1) : kCollectorSize;
        play(s, c->buffer, n);
        c->position = c->needed = 0;
        return;
    }
    if (c->position < kCollectorSize) ++c->position;
    // Only data bytes count towards needed. Inside a system-exclusive message nothing is counted,
    // as only F7 ends it.
    if (b >= 0x80 || c->needed == kInSysex) return;
    if (--c->needed <= 0) {
        play(s, c->buffer, static_cast<long>(c->position));
        c->position = c->needed = 0;
    }
}

// Entry for MIDI going out to a port. It returns 0 whether or not the message was played; a
// disabled port, another driver's port or one without a synthesiser is passed over.
long db_sendbytes(object *driver, midiportinfo *port, long count, long b1, long b2, long b3)
{
    auto *x = reinterpret_cast<Driver *>(driver);
    if (!port || !port->enabled || !mine(x, port) || !synth_of(port)) return 0;
    // Single bytes up to F7 are pieces of a message and go to the collector. The real-time bytes
    // F8 to FF are whole messages that may fall between the bytes of another, so they go straight
    // to play() and leave the collector as it was.
    if (count == 1 && b1 <= 247) {
        collect(synth_of(port), collector_of(port), static_cast<unsigned char>(b1));
        return 0;
    }
    unsigned char m[3] = {static_cast<unsigned char>(b1), static_cast<unsigned char>(b2),
                          static_cast<unsigned char>(b3)};
    // The count is held to 1 to 3, the number of bytes in m.
    play(synth_of(port), m, count < 1 ? 1 : count > 3 ? 3 : count);
    return 0;
}

// The time stamp is not used: the message is played on arrival.
long db_sendstampedbytes(Driver *x, midiportinfo *port, long count, long b1, long b2, long b3, double)
{
    return db_sendbytes(&x->d.ob, port, count, b1, b2, b3);
}

// Gives a new port its synthesiser and collector, both owned by the port record until
// take_synth(). Nothing is started here, so a port that is never played costs no audio client.
void give_synth(midiportinfo *p)
{
    auto *s = new Synth;
    s->name = p->name ? p->name->name : "dlsbridge";
    p->data1 = reinterpret_cast<int64_t>(s);
    p->data3 = reinterpret_cast<int64_t>(new Collector);
}

void take_synth(midiportinfo *p)
{
    if (Synth *s = synth_of(p)) {
        {
            // The inner block releases the lock before the delete, since the mutex is a member of
            // the Synth and must not be destroyed while held.
            std::lock_guard lock(s->lock);
            stop(s);
        }
        delete s;
    }
    delete collector_of(p);
    // Cleared so that later calls find no synthesiser here and pass the port over.
    p->data1 = p->data3 = 0;
}

// ---- messages --------------------------------------------------------------------------

struct Each {
    // Carries the arguments of for_targets() through the iterator's void pointer, as a lambda
    // passed as a plain function can't capture them.
    Driver *x;
    symbol *target;
    void (*fn)(Driver *, Synth *);
};

// Calls fn for each of this driver's output ports that has a synthesiser, or just for those named
// target when it isn't null. Names are symbols, so comparing the pointers is enough.
void for_targets(Driver *x, symbol *target, void (*fn)(Driver *, Synth *))
{
    Each e{x, target, fn};
    sysmidi_iterate(
        [](midiportinfo *p, void *arg) {
            auto *e = static_cast<Each *>(arg);
            if (!mine(e->x, p) || !synth_of(p)) return;
            if (e->target && p->name != e->target) return;
            e->fn(e->x, synth_of(p));
        },
        &e, 0);
}

void set_reverb(Driver *x, Synth *s)
{
    std::lock_guard lock(s->lock);
    // Kept even when the synthesiser hasn't started, because restore() starts it and then applies
    // this value.
    s->reverb = x->reverb;
    if (s->synth) libraries()->fluid_synth_reverb_on(s->synth, -1, x->reverb ? 1 : 0);
}

void db_reverb(Driver *x, symbol *, long argc, atom *argv)
{
    if (argc < 1 || argv[0].type != atomtype_long || (argc > 1 && argv[1].type != atomtype_sym)) {
        error("dlsbridge: reverb: bad or missing arguments");
        return;
    }
    x->reverb = static_cast<long>(argv[0].value.v_long);
    x->target = argc > 1 ? argv[1].value.v_sym : nullptr;
    for_targets(x, x->target, set_reverb);
}

// The built-in bank again, on a started synthesiser; the reverb stays as it was set.
void restore(Driver *, Synth *s)
{
    std::lock_guard lock(s->lock);
    start(s);
    if (!s->synth) return;
    // Unlike load_file(), this unloads the current bank first, so if the built-in bank then fails
    // to load, none from here is left.
    if (s->bank != FLUID_FAILED && s->bank >= 0) libraries()->fluid_synth_sfunload(s->synth, s->bank, 1);
    s->bank = libraries()->fluid_synth_sfload(s->synth, kBuiltInBank, 1);
    libraries()->fluid_synth_reverb_on(s->synth, -1, s->reverb ? 1 : 0);
}

// Loads the bank that db_loadbank left in bankpath and bankname, starting the synthesiser if need
// be.
void load_file(Driver *x, Synth *s)
{
    char native[MAX_PATH_CHARS];
    if (path_toabsolutesystempath(x->bankpath, x->bankname->name, native) != 0) return;
    std::lock_guard lock(s->lock);
    start(s);
    if (!s->synth) return;
    int bank = libraries()->fluid_synth_sfload(s->synth, native, 1);
    if (bank == FLUID_FAILED) {
        error("dlsbridge: bank set error %ld", -1L);
        return;
    }
    // The old bank goes only after the new one has loaded, so a bad file leaves the port playing
    // what it had.
    if (s->bank >= 0) libraries()->fluid_synth_sfunload(s->synth, s->bank, 1);
    s->bank = bank;
}

void add_bank_folders(Driver *x)
{
    if (x->searched) return;
    // Marked before the work, so the folders are added at most once per driver, even if one of
    // them doesn't exist.
    x->searched = true;
    std::string folders[2] = {"/usr/share/sounds/sf2", ""};
    if (const char *home = getenv("HOME")) folders[1] = std::string(home) + "/.local/share/sounds/sf2";
    for (const std::string &f : folders) {
        short path = 0;
        char name[MAX_PATH_CHARS];
        if (!f.empty() && path_frompathname(f.c_str(), &path, name) == 0 && path) path_addpath(path, 1, 0);
    }
}

// With no argument, restores the built-in bank on all ports. With 0 it does so on the port named
// by the second argument, or on all without one; other numbers load nothing. With a symbol, it
// searches for that file and loads it on the same choice of ports.
void db_loadbank(Driver *x, symbol *, long argc, atom *argv)
{
    add_bank_folders(x);
    symbol *target = argc > 1 && argv[1].type == atomtype_sym ? argv[1].value.v_sym : nullptr;
    if (argc == 0) {
        x->target = nullptr;
        for_targets(x, nullptr, restore);
        return;
    }
    if (argv[0].type == atomtype_long) {
        x->target = target;
        if (argv[0].value.v_long == 0) for_targets(x, target, restore);
        return;
    }
    if (argv[0].type != atomtype_sym) {
        error("dlsbridge: loadbanks missing argument");
        return;
    }
    char name[MAX_PATH_CHARS];
    snprintf(name, sizeof name, "%s", argv[0].value.v_sym->name);
    short path = 0;
    long type = 0;
    // A file that isn't found leaves the banks as they are.
    if (locatefile_extended(name, &path, &type, nullptr, 0) != 0) return;
    // The name is taken after the search, together with the folder it found, and both must be set
    // before for_targets() since load_file() reads them.
    x->bankname = gensym(name);
    x->bankpath = path;
    x->target = target;
    for_targets(x, target, load_file);
}

void db_createoutport(Driver *x, symbol *, long argc, atom *argv)
{
    if (argc < 1 || argv[0].type != atomtype_sym) {
        error("dlsbridge: createoutport: missing arguments");
        return;
    }
    if (midiportinfo *p = sysmidi_createport(sysmidi_uniqueid(), 0, argv[0].value.v_sym, &x->d.ob, 0, 1)) {
        give_synth(p);
        x->ports->push_back(p);
    }
}

void db_deleteoutport(Driver *x, midiportinfo *port, long, short *done)
{
    if (!mine(x, port)) return;
    // The synthesiser goes while the port record still exists, and the port then leaves the list
    // so that db_free() doesn't touch it again.
    take_synth(port);
    std::erase(*x->ports, port);
    if (done) *done = 1;
}

void *db_new(symbol *, long, atom *)
{
    auto *x = static_cast<Driver *>(object_alloc(s_class));
    if (!x) return nullptr;
    x->d.name = S("dlsbridge");
    x->d.valid = 1;
    x->d.flag2 = 1;
    x->ports = new std::vector<midiportinfo *>;
    return x;
}

void db_free(Driver *x)
{
    for (midiportinfo *p : *x->ports) take_synth(p);
    delete x->ports;
    // Cleared only if the symbol still points to this driver, so another object bound there since
    // keeps its place.
    if (S("#AU")->thing == x) S("#AU")->thing = nullptr;
}

void db_info(Driver *x)
{
    x->d.name = S("dlsbridge");
    x->d.valid = 1;
    x->d.flag2 = 1;
}

// Makes the driver's first port and binds the driver to "#AU", through which "reverb" and
// "loadbank" can reach it.
void db_setup(Driver *x, object *)
{
    db_info(x);
    x->d.sendbytes = db_sendbytes;
    x->d.second = nullptr;
    if (midiportinfo *p = sysmidi_createport(0, 0, S("AU DLS Synth 1"), &x->d.ob, 0, 5)) {
        give_synth(p);
        x->ports->push_back(p);
    }
    S("#AU")->thing = x;
}

void db_nothing(Driver *) {}

}  // namespace

extern "C" RUV_API void ext_main(void *)
{
    ruvclass *c = class_new("dlsbridge", as_method(db_new), as_method(db_free), (long)sizeof(Driver), nullptr,
                            atomtype_gimme, 0);
    class_addmethod(c, as_method(db_info), "mididriverinfo", atomtype_cant, 0);
    class_addmethod(c, as_method(db_setup), "setup", atomtype_cant, 0);
    class_addmethod(c, as_method(db_sendbytes), "sendbytes", atomtype_cant, 0);
    class_addmethod(c, as_method(db_sendstampedbytes), "sendstampedbytes", atomtype_cant, 0);
    class_addmethod(c, as_method(db_reverb), "reverb", atomtype_gimme, 0);
    class_addmethod(c, as_method(db_loadbank), "loadbank", atomtype_gimme, 0);
    class_addmethod(c, as_method(db_createoutport), "createoutport", atomtype_gimme, 0);
    class_addmethod(c, as_method(db_deleteoutport), "deleteoutport", atomtype_cant, 0);
    // Accepted with nothing to do: a synthesiser starts at its port's first message and stops when
    // the port is deleted or the driver freed.
    for (const char *m : {"start", "stop", "suspend", "resume", "setupdialog", "openports"})
        class_addmethod(c, as_method(db_nothing), m, 0);
    for (const char *m : {"saveprefs", "systemsetup", "portenable"})
        class_addmethod(c, as_method(db_nothing), m, atomtype_cant, 0);
    class_register(gensym("box"), c);
    // db_new() allocates from this class, so it must be set before the first driver is made.
    s_class = c;
}
