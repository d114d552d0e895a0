// Benchmarks of rebuilding the package table: 50 user packages with 21 content
// folders each (the standard ones and "snippets"), each with an information file,
// beside a bare walk of the same folders with std::filesystem and the kernel's JSON
// reader on the 50 information files, the floor any rebuild stands on.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ruv/atom.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/packages.h"
#include "ruv/path.h"
#include "ruv/symbol.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPackages = 50;

// The packages are made once per program, in the user package folder of the
// benchmark's private home, and removed at its end.
struct Tree {
    fs::path root;

    Tree()
    {
        char folder[MAX_PATH_CHARS] = "";
        if (path_standardfolder(PATH_FOLDER_USERPRODUCT, folder) != 0) return;
        root = fs::path(folder) / "Packages";
        for (int p = 0; p < kPackages; ++p) {
            const fs::path package = root / ("package" + std::to_string(p));
            fs::create_directories(package / "snippets");
            for (const char **sub = packages_getsearchpaths(); *sub; ++sub)
                fs::create_directories(package / *sub);
            std::ofstream(package / "package-info.json")
                << R"({"name": "package)" << p << R"(", "version": "1.2.3", "author": "bench",)"
                << R"( "os": {"macintosh": {"platform": ["x64", "aarch64"], "min_version": "none"}}})";
        }
    }

    ~Tree()
    {
        std::error_code ec;
        fs::remove_all(root, ec);
        packages_path_build();
    }
};

Tree &tree()
{
    static Tree t;
    return t;
}

void BM_PackagesRebuild(benchmark::State &state)
{
    tree();
    packages_path_build();
    for (auto _ : state) packages_path_build();
    if (!packages_getpackagepath(gensym("package49"))) state.SkipWithError("the packages were not found");
    state.SetItemsProcessed(state.iterations() * kPackages);
    state.SetLabel("per rebuild of 50 packages");
}

void BM_FilesystemWalkAndJsonReads(benchmark::State &state)
{
    const Tree &t = tree();
    long folders = 0;
    for (auto _ : state) {
        std::error_code ec;
        for (const auto &package : fs::directory_iterator(t.root, ec)) {
            if (!package.is_directory(ec)) continue;
            for (const auto &content : fs::directory_iterator(package.path(), ec)) {
                if (!content.is_directory(ec)) continue;
                ++folders;
                for (const auto &inside : fs::directory_iterator(content.path(), ec))
                    benchmark::DoNotOptimize(inside);
            }
            std::ifstream in(package.path() / "package-info.json", std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            jsonreader *reader = jsonreader_new();
            atom result{};
            if (jsonreader_parse_len(reader, text.c_str(), (long)text.size(), &result) == 0 &&
                result.value.v_obj)
                object_free(result.value.v_obj);
            object_free(reader);
        }
    }
    if (folders != (long)state.iterations() * kPackages * 21) state.SkipWithError("the tree is not as made");
    state.SetItemsProcessed(state.iterations() * kPackages);
    state.SetLabel("per walk of 50 packages");
}

BENCHMARK(BM_PackagesRebuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilesystemWalkAndJsonReads)->Unit(benchmark::kMillisecond);

}  // namespace
