// What the texture files share: the symbols they compare with, made once (binding
// runs every frame), and small helpers over the texture record.
#pragma once

#include <stdint.h>

#include <algorithm>

#include "ruv/atom.h"
#include "ruv/symbol.h"
#include "tzl_glprocs.h"
#include "tzl_gltextures.h"

struct tzl_gl_texture_syms {
    symbol *empty = gensym("");
    symbol *auto_ = gensym("auto");
    symbol *char_ = gensym("char");
    symbol *long_ = gensym("long");
    symbol *half = gensym("half");
    symbol *float_ = gensym("float");
    symbol *float16 = gensym("float16");
    symbol *float32 = gensym("float32");
    symbol *float64 = gensym("float64");
    symbol *alpha = gensym("alpha");
    symbol *depth = gensym("depth");
    symbol *intensity = gensym("intensity");
    symbol *luminance = gensym("luminance");
    symbol *lumalpha = gensym("lumalpha");
    symbol *rgb = gensym("rgb");
    symbol *argb = gensym("argb");
    symbol *uyvy = gensym("uyvy");
    symbol *none = gensym("none");
    symbol *checker = gensym("checker");
    symbol *white = gensym("white");
    symbol *color = gensym("color");
    symbol *objectspace = gensym("objectspace");
    symbol *eyespace = gensym("eyespace");
    symbol *environment = gensym("environment");
    symbol *projected = gensym("projected");
    symbol *tzl_matrix = gensym("tzl_matrix");
    symbol *tzl_gl_texture = gensym("tzl_gl_texture");
    symbol *getinfo = gensym("getinfo");
    symbol *setinfo = gensym("setinfo");
    symbol *getdata = gensym("getdata");
    symbol *frommatrix = gensym("frommatrix");
    symbol *lock = gensym("lock");
    symbol *dim = gensym("dim");
    symbol *type = gensym("type");
    symbol *automatic = gensym("automatic");
    symbol *layer = gensym("layer");
    symbol *drawto = gensym("drawto");
    symbol *erase_color = gensym("erase_color");
    symbol *get_owner = gensym("get_owner");
};

inline const tzl_gl_texture_syms &tzl_gl_texture_sym()
{
    static const tzl_gl_texture_syms syms;
    return syms;
}

inline bool tzl_gl_texture_sym_nonempty(const symbol *s)
{
    return s && s->name && *s->name;
}

inline const tzl_gl_texture_syms &S()
{
    return tzl_gl_texture_sym();
}

inline object *asObject(tzl_gl_texture *x)
{
    return reinterpret_cast<object *>(x);
}

inline tzl_gl_proctable *gl()
{
    return _tzl_gl_get_proctable();
}

// The matrix an atom names: the object itself or the one registered under the symbol;
// null for anything but a matrix.
inline void *tzl_gl_matrix_from_atom(const atom *a)
{
    void *m = nullptr;
    if (atom_gettype(a) == atomtype_obj)
        m = atom_getobj(a);
    else if (atom_gettype(a) == atomtype_sym)
        m = tzl_object_findregistered(atom_getsym(a));
    return m && tzl_object_is(m) && tzl_object_classname(m) == S().tzl_matrix ? m : nullptr;
}

// The texture unit the binding arguments name when it can be selected with the support
// record (a shader reaches its image units, fixed drawing its texture units), else -1:
// the active unit.
inline long tzl_gl_texture_unit_of(const tzl_gl_support *support, long shader_bound, long argc,
                                   const atom *argv)
{
    if (!support || !support->valid || !support->multitexture || argc < 1 || !argv) return -1;
    const long unit = atom_getlong(argv);
    if (unit < 0) return -1;
    const long limit = shader_bound ? support->texture_image_units : support->texture_units;
    return unit < limit ? unit : -1;
}

// Whether the texture holds a filled support record.
inline bool supportValid(const tzl_gl_texture *x)
{
    return x->support && x->support->valid;
}

// The least power of two at or above v; sizes beyond GL's range stay as they are.
inline long nextPowerOfTwo(long v)
{
    if (v > INT32_MAX) return v;
    long p = 1;
    while (p < v) p <<= 1;
    return p;
}

// A frame-buffer capture of four 8-bit planes that reads as a, r, g, b cells read
// straight into a matrix of its shape (char, 4 planes, 2-D, cells of 4 bytes), its rows
// top first: the capture is read as r, g, b, a bytes, which the driver copies without
// converting, in bands of rows (tzl_gl_readback_band_rows), each into the matrix rows it
// belongs in; there its rows change places top for bottom as each cell is turned one
// byte on, in place, while the band is still in the cache. The pack state is the
// caller's again afterwards. False, with nothing read, for any other capture or matrix
// (the general read through a matrix of its own serves those).
bool tzl_gl_readback_read_argb(tzl_gl_readback *rb, const tzl_gl_texture *texture, char *data,
                               const t_tzl_matrix_info &info);

// The rows of a band of that read, for rows of so many bytes: as many as fit in 256 KB,
// at least one.
long tzl_gl_readback_band_rows(long rowBytes);

// The turn of two rows of r, g, b, a cells into a, r, g, b, each into the other's place
// (the same row for both turns it in place), so many cells at a time: 16, 8, 4 or 1;
// 0 for the widest this processor runs. Null for a width it cannot run.
typedef void (*tzl_gl_rows_turn)(char *top, char *bottom, long cells);
tzl_gl_rows_turn tzl_gl_readback_rows_turn(long cells);

// The plane map that turns four-plane cells read with this GL format into a, r, g, b:
// the order of a read's cells is the format's, whatever the texture's cell type.
inline void argbPlanemapFor(uint32_t format, long *planemap)
{
    const bool bgra = format == GL_BGRA;
    planemap[0] = 3;
    planemap[1] = bgra ? 2 : 0;
    planemap[2] = 1;
    planemap[3] = bgra ? 0 : 2;
}

// The rows of a matrix turned over in place (GL's row 0 is the image's bottom).
inline void flipRows(char *data, const t_tzl_matrix_info &info)
{
    const long rows = info.dimcount > 1 ? info.dim[1] : 1, stride = info.dimstride[1];
    const long bytes = info.dim[0] * info.dimstride[0];
    for (long top = 0, bottom = rows - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(data + top * stride, data + top * stride + bytes, data + bottom * stride);
}
