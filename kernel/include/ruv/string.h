// String objects: a growable text buffer, the form of string values in
// dictionaries and of text passed as one object. Class "string" in "nobox".
#pragma once

#include "ruv/core.h"
#include "ruv/sysmem.h"

RUV_BEGIN_C

typedef struct _string {
    object ob;
    char *text;     // zero-terminated text in a sysmem_newptr block, or null
    long capacity;  // size of that block in bytes
} string;

// A string holding a copy of text (capacity its length + 1); with a null text the
// string has no buffer until one is set.
RUV_API string *string_new(const char *text);
void string_free(string *x);  // class free function; use object_free

// The text (owned by the string); null for a string without a buffer.
RUV_API const char *string_getptr(string *x);
// Grows the buffer to size bytes when it is smaller.
RUV_API ruv_err string_reserve(string *x, long size);
// Appends text; the capacity grows by the text's length plus 512 when it would be reached.
RUV_API ruv_err string_append(string *x, const char *text);
// Removes the last n characters (all when n >= length); answers length - n.
RUV_API long string_chop(string *x, long n);

ruv_err string_clear(string *x);
ruv_err string_replace(string *x, const char *text);
ruv_err string_substitute(string *x, const char *find, const char *replace, long ignore_case);
// Frees the buffer and adopts a sysmem_newptr block holding a zero-terminated text.
ruv_err string_setptr(string *x, char *block);
// The buffer becomes a copy of text (capacity length + 1).
ruv_err string_setvaluetext(string *x, const char *text);
// A copy of the text: into buffer (at most size - 1 characters and a zero) when
// size and buffer are given, else into a new block whose size is stored in *size.
ruv_err string_getvaluetext(string *x, long *size, char **buffer);
string *string_clone(string *x);
long string_length(string *x);

// A new handle holding a copy of the text (-1 when it cannot be made), and back: the
// buffer becomes a block of length bytes holding the data, cut to fit and terminated.
ruv_err string_serializeblob(string *x, ruv_handle *out);
ruv_err string_deserializeblob(string *x, long length, const char *data);

// When a holds a string object: a becomes the symbol of its text and the string
// object is freed; answers 1 then, else 0 (a unchanged).
long string_toatom(atom *a);

// Class start-up, from obex_init: makes and registers "string" in "nobox".
void string_initclass(void);
struct ruvclass *string_getclass(void);

RUV_END_C
