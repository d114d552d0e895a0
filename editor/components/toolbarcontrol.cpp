// The base of toolbar control components and what the control classes share: their
// arguments, their class shape, the toolbar's colours and the system font.
#include "editor/components/toolbarcontrol.h"

#include "graphics/jgraphics/jcolor_juce.h"
#include "patcher/view/patcher_toolbar.h"
#include "patcher/view/patcher_toolbar_item.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/patcherview.h"
#include "ruv/prefs.h"
#include "ruv/typedcall.h"

ToolbarControlComponent::ToolbarControlComponent(PatcherToolbarItemComponent *item, object *owner,
                                                 t_jcontrol *definition)
    : item_(item), owner_(owner), definition_(definition)
{
}

void ToolbarControlComponent::setValue(int v)
{
    // Clamping comes before the comparison, so an out-of-range request that lands on the present
    // value paints nothing: with value_ at 127, setValue(200) becomes 127 and returns.
    v = juce::jlimit(0, 127, v);
    if (v == value_) return;
    value_ = v;
    repaint();
}

bool ToolbarControlComponent::checkEditClick(const juce::MouseEvent &e)
{
    // Ctrl is the command key here: only the right button asks for the edit menu.
    return e.mods.isPopupMenu();
}

bool ToolbarControlComponent::isToolbarActive() const
{
    // A control with no item or no toolbar counts as inactive, so the colour getters below then
    // use the inactive theme names.
    PatcherToolbarComponent *toolbar = item_ ? item_->getToolbar() : nullptr;
    return toolbar && toolbar->isWindowActive();
}

void ToolbarControlComponent::getEnabledColors(juce::Colour &on, juce::Colour &off) const
{
    // Both references are read as well as written: what the caller passes in is the fallback, so
    // they must hold real colours beforehand. In the other branch on and off become the same
    // colour, with the incoming off as its fallback, so a caller that picks between them shows no
    // difference.
    if (isToolbarActive() && isEnabled()) {
        on = toolbarcontrol::themeColour("toolbar_enabled_on", on);
        off = toolbarcontrol::themeColour("toolbar_enabled_off", off);
    } else {
        on = off = toolbarcontrol::themeColour("toolbar_disabled_inactive", off);
    }
}

void ToolbarControlComponent::getDisabledColor(juce::Colour &c) const
{
    c = toolbarcontrol::themeColour(
        isToolbarActive() ? "toolbar_disabled_active" : "toolbar_disabled_inactive", c);
}

void ToolbarControlComponent::getBackgroundColor(juce::Colour &c) const
{
    c = toolbarcontrol::themeColour(
        isToolbarActive() ? "toolbar_background_active" : "toolbar_background_inactive", c);
}

object *ToolbarControlComponent::getActivePatcherview() const
{
    return item_ ? item_->getActivePatcherview() : nullptr;
}

void ToolbarControlComponent::mouseEnter(const juce::MouseEvent &e)
{
    // The event's position is relative to this component, so it is converted to the item's
    // coordinates before the item handles the hover.
    if (item_) item_->mouseEnter(e.getEventRelativeTo(item_));
}

void ToolbarControlComponent::mouseExit(const juce::MouseEvent &e)
{
    if (item_) item_->mouseExit(e.getEventRelativeTo(item_));
}

void ToolbarControlComponent::enablementChanged()
{
    repaint();
}

namespace toolbarcontrol {

bool live(object *o)
{
    return o && !object_isnogood(o);
}

bool takeArguments(t_toolbarcontrol *x, long argc, atom *argv)
{
    // The count is tested first, so argv + 1 is read only when it exists. The atoms carry bare
    // pointers and the casts below can't check them, so the maker must pass the item first and the
    // definition second.
    if (argc < 2 || !argv || atom_gettype(argv) != atomtype_obj || atom_gettype(argv + 1) != atomtype_obj)
        return false;
    x->item = static_cast<PatcherToolbarItemComponent *>(atom_getobj(argv));
    x->definition = static_cast<t_jcontrol *>(atom_getobj(argv + 1));
    x->component = nullptr;
    // The fields are filled even when one pointer is null. newControl then frees the object, so a
    // class's release method has to cope with a record that never got a component.
    return x->item && x->definition;
}

ruvclass *makeClass(const char *name, method make, method release, long size, method notify,
                    method createcomponent)
{
    ruvclass *c = class_new(name, make, release, size, nullptr, atomtype_gimme, 0);
    if (!c) return nullptr;
    // The "cant" type means raw C arguments instead of atoms, so the caller must match each
    // function's real signature.
    class_addmethod(c, notify, "notify", atomtype_cant, 0);
    class_addmethod(c, createcomponent, "createcomponent", atomtype_cant, 0);
    return c;
}

ruvclass *registerClass(ruvclass *c)
{
    // Null passes straight through, so the result of makeClass can be handed over unchecked.
    if (!c) return nullptr;
    return class_register(gensym("nobox"), c) == RUV_ERR_NONE ? c : nullptr;
}

object *activePatcher(const t_toolbarcontrol *x)
{
    object *view = x && x->item ? x->item->getActivePatcherview() : nullptr;
    return view ? patcherview_get_patcher(view) : nullptr;
}

juce::Font systemFont(const char *style, float height, int flags)
{
    symbol *family = preferences_getsystemfontname();
    juce::String name = family ? juce::String::fromUTF8(family->name) : juce::String("Arial");
    // The style acts only through the family name: "Foo Regular" with "Bold" gives "Foo Bold",
    // while a name without "Regular", such as the Arial fallback, stays as it is.
    name = name.replace("Regular", style);
    return juce::Font(name, height, flags);
}

bool audioIsLocal(object *view, object *mixerOwner)
{
    object *patcher = view ? patcherview_get_patcher(view) : nullptr;
    jpatcher *top = patcher ? jpatcher_gettoppatcher(reinterpret_cast<jpatcher *>(patcher)) : nullptr;
    // The top patcher is asked first, so its "isolateaudio" settles the answer even when there is
    // no mixer owner.
    if (top && object_attr_getlong(top, gensym("isolateaudio"))) return true;
    return mixerOwner && !object_isnogood(mixerOwner) &&
           object_attr_getlong(mixerOwner, gensym("exclusivepatcher"));
}

object *viewWindow(object *view)
{
    object *window = nullptr;
    // The view writes its window through the out-argument, whereas "getassoc" below returns its
    // object directly. Both are sent only after zgetfn has found the method.
    if (live(view) && zgetfn(view, gensym("getwind"))) object_method(view, gensym("getwind"), &window);
    return live(window) ? window : nullptr;
}

object *windowAssoc(object *window)
{
    if (!live(window) || !zgetfn(window, gensym("getassoc"))) return nullptr;
    auto *assoc = static_cast<object *>(object_method(window, gensym("getassoc")));
    return live(assoc) ? assoc : nullptr;
}

juce::Colour themeColour(const char *name, juce::Colour fallback)
{
    // The by-value parameter doubles as the output, so the fallback is what comes back if the
    // lookup leaves it alone.
    jcolor_getjucecolor(gensym(name), fallback);
    return fallback;
}

long askLong(object *o, symbol *message, long preset)
{
    long out = preset;
    // The preset is the answer for a null or dead object, for one without the method, and for a
    // method that writes nothing.
    if (o && !object_isnogood(o) && zgetfn(o, message)) object_method(o, message, &out);
    return out;
}

}  // namespace toolbarcontrol
