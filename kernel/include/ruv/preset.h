// What objects call from their "preset" method while a preset box stores a slot: each
// appends one message that the box sends back to the object when the slot is
// recalled. Outside a store they do nothing.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// One message from the format's letters: l an integer (32 bits), f a number (single
// precision), s a symbol, o an object; other letters are skipped.
RUV_API void preset_store(const char *fmt, ...);
// The object, its class name, "set" and the value.
RUV_API void preset_set(object *obj, atom_long value);
// The object, its class name, "int" and the value.
RUV_API void preset_int(object *obj, atom_long value);

RUV_END_C
