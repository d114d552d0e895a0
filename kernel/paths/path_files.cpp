// File operations of the path layer: opening and creating file handles by name and
// path id, type records of created files, deleting files, and replacing a file by
// another (how a save puts its finished temporary file in place of the old file).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>

#include "kernel/system/sysfile_internal.h"
#include "path_internal.h"
#include "ruv/path.h"
#include "ruv/post.h"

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

std::string join(const std::string &folder, const char *name)
{
    return folder == "/" ? folder + name : folder + "/" + name;
}

// The native path of `name` in folder `path`. An absolute name stands as it is; a
// relative name holding folders is taken inside the folder, or from the default path
// when `folders_from_default` (creating files).
std::optional<std::string> resolve(const char *name, short path, bool folders_from_default)
{
    if (!name || !*name || strlen(name) >= MAX_PATH_CHARS) return std::nullopt;
    if (name[0] == '/') return std::string(name);
    short base = (folders_from_default && strchr(name, '/')) ? PATH_DEFAULT : path;
    auto folder = ruv::paths::folder_of(base);
    if (!folder) return std::nullopt;
    std::string full = join(*folder, name);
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
    int fd = open(file.c_str(), oflags | O_CLOEXEC, 0666);
    if (fd < 0) return fail(errno_code());
    struct stat st {};
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        long code = S_ISDIR(st.st_mode) ? EISDIR : errno_code();
        close(fd);
        return fail(code);
    }
    if (type) record_type(fd, type);
    sysfile *f = ruv::files::sysfile_fromfd(fd, 0);
    if (!f) {
        close(fd);
        return fail(RUV_ERR_OUT_OF_MEMORY);
    }
    *handle = f;
    return 0;
}

}  // namespace

short path_opensysfile(const char *name, short path, sysfile **handle, short permission)
{
    if (!handle) return fail(-1);
    *handle = nullptr;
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
    unsigned char code[4];
    if (getxattr(file->c_str(), kTypeAttribute, code, sizeof code) != (ssize_t)sizeof code) return 0;
    return (long)RUV_FOURCC(code[0], code[1], code[2], code[3]);
}

short path_deletefile(const char *name, short path)
{
    auto file = resolve(name, path, false);
    if (!file) return fail(-1);
    struct stat st {};
    if (lstat(file->c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return fail(-1);
    if (unlink(file->c_str()) != 0) {
        g_ruv_file_error = errno_code();
        return -1;
    }
    return 0;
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
    // The new content reaches the disk before it takes the old file's place, so a
    // crash leaves the old file or the new one, never an empty one.
    int fd = open(from->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        long code = errno_code();
        error(exists ? "%s: error %d renaming file" : "%s: error %d creating file", target, (int)code);
        return fail(code);
    }
    fsync(fd);
    if (exists)
        fchmod(fd, st.st_mode & 07777);  // the saved file keeps the old file's permissions
    else
        record_type(fd, type);
    close(fd);

    if (rename(from->c_str(), to->c_str()) != 0) {
        long code = errno_code();
        error(exists ? "%s: error %d renaming file" : "%s: error %d creating file", target, (int)code);
        return fail(code);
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
