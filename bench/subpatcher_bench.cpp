// Speed of subpatchers and abstractions in documents opened through the loader:
// nanoseconds per hop down a chain of 500 subpatchers (each an inlet box corded to an
// outlet box) beside a chain of 500 "+ 0" boxes; and milliseconds to open a document
// of 200 boxes naming one 50-box abstraction file beside the same 10,000 boxes held
// inline in 200 subpatchers. The documents are written by the benchmark.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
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
    ruvbench::register_counting_sink("subbench_sink");
}

std::string box_entry(size_t id, const std::string &cls, const std::string &text, size_t x, size_t y,
                      const std::string &more = "")
{
    std::string e = "{\"box\": {\"id\": \"obj-" + std::to_string(id) + "\", \"ruvclass\": \"" + cls + "\"";
    if (!text.empty()) e += ", \"text\": \"" + text + "\"";
    e += ", \"patching_rect\": [" + std::to_string(x) + ".0, " + std::to_string(y) + ".0, 60.0, 22.0]";
    return e + more + "}}";
}

std::string cord_entry(size_t from, size_t to)
{
    return "{\"patchline\": {\"source\": [\"obj-" + std::to_string(from) +
           "\", 0], \"destination\": [\"obj-" + std::to_string(to) + "\", 0]}}";
}

// A patcher dictionary's text: the boxes, then cords from outlet 0 to inlet 0 of each
// box to the next one.
std::string patcher_text(const std::vector<std::string> &boxes, bool chained)
{
    std::string text = "{\"boxes\": [";
    for (size_t i = 0; i < boxes.size(); ++i) text += (i ? ",\n" : "") + boxes[i];
    text += "], \"lines\": [";
    if (chained)
        for (size_t i = 1; i < boxes.size(); ++i) text += (i > 1 ? ",\n" : "") + cord_entry(i, i + 1);
    return text + "]}";
}

// The boxes of one subpatcher or abstraction: an inlet box, `inner` "+ 0" boxes and an
// outlet box, chained.
std::vector<std::string> chain_boxes(size_t inner)
{
    std::vector<std::string> boxes{box_entry(1, "inlet", "", 10, 10)};
    for (size_t i = 0; i < inner; ++i) boxes.push_back(box_entry(i + 2, "newobj", "+ 0", 10, 40 + 30 * i));
    boxes.push_back(box_entry(inner + 2, "outlet", "", 10, 40 + 30 * inner));
    return boxes;
}

struct Folder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("ruv_subpatcher_bench_" + std::to_string(getpid()));
    Folder() { std::filesystem::create_directories(path); }
    ~Folder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    void write(const char *file, const std::string &text) const
    {
        std::FILE *f = std::fopen((path / file).c_str(), "w");
        if (!f) return;
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    jpatcher *open(const char *file) const
    {
        short where = 0;
        char name[MAX_FILENAME_CHARS];
        if (path_frompathname((path / file).c_str(), &where, name) != 0) return nullptr;
        return static_cast<jpatcher *>(fileload(name, where));
    }
};

// Sends integers into box 1 of the chain and counts them at the sink, the last box.
void run_chain(benchmark::State &state, const std::vector<std::string> &boxes, long hops)
{
    Folder folder;
    folder.write("chain.ruvpat", "{\"patcher\": " + patcher_text(boxes, true) + "}\n");
    jpatcher *p = folder.open("chain.ruvpat");
    const long count = static_cast<long>(boxes.size());
    if (!p || jpatcher_getboxcount(p) != count || jpatcher_getlinecount(p) != count - 1) {
        state.SkipWithError("the document did not open whole");
        if (p) object_free(p);
        return;
    }
    ruvbench::time_chain(state, p, count, hops);
    object_free(p);
}

void BM_OperatorChain(benchmark::State &state)
{
    setup();
    const long hops = state.range(0);
    std::vector<std::string> boxes;
    boxes.push_back(box_entry(1, "newobj", "+ 0", 0, 0));
    for (long i = 0; i < hops; ++i) boxes.push_back(box_entry(i + 2, "newobj", "+ 0", 0, 30 * (i + 1)));
    boxes.push_back(box_entry(hops + 2, "newobj", "subbench_sink", 0, 30 * (hops + 1)));
    run_chain(state, boxes, hops);
}
BENCHMARK(BM_OperatorChain)->Arg(500)->Iterations(200000)->Unit(benchmark::kMillisecond);

void BM_SubpatcherChain(benchmark::State &state)
{
    setup();
    const long hops = state.range(0);
    const std::string through = ", \"patcher\": " + patcher_text(chain_boxes(0), true);
    std::vector<std::string> boxes;
    boxes.push_back(box_entry(1, "newobj", "+ 0", 0, 0));
    for (long i = 0; i < hops; ++i)
        boxes.push_back(box_entry(i + 2, "newobj", "p", 0, 30 * (i + 1), through));
    boxes.push_back(box_entry(hops + 2, "newobj", "subbench_sink", 0, 30 * (hops + 1)));
    run_chain(state, boxes, hops);
}
BENCHMARK(BM_SubpatcherChain)->Arg(500)->Iterations(200000)->Unit(benchmark::kMillisecond);

// Opens the document again and again; milliseconds per open.
void run_open(benchmark::State &state, const Folder &folder, const char *file, long boxes)
{
    for (auto _ : state) {
        jpatcher *p = folder.open(file);
        if (!p || jpatcher_getboxcount(p) != boxes) {
            state.SkipWithError("the document did not open whole");
            if (p) object_free(p);
            return;
        }
        state.PauseTiming();
        object_free(p);
        state.ResumeTiming();
    }
}

constexpr long kHolders = 200;
constexpr size_t kInside = 48;  // with the inlet and outlet box, 50 boxes

void BM_OpenAbstractions(benchmark::State &state)
{
    setup();
    Folder folder;
    folder.write("subbench_abs.ruvpat", "{\"patcher\": " + patcher_text(chain_boxes(kInside), true) + "}\n");
    path_addnamed(PATH_LIST_SEARCH, folder.path.c_str(), 0, 0);
    std::vector<std::string> boxes;
    for (long i = 0; i < kHolders; ++i)
        boxes.push_back(
            box_entry(i + 1, "newobj", "subbench_abs " + std::to_string(i), 80 * (i % 20), 40 * (i / 20)));
    folder.write("holders.ruvpat", "{\"patcher\": " + patcher_text(boxes, false) + "}\n");
    run_open(state, folder, "holders.ruvpat", kHolders);
}
BENCHMARK(BM_OpenAbstractions)->Unit(benchmark::kMillisecond);

void BM_OpenInlineSubpatchers(benchmark::State &state)
{
    setup();
    Folder folder;
    const std::string held = ", \"patcher\": " + patcher_text(chain_boxes(kInside), true);
    std::vector<std::string> boxes;
    for (long i = 0; i < kHolders; ++i)
        boxes.push_back(box_entry(i + 1, "newobj", "p", 80 * (i % 20), 40 * (i / 20), held));
    folder.write("inline.ruvpat", "{\"patcher\": " + patcher_text(boxes, false) + "}\n");
    run_open(state, folder, "inline.ruvpat", kHolders);
}
BENCHMARK(BM_OpenInlineSubpatchers)->Unit(benchmark::kMillisecond);

}  // namespace
