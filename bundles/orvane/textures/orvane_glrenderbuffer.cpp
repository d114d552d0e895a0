// Render buffers: one GL renderbuffer, its storage given at creation and attached to the
// framebuffer bound at that moment; every renderbuffer entry goes through the current
// context's entry-point table.
#include "ruv/post.h"
#include "tzl_glprocs.h"
#include "tzl_gltextures.h"

namespace {

// Looked up afresh at each use rather than kept, so a table obtained under one context is not
// carried over to another.
tzl_gl_proctable *gl()
{
    return _tzl_gl_get_proctable();
}

// Shared body of the width, height and format queries. GL answers for whichever renderbuffer is
// bound, so rb is bound first; afterwards the binding is 0, not what it was before the call. The
// local starts at 0, which is what the caller receives if GL rejects the query.
long queryParameter(tzl_gl_renderbuffer *rb, GLenum pname, int32_t *value)
{
    if (!rb || !value) return TZL_ERR_INVALID_PTR;
    tzl_gl_renderbuffer_bind(rb);
    GLint v = 0;
    gl()->GetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, pname, &v);
    gl()->BindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
    *value = v;
    return TZL_ERR_NONE;
}

}  // namespace

extern "C" {

tzl_gl_renderbuffer *tzl_gl_renderbuffer_new(void)
{
    auto *rb = static_cast<tzl_gl_renderbuffer *>(tzl_getbytes(sizeof(tzl_gl_renderbuffer)));
    if (rb) tzl_gl_renderbuffer_reset(rb);
    return rb;
}

// Sets the fields to the state that destroy reads as "no GL object": name 0. It makes no GL call,
// so a live renderbuffer has to go through destroy, or its name is forgotten while GL still holds
// the storage.
long tzl_gl_renderbuffer_reset(tzl_gl_renderbuffer *rb)
{
    if (!rb) return TZL_ERR_INVALID_PTR;
    rb->name = 0;
    rb->width = 0;
    rb->height = 0;
    rb->internal_format = -1;
    return TZL_ERR_NONE;
}

// Null counts as success here, whereas destroy reports it. The GL object goes first because its
// name is stored in the memory about to be released.
long tzl_gl_renderbuffer_free(tzl_gl_renderbuffer *rb)
{
    if (!rb) return TZL_ERR_NONE;
    tzl_gl_renderbuffer_destroy(rb);
    tzl_freebytes(rb, sizeof *rb);
    return TZL_ERR_NONE;
}

// Deletes the GL object but keeps the struct for reuse by create. A second call finds name 0, so
// it only unbinds and resets again.
long tzl_gl_renderbuffer_destroy(tzl_gl_renderbuffer *rb)
{
    if (!rb) return TZL_ERR_INVALID_PTR;
    gl()->BindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
    if (rb->name) {
        GLuint name = static_cast<GLuint>(rb->name);
        gl()->DeleteRenderbuffersEXT(1, &name);
    }
    return tzl_gl_renderbuffer_reset(rb);
}

long tzl_gl_renderbuffer_create(tzl_gl_renderbuffer *rb, long internal_format, long width, long height,
                                long attachment)
{
    if (!rb) return TZL_ERR_INVALID_PTR;
    int32_t maxWidth = 0, maxHeight = 0;
    // The limit is checked before the old renderbuffer is destroyed, so a refused size leaves the
    // existing one intact. A size equal to the limit passes: with a limit of 16384, 16384 is
    // accepted and 16385 refused.
    tzl_gl_renderbuffer_query_max_size(rb, &maxWidth, &maxHeight);
    if (width > maxWidth || height > maxHeight) {
        object_error(nullptr,
                     "tzl.gl.rbo: unable to create renderbuffer, requested size exceeds system capabilites: "
                     "[%ld,%ld] > [%d,%d]",
                     width, height, maxWidth, maxHeight);
        return TZL_ERR_GENERIC;
    }
    if (long status = tzl_gl_renderbuffer_destroy(rb)) return status;
    GLuint name = 0;
    gl()->GenRenderbuffersEXT(1, &name);
    // Stored before binding, because bind reads it from rb and because an early return below must
    // leave the name where a later destroy can delete it.
    rb->name = name;
    tzl_gl_report_error("tzl.gl.renderbuffer: gen");
    if (long status = tzl_gl_renderbuffer_bind(rb)) return status;
    if (long status = tzl_gl_report_error("tzl.gl.renderbuffer: bind")) return status;
    // Storage goes to the bound renderbuffer, hence the bind above; the attachment below names the
    // renderbuffer explicitly.
    gl()->RenderbufferStorageEXT(GL_RENDERBUFFER_EXT, static_cast<GLenum>(internal_format),
                                 static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    tzl_gl_report_error("tzl.gl.renderbuffer: allocate");
    gl()->FramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, static_cast<GLenum>(attachment), GL_RENDERBUFFER_EXT,
                                     name);
    tzl_gl_report_error("tzl.gl.renderbuffer: attach");
    gl()->BindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
    // Recorded last, so a return on a bind error leaves the values that reset gave these fields.
    rb->width = static_cast<int32_t>(width);
    rb->height = static_cast<int32_t>(height);
    rb->internal_format = static_cast<int32_t>(internal_format);
    return TZL_ERR_NONE;
}

// Asks GL for the present binding and skips the call when it already matches. With name 0 this
// amounts to unbinding.
long tzl_gl_renderbuffer_bind(tzl_gl_renderbuffer *rb)
{
    if (!rb) return TZL_ERR_INVALID_PTR;
    GLint bound = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING_EXT, &bound);
    if (static_cast<uint64_t>(bound) != rb->name) {
        gl()->BindRenderbufferEXT(GL_RENDERBUFFER_EXT, static_cast<GLuint>(rb->name));
        tzl_gl_report_error("tzl.gl: error binding renderbuffer object!");
    }
    return TZL_ERR_NONE;
}

// The argument is only checked for null: whatever renderbuffer is bound gets unbound, even if it
// is another one.
long tzl_gl_renderbuffer_unbind(tzl_gl_renderbuffer *rb)
{
    if (!rb) return TZL_ERR_INVALID_PTR;
    gl()->BindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
    return TZL_ERR_NONE;
}

// GL has one limit for both dimensions, so both outputs get the same number. The object is not
// used, which lets create ask before it has a name.
long tzl_gl_renderbuffer_query_max_size(tzl_gl_renderbuffer *, int32_t *width, int32_t *height)
{
    if (!width || !height) return TZL_ERR_INVALID_PTR;
    GLint size = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE_EXT, &size);
    *width = *height = size;
    return TZL_ERR_NONE;
}

// Reads the width from GL, while the width field holds what was passed to create.
long tzl_gl_renderbuffer_query_width(tzl_gl_renderbuffer *rb, int32_t *value)
{
    return queryParameter(rb, GL_RENDERBUFFER_WIDTH_EXT, value);
}

long tzl_gl_renderbuffer_query_height(tzl_gl_renderbuffer *rb, int32_t *value)
{
    return queryParameter(rb, GL_RENDERBUFFER_HEIGHT_EXT, value);
}

long tzl_gl_renderbuffer_query_internal_format(tzl_gl_renderbuffer *rb, int32_t *value)
{
    return queryParameter(rb, GL_RENDERBUFFER_INTERNAL_FORMAT_EXT, value);
}

}  // extern "C"
