// The main of every test program: makes sure the tests run with a private HOME, starts
// the kernel once, runs the tests GoogleTest selects and shuts the kernel down.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "gui_display.h"
#include "peer_process.h"
#include "ruv/path.h"
#include "ruv/startup.h"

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

}  // namespace

int main(int argc, char **argv)
{
    PrivateHome home;
    if (!home.ok()) return 1;
    // Every folder of the kernel (settings, documents, temporary files ...) lives
    // inside the private HOME.
    path_setruvroot(getenv("RUV_TEST_HOME"));
    ruv_early_startup();
    ruvtest::prepare_display();
    // Run as the other side of a test between two processes.
    int status = 0;
    if (ruvtest::run_peer_if_asked(argc, argv, &status)) {
        ruv_shutdown();
        return status;
    }
    ::testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    ruv_shutdown();
    return result;
}
