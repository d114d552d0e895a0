// Textures and the offscreen objects behind them: render buffers (a GL renderbuffer
// attached to the framebuffer bound when it is made), the framebuffer object class
// "tzl_gl_fbo" that offscreen contexts draw into and textures capture through, the
// readback class "tzl_gl_readback" that drives a capture, and the texture class
// "tzl_gl_texture".
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include "platform/tazzle/tazzleapi.h"
#include "tzl_glcontext.h"
#include "tzl_gltexformat.h"

#ifdef __cplusplus
extern "C" {
#endif

// A size in pixels as GL takes it: beyond GL's range it reads as the largest, which GL
// refuses, instead of wrapping round to another size.
static inline int32_t tzl_gl_size(long v)
{
    return v < 0 ? 0 : v > INT32_MAX ? INT32_MAX : (int32_t)v;
}

// A renderbuffer; 0 name and format -1 when it holds none.
typedef struct _tzl_gl_renderbuffer {
    uint64_t name;
    int32_t width;
    int32_t height;
    int32_t internal_format;
} tzl_gl_renderbuffer;

tzl_gl_renderbuffer *tzl_gl_renderbuffer_new(void);
long tzl_gl_renderbuffer_reset(tzl_gl_renderbuffer *rb);
long tzl_gl_renderbuffer_free(tzl_gl_renderbuffer *rb);
long tzl_gl_renderbuffer_destroy(tzl_gl_renderbuffer *rb);
long tzl_gl_renderbuffer_create(tzl_gl_renderbuffer *rb, long internal_format, long width, long height,
                                long attachment);
long tzl_gl_renderbuffer_bind(tzl_gl_renderbuffer *rb);
long tzl_gl_renderbuffer_unbind(tzl_gl_renderbuffer *rb);
long tzl_gl_renderbuffer_query_max_size(tzl_gl_renderbuffer *rb, int32_t *width, int32_t *height);
long tzl_gl_renderbuffer_query_width(tzl_gl_renderbuffer *rb, int32_t *value);
long tzl_gl_renderbuffer_query_height(tzl_gl_renderbuffer *rb, int32_t *value);
long tzl_gl_renderbuffer_query_internal_format(tzl_gl_renderbuffer *rb, int32_t *value);

// The framebuffer object. An object that owns its framebuffer renders through colour
// attachment 0; it deletes the framebuffer when destroyed.
typedef struct _tzl_gl_fbo {
    object ob;
    uint32_t attachment;
    int32_t target_count;
    uint32_t framebuffer;
    uint32_t previous_framebuffer;
    uint32_t depth_renderbuffer;
    uint32_t format;
    uint32_t internal_format;
    uint32_t datatype;
    int32_t width;
    int32_t height;
    tzl_gl_renderbuffer *color_renderbuffer;
} tzl_gl_fbo;

long tzl_gl_fbo_init(void);
tzl_gl_fbo *tzl_gl_fbo_new(void);
void tzl_gl_fbo_free(tzl_gl_fbo *fbo);
long tzl_gl_fbo_bind(tzl_gl_fbo *fbo);
long tzl_gl_fbo_unbind(tzl_gl_fbo *fbo);
long tzl_gl_fbo_init_offscreen(tzl_gl_fbo *fbo, long width, long height);
long tzl_gl_fbo_init_renderbuffer(tzl_gl_fbo *fbo, long attachment);
long tzl_gl_fbo_attach_buffer_attach_point(long i);
long tzl_gl_fbo_report_error(tzl_gl_fbo *fbo, const char *message);
long tzl_gl_fbo_verify_support(tzl_gl_fbo *fbo);
long tzl_gl_fbo_reset(tzl_gl_fbo *fbo);
long tzl_gl_fbo_destroy(tzl_gl_fbo *fbo);

// Colour-mode flags of a texture, one at a time.
enum : long {
    TZL_GL_LUMINANCE = 1,
    TZL_GL_INTENSITY = 2,
    TZL_GL_ALPHA = 4,
    TZL_GL_LUMINANCE_ALPHA = 8,
    TZL_GL_RGB = 16,
    TZL_GL_RGBA = 32,
    TZL_GL_DEPTH = 64,
    TZL_GL_UYVY = 128
};

// The texture: one GL texture of a named render context, its image kept in main memory
// in the cache matrix as well, made and filled lazily at the next bind.
typedef struct _tzl_gl_texture {
    object ob;
    void *ob3d;  // the scene-graph base; none yet (the render context's name is in drawto)
    long dim[3];
    symbol *file;
    symbol *type;
    symbol *colormode;
    symbol *compress;
    void *cache_matrix;
    symbol *apply;
    symbol *correction;
    symbol *wrap[3];
    symbol *filter;
    symbol *mipmap;
    symbol *texgen;
    symbol *function[2];
    symbol *source[6];
    symbol *operand[6];
    long weight[2];
    long offset[3];
    float blendcolor[4];
    float bordercolor[4];
    long border_in_use;
    long anisotropy;
    long gltarget;
    long gldatatype;
    long gldatasize;
    long glformat;
    long glinternal;
    long adapt;
    long width;
    long height;
    long depth;
    float priority;
    long rectangle;
    symbol *defaultimage;
    long debug;
    long flip;
    long autoscale;
    long upload_pending;
    long storage_dirty;
    long destroy_pending;
    long texture_id;
    long colormode_flags;
    long unpack_alignment;
    long row_length;
    long capturing;
    tzl_gl_support *support;
    void *matrix_wrapper;
    void *readback;
    long glid;
    long capture_depthbits;
    symbol *capture_buffer;
    symbol *capture_source;
    long capture_source_attached;
    symbol *compare_mode;
    symbol *compare_func;
    symbol *texture_mode;
    long cubemap_face;
    long transform_depth;
    long fsaa;
    void *fsaa_texture;
    float erase_color[4];
    long srcdimstart[3];
    long srcdimend[3];
    long dstdimstart[3];
    long dstdimend[3];
    long usesrcdim;
    long usedstdim;
    long autoclear;
    void *subimage_matrix;
    long subimage_ready;
    long shader_bound;
    long erase_color_from_context;
    // The render context's name, and the framebuffer a capture draws through (owned;
    // made at the first capture).
    symbol *drawto;
    tzl_gl_fbo *capture_fbo;
    // Halves of one z slice of a float32 matrix, for a texture whose pixel data type is
    // GL_HALF_FLOAT: width cells a row, count values in all (owned).
    uint16_t *half_buffer;
    long half_buffer_width;
    long half_buffer_count;
} tzl_gl_texture;

long tzl_gl_texture_init(void);
tzl_gl_texture *tzl_gl_texture_new(symbol *drawto);
void tzl_gl_texture_free(tzl_gl_texture *x);
// Brings the GL texture up to date in the current context and binds it on a unit.
long tzl_gl_texture_bind(tzl_gl_texture *x, long unit);
long tzl_gl_texture_unbind(tzl_gl_texture *x, long unit);
long tzl_gl_texture_create(tzl_gl_texture *x);
// Deletes the GL objects while their context is current.
long tzl_gl_texture_destroy(tzl_gl_texture *x);
// Uploads a matrix (by the next bind); reads the texture into a matrix.
long tzl_gl_texture_load_matrix(tzl_gl_texture *x, void *matrix);
long tzl_gl_texture_tomatrix(tzl_gl_texture *x, void *matrix, long adapt);
// Drawing between these lands in the texture, with a depth buffer and the viewport
// at the texture's size.
long tzl_gl_texture_begin_capture(tzl_gl_texture *x, symbol *s, long argc, atom *argv);
long tzl_gl_texture_end_capture(tzl_gl_texture *x);
long tzl_gl_texture_get_erase_color(tzl_gl_texture *x, float *color);
long tzl_gl_texture_planecount_for_format(long format);

// The framebuffer drawing into one texture, with a depth renderbuffer of its size.
long tzl_gl_fbo_init_capture(tzl_gl_fbo *fbo, tzl_gl_texture *texture);
long tzl_gl_fbo_attach(tzl_gl_fbo *fbo, tzl_gl_texture *texture, long attachment);
// The framebuffer drawing into several textures at once, texture i at colour
// attachment i; their own capture framebuffers share this one's framebuffer.
long tzl_gl_fbo_init_capture_array(tzl_gl_fbo *fbo, long count, tzl_gl_texture **textures);
long tzl_gl_fbo_query_max_color_attachments(tzl_gl_fbo *fbo, int32_t *count);

// Registers the classes of this folder with the engine (once; later calls do nothing).
long orvane_textures_init(void);

#ifdef __cplusplus
}
#endif
