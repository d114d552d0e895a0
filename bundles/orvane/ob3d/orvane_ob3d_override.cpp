// The override word of nodes and cameras: the attributes they impose on what they draw,
// the attribute set the two classes add after their 3D set-up, the node's setters that
// write the values into every drawable of its sub-scene, and the camera's setters that
// keep them in its own record for the drawing preamble.
#include <stddef.h>
#include <string.h>

#include "bundles/orvane/context/tzl_glattrs.h"
#include "orvane_ob3d_draw_internal.h"
#include "orvane_ob3d_scene.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/symbol.h"
#include "tzl_ob3d_draw.h"

namespace {

struct OverrideBit {
    const char *name;
    long bit;
};

// In the order the names are listed; `axes` is read by the end step only and is never
// listed or set by a setter.
constexpr OverrideBit kBits[] = {
    {"color", TZL_OVERRIDE_COLOR},
    {"smooth_shading", TZL_OVERRIDE_SMOOTH_SHADING},
    {"poly_mode", TZL_OVERRIDE_POLY_MODE},
    {"cull_face", TZL_OVERRIDE_CULL_FACE},
    {"point_size", TZL_OVERRIDE_POINT_SIZE},
    {"line_width", TZL_OVERRIDE_LINE_WIDTH},
    {"depth_enable", TZL_OVERRIDE_DEPTH_ENABLE},
    {"depth_write", TZL_OVERRIDE_DEPTH_WRITE},
    {"depth_clear", TZL_OVERRIDE_DEPTH_CLEAR},
    {"blend_mode", TZL_OVERRIDE_BLEND_MODE},
    {"blend_enable", TZL_OVERRIDE_BLEND_ENABLE},
    {"antialias", TZL_OVERRIDE_ANTIALIAS},
    {"two_sided", TZL_OVERRIDE_TWO_SIDED},
    {"lighting_enable", TZL_OVERRIDE_LIGHTING_ENABLE},
    {"auto_material", TZL_OVERRIDE_AUTO_MATERIAL},
    {"shininess", TZL_OVERRIDE_SHININESS},
    {"mat_ambient", TZL_OVERRIDE_MAT_AMBIENT},
    {"mat_diffuse", TZL_OVERRIDE_MAT_DIFFUSE},
    {"mat_specular", TZL_OVERRIDE_MAT_SPECULAR},
    {"mat_emission", TZL_OVERRIDE_MAT_EMISSION},
    {"fog_params", TZL_OVERRIDE_FOG_PARAMS},
    {"fog_color", TZL_OVERRIDE_FOG_COLOR},
    {"fog_density", TZL_OVERRIDE_FOG_DENSITY},
    {"fog_range", TZL_OVERRIDE_FOG_RANGE},
};

symbol *attr_name(void *attr)
{
    return attr ? static_cast<symbol *>(tzl_object_method(attr, OB3D_SYM("getname"))) : nullptr;
}

// The propagated attributes in the order they are added: name, type, field, count.
struct PropagatedAttr {
    const char *name;
    const char *type;
    long offset;
    long max;  // 0: one value
};

#define OFF(field) ((long)offsetof(t_ob3d, field))
const PropagatedAttr kPropagated[] = {
    {"color", "float32", OFF(color), 4},
    {"smooth_shading", "long", OFF(smooth_shading), 0},
    {"poly_mode", "long", OFF(poly_mode), 2},
    {"cull_face", "long", OFF(cull_face), 0},
    {"point_size", "float32", OFF(point_size), 0},
    {"line_width", "float32", OFF(line_width), 0},
    {"depth_enable", "long", OFF(depth_enable), 0},
    {"depth_write", "long", OFF(depth_write), 0},
    {"depth_clear", "long", OFF(depth_clear), 0},
    {"blend_mode", "long", OFF(blend_mode), 2},
    {"blend_enable", "long", OFF(blend_enable), 0},
    {"antialias", "long", OFF(antialias), 0},
    {"two_sided", "long", OFF(two_sided), 0},
    {"lighting_enable", "long", OFF(lighting_enable), 0},
    {"auto_material", "long", OFF(auto_material), 0},
    {"shininess", "float32", OFF(shininess), 0},
    {"mat_ambient", "float32", OFF(mat_ambient), 4},
    {"mat_diffuse", "float32", OFF(mat_diffuse), 4},
    {"mat_specular", "float32", OFF(mat_specular), 4},
    {"mat_emission", "float32", OFF(mat_emission), 4},
    {"fog_params", "float32", OFF(fog_params), 7},
    {"fog_color", "float32", OFF(fog_params), 4},
    {"fog_range", "float32", OFF(fog_params[5]), 2},
    {"fog_density", "float32", OFF(fog_params[4]), 0},
};
#undef OFF

// The ordinary store of the values into a record: the raw field, none of the named
// setters' side effects. Arrays given fewer values have the rest zeroed.
void store(t_ob3d *r, void *attr, long ac, atom *av, bool array)
{
    if (!r || !attr) return;
    if (!array) {
        atom none;
        atom_setlong(&none, 0);
        tzl_attr_offset_set_at(r, attr, 1, ac > 0 && av ? av : &none);
        return;
    }
    const long max = (long)(intptr_t)tzl_object_method(attr, OB3D_SYM("getsize"));
    atom values[32];
    const long n = max > 0 && max <= 32 ? max : 0;
    for (long i = 0; i < n; ++i)
        if (i < ac && av)
            values[i] = av[i];
        else
            atom_setlong(values + i, 0);
    tzl_attr_offset_set_at(r, attr, n, values);
}

void set_bit(void *x, long bit, bool on)
{
    t_ob3d *r = static_cast<t_ob3d *>(tzl_ob3d_get_ob3d(x));
    if (!r || !bit) return;
    r->override = on ? (r->override | bit) : (r->override & ~bit);
}

// Every capture client, then every draw client, of the scene graph gets the values;
// nested nodes pass them on to their own sub-scenes. Cameras keep their own.
void propagate(void *scenegraph, void *attr, long bit, long ac, atom *av, bool array, int depth)
{
    if (!scenegraph) return;
    // A chain of nodes drawing into each other comes back here; it is not walked again.
    if (depth > 64) return;
    ob3d_scene::walk_clients(scenegraph, [&](void *client) {
        symbol *cls = tzl_object_classname(client);
        if (cls == OB3D_SYM("tzl_gl_camera")) return;
        t_ob3d *r = static_cast<t_ob3d *>(tzl_ob3d_get_ob3d(client));
        if (!r) return;
        store(r, attr, ac, av, array);
        tzl_object_notify(client, attr_name(attr), nullptr);
        if (cls != OB3D_SYM("tzl_gl_node")) return;
        set_bit(client, bit, true);
        if (void *sub = ob3d_scene::lookup_existing(r->name); sub && sub != scenegraph)
            propagate(sub, attr, bit, ac, av, array, depth + 1);
    });
}

long propagate_set(void *x, void *attr, long ac, atom *av, bool array)
{
    t_ob3d *r = static_cast<t_ob3d *>(tzl_ob3d_get_ob3d(x));
    if (!r || !attr) return 0;
    const long bit = tzl_ob3d_override_bit(attr_name(attr));
    void *scenegraph = ob3d_scene::lookup(r->name);
    if (ac < 1 || !av) {
        set_bit(x, bit, false);
        return 0;
    }
    store(r, attr, ac, av, array);
    set_bit(x, bit, true);
    propagate(scenegraph, attr, bit, ac, av, array, 0);
    return 0;
}

long restore_set(void *x, void *attr, long ac, atom *av, bool array)
{
    t_ob3d *r = static_cast<t_ob3d *>(tzl_ob3d_get_ob3d(x));
    if (!r || !attr) return 0;
    store(r, attr, ac, av, array);
    set_bit(x, tzl_ob3d_override_bit(attr_name(attr)), ac != 0);
    return 0;
}

}  // namespace

extern "C" {

long tzl_ob3d_override_bit(symbol *attr)
{
    if (!attr) return 0;
    for (const OverrideBit &b : kBits)
        if (!strcmp(attr->name, b.name)) return b.bit;
    return !strcmp(attr->name, "axes") ? (long)TZL_OVERRIDE_AXES : 0L;
}

long tzl_ob3d_set_override_attr(void *x, symbol *attr, long ac)
{
    set_bit(x, tzl_ob3d_override_bit(attr), ac != 0);
    return 0;
}

long tzl_gl_attr_names_from_override(void *x, symbol **names)
{
    t_ob3d *r = static_cast<t_ob3d *>(tzl_ob3d_get_ob3d(x));
    if (!r || !names) return 0;
    long n = 0;
    for (const OverrideBit &b : kBits)
        if (r->override & b.bit) names[n++] = gensym(b.name);
    return n;
}

long tzl_ob3d_attr_propagate_init(void *c, method setter, method array_setter)
{
    if (!c) return TZL_ERR_INVALID_PTR;
    constexpr long kUser = TZL_ATTR_DEFER_GET | TZL_ATTR_DEFER_SET;
    for (const PropagatedAttr &a : kPropagated) {
        const bool array = a.max > 0;
        tzl_gl_attr_entry entry{a.name, a.type, kUser, nullptr, nullptr, a.offset, a.max, 0};
        entry.get =
            reinterpret_cast<method>(array ? tzl_ob3d_attr_offset_array_get : tzl_ob3d_attr_offset_get);
        entry.set = array ? array_setter : setter;
        if (!tzl_gl_add_offset_attr(static_cast<t_tzl_class *>(c), entry)) return TZL_ERR_OUT_OF_MEM;
    }
    return 0;
}

long tzl_gl_propagate_setattr_ob3d(void *x, void *attr, long ac, atom *av)
{
    return propagate_set(x, attr, ac, av, false);
}

long tzl_gl_propagate_setattr_array_ob3d(void *x, void *attr, long ac, atom *av)
{
    return propagate_set(x, attr, ac, av, true);
}

long tzl_gl_propagate_restore_setattr_ob3d(void *x, void *attr, long ac, atom *av)
{
    return restore_set(x, attr, ac, av, false);
}

long tzl_gl_propagate_restore_setattr_array_ob3d(void *x, void *attr, long ac, atom *av)
{
    return restore_set(x, attr, ac, av, true);
}

}  // extern "C"
