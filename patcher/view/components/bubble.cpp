// Bubbles (see bubble.h): where a bubble goes beside a point or a rectangle, the
// rounded body with its optional connection circle, the desktop placement and fades,
// and the message bubble's text and activity mark.
#include "patcher/view/components/bubble.h"

#include <algorithm>
#include <cmath>

#include "graphics/jgraphics/plain_x11.h"

namespace {

// Temporary desktop windows that neither take keys nor clicks, above the others.
constexpr int kBubbleWindowFlags = juce::ComponentPeer::windowIsTemporary |
                                   juce::ComponentPeer::windowIgnoresMouseClicks |
                                   juce::ComponentPeer::windowIgnoresKeyPresses;

// Gaps, in pixels: between an area and a bubble placed at a point of it; between that
// point and the bubble's near side; between the point and the circle's centre; and
// between the arrow tip and a bubble beside a rectangle.
constexpr int kAreaGap = 8, kPointGap = 15, kTipGap = 5, kArrowGap = 6;

// The whole area of the display that holds the point; without a display, room enough.
juce::Rectangle<int> display_area(juce::Point<int> point)
{
    if (const auto *display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint(point))
        return display->totalArea;
    constexpr int kHalf = 1 << 20;
    return {-kHalf, -kHalf, 2 * kHalf, 2 * kHalf};
}

}  // namespace

MyBubbleComponent::MyBubbleComponent()
{
    setInterceptsMouseClicks(false, false);
    setOpaque(false);
}

juce::Rectangle<float> MyBubbleComponent::bodyArea() const
{
    return body_.toFloat().reduced(0.5f);
}

juce::Point<int> MyBubbleComponent::bubbleSize()
{
    const juce::Point<int> content = getContentSize();
    return {std::max(getMinimumWidth(), content.x + 2 * marginX_), content.y + 2 * marginY_};
}

void MyBubbleComponent::getAvailableSpace(int &left, int &right, int &above, int &below,
                                          const juce::Rectangle<int> &target)
{
    const juce::Rectangle<int> display = display_area(target.getCentre());
    left = target.getX() - display.getX();
    right = display.getRight() - target.getRight();
    above = target.getY() - display.getY();
    below = display.getBottom() - target.getBottom();
}

void MyBubbleComponent::setPosition(const juce::Rectangle<int> &target)
{
    useCircle_ = false;
    const juce::Point<int> size = bubbleSize();
    const int w = size.x, h = size.y, d = arrowDistance_;
    int left = 0, right = 0, above = 0, below = 0;
    getAvailableSpace(left, right, above, below, target);
    juce::Point<int> tip;
    juce::Rectangle<int> body(w, h);
    // Ties go to the later side, so the same room everywhere puts the bubble below.
    if (left > right && left > above && left > below) {
        tip = {target.getX() - d, target.getY() + target.getHeight() / 2};
        body.setPosition(tip.x - kArrowGap - w, tip.y - h / 2);
    } else if (right > above && right > below) {
        tip = {target.getRight() + d, target.getY() + target.getHeight() / 2};
        body.setPosition(tip.x + kArrowGap, tip.y - h / 2);
    } else if (above > below) {
        tip = {target.getX() + target.getWidth() / 2, target.getY() - d};
        body.setPosition(tip.x - w / 2, tip.y - kArrowGap - h);
    } else {
        tip = {target.getX() + target.getWidth() / 2, target.getBottom() + d};
        body.setPosition(tip.x - w / 2, tip.y + kArrowGap);
    }
    updateBounds(tip, body);
}

void MyBubbleComponent::setPosition(int x, int y, const juce::Rectangle<int> &area)
{
    const juce::Point<int> size = bubbleSize();
    const int w = size.x, h = size.y;
    const juce::Rectangle<int> display = display_area({x, y});
    juce::Point<int> tip;
    juce::Rectangle<int> body(w, h);
    // The body stays off the area, so that the text of the box it tells about shows.
    const bool above = (area.getCentreY() > y && area.getY() - kAreaGap - h > display.getY()) ||
                       y + h + kAreaGap > display.getBottom();
    if (above) {
        body.setY(area.getY() - kAreaGap - h);
        tip.y = y - kTipGap;
    } else {
        body.setY(area.getBottom() + kAreaGap);
        tip.y = y + kTipGap;
    }
    const bool left = (area.getCentreX() > x && display.getX() + w + kPointGap < x && bias_ != 1) ||
                      x + w + kPointGap > display.getRight() || bias_ == -1;
    if (left) {
        body.setX(x - kPointGap - w);
        tip.x = x - kTipGap;
    } else {
        body.setX(x + kPointGap);
        tip.x = x + kTipGap;
    }
    updateBounds(tip, body);
}

void MyBubbleComponent::updateBounds(juce::Point<int> tip, juce::Rectangle<int> body)
{
    juce::Rectangle<int> bounds = body;
    if (useCircle_ && circleRadius_ > 0) {
        const double r = circleRadius_;
        bounds = bounds.getUnion(
            juce::Rectangle<double>(tip.x - r, tip.y - r, 2 * r, 2 * r).getSmallestIntegerContainer());
    }
    bounds = bounds.expanded(std::max(0, static_cast<int>(std::lround(outerMargin_))));
    body_ = body - bounds.getPosition();
    tip_ = tip - bounds.getPosition();
    setBounds(bounds);
    reshape();
    repaint();
}

juce::Path MyBubbleComponent::outline() const
{
    juce::Path path;
    if (showBubble_) path.addRoundedRectangle(body_.toFloat(), static_cast<float>(round_));
    if (useCircle_) {
        const float r = static_cast<float>(circleRadius_);
        path.addEllipse(static_cast<float>(tip_.x) - r, static_cast<float>(tip_.y) - r, 2 * r, 2 * r);
    }
    return path;
}

// Where nothing composites the bubble's window, the corners and the margin around
// the body would show black: the window is cut to the body and the circle.
void MyBubbleComponent::reshape()
{
    if (isOnDesktop()) plainx_shape_window(*this, outline());
}

void MyBubbleComponent::paint(juce::Graphics &g)
{
    plainx_paint_beneath(*this, g);
    if (showBubble_) {
        const auto body = bodyArea();
        g.setGradientFill(juce::ColourGradient(fill_, body.getX(), body.getY(), fill2_, body.getX(),
                                               body.getBottom(), false));
        g.fillRoundedRectangle(body, static_cast<float>(round_));
        g.setColour(outline_);
        g.drawRoundedRectangle(body, static_cast<float>(round_), 1.0f);
    }
    if (useCircle_) {
        // The mark by the connection point: red for a hot port, blue for a cold inlet.
        const float r = static_cast<float>(circleRadius_);
        const float cx = static_cast<float>(tip_.x), cy = static_cast<float>(tip_.y);
        g.setColour((circleCold_ ? juce::Colour(0, 90, 255) : juce::Colour(255, 0, 0)).withAlpha(0.5f));
        g.fillEllipse(cx - r, cy - r, 2 * r, 2 * r);
    }
}

MyBubbleContentComponent::~MyBubbleContentComponent()
{
    stopTimer();
    if (auto *animator = &juce::Desktop::getInstance().getAnimator(); animator->isAnimating(this))
        animator->cancelAnimation(this, false);
}

void MyBubbleContentComponent::showContentAt(int x, int y, const juce::Rectangle<int> &area)
{
    setPosition(x, y, area);
    present();
}

void MyBubbleContentComponent::showContentBeside(const juce::Rectangle<int> &target)
{
    setPosition(target);
    present();
}

void MyBubbleContentComponent::present()
{
    if (!isOnDesktop()) {
        addToDesktop(kBubbleWindowFlags);
        setAlwaysOnTop(true);
        reshape();
    }
    if (fadeIn_ > 0) {
        setAlpha(0.0f);
        setVisible(true);
        juce::Desktop::getInstance().getAnimator().fadeIn(this, fadeIn_);
    } else {
        setAlpha(1.0f);
        setVisible(true);
    }
    if (duration_ > 0) startTimer(duration_);
}

void MyBubbleContentComponent::timerCallback()
{
    stopTimer();
    if (deleting_) {
        delete this;
        return;
    }
    fadeOutAndDelete();
}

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
    layout.createLayout(s, 300.0f);
    // A little room, so that rounding never wraps the last word.
    int width = static_cast<int>(std::ceil(layout.getWidth())) + 2;
    if (useActivity_) width += kIndicator + 4;
    return {width, std::max(static_cast<int>(std::ceil(layout.getHeight())), kIndicator)};
}

void MyBubbleMessageComponent::showAt(int x, int y, const juce::Rectangle<int> &target,
                                      const juce::String &text)
{
    setText(text);
    showContentAt(x, y, target);
}

void MyBubbleMessageComponent::showAt(const juce::Rectangle<int> &target, const juce::String &text)
{
    setText(text);
    showContentBeside(target);
}

void MyBubbleMessageComponent::showAt(juce::Component *component, const juce::String &text)
{
    if (!component) return;
    showAt(component->getScreenBounds(), text);
}

void MyBubbleMessageComponent::paint(juce::Graphics &g)
{
    MyBubbleComponent::paint(g);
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
