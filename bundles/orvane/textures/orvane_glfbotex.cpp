// The frame-buffer texture "tzl_gl_fbo_texture": a drawable that owns an output texture
// and, in each context it is drawn in, the texture cache and a framebuffer; it uploads
// each submitted frame into its source textures and converts it into the output texture
// by drawing one quad into the framebuffer, through the conversion shader of the frame's
// kind.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstring>

#include "bundles/orvane/context/tzl_glattrs.h"
#include "bundles/orvane/context/tzl_glprocs.h"
#include "bundles/orvane/entry/tzl_glutil.h"
#include "bundles/orvane/ob3d/tzl_ob3d.h"
#include "ruv/atom.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "tzl_glcontext.h"
#include "tzl_gltextures.h"
#include "orvane_glvideotex_internal.h"
#include "tzl_glvideotex.h"

#ifndef GL_TEXTURE_RECTANGLE_ARB
#define GL_TEXTURE_RECTANGLE_ARB 0x84F5
#endif
#ifndef GL_R16
#define GL_R16 0x822A
#endif
#ifndef GL_COMPRESSED_RGB_S3TC_DXT1_EXT
// One extension defines both names, so the test on the first covers the pair.
#define GL_COMPRESSED_RGB_S3TC_DXT1_EXT 0x83F0
#define GL_COMPRESSED_RGBA_S3TC_DXT5_EXT 0x83F3
#endif

// Inserting or reordering a member of the record stops the build here, where it would otherwise
// make the code below read the wrong memory. Three 8-byte plane pointers from offset 64 end at 88,
// ahead of kind at 90.
static_assert(offsetof(tzl_video_bitmap, width) == 32 && offsetof(tzl_video_bitmap, height) == 40 &&
                  offsetof(tzl_video_bitmap, rowbytes) == 48 && offsetof(tzl_video_bitmap, data) == 56 &&
                  offsetof(tzl_video_bitmap, planes) == 64 && offsetof(tzl_video_bitmap, kind) == 90 &&
                  offsetof(tzl_video_bitmap, planebytes) == 96,
              "the bitmap record's fields stand at the engine's offsets");

namespace {

t_tzl_class *g_class = nullptr;

using tzl_glvideo::M;
using tzl_glvideo::S;

tzl_gl_proctable *procs()
{
    return _tzl_gl_get_proctable();
}

t_ob3d *record(tzl_gl_fbo_texture *x)
{
    return static_cast<t_ob3d *>(x->ob3d);
}

// Uses the first destination of the ob3d record. No record, an empty list and a null first entry
// all end in the same fallback symbol, so callers do not get null.
symbol *drawto(tzl_gl_fbo_texture *x)
{
    const t_ob3d *r = record(x);
    return r && r->drawto_count > 0 && r->drawto[0] ? r->drawto[0] : S("");
}

tzl_gl_texture *output(tzl_gl_fbo_texture *x)
{
    return static_cast<tzl_gl_texture *>(x->output);
}

// The drawable's context made current for a while, the one before restored after.
struct ContextScope {
    // Member initialisers run before the constructor body, so this holds the context from before
    // the switch.
    tzl_gl_context *before = tzl_gl_get_context();
    explicit ContextScope(tzl_gl_fbo_texture *x) { tzl_ob3d_set_context(x); }
    ~ContextScope()
    {
        if (tzl_gl_get_context() != before) tzl_gl_set_context(before);
    }
};

// A null shader has a meaning: draw_quad then draws without a program of its own, and use_shader
// knows that the next shader needs its text loaded.
void free_shader(tzl_gl_fbo_texture *x)
{
    if (x->shader) tzl_object_free(x->shader);
    x->shader = nullptr;
}

// The shader of a source kind: made in the destination when there is none, its text
// loaded again only when the kind changes.
void use_shader(tzl_gl_fbo_texture *x, long kind)
{
    // The kind is compared with that of the frame before, so callers must run this before they
    // store the new source_kind. Going from 2 to 3 loads new text, 2 to 2 does not.
    const bool fresh = !x->shader;
    if (fresh) {
        x->shader = tzl_gl_new_in_destination(S("tzl_gl_shader"), drawto(x));
        if (!x->shader) return;
    }
    if (fresh || kind != x->source_kind) tzl_object_method(x->shader, S("readbuffer"), tzl_gl_video_texture_getglsl(kind));
}

// Only level 0 is filled, so the minifying filter must not ask for mipmaps; GL's default for 2D
// textures does, and would leave the texture incomplete. Rectangle textures accept neither mipmap
// filters nor repeating wrap modes, so these values suit both targets.
void texture_parameters(GLenum target)
{
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// One plane: storage made when asked, then its contents replaced.
void upload_plane(GLenum target, uint32_t name, bool allocate, GLint internal, long w, long h, GLenum format,
                  GLenum type, const void *data)
{
    glBindTexture(target, name);
    if (allocate) {
        texture_parameters(target);
        // The null pointer reserves storage without reading memory. Later frames of the same shape
        // skip this and replace the texels only.
        glTexImage2D(target, 0, internal, (GLsizei)w, (GLsizei)h, 0, format, type, nullptr);
    }
    glTexSubImage2D(target, 0, 0, 0, (GLsizei)w, (GLsizei)h, format, type, data);
}

struct PlaneShape {
    long w, h;
};

// A frame's planes are there and their rows long enough for the sizes read.
bool planes_fit(const tzl_video_bitmap *b, int count, const PlaneShape *shape, long bytes)
{
    // Shapes count texels, planebytes counts bytes. The second plane of a two-plane frame holds
    // two interleaved components per texel, hence the doubling: at 1920x1080 it is 960x540 and
    // needs 960 * 1 * 2 = 1920 bytes a row. A halved side that rounds down to 0 is refused too.
    for (int i = 0; i < count; ++i)
        if (!b->planes[i] || shape[i].w <= 0 || shape[i].h <= 0 || b->planebytes[i] < shape[i].w * bytes * (i && count == 2 ? 2 : 1))
            return false;
    return true;
}

void upload_planes(tzl_gl_fbo_texture *x, const tzl_video_bitmap *b, bool changed, int count, const PlaneShape *shape,
                   GLint internal, GLenum type, long bytes, long source_kind)
{
    // This call and the allocate test below both look at the old source_kind, which is why the new
    // one is stored only after the loop.
    use_shader(x, source_kind);
    const bool allocate = changed || x->source_kind != source_kind;
    // Unpack settings belong to the whole context. They are read here and written back after the
    // loop, so that other uploads are not read with this frame's row layout.
    GLint alignment = 4, rows = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rows);
    glPixelStorei(GL_UNPACK_ALIGNMENT, count == 3 ? 8 : 1);
    for (int i = 0; i < count; ++i) {
        const bool chroma = count == 2 && i == 1;
        // GL counts row length in pixels, so the bytes are divided by the size of one texel: a
        // 16-bit plane with 3840-byte rows gives 1920, an interleaved chroma row of 1920 bytes
        // gives 960. Rows may thus be longer than the visible width.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, count == 3 ? (GLint)(b->planebytes[i] / bytes) : (GLint)(b->planebytes[i] / (chroma ? 2 : 1)));
        upload_plane(GL_TEXTURE_RECTANGLE_ARB, x->srctex[i], allocate, chroma ? GL_RG8 : internal, shape[i].w, shape[i].h,
                     chroma ? GL_RG : GL_RED, type, b->planes[i]);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rows);
    x->source_kind = source_kind;
    x->srctexflipped = 1;
}

// Returns whether the frame could be uploaded.
bool upload_bitmap(tzl_gl_fbo_texture *x, const tzl_video_bitmap *b, bool changed)
{
    const long w = b->width, h = b->height;
    const int kind = b->kind;
    if (kind == 1 || kind == 6 || kind == 7) {
        // Chroma shapes for a 1920x1080 frame: kind 1 halves both sides (960x540), kind 6 halves
        // the width (960x1080), kind 7 keeps the full size. Kinds 6 and 7 have 16-bit samples and
        // share source kind 3; kind 1 has 8-bit samples and becomes source kind 2.
        const PlaneShape shape[3] = {{w, h},
                                     {kind == 7 ? w : w / 2, kind == 1 ? h / 2 : h},
                                     {kind == 7 ? w : w / 2, kind == 1 ? h / 2 : h}};
        const bool wide = kind != 1;
        // Tested before the upload, because GL would read beyond a plane whose rows are shorter
        // than the texels asked for.
        if (!planes_fit(b, 3, shape, wide ? 2 : 1)) return false;
        upload_planes(x, b, changed, 3, shape, wide ? GL_R16 : GL_RED, wide ? GL_UNSIGNED_SHORT : GL_UNSIGNED_BYTE,
                      wide ? 2 : 1, wide ? 3 : 2);
        return true;
    }
    if (kind == 2) {
        const PlaneShape shape[2] = {{w, h}, {w / 2, h / 2}};
        if (!planes_fit(b, 2, shape, 1)) return false;
        upload_planes(x, b, changed, 2, shape, GL_RED, GL_UNSIGNED_BYTE, 1, 4);
        return true;
    }
    if (!b->data) return false;
    if (kind == 3) {
        // Two pixels share one 4-byte texel, so 1920 pixels make 960 texels and need rows of at
        // least 3840 bytes. The hscale of 0.5 set below makes draw_quad span those 960 texels
        // across 1920 output pixels.
        const long texels = (long)(w * 0.5);
        if (texels <= 0 || b->rowbytes < texels * 4) return false;
        use_shader(x, 5);
        const bool allocate = changed || x->source_kind != 5;
        glPixelStorei(GL_UNPACK_ROW_LENGTH, (GLint)(b->rowbytes / 4));
        upload_plane(GL_TEXTURE_RECTANGLE_ARB, x->srctex[0], allocate, GL_RGBA8, texels, h, GL_BGRA,
                     GL_UNSIGNED_INT_8_8_8_8, b->data);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        x->source_kind = 5;
        x->hscale = 0.5f;
        x->srctexflipped = 1;
        return true;
    }
    if (kind < 100) {
        // The texture takes the whole row, padding included: 7744-byte rows of a 1920-wide frame
        // upload as 1936 texels. draw_quad still samples just the first 1920, because it works
        // from dim.
        const long texels = b->rowbytes / 4;
        if (texels < w || texels <= 0) return false;
        const bool allocate = changed || x->source_kind != 6;
        glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        upload_plane(GL_TEXTURE_RECTANGLE_ARB, x->srctex[0], allocate, GL_RGBA8, texels, h,
                     kind == 5 ? GL_RGBA : GL_BGRA, GL_UNSIGNED_BYTE, b->data);
        glPopClientAttrib();
        free_shader(x);
        x->source_kind = 6;
        x->srctexflipped = 0;
        return true;
    }
    // Compressed frames: DXT1 ('d') of 8 bytes a block, DXT5 of 16.
    tzl_gl_proctable *p = procs();
    if (!p || !p->CompressedTexSubImage2D) return false;
    const bool dxt1 = kind == 'd';
    const GLenum internal = dxt1 ? GL_COMPRESSED_RGB_S3TC_DXT1_EXT : GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
    const bool allocate = changed || x->source_kind != 8;
    // Rectangle textures cannot hold these block formats, so compressed frames go to
    // GL_TEXTURE_2D. Its coordinates run from 0 to 1, which is why the storage size is kept for
    // draw_quad to divide by.
    glBindTexture(GL_TEXTURE_2D, x->srctex[0]);
    if (allocate) {
        texture_parameters(GL_TEXTURE_2D);
        if (p->CompressedTexImage2D)
            p->CompressedTexImage2D(GL_TEXTURE_2D, 0, internal, (GLsizei)w, (GLsizei)h, 0,
                                    (GLsizei)(dxt1 ? tzl_gl_dxt1_bytes(w, h) : 2 * tzl_gl_dxt1_bytes(w, h)), nullptr);
        x->storage_width = (uint32_t)w;
        x->storage_height = (uint32_t)h;
    }
    // GL rejects the upload unless the size matches the blocks exactly. For DXT1 it is computed,
    // 480 * 270 * 8 = 1036800 bytes at 1920x1080; for DXT5 GL is asked for the size of its
    // storage.
    GLint size = (GLint)tzl_gl_dxt1_bytes(w, h);
    if (!dxt1) glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED_IMAGE_SIZE, &size);
    p->CompressedTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, (GLsizei)w, (GLsizei)h, internal, size, b->data);
    // Among the compressed kinds, 'f' alone is drawn through a shader; the others are sampled as
    // they are.
    if (kind == 'f') use_shader(x, 8);
    else free_shader(x);
    x->source_kind = 8;
    x->srctexflipped = 1;
    return true;
}

// Needs the context that owns the names to be current. With dim back at 1, the next bitmap of any
// other size counts as changed, so storage is made for the new names.
void release_gl(tzl_gl_fbo_texture *x)
{
    tzl_gl_proctable *p = procs();
    if (x->fbo && p && p->DeleteFramebuffersEXT) p->DeleteFramebuffersEXT(1, &x->fbo);
    if (x->srctex[0]) glDeleteTextures(3, x->srctex);
    x->fbo = 0;
    x->srctex[0] = x->srctex[1] = x->srctex[2] = 0;
    x->dim[0] = x->dim[1] = x->dstdim[0] = x->dstdim[1] = 1;
    tzl_gl_fbo_texture_platform_flush(x->platform);
}

// Each false return comes before anything is pushed, so end and the two attribute pops may follow
// only a true one. On false the framebuffer can still be bound; the caller restores the old
// bindings either way.
bool begin(tzl_gl_fbo_texture *x, GLenum dsttarget, long w, long h)
{
    tzl_gl_proctable *p = procs();
    if (!p || !p->BindFramebufferEXT || !p->FramebufferTexture2DEXT || !p->CheckFramebufferStatusEXT) return false;
    p->BindFramebufferEXT(GL_FRAMEBUFFER_EXT, x->fbo);
    p->FramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, dsttarget, x->dsttex, 0);
    if (p->CheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) != GL_FRAMEBUFFER_COMPLETE_EXT) return false;
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_VIEWPORT_BIT | GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glViewport(0, 0, (GLsizei)w, (GLsizei)h);
    // The attribute pushes do not cover the matrices, so the three stacks are pushed one by one
    // here and popped in end.
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // One unit equals one output pixel, so draw_quad can use frame sizes directly as vertex
    // positions.
    glOrtho(0, (double)w, 0, (double)h, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glColor4f(0, 0, 0, 1);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    // Without a shader the texel's colour passes through unchanged. A texture without alpha takes
    // it from the current colour, which is why that was set with an alpha of 1.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return true;
}

// Undoes the matrix pushes of begin but not its attribute pushes, which the caller pops right
// afterwards. The matrix mode is left at model-view.
void end(tzl_gl_fbo_texture *x)
{
    if (x->srctarget) {
        glBindTexture(x->srctarget, 0);
        glDisable(x->srctarget);
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    tzl_gl_proctable *p = procs();
    if (p && p->ClientActiveTexture) p->ClientActiveTexture(GL_TEXTURE0);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

// A location of -1 means the program has no active uniform of this name, for instance because its
// text does not use it; the value is then skipped.
void uniform4(tzl_gl_proctable *p, GLhandleARB program, const char *name, const float *v)
{
    const GLint at = p->GetUniformLocationARB(program, name);
    if (at >= 0 && p->Uniform4fvARB) p->Uniform4fvARB(at, 1, v);
}

// A sampler takes the number of a texture unit, not a texture name, so unit i gets srctex[i] and
// the sampler gets i. The last unit is left active for bind_shader to reset, and the caller must
// have checked the ActiveTexture and GetUniformLocationARB entries.
void bind_units(tzl_gl_fbo_texture *x, tzl_gl_proctable *p, GLhandleARB program, int count, const char *const *names)
{
    for (int i = 0; i < count; ++i) {
        p->ActiveTexture((GLenum)(GL_TEXTURE0 + i));
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, x->srctex[i]);
        const GLint at = p->GetUniformLocationARB(program, names[i]);
        if (at >= 0 && p->Uniform1iARB) p->Uniform1iARB(at, i);
    }
}

void bind_shader(tzl_gl_fbo_texture *x)
{
    if (!x->shader) return;
    // Uniforms are set on the program in use, so the shader is bound first and the program's name
    // then read back from GL.
    tzl_object_method(x->shader, S("bind"));
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    tzl_gl_proctable *p = procs();
    if (!program || !p || !p->ActiveTexture || !p->GetUniformLocationARB) return;
    GLint active = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    const auto h = (GLhandleARB)program;
    if (x->source_kind == 2 || x->source_kind == 3) {
        const char *names[3] = {"yTex", "uTex", "vTex"};
        bind_units(x, p, h, 3, names);
        const float (*coef)[4] = x->hdcspace ? tzl_gl_video_coef_full : tzl_gl_video_coef_sd;
        const char *columns[4] = {"co0", "co1", "co2", "co3"};
        for (int i = 0; i < 4; ++i) uniform4(p, h, columns[i], coef[i]);
        // bitmap_kind decides here because source kind 3 covers both kind 6 and kind 7. The
        // factors repeat the plane shapes of upload_bitmap. Rectangle textures are addressed in
        // texels, so luma position (800, 600) corresponds to (400, 300) in the chroma planes of
        // kind 1 and to (400, 600) in those of kind 6.
        const float half[2] = {0.5f, x->bitmap_kind == 1 ? 0.5f : 1.0f};
        const float whole[2] = {1, 1};
        const float *sub = x->bitmap_kind == 1 || x->bitmap_kind == 6 ? half : whole;
        const GLint at = p->GetUniformLocationARB(h, "subsample");
        if (at >= 0 && p->Uniform2fARB) p->Uniform2fARB(at, sub[0], sub[1]);
        tzl_gl_object_report_error(x, "bind yuv shader params");
    } else if (x->source_kind == 4) {
        const char *names[2] = {"tex0", "tex1"};
        bind_units(x, p, h, 2, names);
    }
    // draw_quad binds srctex[0] next, and that has to land on the unit that was active before.
    p->ActiveTexture((GLenum)active);
}

void draw_quad(tzl_gl_fbo_texture *x, long w, long h)
{
    if (x->srctarget) glEnable(x->srctarget);
    bind_shader(x);
    glBindTexture(x->srctarget, x->srctex[0]);
    tzl_gl_proctable *p = procs();
    if (p && p->ClientActiveTexture) p->ClientActiveTexture(GL_TEXTURE0);
    float s[4] = {0, (float)w * x->hscale, (float)w * x->hscale, 0};
    // Texture rows and vertex heights run the same way, so the copy keeps the row order of the
    // source.
    float t[4] = {(float)h, (float)h, 0, 0};
    // An owned output records its orientation in the flip attribute, so rows are reversed here
    // only for a borrowed destination marked as flipped.
    if (!x->ownsoutput && x->dsttexflipped) t[0] = t[1] = 0, t[2] = t[3] = (float)h;
    // Turns texels into the 0 to 1 range of a 2D texture. A 1920x1080 frame in 1920x1088 storage
    // ends at t = 1080 / 1088 = 0.993, which leaves the extra rows out.
    if (x->srctarget == GL_TEXTURE_2D && x->storage_width && x->storage_height)
        for (int i = 0; i < 4; ++i) s[i] /= (float)x->storage_width, t[i] /= (float)x->storage_height;
    const float vx[4] = {0, (float)w, (float)w, 0}, vy[4] = {(float)h, (float)h, 0, 0};
    glBegin(GL_TRIANGLE_FAN);
    for (int i = 0; i < 4; ++i) {
        glTexCoord2f(s[i], t[i]);
        glVertex2f(vx[i], vy[i]);
    }
    glEnd();
    if (x->shader) tzl_object_method(x->shader, S("unbind"));
}

// ---- Methods ----

long fbotex_draw(tzl_gl_fbo_texture *x)
{
    // Answers ob3d_draw by preparing GL for this context; frames are drawn by
    // tzl_gl_fbo_texture_draw_texture. A framebuffer left from an earlier setup is released before
    // a new one is made, so repeated calls do not pile up names.
    if (!tzl_gl_fbo_texture_platform_isglinited(x->platform)) tzl_gl_fbo_texture_platform_initgl(x->platform);
    if (x->fbo) release_gl(x);
    tzl_gl_proctable *p = procs();
    if (p && p->GenFramebuffersEXT) p->GenFramebuffersEXT(1, &x->fbo);
    if (x->ownsoutput && output(x)) {
        tzl_gl_texture_bind(output(x), nullptr, 0, nullptr);
        tzl_gl_texture_unbind(output(x), nullptr, 0, nullptr);
    }
    x->glsetup = 1;
    if (!x->parentglready && x->parent) tzl_object_method(x->parent, S("setup_gl"));
    return 0;
}

long fbotex_dest_closing(tzl_gl_fbo_texture *x)
{
    // Names can be deleted only while their context exists, so this comes before the platform
    // closes its side. The parent is told last, when glsetup is already 0.
    release_gl(x);
    tzl_gl_fbo_texture_platform_closegl(x->platform);
    x->glsetup = 0;
    if (x->parent) tzl_object_method(x->parent, S("close_gl"));
    return 0;
}

long fbotex_dest_changed(tzl_gl_fbo_texture *x)
{
    // The parent hears of the changed destination first; the teardown that follows then sends it
    // close_gl.
    if (x->parent) tzl_object_notify(x->parent, S("attr_modified"), tzl_object_attr_get(x->parent, S("drawto")));
    return fbotex_dest_closing(x);
}

void *fbotex_glready(tzl_gl_fbo_texture *x)
{
    return reinterpret_cast<void *>(tzl_gl_fbo_texture_platform_isglinited(x->platform));
}

void *fbotex_getparent(tzl_gl_fbo_texture *x)
{
    return x->parent;
}

void *fbotex_register(tzl_gl_fbo_texture *x, symbol *name)
{
    return tzl_object_register(x, name);
}

ruv_err get_texture_name(tzl_gl_fbo_texture *x, void *, long *ac, atom **av)
{
    // The name is kept by the output texture and not copied here, so reading and writing both go
    // through that object.
    symbol *name = x->output ? tzl_attr_getsym(x->output, S("name")) : S("");
    return tzl_gl_attr_answer(&name, 1, ac, av);
}

ruv_err set_texture_name(tzl_gl_fbo_texture *x, void *, long ac, atom *av)
{
    // Anything but a symbol is ignored, and the answer is still 0.
    if (ac > 0 && av && atom_gettype(av) == atomtype_sym && x->output) tzl_attr_setsym(x->output, S("name"), atom_getsym(av));
    return 0;
}

ruv_err set_drawto(tzl_gl_fbo_texture *x, void *attr, long ac, atom *av)
{
    const ruv_err err = tzl_ob3d_dest_name_set(x, attr, ac, av);
    if (ac > 0 && av) {
        if (x->shader) {
            // The shader is a separate object with its own destination, so it is sent the same
            // value. Its text is loaded again here because use_shader would find the kind
            // unchanged and skip it.
            tzl_object_method_typed(x->shader, S("drawto"), ac, av, nullptr);
            if (const char *text = tzl_gl_video_texture_getglsl(x->source_kind))
                tzl_object_method(x->shader, S("readbuffer"), text);
        }
        if (x->output) tzl_object_method_typed(x->output, S("drawto"), ac, av, nullptr);
    }
    return err;
}

ruv_err set_enable(tzl_gl_fbo_texture *x, void *attr, long ac, atom *av)
{
    const ruv_err err = tzl_ob3d_enable_set(x, attr, ac, av);
    // The output texture has an enable attribute of its own, which is kept in step with the
    // drawable's.
    if (ac > 0 && av && x->output) tzl_attr_setlong(x->output, S("enable"), atom_getlong(av));
    return err;
}

void *fbotex_new(symbol *dest, void *parent)
{
    auto *x = static_cast<tzl_gl_fbo_texture *>(tzl_object_alloc(g_class));
    if (!x) return nullptr;
    tzl_ob3d_new(x, dest ? dest : S(""));
    // The parent is referred to, not owned: fbotex_free leaves it alone.
    x->parent = parent;
    x->platform = tzl_gl_fbo_texture_platform_new(x);
    // Holds until tzl_gl_fbo_texture_dsttexfrombuffer directs drawing into a borrowed texture.
    x->ownsoutput = 1;
    x->dim[0] = x->dim[1] = x->dstdim[0] = x->dstdim[1] = 1;
    x->dimcount = 2;
    x->hscale = 1.0f;
    x->output = tzl_object_new(S("tzl_gl_texture"), dest ? dest : S(""));
    if (x->output) {
        tzl_attr_setsym(x->output, S("defaultimage"), S("black"));
        // A generated name keeps the outputs of two instances apart until texture_name sets
        // another.
        tzl_attr_setsym(x->output, S("name"), symbol_unique());
        tzl_attr_setlong(x->output, S("flip"), 0);
    }
    return x;
}

void fbotex_free(tzl_gl_fbo_texture *x)
{
    {
        // The inner block ends this scope, and so brings the earlier context back, before
        // tzl_ob3d_free runs. Within it release_gl comes before the platform is freed, because it
        // flushes that platform.
        ContextScope scope(x);
        if (tzl_gl_get_context()) release_gl(x);
        if (x->platform) tzl_gl_fbo_texture_platform_free(x->platform);
        x->platform = nullptr;
        if (x->output) tzl_object_free(x->output);
        x->output = nullptr;
        free_shader(x);
    }
    tzl_ob3d_free(x);
}

}  // namespace

extern "C" {

long tzl_gl_dxt1_bytes(long width, long height)
{
    // A partly covered 4x4 block counts as a whole one: 5x5 pixels take 2 * 2 * 8 = 32 bytes.
    // upload_bitmap doubles the result for DXT5.
    if (width <= 0 || height <= 0) return 0;
    return ((width + 3) / 4) * ((height + 3) / 4) * 8;
}

long tzl_gl_fbo_texture_submit_cvbuffer(tzl_gl_fbo_texture *x, const tzl_video_buffer *buffer)
{
    if (!x || !tzl_gl_fbo_texture_platform_isglinited(x->platform)) return TZL_ERR_SUPPRESS_OUTPUT;
    // Null is an accepted way to drop the source texture, so it answers 0, not an error.
    if (!buffer) {
        x->srctex[0] = 0;
        x->srctarget = 0;
        return 0;
    }
    long w = x->dim[0], h = x->dim[1];
    // The answer has three cases: a positive number is the name of a texture to sample, 0 is a
    // failure, and a negative one leaves the drawing to the platform, which source kind 7 records.
    const long answer = tzl_gl_fbo_texture_platform_srctexfrombuffer(x->platform, buffer, &w, &h);
    x->dim[0] = w;
    x->dim[1] = h;
    if (answer < 0) {
        use_shader(x, 7);
        x->source_kind = 7;
        x->hscale = 1.0f;
        return 0;
    }
    free_shader(x);
    if (answer == 0) {
        tzl_gl_object_error(x->parent, "error retrieving OpenGL texture");
        return TZL_ERR_SUPPRESS_OUTPUT;
    }
    // The cache's texture is the source, not one of the source textures.
    if (x->srctex[0] && x->source_kind != 0) glDeleteTextures(3, x->srctex);
    x->srctex[0] = (uint32_t)answer;
    x->srctex[1] = x->srctex[2] = 0;
    x->srctarget = (uint32_t)tzl_gl_fbo_texture_platform_getsrctarget(x->platform);
    x->srctexflipped = (char)tzl_gl_fbo_texture_platform_issrcflipped(x->platform);
    x->source_kind = 0;
    x->hscale = 1.0f;
    return 0;
}

long tzl_gl_fbo_texture_submit_bitmap(tzl_gl_fbo_texture *x, const tzl_video_bitmap *b)
{
    if (!x || !tzl_gl_fbo_texture_platform_isglinited(x->platform)) {
        tzl_gl_report_error("tzl.gl.fbo_texture: submit bitmap");
        return TZL_ERR_SUPPRESS_OUTPUT;
    }
    ContextScope scope(x);
    if (!b) {
        x->srctex[0] = 0;
        x->srctarget = 0;
        return 0;
    }
    // Null planes or zero sizes draw nothing.
    if (b->width <= 0 || b->height <= 0) return TZL_ERR_SUPPRESS_OUTPUT;
    // Has to be worked out before the three fields are overwritten, since it decides whether
    // storage is made again.
    const bool changed = b->width != x->dim[0] || b->height != x->dim[1] || b->kind != x->bitmap_kind;
    x->bitmap_kind = b->kind;
    x->dim[0] = b->width;
    x->dim[1] = b->height;
    // Kind 3 lowers this to 0.5 during its upload, so it is reset for each frame.
    x->hscale = 1.0f;
    // The character 'd' has the value 100, so this limit sends 'd' and 'f' to the 2D target and
    // the uncompressed kinds to the rectangle target.
    x->srctarget = b->kind < 100 ? GL_TEXTURE_RECTANGLE_ARB : GL_TEXTURE_2D;
    glEnable(x->srctarget);
    // Names made by the cache are not ours to fill.
    if (x->source_kind == 0 || x->source_kind == 7) x->srctex[0] = x->srctex[1] = x->srctex[2] = 0;
    if (!x->srctex[0]) glGenTextures(3, x->srctex);
    const bool uploaded = upload_bitmap(x, b, changed);
    glDisable(x->srctarget);
    tzl_gl_report_error("tzl.gl.fbo_texture: submit bitmap");
    return uploaded && x->srctex[0] ? 0 : TZL_ERR_SUPPRESS_OUTPUT;
}

long tzl_gl_fbo_texture_submit_texinfo(tzl_gl_fbo_texture *x, long argc, atom *argv)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    long n = 0;
    // Takes arguments by position and keeps the current value for those left out: with just 1280
    // and 720, dim changes and the rest stays. Each call moves n on, so the order of the lines
    // below is the order of the arguments.
    auto next = [&](long fallback) { return n < argc && argv ? (long)atom_getlong(argv + n++) : fallback; };
    x->dim[0] = next(x->dim[0]);
    x->dim[1] = next(x->dim[1]);
    x->storage_width = (uint32_t)next(x->storage_width);
    x->storage_height = (uint32_t)next(x->storage_height);
    x->srctex[0] = (uint32_t)next(x->srctex[0]);
    x->srctarget = (uint32_t)next(x->srctarget);
    x->srctexflipped = (char)next(x->srctexflipped);
    const long kind = next(0);
    if (argc >= 8 && kind == 'f') {
        x->bitmap_kind = 'f';
        use_shader(x, 8);
    } else {
        if (argc < 8) x->bitmap_kind = 0;
        free_shader(x);
    }
    // Stored after use_shader, which compares against the kind before.
    x->source_kind = 8;
    x->hscale = 1.0f;
    return 0;
}

long tzl_gl_fbo_texture_setsourcetexture(tzl_gl_fbo_texture *x, symbol *name)
{
    void *t = x && name ? tzl_object_findregistered(name) : nullptr;
    // A glid of 0 means the texture has no GL name to sample; the source set earlier then stays in
    // place.
    if (!t || tzl_attr_getlong(t, S("glid")) == 0) return TZL_ERR_GENERIC;
    x->srctex[0] = (uint32_t)tzl_attr_getlong(t, S("glid"));
    x->srctarget = (uint32_t)tzl_attr_getlong(t, S("gltarget"));
    x->dim[0] = tzl_attr_getlong(t, S("width"));
    x->dim[1] = tzl_attr_getlong(t, S("height"));
    x->srctexflipped = (char)tzl_attr_getlong(t, S("flip"));
    // Marks the name as borrowed, so that submit_bitmap makes names of its own and does not upload
    // into this texture.
    x->source_kind = 0;
    x->hscale = 1.0f;
    return 0;
}

long tzl_gl_fbo_texture_dsttexfrombuffer(tzl_gl_fbo_texture *x, const tzl_video_buffer *buffer)
{
    // Makes later draws go into the buffer's texture: ownsoutput is cleared, and draw_texture
    // compares dim with the dstdim stored here. A null buffer changes nothing and counts as
    // success.
    if (!x || !tzl_gl_fbo_texture_platform_isglinited(x->platform)) return TZL_ERR_SUPPRESS_OUTPUT;
    if (!buffer) return 0;
    x->ownsoutput = 0;
    long w = 0, h = 0;
    const long name = tzl_gl_fbo_texture_platform_dsttexfrombuffer(x->platform, buffer, &w, &h);
    if (name <= 0) return TZL_ERR_SUPPRESS_OUTPUT;
    x->dsttex = (uint32_t)name;
    x->dstdim[0] = w;
    x->dstdim[1] = h;
    x->dsttexflipped = (char)tzl_gl_fbo_texture_platform_isdstflipped(x->platform);
    return 0;
}

long tzl_gl_fbo_texture_draw_texture(tzl_gl_fbo_texture *x)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    ContextScope scope(x);
    tzl_gl_proctable *p = procs();
    // Reading and drawing can have different framebuffers bound, and begin replaces both with one
    // call, so both names are kept.
    GLint draw = 0, read = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &draw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING_EXT, &read);
    long status = TZL_ERR_SUPPRESS_OUTPUT;
    GLenum dsttarget = GL_TEXTURE_RECTANGLE_ARB;
    const long w = x->dim[0], h = x->dim[1];
    if (x->ownsoutput) {
        tzl_gl_texture *out = output(x);
        if (!out) return status;
        // The output is touched only when size or orientation differ. Its glid and target are read
        // after this block, so they belong to the texture as resized.
        if (out->width != w || out->height != h || out->flip != x->srctexflipped) {
            const long dim[2] = {w, h};
            tzl_attr_setlong_array(out, S("dim"), 2, dim);
            tzl_attr_setlong(out, S("flip"), x->srctexflipped);
            tzl_gl_texture_bind(out, nullptr, 0, nullptr);
            tzl_gl_texture_unbind(out, nullptr, 0, nullptr);
        }
        x->dsttex = (uint32_t)out->glid;
        dsttarget = (GLenum)out->gltarget;
    } else if (w != x->dstdim[0] || h != x->dstdim[1]) {
        tzl_gl_object_error(x->parent, "texture dimensions do not match");
        return status;
    } else {
        dsttarget = (GLenum)tzl_gl_fbo_texture_platform_getdsttarget(x->platform);
        if (!dsttarget) dsttarget = GL_TEXTURE_RECTANGLE_ARB;
    }
    // Source kind 7 has no texture name to test, because the platform draws that frame. If a part
    // is missing, status keeps its initial TZL_ERR_SUPPRESS_OUTPUT.
    if (x->dsttex && (x->srctex[0] || x->source_kind == 7) && x->fbo && w > 0 && h > 0) {
        if (begin(x, dsttarget, w, h)) {
            tzl_gl_report_error("tzl.gl.fbo_texture draw begin");
            if (x->source_kind == 7) tzl_gl_fbo_texture_platform_drawtexture_hwdec(x->platform, x->shader, w, h);
            else draw_quad(x, w, h);
            tzl_gl_report_error("tzl.gl.fbo_texture draw texture to FBO");
            end(x);
            // These match the two pushes in begin. They follow end so that the enables and
            // bindings it switches off come back as they were.
            glPopClientAttrib();
            glPopAttrib();
            tzl_gl_report_error("tzl.gl.fbo_texture draw end");
            status = 0;
        }
        if (p && p->BindFramebufferEXT) {
            // Runs even when begin failed, since begin may have bound its framebuffer by then. The
            // first call sets both bindings; the next two restore reading and drawing separately.
            p->BindFramebufferEXT(GL_FRAMEBUFFER_EXT, (GLuint)draw);
            p->BindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, (GLuint)read);
            p->BindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, (GLuint)draw);
        }
        tzl_gl_fbo_texture_platform_flush(x->platform);
    }
    return status;
}

long tzl_gl_fbo_texture_clear_texture(tzl_gl_fbo_texture *x)
{
    if (x && x->output) tzl_object_method_typed(x->output, S("clear"), 0, nullptr, nullptr);
    return 0;
}

long tzl_gl_fbo_texture_init(void)
{
    if (g_class) return 0;
    // An error here ends the registration with g_class still null, so a later call starts over.
    if (const long err = tzl_gl_video_texture_init()) return err;
    t_tzl_class *c = tzl_class_new("tzl_gl_fbo_texture", M(fbotex_new), M(fbotex_free),
                                   (long)sizeof(tzl_gl_fbo_texture), (long)TZL_NEW_POINTERS, 0L);
    if (!c) return TZL_ERR_GENERIC;
    if (!tzl_ob3d_setup(c, (long)offsetof(tzl_gl_fbo_texture, ob3d), 0x1947BF)) return TZL_ERR_GENERIC;
    using X = tzl_gl_fbo_texture;
    const long user = TZL_ATTR_DEFER_GET | TZL_ATTR_DEFER_SET;
    // Entries without accessors are described by their offset in X alone. The offsets of drawto
    // and enable count from the start of t_ob3d, so those entries need the ob3d getters; their
    // setters also pass the value on to the output texture.
    const tzl_gl_attr_entry attrs[] = {
        {"dim", "long", user, nullptr, nullptr, offsetof(X, dim), 2, offsetof(X, dimcount)},
        {"texture_name", "symbol", user, M(get_texture_name), M(set_texture_name), 0},
        {"ownsoutput", "long", user, nullptr, nullptr, offsetof(X, ownsoutput)},
        {"srctexflipped", "char", user, nullptr, nullptr, offsetof(X, srctexflipped)},
        {"dsttexflipped", "char", user, nullptr, nullptr, offsetof(X, dsttexflipped)},
        {"drawto", "symbol", user, M(tzl_ob3d_attr_offset_array_get), M(set_drawto), (long)offsetof(t_ob3d, drawto),
         TZL_OB3D_MAX_NAMES, (long)offsetof(t_ob3d, drawto_count)},
        {"enable", "long", user, M(tzl_ob3d_attr_offset_get), M(set_enable), (long)offsetof(t_ob3d, enable)},
    };
    for (const tzl_gl_attr_entry &a : attrs) tzl_gl_add_offset_attr(c, a);
    const tzl_gl_method_entry privates[] = {
        {M(fbotex_draw), "ob3d_draw"},       {M(fbotex_dest_closing), "dest_closing"},
        {M(fbotex_dest_changed), "dest_changed"}, {M(fbotex_register), "register"},
        {M(fbotex_glready), "glready"},      {M(fbotex_getparent), "getparenttzlob"},
    };
    tzl_gl_add_methods(c, privates, (long)TZL_METHOD_PRIVATE);
    tzl_class_register(c);
    // Assigned after registration, so a non-null g_class means that the class is complete and
    // fbotex_new can allocate from it.
    g_class = c;
    return 0;
}

}  // extern "C"
