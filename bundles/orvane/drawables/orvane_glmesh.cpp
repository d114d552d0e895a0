// The mesh class: construction with its ten caches, buffer holders and owned matrices,
// the attributes that shape the caches, the arrival of a matrix for a slot, the cache
// lookup by name, the cache mode resolved against the context, and the draw.
#include <GL/gl.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "bundles/orvane/context/tzl_glattrs.h"
#include "bundles/orvane/context/tzl_glcontext.h"
#include "bundles/orvane/entry/tzl_glutil.h"
#include "bundles/orvane/scene/tzl_glscenegraph.h"
#include "orvane_drawchunk_internal.h"
#include "orvane_glmesh_internal.h"
#include "ruv/atom.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "tzl_glmesh.h"

namespace {

using mesh::info_of;

using mesh::M;
using mesh::S;

// Set as the last step of tzl_gl_mesh_init; while it is null, tzl_gl_mesh_new makes nothing.
t_tzl_class *g_class = nullptr;

// The message that feeds each slot and the names its cache is found by.
struct SlotNames {
    const char *message;
    const char *names[3];
};

// A row's position is its slot number, so the rows must keep the order of the cache slots. Names
// not given are null, and a slot without names, such as the specular one, can't be reached by
// name.
const SlotNames kSlots[TZL_GL_CACHE_SLOTS] = {
    {"vertex_matrix", {"vertex", "position", "POSITION"}},
    {"texcoord_matrix", {"texcoord", "TEXCOORD"}},
    {"normal_matrix", {"normal", "NORMAL"}},
    {"color_matrix", {"color"}},
    {"specular_matrix", {}},
    {"edgeflag_matrix", {"edgeflag"}},
    {"tangent_matrix", {"tangent", "TANGENT"}},
    {"bitangent_matrix", {"bitangent", "BITANGENT"}},
    {"index_matrix", {}},
    {"vertex_attr_matrix", {"vertex_attr_matrix", "VERTEX_ATTR"}},
};

// Returns -1 for a null or unknown name, which callers must test before indexing the caches.
long slot_of_name(symbol *name)
{
    if (!name) return -1;
    for (long s = 0; s < TZL_GL_CACHE_SLOTS; ++s)
        for (const char *n : kSlots[s].names)
            if (n && name == S(n)) return s;
    return -1;
}

// Unlike the lookup by name, an unknown selector falls back to slot 0, the vertex matrix.
long slot_of_message(symbol *selector)
{
    for (long s = 0; s < TZL_GL_CACHE_SLOTS; ++s)
        if (selector == S(kSlots[s].message)) return s;
    return 0;
}

void reset_slot(t_tzl_gl_mesh *x, long slot)
{
    // The cache and its poured mark, set when a matrix arrives, are cleared together, so the mark
    // never outlives the data it speaks of.
    tzl_gl_cache_reset(x->caches[slot]);
    x->poured[slot] = 0;
}

// ---- Construction ----

void mesh_free(t_tzl_gl_mesh *x)
{
    tzl_gl_mesh_free(x);
}

void *mesh_new(long argc, atom *argv)
{
    // Only a leading symbol is taken as the destination name; any other first argument is ignored.
    return tzl_gl_mesh_new(argc > 0 && atom_gettype(argv) == atomtype_sym ? atom_getsym(argv) : S(""));
}

// ---- Attribute setters: equal values change nothing ----

bool same_long(long current, long ac, atom *av, long *value)
{
    // A missing argument counts as equal, so the setter does nothing. In that case value is left
    // unwritten.
    if (ac < 1 || !av) return true;
    *value = (long)atom_getlong(av);
    return *value == current;
}

ruv_err set_cache_mode(t_tzl_gl_mesh *x, void *, long ac, atom *av)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    if (ac < 1 || !av || atom_gettype(av) != atomtype_sym || atom_getsym(av) == x->cache_mode) return 0;
    x->cache_mode = atom_getsym(av);
    // This only translates the name. A mode of AUTO, which unknown names also give, stays so until
    // a bind or draw calls tzl_gl_mesh_determine_mode.
    x->resolved_mode = tzl_gl_mesh_mode_from_sym(x->cache_mode);
    tzl_gl_mesh_recalc(x);
    return 0;
}

ruv_err set_draw_mode(t_tzl_gl_mesh *x, void *, long ac, atom *av)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    if (ac < 1 || !av || atom_gettype(av) != atomtype_sym || atom_getsym(av) == x->draw_mode) return 0;
    x->draw_mode = atom_getsym(av);
    // The two grid modes map to the same primitives as tri_strip and quad_strip, so this flag is
    // what tells a grid from a plain strip once primitive_mode is set.
    x->grid = x->draw_mode == S("quad_grid") || x->draw_mode == S("tri_grid");
    // The recalculation also derives primitive_mode from the new name, so a changed draw_mode must
    // not skip it.
    tzl_gl_mesh_recalc(x);
    return 0;
}

ruv_err set_color_mode(t_tzl_gl_mesh *x, void *, long ac, atom *av)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    if (ac < 1 || !av) return 0;
    // An argument that isn't a symbol becomes null here and is reported below as "<null>".
    symbol *mode = atom_gettype(av) == atomtype_sym ? atom_getsym(av) : nullptr;
    if (mode && mode == x->color_mode) return 0;
    static const char *const modes[] = {"vertex",  "position",  "texcoord", "normal",
                                        "tangent", "bitangent", "edgeflag"};
    if (!mode ||
        std::none_of(std::begin(modes), std::end(modes), [&](const char *m) { return mode == S(m); })) {
        // A refused mode is posted as an error, yet the setter returns 0 and the former mode stays
        // in force.
        tzl_gl_object_error(x, "tzl.gl.mesh: invalid color mode: '%s'", mode ? mode->name : "<null>");
        return 0;
    }
    x->color_mode = mode;
    tzl_gl_mesh_recalc(x);
    return 0;
}

// The four generation switches: a change drops what the slot held.
template <long t_tzl_gl_mesh::*Field, long Slot>
ruv_err set_auto(t_tzl_gl_mesh *x, void *, long ac, atom *av)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    long value = 0;
    if (same_long(x->*Field, ac, av, &value)) return 0;
    x->*Field = value;
    // The slot is emptied before the recalculation, so that the rebuild doesn't find the old
    // contents still marked as poured. Unlike the symbol setters, this one hands the rebuild's
    // error back.
    reset_slot(x, Slot);
    return tzl_gl_mesh_recalc(x);
}

// ---- Messages ----

void *matrix_method(t_tzl_gl_mesh *x, symbol *s, long ac, atom *av)
{
    // One handler serves "tzl_matrix" and all the slot messages, so the selector has to be passed
    // on. The error code travels in the pointer-sized result.
    return reinterpret_cast<void *>(tzl_gl_mesh_tzl_matrix(x, s, ac, av));
}

void *rebuild_method(t_tzl_gl_mesh *x)
{
    return reinterpret_cast<void *>(tzl_gl_mesh_rebuild(x));
}

void *reset_cache_method(t_tzl_gl_mesh *x, symbol *name)
{
    return reinterpret_cast<void *>(tzl_gl_mesh_reset_cache(x, name));
}

void *get_cache_method(t_tzl_gl_mesh *x, symbol *name)
{
    // The caller gets the mesh's own cache, not a copy; the mesh frees it.
    return tzl_gl_mesh_get_cache_by_name(x, name);
}

void *bind_method(t_tzl_gl_mesh *x, symbol *, long, atom *)
{
    return reinterpret_cast<void *>(tzl_gl_mesh_bind(x));
}

void *unbind_method(t_tzl_gl_mesh *x, symbol *, long, atom *)
{
    return reinterpret_cast<void *>(tzl_gl_mesh_unbind(x));
}

void *reset_method(t_tzl_gl_mesh *x, symbol *, long, atom *)
{
    return reinterpret_cast<void *>(tzl_gl_mesh_reset(x));
}

void *draw_method(t_tzl_gl_mesh *x)
{
    return reinterpret_cast<void *>(tzl_gl_mesh_draw(x));
}

void *dest_changed_method(t_tzl_gl_mesh *x)
{
    return reinterpret_cast<void *>(tzl_gl_mesh_dest_changed(x));
}

void *dest_closing_method(t_tzl_gl_mesh *x)
{
    return reinterpret_cast<void *>(tzl_gl_mesh_dest_closing(x));
}

void *register_method(t_tzl_gl_mesh *x, symbol *name)
{
    return tzl_object_register(x, name);
}

// The matrix of a message's atoms: an object atom, or a registered name, optionally
// after the word "tzl_matrix". Null with *err set when there is none.
void *matrix_of(long ac, atom *av, long *err)
{
    *err = 0;
    // Missing arguments, a null object and an empty name return null with *err still 0, so the
    // message is ignored quietly. Only something that was named but is no matrix raises the error.
    if (ac < 1 || !av) return nullptr;
    // The word is skipped only when another atom follows; alone, "tzl_matrix" is looked up as a
    // registered name.
    if (ac >= 2 && atom_gettype(av) == atomtype_sym && atom_getsym(av) == S("tzl_matrix")) ++av;
    void *m = nullptr;
    if (atom_gettype(av) == atomtype_obj) {
        m = atom_getobj(av);
        if (!m) return nullptr;
    } else {
        symbol *name = atom_gettype(av) == atomtype_sym ? atom_getsym(av) : nullptr;
        if (!name || !*name->name) return nullptr;
        m = tzl_object_findregistered(name);
    }
    // The null test comes first because a name that isn't registered also ends here and is
    // reported like an object of the wrong class.
    if (!m || !tzl_object_is(m) || tzl_object_classname(m) != S("tzl_matrix")) {
        object_post(nullptr, "tzl.gl.mesh: couldn't get matrix object!");
        *err = TZL_ERR_GENERIC;
        return nullptr;
    }
    return m;
}

// Where the mesh is drawn: the destination of the scene graph being drawn, else the
// object under the mesh's own destination name.
void *destination_of(t_tzl_gl_mesh *x)
{
    // While a scene graph is being drawn the mesh's own destination name is not consulted, even if
    // the graph leads to no destination.
    if (void *sg = tzl_gl_getscenegraph(nullptr)) {
        void *owner = tzl_gl_scenegraph_get_owner(sg);
        if (!owner) return nullptr;
        // A node is itself the destination; any other owner is asked for the name it draws to.
        if (tzl_object_classname(owner) == S("tzl_gl_node")) return owner;
        symbol *name = tzl_attr_getsym(owner, S("drawto"));
        return name && *name->name ? tzl_object_findregistered(name) : nullptr;
    }
    symbol *name = x->ob3d ? x->ob3d->drawto[0] : nullptr;
    return name && *name->name ? tzl_object_findregistered(name) : nullptr;
}

// A matrix destination is drawn through its render object's own view and has no
// validity of its own to ask.
bool destination_valid(void *dest)
{
    if (tzl_object_classname(dest) == S("tzl_matrix")) return true;
    return tzl_object_method(dest, S("is_valid")) != nullptr;
}

// Binds or unbinds the cache set in the mode in force (a display list binds by being
// called and has nothing to unbind).
long bind_or_unbind(t_tzl_gl_mesh *x, bool bind)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    // An AUTO mode has to be settled first, or the switch below would treat it as a vertex array.
    if (x->resolved_mode == TZL_GL_MESH_MODE_AUTO) tzl_gl_mesh_determine_mode(x);
    // The owner is a local record rebuilt for each call, so it carries the mesh's current
    // settings.
    tzl_gl_cache_owner o = mesh::owner_of(x);
    switch (x->resolved_mode) {
        case TZL_GL_MESH_MODE_VERTEXBUFFER:
            bind ? tzl_gl_cache_bind_vbo(&o) : tzl_gl_cache_unbind_vbo(&o);
            break;
        case TZL_GL_MESH_MODE_DISPLAYLIST:
            if (bind) tzl_gl_cache_bind_dl(&o);
            break;
        default:
            bind ? tzl_gl_cache_bind_var(&o) : tzl_gl_cache_unbind_var(&o);
            break;
    }
    // The outcome of the bind or unbind is taken from this error report; the calls above don't
    // pass on a result of their own.
    return tzl_gl_object_report_error(
        x, bind ? "tzl.gl.mesh: binding geometry" : "tzl.gl.mesh: unbinding geometry");
}

}  // namespace

namespace mesh {

// Gathers what the cache functions need into one record. The caches and buffer holders are passed
// as pointers, so changes to them reach the mesh, while mode, colour mode and texture units are
// copies and go stale once the mesh changes.
tzl_gl_cache_owner owner_of(t_tzl_gl_mesh *x)
{
    tzl_gl_cache_owner o{};
    o.object = x;
    for (int s = 0; s < TZL_GL_CACHE_SLOTS; ++s) {
        o.caches[s] = x->caches[s];
        o.vbos[s] = x->vbos[s];
    }
    o.mode = x->primitive_mode;
    // At least one unit is passed on, even when texture_units is 0.
    o.texunits = std::max(1L, x->texture_units);
    o.colormode = x->color_mode;
    o.lighting_enable = x->ob3d ? x->ob3d->lighting_enable : 0;
    return o;
}

}  // namespace mesh

extern "C" {

t_tzl_gl_mesh *tzl_gl_mesh_new(symbol *dest_name)
{
    if (!g_class) return nullptr;
    auto *x = static_cast<t_tzl_gl_mesh *>(tzl_object_alloc(g_class));
    if (!x) return nullptr;
    tzl_ob3d_new(x, dest_name ? dest_name : S(""));
    x->input_type = 0;
    x->cache_mode = S("auto");
    x->draw_mode = S("tri_grid");
    x->color_mode = S("position");
    // The mode is left open here; tzl_gl_mesh_determine_mode can later derive it from cache_mode.
    x->resolved_mode = TZL_GL_MESH_MODE_UNRESOLVED;
    // Must agree with the draw mode "tri_grid" set above, because set_draw_mode, which otherwise
    // keeps the two in step, isn't called here.
    x->grid = 1;
    x->needs_rebuild = 1;
    x->texunits = x->texture_units = x->use_color = 1;
    x->primitive_mode = tzl_gl_mesh_enumtype_from_sym(x->draw_mode);
    x->caches = static_cast<tzl_gl_cache **>(tzl_getbytes(TZL_GL_CACHE_SLOTS * (long)sizeof(tzl_gl_cache *)));
    x->matrices = static_cast<void **>(tzl_getbytes(TZL_GL_CACHE_SLOTS * (long)sizeof(void *)));
    // Once this turns false no more caches are made, but the loop still runs to the end so that
    // each array entry is either null or an object. tzl_gl_mesh_free reads all the entries.
    bool made = x->caches && x->matrices;
    for (int s = 0; s < TZL_GL_CACHE_SLOTS; ++s) {
        if (x->matrices) x->matrices[s] = nullptr;
        if (x->caches) x->caches[s] = made ? tzl_gl_cache_new(0, 0, 0) : nullptr;
        made = made && x->caches[s];
        // A holder that can't be made doesn't fail the construction; the code that frees or
        // destroys holders skips null ones.
        x->vbos[s] = static_cast<tzl_gl_vbo *>(tzl_object_new(S("tzl_gl_vbo")));
    }
    if (!made) {
        tzl_object_free(x);
        return nullptr;
    }
    return x;
}

void tzl_gl_mesh_free(t_tzl_gl_mesh *x)
{
    if (!x) return;
    for (int s = 0; s < TZL_GL_CACHE_SLOTS; ++s) {
        // Either array may be null here, because a construction that failed halfway is freed
        // through this path as well.
        if (x->caches) tzl_gl_cache_free(x->caches[s]);
        if (x->matrices && x->matrices[s]) tzl_object_free(x->matrices[s]);
        if (x->vbos[s]) tzl_object_free(x->vbos[s]);
        x->vbos[s] = nullptr;
    }
    if (x->caches) tzl_freebytes(x->caches, TZL_GL_CACHE_SLOTS * (long)sizeof(tzl_gl_cache *));
    if (x->matrices) tzl_freebytes(x->matrices, TZL_GL_CACHE_SLOTS * (long)sizeof(void *));
    x->caches = nullptr;
    x->matrices = nullptr;
    // Must come before tzl_ob3d_free, since it works on the ob3d that call releases.
    drawables::release_own_chunk(x->ob3d);
    tzl_ob3d_free(x);
}

long tzl_gl_mesh_enumtype_from_sym(symbol *s)
{
    static const std::pair<const char *, long> kinds[] = {
        {"tri_grid", GL_TRIANGLE_STRIP}, {"quad_grid", GL_QUAD_STRIP},
        {"points", GL_POINTS},           {"lines", GL_LINES},
        {"line_loop", GL_LINE_LOOP},     {"line_strip", GL_LINE_STRIP},
        {"triangles", GL_TRIANGLES},     {"tri_strip", GL_TRIANGLE_STRIP},
        {"tri_fan", GL_TRIANGLE_FAN},    {"quads", GL_QUADS},
        {"quad_strip", GL_QUAD_STRIP},   {"polygon", GL_POLYGON},
        {"lines_adjacency", 10},         {"line_strip_adjacency", 11},
        {"triangles_adjacency", 12},     {"triangle_strip_adjacency", 13},
    };
    for (const auto &[name, kind] : kinds)
        if (s == S(name)) return kind;
    // An unknown name is drawn as separate lines and raises no error.
    return GL_LINES;
}

long tzl_gl_mesh_mode_from_sym(symbol *s)
{
    if (s == S("displaylist") || s == S("dl")) return TZL_GL_MESH_MODE_DISPLAYLIST;
    if (s == S("vertexbuffer") || s == S("vbo")) return TZL_GL_MESH_MODE_VERTEXBUFFER;
    // "none" is a vertex array too; it doesn't switch drawing off.
    if (s == S("vertexarray") || s == S("var") || s == S("none")) return TZL_GL_MESH_MODE_VERTEXARRAY;
    return TZL_GL_MESH_MODE_AUTO;
}

long tzl_gl_mesh_tzl_matrix(t_tzl_gl_mesh *x, symbol *s, long ac, atom *av)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    // A slot message also selects its slot for later "tzl_matrix" messages. After "normal_matrix",
    // a plain "tzl_matrix" feeds the normals as well. The choice stays even if no matrix is found
    // below.
    if (s != S("tzl_matrix")) x->input_type = slot_of_message(s);
    long err = 0;
    void *source = matrix_of(ac, av, &err);
    if (!source) return err;
    const long slot = x->input_type;
    t_tzl_matrix_info info = info_of(source);
    // Whether a matrix is combined depends on its slot and plane count. Such a matrix is stored as
    // float32 and no single cache is touched here; the rebuild flag is raised instead.
    const bool combined = mesh::is_combined(slot, info.planecount);
    if (combined) {
        info.type = S("float32");
        x->needs_rebuild = 1;
    } else {
        if (slot < 0 || slot >= TZL_GL_CACHE_SLOTS) {
            tzl_gl_object_error(x, "tzl.gl.mesh: no cache associated with given input type!");
            return TZL_ERR_INVALID_PTR;
        }
        tzl_gl_cache *cache = x->caches[slot];
        // The cache is emptied before it is fitted to the new layout. If the fitting is refused,
        // the mesh's matrix stays as it was but the cache remains reset.
        tzl_gl_cache_reset(cache);
        if (const long refused = tzl_gl_mesh_cache_conform(x, cache, &info, slot)) return refused;
        cache->input_type = slot;
    }
    // The mesh's copy has at most two dimensions, so a source of 10 by 10 by 4 is kept as 10 by
    // 10.
    info.dimcount = std::min(info.dimcount, 2L);
    // The matrix is made at the first arrival for a slot and reused afterwards; setinfo below
    // gives it the new shape each time.
    if (!x->matrices[slot]) {
        t_tzl_matrix_info first = info;
        x->matrices[slot] = tzl_object_new(S("tzl_matrix"), &first);
        if (!x->matrices[slot]) return TZL_ERR_INVALID_PTR;
    }
    void *own = x->matrices[slot];
    if (const long failed = (long)tzl_object_method(own, S("setinfo"), &info)) return failed;
    tzl_object_method(own, S("frommatrix"), source, nullptr);
    if (!combined) {
        // Marked only once the matrix is filled, because tzl_gl_mesh_draw_cache draws nothing
        // while the vertex cache isn't valid. An early return above therefore leaves the cache
        // unmarked.
        x->caches[slot]->valid = 1;
        x->caches[slot]->dirty = 1;
    }
    x->poured[slot] = 1;
    x->needs_rebuild = 1;
    return 0;
}

long tzl_gl_mesh_recalc(t_tzl_gl_mesh *x)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    x->primitive_mode = tzl_gl_mesh_enumtype_from_sym(x->draw_mode);
    const long err = tzl_gl_mesh_rebuild(x);
    // An error leaves the flag alone, so a rebuild that was pending is tried again at the next
    // draw.
    if (!err) x->needs_rebuild = 0;
    return err;
}

long tzl_gl_mesh_reset_cache(t_tzl_gl_mesh *x, symbol *name)
{
    const long slot = slot_of_name(name);
    // An unknown name or a null mesh is passed over, and the result is still 0.
    if (x && slot >= 0) reset_slot(x, slot);
    return 0;
}

tzl_gl_cache *tzl_gl_mesh_get_cache_by_name(t_tzl_gl_mesh *x, symbol *name)
{
    const long slot = slot_of_name(name);
    return x && slot >= 0 ? x->caches[slot] : nullptr;
}

long tzl_gl_mesh_init_cache(t_tzl_gl_mesh *x)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    // Only the vertex array mode has anything to prepare; the others return 0 at once.
    if (x->resolved_mode != TZL_GL_MESH_MODE_VERTEXARRAY) return 0;
    tzl_gl_cache_owner o = mesh::owner_of(x);
    tzl_gl_cache_init_var(&o);
    return tzl_gl_object_report_error(x, "tzl.gl.mesh: initializing geometry cache");
}

// Settles the mode from cache_mode and the current context. "auto" and "vertexbuffer" become
// vertex buffers if the context supports them and vertex arrays if it doesn't, or if there is no
// context. Display lists are kept, and AUTO is never left behind.
long tzl_gl_mesh_determine_mode(t_tzl_gl_mesh *x)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    x->resolved_mode = tzl_gl_mesh_mode_from_sym(x->cache_mode);
    if (x->resolved_mode == TZL_GL_MESH_MODE_AUTO || x->resolved_mode == TZL_GL_MESH_MODE_VERTEXBUFFER) {
        const tzl_gl_support *support = tzl_gl_get_context() ? tzl_gl_get_support() : nullptr;
        x->resolved_mode =
            support && support->vbo ? TZL_GL_MESH_MODE_VERTEXBUFFER : TZL_GL_MESH_MODE_VERTEXARRAY;
    } else if (x->resolved_mode != TZL_GL_MESH_MODE_DISPLAYLIST) {
        x->resolved_mode = TZL_GL_MESH_MODE_VERTEXARRAY;
    }
    // Without a context the mode is still chosen, but the preparation of the vertex arrays is left
    // out.
    return tzl_gl_get_context() ? tzl_gl_mesh_init_cache(x) : 0;
}

long tzl_gl_mesh_bind(t_tzl_gl_mesh *x)
{
    return bind_or_unbind(x, true);
}

long tzl_gl_mesh_unbind(t_tzl_gl_mesh *x)
{
    return bind_or_unbind(x, false);
}

long tzl_gl_mesh_reset(t_tzl_gl_mesh *)
{
    return 0;
}

long tzl_gl_mesh_draw_cache(t_tzl_gl_mesh *x)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    tzl_gl_cache *position = x->caches[TZL_GL_CACHE_VERTEX];
    // Without valid positions there is nothing to draw, which counts as success.
    if (!position || !position->valid) return 0;
    if (x->resolved_mode == TZL_GL_MESH_MODE_AUTO) {
        tzl_gl_mesh_determine_mode(x);
        if (x->resolved_mode == TZL_GL_MESH_MODE_AUTO) return 0;
        // Calls itself once at most, since the mode is no longer AUTO.
        return tzl_gl_mesh_draw_cache(x);
    }
    tzl_gl_cache_owner o = mesh::owner_of(x);
    long err;
    switch (x->resolved_mode) {
        case TZL_GL_MESH_MODE_VERTEXBUFFER:
            err = tzl_gl_cache_draw_vbo(&o);
            break;
        case TZL_GL_MESH_MODE_DISPLAYLIST:
            err = tzl_gl_cache_draw_dl(&o);
            break;
        default:
            err = tzl_gl_cache_draw_var(&o);
            break;
    }
    // GL errors are collected even when the draw has already failed, but the draw's own error is
    // the one returned.
    const long gl = tzl_gl_object_report_error(x, "tzl.gl.mesh: drawing geometry");
    return err ? err : gl;
}

long tzl_gl_mesh_draw(t_tzl_gl_mesh *x)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    const long bound = x->ob3d ? ob3d_texture_count(x->ob3d) : 0;
    // The rebuild comes before the destination is looked up, so caches and bounds are brought up
    // to date even when nothing can be drawn.
    if (x->needs_rebuild) {
        if (const long err = tzl_gl_mesh_recalc(x)) return err;
        tzl_gl_cache *position = x->caches[TZL_GL_CACHE_VERTEX];
        if (x->ob3d && x->ob3d->boundcalc && position)
            tzl_object_method(x, S("calcbounds"), nullptr, position);
    }
    // With texunits at 1 and three textures on the object this gives 3. It must be set before
    // tzl_gl_mesh_draw_cache, which copies it into the owner record.
    x->texture_units = std::max({1L, x->texunits, bound});
    void *dest = destination_of(x);
    if (!dest || !destination_valid(dest)) return 0;
    // With matrixoutput set the call ends here, after the rebuild but without drawing.
    if (x->ob3d && x->ob3d->matrixoutput) return 0;
    return tzl_gl_mesh_draw_cache(x);
}

long tzl_gl_mesh_dest_changed(t_tzl_gl_mesh *x)
{
    if (x) x->needs_rebuild = 1;
    return 0;
}

long tzl_gl_mesh_dest_closing(t_tzl_gl_mesh *x)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    for (int s = 0; s < TZL_GL_CACHE_SLOTS; ++s)
        if (const long err = tzl_gl_cache_buffer_destroy(x->caches[s])) return err;
    // Only what the holders contain is destroyed; the holder objects stay with the mesh until it
    // is freed and can be used with a later destination.
    for (tzl_gl_vbo *vbo : x->vbos)
        if (vbo) tzl_gl_vbo_destroy(vbo);
    return 0;
}

long tzl_gl_mesh_init(void)
{
    if (g_class) return 0;
    tzl_gl_cache_init();
    // This runs before the class is registered, because each new mesh makes a tzl_gl_vbo for every
    // slot.
    if (const long err = tzl_gl_vbo_init()) return err;
    t_tzl_class *c = tzl_class_new("tzl_gl_mesh", M(mesh_new), M(mesh_free), (long)sizeof(t_tzl_gl_mesh),
                                   (long)TZL_NEW_ATOMS, 0L);
    if (!c) return TZL_ERR_GENERIC;
    // The offset tells the shared drawing code where in the mesh record its ob3d pointer lies.
    if (!tzl_ob3d_setup(c, (long)offsetof(t_tzl_gl_mesh, ob3d), 0)) return TZL_ERR_GENERIC;
    constexpr long kUser = TZL_ATTR_DEFER_GET | TZL_ATTR_DEFER_SET;
    constexpr long kHidden = TZL_ATTR_NO_USER_GET | TZL_ATTR_NO_USER_SET;
    using X = t_tzl_gl_mesh;
    // Entries without a setter are plain fields written at their offset. The four generation
    // switches share one template, and each must name the slot that belongs to its field.
    const tzl_gl_attr_entry attrs[] = {
        {"cache_mode", "symbol", kUser, nullptr, M(set_cache_mode), (long)offsetof(X, cache_mode)},
        {"draw_mode", "symbol", kUser, nullptr, M(set_draw_mode), (long)offsetof(X, draw_mode)},
        {"auto_normals", "long", kUser, nullptr, M(set_auto<&X::auto_normals, TZL_GL_CACHE_NORMAL>),
         (long)offsetof(X, auto_normals)},
        {"auto_colors", "long", kUser, nullptr, M(set_auto<&X::auto_colors, TZL_GL_CACHE_COLOR>),
         (long)offsetof(X, auto_colors)},
        {"color_mode", "symbol", kUser, nullptr, M(set_color_mode), (long)offsetof(X, color_mode)},
        {"auto_tangents", "long", kUser, nullptr, M(set_auto<&X::auto_tangents, TZL_GL_CACHE_TANGENT>),
         (long)offsetof(X, auto_tangents)},
        {"auto_bitangents", "long", kUser, nullptr, M(set_auto<&X::auto_bitangents, TZL_GL_CACHE_BITANGENT>),
         (long)offsetof(X, auto_bitangents)},
        {"input_type", "long", kHidden, nullptr, nullptr, (long)offsetof(X, input_type)},
        {"texunits", "long", kHidden, nullptr, nullptr, (long)offsetof(X, texunits)},
        {"use_color", "long", kHidden, nullptr, nullptr, (long)offsetof(X, use_color)},
    };
    for (const tzl_gl_attr_entry &a : attrs) tzl_gl_add_offset_attr(c, a);
    const tzl_gl_attr_label labels[] = {
        {"cache_mode", "Cache Mode", "enum", "auto vertexarray vertexbuffer displaylist none"},
        {"draw_mode", "Draw Mode", "enum",
         "tri_grid quad_grid points lines line_strip line_loop triangles tri_fan tri_strip quads quad_strip "
         "polygon "
         "lines_adjacency line_strip_adjacency triangles_adjacency triangle_strip_adjacency",
         true},
        {"auto_normals", "Auto Normals", "onoff"},
        {"auto_colors", "Auto Colors", "onoff"},
        {"color_mode", "Color Mode", "enum", "vertex position texcoord normal tangent bitangent edgeflag"},
        {"auto_tangents", "Auto Tangents", "onoff"},
        {"auto_bitangents", "Auto Bitangents", "onoff"},
    };
    tzl_gl_add_attr_labels(c, labels);
    // Matrices run at once on the main thread, where the mesh is drawn, and are handed
    // to it from any other, so that no arrival refills a cache while a frame reads it.
    tzl_class_addmethod(c, M(matrix_method), "tzl_matrix", (long)TZL_METHOD_DEFER, 0L);
    // The messages come from the same table that slot_of_message searches, so a message added
    // there is registered and resolved together.
    for (const SlotNames &slot : kSlots)
        tzl_class_addmethod(c, M(matrix_method), slot.message, (long)TZL_METHOD_DEFER, 0L);
    for (const auto &[fn, name] : {std::pair{M(bind_method), "bind"}, std::pair{M(unbind_method), "unbind"},
                                   std::pair{M(reset_method), "reset"}})
        tzl_class_addmethod(c, fn, name, (long)TZL_METHOD_DEFER_LOW, 0L);
    const tzl_gl_method_entry privates[] = {
        {M(rebuild_method), "rebuild"},           {M(reset_cache_method), "reset_cache"},
        {M(get_cache_method), "get_cache"},       {M(draw_method), "ob3d_draw"},
        {M(dest_changed_method), "dest_changed"}, {M(dest_closing_method), "dest_closing"},
        {M(register_method), "register"},
    };
    tzl_gl_add_methods(c, privates, (long)TZL_METHOD_PRIVATE);
    tzl_class_register(c);
    // Assigned last, so a failure above leaves it null and a later call can try again.
    g_class = c;
    return 0;
}

}  // extern "C"
