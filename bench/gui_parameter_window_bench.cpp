// The Parameters window of a patcher of 2,000 Float parameters under a private X
// server: milliseconds to open it (the window, its table and every row), and to sort
// its table again by "#" and by name.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdio>

#include "editor/tableview/jdataview.h"
#include "gui_display.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/parameter.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "valued_class.h"
#include "ruv/windowitem.h"

namespace {

// Builds a patcher of 2,000 parameters and measures how long its hub's window takes to open and
// how long that window's table takes to sort. Each benchmark calls setup() first, then makes a
// Patcher, whose hub gets the show_window message; open_window() finds the resulting window and
// table_of() its table. The milliseconds reported as counters come from ms_since(), summed over
// the iterations and divided by the number of openings or sorts. The constant is also the row
// count the opened table must show.
constexpr long kParameters = 2000;

using bench_valued::Valued;

// On false the state is already marked as skipped, so the caller just returns. The classes must be
// registered before a Patcher is built, as its boxes name one of them in their text.
bool setup(benchmark::State &state)
{
    ruvtest::prepare_display();
    if (!ruvtest::has_display()) {
        state.SkipWithError("no display: run through make bench, which starts a private X server");
        return false;
    }
    jpatcher_api_init();
    jnewobj_initclass();
    jdataview_initclass();
    paramwindows_initclass();
    bench_valued::register_valued("pwinbenchval");
    return true;
}

struct Patcher {
    jpatcher *patcher =
        static_cast<jpatcher *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
    object *hub = nullptr;
    Patcher()
    {
        for (long i = 0; i < kParameters; ++i) {
            char id[32], name[32];
            std::snprintf(id, sizeof id, "obj-%ld", i + 1);
            // 7919 and 2000 share no factor, so every name from p0 to p1999 occurs once, but out
            // of order: the first boxes get p0, p1919, p1838 and p1757. Sorting by name therefore
            // has real work to do.
            std::snprintf(name, sizeof name, "p%ld", (i * 7919) % kParameters);
            dictionary *b = dictionary_new();
            dictionary_appendsym(b, gensym("ruvclass"), gensym("newobj"));
            dictionary_appendsym(b, gensym("text"), gensym("pwinbenchval @parameter_enable 1"));
            dictionary_appendsym(b, gensym("id"), gensym(id));
            dictionary *entry = dictionary_new();
            dictionary_appenddictionary(entry, gensym("box"), reinterpret_cast<object *>(b));
            atom a, result{};
            atom_setobj(&a, entry);
            jpatcher_newobject(patcher, nullptr, 1, &a, &result);
            object_free(entry);
            auto *box = static_cast<object *>(atom_getobj(&result));
            // A box that could not be made is passed over. The patcher then has fewer parameters,
            // which the row check in the opening benchmark reports.
            if (!box) continue;
            object *o = jbox_get_object(box);
            object_attr_setsym(o, gensym("_parameter_longname"), gensym(name));
            object *param = object_parameter_getparameter(o);
            object_attr_setlong(param, gensym("parameter_type"), PARAM_TYPE_FLOAT);
            object_attr_setlong(param, gensym("parameter_invisible"), 0);
            // Only ten different values, each shared by 200 parameters, so sorting on this column
            // meets many ties.
            object_attr_setlong(param, gensym("parameter_order"), i % 10);
        }
        // The hub is asked for after the loop, when every box and its parameter settings are in
        // place.
        hub = parameter_get_hub_for_patcher(reinterpret_cast<object *>(patcher), 0);
        object_method(hub, gensym("gather"), reinterpret_cast<void *>(0));
        object_method(hub, gensym("swap"));
    }
    ~Patcher()
    {
        object_free(patcher);
        // Lets work left queued by the freeing run before another patcher is built.
        ruvtest::run_loop(10);
    }
};

// Returns the owner of the parameter window's view, or null if no such window is listed. The
// lambda captures nothing so that it can be passed as a plain function pointer; the result travels
// through arg instead.
object *open_window()
{
    object *found = nullptr;
    windowlist_traverse(
        [](void *view, void *arg, void *) -> long {
            auto *owner = static_cast<object *>(object_attr_getobj(view, gensym("owner")));
            if (!owner || object_classname(owner) != gensym("param_hub_window")) return 0;
            *static_cast<object **>(arg) = owner;
            return 1;
        },
        &found);
    return found;
}

jdataview *table_of(object *w)
{
    // Starts as null so that a window that hands back no viewer gives a null table.
    object *box = nullptr;
    object_method(w, gensym("getviewer"), &box);
    return box ? static_cast<jdataview *>(object_attr_getobj(box, gensym("dv"))) : nullptr;
}

double ms_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_OpenWith2000Parameters(benchmark::State &state)
{
    if (!setup(state)) return;
    double total = 0;
    long rounds = 0;
    for (auto _ : state) {
        // Building the 2,000 boxes is kept out of the measured time, as are the check and the
        // deletion below.
        state.PauseTiming();
        auto *p = new Patcher;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        object_method(p->hub, gensym("show_window"));
        // Counted in the time, so that events the opening has queued are handled within it.
        ruvtest::run_loop(0);
        total += ms_since(start);
        ++rounds;
        state.PauseTiming();
        // The first test stops the second from asking a null window for its table.
        if (!open_window() || jdataview_getnumrows(table_of(open_window())) != kParameters)
            state.SkipWithError("the window does not list every parameter");
        delete p;
        state.ResumeTiming();
    }
    state.counters["ms_per_open"] = rounds ? total / static_cast<double>(rounds) : 0;
}
// The count is fixed because the library would choose it from the timed part alone, without seeing
// the cost of building a patcher for each iteration.
BENCHMARK(BM_OpenWith2000Parameters)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ResortWith2000Parameters(benchmark::State &state)
{
    if (!setup(state)) return;
    // One patcher and one window serve all iterations, so only sorting is timed.
    Patcher p;
    object_method(p.hub, gensym("show_window"));
    jdataview *dv = open_window() ? table_of(open_window()) : nullptr;
    if (!dv) {
        state.SkipWithError("no window");
        return;
    }
    double total = 0;
    long sorts = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        jdataview_sort(dv, gensym("parameter_order"), sorts % 2);
        // Sorting on two columns in turn means each sort starts from the order the other left, not
        // from rows already in place.
        jdataview_sort(dv, gensym("parameter_longname"), sorts % 2);
        total += ms_since(start);
        // Two sorts per iteration, so ms_per_sort is the mean over both columns: 30 ms for a pair
        // counts as 15.
        sorts += 2;
    }
    state.counters["ms_per_sort"] = sorts ? total / static_cast<double>(sorts) : 0;
}
BENCHMARK(BM_ResortWith2000Parameters)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
