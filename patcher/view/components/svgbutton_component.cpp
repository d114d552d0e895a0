// The SVG button: a copy of the box's SVG file recoloured by the box's five lists of
// colour pairs for the state it is in, pulsing on request, telling the box of mouse
// enter, leave, down and up. The "svgcolor" box below the canvas reaches it through
// the table of faces filled in here.
#include "patcher/view/components/svgbutton_component.h"

#include <algorithm>
#include <vector>

#include "objects/ui/faces.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/jsvg.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

// Draws an SVG whose colours are exchanged, at paint time, for pairs asked of the box. The box's
// calls arrive through the function table and `set`, which reach the component by a weak handle;
// most of them change a field and request a repaint. Mouse events do the same and also notify the
// box. paint then calls remapped, which picks the colour lists for the current mouse and toggle
// state and rebuilds the recoloured copy only if the pairs differ from the last ones. load is the
// one place where the drawing is replaced, and it discards that copy.
symbol *S(const char *s)
{
    return gensym(s);
}

// Guards the messages and attribute reads that only this class of box is asked for; a null or
// invalid object counts as no match.
bool is_svgcolor(object *o)
{
    return o && !object_isnogood(o) && object_classname(o) == S("svgcolor");
}

using Watch = juce::Component::SafePointer<SvgButtonComponent>;

void set(void *watch, int setting, long value, symbol *filename)
{
    // The handle turns null when the component is deleted, so settings that arrive later are
    // ignored.
    SvgButtonComponent *c = static_cast<Watch *>(watch)->getComponent();
    if (!c) return;
    // Switches take any nonzero value as on; kSvgState uses the number itself.
    const bool on = value != 0;
    switch (setting) {
        case kSvgRepaint:
            c->repaint();
            break;
        case kSvgState:
            c->setState(static_cast<int>(value));
            break;
        case kSvgPulsing:
            on ? c->startPulsing() : c->stopPulsing();
            break;
        case kSvgReload:
            c->reload();
            break;
        case kSvgFilename:
            c->setFilename(filename);
            break;
        case kSvgToggleMode:
            c->setToggleMode(on);
            break;
        case kSvgVisible:
            c->setVisible(on);
            break;
        case kSvgDrawContentArea:
            c->setDrawContentArea(on);
            break;
        case kSvgKeepProportions:
            c->setKeepProportions(on);
            break;
        default:
            break;
    }
}

// Initialising this constant runs the lambda when the program or library is loaded, which fills
// the table without an explicit call.
[[maybe_unused]] const bool g_faces_installed = [] {
    UiFaces &faces = ui_faces();
    faces.svgbutton_new = [](object *box, object *view, symbol *filename) -> void * {
        return new SvgButtonComponent(box, view, filename);
    };
    faces.svgbutton_free = [](void *button) { delete static_cast<SvgButtonComponent *>(button); };
    // The watch is a separate heap object with its own release, svgbutton_forget. Deleting the
    // button leaves the watch valid but empty, and deleting the watch leaves the button alone.
    faces.svgbutton_watch = [](void *button) -> void * {
        return new Watch(static_cast<SvgButtonComponent *>(button));
    };
    faces.svgbutton_forget = [](void *watch) { delete static_cast<Watch *>(watch); };
    faces.svgbutton_set = set;
    return true;
}();

}  // namespace

SvgButtonComponent::SvgButtonComponent(object *box, object *, symbol *filename)
    : box_(box), filename_(filename)
{
    // Together with the next line this keeps a click on the button from taking the keyboard focus
    // away from another component.
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    load(false);
}

SvgButtonComponent::~SvgButtonComponent()
{
    stopTimer();
}

// The cached drawing is copied: another box reloading the same file drops the cache's.
void SvgButtonComponent::load(bool again)
{
    if (again) {
        // Only a drawing that was loaded before can be reloaded. The cache entry has to go before
        // the load below, which could otherwise return the old drawing.
        if (!drawing_) return;
        jsvg_uncache_drawable(filename_);
    }
    void *found = nullptr;
    if (filename_ && filename_ != S("")) jsvg_load_drawable(filename_, &found);
    auto *cached = static_cast<juce::Drawable *>(found);
    // A reload that finds nothing keeps the present drawing, remapper and recoloured copy in
    // place.
    if (again && !cached) return;
    drawing_ = cached ? cached->createCopy() : nullptr;
    // The remapper is given a raw pointer into drawing_, so both branches renew it as soon as the
    // drawing has been replaced.
    if (again || !remapper_)
        remapper_ = std::make_unique<DrawableRemapper>(drawing_.get());
    else
        remapper_->setDrawable(drawing_.get());
    // The key records colour pairs but not the file. Were the copy kept, a new drawing with the
    // same pairs would still show the old picture.
    copy_.reset();
    copyKey_.clear();
    repaint();
}

void SvgButtonComponent::setFilename(symbol *filename)
{
    filename_ = filename;
    load(false);
}

void SvgButtonComponent::reload()
{
    load(true);
}

void SvgButtonComponent::setState(int state)
{
    if (state == state_) return;
    state_ = state;
    repaint();
}

void SvgButtonComponent::startPulsing()
{
    // Each pulse starts fully opaque and first fades: 0.05 every 50 ms takes about half a second
    // from 1.0 to 0.5, and as long back.
    opacity_ = 1.0f;
    pulseStep_ = 0.05f;
    startTimer(50);
}

void SvgButtonComponent::stopPulsing()
{
    stopTimer();
}

void SvgButtonComponent::timerCallback()
{
    opacity_ -= pulseStep_;
    // The step changes sign at either end, so the next tick moves the opacity back into the range.
    if (opacity_ <= 0.5f || opacity_ >= 1.0f) pulseStep_ = -pulseStep_;
    repaint();
}

void SvgButtonComponent::mouseEnter(const juce::MouseEvent &)
{
    over_ = true;
    object_notify(box_, S("mouseenter"), nullptr);
    repaint();
}

void SvgButtonComponent::mouseExit(const juce::MouseEvent &)
{
    over_ = false;
    repaint();
    object_notify(box_, S("mouseleave"), nullptr);
}

void SvgButtonComponent::mouseDown(const juce::MouseEvent &)
{
    down_ = true;
    repaint();
    object_notify(box_, S("mousedown"), nullptr);
}

void SvgButtonComponent::mouseUp(const juce::MouseEvent &e)
{
    down_ = false;
    // Flipped before the box is notified, so a state the box sets in answer has the last word. Any
    // nonzero state turns to 0.
    if (toggleMode_) state_ = state_ ? 0 : 1;
    repaint();
    if (!e.mouseWasDraggedSinceMouseDown()) object_notify(box_, S("mouseup"), nullptr);
}

// The result belongs to copy_ and is good until the next rebuild or load. It is null without a
// drawing or when the box is not an "svgcolor".
const juce::Drawable *SvgButtonComponent::remapped()
{
    if (!drawing_ || !remapper_ || !is_svgcolor(box_)) return nullptr;
    struct Asked {
        long count = 0;
        jrgba source[kSvgRemapPairs], destination[kSvgRemapPairs];
    };
    auto ask = [this](int list, Asked &a) {
        a.count = 0;
        object_method(box_, S("getremap"), reinterpret_cast<void *>(static_cast<long>(list)), &a.count,
                      a.source, a.destination);
        // The count is the box's answer; clamping it keeps the loops below within the fixed
        // arrays.
        a.count = std::clamp(a.count, 0L, static_cast<long>(kSvgRemapPairs));
    };
    Asked global, state;
    ask(kSvgRemapGlobal, global);
    bool asked = false;
    // A list without pairs lets the next one be tried, in the order down, over, on, off. So a
    // pressed, hovered button with an empty down list and three over pairs uses those three. A
    // button that is on but not hovered takes the on list even while pressed.
    if (down_) {
        ask(kSvgRemapMouseDown, state);
        asked = true;
    }
    if (over_ && (state.count == 0 || !down_)) {
        ask(kSvgRemapMouseOver, state);
        asked = true;
    }
    if (state_ && (!asked || state.count == 0 || !over_)) {
        ask(kSvgRemapOn, state);
        asked = true;
    }
    if (state.count == 0) ask(kSvgRemapOff, state);

    std::vector<double> key;
    // Each pair adds two colours of four components: 2 global and 3 state pairs need 5 * 8 + 1 =
    // 41 numbers.
    key.reserve(static_cast<size_t>(global.count + state.count) * 8 + 1);
    auto add = [&key](const Asked &a) {
        for (long i = 0; i < a.count; ++i)
            for (const jrgba *c : {&a.source[i], &a.destination[i]})
                key.insert(key.end(), {c->red, c->green, c->blue, c->alpha});
    };
    add(global);
    // Without this mark, the same pairs divided differently between the two lists would give equal
    // keys.
    key.push_back(-1);  // where the state's pairs begin
    add(state);
    if (copy_ && key == copyKey_) return copy_.get();

    auto colour = [](const jrgba &c) {
        return juce::Colour::fromFloatRGBA(static_cast<float>(c.red), static_cast<float>(c.green),
                                           static_cast<float>(c.blue), static_cast<float>(c.alpha));
    };
    // Pairs from the previous state would otherwise stay in the map and colour this copy as well.
    remapper_->clear();
    // The state's pairs go on top of the global ones.
    for (const Asked *a : {&global, &state})
        for (long i = 0; i < a->count; ++i)
            remapper_->setMapColor(colour(a->source[i]), colour(a->destination[i]));
    copy_ = remapper_->createRemappedCopy();
    copyKey_ = std::move(key);
    return copy_.get();
}

void SvgButtonComponent::paint(juce::Graphics &g)
{
    const juce::Drawable *copy = remapped();
    if (!copy) return;
    const auto *composite = dynamic_cast<const juce::DrawableComposite *>(drawing_.get());
    // Only a composite drawing has a content area; any other falls back to its drawable bounds.
    const bool contentArea = drawContentArea_ && composite;
    const juce::Rectangle<float> source =
        contentArea ? composite->getContentArea() : drawing_->getDrawableBounds();
    if (source.isEmpty()) return;
    const float b = is_svgcolor(box_) ? static_cast<float>(object_attr_getlong(box_, S("bordersize"))) : 0.0f;
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    // With b 2 in a 100 by 60 component, keeping proportions gives a 56 by 56 square at (2, 2),
    // otherwise the target is 96 by 56. The placement below scales both axes alike and centres the
    // drawing in that target.
    juce::Rectangle<float> target =
        keepProportions_
            ? juce::Rectangle<float>(b, b, std::min(w - 2 * b, h - 2 * b), std::min(w - 2 * b, h - 2 * b))
            : juce::Rectangle<float>(b, b, w - 2 * b, h - 2 * b);
    // A border that uses up the width or the height leaves nothing to draw into.
    if (target.isEmpty()) return;
    const juce::AffineTransform fit =
        juce::RectanglePlacement(juce::RectanglePlacement::centred).getTransformToFit(source, target);
    if (contentArea) {
        juce::Graphics::ScopedSaveState saved(g);
        // The transform comes before the clip, so the clip is given in the drawing's own units. It
        // cuts off shapes that reach beyond the content area, and the saved state restores both on
        // leaving the block.
        g.addTransform(fit);
        g.reduceClipRegion(
            juce::Rectangle<int>(static_cast<int>(source.getX()), static_cast<int>(source.getY()),
                                 static_cast<int>(source.getWidth()), static_cast<int>(source.getHeight())));
        copy->draw(g, opacity_);
    } else {
        copy->draw(g, opacity_, fit);
    }
}
