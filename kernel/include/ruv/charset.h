// Character sets and text encodings: converters between named character sets, the
// fixed Mac Roman <-> UTF-8 conversions, detection of a text's encoding, UTF-8
// validation, counting and offsets, percent-encoding for URLs, Unicode normalisation
// (form C) of file names, UTF-8 <-> UTF-16, MD5 digests and base 64.
//
// Text in the kernel is UTF-8 throughout. Every buffer these functions make belongs to
// the caller, who frees it with sysmem_freeptr.
#pragma once

#include <stdint.h>

#include "ruv/core.h"

RUV_BEGIN_C

// Encoding names the converter accepts (made by charset_init): "utf-8", "utf-16"
// (big-endian), "utf-16be", "utf-16le", "iso-8859-1", "us-ascii", "macroman",
// "ms-ansi", "shift_jis". "binary" names no encoding: charset_whichencoding answers it
// for data that is not text.
RUV_API extern symbol *ps_charset_utf_8;
RUV_API extern symbol *ps_charset_utf_16;
RUV_API extern symbol *ps_charset_utf_16be;
RUV_API extern symbol *ps_charset_utf_16le;
RUV_API extern symbol *ps_charset_iso_8859_1;
RUV_API extern symbol *ps_charset_us_ascii;
RUV_API extern symbol *ps_charset_macroman;
RUV_API extern symbol *ps_charset_ms_ansi;
RUV_API extern symbol *ps_charset_shift_jis;
RUV_API extern symbol *ps_charset_binary;

// A UTF-16 code unit.
typedef uint16_t unicodeChar;

// Registers the class "charset_converter" (namespace "nobox") and makes the encoding
// symbols. Early start-up; safe to call more than once. Answers 0.
RUV_API long charset_init(void);

// A converter from one encoding to another (the symbols above). Also made by
// object_new(gensym("nobox"), gensym("charset_converter"), source, destination).
// Null with a console error when either is missing or unknown, or the pair cannot be
// converted. Free with object_free.
typedef struct _charset_converter charset_converter;
RUV_API charset_converter *charset_converter_new(symbol *source, symbol *destination);
// The "convert" method: 0 with a new buffer of the converted bytes (no terminator added)
// and their count; -1 for a missing argument, a zero length or a failed conversion
// (posting "charset: error %d converting character encodings"); -4 when memory runs out.
RUV_API ruv_err charset_converter_convert(charset_converter *x, const char *text, long length, char **out,
                                          long *outlength);

// Makes a converter, converts and frees it; a zero byte is appended (and counted in
// *outlength, which may be null) when the result does not end in one.
RUV_API ruv_err charset_convert(symbol *source, const char *text, long length, symbol *destination,
                                char **out, long *outlength);

// Mac Roman <-> UTF-8 through two converters kept for the life of the process. A
// negative length means the text up to and including its terminating zero. The new
// buffer always has a zero byte after the converted bytes (not counted in *outlength,
// which may be null); null when the conversion fails.
RUV_API char *charset_macromantoutf8(const char *text, long length, long *outlength);
RUV_API char *charset_utf8tomacroman(const char *text, long length, long *outlength);
// The symbol itself when its name is valid UTF-8, otherwise its name read as Mac Roman.
RUV_API symbol *charset_macromantoutf8_sym(symbol *s);

// 1 when the bytes are valid UTF-8 (a negative length: up to the terminating zero);
// *ascii (optional) is 1 when no byte above 0x7F was met.
RUV_API long charset_isvalidutf8(const char *text, long length, long *ascii);
// One of the symbols "utf-8", "utf-16be", "utf-16le", "binary", "macroman".
RUV_API symbol *charset_whichencoding(const char *data, long length, long *ascii);

// Characters of a zero-terminated UTF-8 text; *bytes (optional) gets its byte count.
// A stray byte or a sequence the end cuts short counts as one character.
RUV_API long charset_utf8_count(const char *text, long *bytes);
// The text `count` characters after `text` (before it for a negative count), never
// past the terminating zero; *bytes (optional) gets the signed byte distance.
RUV_API const char *charset_utf8_offset(const char *text, long count, long *bytes);

// Percent-encodes the text for a URL into `out`, which must hold three bytes per input
// byte plus one. 0, or -1 for a null argument.
RUV_API long charset_urlencode(const char *text, char *out);

// UTF-16 <-> UTF-8. UnicodeToUTF8: a new zero-terminated UTF-8 text (in normalisation
// form C when it is not plain ASCII) of `count` units (0: up to a zero unit); *length
// gets its byte count. UTF8ToUnicode: a new zero-terminated UTF-16 text, *length its
// unit count; bytes of invalid UTF-8 above 0x7F become "*" (with a console error).
RUV_API char *UnicodeToUTF8(const unicodeChar *units, long count, long *length);
RUV_API unicodeChar *UTF8ToUnicode(const char *text, long *length);
RUV_API unicodeChar *charset_utf8tounicode(const char *text, long *length);
RUV_API char *charset_unicodetoutf8(const unicodeChar *units, long count, long *length);

// Normalisation form C. 1 with a new zero-filled buffer (of *outsize bytes) holding the
// normalised text when any of the first `length` bytes is above 0x7F and the text is
// valid UTF-8; 0 with nothing made otherwise. The _cfstring form reads `count` UTF-16
// units (0: up to a zero unit) and makes a buffer whenever the units are valid.
RUV_API long ruvstring_conform(const char *text, long length, char **out, long *outsize);
RUV_API long ruvstring_conform_cfstring(const unicodeChar *units, long count, char **out, long *outsize);

// MD5 digest of the bytes as 32 lower-case hexadecimal digits in a new text; -1 when
// data or out is null or length is 0.
RUV_API ruv_err md5_hash(const void *data, long length, char **out);
// SHA-256 digest of the bytes (none too: length 0) as 64 lower-case hexadecimal digits
// in a new text; -1 when out is null, or data is null with bytes to read.
RUV_API ruv_err sha256_hash(const void *data, long length, char **out);

// Base 64 (standard alphabet, "=" padding). Encoding: 0 with a new zero-filled block
// holding the text and its terminator, *outlength the text length plus one; with
// linebreaks non-zero the text is broken into lines of 64 characters. Decoding: 0 with
// a new zero-filled block of `length` bytes holding the decoded bytes, *outlength their
// count; -1 for text that is not base 64; -4 when the block cannot be made.
RUV_API ruv_err b64_encode_nonl(const void *data, long length, char **out, long *outlength);
RUV_API ruv_err b64_doencode(const void *data, long length, char **out, long *outlength, long linebreaks);
RUV_API ruv_err b64_unencode_nonl(const char *text, long length, char **out, long *outlength);
RUV_API ruv_err b64_dounencode(const char *text, long length, char **out, long *outlength, long linebreaks);

RUV_END_C
