// The category-owner registry and its shared functions, and the browser model driven
// with a recording owner: queries coalesced by the model's clock, the order of the
// messages an owner hears, the rows its filter keeps, and the "results" notice.
#include "ruv/categoryowner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "browser/search/ruvdb_worker.h"
#include "browser/tests/support/user_collection.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/class.h"
#include "ruv/collection.h"
#include "ruv/db.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/qelem.h"
#include "ruv/registry.h"
#include "ruv/ruvdb.h"
#include "ruv/sched.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace fs = std::filesystem;

namespace {

// ---- a recording owner ----------------------------------------------------

struct RecordingOwner {
    // Has to stay the first member: the handlers get the object's address as a RecordingOwner, and
    // recording_new returns the address of ob.
    object ob;
    symbol *classnamespace;
};

std::vector<std::string> g_heard;  // messages to every recording owner, in order
// Row 1 is the one owner_filter skips and row 2 the one it gives metadata. The strings aren't
// const because owner_nthresult hands out pointers into them.
std::vector<std::string> g_rows = {"kick.wav", "skip me.wav", "snare loop.wav"};
bool g_skip_all = false;
// The base queries the owner answers until it has finalized, and its search's SQL
// (empty: the owner makes its own rows).
std::vector<std::string> g_base_sql;
bool g_finalized = false;
std::string g_query_sql;
ruvclass *g_owner_class = nullptr;

// Answers the nth base query, or null to end the series. With two strings set, 0 and 1 get SQL and
// 2 gets null; after a finalize even 0 gets null, which lets a test tell a second round from the
// first.
void owner_basequery(RecordingOwner *, long n, char **sql)
{
    g_heard.push_back("basequery " + std::to_string(n));
    const bool known = !g_finalized && n < static_cast<long>(g_base_sql.size());
    *sql = known ? g_base_sql[static_cast<size_t>(n)].data() : nullptr;
}

void owner_baseresult(RecordingOwner *, long n, long row, long fieldcount, char **fields)
{
    std::string line = "baseresult " + std::to_string(n) + " row " + std::to_string(row) + ":";
    for (long f = 0; f < fieldcount; ++f) line += std::string(" ") + (fields[f] ? fields[f] : "NULL");
    g_heard.push_back(line);
}

void owner_finalize(RecordingOwner *)
{
    g_heard.push_back("finalize");
    g_finalized = true;
}

// With a null *sql the model asks for rows through "results" and "nthresult"; with g_query_sql set
// the rows come from the database. The tab is recorded as -1 if it didn't arrive in "extra", so a
// lost dictionary shows up in g_heard.
void owner_query(RecordingOwner *, symbol *text, dictionary *extra, char **sql)
{
    atom_long tab = -1;
    if (extra) dictionary_getlong(extra, gensym("tab"), &tab);
    g_heard.push_back(std::string("query ") + text->name + " tab " + std::to_string(tab));
    *sql = g_query_sql.empty() ? nullptr : g_query_sql.data();
}

void owner_results(RecordingOwner *, long *count, long *fieldcount)
{
    g_heard.push_back("results");
    *count = static_cast<long>(g_rows.size());
    *fieldcount = 1;
}

void owner_nthresult(RecordingOwner *, long row, char **fields)
{
    fields[0] = g_rows[static_cast<size_t>(row)].data();
}

// Keeps the display name alive after owner_filter returns a pointer to it. The next kept row
// overwrites it, so the model has to take the text before it filters another row.
std::string g_display;

void owner_filter(RecordingOwner *, long row, long, char **fields, dictionary *, char **displayname,
                  char *skip, dictionary **metadata, symbol **kind)
{
    g_heard.push_back("filter " + std::to_string(row));
    // Skipping goes by row number, not by text, so the same filter serves the owner's own rows and
    // those of an SQL search. The call is recorded first, so "filter 1" is heard although row 1
    // stays out of the results.
    if (g_skip_all || row == 1) {
        *skip = 1;
        return;
    }
    g_display = std::string("<") + fields[0] + ">";
    *displayname = g_display.data();
    *kind = gensym("audiofile");
    if (row == 2) *metadata = dictionary_sprintf("@path %s", "/tmp/loops");
}

object *recording_new(symbol *, symbol *classnamespace)
{
    auto *x = static_cast<RecordingOwner *>(object_alloc(g_owner_class));
    x->classnamespace = classnamespace;
    return &x->ob;
}

// May be called again by another test: the class is built once for the process, while the category
// is registered on each call.
void register_recording_owner()
{
    if (!g_owner_class) {
        g_owner_class =
            class_new("recording_categoryowner", nullptr, nullptr, sizeof(RecordingOwner), nullptr, 0);
        class_addmethod(g_owner_class, reinterpret_cast<method>(owner_basequery), "basequery", atomtype_cant,
                        0);
        class_addmethod(g_owner_class, reinterpret_cast<method>(owner_baseresult), "baseresult",
                        atomtype_cant, 0);
        class_addmethod(g_owner_class, reinterpret_cast<method>(owner_finalize), "finalize", atomtype_cant,
                        0);
        class_addmethod(g_owner_class, reinterpret_cast<method>(owner_query), "query", atomtype_cant, 0);
        class_addmethod(g_owner_class, reinterpret_cast<method>(owner_results), "results", atomtype_cant, 0);
        class_addmethod(g_owner_class, reinterpret_cast<method>(owner_nthresult), "nthresult", atomtype_cant,
                        0);
        class_addmethod(g_owner_class, reinterpret_cast<method>(owner_filter), "filter", atomtype_cant, 0);
        class_register(gensym("nobox"), g_owner_class);
    }
    categoryowner_register(gensym("browser_recording"), reinterpret_cast<method>(recording_new));
}

// ---- a client of the model ------------------------------------------------

struct Client {
    object ob;
};

// The dictionaries come from the model and aren't freed here; the tests read them right after the
// run that sent them.
std::vector<dictionary *> g_notices;

void client_notify(Client *, symbol *, symbol *message, object *, void *data)
{
    if (message == gensym("results")) g_notices.push_back(static_cast<dictionary *>(data));
}

object *new_client()
{
    static ruvclass *c = nullptr;
    if (!c) {
        c = class_new("browsermodeltest_client", nullptr, nullptr, sizeof(Client), nullptr, 0);
        class_addmethod(c, reinterpret_cast<method>(client_notify), "notify", atomtype_cant, 0);
        class_register(gensym("nobox"), c);
    }
    return static_cast<object *>(object_alloc(c));
}

// Polls the scheduler with a time ms ahead of now, so that a clock due by then can fire, and then
// works off the queue. The limit of 100 ends the loop even if queued work keeps adding more.
void run_model_for(double ms)
{
    double t = 0;
    clock_getftime(&t);
    t += ms;
    sched_takepoll(1, &t);
    for (int i = 0; i < 100 && sched_queuecount() > 0; ++i) sched_dequeue();
}

// The results of a notice as "filename|kind|displayname|path" lines.
std::vector<std::string> rows_of(dictionary *results)
{
    std::vector<std::string> out;
    long ac = 0;
    atom *av = nullptr;
    // A missing key gives a marker line, so it can't pass for the empty list of a search that kept
    // no rows.
    if (!results || dictionary_getatoms(results, gensym("results"), &ac, &av) != 0) return {"no results key"};
    for (long i = 0; i < ac; ++i) {
        auto *e = static_cast<dictionary *>(atom_getobj(av + i));
        symbol *f = nullptr, *k = nullptr, *d = nullptr;
        dictionary_getsym(e, gensym("filename"), &f);
        dictionary_getsym(e, gensym("kind"), &k);
        dictionary_getsym(e, gensym("displayname"), &d);
        object *meta = nullptr;
        symbol *path = nullptr;
        if (dictionary_getdictionary(e, gensym("metadata"), &meta) == 0 && meta)
            dictionary_getsym(reinterpret_cast<dictionary *>(meta), gensym("path"), &path);
        // A missing entry shows as "?" and a missing path as nothing, so a row without metadata
        // ends in a bare bar, as in "kick.wav|audiofile|<kick.wav>|".
        out.push_back(std::string(f ? f->name : "?") + "|" + (k ? k->name : "?") + "|" + (d ? d->name : "?") +
                      "|" + (path ? path->name : ""));
    }
    return out;
}

dictionary *query_of(const char *text, long tab)
{
    dictionary *q = dictionary_new();
    dictionary_appendsym(q, gensym("text"), gensym(text));
    dictionary_appendsym(q, gensym("category"), gensym("browser_recording"));
    dictionary_appendsym(q, gensym("classnamespace"), gensym("box"));
    dictionary *extra = dictionary_new();
    dictionary_appendlong(extra, gensym("tab"), tab);
    dictionary_appenddictionary(q, gensym("extra"), reinterpret_cast<object *>(extra));
    return q;
}

// The model and its owners outlive a single test, so the globals the owner acts on are reset
// before each one; g_rows isn't, because no test changes it. The client is attached to the model
// so that its notices reach client_notify.
class BrowserModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        browsercategories_initclass();
        register_recording_owner();
        g_heard.clear();
        g_notices.clear();
        g_skip_all = false;
        g_base_sql.clear();
        g_finalized = false;
        g_query_sql.clear();
        model_ = browsermodel_get();
        ASSERT_NE(model_, nullptr);
        client_ = new_client();
        object_attach_byptr(client_, model_);
    }
    void TearDown() override
    {
        // Detached before it is freed, or the shared model could notify an object that no longer
        // exists.
        object_detach_byptr(client_, model_);
        object_free(client_);
    }
    object *model_ = nullptr;
    object *client_ = nullptr;
};

TEST_F(BrowserModel, IsOneSharedObject)
{
    EXPECT_EQ(browsermodel_get(), model_);
    EXPECT_EQ(object_classname(model_), gensym("browsermodel"));
}

// Each query replaces the one still waiting, so of the tabs 0 to 9 the owner hears 9 alone, with
// the text "last".
TEST_F(BrowserModel, TenQueriesInAFewMillisecondsRunOnceWithTheLast)
{
    for (long i = 0; i < 10; ++i) {
        dictionary *q = query_of(i == 9 ? "last" : "early", i);
        object_method(model_, gensym("query"), q);
        object_free(q);  // the model keeps its own copy
    }
    EXPECT_TRUE(g_heard.empty()) << "nothing runs before the model's clock fires";
    run_model_for(20);
    EXPECT_EQ(g_heard,
              (std::vector<std::string>{"query last tab 9", "results", "filter 0", "filter 1", "filter 2"}));
    ASSERT_EQ(g_notices.size(), 1u);
    EXPECT_EQ(rows_of(g_notices[0]),
              (std::vector<std::string>{"kick.wav|audiofile|<kick.wav>|",
                                        "snare loop.wav|audiofile|<snare loop.wav>|/tmp/loops"}));
    run_model_for(20);
    EXPECT_EQ(g_notices.size(), 1u) << "a run leaves no query pending";
}

TEST_F(BrowserModel, AFilterSkippingEveryRowGivesAnEmptyResultList)
{
    g_skip_all = true;
    dictionary *q = query_of("x", 0);
    object_method(model_, gensym("query"), q);
    object_free(q);
    run_model_for(20);
    ASSERT_EQ(g_notices.size(), 1u);
    EXPECT_TRUE(rows_of(g_notices[0]).empty());
}

TEST_F(BrowserModel, AnUnknownCategoryKeepsTheResultsAndStillNotifies)
{
    dictionary *q = query_of("x", 0);
    object_method(model_, gensym("query"), q);
    object_free(q);
    run_model_for(20);
    ASSERT_EQ(g_notices.size(), 1u);
    // Kept to compare addresses: the second notice has to carry this same dictionary, not merely
    // an equal one.
    dictionary *before = g_notices[0];
    q = dictionary_new();
    dictionary_appendsym(q, gensym("category"), gensym("browser_nothing"));
    dictionary_appendsym(q, gensym("classnamespace"), gensym("box"));
    object_method(model_, gensym("query"), q);
    object_free(q);
    // Drops what the first run recorded before the second query runs, so the last check covers the
    // second query alone.
    g_heard.clear();
    run_model_for(20);
    ASSERT_EQ(g_notices.size(), 2u);
    EXPECT_EQ(g_notices[1], before);
    EXPECT_TRUE(g_heard.empty());
}

TEST_F(BrowserModel, BaseQueriesWithoutADatabaseSendNothing)
{
    // Depends on the order of the tests: the next one calls ruvdb_new and nothing here takes the
    // database down again, so this test has to run before it.
    ASSERT_EQ(ruvdb_getdb(), nullptr);
    object_method(model_, gensym("basequery"), gensym("browser_recording"), gensym("box"));
    EXPECT_TRUE(g_heard.empty()) << "no database: no base query and no finalize";
}

TEST_F(BrowserModel, BaseQueriesRunInOrderThenFinalizeAndSqlSearchesFilterTheDatabaseRows)
{
    ruvdb_new();
    ASSERT_NE(ruvdb_getdb(), nullptr);
    // The first query has two rows of two fields, one of them NULL, and the second a single row of
    // one field, so the recorded lines show that row numbers, field counts and nulls come through
    // for each query.
    g_base_sql = {"SELECT 'a.wav', 600 UNION ALL SELECT 'b.wav', NULL", "SELECT 'only'"};
    // "basequery" is carried out during the call, unlike "query", which waits for the clock, so
    // the messages can be checked without running the model.
    object_method(model_, gensym("basequery"), gensym("browser_recording"), gensym("box"));
    EXPECT_EQ(g_heard, (std::vector<std::string>{"basequery 0", "baseresult 0 row 0: a.wav 600",
                                                 "baseresult 0 row 1: b.wav NULL", "basequery 1",
                                                 "baseresult 1 row 0: only", "basequery 2", "finalize"}));
    g_heard.clear();
    object_method(model_, gensym("basequery"), gensym("browser_recording"), gensym("box"));
    EXPECT_EQ(g_heard, (std::vector<std::string>{"basequery 0", "finalize"}))
        << "a finalized owner answers null";

    g_heard.clear();
    // owner_query now answers SQL, so neither "results" nor g_rows plays a part: the database rows
    // go to the filter, which skips row 1, 'skip.wav'.
    g_query_sql = "SELECT 'kick.wav' UNION ALL SELECT 'skip.wav' UNION ALL SELECT 'snare loop.wav'";
    dictionary *q = query_of("k", 2);
    object_method(model_, gensym("query"), q);
    object_free(q);
    run_model_for(20);
    EXPECT_EQ(g_heard, (std::vector<std::string>{"query k tab 2", "filter 0", "filter 1", "filter 2"}));
    ASSERT_EQ(g_notices.size(), 1u);
    EXPECT_EQ(rows_of(g_notices[0]),
              (std::vector<std::string>{"kick.wav|audiofile|<kick.wav>|",
                                        "snare loop.wav|audiofile|<snare loop.wav>|/tmp/loops"}));
    ruvdb_waitforindex();
}

// ---- the registry -----------------------------------------------------------

TEST(CategoryOwnerRegistry, OneOwnerPerCategoryAndClassNamespace)
{
    register_recording_owner();
    // Not null to begin with, so the check below shows that a failed lookup sets it to null. The
    // made-up address is not followed.
    object *none = reinterpret_cast<object *>(1);
    EXPECT_EQ(categoryowner_lookup(gensym("browser_unregistered"), gensym("box"), &none), nullptr);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(categoryowner_lookup(gensym("browser_unregistered"), gensym("box"), nullptr), nullptr);

    object *box = nullptr;
    object *answered = categoryowner_lookup(gensym("browser_recording"), gensym("box"), &box);
    ASSERT_NE(answered, nullptr);
    EXPECT_EQ(answered, box);
    EXPECT_EQ(categoryowner_lookup(gensym("browser_recording"), gensym("box"), nullptr), box);
    // Another name space under the same category gets its own owner of the same class, created
    // with that name space.
    object *other = categoryowner_lookup(gensym("browser_recording"), gensym("dsp.yaz"), nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, box);
    EXPECT_EQ(object_class(other), object_class(box));
    EXPECT_EQ(reinterpret_cast<RecordingOwner *>(other)->classnamespace, gensym("dsp.yaz"));
}

// ---- the shared functions ---------------------------------------------------

std::string filter_condition(const std::string &text, long flags)
{
    // Starts with leftover text, so that a function that appended instead of replacing would fail
    // the checks.
    string *s = string_new("left over");
    categoryowner_setfiltercondition(s, gensym("_filename"), gensym(text.c_str()), flags);
    std::string out = string_getptr(s);
    object_free(s);
    return out;
}

TEST(CategoryOwnerShared, SearchTextConditions)
{
    // With flags 0, one or two characters search by prefix and three or more by prefix or
    // containment; flag 1 makes "ab" also match after a dot. The length counts a doubled quote but
    // not an escape: a' becomes a'', three characters, and gets both patterns, while 5% stays at
    // two although it is written 5\%.
    struct Case {
        const char *text;
        long flags;
        const char *condition;
    } const cases[] = {
        {"", 0, ""},
        {"a", 0, "AND _filename LIKE 'a%' ESCAPE '\\'"},
        {"ab", 1, "AND ( _filename LIKE 'ab%' ESCAPE '\\' OR _filename LIKE '%.ab%' ESCAPE '\\' )"},
        {"osc", 0, "AND ( _filename LIKE 'osc%' ESCAPE '\\' OR _filename LIKE '%osc%' ESCAPE '\\' )"},
        // Two characters, three once the quote is doubled: prefix or contains.
        {"a'", 0, "AND ( _filename LIKE 'a''%' ESCAPE '\\' OR _filename LIKE '%a''%' ESCAPE '\\' )"},
        {"x' OR 1=1 --", 0,
         "AND ( _filename LIKE 'x'' OR 1=1 --%' ESCAPE '\\' OR _filename LIKE '%x'' OR 1=1 --%' ESCAPE '\\' "
         ")"},
        // Pattern characters of the text match only themselves.
        {"5%", 0, "AND _filename LIKE '5\\%%' ESCAPE '\\'"},
        {"a_b\\", 0,
         "AND ( _filename LIKE 'a\\_b\\\\%' ESCAPE '\\' OR _filename LIKE '%a\\_b\\\\%' ESCAPE '\\' )"},
    };
    for (const Case &c : cases) EXPECT_EQ(filter_condition(c.text, c.flags), c.condition) << c.text;
}

TEST(CategoryOwnerShared, ASearchTextOfAnyLengthIsNeverCut)
{
    const std::string text(6000, 'q');
    // The closing quote is doubled, so each pattern holds 6000 letters and two quotes.
    const std::string condition = filter_condition(text + "'", 0);
    EXPECT_EQ(condition, "AND ( _filename LIKE '" + text + "''%' ESCAPE '\\' OR _filename LIKE '%" + text +
                             "''%' ESCAPE '\\' )");
}

TEST(CategoryOwnerShared, BuiltInContentCondition)
{
    string *s = string_new("left over");
    // Flag 0 sets the condition that leaves out built-in content, and flag 1 empties the string,
    // as the second call shows on the text left by the first. The %% pairs are in the text itself;
    // to LIKE they match what a single % does.
    categoryowner_setfactorycontentcondition(s, 0);
    EXPECT_STREQ(
        string_getptr(s),
        "AND (_path NOT LIKE 'Q31:/%%' AND _path NOT LIKE './%%' AND _path NOT LIKE '%%examples%%')");
    categoryowner_setfactorycontentcondition(s, 1);
    EXPECT_STREQ(string_getptr(s), "");
    object_free(s);
}

TEST(CategoryOwnerShared, DescriptionBetweenMarkers)
{
    const std::string long_words(700, 'w');
    // One space at most is dropped next to each marker, so two leading spaces leave one. Without a
    // second marker, or with a null text, nothing is stored and got stays null.
    struct Case {
        const char *text;
        const char *description;  // null: none stored
    } const cases[] = {
        {"patch ## a low-pass filter ## more", "a low-pass filter"},
        {"patch ##tight##", "tight"},
        {"##  two spaces ##", " two spaces"},
        {"no closing ## marker", nullptr},
        {"no markers", nullptr},
        {nullptr, nullptr},
    };
    for (const Case &c : cases) {
        dictionary *d = dictionary_new();
        categoryowner_append_description(c.text, d);
        const char *got = nullptr;
        dictionary_getstring(d, gensym("description"), &got);
        if (c.description)
            EXPECT_STREQ(got, c.description) << c.text;
        else
            EXPECT_EQ(got, nullptr) << (c.text ? c.text : "null");
        object_free(d);
    }
    dictionary *d = dictionary_new();
    // Of 700 letters the first 510 are stored: a longer description is cut, not refused.
    categoryowner_append_description(("##" + long_words + "##").c_str(), d);
    const char *got = nullptr;
    dictionary_getstring(d, gensym("description"), &got);
    EXPECT_EQ(std::string(got ? got : ""), long_words.substr(0, 510));
    object_free(d);
}

TEST(CategoryOwnerShared, CollectionMembershipAndSorting)
{
    collection_initclass();
    const auto write = ruvtest::write_user_collection;
    // The files have to be written before the testers are rebuilt, since the lookups below go by
    // the testers and not by the files on disk.
    write("Loops", {"kick.wav", "snare.wav"});
    write("Drums", {"kick.wav"});
    categoryowner_reinitializecollections();

    struct Case {
        const char *file, *collection;
        long in;
    } const cases[] = {
        {"kick.wav", "Loops", 1},  {"snare.wav", "Loops", 1},  {"kick.wav", "Drums", 1},
        {"snare.wav", "Drums", 0}, {"kick.wav", "Nowhere", 0}, {"hat.wav", "Loops", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(categoryowner_isfileincollection(gensym(c.file), gensym(c.collection)), c.in)
            << c.file << " in " << c.collection;

    linklist *list = linklist_new();
    linklist_append(list, gensym("Drums"));  // already listed: not added again
    // "kick.wav" is in both collections. The first call adds Loops to the Drums already listed,
    // and the second finds both there and adds nothing.
    categoryowner_testcollectionmembership(nullptr, gensym("kick.wav"), list);
    categoryowner_testcollectionmembership(nullptr, gensym("kick.wav"), list);
    categoryowner_sortcollectionlist(list);
    std::vector<std::string> names;
    for (long i = 0; i < linklist_getsize(list); ++i)
        names.emplace_back(static_cast<symbol *>(linklist_getindex(list, i))->name);
    EXPECT_EQ(names, (std::vector<std::string>{"Drums", "Loops"}));
    linklist_chuck(list);
    list = linklist_new();

    // The collection manager's notice rebuilds the testers; anyone else's is not taken.
    write("Hats", {"hat.wav"});
    // The list merely serves as a sender that isn't the manager. The answer is 0, and "hat.wav"
    // stays unknown although its collection is already written.
    EXPECT_EQ(categoryowner_handlecollectionnotify(nullptr, reinterpret_cast<object *>(list),
                                                   gensym("modified"), gensym("Hats")),
              0);
    EXPECT_EQ(categoryowner_isfileincollection(gensym("hat.wav"), gensym("Hats")), 0);
    auto *manager = static_cast<object *>(gensym("##collectionmanager##")->thing);
    ASSERT_NE(manager, nullptr);
    // Even from the manager, a notice without a collection's name answers 0; with the name it
    // answers 1 and "hat.wav" is found.
    EXPECT_EQ(categoryowner_handlecollectionnotify(nullptr, manager, gensym("modified"), nullptr), 0);
    EXPECT_EQ(categoryowner_handlecollectionnotify(nullptr, manager, gensym("modified"), gensym("Hats")), 1);
    EXPECT_EQ(categoryowner_isfileincollection(gensym("hat.wav"), gensym("Hats")), 1);
    object_free(list);
    std::error_code ec;
    char folder[MAX_PATH_CHARS];
    path_standardfolder(PATH_FOLDER_USERPRODUCT, folder);
    // Removes the whole collections folder, so that later tests don't meet these files. With ec a
    // failure is ignored rather than thrown.
    fs::remove_all(fs::path(folder) / "collections", ec);
}

}  // namespace

namespace {

// ---- the query kind ---------------------------------------------------------

t_database *g_kind_db = nullptr;
// The query function is handed no statement, so the database and the SQL reach it through globals,
// which have to be set before "execute" is sent.
const char *g_kind_sql = nullptr;

long kind_query(object *, t_db_result **result)
{
    return db_query_direct(g_kind_db, result, g_kind_sql);
}

TEST(QueryKind, ExecuteAnswersNamesAndLabelsOfTheRecords)
{
    browsercategories_initclass();
    db_init();
    ASSERT_EQ(db_open(gensym("querykindtest"), nullptr, &g_kind_db), 0);
    object *kind =
        static_cast<object *>(object_new(gensym("nobox"), gensym("querykind"), nullptr, gensym("Recent"),
                                         reinterpret_cast<void *>(kind_query), nullptr));
    ASSERT_NE(kind, nullptr);
    symbol *label = nullptr;
    object_method(kind, gensym("getlabel"), &label);
    EXPECT_EQ(label, gensym("Recent"));

    // A NULL label comes back as the empty symbol, so names and labels keep the same length. An
    // empty result and a statement that fails both give a count of 0.
    struct Case {
        const char *sql;
        long count;
        std::vector<std::string> names, labels;
    } const cases[] = {
        {"SELECT 'a.wav', 'A' UNION ALL SELECT 'b.wav', NULL", 2, {"a.wav", "b.wav"}, {"A", ""}},
        {"SELECT 1 WHERE 0", 0, {}, {}},
        {"SELECT FROM nowhere", 0, {}, {}},  // a failing query answers no records
    };
    for (const Case &c : cases) {
        g_kind_sql = c.sql;
        // Starts at -1 so that a count "execute" didn't set can't pass for 0.
        long count = -1;
        symbol **names = nullptr, **labels = nullptr;
        object_method(kind, gensym("execute"), &count, &names, &labels);
        EXPECT_EQ(count, c.count) << c.sql;
        std::vector<std::string> got_names, got_labels;
        for (long i = 0; i < count; ++i) {
            got_names.emplace_back(names[i]->name);
            got_labels.emplace_back(labels[i]->name);
        }
        EXPECT_EQ(got_names, c.names) << c.sql;
        EXPECT_EQ(got_labels, c.labels) << c.sql;
        // The two arrays belong to the caller and are freed for each case; the symbols in them are
        // shared and stay.
        if (names) sysmem_freeptr(names);
        if (labels) sysmem_freeptr(labels);
    }
    object_free(kind);
    db_close(&g_kind_db);
}

}  // namespace
