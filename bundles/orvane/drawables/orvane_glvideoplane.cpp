// The video plane class: its grid of vertices with inset, offset and scaled texture
// coordinates, the strips it draws (at once or from a display list), its matrix output,
// the aspect-preserving layer mode and the texture it owns.
#include <GL/gl.h>

#include <algorithm>
#include <cstring>

#include "bundles/orvane/context/tzl_glattrs.h"
#include "orvane_drawables_list_internal.h"
#include "orvane_drawchunk_internal.h"
#include "orvane_owntexture_internal.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/symbol.h"
#include "tzl_glvideoplane.h"

// Keeps a textured grid in a chunk's vertex matrix and draws it as strips or as a chunk. Most
// setters store a value and raise recalc; the work waits for tzl_gl_videoplane_draw, which
// recomputes the vertices with vp_calc_plane, then recompiles the display list if one is wanted,
// and clears the flag. The draw then takes one of two ways: matrix output refreshes the colours
// and hands over the chunk, while the other way calls the list or sends the strips directly. The
// list belongs to the GL context, so dest_changed and dest_closing raise recalc to have it
// compiled again. tzl_gl_videoplane_init has to run before an object can be made.
extern "C" long tzl_ob3d_draw_chunk(void *ob3d, void *chunk);

namespace {

using T = t_tzl_gl_videoplane;

// A named array because it also serves as a template argument of owntexture::add_to_class, which a
// string literal cannot be.
constexpr char kClass[] = "tzl.gl.videoplane";
// The texture's transform_reset while the layer keeps its image's aspect.
constexpr long kPreserveAspectReset = 5;

t_tzl_class *g_class = nullptr;

symbol *S(const char *s)
{
    return gensym(s);
}

template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(fn);
}

// A view into the matrix's own memory, filled by vertices_of. The strides are in bytes, column
// first: with strides of 48 and 960, at(3, 2) lies 2 * 960 + 3 * 48 = 2064 bytes in.
struct Vertices {
    t_tzl_matrix_info info;
    char *data = nullptr;
    float *at(long j, long i) const
    {
        return reinterpret_cast<float *>(data + i * info.dimstride[1] + j * info.dimstride[0]);
    }
};

// The chunk's vertex matrix when it holds a grid of 12 or more float planes.
bool vertices_of(const T *x, Vertices &v)
{
    if (!x->chunk || !x->chunk->vertex_matrix) return false;
    tzl_matrix_info_default(&v.info);
    tzl_object_method(x->chunk->vertex_matrix, S("getinfo"), &v.info);
    tzl_object_method(x->chunk->vertex_matrix, S("getdata"), &v.data);
    // A matrix of one dimension counts as one row. vp_calc_plane and vp_draw_grid then leave it
    // alone, as both need two rows.
    if (v.info.dimcount < 2) v.info.dim[1] = 1;
    return v.data && v.info.type == S("float32") && v.info.planecount >= 12;
}

// The upper bound keeps n <= 1 - n, so the range [n, 1 - n] used in vp_calc_plane is not empty. At
// 0.5 the range shrinks to the single value 0.5.
float clamp_nudge(float n)
{
    return n > 0.5f ? 0.5f : n > 0 ? n : 0.f;  // NaN reads as 0
}

GLenum primitive_of(const T *x)
{
    return x->gridmode ? GL_TRIANGLE_STRIP : GL_QUAD_STRIP;
}

void draw_strips(T *x)
{
    vp_draw_grid(x, primitive_of(x));
}

// Construction and release.

void *videoplane_new(long argc, atom *argv)
{
    symbol *dest = argc > 0 && argv && atom_gettype(argv) == atomtype_sym ? atom_getsym(argv) : S("");
    return tzl_gl_videoplane_new(dest);
}

// Setters: those that store and mark the rebuild do nothing without a value.

ruv_err set_displaylist(T *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av) return 0;
    x->displaylist = (char)atom_getlong(av);
    x->recalc = 1;
    return 0;
}

// The one setter of gridmode, nudge, the offsets and the scales, by the attribute's name.
ruv_err set_grid_value(T *x, void *attr, long ac, atom *av)
{
    if (ac < 1 || !av) return 0;
    // The attribute passes itself in, and its name tells which member to write.
    symbol *name = static_cast<symbol *>(tzl_object_method(attr, S("getname")));
    const struct {
        const char *name;
        float T::*field;
    } floats[] = {{"nudge", &T::nudge},
                  {"tex_offset_x", &T::tex_offset_x},
                  {"tex_offset_y", &T::tex_offset_y},
                  {"tex_scale_x", &T::tex_scale_x},
                  {"tex_scale_y", &T::tex_scale_y}};
    // Handled apart from the table because it is a char and the table points at float members.
    if (name == S("gridmode")) x->gridmode = (char)atom_getlong(av);
    for (const auto &f : floats)
        if (name == S(f.name)) x->*f.field = (float)atom_getfloat(av);
    x->recalc = 1;
    return 0;
}

ruv_err set_dim(T *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av || !x->chunk || !x->chunk->vertex_matrix) return 0;
    // One value changes the columns and keeps the rows, so that the plane stays a grid.
    atom dim[2];
    // At least 2 each way, since vp_calc_plane divides by columns - 1 and rows - 1. On a 20 x 20
    // plane, a lone 40 gives 40 x 20 and a lone 1 gives 2 x 20.
    for (long i = 0; i < 2; ++i)
        atom_setlong(dim + i, std::max(2L, i < ac ? (long)atom_getlong(av + i) : x->dim[i]));
    tzl_object_method_typed(x->chunk->vertex_matrix, S("dim"), 2, dim, nullptr);
    t_tzl_matrix_info info;
    tzl_matrix_info_default(&info);
    // The size is read back from the matrix, so that x->dim reports what the matrix really holds
    // and not what was asked for.
    tzl_object_method(x->chunk->vertex_matrix, S("getinfo"), &info);
    x->dim[0] = info.dim[0];
    x->dim[1] = info.dimcount > 1 ? info.dim[1] : 1;
    x->recalc = 1;
    return 0;
}

ruv_err set_preserve_aspect(T *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av || !x->ob3d) return 0;
    x->preserve_aspect = (char)atom_getlong(av);
    if (x->preserve_aspect) {
        x->saved_transform_reset = tzl_attr_getlong(x, S("transform_reset"));
        tzl_attr_setlong(x, S("transform_reset"), kPreserveAspectReset);
    } else {
        tzl_attr_setlong(x, S("transform_reset"), (long)x->saved_transform_reset);
    }
    return 0;
}

ruv_err set_client_storage(T *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av) return 0;
    x->client_storage = atom_getlong(av);
    // Any non-zero value selects "dynamic" and zero "static". Without a texture the value is just
    // stored.
    if (x->texture) tzl_attr_setsym(x->texture, S("mode"), S(x->client_storage ? "dynamic" : "static"));
    return 0;
}

// Messages.

void *make_layer(T *x)
{
    x->recalc = 1;
    // Set as an attribute and not as a plain field, so that set_preserve_aspect can switch
    // transform_reset as well.
    tzl_attr_setlong(x, S("preserve_aspect"), 1);
    tzl_attr_setlong(x, S("blend_enable"), 1);
    tzl_attr_setlong(x, S("depth_enable"), 0);
    return nullptr;
}

void *draw_method(T *x)
{
    return reinterpret_cast<void *>(tzl_gl_videoplane_draw(x));
}

void *dest_changed(T *x)
{
    // Vertices sent directly come from the chunk, which does not depend on the context; only a
    // compiled list has to be made again.
    if (x->displaylist) x->recalc = 1;
    return nullptr;
}

void *dest_closing(T *x)
{
    // The list's name has meaning only in the context that is closing, which must be current here.
    // Zeroing it keeps later code from using a stale name, and recalc makes the next draw compile
    // a new list.
    if (x->list) glDeleteLists(x->list, 1);
    x->list = 0;
    x->recalc = 1;
    return nullptr;
}

}  // namespace

extern "C" {

t_tzl_gl_videoplane *tzl_gl_videoplane_new(symbol *dest_name)
{
    if (!g_class) return nullptr;
    auto *x = static_cast<T *>(tzl_object_alloc(g_class));
    if (!x) return nullptr;
    tzl_ob3d_new(x, dest_name ? dest_name : S(""));
    x->chunk = tzl_glchunk_grid_new(S("quad_grid"), 12, 20, 20);
    x->recalc = 1;
    // Must agree with the 20 x 20 grid made above: set_dim takes the rows from here when it is
    // given one value.
    x->dim[0] = x->dim[1] = 20;
    x->interp = 1;
    x->nudge = 0.0001f;
    x->tex_scale_x = x->tex_scale_y = 1;
    x->rect_tex = 1;
    x->client_storage = 1;
    x->colormode = S("argb");
    const float white[4] = {1, 1, 1, 1};
    tzl_attr_setfloat_array(x, S("color"), 4, white);
    // tzl_ob3d_new has run by now, so the destination is taken from the ob3d; the argument stands
    // in only when there is no ob3d.
    symbol *drawto = x->ob3d ? x->ob3d->drawto[0] : dest_name;
    x->texture = owntexture::make(x, drawto, x->rect_tex, kClass, &x->texturename);
    if (x->texture) tzl_attr_setsym(x->texture, S("mode"), S("dynamic"));
    return x;
}

void tzl_gl_videoplane_free(t_tzl_gl_videoplane *x)
{
    if (!x) return;
    tzl_glchunk_delete(x->chunk);
    x->chunk = nullptr;
    // Needs the object itself as well as the list, so it runs before tzl_ob3d_free.
    drawables::delete_list(x, x->list);
    if (x->texture) tzl_object_free(x->texture);
    x->texture = nullptr;
    drawables::release_own_chunk(x->ob3d);
    tzl_ob3d_free(x);
}

long tzl_gl_videoplane_get_color(t_tzl_gl_videoplane *x, float *color)
{
    // On an error the caller's array is left untouched, so vp_calc_plane keeps the white it put
    // there.
    if (!x || !x->ob3d || !color) return TZL_ERR_INVALID_PTR;
    ob3d_get_color(x->ob3d, color);
    return 0;
}

long vp_calc_plane(t_tzl_gl_videoplane *x)
{
    Vertices v;
    if (!x || !vertices_of(x, v)) return TZL_ERR_INVALID_PTR;
    const long columns = v.info.dim[0], rows = v.info.dim[1];
    // Too small a grid is left as it was, which also keeps cw and rh below from being 0.
    if (columns < 2 || rows < 2) return 0;
    const double n = clamp_nudge(x->nudge);
    // A scale of 0 gives a factor of 0 and not infinity, so one texture coordinate covers the
    // whole axis.
    const double kx = x->tex_scale_x != 0 ? 1.0 / x->tex_scale_x : 0.0;
    const double ky = x->tex_scale_y != 0 ? 1.0 / x->tex_scale_y : 0.0;
    const double ox = x->tex_offset_x, oy = x->tex_offset_y;
    // Written so that a NaN fails the comparison and becomes n.
    auto clamp = [n](double w) { return w > n ? std::min(w, 1 - n) : n; };
    float colour[4] = {1, 1, 1, 1};
    tzl_gl_videoplane_get_color(x, colour);
    const double cw = double(columns - 1), rh = double(rows - 1);
    for (long i = 0; i < rows; ++i) {
        const double y = 2.0 * double(i) / rh - 1.0;
        // Scaling is anchored at t = 1. With n = 0.0001, scale 1 and no offset, t runs from 0.0001
        // in row 0 (y = -1) to 0.9999 in the last row (y = 1). Scale 2 halves the span: row 0 gets
        // 1 - 0.9999 / 2 = 0.50005, and the last row's 0.99995 is clamped to 0.9999.
        const double t = clamp(1.0 + oy - (n + (1 - 2 * n) * double(rows - 1 - i) / rh) * ky);
        for (long j = 0; j < columns; ++j) {
            float *p = v.at(j, i);
            // Here the anchor is s = 0, at the last column, where x = -1; column 0 has x = 1. An
            // offset of 0.25 at scale 1 lowers column 0 from 0.9999 to 0.7499, and the last
            // column, pushed below zero, is clamped to n.
            const double s = clamp((n + (1 - 2 * n) * double(columns - 1 - j) / cw) * kx - ox);
            // Position in 0-2, texture coordinates in 3-4, normal in 5-7, colour in 8-11.
            // vp_draw_grid and vp_color_surface read and write by these same positions, so they
            // have to change together.
            const float vertex[12] = {float(1.0 - 2.0 * double(j) / cw),
                                      float(y),
                                      0,
                                      float(s),
                                      float(t),
                                      0,
                                      0,
                                      1,
                                      colour[0],
                                      colour[1],
                                      colour[2],
                                      colour[3]};
            std::memcpy(p, vertex, sizeof vertex);
        }
    }
    return 0;
}

long vp_draw_grid(t_tzl_gl_videoplane *x, GLenum primitive)
{
    tzl_gl_drawinfo di;
    Vertices v;
    // A non-zero result from tzl_gl_drawinfo_setup means there is nothing to draw with; the
    // function still returns 0.
    if (!x || tzl_gl_drawinfo_setup(x, &di) || !vertices_of(x, v) || v.info.dim[1] < 2) return 0;
    const long columns = v.info.dim[0];
    // One strip for each pair of neighbouring rows: 20 rows of 20 columns make 19 strips of 40
    // vertices. Going down each column in turn gives the order that quad strips and triangle
    // strips both take.
    for (long r = 0; r + 1 < v.info.dim[1]; ++r) {
        glBegin(primitive);
        for (long j = 0; j < columns; ++j)
            for (long i = r; i <= r + 1; ++i) {
                const float *p = v.at(j, i);
                // The colour planes are not sent, so the strips take the current GL colour.
                glNormal3f(p[5], p[6], p[7]);
                tzl_gl_texcoord2f(&di, p[3], p[4]);
                glVertex3f(p[0], p[1], p[2]);
            }
        glEnd();
    }
    return 0;
}

long vp_color_surface(t_tzl_gl_videoplane *x)
{
    Vertices v;
    if (!x || !vertices_of(x, v)) return TZL_ERR_INVALID_PTR;
    float colour[4];
    tzl_gl_videoplane_get_color(x, colour);
    // The first vertex stands for the whole grid, because vp_calc_plane and the loop below give
    // all vertices one colour. This keeps an unchanged colour from costing a pass over the matrix.
    if (std::memcmp(v.at(0, 0) + 8, colour, sizeof colour) == 0) return 0;
    for (long i = 0; i < v.info.dim[1]; ++i)
        for (long j = 0; j < v.info.dim[0]; ++j) std::memcpy(v.at(j, i) + 8, colour, sizeof colour);
    return 0;
}

long tzl_gl_videoplane_draw(t_tzl_gl_videoplane *x)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    // Stored back, so the attribute afterwards reads as the value in use.
    x->nudge = clamp_nudge(x->nudge);
    if (x->recalc) {
        // The vertices must be ready before the list is compiled, since the list records the
        // values sent while it is being built.
        if (x->chunk && x->chunk->vertex_matrix) vp_calc_plane(x);
        if (x->displaylist) drawables::recompile_list(x, x->list, [x] { draw_strips(x); });
        x->recalc = 0;
    }
    if (!x->chunk || !x->chunk->vertex_matrix) return 0;
    if (x->ob3d && x->ob3d->matrixoutput) {
        // A change of colour does not raise recalc, so the matrix is brought up to date here, just
        // before it is handed over.
        vp_color_surface(x);
        return tzl_ob3d_draw_chunk(x->ob3d, x->chunk);
    }
    // A list of 0 means none was compiled, and the strips are then sent directly.
    if (x->displaylist && x->list)
        glCallList(x->list);
    else
        draw_strips(x);
    if (x->ob3d && x->ob3d->boundcalc) tzl_ob3d_calcbounds(x, x->chunk, nullptr);
    return 0;
}

long tzl_gl_videoplane_init(void)
{
    if (g_class) return 0;
    t_tzl_class *c = tzl_class_new("tzl_gl_videoplane", M(videoplane_new), M(tzl_gl_videoplane_free),
                                   (long)sizeof(T), (long)TZL_NEW_ATOMS, 0L);
    if (!c) return TZL_ERR_GENERIC;
    if (!tzl_ob3d_setup(c, (long)offsetof(T, ob3d), 0)) return TZL_ERR_GENERIC;
    const long flags = TZL_ATTR_DEFER_GET | TZL_ATTR_DEFER_SET;
    const tzl_gl_attr_entry attrs[] = {
        {"dim", "long", flags, nullptr, M(set_dim), (long)offsetof(T, dim), 2},
        {"displaylist", "char", flags, nullptr, M(set_displaylist), (long)offsetof(T, displaylist)},
        {"preserve_aspect", "char", flags, nullptr, M(set_preserve_aspect),
         (long)offsetof(T, preserve_aspect)},
        {"gridmode", "char", flags, nullptr, M(set_grid_value), (long)offsetof(T, gridmode)},
        {"nudge", "float32", flags, nullptr, M(set_grid_value), (long)offsetof(T, nudge)},
        {"tex_offset_x", "float32", flags, nullptr, M(set_grid_value), (long)offsetof(T, tex_offset_x)},
        {"tex_offset_y", "float32", flags, nullptr, M(set_grid_value), (long)offsetof(T, tex_offset_y)},
        {"tex_scale_x", "float32", flags, nullptr, M(set_grid_value), (long)offsetof(T, tex_scale_x)},
        {"tex_scale_y", "float32", flags, nullptr, M(set_grid_value), (long)offsetof(T, tex_scale_y)},
        {"client_storage", "long", flags, nullptr, M(set_client_storage), (long)offsetof(T, client_storage)},
    };
    for (const tzl_gl_attr_entry &a : attrs) tzl_gl_add_offset_attr(c, a);
    const tzl_gl_attr_label labels[] = {
        {"displaylist", "Displaylist", "onoff"},
        {"preserve_aspect", "Preserve Aspect Ratio of Input", "onoff"},
        {"gridmode", "Grid Mode", "enumindex", "trigrid quadgrid"},
        {"interp", "Interp", "onoff"},
        {"nudge", "Nudge"},
        {"tex_offset_x", "Tex Offset X"},
        {"tex_offset_y", "Tex Offset Y"},
        {"tex_scale_x", "Tex Scale X"},
        {"tex_scale_y", "Tex Scale Y"},
        {"rect_tex", "Rect Tex"},
        {"client_storage", "Client Storage"},
        {"colormode", "Colormode", "enum", "argb uyvy"},
        {"texturename", "Texture Name"},
    };
    tzl_gl_add_attr_labels(c, labels);
    owntexture::add_to_class<T, kClass>(c);
    const tzl_gl_method_entry privates[] = {
        {M(make_layer), "make_layer"},
        {M(draw_method), "ob3d_draw"},
        {M(dest_changed), "dest_changed"},
        {M(dest_closing), "dest_closing"},
    };
    tzl_gl_add_methods(c, privates, (long)TZL_METHOD_PRIVATE);
    tzl_class_register(c);
    // Set once all steps have succeeded; until then tzl_gl_videoplane_new returns null.
    g_class = c;
    return 0;
}

}  // extern "C"
