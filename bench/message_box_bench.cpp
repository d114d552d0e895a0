// Speed of the message box: microseconds per click (the press in a locked view) on a
// message box "1 2 3" that feeds a chain of 100 object boxes "t l", set against the
// same three atoms sent into the chain from C with outlet_list; and milliseconds per
// document of 1,000 message boxes opened without a window, set against 1,000 object
// boxes "t b". The message box should stay within 1.2 times of each.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "patcher/document/jpatcher_internal.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jpatcher_api.h"
#include "ruv/json.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/symbol.h"

namespace {

constexpr long kChain = 100;
constexpr long kDocumentBoxes = 1000;

// The object header comes first, so a Counter pointer can also be used as an object pointer.
struct Counter {
    object ob;
    int64_t lists;
};

void counter_list(Counter *x, symbol *, long, atom *)
{
    ++x->lists;
}

// The static initialiser builds and registers the class once per process, although both click
// benchmarks and their repeated runs ask for it.
ruvclass *counter_class()
{
    static ruvclass *c = [] {
        ruvclass *r = class_new("messagebox_bench_counter", nullptr, nullptr, sizeof(Counter), nullptr, 0);
        class_addmethod(r, reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(counter_list)), "list",
                        atomtype_gimme, 0);
        class_register(gensym("nobox"), r);
        return r;
    }();
    return c;
}

void start()
{
    internals_initclass();
    jpatcher_api_init();
    jnewobj_initclass();
}

// Parses the JSON into a dictionary and hands it to the patcher as a single atom. Returns null if
// the text does not parse to a dictionary or the patcher reports an error. The caller does not
// free the box: it goes with its patcher.
object *make_box(jpatcher *p, const char *json)
{
    dictionary *d = nullptr;
    jsonreader *r = jsonreader_new();
    atom parsed{};
    if (jsonreader_parse(r, json, &parsed) == 0 && atomisdictionary(&parsed))
        d = static_cast<dictionary *>(atom_getobj(&parsed));
    object_free(r);
    if (!d) return nullptr;
    atom a, result{};
    atom_setobj(&a, d);
    const long err = jpatcher_newobject(p, nullptr, 1, &a, &result);
    object_free(d);
    return err ? nullptr : static_cast<object *>(atom_getobj(&result));
}

// A locked patcher with a chain of "t l" boxes, its last one counted.
struct Chain {
    jpatcher *patcher = nullptr;
    std::vector<object *> boxes;
    Counter *counter = nullptr;

    Chain()
    {
        patcher = static_cast<jpatcher *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
        if (!patcher) return;
        for (long i = 0; i < kChain; ++i) {
            object *b = make_box(
                patcher,
                R"({"box": {"ruvclass": "newobj", "text": "t l", "patching_rect": [0, 0, 40, 22]}})");
            // Joins outlet 0 of the previous box to inlet 0 of this one; the first box has no
            // predecessor. An early return leaves counter null, which ok() reports.
            if (!b || (i > 0 && !jpatcher_doconnectobj(patcher, boxes.back(), 0, b, 0))) return;
            boxes.push_back(b);
        }
        counter = static_cast<Counter *>(object_alloc(counter_class()));
        // The counter is no box of the patcher, so it is hooked straight onto the last box's
        // outlet instead of through a patch cord.
        outlet_add(outlet_nth(jbox_get_object(boxes.back()), 0), counter);
    }
    // The counter leaves the outlet while the last box still exists, because freeing the patcher
    // takes the boxes with it. The counter is freed separately, as the patcher does not own it.
    ~Chain()
    {
        if (counter) outlet_rm(outlet_nth(jbox_get_object(boxes.back()), 0), counter);
        if (patcher) object_free(patcher);
        if (counter) object_free(counter);
    }
    // The counter is set last, so a non-null one means the patcher and all 100 linked boxes were
    // made.
    bool ok() const { return counter != nullptr; }
};

// kIsRate divides the count by the elapsed seconds and kInvert turns that over: 200,000 clicks in
// 0.4 s are 500,000 a second, shown as 2u per click.
void per_click(benchmark::State &state)
{
    // Seconds per click, printed with its prefix (u: microseconds).
    state.counters["per_click"] = benchmark::Counter(
        static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ClickMessageBoxIntoChain(benchmark::State &state)
{
    start();
    Chain chain;
    if (!chain.ok()) {
        state.SkipWithError("the chain could not be made");
        return;
    }
    object *box =
        make_box(chain.patcher,
                 R"({"box": {"ruvclass": "message", "text": "1 2 3", "patching_rect": [0, 0, 50, 22]}})");
    if (!box || !jpatcher_doconnectobj(chain.patcher, box, 0, chain.boxes.front(), 0)) {
        state.SkipWithError("the message box could not be made");
        return;
    }
    using Press = long (*)(object *, object *, double, double, long);
    // The method is looked up once, outside the loop, so the timing covers the press and what it
    // sends but not the lookup. The cast must match the handler's real signature, as the compiler
    // cannot check it.
    auto press = reinterpret_cast<Press>(zgetfn(box, gensym("mousedown")));
    if (!press) {
        state.SkipWithError("the message box takes no press");
        return;
    }
    for (auto _ : state) press(box, nullptr, 10, 10, 0);
    // Each click must reach the end of the chain as exactly one list, so both lost and doubled
    // messages fail the run. Every run builds a new chain with its own counter.
    if (chain.counter->lists != static_cast<int64_t>(state.iterations()))
        state.SkipWithError("the chain lost messages");
    per_click(state);
}
BENCHMARK(BM_ClickMessageBoxIntoChain)->Iterations(200000)->Unit(benchmark::kMicrosecond);

void BM_OutletListIntoChain(benchmark::State &state)
{
    start();
    Chain chain;
    if (!chain.ok()) {
        state.SkipWithError("the chain could not be made");
        return;
    }
    // This Counter only serves as the owner of an outlet; nothing is sent to it, and the count is
    // read from the chain's own counter.
    auto *feeder = static_cast<object *>(object_alloc(counter_class()));
    outlet *out = outlet_new(feeder, nullptr);
    outlet_add(out, jbox_get_object(chain.boxes.front()));
    atom atoms[3];
    // Fills in 1, 2, 3, the same list the message box holds as text.
    for (int i = 0; i < 3; ++i) atom_setlong(atoms + i, i + 1);
    for (auto _ : state) outlet_list(out, gensym("list"), 3, atoms);
    if (chain.counter->lists != static_cast<int64_t>(state.iterations()))
        state.SkipWithError("the chain lost messages");
    per_click(state);
    // Freed before the chain, whose destructor runs when the function returns, so the first box
    // outlives the feeder.
    object_free(feeder);
}
BENCHMARK(BM_OutletListIntoChain)->Iterations(200000)->Unit(benchmark::kMicrosecond);

// The run's private folder of documents, removed when the program ends.
struct DocumentFolder {
    // The process id keeps benchmark processes running at the same time out of each other's
    // folders.
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("ruv_message_box_bench_" + std::to_string(getpid()));
    ~DocumentFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

// A document file of 1,000 boxes of one kind.
std::string document_file(bool messages)
{
    // Made on the first call and shared by both kinds of document; its destructor removes the
    // folder at program exit.
    static const DocumentFolder documents;
    std::filesystem::create_directories(documents.path);
    const std::filesystem::path file = documents.path / (messages ? "messages.ruvpat" : "triggers.ruvpat");
    std::string text = "{\"patcher\": {\"fileversion\": 1, \"boxes\": [\n";
    for (long i = 0; i < kDocumentBoxes; ++i) {
        char entry[256];
        // Boxes lie in rows of 40: i = 41 gives the id "obj-42" at x = 60, y = 30. The comma leads
        // every entry but the first, so none trails the last one.
        std::snprintf(entry, sizeof entry,
                      "%s{\"box\": {\"id\": \"obj-%ld\", \"ruvclass\": \"%s\", \"text\": \"%s\", "
                      "\"patching_rect\": [%ld.0, %ld.0, 50.0, 22.0]}}\n",
                      i ? "," : "", i + 1, messages ? "message" : "newobj", messages ? "1 2 3" : "t b",
                      (i % 40) * 60, (i / 40) * 30);
        text += entry;
    }
    text += "], \"lines\": []}}\n";
    std::FILE *f = std::fopen(file.c_str(), "w");
    // An empty name tells open_documents that the file could not be written.
    if (!f) return {};
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return file.string();
}

void open_documents(benchmark::State &state, bool messages)
{
    start();
    const std::string file = document_file(messages);
    short path = 0;
    char name[MAX_FILENAME_CHARS];
    // Splits the full name into the file name and path id that jpatcher_readdocument takes.
    if (file.empty() || path_frompathname(file.c_str(), &path, name) != 0) {
        state.SkipWithError("the document could not be written");
        return;
    }
    for (auto _ : state) {
        jpatcher *p = jpatcher_readdocument(name, path);
        // A document can open with boxes missing, so p may be non-null here and still has to be
        // freed. The break is needed because SkipWithError does not leave the loop by itself.
        if (!p || jpatcher_getboxcount(p) != kDocumentBoxes) {
            state.SkipWithError("the document did not open whole");
            if (p) object_free(p);
            break;
        }
        // Freeing sits inside the timed loop, so the time per document covers opening and closing
        // it.
        object_free(p);
    }
    // Seconds per document, printed with its prefix (m: milliseconds).
    state.counters["per_document"] = benchmark::Counter(
        static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_OpenMessageBoxes(benchmark::State &state)
{
    open_documents(state, true);
}
BENCHMARK(BM_OpenMessageBoxes)->Unit(benchmark::kMillisecond);

void BM_OpenTriggerBoxes(benchmark::State &state)
{
    open_documents(state, false);
}
BENCHMARK(BM_OpenTriggerBoxes)->Unit(benchmark::kMillisecond);

}  // namespace
