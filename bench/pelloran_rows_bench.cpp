// A page's "object_list" of 10,000 rows of the file database (about 1 MB of JSON), from
// the request to the reply's last byte, against the same query run by sqlite3_exec and
// its rows written with the kernel's JSON writer (budget: at most 1.5 times as long).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "bench/support/pelloran_instance.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/attr.h"
#include "ruv/db.h"
#include "ruv/dictionary.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/ruvdb.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "websocket_client.h"

namespace {

using Clock = std::chrono::steady_clock;

// Times a page's request and reply over a WebSocket against the same query run and serialised in
// this process, and reports the quotient of the two. The rows and the server come from a setup
// step that runs once per process; the server's port and token attributes are then used to connect
// a page. That page must register as listener and see its pong before the timed loop begins. In
// the loop both ways run back to back on the same query text, and their times are summed apart and
// turned into means at the end.
constexpr long kRows = 10000;
constexpr double kBudget = 1.5;
// The column names chosen here become the JSON keys of the baseline's rows, and the filter matches
// the kind that the setup deletes and inserts.
const char *const kQuery =
    "SELECT _name, _filename, _path, _kind, _desc FROM _things WHERE _kind = 'benchrow'";

// The index with its 10,000 rows, and the documentation server of the backend.
object *documentation()
{
    // The static's initialiser runs on the first call only. Later calls get the same pointer, also
    // when it is null because the database did not open.
    static object *x = [] {
        ruvdb_new();
        t_database *db = ruvdb_getdb();
        if (!db) return static_cast<object *>(nullptr);
        // Rows of this kind left in the index go first, so a repeated run again ends with kRows of
        // them and not with a multiple.
        db_query_direct(db, nullptr, "DELETE FROM _things WHERE _kind = 'benchrow'");
        // One transaction spans all the inserts, which spares a commit per row. It must be closed
        // before the benchmark's second connection can see them.
        db_transaction_start(db);
        for (long i = 0; i < kRows; ++i) {
            const std::string n = std::to_string(i);
            // Row 41 becomes 'row41' and 'row41.rvpat' in folder Library/1, since 41 % 40 = 1. The
            // pieces spliced in are digits only, so they need no SQL quoting.
            const std::string sql =
                "INSERT INTO _things (_kind, _name, _filename, _path, _desc, _status) VALUES "
                "('benchrow', 'row" +
                n + "', 'row" + n + ".rvpat', '~/Documents/Ruv/Library/" + std::to_string(i % 40) +
                "', 'a patcher of the library, number " + n + "', '')";
            db_query_direct(db, nullptr, sql.c_str());
        }
        db_transaction_end(db);
        return pelloran_instance("##pelloran_docs##");
    }();
    return x;
}

struct Rows {
    atomarray *rows;
};

// sqlite3_exec calls this once per result row; returning anything but 0 would abort the query.
int add_row(void *context, int columns, char **values, char **names)
{
    dictionary *row = dictionary_new();
    // SQLite passes an SQL NULL as a null pointer, which is stored as an empty string.
    for (int c = 0; c < columns; ++c)
        dictionary_appendstring(row, gensym(names[c]), values[c] ? values[c] : "");
    atom a;
    atom_setobj(&a, row);
    atomarray_appendatom(static_cast<Rows *>(context)->rows, &a);
    return 0;
}

// The same reply made by hand: rows by sqlite3_exec, the envelope by the JSON writer.
size_t by_hand(sqlite3 *db)
{
    Rows rows{atomarray_new(0, nullptr)};
    // Only the writer and the envelope are freed below, so this flag ties the row dictionaries'
    // life to their array.
    atomarray_flags(rows.rows, ATOMARRAY_FLAG_FREECHILDREN);
    sqlite3_exec(db, kQuery, add_row, &rows, nullptr);
    dictionary *data = dictionary_new();
    dictionary_appendstring(data, gensym("id"), "b");
    dictionary_appendatomarray(data, gensym("sqlresult"), reinterpret_cast<object *>(rows.rows));
    dictionary *envelope = dictionary_new();
    dictionary_appendstring(envelope, gensym("id"), "object_list");
    dictionary_appenddictionary(envelope, gensym("data"), reinterpret_cast<object *>(data));
    jsonwriter *w = jsonwriter_new();
    jsonwriter_writedictionary(w, envelope);
    ruv_handle out = nullptr;
    jsonwriter_getoutput(w, &out);
    // Both levels of the handle are checked, and 0 bytes are reported without output. The string
    // copy counts in the baseline's time.
    const size_t bytes = out && *out ? std::string(*out).size() : 0;
    object_free(w);
    object_free(envelope);
    return bytes;
}

void BM_ObjectListOf10000Rows(benchmark::State &state)
{
    object *x = documentation();
    if (!x) {
        state.SkipWithError("the browser backend or the file database does not start");
        return;
    }
    const long port = static_cast<long>(object_attr_getlong(x, gensym("port")));
    const std::string token = object_attr_getsym(x, gensym("token"))->name;
    ruvtest::WebSocketClient page(port, "/?token=" + token);
    page.send_text("listener");
    // The ping (0x9) follows "listener" on the same connection, so its pong (0xA) shows that the
    // registration was read first.
    page.send_frame(0x9, "");
    if (page.read_frame().opcode != 0xA) {
        state.SkipWithError("no page gets in");
        return;
    }
    // A read-only connection of its own lets the baseline query the index file without the
    // kernel's database layer.
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(ruvdb_getpath()->name, &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        state.SkipWithError("the index file does not open");
        return;
    }
    double backend = 0, baseline = 0;
    size_t reply_bytes = 0, baseline_bytes = 0;
    for (auto _ : state) {
        const auto sent = Clock::now();
        page.send_text(std::string("object_list b ") + kQuery);
        reply_bytes = page.read_frame().payload.size();
        // This reading ends the reply's time and starts the baseline's, so no work falls between
        // the two.
        const auto read = Clock::now();
        baseline_bytes = by_hand(db);
        const auto made = Clock::now();
        backend += std::chrono::duration<double, std::milli>(read - sent).count();
        baseline += std::chrono::duration<double, std::milli>(made - read).count();
    }
    sqlite3_close(db);
    const double n = static_cast<double>(state.iterations());
    state.counters["backend_ms"] = backend / n;
    state.counters["exec_and_writer_ms"] = baseline / n;
    state.counters["ratio"] = baseline > 0 ? backend / baseline : 0;
    state.counters["reply_bytes"] = static_cast<double>(reply_bytes);
    state.counters["baseline_bytes"] = static_cast<double>(baseline_bytes);
    // The comparison is strict: sums of 300 ms and 200 ms give exactly 1.5 and pass.
    if (baseline > 0 && backend / baseline > kBudget)
        state.SkipWithError("over 1.5 times the bare query and writer");
}
// Real time is used because the thread mostly waits for the reply, which CPU time would not show.
// The framework's own figure covers both ways together; the counters split them.
BENCHMARK(BM_ObjectListOf10000Rows)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
