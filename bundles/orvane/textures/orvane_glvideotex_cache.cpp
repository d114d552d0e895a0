// The texture cache of a frame-buffer texture, over video-buffer records: a GL texture
// the video object made is answered by its name; RGBA and BGRA planes are uploaded into
// one rectangle texture of the cache; a bi-planar 4:2:0 frame ('420v') has its luma and
// chroma planes uploaded into a GL_RED and a GL_RG rectangle texture and answers -1; and
// the drawing of such a two-plane frame.
#include <GL/gl.h>
#include <GL/glext.h>

#include "bundles/orvane/context/tzl_glprocs.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "tzl_glcontext.h"
#include "tzl_glvideotex.h"
#include "platform/tazzle/tazzleapi.h"

#ifndef GL_TEXTURE_RECTANGLE_ARB
#define GL_TEXTURE_RECTANGLE_ARB 0x84F5
#endif

namespace {

constexpr uint32_t k420v = TZL_VIDEO_FORMAT('4', '2', '0', 'v');
constexpr uint32_t kBGRA = TZL_VIDEO_FORMAT('B', 'G', 'R', 'A');
constexpr uint32_t kRGBA = TZL_VIDEO_FORMAT('R', 'G', 'B', 'A');

// A video texture of the cache: a GL name with its target and orientation.
struct VideoTexture {
    // The record does not own this GL name: deleting a VideoTexture leaves the texture alive. It
    // may belong to the video buffer, or be the cache's own upload texture, which is reused from
    // frame to frame.
    uint32_t name = 0;
    uint32_t target = 0;
    bool flipped = false;
    long width = 0, height = 0;
};

}  // namespace

struct _CVGLTexCacheInstance {
    // Luma in [0], chroma in [1]. Both are generated and deleted together, so testing the first is
    // enough.
    uint32_t texids[2] = {0, 0};
    const tzl_video_buffer *currentImageBuffer = nullptr;
    bool glTexCache = false;  // the cache of the GL context exists
    tzl_gl_context *context = nullptr;
    bool glInited = false;
    // Chooses the slot that keep() fills. The srctexfrombuffer and dsttexfrombuffer entry points
    // set it before each lookup.
    bool dstTexEnabled = false;
    VideoTexture *glSrcTexRef = nullptr;
    VideoTexture *glDstTexRef = nullptr;
    void *tzlob = nullptr;
    uint32_t upload = 0;  // the cache's own texture for packed RGBA frames
    long refcount = 1;

    // Makes no textures; those are generated at the first upload that needs them. It records the
    // current context for the destructor to compare with. With no context current it changes
    // nothing and reports whether an earlier call succeeded.
    bool setupGL()
    {
        tzl_gl_context *ctx = tzl_gl_get_context();
        if (!ctx) return glInited;
        context = ctx;
        glTexCache = true;
        dstTexEnabled = false;
        glInited = true;
        return true;
    }

    // Frees the records only, not GL names, so it needs no current context. The pointers are
    // nulled because closeGL and the destructor can both come through here.
    void releaseTextures()
    {
        delete glSrcTexRef;
        delete glDstTexRef;
        glSrcTexRef = glDstTexRef = nullptr;
    }

    void cleanUpTextures() { releaseTextures(); }

    // The context that made the textures must be current, as the deletes act on whichever one is.
    // The names are zeroed so that a later upload generates new ones. Until setupGL runs again,
    // only buffers that carry their own GL texture are answered.
    void closeGL()
    {
        releaseTextures();
        glTexCache = false;
        if (texids[0]) glDeleteTextures(2, texids);
        texids[0] = texids[1] = 0;
        if (upload) glDeleteTextures(1, &upload);
        upload = 0;
        glInited = false;
    }

    ~_CVGLTexCacheInstance()
    {
        currentImageBuffer = nullptr;
        // A texture name means something only in its own context, where the same number elsewhere
        // could be another texture. If the recorded context is not current, just the records are
        // freed.
        if (glInited && context && tzl_gl_get_context() == context) closeGL();
        else releaseTextures();
    }

    // Takes ownership of the record and deletes the one it replaces.
    void keep(VideoTexture *t)
    {
        VideoTexture *&ref = dstTexEnabled ? glDstTexRef : glSrcTexRef;
        delete ref;
        ref = t;
    }

    static void upload_plane(uint32_t name, GLenum format, const tzl_video_buffer *b, int plane, long w, long h,
                             long bytes_per_pixel)
    {
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, name);
        // Rows may be padded, so GL is given the stride in pixels: 7680 bytes at 4 bytes per pixel
        // is a row length of 1920. Alignment 1 stops GL from rounding rows up; with the default of
        // 4, a luma stride of 1918 would be read as 1920 and the picture would slant. Both
        // settings go back to GL's defaults afterwards, because they are context state that other
        // uploads share.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, (GLint)(b->strides[plane] / bytes_per_pixel));
        // One- and two-channel planes keep their channel count. The packed formats are both stored
        // as RGBA8, since GL_BGRA describes only the order in memory and is not an internal
        // format.
        const GLint internal = format == GL_RED || format == GL_RG ? (GLint)format : GL_RGBA8;
        glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, internal, (GLsizei)w, (GLsizei)h, 0, format, GL_UNSIGNED_BYTE,
                     b->planes[plane]);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
    }

    // bytes_per_pixel describes plane 0. A value of 1 means the next plane holds two-byte chroma
    // pairs. For a 1919-pixel-wide '420v' frame without plane widths, luma needs a stride of at
    // least 1919, and chroma is (1919 + 1) / 2 = 960 pairs, so at least 1920 bytes.
    static bool planes_fit(const tzl_video_buffer *b, int count, long bytes_per_pixel)
    {
        if (b->planecount < count) return false;
        for (int i = 0; i < count; ++i) {
            const long w = b->plane_width[i] > 0 ? b->plane_width[i] : (i ? (b->width + 1) / 2 : b->width);
            const long per = i && bytes_per_pixel == 1 ? 2 : bytes_per_pixel;
            if (!b->planes[i] || w <= 0 || b->strides[i] < w * per) return false;
        }
        return true;
    }

    // Answers a texture name, 0 on failure, or -1 for a two-plane frame. A buffer with its own
    // texture is handled before the cache test, so it works without setupGL. Width and height are
    // written once the size has passed, so they may be set even when a later step returns 0; the
    // early failures leave them untouched.
    long getTextureFromCVBuffer(const tzl_video_buffer *b, long *width, long *height)
    {
        if (b && b->gltexture) {
            auto *t = new VideoTexture{b->gltexture, b->gltarget ? b->gltarget : (uint32_t)GL_TEXTURE_RECTANGLE_ARB,
                                       b->flipped != 0, b->width, b->height};
            keep(t);
            *width = b->width;
            *height = b->height;
            return b->gltexture;
        }
        if (!glTexCache) {
            object_error(nullptr, "No video texture cache");
            return 0;
        }
        if (!b || b->width <= 0 || b->height <= 0) return 0;
        *width = b->width;
        *height = b->height;
        tzl_gl_proctable *p = _tzl_gl_get_proctable();
        // Binding acts on the active unit, so unit 0 is selected before upload_plane binds and
        // then unbinds its texture.
        if (p && p->ActiveTexture) p->ActiveTexture(GL_TEXTURE0);
        if ((b->format == kBGRA || b->format == kRGBA) && planes_fit(b, 1, 4)) {
            if (!upload) glGenTextures(1, &upload);
            upload_plane(upload, b->format == kBGRA ? GL_BGRA : GL_RGBA, b, 0, b->width, b->height, 4);
            keep(new VideoTexture{upload, GL_TEXTURE_RECTANGLE_ARB, true, b->width, b->height});
            return upload;
        }
        // Not a texture of the cache: the planes of a bi-planar frame go to the two
        // plane textures.
        currentImageBuffer = b;
        if (b->planecount <= 0 || !b->planes[0]) {
            object_error(nullptr, "Unable to create GL Texture from PixelBuffer");
            currentImageBuffer = nullptr;
            return 0;
        }
        if (b->format != k420v) {
            object_error(nullptr, "Unable to create GL Texture from PixelBuffer - incompatible pixel format");
            return 0;
        }
        if (!planes_fit(b, 2, 1)) {
            object_error(nullptr, "Unable to create GL Texture from PixelBuffer");
            currentImageBuffer = nullptr;
            return 0;
        }
        if (!texids[0]) glGenTextures(2, texids);
        for (int i = 0; i < 2; ++i) {
            const long w = b->plane_width[i] > 0 ? b->plane_width[i] : (i ? (b->width + 1) / 2 : b->width);
            const long h = b->plane_height[i] > 0 ? b->plane_height[i] : (i ? (b->height + 1) / 2 : b->height);
            upload_plane(texids[i], i ? GL_RG : GL_RED, b, i, w, h, i ? 2 : 1);
            const GLenum err = glGetError();
            if (err != GL_NO_ERROR) {
                object_error(nullptr, "Error at CGLTexImageIOSurface2D %d", (int)err);
                return 0;
            }
        }
        // There is no single name to give: the caller gets both planes from
        // tzl_gl_fbo_texture_platform_gettexids, as the two-plane drawing below does.
        return -1;
    }
};

extern "C" {

CVGLTexCacheInstance *tzl_gl_fbo_texture_platform_new(void *owner)
{
    auto *c = new CVGLTexCacheInstance;
    c->tzlob = owner;
    return c;
}

void tzl_gl_fbo_texture_platform_free(CVGLTexCacheInstance *cache)
{
    if (cache && --cache->refcount <= 0) delete cache;
}

long tzl_gl_fbo_texture_platform_initgl(CVGLTexCacheInstance *cache)
{
    return cache ? cache->setupGL() : 0;
}

void tzl_gl_fbo_texture_platform_closegl(CVGLTexCacheInstance *cache)
{
    if (cache) cache->closeGL();
}

long tzl_gl_fbo_texture_platform_isglinited(CVGLTexCacheInstance *cache)
{
    return cache && cache->glInited;
}

// Drops the records of the last source and destination. The uploaded textures stay for reuse until
// closeGL.
void tzl_gl_fbo_texture_platform_flush(CVGLTexCacheInstance *cache)
{
    if (cache) cache->cleanUpTextures();
}

long tzl_gl_fbo_texture_platform_srctexfrombuffer(CVGLTexCacheInstance *cache, const tzl_video_buffer *buffer,
                                                  long *width, long *height)
{
    if (!cache || !width || !height) return 0;
    cache->dstTexEnabled = false;
    return cache->getTextureFromCVBuffer(buffer, width, height);
}

long tzl_gl_fbo_texture_platform_dsttexfrombuffer(CVGLTexCacheInstance *cache, const tzl_video_buffer *buffer,
                                                  long *width, long *height)
{
    if (!cache || !width || !height) return 0;
    cache->dstTexEnabled = true;
    // A destination must be a texture: planes in memory would not see the drawing.
    if (buffer && !buffer->gltexture) {
        object_error(nullptr, "tzl.gl.fbo_texture: a video buffer in memory can't be drawn into");
        return 0;
    }
    return cache->getTextureFromCVBuffer(buffer, width, height);
}

long tzl_gl_fbo_texture_platform_getsrctarget(CVGLTexCacheInstance *cache)
{
    return cache && cache->glSrcTexRef ? cache->glSrcTexRef->target : 0;
}

long tzl_gl_fbo_texture_platform_issrcflipped(CVGLTexCacheInstance *cache)
{
    return cache && cache->glSrcTexRef && cache->glSrcTexRef->flipped;
}

long tzl_gl_fbo_texture_platform_getdsttarget(CVGLTexCacheInstance *cache)
{
    return cache && cache->glDstTexRef ? cache->glDstTexRef->target : 0;
}

long tzl_gl_fbo_texture_platform_isdstflipped(CVGLTexCacheInstance *cache)
{
    return cache && cache->glDstTexRef && cache->glDstTexRef->flipped;
}

void tzl_gl_fbo_texture_platform_gettexids(CVGLTexCacheInstance *cache, uint32_t *names)
{
    names[0] = cache ? cache->texids[0] : 0;
    names[1] = cache ? cache->texids[1] : 0;
}

// Works on whatever program is current, so the shader must be bound first; without one it returns
// and binds nothing. The sampler names are those of the yuv2plane2rgb shader: "tex0" gets unit 0
// with luma, "tex1" unit 1 with chroma. The active unit is restored, but both textures stay bound.
void fbo_texture_platform_bind_yuv420(void *, const uint32_t *names)
{
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    tzl_gl_proctable *p = _tzl_gl_get_proctable();
    if (!program || !p || !p->ActiveTexture) return;
    GLint active = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    const char *samplers[2] = {"tex0", "tex1"};
    for (int i = 0; i < 2; ++i) {
        p->ActiveTexture((GLenum)(GL_TEXTURE0 + i));
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, names[i]);
        const GLint at = p->GetUniformLocationARB ? p->GetUniformLocationARB((GLhandleARB)program, samplers[i]) : -1;
        if (at >= 0 && p->Uniform1iARB) p->Uniform1iARB(at, i);
    }
    p->ActiveTexture((GLenum)active);
}

long tzl_gl_fbo_texture_platform_drawtexture_hwdec(CVGLTexCacheInstance *cache, void *shader, long width,
                                                   long height)
{
    uint32_t names[2];
    tzl_gl_fbo_texture_platform_gettexids(cache, names);
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    if (shader) tzl_object_method(shader, gensym("bind"));
    fbo_texture_platform_bind_yuv420(shader, names);
    tzl_gl_proctable *p = _tzl_gl_get_proctable();
    if (p && p->ClientActiveTexture) p->ClientActiveTexture(GL_TEXTURE0);
    // Rectangle textures are addressed in pixels, so the frame size serves as both texture and
    // vertex coordinates. The vertical axis is reversed: at 640 by 480, texel (0, 0) goes to
    // vertex (0, 480), which puts the first row in memory at the top where y points up.
    const float w = (float)width, h = (float)height;
    glBegin(GL_TRIANGLE_FAN);
    glTexCoord2f(0, 0);
    glVertex2f(0, h);
    glTexCoord2f(w, 0);
    glVertex2f(w, h);
    glTexCoord2f(w, h);
    glVertex2f(w, 0);
    glTexCoord2f(0, h);
    glVertex2f(0, 0);
    glEnd();
    const long err = tzl_gl_report_error("hwdecode draw");
    if (shader) tzl_object_method(shader, gensym("unbind"));
    return err;
}

}  // extern "C"
