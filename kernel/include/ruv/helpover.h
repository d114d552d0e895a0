// The help overlay: a speech bubble under a box of a code-generator patcher that names
// the box's operator as a link to its documentation and shows the operator's
// description as plain text. Made by name ("helpover", namespace "nobox") with the
// owner view, the class namespace, the box, the operator's name and its description;
// when the operator has a help patcher of its own, that patcher opens instead.
// Defined by the projects layer.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

struct _dictionary;

// Registers "helpover" and its bubble box "helpoverui" (idempotent).
RUV_API void helpover_initclass(void);
// The text of the description's nodes, without its tags, into the buffer (at least
// the text's length plus one): 0, or -1 for a text that is not well-formed once
// wrapped in one element, when the buffer is left alone.
RUV_API long helpover_strip_tags(const char *text, char *out);
// The name under which an operator's help patcher is saved: the operator symbols
// spelled out ("!=" is "noteq"), any other name itself.
RUV_API symbol *map_objectname_to_filename(symbol *name);
// The first symbol of the class information's "module" array, or the empty symbol.
RUV_API symbol *yaz_class_info_get_domain(struct _dictionary *info);

RUV_END_C
