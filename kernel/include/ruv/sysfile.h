// File handles: one record that reads, writes and positions an open file, a window
// of bytes inside a file, or a block of memory (a handle or a plain pointer), with
// 64-bit positions; copying between handles; and the text reading and writing every
// text document goes through (line endings and encodings converted to UTF-8).
//
// Results are status codes: 0 success, -1 for the kernel's own refusals, and otherwise
// the operating system's error number passed through unchanged (a positive errno
// value), except the end of a file or window, which is SYSFILE_ERR_EOF (-39).
#pragma once

#include <stdint.h>

#include "ruv/core.h"
#include "ruv/sysmem.h"

RUV_BEGIN_C

// An open file handle; made by the path layer (path_opensysfile, path_createsysfile)
// or by sysfile_openhandle / sysfile_openptrsize, freed by sysfile_close.
typedef struct _sysfile sysfile;

// Byte offsets and sizes of file handles.
typedef int64_t sysfile_offset;

// End of a file or of a window reached before the bytes asked for.
#define SYSFILE_ERR_EOF (-39)

// Flags of a handle.
enum {
    SYSFILE_SUBFILE = 0x1,       // window: reads stop at its end; writes and size changes are refused
    SYSFILE_RESOURCE = 0x4,      // memory is a system resource (no counterpart here: left alone on close)
    SYSFILE_RESOURCEFILE = 0x8,  // the reference is a resource file (closed like any file, result 0)
    SYSFILE_EXTERNALREF = 0x10,  // the reference is borrowed: not closed on close
    SYSFILE_MEM_HANDLE = 0x20,   // memory is a handle (set by sysfile_openhandle)
    SYSFILE_MEM_PTR = 0x40,      // memory is a plain pointer (set by sysfile_openptrsize)
    SYSFILE_WRITEABLE = 0x80,    // memory may be written
    SYSFILE_RESIZEABLE = 0x100,  // writes may grow the handle; close cuts it to the logical size
    SYSFILE_OWNHANDLE = 0x200,   // with SYSFILE_MEM_HANDLE: close frees the handle
    SYSFILE_NOFREEMEM = 0x400    // close leaves the memory alone (no cutting, no freeing)
};

// Positioning modes of sysfile_setpos.
enum {
    SYSFILE_ATMARK = 0,  // stay (no move)
    SYSFILE_FROMSTART = 1,
    SYSFILE_FROMLEOF = 2,  // from the end (offset 0 or negative)
    SYSFILE_FROMMARK = 3   // from the current position
};

// Text flags of sysfile_readtextfile and sysfile_writetextfile. When several
// line-ending bits are set the lowest one wins.
enum {
    TEXT_LB_UNIX = 0x1,    // line endings become "\n"
    TEXT_LB_MAC = 0x2,     // line endings become "\r"
    TEXT_LB_PC = 0x4,      // line endings become "\r\n"
    TEXT_LB_NATIVE = 0x8,  // line endings become the native ending, "\n"
    TEXT_LB_MASK = 0xF,
    TEXT_ENCODING_USE_FILE = 0x100,  // reading: keep the bytes as they are (no detection or conversion)
    TEXT_NULL_TERMINATE = 0x200      // reading: add a terminating zero byte
};

// Opening and closing.
// A memory handle over the bytes of `handle` (flags | SYSFILE_MEM_HANDLE); size is the
// handle's size, position 0. -1 for a null handle or out argument.
RUV_API ruv_err sysfile_openhandle(ruv_handle handle, long flags, sysfile **file);
// A memory handle over `size` bytes at `pointer` (flags | SYSFILE_MEM_PTR). -1 (and no
// handle) when SYSFILE_RESIZEABLE is asked: a plain pointer cannot grow.
RUV_API ruv_err sysfile_openptrsize(char *pointer, sysfile_offset size, long flags, sysfile **file);
// Turns the handle into the window [start, start + size) of its file or memory, at
// position 0 of the window. -1 for a negative start or size, and for a memory window
// that would reach past the memory.
RUV_API ruv_err sysfile_subfile(sysfile *file, sysfile_offset start, sysfile_offset size);
// The object whose "fclose" method is called (with the handle) when it closes.
RUV_API ruv_err sysfile_setobject(sysfile *file, object *owner);
// Closes the file or releases the memory as the flags say and frees the record.
// 0, or the operating system's close result.
RUV_API ruv_err sysfile_close(sysfile *file);

// Reading: up to *count bytes at the current position; *count becomes the number read.
// Memory answers 0 and a short count at its end; files and windows answer
// SYSFILE_ERR_EOF when the end came before *count bytes.
RUV_API ruv_err sysfile_read(sysfile *file, sysfile_offset *count, void *buffer);
// The same, asking the system not to keep the bytes in its cache.
RUV_API ruv_err sysfile_readnocache(sysfile *file, sysfile_offset *count, void *buffer);
// A new handle (pointer) of the handle's end-of-file size filled from the current
// position; when fewer bytes remain it is cut to the bytes read. -1 when the memory
// cannot be made; read errors other than the end of the file pass through (nothing made).
RUV_API ruv_err sysfile_readtohandle(sysfile *file, ruv_handle *handle);
RUV_API ruv_err sysfile_readtoptr(sysfile *file, char **pointer);

// Writing: *count bytes at the current position; *count becomes the number written.
RUV_API ruv_err sysfile_write(sysfile *file, sysfile_offset *count, const void *buffer);
RUV_API ruv_err sysfile_writenocache(sysfile *file, sysfile_offset *count, const void *buffer);

// Size and position (the plain names take the same 64-bit values as the _64 names).
RUV_API ruv_err sysfile_geteof_64(sysfile *file, sysfile_offset *size);
RUV_API ruv_err sysfile_geteof(sysfile *file, sysfile_offset *size);  // sets 0 first
RUV_API ruv_err sysfile_seteof_64(sysfile *file, sysfile_offset size);
RUV_API ruv_err sysfile_seteof(sysfile *file, sysfile_offset size);
RUV_API ruv_err sysfile_getpos_64(sysfile *file, sysfile_offset *pos);
RUV_API ruv_err sysfile_getpos(sysfile *file, sysfile_offset *pos);  // sets it only on success
RUV_API ruv_err sysfile_setpos_64(sysfile *file, long mode, sysfile_offset offset);
RUV_API ruv_err sysfile_setpos(sysfile *file, long mode, sysfile_offset offset);
// The position in the underlying file or memory, ignoring a window.
RUV_API ruv_err sysfile_getrawpos(sysfile *file, sysfile_offset *pos);
RUV_API ruv_err sysfile_setrawpos(sysfile *file, sysfile_offset pos);

// Copies `count` bytes (0: the source's end-of-file size) from the source's position to
// the destination's in 4096-byte chunks, then cuts the destination at its position.
RUV_API ruv_err sysfile_spoolcopy_64(sysfile *source, sysfile *destination, sysfile_offset count);
RUV_API ruv_err sysfile_spoolcopy(sysfile *source, sysfile *destination, sysfile_offset count);

// Reads the text from the current position into `handle` (resized to fit): with a
// line-ending bit the whole rest of the file with its endings converted; otherwise at
// most `maximum` bytes (0: no limit). Unless TEXT_ENCODING_USE_FILE the text is
// detected and brought to UTF-8 (a UTF-8 byte order mark dropped); binary data or a
// failed conversion gives -1. 0 without a file or handle (nothing done).
RUV_API ruv_err sysfile_readtextfile(sysfile *file, ruv_handle handle, long maximum, long flags);
// Writes the handle's text (without a final zero byte) at the current position, with
// its line endings converted when `flags` is non-zero, then cuts the file there.
// -1 when a write fails.
RUV_API ruv_err sysfile_writetextfile(sysfile *file, ruv_handle handle, long flags);

RUV_END_C
