// Tests of relative path names: a full name seen from a base folder, resolving such a
// name back against the folder (with and without making the missing folders), and
// telling relative names from absolute ones.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ruv/path.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

// Gives each test its own tree on disk. "song/take1" and "song/Take1" differ only in case, so a
// comparison that ignored case would take one for the other.
class RelativePaths : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = ruvtest::scratch_folder("ruv-relative");
        for (const char *f : {"song/media", "song/take1", "song/take2", "song/Take1", "deep/one/two"})
            fs::create_directories(root_ / f);
        ruvtest::touch(root_ / "song" / "media" / "f.wav");
    }
    void TearDown() override { fs::remove_all(root_); }

    // Turns the base into a folder id, since path_torelativepath takes its base that way. The
    // buffer starts as "junk", so an empty result shows that the call wrote it.
    std::string relative(const fs::path &base, const std::string &target, short *rc = nullptr)
    {
        char out[MAX_PATH_CHARS] = "junk";
        short r = path_torelativepath(ruvtest::folder_id(base), target.c_str(), out);
        if (rc) *rc = r;
        return out;
    }

    fs::path root_;
};

TEST_F(RelativePaths, FullNamesSeenFromAFolder)
{
    const fs::path song = root_ / "song";
    // From "deep/one/two" to "song/media" the two share only the root: three steps up, then down,
    // give "../../../song/media". A target at or below the base starts with "." instead.
    const struct {
        fs::path base;
        fs::path target;
        std::string relative;
    } cases[] = {
        {song, song, "."},
        {song, song / "media", "./media"},
        {song, song / "media" / "f.wav", "./media/f.wav"},
        {song / "media", song / "take1", "../take1"},
        {song / "take1", song / "take2", "../take2"},
        {song / "take1", song / "Take1", "../Take1"},
        {song / "take1", song, ".."},
        {root_ / "deep" / "one" / "two", song / "media", "../../../song/media"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.base.string() + " -> " + c.target.string());
        short rc = -5;
        EXPECT_EQ(relative(c.base, c.target.string(), &rc), c.relative);
        EXPECT_EQ(rc, 0);
    }
    // Starting from 0 means the -1 expected for an empty target has to come from the call.
    short rc = 0;
    EXPECT_EQ(relative(song, "", &rc), "");
    EXPECT_EQ(rc, -1);
}

TEST_F(RelativePaths, RelativeNamesResolveAgainstAFolder)
{
    const fs::path two = root_ / "deep" / "one" / "two";
    // The name comes back empty when the text leads to a folder. "a/../take2" resolves although
    // "song/take1/a" does not exist, so ".." must fold in the text before the disk is consulted.
    // "../../x" from "deep/one/two" folds to "deep/x", which is missing, and fails.
    const struct {
        fs::path base;
        std::string relative;
        fs::path folder;  // empty: not found
        std::string name;
    } cases[] = {
        {root_ / "song", ".", root_ / "song", ""},
        {root_ / "song" / "media", "..", root_ / "song", ""},
        {root_ / "song", "./media/f.wav", root_ / "song" / "media", "f.wav"},
        {root_ / "song", "media/f.wav", root_ / "song" / "media", "f.wav"},
        {root_ / "song", ".\\media\\f.wav", root_ / "song" / "media", "f.wav"},
        {two, "../../x", {}, ""},
        {two, "../../one", root_ / "deep" / "one", ""},
        {root_ / "song" / "take1", "a/../take2", root_ / "song" / "take2", ""},
        {root_ / "song", "Q31:media", {}, ""},
        {root_ / "song", "", {}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.relative);
        char name[MAX_FILENAME_CHARS] = "junk";
        short folder = -1;
        short rc = path_fromrelativepath(ruvtest::folder_id(c.base), c.relative.c_str(), name, &folder, 0);
        // For a name that must not resolve only the return code is checked; the folder and name
        // outputs are left open.
        if (c.folder.empty()) {
            EXPECT_NE(rc, 0);
            continue;
        }
        ASSERT_EQ(rc, 0);
        EXPECT_EQ(folder, ruvtest::folder_id(c.folder));
        EXPECT_EQ(std::string(name), c.name);
    }
}

TEST_F(RelativePaths, CreatingMakesEachMissingFolder)
{
    const fs::path song = root_ / "song";
    char name[MAX_FILENAME_CHARS];
    short folder = 0;
    // With the last argument 0 the call must fail and leave nothing half made, hence the check on
    // "a". The same call with 1 then has two levels to create.
    EXPECT_NE(path_fromrelativepath(ruvtest::folder_id(song), "./a/b", name, &folder, 0), 0);
    EXPECT_FALSE(fs::exists(song / "a"));
    ASSERT_EQ(path_fromrelativepath(ruvtest::folder_id(song), "./a/b", name, &folder, 1), 0);
    EXPECT_TRUE(fs::is_directory(song / "a" / "b"));
    EXPECT_EQ(folder, ruvtest::folder_id(song / "a" / "b"));
}

TEST(RelativePathNames, RelativeOrAbsolute)
{
    // A colon alone does not make a name absolute: "a:b" is relative, while "Q31:/a" and "C:\a",
    // with a separator after the colon, are not. Null and empty names count as not relative.
    const struct {
        const char *name;
        short relative;
    } cases[] = {
        {nullptr, 0}, {"", 0},        {"/tmp/a", 0}, {"\\a", 0},    {".", 1},     {"./a", 1},
        {"../a", 1},  {".hidden", 1}, {"a/b", 1},    {"Q31:/a", 0}, {"C:\\a", 0}, {"a:b", 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(path_isrelativepath(c.name), c.relative) << (c.name ? c.name : "null");
}

}  // namespace
