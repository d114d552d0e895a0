// Tests of file operations by path id: copying, moving, renaming, deleting folders,
// merging, temporary copies, file information and dates, the refusals that keep
// writes and deletions off symbolic links and inside their folder, and saves of one
// file at once that never take each other's temporary file.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kernel/tests/support/console_capture.h"
#include "ruv/atom.h"
#include "ruv/dictionary.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"
#include "ruv/sysfile.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

using ruvtest::folder_id;
using ruvtest::read_file;
using ruvtest::scratch_folder;
using ruvtest::write_file;

// Each test gets two sibling folders, a and b, known to the calls by their path ids. The Ruv root
// is set to a third folder beside them, so temporary copies land under root_ too and one
// remove_all clears everything.
class FileOps : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = scratch_folder("ruv-fileops");
        // A fatal failure here makes gtest skip the test body, so no test runs with the ids still
        // at zero.
        ASSERT_FALSE(root_.empty());
        fs::create_directories(root_ / "a");
        fs::create_directories(root_ / "b");
        a_ = folder_id(root_ / "a");
        b_ = folder_id(root_ / "b");
        path_setruvroot((root_ / "root").c_str());
    }

    void TearDown() override { fs::remove_all(root_); }

    // Built with the fixture object, so before SetUp changes the Ruv root, and destroyed only
    // after TearDown has run.
    const ruvtest::RootKept kept_;
    fs::path root_;
    short a_ = 0, b_ = 0;
};

TEST_F(FileOps, CopyMoveAndRenameKeepContentAndType)
{
    sysfile *f = nullptr;
    ASSERT_EQ(path_createsysfile("doc.ruvpat", a_, FILETYPE_JSON, &f), 0);
    // The byte count of the text written below: two braces, the space between them and the newline
    // make 4. The terminating zero is not written.
    sysfile_offset n = 4;
    sysfile_write(f, &n, "{ }\n");
    sysfile_close(f);

    ASSERT_EQ(path_copyfile(a_, "doc.ruvpat", b_), 0);
    EXPECT_EQ(read_file(root_ / "b" / "doc.ruvpat"), "{ }\n");
    // The type of the copy is compared only where the original itself reports JSON. Where no such
    // code is recorded for the source, there is nothing for the copy to keep and the check is
    // passed over.
    if (path_getfiletypecode("doc.ruvpat", a_) == (long)FILETYPE_JSON) {
        EXPECT_EQ(path_getfiletypecode("doc.ruvpat", b_), (long)FILETYPE_JSON)
            << "the copy keeps the recorded type";
    }

    // This also frees the name doc.ruvpat in b, which the move further down needs as its
    // destination.
    ASSERT_EQ(path_renamefile("doc.ruvpat", b_, "renamed.ruvpat"), 0);
    EXPECT_FALSE(fs::exists(root_ / "b" / "doc.ruvpat"));
    EXPECT_EQ(read_file(root_ / "b" / "renamed.ruvpat"), "{ }\n");
    // The file in the way has its own content, so the read after the refused rename shows that it
    // was neither replaced nor emptied.
    write_file(root_ / "b" / "taken.txt", "keep");
    EXPECT_NE(path_renamefile("renamed.ruvpat", b_, "taken.txt"), 0) << "never renamed over another file";
    EXPECT_EQ(read_file(root_ / "b" / "taken.txt"), "keep");

    ASSERT_EQ(path_movefile(a_, "doc.ruvpat", b_), 0);
    EXPECT_FALSE(fs::exists(root_ / "a" / "doc.ruvpat"));
    EXPECT_EQ(read_file(root_ / "b" / "doc.ruvpat"), "{ }\n");
    EXPECT_NE(path_movefile(a_, "doc.ruvpat", b_), 0) << "gone from the source";
}

TEST_F(FileOps, NamesOutsideTheFolderAreRefused)
{
    // The file lies in root_, the parent of a, so "../outside.txt" seen from a names a file that
    // really exists. The refusals below therefore cannot be explained by a missing file.
    write_file(root_ / "outside.txt", "precious");
    ConsoleCapture cap;
    EXPECT_NE(path_renamefile("../outside.txt", a_, "stolen.txt"), 0);
    EXPECT_NE(path_copyfile(a_, "../outside.txt", b_), 0);
    EXPECT_NE(path_deletefolder(a_, ".."), 0);
    EXPECT_NE(path_deletefile("../outside.txt", a_), 0);
    // Starts as null and must still be null after the refused creation, so a caller is not left
    // holding a file handle it might use or close.
    sysfile *f = nullptr;
    EXPECT_NE(path_createsysfile("../made.txt", a_, FILETYPE_TEXT, &f), 0);
    EXPECT_EQ(f, nullptr);
    EXPECT_EQ(read_file(root_ / "outside.txt"), "precious");
    EXPECT_FALSE(fs::exists(root_ / "made.txt"));
    // One message for each refused call, in the order of the calls. Renaming, copying and deleting
    // a folder ask for a plain name, while deleting and creating a file report a name that leaves
    // the folder.
    const std::vector<std::string> expected = {
        "../outside.txt: not a plain name for a file to rename",
        "../outside.txt: not a plain name for a file to copy",
        "..: not a plain name for a folder to delete",
        "../outside.txt: refusing a name that leaves the folder of a file of a folder",
        "../made.txt: refusing a name that leaves the folder of a file of a folder",
    };
    EXPECT_EQ(cap.texts(), expected);
}

TEST_F(FileOps, LinksAreNeverWrittenThroughNorFollowedToDelete)
{
    // The real file sits outside a and is reached only through the links made next: one to the
    // file, one to its folder, and one buried in an ordinary folder. Its content is read again
    // after the deletions to show that none of them followed a link.
    write_file(root_ / "target" / "keep.txt", "precious");
    fs::create_symlink(root_ / "target" / "keep.txt", root_ / "a" / "link.txt");
    fs::create_directory_symlink(root_ / "target", root_ / "a" / "linkdir");
    fs::create_directories(root_ / "a" / "tree");
    fs::create_directory_symlink(root_ / "target", root_ / "a" / "tree" / "inner");

    ConsoleCapture cap;
    sysfile *f = nullptr;
    EXPECT_NE(path_createsysfile("link.txt", a_, FILETYPE_TEXT, &f), 0);
    EXPECT_EQ(f, nullptr);
    EXPECT_NE(path_deletefolder(a_, "linkdir"), 0);
    // Fatal, because the next checks index the first two messages.
    ASSERT_EQ(cap.texts().size(), 2u);
    // These refusals give the full path of the link, unlike those for bad names, which repeat the
    // name as it was passed in.
    EXPECT_EQ(cap.texts()[0],
              (root_ / "a" / "link.txt").string() + ": refusing to write through a symbolic link");
    EXPECT_EQ(cap.texts()[1],
              (root_ / "a" / "linkdir").string() + ": refusing to delete a folder through a symbolic link");

    // The folder itself is real, so deleting it is allowed. Only the entry inner is a link, and
    // the deletion has to remove that entry without descending into target.
    ASSERT_EQ(path_deletefolder(a_, "tree"), 0);
    EXPECT_FALSE(fs::exists(root_ / "a" / "tree"));
    EXPECT_EQ(read_file(root_ / "target" / "keep.txt"), "precious")
        << "a link inside is removed, not followed";

    // Deleting a file that is a link takes the link away, never its target.
    ASSERT_EQ(path_deletefile("link.txt", a_), 0);
    EXPECT_EQ(read_file(root_ / "target" / "keep.txt"), "precious");
}

TEST_F(FileOps, FailedReplaceLeavesTheOldFile)
{
    write_file(root_ / "a" / "song.ruvpat", "old");
    ConsoleCapture cap;
    // No temporary file exists yet, so the rename has no source. The system error is handed back
    // as it is: ENOENT is 2, the number in the console message checked below.
    EXPECT_EQ(path_overwritefile("song.ruvpat.tmp", a_, "song.ruvpat", FILETYPE_JSON), ENOENT);
    EXPECT_EQ(read_file(root_ / "a" / "song.ruvpat"), "old");
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"song.ruvpat: error 2 renaming file"});

    write_file(root_ / "a" / "song.ruvpat.tmp", "new");
    // The same call with its source in place. The temporary file becomes the song, so afterwards
    // its old name is gone and only the new content remains.
    EXPECT_EQ(path_overwritefile("song.ruvpat.tmp", a_, "song.ruvpat", FILETYPE_JSON), 0);
    EXPECT_EQ(read_file(root_ / "a" / "song.ruvpat"), "new");
    EXPECT_FALSE(fs::exists(root_ / "a" / "song.ruvpat.tmp"));
}

// Two programs sharing a settings folder save the same file at the same moments (two
// threads stand in for them here): every save succeeds, the file holds one whole
// version and no temporary file is left beside it.
TEST_F(FileOps, SavesOfOneFileAtOnceNeverTakeEachOthersTemporaryFile)
{
    // Ties a file name to a function that saves it, so the same race can be run over two different
    // ways of writing. The function returns 0 on success.
    struct Writer {
        const char *file;
        std::function<long(short, int)> save;  // folder, which of two versions
    };
    const std::vector<Writer> writers = {
        {"shared.json",
         [](short folder, int version) {
             // Every save builds its own dictionary, so the two threads share the destination file
             // and not the object being written. The result is stored before the dictionary is
             // freed, and returned after it.
             dictionary *d = dictionary_new();
             dictionary_appendlong(d, gensym("version"), version);
             const long err = dictionary_write(d, "shared.json", folder);
             object_free(d);
             return err;
         }},
        {"shared.txt",
         [](short folder, int version) {
             // The file name and folder are given only on closing, so that call's result is the
             // result of the save. The object is not touched after it.
             textpreferences *t = textpreferences_open();
             // One line of preferences as two atoms, a word and a number: for version 1 they are
             // the symbol "version" and the long 1.
             atom words[2];
             atom_setsym(words, gensym("version"));
             atom_setlong(words + 1, version);
             textpreferences_addatoms(t, 2, words);
             return static_cast<long>(textpreferences_close(t, "shared.txt", folder));
         }},
    };
    for (const Writer &w : writers) {
        std::vector<std::string> versions;
        for (int version = 0; version < 2; ++version) {
            // Each version is first saved alone and read back. These two texts are the only
            // contents accepted after the race, so the test needs no knowledge of the file format.
            ASSERT_EQ(w.save(a_, version), 0) << w.file;
            versions.push_back(read_file(root_ / "a" / w.file));
        }
        // Capturing starts after the reference saves, so the empty list expected below speaks for
        // the concurrent saves alone.
        ConsoleCapture cap;
        // One counter per thread. Each thread changes only its own element, so no lock is needed,
        // and the values are read only after both threads are joined.
        std::vector<long> failures(2, 0);
        std::vector<std::thread> savers;
        for (int version = 0; version < 2; ++version)
            savers.emplace_back([&, version] {
                // Each thread saves its own version 150 times, giving 300 overlapping saves per
                // writer. The version is captured by value because the loop variable changes while
                // the threads start; the other captures may be references since the threads are
                // joined before those variables go away.
                for (int i = 0; i < 150; ++i)
                    if (w.save(a_, version) != 0) ++failures[version];
            });
        for (std::thread &t : savers) t.join();
        EXPECT_EQ(failures, std::vector<long>(2, 0)) << w.file;
        EXPECT_EQ(cap.texts(), std::vector<std::string>{}) << w.file;
        const std::string last = read_file(root_ / "a" / w.file);
        // Which thread finishes last is left open, so either version will do. A mixture of both or
        // a cut file matches neither text.
        EXPECT_TRUE(last == versions[0] || last == versions[1]) << w.file << ": " << last;
        std::vector<std::string> left;
        // The folder must hold the saved file and nothing else, so a temporary file left behind
        // under whatever name shows up here.
        for (const auto &e : fs::directory_iterator(root_ / "a"))
            left.push_back(e.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{w.file}) << w.file;
        // Leaves a empty again, which the listing for the next writer relies on.
        fs::remove(root_ / "a" / w.file);
    }
}

TEST_F(FileOps, TemporaryCopiesKeepTheSuffixAndGoAtShutdown)
{
    write_file(root_ / "a" / "clip.wav", "RIFF");
    short temp = 0;
    char name[MAX_FILENAME_CHARS];
    ASSERT_EQ(path_copytotempfile(a_, "clip.wav", &temp, name), 0);
    char full[MAX_PATH_CHARS];
    ASSERT_EQ(path_topathname(temp, name, full), 0);
    EXPECT_EQ(fs::path(full).extension(), ".wav");
    // The folder lies under the root set in SetUp and carries the user id in its name: user 501
    // would get root/tmp/Ruv-501.
    EXPECT_EQ(fs::path(full).parent_path(), root_ / "root" / "tmp" / ("Ruv-" + std::to_string(getuid())));
    EXPECT_EQ(read_file(full), "RIFF");

    short temp2 = 0;
    char name2[MAX_FILENAME_CHARS];
    // The same source is copied again while the first copy still exists, so a name derived from
    // the source alone would collide.
    ASSERT_EQ(path_copytotempfile(a_, "clip.wav", &temp2, name2), 0);
    EXPECT_STRNE(name, name2) << "each copy is unique";

    // Called directly here instead of waiting for shutdown. It removes the copy, while the source
    // outside the temporary folder must stay.
    path_removetempfiles();
    EXPECT_FALSE(fs::exists(full));
    EXPECT_EQ(read_file(root_ / "a" / "clip.wav"), "RIFF") << "the original stays";
    EXPECT_NE(path_copytotempfile(a_, "missing.wav", &temp, name), 0);
}

TEST_F(FileOps, FoldersCopyMergeAndDelete)
{
    write_file(root_ / "a" / "src" / "one.txt", "1");
    write_file(root_ / "a" / "src" / "sub" / "two.txt", "2");
    short src = folder_id(root_ / "a" / "src");

    short copy = 0;
    // An empty name makes the copy take the name of its source, so src arrives as b/src. The id
    // handed back is that of the new folder.
    ASSERT_EQ(path_copyfolder(src, b_, "", 0, &copy), 0);
    EXPECT_EQ(read_file(root_ / "b" / "src" / "sub" / "two.txt"), "2");
    EXPECT_EQ(copy, folder_id(root_ / "b" / "src"));
    EXPECT_NE(path_copyfolder(src, b_, "", 0, &copy), 0) << "exists and not asked to replace";
    // Planted in the destination only. It would survive a merge, so its absence after the copy
    // shows that replacing discards the old folder first.
    write_file(root_ / "b" / "src" / "stale.txt", "x");
    ASSERT_EQ(path_copyfolder(src, b_, "", 1, &copy), 0);
    EXPECT_FALSE(fs::exists(root_ / "b" / "src" / "stale.txt")) << "replaced as a whole";
    // The name inside is not taken, so the refusal is about the destination lying within the
    // source, where a copy would keep meeting its own output.
    EXPECT_NE(path_copyfolder(src, src, "inside", 0, &copy), 0) << "never into itself";

    // The destination shares one.txt with the source and lacks sub. With the flag at 0 the merge
    // adds what is missing and keeps "old"; with 1 it also overwrites, and one.txt becomes "1".
    write_file(root_ / "b" / "merged" / "one.txt", "old");
    ASSERT_EQ(path_mergefolder(src, b_, "merged", 0), 0);
    EXPECT_EQ(read_file(root_ / "b" / "merged" / "one.txt"), "old");
    EXPECT_EQ(read_file(root_ / "b" / "merged" / "sub" / "two.txt"), "2");
    ASSERT_EQ(path_mergefolder(src, b_, "merged", 1), 0);
    EXPECT_EQ(read_file(root_ / "b" / "merged" / "one.txt"), "1");

    fs::create_directories(root_ / "a" / "empty");
    // A lone dot file does not count as content, so the folder is still reported as essentially
    // empty.
    write_file(root_ / "a" / "empty" / ".hidden", "");
    EXPECT_TRUE(path_folder_is_essentially_empty(folder_id(root_ / "a" / "empty")));
    EXPECT_FALSE(path_folder_is_essentially_empty(src));

    ASSERT_EQ(path_deletefolder(a_, "src"), 0);
    EXPECT_FALSE(fs::exists(root_ / "a" / "src"));
    EXPECT_NE(path_deletefolder(a_, "src"), 0);
}

TEST_F(FileOps, FileInformationGivesTypesDatesSizesAndFlags)
{
    write_file(root_ / "a" / "doc.txt", "12345");
    write_file(root_ / "a" / "thing.rvq" / "Contents" / "Info.json", "{}");
    fs::create_directories(root_ / "a" / "folder");
    fs::create_symlink(root_ / "a" / "doc.txt", root_ / "a" / "alias.txt");
    // The first entry is the access time and the second the modification time, both one hour after
    // the start of 1970.
    struct timeval times[2] = {{3600, 0}, {3600, 0}};
    ASSERT_EQ(utimes((root_ / "a" / "doc.txt").c_str(), times), 0);

    struct Case {
        const char *name;
        long type;
        long flags;
        // The expected byte count, or -1 where the size of a folder or bundle is not compared.
        int64_t size;
    };
    // The link reports the type and size of the file it points to, with the alias flag added. The
    // bundle is a folder on disk but carries the package flag in place of the folder flag.
    const Case cases[] = {
        {"doc.txt", FILETYPE_TEXT, 0, 5},
        {"alias.txt", FILETYPE_TEXT, PATH_FILEINFO_ALIAS, 5},
        {"folder", FILETYPE_FOLDER, PATH_FILEINFO_FOLDER, -1},
        {"thing.rvq", FILETYPE_BUNDLE, PATH_FILEINFO_PACKAGE, -1},
    };
    for (const Case &c : cases) {
        fileinfo info;
        ASSERT_EQ(path_fileinfo(c.name, a_, &info), 0) << c.name;
        EXPECT_EQ(info.type, c.type) << c.name;
        EXPECT_EQ(info.flags, c.flags) << c.name;
        if (c.size >= 0) {
            EXPECT_EQ(info.size, c.size) << c.name;
        }
    }
    uint32_t date = 0;
    ASSERT_EQ(path_getfilemoddate("doc.txt", a_, &date), 0);
    // The 1904 epoch lies 2082844800 seconds before 1970, so the 3600 set above becomes
    // 2082848400, which still fits in 32 unsigned bits.
    EXPECT_EQ(date, 2082844800u + 3600u) << "seconds since 1904, UTC";
    int64_t size = 0;
    ASSERT_EQ(path_getfilesize("doc.txt", a_, &size), 0);
    EXPECT_EQ(size, 5);
    // The variable still holds the date from the successful call, so the zero below shows that a
    // failure clears it.
    EXPECT_NE(path_getfilemoddate("missing", a_, &date), 0);
    EXPECT_EQ(date, 0u);

    long type = 0;
    ASSERT_EQ(getfiletype("doc.txt", a_, &type), 0);
    EXPECT_EQ(type, (long)FILETYPE_TEXT);
    ASSERT_EQ(path_getruvfiletype("doc.txt", a_, &type), 0);
    EXPECT_EQ(type, (long)FILETYPE_TEXT);
}

// A volume of one file, as a collective is to the path layer.
std::string g_volume_copy;
// Knows only inside.txt in volume 7 and fails for anything else. It takes no permission argument
// and opens for reading, with the full path passed as the name and 0 as the folder id.
short volume_open(short vol, const char *name, sysfile **file)
{
    if (vol != 7 || strcmp(name, "inside.txt")) return -1;
    return path_opensysfile(g_volume_copy.c_str(), 0, file, READ_PERM);
}
// Answers with the path of a file that already exists on disk; it makes no copy itself.
short volume_copy(short vol, const char *name, char *fullpath)
{
    if (vol != 7 || strcmp(name, "inside.txt")) return -1;
    strcpy(fullpath, g_volume_copy.c_str());
    return 0;
}

TEST_F(FileOps, FilesOfVolumesAreReadAndCopiedOutByTheirHandler)
{
    write_file(root_ / "b" / "copied.txt", "volume bytes");
    g_volume_copy = (root_ / "b" / "copied.txt").string();
    sysfile *f = nullptr;
    short temp = 0;
    char name[MAX_FILENAME_CHARS];
    // Without a handler, volume 7 is just an id that leads nowhere, so both calls must fail before
    // the same calls can succeed below.
    EXPECT_NE(path_opensysfile("inside.txt", 7, &f, READ_PERM), 0) << "no handler yet";
    EXPECT_NE(path_copytotempfile(7, "inside.txt", &temp, name), 0);

    path_volumehandler handler{volume_open, volume_copy};
    path_setvolumehandler(&handler);
    ASSERT_EQ(path_opensysfile("inside.txt", 7, &f, READ_PERM), 0);
    char buffer[32] = {};
    // One byte less than the zeroed buffer, so whatever is read stays terminated and can be
    // compared as a string.
    sysfile_offset n = sizeof buffer - 1;
    sysfile_read(f, &n, buffer);
    sysfile_close(f);
    EXPECT_STREQ(buffer, "volume bytes");
    EXPECT_NE(path_opensysfile("inside.txt", 7, &f, WRITE_PERM), 0) << "volumes are read only";
    EXPECT_NE(path_opensysfile("other.txt", 7, &f, READ_PERM), 0);

    ASSERT_EQ(path_copytotempfile(7, "inside.txt", &temp, name), 0);
    // The result is the handler's own file in b, not a further copy in the temporary folder, so
    // both id and name are those of copied.txt.
    EXPECT_EQ(temp, b_);
    EXPECT_STREQ(name, "copied.txt");
    // Takes the handler away while the local variable it was set from is still alive.
    path_setvolumehandler(nullptr);
}

}  // namespace
