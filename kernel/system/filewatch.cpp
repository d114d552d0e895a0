// File watchers: the "filewatcher" class, its binding of the file-system event
// bundle, and the fallback on the system's folder change notifications (one inotify
// descriptor and one watcher thread for the whole process). Notices from either only
// re-set a watcher's clock, which runs on the main thread, so a burst of changes
// reaches the owner once, a second after its last change.
#include "ruv/filewatch.h"

#include "kernel/system/filewatch_internal.h"

#include <dlfcn.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/sched.h"
#include "ruv/strutils.h"
#include "ruv/symbol.h"

namespace {

struct t_filewatcher {
    object ob;
    object *owner;
    short path;
    char name[FILEWATCHER_NAME_MAX];
    atom_long moddate;
    ruv_clock *clock;
    bool subscribed;       // registered with the notification service
    object *eventwatcher;  // the bundle's watcher object, when it is used
    char started;
};

ruvclass *g_class = nullptr;
std::once_flag g_class_once;

// The bundle is tried once per run.
std::once_flag g_init_once;
bool g_bundle_available = false;

// ---- dates ------------------------------------------------------------------------

// The file's modification time in nanoseconds: saves in quick succession must give
// different dates, which whole seconds would not.
bool read_moddate(const std::string &file, atom_long *date)
{
    struct stat st {};
    if (stat(file.c_str(), &st) != 0) return false;
    *date = static_cast<atom_long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return true;
}

bool full_name(short path, const char *name, std::string &out)
{
    char buf[MAX_PATH_CHARS];
    if (path_topathname(path, name ? name : "", buf) != 0) return false;
    out = buf;
    return true;
}

// ---- the notification service ----------------------------------------------------

class NotificationService {
public:
    static NotificationService &get()
    {
        // Never destroyed: its thread may outlive static destruction at exit.
        static auto *service = new NotificationService;
        return *service;
    }

    // 0, or the system's error number.
    int subscribe(t_filewatcher *w, const std::string &folder)
    {
        std::lock_guard<std::mutex> life(lifecycle_);
        if (int err = ensure_running()) return err;
        std::lock_guard<std::mutex> lock(mutex_);
        int wd = inotify_add_watch(fd_, folder.c_str(),
                                   IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM |
                                       IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF);
        if (wd < 0) return errno ? errno : EINVAL;
        watchers_[wd].push_back(w);
        byWatcher_[w] = wd;
        return 0;
    }

    // The kernel is going: no more changes are delivered, since the clocks they would
    // set belong to a scheduler that is about to be freed.
    void shutdown()
    {
        std::lock_guard<std::mutex> life(lifecycle_);
        stop_thread();
        std::lock_guard<std::mutex> lock(mutex_);
        byWatcher_.clear();
    }

    // The thread stays once the last watcher goes, asleep until the next one comes
    // (documents that watch their files come and go in bursts: stopping it would make
    // each closing wait for the thread to wake and end).
    void unsubscribe(t_filewatcher *w)
    {
        std::lock_guard<std::mutex> life(lifecycle_);
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = byWatcher_.find(w);
        if (it == byWatcher_.end()) return;
        int wd = it->second;
        byWatcher_.erase(it);
        auto &list = watchers_[wd];
        std::erase(list, w);
        if (list.empty()) {
            watchers_.erase(wd);
            inotify_rm_watch(fd_, wd);
        }
    }

private:
    NotificationService() = default;

    int ensure_running()
    {
        if (thread_.joinable()) return 0;
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ < 0) return errno ? errno : EMFILE;
        wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (wake_ < 0) {
            int err = errno;
            close(fd_);
            fd_ = -1;
            return err ? err : EMFILE;
        }
        thread_ = std::thread([this] { run(); });
        return 0;
    }

    void stop_thread()
    {
        if (!thread_.joinable()) return;
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(wake_, &one, sizeof one);
        thread_.join();
        close(fd_);
        close(wake_);
        fd_ = wake_ = -1;
        std::lock_guard<std::mutex> lock(mutex_);
        watchers_.clear();
    }

    void run()
    {
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_, POLLIN, 0}};
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[1].revents) return;
            if (!(fds[0].revents & POLLIN)) continue;
            for (;;) {
                ssize_t n = read(fd_, buffer, sizeof buffer);
                if (n <= 0) break;
                deliver(buffer, n);
            }
        }
    }

    void deliver(const char *buffer, ssize_t n)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (ssize_t off = 0; off + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
            const auto *ev = reinterpret_cast<const inotify_event *>(buffer + off);
            off += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
            auto it = watchers_.find(ev->wd);
            if (it == watchers_.end()) continue;
            // Only the clock is touched here; the owner hears on the main thread.
            for (t_filewatcher *w : it->second) clock_fdelay(w->clock, FILEWATCHER_DELAY);
        }
    }

    std::mutex lifecycle_;  // starting and stopping the thread; taken before mutex_
    std::mutex mutex_;      // the tables; the thread holds it while it re-sets clocks
    std::map<int, std::vector<t_filewatcher *>> watchers_;
    std::map<t_filewatcher *, int> byWatcher_;
    std::thread thread_;
    int fd_ = -1;
    int wake_ = -1;
};

// ---- the watcher --------------------------------------------------------------------

void filewatcher_update(t_filewatcher *w)
{
    if (!w || w->path > 0) return;
    if (w->name[0]) {
        std::string file;
        atom_long date = 0;
        if (!full_name(w->path, w->name, file) || !read_moddate(file, &date)) return;
        if (date == w->moddate) return;
        w->moddate = date;
    } else {
        w->moddate = 0;
    }
    if (object_isnogood(w->owner)) return;
    method fn = getfn(w->owner, gensym("filechanged"));
    reinterpret_cast<void (*)(object *, const char *, long)>(fn)(w->owner, w->name, w->path);
}

void filewatcher_free(t_filewatcher *w)
{
    filewatcher_stop(w);
    if (w->clock) clock_free(w->clock);
    w->clock = nullptr;
}

void *filewatcher_start_method(t_filewatcher *w)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(filewatcher_start(w)));
}

void filewatcher_stop_method(t_filewatcher *w)
{
    filewatcher_stop(w);
}

void make_class()
{
    ruvclass *c = class_new("filewatcher", nullptr, reinterpret_cast<method>(filewatcher_free),
                            static_cast<long>(sizeof(t_filewatcher)), nullptr, 0);
    if (!c) return;
    class_addmethod(c, reinterpret_cast<method>(filewatcher_start_method), "start", 0);
    class_addmethod(c, reinterpret_cast<method>(filewatcher_stop_method), "stop", 0);
    class_addattr(c, attr_offset_new("moddate", gensym("atom_long"), 0, nullptr, nullptr,
                                     offsetof(t_filewatcher, moddate)));
    class_addattr(c, attr_offset_new("started", gensym("char"), ATTR_FLAG_NOSET, nullptr, nullptr,
                                     offsetof(t_filewatcher, started)));
    class_addattr(c, attr_offset_new("path", gensym("filepath"), ATTR_FLAG_NOSET, nullptr, nullptr,
                                     offsetof(t_filewatcher, path)));
    class_register(gensym("nobox"), c);
    g_class = c;
}

t_filewatcher *as_watcher(void *x)
{
    if (!x || object_isnogood(x) || object_class(x) != g_class) return nullptr;
    return static_cast<t_filewatcher *>(x);
}

void bind_bundle()
{
    g_bundle_available = false;
    char folder[MAX_PATH_CHARS];
    if (path_topathname(path_getsupportpath(), "", folder) != 0) return;
    std::string bundle = std::string(folder) + "/extensions/ruv/foldersentry.rvq/foldersentry.so";
    void *handle = dlopen(bundle.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return;
    auto init = reinterpret_cast<long (*)(void)>(dlsym(handle, "foldersentry_initclass"));
    if (!init || init() != 0) return;
    g_bundle_available = true;
}

}  // namespace

RUV_API void filewatch_shutdown()
{
    NotificationService::get().shutdown();
}

void filewatcher_initclass(void)
{
    std::call_once(g_class_once, make_class);
}

void filewatcher_init(void)
{
    std::call_once(g_init_once, bind_bundle);
}

void *filewatcher_new(void *owner, short path, const char *name)
{
    filewatcher_initclass();
    if (!g_class) return nullptr;
    filewatcher_init();
    auto *w = static_cast<t_filewatcher *>(object_alloc(g_class));
    if (!w) return nullptr;
    w->owner = static_cast<object *>(owner);
    w->path = path;
    w->name[0] = 0;
    w->moddate = 0;
    w->subscribed = false;
    w->eventwatcher = nullptr;
    w->started = 0;
    w->clock = nullptr;

    std::string full;
    if (name && name[0]) {
        struct stat st {};
        if (full_name(path, name, full) && stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            char rest[MAX_FILENAME_CHARS];
            short folder = 0;
            if (path_frompathname(full.c_str(), &folder, rest) != 0) {
                cpost("filewatcher_new: error in path_getpath(), fatal.\n");
                object_free(w);
                return nullptr;
            }
            w->path = folder;
        } else {
            strncpy_zero(w->name, name, FILEWATCHER_NAME_MAX);
        }
    }
    w->clock = clock_new(w, reinterpret_cast<method>(filewatcher_update));
    if (w->clock) clock_set_mainthread(w->clock, 1);
    return w;
}

long filewatcher_start(void *x)
{
    t_filewatcher *w = as_watcher(x);
    if (!w || w->path > 0) return -1;
    std::string full;
    if (w->name[0]) {
        if (!full_name(w->path, w->name, full) || !read_moddate(full, &w->moddate)) return -1;
    }
    if (w->started) filewatcher_stop(w);

    if (g_bundle_available) {
        object *ew =
            static_cast<object *>(object_new_typed(gensym("nobox"), gensym("foldersentry"), 0, nullptr));
        if (ew) {
            w->eventwatcher = ew;
            object_method(ew, gensym("setcallback"), reinterpret_cast<void *>(&filewatcher_callback_fsevents),
                          w);
            object_method(ew, gensym("setpath"), static_cast<long>(w->path),
                          static_cast<long>(w->name[0] != 0));
            w->started = 1;
            return 0;
        }
    }

    // The folder to follow: the file's own folder (a name may hold subfolders).
    std::string folder;
    if (w->name[0]) {
        folder = full.substr(0, full.find_last_of('/'));
        if (folder.empty()) folder = "/";
    } else {
        struct stat st {};
        if (!full_name(w->path, "", folder) || stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            int err = errno ? errno : -1;
            object_error(nullptr, "filewatcher: %s: can't reference file, error %d", folder.c_str(), err);
            return -1;
        }
    }
    int err = NotificationService::get().subscribe(w, folder);
    if (err)
        object_error(nullptr, "filewatcher: %s: can't subscribe to file, error %d",
                     w->name[0] ? w->name : folder.c_str(), err);
    else
        w->subscribed = true;
    w->started = 1;
    return 0;
}

void filewatcher_stop(void *x)
{
    t_filewatcher *w = as_watcher(x);
    if (!w) return;
    if (w->eventwatcher) {
        object_free(w->eventwatcher);
        w->eventwatcher = nullptr;
    } else if (w->subscribed) {
        NotificationService::get().unsubscribe(w);
        w->subscribed = false;
    }
    w->started = 0;
    if (w->clock) clock_unset(w->clock);
}

long filewatcher_isstarted(void *x)
{
    t_filewatcher *w = as_watcher(x);
    return w ? w->started : 0;
}

void filewatcher_callback_fsevents(void *x)
{
    auto *w = static_cast<t_filewatcher *>(x);
    if (w && w->clock) clock_fdelay(w->clock, FILEWATCHER_DELAY);
}
