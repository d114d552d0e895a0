// Snippets dragged onto a patcher: which it takes (a Yaz patcher only snippets of its
// own kind), by file or by "snippet:" link, each answer remembered for the same patcher
// and text, and the drop that pastes the snippet as one undoable edit.
#include <cstdio>
#include <cstring>
#include <string>

#include "browser/db/sql_literal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/db.h"
#include "ruv/dictionary.h"
#include "ruv/jdrag.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/jpatchercontroller_edits.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/ruvdb.h"
#include "ruv/snippet.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

t_database *database()
{
    return ruvdb_getdb();
}

// The last answer for one patcher and one text.
struct DragRecord {
    object *patcher = nullptr;
    std::string text;
    long answer = 0;

    // A null patcher marks an empty record, which matches nothing, not even a null p.
    bool matches(object *p, const std::string &t) const { return patcher && patcher == p && text == t; }
    long keep(object *p, const std::string &t, long a)
    {
        patcher = p;
        text = t;
        answer = a;
        return a;
    }
    // Empties the record and answers 0, so a caller can refuse and forget in one return. A drag
    // that couldn't be worked out is thereby looked up again next time instead of being remembered
    // as refused.
    long forget()
    {
        patcher = nullptr;
        text.clear();
        return 0;
    }
};

DragRecord g_file, g_link;

// The two Yaz name spaces take just their own type, so a snippet with no type is refused there.
// Other patchers take what doesn't start with "yaz", no type included: "kesta" gives 1, "yazaudio"
// gives 0.
long accepts_type(object *patcher, const char *type)
{
    symbol *ns = object_attr_getsym(patcher, S("classnamespace"));
    if (ns == S("dsp.yaz")) return type && !std::strcmp(type, "yazaudio");
    if (ns == S("tzl.yaz")) return type && !std::strcmp(type, "yaztazzle");
    return !type || std::strncmp(type, "yaz", 3) != 0;
}

// The "type" a snippet row's `_meta` holds, as the JSON writer writes it.
bool meta_has_type(const char *meta, const char *value)
{
    // A plain text search, so the spaces around the colon must match the writer's. The caller
    // decides how exact it is: yazaudio with its closing quote matches that type alone, while a
    // bare yaz matches the start of both Yaz types.
    return meta && std::strstr(meta, (std::string("\"type\" : \"") + value).c_str());
}

// The first row's field of a query on the snippet files named filename, or empty.
std::string snippet_row(const char *column, const std::string &filename, bool *found)
{
    *found = false;
    t_database *db = database();
    if (!db) return {};
    // The file name is quoted as a literal, but column goes in as it stands and must be a fixed
    // column name.
    const std::string sql = std::string("SELECT ") + column +
                            " FROM _things WHERE _kind IS 'snippetfile' AND _status IS '' AND _filename IS " +
                            ruv_db::sql_literal(filename);
    t_db_result *rows = nullptr;
    std::string out;
    if (db_query_direct(db, &rows, sql.c_str()) == 0 && rows && db_result_numrecords(rows) > 0) {
        *found = true;
        // A null field leaves the text empty with *found true, so callers can tell an empty field
        // from a missing row.
        if (const char *v = db_result_string(rows, 0, 0)) out = v;
    }
    if (rows) object_free(rows);
    return out;
}

std::string link_name(const char *link)
{
    // Holds 527 characters and the terminator. Spaces are kept, and a tab or line end stops the
    // reading: "snippet:Bass loop.ruvsnip" gives "Bass loop.ruvsnip". With no prefix, or nothing
    // after it, the name is empty.
    char name[528] = "";
    if (!link || std::sscanf(link, "snippet:%527[^\t\n]", name) != 1) return {};
    return name;
}

}  // namespace

long jpatcher_wantsdrag_snippet(object *patcher, object *drag)
{
    auto *d = reinterpret_cast<jdrag *>(drag);
    const char *item = d && jdrag_itemcount(d) > 0 ? jdrag_getitemstring(d, 0, 0, 0) : nullptr;
    if (!item || !*item) return 0;
    const std::string text = std::string(item).substr(0, 511);
    if (g_file.matches(patcher, text)) return g_file.answer;
    char name[MAX_PATH_CHARS];
    std::snprintf(name, sizeof name, "%s", item);
    short folder = 0;
    long type = 0;
    const long types[] = {RUV_FOURCC('r', 'S', 'n', 'p')};
    dictionary *file = nullptr;
    if (locatefile_extended(name, &folder, &type, types, 1) != 0 ||
        dictionary_read(name, folder, &file) != 0 || !file)
        return g_file.forget();
    object *p = nullptr, *info = nullptr;
    const char *snippettype = nullptr;
    const bool described =
        dictionary_getdictionary(file, S("patcher"), &p) == 0 && p &&
        dictionary_getdictionary(reinterpret_cast<dictionary *>(p), S("snippetinfo"), &info) == 0 && info;
    if (described) dictionary_getstring(reinterpret_cast<dictionary *>(info), S("type"), &snippettype);
    // Worked out before the file is freed, because snippettype was fetched from that dictionary. A
    // file without "snippetinfo" is refused and not remembered.
    const long answer = described ? accepts_type(patcher, snippettype) : 0;
    object_free(file);
    if (!described) return g_file.forget();
    return g_file.keep(patcher, text, answer);
}

// On a nonzero answer link, if given, receives the text and must have room for 528 characters,
// whether the answer was remembered or new. On 0 it is left untouched.
long jpatcher_wantsdrag_url(object *patcher, object *drag, long index, char *link)
{
    auto *d = reinterpret_cast<jdrag *>(drag);
    object *item = d ? jdrag_getobject(d, index) : nullptr;
    auto *url = item ? reinterpret_cast<string *>(object_attr_getobj(item, S("url"))) : nullptr;
    const char *text = url ? string_getptr(url) : nullptr;
    if (!text) return g_link.forget();
    const std::string whole = std::string(text).substr(0, 527);
    long answer = 0;
    if (g_link.matches(patcher, whole)) {
        answer = g_link.answer;
    } else {
        const std::string name = link_name(text);
        bool found = false;
        const std::string meta = name.empty() ? std::string() : snippet_row("_meta", name, &found);
        if (!found) return g_link.forget();
        symbol *ns = object_attr_getsym(patcher, S("classnamespace"));
        if (ns == S("dsp.yaz"))
            answer = meta_has_type(meta.c_str(), "yazaudio\"");
        else if (ns == S("tzl.yaz"))
            answer = meta_has_type(meta.c_str(), "yaztazzle\"");
        else
            answer = !meta_has_type(meta.c_str(), "yaz");
        g_link.keep(patcher, whole, answer);
    }
    if (answer && link) std::snprintf(link, 528, "%s", whole.c_str());
    return answer;
}

void jpatcher_drag_url(object *patcher, object *drag, long index, object *view)
{
    char link[528];
    // link is uninitialized until a nonzero answer fills it, so this return has to come before it
    // is read.
    if (!jpatcher_wantsdrag_url(patcher, drag, index, link)) return;
    const std::string name = link_name(link);
    if (!name.empty()) jpatcher_snippet_drop(patcher, drag, index, view, name.c_str());
}

// The presence of a separator decides what item is. A path is conformed and pasted without a look
// at the database; a bare name is looked up there for its folder, and without a row nothing is
// dropped.
void jpatcher_snippet_drop(object *patcher, object *drag, long index, object *view, const char *item)
{
    if (!item || !*item) return;
    double x = 0, y = 0;
    jdrag_getlocation(reinterpret_cast<jdrag *>(drag), index, &x, &y);
    x -= 10;
    y -= 10;
    if (path_namehasseparators(item, nullptr)) {
        char conformed[MAX_PATH_CHARS];
        if (path_nameconform(item, conformed, PATH_STYLE_KERNEL, PATH_TYPE_ABSOLUTE) == 0 && *conformed)
            jpatcher_snippet_do_drop(patcher, view, conformed, x, y);
        return;
    }
    std::string file = item;
    // "Bass loop" is looked up as "Bass loop.ruvsnip". The row's _path is the folder, so "/" and
    // the file name are added to it below.
    if (file.find(".ruvsnip") == std::string::npos) file += ".ruvsnip";
    bool found = false;
    const std::string path = snippet_row("_path", file, &found);
    if (!found || path.empty()) return;
    jpatcher_snippet_do_drop(patcher, view, (path + "/" + file).c_str(), x, y);
}

void jpatcher_snippet_do_drop(object *patcher, object *view, const char *fullpath, double x, double y)
{
    auto *c = patcher ? reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(patcher)) : nullptr;
    if (!c || !fullpath) return;
    // The view is set for the length of the paste and cleared afterwards, so the controller isn't
    // left with a view that may be gone later.
    jpatchercontroller_setpatcherview(c, view);
    jpatchercontroller_pastefileat(c, fullpath, x, y);
    jpatchercontroller_setpatcherview(c, nullptr);
}
