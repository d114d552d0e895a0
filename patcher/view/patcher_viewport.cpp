// The canvas's viewport: immediate and animated scrolling and the constraint of
// the view position to the content.
#include "patcher/view/patcher_viewport.h"

#include <algorithm>

PatcherViewport::PatcherViewport(PatcherComponent &canvas) : canvas_(canvas) {}

PatcherViewport::~PatcherViewport()
{
    stopTimer();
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
