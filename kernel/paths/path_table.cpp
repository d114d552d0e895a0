// The path table: folders by path id, and the named path lists (start-up, search,
// action, help, default). Ordinary folders get negative ids on first sight and keep
// them for the life of the process; 0 stands for the default path and 32767 never
// resolves. Lookups may come from any thread, so the table sits behind a read-write
// lock and each list is published as an immutable snapshot that lookups share.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "path_internal.h"
#include "path_normal.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/symbol.h"

namespace fs = std::filesystem;

long g_ruv_file_error = 0;

namespace ruv::paths {
namespace {

// Folders found under one added folder are bounded so a recursive add of a huge
// tree (or of "/") cannot stall start-up or fill the table.
constexpr size_t kMaxSubfolders = 4096;
// Ids run from -1 down to -32768.
constexpr size_t kMaxFolders = 32768;
constexpr long kLists = 5;

struct ListEntry {
    short id;
    short parent;  // id of the folder whose recursive add brought this one, 0 for a top folder
};

struct PathTable {
    std::shared_mutex lock;
    std::vector<std::string> folders;  // folders[i] has id -(i + 1)
    std::unordered_map<std::string, short> ids;
    std::vector<ListEntry> lists[kLists];
    std::shared_ptr<const ListSnapshot> snapshots[kLists];
    uint64_t version = 0;
};

PathTable &table()
{
    static PathTable t;
    return t;
}

bool valid_list(long list)
{
    return list >= 0 && list < kLists;
}

std::optional<std::string> folder_locked(PathTable &t, short path)
{
    if (path == PATH_DEFAULT) {
        const auto &defaults = t.lists[PATH_LIST_DEFAULT];
        if (defaults.empty()) return std::nullopt;
        return folder_locked(t, defaults.front().id);
    }
    if (path >= 0) return std::nullopt;  // PATH_NONE and volume ids are not folders of the table
    size_t index = (size_t)(-(long)path) - 1;
    if (index >= t.folders.size()) return std::nullopt;
    return t.folders[index];
}

std::optional<short> id_locked(PathTable &t, const std::string &folder)
{
    auto it = t.ids.find(folder);
    if (it != t.ids.end()) return it->second;
    if (t.folders.size() >= kMaxFolders) {
        error("path table full: cannot add %s", folder.c_str());
        return std::nullopt;
    }
    t.folders.push_back(folder);
    short id = (short)(-(long)t.folders.size());
    t.ids.emplace(folder, id);
    return id;
}

// Rebuilds the snapshot of one list; the table is locked for writing.
void publish(PathTable &t, long list)
{
    auto snap = std::make_shared<ListSnapshot>();
    snap->version = ++t.version;
    size_t maxindex = 0;
    for (const ListEntry &e : t.lists[list]) {
        auto f = folder_locked(t, e.id);
        if (!f) continue;
        snap->folders.push_back({e.id, *f});
        maxindex = std::max(maxindex, (size_t)(-(long)e.id));
    }
    snap->position_by_index.assign(maxindex, -1);
    for (size_t i = 0; i < snap->folders.size(); i++) {
        size_t index = (size_t)(-(long)snap->folders[i].id) - 1;
        if (snap->position_by_index[index] < 0) snap->position_by_index[index] = (int32_t)i;
    }
    t.snapshots[list] = std::move(snap);
}

bool is_hidden(const std::string &name)
{
    return !name.empty() && name[0] == '.';
}

// Subfolders below `folder`, depth first in name order, without following links
// and without entering bundle folders (a bundle is one file to the path layer).
void collect_subfolders(const fs::path &folder, std::vector<std::string> &out)
{
    std::error_code ec;
    std::vector<fs::path> children;
    for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        std::error_code tec;
        if (!it->is_directory(tec) || it->is_symlink(tec)) continue;
        std::string name = it->path().filename().string();
        if (is_hidden(name) || has_bundle_suffix(name)) continue;
        children.push_back(it->path());
    }
    std::sort(children.begin(), children.end());
    for (const auto &child : children) {
        if (out.size() >= kMaxSubfolders) return;
        out.push_back(normalise(child.string()));
        collect_subfolders(child, out);
    }
}

// Adds a folder (and its subfolders) to a list, skipping folders already there.
short add_to_list(long list, short path, short recursive)
{
    auto folder = folder_of(path);
    if (!folder || !is_folder(*folder)) return -1;
    std::vector<std::string> subfolders;
    if (recursive) collect_subfolders(*folder, subfolders);
    {
        PathTable &t = table();
        std::unique_lock guard(t.lock);
        auto &entries = t.lists[list];
        auto present = [&](short id) {
            return std::any_of(entries.begin(), entries.end(),
                               [id](const ListEntry &e) { return e.id == id; });
        };
        std::optional<short> top = id_locked(t, *folder);
        if (!top) return -1;
        const size_t before = entries.size();
        if (!present(*top)) entries.push_back({*top, 0});
        for (const std::string &sub : subfolders) {
            auto id = id_locked(t, sub);
            if (id && !present(*id)) entries.push_back({*id, *top});
        }
        // Adding folders that are there already (every package rebuild adds them all
        // again) changes nothing the lookups or the cache need to hear of.
        if (entries.size() == before) return 0;
        publish(t, list);
    }
    if (list == PATH_LIST_SEARCH) cache_note_search_changed();
    return 0;
}

// What replacing the list by the folder alone (0: the default list's first folder)
// comes to without building anything: 0 when the list holds that folder alone already,
// -1 when there is no default folder to name, 1 when the list must be built.
int replace_without_building(long list, short path)
{
    PathTable &t = table();
    std::shared_lock guard(t.lock);
    if (path == PATH_DEFAULT && t.lists[PATH_LIST_DEFAULT].empty()) return -1;
    const auto &entries = t.lists[list];
    if (entries.size() != 1 || entries.front().parent != 0) return 1;
    const short id = entries.front().id;
    // A folder of the table, as every id a list holds is.
    const bool folder = id < 0 && static_cast<size_t>(-static_cast<long>(id)) - 1 < t.folders.size();
    return folder && (path == PATH_DEFAULT ? list == PATH_LIST_DEFAULT : path == id) ? 0 : 1;
}

// Replaces a list by one folder and its subfolders.
short replace_list(long list, short path, short recursive)
{
    // Every box a patcher makes sets the default folder to the patcher's and back: most
    // of the time to what it is already, which needs no new snapshot of the list. The
    // search list is set seldom, and setting it reads its folders again.
    if (!recursive && list != PATH_LIST_SEARCH) {
        const int done = replace_without_building(list, path);
        if (done <= 0) return static_cast<short>(done);
    }
    auto folder = folder_of(path);
    if (!folder) return -1;
    std::vector<std::string> subfolders;
    if (recursive) collect_subfolders(*folder, subfolders);
    {
        PathTable &t = table();
        std::unique_lock guard(t.lock);
        // Resolve the id (0 means the current default's first folder) before replacing the list.
        std::optional<short> first = id_locked(t, *folder);
        if (!first) return -1;
        std::vector<ListEntry> entries{{*first, 0}};
        for (const std::string &sub : subfolders)
            if (auto id = id_locked(t, sub)) entries.push_back({*id, *first});
        t.lists[list] = std::move(entries);
        publish(t, list);
    }
    if (list == PATH_LIST_SEARCH) cache_note_search_set();
    return 0;
}

}  // namespace

std::string normalise(const std::string &path)
{
    return normal_form(path);
}

bool is_folder(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string join(const std::string &folder, const std::string &name)
{
    if (name.empty()) return folder;
    return folder == "/" ? folder + name : folder + "/" + name;
}

std::optional<std::string> folder_of(short path)
{
    PathTable &t = table();
    std::shared_lock guard(t.lock);
    return folder_locked(t, path);
}

std::optional<short> id_for_folder(const std::string &folder)
{
    PathTable &t = table();
    {
        std::shared_lock guard(t.lock);
        auto it = t.ids.find(folder);
        if (it != t.ids.end()) return it->second;
    }
    std::unique_lock guard(t.lock);
    return id_locked(t, folder);
}

std::optional<short> known_id(const std::string &folder)
{
    PathTable &t = table();
    std::shared_lock guard(t.lock);
    auto it = t.ids.find(folder);
    if (it == t.ids.end()) return std::nullopt;
    return it->second;
}

std::shared_ptr<const ListSnapshot> list_snapshot(long list)
{
    static const auto empty = std::make_shared<const ListSnapshot>();
    if (!valid_list(list)) return empty;
    PathTable &t = table();
    std::shared_lock guard(t.lock);
    return t.snapshots[list] ? t.snapshots[list] : empty;
}

std::vector<LookupFolder> default_folders()
{
    return list_snapshot(PATH_LIST_DEFAULT)->folders;
}

std::vector<LookupFolder> search_folders()
{
    return list_snapshot(PATH_LIST_SEARCH)->folders;
}

bool copy_out(char *out, size_t size, const std::string &text)
{
    if (!out || size == 0) return false;
    if (text.size() >= size) {
        out[0] = 0;
        return false;
    }
    memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

}  // namespace ruv::paths

using namespace ruv::paths;

void path_init(void)
{
    (void)table();
    // Loadable code reaches the project-aware lookup through this name.
    gensym("__locatefile_extended_flags__")->thing = reinterpret_cast<void *>(&locatefile_extended_flags);
}

void path_shutdown(void)
{
    path_removetempfiles();
    symbol *bound = gensym("__locatefile_extended_flags__");
    if (bound->thing == reinterpret_cast<void *>(&locatefile_extended_flags)) bound->thing = nullptr;
    {
        PathTable &t = table();
        std::unique_lock guard(t.lock);
        for (long i = 0; i < kLists; i++) {
            t.lists[i].clear();
            t.snapshots[i].reset();
        }
        t.ids.clear();
        t.folders.clear();
    }
    ruv_paths_free_global_cache();
}

// The default list's first folder, so that a caller saving the default and setting it
// back later restores that folder itself; 0 only while the list is empty.
short path_getdefault(void)
{
    PathTable &t = table();
    std::shared_lock guard(t.lock);
    const auto &defaults = t.lists[PATH_LIST_DEFAULT];
    return defaults.empty() ? PATH_DEFAULT : defaults.front().id;
}

short path_setdefault(short path, short recursive)
{
    return replace_list(PATH_LIST_DEFAULT, path, recursive);
}

short path_addpath(short path, short recursive, short flags)
{
    (void)flags;
    return add_to_list(PATH_LIST_SEARCH, path, recursive);
}

short path_addnamed(long list, const char *pathtext, short recursive, short flags)
{
    (void)flags;
    if (!valid_list(list) || list == PATH_LIST_ACTION || !pathtext) return -1;
    short path = 0;
    char name[MAX_FILENAME_CHARS];
    if (path_frompathname(pathtext, &path, name) != 0 || name[0]) return -1;
    return add_to_list(list, path, recursive);
}

short path_build(long list, short path, short recursive)
{
    if (!valid_list(list) || list == PATH_LIST_ACTION) return -1;
    auto folder = folder_of(path);
    if (!folder) return -1;
    if (*folder == "/") {
        error("cannot build search path from root directory");
        return -1;
    }
    return replace_list(list, path, recursive);
}

short path_remove(short list, short path, short children)
{
    if (!valid_list(list)) return -1;
    auto folder = folder_of(path);
    if (!folder) return -1;
    short removed = -1;
    {
        PathTable &t = table();
        std::unique_lock guard(t.lock);
        auto idit = t.ids.find(*folder);
        if (idit == t.ids.end()) return -1;
        short id = idit->second;
        auto &entries = t.lists[list];
        size_t before = entries.size();
        if (children) std::erase_if(entries, [id](const ListEntry &e) { return e.parent == id; });
        std::erase_if(entries, [id](const ListEntry &e) { return e.id == id; });
        if (entries.size() < before) {
            removed = 0;
            publish(t, list);
        }
    }
    if (removed == 0 && list == PATH_LIST_SEARCH) cache_note_search_changed();
    return removed;
}

void path_setsearchpath(short path, short recursive)
{
    path_build(PATH_LIST_SEARCH, path, recursive);
}

void path_sethelppath(short path, short recursive)
{
    path_build(PATH_LIST_HELP, path, recursive);
}

void path_setactionpath(short path)
{
    // The action list stays empty: nothing reads it any more, but callers still set it.
    (void)path;
}

long path_getlist(long list, short *paths, long max)
{
    auto snap = list_snapshot(list);
    for (long i = 0; paths && i < max && i < (long)snap->folders.size(); i++)
        paths[i] = snap->folders[(size_t)i].id;
    return (long)snap->folders.size();
}

short path_insearchpath(short path)
{
    auto folder = folder_of(path);
    if (!folder) return 0;
    for (const LookupFolder &f : list_snapshot(PATH_LIST_SEARCH)->folders)
        if (f.folder == *folder) return 1;
    return 0;
}

long path_getsearchpath(short *paths, long max)
{
    return path_getlist(PATH_LIST_SEARCH, paths, max);
}

short nameinpath(const char *name, short *path)
{
    if (path) *path = 0;
    if (!name || !*name) return -1;
    for (const LookupFolder &f : list_snapshot(PATH_LIST_SEARCH)->folders) {
        if (fs::path(f.folder).filename() == name) {
            if (path) *path = f.id;
            return 0;
        }
    }
    return -1;
}
