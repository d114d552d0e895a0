// The texture class "tzl_gl_texture": one GL texture of a render context. Its image is
// kept in main memory in the cache matrix too; attribute changes and new data only
// raise flags, and the next bind brings the GL texture up to date in the current
// context. Matrices come in and go out with row 0 the picture's top; drawing between
// "begin_capture" and "end_capture" lands in the texture through a framebuffer with a
// depth buffer.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <tuple>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ruv/atom.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "tzl_glprocs.h"
#include "tzl_gltextures.h"

namespace {

t_tzl_class *g_texture_class = nullptr;

symbol *sym(const char *text)
{
    return gensym(text);
}

tzl_gl_proctable *gl()
{
    return _tzl_gl_get_proctable();
}

object *asObject(tzl_gl_texture *x)
{
    return reinterpret_cast<object *>(x);
}

// The least power of two at or above v; sizes beyond GL's range stay as they are.
long nextPowerOfTwo(long v)
{
    if (v > INT32_MAX) return v;
    long p = 1;
    while (p < v) p <<= 1;
    return p;
}

void refreshSupport(tzl_gl_texture *x)
{
    x->support = tzl_gl_get_support();
}

bool supportValid(const tzl_gl_texture *x)
{
    return x->support && x->support->valid;
}

// The target of a two-dimensional image.
long chooseTarget2d(const tzl_gl_texture *x)
{
    if (!supportValid(x)) return GL_TEXTURE_2D;
    if (x->rectangle && x->support->texture_rect) return GL_TEXTURE_RECTANGLE_ARB;
    return GL_TEXTURE_2D;
}

long chooseTarget(const tzl_gl_texture *x)
{
    if (x->capturing > 0) return chooseTarget2d(x);
    if (x->dim[2]) return GL_TEXTURE_3D;
    if (x->dim[1]) return chooseTarget2d(x);
    return GL_TEXTURE_1D;
}

long formatForFlags(long flags, symbol *type)
{
    switch (flags) {
        case TZL_GL_LUMINANCE:
        case TZL_GL_INTENSITY:
            return GL_LUMINANCE;
        case TZL_GL_ALPHA:
            return GL_ALPHA;
        case TZL_GL_LUMINANCE_ALPHA:
            return GL_LUMINANCE_ALPHA;
        case TZL_GL_RGB:
            return GL_RGB;
        case TZL_GL_RGBA:
            return type == sym("float32") ? GL_RGBA : GL_BGRA;
        case TZL_GL_DEPTH:
            return GL_DEPTH_COMPONENT;
        default:
            return GL_RGBA;
    }
}

bool isFloatType(symbol *type)
{
    return type == sym("float32") || type == sym("float") || type == sym("half") || type == sym("float16");
}

long internalForFormat(long format, symbol *type)
{
    const bool f32 = type == sym("float32") || type == sym("float");
    const bool f16 = type == sym("half") || type == sym("float16");
    if (f32 || f16) {
        switch (format) {
            case GL_DEPTH_COMPONENT:
                return GL_DEPTH_COMPONENT;
            case GL_ALPHA:
                return f32 ? 0x8816 : 0x881C;
            case GL_RGB:
            case GL_BGR:
                return f32 ? 0x8815 : 0x881B;
            case GL_RGBA:
            case GL_BGRA:
                return f32 ? 0x8814 : 0x881A;
            case GL_LUMINANCE:
                return f32 ? 0x8818 : 0x881E;
            case GL_LUMINANCE_ALPHA:
                return f32 ? 0x8819 : 0x881F;
            default:
                return GL_INVALID_ENUM;
        }
    }
    switch (format) {
        case GL_DEPTH_COMPONENT:
        case GL_ALPHA:
        case GL_RGBA:
        case GL_LUMINANCE:
        case GL_LUMINANCE_ALPHA:
            return format;
        case GL_RGB:
            return GL_RGB8;
        case GL_BGR:
            return GL_RGB;
        case GL_BGRA:
            return GL_RGBA8;
        default:
            return GL_INVALID_ENUM;
    }
}

long datatypeForType(const tzl_gl_texture *x, symbol *type)
{
    if (type == sym("char"))
        return x->colormode_flags == TZL_GL_RGBA && x->capturing == 0 ? GL_UNSIGNED_INT_8_8_8_8 : GL_UNSIGNED_BYTE;
    if (type == sym("long")) return GL_INT;
    if (isFloatType(type)) return GL_FLOAT;
    return GL_UNSIGNED_BYTE;
}

// A matrix of the info, made by the engine; null when it refuses the info.
void *newMatrix(const t_tzl_matrix_info &info)
{
    auto copy = info;
    return tzl_object_new(sym("tzl_matrix"), &copy);
}

// Info and data pointer of a matrix.
char *matrixInfoAndData(void *matrix, t_tzl_matrix_info *info)
{
    char *data = nullptr;
    tzl_object_method(matrix, sym("getinfo"), info);
    tzl_object_method(matrix, sym("getdata"), &data);
    return data;
}

// The matrix behind an atom: an engine object, or the name of a registered one.
void *matrixFromAtom(const atom *a)
{
    void *m = nullptr;
    if (atom_gettype(a) == atomtype_sym)
        m = tzl_object_findregistered(atom_getsym(a));
    else if (atom_gettype(a) == atomtype_obj)
        m = atom_getobj(a);
    return m && tzl_object_classname(m) == sym("tzl_matrix") ? m : nullptr;
}

// Copies src into dst, scaled to dst's size, output plane i taking source plane map[i].
void copyMatrix(void *dst, void *src, const long *map, long count)
{
    t_tzl_matrix_conv_info conv;
    tzl_matrix_conv_info_default(&conv);
    for (long i = 0; i < count; ++i) conv.planemap[i] = map[i];
    tzl_object_method(dst, sym("frommatrix"), src, &conv);
}

// Gives a matrix slot (the cache, the wrapper) the info, making the matrix when there
// is none; false when the engine refuses.
bool formatMatrix(void *&slot, const t_tzl_matrix_info &info)
{
    if (!slot) {
        slot = newMatrix(info);
        return slot != nullptr;
    }
    const auto holds = [&info](const t_tzl_matrix_info &now) {
        return now.type == info.type && now.dimcount == info.dimcount && now.planecount == info.planecount &&
               std::equal(info.dim, info.dim + info.dimcount, now.dim);
    };
    t_tzl_matrix_info now;
    if (matrixInfoAndData(slot, &now) && holds(now)) return true;  // already so: no new cells
    auto copy = info;
    tzl_object_method(slot, sym("setinfo"), &copy);
    return matrixInfoAndData(slot, &now) && holds(now);
}

void freeObject(void *&x)
{
    if (x) tzl_object_free(x);
    x = nullptr;
}

// The default image: squares of an eighth of the size, alternating between half and
// full level, with opaque alpha.
bool buildDefaultImage(tzl_gl_texture *x)
{
    t_tzl_matrix_info info;
    tzl_matrix_info_default(&info);
    info.type = sym("char");
    info.flags = 8;
    info.planecount = 4;
    info.dimcount = 0;
    for (long d = 0; d < 3 && x->dim[d] > 0; ++d) info.dim[info.dimcount++] = x->dim[d];
    if (!info.dimcount) info.dim[info.dimcount++] = 1;
    if (!formatMatrix(x->cache_matrix, info)) {
        object_error(asObject(x), "tzl.gl.texture: unable to create cache: out of memory!");
        return false;
    }
    x->colormode_flags = TZL_GL_RGBA;
    x->upload_pending = 1;
    x->width = info.dim[0];
    x->height = info.dimcount > 1 ? info.dim[1] : 1;
    x->depth = info.dimcount > 2 ? info.dim[2] : 0;

    t_tzl_matrix_info pinfo;
    tzl_matrix_info_default(&pinfo);
    pinfo.type = sym("char");
    pinfo.planecount = 4;
    pinfo.dimcount = 2;
    pinfo.dim[0] = pinfo.dim[1] = 64;
    void *pattern = newMatrix(pinfo);
    char *data = pattern ? matrixInfoAndData(pattern, &pinfo) : nullptr;
    if (!data) {
        freeObject(pattern);
        return false;
    }
    for (long y = 0; y < 64; ++y) {
        auto *cell = reinterpret_cast<unsigned char *>(data + y * pinfo.dimstride[1]);
        for (long c = 0; c < 64; ++c, cell += 4) {
            const bool a = (c % 16) >= 8, b = (y % 16) >= 8;
            const unsigned char level = (a || b) && (!a || !b) ? 255 : 127;
            cell[0] = 255;
            cell[1] = cell[2] = cell[3] = level;
        }
    }
    const long map[4] = {0, 1, 2, 3};
    copyMatrix(x->cache_matrix, pattern, map, 4);
    freeObject(pattern);
    return true;
}

// Plane count and colour-mode flag of an incoming matrix, by its own plane count.
void planesForSource(long planes, long *count, long *flags, long *map)
{
    static const long kFlags[] = {TZL_GL_LUMINANCE, TZL_GL_LUMINANCE_ALPHA, TZL_GL_RGB, TZL_GL_RGBA};
    *count = std::clamp(planes, 1L, 4L);
    *flags = kFlags[*count - 1];
    for (long i = 0; i < 4; ++i) map[i] = i;
}

// The size and target an incoming matrix of this info gives, into info's dims.
bool decideShape(tzl_gl_texture *x, t_tzl_matrix_info *info)
{
    const bool adapt = x->adapt != 0;
    long n = adapt ? info->dimcount : (x->dim[1] < 1 ? 1 : x->dim[2] < 1 ? 2 : 3);
    long dims[3] = {};
    for (long d = 0; d < 3; ++d) dims[d] = adapt ? (d < info->dimcount ? info->dim[d] : 0) : x->dim[d];
    if (!adapt && n == 1) dims[0] = info->dim[0];
    switch (n) {
        case 3:
            if (supportValid(x) && !x->support->texture_3d) {
                object_error(asObject(x), "tzl.gl.texture: 3D textures not supported by hardware");
                return false;
            }
            x->gltarget = GL_TEXTURE_3D;
            for (long &d : dims) d = nextPowerOfTwo(d);
            break;
        case 2:
            if (x->rectangle && (!supportValid(x) || x->support->texture_rect)) {
                x->gltarget = supportValid(x) ? x->support->texture_rect_target : GL_TEXTURE_RECTANGLE_ARB;
            } else {
                x->gltarget = GL_TEXTURE_2D;
                dims[0] = nextPowerOfTwo(dims[0]);
                dims[1] = nextPowerOfTwo(dims[1]);
            }
            break;
        case 1:
            x->gltarget = GL_TEXTURE_1D;
            break;
        default:
            return true;  // more than three dimensions: the target stays
    }
    info->dimcount = n;
    for (long d = 0; d < 3; ++d) {
        info->dim[d] = d < n ? std::max(dims[d], 1L) : 0;
        x->dim[d] = info->dim[d];
    }
    return true;
}

void deleteGlTexture(tzl_gl_texture *x)
{
    if (x->texture_id < 0) return;
    if (x->gltarget > 0) glDisable(static_cast<GLenum>(x->gltarget));
    GLuint name = static_cast<GLuint>(x->texture_id);
    glDeleteTextures(1, &name);
    x->texture_id = -1;
}

void applyFilter(tzl_gl_texture *x)
{
    const GLenum target = static_cast<GLenum>(x->gltarget);
    const GLint mode = x->filter == sym("linear") ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, mode);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, mode);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// A size GL can judge: a size past the target's largest is handed on as the largest
// plus one, which GL refuses as it would the size itself (some drivers fail on sizes
// near the end of GL's range instead of refusing them).
GLsizei imageSize(GLenum target, long v)
{
    GLint most = 0;
    glGetIntegerv(target == GL_TEXTURE_RECTANGLE_ARB ? GL_MAX_RECTANGLE_TEXTURE_SIZE_ARB
                  : target == GL_TEXTURE_3D          ? GL_MAX_3D_TEXTURE_SIZE
                                                     : GL_MAX_TEXTURE_SIZE,
                  &most);
    return std::min(tzl_gl_size(v), most + 1);
}

void specifyImage(tzl_gl_texture *x, const void *data)
{
    const GLenum target = static_cast<GLenum>(x->gltarget);
    const GLsizei w = imageSize(target, x->width), h = imageSize(target, x->height);
    const auto internal = static_cast<GLint>(x->glinternal);
    const auto format = static_cast<GLenum>(x->glformat), type = static_cast<GLenum>(x->gldatatype);
    switch (target) {
        case GL_TEXTURE_1D:
            glTexImage1D(target, 0, internal, w, 0, format, type, data);
            break;
        case GL_TEXTURE_3D:
            gl()->TexImage3D(target, 0, internal, w, h, imageSize(target, x->depth), 0, format, type, data);
            break;
        default:
            glTexImage2D(target, 0, internal, w, h, 0, format, type, data);
            break;
    }
}

void updateImage(tzl_gl_texture *x, const void *data)
{
    const GLenum target = static_cast<GLenum>(x->gltarget);
    const GLsizei w = imageSize(target, x->width), h = imageSize(target, x->height);
    const auto format = static_cast<GLenum>(x->glformat), type = static_cast<GLenum>(x->gldatatype);
    switch (target) {
        case GL_TEXTURE_1D:
            glTexSubImage1D(target, 0, 0, w, format, type, data);
            break;
        case GL_TEXTURE_3D:
            gl()->TexSubImage3D(target, 0, 0, 0, 0, w, h, imageSize(target, x->depth), format, type, data);
            break;
        default:
            glTexSubImage2D(target, 0, 0, 0, w, h, format, type, data);
            break;
    }
}

// Brings the image of the GL texture (bound to its target) up to date: its size,
// format and data from the cache matrix, or a blank image for a capture target.
long specify(tzl_gl_texture *x)
{
    t_tzl_matrix_info info;
    tzl_matrix_info_default(&info);
    char *data = nullptr;
    symbol *type = sym("char");
    if (x->capturing > 0) {
        info.dimcount = 2;
        info.dim[0] = x->width;
        info.dim[1] = x->height;
        info.planecount = 4;
    } else {
        if (!x->cache_matrix && !buildDefaultImage(x)) return TZL_ERR_GENERIC;
        data = matrixInfoAndData(x->cache_matrix, &info);
        type = info.type;
    }
    if (x->upload_pending || x->storage_dirty) {
        if (!supportValid(x)) {
            object_error(asObject(x), "tzl.gl.texture creating texture: invalid support");
            return TZL_ERR_GENERIC;
        }
        const long w = info.dim[0], h = info.dimcount > 1 ? info.dim[1] : 1;
        if (w != x->width) x->storage_dirty = 1;
        if (info.dimcount > 1 && h != x->height) x->storage_dirty = 1;
        if (info.dimcount > 2 && info.dim[2] != x->depth) x->storage_dirty = 1;
        x->width = x->dim[0] = w;
        if (info.dimcount > 1) x->height = h;
        if (info.dimcount > 2) x->depth = info.dim[2];
        const long format = formatForFlags(x->colormode_flags, type);
        if (format != x->glformat) {
            const long internal = internalForFormat(format, type);
            if (internal == GL_INVALID_ENUM) {
                object_error(asObject(x), "tzl.gl.texture setting internal format");
                return TZL_ERR_GENERIC;
            }
            x->glformat = format;
            x->glinternal = internal;
            x->storage_dirty = 1;
        }
        const long datatype = datatypeForType(x, type);
        if (datatype != x->gldatatype) {
            x->gldatatype = datatype;
            x->storage_dirty = 1;
        }
    }
    glEnable(static_cast<GLenum>(x->gltarget));
    long rowLength = x->row_length;
    if (x->capturing <= 0) {
        if (!data || info.dimcount > 3 || info.planecount > 4) return TZL_ERR_INVALID_PTR;
        rowLength = x->row_length = info.dimstride[0] ? info.dimstride[1] / info.dimstride[0] : 0;
    }
    if (x->storage_dirty || (x->upload_pending && x->capturing <= 0)) {
        glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(rowLength));
        glPixelStorei(GL_UNPACK_ALIGNMENT, static_cast<GLint>(x->unpack_alignment));
        if (x->storage_dirty) {
            specifyImage(x, data);
            tzl_gl_report_error("tzl.gl.texture: error submitting texture data");
        } else {
            updateImage(x, data);
            // A refused update re-specifies the whole image.
            if (glGetError() != GL_NO_ERROR) {
                specifyImage(x, data);
                tzl_gl_report_error("tzl.gl.texture: setting teximage during submission.");
            }
        }
    }
    applyFilter(x);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    tzl_gl_report_error("tzl.gl.texture: error restoring unpack alignment.");
    x->storage_dirty = 0;
    x->destroy_pending = 0;
    x->upload_pending = 0;
    return TZL_ERR_NONE;
}

void selectUnit(const tzl_gl_texture *x, long unit)
{
    if (supportValid(x) && x->support->multitexture)
        gl()->ActiveTextureARB(static_cast<GLenum>(GL_TEXTURE0 + std::max(unit, 0L)));
}

// Size of the image a capture draws into, by `dim` and `rectangle`.
std::pair<long, long> captureSize(const tzl_gl_texture *x)
{
    if (x->rectangle) return {std::max(x->dim[0], 1L), std::max(x->dim[1], 1L)};
    const long side = std::max(nextPowerOfTwo(x->dim[0]), nextPowerOfTwo(x->dim[1]));
    return {side, side};
}

// A new GL texture for the target, specified at once.
long createFor(tzl_gl_texture *x, long target)
{
    deleteGlTexture(x);
    x->gltarget = target;
    GLuint name = 0;
    glGenTextures(1, &name);
    x->texture_id = name;
    x->upload_pending = 1;
    x->storage_dirty = 1;
    glBindTexture(static_cast<GLenum>(target), name);
    x->glid = x->texture_id;
    return specify(x);
}

// The GL texture as a capture target: its size, no data.
long makeCaptureTarget(tzl_gl_texture *x, long target)
{
    x->capturing = 1;
    if (long status = createFor(x, target)) return status;
    glDisable(static_cast<GLenum>(x->gltarget));
    return tzl_gl_report_error("tzl.gl.texture: error creating texture for capture");
}

// The texture's capture framebuffer, made when missing, with no GL objects.
tzl_gl_fbo *emptyCaptureFbo(tzl_gl_texture *x)
{
    if (!x->capture_fbo) x->capture_fbo = static_cast<tzl_gl_fbo *>(tzl_object_new(sym("tzl_gl_fbo")));
    if (x->capture_fbo) tzl_gl_fbo_destroy(x->capture_fbo);
    return x->capture_fbo;
}

// Sizes and formats the texture for capture and makes its framebuffer.
long setupCapture(tzl_gl_texture *x)
{
    refreshSupport(x);
    if (!supportValid(x)) {
        object_error(asObject(x), "tzl.gl.texture: unable to setup readback mechanism: opengl support uninitialized!");
        return TZL_ERR_GENERIC;
    }
    x->gltarget = chooseTarget2d(x);
    std::tie(x->width, x->height) = captureSize(x);
    if (x->capture_depthbits) x->capture_depthbits = x->support->depth_bits;
    if (!x->colormode_flags) x->colormode_flags = TZL_GL_RGBA;
    x->glformat = formatForFlags(x->colormode_flags, sym("char"));
    x->glinternal = internalForFormat(x->glformat, sym("char"));
    x->gldatatype = datatypeForType(x, sym("char"));
    x->capturing = 1;
    if (!emptyCaptureFbo(x)) return TZL_ERR_INVALID_PTR;
    if (long status = makeCaptureTarget(x, x->gltarget)) return status;
    tzl_gl_fbo_init_capture(x->capture_fbo, x);
    return tzl_gl_report_error("tzl.gl.texture: error setting up readback mechanism for capture");
}

bool captureNeedsRebuild(const tzl_gl_texture *x)
{
    if (!x->capture_fbo || !x->capture_fbo->framebuffer || x->texture_id < 0 || x->capturing == 0) return true;
    if (x->destroy_pending || x->storage_dirty) return true;
    const auto [w, h] = captureSize(x);
    return x->capture_fbo->width != w || x->capture_fbo->height != h;
}

// What a capture leaves as it found: the texture target enabled, and its binding.
struct SavedTexture {
    GLenum target = 0;
    GLint name = 0;
};
SavedTexture g_saved;

void saveTextureState()
{
    g_saved = {};
    if (glIsEnabled(GL_TEXTURE_RECTANGLE_ARB)) {
        g_saved.target = GL_TEXTURE_RECTANGLE_ARB;
        glGetIntegerv(GL_TEXTURE_BINDING_RECTANGLE_ARB, &g_saved.name);
    } else if (glIsEnabled(GL_TEXTURE_2D)) {
        g_saved.target = GL_TEXTURE_2D;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &g_saved.name);
    }
}

void restoreTextureState()
{
    if (g_saved.name) {
        glEnable(g_saved.target);
        glBindTexture(g_saved.target, static_cast<GLuint>(g_saved.name));
    }
    g_saved = {};
}

// Makes a further texture of a capture match the first: same target, size and format,
// a capture target with a capture framebuffer of its own.
long conformCapture(tzl_gl_texture *first, tzl_gl_texture *other)
{
    if (other->texture_id >= 0 && other->capturing > 0 && other->gltarget == first->gltarget &&
        other->width == first->width && other->height == first->height && other->glformat == first->glformat &&
        other->glinternal == first->glinternal && other->gldatatype == first->gldatatype &&
        !other->destroy_pending && !other->storage_dirty)
        return TZL_ERR_NONE;
    other->width = first->width;
    other->height = first->height;
    other->glformat = first->glformat;
    other->glinternal = first->glinternal;
    other->gldatatype = first->gldatatype;
    other->colormode_flags = first->colormode_flags;
    refreshSupport(other);
    if (long status = makeCaptureTarget(other, first->gltarget)) return status;
    if (!emptyCaptureFbo(other)) return TZL_ERR_INVALID_PTR;
    return tzl_gl_report_error("tzl.gl.texture: error conforming textures");
}

void enterCapture(tzl_gl_texture *x, long count, tzl_gl_texture **list)
{
    saveTextureState();
    glDisable(GL_SCISSOR_TEST);
    tzl_gl_fbo_bind(x->capture_fbo);
    tzl_gl_report_error("tzl.gl.readback: error entering FBO");
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_VIEWPORT_BIT);
    // The first target clears to its erase colour, the others to transparent black.
    GLenum buffers[16];
    for (long i = 0; i < count; ++i) {
        buffers[i] = static_cast<GLenum>(GL_COLOR_ATTACHMENT0_EXT + i);
        if (!list[i]->autoclear) continue;
        float c[4] = {0, 0, 0, 0};
        if (i == 0) tzl_gl_texture_get_erase_color(x, c);
        if (count > 1) glDrawBuffer(buffers[i]);
        glClearColor(c[0], c[1], c[2], c[3]);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    if (count > 1) {
        tzl_gl_report_error("tzl.gl.readback: error entering FBO");
        gl()->DrawBuffersARB(static_cast<GLsizei>(count), buffers);
    }
    glViewport(0, 0, static_cast<GLsizei>(x->capture_fbo->width), static_cast<GLsizei>(x->capture_fbo->height));
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    tzl_gl_report_error("tzl.gl.readback: error entering FBO");
}

// Sets the first texture's framebuffer up for the list when it is not, and enters it.
long startCapture(tzl_gl_texture *x, long count, tzl_gl_texture **list)
{
    tzl_gl_fbo *f = x->capture_fbo;
    if (!f) return TZL_ERR_INVALID_PTR;
    if (count < 2) {
        if (f->attachment != GL_COLOR_ATTACHMENT0_EXT || f->target_count != 1) {
            if (long status = tzl_gl_fbo_destroy(f)) return status;
        }
        if (!f->framebuffer) tzl_gl_fbo_init_capture(f, x);
    } else {
        for (long i = 0; i < count; ++i) {
            if (!list[i]->capture_fbo) return TZL_ERR_GENERIC;
            if (list[i]->capture_fbo->attachment != static_cast<uint32_t>(GL_COLOR_ATTACHMENT0_EXT + i)) {
                tzl_gl_fbo_destroy(f);
                break;
            }
        }
        if (f->target_count != count) {
            if (long status = tzl_gl_fbo_destroy(f)) return status;
        }
        if (!f->framebuffer) {
            if (long status = tzl_gl_fbo_init_capture_array(f, count, list)) return status;
        }
    }
    enterCapture(x, count, list);
    return tzl_gl_report_error("tzl.gl.readback.fbo: error starting capture");
}

void leaveCapture(tzl_gl_texture *x)
{
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
    tzl_gl_fbo_unbind(x->capture_fbo);
    restoreTextureState();
    tzl_gl_report_error("tzl.gl.readback: error leaving FBO");
}

// Reverses the order of a matrix's rows in place (a framebuffer's row 0 is its bottom).
void flipRows(char *data, const t_tzl_matrix_info &info)
{
    const long rows = info.dimcount > 1 ? info.dim[1] : 1, stride = info.dimstride[1];
    const long bytes = info.dim[0] * info.dimstride[0];
    for (long top = 0, bottom = rows - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(data + top * stride, data + top * stride + bytes, data + bottom * stride);
}

// Engine entries: untyped calls and atom lists.
void *textureNew(symbol *drawto)
{
    return tzl_gl_texture_new(drawto);
}

long unitArgument(long argc, atom *argv)
{
    return argc > 0 && argv ? atom_getlong(argv) : 0;
}

void *bindMethod(tzl_gl_texture *x, symbol *, long argc, atom *argv)
{
    tzl_gl_texture_bind(x, unitArgument(argc, argv));
    return nullptr;
}

void *unbindMethod(tzl_gl_texture *x, symbol *, long argc, atom *argv)
{
    tzl_gl_texture_unbind(x, unitArgument(argc, argv));
    return nullptr;
}

void *beginCaptureMethod(tzl_gl_texture *x, symbol *s, long argc, atom *argv)
{
    return reinterpret_cast<void *>(tzl_gl_texture_begin_capture(x, s, argc, argv));
}

void *endCaptureMethod(tzl_gl_texture *x, symbol *, long, atom *)
{
    return reinterpret_cast<void *>(tzl_gl_texture_end_capture(x));
}

void *matrixMethod(tzl_gl_texture *x, symbol *, long argc, atom *argv)
{
    void *m = argc > 0 && argv ? matrixFromAtom(argv) : nullptr;
    if (!m) {
        object_error(asObject(x), "tzl.gl.texture: couldn't get matrix object!");
        return nullptr;
    }
    tzl_gl_texture_load_matrix(x, m);
    return nullptr;
}

void *tomatrixMethod(tzl_gl_texture *x, symbol *, long argc, atom *argv)
{
    void *m = argc > 0 && argv ? matrixFromAtom(argv) : nullptr;
    if (!m) {
        object_error(asObject(x), "tzl.gl.texture: couldn't get matrix object!");
        return nullptr;
    }
    tzl_gl_texture_tomatrix(x, m, argc > 1 ? atom_getlong(argv + 1) : 0);
    return nullptr;
}

void *destClosing(tzl_gl_texture *x)
{
    if (x->texture_id >= 0) x->upload_pending = 1;
    refreshSupport(x);
    tzl_gl_texture_destroy(x);
    return nullptr;
}

void *destChanged(tzl_gl_texture *x)
{
    refreshSupport(x);
    if (x->texture_id >= 0) x->upload_pending = 1;
    return nullptr;
}

void *setRebuild(tzl_gl_texture *x)
{
    x->destroy_pending = 1;
    x->storage_dirty = 1;
    return nullptr;
}

void *getMatrix(tzl_gl_texture *x)
{
    return x->cache_matrix;
}

// Setters that ask for a rebuild when the value changes.
void rebuildIfChanged(tzl_gl_texture *x, bool changed)
{
    if (changed) setRebuild(x);
}

ruv_err setDim(tzl_gl_texture *x, void *, long argc, atom *argv)
{
    if (argc < 1 || !argv) return 0;
    long dims[3] = {};
    for (long d = 0; d < std::min(argc, 3L); ++d) dims[d] = std::max(atom_getlong(argv + d), 1L);
    rebuildIfChanged(x, !std::equal(dims, dims + 3, x->dim));
    std::copy(dims, dims + 3, x->dim);
    return 0;
}

ruv_err setRectangle(tzl_gl_texture *x, void *, long argc, atom *argv)
{
    if (argc < 1 || !argv) return 0;
    const long v = atom_getlong(argv) > 0 ? 1 : 0;
    rebuildIfChanged(x, v != x->rectangle);
    x->rectangle = v;
    return 0;
}

ruv_err setFilter(tzl_gl_texture *x, void *, long argc, atom *argv)
{
    if (argc < 1 || !argv) return 0;
    symbol *s = atom_getsym(argv);
    if (s != sym("none") && s != sym("nearest") && s != sym("linear")) return TZL_ERR_GENERIC;
    x->filter = s;
    return 0;
}

// An obsolete attribute that patchers still set: taken, and nothing done with it.
ruv_err ignoreValue(tzl_gl_texture *, void *, long, atom *)
{
    return 0;
}

ruv_err getNothing(tzl_gl_texture *, void *, long *ac, atom **)
{
    *ac = 0;
    return 0;
}

void addAttr(t_tzl_class *c, const char *name, const char *type, long flags, method set, long offset)
{
    tzl_class_addattr(c, tzl_object_new(sym("tzl_attr_offset"), sym(name), sym(type), flags, nullptr, set, offset));
}

}  // namespace

extern "C" {

long tzl_gl_texture_init(void)
{
    if (g_texture_class) return TZL_ERR_NONE;
    const auto m = [](auto fn) { return reinterpret_cast<method>(fn); };
    t_tzl_class *c = tzl_class_new("tzl_gl_texture", m(textureNew), m(tzl_gl_texture_free),
                                   (long)sizeof(tzl_gl_texture), (long)TZL_NEW_OPTIONAL_SYMBOL, 0L);
    if (!c) return TZL_ERR_GENERIC;
    tzl_class_addmethod(c, m(bindMethod), "bind", (long)TZL_METHOD_DEFER_LOW, 0L);
    tzl_class_addmethod(c, m(unbindMethod), "unbind", (long)TZL_METHOD_DEFER_LOW, 0L);
    tzl_class_addmethod(c, m(beginCaptureMethod), "begin_capture", (long)TZL_METHOD_DEFER_LOW, 0L);
    tzl_class_addmethod(c, m(endCaptureMethod), "end_capture", (long)TZL_METHOD_DEFER_LOW, 0L);
    tzl_class_addmethod(c, m(matrixMethod), "tzl_matrix", (long)TZL_METHOD_ATOMS, 0L);
    tzl_class_addmethod(c, m(tomatrixMethod), "tomatrix", (long)TZL_METHOD_ATOMS, 0L);
    tzl_class_addmethod(c, m(destClosing), "dest_closing", (long)TZL_METHOD_PRIVATE, 0L);
    tzl_class_addmethod(c, m(destChanged), "dest_changed", (long)TZL_METHOD_PRIVATE, 0L);
    tzl_class_addmethod(c, m(setRebuild), "set_rebuild", (long)TZL_METHOD_PRIVATE, 0L);
    tzl_class_addmethod(c, m(getMatrix), "getmatrix", (long)TZL_METHOD_PRIVATE, 0L);

    const long user = TZL_ATTR_DEFER_GET | TZL_ATTR_DEFER_SET;
    tzl_class_addattr(c, tzl_object_new(sym("tzl_attr_offset_array"), sym("dim"), sym("long"), 3L, user, nullptr,
                                        m(setDim), 0L, (long)offsetof(tzl_gl_texture, dim)));
    addAttr(c, "adapt", "long", user, nullptr, offsetof(tzl_gl_texture, adapt));
    addAttr(c, "rectangle", "long", user, m(setRectangle), offsetof(tzl_gl_texture, rectangle));
    addAttr(c, "autoclear", "long", user, nullptr, offsetof(tzl_gl_texture, autoclear));
    addAttr(c, "filter", "symbol", user, m(setFilter), offsetof(tzl_gl_texture, filter));
    addAttr(c, "capture_depthbits", "long", user, nullptr, offsetof(tzl_gl_texture, capture_depthbits));
    addAttr(c, "drawto", "symbol", user, nullptr, offsetof(tzl_gl_texture, drawto));
    tzl_class_addattr(c, tzl_object_new(sym("tzl_attr_offset"), sym("mode"), sym("symbol"), user, m(getNothing),
                                        m(ignoreValue), 0L));
    // Properties other objects read by name; the user neither sets nor gets them.
    const long code = TZL_ATTR_NO_USER_GET | TZL_ATTR_NO_USER_SET;
    const std::pair<const char *, long> properties[] = {
        {"width", offsetof(tzl_gl_texture, width)},           {"height", offsetof(tzl_gl_texture, height)},
        {"depth", offsetof(tzl_gl_texture, depth)},           {"gltarget", offsetof(tzl_gl_texture, gltarget)},
        {"gldatatype", offsetof(tzl_gl_texture, gldatatype)}, {"glformat", offsetof(tzl_gl_texture, glformat)},
        {"glinternal", offsetof(tzl_gl_texture, glinternal)}, {"glid", offsetof(tzl_gl_texture, glid)},
        {"capturing", offsetof(tzl_gl_texture, capturing)},   {"shader_bound", offsetof(tzl_gl_texture, shader_bound)},
    };
    for (const auto &[name, offset] : properties) addAttr(c, name, "long", code, nullptr, offset);
    tzl_class_register(c);
    g_texture_class = c;
    return TZL_ERR_NONE;
}

tzl_gl_texture *tzl_gl_texture_new(symbol *drawto)
{
    auto *x = static_cast<tzl_gl_texture *>(tzl_object_alloc(g_texture_class));
    if (!x) return nullptr;
    x->drawto = drawto ? drawto : sym("");
    x->dim[0] = x->dim[1] = 256;
    x->adapt = 1;
    x->type = sym("char");
    x->colormode = sym("auto");
    x->rectangle = 1;
    x->filter = sym("linear");
    x->flip = 1;
    x->autoscale = 1;
    x->capture_depthbits = 16;
    x->autoclear = 1;
    x->erase_color[0] = x->erase_color[1] = x->erase_color[2] = 0.2f;
    x->erase_color[3] = 1.0f;
    x->texture_id = -1;
    x->width = x->height = 256;
    x->gltarget = GL_TEXTURE_2D;
    x->upload_pending = 1;
    x->unpack_alignment = 1;
    x->row_length = 1;
    x->erase_color_from_context = 1;
    return x;
}

void tzl_gl_texture_free(tzl_gl_texture *x)
{
    if (!x) return;
    tzl_gl_texture_destroy(x);
    freeObject(x->cache_matrix);
    freeObject(x->matrix_wrapper);
    freeObject(x->subimage_matrix);
    tzl_gl_texture_free_half_buffer(x);
    void *fbo = x->capture_fbo;
    freeObject(fbo);
    x->capture_fbo = nullptr;
}

long tzl_gl_texture_destroy(tzl_gl_texture *x)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    x->destroy_pending = 0;
    if (x->texture_id < 0 && !x->capture_fbo) return TZL_ERR_NONE;
    // GL names live in the context that made them: without a current one they stay.
    if (!tzl_gl_get_context()) {
        object_error(asObject(x), "error destroying texture data, possible memory leak");
        return TZL_ERR_GENERIC;
    }
    deleteGlTexture(x);
    void *fbo = x->capture_fbo;
    freeObject(fbo);
    x->capture_fbo = nullptr;
    x->capturing = 0;
    return tzl_gl_report_error("tzl.gl.texture: destroying texture");
}

long tzl_gl_texture_create(tzl_gl_texture *x)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    refreshSupport(x);
    return createFor(x, chooseTarget(x));
}

long tzl_gl_texture_bind(tzl_gl_texture *x, long unit)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    refreshSupport(x);
    if (x->destroy_pending) {
        tzl_gl_texture_destroy(x);
        x->storage_dirty = 1;
    }
    selectUnit(x, unit);
    long status = TZL_ERR_NONE;
    if (x->texture_id < 0) {
        status = tzl_gl_texture_create(x);
    } else {
        glBindTexture(static_cast<GLenum>(x->gltarget), static_cast<GLuint>(x->texture_id));
        if (x->upload_pending || x->storage_dirty) status = specify(x);
    }
    if (status) return status;
    const GLenum target = static_cast<GLenum>(x->gltarget);
    glEnable(target);
    glBindTexture(target, static_cast<GLuint>(x->texture_id));
    x->glid = x->texture_id;
    // A matrix's row 0 is the picture's top, a texture's row 0 its bottom: the texture
    // matrix turns matrix images upright. Captured images are upright already.
    if (x->flip && x->capturing <= 0) {
        glMatrixMode(GL_TEXTURE);
        glPushMatrix();
        glLoadIdentity();
        const bool texels = target == GL_TEXTURE_RECTANGLE_ARB && x->autoscale;
        const float h = texels ? static_cast<float>(x->height) : 1.0f;
        glTranslatef(0.0f, h, 0.0f);
        glScalef(texels ? static_cast<float>(x->width) : 1.0f, -h, 1.0f);
        glMatrixMode(GL_MODELVIEW);
        ++x->transform_depth;
    } else if (target == GL_TEXTURE_RECTANGLE_ARB && x->autoscale) {
        glMatrixMode(GL_TEXTURE);
        glPushMatrix();
        glLoadIdentity();
        glScalef(static_cast<float>(x->width), static_cast<float>(x->height), 1.0f);
        glMatrixMode(GL_MODELVIEW);
        ++x->transform_depth;
    }
    return tzl_gl_report_error("tzl.gl.texture: error binding texture");
}

long tzl_gl_texture_unbind(tzl_gl_texture *x, long unit)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    selectUnit(x, unit);
    if (x->transform_depth > 0) {
        glMatrixMode(GL_TEXTURE);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        --x->transform_depth;
    }
    if (x->gltarget > 0) {
        glBindTexture(static_cast<GLenum>(x->gltarget), 0);
        glDisable(static_cast<GLenum>(x->gltarget));
    }
    return tzl_gl_report_error("tzl.gl.texture: error unbinding texture");
}

long tzl_gl_texture_load_matrix(tzl_gl_texture *x, void *matrix)
{
    if (!x || !matrix) return TZL_ERR_INVALID_PTR;
    t_tzl_matrix_info source;
    if (!matrixInfoAndData(matrix, &source)) return TZL_ERR_INVALID_PTR;
    refreshSupport(x);
    t_tzl_matrix_info info = source;
    info.flags = 8;
    // The cache keeps 8-bit cells: other types arrive converted by the engine's copy.
    info.type = sym("char");
    x->type = sym("char");
    const long oldTarget = x->gltarget;
    if (!decideShape(x, &info)) return TZL_ERR_GENERIC;
    long map[4];
    planesForSource(source.planecount, &info.planecount, &x->colormode_flags, map);
    if (!formatMatrix(x->cache_matrix, info)) {
        object_error(asObject(x), "tzl.gl.texture: couldn't create cached matrix!");
        return TZL_ERR_GENERIC;
    }
    copyMatrix(x->cache_matrix, matrix, map, info.planecount);
    // A loaded image ends a capture: the texture is rebuilt as a plain one.
    if (x->capturing > 0) {
        x->capturing = 0;
        setRebuild(x);
    }
    if (x->gltarget != oldTarget) setRebuild(x);
    x->upload_pending = 1;
    return TZL_ERR_NONE;
}

namespace {
// Cells read as r, g, b, a bytes become a, r, g, b: each cell's four bytes turned one
// byte on, four cells at a time where the processor has 128-bit integer vectors.
inline uint32_t argbOfRgba(uint32_t v)
{
    return (v << 8) | (v >> 24);
}

#if defined(__SSE2__)
inline __m128i argbOfRgba4(__m128i v)
{
    return _mm_or_si128(_mm_slli_epi32(v, 8), _mm_srli_epi32(v, 24));
}
#endif

void rgbaToArgb(char *row, long cells)
{
    long i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= cells; i += 4) {
        auto *at = reinterpret_cast<__m128i *>(row + i * 4);
        _mm_storeu_si128(at, argbOfRgba4(_mm_loadu_si128(at)));
    }
#endif
    for (; i < cells; ++i) {
        uint32_t v;
        std::memcpy(&v, row + i * 4, 4);
        v = argbOfRgba(v);
        std::memcpy(row + i * 4, &v, 4);
    }
}

// Two rows converted and exchanged at once (one row when both are the same).
void rgbaToArgbSwapped(char *a, char *b, long cells)
{
    if (a == b) {
        rgbaToArgb(a, cells);
        return;
    }
    long i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= cells; i += 4) {
        auto *p = reinterpret_cast<__m128i *>(a + i * 4);
        auto *q = reinterpret_cast<__m128i *>(b + i * 4);
        const __m128i v = _mm_loadu_si128(p);
        _mm_storeu_si128(p, argbOfRgba4(_mm_loadu_si128(q)));
        _mm_storeu_si128(q, argbOfRgba4(v));
    }
#endif
    for (; i < cells; ++i) {
        uint32_t v, w;
        std::memcpy(&v, a + i * 4, 4);
        std::memcpy(&w, b + i * 4, 4);
        v = argbOfRgba(v);
        w = argbOfRgba(w);
        std::memcpy(a + i * 4, &w, 4);
        std::memcpy(b + i * 4, &v, 4);
    }
}
}  // namespace

long tzl_gl_texture_tomatrix(tzl_gl_texture *x, void *matrix, long adapt)
{
    if (!x || !matrix) return TZL_ERR_GENERIC;
    refreshSupport(x);
    if (!tzl_gl_get_context() || !x->support) return TZL_ERR_GENERIC;
    // Brought up to date first, unless it holds a capture with nothing to redo.
    const bool held = x->capturing > 0 && x->capture_fbo && x->capture_fbo->framebuffer && x->texture_id >= 0 &&
                      !x->destroy_pending && !x->storage_dirty;
    if (!held) {
        tzl_gl_texture_bind(x, 0);
        tzl_gl_texture_unbind(x, 0);
    }
    if (x->texture_id < 0 || x->gltarget <= 0) return TZL_ERR_GENERIC;

    const long planes = tzl_gl_texture_planecount_for_format(x->glformat);
    t_tzl_matrix_info info;
    tzl_matrix_info_default(&info);
    info.flags = 8;
    info.type = x->gldatatype == GL_FLOAT ? sym("float32") : x->gldatatype == GL_INT ? sym("long") : sym("char");
    info.planecount = planes;
    info.dimcount = x->depth > 1 ? 3 : x->height > 1 ? 2 : 1;
    info.dim[0] = x->width;
    info.dim[1] = x->height;
    info.dim[2] = x->depth;
    // Four 8-bit planes are read as r, g, b, a bytes, which the driver copies from its
    // colour buffers without converting, and turned into argb cells, the matrix's order,
    // by turning each cell's bytes one on.
    const bool packed = planes == 4 && info.type == sym("char");
    const GLenum format = packed ? GL_RGBA : static_cast<GLenum>(x->glformat);
    const GLenum type = packed ? GL_UNSIGNED_BYTE : static_cast<GLenum>(x->gldatatype);

    // A destination of the texture's shape takes the image straight into its cells;
    // any other reads it through the texture's own matrix and a copy.
    t_tzl_matrix_info dest;
    char *destData = matrixInfoAndData(matrix, &dest);
    const bool direct = packed && !adapt && destData && dest.type == info.type && dest.planecount == 4 &&
                        dest.dimcount == 2 && info.dimcount == 2 && dest.dim[0] == info.dim[0] &&
                        dest.dim[1] == info.dim[1] && dest.dimstride[0] == 4 && dest.dimstride[1] % 4 == 0;
    char *data = nullptr;
    if (direct) {
        data = destData;
        info = dest;
    } else {
        if (!formatMatrix(x->matrix_wrapper, info)) return TZL_ERR_GENERIC;
        data = matrixInfoAndData(x->matrix_wrapper, &info);
        if (!data) return TZL_ERR_GENERIC;
    }

    // Rows as long as the matrix's (0: as long as the image's, which GL reads fastest).
    const long rowLength = info.dimstride[1] / info.dimstride[0];
    glPixelStorei(GL_PACK_ROW_LENGTH, rowLength == info.dim[0] ? 0 : static_cast<GLint>(rowLength));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (tzl_gl_fbo *f = x->capturing > 0 && x->capture_fbo && x->capture_fbo->framebuffer ? x->capture_fbo : nullptr) {
        // A captured image is read where it was drawn, through its framebuffer.
        GLint readBuffer = 0;
        glGetIntegerv(GL_READ_BUFFER, &readBuffer);
        tzl_gl_fbo_bind(f);
        glReadBuffer(static_cast<GLenum>(f->attachment));
        glReadPixels(0, 0, static_cast<GLsizei>(f->width), static_cast<GLsizei>(f->height), format, type, data);
        tzl_gl_fbo_unbind(f);
        glReadBuffer(static_cast<GLenum>(readBuffer));
    } else {
        const GLenum target = static_cast<GLenum>(x->gltarget);
        glBindTexture(target, static_cast<GLuint>(x->texture_id));
        glGetTexImage(target, 0, format, type, data);
        glBindTexture(target, 0);
    }
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    tzl_gl_report_error("tzl.gl.texture: error reading texture");

    if (direct) {
        // In place: each cell's bytes reversed, and a captured image's rows (bottom
        // first) put top first.
        const long rows = info.dim[1], stride = info.dimstride[1];
        if (x->capturing > 0) {
            for (long top = 0, bottom = rows - 1; top <= bottom; ++top, --bottom)
                rgbaToArgbSwapped(data + top * stride, data + bottom * stride, info.dim[0]);
        } else {
            for (long y = 0; y < rows; ++y) rgbaToArgb(data + y * stride, info.dim[0]);
        }
        return TZL_ERR_NONE;
    }
    if (packed) {
        const long rows = (info.dimcount > 1 ? info.dim[1] : 1) * (info.dimcount > 2 ? info.dim[2] : 1);
        for (long y = 0; y < rows; ++y) rgbaToArgb(data + y * info.dimstride[1], info.dim[0]);
    }
    if (x->capturing > 0) flipRows(data, info);
    long map[4] = {0, 1, 2, 3};
    if (planes == 4 && !packed) {
        const long m[4] = {3, 0, 1, 2};  // float and long data in rgba order
        std::copy(m, m + 4, map);
    } else if (planes < 4 && !adapt && dest.planecount >= 4) {
        const long m[4] = {0, 0, 1, 2};
        std::copy(m, m + 4, map);
    }
    if (adapt) {
        auto copy = info;
        tzl_object_method(matrix, sym("setinfo"), &copy);
    }
    copyMatrix(matrix, x->matrix_wrapper, map, 4);
    return TZL_ERR_NONE;
}

long tzl_gl_texture_begin_capture(tzl_gl_texture *x, symbol *, long argc, atom *argv)
{
    if (!x) return TZL_ERR_GENERIC;
    if (!tzl_gl_get_context()) return TZL_ERR_GENERIC;
    // The texture first, then each further texture among the arguments, as many as the
    // framebuffer can draw into at once (at most sixteen).
    int32_t attachments = 0;
    tzl_gl_fbo_query_max_color_attachments(x->capture_fbo, &attachments);
    const long most = std::clamp<long>(attachments, 1, 16);
    tzl_gl_texture *list[16] = {x};
    long count = 1;
    for (long i = 0; argv && i < argc && count < most; ++i) {
        if (atom_gettype(argv + i) != atomtype_obj) continue;
        auto *t = static_cast<tzl_gl_texture *>(atom_getobj(argv + i));
        if (!t || tzl_object_classname(t) != sym("tzl_gl_texture")) continue;
        if (std::find(list, list + count, t) != list + count) continue;
        list[count++] = t;
    }
    if (captureNeedsRebuild(x)) {
        for (long i = 1; i < count; ++i) list[i]->storage_dirty = 1;
        if (long status = setupCapture(x)) return status;
    }
    for (long i = 1; i < count; ++i) {
        if (long status = conformCapture(x, list[i])) return status;
    }
    if (x->capturing != 3) {
        x->capturing = 3;
        if (long status = startCapture(x, count, list)) return status;
    }
    return tzl_gl_report_error("tzl.gl.texture: error binding readback mechanism for capture");
}

long tzl_gl_texture_end_capture(tzl_gl_texture *x)
{
    if (!x) return TZL_ERR_GENERIC;
    if (x->capture_fbo && x->capturing == 3) {
        leaveCapture(x);
        x->capturing = 2;
    }
    return tzl_gl_report_error("tzl.gl.texture: error disabling readback mechanism for capture");
}

long tzl_gl_texture_get_erase_color(tzl_gl_texture *x, float *color)
{
    if (!x || !color) return TZL_ERR_INVALID_PTR;
    std::copy(x->erase_color, x->erase_color + 4, color);
    return TZL_ERR_NONE;
}

long tzl_gl_texture_planecount_for_format(long format)
{
    switch (format) {
        case GL_RED:
        case GL_GREEN:
        case GL_BLUE:
        case GL_ALPHA:
        case GL_LUMINANCE:
        case GL_DEPTH_COMPONENT:
            return 1;
        case GL_LUMINANCE_ALPHA:
            return 2;
        case GL_RGB:
        case GL_BGR:
            return 3;
        default:
            return 4;
    }
}

}  // extern "C"
