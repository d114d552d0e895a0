// The foldersentry bundle: the file watcher's folder-change service. A "foldersentry"
// watches one folder; a "fseventstream" follows a root folder and is shared by the
// watchers of its root and of the folders below, with watches in the process's one
// inotify instance on its root and on the folders its watchers follow and those on
// their way (later ones included), never on the rest of the tree. The instance's reader
// thread gathers the folders that changed below each stream for 0.3 s and hands them
// to the main thread through the stream's queue element; there each reaches the
// watchers of exactly that folder. Keys compare paths in composed Unicode form and
// without case.
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <poll.h>
#include <string.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/uversion.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>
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
    struct Tree *tree;        // what the inotify service keeps of this stream
    struct Telling *telling;  // the innermost telling of watchers under way, or null
};

// One telling of a stream's watchers; a callback may run a nested one. Freeing the
// stream marks every telling under way, so none reads the stream again.
struct Telling {
    Telling *outer;
    bool freed = false;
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

// The text of a path's key: composed form, ending in "/", with lower set lower-cased,
// then reversed by characters, so that keys of nearby folders differ in their first
// characters. Safe on any thread.
std::string key_forpath(const std::string &path, bool lower)
{
    std::string key;
    if (!plain_key(path, lower, key) && !unicode_key(path, lower, key)) {
        // Without the library a path is keyed as written.
        key = path;
        if (key.empty() || key.back() != '/') key.push_back('/');
        std::reverse(key.begin(), key.end());
    }
    return key;
}

// The lookup key of a path.
symbol *foldersentry_hashsym_forpath(const std::string &path, bool lower)
{
    return gensym(key_forpath(path, lower).c_str());
}

// ---- the inotify side -----------------------------------------------------------------

// What the service keeps of one stream: its root, the folders its watchers follow, the
// watches it holds and the folders changed below it, gathered for the latency and then
// handed to the main thread. A folder below the root is watched when its lower-cased
// key is one a watcher follows or one on the way from the root to such a folder: a
// change anywhere else reaches no watcher, and new folders matter only on those ways.
struct Tree {
    std::string root;      // ends in "/"
    std::string root_key;  // lower-cased
    // lower-cased key -> how many watchers follow that folder, and how many pass
    // through it on their way from the root
    std::map<std::string, int> followed;
    std::map<std::string, int> through;
    std::set<int> watches;           // the watch descriptors this stream holds
    qelem *q = nullptr;              // the stream's hand-over to the main thread
    std::vector<std::string> batch;  // being gathered, in order, each once
    std::set<std::string> seen;
    Clock::time_point due{};
    std::vector<std::string> ready;  // handed over, not yet taken
    std::set<std::string> ready_set;
};

// One inotify instance and one reader thread serve every stream of the process. Both
// are made on first use and kept: closing an inotify instance waits in the system for
// every watch it held to be retired, milliseconds each time a stream went, while
// removing one watch from an instance that stays open does not wait. A folder seen by
// two streams (a parent's stream made after its child's) is one watch, held by both.
// The system numbers watches afresh (it does not hand out a number again until it has
// gone round), so events still queued for a removed watch, and its IN_IGNORED, find no
// holder and are dropped: the reader never reaches a stream that went.
class Service {
public:
    // The service, or null when the system gives no instance (it is tried again).
    static Service *get()
    {
        static std::mutex making;
        static std::atomic<Service *> made{nullptr};
        if (Service *s = made.load(std::memory_order_acquire)) return s;
        std::lock_guard<std::mutex> lock(making);
        if (Service *s = made.load(std::memory_order_relaxed)) return s;
        int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd < 0) {
            cpost("foldersentry: no inotify instance (error %d): folders are not followed\n", errno);
            return nullptr;
        }
        // Never freed: its thread runs until the process ends.
        auto *s = new Service(fd);
        try {
            std::thread([s] { s->run(); }).detach();
        } catch (const std::system_error &e) {
            cpost("foldersentry: no reader thread (%s): folders are not followed\n", e.what());
            close(fd);
            delete s;
            return nullptr;
        }
        made.store(s, std::memory_order_release);
        return s;
    }

    // Watches the tree's root; false when it cannot be watched (the tree is then not
    // the service's).
    bool add(Tree *t)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (watch_folder(t, t->root) < 0) return false;
        trees_.insert(t);
        return true;
    }

    // A watcher follows a folder below the tree's root (or the root itself): ways are
    // the lower-cased keys of the folders between the root and it, followed its own.
    // The folders that match are watched from the root down, with what they hold
    // on the way.
    void follow(Tree *t, const std::vector<std::string> &ways, const std::string &followed)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const std::string &k : ways) t->through[k]++;
        t->followed[followed]++;
        if (followed == t->root_key) return;
        std::set<int> walked;
        watch_tree(t, t->root, nullptr, walked);
    }

    // A watcher no longer follows the folder: new folders on its way are not watched
    // for it any more. The watches it needed stay while the stream lives.
    void unfollow(Tree *t, const std::vector<std::string> &ways, const std::string &followed)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto drop = [](std::map<std::string, int> &counts, const std::string &k) {
            auto it = counts.find(k);
            if (it != counts.end() && --it->second <= 0) counts.erase(it);
        };
        for (const std::string &k : ways) drop(t->through, k);
        drop(t->followed, followed);
    }

    // The tree leaves the service: its watches go (each removed from the instance when
    // no other tree holds it) and nothing more is gathered for it or handed to it.
    void remove(Tree *t)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        trees_.erase(t);
        for (int wd : t->watches) {
            auto it = holders_.find(wd);
            if (it == holders_.end()) continue;
            std::erase_if(it->second, [t](const Hold &h) { return h.tree == t; });
            if (it->second.empty()) {
                holders_.erase(it);
                inotify_rm_watch(fd_, wd);
            }
        }
        t->watches.clear();
    }

    // Main thread: the folders handed over to the tree so far.
    std::vector<std::string> take_ready(Tree *t)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::string> out;
        out.swap(t->ready);
        t->ready_set.clear();
        return out;
    }

private:
    struct Hold {
        Tree *tree;
        std::string folder;  // ends in "/"
    };

    explicit Service(int fd) : fd_(fd) {}

    // Watches one folder for the tree: its watch descriptor, or -1. Under the lock.
    int watch_folder(Tree *t, const std::string &folder)
    {
        int wd = inotify_add_watch(fd_, folder.c_str(),
                                   kEvents | IN_ONLYDIR | (folder == t->root ? 0 : IN_DONT_FOLLOW));
        if (wd < 0) return -1;
        std::vector<Hold> &holds = holders_[wd];
        auto mine = std::find_if(holds.begin(), holds.end(), [t](const Hold &h) { return h.tree == t; });
        if (mine == holds.end())
            holds.push_back({t, folder});
        else
            mine->folder = folder;
        t->watches.insert(wd);
        return wd;
    }

    // Whether watchers follow or pass folders below the tree's root.
    static bool below_root(const Tree *t)
    {
        return !t->through.empty() || t->followed.size() > t->followed.count(t->root_key);
    }

    // Whether a folder below the tree's root is one a watcher follows or passes.
    static bool wanted(const Tree *t, const std::string &key)
    {
        return t->followed.count(key) || t->through.count(key);
    }

    // Watches the folder for the tree and, when watchers pass through it, the folders
    // in it that they follow or pass, and so on down; the folders watched are added to
    // found. A folder met twice in one walk (a file system mounted inside itself) is
    // not walked again. Under the lock.
    void watch_tree(Tree *t, const std::string &folder, std::vector<std::string> *found,
                    std::set<int> &walked)
    {
        int wd = watch_folder(t, folder);
        if (wd < 0 || !walked.insert(wd).second) return;
        if (found) found->push_back(folder);
        if (folder == t->root ? !below_root(t) : !t->through.count(key_forpath(folder, true))) return;
        DIR *dir = opendir(folder.c_str());
        if (!dir) return;
        std::vector<std::string> subs;
        while (struct dirent *e = readdir(dir)) {
            if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
            std::string sub = folder + e->d_name + "/";
            if (e->d_type != DT_DIR && e->d_type != DT_UNKNOWN) continue;
            if (!wanted(t, key_forpath(sub, true))) continue;
            struct stat st {};
            sub.pop_back();
            if (e->d_type == DT_DIR || (lstat(sub.c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
                subs.push_back(sub + "/");
        }
        closedir(dir);
        for (const std::string &sub : subs) watch_tree(t, sub, found, walked);
    }

    // Reads events as they come; each changed folder joins its trees' batches, and a
    // batch is handed over once it has gathered for the latency.
    void run()
    {
        alignas(inotify_event) char buffer[65536];
        for (;;) {
            pollfd fds[1] = {{fd_, POLLIN, 0}};
            int n = poll(fds, 1, next_timeout());
            if (n < 0 && errno != EINTR) {
                cpost("foldersentry: reading folder changes failed (error %d): folders are not followed\n",
                      errno);
                return;
            }
            if (n > 0 && (fds[0].revents & POLLIN)) {
                for (;;) {
                    ssize_t got = read(fd_, buffer, sizeof buffer);
                    if (got <= 0) break;
                    std::lock_guard<std::mutex> lock(mutex_);
                    take(buffer, got);
                }
            }
            hand_over();
        }
    }

    // Milliseconds until the first batch is due, -1 when none is gathering.
    int next_timeout()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        bool any = false;
        Clock::time_point first{};
        for (const Tree *t : trees_)
            if (!t->batch.empty() && (!any || t->due < first)) {
                first = t->due;
                any = true;
            }
        if (!any) return -1;
        auto left = std::chrono::ceil<std::chrono::milliseconds>(first - Clock::now()).count();
        return left > 0 ? static_cast<int>(left) : 0;
    }

    void changed(Tree *t, const std::string &folder)
    {
        if (t->batch.empty()) t->due = Clock::now() + kLatency;
        if (t->seen.insert(folder).second) t->batch.push_back(folder);
    }

    // The folders that a read of events names: where each happened. An overflow is a
    // change of every root; new folders that watchers follow or pass are watched at
    // once, with what they already hold. Under the lock.
    void take(const char *buffer, ssize_t n)
    {
        for (ssize_t off = 0; off + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
            const auto *ev = reinterpret_cast<const inotify_event *>(buffer + off);
            off += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
            if (ev->mask & IN_Q_OVERFLOW) {
                for (Tree *t : trees_) changed(t, t->root);
                continue;
            }
            auto it = holders_.find(ev->wd);
            if (it == holders_.end()) continue;
            if (ev->mask & IN_IGNORED) {
                // The folder went (or its file system): the system dropped the watch.
                for (const Hold &h : it->second) h.tree->watches.erase(ev->wd);
                holders_.erase(it);
                continue;
            }
            // A copy: watching a new folder may add to the holders.
            const std::vector<Hold> holds = it->second;
            for (const Hold &h : holds) {
                std::vector<std::string> found;
                found.push_back(h.folder);
                if ((ev->mask & IN_ISDIR) && (ev->mask & (IN_CREATE | IN_MOVED_TO)) && ev->len) {
                    const std::string sub = h.folder + ev->name + "/";
                    if (wanted(h.tree, key_forpath(sub, true))) {
                        std::set<int> walked;
                        watch_tree(h.tree, sub, &found, walked);
                    }
                }
                for (const std::string &f : found) changed(h.tree, f);
            }
        }
    }

    // Hands each batch that has gathered for the latency to its stream.
    void hand_over()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const Clock::time_point now = Clock::now();
        for (Tree *t : trees_) {
            if (t->batch.empty() || now < t->due) continue;
            for (std::string &c : t->batch)
                if (t->ready_set.insert(c).second) t->ready.push_back(std::move(c));
            t->batch.clear();
            t->seen.clear();
            // Under the lock: a tree that left the service is never handed anything,
            // and its queue element is freed only after it left.
            qelem_set(t->q);
        }
    }

    const int fd_;
    std::mutex mutex_;  // everything below, and every tree's watches and folders
    std::unordered_map<int, std::vector<Hold>> holders_;  // watch -> the trees holding it
    std::unordered_set<Tree *> trees_;
};

// ---- the stream -----------------------------------------------------------------------

void fseventstream_callback(t_fseventstream *x)
{
    if (!x->tree) return;
    Service *service = Service::get();
    if (!service) return;
    // A watcher's callback may free watchers, and with the last of them this stream.
    Telling telling{x->telling};
    x->telling = &telling;
    for (const std::string &folder : service->take_ready(x->tree)) {
        symbol *key = foldersentry_hashsym_forpath(folder, true);
        auto it = x->children->find(key);
        if (it == x->children->end()) continue;
        // Call a copy of the list, checking each again.
        const std::vector<t_foldersentry *> list = it->second;
        for (t_foldersentry *w : list) {
            auto now = x->children->find(key);
            if (now == x->children->end()) break;
            if (std::find(now->second.begin(), now->second.end(), w) == now->second.end()) continue;
            if (w->callbackset && w->callback && w->userdata) w->callback(w->userdata, key);
            if (telling.freed) return;
        }
    }
    x->telling = telling.outer;
}

void fseventstream_free(t_fseventstream *x)
{
    for (Telling *t = x->telling; t; t = t->outer) t->freed = true;
    x->telling = nullptr;
    if (s_streams) {
        auto it = s_streams->find(foldersentry_hashsym_forpath(x->root, false));
        if (it != s_streams->end() && it->second == x) s_streams->erase(it);
    }
    if (x->tree) {
        if (Service *service = Service::get()) service->remove(x->tree);
        if (x->tree->q) qelem_free(x->tree->q);
        delete x->tree;
        x->tree = nullptr;
    }
    delete x->children;
    x->children = nullptr;
}

t_fseventstream *fseventstream_new(const char *folder)
{
    Service *service = Service::get();
    if (!service) return nullptr;
    auto *x = static_cast<t_fseventstream *>(object_alloc(s_stream_class));
    if (!x) return nullptr;
    snprintf(x->root, sizeof x->root, "%s", folder);
    x->telling = nullptr;
    x->children = new std::unordered_map<symbol *, std::vector<t_foldersentry *>>;
    x->tree = new Tree;
    x->tree->root = folder;
    x->tree->root_key = key_forpath(folder, true);
    x->tree->q = qelem_new(x, reinterpret_cast<method>(fseventstream_callback));
    if (!x->tree->q || !service->add(x->tree)) {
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

// The lower-cased keys of the folders between the stream's root and a folder at or
// below it (ways), and of the folder itself.
void route(const t_fseventstream *stream, const std::string &folder, std::vector<std::string> &ways,
           std::string &followed)
{
    const auto depth = std::count(stream->root, stream->root + strlen(stream->root), '/');
    long seen = 0;
    for (size_t i = 0; i + 1 < folder.size(); ++i)
        if (folder[i] == '/' && ++seen > depth) ways.push_back(key_forpath(folder.substr(0, i + 1), true));
    followed = key_forpath(folder, true);
}

// The stream's watches follow (or no longer follow) the watcher's folder.
void fseventstream_follow(t_fseventstream *stream, const std::string &folder, bool follow)
{
    Service *service = stream->tree ? Service::get() : nullptr;
    if (!service) return;
    std::vector<std::string> ways;
    std::string followed;
    route(stream, folder, ways, followed);
    if (follow)
        service->follow(stream->tree, ways, followed);
    else
        service->unfollow(stream->tree, ways, followed);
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
    if (it != stream->children->end() &&
        std::find(it->second.begin(), it->second.end(), x) != it->second.end()) {
        std::erase(it->second, x);
        if (it->second.empty()) stream->children->erase(it);
        fseventstream_follow(stream, x->folder, false);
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
    fseventstream_follow(stream, text, true);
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
