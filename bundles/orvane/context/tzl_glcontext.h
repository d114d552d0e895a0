// The GL context core of the orvane bundle: context records, the one current context
// of the process, the GL error check, pixel-format records and their attribute lists,
// and the platform GL layer (GLX here) that every native call goes through.
#pragma once

#include <stdint.h>

#include "ruv/core.h"

#ifdef __cplusplus
extern "C" {
#endif

// Four-character error codes of the video framework.
enum : long {
    TZL_ERR_NONE = 0,
    TZL_ERR_GENERIC = 0x45524F52,        // 'EROR'
    TZL_ERR_INVALID_PTR = 0x494E5650,    // 'INVP'
    TZL_ERR_INVALID_OBJ = 0x494E4F42,    // 'INOB'
    TZL_ERR_OUT_OF_MEMORY = 0x4F4D454D,  // 'OMEM'
    TZL_ERR_DUPLICATE = 0x4455504C,      // 'DUPL'
    TZL_ERR_HW_UNAVAILABLE = 0x4855564C  // 'HUVL'
};

// Native objects of the platform layer, opaque above it.
typedef struct _nsgl_pixelformat nsgl_pixelformat;
typedef struct _nsgl_context nsgl_context;

typedef struct _tzl_gl_proctable tzl_gl_proctable;
typedef struct _tzl_gl_support tzl_gl_support;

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

// Current context and errors.
long tzl_gl_set_context(tzl_gl_context *ctx);
tzl_gl_context *tzl_gl_get_context(void);
long tzl_gl_update_context(tzl_gl_context *ctx);
void tzl_gl_context_dirty(void);
long tzl_gl_report_error(const char *label);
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
void nsglUpdateContext(nsgl_context *native);
void nsglSwapBuffers(nsgl_context *native);
void nsglSetSwapInteval(nsgl_context *native, const int32_t *value);
void nsglSetRect(nsgl_context *native, const void *rect);
// Whether a native pixel format was chosen without an accelerated renderer.
long nsglPixelFormatIsSoftware(const nsgl_pixelformat *pf);
void *nsglGetProcAddress(const char *name);
long getGPUModelVRAM(void);

#ifdef __cplusplus
}
#endif
