// Packages: trees in the private root's three package roots ("Q31:/packages/",
// "./packages/" and "Packages" in the user's Ruv folder) are discovered in name order,
// copies of one package settle by domain, the state file enables and disables them,
// the "os"/"macintosh" requirements refuse what cannot run here, a damaged
// information file leaves its folder a package named after itself, and the start-up
// folders of the enabled packages load after the application's.
#include "ruv/packages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kernel/tests/support/console_capture.h"
#include "kernel/tests/support/test_json.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/prefs.h"
#include "ruv/startup.h"
#include "ruv/symbol.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> g_heard;

struct Listener {
    object ob;
};

void listener_anything(Listener *, symbol *s, long argc, atom *argv)
{
    std::string line = s->name;
    for (long i = 0; i < argc; ++i)
        if (argv[i].type == atomtype_sym) line += std::string(" ") + argv[i].value.v_sym->name;
    g_heard.push_back(line);
}

std::string standard(long which)
{
    char out[MAX_PATH_CHARS] = "";
    path_standardfolder(which, out);
    return out;
}

class Packages : public ::testing::Test {
protected:
    void SetUp() override
    {
        q31_ = fs::path(standard(PATH_FOLDER_RESOURCES)) / "packages";
        app_ = fs::path(standard(PATH_FOLDER_APPLICATION)) / "packages";
        user_ = fs::path(standard(PATH_FOLDER_USERPRODUCT)) / "Packages";
        appinit_ = fs::path(standard(PATH_FOLDER_RESOURCES)) / "init";
        for (const fs::path &root : {q31_, app_, user_}) fs::create_directories(root);
        packages_prefdict_update(dictionary_new());
        g_heard.clear();
    }

    void TearDown() override
    {
        std::error_code ec;
        for (const fs::path &root : {q31_, app_, user_}) {
            for (const auto &package : fs::directory_iterator(root, ec))
                for (const char **folder = packages_getsearchpaths(); *folder; ++folder)
                    if (short id = id_of(package.path() / *folder)) path_remove(PATH_LIST_SEARCH, id, 1);
            fs::remove_all(root, ec);
        }
        fs::remove_all(appinit_, ec);
        packages_prefdict_update(dictionary_new());
        packages_path_build();
    }

    static void write(const fs::path &file, const std::string &text)
    {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }

    static short id_of(const fs::path &folder)
    {
        std::error_code ec;
        if (!fs::is_directory(folder, ec)) return 0;
        short id = 0;
        return path_frompathname(folder.c_str(), &id, nullptr) == 0 ? id : 0;
    }

    static std::vector<std::string> folders(const char *name, long extra = 0)
    {
        std::vector<std::string> out;
        linklist *list = packages_createsubpathlist(name, extra);
        for (long i = 0; i < linklist_getsize(list); ++i) {
            char full[MAX_PATH_CHARS] = "";
            const short id = static_cast<short>(reinterpret_cast<intptr_t>(linklist_getindex(list, i)));
            path_toabsolutesystempath(id, "", full);
            out.push_back(fs::path(full).lexically_normal().string());
        }
        object_free(list);
        for (std::string &f : out)
            while (f.size() > 1 && f.back() == '/') f.pop_back();
        return out;
    }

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
    EXPECT_EQ(entry("Off", "enable"), 0);

    // The state went to "ruvpackages.json" in the preferences folder as it stands.
    dictionary *written = nullptr;
    ASSERT_EQ(preferences_readdictionary("ruvpackages.json", &written), 0);
    EXPECT_EQ(ruvtest::json_text(written), ruvtest::json_text(state));
    object_free(written);
}

TEST_F(Packages, RequirementsRefuseWhatCannotRunHere)
{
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
    std::vector<std::string> warnings = console.texts(2);
    std::sort(warnings.begin(), warnings.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(warnings, expected);
}

TEST_F(Packages, ADamagedInformationFileLeavesAPackageNamedAfterItsFolder)
{
    write(q31_ / "Broken" / "package-info.json", R"({"name": "Other", "os": )");
    write(q31_ / "Sound" / "package-info.json", R"({"version": "1.0.0"})");
    ConsoleCapture console;
    packages_path_build();
    const std::vector<std::string> errors = console.texts(1);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(
        errors[0].rfind("packages: " + (q31_ / "Broken" / "package-info.json").string() + " is damaged (", 0),
        0u)
        << errors[0];
    EXPECT_EQ(packages_getpackagepath(gensym("Broken")), id_of(q31_ / "Broken"));
    EXPECT_EQ(packages_getpackagepath(gensym("Other")), 0);
    EXPECT_EQ(packages_getpackagepath(gensym("Sound")), id_of(q31_ / "Sound"));
}

TEST_F(Packages, StartUpFoldersOfPackagesLoadAfterTheApplications)
{
    ruvclass *c = class_new("packages_test_listener", nullptr, nullptr, (long)sizeof(Listener), nullptr, 0);
    ASSERT_NE(c, nullptr);
    class_addmethod(c, reinterpret_cast<method>(listener_anything), "anything", atomtype_gimme, 0);
    class_register(gensym("nobox"), c);
    object *listener = (object *)object_alloc(c);
    gensym("packages_test_rcv")->thing = listener;

    write(appinit_ / "app.txt", "packages_test_rcv application;\n");
    write(user_ / "Bee" / "init" / "b.txt", "packages_test_rcv bee;\n");
    write(q31_ / "Ant" / "init" / "a.txt", "packages_test_rcv ant;\n");
    write(app_ / "Off" / "init" / "o.txt", "packages_test_rcv off;\n");
    packages_prefdict_update(ruvtest::dictionary_from_json(R"({"Off": {"enable": 0}})"));
    packages_path_build();
    startup_loadinit();
    EXPECT_EQ(g_heard, (std::vector<std::string>{"application", "ant", "bee"}));

    gensym("packages_test_rcv")->thing = nullptr;
    object_free(listener);
}

}  // namespace
