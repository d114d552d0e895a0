// The mapping tests' patcher, recording MIDI ports and scheduler.
#include "parameter_map_fixture.h"

#include <cstdio>

#include "ruv/internals.h"
#include "ruv/msgobjects.h"

namespace paramtest {

namespace {

void rec_open()
{
    midi_record().calls.push_back("open");
}

long rec_count()
{
    return static_cast<long>(midi_record().ports.size());
}

// The out values are filled only for an index in range. The handle is the address of the vector
// element itself, so ports must not be resized or reset while a handle is in use.
void *rec_port(long index, long *mapping, long *offset)
{
    auto &ports = midi_record().ports;
    if (index < 0 || index >= static_cast<long>(ports.size())) return nullptr;
    *mapping = ports[static_cast<size_t>(index)].mapping;
    *offset = ports[static_cast<size_t>(index)].offset;
    return &ports[static_cast<size_t>(index)];
}

long rec_send(void *port, long b1, long b2, long b3)
{
    auto &ports = midi_record().ports;
    // Subtracting the start of the vector turns the handle back into its index, so the third port
    // with bytes 176, 7 and 64 is logged as "send 2 176 7 64".
    const long index = static_cast<MidiRecord::Port *>(port) - ports.data();
    char line[64];
    std::snprintf(line, sizeof line, "send %ld %ld %ld %ld", index, b1, b2, b3);
    midi_record().calls.push_back(line);
    return 0;
}

const params::mappings::MidiPorts kRecording{rec_open, rec_count, rec_port, rec_send};

double test_clock()
{
    return MapPatcher::g_now;
}

}  // namespace

double MapPatcher::g_now = 10000;

MidiRecord &midi_record()
{
    static MidiRecord r;
    return r;
}

void install_recording_midi()
{
    // Assigning a fresh record empties the call log and brings back the three default ports, so a
    // test starts without what an earlier one left.
    midi_record() = MidiRecord{};
    params::mappings::set_midi_ports(&kRecording);
}

void remove_recording_midi()
{
    params::mappings::set_midi_ports(nullptr);
}

void MapPatcher::SetUp()
{
    ParamPatcher::SetUp();
    global_eventnotifier_init();
    install_recording_midi();
    params::mappings::forget_controller();
    jpatchercontroller_setclock(test_clock);
    // The scheduler is stored in the patcher under #S, which needs patcher_ from the base SetUp.
    // TearDown frees it through sched_ after the base teardown, so the patcher's reference stays
    // good while that runs.
    sched_ = scheduler_new();
    object_obex_storeflags(patcher_, S("#S"), reinterpret_cast<object *>(sched_), ELEMENT_PLAIN);
}

void MapPatcher::TearDown()
{
    ParamPatcher::TearDown();
    if (sched_) object_free(sched_);
    jpatchercontroller_setclock(nullptr);
    remove_recording_midi();
}

object *MapPatcher::named(const char *name, long type, double lo, double hi)
{
    object *b = box("@parameter_enable 1");
    if (!b) return nullptr;
    rename(b, name);
    make_number(b, type);
    object_attr_setfloat(param(b), S("parameter_mmin"), lo);
    object_attr_setfloat(param(b), S("parameter_mmax"), hi);
    gather_and_swap();
    return b;
}

dictionary *MapPatcher::full(const char *srctype, const char *srcname, const char *dst, double lo, double hi)
{
    _parameter_mapinfo m;
    parameter_mapinfo_init(&m);
    m.srctype = S(srctype);
    m.srcname = S(srcname);
    m.dstname = S(dst);
    m.min = lo;
    m.max = hi;
    return parameter_mapinfo_todictionary(&m, 1);
}

long MapPatcher::create(const char *srctype, const char *srcname, const char *dst, double lo, double hi)
{
    dictionary *d = full(srctype, srcname, dst, lo, hi);
    const long r = jpatchercontroller_mapping_create(controller(), d, 1);
    // The dictionary stays the caller's whether or not the mapping was accepted, and later() keeps
    // the next edit from merging into this one's undo step.
    object_free(d);
    later();
    return r;
}

void MapPatcher::run_clocks(double ms)
{
    // Scheduler time is separate from g_now: moving one on does not move the other.
    double now = 0;
    scheduler_gettime(sched_, &now);
    scheduler_run(sched_, now + ms);
}

void MapPatcher::midi(unsigned char type, unsigned char d1, unsigned char d2, long channel, long letter,
                      const char *port)
{
    midi_eventnotification n{};
    n.type = type;
    n.data1 = d1;
    n.data2 = d2;
    n.channel = channel;
    n.portname = S(port);
    n.portabbrev = static_cast<int16_t>(letter);
    object_notify(S("##eventnotifier##")->thing, S("midi"), &n);
}

void MapPatcher::key(long code, long modifiers, bool down)
{
    // Negative codes are keys without a character, so -9 goes out as character 0 with code -9,
    // while 97 serves as both.
    const long character = code < 0 ? 0 : code;
    if (down)
        ruv_unicodekeydown(character, code, modifiers, code);
    else
        ruv_unicodekeyup(character, code, modifiers, code);
}

}  // namespace paramtest
