// Files of the preferences folder: where the folder is, reading JSON and text files
// so that a damaged file is kept aside and reported once rather than lost, and
// replacing a file through a temporary file renamed over it.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/paths/path_internal.h"
#include "kernel/prefs/prefs_internal.h"
#include "ruv/dictionary.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"
#include "ruv/sysfile.h"
#include "ruv/sysmem.h"
#include "ruv/systhread.h"

namespace ruv_prefs {
namespace {

// The user's settings folder, as the path layer names it (a test root moves it).
std::string settings_folder()
{
    // Trailing slashes are dropped, "/a/b//" becoming "/a/b", because folder() appends "/" and
    // takes the part after the last slash. An empty result means that the lookup failed or the
    // path was not absolute.
    char folder[MAX_PATH_CHARS];
    if (path_standardfolder(PATH_FOLDER_PREFERENCES, folder) != 0 || folder[0] != '/') return {};
    std::string f = folder;
    while (f.size() > 1 && f.back() == '/') f.pop_back();
    return f;
}

// Makes the parents as needed (they may belong to anybody: "/", the home folder).
bool make_parents(const std::string &folder)
{
    struct stat st {};
    // The recursion stops at the first ancestor that exists: for "/a/b/c" with just "/a" present,
    // "/a/b" is made and then "/a/b/c".
    if (stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    size_t slash = folder.rfind('/');
    if (slash != std::string::npos && slash > 0 && !make_parents(folder.substr(0, slash))) return false;
    // EEXIST counts as success because another process may make the folder between stat and mkdir.
    return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

// The folder itself must be this user's: one (or a link) that someone else made
// could catch our files.
bool make_folder(const std::string &folder)
{
    size_t slash = folder.rfind('/');
    if (slash != std::string::npos && slash > 0 && !make_parents(folder.substr(0, slash))) return false;
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat link {};
    struct stat target {};
    // lstat judges the entry itself and stat what it leads to: a user's own link to their own
    // folder passes, while a link owned by someone else is refused even if its target is this
    // user's.
    if (lstat(folder.c_str(), &link) != 0 || link.st_uid != getuid() || stat(folder.c_str(), &target) != 0 ||
        !S_ISDIR(target.st_mode) || target.st_uid != getuid()) {
        error("preferences: %s: not a folder of this user; not using it", folder.c_str());
        return false;
    }
    return true;
}

bool exists(const std::string &file)
{
    struct stat st {};
    // lstat also sees a link whose target is gone, so keep_aside does not take such a name as free
    // and rename over it.
    return lstat(file.c_str(), &st) == 0;
}

bool is_dictionary(const atom &a)
{
    return a.type == atomtype_obj && !object_isnogood(a.value.v_obj) &&
           object_classname(a.value.v_obj) == gensym("dictionary");
}

}  // namespace

// Null or "" as subfolder stands for the preferences folder itself. When path is given, it holds 0
// after a failure. Without create, a folder that does not exist is a failure and nothing is made.
short folder(const char *subfolder, bool create, short *path)
{
    if (path) *path = 0;
    std::string base = settings_folder();
    if (base.empty()) return -1;
    std::string full = base;
    if (subfolder && subfolder[0]) {
        // The ".." is refused wherever it stands, so "a..b" fails too, while a nested name such as
        // "a/b" is accepted.
        if (strstr(subfolder, "..") || subfolder[0] == '/') return -1;
        full += "/";
        full += subfolder;
    }
    if (create) {
        if (!make_folder(full)) return -1;
    } else {
        struct stat st {};
        if (stat(full.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return -1;
    }
    // The folder was just seen to be one: its id comes from the path table without
    // asking the file system again. A folder with a bundle's name is a file to the
    // path layer, and goes its way.
    short id = 0;
    const std::string name = full.substr(full.rfind('/') + 1);
    if (full.size() >= MAX_PATH_CHARS || ruv::paths::has_bundle_suffix(name)) {
        if (path_frompathname(full.c_str(), &id, nullptr) != 0) return -1;
    } else {
        auto known = ruv::paths::id_for_folder(ruv::paths::normalise(full));
        if (!known) return -1;
        id = *known;
    }
    if (path) *path = id;
    return 0;
}

ReadResult read_text(const char *name, short path, std::string &text)
{
    text.clear();
    sysfile *f = nullptr;
    if (path_opensysfile(name, path, &f, READ_PERM) != 0 || !f) {
        char full[MAX_PATH_CHARS];
        // A failed open is told apart here: a file that exists but cannot be opened is broken, so
        // that read_json does not take it for an absent one.
        bool there = path_topathname(path, name, full) == 0 && exists(full);
        return there ? ReadResult::broken : ReadResult::missing;
    }
    ruv_handle h = sysmem_newhandle(0);
    ruv_err err = sysfile_readtextfile(f, h, 0, TEXT_LB_UNIX | TEXT_NULL_TERMINATE);
    sysfile_close(f);
    if (err != RUV_ERR_NONE) {
        sysmem_freehandle(h);
        return ReadResult::broken;
    }
    long size = sysmem_handlesize(h);
    // The terminator asked for above may count in the handle's size, so the text ends at the first
    // null byte or at the size, whichever comes first. An empty file is ok, with empty text.
    if (size > 0 && *h) text.assign(*h, strnlen(*h, static_cast<size_t>(size)));
    sysmem_freehandle(h);
    return ReadResult::ok;
}

short keep_aside(const char *name, short path, const char *what)
{
    char full[MAX_PATH_CHARS];
    if (path_topathname(path, name, full) != 0) return -1;
    std::string target;
    std::string newname;
    // Tries "x.broken", then "x.broken-2" up to "x.broken-999", so copies kept earlier survive. A
    // taken name clears target, so an empty target after the loop means that none was free.
    for (int n = 1; n < 1000; ++n) {
        newname = std::string(name) + ".broken" + (n == 1 ? std::string() : "-" + std::to_string(n));
        target = std::string(full) + ".broken" + (n == 1 ? std::string() : "-" + std::to_string(n));
        if (!exists(target)) break;
        target.clear();
    }
    if (target.empty() || rename(full, target.c_str()) != 0) {
        error("%s: %s could not be read nor kept aside: defaults used, the file is left as it is", what,
              name);
        return -1;
    }
    error("%s: %s could not be read: kept as %s, defaults used", what, name, newname.c_str());
    return 0;
}

// On ok the caller owns *d; otherwise it is null. Here broken means that the damaged file has been
// moved away, and stuck that it still stands under its name, where a later write_text would
// replace it.
ReadResult read_json(const char *name, short path, dictionary **d, const char *what)
{
    *d = nullptr;
    std::string text;
    ReadResult r = read_text(name, path, text);
    if (r == ReadResult::missing) return r;
    if (r == ReadResult::ok) {
        jsonreader *reader = jsonreader_new();
        atom result{};
        long err =
            reader ? jsonreader_parse_len(reader, text.c_str(), static_cast<long>(text.size()), &result) : -1;
        if (reader) object_free(reader);
        if (err == 0 && is_dictionary(result)) {
            *d = static_cast<dictionary *>(result.value.v_obj);
            return ReadResult::ok;
        }
        // JSON that parses to another kind of object is freed here, then handled as a damaged
        // file.
        if (err == 0 && result.type == atomtype_obj) object_free(result.value.v_obj);
    }
    return keep_aside(name, path, what) == 0 ? ReadResult::broken : ReadResult::stuck;
}

short write_text(const char *name, short path, long type, const std::string &text)
{
    // The old file is not touched until the last step, so a failed or short write leaves it as it
    // was and costs just the temporary file.
    const std::string tmp = ruv::paths::temporary_name(name);
    sysfile *f = nullptr;
    if (path_createsysfile(tmp.c_str(), path, type, &f) != 0 || !f) {
        error("%s: error %ld writing file", name, g_ruv_file_error);
        return -1;
    }
    sysfile_offset count = static_cast<sysfile_offset>(text.size());
    // count comes back as the number of bytes written and is compared below to catch a short
    // write. Empty text skips the call, and 0 still equals the size.
    ruv_err err = text.empty() ? ruv_err{RUV_ERR_NONE} : sysfile_write(f, &count, text.data());
    // Closed before the file is moved into place, and the result is checked because a write error
    // may show up at close.
    ruv_err closed = sysfile_close(f);
    if (err != RUV_ERR_NONE || closed != RUV_ERR_NONE || count != static_cast<sysfile_offset>(text.size())) {
        error("%s: error %ld writing file", name, g_ruv_file_error);
        path_deletefile(tmp.c_str(), path);
        return -1;
    }
    if (path_overwritefile(tmp.c_str(), path, name, type) != 0) {
        path_deletefile(tmp.c_str(), path);
        return -1;
    }
    return 0;
}

bool on_main_thread()
{
    return systhread_ismainthread() != 0;
}

}  // namespace ruv_prefs

short preferences_path(const char *name, short create, short *path)
{
    return ruv_prefs::folder(name, create != 0, path) == 0 ? 0 : -1;
}

short preferences_subpath(const char *name, short parent, short create, short *path)
{
    if (path) *path = 0;
    // The name is a single level under parent, so a slash is refused here, unlike in folder(). The
    // null test comes first because the others read the string.
    if (!name || !name[0] || strchr(name, '/') || !strcmp(name, ".") || !strcmp(name, "..")) return -1;
    short id = 0;
    // Looked up first, so a folder that is already there is not created again. The local id keeps
    // *path at 0 when either call fails.
    if (path_getpath(parent, name, &id) != 0) {
        if (!create || path_createfolder(parent, name, &id) != 0) return -1;
    }
    if (path) *path = id;
    return 0;
}
