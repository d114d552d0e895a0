// One drag step of the zoom rectangle box: a proportional corner drag in a 600 × 400
// box, each step computing the constrained rectangle, setting it and sending it out
// (budget: 50 µs a step; the time per step is printed).
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

using MouseFn = void (*)(object *, object *, double, double, long);

object *zoomer()
{
    static object *box = [] {
        jpatcher_api_init();
        Dl_info info{};
        dladdr(reinterpret_cast<void *>(&gensym), &info);
        const std::string bundles =
            std::filesystem::path(info.dli_fname).parent_path().string() + "/../bundles";
        char name[MAX_FILENAME_CHARS];
        short path = 0;
        if (path_frompathname(bundles.c_str(), &path, name) == 0) external_load("zoomer.rvq", path, nullptr);
        auto *p = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
        object *b = p ? newobject_sprintf(p, "@ruvclass zoomer @patching_rect 0. 0. 600. 400.") : nullptr;
        return b ? jbox_get_object(b) : nullptr;
    }();
    return box;
}

void BM_ZoomerDragStep(benchmark::State &state)
{
    object *x = zoomer();
    if (!x) {
        state.SkipWithError("no zoomer box");
        return;
    }
    auto down = reinterpret_cast<MouseFn>(zgetfn(x, gensym("mousedown")));
    auto drag = reinterpret_cast<MouseFn>(zgetfn(x, gensym("mousedrag")));
    auto up = reinterpret_cast<MouseFn>(zgetfn(x, gensym("mouseup")));
    // The bottom-right handle of the default rectangle (150, 100, 300, 200).
    down(x, nullptr, 447, 297, 2);
    long k = 0;
    for (auto _ : state) {
        drag(x, nullptr, 447 + (k % 80) - 40, 297 + (k % 60) - 30, 2);
        ++k;
    }
    up(x, nullptr, 447, 297, 2);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ZoomerDragStep)->Unit(benchmark::kMicrosecond);

}  // namespace
