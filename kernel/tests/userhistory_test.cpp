// Tests of the user history: recency order and stamps, searching, the file written
// at saving (no "othertext" when there is none), and, in runs of this program started
// with a history file in place, the stamps given on restoring and a file that does
// not parse kept aside.
#include "ruv/userhistory.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "console_capture.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

// The program plays two roles, told apart by this environment variable. In a plain run the adding
// test and the restarting test do their work and the child test skips; with the variable set, the
// roles swap. The restarting test writes a history file, has run_child start the program again
// with a mode in the variable, and judges that run by its printed text. A separate process is
// needed because the child must meet the file with no history of its own yet.
constexpr const char *kChildMarker = "RUV_USERHISTORY_CHILD";

// Puts the search result on one line as text:stamp pairs, such as "A:3 B:2", so one comparison
// covers order, stamps and filter. The block from the search belongs to the caller and is released
// here.
std::string listing(symbol *cls, const char *substring)
{
    long count = 0;
    t_historyentry *entries = nullptr;
    userhistory_search(cls, substring, &count, &entries);
    std::string out;
    for (long i = 0; i < count; ++i)
        out += std::string(i ? " " : "") + entries[i].text->name + ":" + std::to_string(entries[i].date);
    if (entries) sysmem_freeptr(entries);
    return out;
}

TEST(UserHistory, RecentFirstWithRisingStampsAndSaved)
{
    if (getenv(kChildMarker)) GTEST_SKIP();
    symbol *cls = gensym("userhistory_test_class");
    userhistory_add(cls, gensym("A"), gensym("object"), gensym(""));
    userhistory_add(cls, gensym("B"), gensym("object"), gensym("note"));
    userhistory_add(cls, gensym("A"), gensym("object"), gensym(""));
    // Three adds use the stamps 1, 2 and 3. The second A renews the existing entry instead of
    // adding another, so stamp 1 is gone.
    EXPECT_EQ(listing(cls, ""), "A:3 B:2");
    EXPECT_EQ(listing(cls, "B"), "B:2");
    EXPECT_EQ(listing(cls, "Z"), "");
    EXPECT_EQ(listing(gensym("userhistory_never_used"), ""), "");

    // The copies come as one block of records, headers included.
    long count = 0;
    t_historyentry *entries = nullptr;
    userhistory_search(cls, "", &count, &entries);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(entries[1].othertext, gensym("note"));
    // Equal pointers also prove the record stride: a wrong offset for the second record would read
    // something else here.
    EXPECT_EQ(entries[0].ob.mlist, entries[1].ob.mlist);
    sysmem_freeptr(entries);

    userhistory_save();
    const std::string file = ruvtest::read_file(ruvtest::settings_folder() / USERHISTORY_FILENAME);
    const size_t a = file.find("\"text\" : \"A\""), b = file.find("\"text\" : \"B\"");
    ASSERT_NE(a, std::string::npos) << file;
    ASSERT_NE(b, std::string::npos) << file;
    EXPECT_LT(a, b) << "most recent first";
    // First and last position also agree when the word is absent, so the next check is needed to
    // rule that out.
    EXPECT_EQ(file.find("othertext"), file.rfind("othertext")) << "only B has one: " << file;
    EXPECT_NE(file.find("\"othertext\" : \"note\""), std::string::npos) << file;
}

TEST(UserHistory, RestoredChild)
{
    if (!getenv(kChildMarker)) GTEST_SKIP() << "run by RestartingGivesStampsInFileOrder";
    const std::string mode = getenv(kChildMarker);
    symbol *cls = gensym("newobj");
    if (mode == "restore") {
        // The file's dates 90 and 7 are dropped. Stamps count up from the end of the list, so the
        // last entry gets 1 and the first gets 2, and the next add continues with 3.
        EXPECT_EQ(listing(cls, ""), "first:2 second:1");
        userhistory_add(cls, gensym("third"), gensym("object"), nullptr);
        EXPECT_EQ(listing(cls, ""), "third:3 first:2 second:1");
        EXPECT_EQ(listing(gensym("empty"), ""), "");
    } else {
        // The capture must stand before the listing, because the one expected message is posted
        // during that call.
        ConsoleCapture cap;
        EXPECT_EQ(listing(cls, ""), "");
        EXPECT_EQ(cap.texts().size(), 1u);
        EXPECT_TRUE(fs::exists(ruvtest::settings_folder() / (std::string(USERHISTORY_FILENAME) + ".broken")));
    }
}

std::string run_child(const fs::path &root, const char *mode)
{
    // The parent's process id is written into the path, as /proc/self inside the command would
    // mean the shell.
    const std::string command = "HOME=" + root.string() + " RUV_TEST_HOME=" + root.string() + " " +
                                kChildMarker + "=" + mode + " /proc/" + std::to_string(getpid()) +
                                "/exe --gtest_filter=UserHistory.RestoredChild 2>&1";
    FILE *out = popen(command.c_str(), "r");
    if (!out) return "no child";
    std::string text;
    char chunk[4096];
    while (size_t n = fread(chunk, 1, sizeof chunk, out)) text.append(chunk, n);
    const int status = pclose(out);
    // The exit code has a meaning only after a normal exit, so a child ended by a signal is caught
    // by the first half of the test.
    if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0)) text += "\n(the child failed)";
    return text;
}

TEST(UserHistory, RestartingGivesStampsInFileOrderAndABrokenFileIsKeptAside)
{
    if (getenv(kChildMarker)) GTEST_SKIP();
    const fs::path root = ruvtest::scratch_folder("ruv-userhistory");
    const fs::path file = root / "home/.config/Ruv" / USERHISTORY_FILENAME;
    ruvtest::write_file(
        file,
        "{\"newobj\" : [ {\"kind\" : \"object\", \"date\" : 90, \"text\" : \"first\"}, "
        "{\"kind\" : \"object\", \"date\" : 7, \"text\" : \"second\"} ], \"empty\" : [ ] }\n");
    std::string out = run_child(root, "restore");
    // A skipped test also exits with 0 but is not counted as passed, so this line proves that the
    // child's checks really ran.
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;

    ruvtest::write_file(file, "{\"newobj\" : [ {\"kind\" : ");
    out = run_child(root, "broken");
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
    fs::remove_all(root);
}

}  // namespace
