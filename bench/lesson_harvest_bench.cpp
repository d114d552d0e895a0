// Benchmark of the lesson catalogue: one harvest of 200 lessons (five steps and two
// topics each, no cover images) spread over 20 packages, as enabling a package with
// lessons runs it. The goal is under 300 ms a harvest.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ruv/dictionary.h"
#include "ruv/lesson.h"
#include "ruv/packages.h"
#include "ruv/patcher.h"
#include "ruv/path.h"

namespace fs = std::filesystem;

namespace {

// With ten lessons in each package the harvest covers 20 * 10 = 200 lessons, the figure that both
// the count check and the items rate rely on.
constexpr int kPackages = 20;
constexpr int kLessonsEach = 10;

// For p = 3 and i = 4 this gives the title "Lesson 3.4", the id "bench3_4" and the topics "audio",
// which every lesson shares, and "topic3", which only its package has. A comma goes before each
// step but the first, so the array stays valid JSON.
std::string lesson_text(int p, int i)
{
    std::string steps;
    for (int s = 0; s < 5; ++s)
        steps += std::string(s ? ", " : "") + R"({"start": ")" + std::to_string(s) +
                 R"(:00:00", "description": "Step )" + std::to_string(s) + R"(", "comment": "Try it"})";
    return R"({"metadata": {"title": "Lesson )" + std::to_string(p) + "." + std::to_string(i) +
           R"(", "level": "intermediate", "sequence": )" + std::to_string(i) +
           R"(, "topics": ["audio", "topic)" + std::to_string(p) + R"("], "id": "bench)" + std::to_string(p) +
           "_" + std::to_string(i) + R"(", "estimated_time": 10}, "files": {"movie": "m.mov"}, "steps": [)" +
           steps + "]}";
}

struct Packages {
    fs::path root;

    Packages()
    {
        char out[MAX_PATH_CHARS] = "";
        path_standardfolder(PATH_FOLDER_RESOURCES, out);
        root = fs::path(out) / "packages";
        for (int p = 0; p < kPackages; ++p)
            for (int i = 0; i < kLessonsEach; ++i) {
                const fs::path file = root / ("BenchLessons" + std::to_string(p)) / "lessons" /
                                      ("lesson" + std::to_string(i) + ".ruvlesson");
                fs::create_directories(file.parent_path());
                std::ofstream(file) << lesson_text(p, i);
            }
        // The lesson files are already on disk here, so the path build that ends this sequence
        // runs over folders that exist.
        packages_startup();
        jpatcher_api_init();
        packages_path_build();
    }

    // Runs at program exit, since the one instance is a function static. The path is built again
    // after the folders are gone, so it is not left as it was with them. The error_code overload
    // keeps a failed removal from throwing out of a destructor.
    ~Packages()
    {
        lessonbrowserglobal_cleanup();
        std::error_code ec;
        for (int p = 0; p < kPackages; ++p) fs::remove_all(root / ("BenchLessons" + std::to_string(p)), ec);
        packages_path_build();
    }
};

void BM_HarvestLessons(benchmark::State &state)
{
    // Built on the first call, before the timed loop, and kept when the library calls the function
    // again with more iterations.
    static Packages packages;
    for (auto _ : state) lessonbrowserglobal_harvest();
    // Tests for fewer than 200 rather than for an exact count, so lessons from other packages do
    // not fail the run.
    if (lessonbrowser_lessoncount() < kPackages * kLessonsEach) state.SkipWithError("lessons missing");
    state.SetItemsProcessed(state.iterations() * kPackages * kLessonsEach);
}
BENCHMARK(BM_HarvestLessons)->Unit(benchmark::kMillisecond);

}  // namespace
