// The legacy font table: the font numbers of old documents to font names and back,
// the import font scale, and the re-encoding of texts that old documents decoded as
// Mac Roman although their font used another script.
#pragma once

#include "ruv/core.h"
#include "ruv/sysmem.h"

RUV_BEGIN_C

// Fills the table (main start-up); later calls do nothing.
RUV_API void fontinfo_init(void);
// Adds or replaces a record under the number and under the lower-cased name (at most
// 1,023 bytes; longer names are refused with a console error). `owner` is not read.
RUV_API void fontinfo_add(void *owner, short number, const char *name);
// The name of the number; "Arial" when the table has none.
RUV_API symbol *fontinfo_getname(short number);
// The number recorded for the name, ignoring ASCII case; -1 when none (also before
// fontinfo_init).
RUV_API short fontinfo_getnumber(const char *name);
// size times the import font scale (1.0 unless set).
RUV_API double fontinfo_getsize(double size);
RUV_API void fontinfo_setimportscale(double scale);
RUV_API double fontinfo_getimportscale(void);

// Legacy text-encoding numbers fontinfo_convert understands (others give
// FONTINFO_UNSUPPORTED_ENCODING).
enum {
    FONTINFO_ENC_MACROMAN = 0,
    FONTINFO_ENC_MACJAPANESE = 1,     // read as Shift_JIS
    FONTINFO_ENC_MACCHINESETRAD = 2,  // read as Big5
    FONTINFO_ENC_MACKOREAN = 3,       // read as EUC-KR
    FONTINFO_ENC_MACCYRILLIC = 7,
    FONTINFO_ENC_MACTHAI = 21,         // read as TIS-620
    FONTINFO_ENC_MACCHINESESIMP = 25,  // read as EUC-CN
    FONTINFO_ENC_MACCENTRALEUR = 29,
    FONTINFO_ENC_MACICELANDIC = 37,
    FONTINFO_ENC_MACUKRAINIAN = 152,
    FONTINFO_ENC_ISOLATIN1 = 0x201,
    FONTINFO_ENC_WINDOWSLATIN1 = 0x500,
    FONTINFO_ENC_UTF8 = 0x08000100
};
// Statuses of fontinfo_convert besides 0.
enum {
    FONTINFO_USED_FALLBACKS = -8783,       // done, with fallback characters for bytes it could not map
    FONTINFO_UNSUPPORTED_ENCODING = -8738  // no converter for the encoding
};

// Converts `length` bytes in the legacy encoding to a new zero-terminated UTF-8 text
// (sysmem_freeptr), bytes it cannot map becoming U+FFFD. The status: 0, or
// FONTINFO_USED_FALLBACKS (both give a text); any other status posts the object
// error "error %ld converting text" and gives no text.
RUV_API long fontinfo_convert(object *x, const char *text, long length, long encoding, char **out);
// Converts the UTF-8 text back to Mac Roman, then reads those bytes in `encoding`.
// -1 when the first step fails, else fontinfo_convert's status.
RUV_API long fontinfo_reconvert(object *x, const char *utf8, long length, long encoding, char **out);
// fontinfo_reconvert over the zero-terminated text of a handle, put back into the
// handle when it succeeded. The status.
RUV_API long fontinfo_reconverthandle(object *x, ruv_handle handle, long encoding);
// The switch for examining the encodings of legacy fonts (on by default).
RUV_API long fontinfo_prefcheckencoding(void);

// Retired, kept for bundles: each answers 0.
RUV_API long fontinfo_getencoding(void);
RUV_API long fontinfo_makefile(void);
RUV_API long fontinfo_makecode(void);

RUV_END_C
