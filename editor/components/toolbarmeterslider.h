// The output meter of a patcher toolbar ("toolbarmeterslider"): a two-channel level
// meter of the patcher's audio output with a gain knob over it. Level and gain belong
// to the audio engine, reached through its "mixer_global", "mixer_gaincontrol" and
// "mixer_audiometer" objects, made by name once the patcher has a mixer patcher owner.
// Slider positions and levels run 0..127: position 100 is a gain of 1 (0 dB), 127 a
// gain of sqrt(10) (+10 dB). Main thread only; the meter is polled by a timer.
#pragma once

#include "editor/components/toolbarcontrol.h"

struct t_toolbarmeterslider {
    t_toolbarcontrol c;
    object *mixerowner;   // the mixer patcher owner (neither owned nor attached)
    object *mixerglobal;  // owned
    object *gaincontrol;  // owned, attached
    object *audiometer;   // owned
};

class RUV_API ToolbarMeterSliderComponent : public ToolbarControlComponent, private juce::Timer {
public:
    // ln(sqrt(10)) / ln(1.27): maps position 127 to a gain of sqrt(10) and 100 to 1.
    static constexpr double kGainMidiPower = 4.816783015053441;
    static constexpr int kPollMs = 33;

    ToolbarMeterSliderComponent(PatcherToolbarItemComponent *item, object *owner, t_jcontrol *definition,
                                t_toolbarmeterslider *control);

    void updateGainSliderPosition();
    bool isLocal() const;
    void drawMeter(juce::Graphics &g, int channel, juce::Colour &low, juce::Colour &high, juce::Colour &over,
                   juce::Rectangle<int> &area);
    int getLevel(int channel) const { return levels_[channel & 1]; }

    // The meter's "peakvalue" read once, as the timer does.
    void timerCallback() override;

    static int positionForGain(double gain);
    static double gainForPosition(int position);
    static int levelForDecibels(double db);
    // The position a press at y sets in a component h high.
    static int positionForY(float y, int h);

    void mouseMove(const juce::MouseEvent &) override {}
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void enablementChanged() override;
    void paint(juce::Graphics &g) override;

private:
    void press(const juce::MouseEvent &e);
    int levels_[2] = {0, 0};
    t_toolbarmeterslider *control_;
};

RUV_BEGIN_C
RUV_API double toolbarmeterslider_getgain(object *x);
RUV_API void toolbarmeterslider_setgain(object *x, double gain);
RUV_API void toolbarmeterslider_setupmixerobjects(object *x);
RUV_END_C

void toolbarmeterslider_initclass();
