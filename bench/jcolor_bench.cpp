// Speed of named interface colours: asking for a colour by name (every paint does)
// against a bare hash-table lookup of the same names, and a theme change reaching
// 1,000 linked colour attributes over 100 colours (the theme file read, parsed and
// every linked attribute set).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/tests/window_support.h"
#include "ruv/atom.h"
#include "ruv/dictionary.h"
#include "ruv/hashtab.h"
#include "ruv/jcolor.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"

// The recording owner of the window tests has three colour-sized attributes.
#include "app/tests/window_support.cpp"

namespace {

std::vector<symbol *> colour_names(long n)
{
    std::vector<symbol *> names;
    for (long i = 0; i < n; ++i) names.push_back(gensym(("bench_colour_" + std::to_string(i)).c_str()));
    return names;
}

void define_colours(const std::vector<symbol *> &names)
{
    for (size_t i = 0; i < names.size(); ++i) {
        const jrgba c{(double)i / names.size(), 0.5, 0.25, 1};
        jcolor_new(names[i], &c, nullptr, JCOLOR_FLAG_NOOFFCOLOR, nullptr, nullptr);
    }
}

void BM_ColourByName(benchmark::State &state)
{
    const std::vector<symbol *> names = colour_names(100);
    define_colours(names);
    jrgba c;
    for (auto _ : state)
        for (symbol *name : names) {
            jcolor_getcolor(name, &c, nullptr);
            benchmark::DoNotOptimize(c);
        }
    state.SetItemsProcessed(state.iterations() * (long)names.size());
    state.SetLabel("lookups");
}
BENCHMARK(BM_ColourByName);

void BM_HashtabLookupOfTheSameNames(benchmark::State &state)
{
    const std::vector<symbol *> names = colour_names(100);
    hashtab *table = hashtab_new(0);
    for (symbol *name : names) hashtab_storelong(table, name, 1);
    void *value = nullptr;
    for (auto _ : state)
        for (symbol *name : names) {
            hashtab_lookup(table, name, &value);
            benchmark::DoNotOptimize(value);
        }
    state.SetItemsProcessed(state.iterations() * (long)names.size());
    state.SetLabel("lookups");
    object_free(table);
}
BENCHMARK(BM_HashtabLookupOfTheSameNames);

void BM_ThemeChangeReaching1000LinkedAttributes(benchmark::State &state)
{
    const std::vector<symbol *> names = colour_names(100);
    define_colours(names);
    // 334 owners with three linked attributes each: 1,002 links, ten per colour.
    std::vector<RecordingOwner *> owners;
    long links = 0;
    for (long i = 0; links < 1000; ++i) {
        RecordingOwner *o = windowtest::new_owner();
        owners.push_back(o);
        for (const char *attribute : {"bgcolor", "windowrect", "rect"})
            jcolor_linkcolor(&o->ob, names[(size_t)(links++ % 100)], gensym(attribute));
    }
    // Two themes written once, loaded in turn.
    short folder = 0;
    preferences_path("benchthemes", 1, &folder);
    for (int theme = 0; theme < 2; ++theme) {
        for (size_t i = 0; i < names.size(); ++i) {
            const jrgba c{theme ? 0.1 : 0.9, (double)i / names.size(), 0.5, 1};
            jcolor_setcolor(names[i], &c, nullptr);
        }
        jcolor_savetheme(theme ? "b.ruvtheme" : "a.ruvtheme", folder, 0);
    }
    int which = 0;
    for (auto _ : state) {
        jcolor_loadtheme(which ? "b.ruvtheme" : "a.ruvtheme", folder, 0);
        which ^= 1;
    }
    state.SetItemsProcessed(state.iterations() * links);
    state.SetLabel("linked attributes set (per theme: 1,002)");
    for (RecordingOwner *o : owners) windowtest::free_owner(o);
}
BENCHMARK(BM_ThemeChangeReaching1000LinkedAttributes)->Unit(benchmark::kMillisecond);

}  // namespace
