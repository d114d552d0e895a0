// The "sqlite_result" class ("nobox"): the rows a statement gave, as texts, read by
// record and field or one record after the other.
#include <cstring>
#include <new>

#include "platform/sqlite/sqlite_internal.h"
#include "ruv/class.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

namespace ruv_sqlite {

namespace {

// Set once by result_initclass and read without a lock by result_new, so the class must be
// registered before the first result is made; sqlite_initclass does this ahead of the other two
// classes.
ruvclass *g_class = nullptr;

void *result_make()
{
    return result_new();
}

void result_free(Result *r)
{
    // Either pointer may be null when result_new gives up half-way; deleting null does nothing.
    delete r->names;
    delete r->records;
    r->names = nullptr;
    r->records = nullptr;
}

char **nextrecord(Result *r)
{
    // With two records the third call answers null and leaves the cursor at 2, so further calls
    // keep answering null until reset.
    if (r->cursor < 0 || r->cursor >= static_cast<long>(r->records->size())) return nullptr;
    return (*r->records)[r->cursor++].fields.data();
}

void reset(Result *r)
{
    r->cursor = 0;
}

void clear(Result *r)
{
    // This frees the texts, so pointers that nextrecord or valuebyindex gave out end here.
    // Emptying the names lets the next result_fill take new ones.
    r->records->clear();
    r->names->clear();
    r->cursor = 0;
}

long numrecords(Result *r)
{
    return static_cast<long>(r->records->size());
}

long numfields(Result *r)
{
    return static_cast<long>(r->names->size());
}

const char *fieldnamebyindex(Result *r, long field)
{
    if (field < 0 || field >= static_cast<long>(r->names->size())) return nullptr;
    return (*r->names)[field].c_str();
}

const char *valuebyindex(Result *r, long record, long field)
{
    if (record < 0 || record >= static_cast<long>(r->records->size())) return nullptr;
    const Record &rec = (*r->records)[record];
    // The fields include the closing null: with 3 columns the size is 4, and field 3 passes this
    // check yet still answers null, as a NULL value does.
    if (field < 0 || field >= static_cast<long>(rec.fields.size())) return nullptr;
    return rec.fields[field];
}

}  // namespace

Result *result_new()
{
    auto *r = static_cast<Result *>(object_alloc(g_class));
    if (!r) return nullptr;
    r->names = new (std::nothrow) std::vector<std::string>;
    r->records = new (std::nothrow) std::vector<Record>;
    r->cursor = 0;
    // Tested only after both pointers are set, so that result_free never meets an unset one.
    if (!r->names || !r->records) {
        object_free(r);
        return nullptr;
    }
    return r;
}

int result_fill(Result *r, sqlite3_stmt *statement)
{
    const int columns = sqlite3_column_count(statement);
    if (r->names->empty())
        for (int i = 0; i < columns; i++) {
            const char *name = sqlite3_column_name(statement, i);
            r->names->emplace_back(name ? name : "");
        }
    int status;
    // An error also ends the loop, with the rows read so far still in the result; the caller must
    // look at the status.
    while ((status = sqlite3_step(statement)) == SQLITE_ROW) {
        Record rec;
        rec.cells.reserve(columns);
        rec.fields.reserve(columns + 1);
        for (int i = 0; i < columns; i++) {
            // The text is asked for before its size, because this call may convert the value: the
            // integer 42 becomes "42", 2 bytes. SQLite's pointer lasts only until the next step,
            // hence the copy.
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, i));
            if (!text) {
                rec.cells.emplace_back();
                rec.fields.push_back(nullptr);
                continue;
            }
            const size_t size = static_cast<size_t>(sqlite3_column_bytes(statement, i));
            auto cell = std::make_unique<char[]>(size + 1);
            std::memcpy(cell.get(), text, size);
            cell[size] = 0;
            // Taken before the move below, which leaves the local cell null.
            rec.fields.push_back(cell.get());
            rec.cells.push_back(std::move(cell));
        }
        // A record ends with a null pointer too, for readers that walk it.
        rec.fields.push_back(nullptr);
        r->records->push_back(std::move(rec));
    }
    return status;
}

void result_initclass()
{
    ruvclass *c = class_new("sqlite_result", reinterpret_cast<method>(result_make),
                            reinterpret_cast<method>(result_free), sizeof(Result), nullptr, 0);
    if (!c) return;
    const struct {
        const char *name;
        method fn;
    } methods[] = {
        {"nextrecord", reinterpret_cast<method>(nextrecord)},
        {"reset", reinterpret_cast<method>(reset)},
        {"clear", reinterpret_cast<method>(clear)},
        {"numrecords", reinterpret_cast<method>(numrecords)},
        {"numfields", reinterpret_cast<method>(numfields)},
        {"fieldnamebyindex", reinterpret_cast<method>(fieldnamebyindex)},
        {"valuebyindex", reinterpret_cast<method>(valuebyindex)},
    };
    for (const auto &m : methods) class_addmethod(c, m.fn, m.name, atomtype_cant, 0);
    class_register(gensym("nobox"), c);
    g_class = c;
}

}  // namespace ruv_sqlite
