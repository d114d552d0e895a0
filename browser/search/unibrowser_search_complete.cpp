// Completion of the word being typed in the search box (file names, tags, collection
// names), narrowed by the words already typed, and the object of the day.
#include <algorithm>
#include <ctime>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "browser/search/searchterm_token.h"
#include "browser/search/unibrowser_search_query.h"
#include "browser/search/unibrowser_search_text.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/dictionary.h"
#include "ruv/object.h"
#include "ruv/snippet.h"
#include "ruv/symbol.h"
#include "ruv/unibrowser_search.h"

using searchtext::escape_forlike;
using searchtext::escape_suffix;

namespace {

// A piece with a blank is quoted after its field, unless it is quoted or grouped already.
std::string quoted_piece(std::string piece)
{
    if (piece.find(' ') == std::string::npos) return piece;
    // A field in front of the first colon stays outside the quotes: tag:my loops has its colon at
    // 3, so the quote goes in at 4 and gives tag:"my loops". A piece without a colon is quoted
    // from its start.
    const size_t colon = piece.find(':');
    const size_t at = colon == std::string::npos ? 0 : colon + 1;
    if (at >= piece.size() || piece[at] == '"' || piece[at] == '(') return piece;
    piece.insert(at, "\"");
    return piece + "\"";
}

std::string filename_condition(const std::string &m)
{
    const char *e = escape_suffix(m);
    std::string out = "(_filename LIKE '" + m + "%'" + e;
    // The longer the word, the looser the match: one character is tested at the start of the name
    // only, two also at the start of a later word, three or more anywhere. The length is that of
    // the escaped text.
    if (m.size() >= 3) {
        out += " OR _filename LIKE '%" + m + "%'" + e;
    } else if (m.size() == 2) {
        out += " OR ";
        for (const char *before : {"% ", "%-", "%."})
            out += "_filename LIKE '" + std::string(before) + m + "%'" + e + "OR ";
        // A bare underscore in LIKE matches one character of any kind, so this pattern escapes it
        // and names its escape itself, whatever e holds.
        out += "_filename LIKE '%\\_" + m + "%' ESCAPE '\\'";
    }
    return out + ")";
}

std::string tags_condition(const std::string &m)
{
    const char *e = escape_suffix(m);
    // The column holds several tags in one string, so a word can start it, follow a blank or
    // follow a comma. A matching row still brings its other tags along, and collect_tags has to
    // sift them out.
    return "(_tags LIKE '" + m + "%'" + e + "OR _tags LIKE '% " + m + "%'" + e + "OR _tags LIKE '%," + m +
           "%'" + e + ")";
}

void collect_tags(t_db_result *rows, const std::string &partial, dictionary *result)
{
    std::vector<atom> found;
    // DISTINCT in the statement compares whole tag strings, so one tag can still come back in many
    // rows; the set lets it through once.
    std::set<std::string> seen;
    for (long r = 0; r < db_result_numrecords(rows); ++r) {
        const char *tags = db_result_string(rows, r, 0);
        if (!tags) continue;
        for (const std::string &piece : searchtext::split(tags, ",")) {
            std::string test = piece;
            searchtext::trim(test);
            searchtext::tolower(test);
            // This is a plain comparison with a trimmed lower-case copy, so partial must be
            // trimmed and lower case already. With lo, the tag Drum Loop passes by its second word
            // and bass does not.
            if (test.rfind(partial, 0) != 0 && test.find(" " + partial) == std::string::npos) continue;
            if (!seen.insert(piece).second) continue;
            atom a;
            atom_setsym(&a, gensym(piece.c_str()));
            found.push_back(a);
        }
    }
    dictionary_appendatomarray(
        result, gensym("sqlresult"),
        reinterpret_cast<object *>(atomarray_new(static_cast<long>(found.size()), found.data())));
}

}  // namespace

long unibrowser_search_autocomplete_in(t_database *db, long mode, const char *text, dictionary *result)
{
    if (!text || !*text) return -1;
    std::vector<std::string> pieces = searchtext::split(text, ",");
    if (pieces.empty()) return -1;
    std::string partial = pieces.back();
    pieces.pop_back();
    // The pieces go in as search text: the builder escapes them for its patterns.
    std::string context;
    // For kind:patcher,dru the context becomes kind:patcher dru, so the finished pieces and the
    // word being typed are parsed as one search.
    for (size_t i = 0; i < pieces.size(); ++i) context += (i ? " " : "") + quoted_piece(pieces[i]);
    searchtext::trim(partial);
    searchtext::tolower(partial);
    context += " " + partial;
    std::string bare = partial;
    searchtext::unquote(bare);
    if (mode == 2) return unibrowser_search_autocomplete_collections(bare.c_str(), result);
    if (mode != 0 && mode != 1) return -1;
    // The escaped form is for LIKE patterns only; collect_tags compares plain text and therefore
    // gets bare.
    const std::string m = escape_forlike(bare);
    linklist *tokens = unibrowser_search_searchstring_to_tokenlist(context.c_str());
    if (!tokens || linklist_getsize(tokens) == 0) {
        if (tokens) object_free(tokens);
        return -1;
    }
    t_unibrowser_queryinfo query(tokens, false);
    unibrowser_search_parse(query, nullptr);
    // The query holds a borrowed pointer to the tokens. They can go here because querystring reads
    // just the strings and the limit that the parse has set.
    object_free(tokens);
    std::string sql;
    if (mode == 1) {
        sql = "SELECT DISTINCT _tags FROM _things WHERE " + tags_condition(m);
    } else {
        // The parenthesis before _status stays open so that each open project can join it with OR;
        // the text added after the call closes it.
        sql = "SELECT _filename, _desc, _kind FROM _things WHERE (_filename IS NOT NULL AND (_status IS ''";
        unibrowser_search_addprojectstatus(sql);
        sql += ") AND _kind NOT IN ('folder', 'application')) AND " + filename_condition(m);
    }
    const std::string conditions = query.querystring();
    if (!conditions.empty()) sql += " AND (" + conditions + ")";
    // The database is looked at after the text, so a text without tokens returns -1 with no error
    // posted.
    if (!db) {
        unibrowser_search_nodatabase();
        return -1;
    }
    t_db_result *rows = nullptr;
    if (db_query_direct(db, &rows, sql.c_str()) != 0 || !rows) {
        if (rows) object_free(rows);
        return -1;
    }
    // Both modes store under sqlresult, but mode 0 gives one dictionary per row and mode 1 a flat
    // array of symbols.
    if (mode == 0)
        db_result_to_dictionary(rows, result);
    else
        collect_tags(rows, bare, result);
    object_free(rows);
    return 0;
}

long unibrowser_search_autocomplete_dosearch(long mode, const char *text, dictionary *result)
{
    return unibrowser_search_autocomplete_in(unibrowser_search_database(), mode, text, result);
}

long unibrowser_search_ootd_in(t_database *db, dictionary *result)
{
    static const char *const kStatement =
        "SELECT _name, _desc FROM _things WHERE _status IS '' AND _kind IS 'object' AND _aliasof IS NULL AND "
        "_name IN "
        "(SELECT _name from _things WHERE _kind IS 'reffile' AND _status IS '' AND _package in ('Ruv', "
        "'Gub', "
        "'Tazzle', 'Ruv for Vell') AND (_path LIKE 'Q31:/docs%'))";
    if (!db) {
        unibrowser_search_nodatabase();
        return -1;
    }
    t_db_result *rows = nullptr;
    if (db_query_direct(db, &rows, kStatement) == 0 && rows && db_result_numrecords(rows) > 0) {
        const long n = db_result_numrecords(rows);
        std::time_t now = std::time(nullptr);
        std::tm day{};
        localtime_r(&now, &day);
        // With the clock fields at zero, calls at 9:15 and at 17:40 of one day seed the generator
        // alike. The same object comes out as long as the rows come back in the same order.
        day.tm_hour = day.tm_min = day.tm_sec = 0;
        std::minstd_rand draw(static_cast<std::minstd_rand::result_type>(std::mktime(&day)));
        // One order of the rows for the whole day, each row tried once: the draw ends
        // even when no object has a snippet.
        std::vector<long> order(static_cast<size_t>(n));
        std::iota(order.begin(), order.end(), 0);
        // A shuffle from the back: with three rows, place 2 is swapped with one of 0 to 2, then
        // place 1 with one of 0 to 1. Every row index stays in the list exactly once.
        for (size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[draw() % i]);
        for (long r : order) {
            const char *name = db_result_string(rows, r, 0);
            if (!name || !snippet_exists_forobjectname(name)) continue;
            const char *desc = db_result_string(rows, r, 1);
            dictionary_appendstring(result, gensym("name"), name);
            dictionary_appendstring(result, gensym("description"), desc ? desc : "");
            break;
        }
    }
    if (rows) object_free(rows);
    // Only a missing database gives -1. When no row qualifies the result stays as it was, so a
    // caller has to look for name in it.
    return 0;
}

long unibrowser_search_ootd(dictionary *result)
{
    return unibrowser_search_ootd_in(unibrowser_search_database(), result);
}
