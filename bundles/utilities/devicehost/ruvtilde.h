// The device-host box ruv~ (alias vrvd~): its record, shared by the box, its device-side
// helper ruvtilde_plugdevice and its holder box ruvtilde_vrvdholder.
#pragma once

#include <stdint.h>

#include "platform/audioengine/plughost.h"
#include "platform/audioengine/ruvaudioapi.h"
#include "ruv/core.h"

struct _lockfreequeue;
struct _snapshotlist;
struct _qelem;
struct outlet;

#define RUVTILDE_API extern "C" __attribute__((visibility("default")))

// The number of the MIDI byte inlet's proxy, apart from the signal inlets' numbers.
constexpr long kRuvtildeMidiInlet = 100000;

// The device header's toolbar: the header patcher, who owns it and hears its objects,
// and the header objects (each a box of the header patcher, or null before it is built).
struct t_plugintoolbar {
    object *patcher;
    object *owner;   // its attributes are shown and its messages sent
    object *target;  // attached to every header object, to hear their notifications
    object *box;
    object *power;
    object *snapshot;
    object *restore;
    object *recall;
    object *title;
    object *background;
    double height;
};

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
    object *windowview;     // the device shown in a window of its own, or null
    object *headerpatcher;  // the header patcher of the latest view, or null
    double headerheight;
    t_plugintoolbar toolbar;
    long patcherviewvis;
    // Header patchers of earlier views, freed once no view shows them.
    object **oldheaders;
    long oldheadercount;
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
    struct _snapshotlist *snapshots;
    object *mcwrapper;  // the multichannel wrapper the box was made in, or null
    char mcisolate;
    object *containing;          // the patcher attached to for its loadbang_end, or null
    struct _lockfreequeue *log;  // lines the audio thread leaves for the main thread
    struct _qelem *logqelem;
};

struct t_plugdevice {
    object ob;
    t_ruvtilde *owner;
    long ready;
};

// Header height and the height of a device view.
constexpr double kRuvtildeHeaderHeight = 26.0;
constexpr double kRuvtildeDeviceHeight = 170.0;

void ruvtilde_plugdevice_initclass(void);
// The device's own width (the device sets it through the helper; 0 computes it).
void ruvtilde_setsize(t_ruvtilde *x, double width);
// Sizes the box to the device as a view shows it.
void ruvtilde_autosize(t_ruvtilde *x, object *device, object *view);
// Puts the device view under the header, for both rectangles of the box.
void ruvtilde_set_holderbox_rect(t_ruvtilde *x);
// The view the canvas shows inside the box (ruvtilde_view.cpp).
object *ruvtilde_buildpatcherview(t_ruvtilde *x, void *arg);
// Tells the views showing the box to free or rebuild the view inside it.
void ruvtilde_notifyview(t_ruvtilde *x, const char *what);
// Frees the header patchers that no view shows any more (all of them with `all`).
void ruvtilde_releaseheaders(t_ruvtilde *x, bool all);
// Frees the plug host and the helper of a box that goes; while a view still shows the
// device (the box's own view holder frees its views only after the box), they wait
// for the low-priority queue.
void ruvtilde_freeshown(object *plughost, object *helper);
// The view messages of the box, its attribute setters and its notifications from the
// header and from the box (ruvtilde_view.cpp).
void ruvtilde_view_addmethods(ruvclass *c);
ruv_err ruvtilde_autosize_set(t_ruvtilde *x, object *attr, long argc, atom *argv);
ruv_err ruvtilde_showheader_set(t_ruvtilde *x, object *attr, long argc, atom *argv);
void ruvtilde_showactive(t_ruvtilde *x);
bool ruvtilde_view_notify(t_ruvtilde *x, symbol *message, void *sender, void *data);

// The header's toolbar (ruvtilde_toolbar.cpp).
void plugintoolbar_init(t_plugintoolbar *t, object *owner, object *target, object *box, double height);
object *plugintoolbar_makepatcher(object *owner, object *box, const char *title);
void plugintoolbar_makeobjects(t_plugintoolbar *t, object *patcher, const char *title);
void plugintoolbar_colormap(object *button, bool highlight);
void plugintoolbar_resizeforrect(t_plugintoolbar *t, symbol *kind, double width);
// Lays the header out for the box's two rectangles, or for a view's rectangle.
void plugintoolbar_layout(t_plugintoolbar *t, object *view);
// Forgets the header objects (their patcher is going).
void plugintoolbar_forget(t_plugintoolbar *t);
// True when the notification was the header's.
bool plugintoolbar_notify(t_plugintoolbar *t, symbol *message, void *sender, void *data);
void ruvtilde_vrvdholder_initclass(void);
// The perform routine, on the audio thread.
RUVTILDE_API void ruvtilde_perform64(t_ruvtilde *x, object *chain, double **ins, long numins, double **outs,
                                     long numouts, long n, long flags, void *userparam);
