// How the drawing layer reaches files named by folder id: the native path of a file in
// a folder, and a temporary copy of a collective's file that is removed however the
// read ends.
#pragma once

#include <cstring>
#include <string>

#include "ruv/path.h"

namespace ruv_jgraphics {

// The native absolute path of a file in a folder, or "" when there is none. The file
// need not exist when `potential` is set.
inline std::string native_path(const char *name, short path, bool potential = false)
{
    char full[MAX_PATH_CHARS];
    const short failed =
        potential ? path_topotentialname(path, name, full, 0) : path_topathname(path, name, full);
    if (failed) return {};
    char native[MAX_PATH_CHARS];
    if (path_nameconform(full, native, PATH_STYLE_SLASH, PATH_TYPE_BOOT) != 0 || !*native) return {};
    return native;
}

// A copy of a collective's file in the temporary folder, removed however the read ends.
class TemporaryCopy {
public:
    TemporaryCopy() = default;
    TemporaryCopy(const TemporaryCopy &) = delete;
    TemporaryCopy &operator=(const TemporaryCopy &) = delete;
    ~TemporaryCopy()
    {
        if (made_) path_deletefile(name_, path_);
    }

    bool make(short path, const char *name)
    {
        made_ = path_copytotempfile(path, name, &path_, name_) == 0;
        return made_;
    }
    const char *name() const { return name_; }
    short path() const { return path_; }

private:
    bool made_ = false;
    short path_ = 0;
    char name_[MAX_PATH_CHARS] = {};
};

// A file named in a message, looked up by name along the search path only: a name
// that holds a folder separator is never taken as a path. True with `found` (room
// for MAX_PATH_CHARS) and `path` set.
inline bool locate_by_name(const char *name, char *found, short *path)
{
    if (!name || !*name || std::strchr(name, '/') || std::strlen(name) >= MAX_PATH_CHARS) return false;
    std::strcpy(found, name);
    long type = 0;
    return locatefile_extended(found, path, &type, nullptr, 0) == 0;
}

}  // namespace ruv_jgraphics
