// Vector drawings read from SVG text: reading from files, strings and bundle
// resources, their size, drawing them (as they are, or fitted into a rectangle), the
// process-wide cache of icon drawings, and recoloured copies. Main thread, except that
// files may be read and drawings destroyed from any thread.
#pragma once

#include "ruv/core.h"
#include "ruv/jgraphics.h"
#include "ruv/symbol.h"

RUV_BEGIN_C

typedef struct _jsvg t_jsvg;
typedef struct _jsvg_remap t_jsvg_remap;

// Flag of jgraphics_draw_jsvg: fit the document's view box and clip to it.
#define JGRAPHICS_SVG_CONTENTAREA 2

// Null when the file cannot be read or is not XML; text over 16 MB or nested deeper
// than 256 elements is refused with a console line. XML that is not SVG gives a
// drawing with nothing in it.
RUV_API t_jsvg *jsvg_create_from_file(const char *filename, short path);
RUV_API t_jsvg *jsvg_create_from_xmlstring(const char *xml);
// The bundle's resource "<name>.svg".
RUV_API t_jsvg *jsvg_create_from_resource(const char *bundle, const char *resname);
// The right and bottom edges of the drawing's bounds, in whole units; 0 × 0 for null.
RUV_API void jsvg_get_size(t_jsvg *svg, double *width, double *height);
RUV_API void jsvg_destroy(t_jsvg *svg);
// At the drawing's own coordinates under the user matrix and the device transform.
RUV_API void jsvg_render(t_jsvg *svg, t_jgraphics *g);
// Fitted into the rectangle (aspect kept, centred) under the device transform only.
RUV_API void jgraphics_draw_jsvg(t_jgraphics *g, t_jsvg *svg, const rect *r, long flags, double opacity);

// The cache keeps one drawing per file found: the name is looked up along the search
// path on every call, and the drawing of the file found is returned (the cache's own;
// never destroyed by the caller). Null when no file is found or it cannot be read.
RUV_API t_jsvg *jsvg_load_cached(symbol *name, t_jsvg **out);
// The toolkit drawable (a juce::Drawable *) of the cached drawing; *out is left alone
// when nothing is found.
RUV_API void jsvg_load_drawable(symbol *name, void **out);
// Every cached drawing of files with that name is destroyed.
RUV_API void jsvg_uncache_drawable(symbol *name);

RUV_API t_jsvg_remap *jsvg_remap_create(t_jsvg *svg);
RUV_API void jsvg_remap_addcolor(t_jsvg_remap *r, const jrgba *src, const jrgba *dst);
RUV_API void jsvg_remap_addsinglecolor(t_jsvg_remap *r, const jrgba *color);
// A new drawing, the recoloured copy; the caller destroys it.
RUV_API void jsvg_remap_perform(t_jsvg_remap *r, t_jsvg **out);
RUV_API void jsvg_remap_destroy(t_jsvg_remap *r);

RUV_END_C
