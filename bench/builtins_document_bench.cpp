// Speed of the built-in objects inside a patcher document opened from its file through
// the loader: nanoseconds per hop down a chain of 1,000 "+ 0" object boxes joined by
// patch cords, fed a million integers; and deliveries per second of a send box to a
// name heard by 100 receive boxes. The documents are written by the benchmark.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "bench/support/chain_timing.h"
#include "bench/support/counting_sink.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/loader.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/symbol.h"

namespace {

using Sink = ruvbench::CountingSink;

void setup()
{
    internals_initclass();
    jpatcher_api_init();
    jnewobj_initclass();
    ruvbench::register_counting_sink("docbench_sink");
}

// A patcher document text: object boxes "obj-1" ... with the texts, and the cords
// (source box, destination box) from outlet 0 to inlet 0, counted from 1.
std::string document_text(const std::vector<std::string> &texts,
                          const std::vector<std::pair<long, long>> &cords)
{
    std::string text = "{\"patcher\": {\"fileversion\": 1, \"classnamespace\": \"box\", \"boxes\": [\n";
    for (size_t i = 0; i < texts.size(); ++i) {
        char entry[256];
        std::snprintf(entry, sizeof entry,
                      "%s{\"box\": {\"id\": \"obj-%zu\", \"ruvclass\": \"newobj\", \"text\": \"%s\", "
                      "\"patching_rect\": [%zu.0, %zu.0, 60.0, 22.0]}}\n",
                      i ? "," : "", i + 1, texts[i].c_str(), (i % 40) * 70, (i / 40) * 30);
        text += entry;
    }
    text += "], \"lines\": [\n";
    for (size_t i = 0; i < cords.size(); ++i) {
        char entry[160];
        std::snprintf(
            entry, sizeof entry,
            "%s{\"patchline\": {\"source\": [\"obj-%ld\", 0], \"destination\": [\"obj-%ld\", 0]}}\n",
            i ? "," : "", cords[i].first, cords[i].second);
        text += entry;
    }
    text += "]}}\n";
    return text;
}

// Writes the document into a private folder and opens it through the loader as a
// user's file is; the file is removed again once it is open. Null when it did not
// open whole.
jpatcher *open_document(const char *file, const std::string &text, long boxes, long lines)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("ruv_builtins_document_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path full = folder / file;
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
    if (p && (jpatcher_getboxcount(p) != boxes || jpatcher_getlinecount(p) != lines)) {
        object_free(p);
        p = nullptr;
    }
    return p;
}

void BM_DocumentOperatorChain(benchmark::State &state)
{
    setup();
    const long hops = state.range(0);
    std::vector<std::string> texts(static_cast<size_t>(hops), "+ 0");
    texts.push_back("docbench_sink");
    std::vector<std::pair<long, long>> cords;
    for (long i = 1; i <= hops; ++i) cords.emplace_back(i, i + 1);
    jpatcher *p = open_document("chain.ruvpat", document_text(texts, cords), hops + 1, hops);
    if (!p) {
        state.SkipWithError("the document did not open whole");
        return;
    }
    ruvbench::time_chain(state, p, hops + 1, hops);
    object_free(p);
}
BENCHMARK(BM_DocumentOperatorChain)->Arg(1000)->Iterations(1000000)->Unit(benchmark::kMillisecond);

void BM_DocumentSendToReceivers(benchmark::State &state)
{
    setup();
    const long receivers = state.range(0);
    // obj-1 the send, obj-2 the sink, then the receives, each corded to the sink.
    std::vector<std::string> texts{"s docbench_bus", "docbench_sink"};
    std::vector<std::pair<long, long>> cords;
    for (long i = 0; i < receivers; ++i) {
        texts.push_back("r docbench_bus");
        cords.emplace_back(i + 3, 2);
    }
    jpatcher *p = open_document("bus.ruvpat", document_text(texts, cords), receivers + 2, receivers);
    if (!p) {
        state.SkipWithError("the document did not open whole");
        return;
    }
    object *send = ruvbench::box_object(p, 1);
    auto *sink = reinterpret_cast<Sink *>(ruvbench::box_object(p, 2));
    atom one;
    atom_setlong(&one, 1);
    for (auto _ : state) typedmess(send, gensym("int"), 1, &one);
    if (!sink || sink->count != static_cast<int64_t>(state.iterations()) * receivers)
        state.SkipWithError("deliveries were lost");
    state.counters["deliveries_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(receivers),
                           benchmark::Counter::kIsRate);
    object_free(p);
}
BENCHMARK(BM_DocumentSendToReceivers)->Arg(100);

}  // namespace
