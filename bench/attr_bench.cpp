// Attribute speed: setting and reading a field attribute by name
// (object_attr_setvalueof / object_attr_getvalueof into a caller's array), the same
// for an attribute with its own storage, and setting through a message named after
// the attribute (typedmess), and building the one atom of an attribute's label into
// a block of its own (atom_setformat, as every class's attribute set-up does);
// operations per second.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>

#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

struct Thing {
    object ob;
    void *obex;
    atom_long level;
};

ruvclass *thing_class()
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("attr_bench_thing", nullptr, nullptr, sizeof(Thing), nullptr, 0);
        class_obexoffset_set(k, offsetof(Thing, obex));
        class_addattr(k,
                      attr_offset_new("level", gensym("long"), 0, nullptr, nullptr, offsetof(Thing, level)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

Thing *new_thing()
{
    auto *x = static_cast<Thing *>(object_alloc(thing_class()));
    object_addattr(x, attribute_new("memo", gensym("float64"), 0, nullptr, nullptr));
    return x;
}

// Argument 0: the field attribute "level"; 1: the own-storage attribute "memo".
void BM_SetValueOf(benchmark::State &state)
{
    Thing *x = new_thing();
    symbol *name = gensym(state.range(0) ? "memo" : "level");
    atom a;
    atom_setlong(&a, 1);
    for (auto _ : state) benchmark::DoNotOptimize(object_attr_setvalueof(x, name, 1, &a));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.SetLabel(state.range(0) ? "sets of an own-storage attribute" : "sets of a field attribute");
    object_free(x);
}
BENCHMARK(BM_SetValueOf)->Arg(0)->Arg(1);

void BM_GetValueOf(benchmark::State &state)
{
    Thing *x = new_thing();
    symbol *name = gensym(state.range(0) ? "memo" : "level");
    atom a;
    for (auto _ : state) {
        long ac = 1;
        atom *av = &a;
        benchmark::DoNotOptimize(object_attr_getvalueof(x, name, &ac, &av));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.SetLabel(state.range(0) ? "reads of an own-storage attribute" : "reads of a field attribute");
    object_free(x);
}
BENCHMARK(BM_GetValueOf)->Arg(0)->Arg(1);

void BM_AttributeMessage(benchmark::State &state)
{
    Thing *x = new_thing();
    symbol *sel = gensym("level");
    atom a;
    atom_setlong(&a, 1);
    for (auto _ : state) benchmark::DoNotOptimize(typedmess(x, sel, 1, &a));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.SetLabel("attribute messages");
    object_free(x);
}
BENCHMARK(BM_AttributeMessage);

void BM_FormatOneSymbolIntoItsOwnBlock(benchmark::State &state)
{
    symbol *label = gensym("Patching Rectangle");
    for (auto _ : state) {
        long n = 0;
        atom *av = nullptr;
        atom_setformat(&n, &av, "s", label);
        benchmark::DoNotOptimize(av);
        sysmem_freeptr(av);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.SetLabel("one-symbol lists");
}
BENCHMARK(BM_FormatOneSymbolIntoItsOwnBlock);

}  // namespace
