// The cube-map texture: the face geometry of GL's cube-map lookup, the panorama
// sampling in and out, the attributes and messages, and the GL texture made and filled
// at bind in the current context.
#include "tzl_glcubemap.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "ruv/atom.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "tzl_glattrs.h"
#include "tzl_glprocs.h"
#include "tzl_gltexcommon.h"
#include "tzl_gltexformat.h"
#include "tzl_gltextures.h"
#include "tzl_ob3d.h"

namespace {

// Set as the last step of init, once the class is registered. While it is null, tzl_gl_cubemap_new
// refuses to make objects, and when it is set a second init returns at once.
t_tzl_class *g_cubemap_class = nullptr;

constexpr double kPi = 3.14159265358979323846;
// The edge a new cube map starts with: 256 x 256 x 4 = 262144 bytes a face, 1572864 for the six.
constexpr long kDefaultEdge = 256;

// Panoramas may arrive from any thread while the main thread uploads or another reads:
// the faces of every cube map are swapped and read under this lock.
std::mutex g_faces_lock;

object *asObject(tzl_gl_cubemap *x)
{
    return reinterpret_cast<object *>(x);
}

// ---- sampling

using Rgba = float[4];

// Bytes of one face: four per texel, with no padding between rows or faces. Sampling, allocation
// and upload share this layout. The edge is widened to size_t before multiplying, so the product
// is not formed in long.
size_t faceBytes(long edge)
{
    return static_cast<size_t>(edge) * static_cast<size_t>(edge) * 4;
}

// A face texel at (s, t), bilinear between texel centres, clamped at the face's edges.
void sampleFace(const unsigned char *faces, long edge, long face, double s, double t, Rgba out)
{
    const unsigned char *f = faces + faceBytes(edge) * static_cast<size_t>(face);
    // Texel centres lie at half steps, hence the - 0.5. With edge 4, s = 0.5 gives px = 1.5, an
    // even mix of columns 1 and 2, while s = 0.125 gives px = 0, column 0 alone. The clamp keeps s
    // = 0 (px = -0.5) and s = 1 inside the face.
    const double px = std::clamp(s * edge - 0.5, 0.0, static_cast<double>(edge - 1));
    const double py = std::clamp(t * edge - 0.5, 0.0, static_cast<double>(edge - 1));
    const long x0 = static_cast<long>(px), y0 = static_cast<long>(py);
    // On the last column or row the neighbour is the texel itself, which also lets a face of edge
    // 1 be sampled.
    const long x1 = std::min(x0 + 1, edge - 1), y1 = std::min(y0 + 1, edge - 1);
    const double fx = px - x0, fy = py - y0;
    const auto at = [f, edge](long x, long y, int c) { return f[(y * edge + x) * 4 + c]; };
    for (int c = 0; c < 4; ++c) {
        const double top = at(x0, y0, c) * (1 - fx) + at(x1, y0, c) * fx;
        const double bottom = at(x0, y1, c) * (1 - fx) + at(x1, y1, c) * fx;
        out[c] = static_cast<float>(top * (1 - fy) + bottom * fy);
    }
}

// Looks a direction up in packed faces. The blend stays within the face the direction falls on, so
// texels near a seam are not mixed with the adjoining face. The caller keeps the faces alive: both
// users hold the faces lock.
void sampleCube(const unsigned char *faces, long edge, const double *dir, Rgba out)
{
    double s = 0, t = 0;
    const long face = tzl_gl_cubemap_direction_face(dir, &s, &t);
    sampleFace(faces, edge, face, s, t, out);
}

// A panorama's point (u across from the left, v down from the top, both 0 .. 1) and the
// direction it looks along: u 0.5 looks along -z, 0.75 along +x; v 0 looks up.
void panoramaDirection(double u, double v, double *dir)
{
    // Longitude runs from -pi to pi across the panorama and the polar angle from 0 to pi down it.
    // For u = 0.75, v = 0.5 both come to pi / 2, giving (1, 0, 0) up to rounding.
    const double lon = (u - 0.5) * 2 * kPi, polar = v * kPi;
    dir[0] = std::sin(polar) * std::sin(lon);
    dir[1] = std::cos(polar);
    dir[2] = -std::sin(polar) * std::cos(lon);
}

// The inverse of panoramaDirection, for a direction of any length. The x axis gives atan2(1, 0) =
// pi / 2, so u = 0.5 + 0.25 = 0.75.
void directionPanorama(const double *dir, double *u, double *v)
{
    const double len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
    // Rounding can push the quotient just past 1, where acos would return NaN, so it is clamped. A
    // zero direction is taken as straight up rather than divided by zero.
    const double y = len > 0 ? std::clamp(dir[1] / len, -1.0, 1.0) : 1.0;
    *u = 0.5 + std::atan2(dir[0], -dir[2]) / (2 * kPi);
    *v = std::acos(y) / kPi;
}

// A view of a 4-plane char matrix: cells of alpha, red, green, blue.
struct MatrixView {
    // Borrowed from the matrix and not freed here. Callers take the matrix's lock before filling
    // the view and put the lock state back once they are done with the cells.
    char *data = nullptr;
    t_tzl_matrix_info info{};
    unsigned char *cell(long x, long y) const
    {
        // Steps by the matrix's own strides, in bytes, so rows need not be packed end to end.
        return reinterpret_cast<unsigned char *>(data) + y * info.dimstride[1] + x * info.dimstride[0];
    }
};

// Bilinear in the panorama, the columns wrapping round, the rows clamped.
void samplePanorama(const MatrixView &m, double u, double v, Rgba out)
{
    const long w = m.info.dim[0], h = m.info.dim[1];
    // Not clamped, unlike the row: the left and right edges of a panorama meet, so a column just
    // outside comes back in at the other side.
    const double px = u * w - 0.5;
    const double py = std::clamp(v * h - 0.5, 0.0, static_cast<double>(h - 1));
    // floor, not a cast, because px can be negative and a cast would round it towards zero. With w
    // = 8 and u = 0, px = -0.5, fx0 = -1 and fx = 0.5. The remainder below then gives x0 = 7 and
    // x1 = 0, an even mix across the seam.
    const long fx0 = static_cast<long>(std::floor(px));
    const double fx = px - fx0;
    // The remainder of a negative number is negative or zero in C++, so w is added and the
    // remainder taken again to land in 0 .. w - 1.
    const long x0 = ((fx0 % w) + w) % w, x1 = (x0 + 1) % w;
    const long y0 = static_cast<long>(py), y1 = std::min(y0 + 1, h - 1);
    const double fy = py - y0;
    // Matrix planes a r g b into r g b a.
    static const int plane[4] = {1, 2, 3, 0};
    for (int c = 0; c < 4; ++c) {
        const int p = plane[c];
        const double top = m.cell(x0, y0)[p] * (1 - fx) + m.cell(x1, y0)[p] * fx;
        const double bottom = m.cell(x0, y1)[p] * (1 - fx) + m.cell(x1, y1)[p] * fx;
        out[c] = static_cast<float>(top * (1 - fy) + bottom * fy);
    }
}

// Rounds to nearest and clamps, so 127.5 becomes 128. A plain cast would cut the fraction off and
// darken the faces a little at each resampling.
unsigned char byteOf(float v)
{
    return static_cast<unsigned char>(std::clamp(std::lround(v), 0L, 255L));
}

// New faces of the edge, each texel from the sampler at its direction; null when the
// memory cannot be had.
template <typename Sampler>
unsigned char *makeFaces(long edge, Sampler sample)
{
    // The block comes from malloc and passes to the caller, who hands it to replaceFaces. That
    // function and tzl_gl_cubemap_free release it with std::free, so the allocator must stay
    // matched.
    auto *faces = static_cast<unsigned char *>(std::malloc(faceBytes(edge) * 6));
    if (!faces) return nullptr;
    unsigned char *p = faces;
    for (long face = 0; face < 6; ++face)
        for (long y = 0; y < edge; ++y)
            for (long x = 0; x < edge; ++x, p += 4) {
                double dir[3];
                // Samples at texel centres, matching the half-texel offset in sampleFace.
                // Resampling at an unchanged edge would therefore land on the old texels up to
                // rounding.
                tzl_gl_cubemap_face_direction(face, (x + 0.5) / edge, (y + 0.5) / edge, dir);
                Rgba c;
                sample(dir, c);
                for (int k = 0; k < 4; ++k) p[k] = byteOf(c[k]);
            }
    return faces;
}

// With the faces lock held.
void replaceFaces(tzl_gl_cubemap *x, unsigned char *faces, long edge)
{
    // Frees the old block at once, so a sampler still reading it must have finished: makeFaces has
    // to return before this is called. The new block now belongs to the cube map, and the next
    // bind uploads it.
    std::free(x->faces);
    x->faces = faces;
    x->face_edge = edge;
    x->upload_pending = 1;
}

// Opaque black faces of the cube map's edge.
bool blankFaces(tzl_gl_cubemap *x)
{
    // Works from edge_length, which the caller must have set. It takes no lock because its one
    // caller, tzl_gl_cubemap_new, has not yet handed the object out.
    unsigned char *faces = makeFaces(x->edge_length, [](const double *, Rgba c) {
        c[0] = c[1] = c[2] = 0;
        c[3] = 255;
    });
    if (!faces) return false;
    replaceFaces(x, faces, x->edge_length);
    return true;
}


// Fetches the layout and the data pointer together. Data stays null if the matrix does not supply
// it, which fourPlaneChar tests first.
MatrixView viewOf(void *matrix)
{
    MatrixView v;
    tzl_object_method(matrix, S().getinfo, &v.info);
    tzl_object_method(matrix, S().getdata, &v.data);
    return v;
}

// The test every view must pass before its cells are read: samplePanorama indexes planes 0 to 3
// and takes remainders by the width, so a zero width would divide by zero. Dimensions past the
// second are accepted, but only the first plane of cells is used.
bool fourPlaneChar(const MatrixView &v)
{
    return v.data && v.info.type == S().char_ && v.info.planecount == 4 && v.info.dimcount >= 2 &&
           v.info.dim[0] >= 1 && v.info.dim[1] >= 1;
}

// Sets the matrix's lock state and returns what the lock call answers. Callers keep that answer
// and pass it back as the state when done, so a matrix that was already locked stays so.
long lockMatrix(void *m, long state)
{
    return reinterpret_cast<long>(tzl_object_method(m, S().lock, state));
}

// ---- attributes

// A symbol the mapping takes is stored; another is refused.
using Mapping = long (*)(tzl_gl_texture *, symbol *, uint32_t *);
// Runs the mapping with no texture and a throwaway result, just to learn whether it knows the
// symbol. The symbol is what gets stored; applyParameters maps it again to the GL value at bind.
bool takes(Mapping map, symbol *s)
{
    uint32_t v = 0;
    return tzl_gl_texture_sym_nonempty(s) && map(nullptr, s, &v) == 0;
}

// An empty list leaves the edge alone and counts as success, as in the other setters.
ruv_err setEdge(tzl_gl_cubemap *x, void *, long argc, atom *argv)
{
    if (argc < 1 || !argv) return 0;
    return tzl_gl_cubemap_set_edge_length(x, atom_getlong(argv));
}

ruv_err setWrap(tzl_gl_cubemap *x, void *, long argc, atom *argv)
{
    if (argc < 1 || !argv) return 0;
    // Works on a copy, so one bad symbol among several leaves the stored wrap modes untouched.
    symbol *wrap[3] = {x->wrap[0], x->wrap[1], x->wrap[2]};
    for (long i = 0; i < std::min(argc, 3L); ++i) {
        symbol *s = atom_getsym(argv + i);
        if (!takes(tzl_gl_texture_get_wrap_from_symbol, s)) return TZL_ERR_GENERIC;
        wrap[i] = s;
    }
    // One symbol sets all three axes. Two symbols set s and t and leave r as it was.
    if (argc == 1) wrap[1] = wrap[2] = wrap[0];
    std::copy(wrap, wrap + 3, x->wrap);
    // Setters make no GL calls, since the cube map's context need not be current. They flag the
    // change and the next bind applies it.
    x->params_pending = 1;
    return 0;
}

// One setter for each attribute held as a single symbol: F is the member to store into, Map the
// mapping that judges the symbol.
template <symbol *tzl_gl_cubemap::*F, Mapping Map>
ruv_err setMapped(tzl_gl_cubemap *x, void *, long argc, atom *argv)
{
    if (argc < 1 || !argv) return 0;
    symbol *s = atom_getsym(argv);
    if (!takes(Map, s)) return TZL_ERR_GENERIC;
    // Mipmaps are made when the faces are uploaded.
    if (F == &tzl_gl_cubemap::mipmap && s != x->mipmap) x->upload_pending = 1;
    // Stored after the comparison above, which needs the old mipmap value to see a change.
    x->*F = s;
    x->params_pending = 1;
    return 0;
}

// Fewer than four values change just the leading components; values past the fourth are ignored.
ruv_err setBorder(tzl_gl_cubemap *x, void *, long argc, atom *argv)
{
    if (!argv) return 0;
    for (long i = 0; i < std::min(argc, 4L); ++i) x->bordercolor[i] = static_cast<float>(atom_getfloat(argv + i));
    x->params_pending = 1;
    return 0;
}

// ---- GL

bool multitexture(const tzl_gl_cubemap *x)
{
    return x->support && x->support->valid && x->support->multitexture;
}


// Selects the unit for the length of a call and puts the active unit back after.
struct UnitScope {
    bool multi;
    GLint before = GL_TEXTURE0;
    long index = 0;  // the unit in use, counted from 0
    UnitScope(const tzl_gl_cubemap *x, long unit) : multi(multitexture(x))
    {
        // Without multitexture there is a single unit: nothing is switched and index stays 0, so
        // the saved state goes in slot 0.
        if (!multi) return;
        glGetIntegerv(GL_ACTIVE_TEXTURE, &before);
        if (unit >= 0) gl()->ActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
        // A negative unit means the active one is kept, but its number is still needed to find the
        // saved state. With GL_TEXTURE0 + 2 active, index becomes 2.
        index = unit >= 0 ? unit : before - GL_TEXTURE0;
    }
    ~UnitScope()
    {
        // Runs on each way out of bind and unbind, including the early return after a failed
        // upload.
        if (multi) gl()->ActiveTexture(static_cast<GLenum>(before));
    }
    UnitScope(const UnitScope &) = delete;
    UnitScope &operator=(const UnitScope &) = delete;
};

// Needs the cube map's texture bound on the active unit, as bind arranges. The parameters live in
// the texture object, so they are sent again only after something flags them.
void applyParameters(tzl_gl_cubemap *x)
{
    const GLenum target = GL_TEXTURE_CUBE_MAP;
    uint32_t mag = GL_LINEAR, min = GL_LINEAR;
    tzl_gl_texture_get_filter_from_symbol(nullptr, x->filter, &mag);
    // The minifying filter follows the plain filter unless mipmaps are on. A mipmapped filter on a
    // texture without its smaller levels would leave it incomplete, and GL would not sample it.
    min = mag;
    if (tzl_gl_texture_sym_nonempty(x->mipmap) && x->mipmap != S().none) tzl_gl_texture_get_mipmap_from_symbol(nullptr, x->mipmap, &min);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(mag));
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(min));
    const GLenum names[3] = {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R};
    for (int i = 0; i < 3; ++i) {
        uint32_t v = GL_CLAMP_TO_EDGE;
        tzl_gl_texture_get_wrap_from_symbol(nullptr, x->wrap[i], &v);
        glTexParameteri(target, names[i], static_cast<GLint>(v));
    }
    glTexParameterfv(target, GL_TEXTURE_BORDER_COLOR, x->bordercolor);
    tzl_gl_report_error("tzl.gl.cubemap: setting texture parameters");
    x->params_pending = 0;
}

// Sends the six faces to the texture bound by the caller. The lock is held throughout because
// glTexImage2D reads x->faces; GL has taken its copy when that call returns, so the block may be
// replaced once the lock is released.
long upload(tzl_gl_cubemap *x)
{
    std::lock_guard<std::mutex> hold(g_faces_lock);
    GLint most = 0;
    glGetIntegerv(GL_MAX_CUBE_MAP_TEXTURE_SIZE, &most);
    // On this path upload_pending stays set, so each later bind tries again and succeeds once the
    // edge has been brought within the limit.
    if (most > 0 && x->face_edge > most) {
        object_error(asObject(x), "tzl.gl.cubemap: edge_length %ld is beyond this renderer's %d", x->face_edge,
                     static_cast<int>(most));
        return TZL_ERR_GENERIC;
    }
    const bool mipmaps = tzl_gl_texture_sym_nonempty(x->mipmap) && x->mipmap != S().none;
    // Must come before the images: GL builds the smaller levels when level 0 is specified with
    // this flag on. That is why setMapped asks for a new upload when the mipmap mode changes.
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_GENERATE_MIPMAP, mipmaps ? GL_TRUE : GL_FALSE);
    // Unpack settings are context-wide and may have been changed by other drawing code. They are
    // saved, set for tightly packed rows, and put back after the faces are sent.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    // The faces come from main memory, never from a pixel buffer bound for others.
    GLint unpackBuffer = 0;
    if (gl()->BindBuffer) {
        glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpackBuffer);
        if (unpackBuffer) gl()->BindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    }
    const GLsizei edge = static_cast<GLsizei>(x->face_edge);
    // The faces are stored in the order of GL's consecutive targets (+x, -x, +y, -y, +z, -z), so
    // the face index is simply added to the first.
    for (long face = 0; face < 6; ++face)
        glTexImage2D(static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), 0, GL_RGBA8, edge, edge, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, x->faces + faceBytes(x->face_edge) * static_cast<size_t>(face));
    if (unpackBuffer) gl()->BindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(unpackBuffer));
    glPopClientAttrib();
    x->upload_pending = 0;
    return tzl_gl_report_error("tzl.gl.cubemap: error submitting the faces") ? TZL_ERR_GENERIC : TZL_ERR_NONE;
}

// ---- methods

template <typename F>
method asMethod(F fn)
{
    return reinterpret_cast<method>(fn);
}

void *cubemapNew(long argc, atom *argv)
{
    // The first argument names the destination only if it is a symbol; otherwise the empty symbol
    // is passed on.
    symbol *dest = argc > 0 && argv && atom_gettype(argv) == atomtype_sym ? atom_getsym(argv) : S().empty;
    return tzl_gl_cubemap_new(dest);
}

// The message form drops the error code that the C function returns; code that needs it calls
// tzl_gl_cubemap_bind directly.
void *bindMethod(tzl_gl_cubemap *x, symbol *s, long argc, atom *argv)
{
    tzl_gl_cubemap_bind(x, s, argc, argv);
    return nullptr;
}

void *unbindMethod(tzl_gl_cubemap *x, symbol *s, long argc, atom *argv)
{
    tzl_gl_cubemap_unbind(x, s, argc, argv);
    return nullptr;
}

// Releases the GL texture and keeps the faces in main memory, so a later bind can make the texture
// again.
void *destClosing(tzl_gl_cubemap *x)
{
    tzl_gl_cubemap_destroy(x);
    return nullptr;
}

// What the renderer supports may differ at the new destination, so it is asked again, and both
// flags make the next bind send faces and parameters afresh.
void *destChanged(tzl_gl_cubemap *x)
{
    x->support = tzl_gl_get_support();
    x->upload_pending = 1;
    x->params_pending = 1;
    return nullptr;
}

// Drawn by nothing: a cube map only binds.
void *drawMethod(tzl_gl_cubemap *)
{
    return nullptr;
}

void addAttributes(t_tzl_class *c)
{
    const long user = TZL_ATTR_DEFER_GET | TZL_ATTR_DEFER_SET;
    const long code = TZL_ATTR_NO_USER_GET | TZL_ATTR_NO_USER_SET;
    using T = tzl_gl_cubemap;
    const method none = nullptr;
    // Values sit in the struct at the given offsets, and no entry supplies a getter. The first
    // five have setters because they must check input or flag work for the next bind; the last
    // three are closed to the user. A trailing number is the element count of an array member.
    const tzl_gl_attr_entry entries[] = {
        {"edge_length", "long", user, none, asMethod(setEdge), offsetof(T, edge_length)},
        {"wrap", "symbol", user, none, asMethod(setWrap), offsetof(T, wrap), 3},
        {"bordercolor", "float32", user, none, asMethod(setBorder), offsetof(T, bordercolor), 4},
        {"filter", "symbol", user, none, asMethod(setMapped<&T::filter, tzl_gl_texture_get_filter_from_symbol>),
         offsetof(T, filter)},
        {"mipmap", "symbol", user, none, asMethod(setMapped<&T::mipmap, tzl_gl_texture_get_mipmap_from_symbol>),
         offsetof(T, mipmap)},
        {"capturing", "long", code, none, none, offsetof(T, capturing)},
        {"shader_bound", "long", code, none, none, offsetof(T, shader_bound)},
        {"glid", "long", code, none, none, offsetof(T, texture_id)},
    };
    for (const tzl_gl_attr_entry &e : entries) tzl_gl_add_offset_attr(c, e);
    const tzl_gl_attr_label labels[] = {
        {"edge_length", "Edge Length", nullptr, nullptr, true},
        {"wrap", "Wrap", "enum", "clamp repeat clampedge clampborder mirroredrepeat"},
        {"bordercolor", "Border Color", "rgba"},
        {"filter", "Filter", "enum", "none nearest linear"},
        {"mipmap", "Mipmap", "enum", "none nearest linear bilinear trilinear"},
    };
    tzl_gl_add_attr_labels(c, labels);
}

void addMethods(t_tzl_class *c)
{
    const tzl_gl_method_entry calls[] = {
        {asMethod(drawMethod), "ob3d_draw"},
        {asMethod(destChanged), "dest_changed"},
        {asMethod(destClosing), "dest_closing"},
    };
    tzl_gl_add_methods(c, calls, TZL_METHOD_PRIVATE);
    const tzl_gl_method_entry low[] = {
        {asMethod(bindMethod), "bind"},
        {asMethod(unbindMethod), "unbind"},
    };
    tzl_gl_add_methods(c, low, TZL_METHOD_DEFER_LOW);
    const tzl_gl_method_entry lists[] = {
        {asMethod(tzl_gl_cubemap_panorama_matrix), "panorama_matrix"},
        {asMethod(tzl_gl_cubemap_to_panorama_matrix), "to_panorama_matrix"},
    };
    tzl_gl_add_methods(c, lists, TZL_METHOD_ATOMS);
}

}  // namespace

extern "C" {

// Unit direction through point (s, t) of a face, by GL's cube-map table; direction_face undoes it.
// Face 0 at s = 0.75, t = 0.5 has sc = 0.5 and tc = 0, so the vector is (1, 0, -0.5), normalised
// to about (0.894, 0, -0.447). A face outside 0 .. 4 is treated as 5, the -z face.
void tzl_gl_cubemap_face_direction(long face, double s, double t, double *dir)
{
    const double sc = 2 * s - 1, tc = 2 * t - 1;
    double v[3] = {0, 0, 0};
    switch (face) {
        case 0: v[0] = 1, v[1] = -tc, v[2] = -sc; break;
        case 1: v[0] = -1, v[1] = -tc, v[2] = sc; break;
        case 2: v[0] = sc, v[1] = 1, v[2] = tc; break;
        case 3: v[0] = sc, v[1] = -1, v[2] = -tc; break;
        case 4: v[0] = sc, v[1] = -tc, v[2] = 1; break;
        default: v[0] = -sc, v[1] = -tc, v[2] = -1; break;
    }
    const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int i = 0; i < 3; ++i) dir[i] = v[i] / len;
}

// Picks the face of the longest axis, then divides the other two by it, so the direction need not
// be normalised. For (0.894, 0, -0.447) x is longest, sc / ma = 0.5 and s = 0.75 on face 0. In a
// tie x goes before y and y before z, so a corner direction has one definite face.
long tzl_gl_cubemap_direction_face(const double *dir, double *s, double *t)
{
    const double ax = std::fabs(dir[0]), ay = std::fabs(dir[1]), az = std::fabs(dir[2]);
    long face;
    double sc, tc, ma;
    if (ax >= ay && ax >= az) {
        face = dir[0] >= 0 ? 0 : 1;
        sc = dir[0] >= 0 ? -dir[2] : dir[2];
        tc = -dir[1];
        ma = ax;
    } else if (ay >= az) {
        face = dir[1] >= 0 ? 2 : 3;
        sc = dir[0];
        tc = dir[1] >= 0 ? dir[2] : -dir[2];
        ma = ay;
    } else {
        face = dir[2] >= 0 ? 4 : 5;
        sc = dir[2] >= 0 ? dir[0] : -dir[0];
        tc = -dir[1];
        ma = az;
    }
    // Reached with zero only when the whole direction is zero; the answer is then the centre of
    // face 0.
    if (ma <= 0) ma = 1;
    *s = (sc / ma + 1) / 2;
    *t = (tc / ma + 1) / 2;
    return face;
}

long tzl_gl_cubemap_init(void)
{
    if (g_cubemap_class) return TZL_ERR_NONE;
    t_tzl_class *c = tzl_class_new("tzl_gl_cubemap", asMethod(cubemapNew), asMethod(tzl_gl_cubemap_free),
                                   (long)sizeof(tzl_gl_cubemap), (long)TZL_NEW_ATOMS, 0L);
    if (!c) return TZL_ERR_GENERIC;
    tzl_ob3d_setup(c, (long)offsetof(tzl_gl_cubemap, ob3d), TZL_GL_TEXTURE_OB3D_FLAGS);
    addMethods(c);
    addAttributes(c);
    tzl_class_register(c);
    // Published after registration, so tzl_gl_cubemap_new cannot use a half-built class. If making
    // the class fails it stays null and init can be called again.
    g_cubemap_class = c;
    return TZL_ERR_NONE;
}

tzl_gl_cubemap *tzl_gl_cubemap_new(symbol *drawto)
{
    if (!g_cubemap_class) return nullptr;
    auto *x = static_cast<tzl_gl_cubemap *>(tzl_object_alloc(g_cubemap_class));
    if (!x) return nullptr;
    // Must precede blankFaces, which sizes its block from it.
    x->edge_length = kDefaultEdge;
    std::fill(x->wrap, x->wrap + 3, gensym("clampedge"));
    x->bordercolor[0] = x->bordercolor[1] = x->bordercolor[2] = 0.5f;
    x->bordercolor[3] = 1.0f;
    x->filter = gensym("linear");
    x->mipmap = S().none;
    // -1 means no GL texture. The tests elsewhere are for below 0, so a 0 left here would be taken
    // for a real name.
    x->texture_id = -1;
    x->params_pending = 1;
    if (!blankFaces(x)) {
        object_error(asObject(x), "tzl.gl.cubemap: out of memory for the faces");
        tzl_object_free(x);
        return nullptr;
    }
    tzl_ob3d_new(x, drawto ? drawto : S().empty);
    // The two attributes are set only when the ob3d part was made.
    if (tzl_ob3d_get(x)) {
        tzl_attr_setlong(x, S().automatic, 0);
        tzl_attr_setlong(x, S().layer, -999999);
    }
    return x;
}

void tzl_gl_cubemap_free(tzl_gl_cubemap *x)
{
    if (!x) return;
    // Comes before the ob3d is freed, because destroy may need it to switch to the render context.
    tzl_gl_cubemap_destroy(x);
    std::free(x->faces);
    x->faces = nullptr;
    if (tzl_ob3d_get(x)) tzl_ob3d_free(x);
}

// Resizes by resampling the present faces, not the panorama they came from, so going from 256 to
// 64 and back to 256 does not restore the lost detail. An edge out of range is reported and
// clamped, not refused.
long tzl_gl_cubemap_set_edge_length(tzl_gl_cubemap *x, long edge)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    const long kept = std::clamp(edge, 1L, TZL_GL_CUBEMAP_MAX_EDGE);
    if (kept != edge)
        object_error(asObject(x), "tzl.gl.cubemap: edge_length %ld out of range 1 to %ld, using %ld", edge,
                     TZL_GL_CUBEMAP_MAX_EDGE, kept);
    // Held while the new faces are computed, not just for the swap, because the sampler reads the
    // old block throughout.
    std::lock_guard<std::mutex> hold(g_faces_lock);
    // Already this size: resampling would only cost time and force an upload.
    if (kept == x->face_edge && x->faces) {
        x->edge_length = kept;
        return TZL_ERR_NONE;
    }
    const unsigned char *old = x->faces;
    const long oldEdge = x->face_edge;
    unsigned char *faces = makeFaces(kept, [old, oldEdge](const double *dir, Rgba c) {
        if (old) {
            sampleCube(old, oldEdge, dir, c);
        } else {
            c[0] = c[1] = c[2] = 0;
            c[3] = 255;
        }
    });
    // The old faces and the old edge_length both stay in force when memory runs out.
    if (!faces) {
        object_error(asObject(x), "tzl.gl.cubemap: out of memory for faces of edge %ld", kept);
        return TZL_ERR_GENERIC;
    }
    x->edge_length = kept;
    replaceFaces(x, faces, kept);
    return TZL_ERR_NONE;
}

long tzl_gl_cubemap_panorama_matrix(tzl_gl_cubemap *x, symbol *, long argc, atom *argv)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    void *matrix = argc > 0 && argv ? tzl_gl_matrix_from_atom(argv) : nullptr;
    if (!matrix) {
        object_error(asObject(x), "tzl.gl.cubemap: panorama_matrix: couldn't get matrix object!");
        return TZL_ERR_GENERIC;
    }
    // Locked before the view is taken, so the data pointer holds for as long as makeFaces samples
    // through it. Both ways out below put the former state back.
    const long lock = lockMatrix(matrix, 1);
    const MatrixView view = viewOf(matrix);
    if (!fourPlaneChar(view)) {
        lockMatrix(matrix, lock);
        object_error(asObject(x), "tzl.gl.cubemap: panorama_matrix needs a 4-plane char matrix of 2 dimensions");
        return TZL_ERR_GENERIC;
    }
    const long edge = x->edge_length;
    // Built before the faces lock is taken, so an upload need not wait for the sampling.
    unsigned char *faces = makeFaces(edge, [&view](const double *dir, Rgba c) {
        double u = 0, v = 0;
        directionPanorama(dir, &u, &v);
        samplePanorama(view, u, v, c);
    });
    // Remembered so that to_panorama_matrix can write back at the size that came in.
    x->panorama_dim[0] = view.info.dim[0];
    x->panorama_dim[1] = view.info.dim[1];
    lockMatrix(matrix, lock);
    if (!faces) {
        object_error(asObject(x), "tzl.gl.cubemap: out of memory for the faces");
        return TZL_ERR_GENERIC;
    }
    // The matrix has been released by now, so this method does not hold both locks.
    // to_panorama_matrix does, taking the faces lock first.
    std::lock_guard<std::mutex> hold(g_faces_lock);
    replaceFaces(x, faces, edge);
    return TZL_ERR_NONE;
}

long tzl_gl_cubemap_to_panorama_matrix(tzl_gl_cubemap *x, symbol *, long argc, atom *argv)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    void *matrix = argc > 0 && argv ? tzl_gl_matrix_from_atom(argv) : nullptr;
    if (!matrix) {
        object_error(asObject(x), "tzl.gl.cubemap: to_panorama_matrix: couldn't get matrix object!");
        return TZL_ERR_GENERIC;
    }
    // Held to the end, since every cell written is sampled from x->faces.
    std::lock_guard<std::mutex> hold(g_faces_lock);
    if (!x->faces) return TZL_ERR_GENERIC;
    t_tzl_matrix_info info;
    // Starts from the matrix's own info, so fields not set below keep their values.
    tzl_object_method(matrix, S().getinfo, &info);
    info.type = S().char_;
    info.planecount = 4;
    info.dimcount = 2;
    // With no panorama received yet, four edges wide and two high: an edge of 256 gives 1024 x
    // 512, about one texel per column around the horizon.
    info.dim[0] = x->panorama_dim[0] > 0 ? x->panorama_dim[0] : 4 * x->face_edge;
    info.dim[1] = x->panorama_dim[1] > 0 ? x->panorama_dim[1] : 2 * x->face_edge;
    tzl_object_method(matrix, S().setinfo, &info);
    const long lock = lockMatrix(matrix, 1);
    const MatrixView view = viewOf(matrix);
    // The matrix may not have taken the requested size, so it is checked again before any cell is
    // written.
    if (!fourPlaneChar(view) || view.info.dim[0] != info.dim[0] || view.info.dim[1] != info.dim[1]) {
        lockMatrix(matrix, lock);
        object_error(asObject(x), "tzl.gl.cubemap: to_panorama_matrix: unable to size the matrix");
        return TZL_ERR_GENERIC;
    }
    const long w = view.info.dim[0], h = view.info.dim[1];
    for (long row = 0; row < h; ++row)
        for (long col = 0; col < w; ++col) {
            double dir[3];
            panoramaDirection((col + 0.5) / w, (row + 0.5) / h, dir);
            Rgba c;
            sampleCube(x->faces, x->face_edge, dir, c);
            unsigned char *cell = view.cell(col, row);
            // Back to the matrix's order of alpha, red, green, blue, the reverse of the plane
            // table in samplePanorama.
            cell[0] = byteOf(c[3]);
            cell[1] = byteOf(c[0]);
            cell[2] = byteOf(c[1]);
            cell[3] = byteOf(c[2]);
        }
    lockMatrix(matrix, lock);
    return TZL_ERR_NONE;
}

// Makes whatever is missing or out of date, then leaves the texture bound and enabled on its unit.
// What was there before is saved under that unit's number for unbind. Needs a current context.
long tzl_gl_cubemap_bind(tzl_gl_cubemap *x, symbol *, long argc, atom *argv)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    tzl_gl_context *current = tzl_gl_get_context();
    if (!current) return TZL_ERR_GENERIC;
    if (!x->support) x->support = tzl_gl_get_support();
    if (x->support && x->support->valid && !x->support->texture_cubemap) {
        object_error(asObject(x), "tzl.gl.cubemap: this renderer has no cube-map textures");
        return TZL_ERR_GENERIC;
    }
    // A GL name made in another context is not this one's.
    if (x->texture_id >= 0 && x->gl_context != current) x->texture_id = -1;
    const long unit = tzl_gl_texture_unit_of(x->support, x->shader_bound, argc, argv);
    // Comes before the queries below: the binding and the enable flag belong to the active unit,
    // so reading them earlier would save another unit's state.
    UnitScope scope(x, unit);
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &previous);
    const bool enabled = glIsEnabled(GL_TEXTURE_CUBE_MAP);
    if (x->texture_id < 0) {
        GLuint name = 0;
        glGenTextures(1, &name);
        x->texture_id = name;
        x->gl_context = current;
        // A new GL name has neither images nor parameters, whatever the flags said about an
        // earlier one.
        x->upload_pending = 1;
        x->params_pending = 1;
    }
    glBindTexture(GL_TEXTURE_CUBE_MAP, static_cast<GLuint>(x->texture_id));
    if (x->upload_pending && upload(x) != TZL_ERR_NONE) {
        // A failed upload leaves the unit's former binding in place, and nothing is saved for
        // unbind.
        glBindTexture(GL_TEXTURE_CUBE_MAP, static_cast<GLuint>(previous));
        return TZL_ERR_GENERIC;
    }
    if (x->params_pending) applyParameters(x);
    glEnable(GL_TEXTURE_CUBE_MAP);
    if (scope.index >= 0 && scope.index < TZL_GL_CUBEMAP_UNITS) {
        x->saved_binding[scope.index] = static_cast<uint32_t>(previous);
        x->saved_enabled[scope.index] = enabled ? 1 : 0;
    }
    return tzl_gl_report_error("tzl.gl.cubemap: binding") ? TZL_ERR_GENERIC : TZL_ERR_NONE;
}

// Must resolve to the same unit as the matching bind, since the saved state is looked up by unit
// number. Without a GL texture or a current context there is nothing to undo, which is not an
// error.
long tzl_gl_cubemap_unbind(tzl_gl_cubemap *x, symbol *, long argc, atom *argv)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    if (x->texture_id < 0 || !tzl_gl_get_context()) return TZL_ERR_NONE;
    const long unit = tzl_gl_texture_unit_of(x->support, x->shader_bound, argc, argv);
    UnitScope scope(x, unit);
    const bool known = scope.index >= 0 && scope.index < TZL_GL_CUBEMAP_UNITS;
    glBindTexture(GL_TEXTURE_CUBE_MAP, known ? x->saved_binding[scope.index] : 0);
    // Turned off unless cube mapping was on when bind ran. A unit beyond the saved slots gets
    // binding 0 and is turned off.
    if (!known || !x->saved_enabled[scope.index]) glDisable(GL_TEXTURE_CUBE_MAP);
    if (known) {
        // Cleared, so a second unbind on this unit binds 0 instead of an outdated name.
        x->saved_binding[scope.index] = 0;
        x->saved_enabled[scope.index] = 0;
    }
    return tzl_gl_report_error("tzl.gl.cubemap: unbinding") ? TZL_ERR_GENERIC : TZL_ERR_NONE;
}

long tzl_gl_cubemap_destroy(tzl_gl_cubemap *x)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    // Makes repeated calls harmless, as when dest_closing is followed by free.
    if (x->texture_id < 0) return TZL_ERR_NONE;
    // The name is deleted where it was made: in the current context, else in the cube
    // map's render context when that is the one.
    tzl_gl_context *before = tzl_gl_get_context();
    if (before != x->gl_context && tzl_ob3d_set_context(x) != 0) tzl_gl_set_context(before);
    // Checked again after the switch, because names are numbers local to a context or its share
    // group: deleting in an unrelated one could remove someone else's texture.
    if (tzl_gl_get_context() && tzl_gl_get_context() == x->gl_context) {
        GLuint name = static_cast<GLuint>(x->texture_id);
        glDeleteTextures(1, &name);
        tzl_gl_report_error("tzl.gl.cubemap: destroying texture");
    }
    if (before && tzl_gl_get_context() != before) tzl_gl_set_context(before);
    x->texture_id = -1;
    x->gl_context = nullptr;
    // The faces survive, so a later bind makes a new name and fills it from them.
    x->upload_pending = 1;
    x->params_pending = 1;
    return TZL_ERR_NONE;
}

}  // extern "C"
