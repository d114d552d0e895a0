// Message files: reading and writing binbufs as text files ('TEXT') and binary files
// ('ruvb'), reading a whole text file into a handle, and the safe save both forms use:
// the new file is written under a temporary name beside the old one and only then
// renamed over it, so a failed write leaves the old file whole. A read that fails
// leaves the caller's binbuf as it was.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/text/binbuf_file_internal.h"
#include "ruv/atom.h"
#include "ruv/binbuf.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/sysfile.h"
#include "ruv/sysmem.h"
#include "ruv/sysservices.h"
#include "ruv/toolfile.h"


namespace {

// Moves binbufs between memory and disk, with the binary flag choosing between two reader and
// writer pairs. Both writers ask temporary_name where to write, finish and close that file, and
// leave the outcome to finish_save, which must come last because it renames or deletes the file.
// Both readers check the size before loading the contents. The state kept between calls is this
// serial number, which only rises, and g_ruv_file_error.
long g_temporary_serial = 0;

bool has_separator(const char *name)
{
    return std::strchr(name, '/') != nullptr || std::strchr(name, '\\') != nullptr ||
           std::strchr(name, ':') != nullptr;
}

// Tests by opening the file for reading, and closes it again at once.
bool file_exists(const char *name, short path)
{
    sysfile *f = nullptr;
    if (path_opensysfile(name, path, &f, READ_PERM) != 0 || !f) return false;
    sysfile_close(f);
    return true;
}

void too_large(const char *name)
{
    error("%s: file too large (more than %ld bytes)", name, static_cast<long>(BINBUF_FILE_MAXSIZE));
}

long write_text(binbuf *b, const char *name, short path)
{
    ruv_handle text = sysmem_newhandle(0);
    long size = 0;
    // The whole text is built in memory before a file is created, so running out of memory here
    // leaves the disk untouched.
    if (!text || binbuf_totext(b, text, &size) != 0) {
        error("%s: out of memory before writing file", name);
        if (text) sysmem_freehandle(text);
        return 1;
    }
    const std::string temporary = ruv_binfile::temporary_name(name, path);
    sysfile *f = nullptr;
    const short err = path_createsysfile(temporary.c_str(), path, FILETYPE_TEXT, &f);
    if (err != 0 || !f) {
        error("%s: error %d creating file", name, static_cast<int>(err));
        sysmem_freehandle(text);
        return 1;
    }
    const long written = sysfile_writetextfile(f, text, TEXT_LB_UNIX);
    // The result of the close counts as much as that of the write, since an error may surface only
    // then.
    const long closed = sysfile_close(f);
    sysmem_freehandle(text);
    if (ruv_binfile::finish_save(temporary, name, path, FILETYPE_TEXT, written || closed ? 1 : 0) != 0) {
        error("%s: error %d writing file", name, 1);
        return 1;
    }
    return 0;
}

long write_binary(binbuf *b, const char *name, short path)
{
    const std::string temporary = ruv_binfile::temporary_name(name, path);
    // The existing file is set just for the creation of the tool file and cleared right after it,
    // before the null test, so that a failed creation does not leave it set.
    path_setexistingfile(name, path);
    toolfile *f = toolfile_new(temporary.c_str(), path, FILETYPE_MESSAGES);
    path_setexistingfile(nullptr, path);
    if (!f) {
        error("%s: error %ld creating file", name, g_ruv_file_error);
        return 1;
    }
    ruv_binfile::write_binary(f, b);
    // The result of the write above is not looked at; the flush and then the tool file's own error
    // state decide whether the save succeeded.
    long werr = toolfile_flush(f);
    if (!werr) werr = toolfile_error(f);
    // The tool file has to be gone before finish_save renames or deletes the file under it.
    object_free(f);
    const long err = ruv_binfile::finish_save(temporary, name, path, FILETYPE_MESSAGES, werr);
    if (err != 0) {
        error("%s: error %ld writing file", name, err);
        return 1;
    }
    return 0;
}

long read_text(binbuf *b, const char *name, short path)
{
    sysfile *f = nullptr;
    short err = path_opensysfile(name, path, &f, READ_PERM);
    ruv_handle h = nullptr;
    if (err == 0 && f) {
        sysfile_offset size = 0;
        sysfile_geteof(f, &size);
        if (size > BINBUF_FILE_MAXSIZE) {
            sysfile_close(f);
            too_large(name);
            return -1;
        }
        err = static_cast<short>(sysfile_readtohandle(f, &h));
        sysfile_close(f);
    }
    if (err != 0 || !h) {
        // A read that reports no error but gives no handle is shown as error -1.
        error("%s: can't load, error %d", name, static_cast<int>(err ? err : -1));
        if (h) sysmem_freehandle(h);
        return -1;
    }
    const long failed = binbuf_text(b, h, sysmem_handlesize(h));
    sysmem_freehandle(h);
    if (failed) {
        error("%s: can't load, out of memory", name);
        return -1;
    }
    return 0;
}

// Answers 0, 1 or -1; -1 means the reader refused a file whose header is neither 2 nor 3. The
// atoms are gathered in a local vector and a fresh binbuf first, so each failure returns before b
// is touched.
long read_binary(binbuf *b, const char *name, short path)
{
    toolfile *f = toolfile_new(name, path, 0);
    if (!f) {
        error("%s: error %ld opening file", name, g_ruv_file_error);
        return 1;
    }
    if (toolfile_length(f) > BINBUF_FILE_MAXSIZE) {
        object_free(f);
        too_large(name);
        return 1;
    }
    unsigned char head[4] = {};
    if (toolfile_fread(f, head, 4) != 4) {
        error("%s: error %d reading file", name, SYSFILE_ERR_EOF);
        object_free(f);
        return 1;
    }
    if (head[3] == 1) {
        error("%s: can't read old format files", name);
        object_free(f);
        return 1;
    }
    // The four bytes were only a peek; the reader expects to start at the header itself.
    toolfile_seek(f, 0);
    std::vector<atom> atoms;
    const ruv_binfile::ReadResult r = ruv_binfile::read_binary(f, name, ruv_binfile::ReadOptions(), atoms);
    object_free(f);
    // The header is little-endian: the bytes 3, 0, 0, 0 give version 3.
    const uint32_t version = static_cast<uint32_t>(head[0]) | static_cast<uint32_t>(head[1]) << 8 |
                             static_cast<uint32_t>(head[2]) << 16 | static_cast<uint32_t>(head[3]) << 24;
    if (r == ruv_binfile::ReadResult::damaged) return version == 2 || version == 3 ? 1 : -1;
    if (r == ruv_binfile::ReadResult::no_memory) {
        error("%s: can't load, out of memory", name);
        return 1;
    }
    // Only a whole file replaces what the binbuf held.
    binbuf *fresh = binbuf_new();
    if (!fresh) {
        error("%s: can't load, out of memory", name);
        return 1;
    }
    // A file without atoms skips the insertion and leaves b empty, which counts as success.
    if (!atoms.empty() && binbuf_insq(fresh, static_cast<long>(atoms.size()), atoms.data(), 1, 1) != 0) {
        object_free(fresh);
        error("%s: can't load, out of memory", name);
        return 1;
    }
    // Swapping keeps b itself in place for whoever points to it. The four fields describe one
    // another and must move together; the old storage ends up in fresh and is freed with it.
    std::swap(b->storage, fresh->storage);
    std::swap(b->valueoffset, fresh->valueoffset);
    std::swap(b->count, fresh->count);
    std::swap(b->used, fresh->used);
    object_free(fresh);
    return 0;
}

}  // namespace

namespace ruv_binfile {

// For "song" it tries "song1", then "song2", and so on with the running serial, taking the first
// name not in use. It gives back name itself when that holds a separator, when the longer name
// would not fit, or after 1000 taken names; the caller then writes directly to the final file.
std::string temporary_name(const char *name, short path)
{
    if (has_separator(name)) return name;
    for (int tries = 0; tries < 1000; ++tries) {
        const std::string candidate = std::string(name) + std::to_string(++g_temporary_serial);
        if (candidate.size() >= MAX_FILENAME_CHARS) return name;
        if (!file_exists(candidate.c_str(), path)) return candidate;
    }
    return name;
}

// Call it with the file already closed. A write error skips the rename, and a failed rename
// becomes the error, so in both cases the temporary file is deleted.
long finish_save(const std::string &temporary, const char *name, short path, long type, long write_error)
{
    const bool separate = temporary != name;
    long err = write_error;
    if (!err && separate) err = path_overwritefile(temporary.c_str(), path, name, type);
    // When the names are equal this file is the target itself, so it must not be deleted here.
    if (err && separate) path_deletefile(temporary.c_str(), path);
    if (separate) g_ruv_file_error = err;
    return err;
}

}  // namespace ruv_binfile

// Answers 0 on success and a nonzero value, 1 or -1, on failure; the error has then been posted,
// except for a null argument.
short binbuf_read(binbuf *b, const char *name, short path, short binary)
{
    if (!b || !name) return 1;
    return static_cast<short>(binary ? read_binary(b, name, path) : read_text(b, name, path));
}

short binbuf_writefiletype(binbuf *b, const char *name, short path, short binary)
{
    if (!b || !name) return 1;
    return static_cast<short>(binary ? write_binary(b, name, path) : write_text(b, name, path));
}

short binbuf_write(binbuf *b, const char *name, short path, short binary)
{
    return binbuf_writefiletype(b, name, path, binary);
}

// On success the caller owns the new handle. On failure *h and *size keep their old values.
short readtohandle(const char *name, short path, ruv_handle *h, long *size)
{
    if (!name || !h || !size) return 1;
    sysfile *f = nullptr;
    if (path_opensysfile(name, path, &f, READ_PERM) != 0 || !f) {
        error("%s: can't open", name);
        return 1;
    }
    sysfile_offset length = 0;
    sysfile_geteof(f, &length);
    if (length > BINBUF_FILE_MAXSIZE) {
        sysfile_close(f);
        too_large(name);
        return 1;
    }
    ruv_handle out = sysmem_newhandle(static_cast<long>(length));
    if (!out) {
        ouchstring("Not enough memory to open %s", name);
        sysfile_close(f);
        return 1;
    }
    // Reads as text with TEXT_LB_UNIX line breaks, so the size handed out is taken from the handle
    // afterwards, not from the file's length.
    const long err = sysfile_readtextfile(f, out, 0, TEXT_LB_UNIX);
    sysfile_close(f);
    if (err != 0) {
        error("%s: read failed", name);
        sysmem_freehandle(out);
        return 1;
    }
    *h = out;
    *size = sysmem_handlesize(out);
    return 0;
}
