// The view's side of the window's parameter mapping mode: which mode is on (bit 0
// MIDI, bit 1 keys) as the patcher tells it, the check marks of the "midimap" and
// "keymap" toolbar commands, the box that is learning a mapping while a mode is on, the
// mapping overlay the canvas shows meanwhile, and the pop-up of its box menu.
#include <unordered_map>

#include "patcher/view/components/box_component.h"
#include "patcher/view/parameter_mapping_overlay.h"
#include "patcher/view/patcher_component.h"
#include "patcher/view/patcher_viewport.h"
#include "patcher/view/patcherview_command_table.h"
#include "ruv/dispatch.h"
#include "ruv/jcommand.h"
#include "ruv/jmenu.h"
#include "ruv/object.h"
#include "ruv/parameter.h"
#include "ruv/parameter_map.h"
#include "ruv/symbol.h"

namespace {

constexpr char kMidiMapping = 1, kKeyMapping = 2;

// The learning focus of each view's canvas; it goes with the box's component.
std::unordered_map<patcherview *, juce::Component::SafePointer<BoxComponent>> *s_learning = nullptr;

ParameterMappingOverlay *overlay(patcherview *x)
{
    return x->canvas && x->canvas->getViewport() ? x->canvas->getViewport()->getMappingOverlay() : nullptr;
}

void repaint_overlay(patcherview *x)
{
    if (ParameterMappingOverlay *o = overlay(x)) o->repaint();
}

// rgba: the learning source's colour, or null.
long mappingenabled(patcherview *x, long on, symbol *kind, const double *rgba)
{
    x->mappingmode = 0;
    if (!x->canvas) return 0;
    if (on && kind == gensym("midi")) x->mappingmode = kMidiMapping;
    if (on && kind == gensym("key")) x->mappingmode = kKeyMapping;
    jmenu_command_setstate(gensym("midimap"), x->mappingmode == kMidiMapping);
    jmenu_command_setstate(gensym("keymap"), x->mappingmode == kKeyMapping);
    object_method(x, gensym("commandupdate"));
    if (!x->mappingmode && s_learning) s_learning->erase(x);
    if (ParameterMappingOverlay *o = overlay(x)) o->enableMapping(x->mappingmode != 0, kind, rgba);
    return 1;
}

// The box mapping menu at a screen point; its commands act on "mapping_ctx_box".
long popupmenu(patcherview *x, t_jmenu *menu, long sx, long sy)
{
    if (!menu) return 0;
    return jmenu_popup(menu, reinterpret_cast<object *>(x), sx, sy, nullptr);
}

long en_mappingmode(patcherview *x, symbol *s)
{
    const char bit = s == gensym("midimap") ? kMidiMapping : kKeyMapping;
    jmenu_command_setstate(s, (x->mappingmode & bit) ? 1 : 0);
    return 1;
}

// The toolbar buttons switch the patcher's mapping mode of their kind to the opposite
// of what the view shows.
long cmd_mappingmode(patcherview *x, symbol *s, long, atom *, atom *)
{
    const char bit = s == gensym("midimap") ? kMidiMapping : kKeyMapping;
    symbol *kind = gensym(bit == kMidiMapping ? "midi" : "key");
    if (x->patcher) parameter_map_mappingenabled(x->patcher, kind, !(x->mappingmode & bit));
    return 1;
}

bool learning_applies(patcherview *x)
{
    return x->canvas && x->mappingmode;
}

object *getlearningfocusbox(patcherview *x)
{
    if (!learning_applies(x) || !s_learning) return nullptr;
    auto it = s_learning->find(x);
    BoxComponent *c = it != s_learning->end() ? it->second.getComponent() : nullptr;
    return c ? c->getBox() : nullptr;
}

void setlearningfocusbox(patcherview *x, object *box)
{
    if (!learning_applies(x)) return;
    if (!s_learning) s_learning = new std::unordered_map<patcherview *, juce::Component::SafePointer<BoxComponent>>();
    BoxComponent *c = box ? x->canvas->boxComponentFromBox(box) : nullptr;
    if (BoxComponent *old = (*s_learning)[x].getComponent()) old->repaint();
    repaint_overlay(x);
    if (!c) {
        s_learning->erase(x);
        return;
    }
    (*s_learning)[x] = c;
    c->repaint();
}

void repaintlearningfocusbox(patcherview *x)
{
    if (object *box = getlearningfocusbox(x))
        if (BoxComponent *c = x->canvas->boxComponentFromBox(box)) c->repaint();
    repaint_overlay(x);
}

constexpr const char *kMidiMap = "midimap", *kKeyMap = "keymap";

}  // namespace

void patcherview_register_mapping_methods(ruvclass *c)
{
    add_command<&kMidiMap>(c, M(cmd_mappingmode), M(en_mappingmode));
    add_command<&kKeyMap>(c, M(cmd_mappingmode), M(en_mappingmode));
    class_addmethod(c, M(mappingenabled), "mappingenabled", atomtype_cant, 0);
    class_addmethod(c, M(getlearningfocusbox), "getlearningfocusbox", atomtype_cant, 0);
    class_addmethod(c, M(setlearningfocusbox), "setlearningfocusbox", atomtype_cant, 0);
    class_addmethod(c, M(repaintlearningfocusbox), "repaintlearningfocusbox", 0);
    class_addmethod(c, M(popupmenu), "popupmenu", atomtype_cant, 0);
}

bool PatcherComponent::isBoxMapped(BoxComponent *box, symbol *srctype) const
{
    if (!box || !srctype || srctype == gensym("")) return false;
    symbol *name = parameter_api_getparamname(patcher_, box->getBox());
    return name && parameter_map_ismapped(patcher_, srctype, name);
}

void patcherview_mapping_free(patcherview *x)
{
    if (s_learning) s_learning->erase(x);
}
