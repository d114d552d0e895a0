// The audio engine's interface as its drivers see it: the driver header `_adobj` that
// every audio driver object begins with, the header of signal boxes, the option and
// channel records the engine hands to `defoption` and `defchan`, and the engine's
// state and memory calls.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "ruv/core.h"
#include "ruv/jbox.h"
#include "ruv/jgraphics.h"

#define RUVAUDIO_API extern "C" __attribute__((visibility("default")))

struct _adobj;
typedef void (*adobj_process_fn)(struct _adobj *driver, long n);

typedef struct _adobj {
    object ob;
    int64_t numinputs;
    int64_t numoutputs;
    double **inbufs;
    double **outbufs;
    int32_t *inused;
    int32_t *outused;
    int64_t bufsize;
    int64_t vs;
    double sr;
    adobj_process_fn process;
    int64_t dummy;
} _adobj;

static_assert(offsetof(_adobj, numinputs) == 32 && offsetof(_adobj, numoutputs) == 40 &&
                  offsetof(_adobj, inbufs) == 48 && offsetof(_adobj, outbufs) == 56 &&
                  offsetof(_adobj, inused) == 64 && offsetof(_adobj, outused) == 72 &&
                  offsetof(_adobj, bufsize) == 80 && offsetof(_adobj, vs) == 88 &&
                  offsetof(_adobj, sr) == 96 && offsetof(_adobj, process) == 104 &&
                  offsetof(_adobj, dummy) == 112 && sizeof(_adobj) == 120,
              "audio driver header layout");

// The header every signal box object begins with: its box, then what the engine keeps
// of the box's signal inlets. The class's own fields follow it.
typedef struct _dspbox {
    jbox box;
    int64_t signalinlets;
    void **proxies;
    int64_t disabled;  // non-zero: left out of the signal chain
    int16_t count;
    int16_t options;  // the box's signal option flags
} t_dspbox;

// The header of a signal object in an ordinary object box: the object, then the same
// signal fields as a signal box's. The class's own fields follow it.
typedef struct _dspobj {
    object ob;
    int64_t signalinlets;
    void **proxies;
    int64_t disabled;
    int16_t count;
    int16_t options;
} t_dspobj;

// A perform routine: once per vector with the object, the chain, the input and output
// vectors with their counts, the frame count, the flags and the user data.
typedef void (*dsp_perform64)(object *x, object *chain, double **ins, long numins, double **outs,
                              long numouts, long frames, long flags, void *userparam);

// What `defoption` fills: the engine provides the choice array.
typedef struct _optiondefblk {
    symbol *label;
    symbol *message;
    symbol *third;
    int64_t worda;
    int64_t wordb;
    symbol **choices;
    int64_t choicecount;
} _optiondefblk;

// What `defchan` fills.
typedef struct _chandefblk {
    symbol *name;
    int64_t isinput;
    int64_t number;
    int64_t wordc;
    int64_t wordd;
} _chandefblk;

// Non-zero while signal processing is on.
RUVAUDIO_API long sys_getdspstate(void);
// The running state of one object of the signal chain.
RUVAUDIO_API long sys_getdspobjdspstate(object *x);
// The current sample rate.
RUVAUDIO_API float sys_getsr(void);
// 1 just before a driver calls the process function, 0 right after.
RUVAUDIO_API void sys_setprocessflag(long on);
RUVAUDIO_API char *t_getbytes(long size);
// Released with the size it was allocated with.
RUVAUDIO_API void t_freebytes(void *p, long size);
RUVAUDIO_API void set_zero64(double *samples, long n);
// Adds a perform routine to a chain. The stand-in runs no chain of its own: it hands the
// routine to the chain object's "add64" method (object, routine, flags, user data) when
// the chain has one.
RUVAUDIO_API void dsp_add64(object *chain, object *x, dsp_perform64 fn, long flags, void *userparam);

// Makes the visualiser list and binds it to "__visualizers_list__", and the functions
// below to "visualizers_activate", "visualizers_paintchannels" and
// "visualizers_getname": each only where nothing is bound yet, so that a client's own
// stay. The engine does it when it opens (within the engine only).
void visualizers_bind(void);
// Unbinds the three names where they still hold the engine's functions.
void visualizers_unbind(void);
// Binds as above, then loads the scope, history and meter bundles into the engine's
// list (in that order, which is the order the signal bubble steps through them), once,
// and only while the list bound to the name is the engine's.
RUVAUDIO_API void visualizers_load(void);

// The functions bound to the three names, by the visualiser's index in the list; each
// loads the visualisers at its first call.
RUVAUDIO_API void visualizers_activate(void *, long index, long first, long count);
RUVAUDIO_API void visualizers_paintchannels(t_jgraphics *g, long first, long count, const jrgba *signal,
                                            const jrgba *text, long width, long height, long lineheight,
                                            long index);
RUVAUDIO_API void visualizers_getname(void *, long index, char *text, long size);

// Registers the sample buffer box class "buffer~" (within the engine only).
void buffer_initclass(void);
// Adds a line "selector atoms..." to the log of what the engine was told (within the
// engine only).
void ruvaudio_note(symbol *selector, long argc, atom *argv);

// The start-up and shutdown the application calls when it opens and closes the engine.
RUVAUDIO_API void ruvaudio_init(void);
RUVAUDIO_API void ruvaudio_shutdown(void);
