// Compressed JSON text: the printable form in which patchers and dictionaries are
// copied as text. The bytes are compressed as a zlib stream, written in the kernel's
// 64-character text encoding (the byte count, ".", then six bits per character) and,
// in the full form, wrapped in marker lines; the headless form is the encoded text
// alone.
#pragma once

#include "ruv/core.h"
#include "ruv/sysmem.h"

RUV_BEGIN_C

// Marker lines of the full form (each line of the form ends in a carriage return).
#define COMPRESSION_BEGIN_MARKER "----------begin_ruv5_patcher----------"
#define COMPRESSION_END_MARKER "-----------end_ruv5_patcher-----------"
// Characters of encoded text per line of the full form.
#define COMPRESSION_LINE_CHARS 60
// Largest text a decompression gives back (64 MiB); a stream that inflates beyond
// it is refused.
#define COMPRESSION_MAX_INFLATED ((long)1 << 26)

// Write the full or the headless form of length bytes at data into handle (resized to
// the zero-terminated text). 0, or -1 for a bad argument or when memory runs out.
RUV_API long compression_compressjson(const char *data, long length, ruv_handle handle);
RUV_API long compression_compressjson_headless(const char *data, long length, ruv_handle handle);

// 1 when the begin marker starts in the text at a position below length - 38 (the scan
// stops at a zero byte), else 0 (also for a null text).
RUV_API long compression_istextcompressedjson(const char *text, long length);

// Decompress the full form (found anywhere in the text) or the headless form (the
// whole text, up to length characters or a zero byte). 0 with the bytes in handle,
// which is as long as they are plus one zero byte after them. -1 when there is no
// begin marker (full form), when the stream is damaged or ends early, when it would
// inflate beyond COMPRESSION_MAX_INFLATED, or when memory runs out; the handle is
// then left with an empty zero-terminated text. Damage to a full form and an
// oversized stream are reported on the console; the headless form is often tried on
// text that may not be compressed at all, so its damage is not.
RUV_API long compression_decompressjson(const char *text, long length, ruv_handle handle);
RUV_API long compression_decompressjson_headless(const char *text, long length, ruv_handle handle);

RUV_END_C
