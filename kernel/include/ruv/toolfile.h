// The tool file: a buffered byte file (512-byte buffer) over a file of a folder or
// over the bytes of a memory handle, as the binary message-file reader and writer use
// it. An object of the class "toolfile"; object_free flushes pending output and closes.
#pragma once

#include "ruv/core.h"
#include "ruv/sysmem.h"

RUV_BEGIN_C

typedef struct _toolfile toolfile;

#define TOOLFILE_BUFFERSIZE 512

// Type 0 opens the file `name` of the folder for reading; any other type creates it
// empty for writing with that four-character type. Null on failure, g_ruv_file_error set.
RUV_API toolfile *toolfile_new(const char *name, short path, long type);
// Reads from a copy of the first `size` bytes of the handle.
RUV_API toolfile *toolfile_fromhandle(ruv_handle handle, long size);
// The next byte (0 to 255); -1 at the end or after a read error.
RUV_API long toolfile_getc(toolfile *f);
// 0, or -1 when the write fails (remembered as the write error).
RUV_API long toolfile_putc(toolfile *f, long byte);
// Bytes transferred.
RUV_API long toolfile_fread(toolfile *f, void *buffer, long count);
RUV_API long toolfile_fwrite(toolfile *f, const void *buffer, long count);
// Moves to a byte position, flushing pending output. 0, -1.
RUV_API long toolfile_seek(toolfile *f, long position);
// The current byte position.
RUV_API long toolfile_tell(toolfile *f);
// Length of the file (pending output included) or of the block.
RUV_API long toolfile_length(toolfile *f);
// The write error, 0 when none.
RUV_API long toolfile_error(toolfile *f);
// Stores the version word of a binary message file: 0 for the versions 2 and 3, 1 otherwise.
RUV_API long toolfile_check(toolfile *f, long version);
// The stored version word.
RUV_API long toolfile_getversion(toolfile *f);
// Reads the rest of the file into memory and closes the file; reading goes on from
// memory. 0, -1.
RUV_API long toolfile_burp(toolfile *f);
// Frees the memory of toolfile_burp (the file then reads as ended).
RUV_API void toolfile_freedata(toolfile *f);
// Writes pending output. 0, or the write error.
RUV_API long toolfile_flush(toolfile *f);

RUV_API void toolfile_initclass(void);

RUV_END_C
