// Speed of patch cord geometry: routing 1,000 cords around a grid of 1,000 boxes,
// the segment hit test of one cord (missing its bounds and crossing it, with 0, 2 and
// 10 bends), the patcher's cord hit test per cord, building 10,000 cord paths, and one
// tick of the curve animator over 5,000 cords.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/support/patcher_text.h"
#include "ruv/atom.h"
#include "ruv/dictionary.h"
#include "ruv/eventcontext.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatcher_geometry.h"
#include "ruv/jpatchline.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/prefs.h"
#include "ruv/qelem.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"

namespace {

// A patcher of "+ 1" boxes of 60 x 20, given by their top-left corners.
jpatcher *patcher_of(const std::vector<std::pair<double, double>> &corners)
{
    std::string text = "{\"patcher\": {\"fileversion\": 1, \"boxes\": [";
    for (size_t i = 0; i < corners.size(); ++i)
        text += std::string(i ? "," : "") + "{\"box\": {\"id\": \"obj-" + std::to_string(i + 1) +
                "\", \"ruvclass\": \"newobj\", \"text\": \"+ 1\", \"patching_rect\": [" +
                std::to_string(corners[i].first) + ", " + std::to_string(corners[i].second) + ", 60, 20]}}";
    text += "]}}";
    return ruvbench::patcher_from_text(text);
}

// The boxes in the order they were given (the patcher lists the newest first).
std::vector<object *> boxes_of(jpatcher *p)
{
    std::vector<object *> out;
    const long n = jpatcher_getboxcount(p);
    for (long i = n - 1; i >= 0; --i) out.push_back(jpatcher_getnthobject(p, i));
    return out;
}

// A small fixed generator, so that every run routes the same cords.
struct Lcg {
    uint64_t state = 0x9e3779b97f4a7c15ull;
    long below(long n)
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<long>((state >> 33) % static_cast<uint64_t>(n));
    }
};

void BM_RouteGrid(benchmark::State &state)
{
    jpatcher_api_init();
    constexpr long kCols = 40, kRows = 25;
    std::vector<std::pair<double, double>> corners;
    for (long r = 0; r < kRows; ++r)
        for (long c = 0; c < kCols; ++c) corners.push_back({c * 80.0, r * 60.0});
    jpatcher *p = patcher_of(corners);
    if (!p) {
        state.SkipWithError("patcher not made");
        return;
    }
    const std::vector<object *> boxes = boxes_of(p);
    std::vector<object *> cords;
    Lcg rng;
    while (cords.size() < 1000) {
        const long r = rng.below(kRows), c = rng.below(kCols);
        const long dr = (3 + rng.below(13)) * (rng.below(2) ? 1 : -1);
        const long dc = (3 + rng.below(13)) * (rng.below(2) ? 1 : -1);
        if (r + dr < 0 || r + dr >= kRows || c + dc < 0 || c + dc >= kCols) continue;
        object *from = boxes[static_cast<size_t>(r * kCols + c)];
        object *to = boxes[static_cast<size_t>((r + dr) * kCols + c + dc)];
        if (object *line = jpatcher_doconnectobj(p, from, 0, to, rng.below(2))) cords.push_back(line);
    }
    double slowest = 0;
    long fallbacks = 0;
    for (auto _ : state) {
        for (object *line : cords) {
            const auto t0 = std::chrono::steady_clock::now();
            if (jpatchline_route(line) != 0) ++fallbacks;
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            slowest = std::max(slowest, ms);
        }
    }
    state.counters["slowest_ms"] = slowest;
    state.counters["fallbacks"] = static_cast<double>(fallbacks);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(cords.size()));
    object_free(p);
}
BENCHMARK(BM_RouteGrid)->Unit(benchmark::kMillisecond)->Iterations(2);

// One cord from (100, 100) down to (400, 400) with its bends spread between.
struct OneCord {
    jpatcher *p = nullptr;
    object *line = nullptr;
    explicit OneCord(long bends)
    {
        jpatcher_api_init();
        p = patcher_of({{100, 100}, {400, 400}});
        if (!p) return;
        const std::vector<object *> b = boxes_of(p);
        line = jpatcher_doconnectobj(p, b[0], 0, b[1], 0);
        for (long k = 0; line && k < bends; ++k)
            jpatchline_insertsegment(line, k, 110 + 280.0 * (k + 1) / (bends + 1),
                                     130 + 260.0 * (k / 2 * 2 + 1) / (bends + 1));
        if (line) jpatchline_getpath(line);
    }
    ~OneCord()
    {
        if (p) object_free(p);
    }
};

void BM_CordHitTest(benchmark::State &state)
{
    OneCord c(state.range(0));
    if (!c.line) {
        state.SkipWithError("cord not made");
        return;
    }
    const bool crossing = state.range(1) != 0;
    rect bounds{};
    jpatchline_getbounds(c.line, &bounds);
    // A small rectangle over the cord's middle, or well outside its bounds.
    double sx = 0, sy = 0, ex = 0, ey = 0;
    jpatchline_getstartpoint(c.line, &sx, &sy);
    jpatchline_getendpoint(c.line, &ex, &ey);
    const double x = crossing ? sx - 2 : bounds.x + bounds.width + 50;
    const double y = crossing ? sy + 3 : bounds.y - 50;
    long segment = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(jpatchline_hittest_rect(c.line, x, y, 5, 5, &segment));
        benchmark::DoNotOptimize(segment);
    }
    state.counters["hit"] = segment >= 0 ? 1 : 0;
}
BENCHMARK(BM_CordHitTest)
    ->ArgsProduct({{0, 2, 10}, {0, 1}})
    ->ArgNames({"bends", "crossing"})
    ->Unit(benchmark::kNanosecond);

// Columns of boxes joined straight down, the point far to the left of them all.
jpatcher *column_patcher(long cords)
{
    std::vector<std::pair<double, double>> corners;
    for (long i = 0; i < cords; ++i) {
        corners.push_back({200.0 + (i % 100) * 80, (i / 100) * 120.0});
        corners.push_back({200.0 + (i % 100) * 80, (i / 100) * 120.0 + 60});
    }
    jpatcher *p = patcher_of(corners);
    if (!p) return nullptr;
    const std::vector<object *> b = boxes_of(p);
    for (long i = 0; i < cords; ++i)
        jpatcher_doconnectobj(p, b[static_cast<size_t>(2 * i)], 0, b[static_cast<size_t>(2 * i + 1)], 0);
    return p;
}

void BM_PatcherCordHitTest(benchmark::State &state)
{
    jpatcher_api_init();
    jpatcher *p = column_patcher(state.range(0));
    if (!p) {
        state.SkipWithError("patcher not made");
        return;
    }
    for (auto _ : state) {
        object *line = nullptr;
        long part = 0;
        jpatcher_hittest_line(p, nullptr, &line, &part, 20, 20);
        benchmark::DoNotOptimize(line);
    }
    // Items are cords looked at: the time per cord should not grow with the count.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    object_free(p);
}
BENCHMARK(BM_PatcherCordHitTest)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_BuildCordPaths(benchmark::State &state)
{
    jpatcher_api_init();
    jpatcher *p = column_patcher(state.range(0));
    if (!p) {
        state.SkipWithError("patcher not made");
        return;
    }
    std::vector<object *> lines;
    for (object *l = jpatcher_get_firstline(reinterpret_cast<object *>(p)); l; l = jpatchline_get_nextline(l))
        lines.push_back(l);
    for (auto _ : state) {
        for (object *l : lines) {
            jpatchline_freepath(l);
            benchmark::DoNotOptimize(jpatchline_getpath(l));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lines.size()));
    object_free(p);
}
BENCHMARK(BM_BuildCordPaths)->Arg(10000)->Unit(benchmark::kMillisecond);

// One tick of the curve animator: the poll that advances it and the main-thread walk
// that drops every cord's path and tells its patcher.
void BM_CurveAnimationTick(benchmark::State &state)
{
    jpatcher_api_init();
    jpatcher *p = column_patcher(state.range(0));
    if (!p) {
        state.SkipWithError("patcher not made");
        return;
    }
    {
        EventContextScope ui(EVENTCONTEXT_CLASS_UI, EVENTCONTEXT_VARIANT_COMMAND, nullptr, nullptr);
        preferences_setlong(gensym("patchline_curved"), 1);
    }
    double now = 0;
    scheduler_gettime(scheduler_getglobal(), &now);
    for (auto _ : state) {
        now += 33;
        double at = now;
        sched_takepoll(1, &at);
        sched_dequeue();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    object_free(p);
}
BENCHMARK(BM_CurveAnimationTick)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
