// Installing packages from their archives into the user package folder: where the
// files go (an archive's top folder takes the package's name, a flat archive gets a
// folder of its own), archives that install nothing, installs that wait for the next
// start, what becomes of the package an install replaces, and archives dropped on the
// application.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console_capture.h"
#include "ruv/atom.h"
#include "ruv/dictionary.h"
#include "ruv/json.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/packages.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/systime.h"
#include "test_files.h"
#include "zipwell_support.h"

namespace fs = std::filesystem;

namespace {

// The buffer starts out empty, so a lookup that writes nothing gives "" and not stray bytes.
std::string standard(long which)
{
    char out[MAX_PATH_CHARS] = "";
    path_standardfolder(which, out);
    return out;
}

// A path that cannot be resolved gives 0, so callers get a plain value with no error branch. The
// id is looked up at each call because the tests create and delete the folders between calls.
short id_of(const fs::path &folder)
{
    short id = 0;
    return path_frompathname(folder.c_str(), &id, nullptr) == 0 ? id : 0;
}

// Gives -1 both when the file cannot be read and when the key is absent, so a test can check that
// a key was not written. Only the folder of `info` counts: the file name read is fixed.
long number_in(const fs::path &info, const char *key)
{
    dictionary *d = nullptr;
    atom_long value = -1;
    if (dictionary_read("package-info.json", id_of(info.parent_path()), &d) == 0 && d) {
        dictionary_getlong(d, gensym(key), &value);
        // The dictionary that was read belongs to this function, and the value is copied out
        // before it is freed.
        object_free(d);
    }
    return (long)value;
}

class PackageUnpack : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The static's initializer runs once per process, so the first test loads the external and
        // later ones skip this.
        static bool loaded = [] {
            char name[MAX_FILENAME_CHARS];
            short bundles = 0;
            if (path_frompathname(RUV_BUNDLES_DIR, &bundles, name) == 0)
                external_load("zipwell.rvq", bundles, nullptr);
            return true;
        }();
        (void)loaded;
        // This folder, the removed one and the schedule are the real places the installer works
        // in, not scratch copies, which is why they are wiped after each test.
        user_ = fs::path(standard(PATH_FOLDER_USERPRODUCT)) / "Packages";
        removed_ = fs::path(standard(PATH_FOLDER_USERPRODUCT)) / "Packages (removed)";
        schedule_ = fs::path(standard(PATH_FOLDER_PREFERENCES)) / "packages_install";
        archives_ = ruvtest::scratch_folder("archives");
        ASSERT_FALSE(archives_.empty());
        fs::create_directories(user_);
        // Starting from empty preferences keeps package settings left by an earlier test out of
        // this one.
        packages_prefdict_update(dictionary_new());
        packages_startup();  // out of the start-up, as once the application runs
        packages_path_build();
    }

    void TearDown() override
    {
        // With an error code, remove_all does not throw. A folder the test never caused to exist,
        // often the removed or schedule one, is no error either.
        std::error_code ec;
        for (const fs::path &p : {user_, removed_, schedule_, archives_}) fs::remove_all(p, ec);
        packages_prefdict_update(dictionary_new());
        // Rebuilt only after the folders are gone, so that packages of this test do not stay known
        // to the next.
        packages_path_build();
    }

    // The archive `name` in the archives folder, of the entries (a name ending in "/"
    // is a folder).
    void archive(const char *name, const std::vector<std::pair<std::string, std::string>> &entries)
    {
        // The trailing slash picks the mode: "Foo/" is stored as a directory with 0755,
        // "Foo/help/a.txt" as a regular file with 0644. Paths must not be empty, since back() is
        // called on them.
        std::vector<ziptest::Entry> made;
        for (const auto &[path, data] : entries)
            made.push_back(
                ziptest::stored(path, data, path.back() == '/' ? (S_IFDIR | 0755) : (S_IFREG | 0644)));
        // The temporary stream is closed at the end of this statement, so the archive is complete
        // on disk before anything opens it.
        std::ofstream(archives_ / name, std::ios::binary) << ziptest::write_archive(made);
    }

    // The tests rely on three results: 0 for installed, 1 for put off until the next start, -1 for
    // nothing installed. `replace` permits replacing a package that is present, and `mark` has the
    // installer write its own keys into package-info.json.
    long unpack(const char *name, long replace = 0, long mark = 0)
    {
        return packages_unpack(name, id_of(archives_), replace, mark);
    }

    fs::path user_, removed_, schedule_, archives_;
};

// The name in package-info.json decides the folder, not the archive's layout: Foo/help/a.txt lands
// in Bar/help/a.txt, and help/b.txt of the flat archive in Flat/help/b.txt.
TEST_F(PackageUnpack, FilesGoIntoAFolderNamedAfterThePackage)
{
    archive("foo.ruvpack",
            {{"Foo/", ""}, {"Foo/package-info.json", R"({"name": "Bar"})"}, {"Foo/help/a.txt", "a"}});
    archive("flat.ruvpack", {{"package-info.json", R"({"name": "Flat"})"}, {"help/b.txt", "b"}});
    EXPECT_EQ(unpack("foo.ruvpack"), 0);
    EXPECT_EQ(unpack("flat.ruvpack"), 0);

    EXPECT_TRUE(fs::exists(user_ / "Bar" / "help" / "a.txt"));
    EXPECT_FALSE(fs::exists(user_ / "Foo"));
    EXPECT_TRUE(fs::exists(user_ / "Flat" / "help" / "b.txt"));
    // No rebuild is called between unpacking and these checks, so the install itself has to make
    // the package known and enabled.
    for (const char *name : {"Bar", "Flat"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(packages_getpackagepath(gensym(name)), id_of(user_ / name));
        EXPECT_EQ(packages_getactivedomain(gensym(name)), PACKAGE_DOMAIN_USER);
        EXPECT_EQ(packages_getenable(gensym(name)), 1);
    }
    EXPECT_NE(path_insearchpath(id_of(user_ / "Flat" / "help")), 0);
    // Without the mark, the files are the archive's own.
    EXPECT_EQ(number_in(user_ / "Flat" / "package-info.json", "q31install"), -1);
}

TEST_F(PackageUnpack, ArchivesThatInstallNothing)
{
    struct Case {
        const char *archive;
        std::vector<std::pair<std::string, std::string>> entries;
        // A printf format: its %s becomes the archive's full path.
        const char *console;  // the error, "" for none
    } cases[] = {
        {"noname.ruvpack", {{"package-info.json", R"({"version": "1.0.0"})"}, {"a.txt", "a"}}, ""},
        {"noinfo.ruvpack", {{"Some/", ""}, {"Some/a.txt", "a"}}, ""},
        {"damaged.ruvpack", {{"package-info.json", R"({"name": )"}}, ""},
        {"climbs.ruvpack",
         {{"package-info.json", R"({"name": "../Outside"})"}},
         "package installer: %s names the package '../Outside', which is no folder name; nothing is "
         "installed"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.archive);
        archive(c.archive, c.entries);
        // Made anew for each case, so one archive's messages cannot count for the next.
        ConsoleCapture console;
        // Replacing is allowed here, so the -1 cannot come from a refusal to replace.
        EXPECT_EQ(unpack(c.archive, 1, 1), -1);
        std::vector<std::string> wanted;
        if (*c.console) {
            char text[1024];
            snprintf(text, sizeof text, c.console, (archives_ / c.archive).c_str());
            wanted.push_back(text);
        }
        // The whole list is compared, so a case with an empty `console` also proves that nothing
        // was printed.
        EXPECT_EQ(console.texts(1), wanted);
    }
    EXPECT_TRUE(fs::is_empty(user_));
    // "../Outside" taken from the Packages folder would end up beside it, hence the look into the
    // parent.
    EXPECT_FALSE(fs::exists(user_.parent_path() / "Outside"));
}

TEST_F(PackageUnpack, AnInstallThatMustWaitIsCarriedOutAtTheNextStart)
{
    archive("later.ruvpack",
            {{"package-info.json", R"({"name": "Later", "package_extra": {"forcerestart": 1}})"},
             {"help/a.txt", "a"}});
    EXPECT_EQ(unpack("later.ruvpack"), 1);
    EXPECT_FALSE(fs::exists(user_ / "Later"));
    EXPECT_TRUE(fs::exists(schedule_ / "later.ruvpack"));
    dictionary *plan = nullptr;
    ASSERT_EQ(dictionary_read("packages_install.json", id_of(schedule_), &plan), 0);
    long count = 0;
    atom *items = nullptr;
    ASSERT_EQ(dictionary_getatoms(plan, gensym("install"), &count, &items), 0);
    ASSERT_EQ(count, 1);
    // The atoms are read before the plan is freed and are not freed on their own.
    EXPECT_STREQ(atom_getsym(items)->name, "later.ruvpack");
    object_free(plan);

    t_datetime now{};
    systime_datetime(&now);
    // Local time plus the seconds behind UTC gives UTC: 12:00 in a zone 3600 seconds behind
    // becomes 13:00. It is taken before the start-up, so it is a lower bound for the install date.
    const uint64_t before = systime_datetoseconds(&now) + systime_seconds_behind_utc();
    // Calling the start-up again plays the part of the next launch.
    packages_startup();
    EXPECT_TRUE(fs::exists(user_ / "Later" / "help" / "a.txt"));
    // The plan goes along with the archive, so a further start finds nothing to repeat.
    EXPECT_FALSE(fs::exists(schedule_));
    // The mark is there although unpack was called without it: an install carried out at start-up
    // is marked anyway.
    EXPECT_EQ(number_in(user_ / "Later" / "package-info.json", "q31install"), 1);
    const long installed = number_in(user_ / "Later" / "package-info.json", "installdate");
    EXPECT_GE((uint64_t)installed, before);
    // A minute of slack covers a slow run.
    EXPECT_LE((uint64_t)installed, before + 60);
    EXPECT_EQ(packages_getpackagepath(gensym("Later")), id_of(user_ / "Later"));
}

TEST_F(PackageUnpack, ReplacingAPackage)
{
    archive("kit.ruvpack",
            {{"Kit/", ""}, {"Kit/package-info.json", R"({"name": "Kit"})"}, {"Kit/help/new.txt", "n"}});
    // Installed by the installer and untouched since: replaced without a backup.
    ASSERT_EQ(unpack("kit.ruvpack", 1, 1), 0);
    EXPECT_EQ(unpack("kit.ruvpack", 0, 0), -1);  // replacing is not allowed
    // After the refusal Kit reads as not enabled, and the replacing install that follows must
    // still succeed.
    EXPECT_EQ(packages_getenable(gensym("Kit")), 0);
    ASSERT_EQ(unpack("kit.ruvpack", 1, 1), 0);
    EXPECT_FALSE(fs::exists(removed_));

    // Changed after its install (the install is dated an hour back): kept as an archive.
    {
        dictionary *info = nullptr;
        ASSERT_EQ(dictionary_read("package-info.json", id_of(user_ / "Kit"), &info), 0);
        atom_long date = 0;
        dictionary_getlong(info, gensym("installdate"), &date);
        // Moving the date back makes the next file clearly newer than the install: with a date of
        // 10000 stored as 6400, a file written at about 10000 counts as a change without the test
        // having to wait.
        dictionary_appendlong(info, gensym("installdate"), date - 3600);
        dictionary_write(info, "package-info.json", id_of(user_ / "Kit"));
        object_free(info);
        std::ofstream(user_ / "Kit" / "help" / "mine.txt") << "mine";
        packages_path_build();
    }
    ASSERT_EQ(unpack("kit.ruvpack", 1, 1), 0);
    // The old folder is replaced and not merged with the new one, so the added file must be gone.
    EXPECT_FALSE(fs::exists(user_ / "Kit" / "help" / "mine.txt"));
    EXPECT_TRUE(fs::exists(user_ / "Kit" / "help" / "new.txt"));
    std::vector<std::string> backups;
    std::error_code ec;
    // With an error code a missing folder gives an empty loop, so the size check below reports it
    // instead of an exception.
    for (const auto &entry : fs::directory_iterator(removed_, ec)) backups.push_back(entry.path().filename());
    ASSERT_EQ(backups.size(), 1u);
    const std::string &backup = backups[0];
    ASSERT_EQ(backup.rfind("Kit_", 0), 0u) << backup;
    // Guards the subtractions below, which would wrap around for a shorter name: "Kit_" and
    // ".ruvpack" take 12 characters, so at least 13 are needed.
    ASSERT_GT(backup.size(), 4 + strlen(".ruvpack"));
    EXPECT_EQ(backup.substr(backup.size() - strlen(".ruvpack")), ".ruvpack") << backup;
    // Cuts out what lies between prefix and suffix: "Kit_a_b.ruvpack" has 15 characters, and 15 -
    // 4 - 8 = 3 leaves "a_b".
    const std::string date = backup.substr(4, backup.size() - 4 - strlen(".ruvpack"));
    EXPECT_FALSE(date.empty());
    // The parameter is unsigned char because the ctype functions are undefined for negative
    // values. Underscore is the one punctuation mark allowed.
    EXPECT_TRUE(std::none_of(date.begin(), date.end(), [](unsigned char c) {
        return std::isspace(c) || (std::ispunct(c) && c != '_');
    })) << backup;
}

TEST_F(PackageUnpack, ADroppedArchiveInstallsItsPackage)
{
    loader_setready(1);
    archive("dropped.ruvpack", {{"package-info.json", R"({"name": "Dropped"})"}, {"help/a.txt", "a"}});
    std::ofstream(archives_ / "junk.ruvpack") << "not an archive";
    ConsoleCapture console;
    // dropload counts the other way from packages_unpack: 1 means that a package was installed, 0
    // that none was.
    EXPECT_EQ(dropload("dropped.ruvpack", id_of(archives_)), 1);
    EXPECT_TRUE(fs::exists(user_ / "Dropped" / "help" / "a.txt"));
    EXPECT_TRUE(console.texts(1).empty());
    // Opened again, the package is there already and is not replaced.
    EXPECT_EQ(dropload("dropped.ruvpack", id_of(archives_)), 0);
    EXPECT_EQ(dropload("junk.ruvpack", id_of(archives_)), 0);
    // The capture spans all three drops, so the list holds both failures in the order they
    // happened.
    EXPECT_EQ(console.texts(1),
              (std::vector<std::string>{"dropped.ruvpack: no package was installed from this archive",
                                        "junk.ruvpack: no package was installed from this archive"}));
}

}  // namespace
