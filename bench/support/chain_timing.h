// Timing integers sent down a chain of boxes read from a document: the object of a box
// by its id, and the loop that sends into the chain's first box, checks that the
// counting sink at its end heard every integer and reports the time per hop.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/counting_sink.h"
#include "ruv/atom.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"

namespace ruvbench {

// The object of the box "obj-<index>", or null.
inline object *box_object(jpatcher *p, long index)
{
    const std::string id = "obj-" + std::to_string(index);
    object *box = jpatcher_getboxfromid(p, gensym(id.c_str()));
    return box ? jbox_get_object(box) : nullptr;
}

// Sends integers into box 1 for the benchmark's iterations; box `last` is the sink.
inline void time_chain(benchmark::State &state, jpatcher *p, long last, long hops)
{
    object *first = box_object(p, 1);
    auto *sink = reinterpret_cast<CountingSink *>(box_object(p, last));
    atom a;
    atom_long n = 0;
    for (auto _ : state) {
        atom_setlong(&a, n++);
        typedmess(first, gensym("int"), 1, &a);
    }
    if (!sink || sink->count != static_cast<int64_t>(state.iterations()) || sink->last != n - 1)
        state.SkipWithError("the chain lost messages");
    // An inverted rate: seconds per hop, shown with its prefix (7.3ns).
    state.counters["time_per_hop"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(hops),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace ruvbench
