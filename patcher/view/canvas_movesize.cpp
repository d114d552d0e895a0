// Moving and resizing boxes on the canvas: start rectangles kept on the components,
// steps relative to them (axis lock, proportions, minimum sizes, font scaling),
// corner points of cords between moved boxes, drop feedback over boxes that accept
// the moved ones, and the controller's one undo step per operation.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>

#include "graphics/jgraphics/jmouse_internal.h"
#include "patcher/document/jpatcher_internal.h"
#include "patcher/view/components/box_sizing_component.h"
#include "patcher/view/dragover_badge.h"
#include "patcher/view/patcher_component.h"
#include "patcher/view/patcherview_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/fontmap.h"
#include "ruv/jbox.h"
#include "ruv/jbox_text.h"
#include "ruv/jmouse.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatcher_geometry.h"
#include "ruv/jpatchercontroller_edits.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

// Keys under which a component carries its start values during a move or size. They are written
// when the operation begins and removed by finishMoveOrSizeObjects(); in between, every step is
// computed from them.
const juce::Identifier PatcherComponent::PROP_START_X("start_x");
const juce::Identifier PatcherComponent::PROP_START_Y("start_y");
const juce::Identifier PatcherComponent::PROP_START_WIDTH("start_width");
const juce::Identifier PatcherComponent::PROP_START_HEIGHT("start_height");
const juce::Identifier PatcherComponent::PROP_START_FONTSIZE("start_fontsize");
// Unlike the start values, this one belongs to the rubber band, which rewrites it at the first
// step of each new band.
const juce::Identifier PatcherComponent::PROP_SELECTED_AT_DRAG_START("selected_at_drag_start");

namespace {

jpatchercontroller *CTL(object *controller)
{
    return reinterpret_cast<jpatchercontroller *>(controller);
}

jbox *B(object *box)
{
    return reinterpret_cast<jbox *>(box);
}

// One NaN or infinite member is enough to reject a rectangle. take_boxes() and sizeBoxes() use
// this to pass over boxes they can't compute with.
bool finite(const rect &r)
{
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

// The order has to match the values array in take_boxes(), which pairs the two by index.
const juce::Identifier *start_ids[] = {&PatcherComponent::PROP_START_X, &PatcherComponent::PROP_START_Y,
                                       &PatcherComponent::PROP_START_WIDTH,
                                       &PatcherComponent::PROP_START_HEIGHT};

// The start rectangle written at the beginning; the box's own where one is missing.
rect start_rect(BoxComponent *c, symbol *which)
{
    rect now{0, 0, 0, 0};
    jbox_get_rect_for_sym(c->getBox(), which, &now);
    const auto &props = c->getProperties();
    return {static_cast<double>(props.getWithDefault(PatcherComponent::PROP_START_X, now.x)),
            static_cast<double>(props.getWithDefault(PatcherComponent::PROP_START_Y, now.y)),
            static_cast<double>(props.getWithDefault(PatcherComponent::PROP_START_WIDTH, now.width)),
            static_cast<double>(props.getWithDefault(PatcherComponent::PROP_START_HEIGHT, now.height))};
}

// Zero means that no font size was recorded, which is the case until a step first scales the font
// of this box.
double start_fontsize(BoxComponent *c)
{
    return static_cast<double>(c->getProperties().getWithDefault(PatcherComponent::PROP_START_FONTSIZE, 0.0));
}

std::vector<atom> object_atoms(const std::vector<object *> &objects)
{
    std::vector<atom> a(objects.size());
    for (size_t i = 0; i < objects.size(); ++i) atom_setobj(&a[i], objects[i]);
    return a;
}

bool has_fontsize(object *box)
{
    return object_attr_get(box, gensym("fontsize")) != nullptr;
}

}  // namespace

// ---- shared ----

namespace {

// Picks the rectangle that belongs to the current mode. The start keys don't record which one they
// came from, so the mode has to stay the same from the beginning of an operation to its end.
symbol *rect_name(const PatcherComponent &canvas)
{
    return gensym(canvas.getPresentation() ? "presentation_rect" : "patching_rect");
}

// Passing false hides the layer for the length of an operation, and true brings it back.
void set_hide_when_dragging(PatcherComponent &canvas, bool visible)
{
    PatcherLayerComponent *layer = canvas.getHideWhenDraggingLayer();
    if (visible) {
        layer->setVisible(true);
        // The children need this as well as the layer, because the other path may have hidden them
        // one by one.
        for (juce::Component *child : layer->getChildren()) child->setVisible(true);
        return;
    }
    // A child held by the dragging mouse stays; when none is, the layer hides as a
    // whole, which costs one change instead of one per handle of every selected box.
    const bool dragging = juce::Desktop::getInstance().getMainMouseSource().isDragging();
    const auto &children = layer->getChildren();
    const bool held = dragging && std::any_of(children.begin(), children.end(),
                                              [](juce::Component *c) { return c->isMouseButtonDown(); });
    if (!held) {
        layer->setVisible(false);
        return;
    }
    for (juce::Component *child : children)
        if (!child->isMouseButtonDown()) child->setVisible(false);
}

}  // namespace

// Hands out the boxes of the running operation, leaving out components that have since been
// deleted. With *count at 0 it allocates the array, which the caller then frees, or gives a null
// pointer when there are no boxes. Otherwise *count is the capacity of the caller's own array, and
// one that is too small fails with -1 and is left unwritten.
long PatcherComponent::getCurrentBoxes(long *count, atom **atoms) const
{
    if (!count || !atoms) return -1;
    std::vector<object *> boxes;
    for (const auto &c : gesture_.currentBoxes)
        if (c) boxes.push_back(c->getBox());
    const long n = static_cast<long>(boxes.size());
    if (*count == 0) {
        *atoms = n ? static_cast<atom *>(sysmem_newptrclear(n * static_cast<long>(sizeof(atom)))) : nullptr;
        if (n && !*atoms) return -1;
    } else if (*count < n || !*atoms) {
        return -1;
    }
    for (long i = 0; i < n; ++i) atom_setobj(*atoms + i, boxes[static_cast<size_t>(i)]);
    *count = n;
    return 0;
}

// Applies the held keys to the view's snap settings. Shift while moving a single box turns both
// off. Otherwise command inverts them: if either is on, both go off, and if both are off, snapping
// to objects comes on while the grid stays off.
void PatcherComponent::getEffectiveSnapSettings(bool &grid, bool &objects) const
{
    patcherview *v = patcherview_cast(view_);
    grid = v && v->gridsnap;
    objects = v && v->snaptoobjects;
    const long mods = ruv_modifiers_from_juce_modifier_keys(gesture_.currentMods, 0);
    if ((mods & eShiftKey) && gesture_.moving && boxSelection_.size() == 1) {
        grid = objects = false;
    } else if (mods & eCommandKey) {
        if (grid || objects)
            grid = objects = false;
        else
            objects = true;
    }
}

// Writes the start rectangle of each given box from the last to the first and makes
// them the current boxes.
static void take_boxes(PatcherComponent &canvas, CanvasGesture &g, long count, atom *boxes)
{
    symbol *which = rect_name(canvas);
    auto *p = reinterpret_cast<jpatcher *>(canvas.getPatcher());
    // Going backwards fills currentBoxes in reverse, and finishMoveOrSizeObjects() also walks it
    // backwards, so the boxes are finished in the order the caller gave.
    for (long i = count; i-- > 0;) {
        object *box = jpatcher_boxfromatom(p, boxes + i);
        BoxComponent *c = box ? canvas.boxComponentFromBox(box) : nullptr;
        rect r{0, 0, 0, 0};
        // A box without a component on this canvas, or without a usable rectangle, is left out of
        // the operation and the others go on.
        if (!c || jbox_get_rect_for_sym(box, which, &r) != RUV_ERR_NONE || !finite(r)) continue;
        const double values[] = {r.x, r.y, r.width, r.height};
        for (int k = 0; k < 4; ++k) c->getProperties().set(*start_ids[k], values[k]);
        // Appends without clearing; the list relies on finishMoveOrSizeObjects() having emptied it
        // after the operation before.
        g.currentBoxes.emplace_back(c);
        c->repaint();
    }
}

// ---- moving ----

void PatcherComponent::beginMoveSelectedBoxes(bool fromMouse)
{
    long n = 0;
    atom *a = nullptr;
    if (boxSelection_.getSelectedObjects(&n, &a, 0, 0) != 0) return;
    beginMoveBoxes(n, a, str_tr("Move"), fromMouse);
    // The array can go at once, because the operation keeps the components and not the atoms.
    if (a) sysmem_freeptr(a);
}

void PatcherComponent::beginMoveBoxes(long count, atom *boxes, const char *actionName, bool fromMouse)
{
    // A second call during a move ends that move and starts no new one. beginSizeBoxes() differs:
    // it ends the running operation and then begins again.
    if (gesture_.moving) {
        endMoveBoxes();
        return;
    }
    // A transaction that is already open is joined, so the move becomes part of it. Otherwise one
    // is opened under a name made of the action and the looked-up word, "Move box" or "Move boxes"
    // when the lookup leaves the word as it is.
    if (!gesture_.transactionOpen && controller_) {
        const char *word = count == 1 ? "box" : "boxes";
        const char *text = word;
        localize_lookupstring(gensym("things"), gensym(word), &text);
        char name[256];
        std::snprintf(name, sizeof name, "%s %s", actionName ? actionName : "", text ? text : word);
        jpatchercontroller_begintransaction(CTL(controller_), name);
        gesture_.transactionOpen = true;
    }
    take_boxes(*this, gesture_, count, boxes);
    gesture_.moving = true;
    gesture_.firstStep = true;
    set_hide_when_dragging(*this, false);
    notifyListeners([this, fromMouse](PatcherComponentListener &l) { l.moveBoxBegin(this, fromMouse); });
    if (view_) object_notify(view_, gensym("startmoveboxes"), nullptr);
    // Bounds updates stay suppressed until finishMoveOrSizeObjects(), which then settles the view
    // once for the whole move.
    gesture_.suppressBounds = true;
    setBoundsUpdateSuppressed(true);
}

// The distances count from the start of the move, not from the last step. A box that started at x
// 100 lands at 105 for dx 5 and then at 112 for dx 12. Repeating a call with the same values
// therefore leaves the boxes where they are.
void PatcherComponent::moveBoxes(double dx, double dy)
{
    if (!gesture_.moving || gesture_.currentBoxes.empty()) return;
    const bool presentation = getPresentation();
    // A plain move writes only the rectangle of the current mode. With altDuplicate both are
    // written, and both take their position from the start rectangle of the current mode.
    const bool presentationOnly = presentation && !gesture_.altDuplicate;
    const bool both = presentation || gesture_.altDuplicate;
    const long mods = ruv_modifiers_from_juce_modifier_keys(gesture_.currentMods, 0);
    // Shift without command holds the move to one axis while the smaller distance is under 10. (4,
    // 30) becomes (0, 30) and (30, 6) becomes (30, 0), but (15, 40) stays free. Equal small
    // distances keep the horizontal part.
    if ((mods & eShiftKey) && !(mods & eCommandKey)) {
        if (std::fabs(dy) > std::fabs(dx) && std::fabs(dx) < 10)
            dx = 0;
        else if (std::fabs(dy) < 10)
            dy = 0;
    }
    symbol *patching = gensym("patching_rect"), *presentationRect = gensym("presentation_rect");
    BoxComponent *first = nullptr;
    for (auto &c : gesture_.currentBoxes)
        if (c) {
            first = c.getComponent();
            break;
        }
    if (!first) return;
    rect before{0, 0, 0, 0};
    // Read before any box is written; the difference from the same box afterwards is the step that
    // the cords have to follow.
    if (!presentationOnly) jbox_get_rect_for_sym(first->getBox(), patching, &before);

    auto *p = reinterpret_cast<jpatcher *>(patcher_);
    // The bulk update spans all the boxes, and listeners hear of the move once, after it has
    // finished.
    jpatcher_beginbulkupdate(p);
    for (auto &c : gesture_.currentBoxes) {
        if (!c) continue;
        object *box = c->getBox();
        const rect s = start_rect(c.getComponent(), presentation ? presentationRect : patching);
        if (!presentationOnly) {
            rect r{0, 0, 0, 0};
            // Read first so that width and height are kept; only the position is replaced.
            jbox_get_rect_for_sym(box, patching, &r);
            r.x = s.x + dx;
            r.y = s.y + dy;
            jbox_set_rect_for_sym(box, patching, &r);
        }
        if (both) {
            rect r{0, 0, 0, 0};
            jbox_get_rect_for_sym(box, presentationRect, &r);
            r.x = s.x + dx;
            r.y = s.y + dy;
            jbox_set_rect_for_sym(box, presentationRect, &r);
        }
    }
    jpatcher_finishbulkupdate(p);
    notifyListeners([this](PatcherComponentListener &l) { l.movedBox(this); });

    if (!presentationOnly && first) {
        rect after{0, 0, 0, 0};
        jbox_get_rect_for_sym(first->getBox(), patching, &after);
        std::vector<object *> boxes;
        for (auto &c : gesture_.currentBoxes)
            if (c) boxes.push_back(c->getBox());
        // Only cords connected at both ends to moved boxes are asked for.
        std::vector<atom> a = object_atoms(boxes);
        long n = 0;
        atom *lines = nullptr;
        if (jpatcher_getfullyconnectedlines(p, static_cast<long>(a.size()), a.data(), &n, &lines) ==
                RUV_ERR_NONE &&
            lines) {
            for (long i = 0; i < n; ++i) {
                object *line = static_cast<object *>(atom_getobj(lines + i));
                // A cord without midpoints has nothing to shift, as its ends go with the boxes.
                // Midpoints are moved by the step and not by the total: if the first box was at
                // 105 and is now at 112, they move by 7.
                if (jpatchline_get_nummidpoints(line) > 0)
                    jpatchercontroller_movelines(CTL(controller_), gesture_.firstStep ? 1 : 0, 1, lines + i,
                                                 after.x - before.x, after.y - before.y);
            }
            sysmem_freeptr(lines);
        }
    }
    // Cleared only after the cords have been handled, because movelines is told whether this is
    // the first step.
    gesture_.firstStep = false;
    updateDragoverFeedback(false);
}

void PatcherComponent::endMoveBoxes()
{
    if (gesture_.moving) {
        // Listeners are called while moving is still set, so they can still see which operation is
        // ending.
        notifyListeners([this](PatcherComponentListener &l) { l.moveBoxEnd(this); });
        gesture_.moving = false;
    }
    if (view_) object_notify(view_, gensym("endmoveboxes"), nullptr);
    // Has to come before finishMoveOrSizeObjects(), which empties currentBoxes; removing the
    // badges depends on that list.
    updateDragoverFeedback(true);
    finishMoveOrSizeObjects();
    set_hide_when_dragging(*this, true);
    for (SelectableComponent *c : lineSelection_.items()) c->repaint();
}

// ---- sizing ----

void PatcherComponent::beginSizeSelectedBoxes(bool fromMouse, int mode)
{
    long n = 0;
    atom *a = nullptr;
    if (boxSelection_.getSelectedObjects(&n, &a, 0, 0) != 0) return;
    beginSizeBoxes(n, a, fromMouse, mode);
    if (a) sysmem_freeptr(a);
}

void PatcherComponent::beginSizeBoxes(long count, atom *boxes, bool fromMouse, int mode)
{
    // The running operation is closed first, which also clears its boxes and start values, so the
    // new one begins from the rectangles as they are now.
    if (gesture_.sizing) endSizeBoxes();
    if (!gesture_.transactionOpen && controller_) {
        jpatchercontroller_begintransaction_localized(CTL(controller_),
                                                      gensym(count < 2 ? "sizebox" : "sizeboxes"));
        gesture_.transactionOpen = true;
    }
    take_boxes(*this, gesture_, count, boxes);
    gesture_.sizing = true;
    gesture_.sizingMode = mode;
    gesture_.suppressBounds = true;
    setBoundsUpdateSuppressed(true);
    set_hide_when_dragging(*this, false);
    notifyListeners([this, fromMouse](PatcherComponentListener &l) { l.sizeBoxBegin(this, fromMouse); });
}

// Adjusts the dragged edges so that the proportions of the start rectangle are kept. It works on
// copies and writes them back only when all four are finite, so the caller gets either a complete
// result or its own values.
void PatcherComponent::constrainAspectRatio(int mode, double &left, double &top, double &right,
                                            double &bottom, const rect &start)
{
    const double x = start.x, y = start.y, w = start.width, h = start.height;
    // A start rectangle without width or height has no proportions to keep.
    if (!(w != 0 && h != 0) || !std::isfinite(w) || !std::isfinite(h)) return;
    double l = left, t = top, r = right, b = bottom;
    switch (mode) {
        case SizeRight:
        case SizeLeft: {
            // Dragging a side spreads the other dimension evenly about the middle of the start
            // rectangle. For a start of 100 by 50 widened to 140, half is (140 * 50 / 100 - 50) /
            // 2 = 10, so top and bottom each move out by 10 and the height becomes 70.
            const double half = ((r - l) * h / w - h) / 2;
            t = y - half;
            b = y + h + half;
            break;
        }
        case SizeTop:
        case SizeBottom: {
            const double half = (w * (b - t) / h - w) / 2;
            l = x - half;
            r = x + w + half;
            break;
        }
        case SizeTopLeft:
        case SizeTopRight:
        case SizeBottomRight:
        case SizeBottomLeft: {
            const bool leftMoves = mode == SizeTopLeft || mode == SizeBottomLeft;
            const bool topMoves = mode == SizeTopLeft || mode == SizeTopRight;
            // At a corner, the dimension that has grown more in proportion decides, and the
            // opposite corner stays put. A 100 by 50 box dragged to 120 by 80 has ratios of 1.2
            // and 1.6, so the height wins and the width becomes 100 * 80 / 50 = 160.
            if ((b - t) / h > (r - l) / w) {
                const double width = w * (b - t) / h;
                if (leftMoves)
                    l = r - width;
                else
                    r = l + width;
            } else {
                const double height = (r - l) * h / w;
                if (topMoves)
                    t = b - height;
                else
                    b = t + height;
            }
            break;
        }
        default:
            return;
    }
    if (!std::isfinite(l) || !std::isfinite(t) || !std::isfinite(r) || !std::isfinite(b)) return;
    left = l, top = t, right = r, bottom = b;
}

// Like moveBoxes(), takes distances from the start of the operation and computes each box afresh
// from its start rectangle. A box with nogrow set is passed over, while the others still change.
void PatcherComponent::sizeBoxes(double dx, double dy)
{
    if (!gesture_.sizing) return;
    const int mode = gesture_.sizingMode;
    // The mode numbers run clockwise from 0 at the top-left corner: 1 is the top, 3 the right, 5
    // the bottom and 7 the left side, with the corners between them. These tests and the Size
    // names in constrainAspectRatio() have to agree.
    const bool leftMoves = mode == 0 || mode == 6 || mode == 7;
    const bool topMoves = mode == 0 || mode == 1 || mode == 2;
    const double xo0 = leftMoves ? dx : 0;
    const double wc0 = (mode == 2 || mode == 3 || mode == 4) ? dx : 0;
    const double yo0 = topMoves ? dy : 0;
    const double hc0 = (mode == 4 || mode == 5 || mode == 6) ? dy : 0;
    const bool shift = (ruv_modifiers_from_juce_modifier_keys(gesture_.currentMods, 0) & eShiftKey) != 0;
    symbol *which = rect_name(*this);

    auto *p = reinterpret_cast<jpatcher *>(patcher_);
    jpatcher_beginbulkupdate(p);
    for (auto &c : gesture_.currentBoxes) {
        if (!c) continue;
        object *box = c->getBox();
        jbox *b = B(box);
        if (b->nogrow) continue;
        // A box with growy but not growboth keeps its proportions at all times, others only with
        // shift. A box with neither flag keeps its height and changes only in width, unless shift
        // scales its font along with it.
        const bool proportional = shift || (b->growy && !b->growboth);
        const bool freeHeight = b->growy || b->growboth;
        const bool scaleFont = !freeHeight && shift && has_fontsize(box);
        const rect s = start_rect(c.getComponent(), which);
        double xo = xo0, wc = wc0, yo = yo0, hc = hc0;
        rect r = s;
        // The first pass finds the size the box will accept and puts the difference back on the
        // moving edge; the second recomputes from there, so the opposite edge stays still. With x
        // 100 and width 100, dragging the left edge by 80 leaves width 20. If the box insists on
        // 40, xo goes from 80 to 60, giving left 160 with the right edge still at 200.
        for (int pass = 0; pass < 2; ++pass) {
            double left = s.x + xo, top = s.y + yo, right = s.x + s.width + wc, bottom = s.y + s.height + hc;
            if (proportional) constrainAspectRatio(mode, left, top, right, bottom, s);
            r = {left, top, right - left, bottom - top};
            if (!freeHeight) {
                // Leaves before the height is reset and the size checked, as the font scaling
                // below needs the proportional rectangle.
                if (scaleFont) break;
                r.y = s.y;
                r.height = s.height;
            }
            rect checked = r;
            jbox_checksize(b, which, &checked);
            const bool widthChanged = checked.width != r.width, heightChanged = checked.height != r.height;
            if (widthChanged) {
                if (leftMoves)
                    xo -= checked.width - r.width;
                else
                    wc -= r.width - checked.width;
            }
            if (heightChanged) {
                if (topMoves)
                    yo -= checked.height - r.height;
                else
                    hc -= r.height - checked.height;
            }
            if (!widthChanged && !heightChanged) break;
            // If the box still refuses the recomputed size, its own answer is used, so the loop
            // ends with a size it has accepted.
            if (pass == 1) r = checked;
        }
        if (!finite(r)) continue;
        if (scaleFont) {
            // Recorded once, before the first scaling changes it, so that later steps and the
            // finish still know the original size.
            if (!c->getProperties().contains(PROP_START_FONTSIZE))
                c->getProperties().set(PROP_START_FONTSIZE, jbox_get_fontsize(box));
            jbox_setrect_scalefontsize(box, which, &r);
        } else {
            const double f = start_fontsize(c.getComponent());
            // Reached when shift has been released after scaling: the original font size comes
            // back before the unscaled rectangle is set.
            if (f > 0 && jbox_get_fontsize(box) != f) object_attr_setfloat(box, gensym("fontsize"), f);
            jbox_set_rect_for_sym(box, which, &r);
        }
    }
    jpatcher_finishbulkupdate(p);
    notifyListeners([this](PatcherComponentListener &l) { l.sizedBox(this); });
    updateDragoverFeedback(false);
}

// The flags are cleared only after the listeners have run. The badges are taken down while
// currentBoxes still lists the boxes, and the finish that empties the list comes last.
void PatcherComponent::endSizeBoxes()
{
    if (gesture_.sizing) {
        notifyListeners([this](PatcherComponentListener &l) { l.sizeBoxEnd(this); });
        gesture_.sizing = false;
        gesture_.sizingMode = SizeNone;
    }
    set_hide_when_dragging(*this, true);
    updateDragoverFeedback(true);
    finishMoveOrSizeObjects();
}

// Shared end of moving and sizing: reports each box with its start values to the controller, drops
// those values, closes the transaction and settles the view.
void PatcherComponent::finishMoveOrSizeObjects()
{
    std::vector<BoxComponent *> boxes;
    for (auto &c : gesture_.currentBoxes)
        if (c) boxes.push_back(c.getComponent());
    std::vector<object *> objects;
    for (BoxComponent *c : boxes) objects.push_back(c->getBox());
    std::vector<atom> a = object_atoms(objects);
    rect span{0, 0, 0, 0};
    if (!a.empty())
        jpatcher_boxspan(reinterpret_cast<jpatcher *>(patcher_), view_, static_cast<long>(a.size()), a.data(),
                         &span);
    symbol *which = rect_name(*this);
    for (size_t i = boxes.size(); i-- > 0;) {
        BoxComponent *c = boxes[i];
        // Read before the properties are removed; afterwards start_rect() would return the present
        // rectangle, and the change could no longer be told.
        rect start = start_rect(c, which);
        if (controller_)
            jpatchercontroller_finishmoveorsizebox(CTL(controller_), c->getBox(), which, &start,
                                                   start_fontsize(c));
        for (const juce::Identifier *id : start_ids) c->getProperties().remove(*id);
        c->getProperties().remove(PROP_START_FONTSIZE);
        c->repaint();
    }
    gesture_.currentBoxes.clear();
    // Closed after the last box has been reported, so that all of them fall in one transaction.
    // Clearing the flag keeps endGesture() from ending it a second time.
    if (gesture_.transactionOpen && controller_) jpatchercontroller_endtransaction(CTL(controller_));
    gesture_.transactionOpen = false;
    gesture_.suppressBounds = false;
    setBoundsUpdateSuppressed(false);
    if (boxes.empty()) return;
    rect visible{0, 0, 0, 0};
    if (view_ && zgetfn(view_, gensym("getvisiblecanvasrect")))
        object_method(view_, gensym("getvisiblecanvasrect"), &visible);
    // A span that shows even in part only needs the bounds updated. The view scrolls when the
    // boxes have ended up wholly outside it; spans that merely touch at an edge count as outside.
    const bool meets = span.x < visible.x + visible.width && visible.x < span.x + span.width &&
                       span.y < visible.y + visible.height && visible.y < span.y + span.height;
    if (meets)
        doUpdateBounds();
    else
        scrollViewportToShow(juce::Rectangle<double>(span.x, span.y, span.width, span.height), true);
}

void PatcherComponent::scrollSelectedObjectsIntoView(bool animate)
{
    long n = 0;
    atom *a = nullptr;
    if (boxSelection_.getSelectedObjects(&n, &a, 0, 0) != 0 || n == 0) {
        if (a) sysmem_freeptr(a);
        return;
    }
    rect span{0, 0, 0, 0};
    jpatcher_boxspan(reinterpret_cast<jpatcher *>(patcher_), view_, n, a, &span);
    sysmem_freeptr(a);
    // Leaves 20 units free on every side: a span of 50 by 30 at (100, 100) asks for 90 by 70 at
    // (80, 80).
    scrollViewportToShow(juce::Rectangle<double>(span.x - 20, span.y - 20, span.width + 40, span.height + 40),
                         animate);
}

// ---- drop feedback ----

namespace {

// The boxes marked by a badge, shared by every canvas.
std::vector<object *> &saved_hits()
{
    // These pointers may outlive their boxes, so they are only compared or turned into badge ids
    // and never followed.
    static std::vector<object *> hits;
    return hits;
}

juce::String badge_id(object *box)
{
    char text[64];
    // The address makes the id unique among existing boxes, so a badge can be found again without
    // keeping a pointer to it.
    std::snprintf(text, sizeof text, "%p_dofbadge", static_cast<void *>(box));
    return text;
}

bool rects_meet(const rect &a, const rect &b)
{
    // The comparisons are strict, so boxes that only share an edge don't meet: one from 0 to 10
    // and one from 10 to 20 stay apart.
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

bool accepts(object *candidate, object *dragged)
{
    static symbol *const test = gensym("testdragoverfeedback");
    // Any result other than null counts as yes. Callers pass only candidates already found to have
    // this method.
    return object_method(candidate, test, dragged) != nullptr;
}

}  // namespace

void PatcherComponent::addDragoverFeedbackBadge(BoxComponent *box, object *target)
{
    if (!box) return;
    // The layer doesn't own its children, so the badge lives until updateDragoverFeedback()
    // removes and deletes it.
    auto *badge = new DragoverFeedbackBadgeComponent(*box, target);
    badge->setComponentID(badge_id(box->getBox()));
    // Added hidden and shown only after its bounds are set, so it never appears at a wrong place.
    getPatchingToolsLayer()->addChildComponent(badge);
    badge->updateComponentBounds();
    badge->setVisible(true);
    badge->repaint();
}

// Marks overlaps in both directions: moved boxes lying over a box that accepts them, and boxes
// lying under a moved box that accepts those. With final set it places nothing and removes the
// badges.
void PatcherComponent::updateDragoverFeedback(bool final)
{
    // The final call has to pass this test, since the end functions clear moving and sizing before
    // they make it.
    if (!final && !gesture_.moving && !gesture_.sizing) return;
    PatcherLayerComponent *layer = getPatchingToolsLayer();
    // The badges shown, by their ids, looked up once: every moved box asks whether it
    // has one, and a move of hundreds of boxes usually has none at all.
    std::unordered_map<juce::String, DragoverFeedbackBadgeComponent *> badges;
    for (juce::Component *child : layer->getChildren())
        if (auto *badge = dynamic_cast<DragoverFeedbackBadgeComponent *>(child))
            badges.emplace(badge->getComponentID(), badge);
    auto find_badge = [&](object *box) -> DragoverFeedbackBadgeComponent * {
        if (badges.empty()) return nullptr;
        const auto it = badges.find(badge_id(box));
        return it == badges.end() ? nullptr : it->second;
    };
    auto remove_badge = [&](object *box) {
        if (auto *badge = find_badge(box)) {
            badges.erase(badge->getComponentID());
            layer->removeChildComponent(badge);
            delete badge;
        }
    };
    auto place_badge = [&](BoxComponent *c, object *target) {
        if (auto *badge = find_badge(c->getBox())) {
            // An existing badge is only repositioned and keeps the target it was created with.
            badge->updateComponentBounds();
            return;
        }
        addDragoverFeedbackBadge(c, target);
        const juce::String id = badge_id(c->getBox());
        // Looked up again because the add function returns nothing. Without the map entry, a later
        // removal in this same call would not find the new badge.
        if (auto *badge = dynamic_cast<DragoverFeedbackBadgeComponent *>(layer->findChildWithID(id)))
            badges.emplace(id, badge);
    };

    static symbol *const test = gensym("testdragoverfeedback");
    symbol *which = rect_name(*this);
    std::vector<object *> candidates;
    for (object *b = jpatcher_get_firstobject(patcher_); b; b = jbox_get_nextobject(b))
        if (zgetfn(b, test)) candidates.push_back(b);

    std::vector<object *> noted;
    for (auto &cp : gesture_.currentBoxes) {
        BoxComponent *c = cp.getComponent();
        if (!c) continue;
        object *box = c->getBox();
        rect br{0, 0, 0, 0};
        jbox_get_rect_for_sym(box, which, &br);
        bool answered = false;
        for (object *cand : candidates) {
            rect cr{0, 0, 0, 0};
            jbox_get_rect_for_sym(cand, which, &cr);
            if (!rects_meet(br, cr)) continue;
            // A box with a real area always meets itself, and that is how a moved box that can
            // accept others gets into noted for the second pass.
            if (cand == box) {
                noted.push_back(box);
                continue;
            }
            if (!final && accepts(cand, box)) {
                place_badge(c, cand);
                answered = true;
            }
        }
        // A badge goes as soon as no candidate under the box accepts it any longer.
        if (final || !answered) remove_badge(box);
    }

    std::vector<object *> hits;
    if (!final) {
        // The roles are reversed here: the moved box is the one asked, and each other box it
        // overlaps and accepts gets the badge. These boxes are not in currentBoxes, so hits has to
        // remember them for the next call.
        for (object *b : noted) {
            rect br{0, 0, 0, 0};
            jbox_get_rect_for_sym(b, which, &br);
            for (object *d = jpatcher_get_firstobject(patcher_); d; d = jbox_get_nextobject(d)) {
                if (d == b) continue;
                rect dr{0, 0, 0, 0};
                jbox_get_rect_for_sym(d, which, &dr);
                if (!rects_meet(br, dr) || !accepts(b, d)) continue;
                if (BoxComponent *dc = boxComponentFromBox(d)) {
                    place_badge(dc, b);
                    hits.push_back(d);
                }
            }
        }
    }
    const std::unordered_set<object *> keep(hits.begin(), hits.end());
    // Boxes marked last time but not now lose their badge. On the final call hits is empty, so all
    // of them do.
    for (object *old : saved_hits())
        if (!keep.count(old)) remove_badge(old);
    saved_hits() = hits;
}
