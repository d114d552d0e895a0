// Locating files by name. A full path name (or a volume form such as "Q31:/...")
// resolves directly; a plain or relative name is looked for, in order, in the
// collectives, the folder of the current event's patcher, the current project, the
// default path and the search path (through the fast path cache when it is built),
// as given and with each suffix registered for the accepted types ("ruvprobe" finds
// the bundle "ruvprobe.rvq"). Collectives, patchers and projects answer through hooks
// their subsystems register.
#include <strings.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "path_internal.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace fs = std::filesystem;
using namespace ruv::paths;

char g_ruv_searchformissingfiles = 1;

namespace {

std::atomic<locatefile_hook> g_collective_hook{nullptr};
std::atomic<locatefile_hook> g_project_hook{nullptr};
std::atomic<locatefile_folderhook> g_patcher_hook{nullptr};
std::atomic<locatefile_searchpathhook> g_project_searchpath_hook{nullptr};

struct Found {
    short path;
    long type;
    std::string name;
};

bool ends_with_ci(const std::string &text, const std::string &suffix)
{
    if (text.size() < suffix.size()) return false;
    return strcasecmp(text.c_str() + text.size() - suffix.size(), suffix.c_str()) == 0;
}

// The suffixes of a type list, in list order without repeats. Lookups repeat the
// same few lists, so each thread keeps the last one it derived.
const std::vector<std::string> &suffixes_of(const long *types, short count)
{
    struct Memo {
        uint64_t version = 0;
        std::vector<long> types;
        std::vector<std::string> suffixes;
    };
    thread_local Memo memo;
    uint64_t version = registry_version();
    if (memo.version == version && memo.types.size() == (size_t)count &&
        std::equal(memo.types.begin(), memo.types.end(), types))
        return memo.suffixes;
    memo.version = version;
    memo.types.assign(types, types + count);
    memo.suffixes.clear();
    for (short i = 0; i < count; i++)
        for (const std::string &s : *suffixes_for_type(types[i]))
            if (std::find(memo.suffixes.begin(), memo.suffixes.end(), s) == memo.suffixes.end())
                memo.suffixes.push_back(s);
    return memo.suffixes;
}

// The name as given, then with each suffix of the accepted types it does not end with yet.
std::vector<std::string> candidates(const std::string &name, const long *types, short count)
{
    std::vector<std::string> out{name};
    if (count <= 0 || !types) return out;
    const std::vector<std::string> &suffixes = suffixes_of(types, count);
    out.reserve(suffixes.size() + 1);
    for (const std::string &s : suffixes) {
        if (ends_with_ci(name, s)) continue;
        out.push_back(name + s);
    }
    return out;
}

// A candidate holding folders ("sub/name") is found in that subfolder: answer the
// subfolder's own id and the last name.
std::optional<Found> found_in(short id, const std::string &folder, const std::string &candidate, long type)
{
    fs::path rel(candidate);
    if (!rel.has_parent_path()) return Found{id, type, candidate};
    auto sub = id_for_folder(normalise(folder + "/" + rel.parent_path().string()));
    if (!sub) return std::nullopt;
    return Found{*sub, type, rel.filename().string()};
}

std::optional<Found> on_disk(short id, const std::string &folder, const std::vector<std::string> &names,
                             const long *types, short count)
{
    for (const std::string &candidate : names) {
        auto type = entry_type(folder, candidate);
        if (!type || !typelist_included(*type, types, count)) continue;
        if (auto found = found_in(id, folder, candidate, *type)) return found;
    }
    return std::nullopt;
}

// One list: the cache answers for the folders it holds; the others (and, when asked
// for slow but complete searching or for names holding folders, every folder before
// the cache's answer) are looked at on disk.
std::optional<Found> search_list(const ListSnapshot &list, const std::vector<std::string> &names,
                                 const long *types, short count)
{
    if (list.folders.empty()) return std::nullopt;
    std::optional<CacheAnswer> best;
    bool cache = global_cache_active();
    if (cache) best = global_cache_best(list, names, types, count);
    int32_t limit =
        best ? std::min<int32_t>(best->position, (int32_t)list.folders.size()) : (int32_t)list.folders.size();
    bool slash = std::any_of(names.begin(), names.end(),
                             [](const std::string &n) { return n.find('/') != std::string::npos; });
    if (!cache || g_ruv_use_slow_but_complete_searching || slash) {
        int32_t end = std::min<int32_t>(limit + 1, (int32_t)list.folders.size());
        for (int32_t i = 0; i < end; i++) {
            const LookupFolder &f = list.folders[(size_t)i];
            if (auto found = on_disk(f.id, f.folder, names, types, count)) return found;
        }
    } else {
        auto uncached = global_uncached_positions(list);
        for (int32_t pos : *uncached) {
            if (pos >= limit) break;
            const LookupFolder &f = list.folders[(size_t)pos];
            if (auto found = on_disk(f.id, f.folder, names, types, count)) return found;
        }
    }
    if (best) return Found{best->folder, best->type, names[best->candidate]};
    return std::nullopt;
}

std::optional<Found> by_full_name(const std::string &name, const long *types, short count)
{
    short path = 0;
    char file[MAX_FILENAME_CHARS];
    if (path_frompathname(name.c_str(), &path, file) != 0) return std::nullopt;
    auto folder = folder_of(path);
    if (!folder) return std::nullopt;
    if (!file[0]) {
        // A folder named in full: answer it as a file of its parent.
        char parentname[MAX_FILENAME_CHARS];
        short parent = 0;
        if (path_getname(path, parentname, &parent) != 0 || !parent) return std::nullopt;
        if (!typelist_included(FILETYPE_FOLDER, types, count)) return std::nullopt;
        return Found{parent, (long)FILETYPE_FOLDER, parentname};
    }
    auto type = entry_type(*folder, file);
    if (!type || !typelist_included(*type, types, count)) return std::nullopt;
    return Found{path, *type, file};
}

// Asks a hook with a copy of the name. Its answer, or nothing.
std::optional<short> ask(locatefile_hook hook, const std::string &name, Found &found, const long *types,
                         short count)
{
    if (!hook) return std::nullopt;
    char buffer[MAX_PATH_CHARS];
    copy_out(buffer, sizeof buffer, name);
    short path = 0;
    long type = 0;
    short answer = hook(buffer, &path, &type, types, count);
    if (answer == 0) found = Found{path, type, buffer};
    return answer;
}

std::optional<Found> patcher_folder(const std::vector<std::string> &names, const long *types, short count)
{
    locatefile_folderhook hook = g_patcher_hook.load(std::memory_order_acquire);
    if (!hook) return std::nullopt;
    short id = hook();
    if (!id) return std::nullopt;
    auto folder = folder_of(id);
    if (!folder) return std::nullopt;
    return on_disk(id, *folder, names, types, count);
}

// The kernel's own lookup, after the name was checked.
std::optional<Found> internal(const std::string &name, const long *types, short count, long flags)
{
    Found found;
    if (!(flags & LOCATEFILE_INTERNAL_SKIP_COLLECTIVES)) {
        auto answer = ask(g_collective_hook.load(std::memory_order_acquire), name, found, types, count);
        if (answer && *answer == 0) return found;
    }
    std::vector<std::string> names = candidates(name, types, count);
    if (!(flags & LOCATEFILE_INTERNAL_SKIP_PATCHERFOLDER))
        if (auto f = patcher_folder(names, types, count)) return f;
    if (flags & LOCATEFILE_INTERNAL_SKIP_PATHS) return std::nullopt;
    if (auto f = search_list(*list_snapshot(PATH_LIST_DEFAULT), names, types, count)) return f;
    return search_list(*list_snapshot(PATH_LIST_SEARCH), names, types, count);
}

enum class Checked { plain, full, refused };

Checked check_name(const char *name)
{
    if (!name || !*name || strlen(name) >= MAX_PATH_CHARS) return Checked::refused;
    if (name[0] == '/' || has_volume_prefix(name)) return Checked::full;
    if (refuse_escaping(name, "a file lookup")) return Checked::refused;
    return Checked::plain;
}

short answer(const std::optional<Found> &found, char *name, short *path, long *type)
{
    if (!found || found->name.size() >= MAX_FILENAME_CHARS) return -1;
    if (path) *path = found->path;
    if (type) *type = found->type;
    copy_out(name, MAX_PATH_CHARS, found->name);
    return 0;
}

}  // namespace

short locatefile_extended_flags_internal(char *name, short *path, long *type, const long *typelist,
                                         short count, long flags)
{
    if (path) *path = 0;
    if (type) *type = 0;
    Checked c = check_name(name);
    if (c == Checked::refused) return -1;
    if (c == Checked::full) return answer(by_full_name(name, typelist, count), name, path, type);
    return answer(internal(name, typelist, count, flags), name, path, type);
}

short locatefile_extended_flags(char *name, short *path, long *type, const long *typelist, short count,
                                long flags)
{
    if (path) *path = 0;
    if (type) *type = 0;
    Checked c = check_name(name);
    if (c == Checked::refused) return -1;
    if (c == Checked::full) return answer(by_full_name(name, typelist, count), name, path, type);
    std::string text = name;
    Found found;
    if (!(flags & LOCATEFILE_SKIP_COLLECTIVES)) {
        auto a = ask(g_collective_hook.load(std::memory_order_acquire), text, found, typelist, count);
        if (a && *a == 0) return answer(found, name, path, type);
    }
    if (!(flags & LOCATEFILE_SKIP_PATCHERFOLDER)) {
        std::vector<std::string> names = candidates(text, typelist, count);
        if (auto f = patcher_folder(names, typelist, count)) return answer(f, name, path, type);
    }
    if (!(flags & LOCATEFILE_SKIP_PROJECT) && g_ruv_searchformissingfiles) {
        auto a = ask(g_project_hook.load(std::memory_order_acquire), text, found, typelist, count);
        if (a && *a == 0) return answer(found, name, path, type);
        if (a && *a != 1) return -1;  // the project's answer stands
    }
    return answer(internal(text, typelist, count,
                           LOCATEFILE_INTERNAL_SKIP_COLLECTIVES | LOCATEFILE_INTERNAL_SKIP_PATCHERFOLDER),
                  name, path, type);
}

short locatefile_extended(char *name, short *path, long *type, const long *typelist, short count)
{
    return locatefile_extended_flags(name, path, type, typelist, count, 0);
}

short path_locatefile_defaultsearchpath(char *name, short *path, long *type, const long *typelist,
                                        short count)
{
    if (path) *path = 0;
    if (type) *type = 0;
    Checked c = check_name(name);
    if (c == Checked::refused) return -1;
    if (c == Checked::full) return answer(by_full_name(name, typelist, count), name, path, type);
    std::vector<std::string> names = candidates(name, typelist, count);
    return answer(search_list(*list_snapshot(PATH_LIST_DEFAULT), names, typelist, count), name, path, type);
}

short locateanyfile(const char *name, char *foundname, short *path)
{
    if (path) *path = 0;
    if (foundname) foundname[0] = 0;
    if (!name || strlen(name) >= MAX_PATH_CHARS) return -1;
    char buffer[MAX_PATH_CHARS];
    strcpy(buffer, name);
    long type = 0;
    if (locatefile_extended_flags_internal(
            buffer, path, &type, nullptr, 0,
            LOCATEFILE_INTERNAL_SKIP_COLLECTIVES | LOCATEFILE_INTERNAL_SKIP_PATCHERFOLDER) != 0)
        return -1;
    if (foundname) copy_out(foundname, MAX_FILENAME_CHARS, buffer);
    return 0;
}

short path_sysnameinpath(const char *name, short *path)
{
    if (path) *path = 0;
    if (!name || !*name || refuse_nonplain(name, "a system folder")) return -1;
    const std::string support = standard_folder(PATH_FOLDER_RESOURCES);
    const std::string places[] = {support, standard_folder(PATH_FOLDER_APPLICATION), support + "/support"};
    for (const std::string &place : places) {
        std::string folder = join(place, name);
        if (!is_folder(folder)) continue;
        auto id = id_for_folder(normalise(folder));
        if (!id) continue;
        if (path) *path = *id;
        return 0;
    }
    short id = 0;
    if (nameinpath(name, &id) == 0) {
        if (path) *path = id;
        return 0;
    }
    return -1;
}

short updatepath_pathhaschanged(const char *name, short path)
{
    if (!name || !*name) return 0;
    char buffer[MAX_PATH_CHARS];
    if (!copy_out(buffer, sizeof buffer, name)) return 0;
    short found = 0;
    long type = 0;
    if (locatefile_extended(buffer, &found, &type, nullptr, 0) != 0) return 0;
    if (found != path || strcmp(buffer, name) != 0) return found;
    return 0;
}

void locatefile_setcollectivehook(locatefile_hook hook)
{
    g_collective_hook.store(hook, std::memory_order_release);
}

void locatefile_setprojecthook(locatefile_hook hook)
{
    g_project_hook.store(hook, std::memory_order_release);
}

void locatefile_setpatcherfolderhook(locatefile_folderhook hook)
{
    g_patcher_hook.store(hook, std::memory_order_release);
}

void locatefile_setprojectsearchpathhook(locatefile_searchpathhook hook)
{
    g_project_searchpath_hook.store(hook, std::memory_order_release);
}

short path_getsearchpath_forcontext(long *count, short **paths)
{
    if (count) *count = 0;
    if (paths) *paths = nullptr;
    if (!count || !paths) return -1;
    if (locatefile_searchpathhook hook = g_project_searchpath_hook.load(std::memory_order_acquire))
        if (hook(count, paths) == 0) return 0;
    auto snap = list_snapshot(PATH_LIST_SEARCH);
    if (snap->folders.empty()) return 0;
    auto *out = (short *)sysmem_newptr((long)(snap->folders.size() * sizeof(short)));
    if (!out) return -1;
    for (size_t i = 0; i < snap->folders.size(); i++) out[i] = snap->folders[i].id;
    *count = (long)snap->folders.size();
    *paths = out;
    return 0;
}
