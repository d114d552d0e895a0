// MIDI feedback of mapped parameters: one record per destination whose clock sends
// the parameter's value back out through every output port with its mapping switch
// on, 200 ms after the last incoming event or at once after any other change, and
// the small interface to the MIDI manager that the mappings use.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "params/mappings/parameter_map_internal.h"
#include "params/param_internal.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/eventcontext.h"
#include "ruv/object.h"
#include "ruv/parameter.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/sysmidi.h"
#include "ruv/typedcall.h"

namespace params::mappings {

namespace {

// Null until feedback_init has run; outgoing_new allocates its records from this class.
ruvclass *g_outgoing_class = nullptr;

template <class F>
method M(F f)
{
    return reinterpret_cast<method>(f);
}

// ---- the MIDI manager ----

void manager_openports()
{
    sysmidi_openports(nullptr);
}

long manager_numoutports()
{
    return sysmidi_getinstance() ? sysmidi_numoutports() : 0;
}

// mapping and offset are written only when a port is found, so callers set them beforehand.
void *manager_outport(long index, long *mapping, long *offset)
{
    midiportinfo *p = sysmidi_getinstance() ? sysmidi_indextoport(index, 0) : nullptr;
    if (!p) return nullptr;
    *mapping = p->mappingenable;
    *offset = p->offset;
    return p;
}

long manager_sendbytes(void *port, long b1, long b2, long b3)
{
    return sysmidi_sendbytes(static_cast<midiportinfo *>(port), 3, b1, b2, b3);
}

// The default set of port functions, in use until set_midi_ports installs another.
const MidiPorts kManager{manager_openports, manager_numoutports, manager_outport, manager_sendbytes};

}  // namespace

// Names the parameter that an incoming MIDI event is setting on this thread. The table is part of
// it because two patchers can have parameters of the same name.
thread_local Arming t_arming;

namespace {
std::atomic<const MidiPorts *> g_ports{&kManager};

// The clock is stopped before it is freed, so that no pending tick runs on a record that is gone.
void outgoing_free(Outgoing *o)
{
    if (o->clock) {
        clock_unset(o->clock);
        clock_free(o->clock);
    }
}

Outgoing *outgoing_new(Table *t)
{
    auto *o = static_cast<Outgoing *>(object_alloc(g_outgoing_class));
    if (!o) return nullptr;
    o->table = t;
    parameter_mapinfo_init(&o->mapping);
    // The clock runs on the patcher's scheduler (a device's own, or the global one).
    o->clock = clock_new_withscheduler(o, M(feedback_tick), scheduler_fromobject(t->patcher));
    return o;
}

// The destination's record, made when missing (under the table's feedback guard).
Outgoing *record_for(Table *t, symbol *dst, bool *made)
{
    *made = false;
    auto it = t->feedback->find(dst);
    if (it != t->feedback->end()) return it->second;
    Outgoing *o = outgoing_new(t);
    // A failed allocation is not entered in the map, so the next call tries again.
    if (o) {
        (*t->feedback)[dst] = o;
        *made = true;
    }
    return o;
}

// The bytes of a new record from the mapping's source name.
void rawbytes_from_mapinfo(Outgoing *o, const _parameter_mapinfo &m)
{
    long number = 0, channel = 0;
    char kind[64] = {};
    // Reads the names built by parameter_map_source_midi_newevent: "7.ctrl.1.chan.midi" gives 7,
    // ctrl and 1. The width of 63 leaves room in kind for the terminating zero.
    if (std::sscanf(m.srcname->name, "%ld.%63[^.].%ld.chan", &number, kind, &channel) == 3) {
        if (std::strcmp(kind, "ctrl") == 0 || std::strcmp(kind, "ctrl14") == 0) {
            o->bytes[0] = 0xB0, o->bytes[1] = static_cast<unsigned char>(number & 127), o->bytes[2] = 0;
        } else if (std::strcmp(kind, "note") == 0) {
            // No note has been received yet, so a middle velocity of 64 stands in;
            // feedback_calculate sends this byte as it is.
            o->bytes[0] = 0x90, o->bytes[1] = static_cast<unsigned char>(number & 127), o->bytes[2] = 64;
        } else {
            return;
        }
        o->channel = channel;
    } else if (std::sscanf(m.srcname->name, "bend.%ld.chan", &channel) == 1) {
        o->bytes[0] = 0xE0, o->bytes[1] = 0, o->bytes[2] = 64;
        o->channel = channel;
    }
}

// Looks through all enclosing event contexts, since the value change may lie several calls below
// the record's tick.
bool inside_own_clock(Outgoing *o)
{
    for (eventcontext *c = eventcontext_get(); c; c = c->enclosing)
        if (c->type == EVENTCONTEXT_CLASS_SCHEDULER && c->source == &o->ob) return true;
    return false;
}

}  // namespace

const MidiPorts &midi_ports()
{
    return *g_ports.load(std::memory_order_acquire);
}

// Null brings back the MIDI manager's functions. Just the pointer is kept, so the given set has to
// outlive its use.
void set_midi_ports(const MidiPorts *ports)
{
    g_ports.store(ports ? ports : &kManager, std::memory_order_release);
}

void feedback_init()
{
    if (g_outgoing_class) return;
    ruvclass *c = class_new("parameter_map_midievent_outgoing", nullptr, M(outgoing_free), sizeof(Outgoing),
                            nullptr, 0, 0);
    class_register(S("nobox"), c);
    g_outgoing_class = c;
}

// Freeing a record also stops its clock through outgoing_free, so nothing is left scheduled for
// this table.
void feedback_free(Table *t)
{
    std::lock_guard<std::mutex> hold(*t->feedbackguard);
    for (auto &[name, o] : *t->feedback) object_free(o);
    t->feedback->clear();
}

void arm_after_event(Table *t, SourceEvent *e, const _parameter_mapinfo &record)
{
    static symbol *const midi = S("midi");
    if (e->srctype != midi || !e->report) return;
    const auto *report = static_cast<const midi_eventnotification *>(e->report);
    std::lock_guard<std::mutex> hold(*t->feedbackguard);
    bool made = false;
    Outgoing *o = record_for(t, record.dstname, &made);
    if (!o) return;
    o->mapping = record;
    // The first byte holds the report's type here, not a MIDI status; feedback_calculate supplies
    // the status itself and uses only the other two bytes.
    o->bytes[0] = report->type, o->bytes[1] = report->data1, o->bytes[2] = report->data2;
    o->channel = report->channel;
    o->portname = report->portname;
    o->portabbrev = report->portabbrev;
    // 200 ms from the moment of the event, whose time is read once for all its records.
    if (scheduler *s = clock_getscheduler(o->clock))
        clock_fset(o->clock, params::moment_time(s) + 200);
    else
        clock_fdelay(o->clock, 200);
}

void feedback_process(Table *t, symbol *longname)
{
    // An incoming event arms this destination's feedback itself, right after.
    if (t_arming.table == t && t_arming.destination == longname) return;
    // Value changes are frequent, so tables without MIDI mappings leave before taking a lock.
    if (std::atomic_ref<int64_t>(t->midi_records).load(std::memory_order_acquire) == 0) return;
    static symbol *const midi = gensym("midi");
    _parameter_mapinfo mapping;
    rdlock(t);
    const _parameter_mapinfo *stored = lookup_dst(t, midi, longname);
    const bool found = stored != nullptr;
    // The mapping is copied so that the table's lock is released before the feedback guard is
    // taken; the two are not held together here.
    if (found) mapping = *stored;
    rdunlock(t);
    if (!found) return;
    std::lock_guard<std::mutex> hold(*t->feedbackguard);
    bool made = false;
    Outgoing *o = record_for(t, longname, &made);
    if (!o) return;
    // An existing record keeps the bytes of its last event, such as the velocity of a note; just a
    // new one has to derive them from the name.
    if (made) rawbytes_from_mapinfo(o, mapping);
    o->mapping = mapping;
    // A change caused by the record's own tick must not start the clock again, or feedback would
    // keep triggering itself.
    if (!inside_own_clock(o)) clock_fdelay(o->clock, 0);
}

// Fills in up to two messages and answers how many. The status bytes have no channel yet;
// feedback_tick adds it for each port.
long feedback_calculate(Outgoing *o, unsigned char out[2][3])
{
    const _parameter_mapinfo &m = o->mapping;
    long count = 0;
    atom *av = nullptr;
    const long r = parameter_api_getnormalizedvalue(o->table->patcher, m.dstname, &count, &av);
    double n = r == 0 && count > 0 && av ? atom_getfloat(av) : NAN;
    sysmem_freeptr(av);
    if (std::isnan(n)) return 0;
    if (std::fabs(n) <= kEpsilon) n = 0;
    // Undoes the curve of parameter_map_default_mapping, so the control shows its own position:
    // with exponent 2, a value of 0.25 is sent as 0.5.
    if (n != 0 && std::fabs(m.exponent - 1) > kEpsilon) n = std::exp(std::log(n) * (1 / m.exponent));
    const char *name = m.srcname ? m.srcname->name : "";
    auto set = [&](int i, long a, long b, long c) {
        out[i][0] = static_cast<unsigned char>(a);
        out[i][1] = static_cast<unsigned char>(b);
        out[i][2] = static_cast<unsigned char>(c);
    };
    // The dots on both sides matter: they keep ".ctrl14." from matching here.
    if (std::strstr(name, ".ctrl.")) {
        set(0, 0xB0, o->bytes[1], static_cast<long>(std::round(n * 127)));
        return 1;
    }
    if (std::strstr(name, ".note.")) {
        set(0, 0x90, o->bytes[1], o->bytes[2]);
        return 1;
    }
    if (std::strncmp(name, "bend.", 5) == 0) {
        // Splits the value into two seven-bit halves, low one first: 0.5 rounds to 8192 and is
        // sent as 0 and 64.
        const long v = static_cast<long>(std::round(n * 16383));
        set(0, 0xE0, v & 127, (v >> 7) & 127);
        return 1;
    }
    if (std::strstr(name, ".ctrl14.")) {
        const long v = static_cast<long>(std::round(n * 16383));
        long c = 0;
        // The number is taken from the name because the stored byte may be that of the pair's
        // second controller. For 7 the high half goes to 7 and then the low half to 39, the order
        // in which incoming pairs are recognised.
        std::sscanf(name, "%ld.", &c);
        set(0, 0xB0, c, (v >> 7) & 127);
        set(1, 0xB0, c + 32, v & 127);
        return 2;
    }
    return 0;
}

void feedback_tick(Outgoing *o)
{
    // The event path and value changes rewrite the record on other threads.
    Outgoing now;
    {
        std::lock_guard<std::mutex> hold(*o->table->feedbackguard);
        // Working on a copy lets the guard go before the value is read and the bytes are sent.
        now = *o;
    }
    unsigned char messages[2][3];
    const long n = feedback_calculate(&now, messages);
    if (n == 0) return;
    const MidiPorts &ports = midi_ports();
    const long count = ports.numoutports();
    for (long i = 0; i < count; ++i) {
        long mapping = 0, offset = 0;
        void *port = ports.outport(i, &mapping, &offset);
        if (!port || !mapping) continue;
        // The offset shifts the channel for this port and the mask keeps it to four bits: channel
        // 17 with offset 16 becomes 1, so 0xB0 is sent as 0xB1.
        for (long k = 0; k < n; ++k)
            ports.sendbytes(port, messages[k][0] | ((now.channel - offset) & 0x0F), messages[k][1],
                            messages[k][2]);
    }
}

}  // namespace params::mappings

// Saves the table look-up on repeated changes: the caller keeps the table pointer and the change
// count it was found at. A null result is kept too, so a patcher without mappings costs one
// comparison until the count moves.
void params::mappings::valueof_set_kept(object *patcher, symbol *longname, void **table, uint64_t *changes)
{
    // Read before the look-up: a table made or freed while it runs leaves it stale.
    const uint64_t now = table_changes();
    if (*changes != now) {
        *table = table_of(patcher, false);
        *changes = now;
    }
    if (*table) feedback_process(static_cast<Table *>(*table), longname);
}

using namespace params::mappings;

// The same notification for callers that keep nothing between calls; it looks the table up each
// time.
long parameter_map_valueof_set(object *patcher, symbol *longname)
{
    if (Table *t = table_of(patcher, false)) feedback_process(t, longname);
    return 0;
}
