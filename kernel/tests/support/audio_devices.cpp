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

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ruvtest {

namespace {

// The servers' slots live beside what the servers share: their sockets and registry
// in /dev/shm. Where the launcher gives a test a /dev/shm of its own, its server shares
// nothing with another test's, and its slot is its own too, so that no test waits for
// another's (a whole program run by hand holds its server, and so its slot, for as long
// as it runs); where /dev/shm is the machine's, one server runs at a time.
constexpr int kMachineServers = 1;
constexpr const char *kSlotFolder = "/dev/shm/ruv-jack-servers";
// Under the test's own time limit, with room for the test itself.
constexpr auto kSlotWait = std::chrono::seconds(200);
constexpr auto kStartWait = std::chrono::seconds(30);
// How long one client's connection to the starting server may take.
constexpr auto kProbeWait = std::chrono::seconds(20);

std::string own_command_line()
{
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (char &c : text)
        if (c == '\0') c = ' ';
    return text;
}

// One of the machine's server slots, held until the descriptor is closed. The holder
// writes who it is into the file, so that a test that waits in vain can say for whom.
int lock_slot(std::string &why)
{
    mkdir(kSlotFolder, 0777);
    std::string held_by;
    auto until = std::chrono::steady_clock::now() + kSlotWait;
    while (std::chrono::steady_clock::now() < until) {
        for (int i = 0; i < kMachineServers; ++i) {
            std::string name = std::string(kSlotFolder) + "/slot-" + std::to_string(i);
            int fd = open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
            if (fd < 0) continue;
            if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
                std::string me = std::to_string(getpid()) + " " + own_command_line() + "\n";
                if (ftruncate(fd, 0) == 0 && pwrite(fd, me.data(), me.size(), 0) < 0) {
                    // The note is only for a waiting test's message.
                }
                return fd;
            }
            char text[512] = {};
            ssize_t n = pread(fd, text, sizeof text - 1, 0);
            if (n > 0) held_by.assign(text, size_t(n));
            close(fd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    why = "no JACK server slot came free in " + std::to_string(kSlotWait.count()) + " s; held by " +
          (held_by.empty() ? std::string("an unknown process") : held_by);
    return -1;
}

// The request socket a JACK server of that name makes once it takes clients.
std::string server_socket(const std::string &name)
{
    return "/dev/shm/jack_" + name + "_" + std::to_string(getuid()) + "_0";
}

bool is_socket(const std::string &path)
{
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// A note on standard error for each step of a server's start and stop, so that a test
// stopped on its time-out shows the last step it reached.
void note(const std::string &step)
{
    std::fprintf(stderr, "[jack server %d] %s\n", int(getpid()), step.c_str());
    std::fflush(stderr);
}

// Whether a client of the default server can connect without starting one and sees
// the dummy backend's four ports. The library stays loaded (the toolkit opens it too,
// and the records it keeps of its clients must stay reachable). The probe's name is the
// process's own.
bool probe_clients()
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
    static const std::string probe = "ruvtest-probe-" + std::to_string(getpid());
    jack_status_t status{};
    jack_client_t *client = open(probe.c_str(), JackNoStartServer, &status);
    if (!client) return false;
    int count = 0;
    if (const char **names = ports(client, "system:", nullptr, 0)) {
        while (names[count]) ++count;
        release(names);
    }
    close(client);
    return count >= 4;
}

// The probe's answer, or none when the library did not return within the wait: a
// server that took the connection and never answers holds its client forever. The probe
// then finishes on its own thread (once the server is stopped its calls fail).
enum class Probe { ready, not_yet, no_answer };

Probe server_ready()
{
    struct Answer {
        std::mutex lock;
        std::condition_variable done;
        bool given = false;
        bool ready = false;
    };
    auto answer = std::make_shared<Answer>();
    std::thread([answer] {
        bool ready = probe_clients();
        std::lock_guard hold(answer->lock);
        answer->ready = ready;
        answer->given = true;
        answer->done.notify_all();
    }).detach();
    std::unique_lock hold(answer->lock);
    if (!answer->done.wait_for(hold, kProbeWait, [&] { return answer->given; })) return Probe::no_answer;
    return answer->ready ? Probe::ready : Probe::not_yet;
}

// What a server leaves in /dev/shm when it cannot end cleanly: its socket and its
// clients' semaphores.
void remove_leftovers(const std::string &name)
{
    std::string uid = std::to_string(getuid());
    std::string socket = "jack_" + name + "_" + uid + "_0";
    std::string semaphores = "jack_sem." + uid + "_" + name + "_";
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator("/dev/shm", ec)) {
        std::string file = entry.path().filename().string();
        if (file == socket || file.rfind(semaphores, 0) == 0) std::filesystem::remove(entry.path(), ec);
    }
}

}  // namespace

void use_null_alsa_device()
{
    const char *home = getenv("HOME");
    if (!home) return;
    std::ofstream(std::string(home) + "/.asoundrc") << "pcm.!default {\n    type null\n}\n"
                                                       "ctl.!default {\n    type hw\n    card 0\n}\n";
}

namespace {

// The process's one server. libjack keeps one connection per process: clients of a
// second server in the same process crash it. A test that asks for a server while the
// process runs one (a program running all its tests in one go keeps the MIDI tests'
// server) shares it if it has the rate and period asked for.
struct Running {
    std::mutex lock;
    int slot = -1;
    pid_t pid = -1;
    int rate = 0, period = 0;
    int users = 0;
};

Running &running_server()
{
    static Running *r = new Running;  // outlives every static server
    return *r;
}

// Its name is the same every time: where /dev/shm is shared, JACK's registry gives the
// place of a killed server back only to one of the same name.
const char *const kServerName = "ruvtest";

pid_t start_jackd(int rate, int period)
{
    // A long client timeout: on a loaded machine a sanitized client is slow, and the
    // server would drop it. Each period waits for every client to finish it: no client
    // runs in real time here, and on a busy machine one that came late would otherwise
    // find its period over and its MIDI input gone (the next period's run of the client
    // feeding it had cleared that client's output).
    std::vector<std::string> args = {"jackd", "--no-realtime", "--sync", "--silent", "-t", "10000",
                                     "-n", kServerName, "-d", "dummy", "-r", std::to_string(rate),
                                     "-p", std::to_string(period), "-C", "2", "-P", "2"};
    std::vector<char *> argv;
    for (auto &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The server ends with this process, however it ends.
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(1);
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        execvp("jackd", argv.data());
        _exit(127);
    }
    return pid;
}

void stop_jackd(pid_t pid)
{
    note("stopping jackd " + std::to_string(pid));
    kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 500 && waitpid(pid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (waitpid(pid, &status, WNOHANG) == 0) {
        note("jackd " + std::to_string(pid) + " did not end in 5 s; killing it");
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    remove_leftovers(kServerName);
    note("jackd " + std::to_string(pid) + " stopped");
}

// Waits until the server takes clients; the reason when it does not.
std::string wait_for_clients(pid_t &pid)
{
    // Clients are tried only once the server's socket is there: before, each try would
    // only print the library's complaint.
    std::string socket = server_socket(kServerName);
    auto until = std::chrono::steady_clock::now() + kStartWait;
    while (std::chrono::steady_clock::now() < until) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
                return "no jackd here (scripts/install-deps installs jackd2)";
            return std::string("jackd -n ") + kServerName + " ended as it started (status " + std::to_string(status) +
                   ")";
        }
        if (is_socket(socket)) {
            Probe probe = server_ready();
            if (probe == Probe::ready) return {};
            if (probe == Probe::no_answer)
                return std::string("jackd -n ") + kServerName + " took a client's connection and did not answer it in " +
                       std::to_string(kProbeWait.count()) + " s";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return std::string("jackd -n ") + kServerName + " takes no client";
}

}  // namespace

JackServer::JackServer(int rate, int period)
{
    Running &r = running_server();
    std::lock_guard hold(r.lock);
    if (r.users > 0) {
        if (r.rate != rate || r.period != period) {
            why_ = "this process runs a JACK server at " + std::to_string(r.rate) + " Hz and " +
                   std::to_string(r.period) + " frames already";
            return;
        }
        ++r.users;
        joined_ = running_ = true;
        name_ = kServerName;
        return;
    }
    note("waiting for a server slot");
    r.slot = lock_slot(why_);
    if (r.slot < 0) return;
    note("starting jackd at " + std::to_string(rate) + " Hz, " + std::to_string(period) + " frames");
    setenv("JACK_DEFAULT_SERVER", kServerName, 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
    pid_t pid = start_jackd(rate, period);
    if (pid > 0) {
        note("waiting for jackd " + std::to_string(pid) + " to take clients");
        why_ = wait_for_clients(pid);
    } else {
        why_ = "cannot start jackd";
    }
    if (!why_.empty()) {
        note(why_);
        if (pid > 0) stop_jackd(pid);
        unsetenv("JACK_DEFAULT_SERVER");
        close(r.slot);
        r.slot = -1;
        return;
    }
    r.pid = pid;
    r.rate = rate;
    r.period = period;
    r.users = 1;
    note("jackd " + std::to_string(pid) + " takes clients");
    joined_ = running_ = true;
    name_ = kServerName;
}

JackServer::~JackServer()
{
    if (!joined_) return;
    Running &r = running_server();
    std::lock_guard hold(r.lock);
    if (--r.users > 0) return;
    stop_jackd(r.pid);
    r.pid = -1;
    unsetenv("JACK_DEFAULT_SERVER");
    close(r.slot);
    r.slot = -1;
}

bool JackServer::send_signal(int number)
{
    if (!joined_) return false;
    Running &r = running_server();
    std::lock_guard hold(r.lock);
    if (r.users != 1 || r.pid <= 0) return false;
    note("sending jackd " + std::to_string(r.pid) + " signal " + std::to_string(number));
    return kill(r.pid, number) == 0;
}

bool JackServer::in_use()
{
    Running &r = running_server();
    std::lock_guard hold(r.lock);
    return r.users > 0;
}

NoJackServer::NoJackServer()
{
    if (const char *before = getenv("JACK_DEFAULT_SERVER")) {
        previous_ = before;
        had_ = true;
    }
    setenv("JACK_DEFAULT_SERVER", "ruvtest-nowhere", 1);
}

NoJackServer::~NoJackServer()
{
    if (had_)
        setenv("JACK_DEFAULT_SERVER", previous_.c_str(), 1);
    else
        unsetenv("JACK_DEFAULT_SERVER");
}

}  // namespace ruvtest
