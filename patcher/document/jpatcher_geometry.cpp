// The patcher's geometry questions: filters over box sets, boxes and cords under a
// point, nearest boxes and ports, snapping, spans, keyboard navigation between boxes
// and sorting. None of them changes a box.
#include "ruv/jpatcher_geometry.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "patcher/boxes/jbox_internal.h"
#include "patcher/boxes/jpatchline_internal.h"
#include "patcher/document/jpatcher_internal.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/jgraphics.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchline.h"
#include "ruv/linklist.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/sysmem.h"

namespace {

// Stands in for infinity. The nearest searches compare squared distances with it and need a
// strictly smaller one, so anything 100000 units away or more (100000 squared is 1e10) is never
// found.
constexpr double kFar = 1e10;

// Turns an atom into a box, whether it holds the box itself or an object that lives in one.
// Anything other than a non-null object gives null, and callers must test for that.
jbox *as_box(const atom &a)
{
    if (a.type != atomtype_obj || !a.value.v_obj) return nullptr;
    if (jbox_valid(a.value.v_obj)) return static_cast<jbox *>(a.value.v_obj);
    return jbox_fromobject(static_cast<object *>(a.value.v_obj));
}

object *obj(jbox *b)
{
    return reinterpret_cast<object *>(b);
}

bool shows_presentation(object *view)
{
    return view && patcherview_get_presentation(view);
}

// Names the rectangle that counts in this view. A null view counts as patching. The two symbols
// are looked up once and kept, as this runs on every geometry question.
symbol *kind_for(object *view)
{
    static symbol *const patching = gensym("patching_rect");
    static symbol *const presentation = gensym("presentation_rect");
    return shows_presentation(view) ? presentation : patching;
}

rect rect_of(jbox *b, symbol *kind)
{
    rect r{};
    jbox_getrect(b, kind, &r);
    return r;
}

// The patcher's boxes front to back (oldest first), as a box set.
std::vector<atom> all_boxes(jpatcher *p)
{
    std::vector<atom> v;
    if (!p->boxes) return v;
    v.resize(p->boxes->size());
    for (size_t k = 0; k < v.size(); ++k) atom_setobj(&v[k], (*p->boxes)[k]);
    return v;
}

// Shrinks a set in place: the kept atoms move to the front in their old order and *count drops to
// their number. Atoms that hold no object are dropped before the test sees them. The atoms beyond
// the new count are leftovers and must not be read.
template <class Test>
long keep_if(long *count, atom *boxes, Test test)
{
    long n = 0;
    for (long k = 0; k < *count; ++k)
        if (boxes[k].type == atomtype_obj && boxes[k].value.v_obj && test(boxes[k])) boxes[n++] = boxes[k];
    *count = n;
    return 0;
}

// Zero inside the rectangle or on its edge, else the squared distance to the closest edge or
// corner. For x 10, y 10, width 20, height 20 and the point (33, 34), dx is 3 and dy is 4, which
// gives 25.
double squared_distance_to(const rect &r, double x, double y)
{
    double dx = 0, dy = 0;
    if (x < r.x)
        dx = r.x - x;
    else if (x > r.x + r.width)
        dx = x - (r.x + r.width);
    if (y < r.y)
        dy = r.y - y;
    else if (y > r.y + r.height)
        dy = y - (r.y + r.height);
    return dx * dx + dy * dy;
}

// Left and top edges belong to the rectangle, right and bottom do not: with x 10 and width 20, 10
// is inside and 30 is outside. Two boxes that share an edge therefore never both hold a point on
// it.
bool contains(const rect &r, double x, double y)
{
    return r.x <= x && x < r.x + r.width && r.y <= y && y < r.y + r.height;
}

enum class QueryOutcome { pass, fail, refused };

// Judges one attribute against the given values. Op 0 asks for equality, op -1 for less than, and
// op 1 for at least, which is worked out as the opposite of less than. Negate turns the answer
// round.
QueryOutcome query_one(object *box, symbol *name, long op, long negate, long vc, atom *values)
{
    long ac = 0;
    atom *av = nullptr;
    // An attribute that cannot be read fails here, before negate is looked at, so a negated query
    // does not let such a box through.
    if (object_attr_getvalueof(box, name, &ac, &av) != RUV_ERR_NONE) {
        if (av) sysmem_freeptr(av);
        return QueryOutcome::fail;
    }
    bool truth = false;
    bool refused = false;
    long flip = negate;
    if (op == 0) {
        // Equal means the same number of atoms with the same types and the same stored bits. A
        // long 1 and a float 1.0 are therefore different.
        truth = ac == vc;
        for (long k = 0; truth && k < ac; ++k)
            truth = av[k].type == values[k].type && av[k].value.v_long == values[k].value.v_long;
    } else if (op == 1 || op == -1) {
        if (ac != vc) {
            truth = false;
        } else if (ac != 1) {
            error("jpatcher_queryattr: can't test array attr in this way");
            refused = true;
        } else if (av[0].type == atomtype_float) {
            truth = av[0].value.v_float < atom_getfloat(values);
        } else if (av[0].type == atomtype_long) {
            truth = av[0].value.v_long < atom_getlong(values);
        } else {
            error("jpatcher_queryattr: not meaningful on this data type");
            refused = true;
        }
        // With the value 5 tested against 5, less than is false; the flip of 1 then makes the box
        // pass, so equal values satisfy op 1. With negate set as well the flip is 0 and the box
        // fails.
        if (op == 1) flip = !negate;
    } else {
        error("jpatcher_queryattr: unknown attr_op");
        refused = true;
    }
    if (av) sysmem_freeptr(av);
    // A box the query cannot judge is dropped, whichever way the test is turned.
    if (refused) return QueryOutcome::refused;
    return (truth ? 1 : 0) != (flip ? 1 : 0) ? QueryOutcome::pass : QueryOutcome::fail;
}

// Collects boxes for quick membership tests. A symbol is taken as a box id and looked up in p, and
// an object goes through as_box. Duplicates collapse, unknown entries are left out, and a null
// array gives an empty set.
std::unordered_set<jbox *> box_set_of(jpatcher *p, long count, atom *boxes)
{
    std::unordered_set<jbox *> s;
    for (long k = 0; boxes && k < count; ++k) {
        if (boxes[k].type == atomtype_sym && boxes[k].value.v_sym) {
            if (object *b = jpatcher_getboxfromid(p, boxes[k].value.v_sym))
                s.insert(reinterpret_cast<jbox *>(b));
        } else if (jbox *b = as_box(boxes[k])) {
            s.insert(b);
        }
    }
    return s;
}

// Centre of one inlet or outlet in canvas coordinates. The placement comes back relative to the
// box, so the box's own corner in this view is added to it.
void io_centre(jbox *b, object *view, long index, long outlets, double *x, double *y)
{
    const rect at = rect_of(b, kind_for(view));
    rect r{};
    jbox_ioplacement(b, view, index, &r, nullptr, outlets);
    *x = at.x + r.x + r.width / 2;
    *y = at.y + r.y + r.height / 2;
}

}  // namespace

// Runs the caller's own test over the set. The test gets the object exactly as the atom holds it,
// without the conversion to a box that the other filters make. Like them, this returns -1 for
// missing arguments and 0 otherwise, even when nothing is left.
long jpatcher_apply_selector(void *, jpatcher_selector_fn test, void *data, long *count, atom *boxes)
{
    if (!test || !count || !boxes) return -1;
    if (*count <= 0) return 0;
    return keep_if(count, boxes,
                   [&](const atom &a) { return test(static_cast<object *>(a.value.v_obj), data) != 0; });
}

// Keeps the boxes whose attribute passes query_one. The attribute is read from the object in the
// atom, so a set of boxes asks about box attributes. The values array must hold vc atoms.
long jpatcher_queryattr(jpatcher *p, symbol *name, long op, long negate, long vc, atom *values, long *count,
                        atom *boxes)
{
    if (!p || !name || vc == 0 || !values || !count || !boxes) return -1;
    if (*count <= 0) return 0;
    return keep_if(count, boxes, [&](const atom &a) {
        return query_one(static_cast<object *>(a.value.v_obj), name, op, negate, vc, values) ==
               QueryOutcome::pass;
    });
}

long jpatcher_rectintersectsboxrect(jpatcher *p, rect *r, symbol *kind, long *count, atom *boxes)
{
    if (!p || !r || !kind || !count || !boxes) return -1;
    if (*count <= 0) return 0;
    return keep_if(count, boxes, [&](const atom &a) {
        jbox *b = as_box(a);
        if (!b) return false;
        const rect br = rect_of(b, kind);
        return jgraphics_rectintersectsrect(&br, r) != 0;
    });
}

long jpatcher_ptintersectsboxrect(jpatcher *p, pt *point, symbol *kind, long *count, atom *boxes)
{
    if (!p || !point || !kind || !count || !boxes) return -1;
    if (*count <= 0) return 0;
    return keep_if(count, boxes, [&](const atom &a) {
        jbox *b = as_box(a);
        return b && contains(rect_of(b, kind), point->x, point->y);
    });
}

// Splits a set at the height y by the top or the bottom edge of each box, always in patching
// coordinates. An edge exactly at y counts as not above, so the two settings of above divide the
// boxes without overlap.
long jpatcher_boxverticalposition(jpatcher *p, long above, long top, long *count, atom *boxes, double y)
{
    if (!p || !count || !boxes) return -1;
    if (*count <= 0) return 0;
    return keep_if(count, boxes, [&](const atom &a) {
        jbox *b = as_box(a);
        if (!b) return false;
        const rect r = rect_of(b, jp_syms().patching_rect);
        const double edge = top ? r.y : r.y + r.height;
        return above ? edge < y : edge >= y;
    });
}

// Keeps the boxes with at least one inlet that the given outlet can join. The box argument is cast
// unchecked, so it must be a box and not the object inside one.
long jpatcher_outletcanconnect(jpatcher *p, object *box, long outlet, long *count, atom *boxes)
{
    if (!p || !box || !count || !boxes) return -1;
    if (*count <= 0) return 0;
    auto *from = reinterpret_cast<jbox *>(box);
    return keep_if(count, boxes, [&](const atom &a) {
        jbox *b = as_box(a);
        if (!b) return false;
        // The receiving box comes first in this call and the sending box second, followed by the
        // outlet and then the inlet index. jpatcher_inletcanconnect swaps the roles.
        for (long k = 0; k < jbox_numinlets(b); ++k)
            if (jbox_outletcanconnecttoinlet(b, from, outlet, k)) return true;
        return false;
    });
}

long jpatcher_inletcanconnect(jpatcher *p, object *box, long inlet, long *count, atom *boxes)
{
    if (!p || !box || !count || !boxes) return -1;
    if (*count <= 0) return 0;
    auto *to = reinterpret_cast<jbox *>(box);
    return keep_if(count, boxes, [&](const atom &a) {
        jbox *b = as_box(a);
        if (!b) return false;
        for (long k = 0; k < jbox_numoutlets(b); ++k)
            if (jbox_outletcanconnecttoinlet(to, b, k, inlet)) return true;
        return false;
    });
}

// Looks for the method on the object inside the box and not on the box, so messages that only the
// box handles do not count.
long jpatcher_understands(jpatcher *p, symbol *message, long *count, atom *boxes)
{
    if (!p || !message || !count || !boxes) return -1;
    if (*count <= 0) return 0;
    return keep_if(count, boxes, [&](const atom &a) {
        jbox *b = as_box(a);
        return b && zgetfn(jbox_getobject(b), message) != nullptr;
    });
}

// Takes the excluded boxes out of the set. They may be given as objects or as ids, because
// box_set_of resolves both.
long jpatcher_excludeboxes(jpatcher *p, long excludedcount, atom *excluded, long *count, atom *boxes)
{
    if (!p || !count || !boxes) return -1;
    if (*count <= 0 || excludedcount <= 0 || !excluded) return 0;
    const std::unordered_set<jbox *> out = box_set_of(p, excludedcount, excluded);
    return keep_if(count, boxes, [&](const atom &a) {
        jbox *b = as_box(a);
        // An object that belongs to no box cannot be among the excluded ones, so it stays.
        return !b || !out.count(b);
    });
}

long jpatcher_excludemarkedboxes(jpatcher *p, long *count, atom *boxes)
{
    if (!p || !count || !boxes || *count <= 0) return 0;
    const uint64_t mark = jpatcher_tempmark(p);
    return keep_if(count, boxes, [&](const atom &a) {
        jbox *b = as_box(a);
        // A mark of zero means that there is no mark to test, and then no box is excluded.
        return !b || !(mark && (jbox_marks(b) & mark));
    });
}

// Keeps the boxes with an inlet or outlet that can join the io of the given box and whose centre
// lies on the same side of both lines as the reference point. With a reference point between the
// lines, that is the region between them.
long jpatcher_hasconnectableiobetweenlines(jpatcher *p, object *view, object *box, long io, long *count,
                                           atom *boxes, double refx, double refy, double ax1, double ay1,
                                           double ax2, double ay2, double bx1, double by1, double bx2,
                                           double by2, long inlets)
{
    if (!p || !box || !count || !boxes) return -1;
    if (*count <= 0) return 0;
    auto *other = reinterpret_cast<jbox *>(box);
    return keep_if(count, boxes, [&](const atom &a) {
        jbox *b = as_box(a);
        if (!b) return false;
        const long n = inlets ? jbox_numinlets(b) : jbox_numoutlets(b);
        for (long k = 0; k < n; ++k) {
            // With inlets set, io is an outlet of the given box and k an inlet of the candidate;
            // otherwise io is an inlet of the given box and k an outlet of the candidate.
            const bool joins = inlets ? jbox_outletcanconnecttoinlet(b, other, io, k)
                                      : jbox_outletcanconnecttoinlet(other, b, k, io);
            if (!joins) continue;
            double cx = 0, cy = 0;
            io_centre(b, view, k, inlets ? 0 : 1, &cx, &cy);
            // Both tests must hold for the same inlet or outlet. One on the right side of the
            // first line and another on the right side of the second do not add up to a match.
            if (jgraphics_points_on_same_side_of_line(cx, cy, refx, refy, ax1, ay1, ax2, ay2) &&
                jgraphics_points_on_same_side_of_line(cx, cy, refx, refy, bx1, by1, bx2, by2))
                return true;
        }
        return false;
    });
}

long jpatcher_hasconnectableinletbetweenlines(jpatcher *p, object *view, object *box, long io, long *count,
                                              atom *boxes, double refx, double refy, double ax1, double ay1,
                                              double ax2, double ay2, double bx1, double by1, double bx2,
                                              double by2)
{
    return jpatcher_hasconnectableiobetweenlines(p, view, box, io, count, boxes, refx, refy, ax1, ay1, ax2,
                                                 ay2, bx1, by1, bx2, by2, 1);
}

long jpatcher_hasconnectableoutletbetweenlines(jpatcher *p, object *view, object *box, long io, long *count,
                                               atom *boxes, double refx, double refy, double ax1, double ay1,
                                               double ax2, double ay2, double bx1, double by1, double bx2,
                                               double by2)
{
    return jpatcher_hasconnectableiobetweenlines(p, view, box, io, count, boxes, refx, refy, ax1, ay1, ax2,
                                                 ay2, bx1, by1, bx2, by2, 0);
}

// ---- snapping ----

long jpatcher_snappointtogrid(jpatcher *p, double *x, double *y)
{
    if (!p) return -1;
    auto snap = [](double v, double g) {
        // A grid size of zero or less leaves the coordinate alone, which also keeps fmod from
        // dividing by zero.
        if (g <= 0) return v;
        // Half a step is added away from zero and the remainder cut off. With a grid of 15, 22
        // becomes 29.5 and then 15, while 23 becomes 30.5 and then 30. The remainder has the sign
        // of its operand, so -8 goes through -15.5 to -15.
        const double w = v > 0 ? v + g / 2 : v - g / 2;
        return w - std::fmod(w, g);
    };
    if (x) *x = snap(*x, p->gridsize[0]);
    if (y) *y = snap(*y, p->gridsize[1]);
    return 0;
}

// Snaps one coordinate to an edge or centre line of a nearby box and returns that box, or null
// with x and y unchanged. Edge 1 is left, 2 top, 3 right, 4 bottom, 5 the vertical centre and 6
// the horizontal centre. Edges 1, 3 and 6 move x, the others y.
object *jpatcher_snappointtoobject(jpatcher *p, object *view, double *x, double *y, long count, atom *boxes,
                                   double threshold, long excludedcount, atom *excluded, long edge)
{
    if (!p || !x || !y) return nullptr;
    // Works on a copy, because the filters below shrink and reorder the array they are given. An
    // empty set means every box of the patcher.
    std::vector<atom> set = count > 0 && boxes ? std::vector<atom>(boxes, boxes + count) : all_boxes(p);
    long n = static_cast<long>(set.size());
    if (n == 0 || edge < 1 || edge > 6) return nullptr;
    symbol *kind = kind_for(view);
    jpatcher_excludeboxes(p, excludedcount, excluded, &n, set.data());
    rect visible{};
    // The four values are written from visible.x onwards, which relies on x, y, width and height
    // lying next to each other in rect. A view without this attribute skips the filter for visible
    // boxes.
    const bool hasvisible =
        view && object_attr_get(view, gensym("visiblecanvasrect")) &&
        object_attr_getdouble_array(view, gensym("visiblecanvasrect"), 4, &visible.x) == 4;
    if (hasvisible) jpatcher_rectintersectsboxrect(p, &visible, kind, &n, set.data());
    const bool horizontal = edge == 1 || edge == 3 || edge == 6;
    auto edge_of = [&](const rect &r) {
        switch (edge) {
            case 1:
                return r.x;
            case 2:
                return r.y;
            case 3:
                return r.x + r.width;
            case 4:
                return r.y + r.height;
            case 5:
                return r.y + r.height / 2;
            default:
                return r.x + r.width / 2;
        }
    };
    const double v = horizontal ? *x : *y;
    // Only boxes whose line lies within the threshold stay, both limits included. With *x at 103
    // and a threshold of 5, a left edge at 100 qualifies and one at 97 does not.
    keep_if(&n, set.data(), [&](const atom &a) {
        jbox *b = as_box(a);
        if (!b) return false;
        const double e = edge_of(rect_of(b, kind));
        return v - threshold <= e && e <= v + threshold;
    });
    object *found = nullptr;
    // Among the boxes in reach the one nearest to the whole point wins, not the one whose line is
    // closest. If the filters left nothing, found stays null.
    jpatcher_nearestbox(p, view, n, set.data(), &found, *x, *y);
    if (found) {
        const double e = edge_of(rect_of(reinterpret_cast<jbox *>(found), kind));
        if (horizontal)
            *x = e;
        else
            *y = e;
    }
    return found;
}

// Finds a straight, nearly vertical cord on this box that it can be aligned to, and reports the io
// index and both end points. Without a match *index is -1 and the return value is still 0; the
// other outputs are then not written, so callers must look at *index first.
long jpatcher_snapobjecttoconnection(jpatcher *p, object *box, long count, atom *moving, long side,
                                     long wholebox, double threshold, long *index, double *ownx, double *owny,
                                     long *atinlet, double *otherx, double *othery)
{
    if (!p || !box || !index) return -1;
    *index = -1;
    auto *b = reinterpret_cast<jbox *>(box);
    const long ninlets = jbox_numinlets(b), noutlets = jbox_numoutlets(b);
    const std::unordered_set<jbox *> movers = box_set_of(p, count, moving);
    long found_at_inlet = 0;
    for (object *l : newest_first(p->lines)) {
        object *b1 = jpatchline_get_box1(l), *b2 = jpatchline_get_box2(l);
        const bool ends = b2 == box, starts = b1 == box;
        if (!ends && !starts) continue;
        // A cord that ends at this box is attached to one of its inlets, one that starts here to
        // an outlet. A cord from the box to itself is treated as ending here.
        const long at = ends ? 1 : 0;
        const long ioindex = ends ? jpatchline_get_inletnum(l) : jpatchline_get_outletnum(l);
        object *otherbox = ends ? b1 : b2;
        if (jpatchline_get_nummidpoints(l) > 0) continue;
        // Unless the whole box is meant, side 3 rules out the first inlet or outlet and side 1 the
        // last one. With three inlets, side 1 leaves 0 and 1 to choose from.
        if (!wholebox) {
            if (side == 3 && ioindex == 0) continue;
            if (side == 1 && ((ends && ioindex == ninlets - 1) || (!ends && ioindex == noutlets - 1)))
                continue;
        }
        // Once there is a match, an outlet cannot replace an inlet, and a lower index cannot
        // replace a higher one. An equal index does replace it, so of such cords the older one is
        // kept.
        if (*index >= 0) {
            if (!ends && found_at_inlet) continue;
            if (*index > ioindex) continue;
        }
        // A cord whose other box is in the moving set gives no fixed place to align to.
        if (otherbox && movers.count(reinterpret_cast<jbox *>(otherbox))) continue;
        double sx = 0, sy = 0, ex = 0, ey = 0;
        if (jpatchline_getstartpoint(l, &sx, &sy) || jpatchline_getendpoint(l, &ex, &ey)) continue;
        // The cord must run downwards, and its ends may differ in x by the threshold at most. A
        // cord from x 100 to x 103 passes with a threshold of 5.
        if (!(sy < ey) || std::fabs(ex - sx) > threshold) continue;
        *index = ioindex;
        found_at_inlet = at;
        if (atinlet) *atinlet = at;
        if (ownx) *ownx = ends ? ex : sx;
        if (owny) *owny = ends ? ey : sy;
        if (otherx) *otherx = ends ? sx : ex;
        if (othery) *othery = ends ? sy : ey;
    }
    return 0;
}

// ---- nearest and hit ----

long jpatcher_nearestbox(jpatcher *p, object *view, long count, atom *boxes, object **found, double x,
                         double y)
{
    if (!found) return -1;
    *found = nullptr;
    if (!p || !boxes || count <= 0) return p ? 0 : -1;
    symbol *kind = kind_for(view);
    // The frontmost box that holds the point wins; else the nearest, earliest first.
    std::unordered_set<jbox *> holding;
    // Collected as a set first, since the caller's array may be in any order and only the
    // patcher's list tells which box is in front.
    for (long k = 0; k < count; ++k)
        if (jbox *b = as_box(boxes[k]); b && contains(rect_of(b, kind), x, y)) holding.insert(b);
    if (!holding.empty() && p->boxes) {
        // The list runs front to back.
        for (object *o : *p->boxes)
            if (holding.count(reinterpret_cast<jbox *>(o))) {
                *found = o;
                return 0;
            }
    }
    double best = kFar;
    for (long k = 0; k < count; ++k) {
        jbox *b = as_box(boxes[k]);
        if (!b) continue;
        const double d = squared_distance_to(rect_of(b, kind), x, y);
        // Strictly smaller, so that of two boxes at the same distance the first in the array
        // stays.
        if (d < best) {
            best = d;
            *found = obj(b);
        }
    }
    return 0;
}

// Finds what the pointer meets: the kind of hit goes to code, the box to box and the index to
// extra. It returns 0 whether or not something was hit, so code tells the two apart; it stays 0
// when nothing was.
long jpatcher_hittest(jpatcher *p, object *view, long *code, object **box, long *extra, double x, double y)
{
    if (code) *code = 0;
    if (box) *box = nullptr;
    if (extra) *extra = 0;
    if (!p || !view) return -1;
    std::vector<atom> set = all_boxes(p);
    long n = static_cast<long>(set.size());
    atom zero;
    atom_setlong(&zero, 0);
    // Each query compares with a long 0, so hidden boxes and those that ignore clicks drop out.
    // The presentation query further down is negated and keeps the boxes whose value is not 0.
    jpatcher_queryattr(p, jp_syms().hidden, 0, 0, 1, &zero, &n, set.data());
    jpatcher_queryattr(p, gensym("ignoreclick"), 0, 0, 1, &zero, &n, set.data());
    if (p->bglocked) jpatcher_queryattr(p, gensym("background"), 0, 0, 1, &zero, &n, set.data());
    if (shows_presentation(view))
        jpatcher_queryattr(p, jp_syms().presentation, 0, 1, 1, &zero, &n, set.data());
    // Asks the boxes one after another, nearest first, and takes the first that reports a hit. A
    // box that does not hold the point is asked too, so a box can answer for a point outside its
    // rectangle.
    while (n > 0) {
        object *near = nullptr;
        jpatcher_nearestbox(p, view, n, set.data(), &near, x, y);
        if (!near) break;
        long hit = 0, index = 0;
        jbox_hittest(reinterpret_cast<jbox *>(near), view, 0, &hit, &index, x, y);
        if (hit) {
            if (code) *code = hit;
            if (box) *box = near;
            if (extra) *extra = index;
            return 0;
        }
        // Takes out the box just asked, so the loop ends. The pointers compare equal because the
        // set was filled from the patcher's own box list, and jpatcher_nearestbox gives back those
        // same boxes.
        keep_if(&n, set.data(), [&](const atom &a) { return a.value.v_obj != near; });
    }
    return 0;
}

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
// Meets every rectangle, so a cord with this row is never skipped and always gets asked itself.
// This is the safe value for a cord whose bounds are missing.
constexpr jpatcher_cordbounds kUnknownBounds{-kInfinity, -kInfinity, kInfinity, kInfinity};

// Single precision never narrower than the double it stands for, so that the table
// refuses only what the cord's own test would refuse (NaN refuses nothing).
float at_or_below(double v)
{
    // Written as a negated comparison so that NaN lands here too. The limits are tested before the
    // cast because a double outside the range of float has no defined conversion.
    if (!(v >= -FLT_MAX)) return -kInfinity;
    if (v > FLT_MAX) return FLT_MAX;
    const float f = static_cast<float>(v);
    // The cast rounds to the nearest float, which may lie above v. The float nearest to 0.1 is
    // about 0.1000000015, so the next one down, about 0.0999999940, is returned.
    return f > v ? std::nextafter(f, -kInfinity) : f;
}

// Mirror of at_or_below: NaN and values too large give plus infinity, and a float that rounded
// below v moves one step up.
float at_or_above(double v)
{
    if (!(v <= FLT_MAX)) return kInfinity;
    if (v < -FLT_MAX) return -FLT_MAX;
    const float f = static_cast<float>(v);
    return f < v ? std::nextafter(f, kInfinity) : f;
}

// The four values are left, top, right and bottom. The first two round down and the last two up,
// so the single precision rectangle covers the double one.
jpatcher_cordbounds outward(const double *hb)
{
    return {at_or_below(hb[0]), at_or_below(hb[1]), at_or_above(hb[2]), at_or_above(hb[3])};
}

// Brings the table back in step with the cord list after cords were taken out: one
// walk over the records, which also tells every cord its new place.
const CordBoundsList *fresh_linebounds(jpatcher *p)
{
    CordBoundsList *table = p->linebounds;
    if (!table) return nullptr;
    const ObjectList &lines = *p->lines;
    // The flag alone is not enough: the size check also catches a list that changed its length
    // without the flag being set. Callers must have checked that p->lines is not null.
    if (!p->lineboundsstale && table->size() == lines.size()) return table;
    // All rows start as unknown, and only cords with a built path get real bounds below. A cord
    // that is skipped or not built yet is still found, at the price of being asked each time.
    table->assign(lines.size(), kUnknownBounds);
    for (size_t k = 0; k < lines.size(); ++k) {
        if (!jpatchline_valid(lines[k])) continue;
        auto *c = reinterpret_cast<jpatchline *>(lines[k]);
        // Only a cord with a drawn form keeps its place (the others have no bounds).
        if (jpatchline_cache *kc = jpatchline_cacheof(c)) {
            kc->hitslot = static_cast<int32_t>(k);
            if (jpatchline_builtpath(c)) (*table)[k] = outward(kc->hitbounds);
        }
    }
    p->lineboundsstale = 0;
    return table;
}

}  // namespace

// Adds a row for a cord that has just been appended to x->lines. It must run after the append:
// with 4 rows there have to be 5 cords, and the new one gets slot 4. If the sizes do not fit, the
// table is marked stale instead.
void jpatcher_linebounds_link(jpatcher *x, object *line)
{
    if (!x || !x->linebounds || !x->lines) return;
    // The first hit test makes the table (fresh_linebounds): a patcher without a window
    // never keeps one.
    if (x->linebounds->empty() || x->lineboundsstale || x->linebounds->size() + 1 != x->lines->size() ||
        !jpatchline_valid(line)) {
        x->lineboundsstale = 1;
        return;
    }
    // Read before the push below, when the table's size is still the index of the new row.
    if (jpatchline_cache *k = jpatchline_cacheof(reinterpret_cast<jpatchline *>(line)))
        k->hitslot = static_cast<int32_t>(x->linebounds->size());
    x->linebounds->push_back(kUnknownBounds);
}

// Taking out a cord shifts the places of those behind it. Only the flag is set here, so removing
// many cords in a row costs a single rebuild at the next hit test.
void jpatcher_linebounds_unlink(jpatcher *x)
{
    if (x) x->lineboundsstale = 1;
}

// Stores new bounds for a cord, or resets its row to unknown when hitbounds is null. It changes
// one row in place and never resizes the table. The patcher must not be null.
void jpatcher_linebounds_note(jpatcher *x, object *line, int64_t slot, const double *hitbounds)
{
    if (!x->linebounds || x->lineboundsstale || !x->lines) return;
    // A cord that had no drawn form when the table was made has no place in it yet (its
    // row reads as unknown): bounds for it make the next hit test make the table again.
    if (slot < 0) {
        if (hitbounds) x->lineboundsstale = 1;
        return;
    }
    const auto k = static_cast<size_t>(slot);
    // The slot is the cord's own memory of its place, so it counts only if the list still has this
    // very cord there. Otherwise the bounds would overwrite another cord's row.
    if (k >= x->linebounds->size() || k >= x->lines->size() || (*x->lines)[k] != line) return;
    (*x->linebounds)[k] = hitbounds ? outward(hitbounds) : kUnknownBounds;
}

// Finds the newest cord at a point and the segment that was hit. The return value is 0 in every
// case; a hit shows only in *line being set.
long jpatcher_hittest_line(jpatcher *p, object *, object **line, long *part, double x, double y)
{
    if (line) *line = nullptr;
    if (part) *part = 0;
    if (!p || !p->lines) return 0;
    const ObjectList &lines = *p->lines;
    // A square of 5 units around the point: for x 100 it reaches from 98 to 103.
    const double rx = x - 2, ry = y - 2, rw = 5, rh = 5;
    auto ask = [&](size_t k) {
        long segment = -1;
        if (jpatchline_hittest_known(reinterpret_cast<jpatchline *>(lines[k]), rx, ry, rw, rh, &segment) !=
                0 ||
            segment < 0)
            return false;
        if (line) *line = lines[k];
        if (part) *part = segment;
        return true;
    };
    // Without a table each cord is asked in turn, newest first, which gives the same answer more
    // slowly.
    const CordBoundsList *table = fresh_linebounds(p);
    if (!table) {
        for (size_t k = lines.size(); k-- > 0;)
            if (ask(k)) return 0;
        return 0;
    }
    // The newest cord first. The bounds table is read first, a block of cords at a
    // time without branches, so that the time per cord stays the same however many
    // there are; only the cords whose bounds meet the point's rectangle are asked.
    // The rectangle is widened to single precision, so it refuses no cord that the
    // cord's own test would take.
    const float left = at_or_below(rx), top = at_or_below(ry);
    const float right = at_or_above(rx + rw), bottom = at_or_above(ry + rh);
    const jpatcher_cordbounds *e = table->data();
    // Edges that just touch count as meeting, which keeps this coarse test on the generous side.
    // An unknown row passes whatever the point is.
    auto meets = [&](size_t k) {
        return e[k].left <= right && e[k].top <= bottom && e[k].right >= left && e[k].bottom >= top;
    };
    constexpr size_t kBlock = 8;
    size_t k = lines.size();
    while (k > 0) {
        // Blocks are cut from the end of the list, so the short one comes last. With 19 cords they
        // are 11 to 18, 3 to 10 and then 0 to 2.
        const size_t from = k >= kBlock ? k - kBlock : 0;
        unsigned met = 0;
        // Bit j of met stands for the cord at from + j. The full block has a fixed loop length,
        // and only the short block counts with a varying one.
        if (k - from == kBlock) {
            for (size_t j = 0; j < kBlock; ++j) met |= static_cast<unsigned>(meets(from + j)) << j;
        } else {
            for (size_t j = from; j < k; ++j) met |= static_cast<unsigned>(meets(j)) << (j - from);
        }
        // Runs down from the newest cord in the block, which keeps the order of the plain loop.
        // The test on met skips a block without candidates at once.
        for (size_t j = k; met && j-- > from;)
            if ((met >> (j - from)) & 1u && ask(j)) return 0;
        k = from;
    }
    return 0;
}

// Bounding rectangle of a set of boxes and the cords between them. Boxes at (10, 20) sized 30 by
// 40 and at (100, 50) sized 20 by 20 give x 10, y 20, width 110 and height 50. A count of 0 means
// the whole patcher, so a set that was filtered to nothing must not be passed to get an empty
// span.
long jpatcher_boxspan(jpatcher *p, object *view, long count, atom *boxes, rect *out)
{
    if (!p || !out) return -1;
    *out = rect{0, 0, 0, 0};
    // The whole patcher is the common case (the canvas asks on every zoom and move):
    // its own list needs no checking, and every cord between its boxes counts.
    const bool whole = !(count > 0 && boxes);
    if (whole && (!p->boxes || p->boxes->empty())) return 0;
    symbol *kind = kind_for(view);
    const JboxViewHiding hiding = jbox_viewhiding(view);
    double minx = kFar, miny = kFar, maxx = -kFar, maxy = -kFar;
    bool widened = false;
    auto widen = [&](const rect &r) {
        minx = std::min(minx, r.x);
        miny = std::min(miny, r.y);
        maxx = std::max(maxx, r.x + r.width);
        maxy = std::max(maxy, r.y + r.height);
        widened = true;
    };
    auto take = [&](jbox *b) {
        if (!jbox_hiddenby(b, hiding)) widen(rect_of(b, kind));
    };
    std::unordered_set<object *> members;
    if (whole) {
        for (object *o : *p->boxes) take(reinterpret_cast<jbox *>(o));
    } else {
        for (long k = 0; k < count; ++k) {
            jbox *b = as_box(boxes[k]);
            if (!b) continue;
            // Entered before the hidden test, so a cord between two members counts even if one of
            // them is not shown.
            members.insert(obj(b));
            take(b);
        }
    }
    // Nothing visible leaves the zero rectangle. Without this the starting values of kFar would
    // turn into a huge negative size.
    if (!widened) return 0;
    auto member = [&](object *box) {
        return whole ? box && reinterpret_cast<jbox *>(box)->patcher == p : members.count(box) > 0;
    };
    // Cords count only in patching view, and both ends must belong to the set. In a locked view
    // the hidden cords are left out as well.
    if (!shows_presentation(view) && p->lines) {
        const bool locked = view && patcherview_get_locked(view);
        for (object *l : *p->lines) {
            if (!member(jpatchline_get_box1(l)) || !member(jpatchline_get_box2(l))) continue;
            if (locked && jpatchline_get_hidden(l)) continue;
            rect r{};
            jpatchline_getbounds(l, &r);
            widen(r);
        }
    }
    *out = rect{minx, miny, maxx - minx, maxy - miny};
    return 0;
}

// Finds the box to move to from the current one: direction 1 is up, 2 down, 3 left and 4 right. An
// empty set means all boxes of the patcher. When no box lies that way, *found stays null and the
// return value is still 0.
long jpatcher_findnextbox(jpatcher *p, object *view, object *current, long direction, long count, atom *boxes,
                          object **found)
{
    if (found) *found = nullptr;
    if (!p || !current || !found || direction < 1 || direction > 4) return 0;
    std::vector<atom> set = count > 0 && boxes ? std::vector<atom>(boxes, boxes + count) : all_boxes(p);
    symbol *kind = kind_for(view);
    const rect c = rect_of(reinterpret_cast<jbox *>(current), kind);
    const double L = c.x, T = c.y, R = c.x + c.width, B = c.y + c.height;
    double bestprimary = 0, bestcross = 0;
    for (const atom &a : set) {
        jbox *b = as_box(a);
        if (!b || obj(b) == current) continue;
        const rect r = rect_of(b, kind);
        const double l = r.x, t = r.y, rr = r.x + r.width, bb = r.y + r.height;
        double primary = 0, cross = 0;
        // Zero when the two boxes overlap sideways, else the distance between their left edges.
        // The lambda vertical does the same with heights and top edges.
        auto horizontal = [&] {
            return ((l >= L && l <= R) || (rr >= L && rr <= R) || (l <= L && rr >= R)) ? 0.0
                                                                                       : std::fabs(L - l);
        };
        auto vertical = [&] {
            return ((t >= T && t <= B) || (bb >= T && bb <= B) || (t <= T && bb >= B)) ? 0.0
                                                                                       : std::fabs(T - t);
        };
        switch (direction) {
            case 1:
                // The gap between the boxes, or the distance between their top edges if they
                // overlap in height. With the current top at 100, a box from 60 to 80 gives 20;
                // one from 90 to 110 would give -10 and so gets 100 - 90 = 10.
                primary = T - bb < 0 ? T - t : T - bb;
                cross = horizontal();
                break;
            case 2:
                primary = t - B < 0 ? bb - B : t - B;
                cross = horizontal();
                break;
            case 3:
                primary = L - rr < 0 ? L - l : L - rr;
                cross = vertical();
                break;
            default:
                primary = l - R < 0 ? rr - R : l - R;
                cross = vertical();
                break;
        }
        // Boxes without a positive distance in the wanted direction are no candidates.
        if (primary <= 0) continue;
        bool take = !*found;
        if (!take) {
            // A box in line with the current one beats one that is not, however far away it is.
            // Within the same group the smaller distance wins and a tie goes to the later box; the
            // size of cross itself is not compared.
            if (cross == 0 && bestcross != 0)
                take = true;
            else if ((cross == 0) == (bestcross == 0) && primary <= bestprimary)
                take = true;
        }
        if (take) {
            *found = obj(b);
            bestprimary = primary;
            bestcross = cross;
        }
    }
    return 0;
}

// Finds the inlet or outlet centre closest to a point. With a from box, only those that can join
// its io fromindex are considered and from itself is left out; with null, all of them are. If
// nothing fits, *index is -1 and *isinlet is not written.
long jpatcher_nearestconnectableio(jpatcher *p, object *view, object *from, long fromindex, long wantoutlets,
                                   long wantinlets, double x, double y, long count, atom *boxes,
                                   object **found, long *index, long *isinlet)
{
    if (found) *found = nullptr;
    if (index) *index = -1;
    if (!p || !boxes) return -1;
    auto *fb = reinterpret_cast<jbox *>(from);
    double best = kFar;
    for (long k = 0; k < count; ++k) {
        jbox *b = as_box(boxes[k]);
        if (!b || obj(b) == from) continue;
        for (int pass = 0; pass < 2; ++pass) {
            // Outlets go first and a later candidate must be strictly nearer, so at equal distance
            // an outlet wins over an inlet of the same box, and an earlier box over a later one.
            const bool outlets = pass == 0;
            if (outlets ? !wantoutlets : !wantinlets) continue;
            const long n = outlets ? jbox_numoutlets(b) : jbox_numinlets(b);
            for (long i = 0; i < n; ++i) {
                if (fb && !(outlets ? jbox_outletcanconnecttoinlet(fb, b, i, fromindex)
                                    : jbox_outletcanconnecttoinlet(b, fb, fromindex, i)))
                    continue;
                double cx = 0, cy = 0;
                io_centre(b, view, i, outlets ? 1 : 0, &cx, &cy);
                const double d = (cx - x) * (cx - x) + (cy - y) * (cy - y);
                if (d < best) {
                    best = d;
                    if (found) *found = obj(b);
                    if (index) *index = i;
                    if (isinlet) *isinlet = outlets ? 0 : 1;
                }
            }
        }
    }
    return 0;
}

// Passes no from box, so every inlet counts whether or not something could be connected to it.
long jpatcher_nearestinlet(jpatcher *p, object *view, long count, atom *boxes, object **found, long *index,
                           double x, double y)
{
    return jpatcher_nearestconnectableio(p, view, nullptr, 0, 0, 1, x, y, count, boxes, found, index,
                                         nullptr);
}

long jpatcher_nearestoutlet(jpatcher *p, object *view, long count, atom *boxes, object **found, long *index,
                            double x, double y)
{
    return jpatcher_nearestconnectableio(p, view, nullptr, 0, 1, 0, x, y, count, boxes, found, index,
                                         nullptr);
}

// ---- sorting ----

namespace {

// Reads one corner coordinate for the comparison functions. The list item is cast without a check,
// so the sorted sets must hold boxes and not the objects inside them.
double coord(void *b, symbol *kind, bool x)
{
    auto *box = static_cast<jbox *>(b);
    const rect r = rect_of(box, kind);
    return x ? r.x : r.y;
}

symbol *patching()
{
    static symbol *const s = gensym("patching_rect");
    return s;
}

symbol *presentation()
{
    static symbol *const s = gensym("presentation_rect");
    return s;
}

}  // namespace

// Like the others of its kind, this answers yes or no, not with a sign as strcmp does: nonzero
// means that a belongs before b. Boxes at the same x give 1 here and 0 in the reversed function.
long jbox_cmpfn_patching_rect_leftright(void *a, void *b)
{
    return coord(a, patching(), true) <= coord(b, patching(), true);
}

long jbox_cmpfn_patching_rect_rightleft(void *a, void *b)
{
    return coord(a, patching(), true) > coord(b, patching(), true);
}

long jbox_cmpfn_presentation_rect_leftright(void *a, void *b)
{
    return coord(a, presentation(), true) <= coord(b, presentation(), true);
}

long jbox_cmpfn_presentation_rect_rightleft(void *a, void *b)
{
    return coord(a, presentation(), true) > coord(b, presentation(), true);
}

long jbox_cmpfn_patching_rect_topbottom(void *a, void *b)
{
    return coord(a, patching(), false) <= coord(b, patching(), false);
}

long jbox_cmpfn_patching_rect_bottomtop(void *a, void *b)
{
    return coord(a, patching(), false) > coord(b, patching(), false);
}

long jbox_cmpfn_presentation_rect_topbottom(void *a, void *b)
{
    return coord(a, presentation(), false) <= coord(b, presentation(), false);
}

long jbox_cmpfn_presentation_rect_bottomtop(void *a, void *b)
{
    return coord(a, presentation(), false) > coord(b, presentation(), false);
}

// Sorts by way of a temporary linklist, whose sort takes the comparison function. The objects are
// copied in, sorted and written back over the front of the array.
long jpatcher_sortboxes(jpatcher *, long count, atom *boxes, jpatcher_cmp_fn cmp)
{
    if (count < 2 || !boxes || !cmp) return 0;
    linklist *list = linklist_new();
    if (!list) return -1;
    for (long k = 0; k < count; ++k)
        if (boxes[k].type == atomtype_obj && boxes[k].value.v_obj)
            linklist_append(list, boxes[k].value.v_obj);
    linklist_sort(list, cmp);
    long n = 0;
    // Getting an index past the end returns null, which ends the loop. n is raised while the atom
    // is written, so it already names the next item.
    for (void *b = linklist_getindex(list, 0); b; b = linklist_getindex(list, n)) atom_setobj(&boxes[n++], b);
    // Lets go of the list but not of the boxes in it, which the atoms still refer to.
    linklist_chuck(list);
    return 0;
}

// Symbols are unique, so comparing pointers is enough. Any kind other than patching_rect sorts by
// the presentation rectangle.
long jpatcher_sortboxes_byxpos_sym(jpatcher *p, symbol *kind, long forward, long count, atom *boxes)
{
    const bool pat = kind == patching();
    jpatcher_cmp_fn f =
        forward ? (pat ? jbox_cmpfn_patching_rect_leftright : jbox_cmpfn_presentation_rect_leftright)
                : (pat ? jbox_cmpfn_patching_rect_rightleft : jbox_cmpfn_presentation_rect_rightleft);
    return jpatcher_sortboxes(p, count, boxes, f);
}

long jpatcher_sortboxes_byypos_sym(jpatcher *p, symbol *kind, long forward, long count, atom *boxes)
{
    const bool pat = kind == patching();
    jpatcher_cmp_fn f =
        forward ? (pat ? jbox_cmpfn_patching_rect_topbottom : jbox_cmpfn_presentation_rect_topbottom)
                : (pat ? jbox_cmpfn_patching_rect_bottomtop : jbox_cmpfn_presentation_rect_bottomtop);
    return jpatcher_sortboxes(p, count, boxes, f);
}

// Puts the set in the drawing order by walking the patcher's own list and writing down the members
// met on the way. With A, B, C in the list, the set C, A becomes A, C with frontfirst and C, A
// without.
long jpatcher_sortboxes_byzorder(jpatcher *p, long frontfirst, long count, atom *boxes)
{
    if (!p || !boxes || count < 2 || !p->boxes) return 0;
    const std::unordered_set<jbox *> marked = box_set_of(p, count, boxes);
    long n = 0;
    auto put = [&](object *b) {
        if (marked.count(reinterpret_cast<jbox *>(b)) && n < count) atom_setobj(&boxes[n++], b);
    };
    if (frontfirst)
        for (object *b : *p->boxes) put(b);
    else
        for (auto it = p->boxes->rbegin(); it != p->boxes->rend(); ++it) put(*it);
    return 0;
}

namespace {

// The smaller x of the cord's two ends; midpoints play no part. The coordinates start at 0, which
// is what remains if a point is not filled in.
double leftmost_end(void *l)
{
    double sx = 0, sy = 0, ex = 0, ey = 0;
    jpatchline_getstartpoint(static_cast<object *>(l), &sx, &sy);
    jpatchline_getendpoint(static_cast<object *>(l), &ex, &ey);
    return std::min(sx, ex);
}

long lines_cmp(void *a, void *b)
{
    return leftmost_end(b) > leftmost_end(a);
}

}  // namespace

// Orders cords from left to right. jpatcher_sortboxes serves for this because it treats its items
// as plain pointers and leaves their meaning to the comparison function.
long jpatcher_sortlines(jpatcher *p, long count, atom *lines)
{
    if (count >= 2 && lines) jpatcher_sortboxes(p, count, lines, lines_cmp);
    return 0;
}

// Nonzero when a belongs before b or equals it, and 0 if either is null. The comparison goes byte
// by byte and minds upper and lower case.
long jpatcher_string_cmpfn(const char *a, const char *b)
{
    if (!a || !b) return 0;
    const size_t la = std::strlen(a), lb = std::strlen(b);
    for (size_t k = 0; k < std::min(la, lb); ++k) {
        // Bytes are compared as signed, so those from 0x80 up, as in UTF-8 sequences, are negative
        // and sort before plain ASCII on every platform.
        const auto ca = static_cast<signed char>(a[k]), cb = static_cast<signed char>(b[k]);
        if (ca != cb) return ca < cb;
    }
    // With a common beginning the shorter string comes first: "ab" against "abc" gives 1, the
    // other way round gives 0.
    return la <= lb;
}

// Copies atoms into *dst. When *dst is null a block is allocated, which then belongs to the
// caller; otherwise it must have room for count atoms and must not overlap src. A count of 0 or
// less leaves *dst as it is.
long atom_copyargv(long count, atom *src, atom **dst)
{
    if (!src || !dst) return -1;
    if (count <= 0) return 0;
    if (!*dst) {
        *dst = static_cast<atom *>(sysmem_newptr(static_cast<long>(sizeof(atom)) * count));
        if (!*dst) return -1;
    }
    std::memcpy(*dst, src, sizeof(atom) * static_cast<size_t>(count));
    return 0;
}

// Brings an atom array to the given length and records it in *current. Atoms gained by growing are
// not set here, so the caller must fill them before reading.
long jpatcher_atomrealloc(long count, long *current, atom **array)
{
    if (!current || !array) return -1;
    // The block stays allocated and *array keeps pointing to it, so a later call can resize it and
    // the owner still has to free it.
    if (count <= 0) {
        *current = 0;
        return 0;
    }
    if (*array && *current == count) return 0;
    void *grown = *array ? sysmem_resizeptr(*array, static_cast<long>(sizeof(atom)) * count)
                         : sysmem_newptr(static_cast<long>(sizeof(atom)) * count);
    // *array is overwritten only after success, so a failure does not lose the old pointer; the
    // length is set to 0 all the same.
    if (!grown) {
        *current = 0;
        return -1;
    }
    *array = static_cast<atom *>(grown);
    *current = count;
    return 0;
}
