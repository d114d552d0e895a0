// The common output of a drawable's geometry chunk, by its matrixoutput attribute: 0
// hands the chain to the render destination's "tzl_glchunk"; 2 outputs a copy whose
// positions are moved by the drawable's world transform; otherwise the chain goes out
// as it is. Output is one "tzl_matrix" message per chunk, sent to the drawable's clients
// as a "typedmess" notification whose atom array begins with the selector.
#include <cmath>
#include <cstring>
#include <vector>

#include "bundles/orvane/geometry/tzl_glchunk.h"
#include "bundles/orvane/ob3d/tzl_ob3d.h"
#include "orvane_drawchunk_internal.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/object.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"

extern "C" long tzl_ob3d_draw_chunk(void *ob3d, void *chunk) __attribute__((visibility("default")));

namespace {

bool unnamed(symbol *s)
{
    return !s || !*s->name;
}

// The matrix under its name (a unique one when it has none), registered there.
void name_matrix(void *&matrix, symbol *&name)
{
    if (!matrix) return;
    if (unnamed(name)) name = symbol_unique();
    if (tzl_object_findregistered(name) != matrix) {
        if (void *registered = tzl_object_register(matrix, name)) matrix = registered;
    }
}

void output(t_ob3d *r, tzl_glchunk *chain)
{
    static symbol *const words[] = {gensym("ignore_textures"), gensym("ignore_normals"),
                                    gensym("ignore_colors"), gensym("ignore_edges")};
    void *drawable = r->owner;
    for (tzl_glchunk *c = chain; c; c = c->next) {
        name_matrix(c->vertex_matrix, c->vertex_name);
        name_matrix(c->index_matrix, c->index_name);
        std::vector<atom> message(1);
        atom_setsym(&message[0], gensym("tzl_matrix"));
        auto add = [&](symbol *s) {
            atom a;
            atom_setsym(&a, s);
            message.push_back(a);
        };
        add(c->vertex_name);
        if (c->index_matrix) add(c->index_name);
        add(c->primitive);
        for (int bit = 0; bit < 4; ++bit)
            if (c->flags & (int64_t(1) << bit)) add(words[bit]);
        atomarray *data = atomarray_new((long)message.size(), message.data());
        tzl_object_notify(drawable, gensym("typedmess"), data);
        object_free(data);
    }
}

// Positions moved by the column-major world transform, chunk by chunk.
void transform(tzl_glchunk *chain, const float *m)
{
    for (tzl_glchunk *c = chain; c; c = c->next) {
        t_tzl_matrix_info info;
        tzl_matrix_info_default(&info);
        char *data = nullptr;
        tzl_object_method(c->vertex_matrix, gensym("getinfo"), &info);
        tzl_object_method(c->vertex_matrix, gensym("getdata"), &data);
        if (!data || info.type != gensym("float32") || info.planecount < 3) continue;
        const long w = info.dim[0], h = info.dimcount > 1 ? info.dim[1] : 1;
        for (long y = 0; y < h; ++y)
            for (long x = 0; x < w; ++x) {
                auto *p = reinterpret_cast<float *>(data + y * info.dimstride[1] + x * info.dimstride[0]);
                const float in[3] = {p[0], p[1], p[2]};
                for (int k = 0; k < 3; ++k)
                    p[k] = m[k] * in[0] + m[4 + k] * in[1] + m[8 + k] * in[2] + m[12 + k];
            }
    }
}

}  // namespace

void drawables::release_own_chunk(t_ob3d *ob3d)
{
    if (!ob3d) return;
    tzl_glchunk_delete(static_cast<tzl_glchunk *>(ob3d->own_chunk));
    ob3d->own_chunk = nullptr;
}

void drawables::colour_chunk(void *drawable, tzl_glchunk *chunk)
{
    float colour[4];
    if (!chunk || tzl_attr_getfloat_array(drawable, gensym("color"), 4, colour) != 4) return;
    t_tzl_matrix_info info;
    tzl_matrix_info_default(&info);
    char *data = nullptr;
    tzl_object_method(chunk->vertex_matrix, gensym("getinfo"), &info);
    tzl_object_method(chunk->vertex_matrix, gensym("getdata"), &data);
    if (!data || info.planecount < 12 || info.type != gensym("float32")) return;
    if (std::memcmp(reinterpret_cast<float *>(data) + 8, colour, sizeof colour) == 0) return;
    const long rows = info.dimcount > 1 ? info.dim[1] : 1;
    for (long y = 0; y < rows; ++y)
        for (long i = 0; i < info.dim[0]; ++i)
            std::memcpy(reinterpret_cast<float *>(data + y * info.dimstride[1] + i * info.dimstride[0]) + 8,
                        colour, sizeof colour);
}

long tzl_ob3d_draw_chunk(void *ob3d, void *chunk)
{
    auto *r = static_cast<t_ob3d *>(ob3d);
    auto *chain = static_cast<tzl_glchunk *>(chunk);
    if (!r || !chain) return TZL_ERR_INVALID_PTR;
    r->chunk = chain;
    if (r->matrixoutput == 0) {
        if (!r->render_ptr) return 0;
        atom args[2];
        atom_setobj(args, chain);
        atom_setobj(args + 1, r->owner);
        return tzl_object_method_typed(r->render_ptr, gensym("tzl_glchunk"), 2, args, nullptr);
    }
    if (r->matrixoutput == 2) {
        tzl_glchunk *copy = nullptr;
        if (const long err = tzl_glchunk_copy(&copy, chain)) return err;
        // The copy goes out under the names of the one before it.
        auto *old = static_cast<tzl_glchunk *>(r->own_chunk);
        for (tzl_glchunk *o = old, *c = copy; o && c; o = o->next, c = c->next) {
            c->vertex_name = o->vertex_name;
            c->index_name = o->index_name;
        }
        tzl_glchunk_delete(old);
        r->own_chunk = copy;
        transform(copy, r->world_transform);
        output(r, copy);
        return 0;
    }
    output(r, chain);
    return 0;
}
