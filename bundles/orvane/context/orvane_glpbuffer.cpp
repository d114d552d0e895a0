// Pbuffer capture: a pixel buffer with a context of its own that shares objects with the
// context current at set-up, made current around the drawing and copied into the texture
// when the drawing ends.
#include <GL/gl.h>
#include <GL/glext.h>

#include <initializer_list>

#include "platform/tazzle/tazzleapi.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "tzl_glpbuffer.h"

namespace {

constexpr uint32_t kAttrDepthSize = 12;
constexpr uint32_t kAttrStencilSize = 13;
constexpr uint32_t kAttrAccelerated = 73;
constexpr unsigned long kAllAttributeGroups = 0xFFFFF;

constexpr const char *kBindCheck = "tzl.gl.pbuffer: error binding pbuffer";

// A pixel format from a list; when the list asks for acceleration and the system has no
// accelerated renderer (a software one is all there is), the same list without it.
nsgl_pixelformat *choose(uint32_t *display, uint32_t *list, long count)
{
    if (nsgl_pixelformat *pf = nsglChoosePixelFormat(display, list)) return pf;
    long kept = 0;
    bool asked = false;
    for (long i = 0; i < count; ++i) {
        if (list[i] == kAttrAccelerated) {
            asked = true;
            continue;
        }
        list[kept++] = list[i];
    }
    if (!asked) return nullptr;
    list[kept] = 0;
    return nsglChoosePixelFormat(display, list);
}

// Back to the parent when the pbuffer's own record is the current one, so that the
// current record never outlives the pbuffer nor stays on it by mistake.
void leaveOwnContext(tzl_gl_pbuffer *pb)
{
    if (pb->context && tzl_gl_stored_context() == pb->context) tzl_gl_set_context(pb->parent);
}

// Copies the pixel buffer into level 0 of the texture, bound on its target in the
// pbuffer's context. Targets other than 1-D, 2-D and rectangle copy nothing.
void copyIntoTexture(const tzl_gl_pbuffer *pb)
{
    const GLenum target = static_cast<GLenum>(pb->target);
    const GLsizei width = static_cast<GLsizei>(pb->width), height = static_cast<GLsizei>(pb->height);
    switch (target) {
        case GL_TEXTURE_1D:
            glBindTexture(target, static_cast<GLuint>(pb->texture_name));
            glCopyTexSubImage1D(target, 0, 0, 0, 0, width);
            break;
        case GL_TEXTURE_2D:
        case GL_TEXTURE_RECTANGLE_ARB:
            glBindTexture(target, static_cast<GLuint>(pb->texture_name));
            glCopyTexSubImage2D(target, 0, 0, 0, 0, 0, width, height);
            break;
        default:
            break;
    }
}

}  // namespace

extern "C" {

tzl_gl_pbuffer *tzl_gl_pbuffer_new(void)
{
    auto *pb = static_cast<tzl_gl_pbuffer *>(sysmem_newptrclear(sizeof(tzl_gl_pbuffer)));
    if (pb) pb->mode = -1;
    return pb;
}

long tzl_gl_pbuffer_reset(tzl_gl_pbuffer *pb)
{
    if (!pb) return TZL_ERR_INVALID_PTR;
    *pb = tzl_gl_pbuffer{};
    pb->mode = -1;
    pb->pixelformat_made = -1;
    return TZL_ERR_NONE;
}

long tzl_gl_pbuffer_destroy(tzl_gl_pbuffer *pb)
{
    if (!pb) return TZL_ERR_INVALID_PTR;
    tzl_gl_pbuffer_destroy_native(pb);
    tzl_gl_pbuffer_reset(pb);
    return tzl_gl_report_error("tzl.gl.pbuffer: error destroying pbuffer");
}

void tzl_gl_pbuffer_free(tzl_gl_pbuffer *pb)
{
    if (!pb) return;
    tzl_gl_pbuffer_destroy(pb);
    sysmem_freeptr(pb);
}

long tzl_gl_pbuffer_describe_texture(void *texture, tzl_gl_pbuffer_texture *out)
{
    if (!texture || !out) return TZL_ERR_INVALID_PTR;
    const auto get = [texture](const char *name) { return tzl_attr_getlong(texture, gensym(name)); };
    *out = {get("glid"),  get("gltarget"), get("glinternal"),       get("gldatatype"),
            get("width"), get("height"),   get("capture_depthbits")};
    return TZL_ERR_NONE;
}

long tzl_gl_pbuffer_init_capture(tzl_gl_pbuffer *pb, void *texture, long mode)
{
    tzl_gl_pbuffer_texture described;
    if (!pb || tzl_gl_pbuffer_describe_texture(texture, &described)) return TZL_ERR_INVALID_PTR;
    return tzl_gl_pbuffer_init_capture_described(pb, &described, mode);
}

long tzl_gl_pbuffer_attach(tzl_gl_pbuffer *pb, void *texture)
{
    tzl_gl_pbuffer_texture described;
    if (!pb || tzl_gl_pbuffer_describe_texture(texture, &described)) return TZL_ERR_INVALID_PTR;
    return tzl_gl_pbuffer_attach_described(pb, &described);
}

long tzl_gl_pbuffer_init_capture_described(tzl_gl_pbuffer *pb, const tzl_gl_pbuffer_texture *texture,
                                           long mode)
{
    if (!pb || !texture) return TZL_ERR_INVALID_PTR;
    tzl_gl_context *parent = tzl_gl_get_context();
    if (!parent) {
        object_error(nullptr, "tzl.gl.pbuffer: unable to get current render context!");
        return TZL_ERR_GENERIC;
    }
    if (!parent->support || !parent->support->pbuffer) {
        object_error(nullptr, "tzl.gl.pbuffer: hardware does not support pbuffers!");
        return TZL_ERR_GENERIC;
    }
    // A set-up over one that was not destroyed would lose its native objects.
    if (pb->context || pb->native) tzl_gl_pbuffer_destroy_native(pb);
    auto *own = static_cast<tzl_gl_context *>(sysmem_newptrclear(sizeof(tzl_gl_context)));
    if (!own) {
        object_error(nullptr, "tzl.gl.pbuffer: unable to create current render context: out of memory!");
        return TZL_ERR_GENERIC;
    }
    pb->parent = parent;
    *own = *parent;
    // The parent's native context is not the pbuffer's: until its own is made the
    // record has none, so that releasing a failed set-up never touches the parent's.
    own->native = nullptr;
    pb->context = own;

    pb->texture_name = texture->name;
    pb->target = texture->target;
    pb->internal_format = texture->internal_format;
    pb->data_type = texture->data_type;
    pb->width = texture->width;
    pb->height = texture->height;
    pb->depth_bits = texture->depth_bits;
    pb->mip_level = 0;
    pb->mode = mode;
    pb->attached_texture = 0;

    nsgl_pixelformat *pf = tzl_gl_pbuffer_pixelformat_from_context(pb, parent);
    if (!pf) {
        pb->pixelformat_made = 0;
        return TZL_ERR_GENERIC;
    }
    pb->pixelformat_made = 1;
    const long made = tzl_gl_pbuffer_create_native(pb, pf);
    nsglDestroyPixelFormat(pf);
    if (made) return made;
    pb->created = 1;
    if (long status = tzl_gl_pbuffer_attach_described(pb, texture)) return status;
    return tzl_gl_report_error("tzl.gl.pbuffer: error initializing capture");
}

long tzl_gl_pbuffer_attach_described(tzl_gl_pbuffer *pb, const tzl_gl_pbuffer_texture *texture)
{
    if (!pb || !texture) return TZL_ERR_INVALID_PTR;
    if (pb->attached_texture) {
        object_error(nullptr, "tzl.gl.pbuffer: already bound to a texture");
    } else if (pb->mode == TZL_GL_PBUFFER_RTT) {
        glFlush();
        pb->attached_texture = texture->name;
        if (pb->target > 0)
            glBindTexture(static_cast<GLenum>(pb->target), static_cast<GLuint>(pb->attached_texture));
        if (long status = tzl_gl_pbuffer_platform_attach(pb, texture)) return status;
    }
    return tzl_gl_report_error("tzl.gl.pbuffer: error attaching texture to pbuffer");
}

long tzl_gl_pbuffer_bind(tzl_gl_pbuffer *pb)
{
    // Without native objects there is nothing to draw into: the current context stays.
    if (!pb || !pb->context || !pb->parent || !pb->created || !pb->context->native) return TZL_ERR_GENERIC;
    tzl_gl_report_error(kBindCheck);
    long screen = -1;
    if (tzl_gl_pbuffer_prebind(pb, &screen) || screen == -1) return TZL_ERR_GENERIC;
    tzl_gl_report_error(kBindCheck);
    tzl_gl_set_context(pb->context);
    if (tzl_gl_get_context() != pb->context) {
        object_error(nullptr, "tzl.gl.pbuffer: unable to set current pbuffer context!");
        tzl_gl_set_context(pb->parent);
        return TZL_ERR_GENERIC;
    }
    tzl_gl_report_error(kBindCheck);
    tzl_gl_pbuffer_platform_bind(pb, screen);
    return tzl_gl_report_error(kBindCheck);
}

long tzl_gl_pbuffer_unbind(tzl_gl_pbuffer *pb)
{
    if (!pb || !pb->context || !pb->parent) return TZL_ERR_GENERIC;
    // GLX cannot source a texture from a pixel buffer: render to texture copies too.
    if (pb->mode == TZL_GL_PBUFFER_CTT || pb->mode == TZL_GL_PBUFFER_RTT) {
        if (pb->texture_name <= 0) {
            leaveOwnContext(pb);
            return TZL_ERR_GENERIC;
        }
        // Only what was drawn into the pixel buffer is copied: unbound without a bind,
        // the parent's drawing would land in the texture.
        if (tzl_gl_get_context() == pb->context) copyIntoTexture(pb);
    }
    tzl_gl_set_context(pb->parent);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
    return tzl_gl_report_error(kBindCheck);
}

long tzl_gl_pbuffer_bind_texture(void)
{
    return TZL_ERR_NONE;
}

long tzl_gl_pbuffer_unbind_texture(void)
{
    return TZL_ERR_NONE;
}

long tzl_gl_pbuffer_pixelformat_attributes(const tzl_gl_pbuffer *pb, const tzl_gl_context *parent,
                                           uint32_t *list, long max)
{
    if (!pb || !list) return -1;
    uint32_t made[16];
    long n = 0;
    made[n++] = 90;  // pixel buffer
    made[n++] = 72;  // no recovery
    made[n++] = kAttrAccelerated;
    if (pb->data_type == GL_FLOAT) {
        const uint32_t floating[] = {58, 8, 96, 11, 32};
        for (uint32_t v : floating) made[n++] = v;
    }
    const nsgl_context *native = parent ? parent->native : nullptr;
    const long screen = nsglGetVirtualScreen(native);
    for (uint32_t attribute : {kAttrDepthSize, kAttrStencilSize}) {
        const long size = nsglDescribeContextPixelFormat(native, attribute, screen);
        if (size > 0) {
            made[n++] = attribute;
            made[n++] = static_cast<uint32_t>(size);
        }
    }
    if (n + 1 > max) return -1;
    for (long i = 0; i < n; ++i) list[i] = made[i];
    list[n] = 0;
    return n;
}

nsgl_pixelformat *tzl_gl_pbuffer_pixelformat_from_context(tzl_gl_pbuffer *pb, tzl_gl_context *parent)
{
    if (!pb || !parent) return nullptr;
    uint32_t list[16];
    const long count = tzl_gl_pbuffer_pixelformat_attributes(pb, parent, list, 16);
    if (count < 0) return nullptr;
    return choose(&parent->display, list, count);
}

long tzl_gl_pbuffer_create_native(tzl_gl_pbuffer *pb, nsgl_pixelformat *pf)
{
    if (!pb || !pf || !pb->context || !pb->parent) return TZL_ERR_INVALID_PTR;
    tzl_gl_context_data data;
    tzl_gl_context_data_init(&data);
    data.native_pixelformat = pf;
    if (tzl_gl_context_docreate(&data, pb->parent) || !data.native) return TZL_ERR_GENERIC;
    // Drivers that keep no copyable state refuse; the drawing sets what it needs.
    nsglCopyContext(pb->parent->native, data.native, kAllAttributeGroups);
    pb->context->native = data.native;
    pb->native =
        nsglCreatePBuffer(pf, GL_TEXTURE_RECTANGLE_ARB, GL_RGBA, pb->mip_level, pb->width, pb->height);
    if (!pb->native) return TZL_ERR_GENERIC;
    // Drawn into from the first time it is current, so its viewport starts at its size.
    nsglSetPBuffer(pb->context->native, pb->native, 0, pb->mip_level,
                   nsglGetVirtualScreen(pb->parent->native));
    return TZL_ERR_NONE;
}

long tzl_gl_pbuffer_prebind(tzl_gl_pbuffer *pb, long *screen_out)
{
    if (!pb || !pb->parent || !screen_out) return TZL_ERR_INVALID_PTR;
    *screen_out = nsglGetVirtualScreen(pb->parent->native);
    return TZL_ERR_NONE;
}

long tzl_gl_pbuffer_platform_bind(tzl_gl_pbuffer *pb, long screen)
{
    if (!pb || !pb->context || !pb->context->native) return TZL_ERR_INVALID_PTR;
    if (long status = nsglSetPBuffer(pb->context->native, pb->native, 0, pb->mip_level, screen))
        return status;
    if (pb->attached_texture > 0 && pb->target > 0)
        glBindTexture(static_cast<GLenum>(pb->target), static_cast<GLuint>(pb->attached_texture));
    return TZL_ERR_NONE;
}

// GLX has no call that sources a texture's image from a pixel buffer; the texture is
// only recorded (by the attach) and filled by the copy at unbind.
long tzl_gl_pbuffer_platform_attach(tzl_gl_pbuffer *pb, const tzl_gl_pbuffer_texture *texture)
{
    return pb && texture ? TZL_ERR_NONE : TZL_ERR_INVALID_PTR;
}

long tzl_gl_pbuffer_destroy_native(tzl_gl_pbuffer *pb)
{
    if (!pb) return TZL_ERR_INVALID_PTR;
    leaveOwnContext(pb);
    if (pb->context && pb->context->native) nsglSetPBuffer(pb->context->native, nullptr, 0, 0, 0);
    if (pb->native) {
        nsglDestroyPBuffer(pb->native);
        pb->native = nullptr;
    }
    if (pb->context) {
        if (pb->context->native) nsglDestroyContext(pb->context->native);
        sysmem_freeptr(pb->context);
        pb->context = nullptr;
    }
    pb->created = 0;
    return TZL_ERR_NONE;
}

nsgl_pixelformat *tzl_gl_pbuffer_default_pixelformat(tzl_gl_pbuffer *pb)
{
    if (!pb) return nullptr;
    uint32_t list[5] = {90, kAttrAccelerated};
    long count = 2;
    if (pb->depth_bits > 0) {
        list[count++] = kAttrDepthSize;
        list[count++] = static_cast<uint32_t>(pb->depth_bits);
    }
    list[count] = 0;
    uint32_t display = 0;
    return choose(&display, list, count);
}

}  // extern "C"
