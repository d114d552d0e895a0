// Bubbles: rounded, translucent-edged windows that point at a place on screen (an
// inlet, a cord) with a text and an optional activity indicator. They are put on the
// desktop as temporary windows that take no keys, fade in and out, and delete
// themselves after fading out, so holders keep them through weak references.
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
    void setUseCircle(bool on, double offset, double radius, CircleConnectionPlace place, bool cold)
    {
        useCircle_ = on;
        circleOffset_ = offset;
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

    void paint(juce::Graphics &g) override;

protected:
    // The body's rectangle inside the component (what is left of the circle's room).
    juce::Rectangle<float> bodyArea() const;
    // The room the connection circle takes above or below the body.
    int circleRoom() const;

private:
    double round_ = 4;
    int marginX_ = 6, marginY_ = 4, arrowSize_ = 0, minimumWidth_ = 0;
    juce::Colour fill_{juce::Colours::lightyellow}, fill2_{juce::Colours::lightyellow},
        outline_{juce::Colours::grey};
    bool useCircle_ = false, circleCold_ = false, showBubble_ = true, showArrow_ = false;
    double circleOffset_ = 0, circleRadius_ = 3;
    CircleConnectionPlace circlePlace_ = kCircleAtTop;
    int bias_ = 0;

protected:
    int getMinimumWidth() const { return minimumWidth_; }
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
    // Puts the bubble on the desktop so that its connection point is at (x, y) in
    // screen coordinates, beside the target rectangle.
    void showContentAt(int x, int y, const juce::Rectangle<int> &target);
    // Fades out, then deletes itself (at once without a fade-out time).
    void fadeOutAndDelete();

protected:
    // The size the content needs inside the margins.
    virtual juce::Point<int> getContentSize() = 0;

private:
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
