// The classes of the textures folder, registered with the engine once.
#include "tzl_glcubemap.h"
#include "tzl_gltextures.h"

extern "C" long orvane_textures_init(void)
{
    if (long status = tzl_gl_readback_init()) return status;
    if (long status = tzl_gl_texture_init()) return status;
    if (long status = tzl_gl_cubemap_init()) return status;
    if (long status = tzl_gl_pbo_init()) return status;
    return TZL_ERR_NONE;
}
