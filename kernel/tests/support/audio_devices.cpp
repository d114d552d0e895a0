// The tests' audio devices: the null ALSA device and private JACK servers.
#include "audio_devices.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <jack/jack.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

namespace ruvtest {

namespace {

std::atomic<int> g_servers{0};
constexpr int kMachineServers = 1;

// One of the machine's server slots, held until the descriptor is closed.
int take_slot()
{
    const char *folder = "/tmp/ruv-jack-servers";
    mkdir(folder, 0777);
    for (int waited = 0; waited < 12000; ++waited) {
        for (int i = 0; i < kMachineServers; ++i) {
            std::string name = std::string(folder) + "/slot-" + std::to_string(i);
            int fd = open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
            if (fd < 0) continue;
            if (flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
            close(fd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
}

// Whether a client of the default server can connect without starting one and sees
// the dummy backend's four ports. The library stays loaded (the toolkit opens it too,
// and the records it keeps of its clients must stay reachable).
bool server_ready()
{
    static void *jack = dlopen("libjack.so.0", RTLD_NOW | RTLD_GLOBAL);
    if (!jack) return false;
    using open_fn = jack_client_t *(*)(const char *, jack_options_t, jack_status_t *, ...);
    using close_fn = int (*)(jack_client_t *);
    using ports_fn = const char **(*)(jack_client_t *, const char *, const char *, unsigned long);
    using free_fn = void (*)(void *);
    auto open = reinterpret_cast<open_fn>(dlsym(jack, "jack_client_open"));
    auto close = reinterpret_cast<close_fn>(dlsym(jack, "jack_client_close"));
    auto ports = reinterpret_cast<ports_fn>(dlsym(jack, "jack_get_ports"));
    auto release = reinterpret_cast<free_fn>(dlsym(jack, "jack_free"));
    if (!open || !close || !ports || !release) return false;
    jack_status_t status{};
    jack_client_t *client = open("ruvtest-probe", JackNoStartServer, &status);
    if (!client) return false;
    int count = 0;
    if (const char **names = ports(client, "system:", nullptr, 0)) {
        while (names[count]) ++count;
        release(names);
    }
    close(client);
    return count >= 4;
}

}  // namespace

void use_null_alsa_device()
{
    const char *home = getenv("HOME");
    if (!home) return;
    std::ofstream(std::string(home) + "/.asoundrc") << "pcm.!default {\n    type null\n}\n"
                                                       "ctl.!default {\n    type hw\n    card 0\n}\n";
}

JackServer::JackServer(int rate, int period)
{
    slot_ = take_slot();
    if (slot_ < 0) return;
    name_ = "ruvtest-" + std::to_string(getpid()) + "-" + std::to_string(g_servers.fetch_add(1));
    setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
    // A long client timeout: on a loaded machine a sanitized client is slow, and the
    // server would drop it.
    std::vector<std::string> args = {"jackd",
                                     "--no-realtime",
                                     "--silent",
                                     "-t",
                                     "10000",
                                     "-n",
                                     name_,
                                     "-d",
                                     "dummy",
                                     "-r",
                                     std::to_string(rate),
                                     "-p",
                                     std::to_string(period),
                                     "-C",
                                     "2",
                                     "-P",
                                     "2"};
    std::vector<char *> argv;
    for (auto &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The server ends with this process, however it ends.
    pid_ = fork();
    if (pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        execvp("jackd", argv.data());
        _exit(127);
    }
    if (pid_ < 0) return;
    for (int i = 0; i < 200 && !running_; ++i) {
        running_ = server_ready();
        if (!running_) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
}

JackServer::~JackServer()
{
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        for (int i = 0; i < 200 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (waitpid(pid_, &status, WNOHANG) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
    }
    unsetenv("JACK_DEFAULT_SERVER");
    if (slot_ >= 0) close(slot_);
}

}  // namespace ruvtest
