// Images between matrices and a texture: the cache matrix that holds the texture's
// image in main memory and the format decision that shapes it, the default image, the
// sub-image of "subtex_matrix", the upload at bind (in place with TexSubImage while
// the image keeps its size and format), and "tomatrix", which reads the texture back.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "ruv/atom.h"
#include "ruv/post.h"
#include "tzl_glprocs.h"
#include "tzl_gltexcommon.h"
#include "tzl_gltextures.h"
#include "tzl_ob3d.h"

namespace {

// The text goes through a fixed "%s" format, so a percent sign in a message prints as it stands.
// Nothing is posted while tzl_gl_texture_verbose is zero.
void verbose(const char *text)
{
    if (tzl_gl_texture_verbose) post("%s", text);
}

// Creation takes a pointer it could write through, so a copy is handed over and the caller's info
// stays as it was. The result belongs to the caller, who frees it with tzl_object_free or keeps it
// in a field of the texture. It can be null, which the callers test.
void *newMatrix(const t_tzl_matrix_info &info)
{
    auto copy = info;
    return tzl_object_new(S().tzl_matrix, &copy);
}

// Refreshes info from the matrix and returns its data pointer. The pointer starts as null, so a
// matrix that hands out no data yields null. After a setinfo both must be fetched again, since a
// new shape can move or resize the data.
char *infoAndData(void *matrix, t_tzl_matrix_info *info)
{
    char *data = nullptr;
    tzl_object_method(matrix, S().getinfo, info);
    tzl_object_method(matrix, S().getdata, &data);
    return data;
}

// The matrix behind an atom: an engine matrix object, or the name of a registered one.
void *matrixFromAtom(const atom *a)
{
    return tzl_gl_matrix_from_atom(a);
}

// Sets the lock to state and returns what the lock method answers. Callers keep that answer and
// pass it back as state when they finish, so a matrix that was already locked on entry is still
// locked afterwards.
long lockMatrix(void *m, long state)
{
    return reinterpret_cast<long>(tzl_object_method(m, S().lock, state));
}

// A captured image read straight into the matrix the atom names, where it has the
// capture's shape (see tzl_gl_readback_read_argb); false, with nothing read, otherwise.
bool readStraight(tzl_gl_texture *x, const atom *a)
{
    if (x->capturing <= 0 || tzl_gl_readback_method(x->readback) <= 0) return false;
    void *dest = matrixFromAtom(a);
    // No error is posted here: tomatrix goes on to its general path, looks the matrix up again and
    // reports the failure there.
    if (!dest) return false;
    t_tzl_matrix_info info;
    char *data = infoAndData(dest, &info);
    const long lock = lockMatrix(dest, 1);
    const bool read = tzl_gl_readback_read_argb(x->readback, x, data, info);
    lockMatrix(dest, lock);
    return read;
}

// Compares type, dimension count, plane count and the dimensions in use. Sizes past dimcount are
// ignored, as are flags and strides, so two 64 x 64 matrices match even if their unused dim[2]
// differ. The dimcount test comes first because the size comparison walks a.dimcount entries of
// both arrays.
bool sameShape(const t_tzl_matrix_info &a, const t_tzl_matrix_info &b)
{
    return a.type == b.type && a.dimcount == b.dimcount && a.planecount == b.planecount &&
           std::equal(a.dim, a.dim + a.dimcount, b.dim);
}

bool isFloat(symbol *t)
{
    return t == S().float32 || t == S().float64;
}

// The type of the cache matrix for a source type.
void decideType(tzl_gl_texture *x, t_tzl_matrix_info *info)
{
    const tzl_gl_texture_syms &s = S();
    if (x->adapt || x->type == s.auto_) {
        verbose("adapting texture, auto-type");
        if (isFloat(info->type)) {
            verbose("mtype float32 or float64");
            // An unknown support record counts as no float support, so the float source is then
            // converted to char. With support, a float64 source is narrowed too, because the cache
            // holds float32.
            const bool floats = supportValid(x) && (x->support->pixel_float32 || x->support->pixel_float16);
            if (!floats) verbose("no support for floats");
            info->type = floats ? s.float32 : s.char_;
            x->type = info->type;
            verbose(floats ? "mtype and texture type set to float32" : "mtype and texture type set to char");
        } else {
            x->type = s.char_;
            verbose("texture type set to char");
        }
        // The inspector and the box learn the type the texture took.
        tzl_attr_user_touch(x, gensym("type"));
        return;
    }
    // With a fixed type the texture decides and the source is converted on copying. The half and
    // float names share one float32 cache. A type name outside these lists leaves info->type as
    // the source had it.
    if (x->type == s.char_) {
        verbose("mtype char");
        info->type = s.char_;
    } else if (x->type == s.long_) {
        verbose("mtype long");
        info->type = s.long_;
    } else if (x->type == s.half || x->type == s.float16 || x->type == s.float_ || x->type == s.float32) {
        verbose(x->type == s.float32  ? "mtype float32 from float32"
                : x->type == s.float_ ? "mtype float32 from float"
                                      : "mtype float32 from half");
        info->type = s.float32;
    }
}

// The 2-D target and sizes: a rectangle target keeps them, a 2-D one raises them to
// powers of two.
void decide2d(tzl_gl_texture *x, long *w, long *h)
{
    const bool valid = supportValid(x);
    x->gltarget = GL_TEXTURE_2D;
    // With no support record the rectangle request is taken at its word and gets the extension's
    // own target. With a record, the capability must be present and the record names the target.
    if (x->rectangle && (!valid || x->support->texture_rect)) {
        verbose("rectangular texture target");
        x->gltarget = valid ? x->support->texture_rect_target : GL_TEXTURE_RECTANGLE_ARB;
        return;
    }
    // A 640 x 480 image becomes 1024 x 512 here, while the rectangle branch above returns with 640
    // x 480 untouched.
    verbose("power of two texture target");
    *w = nextPowerOfTwo(*w);
    *h = nextPowerOfTwo(*h);
}

// Refuses only on a known lack: when the support record is not valid the 3-D shape goes through.
// The error is posted here, so callers just pass the status on.
long refuse3d(tzl_gl_texture *x)
{
    if (supportValid(x) && !x->support->texture_3d) {
        object_error(asObject(x), "tzl.gl.texture: 3D textures not supported by hardware");
        return TZL_ERR_GENERIC;
    }
    return TZL_ERR_NONE;
}

// Settles the GL target and the cache's sizes. Under adapt the source's dimensions lead and the
// result is written to both info and x->dim; otherwise x->dim leads, is left as the user set it,
// and the raised sizes go to info alone.
long decideShape(tzl_gl_texture *x, t_tzl_matrix_info *info)
{
    long dims[3] = {};
    if (x->adapt) {
        for (long d = 0; d < std::min(info->dimcount, 3L); ++d) dims[d] = info->dim[d];
        switch (info->dimcount) {
            case 3:
                verbose("3D texture");
                // Returns before gltarget or x->dim is written. The type may already have been
                // changed by decideType, which is why domatrix puts the earlier state back on a
                // refusal.
                if (long status = refuse3d(x)) return status;
                x->gltarget = GL_TEXTURE_3D;
                // In 3-D each side is raised, whatever the rectangle setting: 100 x 60 x 20
                // becomes 128 x 64 x 32.
                for (long &d : dims) d = nextPowerOfTwo(d);
                break;
            case 2:
                verbose("2D texture");
                decide2d(x, &dims[0], &dims[1]);
                break;
            case 1:
                verbose("1D texture");
                x->gltarget = GL_TEXTURE_1D;
                break;
            // Other counts don't arrive from domatrix or subtex_matrix, which both run
            // acceptableSource first.
            default:
                break;
        }
        // Sizes past the source's dimensions are stored as 0 on the texture. That zero has a
        // meaning: with adapt off, the tests below read dim[1] or dim[2] under 1 as "no such
        // dimension". A 320 x 240 source on a rectangle target leaves x->dim at 320, 240, 0.
        for (long d = 0; d < 3; ++d) {
            if (d < info->dimcount) info->dim[d] = dims[d];
            x->dim[d] = d < info->dimcount ? dims[d] : 0;
        }
        return TZL_ERR_NONE;
    }
    if (x->dim[1] < 1) {
        verbose("1D texture");
        x->gltarget = GL_TEXTURE_1D;
        return TZL_ERR_NONE;
    }
    if (x->dim[2] < 1) {
        verbose("2D texture");
        // A width of zero or less counts as one cell, so that a texture with just its height set
        // still gets a valid size.
        long w = std::max(x->dim[0], 1L), h = x->dim[1];
        decide2d(x, &w, &h);
        info->dimcount = 2;
        info->dim[0] = w;
        info->dim[1] = h;
        return TZL_ERR_NONE;
    }
    verbose("3D texture");
    if (long status = refuse3d(x)) return status;
    x->gltarget = GL_TEXTURE_3D;
    info->dimcount = 3;
    for (long d = 0; d < 3; ++d) info->dim[d] = nextPowerOfTwo(std::max(x->dim[d], 1L));
    return TZL_ERR_NONE;
}

// Entry i of the map names the source plane that fills destination plane i. Entries past the list
// keep their value, so domatrix and subtex_matrix lay down an identity map before the format
// decision runs.
void setMap(t_tzl_matrix_conv_info *conv, std::initializer_list<long> map)
{
    long i = 0;
    for (long p : map) conv->planemap[i++] = p;
}

// Chooses plane count, colormode flag and plane map together, since the three must agree for the
// cells to reach GL in the right order. The source's plane count comes as its own argument because
// info->planecount is overwritten here.
void decidePlanes(tzl_gl_texture *x, long sourcePlanes, t_tzl_matrix_info *info, t_tzl_matrix_conv_info *conv)
{
    const tzl_gl_texture_syms &s = S();
    symbol *mode = x->colormode;
    const auto argb = [&]() {
        const bool f = info->type == s.float32;
        verbose("colormode argb, m planecount 4, flags TZL_GL_RGBA");
        verbose(f ? "float32 planemapping" : "regular planemapping");
        info->planecount = 4;
        x->colormode_flags = TZL_GL_RGBA;
        // Float cells are turned from argb to rgba: a cell (1.0, 0.2, 0.4, 0.6) with alpha first
        // is stored as (0.2, 0.4, 0.6, 1.0). Other types keep argb order in memory.
        // tzl_gl_texture_rematrix relies on this difference and undoes the turn before it copies a
        // float cache again.
        if (f)
            setMap(conv, {1, 2, 3, 0});
        else
            setMap(conv, {0, 1, 2, 3});
    };
    if (mode == s.auto_) {
        verbose("colormode auto");
        switch (sourcePlanes) {
            // A source without planes says nothing about colour, so plane count, flags and map
            // stay as they came.
            case 0:
                return;
            case 1:
                info->planecount = 1;
                x->colormode_flags = TZL_GL_LUMINANCE;
                setMap(conv, {0});
                return;
            case 2:
                info->planecount = 2;
                x->colormode_flags = TZL_GL_LUMINANCE_ALPHA;
                setMap(conv, {0, 1});
                return;
            case 3:
                verbose("planecount 3, flags TZL_GL_RGB");
                info->planecount = 3;
                x->colormode_flags = TZL_GL_RGB;
                setMap(conv, {0, 1, 2});
                return;
            // Four planes or more: the first four are taken as argb and any further ones are
            // dropped.
            default:
                argb();
                return;
        }
    }
    struct One {
        symbol *mode;
        long flag;
    };
    const One ones[] = {{s.alpha, TZL_GL_ALPHA},
                        {s.depth, TZL_GL_DEPTH},
                        {s.intensity, TZL_GL_INTENSITY},
                        {s.luminance, TZL_GL_LUMINANCE}};
    // The single-plane modes store plane 0 of the source, however many planes it has.
    for (const One &o : ones) {
        if (mode != o.mode) continue;
        info->planecount = 1;
        x->colormode_flags = o.flag;
        setMap(conv, {0});
        return;
    }
    if (mode == s.lumalpha) {
        info->planecount = 2;
        x->colormode_flags = TZL_GL_LUMINANCE_ALPHA;
        setMap(conv, {0, 1});
    } else if (mode == s.rgb) {
        info->planecount = 3;
        x->colormode_flags = TZL_GL_RGB;
        // A four-plane source is argb, so its alpha in plane 0 is skipped and planes 1, 2, 3
        // become red, green, blue. Any other source is taken to begin with red.
        if (sourcePlanes == 4)
            setMap(conv, {1, 2, 3});
        else
            setMap(conv, {0, 1, 2});
    } else if (mode == s.argb) {
        argb();
    } else if (mode == s.uyvy) {
        info->planecount = 4;
        x->colormode_flags = TZL_GL_UYVY;
        setMap(conv, {0, 1, 2, 3});
    }
}

// Whether a matrix of this information can become the texture's image: one to three
// dimensions.
bool acceptableSource(tzl_gl_texture *x, const t_tzl_matrix_info &info)
{
    if (info.dimcount >= 1 && info.dimcount <= 3) return true;
    object_error(asObject(x), "tzl.gl.texture: matrices of %ld dimensions can't become a texture",
                 static_cast<long>(info.dimcount));
    return false;
}

// Whether the decided image fits the context: no side beyond its largest texture.
bool fits(tzl_gl_texture *x, const t_tzl_matrix_info &info)
{
    // Zero means the limit is unknown and nothing is refused here. The sizes tested are the
    // decided ones, after raising to powers of two: with a limit of 4096 on a 2-D target, a width
    // of 3000 becomes 4096 and passes, while 4097 becomes 8192 and is refused.
    const long most = supportValid(x) ? x->support->texture_max_size : 0;
    for (long d = 0; d < std::min(info.dimcount, 3L); ++d) {
        if (most > 0 && info.dim[d] > most) {
            object_error(asObject(x), "tzl.gl.texture: matrix size %ld exceeds the largest texture size %ld",
                         static_cast<long>(info.dim[d]), most);
            return false;
        }
    }
    return true;
}

// What the format decision changes on the texture, to put back when its result is
// refused.
struct DecisionState {
    // These are the fields that decideType, decideShape and decidePlanes write on the texture. If
    // one of them comes to write another field, it has to be kept and restored here as well, or a
    // refused matrix would leave the texture half changed.
    long dim[3], gltarget, colormode_flags;
    symbol *type;
    explicit DecisionState(const tzl_gl_texture *x)
        : dim{x->dim[0], x->dim[1], x->dim[2]},
          gltarget(x->gltarget),
          colormode_flags(x->colormode_flags),
          type(x->type)
    {
    }
    void restore(tzl_gl_texture *x) const
    {
        std::copy(dim, dim + 3, x->dim);
        x->gltarget = gltarget;
        x->colormode_flags = colormode_flags;
        x->type = type;
    }
};

// The GL calls of an image (whole or part) through one helper each, uyvy cells going
// through the ycbcr texture format this GL has.
GLenum glFormat(const tzl_gl_texture *x)
{
    // The translation happens at the call, so x->glformat keeps its own value and other tests
    // against it go on working.
    return x->glformat == GL_YCBCR_422_APPLE ? GL_YCBCR_MESA : static_cast<GLenum>(x->glformat);
}

GLint glInternal(const tzl_gl_texture *x)
{
    // The test is on glformat, not on glinternal: GL wants the ycbcr format on both sides of the
    // call, so both helpers must switch on the same condition.
    return x->glformat == GL_YCBCR_422_APPLE ? GL_YCBCR_MESA : static_cast<GLint>(x->glinternal);
}

// A size GL can judge: one past the target's largest is handed on as that, which GL
// refuses as it would the size itself (some drivers fail on sizes near the end of GL's
// range instead of refusing them).
GLsizei imageSize(GLenum target, long v)
{
    GLint most = 0;
    glGetIntegerv(target == GL_TEXTURE_RECTANGLE_ARB ? GL_MAX_RECTANGLE_TEXTURE_SIZE_ARB
                  : target == GL_TEXTURE_3D          ? GL_MAX_3D_TEXTURE_SIZE
                                                     : GL_MAX_TEXTURE_SIZE,
                  &most);
    // With a limit of 16384, a size of 20000 is passed as 16385, which GL answers with an error,
    // and a size of 512 passes unchanged.
    return std::min(tzl_gl_size(v), most + 1);
}

// Updates part of level 0 of the texture bound to the target. GL reads data with the unpack state
// in force, so the caller keeps an Unpack alive around the call, and it is the caller who looks at
// glGetError. Offsets and sizes past the target's dimensions are ignored.
void texSubImage(tzl_gl_texture *x, const long *offset, const long *size, const void *data)
{
    const GLenum target = static_cast<GLenum>(x->gltarget), format = glFormat(x);
    const GLenum type = static_cast<GLenum>(x->gldatatype);
    const GLint o[3] = {static_cast<GLint>(offset[0]), static_cast<GLint>(offset[1]),
                        static_cast<GLint>(offset[2])};
    const GLsizei n[3] = {tzl_gl_size(size[0]), tzl_gl_size(size[1]), tzl_gl_size(size[2])};
    ++tzl_gl_texture_counters.subimage;
    switch (target) {
        case GL_TEXTURE_1D:
            glTexSubImage1D(target, 0, o[0], n[0], format, type, data);
            break;
        case GL_TEXTURE_2D:
        case GL_TEXTURE_RECTANGLE_ARB:
            glTexSubImage2D(target, 0, o[0], o[1], n[0], n[1], format, type, data);
            break;
        case GL_TEXTURE_3D:
            gl()->TexSubImage3D(target, 0, o[0], o[1], o[2], n[0], n[1], n[2], format, type, data);
            break;
        default:
            // No GL call was made for this target, so the count taken above is given back.
            --tzl_gl_texture_counters.subimage;
            break;
    }
}

// The unpack state an upload reads the matrix with, restored when it ends.
struct Unpack {
    explicit Unpack(const tzl_gl_texture *x)
    {
        // A row length of 0 makes GL take the width of the upload as the row length. Negative
        // values are raised to 0 because GL refuses them.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(std::max(x->row_length, 0L)));
        glPixelStorei(GL_UNPACK_ALIGNMENT, static_cast<GLint>(x->unpack_alignment));
    }
    ~Unpack()
    {
        // The values set are fixed, 1 and 0, not those found on entry. Once an inner Unpack has
        // ended, the state of an outer one is gone too, so no upload may follow between the two
        // ends.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    }
    // A copy would run the destructor a second time and reset the state while an upload still
    // depends on it.
    Unpack(const Unpack &) = delete;
    Unpack &operator=(const Unpack &) = delete;
};

// The row length in cells of a matrix as GL reads it.
long rowLengthOf(const t_tzl_matrix_info &info)
{
    // Rows may be padded, so this can exceed dim[0]: five cells of 4 bytes in rows of 32 bytes
    // give 8, and GL then skips the three unused cells. A zero cell stride gives 0, which GL reads
    // as "rows as wide as the image".
    return info.dimstride[0] ? info.dimstride[1] / info.dimstride[0] : 0;
}

// The expressions of the default images: the checker's squares of 8 at 0.5 and 1.5 (half
// and full level once stored), alternating both ways; white; black.
const char *const kChecker =
    "((((cell[0]%(dim[0]/4))>=(dim[0]/8))||((cell[1]%(dim[1]/4))>=(dim[1]/8)))&&"
    "(((cell[0]%(dim[0]/4))<(dim[0]/8))||((cell[1]%(dim[1]/4))<(dim[1]/8))))+0.5";

// Builds the pattern of the default image: 64 x 64 float cells of the planes filled by
// the engine's expression fill, plane 0 (alpha) at 1.
void *defaultPattern(symbol *image, long planes)
{
    t_tzl_matrix_info info;
    tzl_matrix_info_default(&info);
    // Float cells keep the fractions of the expressions; the copy into the cache converts them to
    // the cache's type.
    info.type = S().float32;
    info.planecount = planes;
    info.dimcount = 2;
    info.dim[0] = info.dim[1] = 64;
    void *pattern = newMatrix(info);
    if (!pattern) return nullptr;
    // In the checker a comparison gives 0 or 1 and 0.5 is added. With 64 cells a side the period
    // is 16 and the half period 8: cell (3, 3) fails the first bracket and gives 0.5, cell (10, 3)
    // passes both and gives 1.5, and cell (10, 10) fails the second and gives 0.5.
    const char *fill = image == S().checker ? kChecker : image == S().white ? "1." : "0.";
    // The fill of the whole matrix has to come first, because the second one overwrites plane 0.
    // Either one failing frees the half-made pattern, so the caller gets a finished matrix or
    // null.
    if (tzl_matrix_exprfill(pattern, -1, fill) || tzl_matrix_exprfill(pattern, 0, "1.")) {
        tzl_object_free(pattern);
        return nullptr;
    }
    return pattern;
}

// Reads the texture into the matrix wrapper's matrix with GL; its plane map into map.
long readWithGl(tzl_gl_texture *x, void *wrapped, long *map, bool adapt, long destPlanes)
{
    const tzl_gl_texture_syms &s = S();
    t_tzl_matrix_info info;
    tzl_matrix_info_default(&info);
    info.flags = 8;
    info.planecount = tzl_gl_texture_planecount_for_format(x->glformat);
    // The dimension count follows the texture's sizes, not its target: depth is 0 for a 2-D image,
    // and an image one row high reads back as 1-D.
    info.dimcount = x->depth > 1 ? 3 : x->height > 1 ? 2 : 1;
    info.dim[0] = x->width;
    info.dim[1] = x->height;
    info.dim[2] = x->depth;
    // The cells GL writes: its data type's, so that a long texture reads back longs.
    info.type = x->gldatatype == GL_INT || x->gldatatype == GL_UNSIGNED_INT ? s.long_
                : x->gldatatype == GL_FLOAT || x->gldatatype == GL_HALF_FLOAT
                    ? s.float32
                    : tzl_gl_texture_matrix_type_for_type(x->type);
    // Byte cells override whatever the texture's type name gave, since the matrix must have room
    // for exactly what GL is told to write.
    if (x->gldatatype == GL_UNSIGNED_BYTE || x->gldatatype == GL_UNSIGNED_INT_8_8_8_8) info.type = s.char_;
    auto copy = info;
    tzl_object_method(wrapped, s.setinfo, &copy);
    char *data = infoAndData(wrapped, &info);
    // The matrix is asked again for its shape after setinfo and compared with what was requested.
    // GL writes as much as the texture holds without knowing the matrix's size, so a matrix that
    // did not take the shape would be overrun.
    if (!data || !sameShape(info, copy)) return TZL_ERR_GENERIC;
    if (long status = tzl_gl_texture_bind(x, nullptr, 0, nullptr)) return status;
    // The matrix's rows may be padded, so GL is told its real row length; with the image's width
    // instead, rows after the first would land in the wrong place. Both pack values are reset
    // after the read, because they would alter later reads in this context.
    glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(rowLengthOf(info)));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Long cells read as signed integers whatever the upload's type, float cells as
    // floats (halves come back converted).
    GLenum type = static_cast<GLenum>(x->gldatatype);
    if (info.type == s.long_) type = GL_INT;
    if (info.type == s.float32) type = GL_FLOAT;
    glGetTexImage(static_cast<GLenum>(x->gltarget), 0, glFormat(x), type, data);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    tzl_gl_report_error("tzl.gl.texture: error reading texture");
    const long planes = info.planecount;
    const auto set = [map](long a, long b, long c, long d) {
        map[0] = a, map[1] = b, map[2] = c, map[3] = d;
    };
    // Packed cells are read with the type they were uploaded with and keep their plane order. A
    // four-plane image takes its map from its GL format. With fewer planes and a destination of
    // four that keeps its shape, the map 0, 0, 1, 2 puts red, green and blue of an rgb image into
    // planes 1, 2 and 3, behind alpha.
    if (x->gldatatype == GL_UNSIGNED_INT_8_8_8_8)
        set(0, 1, 2, 3);
    else if (planes == 4)
        argbPlanemapFor(static_cast<uint32_t>(glFormat(x)), map);
    else if (adapt || destPlanes < 4)
        set(0, 1, 2, 3);
    else
        set(0, 0, 1, 2);
    return tzl_gl_texture_unbind(x, nullptr, 0, nullptr);
}

}  // namespace

extern "C" {

// Running totals of the calls made by tzl_gl_texture_teximage and texSubImage, shared by the
// textures and starting at zero.
tzl_gl_texture_counter_record tzl_gl_texture_counters = {};

// An empty message is ignored in silence. A name that gives no matrix is reported on the object,
// yet the status stays TZL_ERR_NONE, so a caller can't tell that failure from the returned value.
long tzl_gl_texture_tzl_matrix(tzl_gl_texture *x, symbol *, long argc, atom *argv)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    if (argc < 1 || !argv) return TZL_ERR_NONE;
    void *m = matrixFromAtom(argv);
    if (!m) {
        object_error(asObject(x), "tzl.gl.texture: couldn't get matrix object!");
        return TZL_ERR_NONE;
    }
    return tzl_gl_texture_load_matrix(x, m);
}

long tzl_gl_texture_load_matrix(tzl_gl_texture *x, void *matrix)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    // A former capture target becomes a plain texture again.
    const bool captured = x->capturing > 0 || x->readback;
    // Cleared before the destroy call, so that the teardown already sees a texture that captures
    // nothing. The local flag above was taken first because it depends on the old value.
    x->capturing = 0;
    // A texture that was not a capture target keeps its GL image, which lets the next upload go
    // into it in place.
    if (captured) tzl_gl_texture_destroy(x);
    return tzl_gl_texture_domatrix(x, matrix);
}

// Copies a matrix into the cache in the shape the format decision picks. GL is not given the image
// here: the flags storage_dirty and upload_pending tell the later bind what to do. The checks on
// dimensions, format and size come before the cache is touched, so a refused matrix leaves the old
// image standing.
long tzl_gl_texture_domatrix(tzl_gl_texture *x, void *matrix)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    if (!matrix) {
        object_error(asObject(x), "tzl.gl.texture: couldn't get matrix object!");
        return TZL_ERR_GENERIC;
    }
    if (!x->support) x->support = tzl_gl_get_support();
    t_tzl_matrix_info source;
    char *sourceData = infoAndData(matrix, &source);
    if (!acceptableSource(x, source)) return TZL_ERR_GENERIC;
    t_tzl_matrix_info info = source;
    info.flags = 8;
    t_tzl_matrix_conv_info conv;
    tzl_matrix_conv_info_default(&conv);
    // Identity first: the format decision sets just the entries it needs, and the rest must still
    // name their own plane.
    for (long p = 0; p < TZL_MATRIX_MAX_PLANECOUNT; ++p) conv.planemap[p] = p;
    const DecisionState before(x);
    // A refused shape (a 3-D matrix without 3-D textures) or size: the old image stays.
    const long refused = tzl_gl_texture_matrix_format(x, matrix, &info, &conv);
    if (refused || !fits(x, info)) {
        before.restore(x);
        return refused ? refused : TZL_ERR_GENERIC;
    }
    if (!x->cache_matrix) {
        // This info hides the outer one on purpose of its scope: the outer holds the decided shape
        // and must survive. The cache starts with the default shape and is given the decided one
        // below.
        t_tzl_matrix_info info;
        tzl_matrix_info_default(&info);
        info.flags = 8;
        x->cache_matrix = newMatrix(info);
        if (!x->cache_matrix) {
            object_error(asObject(x), "tzl.gl.texture: couldn't create cached matrix!");
            return TZL_ERR_GENERIC;
        }
    }
    // Both matrices are locked before shape and data are looked at and stay so through the copy.
    // The locks are put back in reverse order, on the failing path as well.
    const long sourceLock = lockMatrix(matrix, 1), cacheLock = lockMatrix(x->cache_matrix, 1);
    t_tzl_matrix_info now;
    infoAndData(x->cache_matrix, &now);
    // The cache is reshaped only on a difference. A stream of equal frames therefore leaves
    // storage_dirty alone, while a change in size, type or planes sets it.
    if (!sameShape(now, info)) {
        auto copy = info;
        tzl_object_method(x->cache_matrix, S().setinfo, &copy);
        x->storage_dirty = 1;
    }
    long status = TZL_ERR_NONE;
    // Fetched again after the possible setinfo: the shape read back shows whether the matrix took
    // what was asked, and the data pointer shows whether it has cells.
    char *cacheData = infoAndData(x->cache_matrix, &now);
    if (!cacheData || !sameShape(now, info)) {
        object_error(asObject(x), "tzl.gl.texture: couldn't create cached matrix!");
        status = TZL_ERR_GENERIC;
    } else if (sourceData) {
        // The conversion, including the plane map, happens in this copy. A source without data
        // skips it and the cache keeps the cells it has.
        tzl_object_method(x->cache_matrix, S().frommatrix, matrix, &conv);
    }
    lockMatrix(x->cache_matrix, cacheLock);
    lockMatrix(matrix, sourceLock);
    x->upload_pending = 1;
    return status;
}

// Turns info from the source's description into the cache's and fills the plane map, writing the
// matching choices on the texture. It doesn't undo them when the shape is refused; a caller that
// needs the old state saves it first, as domatrix does with DecisionState.
long tzl_gl_texture_matrix_format(tzl_gl_texture *x, void *, t_tzl_matrix_info *info,
                                  t_tzl_matrix_conv_info *conv)
{
    if (!x || !info || !conv) return TZL_ERR_INVALID_PTR;
    verbose("* tzl_gl_texture_matrix_format");
    const long sourcePlanes = info->planecount;
    // The type must be settled before the planes, because decidePlanes picks the rgba order for
    // float32 and the argb order otherwise.
    decideType(x, info);
    const long status = decideShape(x, info);
    decidePlanes(x, sourcePlanes, info, conv);
    return status;
}

// Rebuilds the cache under the texture's present settings, with the old cache as the source.
// Without a cache there is nothing to do and the call succeeds.
long tzl_gl_texture_rematrix(tzl_gl_texture *x)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    if (!x->cache_matrix) return TZL_ERR_NONE;
    void *old = x->cache_matrix;
    // A float cache holds argb cells in rgba order: turned back to argb first, so that
    // the copy does not turn them a second time.
    void *source = old;
    t_tzl_matrix_info info;
    infoAndData(old, &info);
    // The same condition under which decidePlanes turns cells to rgba: float32, four planes, the
    // RGBA flag.
    if (info.type == S().float32 && info.planecount == 4 && x->colormode_flags == TZL_GL_RGBA) {
        source = newMatrix(info);
        if (!source) return TZL_ERR_OUT_OF_MEMORY;
        t_tzl_matrix_conv_info conv;
        tzl_matrix_conv_info_default(&conv);
        // The inverse of the map 1, 2, 3, 0: plane 0 takes alpha from plane 3 and the colours move
        // up by one, so (0.2, 0.4, 0.6, 1.0) becomes (1.0, 0.2, 0.4, 0.6) again.
        setMap(&conv, {3, 0, 1, 2});
        tzl_object_method(source, S().frommatrix, old, &conv);
    }
    // Detached so that domatrix makes a new cache. Otherwise it would reshape the very matrix it
    // is copying from.
    x->cache_matrix = nullptr;
    const long adapt = x->adapt;
    // With adapt on, the old cache's shape would overwrite x->dim and the type, and the settings
    // this rebuild is meant to apply would be lost. The user's value is put back right after.
    x->adapt = 0;
    const long status = tzl_gl_texture_domatrix(x, source);
    x->adapt = adapt;
    if (source != old) tzl_object_free(source);
    if (status && !x->cache_matrix) {
        x->cache_matrix = old;  // nothing to take its place: the image stays
        return status;
    }
    // Freed last, because the copy in domatrix may have read from it.
    tzl_object_free(old);
    return status;
}

long tzl_gl_texture_create_default_matrix(tzl_gl_texture *x)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    const tzl_gl_texture_syms &s = S();
    t_tzl_matrix_info info;
    tzl_matrix_info_default(&info);
    info.flags = 8;
    info.dimcount = 0;
    // Positive sizes are packed to the front: 320, 240, 0 gives a 2-D matrix of 320 x 240. If none
    // is positive, the line after makes it a single cell.
    for (long d = 0; d < 3; ++d)
        if (x->dim[d] > 0) info.dim[info.dimcount++] = x->dim[d];
    if (!info.dimcount) info.dim[info.dimcount++] = 1;
    info.type = tzl_gl_texture_matrix_type_for_type(x->type);
    struct Mode {
        symbol *name;
        long planes, flag;
    };
    const Mode modes[] = {{s.alpha, 1, TZL_GL_ALPHA},
                          {s.depth, 1, TZL_GL_DEPTH},
                          {s.intensity, 1, TZL_GL_INTENSITY},
                          {s.luminance, 1, TZL_GL_LUMINANCE},
                          {s.lumalpha, 2, TZL_GL_LUMINANCE_ALPHA},
                          {s.rgb, 3, TZL_GL_RGB},
                          {s.uyvy, 4, TZL_GL_UYVY}};
    // Four planes in RGBA mode are the starting point, which stays for argb, for auto and for any
    // other mode missing from the table.
    info.planecount = 4;
    x->colormode_flags = TZL_GL_RGBA;
    for (const Mode &m : modes)
        if (x->colormode == m.name) {
            info.planecount = m.planes;
            x->colormode_flags = m.flag;
        }
    bool made = false;
    if (x->cache_matrix) {
        t_tzl_matrix_info now;
        infoAndData(x->cache_matrix, &now);
        if (!sameShape(now, info)) {
            auto copy = info;
            tzl_object_method(x->cache_matrix, s.setinfo, &copy);
        }
        // The shape is read back after setinfo, so a matrix that refused the new shape, or has no
        // data, counts as not made.
        made = infoAndData(x->cache_matrix, &now) && sameShape(now, info);
    } else {
        x->cache_matrix = newMatrix(info);
        made = x->cache_matrix && infoAndData(x->cache_matrix, &info);
    }
    if (!made) {
        object_error(asObject(x), "tzl.gl.texture: unable to create cache: out of memory!");
        return TZL_ERR_GENERIC;
    }
    x->upload_pending = 1;
    // Height falls back to 1 but depth to 0, and code that needs a depth to count with raises it
    // to 1 itself.
    x->width = info.dim[0];
    x->height = info.dimcount > 1 ? info.dim[1] : 1;
    x->depth = info.dimcount > 2 ? info.dim[2] : 0;
    void *pattern = defaultPattern(x->defaultimage, info.planecount);
    if (!pattern) return TZL_ERR_GENERIC;
    t_tzl_matrix_conv_info conv;
    tzl_matrix_conv_info_default(&conv);
    for (long p = 0; p < TZL_MATRIX_MAX_PLANECOUNT; ++p) conv.planemap[p] = p;
    // The copy brings the 64 x 64 float pattern to the cache's type; the pattern is temporary and
    // freed at once.
    tzl_object_method(x->cache_matrix, s.frommatrix, pattern, &conv);
    tzl_object_free(pattern);
    return TZL_ERR_NONE;
}

// Clearing means going back to the default image, not to an empty texture: the cache is refilled
// and waits for upload.
long tzl_gl_texture_clear(tzl_gl_texture *x)
{
    return tzl_gl_texture_create_default_matrix(x);
}

// Specifies level 0 anew, which gives the bound texture fresh storage. Null data is allowed by GL
// and reserves the storage without filling it. Like texSubImage it depends on the caller's unpack
// state, and it leaves the GL error for the caller to collect.
void tzl_gl_texture_teximage(tzl_gl_texture *x, const void *data)
{
    const GLenum target = static_cast<GLenum>(x->gltarget);
    const GLsizei w = imageSize(target, x->width), h = imageSize(target, x->height);
    const GLenum format = glFormat(x), type = static_cast<GLenum>(x->gldatatype);
    ++tzl_gl_texture_counters.image;
    switch (target) {
        case GL_TEXTURE_1D:
            glTexImage1D(target, 0, glInternal(x), w, 0, format, type, data);
            break;
        case GL_TEXTURE_2D:
        case GL_TEXTURE_RECTANGLE_ARB:
            glTexImage2D(target, 0, glInternal(x), w, h, 0, format, type, data);
            break;
        case GL_TEXTURE_3D:
            gl()->TexImage3D(target, 0, glInternal(x), w, h, imageSize(target, x->depth), 0, format, type,
                             data);
            break;
        default:
            --tzl_gl_texture_counters.image;
            break;
    }
}

// Asks GL for the width of level 0 of whatever texture is bound to the target, so this texture
// must be bound in the current context first. A cube map is asked through one of its faces,
// because GL keeps images per face.
long tzl_gl_texture_has_image(tzl_gl_texture *x)
{
    if (!x || x->texture_id < 0 || x->gltarget <= 0) return 0;
    const GLenum target = x->gltarget == GL_TEXTURE_CUBE_MAP ? static_cast<GLenum>(x->cubemap_face)
                                                             : static_cast<GLenum>(x->gltarget);
    // A failed query leaves the variable alone, so starting from 0 makes it read as "no image".
    GLint width = 0;
    glGetTexLevelParameteriv(target, 0, GL_TEXTURE_WIDTH, &width);
    return width > 0;
}

// An image GL refuses is reported but does not change the status, which is TZL_ERR_NONE for any
// non-null texture.
long tzl_gl_texture_do_submission(tzl_gl_texture *x, const void *data)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    tzl_gl_texture_teximage(x, data);
    tzl_gl_report_error("tzl.gl.texture: setting teximage during submission.");
    return TZL_ERR_NONE;
}

// Sends data to the bound texture: a pending sub-image if subimage_ready is set, otherwise the
// whole image. It tries an update in place first and specifies the image whole if GL refuses. Null
// data returns early and leaves upload_pending set.
long tzl_gl_texture_submit_data(tzl_gl_texture *x, const void *data)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    if (!data) return TZL_ERR_NONE;
    // Version 1.3 fails this test; 1.4 passes by its minor number and 2.0 by its major. An unknown
    // support record counts as an old GL.
    const bool current =
        supportValid(x) && !(x->support->version_major <= 1 && x->support->version_minor < 4);
    if (!current) {
        if (x->subimage_ready) {
            x->subimage_ready = 0;  // GL before 1.4 updates no part of an image
        } else {
            Unpack unpack(x);
            tzl_gl_texture_do_submission(x, data);
        }
        x->upload_pending = 0;
        return TZL_ERR_NONE;
    }
    // Axes the image doesn't have keep offset 0 and size 1, so the 3-D call always gets usable
    // values.
    long offset[3] = {0, 0, 0}, size[3] = {1, 1, 1};
    const long texDims[3] = {x->width, x->height, std::max(x->depth, 1L)};
    const void *whole = data;
    if (x->subimage_ready) {
        t_tzl_matrix_info info;
        infoAndData(x->subimage_matrix, &info);
        for (long d = 0; d < 3; ++d) {
            if (d >= info.dimcount) continue;
            if (x->usedstdim) {
                // The start is brought inside the texture. Region ends are inclusive, hence the +
                // 1 below: start 10 and end 19 make 10 cells, and on a texture 16 wide the size is
                // cut to 16 - 10 = 6.
                offset[d] = std::clamp(x->dstdimstart[d], 0L, std::max(texDims[d] - 1, 0L));
                const long extent = x->dstdimend[d] - x->dstdimstart[d] + 1;
                size[d] = extent > 1 ? std::min(extent, texDims[d] - offset[d]) : 1;
            } else {
                size[d] = info.dim[d];
            }
            // Never more than the sub-image matrix holds, or GL would read past the end of its
            // data.
            size[d] = std::min(size[d], info.dim[d]);
        }
        std::copy(offset, offset + 3, x->offset);
        char *cache = nullptr;
        if (x->cache_matrix) tzl_object_method(x->cache_matrix, S().getdata, &cache);
        // The data passed in is just the patch, so a full specification has to come from the
        // cache. It is null without a cache, and the image is then reserved but not filled.
        whole = cache;
    } else {
        for (long d = 0; d < 3; ++d) {
            offset[d] = x->offset[d];
            // An offset past the edge would give a negative size, which GL refuses, so it ends at
            // 0.
            size[d] = std::max(texDims[d] - offset[d], 0L);
        }
    }
    const bool sub = x->subimage_ready != 0;
    const long rowLength = x->row_length;
    if (sub) {
        t_tzl_matrix_info info;
        infoAndData(x->subimage_matrix, &info);
        x->row_length = rowLengthOf(info);
    }
    {
        Unpack unpack(x);
        // Errors left by earlier calls are drained, so that the check after the update speaks of
        // the update alone.
        while (glGetError() != GL_NO_ERROR) {
        }
        texSubImage(x, offset, size, data);
        x->subimage_ready = 0;
        // GL also refuses an update where the texture has no image yet, so a first upload can end
        // up here and get its storage this way.
        if (glGetError() != GL_NO_ERROR) {
            // The image did not take the update: specify it whole from the cache.
            x->row_length = rowLength;
            if (sub && x->cache_matrix) {
                t_tzl_matrix_info info;
                infoAndData(x->cache_matrix, &info);
                x->row_length = rowLengthOf(info);
            }
            // A second Unpack is needed because x->row_length may have changed since the first one
            // read it: the patch's row length does not fit the cache.
            Unpack again(x);
            tzl_gl_texture_do_submission(x, whole);
        }
    }
    // Set back to the value from before the call, since the patch's row length was meant for this
    // upload alone.
    x->row_length = rowLength;
    x->upload_pending = 0;
    return TZL_ERR_NONE;
}

// Copies a region of the named matrix into the sub-image matrix and marks it for the next upload;
// GL is not called with it here. There is one such matrix, so a second message before the upload
// replaces the first patch.
long tzl_gl_texture_subtex_matrix(tzl_gl_texture *x, symbol *, long argc, atom *argv)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    if (argc < 1 || !argv || atom_gettype(argv) != atomtype_sym) return TZL_ERR_NONE;
    void *m = matrixFromAtom(argv);
    if (!m) {
        object_error(asObject(x), "tzl.gl.texture: couldn't get matrix object!");
        return TZL_ERR_GENERIC;
    }
    // A patch needs a whole image to land in, and submit_data falls back on the cache, so a
    // texture without one gets the default image first. That also sets the width and height used
    // below.
    if (!x->cache_matrix) tzl_gl_texture_create_default_matrix(x);
    if (!x->cache_matrix) {
        object_error(asObject(x), "tzl.gl.texture: couldn't create cached matrix!");
        return TZL_ERR_GENERIC;
    }
    x->support = tzl_gl_get_support();
    if (!x->support) return TZL_ERR_GENERIC;
    const long n = x->gltarget == GL_TEXTURE_1D ? 1 : x->gltarget == GL_TEXTURE_3D ? 3 : 2;
    const long texDims[3] = {x->width, x->height, std::max(x->depth, 1L)};
    t_tzl_matrix_conv_info conv;
    tzl_matrix_conv_info_default(&conv);
    for (long p = 0; p < TZL_MATRIX_MAX_PLANECOUNT; ++p) conv.planemap[p] = p;
    // The engine's regions end one past their last cell.
    conv.flags = TZL_COPY_DSTDIM | (x->usesrcdim ? TZL_COPY_SRCDIM : 0);
    for (long d = 0; d < 3; ++d) {
        // The texture's regions include their last cell and the engine's do not: source cells 10
        // to 19 become 10 to 20.
        conv.srcdimstart[d] = x->srcdimstart[d];
        conv.srcdimend[d] = x->srcdimend[d] + 1;
        // The patch fills its own matrix from cell 0. Its place in the texture is applied later,
        // from dstdimstart, in submit_data.
        conv.dstdimstart[d] = 0;
        conv.dstdimend[d] =
            d < n ? (x->usedstdim ? x->dstdimend[d] - x->dstdimstart[d] : texDims[d] - 1) + 1 : 1;
    }
    const long lock = lockMatrix(m, 1);
    t_tzl_matrix_info source;
    infoAndData(m, &source);
    if (!acceptableSource(x, source)) {
        lockMatrix(m, lock);
        return TZL_ERR_GENERIC;
    }
    t_tzl_matrix_info info = source;
    // Under adapt the format decision writes the source's target and sizes on the texture, so
    // target, sizes and the adapt flag are kept here and put back before the status is looked at.
    const long target = x->gltarget, adapt = x->adapt;
    long dims[3];
    std::copy(x->dim, x->dim + 3, dims);
    // The decision shapes type and planes only: the texture keeps its target and size.
    x->adapt = 1;
    const long status = tzl_gl_texture_matrix_format(x, m, &info, &conv);
    x->adapt = adapt;
    x->gltarget = target;
    std::copy(dims, dims + 3, x->dim);
    if (status) {
        lockMatrix(m, lock);
        return status;
    }
    t_tzl_matrix_info sub;
    infoAndData(x->subimage_matrix, &sub);
    // Reshaped only when the patch's dimensions, type, planes or sizes differ, so repeated patches
    // of one size reuse the same memory.
    bool reshape = sub.dimcount != n || sub.type != info.type || sub.planecount != info.planecount;
    for (long d = 0; d < std::min(source.dimcount, 3L); ++d)
        if (sub.dim[d] != conv.dstdimend[d] - conv.dstdimstart[d]) reshape = true;
    if (reshape) {
        t_tzl_matrix_info shape;
        tzl_matrix_info_default(&shape);
        shape.flags = 8;
        shape.type = info.type;
        shape.planecount = info.planecount;
        shape.dimcount = n;
        for (long d = 0; d < n; ++d) shape.dim[d] = std::max(conv.dstdimend[d] - conv.dstdimstart[d], 1L);
        tzl_object_method(x->subimage_matrix, S().setinfo, &shape);
        x->unpack_alignment = 1;
        x->row_length = shape.dim[0];
    }
    // This copy crops to the regions and converts type and planes, all before the lock on the
    // source is given back.
    tzl_object_method(x->subimage_matrix, S().frommatrix, m, &conv);
    lockMatrix(m, lock);
    x->subimage_ready = 1;
    x->upload_pending = 1;
    return TZL_ERR_NONE;
}

// Tries the cheapest way first: a capture read straight into the destination, then a capture read
// into the wrapper, then a read of the texture through GL. The last two finish with a copy that
// converts from the wrapper to the destination and applies the plane map.
long tzl_gl_texture_tomatrix(tzl_gl_texture *x, symbol *, long argc, atom *argv)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    if (argc < 1 || !argv) {
        object_error(asObject(x), "tzl.gl.texture: couldn't get matrix object!");
        return TZL_ERR_GENERIC;
    }
    tzl_gl_context *before = tzl_gl_get_context();
    // Exactly three arguments mean the caller has already made the right context current, so it is
    // neither changed nor restored.
    const bool ownContext = argc != 3;
    // Failing to set the object's own context is fatal only when none was current before;
    // otherwise the read goes on in that one.
    if (ownContext && tzl_ob3d_set_context(x) != 0 && !before) return TZL_ERR_GENERIC;
    struct Restore {
        tzl_gl_context *before;
        bool own;
        // Runs on each return below, so the early exits put the caller's context back too.
        ~Restore()
        {
            if (own && before && tzl_gl_get_context() != before) tzl_gl_set_context(before);
        }
    } restore{before, ownContext};
    if (!x->support) x->support = tzl_gl_get_support();
    if (!x->support || !tzl_gl_get_context()) return TZL_ERR_GENERIC;
    // A nonzero second argument lets the destination take the texture's shape. The straight reads
    // are then skipped, because they write into the destination's present shape.
    const bool adapt = argc > 1 && atom_getlong(argv + 1) != 0;
    // A capture whose image is made needs nothing bound to be read straight.
    if (!adapt && x->texture_id >= 0 && !x->storage_dirty && !x->destroy_pending && readStraight(x, argv))
        return TZL_ERR_NONE;
    // Bound and released once so that a texture not made yet, or with an upload waiting, is
    // brought up to date before its id and target are tested.
    if (long status = tzl_gl_texture_bind(x, nullptr, 0, nullptr)) return status;
    tzl_gl_texture_unbind(x, nullptr, 0, nullptr);
    if (x->texture_id < 0 || x->gltarget < 0) return TZL_ERR_GENERIC;
    void *dest = matrixFromAtom(argv);
    if (!dest) {
        object_error(asObject(x), "tzl.gl.texture: couldn't get matrix object!");
        return TZL_ERR_GENERIC;
    }
    // The wrapper is made once and kept on the texture for later calls. Its first shape doesn't
    // matter, as the read gives it the shape it needs.
    if (!x->matrix_wrapper) {
        t_tzl_matrix_info info;
        tzl_matrix_info_default(&info);
        info.flags = 8;
        x->matrix_wrapper = newMatrix(info);
    }
    void *wrapped = x->matrix_wrapper;
    if (!wrapped) return TZL_ERR_GENERIC;
    t_tzl_matrix_info destInfo;
    infoAndData(dest, &destInfo);
    long map[4] = {0, 1, 2, 3};
    // A captured image is read where it was drawn, top row first: straight into a
    // destination of its shape when it can be.
    const bool captured = x->capturing > 0 && tzl_gl_readback_method(x->readback) > 0;
    // Tried again because the bind above may have made the capture's image, which the first
    // attempt required to exist already.
    if (!adapt && readStraight(x, argv)) return TZL_ERR_NONE;
    bool readBack = false;
    if (captured) {
        readBack = tzl_gl_readback_readpixels(x->readback, x, wrapped, map) == 0;
        tzl_gl_report_error("readback error");
    }
    // Also reached when the capture's own read failed, so the texture itself is the last resort.
    if (!readBack) {
        if (long status = readWithGl(x, wrapped, map, adapt, destInfo.planecount)) return status;
        t_tzl_matrix_info read;
        char *data = infoAndData(wrapped, &read);
        // glGetTexImage returns rows in the texture's order, while a capture is handed out with
        // its top row first, so the rows are turned over here. The capture's own read needs no
        // such step.
        if (x->capturing > 0 && data) flipRows(data, read);
    }
    t_tzl_matrix_info info;
    infoAndData(wrapped, &info);
    if (adapt) {
        auto copy = info;
        // The destination takes the shape of what was read but keeps its own flags.
        copy.flags = destInfo.flags;
        tzl_object_method(dest, S().setinfo, &copy);
    }
    t_tzl_matrix_conv_info conv;
    tzl_matrix_conv_info_default(&conv);
    for (long p = 0; p < 4; ++p) conv.planemap[p] = map[p];
    const long lock = lockMatrix(dest, 1);
    tzl_object_method(dest, S().frommatrix, wrapped, &conv);
    lockMatrix(dest, lock);
    return TZL_ERR_NONE;
}

}  // extern "C"
