// What the slab's files share: its words and the geometry's release.
#pragma once

#include "tzl_glslab.h"

namespace slab_internal {

struct Names {
    symbol *classname, *empty, *quad, *grid, *edges, *tri, *argb, *uyvy, *auto_, *color, *texture, *capture,
        *automatic, *recalc, *dim, *type, *flip, *defaultimage, *black, *capture_depthbits, *rectangle,
        *colormode, *drawto, *name, *file, *param, *bind, *unbind, *getinfo, *tzl_matrix, *texture_class,
        *getvaluetext, *build_reset;
};
Names &names();

// The most quads a grid may have.
constexpr long kMaxGridQuads = 1L << 22;

}  // namespace slab_internal

extern "C" long tzl_gl_slab_release_geometry(t_tzl_gl_slab *x);
