// Tests of collectives: a collective built from files and bytes reads back byte for
// byte through windows of its file, by name and through the lookup; damaged files are
// refused with the reason; entry names never leave the temporary folder; conflicts
// with the disk are counted; a dependency list gathers files through the file-usage
// protocol and builds a collective of them.
#include "ruv/collective.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "kernel/tests/support/console_capture.h"
#include "ruv/class.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "test_atoms.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

using ruvtest::read_file;
using ruvtest::scratch_folder;

// The seed fixes the bytes: std::mt19937 yields the same sequence for a seed on every platform, so
// a failure repeats with the same data. Each call starts a new generator, so the draws of one
// string don't shift another's.
std::string random_bytes(size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::string out(n, '\0');
    for (char &c : out) c = (char)(gen() & 0xff);
    return out;
}

// Everything an entry's window gives, read in small pieces to cross chunk edges.
std::string read_window(short vol, const char *name)
{
    // The marker keeps a window that didn't open apart from an empty entry, which gives "".
    sysfile *f = nullptr;
    if (xpcoll_opensysfile(vol, name, &f) != 0 || !f) return "<no window>";
    std::string out;
    char piece[777];
    for (;;) {
        // sysfile_read takes the room available in count and leaves there the number of bytes it
        // got, so count must be set again on every pass.
        sysfile_offset count = sizeof piece;
        ruv_err err = sysfile_read(f, &count, piece);
        // The bytes are appended before err is tested, so a last, short piece is kept even if it
        // comes with an error. For 200000 bytes that is 257 full pieces and one of 311. A read
        // that fails early gives a shorter string, which the caller's comparison catches.
        out.append(piece, (size_t)count);
        if (err != 0 || count == 0) break;
    }
    sysfile_close(f);
    return out;
}

// Appends the lowest bytes of v, least significant first, whatever the machine's own order: v = 9
// in 4 bytes gives 09 00 00 00. bytes must not exceed 8, since a shift by 64 or more is undefined.
void put_le(std::string &o, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; i++) o += (char)((v >> (8 * i)) & 0xff);
}

// A collective file made by hand, for layouts the writer never makes.
std::string handmade(const std::vector<std::pair<std::string, std::string>> &entries, uint32_t version = 1)
{
    std::string data, dir;
    // Offsets in the directory count from the start of the file, so the first entry lies just
    // after the header. With "hello" and "world" the offsets are 32 and 37.
    uint64_t at = 32;
    for (const auto &[name, bytes] : entries) {
        put_le(dir, name.size(), 2);
        dir += name;
        put_le(dir, RUV_FOURCC('T', 'E', 'X', 'T'), 4);
        put_le(dir, at, 8);
        put_le(dir, bytes.size(), 8);
        put_le(dir, 0, 8);
        data += bytes;
        at += bytes.size();
    }
    std::string header = "rv@c";
    put_le(header, version, 4);
    put_le(header, entries.size(), 4);
    // The directory's own offset and length: for two entries with 5-letter names and 5 bytes each,
    // the offset is 32 + 10 = 42 and the length 2 * 35 = 70, the whole file being 112 bytes.
    put_le(header, 32 + data.size(), 8);
    put_le(header, dir.size(), 8);
    // These four bytes bring the header to 32 (4 + 4 + 4 + 8 + 8 + 4), the value that the offsets
    // above start from.
    put_le(header, 0, 4);
    return header + data + dir;
}

// Gives each test a scratch folder with a src folder inside: collectives are written to the first,
// and the files that go into them to the second. Each folder has its own path id, so src_ can join
// the search path without root_.
class Collectives : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = scratch_folder("ruv-collective-test");
        // With an empty root_ the folder made next would be "src" in the current directory, so the
        // test stops here.
        ASSERT_FALSE(root_.empty());
        fs::create_directories(root_ / "src");
        char name[MAX_FILENAME_CHARS];
        ASSERT_EQ(path_frompathname(root_.c_str(), &id_, name), 0);
        ASSERT_EQ(path_frompathname((root_ / "src").c_str(), &src_, name), 0);
    }
    // Collectives are closed before their files are deleted. The search path outlives the fixture
    // object, so src_ is taken off it here for the tests that added it.
    void TearDown() override
    {
        for (xpcoll *c : opened_) xpcoll_close(c);
        path_remove(PATH_LIST_SEARCH, src_, 0);
        fs::remove_all(root_);
    }
    xpcoll *open(const char *name)
    {
        xpcoll *c = xpcoll_open(name, id_);
        // A collective opened twice is listed twice, so TearDown closes it once for each
        // successful open and the references balance.
        if (c) opened_.push_back(c);
        return c;
    }
    // The stream is a temporary that closes at the end of the statement, so the bytes are in the
    // file before the caller's next line.
    void write(const fs::path &p, const std::string &bytes) { std::ofstream(p, std::ios::binary) << bytes; }

    fs::path root_;
    short id_ = 0, src_ = 0;
    std::vector<xpcoll *> opened_;
};

TEST_F(Collectives, RoundTripByteForByte)
{
    const std::string patcher = "{\"patcher\": {\"boxes\": []}}\n";
    const std::string big = random_bytes(200000, 7);
    const std::string small = random_bytes(3, 8);
    write(root_ / "src" / "main.ruvpat", patcher);
    write(root_ / "src" / "data.bin", big);

    xpcwriter *w = xpcoll_beginwrite("set.rvf", id_);
    ASSERT_NE(w, nullptr);
    // Type 0 leaves the choice to the writer, which gives this name FILETYPE_JSON; the type given
    // for data.bin below is kept as it is.
    ASSERT_EQ(xpcoll_addfile(w, "main.ruvpat", src_, 0), 0);
    ASSERT_EQ(xpcoll_addfile(w, "data.bin", src_, RUV_FOURCC('d', 'a', 't', 'a')), 0);
    ASSERT_EQ(xpcoll_addbytes(w, "tiny", RUV_FOURCC('T', 'E', 'X', 'T'), small.data(), (int64_t)small.size(), 12345), 0);
    // A null pointer is accepted with a size of 0, and the entry must still be listed and open as
    // an empty window.
    ASSERT_EQ(xpcoll_addbytes(w, "empty.txt", RUV_FOURCC('T', 'E', 'X', 'T'), nullptr, 0, 0), 0);
    ASSERT_EQ(xpcoll_endwrite(w), 0);
    // The name used while writing must be gone once xpcoll_endwrite has succeeded.
    EXPECT_FALSE(fs::exists(root_ / ".set.rvf.writing"));
    EXPECT_EQ(path_getfiletypecode("set.rvf", id_), FILETYPE_COLLECTIVE);

    xpcoll *c = open("set.rvf");
    ASSERT_NE(c, nullptr);
    EXPECT_GT(xpcoll_getvol(c), 0);
    EXPECT_EQ(xpcoll_fromvol(xpcoll_getvol(c)), c);
    ASSERT_EQ(xpcoll_getsize(c), 4);
    struct Expect {
        const char *name;
        long type;
        const std::string *bytes;
    };
    const std::string none;
    const Expect expected[] = {
        {"main.ruvpat", FILETYPE_JSON, &patcher},
        {"data.bin", RUV_FOURCC('d', 'a', 't', 'a'), &big},
        {"tiny", FILETYPE_TEXT, &small},
        {"empty.txt", FILETYPE_TEXT, &none},
    };
    // Entries come back in the order they were added, which is what lets the index match the
    // table.
    for (long i = 0; i < 4; i++) {
        xpcentry *e = xpcoll_getentry(c, i);
        ASSERT_NE(e, nullptr);
        EXPECT_STREQ(e->name, expected[i].name);
        EXPECT_EQ(e->type, expected[i].type) << e->name;
        EXPECT_EQ(e->size, (int64_t)expected[i].bytes->size());
        EXPECT_EQ(read_window(xpcoll_getvol(c), e->name), *expected[i].bytes) << e->name;
    }
    EXPECT_EQ(xpcoll_getentry(c, 2)->date, 12345);
    EXPECT_EQ(xpcoll_findentry(c, "data.bin", nullptr, 0), xpcoll_getentry(c, 1));
    long json = FILETYPE_JSON;
    // A type list narrows the search: the name matches, but its type is 'data', so nothing is
    // found. The call above passes no types and accepts the entry.
    EXPECT_EQ(xpcoll_findentry(c, "data.bin", &json, 1), nullptr);

    // The window stops at the entry's end, though the collective goes on after it.
    sysfile *f = nullptr;
    ASSERT_EQ(xpcoll_opensysfile(xpcoll_getvol(c), "tiny", &f), 0);
    char buffer[16];
    sysfile_offset count = sizeof buffer;
    sysfile_read(f, &count, buffer);
    EXPECT_EQ(count, 3);
    // The first read left 3 in count, so the room is stated again; the second read then reports
    // the end with 0 bytes.
    count = sizeof buffer;
    EXPECT_EQ(sysfile_read(f, &count, buffer), SYSFILE_ERR_EOF);
    EXPECT_EQ(count, 0);
    sysfile_offset size = 0;
    EXPECT_EQ(sysfile_geteof(f, &size), 0);
    EXPECT_EQ(size, 3);
    sysfile_close(f);

    // Reopening counts a reference and reads the same directory.
    xpcoll *again = open("set.rvf");
    EXPECT_EQ(again, c);

    // The lookup finds entries by name, and by "<collective>/<entry>".
    char name[MAX_PATH_CHARS] = "data.bin";
    short vol = 0;
    long type = 0;
    ASSERT_EQ(xpcoll_locatefile(name, &vol, &type, nullptr, 0), 0);
    EXPECT_EQ(vol, xpcoll_getvol(c));
    EXPECT_EQ(type, RUV_FOURCC('d', 'a', 't', 'a'));
    // The lookup writes to name, cutting "set.rvf/tiny" down to "tiny", so it needs a writable
    // buffer filled anew for each call.
    strcpy(name, "set.rvf/tiny");
    ASSERT_EQ(xpcoll_locatefile(name, &vol, &type, nullptr, 0), 0);
    EXPECT_STREQ(name, "tiny");
    strcpy(name, "absent");
    EXPECT_NE(xpcoll_locatefile(name, &vol, &type, nullptr, 0), 0);

    // A copy in the temporary folder has the same bytes and the entry's suffix.
    char copy[MAX_PATH_CHARS];
    ASSERT_EQ(xpcoll_copytotempfile(xpcoll_getvol(c), "main.ruvpat", copy), 0);
    EXPECT_EQ(read_file(copy), patcher);
    EXPECT_EQ(fs::path(copy).parent_path(), fs::path("/tmp/Ruv-" + std::to_string(getuid())));
    EXPECT_EQ(fs::path(copy).extension(), ".ruvpat");
    // The copy lies outside root_, so TearDown would leave it behind.
    fs::remove(copy);
}

// Each case spoils one thing in a well-formed file and expects a null collective and exactly one
// message. Entry numbers in the messages count from 1.
TEST_F(Collectives, DamagedFilesAreRefusedWithTheReason)
{
    std::string good = handmade({{"a.txt", "hello"}, {"b.txt", "world"}});
    struct Case {
        const char *file;
        std::string bytes;
        std::string error;
    };
    // Each directory record ends with offset, size and date, 8 bytes each, so the last offset
    // starts 24 bytes before the end. Setting the byte 20 before the end changes its fifth byte,
    // turning 37 (0x25) into 0xff00000025.
    std::string range = good;
    range[good.size() - 20] = (char)0xff;  // offset of the last entry: far past the directory
    const Case cases[] = {
        {"empty.rvf", "", "empty.rvf: not a collective"},
        {"magic.rvf", "xv@c" + good.substr(4), "magic.rvf: not a collective"},
        {"version.rvf", handmade({{"a.txt", "x"}}, 9), "version.rvf: collective version 9 is not supported"},
        {"cut.rvf", good.substr(0, good.size() - 1), "cut.rvf: damaged collective (directory)"},
        {"range.rvf", range, "range.rvf: damaged collective (range of entry 2)"},
        {"updir.rvf", handmade({{"../escape.txt", "x"}}), "updir.rvf: damaged collective (name of entry 1)"},
        {"dot.rvf", handmade({{"..", "x"}}), "dot.rvf: damaged collective (name of entry 1)"},
        {"twice.rvf", handmade({{"a.txt", "x"}, {"a.txt", "y"}}), "twice.rvf: damaged collective (repeated name of entry 2)"},
    };
    for (const Case &c : cases) {
        write(root_ / c.file, c.bytes);
        // A new capture for each case keeps an earlier case's message out of the comparison.
        ConsoleCapture capture;
        EXPECT_EQ(open(c.file), nullptr) << c.file;
        EXPECT_EQ(capture.texts(1), std::vector<std::string>{c.error}) << c.file;
    }
    // The unspoiled file must open, which shows that the cases above fail for their damage and not
    // for the handmade layout.
    write(root_ / "good.rvf", good);
    xpcoll *c = open("good.rvf");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(read_window(xpcoll_getvol(c), "b.txt"), "world");
}

TEST_F(Collectives, EntryNamesNeverLeaveTheTemporaryFolder)
{
    xpcwriter *w = xpcoll_beginwrite("names.rvf", id_);
    ASSERT_NE(w, nullptr);
    for (const char *bad : {"../evil.txt", "sub/evil.txt", "/etc/evil", "..", ".", ""}) {
        ConsoleCapture capture;
        EXPECT_NE(xpcoll_addbytes(w, bad, FILETYPE_TEXT, "x", 1, 0), 0) << bad;
        EXPECT_EQ(capture.texts(1), std::vector<std::string>{std::string(bad) + ": not a name a collective can hold"});
    }
    // Two leading dots are allowed as part of a longer name; what is refused above is the exact
    // names "." and "..", the empty name and names with a slash.
    ASSERT_EQ(xpcoll_addbytes(w, "..hidden.txt", FILETYPE_TEXT, "ok", 2, 0), 0);
    {
        ConsoleCapture capture;
        EXPECT_NE(xpcoll_addbytes(w, "..hidden.txt", FILETYPE_TEXT, "ok", 2, 0), 0);
        EXPECT_EQ(capture.texts(1), std::vector<std::string>{"..hidden.txt: already in the collective"});
    }
    // The refused names and the repeated one must not spoil the writer: it still finishes, with
    // the one good entry.
    ASSERT_EQ(xpcoll_endwrite(w), 0);
    xpcoll *c = open("names.rvf");
    ASSERT_NE(c, nullptr);
    char copy[MAX_PATH_CHARS];
    ASSERT_EQ(xpcoll_copytotempfile(xpcoll_getvol(c), "..hidden.txt", copy), 0);
    EXPECT_EQ(fs::path(copy).parent_path(), fs::path("/tmp/Ruv-" + std::to_string(getuid())));
    EXPECT_EQ(read_file(copy), "ok");
    fs::remove(copy);
    ConsoleCapture capture;
    // A file of that name does exist in root_, but the copy goes by the collective's entries, so
    // the path is refused.
    EXPECT_NE(xpcoll_copytotempfile(xpcoll_getvol(c), "../names.rvf", copy), 0);
    EXPECT_EQ(capture.texts(1), std::vector<std::string>{"../names.rvf: not in the collective"});
}

TEST_F(Collectives, ConflictsWithTheDiskAreCounted)
{
    write(root_ / "src" / "same.txt", "same");
    write(root_ / "src" / "older.txt", "older");
    write(root_ / "src" / "bigger.txt", "12345");
    xpcwriter *w = xpcoll_beginwrite("conf.rvf", id_);
    ASSERT_NE(w, nullptr);
    for (const char *n : {"same.txt", "older.txt", "bigger.txt"}) ASSERT_EQ(xpcoll_addfile(w, n, src_, 0), 0);
    ASSERT_EQ(xpcoll_addbytes(w, "nodisk.txt", FILETYPE_TEXT, "x", 1, 5), 0);
    ASSERT_EQ(xpcoll_endwrite(w), 0);
    xpcoll *c = open("conf.rvf");
    ASSERT_NE(c, nullptr);
    // Not on the search path: nothing on disk to conflict with.
    EXPECT_EQ(xpcoll_numconflicts(c), 0);

    ASSERT_EQ(path_addpath(src_, 0, 0), 0);
    // One file changes its date, one its size only (same date).
    fs::last_write_time(root_ / "src" / "older.txt",
                        fs::last_write_time(root_ / "src" / "older.txt") - std::chrono::hours(1));
    // Rewriting the file would give it a new date, so the old one is read first and put back,
    // leaving the size (5 to 7 bytes) as the sole difference.
    auto date = fs::last_write_time(root_ / "src" / "bigger.txt");
    write(root_ / "src" / "bigger.txt", "1234567");
    fs::last_write_time(root_ / "src" / "bigger.txt", date);
    // The conflicts were already counted once, as 0, so the collective is marked stale between the
    // changes on disk and the new count.
    xpcoll_setstale(c);
    EXPECT_EQ(xpcoll_numconflicts(c), 2);
    xpcentry *same = xpcoll_findentry(c, "same.txt", nullptr, 0);
    xpcentry *older = xpcoll_findentry(c, "older.txt", nullptr, 0);
    xpcentry *nodisk = xpcoll_findentry(c, "nodisk.txt", nullptr, 0);
    EXPECT_EQ(same->diskpath, src_);
    EXPECT_FALSE(xpcentry_isconflict(same));
    EXPECT_TRUE(xpcentry_isconflict(older));
    EXPECT_EQ(nodisk->diskdate, 0);
    // Choosing a merge action settles the conflict: older.txt leaves the count, and bigger.txt
    // remains.
    xpcentry_setmergeaction(c, older, XPC_MERGE_USEDISK);
    EXPECT_EQ(xpcentry_mergeaction(older), XPC_MERGE_USEDISK);
    EXPECT_EQ(xpcoll_numconflicts(c), 1);
}

// An object that uses two files and reports another object that uses a third.
ruvclass *g_user_class = nullptr;
// Both objects share one class and one method, so user_fileusage tells them apart by this pointer.
// It must be set before a dependency list is made.
object *g_inner = nullptr;

void user_fileusage(object *x, void *usage)
{
    if (x == g_inner) {
        fileusage_addfile(usage, 0, "inner.txt", 0);
        return;
    }
    fileusage_addfile(usage, DEPENDENCY_FLAG_EXPLICIT, "main.ruvpat", 0);
    fileusage_addfile(usage, 0, "inner.txt", 0);
    // Passes the same list on to the inner object, whose own method reports inner.txt a second
    // time; the list must still hold that file once.
    dependencylist_addobject(usage, g_inner);
    dependencylist_addobject(usage, x);  // asked once only
}

TEST_F(Collectives, DependencyListsGatherFilesAndBuildACollective)
{
    write(root_ / "src" / "main.ruvpat", "{\"patcher\": {}}");
    write(root_ / "src" / "inner.txt", "inner");
    ASSERT_EQ(path_addpath(src_, 0, 0), 0);
    // The class stays registered for the life of the process, so a repeated run of the test reuses
    // it.
    if (!g_user_class) {
        g_user_class = class_new("dependency_user", nullptr, nullptr, (long)sizeof(object), nullptr, 0);
        class_addmethod(g_user_class, ruvtest::as_method(user_fileusage), "fileusage", atomtype_cant, 0);
        class_register(gensym("nobox"), g_user_class);
    }
    object *outer = (object *)object_alloc(g_user_class);
    g_inner = (object *)object_alloc(g_user_class);
    dependencylist *list = dependencylist_new(outer);
    // Three reports are made (main.ruvpat, then inner.txt from each object) and two entries
    // remain, in order of first report.
    ASSERT_EQ(dependencylist_getsize(list), 2);
    const dependency_entry *main = dependencylist_getindex(list, 0);
    const dependency_entry *inner = dependencylist_getindex(list, 1);
    EXPECT_EQ(main->name, gensym("main.ruvpat"));
    EXPECT_EQ(main->type, FILETYPE_JSON);
    EXPECT_EQ(main->flags, DEPENDENCY_FLAG_EXPLICIT);
    // The method gave names without folders; src_ is found through the search path, hence the
    // path_addpath call above.
    EXPECT_EQ(main->path, src_);
    EXPECT_EQ(main->source, gensym("dependency_user"));
    EXPECT_EQ(inner->name, gensym("inner.txt"));
    EXPECT_EQ(inner->size, 5);
    EXPECT_EQ(dependencylist_getindex(list, 2), nullptr);

    ASSERT_EQ(dependencylist_buildcollective(list, "deps.rvf", id_), 0);
    xpcoll *c = open("deps.rvf");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(xpcoll_getsize(c), 2);
    EXPECT_EQ(read_window(xpcoll_getvol(c), "inner.txt"), "inner");
    dependencylist_free(list);
    object_free(outer);
    object_free(g_inner);
    // Cleared so that no later call compares against, or passes on, a freed object.
    g_inner = nullptr;
}

}  // namespace
