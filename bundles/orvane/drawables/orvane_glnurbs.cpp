// The NURBS surface class: construction with a random bicubic 4 x 4 net, the
// attributes that reshape the evaluation, the control net from a matrix or at random,
// and the draw: the evaluated grid as quad strips (optionally from a display list of
// the destination's context) with the control net over it, or the chunk sent out.
#include <GL/gl.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "bundles/orvane/context/tzl_glattrs.h"
#include "bundles/orvane/context/tzl_glcontext.h"
#include "bundles/orvane/entry/tzl_glutil.h"
#include "orvane_drawchunk_internal.h"
#include "orvane_glmesh_internal.h"
#include "ruv/atom.h"
#include "ruv/symbol.h"
#include "tzl_glnurbs.h"

// Declared by hand with C linkage, so the linker does not compare parameter types: a change to the
// function's signature must be repeated here.
extern "C" long tzl_ob3d_draw_chunk(void *ob3d, void *chunk);

namespace {

using mesh::data_of;
using mesh::info_of;
using mesh::M;
using mesh::S;

// Null until tzl_gl_nurbs_init has registered the class. It guards against a second registration,
// and tzl_gl_nurbs_new allocates from it, so init has to run first.
t_tzl_class *g_class = nullptr;

// The order attribute shows the degree, which is the order less one. 255 therefore stands for
// order 256, the most that the fixed array in the basis evaluation holds; the two limits must move
// together.
constexpr long kMaxShownOrder = 255;

// Makes a float32 matrix of w columns by h rows. The type matters because rand_surface and the
// evaluation read the cells as floats.
void *new_control(long planes, long w, long h)
{
    t_tzl_matrix_info info;
    tzl_matrix_info_default(&info);
    info.type = S("float32");
    info.planecount = planes;
    info.dimcount = 2;
    info.dim[0] = w;
    info.dim[1] = h;
    return tzl_object_new(S("tzl_matrix"), &info);
}

// The knots made anew for the current orders and counts; the surface is evaluated again.
void remake_knots(t_tzl_gl_nurbs *x)
{
    // The tables' size depends on count and order, so a change of either needs new storage before
    // the knots are filled. If allocation fails the pointers stay null, and nurbs_calc_surface
    // refuses to evaluate.
    if (tzl_gl_nurbs_allocknots(x) == 0) tzl_gl_nurbs_autoknots(x);
    x->dirty = 1;
}

// Uniform integers from the calling thread's own generator.
long random_value()
{
    thread_local std::mt19937 generator{std::random_device{}()};
    // The remainder lies in 0 to 65534; the scale factors in rand_surface are chosen for this
    // range.
    return long(generator() % 65535u);
}

// Rewrites the control points in place as a jittered grid. Size, orders and knots stay as they
// are, so the caller only has to mark the surface dirty.
void rand_surface(t_tzl_gl_nurbs *x)
{
    const t_tzl_matrix_info info = info_of(x->ctlmatrix);
    char *data = data_of(x->ctlmatrix);
    if (!data || info.planecount < 3) return;
    const long cols = info.dim[0], rows = info.dimcount > 1 ? info.dim[1] : 1;
    // At least 1, so a net with a single column or row does not divide by zero.
    const float cw = float(std::max(cols - 1, 1L)), rw = float(std::max(rows - 1, 1L));
    for (long j = 0; j < rows; ++j)
        for (long i = 0; i < cols; ++i) {
            auto *p = reinterpret_cast<float *>(data + j * info.dimstride[1] + i * info.dimstride[0]);
            // The scaled random part stays just under 0.5, half a cell. With 4 columns, column 0
            // falls between -0.5 and about -0.33, and column 3 between 0.5 and about 0.67, so
            // columns keep their order.
            p[0] = (float(random_value()) * 7.629453e-6f + float(i)) / cw - 0.5f;
            p[1] = (float(random_value()) * 7.629453e-6f + float(j)) / rw - 0.5f;
            // Height spreads from -0.5 to just under 0.5.
            p[2] = float(random_value()) * 1.5259022e-5f - 0.5f;
            // A fourth plane is the weight; 1 gives each point equal pull.
            if (info.planecount >= 4) p[3] = 1;
        }
}

// A list name belongs to the context that made it, so that context should be current here. Zero
// means no list, which makes repeated calls harmless.
void delete_list(t_tzl_gl_nurbs *x)
{
    if (x->list) glDeleteLists(GLuint(x->list), 1);
    x->list = 0;
}

// ---- Drawing ----

long draw_grid(void *drawable, void *matrix, GLenum primitive)
{
    tzl_gl_drawinfo di;
    if (const long err = tzl_gl_drawinfo_setup(drawable, &di)) return err;
    const t_tzl_matrix_info info = info_of(matrix);
    const char *data = data_of(matrix);
    const long rows = info.dimcount > 1 ? info.dim[1] : 1, planes = info.planecount;
    // A matrix that cannot form a strip is skipped without an error: a strip needs two rows, and
    // the cells are read as floats.
    if (!data || rows < 2 || planes < 3 || planes > 16 || info.type != S("float32")) return 0;
    // Planes 0 to 2 are the position, 3 and 4 the texture coordinate, 5 to 7 the normal. A control
    // net has 3 or 4 planes, so only its position is sent and a weight in plane 3 is never taken
    // for a texture coordinate.
    auto vertex = [&](long c, long r) {
        const auto *v = reinterpret_cast<const float *>(data + r * info.dimstride[1] + c * info.dimstride[0]);
        if (planes >= 8) glNormal3f(v[5], v[6], v[7]);
        if (planes >= 5) tzl_gl_texcoord2f(&di, v[3], v[4]);
        glVertex3f(v[0], v[1], v[2]);
    };
    // Each strip joins row r to row r + 1, alternating between them as a quad strip requires. A 20
    // x 20 grid gives 19 strips of 40 vertices.
    for (long r = 0; r + 1 < rows; ++r) {
        glBegin(primitive);
        for (long c = 0; c < info.dim[0]; ++c) {
            vertex(c, r);
            vertex(c, r + 1);
        }
        glEnd();
    }
    return 0;
}

// Unlike draw_grid this accepts a single row, since points need no neighbour.
void draw_grid_points(void *matrix)
{
    const t_tzl_matrix_info info = info_of(matrix);
    const char *data = data_of(matrix);
    if (!data || info.planecount < 3 || info.type != S("float32")) return;
    for (long r = 0; r < (info.dimcount > 1 ? info.dim[1] : 1); ++r) {
        glBegin(GL_POINTS);
        for (long c = 0; c < info.dim[0]; ++c)
            glVertex3fv(
                reinterpret_cast<const float *>(data + r * info.dimstride[1] + c * info.dimstride[0]));
        glEnd();
    }
}

// Draws the surface first and the control net after it. Only the surface's error is returned; a
// failure while drawing the net is dropped.
long draw_nurbs(t_tzl_gl_nurbs *x)
{
    const long err = draw_grid(x, x->chunk->vertex_matrix, GL_QUAD_STRIP);
    if (!x->ctlshow || !x->ctlmatrix) return err;
    glColor4f(1, 0, 0, 1);
    // draw_grid emits filled quads, so line mode is what turns the net into a wireframe.
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    // Without the depth test the net stays visible through the surface; without lighting and
    // texture the plain red and blue come out unchanged.
    for (GLenum cap : {GL_DEPTH_TEST, GL_LIGHTING, GL_LIGHT0, GL_NORMALIZE, GL_TEXTURE_2D}) glDisable(cap);
    draw_grid(x, x->ctlmatrix, GL_QUAD_STRIP);
    glColor4f(0, 0, 1, 1);
    glPointSize(4);
    draw_grid_points(x->ctlmatrix);
    return err;
}

// Records draw_nurbs into a new list, so the vertices must be evaluated before the call. The
// context current on entry is put back at the end.
void compile_list(t_tzl_gl_nurbs *x)
{
    tzl_gl_context *before = tzl_gl_get_context();
    if (tzl_ob3d_set_context(x) != 0 && !before) return;
    delete_list(x);
    // glGenLists returns 0 on failure; x->list then stays 0 and tzl_gl_nurbs_draw falls back to
    // drawing directly.
    x->list = (long)glGenLists(1);
    if (x->list) {
        glNewList(GLuint(x->list), GL_COMPILE);
        draw_nurbs(x);
        glEndList();
    }
    tzl_gl_set_context(before);
}

}  // namespace

// ---- Construction ----

t_tzl_gl_nurbs *tzl_gl_nurbs_new(symbol *dest_name)
{
    auto *x = static_cast<t_tzl_gl_nurbs *>(tzl_object_alloc(g_class));
    if (!x) return nullptr;
    tzl_ob3d_new(x, dest_name ? dest_name : S(""));
    x->chunk = tzl_glchunk_grid_new(S("quad_grid"), 12, 20, 20);
    x->dirty = 1;
    x->dim[0] = x->dim[1] = 20;
    x->dimcount = 2;
    // Three planes means no weights. The 4 x 4 size must agree with the counts set below.
    x->ctlmatrix = new_control(3, 4, 4);
    x->order[0] = x->order[1] = 4;
    x->count[0] = x->count[1] = 4;
    // Needs the orders and counts above, which give the size of the tables.
    remake_knots(x);
    rand_surface(x);
    return x;
}

void tzl_gl_nurbs_free(t_tzl_gl_nurbs *x)
{
    tzl_glchunk_delete(x->chunk);
    x->chunk = nullptr;
    // The list can only be deleted with the destination's context current, so this must precede
    // tzl_ob3d_free. The caller's context is restored afterwards.
    if (x->list) {
        tzl_gl_context *before = tzl_gl_get_context();
        if (tzl_ob3d_set_context(x) == 0) delete_list(x);
        tzl_gl_set_context(before);
    }
    if (x->ctlmatrix) tzl_object_free(x->ctlmatrix);
    x->ctlmatrix = nullptr;
    tzl_gl_nurbs_freeknots(x);
    drawables::release_own_chunk(x->ob3d);
    tzl_ob3d_free(x);
}

namespace {

// Only a leading symbol counts, as the destination's name; with no arguments or another type
// first, the name is empty.
void *nurbs_new(long argc, atom *argv)
{
    return tzl_gl_nurbs_new(argc > 0 && argv && atom_gettype(argv) == atomtype_sym ? atom_getsym(argv)
                                                                                   : S(""));
}

// ---- Attributes ----

ruv_err set_dim(t_tzl_gl_nurbs *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av || !x->chunk) return 0;
    atom a[2];
    // Both sizes are held to at least 2, the fewest rows draw_grid can join. With one argument the
    // second pass rereads it, and the line after the loop replaces it by the current row count: 30
    // on a 20 x 20 grid gives 30 x 20.
    for (long i = 0; i < 2; ++i)
        atom_setlong(a + i, std::max(2L, (long)atom_getlong(av + std::min(i, ac - 1))));
    if (ac < 2) atom_setlong(a + 1, x->dim[1]);
    if (atom_getlong(a) == x->dim[0] && atom_getlong(a + 1) == x->dim[1]) return 0;
    tzl_object_method_typed(x->chunk->vertex_matrix, S("dim"), 2, a, nullptr);
    // The sizes are read back from the matrix, so x->dim records what it holds and not what was
    // asked for.
    const t_tzl_matrix_info info = info_of(x->chunk->vertex_matrix);
    x->dim[0] = info.dim[0];
    x->dim[1] = info.dimcount > 1 ? info.dim[1] : 1;
    x->dirty = 1;
    return 0;
}

// Any nonzero value counts as 1. Dirty makes the next draw compile a list when switched on; when
// switched off, a list may remain but is not called.
ruv_err set_displaylist(t_tzl_gl_nurbs *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av || (atom_getlong(av) != 0) == (x->displaylist != 0)) return 0;
    x->displaylist = atom_getlong(av) != 0;
    x->dirty = 1;
    return 0;
}

// Answers with degrees: a stored order of 4 is shown as 3.
ruv_err get_order(t_tzl_gl_nurbs *x, void *, long *ac, atom **av)
{
    const long shown[2] = {x->order[0] - 1, x->order[1] - 1};
    return tzl_gl_attr_answer(shown, 2, ac, av);
}

// Takes degrees, clamps them to 1 to 255 and stores orders 2 to 256. A single value serves both
// directions, so 3 sets both orders to 4.
ruv_err set_order(t_tzl_gl_nurbs *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av) return 0;
    long order[2];
    for (long d = 0; d < 2; ++d)
        order[d] = std::clamp((long)atom_getlong(av + std::min(d, ac - 1)), 1L, kMaxShownOrder) + 1;
    if (order[0] == x->order[0] && order[1] == x->order[1]) return 0;
    x->order[0] = order[0];
    x->order[1] = order[1];
    remake_knots(x);
    return 0;
}

ruv_err get_closed(t_tzl_gl_nurbs *x, void *, long *ac, atom **av)
{
    return tzl_gl_attr_answer(x->closed, 2, ac, av);
}

ruv_err set_closed(t_tzl_gl_nurbs *x, void *, long ac, atom *av)
{
    // A missing value counts as open: a lone 1 closes the first direction and opens the second.
    const long closed[2] = {ac > 0 && av ? atom_getlong(av) != 0 : 0,
                            ac > 1 && av ? atom_getlong(av + 1) != 0 : 0};
    if (closed[0] == x->closed[0] && closed[1] == x->closed[1]) return 0;
    x->closed[0] = closed[0];
    x->closed[1] = closed[1];
    // The tables are sized for open and closed knots alike, so refilling them is enough.
    tzl_gl_nurbs_autoknots(x);
    x->dirty = 1;
    return 0;
}

// ---- Messages ----

void *ctlmatrix_method(t_tzl_gl_nurbs *x, symbol *s, long ac, atom *av)
{
    return reinterpret_cast<void *>(tzl_gl_nurbs_ctlmatrix(x, s, ac, av));
}

void *rand_method(t_tzl_gl_nurbs *x, symbol *, long, atom *)
{
    rand_surface(x);
    x->dirty = 1;
    return nullptr;
}

void *rebuild_geometry(t_tzl_gl_nurbs *x, symbol *, long, atom *)
{
    x->dirty = 1;
    return nullptr;
}

void *get_geometry(t_tzl_gl_nurbs *x)
{
    return x->geometry;
}

void *draw_method(t_tzl_gl_nurbs *x)
{
    return reinterpret_cast<void *>(tzl_gl_nurbs_draw(x));
}

// A display list is tied to a context, so the next draw must compile one for the new destination.
void *dest_changed(t_tzl_gl_nurbs *x)
{
    x->dirty = 1;
    return nullptr;
}

// Drops the list while its context still exists; dirty has it compiled again at the next draw.
void *dest_closing(t_tzl_gl_nurbs *x)
{
    delete_list(x);
    x->dirty = 1;
    return nullptr;
}

void *register_method(t_tzl_gl_nurbs *x, symbol *name)
{
    return tzl_object_register(x, name);
}

}  // namespace

extern "C" {

// Accepts a matrix name alone or after the word tzl_matrix. Unknown names and objects of another
// class are ignored and return 0.
long tzl_gl_nurbs_ctlmatrix(t_tzl_gl_nurbs *x, symbol *, long ac, atom *av)
{
    if (!x || ac < 1 || !av) return 0;
    if (ac >= 2 && atom_gettype(av) == atomtype_sym && atom_getsym(av) == S("tzl_matrix")) ++av;
    if (atom_gettype(av) != atomtype_sym) return 0;
    void *source = tzl_object_findregistered(atom_getsym(av));
    if (!source || tzl_object_classname(source) != S("tzl_matrix")) return 0;
    t_tzl_matrix_info info = info_of(source);
    info.type = S("float32");
    info.dimcount = 2;
    // Four planes keep the weights; any other count becomes three.
    info.planecount = info.planecount == 4 ? 4 : 3;
    if (info.dim[0] < 1 || info.dim[1] < 1) return 0;
    // The old knots fit the old counts. Freed first, they are null if setinfo fails, and the
    // evaluation then stops instead of using a net they do not match.
    tzl_gl_nurbs_freeknots(x);
    if (tzl_object_method(x->ctlmatrix, S("setinfo"), &info)) return TZL_ERR_GENERIC;
    tzl_object_method(x->ctlmatrix, S("frommatrix"), source, nullptr);
    const t_tzl_matrix_info now = info_of(x->ctlmatrix);
    x->count[0] = now.dim[0];
    x->count[1] = now.dim[1];
    remake_knots(x);
    return 0;
}

// Evaluates when dirty, then either sends the chunk out or draws it. Dirty is cleared whatever the
// result, so a refused evaluation is not tried again until some change sets it.
long tzl_gl_nurbs_draw(t_tzl_gl_nurbs *x)
{
    if (!x || !x->chunk) return TZL_ERR_INVALID_PTR;
    if (x->dirty) {
        nurbs_calc_surface(x, 1);
        // Must follow the evaluation, because the list records the vertices as they are now.
        if (x->displaylist) compile_list(x);
        x->dirty = 0;
    }
    // In matrix output nothing is drawn here, so the control net does not appear.
    if (x->ob3d && x->ob3d->matrixoutput) {
        if (!x->chunk->vertex_matrix) return 0;
        drawables::colour_chunk(x, x->chunk);
        return tzl_ob3d_draw_chunk(x->ob3d, x->chunk);
    }
    if (x->displaylist && x->list)
        glCallList(GLuint(x->list));
    else
        draw_nurbs(x);
    if (x->ob3d && x->ob3d->boundcalc && x->chunk->vertex_matrix)
        tzl_object_method(x, S("calcbounds"), x->chunk, nullptr);
    return 0;
}

long tzl_gl_nurbs_init(void)
{
    if (g_class) return 0;
    t_tzl_class *c = tzl_class_new("tzl_gl_nurbs", M(nurbs_new), M(tzl_gl_nurbs_free),
                                   (long)sizeof(t_tzl_gl_nurbs), (long)TZL_NEW_ATOMS, 0L);
    if (!c) return TZL_ERR_GENERIC;
    if (!tzl_ob3d_setup(c, (long)offsetof(t_tzl_gl_nurbs, ob3d), 0)) return TZL_ERR_GENERIC;
    constexpr long kUser = TZL_ATTR_DEFER_GET | TZL_ATTR_DEFER_SET;
    using X = t_tzl_gl_nurbs;
    // A null accessor leaves the field to the engine's default handling. The order attribute needs
    // its own getter because the field holds the order and the user sees the degree.
    const tzl_gl_attr_entry attrs[] = {
        {"dim", "long", kUser, nullptr, M(set_dim), (long)offsetof(X, dim), 2, (long)offsetof(X, dimcount)},
        {"displaylist", "long", kUser, nullptr, M(set_displaylist), (long)offsetof(X, displaylist)},
        {"ctlshow", "long", kUser, nullptr, nullptr, (long)offsetof(X, ctlshow)},
        {"order", "long", kUser, M(get_order), M(set_order), (long)offsetof(X, order), 2},
        {"closed", "long", kUser, M(get_closed), M(set_closed), (long)offsetof(X, closed), 2},
    };
    for (const tzl_gl_attr_entry &a : attrs) tzl_gl_add_offset_attr(c, a);
    const tzl_gl_attr_label labels[] = {
        {"dim", "Dim", nullptr, nullptr, true},
        {"displaylist", "Displaylist", "onoff"},
        {"ctlshow", "Ctlshow", "onoff"},
        {"order", "Order"},
        {"closed", "Closed"},
    };
    tzl_gl_add_attr_labels(c, labels);
    tzl_class_addmethod(c, M(ctlmatrix_method), "ctlmatrix", (long)TZL_METHOD_DEFER_LOW_REPLACE, 0L);
    tzl_class_addmethod(c, M(rand_method), "rand", (long)TZL_METHOD_DEFER_LOW, 0L);
    tzl_class_addmethod(c, M(rebuild_geometry), "rebuild_geometry", (long)TZL_METHOD_ATOMS, 0L);
    const tzl_gl_method_entry privates[] = {
        {M(get_geometry), "get_geometry"}, {M(draw_method), "ob3d_draw"},
        {M(dest_changed), "dest_changed"}, {M(dest_closing), "dest_closing"},
        {M(register_method), "register"},
    };
    tzl_gl_add_methods(c, privates, (long)TZL_METHOD_PRIVATE);
    tzl_class_register(c);
    // Set last, so an init that failed earlier can be called again.
    g_class = c;
    return 0;
}

}  // extern "C"
