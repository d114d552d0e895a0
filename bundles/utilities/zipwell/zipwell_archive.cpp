// Zip archives over minizip: the packer walks the tree with lstat, so links are stored
// as links and their targets are never read; user attributes travel in AppleDouble
// entries under "__MACOSX/". The unpacker runs four passes (folders and files, links,
// attributes, times and folder modes), and every path it touches is checked to stay
// inside the destination: writes, modes and times never follow a link.
#include "zipwell_archive.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ruv/post.h"

namespace zipwell {

namespace {

// One chunk of reading or writing. It also bounds the length of a link target, both when packing
// and when unpacking.
constexpr size_t kBufferSize = 16384;
// The high byte, 3, names Unix as the host. unzip_current_file reads it back as (0x0315 >> 8) &
// 0xff = 3 and therefore takes the upper half of the external attributes as a file mode.
constexpr unsigned long kVersionMadeBy = 0x0315;
// Suffixes of data that is already compressed. Each one, the last included, must end in "|",
// because is_raw_suffix uses that sign to recognise a whole suffix.
constexpr char kRawSuffixes[] = ".png|.zip|.gz|.mpg|.mov|.rar|";
constexpr char kMetaFolder[] = "__MACOSX/";
// sizeof counts the terminator, so one is taken off: 9 characters.
constexpr size_t kMetaFolderLength = sizeof kMetaFolder - 1;

// ---- AppleDouble --------------------------------------------------------------------
//
// The header of the format, then one entry of our own: a count and name/value pairs of
// the file's "user." attributes, every number big-endian.
constexpr uint32_t kAppleDoubleMagic = 0x00051607;
constexpr uint32_t kAppleDoubleVersion = 0x00020000;
// appledouble_unpack skips entries with any other id, so changing this value would make attributes
// in existing archives go unnoticed.
constexpr uint32_t kAttributesEntryId = 0x52757641;  // "RuvA"
// 4 bytes magic, 4 version, 16 filler and 2 for the number of entries.
constexpr size_t kHeaderBytes = 26;
// Three numbers of 4 bytes: id, offset from the start of the file, and length.
constexpr size_t kDescriptorBytes = 12;
// Tested both when packing and when unpacking, so attributes of other namespaces are neither
// stored nor set.
constexpr char kUserPrefix[] = "user.";

// Highest byte first: 0x00051607 is written as 00 05 16 07.
void put32(std::string &out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xff));
}

// Moves at forward only on success. Since at then never passes the end, callers can subtract it
// from the size without wrapping.
bool get32(std::string_view in, size_t &at, uint32_t &v)
{
    if (in.size() < at + 4) return false;
    v = 0;
    for (int i = 0; i < 4; i++) v = (v << 8) | static_cast<unsigned char>(in[at + i]);
    at += 4;
    return true;
}

using Attributes = std::vector<std::pair<std::string, std::string>>;

// The link's or file's own "user." attributes (links are not followed).
Attributes read_attributes(const char *path)
{
    Attributes out;
    // The first call asks for the size and the second fetches the names. If the list grows in
    // between, the second call fails and the file is treated as having no attributes.
    ssize_t size = llistxattr(path, nullptr, 0);
    if (size <= 0) return out;
    std::string names(static_cast<size_t>(size), '\0');
    size = llistxattr(path, names.data(), names.size());
    if (size <= 0) return out;
    names.resize(static_cast<size_t>(size));
    for (size_t at = 0; at < names.size();) {
        // The names stand one after another, each with its own terminator, so c_str() + at yields
        // exactly one and the step adds 1 for that terminator.
        std::string name(names.c_str() + at);
        at += name.size() + 1;
        if (name.rfind(kUserPrefix, 0) != 0) continue;
        // The value is also asked for twice; an attribute that disappears or grows between the
        // calls is left out without failing the rest.
        ssize_t vsize = lgetxattr(path, name.c_str(), nullptr, 0);
        if (vsize < 0) continue;
        std::string value(static_cast<size_t>(vsize), '\0');
        vsize = lgetxattr(path, name.c_str(), value.data(), value.size());
        if (vsize < 0) continue;
        value.resize(static_cast<size_t>(vsize));
        out.emplace_back(std::move(name), std::move(value));
    }
    return out;
}

// The body is built first because its length goes into the descriptor before it. One pair "user.a"
// = "hi" makes a body of 4 + 4 + 6 + 4 + 2 = 20 bytes, and a file of 26 + 12 + 20 = 58.
std::string appledouble_pack(const Attributes &attributes)
{
    std::string body;
    put32(body, static_cast<uint32_t>(attributes.size()));
    for (const auto &[name, value] : attributes) {
        put32(body, static_cast<uint32_t>(name.size()));
        body += name;
        put32(body, static_cast<uint32_t>(value.size()));
        body += value;
    }
    std::string out;
    put32(out, kAppleDoubleMagic);
    put32(out, kAppleDoubleVersion);
    out.append(16, '\0');
    // The number of entries as two bytes, highest first: one entry.
    out.push_back(0);
    out.push_back(1);
    put32(out, kAttributesEntryId);
    // The body starts right after the header and the single descriptor, at 26 + 12 = 38.
    put32(out, static_cast<uint32_t>(kHeaderBytes + kDescriptorBytes));
    put32(out, static_cast<uint32_t>(body.size()));
    return out + body;
}

// The attributes of an AppleDouble file; false when it is not one of ours.
bool appledouble_unpack(std::string_view in, Attributes &out)
{
    size_t at = 0;
    uint32_t magic = 0, version = 0;
    // The size test guards the direct reads of bytes 24 and 25 below; the two numbers before it
    // need only 8 bytes.
    if (!get32(in, at, magic) || !get32(in, at, version) || magic != kAppleDoubleMagic ||
        version != kAppleDoubleVersion || in.size() < kHeaderBytes)
        return false;
    unsigned count = (static_cast<unsigned char>(in[24]) << 8) | static_cast<unsigned char>(in[25]);
    at = kHeaderBytes;
    for (unsigned i = 0; i < count; i++) {
        uint32_t id = 0, offset = 0, length = 0;
        if (!get32(in, at, id) || !get32(in, at, offset) || !get32(in, at, length)) return false;
        // Entries of other kinds are legal in this format and are passed over. A file holding
        // nothing else gives true and no pairs.
        if (id != kAttributesEntryId) continue;
        // Written as a subtraction after the first test, so that a huge offset and length cannot
        // wrap around in a sum and pass.
        if (offset > in.size() || length > in.size() - offset) return false;
        std::string_view body = in.substr(offset, length);
        size_t b = 0;
        uint32_t pairs = 0;
        if (!get32(body, b, pairs)) return false;
        for (uint32_t p = 0; p < pairs; p++) {
            uint32_t n = 0, v = 0;
            // Each length is compared with what is left of the body before anything is cut out. On
            // false, pairs read earlier may already be in out.
            if (!get32(body, b, n) || body.size() - b < n) return false;
            std::string name(body.substr(b, n));
            b += n;
            if (!get32(body, b, v) || body.size() - b < v) return false;
            out.emplace_back(std::move(name), std::string(body.substr(b, v)));
            b += v;
        }
    }
    return true;
}

// A temporary file in a private folder of its own, for one AppleDouble entry; the
// folder and the file go with it.
class Temporary {
public:
    // Every step may fail and leaves fd_ at -1, which callers must test. The destructor undoes
    // just the steps that succeeded.
    explicit Temporary(const char *stem)
    {
        // mkdtemp replaces the X's in place and makes a folder that only the user can enter.
        char folder[] = "/tmp/zipwell.XXXXXX";
        if (!mkdtemp(folder)) return;
        folder_ = folder;
        name_ = folder_ + "/" + stem + ".XXXXXX";
        // mkstemp writes the final name into name_ itself, so name() gives the real file
        // afterwards.
        fd_ = mkstemp(name_.data());
        if (fd_ < 0) name_.clear();
    }
    ~Temporary()
    {
        if (fd_ >= 0) close(fd_);
        // The file has to go before the folder, since rmdir removes only an empty one.
        if (!name_.empty()) unlink(name_.c_str());
        if (!folder_.empty()) rmdir(folder_.c_str());
    }
    // A copy would close the descriptor and remove the file a second time.
    Temporary(const Temporary &) = delete;
    Temporary &operator=(const Temporary &) = delete;
    int fd() const { return fd_; }
    const std::string &name() const { return name_; }

private:
    std::string folder_, name_;
    int fd_ = -1;
};

// write may take only part of the data, so the loop goes on from where it stopped; a call
// interrupted by a signal is repeated.
bool write_all(int fd, const char *data, size_t size)
{
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Appends to out until the end of the file. It sets no limit of its own; set_attributes calls it
// on data that read_entry has already bounded.
bool read_whole(int fd, std::string &out)
{
    char buffer[kBufferSize];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        out.append(buffer, static_cast<size_t>(n));
    }
}

// ---- packing ------------------------------------------------------------------------

void dos_time(time_t when, tm_zip &out)
{
    // DOS dates begin in 1980, so an unknown time becomes 1 January 1980. Months count from 0 in
    // both structures, but tm_zip wants the full year.
    struct tm t {};
    if (when != 0 && localtime_r(&when, &t)) {
        out.tm_sec = t.tm_sec;
        out.tm_min = t.tm_min;
        out.tm_hour = t.tm_hour;
        out.tm_mday = t.tm_mday;
        out.tm_mon = t.tm_mon;
        out.tm_year = t.tm_year + 1900;
    } else {
        out = tm_zip{0, 0, 0, 1, 0, 1980};
    }
}

// Opens a new entry with our version-made-by and the 9-byte extended timestamp.
bool open_entry(zipFile zf, const char *name, const struct stat *st, int method, int level)
{
    zip_fileinfo info{};
    time_t when = st ? st->st_mtime : 0;
    dos_time(when, info.tmz_date);
    // The Unix mode goes into the upper 16 bits: a regular file with mode 0100644 (0x81A4) gives
    // 0x81A40000. Without st the entry carries no mode.
    info.external_fa = st ? static_cast<uLong>(st->st_mode) << 16 : 0;
    unsigned char extra[9];
    unsigned extra_length = 0;
    if (when > 0) {
        const uint32_t seconds = static_cast<uint32_t>(when);
        // A block with id 0x5455, lowest byte first, 5 bytes of data, flag 1 for a modification
        // time, then the seconds lowest byte first. zipwell_extrafield_to_localtime reads it back;
        // it keeps the exact second, where DOS times have steps of two.
        const unsigned char field[9] = {0x55,
                                        0x54,
                                        5,
                                        0,
                                        1,
                                        static_cast<unsigned char>(seconds),
                                        static_cast<unsigned char>(seconds >> 8),
                                        static_cast<unsigned char>(seconds >> 16),
                                        static_cast<unsigned char>(seconds >> 24)};
        memcpy(extra, field, sizeof field);
        extra_length = sizeof field;
    }
    const void *ex = extra_length ? extra : nullptr;
    // The same block goes into the local and the central header, so the unpacker finds it without
    // opening the entry. Negative window bits ask for raw deflate data, as zip entries require.
    return zipOpenNewFileInZip4(zf, name, &info, ex, extra_length, ex, extra_length, nullptr, method, level,
                                0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, kVersionMadeBy,
                                0) == ZIP_OK;
}

// Adds one file, link or folder and returns 1 or 0. buffer must hold kBufferSize bytes and is
// overwritten. Once the entry is open, it is closed on failure too, so that the archive can still
// be finished.
int compress_file(zipFile zf, const char *name, const char *path, int level, char *buffer)
{
    struct stat st {};
    const bool known = lstat(path, &st) == 0;
    const mode_t type = known ? (st.st_mode & S_IFMT) : 0;
    if (type == S_IFLNK) {
        // The target text becomes the entry's data, stored uncompressed. readlink adds no
        // terminator, so its length is passed on.
        ssize_t n = readlink(path, buffer, kBufferSize);
        if (n <= 0) return 0;
        if (!open_entry(zf, name, &st, 0, 0)) return 0;
        bool ok = zipWriteInFileInZip(zf, buffer, static_cast<unsigned>(n)) == ZIP_OK;
        return zipCloseFileInZip(zf) == ZIP_OK && ok ? 1 : 0;
    }
    // Data with a raw suffix gets level 0, since compressing it again costs time and gains little.
    // A folder takes this path too, as an entry without data.
    if (!open_entry(zf, name, known ? &st : nullptr, Z_DEFLATED, is_raw_suffix(name) ? 0 : level)) return 0;
    bool ok = true;
    if (type != S_IFDIR) {
        // O_NOFOLLOW makes the open fail if a link has taken the file's place since lstat, so its
        // target is not packed by mistake.
        int fd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        ok = fd >= 0;
        while (ok) {
            ssize_t n = read(fd, buffer, kBufferSize);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) ok = false;
            if (n <= 0) break;
            ok = zipWriteInFileInZip(zf, buffer, static_cast<unsigned>(n)) == ZIP_OK;
        }
        if (fd >= 0) close(fd);
    }
    return zipCloseFileInZip(zf) == ZIP_OK && ok ? 1 : 0;
}

// The AppleDouble entry's name for an entry: "__MACOSX/" + folder part + "._" + name.
std::string metadata_name(const std::string &entry)
{
    // "a/b.txt" becomes "__MACOSX/a/._b.txt", and "b.txt" becomes "__MACOSX/._b.txt".
    // unzip_current_file reverses this in pass 2.
    size_t slash = entry.find_last_of('/');
    std::string folder = slash == std::string::npos ? "" : entry.substr(0, slash + 1);
    std::string leaf = slash == std::string::npos ? entry : entry.substr(slash + 1);
    return kMetaFolder + folder + "._" + leaf;
}

int compress_xattrs(zipFile zf, const char *name, const char *path, int level, char *buffer)
{
    Attributes attributes = read_attributes(path);
    // No attributes means no entry, and that is a success. A missing temporary file also counts as
    // one: the attributes are lost, but the archive goes on.
    if (attributes.empty()) return 1;
    Temporary temporary("crzip");
    if (temporary.fd() < 0) return 1;
    const std::string packed = appledouble_pack(attributes);
    if (!write_all(temporary.fd(), packed.data(), packed.size())) return 0;
    // compress_file opens the temporary file by its name, so that file must still exist here; it
    // goes when this method returns.
    return compress_file(zf, metadata_name(name).c_str(), temporary.name().c_str(), level, buffer);
}

// Both prefix and folder end in "/". Adds what the folder contains, depth first, but not the
// folder's own entry, which the caller must add beforehand.
int compress_directory(zipFile zf, const std::string &prefix, const std::string &folder, int level,
                       char *buffer)
{
    DIR *dir = opendir(folder.c_str());
    if (!dir) return 0;
    int result = 1;
    while (struct dirent *e = readdir(dir)) {
        if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
        char entry[kMaxNameBytes], path[kMaxNameBytes];
        const char *entry_parts[] = {prefix.c_str(), e->d_name, nullptr};
        const char *path_parts[] = {folder.c_str(), e->d_name, nullptr};
        if (!combine_paths(entry, entry_parts) || !combine_paths(path, path_parts)) {
            // A path too long for the buffer fails the whole archive instead of leaving a file out
            // unnoticed.
            result = 0;
            break;
        }
        struct stat st {};
        // A file that vanished after readdir is skipped, not treated as an error.
        if (lstat(path, &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            // The trailing slash marks the entry as a folder for the unpacker, whatever its host
            // byte says.
            const std::string sub_entry = std::string(entry) + "/", sub_path = std::string(path) + "/";
            result = compress_file(zf, sub_entry.c_str(), sub_path.c_str(), level, buffer) &&
                     compress_directory(zf, sub_entry, sub_path, level, buffer);
        } else if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) {
            result = compress_file(zf, entry, path, level, buffer) &&
                     compress_xattrs(zf, entry, path, level, buffer);
        }
        if (!result) break;
    }
    closedir(dir);
    return result;
}

// ---- unpacking ----------------------------------------------------------------------

mode_t current_umask()
{
    // The umask call can read the mask only by replacing it, which would affect files made by
    // other threads at that moment. Reading it from /proc changes nothing; 022 is used when the
    // line is not there.
    if (FILE *f = fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (fgets(line, sizeof line, f))
            if (sscanf(line, "Umask: %o", &mask) == 1) {
                found = true;
                break;
            }
        fclose(f);
        if (found) return static_cast<mode_t>(mask);
    }
    return 022;
}

// The real path of an existing path, or empty.
std::string real_path(const std::string &path)
{
    // realpath allocates the result with malloc, so free must release it.
    std::unique_ptr<char, decltype(&free)> r(realpath(path.c_str(), nullptr), &free);
    return r ? std::string(r.get()) : std::string();
}

// root must not be empty. The character after the prefix has to be a slash: "/a/b" contains
// "/a/b/c" but not "/a/bc". A root of "/" already ends in one and contains every absolute path.
bool is_inside(const std::string &root, const std::string &path)
{
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                            (root.back() == '/' || path[root.size()] == '/'));
}

// Empty parts are dropped, so "/a//b/" gives "a" and "b". "." and ".." are kept for the callers to
// handle.
std::vector<std::string> split(std::string_view path)
{
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= path.size()) {
        size_t slash = path.find('/', at);
        if (slash == std::string_view::npos) slash = path.size();
        if (slash > at) parts.emplace_back(path.substr(at, slash - at));
        at = slash + 1;
    }
    return parts;
}

// An entry name that may be unpacked: not absolute, no ".." component.
bool name_is_safe(const std::string &name)
{
    // Components are compared whole: "a..b" passes, while "a/../b" is refused even though it would
    // end up inside.
    if (name.empty() || name[0] == '/') return false;
    for (const std::string &part : split(name))
        if (part == "..") return false;
    return true;
}

// The state of one unpacking. do_decompress_path must fill uf, dest, root and umask before the
// first entry. buffer and extra are shared by the methods and hold data of the current entry only.
// The two arrays alone take 81920 bytes of the caller's stack.
struct Unpack {
    unzFile uf = nullptr;
    std::string dest;  // as given, ending in "/"
    std::string root;  // its real path
    mode_t umask = 022;
    char buffer[kBufferSize];
    unsigned char extra[65536];      // the current entry's central extra field
    std::vector<std::string> links;  // made in pass 1, checked again at its end
    std::string why;                 // the first refusal, told by the caller's one line

    void refuse(const std::string &name, const char *reason)
    {
        // Only the first refusal is kept, so a later one cannot hide the cause.
        if (why.empty()) why = "refused entry " + name + ": " + reason;
    }

    // The real folder of an existing path's parent lies inside the destination.
    bool parent_inside(const std::string &full)
    {
        // The search starts before the last character, so that a folder's own trailing slash is
        // not taken for its parent's: "/d/sub/" gives "/d/". A parent that does not exist gives
        // false, so make_dirs has to run first.
        size_t slash = full.find_last_of('/', full.size() > 1 ? full.size() - 2 : 0);
        std::string parent = real_path(slash == std::string::npos ? "." : full.substr(0, slash + 1));
        return !parent.empty() && is_inside(root, parent);
    }

    // Makes the folders of rel (relative to the destination) up to its last "/". Every
    // existing folder on the way must really lie inside the destination.
    bool make_dirs(const std::string &rel, mode_t mode)
    {
        std::string path = root;
        // Only what stands before the last slash is made: "a/b/c.txt" and "a/b/" both make a and
        // a/b, and "c.txt" makes nothing.
        size_t end = rel.find_last_of('/');
        if (end == std::string::npos) return true;
        for (const std::string &part : split(std::string_view(rel).substr(0, end))) {
            if (part == ".") continue;
            path += "/" + part;
            struct stat st {};
            if (lstat(path.c_str(), &st) != 0) {
                if (mkdir(path.c_str(), mode) != 0 && errno != EEXIST) return false;
                continue;
            }
            // What exists already may be a link to a folder. It is accepted when its real path is
            // a folder inside the destination, and otherwise the entry is refused.
            std::string real = real_path(path);
            struct stat rs {};
            if (real.empty() || !is_inside(root, real) || stat(real.c_str(), &rs) != 0 ||
                !S_ISDIR(rs.st_mode))
                return false;
        }
        return true;
    }

    // Where a link's target leads: the real path of its longest existing prefix and the
    // rest taken by name. Inside the destination, or not.
    bool link_stays_inside(const std::string &link_rel, const std::string &target)
    {
        std::string joined;
        if (target[0] == '/') {
            joined = target;
        } else {
            size_t slash = link_rel.find_last_of('/');
            // A relative target counts from the folder that holds the link, not from the
            // destination.
            joined = root + "/" + (slash == std::string::npos ? "" : link_rel.substr(0, slash + 1)) + target;
        }
        std::vector<std::string> parts = split(joined);
        std::string resolved = "/";
        size_t i = 0;
        // Each part is resolved before the next is added, so ".." climbs from where a link really
        // leads. With root "/d", link "a/l" and target "../../x", the path goes /d/a, /d, /, and
        // ends at /x, outside.
        for (; i < parts.size(); i++) {
            std::string next = (resolved == "/" ? "/" : resolved + "/") + parts[i];
            struct stat st {};
            if (lstat(next.c_str(), &st) != 0) break;
            std::string real = real_path(next);
            // A link to something that does not exist yet has no real path. It and the rest are
            // then taken by name, which is why links_stay_inside looks again later.
            if (real.empty()) break;
            resolved = real;
        }
        std::vector<std::string> rest = split(resolved);
        for (; i < parts.size(); i++) {
            if (parts[i] == ".") continue;
            if (parts[i] == "..") {
                // A ".." that would climb above "/" counts as leading outside.
                if (rest.empty()) return false;
                rest.pop_back();
            } else {
                rest.push_back(parts[i]);
            }
        }
        std::string out;
        for (const std::string &p : rest) out += "/" + p;
        return is_inside(root, out.empty() ? "/" : out);
    }

    // Appends the current entry's data to out. The limit is applied to the bytes that really
    // arrive, not to the size stated in the archive; exactly limit bytes still pass.
    bool read_entry(std::string &out, unsigned long limit)
    {
        if (unzOpenCurrentFile(uf) != UNZ_OK) return false;
        bool ok = true;
        for (;;) {
            int n = unzReadCurrentFile(uf, buffer, sizeof buffer);
            if (n < 0) ok = false;
            if (n <= 0) break;
            if (out.size() + static_cast<size_t>(n) > limit) {
                ok = false;
                break;
            }
            out.append(buffer, static_cast<size_t>(n));
        }
        return unzCloseCurrentFile(uf) == UNZ_OK && ok;
    }

    bool write_file(const std::string &full, bool mode_known, mode_t mode)
    {
        // An existing file is emptied and overwritten, but a link as the last component makes the
        // open fail. The system takes the umask off 0666, which remains the mode when the archive
        // gives none.
        int fd = open(full.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            perror("zipwell: could not create destination file in unzip_current_file");
            return false;
        }
        bool ok = unzOpenCurrentFile(uf) == UNZ_OK;
        if (ok) {
            for (;;) {
                int n = unzReadCurrentFile(uf, buffer, sizeof buffer);
                if (n < 0) ok = false;
                if (n <= 0) break;
                if (!write_all(fd, buffer, static_cast<size_t>(n))) {
                    ok = false;
                    break;
                }
            }
            ok = unzCloseCurrentFile(uf) == UNZ_OK && ok;
        }
        // Only the permission bits are used, so set-user-id and similar bits are dropped: 0100777
        // with umask 022 gives 0755. Working on the descriptor avoids looking the path up again.
        if (ok && mode_known && mode > 0) ok = fchmod(fd, mode & 0777 & ~umask) == 0;
        close(fd);
        return ok;
    }

    // Sets the attributes held in the current entry on target_rel, the file they describe. rel is
    // the name of the metadata entry and serves only for the message.
    bool set_attributes(const std::string &rel, const std::string &target_rel)
    {
        std::string data;
        if (!read_entry(data, kMaxEntrySize)) return false;
        std::string packed;
        {
            Temporary temporary("crunzip");
            if (temporary.fd() < 0 || !write_all(temporary.fd(), data.data(), data.size()) ||
                lseek(temporary.fd(), 0, SEEK_SET) != 0 || !read_whole(temporary.fd(), packed))
                return false;
        }
        const std::string full = dest + target_rel;
        if (!make_dirs(target_rel, 0755) || !parent_inside(full)) {
            refuse(rel, "its file lies outside the destination");
            return false;
        }
        struct stat st {};
        // If the described file is not there, an empty one is made to carry the attributes. O_EXCL
        // makes this fail if something appears in the meantime.
        if (lstat(full.c_str(), &st) != 0) {
            int made = open(full.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (made < 0) return false;
            close(made);
        }
        Attributes attributes;
        if (!appledouble_unpack(packed, attributes)) return true;  // not ours: nothing to set
        // Names outside "user." are ignored, whatever the archive holds. The result of lsetxattr
        // is not tested, so a file system without attributes does not stop the unpacking.
        for (const auto &[name, value] : attributes)
            if (name.rfind(kUserPrefix, 0) == 0)
                lsetxattr(full.c_str(), name.c_str(), value.data(), value.size(), 0);
        return true;
    }

    // Looks for the time in the central extra field, or in the local one if the central field is
    // empty, and otherwise takes the DOS date. False means that no valid time came out, and the
    // caller then leaves the time alone.
    bool entry_time(const unz_file_info &info, size_t central_length, time_t &when)
    {
        struct tm t {};
        bool found = false;
        if (central_length > 0) {
            found = zipwell_extrafield_to_localtime(extra, central_length, &t);
        } else if (unzOpenCurrentFile(uf) == UNZ_OK) {
            int length = unzGetLocalExtrafield(uf, nullptr, 0);
            if (length > 0) {
                std::vector<unsigned char> local(static_cast<size_t>(length));
                if (unzGetLocalExtrafield(uf, local.data(), static_cast<unsigned>(length)) == length)
                    found = zipwell_extrafield_to_localtime(local.data(), local.size(), &t);
            }
            unzCloseCurrentFile(uf);
        }
        if (!found) {
            // The DOS date is local time with a full year, while struct tm counts years from 1900.
            t = tm{};
            t.tm_sec = static_cast<int>(info.tmu_date.tm_sec);
            t.tm_min = static_cast<int>(info.tmu_date.tm_min);
            t.tm_hour = static_cast<int>(info.tmu_date.tm_hour);
            t.tm_mday = static_cast<int>(info.tmu_date.tm_mday);
            t.tm_mon = static_cast<int>(info.tmu_date.tm_mon);
            t.tm_year = static_cast<int>(info.tmu_date.tm_year) - 1900;
        }
        // -1 lets mktime work out itself whether daylight saving applied on that date.
        t.tm_isdst = -1;
        when = mktime(&t);
        return when != static_cast<time_t>(-1);
    }

    // One entry in one pass; 1 on success.
    int unzip_current_file(int pass, std::string *project)
    {
        unz_file_info info{};
        // minizip adds a terminator only if the name leaves room for it, so the extra byte serves
        // names of exactly kMaxNameBytes.
        char name[kMaxNameBytes + 1];
        if (unzGetCurrentFileInfo(uf, &info, name, sizeof name, extra, sizeof extra, nullptr, 0) != UNZ_OK)
            return 0;
        const size_t extra_length = std::min<size_t>(info.size_file_extra, sizeof extra);
        // Has to come before name is used as a string, since a longer name has no terminator in
        // the buffer.
        if (info.size_filename > kMaxNameBytes) {
            refuse(std::string(name, kMaxNameBytes), "its name is longer than 1024 bytes");
            return 0;
        }
        const std::string rel = name;
        if (info.uncompressed_size > kMaxEntrySize) {
            refuse(rel, "it is larger than 1 GiB");
            return 0;
        }
        // An empty name is refused here too, so rel.back() below has a character to look at.
        if (!name_is_safe(rel)) {
            refuse(rel, "its name leaves the destination");
            return 0;
        }
        // The high byte tells which system made the entry. For the four hosts listed, the low
        // attribute bits are used: 0x10 marks a folder and 0x400 a link. For others the upper 16
        // bits are a Unix mode.
        const unsigned host = (info.version >> 8) & 0xff;
        const bool dos_host = host == 0 || host == 7 || host == 11 || host == 14;
        const mode_t mode = dos_host ? 0 : static_cast<mode_t>(info.external_fa >> 16);
        const bool is_link = dos_host ? (info.external_fa & 0x400) != 0 : (mode & S_IFMT) == S_IFLNK;
        bool is_folder = dos_host ? (info.external_fa & 0x10) != 0 : (mode & S_IFMT) == S_IFDIR;
        if (rel.back() == '/') is_folder = true;
        const bool meta = rel.compare(0, kMetaFolderLength, kMetaFolder) == 0;
        const std::string full = dest + rel;

        // Runs last because writing into a folder changes its time, and because a folder's final
        // mode may forbid writing into it.
        if (pass == 4) {
            if (meta) return 1;
            if (!parent_inside(full)) {
                refuse(rel, "its folder lies outside the destination");
                return 0;
            }
            if (is_folder && !dos_host && (mode & 07777) > 0) {
                // O_NOFOLLOW and O_DIRECTORY make sure that the mode goes to a real folder and not
                // to whatever a link leads to.
                int fd = open(full.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                bool ok = fd >= 0 && fchmod(fd, mode & 0777 & ~umask) == 0;
                if (fd >= 0) close(fd);
                if (!ok) return 0;
            }
            time_t when = 0;
            if (entry_time(info, extra_length, when)) {
                const struct timespec times[2] = {{when, 0}, {when, 0}};
                // Sets the time of a link itself, not of its target.
                if (utimensat(AT_FDCWD, full.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) return 0;
            }
            // The text may stand anywhere in the path, and a later match replaces an earlier one.
            if (project && rel.find(".ruvproj") != std::string::npos &&
                rel.find("_MACOSX") == std::string::npos)
                *project = full;
            return 1;
        }
        if (meta) {
            // Attributes wait for pass 2, when the files and links they belong to have been made.
            if (pass != 2) return 1;
            size_t slash = rel.find_last_of('/');
            std::string leaf = rel.substr(slash + 1);
            // Other files under the metadata folder carry nothing for us.
            if (leaf.size() <= 2 || leaf.compare(0, 2, "._") != 0) return 1;
            // For "__MACOSX/a/._b.txt" the last slash is at 10, so the folder is the 2 characters
            // from 9, "a/", and the file is "a/b.txt".
            std::string folder = rel.substr(kMetaFolderLength, slash + 1 - kMetaFolderLength);
            return set_attributes(rel, folder + leaf.substr(2)) ? 1 : 0;
        }
        if (pass == 2) return 1;
        if (is_folder) {
            if (pass != 0) return 1;
            // Folders start with 0755, so that files can be put into them; their own mode follows
            // in pass 4.
            if (!make_dirs(rel, 0755)) {
                refuse(rel, "its folder lies outside the destination");
                return 0;
            }
            return 1;
        }
        if (is_link) {
            // Links come after all files, so no file from the archive is written through a link
            // from the same archive.
            if (pass != 1) return 1;
            std::string target;
            // One byte less than the buffer, so that links_stay_inside can read the same target
            // back whole, with its terminator.
            if (!read_entry(target, kBufferSize - 1) || target.empty()) return 0;
            if (!make_dirs(rel, 0755) || !parent_inside(full)) {
                refuse(rel, "its folder lies outside the destination");
                return 0;
            }
            if (!link_stays_inside(rel, target)) {
                refuse(rel, "its link points outside the destination");
                return 0;
            }
            // Something that already stands there is kept and counts as success. It is not added
            // to links, because this run did not make it.
            if (symlink(target.c_str(), full.c_str()) != 0) return errno == EEXIST ? 1 : 0;
            links.push_back(rel);
            return 1;
        }
        if (pass != 0) return 1;
        if (!make_dirs(rel, 0755) || !parent_inside(full)) {
            refuse(rel, "its folder lies outside the destination");
            return 0;
        }
        struct stat there {};
        // Catches links that were in the destination before. write_file would fail on them as
        // well, but without a reason for the caller.
        if (lstat(full.c_str(), &there) == 0 && S_ISLNK(there.st_mode)) {
            refuse(rel, "a link stands where it would be written");
            return 0;
        }
        return write_file(full, !dos_host, mode) ? 1 : 0;
    }

    // A link made early may lead out through one made later: every link is checked
    // again once all are there, and one that leads out is taken away.
    bool links_stay_inside()
    {
        for (const std::string &rel : links) {
            char target[kBufferSize];
            const std::string full = dest + rel;
            ssize_t n = readlink(full.c_str(), target, sizeof target - 1);
            if (n <= 0) continue;
            target[n] = 0;
            // Now every link of the archive exists, so a target that was taken by name in pass 1
            // is followed for real.
            if (!link_stays_inside(rel, target)) {
                unlink(full.c_str());
                refuse(rel, "its link points outside the destination");
                return false;
            }
        }
        return true;
    }
};

}  // namespace

// Looks for the text from the last dot in the list and wants "|" right after it: "a.gz" matches,
// while "a.g" finds ".g" followed by "z" and does not. Capitals do not match.
bool is_raw_suffix(const char *name)
{
    const char *dot = strrchr(name, '.');
    if (!dot) return false;
    const char *found = strstr(kRawSuffixes, dot);
    return found && found[strlen(dot)] == '|';
}

// Joins parts, up to a null pointer, with one slash between them: "dir" or "dir/" with "a" gives
// "dir/a". out must hold kMaxNameBytes. On overflow it is left empty and the result is 0.
int combine_paths(char *out, const char *const *parts)
{
    out[0] = 0;
    size_t length = 0;
    for (; *parts; parts++) {
        if (length > 1022) {
            fputs("combine_paths: path too big\n", stderr);
            out[0] = 0;
            return 0;
        }
        const size_t part = strlen(*parts);
        const bool slash = length > 0 && out[length - 1] != '/';
        // ">=" keeps one byte free for the terminator, which the copy of part + 1 bytes brings
        // along.
        if (length + slash + part >= kMaxNameBytes) {
            fputs("combine_paths: path too big\n", stderr);
            out[0] = 0;
            return 0;
        }
        if (slash) out[length++] = '/';
        memcpy(out + length, *parts, part + 1);
        length += part;
    }
    return 1;
}

// Reads the modification time from the first block of an extra field; later blocks are not looked
// at. Returns 0 when there is none it can use, and the caller falls back to the DOS date.
int zipwell_extrafield_to_localtime(const unsigned char *extra, size_t length, struct tm *out)
{
    if (length <= 4) return 0;
    const unsigned id = extra[0] | (extra[1] << 8);
    const size_t size = extra[2] | (extra[3] << 8);
    // A block that claims more data than the field holds is refused. The block written by
    // open_entry just fits: 5 + 4 = 9.
    if (size + 4 > length) return 0;
    const unsigned char *data = extra + 4;
    // Offsets below count from the block's data, after its id and size.
    auto le32 = [&](size_t at) {
        return static_cast<uint32_t>(data[at]) | (static_cast<uint32_t>(data[at + 1]) << 8) |
               (static_cast<uint32_t>(data[at + 2]) << 16) | (static_cast<uint32_t>(data[at + 3]) << 24);
    };
    uint64_t seconds = 0;
    // The NTFS block: the modification time stands at 8 and counts 100-nanosecond ticks from 1601.
    // 11644473600 seconds lie between 1601 and 1970, so 116444736010000000 ticks become
    // 11644473601 and then 1 second.
    if (id == 0x000a && size == 32) {
        uint64_t ticks = 0;
        for (int i = 7; i >= 0; i--) ticks = (ticks << 8) | data[8 + i];
        if (ticks == 0) return 0;
        seconds = static_cast<uint32_t>(ticks / 10000000ULL - 11644473600ULL);
    } else if (id == 0x5855 && size >= 8) {
        seconds = le32(4);
    } else if (id == 0x5455 && size >= 5) {
        const unsigned flags = data[0];
        if (flags & 1)
            seconds = le32(1);
        else if (flags & 2)
            seconds = size >= 13 && (flags & 4) ? le32(5) : le32(1);
        else if (flags & 4)
            seconds = le32(1);
        else
            return 0;
    } else {
        return 0;
    }
    // 0 counts as not set, matching open_entry, which writes no block for such a time.
    if (seconds == 0) return 0;
    const time_t when = static_cast<time_t>(seconds);
    return localtime_r(&when, out) ? 1 : 0;
}

int compress_path(const char *source, const char *archive, int level)
{
    struct stat st {};
    // Checked before zipOpen, so a source that does not exist leaves no archive file behind.
    if (lstat(source, &st) != 0) return 0;
    zipFile zf = zipOpen(archive, APPEND_STATUS_CREATE);
    if (!zf) return 0;
    std::unique_ptr<char[]> buffer(new char[kBufferSize]);
    std::string path = source;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // Entries are named from the last component on: "/x/dir/" is packed as "dir/" and "dir/...",
    // without the folders above it.
    const size_t slash = path.find_last_of('/');
    std::string entry = slash == std::string::npos ? path : path.substr(slash + 1);
    int result = 0;
    if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) {
        result = compress_file(zf, entry.c_str(), path.c_str(), level, buffer.get()) &&
                 compress_xattrs(zf, entry.c_str(), path.c_str(), level, buffer.get());
    } else if (S_ISDIR(st.st_mode)) {
        entry += "/";
        result = compress_file(zf, entry.c_str(), path.c_str(), level, buffer.get()) &&
                 compress_directory(zf, entry, path + "/", level, buffer.get());
    }
    // Writes the central directory and releases zf, so it runs after a failure too. If it fails,
    // the archive cannot be read and the result is 0.
    if (zipClose(zf, nullptr) != ZIP_OK) result = 0;
    return result;
}

// The time is copied after the archive is closed, as any write would change it again. A failure to
// set it is reported, but the result stays 1 because the archive itself is complete.
int compress_path_preserving_time(const char *source, const char *archive, int level)
{
    if (!compress_path(source, archive, level)) return 0;
    struct stat st {};
    if (stat(source, &st) == 0) {
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        if (utimensat(AT_FDCWD, archive, times, 0) == 0) return 1;
    }
    perror("zipwell: cannot set time in compress_path_preservingtime");
    return 1;
}

int do_decompress_path(const char *archive, const char *dest, char *project, std::string *why)
{
    if (project) project[0] = 0;
    Unpack u;
    u.dest = dest;
    if (u.dest.empty() || u.dest.back() != '/') u.dest += "/";
    // Makes only the last folder of dest; the ones above it must exist. An existing folder is
    // fine.
    if (mkdir(u.dest.c_str(), 0755) != 0 && errno != EEXIST) return 0;
    // Must follow mkdir, since realpath works only on existing paths. All later checks compare
    // with this path.
    u.root = real_path(u.dest);
    if (u.root.empty()) return 0;
    u.umask = current_umask();
    u.uf = unzOpen(archive);
    if (!u.uf) return 0;
    unz_global_info global{};
    if (unzGetGlobalInfo(u.uf, &global) != UNZ_OK) {
        unzClose(u.uf);
        return 0;
    }
    if (global.number_entry > kMaxEntries) {
        if (why)
            *why = "it holds " + std::to_string(global.number_entry) + " entries, more than " +
                   std::to_string(kMaxEntries);
        unzClose(u.uf);
        return 0;
    }
    std::string found;
    int result = 1;
    // The numbers are the labels that unzip_current_file tests, and their order is what matters:
    // files, links, attributes, then times and modes. Each pass walks the whole archive from its
    // first entry.
    for (int pass : {0, 1, 2, 4}) {
        int err = unzGoToFirstFile(u.uf);
        while (result && err == UNZ_OK) {
            result = u.unzip_current_file(pass, project ? &found : nullptr);
            if (result) err = unzGoToNextFile(u.uf);
        }
        // Leaving the loop for any reason but the end of the list means that the archive's
        // directory could not be read through.
        if (result && err != UNZ_END_OF_LIST_OF_FILE) result = 0;
        // Comes before attributes, modes and times are set, so those passes do not run when a link
        // leads out.
        if (result && pass == 1 && !u.links_stay_inside()) result = 0;
        if (!result) break;
    }
    unzClose(u.uf);
    // May be empty after a failure, as only refusals leave a reason.
    if (why) *why = u.why;
    // Up to 2048 bytes are written, terminator included, so project must have room for that many.
    if (result && project && !found.empty()) snprintf(project, 2048, "%s", found.c_str());
    return result;
}

}  // namespace zipwell
