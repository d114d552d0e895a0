// MIDI sequences: the records the event list of class "jmidifile" ("nobox") fills and
// reads (one event in milliseconds with its bytes; one byte of an incoming stream),
// the registration of that class, of the sequencer "seq" and of the score follower
// "follow", and the sequencer's routines that the score follower shares.
#pragma once

#include <stdint.h>

#include "ruv/core.h"

RUV_BEGIN_C

// One event of the list, filled by "getevent". `data` points into the list (status
// byte first) and stays valid until the list changes.
typedef struct _midifile_event {
    double time;  // milliseconds
    int64_t size;
    unsigned char *data;
} _midifile_event;

// One byte of a MIDI stream, read by "addbyte".
typedef struct _midifile_byte {
    double time;  // milliseconds
    unsigned char byte;
} _midifile_byte;

// Registers "jmidifile" in "nobox" (with the patcher classes).
RUV_API void jmidifile_initclass(void);
// Registers "seq" and "follow" in "box" (with the built-in classes).
RUV_API void midiseq_initclass(void);
RUV_API void follow_initclass(void);

RUV_END_C

#ifdef __cplusplus
#include <stddef.h>
static_assert(sizeof(_midifile_event) == 24 && offsetof(_midifile_event, data) == 16, "MIDI event layout");
static_assert(sizeof(_midifile_byte) == 16 && offsetof(_midifile_byte, byte) == 8, "MIDI byte layout");
#endif
