// The MIDI output objects: six channel-message outputs (noteout, ctlout, polyout,
// pgmout, touchout, bendout) that build the status byte from their channel and send
// three or two bytes through the port's driver, and midiout, which sends raw bytes.
#include <algorithm>
#include <cstring>

#include "media/midi/midiclasses.h"
#include "media/midi/midicommon.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/inlet.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"

using namespace ruv::midi;

namespace {

// The erased signature has to agree with the types given at registration: out_int takes a long
// because "int" is registered with atomtype_long.
template <typename F>
method as_method(F *fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// MIDI data bytes have seven bits; a set high bit would make the byte a status byte.
long clip7(long v)
{
    return std::clamp(v, 0L, 127L);
}

long truncated(double f)
{
    // Only NaN differs from itself. Neither it nor a value outside the range of long may be
    // converted, hence this test and the clamp: 1e12 gives 2147483647, and -3.7 gives -3.
    if (!(f == f)) return 0;
    return static_cast<long>(std::clamp(f, -2147483648.0, 2147483647.0));
}

// ---- channel outputs -------------------------------------------------------------------------

struct ChanOut {
    // Must stay first, since midicommon_setup and midicommon_free work on the object as a
    // MidiCommon.
    MidiCommon c;
    // Status base plus the channel within its port, kept ready by set_channel so that sending
    // needs no arithmetic.
    int16_t status;
    int16_t data;  // the other data byte, from an inlet
    unsigned char statusbase;
    unsigned char count;  // bytes sent: 3 or 2
    char swap;            // 1: data goes before the value
    char twoinlets;       // a data inlet besides the channel inlet
    char program;         // pgmout: programs count from 1
};

enum OutKind { kNoteout, kCtlout, kPolyout, kPgmout, kTouchout, kBendout, kOutKinds };

struct OutClass {
    const char *name;
    unsigned char statusbase;
    unsigned char count;
    const char *inlets[3];
};

// Indexed by OutKind, so the order must follow the enum. The inlet texts run from the left, with
// null where the class has no such inlet.
constexpr OutClass kOutClasses[kOutKinds] = {
    {"noteout", 0x90, 3, {" Pitch", " Velocity (0 for Note-off)", " MIDI Channel"}},
    {"ctlout", 0xB0, 3, {" Controller Value", " Controller Number", " MIDI Channel"}},
    {"polyout", 0xA0, 3, {" Key Pressure", " Key Number", " MIDI Channel"}},
    {"pgmout", 0xC0, 2, {" Program Change", " MIDI Channel", nullptr}},
    {"touchout", 0xD0, 2, {" After Touch", " MIDI Channel", nullptr}},
    {"bendout", 0xE0, 3, {" Pitch Bend Amount", " MIDI Channel", nullptr}},
};

ruvclass *s_out[kOutKinds] = {};

// Brings n into 1 to the number of output channels, then derives both the status byte and, for a
// box without a chosen port, the port from it.
void set_channel(ChanOut *x, long n)
{
    long most = sysmidi_outchans();
    if (n < 2) n = 1;
    // The inner max keeps the channel at 1 when there are no output channels at all.
    if (n >= most) n = std::max(most, 1L);
    x->c.chan = static_cast<int16_t>(n);
    // Channel 18 on a ctlout gives 0xB0 + 17 % 16 = 0xB1, the second channel of its port.
    x->status = static_cast<int16_t>(x->statusbase + (n - 1) % 16);
    // A box without its own port follows the channel across ports: 18 gives 17 / 16 * 16 = 16, the
    // offset of the second group of sixteen.
    if (x->c.portid == 0 && !x->c.host) x->c.port = sysmidi_offsettoport((n - 1) / 16 * 16, 0);
}

void *out_new(OutKind kind, long portid, long t, long v, short count, short letter, short found)
{
    auto *x = static_cast<ChanOut *>(object_alloc(s_out[kind]));
    if (!x) return nullptr;
    const OutClass &k = kOutClasses[kind];
    x->statusbase = k.statusbase;
    x->count = k.count;
    long channel = t;
    switch (kind) {
        case kCtlout:
            channel = v;
            x->swap = 1;
            // A ctlout without numbers sends controller 1. A typed 0 comes with a count above 0
            // and stays 0.
            x->data = static_cast<int16_t>(clip7(t != 0 || count > 0 ? t : 1));
            break;
        case kPolyout:
            channel = v;
            x->swap = 1;
            x->data = static_cast<int16_t>(clip7(t));
            break;
        case kBendout:
            // The incoming value becomes the second data byte, the most significant one of a bend.
            x->swap = 1;
            break;
        case kPgmout:
            x->program = 1;
            break;
        default:
            break;
    }
    x->twoinlets = kind == kNoteout || kind == kCtlout || kind == kPolyout;
    // Stores the channel, moved into the port's range if a port was named; set_channel below
    // starts from that result.
    midicommon_setup(&x->c, portid, channel, letter, found, 0);
    // Inlets are made from right to left, so the channel inlet of a three-inlet box comes first.
    if (x->twoinlets) intin(x, 2);
    intin(x, 1);
    // Needs statusbase from above and the port binding from midicommon_setup. A channel left at 0
    // becomes 1 here.
    set_channel(x, x->c.chan);
    return x;
}

template <OutKind K>
void *out_make(symbol *, long argc, atom *argv)
{
    return getmidiargs(midi_ctor_for<out_new, K>, 0, kOutClasses[K].name, argc, argv);
}

// The value inlet is the one that sends; the other inlets only store what the next value goes out
// with.
void out_int(ChanOut *x, long v)
{
    if (!x->c.enabled) return;
    if (x->c.host && !x->c.port) midicommon_getport(&x->c);
    // pgmout counts from 1, so 1 sends 0 and 128 sends 127. A 0 becomes -1 and is clipped to 0.
    v = clip7(x->program ? v - 1 : v);
    if (!x->c.port) {
        // A hosted box sends only to its host's port and drops the value while there is none; it
        // must not fall back to a system port.
        if (x->c.host) return;
        // The port may have been missing or lost since the channel was set, so it is looked up
        // again and kept if found.
        x->c.port = sysmidi_offsettoport((x->c.chan - 1) / 16 * 16, 0);
        if (!x->c.port) return;
    }
    // For a two-byte message the value is first, and second lies beyond the count.
    long first = x->swap ? x->data : v, second = x->swap ? v : x->data;
    sysmidi_sendbytes(x->c.port, x->count, x->status, first, second);
}

void out_float(ChanOut *x, double f)
{
    out_int(x, truncated(f));
}

// With two extra inlets the middle one sets the data byte and the right one the
// channel; with one it sets the channel.
void out_in1(ChanOut *x, long n)
{
    // Stored for the next value; nothing is sent now.
    if (x->twoinlets)
        x->data = static_cast<int16_t>(clip7(n));
    else
        set_channel(x, n);
}

void out_in2(ChanOut *x, long n)
{
    set_channel(x, n);
}

void out_free(ChanOut *x)
{
    midicommon_free(&x->c);
}

template <OutKind K>
void out_assist(ChanOut *, void *, long kind, long index, char *text)
{
    // Outputs have no outlets to describe. The null test keeps strcpy from an absent text, as for
    // index 2 of bendout.
    if (!text || kind != ASSIST_INLET || index < 0 || index > 2 || !kOutClasses[K].inlets[index]) return;
    std::strcpy(text, kOutClasses[K].inlets[index]);
}

template <OutKind K>
void out_register()
{
    if (s_out[K]) return;
    ruvclass *c = class_new(kOutClasses[K].name, as_method(out_make<K>), as_method(out_free), sizeof(ChanOut),
                            nullptr, atomtype_gimme, 0);
    if (!c) return;
    midicommon_addmethods(c, 0);
    class_addmethod(c, as_method(out_int), "int", atomtype_long, 0);
    class_addmethod(c, as_method(out_float), "float", atomtype_float, 0);
    // "in1" and "in2" are the messages of the inlets numbered 1 and 2 in out_new.
    class_addmethod(c, as_method(out_in1), "in1", atomtype_long, 0);
    class_addmethod(c, as_method(out_in2), "in2", atomtype_long, 0);
    class_addmethod(c, as_method(out_assist<K>), "assist", atomtype_cant, 0);
    class_addmethod(c, as_method(stdinletinfo), "inletinfo", atomtype_cant, 0);
    class_register(gensym("box"), c);
    s_out[K] = c;
}

// ---- midiout -----------------------------------------------------------------------------------

ruvclass *s_midiout = nullptr;

// A midiout needs no state of its own, so the object is a bare MidiCommon.
void *midiout_new_k(long portid, long t, long, short, short letter, short found)
{
    auto *x = static_cast<MidiCommon *>(object_alloc(s_midiout));
    if (!x) return nullptr;
    midicommon_setup(x, portid, t, letter, found, 0);
    // Without a host or a named port it takes the port at offset 0. The typed number plays no part
    // in that choice.
    if (!x->host && !x->port) x->port = sysmidi_offsettoport(0, 0);
    return x;
}

void *midiout_make(symbol *, long argc, atom *argv)
{
    return getmidiargs(midiout_new_k, 0, "midiout", argc, argv);
}

// Each sending method asks this first: it may fetch the host's port, and only a true result means
// port is not null.
bool midiout_ready(MidiCommon *x)
{
    if (!x->enabled) return false;
    if (x->host && !x->port) midicommon_getport(x);
    return x->port != nullptr;
}

void midiout_int(MidiCommon *x, long n)
{
    // Not clipped to seven bits, since status bytes above 127 must get through as well.
    if (midiout_ready(x)) sysmidi_sendbytes(x->port, 1, n, 0, 0);
}

void midiout_float(MidiCommon *x, double f)
{
    midiout_int(x, truncated(f));
}

void midiout_list(MidiCommon *x, symbol *, long argc, atom *argv)
{
    if (!midiout_ready(x)) return;
    // Each integer goes out as a message of one byte; floats and symbols in the list are skipped.
    for (long i = 0; i < argc; ++i)
        if (argv[i].type == atomtype_long)
            sysmidi_sendbytes(x->port, 1, static_cast<long>(argv[i].value.v_long), 0, 0);
}

void midiout_info(MidiCommon *)
{
    if (sysmidi_hasdriver()) sysmidi_listinfo();
}

void midiout_assist(MidiCommon *, void *, long kind, long index, char *text)
{
    if (text && kind == ASSIST_INLET && index == 0) std::strcpy(text, " Raw MIDI Messages");
}

}  // namespace

void noteout_initclass(void)
{
    out_register<kNoteout>();
}

void ctlout_initclass(void)
{
    out_register<kCtlout>();
}

void polyout_initclass(void)
{
    out_register<kPolyout>();
}

void pgmout_initclass(void)
{
    out_register<kPgmout>();
}

void touchout_initclass(void)
{
    out_register<kTouchout>();
}

void bendout_initclass(void)
{
    out_register<kBendout>();
}

void midiout_initclass(void)
{
    if (s_midiout) return;
    // With nothing beyond the MidiCommon to release, the shared free routine serves directly.
    ruvclass *c = class_new("midiout", as_method(midiout_make), as_method(midicommon_free),
                            sizeof(MidiCommon), nullptr, atomtype_gimme, 0);
    if (!c) return;
    midicommon_addmethods(c, 0);
    class_addmethod(c, as_method(midiout_int), "int", atomtype_long, 0);
    class_addmethod(c, as_method(midiout_float), "float", atomtype_float, 0);
    class_addmethod(c, as_method(midiout_list), "list", atomtype_gimme, 0);
    class_addmethod(c, as_method(midiout_info), "info", 0);
    class_addmethod(c, as_method(midiout_assist), "assist", atomtype_cant, 0);
    class_register(gensym("box"), c);
    s_midiout = c;
}
