// Speed of the parameter mappings: microseconds per controller event through the event
// notifier onto 128 mappings of one source (goal: median under 20 µs), with the lookup
// cache's hit rate (goal over 99 %, one lookup per event); the same 128 values set by
// name without an event, mapped and not, which is what the value model itself costs of
// such an event; and the MIDI feedback of those 128 parameters after a burst of events:
// sends per parameter per clock (goal: at most 1).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <vector>

#include "params/mappings/parameter_map_internal.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/jpatchercontroller_edits.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/parameter.h"
#include "ruv/parameter_map.h"
#include "ruv/patcher.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "ruv/sysmidi.h"
#include "ruv/typedcall.h"
#include "valued_class.h"

namespace {

using bench_valued::Valued;

long g_sends = 0;
void ports_open() {}
long ports_count()
{
    return 1;
}
void *ports_port(long, long *mapping, long *offset)
{
    *mapping = 1;
    *offset = 0;
    return &g_sends;
}
long ports_send(void *, long, long, long)
{
    ++g_sends;
    return 0;
}
const params::mappings::MidiPorts kCounting{ports_open, ports_count, ports_port, ports_send};

void setup()
{
    jpatcher_api_init();
    jnewobj_initclass();
    global_eventnotifier_init();
    params::mappings::set_midi_ports(&kCounting);
    bench_valued::register_valued("pmapbenchval");
}

// n Float parameters, each mapped to controller 7 on channel 1, on a scheduler the
// benchmark runs.
struct Mapped {
    scheduler *s = scheduler_new();
    scheduler *previous = scheduler_set(s);
    jpatcher *patcher =
        static_cast<jpatcher *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
    explicit Mapped(long n, bool mapped = true)
    {
        // The feedback clocks run on the patcher's scheduler.
        object_obex_storeflags(patcher, gensym("#S"), reinterpret_cast<object *>(s), ELEMENT_PLAIN);
        for (long i = 0; i < n; ++i) {
            char id[32], name[32];
            std::snprintf(id, sizeof id, "obj-%ld", i + 1);
            std::snprintf(name, sizeof name, "p%ld", i + 1);
            dictionary *b = dictionary_new();
            dictionary_appendsym(b, gensym("ruvclass"), gensym("newobj"));
            dictionary_appendsym(b, gensym("text"), gensym("pmapbenchval @parameter_enable 1"));
            dictionary_appendsym(b, gensym("id"), gensym(id));
            dictionary *entry = dictionary_new();
            dictionary_appenddictionary(entry, gensym("box"), reinterpret_cast<object *>(b));
            atom a, result{};
            atom_setobj(&a, entry);
            jpatcher_newobject(patcher, nullptr, 1, &a, &result);
            object_free(entry);
            auto *box = static_cast<object *>(atom_getobj(&result));
            if (!box) continue;
            object *o = jbox_get_object(box);
            object_attr_setsym(o, gensym("_parameter_longname"), gensym(name));
            object *param = object_parameter_getparameter(o);
            object_attr_setlong(param, gensym("parameter_type"), PARAM_TYPE_FLOAT);
            object_attr_setlong(param, gensym("parameter_invisible"), 0);
            object_attr_setfloat(param, gensym("parameter_speedlim"), 0);
        }
        object *hub = parameter_get_hub_for_patcher(reinterpret_cast<object *>(patcher), 0);
        object_method(hub, gensym("gather"), reinterpret_cast<void *>(0));
        object_method(hub, gensym("swap"));
        for (long i = 0; i < n && mapped; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "p%ld", i + 1);
            _parameter_mapinfo m;
            parameter_mapinfo_init(&m);
            m.srctype = gensym("midi");
            m.srcname = gensym("7.ctrl.0.chan.midi");
            m.dstname = gensym(name);
            dictionary *d = parameter_mapinfo_todictionary(&m, 1);
            parameter_map_docreate_direct(reinterpret_cast<object *>(patcher), d);
            object_free(d);
        }
    }
    ~Mapped()
    {
        object_free(patcher);
        scheduler_set(previous);
        object_free(s);
    }
    void event(unsigned char value)
    {
        midi_eventnotification n{};
        n.type = 3;
        n.data1 = 7;
        n.data2 = value;
        n.portname = gensym("bench");
        object_notify(gensym("##eventnotifier##")->thing, gensym("midi"), &n);
    }
    void run(double ms)
    {
        double now = 0;
        scheduler_gettime(s, &now);
        scheduler_run(s, now + ms);
    }
    object *table() { return parameter_map_frompatcher(reinterpret_cast<object *>(patcher), 0); }
};

void BM_ControllerEventOnto128Mappings(benchmark::State &state)
{
    setup();
    Mapped m(128);
    uint64_t hits0 = 0, misses0 = 0;
    params::mappings::cache_counts(m.table(), &hits0, &misses0);
    unsigned char v = 0;
    long events = 0;
    for (auto _ : state) {
        v = static_cast<unsigned char>((v + 1) & 127);
        m.event(v);
        ++events;
        // One event per millisecond of logical time, as a 1,000 events a second stream.
        state.PauseTiming();
        m.run(1);
        state.ResumeTiming();
    }
    uint64_t hits = 0, misses = 0;
    params::mappings::cache_counts(m.table(), &hits, &misses);
    const double lookups = static_cast<double>((hits - hits0) + (misses - misses0));
    state.counters["mappings"] = 128;
    state.counters["lookups_per_event"] = events ? lookups / static_cast<double>(events) : 0;
    state.counters["cache_hit_rate"] = lookups > 0 ? static_cast<double>(hits - hits0) / lookups : 0;
}
BENCHMARK(BM_ControllerEventOnto128Mappings)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ComputeStatistics("median_of_runs",
                        [](const std::vector<double> &v) {
                            std::vector<double> s(v);
                            std::sort(s.begin(), s.end());
                            return s[s.size() / 2];
                        })
    ->ReportAggregatesOnly(true);

// The same 128 values set by long name, mapped (with their feedback) and not: what
// the value model itself costs of an event.
void BM_SameValuesSetDirectly(benchmark::State &state)
{
    setup();
    Mapped m(128, state.range(0) != 0);
    std::vector<symbol *> names;
    for (long i = 0; i < 128; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "p%ld", i + 1);
        names.push_back(gensym(name));
    }
    unsigned char v = 0;
    for (auto _ : state) {
        v = static_cast<unsigned char>((v + 1) & 127);
        atom a;
        atom_setfloat(&a, v / 127.0);
        for (symbol *n : names) parameter_api_setvalue(reinterpret_cast<object *>(m.patcher), n, 1, &a);
        state.PauseTiming();
        m.run(1);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SameValuesSetDirectly)
    ->ArgName("mapped")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_FeedbackOf128Parameters(benchmark::State &state)
{
    setup();
    Mapped m(128);
    double perclock = 0;
    long rounds = 0;
    for (auto _ : state) {
        g_sends = 0;
        // A burst of events within one feedback delay, then the clocks.
        for (int i = 0; i < 20; ++i) m.event(static_cast<unsigned char>(i * 5));
        m.run(250);
        // A run fires at most the poll throttle's number of clocks.
        for (int i = 0; i < 16; ++i) m.run(0);
        perclock += static_cast<double>(g_sends) / 128.0;
        ++rounds;
    }
    state.counters["sends_per_parameter_per_clock"] = rounds ? perclock / static_cast<double>(rounds) : 0;
}
BENCHMARK(BM_FeedbackOf128Parameters)->Unit(benchmark::kMillisecond);

}  // namespace
