// The Objects category owner over fixture rows of a private file database: the tabs
// and subcategories its base queries build from packages and tags, its search SQL and
// the rows that SQL finds, its details line, the operator check box in a patcher; the
// export of the object list to a file and to the console; and the "objectsearch"
// results provider.
#include "browser/categories/objects_categoryowner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "browser/categories/objectsearch.h"
#include "browser/search/ruvdb_worker.h"
#include "browser/tests/search_fixture.h"
#include "console_capture.h"
#include "objects/ui/uiboxes.h"
#include "ruv/atom.h"
#include "ruv/categoryowner.h"
#include "ruv/class.h"
#include "ruv/classinfo.h"
#include "ruv/db.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/hashtab.h"
#include "ruv/internals.h"
#include "ruv/jgraphics_types.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/ruvdb.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

// One object row of the _things table. An empty status marks a row the queries accept; any other
// text, such as "missing", keeps it out of tabs, searches and exports.
struct ObjectRow {
    const char *name, *package, *tags, *status;
};

// The rows are chosen for their edge cases: tags that repeat the package name, tags that begin
// with another package's name, a tag second in a list with no space after the comma, a name that
// needs escaping, no tags at all, and a status that hides the row. Several tests compare complete
// lists, so a new row changes the expected tabs, search results and kExported.
const ObjectRow kRows[] = {
    {"cycle~", "Gub", "Gub, Gub Synthesis", ""},
    {"gate~", "Gub", "Ruv UI", ""},
    {"slider", "Ruv", "Ruv UI", ""},
    {"+", "Ruv", "Math", ""},
    {"expr", "Ruv", "Lists,Operator", ""},
    {"lores~", "Extras", "filters", ""},
    {"biquad~", "Extras", "Audio,filters", ""},
    {"a<b", "Extras", "", ""},
    {"vell.dial", "Ruv for Vell", "Devices", ""},
    {"secret", "testpackage", "Hidden", ""},
    {"broken~", "Extras", "filters", "missing"},
};

// Leaves _type out of the column list; the queries under test accept NULL there as well as 'iLaX'.
void insert(t_database *db, const ObjectRow &r)
{
    // The joined string is a temporary that lives until the end of this full expression, so its
    // c_str() stays valid for the whole call.
    db_query_direct(db, nullptr,
                    ("INSERT INTO _things (_kind, _name, _package, _tags, _status) VALUES ('object', " +
                     ruvtest::quoted(r.name) + ", " + ruvtest::quoted(r.package) + ", " +
                     ruvtest::quoted(r.tags) + ", " + ruvtest::quoted(r.status) + ")")
                        .c_str());
}

// Class information as a reference page would give it.
dictionary *fixture_info(symbol *ns, symbol *name)
{
    // Symbols are unique for each text, so comparing pointers is enough.
    if (ns != gensym("box")) return nullptr;
    const std::string n = name->name;
    if (n == "cycle~")
        return dictionary_sprintf("@digest \"Sinusoidal oscillator\" @reffile cycle~.ruvref.xml");
    // After the C++ escapes the parser still sees \"less\", so the stored digest holds real quotes
    // along with a comma and a semicolon. The details line must show them plainly and the export
    // must quote them.
    if (n == "a<b")
        return dictionary_sprintf("@digest \"Compare, \\\"less\\\"; or not\" @reffile lt.ruvref.xml");
    // The digest is 300 characters long and there is no "reffile" key, so the export has to write
    // a long text whole and leave the reference column empty.
    if (n == "expr") {
        dictionary *d = dictionary_new();
        dictionary_appendsym(d, gensym("digest"), gensym(std::string(300, 'd').c_str()));
        return d;
    }
    // Names without an entry have no class information; their details end after the dash and their
    // export lines have two empty columns.
    return nullptr;
}

using FilterFn = void (*)(object *, long, long, char **, dictionary *, char **, char *, dictionary **,
                          symbol **);

// Gives each test its own database and its own owner, so loaded tabs and the operator setting do
// not carry over from one test to the next.
class ObjectsOwner : public ::testing::Test {
protected:
    void SetUp() override
    {
        browsercategories_initclass();
        // The provider is global to the process. The setter hands back the one it replaces, which
        // TearDown puts back.
        previous_ = object_refpage_setclassinfoprovider(fixture_info);
        for (const ObjectRow &r : kRows) insert(db_.db(), r);
        owner_ = make_owner();
    }
    void TearDown() override
    {
        object_refpage_setclassinfoprovider(previous_);
        // A test that frees the owner itself must set owner_ to null, as the check box test does,
        // or it would be freed twice.
        if (owner_) object_free(owner_);
    }

    // A fresh owner: the registry's creator, outside the registry's table of owners.
    static object *make_owner()
    {
        // The shared owner is looked up only to check that the registry maps this name to the
        // expected class. It is not freed here, and the tests work on a second instance of the
        // same class.
        object *shared = categoryowner_lookup(gensym("browser_objects"), gensym("box"), nullptr);
        EXPECT_NE(shared, nullptr);
        if (!shared) return nullptr;
        EXPECT_EQ(object_classname(shared), gensym("objects_categoryowner"));
        return static_cast<object *>(object_new(gensym("nobox"), gensym("objects_categoryowner")));
    }

    // Runs the base queries on the fixture database as the browser model does.
    void load()
    {
        // The number of queries is not known beforehand: the owner ends the loop by giving no SQL.
        // Query 0 lists the packages, and the later queries are built from its rows, so each
        // result must be handed over before the next query is asked for.
        for (long n = 0;; ++n) {
            char *sql = nullptr;
            object_method(owner_, gensym("basequery"), reinterpret_cast<void *>(n), &sql);
            if (!sql) break;
            sqls_.emplace_back(sql);
            t_db_result *result = nullptr;
            // A failed assertion leaves load() but not the test that called it.
            ASSERT_EQ(db_query_direct(db_.db(), &result, sql), 0) << sql;
            long row = 0;
            while (char **record = db_result_nextrecord(result))
                object_method(owner_, gensym("baseresult"), reinterpret_cast<void *>(n),
                              reinterpret_cast<void *>(row++),
                              reinterpret_cast<void *>(db_result_numfields(result)), record);
            object_free(result);
        }
        // Comes after the last result and before the tests read any tabs or subcategories.
        object_method(owner_, gensym("finalize"));
    }

    // Returns the search SQL the owner builds for the text and the category dictionary, with
    // "(null)" in place of a null pointer, from which no std::string can be made.
    std::string query_sql(const char *text, dictionary *extra)
    {
        char *sql = nullptr;
        object_method(owner_, gensym("query"), gensym(text), extra, &sql);
        return sql ? sql : "(null)";
    }

    // Runs the owner's SQL on the fixture rows and keeps the first column, the name. The order is
    // that of the query's ORDER BY, so the tests compare order as well as content.
    std::vector<std::string> found(const char *text, dictionary *extra)
    {
        std::vector<std::string> out;
        for (const auto &row : ruvtest::db_rows(db_.db(), query_sql(text, extra))) out.push_back(row[0]);
        return out;
    }

    // As a member it is destroyed after TearDown has run, so the database outlives the owner freed
    // there.
    SearchFixtureDb db_;
    object *owner_ = nullptr;
    classinfo_provider previous_ = nullptr;
    // The base queries in the order load() ran them, where query n belongs to tab n and query 0
    // lists the packages.
    std::vector<std::string> sqls_;
};

// Asks the owner for the dictionary that stands for a tab and a subtab. The caller frees it.
dictionary *extra_of(long tab, long subtab, object *owner)
{
    dictionary *d = nullptr;
    object_method(owner, gensym("ouc_dictionary"), reinterpret_cast<void *>(tab),
                  reinterpret_cast<void *>(subtab), &d);
    return d;
}

// Writes category and subcategory as "Extras/Filters", with "-" for a key that is absent. "(null)"
// means no dictionary at all, which differs from "-/-", a dictionary with neither key.
std::string describe(dictionary *d)
{
    if (!d) return "(null)";
    symbol *c = nullptr, *s = nullptr;
    dictionary_getsym(d, gensym("category"), &c);
    dictionary_getsym(d, gensym("subcategory"), &s);
    return std::string(c ? c->name : "-") + "/" + (s ? s->name : "-");
}

TEST_F(ObjectsOwner, PackagesBecomeTabsAndTagsTheirSubcategories)
{
    load();
    // The rows name five packages, but "testpackage" gets neither a query nor a tab, so the count
    // is 1 + 4 = 5.
    ASSERT_EQ(sqls_.size(), 5u) << "one query for the packages, then one per package";
    EXPECT_EQ(sqls_[0],
              "SELECT DISTINCT _package FROM _things WHERE _status = '' AND _kind = 'object' AND (_type IS "
              "NULL OR  "
              "_type = 'iLaX') GROUP BY LOWER(_package)");
    EXPECT_EQ(
        sqls_[4],
        "SELECT _tags FROM _things WHERE _status = '' AND _kind = 'object' AND (_type IS NULL OR _type = "
        "'iLaX') AND _package = 'Ruv for Vell'");
    // Starts as a non-null value, so the check passes only if the owner really writes null.
    char *again = reinterpret_cast<char *>(1);
    object_method(owner_, gensym("basequery"), reinterpret_cast<void *>(0), &again);
    EXPECT_EQ(again, nullptr) << "loaded: no more base queries";

    dictionary *tabs = nullptr;
    object_method(owner_, gensym("filtertab"), &tabs);
    ASSERT_NE(tabs, nullptr);
    dictionary *same = nullptr;
    object_method(owner_, gensym("filtertab"), &same);
    EXPECT_EQ(same, tabs) << "the owner keeps its one dictionary";
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms(tabs, gensym("tabs"), &ac, &av), 0);
    std::vector<std::string> lines;
    for (long i = 0; i < ac; ++i) {
        auto *tab = static_cast<dictionary *>(atom_getobj(av + i));
        symbol *label = nullptr;
        dictionary_getsym(tab, gensym("label"), &label);
        std::string line = label ? label->name : "?";
        long sc = 0;
        atom *sv = nullptr;
        // The "All" tab has no list of subcategories, so its line stays the bare label.
        if (dictionary_getatoms(tab, gensym("subcategories"), &sc, &sv) == 0)
            for (long j = 0; j < sc; ++j) line += std::string(j ? ", " : ": ") + atom_getsym(sv + j)->name;
        lines.push_back(line);
    }
    // In Gub, the tag "Gub" equals the package and disappears, "Gub Synthesis" loses its prefix,
    // and "Ruv UI" of gate~ adds nothing. In Extras, "filters" gets a capital and appears once
    // although two rows have it. "Devices" makes no subcategory of Ruv for Vell. The names are
    // sorted after a leading "All".
    EXPECT_EQ(lines, (std::vector<std::string>{"All", "Extras: All, Audio, Filters", "Gub: All, Synthesis",
                                               "Ruv: All, Lists, Math, Operator, UI", "Ruv for Vell: All"}));
    atom_long def = -1;
    dictionary_getlong(tabs, gensym("defaultvalue"), &def);
    EXPECT_EQ(def, 0);

    // Subtab 0 is "All", so in Extras subtab 2 is Filters, while the submenu count leaves "All"
    // out and is 2. A subtab past the end (3, 9) keeps the category and drops the subcategory; a
    // tab out of range (5 or -1) gives neither key and a count of 0.
    struct Case {
        long tab, subtab;
        const char *extra;
        long submenus;
    } const cases[] = {
        {0, 0, "All/-", 0},         {1, 0, "Extras/All", 2}, {1, 2, "Extras/Filters", 2},
        {2, 1, "Gub/Synthesis", 1}, {3, 4, "Ruv/UI", 4},     {4, 0, "Ruv for Vell/All", 0},
        {3, 9, "Ruv/-", 4},         {5, 0, "-/-", 0},        {-1, 0, "-/-", 0},
    };
    for (const Case &c : cases) {
        dictionary *d = extra_of(c.tab, c.subtab, owner_);
        EXPECT_EQ(describe(d), c.extra) << c.tab << " " << c.subtab;
        if (d) object_free(d);
        // Starts at -1 so that an expected 0 must have been written by the owner.
        long count = -1;
        object_method(owner_, gensym("submenucount"), reinterpret_cast<void *>(c.tab), &count);
        EXPECT_EQ(count, c.submenus) << c.tab;
    }
}

TEST_F(ObjectsOwner, ALongTagIsCutBetweenCharacters)
{
    // 254 bytes, then a two-byte character that a cut at 255 bytes would split.
    const std::string tag = std::string(254, 'w') + "\xc3\xa9";
    // "Wide" sorts after "Ruv for Vell", which makes it tab 5, and its only tag is subtab 1.
    insert(db_.db(), {"wide", "Wide", tag.c_str(), ""});
    load();
    dictionary *d = extra_of(5, 1, owner_);
    // The two-byte character is dropped whole, leaving 254 bytes: the first letter made a capital,
    // then 253 more.
    EXPECT_EQ(describe(d), "Wide/W" + std::string(253, 'w'));
    object_free(d);
}

TEST_F(ObjectsOwner, SearchesByPackageSubcategoryTextAndOperators)
{
    load();
    dictionary *all = extra_of(0, 0, owner_);
    // A short text must match at the start of a name or right after a dot. With operators off,
    // tags that begin with Operator or Math are refused both at the start of the tag list and
    // after a comma. The "All" tab adds no package condition.
    EXPECT_EQ(
        query_sql("ab", all),
        "SELECT _name FROM _things WHERE _kind = 'object' AND (_type IS NULL OR _type = 'iLaX') AND _status "
        "= "
        "''  AND ( _name LIKE 'ab%' ESCAPE '\\' OR _name LIKE '%.ab%' ESCAPE '\\' )  AND (_tags NOT LIKE "
        "'Operator%' AND _tags NOT LIKE '%,Operator%' AND _tags NOT LIKE 'Math%' AND _tags NOT LIKE "
        "'%,Math%') ORDER BY _name");
    // "secret" is found under "All" although its package has no tab, while "broken~" is never
    // found because of its status. Switching operators on adds "+" (Math) and "expr", whose
    // Operator tag comes second. The row "a<b" passes the NOT LIKE tests because its tags are an
    // empty text; NULL would fail them.
    struct Case {
        long tab, subtab;
        const char *text;
        char operators;
        std::vector<std::string> names;
    } const cases[] = {
        {0, 0, "", 0, {"a<b", "biquad~", "cycle~", "gate~", "lores~", "secret", "slider", "vell.dial"}},
        {0,
         0,
         "",
         1,
         {"+", "a<b", "biquad~", "cycle~", "expr", "gate~", "lores~", "secret", "slider", "vell.dial"}},
        {1, 2, "", 0, {"biquad~", "lores~"}},  // "filters" first or after a comma
        {2, 1, "", 0, {"cycle~"}},             // the tag " Gub Synthesis", its space kept
        {3, 4, "", 0, {"slider"}},
        {3, 0, "s", 1, {"slider"}},
        {0, 0, "lo", 0, {"lores~"}},
        {0, 0, "dial", 0, {"vell.dial"}},
        {0, 0, "di", 0, {"vell.dial"}},  // a short text also after a dot
        {4, 0, "", 0, {"vell.dial"}},
    };
    for (const Case &c : cases) {
        // The attribute stays set on the owner, so each case sets it anew and does not depend on
        // the one before.
        object_attr_setchar(owner_, gensym("operators"), c.operators);
        dictionary *extra = extra_of(c.tab, c.subtab, owner_);
        EXPECT_EQ(found(c.text, extra), c.names) << c.tab << " " << c.subtab << " '" << c.text << "'";
        object_free(extra);
    }
    object_free(all);

    // A category's quotes stay inside its literal.
    dictionary *odd = dictionary_new();
    // If the quotes ended the literal, the OR part would be true for the rows and the list would
    // not be empty.
    dictionary_appendsym(odd, gensym("category"), gensym("x' OR '1'='1"));
    EXPECT_TRUE(found("", odd).empty());
    object_free(odd);
}

TEST_F(ObjectsOwner, DetailsNameTheClassEscapedWithItsDigest)
{
    // The method is fetched and called directly with its full argument list. Nothing checks the
    // cast, so FilterFn must match the method's real signature.
    auto filter = reinterpret_cast<FilterFn>(zgetfn(owner_, gensym("filter")));
    ASSERT_NE(filter, nullptr);
    char name[] = "cycle~";
    char *fields[] = {name};
    char *display = nullptr;
    char skip = 0;
    symbol *kind = nullptr;
    filter(owner_, 0, 1, fields, nullptr, &display, &skip, nullptr, &kind);
    EXPECT_STREQ(display, "cycle~");
    EXPECT_EQ(kind, gensym("object"));
    EXPECT_EQ(skip, 0);

    // Far longer than an ordinary class name; the details must still contain all 600 characters.
    const std::string long_name(600, 'n');
    struct Case {
        const char *filename;  // null: none in the entry
        std::string details;
    } const cases[] = {
        {"cycle~", "<b>cycle~</b> - Sinusoidal oscillator"},
        {"a<b", "<b>a&lt;b</b> - Compare, \"less\"; or not"},
        {"R&D>", "<b>R&amp;D&gt;</b> - "},
        {long_name.c_str(), "<b>" + long_name + "</b> - "},
        {nullptr, ""},
    };
    for (const Case &c : cases) {
        dictionary *entry = dictionary_new();
        if (c.filename) dictionary_appendsym(entry, gensym("filename"), gensym(c.filename));
        char *text = nullptr;
        // Starts at 1, so the 0 expected below must come from the owner; it tells the caller not
        // to free the text.
        char mustfree = 1;
        object_method(owner_, gensym("makedetails"), entry, &text, &mustfree);
        EXPECT_EQ(std::string(text ? text : "(null)"), c.details);
        EXPECT_EQ(mustfree, 0);
        object_free(entry);
    }
    // "ref" speaks of the class from the last entry that had a filename. The final case has none
    // and leaves long_name in place, so a case with a filename added after it would change this
    // message.
    ConsoleCapture console;
    object_method(owner_, gensym("ref"));
    EXPECT_EQ(console.texts(), (std::vector<std::string>{"no reference page found for " + long_name}))
        << "the class last described";
}

// A browser that counts the queries it is asked to send again.
// A partner that counts what it is asked: a browser's "sendquery", a view's "refresh".
struct Counter {
    // Must stay the first member, so that a Counter pointer can also be used as an object pointer.
    object ob;
    long calls;
};

Counter *new_counter()
{
    // The static initializer registers the class once per process, however many counters the tests
    // make.
    static ruvclass *c = [] {
        ruvclass *k = class_new("objectsownertest_counter", nullptr, nullptr, sizeof(Counter), nullptr, 0);
        for (const char *message : {"sendquery", "refresh"})
            class_addmethod(k, reinterpret_cast<method>(+[](Counter *x) { x->calls++; }), message, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *x = static_cast<Counter *>(object_alloc(c));
    x->calls = 0;
    return x;
}

// Describes each box as its class, x, y, width and height. Sorting makes the result independent of
// the order of the boxes in the patcher.
std::vector<std::string> boxes_of(object *patcher)
{
    std::vector<std::string> out;
    for (object *box = jpatcher_get_firstobject(patcher); box; box = jbox_get_nextobject(box)) {
        rect r{};
        jbox_get_patching_rect(box, &r);
        std::ostringstream line;
        line << jbox_get_ruvclass(box)->name << " " << r.x << " " << r.y << " " << r.width << " " << r.height;
        out.push_back(line.str());
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(ObjectsOwner, TheOperatorCheckBoxSwitchesOperatorsAndAsksForTheQuery)
{
    // These set up the patcher and box classes and must run before the patcher is created by name
    // and the owner puts boxes in it.
    jpatcher_api_init();
    internals_initclass();
    comment_initclass();
    dictionary *pd = dictionary_sprintf("@defrect 0 0 300 100");
    atom pa;
    atom_setobj(&pa, pd);
    object *patcher = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 1, &pa));
    object_free(pd);
    ASSERT_NE(patcher, nullptr);
    Counter *browser = new_counter();
    rect area{0, 10, 240, 28};
    object_method(owner_, gensym("option_layout"), browser, patcher, nullptr, &area);
    // The second layout must reuse the boxes of the first: the check below still expects one
    // comment and one radiogroup. Their y of 12 is 2 below the top of the area, which is 10.
    object_method(owner_, gensym("option_layout"), browser, patcher, nullptr, &area);
    EXPECT_EQ(boxes_of(patcher), (std::vector<std::string>{"comment 23 12 115 24", "radiogroup 5 12 24 24"}));
    object *checkbox = jpatcher_get_firstobject(patcher);
    while (checkbox && jbox_get_ruvclass(checkbox) != gensym("radiogroup"))
        checkbox = jbox_get_nextobject(checkbox);
    ASSERT_NE(checkbox, nullptr);

    // Acts as a click would: the value goes to the box's object, and the owner must both store it
    // in "operators" and ask the browser for a new query. Switching off asks again, so the count
    // reaches 2.
    object_method_long(jbox_get_object(checkbox), gensym("int"), 1, nullptr);
    EXPECT_EQ(object_attr_getchar(owner_, gensym("operators")), 1);
    EXPECT_EQ(browser->calls, 1);
    object_method_long(jbox_get_object(checkbox), gensym("int"), 0, nullptr);
    EXPECT_EQ(object_attr_getchar(owner_, gensym("operators")), 0);
    EXPECT_EQ(browser->calls, 2);

    // Closing takes both boxes away; the next layout makes them once more.
    object_method(owner_, gensym("close"));
    EXPECT_TRUE(boxes_of(patcher).empty());
    object_method(owner_, gensym("option_layout"), browser, patcher, nullptr, &area);
    EXPECT_EQ(boxes_of(patcher).size(), 2u);
    // The owner goes before the patcher and the browser it was given, and owner_ is cleared so
    // that TearDown does not free it again.
    object_free(owner_);
    owner_ = nullptr;
    object_free(patcher);
    object_free(browser);
}

// ---- export -----------------------------------------------------------------------

class ObjectExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        browsercategories_initclass();
        // The export takes no database argument and reads the program-wide one, so this fixture
        // fills that instead of a private file.
        ruvdb_new();
        ASSERT_NE(ruvdb_getdb(), nullptr);
        // The wait comes before the delete, since rows added by indexing still under way would
        // turn up in the export.
        ruvdb_waitforindex();
        // Removes existing object rows so that kExported is the complete list and not just a part
        // of it.
        db_query_direct(ruvdb_getdb(), nullptr, "DELETE FROM _things WHERE _kind = 'object'");
        for (const ObjectRow &r : kRows) insert(ruvdb_getdb(), r);
        previous_ = object_refpage_setclassinfoprovider(fixture_info);
    }
    void TearDown() override
    {
        object_refpage_setclassinfoprovider(previous_);
        db_query_direct(ruvdb_getdb(), nullptr, "DELETE FROM _things WHERE _kind = 'object'");
    }
    classinfo_provider previous_ = nullptr;
};

// The columns are name, reference file, digest, package and tags, sorted by name. A digest with a
// comma is put in quotes, its inner quotes escaped by a backslash, but tags are written as stored:
// "Audio,filters" stays bare and spreads over two fields. Operators are included; "broken~" is
// left out for its status, so 11 rows give 10 lines.
const std::vector<std::string> kExported = {
    "+,,,Ruv,Math",
    "a<b,lt.ruvref.xml,\"Compare, \\\"less\\\"; or not\",Extras,",
    "biquad~,,,Extras,Audio,filters",
    "cycle~,cycle~.ruvref.xml,Sinusoidal oscillator,Gub,Gub, Gub Synthesis",
    "expr,," + std::string(300, 'd') + ",Ruv,Lists,Operator",
    "gate~,,,Gub,Ruv UI",
    "lores~,,,Extras,filters",
    "secret,,,testpackage,Hidden",
    "slider,,,Ruv,Ruv UI",
    "vell.dial,,,Ruv for Vell,Devices",
};

TEST_F(ObjectExport, LinesGoToTheConsoleOrToAFileOfTheDefaultFolder)
{
    {
        // The inner scope ends this capture before the file export, whose own capture must stay
        // empty.
        ConsoleCapture console;
        ruv_exportobjects(gensym(""));
        EXPECT_EQ(console.texts(), kExported);
    }
    const fs::path folder = ruvtest::scratch_folder("ruv-export");
    // The default folder is global to the process, so it is saved here and put back at the end.
    const short previous = path_getdefault();
    path_setdefault(ruvtest::folder_id(folder), 0);
    const fs::path file = folder / "objects-export-test.txt";
    std::error_code ec;
    ConsoleCapture console;
    // If an object is bound to the symbol "ruv", the export goes through its message, which tests
    // that route too; otherwise the function is called directly.
    object *ruv = static_cast<object *>(gensym("ruv")->thing);
    if (ruv)
        object_method_sym(ruv, gensym("exportobjects"), gensym("objects-export-test.txt"), nullptr);
    else
        ruv_exportobjects(gensym("objects-export-test.txt"));
    EXPECT_EQ(console.texts(), std::vector<std::string>{});
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    EXPECT_EQ(lines, kExported);
    path_setdefault(previous, 0);
    // This overload reports a failure in ec and does not throw, so cleaning up cannot fail the
    // test.
    fs::remove_all(folder, ec);
}

// ---- the object search provider ------------------------------------------------------

TEST(ObjectSearch, RowsEchoTheWatchedSearchText)
{
    objectsearch_initclass();
    Counter *watched = new_counter();
    Counter *target = new_counter();
    atom av[2];
    // The order matters: first the object whose search text is followed, then the one told to
    // refresh.
    atom_setobj(av, watched);
    atom_setobj(av + 1, target);
    object *search = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("objectsearch"), 2, av));
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(hashtab_getsize(objectsearch_instances()), 1);

    const auto item = [&](long row) {
        // Both outputs start with values the provider must replace: an unusable pointer for the
        // second text and 1 for mustfree.
        char *text = nullptr, *second = reinterpret_cast<char *>(1);
        char mustfree = 1;
        object_method(search, gensym("results_getitem"), reinterpret_cast<void *>(row), nullptr, &text,
                      &second, nullptr, &mustfree);
        EXPECT_STREQ(second, "");
        EXPECT_EQ(mustfree, 0);
        return std::string(text ? text : "(null)");
    };
    long count = 0, height = 0;
    object_method(search, gensym("results_count"), &count);
    object_method(search, gensym("results_getrowheight"), &height);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(height, 22);
    // Before any search text has arrived, a row is its prefix followed by nothing.
    EXPECT_EQ(item(0), "huey_");
    // The notice carries the new text to the provider, which keeps it for its rows and sends the
    // target one "refresh".
    object_notify(watched, gensym("searchtext"), gensym("osc"));
    EXPECT_EQ(target->calls, 1);
    // Row 7 lies beyond the reported count of 3 and still gets a text, with a prefix of its own.
    const std::vector<std::string> rows = {item(0), item(1), item(2), item(7)};
    EXPECT_EQ(rows, (std::vector<std::string>{"huey_osc", "dewey_osc", "louie_osc", "quack_osc"}));

    // Freed before the provider on purpose: the provider must drop its reference here, or freeing
    // it next would reach a dead object.
    object_free(watched);  // "free": the provider lets it go
    object_free(search);
    // Freeing the provider must also take it out of the table of instances, which held 1 above.
    EXPECT_EQ(hashtab_getsize(objectsearch_instances()), 0);
    object_free(target);
}

}  // namespace
