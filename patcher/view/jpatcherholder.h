// "jpatcherholder": a patcher view shown in a small rounded, always-on-top window that
// runs modally, a pop-up palette made of a patcher. A click screen over the view's
// canvas takes every click, double click, key and hover and asks a controller object
// what to do with the box under the mouse: hand the gesture to the box, close the
// window, show a caption and a highlight frame, or offer a numbered prototype button on
// the box. The window closes when it loses the focus or a click lands outside it.
// Main thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

#include "patcher/view/zoom.h"
#include "ruv/core.h"

class BoxComponent;
class PatcherComponent;
class PatcherClickScreen;

RUV_BEGIN_C
// Registers "jpatcherholder" among the "nobox" classes once. Made from three object
// atoms: the view, the target (told "showtarget" when the window closes) and the
// controller.
RUV_API void jpatcherholder_initclass(void);
RUV_END_C

// A resizable window painted as a rounded rectangle of a colour its subclass gives.
class RUV_API RoundedResizableWindow : public juce::ResizableWindow {
public:
    RoundedResizableWindow(const juce::String &name, bool addToDesktop);
    void paint(juce::Graphics &g) override;
    void resized() override;
    virtual juce::Colour getBackgroundColor() = 0;
};

class RUV_API JPatcherHolderComponent : public RoundedResizableWindow {
public:
    JPatcherHolderComponent(object *view, object *target, object *controller);
    ~JPatcherHolderComponent() override;

    void vis();
    void invis();
    bool keyPressed(const juce::KeyPress &key) override;
    void focusGained(FocusChangeType) override {}
    void focusLost(FocusChangeType) override {}
    void focusOfChildComponentChanged(FocusChangeType cause) override;
    void inputAttemptWhenModal() override;
    int getDesktopWindowStyleFlags() const override;
    juce::Colour getBackgroundColor() override;

    // A close the controller decided (a click, double click or key answered 1).
    void closeByController();
    PatcherClickScreen *getClickScreen() const;
    juce::ComponentBoundsConstrainer *getOwnConstrainer() const { return constrainer_.get(); }

private:
    void hideAndTell(bool tellController);

    object *view_;
    object *target_;
    object *controller_;
    juce::Component::SafePointer<PatcherClickScreen> clickScreen_;
    std::unique_ptr<juce::ComponentBoundsConstrainer> constrainer_;
    bool closing_ = false;
};

class PrototypeButtonComponent;

class RUV_API PatcherClickScreen : public juce::Component, private juce::ComponentListener {
public:
    PatcherClickScreen(JPatcherHolderComponent *holderWindow, PatcherComponent *canvas, object *target,
                       object *controller, object *view);
    ~PatcherClickScreen() override;

    void mouseMove(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void mouseDoubleClick(const juce::MouseEvent &e) override;
    void paint(juce::Graphics &g) override;
    bool keyPressed(const juce::KeyPress &key) override;
    void resized() override {}

    // Forgets the hover, the highlight and its caption, and the prototype button.
    void reset();
    void assignTrackingBox(object *box);
    void prototypeButtonClickedFor(object *box);
    void invis();

    object *getTrackingBox() const { return trackingBox_; }
    symbol *getTrackingCaption() const { return trackingCaption_; }
    PrototypeButtonComponent *getPrototypeButton() const { return prototypeButton_.get(); }
    PatcherComponent *getCanvas() const { return canvas_; }

private:
    void componentMovedOrResized(juce::Component &c, bool wasMoved, bool wasResized) override;
    void componentBeingDeleted(juce::Component &c) override;
    BoxComponent *boxUnderMouse(const juce::MouseEvent &e);
    // A request to the controller about a box: its one result atom (long 0 without one).
    atom request(const char *selector, object *box, const atom *extra = nullptr);
    void deletePrototypeButton();
    void grabHolderFocus();

    object *target_;
    JPatcherHolderComponent *holderWindow_;
    object *controller_;
    object *view_;
    juce::ComponentDragger dragger_;
    object *trackingBox_ = nullptr;
    symbol *trackingCaption_ = nullptr;
    juce::Component::SafePointer<BoxComponent> mouseDownBox_;
    PatcherComponent *canvas_;
    juce::Component::SafePointer<BoxComponent> hoverBox_;
    std::unique_ptr<PrototypeButtonComponent> prototypeButton_;
    juce::uint32 lastKeyTime_ = 0;
    int lastMouseX_ = INT32_MIN, lastMouseY_ = INT32_MIN;
    bool draggingWindow_ = false;
    bool closeOnRelease_ = false;
};

class RUV_API PrototypeButtonComponent : public ZoomableComponent, private juce::ComponentListener {
public:
    PrototypeButtonComponent(BoxComponent *box, long count, PatcherClickScreen *clickScreen);
    ~PrototypeButtonComponent() override;

    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    using ZoomableComponent::paint;
    void paint(juce::Graphics &g, const juce::AffineTransform &transform) override;
    void getBoundsCanvasRelative(double &x, double &y, double &width, double &height) override;

    long getCount() const { return count_; }
    bool isOver() const { return isOver_; }
    static juce::Font font();
    static constexpr juce::uint32 kColour = 0xff667c2e;

private:
    void componentMovedOrResized(juce::Component &c, bool wasMoved, bool wasResized) override;
    void calculateSize();

    int textWidth_ = 0, textHeight_ = 0;
    bool isOver_ = false, isDown_ = false;
    juce::Colour colour_{kColour};
    juce::Component::SafePointer<BoxComponent> box_;
    juce::DropShadowEffect shadow_;
    PatcherClickScreen *clickScreen_;
    long count_;
};
