// How the frame resizes its window when toolbars are pinned or unpinned and when the
// drawer opens or closes: the window grows or shrinks around a canvas that stays
// where it is on screen, or, when the window cannot grow, the canvas makes room.
#include <algorithm>

#include "patcher/view/patcher_component.h"
#include "patcher/view/patcher_frame.h"
#include "patcher/view/patcher_frame_parts.h"
#include "patcher/view/patcher_viewport.h"
#include "patcher/view/zoom.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

// Fits the window to the canvas rather than the canvas to the window. updateWindowBounds() records
// the canvas's screen rectangle, gets the frame bounds that go with it, fits them to the display
// and animates either the window or the canvas alone; resizeContentInstead_ holds that choice. The
// animator's change messages reach changeListenerCallback(), which ignores them until the motion
// has ended, then clears the shared flags, hides a closed drawer and lays out the frame. Opening
// and closing the drawer first finish a running animation, so the earlier change is settled before
// drawerOpen_ and changingComponent_ take new values.
bool PatcherFrameComponent::isFullScreen() const
{
    const juce::Component *top = getTopLevelComponent();
    const juce::ComponentPeer *peer = top ? top->getPeer() : nullptr;
    return peer && (peer->isFullScreen() || peer->isKioskMode());
}

// The room a window may take: the user area of the display under the frame, less the
// window system's borders.
juce::Rectangle<int> PatcherFrameComponent::getMonitorRectReducedByWindowBorders() const
{
    const juce::Rectangle<int> screen = getScreenBounds();
    const juce::Displays::Display *display =
        juce::Desktop::getInstance().getDisplays().getDisplayForPoint(screen.getCentre());
    juce::Rectangle<int> area = display ? display->userArea : screen;
    const juce::Component *top = getTopLevelComponent();
    if (const juce::ComponentPeer *peer = top ? top->getPeer() : nullptr) {
        if (auto border = peer->getFrameSizeIfPresent()) {
            // The top edge moves down and the height shrinks by the same amount, so the bottom
            // edge stays put: y 25 and height 1000 with a 28 pixel border become y 53 and height
            // 972.
            area.setY(area.getY() + border->getTop());
            area.setHeight(std::max(0, area.getHeight() - border->getTop()));
        }
    }
    return area.withWidth(std::max(0, area.getWidth()));
}

void PatcherFrameComponent::startAnimation(juce::Component &c, juce::Rectangle<int> target)
{
    juce::ComponentAnimator *animator = canvas_animator(true);
    // One registration serves both the window and the canvas animation; the flag keeps later calls
    // from registering again.
    if (!listeningToAnimator_) {
        animator->addChangeListener(this);
        listeningToAnimator_ = true;
    }
    animator->animateComponent(&c, target, 1.0f, kWindowAnimationMs, false, 1.0, 1.0);
}

void PatcherFrameComponent::updateWindowBounds()
{
    juce::Component *top = getTopLevelComponent();
    juce::Component &C = content();
    const bool drawerChanging = drawer_ && changingComponent_ == drawer_.get();
    int want = drawer_ ? drawer_->getSavedWidth() : 0;
    const juce::Rectangle<int> frameScreen = getScreenBounds();
    juce::Rectangle<int> mon = getMonitorRectReducedByWindowBorders();
    // For a drawer change the area starts at the frame's own left edge, so the clamping below
    // cannot slide the window left to win room. The max() keeps the width from going negative when
    // the frame lies beyond the display's right edge.
    if (drawerChanging)
        mon = juce::Rectangle<int>::leftTopRightBottom(
            frameScreen.getX(), mon.getY(), std::max(frameScreen.getX(), mon.getRight()), mon.getBottom());

    contentAnimating_ = false;
    if (isFullScreen()) {
        resizeContentInstead_ = true;
    } else if (drawerOpen_ && drawerChanging) {
        // Space left to the right of the frame, less a 10 pixel gap. With the area ending at 1900
        // and the frame at 1600, room is 290: a wanted width of 400 is cut to 290, unless 290 is
        // below kMinimumDrawerRoom, in which case the canvas gives up the space.
        const int room = mon.getRight() - 10 - frameScreen.getRight();
        if (want > room) {
            if (room < kMinimumDrawerRoom) {
                resizeContentInstead_ = true;
            } else {
                drawer_->setSize(room, drawer_->getHeight());
                want = room;
            }
        }
    }

    contentScreenBounds_ = C.getScreenBounds();
    if (resizeContentInstead_ && drawerOpen_ && drawer_) drawer_->setSize(0, drawer_->getHeight());

    // The frame need not be the whole window (a menu bar may sit above it): the window
    // keeps the same border around the frame's new bounds.
    const juce::Rectangle<int> topScreen = top ? top->getScreenBounds() : frameScreen;
    const juce::BorderSize<int> around(
        frameScreen.getY() - topScreen.getY(), frameScreen.getX() - topScreen.getX(),
        topScreen.getBottom() - frameScreen.getBottom(), topScreen.getRight() - frameScreen.getRight());
    // The target below is the frame's, not the window's, so the area loses the surrounding border
    // here and topTarget gets it back later.
    mon = around.subtractedFrom(mon);

    juce::Rectangle<int> target = getBoundsForPatcherComponentBounds(contentScreenBounds_);
    const juce::Point<int> before = target.getPosition();
    // Sizes are cut before positions are moved. Once the target is no larger than the area,
    // pulling it in at the right or bottom cannot push it out at the left or top.
    if (target.getWidth() > mon.getWidth()) {
        target.setWidth(mon.getWidth());
        if (drawerChanging) resizeContentInstead_ = true;
    }
    if (target.getHeight() > mon.getHeight()) target.setHeight(mon.getHeight());
    if (target.getX() < mon.getX()) target.setX(mon.getX());
    if (target.getY() < mon.getY()) target.setY(mon.getY());
    if (target.getRight() > mon.getRight()) target.setX(mon.getRight() - target.getWidth());
    if (target.getBottom() > mon.getBottom()) target.setY(mon.getBottom() - target.getHeight());
    // The canvas rectangle follows any shift of the frame: a target moved from x 1500 to 1400
    // moves it by -100 too.
    contentScreenBounds_ += target.getPosition() - before;

    if (!resizeContentInstead_) {
        windowAnimating_ = true;
        const juce::Rectangle<int> topTarget = around.addedTo(target);
        if (top && top != this && top->isOnDesktop()) {
            animatedTop_ = top;
            startAnimation(*top, topTarget);
        } else {
            // A frame on no window has nothing to animate: it takes its bounds at once.
            animatedTop_ = this;
            // The target is in screen coordinates and setBounds() takes the parent's, so only the
            // difference between the screen positions is applied.
            setBounds(getBounds() + (topTarget.getPosition() - frameScreen.getPosition()));
            setSize(topTarget.getWidth(), topTarget.getHeight());
            // No animator runs in this branch, so the finishing step is called directly.
            changeListenerCallback(nullptr);
        }
        return;
    }
    const juce::Rectangle<int> bounds = C.getBounds();
    const int divider = divider_ ? divider_->getWidth() : 0, drawer = drawer_ ? drawer_->getWidth() : 0;
    // Opening takes the wanted drawer width from the canvas, 800 less 300 giving 500; closing
    // gives back the divider and the drawer.
    const int width = drawerOpen_ ? bounds.getWidth() - want : bounds.getWidth() + divider + drawer;
    contentAnimating_ = true;
    startAnimation(C, bounds.withWidth(std::max(0, width)));
}

void PatcherFrameComponent::cancelCurrentWindowAnimation()
{
    juce::Component *animated = nullptr;
    if (windowAnimating_)
        animated = animatedTop_.get();
    else if (contentAnimating_)
        animated = &content();
    if (!animated) return;
    // Passing true puts the component at its final bounds. The direct call that follows finishes
    // the change now instead of waiting for the animator's message, which then finds both flags
    // clear and returns.
    if (juce::ComponentAnimator *animator = canvas_animator(false)) animator->cancelAnimation(animated, true);
    changeListenerCallback(nullptr);
}

void PatcherFrameComponent::changeListenerCallback(juce::ChangeBroadcaster *)
{
    if (!windowAnimating_ && !contentAnimating_) return;
    if (juce::ComponentAnimator *animator = canvas_animator(false)) {
        juce::Component *top = animatedTop_.get();
        // The animator also sends a message when an animation starts, so a message alone does not
        // mean that the motion is over.
        if ((top && animator->isAnimating(top)) || animator->isAnimating(&content())) return;
    }
    windowAnimating_ = contentAnimating_ = allToolbarsChanging_ = false;
    changingComponent_ = nullptr;
    if (!drawerOpen_) {
        if (divider_) divider_->setVisible(false);
        if (drawer_) drawer_->setVisible(false);
    }
    layout(0);
    PatcherViewport *viewport = canvas_.getViewport();
    if (drawerOpen_ && resizeContentInstead_) {
        // Both scroll positions are kept so that closing can undo the scroll made here. If the
        // view has moved from viewPositionAfter_ in the meantime, it is left where it is.
        viewPositionBefore_ = viewport->getViewPosition();
        canvas_.scrollSelectedObjectsIntoView(false);
        viewPositionAfter_ = viewport->getViewPosition();
    } else if (!drawerOpen_ && viewport->getViewPosition() == viewPositionAfter_) {
        viewport->setViewPosition(viewPositionBefore_.x, viewPositionBefore_.y);
        canvas_.doUpdateBounds();
    }
}

// ---- drawer ------------------------------------------------------------------------------------

void PatcherFrameComponent::openDrawer(juce::Component *contentComponent)
{
    if (!drawer_) {
        auto *controller = static_cast<object *>(object_attr_getobj(view_, gensym("drawercontroller")));
        object *holder = controller && !object_isnogood(controller) ? controller : view_;
        const long width = object_attr_getlong(holder, gensym("drawerwidth"));
        // The stored width is a long, so it is brought into range before it is narrowed to int.
        drawer_ = std::make_unique<DrawerComponent>(*this, controller,
                                                    static_cast<int>(std::clamp(width, 0L, 100000L)));
        addChildComponent(*drawer_);
        divider_ =
            std::make_unique<DividerComponent>(*drawer_, static_cast<DividerComponentListener &>(*this));
        addChildComponent(*divider_);
        if (clickScreen_) clickScreen_->toFront(false);
    }
    // Must come before drawerOpen_ changes, because the finishing step reads it to decide whether
    // to hide the drawer.
    cancelCurrentWindowAnimation();
    drawer_->setContentComponent(contentComponent);
    // An open drawer only swaps its content; the window keeps its size.
    if (drawerOpen_) return;
    drawerOpen_ = true;
    resizeContentInstead_ = false;
    divider_->setVisible(true);
    drawer_->setVisible(true);
    changingComponent_ = drawer_.get();
    drawer_->setSize(drawer_->getSavedWidth(), drawer_->getHeight());
    updateWindowBounds();
}

void PatcherFrameComponent::closeDrawer()
{
    if (!drawer_ || !drawerOpen_) return;
    cancelCurrentWindowAnimation();
    // resizeContentInstead_ is not reset here, so a drawer that took its space from the canvas
    // gives it back to the canvas. The drawer stays visible until the animation ends.
    drawerOpen_ = false;
    changingComponent_ = drawer_.get();
    updateWindowBounds();
}

int PatcherFrameComponent::getDrawerWidth() const
{
    return drawer_ && drawerOpen_ ? drawer_->getWidth() : 0;
}

void PatcherFrameComponent::dividerBarDragStart()
{
    if (toolbarMode_ != PatcherToolbarMode::pinnable) return;
    // Pinned toolbars stay, since hideDynamicToolbar() refuses to hide them in this mode.
    for (Position p : {right, left, top, bottom})
        if (toolbars_[p] && toolbars_[p]->getComponent().isVisible()) toolbars_[p]->hideDynamicToolbar(true);
}

void PatcherFrameComponent::dividerBarDragged(int width, int)
{
    layout(width);
}

void PatcherFrameComponent::dividerBarDragStop(const juce::Rectangle<int> &)
{
    if (!drawer_) return;
    // A drag below the minimum closes the drawer without storing that width.
    if (drawer_->getWidth() < kMinimumDrawerWidth)
        closeDrawer();
    else
        drawer_->storeWidth(drawer_->getWidth());
}
