// Bubbles (see bubble.h): where a bubble goes beside a point or a rectangle, the
// rounded body with its optional connection circle, the desktop placement and fades,
// and the message bubble's text and activity mark.
#include "patcher/view/components/bubble.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "graphics/jgraphics/plain_x11.h"
#include "patcher/view/components/box_component.h"
#include "patcher/view/patcher_component.h"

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
    // Both placements measure against the total area rather than the part left free by task bars,
    // so a bubble may lie over those.
    if (const auto *display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint(point))
        return display->totalArea;
    // The stand-by square runs from -1048576 to 1048576 both ways: wide enough that ordinary
    // coordinates pass the edge tests, small enough that the sums made with it stay far from
    // overflowing an int.
    constexpr int kHalf = 1 << 20;
    return {-kHalf, -kHalf, 2 * kHalf, 2 * kHalf};
}

}  // namespace

MyBubbleComponent::MyBubbleComponent()
{
    // A plain bubble lets the pointer through to whatever it lies over; PopupComponent switches
    // this back on because it relies on hovering.
    setInterceptsMouseClicks(false, false);
    setOpaque(false);
}

juce::Rectangle<float> MyBubbleComponent::bodyArea() const
{
    // Half a pixel in from each edge, so that a one pixel outline centred on this rectangle covers
    // whole pixels and is not clipped.
    return body_.toFloat().reduced(0.5f);
}

juce::Point<int> MyBubbleComponent::bubbleSize()
{
    const juce::Point<int> content = getContentSize();
    // The minimum width counts the margins in. With margins of 6 and 4, content of 40 by 14 gives
    // 52 by 22; a minimum width of 80 makes that 80 by 22.
    return {std::max(getMinimumWidth(), content.x + 2 * marginX_), content.y + 2 * marginY_};
}

void MyBubbleComponent::getAvailableSpace(int &left, int &right, int &above, int &below,
                                          const juce::Rectangle<int> &target)
{
    // The centre picks the display, so a target that straddles an edge gets a negative number on
    // the side where it sticks out.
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
        // With a 52 by 22 bubble, distance 10 and a target at (100, 200) sized 40 by 20, the tip
        // is (90, 210) and the body starts at (32, 199). Its right edge is then 84, which is 16
        // from the target: the arrow distance plus kArrowGap, whether or not an arrow is drawn.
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
    // The size is measured before this branch because the centred placement takes width and height
    // from its caller and does not measure again.
    if (centerMode) {
        setPositionUsingCenterMode(x, y, area, w, h);
        return;
    }
    const juce::Rectangle<int> display = display_area({x, y});
    juce::Point<int> tip;
    juce::Rectangle<int> body(w, h);
    // The body stays off the area, so that the text of the box it tells about shows.
    const bool above = (area.getCentreY() > y && area.getY() - kAreaGap - h > display.getY()) ||
                       y + h + kAreaGap > display.getBottom();
    // A point in the upper half of the area sends the bubble up if it fits there. For an area from
    // y 100 to 120, a point at y 102 and a height of 22, the test value is 100 - 8 - 22 = 70,
    // below a display top of 0, so the body starts at 70 and the tip is at 97.
    if (above) {
        body.setY(area.getY() - kAreaGap - h);
        tip.y = y - kTipGap;
    } else {
        body.setY(area.getBottom() + kAreaGap);
        tip.y = y + kTipGap;
    }
    // A bias of 1 cancels just the first reason for going left; lack of room on the right still
    // sends the bubble there. A bias of -1 goes left without looking at the room.
    const bool left = (area.getCentreX() > x && display.getX() + w + kPointGap < x && bias_ != 1) ||
                      x + w + kPointGap > display.getRight() || bias_ == -1;
    if (left) {
        // For x = 300 and a width of 52 the body covers 233 to 285, and the tip sits at 295,
        // between the body and the point.
        body.setX(x - kPointGap - w);
        tip.x = x - kTipGap;
    } else {
        body.setX(x + kPointGap);
        tip.x = x + kTipGap;
    }
    updateBounds(tip, body);
}

void MyBubbleComponent::setPositionUsingCenterMode(int x, int y, const juce::Rectangle<int> &area, int width,
                                                   int height)
{
    // The centring is on the area, not on the point: an area at x 100, 80 wide, puts a 52 wide
    // body at 114. The tip keeps the point's x, so the two need not line up.
    juce::Rectangle<int> body(area.getX() + area.getWidth() / 2 - width / 2, 0, width, height);
    juce::Point<int> tip{x, y};
    if (area.getBottom() + kAreaGap + height > display_area({x, y}).getBottom()) {
        body.setY(area.getY() - kAreaGap - height);
        tip = {x, area.getY()};
    } else {
        body.setY(area.getBottom() + kAreaGap);
    }
    updateBounds(tip, body);
}

// Takes screen coordinates and stores body and tip relative to the component. A body at (32, 199)
// sized 52 by 22, with no arrow or circle and a margin of 3, gives bounds at (29, 196) sized 58 by
// 28 and a stored body at (3, 3). getBodyBounds and getTip add the position back.
void MyBubbleComponent::updateBounds(juce::Point<int> tip, juce::Rectangle<int> body)
{
    juce::Rectangle<int> bounds = body;
    // The arrow reaches the tip.
    if (showArrow_) bounds = bounds.getUnion(juce::Rectangle<int>(tip.x, tip.y, 1, 1));
    if (useCircle_ && circleRadius_ > 0) {
        // Rounded outwards to whole pixels, so a fractional radius is not clipped at the
        // component's edge.
        const double r = circleRadius_;
        bounds = bounds.getUnion(
            juce::Rectangle<double>(tip.x - r, tip.y - r, 2 * r, 2 * r).getSmallestIntegerContainer());
    }
    // The margin is rounded to whole pixels, and a negative one counts as none.
    bounds = bounds.expanded(std::max(0, static_cast<int>(std::lround(outerMargin_))));
    const juce::Rectangle<int> relativeBody = body - bounds.getPosition();
    const juce::Point<int> relativeTip = tip - bounds.getPosition();
    // A bubble fed one text after another mostly stays where it is.
    if (bounds == getBounds() && relativeBody == body_ && relativeTip == tip_) return;
    // Stored before the bounds change, so that anything setBounds calls back into sees the body
    // and tip that belong to the new bounds.
    body_ = relativeBody;
    tip_ = relativeTip;
    setBounds(bounds);
    reshapeSoon();
    // Asked for explicitly because the body or tip can change inside unchanged bounds, where
    // setBounds has nothing to do.
    repaint();
}

// Must follow the same cases as paint: what is drawn outside this path is lost where the window is
// cut to it. It uses the whole body, while paint works half a pixel inside.
juce::Path MyBubbleComponent::outline() const
{
    juce::Path path;
    if (showBubble_ && showArrow_) {
        const juce::Rectangle<float> body = body_.toFloat();
        const juce::Point<float> tip = tip_.toFloat();
        // The second rectangle limits where the arrow may go, so it has to include the tip, which
        // lies outside the body.
        path.addBubble(body, body.getUnion({tip.x, tip.y, 1.0f, 1.0f}), tip, static_cast<float>(round_),
                       6.0f);
    } else if (showBubble_) {
        path.addRoundedRectangle(body_.toFloat(), static_cast<float>(round_));
    }
    if (useCircle_) {
        const float r = static_cast<float>(circleRadius_);
        path.addEllipse(static_cast<float>(tip_.x) - r, static_cast<float>(tip_.y) - r, 2 * r, 2 * r);
    }
    return path;
}

// Where nothing composites the bubble's window, the corners and the margin around
// the body would show black: the window is cut to the body and the circle.
void MyBubbleComponent::reshapeSoon()
{
    // Repeated triggers before the message loop runs collapse into one call of reshape.
    if (isOnDesktop()) shapeLater_.triggerAsyncUpdate();
}

void MyBubbleComponent::reshape()
{
    // A direct call does the work of the queued one, so that one is dropped.
    shapeLater_.cancelPendingUpdate();
    if (!isOnDesktop()) return;
    // Cutting the window costs a mask and a request to the server: only for a new shape.
    juce::Path shape = outline();
    // The window, its size and the path must all match to skip the cut. forgetShape clears the
    // stored peer, which covers a new window that happens to get the address of the old one.
    if (getPeer() == shapedPeer_ && getLocalBounds() == shapedArea_ && shape == shaped_) return;
    plainx_shape_window(*this, shape);
    shaped_ = std::move(shape);
    // Kept for comparison and not dereferenced here, since the window may be gone by the next
    // call.
    shapedPeer_ = getPeer();
    shapedArea_ = getLocalBounds();
}

void MyBubbleComponent::paint(juce::Graphics &g)
{
    // Goes first, so that whatever it paints ends up under the bubble.
    plainx_paint_beneath(*this, g);
    if (showBubble_ && showArrow_) {
        const auto body = bodyArea();
        juce::Path shape;
        const juce::Point<float> tip = tip_.toFloat();
        shape.addBubble(body, body.getUnion({tip.x, tip.y, 1.0f, 1.0f}), tip, static_cast<float>(round_),
                        6.0f);
        const auto b = shape.getBounds();
        // The gradient runs over the height of the whole shape, arrow included, so the colours do
        // not break where the arrow joins the body.
        g.setGradientFill(juce::ColourGradient(fill_, 0.0f, b.getY(), fill2_, 0.0f, b.getBottom(), false));
        g.fillPath(shape);
        g.setColour(outline_);
        g.strokePath(shape, juce::PathStrokeType(1.33f));
    } else if (showBubble_) {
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

namespace {

bool toolkit_foreground()
{
    return juce::Process::isForegroundProcess();
}

std::atomic<MyBubbleContentComponent::ForegroundTest> g_foreground{&toolkit_foreground};

}  // namespace

void MyBubbleContentComponent::setForegroundTest(ForegroundTest test)
{
    // Null brings the default back, so the stored pointer is never null and showContentAt may call
    // it unchecked.
    g_foreground.store(test ? test : &toolkit_foreground);
}

MyBubbleContentComponent::~MyBubbleContentComponent()
{
    stopTimer();
    // The target would otherwise keep a listener pointer to a deleted bubble.
    stopFollowing();
    // A holder may delete the bubble in mid-fade; the false argument drops the animation without
    // jumping to its end state.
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
        // A press over a bubble belongs to what it shows over (a port starting a cord).
        plainx_pass_input_through(*this);
        // The placement just before this ran while there was no window, so reshapeSoon did
        // nothing. The cut is made here at once, before fadeIn makes the window visible.
        forgetShape();
        reshape();
    }
    fadeIn();
}

void MyBubbleContentComponent::fadeIn()
{
    if (fadeIn_ > 0) {
        // Made transparent before it becomes visible, so it does not flash at full strength.
        // Showing again a bubble that has a fade-in time therefore starts from transparent.
        setAlpha(0.0f);
        setVisible(true);
        juce::Desktop::getInstance().getAnimator().fadeIn(this, fadeIn_);
    } else {
        setAlpha(1.0f);
        setVisible(true);
    }
}

// May be called repeatedly, and after the target has died: the weak pointer is null then and there
// is nothing to unregister from.
void MyBubbleContentComponent::stopFollowing()
{
    if (auto *t = target_.getComponent()) t->removeComponentListener(this);
    target_ = nullptr;
}

// Each corner of the target must show a component of the target's own window.
bool MyBubbleContentComponent::targetIsUncovered(juce::Component &target)
{
    const juce::Rectangle<int> r = target.getScreenBounds();
    juce::Component *window = target.getTopLevelComponent();
    bool self = false, children = false;
    getInterceptsMouseClicks(self, children);
    // The bubble is taken out of the hit test while the corners are probed; otherwise one that
    // takes clicks and lies over a corner would count as covering its own target. The previous
    // setting is restored below.
    setInterceptsMouseClicks(false, false);
    const juce::Point<int> corners[] = {r.getTopLeft(), r.getTopRight(), r.getBottomLeft(),
                                        r.getBottomRight()};
    bool uncovered = true;
    for (const juce::Point<int> corner : corners) {
        juce::Component *c = juce::Desktop::getInstance().findComponentAt(corner);
        if (!c || c->getTopLevelComponent() != window) uncovered = false;
    }
    setInterceptsMouseClicks(self, children);
    return uncovered;
}

// Does not create the window; the caller does that first, as PopupComponent::show does. When one
// of the two tests below fails, the bubble has already been placed and goes on following the
// target, so it still leaves with it.
bool MyBubbleContentComponent::showContentAt(juce::Component *target)
{
    // Drops the earlier target before taking the new one, so a single component is followed at a
    // time.
    stopFollowing();
    if (!target) return false;
    setPosition(target->getScreenBounds());
    target_ = target;
    target->addComponentListener(this);
    if (!g_foreground.load()()) return false;
    if (!targetIsUncovered(*target)) return false;
    fadeIn();
    // Starting a running timer begins its count again, so each showing extends the stay. With the
    // pointer over the bubble no count starts until mouseExit.
    if (duration_ > 0 && !mouseOver_) startTimer(duration_);
    return true;
}

void MyBubbleContentComponent::updatePosition()
{
    // Re-places without fading or touching the timer, so a box being dragged does not lengthen the
    // bubble's stay.
    if (auto *t = target_.getComponent()) setPosition(t->getScreenBounds());
}

void MyBubbleContentComponent::mouseEnter(const juce::MouseEvent &)
{
    mouseOver_ = true;
    // During the fade-out the timer is what deletes the bubble; stopping it here would leave an
    // invisible bubble behind.
    if (!deleting_) stopTimer();
}

void MyBubbleContentComponent::mouseExit(const juce::MouseEvent &)
{
    mouseOver_ = false;
    if (duration_ > 0 && !deleting_) startTimer(duration_);
}

void MyBubbleContentComponent::componentMovedOrResized(juce::Component &, bool, bool)
{
    updatePosition();
}

void MyBubbleContentComponent::targetGone()
{
    stopFollowing();
    // Not from inside the toolkit's listener call: the caller still walks its list.
    juce::Component::SafePointer<MyBubbleContentComponent> self(this);
    juce::MessageManager::callAsync([self] {
        if (auto *b = self.getComponent()) delete b;
    });
    // Hidden now, since the deletion waits for the message loop.
    setVisible(false);
}

void MyBubbleContentComponent::componentBeingDeleted(juce::Component &)
{
    targetGone();
}

void MyBubbleContentComponent::componentVisibilityChanged(juce::Component &c)
{
    if (!c.isVisible()) targetGone();
}

void MyBubbleContentComponent::componentParentHierarchyChanged(juce::Component &c)
{
    // Also catches a target that stays visible itself but was taken out of its window or put under
    // a hidden parent.
    if (!c.isShowing()) targetGone();
}

// One timer serves two stages: first the end of the stay, which starts the fade, then the end of
// the fade, which deletes.
void MyBubbleContentComponent::timerCallback()
{
    stopTimer();
    if (deleting_) {
        // No member may be touched after this, hence the immediate return.
        delete this;
        return;
    }
    fadeOutAndDelete();
}

// The bubble may be gone when this returns, so callers must not use it afterwards except through a
// weak pointer.
void MyBubbleContentComponent::fadeOutAndDelete()
{
    if (deleting_) return;
    // Set before the timer starts below, as it tells timerCallback to delete rather than fade
    // again. It also makes a second call harmless.
    deleting_ = true;
    stopTimer();
    // From here the target's moves no longer re-place the fading bubble, and its end no longer
    // queues another deletion.
    stopFollowing();
    if (fadeOut_ <= 0 || !isShowing()) {
        delete this;
        return;
    }
    juce::Desktop::getInstance().getAnimator().fadeOut(this, fadeOut_);
    // The timer deletes the bubble once the fade is over.
    startTimer(fadeOut_ + 10);
}

// The flashing mark's clock: lit at each text, dark again a moment later.
class MyBubbleMessageComponent::Flash : public juce::Timer {
public:
    // The plain reference is enough because the owner holds this object and so outlives it.
    explicit Flash(MyBubbleMessageComponent &owner) : owner_(owner) {}
    void timerCallback() override
    {
        stopTimer();
        owner_.activityActive_ = false;
        owner_.repaint();
    }

private:
    MyBubbleMessageComponent &owner_;
};

MyBubbleMessageComponent::MyBubbleMessageComponent() : font_(13.0f) {}

// Defined here, where Flash is complete, because the unique_ptr needs the whole type to delete it.
MyBubbleMessageComponent::~MyBubbleMessageComponent() = default;

void MyBubbleMessageComponent::updateTextLayout(const juce::String &text)
{
    // Characters are replaced one for one, so a carriage return with a line feed becomes two
    // spaces. The width below is measured on this joined text whether or not joining is on.
    const juce::String joined = text.replaceCharacters("\r\n", "  ");
    text_ = joinLines_ ? joined : text;
    textWidth_ = static_cast<int>(std::ceil(font_.getStringWidthFloat(joined)));
    // The canvas's bubbles keep the line breaks their texts bring.
    wrapped_ = textWidth_ > kWrapWidth || (!joinLines_ && text.containsAnyOf("\r\n"));
    // A joined text exactly 250 wide stays on one line; 251 wraps. Without joining, any line break
    // is enough, however short the text.
    if (wrapped_) {
        // Balanced lines: the narrowest width that still needs no more lines.
        juce::AttributedString s;
        // The original text goes in, not the joined one, so a long text keeps its own breaks even
        // when joining is on.
        s.append(text, font_, textColour);
        s.setJustification(juce::Justification::centredLeft);
        layout_.createLayout(s, static_cast<float>(kWrapWidth));
        const int lines = layout_.getNumLines();
        float lo = 1.0f, hi = static_cast<float>(kWrapWidth);
        // A bisection in which hi is a width known to need no more than the counted lines. For two
        // lines, if 125 proves too narrow, lo becomes 125; if 187 then fits, hi becomes 187.
        // Widths are whole numbers and mid lies strictly between the ends, so the loop stops when
        // they are 1 apart.
        while (hi - lo > 1.0f) {
            const float mid = std::floor((lo + hi) * 0.5f);
            juce::TextLayout trial;
            trial.createLayout(s, mid);
            if (trial.getNumLines() <= lines)
                hi = mid;
            else
                lo = mid;
        }
        // Laid out again at hi, because the last trial may have been at a width that failed.
        layout_.createLayout(s, hi);
    }
}

void MyBubbleMessageComponent::restartIndicator()
{
    if (!useActivity_ || !flashing_) return;
    activityActive_ = true;
    repaint();
    if (!flash_) flash_ = std::make_unique<Flash>(*this);
    // Restarts the count, so texts arriving faster than kFlashMs keep the mark lit until that long
    // after the last one.
    flash_->startTimer(kFlashMs);
}

void MyBubbleMessageComponent::setText(const juce::String &text)
{
    // Only the text and its layout change here. The bounds are left alone until the next placement
    // asks for the content size.
    updateTextLayout(text);
    // Raising waits for the server; a bubble kept above every window needs none.
    if (isOnDesktop() && !isAlwaysOnTop()) toFront(false);
    repaint();
    restartIndicator();
}

// Reads what updateTextLayout stored, so that must run before any placement.
juce::Point<int> MyBubbleMessageComponent::getContentSize()
{
    int width = 0, height = 0;
    if (wrapped_) {
        width = static_cast<int>(std::ceil(layout_.getWidth()));
        height = static_cast<int>(std::ceil(layout_.getHeight()));
    } else {
        // A little room, so that rounding never cuts the last letter.
        width = textWidth_ + 2;
        height = static_cast<int>(std::ceil(font_.getHeight()));
    }
    // Matches the mark and the gap that paint takes off the left. A text 40 wide asks for 40 + 2 +
    // 8 + 4 = 54.
    if (useActivity_) width += kIndicator + 4;
    return {width, std::max(height, kIndicator)};
}

void MyBubbleMessageComponent::showAt(int x, int y, const juce::Rectangle<int> &target,
                                      const juce::String &text)
{
    // The layout comes first because showContentAt sizes the bubble from it.
    updateTextLayout(text);
    showContentAt(x, y, target);
    restartIndicator();
}

void MyBubbleMessageComponent::showAt(const juce::Rectangle<int> &target, const juce::String &text)
{
    updateTextLayout(text);
    showContentBeside(target);
    restartIndicator();
}

bool MyBubbleMessageComponent::showAt(juce::Component *component, const juce::String &text)
{
    setText(text);
    const bool shown = showContentAt(component);
    // setText has already lit the mark; lighting it again gives it the full time from the moment
    // the bubble shows.
    if (shown) restartIndicator();
    return shown;
}

void MyBubbleMessageComponent::paint(juce::Graphics &g)
{
    MyBubbleComponent::paint(g);
    // A bubble reduced to its circle has no body to hold a text.
    if (!getShowBubble()) return;
    auto area = bodyArea().toNearestInt().reduced(getMarginX(), getMarginY());
    if (useActivity_) {
        auto mark = area.removeFromLeft(kIndicator).withSizeKeepingCentre(kIndicator, kIndicator).toFloat();
        g.setColour(activityActive_ ? activityOn_ : activityOff_);
        g.fillEllipse(mark);
        area.removeFromLeft(4);
    }
    if (wrapped_) {
        layout_.draw(g, area.toFloat());
        return;
    }
    g.setFont(font_);
    g.setColour(textColour);
    // The last argument allows an ellipsis, which shows when setText brings a text too long for
    // the current bounds.
    g.drawText(text_, area, juce::Justification::centredLeft, true);
}

// ---- the popup ----

PopupComponent::PopupComponent(BoxComponent *box) : box_(box)
{
    // Needed for mouseEnter and mouseExit to arrive, which hold and restart the stay.
    setInterceptsMouseClicks(true, true);
    setUseActivityIndicator(true, juce::Colour(153, 153, 153), juce::Colour(255, 230, 128), false);
    setFlashingIndicator(true);
    setJoinLines(true);
    // With no fade-in, a run of texts does not make the popup blink at each one.
    setFadeTimes(0, kFadeOutMs);
    setDuration(kDurationMs);
    setShowArrow(true);
    // The body itself starts 7 pixels from the box, as kArrowGap comes on top.
    setArrowDistance(1);
    textColour = PatcherComponent::getAssistanceTextColor();
    const juce::Colour fill = PatcherComponent::getAssistanceBackgroundColor();
    setColours(fill, fill, findColour(juce::TooltipWindow::textColourId).withAlpha(0.4f));
}

void PopupComponent::show(const juce::String &text)
{
    if (!isOnDesktop()) {
        // Unlike present, this leaves out the flag that ignores clicks and does not pass input
        // through, so the popup can be hovered.
        addToDesktop(juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses);
        setAlwaysOnTop(true);
        forgetShape();
        reshape();
    }
    // If the box is gone this passes null: the text is stored, but nothing is placed or faded in.
    showAt(box_.getComponent(), text);
}
