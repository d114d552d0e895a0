// Processes for bundles: launching an executable from an argument vector (never
// through a shell, with no descriptor of ours but the standard three), asking
// whether a process runs and reaping it, killing it, finding processes by their
// executable, the word size of a process's code, bringing a process's window to
// the front, and the process watcher ("sysprocesswatcher") that calls a function
// once the process has ended.
#include <dirent.h>
#include <dlfcn.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/ipc/ipc_internal.h"
#include "kernel/objects/class_internal.h"
#include "kernel/objects/kernel_firstuse.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/ipc.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/systhread.h"

extern char **environ;

namespace {

constexpr long kPathMax = 2048;

// The argument text cut into words: blanks separate them, a blank behind a
// backslash joins (and the pair becomes one blank), a double quote not behind a
// backslash starts a literal word that runs to the next such quote (dropping
// what the word held before), empty words are skipped. Characters left after
// `max` words are reported and ignored.
std::vector<std::string> split_arguments(const char *text, size_t max)
{
    std::vector<std::string> words;
    if (!text) return words;
    const std::string s = text;
    const size_t n = s.size();
    auto escaped = [&s](size_t i) { return i > 0 && s[i - 1] == '\\'; };
    size_t i = 0;
    while (i < n) {
        if (s[i] == ' ' && !escaped(i)) {
            ++i;
            continue;
        }
        if (words.size() == max) {
            error("sysprocess_launch: too many arguments, skipping %s\n", text);
            break;
        }
        std::string word;
        bool joined = false;
        while (i < n) {
            const char c = s[i];
            if (c == '"' && !escaped(i)) {
                const size_t start = ++i;
                while (i < n && !(s[i] == '"' && !escaped(i))) ++i;
                word = s.substr(start, i - start);
                joined = false;
                if (i < n) ++i;
                break;
            }
            if (c == ' ') {
                if (!escaped(i)) break;
                joined = true;
            }
            word += c;
            ++i;
        }
        if (joined) {
            std::string plain;
            for (size_t k = 0; k < word.size(); ++k) {
                if (word[k] == '\\' && k + 1 < word.size() && word[k + 1] == ' ') continue;
                plain += word[k];
            }
            word = plain;
        }
        if (!word.empty()) words.push_back(word);
    }
    return words;
}

bool is_executable_file(const char *path)
{
    struct stat st {};
    return path && *path && stat(path, &st) == 0 && S_ISREG(st.st_mode) && access(path, X_OK) == 0;
}

std::string exe_of(long pid)
{
    char buffer[4096];
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    const ssize_t n = readlink(link.c_str(), buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    return std::string(buffer, (size_t)n);
}

}  // namespace

long sysprocess_execpath(const char *path, char *out)
{
    if (!out) return 0;
    out[0] = 0;
    if (!path) return 0;
    // No application bundles here: the path is the executable's own.
    const size_t n = std::strlen(path);
    if (n < (size_t)kPathMax) std::memcpy(out, path, n + 1);
    return 0;
}

long sysprocess_launch_withflags(const char *path, const char *arguments, long)
{
    char executable[kPathMax];
    sysprocess_execpath(path, executable);
    // A path that names no executable file starts nothing.
    if (!executable[0] || !is_executable_file(executable)) return 0;

    std::vector<std::string> words{executable};
    for (std::string &w : split_arguments(arguments, SYSPROCESS_MAXARGS)) words.push_back(std::move(w));
    std::vector<char *> argv;
    for (std::string &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    // The program gets standard input, output and error, and nothing else of ours.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = 0;
    const int err = posix_spawn(&pid, executable, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return err == 0 ? (long)pid : -1;
}

long sysprocess_launch(const char *path, const char *arguments)
{
    return sysprocess_launch_withflags(path, arguments, 0);
}

long sysprocess_kill(long pid)
{
    // 0 and negative ids name process groups: never ours to kill here.
    if (pid <= 0 || kill((pid_t)pid, SIGKILL) != 0) return -1;
    int status = 0;
    return waitpid((pid_t)pid, &status, WNOHANG) == (pid_t)pid ? 0 : -1;
}

long sysprocess_isrunning_with_returnvalue(long pid, int *status)
{
    if (pid <= 0) return 0;
    if (kill((pid_t)pid, 0) != 0 && errno == ESRCH) return 0;
    int raw = 0;
    const pid_t r = waitpid((pid_t)pid, &raw, WNOHANG);
    if (r == 0 || (r < 0 && errno == ECHILD)) return 1;
    if (r == (pid_t)pid) {
        if (status) *status = raw;
        return 0;
    }
    return 1;
}

long sysprocess_isrunning(long pid)
{
    return sysprocess_isrunning_with_returnvalue(pid, nullptr);
}

long sysprocess_getid(const char *path)
{
    char executable[kPathMax];
    sysprocess_execpath(path, executable);
    if (!executable[0]) return 0;
    DIR *proc = opendir("/proc");
    if (!proc) return 0;
    long found = 0;
    while (dirent *entry = readdir(proc)) {
        char *end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end) continue;
        if (exe_of(pid) == executable) {
            found = pid;
            break;
        }
    }
    closedir(proc);
    return found;
}

long sysprocess_getcurrentid(void)
{
    return (long)getpid();
}

long sysprocess_getpath(long pid, char **path)
{
    if (!path) return -1;
    *path = nullptr;
    if (pid <= 0) return -1;
    const std::string exe = exe_of(pid);
    if (exe.empty()) return -1;
    char *copy = static_cast<char *>(sysmem_newptr((long)exe.size() + 1));
    if (!copy) return -1;
    std::memcpy(copy, exe.c_str(), exe.size() + 1);
    *path = copy;
    return 0;
}

long sysprocess_fitsarch(long pid)
{
    if (pid <= 0) return 0;
    std::ifstream in("/proc/" + std::to_string(pid) + "/exe", std::ios::binary);
    unsigned char ident[5] = {};
    if (!in.read(reinterpret_cast<char *>(ident), sizeof ident)) return 0;
    if (ident[0] != 0x7f || ident[1] != 'E' || ident[2] != 'L' || ident[3] != 'F') return 0;
    return ident[4] == 2 ? 0x01000000 : 0;  // ELFCLASS64
}

// ---- the front window --------------------------------------------------------------------

namespace {

// The few calls of the X library that the front-window questions need, opened at
// run time like the toolkit opens it.
struct X11 {
    using Display = void;
    using Window = unsigned long;
    using Atom = unsigned long;
    void *lib = nullptr;
    Display *(*OpenDisplay)(const char *) = nullptr;
    int (*CloseDisplay)(Display *) = nullptr;
    Atom (*InternAtom)(Display *, const char *, int) = nullptr;
    int (*GetWindowProperty)(Display *, Window, Atom, long, long, int, Atom, Atom *, int *, unsigned long *,
                             unsigned long *, unsigned char **) = nullptr;
    int (*Free)(void *) = nullptr;
    int (*RaiseWindow)(Display *, Window) = nullptr;
    int (*SetInputFocus)(Display *, Window, int, unsigned long) = nullptr;
    int (*Flush)(Display *) = nullptr;
    Window (*DefaultRootWindow)(Display *) = nullptr;

    static const X11 *get()
    {
        static X11 x;
        static std::once_flag once;
        std::call_once(once, [] {
            x.lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
            if (!x.lib) return;
            auto load = [](auto &fn, const char *name) {
                fn = reinterpret_cast<std::decay_t<decltype(fn)>>(dlsym(x.lib, name));
            };
            load(x.OpenDisplay, "XOpenDisplay");
            load(x.CloseDisplay, "XCloseDisplay");
            load(x.InternAtom, "XInternAtom");
            load(x.GetWindowProperty, "XGetWindowProperty");
            load(x.Free, "XFree");
            load(x.RaiseWindow, "XRaiseWindow");
            load(x.SetInputFocus, "XSetInputFocus");
            load(x.Flush, "XFlush");
            load(x.DefaultRootWindow, "XDefaultRootWindow");
        });
        const bool complete = x.OpenDisplay && x.CloseDisplay && x.InternAtom && x.GetWindowProperty &&
                              x.Free && x.RaiseWindow && x.SetInputFocus && x.Flush && x.DefaultRootWindow;
        return complete ? &x : nullptr;
    }

    // The window ids of a window-list property of the root window.
    std::vector<Window> windows(Display *d, const char *property) const
    {
        std::vector<Window> out;
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        const Atom name = InternAtom(d, property, 1);
        if (!name) return out;
        if (GetWindowProperty(d, DefaultRootWindow(d), name, 0, 4096, 0, 33 /* XA_WINDOW */, &type, &format,
                              &count, &after, &data) == 0 &&
            data && format == 32)
            out.assign(reinterpret_cast<Window *>(data), reinterpret_cast<Window *>(data) + count);
        if (data) Free(data);
        return out;
    }

    long pid_of(Display *d, Window w) const
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        const Atom name = InternAtom(d, "_NET_WM_PID", 1);
        long pid = 0;
        if (name &&
            GetWindowProperty(d, w, name, 0, 1, 0, 6 /* XA_CARDINAL */, &type, &format, &count, &after,
                              &data) == 0 &&
            data && format == 32 && count == 1)
            pid = (long)*reinterpret_cast<unsigned long *>(data);
        if (data) Free(data);
        return pid;
    }
};

}  // namespace

long sysprocess_activate(long pid)
{
    const X11 *x = getenv("DISPLAY") ? X11::get() : nullptr;
    if (!x || pid <= 0) return -1;
    X11::Display *d = x->OpenDisplay(nullptr);
    if (!d) return -1;
    long result = -1;
    for (X11::Window w : x->windows(d, "_NET_CLIENT_LIST")) {
        if (x->pid_of(d, w) != pid) continue;
        // Raised and focused directly: no window manager is needed for either.
        x->RaiseWindow(d, w);
        x->SetInputFocus(d, w, 1 /* RevertToPointerRoot */, 0 /* CurrentTime */);
        x->Flush(d);
        result = 0;
        break;
    }
    x->CloseDisplay(d);
    return result;
}

long sysprocess_isfront(void)
{
    const X11 *x = getenv("DISPLAY") ? X11::get() : nullptr;
    if (!x) return 0;
    X11::Display *d = x->OpenDisplay(nullptr);
    if (!d) return 0;
    long front = 0;
    const std::vector<X11::Window> active = x->windows(d, "_NET_ACTIVE_WINDOW");
    if (!active.empty() && active[0] && x->pid_of(d, active[0]) == (long)getpid()) front = 1;
    x->CloseDisplay(d);
    return front;
}

// ---- the process watcher -------------------------------------------------------------------

namespace {

struct t_watcher {
    object ob;
    std::atomic<char> stop;
    atom_long pid;
    sysprocesswatcher_fn callback;
    void *argument;
    systhread thread;
};

ruvclass *g_watcher_class = nullptr;

void *watch(void *arg)
{
    auto *x = static_cast<t_watcher *>(arg);
    while (!x->stop.load(std::memory_order_acquire)) {
        if (!sysprocess_isrunning((long)x->pid)) {
            if (!x->stop.load(std::memory_order_acquire) && x->callback) x->callback(x->argument);
            break;
        }
        systhread_sleep(100);
    }
    return nullptr;
}

void watcher_free(t_watcher *x)
{
    x->stop.store(1, std::memory_order_release);
    if (x->thread) {
        unsigned int ignored = 0;
        systhread_join(x->thread, &ignored);
        x->thread = nullptr;
    }
}

}  // namespace

void sysprocesswatcher_makeclass(void)
{
    DeferredMaker making(sysprocesswatcher_makeclass);
    if (!making.first() || g_watcher_class) return;
    ruvclass *c = class_new("sysprocesswatcher", nullptr, ruvipc::as_method(watcher_free),
                            (long)sizeof(t_watcher), nullptr, 0, 0);
    class_addattr(
        c, attr_offset_new("pid", gensym("long"), 0, nullptr, nullptr, (long)offsetof(t_watcher, pid)));
    class_register(gensym("nobox"), c);
    g_watcher_class = c;
}

object *sysprocesswatcher_new(long pid, sysprocesswatcher_fn callback, void *argument)
{
    if (!g_watcher_class) sysprocesswatcher_makeclass();
    auto *x = static_cast<t_watcher *>(object_alloc(g_watcher_class));
    if (!x) return nullptr;
    x->pid = pid;
    x->callback = callback;
    x->argument = argument;
    if (systhread_create(watch, x, 0, 0, 0, &x->thread) != 0) {
        x->thread = nullptr;
        object_free(x);
        return nullptr;
    }
    return reinterpret_cast<object *>(x);
}
