// Speed of saving the activity calendar: one change to a calendar of 10,000 events (500
// days of 20 files each), which writes the whole calendar file again, beside the
// kernel's dictionary writer on the same dictionary, read back from that file. The
// save should stay within 1.2 times the plain write. The time per iteration is one save.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ruv/calendar.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/prefs.h"
#include "ruv/recentfiles.h"
#include "ruv/symbol.h"

namespace fs = std::filesystem;

namespace {

constexpr int kDays = 500;
constexpr int kFiles = 20;

fs::path prefs_folder()
{
    short path = 0;
    char full[MAX_PATH_CHARS] = "";
    if (preferences_path("", 1, &path) != 0) return {};
    path_toabsolutesystempath(path, "", full);
    return full;
}

// The files the events name (they must exist for an event to be recorded) and a
// calendar file of 10,000 events that the calendar reads when first asked for.
struct Calendar {
    fs::path files;

    Calendar()
    {
        files = fs::temp_directory_path() / "calendar_save_bench";
        fs::create_directories(files);
        for (int f = 0; f < kFiles; ++f)
            std::ofstream(files / ("doc" + std::to_string(f) + ".ruvpat")) << "{}";
        std::ofstream out(prefs_folder() / CALENDAR_FILENAME);
        out << "{";
        for (int d = 0; d < kDays; ++d) {
            char key[32];
            std::snprintf(key, sizeof key, "%d-%02d-%02d", 2010 + d / 336, 1 + (d / 28) % 12, 1 + d % 28);
            out << (d ? "," : "") << "\"" << key << "\": [";
            for (int f = 0; f < kFiles; ++f)
                out << (f ? "," : "") << R"({"timestring": ")" << 1262304000 + d * 86400 + f
                    << R"(", "pathname": ")" << (files / ("doc" + std::to_string(f) + ".ruvpat")).string()
                    << R"(", "name": "Document )" << f << R"(", "kind": "document", "type": "patcher"})";
            out << "]";
        }
        out << "}";
        out.close();
        recent_init();
        calendar_shutdown();
        calendar_get();
    }
    ~Calendar()
    {
        calendar_shutdown();
        fs::remove(prefs_folder() / CALENDAR_FILENAME);
        fs::remove(prefs_folder() / "calendar_save_bench.json");
        fs::remove_all(files);
    }
};

Calendar &calendar()
{
    static Calendar c;
    return c;
}

void BM_CalendarSaveAfterOneChange(benchmark::State &state)
{
    Calendar &c = calendar();
    int f = 0;
    for (auto _ : state) {
        const fs::path file = c.files / ("doc" + std::to_string(f++ % kFiles) + ".ruvpat");
        if (calendar_addevent(file.c_str(), "Document", gensym("patcher"), gensym("document")) != 0) {
            state.SkipWithError("the event was not recorded");
            return;
        }
    }
    state.counters["events"] = kDays * kFiles;
}

void BM_DictionaryWriteOfTheSameCalendar(benchmark::State &state)
{
    calendar();
    short path = 0;
    if (preferences_path("", 1, &path) != 0) {
        state.SkipWithError("no preferences folder");
        return;
    }
    dictionary *d = nullptr;
    if (dictionary_read(CALENDAR_FILENAME, path, &d) != 0 || !d) {
        state.SkipWithError("the calendar file was not read");
        return;
    }
    for (auto _ : state) dictionary_write(d, "calendar_save_bench.json", path);
    object_free(d);
}

BENCHMARK(BM_CalendarSaveAfterOneChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DictionaryWriteOfTheSameCalendar)->Unit(benchmark::kMillisecond);

}  // namespace
