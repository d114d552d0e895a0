// The main of every test program: makes sure the tests run with a private HOME, starts
// the kernel once, runs the tests GoogleTest selects and shuts the kernel down; or runs
// a peer that a test asked for, with a kernel folder of its own.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "gui_display.h"
#include "peer_process.h"
#include "ruv/path.h"
#include "ruv/startup.h"
#include "test_files.h"

namespace {

// Under ctest the launcher (ruv-test-env) has given this process a fresh HOME and set
// RUV_TEST_HOME to it. Run by hand, the program makes a temporary one itself and removes
// it at the end, so that no test ever reads or writes the user's settings.
class PrivateHome {
public:
    PrivateHome()
    {
        const char *given = getenv("RUV_TEST_HOME");
        const char *home = getenv("HOME");
        if (given && home && std::string(given) == home) {
            ok_ = true;
            return;
        }
        std::error_code ec;
        std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
        if (ec) tmp = "/tmp";
        std::string pattern = (tmp / "ruv-test-home-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::perror("cannot make a private HOME for the tests");
            return;
        }
        path_ = pattern;
        setenv("HOME", path_.c_str(), 1);
        setenv("RUV_TEST_HOME", path_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (path_ + "/.config").c_str(), 1);
        setenv("XDG_DATA_HOME", (path_ + "/.local/share").c_str(), 1);
        setenv("XDG_STATE_HOME", (path_ + "/.local/state").c_str(), 1);
        setenv("XDG_CACHE_HOME", (path_ + "/.cache").c_str(), 1);
        unsetenv("XDG_RUNTIME_DIR");
        ok_ = true;
    }

    ~PrivateHome()
    {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }

    PrivateHome(const PrivateHome &) = delete;
    PrivateHome &operator=(const PrivateHome &) = delete;

    bool ok() const { return ok_; }

private:
    std::string path_;
    bool ok_ = false;
};

// A peer process is started by a test with the same private HOME. Its kernel gets a
// root of its own inside it, removed as the peer ends: the settings a kernel writes as
// it shuts down would otherwise become those of every later test of the first process.
class PeerRoot {
public:
    explicit PeerRoot(const char *home)
    {
        std::string pattern = std::string(home) + "/peer-XXXXXX";
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~PeerRoot()
    {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    PeerRoot(const PeerRoot &) = delete;
    PeerRoot &operator=(const PeerRoot &) = delete;

    const std::string &path() const { return path_; }

private:
    std::string path_;
};

// The tests of one program share the kernel's settings folder: what a test, or a program
// it runs on the same root, writes there would become the settings of every later test
// (the order of which is shuffled at will). Each test leaves the folder as it found it.
class SettingsKeptPerTest : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo &) override
    {
        char folder[MAX_PATH_CHARS];
        if (path_standardfolder(PATH_FOLDER_PREFERENCES, folder) == 0)
            kept_ = std::make_unique<ruvtest::FolderKept>(folder);
    }
    // With RUV_TEST_SETTINGS_REPORT set, each name put back is listed on standard error.
    void OnTestEnd(const ::testing::TestInfo &info) override
    {
        if (!kept_) return;
        const std::vector<std::string> changed = kept_->restore();
        kept_.reset();
        if (!getenv("RUV_TEST_SETTINGS_REPORT")) return;
        for (const std::string &name : changed)
            std::fprintf(stderr, "settings put back after %s.%s: %s\n", info.test_suite_name(), info.name(),
                         name.c_str());
    }

private:
    std::unique_ptr<ruvtest::FolderKept> kept_;
};

// Under the launcher, the steps before the first test join its log of the start, so
// that a program that never reaches its tests shows which step it is stuck in.
void note(const char *step)
{
    const char *home = getenv("RUV_TEST_HOME");
    if (!home) return;
    const std::string log = std::string(home) + "/.run/launcher.log";
    if (FILE *f = std::fopen(log.c_str(), "a")) {
        timespec now{};
        timespec_get(&now, TIME_UTC);
        tm local{};
        localtime_r(&now.tv_sec, &local);
        std::fprintf(f, "%02d:%02d:%02d.%09ld %s\n", local.tm_hour, local.tm_min, local.tm_sec, now.tv_nsec,
                     step);
        std::fclose(f);
    }
}

// Every folder of the kernel (settings, documents, temporary files ...) lives inside
// `root`, which lies inside the private HOME.
void start_kernel(const char *root)
{
    note("the test program starts its kernel");
    path_setruvroot(root);
    ruv_early_startup();
    note("the test program opens the display, if it has one");
    ruvtest::prepare_display();
    note("the test program runs its tests");
}

int run_peer(int argc, char **argv)
{
    PeerRoot root(getenv("RUV_TEST_HOME"));
    if (root.path().empty()) return 1;
    start_kernel(root.path().c_str());
    int status = 0;
    ruvtest::run_peer_if_asked(argc, argv, &status);
    ruv_shutdown();
    return status;
}

}  // namespace

int main(int argc, char **argv)
{
    PrivateHome home;
    if (!home.ok()) return 1;
    // Run as the other side of a test between two processes.
    if (ruvtest::asked_to_run_peer(argc, argv)) return run_peer(argc, argv);
    start_kernel(getenv("RUV_TEST_HOME"));
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new SettingsKeptPerTest);
    int result = RUN_ALL_TESTS();
    ruv_shutdown();
    return result;
}
