// Speed of a probed cord: 10,000 ints through the outlet of a "+ 0" box into another,
// with the cord's event probe off and on (the outlet then keeps each message and tells
// the cord once per round of the main loop). Reports nanoseconds per message.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/patcher_text.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"

namespace {

constexpr long kMessages = 10000;

void BM_MessagesThroughACord(benchmark::State &state)
{
    const bool probed = state.range(0) != 0;
    jpatcher_api_init();
    jpatcher *p = ruvbench::patcher_from_text(
        "{\"patcher\": {\"fileversion\": 1, \"boxes\": ["
        "{\"box\": {\"id\": \"obj-1\", \"ruvclass\": \"newobj\", \"text\": \"+ 0\", \"patching_rect\": [0, 0, 60, 20]}},"
        "{\"box\": {\"id\": \"obj-2\", \"ruvclass\": \"newobj\", \"text\": \"+ 0\", \"patching_rect\": [0, 80, 60, 20]}}],"
        "\"lines\": [{\"patchline\": {\"source\": [\"obj-1\", 0], \"destination\": [\"obj-2\", 0]}}]}}");
    if (!p) {
        state.SkipWithError("patcher not made");
        return;
    }
    object *cord = jpatcher_get_firstline(reinterpret_cast<object *>(p));
    object *source = jbox_get_object(jpatcher_getboxfromid(p, gensym("obj-1")));
    outlet *out = source ? outlet_nth(source, 0) : nullptr;
    if (!cord || !out) {
        state.SkipWithError("cord not made");
        object_free(p);
        return;
    }
    if (probed) object_method(cord, gensym("eventprobe_start"));
    for (auto _ : state)
        for (long i = 0; i < kMessages; ++i) outlet_int(out, i);
    state.counters["ns/message"] = benchmark::Counter(static_cast<double>(state.iterations() * kMessages),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    if (probed) object_method(cord, gensym("eventprobe_stop"));
    object_free(p);
}
BENCHMARK(BM_MessagesThroughACord)->ArgName("probed")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
