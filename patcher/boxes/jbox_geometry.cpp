// Box geometry: setting a rectangle through the size limits (the one place a box's
// rectangles change), presentation membership, point and rectangle tests against a
// box, the hit test that tells the editor what lies under a point, and the drawing
// order of the boxes in their patcher with the background band kept at the back.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "patcher/boxes/jbox_internal.h"
#include "patcher/document/jinlet_internal.h"
#include "patcher/document/jpatcher_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dispatch.h"
#include "ruv/jgraphics.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

symbol *S(const char *t)
{
    return gensym(t);
}

// Returns the live rectangle inside the box, not a copy. A name other than the two known ones
// gives null, and callers must test for that.
const rect *rect_of(const jbox *b, symbol *which)
{
    const JpSyms &s = jp_syms();
    if (which == s.patching_rect) return &b->patching_rect;
    if (which == s.presentation_rect) return &jbox_presentation_rect(b);
    return nullptr;
}

// The rectangle to change; null when the presentation one has no block and none can
// be made.
rect *rect_to_change(jbox *b, symbol *which)
{
    if (which == jp_syms().patching_rect) return &b->patching_rect;
    // Every name but patching_rect lands here, so the name has to be checked first; jbox_setrect
    // does that through rect_of.
    jbox_extra *x = jbox_extra_made(b);
    return x ? &x->presentation_rect : nullptr;
}

// Two numbers of an attribute attribute of "patching_size" ("min" or "max").
bool size_limit(jbox *b, symbol *name, double *w, double *h)
{
    long ac = 0;
    atom *av = nullptr;
    static symbol *const patching_size = gensym("patching_size");
    if (object_attr_attr_getvalueof(b, patching_size, name, &ac, &av) != RUV_ERR_NONE) return false;
    // Fewer than two values count as no limit at all. w and h then stay as they were, so callers
    // must test the result.
    const bool ok = ac >= 2 && av;
    if (ok) {
        *w = atom_getfloat(av);
        *h = atom_getfloat(av + 1);
    }
    if (av) sysmem_freeptr(av);
    return ok;
}

char view_char(object *view, symbol *name)
{
    return view && object_attr_get(view, name) ? object_attr_getchar(view, name) : 0;
}

bool selected_in(object *view, jbox *b)
{
    if (!view || !object_attr_get(view, S("selectedboxes"))) return false;
    long ac = 0;
    atom *av = nullptr;
    if (object_attr_getvalueof(view, S("selectedboxes"), &ac, &av) != RUV_ERR_NONE) return false;
    bool found = false;
    for (long i = 0; i < ac && !found; ++i)
        found = av[i].type == atomtype_obj && av[i].value.v_obj == static_cast<void *>(b);
    if (av) sysmem_freeptr(av);
    return found;
}

// The left and top edges belong to the rectangle, the right and bottom ones don't: with x 10 and
// width 20, 10 is inside and 30 is outside. Two boxes sharing an edge don't both claim it.
bool inside(double x, double y, const rect &r)
{
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

// Inside a rectangle of width w and height h with rounded corners of radius c.
bool inside_rounded(double x, double y, double w, double h, double c)
{
    if (x < 0 || y < 0 || x >= w || y >= h) return false;
    c = std::min(c, std::min(w, h) / 2);
    if (c <= 0) return true;
    // Clamping finds the nearest corner centre; along a straight edge it returns the coordinate
    // itself, so that axis adds no distance. With w 40, h 20 and c 5, the point 1,1 is measured
    // from 5,5: 16 + 16 = 32 is more than 25, so it is outside, while 2,2 gives 18 and is inside.
    const double cx = x < c ? c : (x > w - c ? w - c : x);
    const double cy = y < c ? c : (y > h - c ? h - c : y);
    const double dx = x - cx, dy = y - cy;
    return dx * dx + dy * dy <= c * c;
}

// ---- the drawing order over the patcher's box list ----
// The list is kept oldest first and walked from its newest box (firstobject, then
// nextobject) it runs back to front, so a position in the drawing order (0 at the
// back) counts from the list's end.

ObjectList *list_of(jbox *b)
{
    return b && b->patcher && jpatcher_valid(b->patcher) ? b->patcher->boxes : nullptr;
}

// With five boxes, position 0 is index 4 and position 4 is index 0. The position must already lie
// between 0 and size - 1, as nothing is checked here.
size_t index_at(const ObjectList *list, long position)
{
    return list->size() - 1 - static_cast<size_t>(position);
}

long position_of(ObjectList *list, object *o)
{
    auto it = std::find(list->rbegin(), list->rend(), o);
    return it == list->rend() ? -1 : static_cast<long>(it - list->rbegin());
}

// While the background boxes lie together at the back, this count is also the position of the
// lowest foreground box, which is how the moves below use it.
long band_count(ObjectList *list)
{
    long n = 0;
    for (object *o : *list)
        if (reinterpret_cast<jbox *>(o)->background) ++n;
    return n;
}

// Moves the box at position `from` to position `to` (both in the order as it stands),
// rotating only the stretch between them.
void move_to(ObjectList *list, long from, long to)
{
    if (from == to) return;
    auto base = list->rbegin();
    // Reverse iterators let the rotation work in drawing positions. Moving 1 to 3 turns A B C D E
    // into A C D B E; the other branch, moving 3 to 1, gives A D B C E.
    if (from < to)
        std::rotate(base + from, base + from + 1, base + to + 1);
    else
        std::rotate(base + to, base + from, base + from + 1);
}

void zorder(jbox *b)
{
    jpatcher_boxnotify(b->patcher, reinterpret_cast<object *>(b), S("zorder"));
}

using OrderFn = long (*)(jbox *);

// Sends the original message to the box again from the queue, so the tests on the patcher, the
// list and the busy flag are all made afresh at that time.
void deferred_order(jbox *b, symbol *s, long, atom *)
{
    object_method(b, s);
}

// While the box list is being walked, a move waits for the low-priority queue.
bool postpone(jbox *b, symbol *selector)
{
    if (!b->patcher->listsbusy) return false;
    defer_low(b, reinterpret_cast<method>(deferred_order), selector, 0, nullptr);
    return true;
}

// Returns 0 both when the box has moved and when the move is only queued, so a caller can't rely
// on the new order yet. A box that isn't in a valid patcher's list gives -1.
long order_front(jbox *b)
{
    ObjectList *list = list_of(b);
    if (!list) return -1;
    const long at = position_of(list, reinterpret_cast<object *>(b));
    if (at < 0) return -1;
    if (postpone(b, S("bringtofront"))) return 0;
    // A background box stops at the top of its band, any other goes to the very front. With six
    // boxes of which two are background, the targets are 1 and 5; the box itself is counted in the
    // band.
    const long last = b->background ? band_count(list) - 1 : static_cast<long>(list->size()) - 1;
    move_to(list, at, last);
    zorder(b);
    return 0;
}

long order_back(jbox *b)
{
    ObjectList *list = list_of(b);
    if (!list) return -1;
    const long at = position_of(list, reinterpret_cast<object *>(b));
    if (at < 0) return -1;
    if (postpone(b, S("sendtoback"))) return 0;
    // With two background boxes a foreground box goes to position 2. It isn't part of that count,
    // so no correction is needed.
    move_to(list, at, b->background ? 0 : band_count(list));
    zorder(b);
    return 0;
}

bool can_forward(jbox *b, ObjectList *list, long at)
{
    const long top = b->background ? band_count(list) - 1 : static_cast<long>(list->size()) - 1;
    return at >= 0 && at < top;
}

bool can_backward(jbox *b, ObjectList *list, long at)
{
    // A foreground box may not step into the band: with two background boxes it can go back from
    // position 3 but not from 2.
    return at > 0 && (b->background || at > band_count(list));
}

long order_forward(jbox *b)
{
    ObjectList *list = list_of(b);
    if (!list) return -1;
    const long at = position_of(list, reinterpret_cast<object *>(b));
    if (at < 0) return -1;
    if (postpone(b, S("bringforward"))) return 0;
    if (can_forward(b, list, at)) move_to(list, at, at + 1);
    zorder(b);
    return 0;
}

long order_backward(jbox *b)
{
    ObjectList *list = list_of(b);
    if (!list) return -1;
    const long at = position_of(list, reinterpret_cast<object *>(b));
    // Position 0 is refused along with -1, before anything is queued or notified. A foreground box
    // lying right above a background box passes here, stays put by can_backward, and is still
    // notified.
    if (at <= 0) return -1;
    if (postpone(b, S("sendbackward"))) return 0;
    if (can_backward(b, list, at)) move_to(list, at, at - 1);
    zorder(b);
    return 0;
}

long can_move_forward(jbox *b)
{
    ObjectList *list = list_of(b);
    return list && can_forward(b, list, position_of(list, reinterpret_cast<object *>(b))) ? 1 : 0;
}

long can_move_backward(jbox *b)
{
    ObjectList *list = list_of(b);
    return list && can_backward(b, list, position_of(list, reinterpret_cast<object *>(b))) ? 1 : 0;
}

// Places the box just after (`after`) or just before the other box.
long order_relative(jbox *b, object *other, bool after)
{
    ObjectList *list = list_of(b);
    if (!list) return -1;
    // With no other box to refer to, after nothing means the back and before nothing means the
    // front.
    if (!other) return after ? order_back(b) : order_front(b);
    if (!jbox_valid(other) || reinterpret_cast<jbox *>(other)->patcher != b->patcher) return -1;
    const long at = position_of(list, reinterpret_cast<object *>(b));
    const long there = position_of(list, other);
    if (at < 0 || there < 0) return -1;
    if (other == reinterpret_cast<object *>(b)) return 0;
    // The other box's position once this box is out of the list.
    const long other_after_removal = there > at ? there - 1 : there;
    // move_to wants the final position. In A B C D E, placing B after D has at 1 and there 3: D
    // drops to 2 once B is out, and B goes to 3, giving A C D B E. Before D it goes to 2.
    move_to(list, at, after ? other_after_removal + 1 : other_after_removal);
    zorder(b);
    return 0;
}

long order_after(jbox *b, object *other)
{
    return order_relative(b, other, true);
}

long order_before(jbox *b, object *other)
{
    return order_relative(b, other, false);
}

long order_step(jbox *b, int step)
{
    ObjectList *list = list_of(b);
    if (!list) return -1;
    const long at = position_of(list, reinterpret_cast<object *>(b));
    const long there = at + step;
    // The box's own position needs its own test: a box missing from the list has -1, and a step of
    // 1 from there gives 0, which looks like a valid neighbour.
    if (at < 0 || there < 0 || there >= static_cast<long>(list->size())) return -1;
    return order_relative(b, (*list)[index_at(list, there)], step > 0);
}

long order_increment(jbox *b)
{
    return order_step(b, 1);
}

long order_decrement(jbox *b)
{
    return order_step(b, -1);
}

void add_order_messages(ruvclass *c)
{
    // The first four names must match the selectors given to postpone, because a queued move comes
    // back to the box as a message of that name.
    class_addmethod(c, reinterpret_cast<method>(order_front), "bringtofront", 0);
    class_addmethod(c, reinterpret_cast<method>(order_back), "sendtoback", 0);
    class_addmethod(c, reinterpret_cast<method>(order_forward), "bringforward", 0);
    class_addmethod(c, reinterpret_cast<method>(order_backward), "sendbackward", 0);
    class_addmethod(c, reinterpret_cast<method>(order_after), "orderafter", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(order_before), "orderbefore", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(order_increment), "orderincrement", 0);
    class_addmethod(c, reinterpret_cast<method>(order_decrement), "orderdecrement", 0);
    class_addmethod(c, reinterpret_cast<method>(can_move_forward), "canmoveforward", 0);
    class_addmethod(c, reinterpret_cast<method>(can_move_backward), "canmovebackward", 0);
}

}  // namespace

// ---- rectangles ----

void jbox_checksize(jbox *b, symbol *which, rect *r)
{
    if (!b || !r) return;
    jbox_sizenow(b);
    const rect *current = rect_of(b, which);
    if (!current) return;
    const bool settled = (b->state & JBOX_STATE_READY) && !(b->state & JBOX_STATE_VALIDATING);
    // A move that keeps the size ends here and skips the limits and the text fit. This doesn't
    // apply during validation, where an unchanged size still has to be checked.
    if (settled && current->width > 0 && current->height > 0 && r->width == current->width &&
        r->height == current->height)
        return;
    // An empty size is how jbox_setpresentation clears the rectangle of a box that left the
    // presentation; a minimum size would otherwise fill it in again.
    if (which == jp_syms().presentation_rect && !b->presentation && r->width == 0 && r->height == 0) return;
    // Every box read from a document is checked: the names are made once.
    static symbol *const oksize = gensym("oksize"), *const least = gensym("min"), *const most = gensym("max");
    object *o = jbox_getobject(b);
    if (zgetfn(o, oksize)) {
        // The box's own method gets r itself and may change it. An answer of 0 ends the check with
        // r as the method left it, without the limits or the text fit.
        const long answer = reinterpret_cast<long>(object_method(o, oksize, b, r, which));
        if (!answer) return;
    }
    // A box asked for no width (placed by its position alone) takes its text's.
    const bool nowidth = r->width <= 0;
    // Until the box is validated its text may not be known: the width stays unset for
    // the check that follows, which then knows the text.
    if (nowidth && !(b->state & (JBOX_STATE_READY | JBOX_STATE_VALIDATING))) return;
    double w = 0, h = 0;
    if (size_limit(b, least, &w, &h)) {
        r->width = std::max(r->width, w);
        r->height = std::max(r->height, h);
    }
    // The maximum comes after the minimum, so it wins where they conflict: a width of 5 with
    // minimum 20 and maximum 10 ends as 10.
    if (size_limit(b, most, &w, &h)) {
        r->width = std::min(r->width, w);
        r->height = std::min(r->height, h);
    }
    // The nowidth flag was taken before the limits, since a minimum width would hide that no width
    // had been asked for.
    jbox_fit_rect_to_text(b, r, nowidth);
}

void jbox_setrect(jbox *b, symbol *which, double x, double y, double width, double height)
{
    if (!b) return;
    // A box kept unsized takes its own size first, so that a change made now starts
    // from the rectangles it would have had.
    jbox_sizenow(b);
    const rect *current = rect_of(b, which);
    if (!current) return;
    rect r{x, y, width, height};
    jbox_checksize(b, which, &r);
    // Compared after jbox_checksize, so a request that the limits bring back to the stored
    // rectangle counts as no change and sends no notification.
    if (r.x == current->x && r.y == current->y && r.width == current->width && r.height == current->height)
        return;
    rect *changed = rect_to_change(b, which);
    if (!changed) return;
    const double oldx = changed->x;
    *changed = r;
    const bool patching = which == jp_syms().patching_rect;
    if (patching) jbox_io(b);
    if ((b->state & JBOX_STATE_READY) && b->patcher)
        jpatcher_boxnotify(b->patcher, reinterpret_cast<object *>(b), which);
    // An inlet or outlet box moved sideways may give its port another place.
    if (patching && r.x != oldx && jinlet_isportbox(b)) jinlet_moved(b);
}

ruv_err jbox_setrect_fromatoms(jbox *b, symbol *which, long argc, atom *argv)
{
    if (!b || argc < 1 || !argv) return RUV_ERR_GENERIC;
    jbox_sizenow(b);
    const rect *current = rect_of(b, which);
    if (!current) return RUV_ERR_GENERIC;
    rect r = *current;
    // The loop writes through this pointer, so rect has to keep x, y, width and height as adjacent
    // doubles in that order. Values not given keep the current ones: 50 60 on a box at 10 20 100
    // 22 asks for 50 60 100 22.
    double *v = &r.x;
    for (long i = 0; i < argc && i < 4; ++i) {
        if (argv[i].type != atomtype_long && argv[i].type != atomtype_float) return RUV_ERR_GENERIC;
        v[i] = atom_getfloat(argv + i);
    }
    jbox_setrect(b, which, r.x, r.y, r.width, r.height);
    return RUV_ERR_NONE;
}

void jbox_getrect(jbox *b, symbol *which, rect *r)
{
    if (!b || !r) return;
    jbox_sizenow(b);
    if (const rect *current = rect_of(b, which)) *r = *current;
}

void jbox_validaterects(jbox *b)
{
    if (!b) return;
    b->state &= ~JBOX_STATE_TEXTDEFERRED;
    // While this flag is set, jbox_checksize checks a size even if it hasn't changed, and goes on
    // with a box that has no width instead of leaving it for later.
    b->state |= JBOX_STATE_VALIDATING;
    rect r = b->patching_rect;
    jbox_setrect(b, jp_syms().patching_rect, r.x, r.y, r.width, r.height);
    if (b->presentation) {
        r = jbox_presentation_rect(b);
        jbox_setrect(b, jp_syms().presentation_rect, r.x, r.y, r.width, r.height);
    }
    b->state &= ~JBOX_STATE_VALIDATING;
}

void jbox_setpresentation(jbox *b, char on)
{
    if (!b) return;
    on = on ? 1 : 0;
    if (b->presentation == on) return;
    jbox_sizenow(b);
    // The flag changes before the rectangle does: when a box leaves the presentation,
    // jbox_checksize lets the empty rectangle through only if the flag is already 0.
    b->presentation = on;
    if (on) {
        const rect r = b->patching_rect;
        jbox_setrect(b, jp_syms().presentation_rect, r.x, r.y, r.width, r.height);
    } else {
        jbox_setrect(b, jp_syms().presentation_rect, 0, 0, 0, 0);
    }
    if ((b->state & JBOX_STATE_READY) && b->patcher)
        jpatcher_boxnotify(b->patcher, reinterpret_cast<object *>(b), jp_syms().presentation);
}

long jbox_intersectsrect(jbox *b, symbol *which, rect *r)
{
    jbox_sizenow(b);
    const rect *mine = b && r ? rect_of(b, which) : nullptr;
    return mine && jgraphics_rectintersectsrect(mine, r) ? 1 : 0;
}

long jbox_intersectspt(jbox *b, symbol *which, pt *p)
{
    jbox_sizenow(b);
    const rect *mine = b && p ? rect_of(b, which) : nullptr;
    return mine && inside(p->x, p->y, *mine) ? 1 : 0;
}

JboxViewHiding jbox_viewhiding(object *view)
{
    if (!view) return {};
    return {view_char(view, jp_syms().locked) != 0, view_char(view, jp_syms().presentation) != 0};
}

bool jbox_hiddenby(const jbox *b, const JboxViewHiding &h)
{
    return (h.locked && b->hidden) || (h.presentation && !b->presentation);
}

long jbox_hiddenforview(jbox *b, object *view)
{
    if (!b || !view) return 0;
    return jbox_hiddenby(b, jbox_viewhiding(view)) ? 1 : 0;
}

// The first atom decides: a view object picks the rectangle that view shows, a symbol is passed on
// unchecked, and anything else means patching_rect. The view pointer is written only for an
// object, so the caller must set it beforehand.
symbol *jbox_whichviewrect(void *, long argc, atom *argv, object **view)
{
    const JpSyms &s = jp_syms();
    if (argc < 1 || !argv) return s.patching_rect;
    if (argv->type == atomtype_obj && argv->value.v_obj) {
        auto *v = static_cast<object *>(argv->value.v_obj);
        if (view) *view = v;
        return view_char(v, s.presentation) ? s.presentation_rect : s.patching_rect;
    }
    if (argv->type == atomtype_sym && argv->value.v_sym) return argv->value.v_sym;
    return s.patching_rect;
}

// ---- the hit test ----

void jbox_hittest(jbox *b, object *view, long modifiers, long *result, long *index, double x, double y)
{
    if (result) *result = JBOX_HIT_NOTHING;
    if (index) *index = -1;
    if (!b || !result) return;
    const JpSyms &s = jp_syms();
    const bool presentation = view_char(view, s.presentation);
    const bool locked = view_char(view, S("unlockedinteraction")) || view_char(view, s.locked);
    const bool autolock = view_char(view, S("autolockunselected"));
    double zoom = 1;
    if (view && object_attr_get(view, s.zoomfactor)) zoom = object_attr_getfloat(view, s.zoomfactor);
    // The application's cord priority is off; the option key turns it on.
    const bool cord_priority = (modifiers & 8) != 0;

    object *o = jbox_getobject(b);
    // With autolock on, an exempt box answers as frame rather than content. Its own
    // noautolockunselected method decides if it has one; otherwise a box without a mouse-down
    // method of either kind is exempt.
    bool exempt = b->ignoreclick;
    if (!exempt && autolock) {
        if (zgetfn(o, S("noautolockunselected")))
            exempt = object_method(o, S("noautolockunselected")) != nullptr;
        else
            exempt = !zgetfn(o, S("mousedown")) && !zgetfn(o, S("mt_mousedown"));
    }

    // The margin added around a port shrinks as the view is enlarged: up to zoom 1.25 it is 4 by
    // 3, at zoom 2 it is 3 by 2.
    double slop_x = 4, slop_y = 3;
    if (zoom > 1.25) {
        slop_x -= zoom - 1;
        slop_y -= zoom - 1;
    }

    jbox_sizenow(b);
    const rect &box = presentation ? jbox_presentation_rect(b) : b->patching_rect;
    x -= box.x;
    y -= box.y;
    const double W = box.width, H = box.height;

    jboxdrawparams dp{};
    jbox_getdrawparams(b, view, &dp);
    double inlet_zone = dp.d_inletheight + dp.d_inletvoffset;
    double outlet_zone = dp.d_outletheight + dp.d_outletvoffset;
    const bool selected = selected_in(view, b);
    if (autolock && view && !exempt && !selected) inlet_zone = outlet_zone = 0;

    if (!locked && !presentation) {
        const bool inlets = y <= inlet_zone;
        const bool outlets = !inlets && y >= H - outlet_zone;
        if (inlets || outlets) {
            const long n = inlets ? jbox_numinlets(b) : jbox_numoutlets(b);
            for (long i = 0; i < n; ++i) {
                rect r{};
                if (jbox_ioplacement(b, view, i, &r, nullptr, outlets ? 1 : 0) != RUV_ERR_NONE) continue;
                r.x -= slop_x / 2;
                r.width += slop_x;
                r.y -= slop_y / 2;
                r.height += slop_y;
                if (cord_priority) {
                    // The margin may not stick out above the box: y -1.5 and height 6 become 0 and
                    // 4.5. At the bottom the limit is one unit below the edge.
                    if (inlets && r.y < 0) {
                        r.height += r.y;
                        r.y = 0;
                    }
                    if (outlets && r.y + r.height > H + 1) r.height = H + 1 - r.y;
                }
                if (inside(x, y, r)) {
                    *result = inlets ? JBOX_HIT_INLET : JBOX_HIT_OUTLET;
                    if (index) *index = i;
                    return;
                }
            }
        }
    }

    // Points in a port zone that hit no port also come through here. Outside the box, a margin
    // counts as frame in an unlocked view if the box is selected or autolock is on: 6 wide with
    // autolock, 3 without.
    if (x < 0 || y < 0 || x >= W || y >= H) {
        if (!locked && (selected || autolock)) {
            const double m = autolock ? 6 : 3;
            if (x >= -m && y >= -m && x < W + m && y < H + m) *result = JBOX_HIT_FRAME;
        }
        return;
    }
    // In a locked view the box's own method has the last word, and it is asked before the rounded
    // corners are looked at.
    if (locked && zgetfn(o, S("hittest"))) {
        pt p{x, y};
        *result = object_method(o, S("hittest"), view, &p) ? JBOX_HIT_CONTENT : JBOX_HIT_NOTHING;
        return;
    }
    if (!inside_rounded(x, y, W, H, dp.d_cornersize)) return;
    if (locked)
        *result = JBOX_HIT_CONTENT;
    else
        *result = autolock && !exempt ? JBOX_HIT_CONTENT : JBOX_HIT_FRAME;
}

// ---- the drawing order as calls ----

long jbox_bringtofront(jbox *b)
{
    return order_front(b);
}

long jbox_sendtoback(jbox *b)
{
    return order_back(b);
}

long jbox_orderafter(jbox *b, object *other)
{
    return order_after(b, other);
}

long jbox_orderbefore(jbox *b, object *other)
{
    return order_before(b, other);
}

void jbox_add_geometry_methods(ruvclass *c)
{
    add_order_messages(c);
}
