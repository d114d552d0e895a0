// The Platonic solid "tzl_gl_plato": one of the five solids copied from its table into
// a "triangles" chunk, handed to the common chunk drawing, rebuilt only when the shape
// changes.
#include <algorithm>
#include <cstring>

#include "bundles/orvane/context/tzl_glattrs.h"
#include "bundles/orvane/entry/tzl_glutil.h"
#include "bundles/orvane/geometry/tzl_glchunk.h"
#include "bundles/orvane/ob3d/tzl_ob3d.h"
#include "orvane_drawchunk_internal.h"
#include "orvane_plato_tables.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/post.h"
#include "ruv/symbol.h"

// Draws one of five fixed vertex tables through a chunk that the object owns. tzl_gl_plato_init
// registers the class once, and plato_new starts an object on shape 1 and has make_primitive build
// its chunk. Later rebuilds come from set_shape, when the requested number differs from x->shape.
// draw looks at no table and passes the finished chunk on, so a new x->shape shows up once
// make_primitive has run.
extern "C" long tzl_ob3d_draw_chunk(void *ob3d, void *chunk);

typedef struct _tzl_gl_plato {
    object ob;
    t_ob3d *ob3d;
    tzl_glchunk *chunk;
    long shape;
    void *geometry;  // never made
} t_tzl_gl_plato;

namespace {

t_tzl_class *g_class = nullptr;

template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(fn);
}

long make_primitive(t_tzl_gl_plato *x)
{
    // The old chunk goes first and the pointer is cleared, so that a failed allocation below
    // leaves null, which draw tests for, and not a dangling pointer. On entry x->chunk must be
    // null or a chunk this object owns.
    tzl_glchunk_delete(x->chunk);
    x->chunk = nullptr;
    const plato::Table &t = plato::table(x->shape);
    tzl_glchunk *c = tzl_glchunk_new(gensym("triangles"), int32_t(t.planes), int32_t(t.vertices), 0);
    if (!c) return TZL_ERR_OUT_OF_MEM;
    x->chunk = c;
    if (t.planes >= 6) c->flags = TZL_GLCHUNK_IGNORE_NORMALS | TZL_GLCHUNK_IGNORE_COLORS;
    t_tzl_matrix_info info;
    tzl_matrix_info_default(&info);
    char *data = nullptr;
    tzl_object_method(c->vertex_matrix, gensym("getinfo"), &info);
    tzl_object_method(c->vertex_matrix, gensym("getdata"), &data);
    const long bytes = t.vertices * t.planes * 4;
    // A single memcpy is right only if the matrix packs its vertices as the table does, at 4 bytes
    // a float: 8 planes would need a stride of exactly 32.
    if (!data || info.dim[0] * info.dimstride[0] < bytes || info.dimstride[0] != t.planes * 4) {
        post("tzl.gl.plato: shape exceeds matrix size");
        return 0;
    }
    std::memcpy(data, t.values.data(), size_t(bytes));
    return 0;
}

void *plato_new(long argc, atom *argv)
{
    auto *x = static_cast<t_tzl_gl_plato *>(tzl_object_alloc(g_class));
    if (!x) return nullptr;
    tzl_ob3d_new(x, argc > 0 && atom_gettype(argv) == atomtype_sym ? atom_getsym(argv) : gensym(""));
    x->shape = 1;
    if (make_primitive(x)) tzl_gl_object_error(x, "tzl.gl.plato: couldn't make primitive!");
    return x;
}

void plato_free(t_tzl_gl_plato *x)
{
    tzl_glchunk_delete(x->chunk);
    x->chunk = nullptr;
    if (x->geometry) tzl_object_free(x->geometry);
    // Works through x->ob3d, so it has to come before tzl_ob3d_free.
    drawables::release_own_chunk(x->ob3d);
    tzl_ob3d_free(x);
}

ruv_err set_shape(t_tzl_gl_plato *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av) return 0;
    long shape = x->shape;
    if (atom_gettype(av) == atomtype_long || atom_gettype(av) == atomtype_float) {
        // Numbers out of range are pulled in, not refused: 0 gives 1 and 9 gives 5.
        shape = std::clamp((long)atom_getlong(av), 1L, 5L);
    } else if (atom_gettype(av) == atomtype_sym) {
        static const std::pair<const char *, long> names[] = {
            {"tetrahedron", 1}, {"tetra", 1},       {"hexahedron", 2}, {"hexa", 2},
            {"cube", 2},        {"octahedron", 3},  {"octa", 3},       {"dodecahedron", 4},
            {"dodeca", 4},      {"icosahedron", 5}, {"icosa", 5}};
        // A name missing from the table leaves shape at its current value, so the comparison below
        // returns without a rebuild.
        for (const auto &[name, number] : names)
            if (atom_getsym(av) == gensym(name)) shape = number;
    } else {
        tzl_gl_object_error(
            x, "tzl.gl.plato: shape argument must be the platonic solid's name or number (1-5).");
        return 0;
    }
    if (shape == x->shape) return 0;
    // Stored before the call because make_primitive picks its table by x->shape.
    x->shape = shape;
    return make_primitive(x);
}

void *draw(t_tzl_gl_plato *x)
{
    if (!x->chunk || !x->ob3d) return nullptr;
    return reinterpret_cast<void *>(tzl_ob3d_draw_chunk(x->ob3d, x->chunk));
}

// Answers dest_changed: the chunk depends on the shape alone, so a new destination gives nothing
// to rebuild.
void *nothing(t_tzl_gl_plato *)
{
    return nullptr;
}

void *dest_closing(t_tzl_gl_plato *x)
{
    if (x->geometry) tzl_object_free(x->geometry);
    // Cleared so that plato_free does not free the same object again.
    x->geometry = nullptr;
    return nullptr;
}

void *get_geometry(t_tzl_gl_plato *x)
{
    return x->geometry;
}

void *register_method(t_tzl_gl_plato *x, symbol *name)
{
    return tzl_object_register(x, name);
}

}  // namespace

extern "C" TZL_GEOMETRY_API long tzl_gl_plato_init(void)
{
    if (g_class) return 0;
    t_tzl_class *c = tzl_class_new("tzl_gl_plato", M(plato_new), M(plato_free), (long)sizeof(t_tzl_gl_plato),
                                   (long)TZL_NEW_ATOMS, 0L);
    if (!c) return TZL_ERR_GENERIC;
    if (!tzl_ob3d_setup(c, (long)offsetof(t_tzl_gl_plato, ob3d), 0)) return TZL_ERR_GENERIC;
    tzl_gl_add_offset_attr(c, {"shape", "long", TZL_ATTR_DEFER_GET | TZL_ATTR_DEFER_SET, nullptr,
                               M(set_shape), (long)offsetof(t_tzl_gl_plato, shape)});
    // The leading "none" keeps positions in step with the shape numbers, tetra at 1 up to icosa at
    // 5. Choosing it sends 0, which set_shape turns into 1.
    const tzl_gl_attr_label labels[] = {
        {"shape", "Shape", "enumindex", "none tetra hexa octa dodeca icosa", true},
    };
    tzl_gl_add_attr_labels(c, labels);
    const tzl_gl_method_entry privates[] = {
        {M(draw), "ob3d_draw"},
        {M(nothing), "dest_changed"},
        {M(dest_closing), "dest_closing"},
        {M(get_geometry), "get_geometry"},
        {M(register_method), "register"},
    };
    tzl_gl_add_methods(c, privates, (long)TZL_METHOD_PRIVATE);
    tzl_class_register(c);
    // Set last, so that an early error return leaves it null and a later call starts again.
    g_class = c;
    return 0;
}
