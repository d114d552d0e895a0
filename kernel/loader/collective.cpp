// Collective files and the open collectives.
//
// A collective (".rvf", type 'rv@c') is one uncompressed file, so that every document
// in it can be read in place through a window of the file. All integers are
// little-endian.
//
//   header, 32 bytes:
//     0   "rv@c"                      magic
//     4   u32 version                 1
//     8   u32 entry count             at most COLLECTIVE_MAX_ENTRIES
//     12  u64 directory offset        from the start of the file
//     20  u64 directory size          in bytes
//     28  u32 reserved                0
//   the entries' bytes, one after another, from offset 32
//   the directory, one record per entry, in entry order:
//     u16 name length (1..255), the name (UTF-8, no zero byte: a plain file name
//     without "/", not "." or "..", no control characters)
//     u32 type (four characters, first in the most significant byte)
//     u64 offset, u64 size            of the entry's bytes, inside [32, directory offset)
//     s64 date                        modification time, seconds since 1904 (UTC)
//
// The directory comes last so that a writer can stream the entries and write it once
// it knows them. A reader checks every count, length and range against the file's
// real size before it trusts it; names are checked as well, since an entry is copied
// out to the temporary folder under its name.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/loader/loader_internal.h"
#include "ruv/collective.h"
#include "ruv/eventcontext.h"
#include "ruv/loader.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace {

// Reads, searches and writes collective files. Opening checks the whole directory into memory and
// gives the collective a positive volume number, which then stands where a folder's path id would;
// lookups return that number, and entry reads turn it back into a window of the file. Open
// collectives are counted by reference and kept in one list under a shared lock. Writing goes
// through a separate writer object: begin, add entries, then end or abort, with the finished file
// replacing the target in one step at the end.
constexpr uint32_t kVersion = 1;
constexpr long kHeaderSize = 32;
constexpr char kMagic[4] = {'r', 'v', '@', 'c'};
// Seconds from 1 January 1904 to 1 January 1970.
constexpr int64_t kEpoch1904 = 2082844800;

// ---- little-endian fields ----

void put16(std::string &o, uint16_t v)
{
    o += (char)(v & 0xff);
    o += (char)(v >> 8);
}
void put32(std::string &o, uint32_t v)
{
    // Lowest byte first, whatever the machine's own order: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; i++) o += (char)((v >> (8 * i)) & 0xff);
}
void put64(std::string &o, uint64_t v)
{
    for (int i = 0; i < 8; i++) o += (char)((v >> (8 * i)) & 0xff);
}
uint64_t get(const unsigned char *p, int bytes)
{
    uint64_t v = 0;
    // Starts at the last byte, the most significant one, and shifts it up: 20 00 00 00 in
    // hexadecimal gives 32. The caller must have checked that the bytes are there.
    for (int i = bytes - 1; i >= 0; i--) v = v << 8 | p[i];
    return v;
}

bool valid_entry_name(const char *name, size_t length)
{
    if (length == 0 || length > COLLECTIVE_MAX_NAME) return false;
    std::string n(name, length);
    if (n == "." || n == "..") return false;
    // The characters are compared as unsigned, so UTF-8 bytes from 0x80 up pass. A zero byte fails
    // the first test, which lets checked names be handled as C strings afterwards.
    for (unsigned char c : n)
        if (c < 0x20 || c == 0x7f || c == '/') return false;
    return true;
}

std::string last_name(const std::string &file)
{
    size_t slash = file.find_last_of('/');
    // "/music/Demo.rvf" gives "Demo.rvf"; text without a slash comes back unchanged.
    return slash == std::string::npos ? file : file.substr(slash + 1);
}

}  // namespace

struct _xpcoll {
    std::string file;     // full path of the collective
    std::string display;  // its file name, for console lines
    // 0 until xpcoll_open assigns a number; numbers in use start at 1.
    short vol = 0;
    // The opener holds the first reference; xpcoll_close deletes the collective when the count
    // reaches 0.
    long references = 1;
    std::vector<std::unique_ptr<xpcentry>> entries;
    // True from the start, so the first xpcoll_numconflicts call does the disk search.
    bool stale = true;
    long conflicts = 0;
};

namespace {

// Recursive because functions that hold it call others that take it, as xpcoll_opensysfile does
// with xpcoll_fromvol.
std::recursive_mutex g_lock;
// Owns the collectives it points to; the order of opening is also the order of searching.
std::vector<xpcoll *> g_open;
long g_debug = 0;
// Temporary copies made from entries, removed at shutdown.
std::vector<std::string> g_tempfiles;
// The collective being loaded, searched first.
xpcoll *g_loading = nullptr;

short next_volume()
{
    // Takes the lowest free number: with 1 and 3 in use it gives 2. Numbers are reused after a
    // close, so one must not be kept beyond its collective's life. The caller holds the lock.
    for (short id = 1; id < PATH_NONE; id++) {
        bool used = false;
        for (xpcoll *c : g_open)
            if (c->vol == id) used = true;
        if (!used) return id;
    }
    return 0;
}

// Reads and checks the header and directory. False after an error line.
bool read_directory(xpcoll *c)
{
    const char *who = c->display.c_str();
    int fd = open(c->file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error("%s: can't open collective: %s", who, strerror(errno));
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        error("%s: can't open collective: not a file", who);
        return false;
    }
    uint64_t filesize = (uint64_t)st.st_size;
    unsigned char header[kHeaderSize];
    // The size is tested first, so a file shorter than the header is rejected without being read.
    bool ok = filesize >= (uint64_t)kHeaderSize && pread(fd, header, kHeaderSize, 0) == kHeaderSize;
    if (!ok || memcmp(header, kMagic, 4) != 0) {
        close(fd);
        error("%s: not a collective", who);
        return false;
    }
    uint32_t version = (uint32_t)get(header + 4, 4);
    uint64_t count = get(header + 8, 4);
    uint64_t diroffset = get(header + 12, 8);
    uint64_t dirsize = get(header + 20, 8);
    if (version != kVersion) {
        close(fd);
        error("%s: collective version %u is not supported", who, (unsigned)version);
        return false;
    }
    const uint64_t min_record = 2 + 1 + 4 + 8 + 8 + 8;
    // The fixed fields take 30 bytes and a name 1 to 255, so a record is 31 to 285 bytes long; two
    // entries need a directory of 62 to 570 bytes.
    const uint64_t max_record = 2 + COLLECTIVE_MAX_NAME + 4 + 8 + 8 + 8;
    // The order of the tests matters: the offset is compared with the file size before the
    // subtraction, which would otherwise wrap. The directory must reach exactly to the end of the
    // file, so the buffer allocated below can't be larger than the file.
    if (count > COLLECTIVE_MAX_ENTRIES || diroffset < (uint64_t)kHeaderSize || diroffset > filesize ||
        dirsize != filesize - diroffset || dirsize < count * min_record || dirsize > count * max_record) {
        close(fd);
        error("%s: damaged collective (directory)", who);
        return false;
    }
    std::vector<unsigned char> dir(dirsize);
    if (dirsize && pread(fd, dir.data(), dirsize, (off_t)diroffset) != (ssize_t)dirsize) {
        close(fd);
        error("%s: damaged collective (directory)", who);
        return false;
    }
    close(fd);
    size_t at = 0;
    for (uint64_t i = 0; i < count; i++) {
        auto bad = [&](const char *what) {
            error("%s: damaged collective (%s of entry %llu)", who, what, (unsigned long long)i + 1);
            c->entries.clear();
            return false;
        };
        // The position never passes the end of the buffer, so this subtraction can't wrap.
        if (dir.size() - at < 2) return bad("record");
        size_t length = (size_t)get(&dir[at], 2);
        at += 2;
        // 28 is what follows the name: 4 bytes of type, then 8 each for offset, size and date.
        if (dir.size() - at < length + 28) return bad("record");
        const char *name = reinterpret_cast<const char *>(&dir[at]);
        // Must come before the copy below, since it limits the length to what an entry name may
        // have.
        if (!valid_entry_name(name, length)) return bad("name");
        auto e = std::make_unique<xpcentry>();
        memcpy(e->name, name, length);
        e->name[length] = 0;
        at += length;
        e->type = (long)get(&dir[at], 4);
        uint64_t offset = get(&dir[at + 4], 8);
        uint64_t size = get(&dir[at + 12], 8);
        e->date = (int64_t)get(&dir[at + 20], 8);
        at += 28;
        // Written as a subtraction because offset + size could overflow. With the directory at 100
        // and an entry at 40, a size of 60 passes and 61 is refused.
        if (offset < (uint64_t)kHeaderSize || offset > diroffset || size > diroffset - offset) return bad("range");
        e->offset = (int64_t)offset;
        e->size = (int64_t)size;
        // Lookup by name returns the first match, so a second entry of the same name could not be
        // reached reliably.
        for (const auto &other : c->entries)
            if (!strcmp(other->name, e->name)) return bad("repeated name");
        c->entries.push_back(std::move(e));
    }
    // Bytes left over after the last record mean that the count and the records disagree.
    if (at != dir.size()) {
        c->entries.clear();
        error("%s: damaged collective (directory)", who);
        return false;
    }
    return true;
}

xpcentry *find_entry(xpcoll *c, const char *name, const long *types, short count)
{
    // The comparison is exact, including case. The pointer belongs to the collective and becomes
    // invalid when it is closed or its directory is read again. Callers hold the lock.
    for (const auto &e : c->entries)
        if (!strcmp(e->name, name) && typelist_included(e->type, types, count)) return e.get();
    return nullptr;
}

// The temporary folder of this user, made private on first use. Refuses a folder
// that someone else made (or a link put in its place).
std::string temporary_folder()
{
    std::string folder = "/tmp/Ruv-" + std::to_string(getuid());
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
    struct stat st;
    // lstat does not follow a link, so a link under this name fails the directory test. The owner
    // is checked before the mode is changed.
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return {};
    if ((st.st_mode & 0077) != 0 && chmod(folder.c_str(), 0700) != 0) return {};
    return folder;
}

int64_t disk_date(const struct stat &st)
{
    // Entry dates count from 1904 and the system's from 1970, so the epoch 0 of the system becomes
    // 2082844800.
    return (int64_t)st.st_mtime + kEpoch1904;
}

// Looks at the disk for a file of each entry's name (along the default and search
// paths, never inside a collective) and counts the conflicts without a merge action.
void recount(xpcoll *c)
{
    long conflicts = 0;
    for (const auto &e : c->entries) {
        // Cleared first, so a file that has gone since the last count no longer makes a conflict;
        // a diskdate of 0 stands for no file found.
        e->diskpath = 0;
        e->diskdate = 0;
        e->disksize = 0;
        char name[MAX_PATH_CHARS];
        // The search takes a writable buffer, so it gets a copy and the entry's own name stays as
        // it is.
        snprintf(name, sizeof name, "%s", e->name);
        short path = 0;
        long type = 0;
        if (locatefile_extended_flags_internal(name, &path, &type, nullptr, 0,
                                               LOCATEFILE_INTERNAL_SKIP_COLLECTIVES) == 0 &&
            path <= 0) {
            char full[MAX_PATH_CHARS];
            struct stat st;
            if (path_topathname(path, name, full) == 0 && stat(full, &st) == 0) {
                e->diskpath = path;
                e->diskdate = disk_date(st);
                // A bundle is a folder and has no comparable size; xpcentry_isconflict leaves the
                // size out for that type.
                e->disksize = S_ISDIR(st.st_mode) ? 0 : (int64_t)st.st_size;
            }
        }
        // An entry with a merge action set is already decided and does not count, even if the
        // dates differ.
        if (xpcentry_isconflict(e.get()) && e->mergeaction == XPC_MERGE_NONE) conflicts++;
    }
    c->conflicts = conflicts;
    c->stale = false;
}

void post_collective(xpcoll *c)
{
    post("collective %s (volume %d): %ld entries", c->display.c_str(), c->vol, (long)c->entries.size());
    for (const auto &e : c->entries)
        post("  %s '%s' %lld bytes", e->name, ruv_loader::type_text(e->type).c_str(), (long long)e->size);
}

}  // namespace

xpcoll *xpcoll_open(const char *name, short path)
{
    if (!name || !*name) {
        error("xpcoll_open: no collective name");
        return nullptr;
    }
    char full[MAX_PATH_CHARS];
    if (name[0] == '/') {
        snprintf(full, sizeof full, "%s", name);
    } else if (path_topathname(path, name, full) != 0) {
        error("%s: can't open collective: unknown folder", name);
        return nullptr;
    }
    std::lock_guard guard(g_lock);
    // Opening the same full path again adds a reference instead of reading the file twice, so each
    // successful open needs its own close.
    for (xpcoll *c : g_open)
        if (c->file == full) {
            c->references++;
            return c;
        }
    // Lookups by name try the open collectives before the folders.
    locatefile_setcollectivehook(xpcoll_locatefile);
    auto c = std::make_unique<xpcoll>();
    c->file = full;
    c->display = last_name(full);
    if (!read_directory(c.get())) return nullptr;
    // Assigned only once the directory has proved readable, and before the collective joins the
    // list that next_volume looks through.
    c->vol = next_volume();
    if (!c->vol) {
        error("%s: too many collectives open", c->display.c_str());
        return nullptr;
    }
    g_open.push_back(c.get());
    if (g_debug) post_collective(c.get());
    return c.release();
}

void xpcoll_close(xpcoll *x)
{
    if (!x) return;
    std::lock_guard guard(g_lock);
    // Searching the list compares pointers without following them, so one that is no longer open
    // is ignored here.
    auto it = std::find(g_open.begin(), g_open.end(), x);
    if (it == g_open.end()) return;
    if (--x->references > 0) return;
    g_open.erase(it);
    // Otherwise the next lookup by name would start with a deleted collective.
    if (g_loading == x) g_loading = nullptr;
    delete x;
}

void xpcoll_reference(xpcoll *x)
{
    std::lock_guard guard(g_lock);
    if (x && std::find(g_open.begin(), g_open.end(), x) != g_open.end()) x->references++;
}

void xpcoll_dereference(xpcoll *x)
{
    xpcoll_close(x);
}

short xpcoll_getvol(xpcoll *x)
{
    return x ? x->vol : 0;
}

xpcoll *xpcoll_fromvol(short vol)
{
    std::lock_guard guard(g_lock);
    // The result carries no added reference; a caller that keeps it must take one.
    for (xpcoll *c : g_open)
        if (c->vol == vol) return c;
    return nullptr;
}

const char *xpcoll_getfilename(xpcoll *x)
{
    return x ? x->file.c_str() : nullptr;
}

long xpcoll_getsize(xpcoll *x)
{
    return x ? (long)x->entries.size() : 0;
}

xpcentry *xpcoll_getentry(xpcoll *x, long index)
{
    if (!x || index < 0 || index >= (long)x->entries.size()) return nullptr;
    // Borrowed from the collective, not a copy; index runs from 0 in directory order.
    return x->entries[(size_t)index].get();
}

xpcentry *xpcoll_findentry(xpcoll *x, const char *name, const long *types, short count)
{
    if (!x || !name) return nullptr;
    std::lock_guard guard(g_lock);
    return find_entry(x, name, types, count);
}

short xpcoll_opensysfile(short vol, const char *name, sysfile **file)
{
    if (!file) return -1;
    *file = nullptr;
    if (!name) return -1;
    std::string collective;
    sysfile_offset offset = 0, size = 0;
    {
        // What is needed is copied out under the lock, so the file can be opened afterwards
        // without holding it.
        std::lock_guard guard(g_lock);
        xpcoll *c = xpcoll_fromvol(vol);
        xpcentry *e = c ? find_entry(c, name, nullptr, 0) : nullptr;
        if (!e) return -1;
        collective = c->file;
        offset = e->offset;
        size = e->size;
    }
    sysfile *f = nullptr;
    if (path_opensysfile(collective.c_str(), 0, &f, READ_PERM) != 0 || !f) return -1;
    // Limits the open file to the entry's bytes, so the caller reads it as if it were a file of
    // its own. On success the caller closes it.
    if (sysfile_subfile(f, offset, size) != 0) {
        sysfile_close(f);
        return -1;
    }
    *file = f;
    return 0;
}

short xpcoll_locatefile(char *name, short *path, long *type, const long *types, short count)
{
    if (!name || !*name) return -1;
    std::lock_guard guard(g_lock);
    std::vector<xpcoll *> order;
    // The collective being loaded comes first, so a document finds its own files before those of
    // the same name in another collective.
    if (g_loading) order.push_back(g_loading);
    for (xpcoll *c : g_open)
        if (c != g_loading) order.push_back(c);
    // "<collective name>/<entry>" names one collective.
    std::string wanted = name;
    std::string in_collective;
    size_t slash = wanted.find('/');
    // Only a name with exactly one slash is split: "Demo.rvf/main.json" looks for "main.json" in
    // "Demo.rvf". With two slashes it stays whole and matches nothing, as entry names hold no
    // slash.
    if (slash != std::string::npos && wanted.find('/', slash + 1) == std::string::npos) {
        in_collective = wanted.substr(0, slash);
        wanted = wanted.substr(slash + 1);
    }
    for (xpcoll *c : order) {
        if (!in_collective.empty() && c->display != in_collective) continue;
        if (xpcentry *e = find_entry(c, wanted.c_str(), types, count)) {
            if (path) *path = c->vol;
            if (type) *type = e->type;
            // Fits the caller's buffer: the entry's name equals the wanted text, which is all of
            // the original name or its last part.
            strcpy(name, e->name);
            return 0;
        }
    }
    return -1;
}

short xpcoll_copytotempfile(short vol, const char *name, char *fullpath)
{
    if (fullpath) *fullpath = 0;
    if (!name || !fullpath) return -1;
    sysfile *in = nullptr;
    if (xpcoll_opensysfile(vol, name, &in) != 0) {
        error("%s: not in the collective", name);
        return -1;
    }
    std::string folder = temporary_folder();
    if (folder.empty()) {
        sysfile_close(in);
        error("%s: no private temporary folder", name);
        return -1;
    }
    // The entry's name was checked when the directory was read: a plain file name, so
    // the copy lands in the temporary folder and nowhere else. A fresh name made with
    // O_EXCL never opens a file (or a link) that is already there.
    std::string entry = name;
    size_t dot = entry.find_last_of('.');
    // The extension is kept at the end of the copy's name: "kick.wav" gives "kick-XXXXXX.wav". A
    // dot in first place does not count, so ".notes" has no suffix.
    std::string suffix = (dot != std::string::npos && dot > 0) ? entry.substr(dot) : "";
    std::string stem = entry.substr(0, entry.size() - suffix.size());
    std::string templ = folder + "/" + stem + "-XXXXXX" + suffix;
    // The result is returned through fullpath, which must hold MAX_PATH_CHARS characters; refusing
    // equality leaves room for the closing zero.
    if (templ.size() >= MAX_PATH_CHARS) {
        sysfile_close(in);
        error("%s: name too long", name);
        return -1;
    }
    // mkstemps replaces the X characters in place, so it needs a writable array; the suffix length
    // tells it where they end.
    std::vector<char> buffer(templ.begin(), templ.end());
    buffer.push_back(0);
    int fd = mkstemps(buffer.data(), (int)suffix.size());
    if (fd < 0) {
        sysfile_close(in);
        error("%s: can't make a temporary copy: %s", name, strerror(errno));
        return -1;
    }
    bool ok = true;
    char chunk[65536];
    for (;;) {
        sysfile_offset count = sizeof chunk;
        ruv_err err = sysfile_read(in, &count, chunk);
        // Written before the error is looked at, because the last bytes may arrive together with
        // the end-of-file result. A short write counts as a failure.
        if (count > 0 && write(fd, chunk, (size_t)count) != (ssize_t)count) ok = false;
        if (err == SYSFILE_ERR_EOF || count == 0 || !ok) break;
        if (err != 0) {
            ok = false;
            break;
        }
    }
    sysfile_close(in);
    // A write error may show up only on closing, so the copy counts as good only after this.
    if (close(fd) != 0) ok = false;
    if (!ok) {
        unlink(buffer.data());
        error("%s: can't make a temporary copy", name);
        return -1;
    }
    snprintf(fullpath, MAX_PATH_CHARS, "%s", buffer.data());
    std::lock_guard guard(g_lock);
    // Recorded only for finished copies; failed ones were already removed above.
    g_tempfiles.push_back(buffer.data());
    return 0;
}

short xpcoll_opendocument(const char *name, short path)
{
    xpcoll *c = xpcoll_open(name, path);
    if (!c) return -1;
    xpcentry *first = nullptr;
    // The first JSON entry in directory order is the main document, so the order in which entries
    // were added matters.
    for (const auto &e : c->entries)
        if (e->type == FILETYPE_JSON) {
            first = e.get();
            break;
        }
    if (!first) return 0;  // a collective of bundles and data only: open is all it needs
    loader_dataopener_fn opener = loader_getdataopener(FILETYPE_JSON);
    if (!opener) {
        ruv_loader::cannot_open(first->name, FILETYPE_JSON);
        return -1;
    }
    sysfile *f = nullptr;
    ruv_handle bytes = nullptr;
    if (xpcoll_opensysfile(c->vol, first->name, &f) != 0 || sysfile_readtohandle(f, &bytes) != 0 || !bytes) {
        if (f) sysfile_close(f);
        error("%s: can't read %s", c->display.c_str(), first->name);
        return -1;
    }
    sysfile_close(f);
    xpcoll *previous;
    {
        std::lock_guard guard(g_lock);
        // The previous value is saved because a document being opened may itself open another
        // collective; restoring it returns lookups to the outer one.
        previous = g_loading;
        g_loading = c;
    }
    lowload_preload();
    // The context scope below points at this record, so it must be declared outside that block and
    // outlive it.
    ruv_loader::LoadRecord record{first->name, c->vol, FILETYPE_JSON};
    void *made = nullptr;
    {
        EventContextScope context(EVENTCONTEXT_CLASS_LOADING, EVENTCONTEXT_VARIANT_CONSTRUCTION, &record, nullptr);
        made = opener(first->name, *bytes, sysmem_handlesize(bytes), LOWLOAD_NESTED);
    }
    lowload_postload();
    {
        std::lock_guard guard(g_lock);
        g_loading = previous;
    }
    // The bytes must stay allocated until the opener has returned, since it works directly on
    // them.
    sysmem_freehandle(bytes);
    return made ? 0 : -1;
}

short xpcentry_isconflict(const xpcentry *e)
{
    if (!e || e->diskdate == 0) return 0;
    // Any difference in date is a conflict, whichever side is newer. With equal dates the sizes
    // decide, except for bundles.
    if (e->diskdate != e->date) return 1;
    return (e->type != FILETYPE_BUNDLE && e->disksize != e->size) ? 1 : 0;
}

long xpcentry_mergeaction(const xpcentry *e)
{
    return e ? e->mergeaction : (long)XPC_MERGE_NONE;
}

void xpcentry_setmergeaction(xpcoll *x, xpcentry *e, long action)
{
    if (!e) return;
    std::lock_guard guard(g_lock);
    e->mergeaction = action;
    // The stored count depends on merge actions, so the next xpcoll_numconflicts has to count
    // again.
    if (x) x->stale = true;
}

long xpcoll_numconflicts(xpcoll *x)
{
    if (!x) return 0;
    std::lock_guard guard(g_lock);
    // The disk is searched only when the count is marked stale; changes on disk go unnoticed until
    // someone calls xpcoll_setstale.
    if (x->stale) recount(x);
    return x->conflicts;
}

void xpcoll_setstale(xpcoll *x)
{
    std::lock_guard guard(g_lock);
    if (x) x->stale = true;
}

void xpcoll_setdebug(long debug)
{
    std::lock_guard guard(g_lock);
    g_debug = debug;
    // Turning it on also lists the collectives already open, as later ones are listed when they
    // open.
    if (debug)
        for (xpcoll *c : g_open) post_collective(c);
}

void xpcoll_startup(void) {}

void xpcoll_shutdown(void)
{
    std::lock_guard guard(g_lock);
    locatefile_setcollectivehook(nullptr);
    // Deletes them whatever their reference count, so pointers to collectives and entries must not
    // be used after shutdown.
    for (xpcoll *c : g_open) delete c;
    g_open.clear();
    g_loading = nullptr;
    for (const std::string &file : g_tempfiles) unlink(file.c_str());
    g_tempfiles.clear();
}

// ---- writing ----

struct _xpcwriter {
    std::string target;     // the collective's name in its folder
    std::string temporary;  // the file being written beside it
    short path = 0;
    sysfile *file = nullptr;
    // The file offset where the next entry will start. It begins behind the header, and at the end
    // it is the directory's offset.
    int64_t at = kHeaderSize;
    std::vector<xpcentry> entries;
    // Set when writing entry bytes fails: the file position may then no longer match at, so
    // further adds are refused and xpcoll_endwrite discards the file.
    bool failed = false;
};

namespace {

bool write_all(sysfile *f, const void *data, int64_t size)
{
    sysfile_offset count = size;
    // The count goes in as the wanted length and comes back as the written one, so a partial write
    // is caught too.
    return sysfile_write(f, &count, data) == 0 && count == size;
}

}  // namespace

xpcwriter *xpcoll_beginwrite(const char *name, short path)
{
    if (!name || !*name || strchr(name, '/')) {
        error("xpcoll_beginwrite: a collective is made in a folder under a plain name");
        return nullptr;
    }
    auto w = std::make_unique<xpcwriter>();
    w->target = name;
    // "Demo.rvf" is written as ".Demo.rvf.writing" in the same folder, so an existing collective
    // stays as it is until xpcoll_endwrite.
    w->temporary = std::string(".") + name + ".writing";
    w->path = path;
    if (path_createsysfile(w->temporary.c_str(), path, FILETYPE_COLLECTIVE, &w->file) != 0 || !w->file) {
        error("%s: can't write collective", name);
        return nullptr;
    }
    // The header is written again at the end, when the directory's place is known.
    std::string blank(kHeaderSize, '\0');
    // Reserves the first 32 bytes, so that the entries start at the offset that at already holds.
    if (!write_all(w->file, blank.data(), kHeaderSize)) {
        sysfile_close(w->file);
        path_deletefile(w->temporary.c_str(), path);
        error("%s: can't write collective", name);
        return nullptr;
    }
    return w.release();
}

short xpcoll_addbytes(xpcwriter *w, const char *entryname, long type, const void *data, int64_t size, int64_t date)
{
    if (!w || w->failed) return -1;
    // Applies the reader's own name rule, and the checks that follow also come before any write,
    // so a refused entry leaves the writer usable.
    if (!entryname || !valid_entry_name(entryname, strlen(entryname))) {
        error("%s: not a name a collective can hold", entryname ? entryname : "");
        return -1;
    }
    if (size < 0 || (size && !data)) return -1;
    if ((long)w->entries.size() >= COLLECTIVE_MAX_ENTRIES) {
        error("%s: too many files for one collective", w->target.c_str());
        return -1;
    }
    for (const xpcentry &e : w->entries)
        if (!strcmp(e.name, entryname)) {
            error("%s: already in the collective", entryname);
            return -1;
        }
    if (size && !write_all(w->file, data, size)) {
        w->failed = true;
        error("%s: can't write collective", w->target.c_str());
        return -1;
    }
    xpcentry e{};
    snprintf(e.name, sizeof e.name, "%s", entryname);
    e.type = type;
    e.size = size;
    e.date = date;
    // Entries lie end to end: a first one of 10 bytes gets offset 32 and the next one 42. An empty
    // entry takes up no space and shares its offset with the one after it.
    e.offset = w->at;
    w->at += size;
    w->entries.push_back(e);
    return 0;
}

short xpcoll_addfile(xpcwriter *w, const char *name, short path, long type)
{
    if (!w || !name) return -1;
    char full[MAX_PATH_CHARS];
    if (name[0] == '/')
        snprintf(full, sizeof full, "%s", name);
    else if (path_topathname(path, name, full) != 0) {
        error("%s: can't add to collective: unknown folder", name);
        return -1;
    }
    struct stat st;
    if (stat(full, &st) != 0 || !S_ISREG(st.st_mode)) {
        error("%s: can't add to collective: not a file", name);
        return -1;
    }
    sysfile *f = nullptr;
    ruv_handle bytes = nullptr;
    // Reads the whole file into memory before adding it, so a file that can't be read leaves
    // nothing in the collective.
    if (path_opensysfile(full, 0, &f, READ_PERM) != 0 || !f || sysfile_readtohandle(f, &bytes) != 0) {
        if (f) sysfile_close(f);
        error("%s: can't add to collective: can't read it", name);
        return -1;
    }
    sysfile_close(f);
    // A type of 0 asks for the type to be worked out from the file.
    if (!type) type = ruv_loader::document_type(full, 0);
    // Only the last part of the path becomes the entry's name, so two files of the same name from
    // different folders can't both be added.
    short result = xpcoll_addbytes(w, last_name(full).c_str(), type, bytes ? *bytes : nullptr,
                                   bytes ? sysmem_handlesize(bytes) : 0, disk_date(st));
    if (bytes) sysmem_freehandle(bytes);
    return result;
}

void xpcoll_abortwrite(xpcwriter *w)
{
    if (!w) return;
    if (w->file) sysfile_close(w->file);
    // The writer is gone after this call, and the target's previous contents remain. Use it
    // instead of xpcoll_endwrite, not after it.
    path_deletefile(w->temporary.c_str(), w->path);
    delete w;
}

short xpcoll_endwrite(xpcwriter *w)
{
    if (!w) return -1;
    // Takes over the writer, which is freed on success and failure alike; the caller must not
    // touch or abort it afterwards.
    std::unique_ptr<xpcwriter> owner(w);
    std::string dir;
    for (const xpcentry &e : w->entries) {
        size_t length = strlen(e.name);
        // The fields must keep the order and widths that read_directory expects, since the records
        // carry no markers of their own.
        put16(dir, (uint16_t)length);
        dir.append(e.name, length);
        put32(dir, (uint32_t)e.type);
        put64(dir, (uint64_t)e.offset);
        put64(dir, (uint64_t)e.size);
        put64(dir, (uint64_t)e.date);
    }
    std::string header(kMagic, 4);
    put32(header, kVersion);
    put32(header, (uint32_t)w->entries.size());
    // The entries end where the directory begins, so the running offset serves as the directory's
    // place.
    put64(header, (uint64_t)w->at);
    put64(header, (uint64_t)dir.size());
    put32(header, 0);
    // The directory goes at the current position, right behind the entries; only then is the file
    // rewound to replace the blank header. Until that last step the file lacks the magic and would
    // be rejected as a collective.
    bool ok = !w->failed && write_all(w->file, dir.data(), (int64_t)dir.size()) &&
              sysfile_setpos(w->file, SYSFILE_FROMSTART, 0) == 0 && write_all(w->file, header.data(), kHeaderSize);
    // Closed before the replacement, so an error reported on closing still keeps the old file in
    // place.
    if (sysfile_close(w->file) != 0) ok = false;
    w->file = nullptr;
    if (!ok) {
        path_deletefile(w->temporary.c_str(), w->path);
        error("%s: can't write collective", w->target.c_str());
        return -1;
    }
    if (path_overwritefile(w->temporary.c_str(), w->path, w->target.c_str(), FILETYPE_COLLECTIVE) != 0) {
        path_deletefile(w->temporary.c_str(), w->path);
        return -1;
    }
    // A collective open under this name now reads the new file.
    char full[MAX_PATH_CHARS];
    if (path_topathname(w->path, w->target.c_str(), full) == 0) {
        std::lock_guard guard(g_lock);
        for (xpcoll *c : g_open)
            if (c->file == full) {
                // The volume number and references stay as they are, but entry pointers obtained
                // earlier are now invalid. Clearing first also keeps the old entries from being
                // taken for repeated names.
                c->entries.clear();
                read_directory(c);
                c->stale = true;
            }
    }
    return 0;
}
