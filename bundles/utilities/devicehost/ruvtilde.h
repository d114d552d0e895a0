// The device-host box ruv~ (alias vrvd~): its record, shared by the box, its device-side
// helper ruvtilde_plugdevice and its holder box ruvtilde_vrvdholder.
#pragma once

#include <stdint.h>

#include "platform/audioengine/plughost.h"
#include "platform/audioengine/ruvaudioapi.h"
#include "ruv/core.h"

struct _lockfreequeue;
struct _qelem;
struct outlet;

#define RUVTILDE_API extern "C" __attribute__((visibility("default")))

// The number of the MIDI byte inlet's proxy, apart from the signal inlets' numbers.
constexpr long kRuvtildeMidiInlet = 100000;

struct t_ruvtilde {
    t_dspobj head;
    object *plughost;
    symbol *patchername;
    symbol *fallbackname;
    short path;
    long filetype;
    struct outlet *midiout;
    struct outlet *infoout;
    long remote;
    long latency;
    long autosize;
    double devicewidth;
    long midicount;
    uint8_t midibytes[3];
    int32_t suspension;    // changed atomically; while nonzero perform passes signals through
    int32_t performcount;  // changed atomically
    object *helper;
    void *watcher;
    char createdasvrvd;
    char indrop;
    symbol *creationname;
    char showheader;
    char active;
    object *box;
    long inputs;
    long outputs;
    char constructed;
    char multichannel;
    long outletsmade;
    long signalinlets;
    long inletnum;   // proxy number location
    void **proxies;  // signal inlet proxies 1..n-1 (index 0 is unused)
    long proxyroom;
    void *midiproxy;
    object *containing;          // the patcher attached to for its loadbang_end, or null
    struct _lockfreequeue *log;  // lines the audio thread leaves for the main thread
    struct _qelem *logqelem;
};

struct t_plugdevice {
    object ob;
    t_ruvtilde *owner;
    long ready;
};

void ruvtilde_plugdevice_initclass(void);
void ruvtilde_vrvdholder_initclass(void);
// The perform routine, on the audio thread.
RUVTILDE_API void ruvtilde_perform64(t_ruvtilde *x, object *chain, double **ins, long numins, double **outs,
                                     long numouts, long n, long flags, void *userparam);
