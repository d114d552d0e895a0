// Bubbles: rounded, translucent-edged windows that point at a place on screen (an
// inlet, a cord) with a text and an optional activity indicator, placed beside what
// they describe so that they never hide it. They are put on the desktop as temporary
// windows that take no keys, fade in and out, and delete themselves after fading out,
// so holders keep them through weak references. A content bubble may follow a
// component (a box), re-placing itself when it moves and going when it goes; the
// popup is the one objects show beside their boxes through popup_show.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "ruv/core.h"

class RUV_API MyBubbleComponent : public juce::Component {
public:
    // Where the connection circle sits on the bubble: at the top (an inlet, 0) or at
    // the bottom (an outlet, 1).
    enum CircleConnectionPlace { kCircleAtTop = 0, kCircleAtBottom = 1 };

    MyBubbleComponent();
    ~MyBubbleComponent() override = default;

    void setRound(double radius) { round_ = radius; }
    void setMargins(int horizontal, int vertical, int arrow)
    {
        marginX_ = horizontal;
        marginY_ = vertical;
        arrowSize_ = arrow;
    }
    void setMinimumWidth(int width) { minimumWidth_ = width; }
    void setColours(juce::Colour fill, juce::Colour fill2, juce::Colour outline)
    {
        fill_ = fill;
        fill2_ = fill2;
        outline_ = outline;
    }
    // The circle marks the point the bubble tells about; the margin is added around
    // the bubble's bounds.
    void setUseCircle(bool on, double outerMargin, double radius, CircleConnectionPlace place, bool cold)
    {
        useCircle_ = on;
        outerMargin_ = outerMargin;
        circleRadius_ = radius;
        circlePlace_ = place;
        circleCold_ = cold;
    }
    void setShowBubble(bool on) { showBubble_ = on; }
    void setShowArrow(bool on) { showArrow_ = on; }
    void setBias(int bias) { bias_ = bias < 0 ? -1 : (bias > 0 ? 1 : 0); }

    int getMarginX() const { return marginX_; }
    int getMarginY() const { return marginY_; }
    int getBias() const { return bias_; }
    bool getShowBubble() const { return showBubble_; }
    bool getUseCircle() const { return useCircle_; }
    double getCircleRadius() const { return circleRadius_; }
    CircleConnectionPlace getCirclePlace() const { return circlePlace_; }
    bool getCircleCold() const { return circleCold_; }
    juce::Colour getFillColour() const { return fill_; }
    // Where the body was placed, in the parent's coordinates (the screen's for a bubble
    // on the desktop), and the point the bubble tells about.
    juce::Rectangle<int> getBodyBounds() const { return body_ + getPosition(); }
    juce::Point<int> getTip() const { return tip_ + getPosition(); }

    // Beside a target rectangle, on the side of the display with the most room
    // (below when there is as much everywhere), the arrow distance away (10 pixels
    // unless set otherwise). The circle goes off.
    void setPosition(const juce::Rectangle<int> &target);
    // Next to a point of interest (x, y) inside an area such as a box: above or below the
    // area, never over it, and to the left or right of the point; the area's middle
    // relative to the point, the display's edges and the bias choose the sides.
    // With centerMode set the bubble is centred under the area instead (above it when
    // the display has no room below).
    void setPosition(int x, int y, const juce::Rectangle<int> &area);
    void setPositionUsingCenterMode(int x, int y, const juce::Rectangle<int> &area, int width, int height);
    // The room between the target and the edges of the display holding its centre.
    static void getAvailableSpace(int &left, int &right, int &above, int &below,
                                  const juce::Rectangle<int> &target);

    void paint(juce::Graphics &g) override;

    // Centre placement in point mode (table cells' information bubbles).
    bool centerMode = false;

protected:
    void setArrowDistance(int d) { arrowDistance_ = d; }
    // The size the content needs inside the margins.
    virtual juce::Point<int> getContentSize() = 0;
    // What the bubble paints on: its body and its circle, in component coordinates.
    juce::Path outline() const;
    // Cuts a desktop bubble's window to its outline where nothing composites it; a new
    // window is cut again whatever it was cut to before.
    void reshape();
    void forgetShape() { shapedPeer_ = nullptr; }
    // The same once the current message is handled: a bubble given many texts in a row
    // is cut once, not for every size it passes through.
    void reshapeSoon();
    // The body's rectangle inside the component.
    juce::Rectangle<float> bodyArea() const;
    int getMinimumWidth() const { return minimumWidth_; }

private:
    juce::Point<int> bubbleSize();
    void updateBounds(juce::Point<int> tip, juce::Rectangle<int> body);

    double round_ = 4;
    int marginX_ = 6, marginY_ = 4, arrowSize_ = 0, minimumWidth_ = 0, arrowDistance_ = 10;
    juce::Colour fill_{juce::Colours::lightyellow}, fill2_{juce::Colours::lightyellow},
        outline_{juce::Colours::grey};
    bool useCircle_ = false, circleCold_ = false, showBubble_ = true, showArrow_ = false;
    double outerMargin_ = 3, circleRadius_ = 3;
    CircleConnectionPlace circlePlace_ = kCircleAtTop;
    int bias_ = 0;
    struct ShapeLater : juce::AsyncUpdater {
        explicit ShapeLater(MyBubbleComponent &b) : bubble(b) {}
        void handleAsyncUpdate() override { bubble.reshape(); }
        MyBubbleComponent &bubble;
    };
    ShapeLater shapeLater_{*this};
    // The shape the window was last cut to.
    juce::Path shaped_;
    juce::ComponentPeer *shapedPeer_ = nullptr;
    juce::Rectangle<int> shapedArea_;
    // In component coordinates.
    juce::Rectangle<int> body_;
    juce::Point<int> tip_;
};

class RUV_API MyBubbleContentComponent : public MyBubbleComponent,
                                         private juce::ComponentListener,
                                         private juce::Timer {
public:
    MyBubbleContentComponent() = default;
    ~MyBubbleContentComponent() override;

    void setFadeTimes(int fadeInMs, int fadeOutMs)
    {
        fadeIn_ = fadeInMs;
        fadeOut_ = fadeOutMs;
    }
    // How long a bubble that follows a component stays after it was shown, or after
    // the pointer left it (0: it stays).
    void setDuration(int ms) { duration_ = ms; }
    // Puts the bubble on the desktop next to the point (x, y) of the area, in screen
    // coordinates (see setPosition).
    void showContentAt(int x, int y, const juce::Rectangle<int> &area);
    // Puts the bubble on the desktop beside the target rectangle.
    void showContentBeside(const juce::Rectangle<int> &target);
    // Places the bubble beside the component and follows it: it moves with it and
    // deletes itself when the component goes away or is hidden. Shows the bubble and
    // answers true only while this application is in front and no other window
    // covers a corner of the component.
    bool showContentAt(juce::Component *target);
    // Beside the followed component's current screen bounds.
    void updatePosition();
    void fadeIn();
    // Fades out, then deletes itself (at once without a fade-out time).
    void fadeOutAndDelete();
    juce::Component *getTarget() const { return target_.getComponent(); }
    bool isMouseOverBubble() const { return mouseOver_; }
    // Fading out on its way to deleting itself.
    bool isDeleting() const { return deleting_; }
    bool isTimerRunning() const { return juce::Timer::isTimerRunning(); }
    int getTimerInterval() const { return juce::Timer::getTimerInterval(); }

    // Whether this application is the one in front; the toolkit answers by default.
    // A bare X server without a window manager never says so, hence the seam.
    using ForegroundTest = bool (*)();
    static void setForegroundTest(ForegroundTest test);

    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;

private:
    void present();
    void stopFollowing();
    bool targetIsUncovered(juce::Component &target);
    void timerCallback() override;
    void componentMovedOrResized(juce::Component &, bool, bool) override;
    void componentBeingDeleted(juce::Component &) override;
    void componentVisibilityChanged(juce::Component &) override;
    void componentParentHierarchyChanged(juce::Component &) override;
    void targetGone();
    int fadeIn_ = 100, fadeOut_ = 100, duration_ = 0;
    bool deleting_ = false, mouseOver_ = false;
    juce::Component::SafePointer<juce::Component> target_;
};

class RUV_API MyBubbleMessageComponent : public MyBubbleContentComponent {
public:
    // Texts this wide or wider are wrapped, into balanced lines this wide at most.
    static constexpr int kWrapWidth = 250;
    // How long the activity mark of a flashing indicator stays lit after a text.
    static constexpr int kFlashMs = 175;

    MyBubbleMessageComponent();
    ~MyBubbleMessageComponent() override;

    void showAt(int x, int y, const juce::Rectangle<int> &target, const juce::String &text);
    void showAt(const juce::Rectangle<int> &target, const juce::String &text);
    // Follows the component (see showContentAt); false when the bubble is not shown.
    bool showAt(juce::Component *component, const juce::String &text);
    // A new text keeps the bubble where it is and lights a flashing indicator again.
    void setText(const juce::String &text);
    const juce::String &getText() const { return text_; }
    void setUseActivityIndicator(bool on, juce::Colour off, juce::Colour lit, bool active)
    {
        useActivity_ = on;
        activityOff_ = off;
        activityOn_ = lit;
        activityActive_ = active;
    }
    bool getUseActivityIndicator() const { return useActivity_; }
    // The mark is lit for a moment at each text and then goes dark.
    void setFlashingIndicator(bool on) { flashing_ = on; }
    bool isIndicatorLit() const { return activityActive_; }
    // A short text shows its line breaks as spaces; only a long one is laid out in lines.
    void setJoinLines(bool on) { joinLines_ = on; }
    bool isWrapped() const { return wrapped_; }

    juce::Colour textColour{juce::Colours::black};

    void paint(juce::Graphics &g) override;

protected:
    juce::Point<int> getContentSize() override;

private:
    class Flash;
    void updateTextLayout(const juce::String &text);
    void restartIndicator();
    juce::String text_;
    juce::Font font_;
    int textWidth_ = 0;
    bool wrapped_ = false;
    juce::TextLayout layout_;
    bool useActivity_ = false, activityActive_ = false, flashing_ = false, joinLines_ = false;
    juce::Colour activityOff_, activityOn_;
    std::unique_ptr<Flash> flash_;
    static constexpr int kIndicator = 8;
};

class BoxComponent;

// The bubble an object shows beside its box: it points at the box from 1 pixel away,
// flashes its mark at each text, stays 1.5 s after the last text or after the pointer
// left it, and fades out in a quarter second. It takes clicks, so hovering keeps it.
class RUV_API PopupComponent : public MyBubbleMessageComponent {
public:
    static constexpr int kDurationMs = 1500, kFadeOutMs = 250;
    explicit PopupComponent(BoxComponent *box);
    void show(const juce::String &text);
    juce::Component *getBoxComponent() const { return box_.getComponent(); }

private:
    juce::Component::SafePointer<juce::Component> box_;
};
