// The canvas component of one patch cord and its companions on the canvas: the badge
// of a watched or disabled cord, the channel-count badge of a multichannel cord and
// the dot that travels along a cord while the debugger stops on it. The cord paints
// itself ("paint") and answers its bounds and hit tests in canvas coordinates; the
// component sets up the drawing context and keeps the companions in step.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

#include "patcher/view/components/bubble.h"
#include "patcher/view/selectable_component.h"
#include "patcher/view/zoom.h"
#include "ruv/core.h"

class PatcherComponent;
class PatchlineComponent;
class PatchlineHandleComponent;

class RUV_API PatchlineBadgeComponent : public ZoomableComponent, public juce::ChangeListener {
public:
    explicit PatchlineBadgeComponent(PatchlineComponent &owner);
    ~PatchlineBadgeComponent() override;

    void paint(juce::Graphics &g, const juce::AffineTransform &transform) override;
    void getBoundsCanvasRelative(double &x, double &y, double &width, double &height) override;
    void changeListenerCallback(juce::ChangeBroadcaster *) override;

    // Distance along the cord's path of the path point nearest the badge's centre.
    float getDistanceAlongPath() const { return distance_; }
    PatchlineComponent &getOwner() const { return owner_; }

    static constexpr float kSize = 16.0f;

    static juce::Colour monitorColour, breakColour, postColour, disabledColour;

protected:
    PatchlineComponent &owner_;

private:
    juce::DropShadowEffect shadow_;
    float distance_ = 0.0f;
};

// The number of channels of a multichannel cord, while the mouse is over it.
class RUV_API PatchlineInfoBadgeComponent : public PatchlineBadgeComponent {
public:
    using PatchlineBadgeComponent::PatchlineBadgeComponent;
    void paint(juce::Graphics &g, const juce::AffineTransform &transform) override;
};

// The bubble beside a watched cord's badge with the last message its watchpoint saw.
class RUV_API WatchpointDisplayComponent : public MyBubbleMessageComponent {
public:
    explicit WatchpointDisplayComponent(PatchlineComponent &owner);
    // Nothing without a last message.
    void show();
    PatchlineComponent &getOwner() const { return owner_; }

private:
    PatchlineComponent &owner_;
};

// At a breakpoint a dot runs from the cord's start to its badge (or middle) and holds
// there, again and again; on continue it runs once on to the cord's end.
class RUV_API PatchlineMessageAnimation : public ZoomableComponent,
                                          public juce::ChangeListener,
                                          private juce::Timer {
public:
    PatchlineMessageAnimation(PatchlineComponent &owner, PatchlineBadgeComponent *badge);
    ~PatchlineMessageAnimation() override;

    void triggerBreakpointAnimation();
    void triggerContinueAnimation();
    void updatePath();
    void paint(juce::Graphics &g, const juce::AffineTransform &transform) override;
    void getBoundsCanvasRelative(double &x, double &y, double &width, double &height) override;
    void changeListenerCallback(juce::ChangeBroadcaster *) override;
    void timerCallback() override;

    float getPosition() const { return position_; }
    bool isBreakpointRun() const { return breakpoint_; }
    bool hasArrived() const { return arrived_; }

    static constexpr int kHoldTime = 500;
    static constexpr int kTick = 20;
    static constexpr int kTravelTime = 250;
    static constexpr float kDotSize = 14.0f;

private:
    float badgeOrMiddle() const;

    PatchlineComponent &owner_;
    PatchlineBadgeComponent *badge_;
    juce::Path path_;
    float start_ = 0.0f;
    float end_ = 0.0f;
    juce::uint32 startTime_ = 0;
    bool breakpoint_ = false;
    bool arrived_ = false;
    float position_ = 0.0f;
};

class RUV_API PatchlineComponent : public SelectableComponent, public juce::ChangeBroadcaster {
public:
    PatchlineComponent(PatcherComponent &canvas, object *line);
    ~PatchlineComponent() override;

    object *getLine() const { return line_; }
    object *getObject() const override { return line_; }
    symbol *getType() const override;
    PatcherComponent &getCanvas() const { return canvas_; }
    // The cord's bounds in canvas coordinates (what its paint covers).
    void getBoundsCanvasRelative(double &x, double &y, double &width, double &height) override;
    void paint(juce::Graphics &g, const juce::AffineTransform &transform) override;
    void resized() override;

    bool hitTest(int x, int y) override { return hitTest(x, y, nullptr); }
    // True when the cord passes through the tolerance square around the point (in
    // the component's coordinates); the hit segment goes to segment when given.
    bool hitTest(int x, int y, int *segment);
    // r is in the parent's coordinates.
    bool intersects(const juce::Rectangle<int> &r, int *segment);

    void selectionStatusChanged(bool selected) override;
    virtual void notify_linechanged();
    virtual void updateBadge();
    void showTemporaryBadge();
    void updateTemporaryBadge(bool force);
    // The hover feedback: the shadow under the cord and its temporary badge.
    void setMouseIsOver(bool on);
    bool getMouseIsOver() const { return mouseOver_; }
    void hiliteConnectedInletAndOutlet(bool on);
    virtual void updatePulsation();
    virtual void watchpointGotMessage();
    void getLongestSegmentCanvasRelative(double &x1, double &y1, double &x2, double &y2);
    // The end handles of a selected cord, outlet end first.
    const std::vector<std::unique_ptr<PatchlineHandleComponent>> &getHandles() const { return handles_; }
    void updateHandles();
    // The handle being dragged goes with the cord end it drags to this cord.
    void movePatchlineHandleComponentToThisLine(PatchlineHandleComponent *handle);

    PatchlineBadgeComponent *getBadge() const { return badge_.get(); }
    PatchlineInfoBadgeComponent *getTemporaryBadge() const { return temporaryBadge_.get(); }
    PatchlineMessageAnimation *getAnimation() const { return animation_.get(); }
    WatchpointDisplayComponent *getWatchpointDisplay() const { return watchpointDisplay_.getComponent(); }
    // The continue run is over: the animation goes.
    void deleteAnimation();

    static const juce::Identifier PROP_PATCHLINECOMPONENT;

private:
    PatcherComponent &canvas_;
    // How far the hover shadow reaches past the cord's bounds: its radius.
    int shadowReach() const;

    object *line_;
    bool mouseOver_ = false;
    std::vector<std::unique_ptr<PatchlineHandleComponent>> handles_;
    std::unique_ptr<PatchlineBadgeComponent> badge_;
    std::unique_ptr<PatchlineInfoBadgeComponent> temporaryBadge_;
    std::unique_ptr<PatchlineMessageAnimation> animation_;
    // Held weakly: the bubble deletes itself after fading out.
    juce::Component::SafePointer<WatchpointDisplayComponent> watchpointDisplay_;
};
