// Tests of the recent files: order and de-duplication, the bound on entries, the
// separate list of projects, and the lists surviving a restart through their file.
#include "ruv/recentfiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/tests/support/console_capture.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

namespace {

// Takes over the array: the strings are copied out before object_free, so callers hand in a fresh
// list each time and must not use it again. A null array gives an empty vector.
std::vector<std::string> names(atomarray *a)
{
    std::vector<std::string> out;
    long ac = 0;
    atom *av = nullptr;
    if (a && atomarray_getatoms(a, &ac, &av) == 0)
        for (long i = 0; i < ac; ++i) out.push_back(atom_getsym(&av[i])->name);
    if (a) object_free(a);
    return out;
}

class RecentFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // recent_init reads back the lists saved by an earlier shutdown, so recent_clear has to
        // follow it; otherwise entries of the previous test would show up here.
        recent_init();
        recent_clear();
    }
    void TearDown() override { recent_shutdown(); }
};

TEST_F(RecentFiles, TheLatestComesFirstAndEachFileOnce)
{
    ASSERT_EQ(recent_add("/tmp/a.ruvpat", 0, 0, 0), 0);
    ASSERT_EQ(recent_add("/tmp/b.ruvpat", 0, 0, 0), 0);
    // Adding a file that is already listed moves it to the front: b, a becomes a, b, with no
    // second entry.
    ASSERT_EQ(recent_add("/tmp/a.ruvpat", 0, 0, 0), 0);
    EXPECT_EQ(names(recent_getlist()), (std::vector<std::string>{"/tmp/a.ruvpat", "/tmp/b.ruvpat"}));
    EXPECT_TRUE(names(recent_project_getlist()).empty());
    EXPECT_NE(recent_add("relative.ruvpat", 32000, 0, 0), 0) << "a folder the path table does not know";
}

TEST_F(RecentFiles, ProjectsHaveTheirOwnListAndBothAreBounded)
{
    // The numbers run from 0 to RECENT_MAXENTRIES + 4, so the five oldest, 0 to 4, drop off and
    // the last one added stands in front.
    for (int i = 0; i < RECENT_MAXENTRIES + 5; ++i)
        recent_add(("/tmp/file" + std::to_string(i) + ".ruvpat").c_str(), 0, 0, 0);
    // The type code in the third argument sends this entry to the project list, so it takes no
    // place among the files.
    recent_add("/tmp/p.ruvproj", 0, RUV_FOURCC('r', 'P', 'r', 'j'), 0);
    std::vector<std::string> files = names(recent_getlist());
    ASSERT_EQ(files.size(), static_cast<size_t>(RECENT_MAXENTRIES));
    EXPECT_EQ(files.front(), "/tmp/file" + std::to_string(RECENT_MAXENTRIES + 4) + ".ruvpat");
    EXPECT_EQ(names(recent_project_getlist()), std::vector<std::string>{"/tmp/p.ruvproj"});
}

TEST_F(RecentFiles, ListsSurviveARestart)
{
    recent_add("/tmp/one.ruvpat", 0, 0, 0);
    recent_add("/tmp/two.ruvpat", 0, 0, 0);
    recent_add("/tmp/q.ruvproj", 0, RUV_FOURCC('r', 'P', 'r', 'j'), 0);
    // Shutting down by hand and starting again stands for the restart. No recent_clear follows
    // this recent_init, so what is read next can only come from the file.
    recent_shutdown();
    EXPECT_EQ(recent_initializing(), 1);
    recent_init();
    EXPECT_EQ(recent_initializing(), 0);
    EXPECT_EQ(names(recent_getlist()), (std::vector<std::string>{"/tmp/two.ruvpat", "/tmp/one.ruvpat"}));
    EXPECT_EQ(names(recent_project_getlist()), std::vector<std::string>{"/tmp/q.ruvproj"});
}

TEST_F(RecentFiles, OpeningWhatIsNotThereSaysSoAndChangesNothing)
{
    recent_add("/tmp/prefstest_gone_for_good/x.ruvpat", 0, 0, 0);
    ConsoleCapture cap;
    // Index 0 is the newest entry. Its path is missing, which posts one text but still answers 0
    // and keeps the entry in the list.
    EXPECT_EQ(recent_fromcmd(0), 0);
    EXPECT_EQ(recent_fromcmd(5), 0);  // no such entry: nothing said
    EXPECT_EQ(cap.texts(),
              std::vector<std::string>{"recent files: /tmp/prefstest_gone_for_good/x.ruvpat: no such file"});
    EXPECT_EQ(names(recent_getlist()), std::vector<std::string>{"/tmp/prefstest_gone_for_good/x.ruvpat"});
}

}  // namespace
