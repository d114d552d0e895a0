// The pixel buffer class "tzl_gl_pbo": one GL buffer bound as the pack buffer (GL
// reads pixels into it) or the unpack buffer (GL reads pixels from it), and the copies
// between it and matrices. Attribute changes only mark the buffer; the next bind
// deletes and re-creates it in the current context.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>

#if defined(__x86_64__)
#include <tmmintrin.h>
#endif

#include "ruv/atom.h"
#include "ruv/post.h"
#include "tzl_glattrs.h"
#include "tzl_gltexcommon.h"
#include "tzl_ob3d.h"

namespace {

// Keeps one GL pixel buffer in step with its attributes and moves pixels through it. The setters
// touch only fields and the two pending flags, so they need no GL context; tzl_gl_pbo_bind acts on
// those flags, and the transfers all go through it before they touch pixels. A transfer that
// succeeds ends by unbinding, since a buffer left bound turns the pointers of later pixel calls
// into offsets. The field name is -1 while there is no buffer, and size is what was last
// allocated, which may differ from what the attributes now ask for.
t_tzl_class *g_pbo_class = nullptr;

object *asObject(tzl_gl_pbo *x)
{
    return reinterpret_cast<object *>(x);
}

struct Choice {
    const char *name;
    uint32_t value;
};

// Symbols are interned, so comparing pointers compares names. An unknown name is not an error: it
// answers otherwise, so an unheard-of usage becomes GL_STREAM_DRAW.
uint32_t choose(const Choice *begin, const Choice *end, symbol *s, uint32_t otherwise)
{
    for (const Choice *c = begin; c != end; ++c)
        if (s == gensym(c->name)) return c->value;
    return otherwise;
}

uint32_t glTypeOf(symbol *type)
{
    static const Choice types[] = {
        {"char", GL_UNSIGNED_BYTE}, {"long", GL_UNSIGNED_INT}, {"float32", GL_FLOAT}};
    return choose(std::begin(types), std::end(types), type, GL_UNSIGNED_BYTE);
}

uint32_t glTargetOf(symbol *target)
{
    // Any symbol other than "pixel_pack_buffer" selects the unpack buffer.
    return target == gensym("pixel_pack_buffer") ? GL_PIXEL_PACK_BUFFER : GL_PIXEL_UNPACK_BUFFER;
}

uint32_t glUsageOf(symbol *usage)
{
    static const Choice usages[] = {
        {"stream_draw", GL_STREAM_DRAW},   {"stream_read", GL_STREAM_READ},
        {"stream_copy", GL_STREAM_COPY},   {"static_draw", GL_STATIC_DRAW},
        {"static_read", GL_STATIC_READ},   {"static_copy", GL_STATIC_COPY},
        {"dynamic_draw", GL_DYNAMIC_DRAW}, {"dynamic_read", GL_DYNAMIC_READ},
        {"dynamic_copy", GL_DYNAMIC_COPY},
    };
    return choose(std::begin(usages), std::end(usages), usage, GL_STREAM_DRAW);
}

// Must agree with glTypeOf: sizeOf allocates by this number and to_matrix steps through the mapped
// bytes by it.
long bytesPerElement(uint32_t gltype)
{
    return gltype == GL_UNSIGNED_INT || gltype == GL_FLOAT ? 4 : 1;
}

// The element type of a matrix type as the buffer counts it ("char" for any other).
symbol *elementType(symbol *type)
{
    return type == gensym("long") || type == gensym("float32") ? type : gensym("char");
}

// The bytes the attributes ask for, with negative dimensions or planes counted as 0. A 320 x 240
// buffer of four char planes takes 320 * 240 * 1 * 4 = 307200 bytes.
long sizeOf(const tzl_gl_pbo *x)
{
    return std::max(x->dim[0], 0L) * std::max(x->dim[1], 0L) * bytesPerElement(glTypeOf(x->type)) *
           std::max(x->planecount, 0L);
}

// Three and four planes travel blue first, which is why to_matrix has to reverse the bytes of
// four-plane char pixels. 0 means there is no format for that many planes, and the callers then
// skip the read.
GLenum formatFor(long planes)
{
    switch (planes) {
        case 1:
            return GL_LUMINANCE;
        case 2:
            return GL_LUMINANCE_ALPHA;
        case 3:
            return GL_BGR;
        case 4:
            return GL_BGRA;
        default:
            return 0;
    }
}

// Both flags are needed: the first makes the next bind delete the old buffer, the second makes it
// allocate a new one even when the size comes out the same.
void mark(tzl_gl_pbo *x)
{
    x->destroy_pending = 1;
    x->create_pending = 1;
}

// Setters: a change marks the buffer for deletion and re-creation.
ruv_err setPlanecount(tzl_gl_pbo *x, void *, long argc, atom *argv)
{
    if (argc < 1 || !argv) return 0;
    const long v = atom_getlong(argv);
    if (v != x->planecount) mark(x);
    x->planecount = v;
    return 0;
}

// One setter for both two-element attributes, with the member chosen at compile time. With a
// single argument only the first element changes; anything past the second is ignored.
template <long (tzl_gl_pbo::*F)[2]>
ruv_err setPair(tzl_gl_pbo *x, void *, long argc, atom *argv)
{
    if (argc < 1 || !argv) return 0;
    for (long i = 0; i < std::min(argc, 2L); ++i) {
        const long v = atom_getlong(argv + i);
        if (v != (x->*F)[i]) mark(x);
        (x->*F)[i] = v;
    }
    return 0;
}

// Serves type, target and usage. The setter does not know which of the three it was made for, so
// it derives all three GL constants again; a value put directly into gltarget is therefore lost
// here.
template <symbol *tzl_gl_pbo::*F>
ruv_err setSymbol(tzl_gl_pbo *x, void *, long argc, atom *argv)
{
    if (argc < 1 || !argv) return 0;
    symbol *s = atom_getsym(argv);
    if (s != x->*F) mark(x);
    x->*F = s;
    x->gltype = glTypeOf(x->type);
    x->gltarget = glTargetOf(x->target);
    x->glusage = glUsageOf(x->usage);
    return 0;
}

void *pboNew(symbol *)
{
    return tzl_gl_pbo_new();
}

void *bindMethod(tzl_gl_pbo *x, symbol *, long, atom *)
{
    tzl_gl_pbo_bind(x);
    return nullptr;
}

void *unbindMethod(tzl_gl_pbo *x, symbol *, long, atom *)
{
    tzl_gl_pbo_unbind(x);
    return nullptr;
}

// Answers messages the class must accept but that call for no work on a buffer.
void *nothing(tzl_gl_pbo *)
{
    return nullptr;
}

template <typename F>
method asMethod(F fn)
{
    return reinterpret_cast<method>(fn);
}

// Adapts a C function returning a long to the pointer-returning shape of a method, carrying the
// status in the pointer.
template <auto Fn, typename... A>
void *wrap(tzl_gl_pbo *x, A... a)
{
    return reinterpret_cast<void *>(Fn(x, a...));
}

// Each 4-byte pixel with its bytes in reverse order (BGRA to argb): sixteen bytes at a
// time where the processor can shuffle bytes, else a word at a time.
void reverseWords(const unsigned char *src, unsigned char *dst, long pixels)
{
    for (long i = 0; i < pixels; ++i) {
        uint32_t v;
        // Copied through memcpy because neither pointer need be aligned to four bytes.
        std::memcpy(&v, src + i * 4, 4);
        v = __builtin_bswap32(v);
        std::memcpy(dst + i * 4, &v, 4);
    }
}

#if defined(__x86_64__)
// May run only on a processor with SSSE3; reverseBytes4 checks that before calling.
__attribute__((target("ssse3"))) void reverseShuffled(const unsigned char *src, unsigned char *dst,
                                                      long pixels)
{
    const __m128i order = _mm_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
    long i = 0;
    // Takes whole groups of four pixels and leaves the rest to reverseWords. Of 10 pixels, two
    // rounds do 8 and the last 2 go word by word, so nothing is read or written past the end of
    // the row.
    for (; i + 4 <= pixels; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i * 4));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i * 4), _mm_shuffle_epi8(v, order));
    }
    reverseWords(src + i * 4, dst + i * 4, pixels - i);
}
#endif

void reverseBytes4(const unsigned char *src, unsigned char *dst, long pixels)
{
#if defined(__x86_64__)
    // Asked once per process, at the first call.
    static const bool shuffles = __builtin_cpu_supports("ssse3");
    if (shuffles && pixels >= 4) return reverseShuffled(src, dst, pixels);
#endif
    reverseWords(src, dst, pixels);
}

// The pixels of the rectangle read into the bound buffer (offset 0).
void readInto(tzl_gl_pbo *x)
{
    const GLenum format = formatFor(x->planecount);
    if (!format) return;
    // Rows must be packed without gaps to fit sizeOf. With GL's default alignment of 4, a row of 5
    // three-plane char pixels would take 16 bytes instead of 15.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // The null pointer is an offset into the bound pack buffer, so a buffer has to be bound there
    // before this call.
    glReadPixels(static_cast<GLint>(x->offset[0]), static_cast<GLint>(x->offset[1]), tzl_gl_size(x->dim[0]),
                 tzl_gl_size(x->dim[1]), format, x->gltype, nullptr);
}

}  // namespace

extern "C" {

long tzl_gl_pbo_init(void)
{
    // Later calls do nothing, so the class is registered once.
    if (g_pbo_class) return TZL_ERR_NONE;
    t_tzl_class *c = tzl_class_new("tzl_gl_pbo", asMethod(pboNew), asMethod(tzl_gl_pbo_free),
                                   (long)sizeof(tzl_gl_pbo), (long)TZL_NEW_OPTIONAL_SYMBOL, 0L);
    if (!c) return TZL_ERR_GENERIC;
    tzl_ob3d_setup(c, (long)offsetof(tzl_gl_pbo, ob3d), 0x478FL);
    const tzl_gl_method_entry low[] = {{asMethod(bindMethod), "bind"}, {asMethod(unbindMethod), "unbind"}};
    tzl_gl_add_methods(c, low, TZL_METHOD_DEFER_LOW);
    // A closing destination deletes the buffer while its context still matters; as name is then
    // -1, the next bind makes a fresh one.
    const tzl_gl_method_entry calls[] = {
        {asMethod(wrap<tzl_gl_pbo_from_matrix, t_tzl_matrix_info *, char *>), "from_matrix"},
        {asMethod(wrap<tzl_gl_pbo_to_matrix, t_tzl_matrix_info *, char *>), "to_matrix"},
        {asMethod(wrap<tzl_gl_pbo_fromtexture, void *, long>), "fromtexture"},
        {asMethod(wrap<tzl_gl_pbo_readpixels>), "readpixels"},
        {asMethod(wrap<tzl_gl_pbo_getteximage, long>), "getteximage"},
        {asMethod(wrap<tzl_gl_pbo_destroy>), "destroy"},
        {asMethod(wrap<tzl_gl_pbo_destroy>), "dest_closing"},
        {asMethod(nothing), "dest_changed"},
        {asMethod(nothing), "ob3d_draw"},
    };
    tzl_gl_add_methods(c, calls, TZL_METHOD_PRIVATE);
    const long user = TZL_ATTR_DEFER_GET | TZL_ATTR_DEFER_SET;
    using T = tzl_gl_pbo;
    const tzl_gl_attr_entry attrs[] = {
        {"planecount", "long", user, nullptr, asMethod(setPlanecount), offsetof(T, planecount)},
        {"type", "symbol", user, nullptr, asMethod(setSymbol<&T::type>), offsetof(T, type)},
        {"offset", "long", user, nullptr, asMethod(setPair<&T::offset>), offsetof(T, offset), 2},
        {"dim", "long", user, nullptr, asMethod(setPair<&T::dim>), offsetof(T, dim), 2},
        {"target", "symbol", user, nullptr, asMethod(setSymbol<&T::target>), offsetof(T, target)},
        {"usage", "symbol", user, nullptr, asMethod(setSymbol<&T::usage>), offsetof(T, usage)},
    };
    for (const tzl_gl_attr_entry &e : attrs) tzl_gl_add_offset_attr(c, e);
    tzl_class_register(c);
    g_pbo_class = c;
    return TZL_ERR_NONE;
}

tzl_gl_pbo *tzl_gl_pbo_new(void)
{
    if (!g_pbo_class) return nullptr;
    auto *x = static_cast<tzl_gl_pbo *>(tzl_object_alloc(g_pbo_class));
    if (!x) return nullptr;
    // No GL call is made here: -1 makes the first bind create the buffer, in whatever context is
    // current then.
    x->name = -1;
    x->planecount = 4;
    x->dim[0] = x->dim[1] = 1;
    x->type = gensym("char");
    x->target = gensym("pixel_pack_buffer");
    x->usage = gensym("stream_draw");
    // The setters have not run yet, so the GL constants are set by hand to match the three symbols
    // above.
    x->gltype = GL_UNSIGNED_BYTE;
    x->gltarget = GL_PIXEL_PACK_BUFFER;
    x->glusage = GL_STREAM_DRAW;
    return x;
}

void tzl_gl_pbo_free(tzl_gl_pbo *x)
{
    tzl_gl_pbo_destroy(x);
}

// Needs the buffer's own context to be current when there is a buffer to delete. It leaves
// create_pending alone, so a bind that deletes still goes on to create, and a second call finds
// name at -1 and only resets fields.
long tzl_gl_pbo_destroy(tzl_gl_pbo *x)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    if (x->name > 0) {
        tzl_gl_pbo_unbind(x);
        GLuint name = static_cast<GLuint>(x->name);
        gl()->DeleteBuffersARB(1, &name);
    }
    x->name = -1;
    x->mapped = nullptr;
    x->size = 0;
    x->destroy_pending = 0;
    return TZL_ERR_NONE;
}

long tzl_gl_pbo_create(tzl_gl_pbo *x)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    x->gltype = glTypeOf(x->type);
    // Worked out before the destroy below, which sets x->size to 0; the field is stored again
    // after it.
    const long size = sizeOf(x);
    if (size != x->size) tzl_gl_pbo_destroy(x);
    x->size = size;
    // With an unchanged size the old name is kept and only its storage is specified anew.
    if (x->name < 0) {
        GLuint name = 0;
        gl()->GenBuffersARB(1, &name);
        x->name = name;
    }
    x->create_pending = 0;
    // Bound directly, because tzl_gl_pbo_bind is what calls this method.
    gl()->BindBufferARB(x->gltarget, static_cast<GLuint>(x->name));
    // The null data pointer allocates without filling, so the contents are undefined until a
    // transfer writes them.
    gl()->BufferDataARB(x->gltarget, static_cast<GLsizeiptr>(size), nullptr, x->glusage);
    tzl_gl_report_error("tzl.gl: error allocating pixel buffer object!");
    return tzl_gl_pbo_unbind(x);
}

long tzl_gl_pbo_bind(tzl_gl_pbo *x)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    // Deletion goes first: it resets name and size, and the create that follows then starts from
    // nothing.
    if (x->destroy_pending) tzl_gl_pbo_destroy(x);
    if (x->create_pending || x->name < 0) tzl_gl_pbo_create(x);
    if (x->name < 0) return TZL_ERR_NONE;
    gl()->BindBufferARB(x->gltarget, static_cast<GLuint>(x->name));
    tzl_gl_report_error("tzl.gl: error binding pixel buffer object!");
    return TZL_ERR_NONE;
}

long tzl_gl_pbo_unbind(tzl_gl_pbo *x)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    gl()->BindBufferARB(x->gltarget, 0);
    tzl_gl_report_error("tzl.gl: error unbinding pixel buffer object!");
    return TZL_ERR_NONE;
}

// Fills the buffer from a matrix, taking on the matrix's shape when the byte count differs. Rows
// keep the matrix's order and cells their byte order; turning over is done in to_matrix.
long tzl_gl_pbo_from_matrix(tzl_gl_pbo *x, t_tzl_matrix_info *info, char *data)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    if (!info || !data) return TZL_ERR_GENERIC;
    // A one-dimensional matrix counts as a single row.
    const long rows = info->dimcount > 1 ? info->dim[1] : 1;
    const long rowBytes = info->dim[0] * info->dimstride[0];
    if (rowBytes * rows != x->size) {
        x->planecount = info->planecount;
        x->type = elementType(info->type);
        x->dim[0] = info->dim[0];
        x->dim[1] = rows;
        x->offset[0] = x->offset[1] = 0;
        if (long status = tzl_gl_pbo_create(x)) return status;
    }
    // Creating ends with an unbind, so the buffer has to be bound again before it can be mapped. A
    // deletion or creation still pending also happens here, which is why x->size is read for the
    // row length only afterwards.
    tzl_gl_pbo_bind(x);
    auto *to = static_cast<char *>(gl()->MapBufferARB(x->gltarget, GL_WRITE_ONLY));
    if (!to) {
        tzl_gl_report_error("tzl.gl: error mapping pixel buffer object!");
        object_error(asObject(x), "tzl.gl.pbo: unable to allocate pixel buffer: out of memory!");
        return TZL_ERR_GENERIC;
    }
    // Row by row: a matrix's rows may be longer than their cells.
    const long copyRow = std::min(rowBytes, rows ? x->size / rows : 0L);
    // The buffer's rows lie end to end while the matrix's are dimstride[1] apart, so each side
    // steps by its own length.
    for (long y = 0; y < rows; ++y)
        std::memcpy(to + y * copyRow, data + y * info->dimstride[1], static_cast<size_t>(copyRow));
    // GL answers false when the storage was lost while mapped; the contents are then undefined and
    // the copy counts as failed.
    if (!gl()->UnmapBufferARB(x->gltarget)) {
        tzl_gl_report_error("tzl.gl: error unmapping pixel buffer object!");
        object_error(asObject(x), "tzl.gl.pbo: unable to update pixel buffer object");
        return TZL_ERR_GENERIC;
    }
    return tzl_gl_pbo_unbind(x);
}

long tzl_gl_pbo_to_matrix(tzl_gl_pbo *x, t_tzl_matrix_info *info, char *data)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    if (!info || !data) return TZL_ERR_GENERIC;
    // Binding comes first so that pending attribute changes are settled before the buffer is
    // mapped.
    if (long status = tzl_gl_pbo_bind(x)) return status;
    if (elementType(x->type) != elementType(info->type)) {
        object_error(asObject(x), "tzl.gl.pbo: matrix and pbo have different types");
        return TZL_ERR_GENERIC;
    }
    if (x->planecount != info->planecount) {
        object_error(asObject(x), "tzl.gl.pbo: matrix and pbo have different planecounts");
        return TZL_ERR_GENERIC;
    }
    const long width = info->dim[0], height = info->dimcount > 1 ? info->dim[1] : 1;
    // Clips one axis of the buffer's rectangle to the matrix. Offset 10 and extent 100 against a
    // limit of 64 give 10 to 64; offset 80 gives 64 to 64, an empty span, so the loops below do
    // nothing.
    const auto span = [](long offset, long extent, long limit, long *from, long *to) {
        *from = offset > 0 ? std::min(offset, limit) : 0;
        *to = std::max(std::min(offset + extent, limit), *from);
    };
    long x0, x1, y0, y1;
    span(x->offset[0], x->dim[0], width, &x0, &x1);
    span(x->offset[1], x->dim[1], height, &y0, &y1);
    const auto *from = static_cast<const unsigned char *>(gl()->MapBufferARB(x->gltarget, GL_READ_ONLY));
    if (!from) {
        object_error(asObject(x), "tzl.gl.pbo: data not mapped in copy to matrix");
    } else {
        // Each pixel is planes x element size bytes; the buffer's rows are its width
        // long and bottom first, the matrix's top first and as long as its stride.
        const long element = bytesPerElement(glTypeOf(x->type));
        const long pixel = element * x->planecount, bufferRow = std::max(x->dim[0], 0L) * pixel;
        const bool swap = x->planecount == 4 && element == 1;  // BGRA bytes become argb
        for (long y = y0; y < y1; ++y) {
            // Steps by the buffer's full row even when the span was clipped on the right.
            const unsigned char *src = from + (y - y0) * bufferRow;
            auto *dst = reinterpret_cast<unsigned char *>(data + (height - 1 - y) * info->dimstride[1] +
                                                          x0 * info->dimstride[0]);
            // Cell by cell, because the matrix's cells may be further apart than a pixel is long.
            if (!swap) {
                for (long c = 0; c < x1 - x0; ++c)
                    std::memcpy(dst + c * info->dimstride[0], src + c * pixel, static_cast<size_t>(pixel));
                continue;
            }
            // Only when cells lie directly after each other can a whole row be reversed in one
            // call; otherwise each pixel goes alone.
            if (info->dimstride[0] == 4) {
                reverseBytes4(src, dst, x1 - x0);
                continue;
            }
            for (long c = 0; c < x1 - x0; ++c, src += 4, dst += info->dimstride[0])
                reverseBytes4(src, dst, 1);
        }
    }
    tzl_gl_report_error("tzl.gl.pbo: error mapping data");
    // Only a buffer that was really mapped may be unmapped.
    if (from && !gl()->UnmapBufferARB(x->gltarget))
        object_error(asObject(x), "tzl.gl.pbo: error unmapping buffer");
    return tzl_gl_pbo_unbind(x);
}

// Takes on the texture's size, type and a plane count fitting the format, then reads the picture
// back inside a capture on that texture.
long tzl_gl_pbo_fromtexture(tzl_gl_pbo *x, void *texture, long format)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    if (!texture) return TZL_ERR_GENERIC;
    long dim[3] = {1, 1, 0};
    tzl_attr_getlong_array(texture, gensym("dim"), 3, dim);
    symbol *type = tzl_attr_getsym(texture, gensym("type"));
    const long dims[2] = {dim[0], dim[1]};
    tzl_attr_setlong_array(x, gensym("dim"), 2, dims);
    tzl_attr_setsym(x, gensym("type"), type == gensym("auto") ? gensym("char") : type);
    tzl_attr_setlong(x, gensym("planecount"),
                     format == GL_ALPHA || format == GL_LUMINANCE ? 1
                     : format == GL_LUMINANCE_ALPHA               ? 2
                     : format == GL_RGB || format == GL_BGR       ? 3
                                                                  : 4);
    // Reading needs the pack binding whatever the target attribute says. The override comes after
    // the type attribute is set, because setSymbol derives gltarget again.
    const uint32_t target = x->gltarget;
    x->gltarget = GL_PIXEL_PACK_BUFFER;
    const long autoclear = tzl_attr_getlong(texture, gensym("autoclear"));
    // A capture on an autoclearing texture starts by erasing it, which would wipe the very pixels
    // to be read. The old setting is put back once the capture has ended.
    tzl_attr_setlong(texture, gensym("autoclear"), 0);
    tzl_object_method(texture, gensym("begin_capture"));
    tzl_gl_pbo_bind(x);
    readInto(x);
    tzl_gl_report_error("tzl.gl.pbo: reading pixels from texture");
    if (long status = tzl_gl_pbo_unbind(x)) return status;
    tzl_object_method(texture, gensym("end_capture"));
    tzl_attr_setlong(texture, gensym("autoclear"), autoclear);
    x->gltarget = target;
    return tzl_gl_report_error("tzl.gl.pbo: finished reading pixels from texture");
}

long tzl_gl_pbo_readpixels(tzl_gl_pbo *x)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    tzl_gl_pbo_bind(x);
    // Without a buffer the null pointer would be taken as a memory address instead of an offset.
    if (x->name > 0) readInto(x);
    return tzl_gl_pbo_unbind(x);
}

long tzl_gl_pbo_getteximage(tzl_gl_pbo *x, long target)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    tzl_gl_pbo_bind(x);
    const GLenum format = formatFor(x->planecount);
    if (x->name > 0 && format) {
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // Reads the whole of level 0 of the texture bound to target, so dim, type and planecount
        // must already describe at least that much storage.
        glGetTexImage(static_cast<GLenum>(target), 0, format, x->gltype, nullptr);
    }
    return tzl_gl_pbo_unbind(x);
}

}  // extern "C"
