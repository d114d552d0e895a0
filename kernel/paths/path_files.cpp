// File operations of the path layer: opening and creating file handles by name and
// path id, type records of created files, file information and dates, deleting files,
// and replacing a file by another (how a save puts its finished temporary file in
// place of the old file). A file is never created or emptied through a symbolic link.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>

#include "kernel/system/sysfile_internal.h"
#include "path_internal.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/sysfile.h"

char g_ruv_notypeinfo = 0;

namespace {

// Linux files have no type code; the type a file was created with is kept here.
constexpr const char *kTypeAttribute = "user.ruv.filetype";

struct ExistingFile {
    std::mutex lock;
    std::string name;
    short path = 0;
};

ExistingFile &existing()
{
    static ExistingFile e;
    return e;
}

short fail(long code)
{
    g_ruv_file_error = code;
    return (short)code;
}

long errno_code()
{
    return errno ? (long)errno : -1;
}

// The native path of `name` in folder `path`. An absolute name stands as it is; a
// relative name holding folders is taken inside the folder, or from the default path
// when `folders_from_default` (creating files).
std::optional<std::string> resolve(const char *name, short path, bool folders_from_default)
{
    if (!name || !*name || strlen(name) >= MAX_PATH_CHARS) return std::nullopt;
    if (name[0] == '/') return std::string(name);
    if (ruv::paths::refuse_escaping(name, "a file of a folder")) return std::nullopt;
    short base = (folders_from_default && strchr(name, '/')) ? PATH_DEFAULT : path;
    auto folder = ruv::paths::folder_of(base);
    if (!folder) return std::nullopt;
    std::string full = ruv::paths::join(*folder, name);
    if (full.size() >= MAX_PATH_CHARS) return std::nullopt;
    return full;
}

void record_type(int fd, long type)
{
    if (g_ruv_notypeinfo || type == 0) return;
    char code[4] = {(char)(type >> 24), (char)(type >> 16), (char)(type >> 8), (char)type};
    // File systems without user attributes keep no type; the suffix registry still types the file.
    fsetxattr(fd, kTypeAttribute, code, sizeof code, 0);
}

// Opens the file as a handle; a created file (type non-zero) gets its type record.
short open_handle(const std::string &file, int oflags, long type, sysfile **handle)
{
    bool creating = (oflags & O_CREAT) != 0;
    int fd = open(file.c_str(), oflags | O_CLOEXEC | (creating ? O_NOFOLLOW : 0), 0666);
    if (fd < 0) {
        long code = errno_code();
        if (creating && code == ELOOP) error("%s: refusing to write through a symbolic link", file.c_str());
        return fail(code);
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        long code = S_ISDIR(st.st_mode) ? EISDIR : errno_code();
        close(fd);
        return fail(code);
    }
    if (type) record_type(fd, type);
    if (creating) {
        size_t cut = file.find_last_of('/');
        ruv::paths::cache_note_added(cut == 0 ? "/" : file.substr(0, cut), file.substr(cut + 1));
    }
    sysfile *f = ruv::files::sysfile_fromfd(fd, 0);
    if (!f) {
        close(fd);
        return fail(RUV_ERR_OUT_OF_MEMORY);
    }
    *handle = f;
    return 0;
}

}  // namespace

namespace {

std::mutex g_volume_lock;
path_volumehandler g_volumes{};

}  // namespace

void path_setvolumehandler(const path_volumehandler *handler)
{
    std::lock_guard guard(g_volume_lock);
    g_volumes = handler ? *handler : path_volumehandler{};
}

namespace ruv::paths {

std::string temporary_name(const char *name)
{
    static std::atomic<long> saves{0};
    const std::string whole = name ? name : "";
    // Beside the file: a name with folders in it keeps them.
    const size_t cut = whole.rfind('/') == std::string::npos ? 0 : whole.rfind('/') + 1;
    char own[MAX_FILENAME_CHARS];
    // At most 200 bytes of the name, so that a long name still leaves room (NAME_MAX).
    std::snprintf(own, sizeof own, ".%.200s.%ld-%ld.saving", whole.c_str() + cut, static_cast<long>(getpid()),
                  ++saves);
    return whole.substr(0, cut) + own;
}

path_volumehandler volume_handler()
{
    std::lock_guard guard(g_volume_lock);
    return g_volumes;
}

}  // namespace ruv::paths

short path_opensysfile(const char *name, short path, sysfile **handle, short permission)
{
    if (!handle) return fail(-1);
    *handle = nullptr;
    if (path > 0 && path != PATH_NONE && name && *name && !(name[0] == '/')) {
        // A file of a volume is read where it lives (never written).
        path_volumehandler v = ruv::paths::volume_handler();
        if (!v.opensysfile || (permission != 0 && permission != READ_PERM)) return fail(-1);
        if (ruv::paths::refuse_escaping(name, "a file of a volume")) return fail(-1);
        short r = v.opensysfile(path, name, handle);
        if (r != 0) *handle = nullptr;
        return r != 0 ? fail(r) : 0;
    }
    auto file = resolve(name, path, false);
    if (!file) return fail(-1);
    int mode = O_RDONLY;
    switch (permission) {
        case 0:
        case READ_PERM:
            mode = O_RDONLY;
            break;
        case WRITE_PERM:
            mode = O_WRONLY;
            break;
        case RW_PERM:
            mode = O_RDWR;
            break;
        default:
            return fail(-1);
    }
    return open_handle(*file, mode, 0, handle);
}

short path_createsysfile(const char *name, short path, long type, sysfile **handle)
{
    if (!handle) return fail(-1);
    *handle = nullptr;
    auto file = resolve(name, path, true);
    if (!file) return fail(-1);
    return open_handle(*file, O_WRONLY | O_CREAT | O_TRUNC, type, handle);
}

long path_getfiletypecode(const char *name, short path)
{
    auto file = resolve(name, path, false);
    if (!file) return 0;
    return ruv::paths::recorded_type(*file);
}

short path_deletefile(const char *name, short path)
{
    auto file = resolve(name, path, false);
    if (!file) return fail(-1);
    struct stat st {};
    if (lstat(file->c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return fail(-1);
    // unlink takes a link itself away, never what it points to.
    if (unlink(file->c_str()) != 0) {
        g_ruv_file_error = errno_code();
        return -1;
    }
    size_t cut = file->find_last_of('/');
    ruv::paths::cache_note_removed(cut == 0 ? "/" : file->substr(0, cut), file->substr(cut + 1));
    return 0;
}

long path_writetextfile(const char *name, short path, long type, ruv_handle text)
{
    if (!name || !*name || !text) return -1;
    const std::string temporary = ruv::paths::temporary_name(name);
    sysfile *f = nullptr;
    const short created = path_createsysfile(temporary.c_str(), path, type, &f);
    if (created != 0 || !f) return created != 0 ? created : -1;
    ruv_err err = sysfile_writetextfile(f, text, TEXT_LB_UNIX);
    const ruv_err closed = sysfile_close(f);
    if (err == 0) err = closed;
    if (err == 0) err = path_overwritefile(temporary.c_str(), path, name, type);
    if (err != 0) path_deletefile(temporary.c_str(), path);
    return err;
}

short path_overwritefile(const char *source, short path, const char *target, long type)
{
    if (!source || !target || !*source || !*target) return fail(-1);
    if (strcmp(source, target) == 0) return 0;
    auto from = resolve(source, path, false);
    auto to = resolve(target, path, false);
    if (!from || !to) return fail(-1);

    struct stat st {};
    bool exists = stat(to->c_str(), &st) == 0;
    if (exists && access(to->c_str(), W_OK) != 0) {
        error("%s: file is read-only", target);
        return fail(EACCES);
    }
    const char *const failed = exists ? "%s: error %d renaming file" : "%s: error %d creating file";
    // The new content reaches the disk before it takes the old file's place, so a
    // crash leaves the old file or the new one, never an empty one; a sync that fails
    // (a full or failing disk) fails the replacement and leaves the old file.
    int fd = open(from->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        long code = errno_code();
        error(failed, target, (int)code);
        return fail(code);
    }
    if (exists)
        fchmod(fd, st.st_mode & 07777);  // the saved file keeps the old file's permissions
    else
        record_type(fd, type);
    if (fsync(fd) != 0) {
        long code = errno_code();
        close(fd);
        error(failed, target, (int)code);
        return fail(code);
    }
    close(fd);

    if (rename(from->c_str(), to->c_str()) != 0) {
        long code = errno_code();
        error(failed, target, (int)code);
        return fail(code);
    }
    size_t cut = to->find_last_of('/');
    std::string folder = cut == 0 ? "/" : to->substr(0, cut);
    ruv::paths::cache_note_removed(folder, from->substr(from->find_last_of('/') + 1));
    ruv::paths::cache_note_added(folder, to->substr(cut + 1));
    // The rename is an entry of the folder: it is on the disk once the folder is.
    // File systems that cannot sync a folder (EINVAL) keep it as they keep it.
    int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        const bool synced = fsync(dir) == 0 || errno == EINVAL;
        long code = synced ? 0 : errno_code();
        close(dir);
        if (!synced) {
            error(failed, target, (int)code);
            return fail(code);
        }
    }
    return 0;
}

void path_setexistingfile(const char *name, short path)
{
    ExistingFile &e = existing();
    std::lock_guard guard(e.lock);
    if (!name || !*name) {
        e.name.clear();
        e.path = 0;
        return;
    }
    e.name = name;
    e.path = path;
}

short path_getexistingfile(char *name, short *path)
{
    ExistingFile &e = existing();
    std::lock_guard guard(e.lock);
    if (e.name.empty()) return -1;
    if (name && !ruv::paths::copy_out(name, MAX_PATH_CHARS, e.name)) return -1;
    if (path) *path = e.path;
    return 0;
}

// ---- file information --------------------------------------------------------------

namespace {

short info_of(const char *name, short path, fileinfo *info, bool follow)
{
    if (info) *info = fileinfo{};
    auto file = resolve(name, path, false);
    if (!file) return -1;
    struct stat lst {};
    if (lstat(file->c_str(), &lst) != 0) return -1;
    bool alias = S_ISLNK(lst.st_mode);
    struct stat st = lst;
    if (alias && stat(file->c_str(), &st) != 0) {
        if (follow) return -1;  // a dangling alias
        st = lst;
    }
    if (!info) return 0;
    std::string last = file->substr(file->find_last_of('/') + 1);
    if (S_ISDIR(st.st_mode)) {
        bool bundle = ruv::paths::has_bundle_suffix(last);
        info->type = bundle ? (long)FILETYPE_BUNDLE : (long)FILETYPE_FOLDER;
        info->flags |= bundle ? PATH_FILEINFO_PACKAGE : PATH_FILEINFO_FOLDER;
    } else {
        info->type = ruv::paths::file_type(*file, last);
    }
    if (alias) info->flags |= PATH_FILEINFO_ALIAS;
    info->date = ruv::paths::date_1904(st.st_mtime);
    info->size = (int64_t)st.st_size;
    return 0;
}

}  // namespace

short path_fileinfo(const char *name, short path, fileinfo *info)
{
    return info_of(name, path, info, true);
}

short path_extendedfileinfo(const char *name, short path, fileinfo *info, const long *typelist, short count,
                            short flags)
{
    fileinfo local{};
    fileinfo *out = info ? info : &local;
    short r = info_of(name, path, out, (flags & PATH_EXTENDED_FOLLOWALIASES) != 0);
    if (r != 0) return r;
    if (count > 0 && typelist && !typelist_included(out->type, typelist, count)) {
        auto file = resolve(name, path, false);
        long recorded = file ? ruv::paths::recorded_type(*file) : 0;
        if (recorded && typelist_included(recorded, typelist, count)) out->type = recorded;
    }
    return 0;
}

short getfiletype(const char *name, short path, long *type)
{
    if (type) *type = 0;
    fileinfo info{};
    if (path_fileinfo(name, path, &info) != 0) return -1;
    if (type) *type = info.type;
    return 0;
}

short path_getruvfiletype(const char *name, short path, long *type)
{
    long types[TYPELIST_SIZE];
    short count = 0;
    typelist_make(types, TYPELIST_PATCHERS, &count);
    fileinfo info{};
    if (path_extendedfileinfo(name, path, &info, types, count, 0) != 0) {
        if (type) *type = 0;
        return -1;
    }
    if (type) *type = info.type;
    return 0;
}

short path_getfilemoddate(const char *name, short path, uint32_t *date)
{
    if (date) *date = 0;
    fileinfo info{};
    if (!name || !*name || path_fileinfo(name, path, &info) != 0) return -1;
    if (date) *date = info.date;
    return 0;
}

short path_getmoddate(short path, uint32_t *date)
{
    if (date) *date = 0;
    auto folder = ruv::paths::folder_of(path);
    struct stat st {};
    if (!folder || stat(folder->c_str(), &st) != 0) return -1;
    if (date) *date = ruv::paths::date_1904(st.st_mtime);
    return 0;
}

short path_getfilesize(const char *name, short path, int64_t *size)
{
    if (size) *size = 0;
    fileinfo info{};
    if (!name || !*name || path_fileinfo(name, path, &info) != 0) return -1;
    if (size) *size = info.size;
    return 0;
}
