// The ReWire audio driver "ad_tandem": the program as a device of a ReWire mixer. Its
// audio goes to the mixer over the link instead of to a sound card: the link server
// runs the engine once for each block the mixer asks for, on its own thread. The
// mixer's transport is the clock source "rewire"; transport messages become requests
// to the mixer; MIDI passes both ways through the ports "ReWire 1", "ReWire 2"... of
// the MIDI driver midi_tandem, which hands them to this driver.
#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "bundles/drivers/ad_tandem/gubconnector.h"
#include "bundles/drivers/ad_tandem/tandem_clock.h"
#include "bundles/drivers/ad_tandem/tandem_registration.h"
#include "platform/audioengine/ruvaudioapi.h"
#include "platform/rewire/ruvrewire.h"
#include "ruv/atom.h"
#include "ruv/binbuf.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dispatch.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"

namespace {

// Connects three sides: the engine, which calls the registered driver methods; the link server,
// which calls adtandem_process for each block; and the MIDI manager, which is told to create and
// delete ports. adtandem_new opens ReWire, registers the device, opens the server and only then
// asks for ports, and adtandem_free undoes this in reverse. Nearly everything that touches the
// link checks serveropen first, so dummies and objects without a server do nothing or answer -1 or
// 0. Transport methods pack a _linkevent and hand it to push. The configuration and the open flag
// are shared by the whole bundle, and g_instance lets the clock code read the current rate.
constexpr long kSizes[] = {32, 64, 128, 256, 512, 1024, 2048, 4096, 8192};
constexpr long kMaxPortPairs = 256;
constexpr long kOptionPortPairs = 16;
constexpr long kPrefsVersion = 20040504;
constexpr double kDefaultRate = 44100;

// The _adobj has to stay the first member: adtandem_process is handed its address and casts it
// back to the whole object.
struct t_adtandem {
    _adobj d;
    long version;
    _gubconnector server;
    char serveropen;
    adtandem::NoticeState notice;
};

ruvclass *s_class = nullptr;
_gubrewireconfig g_config{};
bool g_rewireopen = false;
std::string g_folder;  // the folder holding this bundle and the device bundle
// Atomic, so that instance_samplerate can read it from another thread than the one creating or
// freeing the object.
std::atomic<t_adtandem *> g_instance{nullptr};

// Goes through a plain void function type, which keeps compilers from warning about a cast between
// unlike signatures. It checks nothing, so the class registration must state the right argument
// types.
template <typename F>
method as_method(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

symbol *S(const char *name)
{
    return gensym(name);
}

// ---- the ReWire system ---------------------------------------------------------------

std::string application_name()
{
    auto *bound = reinterpret_cast<symbol *>(S("__#appname#__")->thing);
    if (bound && bound->name && *bound->name && std::strcmp(bound->name, "Ruv") != 0) return bound->name;
    char name[32];
    // Takes the major number from bits 8 to 11 of the version: 0x0512 gives 5.
    std::snprintf(name, sizeof name, "Ruv %d", (ruvversion() >> 8) & 0xF);
    return name;
}

// Fills in the defaults first, as they are what gets written when there is no file yet. The read
// afterwards lets the file's contents replace them, so g_config is only settled at the end.
void read_configuration()
{
    std::memset(&g_config, 0, sizeof g_config);
    std::snprintf(g_config.name, sizeof g_config.name, "%s", application_name().c_str());
    g_config.channels = 16;
    const std::string path = g_folder + "/gub_rewire.config";
    // A file the user edited wins: it is only written where there is none.
    gubrewireconfig_write(path.c_str(), &g_config, 0);
    gubrewireconfig_read(path.c_str(), &g_config);
}

// Leaves g_rewireopen true only when both the open and the registration succeeded; adtandem_new
// looks at nothing else. A device registered earlier counts as success and posts nothing, since
// the mixer needs a restart only after a new registration.
void open_rewire()
{
    g_rewireopen = false;
    switch (RWPOpen()) {
        case kReWireOK:
            break;
        case kReWireLibraryMissing:
            error("Unable to load ReWire DLL.");
            return;
        case kReWireNotInstalled:
            error("ReWire system not installed.");
            return;
        case kReWireTooOld:
            error("ReWire system version too old.");
            return;
        default:
            return;
    }
    read_configuration();
    const long registered = adtandem::register_device(g_folder + "/GubReWireDevice.bundle", g_config.name);
    if (registered == kReWireOK) {
        post("Registered %s ReWire Device", g_config.name);
        post("Please restart your ReWire mixer application.");
    } else if (registered != kReWireAlreadyRegistered) {
        error("ad_tandem: unable to register rewire device %s, error %ld", g_config.name, registered);
        // Balances the successful RWPOpen, because adtandem_new gives up without an object whose
        // free method could do it.
        RWPClose();
        return;
    }
    g_rewireopen = true;
}

// ---- the engine ------------------------------------------------------------------------

object *engine()
{
    auto *dsp = static_cast<object *>(S("dsp")->thing);
    // Besides null, a bound pointer that no longer is a valid object is turned down, so callers
    // need to test for null only.
    return dsp && !object_isnogood(dsp) ? dsp : nullptr;
}

void engine_reset()
{
    if (object *dsp = engine()) typedmess(dsp, S("reset"), 0, nullptr);
}

// One block: the engine's process call, with the transport told of the mixer's changes
// first. -1 while the engine's processing is off.
long adtandem_process(_adobj *driver)
{
    auto *x = reinterpret_cast<t_adtandem *>(driver);
    // Tells the server that no block was made; the process flag has not been touched yet.
    if (!sys_getdspstate() || !x->d.process) return -1;
    // Marks the time spent in the engine's processing. It must be cleared on every way out, so a
    // new early return between here and the clearing would leave it set.
    sys_setprocessflag(1);
    // Sent before the process call, so that objects following the clock learn of a change in the
    // same block it applies to.
    if (const _linksync *sync = adtandem::bound_sync()) adtandem::notice_send(x->notice, sync, x->d.sr);
    x->d.process(&x->d, long(x->d.vs));
    sys_setprocessflag(0);
    return 0;
}

// ---- events to the mixer ---------------------------------------------------------------

void push(t_adtandem *x, const _linkevent &e)
{
    // Drops the event without a word for a dummy or while no server is open, so the transport
    // methods need no checks of their own.
    if (!x->d.dummy && x->serveropen) gubconnector_pushevent(&x->server, &e);
}

// Quarter notes to link ticks, with the fraction cut off toward zero.
int32_t ticks(double quarters)
{
    return int32_t(quarters * double(kLinkTicksPerQuarter));
}

void adtandem_transport(t_adtandem *x, long play)
{
    _linkevent e{};
    e.kind = play ? kLinkEventPlay : kLinkEventStop;
    push(x, e);
}

void push_tempo(t_adtandem *x, double bpm)
{
    _linkevent e{};
    e.kind = kLinkEventTempo;
    // The link carries thousandths of a beat per minute: 120.5 becomes 120500, and anything finer
    // is cut off.
    e.value = int32_t(bpm * 1000);
    push(x, e);
}

// In samples per quarter note: nothing for a length of 0, which has no tempo.
void adtandem_tempo(t_adtandem *x, double samplesperquarter)
{
    if (samplesperquarter == 0) return;
    // At 44100 samples a second, 22050 samples per quarter give 44100 * 60 / 22050 = 120 beats per
    // minute.
    push_tempo(x, x->d.sr * 60 / samplesperquarter);
}

void adtandem_bpm(t_adtandem *x, double bpm)
{
    push_tempo(x, bpm);
}

void adtandem_loop(t_adtandem *x, double start, double end, long on)
{
    _linkevent e{};
    e.kind = kLinkEventLoop;
    e.value = ticks(start);
    e.value2 = ticks(end);
    // The on flag is written by its byte offset, so this line depends on the layout of _linkevent
    // and must follow any change to it.
    reinterpret_cast<unsigned char *>(&e)[12] = on ? 1 : 0;
    push(x, e);
}

void adtandem_reposition(t_adtandem *x, double quarters)
{
    _linkevent e{};
    e.kind = kLinkEventReposition;
    e.value = ticks(quarters);
    push(x, e);
}

void adtandem_signature(t_adtandem *x, long numerator, long denominator)
{
    _linkevent e{};
    e.kind = kLinkEventSignature;
    auto *bytes = reinterpret_cast<unsigned char *>(&e);
    // Numerator and denominator go in as single bytes at offsets 4 and 5: 6/8 is stored as 6 and
    // 8. Only the low eight bits of each are kept.
    bytes[4] = static_cast<unsigned char>(numerator);
    bytes[5] = static_cast<unsigned char>(denominator);
    push(x, e);
}

// ---- MIDI ports ------------------------------------------------------------------------

long adtandem_attachmidiinput(t_adtandem *x, midiportinfo *port)
{
    // -1 stands for a closed server here and in the four methods that follow; otherwise the
    // connector's own result is passed on.
    return x->serveropen ? gubconnector_attachmidiinput(&x->server, port) : -1;
}

long adtandem_detachmidiinput(t_adtandem *x, midiportinfo *port)
{
    return x->serveropen ? gubconnector_detachmidiinput(&x->server, port) : -1;
}

long adtandem_attachmidioutput(t_adtandem *x, midiportinfo *port)
{
    return x->serveropen ? gubconnector_attachmidioutput(&x->server, port) : -1;
}

long adtandem_detachmidioutput(t_adtandem *x, midiportinfo *port)
{
    return x->serveropen ? gubconnector_detachmidioutput(&x->server, port) : -1;
}

long adtandem_sendbytes(t_adtandem *x, midiportinfo *port, long count, long b1, long b2, long b3, double time)
{
    return x->serveropen ? gubconnector_sendbytes(&x->server, port, count, b1, b2, b3, time) : -1;
}

long port_pairs(t_adtandem *x)
{
    return x->serveropen ? gubconnector_nummidiports(&x->server) : 0;
}

// The second argument names the MIDI driver the port belongs to, so the manager knows which one to
// create it in or delete it from.
void tell_manager(object *manager, const char *selector, symbol *name)
{
    atom a[2];
    atom_setsym(a, name);
    atom_setsym(a + 1, S("midi_tandem"));
    typedmess(manager, S(selector), 2, a);
}

// Brings the number of port pairs to n by asking the MIDI manager for the difference. Going from 1
// to 3 creates "ReWire 2" and "ReWire 3" in both directions; going from 3 to 1 deletes the ports
// in slots 2 and 1.
void adtandem_nummidiports(t_adtandem *x, long n)
{
    auto *manager = static_cast<object *>(S("#SM")->thing);
    if (!manager || object_isnogood(manager)) {
        error("ad_tandem: can't get sysmidi object.");
        return;
    }
    if (!x->serveropen) return;
    n = n < 0 ? 0 : n > kMaxPortPairs ? kMaxPortPairs : n;
    // Read once before the loops, so that their bounds stay put while the messages add or remove
    // ports.
    const long current = port_pairs(x);
    for (long k = current + 1; k <= n; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "ReWire %ld", k);
        tell_manager(manager, "createinport", S(name));
        tell_manager(manager, "createoutport", S(name));
    }
    // Slots count from 0 and names from 1, so the last pair is in slot current - 1. Working down
    // from the top keeps the lower ports, and their names, as they are.
    for (long slot = current - 1; slot >= n; --slot) {
        // Input and output are tested separately, since a slot may hold only one of the two.
        if (midiportinfo *in = x->server.server->inports[slot])
            tell_manager(manager, "deleteinport", in->name);
        if (midiportinfo *out = x->server.server->outports[slot])
            tell_manager(manager, "deleteoutport", out->name);
    }
    engine_reset();
}

// ---- the driver interface --------------------------------------------------------------

void adtandem_start(t_adtandem *x)
{
    // Has to come before the audio starts, as adtandem_process uses the same notice state on the
    // server's thread.
    adtandem::notice_reset(x->notice);
    if (!x->serveropen || gubconnector_startaudio(&x->server) != 0)
        error("ad_tandem: error starting audio.  Is ReWire mixer running?");
}

void adtandem_stop(t_adtandem *x)
{
    if (x->serveropen) gubconnector_stopaudio(&x->server);
}

void adtandem_getvs(t_adtandem *x, long *vs)
{
    if (vs) *vs = long(x->d.vs);
}

void adtandem_getsr(t_adtandem *x, float *sr)
{
    if (sr) *sr = float(x->d.sr);
}

// The mixer's rate while its parameters are open, 0 otherwise.
double mixer_rate(t_adtandem *x)
{
    const _linkdeviceparams *mc2 = x->serveropen ? x->server.deviceparams : nullptr;
    // A rate of 0 means the mixer's is not known, and callers then fall back on their own value.
    return mc2 ? mc2->sr : 0;
}

// The mixer's rate wins over the one asked for and is written back, so the caller sees what it
// got: a request for 48000 with the mixer at 44100 returns 44100. Without a known mixer rate the
// request is taken as it is.
void adtandem_setsr(t_adtandem *x, long *sr)
{
    if (!sr) return;
    if (double rate = mixer_rate(x); rate > 0) *sr = long(rate);
    x->d.sr = double(*sr);
}

void adtandem_setvs(t_adtandem *x, long *vs)
{
    if (!vs) return;
    // The buffer size stays as adtandem_new set it, so a larger vector is cut down to 8192 and the
    // caller is told through the same pointer.
    if (*vs > x->d.bufsize) *vs = long(x->d.bufsize);
    x->d.vs = *vs;
}

// Offers a single rate, the mixer's or else the current one, because the driver can't choose a
// rate against the mixer.
void adtandem_srchoices(t_adtandem *x, long *rates, long *count)
{
    const double rate = mixer_rate(x);
    if (rates) rates[0] = long(rate > 0 ? rate : x->d.sr);
    if (count) *count = 1;
}

void adtandem_vschoices(t_adtandem *, long *sizes, long *count)
{
    long n = 0;
    for (long s : kSizes)
        if (sizes) sizes[n++] = s;
    if (count) *count = long(sizeof kSizes / sizeof kSizes[0]);
}

void adtandem_numoptions(t_adtandem *, long *count)
{
    if (count) *count = 1;
}

void adtandem_defoption(t_adtandem *, long index, _optiondefblk *def)
{
    if (index != 0 || !def) return;
    def->label = S("Midi Ports");
    def->message = S("nummidiports");
    def->third = S("");
    def->worda = 0;
    def->wordb = 0;
    // Each choice's position equals its number of pairs, from 0 to 16, so choices needs room for
    // 17 entries. More than 16 pairs can be had only through the "nummidiports" message, up to
    // kMaxPortPairs.
    for (long i = 0; i <= kOptionPortPairs; ++i)
        if (def->choices) def->choices[i] = S(std::to_string(i).c_str());
    def->choicecount = kOptionPortPairs + 1;
}

void adtandem_getoption(t_adtandem *x, long index, long *value)
{
    if (index == 0 && value) *value = port_pairs(x);
}

void adtandem_defchan(t_adtandem *, long index, long isinput, _chandefblk *def)
{
    if (!def) return;
    def->isinput = isinput;
    def->wordd = 0;
    // The driver has no audio inputs, so name, number and wordc are left untouched for them.
    if (isinput) return;
    char name[64];
    std::snprintf(name, sizeof name, "ReWire Out %ld", index + 1);
    def->name = S(name);
    def->number = index + 1;
    def->wordc = 4;
}

void adtandem_reset(t_adtandem *x)
{
    if (x->serveropen) gubconnector_reset(&x->server);
}

void prefs_step(t_adtandem *x, symbol *, long, atom *)
{
    x->version = kPrefsVersion;
}

// Keeps the version read from the preferences until the deferred prefs_step puts the current one
// in its place, which is what adtandem_saveprefs then writes.
void adtandem_version(t_adtandem *x, long v)
{
    x->version = v;
    defer_low(x, as_method(prefs_step), nullptr, 0, nullptr);
}

void adtandem_saveprefs(t_adtandem *x, binbuf *b)
{
    if (!b) return;
    binbuf_vinsert(b, "ssl", S("#AD"), S("version"), x->version);
    // Saved as an ordinary "nummidiports" message, so reading the preferences back creates the
    // same number of ports.
    binbuf_vinsert(b, "ssl", S("#AD"), S("nummidiports"), port_pairs(x));
}

void adtandem_driverinfo(t_adtandem *, symbol **name, long *flags, symbol **)
{
    if (name) *name = S("ad_tandem");
    if (flags) *flags = 0;
}

// ---- life --------------------------------------------------------------------------------

void *adtandem_new(symbol *, long argc, atom *)
{
    if (!S("#DI2")->thing) return nullptr;
    // A dummy is made without opening ReWire, so the class can be asked about its options on a
    // machine that has none. adtandem_free likewise leaves the link alone for it.
    if (argc == 0) {
        auto *dummy = static_cast<t_adtandem *>(object_alloc(s_class));
        if (dummy) dummy->d.dummy = 1;
        return dummy;
    }
    open_rewire();
    if (!g_rewireopen) {
        error("ad_tandem:  please check ReWire installation and restart Ruv/Gub.");
        return nullptr;
    }
    auto *x = static_cast<t_adtandem *>(object_alloc(s_class));
    if (!x) return nullptr;
    x->d.sr = 0;
    x->d.bufsize = 8192;
    x->d.vs = 1024;
    x->d.numinputs = 0;
    // The channel count comes from the configuration that open_rewire has just read, so this can't
    // move above that call.
    x->d.numoutputs = g_config.channels;
    if (gubconnector_openserver(&x->server, g_config.name, &x->d, adtandem_process) != 0) {
        error("ad_tandem: unable to open server.");
        // Runs adtandem_free, which closes ReWire again; a separate RWPClose here would close it
        // twice.
        object_free(x);
        return nullptr;
    }
    // Must precede the port request, as adtandem_nummidiports does nothing without it.
    x->serveropen = 1;
    adtandem_nummidiports(x, 1);
    // Published last, so that other code never finds an object whose server is not open yet.
    g_instance.store(x);
    return x;
}

void adtandem_free(t_adtandem *x)
{
    if (x->d.dummy) return;
    // The server goes before ReWire itself, while the link it uses is still open.
    if (x->serveropen) gubconnector_closeserver(&x->server);
    x->serveropen = 0;
    RWPClose();
    g_rewireopen = false;
    t_adtandem *self = x;
    // Clears the global only if it still points to this object, so freeing an older instance does
    // not hide a newer one.
    g_instance.compare_exchange_strong(self, nullptr);
}

std::string bundle_folder()
{
    Dl_info info{};
    // Looks up this function's own address to learn which shared library it was loaded from. If
    // that fails, the current directory is used.
    if (!dladdr(reinterpret_cast<void *>(&bundle_folder), &info) || !info.dli_fname) return ".";
    std::string path = info.dli_fname;
    // .../ad/ad_tandem.rvq/ad_tandem.so: the folder holding the bundle.
    for (int up = 0; up < 2; ++up) {
        // Each pass cuts off the last part of the path: "/x/ad/ad_tandem.rvq/ad_tandem.so" loses
        // the file, then the bundle, and leaves "/x/ad".
        const size_t slash = path.rfind('/');
        if (slash == std::string::npos) return ".";
        path.resize(slash);
    }
    return path;
}

}  // namespace

namespace adtandem {

// Gives the clock code a rate to work with even while no driver object exists.
double instance_samplerate()
{
    t_adtandem *x = g_instance.load();
    return x ? x->d.sr : kDefaultRate;
}

}  // namespace adtandem

extern "C" __attribute__((visibility("default"))) void ext_main(void *)
{
    for (const char *name :
         {"#AD", "dsp", "#DI2", "##hostsync_struct##", "__hostsync_driver__", "notifymult"})
        gensym(name);
    // Found before any object can be made, because open_rewire builds the paths of the
    // configuration file and the device bundle from it.
    g_folder = bundle_folder();
    ruvclass *c = class_new("ad_tandem", as_method(adtandem_new), as_method(adtandem_free),
                            long(sizeof(t_adtandem)), nullptr, atomtype_gimme, 0);
    struct Row {
        const char *name;
        method fn;
    };
    const Row cant[] = {
        {"start", as_method(adtandem_start)},           {"stop", as_method(adtandem_stop)},
        {"getvs", as_method(adtandem_getvs)},           {"getsr", as_method(adtandem_getsr)},
        {"setsr", as_method(adtandem_setsr)},           {"setvs", as_method(adtandem_setvs)},
        {"getoption", as_method(adtandem_getoption)},   {"srchoices", as_method(adtandem_srchoices)},
        {"vschoices", as_method(adtandem_vschoices)},   {"numoptions", as_method(adtandem_numoptions)},
        {"defoption", as_method(adtandem_defoption)},   {"defchan", as_method(adtandem_defchan)},
        {"reset", as_method(adtandem_reset)},           {"saveprefs", as_method(adtandem_saveprefs)},
        {"driverinfo", as_method(adtandem_driverinfo)},
    };
    for (const Row &r : cant) class_addmethod(c, r.fn, r.name, atomtype_cant, 0);
    // midi_tandem calls these directly, with a port record. A typed message would make a
    // port record of a number from a patch, so they take C arguments only.
    const Row ports[] = {
        {"attachmidiinput", as_method(adtandem_attachmidiinput)},
        {"detachmidiinput", as_method(adtandem_detachmidiinput)},
        {"attachmidioutput", as_method(adtandem_attachmidioutput)},
        {"detachmidioutput", as_method(adtandem_detachmidioutput)},
        {"sendbytes", as_method(adtandem_sendbytes)},
    };
    for (const Row &r : ports) class_addmethod(c, r.fn, r.name, atomtype_cant, 0);
    // From here on the methods have typed arguments and can be reached by messages from a patch;
    // the types listed must match the C signatures, in number and order.
    class_addmethod(c, as_method(adtandem_version), "version", atomtype_long, 0);
    class_addmethod(c, as_method(adtandem_nummidiports), "nummidiports", atomtype_long, 0);
    class_addmethod(c, as_method(adtandem_transport), "transport", atomtype_long, 0);
    class_addmethod(c, as_method(adtandem_tempo), "tempo", atomtype_float, 0);
    class_addmethod(c, as_method(adtandem_bpm), "bpm", atomtype_float, 0);
    class_addmethod(c, as_method(adtandem_loop), "loop", atomtype_float, atomtype_float, atomtype_long, 0);
    class_addmethod(c, as_method(adtandem_reposition), "reposition", atomtype_float, 0);
    class_addmethod(c, as_method(adtandem_signature), "signature", atomtype_long, atomtype_long, 0);
    class_register(S("box"), c);
    // Both branches of adtandem_new allocate from this pointer, so it has to be set before an
    // object is asked for.
    s_class = c;
    adtandem::clock_setup();
}
