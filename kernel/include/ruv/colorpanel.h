// The colour panel: one hidden object between the desktop's colour panel window and
// whoever wants a colour from it. Clients attach through a colour proxy, which hands
// changes to its owner's callback bracketed by the state of the mouse button; without
// a client a chosen colour goes to the selection of the front patcher window. Also the
// table of 56 swatches the colour selector shows, kept in "swatches.ruvswatches" in
// the preferences folder. Main thread only.
#pragma once

#include "ruv/core.h"
#include "ruv/jgraphics_types.h"

RUV_BEGIN_C

typedef struct _colorproxy t_colorproxy;

// What a proxy's callback is told: a change transaction begins (with the colour),
// goes on (with the colour), ends, or the panel was taken away from the proxy.
enum {
    COLORPROXY_BEGIN = 1,
    COLORPROXY_CHANGE = 2,
    COLORPROXY_END = 3,
    COLORPROXY_DETACHED = 4
};

typedef void (*colorproxy_callback)(void *owner, long kind, const jrgba *color);

#define SWATCHES_COUNT 56

// Registers "colorpanel", "colorproxy" and the "colorselector" box, and makes the
// one panel.
RUV_API void colorpanel_initclass(void);
// The panel, or null before set-up.
RUV_API object *colorpanel_instance(void);

RUV_API t_colorproxy *colorproxy_new(colorproxy_callback callback, void *owner);
// Attaches the proxy and shows the colour (show 1 also raises the panel); a null
// colour releases it. Does nothing while dialogs are suppressed for testing.
RUV_API void colorproxy_enable(t_colorproxy *proxy, const jrgba *color, long show);
// Shows the colour in the panel when the proxy is the one attached.
RUV_API void colorproxy_setcolor(t_colorproxy *proxy, const jrgba *color);
RUV_API long colorproxy_getstate(t_colorproxy *proxy);

RUV_API void colorpanel_enable(object *client, const jrgba *color, long show);
// The attached client, or null.
RUV_API object *colorpanel_getclient(void);
RUV_API void colorpanel_startmousetracktimer(object *panel);
// The canvas tells the panel its selection changed; the panel asks it for the
// selection's colour through the query the canvas installed.
RUV_API void colorpanel_notify_selection_changed(void *canvas);
typedef long (*colorpanel_selectioncolor_fn)(void *canvas, jrgba *color);
RUV_API void colorpanel_setselectioncolorquery(colorpanel_selectioncolor_fn fn);

// The swatch table: 0 success, -1 failure.
RUV_API void swatches_init(void);
RUV_API long swatches_read(const char *filename, short path);
RUV_API long swatches_write(const char *filename, short path);
RUV_API void swatches_shutdown(void);
RUV_API void swatches_getcolor(long index, jrgba *color);
RUV_API void swatches_setcolor(long index, const jrgba *color);
RUV_API long swatches_isdirty(void);
RUV_API void swatches_setdirty(long dirty);
// Puts the table back as it is when the application starts (the default colours, not
// yet read, clean).
RUV_API void swatches_reset(void);

RUV_API void colorselector_setcolor(object *box, double red, double green, double blue, double alpha);

RUV_END_C
