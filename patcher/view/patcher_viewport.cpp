// The canvas's viewport: immediate and animated scrolling, the constraint of the view
// position to the content, the strips beside the visible area, and the mapping
// overlay it lays over the canvas.
#include "patcher/view/patcher_viewport.h"

#include <algorithm>
#include <cmath>

#include "patcher/view/parameter_mapping_overlay.h"
#include "patcher/view/patcher_component.h"
#include "patcher/view/patcherview_internal.h"
#include "ruv/symbol.h"

PatcherViewport::PatcherViewport(PatcherComponent &canvas)
    : canvas_(canvas), overlay_(std::make_unique<ParameterMappingOverlay>(&canvas))
{
    // Hidden until learn mode shows it; in front of the viewed content.
    addChildComponent(*overlay_);
}

PatcherViewport::~PatcherViewport()
{
    stopTimer();
    removeChildComponent(overlay_.get());
}

void PatcherViewport::resized()
{
    juce::Viewport::resized();
    if (overlay_) {
        overlay_->setBounds(0, 0, getMaximumVisibleWidth(), getMaximumVisibleHeight());
        overlay_->toFront(false);
    }
}

void PatcherViewport::paint(juce::Graphics &g)
{
    const int w = getMaximumVisibleWidth(), h = getMaximumVisibleHeight();
    if (getWidth() <= w && getHeight() <= h) return;
    // The scroll bars paint only their thumbs: what lies under them is the canvas's colour.
    g.setColour(canvas_.getCurrentBackgroundColour().withAlpha(1.0f));
    if (getWidth() > w) g.fillRect(w, 0, getWidth() - w, getHeight());
    if (getHeight() > h) g.fillRect(0, h, getWidth(), getHeight() - h);
}

void PatcherViewport::visibleAreaChanged(const juce::Rectangle<int> &area)
{
    juce::Viewport::visibleAreaChanged(area);
    if (overlay_ && overlay_->isVisible()) overlay_->repaint();
    // The content paints its grid over the visible area only, placed by the view position.
    if (juce::Component *content = getViewedComponent()) content->repaint();
    // The view's clients (a box that keeps itself in a corner, say) follow the area.
    if (object *view = canvas_.getView())
        patcherview_notify_attr(reinterpret_cast<patcherview *>(view), gensym("visiblecanvasrect"));
}

int PatcherViewport::getViewPositionX() const
{
    return isScrollAnimating() ? target_.x : juce::Viewport::getViewPositionX();
}

int PatcherViewport::getViewPositionY() const
{
    return isScrollAnimating() ? target_.y : juce::Viewport::getViewPositionY();
}

void PatcherViewport::setViewPosition(int x, int y)
{
    if (isScrollAnimating()) {
        target_ = {x, y};
        return;
    }
    juce::Viewport::setViewPosition(x, y);
}

void PatcherViewport::setViewPosition(int x, int y, int milliseconds)
{
    stopTimer();
    animationEnd_ = 0;
    if (milliseconds <= 0) {
        juce::Viewport::setViewPosition(x, y);
        return;
    }
    target_ = {x, y};
    // Never 0, which stands for no animation.
    animationEnd_ = std::max<juce::uint32>(
        1, juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(milliseconds));
    startTimer(kScrollTimerMs);
}

void PatcherViewport::timerCallback()
{
    if (!isScrollAnimating()) {
        stopTimer();
        return;
    }
    const int left = static_cast<int>(animationEnd_ - juce::Time::getMillisecondCounter());
    const int steps = left / kScrollTimerMs;
    const juce::Point<int> at = juce::Viewport::getViewPosition();
    // Halves round up, so a step never leaves a last pixel behind.
    auto share = [steps](int rest) {
        return static_cast<int>(std::floor(rest / static_cast<double>(steps) + 0.5));
    };
    const int dx = steps >= 1 ? share(target_.x - at.x) : 0;
    const int dy = steps >= 1 ? share(target_.y - at.y) : 0;
    if (steps < 1 || (dx == 0 && dy == 0)) {
        stopTimer();
        animationEnd_ = 0;
        juce::Viewport::setViewPosition(target_);
        return;
    }
    juce::Viewport::setViewPosition(at.x + dx, at.y + dy);
}

void PatcherViewport::constrainVisibleArea()
{
    if (!constrain_) return;
    juce::Component *content = getViewedComponent();
    if (!content) return;
    const int maxX = std::max(0, content->getWidth() - getMaximumVisibleWidth());
    const int maxY = std::max(0, content->getHeight() - getMaximumVisibleHeight());
    const int px = getViewPositionX(), py = getViewPositionY();
    const int x = std::clamp(px, 0, maxX), y = std::clamp(py, 0, maxY);
    if (x != px || y != py) setViewPosition(x, y);
}

void PatcherViewport::notifyLocked()
{
    repaint();
}
