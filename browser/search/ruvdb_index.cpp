// The file index: one database file in the cache folder (a damaged one is set aside and
// built again), kept current by the path layer's notices of folders and files, which a
// worker of its own reads into the database, each folder in one transaction. The
// listener tells its clients "update" on the main thread once the worker has nothing
// left to do. The start-up only takes the notices: the database, its engine and the
// worker cost a program that never looks at the index almost three megabytes, so they
// are made when the index is first asked for, and the worker then reads what the
// notices queued, as it would have since the start.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "browser/db/sql_literal.h"
#include "browser/search/ruvdb_internal.h"
#include "browser/search/ruvdb_worker.h"
#include "ruv/class.h"
#include "ruv/db.h"
#include "ruv/defer.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/ruvdb.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/sysservices.h"
#include "ruv/systhread.h"

namespace {

using ruv_db::sql_literal;

// The index file's name in the cache folder.
constexpr const char *kFileName = "ruvfiles.db";
// Rows of an older layout are not read: the index is built again.
constexpr const char *kLayout = "1";

struct Job {
    enum Kind { readfolder, dropfolder, readfile } kind;
    std::string folder;  // native
    std::string name;    // the file of a file job
};

struct Index {
    // Set by ruvdb_new: notices are queued, and the first ask opens the database.
    std::atomic<bool> wanted{false};
    std::atomic<bool> opened{false};  // the database was opened (or could not be)
    std::mutex opening;
    std::string file;  // the index file, named when the index was wanted

    t_database *db = nullptr;      // the one given to everyone
    t_database *writer = nullptr;  // the worker's own connection to the same file
    object *listener = nullptr;
    std::unordered_map<short, std::string> folders;  // path id -> native folder (under the lock)
    long objectclasses = -1;                         // box classes the object rows were made of

    std::mutex lock;  // the queue and the counts
    std::condition_variable wake, idle;
    std::deque<Job> jobs;
    bool stop = false;
    bool busy = false;
    long total = 0, done = 0;        // jobs of the current batch
    std::atomic<bool> built{false};  // 'builddate' is set
    std::thread worker;

    std::atomic<long> progress{-1};
    std::atomic<long> state{-1};
};

Index g;
ruvclass *g_listener_class = nullptr;

t_database *open_index();

std::string now_text()
{
    return ruv_index::date_text(static_cast<long long>(std::time(nullptr)));
}

// ---- the listener ----------------------------------------------------------------

// Registered, with a store of its own, so that clients can attach to it.
struct Listener {
    object ob;
    void *obex;
};

void make_listener_class()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ruvclass *c = class_new("ruvdb_listener", nullptr, nullptr, sizeof(Listener), nullptr, 0);
        if (!c) return;
        class_obexoffset_set(c, offsetof(Listener, obex));
        class_register(gensym("nobox"), c);
        g_listener_class = c;
    });
}

void tell_update(void *, symbol *, long, atom *)
{
    if (g.listener) object_notify(g.listener, gensym("update"), nullptr);
}

// ---- the worker ------------------------------------------------------------------

void run(const Job &job)
{
    const std::string path = ruv_index::index_path(job.folder);
    switch (job.kind) {
        case Job::readfolder:
            ruv_index::replace_rows(g.writer, path, "", ruv_index::read_folder(job.folder), now_text());
            db_query_direct(
                g.writer, nullptr,
                ("INSERT OR IGNORE INTO _paths (_fullpath) VALUES (" + sql_literal(job.folder) + ")")
                    .c_str());
            break;
        case Job::dropfolder:
            ruv_index::remove_rows(g.writer, path, "");
            db_query_direct(g.writer, nullptr,
                            ("DELETE FROM _paths WHERE _fullpath = " + sql_literal(job.folder)).c_str());
            break;
        case Job::readfile: {
            auto row = ruv_index::read_file(job.folder, job.name);
            if (row)
                ruv_index::replace_rows(g.writer, path, job.name, {*row}, now_text());
            else
                ruv_index::remove_rows(g.writer, path, job.name);
            break;
        }
    }
}

// The first batch after the index was made is its first full reading: its end is the
// build date that files added later are told apart by.
void record_builddate(t_database *db)
{
    if (g.built.exchange(true)) return;
    db_query_direct(db, nullptr,
                    ("INSERT OR REPLACE INTO _environment (_key, _value) VALUES ('builddate', " +
                     sql_literal(now_text()) + ")")
                        .c_str());
}

void finish_batch()
{
    record_builddate(g.writer);
    g.state.store(1);
    defer_low(g.listener, reinterpret_cast<method>(tell_update), nullptr, 0, nullptr);
}

void work()
{
    std::unique_lock guard(g.lock);
    for (;;) {
        g.wake.wait(guard, [] { return g.stop || !g.jobs.empty(); });
        if (g.stop) break;
        Job job = std::move(g.jobs.front());
        g.jobs.pop_front();
        g.busy = true;
        guard.unlock();
        run(job);
        guard.lock();
        g.done++;
        g.progress.store(g.total > 0 ? g.done * 100 / g.total : 100);
        if (g.jobs.empty()) {
            guard.unlock();
            finish_batch();
            guard.lock();
            g.total = g.done = 0;
            g.progress.store(-1);
            g.busy = false;
            g.idle.notify_all();
        }
    }
    g.busy = false;
    g.idle.notify_all();
}

void enqueue(Job job)
{
    {
        std::lock_guard guard(g.lock);
        if (g.jobs.empty() && !g.busy) g.total = g.done = 0;
        g.jobs.push_back(std::move(job));
        g.total++;
        g.progress.store(g.done * 100 / g.total);
    }
    g.wake.notify_one();
}

// ---- the path layer's notices ------------------------------------------------------

long hook_addfolder(short path)
{
    return ruvdb_addfolder(path);
}
void hook_removefolder(short path)
{
    ruvdb_removefolder(path);
}
long hook_addfile(const char *full)
{
    return ruvdb_addfile(full);
}
long hook_removefile(const char *full)
{
    return ruvdb_removefile(full);
}
const path_indexhooks g_hooks = {hook_addfolder, hook_removefolder, hook_addfile, hook_removefile,
                                 ruvdb_config};

bool split(const char *full, std::string &folder, std::string &name)
{
    if (!full || full[0] != '/') return false;
    const std::string text = full;
    const size_t cut = text.find_last_of('/');
    folder = cut == 0 ? "/" : text.substr(0, cut);
    name = text.substr(cut + 1);
    return !name.empty();
}

// ---- the file ------------------------------------------------------------------------

// Makes the file private to the user when it is new.
bool make_file(const std::string &file)
{
    const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    close(fd);
    return true;
}

bool layout_is_current(t_database *db)
{
    t_db_result *r = nullptr;
    bool current = false;
    if (db_query_silent(db, &r, "SELECT _value FROM _environment WHERE _key = 'layout'") == 0) {
        const char *v = db_result_string(r, 0, 0);
        current = v && std::string(v) == kLayout;
    }
    if (r) object_free(r);
    return current;
}

// Opens the file with its tables; false when it is no database or they cannot be made.
bool open_file(const std::string &file)
{
    if (!make_file(file) || db_open(gensym("ruvdb"), file.c_str(), &g.db) != 0) return false;
    if (db_query_silent(g.db, nullptr, "PRAGMA quick_check") != 0 || ruv_index::create_tables(g.db) != 0) {
        db_close(&g.db);
        return false;
    }
    if (!layout_is_current(g.db)) {
        db_query_direct(g.db, nullptr, "DELETE FROM _things");
        db_query_direct(g.db, nullptr, "DELETE FROM _paths");
        db_query_direct(g.db, nullptr, "DELETE FROM _environment");
        db_query_direct(
            g.db, nullptr,
            (std::string("INSERT INTO _environment (_key, _value) VALUES ('layout', '") + kLayout + "')")
                .c_str());
    }
    return true;
}

void set_aside(const std::string &file)
{
    const std::string aside = file + ".damaged";
    std::remove(aside.c_str());
    std::rename(file.c_str(), aside.c_str());
    std::remove((file + "-wal").c_str());
    std::remove((file + "-shm").c_str());
    error("file database: %s could not be read; set aside as %s and built again", file.c_str(),
          aside.c_str());
}

void free_at_quit(void *)
{
    ruvdb_free();
}

}  // namespace

// ---- the front end -------------------------------------------------------------------

namespace ruv_index {

void refresh_object_rows()
{
    if (!g.db || !systhread_ismainthread()) return;
    long count = 0;
    symbol **names = nullptr;
    if (class_namespace_getclassnames(gensym("box"), &count, &names) != RUV_ERR_NONE) return;
    if (count != g.objectclasses) {
        const std::string now = now_text();
        db_transaction_start(g.db);
        db_query_direct(g.db, nullptr, "DELETE FROM _things WHERE _kind = 'object' AND _package = 'Ruv'");
        // A class has no tags here, and says so with empty text: a NULL would make every
        // condition on the tags unknown, and the Objects browser's operator filter would
        // then drop each of these rows.
        for (long i = 0; i < count; i++)
            db_query_direct(
                g.db, nullptr,
                ("INSERT INTO _things (_kind, _name, _package, _tags, _status, _added) VALUES ('object', " +
                 sql_literal(names[i]->name) + ", 'Ruv', '', '', " + sql_literal(now) + ")")
                    .c_str());
        db_transaction_end(g.db);
        g.objectclasses = count;
    }
    if (names) sysmem_freeptr(names);
}

}  // namespace ruv_index

void ruvdb_waitforindex(void)
{
    open_index();
    std::unique_lock guard(g.lock);
    g.idle.wait(guard, [] { return g.stop || (g.jobs.empty() && !g.busy); });
}

void ruvdb_new(void)
{
    if (g.wanted.load()) return;
    symbol *path = ruvdb_getpath();
    if (!path->name[0]) {
        error("file database: there is no cache folder to keep the index in");
        return;
    }
    g.file = path->name;
    {
        std::lock_guard guard(g.lock);
        g.stop = false;
    }
    // Clients attach to the listener before anything asks the index a question.
    make_listener_class();
    g.listener = g_listener_class ? static_cast<object *>(object_alloc(g_listener_class)) : nullptr;
    if (g.listener) object_register(gensym("nobox"), symbol_unique(), g.listener);
    g.wanted.store(true);
    quittask_install(free_at_quit, nullptr);
    // The folders already on the search path join at once: their readings wait in the
    // queue for the worker.
    path_setindexhooks(&g_hooks);
}

namespace {

void refresh_later(void *, symbol *, long, atom *)
{
    ruv_index::refresh_object_rows();
}

void free_listener()
{
    if (!g.listener) return;
    object_notify(g.listener, gensym("free"), nullptr);
    object_unregister(g.listener);
    object_free(g.listener);
    g.listener = nullptr;
}

// Gives up an index whose file cannot be had: no notices are taken any longer, and
// the listener goes as it would have had the index not been made.
void give_up()
{
    free_listener();
    quittask_remove(free_at_quit);
    path_setindexhooks(nullptr);
    std::lock_guard guard(g.lock);
    g.jobs.clear();
    g.folders.clear();
    g.total = g.done = 0;
    g.progress.store(-1);
    g.wanted.store(false);
}

// Under the opening lock.
void open_now()
{
    const std::string &file = g.file;
    db_init();
    if (!open_file(file)) {
        set_aside(file);
        if (!open_file(file)) {
            error("file database: cannot make %s", file.c_str());
            give_up();
            return;
        }
    }
    if (db_open(gensym("ruvdb"), file.c_str(), &g.writer) != 0) {
        error("file database: cannot open %s a second time", file.c_str());
        db_close(&g.db);
        give_up();
        return;
    }
    t_db_result *r = nullptr;
    db_query_direct(g.db, &r, "SELECT _value FROM _environment WHERE _key = 'builddate'");
    g.built.store(db_result_numrecords(r) > 0);
    if (r) object_free(r);
    g.state.store(g.built ? 1 : 0);
    g.objectclasses = -1;
    // The class names are read on the main thread, as the searches that use them are.
    if (systhread_ismainthread())
        ruv_index::refresh_object_rows();
    else
        defer_low(g.listener, reinterpret_cast<method>(refresh_later), nullptr, 0, nullptr);
    // An empty search path makes no batch: its reading is done as it starts.
    bool none = false;
    {
        std::lock_guard guard(g.lock);
        none = g.jobs.empty() && !g.busy;
    }
    if (none) {
        record_builddate(g.db);
        g.state.store(1);
    }
    g.worker = std::thread(work);
}

// The database, opened on the first ask once the index is wanted; null when it is not
// wanted or its file cannot be had.
t_database *open_index()
{
    if (g.opened.load(std::memory_order_acquire)) return g.db;
    std::lock_guard guard(g.opening);
    if (!g.opened.load(std::memory_order_relaxed) && g.wanted.load()) {
        open_now();
        if (g.db) g.opened.store(true, std::memory_order_release);
    }
    return g.db;
}

}  // namespace

void ruvdb_free(void)
{
    std::lock_guard opening(g.opening);
    if (!g.wanted.load()) return;
    quittask_remove(free_at_quit);
    path_setindexhooks(nullptr);
    {
        std::lock_guard guard(g.lock);
        g.stop = true;
        g.jobs.clear();
    }
    g.wake.notify_all();
    if (g.worker.joinable()) g.worker.join();
    free_listener();
    if (g.writer) db_close(&g.writer);
    if (g.db) db_close(&g.db);
    g.wanted.store(false);
    g.opened.store(false);
    std::lock_guard guard(g.lock);
    g.folders.clear();
    g.total = g.done = 0;
    g.busy = false;
    g.progress.store(-1);
    g.state.store(-1);
}

t_database *ruvdb_getdb(void)
{
    return open_index();
}

symbol *ruvdb_getpath(void)
{
    char folder[MAX_PATH_CHARS];
    const short cache = ruvcache_getpath();
    if (!cache || path_topathname(cache, "", folder) != 0) return gensym("");
    std::string file = folder;
    if (file.empty() || file.back() != '/') file += '/';
    file += kFileName;
    return gensym(file.c_str());
}

object *ruvdb_getlistener(void)
{
    return g.listener;
}

long ruvdb_getprogress(void)
{
    return open_index() ? g.progress.load() : -1;
}

long ruvdb_getstate(void)
{
    open_index();
    return g.state.load();
}

long ruvdb_addfolder(short path)
{
    if (!g.wanted.load()) return -1;
    char folder[MAX_PATH_CHARS];
    if (path_topathname(path, "", folder) != 0 || !folder[0]) return -1;
    std::string native = folder;
    if (native.size() > 1 && native.back() == '/') native.pop_back();
    {
        std::lock_guard guard(g.lock);
        g.folders[path] = native;
    }
    enqueue({Job::readfolder, native, ""});
    return 0;
}

void ruvdb_removefolder(short path)
{
    if (!g.wanted.load()) return;
    std::string native;
    {
        std::lock_guard guard(g.lock);
        auto known = g.folders.find(path);
        if (known != g.folders.end()) {
            native = known->second;
            g.folders.erase(known);
        }
    }
    if (native.empty()) {
        char folder[MAX_PATH_CHARS];
        if (path_topathname(path, "", folder) != 0 || !folder[0]) return;
        native = folder;
        if (native.size() > 1 && native.back() == '/') native.pop_back();
    }
    enqueue({Job::dropfolder, native, ""});
}

long ruvdb_addfile(const char *fullpath)
{
    std::string folder, name;
    if (!g.wanted.load() || !split(fullpath, folder, name)) return -1;
    enqueue({Job::readfile, folder, name});
    return 0;
}

long ruv_index::read_file_now(const char *fullpath)
{
    std::string folder, name;
    if (!open_index() || !split(fullpath, folder, name)) return -1;
    auto row = ruv_index::read_file(folder, name);
    if (!row) return -1;
    if (ruv_index::replace_rows(g.db, ruv_index::index_path(folder), name, {*row}, now_text()) != 0)
        return -1;
    defer_low(g.listener, reinterpret_cast<method>(tell_update), nullptr, 0, nullptr);
    return 0;
}

// At once, so that the answer says whether the index held the file.
long ruvdb_removefile(const char *fullpath)
{
    std::string folder, name;
    if (!open_index() || !split(fullpath, folder, name)) return -1;
    const std::string path = ruv_index::index_path(folder);
    t_db_result *r = nullptr;
    db_query_direct(g.db, &r,
                    ("SELECT count(*) FROM _things WHERE _path = " + sql_literal(path) +
                     " AND _filename = " + sql_literal(name) + " AND _kind IS NOT 'object'")
                        .c_str());
    const long held = db_result_long(r, 0, 0);
    if (r) object_free(r);
    if (held == 0 || ruv_index::remove_rows(g.db, path, name) != 0) return -1;
    defer_low(g.listener, reinterpret_cast<method>(tell_update), nullptr, 0, nullptr);
    return 0;
}
