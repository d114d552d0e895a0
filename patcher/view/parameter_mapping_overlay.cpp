// The mapping overlay of a canvas: what it paints over the boxes while mappings are
// learned, and how a click on it finds the box under the pointer in this canvas or
// in a patcher shown inside one of its boxes.
#include "patcher/view/parameter_mapping_overlay.h"

#include "graphics/jgraphics/jmouse_internal.h"
#include "patcher/view/canvas_gesture.h"
#include "patcher/view/components/box_component.h"
#include "patcher/view/patcher_component.h"
#include "patcher/view/patcherview_internal.h"
#include "ruv/atom.h"
#include "ruv/dispatch.h"
#include "ruv/eventcontext.h"
#include "ruv/jbox.h"
#include "ruv/jmenu.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller_edits.h"
#include "ruv/object.h"
#include "ruv/parameter.h"
#include "ruv/parameter_map.h"
#include "ruv/patcher.h"
#include "ruv/patcher_context.h"
#include "ruv/symbol.h"

namespace {

// What a click on the overlay found.
struct _overlay_mouseeventinfo {
    ParameterMappingOverlay *overlay;
    // Limits the search to views inside the window that was clicked, since a patcher can be open
    // in several.
    object *topview;
    // Borrowed from mouseDown and valid just for the duration of that call.
    const juce::MouseEvent *event;
    BoxComponent *box;
    object *view;
};

// The view writes its overlay through the pointer argument; c stays null when there is no view.
juce::Component *overlay_of(object *view)
{
    juce::Component *c = nullptr;
    if (view) object_method(view, gensym("mappingoverlaycomponent"), &c);
    return c;
}

// The box component of that canvas at the component found, else none: a component
// of another canvas (a patcher shown inside a box) is that canvas's to find.
BoxComponent *box_of(juce::Component *found, juce::Component *content)
{
    // Climbs from the component that was hit towards the canvas content, so a hit on some inner
    // part of a box still yields the box.
    for (juce::Component *c = found; c && c != content; c = c->getParentComponent()) {
        if (auto *box = dynamic_cast<BoxComponent *>(c)) return box;
        if (dynamic_cast<PatcherComponent *>(c)) return nullptr;
    }
    return nullptr;
}

// Called for each patcher that jpatcher_traverse visits. It looks for the view of that patcher
// lying in the clicked window, hit-tests that view's content and returns 1 once a box is found,
// with box and view filled in.
long overlay_getparameterboxundermouse(jpatcher *p, void *data)
{
    auto *info = static_cast<_overlay_mouseeventinfo *>(data);
    for (object *v = jpatcher_get_firstview(reinterpret_cast<object *>(p)); v;
         v = patcherview_get_nextview(v)) {
        object *top = patcherview_get_topview(v);
        if (top != info->topview || overlay_of(top) != info->overlay) continue;
        juce::Component *own = overlay_of(v);
        juce::Component *content = nullptr;
        object_method(v, gensym("patchercontentcomponent"), &content);
        if (own && content) {
            // The overlay covers the boxes and would itself be the component found. It is made
            // transparent to clicks for the hit test, then restored so that the next click reaches
            // it again.
            own->setInterceptsMouseClicks(false, true);
            // The event is relative to the clicked overlay, while getComponentAt wants a point in
            // the content's own coordinates; for a nested patcher the two differ.
            const juce::Point<int> at = info->event->getEventRelativeTo(content).getPosition();
            juce::Component *found = content->getComponentAt(at);
            own->setInterceptsMouseClicks(true, true);
            if (BoxComponent *box = box_of(found, content)) {
                info->box = box;
                info->view = v;
                return 1;
            }
        }
        // The matching view has been tested, hit or miss, so further views of this patcher are not
        // tried.
        break;
    }
    return 0;
}

// Clears the earlier result first, because mouseDown may search twice with the same info. Success
// is judged by info.box, not by the traversal's result.
bool find_box(_overlay_mouseeventinfo &info, object *patcher)
{
    info.box = nullptr;
    info.view = nullptr;
    long result = 0;
    jpatcher_traverse(reinterpret_cast<jpatcher *>(patcher), overlay_getparameterboxundermouse, &info,
                      &result);
    return info.box != nullptr;
}

bool any_modifier(const juce::ModifierKeys &m)
{
    return m.isShiftDown() || m.isCtrlDown() || m.isAltDown() || (m.getRawFlags() & kRuvSuperModifier);
}

// A box that holds no parameter but could be switched into one.
bool is_candidate(object *patcher, object *box)
{
    return !parameter_api_objectismappable(patcher, box, 0) &&
           parameter_api_objectismappable(patcher, box, 1);
}

// Returns true when the click has been dealt with; false sends mouseDown on to the context menu or
// to clearing the focus. A plain click gives the box the learning focus. Ctrl alone on a candidate
// first turns it into a parameter, then gives it the focus. Other modifier combinations return
// false.
bool overlay_enableparameterboxundermouse(_overlay_mouseeventinfo &info, object *patcher,
                                          const juce::ModifierKeys &mods)
{
    if (!find_box(info, patcher)) return false;
    object *box = info.box->getBox();
    if (!any_modifier(mods)) return info.overlay->enableLearningForBoxComponent(info.box);
    const bool command = mods.isCtrlDown() && !mods.isShiftDown() && !mods.isAltDown() &&
                         !(mods.getRawFlags() & kRuvSuperModifier);
    if (!command || !is_candidate(patcher, box)) return false;
    // The box may sit in a nested patcher, so the controller comes from the box's own patcher and
    // not from the canvas's.
    object *boxpatcher = jbox_get_patcher(box);
    auto *c =
        reinterpret_cast<jpatchercontroller *>(boxpatcher ? jpatcher_get_controller(boxpatcher) : nullptr);
    if (!c) return false;
    atom target, on;
    // The attribute is set on the object inside the box, not on the box.
    atom_setobj(&target, jbox_get_object(box));
    atom_setlong(&on, 1);
    // Switched on while learning, the parameter takes the object's own range.
    eventcontext_begin(16, 0x1000, nullptr, nullptr);
    jpatchercontroller_setattr(c, 1, &target, gensym("parameter_enable"), -1, 1, &on);
    eventcontext_end();
    info.overlay->enableLearningForBoxComponent(info.box);
    return true;
}

// The view remembers the clicked box in mappingctxbox while the menu is up, and the field is
// cleared afterwards. Nothing is shown when the menu, the view or the box is lacking.
void overlay_showcontextmenu(_overlay_mouseeventinfo &info)
{
    t_jmenu *menu = jmenu_lookup(gensym("boxmappingcontextmenu"));
    patcherview *v = patcherview_cast(info.view);
    if (!menu || !v || !info.box) return;
    v->mappingctxbox = info.box->getBox();
    const juce::Point<int> at = info.event->getScreenPosition();
    // The coordinates are widened to pointer size because the untyped message call passes its
    // arguments as pointers.
    object_method(info.view, gensym("popupmenu"), menu, reinterpret_cast<void *>(static_cast<long>(at.x)),
                  reinterpret_cast<void *>(static_cast<long>(at.y)));
    // The view may have gone with the menu's command.
    if (patcherview *still = patcherview_cast(info.view)) still->mappingctxbox = nullptr;
}

// Moves each edge inwards by m. A rectangle at (10, 10) of 100 by 40 with m = 6 becomes (16, 16)
// of 88 by 28; one too small for the margin ends with size zero instead of a negative one.
juce::Rectangle<int> inset(juce::Rectangle<int> r, int m)
{
    return {r.getX() + m, r.getY() + m, std::max(0, r.getWidth() - 2 * m),
            std::max(0, r.getHeight() - 2 * m)};
}

// The opposite of inset: each edge moves outwards by a, so the size grows by twice that.
juce::Rectangle<int> grown(juce::Rectangle<int> r, int a)
{
    return {r.getX() - a, r.getY() - a, std::max(0, r.getWidth() + 2 * a),
            std::max(0, r.getHeight() + 2 * a)};
}

}  // namespace

ParameterMappingOverlay::ParameterMappingOverlay(PatcherComponent *canvas)
    : canvas_(canvas), colour_(juce::Colours::red), srctype_(gensym(""))
{
    setOpaque(false);
    object *patcher = canvas ? canvas->getPatcher() : nullptr;
    // Decided once, at construction. When false, paint leaves at once, while mouseDown does not
    // look at it.
    draws_ = !(patcher && jpatcher_is_in_ruvtilde(reinterpret_cast<jpatcher *>(patcher)));
}

// A fade may still be running, and the animator must not go on working on a component that is
// being destroyed.
ParameterMappingOverlay::~ParameterMappingOverlay()
{
    juce::Desktop::getInstance().getAnimator().cancelAnimation(this, false);
}

// A null rgb keeps the colour from before. Colour and source type are stored before
// updateVisibility, so the repaint it causes already uses them. The three components are read as
// fractions from 0 to 1, and alpha is fixed at 1.
void ParameterMappingOverlay::enableMapping(bool on, symbol *srctype, const double *rgb)
{
    if (rgb)
        colour_ = juce::Colour::fromFloatRGBA(static_cast<float>(rgb[0]), static_cast<float>(rgb[1]),
                                              static_cast<float>(rgb[2]), 1.0f);
    srctype_ = on && srctype ? srctype : gensym("");
    updateVisibility(on);
}

void ParameterMappingOverlay::updateVisibility(bool show)
{
    auto &animator = juce::Desktop::getInstance().getAnimator();
    if (show) {
        if (isVisible()) {
            repaint();
        } else if (PatcherComponent::s_boxfadetime > 0) {
            animator.fadeIn(this, PatcherComponent::s_boxfadetime);
            setVisible(true);
        } else {
            // An earlier fade can have left the alpha below 1, so it is reset when the overlay
            // appears without one.
            setAlpha(1.0f);
            setVisible(true);
        }
    } else if (isVisible()) {
        // A time of zero hides the overlay at once.
        animator.fadeOut(this, 0);
        setVisible(false);
    } else {
        repaint();
    }
}

bool ParameterMappingOverlay::enableLearningForBoxComponent(BoxComponent *box)
{
    object *patcher = canvas_ ? canvas_->getPatcher() : nullptr;
    // The name is looked up in the canvas's patcher, the same one that then receives the learning
    // focus. A null name means the box has no parameter there, and the focus stays where it was.
    symbol *name = box && patcher ? parameter_api_getparamname(patcher, box->getBox()) : nullptr;
    if (!name) return false;
    parameter_map_setlearning_forparameter(patcher, name);
    return true;
}

// The super modifier or the right button asks for the context menu, which opens when there is a
// box under the pointer. Other clicks try to set the learning focus first; if that fails, a box
// gets the menu, and a click on empty canvas clears the focus by passing a null name.
void ParameterMappingOverlay::mouseDown(const juce::MouseEvent &e)
{
    object *patcher = canvas_ ? canvas_->getPatcher() : nullptr;
    object *view = canvas_ ? canvas_->getView() : nullptr;
    if (!patcher || !view) return;
    _overlay_mouseeventinfo info{this, patcherview_get_topview(view), &e, nullptr, nullptr};
    const juce::ModifierKeys mods = canvas_modifiers(e);
    const bool popup = (mods.getRawFlags() & kRuvSuperModifier) || mods.isRightButtonDown();
    // A menu command can close the view and delete this overlay, so the pointer is checked before
    // the final repaint.
    juce::Component::SafePointer<ParameterMappingOverlay> self(this);
    if (popup) {
        if (find_box(info, patcher)) overlay_showcontextmenu(info);
    } else if (!overlay_enableparameterboxundermouse(info, patcher, mods)) {
        if (find_box(info, patcher))
            overlay_showcontextmenu(info);
        else
            parameter_map_setlearning_forparameter(patcher, nullptr);
    }
    if (self) repaint();
}

// Sorts the boxes into groups, paints tint, dashed frames, focus outline and marks, then excludes
// the clear areas and lays the wash over the rest. The order matters, because the exclusions would
// also cut the tints away.
void ParameterMappingOverlay::paint(juce::Graphics &g)
{
    if (!draws_ || !canvas_) return;
    object *patcher = canvas_->getPatcher();
    object *view = canvas_->getView();
    const bool presentation = canvas_->getPresentation();
    const double zoom = canvas_->getZoomFactor();
    object *focusbox =
        view ? static_cast<object *>(object_method(view, gensym("getlearningfocusbox"))) : nullptr;

    // A RectangleList splits rectangles that overlap instead of storing both, so a translucent
    // fill is not laid twice where boxes overlap.
    juce::RectangleList<int> params, candidates, embedded, marks;
    juce::Rectangle<int> focus;
    double focusWidth = 0;
    for (const auto &cp : canvas_->getBoxComponents()) {
        BoxComponent *c = cp.get();
        if (!c) continue;
        object *box = c->getBox();
        // In presentation mode, boxes that are not part of the presentation are skipped.
        if (presentation && !reinterpret_cast<jbox *>(box)->presentation) continue;
        const juce::Rectangle<int> r = getLocalArea(c, c->getLocalBounds());
        // The component is larger than the box it shows by a margin on each side, scaled here to
        // screen pixels. A margin of 6 at zoom 1.5 gives 9, so inner lies 9 pixels inside the
        // component.
        const double margin = c->getMargin() * zoom;
        const juce::Rectangle<int> inner = inset(r, static_cast<int>(margin));
        if (parameter_api_objectismappable(patcher, box, 0)) {
            if (box == focusbox) {
                // The focused box's tint reaches half the margin further out, under the outline
                // drawn later: 4 pixels for a margin of 9.
                params.add(grown(inner, static_cast<int>(margin * 0.5)));
                focus = inner;
                focusWidth = margin;
            } else {
                params.add(inner);
            }
            // The mark is a 5 pixel square just inside the top right corner. For a box with right
            // edge 100 and top 20 it covers x from 94 to 99 and y from 21 to 26.
            if (canvas_->isBoxMapped(c, srctype_)) marks.add({inner.getRight() - 6, inner.getY() + 1, 5, 5});
        } else if (parameter_api_objectismappable(patcher, box, 1)) {
            candidates.add(inner);
        } else if (c->doesDisplayPatcherView()) {
            // Boxes of these two classes are left out of the list, so the wash covers them.
            symbol *cls = object_classname(jbox_get_object(box));
            if (cls != gensym("ruv~") && cls != gensym("vrvd~")) embedded.add(inner);
        }
    }

    const juce::Colour tint = colour_.withMultipliedSaturation(1.5f);
    if (!params.isEmpty()) {
        g.setColour(tint.withAlpha(0.2f));
        g.fillRectList(params);
    }
    if (!candidates.isEmpty()) {
        const juce::Path outline = candidates.toPath();
        juce::Path stroke;
        // A solid, fainter line goes under the dashes, so the frame stays visible in the gaps
        // between them.
        juce::PathStrokeType(4.0f).createStrokedPath(stroke, outline, {}, 4.0f);
        g.setColour(tint.withAlpha(0.45f));
        g.fillPath(stroke);
        // Dash length follows the zoom, 5 pixels at 1 and 10 at 2, while the line stays 4 wide.
        const float dash = static_cast<float>(5.0 * zoom);
        const float dashes[] = {dash, dash, dash, dash};
        juce::Path dashed;
        juce::PathStrokeType(4.0f).createDashedStroke(dashed, outline, dashes, 4, {}, 1.0f);
        g.setColour(tint.withAlpha(0.7f));
        g.fillPath(dashed);
    }
    if (focus.getWidth() > 0 && focus.getHeight() > 0) {
        // The outline is centred a quarter margin outside the box and is half a margin wide, so it
        // fills about the inner half of the margin. For a margin of 9 the offset is 2 and the
        // width 4.5.
        const int l = static_cast<int>(0.25 * focusWidth);
        juce::Path outline;
        outline.addRectangle(grown(focus, l).toFloat());
        g.setColour(colour_.withMultipliedSaturation(0.6f));
        g.strokePath(outline, juce::PathStrokeType(static_cast<float>(focusWidth * 0.5)));
    }
    if (!marks.isEmpty()) {
        g.setColour(colour_.darker(0.4f).withAlpha(0.8f));
        g.fillRectList(marks);
    }
    // Parameter boxes and patchers shown inside boxes stay clear of the wash.
    juce::RectangleList<int> clear = params;
    // Keeps a 3 pixel rim of the overlay out of the parameter areas, so those do not cut into the
    // border drawn last. The embedded patchers are added afterwards and are not trimmed.
    clear.clipTo(getLocalBounds().reduced(3));
    clear.add(embedded);
    // Half of the 4 pixel frame lies outside the candidate's rectangle, so 2 pixels more are taken
    // away; where a candidate overlaps a clear area, it is washed.
    for (const juce::Rectangle<int> &r : candidates) clear.subtract(grown(r, 2));
    // Each exclusion stays in force for the rest of paint, so it also applies to the border below.
    for (const juce::Rectangle<int> &r : clear) g.excludeClipRegion(r);
    g.fillAll(juce::Colours::whitesmoke.withAlpha(0.5f));
    // Views nested in another one get no border; the top view alone frames the window.
    if (view && patcherview_get_topview(view) == view) {
        g.setColour(colour_.withMultipliedSaturation(0.5f));
        // The line is centred on the component's edge, so 3 of its 6 pixels are visible, the same
        // width as the rim kept above.
        g.drawRoundedRectangle(0, 0, static_cast<float>(getWidth()), static_cast<float>(getHeight()), 0, 6);
    }
}
