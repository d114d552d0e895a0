// The GL context core of the orvane bundle: context records, the one current context
// of the process, the GL error check, pixel-format records and their attribute lists,
// and the platform GL layer (GLX here) that every native call goes through.
#pragma once

#include <stdint.h>

#include "ruv/core.h"

#ifdef __cplusplus
extern "C" {
#endif

// Four-character error codes of the video framework, spelt as the engine's header
// spells those it shares, so either header may come first.
#define TZL_ERR_NONE 0L
#define TZL_ERR_GENERIC 0x45524F52L         // 'EROR'
#define TZL_ERR_INVALID_PTR 0x494E5650L     // 'INVP'
#define TZL_ERR_INVALID_OBJ 0x494E4F42L     // 'INOB'
#define TZL_ERR_OUT_OF_MEMORY 0x4F4D454DL   // 'OMEM'
#define TZL_ERR_DUPLICATE 0x4455504CL       // 'DUPL'
#define TZL_ERR_HW_UNAVAILABLE 0x4855564CL  // 'HUVL'

// Native objects of the platform layer, opaque above it.
typedef struct _nsgl_pixelformat nsgl_pixelformat;
typedef struct _nsgl_context nsgl_context;
typedef struct _nsgl_pbuffer nsgl_pbuffer;

typedef struct _tzl_gl_proctable tzl_gl_proctable;
typedef struct _tzl_gl_support tzl_gl_support;

// Every field of the support record in its order; NAMED ones can be asked by name.
#define TZL_GL_SUPPORT_FIELDS(NAMED, UNNAMED) \
    UNNAMED(valid)                            \
    NAMED(color_buffer_float)                 \
    NAMED(color_float_pixels)                 \
    NAMED(color_red_bits)                     \
    NAMED(color_green_bits)                   \
    NAMED(color_blue_bits)                    \
    NAMED(color_alpha_bits)                   \
    NAMED(color_index_bits)                   \
    NAMED(accum_red_bits)                     \
    NAMED(accum_green_bits)                   \
    NAMED(accum_blue_bits)                    \
    NAMED(accum_alpha_bits)                   \
    NAMED(stencil_bits)                       \
    NAMED(depth_bits)                         \
    NAMED(aux_buffers)                        \
    NAMED(multitexture)                       \
    NAMED(multisample)                        \
    NAMED(multisample_buffers)                \
    NAMED(multisample_samples)                \
    NAMED(light_count)                        \
    NAMED(texture_units)                      \
    NAMED(texture_image_units)                \
    NAMED(texture_max_size)                   \
    NAMED(texture_3d)                         \
    NAMED(texture_cubemap)                    \
    NAMED(texture_depth)                      \
    NAMED(texture_shadow)                     \
    NAMED(texture_float)                      \
    NAMED(texture_env)                        \
    NAMED(texture_env_add)                    \
    NAMED(texture_env_combine)                \
    NAMED(texture_env_crossbar)               \
    NAMED(texture_env_dot3)                   \
    NAMED(texture_env_target)                 \
    NAMED(texture_border_clamp)               \
    NAMED(texture_mirrored_repeat)            \
    NAMED(texture_anisotropic)                \
    NAMED(texture_max_anisotropy)             \
    NAMED(texture_rect)                       \
    NAMED(texture_rect_target)                \
    NAMED(texture_rect_uniform)               \
    NAMED(texture_compression)                \
    NAMED(texture_compression_s3tc)           \
    NAMED(texture_compression_vtc)            \
    NAMED(texture_range)                      \
    NAMED(client_storage)                     \
    NAMED(pixel_float16)                      \
    NAMED(pixel_float32)                      \
    NAMED(pixel_float_target)                 \
    NAMED(pbo)                                \
    NAMED(fbo)                                \
    NAMED(vbo)                                \
    NAMED(pbuffer)                            \
    NAMED(pbuffer_float)                      \
    NAMED(pbuffer_float_target)               \
    NAMED(pbuffer_rtt)                        \
    NAMED(pbuffer_rtt_rect)                   \
    NAMED(pbuffer_rtt_rect_target)            \
    NAMED(pbuffer_rtt_depth)                  \
    NAMED(shader_objects_glsl_arb)            \
    NAMED(vertex_shader_glsl_arb)             \
    NAMED(fragment_shader_glsl_arb)           \
    NAMED(shading_language_support_glsl_arb)  \
    NAMED(vertex_program_arb)                 \
    NAMED(fragment_program_arb)               \
    NAMED(vertex_program_nv)                  \
    NAMED(vertex_program_nv_version)          \
    NAMED(fragment_program_nv)                \
    NAMED(fragment_program_nv_version)        \
    NAMED(fragment_program_shadow)            \
    UNNAMED(geometry_shader4)                 \
    UNNAMED(gpu_program4)                     \
    UNNAMED(transform_feedback)               \
    UNNAMED(gpu_program_parameters)           \
    UNNAMED(gpu_shader4)                      \
    NAMED(version_major)                      \
    NAMED(version_minor)                      \
    NAMED(version_release)                    \
    UNNAMED(glsl_version_major)               \
    UNNAMED(glsl_version_minor)

#define TZL_GL_SUPPORT_FIELD(name) long name;
struct _tzl_gl_support {
    TZL_GL_SUPPORT_FIELDS(TZL_GL_SUPPORT_FIELD, TZL_GL_SUPPORT_FIELD)
};
#undef TZL_GL_SUPPORT_FIELD

typedef struct _tzl_gl_context {
    nsgl_context *native;
    uint32_t display;
    nsgl_pixelformat *native_pixelformat;
    tzl_gl_proctable *procs;
    tzl_gl_support *support;
    const char *extensions;
    void *target;
    long target_kind;
    void *matrix;
    void *capture_texture;
    void *fbo;
} tzl_gl_context;

// Read in place by code that fills it from a request: keep the field order.
typedef struct _tzl_gl_pixelformat {
    long target_kind;
    long color_mode;
    long color_bits;
    long float_color;
    long float_kind;
    long red_bits;
    long green_bits;
    long blue_bits;
    long alpha_bits;
    long depth_bits;
    long stencil_bits;
    long accum_bits;
    long accum_red_bits;
    long accum_green_bits;
    long accum_blue_bits;
    long accum_alpha_bits;
    long samples;
    long sample_buffers;
    long aux_buffers;
    long stereo;
    long from_request_bit4;
    long double_buffer;
    long accelerated;
    long unused_one;
    long fullscreen;
    long unused_last;
} tzl_gl_pixelformat;

typedef struct _tzl_gl_context_info {
    long flags;
    long target_kind;
    long renderer;
    tzl_gl_context *share;
    tzl_gl_pixelformat *pixelformat;
    void *drawable;
} tzl_gl_context_info;

typedef struct _tzl_gl_context_data {
    nsgl_context *native;
    float scale;
    tzl_gl_pixelformat *pixelformat;
    nsgl_pixelformat *native_pixelformat;
    uint32_t *attributes;
    uint32_t attribute_count;
    uint32_t display;
    union {
        void *drawable;
        void *matrix_info;
    };
    void *matrix_data;
    void *matrix;
} tzl_gl_context_data;

// Target kinds.
enum : long {
    TZL_GL_TARGET_WINDOW = 0,
    TZL_GL_TARGET_MATRIX = 1,
    TZL_GL_TARGET_PWINDOW = 2,
    TZL_GL_TARGET_NONE = 4
};

extern long _tzl_glerrorcheck;

// Context records.
tzl_gl_context *tzl_gl_create_context(void *target, tzl_gl_context_info *info);
void tzl_gl_destroy_context(tzl_gl_context *ctx);
long tzl_gl_context_set_from_context_data(tzl_gl_context *ctx, tzl_gl_context_data *data, void *target,
                                          long kind);
// Setting up a request's destination by kind (a matrix: the class test, then the
// platform's part, the copy of its shape); 0 or an error code.
long tzl_gl_context_setup_target(long kind, void *target, tzl_gl_context_data *data);
long tzl_gl_context_setup_matrix_target(void *target, tzl_gl_context_data *data);
long tzl_gl_context_setup_platform_matrix_target(void *target, tzl_gl_context_data *data);
// Whether a matrix can take offscreen drawing (2-D, 4 planes of char, with data): its
// info into *info (a t_tzl_matrix_info), its data pointer into *data; 1 or 0.
long check_dest_matrix(void *matrix, void *info, void **data);
// Window and pwindow destinations: the native view, display and scale of the target,
// the attach of a native context to the view, and the first steps on a new context.
long tzl_gl_context_setup_window_target(void *target, tzl_gl_context_data *data);
long tzl_gl_context_setup_pwindow_target(void *target, tzl_gl_context_data *data);
long tzl_gl_context_setup_platform_window_target(void *target, tzl_gl_context_data *data);
long tzl_gl_context_setup_platform_pwindow_target(void *target, tzl_gl_context_data *data);
uint32_t tzl_gl_context_platform_getnativedev(void *target);
long tzl_gl_context_platform_valid_window(void *target);
long tzl_gl_context_platform_display_changed(void *target, uint32_t display);
long tzl_gl_context_attach_window(long kind, tzl_gl_context_data *data);
long tzl_gl_context_attach_tzl_window(nsgl_context *native, tzl_gl_context_data *data);
long tzl_gl_context_attach_tzl_pwindow(nsgl_context *native, tzl_gl_context_data *data);
long tzl_gl_context_attach_tzl_matrix(nsgl_context *native);
long tzl_gl_context_update(nsgl_context *native, tzl_gl_context_data *data);
long tzl_gl_context_set_multisampling(long kind, tzl_gl_pixelformat *pf);
long tzl_gl_context_set_buffering(tzl_gl_pixelformat *pf);
long tzl_gl_context_window_is_set(nsgl_context *native);
// Where creation takes a record's memory (tests make it fail).
extern void *(*tzl_gl_context_record_alloc)(long size);

// Current context and errors.
long tzl_gl_set_context(tzl_gl_context *ctx);
tzl_gl_context *tzl_gl_get_context(void);
long tzl_gl_update_context(tzl_gl_context *ctx);
void tzl_gl_context_dirty(void);
long tzl_gl_report_error(const char *label);
// The same for a caller that knows a context is current (a drawable between its begin and
// end checks after every phase).
long tzl_gl_report_error_current(const char *label);
// The GL error a check would find now, taken without posting it (0: none, or checks are
// off); and the posting of one so taken, under a label.
long tzl_gl_take_error_current(void);
void tzl_gl_post_error(long code, const char *label);
// The object the GL error check posts on while a drawable's check runs; null otherwise.
object *tzl_gl_get_active_error_object(void);
void tzl_gl_set_active_error_object(object *ob);
void glpost(const char *format, const char *text);
long tzl_err_from_ruv_err(long status);
void tzl_gl_context_data_init(tzl_gl_context_data *data);

const char *tzl_gl_get_vendor(void);
const char *tzl_gl_get_renderer(void);
const char *tzl_gl_get_version(void);
const char *tzl_gl_get_extensions(void);
const char *tzl_gl_get_glsl_version(void);
const char *tzl_gl_get_glu_version(void);
long tzl_gl_is_min_version(long major, long minor, long release);
// The comparison of tzl_gl_is_min_version on a given version string.
long tzl_gl_version_string_at_least(const char *version, long major, long minor, long release);

// Pixel formats.
tzl_gl_pixelformat *tzl_gl_pixelformat_new(void);
long tzl_gl_pixelformat_reset(tzl_gl_pixelformat *pf);
void tzl_gl_pixelformat_free(tzl_gl_pixelformat *pf);
long tzl_gl_context_pixelformat_from_info(tzl_gl_pixelformat *pf, const long *flags);
long tzl_gl_pixelformat_create_attributes(tzl_gl_pixelformat *pf, uint32_t **list, uint32_t *count);
void tzl_gl_pixelformat_free_attributes(uint32_t *list, uint32_t count);
nsgl_pixelformat *tzl_gl_pixelformat_create_native(tzl_gl_pixelformat *pf, uint32_t *display);
nsgl_pixelformat *tzl_gl_pixelformat_create_native_from_attributes(const uint32_t *list, uint32_t *display);
nsgl_pixelformat *tzl_gl_pixelformat_create_no_context(tzl_gl_pixelformat *pf, uint32_t *display,
                                                       void *drawable);
long tzl_gl_context_pixelformat_setup(tzl_gl_context_data *data, long kind);
long tzl_gl_context_pixelformat_is_valid(const tzl_gl_context_data *data);
long tzl_gl_pixelformat_destroy_native(nsgl_pixelformat *native);
long tzl_gl_context_pixelformat_fallback(tzl_gl_context_data *data);

// The support record, one for the process.
tzl_gl_support *tzl_gl_support_new(void);
void tzl_gl_support_free(tzl_gl_support *support);
long tzl_gl_support_init(tzl_gl_support *support, const char *extensions);
long tzl_gl_support_field_value(const tzl_gl_support *support, symbol *name);
void tzl_gl_support_fields_init(void);
long tzl_gl_support_check_extension(const char *extensions, const char *name);
tzl_gl_support *tzl_gl_get_support(void);
long tzl_gl_support_valid(tzl_gl_support **cursor);
long tzl_gl_is_extension_supported(const tzl_gl_context *ctx, const char *name);

// The platform GL layer (GLX).
nsgl_pixelformat *nsglChoosePixelFormat(uint32_t *display, const uint32_t *list);
void nsglDestroyPixelFormat(nsgl_pixelformat *pf);
long tzl_gl_context_docreate(tzl_gl_context_data *data, tzl_gl_context *share);
void nsglDestroyContext(nsgl_context *native);
void nsglSetCurrentContext(nsgl_context *native);
// The system's current GL context of the calling thread (a GLXContext), or null.
void *nsglGetCurrentContext(void);
// The GLXContext behind a native context, to compare with nsglGetCurrentContext.
void *nsglNativeHandle(const nsgl_context *native);
// Whether the native context is the calling thread's current one (the question
// glXGetCurrentContext answers, asked cheaply).
long nsglIsCurrentContext(const nsgl_context *native);
void nsglUpdateContext(nsgl_context *native);
void nsglSwapBuffers(nsgl_context *native);
void nsglSetSwapInteval(nsgl_context *native, const int32_t *value);
// Places the context's surface in its view: four 32-bit integers x, y, width, height,
// counted from the view's bottom left corner.
void nsglSetRect(nsgl_context *native, const void *rect);
// Gives the context a view (an X window): the context then draws into a child window of
// it that takes no input. A null view takes the surface away. 0 or an error code.
long nsglSetView(nsgl_context *native, void *view);
void *nsglGetView(const nsgl_context *native);
// The X window the context draws into once it has a view, else 0.
unsigned long nsglGetSurface(const nsgl_context *native);
// Whether the X server knows the window.
long nsglWindowExists(void *window);
// Whether a native pixel format was chosen without an accelerated renderer.
long nsglPixelFormatIsSoftware(const nsgl_pixelformat *pf);
void *nsglGetProcAddress(const char *name);
// Whether the server's GLX has pbuffers (version 1.3 or later).
long nsglHasPbuffers(void);
// Pixel buffers. The virtual screen of a context is its X screen (-1 without one); a
// context's pixel format is described by the configuration it was made from (depth 12,
// stencil 13; 0 for other attributes). Copying state may be refused by the driver.
long nsglGetVirtualScreen(const nsgl_context *native);
long nsglDescribeContextPixelFormat(const nsgl_context *native, uint32_t attribute, long screen);
long nsglCopyContext(const nsgl_context *source, nsgl_context *destination, unsigned long mask);
// A pixel buffer of the pixel format's configuration, width by height (null when the
// server refuses).
nsgl_pbuffer *nsglCreatePBuffer(const nsgl_pixelformat *pf, long target, long internal_format, long max_level,
                                long width, long height);
void nsglDestroyPBuffer(nsgl_pbuffer *pbuffer);
// Gives the context the pixel buffer to draw into (face, level and screen are the
// platform's and unused here); null gives it its own drawable back. A current context
// stays current on its new drawable.
long nsglSetPBuffer(nsgl_context *native, const nsgl_pbuffer *pbuffer, long face, long level, long screen);
// The X drawable of the pixel buffer the context draws into, 0 when none.
unsigned long nsglGetPBufferDrawable(const nsgl_context *native);
// The current record without asking the system (the support lookup reads it so).
tzl_gl_context *tzl_gl_stored_context(void);
long getGPUModelVRAM(void);

#ifdef __cplusplus
}
#endif
