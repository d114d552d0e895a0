// Tests of the tool file (buffered byte files over a folder's file or a memory
// handle), of file usage reports reaching their collector, and of the remote path
// synchronisation client.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/toolfile.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

using ruvtest::scratch_folder;

// Gives each test a scratch folder of its own. The tool file calls name a file by folder id and
// file name, so SetUp turns the folder's path into id_, while root_ stays for looking at the same
// files through the standard library. The ASSERTs in SetUp keep a test body from running on an
// empty root_ or a failed id.
class ToolFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = scratch_folder("ruv-toolfile");
        ASSERT_FALSE(root_.empty());
        char name[MAX_FILENAME_CHARS];
        // The call also fills a name buffer, which nothing here reads; only the id is kept.
        ASSERT_EQ(path_frompathname(root_.c_str(), &id_, name), 0);
    }
    void TearDown() override { fs::remove_all(root_); }

    std::string contents(const char *name) { return ruvtest::read_file(root_ / name); }

    fs::path root_;
    short id_ = 0;
};

TEST_F(ToolFiles, WritesAcrossBuffersAndReadsThemBack)
{
    std::string data;
    // Since 7 is odd, the values run through all 256 bytes before repeating. Zero bytes, line ends
    // and bytes above 127 are therefore in the data, and a text conversion or a stop at a zero
    // byte would show.
    for (int i = 0; i < 1300; i++) data += (char)(i * 7);
    toolfile *w = toolfile_new("data.bin", id_, FILETYPE_MESSAGES);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(toolfile_putc(w, data[0]), 0);
    // The block write starts with one byte already written by toolfile_putc, so mixing the two
    // calls must keep the order: 1 + 1299 = 1300.
    EXPECT_EQ(toolfile_fwrite(w, data.data() + 1, (long)data.size() - 1), (long)data.size() - 1);
    EXPECT_EQ(toolfile_length(w), 1300) << "pending bytes count";
    // Seeking back while writing must not lose or cut what follows: only the byte at index 2
    // changes, and the other 1299 are compared below.
    ASSERT_EQ(toolfile_seek(w, 2), 0);
    toolfile_putc(w, 'Z');
    EXPECT_EQ(toolfile_error(w), 0);
    object_free(w);  // flushes and closes
    data[2] = 'Z';
    EXPECT_EQ(contents("data.bin"), data);

    toolfile *r = toolfile_new("data.bin", id_, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(toolfile_length(r), 1300);
    std::string back;
    // The loop ends at the first negative result, so the byte 255 must come back as 255 and not as
    // -1. It first occurs at index 73, since 73 * 7 = 511 = 256 + 255.
    for (long c; (c = toolfile_getc(r)) >= 0;) back += (char)c;
    EXPECT_EQ(back, data);
    EXPECT_EQ(toolfile_getc(r), -1) << "the end stays the end";
    ASSERT_EQ(toolfile_seek(r, 600), 0);
    char chunk[800];
    // From position 600 only 1300 - 600 = 700 bytes are left. A request for 800 gives the short
    // count and is no error.
    EXPECT_EQ(toolfile_fread(r, chunk, sizeof chunk), 700);
    EXPECT_EQ(std::string(chunk, 700), data.substr(600));
    object_free(r);

    // Opening for reading a file that does not exist gives null and leaves the reason in
    // g_ruv_file_error; without a folder, opening for writing gives null too.
    EXPECT_EQ(toolfile_new("missing.bin", id_, 0), nullptr);
    EXPECT_NE(g_ruv_file_error, 0);
    EXPECT_EQ(toolfile_new("x.bin", PATH_NONE, FILETYPE_TEXT), nullptr);
}

TEST_F(ToolFiles, BurpedAndHandleFilesReadFromMemory)
{
    // The temporary stream is destroyed at the end of the statement, so the six bytes are in the
    // file before it is opened below.
    std::ofstream(root_ / "small.bin", std::ios::binary) << "abcdef";
    toolfile *r = toolfile_new("small.bin", id_, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(toolfile_getc(r), 'a');
    ASSERT_EQ(toolfile_burp(r), 0);
    fs::remove(root_ / "small.bin");
    EXPECT_EQ(toolfile_getc(r), 'b') << "reading goes on where it was, from memory";
    EXPECT_EQ(toolfile_length(r), 6);
    toolfile_seek(r, 5);
    EXPECT_EQ(toolfile_getc(r), 'f');
    // Dropping the data leaves the object alive but empty: reads are at the end, writes fail, and
    // it still has to be freed.
    toolfile_freedata(r);
    EXPECT_EQ(toolfile_getc(r), -1);
    EXPECT_EQ(toolfile_putc(r, 'x'), -1) << "nothing to write to";
    object_free(r);

    ruv_handle h = sysmem_newhandle(4);
    memcpy(*h, "wxyz", 4);
    // The length passed is smaller than the handle, 3 of 4 bytes, so the 'z' must not be read back
    // although the buffer below has room for it.
    toolfile *m = toolfile_fromhandle(h, 3);
    ASSERT_NE(m, nullptr);
    sysmem_freehandle(h);  // the tool file keeps its own bytes
    char out[8];
    EXPECT_EQ(toolfile_fread(m, out, sizeof out), 3);
    EXPECT_EQ(std::string(out, 3), "wxy");

    struct Version {
        long v, result;
    };
    // Versions 2 and 3 are accepted with 0, the neighbours 1 and 4 and the negative one give 1.
    // The version is remembered either way, as toolfile_getversion shows after a refused one.
    for (Version c : {Version{2, 0}, Version{3, 0}, Version{1, 1}, Version{4, 1}, Version{-1, 1}}) {
        EXPECT_EQ(toolfile_check(m, c.v), c.result) << c.v;
        EXPECT_EQ(toolfile_getversion(m), c.v);
    }
    object_free(m);
}

// A collector that records what it is told, as the dependency list does.
struct Collector {
    object ob;
};
// One text for each message, in order of arrival.
std::vector<std::string> g_told;

// Turns a message into its selector followed by its integer and symbol arguments, so that addfile
// with 1, "a.ruvpat" and -3 becomes "addfile 1 a.ruvpat -3". Atoms of other types add nothing to
// the text.
void *collector_any(Collector *, symbol *s, long argc, atom *argv)
{
    std::string text = s->name;
    for (long i = 0; i < argc; i++) {
        if (argv[i].type == atomtype_long) text += " " + std::to_string((long)argv[i].value.v_long);
        if (argv[i].type == atomtype_sym) text += std::string(" ") + argv[i].value.v_sym->name;
    }
    g_told.push_back(text);
    return nullptr;
}

TEST(FileUsage, ReportsReachTheCollector)
{
    // The class is made once in a process, so running the test again uses the same one instead of
    // registering the name twice.
    static ruvclass *c = nullptr;
    if (!c) {
        c = class_new("pathtest_collector", nullptr, nullptr, sizeof(Collector), nullptr, 0);
        // The same method serves all the selectors; it can tell them apart because a gimme method
        // receives the selector as its symbol argument.
        for (const char *sel : {"addfile", "addfilename", "addfiletype", "addpathname", "copyfolder",
                                "makefolder", "addpackage"})
            class_addmethod(c, reinterpret_cast<method>(collector_any), sel, atomtype_gimme, 0);
        class_register(gensym("nobox"), c);
    }
    object *x = (object *)object_alloc(c);
    g_told.clear();
    fileusage_addfile(x, 1, "a.ruvpat", -3);
    fileusage_addfilename(x, 0, "b.txt");
    fileusage_addfiletype(x, 0, 7);
    fileusage_addpathname(x, 2, "/tmp/c.wav");
    fileusage_copyfolder(x, -4, "media");
    fileusage_makefolder(x, "made");
    fileusage_addpackage(x, "pkg", nullptr);
    // A report without an object is dropped without a message, so "ignored" is missing from the
    // expected list.
    fileusage_addfile(nullptr, 1, "ignored", 0);
    const std::vector<std::string> expected = {
        "addfile 1 a.ruvpat -3", "addfilename 0 b.txt", "addfiletype 0 7", "addpathname 2 /tmp/c.wav",
        "copyfolder -4 media",   "makefolder made",     "addpackage pkg"};
    EXPECT_EQ(g_told, expected);
    object_free(x);
}

int g_gets = 0;
std::vector<std::string> g_sent;
// Stands for a running other process: a non-null address lets the client ask for its remote
// object.
const char *url_here()
{
    return "local:ruv-test";
}
// A null address stands for there being no other process to talk to.
const char *url_none()
{
    return nullptr;
}
// Counts and records each request. The pointer returned is made up and must not be dereferenced;
// send_remote only compares it.
void *get_remote(const char *address, symbol *name)
{
    g_gets++;
    g_sent.push_back(std::string("get ") + address + " " + name->name);
    return (void *)0x1234;
}
// Records the message with its path and number. A remote other than the one get_remote gave adds "
// ?" and an argument count other than 2 adds " !", so the one comparison of g_sent also checks
// both of these.
long send_remote(void *remote, symbol *message, long argc, atom *argv, atom *)
{
    g_sent.push_back(std::string(message->name) + " " + argv[0].value.v_sym->name + " " +
                     std::to_string((long)argv[1].value.v_long) + (remote == (void *)0x1234 ? "" : " ?") +
                     (argc == 2 ? "" : " !"));
    return 0;
}

// The remote-call layer registers its transport once per process: the test puts back
// whatever transport it found, so that later tests still reach the other process.
TEST(RemotePathSync, TheRemoteObjectIsGotOnceAndReused)
{
    pathsync_transport found{};
    const bool had = remoteruvpathsync_gettransport(&found) != 0;
    // A null transport unregisters the current one; gettransport then returns 0 and the structure
    // passed to it stays empty.
    remoteruvpathsync_settransport(nullptr);
    pathsync_transport seen{};
    EXPECT_EQ(remoteruvpathsync_gettransport(&seen), 0);
    EXPECT_EQ(seen.get, nullptr);
    EXPECT_NE(remoteruvpathsync_notify(gensym("pathchanged"), "/a", 1), 0) << "no transport yet";
    pathsync_transport none{url_none, get_remote, send_remote};
    remoteruvpathsync_settransport(&none);
    EXPECT_EQ(remoteruvpathsync_getremoteobject(), nullptr) << "no other process";
    pathsync_transport t{url_here, get_remote, send_remote};
    remoteruvpathsync_settransport(&t);
    // Counting starts only after the transport with an address is in place, so nothing asked for
    // in the steps before it can count.
    g_gets = 0;
    g_sent.clear();
    EXPECT_EQ(remoteruvpathsync_notify(gensym("pathchanged"), "/a/b", 3), 0);
    EXPECT_EQ(remoteruvpathsync_notify(gensym("pathremoved"), "/c", 0), 0);
    // Two notifications share one get: the first fetches the remote object and the second uses the
    // one kept.
    EXPECT_EQ(g_gets, 1);
    EXPECT_EQ(g_sent, (std::vector<std::string>{"get local:ruv-test ruvpathsync", "pathchanged /a/b 3",
                                                "pathremoved /c 0"}));
    ASSERT_EQ(remoteruvpathsync_gettransport(&seen), 1);
    EXPECT_EQ(seen.get, &get_remote);
    EXPECT_EQ(seen.method_typed, &send_remote);
    remoteruvpathsync_settransport(had ? &found : nullptr);
}

}  // namespace
