// The transport control of patcher toolbars ("toolbartransport"): a ring cut into the
// beats of the bar with the current beat lit while the patcher's transport runs, and
// a play or pause symbol in the middle; a click starts or pauses the transport. The
// beat clock may fire on the scheduler's thread, where it only asks the main thread
// for a repaint.
#pragma once

#include "editor/components/toolbarcontrol.h"
#include "ruv/itm.h"
#include "ruv/qelem.h"
#include "ruv/sched.h"

struct t_toolbartransport {
    t_toolbarcontrol c;
    itm *transport;  // referenced and attached; null without an active patcher
    ruv_clock *clock;
    qelem *repaint;
};

class RUV_API ToolbarTransportComponent : public ToolbarControlComponent {
public:
    using ToolbarControlComponent::ToolbarControlComponent;

    bool isPlaying() const;
    long getTimeSigNumerator() const;
    long currentBeat() const;
    // Clockwise from twelve o'clock, on the ring around the icon's centre.
    void getArcPath(double from, double to, juce::Path &p) const;
    void getPlayButtonPath(juce::Path &p) const;
    void getPauseButtonPath(juce::Path &p) const;
    juce::Point<float> getIconOrigin() const;

    void mouseMove(const juce::MouseEvent &) override {}
    void mouseDrag(const juce::MouseEvent &) override {}
    void mouseUp(const juce::MouseEvent &) override {}
    void mouseDown(const juce::MouseEvent &e) override;
    void paint(juce::Graphics &g) override;
};

RUV_BEGIN_C
// The beat clock's task: asks for a repaint and, while the transport runs, sets the
// clock again for the next beat boundary.
RUV_API void toolbartransport_tick(object *x);
RUV_END_C

void toolbartransport_initclass();
