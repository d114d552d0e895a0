// Helpers the files of the path layer share: resolving path ids to folders, the
// folder lists that lookups walk, the special folders, path texts in their several
// forms, typing a directory entry, the checks that keep names inside their folder,
// and the notes that keep the path cache in step with file operations.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ruv/path.h"

namespace ruv::paths {

// The absolute folder of a path id; nothing for ids the table does not know.
// Id 0 gives the first folder of the default path.
std::optional<std::string> folder_of(short path);

// The id of an absolute, normalised folder, making one when it has none; nothing
// when the table is full.
std::optional<short> id_for_folder(const std::string &folder);
// The id the folder already has; nothing when it has none.
std::optional<short> known_id(const std::string &folder);

// Folders a lookup walks, in order.
struct LookupFolder {
    short id;
    std::string folder;
};
// A list as it stands, shared by lookups without copying; `position` gives the place
// of a folder id in the list (-1 when absent), `version` changes with every edit.
struct ListSnapshot {
    std::vector<LookupFolder> folders;
    std::vector<int32_t> position_by_index;  // indexed by -id - 1
    uint64_t version = 0;
    int32_t position(short id) const
    {
        if (id >= 0) return -1;
        size_t index = (size_t)(-(long)id) - 1;
        return index < position_by_index.size() ? position_by_index[index] : -1;
    }
};
std::shared_ptr<const ListSnapshot> list_snapshot(long list);
std::vector<LookupFolder> default_folders();
std::vector<LookupFolder> search_folders();

// True when the path names a folder (a link to one counts).
bool is_folder(const std::string &path);

// Normalised absolute form of a native path (no trailing separator but for "/").
std::string normalise(const std::string &path);
std::string join(const std::string &folder, const std::string &name);

// The type a folder walk reports for an entry of `folder`: 'fold', 'iLaX' for a
// bundle folder, else the file's type (suffix, sniffers, recorded type) or 0. Nothing
// when the entry does not exist (or is a dangling link).
std::optional<long> entry_type(const std::string &folder, const std::string &name);

// The entries directly inside a folder, with their file types, in name order.
struct FolderEntry {
    std::string name;
    long type;
};
std::vector<FolderEntry> folder_entries(short path);
// The type of a file that is known to exist and not to be a folder.
long file_type(const std::string &full, const std::string &name);
// The type recorded on a file (0 when none).
long recorded_type(const std::string &full);

// True when the name ends with the bundle suffix (ignoring case) and has a stem.
bool has_bundle_suffix(const std::string &name);

// Suffixes registered for a type, in registry order (the list is kept per type, so
// this is cheap).
std::shared_ptr<const std::vector<std::string>> suffixes_for_type(long type);
// Changes whenever a row is added, so that callers may keep what they derived.
uint64_t registry_version();

// Copies text into a caller's buffer of `size` bytes; false (and an empty buffer)
// when it does not fit.
bool copy_out(char *out, size_t size, const std::string &text);

// The native folder of a special kind ("" for an unknown kind).
std::string standard_folder(long which);

// The absolute native path a path text names: absolute names, "Q31:/", "~/", "./"
// and the plug-in volumes. Nothing for plain or relative names, unknown volumes and
// volume-relative names that climb out with "..", which are reported on the console
// unless `quiet`.
std::optional<std::string> absolute_of(const std::string &text, bool quiet = false);
// True when the text names a volume ("Name:/...", "~", "~/...", "./...").
bool has_volume_prefix(const std::string &text);

// True when a relative name holds a ".." part or is absolute, with a console error
// naming `what` the name was meant for.
bool refuse_escaping(const char *name, const char *what);
// True when a name meant to be a plain name is not one, with a console error.
bool refuse_nonplain(const char *name, const char *what);

// Seconds since 1 January 1904, UTC.
uint32_t date_1904(time_t t);

// Notes from file operations for the global path cache.
void cache_note_added(const std::string &folder, const std::string &name);
void cache_note_removed(const std::string &folder, const std::string &name);
// Notes from the search list: folders added and removed; the list set, whose folders
// are then read again (what they hold may have changed behind the layer's back, and
// setting the list is how a caller says so).
void cache_note_search_changed();
void cache_note_search_set();
// The same notes for the file index, whose hooks hear of the folders that joined or
// left; and of files added to or removed from the cache on their own (the index's answer).
void index_note_search_changed();
long index_note_file(const char *fullpath, bool added);
// Tells the file index that the package search paths were rebuilt.
void index_note_config();

// The registered handler of volumes (positive ids); empty when none.
path_volumehandler volume_handler();

// Records a temporary copy for removal at shutdown.
void note_temporary(const std::string &full);

// A name for the temporary file a save writes beside `name` before it takes the old
// file's place: hidden, and private to this process and this save, so that two saves
// of one file (two programs sharing a settings folder) never write or rename each
// other's temporary file.
std::string temporary_name(const char *name);

}  // namespace ruv::paths

namespace ruv::paths {

// The global path cache's answer for a list: the first folder of the list (by
// position, then by candidate order) holding one of the candidate names with an
// accepted type.
struct CacheAnswer {
    int32_t position;
    size_t candidate;
    short folder;
    long type;
};
// True when the global cache is built and enabled.
bool global_cache_active();
std::optional<CacheAnswer> global_cache_best(const ListSnapshot &list,
                                             const std::vector<std::string> &candidates, const long *types,
                                             short count);
// Positions of the list's folders that the global cache does not hold, in order.
std::shared_ptr<const std::vector<int32_t>> global_uncached_positions(const ListSnapshot &list);
// True when the global cache holds the folder.
bool global_cache_holds(short folder);

}  // namespace ruv::paths

namespace ruv::paths {
// Frees the global path cache (at shutdown).
void ruv_paths_free_global_cache();
}  // namespace ruv::paths
