// The GL start-up that the status class runs when the engine first asks for GL, and
// the small GL helpers of every class.
#include <GL/gl.h>
#include <stdarg.h>

#include "ruv/post.h"
#include "ruv/symbol.h"
#include "tzl_glinit.h"

#ifndef GL_HALF_FLOAT
#define GL_HALF_FLOAT 0x140B
#endif
#ifndef GL_UNSIGNED_INT_8_8_8_8
#define GL_UNSIGNED_INT_8_8_8_8 0x8035
#endif
#ifndef GL_UNSIGNED_INT_8_8_8_8_REV
#define GL_UNSIGNED_INT_8_8_8_8_REV 0x8367
#endif
// The two 8_8 short types of packed YCbCr pixels.
#define TZL_GL_UNSIGNED_SHORT_8_8 0x85BA
#define TZL_GL_UNSIGNED_SHORT_8_8_REV 0x85BB

#define TZL_GL_SHARED_SYMBOL_DEFINE(var, text) symbol *ps_##var = nullptr;
TZL_GL_SHARED_SYMBOLS(TZL_GL_SHARED_SYMBOL_DEFINE)
#undef TZL_GL_SHARED_SYMBOL_DEFINE

symbol *_tzl_glreadback = nullptr;

// The class registrations in the order they run, each after the classes it builds on.
// A build that leaves a folder out lacks its registrations: they are weak references,
// null when nothing defines them, and are skipped then. A folder may instead register
// all its classes through one function of its own, orvane_<folder>_init (the second
// name), which then runs in place of the registration named first.
#define TZL_GL_CLASS_REGISTRATIONS(X)             \
    X(tzl_gl_script_lua_init, nullptr)            \
    X(tzl_gl_mrt_interface_init, nullptr)         \
    X(tzl_gl_mesh_init, nullptr)                  \
    X(tzl_gl_shader_init, nullptr)                \
    X(tzl_gl_info_init, nullptr)                  \
    X(tzl_gl_material_init, nullptr)              \
    X(tzl_gl_texture_init, orvane_textures_init)  \
    X(tzl_gl_vbo_init, nullptr)                   \
    X(tzl_gl_context_view_init, orvane_view_init) \
    X(tzl_gl_window_init, nullptr)                \
    X(tzl_gl_slab_init, nullptr)                  \
    X(tzl_gl_pix_init, nullptr)                   \
    X(tzl_gl_pbo_init, nullptr)                   \
    X(tzl_gl_readback_init, nullptr)              \
    X(tzl_gl_camera_init, nullptr)                \
    X(tzl_gl_light_init, nullptr)                 \
    X(tzl_gl_node_init, nullptr)                  \
    X(tzl_gl_fbo_texture_init, nullptr)           \
    X(tzl_gl_pass_init, nullptr)                  \
    X(tzl_anim_animator_init, nullptr)            \
    X(tzl_window_init, nullptr)                   \
    X(tzl_pwindow_init, nullptr)                  \
    X(tzl_gl_render_init, orvane_render_init)     \
    X(tzl_gl_gridshape_init, nullptr)             \
    X(tzl_gl_handle_init, nullptr)                \
    X(tzl_gl_videoplane_init, nullptr)            \
    X(tzl_gl_cornerpin_init, nullptr)             \
    X(tzl_gl_plato_init, nullptr)                 \
    X(tzl_gl_multiple_init, nullptr)              \
    X(tzl_gl_text_init, nullptr)                  \
    X(tzl_gl_nurbs_init, nullptr)                 \
    X(tzl_gl_model_init, nullptr)                 \
    X(tzl_gl_isosurf_init, nullptr)               \
    X(tzl_gl_picker_init, nullptr)

extern "C" {
#define TZL_GL_WEAK_DECLARE(fn, folder) long fn(void) __attribute__((weak));
TZL_GL_CLASS_REGISTRATIONS(TZL_GL_WEAK_DECLARE)
#undef TZL_GL_WEAK_DECLARE
long orvane_textures_init(void) __attribute__((weak));
long orvane_view_init(void) __attribute__((weak));
long orvane_render_init(void) __attribute__((weak));
}

namespace {

struct Registration {
    const char *name;
    long (*classes)(void);
    long (*folder)(void);
    const char *folder_name;
};

#define TZL_GL_REGISTRATION_ENTRY(fn, folder) {#fn, fn, folder, #folder},
const Registration kRegistrations[] = {TZL_GL_CLASS_REGISTRATIONS(TZL_GL_REGISTRATION_ENTRY)};
#undef TZL_GL_REGISTRATION_ENTRY

// Runs the registrations there are, in order. A failing one is reported and the rest
// still run; the answer is the first failure's status, else 0.
long register_classes()
{
    long first_failure = 0;
    for (const Registration &r : kRegistrations) {
        long (*run)(void) = r.folder ? r.folder : r.classes;
        if (!run) continue;
        if (const long status = run()) {
            object_error(nullptr, "tzl_gl_init: %s failed (%ld)", r.folder ? r.folder_name : r.name, status);
            if (!first_failure) first_failure = status;
        }
    }
    return first_failure;
}

void make_shared_symbols()
{
#define TZL_GL_SHARED_SYMBOL_MAKE(var, text) ps_##var = gensym(text);
    TZL_GL_SHARED_SYMBOLS(TZL_GL_SHARED_SYMBOL_MAKE)
#undef TZL_GL_SHARED_SYMBOL_MAKE
}

const long kBlendFactors[] = {
    GL_ZERO,
    GL_ONE,
    GL_DST_COLOR,
    GL_SRC_COLOR,
    GL_ONE_MINUS_DST_COLOR,
    GL_ONE_MINUS_SRC_COLOR,
    GL_SRC_ALPHA,
    GL_ONE_MINUS_SRC_ALPHA,
    GL_DST_ALPHA,
    GL_ONE_MINUS_DST_ALPHA,
    GL_SRC_ALPHA_SATURATE,
};

}  // namespace

extern "C" {

long tzl_gl_init(void)
{
    // The classes are registered once; a second start answers what the first did.
    static bool started = false;
    static long result = 0;
    if (started) return result;
    started = true;
    _tzl_glreadback = gensym("fbo");
    result = register_classes();
    make_shared_symbols();
    return result;
}

long tzl_gl_available(void)
{
    return 1;
}

long tzl_gl_get_blend_mode(long index)
{
    const long count = (long)(sizeof kBlendFactors / sizeof kBlendFactors[0]);
    return index >= 0 && index < count ? kBlendFactors[index] : GL_ZERO;
}

long tzl_gl_plane_from_format(long format)
{
    switch (format) {
        case GL_RGB:
            return 3;
        case GL_RGBA:
            return 4;
        case GL_LUMINANCE_ALPHA:
            return 2;
        case GL_COLOR_INDEX:
        case GL_STENCIL_INDEX:
        case GL_DEPTH_COMPONENT:
        case GL_RED:
        case GL_GREEN:
        case GL_BLUE:
        case GL_ALPHA:
        case GL_LUMINANCE:
            return 1;
        default:
            return 4;
    }
}

long tzl_gl_get_datasize_from_datatype(long type)
{
    switch (type) {
        case GL_BYTE:
        case GL_UNSIGNED_BYTE:
        case GL_UNSIGNED_INT_8_8_8_8:
        case GL_UNSIGNED_INT_8_8_8_8_REV:
            return 1;
        case GL_SHORT:
        case GL_UNSIGNED_SHORT:
        case GL_HALF_FLOAT:
        case TZL_GL_UNSIGNED_SHORT_8_8:
        case TZL_GL_UNSIGNED_SHORT_8_8_REV:
            return 2;
        case GL_DOUBLE:
            return 8;
        default:
            return 4;
    }
}

void tzl_gl_set_floats(float *dst, long count, ...)
{
    va_list values;
    va_start(values, count);
    for (long i = 0; i < count; ++i) dst[i] = (float)va_arg(values, double);
    va_end(values);
}

}  // extern "C"
