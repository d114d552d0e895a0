// The probe listeners of a canvas: pointing at a cord shows what flows through it.
// A signal cord gets a bubble in which the stored visualizer functions draw its
// channels, paged with the arrow keys and the space bar; a message cord gets a bubble
// with the last message that left its outlet, updated as new ones pass, and with the
// option key held each message goes to the console too.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "patcher/view/canvas_listeners.h"
#include "patcher/view/components/bubble.h"
#include "ruv/core.h"

class PatchlineComponent;

class RUV_API SignalBubbleComponent : public MyBubbleContentComponent, public juce::KeyListener {
public:
    SignalBubbleComponent(int channels);

    int getShownChannels() const { return shown_; }
    int getChannelCount() const { return count_; }
    int getFirstChannel() const { return first_; }
    // Channels of the page shown: the shown count, or fewer on the last page.
    int getPageChannels() const;
    // The paging line, empty while every channel fits.
    juce::String getPagingText() const;
    // The visualizer line: its name, then the next one's when there are several.
    juce::String getVisualizerText() const;
    // Tells the visualizer what the bubble shows now.
    void activate() const;

    virtual void getContentSize(int &width, int &height);
    virtual void paintContent(juce::Graphics &g, int width, int height);
    bool keyPressed(const juce::KeyPress &key, juce::Component *origin) override;
    // The component's own key handler stays callable beside the listener's.
    using MyBubbleContentComponent::keyPressed;

    // The chosen visualizer, shared by every bubble (-1 until the first is made).
    static int m_visualizer;
    static constexpr int kMaxShownChannels = 16;
    static constexpr int kMaxChannels = 1024;

protected:
    juce::Point<int> getContentSize() override;
    void paint(juce::Graphics &g) override;

private:
    int width_ = 100;
    int lineHeight_;
    int shown_;
    int count_;
    int first_ = 0;
    juce::Font font_;
    int visualizers_;
};

class RUV_API SignalProbePatcherComponentListener : public PatcherComponentListener, private juce::Timer {
public:
    explicit SignalProbePatcherComponentListener(PatcherComponent &) {}
    ~SignalProbePatcherComponentListener() override;
    void mouseEnterLine(PatcherComponent *canvas) override;
    void mouseExitLine(PatcherComponent *canvas) override;
    void mouseEnterLineLocked(PatcherComponent *canvas) override { mouseEnterLine(canvas); }
    void mouseExitLineLocked(PatcherComponent *canvas) override { mouseExitLine(canvas); }
    void freeingLine(PatcherComponent *canvas, juce::Component *line) override;

    SignalBubbleComponent *getBubble() const { return bubble_; }

private:
    void timerCallback() override;
    void release();

    SignalBubbleComponent *bubble_ = nullptr;
    juce::Component::SafePointer<PatchlineComponent> probed_;
    bool messageProbe_ = false;
    juce::Component::SafePointer<juce::Component> keyTarget_;
};

class RUV_API EventProbePatcherComponentListener : public PatcherComponentListener, private juce::Timer {
public:
    explicit EventProbePatcherComponentListener(PatcherComponent &canvas);
    ~EventProbePatcherComponentListener() override;
    void mouseEnterLine(PatcherComponent *canvas) override;
    void mouseExitLine(PatcherComponent *canvas) override;
    void mouseEnterLineLocked(PatcherComponent *canvas) override { mouseEnterLine(canvas); }
    void mouseExitLineLocked(PatcherComponent *canvas) override { mouseExitLine(canvas); }
    void freeingLine(PatcherComponent *canvas, juce::Component *line) override;
    void lineWatchpointGotMessage(PatcherComponent *canvas, juce::Component *line) override;

    // The text of the cord's last message ("no data" before one passed).
    void getProbeValues(object *cord, juce::String &text);
    // Posts the text as one console row of the object feeding the cord.
    void print(object *cord, juce::String text);
    MyBubbleMessageComponent *getBubble() const
    {
        return dynamic_cast<MyBubbleMessageComponent *>(bubble_.getComponent());
    }

private:
    void timerCallback() override;
    void release();

    juce::Component::SafePointer<juce::Component> bubble_;
    juce::Component::SafePointer<PatchlineComponent> probed_;
    symbol *classnamespace_;
};
