// The holder that shows one stop of a guided tour inside the tour window: a
// translucent overlay over the window's frame (less its drawer) with the stop's canvas
// centred on it, holes where the stop's masks are, presses in those holes passed on to
// the toolbar underneath, and wipes between stops. The kernel class "tourholder"
// ("nobox") is what a patcher view makes for that holder class. Main thread.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

#include "ruv/core.h"
#include "ruv/jgraphics.h"

// What a guide shares with the holder of its current stop. The guide owns it and
// answers "gettourfacts" with it; the holder finds the guide under "__tourguide__" in
// the extension store of the stop patcher.
struct TourFacts {
    jrgba overlay{0, 0, 0, 0.4};
    std::vector<rect> maskRects;      // in the holder's coordinates
    std::vector<object *> maskBoxes;  // the mask boxes, in the same order
    long step = 0;                    // previous index minus current index of the last jump
    char freeing = 0;
    object *holderView = nullptr;
};

class RUV_API TourHolderComponent : public juce::Component {
public:
    // Wipes: how long they take and how they speed up and slow down.
    static constexpr int kWipeMs = 600;
    static constexpr double kWipeStartSpeed = 3.0, kWipeEndSpeed = 0.0;

    explicit TourHolderComponent(object *patcherView);
    ~TourHolderComponent() override;

    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void paint(juce::Graphics &g) override;
    void resized() override;

    void setPatcherComponent(juce::Component *canvas);
    juce::Component *getPatcherComponent() const { return canvas_.getComponent(); }
    void setOwnerView(object *view);
    object *getOwnerView() const { return ownerView_; }
    void updateOwnerRect();
    void vis();
    void invis();
    void animateVisible();
    void animateInvisible();
    // A toolbar control, or a toolbar item whose item opens a menu.
    static bool isToolbarControl(juce::Component *c);

    void setGuide(object *guide) { guide_ = guide; }
    object *getGuide() const { return guide_; }
    TourFacts *facts() const;
    juce::Rectangle<int> getCanvasRect() const { return canvasRect_; }

private:
    juce::Rectangle<int> ownerArea() const;
    juce::Component *toolbarControlAt(juce::Point<int> screen) const;

    object *patcherView_;
    object *ownerView_ = nullptr;
    juce::Component::SafePointer<juce::Component> canvas_;
    object *guide_ = nullptr;
    juce::Component::SafePointer<juce::Component> mouseTarget_;
    juce::Rectangle<int> canvasRect_;
    bool showing_ = false;
};

RUV_API void tourholder_initclass(void);
// The component of a "tourholder", or null for anything else.
RUV_API TourHolderComponent *tourholder_getcomponent(object *holder);
