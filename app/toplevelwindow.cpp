// The native document window behind a window object: the cascade of new windows,
// the owner's title, edited mark and file, the background from the command target,
// activation into the application object, one recreation of the native window per
// change of style (or per legacy script), full screen, keeping the title strip on
// screen, and the constrainer that applies size limits to the canvas in the frame.
#include "app/toplevelwindow.h"

#include <algorithm>
#include <cmath>

#include "app/jm_menubar.h"
#include "app/jucewind.h"
#include "app/jucewind_internal.h"
#include "app/shell/appobject.h"
#include "app/shell/appobject_internal.h"
#include "app/shell/platform.h"
#include "graphics/jgraphics/lookandfeel.h"
#include "graphics/jgraphics/plain_x11.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/jmouse.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

char g_ruv_inside_titleset = 0;

namespace {

int s_wind_canons[6] = {0, 0, 0, 0, 0, 0};

symbol *S(const char *name)
{
    return gensym(name);
}

bool alive(object *o)
{
    return o && !object_isnogood(o);
}

bool has_attribute(object *o, const char *name)
{
    return alive(o) && object_attr_get(o, S(name)) != nullptr;
}

void tell(object *o, const char *selector)
{
    if (alive(o) && zgetfn(o, S(selector))) object_method(o, S(selector));
}

AppObject *app()
{
    return reinterpret_cast<AppObject *>(appobject_get());
}

juce::BorderSize<int> native_frame(const juce::ComponentPeer *peer)
{
    if (!peer) return {};
    if (auto frame = peer->getFrameSizeIfPresent()) return *frame;
    return {};
}

juce::Component *owner_component(object *owner, const char *selector)
{
    juce::Component *c = nullptr;
    if (alive(owner) && zgetfn(owner, S(selector))) object_method(owner, S(selector), &c);
    return c;
}

}  // namespace

// ---- the constrainer -------------------------------------------------------------

PatcherBoundsConstrainer::PatcherBoundsConstrainer(RuvTopLevelWindow &window, object *owner)
    : window_(window), owner_(owner)
{
    refreshFrame();
}

void PatcherBoundsConstrainer::refreshFrame()
{
    owner_ = window_.getOwner();
    if (juce::Component *frame = owner_component(owner_, "getframecomponent")) frame_ = frame;
}

void PatcherBoundsConstrainer::checkBounds(juce::Rectangle<int> &bounds, const juce::Rectangle<int> &previous,
                                           const juce::Rectangle<int> &limits, bool stretchingTop,
                                           bool stretchingLeft, bool stretchingBottom, bool stretchingRight)
{
    auto *geometry = dynamic_cast<PatcherFrameGeometry *>(frame_.get());
    if (!geometry) {
        ComponentBoundsConstrainer::checkBounds(bounds, previous, limits, stretchingTop, stretchingLeft,
                                                stretchingBottom, stretchingRight);
        return;
    }
    juce::ComponentPeer *peer = window_.getPeer();
    if (!peer) return;
    juce::BorderSize<int> frame = native_frame(peer);
    // The menu bar lies above the frame's component, as a title bar would.
    frame.setTop(frame.getTop() + window_.getMenuBarHeightShown());
    juce::Rectangle<int> canvas =
        geometry->getPatcherComponentBoundsForWindowBounds(frame.subtractedFrom(bounds));
    const int width = std::max(0, std::clamp(canvas.getWidth(), getMinimumWidth(), getMaximumWidth()));
    const int height = std::max(0, std::clamp(canvas.getHeight(), getMinimumHeight(), getMaximumHeight()));
    // The edge that is dragged moves; the opposite one stays.
    if (stretchingTop) canvas.setY(canvas.getBottom() - height);
    if (stretchingLeft) canvas.setX(canvas.getRight() - width);
    canvas.setSize(width, height);
    bounds = frame.addedTo(geometry->getBoundsForPatcherComponentBounds(canvas));
}

// ---- the window ---------------------------------------------------------------------

RuvTopLevelWindow::RuvTopLevelWindow(_jwind *jwind, object *owner)
    : DocumentWindow("", juce::Colours::white, allButtons, false),
      jwind_(jwind),
      owner_(owner),
      constrainer_(*this, owner)
{
    // The application's look is the toolkit's default from the first window on.
    RuvLookAndFeel::installAsDefault();
    plainx_keep_focus();
    sendLookAndFeelChange();
    setWantsKeyboardFocus(false);
    setUsingNativeTitleBar(true);
    setDropShadowEnabled(false);
    setResizable(true, false);
    setConstrainer(&constrainer_);
    constrainer_.setSizeLimits(50, 50, 32768, 32768);

    // The lowest slot among those holding the fewest windows.
    int slot = 0;
    for (int i = 1; i < 6; ++i)
        if (s_wind_canons[i] < s_wind_canons[slot]) slot = i;
    rect area{};
    jmonitor_getdisplayrect(0, 0, &area);
    setBounds((int)area.x + 25 + 25 * slot, (int)area.y + 47 + 25 * slot, 800, 600);
    // Every top-level window carries the application's menu bar.
    showMenuBar(static_cast<RuvMenuModel *>(jm_getbar()));
    addToDesktop(getDesktopWindowStyleFlags());
    ++s_wind_canons[slot];
    cascadeSlot_ = slot;
    lastFullScreen_ = isFullScreen();

    updateTitle();
    updateDirty();
    updateBackgroundColor();
}

RuvTopLevelWindow::~RuvTopLevelWindow()
{
    cancelPendingUpdate();
    makeInvisible();
    if (juce::Desktop::getInstance().getKioskModeComponent() == this)
        juce::Desktop::getInstance().setKioskModeComponent(nullptr, false);
    removeFromDesktop();
    setConstrainer(nullptr);
    cocoa_utils_window_removed(this);
}

int RuvTopLevelWindow::cascadeCount(int slot)
{
    return slot >= 0 && slot < 6 ? s_wind_canons[slot] : 0;
}

void RuvTopLevelWindow::freeCascadeSlot()
{
    if (cascadeSlot_ >= 0 && cascadeSlot_ < 6) --s_wind_canons[cascadeSlot_];
    cascadeSlot_ = kNoCascade;
}

// A title change makes the application object refresh its menus; this flag tells it
// that the window menus need no rebuilding for it.
void RuvTopLevelWindow::setName(const juce::String &name)
{
    const char saved = g_ruv_inside_titleset;
    g_ruv_inside_titleset = 1;
    DocumentWindow::setName(name);
    g_ruv_inside_titleset = saved;
}

juce::Colour RuvTopLevelWindow::getOwnerBackgroundColor() const
{
    object *target = jwind_ && alive(jwind_->commandtarget) ? jwind_->commandtarget : nullptr;
    if (!has_attribute(target, "bgcolor")) return juce::Colours::white;
    double c[4] = {1, 1, 1, 1};
    if (object_attr_getdouble_array(target, S("bgcolor"), 4, c) < 3) return juce::Colours::white;
    auto byte = [](double v) {
        return (juce::uint8)std::lround(std::clamp(std::isfinite(v) ? v : 0.0, 0.0, 1.0) * 255);
    };
    return juce::Colour(byte(c[0]), byte(c[1]), byte(c[2]), byte(c[3]));
}

void RuvTopLevelWindow::updateBackgroundColor()
{
    juce::Colour colour = getOwnerBackgroundColor();
    const bool fullScreen = isFullScreen();
    if (!noTitle && !fullScreen) colour = colour.withAlpha(1.0f);
    if (fullScreen && colour.isOpaque() != isOpaque()) {
        setReallyFullScreen(false);
        setBackgroundColour(colour);
        setReallyFullScreen(true);
    } else {
        setBackgroundColour(colour);
    }
}

void RuvTopLevelWindow::paint(juce::Graphics &g)
{
    juce::Colour colour = getOwnerBackgroundColor();
    const bool fullScreen = isFullScreen();
    if (!noTitle && !fullScreen) colour = colour.withAlpha(1.0f);
    g.fillAll(colour);
    if ((noTitle || fullScreen) && colour.isOpaque() != isOpaque()) triggerAsyncUpdate();
}

void RuvTopLevelWindow::handleAsyncUpdate()
{
    updateBackgroundColor();
}

void RuvTopLevelWindow::resized()
{
    DocumentWindow::resized();
    const int bar = getMenuBarHeightShown();
    if (juce::Component *menu = getMenuBarComponent()) menu->setBounds(0, 0, getWidth(), bar);
    if (juce::Component *content = getContentComponent())
        content->setBounds(0, bar, getWidth(), std::max(0, getHeight() - bar));
    noticeFullScreen();
}

int RuvTopLevelWindow::getMenuBarHeightShown() const
{
    return getMenuBarComponent() ? kMenuBarHeight : 0;
}

void RuvTopLevelWindow::showMenuBar(juce::MenuBarModel *model)
{
    // A window asked to have no menu ("nomenu": a small hint window) shows none.
    if (jwind_ && !object_attr_getchar(jwind_, gensym("hasmenu"))) model = nullptr;
    auto *shown = dynamic_cast<juce::MenuBarComponent *>(getMenuBarComponent());
    if (shown && model && shown->getModel() == model) return;
    if (!getMenuBarComponent() && !model) return;
    const juce::Rectangle<int> content = getContentScreenBounds();
    setMenuBar(model, kMenuBarHeight);
    setContentScreenBounds(content);
    resized();
}

juce::Rectangle<int> RuvTopLevelWindow::getContentScreenBounds() const
{
    const int bar = getMenuBarHeightShown();
    const juce::Rectangle<int> b = getScreenBounds();
    return b.withTrimmedTop(std::min(bar, b.getHeight()));
}

void RuvTopLevelWindow::setContentScreenBounds(juce::Rectangle<int> area)
{
    const int bar = getMenuBarHeightShown();
    setBounds(area.getX(), area.getY() - bar, area.getWidth(), area.getHeight() + bar);
}

bool RuvTopLevelWindow::keyPressed(const juce::KeyPress &key)
{
    // The menu commands run for the window recorded in front. The toolkit records a
    // change of front window only on a later pass of its own, so keys typed into a
    // window that has just come to the front would run for the one before it: the
    // window that has the keys is in front.
    AppObject *a = app();
    if (jwind_ && a && a->activewindow != &jwind_->ob && isShowing()) {
        if (auto *before = alive(a->activewindow) ? jwind_gettoplevel(a->activewindow) : nullptr)
            before->noteActive(false);
        noteActive(true);
    }
    auto *manager = static_cast<juce::ApplicationCommandManager *>(jm_getcommandmanager());
    if (manager && manager->getKeyMappings()->keyPressed(key, this)) return true;
    return DocumentWindow::keyPressed(key);
}

void RuvTopLevelWindow::moved()
{
    DocumentWindow::moved();
    // A window put elsewhere no longer holds its cascade position; a recreation of
    // the native window is no such move.
    if (!recreating_) freeCascadeSlot();
    noticeFullScreen();
}

// The toolkit has no notification of full-screen changes: they are noticed where the
// bounds change.
void RuvTopLevelWindow::noticeFullScreen()
{
    const bool now = isFullScreen();
    if (now == lastFullScreen_) return;
    lastFullScreen_ = now;
    tell(owner_, now ? "fullscreen_entered" : "fullscreen_exited");
    if (jwind_) object_attr_touch(jwind_, S("fullscreen"));
}

void RuvTopLevelWindow::bringToFrontAndActivate()
{
    focusWhenShown_ = true;
    toFront(true);
}

void RuvTopLevelWindow::broughtToFront()
{
    DocumentWindow::broughtToFront();
    // The window has reached the screen: the focus asked for can be taken now.
    if (focusWhenShown_ && isShowing())
        if (juce::ComponentPeer *peer = getPeer()) {
            focusWhenShown_ = false;
            if (!plainx_take_focus(*peer) && !peer->isFocused()) peer->grabFocus();
        }
    AppObject *a = app();
    if (jwind_ && a && a->activewindow != &jwind_->ob) activeWindowStatusChanged();
}

void RuvTopLevelWindow::activeWindowStatusChanged()
{
    DocumentWindow::activeWindowStatusChanged();
    noteActive(isActiveWindow());
}

void RuvTopLevelWindow::noteActive(bool now)
{
    if (!jwind_) return;
    AppObject *a = app();
    object *target = alive(jwind_->commandtarget) ? jwind_->commandtarget : nullptr;
    // The command target hears of changes only.
    const bool changed = (jwind_->active != 0) != now;
    if (now) {
        jwind_->active = 1;
        appobject_setactivewindow(&jwind_->ob);
        cocoa_utils_window_activated(this);
        if (changed && target && zgetfn(target, S("activate")))
            object_method(target, S("activate"), (void *)(intptr_t)-1);
        if (a && !floating) a->activenonfloatingwindow = &jwind_->ob;
        jm_update();
    } else {
        jwind_->active = 0;
        if (changed && target && zgetfn(target, S("activate")))
            object_method(target, S("activate"), (void *)(intptr_t)0);
    }
    repaint();
}

int RuvTopLevelWindow::getDesktopWindowStyleFlags() const
{
    int flags = DocumentWindow::getDesktopWindowStyleFlags() | juce::ComponentPeer::windowHasDropShadow;
    // Resizable whether or not the platform draws the title bar.
    if (isResizable()) flags |= juce::ComponentPeer::windowIsResizable;
    if (floating) flags |= kFloatingStyle;
    if (noTitle) flags |= kNoTitleStyle;
    if (isHud) flags |= kHudStyle;
    return flags;
}

void RuvTopLevelWindow::closeButtonPressed()
{
    if (jwind_) jwind_impl::close(jwind_);
}

void RuvTopLevelWindow::applyTitleBar()
{
    if (noTitle || isFullScreen()) {
        setUsingNativeTitleBar(false);
        setTitleBarHeight(0);
        setTitleBarButtonsRequired(0, false);
        return;
    }
    setUsingNativeTitleBar(true);
    int buttons = 0;
    if (hasClose) buttons |= closeButton;
    if (hasMinimize) buttons |= minimiseButton;
    if (hasZoom && isResizable()) buttons |= maximiseButton;
    setTitleBarButtonsRequired(buttons, false);
}

void RuvTopLevelWindow::beginBatch()
{
    inBatch_ = true;
    recreatePending_ = false;
}

bool RuvTopLevelWindow::endBatch()
{
    inBatch_ = false;
    const bool pending = recreatePending_;
    recreatePending_ = false;
    return pending;
}

void RuvTopLevelWindow::recreateDesktopWindow()
{
    if (!isOnDesktop()) return;
    if (inBatch_) {
        recreatePending_ = true;
        return;
    }
    const juce::ScopedValueSetter<bool> guard(recreating_, true);
    const juce::Rectangle<int> bounds = getBounds();
    const bool wasVisible = isVisible();
    tell(owner_, "recreate_invis");
    setVisible(false);
    const bool wasFullScreen = isFullScreen();
    if (wasFullScreen) setReallyFullScreen(false);
    removeFromDesktop();
    updateBackgroundColor();
    applyTitleBar();
    addToDesktop(getDesktopWindowStyleFlags());
    if (wasFullScreen) setReallyFullScreen(true);
    setVisible(wasVisible);
    if (!noTitle && !isFullScreen() && !floating) setProxyIcon();
    tell(owner_, "recreate_vis");
    // One pixel off and back, so that the content lays itself out again.
    setBounds(bounds.getX() + 1, bounds.getY() + 1, bounds.getWidth() + 1, bounds.getHeight() + 1);
    setBounds(bounds);
    ++recreations_;
}

void RuvTopLevelWindow::updateDirty()
{
    const bool dirty = has_attribute(owner_, "dirty") && object_attr_getlong(owner_, S("dirty")) != 0;
    if (dirty == dirtyShown_) return;
    dirtyShown_ = dirty;
    if (juce::ComponentPeer *peer = getPeer()) peer->setDocumentEditedStatus(dirty);
}

void RuvTopLevelWindow::updateTitle()
{
    symbol *title = has_attribute(owner_, "title") ? object_attr_getsym(owner_, S("title")) : nullptr;
    setName(juce::String::fromUTF8(title && title->name ? title->name : ""));
    setProxyIcon();
}

void RuvTopLevelWindow::setProxyIcon()
{
    symbol *path = has_attribute(owner_, "filepath") ? object_attr_getsym(owner_, S("filepath")) : nullptr;
    if (!path || !path->name || !*path->name) return;
    if (has_attribute(owner_, "titleoverride") && object_attr_getlong(owner_, S("titleoverride")) != 0)
        return;
    short folder = 0;
    char name[MAX_FILENAME_CHARS] = "";
    if (path_frompathname(path->name, &folder, name) != 0 || !*name) return;
    char native[MAX_PATH_CHARS] = "";
    if (path_nameconform(path->name, native, PATH_STYLE_SLASH, PATH_TYPE_BOOT) != 0) return;
    representedFile_ = juce::String::fromUTF8(native);
    if (juce::ComponentPeer *peer = getPeer()) {
        peer->setRepresentedFile(juce::File(representedFile_));
        peer->setDocumentEditedStatus(dirtyShown_);
    }
}

void RuvTopLevelWindow::makeVisible()
{
    if (!alive(owner_)) return;
    const juce::Rectangle<int> bounds = getBounds();
    if (juce::Component *content = owner_component(owner_, "getcomponent"))
        setContentNonOwned(content, false);
    constrainer_.refreshFrame();
    setBounds(bounds);
    setVisible(true);
    // A floating window (a clue, a palette) comes to the front without taking the
    // focus from the window it serves.
    if (floating)
        toFront(false);
    else
        bringToFrontAndActivate();
    setBroughtToFrontOnMouseClick(true);
}

void RuvTopLevelWindow::makeInvisible(long)
{
    setVisible(false);
    if (jwind_) jwind_checkactive(&jwind_->ob);
    clearContentComponent();
    freeCascadeSlot();
    cocoa_utils_window_removed(this);
    plainx_focus_front_soon();
}

void RuvTopLevelWindow::updateComponent()
{
    if (juce::Component *content = owner_component(owner_, "getcomponent"))
        setContentNonOwned(content, false);
    constrainer_.refreshFrame();
}

bool RuvTopLevelWindow::isFullScreen() const
{
    const juce::ComponentPeer *peer = getPeer();
    return peer && (peer->isFullScreen() || peer->isKioskMode());
}

// Native full screen needs a window manager; without one the window takes the whole
// display (the toolkit's kiosk mode, one window at a time).
void RuvTopLevelWindow::setReallyFullScreen(bool on)
{
    if (!getPeer()) return;
    juce::Desktop &desktop = juce::Desktop::getInstance();
    if (on) {
        if (desktop.getKioskModeComponent() != this) desktop.setKioskModeComponent(this, false);
    } else if (desktop.getKioskModeComponent() == this) {
        desktop.setKioskModeComponent(nullptr, false);
    }
    noticeFullScreen();
}

void RuvTopLevelWindow::moveIfOffDisplay()
{
    juce::ComponentPeer *peer = getPeer();
    if (!peer || isFullScreen()) return;
    juce::Rectangle<int> area;
    bool first = true;
    for (const juce::Displays::Display &d : juce::Desktop::getInstance().getDisplays().displays) {
        area = first ? d.userArea : area.getUnion(d.userArea);
        first = false;
    }
    const juce::BorderSize<int> frame = native_frame(peer);
    int top = frame.getTop();
    if (top == 0 && !(getDesktopWindowStyleFlags() & kNoTitleStyle)) top = 20;
    const juce::Rectangle<int> b = getScreenBounds();
    const juce::Rectangle<int> strip(b.getX() - frame.getLeft(), b.getY() - top,
                                     b.getWidth() + frame.getLeftAndRight(), top);
    if (area.contains(strip)) return;
    int dx = 0, dy = 0;
    if (strip.getX() < area.getX())
        dx = area.getX() - strip.getX();
    else if (strip.getRight() > area.getRight())
        dx = area.getRight() - strip.getRight();
    if (strip.getY() < area.getY())
        dy = area.getY() - strip.getY();
    else if (b.getY() > area.getBottom())
        dy = area.getBottom() - b.getY() - b.getHeight() / 2;
    setTopLeftPosition(b.getX() + dx, b.getY() + dy);
}

bool RuvTopLevelWindow::externalEditorEnabled() const
{
    symbol *path = has_attribute(owner_, "filepath") ? object_attr_getsym(owner_, S("filepath")) : nullptr;
    return path && path->name && *path->name;
}

bool RuvTopLevelWindow::isActiveDocumentWindow() const
{
    auto *self = const_cast<RuvTopLevelWindow *>(this);
    return jwind_isactivenonfloatingwindow(self) || jwind_isfloating(self);
}
