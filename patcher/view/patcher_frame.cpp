// The patcher window's content: the canvas with its toolbars, bar slots, drawer and
// click screen, how they are laid out, and how canvas bounds map to window bounds.
#include "patcher/view/patcher_frame.h"

#include <algorithm>

#include "patcher/view/components/patcher_tabbed_component.h"
#include "patcher/view/patcher_component.h"
#include "patcher/view/patcher_frame_parts.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/patchertabs.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

symbol *S(const char *text)
{
    return gensym(text);
}

// The order matters to getToolbarItemForCommand, which returns the first match: a command present
// on both the bottom and the left toolbar is found on the bottom one.
constexpr PatcherFrameToolbar::Position kPositions[4] = {PatcherFrameToolbar::bottom,
                                                         PatcherFrameToolbar::top, PatcherFrameToolbar::left,
                                                         PatcherFrameToolbar::right};

bool vertical(PatcherFrameToolbar::Position p)
{
    return p == PatcherFrameToolbar::left || p == PatcherFrameToolbar::right;
}

}  // namespace

// The canvas is held by reference and not owned. canvasAlive_ tracks whether it still exists, so
// code that may run after the view has deleted it tests that first.
PatcherFrameComponent::PatcherFrameComponent(object *view, PatcherComponent &canvas)
    : view_(view), canvas_(canvas), canvasAlive_(&canvas)
{
    // An opaque component promises to fill its whole area, and paint keeps that promise with a
    // fillAll whether or not the canvas is still there.
    setOpaque(true);
    setWantsKeyboardFocus(false);
    focusContainer_ = std::make_unique<FocusContainer>(*this);
    addAndMakeVisible(*focusContainer_);
    focusContainer_->addAndMakeVisible(canvas_);
    // A nonzero toolbarvisible asks for pinnable, which setToolbarMode may still turn into
    // alwaysShown. Passing false for animate keeps it from asking for new window bounds here.
    setToolbarMode(object_attr_getchar(view_, S("toolbarvisible")) ? PatcherToolbarMode::pinnable
                                                                   : PatcherToolbarMode::hidden,
                   false);
    for (int i = 0; i < 4; ++i) {
        placeholders_[i] = std::make_unique<juce::Component>();
        placeholders_[i]->setVisible(false);
        focusContainer_->addChildComponent(*placeholders_[i]);
    }
    paletteSlot_ = std::make_unique<PatcherFrameBarContainerComponent>(*this, nullptr);
    findSlot_ = std::make_unique<PatcherFrameBarContainerComponent>(*this, nullptr);
    messageBar_ = std::make_unique<MessageBarComponent>();
    messageBar_->addListener(this);
    messageSlot_ = std::make_unique<PatcherFrameBarContainerComponent>(*this, messageBar_.get());
    for (auto *slot : {messageSlot_.get(), findSlot_.get(), paletteSlot_.get()})
        focusContainer_->addAndMakeVisible(*slot);
    const PatcherFrameBarMakers &makers = patcher_frame_bar_makers();
    // Both the maker hook and the bar it returns may be null. The find slot then stays empty and
    // setFindVisible does nothing.
    if (makers.find_new) {
        findBar_.reset(makers.find_new(view_));
        if (findBar_) findSlot_->setBarComponent(findBar_.get());
    }
    if (makers.savebyname_new) saveByName_.reset(makers.savebyname_new(*this));
    // Needs all three slots and all four placeholders, because it dereferences every one of them.
    arrange();
    // Listening starts last because a resize callback runs layout, which dereferences the slots
    // built above.
    canvas_.addComponentListener(this);
}

PatcherFrameComponent::~PatcherFrameComponent()
{
    if (listeningToAnimator_) juce::Desktop::getInstance().getAnimator().removeChangeListener(this);
    // The view may delete its canvas first.
    if (canvasAlive_) canvas_.removeComponentListener(this);
    if (tabs_) tabs_->removeComponentListener(this);
    tabs_.reset();
    // The overlay stops listening to the frame as it goes.
    saveByName_.reset();
    // Teardown runs against the attach chain: the message slot hangs on the find slot, that on the
    // palette slot, and that on the toolbars, so each goes before what it hangs on. A slot also
    // goes before its bar, which it was given as a plain pointer.
    messageSlot_.reset();
    messageBar_.reset();
    findSlot_.reset();
    findBar_.reset();
    paletteSlot_.reset();
    clickScreen_.reset();
    divider_.reset();
    drawer_.reset();
    for (auto &t : toolbars_) t.reset();
    // The view owns the canvas, so it is only detached from the container here, not deleted.
    if (canvasAlive_) focusContainer_->removeChildComponent(&canvas_);
    focusContainer_.reset();
}

// ---- toolbars --------------------------------------------------------------------------

void PatcherFrameComponent::setToolbar(Position p, std::unique_ptr<PatcherFrameToolbar> toolbar)
{
    // A position out of range is ignored, and the toolbar passed in is destroyed on return because
    // this method took ownership of it.
    if (p < bottom || p > right) return;
    cancelCurrentWindowAnimation();
    if (toolbars_[p]) focusContainer_->removeChildComponent(&toolbars_[p]->getComponent());
    // The old toolbar goes once the bar slots hang on the new one.
    std::unique_ptr<PatcherFrameToolbar> old = std::move(toolbars_[p]);
    // A null toolbar is allowed and empties the position; from then on the placeholder takes its
    // place in arrange and layout.
    toolbars_[p] = std::move(toolbar);
    if (PatcherFrameToolbar *t = toolbars_[p].get()) {
        juce::Component &c = t->getComponent();
        // Only the thickness is set here, with negative values raised to 0. The length along the
        // window's edge comes later from placeToolbars.
        const int thickness = std::max(0, t->getPreferredThickness());
        if (vertical(p))
            c.setSize(thickness, c.getHeight());
        else
            c.setSize(c.getWidth(), thickness);
        focusContainer_->addChildComponent(c);
    }
    // The order counts: arrange moves the slots over to the new toolbar while the old one still
    // exists, then visibility is settled, and layout comes last because the measures give 0 for an
    // invisible toolbar.
    arrange();
    refreshToolbarVisibility();
    layout(0);
}

PatcherFrameToolbar *PatcherFrameComponent::getPatcherToolbarComponent(Position p) const
{
    // Returns null for an empty position or one out of range, unlike toolbarComponent, which hands
    // back the placeholder.
    return p >= bottom && p <= right ? toolbars_[p].get() : nullptr;
}

juce::Component *PatcherFrameComponent::getToolbarItemForCommand(symbol *command, Position *where) const
{
    for (Position p : kPositions) {
        if (!toolbars_[p]) continue;
        if (juce::Component *item = toolbars_[p]->getToolbarItemComponent(command)) {
            if (where) *where = p;
            return item;
        }
    }
    return nullptr;
}

void PatcherFrameComponent::setToolbarMode(PatcherToolbarMode mode, bool animate)
{
    cancelCurrentWindowAnimation();
    // Pinning is granted only to views with one of these two toolbar ids. Symbols are unique per
    // name, so comparing pointers compares the names.
    if (mode == PatcherToolbarMode::pinnable) {
        symbol *id = object_attr_getsym(view_, S("toolbarid"));
        if (id != S("patchereditor") && id != S("velleditor9")) mode = PatcherToolbarMode::alwaysShown;
    }
    toolbarMode_ = mode;
    // In full screen the change is made by laying out again inside the window. Otherwise the
    // window itself is asked to change its bounds, and with animate false only the mode is stored,
    // leaving any layout to the caller.
    if (isFullScreen()) {
        layout(0);
    } else if (animate) {
        // Must be set before updateWindowBounds, since the toolbar measures and layout read it
        // while the window animates.
        allToolbarsChanging_ = true;
        updateWindowBounds();
    }
}

bool PatcherFrameComponent::shouldToolbarBeShowing(const PatcherFrameToolbar &t) const
{
    // The pin counts only in pinnable mode; the other two modes give the same answer for every
    // toolbar.
    switch (toolbarMode_) {
        case PatcherToolbarMode::hidden:
            return false;
        case PatcherToolbarMode::alwaysShown:
            return true;
        case PatcherToolbarMode::pinnable:
            return t.isPinned();
    }
    return false;
}

void PatcherFrameComponent::notifyToolbarPinChanged(PatcherFrameToolbar *t)
{
    // Records which toolbar is moving before anything is measured, because isChanging compares
    // against this pointer. A null toolbar clears it.
    changingComponent_ = t ? &t->getComponent() : nullptr;
    if (isFullScreen())
        layout(0);
    else
        updateWindowBounds();
}

void PatcherFrameComponent::invalidateToolbar()
{
    for (Position p : kPositions)
        if (toolbars_[p]) toolbars_[p]->updateToolbar();
}

void PatcherFrameComponent::toolbarChanged()
{
    // Toolbars update their items first, since visibility depends on hasItems and layout in turn
    // depends on visibility.
    for (Position p : kPositions)
        if (toolbars_[p]) toolbars_[p]->toolbarChanged();
    refreshToolbarVisibility();
    layout(0);
}

void PatcherFrameComponent::updateToolbarTimers()
{
    for (Position p : kPositions)
        if (toolbars_[p]) toolbars_[p]->updateTimer();
}

void PatcherFrameComponent::refreshToolbarVisibility()
{
    // A toolbar without items is hidden and so takes no room, even in alwaysShown mode.
    for (Position p : kPositions)
        if (toolbars_[p]) toolbars_[p]->getComponent().setVisible(toolbars_[p]->hasItems());
}

// Back to front: the content, the side toolbars, the bar slots from the lowest up, then
// the top and bottom toolbars, so that bars slide out from under the top toolbar and the
// top and bottom toolbars cover the ends of the side ones.
void PatcherFrameComponent::arrange()
{
    content().toBack();
    juce::Component *order[] = {toolbarComponent(left),  toolbarComponent(right), messageSlot_.get(),
                                findSlot_.get(),         paletteSlot_.get(),      toolbarComponent(top),
                                toolbarComponent(bottom)};
    // Each call puts its component above the ones before it, so the last in the list ends on top.
    // The false argument leaves the keyboard focus where it is.
    for (juce::Component *c : order) c->toFront(false);
    // The slots form a chain: the palette hangs below the top toolbar, the find bar below the
    // palette and the message bar below the find bar.
    paletteSlot_->attach(*toolbarComponent(top), *toolbarComponent(left), *toolbarComponent(right));
    findSlot_->attach(*paletteSlot_, *toolbarComponent(left), *toolbarComponent(right));
    messageSlot_->attach(*findSlot_, *toolbarComponent(left), *toolbarComponent(right));
}

juce::Component *PatcherFrameComponent::toolbarComponent(Position p) const
{
    return toolbars_[p] ? &toolbars_[p]->getComponent() : placeholders_[p].get();
}

juce::Component &PatcherFrameComponent::content() const
{
    // While tabs exist they take the canvas's place in the focus container, so layout must size
    // them and not the canvas.
    if (tabs_) return *tabs_;
    return canvas_;
}

object *PatcherFrameComponent::getActivePatcherview() const
{
    object *current = tabs_ ? tabs_->getCurrentTabPatcherview() : nullptr;
    return current ? current : view_;
}

void PatcherFrameComponent::updateTabs()
{
    if (!canvasAlive_) return;
    const bool hasTabs = jpatcher_gettabcount(reinterpret_cast<jpatcher *>(canvas_.getPatcher())) > 0;
    if (!hasTabs && tabs_) {
        // The index is read before removal so that the canvas comes back at the same depth among
        // its siblings.
        const int index = focusContainer_->getIndexOfChildComponent(tabs_.get());
        tabs_->removeComponentListener(this);
        focusContainer_->removeChildComponent(tabs_.get());
        tabs_.reset();
        focusContainer_->addChildComponent(canvas_, index);
        canvas_.setVisible(true);
        arrange();
        layout(0);
    } else if (hasTabs && !tabs_) {
        tabs_ = std::make_unique<PatcherTabbedComponent>(view_);
        tabs_->setTabBarDepth(PatcherTabbedComponent::kTabBarDepth);
        tabs_->addComponentListener(this);
        const int index = focusContainer_->getIndexOfChildComponent(&canvas_);
        // The tabs start with the canvas's bounds because layout sometimes keeps the content's
        // current width and height, and a new component would have none to keep.
        tabs_->setBounds(canvas_.getBounds());
        focusContainer_->removeChildComponent(&canvas_);
        focusContainer_->addAndMakeVisible(*tabs_, index);
        arrange();
        layout(0);
    }
    // Runs on every call while tabs exist, so a change in the tabs is picked up even when none of
    // the swapping above was needed.
    if (tabs_) tabs_->updateTabs();
}

PatcherComponent *PatcherFrameComponent::getActivePatcherComponent() const
{
    // Starts as null and stays so if the view's method does not fill it in, so callers must test
    // the result.
    PatcherComponent *c = nullptr;
    object_method(getActivePatcherview(), S("patchercomponent"), &c);
    return c;
}

bool PatcherFrameComponent::isChanging(Position p) const
{
    return changingComponent_ && toolbars_[p] && changingComponent_ == &toolbars_[p]->getComponent();
}

// ---- measures ----------------------------------------------------------------------------

int PatcherFrameComponent::getToolbarLayoutHeight(Position p) const
{
    const PatcherFrameToolbar *t = getPatcherToolbarComponent(p);
    if (!t || vertical(p) || !t->getComponent().isVisible()) return 0;
    // While the window animates, a toolbar on its way in or out keeps its full height. A 30 pixel
    // toolbar just unpinned still measures 30 during the animation and 0 after it.
    const bool animating = windowAnimating_ && (allToolbarsChanging_ || isChanging(p));
    return animating || shouldToolbarBeShowing(*t) ? t->getComponent().getHeight() : 0;
}

int PatcherFrameComponent::getToolbarLayoutWidth(Position p) const
{
    const PatcherFrameToolbar *t = getPatcherToolbarComponent(p);
    if (!t || !vertical(p) || !t->getComponent().isVisible()) return 0;
    const bool animating = windowAnimating_ && (allToolbarsChanging_ || isChanging(p));
    return animating || shouldToolbarBeShowing(*t) ? t->getComponent().getWidth() : 0;
}

// With a palette of 24, a find bar of 30 and a message bar of 20, all shown, this gives 74 under a
// pinned top toolbar but 20 under an unpinned one.
int PatcherFrameComponent::getHeightOfTopBarsThatCurrentlyConsumePatcherSpace() const
{
    const PatcherFrameToolbar *t = toolbars_[top].get();
    // Under an unpinned top toolbar the palette and the find bar lie over the canvas.
    if (t && toolbarMode_ != PatcherToolbarMode::hidden && !t->isPinned())
        return messageSlot_->countsAsShown() ? messageSlot_->getHeight() : 0;
    return getHeightOfAllTopBars();
}

int PatcherFrameComponent::getHeightOfAllTopBars() const
{
    int h = 0;
    for (auto *slot : {paletteSlot_.get(), findSlot_.get(), messageSlot_.get()})
        if (slot->countsAsShown()) h += slot->getHeight();
    return h;
}

// Only the palette counts here; the find and message bars are left out.
int PatcherFrameComponent::getHeightOfTopBarsThatShouldHideWithTheTopPatcherToolbar() const
{
    return paletteSlot_->countsAsShown() ? paletteSlot_->getHeight() : 0;
}

bool PatcherFrameComponent::anyTopBarsHaveFocus() const
{
    for (auto *slot : {findSlot_.get(), paletteSlot_.get(), messageSlot_.get()})
        if (slot->hasKeyboardFocus(true)) return true;
    return false;
}

bool PatcherFrameComponent::isFindVisible() const
{
    return findSlot_->countsAsShown();
}

bool PatcherFrameComponent::isFormatPaletteVisible() const
{
    return paletteSlot_->countsAsShown();
}

PatcherFrameBarMakers &patcher_frame_bar_makers()
{
    // One table shared by all frames. The constructor reads find_new and savebyname_new just once,
    // so these must be filled in before a frame is built; the other hooks are looked up at each
    // use.
    static PatcherFrameBarMakers makers{};
    return makers;
}

void PatcherFrameComponent::showSaveByName(object *owner)
{
    const PatcherFrameBarMakers &makers = patcher_frame_bar_makers();
    if (saveByName_ && makers.savebyname_show) makers.savebyname_show(saveByName_.get(), owner);
}

void PatcherFrameComponent::setFindVisible(bool visible, bool showSelectAll)
{
    juce::Component *bar = findSlot_->getBarComponent();
    if (!bar) return;
    if (visible && bar == findBar_.get() && patcher_frame_bar_makers().find_setselectall)
        patcher_frame_bar_makers().find_setselectall(bar, showSelectAll);
    // Read before the bar starts to move, because hiding it may take the focus away and the answer
    // would be lost.
    const bool hadFocus = bar->hasKeyboardFocus(true);
    // Also done when hiding, so that the bar can be seen while it slides out.
    bar->setVisible(true);
    findSlot_->animateBar(visible, 150);
    if (!visible && hadFocus)
        if (PatcherComponent *active = getActivePatcherComponent()) active->grabKeyboardFocus();
    layout(0);
}

void PatcherFrameComponent::adjustPatcherRectForSave(rect *r) const
{
    // Extends the rectangle upward over the bars and leaves its bottom edge in place: with bars of
    // 30, y 100 and height 400 become y 70 and height 430, still ending at 500.
    if (!r) return;
    const int h = getHeightOfTopBarsThatCurrentlyConsumePatcherSpace();
    r->y -= h;
    r->height += h;
}

// ---- geometry ------------------------------------------------------------------------------

juce::Rectangle<int> PatcherFrameComponent::getBoundsForPatcherComponentBounds(juce::Rectangle<int> r)
{
    // Grows the canvas bounds by whatever surrounds them. A canvas at 100, 100 of 400 by 300, with
    // a left toolbar of 30, a top one of 30, bars of 20 and a bottom one of 25, gives a window at
    // 70, 50 of 430 by 375.
    const int x = r.getX() - getToolbarLayoutWidth(left);
    int right_ = std::max(x, r.getRight() + getToolbarLayoutWidth(right));
    const int y =
        r.getY() - getToolbarLayoutHeight(top) - getHeightOfTopBarsThatCurrentlyConsumePatcherSpace();
    const int bottom_ = std::max(y, r.getBottom() + getToolbarLayoutHeight(bottom));
    if (drawerOpen_) {
        if (divider_ && divider_->isVisible()) right_ += divider_->getWidth();
        if (drawer_ && drawer_->isVisible()) right_ += drawer_->getWidth();
    }
    return juce::Rectangle<int>::leftTopRightBottom(x, y, right_, bottom_);
}

// Undoes getBoundsForPatcherComponentBounds as long as the toolbars, bars and drawer measure the
// same in both calls and no edge is clamped.
juce::Rectangle<int> PatcherFrameComponent::getPatcherComponentBoundsForWindowBounds(juce::Rectangle<int> r)
{
    const int x = r.getX() + getToolbarLayoutWidth(left);
    int right_ = std::max(x, r.getRight() - getToolbarLayoutWidth(right));
    const int y =
        r.getY() + getToolbarLayoutHeight(top) + getHeightOfTopBarsThatCurrentlyConsumePatcherSpace();
    const int bottom_ = std::max(y, r.getBottom() - getToolbarLayoutHeight(bottom));
    if (drawerOpen_) {
        if (divider_ && divider_->isVisible()) right_ -= divider_->getWidth();
        if (drawer_ && drawer_->isVisible()) right_ -= drawer_->getWidth();
        // Clamped again because the drawer may be wider than what is left. With x at 30 and the
        // right edge at 200, a divider of 8 and a drawer of 250 would give -58, so the width
        // becomes 0.
        right_ = std::max(x, right_);
    }
    return juce::Rectangle<int>::leftTopRightBottom(x, y, right_, bottom_);
}

juce::Rectangle<int> PatcherFrameComponent::getBoundsForPatcherAndVisibleBars() const
{
    // The result is in the focus container's coordinates, and the drawer and divider are not part
    // of it.
    const juce::Rectangle<int> c = content().getBounds();
    const int l = std::max(0, getToolbarLayoutWidth(left)), r = std::max(0, getToolbarLayoutWidth(right));
    const int t =
        std::max(0, getToolbarLayoutHeight(top) + getHeightOfTopBarsThatCurrentlyConsumePatcherSpace());
    const int b = std::max(0, getToolbarLayoutHeight(bottom));
    return {c.getX() - l, c.getY() - t, c.getWidth() + l + r, c.getHeight() + t + b};
}

// ---- layout ---------------------------------------------------------------------------------

void PatcherFrameComponent::layout(int drawerWidthOverride)
{
    // Tells componentMovedOrResized to ignore the resizes made below, which would otherwise start
    // a layout inside this one. The old value returns on every way out.
    const juce::ScopedValueSetter<bool> laying(inLayout_, true);
    const int W = getWidth(), H = getHeight();
    juce::Component &C = content();
    int topH = getToolbarLayoutHeight(top), leftW = getToolbarLayoutWidth(left);
    int rightW = getToolbarLayoutWidth(right);
    const int bottomH = getToolbarLayoutHeight(bottom);
    const int barsH = getHeightOfTopBarsThatCurrentlyConsumePatcherSpace();
    const int dividerW = divider_ ? divider_->getWidth() : 0;
    // An override of 0 means the drawer keeps its present width.
    int drawerW = drawerWidthOverride;
    if (drawer_) {
        if (drawerWidthOverride) drawer_->setSize(drawerWidthOverride, drawer_->getHeight());
        drawerW = drawer_->getWidth();
    }

    // Starts each pass from the plain bounds, which also drops any shift left by an animated pass.
    focusContainer_->setBounds(getLocalBounds());

    juce::Component *kioskComponent = juce::Desktop::getInstance().getKioskModeComponent();
    const bool kiosk = kioskComponent && (kioskComponent == this || kioskComponent->isParentOf(this));
    if (kiosk != inKiosk_) {
        if (divider_) divider_->setVisible(!kiosk && drawerOpen_);
        if (drawer_) drawer_->setVisible(!kiosk && drawerOpen_);
        inKiosk_ = kiosk;
    }
    // In kiosk mode the canvas takes over the room of the left, right and top toolbars, and the
    // height below leaves out the bottom one too. Bars that are shown still push it down.
    if (kiosk) leftW = rightW = topH = 0;
    const bool drawerShown = drawerOpen_ && !kiosk;
    bool drawerAbsorbs = contentAnimating_;
    bool storeWidth = false;
    // Ctrl held while the user drags the window's edge sizes the drawer, not the canvas.
    if (drawerShown && juce::ModifierKeys::currentModifiers.isCommandDown()) {
        auto *window = dynamic_cast<PatcherFrameWindow *>(getTopLevelComponent());
        if (window && window->isEdgeBeingDragged()) drawerAbsorbs = storeWidth = true;
    }

    const int cw = C.getWidth();
    int width = 0;
    bool recompute = true;
    if (windowAnimating_) {
        width = cw;
        recompute = false;
        if (drawerShown) {
            // The content keeps its width and the changing sides take up the rest. With W 1000,
            // content 700, drawer 200 and divider 10, each side gets 45 when all toolbars change;
            // when a single side changes it takes all that remains.
            if (allToolbarsChanging_)
                leftW = rightW = static_cast<int>((W - (drawerW + dividerW + cw)) * 0.5);
            else if (isChanging(left))
                leftW = W - (drawerW + dividerW + rightW + cw);
            else if (isChanging(right))
                rightW = W - (drawerW + dividerW + leftW + cw);
        }
    } else if (drawerAbsorbs) {
        // With W 1000, a left toolbar of 30, a divider of 10 and content of 700, the drawer
        // becomes 260 and the canvas keeps its 700.
        const int spare = W - (leftW + dividerW + rightW + cw);
        // Outside a content animation the drawer is not squeezed to 49 or less. With W 780 in the
        // same example only 40 would be spare, so a drawer of 200 keeps its width and the canvas
        // shrinks to 540.
        if (!(!contentAnimating_ && spare <= 49 && drawer_ && spare < drawer_->getWidth())) {
            drawerW = spare;
            width = cw;
            recompute = false;
        }
    }
    if (recompute) width = W - leftW - rightW - (drawerShown ? drawerW + dividerW : 0);
    const int height = windowAnimating_ ? C.getHeight() : H - topH - barsH - (kiosk ? 0 : bottomH);
    C.setBounds(leftW, topH + barsH, std::max(0, width), std::max(0, height));

    if (windowAnimating_ && changingComponent_ != drawer_.get()) {
        // Holds the content still on screen while the window's edge moves. If it has drifted 30 to
        // the right of its recorded position, the container shifts to -30 and grows by 30, so its
        // right edge stays where it was.
        const juce::Point<int> d = C.getScreenPosition() - contentScreenBounds_.getPosition();
        const juce::Rectangle<int> fc = focusContainer_->getBounds();
        focusContainer_->setBounds(-d.x, -d.y, fc.getWidth() + d.x, fc.getHeight() + d.y);
    }

    const int drawerX = leftW + rightW + C.getWidth();
    if (divider_) divider_->setBounds(drawerX, 0, dividerW, H);
    if (drawer_) drawer_->setBounds(drawerX + dividerW, 0, std::max(0, drawerW), H);
    if (storeWidth && drawer_) drawer_->storeWidth(drawer_->getWidth());

    // Gets the side widths as adjusted above, which may differ from what the measures return
    // during an animation or in kiosk mode. The slots follow last, since they hang on the toolbars
    // placed here.
    placeToolbars(C.getBounds(), barsH, leftW, rightW);
    for (auto *slot : {paletteSlot_.get(), findSlot_.get(), messageSlot_.get()}) slot->updatePositioners();
}

// Toolbars sit against the content's outer edges, so one that was given no room falls outside the
// window. A top toolbar of 30 over bars of 20 lands at y 0 when the content starts at 50, and at
// -30 when it starts at 20.
void PatcherFrameComponent::placeToolbars(const juce::Rectangle<int> &c, int barsH, int leftW, int rightW)
{
    const juce::Rectangle<int> fc = focusContainer_->getBounds();
    auto pinned = [&](Position p) { return toolbars_[p] && toolbars_[p]->isPinned(); };
    // An unpinned toolbar that is slid in stays where the toolbar put it.
    auto leftAlone = [&](Position p) {
        return toolbars_[p] && toolbarMode_ == PatcherToolbarMode::pinnable && !toolbars_[p]->isPinned() &&
               toolbars_[p]->isShown();
    };
    juce::Component *t = toolbarComponent(top), *b = toolbarComponent(bottom);
    juce::Component *l = toolbarComponent(left), *r = toolbarComponent(right);
    const bool sideChanging = isChanging(left) || (changingComponent_ && changingComponent_ == drawer_.get());
    // Cancels the container's sideways shift, so the top and bottom toolbars still begin at the
    // window's left edge.
    const int hx = sideChanging ? -fc.getX() : 0;
    const int hw = leftW + rightW + c.getWidth();
    if (!leftAlone(bottom)) {
        const int y = isChanging(bottom) && pinned(bottom) ? fc.getY() + fc.getHeight() - b->getHeight()
                                                           : c.getBottom();
        b->setBounds(hx, y, hw, b->getHeight());
    }
    if (!leftAlone(top)) {
        // A pinned toolbar that is changing is held to the window's edge: -fc.getY() is the
        // window's top in the shifted container's coordinates.
        const int y = isChanging(top) && pinned(top) ? -fc.getY() : c.getY() - barsH - t->getHeight();
        t->setBounds(hx, y, hw, t->getHeight());
    }
    const int sy = c.getY() - barsH - t->getHeight();
    // Side toolbars run the full height, behind the ends of the top and bottom ones. With heights
    // of 30, 20, 400 and 25 and the content at y 50, they start at 0 and are 475 tall.
    const int sh = t->getHeight() + barsH + c.getHeight() + b->getHeight();
    if (!leftAlone(left)) {
        const int x = isChanging(left) && pinned(left) ? -fc.getX() : c.getX() - l->getWidth();
        l->setBounds(x, sy, l->getWidth(), sh);
    }
    if (!leftAlone(right)) {
        const int x =
            isChanging(right) && pinned(right) ? fc.getX() + fc.getWidth() - r->getWidth() : c.getRight();
        r->setBounds(x, sy, r->getWidth(), sh);
    }
}

// Where nothing covers it, the frame looks like the canvas: locked or editing.
void PatcherFrameComponent::paint(juce::Graphics &g)
{
    g.fillAll(canvasAlive_ ? canvas_.getCurrentBackgroundColour() : juce::Colours::white);
}

void PatcherFrameComponent::resized()
{
    resizeContentInstead_ = false;
    layout(0);
    placeClickScreen();
}

// Plain moves are ignored. The frame still listens to the canvas while tabs are shown, but the
// canvas is then not the content, so its resizes inside a tab start no layout here.
void PatcherFrameComponent::componentMovedOrResized(juce::Component &c, bool, bool wasResized)
{
    // The frame's own placing of the content needs no second pass.
    if (wasResized && &c == &content() && !inLayout_) layout(0);
}
