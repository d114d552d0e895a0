// Packages: trees in the private root's three package roots ("Q31:/packages/",
// "./packages/" and "Packages" in the user's Ruv folder) are discovered in name order,
// copies of one package settle by domain, the state file enables and disables them,
// the "os"/"macintosh" requirements refuse what cannot run here, a damaged
// information file leaves its folder a package named after itself, and the start-up
// folders of the enabled packages load after the application's. Packages are enabled,
// disabled and forgotten at once; user packages are removed, or their removal waits for
// the next start when they hold code; the files of one content folder are gathered
// across the packages.
#include "ruv/packages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kernel/tests/support/console_capture.h"
#include "kernel/tests/support/standard_error.h"
#include "kernel/tests/support/test_json.h"
#include "ruv/atomarray.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/json.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/prefs.h"
#include "ruv/startup.h"
#include "ruv/symbol.h"
#include "ruv/systime.h"

namespace fs = std::filesystem;

namespace {

// Messages the listener heard, one string each in arrival order. The tests compare the whole
// vector, so a missing, repeated or reordered message fails them. It outlives the single test,
// which is why SetUp empties it.
std::vector<std::string> g_heard;

// Carries only the object header, placed first so that the pointer from object_alloc is valid as
// an object pointer. The handler has nowhere in the instance to store messages and writes to
// g_heard instead.
struct Listener {
    object ob;
};

// Joins the selector and the symbol arguments with spaces; arguments of other types are dropped. A
// file line "packages_test_rcv kit;" arrives with selector "kit" and no arguments, and is noted as
// "kit".
void listener_anything(Listener *, symbol *s, long argc, atom *argv)
{
    std::string line = s->name;
    for (long i = 0; i < argc; ++i)
        if (argv[i].type == atomtype_sym) line += std::string(" ") + argv[i].value.v_sym->name;
    g_heard.push_back(line);
}

// An object bound to "packages_test_rcv" that notes every message it is sent, for the
// message files of start-up folders; unbound and freed with the scope.
class HeardListener {
public:
    HeardListener()
    {
        // The class is made and registered once per process by the static initialiser, while every
        // listener gets its own instance of it.
        static ruvclass *c = [] {
            ruvclass *k =
                class_new("packages_test_listener", nullptr, nullptr, (long)sizeof(Listener), nullptr, 0);
            class_addmethod(k, reinterpret_cast<method>(listener_anything), "anything", atomtype_gimme, 0);
            class_register(gensym("nobox"), k);
            return k;
        }();
        listener_ = static_cast<object *>(object_alloc(c));
        // Message files find their receiver through the symbol, so the listener has to exist
        // before a start-up folder loads. There is one binding: a second listener alive at the
        // same time would take it over from the first.
        gensym("packages_test_rcv")->thing = listener_;
    }
    ~HeardListener()
    {
        // Unbound before the free, so that the symbol at no time points to a freed object.
        gensym("packages_test_rcv")->thing = nullptr;
        object_free(listener_);
    }

private:
    object *listener_;
};

// The buffer starts empty and the result of the call is not looked at, so a lookup that writes
// nothing yields an empty string.
std::string standard(long which)
{
    char out[MAX_PATH_CHARS] = "";
    path_standardfolder(which, out);
    return out;
}

// Each test writes its own package trees below the three roots, calls packages_path_build to read
// them and then checks the table, the search path or the disk. TearDown deletes the roots whole,
// so the standard folders must lie in a private root, never in a real user's folders.
class Packages : public ::testing::Test {
protected:
    void SetUp() override
    {
        q31_ = fs::path(standard(PATH_FOLDER_RESOURCES)) / "packages";
        app_ = fs::path(standard(PATH_FOLDER_APPLICATION)) / "packages";
        user_ = fs::path(standard(PATH_FOLDER_USERPRODUCT)) / "Packages";
        appinit_ = fs::path(standard(PATH_FOLDER_RESOURCES)) / "init";
        for (const fs::path &root : {q31_, app_, user_}) fs::create_directories(root);
        // An empty state, so that no enable or disable record of an earlier test applies. No test
        // frees a dictionary after passing it to this call, and one still reads its dictionary
        // afterwards.
        packages_prefdict_update(dictionary_new());
        // Out of the start-up, as once the application runs.
        packages_startup();
        // Cleared last, so that anything heard during the start-up above does not count for the
        // test.
        g_heard.clear();
    }

    // Undoes a test in a fixed order: search path entries first, then the folders, then the state
    // and the table. The error_code overloads keep a missing folder from throwing.
    void TearDown() override
    {
        std::error_code ec;
        for (const fs::path &root : {q31_, app_, user_}) {
            // Runs before remove_all because id_of gives 0 for a folder that is gone, and its
            // search path entry would then stay behind for the next test. The list of content
            // folder names ends with a null pointer.
            for (const auto &package : fs::directory_iterator(root, ec))
                for (const char **folder = packages_getsearchpaths(); *folder; ++folder)
                    if (short id = id_of(package.path() / *folder)) path_remove(PATH_LIST_SEARCH, id, 1);
            fs::remove_all(root, ec);
        }
        fs::remove_all(appinit_, ec);
        fs::remove_all(fs::path(standard(PATH_FOLDER_PREFERENCES)) / "packages_install", ec);
        packages_prefdict_update(dictionary_new());
        // Rebuilt over the removed roots, so that the table keeps no package of this test.
        packages_path_build();
    }

    // Makes the missing parent folders and replaces a file that is already there. The temporary
    // stream closes at the end of its statement, so the text is on disk before the caller goes on.
    // An empty text is enough where only the folder matters.
    static void write(const fs::path &file, const std::string &text)
    {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }

    // Gives 0 for anything that is not an existing folder. An unknown package also has path 0, so
    // a test comparing the two must have written the folder first, or 0 would equal 0.
    static short id_of(const fs::path &folder)
    {
        std::error_code ec;
        if (!fs::is_directory(folder, ec)) return 0;
        short id = 0;
        return path_frompathname(folder.c_str(), &id, nullptr) == 0 ? id : 0;
    }

    // The full paths of the folders called `name` in the packages, in the order the list gives
    // them; "." stands for the package folders themselves.
    static std::vector<std::string> folders(const char *name, long extra = 0)
    {
        std::vector<std::string> out;
        linklist *list = packages_createsubpathlist(name, extra);
        for (long i = 0; i < linklist_getsize(list); ++i) {
            char full[MAX_PATH_CHARS] = "";
            // The items are path numbers stored in the pointer value, not addresses, so they are
            // cast back and must not be dereferenced.
            const short id = static_cast<short>(reinterpret_cast<intptr_t>(linklist_getindex(list, i)));
            path_toabsolutesystempath(id, "", full);
            out.push_back(fs::path(full).lexically_normal().string());
        }
        object_free(list);
        // Expected paths built with fs::path have no slash at the end, so "/a/b/" is cut to "/a/b"
        // here. The size test leaves a lone "/" alone.
        for (std::string &f : out)
            while (f.size() > 1 && f.back() == '/') f.pop_back();
        return out;
    }

    // The state file or the schedule as the writer writes the given JSON.
    static std::string as_written(const char *json)
    {
        // The expected JSON goes through the same reader and writer as the real file, so a
        // comparison depends on the content and not on how the literal was spaced.
        dictionary *d = ruvtest::dictionary_from_json(json);
        std::string text = ruvtest::json_text(d);
        object_free(d);
        return text;
    }

    // One number from a package's record in a clone of the table, or -1 when the package is not
    // there. The record belongs to the clone, so the value is copied out before the clone is freed
    // and the record is not freed on its own.
    static long entry(const char *package, const char *key)
    {
        dictionary *table = packages_cloneinfo(0);
        object *info = nullptr;
        atom_long value = -1;
        if (dictionary_getdictionary(table, gensym(package), &info) == 0 && info)
            dictionary_getlong(reinterpret_cast<dictionary *>(info), gensym(key), &value);
        object_free(table);
        return (long)value;
    }

    fs::path q31_, app_, user_, appinit_;
};

TEST_F(Packages, RootsAreVisitedInOrderAndListedByName)
{
    // No information file: the folder still counts as a package, listed under its folder name.
    write(q31_ / "zeta" / "help" / "x.txt", "");
    write(q31_ / "Echo" / "package-info.json", R"({"version": "1.0.0"})");
    write(app_ / "Echo" / "package-info.json", R"({"version": "1.0.0"})");
    write(q31_ / "Delta" / "package-info.json", R"({"version": "3.0.0"})");
    write(user_ / "Delta" / "package-info.json", R"({"version": "1.0.0"})");
    write(q31_ / "Alpha" / "package-info.json", R"({"version": "1.0.0"})");
    write(user_ / "Alpha" / "package-info.json", R"({"version": "2.0.0"})");
    write(user_ / "beta" / "package-info.json", R"({"name": "Beta"})");
    write(q31_ / "Ruv" / "init" / "a.txt", "");
    packages_path_build();

    // Each package folder once, in name order, whichever root it came from.
    EXPECT_EQ(folders("."), (std::vector<std::string>{(user_ / "Alpha").string(), (user_ / "beta").string(),
                                                      (q31_ / "Delta").string(), (app_ / "Echo").string(),
                                                      (q31_ / "Ruv").string(), (q31_ / "zeta").string()}));
    // `domain` is where the chosen copy came from, `domains` the bits of all places holding a
    // copy. Alpha lies in the resources root (32) and the user's root (4), so domains is 32 + 4 =
    // 36; the user's 2.0.0 beats 1.0.0, giving domain 4 and removable 1. Delta has the same 36,
    // but its 3.0.0 is the application's, so domain is 32 and it cannot be removed.
    struct Case {
        const char *name;
        long domain, domains, removable;
    } cases[] = {
        {"Echo", 32, 32, 0},   // the later of two equal copies
        {"Alpha", 4, 36, 1},   // the user's copy is newer than the application's
        {"Delta", 32, 36, 0},  // the application's copy is newer than the user's
        {"Beta", 4, 4, 1},     // the declared name
        {"Ruv", 1, 1, 0},      // a base package
    };
    for (const Case &c : cases) {
        EXPECT_EQ(entry(c.name, "domain"), c.domain) << c.name;
        EXPECT_EQ(entry(c.name, "domains"), c.domains) << c.name;
        EXPECT_EQ(entry(c.name, "removable"), c.removable) << c.name;
    }
    // Both copies of Echo have domain 32, so the numbers above cannot tell which one was chosen;
    // the path can.
    EXPECT_EQ(packages_getpackagepath(gensym("Echo")), id_of(app_ / "Echo"));
    EXPECT_EQ(packages_getpackagepath(gensym("none such")), 0);
    // A content folder goes on the search path with its sub-folders; "init" does not.
    EXPECT_NE(path_insearchpath(id_of(q31_ / "zeta" / "help")), 0);
    EXPECT_EQ(path_insearchpath(id_of(q31_ / "Ruv" / "init")), 0);
    EXPECT_EQ(folders("init"), (std::vector<std::string>{(q31_ / "Ruv" / "init").string()}));
}

TEST_F(Packages, TheStateFileEnablesAndDisables)
{
    write(q31_ / "Off" / "init" / "a.txt", "");
    write(q31_ / "On" / "init" / "a.txt", "");
    write(q31_ / "Plain" / "init" / "a.txt", "");
    // Three kinds of record: disabled, enabled, and one that says nothing about enabling. Plain's
    // record names domain 4 although its only copy lies in the resources root, and the package is
    // still used.
    dictionary *state =
        ruvtest::dictionary_from_json(R"({"Off": {"enable": 0}, "On": {"enable": 1, "domain": 32},
        "Plain": {"domain": 4}})");
    ASSERT_NE(state, nullptr);
    packages_prefdict_update(state);
    packages_path_build();

    EXPECT_EQ(folders("init"), (std::vector<std::string>{(q31_ / "On" / "init").string(),
                                                         (q31_ / "Plain" / "init").string()}));
    EXPECT_EQ(packages_getenable(gensym("Off")), 0);
    EXPECT_EQ(packages_getenable(gensym("Plain")), 1);  // a record without "enable"
    EXPECT_EQ(packages_getenable(gensym("Unknown")), 1);
    EXPECT_EQ(packages_getactivedomain(gensym("On")), 32);
    EXPECT_EQ(packages_getactivedomain(gensym("Unknown")), 0);
    // A disabled package leaves the folder lists but keeps its entry in the table, with enable 0.
    EXPECT_EQ(entry("Off", "enable"), 0);

    // The state went to "ruvpackages.json" in the preferences folder as it stands.
    dictionary *written = nullptr;
    ASSERT_EQ(preferences_readdictionary("ruvpackages.json", &written), 0);
    EXPECT_EQ(ruvtest::json_text(written), ruvtest::json_text(state));
    object_free(written);
}

TEST_F(Packages, RequirementsRefuseWhatCannotRunHere)
{
    // A missing "platform" list accepts, an empty one refuses. An "os" block without "macintosh"
    // refuses, while no "os" block at all accepts. The minimum version refuses nothing in these
    // cases: X64 asks for 99.0.0 and is accepted, as are the unreadable "none" and "soon".
    struct Case {
        const char *folder;
        const char *info;
        const char *warning;  // "" when accepted
    } cases[] = {
        {"NoOs", R"({})", ""},
        {"X64", R"({"os": {"macintosh": {"platform": ["arm64", "x64"], "min_version": "99.0.0"}}})", ""},
        {"NoPlatform", R"({"os": {"macintosh": {"min_version": "none"}}})", ""},
        {"BadMinimum", R"({"os": {"macintosh": {"min_version": "soon"}}})", ""},
        {"Arm", R"({"os": {"macintosh": {"platform": ["arm64"]}}})",
         "Could not load package 'Arm', 64-bit architecture unsupported."},
        {"Empty", R"({"os": {"macintosh": {"platform": []}}})",
         "Could not load package 'Empty', 64-bit architecture unsupported."},
        {"Other", R"({"os": {"windows": {"platform": []}}})",
         "Could not load package 'Other', unsupported platform 'macintosh'."},
    };
    for (const Case &c : cases) write(q31_ / c.folder / "package-info.json", c.info);
    ConsoleCapture console;
    packages_path_build();
    std::vector<std::string> expected;
    for (const Case &c : cases) {
        const bool accepted = !*c.warning;
        EXPECT_EQ(packages_getpackagepath(gensym(c.folder)) != 0, accepted) << c.folder;
        if (!accepted) expected.push_back(c.warning);
    }
    // Both lists are sorted because the order of the warnings is not part of the check. Comparing
    // them whole also catches a warning for an accepted package.
    std::vector<std::string> warnings = console.texts(2);
    std::sort(warnings.begin(), warnings.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(warnings, expected);
}

TEST_F(Packages, ADamagedInformationFileLeavesAPackageNamedAfterItsFolder)
{
    // The text breaks off after "os", when a name has already been read. That name must not be
    // used: the package is found as "Broken" and "Other" stays unknown.
    write(q31_ / "Broken" / "package-info.json", R"({"name": "Other", "os": )");
    write(q31_ / "Sound" / "package-info.json", R"({"version": "1.0.0"})");
    ConsoleCapture console;
    packages_path_build();
    const std::vector<std::string> errors = console.texts(1);
    ASSERT_EQ(errors.size(), 1u);
    // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
    // parser's own wording after the bracket open.
    EXPECT_EQ(
        errors[0].rfind("packages: " + (q31_ / "Broken" / "package-info.json").string() + " is damaged (", 0),
        0u)
        << errors[0];
    EXPECT_EQ(packages_getpackagepath(gensym("Broken")), id_of(q31_ / "Broken"));
    EXPECT_EQ(packages_getpackagepath(gensym("Other")), 0);
    // One damaged file does not keep the build from reading the other packages.
    EXPECT_EQ(packages_getpackagepath(gensym("Sound")), id_of(q31_ / "Sound"));
}

TEST_F(Packages, StartUpFoldersOfPackagesLoadAfterTheApplications)
{
    HeardListener listener;
    write(appinit_ / "app.txt", "packages_test_rcv application;\n");
    write(user_ / "Bee" / "init" / "b.txt", "packages_test_rcv bee;\n");
    write(q31_ / "Ant" / "init" / "a.txt", "packages_test_rcv ant;\n");
    write(app_ / "Off" / "init" / "o.txt", "packages_test_rcv off;\n");
    packages_prefdict_update(ruvtest::dictionary_from_json(R"({"Off": {"enable": 0}})"));
    packages_path_build();
    // Building the table sends nothing to the listener; the messages come from this call. Off
    // stays silent because its state record disables it.
    startup_loadinit();
    EXPECT_EQ(g_heard, (std::vector<std::string>{"application", "ant", "bee"}));
}

TEST_F(Packages, FilesOfOneContentFolderAcrossPackages)
{
    // The file set covers the matching rules: notes.txt has another extension, and .rvstylex
    // merely begins like the wanted one, so neither is gathered. Apple and apple differ in case
    // and are both kept, while zebra occurs in two packages and clashes.
    write(q31_ / "Alpha" / "styles" / "zebra.rvstyle", "");
    write(q31_ / "Alpha" / "styles" / "Apple.rvstyle", "");
    write(q31_ / "Alpha" / "styles" / "notes.txt", "");
    write(q31_ / "Alpha" / "styles" / "plain.rvstylex", "");
    write(q31_ / "Beta" / "styles" / "apple.rvstyle", "");
    write(q31_ / "Beta" / "styles" / "mango.rvstyle", "");
    write(q31_ / "Beta" / "styles" / "zebra.rvstyle", "");
    packages_path_build();
    // Started after the build, so that only warnings from the gathering itself are compared below.
    ConsoleCapture console;
    linklist *list = nullptr;
    dictionary *contents = nullptr;
    EXPECT_EQ(packages_getsubpathcontents("styles", ".rvstyle", 0, &list, &contents), 0);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(contents, nullptr);
    // The list holds the folders, one per package with a "styles" folder, whereas the dictionary
    // holds the files: 2 against 4.
    EXPECT_EQ(linklist_getsize(list), 2);
    struct Want {
        const char *key, *name;
        fs::path folder;
    } wanted[] = {
        {"Apple", "Apple.rvstyle", q31_ / "Alpha" / "styles"},
        {"apple", "apple.rvstyle", q31_ / "Beta" / "styles"},
        {"mango", "mango.rvstyle", q31_ / "Beta" / "styles"},
        {"zebra", "zebra.rvstyle", q31_ / "Alpha" / "styles"},  // the first package's
    };
    long count = 0;
    symbol **keys = nullptr;
    ASSERT_EQ(dictionary_getkeys_ordered(contents, &count, &keys), 0);
    // Has to be an ASSERT: the loop indexes `wanted` with the same counter, and a larger count
    // would read past its four rows.
    ASSERT_EQ(count, 4);
    for (long i = 0; i < count; ++i) {
        SCOPED_TRACE(wanted[i].key);
        EXPECT_STREQ(keys[i]->name, wanted[i].key);
        object *value = nullptr;
        ASSERT_EQ(dictionary_getobject(contents, keys[i], &value), 0);
        // The entry belongs to the dictionary and is not freed here. Its path is the number of the
        // folder holding the file, not of the file.
        auto *entry = reinterpret_cast<packages_subpathentry *>(value);
        EXPECT_STREQ(entry->name->name, wanted[i].name);
        EXPECT_STREQ(entry->basename->name, wanted[i].key);
        EXPECT_EQ(entry->path, id_of(wanted[i].folder));
    }
    dictionary_freekeys(contents, count, keys);
    EXPECT_EQ(
        console.texts(2),
        (std::vector<std::string>{"multiple styles files named 'zebra', only the first one will be used"}));
    // Folder list and dictionary are two separate results, and the caller frees both.
    object_free(contents);
    object_free(list);
    // Results the caller does not take are freed (the sanitizer sees a leak otherwise).
    EXPECT_EQ(packages_getsubpathcontents("styles", ".rvstyle", 0, nullptr, nullptr), 0);
}

TEST_F(Packages, TheirObjectHandsOutTheFoldersOfOneContentFolder)
{
    write(q31_ / "Alpha" / "media" / "a.wav", "");
    write(q31_ / "Beta" / "help" / "b.txt", "");
    write(q31_ / "Gamma" / "media" / "c.wav", "");
    packages_path_build();
    ruvclass *c = class_findbyname(gensym("nobox"), gensym("packages"));
    ASSERT_NE(c, nullptr);
    object *x = static_cast<object *>(object_alloc(c));
    atom none;
    // A recognisable number put into the result before each call, so that an object type found
    // afterwards can only have come from that call.
    atom_setlong(&none, 77);

    atom result = none;
    EXPECT_EQ(object_method_typed(x, gensym("getsubpaths"), 0, nullptr, &result), -1);
    atom number;
    atom_setlong(&number, 3);
    result = none;
    // The content folder's name has to be a symbol; a number fails just like a missing argument.
    EXPECT_EQ(object_method_typed(x, gensym("getsubpaths"), 1, &number, &result), -1);
    EXPECT_NE(atom_gettype(&result), atomtype_obj);
    atom args[2];
    atom_setsym(args, gensym("tours"));
    result = none;
    EXPECT_EQ(object_method_typed(x, gensym("getsubpaths"), 1, args, &result), 0);
    EXPECT_NE(atom_gettype(&result), atomtype_obj);  // no folder, no array

    atom_setsym(args, gensym("media"));
    atom_setlong(args + 1, 0);
    result = none;
    ASSERT_EQ(object_method_typed(x, gensym("getsubpaths"), 2, args, &result), 0);
    ASSERT_EQ(atom_gettype(&result), atomtype_obj);
    auto *paths = static_cast<atomarray *>(atom_getobj(&result));
    std::vector<std::string> names;
    long n = 0;
    atom *av = nullptr;
    atomarray_getatoms(paths, &n, &av);
    // The atoms belong to the array, so the names are copied into strings before the array is
    // freed below. The caller owns the returned array.
    for (long i = 0; i < n; ++i)
        names.push_back(fs::path(atom_getsym(av + i)->name).lexically_normal().string());
    for (std::string &f : names)
        while (f.size() > 1 && f.back() == '/') f.pop_back();
    EXPECT_EQ(names, (std::vector<std::string>{(q31_ / "Alpha" / "media").string(),
                                               (q31_ / "Gamma" / "media").string()}));
    object_free(paths);
    object_free(x);
}

TEST_F(Packages, EnablingAndDisablingTakeEffectAtOnce)
{
    HeardListener listener;
    write(q31_ / "Kit" / "init" / "k.txt", "packages_test_rcv kit;\n");
    write(q31_ / "Kit" / "patchers" / "deep" / "p.txt", "");
    write(q31_ / "Kit" / "snippets" / "s.txt", "");
    packages_path_build();
    // The path numbers are taken once and used across all three switches; the folder stays on disk
    // the whole time, and only its place on the search path changes.
    const short patchers = id_of(q31_ / "Kit" / "patchers");
    const short deep = id_of(q31_ / "Kit" / "patchers" / "deep");
    ASSERT_NE(path_insearchpath(deep), 0);

    // The second argument chooses the action: 0 disables, 1 enables, and -1 forgets the package.
    packages_enablepackage_internal(gensym("Kit"), 0, 0);
    EXPECT_EQ(path_insearchpath(patchers), 0);
    EXPECT_EQ(path_insearchpath(deep), 0);
    EXPECT_EQ(entry("Kit", "enable"), 0);  // still in the table
    EXPECT_EQ(packages_getenable(gensym("Kit")), 0);
    dictionary *written = nullptr;
    ASSERT_EQ(preferences_readdictionary("ruvpackages.json", &written), 0);
    EXPECT_EQ(ruvtest::json_text(written), as_written(R"({"Kit": {"enable": 0}})"));
    object_free(written);
    // Neither the build nor the disabling loads the "init" folder, so the single "kit" heard later
    // comes from the enabling.
    EXPECT_TRUE(g_heard.empty());

    packages_enablepackage_internal(gensym("Kit"), 1, 0);
    EXPECT_NE(path_insearchpath(deep), 0);
    EXPECT_EQ(entry("Kit", "enable"), 1);
    EXPECT_EQ(g_heard, (std::vector<std::string>{"kit"}));  // its "init" folder loaded

    // Forgetting takes the folders off the search path and drops the state record. With no record
    // left, packages_getenable falls back to 1, as for a name it has never seen.
    packages_enablepackage_internal(gensym("Kit"), -1, 0);
    EXPECT_EQ(path_insearchpath(deep), 0);
    ASSERT_EQ(preferences_readdictionary("ruvpackages.json", &written), 0);
    EXPECT_EQ(ruvtest::json_text(written), as_written("{}"));  // forgotten: no record
    object_free(written);
    EXPECT_EQ(packages_getenable(gensym("Kit")), 1);
}

TEST_F(Packages, WhatAPackageFolderHolds)
{
    write(user_ / "Code" / "externals" / "deep" / "thing.rvq" / "thing.so", "");
    write(user_ / "Java" / "java-classes" / "lib.jar", "");
    write(user_ / "Elsewhere" / "snippets" / "thing.rvq" / "thing.so", "");
    write(user_ / "Lesson" / "lessons" / "one.ruvlesson", "{}");
    write(user_ / "Deeper" / "lessons" / "more" / "one.ruvlesson", "{}");
    packages_path_build();
    // Code counts at any depth below "externals", and a jar in "java-classes" counts too, but the
    // same thing.rvq below "snippets" asks for no restart. A lesson counts only directly in
    // "lessons": the one in "lessons/more" does not.
    struct Case {
        const char *name;
        long restart, lesson;
    } cases[] = {
        {"Code", 1, 0}, {"Java", 1, 0}, {"Elsewhere", 0, 0}, {"Lesson", 0, 1}, {"Deeper", 0, 0},
    };
    for (const Case &c : cases) {
        const short folder = packages_getpackagepath(gensym(c.name));
        ASSERT_NE(folder, 0) << c.name;
        EXPECT_EQ(packages_needsrestart(folder), c.restart) << c.name;
        EXPECT_EQ(packages_containslesson(folder), c.lesson) << c.name;
    }
    EXPECT_EQ(packages_needsrestart(0), 0);
}

TEST_F(Packages, AnInstalledPackageIsModifiedWhenAFileChangedAfterItsInstall)
{
    // The install date counts seconds from the kernel's own epoch, so the offset is added to the
    // Unix time. Taken before any file is written, it makes even Fresh's files slightly newer than
    // their install date, which the leeway has to absorb.
    const uint64_t now = (uint64_t)std::time(nullptr) + SYSTIME_EPOCH_OFFSET;
    struct Case {
        const char *name;
        const char *info;
        long modified;
    } cases[] = {
        {"Fresh", R"({"installdate": %llu})", 0},  // files written now, within the leeway
        {"Old", R"({"installdate": %llu})", 1},    // installed an hour before its files
        {"Never", R"({})", 0},                     // not installed by the installer
    };
    for (const Case &c : cases) {
        char info[128];
        // The info text serves as the format. For Never it has no conversion, and printf ignores
        // the extra argument. Only Old makes strcmp return 0 and so gets a date 3600 seconds back,
        // with files that look changed an hour after the install.
        snprintf(info, sizeof info, c.info, (unsigned long long)(strcmp(c.name, "Old") ? now : now - 3600));
        write(user_ / c.name / "help" / "deep" / "a.txt", "");
        write(user_ / c.name / "package-info.json", info);
    }
    packages_path_build();
    for (const Case &c : cases) EXPECT_EQ(packages_ismodified(gensym(c.name)), c.modified) << c.name;
    EXPECT_EQ(packages_ismodified(gensym("none such")), 0);
}

// The result tells three outcomes apart: -1 refused (unknown, or not a user package), 0 removed at
// once, 1 left for the next start.
TEST_F(Packages, RemovingAUserPackage)
{
    write(q31_ / "Fixed" / "help" / "a.txt", "");
    write(user_ / "Plain" / "help" / "a.txt", "");
    write(user_ / "Coded" / "externals" / "thing.rvq" / "thing.so", "");
    write(user_ / "Coded" / "help" / "b.txt", "");
    packages_path_build();
    const short coded_help = id_of(user_ / "Coded" / "help");

    EXPECT_EQ(packages_removepackage(gensym("Fixed")), -1);
    EXPECT_EQ(packages_removepackage(gensym("none such")), -1);
    EXPECT_TRUE(fs::exists(q31_ / "Fixed"));

    EXPECT_EQ(packages_removepackage(gensym("Plain")), 0);
    EXPECT_FALSE(fs::exists(user_ / "Plain"));
    EXPECT_EQ(packages_getpackagepath(gensym("Plain")), 0);

    // Code of the package may be loaded: its folder goes at the next start, and the
    // package is hidden until then, also from rebuilds.
    EXPECT_EQ(packages_removepackage(gensym("Coded")), 1);
    EXPECT_TRUE(fs::exists(user_ / "Coded"));
    EXPECT_EQ(path_insearchpath(coded_help), 0);
    // The folder is still on disk, so this rebuild meets it again and has to leave it out because
    // its removal is pending.
    packages_path_build();
    EXPECT_EQ(packages_getpackagepath(gensym("Coded")), 0);
    const fs::path schedule = fs::path(standard(PATH_FOLDER_PREFERENCES)) / "packages_install";
    dictionary *plan = nullptr;
    short schedule_id = id_of(schedule);
    ASSERT_EQ(dictionary_read("packages_install.json", schedule_id, &plan), 0);
    EXPECT_EQ(ruvtest::json_text(plan), as_written(R"({"remove": ["Coded"]})"));
    object_free(plan);
}

TEST_F(Packages, TheStartUpCarriesOutTheSchedule)
{
    const fs::path schedule = fs::path(standard(PATH_FOLDER_PREFERENCES)) / "packages_install";
    // In the first plan the 3 is not a name and is passed over without stopping the entry after
    // it. The second plan lacks its closing brackets, so the package survives although its name
    // can be read in the text.
    struct Case {
        const char *plan;
        bool removed;
    } cases[] = {
        {R"({"remove": [3, "Later"]})", true},
        {R"({"remove": ["Later")", false},  // unreadable: nothing is carried out
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.plan);
        // Written anew in each round, since the first round deletes the package.
        write(user_ / "Later" / "externals" / "thing.rvq" / "thing.so", "");
        write(schedule / "packages_install.json", c.plan);
        packages_path_build();
        packages_startup();
        EXPECT_EQ(fs::exists(user_ / "Later"), !c.removed);
        // The schedule folder goes in both cases, so an unreadable plan is not tried again at the
        // following start.
        EXPECT_FALSE(fs::exists(schedule));
    }
}

// At namespace scope, so that the hook below can count without capturing anything.
long g_extras_updates = 0;

TEST_F(Packages, ARebuildRemakesTheExtrasMenu)
{
    extras_setupdatehook([] { ++g_extras_updates; });
    // Zeroed after the hook is set, so that only updates caused by the rebuild are counted.
    g_extras_updates = 0;
    packages_rebuild(0);
    EXPECT_EQ(g_extras_updates, 1);
    packages_path_build();  // the table alone
    EXPECT_EQ(g_extras_updates, 1);
    // Unhooked so that later tests do not run this counter. The checks above are EXPECTs, which do
    // not leave the test, so a failed count still reaches this line.
    extras_setupdatehook(nullptr);
}

}  // namespace
