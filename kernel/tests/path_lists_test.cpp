// Tests of the named path lists: building and changing them, printing them, keeping
// the search path across runs, and the search path of the current context.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kernel/tests/support/console_capture.h"
#include "ruv/atomarray.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

using ruvtest::scratch_folder;

// Returns a copy of the ids, so callers can change the list while looping over the result.
std::vector<short> list_of(long list)
{
    std::vector<short> ids(64);
    long n = path_getlist(list, ids.data(), (long)ids.size());
    // The count is clipped to the room given: if 70 were reported, the vector would keep the 64
    // ids it can hold.
    ids.resize((size_t)std::min<long>(n, 64));
    return ids;
}

// The named lists outlive a single test, so the fixture notes the search path at the start and
// takes out whatever a test added. The help and startup lists are simply emptied.
class PathLists : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = scratch_folder("ruv-lists");
        ASSERT_FALSE(root_.empty());
        ASSERT_EQ(path_setruvroot(root_.c_str()), 0);
        for (const char *f : {"lib/one", "lib/one/inner", "lib/two", "help"})
            fs::create_directories(root_ / f);
        saved_ = list_of(PATH_LIST_SEARCH);
    }

    void TearDown() override
    {
        // Only ids absent from the snapshot are removed, which keeps entries that were on the
        // search path before the test.
        for (short id : list_of(PATH_LIST_SEARCH))
            if (std::find(saved_.begin(), saved_.end(), id) == saved_.end())
                path_remove(PATH_LIST_SEARCH, id, 0);
        for (short id : list_of(PATH_LIST_HELP)) path_remove(PATH_LIST_HELP, id, 0);
        for (short id : list_of(PATH_LIST_STARTUP)) path_remove(PATH_LIST_STARTUP, id, 0);
        // Comes last, so the folders still exist while their ids are being taken off the lists.
        fs::remove_all(root_);
    }

    const ruvtest::RootKept kept_;

    short id(const char *rel) { return ruvtest::folder_id(root_ / rel); }

    fs::path root_;
    std::vector<short> saved_;
};

TEST_F(PathLists, ListsAreBuiltChangedAndPrinted)
{
    // The 1 asks for subfolders as well. Each folder comes before its children and a branch is
    // finished before the next one: lib, one, one/inner, two.
    ASSERT_EQ(path_addnamed(PATH_LIST_STARTUP, (root_ / "lib").c_str(), 1, 0), 0);
    EXPECT_EQ(list_of(PATH_LIST_STARTUP),
              (std::vector<short>{id("lib"), id("lib/one"), id("lib/one/inner"), id("lib/two")}));
    ASSERT_EQ(path_remove(PATH_LIST_STARTUP, id("lib"), 1), 0);
    EXPECT_TRUE(list_of(PATH_LIST_STARTUP).empty()) << "the folder and those added with it";

    path_sethelppath(id("help"), 0);
    EXPECT_EQ(list_of(PATH_LIST_HELP), std::vector<short>{id("help")});
    path_setactionpath(id("help"));
    EXPECT_TRUE(list_of(PATH_LIST_ACTION).empty()) << "the action list stays empty";
    EXPECT_NE(path_addnamed(PATH_LIST_SEARCH, (root_ / "missing").c_str(), 0, 0), 0);

    ConsoleCapture cap;
    short rootid = 0;
    char name[MAX_FILENAME_CHARS];
    // The root directory resolves to an id without trouble, so the failure that follows belongs to
    // building a list from it.
    ASSERT_EQ(path_frompathname("/", &rootid, name), 0);
    EXPECT_NE(path_build(PATH_LIST_SEARCH, rootid, 1), 0);
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"cannot build search path from root directory"});
    cap.clear();

    path_printlist(PATH_LIST_HELP);
    EXPECT_EQ(cap.texts(), (std::vector<std::string>{"-- help paths:", (root_ / "help").string()}));
    cap.clear();
    path_printnamed();
    std::vector<std::string> titles;
    // Only the headings are compared, because the folders under them depend on what the search
    // path already held. All five are expected, even for the startup and action lists, which are
    // empty here.
    for (const std::string &t : cap.texts())
        if (t.rfind("-- ", 0) == 0) titles.push_back(t);
    EXPECT_EQ(titles, (std::vector<std::string>{"-- startup paths:", "-- search paths:", "-- help paths:",
                                                "-- action paths:", "-- current default paths:"}));
}

TEST_F(PathLists, TheSearchPathIsSavedAndReadBack)
{
    ASSERT_EQ(path_addnamed(PATH_LIST_SEARCH, (root_ / "lib/one").c_str(), 0, 0), 0);
    // With the home folder at root_/home, this would name lib/two, which does exist. The refusal
    // is therefore about climbing out of the volume.
    ASSERT_EQ(path_addnamed(PATH_LIST_SEARCH, "~/../lib/two", 0, 0) != 0, true)
        << "volume names never climb out";
    ASSERT_EQ(path_addnamed(PATH_LIST_SEARCH, (root_ / "lib/two").c_str(), 0, 0), 0);
    ASSERT_EQ(path_savesearchpath(), 0);
    EXPECT_TRUE(fs::exists(root_ / "home" / ".config" / "Ruv" / "ruvsearchpaths.ruvpref"));

    // Both folders are taken off in memory, so after loading they can only have come from the
    // saved file.
    path_remove(PATH_LIST_SEARCH, id("lib/one"), 0);
    path_remove(PATH_LIST_SEARCH, id("lib/two"), 0);
    EXPECT_FALSE(path_insearchpath(id("lib/one")));
    ASSERT_EQ(path_loadsearchpath(), 0);
    std::vector<short> now = list_of(PATH_LIST_SEARCH);
    auto one = std::find(now.begin(), now.end(), id("lib/one"));
    auto two = std::find(now.begin(), now.end(), id("lib/two"));
    ASSERT_NE(one, now.end());
    ASSERT_NE(two, now.end());
    // Both iterators point into the same vector, so comparing them compares positions. Other
    // entries may stand around or between them.
    EXPECT_LT(one, two) << "in their order";
}

TEST_F(PathLists, FoldersAndFilesFromAtomArrays)
{
    std::ofstream(root_ / "lib" / "two" / "single.txt") << "x";
    // One folder that exists, one that does not, and a number. Only the first can be added, hence
    // the count of 1.
    atom av[3];
    av[0].type = atomtype_sym;
    av[0].value.v_sym = gensym((root_ / "lib" / "one").c_str());
    av[1].type = atomtype_sym;
    av[1].value.v_sym = gensym((root_ / "nowhere").c_str());
    av[2].type = atomtype_long;
    av[2].value.v_long = 3;
    atomarray *folders = atomarray_new(3, av);
    EXPECT_EQ(path_addfolders(folders), 1);
    EXPECT_TRUE(path_insearchpath(id("lib/one")));
    object_free(folders);

    long count = 0;
    short *paths = nullptr;
    ASSERT_EQ(path_getsearchpath_forcontext(&count, &paths), 0);
    ASSERT_GT(count, 0);
    // A newly added folder goes to the end of the search path. The array belongs to the caller,
    // who releases it below.
    EXPECT_EQ(paths[count - 1], id("lib/one"));
    sysmem_freeptr(paths);

    path_buildcache();
    // The first atom now names a file and the second still names nothing, so again one of two is
    // accepted. The file's folder is not added to the search path, so finding the file depends on
    // it having been named here.
    av[0].value.v_sym = gensym((root_ / "lib" / "two" / "single.txt").c_str());
    atomarray *files = atomarray_new(2, av);
    EXPECT_EQ(path_addfiles(files), 1);
    object_free(files);
    char name[MAX_PATH_CHARS] = "single.txt";
    short where = 0;
    long type = 0;
    EXPECT_EQ(locatefile_extended(name, &where, &type, nullptr, 0), 0) << "a file told about is found";
    EXPECT_EQ(where, id("lib/two"));
    ASSERT_EQ(path_removefile((root_ / "lib" / "two" / "single.txt").c_str()), 0);
    // The file is still on disk; it is no longer found because it was taken out of the known
    // files.
    EXPECT_NE(locatefile_extended(name, &where, &type, nullptr, 0), 0);
    path_dropcache();
}

}  // namespace
