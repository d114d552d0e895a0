// Tests of text preferences (message files whose lines go to the objects bound to
// their first symbol) and of the simple preferences dictionary and its file.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/tests/support/console_capture.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/prefs.h"
#include "ruv/qelem.h"
#include "ruv/symbol.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

using ruvtest::read_file;
using ruvtest::settings_folder;

// A receiver that records every message it is sent, as text.
struct Receiver {
    // The object header is the first member, so the pointer object_new returns can be used both as
    // a Receiver and as the object * that SetUp stores.
    object ob;
};
// Set by the first SetUp and kept for the later tests; receiver_new allocates from it, so it must
// be set before object_new runs.
ruvclass *g_receiver_class = nullptr;
std::vector<std::string> g_received;

// Takes the selector and its raw arguments and builds one line that keeps the types apart: symbols
// are quoted, longs are bare and floats get an "f" with six decimals, so color, 3, "two words"
// gives "color 3 'two words'" and 0.5 gives "f0.500000".
void receiver_anything(Receiver *, symbol *s, long argc, atom *argv)
{
    std::string line = s->name;
    for (long i = 0; i < argc; ++i) {
        line += ' ';
        if (argv[i].type == atomtype_sym)
            line += std::string("'") + argv[i].value.v_sym->name + "'";
        else if (argv[i].type == atomtype_long)
            line += std::to_string(argv[i].value.v_long);
        else if (argv[i].type == atomtype_float)
            line += "f" + std::to_string(argv[i].value.v_float);
    }
    g_received.push_back(line);
}

void *receiver_new()
{
    return object_alloc(g_receiver_class);
}

// Gives each test a fresh receiver bound to prefstest_target and an empty g_received. Files a test
// writes need names starting with prefstest_, or TearDown leaves them behind.
class TextPreferences : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The class outlives the fixture, so it is registered once per process and not once per
        // test.
        if (!g_receiver_class) {
            g_receiver_class = class_new("prefstest_receiver", reinterpret_cast<method>(receiver_new),
                                         nullptr, sizeof(Receiver), nullptr, 0);
            class_addmethod(g_receiver_class, reinterpret_cast<method>(receiver_anything), "anything",
                            atomtype_gimme, 0);
            class_register(gensym("nobox"), g_receiver_class);
        }
        receiver_ = static_cast<object *>(object_new(gensym("nobox"), gensym("prefstest_receiver")));
        ASSERT_NE(receiver_, nullptr);
        gensym("prefstest_target")->thing = receiver_;
        g_received.clear();
    }
    void TearDown() override
    {
        // Unbound before the free, so the symbol never points at a freed object.
        gensym("prefstest_target")->thing = nullptr;
        object_free(receiver_);
        // The files the tests wrote, so that the settings folder is as the test found it.
        std::error_code ec;
        // With an error code a missing folder gives an empty loop instead of an exception; rfind
        // from position 0 matches only names that begin with the prefix.
        for (const auto &e : fs::directory_iterator(settings_folder(), ec))
            if (e.path().filename().string().rfind("prefstest_", 0) == 0) fs::remove(e.path(), ec);
    }
    object *receiver_ = nullptr;
};

TEST_F(TextPreferences, WrittenMessagesReachTheObjectBoundToTheirFirstSymbol)
{
    textpreferences *buf = textpreferences_open();
    ASSERT_NE(buf, nullptr);
    // Each format letter matches one argument: s a symbol, l a long (hence 3L), f a float. The
    // first symbol is the destination.
    ASSERT_EQ(textpreferences_addraw(buf, "ssls", gensym("prefstest_target"), gensym("color"), 3L,
                                     gensym("two words")),
              0);
    ASSERT_EQ(textpreferences_addraw(buf, "ssf", gensym("prefstest_target"), gensym("level"), 0.5), 0);
    // Nobody is bound to this one: skipped quietly.
    ASSERT_EQ(textpreferences_addraw(buf, "ss", gensym("prefstest_nobody_here"), gensym("hello")), 0);
    // A semicolon also ends each message in the file, so this symbol must come back as one
    // selector and not split the message in two.
    ASSERT_EQ(textpreferences_addraw(buf, "ss", gensym("prefstest_target"), gensym("semi;colon")), 0);
    ASSERT_EQ(textpreferences_close(buf, "prefstest_text.txt", 0), 0);

    ConsoleCapture cap;
    ASSERT_EQ(textpreferences_read("prefstest_text.txt", 0, 0), 0);
    EXPECT_EQ(g_received, (std::vector<std::string>{"color 3 'two words'", "level f0.500000", "semi;colon"}));
    EXPECT_TRUE(cap.texts().empty());
}

TEST_F(TextPreferences, AddWritesMessagesToTheApplicationObject)
{
    textpreferences *buf = textpreferences_open();
    // No destination is passed here; the expected text shows "ruv" put in front of the message.
    textpreferences_add(buf, "sl", gensym("prefstest_setting"), 7L);
    ASSERT_EQ(textpreferences_close(buf, "prefstest_ruv.txt", 0), 0);
    EXPECT_EQ(read_file(settings_folder() / "prefstest_ruv.txt"), "ruv prefstest_setting 7;\n");
}

TEST_F(TextPreferences, AMissingFileAnswersNonZeroAndDeliversNothing)
{
    EXPECT_NE(textpreferences_read("prefstest_no_such_file.txt", 0, 0), 0);
    EXPECT_TRUE(g_received.empty());
}

TEST_F(TextPreferences, ClosingReplacesTheOldFileWhole)
{
    // Two rounds on one name: had the second close appended, the file would hold both "value 1"
    // and "value 2".
    for (long v : {1L, 2L}) {
        textpreferences *buf = textpreferences_open();
        textpreferences_addraw(buf, "ssl", gensym("prefstest_target"), gensym("value"), v);
        ASSERT_EQ(textpreferences_close(buf, "prefstest_replace.txt", 0), 0);
    }
    EXPECT_EQ(read_file(settings_folder() / "prefstest_replace.txt"), "prefstest_target value 2;\n");
    for (const auto &e : fs::directory_iterator(settings_folder())) {
        const std::string name = e.path().filename().string();
        // Passes for the file itself and for unrelated names; a name such as
        // prefstest_replace.txt.tmp would fail.
        EXPECT_TRUE(name == "prefstest_replace.txt" ||
                    name.find("prefstest_replace.txt") == std::string::npos)
            << name << ": no temporary file is left beside it";
    }
    textpreferences_read("prefstest_replace.txt", 0, 0);
    EXPECT_EQ(g_received, std::vector<std::string>{"value 2"});
}

TEST(SimplePreferences, ChangesAreWrittenSoonAndReadByTheNextRun)
{
    dictionary *d = simpleprefs_dictionary();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(simpleprefs_dictionary(), d);
    dictionary_appendlong(d, gensym("prefstest_visualizer_index"), 3);
    // Written by the main thread's queue, not at once.
    sched_dequeue();
    // A separate dictionary loaded from disk, so finding 3 in it proves the write and not just the
    // value in memory. The test frees it, unlike the shared d.
    dictionary *read = nullptr;
    short path = 0;
    char name[MAX_FILENAME_CHARS];
    ASSERT_EQ(path_frompathname(settings_folder().c_str(), &path, name), 0);
    ASSERT_EQ(dictionary_read(SIMPLEPREFS_FILENAME, path, &read), 0);
    atom_long v = 0;
    EXPECT_EQ(dictionary_getlong(read, gensym("prefstest_visualizer_index"), &v), 0);
    EXPECT_EQ(v, 3);
    object_free(read);

    // Stands in for a restart. The dictionary is fetched again because the old pointer belongs to
    // the ended run, and v is reset so that 3 cannot be left over from the read above.
    simpleprefs_shutdown();
    simpleprefs_init();
    d = simpleprefs_dictionary();
    v = 0;
    EXPECT_EQ(dictionary_getlong(d, gensym("prefstest_visualizer_index"), &v), 0);
    EXPECT_EQ(v, 3);
}

TEST(SimplePreferences, ABrokenFileIsKeptAsideAndAnEmptyDictionaryUsed)
{
    simpleprefs_shutdown();
    fs::create_directories(settings_folder());
    // Clears a copy from an earlier run, so the last check can only see the one made here.
    fs::remove(settings_folder() / (std::string(SIMPLEPREFS_FILENAME) + ".broken"));
    // JSON cut off after a key. The temporary stream closes at the end of this statement, so the
    // text is on disk before simpleprefs_init reads it.
    std::ofstream(settings_folder() / SIMPLEPREFS_FILENAME) << "{\"a\": ";
    {
        ConsoleCapture cap;
        simpleprefs_init();
        EXPECT_EQ(cap.texts(),
                  std::vector<std::string>{"simpleprefs: ruvsimplepreferences.json could not be read: "
                                           "kept as ruvsimplepreferences.json.broken, defaults used"});
    }
    EXPECT_EQ(dictionary_getentrycount(simpleprefs_dictionary()), 0);
    EXPECT_EQ(read_file(settings_folder() / (std::string(SIMPLEPREFS_FILENAME) + ".broken")), "{\"a\": ");
}

}  // namespace
