// Speed of the expression language: an expr box against the chain of five operator
// boxes that computes the same integers, both in documents opened through the loader
// and ending in a counting box (nanoseconds per message, and their ratio); expr_eval of
// a float expression with functions, counting the allocations a malloc hook sees; and
// an if box fed pairs of integers, with the allocations after its first message.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/loader.h"
#include "ruv/msgobjects.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/symbol.h"

// ---- the malloc hook: every allocation of the process passes here -------------------

extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *p, size_t size);
void __libc_free(void *p);
}

namespace {
std::atomic<int64_t> g_allocations{0};
}

extern "C" {
void *malloc(size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void *calloc(size_t count, size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
void *realloc(void *p, size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}
void free(void *p)
{
    __libc_free(p);
}
}

namespace {

// "exprbench_sink": a box that counts the integers reaching it.
struct Sink {
    object ob;
    int64_t count;
    atom_long last;
    void *obex;
};

ruvclass *g_sink = nullptr;
ruvclass *g_feeder = nullptr;

void sink_int(Sink *x, atom_long n)
{
    ++x->count;
    x->last = n;
}

void *sink_new(symbol *)
{
    return object_alloc(g_sink);
}

template <typename F>
method as_method(F *fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

void setup()
{
    internals_initclass();
    jpatcher_api_init();
    jnewobj_initclass();
    if (g_sink) return;
    g_sink =
        class_new("exprbench_sink", as_method(sink_new), nullptr, sizeof(Sink), nullptr, atomtype_defsym, 0);
    class_obexoffset_set(g_sink, offsetof(Sink, obex));
    class_addmethod(g_sink, as_method(sink_int), "int", atomtype_long, 0);
    class_register(gensym("box"), g_sink);
    g_feeder = class_new("exprbench_feeder", nullptr, nullptr, sizeof(object), nullptr, 0);
    class_register(gensym("nobox"), g_feeder);
}

struct Cord {
    long from, outlet, to, inlet;
};

// A patcher document text: object boxes "obj-1" ... with the texts, and the cords
// between them (boxes counted from 1).
std::string document_text(const std::vector<std::string> &texts, const std::vector<Cord> &cords)
{
    std::string text = "{\"patcher\": {\"fileversion\": 1, \"classnamespace\": \"box\", \"boxes\": [\n";
    for (size_t i = 0; i < texts.size(); ++i) {
        char entry[512];
        std::snprintf(entry, sizeof entry,
                      "%s{\"box\": {\"id\": \"obj-%zu\", \"ruvclass\": \"newobj\", \"text\": \"%s\", "
                      "\"patching_rect\": [20.0, %zu.0, 200.0, 22.0]}}\n",
                      i ? "," : "", i + 1, texts[i].c_str(), 20 + i * 40);
        text += entry;
    }
    text += "], \"lines\": [\n";
    for (size_t i = 0; i < cords.size(); ++i) {
        char entry[200];
        std::snprintf(
            entry, sizeof entry,
            "%s{\"patchline\": {\"source\": [\"obj-%ld\", %ld], \"destination\": [\"obj-%ld\", %ld]}}\n",
            i ? "," : "", cords[i].from, cords[i].outlet, cords[i].to, cords[i].inlet);
        text += entry;
    }
    text += "]}}\n";
    return text;
}

// Writes the document into a private folder and opens it through the loader as a
// user's file is. Null when it did not open whole.
jpatcher *open_document(const char *file, const std::vector<std::string> &texts,
                        const std::vector<Cord> &cords)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("ruv_expr_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path full = folder / file;
    const std::string text = document_text(texts, cords);
    std::FILE *f = std::fopen(full.c_str(), "w");
    if (!f) return nullptr;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    short path = 0;
    char name[MAX_FILENAME_CHARS];
    jpatcher *p = nullptr;
    if (path_frompathname(full.c_str(), &path, name) == 0) p = static_cast<jpatcher *>(fileload(name, path));
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    if (p && (jpatcher_getboxcount(p) != static_cast<long>(texts.size()) ||
              jpatcher_getlinecount(p) != static_cast<long>(cords.size()))) {
        object_free(p);
        p = nullptr;
    }
    return p;
}

object *inner(jpatcher *p, long index)
{
    const std::string id = "obj-" + std::to_string(index);
    object *box = jpatcher_getboxfromid(p, gensym(id.c_str()));
    return box ? jbox_get_object(box) : nullptr;
}

// What both documents compute.
atom_long expected(atom_long n)
{
    return ((n + 3) * 5 - 1) / 2 % 7;
}

// The two documents of the comparison: the first box takes the integers, the last
// counts the results.
struct Pipeline {
    jpatcher *patcher = nullptr;
    object *first = nullptr;
    Sink *sink = nullptr;
    object *feeder = nullptr;
    outlet *in = nullptr;  // a cord into the first box, as an upstream box has
};

// Connects an integer outlet of a feeding object to the first box.
void connect(Pipeline &p)
{
    if (!p.first) return;
    p.feeder = static_cast<object *>(object_alloc(g_feeder));
    p.in = outlet_new(p.feeder, "int");
    if (outlet_add(p.in, p.first) != 0) p.in = nullptr;
}

void close(Pipeline &p)
{
    if (p.feeder) object_free(p.feeder);
    if (p.patcher) object_free(p.patcher);
    p = {};
}

Pipeline open_expr()
{
    Pipeline p;
    p.patcher =
        open_document("expr.ruvpat", {"expr (($i1 + 3) * 5 - 1) / 2 % 7", "exprbench_sink"}, {{1, 0, 2, 0}});
    if (!p.patcher) return p;
    p.first = inner(p.patcher, 1);
    p.sink = reinterpret_cast<Sink *>(inner(p.patcher, 2));
    connect(p);
    return p;
}

Pipeline open_chain()
{
    Pipeline p;
    p.patcher = open_document("chain.ruvpat", {"+ 3", "* 5", "- 1", "/ 2", "% 7", "exprbench_sink"},
                              {{1, 0, 2, 0}, {2, 0, 3, 0}, {3, 0, 4, 0}, {4, 0, 5, 0}, {5, 0, 6, 0}});
    if (!p.patcher) return p;
    p.first = inner(p.patcher, 1);
    p.sink = reinterpret_cast<Sink *>(inner(p.patcher, 6));
    connect(p);
    return p;
}

// Sends the integers from..to-1; false when a result went missing or came out wrong.
bool feed(const Pipeline &p, atom_long from, atom_long to)
{
    const int64_t before = p.sink->count;
    for (atom_long n = from; n < to; ++n) outlet_int(p.in, n);
    return p.sink->count - before == to - from && p.sink->last == expected(to - 1);
}

void run_pipeline(benchmark::State &state, Pipeline p)
{
    if (!p.patcher || !p.in || !p.sink) {
        state.SkipWithError("the document did not open whole");
        close(p);
        return;
    }
    atom_long n = 0;
    const atom_long batch = state.range(0);
    bool ok = true;
    for (auto _ : state) {
        ok = feed(p, n, n + batch) && ok;
        n += batch;
    }
    if (!ok) state.SkipWithError("results were lost or wrong");
    state.counters["time_per_message"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(batch),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    close(p);
}

void BM_ExprBox(benchmark::State &state)
{
    setup();
    run_pipeline(state, open_expr());
}
BENCHMARK(BM_ExprBox)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_OperatorChain(benchmark::State &state)
{
    setup();
    run_pipeline(state, open_chain());
}
BENCHMARK(BM_OperatorChain)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

// Both documents in turn, batch after batch, so that they see the same machine load;
// "ratio" is the expr box's time over the chain's (at most 1 is the goal).
void BM_ExprBoxOverChain(benchmark::State &state)
{
    setup();
    Pipeline e = open_expr();
    Pipeline c = open_chain();
    if (!e.in || !c.in || !e.sink || !c.sink) {
        state.SkipWithError("the documents did not open whole");
        close(e);
        close(c);
        return;
    }
    using clock = std::chrono::steady_clock;
    clock::duration expr_time{}, chain_time{};
    const atom_long batch = 10000;
    atom_long n = 0;
    bool ok = true;
    for (auto _ : state) {
        for (int round = 0; round < 100; ++round, n += batch) {
            const auto t0 = clock::now();
            ok = feed(e, n, n + batch) && ok;
            const auto t1 = clock::now();
            ok = feed(c, n, n + batch) && ok;
            const auto t2 = clock::now();
            expr_time += t1 - t0;
            chain_time += t2 - t1;
        }
    }
    if (!ok) state.SkipWithError("results were lost or wrong");
    const double messages = static_cast<double>(n);
    const double expr_ns = std::chrono::duration<double, std::nano>(expr_time).count() / messages;
    const double chain_ns = std::chrono::duration<double, std::nano>(chain_time).count() / messages;
    state.counters["expr_ns"] = expr_ns;
    state.counters["chain_ns"] = chain_ns;
    state.counters["ratio"] = expr_ns / chain_ns;
    close(e);
    close(c);
}
BENCHMARK(BM_ExprBoxOverChain)->Iterations(1)->Unit(benchmark::kMillisecond);

// expr_eval of a float expression with two functions; "allocations" counts what the
// malloc hook saw during the evaluations (0 is the goal).
void BM_ExprEval(benchmark::State &state)
{
    setup();
    atom words[1];
    atom_setsym(words, gensym("($f1*2.5+sin($f2))/max($i3,1)"));
    atom kinds[9];
    void *x = expr_new(1, words, kinds);
    if (!x) {
        state.SkipWithError("the expression did not compile");
        return;
    }
    atom args[3], result;
    atom_setfloat(args + 0, 1.5);
    atom_setfloat(args + 1, 0.25);
    atom_setlong(args + 2, 3);
    double sum = 0;
    bool ok = true;
    const int64_t before = g_allocations.load();
    for (auto _ : state) {
        ok = expr_eval(x, 3, args, &result) == 1 && ok;
        sum += result.value.v_float;
        args[0].value.v_float += 1.0;
    }
    const int64_t allocations = g_allocations.load() - before;
    benchmark::DoNotOptimize(sum);
    if (!ok) state.SkipWithError("an evaluation failed");
    state.counters["allocations"] = static_cast<double>(allocations);
    if (allocations) state.SkipWithError("evaluations allocated memory");
    object_free(x);
}
BENCHMARK(BM_ExprEval)->Iterations(1000000);

// An if box fed pairs through a cord, sending out of either outlet into counting
// boxes; "allocations" counts what the malloc hook saw after the first message.
void BM_IfPairs(benchmark::State &state)
{
    setup();
    jpatcher *p = open_document("if.ruvpat",
                                {"if $i1 > $i2 then out2 $i1 else $i2", "exprbench_sink", "exprbench_sink"},
                                {{1, 0, 2, 0}, {1, 1, 3, 0}});
    object *ifbox = p ? inner(p, 1) : nullptr;
    auto *left = p ? reinterpret_cast<Sink *>(inner(p, 2)) : nullptr;
    auto *right = p ? reinterpret_cast<Sink *>(inner(p, 3)) : nullptr;
    if (!ifbox || !left || !right) {
        state.SkipWithError("the document did not open whole");
        if (p) object_free(p);
        return;
    }
    auto *feeder = static_cast<object *>(object_alloc(g_feeder));
    outlet *out = outlet_new(feeder, nullptr);
    outlet_add(out, ifbox);
    symbol *list = gensym("list");
    atom pair[2];
    atom_setlong(pair, 1);
    atom_setlong(pair + 1, 0);
    outlet_list(out, list, 2, pair);  // the first message may set things up
    const int64_t before = g_allocations.load();
    atom_long n = 0;
    for (auto _ : state) {
        atom_setlong(pair, n);
        atom_setlong(pair + 1, 500);
        outlet_list(out, list, 2, pair);
        n = (n + 7) % 1000;
    }
    const int64_t allocations = g_allocations.load() - before;
    if (left->count + right->count != static_cast<int64_t>(state.iterations()) + 1)
        state.SkipWithError("messages were lost");
    state.counters["allocations"] = static_cast<double>(allocations);
    state.counters["time_per_message"] = benchmark::Counter(
        static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    object_free(feeder);
    object_free(p);
}
BENCHMARK(BM_IfPairs)->Iterations(1000000);

}  // namespace
