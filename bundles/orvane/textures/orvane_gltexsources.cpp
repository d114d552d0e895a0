// Texture sources inside the GL: grabs of the frame buffer's colour or depth into the
// texture ("screen_grab", "depth_grab"), the grab format that `capture_buffer` switches
// to, and the capture source whose finished frames the texture grabs.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>

#include "ruv/atom.h"
#include "ruv/post.h"
#include "tzl_gltexcommon.h"
#include "tzl_ob3d.h"

namespace {

// Makes a GL name for the texture in its own render context (the current one when
// none can be reached), and puts back the context that was current.
void nameInOwnContext(tzl_gl_texture *x)
{
    // A negative id means no GL name exists yet, so repeated calls return here and keep the name
    // already made.
    if (x->texture_id >= 0) return;
    tzl_gl_context *before = tzl_gl_get_context();
    const bool own = tzl_ob3d_set_context(x) == 0 && tzl_gl_get_context();
    // A failed switch may still have left another context current, so the earlier one goes back
    // before the name is made. GL names belong to a context (or its share group), and one made in
    // the wrong context would not refer to this texture.
    if (!own && before && tzl_gl_get_context() != before) tzl_gl_set_context(before);
    if (!tzl_gl_get_context()) return;  // no context at all: the next bind makes the name
    GLuint name = 0;
    glGenTextures(1, &name);
    x->texture_id = name;
    x->gl_context = tzl_gl_get_context();
    if (before && tzl_gl_get_context() != before) tzl_gl_set_context(before);
}

// True when the texture's present mode does not fit the buffer to grab, or when a format change is
// still pending. With a `capture_buffer` that is neither colour nor depth, only the two pending
// flags count.
bool needsGrabFormat(const tzl_gl_texture *x)
{
    const tzl_gl_texture_syms &s = S();
    return (x->capture_buffer == s.color && x->colormode_flags != TZL_GL_RGBA) ||
           (x->capture_buffer == s.depth && x->colormode_flags != TZL_GL_DEPTH) || x->destroy_pending ||
           x->storage_dirty;
}

void setDimTo(tzl_gl_texture *x, long w, long h)
{
    atom a[2];
    atom_setlong(a, w);
    atom_setlong(a + 1, h);
    tzl_object_method_typed(x, S().dim, 2, a, nullptr);
}

// The read buffer set to the draw buffer for the time of a grab.
struct ReadFromDrawBuffer {
    GLint read = 0;
    ReadFromDrawBuffer()
    {
        GLint draw = 0;
        glGetIntegerv(GL_DRAW_BUFFER, &draw);
        glGetIntegerv(GL_READ_BUFFER, &read);
        // glCopyTexSubImage reads colour from the read buffer, which can differ from the buffer
        // just drawn to.
        glReadBuffer(static_cast<GLenum>(draw));
        if (tzl_gl_texture_verbose)
            post("tzl_gl_texture_screen_grab glReadBuffer=%x", static_cast<unsigned>(draw));
    }
    ~ReadFromDrawBuffer() { glReadBuffer(static_cast<GLenum>(read)); }
    ReadFromDrawBuffer(const ReadFromDrawBuffer &) = delete;
    ReadFromDrawBuffer &operator=(const ReadFromDrawBuffer &) = delete;
};

}  // namespace

extern "C" {

// Picks mode, type and GL formats to suit `capture_buffer`; a symbol other than colour or depth
// keeps the present mode and type. It leaves `adapt` at 1, so callers that must preserve that
// setting save it first and put it back. If no format fits, the three GL format fields keep their
// old values, though the mode and the pending flags have already changed.
long tzl_gl_texture_format_for_grab(tzl_gl_texture *x)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    const tzl_gl_texture_syms &s = S();
    x->adapt = 1;
    x->flip = 0;
    x->storage_dirty = 1;
    x->destroy_pending = 1;
    if (x->capture_buffer == s.depth) {
        x->colormode = s.depth;
        x->type = s.long_;
        x->colormode_flags = TZL_GL_DEPTH;
    } else if (x->capture_buffer == s.color) {
        x->colormode = s.argb;
        x->type = s.char_;
        x->colormode_flags = TZL_GL_RGBA;
    }
    uint32_t internal = 0, format = 0, datatype = 0;
    if (long status = tzl_gl_texture_choose_internal_format(x->colormode, x->type, &internal, &format,
                                                            &datatype, x->colormode_flags)) {
        object_error(asObject(x), "tzl.gl.texture: unsupported texture format!");
        return status;
    }
    x->glinternal = internal;
    x->glformat = format;
    x->gldatatype = datatype;
    nameInOwnContext(x);
    return TZL_ERR_NONE;
}

long tzl_gl_texture_screen_grab(tzl_gl_texture *x, long width, long height, long inset)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    long x0 = 0, y0 = 0;
    if (inset > 0) {
        if (width < 2) {
            x0 = width - 1;
            y0 = 0;
        } else {
            // The row offset is limited by the height as well: inset 10 on a 640 by 8 frame gives
            // x0 = 10 and y0 = 7.
            x0 = std::min(inset, width - 1);
            y0 = std::min(x0, height - 1);
        }
    }
    if (tzl_gl_texture_verbose)
        post("tzl_gl_texture_screen_grab %d %d %d %d", static_cast<int>(width), static_cast<int>(height),
             static_cast<int>(x0), static_cast<int>(y0));
    // The size is settled before the format check below, because that call turns `adapt` on.
    // Without `rectangle`, a 640 by 480 frame asks for 1024 by 512.
    if (x->adapt) {
        long w = width - x0, h = height - y0;
        if (!x->rectangle) {
            w = nextPowerOfTwo(w);
            h = nextPowerOfTwo(h);
        }
        setDimTo(x, w, h);
    }
    if (needsGrabFormat(x)) tzl_gl_texture_format_for_grab(x);
    glFlush();
    if (tzl_gl_texture_bind(x, nullptr, 0, nullptr)) {
        error("tzl.gl.texture: error binding texture for screen grab!");
        return TZL_ERR_GENERIC;
    }
    const long tw = x->width, th = x->height;
    // A frame larger than the texture is grabbed from its middle: 640 by 480 into 512 by 256
    // starts at 64, 112. A larger texture would give a negative start, hence the floor of 0.
    const long cx = std::max((width - tw) / 2, 0L), cy = std::max((height - th) / 2, 0L);
    long gx = cx + x0, gy = cy + y0;
    if (gx >= std::min(tw, width)) gx = std::min(tw, width);
    if (gy >= std::min(th, height)) gy = std::min(th, height);
    const long w = std::min(width - gx, tw), h = std::min(height - gy, th);
    {
        // Lives only for this block, so the read buffer is restored before the error report and
        // the unbind.
        ReadFromDrawBuffer reading;
        // An empty region, such as from a frame of zero width, only posts a warning; the texture
        // is still unbound and the call returns success.
        if (w <= 0 || h <= 0) {
            object_post(asObject(x), "tzl.gl.texture: warning attempting to grab empty region");
        } else if (x->gltarget == GL_TEXTURE_2D || x->gltarget == GL_TEXTURE_RECTANGLE_ARB) {
            if (tzl_gl_texture_verbose)
                post("tzl_gl_texture_screen_grab glCopyTexSubImage2D %s",
                     x->gltarget == GL_TEXTURE_2D ? "GL_TEXTURE_2D" : "GL_TEXTURE_RECTANGLE_ARB");
            // Writes from texel 0, 0 into existing storage. With a 640 by 480 frame in a 1024 by
            // 512 texture, the texels beyond the frame keep their old content.
            glCopyTexSubImage2D(static_cast<GLenum>(x->gltarget), 0, 0, 0, static_cast<GLint>(gx),
                                static_cast<GLint>(gy), static_cast<GLsizei>(w), static_cast<GLsizei>(h));
        } else if (x->gltarget == GL_TEXTURE_1D) {
            // A 1D texture takes the single row at gy, so h plays no part beyond the empty check.
            glCopyTexSubImage1D(GL_TEXTURE_1D, 0, 0, static_cast<GLint>(gx), static_cast<GLint>(gy),
                                static_cast<GLsizei>(w));
        }
    }
    tzl_gl_report_error("tzl.gl.texture: error grabbing screen");
    tzl_gl_texture_unbind(x, nullptr, 0, nullptr);
    // Also covers grabs that skipped the format call, which clears `flip` too.
    x->flip = 0;
    return TZL_ERR_NONE;
}

long tzl_gl_texture_depth_grab(tzl_gl_texture *x, long width, long height)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    // Saved because the format call sets `adapt` to 1; it is restored below even when the bind
    // fails.
    const long adapt = x->adapt;
    setDimTo(x, width, height);
    if (x->capture_buffer != S().depth) {
        x->capture_buffer = S().depth;
        tzl_gl_texture_format_for_grab(x);
    }
    glFlush();
    long status = tzl_gl_texture_bind(x, nullptr, 0, nullptr);
    if (!status) {
        // Unlike the sub-image copy, this respecifies level 0 at the texture's own size. With a
        // depth format GL reads the depth buffer, so the read buffer needs no switching.
        glCopyTexImage2D(static_cast<GLenum>(x->gltarget), 0, static_cast<GLenum>(x->glinternal), 0, 0,
                         tzl_gl_size(x->width), tzl_gl_size(x->height), 0);
        tzl_gl_report_error("tzl.gl.texture: error grabbing depth");
        status = tzl_gl_texture_unbind(x, nullptr, 0, nullptr);
    }
    x->adapt = adapt;
    return status;
}

long tzl_gl_texture_set_capture_source(tzl_gl_texture *x, symbol *name)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    // The old source is detached first, while its name is still held; otherwise its notifications
    // would keep coming.
    if (tzl_gl_texture_sym_nonempty(x->capture_source)) tzl_object_detach(x->capture_source, x);
    x->capture_source = name ? name : S().empty;
    x->capture_source_attached = 0;
    if (tzl_gl_texture_sym_nonempty(x->capture_source))
        x->capture_source_attached = tzl_object_attach(x->capture_source, x) != nullptr;
    return TZL_ERR_NONE;
}

// Retries an attachment that failed or was lost when the source was freed. Once attached, further
// calls do nothing.
void tzl_gl_texture_attach_capture_source(tzl_gl_texture *x)
{
    if (x && tzl_gl_texture_sym_nonempty(x->capture_source) && !x->capture_source_attached)
        tzl_gl_texture_set_capture_source(x, x->capture_source);
}

long tzl_gl_texture_notify(tzl_gl_texture *x, symbol *, symbol *msg, void *sender, void *)
{
    if (!x || !msg) return TZL_ERR_INVALID_PTR;
    if (msg == gensym("free")) {
        // Only the flag is dropped; the name stays, so a later source of the same name can be
        // attached again.
        x->capture_source_attached = 0;
        return TZL_ERR_NONE;
    }
    if (msg != gensym("capture_complete") || !sender) return TZL_ERR_NONE;
    const long width = tzl_attr_getlong(sender, gensym("width")),
               height = tzl_attr_getlong(sender, gensym("height"));
    if (x->capture_buffer == S().color) {
        const long adapt = x->adapt;
        // Makes the texture follow the size of the finished frame for this grab only; the user's
        // setting returns whether or not the grab succeeds.
        x->adapt = 1;
        const long status = tzl_gl_texture_screen_grab(x, width, height, 0);
        x->adapt = adapt;
        return status;
    }
    if (x->capture_buffer == S().depth) return tzl_gl_texture_depth_grab(x, width, height);
    return TZL_ERR_NONE;
}

ruv_err tzl_gl_texture_capture_buffer_set(tzl_gl_texture *x, void *, long argc, atom *argv)
{
    // A call without arguments leaves buffer and format alone and counts as success.
    if (argc < 1 || !argv) return 0;
    x->capture_buffer = atom_getsym(argv);
    return tzl_gl_texture_format_for_grab(x) ? TZL_ERR_GENERIC : 0;
}

ruv_err tzl_gl_texture_capture_source_set(tzl_gl_texture *x, void *, long argc, atom *argv)
{
    // No argument means the empty symbol, which detaches the present source and attaches nothing.
    return tzl_gl_texture_set_capture_source(x, argc > 0 && argv ? atom_getsym(argv) : S().empty);
}

}  // extern "C"
