// Folder walks: the entries of a folder by path id, each with its four-character
// type (suffix, then sniffers, then the type recorded on the file). A bundle folder
// (NAME.rvq) is one entry of type 'iLaX', never walked into; links are followed
// (they are the system's aliases) and dangling ones skipped, but a walk never
// descends through a link to a folder (no loops); hidden entries are not reported.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "path_internal.h"
#include "ruv/path.h"

namespace ruv::paths {

namespace {

std::string last_name(const std::string &name)
{
    const size_t cut = name.find_last_of('/');
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

// The type of an entry known to be a folder or not.
long typed_entry(const std::string &full, const std::string &name, bool is_folder)
{
    if (is_folder) return has_bundle_suffix(last_name(name)) ? (long)FILETYPE_BUNDLE : (long)FILETYPE_FOLDER;
    return file_type(full, last_name(name));
}

}  // namespace

std::optional<long> entry_type(const std::string &folder, const std::string &name)
{
    std::string full = join(folder, name);
    struct stat st;
    if (stat(full.c_str(), &st) != 0) return std::nullopt;
    return typed_entry(full, name, S_ISDIR(st.st_mode));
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

// The entries of an open folder (folder/relative; relative is "" for the walked folder)
// in name order; closes it. An entry the listing tells to be a plain folder or file
// needs no look of its own; a link (followed) or an entry of unknown kind gets one.
std::vector<WalkEntry> list_entries(DIR *dir, const std::string &folder, const std::string &relative)
{
    struct Named {
        std::string name;
        unsigned char kind;
    };
    std::vector<Named> names;
    if (dir) {
        while (const dirent *d = readdir(dir)) {
            if (d->d_name[0] == 0 || d->d_name[0] == '.') continue;
            names.push_back({d->d_name, d->d_type});
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end(), [](const Named &a, const Named &b) { return a.name < b.name; });
    std::vector<WalkEntry> out;
    for (const Named &named : names) {
        std::string rel = relative.empty() ? named.name : relative + "/" + named.name;
        if (rel.size() >= MAX_FILENAME_CHARS) continue;
        if (named.kind == DT_DIR || named.kind == DT_REG)
            out.push_back({rel, typed_entry(join(folder, rel), rel, named.kind == DT_DIR)});
        else if (auto type = entry_type(folder, rel))
            out.push_back({rel, *type});
    }
    return out;
}

std::vector<WalkEntry> list_entries(const std::string &folder, const std::string &relative)
{
    return list_entries(opendir((relative.empty() ? folder : folder + "/" + relative).c_str()), folder,
                        relative);
}

}  // namespace

void *path_openfolder(short path)
{
    auto folder = folder_of(path);
    if (!folder) return nullptr;
    DIR *dir = opendir(folder->c_str());
    if (!dir) {
        // A folder that may not be read is walked as an empty one; anything else is no folder.
        struct stat st;
        if (stat(folder->c_str(), &st) != 0) {
            g_ruv_file_error = errno;
            return nullptr;
        }
        if (!S_ISDIR(st.st_mode)) {
            g_ruv_file_error = ENOTDIR;
            return nullptr;
        }
    }
    auto *walk = new FolderWalk;
    walk->folder = *folder;
    walk->entries = list_entries(dir, *folder, "");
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
