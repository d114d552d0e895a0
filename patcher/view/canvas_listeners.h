// The canvas's listeners: the interface every listener implements (what the mouse
// and the editing gestures do on the canvas), and the three that give hover feedback:
// the inlet and outlet assistance bubble with the clue text while connecting, the
// highlight of the port and the box under the mouse, and the mouse-near look of a
// cord with the resize cursor over its inner segments.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

#include "ruv/core.h"

class PatcherComponent;
class BoxComponent;
class PatchlineComponent;
class MyBubbleMessageComponent;

class RUV_API PatcherComponentListener {
public:
    virtual void mouseEnterOutletArea(PatcherComponent *) {}
    virtual void mouseExitOutletArea(PatcherComponent *) {}
    virtual void mouseEnterInletArea(PatcherComponent *) {}
    virtual void mouseExitInletArea(PatcherComponent *) {}
    virtual void mouseConnectBegin(PatcherComponent *) {}
    virtual void mouseConnectEnd(PatcherComponent *) {}
    virtual void mouseEnterBox(PatcherComponent *) {}
    virtual void mouseExitBox(PatcherComponent *) {}
    virtual void mouseMoveOverBox(PatcherComponent *) {}
    virtual void mouseDownOverBox(PatcherComponent *) {}
    virtual void mouseDragOnBox(PatcherComponent *) {}
    virtual void mouseUpOverBox(PatcherComponent *) {}
    virtual void mouseEnterLine(PatcherComponent *) {}
    virtual void mouseMoveOverLine(PatcherComponent *) {}
    virtual void mouseDownOverLine(PatcherComponent *) {}
    virtual void mouseUpOverLine(PatcherComponent *) {}
    virtual void mouseExitLine(PatcherComponent *) {}
    virtual void mouseEnterLineLocked(PatcherComponent *) {}
    virtual void mouseExitLineLocked(PatcherComponent *) {}
    virtual void moveBoxBegin(PatcherComponent *, bool /*fromMouse*/) {}
    virtual void movedBox(PatcherComponent *) {}
    virtual void moveBoxEnd(PatcherComponent *) {}
    virtual void sizeBoxBegin(PatcherComponent *, bool /*fromMouse*/) {}
    virtual void sizedBox(PatcherComponent *) {}
    virtual void sizeBoxEnd(PatcherComponent *) {}
    virtual void freeingLine(PatcherComponent *, juce::Component * /*line*/) {}
    virtual void sizeOpenRectBegin(PatcherComponent *) {}
    virtual void sizedOpenRect(PatcherComponent *) {}
    virtual void sizeOpenRectEnd(PatcherComponent *) {}
    virtual void lineWatchpointGotMessage(PatcherComponent *, juce::Component * /*line*/) {}
    virtual ~PatcherComponentListener() = default;
};

// An invisible child of the canvas that shows the assistance bubble of the inlet or
// outlet near the mouse; the bubble fades out when this goes.
class RUV_API AssistanceComponent : public juce::Component {
public:
    explicit AssistanceComponent(PatcherComponent &canvas);
    ~AssistanceComponent() override;
    // Fills and shows the bubble for the inlet or outlet near the mouse.
    void show();
    MyBubbleMessageComponent *getBubble() const;

private:
    PatcherComponent &canvas_;
    juce::Component::SafePointer<juce::Component> bubble_;
};

class RUV_API AssistancePatcherComponentListener : public PatcherComponentListener, private juce::Timer {
public:
    ~AssistancePatcherComponentListener() override;
    void mouseEnterOutletArea(PatcherComponent *canvas) override { enterArea(canvas, true); }
    void mouseExitOutletArea(PatcherComponent *canvas) override;
    void mouseEnterInletArea(PatcherComponent *canvas) override { enterArea(canvas, false); }
    void mouseExitInletArea(PatcherComponent *canvas) override;
    void mouseConnectBegin(PatcherComponent *canvas) override;
    void mouseConnectEnd(PatcherComponent *canvas) override;
    void makeAssistanceComponent(PatcherComponent *canvas);

    AssistanceComponent *getAssistanceComponent() const { return assistance_.get(); }
    // The delay of the pending bubble (0 when none waits).
    int getPendingDelay() const { return isTimerRunning() ? getTimerInterval() : 0; }

private:
    void enterArea(PatcherComponent *canvas, bool outlet);
    void timerCallback() override;

    std::unique_ptr<AssistanceComponent> assistance_;
    bool connecting_ = false;
    PatcherComponent *pending_ = nullptr;
    BoxComponent *lastBox_ = nullptr;
    uint32_t lastTime_ = 0;
};

class RUV_API BoxIOComponentListener : public PatcherComponentListener {
public:
    void mouseEnterOutletArea(PatcherComponent *canvas) override { hilite(canvas, true); }
    void mouseExitOutletArea(PatcherComponent *canvas) override { unhilite(canvas, true); }
    void mouseEnterInletArea(PatcherComponent *canvas) override { hilite(canvas, false); }
    void mouseExitInletArea(PatcherComponent *canvas) override { unhilite(canvas, false); }
    void mouseEnterBox(PatcherComponent *canvas) override;
    void mouseExitBox(PatcherComponent *canvas) override;

private:
    void hilite(PatcherComponent *canvas, bool outlet);
    void unhilite(PatcherComponent *canvas, bool outlet);
    juce::Component::SafePointer<BoxComponent> hovered_;
};

class RUV_API PatchlinePatcherComponentListener : public PatcherComponentListener, private juce::Timer {
public:
    explicit PatchlinePatcherComponentListener(PatcherComponent &canvas) : canvas_(canvas) {}
    ~PatchlinePatcherComponentListener() override;
    void mouseEnterOutletArea(PatcherComponent *) override { handleMouseExitLine(); }
    void mouseEnterInletArea(PatcherComponent *) override { handleMouseExitLine(); }
    void mouseEnterBox(PatcherComponent *) override { handleMouseExitLine(); }
    void mouseEnterLine(PatcherComponent *canvas) override;
    void mouseDownOverLine(PatcherComponent *) override {}
    void mouseUpOverLine(PatcherComponent *) override {}
    void mouseExitLine(PatcherComponent *) override { handleMouseExitLine(); }
    void freeingLine(PatcherComponent *, juce::Component *line) override;
    void handleMouseExitLine();

private:
    void timerCallback() override { handleMouseExitLine(); }
    PatcherComponent &canvas_;
    juce::Component::SafePointer<PatchlineComponent> line_;
};

// The canvas's listeners in the order it makes them.
void make_canvas_listeners(PatcherComponent &canvas);
