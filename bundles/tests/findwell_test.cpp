// The workspace object against stand-in programs on PATH: an "xdg-open" and a named
// application that record the arguments they were started with, no session bus (so a
// reveal opens the folder), and the console lines of programs that are missing.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "console_capture.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "test_files.h"

extern char **environ;

namespace fs = std::filesystem;

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

// Loads the bundle once per process; later tests find the workspace class already there.
void load_findwell()
{
    static bool done = [] {
        char name[MAX_FILENAME_CHARS];
        short bundles = 0;
        if (path_frompathname(RUV_BUNDLES_DIR, &bundles, name) == 0)
            external_load("findwell.rvq", bundles, nullptr);
        return true;
    }();
    (void)done;
}

// Puts an environment variable back as the test found it.
struct EnvKeeper {
    // The members are initialised in this order, and old depends on had: getenv is read into the
    // string only when the variable exists, because a std::string cannot be built from null.
    std::string name;
    bool had;
    std::string old;
    explicit EnvKeeper(const char *n) : name(n), had(getenv(n) != nullptr), old(had ? getenv(n) : "") {}
    ~EnvKeeper()
    {
        // A variable that was unset is removed again rather than set to "", as programs can tell
        // the two apart.
        if (had)
            setenv(name.c_str(), old.c_str(), 1);
        else
            unsetenv(name.c_str());
    }
};

class Findwell : public ::testing::Test {
protected:
    void SetUp() override
    {
        load_findwell();
        root_ = ruvtest::scratch_folder("findwell");
        ASSERT_FALSE(root_.empty());
        bin_ = root_ / "bin";
        // The space in the name shows whether a path is passed whole or split into two arguments.
        docs_ = root_ / "my docs";
        fs::create_directories(bin_);
        fs::create_directories(docs_);
        ruvtest::write_file(docs_ / "song.txt", "la\n");
        // No session bus: the file manager cannot be asked.
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (root_ / "nobus").string()).c_str(), 1);
        // D-Bus client libraries can fall back to a bus socket in this folder, so the address
        // alone is not enough to keep the user's session bus out.
        unsetenv("XDG_RUNTIME_DIR");
        setenv("PATH", (bin_.string() + ":/usr/bin:/bin").c_str(), 1);
        ws_ = static_cast<object *>(object_new(S("nobox"), S("workspace")));
        ASSERT_NE(ws_, nullptr);
        char leaf[MAX_FILENAME_CHARS];
        // Splits the path into the folder's id, which the workspace messages take, and the bare
        // file name.
        ASSERT_EQ(path_frompathname((docs_ / "song.txt").c_str(), &folder_, leaf), 0);
        ASSERT_STREQ(leaf, "song.txt");
    }
    void TearDown() override
    {
        if (ws_) object_free(ws_);
        std::error_code ignored;
        if (!root_.empty()) fs::remove_all(root_, ignored);
    }
    // A program that writes its arguments, one a line, into <name>.args once it has them.
    void stand_in(const std::string &name)
    {
        const fs::path script = bin_ / name;
        const fs::path out = root_ / (name + ".args");
        // The arguments are written to a .tmp file that is then renamed, so the .args file appears
        // complete and a reader never sees half of it. The paths are put in single quotes and so
        // must not contain one.
        ruvtest::write_file(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                                        out.string() + ".tmp'\nmv '" + out.string() + ".tmp' '" +
                                        out.string() + "'\n");
        chmod(script.c_str(), 0755);
    }
    // What the stand-in recorded; "" when it was not started within a generous bound.
    std::string recorded(const std::string &name, int seconds = 20)
    {
        const fs::path out = root_ / (name + ".args");
        // Programs start in the background, so the file is polled every 10 ms: 20 seconds give 20
        // * 100 = 2000 rounds.
        for (int k = 0; k < seconds * 100 && !fs::exists(out); ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return ruvtest::read_file(out);
    }
    bool started(const std::string &name) { return fs::exists(root_ / (name + ".args")); }
    // The folder id is a short, but object_method passes pointer-sized words, so the id is widened
    // to one first.
    void *path_word() const { return reinterpret_cast<void *>(static_cast<intptr_t>(folder_)); }

    // As members, the keepers are built before SetUp changes the variables and destroyed after
    // TearDown, so they hold and restore the values from outside the test.
    EnvKeeper keep_path_{"PATH"}, keep_bus_{"DBUS_SESSION_BUS_ADDRESS"}, keep_run_{"XDG_RUNTIME_DIR"};
    fs::path root_, bin_, docs_;
    object *ws_ = nullptr;
    short folder_ = 0;
};

}  // namespace

TEST_F(Findwell, OpeningHandsTheAbsolutePathAsTheOneArgument)
{
    stand_in("xdg-open");
    stand_in("myeditor");
    const std::string file = (docs_ / "song.txt").string() + "\n";
    struct Case {
        const char *what;
        const char *selector;
        const char *program;  // the one that must have been started
        void *app;
    };
    const std::string editor_path = (bin_ / "myeditor").string();
    // The application is a symbol for open but a plain C string for openfilewithapp, which is why
    // app is an untyped pointer.
    const Case cases[] = {
        {"open with no application", "open", "xdg-open", nullptr},
        {"open with the empty symbol", "open", "xdg-open", S("")},
        {"open with an application on PATH", "open", "myeditor", S("myeditor")},
        {"open with an application's path", "open", "myeditor", S(editor_path.c_str())},
        {"openfilewithapp", "openfilewithapp", "myeditor", const_cast<char *>("myeditor")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        object_method(ws_, S(c.selector), path_word(), const_cast<char *>("song.txt"), c.app);
        EXPECT_EQ(recorded(c.program), file);
        std::error_code ignored;
        // Several cases start the same program. Without removing the record, the next case would
        // read the old one and pass without a start.
        fs::remove(root_ / (std::string(c.program) + ".args"), ignored);
    }
}

TEST_F(Findwell, RevealWithoutAFileManagerOpensTheFolderAndAPathIdOfZeroRevealsNothing)
{
    stand_in("xdg-open");
    ConsoleCapture cap;
    object_method(ws_, S("revealinfinder"), reinterpret_cast<void *>(0), const_cast<char *>("song.txt"));
    object_method(ws_, S("revealinfinder"), path_word(), const_cast<char *>("song.txt"));
    // The folder is handed over, not the file in it.
    EXPECT_EQ(recorded("xdg-open"), docs_.string() + "\n");
    EXPECT_TRUE(cap.texts().empty());
}

// A session bus of the test's own where no file manager has its name: the bus answers
// at once, and the folder is opened instead.
TEST_F(Findwell, RevealOnABusWithoutAFileManagerOpensTheFolder)
{
    if (access("/usr/bin/dbus-daemon", X_OK) != 0) GTEST_SKIP() << "no dbus-daemon";
    stand_in("xdg-open");
    const fs::path socket = root_ / "bus";
    const std::string address = "--address=unix:path=" + socket.string();
    // With --nofork the daemon stays the spawned process itself, so the pid can be used to stop it
    // and wait for it.
    std::vector<std::string> words = {"/usr/bin/dbus-daemon", "--session", "--nofork", address};
    std::vector<char *> argv;
    // The pointers lead into the strings of words, which must stay unchanged until the spawn;
    // posix_spawn needs the null at the end.
    for (std::string &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t daemon = 0;
    ASSERT_EQ(posix_spawn(&daemon, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    // The daemon makes its socket some time after it starts. The wait lasts about 10 seconds at
    // most, and the bus must be there before the reveal asks it.
    for (int k = 0; k < 1000 && !fs::exists(socket); ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socket.string()).c_str(), 1);
    object_method(ws_, S("revealinfinder"), path_word(), const_cast<char *>("song.txt"));
    EXPECT_EQ(recorded("xdg-open"), docs_.string() + "\n");
    kill(daemon, SIGTERM);
    int status = 0;
    // Collects the ended daemon so that it does not stay behind as a zombie of the test process.
    waitpid(daemon, &status, 0);
}

TEST_F(Findwell, AMissingProgramPostsOneLineNamingIt)
{
    ConsoleCapture cap;
    // PATH holds only the empty stand-in folder: neither program is found.
    setenv("PATH", bin_.c_str(), 1);
    object_method(ws_, S("open"), path_word(), const_cast<char *>("song.txt"), S("nosucheditor"));
    object_method(ws_, S("open"), path_word(), const_cast<char *>("song.txt"), nullptr);
    object_method(ws_, S("ezscript"));
    // The lines are read straight after the calls, without waiting, so a failed start must be
    // posted by the time the message returns. A null application falls back to xdg-open, which is
    // then the name in the second line.
    EXPECT_EQ(cap.texts(), (std::vector<std::string>{"cannot start nosucheditor: No such file or directory",
                                                     "cannot start xdg-open: No such file or directory",
                                                     "sorry, not implemented yet"}));
}
