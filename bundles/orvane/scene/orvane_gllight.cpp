// The light class: its record and members (shadow texture, camera, caster shaders and
// blur slabs, made by class name so that a build without one of them still lights),
// its attributes with the filters on the inherited ones, joining its scene graph's
// lighting list, and loading itself into a GL light.
#include <GL/gl.h>
#include <string.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "bundles/orvane/context/tzl_glattrs.h"
#include "orvane_gllight_internal.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/defer.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "tzl_gllight.h"
#include "tzl_glscenegraph.h"

// Named value lists in order of first arrival. param_message() replaces the values of a known
// name, so a name stands here once.
struct _tzl_gl_light_params {
    std::vector<std::pair<symbol *, std::vector<atom>>> values;
};

namespace light_internal {

// The symbols are made on the first call and kept. The code compares symbols by pointer, which
// works because gensym() returns one symbol for one text.
Names &names()
{
    static Names n = [] {
        Names v;
        v.classname = gensym("tzl_gl_light");
        v.point = gensym("point");
        v.directional = gensym("directional");
        v.spot = gensym("spot");
        v.empty = gensym("");
        v.none = gensym("none");
        v.position = gensym("position");
        v.direction = gensym("direction");
        v.lookat = gensym("lookat");
        v.update = gensym("update");
        v.worldpos = gensym("worldpos");
        v.worlddir = gensym("worlddir");
        v.drawto = gensym("drawto");
        v.enable = gensym("enable");
        v.vp_mode = gensym("vp_mode");
        v.absolute = gensym("absolute");
        v.viewport = gensym("viewport");
        v.adapt = gensym("adapt");
        v.dim = gensym("dim");
        v.type = gensym("type");
        v.float16 = gensym("float16");
        v.float32 = gensym("float32");
        v.get_output = gensym("get_output");
        v.get_shader = gensym("get_shader");
        v.readbuffer = gensym("readbuffer");
        v.rectangle = gensym("rectangle");
        v.anisotropy = gensym("anisotropy");
        v.erase_color = gensym("erase_color");
        v.wrap = gensym("wrap");
        v.clampborder = gensym("clampborder");
        v.bordercolor = gensym("bordercolor");
        v.name = gensym("name");
        v.out_name = gensym("out_name");
        v.viewproj_matrix = gensym("viewproj_matrix");
        v.tzl_world = gensym("tzl_world");
        v.sendoutput = gensym("sendoutput");
        v.lo = gensym("lo");
        v.med_lo = gensym("med-lo");
        v.med = gensym("med");
        v.med_hi = gensym("med-hi");
        v.hi = gensym("hi");
        return v;
    }();
    return n;
}

// A null symbol counts as empty too, so callers need no separate null test.
bool is_empty(symbol *s)
{
    return !s || !s->name[0];
}

// The named node wins while it is registered; otherwise the light's own node is used. The result
// can be null, and callers test for that.
void *anim_node(t_tzl_gl_light *x)
{
    t_ob3d *r = x ? x->ob3d : nullptr;
    if (!r) return nullptr;
    if (!is_empty(r->node_name))
        if (void *n = tzl_object_findregistered(r->node_name)) return n;
    return r->own_node;
}

void node_vector(t_tzl_gl_light *x, symbol *attr, float out[3])
{
    // Zeroed first, so a light without a node yields (0, 0, 0) rather than stale values.
    out[0] = out[1] = out[2] = 0;
    if (void *n = anim_node(x)) tzl_attr_getfloat_array(n, attr, 3, out);
}

void *scenegraph_of(t_tzl_gl_light *x)
{
    return x && x->ob3d ? tzl_gl_scenegraph_getscenegraph_fromptr(x) : nullptr;
}

// Takes the pointer by reference and clears it, so freeing the same member again does nothing.
void free_member(void *&member)
{
    if (member) tzl_object_free(member);
    member = nullptr;
}

}  // namespace light_internal

using namespace light_internal;

namespace {

// Stays null until tzl_gl_light_init() has registered the class, and so also tells whether that
// has been done.
t_tzl_class *g_class = nullptr;

using tzl_gl::as_method;

void touch(void *x, symbol *attr)
{
    tzl_object_notify(x, attr, nullptr);
}

void floats_from_atoms(float *out, long max, long ac, const atom *av)
{
    // With fewer atoms than components the rest keep their values: two atoms for a direction leave
    // its z as it was.
    for (long i = 0; i < std::min(ac, max); ++i) out[i] = (float)atom_getfloat(av + i);
}

// Made from atoms (the texture class takes its destination as a plain symbol instead).
void *make_member(const char *classname, symbol *dest)
{
    // An object is made even without a destination, under the empty symbol. The result may be
    // null, and the code that uses a member tests for it.
    atom a;
    atom_setsym(&a, dest ? dest : names().empty);
    return tzl_object_new(gensym(classname), (void *)1L, &a);
}

void texture_defaults(void *texture)
{
    if (!texture) return;
    const float white[4] = {1, 1, 1, 1};
    tzl_attr_setlong(texture, names().rectangle, 0);
    tzl_attr_setlong(texture, names().anisotropy, 16);
    tzl_attr_setfloat_array(texture, names().erase_color, 4, white);
    // With this wrap a read outside the map gives the border colour, which is the same white as an
    // erased texel.
    tzl_attr_setsym(texture, names().wrap, names().clampborder);
    tzl_attr_setfloat_array(texture, names().bordercolor, 4, white);
}

// Passes a missing slab on as null, so callers can loop over outputs and skip the gaps.
void *slab_output(void *slab)
{
    return slab ? tzl_object_method(slab, names().get_output) : nullptr;
}

// ---- Lighting list ----

void join_lighting(t_tzl_gl_light *x, void *s)
{
    if (s) tzl_gl_scenegraph_add_light(s, x);
}

void leave_lighting(t_tzl_gl_light *x)
{
    // Needs x->ob3d to find the scene graph, so it has to run before the ob3d part is freed.
    if (void *s = scenegraph_of(x)) tzl_gl_scenegraph_remove_light(s, x);
}

void load_shader_descriptions(t_tzl_gl_light *x)
{
    // The blur shaders belong to the slabs and are asked for through them, while the two caster
    // shaders are the light's own.
    for (void *slab : x->blur)
        if (void *shader = slab ? tzl_object_method(slab, names().get_shader) : nullptr)
            tzl_object_method(shader, names().readbuffer, kGaussianBlur);
    if (x->caster) tzl_object_method(x->caster, names().readbuffer, kPointSpotCaster);
    if (x->caster_directional)
        tzl_object_method(x->caster_directional, names().readbuffer, kDirectionalCaster);
}

long dest_changed(t_tzl_gl_light *x)
{
    if (void *s = scenegraph_of(x)) {
        if (tzl_gl_scenegraph_get_owner_kind(s) == TZL_GL_SCENEGRAPH_OWNER_RENDER) {
            // A disabled light stays off the list here; enable_set() adds it when it is switched
            // on.
            if (x->ob3d->enable) join_lighting(x, s);
        } else {
            void *owner = tzl_gl_scenegraph_get_owner(s);
            if (!owner || !tzl_attr_getlong(owner, names().tzl_world))
                object_warn(nullptr,
                            "warning: tzl.gl.node cannot contain lights - adding to parent render context");
            // Under an owner that is not a render context, the light moves to the root scene graph
            // instead of joining this one. A world owner is redirected in the same way, but
            // without the warning.
            if (void *root = tzl_gl_scenegraph_get_root(s)) {
                atom a;
                atom_setsym(&a, tzl_gl_scenegraph_get_name(root));
                // Queued rather than done at once, because this code is itself running inside a
                // change of destination. The return skips loading the shaders for a place the
                // light is about to leave.
                defer_low(x, as_method(tzl_gl_light_setdest_defered), nullptr, 1, &a);
                return 0;
            }
        }
    }
    load_shader_descriptions(x);
    return 0;
}

long dest_closing(t_tzl_gl_light *x)
{
    // The light must be off the list before its scene graph goes away.
    leave_lighting(x);
    return 0;
}

// ---- Attribute filters ----

long enable_set(t_tzl_gl_light *x, void *attr, long ac, atom *av)
{
    // The base setter stores the flag first; the lighting list then follows it. With no scene
    // graph yet, dest_changed() reads the stored flag later.
    const long result = tzl_ob3d_enable_set(x, attr, ac, av);
    if (ac < 1 || !av) return result;
    if (void *s = scenegraph_of(x)) {
        if (atom_getlong(av))
            join_lighting(x, s);
        else
            tzl_gl_scenegraph_remove_light(s, x);
    }
    return result;
}

// After a turn of the node, the direction and look-at point that were not written are
// read back from it and announced.
void read_back_orientation(t_tzl_gl_light *x, symbol *written)
{
    // Each pair holds a pointer into the light's own array, so node_vector() below writes straight
    // into the field.
    for (auto [name, field] :
         {std::pair{names().direction, x->direction}, std::pair{names().lookat, x->lookat}}) {
        // The value just written is kept as given rather than replaced by what the node makes of
        // it. Passing null as written refreshes both.
        if (name == written) continue;
        node_vector(x, name, field);
        touch(x, name);
    }
}

long orientation_set(t_tzl_gl_light *x, void *attr, long ac, atom *av)
{
    if (ac < 1 || !av) return 0;
    // One setter serves direction, lookat, quat and rotate, so the attribute's own name tells
    // which was written.
    symbol *name = static_cast<symbol *>(tzl_object_method(attr, gensym("getname")));
    if (name == names().direction || name == names().lookat) {
        float *field = name == names().direction ? x->direction : x->lookat;
        floats_from_atoms(field, 3, ac, av);
        // The node has to turn before the read-back below: a new direction yields a new lookat,
        // and the other way round.
        if (void *n = anim_node(x)) tzl_object_method_typed(n, name, ac, av, nullptr);
    } else {
        // quat and rotate are handled by the base. Neither name matches in the read-back, so
        // direction and lookat are both refreshed.
        tzl_ob3d_transform_attr_set(x, attr, ac, av);
    }
    read_back_orientation(x, name);
    return 0;
}

long rotatexyz_set(t_tzl_gl_light *x, void *attr, long ac, atom *av)
{
    if (ac < 1 || !av) return 0;
    tzl_ob3d_rotatexyz_set(x, attr, ac, av);
    // No written name to leave out, so both vectors are read back from the turned node.
    read_back_orientation(x, nullptr);
    return 0;
}

long drawto_set(t_tzl_gl_light *x, void *attr, long ac, atom *av)
{
    const long result = tzl_ob3d_dest_name_set(x, attr, ac, av);
    if (ac < 1 || !av || result) return result;
    // The members have to draw to the same destination as the light. They follow only after the
    // base setter has accepted the new one.
    void *members[] = {x->blur[0],       x->blur[1],       x->caster, x->caster_directional,
                       x->shadow_camera, x->shadow_texture};
    for (void *m : members)
        if (m) tzl_object_method_typed(m, names().drawto, ac, av, nullptr);
    return result;
}

// ---- Own attributes ----

long type_set(t_tzl_gl_light *x, void *, long ac, atom *av)
{
    // The symbol is not checked against a list. tzl_gl_light_setup() treats anything but spot and
    // directional as a point light.
    if (ac < 1 || !av || atom_gettype(av) != atomtype_sym) return 0;
    symbol *t = atom_getsym(av);
    // Setting the same type again returns early and does not trouble the scene graph.
    if (t == x->type) return 0;
    x->type = t;
    tzl_gl_scenegraph_light_changed(scenegraph_of(x), x);
    return 0;
}

long shadows_set(t_tzl_gl_light *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av) return 0;
    const long v = atom_getlong(av);
    if (v == x->shadows) return 0;
    x->shadows = v;
    // The field is stored first, so the scene graph finds the new value when it is told.
    tzl_gl_scenegraph_light_changed(scenegraph_of(x), x);
    return 0;
}

long shadowquality_set(t_tzl_gl_light *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av || atom_gettype(av) != atomtype_sym) return 0;
    symbol *q = atom_getsym(av);
    // An unchanged quality skips the resizing. tzl_gl_light_new() therefore empties the field
    // before it sets the default.
    if (q == x->shadowquality) return 0;
    x->shadowquality = q;
    symbol *type = nullptr;
    const long size = tzl_gl_light_quality_size(q, &type);
    // The map is square, so one number serves both sides: med gives 1024 by 1024.
    x->shadow_size[0] = x->shadow_size[1] = size;
    const long dim[2] = {size, size};
    // The shadow camera's viewport stays the whole, square map.
    if (x->shadow_camera) {
        const long viewport[4] = {0, 0, size, size};
        tzl_attr_setlong_array(x->shadow_camera, names().viewport, 4, viewport);
    }
    // The shadow map and the two blur outputs are kept at one size and type, since the blur works
    // on the map. Missing ones are skipped.
    for (void *t : {x->shadow_texture, slab_output(x->blur[0]), slab_output(x->blur[1])}) {
        if (!t) continue;
        tzl_attr_setlong_array(t, names().dim, 2, dim);
        tzl_attr_setsym(t, names().type, type);
    }
    return 0;
}

long answer_symbol(symbol *s, long *ac, atom **av)
{
    if (!ac || !av) return TZL_ERR_INVALID_PTR;
    // A buffer brought by the caller is used as it is. Otherwise one is allocated and handed over,
    // and this code keeps no hold on it.
    if (!*av) *av = static_cast<atom *>(tzl_getbytes(sizeof(atom)));
    if (!*av) return TZL_ERR_OUT_OF_MEM;
    atom_setsym(*av, s ? s : names().empty);
    *ac = 1;
    return 0;
}

long shadowtexoutname_get(t_tzl_gl_light *x, void *, long *ac, atom **av)
{
    symbol *s = nullptr;
    // With blur on, the result to read is the output of the second slab; with blur 0 or no such
    // slab, it is the shadow texture itself. If neither gives a name, the answer is the empty
    // symbol.
    if (x->shadowblur > 0 && x->blur[1]) {
        symbol *outs[1] = {nullptr};
        if (tzl_attr_getsym_array(x->blur[1], names().out_name, 1, outs) > 0) s = outs[0];
    } else if (x->shadow_texture) {
        s = tzl_object_findregisteredname(x->shadow_texture);
    }
    return answer_symbol(s, ac, av);
}

long shadowcamoutname_get(t_tzl_gl_light *x, void *, long *ac, atom **av)
{
    // Without a shadow camera the answer is the empty symbol, not an error.
    return answer_symbol(x->shadow_camera ? tzl_attr_getsym(x->shadow_camera, names().name) : nullptr, ac,
                         av);
}

long viewproj_get(t_tzl_gl_light *x, void *, long *ac, atom **av)
{
    if (!ac || !av) return TZL_ERR_INVALID_PTR;
    // The identity is the answer when there is no shadow camera.
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    if (x->shadow_camera) tzl_attr_getfloat_array(x->shadow_camera, names().viewproj_matrix, 16, m);
    // A buffer brought by the caller must have room for 16 atoms, as its size is not checked.
    if (!*av) *av = static_cast<atom *>(tzl_getbytes(16 * (long)sizeof(atom)));
    if (!*av) return TZL_ERR_OUT_OF_MEM;
    for (long i = 0; i < 16; ++i) atom_setfloat(*av + i, m[i]);
    *ac = 16;
    return 0;
}

// Takes a write, drops it and reports success, so setting a computed attribute changes nothing and
// raises no error.
long readonly_set(void *, void *, long, atom *)
{
    return 0;
}

// ---- Messages ----

void param_message(t_tzl_gl_light *x, symbol *, long argc, atom *argv)
{
    // The first atom is the name and the rest are its values: "shine 2 3" stores 2 and 3 under
    // shine. A name alone stores an empty list.
    if (!x->params || argc < 1 || !argv || atom_gettype(argv) != atomtype_sym) return;
    symbol *name = atom_getsym(argv);
    std::vector<atom> values(argv + 1, argv + argc);
    auto &list = x->params->values;
    // A known name is overwritten in its place, which keeps the order of the list.
    auto it = std::find_if(list.begin(), list.end(), [name](const auto &e) { return e.first == name; });
    if (it != list.end())
        it->second = std::move(values);
    else
        list.emplace_back(name, std::move(values));
}

long get_params(t_tzl_gl_light *x, void **place)
{
    // Hands out the light's own list, not a copy, so it is valid only as long as the light lives.
    if (!place) return TZL_ERR_INVALID_PTR;
    *place = x->params;
    return 0;
}

long set_params(t_tzl_gl_light *x, tzl_gl_light_params *list)
{
    if (!list) return TZL_ERR_INVALID_PTR;
    // Copies the values, so the two lights stay independent afterwards. Being given its own list
    // is a no-op.
    if (x->params && list != x->params) x->params->values = list->values;
    return 0;
}

// Answers the ob3d draw message with nothing: a light has no shape and acts through
// tzl_gl_light_setup().
long draw_nothing(t_tzl_gl_light *)
{
    return 0;
}

long setup_light_message(t_tzl_gl_light *x, void *index)
{
    // The index arrives as an integer inside a pointer argument; a negative one is refused by
    // tzl_gl_light_setup().
    return tzl_gl_light_setup(x, (long)(intptr_t)index);
}

long enable_light(t_tzl_gl_light *, void *index)
{
    // Switches the GL light unit alone and leaves the light's enable attribute as it is. A GL
    // context must be current.
    glEnable(GL_LIGHT0 + (GLenum)(intptr_t)index);
    return 0;
}

long disable_light(t_tzl_gl_light *, void *index)
{
    glDisable(GL_LIGHT0 + (GLenum)(intptr_t)index);
    return 0;
}

void sendoutput(t_tzl_gl_light *x, symbol *, long argc, atom *argv)
{
    // Without a shadow texture the slabs get nothing either.
    if (!x->shadow_texture) return;
    for (void *slab : x->blur)
        if (slab) tzl_object_method_typed(slab, names().sendoutput, argc, argv, nullptr);
    if (argc < 1 || !argv || atom_gettype(argv) != atomtype_sym) return;
    // The slabs receive the message whole, while the texture takes the first atom as the message
    // and the rest as arguments: "sendoutput dim 64 64" reaches it as dim 64 64.
    tzl_object_method_typed(x->shadow_texture, atom_getsym(argv), argc - 1, argv + 1, nullptr);
}

void *register_message(t_tzl_gl_light *x, symbol *name)
{
    return tzl_object_register(x, name);
}

void *light_new_atoms(long argc, atom *argv)
{
    // Anything but a leading symbol means no destination; later arguments are ignored.
    symbol *dest = argc > 0 && argv && atom_gettype(argv) == atomtype_sym ? atom_getsym(argv) : names().empty;
    return tzl_gl_light_new(dest);
}

}  // namespace

extern "C" {

void tzl_gl_light_setdest_defered(t_tzl_gl_light *x, symbol *, long argc, atom *argv)
{
    if (argc < 1 || !argv || atom_gettype(argv) != atomtype_sym) return;
    symbol *name = atom_getsym(argv);
    if (is_empty(name) || name == names().none) return;
    // Set through the attribute, so drawto_set() runs and takes the member objects along to the
    // new destination.
    tzl_attr_setsym(x, names().drawto, name);
}

long tzl_gl_light_quality_size(symbol *q, symbol **type)
{
    struct Row {
        symbol *name;
        long size;
        symbol *type;
    };
    // Two levels share the size 1024 and differ in type alone, so a caller that cares must ask for
    // the type as well.
    const Row rows[] = {{names().med_lo, 1024, names().float16},
                        {names().med, 1024, names().float32},
                        {names().med_hi, 2048, names().float32},
                        {names().hi, 4096, names().float32}};
    for (const Row &r : rows)
        if (r.name == q) {
            if (type) *type = r.type;
            return r.size;
        }
    // Names outside the table, lo and the empty symbol among them, get the smallest map.
    if (type) *type = names().float16;
    return 512;
}

float tzl_gl_light_spot_cutoff(float spot_angle)
{
    const float half = spot_angle * 0.5f;
    // GL accepts a cutoff from 0 to 90, or 180. The angle given is the full cone, so 90 becomes 45
    // and 200 is held at 90. Written this way round, the test also turns a NaN into 0.
    if (!(half > 0)) return 0;
    return half >= 90 ? 90 : half;
}

long tzl_gl_light_params_get(tzl_gl_light_params *p, symbol *name, long max, atom *values)
{
    if (!p) return 0;
    for (const auto &[n, v] : p->values)
        if (n == name) {
            // The return value is the number stored, not the number copied: with four values and
            // max 2, two are copied and 4 is returned. A null buffer just asks for the count.
            if (values)
                for (long i = 0; i < std::min(max, (long)v.size()); ++i) values[i] = v[(size_t)i];
            return (long)v.size();
        }
    // An unknown name and a name stored without values both give 0.
    return 0;
}

t_tzl_gl_light *tzl_gl_light_new(symbol *dest)
{
    // The class is registered on first use, so a light can be made without calling the init
    // function beforehand.
    if (tzl_gl_light_init()) return nullptr;
    auto *x = static_cast<t_tzl_gl_light *>(tzl_object_alloc(g_class));
    if (!x) return nullptr;
    if (!dest) dest = names().empty;
    x->params = new (std::nothrow) tzl_gl_light_params;
    if (!x->params || !tzl_ob3d_new(x, dest)) {
        // The free function tests the ob3d part and the members before using them, so it can also
        // take a light that failed at this point.
        tzl_gl_light_free(x);
        return nullptr;
    }
    const float one[3] = {1, 1, 1}, minus_one[3] = {-1, -1, -1};
    // Placed at (1, 1, 1) and facing (-1, -1, -1), the light looks at the origin. This comes after
    // tzl_ob3d_new() because the direction setter passes the vector on to the node.
    tzl_attr_setfloat_array(x, names().position, 3, one);
    tzl_attr_setfloat_array(x, names().direction, 3, minus_one);
    if (void *n = anim_node(x)) tzl_object_method(n, names().update);

    const float ambient[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1};
    memcpy(x->ambient, ambient, sizeof ambient);
    memcpy(x->diffuse, white, sizeof white);
    memcpy(x->specular, white, sizeof white);
    // Written straight into the field, so no change is announced to the scene graph while the
    // light is still being built.
    x->type = names().directional;
    x->spot_angle = 90;
    x->atten_const = 1;
    x->shadowrange = 50;
    x->shadow_size[0] = x->shadow_size[1] = 512;

    x->shadow_camera = make_member("tzl_gl_camera", dest);
    if (x->shadow_camera) {
        // Just a starting size; the quality set at the end enlarges the viewport together with the
        // textures.
        const long viewport[4] = {0, 0, 512, 512};
        tzl_attr_setlong(x->shadow_camera, names().enable, 0);
        tzl_attr_setsym(x->shadow_camera, names().vp_mode, names().absolute);
        tzl_attr_setlong_array(x->shadow_camera, names().viewport, 4, viewport);
    }
    x->caster = make_member("tzl_gl_shader", dest);
    x->caster_directional = make_member("tzl_gl_shader", dest);
    x->shadow_texture = tzl_object_new(gensym("tzl_gl_texture"), dest);
    if (x->shadow_texture) {
        // Found again by a unique registered name.
        symbol *name = symbol_unique();
        tzl_attr_setsym(x->shadow_texture, names().name, name);
        // Registers by hand only if setting the name attribute has not already made the texture
        // findable.
        if (tzl_object_findregistered(name) != x->shadow_texture)
            tzl_object_register(x->shadow_texture, name);
        const long dim[2] = {512, 512};
        tzl_attr_setlong(x->shadow_texture, names().adapt, 0);
        tzl_attr_setlong_array(x->shadow_texture, names().dim, 2, dim);
        tzl_attr_setsym(x->shadow_texture, names().type, names().float16);
    }
    for (void *&slab : x->blur) slab = make_member("tzl_gl_slab", dest);
    x->shadowblur = 0.2f;
    for (void *t : {x->shadow_texture, slab_output(x->blur[0]), slab_output(x->blur[1])}) texture_defaults(t);
    // Emptied first and then set through the attribute, so shadowquality_set() sees a change and
    // brings the camera, texture and slabs to 1024 and float32. It comes last because those
    // members must exist by then.
    x->shadowquality = names().empty;
    tzl_attr_setsym(x, gensym("shadowquality"), names().med);
    return x;
}

void tzl_gl_light_free(t_tzl_gl_light *x)
{
    if (!x) return;
    // Leaves the lighting list first, so the scene graph holds no pointer to a light that is being
    // taken apart.
    if (x->ob3d) leave_lighting(x);
    delete x->params;
    x->params = nullptr;
    void **members[] = {
        &x->caster, &x->caster_directional, &x->shadow_texture, &x->shadow_camera, &x->blur[0], &x->blur[1]};
    for (void **m : members) free_member(*m);
    // The ob3d part goes last, after the list and the members are dealt with.
    if (x->ob3d) tzl_ob3d_free(x);
}

long tzl_gl_light_setup(t_tzl_gl_light *x, long index)
{
    if (!x || index < 0) return TZL_ERR_INVALID_PTR;
    // GL numbers its light units one after another, so index 2 is GL_LIGHT2.
    const GLenum light = GL_LIGHT0 + (GLenum)index;
    float wd[3], wp[3];
    node_vector(x, names().worlddir, wd);
    node_vector(x, names().worldpos, wp);
    const bool spot = x->type == names().spot, directional = x->type == names().directional;
    if (spot) {
        glLightf(light, GL_SPOT_CUTOFF, tzl_gl_light_spot_cutoff(x->spot_angle));
        // GL rejects a negative exponent and would keep the unit's old value; the same holds for
        // the attenuation factors below.
        glLightf(light, GL_SPOT_EXPONENT, std::max(x->spot_falloff, 0.0f));
    } else {
        // 180 is GL's value for light in every direction. It has to be set again here, because the
        // unit may still hold the cone of a spot light.
        glLightf(light, GL_SPOT_CUTOFF, 180);
    }
    glLightfv(light, GL_DIFFUSE, x->diffuse);
    glLightfv(light, GL_SPECULAR, x->specular);
    glLightfv(light, GL_AMBIENT, x->ambient);
    glLightf(light, GL_CONSTANT_ATTENUATION, std::max(x->atten_const, 0.0f));
    glLightf(light, GL_LINEAR_ATTENUATION, std::max(x->atten_linear, 0.0f));
    glLightf(light, GL_QUADRATIC_ATTENUATION, std::max(x->atten_quad, 0.0f));
    // In GL a w of 0 marks a direction pointing towards the light, hence the sign change: a light
    // shining down (0, -1, 0) becomes (0, 1, 0, 0). With w at 1 the vector is a place.
    const float position[4] = {directional ? -wd[0] : wp[0], directional ? -wd[1] : wp[1],
                               directional ? -wd[2] : wp[2], directional ? 0.0f : 1.0f};
    // GL transforms this by the modelview matrix current at the call, and the spot direction
    // likewise. Since both are world values, the view matrix must already be loaded.
    glLightfv(light, GL_POSITION, position);
    if (spot) glLightfv(light, GL_SPOT_DIRECTION, wd);
    return 0;
}

long tzl_gl_light_init(void)
{
    // Repeated calls cost nothing once the class is registered.
    if (g_class) return 0;
    t_tzl_class *c = tzl_class_new("tzl_gl_light", as_method(light_new_atoms), as_method(tzl_gl_light_free),
                                   (long)sizeof(t_tzl_gl_light), (long)TZL_NEW_ATOMS, 0L);
    if (!c) return TZL_ERR_GENERIC;
    // Adds the ob3d attributes and methods first, so the light's own versions further down come on
    // top of them.
    if (!tzl_ob3d_setup(c, (long)offsetof(t_tzl_gl_light, ob3d), kLightOb3dFlags)) return TZL_ERR_GENERIC;

    constexpr long user = TZL_ATTR_DEFER_GET | TZL_ATTR_DEFER_SET;
    constexpr long readonly = user | TZL_ATTR_READONLY;
    constexpr long hidden_readonly = TZL_ATTR_NO_USER_GET | TZL_ATTR_NO_USER_SET | TZL_ATTR_READONLY;
#define LOFF(field) ((long)offsetof(t_tzl_gl_light, field))
    const method orient = as_method(orientation_set), ro = as_method(readonly_set);
    // Entries that give a field offset are stored in the record. Those with offset 0 have a getter
    // that works the value out and a setter that ignores writes.
    const tzl_gl_attr_entry attrs[] = {
        {"shadows", "long", user, nullptr, as_method(shadows_set), LOFF(shadows)},
        {"direction", "float32", user, nullptr, orient, LOFF(direction), 3},
        {"lookat", "float32", user, nullptr, orient, LOFF(lookat), 3},
        {"type", "symbol", user, nullptr, as_method(type_set), LOFF(type)},
        {"ambient", "float32", user, nullptr, nullptr, LOFF(ambient), 4},
        {"diffuse", "float32", user, nullptr, nullptr, LOFF(diffuse), 4},
        {"specular", "float32", user, nullptr, nullptr, LOFF(specular), 4},
        {"spot_angle", "float32", user, nullptr, nullptr, LOFF(spot_angle)},
        {"spot_falloff", "float32", user, nullptr, nullptr, LOFF(spot_falloff)},
        {"atten_const", "float32", user, nullptr, nullptr, LOFF(atten_const)},
        {"atten_linear", "float32", user, nullptr, nullptr, LOFF(atten_linear)},
        {"atten_quad", "float32", user, nullptr, nullptr, LOFF(atten_quad)},
        {"shadowrange", "float32", user, nullptr, nullptr, LOFF(shadowrange)},
        {"shadowblur", "float32", user, nullptr, nullptr, LOFF(shadowblur)},
        {"shadowtexoutname", "symbol", readonly, as_method(shadowtexoutname_get), ro, 0},
        {"viewproj_matrix", "float32", readonly, as_method(viewproj_get), ro, 0, 16},
        {"shadowquality", "symbol", user, nullptr, as_method(shadowquality_set), LOFF(shadowquality)},
        {"shadowcamoutname", "symbol", hidden_readonly, as_method(shadowcamoutname_get), ro, 0},
    };
#undef LOFF
    for (const auto &a : attrs) tzl_gl_add_offset_attr(c, a);

        // The inherited attributes the light filters take its own setters, over the base's.
#define ROFF(field) ((long)offsetof(t_ob3d, field))
    const method tget = as_method(tzl_ob3d_transform_attr_get);
    // The getters stay the base's, so only writing differs. The three rotation entries carry
    // offset 0 because their values come from the transform getter, not from a field of the light.
    const tzl_gl_attr_entry filtered[] = {
        {"enable", "long", user, as_method(tzl_ob3d_attr_offset_get), as_method(enable_set), ROFF(enable)},
        {"quat", "float32", user, tget, orient, 0, 4},
        {"rotate", "float32", user, tget, orient, 0, 4},
        {"rotatexyz", "float32", user, tget, as_method(rotatexyz_set), 0, 3},
        {"drawto", "symbol", user, as_method(tzl_ob3d_attr_offset_array_get), as_method(drawto_set),
         ROFF(drawto), TZL_OB3D_MAX_NAMES, ROFF(drawto_count)},
    };
#undef ROFF
    for (const auto &a : filtered) tzl_gl_add_offset_attr(c, a);

    const tzl_gl_method_entry lists[] = {{as_method(param_message), "param"}};
    const tzl_gl_method_entry privates[] = {
        {as_method(get_params), "get_params"},
        {as_method(set_params), "set_params"},
        {as_method(draw_nothing), "ob3d_draw"},
        {as_method(dest_closing), "dest_closing"},
        {as_method(dest_changed), "dest_changed"},
        {as_method(setup_light_message), "setup_light"},
        {as_method(enable_light), "enable_light"},
        {as_method(disable_light), "disable_light"},
        {as_method(tzl_gl_light_capture_shadowmap), "capture_shadowmap"},
    };
    const tzl_gl_method_entry deferred[] = {{as_method(sendoutput), "sendoutput"}};
    const tzl_gl_method_entry registering[] = {{as_method(register_message), "register"}};
    tzl_gl_add_methods(c, lists, TZL_METHOD_ATOMS);
    tzl_gl_add_methods(c, privates, TZL_METHOD_PRIVATE);
    tzl_gl_add_methods(c, deferred, TZL_METHOD_DEFER_LOW);
    tzl_gl_add_methods(c, registering, TZL_METHOD_PRIVATE);
    if (tzl_class_register(c)) return TZL_ERR_GENERIC;
    // Set only after registration has succeeded, so a failed attempt leaves it null and the next
    // call tries again.
    g_class = c;
    return 0;
}

}  // extern "C"
