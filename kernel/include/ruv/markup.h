// Markup text: the element definitions that a markup box adds to the markup language,
// and the helpers other code calls to make text safe to embed in markup and to read
// the markup's colour strings.
#pragma once

#include "ruv/core.h"
#include "ruv/jgraphics_types.h"

RUV_BEGIN_C

// An element the caller defines: its content becomes a link target through format
// (one "%s"), or is shown in the element's style.
typedef struct _element {
    symbol *name;
    symbol *format;
    long link;
    long bold;
    long underline;
    long italic;
    jrgba color;
    char hascolor;  // any colour component non-zero
} t_element;

// A new definition, freed with sysmem_freeptr.
RUV_API t_element *element_new(symbol *name, symbol *format, long link, long bold, long italic,
                               long underline, jrgba *color);

// A new copy of text (freed with sysmem_freeptr) in which "&", "<" and ">" became
// character references; quotes are left alone.
RUV_API void markup_escapedtext_util(const char *text, char **out);

// "#rrggbb" or "rrggbb" to an opaque colour; any other length gives opaque black.
RUV_API void layout_hexcolorstring2jrgba(const char *text, jrgba *out);

// Every run of whitespace becomes one space, in place; with stripleading, whitespace at
// the start is dropped instead.
RUV_API void layout_fix_whitespace(char *text, long stripleading);

RUV_END_C
