// The one current context record of the process, the GL error check and the GL strings
// of the current native context.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdio>
#include <cstring>

#include "ruv/post.h"
#include "tzl_glcontext.h"

#ifndef GL_INVALID_FRAMEBUFFER_OPERATION
// Keeps the switch in glError compiling with a gl.h that lacks this name.
#define GL_INVALID_FRAMEBUFFER_OPERATION 0x0506
#endif

// Zero makes tzl_gl_report_error and tzl_gl_take_error_current answer 0 without calling
// glGetError, so errors already recorded stay in GL.
long _tzl_glerrorcheck = 1;

namespace {

// A borrowed pointer: nothing here allocates or frees the record, so whoever destroys it has to
// replace it through tzl_gl_set_context first.
tzl_gl_context *g_tzl_gl_context = nullptr;
object *g_active_error_object = nullptr;

// Each format holds exactly one %s, filled with the caller's label by way of glpost. A code
// outside the list, GL_NO_ERROR included, gives null, and tzl_gl_post_error then posts nothing.
const char *glError(GLenum code)
{
    switch (code) {
        case GL_INVALID_ENUM:
            return "%s: GL Error: Invalid enumeration";
        case GL_INVALID_VALUE:
            return "%s: GL Error: Invalid value";
        case GL_INVALID_OPERATION:
            return "%s: GL Error: Invalid operation";
        case GL_STACK_OVERFLOW:
            return "%s: GL Error: Stack overflow";
        case GL_STACK_UNDERFLOW:
            return "%s: GL Error: Stack underflow";
        case GL_OUT_OF_MEMORY:
            return "%s: GL Error: Out of memory";
        case GL_INVALID_FRAMEBUFFER_OPERATION:
            return "%s: GL Error: Invalid Framebuffer Operation";
        default:
            return nullptr;
    }
}

// GL strings are asked only while one of our records is current: without a context
// glGetString answers nothing useful and may not be called at all.
const char *currentString(GLenum name)
{
    if (!nsglGetCurrentContext()) return nullptr;
    return reinterpret_cast<const char *>(glGetString(name));
}

}  // namespace

extern "C" {

long tzl_gl_set_context(tzl_gl_context *ctx)
{
    // The record is stored before the native switch because tzl_gl_report_error looks it up
    // through tzl_gl_get_context. A null ctx, or one without a native context, changes only the
    // record and leaves the native current context as it was.
    g_tzl_gl_context = ctx;
    if (ctx && ctx->native) {
        nsglSetCurrentContext(ctx->native);
        tzl_gl_report_error("set context");
    }
    return 1;
}

tzl_gl_context *tzl_gl_get_context(void)
{
    tzl_gl_context *ctx = g_tzl_gl_context;
    if (!ctx || !ctx->native) return nullptr;
    // The stored record counts only while its native context is the current one. If another was
    // made current directly through nsgl, this gives null although tzl_gl_stored_context still
    // returns the record.
    return nsglIsCurrentContext(ctx->native) ? ctx : nullptr;
}

long tzl_gl_update_context(tzl_gl_context *ctx)
{
    if (!ctx || !ctx->native) return 0;
    if (ctx->target_kind != TZL_GL_TARGET_MATRIX) nsglUpdateContext(ctx->native);
    return 1;
}

void tzl_gl_context_dirty(void) {}

object *tzl_gl_get_active_error_object(void)
{
    return g_active_error_object;
}

void tzl_gl_set_active_error_object(object *ob)
{
    g_active_error_object = ob;
}

void glpost(const char *format, const char *text)
{
    object_post(g_active_error_object, format, text);
}

long tzl_gl_report_error(const char *label)
{
    return _tzl_glerrorcheck && tzl_gl_get_context() ? tzl_gl_report_error_current(label) : 0;
}

long tzl_gl_report_error_current(const char *label)
{
    // glGetError hands over one recorded code and clears it, so one call here reports at most one
    // error and further ones wait for the next check.
    const long code = tzl_gl_take_error_current();
    if (code) tzl_gl_post_error(code, label);
    return code;
}

long tzl_gl_take_error_current(void)
{
    return _tzl_glerrorcheck ? static_cast<long>(glGetError()) : 0;
}

void tzl_gl_post_error(long code, const char *label)
{
    if (const char *format = glError(static_cast<GLenum>(code))) glpost(format, label ? label : "");
}

long tzl_err_from_ruv_err(long status)
{
    switch (status) {
        case 0:
            return TZL_ERR_NONE;
        case -2:
            return TZL_ERR_INVALID_PTR;
        case -3:
            return TZL_ERR_DUPLICATE;
        case -4:
            return TZL_ERR_OUT_OF_MEMORY;
        default:
            return TZL_ERR_GENERIC;
    }
}

void tzl_gl_context_data_init(tzl_gl_context_data *data)
{
    if (!data) return;
    std::memset(data, 0, sizeof *data);
    // Has to follow the memset, which would otherwise leave the scale at 0 instead of the neutral
    // 1.
    data->scale = 1.0f;
}

const char *tzl_gl_get_vendor(void)
{
    return currentString(GL_VENDOR);
}
const char *tzl_gl_get_renderer(void)
{
    return currentString(GL_RENDERER);
}
const char *tzl_gl_get_version(void)
{
    return currentString(GL_VERSION);
}
const char *tzl_gl_get_extensions(void)
{
    return currentString(GL_EXTENSIONS);
}
const char *tzl_gl_get_glsl_version(void)
{
    return currentString(GL_SHADING_LANGUAGE_VERSION);
}
const char *tzl_gl_get_glu_version(void)
{
    return reinterpret_cast<const char *>(gluGetString(GLU_VERSION));
}

long tzl_gl_version_string_at_least(const char *version, long major, long minor, long release)
{
    // Parts that sscanf cannot read stay 0, so "2.1" becomes 2, 1, 0 and a null version counts as
    // 0.0.0. Asked for 2.0.5, "2.1" has an equal major, then 1 > 0 decides for yes and the release
    // is not compared.
    int have[3] = {0, 0, 0};
    if (version) std::sscanf(version, "%d.%d.%d", &have[0], &have[1], &have[2]);
    if (have[0] != major) return have[0] > major;
    if (have[1] != minor) return have[1] > minor;
    return have[2] >= release;
}

long tzl_gl_is_min_version(long major, long minor, long release)
{
    return tzl_gl_version_string_at_least(tzl_gl_get_version(), major, minor, release);
}

}  // extern "C"

extern "C" tzl_gl_context *tzl_gl_stored_context(void)
{
    return g_tzl_gl_context;
}
