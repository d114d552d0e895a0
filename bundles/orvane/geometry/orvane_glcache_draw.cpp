// Drawing a cache set: vertex arrays straight from the blocks, a display list compiled
// from that draw, and vertex buffer objects filled from the blocks every draw. Arrays are
// drawn only as far as every bound block reaches, and an index list only when each of
// its indices names a vertex that is there.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "bundles/orvane/context/tzl_glprocs.h"
#include "bundles/orvane/entry/tzl_glinit.h"
#include "bundles/orvane/entry/tzl_glutil.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/symbol.h"
#include "tzl_glcache.h"

namespace {

// A missing cache and one not marked valid both come back as null, so callers treat them alike.
tzl_gl_cache *slot(tzl_gl_cache_owner *o, int s)
{
    tzl_gl_cache *c = o->caches[s];
    return c && c->valid ? c : nullptr;
}

// At least one unit is used even when texunits is 0, so texture coordinates still reach unit 0.
long units(const tzl_gl_cache_owner *o)
{
    return std::clamp(o->texunits, 1L, 32L);
}

// The texture coordinate array is kept per client unit, so this has to precede each enable,
// disable or pointer call for a unit. Without the entry point nothing is switched, and the unit
// loops act on the current unit each time.
void client_active(long unit)
{
    if (tzl_gl_proctable *gl = _tzl_gl_get_proctable(); gl && gl->ClientActiveTexture)
        gl->ClientActiveTexture(GLenum(GL_TEXTURE0 + unit));
}

// The vertices every bound array holds; in buffer mode the blocks are uploaded whole,
// so the same bound holds.
int64_t vertices_held(tzl_gl_cache_owner *o)
{
    // Starts at the largest value so that the first bound array sets the limit and the shortest
    // one decides.
    int64_t held = std::numeric_limits<int64_t>::max();
    bool any = false;
    for (int s : {TZL_GL_CACHE_VERTEX, TZL_GL_CACHE_TEXCOORD, TZL_GL_CACHE_NORMAL, TZL_GL_CACHE_COLOR,
                  TZL_GL_CACHE_EDGEFLAG}) {
        tzl_gl_cache *c = slot(o, s);
        if (!c) continue;
        // GL fixes these widths itself: glNormalPointer and glEdgeFlagPointer take no component
        // count and read 3 values and 1 value per vertex.
        const int64_t planes = s == TZL_GL_CACHE_NORMAL ? 3 : s == TZL_GL_CACHE_EDGEFLAG ? 1 : c->planes;
        const int64_t step = c->stride > 0 ? c->stride : planes * c->type_size;
        const int64_t width = planes * c->type_size;
        // The last vertex needs only its own width, not a whole stride. With 3 floats (width 12),
        // a stride of 32 and 76 bytes, (76 - 12) / 32 + 1 = 3 vertices are held, the third ending
        // exactly at byte 76. A block shorter than one vertex holds none.
        held = std::min(
            held, step > 0 && c->data && c->data_bytes >= width ? (c->data_bytes - width) / step + 1 : 0);
        any = true;
    }
    // With no array bound the starting value must not get out, or each index would pass as usable.
    return any ? held : 0;
}

// The index list as far as it is held, when every index names a held vertex; -1 when
// one points past them.
int64_t indices_usable(tzl_gl_cache *index, int64_t vertices)
{
    // Cut to what the block really stores: a count of 6 four-byte indices over 16 bytes gives 4.
    const int64_t count = std::min<int64_t>(index->vertex_count,
                                            index->type_size > 0 ? index->data_bytes / index->type_size : 0);
    for (int64_t i = 0; i < count; ++i) {
        int64_t v;
        switch (index->data_type) {
            case GL_UNSIGNED_BYTE:
                v = static_cast<const uint8_t *>(index->data)[i];
                break;
            case GL_INT:
            case GL_UNSIGNED_INT:
                // Signed indices are read as unsigned, so -1 becomes 4294967295 and fails the
                // bound below without a test of its own.
                v = static_cast<const uint32_t *>(index->data)[i];
                break;
            default:
                return -1;
        }
        if (v >= vertices) return -1;
    }
    return count;
}

// glDrawElements takes no signed index type. Passing GL_INT data as unsigned keeps the meaning,
// since indices_usable has already refused negative values.
long index_type(const tzl_gl_cache *index)
{
    return index->data_type == GL_INT ? GL_UNSIGNED_INT : index->data_type;
}

// The batches of the vertex cache, or the index list, at the pointers set (offset 0 in
// buffer mode).
void draw_elements_or_batches(tzl_gl_cache_owner *o, const void *indices_at, bool buffers)
{
    const int64_t held = vertices_held(o);
    // An index list takes the place of the batches. One bad index rejects the whole list, while an
    // empty list draws nothing and posts no error.
    if (tzl_gl_cache *index = slot(o, TZL_GL_CACHE_INDEX)) {
        const int64_t count = indices_usable(index, held);
        if (count < 0) {
            tzl_gl_object_error(o->object, "tzl.gl.mesh: index list points past the vertices; not drawn.");
            return;
        }
        if (count > 0)
            glDrawElements(GLenum(o->mode), GLsizei(count), GLenum(index_type(index)),
                           buffers ? nullptr : indices_at);
        return;
    }
    tzl_gl_cache *v = slot(o, TZL_GL_CACHE_VERTEX);
    if (!v || v->batch_size <= 0) return;
    for (int64_t b = 0; b < v->batch_count; ++b) {
        const int64_t first = b * v->batch_size;
        // The last batch is shortened to what is held: with 10 vertices, a batch size of 4 and 3
        // batches, the calls draw 4, 4 and 2. For the batch after that n is 0 or less, which ends
        // the loop.
        const int64_t n = std::min<int64_t>(v->batch_size, held - first);
        if (n <= 0) break;
        glDrawArrays(GLenum(o->mode), GLint(first), GLsizei(n));
    }
}

void color_material_on(tzl_gl_cache_owner *o)
{
    if (o->lighting_enable && slot(o, TZL_GL_CACHE_COLOR)) {
        // The tracked parameters are chosen before tracking is enabled, because enabling it copies
        // the current colour into the material at once. Without tracking, lighting would ignore
        // the colour array.
        glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
        glEnable(GL_COLOR_MATERIAL);
    }
}

bool any_dirty(tzl_gl_cache_owner *o)
{
    for (tzl_gl_cache *c : o->caches)
        if (c && c->valid && c->dirty) return true;
    return false;
}

// Setting the id back to -1 is what makes the next tzl_gl_cache_bind_dl compile a new list.
void delete_list(tzl_gl_cache *c)
{
    if (c->list_id > 0) glDeleteLists(GLuint(c->list_id), 1);
    c->list_id = -1;
}

}  // namespace

extern "C" {

long tzl_gl_cache_init_var(tzl_gl_cache_owner *)
{
    glDisableClientState(GL_INDEX_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    // This reaches only the client texture unit active now; tzl_gl_cache_unbind_var goes through
    // the units one by one.
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_EDGE_FLAG_ARRAY);
    return 0;
}

// The pointers set here lead straight into the cache blocks, so no block may be grown, cleared or
// freed between this call and the draw. No array buffer may be bound either, or GL would take the
// addresses as buffer offsets.
long tzl_gl_cache_bind_var(tzl_gl_cache_owner *o)
{
    if (!o) return TZL_ERR_GENERIC;
    if (slot(o, TZL_GL_CACHE_SPECULAR)) {
        tzl_gl_object_error(o->object, "tzl.gl.mesh: attempting to draw invalid geometry type!");
        return TZL_ERR_GENERIC;
    }
    if (tzl_gl_cache *c = slot(o, TZL_GL_CACHE_VERTEX)) {
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(GLint(c->planes), GLenum(c->data_type), GLsizei(c->stride), c->data);
    }
    if (tzl_gl_cache *c = slot(o, TZL_GL_CACHE_TEXCOORD)) {
        // Every unit in use gets the same coordinates. Unit 0 is made active again afterwards,
        // since later code expects to start from there.
        for (long u = 0; u < units(o); ++u) {
            client_active(u);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(GLint(c->planes), GLenum(c->data_type), GLsizei(c->stride), c->data);
        }
        client_active(0);
    }
    if (tzl_gl_cache *c = slot(o, TZL_GL_CACHE_NORMAL)) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GLenum(c->data_type), GLsizei(c->stride), c->data);
    }
    if (tzl_gl_cache *c = slot(o, TZL_GL_CACHE_COLOR)) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(GLint(c->planes), GLenum(c->data_type), GLsizei(c->stride), c->data);
    }
    if (tzl_gl_cache *c = slot(o, TZL_GL_CACHE_EDGEFLAG)) {
        glEnableClientState(GL_EDGE_FLAG_ARRAY);
        glEdgeFlagPointer(GLsizei(c->stride), c->data);
    }
    // The index slot has a second use here: with colormode "index" its values also serve as the
    // colour index array. glIndexPointer has no unsigned int type, so those values are passed as
    // GL_INT.
    if (tzl_gl_cache *c = slot(o, TZL_GL_CACHE_INDEX); c && o->colormode == gensym("index")) {
        glEnableClientState(GL_INDEX_ARRAY);
        glIndexPointer(c->data_type == GL_UNSIGNED_INT ? GL_INT : GLenum(c->data_type), GLsizei(c->stride),
                       c->data);
    }
    tzl_gl_object_report_error(o->object, "tzl.gl.mesh: error drawing vertex array");
    return 0;
}

long tzl_gl_cache_unbind_var(tzl_gl_cache_owner *o)
{
    if (!o) return TZL_ERR_GENERIC;
    glDisableClientState(GL_INDEX_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    for (long u = 0; u < units(o); ++u) {
        client_active(u);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    client_active(0);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_EDGE_FLAG_ARRAY);
    tzl_gl_object_report_error(o->object, "tzl.gl.mesh: unbinding vertex array");
    return 0;
}

long tzl_gl_cache_draw_var(tzl_gl_cache_owner *o)
{
    if (!o) return TZL_ERR_GENERIC;
    if (const long err = tzl_gl_cache_bind_var(o)) {
        // Arrays may have been switched on before the failure, so they are switched off before the
        // error is returned.
        tzl_gl_cache_unbind_var(o);
        return err;
    }
    color_material_on(o);
    tzl_gl_cache *index = slot(o, TZL_GL_CACHE_INDEX);
    draw_elements_or_batches(o, index ? index->data : nullptr, false);
    glDisable(GL_COLOR_MATERIAL);
    tzl_gl_object_report_error(o->object, "tzl.gl.mesh: unbinding vertex array");
    return tzl_gl_cache_unbind_var(o);
}

long tzl_gl_cache_destroy_var(tzl_gl_cache_owner *o)
{
    return tzl_gl_cache_unbind_var(o);
}

long tzl_gl_cache_init_dl(tzl_gl_cache_owner *)
{
    return 0;
}

// The list id is kept on the vertex cache but stands for the whole set, so a change in any valid
// cache discards it. The list also keeps the draw mode and colour material setting in force when
// it was compiled.
long tzl_gl_cache_bind_dl(tzl_gl_cache_owner *o)
{
    if (!o) return TZL_ERR_GENERIC;
    tzl_gl_cache *v = o->caches[TZL_GL_CACHE_VERTEX];
    if (!v) return TZL_ERR_GENERIC;
    // A refilled cache makes the compiled list stale.
    if (v->list_id > 0 && any_dirty(o)) delete_list(v);
    if (v->list_id < 0) {
        const GLuint list = glGenLists(1);
        if (list == 0) {
            tzl_gl_object_error(o->object, "tzl.gl.mesh: unable to create display list for geometry cache!");
            return TZL_ERR_GENERIC;
        }
        v->list_id = list;
        glNewList(list, GL_COMPILE);
        // GL runs client state calls at once rather than recording them, and the draw calls store
        // the vertex values themselves. The finished list therefore does not depend on the blocks.
        const long err = tzl_gl_cache_draw_var(o);
        glEndList();
        // The list has to be closed before it can be deleted. The dirty flags stay set on this
        // path, and the id of -1 makes the next call try again.
        if (err) {
            delete_list(v);
            return err;
        }
        for (tzl_gl_cache *c : o->caches)
            if (c) c->dirty = 0;
    }
    // GL_COMPILE records without drawing, so the first frame needs this call as much as the later
    // ones.
    glCallList(GLuint(v->list_id));
    return 0;
}

long tzl_gl_cache_unbind_dl(tzl_gl_cache_owner *)
{
    return 0;
}

// Binding already calls the list, so calling bind and then draw would draw the geometry twice.
long tzl_gl_cache_draw_dl(tzl_gl_cache_owner *o)
{
    return tzl_gl_cache_bind_dl(o);
}

long tzl_gl_cache_destroy_dl(tzl_gl_cache_owner *o)
{
    if (!o || !o->caches[TZL_GL_CACHE_VERTEX]) return TZL_ERR_INVALID_PTR;
    return tzl_gl_cache_delete_dl(o->caches[TZL_GL_CACHE_VERTEX]);
}

long tzl_gl_cache_delete_dl(tzl_gl_cache *cache)
{
    if (!cache) return TZL_ERR_INVALID_PTR;
    delete_list(cache);
    return 0;
}

// Runs before anything is bound for drawing, because each upload binds and releases its buffer. A
// cache with data but no buffer object in its slot stops the draw with an error.
long tzl_gl_cache_preamble_vbo(tzl_gl_cache_owner *o)
{
    if (!o) return TZL_ERR_GENERIC;
    for (int s = 0; s < TZL_GL_CACHE_SLOTS; ++s) {
        tzl_gl_cache *c = slot(o, s);
        if (!c || !c->data) continue;
        tzl_gl_vbo *vbo = o->vbos[s];
        if (!vbo) return TZL_ERR_INVALID_PTR;
        // The index list lives in an element buffer.
        vbo->target = s == TZL_GL_CACHE_INDEX ? GL_ELEMENT_ARRAY_BUFFER : GL_ARRAY_BUFFER;
        vbo->datatype = uint32_t(c->data_type);
        // The format follows the planes even when the size stays.
        tzl_gl_vbo_set_format_from_planecount(vbo, (long)c->planes);
        // New storage is requested only when the size changes; the null source reserves it without
        // filling it. The target has to be set before this, since submit binds through it.
        if (c->data_bytes != vbo->size) {
            if (const long err = tzl_gl_vbo_submit(vbo, (long)c->data_bytes, nullptr)) return err;
        }
        if (const long err = tzl_gl_vbo_get_data(vbo, GL_WRITE_ONLY)) return err;
        // Mapping can yield no pointer although no error was returned, so the pointer is tested
        // before the copy.
        if (!vbo->mapped) {
            tzl_gl_object_error(o->object, "error mapping VBO");
            return TZL_ERR_GENERIC;
        }
        std::memcpy(vbo->mapped, c->data, size_t(c->data_bytes));
        // The buffer has to be unmapped again before GL may draw from it.
        if (const long err = tzl_gl_vbo_leave_data(vbo)) return err;
    }
    return 0;
}

long tzl_gl_cache_bind_vbo(tzl_gl_cache_owner *o)
{
    if (!o) return TZL_ERR_GENERIC;
    if (const long err = tzl_gl_cache_preamble_vbo(o)) return err;
    for (int s = TZL_GL_CACHE_INDEX; s >= 0; --s) {
        tzl_gl_cache *c = slot(o, s);
        tzl_gl_vbo *vbo = o->vbos[s];
        if (!c || !c->data || !vbo) continue;
        const GLint components = GLint(tzl_gl_plane_from_format(vbo->format));
        // Each pointer call takes the array buffer bound at that moment, so the bind must come
        // first, and the null pointer then means offset 0. The element buffer has a binding of its
        // own and is not displaced by the array buffers bound after it.
        if (const long err = tzl_gl_vbo_bind(vbo)) return err;
        switch (s) {
            case TZL_GL_CACHE_VERTEX:
                glEnableClientState(GL_VERTEX_ARRAY);
                glVertexPointer(components, vbo->datatype, 0, nullptr);
                break;
            case TZL_GL_CACHE_TEXCOORD:
                for (long u = 0; u < units(o); ++u) {
                    client_active(u);
                    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
                    glTexCoordPointer(components, vbo->datatype, 0, nullptr);
                }
                client_active(0);
                break;
            case TZL_GL_CACHE_NORMAL:
                glEnableClientState(GL_NORMAL_ARRAY);
                glNormalPointer(vbo->datatype, 0, nullptr);
                break;
            case TZL_GL_CACHE_COLOR:
                glEnableClientState(GL_COLOR_ARRAY);
                glColorPointer(components, vbo->datatype, 0, nullptr);
                break;
            default:
                break;
        }
    }
    return 0;
}

long tzl_gl_cache_unbind_vbo(tzl_gl_cache_owner *o)
{
    if (!o) return TZL_ERR_GENERIC;
    for (int s = TZL_GL_CACHE_INDEX; s >= 0; --s) {
        tzl_gl_cache *c = slot(o, s);
        tzl_gl_vbo *vbo = o->vbos[s];
        if (!c || !vbo) continue;
        switch (s) {
            case TZL_GL_CACHE_VERTEX:
                glDisableClientState(GL_VERTEX_ARRAY);
                break;
            case TZL_GL_CACHE_TEXCOORD:
                for (long u = 0; u < units(o); ++u) {
                    client_active(u);
                    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
                }
                client_active(0);
                break;
            case TZL_GL_CACHE_NORMAL:
                glDisableClientState(GL_NORMAL_ARRAY);
                break;
            case TZL_GL_CACHE_COLOR:
                glDisableClientState(GL_COLOR_ARRAY);
                break;
            default:
                break;
        }
        // Releasing the buffers matters for the vertex array path: with one still bound, GL would
        // read its client addresses as offsets.
        if (const long err = tzl_gl_vbo_unbind(vbo)) return err;
    }
    return 0;
}

long tzl_gl_cache_draw_vbo(tzl_gl_cache_owner *o)
{
    if (!o) return TZL_ERR_GENERIC;
    if (const long err = tzl_gl_cache_bind_vbo(o)) {
        // Slots bound before the failure are released here, so the next drawable does not inherit
        // their arrays.
        tzl_gl_cache_unbind_vbo(o);
        return err;
    }
    color_material_on(o);
    draw_elements_or_batches(o, nullptr, true);
    glDisable(GL_COLOR_MATERIAL);
    return tzl_gl_cache_unbind_vbo(o);
}

}  // extern "C"
