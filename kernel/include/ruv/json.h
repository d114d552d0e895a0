// JSON documents: the reader (class "jsonreader") that turns JSON text into a
// dictionary or an atom array in one pass and reports errors with line, character
// and an excerpt; the writer (class "jsonwriter") that writes dictionaries in the
// system's fixed layout; and reading and writing JSON files by path id.
//
// Both classes live in "nobox" and are also reached with object_new and object_method
// ("parse", "parse_len", "errorstring"; "writedictionary", "writeatomarray",
// "writeatom", "getoutput", "detachoutput").
#pragma once

#include "ruv/core.h"
#include "ruv/sysmem.h"

RUV_BEGIN_C

typedef struct _jsonreader jsonreader;
typedef struct _jsonwriter jsonwriter;
struct _atomarray;

// Size of the buffer jsonreader_errorstring writes (longer texts are cut).
#define JSONREADER_ERRORSTRING_SIZE 1024

// Deepest nesting of objects and arrays the reader accepts; deeper text fails with
// "nesting deeper than 2048 levels".
#define JSONREADER_MAXDEPTH 2048

// Largest file dictionary_read reads (1 GiB); larger ones are refused.
#define JSON_FILE_MAXSIZE ((long)1 << 30)

// ---- reader ----------------------------------------------------------------

RUV_API jsonreader *jsonreader_new(void);
// -1 for a null argument; otherwise jsonreader_parse_len over the whole text.
RUV_API long jsonreader_parse(jsonreader *r, const char *text, atom *result);
// Parses length bytes (a zero byte ends the text earlier). 0 with *result an object
// atom holding the top-level dictionary or atom array (the caller owns it); -1 on any
// error, including text that ends before the document does: nothing is handed out and
// jsonreader_errorstring tells what and where.
RUV_API long jsonreader_parse_len(jsonreader *r, const char *text, long length, atom *result);
// The error of the last parse ("error: none" after success) into buffer, which holds
// JSONREADER_ERRORSTRING_SIZE bytes; text is the text that was parsed. 0.
RUV_API long jsonreader_errorstring(jsonreader *r, const char *text, char *buffer);

// When text starts with '{': the address just past the matching '}' (braces inside
// double-quoted runs are ignored); otherwise, or when the text ends first, null.
RUV_API const char *json_skipobject(const char *text);
RUV_API const char *json_skipsection(const char *text, char open, char close);

// ---- writer ----------------------------------------------------------------

RUV_API jsonwriter *jsonwriter_new(void);
// Append JSON text: 0 (writeatom: -1 for atoms JSON has no form for, written as
// strings or null).
RUV_API long jsonwriter_writedictionary(jsonwriter *w, dictionary *d);
RUV_API long jsonwriter_writeatomarray(jsonwriter *w, struct _atomarray *a);
RUV_API long jsonwriter_writeatom(jsonwriter *w, const atom *a);
// Appends raw text.
RUV_API long jsonwriter_write(jsonwriter *w, const char *text);
// The output handle (zero-terminated, sized to the text + 1); the writer still frees it
// unless it was detached. 0.
RUV_API long jsonwriter_getoutput(jsonwriter *w, ruv_handle *out);
// Non-zero: freeing the writer leaves the output handle to the caller.
RUV_API long jsonwriter_detachoutput(jsonwriter *w, long flag);
// Bytes of text written so far.
RUV_API long jsonwriter_getlength(jsonwriter *w);

// ---- files -----------------------------------------------------------------

// Reads the JSON file of the folder: 0 and *d the dictionary (the caller owns it), the
// error of opening the file, or -1 (bad argument, no reader, a file too large, a parse
// error: the error goes to the console and the system log). *d is null on failure.
RUV_API long dictionary_read(const char *filename, short path, dictionary **d);
// Writes the dictionary as a JSON file of type 'JSON' (line feeds): into "<name>.tmp"
// beside it, which then replaces the file, so a failed write leaves the old file whole.
// 0, or the error of creating, writing or replacing the file ("error %ld writing %s").
RUV_API long dictionary_write(dictionary *d, const char *filename, short path);

// Class start-up (early start-up, after the character sets).
RUV_API void jsonreader_initclass(void);
RUV_API void jsonwriter_initclass(void);

RUV_END_C
