// The material object: its attributes and messages, the generator requests its models
// and textures make, the texture slots, and the bind that regenerates and rebuilds the
// shader only after a change, then binds the current parameter values and textures.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "editor/texteditor/jed.h"
#include "platform/tazzle/tazzleapi.h"
#include "platform/tazzle/tzl_boxes.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "tzl_glattrs.h"
#include "tzl_glcontext.h"
#include "tzl_gllua.h"
#include "tzl_glmaterial.h"
#include "tzl_glscenegraph.h"
#include "tzl_glshader.h"
#include "tzl_gltextures.h"
#include "tzl_glutil.h"

namespace {

// Null until tzl_gl_material_init has run to its registration. It is set only after that, so a
// failed start is tried again by the next tzl_gl_material_new.
t_tzl_class *g_class = nullptr;

// gensym gives one symbol per text, which is why names are compared with == throughout.
symbol *S(const char *text)
{
    return gensym(text);
}

// A null symbol and the symbol "" both count as "no name".
bool empty(symbol *s)
{
    return !s || !s->name[0];
}

// The position is the slot number shared by activeinput, texture_names and slot_textures. The
// texture input code tests slot 5 (environment) and slot 6 (heightmap) by number, so a new order
// here needs changes there too.
const char *const kKinds[TZL_GL_MATERIAL_SLOTS] = {"diffuse", "specular",    "ambient",   "emission",
                                                   "normals", "environment", "heightmap", "glossmap"};

// Gives "diffuse_texture" for index 0. The index is not checked, so the caller has to pass one
// from 0 to TZL_GL_MATERIAL_SLOTS - 1.
symbol *slot_message(long index)
{
    char name[64];
    std::snprintf(name, sizeof name, "%s_texture", kKinds[index]);
    return S(name);
}

// The record keeps the text as an untyped pointer; it is allocated in tzl_gl_material_new and
// deleted in tzl_gl_material_free, and must not be null here.
std::string &source_of(t_tzl_gl_material *x)
{
    return *static_cast<std::string *>(x->source);
}

tzl_gl_shader *shader_of(t_tzl_gl_material *x)
{
    return static_cast<tzl_gl_shader *>(x->shader);
}

// Null and non-objects are sorted out before the class name is asked for, so the result of a
// lookup by name can be passed in directly.
bool is_class(void *o, const char *name)
{
    return o && tzl_object_is(o) && tzl_object_classname(o) == S(name);
}

// The ob3d part can still be null when a material that failed half-way through its creation is
// freed.
void *scenegraph_of(t_tzl_gl_material *x)
{
    return x->ob3d ? ob3d_get_scenegraph(x->ob3d) : nullptr;
}

// The light at an index of the material's scene graph.
void *light_index_of(t_tzl_gl_material *x, long index)
{
    void *sg = scenegraph_of(x);
    // A negative index has to be refused here: bind_sampler passes the number in the sampler's
    // name minus one, so "shadowMap0" arrives as -1.
    if (!sg || index < 0 || index >= tzl_gl_scenegraph_nlights(sg)) return nullptr;
    return tzl_gl_scenegraph_get_light(sg, index);
}

// The first of the drawto names is the material's destination; without any it is "", never null
// unless the stored name is.
symbol *destination(t_tzl_gl_material *x)
{
    return x->ob3d && x->ob3d->drawto_count > 0 ? x->ob3d->drawto[0] : S("");
}

void notify(t_tzl_gl_material *x, symbol *what)
{
    tzl_object_notify(x, what, nullptr);
}

// ---- shading parameters -------------------------------------------------------------

float *shading_field(t_tzl_gl_material *x, symbol *name)
{
    // Maps a parameter name to the float in the record through its offset, or null for other
    // names. The entries must be float fields, since the result is written through a float
    // pointer.
    static const struct {
        const char *name;
        size_t offset;
    } fields[] = {
        {"diffuse_size", offsetof(t_tzl_gl_material, diffuse_size)},
        {"diffuse_smooth", offsetof(t_tzl_gl_material, diffuse_smooth)},
        {"specular_size", offsetof(t_tzl_gl_material, specular_size)},
        {"specular_smooth", offsetof(t_tzl_gl_material, specular_smooth)},
        {"roughness", offsetof(t_tzl_gl_material, roughness)},
        {"darkness", offsetof(t_tzl_gl_material, darkness)},
        {"shadow_radius", offsetof(t_tzl_gl_material, shadow_radius)},
        {"shadow_eps", offsetof(t_tzl_gl_material, shadow_eps)},
        {"shadow_hard", offsetof(t_tzl_gl_material, shadow_hard)},
    };
    for (const auto &f : fields)
        if (name == S(f.name)) return reinterpret_cast<float *>(reinterpret_cast<char *>(x) + f.offset);
    return nullptr;
}

// These three live in the record only: tzl_gl_material_setparam does not pass them on to the
// parameter holder, and bind_uniforms sends them together as "vsm_params".
bool is_shadow_field(symbol *name)
{
    return name == S("shadow_radius") || name == S("shadow_hard") || name == S("shadow_eps");
}

// One setter serves all shading attributes: it asks the attribute for its name and forwards name
// and first value to tzl_gl_material_setparam. Writing "roughness" therefore does the same as the
// message "param roughness" with that value.
long shading_set(t_tzl_gl_material *x, void *attr, long ac, atom *av)
{
    if (ac < 1 || !av) return 0;
    symbol *name = static_cast<symbol *>(tzl_object_method(attr, S("getname")));
    atom args[2];
    atom_setsym(args, name);
    args[1] = av[0];
    return tzl_gl_material_setparam(x, nullptr, 2, args);
}

// "shadow_soft" has no field of its own; the radius stands for it when it is read.
long shadow_soft_get(t_tzl_gl_material *x, void *, long *ac, atom **av)
{
    return tzl_gl_attr_answer(&x->shadow_radius, 1, ac, av);
}

long shadow_soft_set(t_tzl_gl_material *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av) return 0;
    const double v = atom_getfloat(av);
    // A softness of 0.3 gives a radius of 0.3 and a hardness of 1.0 - 0.3 = 0.7, the values a new
    // material starts with. Both go through their attributes and thus through shading_set.
    tzl_attr_setfloat(x, S("shadow_radius"), v);
    tzl_attr_setfloat(x, S("shadow_hard"), 1.0 - v);
    return 0;
}

// ---- attributes ---------------------------------------------------------------------

long type_get(t_tzl_gl_material *x, void *, long *ac, atom **av)
{
    return tzl_gl_attr_answer(&x->type, 1, ac, av);
}

// Setting a different type builds the shader at once instead of waiting for the next bind. The
// same type does nothing, which tzl_gl_material_do_generate relies on when its settings lead to
// the name already in use.
long type_set(t_tzl_gl_material *x, void *, long ac, atom *av)
{
    if (!x || ac < 1 || !av || atom_gettype(av) != atomtype_sym) return TZL_ERR_INVALID_PTR;
    symbol *type = atom_getsym(av);
    if (type == x->type) return 0;
    x->type = type;
    return tzl_gl_material_rebuild_shader(x);
}

long drawto_get(t_tzl_gl_material *x, void *, long *ac, atom **av)
{
    symbol *d = destination(x);
    return tzl_gl_attr_answer(&d, 1, ac, av);
}

long drawto_set(t_tzl_gl_material *x, void *attr, long ac, atom *av)
{
    symbol *name = ac > 0 && av && atom_gettype(av) == atomtype_sym ? atom_getsym(av) : S("");
    // The count is tested as well because destination() also answers "" when no name is set;
    // writing "" for the first time must still reach the base setter.
    if (name == destination(x) && x->ob3d->drawto_count > 0) return 0;
    // The material leaves its scene graph before the name changes, because scenegraph_of finds the
    // graph through the ob3d part that is about to be altered.
    if (void *sg = scenegraph_of(x)) tzl_gl_scenegraph_remove_material(sg, x);
    atom a;
    atom_setsym(&a, name);
    const long result = tzl_ob3d_dest_name_set(x, attr, 1, &a);
    // The shader and the slot textures carry a destination of their own and have to follow the
    // material's.
    if (x->shader) tzl_attr_setsym(x->shader, S("drawto"), name);
    for (void *t : x->slot_textures)
        if (t) tzl_attr_setsym(t, S("drawto"), name);
    // The new scene graph is looked up by name. With an empty name, or a name without a scene
    // graph, the material is added to none at this point.
    if (!empty(name))
        if (void *sg = tzl_gl_scenegraph_getscenegraph(name)) tzl_gl_scenegraph_add_material(sg, x);
    return result;
}

bool one_of(symbol *s, std::initializer_list<const char *> names)
{
    for (const char *n : names)
        if (s == S(n)) return true;
    return false;
}

// No atoms means "none". Unknown names are ignored without an error, and a value equal to the
// present one raises no rebuild.
long fog_set(t_tzl_gl_material *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av) {
        if (x->fog != S("none")) x->rebuild = 1;
        x->fog = S("none");
        return 0;
    }
    symbol *v = atom_gettype(av) == atomtype_sym ? atom_getsym(av) : nullptr;
    if (v && v != x->fog && one_of(v, {"none", "linear", "exp", "exp2"})) {
        x->fog = v;
        // Fog is not part of the generator's settings, so it asks for new shader text under the
        // same type and leaves generate alone.
        x->rebuild = 1;
    }
    return 0;
}

// Shared by both model attributes. A name outside the list is ignored; an accepted one goes to the
// generator, and the work itself waits for the next bind.
long model_set(t_tzl_gl_material *x, const char *kind, long ac, atom *av,
               std::initializer_list<const char *> names)
{
    if (ac < 1 || !av || atom_gettype(av) != atomtype_sym) return 0;
    symbol *v = atom_getsym(av);
    if (!one_of(v, names)) return 0;
    // The generator's answer decides whether generate is raised, so the flag does not depend on
    // the write alone.
    if (tzl_gl_material_generator_set_model(x->generator, S(kind), v)) x->generate = 1;
    return 0;
}

long specular_model_set(t_tzl_gl_material *x, void *, long ac, atom *av)
{
    return model_set(x, "specular", ac, av, {"blinn", "phong", "toon", "ward", "cook_torrance"});
}

long diffuse_model_set(t_tzl_gl_material *x, void *, long ac, atom *av)
{
    return model_set(x, "diffuse", ac, av, {"lambert", "oren_nayer", "toon", "minnaert", "oren_nayer_lut"});
}

// The models are stored in the generator and not in the material's record, so these attributes
// need getters and a living generator.
long specular_model_get(t_tzl_gl_material *x, void *, long *ac, atom **av)
{
    return tzl_gl_attr_answer(&x->generator->specular, 1, ac, av);
}

long diffuse_model_get(t_tzl_gl_material *x, void *, long *ac, atom **av)
{
    return tzl_gl_attr_answer(&x->generator->diffuse, 1, ac, av);
}

long heightmap_mode_set(t_tzl_gl_material *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av || atom_gettype(av) != atomtype_sym) return 0;
    symbol *v = atom_getsym(av);
    if (v == x->heightmap_mode || !one_of(v, {"parallax", "vtf", "vtf_normals"})) return 0;
    x->heightmap_mode = v;
    // The generator's own mode is empty while no heightmap is in use; then the new mode is only
    // remembered. Otherwise the heightmap request is repeated with flag 1, which copies the mode
    // into the generator and raises generate.
    if (!empty(x->generator->heightmap_mode))
        tzl_gl_material_generator_do(x, S("texture"), S("heightmap"), 1);
    return 0;
}

// The colour and lighting-material attributes turn `override` on when set.
long overriding_color_set(t_tzl_gl_material *x, void *attr, long ac, atom *av)
{
    const long r = tzl_ob3d_attr_color_set(x, attr, ac, av);
    // Raised whatever the base setter answers, and the same goes for the two setters below.
    x->override = 1;
    return r;
}

long overriding_array_set(t_tzl_gl_material *x, void *attr, long ac, atom *av)
{
    const long r = tzl_ob3d_attr_offset_array_set(x, attr, ac, av);
    x->override = 1;
    return r;
}

long overriding_set(t_tzl_gl_material *x, void *attr, long ac, atom *av)
{
    const long r = tzl_ob3d_attr_offset_set(x, attr, ac, av);
    x->override = 1;
    return r;
}

// ---- texture input ----------------------------------------------------------------

long unused_slot(t_tzl_gl_material *x)
{
    object_error(nullptr, "input %ld to tzl.gl.material not used right now", x->activeinput);
    return TZL_ERR_GENERIC;
}

// activeinput is an attribute without a range check of its own, so code that takes it as an index
// asks here first.
bool slot_ok(t_tzl_gl_material *x)
{
    return x->activeinput >= 0 && x->activeinput < TZL_GL_MATERIAL_SLOTS;
}

// The parameter of a slot's kind takes the texture name, and the slot remembers it.
void name_slot(t_tzl_gl_material *x, long slot, symbol *name)
{
    atom args[2];
    atom_setsym(args, S(kKinds[slot]));
    atom_setsym(args + 1, name);
    // A kind such as "diffuse" is no shading field, so this call ends in the parameter holder with
    // the texture's name as the value.
    tzl_gl_material_setparam(x, nullptr, 2, args);
    // Kept so that tzl_gl_material_rebuild_shader can hand the name to the holder again after a
    // new shader was built.
    x->texture_names[slot] = name;
    notify(x, slot_message(slot));
}

// Copies a matrix into the slot's own texture and from there on treats that texture like one given
// by name. Without a texture for the slot it fails before the generator is touched.
long upload_matrix(t_tzl_gl_material *x, void *matrix)
{
    if (!slot_ok(x)) return unused_slot(x);
    const long slot = x->activeinput;
    tzl_gl_texture_get(&x->slot_textures[slot], destination(x));
    // Read after the call above, which gets the address of the slot and so may change the pointer.
    void *texture = x->slot_textures[slot];
    if (!texture) return TZL_ERR_GENERIC;
    // In the vtf modes a heightmap has to be a non-rectangle texture. This is set before the
    // matrix is sent.
    if (slot == 6 && x->heightmap_mode != S("parallax")) tzl_attr_setlong(texture, S("rectangle"), 0);
    atom a;
    atom_setobj(&a, matrix);
    tzl_object_method_typed(texture, S("tzl_matrix"), 1, &a, nullptr);
    tzl_gl_material_generator_do(x, S("texture"), S(kKinds[slot]), 1);
    // One matrix fills a plain texture, so a cubemap choice left from an earlier environment input
    // is switched off.
    if (slot == 5) tzl_gl_material_generator_do(x, S("option"), S("cubemap"), 0);
    name_slot(x, slot, tzl_attr_getsym(texture, S("name")));
    return 0;
}

// Null covers an empty name, an unregistered one and an object of another class, so callers can
// use the result as the test "is this a matrix?".
void *matrix_named(symbol *name)
{
    void *o = empty(name) ? nullptr : tzl_object_findregistered(name);
    return o && tzl_object_is(o) && tzl_object_classname(o) == S("tzl_matrix") ? o : nullptr;
}

// Takes three forms: the word "tzl_matrix" followed by a name, one object atom, or one matrix
// name. A name that is not a registered matrix ends in TZL_ERR_INVALID_PTR.
long matrix_message(t_tzl_gl_material *x, symbol *, long ac, atom *av)
{
    void *matrix = nullptr;
    if (ac >= 2 && av && atom_gettype(av) == atomtype_sym && atom_getsym(av) == S("tzl_matrix"))
        matrix = matrix_named(atom_getsym(av + 1));
    else if (ac == 1 && av && atom_gettype(av) == atomtype_obj)
        matrix = atom_getobj(av);
    else if (ac == 1 && av && atom_gettype(av) == atomtype_sym)
        matrix = matrix_named(atom_getsym(av));
    if (!matrix) return TZL_ERR_INVALID_PTR;
    return upload_matrix(x, matrix);
}

// Accepts a bare name, or "tzl_gl_texture" or "tzl_matrix" followed by a name. Other input leaves
// name null and counts as "no texture".
long texture_input(t_tzl_gl_material *x, long ac, atom *av)
{
    if (!slot_ok(x)) return unused_slot(x);
    const long slot = x->activeinput;
    symbol *name = nullptr;
    if (ac == 1 && av && atom_gettype(av) == atomtype_sym) {
        name = atom_getsym(av);
    } else if (ac >= 2 && av && atom_gettype(av) == atomtype_sym &&
               (atom_getsym(av) == S("tzl_gl_texture") || atom_getsym(av) == S("tzl_matrix")) &&
               atom_gettype(av + 1) == atomtype_sym) {
        name = atom_getsym(av + 1);
    }
    // What the name refers to decides, not the word before it: a matrix is uploaded even if it was
    // announced as a texture.
    if (void *m = matrix_named(name)) return upload_matrix(x, m);
    // Without a name the slot is switched off: the generator drops the kind, and the stored name
    // is cleared so that a rebuild does not bring it back.
    if (empty(name)) {
        tzl_gl_material_generator_do(x, S("texture"), S(kKinds[slot]), 0);
        x->texture_names[slot] = S("");
        return 0;
    }
    // May be null. The name is accepted all the same, because bind_sampler looks the texture up
    // again at each bind.
    void *named = tzl_object_findregistered(name);
    tzl_gl_material_generator_do(x, S("texture"), S(kKinds[slot]), 1);
    // The cubemap option follows the class of the object found now, so a name with nothing
    // registered under it turns the option off.
    if (slot == 5)
        tzl_gl_material_generator_do(x, S("option"), S("cubemap"), is_class(named, "tzl_gl_cubemap"));
    if (slot == 6 && !x->vtf_seen && x->heightmap_mode != S("parallax")) {
        if (named && tzl_attr_getlong(named, S("rectangle")))
            object_warn(
                nullptr,
                "tzl.gl.material: heightmap_mode vtf requires rectangle 0 on heightmap input texture");
        // Set after the first look, whether or not it warned, so the check runs once until "reset"
        // clears the mark.
        x->vtf_seen = 1;
    }
    name_slot(x, slot, name);
    return 0;
}

long texture_message(t_tzl_gl_material *x, symbol *, long ac, atom *av)
{
    return texture_input(x, ac, av);
}

// Finds the slot by comparing the selector with each slot's message name. activeinput stays on
// that slot, so later "tzl_matrix", "tzl_gl_texture" and "clear" messages go to it too.
long slot_texture_message(t_tzl_gl_material *x, symbol *s, long ac, atom *av)
{
    for (long i = 0; i < TZL_GL_MATERIAL_SLOTS; ++i)
        if (s == slot_message(i)) x->activeinput = i;
    return texture_input(x, ac, av);
}

// Has the same effect as a texture message without a name. The slot's own texture object is kept
// for the next matrix.
long clear_message(t_tzl_gl_material *x, symbol *, long, atom *)
{
    if (!slot_ok(x)) return unused_slot(x);
    tzl_gl_material_generator_do(x, S("texture"), S(kKinds[x->activeinput]), 0);
    x->texture_names[x->activeinput] = S("");
    return 0;
}

// ---- resets -------------------------------------------------------------------------

void set_floats(t_tzl_gl_material *x, const char *name, std::initializer_list<float> v)
{
    tzl_attr_setfloat_array(x, S(name), (long)v.size(), v.begin());
}

// Writes through the attributes instead of the fields, so the models reach the generator and the
// shading values reach the parameter holder.
long reset_shading_model(t_tzl_gl_material *x, symbol *, long, atom *)
{
    tzl_attr_setsym(x, S("diffuse_model"), S("lambert"));
    tzl_attr_setsym(x, S("specular_model"), S("blinn"));
    const struct {
        const char *name;
        float v;
    } values[] = {{"diffuse_size", 0.4f},    {"diffuse_smooth", 0.1f}, {"specular_size", 0.3f},
                  {"specular_smooth", 0.1f}, {"roughness", 1.0f},      {"darkness", 0.3f},
                  {"shininess", 10.0f},      {"shadow_radius", 0.3f},  {"shadow_eps", 0.2f},
                  {"shadow_hard", 0.7f}};
    for (const auto &v : values) tzl_attr_setfloat(x, S(v.name), v.v);
    return 0;
}

// The colours also go through their attributes, so a reset turns override on. The fourth value,
// alpha, is 1 in all four.
long reset_colors(t_tzl_gl_material *x, symbol *, long, atom *)
{
    set_floats(x, "mat_emission", {0, 0, 0, 1});
    for (const char *n : {"mat_ambient", "mat_diffuse", "mat_specular"})
        set_floats(x, n, {0.5f, 0.5f, 0.5f, 1});
    return 0;
}

long reset_message(t_tzl_gl_material *x, symbol *s, long ac, atom *av)
{
    reset_shading_model(x, s, ac, av);
    reset_colors(x, s, ac, av);
    // Lets the warning about the heightmap's rectangle setting come once more.
    x->vtf_seen = 0;
    return 0;
}

// The stored names go together with the generator's settings, or the next rebuild would hand the
// old textures to the holder again. Neither generate nor rebuild is raised here.
long reset_generator(t_tzl_gl_material *x)
{
    tzl_gl_material_generator_reset(x->generator);
    for (symbol *&n : x->texture_names) n = S("");
    return 0;
}

// ---- private messages ---------------------------------------------------------------

long nothing(t_tzl_gl_material *)
{
    // A material draws nothing by itself; the drawing and destination messages bound to this are
    // accepted without effect.
    return 0;
}

long register_message(t_tzl_gl_material *x, symbol *name)
{
    return tzl_object_register(x, name) ? 0 : TZL_ERR_GENERIC;
}

// Marks the work only. Several requests before a bind thus cost one build.
long rebuild_message(t_tzl_gl_material *x)
{
    x->rebuild = 1;
    return 0;
}

long get_params(t_tzl_gl_material *x, tzl_gl_material_param_list **place)
{
    return tzl_gl_material_shader_get_params(x->parameter_holder, place);
}

// Before the list goes to the holder, each parameter named after a shading field takes the value
// in the record. A roughness set by the user thereby survives the change to another shader's
// parameter list.
long set_params(t_tzl_gl_material *x, tzl_gl_material_param_list *list)
{
    tzl_gl_material_param_list_funall(
        list,
        [](tzl_gl_material_param *p, void *arg) {
            // Samplers have a texture instead of a number, and the shadow values are sent
            // separately, so both are left as they come.
            if (tzl_gl_material_param_is_sampler(p) || is_shadow_field(p->alias)) return;
            if (float *f = shading_field(static_cast<t_tzl_gl_material *>(arg), p->alias)) p->values[0] = *f;
        },
        x);
    return tzl_gl_material_shader_set_params(x->parameter_holder, list);
}

// The material takes over the list and frees the one it had. Being given the list it already holds
// must not free it, or x->uniforms would point at released memory.
long set_uniforms(t_tzl_gl_material *x, tzl_gl_material_param_list *list)
{
    if (list != x->uniforms) tzl_gl_material_param_list_free(x->uniforms);
    x->uniforms = list;
    return 0;
}

long param_message(t_tzl_gl_material *x, symbol *s, long ac, atom *av)
{
    return tzl_gl_material_setparam(x, s, ac, av);
}

long bind_message(t_tzl_gl_material *x, symbol *s, long ac, atom *av)
{
    return tzl_gl_material_bind(x, s, ac, av);
}

long unbind_message(t_tzl_gl_material *x, symbol *s, long ac, atom *av)
{
    return tzl_gl_material_unbind(x, s, ac, av);
}

// ---- parameter queries --------------------------------------------------------------

tzl_gl_material_param *query_param(t_tzl_gl_material *x, long ac, atom *av)
{
    if (!x->uniforms || ac < 1 || !av || atom_gettype(av) != atomtype_sym) return nullptr;
    return tzl_gl_material_param_list_get_param(x->uniforms, atom_getsym(av));
}

// One value is answered as a plain float, more as a new atomarray: a parameter with three values
// gives an array of three floats.
long answer_values(const float *v, long n, atom *rv)
{
    if (n == 1) {
        atom_setfloat(rv, v[0]);
        return 0;
    }
    atom a[4];
    for (long i = 0; i < n && i < 4; ++i) atom_setfloat(a + i, v[i]);
    atom_setobj(rv, atomarray_new(n, a));
    return 0;
}

// The last argument picks the answer: 0 the type, 1 the current values, 2 the defaults. Without
// uniforms nothing is answered and the result is 0; an unknown name is an error.
long query(t_tzl_gl_material *x, long ac, atom *av, atom *rv, int what)
{
    if (!rv || !x->uniforms || ac < 1 || !av) return 0;
    tzl_gl_material_param *p = query_param(x, ac, av);
    if (!p) return TZL_ERR_GENERIC;
    if (what == 0) {
        atom_setsym(rv, p->type);
        return 0;
    }
    return answer_values(what == 1 ? p->values : p->default_values, p->count, rv);
}

long getparamtype(t_tzl_gl_material *x, symbol *, long ac, atom *av, atom *rv)
{
    return query(x, ac, av, rv, 0);
}

long getparamval(t_tzl_gl_material *x, symbol *, long ac, atom *av, atom *rv)
{
    return query(x, ac, av, rv, 1);
}

long getparamdefault(t_tzl_gl_material *x, symbol *, long ac, atom *av, atom *rv)
{
    return query(x, ac, av, rv, 2);
}

long getparamlist(t_tzl_gl_material *x, symbol *, long, atom *, atom *rv)
{
    if (!rv || !x->uniforms || hashtab_getsize(x->uniforms) == 0) return 0;
    long count = 0;
    symbol **keys = nullptr;
    hashtab_getkeys(x->uniforms, &count, &keys);
    // The names go into a fixed array of 256 atoms, so keys beyond that number are left out.
    count = std::min(count, 256L);
    atom names[256];
    for (long i = 0; i < count; ++i) atom_setsym(names + i, keys[i]);
    // Only the array of keys is released; the symbols in it are shared and stay valid.
    if (keys) sysmem_freeptr(keys);
    atom_setobj(rv, atomarray_new(count, names));
    return 0;
}

// ---- uniform binding ----------------------------------------------------------------

void bind_sampler(t_tzl_gl_material *x, tzl_gl_material_param *p, tzl_gl_shader_param *s)
{
    tzl_gl_shader *shader = shader_of(x);
    const long u = p->unit;
    // The sampler is told its texture unit as a number, under the name the shader program uses.
    atom args[2];
    atom_setsym(args, s->name);
    atom_setlong(args + 1, u);
    if (!empty(p->texture)) {
        // The unit is used as an index into the shader's texture table, so it is checked before
        // the first write.
        if (u < 0 || u >= TZL_SHADER_TEXTURES) {
            object_error(nullptr, "tzl.gl.material: invalid texture unit");
            return;
        }
        // Looked up by name at each bind, so a texture registered or replaced after the material
        // was set up is picked up.
        void *o = tzl_object_findregistered(p->texture);
        if (is_class(o, "tzl_gl_texture") || is_class(o, "tzl_gl_cubemap")) {
            shader->textures[u] = o;
        } else {
            shader->textures[u] = nullptr;
            object_error(nullptr, "tzl.gl.material: couldn't get texture object!");
        }
        // The shader borrows the texture; marking it as not owned leaves its release to whoever
        // made it.
        shader->texture_owned[u] = 0;
        tzl_gl_shader_setparam(shader, nullptr, 2, args);
        return;
    }
    long n = 0;
    // A sampler without a texture name is served only if it is a shadow map. The names count from
    // 1 and the lights from 0, so "shadowMap2" takes the light at index 1.
    if (std::sscanf(p->name->name, "shadowMap%ld", &n) != 1 || u < 0 || u >= TZL_SHADER_TEXTURES) return;
    void *light = light_index_of(x, n - 1);
    symbol *name = light ? tzl_attr_getsym(light, S("shadowtexoutname")) : nullptr;
    void *texture = empty(name) ? nullptr : tzl_object_findregistered(name);
    // No light, no texture name at the light or nothing registered under it: the unit keeps what
    // it had.
    if (!texture) return;
    shader->textures[u] = texture;
    shader->texture_owned[u] = 0;
    tzl_gl_shader_setparam(shader, nullptr, 2, args);
}

// Null if the shader has no program in that slot; the callers test for it.
tzl_gl_shader_program *program(t_tzl_gl_material *x, long slot)
{
    return shader_of(x)->programs[slot];
}

// Runs for each parameter in the uniform list and sends it by name. The vertex program is given
// samplers here, while plain values are sent when the fragment program has a parameter of that
// name.
void bind_uniform(tzl_gl_material_param *p, void *arg)
{
    auto *x = static_cast<t_tzl_gl_material *>(arg);
    const bool sampler = tzl_gl_material_param_is_sampler(p);
    if (tzl_gl_shader_program *vp = program(x, TZL_SHADER_SLOT_VERTEX))
        if (tzl_gl_shader_param *s = tzl_gl_shader_program_get_param_by_name(vp, p->name))
            if (sampler) bind_sampler(x, p, s);
    tzl_gl_shader_program *fp = program(x, TZL_SHADER_SLOT_FRAGMENT);
    tzl_gl_shader_param *s = fp ? tzl_gl_shader_program_get_param_by_name(fp, p->name) : nullptr;
    // A parameter the fragment program does not have is skipped without an error.
    if (!s) return;
    if (sampler) {
        bind_sampler(x, p, s);
        return;
    }
    // Room for the name and at most four values. A parameter with three values is sent as four
    // atoms.
    atom args[5];
    atom_setsym(args, p->name);
    for (long i = 0; i < p->count && i < 4; ++i) atom_setfloat(args + 1 + i, p->values[i]);
    tzl_gl_shader_setparam(shader_of(x), nullptr, 1 + std::min(p->count, 4L), args);
}

void bind_uniforms(t_tzl_gl_material *x)
{
    tzl_gl_material_param_list_funall(x->uniforms, bind_uniform, x);
    tzl_gl_shader_program *fp = program(x, TZL_SHADER_SLOT_FRAGMENT);
    // The shadow values are packed into one parameter, for shaders that declare it.
    if (fp && tzl_gl_shader_program_get_param_by_name(fp, S("vsm_params"))) {
        atom args[4];
        atom_setsym(args, S("vsm_params"));
        // The user's values are scaled down: the defaults 0.3 and 0.2 become 0.003 and 0.0002. The
        // hardness goes out as it is but is capped, so 1.0 is sent as 0.999 and stays below one.
        atom_setfloat(args + 1, x->shadow_radius * 0.01);
        atom_setfloat(args + 2, x->shadow_eps * 0.001);
        atom_setfloat(args + 3, std::min(x->shadow_hard, 0.999f));
        tzl_gl_shader_setparam(shader_of(x), nullptr, 4, args);
    }
}

// Sends the current values without building or binding anything; before the first uniform list
// arrives it does nothing.
long setup_message(t_tzl_gl_material *x)
{
    if (x->uniforms) bind_uniforms(x);
    return 0;
}

// The editor window's title and text follow the generated shader.
void show_in_editor(t_tzl_gl_material *x)
{
    // The caller makes sure that there is an editor.
    object_attr_setsym(x->editor, S("title"), x->generator->name);
    object_method(x->editor, S("settext"), source_of(x).c_str(), S("utf-8"));
}

// The editor is made at the first request and then reused; tzl_gl_material_free releases it. While
// it exists, each build refreshes its text.
long shader_code(t_tzl_gl_material *x, symbol *, long, atom *)
{
    if (!x->editor) {
        jed_initclass();  // the editor class joins its namespace on first use
        x->editor = object_new(S("nobox"), S("jed"), reinterpret_cast<object *>(x), 0L);
        if (!x->editor) return TZL_ERR_GENERIC;
    }
    show_in_editor(x);
    object_attr_setchar(x->editor, S("visible"), 1);
    // Cleared after the text was filled in, so generated code does not count as an unsaved edit.
    object_attr_setchar(x->editor, S("dirty"), 0);
    return 0;
}

dictionary *get_description_message(t_tzl_gl_material *x, symbol *path)
{
    return tzl_gl_material_get_description(x, path);
}

long set_textures_message(t_tzl_gl_material *x, symbol *path, dictionary *d)
{
    return tzl_gl_material_set_textures(x, path, d);
}

// Lua methods of materials: `clone` (self, source) and `copy_texture` (self, kind name,
// matrix), the latter answering whether the copy was made.
int lua_clone(lua_State *L)
{
    auto *self = static_cast<t_tzl_gl_material *>(tzl_lua_checkto(L, 1, "tzl_gl_material"));
    auto *source = static_cast<t_tzl_gl_material *>(tzl_lua_checkto(L, 2, "tzl_gl_material"));
    // tzl_lua_checkto answers null for a missing value or one of another class, so wrong arguments
    // end in a Lua error. lua_error does not return, so the pointers below are set.
    if (!self || !source) return tzl_lua_raise(L, "tzl_gl_material.clone: invalid arguments");
    // The method is called on the receiver: the source comes second in Lua but first in this call.
    tzl_gl_material_do_clone(source, self);
    return 0;
}

int lua_copy_texture(lua_State *L)
{
    auto *self = static_cast<t_tzl_gl_material *>(tzl_lua_checkto(L, 1, "tzl_gl_material"));
    if (!self || !lua_isstring(L, 2) || !lua_isuserdata(L, 3))
        return tzl_lua_raise(L, "tzl_gl_material.copy_texture: invalid arguments");
    void *matrix = lua_touserdata(L, 3);
    // A light userdata is taken as the matrix pointer itself. A full one has to be a boxed
    // "tzl_matrix", and tzl_lua_checkto takes it out of its box.
    if (!lua_islightuserdata(L, 3)) matrix = tzl_lua_checkto(L, 3, "tzl_matrix");
    // A box of another class leaves matrix null and answers false instead of raising an error.
    lua_pushboolean(L, matrix && tzl_gl_material_copy_texture(self, S(lua_tostring(L, 2)), matrix) == 0);
    return 1;
}

// The first creation atom, if it is a symbol, is the destination; otherwise the material starts
// without one.
void *material_new_atoms(long argc, atom *argv)
{
    symbol *dest = argc > 0 && argv && atom_gettype(argv) == atomtype_sym ? atom_getsym(argv) : S("");
    return tzl_gl_material_new(dest);
}

}  // namespace

void tzl_gl_material_lua_register(lua_State *L)
{
    // The pair of nulls ends the table; the loop in tzl_lua_class_register stops at it.
    static const luaL_Reg methods[] = {
        {"clone", lua_clone}, {"copy_texture", lua_copy_texture}, {nullptr, nullptr}};
    tzl_lua_class_register(L, "tzl_gl_material", methods);
}

symbol *tzl_gl_material_slot_kind(long index)
{
    return index >= 0 && index < TZL_GL_MATERIAL_SLOTS ? S(kKinds[index]) : S("");
}

// The inverse of tzl_gl_material_slot_kind: "specular" gives 1, and a symbol that is no kind gives
// -1.
long tzl_gl_material_slot_index(symbol *kind)
{
    for (long i = 0; i < TZL_GL_MATERIAL_SLOTS; ++i)
        if (kind == S(kKinds[i])) return i;
    return -1;
}

const char *tzl_gl_material_source(t_tzl_gl_material *x)
{
    return x && x->source ? source_of(x).c_str() : "";
}

// Passes a texture or option request to the generator and keeps the settings that belong together
// in step, whichever of the two was named. It only marks the material; the generating waits for
// the next bind.
long tzl_gl_material_generator_do(t_tzl_gl_material *x, symbol *kind, symbol *name, long flag)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    tzl_gl_material_generator *g = x->generator;
    long changed = 0;
    const auto texture = [&](const char *n, long f) { return tzl_gl_material_generator_texture(g, S(n), f); };
    const auto option = [&](const char *n, long f) { return tzl_gl_material_generator_option(g, S(n), f); };
    if (kind == S("texture")) {
        changed = tzl_gl_material_generator_texture(g, name, flag);
        // An environment texture brings the fresnel option with it and takes it away again;
        // removing the texture ends the cubemap option too.
        if (name == S("environment")) {
            changed |= option("fresnel", flag);
            if (!flag) changed |= option("cubemap", 0);
        } else if (name == S("normals")) {
            option("bump", flag);
        } else if (name == S("heightmap")) {
            // The material remembers the chosen mode at all times, while the generator holds it
            // only as long as a heightmap is in use. Going from "parallax" to "vtf" thus counts as
            // a change even though the texture was on before.
            symbol *mode = flag ? x->heightmap_mode : S("");
            if (mode != g->heightmap_mode) {
                g->heightmap_mode = mode;
                changed = 1;
            }
        }
    } else if (kind == S("option")) {
        changed = tzl_gl_material_generator_option(g, name, flag);
        // The same pairs in the other direction. The generator is called directly and not through
        // this function, so the two directions cannot call each other without end.
        if (name == S("fresnel"))
            changed |= texture("environment", flag);
        else if (name == S("bump"))
            changed |= texture("normals", flag);
        else if (name == S("parallax"))
            changed |= texture("heightmap", flag);
    } else {
        return 0;
    }
    // Raised on a change but not lowered otherwise, so an earlier request that is still waiting is
    // kept.
    if (changed) x->generate = 1;
    return 0;
}

// The common path for the "param" message, the shading attributes and the slot names. Shading
// values are stored in the record and also go to the holder; other names go to the holder alone.
long tzl_gl_material_setparam(t_tzl_gl_material *x, symbol *, long ac, atom *av)
{
    if (!x || ac < 1 || !av || atom_gettype(av) != atomtype_sym) return 0;
    symbol *name = atom_getsym(av);
    // A name without a value leaves the record as it is.
    if (ac >= 2)
        if (float *f = shading_field(x, name)) *f = (float)atom_getfloat(av + 1);
    // The shadow fields stop here; they reach the shader through bind_uniforms.
    if (is_shadow_field(name)) return 0;
    return tzl_gl_material_shader_set_param(x->parameter_holder, nullptr, ac, av);
}

// The generator turns its settings into a shader name, and that name becomes the type. The setter
// is called directly because the attribute is read-only, and it builds the shader only if the name
// is a new one.
long tzl_gl_material_do_generate(t_tzl_gl_material *x)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    tzl_gl_material_system_generate(x->generator);
    atom a;
    atom_setsym(&a, x->generator->name);
    return type_set(x, nullptr, 1, &a);
}

long tzl_gl_material_build_shader(t_tzl_gl_material *x)
{
    long units = 0;
    // Counts the slots in use: with a diffuse and a normals texture named, units is 2.
    for (symbol *n : x->texture_names) units += !empty(n);
    std::string &text = source_of(x);
    const long err = tzl_gl_material_system_get_tzs(x, x->type, &text, units);
    ++tzl_gl_material_counting().builds;
    long result = err;
    // Without text the shader is not touched and rebuild stays raised, so the next bind tries
    // again. The same holds if the shader refuses the text.
    if (!err && !text.empty()) {
        result = tzl_gl_shader_read_buffer(shader_of(x), text.c_str());
        if (!result) x->rebuild = 0;
    }
    // The editor is refreshed after a failed build too, and shows whatever text there is.
    if (x->editor) show_in_editor(x);
    return result;
}

long tzl_gl_material_rebuild_shader(t_tzl_gl_material *x)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    // The old shader is given up before the new text is read; if that fails, nothing else is
    // changed.
    if (const long err = tzl_gl_shader_dispose(shader_of(x))) return err;
    const long result = tzl_gl_material_build_shader(x);
    // The names set on the slots are given to the holder again after the build, so textures chosen
    // earlier apply to the new shader as well.
    for (long i = 0; i < TZL_GL_MATERIAL_SLOTS; ++i) {
        if (empty(x->texture_names[i])) continue;
        atom args[2];
        atom_setsym(args, S(kKinds[i]));
        atom_setsym(args + 1, x->texture_names[i]);
        tzl_gl_material_shader_set_param(x->parameter_holder, nullptr, 2, args);
    }
    // Receivers of the "rebuild" notification may make another context current. The one in use is
    // put back, since a bind goes on with GL work after this. If none was current, none is
    // restored.
    tzl_gl_context *kept = tzl_gl_get_context();
    notify(x, S("rebuild"));
    if (kept) tzl_gl_set_context(kept);
    return result;
}

// Brings the shader up to date and then binds it. The order matters: capture count, generate,
// rebuild, uniforms, shader. A disabled material returns 0 and keeps its pending flags for later.
long tzl_gl_material_bind(t_tzl_gl_material *x, symbol *s, long argc, atom *argv)
{
    if (!x || !x->ob3d || !x->ob3d->enable) return 0;
    // A drawable's drawing sequence names itself as the first atom; without atoms the
    // material's own destination tells the capture count.
    const bool atoms = argc > 0 && argv;
    // The capture count is looked at only if a build is due anyway.
    if (x->generate || x->rebuild) {
        void *drawable = atoms && atom_gettype(argv) == atomtype_obj ? atom_getobj(argv) : nullptr;
        void *sg = drawable ? tzl_gl_scenegraph_getscenegraph_fromptr(drawable) : scenegraph_of(x);
        if (sg) {
            void *root = tzl_gl_scenegraph_get_root(sg);
            // The state is read from the root of the scene graph, or from the graph itself if it
            // has no root.
            tzl_gl_state *state = tzl_gl_scenegraph_get_state(root ? root : sg);
            const long targets = state ? state->capturing : 0;
            if (targets != x->targets) {
                x->targets = targets;
                // Needed even when generate is already raised: generating builds nothing if the
                // name stays the same, and the changed count would then be missed.
                x->rebuild = 1;
            }
        }
    }
    // Comes before the rebuild test because a new type builds the shader right away and a
    // successful build lowers rebuild. The next step then does not build the same shader twice.
    if (x->generate) {
        tzl_gl_material_do_generate(x);
        x->generate = 0;
    }
    if (x->rebuild) tzl_gl_material_rebuild_shader(x);
    // Must follow the builds above, since they can change both the parameter list and the programs
    // the values are sent to.
    if (x->uniforms) bind_uniforms(x);
    return tzl_gl_shader_bind(shader_of(x), s, atoms ? argc : 0, atoms ? argv : nullptr);
}

// Mirrors the bind's test, so a material that is disabled and skipped its bind also skips its
// unbind.
long tzl_gl_material_unbind(t_tzl_gl_material *x, symbol *s, long argc, atom *argv)
{
    if (!x || !x->ob3d || !x->ob3d->enable) return 0;
    const bool atoms = argc > 0 && argv;
    return tzl_gl_shader_unbind(shader_of(x), s, atoms ? argc : 0, atoms ? argv : nullptr);
}

// Registers the class on first use, fills in the parts and attaches the ob3d part last. Answers
// null on failure, with the parts made so far released again.
t_tzl_gl_material *tzl_gl_material_new(symbol *dest)
{
    if (tzl_gl_material_init()) return nullptr;
    auto *x = static_cast<t_tzl_gl_material *>(tzl_object_alloc(g_class));
    if (!x) return nullptr;
    if (!dest) dest = S("");
    // Counted before anything can fail, because the failure path below goes through
    // tzl_gl_material_free, which counts down.
    ++tzl_gl_material_counting().materials;
    x->shader = tzl_gl_shader_new(dest);
    x->type = S("default");
    x->source = new std::string;
    x->fog = S("none");
    for (long i = 0; i < TZL_GL_MATERIAL_SLOTS; ++i) {
        x->texture_names[i] = S("");
        x->slot_textures[i] = tzl_gl_texture_new(dest);
    }
    x->parameter_holder = tzl_gl_material_shader_new();
    x->uniforms = nullptr;
    x->override = 0;
    x->activeinput = 0;
    // Raised from the start, so the first bind of the enabled material builds the "default" shader
    // even if nothing was changed.
    x->rebuild = 1;
    x->targets = 0;
    x->generator = tzl_gl_material_generator_create();
    x->generate = 0;
    // The starting values are written to the fields directly and not through the attributes;
    // set_params puts them into a parameter list when one arrives.
    x->diffuse_size = 0.3f;
    x->diffuse_smooth = 0.1f;
    x->specular_size = 0.3f;
    x->specular_smooth = 0.1f;
    x->roughness = 1.0f;
    x->darkness = 0.3f;
    x->shadow_radius = 0.3f;
    x->shadow_eps = 0.2f;
    x->shadow_hard = 0.7f;
    x->heightmap_mode = S("parallax");
    x->vtf_seen = 0;
    x->editor = nullptr;
    if (!x->shader || !x->parameter_holder || !x->generator || !tzl_ob3d_new(x, S(""))) {
        tzl_object_free(x);
        return nullptr;
    }
    // The ob3d part was made with an empty name, and the destination is set through the attribute
    // afterwards. By then the shader and the textures exist, so drawto_set can pass the name on
    // and add the material to the scene graph.
    if (!empty(dest)) tzl_attr_setsym(x, S("drawto"), dest);
    return x;
}

// Also releases a material that was only partly made, which is why the parts created with it are
// tested for null before they are freed.
void tzl_gl_material_free(t_tzl_gl_material *x)
{
    if (!x) return;
    --tzl_gl_material_counting().materials;
    // The material leaves the scene graph first, so the graph cannot reach it while its parts are
    // being freed.
    if (x->ob3d)
        if (void *sg = scenegraph_of(x)) tzl_gl_scenegraph_remove_material(sg, x);
    for (void *&t : x->slot_textures) {
        if (t) tzl_object_free(t);
        t = nullptr;
    }
    if (x->shader) tzl_object_free(x->shader);
    if (x->parameter_holder) tzl_object_free(x->parameter_holder);
    tzl_gl_material_param_list_free(x->uniforms);
    delete static_cast<std::string *>(x->source);
    tzl_gl_material_generator_destroy(x->generator);
    if (x->editor) object_free(x->editor);
    x->editor = nullptr;
    // The pointers are cleared before the ob3d part goes, so code that runs during that last step
    // and tests them finds null instead of freed objects.
    x->shader = x->parameter_holder = nullptr;
    x->uniforms = nullptr;
    x->source = nullptr;
    x->generator = nullptr;
    // Last, because scenegraph_of and destination() read the ob3d part.
    if (x->ob3d) tzl_ob3d_free(x);
}

// Can be called again at no cost: once the class stands, it returns 0 at once. tzl_gl_material_new
// calls it each time.
long tzl_gl_material_init(void)
{
    if (g_class) return 0;
    // These classes come first because each material makes a shader and a texture per slot.
    if (tzl_gl_shader_init() || tzl_gl_texture_init()) return TZL_ERR_GENERIC;
    t_tzl_class *c = tzl_class_new("tzl_gl_material", tzl_box_method(material_new_atoms),
                                   tzl_box_method(tzl_gl_material_free), (long)sizeof(t_tzl_gl_material),
                                   (long)TZL_NEW_ATOMS, 0L);
    if (!c) return TZL_ERR_GENERIC;
    constexpr long kFlags = 0x18019F;
    // Sets up the 3D-object base before the material's own attributes are added, some of which
    // carry names the base record has fields for, such as color and drawto.
    if (!tzl_ob3d_setup(c, (long)offsetof(t_tzl_gl_material, ob3d), kFlags)) return TZL_ERR_GENERIC;
    constexpr long user = TZL_ATTR_DEFER_GET | TZL_ATTR_DEFER_SET;
    // Users can read "type" but not write it; the generator's result sets it through a direct call
    // of type_set.
    constexpr long readonly = user | TZL_ATTR_READONLY;
    constexpr long hidden = TZL_ATTR_NO_USER_GET | TZL_ATTR_NO_USER_SET;
#define MOFF(field) ((long)offsetof(t_tzl_gl_material, field))
#define ROFF(field) ((long)offsetof(t_ob3d, field))
    // The entries using this setter have no getter and name their field by offset. Entries with an
    // offset of 0, such as "shadow_soft", have both accessors because no field in the record
    // belongs to them.
    const method shading = tzl_box_method(shading_set);
    const tzl_gl_attr_entry attrs[] = {
        {"type", "symbol", readonly, tzl_box_method(type_get), tzl_box_method(type_set), MOFF(type)},
        {"drawto", "symbol", user, tzl_box_method(drawto_get), tzl_box_method(drawto_set), ROFF(drawto),
         TZL_OB3D_MAX_NAMES, ROFF(drawto_count)},
        {"fog", "symbol", user, nullptr, tzl_box_method(fog_set), MOFF(fog)},
        {"override", "long", user, nullptr, nullptr, MOFF(override)},
        {"specular_model", "symbol", user, tzl_box_method(specular_model_get),
         tzl_box_method(specular_model_set), 0},
        {"diffuse_model", "symbol", user, tzl_box_method(diffuse_model_get),
         tzl_box_method(diffuse_model_set), 0},
        {"diffuse_size", "float32", user, nullptr, shading, MOFF(diffuse_size)},
        {"diffuse_smooth", "float32", user, nullptr, shading, MOFF(diffuse_smooth)},
        {"specular_size", "float32", user, nullptr, shading, MOFF(specular_size)},
        {"specular_smooth", "float32", user, nullptr, shading, MOFF(specular_smooth)},
        {"roughness", "float32", user, nullptr, shading, MOFF(roughness)},
        {"darkness", "float32", user, nullptr, shading, MOFF(darkness)},
        {"shadow_soft", "float32", user, tzl_box_method(shadow_soft_get), tzl_box_method(shadow_soft_set), 0},
        {"shadow_radius", "float32", user, nullptr, shading, MOFF(shadow_radius)},
        {"shadow_eps", "float32", user, nullptr, shading, MOFF(shadow_eps)},
        {"shadow_hard", "float32", user, nullptr, shading, MOFF(shadow_hard)},
        {"heightmap_mode", "symbol", user, nullptr, tzl_box_method(heightmap_mode_set), MOFF(heightmap_mode)},
        {"activeinput", "long", hidden, nullptr, nullptr, MOFF(activeinput)},
    };
    for (const tzl_gl_attr_entry &a : attrs) tzl_gl_add_offset_attr(c, a);
    const tzl_gl_attr_label labels[] = {
        {"type", "Type"},
        {"drawto", "Drawto", nullptr, nullptr, true},
        {"fog", "Fog", "enum", "none linear exp exp2"},
        {"override", "Override", "onoff", nullptr, true},
        {"specular_model", "Specular Model", "enum", "blinn phong toon ward cook_torrance", true},
        {"diffuse_model", "Diffuse Model", "enum", "lambert oren_nayer toon minnaert", true},
        {"diffuse_size", "Diffuse Size"},
        {"diffuse_smooth", "Diffuse Smooth"},
        {"specular_size", "Specular Size"},
        {"specular_smooth", "Specular Smooth"},
        {"roughness", "Roughness"},
        {"darkness", "Darkness"},
        {"shadow_soft", "Shadow Softness"},
        {"shadow_radius", "Shadow Radius"},
        {"shadow_eps", "Shadow Eps"},
        {"shadow_hard", "Shadow Hardness"},
        {"heightmap_mode", "Heightmap Mode", "enum", "parallax vtf vtf_normals"},
        {"activeinput", "Active Input"},
    };
    tzl_gl_add_attr_labels(c, labels);
    for (const char *shadow : {"shadow_soft", "shadow_radius", "shadow_eps", "shadow_hard"})
        tzl_class_attr_addattr_parse(c, shadow, "introduced", "\"7.0.0\"");
    // The colour and lighting-material values, read and written through the record as
    // the 3D-object base does, turn `override` on.
    const tzl_gl_attr_entry overriding[] = {
        {"color", "float32", user, tzl_box_method(tzl_ob3d_attr_color_get),
         tzl_box_method(overriding_color_set), ROFF(color), 4},
        {"mat_ambient", "float32", user, tzl_box_method(tzl_ob3d_attr_offset_array_get),
         tzl_box_method(overriding_array_set), ROFF(mat_ambient), 4},
        {"mat_diffuse", "float32", user, tzl_box_method(tzl_ob3d_attr_offset_array_get),
         tzl_box_method(overriding_array_set), ROFF(mat_diffuse), 4},
        {"mat_specular", "float32", user, tzl_box_method(tzl_ob3d_attr_offset_array_get),
         tzl_box_method(overriding_array_set), ROFF(mat_specular), 4},
        {"mat_emission", "float32", user, tzl_box_method(tzl_ob3d_attr_offset_array_get),
         tzl_box_method(overriding_array_set), ROFF(mat_emission), 4},
        {"shininess", "float32", user, tzl_box_method(tzl_ob3d_attr_offset_get),
         tzl_box_method(overriding_set), ROFF(shininess)},
    };
    for (const tzl_gl_attr_entry &a : overriding) tzl_gl_add_offset_attr(c, a);
#undef MOFF
#undef ROFF

    const tzl_gl_method_entry privates[] = {
        {tzl_box_method(register_message), "register"},
        {tzl_box_method(nothing), "ob3d_draw"},
        {tzl_box_method(nothing), "dest_changed"},
        {tzl_box_method(nothing), "dest_closing"},
        {tzl_box_method(reset_generator), "reset_generator"},
        {tzl_box_method(tzl_gl_material_do_generate), "do_generate"},
        {tzl_box_method(rebuild_message), "rebuild"},
        {tzl_box_method(setup_message), "setup"},
        {tzl_box_method(get_params), "get_params"},
        {tzl_box_method(set_params), "set_params"},
        {tzl_box_method(set_uniforms), "set_uniforms"},
        {tzl_box_method(get_description_message), "get_description"},
        {tzl_box_method(set_textures_message), "set_textures"},
    };
    tzl_gl_add_methods(c, privates, TZL_METHOD_PRIVATE);
    const tzl_gl_method_entry deferred[] = {{tzl_box_method(bind_message), "bind"},
                                            {tzl_box_method(unbind_message), "unbind"},
                                            {tzl_box_method(param_message), "param"},
                                            {tzl_box_method(shader_code), "shader_code"}};
    tzl_gl_add_methods(c, deferred, TZL_METHOD_DEFER_LOW);
    tzl_class_addmethod(c, tzl_box_method(matrix_message), "tzl_matrix", (long)TZL_METHOD_ATOMS, 0L);
    tzl_class_addmethod(c, tzl_box_method(texture_message), "tzl_gl_texture", (long)TZL_METHOD_ATOMS, 0L);
    // Registers one message per slot, from "diffuse_texture" to "glossmap_texture". All lead to
    // the same function, which tells them apart by the selector.
    for (long i = 0; i < TZL_GL_MATERIAL_SLOTS; ++i)
        tzl_class_addmethod(c, tzl_box_method(slot_texture_message), slot_message(i)->name,
                            (long)TZL_METHOD_ATOMS, 0L);
    const tzl_gl_method_entry lists[] = {{tzl_box_method(clear_message), "clear"},
                                         {tzl_box_method(reset_shading_model), "reset_shading_model"},
                                         {tzl_box_method(reset_colors), "reset_colors"},
                                         {tzl_box_method(reset_message), "reset"}};
    tzl_gl_add_methods(c, lists, TZL_METHOD_ATOMS);
    const tzl_gl_method_entry queries[] = {{tzl_box_method(getparamlist), "getparamlist"},
                                           {tzl_box_method(getparamtype), "getparamtype"},
                                           {tzl_box_method(getparamval), "getparamval"},
                                           {tzl_box_method(getparamdefault), "getparamdefault"}};
    // These four answer through a result atom, so their functions take one argument more than the
    // list messages above.
    tzl_gl_add_methods(c, queries, TZL_METHOD_TYPED_ANSWER);
    if (tzl_class_register(c)) return TZL_ERR_GENERIC;
    // Set only now, so that a class that could not be registered is not used by
    // tzl_gl_material_new.
    g_class = c;
    tzl_gl_material_system_init();
    return 0;
}
