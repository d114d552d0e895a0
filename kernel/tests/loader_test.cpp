// Tests of bundle loading and the kernel start-up: the test bundles built by this
// tree are found by class name along the search path, loaded once, and their
// classes made and driven through the kernel API; their properties come from their
// Info.json; broken bundles are reported and leave nothing registered; bundles
// outside the search path and the application's folders are refused; the new-object
// table makes objects by name.
#include "ruv/loader.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kernel/tests/support/console_capture.h"
#include "peer_process.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/legacy.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/startup.h"
#include "ruv/symbol.h"
#include "test_atoms.h"
#include "test_files.h"

#ifndef RUV_BUNDLES_DIR
#error "RUV_BUNDLES_DIR must name the folder of the built test bundles"
#endif

namespace fs = std::filesystem;

namespace {

using ruvtest::along;
using ruvtest::scratch_folder;

symbol *box()
{
    return gensym("box");
}

// The console rows a message to x produces, as "source: text".
std::vector<std::string> rows_of(object *x, const char *selector, long argc = 0, atom *argv = nullptr)
{
    ConsoleCapture capture;
    typedmess(x, gensym(selector), argc, argv);
    std::vector<std::string> out;
    for (const CapturedRow &row : capture.rows()) out.push_back(row.source + ": " + row.text);
    return out;
}

class Bundles : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[MAX_FILENAME_CHARS];
        ASSERT_EQ(path_frompathname(RUV_BUNDLES_DIR, &bundles_, name), 0) << RUV_BUNDLES_DIR;
        added_ = !path_insearchpath(bundles_);
        ASSERT_EQ(path_addpath(bundles_, 0, 0), 0);
    }
    // The search path is left as it was found, for the tests after this one.
    void TearDown() override
    {
        if (added_) path_remove(PATH_LIST_SEARCH, bundles_, 0);
    }

    short bundles_ = 0;
    bool added_ = false;
};

TEST_F(Bundles, ClassNewBundleIsLoadedOnceByClassNameAndAnswersItsMethods)
{
    ruvclass *c = class_findbyname(box(), gensym("ruvprobe"));
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(external_isloaded("ruvprobe.rvq", bundles_));
    EXPECT_EQ(class_findbyname(box(), gensym("ruvprobe")), c);
    EXPECT_EQ(class_getpath(c), bundles_);
    EXPECT_EQ(install_current(), nullptr);

    atom seven = along(7);
    auto *x = (object *)object_new_typed(box(), gensym("ruvprobe"), 1, &seven);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(rows_of(x, "bang"), std::vector<std::string>{"ruvprobe: value 7"});

    atom n = along(42);
    EXPECT_TRUE(rows_of(x, "int", 1, &n).empty());
    atom_long value = 0;
    object_method(x, gensym("get"), &value);
    EXPECT_EQ(value, 42);

    // Asking again, or loading the file directly, never runs the entry a second time.
    EXPECT_EQ((intptr_t)object_method(x, gensym("entrycount")), 1);
    EXPECT_EQ(external_load("ruvprobe.rvq", bundles_, gensym("ruvprobe")), 0);
    EXPECT_EQ((intptr_t)object_method(x, gensym("entrycount")), 1);

    auto *y = (object *)object_new(box(), gensym("ruvprobe"), gensym("ruvprobe"), (long)0, (atom *)nullptr);
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(rows_of(y, "bang"), std::vector<std::string>{"ruvprobe: value 0"});
    object_free(x);
    object_free(y);
}

TEST_F(Bundles, AliasOfAClassNewBundleSharesItsMethodList)
{
    ruvclass *c = class_findbyname(box(), gensym("ruvprobe"));
    ASSERT_NE(c, nullptr);
    ruvclass *a = class_getifloaded(box(), gensym("ruvprobe.alias"));
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, c);
    EXPECT_TRUE(a->flags & CLASS_FLAG_ALIAS);
    EXPECT_EQ(a->mlist, c->mlist);

    atom five = along(5);
    auto *x = (object *)object_new_typed(box(), gensym("ruvprobe.alias"), 1, &five);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(rows_of(x, "bang"), std::vector<std::string>{"ruvprobe: value 5"});
    object_free(x);
}

TEST_F(Bundles, OldStyleBundleIsABoxClassUnderEitherName)
{
    // The object-name table says which file defines "ruvold" (as start-up files do).
    nametab_add(gensym("ruvold"), gensym("ruvoldprobe"), nullptr, 0);
    ruvclass *c = class_findbyname(box(), gensym("ruvold"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->flags, 0x10001);
    EXPECT_EQ(c->name, gensym("ruvold"));
    EXPECT_EQ((ruvclass *)c->mlist[0].sel, c) << "a legacy list names its class in entry 0";
    EXPECT_EQ(std::string(c->mlist[0].types, 8), std::string(8, '\0'));
    EXPECT_TRUE(external_isloaded("ruvoldprobe.rvq", bundles_));

    ruvclass *byfile = class_findbyname(box(), gensym("ruvoldprobe"));
    ASSERT_NE(byfile, nullptr);
    EXPECT_EQ(byfile->flags, 0x10001 | CLASS_FLAG_ALIAS);
    EXPECT_EQ(byfile->mlist, c->mlist);

    for (const char *name : {"ruvold", "ruvoldprobe"}) {
        atom five = along(5);
        auto *x = (object *)object_new_typed(box(), gensym(name), 1, &five);
        ASSERT_NE(x, nullptr) << name;
        EXPECT_EQ(rows_of(x, "bang"), std::vector<std::string>{"ruvold: old value 5"}) << name;
        atom nine = along(9);
        rows_of(x, "int", 1, &nine);
        EXPECT_EQ(rows_of(x, "bang"), std::vector<std::string>{"ruvold: old value 9"}) << name;
        EXPECT_NE(zgetfn(x, gensym("sendbox")), nullptr) << name;
        object_free(x);
    }
    auto *d = (object *)object_new_typed(box(), gensym("ruvold"), 0, nullptr);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(rows_of(d, "bang"), std::vector<std::string>{"ruvold: old value 0"})
        << "the argument defaults to 0";
    object_free(d);
}

// A folder of broken bundles, made at test time.
class BrokenBundles : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = scratch_folder("ruv-loader-test");
        ASSERT_FALSE(root_.empty());
        fs::create_directories(root_ / "ruvt_empty.rvq" / "Resources");
        fs::create_directories(root_ / "ruvt_noentry.rvq");
        fs::copy_file(system_library(), root_ / "ruvt_noentry.rvq" / "ruvt_noentry.so");
        fs::create_directories(root_ / "ruvt_garbage.rvq");
        std::ofstream(root_ / "ruvt_garbage.rvq" / "ruvt_garbage.so") << "not a shared object\n";
        char name[MAX_FILENAME_CHARS];
        ASSERT_EQ(path_frompathname(root_.c_str(), &id_, name), 0);
        ASSERT_EQ(path_addpath(id_, 0, 0), 0);
    }

    void TearDown() override
    {
        path_remove(PATH_LIST_SEARCH, id_, 0);
        fs::remove_all(root_);
    }

    // A real shared object without ext_main.
    static fs::path system_library()
    {
        for (const char *p : {"/lib/x86_64-linux-gnu/libz.so.1", "/usr/lib/x86_64-linux-gnu/libz.so.1",
                              "/lib/x86_64-linux-gnu/libm.so.6", "/usr/lib/x86_64-linux-gnu/libm.so.6"})
            if (fs::exists(p)) return p;
        return {};
    }

    fs::path root_;
    short id_ = 0;
};

TEST_F(BrokenBundles, AreReportedWithTheReasonAndRegisterNothing)
{
    ASSERT_FALSE(system_library().empty());
    std::string garbage = (root_ / "ruvt_garbage.rvq" / "ruvt_garbage.so").string();
    ASSERT_EQ(dlopen(garbage.c_str(), RTLD_NOW | RTLD_LOCAL), nullptr);
    std::string garbage_reason = dlerror();

    struct Case {
        const char *name;
        std::string error;
    };
    const Case cases[] = {
        {"ruvt_empty", "ruvt_empty.rvq: unable to load bundle: missing ruvt_empty.so"},
        {"ruvt_noentry", "ruvt_noentry.rvq: unable to load bundle: no ext_main entry"},
        {"ruvt_garbage", "ruvt_garbage.rvq: unable to load bundle: " + garbage_reason},
    };
    for (const Case &c : cases) {
        std::string file = std::string(c.name) + ".rvq";
        {
            ConsoleCapture capture;
            EXPECT_EQ(class_findbyname(box(), gensym(c.name)), nullptr) << c.name;
            EXPECT_EQ(capture.texts(1), std::vector<std::string>{c.error}) << c.name;
        }
        {
            // A failed bundle is not remembered as loaded: asking again reports again.
            ConsoleCapture capture;
            EXPECT_NE(external_load(file.c_str(), id_, gensym(c.name)), 0) << c.name;
            EXPECT_EQ(capture.texts(1), std::vector<std::string>{c.error}) << c.name;
        }
        EXPECT_FALSE(external_isloaded(file.c_str(), id_));
        EXPECT_EQ(install_current(), nullptr) << c.name;
        EXPECT_EQ(class_getifloaded(box(), gensym(c.name)), nullptr) << c.name;
        EXPECT_EQ(class_getifloaded(gensym("nobox"), gensym(c.name)), nullptr) << c.name;
    }
}

TEST_F(Bundles, ABundleThatNeedsAMissingFunctionIsReportedAndRegistersNothing)
{
    std::string library = std::string(RUV_BUNDLES_DIR) + "/ruvunresolved.rvq/ruvunresolved.so";
    ASSERT_EQ(dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL), nullptr);
    std::string reason = dlerror();
    ASSERT_NE(reason.find("ruvunresolved_missing_function"), std::string::npos) << reason;
    for (int attempt = 0; attempt < 2; attempt++) {
        ConsoleCapture capture;
        EXPECT_EQ(class_findbyname(box(), gensym("ruvunresolved")), nullptr);
        EXPECT_EQ(capture.texts(1), std::vector<std::string>{"ruvunresolved.rvq: unable to load bundle: " + reason});
    }
    EXPECT_FALSE(external_isloaded("ruvunresolved.rvq", bundles_));
    EXPECT_EQ(install_current(), nullptr);
    EXPECT_EQ(class_getifloaded(box(), gensym("ruvunresolved")), nullptr);
}

TEST_F(Bundles, PropertiesComeFromTheBundlesInfoFile)
{
    ruvclass *c = class_findbyname(box(), gensym("ruvprobe"));
    ASSERT_NE(c, nullptr);
    struct Case {
        const char *file;
        const char *property;
        symbol *value;
    };
    const Case cases[] = {
        {"ruvprobe", "q31factoryexternal", gensym("yes")},
        {"ruvprobe.rvq", "q31excludefromcollectives", gensym("no")},
        {"ruvprobe", "nosuchproperty", nullptr},
        {"ruvprobe", "version", nullptr},  // a number is no text value
        {"ruvoldprobe", "q31factoryexternal", nullptr},  // its Info.json names it only
        {"ruvt_nosuchbundle", "q31factoryexternal", nullptr},
    };
    for (const Case &k : cases)
        EXPECT_EQ(classfilename_getproperty(gensym(k.file), gensym(k.property)), k.value)
            << k.file << " " << k.property;
    EXPECT_EQ(class_getproperty(c, gensym("q31factoryexternal")), gensym("yes"));
    // The alias shares the bundle, and so its properties.
    EXPECT_EQ(class_getproperty(class_findbyname(box(), gensym("ruvprobe.alias")), gensym("q31factoryexternal")),
              gensym("yes"));
    EXPECT_EQ(class_getproperty(nullptr, gensym("q31factoryexternal")), nullptr);
}

// A copy of a real bundle in a folder that is neither on the search path nor one of
// the application's: a document may name it, but its code never runs.
TEST(BundleSafety, BundlesOutsideTheAllowedFoldersAreRefused)
{
    fs::path root = scratch_folder("ruv-loader-outside");
    ASSERT_FALSE(root.empty());
    fs::path copy = root / "ruvprobecopy.rvq";
    fs::create_directories(copy);
    fs::copy_file(fs::path(RUV_BUNDLES_DIR) / "ruvprobe.rvq" / "ruvprobe.so", copy / "ruvprobecopy.so");
    std::string refusal = "ruvprobecopy.rvq: unable to load bundle: not in a folder bundles load from";
    {
        ConsoleCapture capture;
        EXPECT_NE(external_load(copy.c_str(), 0, gensym("ruvprobecopy")), 0);
        EXPECT_EQ(capture.texts(1), std::vector<std::string>{refusal});
    }
    short id = 0;
    char name[MAX_FILENAME_CHARS];
    ASSERT_EQ(path_frompathname(root.c_str(), &id, name), 0);
    {
        ConsoleCapture capture;
        loader_setready(1);
        EXPECT_EQ(dropload("ruvprobecopy.rvq", id), 0);
        EXPECT_EQ(capture.texts(1), std::vector<std::string>{refusal});
    }
    EXPECT_FALSE(external_isloaded(copy.c_str(), 0));
    fs::remove_all(root);
}

// Whether a folder is one bundles load from follows the search path as it changes: a
// bundle folder (here one without its shared object, so that nothing runs) is refused
// before its folder is added, looked into while it is on the path, refused again once
// it is taken off.
TEST(BundleSafety, TheFoldersBundlesLoadFromFollowTheSearchPath)
{
    fs::path root = scratch_folder("ruv-loader-follows");
    ASSERT_FALSE(root.empty());
    fs::create_directories(root / "ruvt_follows.rvq");
    short id = 0;
    char name[MAX_FILENAME_CHARS];
    ASSERT_EQ(path_frompathname(root.c_str(), &id, name), 0);
    const std::string bundle = (root / "ruvt_follows.rvq").string();
    const std::string refused = "ruvt_follows.rvq: unable to load bundle: not in a folder bundles load from";
    const std::string looked_into = "ruvt_follows.rvq: unable to load bundle: missing ruvt_follows.so";
    const struct {
        int on_path;  // 1 add the folder first, 0 take it off first, -1 leave the path as it is
        const std::string &line;
    } steps[] = {{-1, refused}, {1, looked_into}, {-1, looked_into},
                 {0, refused},  {1, looked_into}, {0, refused}};
    for (const auto &step : steps) {
        if (step.on_path == 1) ASSERT_EQ(path_addpath(id, 0, 0), 0);
        if (step.on_path == 0) path_remove(PATH_LIST_SEARCH, id, 0);
        ConsoleCapture capture;
        EXPECT_NE(external_load(bundle.c_str(), 0, gensym("ruvt_follows")), 0);
        EXPECT_EQ(capture.texts(1), std::vector<std::string>{step.line}) << step.on_path;
    }
    fs::remove_all(root);
}

// The application's own bundles ("bundles" beside libruv's folder, where this tree
// builds them) are found by class name with nothing on the search path. The lookup runs
// in a process of its own, where no other test has added the built bundles' folder or
// loaded the bundle. Its exit status tells what went wrong: 1 the folder was on the
// search path already, 2 the bundle was loaded already, 4 the class was not found, 8
// the bundle was not loaded by the lookup, 16 a class of no bundle was found.
RUV_TEST_PEER(own_bundles_lookup)
{
    short bundles = 0;
    char name[MAX_FILENAME_CHARS];
    if (path_frompathname(RUV_BUNDLES_DIR, &bundles, name) != 0) return 32;
    int failures = 0;
    if (path_insearchpath(bundles)) failures |= 1;
    if (external_isloaded("ruvoldprobe.rvq", bundles)) failures |= 2;
    if (!class_findbyname(box(), gensym("ruvoldprobe"))) failures |= 4;
    if (!external_isloaded("ruvoldprobe.rvq", bundles)) failures |= 8;
    if (class_findbyname(box(), gensym("nosuchbundleanywhere"))) failures |= 16;
    return failures;
}

TEST(OwnBundles, AreFoundByClassNameWithoutTheSearchPath)
{
    ruvtest::PeerProcess peer("own_bundles_lookup", {}, 30000);
    EXPECT_EQ(peer.wait(), 0) << "1: the built bundles were on the search path already, 2: the bundle was "
                                 "loaded already, 4: the class was not found, 8: the lookup loaded no "
                                 "bundle, 16: a class of no bundle was found, 32: no bundles folder";
}

TEST(LoaderInput, NamesThatAreNoBundleAreRefused)
{
    struct Case {
        const char *file;
        std::string error;
    };
    const Case cases[] = {
        {"", "external_load: no bundle name"},
        {"/tmp", "tmp: unable to load bundle: not a bundle"},
        {"/nonexistent-ruv-folder/gone.rvq", "gone.rvq: unable to load bundle: bundle folder not found"},
    };
    for (const Case &c : cases) {
        ConsoleCapture capture;
        EXPECT_NE(external_load(c.file, 0, nullptr), 0) << c.file;
        EXPECT_EQ(capture.texts(1), std::vector<std::string>{c.error}) << c.file;
    }
    ConsoleCapture capture;
    EXPECT_NE(external_load("anything.rvq", PATH_NONE, nullptr), 0);
    EXPECT_EQ(capture.texts(1),
              std::vector<std::string>{"anything.rvq: unable to load bundle: unknown folder"});
}

TEST_F(Bundles, NewObjectTableMakesObjectsByName)
{
    ASSERT_NE(g_ruv_qnewobj, nullptr);
    atom three = along(3);
    void *made = typedmess(g_ruv_qnewobj, gensym("ruvprobe"), 1, &three);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made, g_ruv_newest);
    EXPECT_EQ(object_classname(made), gensym("ruvprobe"));
    EXPECT_EQ(rows_of((object *)made, "bang"), std::vector<std::string>{"ruvprobe: value 3"});
    object_free(made);

    ConsoleCapture capture;
    EXPECT_EQ(typedmess(g_ruv_qnewobj, gensym("ruvt_nosuchclass"), 0, nullptr), nullptr);
    EXPECT_EQ(capture.texts(1), std::vector<std::string>{"ruvt_nosuchclass: no such object"});
}

TEST(KernelStartup, RunsOnceWithTheKernelLocale)
{
    ruv_early_startup();
    ruv_early_startup();
    EXPECT_TRUE(ruv_kernel_started());
    std::string locale = setlocale(LC_ALL, nullptr);
    EXPECT_TRUE(locale == "en_US.UTF-8" || locale == "C.UTF-8") << locale;
    EXPECT_EQ(getenv("LANG"), nullptr);
}

}  // namespace
