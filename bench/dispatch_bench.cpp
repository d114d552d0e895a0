// Dispatch speed: typedmess of "int" with one atom to objects of a class of 10
// methods (found by scanning the method list, "int" last) and of 50 methods (found
// through the method-object table of the registered class), and object_method of a
// native-argument method on the same classes; messages per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

namespace {

template <typename F>
method as_method(F *fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

struct Counter {
    object ob;
    atom_long sum;
};

void counter_int(Counter *x, atom_long v)
{
    x->sum += v;
}
void counter_native(Counter *x, void *v)
{
    x->sum += reinterpret_cast<intptr_t>(v);
}
void counter_other(Counter *x, atom_long)
{
    x->sum -= 1;
}
void *counter_new()
{
    return nullptr;
}

// A registered class with `methods` methods; "int" and "native" are the last two.
ruvclass *counter_class(long methods)
{
    const std::string name = "dispatch_bench_" + std::to_string(methods);
    ruvclass *c = class_new(name.c_str(), as_method(counter_new), nullptr, sizeof(Counter), nullptr, 0);
    for (long i = 0; i < methods - 2; ++i)
        class_addmethod(c, as_method(counter_other), ("m" + std::to_string(i)).c_str(), atomtype_long, 0);
    class_addmethod(c, as_method(counter_native), "native", atomtype_cant, 0);
    class_addmethod(c, as_method(counter_int), "int", atomtype_long, 0);
    class_register(gensym("nobox"), c);
    return c;
}

ruvclass *class_of_size(long methods)
{
    static ruvclass *ten = counter_class(10);
    static ruvclass *fifty = counter_class(50);
    return methods == 10 ? ten : fifty;
}

// Argument: methods in the class.
void BM_TypedmessInt(benchmark::State &state)
{
    auto *x = static_cast<Counter *>(object_alloc(class_of_size(state.range(0))));
    symbol *sel = gensym("int");
    atom a;
    atom_setlong(&a, 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(typedmess(x, sel, 1, &a));
    }
    benchmark::DoNotOptimize(x->sum);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.SetLabel("typed messages; " + std::to_string(state.range(0)) + " methods");
    object_free(x);
}
BENCHMARK(BM_TypedmessInt)->Arg(10)->Arg(50);

void BM_ObjectMethod(benchmark::State &state)
{
    auto *x = static_cast<Counter *>(object_alloc(class_of_size(state.range(0))));
    symbol *sel = gensym("native");
    for (auto _ : state) {
        benchmark::DoNotOptimize(object_method(x, sel, 1));
    }
    benchmark::DoNotOptimize(x->sum);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.SetLabel("native calls; " + std::to_string(state.range(0)) + " methods");
    object_free(x);
}
BENCHMARK(BM_ObjectMethod)->Arg(10)->Arg(50);

}  // namespace
