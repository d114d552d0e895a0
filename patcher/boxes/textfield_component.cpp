// Box text inside the box component: where it sits, and the field drawing it on a
// drawing context in canvas units that the view holds only while it draws.
#include "patcher/boxes/textfield_component.h"

#include <cmath>

#include "graphics/jgraphics/jgraphics_internal.h"
#include "patcher/boxes/box_component.h"
#include "patcher/view/patcher_component.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jgraphics.h"
#include "ruv/jpatcher_api.h"
#include "ruv/patcherview.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

// The field's margins: left, top, right, bottom, in canvas units.
void text_margins(object *field, double m[4])
{
    // These zeros stand when the box has no text field.
    m[0] = m[1] = m[2] = m[3] = 0;
    if (field) object_attr_getdouble_array(field, gensym("textmargins"), 4, m);
    // A NaN or infinite margin would otherwise reach std::lround in updateComponentBounds, whose
    // result is then unspecified.
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(m[i])) m[i] = 0;
}

}  // namespace

TextfieldComponent::TextfieldComponent(BoxComponent &owner) : owner_(owner)
{
    text_margins(getTextField(), margins_);
    setInterceptsMouseClicks(false, false);
    setWantsKeyboardFocus(false);
    // The box paints its own background: the text lies over it.
    setOpaque(false);
}

TextfieldComponent::~TextfieldComponent() = default;

// Asks the box on each call rather than keeping a pointer; paintText and text_margins both accept
// a null answer.
object *TextfieldComponent::getTextField() const
{
    return jbox_get_textfield(owner_.getBox());
}

void TextfieldComponent::somethingChanged()
{
    repaint();
}

void TextfieldComponent::updateComponentBounds(bool marginsChanged)
{
    if (marginsChanged) text_margins(getTextField(), margins_);
    const double *m = margins_;
    double x = 0, y = 0, w = 0, h = 0;
    owner_.getBoundsCanvasRelative(x, y, w, h);
    const double zoom = owner_.getZoomController().getZoomFactor();
    const int margin = owner_.getMarginForScreen();
    // The box's canvas rectangle includes kMargin on each side, so that comes off along with the
    // text margins. Position and size are scaled separately: at zoom 2 a left text margin of 3
    // puts the component 6 pixels past the owner's screen margin.
    const double width = w - 2 * BoxComponent::kMargin - m[0] - m[2];
    const double height = h - 2 * BoxComponent::kMargin - m[1] - m[3];
    const int left = margin + static_cast<int>(std::lround(m[0] * zoom));
    const int top = margin + static_cast<int>(std::lround(m[1] * zoom));
    // Text margins larger than the box give a negative size, which becomes 0; paintText then draws
    // nothing.
    setBounds(left, top, std::max(0, static_cast<int>(std::lround(width * zoom))),
              std::max(0, static_cast<int>(std::lround(height * zoom))));
    if (editor_) editor_->setBounds(getLocalBounds());
}

void TextfieldComponent::updateMouseInterception()
{
    const bool editing = isEditing();
    setInterceptsMouseClicks(editing, editing);
}

void TextfieldComponent::paintText(juce::Graphics &g)
{
    object *field = getTextField();
    object *view = owner_.getCanvas().getView();
    if (!field || !view || isEditing()) return;
    const double zoom = owner_.getZoomController().getZoomFactor();
    // Written as a negation so that a NaN zoom is refused too, before the divisions by zoom below.
    if (!(zoom > 0) || getWidth() <= 0 || getHeight() <= 0) return;
    const juce::Graphics::ScopedSaveState saved(g);
    // The origin moves first, because getLocalBounds starts at 0, 0 and must clip at this
    // component's place in the box.
    g.setOrigin(getPosition());
    g.reduceClipRegion(getLocalBounds());
    // The context's size is in canvas units: 300 pixels at zoom 1.5 make 200.
    t_jgraphics *context = jgraphics_create_internal(
        g, juce::AffineTransform::scale(static_cast<float>(zoom)), getWidth() / zoom, getHeight() / zoom);
    if (!context) return;
    patcherview_set_jgraphics(view, context);
    object_method(field, gensym("paint"), view);
    // Cleared before the context is destroyed, so the view is not left pointing to a freed one.
    patcherview_set_jgraphics(view, nullptr);
    jgraphics_destroy(context);
}
