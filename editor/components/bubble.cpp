// Bubbles (see bubble.h): the rounded body with its optional connection circle, the
// desktop placement and fades, and the message bubble's text and activity mark.
#include "editor/components/bubble.h"

namespace {

// Temporary desktop windows that neither take keys nor clicks, above the others.
constexpr int kBubbleWindowFlags = juce::ComponentPeer::windowIsTemporary |
                                   juce::ComponentPeer::windowIgnoresMouseClicks |
                                   juce::ComponentPeer::windowIgnoresKeyPresses;

}  // namespace

MyBubbleComponent::MyBubbleComponent()
{
    // Clicks pass through the bubble and its children to whatever lies below.
    setInterceptsMouseClicks(false, false);
    setOpaque(false);
}

// The circle's diameter plus its offset, rounded up, and one spare pixel: radius 3 and offset 0
// give 7. Both bodyArea and showContentAt use it, so the window grows by just what the body gives
// up.
int MyBubbleComponent::circleRoom() const
{
    return useCircle_ ? static_cast<int>(std::ceil(circleRadius_ * 2 + circleOffset_)) + 1 : 0;
}

juce::Rectangle<float> MyBubbleComponent::bodyArea() const
{
    // The half pixel keeps the one-pixel outline, which is drawn centred on the edge, inside the
    // component.
    auto area = getLocalBounds().toFloat().reduced(0.5f);
    const float room = static_cast<float>(circleRoom());
    return circlePlace_ == kCircleAtTop ? area.withTrimmedTop(room) : area.withTrimmedBottom(room);
}

void MyBubbleComponent::paint(juce::Graphics &g)
{
    // Body and circle are independent: with the body switched off, the circle alone can mark a
    // connection.
    if (showBubble_) {
        const auto body = bodyArea();
        g.setGradientFill(juce::ColourGradient(fill_, body.getX(), body.getY(), fill2_, body.getX(),
                                               body.getBottom(), false));
        g.fillRoundedRectangle(body, static_cast<float>(round_));
        g.setColour(outline_);
        g.drawRoundedRectangle(body, static_cast<float>(round_), 1.0f);
    }
    if (useCircle_) {
        // The mark over the connection point: red for a hot port, blue for a cold inlet.
        const float r = static_cast<float>(circleRadius_);
        const float cx = getWidth() / 2.0f;
        const float cy = circlePlace_ == kCircleAtTop ? r + 0.5f : getHeight() - r - 0.5f;
        g.setColour((circleCold_ ? juce::Colour(0, 90, 255) : juce::Colour(255, 0, 0)).withAlpha(0.5f));
        g.fillEllipse(cx - r, cy - r, 2 * r, 2 * r);
    }
}

MyBubbleContentComponent::~MyBubbleContentComponent()
{
    stopTimer();
    // Cancels a running fade without jumping to its final state, as the component is going away.
    if (auto *animator = &juce::Desktop::getInstance().getAnimator(); animator->isAnimating(this))
        animator->cancelAnimation(this, false);
}

// Sizes the window around the content, places it, then starts the fade and the lifetime timer.
// With content 50 x 13, default margins and a circle of radius 3, it is 62 wide and 13 + 8 + 7 =
// 28 high; with the circle on top it starts at y - 4, which puts the centre within half a pixel of
// y.
void MyBubbleContentComponent::showContentAt(int x, int y, const juce::Rectangle<int> &target)
{
    const juce::Point<int> content = getContentSize();
    const int width = std::max(getMinimumWidth(), content.x + 2 * getMarginX());
    const int height = content.y + 2 * getMarginY() + circleRoom();
    // The circle's centre lies on the point; the body extends away from the target.
    int top = getCirclePlace() == kCircleAtTop ? y - static_cast<int>(getCircleRadius()) - 1
                                               : y - height + static_cast<int>(getCircleRadius()) + 1;
    // Without a circle there is no point to hit, so the body sits directly against the target's
    // lower or upper edge and y is not used.
    if (!getUseCircle()) top = getCirclePlace() == kCircleAtTop ? target.getBottom() : target.getY() - height;
    // The bias shifts the bubble by a third of its width: at width 60, left is x - 30 without
    // bias, x - 10 with bias 1 and x - 50 with bias -1.
    int left = x - width / 2 + getBias() * width / 3;
    setBounds(left, top, width, height);
    if (!isOnDesktop()) {
        addToDesktop(kBubbleWindowFlags);
        setAlwaysOnTop(true);
    }
    if (fadeIn_ > 0) {
        // Made transparent before it becomes visible, so that it doesn't flash at full strength
        // before the fade.
        setAlpha(0.0f);
        setVisible(true);
        juce::Desktop::getInstance().getAnimator().fadeIn(this, fadeIn_);
    } else {
        setAlpha(1.0f);
        setVisible(true);
    }
    // The time counts from here, so it includes the fade-in; showing the bubble again restarts it.
    if (duration_ > 0) startTimer(duration_);
}

// One timer serves two waits, told apart by deleting_: the end of the display time starts the
// fade-out, the end of the fade deletes the bubble.
void MyBubbleContentComponent::timerCallback()
{
    stopTimer();
    if (deleting_) {
        delete this;
        return;
    }
    fadeOutAndDelete();
}

// The bubble may already be deleted on return, so a caller must not touch it afterwards, and it
// must have been created with new. Repeated calls during the fade do nothing.
void MyBubbleContentComponent::fadeOutAndDelete()
{
    if (deleting_) return;
    deleting_ = true;
    stopTimer();
    if (fadeOut_ <= 0 || !isShowing()) {
        delete this;
        return;
    }
    juce::Desktop::getInstance().getAnimator().fadeOut(this, fadeOut_);
    // The timer deletes the bubble once the fade is over.
    startTimer(fadeOut_ + 10);
}

MyBubbleMessageComponent::MyBubbleMessageComponent() : font_(13.0f) {}

// Only repaints; the window's size is worked out in showContentAt, so a longer text needs a new
// showAt to get more room.
void MyBubbleMessageComponent::setText(const juce::String &text)
{
    text_ = text;
    repaint();
}

juce::Point<int> MyBubbleMessageComponent::getContentSize()
{
    juce::AttributedString s;
    s.append(text_, font_, textColour);
    juce::TextLayout layout;
    // Text wider than 300 pixels wraps, and the height grows with the lines.
    layout.createLayout(s, 300.0f);
    // A little room, so that rounding never wraps the last word.
    int width = static_cast<int>(std::ceil(layout.getWidth())) + 2;
    // Matches what paint takes off the left for the mark: 8 for the circle and 4 for the gap. If
    // the two differed, the text could wrap differently from how it was measured.
    if (useActivity_) width += kIndicator + 4;
    return {width, std::max(static_cast<int>(std::ceil(layout.getHeight())), kIndicator)};
}

void MyBubbleMessageComponent::showAt(int x, int y, const juce::Rectangle<int> &target,
                                      const juce::String &text)
{
    // The text has to be set first, because showContentAt measures it through getContentSize.
    setText(text);
    showContentAt(x, y, target);
}

void MyBubbleMessageComponent::showAt(const juce::Rectangle<int> &target, const juce::String &text)
{
    // Points at the middle of the target's lower edge, which suits a bubble with its circle at the
    // top.
    showAt(target.getCentreX(), target.getBottom(), target, text);
}

void MyBubbleMessageComponent::showAt(juce::Component *component, const juce::String &text)
{
    if (!component) return;
    showAt(component->getScreenBounds(), text);
}

void MyBubbleMessageComponent::paint(juce::Graphics &g)
{
    MyBubbleComponent::paint(g);
    // Without a body there is no text either; only the connection circle, if used, has been drawn.
    if (!getShowBubble()) return;
    auto area = bodyArea().toNearestInt().reduced(getMarginX(), getMarginY());
    if (useActivity_) {
        auto mark = area.removeFromLeft(kIndicator).withSizeKeepingCentre(kIndicator, kIndicator).toFloat();
        g.setColour(activityActive_ ? activityOn_ : activityOff_);
        g.fillEllipse(mark);
        area.removeFromLeft(4);
    }
    juce::AttributedString s;
    s.append(text_, font_, textColour);
    s.draw(g, area.toFloat());
}
