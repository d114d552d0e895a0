// Tests of organising and consolidating project folders: stray files moving into their
// category folders, files of the same name, emptied folders, what stays where it is,
// and consolidating items that live in other folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kernel/tests/support/console_capture.h"
#include "projects/project_internal.h"
#include "projects/tests/project_items_fixture.h"
#include "ruv/dispatch.h"
#include "ruv/path.h"
#include "ruv/typedcall.h"

namespace {

constexpr const char *kKept = R"({"name": "Song", "readonly": 0, "autoorganize": 0, "showdependencies": 0})";

const std::string kPatcher = R"({"patcher": {"boxes": [], "lines": []}})";

// Every file below the folder, as names relative to it, sorted.
Names files_below(const fs::path &folder)
{
    Names out;
    for (const auto &e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) out.push_back(fs::relative(e.path(), folder).string());
    std::sort(out.begin(), out.end());
    return out;
}

class ProjectOrganize : public ProjectItems {
protected:
    // Only the duplicates folder's name changes from run to run.
    Names tidied()
    {
        Names out;
        for (std::string f : files_below(song_)) {
            if (f.rfind("duplicates/duplicates_", 0) == 0) f = "duplicates/RUN" + f.substr(f.find('/', 11));
            out.push_back(f);
        }
        return out;
    }
};

TEST_F(ProjectOrganize, StrayFilesMoveIntoTheirCategoryFolders)
{
    struct Case {
        long force;
        Names before;  // files written, inside the project folder
        Names items;   // of those, the ones that are items
        Names after;   // every file afterwards (the document included)
        long moved;
    };
    const Case cases[] = {
        {0,
         {"loop.wav", "media/main.ruvpat"},
         {"loop.wav", "main.ruvpat"},
         {"Song.ruvproj", "media/loop.wav", "patchers/main.ruvpat"},
         1},
        {0, {"loop.wav", "stray.txt"}, {"loop.wav"}, {"Song.ruvproj", "media/loop.wav", "stray.txt"}, 1},
        {1, {"loop.wav", "stray.txt"}, {}, {"Song.ruvproj", "data/stray.txt", "media/loop.wav"}, 1},
        {1,
         {".hidden.wav", "openactions.txt", "package.json", "x.vrvd.txt"},
         {},
         {".hidden.wav", "Song.ruvproj", "openactions.txt", "package.json", "x.vrvd.txt"},
         0},
        {1, {"media/loop.wav", "data/a.txt"}, {}, {"Song.ruvproj", "data/a.txt", "media/loop.wav"}, 0},
        {1, {"patchers/sub/deep.wav"}, {}, {"Song.ruvproj", "media/deep.wav"}, 1},
    };
    for (const Case &c : cases) {
        if (p_) object_free(p_);
        fs::remove_all(song_);
        fs::create_directories(song_);
        for (const std::string &f : c.before)
            ruvtest::write_file(song_ / f, f.find(".ruvpat") != f.npos ? kPatcher : "x");
        std::string doc =
            R"({"name": "Song", "readonly": 0, "autoorganize": 0, "showdependencies": 0, "contents": {)";
        std::string other;
        for (const std::string &f : c.items)
            other += (other.empty() ? "\"" : ", \"") + fs::path(f).filename().string() +
                     "\": {\"kind\": \"\", \"local\": 1}";
        doc += R"("other": {)" + other + "}}}";
        ASSERT_NE(load(other.empty() ? kKept : doc), nullptr);
        EXPECT_EQ(project_organize(p_, c.force), c.moved) << c.before[0] << c.force;
        EXPECT_EQ(tidied(), c.after) << c.before[0] << c.force;
    }
}

TEST_F(ProjectOrganize, FilesOfTheSameNameMergeOnlyWhenTheirBytesAreTheSame)
{
    struct Case {
        const char *top;      // the file at the top of the project folder
        const char *kept;     // the one of the same name in "media"
        bool same_date;       // both bear the same modification date
        Names after;          // every file afterwards
        const char *warning;  // the console's line
        std::string media;    // what "media/loop.wav" holds afterwards
    };
    const Case cases[] = {
        {"same",
         "same",
         false,
         {"Song.ruvproj", "media/loop.wav"},
         "Multiple identical files named loop.wav were found in the project folder. Merged to media.",
         "same"},
        {"same",
         "same",
         true,
         {"Song.ruvproj", "media/loop.wav"},
         "Multiple identical files named loop.wav were found in the project folder. Merged to media.",
         "same"},
        {"newer",
         "older",
         false,
         {"Song.ruvproj", "duplicates/RUN/loop.wav", "media/loop.wav"},
         "Multiple files named loop.wav were found in the project folder. The copy in the root was disabled "
         "to ",
         "older"},
        // Same size and date, other bytes: two different files.
        {"abcd",
         "wxyz",
         true,
         {"Song.ruvproj", "duplicates/RUN/loop.wav", "media/loop.wav"},
         "Multiple files named loop.wav were found in the project folder. The copy in the root was disabled "
         "to ",
         "wxyz"},
    };
    for (const Case &c : cases) {
        if (p_) object_free(p_);
        fs::remove_all(song_);
        ruvtest::write_file(song_ / "media" / "loop.wav", c.kept);
        ruvtest::write_file(song_ / "loop.wav", c.top);
        if (c.same_date)
            fs::last_write_time(song_ / "loop.wav", fs::last_write_time(song_ / "media" / "loop.wav"));
        ASSERT_NE(load(kKept), nullptr);
        ConsoleCapture console;
        EXPECT_EQ(project_organize(p_, 1), 1) << c.top;
        EXPECT_EQ(tidied(), c.after) << c.top << "/" << c.kept;
        const Names warnings = console.texts(2);
        ASSERT_EQ(warnings.size(), 1u) << c.top;
        EXPECT_EQ(warnings[0].rfind(c.warning, 0), 0u) << warnings[0];
        EXPECT_EQ(ruvtest::read_file(song_ / "media" / "loop.wav"), c.media) << c.top;
    }
}

TEST_F(ProjectOrganize, ASameNamedFileOutsideTheTopIsReportedAndLeftAlone)
{
    ruvtest::write_file(song_ / "media" / "loop.wav", "one");
    ruvtest::write_file(song_ / "takes" / "loop.wav", "two");
    ASSERT_NE(load(kKept), nullptr);
    ConsoleCapture console;
    project_organize(p_, 1);
    EXPECT_EQ(console.texts(3),
              (Names{"Multiple files named loop.wav were found in the project folder (this one in "
                     "media). Please remove or rename any unused copies."}));
    EXPECT_EQ(tidied(), (Names{"Song.ruvproj", "media/loop.wav", "takes/loop.wav"}));
}

TEST_F(ProjectOrganize, AnEmptiedFolderGoesOnlyWhenItIsNamedAfterACategory)
{
    struct Case {
        const char *folder;
        bool stays;
    };
    const Case cases[] = {
        {"media", false}, {"DATA", false}, {"Code", false}, {"takes", true}, {"patchers2", true}};
    for (const Case &c : cases) {
        if (p_) object_free(p_);
        fs::remove_all(song_);
        // A patcher is in none of these folders' categories but "patchers".
        ruvtest::write_file(song_ / c.folder / "main.ruvpat", kPatcher);
        ASSERT_NE(load(kKept), nullptr);
        project_organize(p_, 1);
        EXPECT_TRUE(fs::exists(song_ / "patchers" / "main.ruvpat")) << c.folder;
        EXPECT_EQ(fs::exists(song_ / c.folder), c.stays) << c.folder;
    }
}

TEST_F(ProjectOrganize, APackageFolderIsNeitherOrganisedNorMovedAside)
{
    ruvtest::write_file(song_ / "lib" / "package.json", R"({"name": "lib", "version": "1.0"})");
    ruvtest::write_file(song_ / "lib" / "tone.wav", "x");
    ASSERT_NE(load(kKept), nullptr);
    project_organize(p_, 1);
    EXPECT_TRUE(fs::exists(song_ / "lib" / "tone.wav"));
    EXPECT_EQ(project_consolidate(p_, 1, 0), 0);
    EXPECT_TRUE(fs::exists(song_ / "lib" / "tone.wav"));
    EXPECT_FALSE(fs::exists(song_ / "_DeletedItems" / "lib"));
}

TEST_F(ProjectOrganize, ConsolidatingGathersItemsAndSetsAsideWhatNoItemClaims)
{
    ruvtest::write_file(root_ / "global" / "kick.wav", "kick");
    ruvtest::write_file(song_ / "media" / "loop.wav", "loop");
    ruvtest::write_file(song_ / "leftover.txt", "old");
    ruvtest::write_file(song_ / "scraps" / "idea.txt", "idea");
    const short global = id(root_ / "global");
    ASSERT_NE(load(R"({"name": "Song", "readonly": 0, "autoorganize": 0, "showdependencies": 0, "contents":)"
                   R"( {"media": {"loop.wav": {"kind": "audiofile", "local": 1}}}})"),
              nullptr);
    ASSERT_EQ(project_add_file(p_, "kick.wav", global, nullptr, nullptr), 0);
    EXPECT_EQ(item("kick.wav")->path, global);
    EXPECT_EQ(project_consolidate(p_, 1, 0), 0);
    EXPECT_EQ(tidied(), (Names{"Song.ruvproj", "_DeletedItems/leftover.txt", "_DeletedItems/scraps/idea.txt",
                               "media/kick.wav", "media/loop.wav"}));
    EXPECT_TRUE(fs::exists(root_ / "global" / "kick.wav")) << "a global file is copied";
    for (const char *name : {"kick.wav", "loop.wav"}) {
        EXPECT_EQ(item(name)->local, 1) << name;
        EXPECT_EQ(item(name)->path, 0) << name;
        char full[MAX_PATH_CHARS];
        short folder = 0;
        EXPECT_EQ(project_locate_dataspec(p_, item(name), full, &folder, nullptr), 0) << name;
        EXPECT_EQ(folder, id(song_ / "media")) << name;
    }
}

TEST_F(ProjectOrganize, DeconsolidatingHandsItemsBackToTheirGlobalCopies)
{
    ruvtest::write_file(root_ / "global" / "kick.wav", "global kick");
    ruvtest::write_file(song_ / "media" / "kick.wav", "project kick");
    ruvtest::write_file(song_ / "media" / "only.wav", "only here");
    ruvtest::write_file(song_ / "leftover.txt", "old");
    ASSERT_EQ(path_addnamed(PATH_LIST_SEARCH, (root_ / "global").c_str(), 0, 0), 0);
    ASSERT_NE(
        load(R"({"name": "Song", "readonly": 0, "autoorganize": 0, "showdependencies": 0, "contents":)"
             R"( {"media": {"kick.wav": {"kind": "audiofile", "local": 1}, "only.wav": {"kind": "audiofile",)"
             R"( "local": 1}}}})"),
        nullptr);
    EXPECT_EQ(object_method(p_, gensym("deconsolidate")), nullptr);
    EXPECT_EQ(item("kick.wav")->local, 0) << "the global copy is found";
    EXPECT_EQ(item("only.wav")->local, 1);
    EXPECT_EQ(tidied(), (Names{"Song.ruvproj", "_DeletedItems/leftover.txt", "_DeletedItems/media/kick.wav",
                               "media/only.wav"}));
    EXPECT_EQ(ruvtest::read_file(song_ / "media" / "only.wav"), "only here");
    path_remove(PATH_LIST_SEARCH, id(root_ / "global"), 1);
}

TEST_F(ProjectOrganize, AChangeOfAWatchedFolderOrganisesItWhenTheProjectKeepsItTidy)
{
    struct Case {
        long autoorganize;
        Names after;
    };
    const Case cases[] = {
        {1, {"Song.ruvproj", "media/late.wav"}},
        {0, {"Song.ruvproj", "late.wav"}},
    };
    for (const Case &c : cases) {
        if (p_) object_free(p_);
        fs::remove_all(song_);
        ASSERT_NE(
            load(c.autoorganize
                     ? R"({"name": "Song", "readonly": 0, "showdependencies": 0, "contents":)"
                       R"( {"media": {"late.wav": {"kind": "audiofile", "local": 1}}}})"
                     : R"({"name": "Song", "readonly": 0, "autoorganize": 0, "showdependencies":)"
                       R"( 0, "contents": {"media": {"late.wav": {"kind": "audiofile", "local": 1}}}})"),
            nullptr);
        EXPECT_EQ(p_->folderwatchers[0] != nullptr, c.autoorganize == 1) << "the project folder is watched";
        ruvtest::write_file(song_ / "late.wav", "x");
        // What the project folder's watcher sends.
        object_method(p_, gensym("filechanged"), (void *)"", (void *)(intptr_t)id(song_));
        EXPECT_EQ(tidied(), c.after) << c.autoorganize;
        EXPECT_NE(item("late.wav"), nullptr);
        char full[MAX_PATH_CHARS];
        short folder = 0;
        EXPECT_EQ(project_locate_dataspec(p_, item("late.wav"), full, &folder, nullptr), 0) << c.autoorganize;
        EXPECT_EQ(folder, id(song_ / fs::path(c.after[1]).parent_path())) << c.autoorganize;
    }
}

}  // namespace
