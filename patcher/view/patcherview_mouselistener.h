// Mouse listeners of a patcher view: objects that watch the mouse over the view's
// canvas and hear each event as a message with the canvas point and the kernel's
// modifier flags.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ruv/core.h"

struct _patcherview;
class PatcherComponent;

class RUV_API PatcherviewMouseListener : public juce::MouseListener {
public:
    // Listens to the canvas and everything inside it.
    PatcherviewMouseListener(struct _patcherview *view, object *target);
    ~PatcherviewMouseListener() override;

    void mouseMove(const juce::MouseEvent &e) override { sendMouseMessage(e, "mousemove"); }
    void mouseEnter(const juce::MouseEvent &e) override { sendMouseMessage(e, "mouseenter"); }
    void mouseExit(const juce::MouseEvent &e) override { sendMouseMessage(e, "mouseleave"); }
    void mouseDown(const juce::MouseEvent &e) override { sendMouseMessage(e, "mousedown"); }
    void mouseDrag(const juce::MouseEvent &e) override { sendMouseMessage(e, "mousedrag"); }
    void mouseUp(const juce::MouseEvent &e) override { sendMouseMessage(e, "mouseup"); }
    void mouseDoubleClick(const juce::MouseEvent &e) override { sendMouseMessage(e, "mousedoubleclick"); }
    void mouseWheelMove(const juce::MouseEvent &e, const juce::MouseWheelDetails &wheel) override
    {
        sendMouseWheelMessage(e, wheel);
    }

    object *getTarget() const { return target_; }

    void sendMouseMessage(const juce::MouseEvent &e, const char *selector);
    void getMouseCoordinatesAndModifiers(const juce::MouseEvent &e, juce::Point<double> &point,
                                         long &modifiers) const;
    void sendMouseWheelMessage(const juce::MouseEvent &e, const juce::MouseWheelDetails &wheel);

private:
    struct _patcherview *view_;
    object *target_;
    juce::Component::SafePointer<PatcherComponent> canvas_;
};

// Registers "addmouselistener" and "removemouselistener" on the view class.
void patcherview_register_mouselisteners(struct ruvclass *c);
// Deletes the view's listeners (as the view is freed, before its canvas goes).
void patcherview_free_mouselisteners(struct _patcherview *x);
