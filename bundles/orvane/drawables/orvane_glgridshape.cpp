// The grid shape class: attributes, generation into the chunk, and the three ways of
// drawing (the inner mesh, immediate strips with an optional display list, matrix
// output). Where the bundle has no mesh class the mesh's way draws the strips.
#include <GL/gl.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "bundles/orvane/context/tzl_glattrs.h"
#include "bundles/orvane/context/tzl_glcontext.h"
#include "bundles/orvane/context/tzl_glprocs.h"
#include "bundles/orvane/entry/tzl_glutil.h"
#include "orvane_drawchunk_internal.h"
#include "orvane_gridshape_internal.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/symbol.h"
#include "tzl_glgridshape.h"

extern "C" long tzl_ob3d_draw_chunk(void *ob3d, void *chunk);

namespace {

// Set as the last step of the init function, which uses it to tell that the class is already
// there; the constructor allocates from it.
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

bool immediate(const t_tzl_gl_gridshape *x)
{
    return x->cache_mode == S("immediate");
}

// A null matrix yields the default info, so callers can read the fields without a check of their
// own.
t_tzl_matrix_info info_of(void *matrix)
{
    t_tzl_matrix_info info;
    tzl_matrix_info_default(&info);
    if (matrix) tzl_object_method(matrix, S("getinfo"), &info);
    return info;
}

char *data_of(void *matrix)
{
    char *data = nullptr;
    if (matrix) tzl_object_method(matrix, S("getdata"), &data);
    return data;
}

void *new_tangents(long w, long h)
{
    t_tzl_matrix_info info;
    tzl_matrix_info_default(&info);
    info.type = S("float32");
    info.planecount = 3;
    info.dimcount = 2;
    info.dim[0] = w;
    info.dim[1] = h;
    return tzl_object_new(S("tzl_matrix"), &info);
}

// The colour through the attribute's getter; other than four values leave it.
bool read_colour(t_tzl_gl_gridshape *x, float colour[4])
{
    return tzl_attr_getfloat_array(x, S("color"), 4, colour) == 4;
}

void colour_surface(t_tzl_gl_gridshape *x)
{
    drawables::colour_chunk(x, x->chunk);
}

void resubmit(t_tzl_gl_gridshape *x)
{
    // The tangents are handed over before the vertices, so the mesh has both from the same
    // generation once the vertex matrix arrives. Without a mesh or a chunk there is nothing to
    // send.
    if (!x->mesh || !x->chunk) return;
    atom a;
    atom_setobj(&a, x->tangents);
    tzl_object_method_typed(x->mesh, S("tangent_matrix"), 1, &a, nullptr);
    tzl_attr_setlong(x->mesh, S("input_type"), 0);
    atom_setobj(&a, x->chunk->vertex_matrix);
    tzl_object_method_typed(x->mesh, S("tzl_matrix"), 1, &a, nullptr);
}

void set_mesh_cache_mode(t_tzl_gl_gridshape *x)
{
    // "immediate" is not passed on, because drawing then goes round the mesh, which keeps the mode
    // it had. Otherwise displaylist wins over the cache mode: with displaylist on and
    // "vertexbuffer" chosen, the mesh is told "displaylist".
    if (!x->mesh || immediate(x)) return;
    tzl_attr_setsym(x->mesh, S("cache_mode"), x->displaylist ? S("displaylist") : x->cache_mode);
}

void delete_list(t_tzl_gl_gridshape *x)
{
    // glDeleteLists acts on the current context, so callers must have the right one current. A
    // name of 0 stands for no list.
    if (x->list) glDeleteLists(x->list, 1);
    x->list = 0;
}

// The list deleted in the drawable's own context, made current for it when none is.
void delete_list_in_context(t_tzl_gl_gridshape *x)
{
    if (!x->list) return;
    tzl_gl_context *before = tzl_gl_get_context();
    // The name is forgotten even when no context could be made current, so it is not used again.
    // If no context was current on entry, none is left current on return.
    if (before || tzl_ob3d_set_context(x) == 0) delete_list(x);
    x->list = 0;
    if (!before) tzl_gl_set_context(nullptr);
}

// Strips of row pairs, each vertex of row i then of row i + 1 column by column, with
// what the plane count holds: position; texture coordinates on every fed unit from 5
// planes; normals from 8. The matrix's rows are drawn as arrays in place.
long draw_grid(t_tzl_gl_gridshape *x)
{
    tzl_gl_drawinfo di;
    if (tzl_gl_drawinfo_setup(x, &di) || !x->chunk) return TZL_ERR_GENERIC;
    const t_tzl_matrix_info info = info_of(x->chunk->vertex_matrix);
    const char *data = data_of(x->chunk->vertex_matrix);
    // A strip joins two rows, so a matrix with a single row draws nothing and is not an error.
    if (!data || info.dimcount < 2 || info.dim[1] < 2) return 0;
    const long planes = info.planecount, w = info.dim[0];
    // The indices below treat the whole matrix as one array with a single stride, which holds only
    // when rows follow each other without padding. For example, 20 cells of 48 bytes need a row
    // stride of exactly 960.
    if (planes < 3 || planes > 16 || info.dimstride[1] != w * info.dimstride[0]) return 0;
    const GLsizei stride = GLsizei(info.dimstride[0]);
    const auto *v = reinterpret_cast<const float *>(data);
    // The array pointers set below point into the matrix's memory. Saving the client state here
    // and restoring it at the end keeps them from outliving this call.
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, stride, v);
    if (planes >= 8) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, stride, v + 5);
    }
    tzl_gl_proctable *gl = _tzl_gl_get_proctable();
    // At least one unit is fed even when no texture is active. With fewer than 5 planes there are
    // no coordinates to feed, so the count is 0.
    const long units = planes >= 5 ? std::max(1L, tzl_gl_drawinfo_active_textures(&di)) : 0;
    for (long u = 0; u < units; ++u) {
        if (gl && gl->ClientActiveTexture) gl->ClientActiveTexture(GLenum(GL_TEXTURE0 + u));
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, stride, v + 3);
    }
    // The client unit goes back to the first one, so later array calls do not act on the last unit
    // of the loop.
    if (units > 0 && gl && gl->ClientActiveTexture) gl->ClientActiveTexture(GL_TEXTURE0);
    std::vector<GLuint> strip(size_t(2 * w));
    for (long i = 0; i + 1 < info.dim[1]; ++i) {
        // With w = 3 the first strip is 0, 3, 1, 4, 2, 5: a zigzag between row 0 and row 1. The
        // same order suits quad strips and triangle strips, so gridmode changes just the primitive
        // passed below.
        for (long j = 0; j < w; ++j) {
            strip[size_t(2 * j)] = GLuint(i * w + j);
            strip[size_t(2 * j + 1)] = GLuint((i + 1) * w + j);
        }
        glDrawElements(x->gridmode ? GL_TRIANGLE_STRIP : GL_QUAD_STRIP, GLsizei(2 * w), GL_UNSIGNED_INT,
                       strip.data());
    }
    glPopClientAttrib();
    return 0;
}

// A list there is compiled anew under its name, which replaces what it held.
void compile_list(t_tzl_gl_gridshape *x)
{
    // glGenLists gives 0 when it fails. The list then stays absent, and the draw falls back to
    // strips drawn directly.
    if (!x->list) x->list = glGenLists(1);
    if (!x->list) return;
    glNewList(x->list, GL_COMPILE);
    // While a list is compiled, OpenGL reads the vertex arrays and stores their values in it.
    // Later changes to the matrix therefore do not show until the list is compiled again, which is
    // what list_stale asks for.
    draw_grid(x);
    glEndList();
    x->list_stale = 0;
}

// Brings geometry, list and bounds request up to date ahead of a draw. It leaves rebuild set,
// since the last line still needs it; tzl_gl_gridshape_draw clears the flag when it is done.
void prepare(t_tzl_gl_gridshape *x)
{
    if (x->mesh) tzl_attr_setlong(x->mesh, S("texunits"), ob3d_texture_count(x->ob3d));
    // This must come before the list is compiled: the recalculation writes the new vertices and
    // marks the list stale, so the next step picks them up.
    if (x->rebuild) tzl_gl_gridshape_recalc(x);
    // A list of this object's own is kept just for the immediate mode. In the other modes the mesh
    // is told to use a display list itself.
    if (x->displaylist && immediate(x) && (x->list_stale || !x->list)) {
        tzl_gl_context *before = tzl_gl_get_context();
        if (before || tzl_ob3d_set_context(x) == 0) compile_list(x);
        if (!before) tzl_gl_set_context(nullptr);
    }
    const long boundcalc = x->ob3d ? x->ob3d->boundcalc : 0;
    if (x->mesh && tzl_attr_getlong(x->mesh, S("boundcalc")) != boundcalc)
        tzl_attr_setlong(x->mesh, S("boundcalc"), boundcalc);
    // The bounds are only asked for here and are copied at the end of the draw.
    if (boundcalc && x->rebuild) x->bounds_pending = 1;
}

void copy_bounds(t_tzl_gl_gridshape *x)
{
    float bounds[6];
    // The mesh's bounds are preferred. Without a mesh, or when it does not give six values, they
    // are computed from the chunk's vertices.
    if (x->mesh && tzl_attr_getfloat_array(x->mesh, S("bounds"), 6, bounds) == 6)
        tzl_attr_setfloat_array(x, S("bounds"), 6, bounds);
    else if (x->chunk)
        tzl_ob3d_calcbounds(x, x->chunk, nullptr);
}

// Construction and release.

void *gridshape_new(long argc, atom *argv)
{
    auto *x = static_cast<t_tzl_gl_gridshape *>(tzl_object_alloc(g_class));
    if (!x) return nullptr;
    // A first argument that is missing or not a symbol gives an empty destination name.
    symbol *dest = argc > 0 && atom_gettype(argv) == atomtype_sym ? atom_getsym(argv) : S("");
    // The matrices made below hold no shape yet, so the first draw has to generate one.
    x->rebuild = 1;
    x->shape = S("sphere");
    x->dim[0] = x->dim[1] = 20;
    x->dimcount = 2;
    x->rad_minor = 0.5f;
    x->cache_mode = S("vertexarray");
    // Size and planes match the dim set above. The 12 planes are position (0 to 2), texture
    // coordinates (3, 4), normal (5 to 7) and colour (8 to 11), the layout draw_grid and the
    // colouring read by offset.
    x->chunk = tzl_glchunk_grid_new(S("quad_grid"), 12, 20, 20);
    x->tangents = new_tangents(20, 20);
    tzl_ob3d_new(x, dest);
    // Without the class, mesh stays null, and each use of it in this class tests for that.
    if (tzl_class_findbyname(S("tzl_gl_mesh"))) {
        atom a;
        atom_setsym(&a, dest);
        x->mesh = tzl_object_new(S("tzl_gl_mesh"), (void *)1L, &a);
        if (x->mesh) {
            tzl_attr_setlong(x->mesh, S("automatic"), 0);
            tzl_attr_setsym(x->mesh, S("draw_mode"), S("quad_grid"));
            tzl_attr_setlong(x->mesh, S("use_color"), 0);
        }
    }
    return x;
}

void gridshape_free(t_tzl_gl_gridshape *x)
{
    // The list goes first because deleting it may need the object's 3D part to make a context
    // current. That part is released last, after the own chunk that hangs on it.
    delete_list_in_context(x);
    tzl_glchunk_delete(x->chunk);
    x->chunk = nullptr;
    if (x->tangents) tzl_object_free(x->tangents);
    if (x->mesh) tzl_object_free(x->mesh);
    drawables::release_own_chunk(x->ob3d);
    tzl_ob3d_free(x);
}

// Attribute setters: equal values change nothing.

ruv_err set_shape(t_tzl_gl_gridshape *x, void *, long ac, atom *av)
{
    // Symbols are unique per name, so comparing pointers compares names.
    if (ac < 1 || !av || atom_gettype(av) != atomtype_sym || atom_getsym(av) == x->shape) return 0;
    x->shape = atom_getsym(av);
    x->rebuild = 1;
    return 0;
}

ruv_err set_dim(t_tzl_gl_gridshape *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av || !x->chunk) return 0;
    long dim[2] = {x->dim[0], x->dim[1]};
    // Each value is raised to at least 2, the smallest grid with a cell in it, and a missing
    // second value keeps the old one. From 20 x 20, a lone 1 gives 2 x 20.
    for (long i = 0; i < ac && i < 2; ++i) dim[i] = std::max(2L, (long)atom_getlong(av + i));
    if (dim[0] == x->dim[0] && dim[1] == x->dim[1]) return 0;
    atom a[2];
    atom_setlong(a, dim[0]);
    atom_setlong(a + 1, dim[1]);
    tzl_object_method_typed(x->chunk->vertex_matrix, S("dim"), 2, a, nullptr);
    // The size is read back from the matrix, so dim records what the matrix really has. The
    // tangent matrix follows at the next recalculation.
    const t_tzl_matrix_info info = info_of(x->chunk->vertex_matrix);
    x->dim[0] = info.dim[0];
    x->dim[1] = info.dimcount > 1 ? info.dim[1] : 1;
    x->rebuild = 1;
    return 0;
}

ruv_err set_rad_minor(t_tzl_gl_gridshape *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av) return 0;
    const float r = (float)atom_getfloat(av);
    if (r == x->rad_minor) return 0;
    x->rad_minor = r;
    // For other shapes the radius is just stored. Choosing the torus later sets rebuild through
    // set_shape, and the stored value is used then.
    if (gridshape::shape_of(x->shape) == gridshape::Shape::torus) x->rebuild = 1;
    return 0;
}

ruv_err set_displaylist(t_tzl_gl_gridshape *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av) return 0;
    const long on = atom_getlong(av) != 0;
    if (on == x->displaylist) return 0;
    x->displaylist = on;
    x->rebuild = 1;
    set_mesh_cache_mode(x);
    return 0;
}

ruv_err set_cache_mode(t_tzl_gl_gridshape *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av || atom_gettype(av) != atomtype_sym || atom_getsym(av) == x->cache_mode) return 0;
    x->cache_mode = atom_getsym(av);
    x->rebuild = 1;
    set_mesh_cache_mode(x);
    return 0;
}

ruv_err set_gridmode(t_tzl_gl_gridshape *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av) return 0;
    const char on = atom_getlong(av) != 0;
    if (on == x->gridmode) return 0;
    x->gridmode = on;
    // The vertices stay as they are, so no rebuild is needed, but a compiled list has the old
    // primitive in it and must be made again.
    x->list_stale = 1;
    if (x->mesh) tzl_attr_setsym(x->mesh, S("draw_mode"), on ? S("tri_grid") : S("quad_grid"));
    return 0;
}

// Filters on the common attributes.

ruv_err set_drawto(t_tzl_gl_gridshape *x, void *attr, long ac, atom *av)
{
    const ruv_err err = tzl_ob3d_dest_name_set(x, attr, ac, av);
    // The mesh gets the same destination, so that it is not left behind on the old one. An empty
    // value is not forwarded.
    if (x->mesh && ac > 0 && av) tzl_object_method_typed(x->mesh, S("drawto"), ac, av, nullptr);
    return err;
}

ruv_err set_color(t_tzl_gl_gridshape *x, void *attr, long ac, atom *av)
{
    if (ac < 1 || !av || !x->ob3d) return 0;
    float c[4];
    ob3d_get_color(x->ob3d, c);
    atom full[4];
    // Missing components are filled from the current colour: with (0.2, 0.3, 0.4, 1) set, the
    // values 1 0 give (1, 0, 0.4, 1).
    for (long i = 0; i < 4; ++i) atom_setfloat(full + i, i < ac ? atom_getfloat(av + i) : c[i]);
    tzl_ob3d_attr_color_set(x, attr, 4, full);
    // The order matters: the colour is stored first, because colour_surface reads it back through
    // the attribute, and the mesh is sent the vertices after they were recoloured.
    colour_surface(x);
    resubmit(x);
    return 0;
}

// Messages.

void *rebuild_now(t_tzl_gl_gridshape *x)
{
    // Does at once what a draw would otherwise do later, then clears rebuild so the next draw does
    // not repeat it. The list stays marked stale and is compiled at that draw.
    tzl_gl_gridshape_recalc(x);
    if (x->ob3d && x->ob3d->boundcalc) copy_bounds(x);
    if (x->mesh) tzl_object_method(x->mesh, S("rebuild"));
    x->rebuild = 0;
    return nullptr;
}

void *rebuild_geometry(t_tzl_gl_gridshape *x)
{
    // Only marks the shape; the work is left to the next draw.
    x->rebuild = 1;
    return nullptr;
}

void *draw_method(t_tzl_gl_gridshape *x)
{
    return reinterpret_cast<void *>(tzl_gl_gridshape_draw(x));
}

void *dest_closing(t_tzl_gl_gridshape *x)
{
    // Lists belong to the context that is going away. The name is dropped with it, and a later
    // draw generates the shape and compiles a new list.
    delete_list(x);
    x->rebuild = 1;
    return nullptr;
}

void *dest_changed(t_tzl_gl_gridshape *x)
{
    if (x->mesh && x->ob3d) tzl_attr_setsym(x->mesh, S("drawto"), x->ob3d->drawto[0]);
    if (x->displaylist) x->rebuild = 1;
    return nullptr;
}

void *get_cache(t_tzl_gl_gridshape *x, symbol *name)
{
    return x->mesh ? tzl_object_method(x->mesh, S("get_cache"), name) : nullptr;
}

void *multiple_draw_begin(t_tzl_gl_gridshape *x)
{
    x->in_multiple_draw = 1;
    prepare(x);
    return nullptr;
}

void *multiple_draw_end(t_tzl_gl_gridshape *x)
{
    x->in_multiple_draw = 0;
    return nullptr;
}

void *register_method(t_tzl_gl_gridshape *x, symbol *name)
{
    return tzl_object_register(x, name);
}

}  // namespace

extern "C" {

long tzl_gl_gridshape_recalc(t_tzl_gl_gridshape *x)
{
    if (!x || !x->chunk || !x->chunk->vertex_matrix || !x->tangents) return TZL_ERR_INVALID_PTR;
    const t_tzl_matrix_info vi = info_of(x->chunk->vertex_matrix);
    t_tzl_matrix_info ti = info_of(x->tangents);
    ti.type = S("float32");
    ti.planecount = 3;
    ti.dimcount = 2;
    // The tangents take the size of the vertex matrix, whose dim may have changed since the last
    // run. The info is read again afterwards because resizing can change the strides and the
    // data's address.
    ti.dim[0] = vi.dim[0];
    ti.dim[1] = vi.dimcount > 1 ? vi.dim[1] : 1;
    tzl_object_method(x->tangents, S("setinfo"), &ti);
    ti = info_of(x->tangents);
    char *vertices = data_of(x->chunk->vertex_matrix), *tangents = data_of(x->tangents);
    // The colour lies in planes 8 to 11, so a matrix with fewer than 12 planes is left as it is,
    // without an error.
    if (!vertices || !tangents || vi.planecount < 12) return 0;
    // White stands in when the attribute does not give four values.
    float colour[4] = {1, 1, 1, 1};
    read_colour(x, colour);
    const gridshape::Grid grid{vertices, vi.dimstride[1], tangents, ti.dimstride[1], vi.dim[0], ti.dim[1]};
    gridshape::generate(gridshape::shape_of(x->shape), grid, x->rad_minor, colour);
    x->list_stale = 1;
    resubmit(x);
    return 0;
}

long tzl_gl_gridshape_draw(t_tzl_gl_gridshape *x)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    // Between multiple_draw_begin and multiple_draw_end, a draw prepares again only while a
    // rebuild is outstanding; other repeats reuse what is there.
    if (!(x->in_multiple_draw && !x->rebuild)) prepare(x);
    long result = 0;
    if (x->chunk && x->chunk->vertex_matrix) {
        if (x->ob3d && x->ob3d->matrixoutput) {
            // The vertices carry the colour with them in matrix output, so they are brought up to
            // date before they go out.
            colour_surface(x);
            result = tzl_ob3d_draw_chunk(x->ob3d, x->chunk);
        } else if (immediate(x) || !x->mesh) {
            if (immediate(x) && x->displaylist && x->list)
                glCallList(x->list);
            else
                draw_grid(x);
        } else {
            tzl_object_method(x->mesh, S("drawraw"));
            if (!x->in_multiple_draw) glEnable(GL_COLOR_MATERIAL);
        }
    }
    // Done after drawing and whichever way the shape was drawn. Only then is rebuild cleared,
    // since prepare needed it to make this request.
    if (x->bounds_pending) {
        copy_bounds(x);
        x->bounds_pending = 0;
    }
    x->rebuild = 0;
    return result;
}

long tzl_gl_gridshape_init(void)
{
    if (g_class) return 0;
    t_tzl_class *c = tzl_class_new("tzl_gl_gridshape", M(gridshape_new), M(gridshape_free),
                                   (long)sizeof(t_tzl_gl_gridshape), (long)TZL_NEW_ATOMS, 0L);
    if (!c) return TZL_ERR_GENERIC;
    if (!tzl_ob3d_setup(c, (long)offsetof(t_tzl_gl_gridshape, ob3d), 0)) return TZL_ERR_GENERIC;
    const long flags = TZL_ATTR_DEFER_GET | TZL_ATTR_DEFER_SET;
    const tzl_gl_attr_entry attrs[] = {
        {"shape", "symbol", flags, nullptr, M(set_shape), (long)offsetof(t_tzl_gl_gridshape, shape)},
        {"dim", "long", flags, nullptr, M(set_dim), (long)offsetof(t_tzl_gl_gridshape, dim), 2,
         (long)offsetof(t_tzl_gl_gridshape, dimcount)},
        {"rad_minor", "float32", flags, nullptr, M(set_rad_minor),
         (long)offsetof(t_tzl_gl_gridshape, rad_minor)},
        {"displaylist", "long", flags, nullptr, M(set_displaylist),
         (long)offsetof(t_tzl_gl_gridshape, displaylist)},
        {"cache_mode", "symbol", flags, nullptr, M(set_cache_mode),
         (long)offsetof(t_tzl_gl_gridshape, cache_mode)},
        {"gridmode", "char", flags, nullptr, M(set_gridmode), (long)offsetof(t_tzl_gl_gridshape, gridmode)},
        // The common ones, read through the 3D-object record as before, with filters.
        {"drawto", "symbol", flags, M(tzl_ob3d_attr_offset_array_get), M(set_drawto),
         (long)offsetof(t_ob3d, drawto), TZL_OB3D_MAX_NAMES, (long)offsetof(t_ob3d, drawto_count)},
        {"color", "float32", flags, M(tzl_ob3d_attr_color_get), M(set_color), (long)offsetof(t_ob3d, color),
         4, 0},
    };
    for (const tzl_gl_attr_entry &a : attrs) tzl_gl_add_offset_attr(c, a);
    const tzl_gl_attr_label labels[] = {
        {"shape", "Shape", "enum",
         "sphere torus cylinder opencylinder cube opencube plane circle cone capsule", true},
        {"dim", "Dim", nullptr, nullptr, true},
        {"rad_minor", "Radius Minor"},
        {"displaylist", "Displaylist", "onoff"},
        {"cache_mode", "Cache Mode", "enum", "immediate vertexarray vertexbuffer"},
        {"gridmode", "Grid Mode", "onoff"},
    };
    tzl_gl_add_attr_labels(c, labels);
    tzl_class_addmethod(c, M(rebuild_now), "rebuild", (long)TZL_METHOD_DEFER_LOW, 0L);
    tzl_class_addmethod(c, M(rebuild_geometry), "rebuild_geometry", (long)TZL_METHOD_DEFER_LOW, 0L);
    const tzl_gl_method_entry privates[] = {
        {M(draw_method), "ob3d_draw"},
        {M(dest_closing), "dest_closing"},
        {M(dest_changed), "dest_changed"},
        {M(register_method), "register"},
        {M(get_cache), "get_cache"},
        {M(multiple_draw_begin), "multiple_draw_begin"},
        {M(multiple_draw_end), "multiple_draw_end"},
    };
    tzl_gl_add_methods(c, privates, (long)TZL_METHOD_PRIVATE);
    tzl_class_register(c);
    // Stored after every step has succeeded, so a failed init leaves it null and the constructor
    // is not handed a half-built class.
    g_class = c;
    return 0;
}

}  // extern "C"
