// The canvas's viewport: immediate and animated scrolling and the constraint of
// the view position to the content, and the mapping overlay it lays over the canvas.
#include "patcher/view/patcher_viewport.h"

#include <algorithm>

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

void PatcherViewport::visibleAreaChanged(const juce::Rectangle<int> &area)
{
    juce::Viewport::visibleAreaChanged(area);
    if (overlay_ && overlay_->isVisible()) overlay_->repaint();
    // The view's clients (a box that keeps itself in a corner, say) follow the area.
    if (object *view = canvas_.getView())
        patcherview_notify_attr(reinterpret_cast<patcherview *>(view), gensym("visiblecanvasrect"));
}

int PatcherViewport::getViewPositionX() const
{
    return isTimerRunning() ? target_.x : juce::Viewport::getViewPositionX();
}

int PatcherViewport::getViewPositionY() const
{
    return isTimerRunning() ? target_.y : juce::Viewport::getViewPositionY();
}

void PatcherViewport::setViewPosition(int x, int y)
{
    if (isTimerRunning()) {
        target_ = {x, y};
        return;
    }
    juce::Viewport::setViewPosition(x, y);
}

void PatcherViewport::setViewPosition(int x, int y, int milliseconds)
{
    stopTimer();
    if (milliseconds <= 0) {
        juce::Viewport::setViewPosition(x, y);
        return;
    }
    start_ = getViewPosition();
    target_ = {x, y};
    startMs_ = juce::Time::getMillisecondCounterHiRes();
    durationMs_ = milliseconds;
    startTimer(kScrollTimerMs);
}

void PatcherViewport::timerCallback()
{
    const double elapsed = juce::Time::getMillisecondCounterHiRes() - startMs_;
    if (elapsed >= durationMs_) {
        stopTimer();
        juce::Viewport::setViewPosition(target_);
        constrainVisibleArea();
        return;
    }
    const double f = elapsed / durationMs_;
    juce::Viewport::setViewPosition(start_.x + juce::roundToInt((target_.x - start_.x) * f),
                                    start_.y + juce::roundToInt((target_.y - start_.y) * f));
}

void PatcherViewport::constrainVisibleArea()
{
    if (!constrain_ || isTimerRunning()) return;
    juce::Component *content = getViewedComponent();
    if (!content) return;
    const int maxX = std::max(0, content->getWidth() - getMaximumVisibleWidth());
    const int maxY = std::max(0, content->getHeight() - getMaximumVisibleHeight());
    const juce::Point<int> p = getViewPosition();
    const int x = std::clamp(p.x, 0, maxX), y = std::clamp(p.y, 0, maxY);
    if (x != p.x || y != p.y) juce::Viewport::setViewPosition(x, y);
}

void PatcherViewport::notifyLocked()
{
    repaint();
}
