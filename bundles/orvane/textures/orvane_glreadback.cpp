// The readback class "tzl_gl_readback": what redirects drawing into a capturing
// texture and reads the captured pixels back. Mode 1 draws into the texture through a
// framebuffer object (several textures at once); modes 2 and 3 draw into an offscreen
// pbuffer that is bound to the texture or copied into it when the capture ends.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "ruv/post.h"
#include "tzl_glpbuffer.h"
#include "tzl_gltexcommon.h"

namespace {

// Runs captures through a framebuffer object or a pbuffer, as rb->mode says, and brings the
// captured pixels into matrices. Setup picks the mode and makes the object behind it;
// start_capture saves the texture binding and hands over to the mode's own start, and end_capture
// leaves the target and restores the binding, so the two must be paired. GL storage is built at
// the first start and rebuilt when the textures no longer fit it. Pixels come back either through
// tzl_gl_readback_readpixels, which reshapes the matrix, or through tzl_gl_readback_read_argb,
// which fills a matrix that already fits and otherwise declines.
t_tzl_class *g_readback_class = nullptr;

object *asObject(tzl_gl_readback *rb)
{
    return reinterpret_cast<object *>(rb);
}

void *readbackNew()
{
    return tzl_gl_readback_new();
}

// A support record that exists but is not yet valid counts as none, so callers need only one test.
tzl_gl_support *filledSupport()
{
    tzl_gl_support *support = tzl_gl_get_support();
    return support && support->valid ? support : nullptr;
}

void clearPbufferShape(tzl_gl_readback *rb)
{
    rb->pb_target = rb->pb_internal = rb->pb_datatype = rb->pb_width = rb->pb_height = 0;
    // No capture mode is -1, so the next pbuffer capture sees a mismatch and builds the pbuffer.
    rb->pb_mode = -1;
}

void clear(tzl_gl_readback *rb)
{
    // With mode -1 a capture start or end touches no framebuffer or pbuffer, and needs_rebuild
    // answers 1 for any real mode.
    rb->mode = -1;
    rb->width = rb->height = rb->depthbits = 0;
}

// The erase colour a capture clears to: the texture's, opaque black without one.
void eraseColor(tzl_gl_texture *t, float *c)
{
    c[0] = c[1] = c[2] = 0.0f;
    c[3] = 1.0f;
    if (t) tzl_gl_texture_get_erase_color(t, c);
}

// Gives the matrix a 2-D shape for the pixels of a read and answers its data.
char *shapeFor(void *matrix, long width, long height, long planes, symbol *type, t_tzl_matrix_info *info)
{
    tzl_matrix_info_default(info);
    info->flags = 8;
    info->type = type;
    info->planecount = planes;
    info->dimcount = 2;
    info->dim[0] = width;
    info->dim[1] = height;
    // The matrix is given a copy, and info is then filled again from the matrix itself, because
    // the strides that setPack and flipRows work with are the matrix's to decide.
    t_tzl_matrix_info copy = *info;
    tzl_object_method(matrix, S().setinfo, &copy);
    char *data = nullptr;
    tzl_object_method(matrix, S().getinfo, info);
    tzl_object_method(matrix, S().getdata, &data);
    // A matrix may keep another shape than the one asked for; reading into it would then overrun
    // or misplace rows, so the answer is null.
    if (info->dim[0] != width || info->dim[1] != height || info->planecount != planes) return nullptr;
    return data;
}

void setPack(const t_tzl_matrix_info &info)
{
    // GL counts the row length in pixels, not bytes: rows 416 bytes apart with 4-byte cells give
    // 104, even if only 100 cells are used. 0 makes GL take the width of the read.
    glPixelStorei(GL_PACK_ROW_LENGTH,
                  static_cast<GLint>(info.dimstride[0] ? info.dimstride[1] / info.dimstride[0] : 0));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
}

void resetPack()
{
    // Back to rows as long as the read is wide, so that later reads are not spaced for this
    // matrix.
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
}

// Cells read as r, g, b, a bytes become a, r, g, b, each cell's four bytes turned one
// byte on, and two rows exchange places as they turn (a row in the middle of the
// picture is both). Cells is one cell or a vector of them: the turn of as many cells at
// a time as it holds, made for the widest vectors the processor has where it is
// inlined.
template <typename Cells>
__attribute__((always_inline)) inline void turnRows(char *a, char *b, long cells)
{
    // The number of 4-byte cells in one Cells: 1 for uint32_t, 4, 8 or 16 for the vector types.
    constexpr long n = sizeof(Cells) / 4;
    long i = 0;
    for (; i + n <= cells; i += n) {
        // Both rows are loaded before either is stored. That allows the exchange in place, and it
        // makes a equal to b work: both stores then write the same turned cells.
        Cells v, w;
        std::memcpy(&v, a + i * 4, sizeof v);
        std::memcpy(&w, b + i * 4, sizeof w);
        // Relies on little-endian words. Bytes 10 20 30 40 (hex) load as 0x40302010, turn into
        // 0x30201040 and are stored as 40 10 20 30, so the last byte has moved to the front.
        v = (v << 8) | (v >> 24);
        w = (w << 8) | (w >> 24);
        std::memcpy(a + i * 4, &w, sizeof w);
        std::memcpy(b + i * 4, &v, sizeof v);
    }
    // The cells that do not fill a vector go one at a time: of 19 cells with vectors of 8, 16 are
    // done above and 3 here. The single-cell version has no remainder, which ends the recursion.
    if constexpr (n > 1) turnRows<uint32_t>(a + i * 4, b + i * 4, cells - i);
}

typedef uint32_t Cells4 __attribute__((vector_size(16)));
void turnRows4(char *a, char *b, long cells)
{
    turnRows<Cells4>(a, b, cells);
}

#if defined(__x86_64__)
typedef uint32_t Cells8 __attribute__((vector_size(32)));
// The target attribute holds for the template too, as it is always inlined here. The function may
// run only where the processor has AVX2; tzl_gl_readback_rows_turn checks that.
__attribute__((target("avx2"))) void turnRows8(char *a, char *b, long cells)
{
    turnRows<Cells8>(a, b, cells);
}

typedef uint32_t Cells16 __attribute__((vector_size(64)));
__attribute__((target("avx512f"))) void turnRows16(char *a, char *b, long cells)
{
    turnRows<Cells16>(a, b, cells);
}
#endif

// Whether the current context's GL can read images back last row first.
bool readsInverted()
{
    // The answer is remembered per thread, with the address of the extension string it came from,
    // so the string is searched again only when a context with another one is current.
    static thread_local const char *known = nullptr;
    static thread_local bool inverts = false;
    const tzl_gl_context *ctx = tzl_gl_get_context();
    // Without a context the answer is no, and what was remembered stays.
    if (!ctx || !ctx->extensions) return false;
    if (ctx->extensions != known) {
        inverts = tzl_gl_is_extension_supported(ctx, "GL_MESA_pack_invert") != 0;
        known = ctx->extensions;
    }
    return inverts;
}

// The pack state a read straight into a matrix's rows needs: rows as long as the
// matrix's, no skipped rows or cells, bytes in their order, the first row first (where
// GL can invert) and, where GL has pixel buffers, none bound. Whatever was set before
// is put back at the end.
class PackForMatrix {
public:
    PackForMatrix(GLint rowLength, bool pixelBuffers)
    {
        set(0, GL_PACK_ROW_LENGTH, rowLength);
        set(1, GL_PACK_ALIGNMENT, 1);
        set(2, GL_PACK_SKIP_ROWS, 0);
        set(3, GL_PACK_SKIP_PIXELS, 0);
        set(4, GL_PACK_SWAP_BYTES, GL_FALSE);
        // Asking for this state where the extension is missing would raise a GL error, so slot 5
        // then stays empty.
        if (readsInverted()) set(5, GL_PACK_INVERT_MESA, GL_FALSE);
        // With a pack buffer bound, GL would take the matrix's address as an offset into that
        // buffer.
        if (pixelBuffers) glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING_ARB, &buffer_);
        if (buffer_) gl()->BindBufferARB(GL_PIXEL_PACK_BUFFER_ARB, 0);
    }
    ~PackForMatrix()
    {
        if (buffer_) gl()->BindBufferARB(GL_PIXEL_PACK_BUFFER_ARB, static_cast<GLuint>(buffer_));
        // Only the slots that set() filled are put back; an empty one has name 0.
        for (const Kept &k : kept_)
            if (k.name) glPixelStorei(k.name, k.value);
    }
    // A copy would restore the same state a second time, possibly over newer settings.
    PackForMatrix(const PackForMatrix &) = delete;
    PackForMatrix &operator=(const PackForMatrix &) = delete;

private:
    struct Kept {
        GLenum name = 0;
        GLint value = 0;
    };
    void set(int slot, GLenum name, GLint value)
    {
        GLint was = 0;
        glGetIntegerv(name, &was);
        // A value that is already right costs no GL change, neither now nor in the destructor.
        if (was == value) return;
        kept_[slot] = {name, was};
        glPixelStorei(name, value);
    }
    Kept kept_[6];
    GLint buffer_ = 0;
};

}  // namespace

extern "C" {

long tzl_gl_readback_init(void)
{
    // The framebuffer class is set up first and on each call, so a failure there is reported
    // before this class is registered.
    if (long status = tzl_gl_fbo_init()) return status;
    if (g_readback_class) return TZL_ERR_NONE;
    t_tzl_class *c = tzl_class_new("tzl_gl_readback", reinterpret_cast<method>(readbackNew),
                                   reinterpret_cast<method>(tzl_gl_readback_free),
                                   (long)sizeof(tzl_gl_readback), (long)TZL_NEW_POINTERS, 0L);
    if (!c) return TZL_ERR_GENERIC;
    tzl_class_register(c);
    gensym("fbo");
    gensym("rtt");
    gensym("ctt");
    g_readback_class = c;
    return TZL_ERR_NONE;
}

tzl_gl_readback *tzl_gl_readback_new(void)
{
    if (!g_readback_class) return nullptr;
    auto *rb = static_cast<tzl_gl_readback *>(tzl_object_alloc(g_readback_class));
    if (!rb) return nullptr;
    clear(rb);
    clearPbufferShape(rb);
    return rb;
}

void tzl_gl_readback_free(tzl_gl_readback *rb)
{
    tzl_gl_readback_destroy(rb);
}

tzl_gl_fbo *tzl_gl_readback_fbo(tzl_gl_readback *rb)
{
    return rb ? rb->fbo : nullptr;
}

long tzl_gl_readback_method(tzl_gl_readback *rb)
{
    return rb ? rb->mode : -1;
}

// Tells whether framebuffer objects can be used, posting the reason under rb's name if not. Setup
// also uses it to decide on the fallback to a pbuffer.
long tzl_gl_readback_fbo_verify(tzl_gl_readback *rb)
{
    tzl_gl_support *support = filledSupport();
    if (!support) {
        object_error(asObject(rb),
                     "tzl.gl.readback: unable to create framebuffer: opengl support uninitialized!");
        return TZL_ERR_GENERIC;
    }
    if (!support->fbo) {
        object_error(asObject(rb),
                     "tzl.gl.readback: error initializing framebuffer: framebuffer objects not supported!");
        return TZL_ERR_GENERIC;
    }
    return TZL_ERR_NONE;
}

long tzl_gl_readback_pbuffer_verify(tzl_gl_readback *rb)
{
    tzl_gl_support *support = filledSupport();
    if (!support) {
        object_error(asObject(rb),
                     "tzl.gl.readback: unable to create framebuffer: opengl support uninitialized!");
        return TZL_ERR_GENERIC;
    }
    if (!support->pbuffer) {
        object_error(asObject(rb), "tzl.gl.readback: unable to create framebuffer: pbuffers not supported!!");
        return TZL_ERR_GENERIC;
    }
    return TZL_ERR_NONE;
}

long tzl_gl_readback_verify(tzl_gl_readback *rb, tzl_gl_texture *)
{
    if (!rb) return TZL_ERR_INVALID_PTR;
    if (rb->mode == 1) return tzl_gl_readback_fbo_verify(rb);
    if (rb->mode == 2 || rb->mode == 3) return tzl_gl_readback_pbuffer_verify(rb);
    return TZL_ERR_NONE;
}

// Makes the object for a mode but no GL storage, which waits for the first capture. It overwrites
// rb->fbo or rb->pbuffer without freeing, so an earlier one must have been destroyed before.
long tzl_gl_readback_setup(tzl_gl_readback *rb, long mode, tzl_gl_texture *texture)
{
    if (!rb || !texture) return TZL_ERR_INVALID_PTR;
    rb->width = tzl_gl_size(texture->width);
    rb->height = tzl_gl_size(texture->height);
    rb->depthbits = static_cast<int32_t>(texture->capture_depthbits);
    if (mode == 1) {
        if (tzl_gl_readback_fbo_verify(rb) == 0) {
            rb->mode = 1;
            rb->fbo = tzl_gl_fbo_new();
            return rb->fbo ? TZL_ERR_NONE : TZL_ERR_INVALID_PTR;
        }
        // Without framebuffer objects the request goes on as mode 2, so rb->mode can differ from
        // the mode asked for.
        mode = 2;
    }
    if (mode == 2 || mode == 3) {
        if (long status = tzl_gl_readback_pbuffer_verify(rb)) return status;
        rb->mode = mode;
        rb->pbuffer = tzl_gl_pbuffer_new();
        clearPbufferShape(rb);
        return rb->pbuffer ? TZL_ERR_NONE : TZL_ERR_INVALID_PTR;
    }
    return TZL_ERR_NONE;
}

// Answers 1 when the texture no longer matches what setup recorded, when its own storage is about
// to change, or when either pointer is null.
long tzl_gl_readback_needs_rebuild(tzl_gl_readback *rb, tzl_gl_texture *texture, long mode)
{
    if (!rb || !texture) return 1;
    return texture->width != rb->width || texture->height != rb->height || mode != rb->mode ||
           texture->capture_depthbits != rb->depthbits || texture->destroy_pending || texture->storage_dirty;
}

long tzl_gl_readback_save_texture_state(tzl_gl_readback *rb)
{
    if (!rb) return TZL_ERR_INVALID_PTR;
    GLint name = 0;
    rb->saved_target = rb->saved_name = 0;
    // The rectangle target is asked first because it takes precedence in GL when both are enabled.
    // With neither enabled, target and name stay 0 and the restore changes nothing.
    if (glIsEnabled(GL_TEXTURE_RECTANGLE_ARB)) {
        rb->saved_target = GL_TEXTURE_RECTANGLE_ARB;
        glGetIntegerv(GL_TEXTURE_BINDING_RECTANGLE_ARB, &name);
    } else if (glIsEnabled(GL_TEXTURE_2D)) {
        rb->saved_target = GL_TEXTURE_2D;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    }
    rb->saved_name = static_cast<uint32_t>(name);
    return TZL_ERR_NONE;
}

long tzl_gl_readback_restore_texture_state(tzl_gl_readback *rb)
{
    if (!rb) return TZL_ERR_INVALID_PTR;
    if (rb->saved_name) {
        glEnable(rb->saved_target);
        glBindTexture(rb->saved_target, rb->saved_name);
    }
    // Forgotten once used, so a second restore does not bind an old texture again.
    rb->saved_target = rb->saved_name = 0;
    return TZL_ERR_NONE;
}

long tzl_gl_readback_fbo_enter(tzl_gl_readback *rb, long count, tzl_gl_texture **textures)
{
    tzl_gl_fbo *f = rb->fbo;
    // A scissor box left on would cut both the clears and the drawing down to its rectangle.
    glDisable(GL_SCISSOR_TEST);
    if (long status = tzl_gl_fbo_bind(f)) return status;
    tzl_gl_report_error("tzl.gl.readback: error entering FBO");
    // Keeps the clear colour, the draw buffer and the viewport, all changed below, for the pop in
    // fbo_leave.
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_VIEWPORT_BIT);
    if (count < 2) {
        if (textures[0]->autoclear) {
            float c[4];
            eraseColor(textures[0], c);
            glClearColor(c[0], c[1], c[2], c[3]);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }
    } else {
        GLenum buffers[16];
        // Bounded by the size of the buffers array: further textures are neither cleared nor drawn
        // to.
        const long n = std::min(count, 16L);
        for (long i = 0; i < n; ++i) {
            buffers[i] = static_cast<GLenum>(GL_COLOR_ATTACHMENT0_EXT + i);
            if (!textures[i]->autoclear) continue;
            // Only the first texture is cleared to its erase colour; the others start as
            // transparent black.
            float c[4] = {0, 0, 0, 0};
            if (i == 0) eraseColor(textures[0], c);
            // Narrows the clear to one attachment, so each texture gets its own colour and those
            // without autoclear keep their picture.
            glDrawBuffer(buffers[i]);
            glClearColor(c[0], c[1], c[2], c[3]);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }
        tzl_gl_report_error("tzl.gl.readback: error entering FBO");
        // Replaces the single draw buffer of the last clear with all of them, so this has to
        // follow the loop.
        gl()->DrawBuffersARB(static_cast<GLsizei>(n), buffers);
    }
    glViewport(0, 0, rb->width, rb->height);
    glMatrixMode(GL_PROJECTION);
    // Pushed on both stacks so that the capture can set its own matrices; fbo_leave pops the same
    // two, so each enter needs one leave.
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    tzl_gl_report_error("tzl.gl.readback: error entering FBO");
    return TZL_ERR_NONE;
}

// Checks that the framebuffer is laid out for this number of textures, rebuilds it if not, then
// enters it. With several textures, each entry up to count must be a texture that has a readback
// with a framebuffer object of its own.
long tzl_gl_readback_fbo_start_capture(tzl_gl_readback *rb, long count, tzl_gl_texture **textures)
{
    tzl_gl_fbo *f = rb ? rb->fbo : nullptr;
    if (!f || !textures || !textures[0]) return TZL_ERR_INVALID_PTR;
    if (count < 2) {
        // A framebuffer last used for several textures, or as a later attachment, does not suit a
        // single one and is built again.
        if (f->attachment != GL_COLOR_ATTACHMENT0_EXT || f->target_count != 1) {
            if (long status = tzl_gl_fbo_destroy(f)) return status;
        }
        if (!f->framebuffer) {
            if (long status = tzl_gl_fbo_init_capture(f, textures[0])) return status;
        }
    } else {
        for (long i = 0; i < count; ++i) {
            tzl_gl_fbo *own = textures[i]->readback ? textures[i]->readback->fbo : nullptr;
            if (!own) return TZL_ERR_GENERIC;
            // Texture i has to sit at attachment i: the third one at GL_COLOR_ATTACHMENT0_EXT + 2.
            // One mismatch is enough to rebuild the whole set, hence the break.
            if (own->attachment != static_cast<uint32_t>(GL_COLOR_ATTACHMENT0_EXT + i)) {
                tzl_gl_fbo_destroy(f);
                break;
            }
        }
        if (f->target_count != count) {
            if (long status = tzl_gl_fbo_destroy(f)) return status;
        }
        if (!f->framebuffer) {
            if (long status = tzl_gl_fbo_init_capture_array(f, count, textures)) return status;
        }
    }
    if (long status = tzl_gl_readback_fbo_enter(rb, count, textures)) return status;
    return tzl_gl_report_error("tzl.gl.readback.fbo: error starting capture");
}

long tzl_gl_readback_fbo_leave(tzl_gl_readback *rb)
{
    if (!rb || !rb->fbo) return TZL_ERR_NONE;
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    // Popped while the capture's framebuffer is still bound, because the draw buffer is state of
    // the bound framebuffer and would otherwise be set on another.
    glPopAttrib();
    if (long status = tzl_gl_fbo_unbind(rb->fbo)) return status;
    return tzl_gl_report_error("tzl.gl.readback: error leaving FBO");
}

long tzl_gl_readback_fbo_end_capture(tzl_gl_readback *rb)
{
    return tzl_gl_readback_fbo_leave(rb);
}

// Gives a newly made pbuffer defined contents, opaque black, before a first capture that may not
// autoclear.
long tzl_gl_readback_pbuffer_clear(tzl_gl_readback *rb)
{
    if (long status = tzl_gl_pbuffer_bind(rb->pbuffer)) return status;
    glViewport(0, 0, static_cast<GLsizei>(rb->pb_width), static_cast<GLsizei>(rb->pb_height));
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glFlush();
    return tzl_gl_pbuffer_unbind(rb->pbuffer);
}

long tzl_gl_readback_pbuffer_start_capture(tzl_gl_readback *rb, long count, tzl_gl_texture **textures)
{
    if (!rb || !rb->pbuffer || count < 1 || !textures || !textures[0]) return TZL_ERR_INVALID_PTR;
    tzl_gl_texture *t = textures[0];
    // The pbuffer is kept from one capture to the next as long as target, formats, size and mode
    // are those it was built for. Only the first texture counts here.
    if (t->gltarget != rb->pb_target || t->glinternal != rb->pb_internal ||
        t->gldatatype != rb->pb_datatype || t->width != rb->pb_width || t->height != rb->pb_height ||
        rb->mode != rb->pb_mode) {
        if (long status = tzl_gl_readback_pbuffer_verify(rb)) return status;
        tzl_gl_pbuffer_destroy(rb->pbuffer);
        if (long status = tzl_gl_pbuffer_init_capture(rb->pbuffer, t, rb->mode)) return status;
        // Recorded only after the creation succeeded, so that after a failure the next start with
        // this texture still sees a difference and tries again.
        rb->pb_target = t->gltarget;
        rb->pb_internal = t->glinternal;
        rb->pb_datatype = t->gldatatype;
        rb->pb_width = t->width;
        rb->pb_height = t->height;
        rb->pb_mode = rb->mode;
        if (long status = tzl_gl_readback_pbuffer_clear(rb)) return status;
        if (long status = tzl_gl_report_error("tzl.gl.readback.pbuffer: error creating pbuffer"))
            return status;
    }
    if (long status = tzl_gl_pbuffer_bind(rb->pbuffer)) return status;
    glViewport(0, 0, static_cast<GLsizei>(rb->pb_width), static_cast<GLsizei>(rb->pb_height));
    if (t->autoclear) {
        float c[4];
        eraseColor(t, c);
        glClearColor(c[0], c[1], c[2], c[3]);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    tzl_gl_report_error("tzl.gl.readback.pbuffer: error entering capture");
    return tzl_gl_report_error("tzl.gl.readback.pbuffer: error starting capture");
}

long tzl_gl_readback_pbuffer_end_capture(tzl_gl_readback *rb)
{
    if (!rb || !rb->pbuffer) return TZL_ERR_INVALID_PTR;
    // Sends the drawing off before the pbuffer stops being current.
    glFlush();
    const long status = tzl_gl_pbuffer_unbind(rb->pbuffer);
    tzl_gl_report_error("tzl.gl.readback.pbuffer: error leaving capture");
    const long check = tzl_gl_report_error("tzl.gl.readback.pbuffer: error ending capture");
    // The unbind's failure outranks a GL error, but both error checks have run by then.
    return status ? status : check;
}

long tzl_gl_readback_start_capture(tzl_gl_readback *rb, long count, tzl_gl_texture **textures)
{
    if (!rb) return TZL_ERR_INVALID_PTR;
    // Has to come before the mode's own start, which may bind textures while it builds its
    // storage.
    tzl_gl_readback_save_texture_state(rb);
    switch (rb->mode) {
        case 1:
            return tzl_gl_readback_fbo_start_capture(rb, count, textures);
        case 2:
        case 3:
            return tzl_gl_readback_pbuffer_start_capture(rb, count, textures);
        default:
            return TZL_ERR_NONE;
    }
}

long tzl_gl_readback_end_capture(tzl_gl_readback *rb)
{
    if (!rb) return TZL_ERR_INVALID_PTR;
    long status = TZL_ERR_NONE;
    if (rb->mode == 1) status = tzl_gl_readback_fbo_end_capture(rb);
    if (rb->mode == 2 || rb->mode == 3) status = tzl_gl_readback_pbuffer_end_capture(rb);
    // Runs even if leaving failed, so the texture binding from before the capture comes back
    // either way.
    tzl_gl_readback_restore_texture_state(rb);
    return status;
}

long tzl_gl_readback_bind_attachment(tzl_gl_readback *rb, tzl_gl_texture *texture)
{
    if (!rb || !texture) return TZL_ERR_INVALID_PTR;
    // Only a pbuffer needs this step; in mode 1 the drawing went straight into the texture.
    if (rb->mode != 2 && rb->mode != 3) return TZL_ERR_NONE;
    tzl_gl_pbuffer_bind_texture();
    return tzl_gl_report_error("tzl.gl.readback.pbuffer: error binding attachment");
}

long tzl_gl_readback_unbind_attachment(tzl_gl_readback *rb, tzl_gl_texture *texture)
{
    if (!rb || !texture) return TZL_ERR_INVALID_PTR;
    if (rb->mode != 2 && rb->mode != 3) return TZL_ERR_NONE;
    tzl_gl_pbuffer_unbind_texture();
    return tzl_gl_report_error("tzl.gl.readback.pbuffer: error unbinding attachment");
}

// Reads the last capture into a matrix that it first reshapes to fit, and says through planemap
// which plane of the result holds each of a, r, g, b. Pixels stay in the order they were read in.
long tzl_gl_readback_readpixels(tzl_gl_readback *rb, tzl_gl_texture *texture, void *matrix, long *planemap)
{
    if (!rb || !matrix || !texture || !planemap) return TZL_ERR_INVALID_PTR;
    const auto set = [planemap](long a, long b, long c, long d) {
        planemap[0] = a, planemap[1] = b, planemap[2] = c, planemap[3] = d;
    };
    t_tzl_matrix_info info;
    if (rb->mode == 1) {
        tzl_gl_fbo *f = rb->fbo;
        if (!f || !f->framebuffer) return TZL_ERR_INVALID_PTR;
        symbol *type = tzl_gl_texture_matrix_type_for_gltype(f->datatype);
        char *data = shapeFor(matrix, f->width, f->height, tzl_gl_texture_planecount_for_format(f->format),
                              type, &info);
        if (!data) return TZL_ERR_INVALID_PTR;
        // Asked before the framebuffer is bound and set back after it is unbound, so the value
        // returns to the framebuffer it came from.
        GLint readBuffer = 0;
        glGetIntegerv(GL_READ_BUFFER, &readBuffer);
        tzl_gl_fbo_bind(f);
        glReadBuffer(static_cast<GLenum>(f->attachment));
        setPack(info);
        glReadPixels(0, 0, f->width, f->height, f->format, f->datatype, data);
        resetPack();
        tzl_gl_fbo_unbind(f);
        glReadBuffer(static_cast<GLenum>(readBuffer));
        // GL delivers the bottom row first, a matrix keeps the top row first.
        flipRows(data, info);
        argbPlanemapFor(f->format, planemap);
        return TZL_ERR_NONE;
    }
    if (rb->mode == 2 || rb->mode == 3) {
        if (!rb->pbuffer) return TZL_ERR_INVALID_PTR;
        symbol *type = tzl_gl_texture_matrix_type_for_gltype(rb->pb_datatype);
        char *data = shapeFor(matrix, rb->pb_width, rb->pb_height, 4, type, &info);
        if (!data) return TZL_ERR_INVALID_PTR;
        if (long status = tzl_gl_pbuffer_bind(rb->pbuffer)) return status;
        glViewport(0, 0, static_cast<GLsizei>(rb->pb_width), static_cast<GLsizei>(rb->pb_height));
        setPack(info);
        // Always read as r, g, b, a, so the map is fixed at 3, 0, 1, 2: alpha is in plane 3, red
        // in 0, green in 1 and blue in 2.
        glReadPixels(0, 0, static_cast<GLsizei>(rb->pb_width), static_cast<GLsizei>(rb->pb_height), GL_RGBA,
                     static_cast<GLenum>(rb->pb_datatype), data);
        resetPack();
        tzl_gl_pbuffer_unbind(rb->pbuffer);
        flipRows(data, info);
        set(3, 0, 1, 2);
        return TZL_ERR_NONE;
    }
    return TZL_ERR_NONE;
}

// Resets the fbo or pbuffer but keeps the object itself, unlike destroy. The mode is cleared last,
// since it decides which of the two is reset.
long tzl_gl_readback_reset(tzl_gl_readback *rb)
{
    if (!rb) return TZL_ERR_INVALID_PTR;
    if (rb->mode == 1 && rb->fbo) tzl_gl_fbo_reset(rb->fbo);
    if ((rb->mode == 2 || rb->mode == 3) && rb->pbuffer) {
        tzl_gl_pbuffer_reset(rb->pbuffer);
        tzl_gl_report_error("tzl.gl.readback.pbuffer: error resetting pbuffer");
    }
    clear(rb);
    return TZL_ERR_NONE;
}

// Frees whichever objects exist; a second call finds both pointers null and only clears fields. If
// both existed, the pbuffer's status is the one returned.
long tzl_gl_readback_destroy(tzl_gl_readback *rb)
{
    if (!rb) return TZL_ERR_INVALID_PTR;
    long status = TZL_ERR_NONE;
    if (rb->fbo) {
        status = tzl_gl_fbo_destroy(rb->fbo);
        void *fbo = rb->fbo;
        rb->fbo = nullptr;
        tzl_object_free(fbo);
    }
    if (rb->pbuffer) {
        status = tzl_gl_pbuffer_destroy(rb->pbuffer);
        tzl_gl_pbuffer_free(rb->pbuffer);
        rb->pbuffer = nullptr;
    }
    clear(rb);
    clearPbufferShape(rb);
    return status;
}

}  // extern "C"

bool tzl_gl_readback_read_argb(tzl_gl_readback *rb, const tzl_gl_texture *texture, char *data,
                               const t_tzl_matrix_info &info)
{
    // False means that nothing was read and no GL state was touched, so the caller can still take
    // another route. Only mode 1 with a built framebuffer qualifies.
    if (!rb || rb->mode != 1 || !rb->fbo || !rb->fbo->framebuffer || !texture || !data) return false;
    tzl_gl_fbo *f = rb->fbo;
    // Byte cells of four colour planes, read as r, g, b, a whatever order they are kept in.
    const bool bytes = f->datatype == GL_UNSIGNED_BYTE || f->datatype == GL_UNSIGNED_INT_8_8_8_8_REV;
    const bool argb = f->format == GL_RGBA || f->format == GL_BGRA;
    // The matrix must match exactly, because it is filled in place and not reshaped. Cells must be
    // 4 bytes apart and the row stride a multiple of 4, since the pack row length is counted in
    // whole 4-byte pixels.
    if (!bytes || !argb || info.type != S().char_ || info.planecount != 4 || info.dimcount != 2 ||
        info.dim[0] != f->width || info.dim[1] != f->height || info.dimstride[0] != 4 ||
        info.dimstride[1] % 4)
        return false;
    const long rows = info.dim[1], stride = info.dimstride[1];
    GLint readBuffer = 0;
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    tzl_gl_fbo_bind(f);
    // Inside a capture the framebuffer was bound already and reads its attachment: the
    // driver is not made to take up the same read buffer twice on every frame.
    const bool readsAttachment =
        f->previous_framebuffer == f->framebuffer && static_cast<uint32_t>(readBuffer) == f->attachment;
    // The restore further down is under the same test, so the read buffer is put back exactly when
    // it was changed.
    if (!readsAttachment) glReadBuffer(static_cast<GLenum>(f->attachment));
    {
        const tzl_gl_support *support = filledSupport();
        // Lives only in this inner block, so the previous pack state is back before the
        // framebuffer is unbound.
        PackForMatrix pack(static_cast<GLint>(stride / 4), support && support->pbo);
        // Band by band, bottom up, each band read into the rows it ends in (its own
        // rows last first) and turned there while they are still in the cache.
        static const tzl_gl_rows_turn turn = tzl_gl_readback_rows_turn(0);
        // With 1080 rows of 7680 bytes a band is 34 rows. The first one, GL rows 0 to 33, lands in
        // matrix rows 1046 to 1079; after 31 full bands the last has 26 rows and lands in rows 0
        // to 25.
        const long band = tzl_gl_readback_band_rows(stride);
        for (long y0 = 0; y0 < rows; y0 += band) {
            const long count = std::min(band, rows - y0);
            char *first = data + (rows - y0 - count) * stride;
            glReadPixels(0, static_cast<GLint>(y0), f->width, static_cast<GLsizei>(count), GL_RGBA,
                         GL_UNSIGNED_BYTE, first);
            // Exchanging the outermost rows and moving inward flips the band while its cells are
            // turned. With an odd count the middle row is passed as both arguments, so it is
            // turned once.
            for (long top = 0, bottom = count - 1; top <= bottom; ++top, --bottom)
                turn(first + top * stride, first + bottom * stride, info.dim[0]);
        }
    }
    tzl_gl_fbo_unbind(f);
    if (!readsAttachment) glReadBuffer(static_cast<GLenum>(readBuffer));
    return true;
}

// How many rows fit into 256 KB: 262144 / 7680 gives 34. The answer is at least 1, even for longer
// rows or a length of 0, because the band loop advances by it and would otherwise not end.
long tzl_gl_readback_band_rows(long rowBytes)
{
    constexpr long kBandBytes = 256 * 1024;
    return rowBytes > 0 ? std::max(1L, kBandBytes / rowBytes) : 1;
}

// Picks the row turner for a width in cells, with 0 for the widest this processor can run. A width
// it cannot run, or one that does not exist, gives null; 0 always gives a function.
tzl_gl_rows_turn tzl_gl_readback_rows_turn(long cells)
{
#if defined(__x86_64__)
    const bool avx512 = __builtin_cpu_supports("avx512f"), avx2 = __builtin_cpu_supports("avx2");
    // With AVX2 but no AVX-512, 0 becomes 8 and the answer is turnRows8. With neither it becomes
    // 4, which needs no check.
    if (cells == 0) cells = avx512 ? 16 : avx2 ? 8 : 4;
    if (cells == 16) return avx512 ? turnRows16 : nullptr;
    if (cells == 8) return avx2 ? turnRows8 : nullptr;
#endif
    if (cells == 0 || cells == 4) return turnRows4;
    if (cells == 1) return turnRows<uint32_t>;
    return nullptr;
}
