// The object category table over a private root: the application's "obj-qlookup.json"
// with a package's file merged under it, categories cut at "Unlisted", palette
// entries, membership, badges, adding a class to a category, filters (with a
// provider's items) and the order of category names; a damaged file leaves one line
// and an empty table.
#include "ruv/objdata.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kernel/tests/support/console_capture.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/hashtab.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/packages.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace fs = std::filesystem;

namespace {

// The buffer starts as an empty string, so a call that writes nothing into it yields "" rather
// than stack garbage.
std::string standard(long which)
{
    char out[MAX_PATH_CHARS] = "";
    path_standardfolder(which, out);
    return out;
}

// Creates missing parent folders, then truncates and rewrites the file, so a test can call it
// again to replace what SetUp wrote. The stream is a temporary, closed at the end of its
// statement, so the text is on disk before a following objdata_init reads it.
void write(const fs::path &file, const std::string &text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// Each entry sets up one case. "cycle~" keeps the category before "Unlisted" and loses "Later";
// "hidden~" starts with "Unlisted" and so is in none. "Accum" mixes an empty string and a number
// into its list, "button" has its categories inside "palette", and the last names test the order,
// three of them differing only in case.
const char *const kMain = R"({
  "zmap": {"category": ["Math", "Basic"], "digest": "Scale numbers"},
  "cycle~": {"category": ["Gub Synthesis", "Unlisted", "Later"], "digest": "Sinusoidal oscillator"},
  "hidden~": {"category": ["Unlisted", "Gub Synthesis"], "digest": "Never listed"},
  "Accum": {"category": ["Math", "", 7], "digest": "Accumulate"},
  "button": {"digest": "Blink", "palette": {"category": ["Interface"], "action": "bang", "pic": "button.svg"}},
  "tzl.movie": {"category": ["Tazzle"], "digest": "Play a movie"},
  "shared": {"category": ["Basic"], "digest": "From the application"},
  "mix": {"category": ["Order"]},
  "Mix": {"category": ["Order"]},
  "alpha": {"category": ["Order"]},
  "MIX": {"category": ["Order"]}
})";

// "shared" is also in the application's file, whose entry wins, so "Package Things" ends up
// holding "pkgobj" alone. "pkgobj" is in "Math" too, which shows the package's entries joining a
// category the application already uses.
const char *const kPackage = R"({
  "shared": {"category": ["Package Things"], "digest": "From the package"},
  "pkgobj": {"category": ["Package Things", "Math"], "digest": "A package's object"}
})";

// Reads the names in list order, so callers can check sorting. An entry without a name shows as
// "?", since the pointer is reset on each pass. The strings are copies and stay valid after the
// filter result that owns the list is freed.
std::vector<std::string> names_in(linklist *entries)
{
    std::vector<std::string> out;
    for (long i = 0; i < linklist_getsize(entries); ++i) {
        symbol *name = nullptr;
        dictionary_getsym(static_cast<dictionary *>(linklist_getindex(entries, i)), gensym("name"), &name);
        out.emplace_back(name ? name->name : "?");
    }
    return out;
}

// Asks about a fixed list of classes one by one, so the result follows that list and not the
// table's order: "Math" gives zmap, Accum, pkgobj here, though its entries are stored as Accum,
// pkgobj, zmap. A class outside the list is never reported.
std::vector<std::string> category(const char *name)
{
    std::vector<std::string> out;
    for (const char *cls : {"zmap", "cycle~", "hidden~", "Accum", "button", "tzl.movie", "shared", "pkgobj"})
        if (objdata_ismemberofcategory(gensym(cls), gensym(name))) out.emplace_back(cls);
    return out;
}

// The dictionary is the table's own: callers read it and don't free it. The result stays null if
// the lookup sets nothing.
dictionary *entry(const char *category, const char *cls)
{
    dictionary *d = nullptr;
    objdata_getobjectbynameincategory(gensym(category), gensym(cls), &d);
    return d;
}

// -1 stands for a missing entry or a missing "flags" key, which keeps both apart from a stored 0,
// the value expected for "zmap".
long flags_of(const char *category, const char *cls)
{
    atom_long f = -1;
    if (dictionary *d = entry(category, cls)) dictionary_getlong(d, gensym("flags"), &f);
    return static_cast<long>(f);
}

class ObjectCategories : public ::testing::Test {
protected:
    // The files must exist before packages_path_build runs, and both come before the objdata_init
    // that each test calls for itself.
    void SetUp() override
    {
        interfaces_ = fs::path(standard(PATH_FOLDER_RESOURCES)) / "interfaces";
        package_ = fs::path(standard(PATH_FOLDER_RESOURCES)) / "packages" / "Extras";
        write(interfaces_ / "obj-qlookup.json", kMain);
        write(package_ / "package-info.json", R"({"version": "1.0.0"})");
        write(package_ / "interfaces" / "extras-obj-qlookup.json", kPackage);
        // This name doesn't end in "obj-qlookup.json", so the file must not be merged. If it were,
        // "ignored" would turn up among the entries of "Math" that the first test lists in full.
        write(package_ / "interfaces" / "other.json", R"({"ignored": {"category": ["Math"]}})");
        packages_prefdict_update(dictionary_new());
        packages_path_build();
    }
    // The table is reached through free functions and outlives the fixture, so it is loaded again
    // once the files are gone; otherwise this test's entries would still be there for the next
    // one. The error_code overloads keep a failed removal from throwing.
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(package_.parent_path(), ec);
        fs::remove(interfaces_ / "obj-qlookup.json", ec);
        packages_path_build();
        objdata_init();
    }
    fs::path interfaces_, package_;
};

TEST_F(ObjectCategories, EntriesAreFiledUnderTheirCategoriesInNameOrder)
{
    ConsoleCapture console;
    // Standard error and the console are captured separately: the empty category is reported on
    // the first and must leave the second silent.
    testing::internal::CaptureStderr();
    ASSERT_EQ(objdata_init(), 0);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Accum has an empty category\n"), std::string::npos) << log;
    EXPECT_TRUE(console.texts().empty());

    EXPECT_EQ(category("Math"), (std::vector<std::string>{"zmap", "Accum", "pkgobj"}));
    EXPECT_EQ(category("Gub Synthesis"), (std::vector<std::string>{"cycle~"}));
    EXPECT_EQ(category("Later"), (std::vector<std::string>{})) << "nothing after \"Unlisted\"";
    EXPECT_EQ(category("Basic"), (std::vector<std::string>{"zmap", "shared"}));
    EXPECT_EQ(category("Package Things"), (std::vector<std::string>{"pkgobj"}))
        << "the application's entry wins";
    EXPECT_EQ(category("Interface"), (std::vector<std::string>{"button"}));
    EXPECT_EQ(category("ignored"), (std::vector<std::string>{}));

    // Case-insensitive name order within a category.
    objdata_category probe{};
    // A test that accepts everything returns the whole table, as a hashtab from category symbol to
    // objdata_category. The caller releases it with objdata_freefilterresult.
    hashtab *all = objdata_performfilter([](void *, symbol *, symbol *, long, symbol *) -> long { return 1; },
                                         nullptr, 0, 0, nullptr);
    ASSERT_NE(all, nullptr);
    void *math = nullptr;
    ASSERT_EQ(hashtab_lookup(all, gensym("Math"), &math), 0);
    // Copies only the struct; its entries pointer still refers to the list in the filter result,
    // so it must be read before that result is freed.
    probe = *static_cast<objdata_category *>(math);
    EXPECT_EQ(names_in(probe.entries), (std::vector<std::string>{"Accum", "pkgobj", "zmap"}));
    // Names equal but for case keep the order of the file.
    void *order = nullptr;
    ASSERT_EQ(hashtab_lookup(all, gensym("Order"), &order), 0);
    // Plain byte order would put "MIX" first. Comparing without case makes the three equal, and
    // they stay as the file has them: mix, Mix, MIX.
    EXPECT_EQ(names_in(static_cast<objdata_category *>(order)->entries),
              (std::vector<std::string>{"alpha", "mix", "Mix", "MIX"}));
    objdata_freefilterresult(all);

    struct FlagCase {
        const char *category, *cls;
        long flags;
    } const flags[] = {
        {"Gub Synthesis", "cycle~", 0x8},
        {"Math", "zmap", 0},
        {"Interface", "button", 0x1},
        {"Tazzle", "tzl.movie", 0x10},
    };
    for (const FlagCase &c : flags) EXPECT_EQ(flags_of(c.category, c.cls), c.flags) << c.cls;

    dictionary *button = entry("Interface", "button");
    ASSERT_NE(button, nullptr);
    // One variable serves all three lookups. The expected symbols differ, so a lookup that left
    // the previous value in place would still fail its check.
    symbol *s = nullptr;
    dictionary_getsym(button, gensym("palette_caption"), &s);
    EXPECT_EQ(s, gensym("button")) << "no caption: the class name";
    dictionary_getsym(button, gensym("palette_action"), &s);
    EXPECT_EQ(s, gensym("bang"));
    dictionary_getsym(button, gensym("pic"), &s);
    EXPECT_EQ(s, gensym("button.svg"));

    // The lookups are published on their symbols.
    EXPECT_EQ(gensym("objdata_ismemberofcategory")->thing,
              reinterpret_cast<void *>(objdata_ismemberofcategory));
}

TEST_F(ObjectCategories, AddingToACategoryAndBadges)
{
    ASSERT_EQ(objdata_init(), 0);
    // Neither an unused category nor an unknown class creates anything; only the third call, where
    // both exist, changes the table.
    objdata_addobjecttocategory(gensym("tzl.movie"), gensym("Nowhere"));
    EXPECT_EQ(category("Nowhere"), (std::vector<std::string>{})) << "a category no entry uses";
    objdata_addobjecttocategory(gensym("unknown"), gensym("Math"));
    EXPECT_EQ(category("Math"), (std::vector<std::string>{"zmap", "Accum", "pkgobj"}));
    objdata_addobjecttocategory(gensym("tzl.movie"), gensym("Math"));
    EXPECT_EQ(category("Math"), (std::vector<std::string>{"zmap", "Accum", "tzl.movie", "pkgobj"}));
    objdata_addobjecttocategory(gensym("button"), gensym("Basic"));
    long ac = 0;
    atom *av = nullptr;
    object *palette = nullptr;
    // The categories of "button" live in its "palette" dictionary, so the addition is appended
    // there: ["Interface"] becomes two atoms, with "Basic" at index 1.
    ASSERT_EQ(dictionary_getdictionary(entry("Basic", "button"), gensym("palette"), &palette), 0);
    ASSERT_EQ(dictionary_getatoms(reinterpret_cast<dictionary *>(palette), gensym("category"), &ac, &av), 0);
    ASSERT_EQ(ac, 2);
    EXPECT_EQ(atom_getsym(av + 1), gensym("Basic"));

    EXPECT_EQ(objdata_getcategorybadge(gensym("Math")), nullptr);
    objdata_setcategorybadge(gensym("Math"), gensym("new"));
    // A second badge replaces the first, and a category without one gives null.
    objdata_setcategorybadge(gensym("Math"), gensym("beta"));
    EXPECT_EQ(objdata_getcategorybadge(gensym("Math")), gensym("beta"));
}

// The object header comes first, so a pointer to this struct can also be used as an object
// pointer. The provider needs no state of its own.
struct Provider {
    object ob;
};

// Hands over two parallel arrays, where names[i] goes with roles[i]. Only one of the names
// contains "apple", so the filter has one item to take and one to refuse.
void provider_execute(Provider *, long *count, symbol ***names, symbol ***roles)
{
    *count = 2;
    *names = static_cast<symbol **>(sysmem_newptr(2 * sizeof(symbol *)));
    *roles = static_cast<symbol **>(sysmem_newptr(2 * sizeof(symbol *)));
    (*names)[0] = gensym("snippet zap");
    (*names)[1] = gensym("snippet apple");
    (*roles)[0] = (*roles)[1] = gensym("snippet");
}

// The label becomes the category under which the provided items appear in the result, as in
// "Snippets: snippet apple".
void provider_getlabel(Provider *, symbol **label)
{
    *label = gensym("Snippets");
}

TEST_F(ObjectCategories, FiltersMatchEntriesAndProvidedItems)
{
    ASSERT_EQ(objdata_init(), 0);
    // Static, so the class is made and registered once even when the test is repeated in the same
    // process. It has no constructor function; the instance comes straight from object_alloc.
    static ruvclass *c = [] {
        ruvclass *k = class_new("objdatatest_provider", nullptr, nullptr, sizeof(Provider), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(provider_execute), "execute", atomtype_cant, 0);
        class_addmethod(k, reinterpret_cast<method>(provider_getlabel), "getlabel", atomtype_cant, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    object *provider = static_cast<object *>(object_alloc(c));
    // Digest "Scale numbers" or a provided item with "a" in it.
    const objdata_testfn test = [](void *, symbol *name, symbol *digest, long flags, symbol *kind) -> long {
        // Provided items arrive with flags equal to 2 and are judged by kind and name. Table
        // entries are judged by digest, which is checked for null because entries such as "mix"
        // have none in the file.
        if (flags == 2)
            return kind == gensym("snippet") && std::string(name->name).find("apple") != std::string::npos;
        return digest && std::string(digest->name).find("Scale") != std::string::npos;
    };
    // The same provider is passed both times; only this argument decides whether its items are
    // offered, 0 leaving them out and 2 letting them in.
    for (long withproviders : {0L, 2L}) {
        hashtab *result = objdata_performfilter(test, nullptr, withproviders, 1, &provider);
        ASSERT_NE(result, nullptr);
        long n = 0;
        symbol **keys = nullptr;
        hashtab_getkeys(result, &n, &keys);
        std::vector<symbol *> sorted(keys, keys + n);
        // The key array belongs to the caller. The vector has copied the symbol pointers, so it
        // can go at once.
        sysmem_freeptr(keys);
        // Hash order is not dependable, so the keys are sorted before comparing. The function
        // returns 1 for two equal names, while std::sort needs a strict order in which nothing
        // precedes itself, hence the extra a != b.
        std::sort(sorted.begin(), sorted.end(),
                  [](symbol *a, symbol *b) { return objdata_categoryname_sort(a, b) && a != b; });
        // Comparing whole lines also proves that categories without a match are absent: only
        // "zmap" has "Scale" in its digest, so just its two categories remain.
        std::vector<std::string> got;
        for (symbol *k : sorted) {
            void *v = nullptr;
            hashtab_lookup(result, k, &v);
            std::string line = std::string(k->name) + ":";
            for (const std::string &e : names_in(static_cast<objdata_category *>(v)->entries))
                line += " " + e;
            got.push_back(line);
        }
        if (withproviders)
            EXPECT_EQ(got,
                      (std::vector<std::string>{"Basic: zmap", "Math: zmap", "Snippets: snippet apple"}));
        else
            EXPECT_EQ(got, (std::vector<std::string>{"Basic: zmap", "Math: zmap"}));
        objdata_freefilterresult(result);
    }
    object_free(provider);
}

// Needs no fixture, since the comparison looks only at the two symbols. "Zebra" comes before
// "apple" because 'Z' has a lower byte value than 'a', unlike the entries within a category, which
// are ordered without regard to case.
TEST(ObjectCategoryNames, BasicFirstThenByteOrder)
{
    struct Case {
        const char *a, *b;
        long before;
    } const cases[] = {
        {"Basic", "Audio", 1}, {"Audio", "Basic", 0}, {"Zebra", "apple", 1},
        {"apple", "Zebra", 0}, {"Math", "Math", 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(objdata_categoryname_sort(gensym(c.a), gensym(c.b)), c.before) << c.a << " " << c.b;
}

TEST_F(ObjectCategories, ADamagedFileLeavesOneLineAndAnEmptyTable)
{
    // The text breaks off after a complete "zmap" entry, so the checks below also show that
    // nothing read before the damage is kept.
    write(interfaces_ / "obj-qlookup.json", R"({"zmap": {"category": ["Math"]}, )");
    ConsoleCapture console;
    testing::internal::CaptureStderr();
    EXPECT_EQ(objdata_init(), -1);
    const std::string log = testing::internal::GetCapturedStderr();
    // Compared as a whole, not searched, so any further line would fail the test.
    EXPECT_EQ(log, "no obj-qlookup.json in your interfaces folder\n");
    EXPECT_TRUE(console.texts().empty());
    EXPECT_EQ(objdata_ismemberofcategory(gensym("zmap"), gensym("Math")), 0);
    // With an empty table the filter gives null rather than an empty hashtab, even for a test that
    // accepts everything.
    EXPECT_EQ(objdata_performfilter([](void *, symbol *, symbol *, long, symbol *) -> long { return 1; },
                                    nullptr, 0, 0, nullptr),
              nullptr);

    // A damaged package file is named on the console and passed over.
    write(interfaces_ / "obj-qlookup.json", kMain);
    // The application's file has just been restored, so only the package's is broken: loading
    // succeeds and "Math" lacks nothing but "pkgobj".
    write(package_ / "interfaces" / "extras-obj-qlookup.json", "[1, ");
    console.clear();
    EXPECT_EQ(objdata_init(), 0);
    EXPECT_EQ(console.texts(),
              (std::vector<std::string>{"objdata_init: error reading dictionary extras-obj-qlookup.json"}));
    EXPECT_EQ(category("Math"), (std::vector<std::string>{"zmap", "Accum"}));
}

}  // namespace
