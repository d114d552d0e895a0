// The link to the scanner program: a scan runs it on a thread of its own, follows its
// progress through a named pipe, starts it again after a crash or a failure, and has
// its lists imported on the main thread when it succeeds. The scan status lives in one
// "vstglobal" object that the application object and every "vstscan" box attach to.
//
// The pipe is a FIFO only its user can open, in a folder only its user owns, and its
// path reaches the scanner in RUV_SCANNER_PIPE. The scanner is started from an
// argument array, never from a command text; RUV_PLUGIN_SCANNER names another program
// to start in its place.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "scanwright.h"

extern char **environ;

namespace scanwright {

namespace {

using Clock = std::chrono::steady_clock;

struct t_vstglobal {
    object ob;
    double progress;
    symbol *current;
    symbol *format;
};

t_vstglobal *s_global = nullptr;
std::atomic<bool> s_inscan{false};
std::atomic<bool> s_quit{false};

constexpr size_t kMaxStatusLine = 64 * 1024;
constexpr auto kResend = std::chrono::milliseconds(500);

// Status and progress are written by the scan thread and read by the main thread's
// progress queries; the symbols and the number are each read and written whole.
void notify(symbol *message, dictionary *d)
{
    object_notify(s_global, message, d);
}

void notify_status(const char *status)
{
    dictionary *d = dictionary_new();
    dictionary_appendfloat(d, gensym("progress"), s_global->progress);
    dictionary_appendsym(d, gensym("status"), gensym(status));
    notify(gensym("scanstatus"), d);
    object_free(d);
}

object *app_object()
{
    return static_cast<object *>(gensym("ruv")->thing);
}

// The private folder of the pipe: $XDG_RUNTIME_DIR/ruv, else the user's own folder in
// the temporary folder. A folder another user owns, or that is not a folder, is refused.
std::string pipe_folder()
{
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string dir = runtime && *runtime
                                ? std::string(runtime) + "/ruv"
                                : "/tmp/ruv-" + std::to_string(static_cast<unsigned long>(getuid()));
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) {
        cpost("scanwright: refusing the pipe folder %s\n", dir.c_str());
        return {};
    }
    return dir;
}

class StatusPipe {
public:
    StatusPipe()
    {
        const std::string dir = pipe_folder();
        if (dir.empty()) return;
        path_ = dir + "/__RuvPlugInScanner__" + std::to_string(static_cast<long>(getpid()));
        ::unlink(path_.c_str());
        if (::mkfifo(path_.c_str(), 0600) != 0) {
            path_.clear();
            return;
        }
        // Opened before the scanner starts, so that its open for writing does not wait.
        fd_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) {
            ::unlink(path_.c_str());
            path_.clear();
        }
    }
    ~StatusPipe()
    {
        if (fd_ >= 0) ::close(fd_);
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    const std::string &path() const { return path_; }

    // Every whole line that arrived, in order; a line over the limit is dropped whole.
    std::vector<std::string> lines()
    {
        std::vector<std::string> out;
        if (fd_ < 0) return out;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0) break;
            for (ssize_t i = 0; i < n; i++) {
                const char c = buffer[i];
                if (c == '\n' || c == 0) {
                    if (!dropping_ && !line_.empty()) out.push_back(line_);
                    line_.clear();
                    dropping_ = false;
                } else if (c != '\r' && !dropping_) {
                    line_ += c;
                    if (line_.size() > kMaxStatusLine) {
                        line_.clear();
                        dropping_ = true;
                    }
                }
            }
        }
        return out;
    }

private:
    std::string path_;
    int fd_ = -1;
    std::string line_;
    bool dropping_ = false;
};

std::string scanner_program()
{
    if (const char *other = std::getenv("RUV_PLUGIN_SCANNER"); other && *other) return other;
    char dir[MAX_PATH_CHARS] = "";
    if (path_standardfolder(PATH_FOLDER_APPLICATION, dir) != 0 || !*dir) return {};
    std::string program = dir;
    if (program.back() != '/') program += '/';
    return program + "RuvPlugInScanner";
}

pid_t launch(const std::string &program, const std::vector<std::string> &args, const std::string &pipe)
{
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char **e = environ; e && *e; e++)
        if (std::strncmp(*e, "RUV_SCANNER_PIPE=", 17) != 0) env.emplace_back(*e);
    if (!pipe.empty()) env.push_back("RUV_SCANNER_PIPE=" + pipe);
    std::vector<char *> envp;
    for (std::string &e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return 0;
    return pid;
}

void finish_on_main(object *, symbol *, long, atom *)
{
    finish_scan();
}

void startup_on_main(object *, symbol *, long, atom *)
{
    startup_scan();
}

// One status line: a JSON object, held as the last status and passed on.
bool handle_line(const std::string &line, dictionary *&last)
{
    dictionary *d = parse_object(line);
    if (!d) return false;
    symbol *s = nullptr;
    s_global->format = dictionary_getsym(d, gensym("format"), &s) == 0 && s ? s : gensym("");
    s = nullptr;
    s_global->current = dictionary_getsym(d, gensym("current"), &s) == 0 && s ? s : gensym("");
    double progress = -1;
    if (dictionary_hasentry(d, gensym("progress"))) dictionary_getfloat(d, gensym("progress"), &progress);
    s_global->progress = progress;
    notify(gensym("scanstatus"), d);
    if (last) object_free(last);
    last = d;
    return true;
}

void forget(dictionary *&last)
{
    if (last) object_free(last);
    last = nullptr;
}

long scan_thread(long mode)
{
    bool success = false;
    char prefs[MAX_PATH_CHARS] = "";
    const std::string program = scanner_program();
    if (path_standardfolder(PATH_FOLDER_PREFERENCES, prefs) != 0 || !*prefs) {
        notify_status("shutdown");
    } else if (program.empty() || ::access(program.c_str(), X_OK) != 0) {
        cpost("could not locate RuvPlugInScanner. Aborting.\n");
        notify_status("shutdown");
    } else {
        std::vector<std::string> args = {prefs};
        if (mode == 3) args.push_back("--reset");
        if (mode == 2) args.push_back("--full");
        if (mode == 1) args.push_back("--partial");
        StatusPipe pipe;
        pid_t pid = launch(program, args, pipe.path());
        // The mode reaches only the first launch: a relaunch goes on with the rest.
        args.resize(1);
        dictionary *last = nullptr;
        auto noted = Clock::now();
        if (pid > 0) {
            s_global->progress = 0;
            notify_status("startup");
        }
        while (pid > 0) {
            if (s_quit) break;
            if (last && Clock::now() - noted > kResend) {
                notify(gensym("scanstatus"), last);
                noted = Clock::now();
            }
            int status = 0;
            const pid_t changed = ::waitpid(pid, &status, WNOHANG);
            if (changed < 0 && errno != EINTR) {
                // The scanner is lost (reaped elsewhere, or never ours): its lists are no
                // scan's result.
                forget(last);
                notify_status("failed");
                pid = 0;
                break;
            }
            if (changed == pid) {
                if (WIFSTOPPED(status)) break;
                if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
                    for (const std::string &line : pipe.lines()) handle_line(line, last);
                    if (mode == 3) {
                        reset_startup();
                        defer_low(s_global, reinterpret_cast<method>(startup_on_main), nullptr, 0, nullptr);
                    } else {
                        defer_low(s_global, reinterpret_cast<method>(finish_on_main), nullptr, 0, nullptr);
                    }
                    s_global->progress = 1.0;
                    notify_status("finished");
                    pid = 0;
                    success = true;
                    break;
                }
                forget(last);
                notify_status(WIFSIGNALED(status) ? "crashed" : "failed");
                pid = launch(program, args, pipe.path());
                if (pid > 0) {
                    s_global->progress = 0;
                    notify_status("startup");
                }
                continue;
            }
            bool handled = false;
            for (const std::string &line : pipe.lines()) handled = handle_line(line, last) || handled;
            if (handled) noted = Clock::now();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (pid > 0 && s_quit) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        notify_status("shutdown");
        forget(last);
    }
    s_global->progress = -1;
    notify(gensym("scanstatus_complete"), nullptr);
    s_inscan = false;
    return success ? 0 : -1;
}

long fullscan(long argc, atom *argv)
{
    long mode = 0;
    if (argc > 0 && argv) {
        if (atom_gettype(argv) == atomtype_sym) {
            const std::string s = atom_getsym(argv)->name;
            mode = s == "partial" ? 1 : s == "full" ? 2 : s == "reset" ? 3 : 0;
        } else {
            const double n = atom_getfloat(argv);
            mode = n < 1 ? 0 : n > 3 ? 3 : static_cast<long>(n);
        }
    }
    bool idle = false;
    if (!s_global || !s_inscan.compare_exchange_strong(idle, true)) return 0;
    if (object *app = app_object()) object_attr_setlong(app, gensym("vstscanmode"), mode == 3 ? 0 : 1);
    try {
        std::thread(scan_thread, mode).detach();
    } catch (...) {
        s_inscan = false;
    }
    return 0;
}

long vstscan_percent(long)
{
    if (!s_global || s_global->progress == -1) return -1;
    return static_cast<long>(s_global->progress * 100);
}

void *vstscan_progressmsg(long)
{
    long p = vstscan_percent(0);
    if (p < 0) p = 0;
    char text[2048];
    symbol *current = s_global ? s_global->current : gensym("");
    if (!current || !*current->name)
        std::snprintf(text, sizeof text, "Scanning %lld%% complete.", static_cast<long long>(p));
    else
        std::snprintf(text, sizeof text, "Scanning %s (%s). %lld%% complete.", current->name,
                      s_global->format ? s_global->format->name : "", static_cast<long long>(p));
    return gensym(text);
}

}  // namespace

object *status_object()
{
    return s_global ? &s_global->ob : nullptr;
}

void quit_scan()
{
    s_quit = true;
}

void register_link()
{
    gensym("##scanwright_fullscan##")->thing = reinterpret_cast<object *>(&fullscan);
    gensym("##scanwright_vstscan_percent##")->thing = reinterpret_cast<object *>(&vstscan_percent);
    gensym("##scanwright_vstscan_progressmsg##")->thing = reinterpret_cast<object *>(&vstscan_progressmsg);
    ruvclass *c = class_new("vstglobal", nullptr, nullptr, sizeof(t_vstglobal), nullptr, 0);
    if (!c) return;
    if (class_register(gensym("nobox"), c) != 0) {
        class_free(c);
        return;
    }
    s_global = static_cast<t_vstglobal *>(object_alloc(c));
    if (!s_global) return;
    s_global->progress = -1;
    s_global->current = gensym("");
    s_global->format = gensym("");
    if (object *app = app_object()) object_attach_byptr_register(app, s_global, gensym("nobox"));
}

}  // namespace scanwright
