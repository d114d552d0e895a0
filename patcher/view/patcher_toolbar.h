// The toolbars along the four edges of a patcher window: each filled from the
// interface file's toolbar definitions for the active view's toolbar id, pinned beside
// the canvas or sliding in over it when the mouse nears its edge, with a pin button on
// its inner edge and a context menu that adds and removes items; and what a toolbar
// asks of the frame that holds it.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

#include "patcher/view/patcher_frame.h"
#include "patcher/view/patcher_toolbar_item.h"
#include "ruv/core.h"
#include "ruv/jtoolbar.h"

class PatcherToolbarComponent;

// The frame around a canvas, as its toolbars see it. Rectangles are in the
// coordinates of the toolbars' parent.
class RUV_API PatcherToolbarHost {
public:
    enum ToolbarMode { hidden = 0, alwaysShown = 1, pinnable = 2 };

    virtual ~PatcherToolbarHost() = default;
    // The component whose mouse moves wake unpinned toolbars; its screen bounds limit
    // captions.
    virtual juce::Component &getToolbarHostComponent() = 0;
    virtual int getToolbarMode() const = 0;
    virtual object *getActivePatcherview() = 0;
    // The view the frame was made for, whatever tab is in front.
    virtual object *getFramePatcherview() { return getActivePatcherview(); }
    virtual juce::Rectangle<int> getBoundsForPatcherAndVisibleBars() = 0;
    virtual int getHeightOfAllTopBars() = 0;
    virtual int getHeightOfTopBarsThatShouldHideWithTheTopPatcherToolbar() = 0;
    virtual bool anyTopBarsHaveFocus() = 0;
    // True while tabs, the find bar or the palette sit under the top toolbar.
    virtual bool topBarsCoverTabs() = 0;
    virtual bool isWindowAnimating() const = 0;
    virtual void cancelCurrentWindowAnimation() = 0;
    virtual void notifyToolbarPinChanged(PatcherToolbarComponent *toolbar) = 0;
    virtual PatcherToolbarComponent *getPatcherToolbarComponent(int position) = 0;
};

class RUV_API PatcherToolbarComponent : public juce::Toolbar, public PatcherFrameToolbar {
public:
    using Position = PatcherFrameToolbar::Position;
    static constexpr int kShowDelayMs = 150;
    static constexpr int kHideDelayMs = 400;
    static constexpr int kSlideMs = 250;

    // Item ids of the special names of a toolbar definition.
    enum SpecialId {
        separatorId = -1,
        spacerId = -2,
        flexibleSpacerId = -3,
        smallSpacerId = -100,
        marginId = -101
    };

    class ItemFactory;
    class PinComponent;
    class PatcherListener;
    class EditorListener;

    PatcherToolbarComponent(PatcherToolbarHost *frame, Position p);
    ~PatcherToolbarComponent() override;
    // A toolbar for the frame's edge, asking the frame what it needs.
    static std::unique_ptr<PatcherToolbarComponent> createForFrame(PatcherFrameComponent &frame, Position p);
    // Fills the frame's four toolbar slots.
    static void installToolbars(PatcherFrameComponent &frame);

    // Clicks on the background stop here.
    void mouseDown(const juce::MouseEvent &) override {}
    void paint(juce::Graphics &g) override;
    void resized() override;
    void moved() override;

    juce::Component &getComponent() override { return *this; }
    void toolbarChanged() override;
    void init();
    void updateToolbar() override;
    void setToolbarPinned(bool pin, bool notify);
    void setAllToolbarsPinned(bool pin);
    symbol *getPinnedPatcherAttributeName() const;
    bool getPatcherToolbarPinnedAttribute();
    bool getPatcherToolbarPinnedLastSave(object *patcher) const;
    bool shouldToolbarBeShowing() const;
    void showDynamicToolbar(bool animate);
    void hideDynamicToolbar(bool animate) override;
    void lockDynamicToolbar(bool lock) { lockCount_ += lock ? 1 : -1; }
    void updateToolbarBounds(int ms);
    juce::Rectangle<int> getBoundsForDynamicLayout();
    PatcherToolbarItemComponent *getToolbarItemComponent(symbol *command) override;
    void updateTimer() override;
    bool isWindowActive() const;
    bool captionWouldBeOverTabs();
    // Items of this toolbar's definition that may show in the view but are hidden now.
    std::vector<t_jtoolbaritem *> getItemsToAdd();
    void showEditMenu(juce::Point<int> screenPoint, PatcherToolbarItemComponent *item);
    // What the edit menu does with its result: 5000 removes the item, i adds the i-th
    // item to add. True when something was sent.
    bool applyEditMenuChoice(long result, PatcherToolbarItemComponent *item,
                             const std::vector<t_jtoolbaritem *> &toAdd);
    // The edit menu's entries for the item (null: none), in order: (id, text); a
    // separator is id 0.
    std::vector<std::pair<long, juce::String>> getEditMenuEntries(PatcherToolbarItemComponent *item,
                                                                  std::vector<t_jtoolbaritem *> &toAdd);

    PatcherToolbarHost *getFrame() const { return frame_; }
    Position getPosition() const { return position_; }
    symbol *getToolbarId() const { return toolbarId_; }
    // The id of the toolbar definition read, after the group's mapping (null: none).
    symbol *getDefinitionId() const;
    bool isPinned() const override { return pinned_; }
    bool isShown() const override { return shown_; }
    bool hasItems() const override { return getNumItems() > 0; }
    bool isAnimating() const;
    bool isMouseOverToolbar() const { return mouseOverToolbar_; }
    PinComponent *getPinButton() const { return pinButton_.get(); }
    PatcherListener *getPatcherListener() const { return patcherListener_.get(); }
    int64_t lastItemExitTime = 0;

private:
    friend class PinComponent;
    friend class PatcherListener;
    void positionPin();
    int findMidpointSpaceBetweenIcons();
    void setMouseOverToolbar(bool over);
    void configureFocus(juce::Component &c);

    // The frame's answers, when this toolbar asks them through a go-between of its own.
    std::unique_ptr<PatcherToolbarHost> ownedHost_;
    PatcherToolbarHost *frame_;
    symbol *toolbarId_;
    Position position_;
    std::unique_ptr<ItemFactory> factory_;
    int activationMargin_ = 4;
    bool pinned_ = true;
    bool shown_ = true;
    int lockCount_ = 0;
    std::unique_ptr<PatcherListener> patcherListener_;
    bool lastWindowActive_ = false;
    std::unique_ptr<PinComponent> pinButton_;
    bool mouseOverToolbar_ = false;
    std::unique_ptr<EditorListener> editorListener_;
};

class RUV_API PatcherToolbarComponent::ItemFactory : public juce::ToolbarItemFactory {
public:
    // Paints nothing; a quarter of the toolbar thick.
    class Spacer : public juce::ToolbarItemComponent {
    public:
        Spacer() : juce::ToolbarItemComponent(smallSpacerId, "", false) {}
        bool getToolbarItemSizes(int thickness, bool, int &preferred, int &minimum, int &maximum) override;
        void paintButtonArea(juce::Graphics &, int, int, bool, bool) override {}
        void contentAreaChanged(const juce::Rectangle<int> &) override {}
    };
    // Paints nothing; as long as the toolbar is thick, at both ends of a side toolbar.
    class MarginComponent : public juce::ToolbarItemComponent {
    public:
        explicit MarginComponent(PatcherToolbarComponent *t)
            : juce::ToolbarItemComponent(marginId, "margin", false), toolbar(t)
        {
        }
        bool getToolbarItemSizes(int thickness, bool, int &preferred, int &minimum, int &maximum) override;
        void paintButtonArea(juce::Graphics &, int, int, bool, bool) override {}
        void contentAreaChanged(const juce::Rectangle<int> &) override {}
        PatcherToolbarComponent *toolbar;
    };

    ItemFactory(PatcherToolbarComponent *toolbar, symbol *id, Position p);
    void getAllToolbarItemIds(juce::Array<int> &ids) override;
    void getDefaultItemSet(juce::Array<int> &ids) override;
    juce::ToolbarItemComponent *createItem(int itemId) override;
    void updateToolbar();

    symbol *getDefinitionId() const { return toolbarId_; }
    const std::vector<t_jtoolbaritem *> &getItems() const { return items_; }

private:
    bool vertical() const { return position_ == left || position_ == right; }
    static int specialId(symbol *name);

    PatcherToolbarComponent *toolbar_;
    symbol *toolbarId_ = nullptr;
    Position position_;
    std::vector<t_jtoolbaritem *> items_;
};

class RUV_API PatcherToolbarComponent::PinComponent : public juce::Component, public ToolbarCaptionContainer {
public:
    explicit PinComponent(PatcherToolbarComponent *t);
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void paint(juce::Graphics &g) override;

private:
    PatcherToolbarComponent *toolbar_;
};

class RUV_API PatcherToolbarComponent::PatcherListener : public juce::MouseListener,
                                                         public juce::ComponentListener,
                                                         private juce::Timer {
public:
    explicit PatcherListener(PatcherToolbarComponent *t);
    ~PatcherListener() override;
    void mouseMove(const juce::MouseEvent &e) override;
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void componentMovedOrResized(juce::Component &c, bool moved, bool resized) override;

    bool isScreenPositionInActivationArea(juce::Point<int> screenPoint);
    // The hover rule for a mouse at a screen point, with or without the left button.
    void activateIfInRange(juce::Point<int> screenPoint, bool leftButtonDown);
    bool isPending() const { return isTimerRunning(); }
    bool isPendingShow() const { return pendingShow_; }
    // What the timer does when it fires (tests call it to skip the wait).
    void timerCallback() override;

private:
    void noteMouse(const juce::MouseEvent &e);

    PatcherToolbarComponent *toolbar_;
    bool pendingShow_ = false;
};

class RUV_API PatcherToolbarComponent::EditorListener : public juce::MouseListener {
public:
    explicit EditorListener(PatcherToolbarComponent *t) : toolbar_(t) {}
    void mouseDown(const juce::MouseEvent &e) override;

private:
    PatcherToolbarComponent *toolbar_;
};
