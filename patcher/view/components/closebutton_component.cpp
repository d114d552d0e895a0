// The close button: a filled circle with a cross in the theme's toolbar colours, whose
// clicks send "click" to the box that owns it.
#include "patcher/view/components/closebutton_component.h"

#include "graphics/jgraphics/jcolor_juce.h"
#include "objects/ui/faces.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

void CloseButtonBoxListener::buttonClicked(juce::Button *)
{
    if (owner_ && !object_isnogood(owner_)) object_method(owner_, gensym("click"));
}

CloseButton::CloseButton(const juce::String &name) : juce::Button(name)
{
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    setBroughtToFrontOnMouseClick(false);
}

CloseButton::~CloseButton()
{
    if (boxListener_) removeListener(boxListener_.get());
}

void CloseButton::setColours(juce::Colour, juce::Colour, juce::Colour)
{
    repaint();
}

void CloseButton::setOwner(object *owner)
{
    if (boxListener_) removeListener(boxListener_.get());
    boxListener_ = std::make_unique<CloseButtonBoxListener>(owner);
    addListener(boxListener_.get());
}

void CloseButton::paintButton(juce::Graphics &g, bool, bool)
{
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    juce::Path circle;
    circle.addEllipse(0, 0, w, h);
    circle.setUsingNonZeroWinding(false);
    g.setColour(jcolor_juce("toolbar_enabled_off", juce::Colour(0xff8c8c8c)));
    g.fillPath(circle);
    // The inset is taken from the width for both axes.
    const float i = 0.3f * w;
    g.setColour(jcolor_juce("toolbar_background_active", juce::Colours::white));
    g.drawLine(i, i, w - i, h - i, 1.0f);
    g.drawLine(w - i, i, i, h - i, 1.0f);
}

namespace {

// The "closebutton" box below puts one in each view that shows it.
[[maybe_unused]] const bool g_faces_installed = [] {
    UiFaces &faces = ui_faces();
    faces.closebutton_new = [](object *owner) -> void * {
        auto *button = new CloseButton(juce::String());
        button->setOwner(owner);
        button->setVisible(true);
        return button;
    };
    faces.closebutton_free = [](void *button) { delete static_cast<CloseButton *>(button); };
    return true;
}();

}  // namespace
