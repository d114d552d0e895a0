// The title, audio power, autosave check box and search field controls of patcher
// toolbars: their objects (what they watch and whom they tell) and their components.
#include "editor/components/toolbarcontrols.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/jgraphics/drawableremapper.h"
#include "patcher/view/patcher_toolbar.h"
#include "patcher/view/patcher_toolbar_item.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/charset.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jcolor.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcherview.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

using namespace toolbarcontrol;

namespace {

symbol *nobox()
{
    return S("nobox");
}

symbol *attribute_name(void *data)
{
    // The data of an "attr_modified" notification is the attribute object. Without it the answer
    // is null, which matches none of the names it is compared with.
    return data ? attr_getname(static_cast<object *>(data)) : nullptr;
}

template <typename T>
method M(T fn)
{
    // The cast drops the signature, so the compiler no longer checks that a method's parameters
    // fit the way it is registered and called.
    return reinterpret_cast<method>(fn);
}

// Set by the initclass functions below. The constructors allocate from these classes, so
// registration has to come before the first control is made.
ruvclass *g_title = nullptr, *g_audiopower = nullptr, *g_autosave = nullptr, *g_searchbar = nullptr;

}  // namespace

namespace toolbarcontrol {

std::string cutWhole(const char *text, size_t maxBytes)
{
    if (!text) return {};
    const char *end = text;
    while (*end) {
        const char *next = charset_utf8_offset(end, 1, nullptr);
        // The limit counts bytes, but the text is cut only between characters: "aéb" with a limit
        // of 2 gives "a", because é would end at byte 3. The next == end test stops the loop if
        // the offset function doesn't advance.
        if (next == end || static_cast<size_t>(next - text) > maxBytes) break;
        end = next;
    }
    return std::string(text, end);
}

std::string encodeWhole(const char *text, size_t maxBytes)
{
    std::string out;
    if (!text) return out;
    std::string one;
    std::vector<char> encoded;
    for (const char *at = text; *at;) {
        const char *next = charset_utf8_offset(at, 1, nullptr);
        if (next == at) break;
        one.assign(at, next);
        // Percent-encoding makes at most three characters of one byte, and one more holds the
        // terminator: the two bytes of é need up to 7.
        encoded.assign(one.size() * 3 + 1, 0);
        if (charset_urlencode(one.c_str(), encoded.data()) != 0) break;
        const size_t n = std::strlen(encoded.data());
        // The encoded length is tested before anything is appended, so an escape is never split: é
        // as %C3%A9 takes 6 bytes, and with a limit of 5 it is left out whole. A character that
        // can't be encoded also ends the text, keeping what came before it.
        if (out.size() + n > maxBytes) break;
        out.append(encoded.data(), n);
        at = next;
    }
    return out;
}

}  // namespace toolbarcontrol

// ---- the title ---------------------------------------------------------------------------

namespace {

struct t_toolbartitle {
    t_toolbarcontrol c;
    object *patcher;  // attached
};

void *toolbartitle_new(symbol *, long argc, atom *argv)
{
    return newControl<t_toolbartitle>(g_title, argc, argv);
}

void toolbartitle_free(t_toolbartitle *x)
{
    // The patcher isn't owned, so only the attachment is dropped, and only while the patcher still
    // exists.
    if (live(x->patcher)) object_detach_byptr(x, x->patcher);
    x->patcher = nullptr;
}

void toolbartitle_createcomponent(t_toolbartitle *x, juce::Component **out)
{
    giveComponent<ToolbarTitleComponent>(x, out);
    // The title watches the patcher that is active when the component is made. With no active view
    // nothing is attached, and no notification will repaint the title.
    if (object *patcher = activePatcher(&x->c)) {
        x->patcher = patcher;
        object_attach_byptr_register(x, patcher, nobox());
    }
}

void toolbartitle_notify(t_toolbartitle *x, symbol *, symbol *message, void *sender, void *data)
{
    if (!x->patcher || sender != x->patcher) return;
    if (message == S("free")) {
        // Clearing the pointer keeps toolbartitle_free from touching a patcher that is gone, and
        // makes the sender test above turn away later messages.
        x->patcher = nullptr;
        return;
    }
    // The component is null until "createcomponent" has run. A repaint is enough, because paint()
    // reads the title afresh and nothing is cached here.
    if (message == S("attr_modified") && attribute_name(data) == S("title") && x->c.component)
        x->c.component->repaint();
}

}  // namespace

void ToolbarTitleComponent::splitTitle(const juce::String &title, juce::String &head, juce::String &tail)
{
    const int space = title.lastIndexOfChar(' ');
    if (space < 0) {
        head = title;
        tail = {};
        return;
    }
    // The space stays with the head, so head and tail together always give the title back: "My
    // Patch 2" splits into "My Patch " and "2". A title without a space is all head.
    head = title.substring(0, space + 1);
    tail = title.substring(space + 1);
}

void ToolbarTitleComponent::paint(juce::Graphics &g)
{
    const juce::Font bold = systemFont("Bold", 16.0f), light = systemFont("Light", 16.0f);
    juce::Colour on = juce::Colours::black, off = juce::Colours::grey;
    getEnabledColors(on, off);
    object *view = getActivePatcherview();
    if (!view) return;
    // The method's return value is used as a flag, non-null meaning focused. A view that doesn't
    // answer "hasfocus" is drawn in the unfocused colour.
    const bool focused = zgetfn(view, S("hasfocus")) && object_method(view, S("hasfocus"));
    symbol *title = object_attr_getsym(view, S("title"));
    const juce::String whole = title ? juce::String::fromUTF8(title->name) : juce::String();
    juce::String head, tail;
    splitTitle(whole, head, tail);
    g.setColour(focused ? on : off);
    g.setFont(bold);
    g.drawText(head, 4, 0, getWidth() - 4, getHeight(), juce::Justification::centredLeft, true);
    const int headWidth = bold.getStringWidth(head);
    // The tail begins where the bold head ends and is drawn only if some room is left: in a width
    // of 200 the head must be narrower than 191 pixels. Otherwise the head stands alone, shortened
    // with an ellipsis when it doesn't fit.
    if (headWidth + 4 < getWidth() - 5 && tail != whole && tail.isNotEmpty()) {
        g.setFont(light);
        g.drawText(tail, headWidth + 4, 0, getWidth() - (headWidth + 4), getHeight(),
                   juce::Justification::centredLeft, true);
    }
}

void toolbartitle_initclass()
{
    ruvclass *c = makeClass("toolbartitle", M(toolbartitle_new), M(toolbartitle_free), sizeof(t_toolbartitle),
                            M(toolbartitle_notify), M(toolbartitle_createcomponent));
    g_title = registerClass(c);
}

// ---- audio power ---------------------------------------------------------------------------

namespace {

struct t_toolbaraudiopower {
    t_toolbarcontrol c;
    object *mixerowner;  // attached
};

// The mixer patcher owner, looked up until one is found.
object *audiopower_owner(t_toolbaraudiopower *x)
{
    if (x->mixerowner) return x->mixerowner;
    object *view = x->c.item ? x->c.item->getActivePatcherview() : nullptr;
    object *owner = view ? patcherview_getmixerpatcherowner(view) : nullptr;
    // A missing or dead owner isn't remembered, so the next call looks again. A live one is stored
    // and attached once, since later calls return at the first line.
    if (!live(owner)) return nullptr;
    x->mixerowner = owner;
    object_attach_byptr_register(x, owner, nobox());
    return owner;
}

void *toolbaraudiopower_new(symbol *, long argc, atom *argv)
{
    return newControl<t_toolbaraudiopower>(g_audiopower, argc, argv);
}

void toolbaraudiopower_free(t_toolbaraudiopower *x)
{
    if (live(x->mixerowner)) object_detach_byptr(x, x->mixerowner);
    x->mixerowner = nullptr;
}

void toolbaraudiopower_createcomponent(t_toolbaraudiopower *x, juce::Component **out)
{
    // Nothing is attached here, unlike the title. The mixer owner is found and attached by
    // audiopower_owner(), at the latest when the enabled button is painted or clicked.
    giveComponent<ToolbarAudioPowerComponent>(x, out);
}

void toolbaraudiopower_notify(t_toolbaraudiopower *x, symbol *, symbol *message, void *sender, void *data)
{
    if (!x->mixerowner || sender != x->mixerowner) return;
    if (message == S("free")) {
        object_detach_byptr(x, x->mixerowner);
        // With the pointer cleared, audiopower_owner() is free to look up another owner at the
        // next paint or click.
        x->mixerowner = nullptr;
        return;
    }
    if (message == S("attr_modified") && attribute_name(data) == S("started") && x->c.component)
        x->c.component->repaint();
}

t_toolbaraudiopower *audiopower_of(object *o)
{
    // The class is compared before the cast because getOwner() gives a plain object. Callers treat
    // null as having no mixer owner.
    return o && object_class(o) == g_audiopower ? reinterpret_cast<t_toolbaraudiopower *>(o) : nullptr;
}

}  // namespace

ToolbarAudioPowerComponent::ToolbarAudioPowerComponent(PatcherToolbarItemComponent *item, object *owner,
                                                       t_jcontrol *definition)
    : ToolbarControlComponent(item, owner, definition),
      icon_(PatcherToolbarItemComponent::createDrawableForIcon(S("audiopower.svg")))
{
}

ToolbarAudioPowerComponent::~ToolbarAudioPowerComponent() = default;

bool ToolbarAudioPowerComponent::isLocal() const
{
    t_toolbaraudiopower *x = audiopower_of(getOwner());
    // Asking for the owner may attach to it as a side effect. Without one, only the top patcher's
    // "isolateaudio" counts.
    return audioIsLocal(getActivePatcherview(), x ? audiopower_owner(x) : nullptr);
}

juce::Colour ToolbarAudioPowerComponent::iconColour() const
{
    juce::Colour colour = juce::Colours::black;
    // Being disabled outranks the audio state: a disabled button looks the same whether audio is
    // running or not.
    if (!isEnabled()) {
        getDisabledColor(colour);
        return colour;
    }
    t_toolbaraudiopower *x = audiopower_of(getOwner());
    object *owner = x ? audiopower_owner(x) : nullptr;
    // Running audio takes one of two theme colours, depending on whether it is the patcher's own.
    // When audio is stopped, or there is no owner, the toolbar's ordinary "off" colour is used.
    if (owner && object_attr_getlong(owner, S("started")))
        return themeColour(isLocal() ? "local_audiocolor" : "audiocolor", colour);
    juce::Colour on = colour, off = colour;
    getEnabledColors(on, off);
    return off;
}

void ToolbarAudioPowerComponent::paint(juce::Graphics &g)
{
    if (!icon_) return;
    juce::Colour background = juce::Colours::white;
    getBackgroundColor(background);
    // The icon itself keeps its black and white, and a copy is recoloured for each paint.
    // Recolouring the original would leave the next paint no black or white to replace.
    DrawableRemapper remapper(icon_.get());
    remapper.setMapColor(juce::Colours::black, iconColour());
    remapper.setMapColor(juce::Colours::white, background);
    std::unique_ptr<juce::Drawable> copy = remapper.createRemappedCopy();
    PatcherToolbarItemComponent *item = getItem();
    const juce::Rectangle<float> area =
        item ? item->getContentCenterArea(0, 0) : getLocalBounds().toFloat().withSizeKeepingCentre(16, 16);
    if (copy) copy->drawWithin(g, area, juce::RectanglePlacement::centred, 1.0f);
}

void ToolbarAudioPowerComponent::mouseDown(const juce::MouseEvent &e)
{
    // A right click is left for the edit menu, and an Alt click does nothing here either.
    if (checkEditClick(e) || e.mods.isAltDown()) return;
    t_toolbaraudiopower *x = audiopower_of(getOwner());
    object *owner = x ? audiopower_owner(x) : nullptr;
    if (!owner) return;
    atom on;
    // The new state is the opposite of the owner's attribute, not of anything stored in the
    // button: 0 sends 1, and any other value sends 0. Audio switched elsewhere therefore can't put
    // the button out of step.
    atom_setlong(&on, object_attr_getlong(owner, S("started")) == 0 ? 1 : 0);
    atom result;
    object_handlecommand(owner, S("audiopower"), 1, &on, &result);
    repaint();
}

void toolbaraudiopower_initclass()
{
    S("started");
    S("isolateaudio");
    S("exclusivepatcher");
    ruvclass *c = makeClass("toolbaraudiopower", M(toolbaraudiopower_new), M(toolbaraudiopower_free),
                            sizeof(t_toolbaraudiopower), M(toolbaraudiopower_notify),
                            M(toolbaraudiopower_createcomponent));
    g_audiopower = registerClass(c);
}

// ---- autosave snapshot ------------------------------------------------------------------------

namespace {

struct t_toolbarautosavesnapshot {
    t_toolbarcontrol c;
    object *view;   // attached
    object *owner;  // attached
};

void autosave_refresh(t_toolbarautosavesnapshot *x)
{
    // The cast relies on this class's "createcomponent" making no other component type. Before
    // that has run there is no check box to refresh, so the component must exist before an owner
    // is taken.
    auto *c = static_cast<ToolbarAutosavesnapshotComponent *>(x->c.component);
    if (!c || !live(x->owner) || !zgetfn(x->owner, S("getautosavesnapshotstate"))) return;
    const bool on = object_method(x->owner, S("getautosavesnapshotstate")) != nullptr;
    // Notifying here would run buttonClicked(), which would send the state just read back to the
    // owner.
    c->getCheckBox().setToggleState(on, juce::dontSendNotification);
}

void autosave_takeowner(t_toolbarautosavesnapshot *x)
{
    // The old owner is let go before the new one is looked up, so the control never stays attached
    // to two. If no live owner follows, the box keeps the state it last showed.
    if (live(x->owner)) object_detach_byptr(x, x->owner);
    x->owner = nullptr;
    object *owner = live(x->view) ? static_cast<object *>(object_attr_getobj(x->view, S("owner"))) : nullptr;
    if (!live(owner)) return;
    x->owner = owner;
    object_attach_byptr_register(x, owner, nobox());
    autosave_refresh(x);
}

void *toolbarautosavesnapshot_new(symbol *, long argc, atom *argv)
{
    return newControl<t_toolbarautosavesnapshot>(g_autosave, argc, argv);
}

void toolbarautosavesnapshot_free(t_toolbarautosavesnapshot *x)
{
    if (live(x->view)) object_detach_byptr(x, x->view);
    if (live(x->owner)) object_detach_byptr(x, x->owner);
    x->view = x->owner = nullptr;
}

void toolbarautosavesnapshot_createcomponent(t_toolbarautosavesnapshot *x, juce::Component **out)
{
    // The component is made first because autosave_takeowner() ends in a refresh, which needs the
    // check box.
    giveComponent<ToolbarAutosavesnapshotComponent>(x, out);
    object *view = x->c.item ? x->c.item->getActivePatcherview() : nullptr;
    if (!live(view)) return;
    x->view = view;
    // Attaching to the view as well as its owner lets the control follow a change of the view's
    // "owner" attribute.
    object_attach_byptr_register(x, view, nobox());
    autosave_takeowner(x);
}

void toolbarautosavesnapshot_notify(t_toolbarautosavesnapshot *x, symbol *, symbol *message, void *sender,
                                    void *data)
{
    if (sender && sender == x->view) {
        if (message == S("free")) {
            x->view = nullptr;
            // The owner was reached only through the view, so its attachment goes when the view
            // does.
            if (live(x->owner)) object_detach_byptr(x, x->owner);
            x->owner = nullptr;
        } else if (message == S("attr_modified") && attribute_name(data) == S("owner")) {
            autosave_takeowner(x);
        }
        return;
    }
    // The owner matters for two messages: its end, and word that the snapshot state changed. The
    // latter makes the box read the state again, so changes made elsewhere show up too.
    if (!sender || sender != x->owner) return;
    if (message == S("free"))
        x->owner = nullptr;
    else if (message == S("updateautosavesnapshotstate"))
        autosave_refresh(x);
}

void toolbarautosavesnapshot_setstate(t_toolbarautosavesnapshot *x, long on)
{
    // Second half of a click's path: buttonClicked() sends "setstate" to this object, which passes
    // the value to the snapshot's owner. An owner without the method leaves the click without
    // effect there.
    if (live(x->owner) && zgetfn(x->owner, S("setautosavesnapshotstate")))
        object_method(x->owner, S("setautosavesnapshotstate"),
                      reinterpret_cast<void *>(static_cast<intptr_t>(on)));
}

}  // namespace

ToolbarAutosavesnapshotComponent::ToolbarAutosavesnapshotComponent(PatcherToolbarItemComponent *item,
                                                                   object *owner, t_jcontrol *definition)
    : ToolbarControlComponent(item, owner, definition), checkBox_("Autosave Snapshot")
{
    // Clicking the box must not take the keyboard focus from where the user is working.
    checkBox_.setWantsKeyboardFocus(false);
    // The button flips its own state before it tells its listeners, so buttonClicked() reads the
    // new value, not the old one.
    checkBox_.setClickingTogglesState(true);
    // The box reacts when the mouse goes down, not when it is released.
    checkBox_.setTriggeredOnMouseDown(true);
    checkBox_.colorName = S("ruvwindow_posttext");
    checkBox_.font = systemFont("Light", 14.0f);
    checkBox_.addListener(this);
    addAndMakeVisible(checkBox_);
}

ToolbarAutosavesnapshotComponent::~ToolbarAutosavesnapshotComponent()
{
    checkBox_.removeListener(this);
}

void ToolbarAutosavesnapshotComponent::resized()
{
    const juce::Rectangle<int> area = getLocalBounds().reduced(2);
    // The box, its gap and the text.
    const int fit = juce::roundToInt(checkBox_.font.getHeight() + 7.0f +
                                     checkBox_.font.getStringWidthFloat(checkBox_.getButtonText())) +
                    4;
    // The box is only as wide as its content, so empty space to its right doesn't toggle it. With
    // a font height of 14 and text 110 wide, fit is 14 + 7 + 110 + 4 = 135; a component 200 wide
    // gives 135, one 100 wide gives the 96 left after the margins.
    checkBox_.setBounds(area.withWidth(juce::jmin(area.getWidth(), fit)));
}

void ToolbarAutosavesnapshotComponent::buttonClicked(juce::Button *)
{
    // The component holds only a plain object pointer, so the click goes out as a message and not
    // as a direct call. Going through intptr_t widens the value to pointer size, as the untyped
    // argument requires.
    if (object *o = getOwner(); live(o))
        object_method(o, S("setstate"),
                      reinterpret_cast<void *>(static_cast<intptr_t>(checkBox_.getToggleState() ? 1 : 0)));
}

void toolbarautosavesnapshot_initclass()
{
    ruvclass *c = makeClass("toolbarautosavesnapshot", M(toolbarautosavesnapshot_new),
                            M(toolbarautosavesnapshot_free), sizeof(t_toolbarautosavesnapshot),
                            M(toolbarautosavesnapshot_notify), M(toolbarautosavesnapshot_createcomponent));
    // Methods are added before the class is registered. Only this call needs the null test, as
    // registerClass() accepts null.
    if (c) class_addmethod(c, M(toolbarautosavesnapshot_setstate), "setstate", atomtype_cant, 0);
    g_autosave = registerClass(c);
}

// ---- the search field ---------------------------------------------------------------------------

namespace {

struct t_toolbarsearchbar {
    t_toolbarcontrol c;
    void *obex;
    // Storage that the "dummycolor" attribute is declared on. The setter doesn't fill it, and the
    // field's colours are read from the theme by name instead.
    double dummycolor[4];
};

t_toolbarsearchbar *searchbar_of(object *o)
{
    return o && object_class(o) == g_searchbar ? reinterpret_cast<t_toolbarsearchbar *>(o) : nullptr;
}

void *toolbarsearchbar_new(symbol *, long argc, atom *argv)
{
    auto *x = newControl<t_toolbarsearchbar>(g_searchbar, argc, argv);
    // Every theme change reaches the setter, which recolours the field at once.
    if (x) jcolor_linkcolor(&x->c.ob, S("toolbar_enabled_off"), S("dummycolor"));
    return x;
}

void toolbarsearchbar_free(t_toolbarsearchbar *) {}

void toolbarsearchbar_createcomponent(t_toolbarsearchbar *x, juce::Component **out)
{
    giveComponent<ToolbarSearchBarComponent>(x, out);
}

void toolbarsearchbar_notify(t_toolbarsearchbar *, symbol *, symbol *, void *, void *) {}

ruv_err searchbar_dummycolor_set(t_toolbarsearchbar *x, void *, long, atom *)
{
    // The colour link is made in the constructor, so a theme change can arrive before there is a
    // component. Nothing is lost then, as the component sets its colours when it is built.
    if (auto *c = static_cast<ToolbarSearchBarComponent *>(x->c.component)) c->updateColors();
    return RUV_ERR_NONE;
}

// The owner of the view the window frame was made for, and its "performsearch".
void toolbarsearchbar_wantslivesearch(t_toolbarsearchbar *x, object **owner, method *fn)
{
    // Both results are cleared first, so every early return leaves a null pair. The owner can
    // still come back without a function, which is why callers test both.
    if (owner) *owner = nullptr;
    if (fn) *fn = nullptr;
    // This goes through the toolbar's frame and not getActivePatcherview(), so the search belongs
    // to the view the frame was made for even when another view is active.
    PatcherToolbarComponent *toolbar = x->c.item ? x->c.item->getToolbar() : nullptr;
    PatcherToolbarHost *frame = toolbar ? toolbar->getFrame() : nullptr;
    object *view = frame ? frame->getFramePatcherview() : nullptr;
    object *o = live(view) ? static_cast<object *>(object_attr_getobj(view, S("owner"))) : nullptr;
    if (!live(o)) return;
    if (owner) *owner = o;
    if (fn) *fn = my_object_getmethod(o, S("performsearch"));
}

void toolbarsearchbar_performsearch(t_toolbarsearchbar *x, const char *text)
{
    object *owner = nullptr;
    method fn = nullptr;
    toolbarsearchbar_wantslivesearch(x, &owner, &fn);
    // The function pointer serves only as proof that the owner can search; the call itself goes by
    // name. Null text is sent as an empty string.
    if (owner && fn) {
        object_method(owner, S("performsearch"), text ? text : "");
        return;
    }
    // The whole text, however long: a search cut short would look for something else.
    const std::string address = "#search/" + encodeWhole(text ? text : "", SIZE_MAX);
    atom a;
    atom_setsym(&a, S(address.c_str()));
    // With no searching owner, the encoded text becomes a "#search/" address given to a new
    // browser object, which isn't kept here.
    object_new_typed(nobox(), S("unibrowser"), 1, &a);
}

}  // namespace

ToolbarSearchBarComponent::ToolbarSearchBarComponent(PatcherToolbarItemComponent *item, object *owner,
                                                     t_jcontrol *definition)
    : ToolbarControlComponent(item, owner, definition), field_(true)
{
    field_.setHasClearButton(true);
    field_.setHasMagnifyingGlass(true);
    // The definition's extra symbol, when it isn't empty, supplies the prompt shown while the
    // field is empty.
    if (definition && definition->extra && *definition->extra->name)
        field_.setEmptyText(juce::String::fromUTF8(definition->extra->name));
    // The listener sits on the inner editor, which belongs to field_, so the destructor removes it
    // while field_ still exists.
    field_.getEditor().addListener(this);
    addAndMakeVisible(field_);
    updateColors();
}

ToolbarSearchBarComponent::~ToolbarSearchBarComponent()
{
    field_.getEditor().removeListener(this);
}

void ToolbarSearchBarComponent::resized()
{
    field_.setBounds(0, getHeight() / 2 - kFieldHeight / 2, getWidth(), kFieldHeight);
}

void ToolbarSearchBarComponent::enablementChanged()
{
    // Replaces the base version, whose repaint isn't lost: updateColors() ends with one.
    updateColors();
}

void ToolbarSearchBarComponent::updateColors()
{
    // The field keeps its own copies of these colours, so a repaint alone wouldn't pick up a new
    // theme; this has to run again. The text and the magnifying glass share one colour.
    const juce::Colour text = themeColour("toolbar_searchbar_text");
    field_.setBackgroundColour(themeColour("toolbar_searchbar_background", juce::Colours::white));
    field_.setTextColour(text);
    field_.setHighlightBackgroundColour(themeColour("toolbar_searchbar_hilite", juce::Colours::lightblue));
    field_.setEmptyTextColour(themeColour("toolbar_searchbar_emptytext", juce::Colours::grey));
    field_.setMagnifyingGlassColour(text);
    field_.repaint();
    repaint();
}

void ToolbarSearchBarComponent::search(bool live)
{
    // In this function the parameter live hides the helper live(), so the helper can't be called
    // here without its namespace.
    t_toolbarsearchbar *x = searchbar_of(getOwner());
    if (!x) return;
    if (live) {
        object *owner = nullptr;
        method fn = nullptr;
        object_method(&x->c.ob, S("wantslivesearch"), &owner, &fn);
        // A live search goes ahead only when the view's owner can take it. Without this test each
        // one would fall through to the browser and open it again. A search that isn't live skips
        // the test and may use the browser.
        if (!owner || !fn) return;
    }
    // The local string keeps the characters alive for the whole call, as "performsearch" receives
    // only a pointer to them.
    const std::string text = field_.getEditor().getText().toStdString();
    object_method(&x->c.ob, S("performsearch"), text.c_str());
}

void toolbarsearchbar_initclass()
{
    ruvclass *c = makeClass("toolbarsearchbar", M(toolbarsearchbar_new), M(toolbarsearchbar_free),
                            sizeof(t_toolbarsearchbar), M(toolbarsearchbar_notify),
                            M(toolbarsearchbar_createcomponent));
    if (!c) return;
    // The class finds the obex slot by its offset in the record, so that field must stay in the
    // struct even though no method here reads it.
    class_obexoffset_set(c, offsetof(t_toolbarsearchbar, obex));
    class_addmethod(c, M(toolbarsearchbar_performsearch), "performsearch", atomtype_cant, 0);
    class_addmethod(c, M(toolbarsearchbar_wantslivesearch), "wantslivesearch", atomtype_cant, 0);
    // Type and count describe the record's double[4] and must change along with it. The name must
    // also match the one linked in toolbarsearchbar_new(), or theme changes won't reach the
    // setter.
    object *a = attr_offset_array_new("dummycolor", S("float64"), 4, 0, nullptr, M(searchbar_dummycolor_set),
                                      0, offsetof(t_toolbarsearchbar, dummycolor));
    if (a) {
        class_addattr(c, a);
        class_attr_addattr_parse(c, "dummycolor", "paint", S("long"), 0, "1");
    }
    // Registration comes last, once the methods and the attribute are in place. If it fails the
    // global stays null.
    g_searchbar = registerClass(c);
}
