// The buffer-object class "tzl_gl_vbo": one GL buffer with its target, usage, storage
// size and mapping, through the current context's entry-point table.
#include <GL/gl.h>
#include <GL/glext.h>

#include "bundles/orvane/context/tzl_glprocs.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/symbol.h"
#include "tzl_glcache.h"

namespace {

// Set once the class is registered; tzl_gl_vbo_init then returns at once, so repeated calls
// register nothing twice.
t_tzl_class *g_vbo_class = nullptr;

// The buffer entry points of the current context; null without them.
tzl_gl_proctable *buffers()
{
    // All six entry points are tested together, so a caller that gets a table can use each of them
    // without a further check. The table belongs to the current context, so it is fetched anew for
    // each operation rather than stored.
    tzl_gl_proctable *gl = _tzl_gl_get_proctable();
    return gl && gl->GenBuffers && gl->BindBuffer && gl->BufferData && gl->MapBuffer && gl->UnmapBuffer &&
                   gl->DeleteBuffers
               ? gl
               : nullptr;
}

void *vbo_new(symbol *)
{
    return tzl_gl_vbo_new();
}

long generate(tzl_gl_vbo *vbo, tzl_gl_proctable *gl)
{
    GLuint id = 0;
    gl->GenBuffers(1, &id);
    // The id is stored only after the error check, so a failed call leaves it at 0 and the next
    // bind tries again.
    if (const long err = tzl_gl_report_error("tzl.gl.vbo: create")) return err;
    vbo->id = id;
    return 0;
}

ruv_err get_id(tzl_gl_vbo *vbo, void *, long *ac, atom **av)
{
    // A caller may pass its own atom to be filled; otherwise one is allocated here. When that
    // fails the count is set to 0, so that the null pointer is not read.
    if (!*av) *av = static_cast<atom *>(tzl_getbytes(sizeof(atom)));
    if (!*av) {
        *ac = 0;
        return TZL_ERR_OUT_OF_MEM;
    }
    *ac = 1;
    atom_setlong(*av, vbo->id);
    return 0;
}

// The four wrappers carry the long result back in a pointer, as a method's return value: 0 becomes
// null and an error code becomes a non-null value that must not be dereferenced.
void *bind_method(tzl_gl_vbo *vbo)
{
    return reinterpret_cast<void *>(tzl_gl_vbo_bind(vbo));
}

void *unbind_method(tzl_gl_vbo *vbo)
{
    return reinterpret_cast<void *>(tzl_gl_vbo_unbind(vbo));
}

void *destroy_method(tzl_gl_vbo *vbo)
{
    return reinterpret_cast<void *>(tzl_gl_vbo_destroy(vbo));
}

void *create_method(tzl_gl_vbo *vbo, long target, long usage)
{
    return reinterpret_cast<void *>(tzl_gl_vbo_create(vbo, target, usage));
}

}  // namespace

extern "C" {

long tzl_gl_vbo_init(void)
{
    if (g_vbo_class) return 0;
    const auto m = [](auto fn) { return reinterpret_cast<method>(fn); };
    // tzl_gl_vbo_destroy is also the class's free function, so freeing an object deletes its GL
    // buffer, which needs a current context.
    t_tzl_class *c = tzl_class_new("tzl_gl_vbo", m(vbo_new), m(tzl_gl_vbo_destroy), (long)sizeof(tzl_gl_vbo),
                                   (long)TZL_NEW_OPTIONAL_SYMBOL, 0L);
    if (!c) return TZL_ERR_GENERIC;
    tzl_class_addmethod(c, m(bind_method), "bind", (long)TZL_METHOD_PRIVATE, 0L);
    tzl_class_addmethod(c, m(unbind_method), "unbind", (long)TZL_METHOD_PRIVATE, 0L);
    tzl_class_addmethod(c, m(destroy_method), "destroy", (long)TZL_METHOD_PRIVATE, 0L);
    tzl_class_addmethod(c, m(create_method), "create", (long)TZL_METHOD_PRIVATE, 0L);
    tzl_class_addattr(c, tzl_object_new(gensym("tzl_attr_offset"), gensym("id"), gensym("long"),
                                        (long)TZL_ATTR_READONLY, m(get_id), nullptr, 0L));
    tzl_class_register(c);
    g_vbo_class = c;
    return 0;
}

tzl_gl_vbo *tzl_gl_vbo_new(void)
{
    if (!g_vbo_class) tzl_gl_vbo_init();
    auto *vbo = static_cast<tzl_gl_vbo *>(tzl_object_alloc(g_vbo_class));
    if (vbo) tzl_gl_vbo_reset(vbo);
    return vbo;
}

// Forgets the id without deleting the GL buffer, so it suits a new object or one already
// destroyed. An id of 0 means that no buffer has been generated yet.
void tzl_gl_vbo_reset(tzl_gl_vbo *vbo)
{
    if (!vbo) return;
    vbo->id = 0;
    vbo->datatype = GL_FLOAT;
    vbo->format = GL_RGB;
    vbo->target = GL_ARRAY_BUFFER;
    vbo->usage = GL_DYNAMIC_DRAW;
    vbo->size = 0;
    vbo->mapped = nullptr;
}

long tzl_gl_vbo_bind(tzl_gl_vbo *vbo)
{
    if (!vbo) return TZL_ERR_INVALID_PTR;
    tzl_gl_proctable *gl = buffers();
    if (!gl) return TZL_ERR_GENERIC;
    // The GL buffer is generated on first use, so an object can be made before any context exists.
    if (vbo->id == 0) {
        if (const long err = generate(vbo, gl)) return err;
    }
    gl->BindBuffer(vbo->target, vbo->id);
    return tzl_gl_report_error("tzl.gl.vbo: bind");
}

long tzl_gl_vbo_unbind(tzl_gl_vbo *vbo)
{
    if (!vbo) return TZL_ERR_INVALID_PTR;
    tzl_gl_proctable *gl = buffers();
    if (!gl) return TZL_ERR_GENERIC;
    gl->BindBuffer(vbo->target, 0);
    return tzl_gl_report_error("tzl.gl.vbo: unbind");
}

long tzl_gl_vbo_create(tzl_gl_vbo *vbo, long target, long usage)
{
    if (!vbo) return TZL_ERR_INVALID_PTR;
    tzl_gl_proctable *gl = buffers();
    if (!gl) return TZL_ERR_GENERIC;
    // Target and usage are stored even when the buffer already exists; a new usage takes effect
    // with the next submit, which passes it to BufferData.
    vbo->target = uint32_t(target);
    vbo->usage = uint32_t(usage);
    if (vbo->id != 0) return 0;
    return generate(vbo, gl);
}

// Replaces the whole storage rather than a part of it. With null data the bytes are reserved but
// their contents are undefined until they are written.
long tzl_gl_vbo_submit(tzl_gl_vbo *vbo, long bytes, const void *data)
{
    if (!vbo) return TZL_ERR_INVALID_PTR;
    if (bytes < 0) return TZL_ERR_GENERIC;
    if (const long err = tzl_gl_vbo_bind(vbo)) return err;
    // The table needs no null test here, because tzl_gl_vbo_bind has just succeeded through the
    // same lookup.
    buffers()->BufferData(vbo->target, GLsizeiptr(bytes), data, vbo->usage);
    vbo->size = bytes;
    buffers()->BindBuffer(vbo->target, 0);
    return tzl_gl_report_error("tzl.gl.vbo: unbind");
}

// Shrinks the storage to 0 bytes but keeps the buffer's id, so it can be filled again.
long tzl_gl_vbo_free_buffer(tzl_gl_vbo *vbo)
{
    return tzl_gl_vbo_submit(vbo, 0, nullptr);
}

long tzl_gl_vbo_get_data(tzl_gl_vbo *vbo, long access)
{
    if (!vbo) return TZL_ERR_INVALID_PTR;
    if (const long err = tzl_gl_vbo_bind(vbo)) return err;
    vbo->mapped = buffers()->MapBuffer(vbo->target, GLenum(access));
    // The mapping belongs to the buffer, not to the binding, so the pointer stays valid until
    // tzl_gl_vbo_leave_data. It may be null, so callers test vbo->mapped before using it.
    buffers()->BindBuffer(vbo->target, 0);
    if (const long err = tzl_gl_report_error("tzl.gl.vbo: unbind")) return err;
    return tzl_gl_report_error("tzl.gl.vbo: get data");
}

long tzl_gl_vbo_leave_data(tzl_gl_vbo *vbo)
{
    if (!vbo) return TZL_ERR_INVALID_PTR;
    // Unmapping acts on whatever is bound to the target, so the buffer has to be bound again
    // first.
    if (const long err = tzl_gl_vbo_bind(vbo)) return err;
    buffers()->UnmapBuffer(vbo->target);
    buffers()->BindBuffer(vbo->target, 0);
    vbo->mapped = nullptr;
    if (const long err = tzl_gl_report_error("tzl.gl.vbo: unbind")) return err;
    return tzl_gl_report_error("tzl.gl.vbo: leave data");
}

long tzl_gl_vbo_destroy(tzl_gl_vbo *vbo)
{
    if (!vbo) return TZL_ERR_INVALID_PTR;
    // Nothing was generated, so this succeeds even without a current context, and a second destroy
    // does nothing.
    if (vbo->id == 0) return 0;
    tzl_gl_proctable *gl = buffers();
    if (!gl) return TZL_ERR_GENERIC;
    tzl_gl_vbo_submit(vbo, 0, nullptr);
    gl->DeleteBuffers(1, &vbo->id);
    vbo->id = 0;
    vbo->size = 0;
    vbo->mapped = nullptr;
    return tzl_gl_report_error("tzl.gl.vbo: destroy");
}

// The format carries the component count to tzl_gl_cache_bind_vbo, which turns it back into a
// number for the pointer calls. A plane count outside 1 to 4 leaves the format as it was.
void tzl_gl_vbo_set_format_from_planecount(tzl_gl_vbo *vbo, long planes)
{
    if (!vbo) return;
    switch (planes) {
        case 1:
            vbo->format = GL_RED;
            break;
        case 2:
            vbo->format = GL_LUMINANCE_ALPHA;
            break;
        case 3:
            vbo->format = GL_RGB;
            break;
        case 4:
            vbo->format = GL_RGBA;
            break;
        default:
            break;
    }
}

}  // extern "C"
