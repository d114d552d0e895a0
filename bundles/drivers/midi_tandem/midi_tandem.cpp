// The MIDI driver "midi_tandem": its ports ("ReWire 1", "ReWire 2"...) are made when the
// tandem audio driver asks the MIDI system for them, and each is handed to that audio
// driver (the object bound to "__hostsync_driver__"), which carries their MIDI over the
// link. Bytes sent one at a time are assembled into channel messages stamped with the
// time of their first byte; system and real-time bytes are dropped, the link carries
// channel messages only. MIDI from the mixer reaches the ports from the audio driver.
//
// Port fields: refnum 1 for an input port, 0 for an output port; data3 the port's byte
// collector. The audio driver keeps the port's slot in data2.
#include <cstdint>
#include <vector>

#include "ruv/atom.h"
#include "ruv/dispatch.h"
#include "ruv/legacy.h"
#include "ruv/legacyhelpers.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "ruv/sysmidi.h"

namespace {

// The audio driver's methods, called with C arguments.
using port_fn = long (*)(object *driver, midiportinfo *port);
using send_fn = long (*)(object *driver, midiportinfo *port, long count, long b1, long b2, long b3,
                         double time);

struct Collector {
    unsigned char bytes[4];
    int64_t position;
    int64_t expected;  // data bytes still to come
    double time;       // of the message's first byte, in milliseconds
};
static_assert(sizeof(Collector) == 32, "byte collector layout");

struct Driver {
    mididriver d;
    send_fn send;  // the audio driver's, looked up at the first message
    // Every collector of its ports: the MIDI system may free the ports after the driver
    // without asking it.
    std::vector<Collector *> *collectors;
};

messlist *s_class = nullptr;

template <typename F>
method as_method(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

bool is_system(long b)
{
    return (b & 0xF0) == 0xF0;
}

// The audio driver, or null with the console told where to choose it.
object *audio_driver()
{
    auto *o = static_cast<object *>(gensym("__hostsync_driver__")->thing);
    if (o && !object_isnogood(o)) return o;
    error("midi_tandem: ad_tandem not found.  Choose ad_tandem in Audio Status window.");
    return nullptr;
}

long call_port_method(object *audio, const char *name, midiportinfo *port)
{
    method fn = zgetfn(audio, gensym(name));
    return fn ? reinterpret_cast<port_fn>(fn)(audio, port) : -1;
}

void send_message(Driver *x, midiportinfo *port, long count, long b1, long b2, long b3, double time)
{
    object *audio = audio_driver();
    if (!audio) return;
    if (!x->send) x->send = reinterpret_cast<send_fn>(zgetfn(audio, gensym("sendbytes")));
    if (x->send) x->send(audio, port, count, b1, b2, b3, time);
}

void reset(Collector *c)
{
    c->position = 0;
    c->expected = 0;
}

void collect(Driver *x, midiportinfo *port, Collector *c, unsigned char b, double time)
{
    if (is_system(b)) return;
    const bool status = (b & 0x80) != 0;
    // A status byte begins a message, even inside another; a data byte with no status
    // before it has no message to belong to.
    if (status)
        reset(c);
    else if (c->position == 0)
        return;
    if (c->position <= 3) {
        c->bytes[c->position] = b;
        if (c->position == 0) {
            c->time = time;
            c->expected = b >= 0xC0 && b <= 0xDF ? 1 : 2;
        }
        ++c->position;
    }
    if (status) return;
    if (c->expected-- != 1) return;
    long n = long(c->position);
    send_message(x, port, n, c->bytes[0], n > 1 ? c->bytes[1] : 0, n > 2 ? c->bytes[2] : 0, c->time);
    reset(c);
}

long mt_sendbytes(Driver *x, midiportinfo *port, long count, long b1, long b2, long b3)
{
    if (!port || !port->enabled || is_system(b1)) return 0;
    double time = 0;
    clock_getftime(&time);
    if (count == 1) {
        if (auto *c = reinterpret_cast<Collector *>(port->data3))
            collect(x, port, c, static_cast<unsigned char>(b1), time);
    } else {
        send_message(x, port, count, b1, b2, b3, time);
    }
    return 0;
}

void make_port(Driver *x, symbol *msg, long argc, atom *argv)
{
    const bool input = msg == gensym("createinport");
    object *audio = audio_driver();
    if (!audio) return;
    if (argc < 1 || argv[0].type != atomtype_sym) {
        error("midi_tandem: %s: missing arguments", msg->name);
        return;
    }
    midiportinfo *p =
        sysmidi_createport(sysmidi_uniqueid(), input ? 1 : 0, argv[0].value.v_sym, &x->d.ob, input, 1);
    if (!p) return;
    auto *c = new Collector{};
    x->collectors->push_back(c);
    p->data3 = reinterpret_cast<int64_t>(c);
    call_port_method(audio, input ? "attachmidiinput" : "attachmidioutput", p);
}

void free_collector(Driver *x, midiportinfo *port)
{
    auto *c = reinterpret_cast<Collector *>(port->data3);
    std::erase(*x->collectors, c);
    delete c;
    port->data3 = 0;
}

void delete_port(Driver *x, midiportinfo *port, long, short *done)
{
    if (done) *done = 1;
    if (!port) return;
    if (object *audio = audio_driver())
        call_port_method(audio, port->refnum ? "detachmidiinput" : "detachmidioutput", port);
    // The MIDI system frees the port record right after.
    free_collector(x, port);
}

void mt_info(Driver *x)
{
    x->d.valid = 1;
    x->d.name = gensym("midi_tandem");
}

void mt_setup(Driver *x, object *)
{
    x->d.sendbytes = reinterpret_cast<mididriver_sendfn>(mt_sendbytes);
    x->d.second = nullptr;
}

void mt_nothing(Driver *) {}

void *mt_new(symbol *, long, atom *)
{
    auto *x = static_cast<Driver *>(newobject(s_class));
    if (!x) return nullptr;
    mt_info(x);
    x->send = nullptr;
    x->collectors = new std::vector<Collector *>;
    return x;
}

void mt_free(Driver *x)
{
    for (long isinput = 0; isinput < 2; ++isinput)
        sysmidi_iterate(
            [](midiportinfo *p, void *arg) {
                if (p->driver == arg) p->data3 = 0;
            },
            &x->d.ob, isinput);
    for (Collector *c : *x->collectors) delete c;
    delete x->collectors;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void ext_main(void *)
{
    setup(&s_class, as_method(mt_new), as_method(mt_free), long(sizeof(Driver)), nullptr, atomtype_gimme, 0);
    addmess(as_method(mt_info), "mididriverinfo", atomtype_cant, 0);
    addmess(as_method(mt_setup), "setup", atomtype_cant, 0);
    addmess(as_method(mt_sendbytes), "sendbytes", atomtype_cant, 0);
    addmess(as_method(make_port), "createinport", atomtype_gimme, 0);
    addmess(as_method(make_port), "createoutport", atomtype_gimme, 0);
    addmess(as_method(delete_port), "deleteinport", atomtype_cant, 0);
    addmess(as_method(delete_port), "deleteoutport", atomtype_cant, 0);
    // The MIDI system starts, stops, suspends and resumes every driver it holds.
    for (const char *m : {"start", "stop", "suspend", "resume", "setupdialog", "openports"})
        addmess(as_method(mt_nothing), m, 0);
    for (const char *m : {"saveprefs", "portenable"}) addmess(as_method(mt_nothing), m, atomtype_cant, 0);
}
