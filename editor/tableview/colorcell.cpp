// The colour cell of the table view and the bridge between it and the colour chooser
// popup: the hidden colour well the popup works on, the proxy that hears both, and
// the click screen that closes the popup at the next press on the table.
#include "editor/tableview/colorcell.h"

#include <algorithm>
#include <cstdio>

#include "editor/editor_firstuse.h"
#include "editor/tableview/dataviewcomponent.h"
#include "graphics/boxstyle/boxstyle_internal.h"
#include "graphics/jgraphics/jcolor_juce.h"
#include "kernel/objects/class_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/color.h"
#include "ruv/defer.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jdrag.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

// The double cast goes through a plain void function type, so the compiler checks no signature. A
// handler registered with M must match the arguments its message is sent with.
template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// The kernel's object header has to stay the first member, because the proxy is passed around as
// an object pointer and cast back by P. The cell pointer is not owned, and the cell's destructor
// sets it to null, so handlers test it before use.
struct t_colorcomponentproxy {
    object ob;
    ColorCustomComponent *cell;
    long hiddenTime;
    bool inTransaction;
    bool popupFreed;
};

ruvclass *g_proxyclass = nullptr;

long now_ms()
{
    return static_cast<long>(juce::Time::currentTimeMillis());
}

// Every object the proxy is attached to, the well and the popup, reports here. Messages are told
// apart by comparing symbol pointers, which works because gensym returns one symbol per text. The
// data pointer is read as a fill only for "colorchange".
void proxy_notify(t_colorcomponentproxy *x, symbol *, symbol *msg, void *sender, void *data)
{
    ColorCustomComponent *cell = x->cell;
    if (!cell) return;
    if (msg == S("colorchange")) {
        // The flag decides who frames the change. Three colour changes between a begin and an end
        // reach the table as one begin, three values and one end, while a lone change gets a begin
        // and end of its own.
        cell->handleGradientColorChange(static_cast<const t_fillspec *>(data), x->inTransaction);
    } else if (msg == S("popuphiding")) {
        x->hiddenTime = now_ms();
        cell->popupHiding();
    } else if (msg == S("colorwell_begintransaction")) {
        x->inTransaction = true;
        cell->notifyBegin();
    } else if (msg == S("colorwell_endtransaction")) {
        cell->notifyEnd();
        x->inTransaction = false;
    } else if (msg == S("free") && sender && object_classname(sender) == S("colorpopup")) {
        // Its clients hear of the freeing before the popup makes its owner tell of the
        // hiding, and the proxy leaves the well on the way: the hiding is done here.
        x->popupFreed = true;
        x->hiddenTime = now_ms();
        cell->popupFreed();
    }
}

// Once the popup has reported its own freeing, popupFreed on the cell has done the cleanup, so a
// late press on the screen is ignored.
void proxy_clickinscreen(t_colorcomponentproxy *x)
{
    if (!x->popupFreed && x->cell) x->cell->hidePopup();
}

// The cell's constructor calls this directly, so the class must be registered by then. On null the
// cell still works, but popUpColourSelector refuses to open.
void *proxy_new(ColorCustomComponent *cell)
{
    auto *x = static_cast<t_colorcomponentproxy *>(object_alloc(g_proxyclass));
    if (!x) return nullptr;
    x->cell = cell;
    x->hiddenTime = 0;
    x->inTransaction = false;
    x->popupFreed = false;
    return x;
}

void proxy_free(t_colorcomponentproxy *) {}

}  // namespace

// Repeated calls are harmless, since a set g_proxyclass ends the function early. The global is
// assigned last, after the methods are added and the class is registered.
void colorcell_makeproxyclass(void)
{
    DeferredMaker making(colorcell_makeproxyclass);
    if (!making.first() || g_proxyclass) return;
    ruvclass *c = class_new("colorcomponentproxy", M(proxy_new), M(proxy_free), sizeof(t_colorcomponentproxy),
                            nullptr, atomtype_cant, 0);
    class_addmethod(c, M(proxy_notify), "notify", atomtype_cant, 0);
    class_addmethod(c, M(proxy_clickinscreen), "clickinscreen", atomtype_cant, 0);
    class_register(S("nobox"), c);
    g_proxyclass = c;
}

namespace {

t_colorcomponentproxy *P(object *o)
{
    return reinterpret_cast<t_colorcomponentproxy *>(o);
}

jrgba to_jrgba(juce::Colour c)
{
    return jrgba{c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), c.getFloatAlpha()};
}

juce::Colour from_jrgba(const jrgba &c)
{
    // Values are clamped before scaling, so 1.7 gives 255 and -0.2 gives 0. Halves round away from
    // zero: 0.5 becomes 127.5 and then 128, which to_jrgba turns back into about 0.502 and not
    // 0.5.
    auto byte = [](double v) { return static_cast<juce::uint8>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return juce::Colour(byte(c.red), byte(c.green), byte(c.blue), byte(c.alpha));
}

juce::Colour theme(const char *name, juce::Colour fallback)
{
    // The fallback is loaded first, so it is what comes back if the lookup leaves the variable
    // alone.
    juce::Colour c = fallback;
    jcolor_getjucecolor(S(name), c);
    return c;
}

}  // namespace

// ---- the click screen ----

DataViewClickScreenComponent::DataViewClickScreenComponent(juce::Component *, object *o) : target(o)
{
    setInterceptsMouseClicks(true, false);
}

void DataViewClickScreenComponent::mouseDown(const juce::MouseEvent &)
{
    // The call can end in hidePopup, which deletes this very screen through deleteClickScreen.
    // Nothing after it may touch a member.
    if (target) object_method(target, S("clickinscreen"));
}

void DataViewComponent::addClickScreen(object *target)
{
    auto screen = std::make_unique<DataViewClickScreenComponent>(this, target);
    // The previous screen goes before the new one is added, so a table has at most one. The table
    // owns it, while the target is only borrowed and must outlive it.
    clickScreen.reset();
    screen->setBounds(0, 0, getWidth(), getHeight());
    screen->setAlwaysOnTop(true);
    addAndMakeVisible(screen.get());
    clickScreen = std::move(screen);
}

void DataViewComponent::deleteClickScreen()
{
    clickScreen.reset();
}

// ---- the cell ----

ColorCustomComponent::ColorCustomComponent(DataViewComponent *o, long options, symbol *label)
    : DataTableComponent(o, options, label)
{
    if (!g_proxyclass) colorcell_makeproxyclass();
    fill.color = {1, 1, 1, 1};
    fill.color1 = {1, 1, 1, 1};
    fill.color2 = {0, 0, 0, 1};
    fill.proportion = 0.5;
    proxy = static_cast<object *>(proxy_new(this));
}

// The order matters. The click screen goes first because it targets the proxy, then the proxy
// loses its cell so that messages sent while the popup is freed cannot reach a half destroyed
// object. The proxy itself is freed last, since freeWell needs it to detach from the well.
ColorCustomComponent::~ColorCustomComponent()
{
    if (DataViewComponent *o = getOwner()) {
        if (o->popupCell == this) o->popupCell = nullptr;
        if (popupOpen || colourPopup) o->deleteClickScreen();
    }
    if (proxy) P(proxy)->cell = nullptr;
    if (colourPopup) {
        object *p = colourPopup;
        colourPopup = nullptr;
        object_free(p);
    }
    freeWell();
    if (proxy) object_free(proxy);
    proxy = nullptr;
}

// Three or four values make a colour cell, and a single dictionary makes a fill cell. Anything
// else, including a failed read, which counts as zero values, leaves the last colour or fill
// showing.
void ColorCustomComponent::setState()
{
    DataViewComponent *o = getOwner();
    if (!o) return;
    atom values[4];
    long count = 4;
    if (o->getSectionCellValues(getSection(), getRow(), getColumn(), &count, values) != 0) count = 0;
    count = std::min(count, 4L);
    if (count >= 3) {
        // With three values the alpha is taken as 1, so 0.2 0.4 0.6 becomes the bytes 51, 102, 153
        // and 255.
        jrgba c{atom_getfloat(values), atom_getfloat(values + 1), atom_getfloat(values + 2),
                count >= 4 ? atom_getfloat(values + 3) : 1.0};
        colour = from_jrgba(c);
        fillMode = false;
    } else if (count == 1 && atom_gettype(values) == atomtype_obj) {
        auto *d = static_cast<object *>(atom_getobj(values));
        if (d && !object_isnogood(d) && object_classname(d) == S("dictionary")) {
            fillspec_fromdictionary(reinterpret_cast<dictionary *>(d), &fill);
            fillMode = true;
        }
    }
    // An open chooser follows the cell: a value that arrives from the table is passed on to the
    // well the popup works on.
    if (colourWell && !object_isnogood(colourWell)) {
        if (fillMode) {
            t_fillspec f = fill;
            object_method(colourWell, S("set"), &f, reinterpret_cast<void *>(1), reinterpret_cast<void *>(0));
        } else {
            const jrgba c = to_jrgba(colour);
            object_attr_setjrgba(colourWell, S("color"), &c);
        }
    }
    repaint();
}

// The changing flag keeps begin and end paired towards the owner. A nested begin returns false and
// sends nothing, and notifyEnd without a begin does nothing, which lets popupHiding call it
// unconditionally.
bool ColorCustomComponent::notifyBegin()
{
    if (changing) return false;
    if (DataViewComponent *o = getOwner()) o->notifyBeginChange(getSection(), getRow(), getColumn());
    changing = true;
    return true;
}

void ColorCustomComponent::notifyEnd()
{
    if (!changing) return;
    if (DataViewComponent *o = getOwner()) o->notifyEndChange(getSection(), getRow(), getColumn());
    changing = false;
}

// Only the table's value is written here. The colour member changes when setState reads the value
// back.
void ColorCustomComponent::handleColorChange(const jrgba *c)
{
    DataViewComponent *o = getOwner();
    if (!c || !o) return;
    atom values[4];
    jrgba copy = *c;
    jrgba_to_atoms(&copy, values);
    o->setSectionCellValues(getSection(), getRow(), getColumn(), 4, values);
    repaint();
}

void ColorCustomComponent::handleGradientColorChange(const t_fillspec *f, bool inTransaction)
{
    if (!f) return;
    DataViewComponent *o = getOwner();
    if (fillMode) {
        // Unlike a plain colour, the fill is stored at once, so the repaint shows it even when
        // there is no owner to send it to.
        fill = *f;
        if (!inTransaction) notifyBegin();
        if (o) {
            dictionary *d = dictionary_new();
            fillspec_setdictionary(&fill, d);
            atom a;
            atom_setobj(&a, d);
            o->setSectionCellValues(getSection(), getRow(), getColumn(), 1, &a);
        }
        if (!inTransaction) notifyEnd();
        repaint();
        return;
    }
    jrgba c = f->color;
    if (!inTransaction) notifyBegin();
    handleColorChange(&c);
    if (!inTransaction) notifyEnd();
}

void ColorCustomComponent::paint(juce::Graphics &g)
{
    // The swatch is at most 100 wide and leaves a margin of 4 at the sides and 3 above and below.
    // A cell of 150 by 20 gets a swatch of 100 by 14 with corners of radius 7. A cell no wider
    // than 8 or no higher than 6 gets none.
    const float w = std::min(static_cast<float>(getWidth() - 8), 100.0f);
    const float h = static_cast<float>(getHeight() - 6);
    if (w > 0 && h > 0) {
        const juce::Rectangle<float> swatch(4, 3, w, h);
        const float corner = h / 2;
        if (fillMode) {
            juce::FillType type;
            jgraphics_filltype_from_fillspec(&fill, 4, 3, w, h, type);
            g.setFillType(type);
        } else if (colour.getAlpha() != 255) {
            const float cx = w / 2 + 4, cy = h / 2 + 3;
            const juce::Colour overBlack = juce::Colours::black.overlaidWith(colour);
            const juce::Colour overWhite = juce::Colours::white.overlaidWith(colour);
            // The gradient's axis is so short that it acts as an edge along the diagonal from
            // bottom left to top right. For a swatch of 100 by 14 it runs about 2 pixels through
            // the centre. The upper left half shows the colour over black and the lower right half
            // over white, which makes the transparency visible.
            g.setGradientFill(juce::ColourGradient(overBlack, cx - 0.01f * h, cy - 0.01f * w, overWhite,
                                                   cx + 0.01f * h, cy + 0.01f * w, false));
        } else {
            g.setColour(colour);
        }
        g.fillRoundedRectangle(swatch, corner);
        // One outline is drawn, and a colour hovering for a drop wins over an open popup.
        if (dropHover) {
            g.setColour(theme("patcher_box_selection", juce::Colours::blue));
            g.drawRoundedRectangle(swatch, corner, 2);
        } else if (popupOpen) {
            g.setColour(theme("text_editingcolor", juce::Colours::orange));
            g.drawRoundedRectangle(swatch, corner, 2);
        } else {
            g.setColour(theme("ruvwindow_posttext", juce::Colours::grey));
            g.drawRoundedRectangle(swatch, corner, 1);
        }
    }
    // The base class draws its bottom line without setting a colour, so the line takes the outline
    // colour set last above.
    DataTableComponent::paint(g);
}

void ColorCustomComponent::mouseDown(const juce::MouseEvent &)
{
    DataViewComponent *o = getOwner();
    if (o && o->menuShowing) {
        inputAttemptWhenModal();
        return;
    }
}

void ColorCustomComponent::mouseDrag(const juce::MouseEvent &e)
{
    // The drag callback repeats while the pointer moves, and dragStarted lets only the first one
    // start a drag. Fill cells cannot be dragged out.
    if (!e.mouseWasDraggedSinceMouseDown() || fillMode || dragStarted) return;
    DataViewComponent *o = getOwner();
    if (o && o->menuShowing) return;
    auto *container = juce::DragAndDropContainer::findParentDragContainerFor(this);
    if (!container) return;
    const int side = getHeight();
    juce::Image image(juce::Image::ARGB, side, side, true);
    {
        juce::Graphics ig(image);
        ig.fillAll(colour);
        ig.setColour(juce::Colours::black);
        ig.drawRect(0, 0, side, side, 1);
    }
    image.multiplyAllAlphas(0.9f);
    const jrgba c = to_jrgba(colour);
    const char *text = jdrag_color_tostring(getLabel(), c.red, c.green, c.blue, c.alpha);
    dragStarted = true;
    // The offset places the image where the cell's left end is: a press at 30, 8 puts the image's
    // corner 30 left of and 8 above the pointer.
    const juce::Point<int> offset(-e.getMouseDownX(), -e.getMouseDownY());
    container->startDragging(juce::String::fromUTF8(text ? text : ""), this, juce::ScaledImage(image), true,
                             &offset);
}

void ColorCustomComponent::mouseUp(const juce::MouseEvent &e)
{
    DataViewComponent *o = getOwner();
    if (o && o->menuShowing) {
        inputAttemptWhenModal();
        return;
    }
    dragStarted = false;
    // The chooser opens on release and not on press, so that a press can still turn into a drag.
    if (e.mouseWasDraggedSinceMouseDown()) return;
    notifyClicked();
    popUpColourSelector();
}

bool ColorCustomComponent::returnKeyPressed()
{
    popUpColourSelector();
    return true;
}

void ColorCustomComponent::ownerClosing(bool)
{
    hidePopup();
}

// Opens in a fixed order: patcher, well, click screen, popup. The popup takes the well as an
// argument, so the well must exist first. Each failure undoes the steps already taken, leaving no
// screen over the table and no stray well.
void ColorCustomComponent::popUpColourSelector()
{
    DataViewComponent *o = getOwner();
    if (!o || !proxy) return;
    // For half a second after a hiding, requests are ignored. After a hiding at 10000 a click at
    // 10300 does nothing, and one at 10500 opens the popup again.
    if (now_ms() - P(proxy)->hiddenTime < 500) return;
    object *view = o->getPatcherView();
    if (!view || !patcherview_get_patcher(view)) return;
    if (colourPopup) hidePopup();
    freeWell();
    dictionary *pd = dictionary_sprintf("@defrect 0 0 100 100 @presentation 0 @noedit 1");
    if (!pd) return;
    atom pa;
    atom_setobj(&pa, pd);
    wellPatcher = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &pa));
    object_free(pd);
    if (!wellPatcher) return;
    symbol *label = getLabel() ? getLabel() : S("color");
    object *well =
        newobject_sprintf(wellPatcher,
                          "@ruvclass colorwell @patching_rect -100 -100 10 10 @colorattrname %s @bgcolor 0 "
                          "0 0 1 @preview default @captiontext %s @draggable 0 @dragrole color "
                          "@isfillattr %ld @hidden 1",
                          *label->name ? label->name : "color", "\"\"", fillMode ? 1L : 0L);
    if (!well) {
        freeWell();
        return;
    }
    colourWell = well;
    // Attaching is what brings the well's messages to proxy_notify. The popup is attached the same
    // way below.
    object_attach_byptr_register(proxy, colourWell, S("nobox"));
    o->addClickScreen(proxy);
    if (fillMode) {
        t_fillspec f = fill;
        object_method(colourWell, S("set"), &f, reinterpret_cast<void *>(1), reinterpret_cast<void *>(0));
    } else {
        const jrgba c = to_jrgba(colour);
        object_attr_setjrgba(colourWell, S("color"), &c);
    }
    atom args[3];
    atom_setobj(args, colourWell);
    atom_setlong(args + 1, 0);
    atom_setlong(args + 2, fillMode ? 8 : 0);
    colourPopup = static_cast<object *>(object_new_typed(S("nobox"), S("colorpopup"), 3, args));
    if (!colourPopup) {
        o->deleteClickScreen();
        freeWell();
        return;
    }
    object_attach_byptr_register(proxy, colourPopup, S("nobox"));
    const juce::Rectangle<int> onScreen = getScreenBounds();
    rect r{double(onScreen.getX()), double(onScreen.getY()), double(onScreen.getWidth()),
           double(onScreen.getHeight())};
    object_method(colourPopup, S("show"), view, view, &r);
    // While this flag is set, proxy_clickinscreen ignores presses, so it has to be cleared for the
    // new popup before the table can close it.
    P(proxy)->popupFreed = false;
    o->popupCell = this;
    changing = false;
    popupOpen = true;
    repaint();
}

// The proxy must detach while the well is still alive. The well is not freed by itself, because it
// was made inside wellPatcher and goes with it. Calling this with nothing open is harmless.
void ColorCustomComponent::freeWell()
{
    if (colourWell && !object_isnogood(colourWell) && proxy) object_detach_byptr(proxy, colourWell);
    colourWell = nullptr;
    if (wellPatcher) object_free(wellPatcher);
    wellPatcher = nullptr;
}

void ColorCustomComponent::hidePopup()
{
    DataViewComponent *o = getOwner();
    if (colourPopup) {
        object *p = colourPopup;
        // The member is cleared before the free because freeing makes the proxy call back into
        // this cell. popupHiding then sees no popup and hands the well to dropWellLater, after
        // which freeWell below finds nothing left to do.
        colourPopup = nullptr;
        object_free(p);
    }
    freeWell();
    if (o && o->popupCell == this) o->popupCell = nullptr;
    if (o) o->deleteClickScreen();
}

void ColorCustomComponent::popupHiding()
{
    notifyEnd();
    popupOpen = false;
    repaint();
    if (DataViewComponent *o = getOwner()) o->deleteClickScreen();
    // A popup that only hides still exists and refers to the well, so the well stays until the
    // popup is freed or another one is opened.
    if (!colourPopup) dropWellLater();
}

void ColorCustomComponent::dropWellLater()
{
    // The well or its popup is telling of the closing right now: the well goes once
    // that is done.
    if (!wellPatcher) return;
    if (colourWell && !object_isnogood(colourWell) && proxy) object_detach_byptr(proxy, colourWell);
    // Both pointers are cleared right away, although the patcher lives until the queue runs. A new
    // popup can therefore build its own well in the meantime, and freeWell cannot free the old
    // patcher twice.
    defer_low(wellPatcher, reinterpret_cast<method>(object_free), nullptr, 0, nullptr);
    wellPatcher = nullptr;
    colourWell = nullptr;
}

void ColorCustomComponent::popupFreed()
{
    // Clearing the pointer first sends popupHiding into its branch that drops the well. If the
    // hiding was already reported, only the well is left to drop.
    colourPopup = nullptr;
    if (popupOpen)
        popupHiding();
    else
        dropWellLater();
}

bool ColorCustomComponent::isInterestedInDragSource(const SourceDetails &details)
{
    jdrag *d = jdrag_fromstring(details.description.toString().toRawUTF8());
    if (!d) return false;
    jdrag_clearactions(d);
    return jdrag_matchdragrole(d, S("attribute"), 0) || jdrag_matchdragrole(d, S("color"), 0);
}

void ColorCustomComponent::itemDragEnter(const SourceDetails &)
{
    dropHover = true;
    repaint();
}

void ColorCustomComponent::itemDragExit(const SourceDetails &)
{
    dropHover = false;
    repaint();
}

void ColorCustomComponent::itemDropped(const SourceDetails &details)
{
    jdrag *d = jdrag_fromstring(details.description.toString().toRawUTF8());
    if (d && jdrag_matchdragrole(d, S("color"), 0) && !jdrag_matchdragrole(d, S("attribute"), 0)) {
        object *dragged = jdrag_getobject(d, 0);
        long ac = 0;
        atom *av = nullptr;
        jrgba c{};
        if (dragged && object_attr_getvalueof(dragged, S("color"), &ac, &av) == RUV_ERR_NONE &&
            atoms_to_jrgba(ac, av, &c) == RUV_ERR_NONE) {
            // The drop is framed as one complete change, like a single edit in the chooser.
            notifyBegin();
            handleColorChange(&c);
            notifyEnd();
        }
        // The attribute call allocates the values because it was given a null pointer. They are
        // freed here even when they could not be converted to a colour.
        if (av) sysmem_freeptr(av);
    }
    dropHover = false;
    repaint();
}
