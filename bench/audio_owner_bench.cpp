// The audio category owner's search over 50,000 sound files of the file index with a
// duration range (about a third of the files within it): the whole run through the
// browser model (the owner's SELECT, its filter per row against the durations it read
// once, and one result entry per kept row) against the same SELECT through sqlite3
// with a look-up of the duration and one dictionary per kept row. Then ten searches in
// a burst, which the model runs once. Reported in milliseconds per run.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>
#include <unordered_map>

#include "browser/search/ruvdb_worker.h"
#include "ruv/atom.h"
#include "ruv/categoryowner.h"
#include "ruv/class.h"
#include "ruv/db.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/qelem.h"
#include "ruv/registry.h"
#include "ruv/ruvdb.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"

namespace {

constexpr long kRows = 50000;
constexpr double kMin = 600, kMax = 8500;  // the slider's initial range

symbol *S(const char *s)
{
    return gensym(s);
}

// The durations spread over 0 to 20 s, so that a third of the files lie in the range.
double duration_of(long i)
{
    return static_cast<double>((i * 7919) % 20000);
}

// The index filled once with the audio rows, and the owner's cache read from it.
bool fixture()
{
    static const bool ready = [] {
        browsercategories_initclass();
        ruvdb_new();
        ruvdb_waitforindex();
        t_database *db = ruvdb_getdb();
        if (!db) return false;
        db_query_direct(db, nullptr, "DELETE FROM _things WHERE _kind IS 'audiofile'");
        db_transaction_start(db);
        for (long i = 0; i < kRows; ++i) {
            const std::string n = std::to_string(i);
            const std::string sql =
                "INSERT INTO _things (_kind, _type, _filename, _path, _name, _meta, _status) VALUES "
                "('audiofile', "
                "'WAVE', 'sound" +
                n + ".wav', '~/Music/" + std::to_string(i % 50) + "', 'sound " + n +
                "', '{\"duration\": " + std::to_string(duration_of(i)) +
                ", \"format\": \"WAVE\", \"channels\": " + std::to_string(1 + i % 2) + "}', '')";
            db_query_direct(db, nullptr, sql.c_str());
        }
        db_transaction_end(db);
        object_method(browsermodel_get(), S("basequery"), S("browser_audio"), S("box"));
        return true;
    }();
    return ready;
}

struct Counter {
    object ob;
    long notices;
    long rows;
};

void counter_notify(Counter *x, symbol *, symbol *message, object *, void *data)
{
    if (message != S("results")) return;
    ++x->notices;
    long ac = 0;
    atom *av = nullptr;
    dictionary_getatoms(static_cast<dictionary *>(data), S("results"), &ac, &av);
    x->rows = ac;
}

Counter *new_counter()
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("audioownerbench_counter", nullptr, nullptr, sizeof(Counter), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(counter_notify), "notify", atomtype_cant, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    auto *x = static_cast<Counter *>(object_alloc(c));
    x->notices = x->rows = 0;
    object_attach_byptr(x, browsermodel_get());
    return x;
}

dictionary *query()
{
    dictionary *q = dictionary_new();
    dictionary_appendsym(q, S("text"), S(""));
    dictionary_appendsym(q, S("category"), S("browser_audio"));
    dictionary_appendsym(q, S("classnamespace"), S("box"));
    dictionary *extra = dictionary_new();
    dictionary_appendfloat(extra, S("minduration"), kMin);
    dictionary_appendfloat(extra, S("maxduration"), kMax);
    dictionary_appenddictionary(q, S("extra"), reinterpret_cast<object *>(extra));
    return q;
}

// Lets the model's clock fire (in logical time) and runs what it queued.
void run_model()
{
    double t = 0;
    clock_getftime(&t);
    t += 20;
    sched_takepoll(1, &t);
    for (int i = 0; i < 100 && sched_queuecount() > 0; ++i) sched_dequeue();
}

void finish(benchmark::State &state, Counter *counter, long queries_per_run)
{
    state.counters["rows_kept"] = static_cast<double>(counter->rows);
    state.counters["runs_per_burst"] =
        static_cast<double>(counter->notices) / static_cast<double>(state.iterations());
    state.counters["queries_per_burst"] = static_cast<double>(queries_per_run);
    object_detach_byptr(counter, browsermodel_get());
    object_free(counter);
}

// Each run sends the search `queries` times in a burst, then lets the model run: ten
// searches within a few milliseconds cost one run, with the last.
void BM_AudioOwnerQueryRun(benchmark::State &state, int queries)
{
    if (!fixture()) {
        state.SkipWithError("no file index");
        return;
    }
    Counter *counter = new_counter();
    dictionary *q = query();
    for (auto _ : state) {
        for (int i = 0; i < queries; ++i) object_method(browsermodel_get(), S("query"), q);
        run_model();
    }
    object_free(q);
    finish(state, counter, queries);
}
BENCHMARK_CAPTURE(BM_AudioOwnerQueryRun, one_query, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AudioOwnerQueryRun, ten_queries_in_a_burst, 10)->Unit(benchmark::kMillisecond);

void BM_SameSelectThroughSqlitePlusDictionaries(benchmark::State &state)
{
    if (!fixture()) {
        state.SkipWithError("no file index");
        return;
    }
    char *owner_sql = nullptr;
    dictionary *extra = dictionary_new();
    object *owner = categoryowner_lookup(S("browser_audio"), S("box"), nullptr);
    object_method(owner, S("query"), S(""), extra, &owner_sql);
    object_free(extra);
    const std::string sql = owner_sql ? owner_sql : "";
    // What the owner keeps from its base query: the duration of every file.
    std::unordered_map<std::string, double> durations;
    for (long i = 0; i < kRows; ++i) durations["sound" + std::to_string(i) + ".wav"] = duration_of(i);

    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(ruvdb_getpath()->name, &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        state.SkipWithError("cannot open the index file");
        return;
    }
    long kept = 0;
    for (auto _ : state) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
        kept = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            const auto *filename = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
            const auto *name = reinterpret_cast<const char *>(sqlite3_column_text(st, 1));
            const auto found = durations.find(filename ? filename : "");
            if (found == durations.end() || found->second < kMin || found->second >= kMax) continue;
            dictionary *entry = dictionary_new();
            dictionary_appendsym(entry, S("filename"), S(filename));
            dictionary_appendsym(entry, S("kind"), S("audiofile"));
            dictionary_appendsym(entry, S("displayname"), S(name ? name : ""));
            object_free(entry);
            ++kept;
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    state.counters["rows_kept"] = static_cast<double>(kept);
}
BENCHMARK(BM_SameSelectThroughSqlitePlusDictionaries)->Unit(benchmark::kMillisecond);

}  // namespace
