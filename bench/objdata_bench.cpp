// Benchmark of loading the object category table: an obj-qlookup.json of 1,500
// classes in 40 categories (every tenth a palette entry), read and filed by
// objdata_init, in a private root so that the program's own file is left alone.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ruv/objdata.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/translation.h"

namespace fs = std::filesystem;

namespace {

constexpr int kEntries = 1500;
constexpr int kCategories = 40;

std::string table_text()
{
    std::string text = "{\n";
    for (int i = 0; i < kEntries; ++i) {
        // 7919 shares no factor with 1500, so the products modulo kEntries visit each number from
        // 0 to 1499 once: names are unique but out of order (class0, class419, class838).
        const std::string name = "class" + std::to_string((i * 7919) % kEntries);
        const std::string first = "Category " + std::to_string(i % kCategories);
        // Advances once every three entries, so the pairs vary: entry 7 gets categories 7 and 2.
        // Entry 0 lists "Category 0" twice.
        const std::string second = "Category " + std::to_string((i / 3) % kCategories);
        const std::string categories = "[\"" + first + "\", \"" + second + "\"]";
        text += "  \"" + name + "\": {";
        // Palette entries carry their categories one level deeper, inside the "palette" object.
        if (i % 10 == 0)
            text += "\"palette\": {\"category\": " + categories + ", \"action\": \"" + name + "\"}, ";
        else
            text += "\"category\": " + categories + ", ";
        text += "\"digest\": \"What " + name + " does, in a line of ordinary length\"}";
        // JSON allows no comma after the last member.
        text += i + 1 < kEntries ? ",\n" : "\n";
    }
    return text + "}\n";
}

void BM_ObjdataInit1500Entries(benchmark::State &state)
{
    char old_root[MAX_PATH_CHARS] = "";
    path_getruvroot(old_root);
    char templ[] = "/tmp/ruv-objdatabench-XXXXXX";
    if (!mkdtemp(templ)) {
        state.SkipWithError("no scratch folder");
        return;
    }
    // Must come before the folder look-up below, so that the resources path is taken under the
    // scratch root.
    path_setruvroot(templ);
    char resources[MAX_PATH_CHARS] = "";
    path_standardfolder(PATH_FOLDER_RESOURCES, resources);
    const fs::path interfaces = fs::path(resources) / "interfaces";
    fs::create_directories(interfaces);
    // The temporary stream closes at the end of this statement, so the whole table is on disk
    // before the first load.
    std::ofstream(interfaces / "obj-qlookup.json") << table_text();
    short path = 0;
    char found[MAX_PATH_CHARS] = "";
    // Requires the resolved path to begin with the scratch folder; otherwise the loop would time
    // some other table.
    if (translation_getinterfacepath("obj-qlookup.json", &path) != 0 ||
        path_toabsolutesystempath(path, "", found) != 0 ||
        fs::path(found).lexically_normal().string().rfind(templ, 0) != 0) {
        state.SkipWithError("the private interfaces folder is not the one found");
    } else {
        for (auto _ : state)
            if (objdata_init() != 0) state.SkipWithError("the table did not load");
        // class0 is entry 0, a palette entry, so this also checks that nested categories are
        // filed.
        if (!objdata_ismemberofcategory(gensym("class0"), gensym("Category 0")))
            state.SkipWithError("class0 is not in its category");
        state.SetItemsProcessed(state.iterations() * kEntries);
        state.SetLabel("time per load of 1,500 entries");
    }
    // The root goes back first, so that the reload replaces the benchmark's entries with the
    // program's own table.
    path_setruvroot(old_root);
    objdata_init();
    std::error_code ec;
    fs::remove_all(templ, ec);
}
BENCHMARK(BM_ObjdataInit1500Entries)->Unit(benchmark::kMillisecond);

}  // namespace
