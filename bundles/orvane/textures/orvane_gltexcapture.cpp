// Capture into textures: between "begin_capture" and "end_capture" the render context
// draws into the texture (and up to fifteen more at once) through a framebuffer with a
// depth buffer and the viewport at the texture's size.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <tuple>
#include <utility>

#include "ruv/atom.h"
#include "ruv/post.h"
#include "tzl_glprocs.h"
#include "tzl_gltexcommon.h"
#include "tzl_gltextures.h"

namespace {

// Size of the image a capture draws into, by `dim` and `rectangle`.
std::pair<long, long> captureSize(const tzl_gl_texture *x)
{
    if (x->rectangle) return {std::max(x->dim[0], 1L), std::max(x->dim[1], 1L)};
    const long side = std::max(nextPowerOfTwo(x->dim[0]), nextPowerOfTwo(x->dim[1]));
    return {side, side};
}

// The GL texture as a capture target: its size, no data.
long createCaptureTarget(tzl_gl_texture *x)
{
    tzl_gl_texture_delete_name(x);
    x->capturing = 1;
    if (long status = tzl_gl_texture_create(x)) return status;
    glDisable(static_cast<GLenum>(x->gltarget));
    x->destroy_pending = 0;
    return tzl_gl_report_error("tzl.gl.texture: error creating texture for capture");
}

// The texture's capture framebuffer, made when missing, with no GL objects.
tzl_gl_fbo *emptyCaptureFbo(tzl_gl_texture *x)
{
    if (!x->capture_fbo) x->capture_fbo = static_cast<tzl_gl_fbo *>(tzl_object_new(gensym("tzl_gl_fbo")));
    if (x->capture_fbo) tzl_gl_fbo_destroy(x->capture_fbo);
    return x->capture_fbo;
}

bool captureNeedsRebuild(const tzl_gl_texture *x)
{
    if (!x->capture_fbo || !x->capture_fbo->framebuffer || x->texture_id < 0 || x->capturing == 0) return true;
    if (x->destroy_pending || x->storage_dirty) return true;
    const auto [w, h] = captureSize(x);
    return x->capture_fbo->width != w || x->capture_fbo->height != h;
}

// What a capture leaves as it found: the texture target enabled, and its binding.
struct SavedTexture {
    GLenum target = 0;
    GLint name = 0;
};
SavedTexture g_saved;

void saveTextureState()
{
    g_saved = {};
    if (glIsEnabled(GL_TEXTURE_RECTANGLE_ARB)) {
        g_saved.target = GL_TEXTURE_RECTANGLE_ARB;
        glGetIntegerv(GL_TEXTURE_BINDING_RECTANGLE_ARB, &g_saved.name);
    } else if (glIsEnabled(GL_TEXTURE_2D)) {
        g_saved.target = GL_TEXTURE_2D;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &g_saved.name);
    }
}

void restoreTextureState()
{
    if (g_saved.name) {
        glEnable(g_saved.target);
        glBindTexture(g_saved.target, static_cast<GLuint>(g_saved.name));
    }
    g_saved = {};
}

void enterCapture(tzl_gl_texture *x, long count, tzl_gl_texture **list)
{
    saveTextureState();
    glDisable(GL_SCISSOR_TEST);
    tzl_gl_fbo_bind(x->capture_fbo);
    tzl_gl_report_error("tzl.gl.readback: error entering FBO");
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_VIEWPORT_BIT);
    // The first target clears to its erase colour, the others to transparent black.
    GLenum buffers[16];
    for (long i = 0; i < count; ++i) {
        buffers[i] = static_cast<GLenum>(GL_COLOR_ATTACHMENT0_EXT + i);
        if (!list[i]->autoclear) continue;
        float c[4] = {0, 0, 0, 0};
        if (i == 0) tzl_gl_texture_get_erase_color(x, c);
        if (count > 1) glDrawBuffer(buffers[i]);
        glClearColor(c[0], c[1], c[2], c[3]);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    if (count > 1) {
        tzl_gl_report_error("tzl.gl.readback: error entering FBO");
        gl()->DrawBuffersARB(static_cast<GLsizei>(count), buffers);
    }
    glViewport(0, 0, static_cast<GLsizei>(x->capture_fbo->width), static_cast<GLsizei>(x->capture_fbo->height));
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    tzl_gl_report_error("tzl.gl.readback: error entering FBO");
}

// Sets the first texture's framebuffer up for the list when it is not, and enters it.
long startCapture(tzl_gl_texture *x, long count, tzl_gl_texture **list)
{
    tzl_gl_fbo *f = x->capture_fbo;
    if (!f) return TZL_ERR_INVALID_PTR;
    if (count < 2) {
        if (f->attachment != GL_COLOR_ATTACHMENT0_EXT || f->target_count != 1) {
            if (long status = tzl_gl_fbo_destroy(f)) return status;
        }
        if (!f->framebuffer) {
            if (long status = tzl_gl_fbo_init_capture(f, x)) return status;
        }
    } else {
        for (long i = 0; i < count; ++i) {
            if (!list[i]->capture_fbo) return TZL_ERR_GENERIC;
            if (list[i]->capture_fbo->attachment != static_cast<uint32_t>(GL_COLOR_ATTACHMENT0_EXT + i)) {
                tzl_gl_fbo_destroy(f);
                break;
            }
        }
        if (f->target_count != count) {
            if (long status = tzl_gl_fbo_destroy(f)) return status;
        }
        if (!f->framebuffer) {
            if (long status = tzl_gl_fbo_init_capture_array(f, count, list)) return status;
        }
    }
    enterCapture(x, count, list);
    return tzl_gl_report_error("tzl.gl.readback.fbo: error starting capture");
}

void leaveCapture(tzl_gl_texture *x)
{
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
    tzl_gl_fbo_unbind(x->capture_fbo);
    restoreTextureState();
    tzl_gl_report_error("tzl.gl.readback: error leaving FBO");
}

}  // namespace

extern "C" {

long tzl_gl_texture_setup_capture(tzl_gl_texture *x)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    x->support = tzl_gl_get_support();
    if (!supportValid(x)) {
        object_error(asObject(x), "tzl.gl.texture: unable to setup readback mechanism: opengl support uninitialized!");
        return TZL_ERR_GENERIC;
    }
    x->gltarget = tzl_gl_texture_choose_target2d(x);
    std::tie(x->width, x->height) = captureSize(x);
    if (x->capture_depthbits) x->capture_depthbits = x->support->depth_bits;
    if (!x->colormode_flags) x->colormode_flags = TZL_GL_RGBA;
    x->glformat = tzl_gl_texture_format_for_flags(x->colormode_flags, x->type);
    x->glinternal = tzl_gl_texture_internal_for_format(static_cast<uint32_t>(x->glformat), x->type);
    x->capturing = 1;
    x->gldatatype = tzl_gl_texture_get_datatype(x, x->type);
    if (!emptyCaptureFbo(x)) return TZL_ERR_INVALID_PTR;
    if (long status = createCaptureTarget(x)) return status;
    if (long status = tzl_gl_fbo_init_capture(x->capture_fbo, x)) return status;
    return tzl_gl_report_error("tzl.gl.texture: error setting up readback mechanism for capture");
}

long tzl_gl_texture_capture_conform(tzl_gl_texture *first, tzl_gl_texture *other)
{
    if (!first || !other) return TZL_ERR_INVALID_PTR;
    if (other->texture_id >= 0 && other->capturing > 0 && other->gltarget == first->gltarget &&
        other->width == first->width && other->height == first->height && other->glformat == first->glformat &&
        other->glinternal == first->glinternal && other->gldatatype == first->gldatatype &&
        !other->destroy_pending && !other->storage_dirty)
        return TZL_ERR_NONE;
    other->gltarget = first->gltarget;
    other->width = first->width;
    other->height = first->height;
    other->glformat = first->glformat;
    other->glinternal = first->glinternal;
    other->gldatatype = first->gldatatype;
    other->colormode_flags = first->colormode_flags;
    other->support = tzl_gl_get_support();
    if (long status = createCaptureTarget(other)) return status;
    if (!emptyCaptureFbo(other)) return TZL_ERR_INVALID_PTR;
    return tzl_gl_report_error("tzl.gl.texture: error conforming textures");
}

long tzl_gl_texture_begin_capture(tzl_gl_texture *x, symbol *, long argc, atom *argv)
{
    if (!x) return TZL_ERR_GENERIC;
    if (!tzl_gl_get_context()) return TZL_ERR_GENERIC;
    // The texture first, then each further texture among the arguments, as many as the
    // framebuffer can draw into at once (at most sixteen).
    int32_t attachments = 0;
    tzl_gl_fbo_query_max_color_attachments(x->capture_fbo, &attachments);
    const long most = std::clamp<long>(attachments, 1, 16);
    tzl_gl_texture *list[16] = {x};
    long count = 1;
    for (long i = 0; argv && i < argc && count < most; ++i) {
        if (atom_gettype(argv + i) != atomtype_obj) continue;
        auto *t = static_cast<tzl_gl_texture *>(atom_getobj(argv + i));
        if (!t || !tzl_object_is(t) || tzl_object_classname(t) != S().tzl_gl_texture) continue;
        if (std::find(list, list + count, t) != list + count) continue;
        list[count++] = t;
    }
    if (captureNeedsRebuild(x)) {
        for (long i = 1; i < count; ++i) list[i]->storage_dirty = 1;
        if (long status = tzl_gl_texture_setup_capture(x)) return status;
    }
    for (long i = 1; i < count; ++i) {
        if (long status = tzl_gl_texture_capture_conform(x, list[i])) return status;
    }
    if (x->capturing != 3) {
        x->capturing = 3;
        if (long status = startCapture(x, count, list)) return status;
    }
    return tzl_gl_report_error("tzl.gl.texture: error binding readback mechanism for capture");
}

long tzl_gl_texture_end_capture(tzl_gl_texture *x)
{
    if (!x) return TZL_ERR_GENERIC;
    if (x->capture_fbo && x->capturing == 3) {
        leaveCapture(x);
        x->capturing = 2;
    }
    return tzl_gl_report_error("tzl.gl.texture: error disabling readback mechanism for capture");
}

long tzl_gl_texture_end_capture_method(tzl_gl_texture *x, symbol *, long, atom *)
{
    return tzl_gl_texture_end_capture(x);
}

long tzl_gl_texture_has_capture_objects(tzl_gl_texture *x)
{
    return x && x->capture_fbo;
}

long tzl_gl_texture_capture_provides_image(tzl_gl_texture *)
{
    // The framebuffer draws into the texture's own image.
    return 0;
}

void tzl_gl_texture_destroy_capture(tzl_gl_texture *x)
{
    tzl_gl_texture_free_capture(x);
}

void tzl_gl_texture_free_capture(tzl_gl_texture *x)
{
    if (!x || !x->capture_fbo) return;
    void *fbo = x->capture_fbo;
    x->capture_fbo = nullptr;
    tzl_object_free(fbo);
}

}  // extern "C"
