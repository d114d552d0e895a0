// Speed of the style library and of merging: loading a folder of 200 library style
// files as start-up does, merging a chosen library style into a patcher that holds
// 100 local styles (the patcher's copy still equal, and a first merge), and comparing
// two styles of 40 attributes each.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ruv/atom.h"
#include "ruv/dispatch.h"
#include "ruv/boxstyle.h"
#include "ruv/dictionary.h"
#include "ruv/hashtab.h"
#include "ruv/jpatcher_api.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/symbol.h"

namespace {

namespace fs = std::filesystem;

// A style of `attributes` colour values (four floats each) and a font size.
std::string style_text(const std::string &name, int attributes, double shade)
{
    // The name goes into the JSON unescaped, so it must hold no quotation marks or backslashes. At
    // least one attribute is needed, because the font size is appended with a leading comma.
    std::string text = "{\"name\": \"" + name + "\", \"parentstyle\": \"\", \"multi\": 0, \"default\": {";
    for (int i = 0; i < attributes; ++i)
        text += (i ? ", " : "") + std::string("\"colour") + std::to_string(i) + "\": [" + std::to_string(shade) +
                ", 0.25, 0.5, 1.0]";
    return text + ", \"fontsize\": [12.0]}}";
}

t_style *style_of(const std::string &text)
{
    // The reader is freed once the result is out and the dictionary once the style has been made
    // from it. The caller owns the style that comes back.
    jsonreader *r = jsonreader_new();
    atom result{};
    jsonreader_parse(r, text.c_str(), &result);
    object_free(r);
    auto *d = static_cast<dictionary *>(atom_getobj(&result));
    t_style *s = style_fromdictionary(d);
    object_free(d);
    return s;
}

short folder_path(const fs::path &folder)
{
    short id = 0;
    char name[MAX_FILENAME_CHARS];
    // Only the folder id is wanted; name is there because the call needs a buffer to write to.
    path_frompathname(folder.c_str(), &id, name);
    return id;
}

void BM_Load200LibraryStyleFiles(benchmark::State &state)
{
    jpatcher_api_init();
    // mkdtemp writes the chosen name over the six X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char templ[] = "/tmp/ruv-style-bench-XXXXXX";
    if (!mkdtemp(templ)) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const fs::path folder = templ;
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete before the first load.
    for (int i = 0; i < 200; ++i)
        std::ofstream(folder / ("style" + std::to_string(i) + ".ruvstyle")) << style_text("lib" + std::to_string(i), 12, 0.5);
    const short path = folder_path(folder);
    // The table is not cleared between passes, so from the second one on the same 200 files are
    // loaded into a library that already holds them.
    for (auto _ : state) style_loadstylesfromfolder(path, 0, 0);
    state.counters["styles"] = static_cast<double>(hashtab_getsize(style_librarytable()));
    // The library table is shared by the whole process, so it is emptied for the benchmarks that
    // follow, after its size has been read.
    hashtab_clear(style_librarytable());
    fs::remove_all(folder);
}
BENCHMARK(BM_Load200LibraryStyleFiles)->Unit(benchmark::kMillisecond);

// Sets up the state both merge benchmarks start from: 100 styles in the patcher's own table, and
// "chosen" in the library table alone, so that a merge has something to bring over.
struct Patcher {
    object *p = nullptr;
    Patcher()
    {
        jpatcher_api_init();
        p = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
        for (int i = 0; i < 100; ++i) {
            t_style *s = style_of(style_text("local" + std::to_string(i), 8, 0.1));
            // The patcher's table is keyed by style_hash of patcher and name, while the library
            // table below is keyed by the plain name. The style is handed to the table and not
            // freed here.
            hashtab_store(style_gethashtab(p, 1), style_hash(p, style_getname(s)), reinterpret_cast<object *>(s));
        }
        hashtab_store(style_librarytable(), gensym("chosen"),
                      reinterpret_cast<object *>(style_of(style_text("chosen", 10, 0.75))));
    }
    ~Patcher()
    {
        // Takes the entry out of the shared library again, so the next Patcher can store its own
        // under the same name.
        hashtab_chuckkey(style_librarytable(), gensym("chosen"));
        object_free(p);
    }
};

void BM_MergeAgainIntoAPatcherOf100Styles(benchmark::State &state)
{
    Patcher patcher;
    symbol *name = gensym("chosen");
    style_merge(patcher.p, &name);  // the patcher's copy, equal from now on
    for (auto _ : state) {
        // style_merge takes the address of the name and may change it, so each pass starts from a
        // new variable.
        symbol *n = gensym("chosen");
        style_merge(patcher.p, &n);
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_MergeAgainIntoAPatcherOf100Styles)->Unit(benchmark::kMicrosecond);

void BM_FirstMergeIntoAPatcherOf100Styles(benchmark::State &state)
{
    Patcher patcher;
    hashtab *table = style_gethashtab(patcher.p, 1);
    // The merged copy is found under the same kind of key as the local styles, worked out once
    // before the loop.
    symbol *key = style_hash(patcher.p, gensym("chosen"));
    for (auto _ : state) {
        symbol *n = gensym("chosen");
        style_merge(patcher.p, &n);
        state.PauseTiming();
        // Removing the copy makes the next pass a first merge again. It happens while the timer is
        // paused, so only the merge is measured.
        hashtab_delete(table, key);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstMergeIntoAPatcherOf100Styles)->Unit(benchmark::kMicrosecond);

void BM_EqualityOf40AttributeStyles(benchmark::State &state)
{
    jpatcher_api_init();
    // 39 colours and the font size make the 40 attributes. The two styles differ in name but not
    // in values, so no differing value can end the comparison early.
    t_style *a = style_of(style_text("a", 39, 0.5));
    t_style *b = style_of(style_text("b", 39, 0.5));
    long equal = 0;
    for (auto _ : state) {
        equal = style_equal(a, b);
        benchmark::DoNotOptimize(equal);
    }
    // Shows the outcome of the last comparison beside the time, so a run that found the styles
    // unequal can be recognised.
    state.counters["equal"] = static_cast<double>(equal);
    object_free(a);
    object_free(b);
}
BENCHMARK(BM_EqualityOf40AttributeStyles)->Unit(benchmark::kMicrosecond);

}  // namespace
