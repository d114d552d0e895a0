// The path table: folders by path id, the default path and the search path list.
// Ordinary folders get negative ids on first sight and keep them for the life of
// the process; 0 stands for the default path and 32767 never resolves. Lookups may
// come from any thread, so the table sits behind a read-write lock.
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
#include "ruv/path.h"
#include "ruv/post.h"

namespace fs = std::filesystem;

long g_ruv_file_error = 0;

namespace ruv::paths {
namespace {

// Folders found under one added folder are bounded so a recursive add of a huge
// tree (or of "/") cannot stall start-up or fill the table.
constexpr size_t kMaxSubfolders = 4096;
// Ids run from -1 down to -32768.
constexpr size_t kMaxFolders = 32768;

struct SearchEntry {
    short id;
    short parent;  // id of the folder whose recursive add brought this one, 0 for a top folder
};

struct PathTable {
    std::shared_mutex lock;
    std::vector<std::string> folders;  // folders[i] has id -(i + 1)
    std::unordered_map<std::string, short> ids;
    std::vector<short> defaults;
    std::vector<SearchEntry> search;
};

PathTable &table()
{
    static PathTable t;
    return t;
}

std::optional<std::string> folder_locked(PathTable &t, short path)
{
    if (path == PATH_DEFAULT) {
        if (t.defaults.empty()) return std::nullopt;
        return folder_locked(t, t.defaults.front());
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

bool is_readable_folder(const std::string &folder)
{
    std::error_code ec;
    return fs::is_directory(folder, ec);
}

}  // namespace

std::string normalise(const std::string &path)
{
    std::string s = fs::path(path).lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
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
    std::unique_lock guard(t.lock);
    return id_locked(t, folder);
}

std::vector<LookupFolder> default_folders()
{
    PathTable &t = table();
    std::shared_lock guard(t.lock);
    std::vector<LookupFolder> out;
    for (short id : t.defaults)
        if (auto f = folder_locked(t, id)) out.push_back({id, *f});
    return out;
}

std::vector<LookupFolder> search_folders()
{
    PathTable &t = table();
    std::shared_lock guard(t.lock);
    std::vector<LookupFolder> out;
    for (const SearchEntry &e : t.search)
        if (auto f = folder_locked(t, e.id)) out.push_back({e.id, *f});
    return out;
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
}

void path_shutdown(void)
{
    PathTable &t = table();
    std::unique_lock guard(t.lock);
    t.search.clear();
    t.defaults.clear();
    t.ids.clear();
    t.folders.clear();
}

short path_getdefault(void)
{
    return PATH_DEFAULT;
}

short path_setdefault(short path, short recursive)
{
    auto folder = folder_of(path);
    if (!folder) return -1;
    std::vector<std::string> subfolders;
    if (recursive) collect_subfolders(*folder, subfolders);

    PathTable &t = table();
    std::unique_lock guard(t.lock);
    // Resolve the id (0 means the current default's first folder) before replacing the list.
    std::optional<short> first = id_locked(t, *folder);
    if (!first) return -1;
    std::vector<short> list{*first};
    for (const std::string &sub : subfolders)
        if (auto id = id_locked(t, sub)) list.push_back(*id);
    t.defaults = std::move(list);
    return 0;
}

short path_topathname(short path, const char *name, char *fullpath)
{
    if (!fullpath) return -1;
    fullpath[0] = 0;
    auto folder = folder_of(path);
    if (!folder) return -1;
    std::string full = *folder;
    if (name && *name) {
        if (full != "/") full += '/';
        full += name;
    }
    return copy_out(fullpath, MAX_PATH_CHARS, full) ? 0 : -1;
}

short path_frompathname(const char *pathname, short *path, char *filename)
{
    if (path) *path = 0;
    if (filename) filename[0] = 0;
    if (!pathname || pathname[0] != '/' || strlen(pathname) >= MAX_PATH_CHARS) return -1;

    std::string full = normalise(pathname);
    std::error_code ec;
    fs::file_status st = fs::status(full, ec);
    if (ec || !fs::exists(st)) return -1;

    std::string folder = full;
    std::string name;
    bool bundle = fs::is_directory(st) && has_bundle_suffix(fs::path(full).filename().string());
    if (!fs::is_directory(st) || bundle) {
        folder = normalise(fs::path(full).parent_path().string());
        name = fs::path(full).filename().string();
        if (name.size() >= MAX_FILENAME_CHARS) return -1;
    }
    auto id = id_for_folder(folder);
    if (!id) return -1;
    if (path) *path = *id;
    if (filename) copy_out(filename, MAX_FILENAME_CHARS, name);
    return 0;
}

short path_addpath(short path, short recursive, short flags)
{
    (void)flags;
    auto folder = folder_of(path);
    if (!folder || !is_readable_folder(*folder)) return -1;
    std::vector<std::string> subfolders;
    if (recursive) collect_subfolders(*folder, subfolders);

    PathTable &t = table();
    std::unique_lock guard(t.lock);
    auto present = [&](short id) {
        return std::any_of(t.search.begin(), t.search.end(),
                           [id](const SearchEntry &e) { return e.id == id; });
    };
    std::optional<short> top = id_locked(t, *folder);
    if (!top) return -1;
    if (!present(*top)) t.search.push_back({*top, 0});
    for (const std::string &sub : subfolders) {
        auto id = id_locked(t, sub);
        if (id && !present(*id)) t.search.push_back({*id, *top});
    }
    return 0;
}

short path_remove(short list, short path, short children)
{
    if (list != PATH_LIST_SEARCH) return -1;
    auto folder = folder_of(path);
    if (!folder) return -1;
    PathTable &t = table();
    std::unique_lock guard(t.lock);
    auto idit = t.ids.find(*folder);
    if (idit == t.ids.end()) return -1;
    short id = idit->second;
    size_t before = t.search.size();
    if (children) std::erase_if(t.search, [id](const SearchEntry &e) { return e.parent == id; });
    std::erase_if(t.search, [id](const SearchEntry &e) { return e.id == id; });
    return t.search.size() < before ? 0 : -1;
}

short path_insearchpath(short path)
{
    auto folder = folder_of(path);
    if (!folder) return 0;
    for (const LookupFolder &f : search_folders())
        if (f.folder == *folder) return 1;
    return 0;
}

long path_getsearchpath(short *paths, long max)
{
    std::vector<LookupFolder> list = search_folders();
    for (long i = 0; paths && i < max && i < (long)list.size(); i++) paths[i] = list[(size_t)i].id;
    return (long)list.size();
}

short nameinpath(const char *name, short *path)
{
    if (path) *path = 0;
    if (!name || !*name) return -1;
    for (const LookupFolder &f : search_folders()) {
        if (fs::path(f.folder).filename() == name) {
            if (path) *path = f.id;
            return 0;
        }
    }
    return -1;
}
