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

// The functions of the textures are seen from outside the bundle.
#pragma GCC visibility push(default)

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
    void *ob3d;  // the 3D-object record: destination name, scene graph, drawing hooks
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
    struct _tzl_gl_readback *readback;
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
    // The context current when the GL name was made (compared, never followed).
    tzl_gl_context *gl_context;
    // Halves of one z slice of a float32 matrix, for a texture whose pixel data type is
    // GL_HALF_FLOAT: width cells a row, count values in all (owned).
    uint16_t *half_buffer;
    long half_buffer_width;
    long half_buffer_count;
} tzl_gl_texture;

// The base flags of the texture's 3D-object record: no rotation, scale, polygon,
// blend, texture, depth, antialiasing, fog, material, colour, bounds or animation.
#define TZL_GL_TEXTURE_OB3D_FLAGS 0x18478fL

// "getinfo": what the texture holds.
typedef struct _tzl_gl_texture_info {
    symbol *colormode;
    symbol *type;
    int32_t width;
    int32_t height;
    int32_t depth;
    int32_t dimcount;
} tzl_gl_texture_info;

// GL image calls the textures made: whole images and updates in place.
typedef struct _tzl_gl_texture_counter_record {
    long image;
    long subimage;
} tzl_gl_texture_counter_record;
extern tzl_gl_texture_counter_record tzl_gl_texture_counters;

long tzl_gl_texture_init(void);
tzl_gl_texture *tzl_gl_texture_new(symbol *drawto);
void tzl_gl_texture_free(tzl_gl_texture *x);
// Creates the GL texture in the current context (and specifies its image when asked).
long tzl_gl_texture_create(tzl_gl_texture *x);
// Deletes the GL objects in the context they were made in.
long tzl_gl_texture_destroy(tzl_gl_texture *x);
void tzl_gl_texture_delete_name(tzl_gl_texture *x);
long tzl_gl_texture_draw(tzl_gl_texture *x);
long tzl_gl_texture_draw_quad(float x0, float y0, float x1, float y1);
long tzl_gl_texture_get_erase_color(tzl_gl_texture *x, float *color);
long tzl_gl_texture_choose_target2d(tzl_gl_texture *x);
// The format tables of creation.
long tzl_gl_texture_format_for_flags(long flags, symbol *type);
uint32_t tzl_gl_texture_internal_for_format(uint32_t format, symbol *type);
uint32_t tzl_gl_texture_get_datatype(tzl_gl_texture *x, symbol *type);
long tzl_gl_texture_planecount_for_format(long format);
symbol *tzl_gl_texture_matrix_type_for_type(symbol *type);
symbol *tzl_gl_texture_matrix_type_for_gltype(long gltype);

// Binding for drawing on a unit (the first argument; none: the active unit) and the
// GL state steps of binding and creation.
long tzl_gl_texture_bind(tzl_gl_texture *x, symbol *s, long argc, atom *argv);
long tzl_gl_texture_unbind(tzl_gl_texture *x, symbol *s, long argc, atom *argv);
long tzl_gl_texture_enable_target(tzl_gl_texture *x);
long tzl_gl_texture_disable_target(tzl_gl_texture *x);
long tzl_gl_texture_bind_target(tzl_gl_texture *x);
long tzl_gl_texture_enable_transform(tzl_gl_texture *x);
long tzl_gl_texture_disable_transform(tzl_gl_texture *x);
long tzl_gl_texture_enable_texenv(tzl_gl_texture *x);
long tzl_gl_texture_enable_texgen(tzl_gl_texture *x);
long tzl_gl_texture_disable_texgen(tzl_gl_texture *x);
void tzl_gl_texture_disable_texgen_planes(void);
long tzl_gl_texture_enable_filter_mode(tzl_gl_texture *x);
long tzl_gl_texture_anisotropy_level(long anisotropy);
long tzl_gl_texture_enable_wrap_mode(tzl_gl_texture *x);
long tzl_gl_texture_enable_border(tzl_gl_texture *x);
long tzl_gl_texture_enable_priority(tzl_gl_texture *x);
long tzl_gl_texture_enable_depth_tex_mode(tzl_gl_texture *x);

// Matrices in and out: "tzl_matrix", "subtex_matrix", "tomatrix", "clear".
long tzl_gl_texture_tzl_matrix(tzl_gl_texture *x, symbol *s, long argc, atom *argv);
long tzl_gl_texture_load_matrix(tzl_gl_texture *x, void *matrix);
long tzl_gl_texture_domatrix(tzl_gl_texture *x, void *matrix);
long tzl_gl_texture_matrix_format(tzl_gl_texture *x, void *source, t_tzl_matrix_info *info,
                                  t_tzl_matrix_conv_info *conv);
long tzl_gl_texture_rematrix(tzl_gl_texture *x);
long tzl_gl_texture_create_default_matrix(tzl_gl_texture *x);
long tzl_gl_texture_clear(tzl_gl_texture *x);
long tzl_gl_texture_subtex_matrix(tzl_gl_texture *x, symbol *s, long argc, atom *argv);
long tzl_gl_texture_tomatrix(tzl_gl_texture *x, symbol *s, long argc, atom *argv);
long tzl_gl_texture_submit_data(tzl_gl_texture *x, const void *data);
long tzl_gl_texture_do_submission(tzl_gl_texture *x, const void *data);
void tzl_gl_texture_teximage(tzl_gl_texture *x, const void *data);
// Whether the GL texture has an image (GL took the last one it was given).
long tzl_gl_texture_has_image(tzl_gl_texture *x);

// Capture: drawing between these lands in the texture (and the further textures among
// the arguments of begin), with a depth buffer and the viewport at its size. The method
// comes from the readback preference: 1 "fbo", 2 "rtt", 3 "ctt".
long tzl_gl_texture_capture_method(void);
long tzl_gl_texture_setup_capture(tzl_gl_texture *x, long method);
long tzl_gl_texture_capture_create(tzl_gl_texture *x);
long tzl_gl_texture_begin_capture(tzl_gl_texture *x, symbol *s, long argc, atom *argv);
long tzl_gl_texture_end_capture(tzl_gl_texture *x);
long tzl_gl_texture_end_capture_method(tzl_gl_texture *x, symbol *s, long argc, atom *argv);
long tzl_gl_texture_capture_conform(tzl_gl_texture *first, tzl_gl_texture *other);
long tzl_gl_texture_capture_provides_image(tzl_gl_texture *x);
void tzl_gl_texture_free_readback(tzl_gl_texture *x);
// Draws the texture registered under the name into this one ("tzl_gl_texture").
long tzl_gl_texture_copy(tzl_gl_texture *x, symbol *s, long argc, atom *argv);

// Sources inside the GL: grabs of the frame buffer, the grab format of
// `capture_buffer`, and the capture source whose finished frames are grabbed.
long tzl_gl_texture_format_for_grab(tzl_gl_texture *x);
long tzl_gl_texture_screen_grab(tzl_gl_texture *x, long width, long height, long inset);
long tzl_gl_texture_depth_grab(tzl_gl_texture *x, long width, long height);
long tzl_gl_texture_set_capture_source(tzl_gl_texture *x, symbol *name);
void tzl_gl_texture_attach_capture_source(tzl_gl_texture *x);
long tzl_gl_texture_notify(tzl_gl_texture *x, symbol *sender_name, symbol *msg, void *sender, void *data);
ruv_err tzl_gl_texture_capture_buffer_set(tzl_gl_texture *x, void *attr, long argc, atom *argv);
ruv_err tzl_gl_texture_capture_source_set(tzl_gl_texture *x, void *attr, long argc, atom *argv);

// Sources in main memory: image files ("read", `file`) and image surfaces.
long tzl_gl_texture_read(tzl_gl_texture *x, symbol *s, long argc, atom *argv);
long tzl_gl_texture_fromsurface(tzl_gl_texture *x, void *surface);
ruv_err tzl_gl_texture_file_set(tzl_gl_texture *x, void *attr, long argc, atom *argv);
// The engine's way to image files and surfaces (installed once at registration).
void tzl_gl_texture_install_image_readers(void);
method tzl_gl_texture_read_typed_method(void);
method tzl_gl_texture_fromsurface_method(void);

// The pixel buffer object: one GL buffer bound as the pack or unpack buffer, with the
// copies between it and matrices.
typedef struct _tzl_gl_pbo {
    object ob;
    void *ob3d;  // a 3D class, but the object makes no record
    long name;   // -1 when there is no buffer
    long size;
    void *mapped;
    long planecount;
    symbol *type;
    long offset[2];
    long dim[2];
    symbol *target;
    symbol *usage;
    uint32_t gltype;
    uint32_t gltarget;
    uint32_t glusage;
    long destroy_pending;
    long create_pending;
} tzl_gl_pbo;

long tzl_gl_pbo_init(void);
tzl_gl_pbo *tzl_gl_pbo_new(void);
void tzl_gl_pbo_free(tzl_gl_pbo *x);
long tzl_gl_pbo_create(tzl_gl_pbo *x);
long tzl_gl_pbo_destroy(tzl_gl_pbo *x);
long tzl_gl_pbo_bind(tzl_gl_pbo *x);
long tzl_gl_pbo_unbind(tzl_gl_pbo *x);
long tzl_gl_pbo_from_matrix(tzl_gl_pbo *x, t_tzl_matrix_info *info, char *data);
// Copies the buffer into the matrix: planes x element size bytes a pixel, the buffer's
// bottom row into the matrix's last, by the matrix's strides; four planes of char turn
// from BGRA into argb.
long tzl_gl_pbo_to_matrix(tzl_gl_pbo *x, t_tzl_matrix_info *info, char *data);
long tzl_gl_pbo_fromtexture(tzl_gl_pbo *x, void *texture, long format);
long tzl_gl_pbo_readpixels(tzl_gl_pbo *x);
long tzl_gl_pbo_getteximage(tzl_gl_pbo *x, long target);

// The readback: what redirects drawing into a capturing texture (mode 1 framebuffer,
// 2 pbuffer bound to the texture, 3 pbuffer copied into it; -1 none) and reads the
// captured pixels back.
typedef struct _tzl_gl_pbuffer tzl_gl_pbuffer;
typedef struct _tzl_gl_readback {
    object ob;
    long mode;
    int32_t width;
    int32_t height;
    int32_t depthbits;
    tzl_gl_fbo *fbo;
    tzl_gl_pbuffer *pbuffer;
    uint32_t saved_target;
    uint32_t saved_name;
    // What the pbuffer was made for (mode -1: nothing yet).
    long pb_target, pb_internal, pb_datatype, pb_width, pb_height, pb_mode;
} tzl_gl_readback;

long tzl_gl_readback_init(void);
tzl_gl_readback *tzl_gl_readback_new(void);
void tzl_gl_readback_free(tzl_gl_readback *rb);
tzl_gl_fbo *tzl_gl_readback_fbo(tzl_gl_readback *rb);
long tzl_gl_readback_method(tzl_gl_readback *rb);
long tzl_gl_readback_setup(tzl_gl_readback *rb, long mode, tzl_gl_texture *texture);
long tzl_gl_readback_needs_rebuild(tzl_gl_readback *rb, tzl_gl_texture *texture, long mode);
long tzl_gl_readback_start_capture(tzl_gl_readback *rb, long count, tzl_gl_texture **textures);
long tzl_gl_readback_end_capture(tzl_gl_readback *rb);
// Reads the captured pixels into the matrix (top row first) and fills the plane map
// of the copy into the user's matrix.
long tzl_gl_readback_readpixels(tzl_gl_readback *rb, tzl_gl_texture *texture, void *matrix, long *planemap);
long tzl_gl_readback_verify(tzl_gl_readback *rb, tzl_gl_texture *texture);
long tzl_gl_readback_bind_attachment(tzl_gl_readback *rb, tzl_gl_texture *texture);
long tzl_gl_readback_unbind_attachment(tzl_gl_readback *rb, tzl_gl_texture *texture);
long tzl_gl_readback_reset(tzl_gl_readback *rb);
long tzl_gl_readback_destroy(tzl_gl_readback *rb);
long tzl_gl_readback_save_texture_state(tzl_gl_readback *rb);
long tzl_gl_readback_restore_texture_state(tzl_gl_readback *rb);
long tzl_gl_readback_fbo_verify(tzl_gl_readback *rb);
long tzl_gl_readback_fbo_start_capture(tzl_gl_readback *rb, long count, tzl_gl_texture **textures);
long tzl_gl_readback_fbo_enter(tzl_gl_readback *rb, long count, tzl_gl_texture **textures);
long tzl_gl_readback_fbo_end_capture(tzl_gl_readback *rb);
long tzl_gl_readback_fbo_leave(tzl_gl_readback *rb);
long tzl_gl_readback_pbuffer_verify(tzl_gl_readback *rb);
long tzl_gl_readback_pbuffer_start_capture(tzl_gl_readback *rb, long count, tzl_gl_texture **textures);
long tzl_gl_readback_pbuffer_end_capture(tzl_gl_readback *rb);
long tzl_gl_readback_pbuffer_clear(tzl_gl_readback *rb);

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

#pragma GCC visibility pop
