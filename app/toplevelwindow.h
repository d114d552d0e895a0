// The native document window behind a window object, and the constrainer that keeps
// interactive resizing within the limits of the canvas inside the window's frame.
// Main thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "patcher/view/frame_window.h"
#include "ruv/core.h"

struct _jwind;

// Set while a window's title is being changed (the menus need not rebuild their
// window lists for it).
extern "C" RUV_API char g_ruv_inside_titleset;

// The owner answers "getcomponent" and "getframecomponent" by filling an out
// argument (juce::Component **): the component the window shows, and the frame
// component (a PatcherFrameGeometry) that the constrainer asks about the canvas.

class RuvTopLevelWindow;

class RUV_API PatcherBoundsConstrainer : public juce::ComponentBoundsConstrainer {
public:
    PatcherBoundsConstrainer(RuvTopLevelWindow &window, object *owner);
    void checkBounds(juce::Rectangle<int> &bounds, const juce::Rectangle<int> &previous,
                     const juce::Rectangle<int> &limits, bool stretchingTop, bool stretchingLeft,
                     bool stretchingBottom, bool stretchingRight) override;
    // Asks the owner for its frame again (the frame may come after the window).
    void refreshFrame();
    // Between these the user drags the window's edge or corner.
    void resizeStart() override { userResizing_ = true; }
    void resizeEnd() override { userResizing_ = false; }
    bool isUserResizing() const { return userResizing_; }

private:
    RuvTopLevelWindow &window_;
    object *owner_;
    juce::WeakReference<juce::Component> frame_;
    bool userResizing_ = false;
};

class RUV_API RuvTopLevelWindow : public juce::DocumentWindow,
                                  public PatcherFrameWindow,
                                  private juce::AsyncUpdater {
public:
    // Extra style bits the platform layer honours beyond the toolkit's own.
    enum { kFloatingStyle = 0x800, kNoTitleStyle = 0x1000, kHudStyle = 0x2000 };
    static constexpr int kNoCascade = 127;

    RuvTopLevelWindow(_jwind *jwind, object *owner);
    ~RuvTopLevelWindow() override;

    void setName(const juce::String &name) override;
    void paint(juce::Graphics &g) override;
    void focusGained(FocusChangeType) override {}
    void focusLost(FocusChangeType) override {}
    void resized() override;
    void moved() override;
    void broughtToFront() override;
    void activeWindowStatusChanged() override;
    int getDesktopWindowStyleFlags() const override;
    juce::BorderSize<int> getBorderThickness() override { return {}; }
    void closeButtonPressed() override;
    // Key presses nothing inside took go to the menu bar's commands.
    bool keyPressed(const juce::KeyPress &key) override;

    // Shows the model (or none) in a bar along the top. The window grows or shrinks by
    // the bar, so that what it holds keeps its size and place on screen.
    void showMenuBar(juce::MenuBarModel *model);
    int getMenuBarHeightShown() const;
    // The screen area below the menu bar: what the window holds. Window rectangles
    // (the window object's "rect") are this area.
    juce::Rectangle<int> getContentScreenBounds() const;
    void setContentScreenBounds(juce::Rectangle<int> area);
    static constexpr int kMenuBarHeight = 24;

    // Every change of title bar, zoom, close, minimise, floating or HUD style.
    void recreateDesktopWindow();
    // A legacy window script applies its flags between these: one recreation at the end.
    void beginBatch();
    // True when a recreation was asked for inside the batch (the caller recreates).
    bool endBatch();

    void updateDirty();
    void updateTitle();
    void makeVisible();
    // Brings the window to the front with the keyboard focus: the focus is taken once
    // the server shows the window (there is no window manager to give it).
    void bringToFrontAndActivate();
    void makeInvisible(long flag = 0);
    void updateComponent();
    void setReallyFullScreen(bool on);
    bool isFullScreen() const;
    void moveIfOffDisplay();
    void setProxyIcon();
    void updateBackgroundColor();
    juce::Colour getOwnerBackgroundColor() const;
    bool externalEditorEnabled() const;
    bool isActiveDocumentWindow() const override;
    bool isEdgeBeingDragged() const override { return constrainer_.isUserResizing(); }

    // State without a native counterpart here: the document-edited mark and the file
    // the window stands for.
    bool getDirtyShown() const { return dirtyShown_; }
    const juce::String &getRepresentedFile() const { return representedFile_; }
    int getCascadeSlot() const { return cascadeSlot_; }
    // How often the native window was made again.
    int getRecreationCount() const { return recreations_; }

    _jwind *getJwind() const { return jwind_; }
    object *getOwner() const { return owner_; }
    void forgetOwner() { owner_ = nullptr; }
    PatcherBoundsConstrainer &getPatcherConstrainer() { return constrainer_; }

    bool floating = false, noTitle = false, hasZoom = true, hasClose = true, hasMinimize = true,
         isHud = false;

    // The cascade counters (tests reset nothing: windows free their slots).
    static int cascadeCount(int slot);

private:
    void handleAsyncUpdate() override;
    void freeCascadeSlot();
    void applyTitleBar();
    void noticeFullScreen();
    // Records this window as the one in front, or as no longer in front.
    void noteActive(bool active);

    _jwind *jwind_;
    object *owner_;
    PatcherBoundsConstrainer constrainer_;
    int cascadeSlot_ = kNoCascade;
    bool dirtyShown_ = false;
    bool inBatch_ = false;
    bool recreatePending_ = false;
    bool recreating_ = false;
    bool focusWhenShown_ = false;
    bool lastFullScreen_ = false;
    int recreations_ = 0;
    juce::String representedFile_;
};
