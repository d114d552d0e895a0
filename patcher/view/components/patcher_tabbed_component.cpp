// The tabs of a patcher window: building them from the patcher's tab list, the
// views they show, activating the current tab's view and returning the keyboard
// focus to where it was in that tab, the tab buttons with the "?" menu, the menu of
// the tabs that do not fit, the tab bar's context menu, and its background.
#include "patcher/view/components/patcher_tabbed_component.h"

#include <algorithm>

#include "graphics/jgraphics/lookandfeel.h"
#include "patcher/document/jpatcher_internal.h"
#include "patcher/view/patcher_component.h"
#include "patcher/view/patcher_frame_parts.h"
#include "patcher/view/patcherview_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/jgraphics_types.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller_edits.h"
#include "ruv/jpopupmenu.h"
#include "ruv/object.h"
#include "ruv/patchertabs.h"
#include "ruv/symbol.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

namespace {

// Shows each entry of the patcher's tab list as a tab holding a patcher view's canvas. tabData_
// owns one record per entry and outlives a rebuild, while order_ holds plain pointers to the same
// records by tab index, and the lookups by index or view go through it. Choosing a tab leads
// through currentTabChanged to activateCurrentTabPatcherview, except while rebuilding_ is set. The
// menus run their own loop and the owner view fills the "?" ones, so objects are tested again once
// a menu returns.
symbol *S(const char *text)
{
    return gensym(text);
}

// Null counts as not alive, so callers need no test of their own.
bool alive(object *o)
{
    return o && !object_isnogood(o);
}

// Null both for an object that is no patcher view and for a view whose patcher is no longer valid,
// so callers have one pointer to test.
jpatcher *patcher_of(object *view)
{
    patcherview *v = patcherview_cast(view);
    return v && jpatcher_valid(v->patcher) ? reinterpret_cast<jpatcher *>(v->patcher) : nullptr;
}

// The view answers by writing through the pointer passed to it. The pointer starts as null, so a
// dead view, or one that writes nothing, gives null.
juce::Component *canvas_of(object *view)
{
    PatcherComponent *c = nullptr;
    if (alive(view)) object_method(view, S("patchercomponent"), &c);
    return c;
}

rect screen_rect(const juce::Component &c)
{
    const juce::Rectangle<int> r = c.getScreenBounds();
    return {static_cast<double>(r.getX()), static_cast<double>(r.getY()), static_cast<double>(r.getWidth()),
            static_cast<double>(r.getHeight())};
}

}  // namespace

// What is kept for one entry of the tab list, found again by the entry's pointer at each rebuild.
struct PatcherTabbedComponent::TabData {
    object *ownerView = nullptr;
    object *entry = nullptr;
    object *view = nullptr;
    // True for a view made by makeTabData. The owner view, shown on the root patcher's tab, is not
    // this record's to free.
    bool ownsView = false;
    // Reads as null once the canvas is deleted, so a rebuild never hands a dangling component to a
    // tab.
    juce::Component::SafePointer<juce::Component> content;
    // Weak, since the component may be deleted while another tab is in front.
    juce::WeakReference<juce::Component> lastFocused;
    // Set on every record when a rebuild starts and cleared for those still in the list. What is
    // still marked at the end is erased.
    bool pendingFree = false;

    ~TabData()
    {
        // A view whose patcher went first has gone with it.
        if (ownsView && alive(view)) object_free(view);
    }
};

// A tab button; the one named "?" opens its menu on the mouse press instead of
// selecting its tab.
class PatcherTabBarButton : public juce::TabBarButton {
public:
    PatcherTabBarButton(PatcherTabbedComponent &owner, const juce::String &name, juce::TabbedButtonBar &bar)
        : juce::TabBarButton(name, bar), owner_(owner), seeAlso_(name == "?")
    {
        if (seeAlso_) setTriggeredOnMouseDown(true);
    }
    // A popup-menu click on the "?" tab goes the ordinary way, so the press opens the bar's
    // context menu through BarMouseListener and not the "?" menu.
    void clicked(const juce::ModifierKeys &mods) override
    {
        if (seeAlso_ && !mods.isPopupMenu()) {
            owner_.showSeeAlsoMenu(*this, getButtonText());
            return;
        }
        juce::TabBarButton::clicked(mods);
    }

private:
    PatcherTabbedComponent &owner_;
    bool seeAlso_;
};

// A popup-menu click on a tab opens the tab bar's context menu. The bar itself takes
// no clicks: those on its empty part reach the tabbed component (mouseDown).
class PatcherTabbedComponent::BarMouseListener : public juce::MouseListener {
public:
    explicit BarMouseListener(PatcherTabbedComponent &owner) : owner_(owner) {}
    void mouseDown(const juce::MouseEvent &e) override
    {
        if (e.mods.isPopupMenu()) owner_.showTabBarMenu();
    }

private:
    PatcherTabbedComponent &owner_;
};

PatcherTabbedComponent::PatcherTabbedComponent(object *ownerView)
    : juce::TabbedComponent(juce::TabbedButtonBar::TabsAtTop), holder_(nullptr), ownerView_(ownerView)
{
    // holder_ is null beforehand and the view writes its holder into it. It may stay null, which
    // activateCurrentTabPatcherview tests for.
    object_method(ownerView_, S("getholder"), &holder_);
    setOutline(0);
    setTabBarDepth(kTabBarDepth);
    barListener_ = std::make_unique<BarMouseListener>(*this);
    // True asks for the events of the bar's children too: the clicks wanted here land on the tab
    // buttons.
    getTabbedButtonBar().addMouseListener(barListener_.get(), true);
    getTabbedButtonBar().addComponentListener(this);
    juce::Desktop::getInstance().addFocusChangeListener(this);
}

PatcherTabbedComponent::~PatcherTabbedComponent()
{
    // The listeners come off first, so that taking the tabs down calls nothing here. barListener_
    // must leave the bar in any case: as a member it is destroyed before the base class and its
    // bar.
    juce::Desktop::getInstance().removeFocusChangeListener(this);
    getTabbedButtonBar().removeComponentListener(this);
    getTabbedButtonBar().removeMouseListener(barListener_.get());
    {
        // Clearing the tabs changes the current tab. The flag keeps that from activating a view
        // during destruction.
        const juce::ScopedValueSetter<bool> quiet(rebuilding_, true);
        clearTabs();
    }
    // The tabs have let go of the canvases by now, so the views can be freed. order_ points into
    // tabData_ and is emptied before it.
    order_.clear();
    tabData_.clear();
}

PatcherTabbedComponent::TabData *PatcherTabbedComponent::makeTabData(object *entry)
{
    auto d = std::make_unique<TabData>();
    d->ownerView = ownerView_;
    d->entry = entry;
    auto *tabpatcher = static_cast<object *>(object_attr_getobj(entry, S("tabpatcher")));
    // The owner view already shows this patcher, so the root tab borrows it. An entry whose
    // patcher is invalid matches neither branch: its view stays null and its tab has no content.
    if (tabpatcher == reinterpret_cast<object *>(patcher_of(ownerView_))) {
        d->view = ownerView_;
    } else if (jpatcher_valid(tabpatcher)) {
        atom av[3];
        atom_setobj(av, tabpatcher);
        atom_setsym(av + 1, S("jwind"));
        atom_setobj(av + 2, holder_);
        d->view = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 3, av));
        d->ownsView = d->view != nullptr;
        if (d->view) object_method(d->view, S("vis"));
    }
    d->content = canvas_of(d->view);
    tabData_.push_back(std::move(d));
    // The pointer stays good when the vector grows, because each record has its own heap block and
    // just the unique_ptr moves.
    return tabData_.back().get();
}

void PatcherTabbedComponent::updateTabs()
{
    jpatcher *p = patcher_of(ownerView_);
    if (!p) return;
    // Read before the tabs are cleared, as it depends on the current index and order_.
    object *remembered = getCurrentTabPatcherview();
    {
        const juce::ScopedValueSetter<bool> quiet(rebuilding_, true);
        // Entries A, B, C becoming C, A: all three are marked, C and A are found and unmarked with
        // their views kept, and B is erased. order_ ends as C, A, and a current tab C moves from
        // index 2 to 0.
        for (auto &d : tabData_) d->pendingFree = true;
        clearTabs();
        order_.clear();
        for (long i = 0; i < jpatcher_gettabcount(p); ++i) {
            auto *entry = reinterpret_cast<object *>(jpatcher_gettab(p, i));
            auto found =
                std::find_if(tabData_.begin(), tabData_.end(),
                             [entry](const std::unique_ptr<TabData> &d) { return d->entry == entry; });
            TabData *d = found != tabData_.end() ? found->get() : makeTabData(entry);
            d->pendingFree = false;
            symbol *name = object_attr_getsym(entry, S("tabname"));
            // The last argument leaves the canvas undeleted when its tab goes, so that a kept view
            // can be put into a new tab.
            addTab(juce::String::fromUTF8(name ? name->name : ""), juce::Colours::white,
                   d->content.getComponent(), false);
            // One record for each addTab, in the same order, or tab indexes would lead to the
            // wrong views.
            order_.push_back(d);
        }
        // The entries that left the list take their views with them.
        tabData_.erase(std::remove_if(tabData_.begin(), tabData_.end(),
                                      [](const std::unique_ptr<TabData> &d) { return d->pendingFree; }),
                       tabData_.end());
    }
    // A tab that has left the list gives -1, which becomes 0, the first tab. rebuilding_ is back
    // to false here, so a change of tab made now does activate the view.
    const int index = std::max(0, getIndexForPatcherview(remembered));
    if (getNumTabs() > 0) setCurrentTabIndex(index, true);
    resized();
}

// Null for an index out of range: the current index is -1 without tabs, and order_ is shorter than
// the bar in the middle of a rebuild.
PatcherTabbedComponent::TabData *PatcherTabbedComponent::dataAt(int index) const
{
    return index >= 0 && index < static_cast<int>(order_.size()) ? order_[static_cast<size_t>(index)]
                                                                 : nullptr;
}

// Null also when the tab's canvas is missing or its view has died, so a view returned here was
// alive at the call.
object *PatcherTabbedComponent::getPatcherviewForTab(int index) const
{
    TabData *d = dataAt(index);
    if (!d || !getTabContentComponent(index)) return nullptr;
    return alive(d->view) ? d->view : nullptr;
}

object *PatcherTabbedComponent::getCurrentTabPatcherview() const
{
    return getPatcherviewForTab(getCurrentTabIndex());
}

// Compares pointers without following the one passed in. updateTabs relies on this, since the view
// it remembered may just have been freed.
int PatcherTabbedComponent::getIndexForPatcherview(object *view) const
{
    if (!view) return -1;
    for (int i = 0; i < static_cast<int>(order_.size()); ++i)
        if (order_[static_cast<size_t>(i)]->view == view) return i;
    return -1;
}

void PatcherTabbedComponent::currentTabChanged(int, const juce::String &)
{
    if (!rebuilding_) activateCurrentTabPatcherview();
}

void PatcherTabbedComponent::activateCurrentTabPatcherview()
{
    object *view = getCurrentTabPatcherview();
    // Without a usable current view the owner view is activated in its place.
    if (!view) view = ownerView_;
    object_method(view, S("activate"), 1L);
    // The active window is the holder, the same one whichever tab is in front.
    if (object *app = static_cast<object *>(S("ruv")->thing); alive(app) && holder_)
        object_attr_setobj(app, S("activewindow"), holder_);
    object_notify(ownerView_, S("activeviewchanged"), view);
    if (TabData *d = dataAt(getCurrentTabIndex())) {
        // Done after the activation, so the remembered component has the last word on the focus.
        // One deleted since reads as null, and one that is not showing cannot take the focus.
        juce::Component *focused = d->lastFocused.get();
        if (focused && focused->isShowing()) focused->grabKeyboardFocus();
    }
}

// Called for focus changes anywhere in the program. Focus that goes nowhere, or outside the
// current tab's canvas, leaves the last record as it was.
void PatcherTabbedComponent::globalFocusChanged(juce::Component *focused)
{
    TabData *d = dataAt(getCurrentTabIndex());
    juce::Component *content = d ? d->content.getComponent() : nullptr;
    if (focused && content && (focused == content || content->isParentOf(focused))) d->lastFocused = focused;
}

juce::TabBarButton *PatcherTabbedComponent::createTabButton(const juce::String &name, int)
{
    return new PatcherTabBarButton(*this, name, getTabbedButtonBar());
}

void PatcherTabbedComponent::showSeeAlsoMenu(juce::Component &button, const juce::String &name)
{
    // seeAlsoOpen_ keeps a second menu from opening while the first one runs its loop. An owner
    // view without a "tabmenu" method gets no menu.
    if (seeAlsoOpen_ || !alive(ownerView_) || !zgetfn(ownerView_, S("tabmenu"))) return;
    const juce::ScopedValueSetter<bool> open(seeAlsoOpen_, true);
    t_jpopupmenu *menu = jpopupmenu_create();
    if (!menu) return;
    jpopupmenu_setstandardstyle(menu, 1, 0, 24);
    symbol *tabname = S(name.toRawUTF8());
    object_method(ownerView_, S("tabmenu"), tabname, menu);
    const rect r = screen_rect(button);
    const long chosen = jpopupmenu_popup_belowrect(menu, 0, &r);
    // The owner view may have died while the menu was open. It is given the menu it filled along
    // with the chosen id, so the menu is destroyed after this call.
    if (chosen > 0 && alive(ownerView_))
        object_method(ownerView_, S("tabmenu_result"), tabname, menu, reinterpret_cast<void *>(chosen));
    jpopupmenu_destroy(menu);
}

void PatcherTabbedComponent::componentChildrenChanged(juce::Component &)
{
    // The bar gives a new overflow button its click after adding it: the button is
    // taken over once the bar is done.
    juce::Component::SafePointer<PatcherTabbedComponent> self(this);
    // self is null if the component is deleted before the message runs. Several child changes may
    // queue several calls; each sets the same handler again.
    juce::MessageManager::callAsync([self] {
        if (self) self->takeOverExtrasButton();
    });
}

void PatcherTabbedComponent::takeOverExtrasButton()
{
    // The toolkit's own menu would offer the "?" tab as a tab to select.
    for (juce::Component *child : getTabbedButtonBar().getChildren())
        if (auto *button = dynamic_cast<juce::Button *>(child);
            button && !dynamic_cast<juce::TabBarButton *>(button)) {
            // The overflow button is told apart as a button of the bar that is not a tab button.
            // The handler holds it weakly.
            juce::Component::SafePointer<juce::Button> safe(button);
            button->onClick = [this, safe] {
                if (safe) showExtraItemsMenu(*safe);
            };
        }
}

void PatcherTabbedComponent::fillExtraItemsMenu(t_jpopupmenu *menu, t_jpopupmenu *documentation)
{
    const juce::TabbedButtonBar &bar = getTabbedButtonBar();
    for (int i = 0; i < bar.getNumTabs(); ++i) {
        const juce::TabBarButton *button = bar.getTabButton(i);
        // A tab that fits has a visible button and needs no item here.
        if (!button || button->isVisible()) continue;
        const juce::String name = bar.getTabNames()[i];
        if (name == "?") {
            jpopupmenu_addseparator(menu);
            if (documentation && alive(ownerView_) && zgetfn(ownerView_, S("tabmenu")))
                object_method(ownerView_, S("tabmenu"), S("?"), documentation);
            if (documentation) jpopupmenu_addsubmenu(menu, str_tr("Documentation"), documentation, 0);
            continue;
        }
        // The id carries the tab index, not the place in the menu: hidden tabs 3 and 5 get 1003
        // and 1005, which chooseExtraItem turns back into 3 and 5.
        jpopupmenu_additem(menu, kFirstExtraItemId + i, name.toRawUTF8(), nullptr,
                           i == getCurrentTabIndex() ? 1 : 0, 0, nullptr);
    }
}

void PatcherTabbedComponent::chooseExtraItem(long id, t_jpopupmenu *documentation)
{
    if (id >= kFirstExtraItemId) {
        const long index = id - kFirstExtraItemId;
        // The list may have become shorter while the menu was open.
        if (index < getNumTabs()) setCurrentTabIndex(static_cast<int>(index));
        return;
    }
    // An id of 0 or less chooses nothing. The others go to the owner view with the submenu it
    // filled.
    if (id > 0 && alive(ownerView_) && zgetfn(ownerView_, S("tabmenu_result")))
        object_method(ownerView_, S("tabmenu_result"), S("?"), documentation, reinterpret_cast<void *>(id));
}

void PatcherTabbedComponent::showExtraItemsMenu(juce::Component &button)
{
    t_jpopupmenu *menu = jpopupmenu_create();
    t_jpopupmenu *documentation = jpopupmenu_create();
    if (menu && documentation) {
        jpopupmenu_setstandardstyle(menu, 1, 0, 0);
        jpopupmenu_setstandardstyle(documentation, 1, 0, 0);
        fillExtraItemsMenu(menu, documentation);
        const rect r = screen_rect(button);
        // The menu runs a loop of its own: the tabs may be gone when it returns.
        juce::Component::SafePointer<PatcherTabbedComponent> self(this);
        const long chosen = jpopupmenu_popup_belowrect(menu, 0, &r);
        if (self) chooseExtraItem(chosen, documentation);
    }
    // Both menus are destroyed here whether or not the component survived, and when just one could
    // be created. chooseExtraItem still needed the submenu above.
    if (documentation) jpopupmenu_destroy(documentation);
    if (menu) jpopupmenu_destroy(menu);
}

void PatcherTabbedComponent::showTabBarMenu()
{
    jpatcher *p = patcher_of(ownerView_);
    if (!p) return;
    t_jpopupmenu *menu = jpopupmenu_create();
    if (!menu) return;
    jpopupmenu_setstandardstyle(menu, 1, 0, 0);
    const bool on = p->showrootpatcherontab != 0;
    jpopupmenu_additem(menu, 1, str_tr("Show Root Patcher on Tab"), nullptr, on ? 1 : 0, 0, nullptr);
    const juce::Point<int> at = juce::Desktop::getMousePosition();
    const long chosen = jpopupmenu_popup(menu, 0, at.x, at.y);
    jpopupmenu_destroy(menu);
    // From the popup on, this method uses its locals and no members. The patcher is tested again
    // because it may have closed meanwhile.
    if (chosen != 1 || !jpatcher_valid(p)) return;
    // An undoable change of the patcher's attribute.
    auto *controller =
        reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(reinterpret_cast<object *>(p)));
    atom value;
    // The opposite of what the menu showed: a checked item sends 0, an unchecked one 1.
    atom_setlong(&value, on ? 0 : 1);
    if (controller)
        jpatchercontroller_setpatcherattr(controller, S("showrootpatcherontab"), 1, &value);
    else
        object_attr_setvalueof(p, S("showrootpatcherontab"), 1, &value);
}

void PatcherTabbedComponent::mouseDown(const juce::MouseEvent &e)
{
    // The event's position and the bar's bounds are both relative to this component.
    if (e.mods.isPopupMenu() && getTabbedButtonBar().getBounds().contains(e.getPosition())) showTabBarMenu();
}

void PatcherTabbedComponent::paint(juce::Graphics &g)
{
    auto *laf = dynamic_cast<RuvLookAndFeel *>(&getLookAndFeel());
    if (!laf) return;
    const juce::TabbedButtonBar &bar = getTabbedButtonBar();
    juce::Graphics::ScopedSaveState state(g);
    // The clip is set first, while coordinates are still this component's. After setOrigin the
    // bar's top left corner is 0, 0.
    g.reduceClipRegion(bar.getBounds());
    g.setOrigin(bar.getPosition());
    laf->paintBarBackground(g, bar.getWidth(), bar.getHeight());
}
