// Bytes and the small data helpers built on them: swapping byte order in place,
// four-character type codes from symbols, binary data stored in dictionaries as text
// (an atom array of length, kind and encoded string), bit ranges of a byte stream,
// the 80-bit extended float of sound-file headers, posting a dictionary as JSON text,
// and symbol objects (a symbol with a flags word and a data word).
#pragma once

#include <stdint.h>

#include "ruv/core.h"

RUV_BEGIN_C

struct _atomarray;

// ---- byte order ------------------------------------------------------------

// Reverse the 4 or 8 bytes at p in place.
RUV_API void byteorder_swap_pointer_32(void *p);
RUV_API void byteorder_swap_pointer_64(void *p);

// True when the host stores multi-byte values least significant byte first.
RUV_API long byteorder_host_is_little(void);

// The four-character code of the symbol's first (up to) four characters, the first in
// the most significant byte, missing ones filled with spaces; 'TEXT' for the empty
// symbol (and for null).
RUV_API uint32_t sym2type(symbol *s);

// ---- binary data in dictionaries -------------------------------------------

// Stores the bytes under key as the three atoms: length, kind, a string object holding
// the text form. 0, or -1 for a bad argument or when the text cannot be made.
RUV_API ruv_err binarydata_appendtodictionary(const void *data, long length, symbol *key, symbol *kind,
                                              dictionary *d);
// The reverse: *data a new zero-filled block of *length bytes (sysmem_freeptr) and
// *kind the kind. Outputs are cleared first; -1 for a malformed array or text (no
// block is handed out then).
RUV_API ruv_err atomarray_decodebinarydata(struct _atomarray *a, char **data, long *length, symbol **kind);
// Builds the decoding table (done on first use; safe from any thread).
RUV_API void atomarray_initdecodingtable(void);

// count bits of the stream from bit start, bit k being bit k % 8 of byte k / 8 and the
// first bit read the least significant of the result. Bits past length bytes read as 0;
// 0 for a count that is not positive. At most 31 bits are read.
RUV_API int getBitRange(const unsigned char *data, long length, int start, int count);
// Writes the low count bits of value from bit start; other bits and bits past length
// bytes are left alone.
RUV_API void setBitRange(unsigned char *data, long length, int start, int count, int value);

// ---- 80-bit extended floats --------------------------------------------------

// value as 10 bytes of IEEE 754 extended precision, most significant byte first.
// Zero gives ten zero bytes; infinities give the largest exponent with an explicit
// leading 1 and a zero fraction; NaN a quiet NaN.
RUV_API void double_to_ieee_80(char *bytes, double value);

// ---- console ---------------------------------------------------------------------

// Posts the dictionary's JSON text as one console message (taken as text, never as a
// format). Nothing for a null dictionary or when no writer can be made.
RUV_API void postdictionary(dictionary *d);

// ---- symbol objects ----------------------------------------------------------------

typedef struct _symobject {
    object ob;
    symbol *sym;    // the empty symbol when made without one
    int64_t flags;  // 0 when new
    void *data;     // null when new
} t_symobject;

RUV_API t_symobject *symobject_new(symbol *s);
// 1 when the object's symbol is s, else 0: a match function for linklist_findfirst.
RUV_API long symobject_linklist_match(void *x, void *s);
// Registers "symobject" in "nobox" (kernel start-up; safe to call again).
RUV_API void symobject_initclass(void);

RUV_END_C

#ifdef __cplusplus
static_assert(offsetof(t_symobject, sym) == 32 && sizeof(t_symobject) == 56, "symobject layout");
#endif
