// Helpers the files of the path layer share: resolving path ids to folders, the
// folder lists that lookups walk, and typing a directory entry.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ruv/path.h"

namespace ruv::paths {

// The absolute folder of a path id; nothing for ids the table does not know.
// Id 0 gives the first folder of the default path.
std::optional<std::string> folder_of(short path);

// The id of an absolute, normalised folder, making one when it has none; nothing
// when the table is full.
std::optional<short> id_for_folder(const std::string &folder);

// Folders a lookup walks, in order: the default path's folders, then the search path's.
struct LookupFolder {
    short id;
    std::string folder;
};
std::vector<LookupFolder> default_folders();
std::vector<LookupFolder> search_folders();

// Normalised absolute form of a native path (no trailing separator but for "/").
std::string normalise(const std::string &path);

// The type a folder walk reports for an entry of `folder`: 'fold', 'iLaX' for a
// bundle folder, the registered type of a file's suffix or 0. Nothing when the
// entry does not exist (or is a dangling link).
std::optional<long> entry_type(const std::string &folder, const std::string &name);

// True when the name ends with the bundle suffix (ignoring case) and has a stem.
bool has_bundle_suffix(const std::string &name);

// Suffixes registered for a type, in registry order.
std::vector<std::string> suffixes_for_type(long type);

// Copies text into a caller's buffer of `size` bytes; false (and an empty buffer)
// when it does not fit.
bool copy_out(char *out, size_t size, const std::string &text);

}  // namespace ruv::paths
