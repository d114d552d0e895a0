// Folder walks: the entries of a folder by path id, each with its four-character
// type (suffix, then sniffers, then the type recorded on the file). A bundle folder
// (NAME.rvq) is one entry of type 'iLaX', never walked into; links are followed
// (they are the system's aliases) and dangling ones skipped, but a walk never
// descends through a link to a folder (no loops); hidden entries are not reported.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "path_internal.h"
#include "ruv/path.h"

namespace fs = std::filesystem;

namespace ruv::paths {

std::optional<long> entry_type(const std::string &folder, const std::string &name)
{
    std::string full = join(folder, name);
    struct stat st;
    if (stat(full.c_str(), &st) != 0) return std::nullopt;
    if (S_ISDIR(st.st_mode)) {
        std::string last = fs::path(name).filename().string();
        return has_bundle_suffix(last) ? (long)FILETYPE_BUNDLE : (long)FILETYPE_FOLDER;
    }
    return file_type(full, fs::path(name).filename().string());
}

std::vector<FolderEntry> folder_entries(short path)
{
    std::vector<FolderEntry> entries;
    void *folder = path_openfolder(path);
    if (!folder) return entries;
    char name[MAX_PATH_CHARS];
    long type = 0;
    while (path_foldernextfile(folder, &type, name, 0)) entries.push_back({name, type});
    path_closefolder(folder);
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry &a, const FolderEntry &b) { return a.name < b.name; });
    return entries;
}

}  // namespace ruv::paths

using namespace ruv::paths;

namespace {

struct WalkEntry {
    std::string name;  // relative to the walked folder
    long type;
};

struct FolderWalk {
    std::string folder;
    std::vector<WalkEntry> entries;
    size_t next = 0;
};

// The entries of folder/relative in name order; relative is "" for the walked folder.
std::vector<WalkEntry> list_entries(const std::string &folder, const std::string &relative)
{
    std::vector<WalkEntry> out;
    std::string dir = relative.empty() ? folder : folder + "/" + relative;
    std::error_code ec;
    std::vector<std::string> names;
    for (fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    for (const std::string &name : names) {
        std::string rel = relative.empty() ? name : relative + "/" + name;
        if (rel.size() >= MAX_FILENAME_CHARS) continue;
        if (auto type = entry_type(folder, rel)) out.push_back({rel, *type});
    }
    return out;
}

}  // namespace

void *path_openfolder(short path)
{
    auto folder = folder_of(path);
    if (!folder) return nullptr;
    std::error_code ec;
    if (!fs::is_directory(*folder, ec)) {
        g_ruv_file_error = ec ? ec.value() : ENOTDIR;
        return nullptr;
    }
    auto *walk = new FolderWalk;
    walk->folder = *folder;
    walk->entries = list_entries(*folder, "");
    return walk;
}

short path_foldernextfile(void *folder, long *filetype, char *name, short descend)
{
    auto *walk = static_cast<FolderWalk *>(folder);
    if (filetype) *filetype = 0;
    if (name) name[0] = 0;
    if (!walk || walk->next >= walk->entries.size()) return 0;
    WalkEntry entry = walk->entries[walk->next++];
    // Whether a subfolder is reached through a link matters only to a walk that descends.
    auto through_link = [&] {
        struct stat lst {};
        return lstat(join(walk->folder, entry.name).c_str(), &lst) == 0 && S_ISLNK(lst.st_mode);
    };
    if (descend && entry.type == (long)FILETYPE_FOLDER && !through_link()) {
        // A subfolder's entries come right after the subfolder itself.
        std::vector<WalkEntry> children = list_entries(walk->folder, entry.name);
        walk->entries.insert(walk->entries.begin() + (long)walk->next, children.begin(), children.end());
    }
    if (filetype) *filetype = entry.type;
    if (name) copy_out(name, MAX_FILENAME_CHARS, entry.name);
    return 1;
}

void path_closefolder(void *folder)
{
    delete static_cast<FolderWalk *>(folder);
}
