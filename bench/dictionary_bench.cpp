// Dictionary speed: a flat dictionary of 10,000 keys built and read, and a
// patcher-shaped document of 20,000 boxes (nested dictionaries, atom arrays and
// strings) built the way the JSON reader builds it, cloned and freed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace {

constexpr long kFlatKeys = 10000;
constexpr long kBoxes = 20000;

// The symbols are made once and shared by the build and read benchmarks, so a key's position in
// the vector is also the value stored under it.
const std::vector<symbol *> &flat_keys()
{
    static const std::vector<symbol *> k = [] {
        std::vector<symbol *> out;
        for (long i = 0; i < kFlatKeys; ++i) out.push_back(gensym(("key" + std::to_string(i)).c_str()));
        return out;
    }();
    return k;
}

dictionary *flat_dictionary(long readonly)
{
    const auto &k = flat_keys();
    dictionary *d = dictionary_new();
    // Sent before the first append, so that the chosen mode applies to the appends as well as to
    // later lookups.
    object_method(d, gensym("readonly"), readonly);
    for (long i = 0; i < kFlatKeys; ++i) dictionary_appendlong(d, k[static_cast<size_t>(i)], i);
    return d;
}

// Argument: 1 for a dictionary without its own locking (as the JSON reader makes them).
void BM_FlatBuild(benchmark::State &state)
{
    for (auto _ : state) {
        dictionary *d = flat_dictionary(state.range(0));
        benchmark::DoNotOptimize(d);
        // Freeing is left out of the time, but must happen in each pass or the dictionaries would
        // pile up in memory.
        state.PauseTiming();
        object_free(d);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFlatKeys);
    state.SetLabel(state.range(0) ? "keys appended, unlocked" : "keys appended, locked");
}
BENCHMARK(BM_FlatBuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FlatRead(benchmark::State &state)
{
    const auto &k = flat_keys();
    dictionary *d = flat_dictionary(state.range(0));
    size_t i = 0;
    for (auto _ : state) {
        atom_long v = 0;
        dictionary_getlong(d, k[i], &v);
        benchmark::DoNotOptimize(v);
        // 7919 shares no factor with 10,000, so the walk visits every key once before repeating,
        // in scattered order: 0, 7919, 5838, 3757 and so on.
        i = (i + 7919) % k.size();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.SetLabel(state.range(0) ? "lookups, unlocked" : "lookups, locked");
    object_free(d);
}
BENCHMARK(BM_FlatRead)->Arg(0)->Arg(1);

// One box as a patcher document holds it: {"box": {id, maxclass, numinlets,
// numoutlets, outlettype, patching_rect, text}}, strings as string objects.
struct BoxKeys {
    symbol *box = gensym("box");
    symbol *id = gensym("id");
    symbol *maxclass = gensym("maxclass");
    symbol *numinlets = gensym("numinlets");
    symbol *numoutlets = gensym("numoutlets");
    symbol *outlettype = gensym("outlettype");
    symbol *patching_rect = gensym("patching_rect");
    symbol *text = gensym("text");
    symbol *boxes = gensym("boxes");
    symbol *patcher = gensym("patcher");
};

// Without its own locking, as the JSON reader makes them.
dictionary *new_dictionary()
{
    static symbol *readonly = gensym("readonly");
    dictionary *d = dictionary_new();
    object_method(d, readonly, 1);
    return d;
}

// Nothing here frees the new string: it is left to the dictionary and goes when that is freed.
void append_string(dictionary *d, symbol *key, const char *text)
{
    atom a;
    atom_setobj(&a, string_new(text));
    dictionary_appendatom(d, key, &a);
}

// Builds from the inside out: each box's contents, the box around them, the array of boxes, the
// patcher, the root. Each level is handed to the next, so the caller frees only the root.
dictionary *patcher_document()
{
    // The key symbols are looked up once for the whole run, so the loop appends with ready
    // pointers and does not search for names.
    static const BoxKeys K;
    // Scratch space for the box atoms, released as soon as the array below has been made from it.
    atom *boxes = static_cast<atom *>(sysmem_newptr(static_cast<long>(sizeof(atom)) * kBoxes));
    for (long i = 0; i < kBoxes; ++i) {
        dictionary *inner = new_dictionary();
        append_string(inner, K.id, ("obj-" + std::to_string(i)).c_str());
        append_string(inner, K.maxclass, "newobj");
        atom a;
        atom_setlong(&a, 2);
        dictionary_appendatom(inner, K.numinlets, &a);
        atom_setlong(&a, 1);
        dictionary_appendatom(inner, K.numoutlets, &a);
        atom types[1];
        atom_setobj(types, string_new("bang"));
        // types is local to this pass of the loop, so the array has to keep its own copy of the
        // atoms.
        atomarray *outlettype = atomarray_new(1, types);
        // Makes the array free the "bang" string along with itself; without the flag one string
        // per box would be left behind.
        atomarray_flags(outlettype, ATOMARRAY_FLAG_FREECHILDREN);
        atom_setobj(&a, outlettype);
        dictionary_appendatom(inner, K.outlettype, &a);
        atom rect[4];
        // Positions repeat every 100 boxes: box 123 gets 230, 231, 232, 233.
        for (int r = 0; r < 4; ++r) atom_setfloat(rect + r, 10.0 * (i % 100) + r);
        atomarray *prect = atomarray_new(4, rect);
        atomarray_flags(prect, ATOMARRAY_FLAG_FREECHILDREN);
        atom_setobj(&a, prect);
        dictionary_appendatom(inner, K.patching_rect, &a);
        append_string(inner, K.text, "metro 100");
        dictionary *box = new_dictionary();
        // The same atom is reused for every value, which works because each append is finished
        // with it before the next value is set.
        atom_setobj(&a, inner);
        dictionary_appendatom(box, K.box, &a);
        atom_setobj(boxes + i, box);
    }
    atomarray *list = atomarray_new(kBoxes, boxes);
    // Through this flag, freeing the root reaches all 20,000 boxes; without it they would outlive
    // the document.
    atomarray_flags(list, ATOMARRAY_FLAG_FREECHILDREN);
    sysmem_freeptr(boxes);
    dictionary *patcher = new_dictionary();
    atom a;
    atom_setobj(&a, list);
    dictionary_appendatom(patcher, K.boxes, &a);
    dictionary *root = new_dictionary();
    atom_setobj(&a, patcher);
    dictionary_appendatom(root, K.patcher, &a);
    return root;
}

// The items and "ms per 1000 boxes", from the measured milliseconds of all iterations.
void label_boxes(benchmark::State &state, double total_ms, const char *what)
{
    // kAvgIterations divides by the number of iterations. With 120 ms over 3 iterations, 120 / 20
    // is 6, and a third of that gives 2 ms per 1000 boxes.
    state.counters["ms_per_1000_boxes"] =
        benchmark::Counter(total_ms / (kBoxes / 1000.0), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBoxes);
    state.SetLabel(what);
}

double ms_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_NestedBuild(benchmark::State &state)
{
    // Summed with a separate clock beside the library's own timing, because the counter per 1000
    // boxes needs the milliseconds as a plain number.
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        dictionary *d = patcher_document();
        total += ms_since(start);
        benchmark::DoNotOptimize(d);
        state.PauseTiming();
        object_free(d);
        state.ResumeTiming();
    }
    label_boxes(state, total, "boxes built");
}
BENCHMARK(BM_NestedBuild)->Unit(benchmark::kMillisecond);

void BM_NestedClone(benchmark::State &state)
{
    // One source document serves all passes; only the clones are freed inside the loop, and the
    // source after it.
    dictionary *d = patcher_document();
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        dictionary *c = dictionary_clone(d);
        total += ms_since(start);
        benchmark::DoNotOptimize(c);
        state.PauseTiming();
        object_free(c);
        state.ResumeTiming();
    }
    label_boxes(state, total, "boxes cloned");
    object_free(d);
}
BENCHMARK(BM_NestedClone)->Unit(benchmark::kMillisecond);

void BM_NestedFree(benchmark::State &state)
{
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A document can be freed only once, so each pass needs a new one, built while the timer
        // is paused.
        dictionary *d = patcher_document();
        state.ResumeTiming();
        // Read after ResumeTiming, so the cost of resuming the timer does not enter the total.
        const auto start = std::chrono::steady_clock::now();
        object_free(d);
        total += ms_since(start);
    }
    label_boxes(state, total, "boxes freed");
}
BENCHMARK(BM_NestedFree)->Unit(benchmark::kMillisecond);

}  // namespace
