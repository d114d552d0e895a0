// Bubbles: rounded, translucent-edged windows that point at a place on screen (an
// inlet, a cord) with a text and an optional activity indicator, placed beside what
// they describe so that they never hide it. They are put on the desktop as temporary
// windows that take no keys, fade in and out, and delete themselves after fading out,
// so holders keep them through weak references.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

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
    // (below when there is as much everywhere), 10 pixels away. The circle goes off.
    void setPosition(const juce::Rectangle<int> &target);
    // Next to a point of interest (x, y) inside an area such as a box: above or below the
    // area, never over it, and to the left or right of the point; the area's middle
    // relative to the point, the display's edges and the bias choose the sides.
    void setPosition(int x, int y, const juce::Rectangle<int> &area);
    // The room between the target and the edges of the display holding its centre.
    static void getAvailableSpace(int &left, int &right, int &above, int &below,
                                  const juce::Rectangle<int> &target);

    void paint(juce::Graphics &g) override;

protected:
    // The size the content needs inside the margins.
    virtual juce::Point<int> getContentSize() = 0;
    // What the bubble paints on: its body and its circle, in component coordinates.
    juce::Path outline() const;
    // Cuts a desktop bubble's window to its outline where nothing composites it.
    void reshape();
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
    // In component coordinates.
    juce::Rectangle<int> body_;
    juce::Point<int> tip_;
};

class RUV_API MyBubbleContentComponent : public MyBubbleComponent, private juce::Timer {
public:
    MyBubbleContentComponent() = default;
    ~MyBubbleContentComponent() override;

    void setFadeTimes(int fadeInMs, int fadeOutMs)
    {
        fadeIn_ = fadeInMs;
        fadeOut_ = fadeOutMs;
    }
    // After this many ms the bubble fades out and deletes itself (0: it stays).
    void setDuration(int ms) { duration_ = ms; }
    // Puts the bubble on the desktop next to the point (x, y) of the area, in screen
    // coordinates (see setPosition).
    void showContentAt(int x, int y, const juce::Rectangle<int> &area);
    // Puts the bubble on the desktop beside the target rectangle.
    void showContentBeside(const juce::Rectangle<int> &target);
    // Fades out, then deletes itself (at once without a fade-out time).
    void fadeOutAndDelete();

private:
    void present();
    void timerCallback() override;
    int fadeIn_ = 100, fadeOut_ = 100, duration_ = 0;
    bool deleting_ = false;
};

class RUV_API MyBubbleMessageComponent : public MyBubbleContentComponent {
public:
    MyBubbleMessageComponent();

    void showAt(int x, int y, const juce::Rectangle<int> &target, const juce::String &text);
    void showAt(const juce::Rectangle<int> &target, const juce::String &text);
    void showAt(juce::Component *component, const juce::String &text);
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

    juce::Colour textColour{juce::Colours::black};

    void paint(juce::Graphics &g) override;

protected:
    juce::Point<int> getContentSize() override;

private:
    juce::String text_;
    juce::Font font_;
    bool useActivity_ = false, activityActive_ = false;
    juce::Colour activityOff_, activityOn_;
    static constexpr int kIndicator = 8;
};
