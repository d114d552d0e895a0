// JSON files: a dictionary read from, or written to, a file in a folder given by path id,
// and a patcher document read with its boxes and cords left in the text.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <utility>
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
// A file read through dictionary_read_kept_passing keeps its text while the file on
// disk stays the one read: the same file (device and node), size, modification and
// change times, and written long enough before it was read that a later write cannot
// bear the same times. A document of many boxes loading one file then opens, reads and
// parses it once; each reading still has a document of its own, cloned from the one
// the text parsed into.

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

// The document a kept text parses into, kept beside it: its dictionary (the boxes and
// cords arrays of its patcher passed over) and, for each array passed over, the key
// of the patcher's entry holding it and where its entries lie in the text. A reading
// of the kept text clones it instead of parsing the text again.
struct KeptArray {
    symbol *key = nullptr;
    std::vector<uint32_t> marks;
};

struct KeptDocument {
    dictionary *d = nullptr;  // owned
    std::vector<KeptArray> arrays;

    KeptDocument() = default;
    KeptDocument(KeptDocument &&o) noexcept : d(std::exchange(o.d, nullptr)), arrays(std::move(o.arrays)) {}
    KeptDocument &operator=(KeptDocument &&o) noexcept
    {
        if (this != &o) {
            if (d) object_free(d);
            d = std::exchange(o.d, nullptr);
            arrays = std::move(o.arrays);
        }
        return *this;
    }
    KeptDocument(const KeptDocument &) = delete;
    KeptDocument &operator=(const KeptDocument &) = delete;
    ~KeptDocument()
    {
        if (d) object_free(d);
    }
};

struct KeptFile {
    std::string file;
    Stamp stamp;
    std::string text;
    KeptDocument document;  // empty when the text is parsed again at each reading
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

// A text of the caller's own holding the kept text; null when memory is short.
ruv_handle copy_of(const std::string &text)
{
    ruv_handle own = sysmem_newhandle(static_cast<long>(text.size()));
    if (own) std::memcpy(*own, text.data(), text.size());
    return own;
}

dictionary *patcher_of(dictionary *d)
{
    static symbol *const patcher = gensym("patcher");
    object *p = nullptr;
    return d && dictionary_getdictionary(d, patcher, &p) == RUV_ERR_NONE && p ? reinterpret_cast<dictionary *>(p)
                                                                              : nullptr;
}

// The passed arrays of the document in its patcher's entries, by their keys, in
// their order: false when some array is not found under exactly one key.
bool arrays_by_key(const ruv::json::PassedDocument &doc, std::vector<KeptArray> &out)
{
    dictionary *pd = patcher_of(doc.d);
    if (!pd) return doc.passed.empty();
    long n = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys(pd, &n, &keys) != RUV_ERR_NONE) return false;
    bool found_all = true;
    for (const ruv::json::PassedArray &a : doc.passed) {
        symbol *key = nullptr;
        int holders = 0;
        for (long i = 0; i < n; ++i) {
            object *held = nullptr;
            if (dictionary_getatomarray(pd, keys[i], &held) == RUV_ERR_NONE && held == a.placeholder) {
                key = keys[i];
                ++holders;
            }
        }
        if (holders != 1) {
            found_all = false;
            break;
        }
        out.push_back({key, a.marks});
    }
    if (keys) dictionary_freekeys(pd, n, keys);
    return found_all;
}

// The kept document of a document just read, or an empty one when it cannot be had.
KeptDocument kept_document_of(const ruv::json::PassedDocument &doc)
{
    KeptDocument kept;
    if (!doc.d || !arrays_by_key(doc, kept.arrays)) return {};
    kept.d = dictionary_clone(doc.d);
    if (!kept.d) return {};
    return kept;
}

// A document of its own from the kept one: its dictionary a clone, the arrays passed
// over those of the clone, its text a copy of the kept text. False, with doc left as
// it was, when memory is short.
bool document_from_kept(const KeptFile &k, ruv::json::PassedDocument *doc)
{
    const long length = static_cast<long>(k.text.size());
    ruv_handle own = copy_of(k.text);
    if (!own) return false;
    dictionary *d = dictionary_clone(k.document.d);
    dictionary *pd = patcher_of(d);
    std::vector<ruv::json::PassedArray> passed;
    bool whole = d != nullptr;
    for (const KeptArray &a : k.document.arrays) {
        object *held = nullptr;
        if (!whole || !pd || dictionary_getatomarray(pd, a.key, &held) != RUV_ERR_NONE || !held) {
            whole = false;
            break;
        }
        passed.push_back({held, a.marks});
    }
    if (!whole) {
        if (d) object_free(d);
        sysmem_freehandle(own);
        return false;
    }
    doc->d = d;
    doc->text = own;
    doc->length = length;
    doc->passed = std::move(passed);
    return true;
}

// Parses kept text as dictionary_read_passing parses the file's, into a text of the
// document's own.
long parse_kept(const std::string &text, ruv::json::PassedDocument *doc)
{
    const long length = static_cast<long>(text.size());
    ruv_handle own = copy_of(text);
    if (!own) return -1;
    jsonreader *reader = jsonreader_new();
    if (!reader) {
        sysmem_freehandle(own);
        return -1;
    }
    atom result{};
    std::vector<ruv::json::PassedArray> passed;
    const long err = jsonreader_parse_passing(reader, *own, length, &result, &passed);
    object_free(reader);
    dictionary *d = err == 0 ? dictionary_result(result) : nullptr;
    if (!d) {
        sysmem_freehandle(own);
        return err != 0 ? err : -1;
    }
    doc->d = d;
    doc->text = own;
    doc->length = length;
    doc->passed = std::move(passed);
    return 0;
}

// The document of the file's kept text as stamped: true when doc holds it; false (and
// the file forgotten when it changed) otherwise.
bool read_kept(const std::string &file, const Stamp &stamp, ruv::json::PassedDocument *doc)
{
    KeptFiles &k = kept_files();
    std::lock_guard guard(k.lock);
    for (auto it = k.files.begin(); it != k.files.end(); ++it) {
        if (it->file != file) continue;
        if (!(it->stamp == stamp)) {
            k.files.erase(it);
            return false;
        }
        // Kept text parsed before, and parses again the same.
        const bool read = it->document.d ? document_from_kept(*it, doc) : parse_kept(it->text, doc) == 0;
        std::rotate(k.files.begin(), it, it + 1);
        return read;
    }
    return false;
}

void keep_document(const std::string &file, const Stamp &stamp, const ruv::json::PassedDocument &doc)
{
    KeptDocument document = kept_document_of(doc);
    KeptFiles &k = kept_files();
    std::lock_guard guard(k.lock);
    auto same =
        std::find_if(k.files.begin(), k.files.end(), [&](const KeptFile &f) { return f.file == file; });
    if (same != k.files.end()) k.files.erase(same);
    if (k.files.size() >= kKeptFiles) k.files.pop_back();
    k.files.insert(k.files.begin(), KeptFile{file, stamp, std::string(*doc.text, static_cast<size_t>(doc.length)),
                                             std::move(document)});
}

}  // namespace

long dictionary_read_kept_passing(const char *filename, short path, ruv::json::PassedDocument *doc)
{
    if (!doc || !filename) return -1;
    // Only a file of the file system is kept: a file of a volume is read as it comes.
    const bool of_volume = path > 0 && path != PATH_NONE && filename[0] != '/';
    char full[MAX_PATH_CHARS];
    Stamp stamp;
    timespec before{};
    if (of_volume || clock_gettime(CLOCK_REALTIME, &before) != 0 ||
        path_toabsolutesystempath(path, filename, full) != 0 || full[0] != '/' || !stamp_of(full, stamp))
        return dictionary_read_passing(filename, path, doc);
    const std::string file = full;
    doc->names = ruv::json::LocalNames::now();
    if (read_kept(file, stamp, doc)) {
        doc->giveback = false;
        return 0;
    }
    const long err = dictionary_read_passing(filename, path, doc);
    Stamp after;
    if (err == 0 && doc->d && doc->text && stamp_of(full, after) && after == stamp && settled(stamp, before)) {
        keep_document(file, stamp, *doc);
        doc->giveback = false;
    }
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
