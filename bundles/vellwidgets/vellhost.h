// Helpers for code that runs inside a device document of the host application or
// inside a device-host box: the two tests that tell them apart, and the conversion of
// texts and atoms between the kernel's message text and the host's text form (double
// quotes as "&quot;", commas and semicolons without backslashes). Every text these
// answer is a new block of the kernel's allocator, freed with sysmem_freeptr.
#pragma once

#include "bundles/vellwidgets/vellutils.h"
#include "ruv/atom.h"
#include "ruv/dictionary.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

// 1 when the object's patcher answers "isinvell" with a nonzero value, else 0.
VELL_API long is_host_vell(object *x);
// 1 when the object's patcher answers "isinruvtilde" with a nonzero value, else 0.
VELL_API long is_host_ruvtilde(object *x);

// A copy without the backslashes in front of ";" and ","; the argument is freed.
VELL_API char *vell_api_restring_tovell(char *text);
// A copy in the kernel's form: "," and ";" escaped, "&quot;" as an escaped quote.
VELL_API char *vell_api_restring_fromvell(const char *text);
// 0 and a copy with every double quote written as "&quot;"; -1 and null without one.
VELL_API long vell_api_enquote_string(const char *text, char **out);
// A copy of the atoms in which symbols holding double quotes are enquoted.
VELL_API void vell_api_enquote_atoms(long argc, atom *argv, long *outc, atom **outv);
// The text without its surrounding double quotes and backslash escapes.
VELL_API char *vell_api_unquote(const char *text);
// A quoted JSON object read into a dictionary registered under *name (a unique name,
// written back, when it is empty); 0, or -1 on failure.
VELL_API long vell_api_dictionary_fromstring(const char *text, dictionary **out, symbol **name);
// The first token (quoted, or up to a space) copied into `token`, which has room for
// strlen(text) + 1 bytes; answers the text after it and its white space, or null
// when the token has no end.
VELL_API char *vell_api_firsttoken(const char *text, char *token);
