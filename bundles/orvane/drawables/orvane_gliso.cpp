// The iso-surface class: its attributes (each change evaluates the surface at once when
// there is a field), the field it copies from the matrices it receives, its chunk sized
// for the worst case, drawing (at once or from a display list) and matrix output of the
// surface's vertices.
#include <GL/gl.h>

#include <cstring>
#include <type_traits>

#include "bundles/orvane/context/tzl_glattrs.h"
#include "orvane_drawables_list_internal.h"
#include "orvane_drawchunk_internal.h"
#include "orvane_iso_internal.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/post.h"
#include "ruv/symbol.h"

extern "C" long tzl_ob3d_draw_chunk(void *ob3d, void *chunk);

namespace {

using T = t_tzl_gl_isosurf;

t_tzl_class *g_class = nullptr;

// The largest chunk made: the rows of a matrix are counted in 32 bits.
constexpr long kMaxVertices = 0x7fffffffL;

symbol *S(const char *s)
{
    return gensym(s);
}

template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(fn);
}

// Vertices a cube can give: five triangles of cubes, two of each of six tetrahedra.
long vertices_per_cube(symbol *mode)
{
    // Any other symbol gives 0, which leaves the object without a chunk, and so with nothing to
    // draw, until a known mode is set.
    return mode == S("cubes") ? 15 : mode == S("tetra") ? 36 : 0;
}

void remake_chunk(T *x)
{
    // The old chunk goes first, so a failure below leaves a null chunk and not one of the wrong
    // size.
    tzl_glchunk_delete(x->chunk);
    x->chunk = nullptr;
    const long per_cube = vertices_per_cube(x->mode);
    const long cubes = x->dim[0] * x->dim[1] * x->dim[2];
    if (!per_cube) return;
    // Dividing the limit avoids overflowing the product cubes * per_cube. A grid of 20 x 20 x 20
    // has 8000 cubes and needs 120000 rows for "cubes" and 288000 for "tetra".
    if (cubes > kMaxVertices / per_cube ||
        !(x->chunk = tzl_glchunk_grid_new(S("quad_grid"), 12, 1, int32_t(cubes * per_cube)))) {
        object_error(nullptr, "tzl.gl.isosurf: no room for the surface of %ld x %ld x %ld cubes", x->dim[0],
                     x->dim[1], x->dim[2]);
    }
}

void evaluate_if_field(T *x)
{
    if (x->field) tzl_gl_isosurf_evaluate(x);
}

// The count must be above 0, as it divides; set_dim filters for that. The cell size is kept as a
// float and in 16.16 fixed point, cut off and not rounded: 20 cells give 0.05 and 3276.
void set_cells(T *x, int axis, long count)
{
    x->dim[axis] = count;
    x->cell[axis] = 1.0f / float(count);
    x->cell_fixed[axis] = long(x->cell[axis] * 65536.0f);
}

// The surface's vertices alone, in a chunk of triangles of their count.
tzl_glchunk *surface_chunk(T *x)
{
    char *from = nullptr, *to = nullptr;
    long row = 0, rows = 0, out_row = 0, out_rows = 0;
    // Despite its name, trianglecount is used here and in the draw loop as a number of vertices,
    // one per matrix row.
    if (x->trianglecount <= 0 || !iso::vertex_rows(x->chunk, &from, &row, &rows)) return nullptr;
    // The chunk of the last output is kept and only resized when its row count no longer fits.
    if (x->output &&
        (!iso::vertex_rows(x->output, &to, &out_row, &out_rows) || out_rows != x->trianglecount)) {
        atom dim[2];
        atom_setlong(dim, 1);
        atom_setlong(dim + 1, x->trianglecount);
        tzl_object_method_typed(x->output->vertex_matrix, S("dim"), 2, dim, nullptr);
    }
    if (!x->output) x->output = tzl_glchunk_grid_new(S("triangles"), 12, 1, int32_t(x->trianglecount));
    // The rows are looked up again because a resize may have moved the data, and the count is
    // checked so that the copy cannot run past the end.
    if (!x->output || !iso::vertex_rows(x->output, &to, &out_row, &out_rows) || out_rows != x->trianglecount)
        return nullptr;
    // Copied row by row, since the two matrices may have different strides.
    for (long i = 0; i < x->trianglecount; ++i)
        std::memcpy(to + i * out_row, from + i * row, 12 * sizeof(float));
    // The chunk still belongs to x, which uses it again for the next output and deletes it in
    // tzl_gl_isosurf_free.
    return x->output;
}

// Construction and release.

void *isosurf_new(long argc, atom *argv)
{
    symbol *dest = argc > 0 && argv && atom_gettype(argv) == atomtype_sym ? atom_getsym(argv) : S("");
    return tzl_gl_isosurf_new(dest);
}

// Attribute setters: equal values change nothing.

ruv_err set_mode(T *x, void *, long ac, atom *av)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    if (ac < 1 || !av || atom_gettype(av) != atomtype_sym || atom_getsym(av) == x->mode) return 0;
    x->mode = atom_getsym(av);
    x->lattice_stale = 1;
    // The chunk must fit the new mode before the surface is evaluated into it. set_dim keeps the
    // same order.
    remake_chunk(x);
    evaluate_if_field(x);
    return 0;
}

ruv_err set_dim(T *x, void *, long ac, atom *av)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    bool changed = false;
    for (long a = 0; a < ac && a < 3 && av; ++a) {
        const long v = atom_getlong(av + a);
        // Zero, negative and missing values leave their axis alone: 0 30 changes the second axis
        // and keeps the other two.
        if (v > 0 && v != x->dim[a]) {
            set_cells(x, int(a), v);
            changed = true;
        }
    }
    if (!changed) return 0;
    x->lattice_stale = 1;
    remake_chunk(x);
    evaluate_if_field(x);
    return 0;
}

ruv_err set_autocolor(T *x, void *, long ac, atom *av)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    if (ac < 1 || !av || atom_gettype(av) != atomtype_sym || atom_getsym(av) == x->autocolor) return 0;
    x->autocolor = atom_getsym(av);
    evaluate_if_field(x);
    return 0;
}

// The long and float attributes, by the field they keep and whether the lattice goes
// stale with them.
template <typename V, V T::*Field, bool Stale>
ruv_err set_value(T *x, void *, long ac, atom *av)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    if (ac < 1 || !av) return 0;
    // The type of the field picks the getter, so one template serves both kinds of attribute.
    const V v = std::is_floating_point_v<V> ? V(atom_getfloat(av)) : V(atom_getlong(av));
    if (v == x->*Field) return 0;
    x->*Field = v;
    // Stale is fixed per attribute in the table at the end: epsilon and autonormals make the
    // lattice stale, while isolevel and displaylist only evaluate the surface anew.
    if (Stale) x->lattice_stale = 1;
    evaluate_if_field(x);
    return 0;
}

// Messages.

void *matrix_method(T *x, symbol *s, long ac, atom *av)
{
    return reinterpret_cast<void *>(tzl_gl_isosurf_matrix(x, s, ac, av));
}

void *draw_method(T *x)
{
    return reinterpret_cast<void *>(tzl_gl_isosurf_draw(x));
}

void *dest_changed(T *x)
{
    // Only marked here; the next draw evaluates the surface. Without a list there is nothing tied
    // to the old destination.
    if (x->list) x->list_mark = 1;
    return nullptr;
}

void *dest_closing(T *x)
{
    // Zeroing the name makes the next draw compile a new list when displaylist is on, and the mark
    // has the surface evaluated before that.
    if (x->list) glDeleteLists(x->list, 1);
    x->list = 0;
    x->list_mark = 1;
    return nullptr;
}

void *register_method(T *x, symbol *name)
{
    return tzl_object_register(x, name);
}

}  // namespace

extern "C" {

t_tzl_gl_isosurf *tzl_gl_isosurf_new(symbol *dest_name)
{
    // Without a successful init there is no class to allocate from.
    if (!g_class) return nullptr;
    auto *x = static_cast<T *>(tzl_object_alloc(g_class));
    if (!x) return nullptr;
    tzl_ob3d_new(x, dest_name ? dest_name : S(""));
    x->mode = S("cubes");
    x->autocolor = S("none");
    x->autonormals = 1;
    x->isolevel = 1.0f;
    x->epsilon = 0.12f;
    // The cell counts have to be set before remake_chunk, which sizes the chunk from them. Nothing
    // is evaluated yet, as no field has arrived.
    for (int a = 0; a < 3; ++a) set_cells(x, a, 20);
    x->lattice_stale = 1;
    remake_chunk(x);
    return x;
}

void tzl_gl_isosurf_free(t_tzl_gl_isosurf *x)
{
    if (!x) return;
    tzl_glchunk_delete(x->chunk);
    tzl_glchunk_delete(x->output);
    x->chunk = x->output = nullptr;
    // The list, and below it the object's own chunk, are released while the 3D part still exists;
    // tzl_ob3d_free comes last.
    drawables::delete_list(x, x->list);
    iso::free_lattice(x);
    if (x->field) tzl_object_free(x->field);
    x->field = nullptr;
    drawables::release_own_chunk(x->ob3d);
    tzl_ob3d_free(x);
}

long tzl_gl_isosurf_matrix(t_tzl_gl_isosurf *x, symbol *, long argc, atom *argv)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    if (argc < 1 || !argv || atom_gettype(argv) != atomtype_sym) return 0;
    void *source = tzl_object_findregistered(atom_getsym(argv));
    if (!source || tzl_object_classname(source) != S("tzl_matrix")) {
        object_post(nullptr, "tzl.gl.isosurf: couldn't get matrix object!");
        return 0;
    }
    // The call returns the lock state the source had, and that state is put back after the copy,
    // so a lock held by someone else is not undone.
    const long locked = (long)(intptr_t)tzl_object_method(source, S("lock"), (void *)1L);
    t_tzl_matrix_info info;
    tzl_matrix_info_default(&info);
    tzl_object_method(source, S("getinfo"), &info);
    // The field has the source's size and planes but is float32 whatever the source's type.
    info.type = S("float32");
    if (x->field) tzl_object_free(x->field);
    // The field is the object's own copy, so a later attribute change can evaluate the surface
    // again without the source matrix.
    x->field = tzl_object_new(S("tzl_matrix"), &info);
    if (x->field) tzl_object_method(x->field, S("frommatrix"), source, nullptr);
    tzl_object_method(source, S("lock"), (void *)locked);
    x->lattice_stale = 1;
    return x->field ? tzl_gl_isosurf_evaluate(x) : TZL_ERR_OUT_OF_MEM;
}

long tzl_gl_isosurf_draw_triangles(t_tzl_gl_isosurf *x)
{
    char *data = nullptr;
    long row = 0, rows = 0;
    if (!x || !x->ob3d || !iso::vertex_rows(x->chunk, &data, &row, &rows)) return 0;
    float colour[4];
    ob3d_get_color(x->ob3d, colour);
    const bool own_colour = x->autocolor == S("none");
    // Limited to the rows there are, so a count left from a larger chunk cannot read past the end
    // of a smaller one.
    const long count = x->trianglecount < rows ? x->trianglecount : rows;
    glBegin(GL_TRIANGLES);
    for (long i = 0; i < count; ++i) {
        const auto *v = reinterpret_cast<const float *>(data + i * row);
        if (x->autonormals) glNormal3f(v[5], v[6], v[7]);
        // With autocolor "none" every vertex takes the drawable's colour; otherwise each uses its
        // own from planes 8 to 11.
        glColor4fv(own_colour ? colour : v + 8);
        glTexCoord2f(v[3], v[4]);
        // Moves the surface by half a unit on each axis, so (0.5, 0.5, 0.5) lands on the origin
        // and (1, 0, 0.5) on (0.5, -0.5, 0).
        glVertex3f(v[0] - 0.5f, v[1] - 0.5f, v[2] - 0.5f);
    }
    glEnd();
    return 0;
}

long tzl_gl_isosurf_draw(t_tzl_gl_isosurf *x)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    // The evaluation has to come before the list is compiled, or the list would be filled with the
    // old surface.
    if (x->list_mark) {
        evaluate_if_field(x);
        x->list_mark = 0;
    }
    // The list holds the drawable's colour too, so a new colour compiles it again.
    float colour[4] = {0, 0, 0, 0};
    if (x->ob3d) ob3d_get_color(x->ob3d, colour);
    // Compiled when marked stale, when absent, or when the colour differs from the one it was
    // compiled with, which is remembered right after.
    if (x->displaylist &&
        (x->list_stale || !x->list || std::memcmp(colour, x->list_color, sizeof colour) != 0)) {
        drawables::recompile_list(x, x->list, [x] { tzl_gl_isosurf_draw_triangles(x); });
        std::memcpy(x->list_color, colour, sizeof colour);
        x->list_stale = 0;
    }
    if (!x->chunk || !x->chunk->vertex_matrix) return 0;
    if (x->ob3d && x->ob3d->matrixoutput) {
        tzl_glchunk *surface = surface_chunk(x);
        // No surface, or no room for its copy, sends nothing and counts as success.
        return surface ? tzl_ob3d_draw_chunk(x->ob3d, surface) : 0;
    }
    // If no list could be made, the triangles are drawn directly.
    if (x->displaylist && x->list)
        glCallList(x->list);
    else
        tzl_gl_isosurf_draw_triangles(x);
    return 0;
}

long tzl_gl_isosurf_init(void)
{
    if (g_class) return 0;
    t_tzl_class *c = tzl_class_new("tzl_gl_isosurf", M(isosurf_new), M(tzl_gl_isosurf_free), (long)sizeof(T),
                                   (long)TZL_NEW_ATOMS, 0L);
    if (!c) return TZL_ERR_GENERIC;
    if (!tzl_ob3d_setup(c, (long)offsetof(T, ob3d), 0)) return TZL_ERR_GENERIC;
    const long flags = TZL_ATTR_DEFER_GET | TZL_ATTR_DEFER_SET;
    // Each entry ties an attribute to its setter and to the field it is read from. trianglecount
    // is read-only, as the evaluation produces it.
    const tzl_gl_attr_entry attrs[] = {
        {"mode", "symbol", flags, nullptr, M(set_mode), (long)offsetof(T, mode)},
        {"dim", "long", flags, nullptr, M(set_dim), (long)offsetof(T, dim), 3},
        {"autocolor", "symbol", flags, nullptr, M(set_autocolor), (long)offsetof(T, autocolor)},
        {"autonormals", "long", flags, nullptr, M(set_value<long, &T::autonormals, true>),
         (long)offsetof(T, autonormals)},
        {"isolevel", "float32", flags, nullptr, M(set_value<float, &T::isolevel, false>),
         (long)offsetof(T, isolevel)},
        {"epsilon", "float32", flags, nullptr, M(set_value<float, &T::epsilon, true>),
         (long)offsetof(T, epsilon)},
        {"displaylist", "long", flags, nullptr, M(set_value<long, &T::displaylist, false>),
         (long)offsetof(T, displaylist)},
        {"trianglecount", "long", flags | TZL_ATTR_READONLY, nullptr, nullptr,
         (long)offsetof(T, trianglecount)},
    };
    for (const tzl_gl_attr_entry &a : attrs) tzl_gl_add_offset_attr(c, a);
    const tzl_gl_attr_label labels[] = {
        {"mode", nullptr, "enum", "cubes tetra", true},
        {"dim", "Dim"},
        {"autocolor", "Autocolor"},
        {"autonormals", "Autonormals"},
        {"isolevel", "Isolevel", nullptr, nullptr, true},
        {"epsilon", "Epsilon", nullptr, nullptr, true},
        {"displaylist", "Displaylist"},
    };
    tzl_gl_add_attr_labels(c, labels);
    tzl_class_addmethod(c, M(matrix_method), "tzl_matrix", (long)TZL_METHOD_DEFER_LOW, 0L);
    const tzl_gl_method_entry privates[] = {
        {M(draw_method), "ob3d_draw"},
        {M(dest_changed), "dest_changed"},
        {M(dest_closing), "dest_closing"},
        {M(register_method), "register"},
    };
    tzl_gl_add_methods(c, privates, (long)TZL_METHOD_PRIVATE);
    tzl_class_register(c);
    // Set last, so tzl_gl_isosurf_new returns null until the whole class is registered.
    g_class = c;
    return 0;
}

}  // extern "C"
