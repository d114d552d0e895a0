// The corner pin's mouse: presses near a corner grab it through the scene graph's mouse
// focus and drags move it; the pointer is tested against the quad to show the handles on
// hover or click; with reports on, the object's clients hear "dragging" and "mouse".
#include <cmath>

#include "bundles/orvane/scene/tzl_glscenegraph.h"
#include "orvane_cornerpin_internal.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

namespace cornerpin {

namespace {

using T = t_tzl_gl_cornerpin;

bool any_grabbed(const T *x)
{
    for (const cornerpin_corner &c : x->corners)
        if (c.grabbed) return true;
    return false;
}

// In a capturing node's sub-scene of another size than the root, destination pixels of
// the root are scaled to the sub-scene's.
void scale_to_subscene(T *x, float *m)
{
    void *s = scenegraph_of(x);
    void *root = s ? tzl_gl_scenegraph_get_root(s) : nullptr;
    // Scaling applies when the scene graph belongs to a node and is not itself the root. In every
    // other case m stays in the units it came in.
    if (!s || !root || root == s || tzl_gl_scenegraph_get_owner_kind(s) != TZL_GL_SCENEGRAPH_OWNER_NODE)
        return;
    void *node = tzl_gl_scenegraph_get_owner(s);
    if (!node || tzl_attr_getlong(node, gensym("capture")) <= 0) return;
    long w, h, rw, rh;
    tzl_gl_scenegraph_get_dim(s, &w, &h);
    tzl_gl_scenegraph_get_dim(root, &rw, &rh);
    // Equal sizes need no scaling, and an empty root would mean a division by zero. A 320 x 240
    // sub-scene under a 640 x 480 root turns m = (100, 50) into (50, 25).
    if ((w == rw && h == rh) || rw <= 0 || rh <= 0) return;
    m[0] *= (float)w / (float)rw;
    m[1] *= (float)h / (float)rh;
}

void press(T *x, const float *m)
{
    // With the button already down at the previous event and a corner held, this is a drag. It
    // moves the first grabbed corner and returns, so a drag does not pick up other corners it
    // passes over.
    if (x->previous_button && any_grabbed(x)) {
        for (long i = 0; i < 4; ++i) {
            cornerpin_corner &c = x->corners[i];
            if (!c.grabbed) continue;
            // The offset stored at the grab keeps the corner from jumping to the pointer. A corner
            // at (100, 100) pressed at (97, 102) stores (3, -2), so a pointer at (150, 120) puts
            // it at (153, 118).
            const float to[2] = {c.drag_offset[0] + m[0], c.drag_offset[1] + m[1]};
            update_corner(x, i, to, gensym("absolute"));
            x->recalc = 1;
            cornerpin_update_attr_from_corner(x, i);
            return;
        }
    }
    bool grabbed = false;
    for (cornerpin_corner &c : x->corners) {
        // The call stands before the || so that every corner is tested even after one was hit.
        grabbed = cornerpin_drag_corner(x, &c, m) != 0 || grabbed;
        x->show_corners = 1;
        if (grabbed) x->dragging = 1;
    }
    if (grabbed) x->recalc = 1;
}

void report(T *x, const char *what)
{
    atom a[2];
    atom_setsym(a, gensym(what));
    atom_setlong(a + 1, (long)x->button);
    atomarray *data = atomarray_new(2, a);
    tzl_object_notify(x, gensym("typedmess"), data);
    object_free(data);
}

void update_shown(T *x, bool inside)
{
    x->recalc = 1;
    x->show_corners = inside ? 1 : x->dragging;
}

}  // namespace

void *scenegraph_of(t_tzl_gl_cornerpin *x)
{
    return x ? tzl_gl_scenegraph_getscenegraph_fromptr(x) : nullptr;
}

}  // namespace cornerpin

using namespace cornerpin;

extern "C" {

// A corner within reach of the press is grabbed when the scene graph gives the pin the
// focus (or the corner has it already).
long cornerpin_drag_corner(t_tzl_gl_cornerpin *x, cornerpin_corner *corner, const float *m)
{
    if (!x || !corner || !m) return 0;
    cornerpin_corner &c = *corner;
    const float dx = c.position[0] - m[0], dy = c.position[1] - m[1];
    // Written as a negated "less than", so a distance that is not a number counts as out of reach,
    // and a radius of 0 grabs nothing.
    if (!(std::sqrt(dx * dx + dy * dy) < (float)x->corner_radius)) return 0;
    if (c.grabbed) return 1;
    void *s = scenegraph_of(x);
    // The grab counts only when the scene graph answers with this very object; any other answer
    // leaves the corner free.
    if (!s || tzl_object_method(s, gensym("grab_uifocus"), x) != x) return 0;
    c.grabbed = 1;
    c.drag_offset[0] = c.position[0] - m[0];
    c.drag_offset[1] = c.position[1] - m[1];
    return 1;
}

void cornerpin_release_focus(t_tzl_gl_cornerpin *x)
{
    if (!x) return;
    // Only a running drag gives the focus back and sets released, which the mouse handler reads
    // later in the same event for its report and its handles. The corners below are cleared in
    // either case.
    if (x->dragging) {
        if (void *s = scenegraph_of(x)) tzl_object_method(s, gensym("release_uifocus"), x);
        x->dragging = 0;
        x->released = 1;
        x->show_corners = 0;
    }
    for (cornerpin_corner &c : x->corners) {
        c.grabbed = 0;
        c.drag_offset[0] = c.drag_offset[1] = 0;
    }
}

}  // extern "C"

extern "C" long tzl_gl_cornerpin_ui(t_tzl_gl_cornerpin *x, float *, atom *event)
{
    if (!x || !event) return TZL_ERR_INVALID_PTR;
    if (!x->ob3d || !x->ob3d->enable || !x->enable_mouse) {
        cornerpin_release_focus(x);
        return 0;
    }
    const bool show_test = x->hover || x->drawcorners == kCornersOnHover;
    float position[3] = {0, 0, 0};
    tzl_attr_getfloat_array(x, gensym("position"), 3, position);
    // The old button state has to be saved before the new one is read, since press() and the click
    // case compare the two.
    x->previous_button = x->button;
    float m[2] = {(float)atom_getfloat(event) - position[0], (float)atom_getfloat(event + 1) - position[1]};
    x->button = atom_getlong(event + 2);
    if (!x->button) {
        cornerpin_release_focus(x);
    } else {
        scale_to_subscene(x, m);
        press(x, m);
    }
    const bool last_inside = x->inside != 0;
    bool inside = false;
    // The quad is not tested during a drag, so inside is then false. The last condition keeps the
    // test running for the button-up event of a press that began inside.
    if (!x->dragging && (x->button || show_test || (last_inside && x->previous_button)))
        inside = cornerpin_test_intersection(x, m) != 0;
    if (x->mousereport) {
        if (x->dragging)
            report(x, "dragging");
        else if (x->released || inside)
            report(x, "mouse");
    }
    if (x->drawcorners == kCornersOnClick) {
        if (x->released)
            update_shown(x, inside);
        else if (inside && x->button != x->previous_button) {
            x->recalc = 1;
            x->show_corners = 1;
        } else if (inside != last_inside)
            update_shown(x, inside);
    } else if (x->drawcorners == kCornersOnHover) {
        if (inside != last_inside || x->released) update_shown(x, inside);
    }
    // Cleared after the reports and the handles have used it, so a release counts for one handled
    // event.
    x->released = 0;
    x->inside = inside;
    return 0;
}
