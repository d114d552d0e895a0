// The foldersentry bundle: the file watcher's folder-change service. A "foldersentry"
// watches one folder; a "fseventstream" follows a root folder and every folder below
// it (later ones included) with inotify, on a thread of its own, and is shared by the
// watchers of its root and of the folders below. The thread gathers the folders that
// changed for 0.3 s and hands them to the main thread through a queue element; there
// each reaches the watchers of exactly that folder. Keys compare paths in composed
// Unicode form and without case.
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <poll.h>
#include <string.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/uversion.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "ruv/class.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/qelem.h"
#include "ruv/symbol.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kLatency = std::chrono::milliseconds(300);
constexpr uint32_t kEvents = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM |
                             IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

using watcher_callback = void (*)(void *, symbol *);

struct t_fseventstream;

struct t_foldersentry {
    object ob;
    long path;
    char folder[MAX_PATH_CHARS];
    symbol *key;
    watcher_callback callback;
    void *userdata;
    char callbackset;
    char fileflag;
};

struct t_fseventstream {
    object ob;
    char root[MAX_PATH_CHARS];
    // lower-cased key -> the watchers of that folder
    std::unordered_map<symbol *, std::vector<t_foldersentry *>> *children;
    struct Service *service;
};

ruvclass *s_watcher_class = nullptr;
ruvclass *s_stream_class = nullptr;
// Streams by the case-kept key of their root folder (main thread only).
std::map<symbol *, t_fseventstream *> *s_streams = nullptr;

// ---- keys ---------------------------------------------------------------------------

// The Unicode library, opened the first time a path needs more than ASCII: the bundle
// loads at start-up, and most paths never need it. Its entries carry the library's
// version in their names, as its headers spell them.
#define FOLDERSENTRY_TEXT(x) #x
#define FOLDERSENTRY_NAME(x) FOLDERSENTRY_TEXT(x)

struct UnicodeLibrary {
    decltype(&u_strFromUTF8WithSub) from_utf8 = nullptr;
    decltype(&u_strToUTF8WithSub) to_utf8 = nullptr;
    decltype(&unorm2_getNFCInstance) nfc_instance = nullptr;
    decltype(&unorm2_normalize) normalize = nullptr;
    decltype(&u_strToLower) to_lower = nullptr;
};

const UnicodeLibrary *open_unicode()
{
    static const char kLibrary[] = "libicuuc.so." FOLDERSENTRY_NAME(U_ICU_VERSION_MAJOR_NUM);
    void *handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    auto *lib = new UnicodeLibrary;
    if (handle) {
        lib->from_utf8 = reinterpret_cast<decltype(lib->from_utf8)>(
            dlsym(handle, FOLDERSENTRY_NAME(u_strFromUTF8WithSub)));
        lib->to_utf8 =
            reinterpret_cast<decltype(lib->to_utf8)>(dlsym(handle, FOLDERSENTRY_NAME(u_strToUTF8WithSub)));
        lib->nfc_instance = reinterpret_cast<decltype(lib->nfc_instance)>(
            dlsym(handle, FOLDERSENTRY_NAME(unorm2_getNFCInstance)));
        lib->normalize =
            reinterpret_cast<decltype(lib->normalize)>(dlsym(handle, FOLDERSENTRY_NAME(unorm2_normalize)));
        lib->to_lower =
            reinterpret_cast<decltype(lib->to_lower)>(dlsym(handle, FOLDERSENTRY_NAME(u_strToLower)));
    }
    if (!lib->from_utf8 || !lib->to_utf8 || !lib->nfc_instance || !lib->normalize || !lib->to_lower) {
        cpost("foldersentry: %s does not open; paths outside ASCII are compared as written\n", kLibrary);
        delete lib;
        return nullptr;
    }
    return lib;
}

const UnicodeLibrary *unicode()
{
    static const UnicodeLibrary *lib = open_unicode();
    return lib;
}

// Runs one of the library's conversions into out, growing out once when it is short.
template <typename Out, typename Convert>
bool convert_into(Out &out, size_t guess, Convert convert)
{
    out.resize(guess);
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = convert(out.data(), static_cast<int32_t>(out.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR || status == U_STRING_NOT_TERMINATED_WARNING) {
        out.resize(static_cast<size_t>(length) + 1);
        status = U_ZERO_ERROR;
        length = convert(out.data(), static_cast<int32_t>(out.size()), &status);
    }
    if (U_FAILURE(status)) return false;
    out.resize(static_cast<size_t>(length));
    return true;
}

// Reverses the code units, then puts each surrogate pair back in its order, so that
// a character outside the basic plane stays one character.
void reverse_characters(std::u16string &text)
{
    std::reverse(text.begin(), text.end());
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (U16_IS_TRAIL(text[i]) && U16_IS_LEAD(text[i + 1])) {
            std::swap(text[i], text[i + 1]);
            ++i;
        }
}

// The key of a path with a byte outside ASCII, or whose lower-casing the locale may
// decide: in UTF-16, composed, lower-cased in the default locale when asked.
bool unicode_key(const std::string &path, bool lower, std::string &key)
{
    const UnicodeLibrary *lib = unicode();
    if (!lib) return false;
    std::u16string text;
    if (!convert_into(text, path.size() + 1, [&](char16_t *out, int32_t room, UErrorCode *status) {
            int32_t length = 0;
            lib->from_utf8(out, room, &length, path.data(), static_cast<int32_t>(path.size()), 0xFFFD,
                           nullptr, status);
            return length;
        }))
        return false;
    UErrorCode status = U_ZERO_ERROR;
    if (const UNormalizer2 *nfc = lib->nfc_instance(&status); U_SUCCESS(status)) {
        std::u16string composed;
        if (convert_into(composed, text.size() * 3 + 1, [&](char16_t *out, int32_t room, UErrorCode *st) {
                return lib->normalize(nfc, text.data(), static_cast<int32_t>(text.size()), out, room, st);
            }))
            text.swap(composed);
    }
    if (text.empty() || text.back() != u'/') text.push_back(u'/');
    if (lower) {
        std::u16string lowered;
        if (convert_into(lowered, text.size() * 3 + 1, [&](char16_t *out, int32_t room, UErrorCode *st) {
                return lib->to_lower(out, room, text.data(), static_cast<int32_t>(text.size()), nullptr, st);
            }))
            text.swap(lowered);
    }
    reverse_characters(text);
    return convert_into(key, text.size() * 3 + 1, [&](char *out, int32_t room, UErrorCode *st) {
        int32_t length = 0;
        lib->to_utf8(out, room, &length, text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr, st);
        return length;
    });
}

// The key of a path that is its own composed form: ASCII, and without an "I", whose
// lower case some locales make a letter outside ASCII.
bool plain_key(const std::string &path, bool lower, std::string &key)
{
    for (unsigned char c : path)
        if (c >= 0x80 || (lower && c == 'I')) return false;
    key = path;
    if (key.empty() || key.back() != '/') key.push_back('/');
    if (lower)
        for (char &c : key)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    std::reverse(key.begin(), key.end());
    return true;
}

// The lookup key of a path: composed form, ending in "/", with lower set lower-cased,
// then reversed by characters, so that keys of nearby folders differ in their first
// characters.
symbol *foldersentry_hashsym_forpath(const std::string &path, bool lower)
{
    std::string key;
    if (!plain_key(path, lower, key) && !unicode_key(path, lower, key)) {
        // Without the library a path is keyed as written.
        key = path;
        if (key.empty() || key.back() != '/') key.push_back('/');
        std::reverse(key.begin(), key.end());
    }
    return gensym(key.c_str());
}

// ---- the inotify side -----------------------------------------------------------------

// One inotify descriptor over a tree, its thread and the folders waiting to be told.
struct Service {
    int fd = -1;
    int wake = -1;
    std::string root;                              // ends in "/"
    std::unordered_map<int, std::string> folders;  // watch -> folder path ending in "/"; the thread's
    std::thread thread;
    qelem *q = nullptr;
    std::mutex mutex;
    std::vector<std::string> ready;  // folders to tell, in order, each once
    std::set<std::string> ready_set;

    // Watches the folder and every folder below it; the folders newly watched are
    // added to found.
    void watch_tree(const std::string &folder, std::vector<std::string> *found)
    {
        int wd = inotify_add_watch(fd, folder.c_str(),
                                   kEvents | IN_ONLYDIR | (folder == root ? 0 : IN_DONT_FOLLOW));
        if (wd < 0) return;
        folders[wd] = folder;
        if (found) found->push_back(folder);
        DIR *dir = opendir(folder.c_str());
        if (!dir) return;
        std::vector<std::string> subs;
        while (struct dirent *e = readdir(dir)) {
            if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
            std::string sub = folder + e->d_name;
            struct stat st {};
            if (e->d_type == DT_DIR ||
                (e->d_type == DT_UNKNOWN && lstat(sub.c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
                subs.push_back(sub + "/");
        }
        closedir(dir);
        for (const std::string &sub : subs) watch_tree(sub, found);
    }

    bool start(const std::string &folder)
    {
        root = folder;
        fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (fd < 0 || wake < 0) return false;
        watch_tree(root, nullptr);
        if (folders.empty()) return false;
        thread = std::thread([this] { run(); });
        return true;
    }

    void stop()
    {
        if (thread.joinable()) {
            uint64_t one = 1;
            [[maybe_unused]] ssize_t n = write(wake, &one, sizeof one);
            thread.join();
        }
        if (fd >= 0) close(fd);
        if (wake >= 0) close(wake);
        fd = wake = -1;
    }

    // Gathers changed folders for the latency, then hands them over.
    void run()
    {
        alignas(inotify_event) char buffer[65536];
        std::vector<std::string> batch;
        std::set<std::string> seen;
        Clock::time_point due{};
        for (;;) {
            int timeout = -1;
            if (!batch.empty()) {
                auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now()).count();
                timeout = left > 0 ? static_cast<int>(left) : 0;
            }
            pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
            int n = poll(fds, 2, timeout);
            if (n < 0 && errno != EINTR) return;
            if (n > 0 && fds[1].revents) return;
            if (n > 0 && (fds[0].revents & POLLIN)) {
                for (;;) {
                    ssize_t got = read(fd, buffer, sizeof buffer);
                    if (got <= 0) break;
                    std::vector<std::string> changed;
                    take(buffer, got, changed);
                    for (std::string &c : changed) {
                        if (batch.empty()) due = Clock::now() + kLatency;
                        if (seen.insert(c).second) batch.push_back(std::move(c));
                    }
                }
            }
            if (!batch.empty() && Clock::now() >= due) {
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    for (std::string &c : batch)
                        if (ready_set.insert(c).second) ready.push_back(std::move(c));
                }
                batch.clear();
                seen.clear();
                qelem_set(q);
            }
        }
    }

    // The folders that a read of events names: where each happened. An overflow is a
    // change of the root; new folders are watched at once, with what they already hold.
    void take(const char *buffer, ssize_t n, std::vector<std::string> &changed)
    {
        for (ssize_t off = 0; off + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
            const auto *ev = reinterpret_cast<const inotify_event *>(buffer + off);
            off += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
            if (ev->mask & IN_Q_OVERFLOW) {
                changed.push_back(root);
                continue;
            }
            auto it = folders.find(ev->wd);
            if (it == folders.end()) continue;
            if (ev->mask & IN_IGNORED) {
                folders.erase(it);
                continue;
            }
            const std::string folder = it->second;
            changed.push_back(folder);
            if ((ev->mask & IN_ISDIR) && (ev->mask & (IN_CREATE | IN_MOVED_TO)) && ev->len)
                watch_tree(folder + ev->name + "/", &changed);
        }
    }

    // Main thread: the folders gathered so far.
    std::vector<std::string> take_ready()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::string> out;
        out.swap(ready);
        ready_set.clear();
        return out;
    }
};

// ---- the stream -----------------------------------------------------------------------

void fseventstream_callback(t_fseventstream *x)
{
    if (!x->service) return;
    for (const std::string &folder : x->service->take_ready()) {
        symbol *key = foldersentry_hashsym_forpath(folder, true);
        auto it = x->children->find(key);
        if (it == x->children->end()) continue;
        // A callback may free watchers: call a copy of the list, checking each again.
        const std::vector<t_foldersentry *> list = it->second;
        for (t_foldersentry *w : list) {
            auto now = x->children->find(key);
            if (now == x->children->end()) break;
            if (std::find(now->second.begin(), now->second.end(), w) == now->second.end()) continue;
            if (w->callbackset && w->callback && w->userdata) w->callback(w->userdata, key);
        }
    }
}

void fseventstream_free(t_fseventstream *x)
{
    if (s_streams) {
        auto it = s_streams->find(foldersentry_hashsym_forpath(x->root, false));
        if (it != s_streams->end() && it->second == x) s_streams->erase(it);
    }
    if (x->service) {
        x->service->stop();
        if (x->service->q) qelem_free(x->service->q);
        delete x->service;
        x->service = nullptr;
    }
    delete x->children;
    x->children = nullptr;
}

t_fseventstream *fseventstream_new(const char *folder)
{
    auto *x = static_cast<t_fseventstream *>(object_alloc(s_stream_class));
    if (!x) return nullptr;
    snprintf(x->root, sizeof x->root, "%s", folder);
    x->children = new std::unordered_map<symbol *, std::vector<t_foldersentry *>>;
    x->service = new Service;
    x->service->q = qelem_new(x, reinterpret_cast<method>(fseventstream_callback));
    if (!x->service->q || !x->service->start(folder)) {
        object_free(x);
        return nullptr;
    }
    return x;
}

// The stream of the folder or of the nearest parent folder that has one.
t_fseventstream *find_stream(const std::string &folder)
{
    if (!s_streams) return nullptr;
    std::string path = folder;
    for (;;) {
        auto it = s_streams->find(foldersentry_hashsym_forpath(path, false));
        if (it != s_streams->end()) return it->second;
        if (path.size() <= 1) return nullptr;
        size_t slash = path.find_last_of('/', path.size() - 2);
        if (slash == std::string::npos) return nullptr;
        path.resize(slash + 1);
    }
}

// ---- the watcher ----------------------------------------------------------------------

void foldersentry_setcallback(t_foldersentry *x, watcher_callback fn, void *userdata)
{
    x->callback = fn;
    x->userdata = userdata;
    x->callbackset = 1;
}

void foldersentry_detach(t_foldersentry *x)
{
    if (!x->folder[0]) return;
    t_fseventstream *stream = find_stream(x->folder);
    if (!stream) return;
    symbol *key = foldersentry_hashsym_forpath(x->folder, true);
    auto it = stream->children->find(key);
    if (it != stream->children->end()) {
        std::erase(it->second, x);
        if (it->second.empty()) stream->children->erase(it);
    }
    if (stream->children->empty()) object_free(stream);
}

void foldersentry_setpath(t_foldersentry *x, long path, long flag)
{
    foldersentry_detach(x);
    x->folder[0] = 0;
    x->key = nullptr;
    x->path = static_cast<short>(path);
    x->fileflag = flag != 0;
    char folder[MAX_PATH_CHARS];
    if (path_toabsolutesystempath(static_cast<short>(path), "", folder) != 0 || folder[0] != '/') return;
    std::string text = folder;
    if (text.back() != '/') text += "/";
    if (text.size() >= sizeof x->folder) return;
    t_fseventstream *stream = find_stream(text);
    if (!stream) {
        stream = fseventstream_new(text.c_str());
        if (!stream) return;
        (*s_streams)[foldersentry_hashsym_forpath(text, false)] = stream;
    }
    snprintf(x->folder, sizeof x->folder, "%s", text.c_str());
    x->key = foldersentry_hashsym_forpath(text, false);
    (*stream->children)[foldersentry_hashsym_forpath(text, true)].push_back(x);
}

void foldersentry_free(t_foldersentry *x)
{
    x->callbackset = 0;
    foldersentry_detach(x);
}

void *foldersentry_new()
{
    auto *x = static_cast<t_foldersentry *>(object_alloc(s_watcher_class));
    if (!x) return nullptr;
    x->path = 0;
    x->folder[0] = 0;
    x->key = nullptr;
    x->callback = nullptr;
    x->userdata = nullptr;
    x->callbackset = 0;
    x->fileflag = 0;
    return x;
}

template <typename F>
method as_method(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

void register_classes()
{
    ruvclass *w = class_new("foldersentry", as_method(foldersentry_new), as_method(foldersentry_free),
                            sizeof(t_foldersentry), nullptr, 0);
    class_addmethod(w, as_method(foldersentry_setcallback), "setcallback", atomtype_cant, 0);
    class_addmethod(w, as_method(foldersentry_setpath), "setpath", atomtype_cant, 0);
    class_register(gensym("nobox"), w);
    s_watcher_class = w;
    ruvclass *s = class_new("fseventstream", nullptr, as_method(fseventstream_free), sizeof(t_fseventstream),
                            nullptr, 0);
    class_register(gensym("nobox"), s);
    s_stream_class = s;
    s_streams = new std::map<symbol *, t_fseventstream *>;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) long foldersentry_initclass(void)
{
    static std::once_flag once;
    std::call_once(once, register_classes);
    return s_watcher_class && s_stream_class ? 0 : -1;
}

extern "C" __attribute__((visibility("default"))) void ext_main(void *)
{
    foldersentry_initclass();
}
