// Tests of opening a folder's bundles ahead of their loading: the opening itself runs
// no entry, registers and posts nothing and leaves nothing open once finished; a bundle
// loaded while or after its folder is opened loads as it would without, stays loaded
// after the opening lets go, and one that cannot be opened is reported by the loader
// with the reason it gives without the opening; nothing opens from a folder bundles do
// not load from.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "kernel/tests/support/console_capture.h"
#include "ruv/loader.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "test_files.h"

#ifndef RUV_BUNDLES_DIR
#error "RUV_BUNDLES_DIR must name the folder of the built test bundles"
#endif

namespace fs = std::filesystem;

namespace {

// How often the test bundle "ruvopenmark" was opened (its constructor ran) and entered.
long opened()
{
    return static_cast<long>(reinterpret_cast<intptr_t>(gensym("ruvopenmark_opened")->thing));
}
long entered()
{
    return static_cast<long>(reinterpret_cast<intptr_t>(gensym("ruvopenmark_entered")->thing));
}

// A folder of the search path holding copies of the bundle that tells when it is
// opened and entered, of one that needs a function nobody has, of a bundle folder
// without its shared object, and a plain file.
class BundlePreload : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = ruvtest::scratch_folder("ruvpreload");
        for (const char *bundle : {"ruvopenmark.rvq", "ruvunresolved.rvq"})
            fs::copy(fs::path(RUV_BUNDLES_DIR) / bundle, folder_ / bundle, fs::copy_options::recursive);
        fs::create_directories(folder_ / "ruvpreload_empty.rvq");
        ruvtest::write_file(folder_ / "notes.txt", "not a bundle");
        id_ = ruvtest::folder_id(folder_);
        ASSERT_EQ(path_addpath(id_, 0, 0), 0);
    }
    void TearDown() override
    {
        external_preload_finish();
        path_remove(PATH_LIST_SEARCH, id_, 0);
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }

    std::string library(const char *stem) const
    {
        return (folder_ / (std::string(stem) + ".rvq") / (std::string(stem) + ".so")).string();
    }
    // Whether the process holds the shared object open now.
    bool is_open(const char *stem) const
    {
        void *handle = dlopen(library(stem).c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle) dlclose(handle);
        return handle != nullptr;
    }

    fs::path folder_;
    short id_ = 0;
};

TEST_F(BundlePreload, OpensAheadWithoutEffectsAndTheLoaderLoadsAsWithout)
{
    ASSERT_EQ(dlopen(library("ruvunresolved").c_str(), RTLD_NOW | RTLD_LOCAL), nullptr);
    const std::string unresolved = dlerror();
    const long opened_before = opened(), entered_before = entered();

    {
        // Opened and let go of: no entry ran, nothing stays open, nothing is told.
        ConsoleCapture capture;
        external_preload(folder_.c_str());
        external_preload_finish();
        EXPECT_TRUE(capture.rows().empty());
        EXPECT_EQ(opened(), opened_before + 1);
        EXPECT_EQ(entered(), entered_before);
        EXPECT_FALSE(external_isloaded("ruvopenmark.rvq", id_));
        EXPECT_FALSE(is_open("ruvopenmark"));
    }
    {
        // Loaded at once, while the folder may still be being opened, then let go of:
        // opened once more and entered once, whichever opened it first.
        ConsoleCapture capture;
        external_preload(folder_.c_str());
        EXPECT_EQ(external_load("ruvopenmark.rvq", id_, gensym("ruvopenmark")), 0);
        EXPECT_EQ(external_load("ruvunresolved.rvq", id_, gensym("ruvunresolved")), -1);
        EXPECT_EQ(external_load("ruvpreload_empty.rvq", id_, gensym("ruvpreload_empty")), -1);
        external_preload_finish();
        const std::vector<std::string> reported = {
            "ruvunresolved.rvq: unable to load bundle: " + unresolved,
            "ruvpreload_empty.rvq: unable to load bundle: missing ruvpreload_empty.so",
        };
        EXPECT_EQ(capture.texts(1), reported);
        EXPECT_EQ(capture.rows().size(), reported.size());
        EXPECT_EQ(opened(), opened_before + 2);
        EXPECT_EQ(entered(), entered_before + 1);
    }
    EXPECT_TRUE(external_isloaded("ruvopenmark.rvq", id_));
    EXPECT_TRUE(is_open("ruvopenmark")) << "what the loader loaded stays loaded";
    EXPECT_FALSE(is_open("ruvunresolved"));
    {
        // Opening the folder again finds the loaded bundle loaded, and runs nothing.
        ConsoleCapture capture;
        external_preload(folder_.c_str());
        external_preload_finish();
        EXPECT_TRUE(capture.rows().empty());
        EXPECT_TRUE(is_open("ruvopenmark"));
        EXPECT_EQ(opened(), opened_before + 2);
        EXPECT_EQ(entered(), entered_before + 1);
    }
}

TEST_F(BundlePreload, NothingOpensFromAFolderBundlesDoNotLoadFrom)
{
    const fs::path elsewhere = ruvtest::scratch_folder("ruvpreload-elsewhere");
    fs::copy(fs::path(RUV_BUNDLES_DIR) / "ruvopenmark.rvq", elsewhere / "ruvopenmark.rvq",
             fs::copy_options::recursive);
    const long opened_before = opened();
    ConsoleCapture capture;
    external_preload(elsewhere.c_str());
    external_preload_finish();
    EXPECT_EQ(opened(), opened_before) << "no code of a refused folder runs";
    EXPECT_TRUE(capture.rows().empty());
    std::error_code ec;
    fs::remove_all(elsewhere, ec);
}

TEST_F(BundlePreload, FoldersThatHoldNoBundlesOpenNothing)
{
    const std::string missing = (folder_ / "no-such-folder").string();
    const std::string plain = (folder_ / "notes.txt").string();
    for (const char *folder :
         {missing.c_str(), plain.c_str(), "relative/folder", "", (const char *)nullptr}) {
        SCOPED_TRACE(folder ? folder : "(null)");
        ConsoleCapture capture;
        external_preload(folder);
        external_preload_finish();
        external_preload_finish();
        EXPECT_TRUE(capture.rows().empty());
    }
}

}  // namespace
