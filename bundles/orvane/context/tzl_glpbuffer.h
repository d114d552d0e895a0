// Pbuffer capture: drawing into a texture through a native pixel buffer with a context of
// its own, sharing objects with the context that was current when the capture was set
// up. Mode 3 copies the pixel buffer into the texture when drawing ends. Mode 2 (render
// to texture) attaches the texture to the pixel buffer; GLX has no way to source a
// texture's image from a pixel buffer, so here the attach records the texture and the
// unbind copies into it as mode 3 does.
//
// The readback of textures calls, for each texture: new; init_capture (again after a
// destroy whenever the texture's target, internal format, data type, size or the mode
// changed); then around each capture bind, the drawing, unbind; finally free.
#pragma once

#include "tzl_glcontext.h"

#ifdef __cplusplus
extern "C" {
#endif

// What the pbuffer needs of the texture it captures into: its GL name, target,
// internal format, data type, size in texels and capture depth bits. A texture object
// ("tzl_gl_texture") is described by its attributes "glid", "gltarget", "glinternal",
// "gldatatype", "width", "height" and "capture_depthbits".
typedef struct _tzl_gl_pbuffer_texture {
    long name;
    long target;
    long internal_format;
    long data_type;
    long width;
    long height;
    long depth_bits;
} tzl_gl_pbuffer_texture;

typedef struct _tzl_gl_pbuffer {
    nsgl_pbuffer *native;     // owned
    tzl_gl_context *context;  // owned; a copy of the parent with the pbuffer's native context
    tzl_gl_context *parent;   // the context current at set-up
    long texture_name;
    long created;
    long attached_texture;
    long target;
    long internal_format;
    long data_type;
    long width;
    long height;
    long depth_bits;
    long mip_level;
    long mode;  // 2 render to texture, 3 copy to texture, -1 before set-up
    long pixelformat_made;
} tzl_gl_pbuffer;

enum : long { TZL_GL_PBUFFER_RTT = 2, TZL_GL_PBUFFER_CTT = 3 };

tzl_gl_pbuffer *tzl_gl_pbuffer_new(void);
long tzl_gl_pbuffer_reset(tzl_gl_pbuffer *pb);
long tzl_gl_pbuffer_destroy(tzl_gl_pbuffer *pb);
void tzl_gl_pbuffer_free(tzl_gl_pbuffer *pb);
// Set-up and attach for a texture object, and for a texture described.
long tzl_gl_pbuffer_init_capture(tzl_gl_pbuffer *pb, void *texture, long mode);
long tzl_gl_pbuffer_attach(tzl_gl_pbuffer *pb, void *texture);
long tzl_gl_pbuffer_describe_texture(void *texture, tzl_gl_pbuffer_texture *out);
long tzl_gl_pbuffer_init_capture_described(tzl_gl_pbuffer *pb, const tzl_gl_pbuffer_texture *texture,
                                           long mode);
long tzl_gl_pbuffer_attach_described(tzl_gl_pbuffer *pb, const tzl_gl_pbuffer_texture *texture);
long tzl_gl_pbuffer_bind(tzl_gl_pbuffer *pb);
long tzl_gl_pbuffer_unbind(tzl_gl_pbuffer *pb);
long tzl_gl_pbuffer_bind_texture(void);
long tzl_gl_pbuffer_unbind_texture(void);

// The platform steps.
// The attribute list of the pixel buffer's pixel format (0-terminated) into list, at most
// max entries with the terminator; the count without it, or -1 when it does not fit.
long tzl_gl_pbuffer_pixelformat_attributes(const tzl_gl_pbuffer *pb, const tzl_gl_context *parent,
                                           uint32_t *list, long max);
nsgl_pixelformat *tzl_gl_pbuffer_pixelformat_from_context(tzl_gl_pbuffer *pb, tzl_gl_context *parent);
long tzl_gl_pbuffer_create_native(tzl_gl_pbuffer *pb, nsgl_pixelformat *pf);
long tzl_gl_pbuffer_prebind(tzl_gl_pbuffer *pb, long *screen_out);
long tzl_gl_pbuffer_platform_bind(tzl_gl_pbuffer *pb, long screen);
long tzl_gl_pbuffer_platform_attach(tzl_gl_pbuffer *pb, const tzl_gl_pbuffer_texture *texture);
long tzl_gl_pbuffer_destroy_native(tzl_gl_pbuffer *pb);
nsgl_pixelformat *tzl_gl_pbuffer_default_pixelformat(tzl_gl_pbuffer *pb);

#ifdef __cplusplus
}
#endif
