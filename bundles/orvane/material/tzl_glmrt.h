// The render-target interface "tzl_gl_mrt_interface": the capture textures of a camera
// or node (one to 32 at once) and their shared settings. Its owner adds it as a class
// interface, so the owner answers the interface's attributes and messages itself; the
// interface keeps the owner's capture list naming its textures.
#pragma once

#include "bundles/orvane/textures/tzl_gltextures.h"
#include "ruv/core.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TZL_GL_MRT_API __attribute__((visibility("default")))

#define TZL_GL_MRT_MAX_TARGETS 32
// Material shaders write at most this many outputs.
#define TZL_GL_MRT_MAX_WITH_MATERIALS 3

// Read in place by the cameras, the nodes and the scene graph: keep the field order.
typedef struct _tzl_gl_mrt_interface {
    object ob;
    void *owner;   // the camera or node whose capture list this keeps
    long capture;  // the number of capture targets
    long adapt;    // targets follow the destination's size
    long fsaa;     // targets are multisampled
    tzl_gl_texture *capture_textures[TZL_GL_MRT_MAX_TARGETS];  // slot 0 always holds one
} t_tzl_gl_mrt_interface;

TZL_GL_MRT_API long tzl_gl_mrt_interface_init(void);
TZL_GL_MRT_API t_tzl_gl_mrt_interface *tzl_gl_mrt_interface_new(void *owner, symbol *dest_name);
TZL_GL_MRT_API void tzl_gl_mrt_interface_free(t_tzl_gl_mrt_interface *x);

// The registered name of texture i, the empty symbol for none.
TZL_GL_MRT_API symbol *tzl_gl_mrt_interface_texture_name(t_tzl_gl_mrt_interface *x, long i);
// Writes fsaa into the textures 0 to capture - 1.
TZL_GL_MRT_API long tzl_gl_mrt_interface_prepare_capture(t_tzl_gl_mrt_interface *x);
// Texture 0's size, into w and h.
TZL_GL_MRT_API void tzl_gl_mrt_interface_get_dim(t_tzl_gl_mrt_interface *x, long *w, long *h);

#ifdef __cplusplus
}
#endif
