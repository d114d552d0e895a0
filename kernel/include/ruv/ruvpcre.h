// Regular expressions: an object holding one compiled pattern (UTF-8, with its
// just-in-time form) that finds every match in a text and substitutes them.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

typedef struct _ruvpcre t_ruvpcre;

// Registers "ruvpcre" in "nobox" (made with object_new(nobox, "ruvpcre", pattern,
// substitution), both UTF-8 texts or null).
RUV_API void ruvpcre_init(void);
RUV_API t_ruvpcre *ruvpcre_new(const char *pattern, const char *substitution);
// 0 when the pattern compiled (it replaces the old one), else the old one stays.
RUV_API long ruvpcre_set(t_ruvpcre *x, const char *pattern);
RUV_API void ruvpcre_set_substitution_string(t_ruvpcre *x, const char *text);
// 0 with *matches (a new atom array that owns its elements: each match's text as an
// atom, followed by an atom array of its groups when the pattern has groups) and,
// with a substitution text, *result (a new string of the substituted text); -1 when
// nothing matched; another negative code for other failures.
RUV_API long ruvpcre_execute(t_ruvpcre *x, const char *text, struct _atomarray **matches,
                             struct _string **result);
// The first match alone, as execute reads it: *atoms (sysmem_freeptr) holds the
// match's text followed by one atom per group of the pattern (the empty symbol for a
// group that took no part); 0, or -1 when nothing matched (an empty match at the end
// of the text counts as none).
RUV_API long ruvpcre_execute_first(t_ruvpcre *x, const char *text, long *count, atom **atoms);

RUV_END_C
