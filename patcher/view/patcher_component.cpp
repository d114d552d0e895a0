// The canvas's component tree: construction and destruction, the visibility pass
// that follows the view's locked and presentation states, the keyboard focus
// traverser and the shared look and feel of canvases.
#include "patcher/view/patcher_component.h"

#include "patcher/view/components/box_scaling_component.h"
#include "patcher/view/components/inspector_button.h"

#include "patcher/document/jpatcher_internal.h"
#include "patcher/view/canvas_overlays.h"
#include "patcher/view/canvas_snap.h"
#include "patcher/view/components/box_scaling_component.h"
#include "patcher/view/components/box_sizing_component.h"
#include "patcher/view/components/patchline_handle_component.h"
#include "patcher/view/dragover_badge.h"
#include "patcher/view/parameter_mapping_overlay.h"
#include "patcher/view/patcherview_internal.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

// Boxes draw from images of their own; only when about a thousand of them are in view
// does drawing them one by one cost more than keeping the whole layer in one image.
constexpr int kFewestBoxesForLayerImage = 1000;

// Callback of the canvas's bounds qelem: the constructor registers it with `this`, which arrives
// here as `canvas`. The destructor frees the qelem, so the raw pointer must not be used past that
// point.
void bounds_task(PatcherComponent *canvas)
{
    PatcherComponent::updateBoundsForPatcherComponent(canvas);
}

// Components and their children take clicks, or not.
void set_clicks(juce::Component *c, bool on)
{
    c->setInterceptsMouseClicks(on, on);
}

}  // namespace

PatcherContentComponent::PatcherContentComponent(PatcherComponent &owner) : owner_(owner)
{
    setWantsKeyboardFocus(true);
    setFocusContainerType(FocusContainerType::keyboardFocusContainer);
}

std::unique_ptr<juce::ComponentTraverser> PatcherContentComponent::createKeyboardFocusTraverser()
{
    // The traverser keeps a reference to the canvas, not to this component, because it looks up
    // boxes through the canvas's patcher and tables.
    return std::make_unique<PatcherKeyboardFocusTraverser>(owner_);
}

// Reads the name stored in `attribute` on the focused box, finds the box of that name in the
// patcher and returns its component. Every failure ends in `fallback`: an unlocked view, a
// component that is no box, an empty name, an unknown name, or a target that does not want the
// focus.
juce::Component *PatcherKeyboardFocusTraverser::follow(juce::Component *current, const char *attribute,
                                                       juce::Component *fallback)
{
    // A dynamic_cast of null gives null, so the cast may come before the test of `current`.
    auto *boxc = dynamic_cast<BoxComponent *>(current);
    if (!current || !canvas_.getLocked() || !boxc || !boxc->getBox()) return fallback;
    symbol *name = object_attr_getsym(boxc->getBox(), gensym(attribute));
    if (!name || name == gensym("")) return fallback;
    auto *p = reinterpret_cast<jpatcher *>(canvas_.getPatcher());
    // A variable name wins over an id: when one box has the name as its varname and another has it
    // as its id, the first one is taken.
    object *target = jpatcher_getboxfromvarname(p, name);
    if (!target) target = jpatcher_getboxfromid(p, name);
    if (!target) return fallback;
    BoxComponent *c = canvas_.boxComponentFromBox(target);
    return c && c->getWantsKeyboardFocus() ? c : fallback;
}

juce::Component *PatcherKeyboardFocusTraverser::getNextComponent(juce::Component *current)
{
    return follow(current, "nextfocus", canvas_.getContentComponent());
}

juce::Component *PatcherKeyboardFocusTraverser::getPreviousComponent(juce::Component *current)
{
    // Backwards the fallback is the canvas itself, while forwards it is the content component.
    return follow(current, "prevfocus", &canvas_);
}

PatcherComponent::PatcherComponent(object *patcher, object *view)
    : DragRecipient(this), patcher_(patcher), view_(view)
{
    boundsTask_ = qelem_new(this, reinterpret_cast<method>(bounds_task));
    content_ = std::make_unique<PatcherContentComponent>(*this);
    world_ = std::make_unique<juce::Component>();
    for (auto &layer : layers_) layer = std::make_unique<PatcherLayerComponent>();
    // The world and the layers let clicks on their empty parts fall through to the content
    // component, while their children can still be hit.
    world_->setInterceptsMouseClicks(false, true);
    for (auto &layer : layers_) layer->setInterceptsMouseClicks(false, true);
    // Cords are not hit either, so a press on one goes to whatever lies beneath this layer.
    getPatchlineLayer()->setInterceptsMouseClicks(false, false);
    // Thousands of boxes and cords are drawn from one image per layer, so that a
    // repaint draws again only what changed.
    getBackgroundBoxLayer()->setBufferLayerToImage(true);
    getBoxLayer()->setBufferLayerToImage(true);
    getPatchlineLayer()->setBufferLayerToImage(true);
    // Only the two box layers get a threshold. The cord layer keeps the default of 0 and so uses
    // its image whatever the number of cords.
    getBackgroundBoxLayer()->setFewestChildrenForImage(kFewestBoxesForLayerImage);
    getBoxLayer()->setFewestChildrenForImage(kFewestBoxesForLayerImage);
    // An image is worth making only once it is painted from: the layers draw their
    // children directly on their first paint and make their images on the second.
    getBackgroundBoxLayer()->setImageFromSecondPaint(true);
    getBoxLayer()->setImageFromSecondPaint(true);
    getPatchlineLayer()->setImageFromSecondPaint(true);
    zoom_ = std::make_unique<ZoomController>(*this, *world_);
    boxSelection_.setOwner(this);
    lineSelection_.setOwner(this);
    controller_ = jpatcher_get_controller(patcher_);

    content_->addAndMakeVisible(*world_);
    // Layers are added in the order of the enum, later ones in front: background boxes lowest,
    // patching tools on top. The visibility pass later moves the cord layer.
    for (auto &layer : layers_) world_->addAndMakeVisible(*layer);
    viewport_ = std::make_unique<PatcherViewport>(*this);
    addAndMakeVisible(*viewport_);
    viewport_->setLookAndFeel(PatcherLookAndFeel::getInstance());
    // False leaves ownership with `content_`; the viewport must not delete the component.
    viewport_->setViewedComponent(content_.get(), false);
    make_canvas_listeners(*this);
    // The negative offset puts the world point (kWorldOrigin, kWorldOrigin) on the content's
    // top-left corner, which leaves room in the world to the left of it and above it.
    world_->setBounds(-ZoomController::kWorldOrigin, -ZoomController::kWorldOrigin,
                      ZoomController::kWorldSize, ZoomController::kWorldSize);
    // Each layer fills the world from (0, 0), so layer coordinates and world coordinates are the
    // same.
    for (auto &layer : layers_) layer->setBounds(0, 0, world_->getWidth(), world_->getHeight());
    freeCachedImages();
}

PatcherComponent::~PatcherComponent()
{
    // Cords still following the mouse belong to no gesture any more.
    std::vector<PendingLine> pending = std::move(connect_.pending);
    connect_.pending.clear();
    // The loop runs over a local list because freeing a cord can lead back to forgetPendingLine,
    // which changes the member list. The validity test skips cords that have already gone.
    for (const PendingLine &p : pending)
        if (jpatchline_valid(p.line)) object_free(p.line);
    // Listeners hold children and cursors of the canvas.
    listeners_.clear();
    autoScroll_.reset();
    gesture_.currentBoxes.clear();
    // This map and the retired list hold iterators into `sizingComponents_`, so both are emptied
    // before that list is cleared.
    sizingByBox_.clear();
    retiredSizing_.clear();
    // The handles' layer lets go of them all at once: deleted one by one, each would be
    // looked for among all the others.
    if (juce::Component *layer = getHideWhenDraggingLayer()) layer->removeAllChildren();
    sizingComponents_.clear();
    scaling_.reset();
    inspectorButton_.reset();
    deleteAllTinges();
    paletteTarget_.reset();
    disableScreen_.reset();
    deleteAllDragoverFeedbackBadges();
    lineSelection_.deselectAll();
    // Components leave their layer before they are deleted. The table of raw pointers is cleared
    // first, so that no lookup finds a component being destroyed.
    for (auto &c : lineComponents_)
        if (auto *parent = c->getParentComponent()) parent->removeChildComponent(c.get());
    lineTable_.clear();
    lineComponents_.clear();
    // The cords' handles that went with their selection.
    deleteRetiredHandles();
    boxSelection_.deselectAll();
    // Running animations are stopped where they are, without a jump to their final bounds, before
    // the box components go.
    if (auto *animator = canvas_animator(false))
        for (auto &c : boxComponents_) animator->cancelAnimation(c.get(), false);
    for (auto &c : boxComponents_)
        if (auto *parent = c->getParentComponent()) parent->removeChildComponent(c.get());
    boxTable_.clear();
    boxComponents_.clear();
    if (viewport_) {
        // The viewport lets go of the content and of the shared look and feel before it is
        // deleted; `content_` itself lives on until the members are destroyed.
        viewport_->setViewedComponent(nullptr, false);
        viewport_->setLookAndFeel(nullptr);
    }
    viewport_.reset();
    if (boundsTask_) qelem_free(boundsTask_);
    boundsTask_ = nullptr;
}

// The viewport needs its size first, since the visibility pass reads and restores the view
// position.
void PatcherComponent::initBoundsAndVisibility()
{
    resized();
    updateVisibilityOfContent(false);
}

void PatcherComponent::resized()
{
    // The viewport is made late in the constructor, so a resize can come before there is one.
    if (viewport_) viewport_->setBounds(getLocalBounds());
    if (view_) object_method(view_, gensym("resizenotify"));
    doUpdateBounds();
}

void PatcherComponent::freeCachedImages()
{
    for (auto &c : boxComponents_) {
        auto *b = reinterpret_cast<jbox *>(c->getBox());
        if (b && b->useimagebuffer) {
            // Turning buffering off drops the old image; applyBuffering then sets it up again from
            // the box's current state. Boxes without `useimagebuffer` are left alone.
            c->setBuffered(false);
            c->applyBuffering();
        }
    }
    if (viewport_) viewport_->setBufferedToImage(false);
}

void PatcherComponent::visibilityChanged()
{
    // isShowing also depends on the ancestors, which is why a change of the parent hierarchy runs
    // this too. Clearing the near state lets listeners see the exit from whatever the mouse was
    // near.
    if (!isShowing()) {
        updateMouseNearParameters(HitNone, nullptr, 0);
        freeCachedImages();
    }
}

void PatcherComponent::parentHierarchyChanged()
{
    visibilityChanged();
}

void PatcherComponent::lookAndFeelChanged()
{
    if (view_) object_method(view_, gensym("updatelookandfeel"));
}

void PatcherComponent::focusGained(FocusChangeType)
{
    // The focus is passed on because the content component is the one that handles keys.
    if (content_ && content_->isShowing()) content_->grabKeyboardFocus();
}

bool PatcherComponent::hitTest(int x, int y)
{
    return juce::Component::hitTest(x, y);
}

bool PatcherComponent::getLocked() const
{
    // Without a valid view the canvas counts as unlocked, and likewise as not in presentation.
    patcherview *v = patcherview_cast(view_);
    return v && v->locked;
}

bool PatcherComponent::getPresentation() const
{
    patcherview *v = patcherview_cast(view_);
    return v && v->presentation;
}

// With a null box this answers for the view alone. With a box, the box's object can opt out: if it
// has the method and the method answers non-zero, the result is false although the view's setting
// is on.
bool PatcherComponent::getAutoLockUnselected(BoxComponent *box) const
{
    patcherview *v = patcherview_cast(view_);
    if (!v || !v->autolockunselected) return false;
    if (!box) return true;
    object *b = box->getBox();
    return !(zgetfn(b, gensym("noautolockunselected")) && object_method(b, gensym("noautolockunselected")));
}

BoxComponent *PatcherComponent::boxComponentFromBox(object *box) const
{
    auto it = boxTable_.find(box);
    return it == boxTable_.end() ? nullptr : it->second;
}

PatchlineComponent *PatcherComponent::lineComponentFromLine(object *line) const
{
    auto it = lineTable_.find(line);
    return it == lineTable_.end() ? nullptr : it->second;
}

void PatcherComponent::deleteAllDragoverFeedbackBadges()
{
    PatcherLayerComponent *layer = getPatchingToolsLayer();
    if (!layer) return;
    // Counting down keeps the remaining indices right as children are removed. The layer does not
    // own its children, so each badge is deleted here.
    for (int i = layer->getNumChildComponents(); i-- > 0;)
        if (auto *badge = dynamic_cast<DragoverFeedbackBadgeComponent *>(layer->getChildComponent(i))) {
            layer->removeChildComponent(badge);
            delete badge;
        }
}

bool PatcherComponent::lineShown(object *line, bool locked, bool presentation) const
{
    // Presentation shows no cords at all. In the patching view a hidden cord disappears only when
    // locked, so it can still be seen and edited when unlocked.
    return !presentation && (!locked || !jpatchline_get_hidden(line));
}

void PatcherComponent::applyIgnoreClick(BoxComponent *c, bool locked)
{
    // The box's setting counts only while locked; an unlocked box takes clicks regardless, so it
    // can still be selected and moved.
    set_clicks(c, !(locked && jbox_get_ignoreclick(c->getBox())));
}

// Brings boxes, cords, layers and scroll position in line with the locked and presentation states.
// Safe to repeat: everything is worked out from the current state, not from the previous one.
void PatcherComponent::updateVisibilityOfContent(bool animate)
{
    int t = 0;
    if (isShowing()) {
        if (!animate) {
            // Without `animate` a canvas on screen still uses the short fade time; `t` stays 0
            // only when the canvas is not showing, and then everything changes at once.
            t = s_boxfadetime;
        } else {
            t = static_cast<int>(object_attr_getlong(patcher_, gensym("boxanimatetime")));
            // Shift slows the animation down sevenfold: a time of 200 becomes 1400 ms.
            if (juce::ModifierKeys::currentModifiers.isShiftDown()) t *= 7;
        }
    }
    viewport_->notifyLocked();
    content_->updateOpaque();
    const bool locked = getLocked(), presentation = getPresentation();
    if (locked || presentation) removeInspectorButton();
    // The scaling overlay belongs to the unlocked patching view.
    if (locked) deleteScalingComponent();
    if (isShowing() || isOnDesktop()) grabKeyboardFocus();
    if (animate) zoom_->setAnimationTime(t);

    for (auto &cp : boxComponents_) {
        BoxComponent *c = cp.get();
        auto *b = reinterpret_cast<jbox *>(c->getBox());
        // Hidden counts only when locked, and presentation also asks for the box's own flag. A
        // hidden box with that flag set therefore shows in an unlocked presentation and disappears
        // once the view is locked.
        bool show = !(locked && b->hidden);
        if (show && presentation) show = b->presentation != 0;
        const juce::Rectangle<int> target = c->getComponentBounds();
        // A box that was never painted has no earlier look to animate from, so it is put in place
        // directly.
        if (t > 0 && c->hasBeenPainted()) {
            if (show) c->setVisible(true);
            canvas_animator(true)->animateComponent(c, target, show ? 1.0f : 0.0f, t, !show, 1.0, 1.0);
            if (!show) c->setVisible(false);
        } else {
            // An animation still under way would carry the box off from the bounds set next.
            if (auto *animator = canvas_animator(false)) animator->cancelAnimation(c, false);
            c->setAlpha(show ? 1.0f : 0.0f);
            c->setBounds(target);
            c->setVisible(show);
        }
        c->repaint();
        c->notify_locked(locked);
        applyIgnoreClick(c, locked);
    }

    if (view_) object_notify(view_, gensym("startdrag"), nullptr);
    boxSelection_.updateSelectionForView();
    lineSelection_.updateSelectionForView();
    if (view_) object_notify(view_, gensym("enddrag"), nullptr);
    if (animate) zoom_->setAnimationTime(0);

    PatcherLayerComponent *lines = getPatchlineLayer();
    // Locked, the cords lie behind the boxes; unlocked, they lie just behind the tools layer and
    // so in front of the boxes.
    lines->toBehind(locked ? getBoxLayer() : getToolsLayer());
    lines->setVisible(true);
    getPatchingToolsLayer()->setVisible(!presentation);

    for (auto &cp : lineComponents_) {
        PatchlineComponent *c = cp.get();
        if (lineShown(c->getLine(), locked, presentation)) {
            // Cords that show appear at once, with full alpha in case an earlier fade lowered it;
            // only cords that go are faded.
            c->updateComponentBounds();
            c->setAlpha(1.0f);
            c->setVisible(true);
        } else if (t > 0 && c->hasBeenPainted()) {
            fadeOutAndHide(c, t);
        } else {
            c->setVisible(false);
        }
    }

    patchernotify_bglocked();
    if (locked || presentation) content_->setMouseCursor(juce::MouseCursor::NormalCursor);

    // The canvas point at the top-left of the view stays there.
    double px = 0, py = 0;
    // The canvas point is read before doUpdateBounds, which may move the canvas origin within the
    // content, and converted back afterwards. At zoom 1, with (100, 50) at the corner and the
    // origin moving from pixel (0, 0) to (300, 0), the new view position is (400, 50).
    componentPositionToCanvas(content_.get(), viewport_->getViewPositionX(), viewport_->getViewPositionY(),
                              px, py);
    int ox = 0, oy = 0;
    canvasToComponentPosition(content_.get(), 0, 0, ox, oy);
    viewport_->setViewPosition(ox, oy);
    doUpdateBounds();
    int nx = 0, ny = 0;
    canvasToComponentPosition(content_.get(), px, py, nx, ny);
    viewport_->setViewPosition(nx, ny);
    viewport_->constrainVisibleArea();
    content_->repaint();
    // Locking and presentation change what the mapping overlay tints.
    if (ParameterMappingOverlay *overlay = viewport_->getMappingOverlay())
        overlay->updateVisibility(view_ && object_attr_getlong(view_, gensym("ismappingenabled")) != 0);
}

juce::Component *PatcherComponent::getMappingOverlayComponent() const
{
    return viewport_ ? viewport_->getMappingOverlay() : nullptr;
}

void PatcherComponent::fadeOutAndHide(ZoomableComponent *c, int ms)
{
    // A component that is already invisible, or was never painted, has nothing to fade and is
    // simply hidden, as it is for a time of 0.
    if (ms > 0 && c->hasBeenPainted() && c->isVisible() && canvas_can_fade_out(*c))
        canvas_animator(true)->fadeOut(c, ms);
    else
        c->setVisible(false);
}
