// The packet dispatcher: what each packet taken from the ring means to its port
// (real-time bytes, running status across packets, system-exclusive messages that
// span packets), handed to the nine input buses at the packet's logical time, and
// the report of channel messages to the event notifier for the parameter mappings.
#include <cstring>

#include "media/midi/midicommon.h"
#include "ruv/atom.h"
#include "ruv/eventcontext.h"
#include "ruv/internals.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace {

struct Buses {
    through *channel[7];  // by message class; system messages have none
    through *raw[4];      // by kind: 1 real-time, 2 every byte, 3 system exclusive
};

through *bus_named(const char *name)
{
    auto *bus = static_cast<through *>(gensym(name)->thing);
    return bus && !object_isnogood(bus) ? bus : nullptr;
}

// The buses exist once their classes are registered; they live as long as the program.
const Buses &buses()
{
    static Buses b{};
    static bool complete = false;
    if (!complete) {
        const char *channel[7] = {"##stdin_notein##", "##stdin_notein##", "##stdin_polyin##",
                                  "##stdin_ctlin##",  "##stdin_pgmin##",  "##stdin_touchin##",
                                  "##stdin_bendin##"};
        const char *raw[4] = {nullptr, "##midiin_rtin##", "##midiin_midiin##", "##midiin_sysexin##"};
        complete = true;
        for (int i = 0; i < 7; ++i)
            if (!(b.channel[i] = bus_named(channel[i]))) complete = false;
        for (int i = 1; i < 4; ++i)
            if (!(b.raw[i] = bus_named(raw[i]))) complete = false;
    }
    return b;
}

void free_block(void *block)
{
    sysmem_freeptr(block);
}

// Channel messages and the data bytes each needs.
constexpr long kDataBytes[8] = {2, 2, 2, 2, 1, 1, 2, 0};

void report_to_mappings(midiportinfo *port, long msgclass, unsigned char d0, unsigned char d1)
{
    static symbol *notifier = gensym("##eventnotifier##");
    static symbol *midi = gensym("midi");
    auto *to = static_cast<object *>(notifier->thing);
    if (!to) return;
    midi_eventnotification n{};
    n.type = static_cast<unsigned char>(msgclass);
    n.data1 = d0;
    n.data2 = d1;
    n.channel = port->channel;
    n.portname = port->name;
    n.portabbrev = port->abbrev;
    object_notify(to, midi, &n);
}

}  // namespace

void midiin_sendinput(long kind, scheduler *s, midiportinfo *, midiportinfo *port, unsigned char *bytes,
                      long count)
{
    if (kind < 1 || kind > 3 || count <= 0 || !bytes) return;
    through *bus = buses().raw[kind];
    if (!bus) return;
    auto *block = static_cast<unsigned char *>(sysmem_newptr(count));
    if (!block) return;
    std::memcpy(block, bytes, static_cast<size_t>(count));
    static symbol *input = gensym("input");
    atom a[3];
    atom_setobj(a + 0, port);
    atom_setobj(a + 1, block);
    atom_setlong(a + 2, count);
    through_scheduler_sendit_extended(bus, s, nullptr, 0, input, 3, a, free_block, block);
}

void stdin_sendinput(scheduler *s, midiportinfo *, midiportinfo *port, long position)
{
    long msgclass = port->msgclass & 7;
    long need = kDataBytes[msgclass];
    if (need == 0 || position < 0 || position + need > port->length) return;
    unsigned char d0 = port->bytes[position];
    unsigned char d1 = need > 1 ? port->bytes[position + 1] : 0;
    if (port->mappingenable && (msgclass == 0 || msgclass == 1 || msgclass == 3 || msgclass == 6))
        report_to_mappings(port, msgclass, d0, d1);
    through *bus = buses().channel[msgclass];
    if (!bus) return;
    static symbol *input = gensym("input");
    atom a[4];
    atom_setobj(a, port);
    long c = static_cast<long>(port->channel) + 1;
    long n = 4;
    switch (msgclass) {
        case 0:  // a note-off reaches the inputs as velocity 0
            atom_setlong(a + 1, d0), atom_setlong(a + 2, 0), atom_setlong(a + 3, c);
            break;
        case 4:
        case 5:
            atom_setlong(a + 1, d0), atom_setlong(a + 2, c);
            n = 3;
            break;
        case 6:  // only the most significant byte of a bend
            atom_setlong(a + 1, d1), atom_setlong(a + 2, c);
            n = 3;
            break;
        default:
            atom_setlong(a + 1, d0), atom_setlong(a + 2, d1), atom_setlong(a + 3, c);
            break;
    }
    through_scheduler_sendit(bus, s, nullptr, 0, input, n, a);
}

namespace ruv::midi {

void dispatch_packet(midiportinfo *port, unsigned char *data, long length, scheduler *s, double)
{
    if (!port || !data || length <= 0) return;
    EventContextScope context(EVENTCONTEXT_CLASS_MIDI, 0, nullptr, nullptr);
    port->bytes = data;
    port->length = length;
    unsigned char first = data[0];
    if (first >= 0xF8) {
        midiin_sendinput(1, s, port, port, data, 1);
        return;
    }
    midiin_sendinput(2, s, port, port, data, length);
    long position = 0;
    if (first >= 0x80) {
        port->msgclass = (first >> 4) & 7;
        port->channel = (first & 15) + port->offset;
        // Any other status byte ends a system-exclusive message left without its end.
        port->insysex = first == 0xF0 || first == 0xF7 ? 1 : 0;
        if (!port->insysex) position = 1;
    }
    stdin_sendinput(s, port, port, position);
    if (port->insysex) {
        midiin_sendinput(3, s, port, port, data + position, length - position);
        if (std::memchr(data + position, 0xF7, static_cast<size_t>(length - position))) port->insysex = 0;
    }
}

}  // namespace ruv::midi
