// The manipulation handle "tzl_gl_handle": a 3D object showing three circles and three
// arrows around its position, turned like an arcball and moved in the screen plane or
// along the view with the mouse, through an animator it owns. Its results leave it as
// "position x y z" and "rotate angle x y z" in the frame of a reference node; in auto mode
// it takes hold of the drawable under the mouse and drives that drawable's node. This
// file holds the class, its attributes and filters, "reset" and the destination messages.
#include <string.h>

#include "bundles/orvane/context/tzl_glattrs.h"
#include "orvane_glanimator_owner.h"
#include "orvane_glhandle_internal.h"
#include "platform/tazzle/tazzle_matrix4.h"
#include "tzl_glanimator.h"
#include "tzl_glhandle.h"

namespace glhandle {

// Every symbol is looked up once, on the first call, and shared from then on. The initialiser
// fills Names by position alone: the tenth string, "auto", lands in the tenth member, autoorder.
// All members have the same type, so a name added or moved here but not in the struct compiles and
// silently shifts every later one.
const Names &names()
{
    static const Names n = {
        gensym(""),
        gensym("all"),
        gensym("none"),
        gensym("position"),
        gensym("quat"),
        gensym("rotate"),
        gensym("rotatexyz"),
        gensym("scale"),
        gensym("rotate_order"),
        gensym("auto"),
        gensym("anim"),
        gensym("direction"),
        gensym("worldpos"),
        gensym("worldquat"),
        gensym("worldscale"),
        gensym("worldtransform"),
        gensym("bounds"),
        gensym("name"),
        gensym("filterclass"),
        gensym("color"),
        gensym("poly_mode"),
        gensym("depth_enable"),
        gensym("layer"),
        gensym("drawbounds"),
        gensym("drawto"),
        gensym("camdistance"),
        gensym("firstclick"),
        gensym("grabifcloser"),
        gensym("release_uifocus"),
        gensym("get_uicam"),
        gensym("viewport_pix"),
        gensym("world_to_screen"),
        gensym("screen_to_world"),
        gensym("has_active_camera"),
        gensym("get_camera_with_coord"),
        gensym("raytest_closest"),
        gensym("inherit_position"),
        gensym("inherit_rotate"),
        gensym("inherit_scale"),
        gensym("wireframe"),
        gensym("hilite"),
        gensym("depth"),
    };
    return n;
}

// An empty name is answered without a lookup, so callers can pass x->attached or x->reference
// while nothing is attached and simply test for null.
void *registered(symbol *name)
{
    return is_empty(name) ? nullptr : tzl_object_findregistered(name);
}

// Takes two steps: the drawable's anim attribute gives a name, and the registry turns that name
// into the object. Null comes back for a null drawable as well as for an empty name.
void *node_of(void *drawable)
{
    return drawable ? registered(tzl_attr_getsym(drawable, names().anim)) : nullptr;
}

// At most four values fit the atom array, so a larger count is cut to four both when filling and
// when sending. Four is what "rotate" needs: the angle and three axis components.
void send(Handle *x, symbol *selector, long count, const float *values)
{
    atom a[4];
    for (long i = 0; i < count && i < 4; ++i) atom_setfloat(&a[i], values[i]);
    animator_owner::send_out(x, x->ob3d, selector, count < 4 ? count : 4, a);
}

// Writes x->quat as it stands, so the caller updates that field first. The guard makes set_rotate
// and set_rotatexyz return before they recompute x->quat or raise rot_changed. Its former value is
// put back instead of zero, so a call from an already guarded section leaves that section guarded.
void write_orientation(Handle *x)
{
    const long guard = x->guard;
    x->guard = 1;
    tzl_attr_setfloat_array(x, names().quat, 4, x->quat);
    x->guard = guard;
    tzl_attr_user_touch(x, names().rotate);
    tzl_attr_user_touch(x, names().rotatexyz);
}

// Under the guard set_position still stores the value in the 3D object but leaves pending and
// pos_changed alone, so nothing is queued for sending. A caller that wants the position sent does
// so itself, as m_reset does.
void write_position(Handle *x, const float *p)
{
    const long guard = x->guard;
    x->guard = 1;
    tzl_attr_setfloat_array(x, names().position, 3, p);
    x->guard = guard;
}

}  // namespace glhandle

using namespace glhandle;

extern "C" void tzl_quat_interface_from_rotatexyz(float *q, const float *degrees, symbol *order)
{
    // The same turn the animation node makes of the angles in that order.
    const char *o = order && strlen(order->name) == 3 ? order->name : "xyz";
    tzl_quat_from_euler(q, degrees, o);
}

namespace {

t_tzl_class *g_class = nullptr;

// Only the first drawto name counts as the destination; further ones play no part here.
symbol *destination(Handle *x)
{
    return x->ob3d && x->ob3d->drawto_count > 0 ? x->ob3d->drawto[0] : names().empty;
}

// ---- Filters on the 3D object's attributes ----

void floats_of(long ac, atom *av, float *v, long n, const float *missing)
{
    // Entries the message leaves out come from missing, so a short list still gives n defined
    // floats. For rotate, whose defaults are 0 0 0 1, the single value 90 becomes 90 0 0 1, a turn
    // of 90 degrees about z.
    for (long i = 0; i < n; ++i) v[i] = av && i < ac ? (float)atom_getfloat(av + i) : missing[i];
}

// The 3D object's own setter runs first and in every case. Only an unguarded change, one not
// written by the handle itself, is copied to pending and flagged in pos_changed.
ruv_err set_position(Handle *x, void *attr, long ac, atom *av)
{
    const ruv_err err = tzl_ob3d_transform_attr_set(x, attr, ac, av);
    if (x->guard) return err;
    static const float zero[3] = {0, 0, 0};
    floats_of(ac, av, x->pending, 3, zero);
    x->pos_changed = 1;
    return err;
}

// Same pattern as set_position, but the angle and axis are turned into x->quat, the form in which
// the handle keeps its orientation.
ruv_err set_rotate(Handle *x, void *attr, long ac, atom *av)
{
    const ruv_err err = tzl_ob3d_transform_attr_set(x, attr, ac, av);
    if (x->guard) return err;
    static const float missing[4] = {0, 0, 0, 1};
    float v[4];
    floats_of(ac, av, v, 4, missing);
    // v[0] is the angle and v[1] to v[3] are the axis. The default axis of z keeps the axis from
    // being all zeros when only an angle is given.
    tzl_quat_from_angle_axis(x->quat, v[0], v + 1);
    x->rot_changed = 1;
    return err;
}

ruv_err set_rotatexyz(Handle *x, void *attr, long ac, atom *av)
{
    const ruv_err err = tzl_ob3d_rotatexyz_set(x, attr, ac, av);
    if (x->guard) return err;
    static const float zero[3] = {0, 0, 0};
    float v[3];
    floats_of(ac, av, v, 3, zero);
    // In the order the handle's animation node turns by.
    void *node = node_of(x);
    symbol *order = node ? tzl_attr_getsym(node, names().rotate_order) : nullptr;
    // Both a missing node and the order "auto" end up as null here, which the conversion reads as
    // "xyz".
    tzl_quat_interface_from_rotatexyz(x->quat, v, order == names().autoorder ? nullptr : order);
    x->rot_changed = 1;
    return err;
}

// With rgb_axes off the object's colour is compiled into the display lists, so a new colour needs
// a rebuild. With rgb_axes on the lists use grey and the axis colours, and the change can't show
// in them.
ruv_err set_color(Handle *x, void *attr, long ac, atom *av)
{
    const ruv_err err = tzl_ob3d_attr_color_set(x, attr, ac, av);
    if (!x->guard && !x->rgb_axes) x->rebuild = 1;
    return err;
}

// ---- The handle's own attributes ----

long on_off(long ac, atom *av)
{
    // Missing arguments and negative numbers count as off: 5 gives 1, while 0 and -1 give 0.
    return ac > 0 && av && atom_getlong(av) > 0 ? 1 : 0;
}

ruv_err set_auto_handle(Handle *x, void *, long ac, atom *av)
{
    // Marks the mode as chosen explicitly; from then on m_patchlineupdate_ah leaves it alone.
    x->auto_handle_set = 1;
    x->auto_handle = on_off(ac, av);
    if (!x->auto_handle) {
        // Leaving auto mode returns to the handle's own radius and puts the attached drawable's
        // display back. The name must be cleared last, because it is what finds that drawable.
        x->cur_radius = x->radius;
        if (void *d = registered(x->attached)) restore_display(x, d);
        x->attached = names().empty;
    }
    return 0;
}

ruv_err set_rgb_axes(Handle *x, void *, long ac, atom *av)
{
    const long v = on_off(ac, av);
    // Compared before the new value is stored, so that setting the same value again doesn't
    // recompile the lists.
    if (v != x->rgb_axes) x->rebuild = 1;
    x->rgb_axes = v;
    return 0;
}

ruv_err set_radius(Handle *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av) return 0;
    x->radius = (float)atom_getfloat(av);
    // In auto mode cur_radius is left as it is; the stored radius takes effect when
    // set_auto_handle switches the mode off.
    if (!x->auto_handle) x->cur_radius = x->radius;
    return 0;
}

// ---- Messages ----

void *m_patchlineupdate_ah(Handle *x, void *value)
{
    if (!x->auto_handle_set) {
        atom a;
        atom_setlong(&a, (long)(intptr_t)value);
        set_auto_handle(x, nullptr, 1, &a);
        // set_auto_handle has just raised this flag. Lowering it again keeps the value a mere
        // default, which a later patch line update can still replace.
        x->auto_handle_set = 0;
    }
    return nullptr;
}

// Brings the record to its starting state first, then writes and sends it. The quaternion has to
// be the identity before write_orientation, which writes whatever x->quat holds. Both writes are
// guarded, so they don't raise pos_changed or rot_changed again, and the two sends at the end
// report "position 0 0 0" and "rotate 0 0 0 1" once.
void m_reset(Handle *x, symbol *, long, atom *)
{
    x->attached = x->reference = names().empty;
    x->cur_radius = x->radius;
    for (float *v : {x->point, x->prev_point, x->pending}) v[0] = v[1] = v[2] = 0;
    tzl_quat_identity(x->quat);
    tzl_quat_identity(x->step);
    x->hit = x->button = x->grabbed = x->spinning = 0;
    x->first_point = 1;
    // What reset sends stands for any change still to be sent.
    x->pos_changed = x->rot_changed = 0;
    static const float origin[3] = {0, 0, 0};
    write_position(x, origin);
    write_orientation(x);
    static const float rotate[4] = {0, 0, 0, 1};
    send(x, names().position, 3, origin);
    send(x, names().rotate, 4, rotate);
}

void *m_draw(Handle *x)
{
    draw(x);
    return nullptr;
}

// The lists belong to the closing destination's context, so their ids are dropped here and the
// next draw generates new ones.
void *m_dest_closing(Handle *x)
{
    x->scenegraph = nullptr;
    x->rebuild = 1;
    delete_lists(x);
    return nullptr;
}

void *m_dest_changed(Handle *x)
{
    x->scenegraph = nullptr;
    x->rebuild = 1;
    // The animator has its own drawto and must follow the handle's, or it would keep running on
    // the former destination.
    tzl_attr_setsym(x->animator, names().drawto, destination(x));
    return nullptr;
}

void *m_register(Handle *x, symbol *name)
{
    return tzl_object_register(x, name);
}

void *m_anim_mouse(Handle *x, float *ray, atom *pointer)
{
    return anim_mouse(x, ray, pointer);
}

void m_update_anim(Handle *x, symbol *, long ac, atom *av)
{
    // A message without a time counts as an elapsed time of 0.
    update(x, ac > 0 && av ? (float)atom_getfloat(av) : 0.f);
}

void *handle_new(long argc, atom *argv)
{
    auto *x = static_cast<Handle *>(tzl_object_alloc(g_class));
    if (!x) return nullptr;
    // A first argument that isn't a symbol is ignored, and the handle starts without a
    // destination.
    symbol *to = argc > 0 && argv && atom_gettype(argv) == atomtype_sym ? atom_getsym(argv) : names().empty;
    tzl_quat_identity(x->quat);
    tzl_quat_identity(x->step);
    x->view_dir[2] = -1;
    x->select_mode = names().none;
    const float yellow[4] = {1, 1, 0, 1};
    memcpy(x->hilite_color, yellow, sizeof yellow);
    x->first_point = 1;
    x->visible = x->rgb_axes = 1;
    // Both radii start equal, as they must outside auto mode. The geometry is built at unit size,
    // so 1 draws it unscaled.
    x->cur_radius = x->radius = x->tracking = 1;
    x->auto_time = 20;
    x->rebuild = 1;
    x->attached = x->reference = names().empty;
    animator_owner::set_filters(x, nullptr, 0, nullptr);
    if (!tzl_ob3d_new(x, to)) {
        tzl_object_free(x);
        return nullptr;
    }
    // The handle's own node takes no position, rotation or scale from a parent node. If no node is
    // found the step is skipped and creation goes on.
    if (void *node = node_of(x))
        for (symbol *s : {names().inherit_position, names().inherit_rotate, names().inherit_scale})
            tzl_attr_setlong(node, s, 0);
    tzl_attr_setlong(x, names().layer, 1000);
    // A handle is returned only when both its 3D object and its animator exist; if either fails,
    // the new object is freed and the caller gets null.
    if (!animator_owner::start_animator(x, to, -700, 1)) {
        tzl_object_free(x);
        return nullptr;
    }
    return x;
}

using tzl_gl::as_method;

}  // namespace

extern "C" {

void *tzl_gl_handle_new(symbol *dest_name)
{
    return animator_owner::new_in(tzl_gl_handle_init, "tzl_gl_handle", dest_name);
}

long tzl_gl_handle_init(void)
{
    // Once the class is registered, further calls do nothing and report success.
    if (g_class) return 0;
    t_tzl_class *c = animator_owner::owner_class<Handle>("tzl_gl_handle", as_method(handle_new), 0x9067C);
    if (!c) return TZL_ERR_GENERIC;
    constexpr long kUser = TZL_ATTR_DEFER_GET | TZL_ATTR_DEFER_SET;
    constexpr long kHidden = TZL_ATTR_NO_USER_GET | TZL_ATTR_NO_USER_SET;
    const method tget = as_method(tzl_ob3d_transform_attr_get);
    // Offsets point into Handle for the handle's own fields, but into t_ob3d for filterclass,
    // color and drawto, which therefore name accessors made for the 3D object. position, rotate
    // and rotatexyz keep the 3D object's getter and replace only the setter, which is how outside
    // changes reach the filters above.
    const tzl_gl_attr_entry attrs[] = {
        {"auto_handle", "long", kUser, nullptr, as_method(set_auto_handle),
         (long)offsetof(Handle, auto_handle)},
        {"visible", "long", kUser, nullptr, nullptr, (long)offsetof(Handle, visible)},
        {"hover", "long", kUser, nullptr, nullptr, (long)offsetof(Handle, hover)},
        {"rgb_axes", "long", kUser, nullptr, as_method(set_rgb_axes), (long)offsetof(Handle, rgb_axes)},
        {"radius", "float32", kUser, nullptr, as_method(set_radius), (long)offsetof(Handle, radius)},
        {"tracking", "float32", kUser, nullptr, nullptr, (long)offsetof(Handle, tracking)},
        {"auto_rotate", "long", kUser, nullptr, nullptr, (long)offsetof(Handle, auto_rotate)},
        {"auto_time", "long", kUser, nullptr, nullptr, (long)offsetof(Handle, auto_time)},
        {"select_mode", "symbol", kUser, nullptr, nullptr, (long)offsetof(Handle, select_mode)},
        {"hilite_color", "float32", kUser, nullptr, nullptr, (long)offsetof(Handle, hilite_color), 4},
        {"filters", "symbol", kUser, nullptr, as_method(animator_owner::set_filters<Handle>),
         (long)offsetof(Handle, filters), kFilters, (long)offsetof(Handle, filter_count)},
        {"targetname", "symbol", kHidden, as_method(animator_owner::forward_get<Handle, 0>),
         as_method(animator_owner::forward_set<Handle, 0>), 0},
        {"automatic", "long", kHidden, as_method(animator_owner::forward_get<Handle, 1>),
         as_method(animator_owner::forward_set<Handle, 1>), 0},
        {"filterclass", "symbol", kHidden, as_method(tzl_ob3d_attr_offset_get),
         as_method(tzl_ob3d_filterclass_set), (long)offsetof(t_ob3d, filterclass)},
        // The 3D object's attributes the handle follows.
        {"position", "float32", kUser, tget, as_method(set_position), 0, 3},
        {"rotate", "float32", kUser, tget, as_method(set_rotate), 0, 4},
        {"rotatexyz", "float32", kUser, tget, as_method(set_rotatexyz), 0, 3},
        {"color", "float32", kUser, as_method(tzl_ob3d_attr_color_get), as_method(set_color),
         (long)offsetof(t_ob3d, color), 4},
        {"drawto", "symbol", kUser, as_method(tzl_ob3d_attr_offset_array_get),
         as_method(animator_owner::set_drawto<Handle>), (long)offsetof(t_ob3d, drawto), TZL_OB3D_MAX_NAMES,
         (long)offsetof(t_ob3d, drawto_count)},
    };
    for (const tzl_gl_attr_entry &a : attrs)
        if (!tzl_gl_add_offset_attr(c, a)) return TZL_ERR_GENERIC;
    const tzl_gl_attr_label labels[] = {
        {"auto_handle", "Auto Handle", "onoff"},
        {"visible", "Visible", "onoff", nullptr, true},
        {"hover", "Hover", "onoff", nullptr, true},
        {"rgb_axes", "RGB Axes", "onoff"},
        {"radius", "Radius", nullptr, nullptr, true},
        {"tracking", "Tracking"},
        {"auto_rotate", "Auto Rotate", "onoff"},
        {"auto_time", "Auto Time"},
        {"select_mode", "Select Mode", "enum", "none bounds wireframe hilite depth"},
        {"hilite_color", "Hilite Color", "rgba"},
        {"filters", "Filter"},
    };
    tzl_gl_add_attr_labels(c, labels);
    const tzl_gl_method_entry methods[] = {
        {as_method(m_patchlineupdate_ah), "patchlineupdate_ah"},
        {as_method(m_draw), "ob3d_draw"},
        {as_method(m_dest_closing), "dest_closing"},
        {as_method(m_dest_changed), "dest_changed"},
        {as_method(m_register), "register"},
        {as_method(m_anim_mouse), "anim_mouse"},
    };
    tzl_gl_add_methods(c, methods, (long)TZL_METHOD_PRIVATE);
    // The animator passes the elapsed time as one atom.
    tzl_class_addmethod(c, as_method(m_update_anim), "update_anim", (long)TZL_METHOD_ATOMS, 0L);
    tzl_class_addmethod(c, as_method(m_reset), "reset", (long)TZL_METHOD_DEFER_LOW, 0L);
    if (long err = tzl_class_register(c)) return err;
    // Set only after registration has succeeded, so a call that failed earlier leaves it null and
    // the next call starts over. handle_new allocates from this pointer.
    g_class = c;
    return 0;
}

}  // extern "C"
