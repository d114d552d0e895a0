// The special folders of the path layer on Linux: the program's folder, the resource
// folder beside it, the user's home and its settings, documents, desktop and cache
// folders, the shared folder, the private temporary folder and the plug-in info
// folders; the "-ruvroot=<dir>" start-up option roots them all in one folder so that
// tests never touch the user's own folders. The file cache's record of uses is here too.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <unordered_map>

#include "kernel/system/library_file.h"
#include "path_internal.h"
#include "ruv/path.h"
#include "ruv/post.h"

namespace fs = std::filesystem;

namespace ruv::paths {
namespace {

// Works out each special folder as a path from the root option, the running program's place and
// the user's home, then turns it into a path id when the folder exists. standard_folder is the one
// place where the paths are put together; the public functions go through it. The root is shared
// state behind a mutex and is read anew on each call, so setting it changes later answers at once.
// The record of cache uses is a separate table in memory with its own lock.
struct Roots {
    std::mutex lock;
    std::string root;  // "" for the system's own folders
    bool shared_reported = false;
};

Roots &roots()
{
    static Roots r;
    return r;
}

// Returns a copy, so the lock is not held while paths are built from it.
std::string current_root()
{
    Roots &r = roots();
    std::lock_guard guard(r.lock);
    return r.root;
}

std::string find_program_folder()
{
    std::error_code ec;
    // On Linux this link leads to the running executable, whatever the working folder or the way
    // it was started.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return "/";
    return normalise(exe.parent_path().string());
}

// Resources sit in share/ruv of the prefix that holds the library (lib/libruv.so),
// in the build tree as in an install.
std::string find_library_prefix();

// Neither moves while the process runs.
const std::string &program_folder()
{
    static const std::string folder = find_program_folder();
    return folder;
}

const std::string &library_prefix()
{
    static const std::string prefix = find_library_prefix();
    return prefix;
}

std::string find_library_prefix()
{
    const std::string &file = ruv::library_file();
    if (!file.empty() && file[0] == '/') {
        // Two steps up: /opt/x/lib/libruv.so gives /opt/x/lib, then /opt/x.
        fs::path lib = fs::path(file).parent_path();
        return normalise(lib.parent_path().string());
    }
    // Without an absolute library path, the folder above the program's serves as the prefix:
    // /opt/x/bin gives /opt/x.
    return normalise(fs::path(program_folder()).parent_path().string());
}

// The home folder as the toolkit sees it (its settings folder follows HOME), else the
// password database's.
std::string system_home()
{
    const char *home = getenv("HOME");
    // A HOME that is unset or not absolute is passed over for the password database.
    if (home && home[0] == '/') return normalise(home);
    if (struct passwd *pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return normalise(pw->pw_dir);
    return "/";
}

std::string home_folder()
{
    std::string root = current_root();
    return root.empty() ? system_home() : root + "/home";
}

std::string preferences_folder()
{
    return home_folder() + "/.config/Ruv";
}

// Returns 0 when there is no such folder or no id can be had; it does not create the folder.
short id_if_folder(const std::string &folder)
{
    if (folder.empty() || !is_folder(folder)) return 0;
    auto id = id_for_folder(normalise(folder));
    return id ? *id : 0;
}

// Makes a folder for this user only; refuses one that is a link or belongs to another
// user (someone could have made it to catch our files).
bool private_folder(const std::string &folder)
{
    std::error_code ec;
    fs::create_directories(fs::path(folder).parent_path(), ec);
    // A folder that already exists is no failure here; the checks below decide whether it will do.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error("cannot make folder %s: %s", folder.c_str(), strerror(errno));
        return false;
    }
    struct stat st {};
    // lstat looks at the entry itself, so a link is refused even when it leads to a folder of this
    // user.
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) {
        error("%s: not a private folder of this user; not using it", folder.c_str());
        return false;
    }
    // Takes away any rights of group and others: a folder found with mode 0755 becomes 0700.
    if ((st.st_mode & 077) != 0) chmod(folder.c_str(), 0700);
    return true;
}

}  // namespace

// Gives the path without checking that it exists. With the root /t/r, the temporary folder of user
// 1000 is /t/r/tmp/Ruv-1000; without a root it is /tmp/Ruv-1000. An unknown number gives an empty
// string, which path_standardfolder reports as failure.
std::string standard_folder(long which)
{
    std::string root = current_root();
    switch (which) {
        case PATH_FOLDER_APPLICATION:
            return root.empty() ? program_folder() : root + "/bin";
        case PATH_FOLDER_RESOURCES:
            return (root.empty() ? library_prefix() : root) + "/share/ruv";
        case PATH_FOLDER_HOME:
            return home_folder();
        case PATH_FOLDER_PREFERENCES:
            return preferences_folder();
        case PATH_FOLDER_USERPRODUCT:
            return home_folder() + "/Documents/Ruv";
        case PATH_FOLDER_DOCUMENTS:
            return home_folder() + "/Documents";
        case PATH_FOLDER_DESKTOP:
            return home_folder() + "/Desktop";
        case PATH_FOLDER_SHARED:
            return root + "/usr/local/share/Ruv";
        case PATH_FOLDER_TEMPORARY:
            return root + "/tmp/Ruv-" + std::to_string((unsigned long)getuid());
        case PATH_FOLDER_CACHE:
            return home_folder() + "/.cache/Ruv";
        case PATH_FOLDER_VSTINFO:
            return preferences_folder() + "/VSTs";
        case PATH_FOLDER_VST3INFO:
            return preferences_folder() + "/VST3s";
        case PATH_FOLDER_AUINFO:
            return preferences_folder() + "/AudioUnits";
        default:
            return {};
    }
}

}  // namespace ruv::paths

using namespace ruv::paths;

// Null or an empty string goes back to the system's own folders. A refused folder leaves the
// earlier root in force.
short path_setruvroot(const char *folder)
{
    std::string root;
    if (folder && *folder) {
        // Half the limit leaves room for the subfolders that are added to the root.
        if (folder[0] != '/' || strlen(folder) >= MAX_PATH_CHARS / 2) {
            error("-ruvroot: %s is not an absolute folder", folder);
            return -1;
        }
        root = normalise(folder);
        // The root "/" counts as none; kept, it would give paths such as "//home".
        if (root == "/") root.clear();
    }
    Roots &r = roots();
    std::lock_guard guard(r.lock);
    r.root = root;
    // Another root means another shared folder, so a missing one may be reported again.
    r.shared_reported = false;
    return 0;
}

void path_getruvroot(char *out)
{
    if (out) copy_out(out, MAX_PATH_CHARS, current_root());
}

// Returns how many root options were accepted. When several are given, the last accepted one
// holds.
long path_startup_options(long argc, char **argv)
{
    static const char kRoot[] = "-ruvroot=";
    long taken = 0;
    for (long i = 0; argv && i < argc; i++) {
        const char *arg = argv[i];
        // sizeof counts the closing zero, so one is taken off to compare the prefix alone and to
        // find where the value starts.
        if (!arg || strncmp(arg, kRoot, sizeof kRoot - 1) != 0) continue;
        if (path_setruvroot(arg + sizeof kRoot - 1) == 0) taken++;
    }
    return taken;
}

short path_standardfolder(long which, char *out)
{
    if (!out) return -1;
    // Cleared first, so the caller has an empty string if the number is unknown.
    out[0] = 0;
    std::string folder = standard_folder(which);
    if (folder.empty()) return -1;
    return copy_out(out, MAX_PATH_CHARS, folder) ? 0 : -1;
}

short path_getapppath(void)
{
    return id_if_folder(standard_folder(PATH_FOLDER_APPLICATION));
}

short path_getsupportpath(void)
{
    return id_if_folder(standard_folder(PATH_FOLDER_RESOURCES));
}

short path_systemruvfolder(void)
{
    short id = id_if_folder(standard_folder(PATH_FOLDER_SHARED));
    if (id == 0) {
        Roots &r = roots();
        std::lock_guard guard(r.lock);
        // Reported once for each root that is set, not on every call.
        if (!r.shared_reported) error("could not locate shared folder");
        r.shared_reported = true;
    }
    return id;
}

short path_userruvfolder(void)
{
    return id_if_folder(standard_folder(PATH_FOLDER_USERPRODUCT));
}

short path_userdocfolder(void)
{
    return id_if_folder(standard_folder(PATH_FOLDER_DOCUMENTS));
}

short path_desktopfolder(void)
{
    return id_if_folder(standard_folder(PATH_FOLDER_DESKTOP));
}

short path_examplesfolder(void)
{
    return id_if_folder(standard_folder(PATH_FOLDER_RESOURCES) + "/examples");
}

// Makes the folder when it is missing, unlike the lookups above, and returns 0 if private_folder
// refuses it.
short path_tempfolder(void)
{
    std::string folder = standard_folder(PATH_FOLDER_TEMPORARY);
    if (!private_folder(folder)) return 0;
    return id_if_folder(folder);
}

short ruvcache_getpath(void)
{
    std::string folder = standard_folder(PATH_FOLDER_CACHE);
    if (!private_folder(folder)) return 0;
    return id_if_folder(folder);
}

namespace {

struct CacheUse {
    std::string source;
    uint32_t date;
};

// Held in memory only, so the record starts empty with each process.
struct CacheUses {
    std::mutex lock;
    std::unordered_map<std::string, CacheUse> uses;
};

CacheUses &cache_uses()
{
    static CacheUses u;
    return u;
}

}  // namespace

void ruvcache_usefile(const char *cachedname, const char *sourcepath, uint32_t sourcedate)
{
    if (!cachedname || !*cachedname) return;
    CacheUses &u = cache_uses();
    std::lock_guard guard(u.lock);
    // A second use of the same cached name replaces the first; a null source is kept as an empty
    // string.
    u.uses[cachedname] = {sourcepath ? sourcepath : "", sourcedate};
}

// Either output may be null. For a name without a record it returns -1 and leaves both untouched.
short ruvcache_getusage(const char *cachedname, char *sourcepath, uint32_t *sourcedate)
{
    if (!cachedname) return -1;
    CacheUses &u = cache_uses();
    std::lock_guard guard(u.lock);
    auto it = u.uses.find(cachedname);
    if (it == u.uses.end()) return -1;
    if (sourcepath) copy_out(sourcepath, MAX_PATH_CHARS, it->second.source);
    if (sourcedate) *sourcedate = it->second.date;
    return 0;
}
