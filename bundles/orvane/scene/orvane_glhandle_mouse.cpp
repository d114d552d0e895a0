// The handle's gestures: each pointer event its animator passes on ("anim_mouse") is
// tested against the handle's sphere along the ui camera's ray, takes or gives up the
// pointer focus, and during a drag turns the handle like an arcball or moves it in the
// screen plane or along the view; in auto mode a press first takes hold of the drawable
// under the mouse. Each frame ("update_anim") spins it on, and sends what changed in the
// reference node's frame, driving the attached drawable's node.
#include <math.h>
#include <string.h>

#include <algorithm>

#include "orvane_glhandle_internal.h"
#include "platform/tazzle/tazzle_matrix4.h"
#include "platform/tazzle/tazzle_ray.h"
#include "ruv/post.h"
#include "tzl_glhandle.h"
#include "tzl_glscenegraph.h"

namespace glhandle {

namespace {

void copy3(float *to, const float *from)
{
    memcpy(to, from, 3 * sizeof(float));
}

float length3(const float *v)
{
    return sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// Carries an integer in a pointer-wide value, used for an error code as a method result and for
// pixel coordinates as method arguments.
void *as_ptr(long v)
{
    return (void *)(intptr_t)v;
}

// Where the handle stands for this event: where it is going when a move is pending.
void centre_of(Handle *x, float *c)
{
    // Several events can arrive before update() writes the position attribute. Building on the
    // pending point makes their moves add up instead of starting again from the old position.
    if (x->pos_changed) {
        copy3(c, x->pending);
        return;
    }
    c[0] = c[1] = c[2] = 0;
    tzl_attr_getfloat_array(x, names().position, 3, c);
}

// A ray is six floats, start point then end point. The difference is not normalised, so its length
// is that of the ray.
void ray_direction(const float *ray, float *dir)
{
    for (int i = 0; i < 3; ++i) dir[i] = ray[3 + i] - ray[i];
}

// The viewport is x, y, width, height. With {0, 0, 640, 480}, px = 640 is inside when edges is
// true and outside when it is false.
bool inside_viewport(const long *v, float px, float py, bool edges)
{
    if (edges) return px >= v[0] && px <= v[0] + v[2] && py >= v[1] && py <= v[1] + v[3];
    return px > v[0] && px < v[0] + v[2] && py > v[1] && py < v[1] + v[3];
}

// The ui camera's place and viewport; its view direction only while the mouse is inside
// its viewport, else the one remembered.
void gather_camera(Handle *x, void *camera)
{
    CameraInfo &c = x->cam;
    c.camera = camera;
    c.position[0] = c.position[1] = c.position[2] = 0;
    tzl_attr_getfloat_array(camera, names().position, 3, c.position);
    // Zeroed before the read, so a camera that gives no viewport leaves an empty one; the strict
    // test below then fails and view_dir keeps its old value.
    for (long &v : c.viewport) v = 0;
    tzl_attr_getlong_array(camera, names().viewport_pix, 4, c.viewport);
    if (!inside_viewport(c.viewport, (float)x->x, (float)x->y, false)) return;
    float d[3];
    // view_dir takes the node's direction with its sign turned, so a positive dy in
    // tzl_gl_handle_move_z() moves the handle against that direction.
    if (void *node = node_of(camera); node && tzl_attr_getfloat_array(node, names().direction, 3, d) == 3)
        for (int i = 0; i < 3; ++i) x->view_dir[i] = -d[i];
}

// Returns the camera method's result, which callers take as an error when it is not 0. Needs
// cam.camera, which is set by gather_camera() and cleared when the event ends.
long to_screen(Handle *x, const float *world, float *screen)
{
    return (long)(intptr_t)tzl_object_method(x->cam.camera, names().world_to_screen, world, screen);
}

long to_world(Handle *x, const float *screen, float *world)
{
    return (long)(intptr_t)tzl_object_method(x->cam.camera, names().screen_to_world, screen, world);
}

// Called before grabifcloser, so the animator already holds this event's distance when the grab is
// asked for.
void tell_animator(Handle *x, long firstclick)
{
    tzl_attr_setfloat(x->animator, names().camdistance, x->camdistance);
    tzl_attr_setlong(x->animator, names().firstclick, firstclick);
}

void release_focus(Handle *x)
{
    tzl_object_method(x->scenegraph, names().release_uifocus, x);
}

bool accepted(Handle *x, void *drawable)
{
    // The value all is looked for in the first slot alone; in a later slot it is compared like an
    // ordinary class name.
    if (x->filters[0] == names().all) return true;
    symbol *f = tzl_attr_getsym(drawable, names().filterclass);
    // Without this test a drawable that has no filter class could match an unused, empty slot.
    if (is_empty(f)) return false;
    for (symbol *slot : x->filters)
        if (slot == f) return true;
    return false;
}

// Saves the five attributes whatever the mode, so restore_display() can write them back without
// knowing which one was altered. It must run before the change, and once per attachment, or the
// altered look would be saved as the original.
void apply_select_feedback(Handle *x, void *d)
{
    tzl_attr_getfloat_array(d, names().color, 4, x->saved_color);
    tzl_attr_getlong_array(d, names().poly_mode, 2, x->saved_poly);
    x->saved_depth = tzl_attr_getlong(d, names().depth_enable);
    x->saved_layer = tzl_attr_getlong(d, names().layer);
    x->saved_drawbounds = tzl_attr_getlong(d, names().drawbounds);
    const Names &n = names();
    if (x->select_mode == n.wireframe) {
        const long lines[2] = {1, 1};
        tzl_attr_setlong_array(d, n.poly_mode, 2, lines);
    } else if (x->select_mode == n.hilite) {
        tzl_attr_setfloat_array(d, n.color, 4, x->hilite_color);
    } else if (x->select_mode == n.depth) {
        tzl_attr_setlong(d, n.depth_enable, 0);
        tzl_attr_setlong(d, n.layer, 1000);
    } else if (x->select_mode == n.bounds) {
        tzl_attr_setlong(d, n.drawbounds, 1);
    }
}

// The event itself; the caller keeps the guard.
void *handle_event(Handle *x, const float *ray, atom *pointer)
{
    // The old state has to be kept before the new one is read. The button pair then names the
    // event: 0 to 1 is a press, 1 to 1 a drag, 1 to 0 a release, 0 to 0 a hover.
    x->prev_button = x->button;
    x->prev_x = x->x;
    x->prev_y = x->y;
    x->x = atom_getlong(pointer);
    x->y = atom_getlong(pointer + 1);
    x->button = atom_getlong(pointer + 2);
    x->command = atom_getlong(pointer + 3);
    x->shift = atom_getlong(pointer + 4);
    // Index 5 is skipped, so the caller must supply at least seven atoms.
    x->alt = atom_getlong(pointer + 6);
    const bool unmoved = x->x == x->prev_x && x->y == x->prev_y;
    // A drag that began off the handle is not the handle's.
    if (!x->hit && !x->grabbed && x->prev_button && x->button) {
        // The condition reads hit and grabbed as the last event left them, which is why it stands
        // before hit is cleared further down.
        tzl_attr_setlong(x->animator, names().firstclick, 0);
        return nullptr;
    }
    // Kept on the handle because tzl_gl_handle_do_ui_auto() reads the ray from there.
    memcpy(x->ray, ray, sizeof x->ray);
    float centre[3], dir[3], at[3] = {0, 0, 0};
    centre_of(x, centre);
    ray_direction(x->ray, dir);
    void *camera = tzl_object_method(x->scenegraph, names().get_uicam);
    if (!camera) {
        object_error(nullptr, "tzl.gl.handle: ui camera is null!");
        return as_ptr(TZL_ERR_GENERIC);
    }
    gather_camera(x, camera);

    x->hit = 0;
    // grabbed trails the button by one event. A press leaves it 0; the next event compares 0 with
    // prev_button 1 and counts as changing; later drag events compare 1 with 1 and do not.
    const bool changing = x->grabbed != x->prev_button;
    if (x->hover || x->button || changing) {
        if (!x->auto_handle || !is_empty(x->attached)) {
            x->hit = tzl_ray_intersects_sphere(x->ray, dir, centre, x->cur_radius, at);
        } else if (!x->grabbed) {
            // Reached in auto mode with nothing attached. It needs the ray and viewport gathered
            // above, and returns the radius of the drawable it took hold of, or 0.
            const float r = tzl_gl_handle_do_ui_auto(x);
            if (r > 0) {
                x->hit = 1;
                x->cur_radius = r;
                // Taking hold moved the handle to the drawable and left that place in pending, so
                // the centre read earlier is out of date.
                copy3(centre, x->pending);
                // The scene's ray test met the drawable, not this sphere. If the ray passes
                // outside the sphere, the nearest point on it is used, so the gesture has a
                // starting point either way.
                if (!tzl_ray_intersects_sphere(x->ray, dir, centre, r, at))
                    tzl_ray_closest_sphere_point(x->ray, dir, centre, r, at);
            }
        }
        // A click, or a press held still, stops a spinning handle: the event after the press is
        // changing and unmoved.
        if (x->hit && unmoved && changing) x->spinning = 0;
    }
    float away[3];
    for (int i = 0; i < 3; ++i) away[i] = centre[i] - x->cam.position[i];
    x->camdistance = length3(away);
    long firstclick = x->button && !x->prev_button;
    tell_animator(x, firstclick);

    if (!x->hit) {
        // A drag under way survives the pointer leaving the sphere. Otherwise a miss ends the grab
        // and gives up the focus.
        if (!(x->grabbed && x->button && x->prev_button)) {
            x->grabbed = 0;
            release_focus(x);
        }
    } else if (x->button) {
        // On refusal both flags go to 0, so the following events of this drag are turned away by
        // the test near the top.
        if (!tzl_object_method(x->animator, names().grabifcloser, x->scenegraph)) {
            x->hit = x->grabbed = 0;
            tell_animator(x, 0);
            return nullptr;
        }
        // The first turn or screen-plane move of the drag will choose the axis for shift and clear
        // this flag.
        if (firstclick) x->lock_pending = 1;
        // The press itself gives 0 because prev_button is still 0, so it turns and moves nothing;
        // the gesture starts with the next event.
        x->grabbed = x->prev_button ? 1 : 0;
    } else {
        // Released over the handle: the next press may go to another client.
        x->grabbed = 0;
        release_focus(x);
    }

    if (x->auto_handle && !is_empty(x->attached) && !x->hit && !x->button) {
        // Another drawable is taken hold of only while attached is empty, so the saved display
        // values still belong to this one.
        if (void *d = registered(x->attached)) restore_display(x, d);
        x->attached = names().empty;
    }

    if (x->hit) {
        // With first_point set there is no earlier point to turn from. Both points become the
        // same, which makes a turn of zero.
        copy3(x->prev_point, x->first_point ? at : x->point);
        copy3(x->point, at);
        x->first_point = 0;
    } else if (x->grabbed) {
        copy3(x->prev_point, x->point);
        // Off the sphere, the point nearest to the ray stands in, so the turn goes on along the
        // rim.
        tzl_ray_closest_sphere_point(x->ray, dir, centre, x->cur_radius, x->point);
    } else {
        return nullptr;
    }

    if (x->grabbed) {
        float f = 0;
        if (x->alt) {
            tzl_gl_handle_move_z(x);
            // Set after the call, not before: centre_of() would otherwise return a pending point
            // left from an earlier gesture instead of the current position.
            x->pos_changed = 1;
        } else if (x->command) {
            tzl_gl_handle_move_xy(x);
            x->pos_changed = 1;
        } else if (!unmoved) {
            f = tzl_gl_handle_do_rotate(x);
            tzl_quat_mult(x->quat, x->step, x->quat);
            // Repeated products slowly drift from unit length, so the quaternion is normalised
            // after each one.
            tzl_quat_normalize(x->quat);
            write_orientation(x);
            x->rot_changed = 1;
        }
        // A turning event starts the spin, a moved event without a turn ends it, and an unmoved
        // one leaves it as it was. A release does not get here, so the spin carries on afterwards.
        x->spinning = x->auto_rotate && (f > 1e-7f || (unmoved && x->spinning));
    }
    return nullptr;
}

// The rotation part of a matrix as a unit quaternion, its columns freed of scale.
void quat_of_matrix(const float *m, float *q)
{
    float axes[3][3];
    for (int c = 0; c < 3; ++c) {
        // Columns lie one after another, four floats apart: column 1 is m[4], m[5], m[6].
        for (int r = 0; r < 3; ++r) axes[c][r] = m[4 * c + r];
        tzl_vec3_normalize(axes[c], axes[c]);
    }
    tzl_quat_from_axes(q, axes[0], axes[1], axes[2]);
    tzl_quat_normalize(q);
}

// Spinning on: the last step, scaled to the time that passed, turns the handle again.
void auto_rotate(Handle *x, float dt)
{
    // The share of the last step to add: dt = 0.01 with auto_time = 20 gives 0.5, half the step's
    // angle. The cap keeps a long pause from growing it past 100 steps.
    const float factor = std::min(dt * 1000.f / (float)x->auto_time, 100.f);
    if (dt > 0 && x->auto_time >= 1 && factor > 0.0001f) {
        float degrees, axis[3], scaled[4];
        tzl_quat_to_angle_axis(x->step, &degrees, axis);
        tzl_quat_from_angle_axis(scaled, degrees * factor, axis);
        tzl_quat_mult(x->quat, scaled, x->quat);
        tzl_quat_normalize(x->quat);
    }
    write_orientation(x);
    // Marked even when the step was too small to apply, so clients hear from a spinning handle on
    // each update.
    x->rot_changed = 1;
}

}  // namespace

void restore_display(Handle *x, void *d)
{
    // In this mode nothing was altered, and writing the saved values would undo changes made to
    // the drawable since.
    if (x->select_mode == names().none) return;
    tzl_attr_setfloat_array(d, names().color, 4, x->saved_color);
    tzl_attr_setlong_array(d, names().poly_mode, 2, x->saved_poly);
    tzl_attr_setlong(d, names().depth_enable, x->saved_depth);
    tzl_attr_setlong(d, names().layer, x->saved_layer);
    tzl_attr_setlong(d, names().drawbounds, x->saved_drawbounds);
}

void *anim_mouse(Handle *x, float *ray, atom *pointer)
{
    if (!x->ob3d || !x->ob3d->enable || !x->scenegraph || !ray || !pointer) return nullptr;
    // The old value is put back rather than cleared, so a nested call leaves the outer guard
    // standing.
    const long guard = x->guard;
    x->guard = 1;
    void *result = handle_event(x, ray, pointer);
    x->guard = guard;
    // The camera is held for one event; the next one asks the scene graph again.
    x->cam.camera = nullptr;
    return result;
}

long update(Handle *x, float dt)
{
    t_ob3d *r = x->ob3d;
    if (!r || !r->enable) return 0;
    if (!x->scenegraph) {
        symbol *to = r->drawto_count > 0 ? r->drawto[0] : names().empty;
        // Looked up by the first destination name when it is needed. On failure the error is
        // returned and the next update tries again.
        x->scenegraph = is_empty(to) ? nullptr : tzl_gl_scenegraph_getscenegraph_if_exists(to);
        if (!x->scenegraph) return TZL_ERR_GENERIC;
    }
    if (x->auto_handle) tzl_gl_handle_updatescenegraph(x);
    // Must come before tzl_gl_handle_updateclients(), which sends the turn flagged here.
    if (x->auto_rotate && x->spinning) auto_rotate(x, dt);
    void *target = nullptr;
    if (x->auto_handle && !is_empty(x->attached)) {
        void *d = registered(x->attached);
        if (!d) {
            // The attached drawable is no longer registered, so the grab and unsent changes are
            // dropped along with the two names.
            x->grabbed = x->hit = x->rot_changed = x->pos_changed = 0;
            x->attached = x->reference = names().empty;
            return 0;
        }
        void *node = node_of(d);
        x->reference = node ? tzl_attr_getsym(node, names().anim) : names().empty;
        target = d;
    } else if (void *owner = tzl_gl_scenegraph_get_owner(x->scenegraph)) {
        x->reference = tzl_attr_getsym(owner, names().anim);
    }
    // tzl_gl_handle_updateclients() clears pos_changed, so it is remembered here for writing the
    // handle's own position afterwards.
    const long moved = x->pos_changed;
    tzl_gl_handle_updateclients(x, target);
    if (moved) write_position(x, x->pending);
    x->pos_changed = 0;
    return 0;
}

}  // namespace glhandle

using namespace glhandle;

extern "C" {

// Turns the handle by the arc from prev_point to point around its centre, leaves the turn in step
// and returns the sine of half its angle.
float tzl_gl_handle_do_rotate(void *handle)
{
    Handle *x = as_handle(handle);
    float c[3] = {0, 0, 0}, s[3] = {1, 1, 1}, a[3], b[3], axis[3], gap[3];
    tzl_attr_getfloat_array(x, names().position, 3, c);
    tzl_attr_getfloat_array(x, names().scale, 3, s);
    for (int i = 0; i < 3; ++i) {
        a[i] = x->prev_point[i] - c[i];
        b[i] = x->point[i] - c[i];
    }
    tzl_vec3_normalize(a, a);
    tzl_vec3_normalize(b, b);
    // The cross product a x b is the axis that turns a towards b.
    axis[0] = a[1] * b[2] - a[2] * b[1];
    axis[1] = a[2] * b[0] - a[0] * b[2];
    axis[2] = a[0] * b[1] - a[1] * b[0];
    if (x->lock_pending) {
        x->axis_lock = 0;
        // The largest component wins, so (0.1, -0.7, 0.2) locks axis 1. With shift held, the axis
        // then becomes (0, -1, 0), keeping the sense of the turn.
        for (int i = 1; i < 3; ++i)
            if (fabsf(axis[i]) > fabsf(axis[x->axis_lock])) x->axis_lock = i;
        x->lock_pending = 0;
    }
    if (x->shift) {
        const float sign = axis[x->axis_lock] < 0 ? -1.f : 1.f;
        axis[0] = axis[1] = axis[2] = 0;
        axis[x->axis_lock] = sign;
    }
    for (int i = 0; i < 3; ++i) gap[i] = b[i] - a[i];
    // Between unit vectors the gap is twice the sine of half the angle. For 90 degrees it is
    // 1.414, so f is 0.707 at scale and tracking 1, and 2 * asinf(f) gives 90 degrees back.
    float f = s[0] != 0 ? length3(gap) / (2 * s[0]) * x->tracking : 0.f;
    const float d = x->camdistance;
    // Closer than 4 the turn grows: at distance 2 f is doubled. The floor of 0.2 limits the gain
    // to five times.
    if (d < 4) f /= std::max(d * 0.25f, 0.2f);
    // Tracking and nearness can push f beyond 1, where asinf() has no result.
    f = std::clamp(f, -1.f, 1.f);
    tzl_quat_from_angle_axis(x->step, 2 * asinf(f) * 57.295776f, axis);
    return f;
}

long tzl_gl_handle_move_xy(void *handle)
{
    Handle *x = as_handle(handle);
    float dx = (float)(x->x - x->prev_x), dy = (float)(x->y - x->prev_y);
    if (x->lock_pending) {
        // The larger mouse movement chooses the axis, and a tie goes to x. With shift, the other
        // direction is set to 0.
        x->axis_lock = fabsf(dx) < fabsf(dy) ? 1 : 0;
        x->lock_pending = 0;
    }
    if (x->shift) (x->axis_lock == 0 ? dy : dx) = 0;
    float c[3], screen[3];
    centre_of(x, c);
    if (long err = to_screen(x, c, screen)) return err;
    const long *v = x->cam.viewport;
    // Shifts the centre's projected point by the mouse's pixels and keeps its depth, so the handle
    // moves parallel to the screen and its centre cannot leave the viewport.
    screen[0] = std::clamp(screen[0] + dx, (float)v[0], (float)(v[0] + v[2]));
    screen[1] = std::clamp(screen[1] + dy, (float)v[1], (float)(v[1] + v[3]));
    screen[2] = std::clamp(screen[2], 1e-5f, 1.f);
    float world[3];
    // On an error pending is left untouched.
    if (long err = to_world(x, screen, world)) return err;
    copy3(x->pending, world);
    return 0;
}

long tzl_gl_handle_move_z(void *handle)
{
    Handle *x = as_handle(handle);
    const float dy = (float)(x->y - x->prev_y);
    float c[3], p[3], screen[3];
    centre_of(x, c);
    // The step grows with the distance: 10 pixels at distance 5 scale view_dir by 0.5.
    for (int i = 0; i < 3; ++i) p[i] = c[i] + x->view_dir[i] * x->camdistance * dy * 0.01f;
    const bool shown = !to_screen(x, p, screen) &&
                       inside_viewport(x->cam.viewport, screen[0], screen[1], true) && screen[2] >= 1e-5f &&
                       screen[2] <= 0.9999f;
    // A step that would take the centre out of view or out of the depth range is refused, and the
    // handle stays at c.
    copy3(x->pending, shown ? p : c);
    return 0;
}

float tzl_gl_handle_do_ui_auto(void *handle)
{
    Handle *x = as_handle(handle);
    if (!x->scenegraph || !inside_viewport(x->cam.viewport, (float)x->x, (float)x->y, true)) return 0;
    void *d = tzl_gl_scenegraph_raytest_closest(x->scenegraph, x->ray);
    if (!d || !accepted(x, d)) return 0;
    void *node = node_of(d);
    symbol *name = tzl_attr_getsym(d, names().name);
    // Later events and frames find the drawable by name alone, so the name has to lead back to
    // this very object.
    if (!node || is_empty(name) || registered(name) != d) return 0;
    float pos[3] = {0, 0, 0}, q[4] = {0, 0, 0, 1}, s[3] = {1, 1, 1}, b[6] = {0, 0, 0, 0, 0, 0};
    tzl_attr_getfloat_array(node, names().worldpos, 3, pos);
    tzl_attr_getfloat_array(node, names().worldquat, 4, q);
    tzl_attr_getfloat_array(node, names().worldscale, 3, s);
    tzl_attr_getfloat_array(d, names().bounds, 6, b);
    // The handle takes over the node's world place and orientation, so the first drag continues
    // from how the drawable stands.
    copy3(x->pending, pos);
    write_position(x, pos);
    memcpy(x->quat, q, sizeof q);
    write_orientation(x);
    // Clears the step left by an earlier drag, which auto_rotate() would otherwise repeat on this
    // drawable.
    tzl_quat_identity(x->step);
    float reach[3];
    // Takes the farther of the two bounds on each axis. Bounds (-1, -2, -1) to (1, 1, 1) at scale
    // 1 give (1, 2, 1), a radius of about 2.45 around the node's origin.
    for (int i = 0; i < 3; ++i) reach[i] = std::max(fabsf(b[i] * s[i]), fabsf(b[3 + i] * s[i]));
    x->attached = name;
    apply_select_feedback(x, d);
    return length3(reach);
}

long tzl_gl_handle_updateclients(void *handle, void *target)
{
    Handle *x = as_handle(handle);
    if (!x->pos_changed && !x->rot_changed) return 0;
    const long *inherit = x->ob3d ? x->ob3d->inherit : nullptr;
    // With either flag set, or without a registered reference, m stays the identity and world
    // values go out unconverted.
    const bool inherits = inherit && (inherit[6] || inherit[7]);
    float m[16], inv[16];
    tzl_mat4_identity(m);
    if (void *ref = registered(x->reference); ref && !inherits)
        tzl_attr_getfloat_array(ref, names().worldtransform, 16, m);
    // A matrix flattened by a zero scale has no inverse; the identity is used instead.
    if (!tzl_mat4_invert(inv, m)) tzl_mat4_identity(inv);
    const float p[4] = {x->pending[0], x->pending[1], x->pending[2], 1};
    float local[4], turned[16], q[4];
    tzl_mat4_transform4(local, inv, p);
    tzl_mat4_identity(turned);
    tzl_mat4_set_quat(turned, x->quat);
    // Puts the world orientation into the reference's frame. The product can carry the reference's
    // scale, which quat_of_matrix() removes.
    tzl_mat4_mult(turned, inv, turned);
    quat_of_matrix(turned, q);
    if (void *node = target ? node_of(target) : nullptr) {
        if (x->pos_changed) tzl_attr_setfloat_array(node, names().position, 3, local);
        if (x->rot_changed) tzl_attr_setfloat_array(node, names().quat, 4, q);
    }
    if (x->pos_changed) send(x, names().position, 3, local);
    if (x->rot_changed) {
        float rotate[4];
        // Angle first, then axis: a quarter turn about y is sent as {90, 0, 1, 0}.
        tzl_quat_to_angle_axis(q, &rotate[0], rotate + 1);
        send(x, names().rotate, 4, rotate);
    }
    // Clearing both flags makes each change go out once.
    x->pos_changed = x->rot_changed = 0;
    return 0;
}

long tzl_gl_handle_updatescenegraph(void *handle)
{
    Handle *x = as_handle(handle);
    return x && x->scenegraph ? tzl_gl_scenegraph_setboundcalc(x->scenegraph) : TZL_ERR_INVALID_PTR;
}

// Returns null without a scene graph or an active camera; the coordinates travel by value inside
// the pointer arguments.
void *get_camera_with_coords(void *scenegraph, long px, long py)
{
    if (!scenegraph || !tzl_object_method(scenegraph, names().has_active_camera)) return nullptr;
    return tzl_object_method(scenegraph, names().get_camera_with_coord, as_ptr(px), as_ptr(py));
}

}  // extern "C"
