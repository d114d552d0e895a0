// Folder walks: the entries of a folder by path id, each with its four-character
// type. A bundle folder (NAME.rvq) is one entry of type 'iLaX', never walked into;
// links are followed (they are the system's aliases) and dangling ones skipped;
// hidden entries (a leading dot) are not reported.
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
    std::string full = folder == "/" ? "/" + name : folder + "/" + name;
    struct stat st;
    if (stat(full.c_str(), &st) != 0) return std::nullopt;
    if (S_ISDIR(st.st_mode)) {
        std::string last = fs::path(name).filename().string();
        return has_bundle_suffix(last) ? (long)FILETYPE_BUNDLE : (long)FILETYPE_FOLDER;
    }
    long type = 0;
    fileformat_type(name.c_str(), &type);
    return type;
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
    if (descend && entry.type == (long)FILETYPE_FOLDER) {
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
