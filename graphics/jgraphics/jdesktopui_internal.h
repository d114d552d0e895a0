// The overlay window behind t_jdesktopui: a toolkit component with a fade timer. Its
// state is visible here for the toolkit side and for tests, which may also replace
// the millisecond clock the fades read.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

#include "ruv/jdesktopui.h"

struct RUV_API _jdesktopui : juce::Component, juce::Timer {
    _jdesktopui(object *owner, t_jdesktopui_flags flags);
    ~_jdesktopui() override;

    void paint(juce::Graphics &g) override;
    bool hitTest(int x, int y) override;
    void mouseMove(const juce::MouseEvent &e) override;
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void mouseDoubleClick(const juce::MouseEvent &e) override;
    void mouseWheelMove(const juce::MouseEvent &e, const juce::MouseWheelDetails &wheel) override;
    void timerCallback() override;

    void show(bool visible);

    object *owner;
    t_jdesktopui_flags flags;
    long fade_in_ms = 0;
    long fade_out_ms = 0;
    t_jgraphics *painting = nullptr;
    float alpha = 1.0f;
    bool fading_in = false;
    uint32_t fade_end = 0;
};

// The millisecond counter the fades read; null restores the toolkit's.
RUV_API void jdesktopui_setclock(uint32_t (*clock)(void));
