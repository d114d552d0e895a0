// Operations on whole files and folders by path id: copying, moving, renaming,
// deleting and merging folders, and temporary copies (removed at shutdown). Names are
// plain names inside their folder; links are taken away, never followed, when a
// folder is deleted, and never written through when a copy is made.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "path_internal.h"
#include "ruv/path.h"
#include "ruv/post.h"

namespace fs = std::filesystem;
using namespace ruv::paths;

namespace {

// Records why an operation failed in g_ruv_file_error and returns -1, so a caller can write return
// fail(code). A code of 0 is stored as -1, so a failure does not leave the error reading as none.
short fail(long code)
{
    g_ruv_file_error = code ? code : -1;
    return -1;
}

bool is_link(const std::string &full)
{
    struct stat st {};
    return lstat(full.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// True also for a link whose target is gone, since lstat looks at the link itself. A caller
// testing for a free name therefore sees a dangling link as taken.
bool exists_nofollow(const std::string &full)
{
    struct stat st {};
    return lstat(full.c_str(), &st) == 0;
}

// Copies the bytes of one file to a new file (never through a link at the target),
// keeping the mode and the recorded type.
short copy_bytes(const std::string &from, const std::string &to, bool replace)
{
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return fail(errno);
    struct stat st {};
    if (fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(in);
        return fail(EISDIR);
    }
    // Only the link goes, not what it points to. With the link gone the open below makes a plain
    // file; O_NOFOLLOW still refuses a link that turns up in between.
    if (replace && is_link(to)) unlink(to.c_str());
    // Without replace, O_EXCL makes open fail with EEXIST when anything already has the name.
    // path_copytotempfile relies on that code to try another name.
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (replace ? O_TRUNC : O_EXCL);
    // The mask keeps the nine permission bits and drops setuid, setgid and sticky.
    int out = open(to.c_str(), flags, st.st_mode & 0777);
    if (out < 0) {
        // Taken before close, which may change errno.
        long code = errno;
        close(in);
        if (code == ELOOP) error("%s: refusing to write through a symbolic link", to.c_str());
        return fail(code);
    }
    char buffer[65536];
    bool ok = true;
    for (;;) {
        ssize_t n = read(in, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        // write may take less than it was given. If 65536 bytes were read and write takes 40000,
        // the next round writes the remaining 25536 from offset 40000.
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(out, buffer + done, (size_t)(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok) break;
    }
    long code = errno;
    close(in);
    if (close(out) != 0) ok = false;
    if (!ok) {
        // A half-written target is not left behind for a lookup to find.
        unlink(to.c_str());
        return fail(code);
    }
    // The type lives in an extended attribute, which copying the bytes does not carry over. Its
    // first character is in the top byte, so the four bytes go out in the order recorded_type
    // reads them back. The result of setxattr is not checked: a file system without such
    // attributes still gets a good copy.
    if (long type = recorded_type(from)) {
        char c[4] = {(char)(type >> 24), (char)(type >> 16), (char)(type >> 8), (char)type};
        if (!g_ruv_notypeinfo) setxattr(to.c_str(), "user.ruv.filetype", c, sizeof c, 0);
    }
    // For "/kick.wav" the cut is 0 and the folder has to be given as "/", since the text before
    // the slash is empty.
    size_t cut = to.find_last_of('/');
    cache_note_added(cut == 0 ? "/" : to.substr(0, cut), to.substr(cut + 1));
    return 0;
}

// Copies a folder tree; links inside are copied as links, not followed.
short copy_tree(const std::string &from, const std::string &to, bool replace)
{
    std::error_code ec;
    // An existing folder is no error here, which is what lets path_mergefolder pour one tree into
    // another.
    fs::create_directories(to, ec);
    if (ec || is_link(to)) return fail(ec ? ec.value() : ELOOP);
    for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        std::string src = it->path().string();
        std::string dst = join(to, name);
        // Kept apart from ec, which steers the loop: trouble with one entry must not look like the
        // end of the listing.
        std::error_code tec;
        // Has to come before the folder test, because is_directory follows links and would walk
        // into a linked folder. What was copied before a failure stays in place.
        if (it->is_symlink(tec)) {
            if (exists_nofollow(dst)) {
                if (!replace) continue;
                // Whatever holds the name goes, a whole folder included, because a link cannot be
                // made over an existing entry.
                fs::remove_all(dst, tec);
            }
            fs::copy_symlink(src, dst, tec);
            if (tec) return fail(tec.value());
        } else if (it->is_directory(tec)) {
            if (copy_tree(src, dst, replace) != 0) return -1;
        } else {
            if (exists_nofollow(dst) && !replace) continue;
            if (copy_bytes(src, dst, replace) != 0) return -1;
        }
    }
    // An error while listing ends the loop just as the last entry does; ec tells the two apart.
    return ec ? fail(ec.value()) : 0;
}

// Joins a path id and a plain name into a full path. Gives nothing when the name is refused or the
// id has no folder, so callers must test the result before using it.
std::optional<std::string> file_in(short path, const char *name, const char *what)
{
    if (refuse_nonplain(name, what)) return std::nullopt;
    auto folder = folder_of(path);
    if (!folder) return std::nullopt;
    return join(*folder, name);
}

// Full paths of the copies to remove at shutdown; files is touched only with lock held.
struct Temporaries {
    std::mutex lock;
    std::vector<std::string> files;
};

// Built on first use, so it is ready whatever order static objects are constructed in.
Temporaries &temporaries()
{
    static Temporaries t;
    return t;
}

std::atomic<unsigned long> g_temp_counter{0};

}  // namespace

namespace ruv::paths {

void note_temporary(const std::string &full)
{
    Temporaries &t = temporaries();
    std::lock_guard guard(t.lock);
    t.files.push_back(full);
}

}  // namespace ruv::paths

short path_deletefolder(short parent, const char *name)
{
    auto full = file_in(parent, name, "a folder to delete");
    if (!full) return fail(-1);
    struct stat st {};
    if (lstat(full->c_str(), &st) != 0) return fail(errno);
    // lstat above described the link itself, so a link to a folder is caught here and its target
    // keeps its contents.
    if (S_ISLNK(st.st_mode)) {
        error("%s: refusing to delete a folder through a symbolic link", full->c_str());
        return fail(ELOOP);
    }
    if (!S_ISDIR(st.st_mode)) return fail(ENOTDIR);
    std::error_code ec;
    fs::remove_all(*full, ec);  // removes links inside as links
    if (ec) return fail(ec.value());
    // Told only after the removal succeeded, so the cache does not drop a folder that is still
    // there.
    cache_note_removed(*folder_of(parent), name);
    return 0;
}

short path_copyfile(short path, const char *name, short destpath)
{
    auto from = file_in(path, name, "a file to copy");
    if (!from) return fail(-1);
    auto to = file_in(destpath, name, "a file to copy");
    if (!to) return fail(-1);
    // Needed, not just quicker: opening the target with O_TRUNC would empty the very file about to
    // be read.
    if (*from == *to) return 0;
    return copy_bytes(*from, *to, true);
}

short path_movefile(short path, const char *name, short destpath)
{
    auto from = file_in(path, name, "a file to move");
    if (!from) return fail(-1);
    auto to = file_in(destpath, name, "a file to move");
    if (!to) return fail(-1);
    if (*from == *to) return 0;
    if (!exists_nofollow(*from)) return fail(ENOENT);
    if (rename(from->c_str(), to->c_str()) != 0) {
        // rename cannot cross file systems and says so with EXDEV; then the bytes are copied first
        // and the source unlinked only once the copy is complete.
        if (errno != EXDEV) return fail(errno);
        if (copy_bytes(*from, *to, true) != 0) return -1;
        unlink(from->c_str());
    }
    cache_note_removed(*folder_of(path), name);
    cache_note_added(*folder_of(destpath), name);
    return 0;
}

short path_renamefile(const char *name, short path, const char *newname)
{
    auto from = file_in(path, name, "a file to rename");
    if (!from) return fail(-1);
    auto to = file_in(path, newname, "a new file name");
    if (!to) return fail(-1);
    if (*from == *to) return 0;
    if (!exists_nofollow(*from)) return fail(ENOENT);
    // rename would silently replace an existing file, so a taken name is refused first.
    if (exists_nofollow(*to)) return fail(EEXIST);
    if (rename(from->c_str(), to->c_str()) != 0) return fail(errno);
    std::string folder = *folder_of(path);
    cache_note_removed(folder, name);
    cache_note_added(folder, newname);
    return 0;
}

short path_copyfolder(short from, short to, const char *newname, short flag, short *out)
{
    if (out) *out = 0;
    auto source = folder_of(from);
    auto target = folder_of(to);
    if (!source || !target) return fail(-1);
    std::string name = newname && *newname ? newname : fs::path(*source).filename().string();
    if (refuse_nonplain(name.c_str(), "a folder copy")) return fail(-1);
    // The test below adds a slash to the source so that only whole folder names match: with source
    // "/a/b", "/a/b/c" is refused but "/a/bc" is allowed.
    std::string dest = join(*target, name);
    // A folder copied into itself would never end.
    if (dest == *source || dest.rfind(*source + "/", 0) == 0) return fail(EINVAL);
    if (exists_nofollow(dest)) {
        if (!flag) return fail(EEXIST);
        if (is_link(dest)) {
            error("%s: refusing to replace a folder through a symbolic link", dest.c_str());
            return fail(ELOOP);
        }
        std::error_code ec;
        fs::remove_all(dest, ec);
        if (ec) return fail(ec.value());
    }
    if (copy_tree(*source, dest, false) != 0) return -1;
    cache_note_added(*target, name);
    // The copy is on disk by now; the caller gets its path id through out, which stays 0 on every
    // failure.
    auto id = id_for_folder(normalise(dest));
    if (!id) return fail(-1);
    if (out) *out = *id;
    return 0;
}

short path_mergefolder(short from, short into, const char *name, short replace)
{
    auto source = folder_of(from);
    if (!source) return fail(-1);
    short dest = 0;
    if (path_createfolder(into, name, &dest) != 0) return -1;
    auto target = folder_of(dest);
    // The same test as for a folder copy: merging a folder into itself or into one below it is
    // refused.
    if (!target || *target == *source || target->rfind(*source + "/", 0) == 0) return fail(EINVAL);
    // With replace zero, files already in the target win; otherwise those from the source do.
    // Files found only in the target stay either way.
    return copy_tree(*source, *target, replace != 0);
}

// Returns 1 when nothing but dot names is inside. Any other entry, an empty subfolder included,
// makes it 0, and so does a folder that cannot be read, so a 1 means the listing ran to its end.
short path_folder_is_essentially_empty(short path)
{
    auto folder = folder_of(path);
    if (!folder) return 0;
    std::error_code ec;
    for (fs::directory_iterator it(*folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (!name.empty() && name[0] != '.') return 0;
    }
    return ec ? 0 : 1;
}

// Both outputs are cleared first. tempname must have room for MAX_FILENAME_CHARS.
short path_copytotempfile(short path, const char *name, short *temppath, char *tempname)
{
    if (temppath) *temppath = 0;
    if (tempname) tempname[0] = 0;
    if (path > 0 && path != PATH_NONE) {
        // A file of a volume: its subsystem copies it out (and removes its copies).
        path_volumehandler v = volume_handler();
        char full[MAX_PATH_CHARS];
        if (!v.copytotempfile || refuse_nonplain(name, "a temporary copy")) return fail(-1);
        if (v.copytotempfile(path, name, full) != 0) return fail(-1);
        char last[MAX_FILENAME_CHARS];
        short folder = 0;
        if (path_frompathname(full, &folder, last) != 0 || !last[0]) return fail(-1);
        if (temppath) *temppath = folder;
        if (tempname) copy_out(tempname, MAX_FILENAME_CHARS, last);
        return 0;
    }
    auto from = file_in(path, name, "a temporary copy");
    if (!from) return fail(-1);
    short temp = path_tempfolder();
    auto folder = folder_of(temp);
    if (!temp || !folder) return fail(-1);
    char suffix[MAX_FILENAME_CHARS];
    // The copy keeps the suffix, as file types are looked up by it first. A name without one
    // leaves suffix empty.
    fileformat_suffix(name, suffix);
    for (int attempt = 0; attempt < 100; attempt++) {
        // Process id and counter together keep names apart between processes and threads, as in
        // "ruvtmp-1234-0.wav". The counter moves on with each attempt, so a retry gets a fresh
        // name.
        std::string unique = "ruvtmp-" + std::to_string((long)getpid()) + "-" +
                             std::to_string(g_temp_counter.fetch_add(1)) + suffix;
        std::string to = join(*folder, unique);
        if (exists_nofollow(to)) continue;
        if (copy_bytes(*from, to, false) != 0) {
            // Another process took the name after the test above; any other error would only
            // repeat, so it ends the search.
            if (g_ruv_file_error == EEXIST) continue;
            return -1;
        }
        note_temporary(to);
        if (temppath) *temppath = temp;
        if (tempname) copy_out(tempname, MAX_FILENAME_CHARS, unique);
        return 0;
    }
    return fail(EEXIST);
}

// The list is swapped out under the lock and the files unlinked after it is released, so
// note_temporary need not wait for the disk. A second call finds only what was noted since.
void path_removetempfiles(void)
{
    std::vector<std::string> files;
    {
        Temporaries &t = temporaries();
        std::lock_guard guard(t.lock);
        files.swap(t.files);
    }
    for (const std::string &f : files) unlink(f.c_str());
}
