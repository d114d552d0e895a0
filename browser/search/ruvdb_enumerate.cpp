// A menu of a folder's files as the file index lists them: one item per file of the
// folder, of the type categories asked (or meeting the caller's SQL condition), in name
// order, each recorded in the caller's table as the menu builder records its own.
#include <cstdint>
#include <string>

#include "browser/db/sql_literal.h"
#include "graphics/menus/menus_firstuse.h"
#include "ruv/class.h"
#include "ruv/db.h"
#include "ruv/hashtab.h"
#include "ruv/jmenu.h"
#include "ruv/jmenu_enumerate.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/ruvdb.h"
#include "ruv/string.h"
#include "ruv/symbol.h"

namespace {

using ruv_db::sql_literal;

// The statement for the folder; empty when its name cannot be made.
std::string listing(short path, ruvdb_condition condition, long categories)
{
    char folder[MAX_PATH_CHARS];
    // An empty file name asks for the folder's own path. On failure the empty string returned
    // makes the caller leave before it runs any query.
    if (path_topathname(path, "", folder) != 0) return {};
    char form[MAX_PATH_CHARS];
    // The index stores `_path` in this conformed form (index_path makes it the same way), so
    // comparing the native name would match no rows.
    ruvdb_pathname_conform(folder, form);
    std::string sql =
        "SELECT DISTINCT _filename, _type FROM _things WHERE _status = '' AND _path = " + sql_literal(form);
    // Categories come first: the condition is asked only when they are zero, and the two are not
    // combined.
    if (categories) {
        long types[TYPELIST_SIZE] = {};
        short count = 0;
        typelist_make(types, categories, &count);
        if (count > 0) {
            sql += " AND _type IN (";
            for (short i = 0; i < count; i++) {
                char text[5];
                fileformat_typetostring(types[i], text);
                sql += (i ? ", " : "") + sql_literal(text);
            }
            sql += ")";
        }
    } else if (condition) {
        // The string the callback returns is owned here and freed once its text has been copied
        // into the statement.
        if (string *s = condition(nullptr, path)) {
            // The parentheses keep an OR inside the condition: without them "a OR b" would also
            // let in rows of other folders.
            if (const char *text = string_getptr(s)) sql += std::string(" AND (") + text + ")";
            object_free(s);
        }
    }
    return sql + " ORDER BY _filename";
}

}  // namespace

void ruvdb_enumerate_path(t_jmenu *menu, t_jcommand *command, short path, long flags,
                          ruvdb_condition condition, long categories, hashtab *table)
{
    if (!menu || !command) return;
    const std::string sql = listing(path, condition, categories);
    t_db_result *r = nullptr;
    if (sql.empty() || db_query_direct(ruvdb_getdb(), &r, sql.c_str()) != 0) return;
    // The types are worked out a second time because stripping suffixes needs them. Without
    // categories the count stays 0.
    long types[TYPELIST_SIZE] = {};
    short count = 0;
    if (categories) typelist_make(types, categories, &count);
    // This has to come before the lookup by name, which would otherwise depend on an earlier
    // caller having made the classes.
    jmenu_enumerate_makeclasses();
    ruvclass *jenum = class_findbyname(gensym("nobox"), gensym("jenum"));
    while (char **record = db_result_nextrecord(r)) {
        if (!record[0]) continue;
        long type = 0;
        if (record[1]) fileformat_symtofiletype(gensym(record[1]), &type);
        std::string text = record[0];
        if (flags & JMENU_ENUM_STRIPSUFFIX) {
            // The suffix is cut in a copy, since the untouched record is still needed for the
            // entry's name below.
            char name[MAX_FILENAME_CHARS];
            snprintf(name, sizeof name, "%s", record[0]);
            fileformat_stripsuffix(name, types, count);
            text = name;
        }
        if (flags & JMENU_ENUM_ELLIPSIS) text += "...";
        const long id = jmenu_addenum(menu, command, text.c_str());
        // The item is already in the menu here; without a table, an id or the class it just gets
        // no entry.
        if (!table || !id || !jenum) continue;
        if (auto *e = static_cast<t_jenum *>(object_alloc(jenum))) {
            // The whole file name is kept, not the text shown: an item reading "kick..." can stand
            // for "kick.wav".
            e->name = gensym(record[0]);
            e->path = path;
            e->type = type;
            e->data = nullptr;
            // The key is the item's id cast to a pointer, not a real symbol. Look it up with the
            // same cast and never dereference it.
            hashtab_store(table, reinterpret_cast<symbol *>(static_cast<uintptr_t>(id)), e);
        }
    }
    object_free(r);
}
