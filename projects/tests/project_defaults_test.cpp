// The default folders of new projects and device projects: which folder a chosen one
// becomes, where the default lies when nothing was chosen, and that an empty default
// folder goes at the end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/project.h"
#include "ruv/symbol.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

// Works in a scratch folder, so the default folders made and removed here are the test's own,
// apart from those under the user folder.
class ProjectDefaults : public testing::Test {
protected:
    void SetUp() override { root_ = ruvtest::scratch_folder("ruv-project-defaults"); }

    // The call rewrites its text in place, so the input is copied into a writable buffer of full
    // path size and read back from there.
    std::string chosen(const std::string &text, long device)
    {
        char buffer[MAX_PATH_CHARS];
        std::strncpy(buffer, text.c_str(), sizeof buffer);
        project_setdefaultpotentialpath(buffer, device);
        return buffer;
    }

    fs::path root_;
};

// A choice gets the wanted name added unless it already ends in that name or the older one. The
// wanted name depends on the device flag: Work becomes Work/Projects with 0 and Work/Ruv for Vell
// Devices with 1.
TEST_F(ProjectDefaults, AChosenFolderBecomesTheFolderOfTheWantedNameInsideIt)
{
    fs::create_directories(root_ / "Work");
    fs::create_directories(root_ / "Projects");
    fs::create_directories(root_ / "Ruv 6 Projects");
    // The program's own root stands in for the user's home.
    char root[MAX_PATH_CHARS] = "";
    path_getruvroot(root);
    // An empty root text means there is no such root, and HOME is used.
    const fs::path home = root[0] ? fs::path(root) / "home" : fs::path(std::getenv("HOME"));
    fs::create_directories(home / "Documents" / "Ruv");
    // The user folder is asked of the program and not assumed, because two rows expect their
    // result inside it.
    const std::string user = [] {
        char full[MAX_PATH_CHARS] = "";
        path_topathname(path_userruvfolder(), "", full);
        return std::string(full);
    }();
    ASSERT_FALSE(user.empty());
    const struct {
        const char *name;
        std::string text;
        long device;
        std::string becomes;
    } cases[] = {
        {"an empty text changes nothing", "", 0, ""},
        {"not a path name", "no/slash/at/start", 0, ""},
        {"an existing folder of another name", (root_ / "Work").string(), 0,
         (root_ / "Work" / "Projects").string()},
        {"an existing folder of the wanted name", (root_ / "Projects").string(), 0,
         (root_ / "Projects").string()},
        {"the older name counts as wanted", (root_ / "Ruv 6 Projects").string(), 0,
         (root_ / "Ruv 6 Projects").string()},
        {"a device folder inside an existing folder", (root_ / "Work").string(), 1,
         (root_ / "Work" / "Ruv for Vell Devices").string()},
        {"a missing folder of another name", (root_ / "Later").string(), 0,
         (root_ / "Later" / "Projects").string()},
        {"a missing folder of the wanted name", (root_ / "Soon" / "Projects").string(), 0,
         (root_ / "Soon" / "Projects").string()},
        {"a missing older folder moves to the user folder", (root_ / "Gone" / "Ruv 6 Projects").string(), 0,
         (fs::path(user) / "Projects").string()},
        {"devices in the documents folder move to the user folder",
         (home / "Documents" / "Ruv for Vell Devices").string(), 1,
         (fs::path(user) / "Ruv for Vell Devices").string()},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(chosen(c.text, c.device), c.becomes) << c.name;
        // A refused or empty choice leaves no new default to read back.
        if (c.becomes.empty()) continue;
        char out[MAX_PATH_CHARS] = "";
        // The default is read with the same device flag it was set with, since projects and
        // devices are asked for separately.
        project_getdefaultpotentialpath(out, c.device);
        EXPECT_EQ(std::string(out), c.becomes) << c.name;
    }
}

TEST_F(ProjectDefaults, WithoutAChoiceTheDefaultIsMadeInTheUserFolderAndAnEmptyOneGoesAtTheEnd)
{
    fs::create_directories(root_ / "Chosen");
    // Takes the id of the parent folder, makes Projects inside it and answers the id of that new
    // folder. An answer of 0 would mean failure.
    const short chosen_id = project_setdefaultpath(ruvtest::folder_id(root_ / "Chosen"), 0);
    ASSERT_NE(chosen_id, 0);
    EXPECT_TRUE(fs::is_directory(root_ / "Chosen" / "Projects"));
    EXPECT_EQ(project_get_defaultpath(nullptr), chosen_id);
    // Given the folder of the wanted name itself, the same folder is kept.
    EXPECT_EQ(project_setdefaultpath(chosen_id, 0), chosen_id);

    // Works on the current default and takes no folder, so the second half has to set a new
    // default before it cleans again.
    project_clean_defaultpath(0);
    EXPECT_FALSE(fs::exists(root_ / "Chosen" / "Projects")) << "an empty default folder is removed";
    fs::create_directories(root_ / "Kept" / "Projects");
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // cleaning looks for contents.
    std::ofstream(root_ / "Kept" / "Projects" / "note.txt") << "x";
    ASSERT_NE(project_setdefaultpath(ruvtest::folder_id(root_ / "Kept"), 0), 0);
    project_clean_defaultpath(0);
    EXPECT_TRUE(fs::exists(root_ / "Kept" / "Projects" / "note.txt")) << "a folder with files stays";
}

TEST_F(ProjectDefaults, AProjectWithoutAFolderOfItsOwnLivesInItsNamedFolderInsideTheDefault)
{
    fs::create_directories(root_ / "Home");
    // The default becomes Home/Projects, and a project named Tune is therefore looked for in
    // Home/Projects/Tune.
    const short base = project_setdefaultpath(ruvtest::folder_id(root_ / "Home"), 0);
    ASSERT_NE(base, 0);
    project *p = project_new(gensym("Tune"), 0, 0);
    ASSERT_NE(p, nullptr);
    char name[MAX_PATH_CHARS] = "";
    project_getprojectfoldername(p, name);
    EXPECT_STREQ(name, "Tune");
    // Asking does not create the folder. The same question is put again once the folder exists and
    // must then give its id, so the 0 may not be remembered.
    EXPECT_EQ(project_getprojectfolder(p), 0) << "no folder of its name yet";
    fs::create_directories(root_ / "Home" / "Projects" / "Tune");
    EXPECT_EQ(project_getprojectfolder(p), ruvtest::folder_id(root_ / "Home" / "Projects" / "Tune"));
    object_free(p);
}

}  // namespace
