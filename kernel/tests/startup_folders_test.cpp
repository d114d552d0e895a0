// Start-up folders: an "init" folder's message files reach the objects bound to their
// first word, in name order, sub-folders included and "disabled" ones skipped; an
// "extensions" folder's bundles are loaded. Each test takes its folders off the search
// path and out of the private HOME again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ruv/class.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/startup.h"
#include "ruv/symbol.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> g_received;

struct Recorder {
    object ob;
};

void recorder_anything(Recorder *, symbol *s, long argc, atom *argv)
{
    std::string line = s->name;
    for (long i = 0; i < argc; ++i) {
        line += " ";
        if (argv[i].type == atomtype_long)
            line += std::to_string(argv[i].value.v_long);
        else if (argv[i].type == atomtype_sym)
            line += argv[i].value.v_sym->name;
    }
    g_received.push_back(line);
}

class StartupFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = fs::path(getenv("RUV_TEST_HOME")) / "startupfolders";
        fs::create_directories(root_);
        g_received.clear();
    }

    void TearDown() override
    {
        for (short path : added_) path_remove(PATH_LIST_SEARCH, path, 0);
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    void write(const fs::path &relative, const std::string &text)
    {
        fs::create_directories((root_ / relative).parent_path());
        std::ofstream(root_ / relative) << text;
    }

    short folder(const std::string &relative)
    {
        short path = 0;
        EXPECT_EQ(path_frompathname((root_ / relative).c_str(), &path, nullptr), 0) << relative;
        return path;
    }

    fs::path root_;
    std::vector<short> added_;  // folders put on the search path
};

TEST_F(StartupFolders, InitFilesReachTheirReceiversInNameOrderSkippingDisabled)
{
    ruvclass *c = class_new("startupfolders_recorder", nullptr, nullptr, (long)sizeof(Recorder), nullptr, 0);
    ASSERT_NE(c, nullptr);
    class_addmethod(c, reinterpret_cast<method>(recorder_anything), "anything", atomtype_gimme, 0);
    class_register(gensym("nobox"), c);
    object *recorder = (object *)object_alloc(c);
    ASSERT_NE(recorder, nullptr);
    gensym("startupfolders_rcv")->thing = recorder;

    write("init/b-second.txt", "startupfolders_rcv second 2;\n");
    write("init/a-first.txt", "startupfolders_rcv first 1;\nstartupfolders_rcv again;\n");
    write("init/disabled/never.txt", "startupfolders_rcv never;\n");
    write("init/zz/deeper.txt", "startupfolders_rcv deeper;\n");
    write("init/zz/disabled/never.txt", "startupfolders_rcv never;\n");
    write("init/readme.md", "startupfolders_rcv notamessagefile;\n");

    EXPECT_EQ(startup_doload(folder("init"), STARTUP_FOLDER_INIT), 3);
    EXPECT_EQ(g_received, (std::vector<std::string>{"first 1", "again", "second 2", "deeper"}));

    gensym("startupfolders_rcv")->thing = nullptr;
    object_free(recorder);
}

TEST_F(StartupFolders, ExtensionsLoadTheirBundles)
{
    fs::create_directories(root_ / "extensions");
    // A bundle whose class only this test loads: a bundle's class stays for the rest of
    // the process, and one of another test's bundles loaded from here would be found
    // there in place of the build's.
    fs::copy(fs::path(RUV_BUNDLES_DIR) / "ruvextprobe.rvq", root_ / "extensions" / "ruvextprobe.rvq",
             fs::copy_options::recursive);
    // A message file is no start-up file of an extensions folder.
    write("extensions/lines.txt", "startupfolders_rcv never;\n");
    short path = folder("extensions");
    ASSERT_EQ(path_addpath(path, 0, 0), 0);
    added_.push_back(path);
    ASSERT_EQ(external_isloaded("ruvextprobe.rvq", path), 0);
    ASSERT_EQ(class_getifloaded(gensym("box"), gensym("ruvextprobe")), nullptr);

    EXPECT_EQ(startup_doload(path, STARTUP_FOLDER_EXTENSIONS), 1);
    EXPECT_NE(external_isloaded("ruvextprobe.rvq", path), 0);
    EXPECT_NE(class_getifloaded(gensym("box"), gensym("ruvextprobe")), nullptr);
    EXPECT_TRUE(g_received.empty());
}

}  // namespace
