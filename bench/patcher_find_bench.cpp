// Speed of looking through a patcher and of the inspector's object lists: "find" by
// class name over 20,000 boxes in 200 subpatchers beside a walk that only counts the
// same boxes (find should stay within twice the walk), and matching two object lists
// of 1,000 objects each.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/support/patcher_text.h"
#include "ruv/atom.h"
#include "ruv/jpatcher_find.h"
#include "ruv/object.h"
#include "ruv/objectlist.h"
#include "ruv/patcher.h"
#include "ruv/sysmem.h"

namespace {

// 200 "p" boxes of 100 "+ 1" boxes each.
std::string nested_text(long subpatchers, long per_sub)
{
    // inner is a complete document of its own, wrapper included; the wrapper is cut off when it is
    // placed in a box below.
    std::string inner = "{\"patcher\": {\"fileversion\": 1, \"boxes\": [";
    // Boxes are laid out in rows of 20: i = 45 lands at x = 250, y = 60.
    for (long i = 0; i < per_sub; ++i)
        inner += std::string(i ? "," : "") + "{\"box\": {\"id\": \"obj-" + std::to_string(i + 1) +
                 "\", \"ruvclass\": \"newobj\", \"text\": \"+ 1\", \"patching_rect\": [" +
                 std::to_string((i % 20) * 50) + ", " + std::to_string((i / 20) * 30) + ", 40, 22]}}";
    inner += "], \"lines\": []}}";
    std::string text = "{\"patcher\": {\"fileversion\": 1, \"boxes\": [";
    // The substr call takes the bare patcher object out of inner: it skips the 12 characters of
    // {"patcher": and the space after it, and drops the last closing brace, hence size minus 13.
    // Changing how inner begins or ends means changing these numbers too.
    for (long i = 0; i < subpatchers; ++i)
        text += std::string(i ? "," : "") + "{\"box\": {\"id\": \"obj-" + std::to_string(i + 1) +
                "\", \"ruvclass\": \"newobj\", \"text\": \"p sub" + std::to_string(i) +
                "\", \"patching_rect\": [" + std::to_string((i % 20) * 60) + ", " +
                std::to_string((i / 20) * 30) +
                ", 50, 22], \"patcher\": " + inner.substr(12, inner.size() - 13) + "}}";
    return text + "], \"lines\": []}}";
}

// Builds the patcher on first use and hands the same one to each benchmark here, so none of them
// may change or free it. If building fails the pointer stays null and the next call tries again.
jpatcher *nested()
{
    static jpatcher *p = nullptr;
    if (!p) {
        jpatcher_api_init();
        p = ruvbench::patcher_from_text(nested_text(200, 100));
    }
    return p;
}

long count_box(void *data, object *)
{
    ++*static_cast<long *>(data);
    return 0;
}

void BM_CountingWalk20000(benchmark::State &state)
{
    jpatcher *p = nested();
    long n = 0;
    for (auto _ : state) {
        // Reset for each walk, so that n ends as the count of one walk and not the sum of them.
        n = 0;
        jpatcher_iterate(p, count_box, &n,
                         JPATCHER_ITERATE_SUBPATCHERS | JPATCHER_ITERATE_BOXES | JPATCHER_ITERATE_SKIPEMPTY,
                         nullptr);
        benchmark::DoNotOptimize(n);
    }
    // The inner boxes alone make 200 × 100 = 20,000. The test is a lower bound, so it also holds
    // when the outer "p" boxes are counted.
    if (n < 20000) state.SkipWithError("patcher not made");
    state.counters["boxes"] = static_cast<double>(n);
}
BENCHMARK(BM_CountingWalk20000)->Unit(benchmark::kMillisecond);

void BM_FindClassName20000(benchmark::State &state)
{
    jpatcher *p = nested();
    long subcount = 0;
    for (auto _ : state) {
        long count = 0;
        // Set to null in each iteration, so the frees below never see an array from the round
        // before. Freeing the results is part of the measured time.
        atom *found = nullptr, *sub = nullptr;
        jpatcher_find(p, "+", JPATCHER_FIND_CLASSNAME | JPATCHER_FIND_WHOLE, &count, &found, &subcount, &sub);
        if (found) sysmem_freeptr(found);
        if (sub) sysmem_freeptr(sub);
    }
    // Each of the 200 subpatchers holds "+" boxes, so each should be reported once; the figure
    // checked is that of the last iteration.
    if (subcount != 200) state.SkipWithError("not every subpatcher matched");
}
BENCHMARK(BM_FindClassName20000)->Unit(benchmark::kMillisecond);

void BM_FindText20000(benchmark::State &state)
{
    jpatcher *p = nested();
    for (auto _ : state) {
        long count = 0, subcount = 0;
        atom *found = nullptr, *sub = nullptr;
        jpatcher_find(p, "+ 1", JPATCHER_FIND_TEXT, &count, &found, &subcount, &sub);
        if (found) sysmem_freeptr(found);
        if (sub) sysmem_freeptr(sub);
    }
}
BENCHMARK(BM_FindText20000)->Unit(benchmark::kMillisecond);

void BM_ObjectListMatch1000(benchmark::State &state)
{
    jpatcher *p = nested();
    std::vector<object *> objects;
    jpatcher_iterate(
        p,
        [](void *data, object *box) {
            auto &all = *static_cast<std::vector<object *> *>(data);
            // Collecting stops at 1,000 boxes, but the walk itself goes on to the end because 0 is
            // still returned.
            if (all.size() < 1000) all.push_back(box);
            return 0L;
        },
        &objects, JPATCHER_ITERATE_SUBPATCHERS | JPATCHER_ITERATE_BOXES, nullptr);
    // The same objects in the opposite order, so a match depends on what the lists hold and not on
    // position.
    std::vector<object *> reversed(objects.rbegin(), objects.rend());
    objectlist *list = objectlist_new(static_cast<long>(objects.size()), objects.data());
    long same = 0;
    for (auto _ : state) {
        same = objectlist_matchlist(list, static_cast<long>(reversed.size()), reversed.data());
        benchmark::DoNotOptimize(same);
    }
    if (!same) state.SkipWithError("the lists did not match");
    objectlist_free(list);
}
BENCHMARK(BM_ObjectListMatch1000)->Unit(benchmark::kMicrosecond);

}  // namespace
