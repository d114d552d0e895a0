// Speed of snapshots and presets: milliseconds to take and to restore a snapshot of a
// patcher with 2,000 parameters (goal under 20 ms each), milliseconds to write a
// patcher holding 100 snapshots into its dictionary (goal under 50 ms), and
// milliseconds to recall a preset slot of 500 number boxes (goal under 5 ms).
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jpatcher_api.h"
#include "ruv/json.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/parameter.h"
#include "ruv/patcher.h"
#include "ruv/snapshot.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "valued_class.h"

namespace {

using bench_valued::Valued;

// Builds patchers in memory, fills them with parameter objects or number boxes, and times one
// message or save per iteration against them. Each benchmark calls setup first, because the boxes
// need their classes registered, so these calls have to bear being repeated in one process. Patch
// then names and configures its parameters and has the hub gather them before any snapshot message
// is sent. Everything built this way lives in the patcher and is released with it.
void setup()
{
    internals_initclass();
    jpatcher_api_init();
    jnewobj_initclass();
    bench_valued::register_valued("snapbenchval");
}

// Describes the box in a dictionary, wraps that under the key "box" and has jpatcher_newobject
// build it. A null text leaves the key out, as for number and preset boxes, whose class says
// enough. The id must differ for each box of a patcher.
object *add_box(jpatcher *p, const char *cls, const char *text, long id)
{
    char name[32];
    std::snprintf(name, sizeof name, "obj-%ld", id);
    dictionary *b = dictionary_new();
    dictionary_appendsym(b, gensym("ruvclass"), gensym(cls));
    if (text) dictionary_appendsym(b, gensym("text"), gensym(text));
    dictionary_appendsym(b, gensym("id"), gensym(name));
    atom rect[4];
    // Gives 0, 0, 40, 40, so the boxes all lie on top of each other.
    for (int i = 0; i < 4; ++i) atom_setfloat(rect + i, i < 2 ? 0 : 40);
    dictionary_appendatoms(b, gensym("patching_rect"), 4, rect);
    dictionary *entry = dictionary_new();
    dictionary_appenddictionary(entry, gensym("box"), reinterpret_cast<object *>(b));
    atom a, result{};
    atom_setobj(&a, entry);
    jpatcher_newobject(p, nullptr, 1, &a, &result);
    // The inner dictionary was appended to the entry and goes with it, so it is not freed
    // separately.
    object_free(entry);
    return static_cast<object *>(atom_getobj(&result));
}

// A patcher of n Float parameters, gathered.
struct Patch {
    jpatcher *patcher =
        static_cast<jpatcher *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
    std::vector<object *> owners;
    explicit Patch(long n)
    {
        for (long i = 0; i < n; ++i) {
            object *box = add_box(patcher, "newobj", "snapbenchval @parameter_enable 1", i + 1);
            // A box that could not be made is passed over, since the calls below need its object.
            if (!box) continue;
            object *o = jbox_get_object(box);
            char name[32];
            std::snprintf(name, sizeof name, "p%ld", i);
            // The names run p0, p1, p2 and so on, which gives each parameter one of its own.
            object_attr_setsym(o, gensym("_parameter_longname"), gensym(name));
            object *param = object_parameter_getparameter(o);
            object_attr_setlong(param, gensym("parameter_type"), PARAM_TYPE_FLOAT);
            object_attr_setlong(param, gensym("parameter_invisible"), 0);
            object_attr_setfloat(param, gensym("parameter_speedlim"), 0);
            owners.push_back(o);
        }
        // The hub is asked to gather once, after the last parameter has its name and type, and
        // swap follows gather. The 0 is cast to a pointer because object_method passes its
        // arguments untyped.
        object *hub = parameter_get_hub_for_patcher(reinterpret_cast<object *>(patcher), 0);
        object_method(hub, gensym("gather"), reinterpret_cast<void *>(0));
        object_method(hub, gensym("swap"));
    }
    ~Patch() { object_free(patcher); }
    // The arguments are taken by value, so a braced list can be passed and lives until the call
    // returns. An empty list is sent as a count of 0 with a null pointer.
    void send(const char *msg, std::vector<atom> args = {})
    {
        typedmess(patcher, gensym(msg), static_cast<long>(args.size()), args.empty() ? nullptr : args.data());
    }
};

void BM_TakeSnapshot(benchmark::State &state)
{
    setup();
    Patch p(state.range(0));
    atom at;
    atom_setlong(&at, 0);
    for (auto _ : state) p.send("snapshot", {at});
    state.counters["parameters"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_TakeSnapshot)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_RestoreSnapshot(benchmark::State &state)
{
    setup();
    Patch p(state.range(0));
    // The snapshot to restore is taken before the loop, outside the timing. Nothing changes the
    // parameters between passes, so each restore brings back values they already have.
    p.send("snapshot");
    atom at;
    atom_setlong(&at, 0);
    for (auto _ : state) p.send("restore", {at});
    state.counters["parameters"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_RestoreSnapshot)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_SavePatcherWithSnapshots(benchmark::State &state)
{
    setup();
    // Twenty parameters in each of 100 snapshots make 2,000 stored values to write.
    Patch p(20);
    atom end;
    // Far above the 100 snapshots asked for, so as a position it cannot match an existing one.
    atom_setlong(&end, 100000);
    for (long i = 0; i < state.range(0); ++i) p.send("addsnapshot", {end});
    for (auto _ : state) {
        // A new dictionary on each pass keeps one save from writing over another; making and
        // freeing it is part of the time.
        dictionary *d = dictionary_new();
        jpatcher_appendtodictionary(p.patcher, d);
        benchmark::DoNotOptimize(d);
        object_free(d);
    }
    state.counters["snapshots"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_SavePatcherWithSnapshots)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_PresetRecall(benchmark::State &state)
{
    setup();
    auto *patcher =
        static_cast<jpatcher *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
    const long n = state.range(0);
    for (long i = 0; i < n; ++i) {
        object *box = add_box(patcher, "number", nullptr, i + 1);
        atom v;
        // Box i is set to i, so the stored values differ from box to box.
        atom_setlong(&v, i);
        if (box) typedmess(jbox_get_object(box), gensym("set"), 1, &v);
    }
    object *preset = jbox_get_object(add_box(patcher, "preset", nullptr, n + 1));
    atom slot;
    atom_setlong(&slot, 1);
    // The store has to follow the set messages above, so that the slot holds their values. The
    // loop recalls the same slot by sending its number.
    typedmess(preset, gensym("store"), 1, &slot);
    for (auto _ : state) typedmess(preset, gensym("int"), 1, &slot);
    state.counters["objects"] = static_cast<double>(n);
    object_free(patcher);
}
BENCHMARK(BM_PresetRecall)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
