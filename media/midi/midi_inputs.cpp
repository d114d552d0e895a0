// The MIDI input objects: six channel-message inputs (notein, ctlin, polyin, pgmin,
// touchin, bendin) and three raw inputs (midiin, sysexin, rtin), each listening on
// the bus of its class and filtering what the packet dispatcher sends by port,
// channel and (for two-value classes) the first data byte.
#include <cstdio>
#include <cstring>

#include "media/midi/midiclasses.h"
#include "media/midi/midicommon.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/eventcontext.h"
#include "ruv/inlet.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "ruv/systhread.h"

using namespace ruv::midi;

namespace {

// Every handler is registered through this cast, which drops its parameter list, so nothing checks
// that a function fits the argument types named in class_addmethod. Change a handler's parameters
// and its registration together.
template <typename F>
method as_method(F *fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// Hand-overs run inside an event context of the MIDI kind: the dispatcher's own when
// the bus hands over at once, else one of their own.
class MidiContext {
public:
    // Begins a context only when none of the MIDI kind is current, and remembers in own_ whether
    // it did.
    explicit MidiContext(object *source)
    {
        eventcontext *current = eventcontext_get();
        own_ = !current || current->type != EVENTCONTEXT_CLASS_MIDI;
        if (own_) eventcontext_begin(EVENTCONTEXT_CLASS_MIDI, 0, nullptr, source);
    }
    ~MidiContext()
    {
        // Ends only a context begun here; ending the dispatcher's would leave the rest of its
        // packet without one.
        if (own_) eventcontext_end();
    }
    // A copy would carry own_ along and end the same context twice.
    MidiContext(const MidiContext &) = delete;
    MidiContext &operator=(const MidiContext &) = delete;

private:
    bool own_;
};

// An atom of another type reads as 0. The index is not checked, so callers test argc first.
long long_at(const atom *argv, long i)
{
    return argv[i].type == atomtype_long ? static_cast<long>(argv[i].value.v_long) : 0;
}

// ---- channel inputs ------------------------------------------------------------------------

struct ChanIn {
    // Must stay the first member: the shared routines and the bus listener treat a pointer to the
    // object as a pointer to its MidiCommon.
    MidiCommon c;
    outlet *leftout;
    outlet *middleout;  // two values that match no single one
    outlet *chanout;    // no single channel chosen
    char swap;          // 1: the first data byte goes to the middle outlet
    int64_t match;      // the first data byte to match, -1 all
    // Settled while the box is made, where it decides whether there is a middle outlet; a later
    // "set" changes match alone.
    char twovalues;
    char program;  // pgmin: programs count from 1
};

enum ChanKind { kNote, kCtl, kPoly, kPgm, kTouch, kBend, kChanKinds };

// A null outlet name stands for an outlet the class never has.
struct ChanClass {
    const char *name;
    const char *outlets[3];  // left, middle, channel
};

// Indexed by ChanKind, so the rows must keep the order of the enum.
constexpr ChanClass kChanClasses[kChanKinds] = {
    {"notein", {" Pitch", " Velocity", " MIDI Channel"}},
    {"ctlin", {" Controller Value", " Controller Number", " MIDI Channel"}},
    {"polyin", {" Key Pressure", " Key Number", " MIDI Channel"}},
    {"pgmin", {" Program Change", nullptr, " MIDI Channel"}},
    {"touchin", {" After Touch", nullptr, " MIDI Channel"}},
    {"bendin", {" Pitch Bend Amount", nullptr, " MIDI Channel"}},
};

// Null until the class is registered; chan_new allocates from it and chan_register uses it to tell
// a second call.
ruvclass *s_chan[kChanKinds] = {};

// Matching one data byte (controller or key): 128 means 0; 0 without numbers, a
// negative number or one above 128 mean all.
void set_match(ChanIn *x, long value, short count)
{
    x->match = -1;
    x->twovalues = 1;
    if (value == 128) {
        x->match = 0;
        x->twovalues = 0;
    } else if (value >= 0 && value <= 127 && !(value == 0 && count == 0)) {
        // The count tells a typed 0 from no number: "ctlin 0" arrives with count 1 and matches
        // controller 0, while a bare "ctlin" has count 0 and keeps -1.
        x->match = value;
        x->twovalues = 0;
    }
}

// t and v are the first and second numbers of the box. Most kinds take the channel from t; "ctlin
// 7 2" has t = 7 as the controller to match and v = 2 as the channel, and so gets neither a middle
// nor a channel outlet.
void *chan_new(ChanKind kind, long portid, long t, long v, short count, short letter, short found)
{
    auto *x = static_cast<ChanIn *>(object_alloc(s_chan[kind]));
    if (!x) return nullptr;
    long channel = t;
    x->match = -1;
    switch (kind) {
        case kNote:
            x->twovalues = 1;
            break;
        case kCtl:
            channel = v;
            x->swap = 1;
            set_match(x, t, count);
            break;
        case kPoly:
            x->swap = 1;
            if (portid != 0) {
                x->twovalues = 1;
            } else {
                channel = v;
                set_match(x, t, count);
            }
            break;
        case kPgm:
            x->program = 1;
            break;
        default:
            break;
    }
    // Has to come before the outlets, because it may move the channel into the port's range and
    // the next line tests the result.
    midicommon_setup(&x->c, portid, channel, letter, found, 1);
    // Outlets are made from right to left, so the one made last is the leftmost. A channel of 0,
    // or one beyond the input channels, means all channels and adds the outlet that tells them
    // apart.
    if (x->c.chan <= 0 || x->c.chan > sysmidi_inchans()) x->chanout = outlet_new(x, "int");
    if (x->twovalues) x->middleout = outlet_new(x, "int");
    x->leftout = outlet_new(x, "int");
    return x;
}

template <ChanKind K>
void *chan_make(symbol *, long argc, atom *argv)
{
    // getmidiargs calls a constructor that takes no kind, so the kind is bound in as a template
    // argument.
    return getmidiargs(midi_ctor_for<chan_new, K>, 1, kChanClasses[K].name, argc, argv);
}

bool passes_channel(ChanIn *x, long c)
{
    if (x->chanout) return true;
    // With a port, c has already lost the port's offset and runs from 1 to 16, while chan may
    // still include it. A chan of 18 gives (18 + 15) % 16 = 1, which lets c = 2 pass.
    if (x->c.port) return c - 1 == (x->c.chan + 15) % 16;
    // Unbound: the channel is in the common numbering of every port.
    return c == x->c.chan;
}

// The atoms are port, first byte, second byte, channel for two-value messages, and port, value,
// channel for the others; argc tells the two layouts apart.
void chan_input(ChanIn *x, symbol *, long argc, atom *argv)
{
    if (argc < 3 || !x->c.enabled) return;
    MidiContext context(&x->c.ob);
    // A host may have had no port to give when the box was made, so it is asked again until there
    // is one.
    if (x->c.host && !x->c.port) midicommon_getport(&x->c);
    auto *p = static_cast<midiportinfo *>(argv[0].type == atomtype_obj ? argv[0].value.v_obj : nullptr);
    long a = long_at(argv, 1);
    long b = argc >= 4 ? long_at(argv, 2) : 0;
    long c = long_at(argv, argc >= 4 ? 3 : 2);
    if (x->c.port) {
        if (p != x->c.port) return;
        // The dispatcher sends the channel with the port's offset added: status 0x91 on a port
        // with offset 16 arrives as 18 and becomes 2 here. Without a port the 18 stays as it is.
        c -= p->offset;
    }
    bool twoatoms = argc >= 4;
    if (twoatoms && x->match != -1 && a != x->match) return;
    if (!passes_channel(x, c)) return;
    // Values leave from right to left, so whatever hangs on the left outlet fires last, when the
    // channel and the middle value have already arrived.
    if (x->chanout) outlet_int(x->chanout, c);
    if (!twoatoms) {
        // Program bytes run from 0 to 127 and leave pgmin as 1 to 128.
        outlet_int(x->leftout, a + (x->program ? 1 : 0));
    } else if (x->match != -1) {
        // The matched byte is known, so only the other one goes out, even if the box has a middle
        // outlet.
        outlet_int(x->leftout, b);
    } else if (!x->swap) {
        if (x->middleout) outlet_int(x->middleout, b);
        outlet_int(x->leftout, a);
    } else {
        // A ctlin made for one controller has no middle outlet, yet "set" with a negative number
        // can make it accept all of them.
        if (x->middleout) outlet_int(x->middleout, a);
        outlet_int(x->leftout, b);
    }
}

// Unlike the creation argument, a 0 here is controller 0 and only a negative number means all. The
// outlets stay as they were made.
void ctlin_set(ChanIn *x, long controller)
{
    x->match = controller < 0 ? -1 : controller;
}

void chan_free(ChanIn *x)
{
    midicommon_free(&x->c);
}

template <ChanKind K>
void chan_assist(ChanIn *x, void *, long kind, long index, char *text)
{
    if (!text) return;
    if (kind == ASSIST_INLET) {
        if (index == 0) std::strcpy(text, " port Message Sets MIDI Input Port/Device");
        return;
    }
    // Outlets from the left as the object has them.
    outlet *made[3] = {x->leftout, x->middleout, x->chanout};
    // Counts only the outlets that exist. "ctlin 7" has a left and a channel outlet, so index 1
    // skips the missing middle one and gives the channel text.
    long at = 0;
    for (int role = 0; role < 3; ++role) {
        if (!made[role]) continue;
        if (at++ == index) {
            std::strcpy(text, kChanClasses[K].outlets[role]);
            return;
        }
    }
}

template <ChanKind K>
void chan_register()
{
    if (s_chan[K]) return;
    const char *name = kChanClasses[K].name;
    ruvclass *c = class_new(name, as_method(chan_make<K>), as_method(chan_free), sizeof(ChanIn), nullptr,
                            atomtype_gimme, 0);
    if (!c) return;
    midicommon_addmethods(c, 1);
    // The listener looks this name up on the first object of the class to join and then calls the
    // function directly.
    class_addmethod(c, as_method(chan_input), "input", atomtype_gimme, 0);
    class_addmethod(c, as_method(chan_assist<K>), "assist", atomtype_cant, 0);
    class_addmethod(c, as_method(stdinletinfo), "inletinfo", atomtype_cant, 0);
    if (K == kCtl) class_addmethod(c, as_method(ctlin_set), "set", atomtype_long, 0);
    class_register(gensym("box"), c);
    // Makes the bus at registration instead of with the first box. The dispatcher only looks buses
    // up by name, and repeats its lookup until it has found them all.
    midicommon_bus(name);
    s_chan[K] = c;
}

// ---- raw inputs ----------------------------------------------------------------------------

struct RawIn {
    // First member for the same reason as in ChanIn.
    MidiCommon c;
    outlet *out;
};

enum RawKind { kMidiin, kSysexin, kRtin, kRawKinds };

constexpr ChanClass kRawClasses[kRawKinds] = {
    {"midiin", {" Raw MIDI Messages"}},
    {"sysexin", {" System-Exclusive Messages"}},
    {"rtin", {" Incoming MIDI Clock Messages"}},
};

ruvclass *s_raw[kRawKinds] = {};

void *raw_new(RawKind kind, long portid, long t, long, short, short letter, short found)
{
    // A packet handed over must never find a midiin half built.
    critical timer = kind == kMidiin ? scheduler_get_timer_critical(scheduler_getglobal()) : nullptr;
    // Held from before the allocation until the outlet exists, because midicommon_setup already
    // puts the object on its bus.
    if (kind == kMidiin) critical_enter(timer);
    auto *x = static_cast<RawIn *>(object_alloc(s_raw[kind]));
    if (x) {
        midicommon_setup(&x->c, portid, t, letter, found, 1);
        // A midiin with neither host nor named port takes one by number: "midiin 1" asks for the
        // port at channel offset 16.
        if (kind == kMidiin && !x->c.host && !x->c.port) x->c.port = sysmidi_offsettoport(16 * t, 1);
        x->out = outlet_new(x, "int");
    }
    // Tests the kind and not x, since the lock was also taken when the allocation failed.
    if (kind == kMidiin) critical_exit(timer);
    return x;
}

template <RawKind K>
void *raw_make(symbol *, long argc, atom *argv)
{
    return getmidiargs(midi_ctor_for<raw_new, K>, 1, kRawClasses[K].name, argc, argv);
}

void raw_input(RawIn *x, symbol *, long argc, atom *argv)
{
    if (argc < 3 || !x->c.enabled) return;
    MidiContext context(&x->c.ob);
    if (x->c.host && !x->c.port) midicommon_getport(&x->c);
    auto *p = static_cast<midiportinfo *>(atom_getobj(argv));
    // Unlike the channel inputs, a raw input without a port passes nothing on.
    if (!x->c.port || p != x->c.port) return;
    // The block belongs to the message and is freed by the sender's callback, so the pointer must
    // not be kept after this call.
    auto *bytes = static_cast<unsigned char *>(atom_getobj(argv + 1));
    long count = static_cast<long>(atom_getlong(argv + 2));
    if (!bytes) return;
    for (long i = 0; i < count; ++i) outlet_int(x->out, bytes[i]);
}

void raw_free(RawIn *x)
{
    midicommon_free(&x->c);
}

template <RawKind K>
void raw_assist(RawIn *, void *, long kind, long index, char *text)
{
    if (!text || index != 0) return;
    std::strcpy(
        text, kind == ASSIST_INLET ? " port Message Sets MIDI Input Port/Device" : kRawClasses[K].outlets[0]);
}

template <RawKind K>
void raw_register()
{
    if (s_raw[K]) return;
    const char *name = kRawClasses[K].name;
    ruvclass *c = class_new(name, as_method(raw_make<K>), as_method(raw_free), sizeof(RawIn), nullptr,
                            atomtype_gimme, 0);
    if (!c) return;
    midicommon_addmethods(c, 1);
    class_addmethod(c, as_method(raw_input), "input", atomtype_gimme, 0);
    class_addmethod(c, as_method(raw_assist<K>), "assist", atomtype_cant, 0);
    class_register(gensym("box"), c);
    // As with the channel inputs, the bus has to exist under its fixed name for the dispatcher to
    // find it.
    midicommon_bus(name);
    s_raw[K] = c;
}

}  // namespace

void notein_initclass(void)
{
    chan_register<kNote>();
}

void ctlin_initclass(void)
{
    chan_register<kCtl>();
}

void polyin_initclass(void)
{
    chan_register<kPoly>();
}

void pgmin_initclass(void)
{
    chan_register<kPgm>();
}

void touchin_initclass(void)
{
    chan_register<kTouch>();
}

void bendin_initclass(void)
{
    chan_register<kBend>();
}

void midiin_initclass(void)
{
    raw_register<kMidiin>();
}

void sysexin_initclass(void)
{
    raw_register<kSysexin>();
}

void rtin_initclass(void)
{
    raw_register<kRtin>();
}
