// JSON files: a dictionary read from, or written to, a file in a folder given by path id,
// and a patcher document read with its boxes and cords left in the text.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/paths/path_internal.h"
#include "kernel/text/json_file_internal.h"
#include "kernel/text/json_reader_internal.h"
#include "ruv/atom.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/sysfile.h"

namespace {

// The text of a JSON file, with the console lines of dictionary_read for a file that
// cannot be had.
long read_text(const char *filename, short path, ruv_handle *out)
{
    *out = nullptr;
    sysfile *f = nullptr;
    const short opened = path_opensysfile(filename, path, &f, READ_PERM);
    if (opened != 0 || !f) return opened != 0 ? opened : -1;
    sysfile_offset size = 0;
    sysfile_geteof(f, &size);
    if (size > JSON_FILE_MAXSIZE) {
        sysfile_close(f);
        error("dictionary_read: %s is larger than the %ld bytes a JSON file may have", filename, JSON_FILE_MAXSIZE);
        return -1;
    }
    ruv_handle text = sysmem_newhandle(0);
    if (!text) {
        sysfile_close(f);
        return -1;
    }
    const ruv_err readerr = sysfile_readtextfile(f, text, 0, 0);
    sysfile_close(f);
    if (readerr != 0) {
        sysmem_freehandle(text);
        error("dictionary_read: %s could not be read as text (error %ld)", filename, static_cast<long>(readerr));
        return readerr;
    }
    *out = text;
    return 0;
}

void report_parse_error(jsonreader *reader, const char *text, const char *filename)
{
    char message[JSONREADER_ERRORSTRING_SIZE];
    jsonreader_errorstring(reader, text, message);
    cpost("dictionary_read error in %s:\n", filename);
    cpost("%s", message);
    cpost("\n");
    error("dictionary_read: %s: %s", filename, message);
}

// The dictionary a parse made, or null: a top-level array is no dictionary.
dictionary *dictionary_result(atom &result)
{
    if (result.type != atomtype_obj || !result.value.v_obj) return nullptr;
    if (atomisdictionary(&result)) return static_cast<dictionary *>(result.value.v_obj);
    object_free(result.value.v_obj);
    return nullptr;
}

// Reads the file's text and parses it, passing over arrays when passed is given, its
// strings made symbols at once when symbols is.
long read_parsed(const char *filename, short path, ruv_handle *text, dictionary **d,
                 std::vector<ruv::json::PassedArray> *passed, bool symbols = false)
{
    *d = nullptr;
    const long readerr = read_text(filename, path, text);
    if (readerr != 0) return readerr;
    jsonreader *reader = jsonreader_new();
    if (!reader) return -1;
    atom result{};
    const long length = sysmem_handlesize(*text);
    const long err = symbols ? jsonreader_parse_symbols(reader, **text, length, &result)
                             : jsonreader_parse_passing(reader, **text, length, &result, passed);
    if (err != 0)
        report_parse_error(reader, **text, filename);
    else
        *d = dictionary_result(result);
    object_free(reader);
    return err;
}

}  // namespace

namespace {

long read_whole(const char *filename, short path, dictionary **d, bool symbols)
{
    if (!d) return -1;
    *d = nullptr;
    if (!filename) return -1;
    ruv_handle text = nullptr;
    const long err = read_parsed(filename, path, &text, d, nullptr, symbols);
    if (text) sysmem_freehandle(text);
    return err;
}

}  // namespace

long dictionary_read(const char *filename, short path, dictionary **d)
{
    return read_whole(filename, path, d, false);
}

long dictionary_read_symbols(const char *filename, short path, dictionary **d)
{
    return read_whole(filename, path, d, true);
}

long dictionary_read_passing(const char *filename, short path, ruv::json::PassedDocument *doc)
{
    if (!doc || !filename) return -1;
    doc->names = ruv::json::LocalNames::now();
    const long err = read_parsed(filename, path, &doc->text, &doc->d, &doc->passed);
    doc->length = doc->text ? sysmem_handlesize(doc->text) : 0;
    if (err != 0 || !doc->d) {
        doc->passed.clear();
        if (doc->text) sysmem_freehandle(doc->text);
        doc->text = nullptr;
        doc->length = 0;
    }
    return err;
}

// ---- kept files ----
//
// A file read through dictionary_read_kept keeps its text while the file on disk stays
// the one read: the same file (device and node), size, modification and change times,
// and written long enough before it was read that a later write cannot bear the same
// times. A document of many boxes loading one file then opens and reads it once; each
// reading still parses the text into a dictionary of its own.

namespace {

// Files kept at most; the least recently read goes first.
constexpr size_t kKeptFiles = 16;
// A file system stamping in whole seconds (or two) may give a write just after the read
// the same times; one stamping finer does so only within its clock's tick.
constexpr long long kCoarseSettleNs = 2'100'000'000LL;
constexpr long long kFineSettleNs = 100'000'000LL;

struct Stamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    timespec ctime{};

    bool operator==(const Stamp &o) const
    {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
               ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

struct KeptFile {
    std::string file;
    Stamp stamp;
    std::string text;
};

struct KeptFiles {
    std::mutex lock;
    std::vector<KeptFile> files;  // most recently read first
};

KeptFiles &kept_files()
{
    static auto *k = new KeptFiles;
    return *k;
}

bool stamp_of(const char *file, Stamp &out)
{
    struct stat st {};
    if (stat(file, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    out.dev = st.st_dev;
    out.ino = st.st_ino;
    out.size = st.st_size;
    out.mtime = st.st_mtim;
    out.ctime = st.st_ctim;
    return true;
}

long long ns_of(const timespec &t)
{
    return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

// Whether the file was last written long enough before `before` (a time taken before
// it was stamped) that any later write stamps it differently.
bool settled(const Stamp &s, const timespec &before)
{
    const long long newest = std::max(ns_of(s.mtime), ns_of(s.ctime));
    const bool coarse = s.mtime.tv_nsec == 0 && s.ctime.tv_nsec == 0;
    return ns_of(before) - newest > (coarse ? kCoarseSettleNs : kFineSettleNs);
}

// The kept text of the file as stamped; false (and the file forgotten when it changed)
// otherwise.
bool kept_text(const std::string &file, const Stamp &stamp, std::string &out)
{
    KeptFiles &k = kept_files();
    std::lock_guard guard(k.lock);
    for (auto it = k.files.begin(); it != k.files.end(); ++it) {
        if (it->file != file) continue;
        if (!(it->stamp == stamp)) {
            k.files.erase(it);
            return false;
        }
        out = it->text;
        std::rotate(k.files.begin(), it, it + 1);
        return true;
    }
    return false;
}

void keep_text(const std::string &file, const Stamp &stamp, const char *text, long length)
{
    KeptFiles &k = kept_files();
    std::lock_guard guard(k.lock);
    auto same =
        std::find_if(k.files.begin(), k.files.end(), [&](const KeptFile &f) { return f.file == file; });
    if (same != k.files.end()) k.files.erase(same);
    if (k.files.size() >= kKeptFiles) k.files.pop_back();
    k.files.insert(k.files.begin(), KeptFile{file, stamp, std::string(text, static_cast<size_t>(length))});
}

// Parses kept text as dictionary_read parses the file's.
long parse_kept(const std::string &text, dictionary **d)
{
    jsonreader *reader = jsonreader_new();
    if (!reader) return -1;
    atom result{};
    const long err =
        jsonreader_parse_passing(reader, text.c_str(), static_cast<long>(text.size()), &result, nullptr);
    if (err == 0) *d = dictionary_result(result);
    object_free(reader);
    return err;
}

}  // namespace

long dictionary_read_kept(const char *filename, short path, dictionary **d)
{
    if (!d) return -1;
    *d = nullptr;
    if (!filename) return -1;
    // Only a file of the file system is kept: a file of a volume is read as it comes.
    const bool of_volume = path > 0 && path != PATH_NONE && filename[0] != '/';
    char full[MAX_PATH_CHARS];
    Stamp stamp;
    timespec before{};
    if (of_volume || clock_gettime(CLOCK_REALTIME, &before) != 0 ||
        path_toabsolutesystempath(path, filename, full) != 0 || full[0] != '/' || !stamp_of(full, stamp))
        return dictionary_read(filename, path, d);
    const std::string file = full;
    std::string text;
    // Kept text parsed before, and parses again the same.
    if (kept_text(file, stamp, text) && parse_kept(text, d) == 0) return 0;
    ruv_handle read = nullptr;
    const long err = read_parsed(filename, path, &read, d, nullptr);
    Stamp after;
    if (err == 0 && *d && read && stamp_of(full, after) && after == stamp && settled(stamp, before))
        keep_text(file, stamp, *read, sysmem_handlesize(read));
    if (read) sysmem_freehandle(read);
    return err;
}

long dictionary_write(dictionary *d, const char *filename, short path)
{
    if (!d || !filename) return -1;
    jsonwriter *w = jsonwriter_new();
    if (!w) return -1;
    ruv_handle text = nullptr;
    if (jsonwriter_writedictionary(w, d) != 0 || jsonwriter_getoutput(w, &text) != 0 || !text) {
        object_free(w);
        return -1;
    }
    const long err = path_writetextfile(filename, path, FILETYPE_JSON, text);
    object_free(w);
    if (err != 0) object_error(nullptr, "error %ld writing %s", err, filename);
    return err;
}
