// The toolbar's calendar button ("toolbarcalendar"): a tiny picture of this month with
// today's cell in the colour of today's activity, which toggles the calendar window of
// the toolbar's active patcher view. The calendar lives above this layer and installs
// the hooks the button calls; without them the button only draws the month.
#pragma once

#include "editor/components/toolbarcontrol.h"
#include "ruv/core.h"

RUV_BEGIN_C
typedef struct _toolbarcalendar_hooks {
    long (*show)(object *ownerview);       // toggles the window: 1 shown, 0 closed
    long (*isshowing)(object *ownerview);  // 1 while the view's window is open
    long (*todaystate)(void);              // 0 nothing today, 1 activity, 2 a completed lesson
} t_toolbarcalendar_hooks;

RUV_API void toolbarcalendar_sethooks(const t_toolbarcalendar_hooks *hooks);
RUV_END_C

void toolbarcalendar_initclass();

class RUV_API ToolbarCalendarComponent : public ToolbarControlComponent {
public:
    using ToolbarControlComponent::ToolbarControlComponent;
    void paint(juce::Graphics &g) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseMove(const juce::MouseEvent &) override {}
    void mouseDrag(const juce::MouseEvent &) override {}
    void mouseUp(const juce::MouseEvent &) override {}

    // The month's cells, 2 by 3 each on a 3 by 4 pitch from the origin (w/2 - 10,
    // h/2 - 9), today's in its own colour; `firstweekday` is 1 for Sunday, 2 for Monday.
    static void paintMonth(juce::Graphics &g, int w, int h, long year, long month, long today,
                           long firstweekday, juce::Colour base, juce::Colour todayColour);
};
