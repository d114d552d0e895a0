// The midiparse object: reads a stream of MIDI bytes with running status and sends
// each complete channel message out of the outlet of its kind, with its channel and
// as one "midievent" message; pitch bend in 7 bits, as a float or in 14 bits.
#include <cmath>
#include <cstring>

#include "media/midi/midiclasses.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/internals.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace ruv::midi {
// Bytes go through midiparse_int, a small state machine over two fields: the running status and a
// first data byte waiting for its partner. Floats are converted and join the same path. A
// completed message goes to the channel outlet first, then to the outlet of its kind, then out as
// an event, so receivers have the channel before the data arrives. The status outlives the
// message, so further data bytes build more messages of the same kind.
void add_hires_attribute(ruvclass *c, const char *type, long offset);
}

namespace {

template <typename F>
method as_method(F *fn)
{
    // The step through void (*)(void) gives handlers of different signatures one common function
    // pointer type; the argument types given at registration must therefore agree with each
    // handler.
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// These values index the out array and are also the outlet numbers midiparse_assist receives,
// counted from the left.
enum Out { kNote, kPoly, kControl, kProgram, kPressure, kBend, kChannel, kEvent, kOutlets };

struct MidiParse {
    object ob;
    outlet *out[kOutlets];
    int64_t status;  // running status, -1 none
    int64_t data1;   // a first data byte waiting for its second, -1 none
    int64_t hires;   // pitch bend: 0 7-bit, 1 float, 2 14-bit
    void *obex;
};

ruvclass *s_class = nullptr;

void *midiparse_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<MidiParse *>(object_alloc(s_class));
    if (!x) return nullptr;
    // Created from the last to the first, since each new outlet is placed to the left of the
    // earlier ones.
    for (int i = kOutlets - 1; i >= 0; --i) x->out[i] = outlet_new(x, nullptr);
    // The empty mark is -1 because 0 is a valid data byte and would look like a waiting first one.
    x->status = x->data1 = -1;
    attr_args_process(x, static_cast<short>(argc), argv);
    return x;
}

void event(MidiParse *x, long n, long a, long b, long c)
{
    atom bytes[3];
    atom_setlong(bytes, a);
    atom_setlong(bytes + 1, b);
    atom_setlong(bytes + 2, c);
    outlet_anything(x->out[kEvent], gensym("midievent"), n, bytes);
}

void pair(MidiParse *x, Out out, long a, long b)
{
    atom list[2];
    atom_setlong(list, a);
    atom_setlong(list + 1, b);
    outlet_list(x->out[out], gensym("list"), 2, list);
}

void bend(MidiParse *x, long lsb, long msb)
{
    // Centred on 0: bytes 0, 64 give 0 and 127, 127 give 8191. The float factor is 1/8192, so the
    // output runs from -1 to just under 1. The 7-bit mode sends the high byte alone and drops the
    // low one.
    long value = msb * 128 + lsb - 8192;
    if (x->hires == 0)
        outlet_int(x->out[kBend], msb);
    else if (x->hires == 2)
        outlet_int(x->out[kBend], value);
    else
        outlet_float(x->out[kBend], value * 0.0001220703125);
}

void midiparse_int(MidiParse *x, long v)
{
    if (v >= 128) {
        // A status byte also discards a half-finished message: after 144 60 176, the 60 is
        // forgotten and the next two data bytes form a control change.
        x->status = v % 256;
        x->data1 = -1;
        return;
    }
    if (v < 0) return;
    long d = v % 128;
    // Without a status the kind becomes 0xF0, which falls to the default case, so stray data bytes
    // are ignored.
    long kind = x->status == -1 ? 0xF0 : (x->status & 0xF0);
    long channel = (x->status & 15) + 1;
    switch (kind) {
        case 0x80:
        case 0x90:
        case 0xA0:
        case 0xB0:
        case 0xE0: {
            // The first of two data bytes is only stored. With running status, 144 60 100 62 0
            // gives the lists 60 100 and 62 0.
            if (x->data1 == -1) {
                x->data1 = d;
                return;
            }
            long first = x->data1;
            outlet_int(x->out[kChannel], channel);
            if (kind == 0x80)
                pair(x, kNote, first, 0);
            else if (kind == 0x90)
                pair(x, kNote, first, d);
            else if (kind == 0xA0)
                pair(x, kPoly, first, d);
            else if (kind == 0xB0)
                pair(x, kControl, first, d);
            else
                bend(x, first, d);
            event(x, 3, x->status, first, d);
            x->data1 = -1;
            break;
        }
        case 0xC0:
        case 0xD0:
            outlet_int(x->out[kChannel], channel);
            outlet_int(x->out[kind == 0xC0 ? kProgram : kPressure], d);
            event(x, 2, x->status, d, 0);
            break;
        default:
            break;  // system messages, or no status yet
    }
}

void midiparse_float(MidiParse *x, double f)
{
    if (!std::isfinite(f)) return;
    // Fractions are cut off, so 60.9 counts as 60. Large values are capped at 255 before the cast,
    // which would be undefined for a double beyond the range of long.
    midiparse_int(x, f >= 256.0 ? 255 : static_cast<long>(f));
}

void midiparse_bang(MidiParse *x)
{
    // Back to the state after construction: data bytes are ignored until a new status byte
    // arrives.
    x->status = x->data1 = -1;
}

void midiparse_assist(MidiParse *x, void *, long kind, long index, char *text)
{
    static const char *const outlets[kOutlets] = {"Note-on and Note-off (list: Pitch, Velocity)",
                                                  "Poly Key Pressure (list: Key, Value)",
                                                  "Control Change (list: Controller Number, Value)",
                                                  "Program Change",
                                                  "Aftertouch",
                                                  nullptr,
                                                  "MIDI Channel",
                                                  "midievent Message"};
    static const char *const bends[] = {"Pitch Bend (0-127)", "Pitch Bend (-1 to 1)",
                                        "Pitch Bend (-8192 to 8191)"};
    if (!text) return;
    if (kind == ASSIST_INLET) {
        if (index == 0) std::strcpy(text, " MIDI Message Input");
        return;
    }
    // The bend text follows the mode, and its null table entry must not reach strcpy.
    if (index == kBend)
        std::strcpy(text, bends[x->hires >= 0 && x->hires <= 2 ? x->hires : 0]);
    else if (index >= 0 && index < kOutlets)
        std::strcpy(text, outlets[index]);
}

}  // namespace

void midiparse_initclass(void)
{
    if (s_class) return;
    ruvclass *c = class_new("midiparse", as_method(midiparse_new), nullptr, sizeof(MidiParse), nullptr,
                            atomtype_gimme, 0);
    if (!c) return;
    class_obexoffset_set(c, offsetof(MidiParse, obex));
    class_addmethod(c, as_method(midiparse_int), "int", atomtype_long, 0);
    class_addmethod(c, as_method(midiparse_float), "float", atomtype_float, 0);
    class_addmethod(c, as_method(midiparse_bang), "bang", 0);
    class_addmethod(c, as_method(midiparse_assist), "assist", atomtype_cant, 0);
    ruv::midi::add_hires_attribute(c, "long", offsetof(MidiParse, hires));
    class_register(gensym("box"), c);
    s_class = c;
}
