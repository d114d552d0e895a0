// The matrix resampler "tzl_scanwrap": "matrix_calc" (input, output) gives the output
// its `dim`, `planecount` and `type` and fills it from the input; with `mode` 3 each
// output cell takes the input cell at its coordinates wrapped around the input's
// dimensions (nearest neighbour, no blending), for any plane count and cell type. Output
// planes beyond the input's stay zero; dimensions the input lacks read its index 0.
#include <algorithm>
#include <cstring>

#include "platform/tazzle/tazzle_internal.h"
#include "ruv/atom.h"
#include "ruv/post.h"
#include "ruv/symbol.h"

namespace {

struct Scanwrap {
    object ob;
    long mode;
    long planecount;
    symbol *type;
    long dimcount;
    long dim[TZL_MATRIX_MAX_DIMCOUNT];
};

t_tzl_class *g_class = nullptr;

constexpr long kWrapMode = 3;

ruv_err dim_get(Scanwrap *x, void *, long *ac, atom **av)
{
    if (!ac || !av) return TZL_ERR_INVALID_PTR;
    const long n = std::max(x->dimcount, 1L);
    if (!*av) *av = static_cast<atom *>(tzl_getbytes(n * (long)sizeof(atom)));
    if (!*av) return TZL_ERR_OUT_OF_MEM;
    const long count = *ac > 0 ? std::min(*ac, x->dimcount) : x->dimcount;
    for (long i = 0; i < count; ++i) atom_setlong(*av + i, x->dim[i]);
    *ac = count;
    return 0;
}

ruv_err dim_set(Scanwrap *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av) return 0;
    x->dimcount = std::min(ac, (long)TZL_MATRIX_MAX_DIMCOUNT);
    for (long i = 0; i < x->dimcount; ++i) x->dim[i] = std::max(atom_getlong(av + i), 0L);
    return 0;
}

bool is_matrix(void *m)
{
    return m && tzl_object_is(m) && tzl_object_classname(m) == gensym("tzl_matrix");
}

// The output cell at its coordinates takes the input cell at the same coordinates
// modulo the input's dimensions; the walk goes from the last dimension down.
void wrap_copy(const t_tzl_matrix_info &in, const char *src, const t_tzl_matrix_info &out, char *dst,
               long cell_bytes)
{
    long coords[TZL_MATRIX_MAX_DIMCOUNT] = {};
    long total = 1;
    for (long k = 0; k < out.dimcount; ++k) total *= out.dim[k];
    for (long n = 0; n < total; ++n) {
        long from = 0, to = 0;
        for (long k = 0; k < out.dimcount; ++k) {
            to += coords[k] * out.dimstride[k];
            if (k < in.dimcount && in.dim[k] > 0) from += (coords[k] % in.dim[k]) * in.dimstride[k];
        }
        memcpy(dst + to, src + from, (size_t)cell_bytes);
        for (long k = 0; k < out.dimcount && ++coords[k] == out.dim[k]; ++k) coords[k] = 0;
    }
}

void *matrix_calc(Scanwrap *x, void *input, void *output)
{
    if (!is_matrix(input) || !is_matrix(output)) return reinterpret_cast<void *>(TZL_ERR_INVALID_PTR);
    if (x->mode != kWrapMode) {
        error("tzl_scanwrap: mode %ld is not available", x->mode);
        return reinterpret_cast<void *>(TZL_ERR_GENERIC);
    }
    t_tzl_matrix_info in{}, out{};
    tzl_object_method(input, gensym("getinfo"), &in);
    out = in;
    if (x->type) out.type = x->type;
    if (x->planecount > 0) out.planecount = x->planecount;
    if (x->dimcount > 0) {
        out.dimcount = x->dimcount;
        std::copy(x->dim, x->dim + x->dimcount, out.dim);
    }
    // The cells are copied as they are: the two matrices share their cell type.
    if (out.type != in.type) {
        error("tzl_scanwrap: the output's type %s differs from the input's %s", out.type->name,
              in.type->name);
        return reinterpret_cast<void *>(TZL_ERR_GENERIC);
    }
    const long lock_in = (long)(intptr_t)tzl_object_method(input, gensym("lock"), 1L);
    const long lock_out = (long)(intptr_t)tzl_object_method(output, gensym("lock"), 1L);
    auto restore = [&] {
        tzl_object_method(output, gensym("lock"), lock_out);
        tzl_object_method(input, gensym("lock"), lock_in);
    };
    const long err = (long)(intptr_t)tzl_object_method(output, gensym("setinfo"), &out);
    if (err) {
        restore();
        return reinterpret_cast<void *>(err);
    }
    tzl_object_method(output, gensym("getinfo"), &out);
    char *src = nullptr, *dst = nullptr;
    tzl_object_method(input, gensym("getdata"), &src);
    tzl_object_method(output, gensym("getdata"), &dst);
    if (dst && out.size > 0) memset(dst, 0, (size_t)out.size);
    // The planes both have; a matrix without cells gives nothing to read.
    const long plane_bytes = in.planecount > 0 ? in.dimstride[0] / in.planecount : 0;
    const long cell = std::min(in.planecount, out.planecount) * plane_bytes;
    bool empty = in.dimcount < 1;
    for (long k = 0; k < in.dimcount; ++k) empty = empty || in.dim[k] < 1;
    if (src && dst && cell > 0 && !empty) wrap_copy(in, src, out, dst, cell);
    restore();
    return nullptr;
}

void *scanwrap_new()
{
    auto *x = static_cast<Scanwrap *>(tzl_object_alloc(g_class));
    if (x) x->mode = kWrapMode;
    return x;
}

}  // namespace

namespace tazzle_internal {

void init_scanwrap_class()
{
    t_tzl_class *c = tzl_class_new("tzl_scanwrap", as_method(scanwrap_new), nullptr, (long)sizeof(Scanwrap),
                                   (long)TZL_NEW_POINTERS, 0L);
    tzl_class_addattr(c, offset_attr_new(gensym("mode"), gensym("long"), 0, nullptr, nullptr,
                                         (long)offsetof(Scanwrap, mode)));
    tzl_class_addattr(c, offset_attr_new(gensym("planecount"), gensym("long"), 0, nullptr, nullptr,
                                         (long)offsetof(Scanwrap, planecount)));
    tzl_class_addattr(c, offset_attr_new(gensym("type"), gensym("symbol"), 0, nullptr, nullptr,
                                         (long)offsetof(Scanwrap, type)));
    tzl_class_addattr(c, offset_attr_new(gensym("dim"), gensym("long"), 0, as_method(dim_get),
                                         as_method(dim_set), (long)offsetof(Scanwrap, dim)));
    tzl_class_addmethod(c, as_method(matrix_calc), "matrix_calc", (long)TZL_METHOD_PRIVATE, 0L);
    tzl_class_register(c);
    g_class = c;
}

}  // namespace tazzle_internal
