// Pictures the widgets show in place of their texts: bitmap or SVG files found by name
// along the search path, drawn stretched (bitmaps) or fitted (SVGs, optionally in one
// colour), reported to a collection being built, and found again when they moved.
// Main thread.
#pragma once

#include "ruv/jgraphics.h"
#include "ruv/jsvg.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

// One loaded picture: `is_svg` tells which of the two pointers is meant. A slot owns
// what it holds; an empty slot holds neither.
struct vellpicture {
    char is_svg;
    t_jsurface *surface;
    t_jsvg *svg;
};

// Releases what the slot holds and empties it.
void vellpicture_destroy(vellpicture *p);

// Empties the slot, then finds `name` along the search path (any file type) and reads
// it: as an SVG when the name contains ".svg", else as a bitmap. The folder's id goes
// to *path. A name that cannot be found (or is longer than a look-up takes) posts
// "can't find <name>" on the object's behalf; a file that cannot be read leaves the
// slot empty without a word. Nothing for a null or empty name.
void vellpicture_load(object *x, vellpicture *p, short *path, const char *name);

// Whether the slot holds a picture.
bool vellpicture_loaded(const vellpicture *p);

// Draws the slot's SVG fitted into `target` (by its own view box with `viewbox`), in
// the one colour `remap` when it is given (every plain colour that is not fully
// transparent). Nothing when the slot holds no SVG.
void vellpicture_paint_svg(t_jgraphics *g, const vellpicture *p, const rect *target, bool viewbox,
                           const jrgba *remap);

// Draws the whole of the slot's bitmap stretched into `target`. Nothing when the slot
// holds no bitmap.
void vellpicture_paint_surface(t_jgraphics *g, const vellpicture *p, const rect *target);

// Reports a loaded picture to the collection `usage` ("addfile"), by its name and the
// folder it was found in. Nothing for an empty slot or a null or empty name.
void vellpicture_fileusage(void *usage, const vellpicture *p, const char *name, short path);

// Whether the name now resolves to another folder than `path` (or to another name).
bool vellpicture_moved(const char *name, short path);

// The rectangle shrunk by `d` on every side.
rect vellpicture_inset(const rect &r, double d);
