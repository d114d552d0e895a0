// The engine's plug host as a hosting box sees it: the host object that loads a device
// document and answers its patcher, the plug interface with its channel counts and MIDI
// output, the audio buffer a client fills and drains one vector at a time, the plug
// runner that processes one vector, and the MIDI event buffers of a remote device.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "platform/audioengine/ruvaudioapi.h"
#include "ruv/core.h"

struct _hashtab;

// One MIDI event as the engine passes it: 24 bytes.
typedef struct _plugmidievent {
    double time;  // milliseconds
    uint8_t zero;
    uint8_t status;
    uint8_t data1;
    uint8_t data2;
    uint8_t pad[4];
    uint8_t reserved[8];
} t_plugmidievent;

static_assert(offsetof(t_plugmidievent, status) == 9 && offsetof(t_plugmidievent, data2) == 11 &&
                  sizeof(t_plugmidievent) == 24,
              "MIDI event record layout");

// Called for each MIDI event the device sends out, with the owner it was installed with.
typedef void (*plug_midiout_fn)(void *owner, const t_plugmidievent *event);

typedef struct _audiobuffer t_audiobuffer;
typedef struct _plugrunner t_plugrunner;
typedef struct _midibuffer t_midibuffer;

// The plug interface of a host: a nobox object with the attribute `plugcontext`.
RUVAUDIO_API object *plughost_getpluginterface(object *host);
// The loaded device patcher, or null.
RUVAUDIO_API object *plughost_getpatcher(object *host);
// A new view of the device patcher, or null without one: with a holder class (the
// empty symbol for none, as a box shows the device inside itself) or, when it is null,
// a view for a window of its own. The caller frees it.
RUVAUDIO_API object *plughost_getpatcherview(object *host, symbol *holder, void *arg);
// Loads the device document hidden, stores each entry of `table` (when given) in the
// device patcher's extension store and reads its channel counts. 0, or -1 when the
// document did not load (the host is then without a device).
RUVAUDIO_API long plughost_loadpatcher(object *host, const char *name, short path, long type,
                                       struct _hashtab *table);
// There is no remote process here: -1.
RUVAUDIO_API long plughost_loadpatcher_remote(object *host, const char *name, short path, long type);
// Sizes the audio buffer for vectors of up to `vectorsize` frames; the rest is noted.
RUVAUDIO_API long plughost_clientstart(object *host, long vectorsize, long latency, long dspstate,
                                       double samplerate);
RUVAUDIO_API void plughost_clientstopdsp(object *host);

// Device audio inputs and outputs: the highest channel numbers of its plugin~ and
// plugout~ boxes, else 2 and 2.
RUVAUDIO_API long pluginterface_getnuminputs(object *iface);
RUVAUDIO_API long pluginterface_getnumoutputs(object *iface);
RUVAUDIO_API t_audiobuffer *pluginterface_getaudiobuffer(object *iface);
RUVAUDIO_API t_plugrunner *pluginterface_getplugrunner(object *iface);
RUVAUDIO_API void pluginterface_setmidioutput(object *iface, plug_midiout_fn fn, void *owner);
// The rings a remote device would read and write (nothing reads or fills them here,
// as no remote device loads).
RUVAUDIO_API t_midibuffer *pluginterface_getmidiinbuffer(object *iface);
RUVAUDIO_API t_midibuffer *pluginterface_getmidioutbuffer(object *iface);

// The client's side of the audio buffer (audio thread). A pointer is null for a channel
// the device does not have or before the buffer was sized.
RUVAUDIO_API double *audiobuffer_clientgetwriteptr(t_audiobuffer *b, long channel);
RUVAUDIO_API double *audiobuffer_clientgetreadptr(t_audiobuffer *b, long channel);
RUVAUDIO_API void audiobuffer_clientadvancewrite(t_audiobuffer *b);
RUVAUDIO_API void audiobuffer_clientadvanceread(t_audiobuffer *b);
RUVAUDIO_API long audiobuffer_clientvectorsize(t_audiobuffer *b);
RUVAUDIO_API double audiobuffer_clientgetschedtime(t_audiobuffer *b);
RUVAUDIO_API void audiobuffer_clientsetschedtime(t_audiobuffer *b, double ms);

// Processes one vector of n frames: channel i in goes to channel i out, outputs beyond
// the inputs are silent.
RUVAUDIO_API void plugrunner_run(t_plugrunner *r, long n);
// Hands one event to the device; the stand-in sends it straight back out through the
// installed MIDI output function.
RUVAUDIO_API void plugrunner_sendmidieventnow(t_plugrunner *r, const t_plugmidievent *event);

// Single-producer, single-consumer rings of events: 0, or -1 when full.
RUVAUDIO_API long midibuffer_write(t_midibuffer *b, const t_plugmidievent *event);
// The oldest event, or null when empty.
RUVAUDIO_API const t_plugmidievent *midibuffer_peek(t_midibuffer *b);
RUVAUDIO_API void midibuffer_advance(t_midibuffer *b);

// Registers "plughost" and "pluginterface" in "nobox" and the stand-in device boxes
// plugin~ and plugout~ in "box" (within the engine only).
void plughost_initclass(void);
