// Notification and method look-up costs: object_notify of a registered object to 1,
// 16 and 256 attached clients (per client told), and the method getters
// object_getmethod and zgetfn on classes answered by a scan of the method list, by
// the method-object table, and on an object with a method of its own (per look-up).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"

namespace {

template <typename F>
method as_method(F *fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

struct Listener {
    object ob;
    int64_t heard;
};

void *listener_notify(Listener *x, symbol *, symbol *, void *, void *)
{
    x->heard++;
    return nullptr;
}
void listener_other(Listener *x, long)
{
    x->heard--;
}
void *listener_new()
{
    return nullptr;
}

// A registered class of `methods` methods, "notify" the last of them.
ruvclass *listener_class(long methods)
{
    const std::string name = "notify_bench_" + std::to_string(methods);
    ruvclass *c = class_new(name.c_str(), as_method(listener_new), nullptr, sizeof(Listener), nullptr, 0);
    for (long i = 0; i < methods - 1; ++i)
        class_addmethod(c, as_method(listener_other), ("m" + std::to_string(i)).c_str(), atomtype_long, 0);
    class_addmethod(c, as_method(listener_notify), "notify", atomtype_cant, 0);
    class_register(gensym("nobox"), c);
    return c;
}

ruvclass *class_of_size(long methods)
{
    static ruvclass *few = listener_class(4);
    static ruvclass *many = listener_class(50);
    return methods == 4 ? few : many;
}

// Argument: clients attached to the sender.
void BM_NotifyClients(benchmark::State &state)
{
    const long n = state.range(0);
    symbol *ns = gensym("notify_bench");
    symbol *name = gensym(("sender_" + std::to_string(n)).c_str());
    auto *sender = static_cast<Listener *>(object_alloc(class_of_size(4)));
    object_register(ns, name, sender);
    std::vector<Listener *> clients;
    for (long i = 0; i < n; ++i) {
        clients.push_back(static_cast<Listener *>(object_alloc(class_of_size(4))));
        object_attach(ns, name, clients.back());
    }
    symbol *message = gensym("changed");
    for (auto _ : state) object_notify(sender, message, nullptr);
    int64_t heard = 0;
    for (Listener *c : clients) heard += c->heard;
    if (heard != n * static_cast<int64_t>(state.iterations()))
        state.SkipWithError("a client missed a notification");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
    state.SetLabel("clients told; " + std::to_string(n) + " clients");
    for (Listener *c : clients) object_free(c);
    object_free(sender);
}
BENCHMARK(BM_NotifyClients)->Arg(1)->Arg(16)->Arg(256);

// Argument: methods of the class.
void BM_ObjectGetmethod(benchmark::State &state)
{
    auto *x = static_cast<Listener *>(object_alloc(class_of_size(state.range(0))));
    symbol *sel = gensym("notify");
    for (auto _ : state) benchmark::DoNotOptimize(object_getmethod(x, sel));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.SetLabel("look-ups; " + std::to_string(state.range(0)) + " methods");
    object_free(x);
}
BENCHMARK(BM_ObjectGetmethod)->Arg(4)->Arg(50);

// Argument: methods of the class; a method it has and one it lacks, in turn.
void BM_Zgetfn(benchmark::State &state)
{
    auto *x = static_cast<Listener *>(object_alloc(class_of_size(state.range(0))));
    symbol *present = gensym("notify");
    symbol *absent = gensym("notify_bench_absent");
    for (auto _ : state) {
        benchmark::DoNotOptimize(zgetfn(x, present));
        benchmark::DoNotOptimize(zgetfn(x, absent));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 2);
    state.SetLabel("look-ups; " + std::to_string(state.range(0)) + " methods");
    object_free(x);
}
BENCHMARK(BM_Zgetfn)->Arg(4)->Arg(50);

// An object with a method of its own, asked for it and for one of its class's.
void BM_GetmethodOwnMethods(benchmark::State &state)
{
    static ruvclass *c = [] {
        ruvclass *own =
            class_new("notify_bench_own", as_method(listener_new), nullptr, sizeof(Listener), nullptr, 0);
        class_addmethod(own, as_method(listener_notify), "notify", atomtype_cant, 0);
        class_register(gensym("nobox"), own);
        return own;
    }();
    auto *x = static_cast<Listener *>(object_alloc(c));
    object_addmethod(x, as_method(listener_other), "mine", atomtype_long, 0);
    symbol *mine = gensym("mine");
    symbol *notify = gensym("notify");
    for (auto _ : state) {
        benchmark::DoNotOptimize(object_getmethod(x, mine));
        benchmark::DoNotOptimize(object_getmethod(x, notify));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 2);
    state.SetLabel("look-ups");
    object_free(x);
}
BENCHMARK(BM_GetmethodOwnMethods);

}  // namespace
