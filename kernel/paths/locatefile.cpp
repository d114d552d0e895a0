// Locating files by name: a full path name resolves directly; a plain name (or a
// relative one) is looked for in the folders of the default path and then along
// the search path, as given and with each suffix registered for the accepted types
// ("ruvprobe" finds the bundle "ruvprobe.rvq").
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "path_internal.h"
#include "ruv/path.h"

namespace fs = std::filesystem;
using namespace ruv::paths;

namespace {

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

// The name as given, then with each suffix of the accepted types it does not end with yet.
std::vector<std::string> candidates(const std::string &name, const long *types, short count)
{
    std::vector<std::string> out{name};
    if (count <= 0 || !types) return out;
    std::vector<std::string> suffixes;
    for (short i = 0; i < count; i++)
        for (const std::string &s : suffixes_for_type(types[i]))
            if (std::find(suffixes.begin(), suffixes.end(), s) == suffixes.end()) suffixes.push_back(s);
    for (const std::string &s : suffixes)
        if (!ends_with_ci(name, s)) out.push_back(name + s);
    return out;
}

// A candidate holding folders ("sub/name") is found in that subfolder: answer the
// subfolder's own id and the last name.
std::optional<Found> found_in(const LookupFolder &f, const std::string &candidate, long type)
{
    fs::path rel(candidate);
    if (!rel.has_parent_path()) return Found{f.id, type, candidate};
    std::string folder = normalise(f.folder + "/" + rel.parent_path().string());
    auto id = id_for_folder(folder);
    if (!id) return std::nullopt;
    return Found{*id, type, rel.filename().string()};
}

std::optional<Found> search(const std::vector<LookupFolder> &folders, const std::vector<std::string> &names,
                            const long *types, short count)
{
    for (const LookupFolder &f : folders) {
        for (const std::string &candidate : names) {
            auto type = entry_type(f.folder, candidate);
            if (!type || !typelist_included(*type, types, count)) continue;
            if (auto found = found_in(f, candidate, *type)) return found;
        }
    }
    return std::nullopt;
}

std::optional<Found> locate(const std::string &name, const long *types, short count)
{
    if (name[0] == '/') {
        short path = 0;
        char file[MAX_FILENAME_CHARS];
        if (path_frompathname(name.c_str(), &path, file) != 0 || !file[0]) return std::nullopt;
        auto folder = folder_of(path);
        if (!folder) return std::nullopt;
        auto type = entry_type(*folder, file);
        if (!type || !typelist_included(*type, types, count)) return std::nullopt;
        return Found{path, *type, file};
    }
    for (const fs::path &part : fs::path(name))
        if (part == "..") return std::nullopt;  // never climb out of a path folder
    std::vector<std::string> names = candidates(name, types, count);

    // Collectives (the one being loaded first) and the current project are searched
    // ahead of these folders once they exist.
    if (auto found = search(default_folders(), names, types, count)) return found;
    return search(search_folders(), names, types, count);
}

}  // namespace

short locatefile_extended(char *name, short *path, long *type, const long *typelist, short count)
{
    if (path) *path = 0;
    if (type) *type = 0;
    if (!name || !*name || strlen(name) >= MAX_PATH_CHARS) return -1;
    auto found = locate(name, typelist, count);
    if (!found || found->name.size() >= MAX_FILENAME_CHARS) return -1;
    if (path) *path = found->path;
    if (type) *type = found->type;
    copy_out(name, MAX_PATH_CHARS, found->name);
    return 0;
}

short locateanyfile(const char *name, char *foundname, short *path)
{
    if (path) *path = 0;
    if (foundname) foundname[0] = 0;
    if (!name || strlen(name) >= MAX_PATH_CHARS) return -1;
    char buffer[MAX_PATH_CHARS];
    strcpy(buffer, name);
    long type = 0;
    if (locatefile_extended(buffer, path, &type, nullptr, 0) != 0) return -1;
    if (foundname) copy_out(foundname, MAX_FILENAME_CHARS, buffer);
    return 0;
}
