// The fast path cache: every entry of its folders by name, so that finding a file
// along a long search path costs a few hash lookups and no disk access. The global
// cache follows the search path; the layer's own file operations keep it in step,
// and path_addfile / path_removefile let others tell it about files they made.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "path_internal.h"
#include "ruv/atomarray.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/string.h"
#include "ruv/symbol.h"

// Keeps an index from entry name to the folders that have it, filled by scanning each folder once.
// A folder's record lists the names it put in, so it can be dropped or read again without walking
// the whole index. Lookups take a cache's shared lock and changes its exclusive one; the global
// cache has a second mutex for building and syncing, taken before the cache's own lock.
// path_buildcache publishes the global cache through an atomic pointer and then fills it from the
// search path. Folders it does not hold are reported by position, so a caller can look in those by
// other means.
char g_ruv_enablepathcache = 1;
char g_ruv_use_slow_but_complete_searching = 0;

using namespace ruv::paths;

namespace {

// The transparent hash, with std::equal_to<>, lets find take a string_view without building a
// std::string for each lookup.
struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

struct Hit {
    short folder;
    uint32_t order;  // when the folder was added: earlier folders answer first
    long type;
    bool loose = false;  // a single file told about, not from a folder's record
};

// What one folder put into the index. Its path is kept so that a sync can tell when the id has
// come to mean another folder.
struct FolderRecord {
    uint32_t order;
    std::string path;
    std::vector<std::string> files;
};

}  // namespace

// Names and folders describe the same entries from two sides and must change together under the
// write lock. Loose hits are the exception: they stand in names without a folder record.
struct _pathcache_fast {
    std::shared_mutex lock;
    std::unordered_map<std::string, std::vector<Hit>, NameHash, std::equal_to<>> names;
    std::unordered_map<short, FolderRecord> folders;
    uint32_t next_order = 0;
    // Counts hits, not distinct names: a name found in two folders counts as 2.
    long nfiles = 0;
    // Goes up when a folder is added or dropped, not when a single file changes, since the memo of
    // uncached folders depends only on which folders are held.
    uint64_t generation = 0;
};

namespace {

// Entries of a folder with their types; hidden entries left out, bundles as files.
std::vector<std::pair<std::string, long>> scan(const std::string &folder)
{
    std::vector<std::pair<std::string, long>> out;
    DIR *dir = opendir(folder.c_str());
    // A folder that cannot be opened gives an empty list, just as an empty folder does.
    if (!dir) return out;
    while (struct dirent *e = readdir(dir)) {
        const char *name = e->d_name;
        if (name[0] == '.') continue;
        std::string full = join(folder, name);
        unsigned char kind = e->d_type;
        // Some file systems give no type in d_type, and a link's own type says nothing of its
        // target; stat follows the link and settles both.
        if (kind == DT_LNK || kind == DT_UNKNOWN) {
            struct stat st {};
            if (stat(full.c_str(), &st) != 0) continue;  // dangling link
            kind = S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
        }
        long type;
        if (kind == DT_DIR)
            type = has_bundle_suffix(name) ? (long)FILETYPE_BUNDLE : (long)FILETYPE_FOLDER;
        else
            type = file_type(full, name);
        out.emplace_back(name, type);
    }
    closedir(dir);
    return out;
}

// Keeps at most one hit per folder under a name. A repeated add only updates the type, so nfiles
// does not count the entry twice. The caller holds the write lock.
void add_hit(pathcache_fast *c, const std::string &name, const Hit &hit)
{
    auto &hits = c->names[name];
    for (Hit &h : hits) {
        if (h.folder == hit.folder) {
            h.type = hit.type;
            return;
        }
    }
    hits.push_back(hit);
    // Hits can arrive out of order: a file noted later in the folder of order 0 must still come
    // before a hit of order 3 that is already there.
    std::sort(hits.begin(), hits.end(), [](const Hit &a, const Hit &b) { return a.order < b.order; });
    c->nfiles++;
}

// Takes out the folder's hit for this name and leaves those of other folders. An unknown name
// changes nothing, and a name without hits left is erased, so a name in the map has at least one
// hit. The caller holds the write lock.
void remove_hit(pathcache_fast *c, const std::string &name, short folder)
{
    auto it = c->names.find(name);
    if (it == c->names.end()) return;
    size_t before = it->second.size();
    std::erase_if(it->second, [folder](const Hit &h) { return h.folder == folder; });
    c->nfiles -= (long)(before - it->second.size());
    if (it->second.empty()) c->names.erase(it);
}

// Removes the hits through the folder's own list, so the cost follows the size of that folder and
// not of the cache. The record must go last, since the names are read from it. The caller holds
// the write lock.
void drop_folder_locked(pathcache_fast *c, short folder)
{
    auto it = c->folders.find(folder);
    if (it == c->folders.end()) return;
    for (const std::string &name : it->second.files) remove_hit(c, name, folder);
    c->folders.erase(it);
    c->generation++;
}

// Empties the cache (its write lock held); each folder dropped as one is.
void drop_all_locked(pathcache_fast *c)
{
    // The ids are copied first because dropping a folder erases it from the map being walked.
    std::vector<short> all;
    for (auto &[id, rec] : c->folders) all.push_back(id);
    for (short id : all) drop_folder_locked(c, id);
    // Clears the loose hits too, which no folder record leads to.
    c->names.clear();
    c->nfiles = 0;
}

// Reads a folder and puts it in the cache, replacing what was held for the same id. The caller
// must not hold the cache's lock, as it is taken here.
short add_folder(pathcache_fast *c, short folder)
{
    auto path = folder_of(folder);
    if (!path || folder == PATH_DEFAULT) return -1;
    auto entries = scan(*path);  // outside the lock: the disk is slow
    std::unique_lock guard(c->lock);
    drop_folder_locked(c, folder);
    // A folder added again gets a new order and moves behind the others. If folders 3 and 5 got
    // orders 0 and 1, adding 3 again gives it order 2, and 5 then answers first in
    // pathcache_fast_locatefile.
    FolderRecord rec{c->next_order++, *path, {}};
    rec.files.reserve(entries.size());
    for (auto &[name, type] : entries) {
        add_hit(c, name, {folder, rec.order, type});
        rec.files.push_back(name);
    }
    c->folders.emplace(folder, std::move(rec));
    c->generation++;
    return 0;
}

bool included(long type, const long *types, short count)
{
    return typelist_included(type, types, count) != 0;
}

// The global cache of the search path: made by path_buildcache, never freed while the
// process runs (lookups on other threads may hold it).
struct Global {
    std::mutex lock;  // building and syncing
    pathcache_fast *cache = nullptr;
    bool built = false;
    std::atomic<pathcache_fast *> active{nullptr};  // the cache while built, for lookups without a lock
};

Global &global()
{
    static Global g;
    return g;
}

// Null until path_buildcache has run and after path_dropcache. It does not look at
// g_ruv_enablepathcache, so file changes are still noted while lookups through the cache are
// switched off.
pathcache_fast *global_cache()
{
    // Acquire pairs with the release store in path_buildcache: a thread that sees the pointer also
    // sees the finished object behind it.
    return global().active.load(std::memory_order_acquire);
}

// Makes the global cache hold exactly the folders of the search path; with reread,
// every folder is read from the disk again, those it held already too.
void sync_global(bool reread = false)
{
    Global &g = global();
    std::lock_guard guard(g.lock);
    if (!g.built || !g.cache) return;
    auto snap = list_snapshot(PATH_LIST_SEARCH);
    std::unordered_set<short> wanted;
    for (const LookupFolder &f : snap->folders) wanted.insert(f.id);
    {
        // This block ends before the folders are added, because add_folder and
        // pathcache_fast_containsfolder take the same lock themselves and it is not recursive.
        std::unique_lock w(g.cache->lock);
        std::vector<short> stale;
        for (auto &[id, rec] : g.cache->folders) {
            auto now = folder_of(id);
            // A record is stale when its id has left the search path, no longer names a folder, or
            // names a different path than the one that was read.
            if (reread || !wanted.count(id) || !now || *now != rec.path) stale.push_back(id);
        }
        for (short id : stale) drop_folder_locked(g.cache, id);
    }
    for (const LookupFolder &f : snap->folders)
        if (!pathcache_fast_containsfolder(g.cache, f.id)) add_folder(g.cache, f.id);
}

// Remembers the last answer of global_uncached_positions with the list version, cache generation
// and cache it was made for. A difference in any of them means working it out again.
struct PlanMemo {
    std::mutex lock;
    uint64_t list_version = 0;
    uint64_t generation = UINT64_MAX;
    pathcache_fast *cache = nullptr;
    std::shared_ptr<const std::vector<int32_t>> uncached;
};

// Slot 0 is for the current search path, slot 1 for the other lists, so that lookups in those do
// not push out the search path's answer.
PlanMemo g_memos[2];

}  // namespace

namespace ruv::paths {

bool global_cache_active()
{
    return g_ruv_enablepathcache && global_cache() != nullptr;
}

bool global_cache_holds(short folder)
{
    pathcache_fast *c = g_ruv_enablepathcache ? global_cache() : nullptr;
    return c && pathcache_fast_containsfolder(c, folder);
}

// Finds the hit that stands earliest in the given list, whatever the order of the candidates. With
// the first candidate in the folder at position 2 and the second in the one at position 0, the
// second wins. At equal positions the earlier candidate stays, because only a smaller position
// replaces the best.
std::optional<CacheAnswer> global_cache_best(const ListSnapshot &list,
                                             const std::vector<std::string> &candidates, const long *types,
                                             short count)
{
    pathcache_fast *c = g_ruv_enablepathcache ? global_cache() : nullptr;
    if (!c) return std::nullopt;
    std::optional<CacheAnswer> best;
    // Held for the whole call so that the address compared below cannot be reused by another
    // snapshot.
    auto search = list_snapshot(PATH_LIST_SEARCH);
    std::shared_lock guard(c->lock);
    for (size_t i = 0; i < candidates.size(); i++) {
        const std::string &name = candidates[i];
        // Keys are plain entry names, so a candidate with a slash cannot match one.
        if (name.find('/') != std::string::npos) continue;
        auto it = c->names.find(std::string_view(name));
        if (it == c->names.end()) continue;
        for (const Hit &h : it->second) {
            int32_t pos = list.position(h.folder);
            // A loose file whose folder is not in the list gets a position behind the real
            // folders, and only when the search path itself is being searched.
            if (pos < 0 && h.loose && &list == search.get()) pos = INT32_MAX - 1;
            if (pos < 0 || !included(h.type, types, count)) continue;
            if (!best || pos < best->position) best = CacheAnswer{pos, i, h.folder, h.type};
        }
    }
    return best;
}

// Gives the positions in the list whose folders the cache does not hold. For three folders with
// only the middle one cached, the answer is 0 and 2; with no cache in use, it is every position.
std::shared_ptr<const std::vector<int32_t>> global_uncached_positions(const ListSnapshot &list)
{
    pathcache_fast *c = g_ruv_enablepathcache ? global_cache() : nullptr;
    PlanMemo &memo = g_memos[&list == list_snapshot(PATH_LIST_SEARCH).get() ? 0 : 1];
    uint64_t generation = 0;
    if (c) {
        std::shared_lock guard(c->lock);
        // Read before the folders are checked. If the cache changes in between, the answer is
        // stored under the older generation and the next call works it out again.
        generation = c->generation;
    }
    std::lock_guard guard(memo.lock);
    if (memo.uncached && memo.list_version == list.version && memo.generation == generation &&
        memo.cache == c)
        return memo.uncached;
    auto out = std::make_shared<std::vector<int32_t>>();
    for (size_t i = 0; i < list.folders.size(); i++)
        if (!c || !pathcache_fast_containsfolder(c, list.folders[i].id)) out->push_back((int32_t)i);
    memo.list_version = list.version;
    memo.generation = generation;
    memo.cache = c;
    // The shared vector is replaced, never changed, so callers still holding the previous answer
    // can go on reading it.
    memo.uncached = out;
    return out;
}

// Adds one new entry to a folder the cache already holds. Hidden names are refused, as in scan,
// and a folder without a record is left alone: recording one file would make the folder look fully
// read.
void cache_note_added(const std::string &folder, const std::string &name)
{
    pathcache_fast *c = global_cache();
    if (!c || name.empty() || name[0] == '.' || name.find('/') != std::string::npos) return;
    auto id = known_id(normalise(folder));
    if (!id) return;
    // Worked out before the write lock is taken, so that lookups do not wait for it.
    auto type = entry_type(folder, name);
    if (!type) return;
    std::unique_lock guard(c->lock);
    auto it = c->folders.find(*id);
    if (it == c->folders.end()) return;
    // The name is listed once even if the file is noted again, which keeps the record's count
    // right.
    if (std::find(it->second.files.begin(), it->second.files.end(), name) == it->second.files.end())
        it->second.files.push_back(name);
    add_hit(c, name, {*id, it->second.order, *type});
}

void cache_note_removed(const std::string &folder, const std::string &name)
{
    pathcache_fast *c = global_cache();
    if (!c) return;
    auto id = known_id(normalise(folder));
    if (!id) return;
    std::unique_lock guard(c->lock);
    auto it = c->folders.find(*id);
    if (it == c->folders.end()) return;
    std::erase(it->second.files, name);
    remove_hit(c, name, *id);
}

void cache_note_search_changed()
{
    sync_global();
    index_note_search_changed();
}

void cache_note_search_set()
{
    sync_global(true);
    index_note_search_changed();
}

}  // namespace ruv::paths

pathcache_fast *pathcache_fast_new(long flags)
{
    (void)flags;
    return new (std::nothrow) pathcache_fast;
}

void pathcache_fast_free(pathcache_fast *cache)
{
    if (!cache) return;
    Global &g = global();
    {
        // g.cache is read under the lock that guards its changes.
        std::lock_guard guard(g.lock);
        if (cache == g.cache) return;  // the global cache lives as long as the process
    }
    delete cache;
}

short pathcache_fast_addfolder(pathcache_fast *cache, short folder)
{
    return cache ? add_folder(cache, folder) : -1;
}

short pathcache_fast_removefolder(pathcache_fast *cache, short folder)
{
    if (!cache) return -1;
    std::unique_lock guard(cache->lock);
    if (!cache->folders.count(folder)) return -1;
    drop_folder_locked(cache, folder);
    return 0;
}

short pathcache_fast_containsfolder(pathcache_fast *cache, short folder)
{
    if (!cache) return 0;
    std::shared_lock guard(cache->lock);
    return cache->folders.count(folder) ? 1 : 0;
}

// Answers with the first hit of an accepted type, in the order the folders were added and not by
// any search list. Both outputs are optional and are 0 when nothing is found.
short pathcache_fast_locatefile(pathcache_fast *cache, const char *name, short *path, long *type,
                                const long *types, short count)
{
    if (path) *path = 0;
    if (type) *type = 0;
    if (!cache || !name) return -1;
    std::shared_lock guard(cache->lock);
    auto it = cache->names.find(std::string_view(name));
    if (it == cache->names.end()) return -1;
    for (const Hit &h : it->second) {
        if (!included(h.type, types, count)) continue;
        if (path) *path = h.folder;
        if (type) *type = h.type;
        return 0;
    }
    return -1;
}

long pathcache_fast_size(pathcache_fast *cache)
{
    if (!cache) return 0;
    std::shared_lock guard(cache->lock);
    return cache->nfiles;
}

// Makes the cache on first use and reads the whole search path. Called again, it empties the same
// object first, so every folder is read from the disk anew.
void path_buildcache(void)
{
    Global &g = global();
    {
        std::lock_guard guard(g.lock);
        if (!g.cache) g.cache = new pathcache_fast;
        std::unique_lock w(g.cache->lock);
        drop_all_locked(g.cache);
        g.built = true;
        // Published while still empty. Until sync_global has read a folder, that folder counts as
        // uncached, so lookups meanwhile are not told that its files are missing.
        g.active.store(g.cache, std::memory_order_release);
    }
    // Called after the block has let go of both locks, since sync_global takes them itself.
    sync_global();
}

void path_dropcache(void)
{
    Global &g = global();
    std::lock_guard guard(g.lock);
    if (!g.cache) return;
    std::unique_lock w(g.cache->lock);
    // The object is emptied but not deleted, because a lookup on another thread may have loaded
    // the pointer just before. The next path_buildcache uses it again.
    drop_all_locked(g.cache);
    g.built = false;
    g.active.store(nullptr, std::memory_order_release);
}

namespace {

void free_global_cache()
{
    Global &g = global();
    std::lock_guard guard(g.lock);
    g.active.store(nullptr, std::memory_order_release);
    delete g.cache;
    g.cache = nullptr;
    g.built = false;
}

// The process frees the global cache at its end (the shutdown keeps no lookups running).
struct GlobalReaper {
    ~GlobalReaper() { free_global_cache(); }
} g_reaper;

}  // namespace

namespace {

// One file told about by path_addfile: answered after the search path's folders.
bool add_loose(const std::string &full)
{
    pathcache_fast *c = global_cache();
    if (!c) return false;
    size_t cut = full.find_last_of('/');
    // For "/a.wav" the last slash is at 0 and the part before it would be empty, so the root
    // folder is named outright.
    std::string folder = cut == 0 ? std::string("/") : full.substr(0, cut);
    std::string name = full.substr(cut + 1);
    auto type = entry_type(folder, name);
    auto id = id_for_folder(folder);
    if (!type || !id || name.empty()) return false;
    {
        std::unique_lock guard(c->lock);
        if (!c->folders.count(*id)) {
            // The highest order sorts the hit behind those from recorded folders.
            add_hit(c, name, {*id, UINT32_MAX, *type, true});
            return true;
        }
    }
    // Reached with the lock released, since cache_note_added takes it again.
    cache_note_added(folder, name);  // a file of a folder the cache holds joins its record
    return true;
}

}  // namespace

short path_addfile(const char *fullpath)
{
    auto full = fullpath ? absolute_of(fullpath) : std::nullopt;
    if (!full || !add_loose(*full)) return -1;
    index_note_file(full->c_str(), true);
    return 0;
}

namespace {

// Takes one file out, whether it came from a folder's record or was loose. It uses known_id rather
// than id_for_folder, as a file can only be in the cache under an id that already exists.
short remove_cached_file(const std::optional<std::string> &full)
{
    pathcache_fast *c = global_cache();
    if (!full || !c) return -1;
    size_t cut = full->find_last_of('/');
    std::string folder = cut == 0 ? std::string("/") : full->substr(0, cut);
    std::string name = full->substr(cut + 1);
    auto id = known_id(folder);
    if (!id) return -1;
    std::unique_lock guard(c->lock);
    auto it = c->names.find(std::string_view(name));
    if (it == c->names.end()) return -1;
    bool had =
        std::any_of(it->second.begin(), it->second.end(), [&](const Hit &h) { return h.folder == *id; });
    if (!had) return -1;
    auto rec = c->folders.find(*id);
    if (rec != c->folders.end()) std::erase(rec->second.files, name);
    remove_hit(c, name, *id);
    return 0;
}

}  // namespace

// Fails only when neither the cache nor the file index knew the file.
short path_removefile(const char *fullpath)
{
    auto full = fullpath ? absolute_of(fullpath) : std::nullopt;
    // Both removals run before the results are combined, so success in the cache does not leave
    // the file in the index.
    const short cached = remove_cached_file(full);
    const long indexed = full ? index_note_file(full->c_str(), false) : -1;
    return cached == 0 || indexed == 0 ? 0 : -1;
}

namespace {

// The text of a symbol or string atom; null for anything else.
const char *atom_text(const atom &a)
{
    if (a.type == atomtype_sym && a.value.v_sym) return a.value.v_sym->name;
    if (a.type == atomtype_obj && a.value.v_obj && object_classname_compare(a.value.v_obj, gensym("string")))
        return string_getptr((string *)a.value.v_obj);
    return nullptr;
}

}  // namespace

long path_addfiles(struct _atomarray *paths)
{
    long ac = 0;
    atom *av = nullptr;
    if (!paths || atomarray_getatoms(paths, &ac, &av) != 0) return 0;
    long accepted = 0;
    for (long i = 0; i < ac; i++)
        if (const char *text = atom_text(av[i]); text && path_addfile(text) == 0) accepted++;
    return accepted;
}

long path_addfolders(struct _atomarray *paths)
{
    long ac = 0;
    atom *av = nullptr;
    if (!paths || atomarray_getatoms(paths, &ac, &av) != 0) return 0;
    long added = 0;
    for (long i = 0; i < ac; i++) {
        const char *text = atom_text(av[i]);
        if (!text) continue;
        long before = path_getlist(PATH_LIST_SEARCH, nullptr, 0);
        // A folder counts only if the search list grew, so one accepted without lengthening the
        // list is not counted.
        if (path_addnamed(PATH_LIST_SEARCH, text, 0, 0) == 0 &&
            path_getlist(PATH_LIST_SEARCH, nullptr, 0) > before)
            added++;
    }
    return added;
}

void path_dumppathcache(void)
{
    pathcache_fast *c = global_cache();
    if (!c) {
        post("path cache: not built");
        return;
    }
    // The lines are gathered under the shared lock and posted after it is released, so that output
    // does not hold up changes to the cache. The order comes first in each pair, so sorting lists
    // the folders as they were added.
    std::vector<std::pair<uint32_t, std::string>> folders;
    long files = 0;
    {
        std::shared_lock guard(c->lock);
        for (auto &[id, rec] : c->folders)
            folders.emplace_back(rec.order, rec.path + ": " + std::to_string(rec.files.size()) + " files");
        files = c->nfiles;
    }
    std::sort(folders.begin(), folders.end());
    post("path cache: %ld folders, %ld files%s", (long)folders.size(), files,
         g_ruv_enablepathcache ? "" : " (disabled)");
    for (auto &f : folders) post("  %s", f.second.c_str());
}

void ruv::paths::ruv_paths_free_global_cache()
{
    free_global_cache();
}
