// The "filldemo" box: shows its fill and, in edit mode, the gradient line between two
// round handles with a small handle for the proportion; dragging them edits the fill,
// which is written back into the box's own fill attribute and told to its clients.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "kernel/objects/class_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/boxstyle.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/color.h"
#include "ruv/dictionary.h"
#include "ruv/jbox.h"
#include "ruv/jgraphics.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

namespace {

// Keeps a working copy of the fill beside the box's "bgcolor" attribute: read_fill brings the
// attribute into the copy, and filldemo_recalculate writes the copy back after an edit. A mouse
// press picks a handle index, and drags change the copy through drag_step. Painting takes the
// background from the attribute but the handles from the copy, so an edit must be written back
// before it shows. Painting in edit mode also stores the line's pixel length, which hit testing
// reads later. Points are held in unit coordinates, 0 to 1 across the box, and become pixels in
// handles().
template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

constexpr double kPi = 3.14159265358979323846;

struct t_filldemo {
    // Must stay first: the paint and mouse methods get an object pointer and cast it straight to
    // t_filldemo.
    jbox b;
    char editmode;
    // The handle being dragged: 0 for pt1, 1 for pt2, 2 for the proportion, -1 for none.
    int32_t dragindex;
    t_fillspec fill;
    // 1 for an end point that lies beyond the unit square; its handle is then drawn where the line
    // crosses the edge.
    char outside[2];
    // Where the two end handles were last shown, in unit coordinates. When both points are
    // outside, one is worked out from the other's entry here.
    pt visible[2];
    // Pixel length of the line at the last paint in edit mode, 0 before that.
    double linelength;
};

ruvclass *g_class = nullptr;

symbol *S(const char *t)
{
    return gensym(t);
}

pt &point(t_filldemo *x, int i)
{
    return i == 0 ? x->fill.pt1 : x->fill.pt2;
}

bool inside_unit(pt p)
{
    return jgraphics_ptinrect(p, rect{0, 0, 1, 1}) != 0;
}

void compute_outside(t_filldemo *x)
{
    for (int i = 0; i < 2; ++i) x->outside[i] = inside_unit(point(x, i)) ? 0 : 1;
}

// An inside point shows where it is. An outside one shows where the line towards the other point
// meets the unit square: with pt1 at {-0.5, 0.5} and pt2 at {0.5, 0.5}, handle 0 sits at {0, 0.5}.
// If no crossing is found, the point itself is used.
pt filldemo_visiblepoint(t_filldemo *x, int i)
{
    pt p = point(x, i);
    if (x->outside[i]) {
        pt other = point(x, 1 - i);
        // With both points outside, the line between them may miss the square. The other handle's
        // last shown place, pulled in to 0.01 to 0.99, gives a line that ends inside and so has to
        // cross an edge.
        if (x->outside[1 - i])
            other = {std::clamp(x->visible[1 - i].x, 0.01, 0.99), std::clamp(x->visible[1 - i].y, 0.01, 0.99)};
        const pt from = i == 0 ? p : other;
        const pt to = i == 0 ? other : p;
        double ix = p.x, iy = p.y;
        if (jgraphics_line_intersects_rect(from.x, from.y, to.x, to.y, rect{0, 0, 1, 1}, &ix, &iy)) p = {ix, iy};
    }
    x->visible[i] = p;
    return p;
}

// Keeps the proportion handle 8 pixels away from both ends: on a line of 100 pixels it stays
// within 0.08 and 0.92. At 16 pixels both limits meet at 0.5, and below that they would cross,
// which std::clamp does not allow, so short lines use the middle.
double handle_t(const t_filldemo *x, double length)
{
    if (length <= 16) return 0.5;
    return std::clamp(x->fill.proportion, 8 / length, 1 - 8 / length);
}

void read_fill(t_filldemo *x)
{
    // Reads into a copy, so a failed read leaves the present fill as it was.
    t_fillspec fs = x->fill;
    if (object_attr_getfillspec(&x->b.ob, S("bgcolor"), &fs) == 0) x->fill = fs;
    compute_outside(x);
}

// Writes the working fill to "bgcolor" as a dictionary. If the box is then notified of its own
// attribute change, filldemo_notify reads the fill back in, so the two stay in step. With no
// dictionary the attribute keeps its old value.
void filldemo_recalculate(t_filldemo *x)
{
    dictionary *d = dictionary_new();
    if (!d) return;
    fillspec_setdictionary(&x->fill, d);
    atom a;
    atom_setobj(&a, d);
    object_attr_setvalueof(&x->b.ob, S("bgcolor"), 1, &a);
    object_free(d);
}

// The two handles and the proportion handle in box pixels.
struct Handles {
    pt p0, p1, prop;
};

Handles handles(t_filldemo *x, double w, double h, double length)
{
    // The order counts when both points are outside: handle 0 uses handle 1's place from the
    // previous call, and handle 1 then uses the new place of handle 0.
    const pt v0 = filldemo_visiblepoint(x, 0), v1 = filldemo_visiblepoint(x, 1);
    Handles out;
    out.p0 = {v0.x * w, v0.y * h};
    out.p1 = {v1.x * w, v1.y * h};
    const double t = handle_t(x, length);
    out.prop = {out.p0.x + (out.p1.x - out.p0.x) * t, out.p0.y + (out.p1.y - out.p0.y) * t};
    return out;
}

void size_of(t_filldemo *x, object *view, double &w, double &h)
{
    rect r{};
    jbox_get_rect_for_view(&x->b.ob, view, &r);
    w = r.width;
    h = r.height;
}

void circle(t_jgraphics *g, pt c, double diameter)
{
    jgraphics_ellipse(g, c.x - diameter / 2, c.y - diameter / 2, diameter, diameter);
}

}  // namespace


namespace {

// A hit is within 4 pixels of a handle's centre both across and down. The ends are tested before
// the proportion handle, so they win where a short line makes them overlap.
long filldemo_pt2index(t_filldemo *x, pt p, double w, double h)
{
    const Handles hs = handles(x, w, h, x->linelength);
    auto hit = [&](pt c) { return std::fabs(p.x - c.x) <= 4 && std::fabs(p.y - c.y) <= 4; };
    if (hit(hs.p0)) return 0;
    if (hit(hs.p1)) return 1;
    if (hit(hs.prop)) return 2;
    return -1;
}

void drag_step(t_filldemo *x, object *view, pt p)
{
    double w = 0, h = 0;
    size_of(x, view, w, h);
    if (x->dragindex == 2) {
        const Handles hs = handles(x, w, h, x->linelength);
        const double dx = hs.p1.x - hs.p0.x, dy = hs.p1.y - hs.p0.y;
        const double dd = dx * dx + dy * dy;
        // Projects the mouse onto the line. With ends at (10, 50) and (110, 50) and the mouse at
        // (60, 80), t is 50 * 100 / 10000 = 0.5; the distance from the line plays no part. A line
        // of no length has no direction, hence the test before dividing.
        const double t = dd > 0 ? ((p.x - hs.p0.x) * dx + (p.y - hs.p0.y) * dy) / dd : 0;
        x->fill.proportion = dd > 0 ? std::clamp(t, 0.01, 0.99) : 0;
    } else if (x->dragindex == 0 || x->dragindex == 1) {
        // Leaves before anything is changed, since the next line divides by both sizes.
        if (w <= 0 || h <= 0) return;
        // Not clamped, so an end can be dragged out of the box: x = 250 in a box 200 wide gives
        // 1.25.
        point(x, x->dragindex) = {p.x / w, p.y / h};
        x->fill.haspoints = 1;
        x->outside[x->dragindex] = jgraphics_ptinrect(p, rect{0, 0, w, h}) ? 0 : 1;
    }
    // The attribute is written before clients are told, so one that reads "bgcolor" in answer
    // finds the new fill.
    filldemo_recalculate(x);
    object_notify(x, S("fill_dictionary_changed"), nullptr);
    jbox_redraw(&x->b);
}

void *filldemo_new(symbol *, long argc, atom *argv)
{
    dictionary *d = object_dictionaryarg(argc, argv);
    if (!d) return nullptr;
    auto *x = static_cast<t_filldemo *>(object_alloc(g_class));
    if (!x) return nullptr;
    // The defaults go in before the dictionary's attributes are processed, since those overwrite
    // the same fields.
    x->editmode = 0;
    x->dragindex = -1;
    x->fill = t_fillspec{};
    x->fill.proportion = 0.5;
    x->fill.gradient = 0;
    x->fill.haspoints = 1;
    x->fill.pt1 = {0.05, 0.5};
    x->fill.pt2 = {0.95, 0.5};
    x->fill.color = {1, 1, 1, 1};
    x->outside[0] = x->outside[1] = 0;
    x->visible[0] = x->fill.pt1;
    x->visible[1] = x->fill.pt2;
    x->linelength = 0;
    if (jbox_new(&x->b, 67, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->b.inner_object = &x->b.ob;
    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    // Comes last, so the working copy starts from the "bgcolor" the box ended up with after its
    // attributes were read.
    read_fill(x);
    return x;
}

void filldemo_free(t_filldemo *x)
{
    jbox_free(&x->b);
}

// The "notify" method that jbox_initclass gave the class, which filldemo_notify passes every
// message on to.
method g_box_notify = nullptr;

ruv_err filldemo_notify(t_filldemo *x, symbol *s, symbol *msg, void *sender, void *data)
{
    // Takes in changes to the box's own attributes alone; data is the attribute object, which is
    // asked for its name.
    if (msg == S("attr_modified") && sender == x && data) {
        auto *name = static_cast<symbol *>(object_method(static_cast<object *>(data), S("getname")));
        if (name == S("bgcolor")) read_fill(x);
    }
    if (g_box_notify) {
        using fn = ruv_err (*)(t_filldemo *, symbol *, symbol *, void *, void *);
        // A method pointer carries no argument types, so it is cast to the real signature before
        // the call.
        reinterpret_cast<fn>(g_box_notify)(x, s, msg, sender, data);
    }
    return RUV_ERR_NONE;
}

// Works the angle out from the points, not from the stored angle, so it follows dragged handles.
// Given no atom to fill, it allocates one and hands it back through argv.
ruv_err filldemo_attr_getangle(t_filldemo *x, object *, long *argc, atom **argv)
{
    if (!argc || !argv) return RUV_ERR_NONE;
    if (!*argv || *argc < 1) {
        *argv = static_cast<atom *>(sysmem_newptr(static_cast<long>(sizeof(atom))));
        if (!*argv) return RUV_ERR_NONE;
    }
    *argc = 1;
    const pt a = x->fill.pt1, b = x->fill.pt2;
    // y grows downwards, so the sign is turned to make angles run anticlockwise; adding 360 and
    // taking the remainder brings the result to 0 up to 360. From {0.5, 0.95} to {0.5, 0.05},
    // atan2 gives -90 degrees, which becomes 450 and then 90.
    atom_setfloat(*argv, std::fmod(std::atan2(b.y - a.y, b.x - a.x) * (-180.0 / kPi) + 360.0, 360.0));
    return RUV_ERR_NONE;
}

ruv_err filldemo_attr_setangle(t_filldemo *x, object *, long argc, atom *argv)
{
    if (argc != 1 || !argv) return RUV_ERR_NONE;
    const double angle = atom_getfloat(argv);
    x->fill.angle = angle;
    const double phi = -angle * kPi / 180.0;
    // Sets the ends on opposite sides of the centre at radius 0.45: 0 degrees gives {0.05, 0.5}
    // and {0.95, 0.5}, 90 degrees runs from bottom to top. The radius keeps both inside the unit
    // square, so the outside marks can be cleared without a test.
    x->fill.pt1 = {0.5 - 0.45 * std::cos(phi), 0.5 - 0.45 * std::sin(phi)};
    x->fill.pt2 = {0.5 + 0.45 * std::cos(phi), 0.5 + 0.45 * std::sin(phi)};
    x->outside[0] = x->outside[1] = 0;
    return RUV_ERR_NONE;
}

ruv_err filldemo_attr_setpoints(t_filldemo *x, object *, long argc, atom *argv)
{
    // Expects x and y of both points; another count is ignored without an error.
    if (argc != 4 || !argv) return RUV_ERR_NONE;
    x->fill.pt1 = {atom_getfloat(argv), atom_getfloat(argv + 1)};
    x->fill.pt2 = {atom_getfloat(argv + 2), atom_getfloat(argv + 3)};
    // Points given are points to keep: a fill written without them would come back
    // with the points of its angle instead.
    x->fill.haspoints = 1;
    compute_outside(x);
    filldemo_recalculate(x);
    jbox_redraw(&x->b);
    return RUV_ERR_NONE;
}

}  // namespace

void filldemo_paint(object *box, object *view)
{
    auto *x = reinterpret_cast<t_filldemo *>(box);
    auto *g = static_cast<t_jgraphics *>(patcherview_get_jgraphics(view));
    if (!g) return;
    double w = 0, h = 0;
    size_of(x, view, w, h);
    const rect r{0, 0, w, h};
    jgraphics_attr_fillrect(&x->b.ob, g, S("bgcolor"), &r);
    const jrgba line{0.8, 0.8, 0.8, 1};
    Handles hs = handles(x, w, h, x->linelength);
    if (x->editmode) {
        jgraphics_set_line_width(g, 2);
        jgraphics_set_source_jrgba(g, &line);
        jgraphics_move_to(g, hs.p0.x, hs.p0.y);
        jgraphics_line_to(g, hs.p1.x, hs.p1.y);
        jgraphics_stroke(g);
        // The ends do not depend on the length, but the proportion handle does. So the length is
        // measured from the first result and the handles are worked out again before that handle
        // is drawn.
        x->linelength = std::hypot(hs.p1.x - hs.p0.x, hs.p1.y - hs.p0.y);
        hs = handles(x, w, h, x->linelength);
        circle(g, hs.prop, 6);
        jgraphics_fill(g);
    } else {
        return;
    }
    const jrgba white{1, 1, 1, 1};
    for (int i = 0; i < 2; ++i) {
        const pt c = i == 0 ? hs.p0 : hs.p1;
        circle(g, c, 8);
        jgraphics_set_source_jrgba(g, &white);
        // Keeps the circle's path for the stroke that draws its edge below.
        jgraphics_fill_preserve(g);
        // A pale edge marks a handle whose real point lies outside the box.
        const double grey = x->outside[i] ? 0.85 : 0.25;
        const jrgba edge{grey, grey, grey, 1};
        jgraphics_set_source_jrgba(g, &edge);
        jgraphics_set_line_width(g, 2);
        jgraphics_stroke(g);
    }
}

void filldemo_mousedown(object *box, object *view, pt p, long)
{
    auto *x = reinterpret_cast<t_filldemo *>(box);
    if (!x->editmode) return;
    double w = 0, h = 0;
    size_of(x, view, w, h);
    x->dragindex = static_cast<int32_t>(filldemo_pt2index(x, p, w, h));
    // Sent even when no handle was hit, as is "drag_end" on release.
    object_notify(x, S("drag_start"), nullptr);
}

void filldemo_mousedrag(object *box, object *view, pt p, long)
{
    auto *x = reinterpret_cast<t_filldemo *>(box);
    if (!x->editmode || x->dragindex == -1) return;
    drag_step(x, view, p);
}

void filldemo_mouseup(object *box, object *view, pt p, long modifiers)
{
    auto *x = reinterpret_cast<t_filldemo *>(box);
    if (!x->editmode) return;
    // Takes one last step to the release position before the end of the drag is told.
    filldemo_mousedrag(box, view, p, modifiers);
    object_notify(x, S("drag_end"), nullptr);
}

void filldemo_initclass(void)
{
    DeferredMaker making(filldemo_initclass);
    if (!making.first()) return;
    if (g_class) return;
    ruvclass *c = class_new("filldemo", M(filldemo_new), M(filldemo_free), sizeof(t_filldemo), nullptr,
                            atomtype_gimme, 0);
    if (!c) return;
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    // Must come after jbox_initclass, which supplies the method, and before this class adds its
    // own "notify" under the same name.
    g_box_notify = class_method(c, S("notify"));
    class_addmethod(c, M(filldemo_paint), "paint", atomtype_cant, 0);
    class_addmethod(c, M(filldemo_mousedown), "mousedown", atomtype_cant, 0);
    class_addmethod(c, M(filldemo_mousedrag), "mousedrag", atomtype_cant, 0);
    class_addmethod(c, M(filldemo_mouseup), "mouseup", atomtype_cant, 0);
    class_addmethod(c, M(filldemo_notify), "notify", atomtype_cant, 0);

    class_addattr(c, attr_offset_array_new("bgcolor", S("float64"), 4, 0, nullptr, M(jgraphics_attr_setrgba), 0,
                                           static_cast<long>(offsetof(t_filldemo, fill.color))));
    class_attr_addattr_parse(c, "bgcolor", "paint", S("long"), 0, "1");
    class_attr_addattr_parse(c, "bgcolor", "style", S("symbol"), 0, "rgba");
    class_attr_addattr_format(c, "bgcolor", "label", S("symbol"), 0, "s", gensym_tr("Fill"));
    class_attr_stylemap(c, "bgcolor", "bgfillcolor");
    class_attr_setstyle(c, "bgcolor");
    class_attr_setfill(c, "bgcolor", 0);
    class_attr_addattr_parse(c, "patching_rect", "default", S("float64"), 0, "0 0 200 200");
    class_addattr(c, attr_offset_new("editmode", S("char"), 0, nullptr, nullptr,
                                     static_cast<long>(offsetof(t_filldemo, editmode))));
    class_addattr(c, attr_offset_new("angle", S("float64"), 0, M(filldemo_attr_getangle), M(filldemo_attr_setangle),
                                     static_cast<long>(offsetof(t_filldemo, fill.angle))));
    // Reading this attribute takes four doubles starting at pt1, so pt2 must directly follow pt1
    // in t_fillspec.
    class_addattr(c, attr_offset_array_new("points", S("float64"), 4, 0, nullptr, M(filldemo_attr_setpoints), 0,
                                           static_cast<long>(offsetof(t_filldemo, fill.pt1))));
    class_addattr(c, attr_offset_new("proportion", S("float64"), 0, nullptr, nullptr,
                                     static_cast<long>(offsetof(t_filldemo, fill.proportion))));
    class_register(S("box"), c);
    g_class = c;
}
