// The file database's answer for object rows while the database itself holds no
// files: the classes registered in "box" whose name matches the query's "_name"
// pattern. There are no patcher rows and no tags or descriptions, so a query on
// "_desc" or "_tags", or for another kind, finds nothing.
//
// The patterns are matched here as SQL's LIKE would, with one difference a real
// database must make up for: LIKE has no bracket escape, so a statement built from
// these patterns has to pass them as bound parameters with an ESCAPE clause (and turn
// each "[x]" into the escape character and x), or "_" and "%" typed by a user would
// be wildcards.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/object.h"
#include "ruv/ruvdb.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace {

symbol *S(const char *t)
{
    return gensym(t);
}

bool same_char(char a, char b)
{
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

// LIKE without regard to ASCII case: "%" any run, "_" any one character, "[c]" c.
bool like(const char *text, const char *pattern)
{
    while (*pattern) {
        if (*pattern == '%') {
            while (*pattern == '%') ++pattern;
            if (!*pattern) return true;
            for (const char *t = text; *t; ++t)
                if (like(t, pattern)) return true;
            return false;
        }
        if (!*text) return false;
        if (*pattern == '[' && pattern[1] && pattern[2] == ']') {
            if (!same_char(*text, pattern[1])) return false;
            pattern += 3;
        } else if (*pattern == '_') {
            ++pattern;
        } else {
            if (!same_char(*text, *pattern)) return false;
            ++pattern;
        }
        ++text;
    }
    return !*text;
}

using Row = std::pair<symbol *, symbol *>;  // name, kind

void class_rows(dictionary *query, std::vector<Row> &rows)
{
    if (!query) return;
    symbol *kind = nullptr;
    if (dictionary_getsym(query, S("_kind"), &kind) == RUV_ERR_NONE && kind != S("object")) return;
    if (dictionary_hasentry(query, S("_desc")) || dictionary_hasentry(query, S("_tags"))) return;
    symbol *pattern = nullptr;
    if (dictionary_getsym(query, S("_name"), &pattern) != RUV_ERR_NONE || !pattern) return;
    long count = 0;
    symbol **names = nullptr;
    if (class_namespace_getclassnames(S("box"), &count, &names) != RUV_ERR_NONE) return;
    for (long i = 0; i < count; ++i)
        if (like(names[i]->name, pattern->name)) rows.emplace_back(names[i], S("object"));
    if (names) sysmem_freeptr(names);
}

long answer(dictionary *results, std::vector<Row> &rows)
{
    std::sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
        const int byname = std::strcmp(a.first->name, b.first->name);
        return byname != 0 ? byname < 0 : std::strcmp(a.second->name, b.second->name) < 0;
    });
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (!results) return static_cast<long>(rows.size());
    std::vector<atom> list(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        dictionary *r = dictionary_new();
        dictionary_appendsym(r, S("_name"), rows[i].first);
        dictionary_appendsym(r, S("_kind"), rows[i].second);
        atom_setobj(&list[i], r);
    }
    dictionary_deleteentry(results, S("results"));
    // The results take the row dictionaries.
    if (!list.empty())
        dictionary_appendatoms(results, S("results"), static_cast<long>(list.size()), list.data());
    return static_cast<long>(rows.size());
}

}  // namespace

long ruvdb_search(dictionary *results, dictionary *query)
{
    std::vector<Row> rows;
    class_rows(query, rows);
    return answer(results, rows);
}

long ruvdb_search_or(dictionary *results, long count, dictionary **queries)
{
    std::vector<Row> rows;
    for (long i = 0; queries && i < count; ++i) class_rows(queries[i], rows);
    return answer(results, rows);
}

object *ruvdb_getlistener()
{
    return nullptr;
}

long ruvdb_removefile(const char *)
{
    return -1;
}
