// The frame's smaller components: positioners that keep a component on an edge of
// another, the bar slots, the drawer and its divider, the focus container and the
// click screen.
#include "patcher/view/patcher_frame_parts.h"

#include <algorithm>

#include "graphics/jgraphics/jcolor_juce.h"
#include "patcher/view/patcher_component.h"
#include "patcher/view/patcher_frame.h"
#include "patcher/view/zoom.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

// A component without a parent is its own top level, so outside a window both casts fail and the
// answer is false. The second test covers a PatcherFrameWindow that reports itself the active
// document although the first test did not find an active window.
bool patcher_frame_window_is_active(const juce::Component &c)
{
    juce::Component *top = c.getTopLevelComponent();
    if (!top) return false;
    if (auto *window = dynamic_cast<juce::TopLevelWindow *>(top); window && window->isActiveWindow())
        return true;
    auto *document = dynamic_cast<const PatcherFrameWindow *>(top);
    return document && document->isActiveDocumentWindow();
}

// ---- positioner ----------------------------------------------------------------------------

ComponentPositioner::ComponentPositioner(juce::Component &anchor, juce::Component &target, Edge edge,
                                         bool keepSize)
    : anchor_(&anchor), target_(target), edge_(edge), keepSize_(keepSize)
{
    anchor.addComponentListener(this);
    // Moves the target during construction, with the offset still 0. A caller that needs another
    // offset has to set it and call updateBounds again.
    updateBounds();
}

ComponentPositioner::~ComponentPositioner()
{
    // The anchor may be deleted first; the pointer is then null and there is nothing to deregister
    // from.
    if (anchor_) anchor_->removeComponentListener(this);
}

// Puts one edge of the target on the anchor's edge plus the offset. With keepSize_ the whole
// target moves; otherwise its opposite edge stays and the size changes. A target at x 10, width
// 100, right of an anchor ending at 30, becomes x 30, width 80, or x 30, width 100 with keepSize_.
void ComponentPositioner::updateBounds()
{
    // Both are children of one parent, so their bounds share coordinates.
    if (!anchor_) return;
    const juce::Rectangle<int> a = anchor_->getBounds();
    int x = target_.getX(), y = target_.getY(), w = target_.getWidth(), h = target_.getHeight();
    switch (edge_) {
        case leftOfAnchor: {
            const int e = a.getX() + offset_;
            if (keepSize_) {
                x = e - w;
            } else {
                // The left edge stays unless the anchor's edge has passed it. With x 50 and e 40,
                // x becomes 40 and the width 0, never negative.
                x = std::min(x, e);
                w = e - x;
            }
            break;
        }
        case rightOfAnchor: {
            const int e = a.getRight() + offset_;
            // The width has to be worked out before x is overwritten, since it needs the old right
            // edge. belowAnchor does the same with the height and y.
            if (!keepSize_) w = std::max(0, x + w - e);
            x = e;
            break;
        }
        case aboveAnchor: {
            const int e = a.getY() + offset_;
            if (keepSize_) {
                y = e - h;
            } else {
                y = std::min(y, e);
                h = e - y;
            }
            break;
        }
        case belowAnchor: {
            const int e = a.getBottom() + offset_;
            if (!keepSize_) h = std::max(0, y + h - e);
            y = e;
            break;
        }
    }
    // If the target is itself the anchor of another positioner, this change of bounds moves that
    // one's target in turn, so a chain of slots follows its first component.
    target_.setBounds(x, y, w, h);
}

// ---- bar slots -------------------------------------------------------------------------------

PatcherFrameBarContainerComponent::PatcherFrameBarContainerComponent(PatcherFrameComponent &,
                                                                     juce::Component *bar)
{
    // Runs before attach has made any positioner, which is why refreshOffset and updatePositioners
    // accept null ones.
    setBarComponent(bar);
}

void PatcherFrameBarContainerComponent::attach(juce::Component &above, juce::Component &leftToolbar,
                                               juce::Component &rightToolbar)
{
    // The old positioners go first, so that a former anchor cannot move the slot while the new
    // ones are placing it.
    leftPositioner_.reset();
    topPositioner_.reset();
    rightPositioner_.reset();
    // Positioners place the slot as they are made; the top one keeps the slot's size
    // and so comes after the sides have set its width.
    leftPositioner_ =
        std::make_unique<ComponentPositioner>(leftToolbar, *this, ComponentPositioner::rightOfAnchor, false);
    rightPositioner_ =
        std::make_unique<ComponentPositioner>(rightToolbar, *this, ComponentPositioner::leftOfAnchor, false);
    topPositioner_ =
        std::make_unique<ComponentPositioner>(above, *this, ComponentPositioner::belowAnchor, true);
    // The top positioner was made with offset 0, the shown place. A hidden slot is only tucked
    // away once the offset is set and the positioners run again.
    refreshOffset();
    updatePositioners();
}

void PatcherFrameBarContainerComponent::refreshOffset()
{
    // A hidden slot 30 high gets offset -30, so its bottom edge meets the bottom edge of the
    // component above. The value depends on the height and must be refreshed when that changes.
    if (topPositioner_) topPositioner_->setOffset(shown_ ? 0 : -getHeight());
}

void PatcherFrameBarContainerComponent::updatePositioners()
{
    for (auto *p : {leftPositioner_.get(), rightPositioner_.get(), topPositioner_.get()})
        if (p) p->updateBounds();
}

bool PatcherFrameBarContainerComponent::countsAsShown() const
{
    // Turns true as soon as animateBar(true) has set the offset, not when the slide ends, so
    // heights computed from it already include a bar still on its way.
    return bar_ && shown_ && topPositioner_ && topPositioner_->getOffset() == 0;
}

void PatcherFrameBarContainerComponent::animateBar(bool show, int ms)
{
    if (shown_ == show) return;
    shown_ = show;
    // Lets the positioners move the slot to its final place to learn those bounds, then puts it
    // back and animates from there. The offset is already final, so an anchor that moves during
    // the slide sends the slot straight to its end position. With ms below 1 it simply stays
    // there.
    const juce::Rectangle<int> before = getBounds();
    refreshOffset();
    updatePositioners();
    if (ms < 1) return;
    const juce::Rectangle<int> after = getBounds();
    setBounds(before);
    // The slide starts fast (speed 3.0) and slows to a stop (0.0), moving the component itself
    // rather than a proxy image.
    canvas_animator(true)->animateComponent(this, after, 1.0f, ms, false, 3.0, 0.0);
}

void PatcherFrameBarContainerComponent::setBarComponent(juce::Component *bar)
{
    // The picture must be taken while the bar is still a child. It stands in for the bar in paint,
    // so a slot emptied before sliding away does not go blank.
    if (bar_ && !bar) snapshot_ = createComponentSnapshot(getLocalBounds());
    if (bar_) removeChildComponent(bar_);
    // The slot does not own the bar and keeps a plain pointer, so the owner must pass null or
    // another bar here before deleting it.
    bar_ = bar;
    if (bar_) {
        snapshot_ = {};
        setSize(getWidth(), bar_->getHeight());
        addAndMakeVisible(bar_);
    }
    // Must follow setSize, since the hidden offset comes from the new height. resized is called by
    // hand because setSize does not trigger it when the size is unchanged, and a new bar would
    // then keep its old bounds.
    refreshOffset();
    resized();
    updatePositioners();
}

void PatcherFrameBarContainerComponent::paint(juce::Graphics &g)
{
    if (!bar_ && snapshot_.isValid()) g.drawImageAt(snapshot_, 0, 0);
}

void PatcherFrameBarContainerComponent::resized()
{
    if (bar_) bar_->setBounds(getLocalBounds());
}

// ---- divider and drawer ---------------------------------------------------------------------

DividerComponent::DividerComponent(juce::Component &drawer, DividerComponentListener &listener)
    : drawer_(drawer), listener_(listener)
{
    setSize(kWidth, 0);
    setWantsKeyboardFocus(false);
    // Keeps a drag of the divider from taking keyboard focus away from the component that has it.
    setMouseClickGrabsKeyboardFocus(false);
}

void DividerComponent::mouseEnter(const juce::MouseEvent &)
{
    setMouseCursor(juce::MouseCursor::LeftRightResizeCursor);
}

void DividerComponent::mouseExit(const juce::MouseEvent &)
{
    setMouseCursor(juce::MouseCursor::NormalCursor);
}

void DividerComponent::mouseDown(const juce::MouseEvent &)
{
    // The listener is told first, so the bounds recorded next include anything it changes in the
    // drawer at the start of a drag.
    listener_.dividerBarDragStart();
    dragStartBounds_ = drawer_.getBounds();
}

void DividerComponent::mouseDrag(const juce::MouseEvent &e)
{
    const int parentWidth = getParentComponent() ? getParentComponent()->getWidth() : 0;
    // The drawer lies to the right of the divider, so dragging left widens it: from 300, a
    // distance of -40 gives 340. The width stays between 0 and the parent's width less the
    // divider, 797 in a parent 800 wide. The listener does the actual resizing.
    int w = std::max(0, dragStartBounds_.getWidth() - e.getDistanceFromDragStartX());
    w = std::min(w, std::max(0, parentWidth - getWidth()));
    listener_.dividerBarDragged(w, drawer_.getHeight());
}

void DividerComponent::mouseUp(const juce::MouseEvent &)
{
    // Passes the bounds from before the drag, so the listener can compare them with the present
    // ones.
    listener_.dividerBarDragStop(dragStartBounds_);
}

void DividerComponent::paint(juce::Graphics &g)
{
    const bool active = patcher_frame_window_is_active(*this);
    g.fillAll(jcolor_juce(active ? "toolbar_divider_active" : "toolbar_divider_inactive",
                          active ? juce::Colours::darkgrey : juce::Colours::grey));
}

namespace {

// Where the drawer's width lives: the drawer controller, or the view itself when it
// has none.
object *width_holder(PatcherFrameComponent &owner, object *controller)
{
    return controller && !object_isnogood(controller) ? controller : owner.getPatcherview();
}

}  // namespace

DrawerComponent::DrawerComponent(PatcherFrameComponent &owner, object *drawerController, int width)
    : owner_(owner), drawerController_(drawerController), savedWidth_(std::max(0, width))
{
    setSize(savedWidth_, 0);
}

void DrawerComponent::storeWidth(int width)
{
    // Changes only the remembered width, not the drawer's present size. Negative widths are stored
    // as 0.
    savedWidth_ = std::max(0, width);
    object_attr_setlong(width_holder(owner_, drawerController_), gensym("drawerwidth"), savedWidth_);
}

// The drawer does not own its content: the old one is removed but not deleted, and content deleted
// elsewhere reads as null. Passing null empties the drawer.
void DrawerComponent::setContentComponent(juce::Component *content)
{
    if (content_.getComponent() == content) return;
    if (content_) removeChildComponent(content_.getComponent());
    content_ = content;
    if (!content) return;
    // The position is set once here; resized later changes only the size.
    content->setTopLeftPosition(0, 0);
    addAndMakeVisible(content);
    content->setSize(getWidth(), getHeight());
}

void DrawerComponent::resized()
{
    if (content_) content_->setSize(getWidth(), getHeight());
}

// ---- focus container ----------------------------------------------------------------------------

PatcherFrameComponent::FocusContainer::FocusContainer(PatcherFrameComponent &owner) : owner_(owner)
{
    setWantsKeyboardFocus(true);
    // The container itself lets mouse clicks through, while its children still receive them.
    setInterceptsMouseClicks(false, true);
    juce::Desktop::getInstance().addFocusChangeListener(this);
}

PatcherFrameComponent::FocusContainer::~FocusContainer()
{
    juce::Desktop::getInstance().removeFocusChangeListener(this);
}

void PatcherFrameComponent::FocusContainer::globalFocusChanged(juce::Component *focused)
{
    // Focus going nowhere or outside is ignored, so the last focused child is still known when
    // focus returns. The container is not its own child and so never records itself, which
    // focusGained relies on to avoid handing focus back to itself.
    if (focused && isParentOf(focused)) lastFocused_ = focused;
}

// Passes focus on to the child that last had it. If that child is not showing, focus stays on the
// container; the canvas gets it only when no child is remembered.
void PatcherFrameComponent::FocusContainer::focusGained(FocusChangeType)
{
    if (lastFocused_) {
        if (lastFocused_->isShowing()) lastFocused_->grabKeyboardFocus();
        return;
    }
    if (PatcherComponent *canvas = owner_.getActivePatcherComponent()) canvas->grabKeyboardFocus();
}

void PatcherFrameComponent::FocusContainer::focusOfChildComponentChanged(FocusChangeType)
{
    juce::Component *focused = juce::Component::getCurrentlyFocusedComponent();
    // This also runs when focus leaves a child, so focus that has ended up outside the container
    // must not activate the view.
    if (!focused || (focused != this && !isParentOf(focused))) return;
    object *view = owner_.getActivePatcherview();
    // The attribute is checked first, so moving focus between children does not activate an
    // already active view again.
    if (view && !object_attr_getchar(view, gensym("active"))) object_method(view, gensym("activate"), 1L);
}

// ---- click screen -------------------------------------------------------------------------------

PatcherFrameComponent::ClickScreen::ClickScreen(PatcherFrameComponent &, object *target) : target_(target)
{
    setInterceptsMouseClicks(true, false);
}

void PatcherFrameComponent::ClickScreen::mouseDown(const juce::MouseEvent &)
{
    // The target is not owned and may be gone by the time of a click, so it is tested on each one.
    if (target_ && !object_isnogood(target_)) object_method(target_, gensym("clickinscreen"));
}

void PatcherFrameComponent::addClickScreen(object *target, juce::BorderSize<int> border)
{
    clickScreenBorder_ = border;
    // Replaces any earlier click screen. The border has to be stored before placeClickScreen reads
    // it.
    clickScreen_ = std::make_unique<ClickScreen>(*this, target);
    placeClickScreen();
    addAndMakeVisible(*clickScreen_);
    clickScreen_->toFront(false);
    setAlwaysOnTop(true);
}

void PatcherFrameComponent::removeClickScreen()
{
    clickScreen_.reset();
}

// Border sizes act only as switches: a nonzero side leaves that toolbar uncovered at its real
// thickness. In a frame 800 wide, a left border of 1 beside a toolbar 34 wide gives x 34 and width
// 766.
void PatcherFrameComponent::placeClickScreen()
{
    if (!clickScreen_) return;
    auto thickness = [&](Position p) {
        PatcherFrameToolbar *t = getPatcherToolbarComponent(p);
        if (!t) return 0;
        return p == left || p == right ? t->getComponent().getWidth() : t->getComponent().getHeight();
    };
    const juce::BorderSize<int> &b = clickScreenBorder_;
    const int l = b.getLeft() ? thickness(left) : 0, r = b.getRight() ? thickness(right) : 0;
    const int t = b.getTop() ? thickness(top) : 0, bt = b.getBottom() ? thickness(bottom) : 0;
    // The bars under the top toolbar stay uncovered whatever the border says. With height 600,
    // bars of 30 and both top and bottom toolbars of 34 left out, the screen starts at y 64 and is
    // 502 high.
    const int bars = getHeightOfAllTopBars();
    clickScreen_->setBounds(l, t + bars, std::max(0, getWidth() - l - r),
                            std::max(0, getHeight() - t - bt - bars));
}

juce::Component *PatcherFrameComponent::getClickScreen() const
{
    return clickScreen_.get();
}

juce::Component &PatcherFrameComponent::getFocusContainer() const
{
    return *focusContainer_;
}
