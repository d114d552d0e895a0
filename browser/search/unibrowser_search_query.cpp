// Turning search-term tokens into SQL conditions over `_things`: the operator words of a
// level, the condition of each field, the kind and package lists that close a level and
// the factory-content condition.
#include "browser/search/unibrowser_search_query.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "browser/db/sql_literal.h"
#include "browser/search/searchterm_token.h"
#include "browser/search/unibrowser_search_text.h"
#include "ruv/path.h"
#include "ruv/ruvdb.h"
#include "ruv/sysmem.h"
#include "ruv/unibrowser_search.h"

using searchtext::escape_forlike;
using searchtext::escape_suffix;

namespace {

// The search kind:other means a kind found neither here nor in the documentation list below. A new
// kind that gets its own name in searches has to be added here, or other will return it as well.
constexpr const char *kKnownKinds =
    "(  'object', 'patcher', 'project', 'helpfile', 'java', 'javascript', 'shader', 'pass', 'material', "
    "'model', 'textfile', 'json', 'xmlfile', 'yaml', 'audiofile', 'moviefile', 'imagefile', "
    "'vectorimagefile', "
    "'snippetfile', 'ruvforvell', 'collective', 'yazdsp', 'yaztzl', 'yazexpr', 'yazobject_common', "
    "'yazobject_dsp', 'yazobject_tazzle')";
constexpr const char *kDocKinds = "('reffile', 'tutorial', 'vignette')";

std::string kind_alias(const std::string &k)
{
    if (k == "audio" || k == "sound") return "audiofile";
    if (k == "video" || k == "movie") return "moviefile";
    if (k == "snippet") return "snippetfile";
    // No row is looked up by this name directly: image is a key of the group table in kind_clause,
    // so picture ends as imagefile or vectorimagefile.
    if (k == "image" || k == "picture") return "image";
    return k;
}

std::string kind_clause(const t_searchterm_token *t)
{
    const bool negated = (t->flags & SEARCHTERM_NOT) != 0;
    const std::string n = negated ? "NOT " : "";
    const std::string k = kind_alias(t->termtext);
    static const struct {
        const char *kind, *list;
    } groups[] = {{"code", "('java', 'javascript')"},
                  {"opengl", "('shader', 'pass', 'material', 'model')"},
                  {"yaz", "('yazdsp', 'yaztzl', 'yazexpr')"},
                  {"image", "('imagefile', 'vectorimagefile')"},
                  {"text", "('textfile', 'json', 'xmlfile', 'yaml')"}};
    // The table is searched after the alias step and before the single-kind case. A word that is
    // neither alias nor group falls through to an exact comparison: audio gives _kind IS
    // 'audiofile', and negated _kind IS NOT 'audiofile'.
    for (const auto &g : groups)
        if (k == g.kind) return "(_kind " + n + "IN " + g.list + ") ";
    // The underscore is escaped so that it stands for itself; as a wildcard it would accept any
    // character after yazobject.
    if (k == "yazobject") return "(_kind " + n + "LIKE 'yazobject\\_%' ESCAPE '\\') ";
    if (k == "other") {
        const std::string m = negated ? "" : "NOT ";
        return "(_kind " + m + "IN " + kKnownKinds + "AND _kind " + m + "IN " + kDocKinds + ") ";
    }
    return "(_kind IS " + n + ruv_db::sql_literal(k) + ") ";
}

std::string package_clause(const t_searchterm_token *t)
{
    const std::string n = (t->flags & SEARCHTERM_NOT) ? "NOT " : "";
    if (!std::strcmp(t->termtext, "NULL")) return "(_package IS " + n + "NULL OR _package IS '') ";
    return "(_package IS " + n + ruv_db::sql_literal(t->termtext) + ") ";
}

// "<column> LIKE '<before><T>%'<E>" for each of the starts, joined by "OR ", the last
// ("_" before the word) always with its escape.
std::string word_starts(const char *column, const std::string &t, const char *e, bool anywhere_first)
{
    std::string out;
    // Callers that have already written the test for the start of the column pass false, so that
    // it isn't written twice.
    if (anywhere_first) out += std::string(column) + " LIKE '" + t + "%'" + e + "OR ";
    for (const char *before : {"% ", "%.", "%-"})
        out += std::string(column) + " LIKE '" + before + t + "%'" + e + "OR ";
    out += std::string(column) + " LIKE '%\\_" + t + "%' ESCAPE '\\'";
    return out;
}

std::string plain_word(const std::string &w, const std::string &t)
{
    const char *e = escape_suffix(t);
    // The parenthesis before the first _name stays open here. The return closes it and the outer
    // one, so whatever a branch adds must be balanced and begin with OR.
    std::string out = w + "(" + "(_filename LIKE '" + t + "%'" + e + ") OR " + "(_name LIKE '" + t + "%'" + e;
    // A single character matches only the start of the file name or name, which keeps the result
    // small. Two characters also match later word starts, and from three on the names match
    // anywhere, with tags and description searched by word start.
    if (t.size() >= 3) {
        out += " OR (_filename LIKE '%" + t + "%'" + e + ") OR " + "(_name LIKE '%" + t + "%'" + e + ") OR " +
               "(_tags LIKE '" + t + "%'" + e + "OR _tags LIKE '% " + t + "%'" + e + ") OR " +
               "(_desc LIKE '" + t + "%'" + e + "OR " + word_starts("_desc", t, e, false) + ")";
    } else if (t.size() == 2) {
        out += " OR " + word_starts("_filename", t, e, false) + " OR " + word_starts("_name", t, e, false);
    }
    return out + ")) ";
}

std::string names_condition(const std::string &w, const std::string &t)
{
    // Only word starts count here, whatever the length: name:loop finds my-loop but not overloop,
    // which the plain word loop would find.
    const char *e = escape_suffix(t);
    return w + " (" + "(" + word_starts("_filename", t, e, true) + ") OR " + "(" +
           word_starts("_name", t, e, true) + ")) ";
}

std::string examples_condition()
{
    const short examples = path_examplesfolder();
    char full[MAX_PATH_CHARS] = "", conformed[MAX_PATH_CHARS] = "";
    // Without an examples folder, or when its path can't be converted, the result is empty and the
    // factory condition simply goes without this part.
    if (!examples || path_topathname(examples, "", full) != 0) return {};
    if (path_nameconform(full, conformed, PATH_STYLE_KERNEL, PATH_TYPE_DATABASE) != 0 || !*conformed)
        return {};
    // Folder names may contain characters that LIKE reads as wildcards, so the path is escaped
    // like typed text.
    const std::string t = escape_forlike(conformed);
    return std::string(" AND _path NOT LIKE '") + t + "%'" + escape_suffix(t);
}

}  // namespace

t_unibrowser_queryinfo::t_unibrowser_queryinfo(linklist *t, bool factory) : tokens(t), includefactory(factory)
{
}

std::string t_unibrowser_queryinfo::querystring() const
{
    std::string out = selectprefix + whereclause;
    if (!orderby.empty()) out += " ORDER BY " + orderby + " ";
    // A limit of 0 means no limit. It is written last because SQL wants LIMIT after ORDER BY.
    if (limitcount) out += " LIMIT " + std::to_string(limitcount) + " ";
    return out;
}

void t_unibrowser_queryinfo::passto(t_unibrowser_queryinfo &target)
{
    // Order and limit are moved, not copied: a nested query must be empty of both when its text is
    // placed inside parentheses, where ORDER BY would break the condition. A value the target
    // already has is kept.
    if (!orderby.empty()) {
        if (target.orderby.empty()) target.orderby = orderby;
        orderby.clear();
    }
    if (limitcount) {
        if (!target.limitcount) target.limitcount = limitcount;
        limitcount = 0;
    }
    // Plain assignment is enough because a nested query starts with the target's choice and hands
    // back what its own terms made of it.
    target.includefactory = includefactory;
}

const char *unibrowser_search_factory_query(void)
{
    // Built on the first call and kept, so the returned pointer stays valid and the examples
    // folder is looked up once per run.
    static const std::string condition =
        " (_path NOT LIKE 'Q31:/%%' AND _path NOT LIKE './%%'" + examples_condition() + ") ";
    return condition.c_str();
}

bool unibrowser_search_fixdate(std::string &text)
{
    int y = 0, m = 0, d = 0;
    // Both separators are tried: 2024/3/5 fails the first scan after the year and passes the
    // second. On failure the text is left as it was.
    if (std::sscanf(text.c_str(), "%d-%d-%d", &y, &m, &d) != 3 &&
        std::sscanf(text.c_str(), "%d/%d/%d", &y, &m, &d) != 3)
        return false;
    char out[64];
    // The zero padding matters because dates are compared as text: 2024-3-5 becomes 2024-03-05,
    // which sorts before 2024-10-01.
    std::snprintf(out, sizeof out, "%04d-%02d-%02d", y, m, d);
    text = out;
    return true;
}

long unibrowser_search_parse_do(t_unibrowser_queryinfo &q, const char *defaultfield)
{
    bool empty = true;
    std::vector<const t_searchterm_token *> kinds, packages;
    std::string lastadded;
    const long n = q.tokens ? linklist_getsize(q.tokens) : 0;
    for (long i = 0; i < n; ++i) {
        auto *t = static_cast<t_searchterm_token *>(linklist_getindex(q.tokens, i));
        const bool negated = (t->flags & SEARCHTERM_NOT) != 0;
        // While the level has written nothing there is nothing to join to, so neither AND nor OR
        // is used. In kind:patcher name:drum the kind is held back, and the name at index 1 still
        // starts the clause without AND.
        const std::string w = (empty || i == 0)            ? (negated ? "NOT" : "")
                              : negated                    ? "AND NOT"
                              : (t->flags & SEARCHTERM_OR) ? "OR"
                                                           : "AND";
        if (t->tokentype == SEARCHTERM_GROUP) {
            if (!t->children || linklist_getsize(t->children) == 0) continue;
            q.whereclause += " " + w + " ( ";
            t_unibrowser_queryinfo nested(t->children, q.includefactory);
            // The group's field becomes the default for its terms. A group without one passes
            // null, so the default of an outer group does not reach further in.
            if (unibrowser_search_parse_do(nested, searchterm_token_hasfield(t) ? t->fieldname : nullptr) ==
                0) {
                // This must come before querystring, which would otherwise write the nested order
                // and limit inside the parentheses.
                nested.passto(q);
                q.whereclause += nested.querystring();
                empty = false;
            }
            q.whereclause += " ) ";
            continue;
        }
        // A term's own field wins over the default; with neither, it is a plain word searched in
        // several columns.
        const std::string f = searchterm_token_hasfield(t) ? t->fieldname : defaultfield ? defaultfield : "";
        const std::string text = t->termtext;
        // The escaped form is for LIKE patterns. Literals, dates and true are compared with the
        // unescaped text.
        const std::string esc = escape_forlike(text);
        const char *e = escape_suffix(esc);
        std::string written;
        if (f.empty()) {
            written = plain_word(empty ? "" : w, esc);
        } else if (f == "kind") {
            // Kinds wait for the end of the level, since they are alternatives among themselves
            // but narrow everything else. The same goes for packages.
            kinds.push_back(t);
        } else if (f == "package") {
            packages.push_back(t);
            // Asking for a package lifts the exclusion of factory content, which could otherwise
            // hide the very files named. Path, collection, recent and lastadded do the same.
            q.includefactory = true;
        } else if (f == "name" || f == "filename") {
            written = names_condition(w, esc);
        } else if (f == "tag" || f == "tags") {
            written = w + " (_tags LIKE '" + esc + "%'" + e + "OR _tags LIKE '% " + esc + "%'" + e +
                      "OR _tags LIKE '%," + esc + "%'" + e + ") ";
        } else if (f == "text") {
            written = w + " (_filtertext LIKE '" + esc + "%'" + e + "OR _filtertext LIKE '% " + esc + "%'" +
                      e + ") ";
        } else if (f == "path" || f == "location") {
            written = w + " (_path LIKE '%" + esc + "%'" + e + ") ";
            q.includefactory = true;
        } else if (f == "before" || f == "after") {
            std::string date = text;
            // A text that isn't a date writes nothing, and the search goes on as if the term were
            // absent.
            if (unibrowser_search_fixdate(date))
                written =
                    w + " (_modified " + (f == "before" ? "<" : ">") + " " + ruv_db::sql_literal(date) + ") ";
        } else if (f == "collection") {
            const std::string condition = unibrowser_search_collection_contents_to_string(t->termtext, q);
            // An empty condition means there is no such collection; the term is then dropped and
            // the factory choice stays as it is.
            if (!condition.empty()) {
                written = w + condition;
                q.includefactory = true;
            }
        } else if (f == "recent") {
            if (char *list = unibrowser_search_recentfiles_to_string()) {
                // Any value but true turns the test round and finds the files that are not recent.
                written = w + " (_filename" + (text == "true" ? "" : " NOT") + " IN (" + list + ")) ";
                sysmem_freeptr(list);
                q.includefactory = true;
            }
        } else if (f == "factory") {
            // This sets a choice and writes no condition, so factory:true alone still returns -1.
            // A later term such as a path can set it to true again, so the order of terms counts.
            q.includefactory = text == "true";
        } else if (f == "lastadded") {
            // Held back to the end of the level and joined there with " AND ", so only
            // its own negation goes with it.
            lastadded = std::string(negated ? "NOT" : "") +
                        " (_added > (SELECT _value from _environment WHERE _key IS 'builddate')) ";
            // An order set earlier is kept. With none, lastadded:20 gives ORDER BY _added DESC and
            // LIMIT 20, while a value that isn't a number reads as 0 and sets no limit.
            if (q.orderby.empty()) q.orderby = "_added DESC";
            const long count = std::strtol(text.c_str(), nullptr, 10);
            if (count && !q.limitcount) q.limitcount = static_cast<int32_t>(count);
        }
        if (!written.empty()) {
            q.whereclause += written;
            empty = false;
        }
    }
    const auto close_list = [&](const std::vector<const t_searchterm_token *> &list, auto clause) {
        if (list.empty()) return;
        // Two kinds after a written condition give AND ((_kind IS 'a') OR (_kind IS 'b') ).
        // Neither AND nor OR brings a blank in front, so the text before them has to end in one.
        q.whereclause += std::string(empty ? "" : "AND") + " (";
        for (size_t j = 0; j < list.size(); ++j) q.whereclause += (j ? "OR " : "") + clause(list[j]);
        q.whereclause += ") ";
        empty = false;
    };
    // Each call updates empty, so the next part knows whether it needs an AND. The order is kinds,
    // packages, then lastadded.
    close_list(kinds, kind_clause);
    close_list(packages, package_clause);
    if (!lastadded.empty()) {
        q.whereclause += (empty ? "" : " AND ") + lastadded;
        q.includefactory = true;
        empty = false;
    }
    return empty ? -1 : 0;
}

long unibrowser_search_parse(t_unibrowser_queryinfo &q, const char *defaultfield)
{
    const long status = unibrowser_search_parse_do(q, defaultfield);
    // The exclusion is added here and not in unibrowser_search_parse_do, which calls itself for
    // groups and would repeat it in each. It needs a status of 0, since its AND must follow a
    // written condition.
    if (status == 0 && !q.includefactory)
        q.whereclause += std::string("AND") + unibrowser_search_factory_query();
    return status;
}

std::string unibrowser_search_quote_filelist(const std::vector<std::string> &names)
{
    std::string out;
    for (size_t i = 0; i < names.size(); ++i) out += (i ? "," : "") + ruv_db::sql_literal(names[i]);
    return out;
}
