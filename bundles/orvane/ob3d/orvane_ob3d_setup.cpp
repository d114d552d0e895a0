// The set-up of a 3D class: the class record in the finder method, the common methods
// and the common attributes, each group added or left out by the class's flag word.
#include <stddef.h>
#include <stdlib.h>

#include <initializer_list>

#include "bundles/orvane/context/tzl_glattrs.h"
#include "orvane_ob3d_internal.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/post.h"
#include "ruv/symbol.h"

using ob3d_internal::names;

namespace {

using tzl_gl::as_method;

// The flags of an AttrRow that names none, so most rows below leave the last member out.
constexpr long kUser = TZL_ATTR_DEFER_GET | TZL_ATTR_DEFER_SET;
// Keeps the deferral bits and adds the two that bar user access, for rows such as apply_transform
// and aabb.
constexpr long kHiddenUser = kUser | TZL_ATTR_NO_USER_GET | TZL_ATTR_NO_USER_SET;
// Has no deferral bits, unlike kHiddenUser. It serves texturecount and the set-up that fails for
// want of memory.
constexpr long kHidden = TZL_ATTR_NO_USER_GET | TZL_ATTR_NO_USER_SET;
constexpr long kHiddenReadOnly = kHidden | TZL_ATTR_READONLY;

// Gives a long, as AttrRow holds its offsets. It also accepts an array element with a constant
// index, such as fog_params[5], so a row can start inside an array.
#define OFF(field) ((long)offsetof(t_ob3d, field))

using Getter = long (*)(void *, void *, long *, atom **);
using Setter = long (*)(void *, void *, long, atom *);

// One attribute: max 0 is one value; count is the record offset of a count field.
struct AttrRow {
    const char *name;
    const char *type;
    // Bytes from the start of t_ob3d, not of the object that holds it. Rows whose own getter and
    // setter do all the work leave it 0.
    long offset;
    long max = 0;
    // Given by the lists of names (drawto, texture, capture), where fewer than max entries may be
    // in use; 0 marks a row without a count field.
    long count = 0;
    // Null here or in get selects a generic handler in add_attr, each on its own, so a row may
    // bring a setter and still use the generic getter.
    Setter set = nullptr;
    Getter get = nullptr;
    long flags = kUser;
};

// Turns a row into a class attribute. For example, poly_mode with max 2 gets the generic array
// pair, cull_face with max 0 the generic single-value pair, and layer its own setter beside the
// generic single-value getter.
void add_attr(void *c, const AttrRow &a)
{
    // Without handlers of its own a row reads and writes the field through the record.
    const bool array = a.max > 0;
    tzl_gl_attr_entry entry{a.name, a.type, a.flags, nullptr, nullptr, a.offset, a.max, a.count};
    // The choice runs in order: the row's own handler, then the array form when max is above 0,
    // then the single-value form.
    entry.get = as_method(a.get ? a.get : array ? tzl_ob3d_attr_offset_array_get : tzl_ob3d_attr_offset_get);
    entry.set = as_method(a.set ? a.set : array ? tzl_ob3d_attr_offset_array_set : tzl_ob3d_attr_offset_set);
    tzl_gl_add_offset_attr(static_cast<t_tzl_class *>(c), entry);
}

// N is deduced from the array, so a group can grow without a count to keep in step. The groups are
// temporaries that end with the calling statement, so no pointer to a row may be kept.
template <size_t N>
void add_attrs(void *c, const AttrRow (&group)[N])
{
    for (const AttrRow &a : group) add_attr(c, a);
}

// A method whose handler the drawing layers give; without it the message says so.
long missing_handler(void *x)
{
    // The class name is read from x, so a null x is tested first and prints as <null>.
    object_error(nullptr, "%s: this message is not available in this build",
                 x ? tzl_object_classname(x)->name : "<null>");
    return TZL_OB3D_ERR_GENERIC;
}

// A null fn is replaced by missing_handler, so the name is registered either way and sending the
// message gives a console line and an error code.
void add_method(void *c, method fn, const char *name, long type)
{
    tzl_class_addmethod(static_cast<t_tzl_class *>(c), fn ? fn : as_method(missing_handler), name, type);
}

// A set NO_ bit leaves a group out, and the same bits steer add_attributes, so a class loses a
// group's messages together with its attributes. Entries outside a flag test are given to every
// class.
void add_methods(void *c, t_tzl_class3d *rec, long flags)
{
    constexpr long priv = TZL_METHOD_PRIVATE, low = TZL_METHOD_DEFER_LOW;
    // The entry holds a data pointer, not code: it is there to be looked up by name and must not
    // be called. A null rec would be swapped for missing_handler by add_method, which is why
    // tzl_ob3d_setup returns before this point when it has no record.
    add_method(c, reinterpret_cast<method>(rec), "this_is_the_tzl_class3d", priv);
    add_method(c, as_method(tzl_ob3d_get_offset), "ob3d_get_offset", priv);
    add_method(c, as_method(tzl_ob3d_get), "ob3d_get", priv);
    add_method(c, as_method(tzl_ob3d_attach), "ob3d_attach", priv);
    add_method(c, as_method(tzl_ob3d_chunk_notify), "ob3d_chunk_notify", priv);
    add_method(c, as_method(tzl_ob3d_draw), "draw", low);
    add_method(c, as_method(tzl_ob3d_drawraw), "drawraw", low);
    add_method(c, as_method(tzl_ob3d_drawimmediate), "drawimmediate", low);
    if (!(flags & TZL_OB3D_NO_LIGHTING_MATERIAL)) {
        add_method(c, as_method(tzl_ob3d_import_material), "import_material", low);
        add_method(c, as_method(tzl_ob3d_export_material), "export_material", low);
    }
    // Either bit drops the message. With TZL_OB3D_NO_TEXTURE_METHOD alone the class still gets the
    // texture attributes.
    if (!(flags & (TZL_OB3D_NO_TEXTURE | TZL_OB3D_NO_TEXTURE_METHOD)))
        add_method(c, as_method(tzl_ob3d_tzl_gl_texture), "tzl_gl_texture", low);
    add_method(c, as_method(tzl_ob3d_ui), "do_ob3d_ui", priv);
    add_method(c, as_method(tzl_ob3d_renderer_set), "render_ptr", priv);
    add_method(c, as_method(tzl_ob3d_renderer_get), "get_render_ptr", priv);
    add_method(c, as_method(tzl_ob3d_get_chunk), "get_chunk", priv);
    add_method(c, as_method(tzl_ob3d_getpatcher), "getpatcher", priv);
    add_method(c, as_method(tzl_ob3d_release_implicit), "release_implicit", priv);
    if (!(flags & TZL_OB3D_NO_BOUNDS)) add_method(c, as_method(tzl_ob3d_calcbounds), "calcbounds", priv);
    if (!(flags & TZL_OB3D_NO_DEST)) {
        // All these names share one handler, so a new animation message needs its name here and
        // its case in tzl_ob3d_animate.
        for (const char *m : {"anim_move", "anim_turn", "anim_grow", "anim_reset", "update_node"})
            add_method(c, as_method(tzl_ob3d_animate), m, low);
        add_method(c, as_method(tzl_ob3d_anim_resettointernal), "anim_resettointernal", priv);
    }
    // Added whatever the flags are. Both answer an error when the drawto name leads to no scene
    // graph or drawing state.
    add_method(c, as_method(tzl_ob3d_world_to_screen), "world_to_screen", priv);
    add_method(c, as_method(tzl_ob3d_screen_to_world), "screen_to_world", priv);
}

// The factor is worked out on each read from the context view and is not kept in the record.
long scalefactor_get(void *x, void *, long *ac, atom **av)
{
    if (!x || !ac || !av) return TZL_OB3D_ERR_INVALID_PTR;
    // A buffer brought by the caller is reused and must hold at least one atom, since the incoming
    // count is not read. With a null buffer one atom is allocated and handed over through av.
    if (!*av) *av = static_cast<atom *>(tzl_getbytes(sizeof(atom)));
    if (!*av) return TZL_OB3D_ERR_OUT_OF_MEM;
    void *view = tzl_ob3d_get_contextview(x);
    const double f = view ? tzl_attr_getfloat(view, names().scalefactor) : 1.0;
    // Without a view, or with a factor of 0 or below, the answer is 1.0, so a caller can multiply
    // or divide by it. A view factor of 2.0 comes back as 2.0, one of -1.0 as 1.0.
    atom_setfloat(*av, view && f > 0 ? f : 1.0);
    *ac = 1;
    return 0;
}

// Accepts and drops the value. scalefactor needs it because a null setter would select the generic
// one, which would write at the row's offset 0, the start of the record.
long readonly_set(void *, void *, long, atom *)
{
    return 0;
}

// The flag word works both ways: NO_ bits take a group out, while the HAS_ bits for camera and
// light put one in. is_render decides only whether depth_clear is added.
void add_attributes(void *c, long flags, bool is_render)
{
    if (!(flags & TZL_OB3D_NO_TEXTURE))
        add_attr(c, {"texturecount", "long", OFF(texturecount), 0, 0, nullptr, nullptr, kHidden});
    // The offset is 0 because both handlers are given and neither uses a field.
    add_attr(c, {"scalefactor", "float32", 0, 0, 0, readonly_set, scalefactor_get, kHiddenReadOnly});
    // Both branches register anim on the same field with the same setter, but it is hidden from
    // the user in a class without a destination. Such a class also gets rotate_order in place of
    // drawto, layer, animmode and filterclass.
    if (flags & TZL_OB3D_NO_DEST) {
        add_attrs(c,
                  (const AttrRow[]){
                      {"rotate_order", "symbol", OFF(rotate_order)},
                      {"anim", "symbol", OFF(node_name), 0, 0, tzl_ob3d_anim_node_set, nullptr, kHiddenUser},
                  });
    } else {
        add_attrs(c, (const AttrRow[]){
                         {"drawto", "symbol", OFF(drawto), TZL_OB3D_MAX_NAMES, OFF(drawto_count),
                          tzl_ob3d_dest_name_set},
                         {"layer", "long", OFF(layer), 0, 0, tzl_ob3d_layer_set},
                         {"animmode", "symbol", OFF(animmode)},
                         {"anim", "symbol", OFF(node_name), 0, 0, tzl_ob3d_anim_node_set},
                         {"filterclass", "symbol", OFF(filterclass), 0, 0, tzl_ob3d_filterclass_set},
                     });
    }
    // One setter serves the whole group, so a change to any camera value passes through the same
    // code. Reads use the generic getters.
    if (flags & TZL_OB3D_HAS_CAMERA) {
        const Setter cam = tzl_ob3d_camera_attr_set;
        add_attrs(c, (const AttrRow[]){
                         {"camera", "float32", OFF(camera), 3, 0, cam},
                         {"lookat", "float32", OFF(lookat), 3, 0, cam},
                         {"up", "float32", OFF(up), 3, 0, cam},
                         {"lens_angle", "float32", OFF(lens_angle), 0, 0, cam},
                         {"near_clip", "float32", OFF(near_clip), 0, 0, cam},
                         {"far_clip", "float32", OFF(far_clip), 0, 0, cam},
                         {"ortho", "long", OFF(ortho), 0, 0, cam},
                     });
    }
    // The transform rows carry offset 0 and bring both handlers, so the generic accessors never
    // touch the record for them. A new row of this kind must give both as well, or it would read
    // or write the record's first bytes.
    const Setter tset = tzl_ob3d_transform_attr_set;
    const Getter tget = tzl_ob3d_transform_attr_get;
    // dest_dim, a plain pair of longs, is the size view_of falls back on while the scene graph
    // reports none.
    add_attrs(c, (const AttrRow[]){
                     {"apply_transform", "long", OFF(apply_transform), 0, 0, nullptr, nullptr, kHiddenUser},
                     {"enable", "long", OFF(enable), 0, 0, tzl_ob3d_enable_set},
                     {"dest_dim", "long", OFF(dest_dim), 2},
                     {"position", "float32", 0, 3, 0, tset, tget},
                     {"anchor", "float32", 0, 3, 0, tset, tget},
                 });
    // rotatexyz has a setter of its own but shares the getter of the others. viewalign and
    // transform_reset are plain fields.
    if (!(flags & TZL_OB3D_NO_ROTATION_SCALE)) {
        add_attrs(c, (const AttrRow[]){
                         {"quat", "float32", 0, 4, 0, tset, tget},
                         {"rotate", "float32", 0, 4, 0, tset, tget},
                         {"rotatexyz", "float32", 0, 3, 0, tzl_ob3d_rotatexyz_set, tget},
                         {"scale", "float32", 0, 3, 0, tset, tget},
                         {"viewalign", "long", OFF(viewalign)},
                         {"transform_reset", "long", OFF(transform_reset)},
                     });
    }
    // gl_color and color are two names for the same four floats. They share a getter and differ
    // only in the setter, so a write to one shows in the other.
    if (!(flags & TZL_OB3D_NO_COLOR)) {
        add_attrs(
            c, (const AttrRow[]){
                   {"gl_color", "float32", OFF(color), 4, 0, tzl_ob3d_attr_gl_color_set,
                    tzl_ob3d_attr_color_get},
                   {"color", "float32", OFF(color), 4, 0, tzl_ob3d_attr_color_set, tzl_ob3d_attr_color_get},
                   {"aux_color", "float32", OFF(aux_color), 4},
                   {"smooth_shading", "long", OFF(smooth_shading)},
               });
    }
    // No row here has a handler, so a write only changes the field.
    if (!(flags & TZL_OB3D_NO_POLY)) {
        add_attrs(c, (const AttrRow[]){
                         {"poly_mode", "long", OFF(poly_mode), 2},
                         {"cull_face", "long", OFF(cull_face)},
                         {"point_size", "float32", OFF(point_size)},
                         {"line_width", "float32", OFF(line_width)},
                     });
    }
    if (!(flags & TZL_OB3D_NO_DEPTH)) {
        add_attr(c, {"depth_enable", "long", OFF(depth_enable)});
        add_attr(c, {"depth_write", "long", OFF(depth_write)});
        // The render class goes without depth_clear but keeps the other two depth attributes.
        if (!is_render) add_attr(c, {"depth_clear", "long", OFF(depth_clear)});
    }
    // blend_mode and blend each have a setter, whereas blend_enable is stored as given.
    if (!(flags & TZL_OB3D_NO_BLEND)) {
        add_attrs(c, (const AttrRow[]){
                         {"blend_mode", "long", OFF(blend_mode), 2, 0, tzl_ob3d_blend_mode_set},
                         {"blend_enable", "long", OFF(blend_enable)},
                         {"blend", "symbol", OFF(blend), 0, 0, tzl_ob3d_blend_set},
                     });
    }
    if (!(flags & TZL_OB3D_NO_ANTIALIAS)) add_attr(c, {"antialias", "long", OFF(antialias)});
    // fog_color, fog_density and fog_range are windows into the seven floats of fog_params: the
    // colour at indexes 0 to 3, the density at 4 and the range at 5 and 6. Moving a value inside
    // fog_params means changing these offsets too.
    if (!(flags & TZL_OB3D_NO_FOG)) {
        add_attrs(c, (const AttrRow[]){
                         {"fog", "long", OFF(fog)},
                         {"fog_params", "float32", OFF(fog_params), 7},
                         {"fog_color", "float32", OFF(fog_params), 4, 0, tzl_ob3d_attr_fog_color_set,
                          tzl_ob3d_attr_fog_color_get},
                         {"fog_range", "float32", OFF(fog_params[5]), 2, 0, tzl_ob3d_attr_fog_range_set,
                          tzl_ob3d_attr_fog_range_get},
                         {"fog_density", "float32", OFF(fog_params[4]), 0, 0, tzl_ob3d_attr_fog_density_set,
                          tzl_ob3d_attr_fog_density_get},
                     });
    }
    // Independent of TZL_OB3D_NO_LIGHTING_MATERIAL below, so a class can have the light group, the
    // material group, both or neither.
    if (flags & TZL_OB3D_HAS_LIGHT) {
        add_attrs(c, (const AttrRow[]){
                         {"light_global_ambient", "float32", OFF(light_global_ambient), 4},
                         {"light_ambient", "float32", OFF(light_ambient), 4},
                         {"light_diffuse", "float32", OFF(light_diffuse), 4},
                         {"light_specular", "float32", OFF(light_specular), 4},
                         {"light_position", "float32", OFF(light_position), 4},
                     });
    }
    // The same bit removes import_material and export_material in add_methods. Only shininess and
    // matfile have setters here; the colours are stored as plain arrays of four floats.
    if (!(flags & TZL_OB3D_NO_LIGHTING_MATERIAL)) {
        add_attrs(c, (const AttrRow[]){
                         {"two_sided", "long", OFF(two_sided)},
                         {"lighting_enable", "long", OFF(lighting_enable)},
                         {"shadow_caster", "long", OFF(shadow_caster)},
                         {"auto_material", "long", OFF(auto_material)},
                         {"shininess", "float32", OFF(shininess), 0, 0, ob3d_internal::shininess_set},
                         {"mat_ambient", "float32", OFF(mat_ambient), 4},
                         {"mat_diffuse", "float32", OFF(mat_diffuse), 4},
                         {"mat_specular", "float32", OFF(mat_specular), 4},
                         {"mat_emission", "float32", OFF(mat_emission), 4},
                         {"matfile", "symbol", OFF(matfile), 0, 0, tzl_ob3d_setattr_matfile},
                     });
    }
    // texture and capture are lists of up to TZL_OB3D_MAX_NAMES symbols, each with its own count
    // field. texrotate, texzoom and texanchor share one setter, while the tex_plane rows are
    // written straight to the record.
    if (!(flags & TZL_OB3D_NO_TEXTURE)) {
        const Setter tg = tzl_ob3d_texgenparam_set;
        add_attrs(c, (const AttrRow[]){
                         {"texture", "symbol", OFF(texture), TZL_OB3D_MAX_NAMES, OFF(texture_count),
                          tzl_ob3d_texture_set},
                         {"capture", "symbol", OFF(capture), TZL_OB3D_MAX_NAMES, OFF(capture_count),
                          tzl_ob3d_capture_set},
                         {"tex_map", "long", OFF(tex_map)},
                         {"tex_plane_s", "float32", OFF(tex_plane_s), 4},
                         {"tex_plane_t", "float32", OFF(tex_plane_t), 4},
                         {"texrotate", "float32", OFF(texrotate), 0, 0, tg},
                         {"texzoom", "float32", OFF(texzoom), 2, 0, tg},
                         {"texanchor", "float32", OFF(texanchor), 2, 0, tg},
                     });
    }
    add_attr(c, {"axes", "long", OFF(axes)});
    if (!(flags & TZL_OB3D_NO_SHADER)) {
        add_attr(c, {"shader", "symbol", OFF(shader), 0, 0, tzl_ob3d_shader_set});
        add_attr(c, {"material", "symbol", OFF(material), 0, 0, tzl_ob3d_material_set});
    }
    // The order is binding: name i stands for inherit[i] in the record, so inherit_all must stay
    // at index 7 and a name put in the middle would shift the meaning of those after it.
    static const char *const inherit[] = {"inherit_poly",      "inherit_depth",   "inherit_fog",
                                          "inherit_color",     "inherit_texture", "inherit_material",
                                          "inherit_transform", "inherit_all"};
    // The index is known only at run time, so the offset is computed by hand. inherit_color, at i
    // = 3, lies three longs past the start of the array, which is 24 bytes where a long has 8. The
    // bound 8 must match both the name list and the field.
    for (long i = 0; i < 8; ++i) add_attr(c, {inherit[i], "long", OFF(inherit) + i * (long)sizeof(long)});
    if (!(flags & TZL_OB3D_NO_MATRIXOUTPUT)) add_attr(c, {"matrixoutput", "long", OFF(matrixoutput)});
    if (!(flags & TZL_OB3D_NO_AUTOMATIC)) add_attr(c, {"automatic", "long", OFF(automatic)});
    add_attr(c, {"name", "symbol", OFF(name), 0, 0, tzl_ob3d_name_set});
    // bounds and aabb take six floats each through separate setters, and aabb is hidden from the
    // user. The same bit drops the calcbounds method.
    if (!(flags & TZL_OB3D_NO_BOUNDS)) {
        add_attrs(c, (const AttrRow[]){
                         {"boundcalc", "long", OFF(boundcalc), 0, 0, tzl_ob3d_boundcalc_set},
                         {"bounds", "float32", OFF(bounds), 6, 0, tzl_ob3d_bounds_set},
                         {"aabb", "float32", OFF(aabb), 6, 0, tzl_ob3d_aabb_set, nullptr, kHiddenUser},
                         {"drawbounds", "long", OFF(drawbounds)},
                     });
    }
}

// The flags are a parameter because the two callers differ: the normal set-up passes kHiddenUser,
// the one without a record passes kHidden.
void add_hidden(void *c, long flags)
{
    add_attr(c, {"override", "long", OFF(override), 0, 0, nullptr, nullptr, flags});
    add_attr(c, {"implicit_context", "long", OFF(implicit_context), 0, 0, nullptr, nullptr, flags});
}

}  // namespace

// Null means that no class was given or that memory ran out. Otherwise the returned record is the
// one the class holds in its finder method, so the caller must not free it while the class is in
// use.
extern "C" TZL_OB3D_API void *tzl_ob3d_setup(void *c, long ob3d_offset, long flags)
{
    if (!c) return nullptr;
    // calloc clears the record, so members not set below start as zero.
    auto *rec = static_cast<t_tzl_class3d *>(calloc(1, sizeof(t_tzl_class3d)));
    if (!rec) {
        // Without a record the class gets just these two hidden attributes, with none of the
        // common methods and no other common attribute.
        add_hidden(c, kHidden);
        return nullptr;
    }
    rec->offset = ob3d_offset;
    // The whole flag word is kept, so code that finds the record can test the same bits that
    // shaped the class.
    rec->flags = flags;
    add_methods(c, rec, flags);
    // The render class is recognised by comparing symbol addresses, not text.
    add_attributes(c, flags, tzl_class_name(static_cast<t_tzl_class *>(c)) == names().render);
    add_hidden(c, kHiddenUser);
    return rec;
}
