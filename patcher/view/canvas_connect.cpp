// Connecting patch cords by mouse: pending cords that follow the mouse from an
// outlet or an inlet, the search for the inlet or outlet that could take them (in
// reach, ahead of the mouse's motion, on the right side of the fixed box), finishing
// them through the patcher's controller or letting them go, and picking up the ends
// of selected cords by their handles to move or duplicate them.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "graphics/jgraphics/jmouse_internal.h"
#include "patcher/boxes/jpatchline_internal.h"
#include "patcher/document/jpatcher_internal.h"
#include "patcher/view/components/box_component.h"
#include "patcher/view/components/patchline_handle_component.h"
#include "patcher/view/patcher_component.h"
#include "patcher/view/patcherview_internal.h"
#include "patcher/view/patchline_component.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jmouse.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/jpatchercontroller_edits.h"
#include "ruv/jpatchline.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/patcher.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

jpatchercontroller *CTL(object *c)
{
    return reinterpret_cast<jpatchercontroller *>(c);
}

jbox *B(object *b)
{
    return reinterpret_cast<jbox *>(b);
}

rect patching_rect(object *box)
{
    rect r{0, 0, 0, 0};
    jbox_get_patching_rect(box, &r);
    return r;
}

bool rects_meet(const rect &a, double x, double y, double w, double h)
{
    // The comparisons are strict, so rectangles that merely share an edge do not meet: a box
    // ending at x = 100 misses an area that starts at 100.
    return a.x < x + w && x < a.x + a.width && a.y < y + h && y < a.y + a.height;
}

// The centre of an inlet or outlet in canvas coordinates.
juce::Point<double> port_centre(object *box, object *view, long index, bool outlet)
{
    rect io{0, 0, 0, 0};
    double extra = 0;
    jbox_ioplacement(B(box), view, index, &io, &extra, outlet ? 1 : 0);
    const rect r = patching_rect(box);
    // The placement is relative to the box, so the box's patching position is added to reach
    // canvas coordinates.
    return {r.x + io.x + io.width / 2, r.y + io.y + io.height / 2};
}

// Which side of the line from `a` through `b` the point lies on.
double side(juce::Point<double> a, juce::Point<double> b, juce::Point<double> p)
{
    // This is a cross product, of which callers use the sign. With a = (0, 0) and b = (1, 0), the
    // point (0, 1) gives 1 and (0, -1) gives -1; a point on the line gives 0. Two points lie on
    // the same side when the product of their results is positive.
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

// The points of a cord as x, y pairs ("midpoints" or "allpoints").
std::vector<atom> points_of(object *line, const char *which)
{
    std::vector<atom> out;
    long ac = 0;
    atom *av = nullptr;
    if (object_attr_getvalueof(line, gensym(which), &ac, &av) == RUV_ERR_NONE && av) {
        out.assign(av, av + ac);
        // The attribute call hands over the atom array, so it is copied into the vector and freed
        // here. Callers get an empty vector on failure.
        sysmem_freeptr(av);
    }
    return out;
}

jrgba colour_of(object *line)
{
    jrgba c{0, 0, 0, 1};
    jpatchline_get_color(line, &c);
    return c;
}

object *make_cord(object *patcher, object *source, long outlet, object *destination, long inlet)
{
    // The open end is stored as a null box with number -1. Code below relies on this: a pending
    // cord with a box1 is held at an outlet, and one without is held at an inlet.
    atom a[5];
    atom_setobj(a, patcher);
    atom_setobj(a + 1, source);
    atom_setlong(a + 2, source ? outlet : -1);
    atom_setobj(a + 3, destination);
    atom_setlong(a + 4, destination ? inlet : -1);
    return static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatchline"), 5, a));
}

long kernel_mods(const juce::MouseEvent &e)
{
    return ruv_modifiers_from_juce_modifier_keys(canvas_modifiers(e), 0);
}

}  // namespace

// ---- starting and following ----

object *PatcherComponent::startConnecting(BoxComponent *box, long index, bool fromOutlet)
{
    if (!box) return nullptr;
    object *b = box->getBox();
    object *line =
        fromOutlet ? make_cord(patcher_, b, index, nullptr, -1) : make_cord(patcher_, nullptr, -1, b, index);
    if (!line) return nullptr;
    connect_.fromOutlet = fromOutlet;
    // The cord has to be in the pending list before updatePendingLinesEndpoint runs, since that
    // walks the list to place the free ends and to find a target.
    connect_.pending.push_back({line, 0});
    notifyListeners([this](PatcherComponentListener &l) { l.mouseConnectBegin(this); });
    jpatchline_set_straightthresh(line, connect_.segmented ? 5 : 0);
    // Adds the one point that stands for the free end. Later mouse moves overwrite this point
    // instead of adding more.
    insertPendingLineEndpoint(line, gesture_.last);
    updatePendingLinesEndpoint(gesture_.last);
    return line;
}

void PatcherComponent::insertPendingLineEndpoint(object *line, juce::Point<int> world)
{
    if (!line) return;
    double x = 0, y = 0;
    worldToCanvas(world.x, world.y, x, y);
    // Points run from source to destination, so the free end is the last point (-1, appended) for
    // a cord held at its outlet and the first (0) for one held at its inlet.
    jpatchline_insertsegment(line, jpatchline_get_box1(line) ? -1 : 0, x, y);
}

void PatcherComponent::updatePendingLinesEndpoint(juce::Point<int> world)
{
    double x = 0, y = 0;
    worldToCanvas(world.x, world.y, x, y);
    for (const PendingLine &p : connect_.pending) {
        double offset = 0;
        auto *near = dynamic_cast<BoxComponent *>(getNearComponent());
        // Port spacing is measured on the box near the mouse if there is one, otherwise on the box
        // the cords were picked up from.
        object *reference = near ? near->getBox() : connect_.reconnectBox;
        if (reference && connect_.reconnect) {
            jbox *r = B(reference);
            double spacing = CanvasConnecting::kDefaultSpacing;
            if (connect_.fromOutlet && jbox_numinlets(r) > 1)
                spacing =
                    port_centre(reference, view_, 1, false).x - port_centre(reference, view_, 0, false).x;
            else if (jbox_numoutlets(r) > 1)
                spacing = port_centre(reference, view_, 1, true).x - port_centre(reference, view_, 0, true).x;
            connect_.spacing = spacing;
            // Cords picked up together fan out around the grabbed one. With handleIndex 1 and a
            // spacing of 40, the cord that was on port 3 is drawn (3 - 1) * 40 = 80 to the right
            // of the mouse, and the one on port 0 is drawn 40 to the left.
            offset = static_cast<double>(p.oldIndex - connect_.handleIndex) * spacing;
        }
        const bool fromOutlet = jpatchline_get_box1(p.line) != nullptr;
        // Overwrites the free point, using the same end as insertPendingLineEndpoint and
        // handleDragConnection, so the cord's other corners stay untouched.
        jpatchline_setmidpoint(p.line, fromOutlet ? -1 : 0, x + offset, y);
        if (connect_.reconnect && connect_.reconnectMove) {
            atom one;
            atom_setlong(&one, 1);
            object_method_typed(p.line, gensym("straighten"), 1, &one, nullptr);
        }
    }
    // The search uses the bare mouse position, without any cord's offset; the offsets come back as
    // port numbers when the target is checked.
    updateHighlightedInletOrOutlet(x, y);
}

bool PatcherComponent::getMouseDragLine(juce::Line<double> &line) const
{
    // Turns the recent mouse history, newest first, into a line of length 200 that starts at the
    // newest point and runs on in the direction of motion. From (0, 0) to (3, 4) the length is 5,
    // so the line runs from (3, 4) to (123, 164). Moves shorter than 4 units give no direction and
    // return false.
    const auto &h = gesture_.history;
    if (h.size() < 2) return false;
    const juce::Point<double> newest = h.front(), oldest = h.back();
    const juce::Point<double> d = newest - oldest;
    const double squared = d.x * d.x + d.y * d.y;
    if (squared < 16) return false;
    const double n = std::sqrt(squared);
    line = {newest, newest + d * (200.0 / n)};
    return true;
}

// ---- the nearest inlet or outlet ----

void PatcherComponent::updateHighlightedInletOrOutlet(double x, double y)
{
    // Narrows the boxes near the mouse step by step (ahead of the motion, able to take each cord,
    // on the right side of the fixed box), then takes the closest port. The outcome goes to
    // updateMouseNearParameters, and finishPendingLine later reads it back as near component,
    // state and index. The first pending cord stands for the others when it comes to the fixed box
    // and the direction.
    if (connect_.pending.empty()) return;
    object *first = connect_.pending.front().line;
    object *S = jpatchline_get_box1(first), *D = jpatchline_get_box2(first);
    object *F = S ? S : D;
    const bool fromOutlet = S != nullptr;

    // What lies under the mouse, front-most first, among the boxes near it.
    const double half = connect_.segmented ? 1 : 100;
    std::vector<object *> candidates;
    object *under = nullptr;
    long underHit = HitNone, underIndex = 0;
    for (object *b = jpatcher_get_firstobject(patcher_); b; b = jbox_get_nextobject(b)) {
        const rect r = patching_rect(b);
        if (!rects_meet(r, x - half, y - half, 2 * half, 2 * half)) continue;
        candidates.push_back(b);
        if (jbox_get_hidden(b) || x < r.x || x >= r.x + r.width || y < r.y || y >= r.y + r.height) continue;
        long hit = HitNone, index = 0;
        jbox_hittest(B(b), view_, 0, &hit, &index, x, y);
        if (hit != HitNone) under = b, underHit = hit, underIndex = index;
    }
    // Over the box that holds the cord, that box is reported as a plain box hit. finishPendingLine
    // accepts only inlet and outlet hits, so dropping here connects nothing.
    if (under && under == F) {
        updateMouseNearParameters(HitBox, boxComponentFromBox(F), 0);
        return;
    }
    (void)underIndex;

    std::vector<object *> fixed;
    for (const PendingLine &p : connect_.pending) {
        // The box at the held end of each cord. These are ruled out as targets below, so a cord
        // cannot be led back to its own box.
        object *f = jpatchline_get_box1(p.line) ? jpatchline_get_box1(p.line) : jpatchline_get_box2(p.line);
        if (f) fixed.push_back(f);
    }
    const long o = jpatchline_get_outletnum(first), i = jpatchline_get_inletnum(first);

    // Only what lies ahead of the mouse's motion.
    juce::Line<double> motion;
    if (getMouseDragLine(motion)) {
        // The line is 200 long, so dividing by 200 gives a unit vector.
        const juce::Point<double> u = (motion.getEnd() - motion.getStart()) / 200.0;
        // The wedge starts a little behind the mouse, so that a port just passed still counts: 50
        // back for horizontal motion, 30 for vertical, and 0.5 * 50 + 0.5 * 30 = 40 on a diagonal.
        const double back = 50 * u.x * u.x + 30 * u.y * u.y;
        const juce::Point<double> start = motion.getStart() - u * back;
        const juce::Point<double> normal(-u.y, u.x);
        // The wedge's two edges run from `start` through A and Bp, each 20 forward and 200 to the
        // side, which makes it nearly a half plane. P lies straight ahead and serves as the
        // reference for the inner side of each edge; it does not limit how far the wedge reaches.
        const juce::Point<double> P = start + u * 200.0, A = start + u * 20.0 + normal * 200.0,
                                  Bp = start + u * 20.0 - normal * 200.0;
        const double sideA = side(start, A, P), sideB = side(start, Bp, P);
        auto ahead = [&](juce::Point<double> c) {
            // A point is ahead when it lies on P's side of both edges. A point exactly on an edge
            // gives 0 and is left out.
            return side(start, A, c) * sideA > 0 && side(start, Bp, c) * sideB > 0;
        };
        std::vector<object *> kept;
        for (object *b : candidates) {
            const long n = fromOutlet ? jbox_numinlets(B(b)) : jbox_numoutlets(B(b));
            for (long k = 0; k < n; ++k) {
                const bool connectable = fromOutlet ? jbox_outletcanconnecttoinlet(B(b), B(S), o, k)
                                                    : jbox_outletcanconnecttoinlet(B(D), B(b), k, i);
                // One connectable port ahead is enough to keep the box. The port chosen in the end
                // is the closest of all its ports, which may be another one.
                if (connectable && ahead(port_centre(b, view_, k, !fromOutlet))) {
                    kept.push_back(b);
                    break;
                }
            }
        }
        // Without a clear direction this whole step is skipped and the nearby boxes all stay in
        // the running.
        candidates.swap(kept);
    }

    const bool bglocked = jpatcher_get_bglocked(patcher_) != 0;
    std::vector<object *> able;
    for (object *b : candidates) {
        if (std::find(fixed.begin(), fixed.end(), b) != fixed.end()) continue;
        // Boxes in a locked background are not offered as targets.
        if (bglocked && jbox_get_background(b)) continue;
        bool all = true;
        for (const PendingLine &p : connect_.pending) {
            object *s = jpatchline_get_box1(p.line), *d = jpatchline_get_box2(p.line);
            // No port has been chosen yet, so -1 stands in for its number. The real number is
            // tested once the closest port is known.
            const bool ok = s ? jbox_outletcanconnecttoinlet(B(b), B(s), jpatchline_get_outletnum(p.line), -1)
                              : jbox_outletcanconnecttoinlet(B(d), B(b), -1, jpatchline_get_inletnum(p.line));
            if (!ok) {
                all = false;
                break;
            }
        }
        if (all) able.push_back(b);
    }

    // Cords from an outlet go down to boxes below the source's bottom, or up to boxes
    // above it; cords to an inlet likewise from the destination's top.
    const rect fr = patching_rect(F);
    // The edge of the fixed box where the cord leaves. For a source at y = 100 with height 20 this
    // is 120: with the mouse at y = 300, boxes whose top is at 120 or lower down the canvas are
    // kept, and with the mouse at y = 50, those whose top is above 120.
    const double E = fromOutlet ? fr.y + fr.height : fr.y;
    std::vector<object *> sided;
    for (object *b : able) {
        const rect r = patching_rect(b);
        const double edge = fromOutlet ? r.y : r.y + r.height;
        const bool keep = E > y ? edge < E : edge >= E;
        // A box right under the mouse stays in even on the wrong side, because pointing at it is
        // explicit.
        if (keep || b == under) sided.push_back(b);
    }

    object *best = nullptr;
    long bestIndex = 0;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (object *b : sided) {
        const long n = fromOutlet ? jbox_numinlets(B(b)) : jbox_numoutlets(B(b));
        for (long k = 0; k < n; ++k) {
            const juce::Point<double> c = port_centre(b, view_, k, !fromOutlet);
            const double d = (c.x - x) * (c.x - x) + (c.y - y) * (c.y - y);
            // Squared distances are enough for comparing. The strict test means that on a tie the
            // earlier box or lower port wins.
            if (d < bestDistance) best = b, bestIndex = k, bestDistance = d;
        }
    }
    // Every pending cord must reach its own port from there, or none is offered.
    if (best)
        for (const PendingLine &p : connect_.pending) {
            // The port this cord would land on if the grabbed one lands on bestIndex. With
            // handleIndex 1 and bestIndex 0, a cord from port 3 goes to port 2, while one from
            // port 0 would need port -1, and that withdraws the whole offer.
            const long t = bestIndex + (connect_.reconnect ? p.oldIndex - connect_.handleIndex : 0);
            object *s = jpatchline_get_box1(p.line), *d = jpatchline_get_box2(p.line);
            const bool ok =
                t >= 0 &&
                (s ? jbox_outletcanconnecttoinlet(B(best), B(s), jpatchline_get_outletnum(p.line), t)
                   : jbox_outletcanconnecttoinlet(B(d), B(best), t, jpatchline_get_inletnum(p.line)));
            if (!ok) {
                best = nullptr;
                break;
            }
        }
    if (BoxComponent *target = best ? boxComponentFromBox(best) : nullptr)
        updateMouseNearParameters(fromOutlet ? HitInlet : HitOutlet, target, bestIndex);
    else
        updateMouseNearParameters(underHit, nullptr, 0);
}

// ---- finishing and letting go ----

void PatcherComponent::finishPendingLine(const juce::MouseEvent &e)
{
    connect_.finishedOrAbandoned = true;
    const long mods = kernel_mods(e);
    auto *target = dynamic_cast<BoxComponent *>(getNearComponent());
    // The target is whatever the last updateHighlightedInletOrOutlet recorded; nothing is searched
    // again at this point.
    const bool port = target && (nearState_ == HitInlet || nearState_ == HitOutlet);
    bool connected = false, cancelled = false;
    object *restartBox = nullptr;
    long restartIndex = 0;
    bool restartFromOutlet = true;
    jrgba restartColour{0, 0, 0, 1};
    if (port) {
        object *box = target->getBox();
        const long index = nearIndex_;
        bool direct = false;
        // Dropped where it came from: the old connections come back as they were, with
        // nothing to undo.
        if (connect_.reconnect && connect_.reconnectMove && connect_.activeHandle &&
            box == connect_.reconnectBox && index == connect_.handleIndex) {
            if (gesture_.transactionOpen && controller_)
                jpatchercontroller_canceltransaction(CTL(controller_), 0);
            // Marked closed here so that abandonPendingLine below does not try to end a
            // transaction that has already been cancelled.
            gesture_.transactionOpen = false;
            direct = cancelled = true;
        }
        // With shift held, a new cord starts from the same fixed end once this one is done. Box,
        // port and colour are read now, while the pending cord still has its open end to tell
        // which side is fixed.
        if ((mods & eShiftKey) && !connect_.pending.empty()) {
            object *line = connect_.pending.front().line;
            restartFromOutlet = jpatchline_get_box1(line) != nullptr;
            restartBox = restartFromOutlet ? jpatchline_get_box1(line) : jpatchline_get_box2(line);
            restartIndex = restartFromOutlet ? jpatchline_get_outletnum(line) : jpatchline_get_inletnum(line);
            restartColour = colour_of(line);
        }
        // The list is moved to a local before any cord is completed, because forgetPendingLine may
        // erase from the member list and refused cords are added to it inside this loop.
        std::vector<PendingLine> lines = std::move(connect_.pending);
        connect_.pending.clear();
        for (const PendingLine &p : lines) {
            // Completing an earlier cord can have side effects, so each one is checked again
            // before it is touched.
            if (!jpatchline_valid(p.line)) continue;
            const long t = index + (connect_.reconnect ? p.oldIndex - connect_.handleIndex : 0);
            if (!restartBox)
                if (PatchlineComponent *c = lineComponentFromLine(p.line)) lineSelection_.select(c);
            long r = -1;
            if (direct) {
                // The drop back on the old port skips the controller, so no new edit is recorded
                // after the cancelled transaction. The outlet is notified here by hand.
                r = jpatchline_completeconnection(p.line, box, t);
                if (r == 0 && jpatchline_valid(p.line))
                    if (outlet *out =
                            jbox_getoutlet(B(jpatchline_get_box1(p.line)), jpatchline_get_outletnum(p.line)))
                        outlet_notify(out);
            } else if (controller_) {
                r = jpatchercontroller_completeconnection(CTL(controller_), p.line, box, t);
            }
            if (r == 0)
                connected = true;
            else if (jpatchline_valid(p.line))
                connect_.pending.push_back(p);  // refused: it goes back like any loose cord
        }
    }
    // Nothing was connected, so all that remains of the transaction is cords taken away. It is
    // renamed to say so before abandonPendingLine ends it.
    if (!connected && !cancelled && gesture_.transactionOpen && controller_)
        jpatchercontroller_renametransaction_localized(CTL(controller_), gensym("removeline"));
    // Also runs after success: it frees refused cords, tells the listeners, ends the transaction
    // and resets the re-connect state. It must come before the restart, as it would otherwise free
    // the new cord and clear `restarted`.
    abandonPendingLine(false);
    if (restartBox && jbox_valid(restartBox)) {
        if (object *line =
                startConnecting(boxComponentFromBox(restartBox), restartIndex, restartFromOutlet)) {
            jpatchline_setcolor(line, &restartColour);
            connect_.restarted = true;
        }
    }
}

void PatcherComponent::abandonPendingLine(bool cancelled)
{
    connect_.finishedOrAbandoned = true;
    // Time for the retraction in milliseconds. Holding shift slows it from 125 to 2000.
    const long ms = cancelled ? 0 : gesture_.currentMods.isShiftDown() ? 2000 : 125;
    // Emptying the member list first means that a call to forgetPendingLine while a cord is being
    // freed finds nothing and does not start a second round of abandoning.
    std::vector<PendingLine> lines = std::move(connect_.pending);
    connect_.pending.clear();
    for (const PendingLine &p : lines) {
        if (!jpatchline_valid(p.line)) continue;
        // A cancelled cord goes at once, with no retraction to watch.
        if (cancelled)
            object_free(p.line);
        else
            jpatchline_free_animated(p.line, ms);
    }
    notifyListeners([this](PatcherComponentListener &l) { l.mouseConnectEnd(this); });
    if (gesture_.transactionOpen && controller_) {
        auto *c = CTL(controller_);
        jpatchercontroller_setpatcherview(c, view_);
        // handleDragConnection removes the original cords inside this transaction when moving, so
        // cancelling a move cancels the transaction to bring them back. Every other outcome ends
        // it normally. The controller is given the view just for this closing step.
        if (cancelled && connect_.reconnect && connect_.reconnectMove)
            jpatchercontroller_canceltransaction(c, 1);
        else
            jpatchercontroller_endtransaction(c);
        jpatchercontroller_setpatcherview(c, nullptr);
        gesture_.transactionOpen = false;
    }
    // Brings back what handleDragConnection hid when the drag began.
    for (juce::Component *child : getHideWhenDraggingLayer()->getChildren()) child->setVisible(true);
    connect_.reconnect = connect_.reconnectMove = connect_.restarted = false;
    connect_.reconnectBox = nullptr;
    connect_.spacing = 0;
}

void PatcherComponent::forgetPendingLine(object *line)
{
    // Drops the record without freeing the cord. When the last one goes, abandonPendingLine runs
    // on an empty list, which still tells the listeners and closes the transaction. An unknown
    // cord is ignored.
    auto &p = connect_.pending;
    const auto at = std::find_if(p.begin(), p.end(), [line](const PendingLine &l) { return l.line == line; });
    if (at == p.end()) return;
    p.erase(at);
    if (p.empty()) abandonPendingLine(false);
}

// ---- cords under the mouse ----

PatchlineComponent *PatcherComponent::getPatchLineForMouseEvent(const juce::MouseEvent &e, int *part)
{
    if (part) *part = 0;
    // An active handle decides the cord without any hit test. The part is then the end segment on
    // the handle's side: 0 at the outlet, or the number of midpoints at the inlet, so 3 for a cord
    // with three corners.
    if (PatchlineHandleComponent *h = connect_.activeHandle.getComponent()) {
        if (part)
            *part = h->getIsOnOutletSide() || !h->getLineComponent()
                        ? 0
                        : static_cast<int>(jpatchline_get_nummidpoints(h->getLineComponent()->getLine()));
        return h->getLineComponent();
    }
    if (!getPatchlineLayer()->isVisible()) return nullptr;
    const juce::Point<int> w = worldPoint(e);
    auto hits = [&](PatchlineComponent *c) {
        if (!c->isVisible()) return false;
        const juce::Point<int> local = c->getLocalPoint(world_.get(), w);
        return c->hitTest(local.x, local.y, part);
    };
    // Selected cords are tried first, so where cords cross or overlap, the selected one keeps
    // receiving the clicks.
    for (SelectableComponent *s : lineSelection_.items())
        if (auto *c = dynamic_cast<PatchlineComponent *>(s); c && hits(c)) return c;
    for (auto &c : lineComponents_)
        if (hits(c.get())) return c.get();
    // The failed hit tests were given `part` too and may have written to it, so it is set back to
    // 0.
    if (part) *part = 0;
    return nullptr;
}

void PatcherComponent::handleClickOnPatchline(const juce::MouseEvent &e, PatchlineComponent *line, int part)
{
    if (!line) return;
    gesture_.hit = HitLine;
    mouseDownComponent_ = line;
    connect_.pressedLine = line;
    notifyListeners([this](PatcherComponentListener &l) { l.mouseDownOverLine(this); });
    const long mods = kernel_mods(e);
    const bool popup = (mods & ePopupMenu) != 0 || e.mods.isRightButtonDown();
    // Command-click removes a segment and returns before the selection changes. The index passed
    // is one less than the part hit, so part 2 passes 1; part 0, the segment at the outlet, is not
    // handled here.
    if (part > 0 && (mods & eCommandKey)) {
        if (controller_) {
            atom a;
            atom_setobj(&a, line->getLine());
            jpatchercontroller_removesegment(CTL(controller_), &a, part - 1);
        }
        return;
    }
    if (mods & eShiftKey) {
        if (!line->isSelected()) {
            lineSelection_.select(line);
            // Remembered so that the release of this same click does not take the cord out of the
            // selection again.
            connect_.justAddedLine = true;
        }
    } else {
        if (!line->isSelected()) {
            deselectAll();
            lineSelection_.select(line);
        }
        const long midpoints = jpatchline_get_nummidpoints(line->getLine());
        // Only inner segments can be dragged, since the first and last end at a port. A cord with
        // three midpoints has parts 0 to 3, of which 1 and 2 can move; one with fewer than two
        // midpoints has none.
        if (!popup && part > 0 && part < midpoints) {
            connect_.segmentLine = line;
            connect_.segment = part;
            if (!gesture_.transactionOpen && controller_) {
                jpatchercontroller_begintransaction_localized(CTL(controller_), gensym("movesegment"));
                gesture_.transactionOpen = true;
            }
            // Lets the first movesegment call of the drag be told apart from the ones that follow.
            connect_.segmentFirstStep = true;
        }
    }
    if (popup && (!(mods & eShiftKey) || lineSelection_.size() > 0))
        gesture_.contextToggle = !gesture_.contextToggle;
}

void PatcherComponent::handleDragPatchline(const juce::MouseEvent &e)
{
    // Null when the press did not land on a movable segment or when the cord has been deleted
    // since, and the drag then does nothing.
    PatchlineComponent *line = connect_.segmentLine.getComponent();
    if (!line) return;
    gesture_.suppressBounds = true;
    const juce::Point<int> at = worldPoint(e);
    const double zoom = getZoomFactor();
    if (controller_)
        jpatchercontroller_movesegment(CTL(controller_), line->getLine(), connect_.segmentFirstStep ? 1 : 0,
                                       connect_.segment, (at.x - gesture_.last.x) / zoom,
                                       (at.y - gesture_.last.y) / zoom);
    connect_.segmentFirstStep = false;
}

PatchlineHandleComponent *PatcherComponent::getActivePatchlineHandleComponent() const
{
    return connect_.activeHandle.getComponent();
}

void PatcherComponent::setActivePatchlineHandleComponent(PatchlineHandleComponent *handle)
{
    connect_.activeHandle = handle;
}

// ---- re-connecting by a handle ----

void PatcherComponent::handleDragConnection(const juce::MouseEvent &e)
{
    // The cords are picked up once per gesture. After this the pending cords follow the mouse
    // through updatePendingLinesEndpoint.
    if (connect_.reconnect) return;
    PatchlineHandleComponent *handle = connect_.activeHandle.getComponent();
    for (juce::Component *child : getHideWhenDraggingLayer()->getChildren())
        if (child != handle) child->setVisible(false);
    auto *near = dynamic_cast<PatchlineComponent *>(getNearComponent());
    if (!near && handle) near = handle->getLineComponent();
    if (!near || !handle) return;

    const bool alt = canvas_modifiers(e).isAltDown();
    connect_.reconnect = true;
    // Without alt the original cords are moved: they are replaced by pending copies and removed
    // below. With alt they stay and the copies become additional cords.
    connect_.reconnectMove = !alt;
    connect_.spacing = 0;
    connect_.segmented = false;
    if (!gesture_.transactionOpen && controller_) {
        jpatchercontroller_begintransaction_localized(CTL(controller_),
                                                      gensym(alt ? "dupconnection" : "movelines"));
        gesture_.transactionOpen = true;
    }
    const bool outletSide = handle->getIsOnOutletSide();
    connect_.reconnectBox = handle->getBox();
    connect_.handleIndex = handle->getIndex();
    // The handle marks the end that comes loose. Pulling at the outlet side leaves the cord held
    // at its inlet, so this is the inverse of outletSide.
    connect_.fromOutlet = !outletSide;
    double mx = 0, my = 0;
    const juce::Point<int> at = worldPoint(e);
    worldToCanvas(at.x, at.y, mx, my);

    // A snapshot of each cord being picked up: its fixed end (other, otherIndex), the port it
    // leaves (oldIndex) and its looks. It is taken in full first because the loop that makes the
    // new cords changes the selection this is read from.
    struct Old {
        object *line, *other;
        long otherIndex, oldIndex;
        symbol *type;
        jrgba colour;
        std::vector<atom> midpoints;
    };
    std::vector<Old> olds;
    for (SelectableComponent *s : lineSelection_.items()) {
        auto *c = dynamic_cast<PatchlineComponent *>(s);
        if (!c) continue;
        object *l = c->getLine();
        object *end = outletSide ? jpatchline_get_box1(l) : jpatchline_get_box2(l);
        // Of the selected cords, those attached to the grabbed box on the handle's side come
        // along; the others stay as they are.
        if (!end || end != connect_.reconnectBox) continue;
        jpatchline *x = jpatchline_cast(l);
        olds.push_back({l, outletSide ? jpatchline_get_box2(l) : jpatchline_get_box1(l),
                        outletSide ? jpatchline_get_inletnum(l) : jpatchline_get_outletnum(l),
                        outletSide ? jpatchline_get_outletnum(l) : jpatchline_get_inletnum(l),
                        x ? jpatchline_cachevalues(x).defpaintmethod : nullptr, colour_of(l),
                        connect_.reconnectMove ? points_of(l, "midpoints") : std::vector<atom>{}});
    }
    // When duplicating, the originals leave the selection so that the new cords alone are
    // selected.
    if (!connect_.reconnectMove) lineSelection_.deselectAll();
    if (!olds.empty()) notifyListeners([this](PatcherComponentListener &l) { l.mouseConnectBegin(this); });
    for (const Old &old : olds) {
        object *line = outletSide ? make_cord(patcher_, nullptr, -1, old.other, old.otherIndex)
                                  : make_cord(patcher_, old.other, old.otherIndex, nullptr, -1);
        if (!line) continue;
        connect_.pending.push_back({line, old.oldIndex});
        jpatchline_set_straightthresh(line, 0);
        if (old.type) object_attr_setsym(line, gensym("defpaintmethod"), old.type);
        std::vector<atom> points = old.midpoints;
        atom free[2];
        atom_setfloat(free, mx);
        atom_setfloat(free + 1, my);
        // The free point goes to the loose end, first or last, which is where
        // updatePendingLinesEndpoint will overwrite it. A moved cord keeps its corners; a
        // duplicate starts with this point alone.
        points.insert(outletSide ? points.begin() : points.end(), free, free + 2);
        object_attr_setvalueof(line, gensym("midpoints"), static_cast<long>(points.size()), points.data());
        jpatchline_setcolor(line, &old.colour);
        if (PatchlineComponent *c = lineComponentFromLine(line)) {
            lineSelection_.select(c);
            // The handle under the mouse passes to the cord that replaces the grabbed one, since
            // the original is about to be removed and the drag must go on.
            if (old.oldIndex == connect_.handleIndex) c->movePatchlineHandleComponentToThisLine(handle);
        }
    }
    // The originals go last and in a single call, after their replacements have been built, and
    // within the transaction opened above.
    if (connect_.reconnectMove && controller_ && !olds.empty()) {
        std::vector<atom> a(olds.size());
        for (size_t k = 0; k < olds.size(); ++k) atom_setobj(&a[k], olds[k].line);
        jpatchercontroller_removelines(CTL(controller_), static_cast<long>(a.size()), a.data());
    }
    updatePendingLinesEndpoint(at);
}

// ---- a box moved over a cord ----

void PatcherComponent::handleDragBoxOverLineHitTest()
{
    // The previous highlight is taken off first, so each early return below leaves no cord marked.
    clearDragBoxOverLineState();
    // Offered when shift is held, outside presentation, for a single selected box that has at
    // least one inlet and one outlet and no cords yet.
    if (boxSelection_.size() != 1 || getPresentation() || !gesture_.currentMods.isShiftDown()) return;
    auto *bc = dynamic_cast<BoxComponent *>(boxSelection_.items().front());
    if (!bc) return;
    object *box = bc->getBox();
    if (jbox_numinlets(B(box)) < 1 || jbox_numoutlets(B(box)) < 1) return;
    for (object *l = jpatcher_get_firstline(patcher_); l; l = jpatchline_get_nextline(l))
        if (jpatchline_get_box1(l) == box || jpatchline_get_box2(l) == box) return;
    // The centre of the box's first inlet, not the mouse, decides which cord is hit. It goes from
    // canvas to world coordinates and then into each cord's own.
    const juce::Point<double> c = port_centre(box, view_, 0, false);
    int wx = 0, wy = 0;
    zoom_->canvasToWorld(c.x, c.y, wx, wy);
    for (auto &lc : lineComponents_) {
        PatchlineComponent *line = lc.get();
        if (!line->isVisible()) continue;
        object *l = line->getLine();
        object *s = jpatchline_get_box1(l), *d = jpatchline_get_box2(l);
        if (!s || !d) continue;
        const juce::Point<int> local = line->getLocalPoint(world_.get(), juce::Point<int>(wx, wy));
        int segment = 0;
        if (!line->hitTest(local.x, local.y, &segment)) continue;
        // Both halves must be possible: the cord's source into the box's first inlet, and the
        // box's first outlet into the cord's destination.
        if (!jbox_outletcanconnecttoinlet(B(box), B(s), jpatchline_get_outletnum(l), 0) ||
            !jbox_outletcanconnecttoinlet(B(d), B(box), 0, jpatchline_get_inletnum(l)))
            continue;
        // The first cord that fits wins. Cord and segment are kept for
        // handleDragBoxOverLineMouseUp, which does the splitting.
        connect_.overLine = line;
        connect_.overSegment = segment;
        line->hiliteConnectedInletAndOutlet(true);
        line->setMouseIsOver(true);
        bc->setHilitedInletOutlet(0, false);
        bc->setHilitedInletOutlet(0, true);
        return;
    }
}

void PatcherComponent::clearDragBoxOverLineState()
{
    PatchlineComponent *line = connect_.overLine.getComponent();
    if (!line) return;
    if (boxSelection_.size() == 1)
        if (auto *bc = dynamic_cast<BoxComponent *>(boxSelection_.items().front())) {
            // Index -1 matches no port and takes back the inlet and outlet highlights set with
            // index 0.
            bc->setHilitedInletOutlet(-1, false);
            bc->setHilitedInletOutlet(-1, true);
        }
    line->hiliteConnectedInletAndOutlet(false);
    line->setMouseIsOver(false);
    connect_.overLine = nullptr;
}

void PatcherComponent::handleDragBoxOverLineMouseUp()
{
    PatchlineComponent *line = connect_.overLine.getComponent();
    if (!line || boxSelection_.size() != 1 || !controller_) {
        clearDragBoxOverLineState();
        return;
    }
    auto *bc = dynamic_cast<BoxComponent *>(boxSelection_.items().front());
    object *l = line->getLine();
    object *s = jpatchline_get_box1(l), *d = jpatchline_get_box2(l);
    const long o = jpatchline_get_outletnum(l), i = jpatchline_get_inletnum(l);
    // Ends, port numbers and corners are all read before the cord is removed, because the two new
    // cords are built from them.
    const std::vector<atom> mids = points_of(l, "midpoints");
    // Corners are stored as x, y pairs, so segment n has 2 * n atoms before it.
    const size_t split = static_cast<size_t>(std::max(0, connect_.overSegment)) * 2;
    clearDragBoxOverLineState();
    if (!bc || !s || !d) return;
    object *box = bc->getBox();
    auto *c = CTL(controller_);
    atom a;
    atom_setobj(&a, l);
    // The old cord goes first, then the box is put between its two ends by way of its first inlet
    // and first outlet.
    jpatchercontroller_removelines(c, 1, &a);
    jpatchercontroller_connectobjects(c, s, o, box, 0, gensym("insertobject"));
    jpatchercontroller_connectobjects(c, box, 0, d, i, gensym("insertobject"));
    // The cord's corners stay where they were: those before the hit segment on the
    // first half, the rest on the second.
    auto corners = [c](object *line, std::vector<atom> points) {
        // If a connection was not made, the cord lookup gives null and there is nothing to set the
        // corners on.
        if (!line || points.empty()) return;
        atom target;
        atom_setobj(&target, line);
        jpatchercontroller_setattr(c, 1, &target, gensym("midpoints"), 0, static_cast<long>(points.size()),
                                   points.data());
    };
    // Limited to the atoms there are. With three corners (6 atoms) and a hit on segment 1, cut is
    // 2: the first corner goes to the cord into the box and the other two to the cord out of it. A
    // hit on segment 0 leaves every corner to the second cord.
    const size_t cut = std::min(split, mids.size());
    if (cut > 0)
        corners(jpatcher_findpatchline(reinterpret_cast<jpatcher *>(patcher_), s, o, box, 0),
                {mids.begin(), mids.begin() + static_cast<long>(cut)});
    if (cut < mids.size())
        corners(jpatcher_findpatchline(reinterpret_cast<jpatcher *>(patcher_), box, 0, d, i),
                {mids.begin() + static_cast<long>(cut), mids.end()});
}
