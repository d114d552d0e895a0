// The geometry chunk's four operations: make, make as a grid, deep copy and delete. The
// records and matrices come from the engine, so code outside the bundle can make and
// free chunks through the gateway.
#include "platform/tazzle/tazzleapi.h"
#include "ruv/symbol.h"
#include "tzl_glchunk.h"

namespace {

symbol *no_name()
{
    return gensym("");
}

tzl_glchunk *new_record(symbol *primitive)
{
    auto *c = static_cast<tzl_glchunk *>(tzl_getbytes(sizeof(tzl_glchunk)));
    if (!c) return nullptr;
    *c = tzl_glchunk{primitive, nullptr, no_name(), nullptr, no_name(), 0, nullptr};
    return c;
}

// A matrix of the engine's defaults with the given type, planes and dimensions; the
// engine refuses (and says why) plane counts outside 1 to 32 and negative sizes.
void *new_matrix(const char *type, long planes, long dimcount, long w, long h)
{
    t_tzl_matrix_info info;
    tzl_matrix_info_default(&info);
    info.type = gensym(type);
    info.dimcount = dimcount;
    info.dim[0] = w;
    info.dim[1] = dimcount > 1 ? h : 1;
    info.planecount = planes;
    return tzl_object_new(gensym("tzl_matrix"), &info);
}

tzl_glchunk *make(symbol *primitive, long planes, long dimcount, long w, long h, long indices)
{
    tzl_glchunk *c = new_record(primitive);
    if (!c) return nullptr;
    c->vertex_matrix = new_matrix("float32", planes, dimcount, w, h);
    if (indices != 0) c->index_matrix = new_matrix("long", 1, 1, indices, 1);
    if (!c->vertex_matrix || (indices != 0 && !c->index_matrix)) {
        tzl_glchunk_delete(c);
        return nullptr;
    }
    return c;
}

// A new matrix of the source's info holding its cells.
void *copy_matrix(void *source)
{
    t_tzl_matrix_info info;
    tzl_matrix_info_default(&info);
    tzl_object_method(source, gensym("getinfo"), &info);
    void *m = tzl_object_new(gensym("tzl_matrix"), &info);
    if (m) tzl_object_method(m, gensym("frommatrix"), source, nullptr);
    return m;
}

// One chunk without its chain; null when a part can't be made.
tzl_glchunk *copy_one(const tzl_glchunk *source)
{
    tzl_glchunk *c = new_record(source->primitive);
    if (!c) return nullptr;
    c->flags = source->flags;
    bool ok = true;
    if (source->vertex_matrix) ok = (c->vertex_matrix = copy_matrix(source->vertex_matrix)) != nullptr;
    if (ok && source->index_matrix) ok = (c->index_matrix = copy_matrix(source->index_matrix)) != nullptr;
    if (!ok) {
        tzl_glchunk_delete(c);
        return nullptr;
    }
    return c;
}

}  // namespace

extern "C" {

tzl_glchunk *tzl_glchunk_new(symbol *primitive, int32_t planes, int32_t vertices, int32_t indices)
{
    return make(primitive, planes, 1, vertices, 1, indices);
}

tzl_glchunk *tzl_glchunk_grid_new(symbol *primitive, int32_t planes, int32_t width, int32_t height)
{
    return make(primitive, planes, 2, width, height, 0);
}

long tzl_glchunk_copy(tzl_glchunk **out, tzl_glchunk *source)
{
    if (!out) return TZL_ERR_INVALID_PTR;
    *out = nullptr;
    if (!source) return TZL_ERR_INVALID_PTR;
    tzl_glchunk *first = copy_one(source);
    if (!first) return TZL_ERR_OUT_OF_MEM;
    tzl_glchunk *last = first;
    for (const tzl_glchunk *s = source->next; s; s = s->next) {
        tzl_glchunk *c = copy_one(s);
        if (!c) break;
        last->next = c;
        last = c;
    }
    *out = first;
    return 0;
}

void tzl_glchunk_delete(tzl_glchunk *chunk)
{
    // Walked rather than recursed, so a long chain needs no deep stack.
    while (chunk) {
        tzl_glchunk *next = chunk->next;
        if (chunk->vertex_matrix) tzl_object_free(chunk->vertex_matrix);
        if (chunk->index_matrix) tzl_object_free(chunk->index_matrix);
        tzl_freebytes(chunk, sizeof(tzl_glchunk));
        chunk = next;
    }
}

}  // extern "C"
