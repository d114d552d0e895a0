// Toolbar controls: the kernel objects a patcher toolbar item makes for a control
// definition of the interface file, and the component they give the item to show.
// Every control object starts with the same header; every control component derives
// from ToolbarControlComponent, which reads the toolbar's theme colours by name each
// time it paints. Main thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ruv/core.h"
#include "ruv/jtoolbar.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

class PatcherToolbarItemComponent;

// The common start of every control object's record.
struct t_toolbarcontrol {
    object ob;
    PatcherToolbarItemComponent *item;  // the item that made the object (not owned)
    t_jcontrol *definition;             // not owned
    juce::Component *component;         // made by "createcomponent"; the item deletes it
};

class RUV_API ToolbarControlComponent : public juce::Component {
public:
    ToolbarControlComponent(PatcherToolbarItemComponent *item, object *owner, t_jcontrol *definition);

    // Clamped to 0..127; repaints only on a change.
    virtual void setValue(int v);
    int getValue() const { return value_; }

    // A click that asks for the toolbar's own edit menu, not the control.
    static bool checkEditClick(const juce::MouseEvent &e);
    bool isToolbarActive() const;
    void getEnabledColors(juce::Colour &on, juce::Colour &off) const;
    void getDisabledColor(juce::Colour &c) const;
    void getBackgroundColor(juce::Colour &c) const;

    // The active patcher view of the item's window, or null.
    object *getActivePatcherview() const;
    PatcherToolbarItemComponent *getItem() const { return item_; }
    object *getOwner() const { return owner_; }
    t_jcontrol *getDefinition() const { return definition_; }

    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void enablementChanged() override;

private:
    PatcherToolbarItemComponent *item_;
    object *owner_;
    t_jcontrol *definition_;
    int value_ = 0;
};

// Helpers the control classes share.
namespace toolbarcontrol {

inline symbol *S(const char *s)
{
    return gensym(s);
}
// A live kernel object (the registry's test, never a read of freed memory).
bool live(object *o);

// The two pointers every control's constructor gets; false when they are not there.
bool takeArguments(t_toolbarcontrol *x, long argc, atom *argv);
// A new control object of the class (its fields zeroed) holding the two pointers,
// or null without them.
template <typename Record>
Record *newControl(ruvclass *c, long argc, atom *argv)
{
    auto *x = static_cast<Record *>(object_alloc(c));
    if (!x) return nullptr;
    if (!takeArguments(&x->c, argc, argv)) {
        object_free(x);
        return nullptr;
    }
    return x;
}
// The control's component, made with its item, object and definition, kept in the
// record and written to the out-argument.
template <typename Component, typename Record>
Component *giveComponent(Record *x, juce::Component **out)
{
    auto *c = new Component(x->c.item, &x->c.ob, x->c.definition);
    x->c.component = c;
    if (out) *out = c;
    return c;
}
// A class with the control constructor's shape and the "notify" and "createcomponent"
// methods every control answers, not yet registered.
ruvclass *makeClass(const char *name, method make, method release, long size, method notify,
                    method createcomponent);
// Registers the class in "nobox"; answers it, or null when that failed.
ruvclass *registerClass(ruvclass *c);
// The patcher of the active view of the control's item, or null.
object *activePatcher(const t_toolbarcontrol *x);
// The system font with every "Regular" of its name replaced by the style word.
juce::Font systemFont(const char *style, float height, int flags = juce::Font::plain);
// The top patcher of the view has a non-zero "isolateaudio", or the mixer patcher owner
// a non-zero "exclusivepatcher": the patcher's audio is its own.
bool audioIsLocal(object *view, object *mixerOwner);
// The view's window object (null without one) and the object that window shows.
object *viewWindow(object *view);
object *windowAssoc(object *window);
// A theme colour's toolkit colour (the fallback when the theme lacks it).
juce::Colour themeColour(const char *name, juce::Colour fallback = juce::Colours::black);
// Answers a pointer out-argument method: calls the object's method with a preset long.
long askLong(object *o, symbol *message, long preset = 0);

}  // namespace toolbarcontrol

RUV_BEGIN_C
// Registers every toolbar control class and the snapshot menu box. Once.
RUV_API void toolbarcontrols_initclass(void);
RUV_END_C
