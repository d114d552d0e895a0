// Video textures: frames submitted by a video object (a video-buffer record, a decoded
// bitmap record or a described GL texture) uploaded into source textures and converted
// into an RGB output texture by drawing one quad into a framebuffer, through one of the
// conversion shaders where the frame is YUV or scaled CoCgY. The video texture
// "tzl_gl_video_texture" owns a frame-buffer texture "tzl_gl_fbo_texture", which owns
// the output "tzl_gl_texture" and the texture cache over video-buffer records. No object
// here decodes video: video textures take only frames submitted to them.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "ruv/core.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

// The suppress-output status: nothing to draw, or GL not ready ('SPRS').
#define TZL_ERR_SUPPRESS_OUTPUT 0x53505253L

// A video buffer as the video object hands it over: a four-character pixel format,
// its size and up to three planes in memory with their strides, or a GL texture it
// made itself.
typedef struct _tzl_video_buffer {
    uint32_t format;  // '420v' bi-planar 4:2:0, 'BGRA', 'RGBA'; 0 for a GL texture
    long width, height;
    long planecount;
    const void *planes[3];
    long strides[3];       // bytes per row
    long plane_width[3];   // pixels of each plane
    long plane_height[3];
    uint32_t gltexture;  // a GL texture name instead of planes (0: none)
    uint32_t gltarget;
    long flipped;
} tzl_video_buffer;

#define TZL_VIDEO_FORMAT(a, b, c, d) \
    ((uint32_t)(((uint32_t)(a) << 24) | ((uint32_t)(b) << 16) | ((uint32_t)(c) << 8) | (uint32_t)(d)))

// The decoded bitmap of the video engine, the fields read at their offsets.
typedef struct _tzl_video_bitmap {
    char engine[32];
    int64_t width;           // 32
    int64_t height;          // 40
    int64_t rowbytes;        // 48: packed data (RGBA kinds)
    const void *data;        // 56: packed data (UYVY, RGBA, DXT)
    const void *planes[3];   // 64, 72, 80
    char unused[2];          // 88
    signed char kind;        // 90
    char pad[5];             // 91
    int64_t planebytes[3];   // 96, 104, 112: bytes per row of the planes
} tzl_video_bitmap;

// The colour-space tables: four columns of four floats (luma, Cb, Cr, offsets).
extern const float tzl_gl_video_coef_full[4][4];  // BT.709
extern const float tzl_gl_video_coef_sd[4][4];    // BT.601

// Shader text for a source kind (null for kinds without one); the three-plane text is
// formatted once per factor and kept for the process.
const char *tzl_gl_video_texture_getglsl(long kind);
const char *tzl_gl_video_texture_getyuv420glsl(long kind);
// 2^input_bits / (2^texture_bits - 1) x 255/256.
double mp_get_csp_mul(long input_bits, long texture_bits);
// The limited-range BT.709 conversion: nine floats (rows R, G, B; columns Y, Cb, Cr) and
// three offsets.
void mp_get_csp_matrix(float *matrix, float *offsets);

// The texture cache over video-buffer records (one per frame-buffer texture).
typedef struct _CVGLTexCacheInstance CVGLTexCacheInstance;
CVGLTexCacheInstance *tzl_gl_fbo_texture_platform_new(void *owner);
void tzl_gl_fbo_texture_platform_free(CVGLTexCacheInstance *cache);
long tzl_gl_fbo_texture_platform_initgl(CVGLTexCacheInstance *cache);
void tzl_gl_fbo_texture_platform_closegl(CVGLTexCacheInstance *cache);
long tzl_gl_fbo_texture_platform_isglinited(CVGLTexCacheInstance *cache);
void tzl_gl_fbo_texture_platform_flush(CVGLTexCacheInstance *cache);
long tzl_gl_fbo_texture_platform_srctexfrombuffer(CVGLTexCacheInstance *cache, const tzl_video_buffer *buffer,
                                                  long *width, long *height);
long tzl_gl_fbo_texture_platform_dsttexfrombuffer(CVGLTexCacheInstance *cache, const tzl_video_buffer *buffer,
                                                  long *width, long *height);
long tzl_gl_fbo_texture_platform_getsrctarget(CVGLTexCacheInstance *cache);
long tzl_gl_fbo_texture_platform_issrcflipped(CVGLTexCacheInstance *cache);
long tzl_gl_fbo_texture_platform_getdsttarget(CVGLTexCacheInstance *cache);
long tzl_gl_fbo_texture_platform_isdstflipped(CVGLTexCacheInstance *cache);
// The two plane names of a bi-planar frame.
void tzl_gl_fbo_texture_platform_gettexids(CVGLTexCacheInstance *cache, uint32_t *names);
long tzl_gl_fbo_texture_platform_drawtexture_hwdec(CVGLTexCacheInstance *cache, void *shader, long width,
                                                   long height);
void fbo_texture_platform_bind_yuv420(void *shader, const uint32_t *names);

// The frame-buffer texture.
typedef struct _tzl_gl_fbo_texture {
    object ob;
    void *ob3d;
    CVGLTexCacheInstance *platform;
    void *parent;
    uint32_t dsttex;
    uint32_t srctarget;
    uint32_t fbo;
    uint32_t storage_width, storage_height;
    uint32_t srctex[3];
    long ownsoutput;
    long dim[2];  // the source size
    long dstdim[2];
    char srctexflipped, dsttexflipped;
    char parentglready;
    long source_kind;
    float hscale;
    char glsetup;
    signed char bitmap_kind;
    char hdcspace;
    void *shader;
    void *output;  // the owned tzl_gl_texture
    long dimcount;
} tzl_gl_fbo_texture;

typedef struct _tzl_gl_video_texture {
    object ob;
    tzl_gl_fbo_texture *fbotex;
    void *box;
    char output_texture;
    char output_never_set;
    char output_explicit;
    char automatic;
    char automatic_implicit;
    char automatic_explicit;
    char newframe;
    char missing_context;
} tzl_gl_video_texture;

long tzl_gl_fbo_texture_init(void);
long tzl_gl_video_texture_init(void);
long tzl_gl_fbo_texture_submit_cvbuffer(tzl_gl_fbo_texture *x, const tzl_video_buffer *buffer);
long tzl_gl_fbo_texture_submit_bitmap(tzl_gl_fbo_texture *x, const tzl_video_bitmap *bitmap);
long tzl_gl_fbo_texture_submit_texinfo(tzl_gl_fbo_texture *x, long argc, atom *argv);
long tzl_gl_fbo_texture_draw_texture(tzl_gl_fbo_texture *x);
long tzl_gl_fbo_texture_clear_texture(tzl_gl_fbo_texture *x);
long tzl_gl_fbo_texture_setsourcetexture(tzl_gl_fbo_texture *x, symbol *name);
long tzl_gl_fbo_texture_dsttexfrombuffer(tzl_gl_fbo_texture *x, const tzl_video_buffer *buffer);
// The bytes of a DXT1 frame: 8 for every block of 4 x 4 pixels begun.
long tzl_gl_dxt1_bytes(long width, long height);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
