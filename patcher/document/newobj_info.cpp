// What an object box answers a completion popup: the names matching typed text (the
// file database, the object name table and the typing history in the box namespace;
// the registered classes elsewhere), which part of the text is being typed, a class's
// information, and the text with a chosen name put in.
//
// Typed text reaches the database only as one value of a query dictionary built key by
// key: spliced into the text of a dictionary_sprintf, an "@" or a quote typed by the
// user would add keys of its own to the query.
#include "ruv/newobj_info.h"

#include <array>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "patcher/document/jpatcher_internal.h"
#include "patcher/document/newobj_internal.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/classinfo.h"
#include "ruv/dictionary.h"
#include "ruv/hashtab.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/ruvdb.h"
#include "ruv/string.h"
#include "ruv/strutils.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "ruv/userhistory.h"

namespace {

// Gives the shared symbol for a text. The code counts on equal texts giving the same pointer: the
// namespace test against "box" and the duplicate check in Result compare pointers, not characters.
symbol *S(const char *t)
{
    return gensym(t);
}

// Drops the function's own signature so that class_addmethod can take it. The compiler no longer
// checks the arguments after this, so a handler's parameters must be kept in step with whoever
// sends its message.
template <typename F>
method M(F f)
{
    return reinterpret_cast<method>(f);
}

// Most names a query on a registered namespace hands back. It counts names taken, not classes
// looked at.
constexpr long kDomainNameLimit = 1024;

// Compares bytes, so case matters, and an empty text is a prefix of every name.
bool starts_with(const char *name, const char *text)
{
    return std::strncmp(name, text, std::strlen(text)) == 0;
}

// ---- class information ----

struct ClassInfo {
    // Owned by this struct and null when no information was found; text_of and entry_dictionary
    // accept that null, so most users need no check of their own.
    dictionary *d;
    ClassInfo(symbol *ns, symbol *name) : d(object_refpage_get_class_info_fromclassname_ex(ns, name)) {}
    ~ClassInfo()
    {
        if (d) object_free(d);
    }
    // A copy would free the same dictionary a second time.
    ClassInfo(const ClassInfo &) = delete;
    ClassInfo &operator=(const ClassInfo &) = delete;
};

// A value as text: a string, a symbol, or the atoms written out.
std::string text_of(dictionary *d, symbol *key)
{
    // A null dictionary, a missing key and an unreadable value all come back as empty text, so
    // callers have one case to test.
    if (!d || !dictionary_hasentry(d, key)) return {};
    const char *s = nullptr;
    if (dictionary_entryisstring(d, key) && dictionary_getstring(d, key, &s) == RUV_ERR_NONE && s) return s;
    long ac = 0;
    atom *av = nullptr;
    // The atoms still belong to the dictionary and are not freed here, unlike the text that
    // atom_gettext allocates below.
    if (dictionary_getatoms(d, key, &ac, &av) != RUV_ERR_NONE || ac < 1) return {};
    if (ac == 1 && av[0].type == atomtype_sym) return atom_getsym(av)->name;
    char *text = nullptr;
    long size = 0;
    std::string out;
    if (atom_gettext(ac, av, &size, &text, 0) == RUV_ERR_NONE && text) out = text;
    // Tested apart from the result code, so that a buffer set by a failing call is released too.
    if (text) sysmem_freeptr(text);
    return out;
}

// The returned string is a copy, made before info goes out of scope and frees the dictionary it
// was read from.
std::string digest_of(symbol *ns, symbol *name)
{
    ClassInfo info(ns, name);
    return text_of(info.d, S("digest"));
}

// Copies into sysmem memory that the caller must free. Null stands both for an empty text and for
// a failed allocation.
char *new_text(const std::string &s)
{
    if (s.empty()) return nullptr;
    char *out = static_cast<char *>(sysmem_newptr(static_cast<long>(s.size() + 1)));
    if (out) std::memcpy(out, s.c_str(), s.size() + 1);
    return out;
}

// The result is borrowed: it lives inside d and must not be freed or used after d is gone. A null
// d gives null, which lets the info functions pass on a lookup that failed.
dictionary *entry_dictionary(dictionary *d, symbol *key)
{
    object *o = nullptr;
    if (!d || !dictionary_entryisdictionary(d, key) || dictionary_getdictionary(d, key, &o) != RUV_ERR_NONE)
        return nullptr;
    return reinterpret_cast<dictionary *>(o);
}

// Records and their texts in one block, so that the caller frees them at once.
template <typename Record, size_t N>
Record *pack(const std::vector<Record> &records, const std::vector<std::array<std::string, N>> &texts,
             const char *Record::*const (&fields)[N])
{
    // The block holds the records first and the texts straight after them. One record with the
    // three texts "long", "" and "Gain" needs sizeof(Record) + 5 + 1 + 5 bytes, since an empty
    // text still takes its terminator.
    size_t bytes = records.size() * sizeof(Record);
    for (const auto &t : texts)
        for (const std::string &s : t) bytes += s.size() + 1;
    auto *block = static_cast<Record *>(sysmem_newptrclear(static_cast<long>(bytes)));
    if (!block) return nullptr;
    // Characters need no alignment, so the texts can begin right where the record array ends.
    char *cursor = reinterpret_cast<char *>(block + records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        // The whole record is copied first and its text pointers are set afterwards; in the other
        // order the copy would overwrite them. texts[i][f] goes to the member fields[f], so both
        // must list the texts in the same order.
        block[i] = records[i];
        for (size_t f = 0; f < N; ++f) {
            std::memcpy(cursor, texts[i][f].c_str(), texts[i][f].size() + 1);
            block[i].*(fields[f]) = cursor;
            cursor += texts[i][f].size() + 1;
        }
    }
    return block;
}

// One record per key of the dictionary, in stored order, that `fill` keeps; fill gets
// the key's dictionary (null when its value is no dictionary).
template <typename Record, size_t N, typename Fill>
Record *read_records(dictionary *all, const char *Record::*const (&fields)[N], long *count, Fill fill)
{
    // An early return leaves *count untouched, so callers set it to 0 beforehand.
    long n = 0;
    symbol **keys = nullptr;
    if (!all || dictionary_getkeys_ordered(all, &n, &keys) != RUV_ERR_NONE) return nullptr;
    std::vector<Record> records;
    std::vector<std::array<std::string, N>> texts;
    for (long i = 0; i < n; ++i) {
        // Zeroed, so a member that fill does not set reads as 0 or null.
        Record r{};
        r.name = keys[i];
        std::array<std::string, N> t;
        // A rejected key is skipped before either vector grows, which keeps records[i] and
        // texts[i] about the same key, as pack requires.
        if (!fill(entry_dictionary(all, keys[i]), r, t)) continue;
        records.push_back(r);
        texts.push_back(t);
    }
    if (keys) dictionary_freekeys(all, n, keys);
    // The count follows the block: if pack cannot allocate, the caller gets null and 0 rather than
    // a count without records.
    Record *out = records.empty() ? nullptr : pack(records, texts, fields);
    *count = out ? static_cast<long>(records.size()) : 0;
    return out;
}

// ---- database queries ----

struct Query {
    const char *column;   // "_name", "_desc" or "_tags"
    // "%" is the SQL wildcard: with "cyc" typed, "*%" becomes "cyc%" for names that begin so, and
    // "%*%" becomes "%cyc%" for names that hold it anywhere.
    const char *pattern;  // the escaped text goes in place of "*"
    const char *kind;
    bool distinct;  // "select _name _kind" and "distinct 1"
};

const Query kNamePrefixObject{"_name", "*%", "object", true};
const Query kNamePrefixPatcher{"_name", "*%", "patcher", false};
// Finds the text right after a dot: "gl" becomes "%.gl%", which matches "jit.gl.render".
const Query kDottedObject{"_name", "%.*%", "object", true};
const Query kNameObject{"_name", "%*%", "object", true};
const Query kNamePatcher{"_name", "%*%", "patcher", false};
const Query kDescObject{"_desc", "%*%", "object", false};
const Query kDescPatcher{"_desc", "%*%", "patcher", false};
const Query kTagsObject{"_tags", "%*%", "object", true};
const Query kTagsPatcher{"_tags", "%*%", "patcher", false};

// The caller owns the returned dictionary. The escaped text enters as part of one symbol value,
// never as dictionary syntax.
dictionary *make_query(const Query &q, const std::string &escaped)
{
    dictionary *d = dictionary_new();
    if (!d) return nullptr;
    std::string pattern = q.pattern;
    // Each pattern above has exactly one "*", and replace would throw if there were none. The
    // search runs before the text goes in, so a "*" typed by the user is kept: "*~" in "%*%" gives
    // "%*~%".
    pattern.replace(pattern.find('*'), 1, escaped);
    const bool patcher = std::strcmp(q.kind, "patcher") == 0;
    // Here the typed text and the abstraction condition concern the same key, so both patterns are
    // stored as two values of one "_tags" entry. For other columns the condition gets a "_tags"
    // entry of its own further down.
    if (patcher && std::strcmp(q.column, "_tags") == 0) {
        atom tags[2];
        atom_setsym(tags, S(pattern.c_str()));
        atom_setsym(tags + 1, S("%abstraction%"));
        dictionary_appendatoms(d, S(q.column), 2, tags);
    } else {
        dictionary_appendsym(d, S(q.column), S(pattern.c_str()));
    }
    dictionary_appendsym(d, S("_kind"), S(q.kind));
    dictionary_appendsym(d, S("_status"), S(""));
    // Abstractions are the patchers tagged so.
    if (patcher && std::strcmp(q.column, "_tags") != 0)
        dictionary_appendsym(d, S("_tags"), S("%abstraction%"));
    // Selecting name and kind alone lets "distinct" merge files that share both; with more columns
    // such rows would still differ.
    if (q.distinct) {
        atom select[2];
        atom_setsym(select, S("_name"));
        atom_setsym(select + 1, S("_kind"));
        dictionary_appendatoms(d, S("select"), 2, select);
        dictionary_appendlong(d, S("distinct"), 1);
    }
    return d;
}

// Chooses the queries for a mode; an unknown mode gets none and so finds nothing in the database.
// plain becomes true only for the mode with a single query, because database_hits then runs just
// the first one. length is that of the escaped text, which may differ from what was typed.
std::vector<const Query *> queries_for(long mode, size_t length, bool &plain)
{
    plain = false;
    switch (mode) {
        case 0:
            return {&kNamePrefixObject, &kNamePrefixPatcher};
        case 1:
            plain = true;
            return {&kDottedObject};
        case 2:
            return {&kDottedObject, &kNameObject, &kDescObject, &kDescPatcher, &kTagsObject, &kTagsPatcher};
        case 3: {
            std::vector<const Query *> q;
            if (length >= 2)
                q = {&kNameObject, &kNamePatcher};
            else
                q = {&kNamePrefixObject, &kNamePrefixPatcher};
            // Tags and descriptions are searched from three characters on, in addition to the
            // names: "osc" runs six queries, "os" only the two on names.
            if (length >= 3) q.insert(q.end(), {&kTagsObject, &kTagsPatcher, &kDescObject, &kDescPatcher});
            return q;
        }
        default:
            return {};
    }
}

// names[i] and kinds[i] belong together, so both grow only in add. The first entry for a name wins
// and a later one with another kind is dropped, which makes the order in which sources are asked
// significant.
struct Result {
    std::vector<symbol *> names, kinds;
    std::unordered_set<symbol *> seen;
    void add(symbol *name, symbol *kind)
    {
        if (!name || !seen.insert(name).second) return;
        names.push_back(name);
        kinds.push_back(kind);
    }
};

void database_hits(long mode, const char *text, Result &result)
{
    char *escaped = sqlstring_escape(text);
    if (!escaped) return;
    bool plain = false;
    std::vector<dictionary *> queries;
    // A query that could not be built is left out and the others still run.
    for (const Query *q : queries_for(mode, std::strlen(escaped), plain))
        if (dictionary *d = make_query(*q, escaped)) queries.push_back(d);
    // Can go already: make_query has put the text into symbols of its own.
    sysmem_freeptr(escaped);
    dictionary *results = dictionary_new();
    if (results && !queries.empty()) {
        if (plain)
            ruvdb_search(results, queries[0]);
        else
            ruvdb_search_or(results, static_cast<long>(queries.size()), queries.data());
        long ac = 0;
        atom *av = nullptr;
        if (dictionary_getatoms(results, S("results"), &ac, &av) == RUV_ERR_NONE)
            for (long i = 0; i < ac; ++i) {
                // Rows are expected as dictionaries; an atom of another type has no object pointer
                // to read.
                if (av[i].type != atomtype_obj) continue;
                auto *row = static_cast<dictionary *>(av[i].value.v_obj);
                symbol *name = nullptr, *kind = nullptr;
                if (dictionary_getsym(row, S("_name"), &name) != RUV_ERR_NONE || !name) continue;
                // A row without a kind is still listed, as an "object".
                if (dictionary_getsym(row, S("_kind"), &kind) != RUV_ERR_NONE || !kind) kind = S("object");
                // The prefix query of mode 0 shows these.
                if (mode != 0 && starts_with(name->name, text)) continue;
                result.add(name, kind);
            }
    }
    // The rows belong to results, so it is freed only after the loop has read them. The symbols
    // collected in result remain valid afterwards.
    for (dictionary *d : queries) object_free(d);
    if (results) object_free(results);
}

// Adds names from the object name table for the first two modes; the others rest on the database
// alone. Names the database has already supplied keep the kind found there.
void name_table_matches(long mode, const char *text, Result &result)
{
    if (mode != 0 && mode != 1) return;
    long count = 0;
    symbol **names = nullptr;
    nametab_getmatches(text, &count, &names, mode == 0 ? 1 : 0);
    for (long i = 0; i < count; ++i) result.add(names[i], S("object"));
    // Frees the array only; the symbols in it are shared and stay.
    if (names) sysmem_freeptr(names);
}

// Copies the result into two separate sysmem arrays that the caller frees. It is all or nothing:
// if either allocation fails, both arrays are null and the count is 0. An empty result looks the
// same.
void hand_back(Result &r, long *count, symbol ***names, symbol ***kinds)
{
    const long n = static_cast<long>(r.names.size());
    symbol **na =
        n ? static_cast<symbol **>(sysmem_newptr(n * static_cast<long>(sizeof(symbol *)))) : nullptr;
    symbol **ka =
        n ? static_cast<symbol **>(sysmem_newptr(n * static_cast<long>(sizeof(symbol *)))) : nullptr;
    if (n && (!na || !ka)) {
        if (na) sysmem_freeptr(na);
        if (ka) sysmem_freeptr(ka);
        na = ka = nullptr;
    }
    if (na) {
        std::memcpy(na, r.names.data(), sizeof(symbol *) * static_cast<size_t>(n));
        std::memcpy(ka, r.kinds.data(), sizeof(symbol *) * static_cast<size_t>(n));
    }
    // Any output pointer may be null. An array nobody asked for is freed below instead of being
    // lost.
    if (count) *count = na ? n : 0;
    if (names)
        *names = na;
    else if (na)
        sysmem_freeptr(na);
    if (kinds)
        *kinds = ka;
    else if (ka)
        sysmem_freeptr(ka);
}

// Called before the arguments are checked, so that an early return leaves zero and null in the
// outputs, not leftovers of the caller.
void clear_answer(long *count, symbol ***names, symbol ***kinds, hashtab **history)
{
    if (count) *count = 0;
    if (names) *names = nullptr;
    if (kinds) *kinds = nullptr;
    if (history) *history = nullptr;
}

// ---- messages ----

void info_postname(jnewobj *x, symbol **out)
{
    // For a box whose object could not be created there is no class to ask, so the name comes from
    // the first word of its text, provided that it parses as a symbol; a text starting with a
    // number does not supply one. Otherwise it is the inner object's class name, or null if that
    // object is unusable.
    if (!out) return;
    *out = nullptr;
    if (!jnewobj_valid(x)) return;
    if (x->b.creationfailed) {
        *out = S("");
        long ac = 0;
        atom *av = nullptr;
        if (const char *text = jnewobj_text(x); text && atom_setparse(&ac, &av, text) == RUV_ERR_NONE && ac > 0 &&
            av[0].type == atomtype_sym)
            *out = atom_getsym(av);
        if (av) sysmem_freeptr(av);
        return;
    }
    object *inner = x->b.inner_object;
    if (inner && !object_isnogood(inner)) *out = object_classname(inner);
}

// The box answers completion itself, so it names itself as the receiver, both as the result and
// through out.
object *info_autocompletion(object *box, object **out)
{
    if (out) *out = box;
    return box;
}

}  // namespace

// The namespace comes from the patcher that holds the box. A null or invalid box, one without a
// valid patcher, and a patcher whose namespace is unset or has an empty name all count as "box",
// so the result is never a null pointer for lack of a box.
symbol *jnewobj_classnamespace(object *box)
{
    jbox *b = box && jbox_valid(box) ? reinterpret_cast<jbox *>(box) : nullptr;
    jpatcher *p = b ? b->patcher : nullptr;
    if (p && jpatcher_valid(p) && p->classnamespace && *p->classnamespace->name) return p->classnamespace;
    return S("box");
}

// Hands back a table from typed name to time stamp, owned by the caller, or null when nothing was
// found or the table could not be made.
void jnewobj_searchhistory(const char *text, void *, void *, hashtab **history)
{
    if (!history) return;
    *history = nullptr;
    long count = 0;
    t_historyentry *entries = nullptr;
    // A null text is searched as an empty one.
    userhistory_search(S("newobj"), text ? text : "", &count, &entries);
    if (count < 1 || !entries) return;
    hashtab *h = hashtab_new(0);
    if (h)
        for (long i = 0; i < count; ++i) {
            // The lookup comes before the store because a name can occur more than once: entries
            // with stamps 900 and then 700 for one name leave 900 in the table.
            atom_long stamp = 0;
            // Newest first: an older entry of the same name keeps the newer stamp.
            if (hashtab_lookuplong(h, entries[i].text, &stamp) != RUV_ERR_NONE)
                hashtab_storelong(h, entries[i].text, entries[i].date);
        }
    sysmem_freeptr(entries);
    *history = h;
}

// The answer in the "box" namespace. The database goes first because Result keeps the first kind
// seen for a name, and the name table can only say "object". The history goes back separately and
// is not merged into the names.
void jnewobj_boxclass_autocompletion_query(object *, const char *text, long mode, long *count,
                                           symbol ***names, symbol ***kinds, hashtab **history)
{
    clear_answer(count, names, kinds, history);
    if (!text) return;
    Result r;
    database_hits(mode, text, r);
    name_table_matches(mode, text, r);
    hand_back(r, count, names, kinds);
    if (history) jnewobj_searchhistory(text, nullptr, nullptr, history);
}

// The three modes do not overlap, so a popup can ask for them in turn without getting a name
// twice. For "ad", mode 0 takes "add", mode 1 takes "load", and mode 2 takes "sum" if its digest
// reads "adds numbers". Modes 1 and 2 want at least two characters.
void jnewobj_patcherdomain_autocompletion_query(symbol *name_space, const char *text, long mode, long *count,
                                                symbol ***names, symbol ***kinds)
{
    clear_answer(count, names, kinds, nullptr);
    if (!name_space || !text || mode < 0 || mode > 2) return;
    long n = 0;
    symbol **all = nullptr;
    if (class_namespace_getclassnames(name_space, &n, &all) != RUV_ERR_NONE || n < 1 || !all) {
        if (all) sysmem_freeptr(all);
        return;
    }
    // Sorting comes before the limit is applied, so what gets cut off is the end of the alphabet
    // and not an arbitrary part.
    symbolarray_sort(n, all);
    const size_t length = std::strlen(text);
    Result r;
    for (long i = 0; i < n && static_cast<long>(r.names.size()) < kDomainNameLimit; ++i) {
        const char *name = all[i]->name;
        const bool prefix = starts_with(name, text);
        const bool contains = std::strstr(name, text) != nullptr;
        bool take = false;
        if (mode == 0)
            take = prefix;
        else if (mode == 1)
            take = !prefix && length >= 2 && contains;
        else if (!prefix && !contains && length >= 2) {
            // The digest requires building a class's information dictionary, so it is fetched only
            // in mode 2 and only for names the cheaper tests have not matched.
            const std::string digest = digest_of(name_space, all[i]);
            take = !digest.empty() && digest.find(text) != std::string::npos;
        }
        if (take) r.add(all[i], S("object"));
    }
    // r holds the symbols themselves, not places in this array, so the array can go before the
    // result is handed out.
    sysmem_freeptr(all);
    hand_back(r, count, names, kinds);
}

// Chooses the source by namespace. Typing history exists only for "box"; elsewhere the history
// output is set to null here, as the other query has no such parameter.
void jnewobj_autocompletion_query(object *box, const char *text, long mode, long *count, symbol ***names,
                                  symbol ***kinds, hashtab **history)
{
    symbol *ns = jnewobj_classnamespace(box);
    if (ns != S("box")) {
        if (history) *history = nullptr;
        jnewobj_patcherdomain_autocompletion_query(ns, text, mode, count, names, kinds);
        return;
    }
    jnewobj_boxclass_autocompletion_query(box, text, mode, count, names, kinds, history);
}

// Tells what is being typed: 0 for the object name, 1 for arguments, 2 for attributes. In "cycle~
// 440", caret 3 gives 0 and caret 9 gives 1; in "cycle~ @phase 0.5", caret 10 gives 2.
long jnewobj_tokenmode(object *, const char *text, long caret, const char **after)
{
    if (after) *after = text;
    if (!text) return 0;
    const long length = static_cast<long>(std::strlen(text));
    if (caret > length) caret = length;
    const char *p = text;
    while (*p == ' ') ++p;
    // Points into the caller's text, past leading spaces; it is not a copy and must not be freed.
    if (after) *after = p;
    const char *space = std::strchr(p, ' ');
    // Measured from text and not from p, because the caret counts the leading spaces too. Without
    // a space there is only a name so far.
    if (!space || space - text > caret) return 0;
    for (const char *t = space; *t;) {
        while (*t == ' ') ++t;
        if (!*t) break;
        if (*t == '@') return 2;
        while (*t && *t != ' ') ++t;
    }
    return 1;
}

// Swaps the first word for the chosen name and keeps the rest: "saw~" put into "  cycle~ 440"
// gives "saw~ 440", with both selection ends at 4, right after the name. Leading spaces are
// dropped. The caller frees *newtext, which is null if memory ran out.
long jnewobj_replacenametext(object *, symbol *name, const char *text, long, char **newtext, long *selstart,
                             long *selend)
{
    if (newtext) *newtext = nullptr;
    if (!name) return 0;
    const char *rest = text ? text : "";
    while (*rest == ' ') ++rest;
    std::string out = name->name;
    // The kept part starts with its own space, so no separator is added.
    if (const char *space = std::strchr(rest, ' ')) out += space;
    const long length = static_cast<long>(std::strlen(name->name));
    if (newtext) {
        *newtext = static_cast<char *>(sysmem_newptr(static_cast<long>(out.size() + 1)));
        if (*newtext) std::memcpy(*newtext, out.c_str(), out.size() + 1);
    }
    if (selstart) *selstart = length;
    if (selend) *selend = length;
    return length;
}

// The answer is in *text, owned by the caller and null if the class has no description; the return
// value is 0 in every case. The XML form is preferred to the other one.
long jnewobj_getdescription(object *box, symbol *name, void *, char **text)
{
    if (!text) return 0;
    *text = nullptr;
    if (!name) return 0;
    ClassInfo info(jnewobj_classnamespace(box), name);
    std::string s = text_of(info.d, S("description_xml"));
    if (s.empty()) s = text_of(info.d, S("description"));
    *text = new_text(s);
    return 0;
}

void jnewobj_getnametextandicon(object *box, symbol *name, symbol *kind, char **text, void **icon)
{
    if (text) *text = nullptr;
    // Set before the name is checked, so a caller can ask for the icon alone.
    if (icon) *icon = kind ? filekind_nametoicon(kind) : nullptr;
    if (!name || !text) return;
    symbol *ns = jnewobj_classnamespace(box);
    std::string digest = digest_of(ns, name);
    if (digest.empty()) {
        // The name table may link an object name to a file called differently, and the information
        // may be stored under that file name. The second lookup is skipped when both names are the
        // same, since it would only fail again.
        char file[512] = {0};
        nametab_filename(file, name);
        if (*file && S(file) != name) digest = digest_of(ns, S(file));
    }
    *text = new_text(digest);
}

void jnewobj_getargumentinfo(object *box, symbol *name, long *count, t_jnewobj_arginfo **args)
{
    if (count) *count = 0;
    if (args) *args = nullptr;
    if (!name || !count || !args) return;
    symbol *ns = jnewobj_classnamespace(box);
    ClassInfo info(ns, name);
    if (!info.d) return;
    ruvclass *c = class_findbyname_casefree(ns, name);
    // User interface classes report no arguments. A name with no registered class is not stopped
    // here, as its information was found without one.
    if (c && (c->flags & CLASS_FLAG_UI)) return;
    // Same order as the texts assigned in the lambda below; changing one without the other would
    // put texts into the wrong members.
    static const char *t_jnewobj_arginfo::*const fields[4] = {
        &t_jnewobj_arginfo::fullname, &t_jnewobj_arginfo::type, &t_jnewobj_arginfo::digest,
        &t_jnewobj_arginfo::description};
    *args = read_records(entry_dictionary(info.d, S("objargs")), fields, count,
                         [](dictionary *e, t_jnewobj_arginfo &r, std::array<std::string, 4> &t) {
                             // An argument counts as optional unless its entry says otherwise, and
                             // one without a dictionary is still listed, with empty texts.
                             r.optional = 1;
                             if (!e) return true;
                             t = {text_of(e, S("fullname")), text_of(e, S("type")), text_of(e, S("digest")),
                                  text_of(e, S("description"))};
                             atom_long optional = 1;
                             if (dictionary_getlong(e, S("optional"), &optional) == RUV_ERR_NONE)
                                 r.optional = optional ? 1 : 0;
                             return true;
                         });
}

void jnewobj_getattributeinfo(object *box, symbol *name, long *count, t_jnewobj_attrinfo **attrs)
{
    if (count) *count = 0;
    if (attrs) *attrs = nullptr;
    if (!name || !count || !attrs) return;
    // May hold no dictionary; entry_dictionary and read_records then pass null along, and the
    // count stays at 0.
    ClassInfo info(jnewobj_classnamespace(box), name);
    // Description precedes digest here, the reverse of the argument fields; the lambda's texts
    // follow this order.
    static const char *t_jnewobj_attrinfo::*const fields[3] = {
        &t_jnewobj_attrinfo::type, &t_jnewobj_attrinfo::description, &t_jnewobj_attrinfo::digest};
    *attrs =
        read_records(entry_dictionary(info.d, S("attributes")), fields, count,
                     [](dictionary *e, t_jnewobj_attrinfo &r, std::array<std::string, 3> &t) {
                         if (!e) return true;
                         // The defaults apply when a key is missing: without "set" the attribute
                         // is offered, and without "size" the record keeps 0.
                         atom_long settable = 1, size = 0;
                         // An attribute that cannot be set is not offered.
                         if (dictionary_getlong(e, S("set"), &settable) == RUV_ERR_NONE && settable == 0)
                             return false;
                         if (dictionary_getlong(e, S("size"), &size) == RUV_ERR_NONE)
                             r.size = static_cast<long>(size);
                         t = {text_of(e, S("type")), text_of(e, S("description")), text_of(e, S("digest"))};
                         return true;
                     });
}

// Binds the answers to the message names under which a box is asked for them. M hides each
// signature, so a changed parameter list goes unnoticed by the compiler at this point.
void jnewobj_add_info_methods(ruvclass *c)
{
    class_addmethod(c, M(info_postname), "postname", atomtype_cant, 0);
    class_addmethod(c, M(info_autocompletion), "autocompletion", atomtype_cant, 0);
    class_addmethod(c, M(jnewobj_autocompletion_query), "autocompletion_query", atomtype_cant, 0);
    class_addmethod(c, M(jnewobj_tokenmode), "tokenmode", atomtype_cant, 0);
    class_addmethod(c, M(jnewobj_getdescription), "getdescription", atomtype_cant, 0);
    class_addmethod(c, M(jnewobj_getnametextandicon), "getnametextandicon", atomtype_cant, 0);
    class_addmethod(c, M(jnewobj_getargumentinfo), "getargumentinfo", atomtype_cant, 0);
    class_addmethod(c, M(jnewobj_getattributeinfo), "getattributeinfo", atomtype_cant, 0);
    class_addmethod(c, M(jnewobj_replacenametext), "replacenametext", atomtype_cant, 0);
}
