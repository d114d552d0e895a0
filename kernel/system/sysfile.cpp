// File handles over files, windows inside files, and memory blocks: opening memory
// handles, reading, writing, sizes, 64-bit positioning, copying and closing. Text
// reading and writing live in sysfile_text.cpp.
#include "ruv/sysfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "kernel/system/sysfile_internal.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

// One record serves three kinds of file. A non-null memory field marks a memory file, whose
// position counts from start; otherwise reference is a descriptor, and the system's own offset
// counts from the beginning of the file. SYSFILE_SUBFILE turns either kind into a window.
struct _sysfile {
    int32_t reference;        // the open file's descriptor; -1 for memory
    uint32_t flags;           // SYSFILE_*
    sysfile_offset start;     // where a window begins (0 otherwise)
    sysfile_offset size;      // logical size of a window or of memory
    sysfile_offset position;  // current offset of memory (files keep theirs in the system)
    // The double pointer lets both memory kinds reach their bytes as *memory, looked up afresh at
    // each access, so a resize that moves a handle's block leaves no stale address here.
    char **memory;            // a handle, or a cell holding the caller's pointer
    object *owner;            // told "fclose" on close
    sysfile_offset ptrsize;   // bytes at the caller's pointer (SYSFILE_MEM_PTR)
};

namespace {

// One system read or write never asks for more than this, as the handle's callers
// expect (and so a size never turns negative on the way to the system).
constexpr sysfile_offset kMaxTransfer = 4294967295LL;
// Bytes per system call inside one transfer.
constexpr size_t kChunk = (size_t)1 << 30;

bool is_memory(const sysfile *f)
{
    return f->memory != nullptr;
}

bool is_window(const sysfile *f)
{
    return (f->flags & SYSFILE_SUBFILE) != 0;
}

ruv_err os_error()
{
    // Has to run straight after the failing call, before anything else changes errno. An errno of
    // 0 becomes the generic error, since 0 would read as success.
    return errno ? (ruv_err)errno : (ruv_err)RUV_ERR_GENERIC;
}

// Bytes the memory has room for (a handle's allocation, or the caller's block).
sysfile_offset memory_room(const sysfile *f)
{
    // ptrsize keeps the full extent of the caller's block, which size no longer tells once a
    // window or a new end has been set.
    if (f->flags & SYSFILE_MEM_PTR) return f->ptrsize;
    return (sysfile_offset)sysmem_handlesize(f->memory);
}

ruv_err os_tell(const sysfile *f, sysfile_offset *pos)
{
    // Moving by 0 from the current place only asks for the offset. It fails on descriptors that
    // cannot seek, such as pipes.
    off_t p = lseek(f->reference, 0, SEEK_CUR);
    if (p < 0) return os_error();
    *pos = (sysfile_offset)p;
    return 0;
}

ruv_err file_read(sysfile *f, sysfile_offset *count, void *buffer)
{
    sysfile_offset want = std::min(*count, kMaxTransfer);
    sysfile_offset got = 0;
    auto *p = static_cast<char *>(buffer);
    // A system read may deliver less than asked, so the loop goes on until the request is met, the
    // file ends or an error comes. Asking for 100 bytes with 60 left gives a count of 60 and
    // SYSFILE_ERR_EOF: the caller has data to use despite the nonzero result.
    while (got < want) {
        ssize_t n = ::read(f->reference, p + got,
                           (size_t)std::min<sysfile_offset>(want - got, (sysfile_offset)kChunk));
        if (n < 0) {
            // A signal interrupted the call before any byte moved; the same piece is asked for
            // again.
            if (errno == EINTR) continue;
            *count = got;
            return os_error();
        }
        if (n == 0) break;
        got += n;
    }
    *count = got;
    return got < want ? SYSFILE_ERR_EOF : 0;
}

// A window stops reads at its end: the request is shortened to it, and a read that
// starts at or past it finds the end.
bool clip_to_window(sysfile *f, sysfile_offset *count, ruv_err *err)
{
    if (!is_window(f)) return true;
    sysfile_offset raw = 0;
    if ((*err = os_tell(f, &raw)) != 0) return false;
    // With start 100, size 50 and the offset at 130, the end is 150, so a request for 40 bytes
    // shrinks to 20. That read then succeeds in full, and the next one reports the end.
    sysfile_offset end = f->start + f->size;
    if (raw >= end) {
        *count = 0;
        *err = SYSFILE_ERR_EOF;
        return false;
    }
    if (*count > end - raw) *count = end - raw;
    return true;
}

ruv_err memory_read(sysfile *f, sysfile_offset *count, void *buffer)
{
    // Running short is no error here, unlike in file_read: the result stays 0 and the end shows
    // only as a smaller or zero count. Loops over sysfile_read must therefore test the count too.
    sysfile_offset n = f->position < f->size ? std::min(*count, f->size - f->position) : 0;
    // A handle someone else shrank must not be read past its end.
    sysfile_offset room = memory_room(f) - f->start - f->position;
    // room turns negative when the handle has shrunk below the position; the outer max makes that
    // a read of nothing.
    n = std::max<sysfile_offset>(0, std::min(n, room));
    if (n > 0) memcpy(buffer, *f->memory + f->start + f->position, (size_t)n);
    f->position += n;
    *count = n;
    return 0;
}

ruv_err memory_write(sysfile *f, sysfile_offset *count, const void *buffer)
{
    // Windows are read-only, for memory as for descriptors, whatever the writeable flag says.
    if (!(f->flags & SYSFILE_WRITEABLE) || is_window(f)) return RUV_ERR_GENERIC;
    sysfile_offset n = *count;
    sysfile_offset space = f->size - f->position;
    if (n > space) {
        if (f->flags & SYSFILE_RESIZEABLE) {
            // The limit is tested by subtraction, so that a huge count cannot overflow the sum
            // formed below.
            if (n > SYSMEM_MAXSIZE - f->start - f->position) return RUV_ERR_GENERIC;
            sysfile_offset newsize = f->position + n;
            sysfile_offset needed = f->start + newsize;
            if (memory_room(f) < needed) {
                // Doubling spares a resize for each small append: needing 100 bytes allocates 200,
                // while size records the 100 in use. Above half the maximum the exact amount is
                // taken. sysfile_close cuts the surplus off.
                sysfile_offset grown = needed <= SYSMEM_MAXSIZE / 2 ? needed * 2 : needed;
                if (sysmem_resizehandle(f->memory, (long)grown) != 0) return RUV_ERR_GENERIC;
            }
            f->size = newsize;
        } else {
            // Memory that may not grow takes what fits and still returns 0, so the caller learns
            // of the cut from the count alone.
            n = std::max<sysfile_offset>(0, space);
        }
    }
    // size may exceed the real allocation if the handle was resized elsewhere, so the room is
    // measured again before the copy.
    n = std::max<sysfile_offset>(0, std::min(n, memory_room(f) - f->start - f->position));
    if (n > 0) memcpy(*f->memory + f->start + f->position, buffer, (size_t)n);
    f->position += n;
    *count = n;
    return 0;
}

ruv_err file_write(sysfile *f, sysfile_offset *count, const void *buffer)
{
    if (is_window(f)) return RUV_ERR_GENERIC;
    sysfile_offset want = std::min(*count, kMaxTransfer);
    sysfile_offset done = 0;
    auto *p = static_cast<const char *>(buffer);
    // As with reads, the system may accept only part. On an error the count tells how many bytes
    // had gone out before it.
    while (done < want) {
        ssize_t n = ::write(f->reference, p + done,
                            (size_t)std::min<sysfile_offset>(want - done, (sysfile_offset)kChunk));
        if (n < 0) {
            if (errno == EINTR) continue;
            *count = done;
            return os_error();
        }
        done += n;
    }
    *count = done;
    return 0;
}

sysfile *new_record()
{
    // Cleared memory matters: a null memory field means a descriptor file, a null owner means
    // nobody to tell at closing, and zero start and flags mean no window.
    return static_cast<sysfile *>(sysmem_newptrclear((long)sizeof(sysfile)));
}

}  // namespace

namespace ruv::files {

sysfile *sysfile_fromfd(int fd, long flags)
{
    sysfile *f = new_record();
    if (!f) return nullptr;
    // From here sysfile_close closes the descriptor, unless SYSFILE_EXTERNALREF is set. If the
    // record could not be allocated, fd is still open and remains the caller's.
    f->reference = fd;
    // The memory flags are masked out so they cannot contradict the null memory field.
    f->flags = (uint32_t)flags & ~(uint32_t)(SYSFILE_MEM_HANDLE | SYSFILE_MEM_PTR);
    return f;
}

}  // namespace ruv::files

ruv_err sysfile_openhandle(ruv_handle handle, long flags, sysfile **file)
{
    if (!file) return RUV_ERR_GENERIC;
    *file = nullptr;
    if (!handle) return RUV_ERR_GENERIC;
    sysfile *f = new_record();
    if (!f) return RUV_ERR_OUT_OF_MEMORY;
    f->reference = -1;
    // The handle stays the caller's after closing unless flags hold SYSFILE_OWNHANDLE; the whole
    // allocation counts as content from the start.
    f->flags = (uint32_t)flags | SYSFILE_MEM_HANDLE;
    f->flags &= ~(uint32_t)SYSFILE_MEM_PTR;
    f->memory = handle;
    f->size = sysmem_handlesize(handle);
    *file = f;
    return 0;
}

ruv_err sysfile_openptrsize(char *pointer, sysfile_offset size, long flags, sysfile **file)
{
    if (!file) return RUV_ERR_GENERIC;
    *file = nullptr;
    // Growing is refused because the record holds a mere copy of the caller's pointer, in a cell
    // that is no handle and cannot be resized as one. A null pointer is accepted for an empty
    // block.
    if ((flags & SYSFILE_RESIZEABLE) || size < 0 || (!pointer && size > 0)) return RUV_ERR_GENERIC;
    auto **cell = static_cast<char **>(sysmem_newptr((long)sizeof(char *)));
    sysfile *f = cell ? new_record() : nullptr;
    if (!f) {
        sysmem_freeptr(cell);
        return RUV_ERR_OUT_OF_MEMORY;
    }
    *cell = pointer;
    f->reference = -1;
    f->flags = ((uint32_t)flags | SYSFILE_MEM_PTR) & ~(uint32_t)(SYSFILE_MEM_HANDLE | SYSFILE_OWNHANDLE);
    f->memory = cell;
    f->size = size;
    f->ptrsize = size;
    *file = f;
    return 0;
}

// Turns the given file itself into a window instead of making a second one. start counts from the
// beginning of the underlying file or memory, even if the file already was a window, and the
// position moves to the window's first byte.
ruv_err sysfile_subfile(sysfile *file, sysfile_offset start, sysfile_offset size)
{
    if (!file || start < 0 || size < 0) return RUV_ERR_GENERIC;
    if (is_memory(file)) {
        // Comparing size with what remains after start avoids adding the two, which could
        // overflow.
        if (start > memory_room(file) || size > memory_room(file) - start) return RUV_ERR_GENERIC;
        file->flags |= SYSFILE_SUBFILE;
        file->start = start;
        file->size = size;
        file->position = 0;
        return 0;
    }
    // Keeps start + size representable, as clip_to_window adds them. The window is not checked
    // against the file's length; reads beyond that find the end of the file.
    if (size > INT64_MAX - start) return RUV_ERR_GENERIC;
    file->flags |= SYSFILE_SUBFILE;
    file->start = start;
    file->size = size;
    // The system's offset starts out wherever it was, so it must be brought to the window's
    // beginning.
    return sysfile_setrawpos(file, start);
}

ruv_err sysfile_setobject(sysfile *file, object *owner)
{
    if (!file) return RUV_ERR_GENERIC;
    file->owner = owner;
    return 0;
}

ruv_err sysfile_close(sysfile *file)
{
    if (!file) return RUV_ERR_GENERIC;
    ruv_err result = 0;
    if (is_memory(file)) {
        const uint32_t fl = file->flags;
        if (fl & SYSFILE_MEM_PTR) {
            sysmem_freeptr(file->memory);  // the cell is ours; the caller's block stays the caller's
        } else if (!(fl & SYSFILE_NOFREEMEM)) {
            // Gives back the spare room left by memory_write's doubling: with 100 bytes in use of
            // 200, the handle shrinks to 100. This applies to a borrowed handle too, so its owner
            // finds its size equal to the content.
            if (fl & SYSFILE_RESIZEABLE) sysmem_resizehandle(file->memory, (long)(file->start + file->size));
            bool borrowed = (fl & SYSFILE_MEM_HANDLE) && !(fl & SYSFILE_OWNHANDLE);
            // A system resource has no counterpart here; it is left to its owner.
            if (!(fl & SYSFILE_RESOURCE) && !borrowed) sysmem_freehandle(file->memory);
        }
        file->memory = nullptr;
    } else if (!(file->flags & SYSFILE_EXTERNALREF)) {
        // A failed close is reported, except for a resource file. In either case the steps below
        // still run.
        if (::close(file->reference) != 0 && !(file->flags & SYSFILE_RESOURCEFILE)) result = os_error();
    }
    // The owner hears of the closing after the memory or descriptor is gone but before the record
    // is freed, so the pointer it receives still refers to a live record, though not to usable
    // content.
    if (file->owner && !object_isnogood(file->owner)) object_method(file->owner, gensym("fclose"), file);
    // The record goes even when result is an error; the caller must not use or close the file
    // again.
    sysmem_freeptr(file);
    return result;
}

ruv_err sysfile_read(sysfile *file, sysfile_offset *count, void *buffer)
{
    // A null buffer passes only with a count of 0. Refusing negative counts here lets the helpers
    // do their arithmetic and size_t casts without checking.
    if (!file || !count || *count < 0 || (!buffer && *count > 0)) return RUV_ERR_GENERIC;
    if (is_memory(file)) return memory_read(file, count, buffer);
    ruv_err err = 0;
    if (!clip_to_window(file, count, &err)) return err;
    return file_read(file, count, buffer);
}

ruv_err sysfile_readnocache(sysfile *file, sysfile_offset *count, void *buffer)
{
    if (!file || !count || *count < 0 || (!buffer && *count > 0)) return RUV_ERR_GENERIC;
    if (is_memory(file)) return memory_read(file, count, buffer);
    ruv_err err = 0;
    if (!clip_to_window(file, count, &err)) return err;
    sysfile_offset from = 0;
    // The offset must be taken before the read moves it, as the advice below names the range by
    // its beginning. If it is unknown, the read goes ahead and the advice is skipped.
    bool known = os_tell(file, &from) == 0;
    // The count reports the bytes really read, so no caller takes unread bytes for data.
    err = file_read(file, count, buffer);
    // The advice covers the bytes really read, even when err reports the end of the file.
    if (known && *count > 0) posix_fadvise(file->reference, (off_t)from, (off_t)*count, POSIX_FADV_DONTNEED);
    return err;
}

ruv_err sysfile_write(sysfile *file, sysfile_offset *count, const void *buffer)
{
    if (!file || !count || *count < 0 || (!buffer && *count > 0)) return RUV_ERR_GENERIC;
    if (is_memory(file)) return memory_write(file, count, buffer);
    return file_write(file, count, buffer);
}

ruv_err sysfile_writenocache(sysfile *file, sysfile_offset *count, const void *buffer)
{
    if (!file || !count || *count < 0 || (!buffer && *count > 0)) return RUV_ERR_GENERIC;
    if (is_memory(file)) return memory_write(file, count, buffer);
    sysfile_offset from = 0;
    // Taken before writing, for the same reason as in sysfile_readnocache.
    bool known = os_tell(file, &from) == 0;
    ruv_err err = file_write(file, count, buffer);
    if (err == 0 && *count > 0) {
        // The bytes go to the disk and leave the cache, instead of lingering in it.
        if (fdatasync(file->reference) != 0) return os_error();
        // Comes after fdatasync because the system does not drop pages that still wait to be
        // written.
        if (known) posix_fadvise(file->reference, (off_t)from, (off_t)*count, POSIX_FADV_DONTNEED);
    }
    return err;
}

ruv_err sysfile_readtohandle(sysfile *file, ruv_handle *handle)
{
    if (!handle) return RUV_ERR_GENERIC;
    *handle = nullptr;
    if (!file) return RUV_ERR_GENERIC;
    sysfile_offset size = 0;
    // The handle is sized for the whole file, but reading begins at the current position. From
    // byte 10 of a 100-byte file, 90 bytes arrive and the handle is cut to 90.
    if (ruv_err err = sysfile_geteof_64(file, &size)) return err;
    if (size > SYSMEM_MAXSIZE) return RUV_ERR_GENERIC;
    ruv_handle h = sysmem_newhandle((long)size);
    if (!h) return RUV_ERR_GENERIC;
    sysfile_offset count = size;
    ruv_err err = sysfile_read(file, &count, *h);
    // Reaching the end early is expected here and counts as success; other errors free the handle,
    // and the caller keeps the null set at the top.
    if (err != 0 && err != SYSFILE_ERR_EOF) {
        sysmem_freehandle(h);
        return err;
    }
    if (count < size) sysmem_resizehandle(h, (long)count);
    *handle = h;
    return 0;
}

ruv_err sysfile_readtoptr(sysfile *file, char **pointer)
{
    if (!pointer) return RUV_ERR_GENERIC;
    *pointer = nullptr;
    if (!file) return RUV_ERR_GENERIC;
    sysfile_offset size = 0;
    if (ruv_err err = sysfile_geteof_64(file, &size)) return err;
    if (size > SYSMEM_MAXSIZE) return RUV_ERR_GENERIC;
    // A block of at least one byte, so an empty file still gives a pointer to free.
    auto *p = static_cast<char *>(sysmem_newptr((long)std::max<sysfile_offset>(size, 1)));
    if (!p) return RUV_ERR_GENERIC;
    sysfile_offset count = size;
    ruv_err err = sysfile_read(file, &count, p);
    if (err != 0 && err != SYSFILE_ERR_EOF) {
        sysmem_freeptr(p);
        return err;
    }
    // With nothing read, the block keeps its size, so that it is never resized to 0. If shrinking
    // yields null, the larger block is handed out instead.
    if (count < size && count > 0) {
        if (char *shrunk = static_cast<char *>(sysmem_resizeptr(p, (long)count))) p = shrunk;
    }
    *pointer = p;
    return 0;
}

ruv_err sysfile_geteof_64(sysfile *file, sysfile_offset *size)
{
    if (!file || !size) return RUV_ERR_GENERIC;
    // For these the answer is the logical size, not the bytes allocated or the length of the file
    // around the window.
    if (is_memory(file) || is_window(file)) {
        *size = file->size;
        return 0;
    }
    struct stat st {};
    if (fstat(file->reference, &st) != 0) return os_error();
    *size = (sysfile_offset)st.st_size;
    return 0;
}

ruv_err sysfile_geteof(sysfile *file, sysfile_offset *size)
{
    // Zeroed first, so the caller sees 0 after a failure, where sysfile_geteof_64 leaves the value
    // untouched.
    if (size) *size = 0;
    return sysfile_geteof_64(file, size);
}

ruv_err sysfile_seteof_64(sysfile *file, sysfile_offset size)
{
    if (!file || size < 0 || is_window(file)) return RUV_ERR_GENERIC;
    if (is_memory(file)) {
        // The end of memory can move within the existing allocation but never enlarges it; growth
        // comes through memory_write.
        if (size > memory_room(file) - file->start) return RUV_ERR_GENERIC;
        file->size = size;
        // Keeps the position from lying beyond the new end. ftruncate below moves no offset, so a
        // descriptor may be left past its end.
        if (file->position > size) file->position = size;
        return 0;
    }
    if (ftruncate(file->reference, (off_t)size) != 0) return os_error();
    return 0;
}

ruv_err sysfile_seteof(sysfile *file, sysfile_offset size)
{
    return sysfile_seteof_64(file, size);
}

ruv_err sysfile_getpos_64(sysfile *file, sysfile_offset *pos)
{
    if (!file || !pos) return RUV_ERR_GENERIC;
    if (is_memory(file)) {
        *pos = file->position;
        return 0;
    }
    // In a window the result counts from its start: offset 130 in a window starting at 100 gives
    // 30.
    sysfile_offset raw = 0;
    if (ruv_err err = os_tell(file, &raw)) return err;
    *pos = raw - (is_window(file) ? file->start : 0);
    return 0;
}

ruv_err sysfile_getpos(sysfile *file, sysfile_offset *pos)
{
    sysfile_offset p = 0;
    ruv_err err = sysfile_getpos_64(file, &p);
    // pos may be null here, and it is written only on success.
    if (err == 0 && pos) *pos = p;
    return err;
}

ruv_err sysfile_getrawpos(sysfile *file, sysfile_offset *pos)
{
    if (!file || !pos) return RUV_ERR_GENERIC;
    if (is_memory(file)) {
        *pos = file->start + file->position;
        return 0;
    }
    return os_tell(file, pos);
}

ruv_err sysfile_setrawpos(sysfile *file, sysfile_offset pos)
{
    if (!file) return RUV_ERR_GENERIC;
    if (is_memory(file)) {
        // The position stays inside the memory's logical bytes, whatever is asked.
        file->position = std::clamp<sysfile_offset>(pos - file->start, 0, file->size);
        return 0;
    }
    // lseek past the end is legal, so a descriptor is checked for negative offsets alone, and a
    // window's bounds are not applied at this level.
    if (pos < 0) return EINVAL;
    if (lseek(file->reference, (off_t)pos, SEEK_SET) < 0) return os_error();
    return 0;
}

ruv_err sysfile_setpos_64(sysfile *file, long mode, sysfile_offset offset)
{
    if (!file) return RUV_ERR_GENERIC;
    // Memory and windows clamp every target to 0..size, while a plain file may be placed past its
    // end.
    if (is_memory(file) || is_window(file)) {
        const sysfile_offset base = file->start;
        const sysfile_offset size = file->size;
        sysfile_offset target = 0;
        switch (mode) {
            case SYSFILE_FROMSTART:
                target = offset < 0 ? 0 : std::min(offset, size);
                break;
            case SYSFILE_FROMLEOF:
                // Offsets from the end count only backwards: -10 with size 50 gives 40, and a
                // positive offset stays at 50.
                target = offset < 0 ? std::max<sysfile_offset>(size + offset, 0) : size;
                break;
            case SYSFILE_FROMMARK: {
                sysfile_offset raw = 0;
                if (ruv_err err = sysfile_getrawpos(file, &raw)) return err;
                if (raw >= base + size) return 0;
                sysfile_offset from = raw - base;
                // The limits are compared before adding, so extreme offsets cannot overflow. At 30
                // of 50, an offset of -40 gives 0 and one of 30 gives 50.
                if (offset < 0)
                    target = offset < -from ? 0 : from + offset;
                else
                    target = offset > size - from ? size : from + offset;
                // from is negative if the raw offset was set before the window; the clamp brings
                // such a target back to 0.
                target = std::clamp<sysfile_offset>(target, 0, size);
                break;
            }
            default:
                return 0;
        }
        return sysfile_setrawpos(file, base + target);
    }
    if (mode == SYSFILE_ATMARK) return 0;
    // A mode that is neither of the two named here counts from the start of the file.
    int whence = mode == SYSFILE_FROMLEOF ? SEEK_END : mode == SYSFILE_FROMMARK ? SEEK_CUR : SEEK_SET;
    if (lseek(file->reference, (off_t)offset, whence) < 0) return os_error();
    return 0;
}

ruv_err sysfile_setpos(sysfile *file, long mode, sysfile_offset offset)
{
    return sysfile_setpos_64(file, mode, offset);
}

ruv_err sysfile_spoolcopy_64(sysfile *source, sysfile *destination, sysfile_offset count)
{
    if (!source || !destination || count < 0) return RUV_ERR_GENERIC;
    // A count of 0 asks for the source's whole size. Copying still begins at the current positions
    // of both files.
    if (count == 0 && sysfile_geteof_64(source, &count) != 0) count = 0;
    ruv_err status = 0;
    char buffer[4096];
    for (sysfile_offset left = count; left > 0;) {
        sysfile_offset n = std::min<sysfile_offset>(left, (sysfile_offset)sizeof buffer);
        status = sysfile_read(source, &n, buffer);
        // SYSFILE_ERR_EOF can come with a last piece of data, so that piece is written before the
        // loop ends.
        if (status != 0 && status != SYSFILE_ERR_EOF) return status;
        // A memory source signals its end this way, with status 0.
        if (n == 0) break;
        sysfile_offset written = n;
        if (ruv_err err = sysfile_write(destination, &written, buffer)) return err;
        if (written < n) return RUV_ERR_GENERIC;  // the destination is full
        left -= n;
        if (status == SYSFILE_ERR_EOF) break;
    }
    sysfile_offset at = 0;
    // Cuts off what the destination held beyond the copied bytes: 40 bytes copied to the start of
    // a 100-byte file leave 40. The error returns above skip this step.
    if (sysfile_getpos_64(destination, &at) == 0) sysfile_seteof_64(destination, at);
    // Asking for 5000 bytes of a 4500-byte file copies 4096 and then 404, and returns
    // SYSFILE_ERR_EOF; a memory source of that length returns 0.
    return status;
}

ruv_err sysfile_spoolcopy(sysfile *source, sysfile *destination, sysfile_offset count)
{
    return sysfile_spoolcopy_64(source, destination, count);
}
