// The manipulation handle's record and what its class, mouse handling and drawing
// files share: the names it uses, the access to animation nodes, and the sending of its
// results.
#pragma once

#include <GL/gl.h>

#include "bundles/orvane/ob3d/tzl_ob3d.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/symbol.h"

namespace glhandle {

constexpr long kFilters = 10;

// Display lists of the handle's geometry.
enum List { kRotation = 0, kTranslation = 1, kBoth = 2 };

// What the ui camera of the current mouse event tells the handle.
struct CameraInfo {
    void *camera;
    float position[3];
    long viewport[4];  // x y (lower-left corner) width height
};

struct Handle {
    object ob;
    t_ob3d *ob3d;
    GLuint lists[3];
    float ray[6];
    float quat[4];
    float point[3];
    float prev_point[3];
    float step[4];
    float pending[3];
    float view_dir[3];
    long auto_handle, auto_handle_set;
    long hover;
    symbol *select_mode;
    float hilite_color[4];
    float saved_color[4];
    long saved_poly[2];
    long saved_depth, saved_layer, saved_drawbounds;
    long hit, first_point;
    long button, prev_button, grabbed;
    long command, shift, alt;
    long prev_x, prev_y, x, y;
    long visible, rgb_axes;
    float cur_radius, radius, tracking;
    long axis_lock;
    long lock_pending;  // the next drag event chooses the axis lock
    long auto_rotate, auto_time;
    long spinning;
    long guard;
    long rebuild;
    long rot_changed, pos_changed;
    symbol *filters[kFilters];
    long filter_count;
    void *scenegraph;
    symbol *attached;
    symbol *reference;
    void *animator;
    float camdistance;
    CameraInfo cam;
};

struct Names {
    symbol *empty, *all, *none, *position, *quat, *rotate, *rotatexyz, *scale, *rotate_order, *autoorder,
        *anim, *direction, *worldpos, *worldquat, *worldscale, *worldtransform, *bounds, *name, *filterclass,
        *color, *poly_mode, *depth_enable, *layer, *drawbounds, *drawto, *camdistance, *firstclick,
        *grabifcloser, *release_uifocus, *get_uicam, *viewport_pix, *world_to_screen, *screen_to_world,
        *has_active_camera, *get_camera_with_coord, *raytest_closest, *inherit_position, *inherit_rotate,
        *inherit_scale, *wireframe, *hilite, *depth;
};
const Names &names();

inline bool is_empty(symbol *s)
{
    return !s || !s->name[0];
}

inline Handle *as_handle(void *x)
{
    return static_cast<Handle *>(x);
}

// The animation node an object draws with (by its `anim` name), or none.
void *node_of(void *drawable);
// The object registered under the name, or none for the empty name.
void *registered(symbol *name);

// Sends "selector values..." out of the handle: through the outlet given to its 3D
// object, else to the listeners of its name (its box).
void send(Handle *x, symbol *selector, long count, const float *values);

// The orientation written to `quat` (and `rotate`, `rotatexyz` announced) without the
// handle's own filters taking it back.
void write_orientation(Handle *x);
// The position written to `position` past the handle's own filters.
void write_position(Handle *x, const float *p);

// Mouse handling and the per-frame update (orvane_glhandle_mouse.cpp).
void *anim_mouse(Handle *x, float *ray, atom *pointer);
long update(Handle *x, float dt);
// The select feedback put back on the attached drawable.
void restore_display(Handle *x, void *drawable);

// Drawing (orvane_glhandle_draw.cpp).
void draw(Handle *x);
void delete_lists(Handle *x);

}  // namespace glhandle
