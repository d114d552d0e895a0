// The drop-down menu model, the toolbar menu component and the zoom menu control.
#include "editor/components/basicmenu.h"

#include <cstdio>

#include "patcher/view/patcher_toolbar_item.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpopupmenu.h"
#include "ruv/object.h"
#include "ruv/patcherview.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

using namespace toolbarcontrol;

namespace {

juce::Font menuFont()
{
    return systemFont("Regular", 13.0f, juce::Font::bold);
}

}  // namespace

// ---- items and the menu model ------------------------------------------------------------

MenuItem::MenuItem(const char *t, double v) : text(t ? t : ""), value(v) {}

void MenuItem::setItemStringFromCString(const char *t)
{
    text = t ? t : "";
}

BasicMenu::BasicMenu(juce::Component *ownerComponent, object *ownerObject, object *view)
    : ownerComponent_(ownerComponent), ownerObject_(ownerObject), view_(view)
{
}

BasicMenu::~BasicMenu() = default;

void BasicMenu::addMenuItem(const char *text, double value)
{
    items_.emplace_back(text, value);
}

// The comparison is exact, so a factor reached by other arithmetic misses an item it only nearly
// equals: 0.75 finds the item made from 75 / 100.0, 0.7501 does not. With duplicate values the
// earliest item wins.
bool BasicMenu::setSelectedItemByValue(double v)
{
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].value != v) continue;
        selected_ = static_cast<int64_t>(i);
        if (ownerComponent_) ownerComponent_->repaint();
        return true;
    }
    return false;
}

void BasicMenu::setSelectedItemByValueWithText(double v, const juce::String &text)
{
    if (setSelectedItemByValue(v)) return;
    // An index of -1 makes getShownText fall back to customText_. The custom text is left in place
    // by later matches, where the valid index hides it.
    selected_ = -1;
    customText_ = text;
    if (ownerComponent_) ownerComponent_->repaint();
}

double BasicMenu::getSelectedValue() const
{
    // Without a selection the result is 0.0, which a caller cannot tell from an item whose value
    // is 0; getSelectedIndex makes the difference clear.
    return selected_ >= 0 && selected_ < static_cast<int64_t>(items_.size()) ? items_[selected_].value : 0.0;
}

void BasicMenu::clearMenu()
{
    items_.clear();
    // Without this reset the old index would pick out whichever item is next added at that
    // position. The custom text survives, so it shows until something is selected.
    selected_ = -1;
}

juce::String BasicMenu::getShownText() const
{
    if (selected_ >= 0 && selected_ < static_cast<int64_t>(items_.size()))
        return juce::String::fromUTF8(items_[selected_].text.c_str());
    return customText_;
}

void BasicMenu::paintMenu(juce::Graphics &g, juce::Colour colour)
{
    if (!ownerComponent_) return;
    const juce::Font font = menuFont();
    const juce::String text = getShownText();
    const int w = ownerComponent_->getWidth(), h = ownerComponent_->getHeight();
    g.setColour(colour);
    g.setFont(font);
    g.drawText(text, static_cast<int>(textX_), 0, w - 12, h, juce::Justification::centredLeft, ellipsis_);
    // Kept for getPopupArea, which has no font of its own to measure; until the first paint it
    // works with the field's initial 13.
    textHeight_ = font.getHeight();
    // x is the arrow's tip, with 3 pixels on either side. At the right end of a component 100 wide
    // the tip is at 92; after a text 40 wide starting at 8 it is at 56, leaving 5 pixels between
    // text and arrow.
    const float x = arrowMode_ == arrowAtRightEnd
                        ? static_cast<float>(w) - 8.0f
                        : static_cast<float>(textX_) + font.getStringWidthFloat(text) + 8.0f;
    // The tip points down, a little above the bottom of the centred text line: with a height of 20
    // and a text height of 13, y is 9.1 + 3.5 = 12.6 and the flat top is at 7.6.
    const float y = textHeight_ * 0.7f + (static_cast<float>(h) * 0.5f - textHeight_ * 0.5f);
    juce::Path arrow;
    arrow.addTriangle(x, y, x - 3.0f, y - 5.0f, x + 3.0f, y - 5.0f);
    g.fillPath(arrow);
}

// The area covers the text line rather than the whole component, so the menu opens close under the
// text. For a height of 24 and a text height of 13 it starts 12 - 6 = 6 pixels down and is 13
// high.
juce::Rectangle<int> BasicMenu::getPopupArea() const
{
    if (!ownerComponent_) return {};
    const juce::Point<int> at = ownerComponent_->getScreenPosition();
    const int h = ownerComponent_->getHeight();
    return {at.x + 10, at.y + h / 2 - static_cast<int>(textHeight_ * 0.5f), ownerComponent_->getWidth() - 10,
            static_cast<int>(textHeight_)};
}

// Builds a popup from the items, waits for the choice, stores it and calls itemSelected. Item ids
// are index + 1, because a result below 1 means that nothing was chosen; id 3 therefore becomes
// index 2.
void BasicMenu::mouseDownMenu(const juce::MouseEvent &e)
{
    if (ToolbarControlComponent::checkEditClick(e)) return;
    object *assoc = windowAssoc(viewWindow(view_));
    t_jpopupmenu *menu = jpopupmenu_create();
    if (!menu) return;
    jpopupmenu_setstandardstyle(menu, 1, 0, 0);
    for (size_t i = 0; i < items_.size(); ++i)
        jpopupmenu_additem(menu, static_cast<long>(i) + 1, items_[i].text.c_str(), nullptr,
                           static_cast<int64_t>(i) == selected_ ? 1 : 0, 0, nullptr);
    const juce::Rectangle<int> area = getPopupArea();
    const rect r{static_cast<double>(area.getX()), static_cast<double>(area.getY()),
                 static_cast<double>(area.getWidth()), static_cast<double>(area.getHeight())};
    // In the menu classes built on this one the component and the BasicMenu are the same object,
    // so a null owner means that this is gone too. The test after the menu has to look at owner
    // before it reads items_.
    juce::Component::SafePointer<juce::Component> owner(ownerComponent_);
    const long result = jpopupmenu_popup_belowrect(menu, 0, &r);
    jpopupmenu_destroy(menu);
    // The menu's loop may have taken the component away.
    if (!owner || result < 1 || result > static_cast<long>(items_.size())) return;
    // assoc was fetched before the menu ran and may have been freed meanwhile, hence the live
    // test. The attachment comes before itemSelected, so the owner is already listening when the
    // choice changes something.
    if (ownerObject_ && live(assoc)) object_attach_byptr_register(ownerObject_, assoc, S("nobox"));
    selected_ = result - 1;
    // Comes after selected_ is set, since an override reads the choice through getSelectedValue.
    itemSelected();
}

// ---- the toolbar menu ---------------------------------------------------------------------

ToolbarMenuComponent::ToolbarMenuComponent(PatcherToolbarItemComponent *item, object *owner,
                                           t_jcontrol *definition)
    : ToolbarControlComponent(item, owner, definition),
      BasicMenu(this, owner, item ? item->getActivePatcherview() : nullptr)
{
}

void ToolbarMenuComponent::mouseDown(const juce::MouseEvent &e)
{
    mouseExit(e);
    // Stays last: the component may be gone when the menu returns, so no member may be used after
    // it.
    mouseDownMenu(e);
}

void ToolbarMenuComponent::paint(juce::Graphics &g)
{
    juce::Colour on = juce::Colours::black, off = juce::Colours::black;
    getEnabledColors(on, off);
    paintMenu(g, off);
}

// ---- the zoom menu --------------------------------------------------------------------------

namespace {

ruvclass *g_zoommenu = nullptr;

// The control header has to be the first field, because the object system and the shared control
// code address the object through it.
struct t_viewzoommenu {
    t_toolbarcontrol c;
    object *view;  // attached
    double zoomfactor;
};

// Rounds to the nearest whole percent for positive factors: 0.666 gives 66.6 + 0.5, cut to "67%".
juce::String percentText(double f)
{
    return juce::String(static_cast<int>(f * 100.0 + 0.5)) + "%";
}

object *app()
{
    auto *a = static_cast<object *>(S("ruv")->thing);
    return live(a) ? a : nullptr;
}

// Does nothing while there is no component of this type; the factor stays in the object and
// viewzoommenu_createcomponent shows it later.
void zoommenu_show(t_viewzoommenu *x)
{
    if (auto *c = dynamic_cast<ToolbarViewZoomMenuComponent *>(x->c.component))
        c->setZoomFactor(x->zoomfactor);
}

// Moves the attachment from the old view to the new one, and leaves it alone when the view is the
// same, so attachments don't pile up. The factor is read again in either case; without a live view
// the last one stays.
void zoommenu_takeview(t_viewzoommenu *x, object *view)
{
    if (view != x->view) {
        if (live(x->view)) object_detach_byptr(x, x->view);
        x->view = live(view) ? view : nullptr;
        if (x->view) object_attach_byptr_register(x, x->view, S("nobox"));
    }
    if (x->view) x->zoomfactor = object_attr_getfloat(x->view, S("zoomfactor"));
}

void *viewzoommenu_new(symbol *, long argc, atom *argv)
{
    auto *x = newControl<t_viewzoommenu>(g_zoommenu, argc, argv);
    if (!x) return nullptr;
    // Set before the view is taken, as zoommenu_takeview overwrites it only when there is a view.
    x->zoomfactor = 1.0;
    zoommenu_takeview(x, x->c.item->getActivePatcherview());
    // The application object reports changes of "activewindow", which viewzoommenu_notify uses to
    // follow the active view.
    if (object *a = app()) object_attach_byptr_register(x, a, S("nobox"));
    return x;
}

void viewzoommenu_free(t_viewzoommenu *x)
{
    if (live(x->view)) object_detach_byptr(x, x->view);
    x->view = nullptr;
    if (object *a = app()) object_detach_byptr(x, a);
}

void viewzoommenu_createcomponent(t_viewzoommenu *x, juce::Component **out)
{
    giveComponent<ToolbarViewZoomMenuComponent>(x, out);
    // A new component starts out at 100%, so the stored factor has to be pushed into it.
    zoommenu_show(x);
}

void viewzoommenu_notify(t_viewzoommenu *x, symbol *, symbol *message, void *sender, void *data)
{
    if (sender && sender == x->view && message == S("free")) {
        // Forgetting the pointer here keeps zoommenu_takeview and viewzoommenu_free from handling
        // a view that no longer exists.
        x->view = nullptr;
        return;
    }
    if (message != S("attr_modified") || !data) return;
    symbol *name = attr_getname(static_cast<object *>(data));
    auto *from = static_cast<object *>(sender);
    // The sender need not be x->view: mouseDownMenu also attaches this object to the window's
    // associated object, and a zoom change from there is shown as well.
    if (name == S("zoomfactor") && live(from)) {
        x->zoomfactor = object_attr_getfloat(from, S("zoomfactor"));
        zoommenu_show(x);
    } else if (name == S("activewindow") && from && from == app() &&
               object_attr_getobj(from, S("activewindow"))) {
        // Reached only when some window is active; when "activewindow" becomes empty the menu
        // keeps its last view and factor.
        zoommenu_takeview(x, x->c.item ? x->c.item->getActivePatcherview() : nullptr);
        zoommenu_show(x);
    }
}

}  // namespace

ToolbarViewZoomMenuComponent::ToolbarViewZoomMenuComponent(PatcherToolbarItemComponent *item, object *owner,
                                                           t_jcontrol *definition)
    : ToolbarMenuComponent(item, owner, definition)
{
    long count = 0, *table = nullptr;
    // The table holds whole percentages, the items hold factors: 75 becomes the text "75%" with
    // the value 0.75. A null table leaves the menu empty, and the selection of 1.0 below then
    // finds nothing.
    patcherview_get_zoomtable(view_, &count, &table);
    for (long i = 0; table && i < count; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "%d%%", static_cast<int>(table[i]));
        addMenuItem(text, static_cast<double>(table[i]) / 100.0);
    }
    setSelectedItemByValue(1.0);
}

// A factor missing from the table still shows: without an item for 1.1 the text is "110%" and no
// item is selected.
void ToolbarViewZoomMenuComponent::setZoomFactor(double f)
{
    setSelectedItemByValueWithText(f, percentText(f));
}

// Asks for the active view at the moment of the choice, since view_ dates from construction.
// Without an associated object the choice changes no zoom.
void ToolbarViewZoomMenuComponent::itemSelected()
{
    PatcherToolbarItemComponent *item = getItem();
    object *view = item ? item->getActivePatcherview() : nullptr;
    if (object *assoc = windowAssoc(viewWindow(view))) patcherview_set_zoomfactor(assoc, getSelectedValue());
}

// Has to run before the first control is made, because viewzoommenu_new creates its objects from
// g_zoommenu.
void viewzoommenu_initclass()
{
    ruvclass *c = makeClass("viewzoommenu", reinterpret_cast<method>(viewzoommenu_new),
                            reinterpret_cast<method>(viewzoommenu_free), sizeof(t_viewzoommenu),
                            reinterpret_cast<method>(viewzoommenu_notify),
                            reinterpret_cast<method>(viewzoommenu_createcomponent));
    g_zoommenu = registerClass(c);
}
