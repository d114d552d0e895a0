// The scripted drawing object (class "mgraphics", namespace "nobox"): the drawing API
// as messages, drawing into a surface of its own or into the context an owning box
// hands it while painting, optionally in relative coordinates; and the small wrapper
// classes that let patterns, paths and SVG drawings travel in atoms
// ("mgraphics_pattern", "mgraphics_path", "mgraphics_svg"). Main thread.
#pragma once

#include "ruv/core.h"
#include "ruv/jgraphics.h"
#include "ruv/jsvg.h"

RUV_BEGIN_C

typedef struct _mgraphics {
    object ob;
    void *obex;
    long autosketch;
    long autopaint;
    long autofill;
    long relative_coords;
    t_jgraphics *g;       // attribute "jgraphics"
    t_jsurface *surface;  // own surface, or null
    object *owner;        // or null
    long size[2];         // attribute "size": width, height
    object *view;         // attribute "view"
} t_mgraphics;

typedef struct _mgraphics_pattern {
    object ob;
    void *obex;
    t_jpattern *pattern;  // one counted reference, or null
} t_mgraphics_pattern;

typedef struct _mgraphics_path {
    object ob;
    void *obex;
    t_jpath *path;  // owned, or null
} t_mgraphics_path;

typedef struct _mgraphics_svg {
    object ob;
    void *obex;
    t_jsvg *svg;  // owned, or null
    long loaded;
    t_jsvg_remap *remap;  // owned, or null
} t_mgraphics_svg;

// Registers the four classes (once).
RUV_API void mgraphics_initclass(void);
// Numbers make an own surface of width × height (each at least 1, 64 when absent);
// an object as the first atom is the owner, and nothing is made.
RUV_API void *mgraphics_new(symbol *s, long argc, atom *argv);
RUV_API void mgraphics_free(t_mgraphics *x);
// The dispatcher of the forwarded drawing messages.
RUV_API void mgraphics_call_jgraphics_method(t_mgraphics *x, symbol *s, long argc, atom *argv);
// Reads up to `count` numbers into out (kept where atoms are missing); numbers the
// drawing core cannot take (not finite, huge or tiny) become 0.
RUV_API void mgraphics_doubles_from_atoms(long argc, const atom *argv, long count, double *out);
// The surface an image argument names, with *owned set when the caller must release
// it; null for none.
RUV_API t_jsurface *mgraphics_image_surface_from_args(long argc, atom *argv, long *owned);
RUV_API void *mgraphics_svg_new(symbol *s, long argc, atom *argv);
RUV_API void mgraphics_svg_render(t_mgraphics *x, symbol *s, long argc, atom *argv);

RUV_END_C
