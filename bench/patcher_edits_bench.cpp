// Speed and memory of undoable edits on a chain of 1,000 object boxes: copying the
// chain, pasting it, undoing and redoing the paste (milliseconds per 1,000 boxes), the
// memory the paste's undo step keeps against the JSON text of the boxes, and the
// memory of 1,000 single-box moves on the undo stack.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "bench/support/patcher_text.h"
#include "ruv/atom.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/jpatchercontroller_edits.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

extern "C" {
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void __libc_free(void *);
void *__libc_memalign(size_t, size_t);
}

namespace {
void count(void *p, long long sign);
}

extern "C" {
void *malloc(size_t n)
{
    void *p = __libc_malloc(n);
    count(p, 1);
    return p;
}
void *calloc(size_t n, size_t m)
{
    void *p = __libc_calloc(n, m);
    count(p, 1);
    return p;
}
void *realloc(void *old, size_t n)
{
    count(old, -1);
    void *p = __libc_realloc(old, n);
    count(p ? p : (n ? old : nullptr), 1);
    return p;
}
void free(void *p)
{
    count(p, -1);
    __libc_free(p);
}
int posix_memalign(void **out, size_t align, size_t n)
{
    void *p = __libc_memalign(align, n);
    if (!p) return 12;
    count(p, 1);
    *out = p;
    return 0;
}
void *aligned_alloc(size_t align, size_t n)
{
    void *p = __libc_memalign(align, n);
    count(p, 1);
    return p;
}
void *memalign(size_t align, size_t n)
{
    void *p = __libc_memalign(align, n);
    count(p, 1);
    return p;
}
}

namespace {

constexpr long kBoxes = 1000;

jpatcher *chain(long boxes)
{
    jpatcher_api_init();
    return ruvbench::patcher_from_text(ruvbench::chain_text(boxes, 40));
}

jpatchercontroller *controller(jpatcher *p)
{
    return reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(reinterpret_cast<object *>(p)));
}

std::vector<atom> all_boxes(jpatcher *p)
{
    std::vector<atom> out;
    for (long i = 0; object *b = jpatcher_getnthobject(p, i); ++i) {
        atom a;
        atom_setobj(&a, b);
        out.push_back(a);
    }
    return out;
}

// Transactions a second apart never merge.
double g_clock = 0;
double test_clock()
{
    return g_clock += 1000;
}

// Live bytes of the process, counted by the allocation functions above, which stand
// in for the C library's for the whole program.
std::atomic<long long> g_live{0};

void count(void *p, long long sign)
{
    if (p) g_live.fetch_add(sign * static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
}

long long heap_in_use()
{
    return g_live.load();
}

double ms_since(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

// One round of copy, paste, undo and redo of the whole chain, each timed.
struct Round {
    double copy = 0, paste = 0, undo = 0, redo = 0;
    long long stepbytes = 0;
};

Round round_of(jpatcher *source, jpatcher *target)
{
    Round r;
    jpatchercontroller *src = controller(source), *dst = controller(target);
    std::vector<atom> boxes = all_boxes(source);
    auto t = std::chrono::steady_clock::now();
    jpatchercontroller_copyboxes(src, static_cast<long>(boxes.size()), boxes.data(), 0);
    r.copy = ms_since(t);
    const long long before = heap_in_use();
    t = std::chrono::steady_clock::now();
    jpatchercontroller_paste(dst);
    r.paste = ms_since(t);
    t = std::chrono::steady_clock::now();
    jpatchercontroller_undo(dst);
    r.undo = ms_since(t);
    // The boxes are gone: what is left is the step on the redo stack.
    r.stepbytes = heap_in_use() - before;
    t = std::chrono::steady_clock::now();
    jpatchercontroller_redo(dst);
    r.redo = ms_since(t);
    jpatchercontroller_undo(dst);
    return r;
}

void BM_PasteUndoRedoOfAChain(benchmark::State &state)
{
    jpatchercontroller_setclock(test_clock);
    jpatcher *source = chain(kBoxes);
    jpatcher *target = chain(0);
    if (!source || !target) {
        state.SkipWithError("no patcher");
        return;
    }
    dictionary *d = nullptr;
    std::vector<atom> boxes = all_boxes(source);
    jpatchercontroller_copytodictionary(controller(source), static_cast<long>(boxes.size()), boxes.data(),
                                        &d);
    jsonwriter *w = jsonwriter_new();
    jsonwriter_writedictionary(w, d);
    const double jsonbytes = static_cast<double>(jsonwriter_getlength(w));
    object_free(w);
    object_free(d);
    Round total;
    for (auto _ : state) {
        const Round r = round_of(source, target);
        total.copy += r.copy, total.paste += r.paste, total.undo += r.undo, total.redo += r.redo;
        // Freed blocks kept in the allocator's per-thread caches count as in use: the
        // first round, on fresh memory, measures the step.
        total.stepbytes = std::max(total.stepbytes, r.stepbytes);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["copy_ms_per_1000_boxes"] = total.copy / n;
    state.counters["paste_ms_per_1000_boxes"] = total.paste / n;
    state.counters["undo_ms_per_1000_boxes"] = total.undo / n;
    state.counters["redo_ms_per_1000_boxes"] = total.redo / n;
    state.counters["paste_step_bytes"] = static_cast<double>(total.stepbytes);
    state.counters["paste_step_per_json_byte"] = static_cast<double>(total.stepbytes) / jsonbytes;
    object_free(target);
    object_free(source);
    jpatchercontroller_setclock(nullptr);
}
BENCHMARK(BM_PasteUndoRedoOfAChain)->Unit(benchmark::kMillisecond)->Iterations(5);

// 1,000 moves of single boxes, each its own undo step.
void BM_ThousandSingleBoxMoves(benchmark::State &state)
{
    jpatchercontroller_setclock(test_clock);
    jpatcher *p = chain(kBoxes);
    if (!p) {
        state.SkipWithError("no patcher");
        return;
    }
    jpatchercontroller *c = controller(p);
    std::vector<atom> boxes = all_boxes(p);
    long long bytes = 0;
    for (auto _ : state) {
        const long long before = heap_in_use();
        for (atom &b : boxes) {
            rect r{};
            jbox_get_patching_rect(static_cast<object *>(atom_getobj(&b)), &r);
            r.x += 5;
            jpatchercontroller_setboxrect(c, JPC_RECT_RECORD, &b, gensym("patching_rect"), &r);
        }
        bytes = std::max(bytes, heap_in_use() - before);
        state.PauseTiming();
        while (jpatchercontroller_canundo(c)) jpatchercontroller_undo(c);
        state.ResumeTiming();
    }
    state.counters["bytes_per_step"] = static_cast<double>(bytes) / static_cast<double>(boxes.size());
    state.counters["stack_bytes_for_1000_moves"] = static_cast<double>(bytes);
    state.counters["ms_per_1000_moves"] = benchmark::Counter(
        static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    object_free(p);
    jpatchercontroller_setclock(nullptr);
}
BENCHMARK(BM_ThousandSingleBoxMoves)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
