// Files and folders a page adds: the path system takes them on the main thread, and
// the backend then asks the file database every 100 ms, for at most about 4 s, until
// it holds them, before it tells the page how many it found. The server thread only
// makes the poll; putting it in place of a pending one, and everything after, is the
// main thread's, so a poll is never freed while it runs.
#include <cstring>
#include <string>

#include "bundles/pelloran/pelloran.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/db.h"
#include "ruv/defer.h"
#include "ruv/dictionary.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/qelem.h"
#include "ruv/ruvdb.h"
#include "ruv/sched.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/systime.h"

namespace pelloran {

struct Poll {
    t_pelloran *owner = nullptr;
    bool files = true;
    // Runs the poll step on the main thread; the clock sets it every 100 ms.
    qelem *step = nullptr;
    ruv_clock *clock = nullptr;
    atomarray *querypaths = nullptr;   // the database's form, quotes doubled
    atomarray *systempaths = nullptr;  // the kernel's form
    int64_t started = 0;
    std::string id;
    long expected = 0;
};

namespace {

constexpr double kPollMilliseconds = 100;
constexpr int64_t kPollSeconds = 3;
constexpr size_t kMaxFileNameBytes = 511;

void free_one(Poll *p)
{
    if (!p) return;
    if (p->clock) clock_free(p->clock);
    if (p->step) qelem_free(p->step);
    if (p->querypaths) object_free(p->querypaths);
    if (p->systempaths) object_free(p->systempaths);
    delete p;
}

[[maybe_unused]] const bool s_installed = (poll_free = free_one, true);

Poll *&slot(Poll *p)
{
    return p->files ? p->owner->filepoll : p->owner->folderpoll;
}

std::string doubled_quotes(const char *text)
{
    std::string out;
    for (const char *c = text; *c; ++c) out += *c == '\'' ? std::string("''") : std::string(1, *c);
    return out;
}

std::string database_form(const char *path)
{
    char out[MAX_PATH_CHARS] = {};
    path_nameconform(path, out, PATH_STYLE_KERNEL, PATH_TYPE_DATABASE);
    return out;
}

void append_text(atomarray *a, const std::string &text)
{
    atom t;
    atom_setobj(&t, string_new(text.c_str()));
    atomarray_appendatom(a, &t);
}

std::string query_text(const Poll &p)
{
    long count = 0;
    atom *paths = nullptr;
    if (atomarray_getatoms(p.querypaths, &count, &paths) != 0 || count == 0) return {};
    std::string sql = p.files ? "SELECT DISTINCT _id FROM _things WHERE _status = '' AND ("
                              : "SELECT DISTINCT _id FROM _paths WHERE ";
    for (long i = 0; i < count; ++i) {
        const char *path = string_getptr(static_cast<string *>(atom_getobj(paths + i)));
        if (i) sql += " OR ";
        if (!p.files) {
            sql += "(_fullpath = '" + database_form(path) + "')";
            continue;
        }
        const std::string form = database_form(path);
        const char separator = path_getseparator(form.c_str());
        const size_t cut = form.rfind(separator ? separator : '/');
        std::string folder = cut == std::string::npos ? std::string() : form.substr(0, cut);
        std::string file = cut == std::string::npos ? form : form.substr(cut + 1);
        if (file.size() > kMaxFileNameBytes) file.resize(kMaxFileNameBytes);
        sql += "(_filename = '" + file + "' AND _path = '" + folder + "')";
    }
    if (p.files) sql += ")";
    return sql;
}

long found_rows(const Poll &p)
{
    t_database *db = ruvdb_getdb();
    if (!db) {
        object_error(nullptr, "browser error: can't open the database.");
        return -1;
    }
    const std::string sql = query_text(p);
    if (sql.empty()) return 0;
    t_db_result *rows = nullptr;
    // The text goes in as an argument: a path's "%" is no format.
    if (db_query(db, &rows, "%s", sql.c_str()) != 0 || !rows) return 0;
    const long n = db_result_numrecords(rows);
    object_free(rows);
    return n;
}

// Main thread, each time the step's element runs.
void poll_step(Poll *p)
{
    const long found = p->expected != 0 ? found_rows(*p) : 0;
    if (found < p->expected && static_cast<int64_t>(systime_seconds()) - p->started <= kPollSeconds) {
        clock_fdelay(p->clock, kPollMilliseconds);
        return;
    }
    dictionary *d = dictionary_new();
    dictionary_appendstring(d, S("id"), p->id.c_str());
    dictionary_appendlong(d, S("result"), found);
    t_pelloran *x = p->owner;
    const char *name = p->files ? "files_added" : "folders_added";
    slot(p) = nullptr;
    free_one(p);
    push(x, name, d);
    object_free(d);
}

// The clock may tick off the main thread: it only queues the step.
void tick(Poll *p)
{
    qelem_set(p->step);
}

// Main thread: the poll takes its kind's place (the one it replaces says nothing),
// hands its paths to the path system and starts asking the database.
void registration(t_pelloran *, symbol *, long argc, atom *argv)
{
    auto *p = argc == 1 ? static_cast<Poll *>(atom_getobj(argv)) : nullptr;
    if (!p) return;
    Poll *&place = slot(p);
    free_one(place);
    place = p;
    p->expected = p->files ? path_addfiles(p->systempaths) : path_addfolders(p->systempaths);
    p->step = qelem_new(p, reinterpret_cast<method>(poll_step));
    // The poll is no kernel object: the clock runs on its instance's scheduler.
    p->clock = clock_new_withscheduler(p, reinterpret_cast<method>(tick), scheduler_fromobject(p->owner));
    if (!p->step || !p->clock) {
        place = nullptr;
        free_one(p);
        return;
    }
    qelem_set(p->step);
}

bool added(Request &r, bool files)
{
    const RequestId rid = parse_request_id(r.payload);
    Json json = parse_json(rid.remainder.c_str());
    if (!json.reader) return false;
    if (!json.value || !is_class(json.value, "atomarray")) {
        if (json.value) object_free(json.value);
        return false;
    }
    auto *p = new Poll;
    p->owner = r.instance;
    p->files = files;
    p->id = rid.id;
    p->started = static_cast<int64_t>(systime_seconds());
    p->querypaths = atomarray_new(0, nullptr);
    p->systempaths = atomarray_new(0, nullptr);
    atomarray_flags(p->querypaths, ATOMARRAY_FLAG_FREECHILDREN);
    atomarray_flags(p->systempaths, ATOMARRAY_FLAG_FREECHILDREN);
    long count = 0;
    atom *items = nullptr;
    atomarray_getatoms(reinterpret_cast<atomarray *>(json.value), &count, &items);
    for (long i = 0; i < count; ++i) {
        if (atom_gettype(items + i) != atomtype_obj ||
            !is_class(static_cast<object *>(atom_getobj(items + i)), "string"))
            continue;
        const char *text = string_getptr(static_cast<string *>(atom_getobj(items + i)));
        append_text(p->querypaths, doubled_quotes(database_form(text).c_str()));
        char canonical[MAX_PATH_CHARS] = {};
        path_nameconform(text, canonical, PATH_STYLE_KERNEL, PATH_TYPE_ABSOLUTE);
        append_text(p->systempaths, canonical);
    }
    object_free(json.value);
    atom a;
    atom_setobj(&a, p);
    if (!defer_low(r.instance, M(registration), S(files ? "file" : "folder"), 1, &a)) free_one(p);
    return false;
}

bool files_added(Request &r)
{
    return added(r, true);
}

bool folders_added(Request &r)
{
    return added(r, false);
}

}  // namespace

PELLORAN_SELECTOR("files_added", files_added);
PELLORAN_SELECTOR("folders_added", folders_added);

}  // namespace pelloran
