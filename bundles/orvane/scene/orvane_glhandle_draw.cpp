// The handle's geometry: three unit circles (for turning) and three axis arrows (for
// moving), compiled once into display lists of the rotation view, the translation view
// and both, and drawn scaled by the radius in use while the mouse is on the handle.
#include <math.h>

#include "bundles/orvane/context/tzl_glcontext.h"
#include "orvane_glhandle_internal.h"
#include "tzl_glhandle.h"

namespace {

constexpr float kRed[4] = {1, 0, 0, 1}, kGreen[4] = {0, 1, 0, 1}, kBlue[4] = {0, 0, 1, 1};
constexpr float kDegree = 0.017453292f;

}  // namespace

extern "C" {

// Draws at radius 1 around the origin and leaves the size to the caller's scaling. With rgb_axes
// at 0 no colour is set, so the circles take the current one.
void handle_draw_rotate(long rgb_axes)
{
    // Circle i lies in the plane of the axes (i, i + 1): XY blue, YZ red, XZ green.
    struct Plane {
        int u, v;
        const float *colour;
    } planes[3] = {{0, 1, kBlue}, {1, 2, kRed}, {0, 2, kGreen}};
    for (const Plane &p : planes) {
        if (rgb_axes) glColor4fv(p.colour);
        glBegin(GL_LINE_STRIP);
        // 361 points are drawn, the last falling on the first, because a line strip doesn't close
        // itself. In the plane {1, 2}, d = 0 gives (0, 1, 0) and d = 90 gives (0, 0, 1).
        for (int d = 0; d <= 360; ++d) {
            float v[3] = {0, 0, 0};
            v[p.u] = cosf((float)d * kDegree);
            v[p.v] = sinf((float)d * kDegree);
            glVertex3fv(v);
        }
        glEnd();
    }
}

void handle_draw_translate(long rgb_axes)
{
    const float *colours[3] = {kRed, kGreen, kBlue};
    for (int axis = 0; axis < 3; ++axis) {
        // The other two axes, in which the arrowhead's rim is drawn: for axis 2 they are 0 and 1.
        const int u = (axis + 1) % 3, w = (axis + 2) % 3;
        if (rgb_axes) glColor4fv(colours[axis]);
        float from[3] = {0, 0, 0}, to[3] = {0, 0, 0}, tip[3] = {0, 0, 0};
        // The shaft ends at 1.1, just outside the unit circles, and the head runs from there to
        // 1.3, so it stands clear of them.
        to[axis] = 1.1f;
        tip[axis] = 1.3f;
        glBegin(GL_LINES);
        glVertex3fv(from);
        glVertex3fv(to);
        glEnd();
        glBegin(GL_TRIANGLE_FAN);
        glVertex3fv(tip);
        // 37 rim points around the tip; the one at 360 repeats the one at 0 and closes the cone.
        for (int d = 0; d <= 360; d += 10) {
            float rim[3] = {0, 0, 0};
            rim[axis] = 1.1f;
            rim[u] = 0.05f * cosf((float)d * kDegree);
            rim[w] = 0.05f * sinf((float)d * kDegree);
            glVertex3fv(rim);
        }
        glEnd();
    }
}

}  // extern "C"

namespace glhandle {

namespace {

// Records one view into a list without drawing it. With rest_in_base the part not asked for is
// added in the base colour, so with rgb_axes on the rotation view shows coloured circles and grey
// arrows; with it off, circles alone.
void compile(GLuint list, const float *base, long rgb, bool circles, bool arrows, bool rest_in_base)
{
    glNewList(list, GL_COMPILE);
    glColor4fv(base);
    if (circles) handle_draw_rotate(rgb);
    if (arrows) handle_draw_translate(rgb);
    if (rest_in_base) {
        // Set again because the coloured part leaves its last axis colour current.
        glColor4fv(base);
        if (!circles) handle_draw_rotate(0);
        if (!arrows) handle_draw_translate(0);
    }
    glEndList();
}

// Ids are generated once and reused by later rebuilds. The three are consecutive, which
// delete_lists relies on when it frees them from the first one.
void build_lists(Handle *x)
{
    if (!x->lists[kRotation]) {
        const GLuint first = glGenLists(3);
        // On failure the ids stay 0 and rebuild stays set; draw then gives up for this frame and
        // tries again on the next.
        if (!first) return;
        for (GLuint i = 0; i < 3; ++i) x->lists[i] = first + i;
    }
    static const float grey[4] = {0.5f, 0.5f, 0.5f, 1};
    const float *base = x->rgb_axes ? grey : x->ob3d->color;
    const long rgb = x->rgb_axes;
    compile(x->lists[kRotation], base, rgb, true, false, rgb);
    compile(x->lists[kTranslation], base, rgb, false, true, rgb);
    compile(x->lists[kBoth], base, rgb, true, true, false);
    x->rebuild = 0;
}

}  // namespace

// The ids are zeroed even when no context is current and nothing can be deleted, so draw won't
// call a stale list.
void delete_lists(Handle *x)
{
    if (x->lists[kRotation] && tzl_gl_get_context()) glDeleteLists(x->lists[kRotation], 3);
    for (GLuint &l : x->lists) l = 0;
}

void draw(Handle *x)
{
    if (!x->ob3d || !tzl_gl_get_context()) return;
    if (!x->lists[kRotation] || x->rebuild) build_lists(x);
    if (!x->lists[kRotation]) return;
    const bool pressed = x->button && x->hit;
    // Shown while pressed on the handle or grabbed; a mouse merely over it counts only with hover
    // on.
    if (!x->visible || !(pressed || x->grabbed || (x->hover && x->hit))) return;
    const long *inherit = x->ob3d->inherit;
    // The defaults are the identity transform. The calls apply to the geometry in reverse: radius
    // first, then the node's scale, rotation and position.
    if (void *node = registered(x->reference); node && (inherit[6] || inherit[7])) {
        float p[3] = {0, 0, 0}, r[4] = {0, 0, 0, 1}, s[3] = {1, 1, 1};
        tzl_attr_getfloat_array(node, names().position, 3, p);
        tzl_attr_getfloat_array(node, names().rotate, 4, r);
        tzl_attr_getfloat_array(node, names().scale, 3, s);
        glTranslatef(p[0], p[1], p[2]);
        glRotatef(r[0], r[1], r[2], r[3]);
        glScalef(s[0], s[1], s[2]);
    }
    glScalef(x->cur_radius, x->cur_radius, x->cur_radius);
    // Command or alt wins even during a press and shows the moving view; otherwise a press or grab
    // shows the turning view, and mere hovering shows both.
    const List list = x->command || x->alt ? kTranslation : pressed || x->grabbed ? kRotation : kBoth;
    glCallList(x->lists[list]);
}

}  // namespace glhandle
