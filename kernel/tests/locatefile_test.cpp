// Tests of locating files: the order of the places a lookup tries (collectives, the
// calling patcher's folder, the project, the default path, the search path) with the
// same name in every place, the flags of each lookup function, the fast path cache
// (same answers as the disk, kept in step with the layer's own file operations, and
// read again when the search path is set), and the lookups of system folders and of
// moved files.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "kernel/tests/support/console_capture.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/sysfile.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

using ruvtest::folder_id;
using ruvtest::scratch_folder;
using ruvtest::touch;

// The hooks answer from fixture folders, as collectives and projects will.
short g_collective = 0, g_patcher = 0, g_project = 0;
short g_project_answer = 0;  // 0: look in its folder; other: answer that

// Answers 1 when the folder id is 0, -1 when the folder lacks the file or its type is not in the
// list, and 0 when found. The path and type are written just in the last case, so a miss leaves
// the caller's values alone.
short answer_from(short folder, char *name, short *path, long *type, const long *types, short count)
{
    if (!folder) return 1;
    fileinfo info;
    if (path_fileinfo(name, folder, &info) != 0 || !typelist_included(info.type, types, count)) return -1;
    *path = folder;
    *type = info.type;
    return 0;
}

short collective_hook(char *name, short *path, long *type, const long *types, short count)
{
    return g_collective ? answer_from(g_collective, name, path, type, types, count) : -1;
}

short project_hook(char *name, short *path, long *type, const long *types, short count)
{
    // A set answer goes back before the folder is looked at. 0 cannot be forced this way, as it is
    // the value that selects the folder.
    if (g_project_answer) return g_project_answer;
    // A project that does not hold the file leaves it to the kernel's own lookup.
    return answer_from(g_project, name, path, type, types, count) == 0 ? 0 : 1;
}

short patcher_hook()
{
    return g_patcher;
}

// The parameter chooses how lookups are answered: false reads the disk, true builds the path cache
// at the end of SetUp. Each test body must hold in both modes, and branches on GetParam() where
// the two differ.
class Lookup : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        root_ = scratch_folder("ruv-locate");
        ASSERT_FALSE(root_.empty());
        // The same name sits in all six places, so the folder id that comes back is enough to tell
        // which place answered.
        for (const char *f : {"coll", "patcher", "project", "default", "s1", "s2"})
            touch(root_ / f / "dup.txt");
        // These two exist in s2 alone, the last folder added to the search path, so finding them
        // means the places before it were passed over without a match.
        touch(root_ / "s2" / "only2.ruvpat");
        touch(root_ / "s2" / "probe.rvq" / "Contents" / "Info.json");
        g_collective = folder_id(root_ / "coll");
        g_patcher = folder_id(root_ / "patcher");
        g_project = folder_id(root_ / "project");
        g_project_answer = 0;
        default_ = folder_id(root_ / "default");
        s1_ = folder_id(root_ / "s1");
        s2_ = folder_id(root_ / "s2");
        locatefile_setcollectivehook(collective_hook);
        locatefile_setprojecthook(project_hook);
        locatefile_setpatcherfolderhook(patcher_hook);
        ASSERT_EQ(path_setdefault(default_, 0), 0);
        ASSERT_EQ(path_addpath(s1_, 0, 0), 0);
        ASSERT_EQ(path_addpath(s2_, 0, 0), 0);
        // The cache is built after the files are made and the paths set. Files touched later are
        // unknown to it, which the tests of outside changes rely on.
        if (GetParam()) path_buildcache();
    }

    void TearDown() override
    {
        // The hooks, switches and path lists are shared by the whole process. They are put back
        // here and not at the end of a test body, because a failed ASSERT leaves the body early
        // while TearDown still runs.
        path_dropcache();
        g_ruv_use_slow_but_complete_searching = 0;
        g_ruv_searchformissingfiles = 1;
        locatefile_setcollectivehook(nullptr);
        locatefile_setprojecthook(nullptr);
        locatefile_setpatcherfolderhook(nullptr);
        path_remove(PATH_LIST_SEARCH, s1_, 0);
        path_remove(PATH_LIST_SEARCH, s2_, 0);
        path_remove(PATH_LIST_DEFAULT, default_, 0);
        fs::remove_all(root_);
    }

    // The folder a lookup answers (0 when not found), with the found name.
    short where(const char *name, long flags, bool internal = false, std::string *found = nullptr,
                long kinds = 0)
    {
        // With kinds 0 the count stays 0, and the tests expect a file of any type to be accepted
        // then.
        long types[TYPELIST_SIZE];
        short count = 0;
        if (kinds) typelist_make(types, kinds, &count);
        // The lookup writes the found name back into its argument, as when "probe" becomes
        // "probe.rvq", so it gets a copy in a buffer of full path size.
        char buffer[MAX_PATH_CHARS];
        strcpy(buffer, name);
        short path = 0;
        long type = 0;
        short r = internal ? locatefile_extended_flags_internal(buffer, &path, &type, types, count, flags)
                           : locatefile_extended_flags(buffer, &path, &type, types, count, flags);
        if (r != 0) return 0;
        if (found) *found = buffer;
        return path;
    }

    fs::path root_;
    short default_ = 0, s1_ = 0, s2_ = 0;
};

TEST_P(Lookup, EachPlaceInItsOrderWithItsFlags)
{
    struct Case {
        long flags;
        bool internal;
        short *expected;
    };
    // The table holds pointers, so "not found" needs a variable of its own to point to.
    short none = 0;
    // The two lookups take different flag sets. In the internal rows, skipping collectives and the
    // patcher's folder leads straight to the default folder although the project holds dup.txt
    // too. Skipping paths there drops the default and search paths but not the patcher's folder,
    // so it takes all three flags together to find nothing.
    const Case cases[] = {
        {0, false, &g_collective},
        {LOCATEFILE_SKIP_COLLECTIVES, false, &g_patcher},
        {LOCATEFILE_SKIP_COLLECTIVES | LOCATEFILE_SKIP_PATCHERFOLDER, false, &g_project},
        {LOCATEFILE_SKIP_COLLECTIVES | LOCATEFILE_SKIP_PATCHERFOLDER | LOCATEFILE_SKIP_PROJECT, false,
         &default_},
        {LOCATEFILE_SKIP_PROJECT, false, &g_collective},
        {0, true, &g_collective},
        {LOCATEFILE_INTERNAL_SKIP_COLLECTIVES, true, &g_patcher},
        {LOCATEFILE_INTERNAL_SKIP_COLLECTIVES | LOCATEFILE_INTERNAL_SKIP_PATCHERFOLDER, true, &default_},
        {LOCATEFILE_INTERNAL_SKIP_PATHS, true, &g_collective},
        {LOCATEFILE_INTERNAL_SKIP_COLLECTIVES | LOCATEFILE_INTERNAL_SKIP_PATHS, true, &g_patcher},
        {LOCATEFILE_INTERNAL_SKIP_COLLECTIVES | LOCATEFILE_INTERNAL_SKIP_PATHS |
             LOCATEFILE_INTERNAL_SKIP_PATCHERFOLDER,
         true, &none},
    };
    for (const Case &c : cases)
        EXPECT_EQ(where("dup.txt", c.flags, c.internal), *c.expected) << c.flags << " " << c.internal;

    // With neither collectives, patcher nor project, the default path and then the
    // search path in its order answer.
    locatefile_setcollectivehook(nullptr);
    locatefile_setpatcherfolderhook(nullptr);
    locatefile_setprojecthook(nullptr);
    EXPECT_EQ(where("dup.txt", 0), default_);
    // Each deletion uncovers the next place in the order: default, s1, s2, then nothing. It goes
    // through path_deletefile so that the cached run learns of it as well.
    ASSERT_EQ(path_deletefile("dup.txt", default_), 0);
    EXPECT_EQ(where("dup.txt", 0), s1_);
    ASSERT_EQ(path_deletefile("dup.txt", s1_), 0);
    EXPECT_EQ(where("dup.txt", 0), s2_);
    ASSERT_EQ(path_deletefile("dup.txt", s2_), 0);
    EXPECT_EQ(where("dup.txt", 0), 0);
}

TEST_P(Lookup, TheProjectsAnswerStandsAndCanBeTurnedOff)
{
    const long flags = LOCATEFILE_SKIP_COLLECTIVES | LOCATEFILE_SKIP_PATCHERFOLDER;
    // project_hook passes -7 on unchanged, and the lookup ends there although the default folder,
    // s1 and s2 all hold dup.txt.
    g_project_answer = -7;
    EXPECT_EQ(where("dup.txt", flags), 0) << "a project that does not know the file has the last word";
    g_project_answer = 1;
    EXPECT_EQ(where("dup.txt", flags), default_) << "no project: the kernel's own lookup";
    // The project would still answer -7, so finding the default folder here can come just from the
    // switch. TearDown sets the switch back to 1.
    g_project_answer = -7;
    g_ruv_searchformissingfiles = 0;
    EXPECT_EQ(where("dup.txt", flags), default_) << "the project is not asked";
}

TEST_P(Lookup, SuffixesTypesBundlesAndFullNames)
{
    std::string found;
    // The name has no suffix, and the kinds decide which ones are tried. The match is a bundle,
    // which is a folder on disk, yet it is answered like a file.
    EXPECT_EQ(where("probe", LOCATEFILE_SKIP_COLLECTIVES, false, &found, TYPELIST_EXTERNALS), s2_);
    EXPECT_EQ(found, "probe.rvq");
    EXPECT_EQ(where("only2", 0, false, &found, TYPELIST_PATCHERS), s2_);
    EXPECT_EQ(found, "only2.ruvpat");
    // The same name as in the lookup above, now with kinds that do not cover a patcher, so the
    // existing file is no match.
    EXPECT_EQ(where("only2", 0, false, &found, TYPELIST_EXTERNALS), 0);
    // A full name is split: the folder comes back as an id and the buffer keeps just the last
    // part.
    EXPECT_EQ(where((root_ / "s2" / "only2.ruvpat").c_str(), 0, false, &found), s2_);
    EXPECT_EQ(found, "only2.ruvpat");
    // "s2" is the name of a searched folder, not of something inside one, so it is no answer.
    EXPECT_EQ(
        where("s2", LOCATEFILE_SKIP_COLLECTIVES | LOCATEFILE_SKIP_PATCHERFOLDER | LOCATEFILE_SKIP_PROJECT),
        0);

    ConsoleCapture cap;
    // Seen from s1 this name leads to a real file, so the 0 comes from the refusal and not from a
    // missing file. One row is expected, however many places there are to try.
    EXPECT_EQ(where("../s2/only2.ruvpat", 0), 0);
    EXPECT_EQ(cap.texts(),
              std::vector<std::string>{
                  "../s2/only2.ruvpat: refusing a name that leaves the folder of a file lookup"});
}

TEST_P(Lookup, FilesMadeThroughTheLayerAreFoundAtOnce)
{
    const long flags = LOCATEFILE_SKIP_COLLECTIVES | LOCATEFILE_SKIP_PATCHERFOLDER | LOCATEFILE_SKIP_PROJECT;
    sysfile *f = nullptr;
    ASSERT_EQ(path_createsysfile("fresh.txt", s2_, FILETYPE_TEXT, &f), 0);
    sysfile_close(f);
    EXPECT_EQ(where("fresh.txt", flags), s2_);
    // Both names are looked up after the rename, since an entry left behind in the cache would
    // still answer for the old one.
    ASSERT_EQ(path_renamefile("fresh.txt", s2_, "renamed.txt"), 0);
    EXPECT_EQ(where("fresh.txt", flags), 0);
    EXPECT_EQ(where("renamed.txt", flags), s2_);
    ASSERT_EQ(path_movefile(s2_, "renamed.txt", s1_), 0);
    EXPECT_EQ(where("renamed.txt", flags), s1_);
    ASSERT_EQ(path_deletefile("renamed.txt", s1_), 0);
    EXPECT_EQ(where("renamed.txt", flags), 0);

    // A file made behind the layer's back is told about, or found by complete searching.
    touch(root_ / "s2" / "outside.txt");
    if (GetParam()) {
        EXPECT_EQ(where("outside.txt", flags), 0) << "the cache answers without the disk";
        g_ruv_use_slow_but_complete_searching = 1;
        EXPECT_EQ(where("outside.txt", flags), s2_);
        // Complete searching is switched off again before path_addfile, so the lookup after this
        // block tests that the cache was told of the file.
        g_ruv_use_slow_but_complete_searching = 0;
        EXPECT_EQ(path_addfile((root_ / "s2" / "outside.txt").c_str()), 0);
    }
    EXPECT_EQ(where("outside.txt", flags), s2_);
}

// Setting the search path reads its folders again, also when it names the folders it
// holds already: a file made or removed behind the layer's back is then found or not
// found, as on the disk.
TEST_P(Lookup, SettingTheSearchPathReadsItsFoldersAgain)
{
    const long flags = LOCATEFILE_SKIP_COLLECTIVES | LOCATEFILE_SKIP_PATCHERFOLDER | LOCATEFILE_SKIP_PROJECT;
    const struct {
        const char *what;
        short recursive;
    } cases[] = {{"alone", 0}, {"with its subfolders", 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The path is built before the disk changes, so the cached run starts from the old
        // contents and still answers for the removed only2.ruvpat. path_setsearchpath below then
        // names the same folder with the same recursion, which leaves the reading again as the one
        // thing that can change the answers.
        ASSERT_EQ(path_build(PATH_LIST_SEARCH, s2_, c.recursive), 0);
        touch(root_ / "s2" / "behind.txt");
        fs::remove(root_ / "s2" / "only2.ruvpat");
        if (GetParam()) {
            EXPECT_EQ(where("behind.txt", flags), 0) << "the cache answers without the disk";
            EXPECT_EQ(where("only2.ruvpat", flags), s2_);
        }
        path_setsearchpath(s2_, c.recursive);
        EXPECT_EQ(where("behind.txt", flags), s2_);
        EXPECT_EQ(where("only2.ruvpat", flags), 0);
        // The files are put back and read once more, because the second round expects to start
        // with only2.ruvpat known and behind.txt not.
        fs::remove(root_ / "s2" / "behind.txt");
        touch(root_ / "s2" / "only2.ruvpat");
        path_setsearchpath(s2_, c.recursive);
    }
}

// The generator names the runs by mode, as in
// "DiskAndCache/Lookup.SuffixesTypesBundlesAndFullNames/Cached".
INSTANTIATE_TEST_SUITE_P(DiskAndCache, Lookup, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Cached" : "Disk"; });

TEST(LocateSystemFolders, SupportThenApplicationThenSupportsSupportThenSearchPath)
{
    const ruvtest::RootKept kept;
    fs::path root = scratch_folder("ruv-sysname");
    ASSERT_FALSE(root.empty());
    ASSERT_EQ(path_setruvroot(root.c_str()), 0);
    // "interfaces" is made in both the support and the application folder, so it settles which of
    // them comes first. The other names have one place each and show that the place is looked
    // into.
    fs::create_directories(root / "share" / "ruv" / "interfaces");
    fs::create_directories(root / "bin" / "interfaces");
    fs::create_directories(root / "bin" / "mididrivers");
    fs::create_directories(root / "share" / "ruv" / "support" / "styles");
    fs::create_directories(root / "elsewhere" / "docs");

    struct Case {
        const char *name;
        fs::path folder;
    };
    const Case cases[] = {
        {"interfaces", root / "share" / "ruv" / "interfaces"},
        {"mididrivers", root / "bin" / "mididrivers"},
        {"styles", root / "share" / "ruv" / "support" / "styles"},
    };
    for (const Case &c : cases) {
        short id = 0;
        ASSERT_EQ(path_sysnameinpath(c.name, &id), 0) << c.name;
        EXPECT_EQ(id, folder_id(c.folder)) << c.name;
    }
    // Starting from 5 shows that a failed lookup sets the id to 0 instead of leaving it as it was.
    short id = 5;
    EXPECT_NE(path_sysnameinpath("docs", &id), 0);
    EXPECT_EQ(id, 0);
    short docs = folder_id(root / "elsewhere" / "docs");
    // The folder added is docs itself, not its parent: the name is matched against the searched
    // folder's own last part.
    ASSERT_EQ(path_addpath(docs, 0, 0), 0);
    ASSERT_EQ(path_sysnameinpath("docs", &id), 0);
    EXPECT_EQ(id, docs);
    path_remove(PATH_LIST_SEARCH, docs, 0);
    fs::remove_all(root);
}

TEST(LocateMovedFiles, UpdatePathTellsWhereANameNowResolves)
{
    fs::path root = scratch_folder("ruv-moved");
    ASSERT_FALSE(root.empty());
    touch(root / "old" / "song.ruvpat");
    fs::create_directories(root / "new");
    short oldid = folder_id(root / "old"), newid = folder_id(root / "new");
    ASSERT_EQ(path_addpath(oldid, 0, 0), 0);
    ASSERT_EQ(path_addpath(newid, 0, 0), 0);
    // 0 has two meanings: the file is still in the given folder, as here, or it is found nowhere,
    // as for gone.ruvpat below. Any other value is the id of the folder that holds it now.
    EXPECT_EQ(updatepath_pathhaschanged("song.ruvpat", oldid), 0) << "still where it was";
    ASSERT_EQ(path_movefile(oldid, "song.ruvpat", newid), 0);
    EXPECT_EQ(updatepath_pathhaschanged("song.ruvpat", oldid), newid);
    EXPECT_EQ(updatepath_pathhaschanged("gone.ruvpat", oldid), 0);
    path_remove(PATH_LIST_SEARCH, oldid, 0);
    path_remove(PATH_LIST_SEARCH, newid, 0);
    fs::remove_all(root);
}

TEST(LocateBinding, TheFlagsLookupIsBoundToItsName)
{
    // The symbol's thing field holds the function's address, so code that knows just the name can
    // reach the lookup. A function pointer does not convert to void * by itself, hence the cast.
    EXPECT_EQ(gensym("__locatefile_extended_flags__")->thing,
              reinterpret_cast<void *>(&locatefile_extended_flags));
}

}  // namespace
