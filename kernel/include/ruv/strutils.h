// Small C-string helpers exported to every bundle: bounded copies and prints that
// always terminate, length-prefixed strings of old file formats, ASCII case changes,
// quoting of texts with white space, LIKE-pattern escaping, version comparison,
// four-character codes as text, substitution; and the retired entry points kept for
// bundles.
#pragma once

#include <stdarg.h>

#include "ruv/core.h"
#include "ruv/post.h"

RUV_BEGIN_C

// Copies at most size - 1 bytes and always terminates. dst, or null (nothing written)
// when src or dst is null or size is 0.
RUV_API char *strncpy_zero(char *dst, const char *src, long size);
// Appends as much of src as fits in a result of at most size - 1 bytes. dst, or null
// (nothing written) when size <= 0 or dst already fills it.
RUV_API char *strncat_zero(char *dst, const char *src, long size);
// Formatted print, always terminated (also when cut). The formatting result; 0 and
// nothing written for size 0.
RUV_API int snprintf_zero(char *buffer, size_t size, const char *format, ...) RUV_PRINTF(3, 4);
RUV_API int vsnprintf_zero(char *buffer, size_t size, const char *format, va_list args);

// A copy of the text in a new pointer block (sysmem_newptr); freestring frees it.
RUV_API char *newstr(const char *text);
RUV_API void freestring(char *text);

// Length-prefixed strings (first byte the length). ptoccpy: into a zero-terminated text
// (dst holds 256 bytes). ctopcpy: from a zero-terminated text, at most 255 characters,
// no terminator. pstrcpy: with its length byte, source first.
RUV_API void ptoccpy(char *dst, const unsigned char *src);
RUV_API void ctopcpy(unsigned char *dst, const char *src);
RUV_API void pstrcpy(const unsigned char *src, unsigned char *dst);

// ASCII letters only; other characters unchanged.
RUV_API char char_tolower(char c);
RUV_API char char_toupper(char c);
RUV_API void lower_string(char *text);
RUV_API void upper_string(char *text);

// While the text begins with "[", drops its first and last character, in place.
RUV_API void debracket(char *text);
// The four characters of a code, most significant first, in one static buffer shared
// by all calls.
RUV_API const char *OSTypeString(uint32_t code);
// Removes the trailing "0"s of a decimal fraction in place ("1.500000" -> "1.5",
// "100.000000" -> "100."); texts without a decimal point, or with an exponent, are
// left alone.
RUV_API void truncate_zeros(char *text);

// Size of quotestring's static buffer: a quote, at most 2,045 characters, a quote, a zero.
#define QUOTESTRING_BUFSIZE 2048
// The text itself when empty, already quoted or free of ASCII white space within its
// first 2,045 characters; otherwise a static buffer holding it in double quotes (cut to
// 2,045 characters). Given its own buffer back it answers it unchanged.
RUV_API char *quotestring(char *text);
// Copies src to dst, in double quotes when it holds white space. With `escaped`
// non-zero a text with white space gets the three characters quote, backslash, quote
// in front and backslash, quote, quote behind, and a text without white space gets
// plain quotes. dst must hold strlen(src) + 7 bytes.
RUV_API void quotestring_copy(const char *src, char *dst, long escaped);

// A new block (sysmem_newptr) in which every "_" and "%" is put between square
// brackets, so that a LIKE pattern matches them literally. This is for patterns only:
// SQL statements take outside text through bound parameters, never through this.
RUV_API char *sqlstring_escape(const char *text);

// 1 when version a is older than b, -1 when newer, 0 when equal or when either does
// not parse as a semantic version.
RUV_API long versioncmp(const char *a, const char *b);

// A new block (sysmem_newptrclear) holding text with every occurrence of find
// replaced by replace (case ignored, letter by letter, when ignore_case is non-zero).
// Null for a null text; an empty or null find gives a copy.
RUV_API char *stringutils_substitute(const char *text, const char *find, const char *replace,
                                     long ignore_case);

// Formats at most 199 characters and writes them to the system log.
RUV_API void debug_printf(const char *format, ...) RUV_PRINTF(1, 2);

// Retired entry points kept for bundles.
RUV_API long rescopy(void);
RUV_API void notify_free(void);
RUV_API void inspector_open(void);

RUV_END_C
