// The category owners that list module packages, code-generator patchers and
// operators, snippets and collections: each owner's answers over fixture rows of a
// private index, driven in the order the browser model sends its messages, and the
// snippet removal (its alert answered in a window too) and the collection owners'
// reloading after the manager's notices.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "browser/search/ruvdb_worker.h"
#include "browser/tests/support/user_collection.h"
#include "console_capture.h"
#include "gui_display.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/attr.h"
#include "ruv/categoryowner.h"
#include "ruv/class.h"
#include "ruv/collection.h"
#include "ruv/db.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/prefs.h"
#include "ruv/ruvdb.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "ruv/unibrowser_search.h"
#include "search_fixture.h"

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

// Interns a text as a symbol. Equal texts yield the same pointer, which is why the tests can
// compare names and classes with plain EXPECT_EQ on symbols.
symbol *S(const char *s)
{
    return gensym(s);
}

// One fixture row of the _things table. Members left null are stored as SQL NULL, which differs
// from an empty text: the snippet query tests _meta IS NULL. The status defaults to an empty text
// because the owners' queries ask for _status = ''; a row marked "missing" must therefore stay out
// of the lists.
struct Row {
    const char *kind, *filename, *path;
    const char *package = nullptr;
    const char *text = nullptr;
    const char *meta = nullptr;
    const char *desc = nullptr;
    const char *status = "";
};

// A null pointer becomes the bare keyword NULL, without quotes; other text goes through the
// quoting helper, so a name such as it's.png can stand in the statement.
std::string literal(const char *v)
{
    return v ? ruvtest::quoted(v) : std::string("NULL");
}

void insert(t_database *db, const Row &r)
{
    // The file name fills both _filename and _name, so a search on either column finds the same
    // text.
    const std::string sql =
        "INSERT INTO _things (_kind, _filename, _name, _path, _package, _text, _meta, _desc, "
        "_status) VALUES (" +
        literal(r.kind) + ", " + literal(r.filename) + ", " + literal(r.filename) + ", " + literal(r.path) +
        ", " + literal(r.package) + ", " + literal(r.text) + ", " + literal(r.meta) + ", " + literal(r.desc) +
        ", " + literal(r.status) + ")";
    // A fatal assertion in a helper returns from the helper alone. The caller's loop goes on to
    // the next row, and the failed statement is printed with the failure.
    ASSERT_EQ(db_query_direct(db, nullptr, sql.c_str()), 0) << sql;
}

// A dictionary's entries as "key=value" texts joined by ";" (symbols, strings, numbers).
std::string entries_of(dictionary *d)
{
    std::string out;
    long count = 0;
    symbol **keys = nullptr;
    // A null dictionary gives an empty text, so callers can pass on metadata that an owner never
    // set.
    if (!d || dictionary_getkeys_ordered(d, &count, &keys) != 0) return out;
    for (long i = 0; i < count; ++i) {
        long ac = 0;
        atom *av = nullptr;
        dictionary_getatoms(d, keys[i], &ac, &av);
        std::string value;
        const char *text = nullptr;
        // The string form is tried first; symbols, numbers and lists fall through to the atom
        // conversion. A key with no readable value still appears, as "key=".
        if (dictionary_getstring(d, keys[i], &text) == 0 && text) {
            value = text;
        } else {
            // A zero size and a null pointer ask atom_gettext to allocate the buffer itself. The
            // text is copied into value before that buffer is freed.
            long size = 0;
            char *t = nullptr;
            if (ac && atom_gettext(ac, av, &size, &t, ATOM_GETTEXT_SYM_NO_QUOTE) == 0 && t) value = t;
            if (t) sysmem_freeptr(t);
        }
        out += std::string(out.empty() ? "" : ";") + keys[i]->name + "=" + value;
    }
    if (keys) dictionary_freekeys(d, count, keys);
    return out;
}

using FilterFn = void (*)(object *, long, long, char **, dictionary *, char **, char *, dictionary **,
                          symbol **);
using NthFn = void (*)(object *, long, char **);

// Runs an owner as the browser model does, on a private database.
class OwnerRun {
public:
    // The database may be null, as for the operator owners, which answer without SQL. The owner
    // found here is borrowed: this class has no destructor and never frees it.
    OwnerRun(const char *category, const char *classnamespace, t_database *db) : db_(db)
    {
        // Each run makes this call, and some fixtures have made it before, so it has to stand
        // being repeated. It comes before the lookup that needs the categories.
        browsercategories_initclass();
        owner_ = categoryowner_lookup(S(category), S(classnamespace), nullptr);
    }
    object *owner() const { return owner_; }

    // The base queries' SQL texts, run in order, then "finalize".
    Lines base()
    {
        Lines sqls;
        // Query numbers count up from 0 until the owner leaves the pointer null. The pointer is
        // reset on each pass, otherwise the text of the previous query would keep the loop going.
        for (long n = 0;; ++n) {
            char *sql = nullptr;
            object_method(owner_, S("basequery"), reinterpret_cast<void *>(n), &sql);
            if (!sql) break;
            sqls.emplace_back(sql);
            t_db_result *result = nullptr;
            // The text has been recorded by now, so without a database, or when a query fails, the
            // returned list still shows what the owner asked for.
            if (db_ && db_query_direct(db_, &result, sql) == 0 && result) {
                // The row number starts again at 0 for each query, and the owner gets it together
                // with the query number. The records belong to the result, which is freed after
                // the last of them has been handed over.
                long i = 0;
                const long fields = db_result_numfields(result);
                while (char **record = db_result_nextrecord(result))
                    object_method(owner_, S("baseresult"), reinterpret_cast<void *>(n),
                                  reinterpret_cast<void *>(i++), reinterpret_cast<void *>(fields), record);
                object_free(result);
            }
        }
        // Sent even when there was no base query at all, so the owner can complete its tabs from
        // whatever rows it was given.
        object_method(owner_, S("finalize"));
        return sqls;
    }

    // The rows kept, each "filename|kind|displayname|metadata entries".
    Lines query(const char *text, dictionary *extra)
    {
        // Two kinds of owner meet here. One that writes SQL has it run against the database; one
        // that leaves the pointer null holds its rows itself and is asked for them by number. Both
        // sets of rows then pass through the same filter.
        char *sql = nullptr;
        object_method(owner_, S("query"), S(text), extra, &sql);
        // Kept for the tests to compare. An empty text means that the owner supplied the rows
        // itself.
        last_sql = sql ? sql : "";
        std::vector<std::vector<std::string>> rows;
        if (sql) {
            for (auto &r : ruvtest::db_rows(db_, sql)) rows.push_back(r);
        } else {
            long count = 0, fieldcount = 0;
            object_method(owner_, S("results"), &count, &fieldcount);
            // The functions are fetched and called directly through typed pointers, so the
            // arguments arrive exactly as declared in NthFn and FilterFn; those declarations must
            // match the owners' own.
            auto nth = reinterpret_cast<NthFn>(zgetfn(owner_, S("nthresult")));
            for (long i = 0; i < count; ++i) {
                // The owner fills in pointers without being told the size of the array, so 100
                // slots is the limit for a row. Only the first fieldcount of them are read, and
                // the texts are copied before the next row is asked for.
                std::vector<char *> fields(100, nullptr);
                nth(owner_, i, fields.data());
                std::vector<std::string> row;
                for (long f = 0; f < fieldcount; ++f) row.emplace_back(fields[f] ? fields[f] : "NULL");
                rows.push_back(row);
            }
        }
        auto filter = reinterpret_cast<FilterFn>(zgetfn(owner_, S("filter")));
        Lines out;
        for (size_t i = 0; i < rows.size(); ++i) {
            // The filter takes writable C strings. These pointers lead into the strings of
            // rows[i], so rows must not change while they are in use. The text "NULL" turns back
            // into a null pointer here, which is how both sources of rows mark an empty column.
            std::vector<char *> fields;
            for (auto &f : rows[i]) fields.push_back(f == "NULL" ? nullptr : f.data());
            // These start out empty on each row, so nothing carries over from the row before. A
            // kind or display name that the owner leaves unset shows up as "?" in the result.
            char *display = nullptr, skip = 0;
            dictionary *meta = nullptr;
            symbol *kind = nullptr;
            filter(owner_, static_cast<long>(i), static_cast<long>(fields.size()), fields.data(), extra,
                   &display, &skip, &meta, &kind);
            // The filter has the last word: SQL may return a row that the owner then rejects. In
            // the DROV list, plain.ruvpat matches the unsearched query but is dropped here for
            // lack of the dv. prefix.
            if (skip) continue;
            // Column 0 has to be the file name in each owner's rows. A typical line is
            // "dv.osc.ruvpat|clipping|osc|description=a sine oscillator".
            out.push_back(rows[i][0] + "|" + (kind ? kind->name : "?") + "|" + (display ? display : "?") +
                          "|" + entries_of(meta));
            if (meta) object_free(meta);
        }
        return out;
    }

    // The tab labels of "filtertab", and its "defaultvalue" after a "#".
    Lines tabs()
    {
        // The tab dictionaries are reached through atoms inside this one, so they are turned into
        // text before it is freed.
        dictionary *d = nullptr;
        object_method(owner_, S("filtertab"), &d);
        Lines out;
        long ac = 0;
        atom *av = nullptr;
        if (!d || dictionary_getatoms(d, S("tabs"), &ac, &av) != 0) return {"no tabs"};
        for (long i = 0; i < ac; ++i)
            out.push_back(entries_of(static_cast<dictionary *>(atom_getobj(av + i))));
        // Starts at -1 so that a missing default shows as "#-1" and cannot be mistaken for tab 0.
        atom_long def = -1;
        dictionary_getlong(d, S("defaultvalue"), &def);
        out.push_back("#" + std::to_string(def));
        object_free(d);
        return out;
    }

    // Gives the extra dictionary the owner makes for a chosen tab, as text. "{}" stands for an
    // empty dictionary and "null" for none, two answers the tests must be able to tell apart. With
    // the DROV rows, tab 1 gives "{category=filters}".
    std::string extra(long tab)
    {
        dictionary *d = nullptr;
        object_method(owner_, S("ouc_dictionary"), reinterpret_cast<void *>(tab), nullptr, &d);
        std::string out = d ? "{" + entries_of(d) + "}" : "null";
        if (d) object_free(d);
        return out;
    }

    std::string details(dictionary *entry)
    {
        // The flag starts at a nonzero value on purpose. The suffix " (free)" vanishes only if the
        // owner writes 0 itself, so an expected text without the suffix also checks that the flag
        // was set.
        char *text = nullptr, mustfree = 9;
        object_method(owner_, S("makedetails"), entry, &text, &mustfree);
        return std::string(text ? text : "null") + (mustfree ? " (free)" : "");
    }

    // The statement of the latest query() call, overwritten by the next one.
    std::string last_sql;

private:
    object *owner_ = nullptr;
    t_database *db_ = nullptr;
};

// Builds the dictionary that a query receives for the chosen tab. A null category leaves the key
// out altogether, which is what the "All" tab produces. The caller frees it.
dictionary *extra_of(const char *category)
{
    dictionary *d = dictionary_new();
    if (category) dictionary_appendsym(d, S("category"), S(category));
    return d;
}

// Builds a result row as the browser hands it to an owner. The metadata becomes part of the entry,
// so callers free the entry and must not free the metadata again.
dictionary *entry_of(const char *filename, dictionary *meta)
{
    dictionary *e = dictionary_new();
    dictionary_appendsym(e, S("filename"), S(filename));
    if (meta) dictionary_appenddictionary(e, S("metadata"), reinterpret_cast<object *>(meta));
    return e;
}

// The details of an entry for the file, with a described metadata when given.
std::string details_of(OwnerRun &run, const char *filename, const char *description)
{
    // Without a description the entry has no metadata key at all, which makes the owner fall back
    // to the file name.
    dictionary *meta = description ? dictionary_new() : nullptr;
    if (meta) dictionary_appendstring(meta, S("description"), description);
    dictionary *entry = entry_of(filename, meta);
    const std::string out = run.details(entry);
    object_free(entry);
    return out;
}

// Writes the listed attributes as "name=value" in a fixed order. An attribute the owner lacks, or
// one without atoms, is left out: results_classname appears for the snippet owner and for no other
// one checked here. An attribute holding an empty symbol still prints, as "prefix=".
std::string attrs_of(object *owner)
{
    std::string out;
    for (const char *name : {"rowheight", "detailsheight", "label", "description", "omnistring", "prefix",
                             "kind", "multiselect", "results_classname"}) {
        // A zero count with a null pointer lets the attribute call allocate the atoms, so they are
        // freed at the end of each pass.
        long ac = 0;
        atom *av = nullptr;
        if (object_attr_getvalueof(owner, S(name), &ac, &av) != 0 || !ac) continue;
        long size = 0;
        char *t = nullptr;
        atom_gettext(ac, av, &size, &t, ATOM_GETTEXT_SYM_NO_QUOTE);
        out += std::string(out.empty() ? "" : " ") + name + "=" + (t ? t : "");
        if (t) sysmem_freeptr(t);
        sysmem_freeptr(av);
    }
    return out;
}

// ---- module packages -----------------------------------------------------------

class ModuleOwners : public ::testing::Test {
protected:
    // The rows vary one property at a time: description text with, without and tightly inside ##
    // markers, no text, a name without the dv. prefix, a "missing" status, another package, a path
    // without a slash, and another kind. The folders misc, lost and other hold nothing but rows
    // that must not count, so they must never become DROV tabs.
    void SetUp() override
    {
        for (const Row &r : {
                 Row{"clipping", "dv.osc.ruvpat", "/pk/DROV/patchers/oscillators", "DROV",
                     "osc ## a sine oscillator ## more"},
                 Row{"clipping", "dv.lfo.ruvpat", "/pk/DROV/patchers/modulators", "DROV", "no markers"},
                 Row{"clipping", "dv.vcf.ruvpat", "/pk/DROV/patchers/filters", "DROV", "##tight##"},
                 Row{"clipping", "dv.osc2.ruvpat", "/pk/DROV/patchers/oscillators", "DROV"},
                 Row{"clipping", "plain.ruvpat", "/pk/DROV/patchers/misc", "DROV"},
                 Row{"clipping", "dv.gone.ruvpat", "/pk/DROV/patchers/lost", "DROV", nullptr, nullptr,
                     nullptr, "missing"},
                 Row{"clipping", "fader.ruvpat", "/pk/glimmo/patchers/mixers", "glimmo", "## crossfades ##"},
                 Row{"clipping", "blur.ruvpat", "/pk/glimmo/patchers/effects fx", "glimmo"},
                 Row{"clipping", "dv.glimmo.ruvpat", "noslash", "glimmo"},
                 Row{"patcher", "dv.other.ruvpat", "/pk/DROV/patchers/other", "DROV"},
             })
            insert(db_.db(), r);
    }
    // Built anew for each test, since gtest makes a new fixture object every time; rows from one
    // test cannot reach another.
    SearchFixtureDb db_;
};

TEST_F(ModuleOwners, SynthesisPackageListsItsDvModulesByFolder)
{
    OwnerRun drov("browsedrov", "box", db_.db());
    ASSERT_NE(drov.owner(), nullptr);
    EXPECT_EQ(object_classname(drov.owner()), S("drov_categoryowner"));
    EXPECT_EQ(attrs_of(drov.owner()),
              "rowheight=20 detailsheight=60 label=DROV description=DROV files "
              "omnistring=package:drov prefix=.dv kind=patcher multiselect=1");
    // The pattern 'dv.%' in this query keeps the folder misc out of the tabs, because its one file
    // has no such prefix.
    EXPECT_EQ(drov.base(), (Lines{"SELECT _path FROM _things WHERE _status = '' AND _kind IS 'clipping' AND "
                                  "_package = 'DROV' AND _filename LIKE 'dv.%'"}));
    EXPECT_TRUE(drov.base().empty()) << "the folders are kept once found";
    // Two files lie in oscillators but give one tab, and the folders come out in alphabetical
    // order behind "All".
    EXPECT_EQ(drov.tabs(),
              (Lines{"label=All", "label=filters", "label=modulators", "label=oscillators", "#0"}));

    // With three folders the valid tabs are 0 to 3. Tab 0 means no category; 4 and -1 lie outside
    // the range and must give the same empty dictionary, not an error.
    struct Case {
        long tab;
        const char *extra;
    } const tabs[] = {
        {0, "{}"}, {1, "{category=filters}"}, {3, "{category=oscillators}"}, {4, "{}"}, {-1, "{}"}};
    for (const Case &c : tabs) EXPECT_EQ(drov.extra(c.tab), c.extra) << c.tab;

    // The length of the text decides how it matches. Two characters must begin the file name, so
    // "os" finds nothing although dv.osc.ruvpat contains it; "vcf", with three, is found inside
    // the name. The display name loses both the dv. prefix and the suffix.
    struct Search {
        const char *text, *category;
        Lines rows;
    } const searches[] = {
        {"",
         nullptr,
         {"dv.lfo.ruvpat|clipping|lfo|", "dv.osc.ruvpat|clipping|osc|description=a sine oscillator",
          "dv.osc2.ruvpat|clipping|osc2|", "dv.vcf.ruvpat|clipping|vcf|description=tight"}},
        {"os", nullptr, {}},  // two characters: file names that start with them
        {"dv.o",
         nullptr,
         {"dv.osc.ruvpat|clipping|osc|description=a sine oscillator", "dv.osc2.ruvpat|clipping|osc2|"}},
        {"vcf", nullptr, {"dv.vcf.ruvpat|clipping|vcf|description=tight"}},
        {"",
         "oscillators",
         {"dv.osc.ruvpat|clipping|osc|description=a sine oscillator", "dv.osc2.ruvpat|clipping|osc2|"}},
        {"", "nowhere", {}},
    };
    for (const Search &s : searches) {
        // A fresh dictionary for each search, freed by the test: the owner reads it during the
        // query and the filter calls.
        dictionary *extra = extra_of(s.category);
        EXPECT_EQ(drov.query(s.text, extra), s.rows) << s.text << " " << (s.category ? s.category : "");
        object_free(extra);
    }

    dictionary *extra = extra_of(nullptr);
    drov.query("", extra);
    // The comparison is exact down to the blanks: the three spaces before ORDER BY are where the
    // search and category clauses would stand.
    EXPECT_EQ(drov.last_sql,
              "SELECT _filename, _text FROM _things WHERE _status = '' AND _kind IS 'clipping' AND "
              "_package = 'DROV'   ORDER BY _filename ASC");
    object_free(extra);
    // An apostrophe in the category must be doubled in the statement: it's becomes 'it''s%'. Left
    // single, it would end the SQL text early.
    extra = extra_of("it's");
    drov.query("", extra);
    EXPECT_EQ(drov.last_sql,
              "SELECT _filename, _text FROM _things WHERE _status = '' AND _kind IS 'clipping' AND "
              "_package = 'DROV'  AND (_path LIKE 'it''s%' OR _path LIKE '%it''s%') ORDER BY "
              "_filename ASC");
    object_free(extra);

    // A description is shown by itself. The second entry names a file that is not in the index, so
    // its details come from the entry alone, and its < must be escaped because the text is markup.
    EXPECT_EQ(details_of(drov, "dv.osc.ruvpat", "a sine oscillator"), "a sine oscillator");
    EXPECT_EQ(details_of(drov, "dv.a<b.ruvpat", nullptr), "<b>dv.a&lt;b.ruvpat</b><br />");
}

// The contrast to the DROV owner: there is no prefix to require or cut, so dv.glimmo.ruvpat is
// listed and displayed as dv.glimmo.
TEST_F(ModuleOwners, VideoPackageListsEveryClippingCutAtItsSuffix)
{
    OwnerRun glimmo("browseglimmo", "box", db_.db());
    ASSERT_NE(glimmo.owner(), nullptr);
    EXPECT_EQ(attrs_of(glimmo.owner()),
              "rowheight=20 detailsheight=60 label=Glimmo description=glimmo "
              "omnistring=package:glimmo prefix= kind=patcher multiselect=1");
    EXPECT_EQ(glimmo.base(),
              (Lines{"SELECT _path FROM _things WHERE _status = '' AND  _kind IS 'clipping' AND "
                     "_package = 'glimmo'"}));
    // The file whose path is "noslash" yields no folder and so no tab, yet it still appears in the
    // full list below. The folder name with a space stays one tab.
    EXPECT_EQ(glimmo.tabs(), (Lines{"label=All", "label=effects fx", "label=mixers", "#0"}));
    EXPECT_EQ(glimmo.extra(1), "{category=effects fx}");
    dictionary *extra = extra_of(nullptr);
    EXPECT_EQ(glimmo.query("", extra),
              (Lines{"blur.ruvpat|clipping|blur|", "dv.glimmo.ruvpat|clipping|dv.glimmo|",
                     "fader.ruvpat|clipping|fader|description=crossfades"}));
    EXPECT_EQ(glimmo.last_sql,
              "SELECT _filename, _text FROM _things WHERE _status = '' AND _kind IS 'clipping' "
              "AND _package = 'glimmo'   ORDER BY _filename");
    object_free(extra);

    // This owner cuts the suffix and puts the name in front of the description, where the DROV
    // owner shows the description alone.
    EXPECT_EQ(details_of(glimmo, "fader.ruvpat", "crossfades"), "<b>fader</b> - crossfades");
    EXPECT_EQ(details_of(glimmo, "blur.ruvpat", nullptr), "<b>blur</b>");
}

// ---- code-generator patchers and operators ------------------------------------

TEST(CodeGeneratorOwners, PatcherFilesOfTheirKindOnly)
{
    SearchFixtureDb db;
    // The "missing" row must stay out of the lists, and the yaztzl row must not show among the
    // yazdsp files, nor the other way round.
    for (const Row &r : {Row{"yazdsp", "reverb.yazdsp", "/p"}, Row{"yazdsp", "rev.ring.yazdsp", "/p"},
                         Row{"yaztzl", "blur.yaztzl", "/p"},
                         Row{"yazdsp", "old.yazdsp", "/p", nullptr, nullptr, nullptr, nullptr, "missing"}})
        insert(db.db(), r);
    // A null attrs or sql skips that check, so that a case can test the rows alone. Two characters
    // again match just the start: "ng" finds nothing, while "ring" finds rev.ring.yazdsp. Display
    // names lose the last extension only, which leaves rev.ring.
    struct Case {
        const char *category, *attrs, *text;
        Lines rows;
        const char *sql;
    } const cases[] = {
        {"browseyazdsp",
         "rowheight=20 detailsheight=40 label=Yaz DSP description=Yaz DSP files omnistring=kind:yazdsp "
         "prefix= "
         "kind= multiselect=0",
         "",
         {"rev.ring.yazdsp|yazdsp|rev.ring|", "reverb.yazdsp|yazdsp|reverb|"},
         "SELECT _filename FROM _things WHERE _kind IS 'yazdsp'  AND _status = '' ORDER BY _filename"},
        {"browseyazdsp", nullptr, "ring", {"rev.ring.yazdsp|yazdsp|rev.ring|"}, nullptr},
        {"browseyazdsp", nullptr, "ng", {}, nullptr},
        {"browseyazdsp",
         nullptr,
         "re",
         {"rev.ring.yazdsp|yazdsp|rev.ring|", "reverb.yazdsp|yazdsp|reverb|"},
         "SELECT _filename FROM _things WHERE _kind IS 'yazdsp' AND _filename LIKE 're%' ESCAPE '\\' AND "
         "_status "
         "= '' ORDER BY _filename"},
        {"browseyaztzl",
         "rowheight=20 detailsheight=40 label=Yaz Tazzle description=Yaz Tazzle files omnistring=kind:yaztzl "
         "prefix= kind= multiselect=0",
         "",
         {"blur.yaztzl|yaztzl|blur|"},
         nullptr},
    };
    for (const Case &c : cases) {
        OwnerRun run(c.category, "box", db.db());
        ASSERT_NE(run.owner(), nullptr) << c.category;
        if (c.attrs) {
            EXPECT_EQ(attrs_of(run.owner()), c.attrs);
        }
        // These owners have no folders or collections to gather, so they run no base query and
        // "All" is their single tab.
        EXPECT_TRUE(run.base().empty());
        EXPECT_EQ(run.tabs(), (Lines{"label=All", "#0"}));
        EXPECT_EQ(run.extra(0), "{}");
        dictionary *extra = extra_of(nullptr);
        EXPECT_EQ(run.query(c.text, extra), c.rows) << c.category << " " << c.text;
        if (c.sql) {
            EXPECT_EQ(run.last_sql, c.sql);
        }
        object_free(extra);
    }
    OwnerRun dsp("browseyazdsp", "box", db.db());
    EXPECT_EQ(details_of(dsp, "reverb.yazdsp", nullptr), "<b>reverb.yazdsp</b><br />");
}

// Registers an empty class under the name in the dsp.yaz namespace. The owner needs the name to
// exist there; no instance is made, which is why there is no constructor.
void register_operator(const char *name)
{
    ruvclass *c = class_new(name, nullptr, nullptr, sizeof(object), nullptr, 0);
    class_register(S("dsp.yaz"), c);
}

TEST(CodeGeneratorOwners, OperatorsOfTheNamespaceByGroupAndSearchText)
{
    for (const char *name : {"phasor", "cycle", "newobj", "abs", "accum", "mix.2"}) register_operator(name);
    // The operator dictionary maps a group name to a dictionary whose keys are the operators.
    // accum and mix.2 are registered but put in no group, so they can turn up only in lists that
    // are not limited to a group.
    dictionary *ops = dictionary_new();
    dictionary *osc = dictionary_new();
    dictionary_appendlong(osc, S("phasor"), 1);
    dictionary_appendlong(osc, S("cycle"), 1);
    dictionary *math = dictionary_new();
    dictionary_appendlong(math, S("abs"), 1);
    dictionary_appenddictionary(ops, S("oscillators"), reinterpret_cast<object *>(osc));
    dictionary_appenddictionary(ops, S("math"), reinterpret_cast<object *>(math));
    // The owner finds the groups through the thing pointer of the namespace symbol, so this must
    // be set before the tabs or a query are asked for.
    S("dsp.yaz")->thing = ops;

    // No database is given: names come from the registered classes and groups from the dictionary,
    // and last_sql must stay empty throughout.
    OwnerRun run("browseyazop_dsp", "box", nullptr);
    ASSERT_NE(run.owner(), nullptr);
    EXPECT_EQ(attrs_of(run.owner()),
              "rowheight=20 detailsheight=40 label=Operators description=Yaz DSP Operators "
              "omnistring= prefix= kind= multiselect=0");
    EXPECT_TRUE(run.base().empty());
    EXPECT_EQ(run.tabs(), (Lines{"label=All", "label=oscillators", "label=math", "#0"}));
    EXPECT_EQ(run.extra(1), "{category=oscillators}");
    // Two groups make tabs 0 to 2, so 3 lies past the end and selects no category.
    EXPECT_EQ(run.extra(3), "{}");
    // The full list is alphabetical, while a group keeps the order of its dictionary: phasor
    // before cycle. A group name that does not exist limits nothing and gives the full list.
    struct Case {
        const char *text, *category;
        Lines names;
    } const cases[] = {
        {"", nullptr, {"abs", "accum", "cycle", "mix.2", "phasor"}},  // never "newobj"
        {"ph", nullptr, {"phasor"}},
        {"cy", nullptr, {"cycle"}},
        {"yc", nullptr, {}},  // two characters: only a start
        {"ycl", nullptr, {"cycle"}},
        {"", "oscillators", {"phasor", "cycle"}},
        {"cy", "oscillators", {"cycle"}},
        {"", "nosuchgroup", {"abs", "accum", "cycle", "mix.2", "phasor"}},
    };
    for (const Case &c : cases) {
        dictionary *extra = extra_of(c.category);
        Lines expected;
        // Operators have the kind "object" and no metadata, and the display name stops before the
        // dot: mix.2 is shown as mix.
        for (const std::string &n : c.names)
            expected.push_back(n + "|object|" + (n == "mix.2" ? "mix" : n) + "|");
        EXPECT_EQ(run.query(c.text, extra), expected) << c.text << " " << (c.category ? c.category : "");
        EXPECT_EQ(run.last_sql, "");
        object_free(extra);
    }
    EXPECT_EQ(details_of(run, "cycle", nullptr), "<b>cycle</b><br />");
    // The symbol outlives this test, so its pointer is cleared before the dictionary is freed;
    // otherwise a later lookup would follow it into freed memory. Freeing ops also releases the
    // two groups appended to it.
    S("dsp.yaz")->thing = nullptr;
    object_free(ops);

    // The video operators have no operator dictionary here: only "All", and an error.
    ConsoleCapture cap;
    // Nothing was hung on the symbol for this owner. Both the tabs and the query must cope with
    // that, and the message is expected twice.
    OwnerRun tzl("browseyazop_tzl", "box", nullptr);
    ASSERT_NE(tzl.owner(), nullptr);
    EXPECT_EQ(tzl.tabs(), (Lines{"label=All", "#0"}));
    dictionary *extra = extra_of(nullptr);
    EXPECT_TRUE(tzl.query("", extra).empty());
    object_free(extra);
    EXPECT_EQ(cap.texts(1), (Lines{"yazop_tzl can't get operator dictionary",
                                   "yazop_tzl can't get operator "
                                   "dictionary"}));
}

}  // namespace

namespace {

// ---- a browser that answers the owners' "getnthresult" ----------------------

struct FakeBrowser {
    // The object header has to be the first member, since the object system treats a pointer to
    // this struct as a pointer to an object. The rows live in a global list, so the browser needs
    // no state of its own.
    object ob;
};

// The rows the fake browser shows, where the index is the row number. The dictionaries belong to
// this list: a test hands them over, and the fixtures' TearDown frees them and empties the list.
std::vector<dictionary *> g_browser_rows;

// Rows outside the list give null, for negative numbers as well, so the tests can ask an owner
// about a row that does not exist. The dictionary returned stays the property of the list.
void *browser_getnthresult(FakeBrowser *, long row)
{
    return row >= 0 && static_cast<size_t>(row) < g_browser_rows.size()
               ? g_browser_rows[static_cast<size_t>(row)]
               : nullptr;
}

object *new_browser()
{
    // The class is created and registered on the first call and reused afterwards, so several
    // tests in one process do not register the name twice.
    static ruvclass *c = nullptr;
    if (!c) {
        c = class_new("listownerstest_browser", nullptr, nullptr, sizeof(FakeBrowser), nullptr, 0);
        // The type atomtype_cant marks a method called with plain C arguments, which lets it take
        // a long and return a pointer.
        class_addmethod(c, reinterpret_cast<method>(browser_getnthresult), "getnthresult", atomtype_cant, 0);
        class_register(S("nobox"), c);
    }
    return static_cast<object *>(object_alloc(c));
}

// The user's product folder, under which these tests create and delete real files. TearDown
// removes whole subfolders of it.
fs::path product_folder()
{
    char folder[MAX_PATH_CHARS];
    path_standardfolder(PATH_FOLDER_USERPRODUCT, folder);
    return folder;
}

// Converts a folder to the spelling used for database paths. The fixture rows and the expected
// metadata both go through it, so they agree whatever the platform's path style is.
std::string database_form(const fs::path &folder)
{
    char conformed[MAX_PATH_CHARS];
    path_nameconform(folder.c_str(), conformed, PATH_STYLE_KERNEL, PATH_TYPE_DATABASE);
    return conformed;
}

void write_collection(const char *name, std::vector<const char *> files)
{
    ruvtest::write_user_collection(name, files);
}

// Stores a collection that holds a search text in place of a list of files. Its single atom is
// that text, and its members are whatever the index finds for it.
void write_query_collection(const char *name, const char *text)
{
    atom a;
    atom_setsym(&a, S(text));
    t_collection *c = collection_new(S(name), COLLECTION_TYPE_QUERY, 1, &a);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(collection_write(c, collection_userfolder(1)), 0);
    // The object was needed just to write the file. The owners work from the stored collection, so
    // the copy in memory can go.
    object_free(c);
}

void touch(const fs::path &file)
{
    fs::create_directories(file.parent_path());
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // when the function returns.
    std::ofstream(file) << "{}";
}

// ---- snippets ---------------------------------------------------------------

class SnippetOwner : public ::testing::Test {
protected:
    void SetUp() override
    {
        collection_initclass();
        browsercategories_initclass();
        mine_ = product_folder() / "snippets";
        shared_ = product_folder() / "shared snippets";
        // Real files are needed besides the rows, because the removal tests look on disk to see
        // whether a file is still there.
        for (const char *f : {"drum.loop.ruvsnip", "bass.ruvsnip"}) touch(mine_ / f);
        for (const char *f : {"yaz.ruvsnip", "shared.ruvsnip"}) touch(shared_ / f);
        // Row keeps bare pointers into these strings, so they have to live until the loop below
        // has inserted the rows.
        const std::string mine = database_form(mine_), shared = database_form(shared_);
        // Four rows are usable snippets. The one with a yazaudio type belongs to the dsp.yaz
        // namespace and not to box, the one under Q31:/snippets/ is ruled out by its path, and the
        // last has the wrong kind.
        for (const Row &r : {
                 Row{"snippetfile", "drum.loop.ruvsnip", mine.c_str(), nullptr, nullptr, nullptr,
                     "a drum loop"},
                 Row{"snippetfile", "bass.ruvsnip", mine.c_str()},
                 Row{"snippetfile", "yaz.ruvsnip", shared.c_str(), nullptr, nullptr,
                     R"({"type" : "yazaudio"})"},
                 Row{"snippetfile", "shared.ruvsnip", shared.c_str()},
                 Row{"snippetfile", "built.ruvsnip", "Q31:/snippets/basics"},
                 Row{"patcher", "notasnippet.ruvsnip", mine.c_str()},
             })
            insert(db_.db(), r);
        // The second member is not a snippet, so the Grooves tab must list drum.loop.ruvsnip
        // alone.
        write_collection("Grooves", {"drum.loop.ruvsnip", "elsewhere.wav"});
        // Follows the writing of the collection, since the tests expect its tab from the start.
        categoryowner_reinitializecollections();
        browser_ = new_browser();
    }
    void TearDown() override
    {
        object_free(browser_);
        for (dictionary *d : g_browser_rows) object_free(d);
        g_browser_rows.clear();
        // The error code overload keeps a folder that is already gone from throwing during
        // cleanup.
        std::error_code ec;
        fs::remove_all(product_folder() / "collections", ec);
        fs::remove_all(mine_, ec);
        fs::remove_all(shared_, ec);
    }
    // The browser's rows as the snippet owner's results for them.
    void show(const Lines &files)
    {
        // Fills the fake browser with rows like those the owner would have produced. Anything
        // after a "|" is dropped, so lines from query() work as well as bare names. The display
        // name ends at the last dot: drum.loop.ruvsnip becomes drum.loop.
        for (const std::string &line : files) {
            const std::string name = line.substr(0, line.find('|'));
            const std::string display = name.substr(0, name.rfind('.'));
            const fs::path &folder = name == "shared.ruvsnip" || name == "yaz.ruvsnip" ? shared_ : mine_;
            dictionary *meta = dictionary_new();
            dictionary_appendsym(meta, S("path"), S(database_form(folder).c_str()));
            dictionary *e = entry_of(name.c_str(), meta);
            dictionary_appendsym(e, S("displayname"), S(display.c_str()));
            g_browser_rows.push_back(e);
        }
    }
    // Asks for the context menu of a row and joins its items with commas. The caller owns the
    // array and frees it; the item symbols are not freed.
    std::string menu(OwnerRun &run, long row)
    {
        long count = 0;
        symbol **items = nullptr;
        object_method(run.owner(), S("getcontextmenu"), browser_, reinterpret_cast<void *>(row), &count,
                      &items);
        std::string out;
        for (long i = 0; i < count; ++i) out += (i ? "," : "") + std::string(items[i]->name);
        if (items) sysmem_freeptr(items);
        return out;
    }
    SearchFixtureDb db_;
    fs::path mine_, shared_;
    object *browser_ = nullptr;
};

TEST_F(SnippetOwner, ListsTheSnippetsOfTheNamespaceWithCollectionTabs)
{
    OwnerRun run("browser_snippet", "box", db_.db());
    ASSERT_NE(run.owner(), nullptr);
    EXPECT_EQ(attrs_of(run.owner()),
              "rowheight=20 detailsheight=60 label=Snippets description=snippets "
              "omnistring=kind:snippet factory:true prefix= kind=snippetfile multiselect=0 "
              "results_classname=photogrid");
    EXPECT_EQ(run.base(),
              (Lines{"SELECT _filename, _path, _text FROM _things WHERE (_status = '' AND _kind IS "
                     "'snippetfile' AND _path NOT LIKE 'Q31:/snippets/%'  AND (_meta IS NULL) ) "}));
    EXPECT_TRUE(run.base().empty()) << "loaded";
    // The tabs are collections here, not folders: "All" first, then the collection names.
    EXPECT_EQ(run.tabs(), (Lines{"label=All", "label=Grooves", "#0"}));
    EXPECT_EQ(run.extra(0), "{}");
    EXPECT_EQ(run.extra(1), "{category=Grooves}");
    EXPECT_EQ(run.extra(2), "{}");

    // The folders depend on the machine, so the expected lines are put together at run time.
    const std::string mine = database_form(mine_), shared = database_form(shared_);
    // The yaz snippet is absent even from the full list because its _meta is not NULL. A row
    // without a description still carries an empty "description=" entry.
    struct Case {
        const char *text, *category;
        Lines rows;
    } const cases[] = {
        {"",
         nullptr,
         {"bass.ruvsnip|snippetfile|bass|path=" + mine + ";description=",
          "drum.loop.ruvsnip|snippetfile|drum.loop|path=" + mine + ";description=a drum loop",
          "shared.ruvsnip|snippetfile|shared|path=" + shared + ";description="}},
        {"",
         "Grooves",
         {"drum.loop.ruvsnip|snippetfile|drum.loop|path=" + mine + ";description=a drum loop"}},
        {"dr",
         nullptr,
         {"drum.loop.ruvsnip|snippetfile|drum.loop|path=" + mine + ";description=a drum loop"}},
        {"loop",
         nullptr,
         {"drum.loop.ruvsnip|snippetfile|drum.loop|path=" + mine + ";description=a drum loop"}},
        {"op", nullptr, {}},
    };
    for (const Case &c : cases) {
        dictionary *extra = extra_of(c.category);
        EXPECT_EQ(run.query(c.text, extra), c.rows) << c.text;
        object_free(extra);
    }
    dictionary *extra = extra_of(nullptr);
    run.query("", extra);
    EXPECT_EQ(run.last_sql,
              "SELECT _filename, _path, _desc, _text FROM _things WHERE (_status = '' AND _kind IS "
              "'snippetfile'  AND _status = '' AND _path NOT LIKE 'Q31:/snippets/%'  AND (_meta IS "
              "NULL) ) ORDER BY _filename");
    // A search text of any length goes whole into the SQL.
    const std::string longtext(6000, 'q');
    run.query(longtext.c_str(), extra);
    EXPECT_NE(run.last_sql.find("'%" + longtext + "%'"), std::string::npos);
    // ORDER BY comes after the search text, so finding it shows that the end of the statement was
    // not cut off either.
    EXPECT_NE(run.last_sql.find("ORDER BY _filename"), std::string::npos);
    object_free(extra);

    OwnerRun yaz("browser_snippet", "dsp.yaz", db_.db());
    // The same category in another namespace has an owner of its own, so what the box owner has
    // already loaded does not count here and its base query runs anew.
    ASSERT_NE(yaz.owner(), run.owner());
    EXPECT_EQ(yaz.base(),
              (Lines{"SELECT _filename, _path, _text FROM _things WHERE (_status = '' AND _kind IS "
                     "'snippetfile' AND _path NOT LIKE 'Q31:/snippets/%'  AND (_meta LIKE '%: "
                     "\"yazaudio\"%') ) "}));
    extra = extra_of(nullptr);
    // The pattern looks for a colon, a space and the quoted word. The fixture text {"type" :
    // "yazaudio"} contains just that sequence, so this one row is found.
    EXPECT_EQ(yaz.query("", extra), (Lines{"yaz.ruvsnip|snippetfile|yaz|path=" + shared + ";description="}));
    object_free(extra);
}

TEST_F(SnippetOwner, DetailsDragNamesAndTheViewsAttributes)
{
    OwnerRun run("browser_snippet", "box", db_.db());
    ASSERT_NE(run.owner(), nullptr);
    dictionary *meta = dictionary_new();
    dictionary_appendsym(meta, S("path"), S("/snips"));
    // The dimensions are a list of two numbers, width then height, and appear as "(120 x 80)". The
    // bare entry has neither size nor path, and its details end after the name.
    atom size[2];
    atom_setlong(size, 120);
    atom_setlong(size + 1, 80);
    dictionary_appendatoms(meta, S("dimensions"), 2, size);
    dictionary *e = entry_of("drum.loop.ruvsnip", meta);
    dictionary *bare = entry_of("a<b.ruvsnip", nullptr);
    EXPECT_EQ(run.details(e), "<b>drum.loop.ruvsnip</b> (120 x 80)<br />/snips");
    EXPECT_EQ(run.details(bare), "<b>a&lt;b.ruvsnip</b> ");
    // The entries now belong to the browser list, so the test does not free them itself.
    g_browser_rows = {e, bare};
    symbol *name = nullptr;
    object_method(run.owner(), S("getname"), browser_, reinterpret_cast<void *>(0), S("default"), &name);
    EXPECT_EQ(name, S("/snips/drum.loop.ruvsnip"));
    // The variable still holds the name from row 0, so this check passes only if the owner writes
    // the default itself. An entry without a path gives the default, and so does row 7, which does
    // not exist.
    object_method(run.owner(), S("getname"), browser_, reinterpret_cast<void *>(1), S("default"), &name);
    EXPECT_EQ(name, S("default"));
    object_method(run.owner(), S("getname"), browser_, reinterpret_cast<void *>(7), S("default"), &name);
    EXPECT_EQ(name, S("default"));
    symbol *first = nullptr, *second = nullptr;
    object_method(run.owner(), S("viewcontrol"), &first, &second);
    EXPECT_EQ(first, S("View by Preview"));
    EXPECT_EQ(second, S("View by Name"));

    // Closing keeps the results view's class for the next session.
    object_attr_setsym(run.owner(), S("results_classname"), S("results"));
    object_method(run.owner(), S("close"));
    symbol *kept = nullptr;
    dictionary_getsym(simpleprefs_dictionary(), S("snippet_categoryowner_resultsclass"), &kept);
    EXPECT_EQ(kept, S("results"));
}

TEST_F(SnippetOwner, RemovesOnlyTheUsersOwnSnippetFiles)
{
    OwnerRun run("browser_snippet", "box", db_.db());
    ASSERT_NE(run.owner(), nullptr);
    show({"drum.loop.ruvsnip", "shared.ruvsnip"});
    EXPECT_EQ(menu(run, 0), "Remove drum.loop");
    // The leading parenthesis marks the item as disabled. A row that does not exist gives a
    // disabled item with no name after it.
    EXPECT_EQ(menu(run, 1), "(Remove shared") << "outside the user's snippets the item is disabled";
    EXPECT_EQ(menu(run, 5), "(Remove ");

    // Without a display the alert takes its first button, OK.
    ConsoleCapture cap;
    // The forbidden removal comes first, while the console is still empty: this proves that no
    // question was asked. The single line expected after the second call then belongs to the
    // permitted removal.
    object_method(run.owner(), S("contextmenu"), browser_, reinterpret_cast<void *>(1),
                  reinterpret_cast<void *>(1));
    EXPECT_TRUE(fs::exists(shared_ / "shared.ruvsnip"))
        << "a snippet outside the user's folder is never deleted";
    EXPECT_TRUE(cap.texts().empty()) << "and nothing is asked";
    object_method(run.owner(), S("contextmenu"), browser_, reinterpret_cast<void *>(0),
                  reinterpret_cast<void *>(1));
    EXPECT_EQ(cap.texts(), (Lines{"Remove drum.loop"})) << "the user is asked first";
    EXPECT_FALSE(fs::exists(mine_ / "drum.loop.ruvsnip"));
    EXPECT_TRUE(fs::exists(mine_ / "bass.ruvsnip"));
}

TEST_F(SnippetOwner, ACollectionChangeReloadsTheTabsOnceTheBrowserCloses)
{
    OwnerRun run("browser_snippet", "box", db_.db());
    ASSERT_NE(run.owner(), nullptr);
    // The first base query loads the owner and makes it count as open; the test depends on this,
    // because a change is handled differently while it is open.
    run.base();
    EXPECT_EQ(run.tabs(), (Lines{"label=All", "label=Grooves", "#0"}));
    write_collection("Basslines", {"bass.ruvsnip"});  // the manager tells its clients
    EXPECT_TRUE(run.base().empty()) << "while the browser is open the owner only notes the change";
    EXPECT_EQ(run.tabs(), (Lines{"label=All", "label=Grooves", "#0"}));
    object_method(run.owner(), S("close"));
    // One statement means that the owner has dropped what it had loaded. Only then does the new
    // collection appear, sorted in before Grooves.
    EXPECT_EQ(run.base().size(), 1u) << "closed: the base query runs again";
    EXPECT_EQ(run.tabs(), (Lines{"label=All", "label=Basslines", "label=Grooves", "#0"}));
    // Once closed, a change drops the collections at once.
    write_collection("Drums", {"drum.loop.ruvsnip"});
    object_method(run.owner(), S("close"));
    EXPECT_EQ(run.base().size(), 1u);
    EXPECT_EQ(run.tabs(), (Lines{"label=All", "label=Basslines", "label=Drums", "label=Grooves", "#0"}));
}

// In a window the removal waits for the user's answer: Cancel keeps the file.
class GuiSnippetOwner : public SnippetOwner {};

// Answers the alert that shows with the button of that code (OK 1, Cancel 3).
struct AlertAnswer : juce::Timer {
    explicit AlertAnswer(int code) : code_(code) { startTimer(20); }
    // JUCE wants the timer stopped before the derived part goes away, or a tick could reach an
    // object half destroyed.
    ~AlertAnswer() override { stopTimer(); }
    void timerCallback() override
    {
        if (auto *alert = dynamic_cast<juce::AlertWindow *>(juce::Component::getCurrentlyModalComponent())) {
            asked.push_back(alert->getName().toStdString());
            alert->exitModalState(code_);
        }
    }
    int code_;
    Lines asked;
};

TEST_F(GuiSnippetOwner, CancelKeepsTheFileAndOkRemovesIt)
{
    // Without a display the alert takes OK by itself, so the Cancel case could not be tested.
    ASSERT_TRUE(ruvtest::has_display());
    OwnerRun run("browser_snippet", "box", db_.db());
    ASSERT_NE(run.owner(), nullptr);
    show({"drum.loop.ruvsnip"});
    // Cancel has to come first: the OK case deletes the file that the Cancel case expects to find.
    const struct {
        int answer;
        bool kept;
    } cases[] = {{3, true}, {1, false}};
    for (const auto &c : cases) {
        // One answerer per case, so the list of titles starts empty and the timer stops when the
        // case ends.
        AlertAnswer answer(c.answer);
        object_method(run.owner(), S("contextmenu"), browser_, reinterpret_cast<void *>(0),
                      reinterpret_cast<void *>(1));
        EXPECT_EQ(answer.asked, (Lines{"Remove drum.loop"})) << c.answer;
        EXPECT_EQ(fs::exists(mine_ / "drum.loop.ruvsnip"), c.kept) << c.answer;
    }
}

// ---- collections --------------------------------------------------------------

class CollectionsOwner : public ::testing::Test {
protected:
    void SetUp() override
    {
        collection_initclass();
        browsercategories_initclass();
        unibrowser_search_initclass();
        // These tests use the program's own index and not a private database. Waiting for the
        // indexing to finish before adding rows keeps the two from working on the table at the
        // same time.
        ruvdb_new();
        ruvdb_waitforindex();
        ASSERT_NE(ruvdb_getdb(), nullptr);
        // The /fixture/ paths name no real files. The prefix is what TearDown uses to find these
        // rows again and delete them.
        for (const Row &r :
             {Row{"audiofile", "Kick.wav", "/fixture/snd"}, Row{"audiofile", "BigKick.wav", "/fixture/snd"},
              Row{"imagefile", "it's.png", "/fixture/img"}})
            insert(ruvdb_getdb(), r);
        // Members are stored as bare file names. The last has no row in the index, to show how an
        // unknown member is listed.
        write_collection("Drums", {"Kick.wav", "BigKick.wav", "it's.png", "unknown.xyz"});
        write_query_collection("Found", "BigKick");
        browser_ = new_browser();
    }
    void TearDown() override
    {
        object_free(browser_);
        for (dictionary *d : g_browser_rows) object_free(d);
        g_browser_rows.clear();
        // The index outlives the test, so the rows must be taken out by hand; matching on the path
        // leaves the other rows alone.
        db_query_direct(ruvdb_getdb(), nullptr, "DELETE FROM _things WHERE _path LIKE '/fixture/%'");
        std::error_code ec;
        fs::remove_all(product_folder() / "collections", ec);
        ruvdb_waitforindex();
    }
    object *browser_ = nullptr;
};

TEST_F(CollectionsOwner, ListsTheMembersOfTheChosenCollection)
{
    OwnerRun run("browsecollections", "box", ruvdb_getdb());
    ASSERT_NE(run.owner(), nullptr);
    EXPECT_EQ(attrs_of(run.owner()),
              "rowheight=20 detailsheight=40 label=Collections description=collections "
              "omnistring= prefix= kind= multiselect=0");
    EXPECT_TRUE(run.base().empty());
    // There is no "All" tab here, so tab 0 is already a collection. That is why tab 0 gives a
    // category, and why a query without one finds nothing.
    EXPECT_EQ(run.tabs(), (Lines{"label=Drums", "label=Found", "#0"}));
    EXPECT_EQ(run.extra(0), "{category=Drums}");
    EXPECT_EQ(run.extra(1), "{category=Found}");
    EXPECT_EQ(run.extra(2), "{}");
    // A stored list keeps its own order and leaves the path empty; an unknown member is still
    // listed, with an empty kind. A stored search takes the path from the index. Matching ignores
    // case: "ki" must begin the name and finds Kick.wav, while "KIC", with three characters, finds
    // BigKick.wav too.
    struct Case {
        const char *text, *category;
        Lines rows;
    } const cases[] = {
        {"",
         "Drums",
         {"Kick.wav|audiofile|Kick.wav|path=", "BigKick.wav|audiofile|BigKick.wav|path=",
          "it's.png|imagefile|it's.png|path=", "unknown.xyz||unknown.xyz|path="}},
        {"ki", "Drums", {"Kick.wav|audiofile|Kick.wav|path="}},
        {"KIC", "Drums", {"Kick.wav|audiofile|Kick.wav|path=", "BigKick.wav|audiofile|BigKick.wav|path="}},
        {"", "Found", {"BigKick.wav|audiofile|BigKick.wav|path=/fixture/snd"}},
        {"", "Nowhere", {}},
        {"", nullptr, {}},
    };
    for (const Case &c : cases) {
        dictionary *extra = extra_of(c.category);
        EXPECT_EQ(run.query(c.text, extra), c.rows) << c.text << " " << (c.category ? c.category : "");
        EXPECT_EQ(run.last_sql, "");
        object_free(extra);
    }

    EXPECT_EQ(details_of(run, "Kick.wav", nullptr), "<b>Kick.wav</b><br />audiofile");
    // The attribute was empty at the start of the test; by now it holds the kind of the file last
    // described.
    EXPECT_EQ(object_attr_getsym(run.owner(), S("kind")), S("audiofile"));

    // A dragged row of a stored search is named by its file; a listed name by the default.
    dictionary *listed = dictionary_new();
    dictionary_appendsym(listed, S("path"), S(""));
    dictionary *found = dictionary_new();
    dictionary_appendsym(found, S("path"), S("/fixture/snd"));
    g_browser_rows = {entry_of("Kick.wav", listed), entry_of("BigKick.wav", found)};
    const struct {
        long row;
        symbol *name;
    } drags[] = {{0, S("default")}, {1, S("BigKick.wav")}, {9, S("default")}};
    for (const auto &d : drags) {
        // Reset for each row, so a name left over from the row before cannot satisfy the check.
        symbol *name = nullptr;
        object_method(run.owner(), S("getname"), browser_, reinterpret_cast<void *>(d.row), S("default"),
                      &name);
        EXPECT_EQ(name, d.name) << d.row;
    }
}

TEST_F(CollectionsOwner, ACollectionChangeReloadsOnceTheBrowserCloses)
{
    OwnerRun run("browsecollections", "box", ruvdb_getdb());
    ASSERT_NE(run.owner(), nullptr);
    run.base();
    EXPECT_EQ(run.tabs(), (Lines{"label=Drums", "label=Found", "#0"}));
    // Writing the collection sends the notice while the owner is open, so the tabs must stay as
    // they are until the close.
    write_collection("Hats", {"hat.wav"});
    run.base();
    EXPECT_EQ(run.tabs(), (Lines{"label=Drums", "label=Found", "#0"})) << "open: the change is only noted";
    object_method(run.owner(), S("close"));
    run.base();
    EXPECT_EQ(run.tabs(), (Lines{"label=Drums", "label=Found", "label=Hats", "#0"}));
    // No close is sent after this change. The owner is already closed, so the next base query must
    // bring the shorter list by itself.
    collection_deletenamed("Found");
    run.base();
    EXPECT_EQ(run.tabs(), (Lines{"label=Drums", "label=Hats", "#0"})) << "closed: dropped at once";
}

}  // namespace
