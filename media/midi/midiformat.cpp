// The midiformat object: builds channel messages from numbers arriving in one inlet
// per message kind, sending each as one "midievent" message and then byte by byte;
// pitch bend in 7 bits, as a float from -1 to 1 or as a signed 14-bit number.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "media/midi/midiclasses.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/inlet.h"
#include "ruv/internals.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/proxy.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

// Numbers and lists arrive through handlers that pick a status byte from the object's table and
// pass it with its data to send(), where the output happens. The channel inlet rewrites the low
// four bits of the whole table, so it affects later messages and sends nothing itself. Pitch bend
// takes a longer path: a proxy feeds its inlet, the int and float handlers check the inlet number,
// and the hires mode decides how the value becomes two data bytes. midiformat_initclass must run
// first, since the constructor allocates from the class it stores.
template <typename F>
method as_method(F *fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// The order must match kStatusBase below; kKinds stays last because it sizes that table and the
// status array.
enum Kind { kNoteOff, kPoly, kNoteOn, kControl, kProgram, kPressure, kBend, kKinds };
constexpr long kStatusBase[kKinds] = {0x80, 0xA0, 0x90, 0xB0, 0xC0, 0xD0, 0xE0};

struct MidiFormat {
    object ob;
    outlet *byteout;
    outlet *eventout;
    int64_t status[kKinds];  // with the channel in the low four bits
    char hires;              // pitch bend: 0 7-bit, 1 float, 2 14-bit
    void *bendproxy;
    long proxyinlet;
    void *obex;
};

ruvclass *s_class = nullptr;

// A symbol or a non-finite float gives 0. Floats are clamped to the 32-bit range before being
// truncated, because converting a double that does not fit in a long is undefined, and long has
// only 32 bits on some platforms.
long long_of(const atom &a)
{
    if (a.type == atomtype_long) return static_cast<long>(a.value.v_long);
    if (a.type == atomtype_float && std::isfinite(a.value.v_float))
        return static_cast<long>(std::clamp(a.value.v_float, -2147483648.0, 2147483647.0));
    return 0;
}

bool number(const atom &a)
{
    return a.type == atomtype_long || a.type == atomtype_float;
}

void set_nibble(MidiFormat *x, long nibble)
{
    // Rebuilt from the base values each time, so no bits of the old channel remain: nibble 2 makes
    // the note-on entry 0x92, channel 3.
    for (int k = 0; k < kKinds; ++k) x->status[k] = kStatusBase[k] | (nibble & 15);
}

// Data is wrapped into 0 to 127, not clamped: 128 becomes 0 and -1 becomes 127. The added 128 is
// needed because % keeps the sign of a negative number. With three false, b is ignored and two
// bytes go out, the length of program change and channel pressure.
void send(MidiFormat *x, long status, long a, long b, bool three)
{
    atom event[4];
    atom_setlong(event, status);
    atom_setlong(event + 1, (a % 128 + 128) % 128);
    atom_setlong(event + 2, (b % 128 + 128) % 128);
    long n = three ? 3 : 2;
    outlet_anything(x->eventout, gensym("midievent"), n, event);
    for (long i = 0; i < n; ++i) outlet_int(x->byteout, atom_getlong(event + i));
}

void *midiformat_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<MidiFormat *>(object_alloc(s_class));
    if (!x) return nullptr;
    long n = 0;
    long before = attr_args_offset(static_cast<short>(argc), argv);
    if (before > 0 && argv[0].type == atomtype_long) n = static_cast<long>(argv[0].value.v_long);
    // A typed channel counts from 1 and wraps by 16, so 1 and 17 both give nibble 0. Without an
    // integer as first argument n stays 0, which gives nibble 0 too.
    set_nibble(x, n == 0 ? 0 : ((n - 1) % 16 + 16) % 16);
    x->eventout = outlet_new(x, nullptr);
    x->byteout = outlet_new(x, "int");
    // From the right: the channel, the bend proxy, then the number and list inlets; the
    // note list comes into the object's own inlet.
    intin(x, 7);
    // midiformat_int and midiformat_float compare proxy_getinlet with this 5, so the numbers must
    // change together.
    x->bendproxy = proxy_new(x, 5, &x->proxyinlet);
    intin(x, 5);
    intin(x, 4);
    inlet4(x, x, "list", "in3");
    inlet4(x, x, "list", "in2");
    attr_args_process(x, static_cast<short>(argc), argv);
    return x;
}

void midiformat_free(MidiFormat *x)
{
    if (x->bendproxy) object_free(x->bendproxy);
}

void note(MidiFormat *x, long argc, atom *argv)
{
    if (argc < 2) return;
    long p = long_of(argv[0]), v = long_of(argv[1]);
    // A third number is a release velocity, used only when the velocity is 0: 60 0 64 sends a
    // note-off with 64, while 60 0 sends a note-on with velocity 0. The test sees the value before
    // send() wraps it, so a velocity of 128 takes the note-on branch and goes out as 0.
    if (argc == 3 && v == 0 && long_of(argv[2]) > 0)
        send(x, x->status[kNoteOff], p, long_of(argv[2]), true);
    else
        send(x, x->status[kNoteOn], p, v, true);
}

void pair(MidiFormat *x, Kind kind, long argc, atom *argv)
{
    if (argc < 2) return;
    send(x, x->status[kind], long_of(argv[0]), long_of(argv[1]), true);
}

// One atom that is not a number rejects the whole list. An empty list passes here and is dropped
// by the length tests in note() and pair().
bool numbers(long argc, atom *argv)
{
    for (long i = 0; i < argc; ++i)
        if (!number(argv[i])) return false;
    return true;
}

void midiformat_in1(MidiFormat *x, symbol *, long argc, atom *argv)
{
    if (numbers(argc, argv)) note(x, argc, argv);
}

void midiformat_in2(MidiFormat *x, symbol *, long argc, atom *argv)
{
    if (numbers(argc, argv)) pair(x, kPoly, argc, argv);
}

void midiformat_in3(MidiFormat *x, symbol *, long argc, atom *argv)
{
    if (numbers(argc, argv)) pair(x, kControl, argc, argv);
}

void midiformat_in4(MidiFormat *x, long value)
{
    send(x, x->status[kProgram], value, 0, false);
}

void midiformat_in5(MidiFormat *x, long value)
{
    send(x, x->status[kPressure], value, 0, false);
}

void midiformat_in7(MidiFormat *x, long n)
{
    // Adding 15 subtracts 1 modulo 16: 1 gives nibble 0 and 16 gives 15. Here 0 gives 15 as well,
    // unlike a typed argument of 0, which gives nibble 0.
    set_nibble(x, ((n + 15) % 16 + 16) % 16);
}

// Expects 0 to 16383 with the centre at 8192, and sends the low seven bits first: 8192 goes out as
// 0, 64. Callers limit the value, since send() would wrap a larger high part round to a low one.
void bend14(MidiFormat *x, long value)
{
    send(x, x->status[kBend], value & 127, value >> 7, true);
}

void bend_int(MidiFormat *x, long v)
{
    if (x->hires == 1) {
        double f = std::clamp(static_cast<double>(v), -1.0, 1.0);
        // There are 8192 steps below the centre and 8191 above it, hence the two scales: -1 gives
        // 0, 0 gives 8192 and 1 gives 16383. The 0.5 turns the truncating cast into rounding.
        bend14(x, static_cast<long>((f < 0 ? f * 8192 : f * 8191) + 8192 + 0.5));
    } else if (x->hires == 2) {
        bend14(x, std::clamp(v + 8192, 0L, 16383L));
    } else {
        v = std::clamp(v, 0L, 127L);
        // The value is the high byte, and above 65 a low byte is filled in so that the top of the
        // range is nearly reached: 64 sends 0, 64, the exact centre, and 127 sends 126, 127, which
        // is 16382 of 16383.
        send(x, x->status[kBend], v > 65 ? 2 * v - 128 : 0, v, true);
    }
}

void midiformat_int(MidiFormat *x, long v)
{
    if (proxy_getinlet(&x->ob) == 5) bend_int(x, v);
}

void midiformat_float(MidiFormat *x, double f)
{
    if (proxy_getinlet(&x->ob) != 5) return;
    if (x->hires != 1) {
        // The limit of 1e9 fits a 32-bit long and leaves room for the 8192 that bend_int adds in
        // 14-bit mode.
        bend_int(x, std::isfinite(f) ? static_cast<long>(std::clamp(f, -1e9, 1e9)) : 0);
        return;
    }
    // NaN must go before the clamp, which would let it through to an undefined cast; it becomes
    // the centre. Infinities clamp to -1 or 1.
    if (std::isnan(f)) f = 0;
    f = std::clamp(f, -1.0, 1.0);
    bend14(x, static_cast<long>((f < 0 ? f * 8192 : f * 8191) + 8192 + 0.5));
}

void midiformat_inletinfo(MidiFormat *, void *, long index, char *flag)
{
    // Only the channel inlet is flagged, the one whose input is stored without sending anything.
    if (flag) *flag = index == 6 ? 1 : 0;
}

void midiformat_assist(MidiFormat *x, void *, long kind, long index, char *text)
{
    static const char *const inlets[] = {" Note-on or Note-off (list: Pitch, Velocity)",
                                         " Poly Key Pressure (list: Key, Value)",
                                         " Control Change (list: Controller Number, Value)",
                                         " Program Change",
                                         " After Touch",
                                         nullptr,
                                         " Set MIDI Channel"};
    static const char *const bends[] = {"Pitch Bend (0-127)", "Pitch Bend (-1 to 1)",
                                        "Pitch Bend (-8192 to 8191)"};
    if (!text) return;
    if (kind == ASSIST_OUTLET) {
        if (index == 0) std::strcpy(text, " MIDI Message Output");
        if (index == 1) std::strcpy(text, "midievent Message Output");
        return;
    }
    // Inlet 5 is handled first because its text depends on the mode and its entry in the table is
    // null, which strcpy must not receive.
    if (index == 5)
        std::strcpy(text, bends[x->hires >= 0 && x->hires <= 2 ? x->hires : 0]);
    else if (index >= 0 && index < 7)
        std::strcpy(text, inlets[index]);
}

}  // namespace

namespace ruv::midi {

// The "hires" attribute both classes share.
void add_hires_attribute(ruvclass *c, const char *type, long offset)
{
    // The type name must match the width of the field at the offset: midiformat passes "char" for
    // a char, midiparse "long" for an int64_t.
    class_addattr(c, attr_offset_new("hires", gensym(type), 0, nullptr, nullptr, offset));
    class_attr_addattr_format(c, "hires", "label", gensym("symbol"), 0, "s",
                              gensym("High-resolution Pitch Bend"));
    class_attr_addattr_parse(c, "hires", "style", gensym("symbol"), 0, "enumindex");
    // The position of each label is the stored value, so the order must agree with the mode tests
    // in both classes.
    class_attr_addattr_parse(c, "hires", "enumvals", gensym("atom"), 0,
                             "\"Off (0-127)\" \"Float (-1 to 1)\" \"14-bit Fixed (-8192 to 8191)\"");
    class_attr_addattr_parse(c, "hires", "category", gensym("symbol"), 0, "Behavior");
    class_attr_addattr_parse(c, "hires", "basic", gensym("long"), 0, "1");
    class_attr_addattr_parse(c, "hires", "introduced", gensym("symbol"), 0, "7.2.0");
    class_attr_addattr_parse(c, "hires", "default", gensym("atom"), 0, "0");
}

}  // namespace ruv::midi

void midiformat_initclass(void)
{
    // A second call does nothing. s_class is set only at the end, so a failed class_new leaves it
    // null and a later call tries again.
    if (s_class) return;
    ruvclass *c = class_new("midiformat", as_method(midiformat_new), as_method(midiformat_free),
                            sizeof(MidiFormat), nullptr, atomtype_gimme, 0);
    if (!c) return;
    class_obexoffset_set(c, offsetof(MidiFormat, obex));
    class_addmethod(c, as_method(midiformat_in1), "list", atomtype_gimme, 0);
    class_addmethod(c, as_method(midiformat_in1), "in1", atomtype_gimme, 0);
    class_addmethod(c, as_method(midiformat_in2), "in2", atomtype_gimme, 0);
    class_addmethod(c, as_method(midiformat_in3), "in3", atomtype_gimme, 0);
    class_addmethod(c, as_method(midiformat_int), "int", atomtype_long, 0);
    class_addmethod(c, as_method(midiformat_float), "float", atomtype_float, 0);
    class_addmethod(c, as_method(midiformat_in4), "in4", atomtype_long, 0);
    class_addmethod(c, as_method(midiformat_in5), "in5", atomtype_long, 0);
    class_addmethod(c, as_method(midiformat_in7), "in7", atomtype_long, 0);
    class_addmethod(c, as_method(midiformat_inletinfo), "inletinfo", atomtype_cant, 0);
    class_addmethod(c, as_method(midiformat_assist), "assist", atomtype_cant, 0);
    ruv::midi::add_hires_attribute(c, "char", offsetof(MidiFormat, hires));
    class_register(gensym("box"), c);
    s_class = c;
}
