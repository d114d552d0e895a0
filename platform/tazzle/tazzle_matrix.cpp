// The matrix class "tzl_matrix": an N-dimensional array of cells of one to 32 planes
// of char, long (32-bit), float32 or float64, made from an info record; it answers
// "getinfo", "setinfo", "getdata", "lock", "register", "dim", "exprfill" (in its own
// file) and "frommatrix", which copies another matrix scaled to this one's size (or
// between ranges), with a plane map and conversion between types (char 255 is float 1).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/tazzle/tazzle_internal.h"
#include "ruv/atom.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace {

using tazzle_internal::as_method;

// Keeps an info record and one block of cells in step. Creation, "setinfo" and "dim" all pass
// through normalise, which works out strides and size, and matrix_setinfo, which replaces the
// block when size, type or plane count changes. "frommatrix" clips both ranges, tries
// copy_one_to_one, and otherwise walks the destination cells, mapping each back into the source
// and converting its value. init_matrix_class must run before matrix_new, which allocates from the
// class pointer stored there.
struct Matrix {
    object ob;
    t_tzl_matrix_info info;
    // Owned by the matrix; null when a dimension of size 0 leaves no cells.
    char *data;
    long bytes;
    long locked;
};

t_tzl_class *g_matrix_class = nullptr;

enum class Cell { Char, Long, Float32, Float64, Unknown };

Cell cell_of(symbol *type)
{
    if (type == gensym("char")) return Cell::Char;
    if (type == gensym("long")) return Cell::Long;
    if (type == gensym("float32")) return Cell::Float32;
    if (type == gensym("float64")) return Cell::Float64;
    return Cell::Unknown;
}

long cell_bytes(Cell c)
{
    switch (c) {
        case Cell::Char:
            return 1;
        case Cell::Long:
            return 4;
        case Cell::Float32:
            return 4;
        default:
            return 8;
    }
}

// The info made sound: strides packed from the cell up; false (console error) for what
// makes no matrix. *bytes gets the data size.
bool normalise(t_tzl_matrix_info *info, long *bytes)
{
    const Cell c = cell_of(info->type);
    if (c == Cell::Unknown) {
        error("tzl_matrix: unknown type %s", info->type ? info->type->name : "(none)");
        return false;
    }
    if (info->dimcount < 1 || info->dimcount > TZL_MATRIX_MAX_DIMCOUNT) {
        error("tzl_matrix: bad dimension count %ld", info->dimcount);
        return false;
    }
    if (info->planecount < 1 || info->planecount > TZL_MATRIX_MAX_PLANECOUNT) {
        error("tzl_matrix: bad plane count %ld", info->planecount);
        return false;
    }
    // Beyond 2^40 bytes no machine here holds the data; it also keeps the products small.
    constexpr long kMaxBytes = 1L << 40;
    // Each stride is the bytes of everything inside that axis. Four char planes at 320 by 240 give
    // strides 4 and 1280 and a size of 307200.
    long stride = info->planecount * cell_bytes(c);
    for (long i = 0; i < info->dimcount; ++i) {
        if (info->dim[i] < 0) {
            error("tzl_matrix: negative size %ld in dimension %ld", info->dim[i], i);
            return false;
        }
        info->dimstride[i] = stride;
        // Tested by division before the product is made, so the multiplication cannot overflow. A
        // size of 0 is let through without dividing by it; it makes the later strides and the
        // total 0.
        if (info->dim[i] > 0 && stride > kMaxBytes / info->dim[i]) {
            error("tzl_matrix: too large");
            return false;
        }
        stride *= info->dim[i];
    }
    // Unused axes get size 1 and stride 0, so a stale size from the caller cannot count.
    for (long i = info->dimcount; i < TZL_MATRIX_MAX_DIMCOUNT; ++i) {
        info->dim[i] = 1;
        info->dimstride[i] = 0;
    }
    info->size = stride;
    *bytes = stride;
    return true;
}

// Works on a copy, so a refused record leaves the matrix as it was. Strides and size given by the
// caller are replaced by computed ones.
ruv_err matrix_setinfo(Matrix *x, const t_tzl_matrix_info *given)
{
    if (!given) return TZL_ERR_INVALID_PTR;
    t_tzl_matrix_info info = *given;
    long bytes = 0;
    if (!normalise(&info, &bytes)) return TZL_ERR_GENERIC;
    // An equal byte count, type and plane count keep the block: going from 320 by 240 to 240 by
    // 320 leaves the bytes in place under new strides. Otherwise the new block starts zeroed and
    // old cells are not carried over. A new object comes through here too, so its data and bytes
    // must start as zero.
    if (bytes != x->bytes || info.type != x->info.type || info.planecount != x->info.planecount) {
        char *data = bytes > 0 ? static_cast<char *>(sysmem_newptrclear(bytes)) : nullptr;
        // The old block is freed only after the new one exists, so running out of memory loses
        // nothing.
        if (bytes > 0 && !data) return TZL_ERR_OUT_OF_MEM;
        if (x->data) sysmem_freeptr(x->data);
        x->data = data;
        x->bytes = bytes;
    }
    x->info = info;
    return 0;
}

void *matrix_new(const t_tzl_matrix_info *info)
{
    if (!info) {
        error("tzl_matrix: no info");
        return nullptr;
    }
    t_tzl_matrix_info checked = *info;
    long bytes = 0;
    // Checked before anything is allocated, so a bad record creates no object. matrix_setinfo
    // normalises the result once more, which changes nothing.
    if (!normalise(&checked, &bytes)) return nullptr;
    auto *x = static_cast<Matrix *>(tzl_object_alloc(g_matrix_class));
    if (!x) return nullptr;
    if (matrix_setinfo(x, &checked) != 0) {
        tzl_object_free(x);
        return nullptr;
    }
    return x;
}

void matrix_free(Matrix *x)
{
    if (x->data) sysmem_freeptr(x->data);
    x->data = nullptr;
}

void *matrix_getinfo(Matrix *x, t_tzl_matrix_info *out)
{
    if (!out) return reinterpret_cast<void *>(TZL_ERR_INVALID_PTR);
    *out = x->info;
    return nullptr;
}

void *matrix_setinfo_method(Matrix *x, const t_tzl_matrix_info *info)
{
    return reinterpret_cast<void *>(matrix_setinfo(x, info));
}

// Gives the same pointer through out and as the result. It is stale once matrix_setinfo replaces
// the block.
void *matrix_getdata(Matrix *x, char **out)
{
    if (out) *out = x->data;
    return x->data;
}

void *matrix_lock(Matrix *x, long state)
{
    // The earlier state goes back to the caller, who can restore it after nested use.
    const long before = x->locked;
    x->locked = state;
    return reinterpret_cast<void *>(before);
}

void *matrix_register(Matrix *x, symbol *name)
{
    return tzl_object_register(x, name);
}

// The number of arguments becomes the number of dimensions, with type and planes kept. Sizes that
// normalise refuses leave the matrix unchanged.
void *matrix_dim(Matrix *x, symbol *, long argc, atom *argv)
{
    if (argc < 1 || argc > TZL_MATRIX_MAX_DIMCOUNT) return nullptr;
    t_tzl_matrix_info info = x->info;
    info.dimcount = argc;
    for (long i = 0; i < argc; ++i) info.dim[i] = atom_getlong(argv + i);
    matrix_setinfo(x, &info);
    return nullptr;
}

// The raw stored value, without scaling; char is read unsigned, as 0 to 255.
double read_cell(const char *p, Cell c)
{
    switch (c) {
        case Cell::Char:
            return *reinterpret_cast<const unsigned char *>(p);
        case Cell::Long:
            return *reinterpret_cast<const int32_t *>(p);
        case Cell::Float32:
            return *reinterpret_cast<const float *>(p);
        default:
            return *reinterpret_cast<const double *>(p);
    }
}

// Integer cells are limited before the cast, since converting a double out of range is undefined.
// The fraction is cut (127.9 becomes 127), so a caller that wants rounding must do it first.
void write_cell(char *p, Cell c, double v)
{
    switch (c) {
        case Cell::Char:
            *reinterpret_cast<unsigned char *>(p) = static_cast<unsigned char>(std::clamp(v, 0.0, 255.0));
            break;
        case Cell::Long:
            *reinterpret_cast<int32_t *>(p) =
                static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
            break;
        case Cell::Float32:
            *reinterpret_cast<float *>(p) = static_cast<float>(v);
            break;
        default:
            *reinterpret_cast<double *>(p) = v;
            break;
    }
}

bool is_float(Cell c)
{
    return c == Cell::Float32 || c == Cell::Float64;
}

// A source coordinate inside [lo, hi): at the edge with clamping, else wrapped.
long fit(long v, long lo, long hi, bool clamp)
{
    const long n = hi - lo;
    if (n <= 0) return lo;
    if (clamp) return std::clamp(v, lo, hi - 1);
    // % keeps the sign of its left side, hence the added n: -1 in the range 0 to 4 gives (-1 + 4)
    // % 4, the last cell, 3. Clamping would give 0.
    return lo + (((v - lo) % n) + n) % n;
}

// Ranges of the same extent between matrices of the same cell type: each cell is its
// source cell, so the cells are copied as bytes (whole rows when the planes keep their
// order), without the scaled walk below. False when the copy is not one to one.
bool copy_one_to_one(Matrix *x, const Matrix *src, const t_tzl_matrix_conv_info *conv, const long *ss,
                     const long *se, const long *ds, const long *de)
{
    const t_tzl_matrix_info &si = src->info, &di = x->info;
    if (si.type != di.type || si.dimcount != di.dimcount || di.dimcount < 1) return false;
    const long dims = di.dimcount;
    // Extents must match on each axis, but the starts may differ, so this also covers moving a
    // block to another position.
    for (long d = 0; d < dims; ++d)
        if (se[d] - ss[d] != de[d] - ds[d]) return false;
    const long cellsize = cell_bytes(cell_of(si.type));
    const long planes = di.planecount;
    // Planes keep their order only if the counts agree and the map sends each plane to itself.
    bool samePlanes = planes == si.planecount;
    for (long p = 0; p < planes && samePlanes; ++p) samePlanes = conv->planemap[p] == p;
    const long width = de[0] - ds[0];
    // Cells must also be packed without gaps in both matrices before a row can go as one memcpy.
    const bool rows =
        samePlanes && si.dimstride[0] == planes * cellsize && di.dimstride[0] == planes * cellsize;
    // Offsets from the range starts, shared by both matrices. Entry 0 stays unused, as the body
    // copies the whole first axis at once.
    long at[TZL_MATRIX_MAX_DIMCOUNT] = {};
    for (;;) {
        const char *from = src->data + ss[0] * si.dimstride[0];
        char *to = x->data + ds[0] * di.dimstride[0];
        for (long d = 1; d < dims; ++d) {
            from += (ss[d] + at[d]) * si.dimstride[d];
            to += (ds[d] + at[d]) * di.dimstride[d];
        }
        if (rows) {
            std::memcpy(to, from, size_t(width * planes * cellsize));
        } else {
            for (long i = 0; i < width; ++i, from += si.dimstride[0], to += di.dimstride[0])
                for (long p = 0; p < planes; ++p) {
                    // The map is indexed by destination plane and names a source plane; one
                    // outside the source clears the plane. A map of 0, 0, 0, -1 copies plane 0
                    // three times and zeroes the fourth.
                    const long sp = conv->planemap[p];
                    if (sp < 0 || sp >= si.planecount)
                        std::memset(to + p * cellsize, 0, size_t(cellsize));
                    else
                        std::memcpy(to + p * cellsize, from + sp * cellsize, size_t(cellsize));
                }
        }
        long d = 1;
        for (; d < dims; ++d) {
            if (++at[d] < de[d] - ds[d]) break;
            at[d] = 0;
        }
        // With a single dimension the loop above does not run, so the copy ends after one row.
        if (d >= dims) return true;
    }
}

void *matrix_frommatrix(Matrix *x, void *source, const t_tzl_matrix_conv_info *conv)
{
    // The class is checked before the cast, as any pointer can be sent as the source.
    if (!tzl_object_is(source) || tzl_object_classname(source) != gensym("tzl_matrix"))
        return reinterpret_cast<void *>(TZL_ERR_INVALID_PTR);
    auto *src = static_cast<Matrix *>(source);
    if (!x->data || !src->data) return nullptr;
    t_tzl_matrix_conv_info plain;
    if (!conv) {
        tzl_matrix_conv_info_default(&plain);
        conv = &plain;
    }
    const t_tzl_matrix_info &si = src->info, &di = x->info;
    const Cell sc = cell_of(si.type), dc = cell_of(di.type);
    const bool clamp = conv->flags & TZL_COPY_CLAMP, interp = conv->flags & TZL_COPY_INTERP;
    // Ranges per dimension, end exclusive, within each matrix.
    long ss[TZL_MATRIX_MAX_DIMCOUNT], se[TZL_MATRIX_MAX_DIMCOUNT], ds[TZL_MATRIX_MAX_DIMCOUNT],
        de[TZL_MATRIX_MAX_DIMCOUNT];
    for (long d = 0; d < TZL_MATRIX_MAX_DIMCOUNT; ++d) {
        // An axis that a matrix lacks counts as size 1, so matrices of different dimension counts
        // can be copied.
        const long sdim = d < si.dimcount ? si.dim[d] : 1, ddim = d < di.dimcount ? di.dim[d] : 1;
        ss[d] = 0, se[d] = sdim, ds[d] = 0, de[d] = ddim;
        if (conv->flags & TZL_COPY_SRCDIM) {
            // The start is limited first and then bounds the end, so a range can be empty but not
            // reversed: 5 to 3 in a size of 10 becomes 5 to 5.
            ss[d] = std::clamp(conv->srcdimstart[d], 0L, sdim);
            se[d] = std::clamp(conv->srcdimend[d], ss[d], sdim);
        }
        if (conv->flags & TZL_COPY_DSTDIM) {
            ds[d] = std::clamp(conv->dstdimstart[d], 0L, ddim);
            de[d] = std::clamp(conv->dstdimend[d], ds[d], ddim);
        }
        // Also keeps the ratio below from dividing by 0.
        if (d < di.dimcount && (de[d] <= ds[d] || se[d] <= ss[d])) return nullptr;  // nothing to copy
    }
    // Interpolation can be skipped here: at equal extents each centre falls exactly on a source
    // cell, leaving no fraction to blend.
    if (copy_one_to_one(x, src, conv, ss, se, ds, de)) return nullptr;
    // Char is 0..255 where float is 0..1.
    double scale = 1;
    if (sc == Cell::Char && is_float(dc)) scale = 1.0 / 255.0;
    if (is_float(sc) && dc == Cell::Char) scale = 255.0;
    const long planes = di.planecount;
    const long cellsize = cell_bytes(sc);

    // Reads one unscaled source value for a destination plane. coord needs an entry inside the
    // source for each of its dimensions.
    auto source_value = [&](const long *coord, long plane) {
        const long sp = conv->planemap[plane];
        if (sp < 0 || sp >= si.planecount) return 0.0;
        const char *p = src->data + sp * cellsize;
        for (long d = 0; d < si.dimcount; ++d) p += coord[d] * si.dimstride[d];
        return read_cell(p, sc);
    };

    long at[TZL_MATRIX_MAX_DIMCOUNT];
    for (long d = 0; d < di.dimcount; ++d) at[d] = ds[d];
    const long dims = di.dimcount;
    for (;;) {
        char *cell = x->data;
        for (long d = 0; d < dims; ++d) cell += at[d] * di.dimstride[d];
        // Where the centre of this cell falls in the source range.
        double pos[TZL_MATRIX_MAX_DIMCOUNT];
        long near[TZL_MATRIX_MAX_DIMCOUNT] = {};
        for (long d = 0; d < si.dimcount; ++d) {
            if (d < dims) {
                // The halves line up cell centres rather than edges. Shrinking 4 cells to 2 has
                // ratio 2, so the cells fall at 0.5 and 2.5 and the nearest ones are 1 and 3.
                const double ratio = double(se[d] - ss[d]) / double(de[d] - ds[d]);
                pos[d] = ss[d] + (at[d] - ds[d] + 0.5) * ratio - 0.5;
            } else {
                // A source axis beyond the destination's stays at the start of its range, so one
                // slice of it is copied.
                pos[d] = ss[d];
            }
            near[d] = fit((long)std::floor(pos[d] + 0.5), ss[d], se[d], clamp);
        }
        for (long plane = 0; plane < planes; ++plane) {
            double v;
            if (interp && si.dimcount >= 1) {
                // Linear along the first two dimensions, nearest along the others.
                const long lin = std::min(si.dimcount, 2L);
                long lo[2], hi[2];
                double frac[2];
                for (long d = 0; d < lin; ++d) {
                    const double f = std::floor(pos[d]);
                    frac[d] = pos[d] - f;
                    // Both neighbours stay inside the range, so the edge cell is repeated there
                    // whatever the clamp flag says. Growing 2 cells to 4 puts cell 1 at 0.25,
                    // three quarters of source cell 0 and one quarter of cell 1.
                    lo[d] = std::clamp((long)f, ss[d], se[d] - 1);
                    hi[d] = std::clamp((long)f + 1, ss[d], se[d] - 1);
                    if (pos[d] < ss[d]) frac[d] = 0;
                }
                long c[TZL_MATRIX_MAX_DIMCOUNT];
                std::copy(near, near + TZL_MATRIX_MAX_DIMCOUNT, c);
                v = 0;
                const long corners = 1L << lin;
                // Bit d of k picks the lower or upper neighbour along axis d, giving two corners
                // for one axis and four for two. The weights add up to 1.
                for (long k = 0; k < corners; ++k) {
                    double w = 1;
                    for (long d = 0; d < lin; ++d) {
                        const bool upper = k >> d & 1;
                        c[d] = upper ? hi[d] : lo[d];
                        w *= upper ? frac[d] : 1 - frac[d];
                    }
                    if (w != 0) v += w * source_value(c, plane);
                }
            } else {
                v = source_value(near, plane);
            }
            v *= scale;
            // Rounding comes after scaling, and only when interpolating: float 0.5 to char is
            // 127.5, stored as 128 with interpolation and as 127 without.
            if (dc == Cell::Char || dc == Cell::Long) v = interp ? std::round(v) : v;
            write_cell(cell + plane * cell_bytes(dc), dc, v);
        }
        // A finished axis returns to the start of its range, not to 0, so cells outside the
        // destination range stay untouched.
        long d = 0;
        while (d < dims && ++at[d] >= de[d]) {
            at[d] = ds[d];
            ++d;
        }
        if (d == dims) break;
    }
    return nullptr;
}

}  // namespace

namespace tazzle_internal {

void init_matrix_class()
{
    t_tzl_class *c =
        tzl_class_new("tzl_matrix", as_method(matrix_new), as_method(matrix_free), sizeof(Matrix), 0);
    tzl_class_addmethod(c, as_method(matrix_getinfo), "getinfo", (long)TZL_METHOD_PRIVATE);
    tzl_class_addmethod(c, as_method(matrix_setinfo_method), "setinfo", (long)TZL_METHOD_PRIVATE);
    tzl_class_addmethod(c, as_method(matrix_getdata), "getdata", (long)TZL_METHOD_PRIVATE);
    tzl_class_addmethod(c, as_method(matrix_lock), "lock", (long)TZL_METHOD_PRIVATE);
    tzl_class_addmethod(c, as_method(matrix_register), "register", (long)TZL_METHOD_PRIVATE);
    tzl_class_addmethod(c, as_method(matrix_frommatrix), "frommatrix", (long)TZL_METHOD_PRIVATE);
    // The flag has to match the signature: "dim" takes a symbol, a count and atoms, while the
    // private methods take their C arguments directly.
    tzl_class_addmethod(c, as_method(matrix_dim), "dim", (long)TZL_METHOD_ATOMS);
    tzl_class_addmethod(c, as_method(matrix_from_image_surface), "from_image_surface",
                        (long)TZL_METHOD_PRIVATE);
    add_exprfill(c);
    tzl_class_register(c);
    g_matrix_class = c;
}

}  // namespace tazzle_internal

extern "C" {

// One cell of four char planes. The strides are left for normalise to fill in when a matrix is
// made.
void tzl_matrix_info_default(t_tzl_matrix_info *info)
{
    if (!info) return;
    *info = t_tzl_matrix_info{};
    info->size = 0;
    info->type = gensym("char");
    info->dimcount = 2;
    info->dim[0] = info->dim[1] = 1;
    info->planecount = 4;
}

void tzl_matrix_conv_info_default(t_tzl_matrix_conv_info *conv)
{
    if (!conv) return;
    *conv = t_tzl_matrix_conv_info{};
    // The map must be set to identity: all zeros would feed source plane 0 to each destination
    // plane.
    for (long i = 0; i < TZL_MATRIX_MAX_PLANECOUNT; ++i) conv->planemap[i] = i;
}

}  // extern "C"
