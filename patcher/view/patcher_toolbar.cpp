// Patcher toolbars: items built from the toolbar definition the active view names
// (a group fills the four edges, a plain toolbar the bottom one), their refresh from
// the commands' states, pinning with the state kept by the patcher, sliding in and out
// when the mouse nears an unpinned toolbar, the pin button and the edit menu.
#include "patcher/view/patcher_toolbar.h"

#include "graphics/jgraphics/jcolor_juce.h"
#include "patcher/view/frame_window.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/jpopupmenu.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

namespace {

// Builds one edge's toolbar from a named definition and keeps it in step with the active view.
// toolbarChanged() reads the view's toolbar id and init() makes an ItemFactory, whose item list
// turns positions into JUCE item ids; updateToolbar() then copies command states onto the buttons.
// pinned_ and shown_ drive the sliding: PatcherListener watches the mouse over the whole frame and
// uses a timer to call showDynamicToolbar() or hideDynamicToolbar(), which change shown_ before
// the new bounds are computed. Popup clicks pass through EditorListener to the edit menu, and a
// choice there changes the patcher and rebuilds the items.
symbol *S(const char *s)
{
    return gensym(s);
}

// A null symbol and a symbol with a zero-length name both count as empty, so one test covers both
// before a lookup.
bool empty(symbol *s)
{
    return !s || !*s->name;
}

object *patcher_of(object *view)
{
    return view ? static_cast<object *>(object_attr_getobj(view, S("patcher"))) : nullptr;
}

long visible_in(object *view, symbol *name, long flag)
{
    return (long)(intptr_t)object_method(view, S("toolbarcommandvisible"), name, (void *)(intptr_t)flag);
}

juce::String label_of(t_jtoolbaritem *item)
{
    symbol *label = nullptr;
    jtoolbaritem_getlabel(item, &label);
    // An item without a label shows its command name instead.
    if (empty(label)) label = item->name;
    return empty(label) ? juce::String() : juce::String::fromUTF8(label->name);
}

// Add entries are numbered from 1 and separators use 0, so the remove entry takes a number far
// above the usual list.
constexpr long kRemoveEntry = 5000;

}  // namespace

// ---- the item factory ---------------------------------------------------------------

PatcherToolbarComponent::ItemFactory::ItemFactory(PatcherToolbarComponent *toolbar, symbol *id, Position p)
    : toolbar_(toolbar), position_(p)
{
    if (t_jtoolbargroup *group = jtoolbargroup_lookup(id)) {
        // The array must follow the order of Position, which is bottom, top, left, right, because
        // p indexes it directly.
        symbol *const entries[] = {group->toolbar, group->toptoolbar, group->lefttoolbar,
                                   group->righttoolbar};
        toolbarId_ = entries[p];
    } else if (p == bottom) {
        toolbarId_ = id;
    }
    t_jtoolbar *definition = empty(toolbarId_) ? nullptr : jtoolbar_lookup(toolbarId_);
    if (!definition) return;
    // The items are kept as plain pointers in definition order. An item's id is its index plus
    // one, so this order must not change while the toolbar uses the factory.
    jtoolbar_funall(
        definition,
        [](t_jtoolbaritem *item, void *arg) { static_cast<ItemFactory *>(arg)->items_.push_back(item); },
        this);
}

// Returns 0 for an ordinary command. Callers use that to choose between a shared spacer id and the
// item's own number.
int PatcherToolbarComponent::ItemFactory::specialId(symbol *name)
{
    if (!name) return 0;
    const juce::String n(name->name);
    if (n == "-") return separatorId;
    if (n == " ") return spacerId;
    if (n == "--") return flexibleSpacerId;
    if (n == ":") return smallSpacerId;
    return 0;
}

void PatcherToolbarComponent::ItemFactory::getAllToolbarItemIds(juce::Array<int> &ids)
{
    // This list names what may appear, so each kind of spacer is listed once. Items "a", "-", "b",
    // "-" give 1, 3 and one separatorId, while getDefaultItemSet() gives 1, separatorId, 3,
    // separatorId.
    juce::Array<int> specials;
    for (size_t i = 0; i < items_.size(); ++i) {
        const int special = specialId(items_[i]->name);
        if (special)
            specials.addIfNotAlreadyThere(special);
        else
            ids.add(static_cast<int>(i) + 1);
    }
    for (int special : {static_cast<int>(separatorId), static_cast<int>(spacerId),
                        static_cast<int>(flexibleSpacerId), static_cast<int>(smallSpacerId)})
        if (specials.contains(special)) ids.add(special);
    if (vertical()) ids.add(marginId);
}

void PatcherToolbarComponent::ItemFactory::getDefaultItemSet(juce::Array<int> &ids)
{
    // Returning early keeps a vertical toolbar without items free of margins too, so getNumItems()
    // stays 0 and init() makes no pin button.
    if (items_.empty()) return;
    if (vertical()) ids.add(marginId);
    for (size_t i = 0; i < items_.size(); ++i) {
        const int special = specialId(items_[i]->name);
        ids.add(special ? special : static_cast<int>(i) + 1);
    }
    if (vertical()) ids.add(marginId);
}

juce::ToolbarItemComponent *PatcherToolbarComponent::ItemFactory::createItem(int itemId)
{
    // An id that falls on a spacer's position is refused, because spacers are requested by their
    // special ids. The toolbar takes ownership of the component returned.
    if (itemId >= 1 && itemId <= static_cast<int>(items_.size()) && !specialId(items_[itemId - 1]->name))
        return new PatcherToolbarItemComponent(toolbar_, itemId, items_[itemId - 1]);
    if (itemId == smallSpacerId) return new Spacer();
    if (itemId == marginId) return new MarginComponent(toolbar_);
    return nullptr;
}

void PatcherToolbarComponent::ItemFactory::updateToolbar()
{
    object *view = toolbar_->getFrame()->getActivePatcherview();
    const bool active = toolbar_->isWindowActive();
    for (int i = 0; i < toolbar_->getNumItems(); ++i) {
        const int id = toolbar_->getItemId(i);
        // Spacers and margins have ids outside 1 to the item count and carry no command state, so
        // they are skipped.
        if (id < 1 || id > static_cast<int>(items_.size())) continue;
        juce::ToolbarItemComponent *component = toolbar_->getItemComponent(i);
        t_jtoolbaritem *item = items_[id - 1];
        long state = 0, enabled = 1;
        jtoolbaritem_getstatus(item, view, &state, &enabled);
        // Buttons are disabled while the window is inactive, whatever the command reports.
        component->setEnabled(enabled && active);
        if (auto *button = dynamic_cast<PatcherToolbarItemComponent *>(component)) {
            button->setState(state);
            button->updateCaption(item, view);
            // Commands with this flag are redrawn on each refresh, even when state and caption are
            // unchanged.
            if (button->getCommand() &&
                (jcommand_getflags(button->getCommand()) & JCOMMAND_FLAG_TOOLBAR_PAINTOVER))
                button->repaint();
        }
    }
}

bool PatcherToolbarComponent::ItemFactory::Spacer::getToolbarItemSizes(int thickness, bool, int &preferred,
                                                                       int &minimum, int &maximum)
{
    if (getEditingMode() == editableOnPalette) {
        preferred = maximum = thickness / 2;
        minimum = maximum < 5 ? maximum : 4;
        return true;
    }
    maximum = juce::roundToInt(thickness * 0.25);
    // The minimum is 4 unless the maximum is smaller, so it never exceeds the maximum. A thickness
    // of 32 gives a maximum of 8 and a minimum of 4; a thickness of 12 gives 3 for both.
    minimum = maximum < 5 ? maximum : 4;
    preferred = maximum;
    return true;
}

bool PatcherToolbarComponent::ItemFactory::MarginComponent::getToolbarItemSizes(int thickness, bool,
                                                                                int &preferred, int &minimum,
                                                                                int &maximum)
{
    // Equal limits make the margin a fixed square that the toolbar cannot squeeze.
    preferred = minimum = maximum = thickness;
    return true;
}

// ---- the toolbar ----------------------------------------------------------------------

PatcherToolbarComponent::PatcherToolbarComponent(PatcherToolbarHost *frame, Position p)
    : frame_(frame), toolbarId_(S("")), position_(p)
{
    if (p == left || p == right) {
        setVertical(true);
        // Changing the size already calls resized(), which can run init() before the view's id has
        // been read. That is why toolbarId_ is set in the initializer list; toolbarChanged() below
        // then replaces that first factory.
        setBounds(0, 0, kThickness, 0);
    } else {
        setBounds(0, 0, 0, kThickness);
    }
    configureFocus(*this);
    setInterceptsMouseClicks(true, true);
    setStyle(juce::Toolbar::iconsOnly);
    toolbarChanged();
    patcherListener_ = std::make_unique<PatcherListener>(this);
    editorListener_ = std::make_unique<EditorListener>(this);
    // Passing true also delivers clicks made on the item components, so the edit menu knows which
    // button was hit.
    addMouseListener(editorListener_.get(), true);
    // Comes after the items exist, because setToolbarPinned() ignores a toolbar without items. The
    // frame is not notified, as this only takes over the stored state.
    setToolbarPinned(getPatcherToolbarPinnedAttribute(), false);
}

PatcherToolbarComponent::~PatcherToolbarComponent()
{
    juce::Desktop::getInstance().getAnimator().cancelAnimation(this, false);
    pinButton_.reset();
    // The listener's destructor reaches the frame through this toolbar, so both must still be
    // usable here.
    patcherListener_.reset();
    removeMouseListener(editorListener_.get());
    editorListener_.reset();
    // clear() calls resized(), which would run init() and fill the toolbar again if factory_ were
    // already gone. The factory therefore goes last.
    clear();
    factory_.reset();
}

void PatcherToolbarComponent::configureFocus(juce::Component &c)
{
    // A click passes the focus request on to the frame, which hands it back to the
    // canvas or whatever had it last.
    c.setWantsKeyboardFocus(false);
    c.setMouseClickGrabsKeyboardFocus(true);
}

symbol *PatcherToolbarComponent::getDefinitionId() const
{
    return factory_ ? factory_->getDefinitionId() : nullptr;
}

void PatcherToolbarComponent::toolbarChanged()
{
    // Dropping the factory is what makes init() rebuild; with a factory in place init() keeps the
    // items and only renews focus settings and the pin.
    factory_.reset();
    object *view = frame_ ? frame_->getActivePatcherview() : nullptr;
    symbol *id = view ? object_attr_getsym(view, S("toolbarid")) : nullptr;
    toolbarId_ = id ? id : S("");
    init();
}

void PatcherToolbarComponent::init()
{
    if (!factory_) {
        // factory_ is set before the items are added, because adding them calls resized(), which
        // would otherwise enter init() again.
        factory_ = std::make_unique<ItemFactory>(this, toolbarId_, position_);
        addDefaultItems(*factory_);
    }
    for (int i = 0; i < getNumItems(); ++i) configureFocus(*getItemComponent(i));
    if (getNumItems() > 0) {
        if (!pinButton_) pinButton_ = std::make_unique<PinComponent>(this);
        addAndMakeVisible(pinButton_.get());
        pinButton_->toFront(false);
        positionPin();
    } else {
        pinButton_.reset();
    }
}

void PatcherToolbarComponent::updateToolbar()
{
    if (factory_) factory_->updateToolbar();
}

void PatcherToolbarComponent::setToolbarPinned(bool pin, bool notify)
{
    // Asking for the current state changes nothing and sends no notice, and a toolbar without
    // items cannot change its pin state.
    if (pinned_ == pin || !hasItems()) return;
    // Finishes a running window animation while the old pin state still holds, before the new one
    // can affect the layout.
    frame_->cancelCurrentWindowAnimation();
    pinned_ = shown_ = pin;
    if (notify) frame_->notifyToolbarPinChanged(this);
}

void PatcherToolbarComponent::setAllToolbarsPinned(bool pin)
{
    // Edges without a toolbar are skipped, and toolbars already in the wanted state ignore the
    // call.
    for (int p : {bottom, top, left, right})
        if (PatcherToolbarComponent *t = frame_->getPatcherToolbarComponent(p))
            t->setToolbarPinned(pin, true);
}

symbol *PatcherToolbarComponent::getPinnedPatcherAttributeName() const
{
    switch (position_) {
        case bottom:
            return S("bottomtoolbarpinned");
        case top:
            return S("toptoolbarpinned");
        case left:
            return S("lefttoolbarpinned");
        case right:
            return S("righttoolbarpinned");
    }
    return S("");
}

bool PatcherToolbarComponent::getPatcherToolbarPinnedAttribute()
{
    object *patcher = patcher_of(frame_ ? frame_->getActivePatcherview() : nullptr);
    if (!patcher) return true;
    // The attribute has three meanings: 1 is pinned, 2 is unpinned, and other values leave the
    // decision to the flags of the last save. Without a patcher the toolbar counts as pinned.
    const long value = object_attr_getlong(patcher, getPinnedPatcherAttributeName());
    if (value == 1) return true;
    if (value == 2) return false;
    return getPatcherToolbarPinnedLastSave(patcher);
}

bool PatcherToolbarComponent::getPatcherToolbarPinnedLastSave(object *patcher) const
{
    if (!patcher) return true;
    const long flags = object_attr_getlong(patcher, S("toolbars_unpinned_last_save"));
    // One bit for each edge, in Position order, and a set bit means unpinned. A value of 10 is 8
    // plus 2, so bottom and top are unpinned while left and right are pinned; 0 means all are
    // pinned.
    static constexpr long kFlag[] = {8, 2, 1, 4};  // bottom, top, left, right
    return (flags & kFlag[position_]) == 0;
}

bool PatcherToolbarComponent::shouldToolbarBeShowing() const
{
    switch (frame_->getToolbarMode()) {
        case PatcherToolbarHost::hidden:
            return false;
        case PatcherToolbarHost::alwaysShown:
            return true;
        // The pin state counts only here; the other two modes override it.
        default:
            return pinned_;
    }
}

void PatcherToolbarComponent::showDynamicToolbar(bool animate)
{
    if (shown_ || !isVisible() || !isWindowActive()) return;
    // Set before the bounds are updated, because getBoundsForDynamicLayout() reads it to choose
    // the inside or outside position.
    shown_ = true;
    updateToolbarBounds(animate ? kSlideMs : 0);
}

void PatcherToolbarComponent::hideDynamicToolbar(bool animate)
{
    if (!shown_) return;
    const int mode = frame_->getToolbarMode();
    // A toolbar that must stay visible ignores the request, so callers can ask for hiding without
    // checking mode or pin state first.
    if (mode == PatcherToolbarHost::alwaysShown || (mode == PatcherToolbarHost::pinnable && pinned_)) return;
    // A lock count other than zero keeps the toolbar out.
    if (lockCount_ != 0) return;
    shown_ = false;
    updateToolbarBounds(animate ? kSlideMs : 0);
}

void PatcherToolbarComponent::updateToolbarBounds(int ms)
{
    const juce::Rectangle<int> target = getBoundsForDynamicLayout();
    // The speeds 3.0 and 0.0 make the slide start fast and slow to a stop.
    if (ms > 0)
        juce::Desktop::getInstance().getAnimator().animateComponent(this, target, 1.0f, ms, false, 3.0, 0.0);
    else
        setBounds(target);
}

juce::Rectangle<int> PatcherToolbarComponent::getBoundsForDynamicLayout()
{
    // The result is in the coordinates of the toolbar's parent. Hidden toolbars sit just outside
    // this area: with its bottom at 700 and a height of 30, the bottom toolbar is at y 670 when
    // shown and 700 when hidden.
    const juce::Rectangle<int> l = frame_->getBoundsForPatcherAndVisibleBars();
    const int w = getWidth(), h = getHeight();
    switch (position_) {
        case bottom:
            return {l.getX(), l.getBottom() - (shown_ ? h : 0), l.getWidth(), h};
        case top: {
            int y = l.getY() - (shown_ ? 0 : h);
            // A hidden top toolbar moves further up by the height of the bars that hide with it.
            // With the area at y 40, a height of 30 and bars of 20, it goes to -10.
            if (!shown_) y -= frame_->getHeightOfTopBarsThatShouldHideWithTheTopPatcherToolbar();
            return {l.getX(), y, l.getWidth(), h};
        }
        case left:
            return {l.getX() - (shown_ ? 0 : w), l.getY(), w, l.getHeight()};
        case right:
            return {l.getRight() - (shown_ ? w : 0), l.getY(), w, l.getHeight()};
    }
    return getBounds();
}

PatcherToolbarItemComponent *PatcherToolbarComponent::getToolbarItemComponent(symbol *command)
{
    // Symbols are unique for each name, so comparing pointers compares names. Spacers fail the
    // cast and are passed over.
    for (int i = 0; i < getNumItems(); ++i)
        if (auto *item = dynamic_cast<PatcherToolbarItemComponent *>(getItemComponent(i)))
            if (item->getItem() && item->getItem()->name == command) return item;
    return nullptr;
}

void PatcherToolbarComponent::updateTimer()
{
    object *view = frame_->getActivePatcherview();
    object *patcher = patcher_of(view);
    // The controller is requested only when the object really is a patcher.
    auto *controller = patcher && jpatcher_is_patcher(patcher)
                           ? reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(patcher))
                           : nullptr;
    const bool inside = controller && jpatchercontroller_insidetransaction(controller);
    // With a view, no open transaction and a visible toolbar in an active window there is nothing
    // to do. Otherwise the toolbar is asked to hide, and buttons are refreshed only outside a
    // transaction.
    if (view && !inside && isVisible() && isWindowActive()) return;
    if (!inside) updateToolbar();
    hideDynamicToolbar(true);
}

bool PatcherToolbarComponent::isWindowActive() const
{
    return patcher_frame_window_is_active(*this);
}

bool PatcherToolbarComponent::captionWouldBeOverTabs()
{
    return position_ == top && frame_->topBarsCoverTabs();
}

bool PatcherToolbarComponent::isAnimating() const
{
    // The animator takes a non-const pointer; the query does not change the toolbar.
    return juce::Desktop::getInstance().getAnimator().isAnimating(
        const_cast<PatcherToolbarComponent *>(this));
}

void PatcherToolbarComponent::paint(juce::Graphics &g)
{
    const bool active = isWindowActive();
    if (active != lastWindowActive_) {
        // Painting is where a change of window activity is noticed. The new value is stored first,
        // so a repaint caused by the updates below does not repeat them.
        lastWindowActive_ = active;
        updateTimer();
        updateToolbar();
    }
    g.fillAll(jcolor_juce(active ? "toolbar_background_active" : "toolbar_background_inactive",
                          juce::Colours::white));
}

void PatcherToolbarComponent::resized()
{
    if (!factory_) init();
    updateToolbar();
    // The base class places the items here, and positionPin() reads their bounds, so the pin must
    // come afterwards.
    juce::Toolbar::resized();
    positionPin();
}

void PatcherToolbarComponent::moved()
{
    positionPin();
}

int PatcherToolbarComponent::findMidpointSpaceBetweenIcons()
{
    const bool v = isVertical();
    const int c = getLength() / 2;
    const juce::Point<int> centre =
        v ? juce::Point<int>(getWidth() / 2, c) : juce::Point<int>(c, getHeight() / 2);
    juce::ToolbarItemComponent *at = nullptr;
    for (int i = 0; i < getNumItems() && !at; ++i) {
        juce::ToolbarItemComponent *item = getItemComponent(i);
        if (item->isVisible() && item->getBounds().contains(centre)) at = item;
    }
    // Over empty space or a flexible spacer the exact middle serves.
    if (!at || at->getItemId() == flexibleSpacerId) return c;
    const int start = v ? at->getY() : at->getX(), end = v ? at->getBottom() : at->getRight();
    if (at->getItemId() == spacerId) return (start + end) / 2;
    // Takes the nearer edge of the item in the middle so that the pin falls between icons. With a
    // length of 400 the middle is 200; an item from 190 to 220 gives 190, and a tie gives the
    // start.
    return std::abs(start - c) <= std::abs(end - c) ? start : end;
}

void PatcherToolbarComponent::positionPin()
{
    if (!pinButton_) return;
    // The pin is 14 long, so subtracting 7 centres it on the point found: 190 gives 183 to 197. It
    // lies along the edge facing the canvas.
    const int m = findMidpointSpaceBetweenIcons() - 7;
    switch (position_) {
        case bottom:
            pinButton_->setBounds(m, 0, 14, 7);
            break;
        case top:
            pinButton_->setBounds(m, getHeight() - 7, 14, 7);
            break;
        case left:
            pinButton_->setBounds(getWidth() - 7, m, 7, 14);
            break;
        case right:
            pinButton_->setBounds(0, m, 7, 14);
            break;
    }
}

void PatcherToolbarComponent::setMouseOverToolbar(bool over)
{
    if (over == mouseOverToolbar_) return;
    mouseOverToolbar_ = over;
    // The pin button draws only while the mouse is over the toolbar, so a change must redraw it.
    repaint();
}

// ---- the edit menu --------------------------------------------------------------------

std::vector<t_jtoolbaritem *> PatcherToolbarComponent::getItemsToAdd()
{
    std::vector<t_jtoolbaritem *> out;
    object *view = frame_->getActivePatcherview();
    t_jtoolbar *definition = empty(getDefinitionId()) ? nullptr : jtoolbar_lookup(getDefinitionId());
    if (!view || !definition) return out;
    // The callback has a single argument, so the view and the output list travel together. The
    // collected pointers still belong to the definition.
    struct Walk {
        object *view;
        std::vector<t_jtoolbaritem *> *out;
    } walk{view, &out};
    jtoolbar_funall(
        definition,
        [](t_jtoolbaritem *item, void *arg) {
            auto *w = static_cast<Walk *>(arg);
            // An item is offered only when the view answers yes for flag 0 and no for flag 1.
            if (visible_in(w->view, item->name, 0) && !visible_in(w->view, item->name, 1))
                w->out->push_back(item);
        },
        &walk);
    return out;
}

std::vector<std::pair<long, juce::String>> PatcherToolbarComponent::getEditMenuEntries(
    PatcherToolbarItemComponent *item, std::vector<t_jtoolbaritem *> &toAdd)
{
    std::vector<std::pair<long, juce::String>> entries;
    // Cleared first so that each early return leaves no items from an earlier call.
    toAdd.clear();
    object *view = frame_->getActivePatcherview();
    if (!view) return entries;
    object *owner = static_cast<object *>(object_attr_getobj(view, S("owner")));
    // A view whose owner has another class gets no edit menu; a view without an owner does.
    if (owner && object_classname(owner) != S("vellowner")) return entries;
    t_jtoolbaritem *removable = item ? item->getItem() : nullptr;
    // Commands in this group cannot be removed, but the menu can still offer items to add.
    if (removable && jcommandgroup_contains(S("permanent"), removable->name)) removable = nullptr;
    toAdd = getItemsToAdd();
    if (!removable && toAdd.empty()) return entries;
    if (removable) {
        char text[512];
        snprintf(text, sizeof(text), str_tr("Remove %s from Toolbar"), label_of(removable).toRawUTF8());
        entries.emplace_back(kRemoveEntry, juce::String::fromUTF8(text));
        if (!toAdd.empty()) entries.emplace_back(0, juce::String());
    }
    for (size_t i = 0; i < toAdd.size(); ++i) {
        char text[512];
        snprintf(text, sizeof(text), str_tr("Add %s"), label_of(toAdd[i]).toRawUTF8());
        // Entry i + 1 stands for toAdd[i], and applyEditMenuChoice() undoes this by subtracting 1.
        // The list must reach it unchanged.
        entries.emplace_back(static_cast<long>(i) + 1, juce::String::fromUTF8(text));
    }
    return entries;
}

bool PatcherToolbarComponent::applyEditMenuChoice(long result, PatcherToolbarItemComponent *item,
                                                  const std::vector<t_jtoolbaritem *> &toAdd)
{
    object *patcher = patcher_of(frame_->getActivePatcherview());
    symbol *message = nullptr, *name = nullptr;
    if (result == kRemoveEntry && item && item->getItem()) {
        message = S("excludetoolbaritem");
        name = item->getItem()->name;
    } else if (result >= 1 && result <= static_cast<long>(toAdd.size())) {
        message = S("includetoolbaritem");
        name = toAdd[static_cast<size_t>(result) - 1]->name;
    }
    // A cancelled menu, an unknown id or a clicked item that is gone ends here, and the patcher is
    // not changed.
    if (!patcher || !message || !name) return false;
    atom a;
    atom_setsym(&a, name);
    object_method_typed(patcher, message, 1, &a, nullptr);
    // Rebuilding deletes the item components, so item must not be used after this call.
    toolbarChanged();
    return true;
}

void PatcherToolbarComponent::showEditMenu(juce::Point<int> screenPoint, PatcherToolbarItemComponent *item)
{
    std::vector<t_jtoolbaritem *> toAdd;
    const std::vector<std::pair<long, juce::String>> entries = getEditMenuEntries(item, toAdd);
    if (entries.empty()) return;
    t_jpopupmenu *menu = jpopupmenu_create();
    if (!menu) return;
    jpopupmenu_setstandardstyle(menu, 1, 0, 0);
    for (const auto &[id, text] : entries)
        if (id == 0)
            jpopupmenu_addseparator(menu);
        else
            jpopupmenu_additem(menu, id, text.toRawUTF8(), nullptr, 0, 0, nullptr);
    const juce::Rectangle<int> bar = getScreenBounds();
    // The toolbar may be rebuilt while the menu is open. The pointer then turns null and a remove
    // choice has no effect.
    juce::Component::SafePointer<PatcherToolbarItemComponent> clicked(item);
    long result = 0;
    switch (position_) {
        case bottom: {
            // The rectangle is one pixel wide at the mouse and as high as the toolbar, so the menu
            // opens clear of the bar instead of over it.
            rect r{static_cast<double>(screenPoint.x), static_cast<double>(bar.getY()), 1.0,
                   static_cast<double>(bar.getHeight())};
            result = jpopupmenu_popup_aboverect(menu, 0, &r);
            break;
        }
        case top: {
            rect r{static_cast<double>(screenPoint.x), static_cast<double>(bar.getY()), 1.0,
                   static_cast<double>(bar.getHeight())};
            result = jpopupmenu_popup_belowrect(menu, 0, &r);
            break;
        }
        case left:
            result = jpopupmenu_popup(menu, 0, bar.getRight(), screenPoint.y);
            break;
        case right:
            result = jpopupmenu_popup_leftofpt(menu, 0, 0, bar.getX(), screenPoint.y);
            break;
    }
    jpopupmenu_destroy(menu);
    if (result > 0) applyEditMenuChoice(result, clicked.getComponent(), toAdd);
}

void PatcherToolbarComponent::EditorListener::mouseDown(const juce::MouseEvent &e)
{
    if (!e.mods.isPopupMenu()) return;
    PatcherToolbarItemComponent *item = nullptr;
    // Climbs from the clicked component towards the toolbar, since the click may land on a child
    // of a button. On blank space item stays null and the menu offers only additions.
    for (juce::Component *c = e.eventComponent; c && c != toolbar_ && !item; c = c->getParentComponent())
        item = dynamic_cast<PatcherToolbarItemComponent *>(c);
    toolbar_->showEditMenu(e.getScreenPosition(), item);
}

// ---- the pin button -----------------------------------------------------------------

PatcherToolbarComponent::PinComponent::PinComponent(PatcherToolbarComponent *t) : toolbar_(t)
{
    setWantsKeyboardFocus(false);
}

void PatcherToolbarComponent::PinComponent::paint(juce::Graphics &g)
{
    if (toolbar_->getFrame()->getToolbarMode() != PatcherToolbarHost::pinnable ||
        !toolbar_->isMouseOverToolbar())
        return;
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    juce::Path triangle;
    // The triangle points to the outer edge of the frame on each side: down for the bottom
    // toolbar, up for the top one.
    switch (toolbar_->getPosition()) {
        case bottom:
            triangle.addTriangle(0, 0, w, 0, w / 2, h);
            break;
        case top:
            triangle.addTriangle(0, h, w, h, w / 2, 0);
            break;
        case left:
            triangle.addTriangle(w, 0, w, h, 0, h / 2);
            break;
        case right:
            triangle.addTriangle(0, 0, 0, h, w, h / 2);
            break;
    }
    g.setColour(isMouseOver()
                    ? jcolor_juce("yellowpin", juce::Colours::yellow)
                    : jcolor_juce("toolbar_background_active", juce::Colours::white).brighter(0.25f));
    g.fillPath(triangle);
}

void PatcherToolbarComponent::PinComponent::mouseDown(const juce::MouseEvent &e)
{
    if (toolbar_->getFrame()->getToolbarMode() != PatcherToolbarHost::pinnable) return;
    if (e.mods.isAltDown())
        toolbar_->setAllToolbarsPinned(!toolbar_->isPinned());
    else
        toolbar_->setToolbarPinned(!toolbar_->isPinned(), true);
    repaint();
}

void PatcherToolbarComponent::PinComponent::mouseEnter(const juce::MouseEvent &)
{
    if (toolbar_->getFrame()->getToolbarMode() != PatcherToolbarHost::pinnable) return;
    repaint();
    hideCaption();
    // The caption names what a click would do, not the current state.
    const char *text = str_tr(toolbar_->isPinned() ? "Unpin toolbar" : "Pin toolbar");
    caption = new ToolbarCaptionComponent(
        this, juce::String::fromUTF8(text), getScreenBounds(), toolbar_->getPosition(),
        toolbar_->getFrame()->getToolbarHostComponent().getScreenBounds(),
        jcolor_juce("yellowpin", juce::Colours::yellow),
        jcolor_juce("toolbar_background_active", juce::Colours::white), false);
    caption->show(false);
}

void PatcherToolbarComponent::PinComponent::mouseExit(const juce::MouseEvent &)
{
    repaint();
    hideCaption();
}

// ---- sliding in and out -------------------------------------------------------------

PatcherToolbarComponent::PatcherListener::PatcherListener(PatcherToolbarComponent *t) : toolbar_(t)
{
    juce::Component &frame = toolbar_->getFrame()->getToolbarHostComponent();
    // Listening to nested children as well lets mouse moves over the canvas reveal a hidden
    // toolbar.
    frame.addMouseListener(this, true);
    frame.addComponentListener(this);
}

PatcherToolbarComponent::PatcherListener::~PatcherListener()
{
    stopTimer();
    juce::Component &frame = toolbar_->getFrame()->getToolbarHostComponent();
    frame.removeMouseListener(this);
    frame.removeComponentListener(this);
}

bool PatcherToolbarComponent::PatcherListener::isScreenPositionInActivationArea(juce::Point<int> screenPoint)
{
    PatcherToolbarHost *frame = toolbar_->getFrame();
    if (frame->getToolbarMode() != PatcherToolbarHost::pinnable || toolbar_->isPinned()) return false;
    const int margin = toolbar_->activationMargin_;
    // A hidden toolbar's bounds touch the visible area only along one edge, so expanding both by
    // the margin leaves a strip there. With an area 600 high and a margin of 10, a hidden bottom
    // toolbar reacts from y 590 to 610; shown with a height of 30, from 560.
    juce::Rectangle<int> a = toolbar_->getBoundsForDynamicLayout().expanded(margin);
    if (toolbar_->getPosition() == top)
        a.setHeight(a.getHeight() +
                    (toolbar_->isShown()
                         ? frame->getHeightOfAllTopBars()
                         : frame->getHeightOfTopBarsThatShouldHideWithTheTopPatcherToolbar()));
    const juce::Rectangle<int> b = frame->getBoundsForPatcherAndVisibleBars().expanded(margin);
    juce::Component *parent = toolbar_->getParentComponent();
    // The dynamic bounds are relative to the parent, so the screen point is converted to match.
    const juce::Point<int> p = parent ? parent->getLocalPoint(nullptr, screenPoint) : screenPoint;
    return a.getIntersection(b).contains(p);
}

void PatcherToolbarComponent::PatcherListener::activateIfInRange(juce::Point<int> screenPoint,
                                                                 bool leftButtonDown)
{
    if (toolbar_->isPinned() || toolbar_->getFrame()->isWindowAnimating() || toolbar_->isAnimating()) return;
    if (isScreenPositionInActivationArea(screenPoint)) {
        if (toolbar_->isShown()) {
            // Coming back to a shown toolbar cancels the pending hide.
            stopTimer();
        } else if (!leftButtonDown && !isTimerRunning()) {
            pendingShow_ = true;
            startTimer(kShowDelayMs);
        }
        return;
    }
    // Keyboard focus in the toolbar or in a top bar keeps it out even after the mouse has left.
    if (toolbar_->isShown() && !isTimerRunning() && !toolbar_->hasKeyboardFocus(true) &&
        !toolbar_->getFrame()->anyTopBarsHaveFocus()) {
        pendingShow_ = false;
        startTimer(kHideDelayMs);
    }
}

void PatcherToolbarComponent::PatcherListener::timerCallback()
{
    // JUCE timers repeat, so stopping here makes this a single delay.
    stopTimer();
    if (pendingShow_) {
        // Leaving the strip does not stop a pending show, so the mouse position is checked again
        // when the time is up.
        if (isScreenPositionInActivationArea(juce::Desktop::getMousePosition()))
            toolbar_->showDynamicToolbar(true);
        pendingShow_ = false;
    } else {
        toolbar_->hideDynamicToolbar(true);
    }
}

void PatcherToolbarComponent::PatcherListener::noteMouse(const juce::MouseEvent &e)
{
    // Events come from the whole frame, so the toolbar's screen bounds decide, not the component
    // that sent the event.
    toolbar_->setMouseOverToolbar(toolbar_->getScreenBounds().contains(e.getScreenPosition()));
}

void PatcherToolbarComponent::PatcherListener::mouseMove(const juce::MouseEvent &e)
{
    activateIfInRange(e.getScreenPosition(), e.mods.isLeftButtonDown());
}

void PatcherToolbarComponent::PatcherListener::mouseEnter(const juce::MouseEvent &e)
{
    noteMouse(e);
    activateIfInRange(e.getScreenPosition(), e.mods.isLeftButtonDown());
}

void PatcherToolbarComponent::PatcherListener::mouseExit(const juce::MouseEvent &e)
{
    noteMouse(e);
}

void PatcherToolbarComponent::PatcherListener::componentMovedOrResized(juce::Component &, bool, bool resized)
{
    PatcherToolbarHost *frame = toolbar_->getFrame();
    // Resizes made by the frame's own window animation are ignored, and so are plain moves. For
    // other resizes an unpinned toolbar slides away; a pinned one ignores the call.
    if (resized && frame->getToolbarMode() == PatcherToolbarHost::pinnable && !frame->isWindowAnimating())
        toolbar_->hideDynamicToolbar(true);
}
