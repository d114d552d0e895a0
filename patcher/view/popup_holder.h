// The window of a patcher view shown as a popup beside another window (the object
// palette under its toolbar button, the colour chooser, help overlays): a borderless
// desktop component with a rounded border and, optionally, an arrow pointing at a
// toolbar button of its owner window. It can close on the first click outside it,
// follow its owner window as that moves, open and close animated and be dragged by
// its background. The kernel class "jpopupholder" ("nobox") is what the patcher view
// makes for the window class of that name and drives as its window. Main thread.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "ruv/core.h"

class JPopupHolderComponent;

// Keeps a popup at its distance to edges of a top-level window while that moves,
// brings it to front with it and shows or hides it with it.
class RUV_API WindowFollower : public juce::ComponentListener {
public:
    enum Edge { kLeft = 1, kRight = 2, kTop = 4, kBottom = 8 };
    WindowFollower(juce::Component *follower, juce::Component *followed, int edges);
    ~WindowFollower() override;

    void componentMovedOrResized(juce::Component &c, bool moved, bool resized) override;
    void componentBroughtToFront(juce::Component &c) override;
    void componentVisibilityChanged(juce::Component &c) override;
    void componentBeingDeleted(juce::Component &c) override;

    juce::Component *getFollowed() const { return followed_.getComponent(); }
    void setEdges(int edges) { edges_ = edges; }
    int getEdges() const { return edges_; }
    int getDistanceX() const { return dx_; }
    int getDistanceY() const { return dy_; }

private:
    juce::Component::SafePointer<juce::Component> follower_, followed_;
    int edges_, dx_ = 0, dy_ = 0;
};

class RUV_API JPopupHolderComponent : public juce::Component {
public:
    explicit JPopupHolderComponent(object *view);
    ~JPopupHolderComponent() override;

    // ---- the patcher component inside ----
    void setPatcherComponent(juce::Component *patcher);
    juce::Component *getPatcherComponent() const { return patcher_.getComponent(); }
    // The patcher's area on the screen; the holder takes it grown by the border.
    void setPatcherComponentBounds(juce::Rectangle<int> area);
    juce::BorderSize<int> getBorderSize() const;
    void resized() override;
    void paint(juce::Graphics &g) override;
    // The outline drawn with an arrow; empty when the patcher is under 2 pixels.
    juce::Path setupBorderPath() const;

    // ---- placing ----
    // The owner view's toolbar button of the toolbar command and the toolbar's side
    // (0 bottom, 1 top, 2 left, 3 right); false without one of positive size.
    bool getToolbarButtonRectAndBar(juce::Rectangle<int> &button, int &bar) const;
    void positionNearToolbarButton();
    void adjustBoundsToKeepOnScreen();
    // The one-pixel row or column the popup grows from and shrinks to.
    juce::Rectangle<int> collapsedBounds() const;

    // ---- showing ----
    void vis(bool modal);
    void invis();
    void inputAttemptWhenModal() override;
    bool isClosingFromOutsideInput() const { return closing_; }
    void addWindowFollower();
    void deleteWindowFollowerIfFollowing();
    WindowFollower *getWindowFollower() const { return follower_.get(); }

    // ---- dragging the background ----
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &) override {}

    void setBorderThickness(float thickness);
    void setupClickScreenComponent();
    juce::Component *getClickScreen() const { return clickScreen_.get(); }

    object *view;
    object *ownerView = nullptr;
    symbol *toolbarCommand = nullptr;
    bool drawArrow = false;
    juce::Point<int> arrowTip;  // screen coordinates
    int arrowSide = 0;          // 0 top, 1 left, 2 bottom, 3 right
    int arrowSize = 16;
    bool followOwnerView = false;
    bool ignoreKeyPresses = false;
    bool positionInsideToolbar = false;
    bool wantsFocus = false;
    bool modal = false;
    bool canDragBackground = false;
    bool clickScreenBlocksMouse = false;
    juce::Colour borderColour = juce::Colours::darkgrey;
    float borderThickness = 3;
    float borderCornerSize = 10;
    int toolbarGap = 0;
    int animationTime = 0;
    int animationGrowPos = 0;
    int followEdges = WindowFollower::kLeft | WindowFollower::kTop;

private:
    void followComponent(juce::Component *c);
    // Makes the popup's native window a child window of the followed window, ordered
    // above it (attach), or takes it back out (detach).
    void associateWithFollowedWindow(bool attach);

    std::unique_ptr<WindowFollower> follower_;
    juce::Component::SafePointer<juce::Component> patcher_, content_;
    std::unique_ptr<juce::Component> clickScreen_;
    bool closing_ = false;
    juce::Point<int> dragStart_;
};

RUV_BEGIN_C
// Registers "jpopupholder" among the "nobox" classes once.
RUV_API void jpopupholder_initclass(void);
RUV_END_C
// The holder component of a "jpopupholder" object, or null.
RUV_API JPopupHolderComponent *jpopupholder_getcomponent(object *holder);
// A new patcher view of the patcher in a pop-up holder with the settings (attribute
// text such as "@autodismiss 1") and the owner view it pops up from (none when not
// alive); null when it cannot be made.
RUV_API object *jpopupholder_newview(object *patcher, const char *settings, object *ownerview);
