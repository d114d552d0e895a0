// The component that fills a patcher window: the view's canvas (or, while the
// patcher shows tabs, the tabbed component in its place) with four toolbar
// slots around it (pinned beside it, or sliding in over it when unpinned), the bar
// slots under the top toolbar, a side drawer behind a draggable divider and a click
// screen; the window's size follows the toolbars and the drawer, and the frame maps
// canvas bounds to window bounds and back. Main thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

#include "patcher/view/components/message_bar.h"
#include "patcher/view/frame_window.h"
#include "ruv/core.h"
#include "ruv/jgraphics_types.h"

class PatcherComponent;
class PatcherFrameComponent;
class PatcherTabbedComponent;

// What the frame asks of the toolbar in one of its four slots. The frame owns it and
// places its component; any component can fill a slot. A toolbar without items stays
// invisible and takes no room.
class RUV_API PatcherFrameToolbar {
public:
    enum Position : int32_t { bottom = 0, top = 1, left = 2, right = 3 };
    static constexpr int kThickness = 34;

    virtual ~PatcherFrameToolbar() = default;
    virtual juce::Component &getComponent() = 0;
    const juce::Component &getComponent() const
    {
        return const_cast<PatcherFrameToolbar *>(this)->getComponent();
    }
    // Across its edge: the height of the top and bottom toolbars, the width of the side ones.
    virtual int getPreferredThickness() const { return kThickness; }
    virtual bool hasItems() const = 0;
    // An unpinned toolbar takes no room; it is either slid in over the canvas (shown)
    // or resting just outside the visible area. The frame leaves a shown unpinned
    // toolbar where the toolbar put it.
    virtual bool isPinned() const { return true; }
    virtual bool isShown() const { return isPinned(); }
    virtual void hideDynamicToolbar(bool animate) { (void)animate; }
    // Refresh the items' states; rebuild the items; restart the hide timer.
    virtual void updateToolbar() {}
    virtual void toolbarChanged() {}
    virtual void updateTimer() {}
    virtual juce::Component *getToolbarItemComponent(symbol *command)
    {
        (void)command;
        return nullptr;
    }
};

// The find bar and the save-by-name overlay that every frame holds come from the
// editor's components above the canvas, which fill these makers in as the library
// loads; until then a frame has neither.
struct PatcherFrameBarMakers {
    // A find bar whose find master is the view.
    juce::Component *(*find_new)(object *view);
    void (*find_setselectall)(juce::Component *bar, bool shown);
    // What the view reads from and shows in its frame's find bar.
    void (*find_setmaster)(juce::Component *bar, object *master);
    void (*find_activate)(juce::Component *bar, bool activate);
    juce::String (*find_gettext)(juce::Component *bar);
    void (*find_settext)(juce::Component *bar, const juce::String &text);
    unsigned long (*find_getflags)(juce::Component *bar);
    void (*find_setflags)(juce::Component *bar, unsigned long flags);
    // Label 1 or 2.
    void (*find_setresulttext)(juce::Component *bar, int which, const juce::String &text);
    void (*find_setenablement)(juce::Component *bar, bool enabled);
    juce::Component *(*savebyname_new)(PatcherFrameComponent &frame);
    // Gives the overlay its owner and starts asking for a name.
    void (*savebyname_show)(juce::Component *overlay, object *owner);
};

RUV_API PatcherFrameBarMakers &patcher_frame_bar_makers();
// Shows an object in its own patcher's window and highlights it there; the console
// installs it. Without it, a click on the message bar about an object of another
// patcher does nothing.
using PatcherFrameObjectShower = void (*)(object *obj);
RUV_API void patcherframe_set_objectshower(PatcherFrameObjectShower fn);

enum class PatcherToolbarMode : int32_t { hidden = 0, alwaysShown = 1, pinnable = 2 };

// Keeps one edge of a target component on an edge of its anchor while the anchor
// moves or resizes.
class RUV_API ComponentPositioner : private juce::ComponentListener {
public:
    enum Edge : int32_t { leftOfAnchor = 0, rightOfAnchor = 1, aboveAnchor = 2, belowAnchor = 3 };
    ComponentPositioner(juce::Component &anchor, juce::Component &target, Edge edge, bool keepSize);
    ~ComponentPositioner() override;
    void setOffset(int offset) { offset_ = offset; }
    int getOffset() const { return offset_; }
    void updateBounds();

private:
    void componentMovedOrResized(juce::Component &, bool, bool) override { updateBounds(); }
    juce::Component::SafePointer<juce::Component> anchor_;
    juce::Component &target_;
    Edge edge_;
    bool keepSize_;
    int offset_ = 0;
};

// One of the horizontal bar slots under the top toolbar. Hidden, it rests under the
// component above it; it slides out from there.
class RUV_API PatcherFrameBarContainerComponent : public juce::Component {
public:
    PatcherFrameBarContainerComponent(PatcherFrameComponent &owner, juce::Component *bar);
    // Hangs the slot under the component above it, between the side toolbars (made
    // again whenever a toolbar slot changes hands).
    void attach(juce::Component &above, juce::Component &leftToolbar, juce::Component &rightToolbar);
    void animateBar(bool show, int ms);
    void setBarComponent(juce::Component *bar);
    juce::Component *getBarComponent() const { return bar_; }
    // Has a bar and stands in its shown place.
    bool countsAsShown() const;
    void updatePositioners();
    void paint(juce::Graphics &g) override;
    void resized() override;

private:
    void refreshOffset();
    bool shown_ = false;
    juce::Component *bar_ = nullptr;
    std::unique_ptr<ComponentPositioner> leftPositioner_, topPositioner_, rightPositioner_;
    juce::Image snapshot_;
};

// The frame's side drawer and the divider that sizes it.
class DividerComponentListener {
public:
    virtual ~DividerComponentListener() = default;
    virtual void dividerBarDragStart() = 0;
    virtual void dividerBarDragged(int width, int height) = 0;
    virtual void dividerBarDragStop(const juce::Rectangle<int> &boundsAtDragStart) = 0;
};

class RUV_API DividerComponent : public juce::Component {
public:
    static constexpr int kWidth = 3;
    DividerComponent(juce::Component &drawer, DividerComponentListener &listener);
    void mouseEnter(const juce::MouseEvent &) override;
    void mouseExit(const juce::MouseEvent &) override;
    void mouseDown(const juce::MouseEvent &) override;
    void mouseDrag(const juce::MouseEvent &) override;
    void mouseUp(const juce::MouseEvent &) override;
    void paint(juce::Graphics &g) override;

private:
    juce::Rectangle<int> dragStartBounds_;
    juce::Component &drawer_;
    DividerComponentListener &listener_;
};

class RUV_API DrawerComponent : public juce::Component {
public:
    DrawerComponent(PatcherFrameComponent &owner, object *drawerController, int width);
    void setContentComponent(juce::Component *content);
    juce::Component *getContentComponent() const { return content_.getComponent(); }
    int getSavedWidth() const { return savedWidth_; }
    // Remembers the width the drawer opens with, also in the drawer controller.
    void storeWidth(int width);
    void resized() override;

private:
    PatcherFrameComponent &owner_;
    object *drawerController_;
    juce::Component::SafePointer<juce::Component> content_;
    int savedWidth_;
};

class RUV_API PatcherFrameComponent : public juce::Component,
                                      private juce::ComponentListener,
                                      private juce::ChangeListener,
                                      private DividerComponentListener,
                                      private MessageBarComponentListener,
                                      public PatcherFrameGeometry {
public:
    using Position = PatcherFrameToolbar::Position;
    using enum PatcherFrameToolbar::Position;
    // The drawer opens narrowed to the room beside the window down to this width;
    // with less room the canvas makes room instead. A drawer dragged narrower closes.
    static constexpr int kMinimumDrawerRoom = 280;
    static constexpr int kMinimumDrawerWidth = 50;
    static constexpr int kWindowAnimationMs = 200;

    PatcherFrameComponent(object *view, PatcherComponent &canvas);
    ~PatcherFrameComponent() override;

    // The toolbar slots. Setting one replaces what the slot held; it is shown exactly
    // when it has items.
    void setToolbar(Position p, std::unique_ptr<PatcherFrameToolbar> toolbar);
    PatcherFrameToolbar *getPatcherToolbarComponent(Position p) const;
    // The first item bound to the command, searching bottom, top, left, right.
    juce::Component *getToolbarItemForCommand(symbol *command, Position *where = nullptr) const;

    void setToolbarMode(PatcherToolbarMode mode, bool animate);
    PatcherToolbarMode getToolbarMode() const { return toolbarMode_; }
    // The mode and the toolbar's pin state: whether it takes room now.
    bool shouldToolbarBeShowing(const PatcherFrameToolbar &t) const;
    void notifyToolbarPinChanged(PatcherFrameToolbar *t);
    void invalidateToolbar();
    void toolbarChanged();
    void updateToolbarTimers();

    object *getPatcherview() const { return view_; }
    // The current tab's view while the patcher shows tabs, else the frame's view.
    object *getActivePatcherview() const;
    PatcherComponent *getActivePatcherComponent() const;

    // Tabs: while the patcher lists tabs, a tabbed component stands in the canvas's
    // place; the canvas comes back when the last tab goes.
    void updateTabs();
    PatcherTabbedComponent *getTabbedComponent() const { return tabs_.get(); }

    // Bars.
    PatcherFrameBarContainerComponent &getPaletteSlot() { return *paletteSlot_; }
    PatcherFrameBarContainerComponent &getFindSlot() { return *findSlot_; }
    PatcherFrameBarContainerComponent &getMessageSlot() { return *messageSlot_; }
    // The frame's own find bar (null without the editor's components).
    juce::Component *getFindComponent() const { return findBar_.get(); }
    // The bar shows the patcher's first obtrusive error; it slides out when there is
    // one to show and in again when there is none.
    MessageBarComponent &getMessageBar() { return *messageBar_; }
    void updateObtrusiveErrors();
    void setFindVisible(bool visible, bool showSelectAll);
    bool isFindVisible() const;
    bool isFormatPaletteVisible() const;
    int getHeightOfTopBarsThatCurrentlyConsumePatcherSpace() const;
    int getHeightOfAllTopBars() const;
    int getHeightOfTopBarsThatShouldHideWithTheTopPatcherToolbar() const;
    bool anyTopBarsHaveFocus() const;
    void adjustPatcherRectForSave(rect *r) const;

    // The save-by-name overlay: made with the frame, reused for every save.
    juce::Component *getSaveByNameComponent() const { return saveByName_.get(); }
    void showSaveByName(object *owner);

    // The drawer.
    void openDrawer(juce::Component *content);
    void closeDrawer();
    int getDrawerWidth() const;
    bool isDrawerOpen() const { return drawerOpen_; }
    DrawerComponent *getDrawer() const { return drawer_.get(); }
    DividerComponent *getDivider() const { return divider_.get(); }

    // The click screen covers the canvas (and the toolbars the border leaves out) and
    // sends "clickinscreen" to its target on a click.
    void addClickScreen(object *target, juce::BorderSize<int> border);
    void removeClickScreen();
    juce::Component *getClickScreen() const;

    // Geometry.
    juce::Rectangle<int> getBoundsForPatcherComponentBounds(juce::Rectangle<int> r) override;
    juce::Rectangle<int> getPatcherComponentBoundsForWindowBounds(juce::Rectangle<int> r) override;
    juce::Rectangle<int> getBoundsForPatcherAndVisibleBars() const;
    int getToolbarLayoutHeight(Position p) const;
    int getToolbarLayoutWidth(Position p) const;
    juce::Component &getFocusContainer() const;

    bool isAnimating() const { return windowAnimating_ || contentAnimating_; }
    bool isWindowAnimating() const { return windowAnimating_; }
    // Whether tabs or bars lie under the top toolbar (its captions then draw side lines).
    bool topBarsCoverTabs() const { return tabs_ || isFindVisible() || isFormatPaletteVisible(); }
    void cancelCurrentWindowAnimation();

    void layout(int drawerWidthOverride);
    void paint(juce::Graphics &g) override;
    void resized() override;

private:
    class FocusContainer;
    class ClickScreen;

    juce::Component &content() const;
    juce::Component *toolbarComponent(Position p) const;
    bool isChanging(Position p) const;
    bool isFullScreen() const;
    juce::Rectangle<int> getMonitorRectReducedByWindowBorders() const;
    void updateWindowBounds();
    void startAnimation(juce::Component &c, juce::Rectangle<int> target);
    void refreshToolbarVisibility();
    void placeToolbars(const juce::Rectangle<int> &c, int barsH, int leftW, int rightW);
    void arrange();
    void placeClickScreen();

    void componentMovedOrResized(juce::Component &c, bool moved, bool resized) override;
    void changeListenerCallback(juce::ChangeBroadcaster *) override;
    void dividerBarDragStart() override;
    void dividerBarDragged(int width, int height) override;
    void dividerBarDragStop(const juce::Rectangle<int> &boundsAtDragStart) override;
    void messageBarClicked(MessageBarComponent *bar) override;
    void messageBarClearButtonClicked(MessageBarComponent *bar) override;
    void messageBarLinkButtonClicked(MessageBarComponent *bar, juce::Button *button) override;
    struct _jpatcher *viewPatcher() const;

    object *view_;
    PatcherComponent &canvas_;
    juce::Component::SafePointer<juce::Component> canvasAlive_;
    std::unique_ptr<PatcherTabbedComponent> tabs_;
    std::unique_ptr<FocusContainer> focusContainer_;
    std::unique_ptr<PatcherFrameToolbar> toolbars_[4];
    // Empty slots are held by invisible components of no thickness, so that the bar
    // slots always have edges to hang on.
    std::unique_ptr<juce::Component> placeholders_[4];
    bool inLayout_ = false;
    PatcherToolbarMode toolbarMode_ = PatcherToolbarMode::alwaysShown;
    std::unique_ptr<DividerComponent> divider_;
    std::unique_ptr<DrawerComponent> drawer_;
    bool windowAnimating_ = false;
    bool contentAnimating_ = false;
    juce::Component *changingComponent_ = nullptr;
    bool drawerOpen_ = false;
    bool inKiosk_ = false;
    bool allToolbarsChanging_ = false;
    bool listeningToAnimator_ = false;
    juce::Rectangle<int> contentScreenBounds_;
    bool resizeContentInstead_ = false;
    juce::Point<int> viewPositionBefore_, viewPositionAfter_;
    std::unique_ptr<ClickScreen> clickScreen_;
    juce::BorderSize<int> clickScreenBorder_;
    std::unique_ptr<MessageBarComponent> messageBar_;
    std::unique_ptr<PatcherFrameBarContainerComponent> paletteSlot_, findSlot_, messageSlot_;
    std::unique_ptr<juce::Component> findBar_, saveByName_;
    juce::WeakReference<juce::Component> animatedTop_;
};
