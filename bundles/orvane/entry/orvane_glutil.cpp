// The draw-info record, texture coordinates on every active unit, and errors posted on
// behalf of a drawable.
#include <GL/gl.h>
#include <GL/glext.h>
#include <stdarg.h>
#include <stdio.h>

#include <algorithm>

#include "bundles/orvane/context/tzl_glprocs.h"
#include "bundles/orvane/ob3d/tzl_ob3d.h"
#include "ruv/post.h"
#include "tzl_glutil.h"

// The engine's current error object, where the engine has one.
extern "C" void *ruv_tzl_ob3d_geterrorob(void) __attribute__((weak));

namespace {

const t_ob3d *record(const tzl_gl_drawinfo *di)
{
    return di ? static_cast<const t_ob3d *>(di->ob3d) : nullptr;
}

const tzl_gl_support *support(const tzl_gl_drawinfo *di)
{
    return di && di->context ? di->context->support : nullptr;
}

bool multitexture(const tzl_gl_drawinfo *di)
{
    const tzl_gl_support *s = support(di);
    return s && s->multitexture;
}

// The per-unit calls go through the drawing context's own entry points.
tzl_gl_proctable *procs(const tzl_gl_drawinfo *di)
{
    return di && di->context && di->context->procs ? di->context->procs : _tzl_gl_get_proctable();
}

GLenum unit(long i)
{
    return static_cast<GLenum>(GL_TEXTURE0 + i);
}

// A coordinate from an array: the fixed-function call, and with multitexture the same on
// every active unit.
template <typename Slot>
void vectorCoord(tzl_gl_drawinfo *di, const float *v, void (*fixed)(const GLfloat *),
                 Slot tzl_gl_proctable::*slot)
{
    if (!v) return;
    fixed(v);
    if (!multitexture(di)) return;
    const long n = tzl_gl_drawinfo_active_textures(di);
    for (long i = 0; i < n; ++i) (procs(di)->*slot)(unit(i), v);
}

// The object a drawable's errors go to: the box its record names.
object *boxOf(void *obj)
{
    if (!obj) return nullptr;
    const auto *r = static_cast<const t_ob3d *>(tzl_ob3d_get(obj));
    return r ? static_cast<object *>(r->box) : nullptr;
}

}  // namespace

extern "C" {

long tzl_gl_drawinfo_setup(void *drawable, tzl_gl_drawinfo *di)
{
    if (!di) {
        tzl_gl_object_error(drawable, "tzl_gl_drawinfo_setup: invalid drawinfo pointer");
        return TZL_ERR_INVALID_PTR;
    }
    di->context = tzl_gl_get_context();
    if (!di->context) {
        tzl_gl_object_error(drawable, "tzl_gl_drawinfo_setup: no context");
        return TZL_ERR_GENERIC;
    }
    di->ob3d = tzl_ob3d_get(drawable);
    if (!di->ob3d) {
        tzl_gl_object_error(drawable, "tzl_gl_drawinfo_setup: no ob3d");
        return TZL_ERR_GENERIC;
    }
    return TZL_ERR_NONE;
}

long tzl_gl_drawinfo_active_textures(tzl_gl_drawinfo *di)
{
    const tzl_gl_support *s = support(di);
    const t_ob3d *r = record(di);
    if (!s || !r) return 0;
    // The count is the drawable's to set; no more names than the record holds.
    const long count = std::clamp(r->texturecount, 0L, static_cast<long>(TZL_OB3D_MAX_NAMES));
    return std::max(0L, std::min(s->texture_units, count));
}

void tzl_gl_texcoord1f(tzl_gl_drawinfo *di, float s)
{
    glTexCoord1f(s);
    const long n = tzl_gl_drawinfo_active_textures(di);
    for (long i = 0; i < n; ++i) procs(di)->MultiTexCoord1fARB(unit(i), s);
}

// With multitexture every unit up to the active ones takes the coordinate, unit 0 even
// without textures, in place of the fixed-function call.
void tzl_gl_texcoord2f(tzl_gl_drawinfo *di, float s, float t)
{
    if (!multitexture(di)) {
        glTexCoord2f(s, t);
        return;
    }
    const long n = std::max(tzl_gl_drawinfo_active_textures(di), 1L);
    for (long i = 0; i < n; ++i) procs(di)->MultiTexCoord2fARB(unit(i), s, t);
}

void tzl_gl_texcoord3f(tzl_gl_drawinfo *di, float s, float t, float r)
{
    glTexCoord3f(s, t, r);
    if (!multitexture(di)) return;
    const long n = tzl_gl_drawinfo_active_textures(di);
    for (long i = 0; i < n; ++i) procs(di)->MultiTexCoord3fARB(unit(i), s, t, r);
}

void tzl_gl_texcoord1fv(tzl_gl_drawinfo *di, float *v)
{
    vectorCoord(di, v, glTexCoord1fv, &tzl_gl_proctable::MultiTexCoord1fvARB);
}

void tzl_gl_texcoord2fv(tzl_gl_drawinfo *di, float *v)
{
    vectorCoord(di, v, glTexCoord2fv, &tzl_gl_proctable::MultiTexCoord2fvARB);
}

void tzl_gl_texcoord3fv(tzl_gl_drawinfo *di, float *v)
{
    vectorCoord(di, v, glTexCoord3fv, &tzl_gl_proctable::MultiTexCoord3fvARB);
}

void tzl_gl_object_error(void *obj, const char *format, ...)
{
    char text[2048];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format ? format : "", args);
    va_end(args);
    object *on = boxOf(obj);
    if (!on) on = tzl_gl_get_active_error_object();
    if (!on && ruv_tzl_ob3d_geterrorob) on = static_cast<object *>(ruv_tzl_ob3d_geterrorob());
    if (!on) on = static_cast<object *>(obj);
    object_error(on, "%s", text);
}

long tzl_gl_object_report_error(void *obj, const char *label)
{
    if (object *box = boxOf(obj)) tzl_gl_set_active_error_object(box);
    const long result = tzl_gl_report_error(label);
    tzl_gl_set_active_error_object(nullptr);
    return result;
}

}  // extern "C"
