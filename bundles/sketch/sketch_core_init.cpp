// The registration of the private GL core's classes, once: the classes the sketch
// uses, in the order each builds on the ones before, then the core's shared symbols.
#include "sketch_core_init.h"

#include "ruv/post.h"
#include "ruv/symbol.h"
#include "tzl_glinit.h"

extern "C" {
long tzl_gl_info_init(void);
long tzl_gl_texture_init(void);
long tzl_gl_context_view_init(void);
long tzl_gl_readback_init(void);
long tzl_gl_scenegraph_init(void);
long tzl_gl_camera_init(void);
long tzl_gl_render_init(void);
long tzl_gl_text_init(void);
extern symbol *_tzl_glreadback;
}

long sketch_core_register(void)
{
    static bool done = false;
    static long result = 0;
    if (done) return result;
    done = true;
    // Textures of this core always capture through frame buffer objects.
    _tzl_glreadback = gensym("fbo");
    struct Step {
        const char *name;
        long (*run)(void);
    };
    // The readback registers the frame buffer object it drives.
    static const Step steps[] = {
        {"tzl_gl_info_init", tzl_gl_info_init},
        {"tzl_gl_texture_init", tzl_gl_texture_init},
        {"tzl_gl_context_view_init", tzl_gl_context_view_init},
        {"tzl_gl_readback_init", tzl_gl_readback_init},
        {"tzl_gl_scenegraph_init", tzl_gl_scenegraph_init},
        {"tzl_gl_camera_init", tzl_gl_camera_init},
        {"tzl_gl_render_init", tzl_gl_render_init},
        {"tzl_gl_text_init", tzl_gl_text_init},
    };
    for (const Step &step : steps) {
        if (const long status = step.run()) {
            object_error(nullptr, "sketch: %s failed (%ld)", step.name, status);
            if (!result) result = status;
        }
    }
#define SKETCH_CORE_SYMBOL_MAKE(var, text) ps_##var = gensym(text);
    TZL_GL_SHARED_SYMBOLS(SKETCH_CORE_SYMBOL_MAKE)
#undef SKETCH_CORE_SYMBOL_MAKE
    return result;
}
