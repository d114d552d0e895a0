// Brief marks the canvas lays over its boxes and cords: the tinge that highlights a
// rectangle and fades away, the pulsing target where a palette object will land,
// and the veil over a disabled canvas.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "patcher/view/zoom.h"
#include "ruv/core.h"

class PatcherComponent;

class RUV_API TingeComponent : public ZoomableComponent, private juce::Timer {
public:
    TingeComponent(double x, double y, double w, double h, PatcherComponent &canvas);
    ~TingeComponent() override;

    // Puts it in the canvas's tools layer; one that is not kept fades away after 1 s
    // (2.5 s for a hilite).
    void show(bool hilite, bool keep);
    // From a kept tinge's fade: the timer runs again and the tinge fades out.
    void startFading(int ms) { startTimer(ms); }

    void paint(juce::Graphics &g, const juce::AffineTransform &transform) override;
    void getBoundsCanvasRelative(double &x, double &y, double &width, double &height) override;

    double getLevel() const { return alpha_; }
    void setLevel(double level) { alpha_ = level; }
    juce::Colour getColour() const { return colour_; }
    bool isFading() const { return fading_; }
    void setFading(bool on) { fading_ = on; }

private:
    void timerCallback() override;

    double x_, y_, w_, h_;
    bool fadedOnce_ = false;
    bool fading_ = false;
    juce::Colour colour_;
    PatcherComponent &canvas_;
    double alpha_ = 0.5;
};

class RUV_API PaletteTargetComponent : public ZoomableComponent, private juce::Timer {
public:
    PaletteTargetComponent(PatcherComponent &canvas, int x, int y);
    ~PaletteTargetComponent() override;

    void paint(juce::Graphics &g, const juce::AffineTransform &transform) override;
    void getBoundsCanvasRelative(double &x, double &y, double &width, double &height) override;
    double getLevel() const { return alpha_; }

    static constexpr int kSize = 20;
    static constexpr int kPeriod = 200;

private:
    void timerCallback() override;

    int x_, y_;
    double alpha_ = 0.2;
    double step_ = 0.1;
};

// Blocks every click on the canvas it covers.
class RUV_API PatcherComponentDisableScreen : public juce::Component, public juce::ComponentListener {
public:
    explicit PatcherComponentDisableScreen(PatcherComponent &canvas);
    ~PatcherComponentDisableScreen() override;

    void paint(juce::Graphics &g) override;
    void componentMovedOrResized(juce::Component &c, bool moved, bool resized) override;

private:
    PatcherComponent &canvas_;
};
