// The code box's face in one patcher view.
#include "editor/texteditor/codeboxcomponent.h"

#include <algorithm>
#include <cmath>

#include "editor/components/editor_look.h"
#include "graphics/jgraphics/drawableremapper.h"
#include "kernel/system/translation_string.h"
#include "patcher/view/components/box_component.h"
#include "patcher/view/patcher_component.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

// Null until a load succeeds, so paint has to cope with a missing icon.
std::unique_ptr<juce::Drawable> g_icon;

// The header band's top edge with its two rounded corners, from (0, r) to (w, r).
void add_top(juce::Path &p, float w, float r)
{
    p.quadraticTo(0, 0, r, 0);
    p.lineTo(w - r, 0);
    p.quadraticTo(w, 0, w, r);
}

}  // namespace

CodeBoxComponent::CodeBoxComponent(object *codebox) : owner_(codebox)
{
    record_ = std::make_unique<JedTextEditor>(codebox);
    // Measured before any zoom is applied, because zoomTo scales from this height.
    baseFontHeight_ = getEditor().getFont().getHeight();
    addAndMakeVisible(record_->getContainer());
    loadCompileIcon();
    resized();
    getEditor().addJedListener(this);
}

CodeBoxComponent::~CodeBoxComponent()
{
    // The listener goes first: getEditor() reaches through record_, which the next line destroys.
    getEditor().removeJedListener(this);
    record_.reset();
}

void CodeBoxComponent::loadCompileIcon()
{
    if (g_icon) return;
    char name[MAX_PATH_CHARS] = "compile.svg";
    short path = 0;
    long type = 0;
    char absolute[MAX_PATH_CHARS] = "";
    juce::File file;
    if (locatefile_extended(name, &path, &type, nullptr, 0) == 0 &&
        path_toabsolutesystempath(path, name, absolute) == 0) {
        file = juce::File(juce::String::fromUTF8(absolute));
    } else if (path_standardfolder(PATH_FOLDER_RESOURCES, absolute) == 0) {
        // The icons the program ships sit in its resources even off the search path.
        file = juce::File(juce::String::fromUTF8(absolute)).getChildFile("icons").getChildFile(name);
    }
    if (!file.existsAsFile()) return;
    std::unique_ptr<juce::XmlElement> svg = juce::parseXML(file);
    if (svg) g_icon = juce::Drawable::createFromSVG(*svg);
}

const juce::Drawable *CodeBoxComponent::getCompileIcon()
{
    return g_icon.get();
}

// Scales the base height, not the current one, so zooms do not compound: with a base of 12, zoom
// 1.5 gives 18 and a following zoom 2 gives 24, not 36. The margins depend on the zoom too, hence
// the new layout even when the component keeps its size.
void CodeBoxComponent::zoomTo(float z)
{
    zoom_ = z;
    getEditor().setFont(getEditor().getFont().withHeight(z * baseFontHeight_));
    resized();
}

// At zoom 1 the band is 17 high, so the zone runs from x 10 to 23.6 over the lowest 13.6 pixels.
// It shares its top left corner with the icon drawn in paint, which is only 10.2 wide.
bool CodeBoxComponent::inButtonZone(juce::Point<float> p) const
{
    const float b = bandHeight(), z = zoom_, h = (float)getHeight();
    return p.x >= 10 * z && p.x <= 10 * z + 0.8f * b && p.y >= h - 0.8f * b && p.y <= h;
}

void CodeBoxComponent::compile()
{
    if (owner_ && !object_isnogood(owner_)) object_method(owner_, gensym("compile"));
}

void CodeBoxComponent::evaluate()
{
    compile();
}

// With margin 4 at zoom 1, a 200 by 100 component puts the editor at (4, 16), 192 by 68. Sizes
// stop at 0 for a box smaller than its frame. setMargin and setInsidebar only store their values,
// so a change shows after the next call here.
void CodeBoxComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    const int m = (int)std::lround(margin_ * zoom_);
    if (insidebar_) {
        record_->getContainer().setBounds(m, 0, std::max(0, w - 2 * m), std::max(0, h));
    } else {
        const int t = (int)std::lround(16 * zoom_);
        record_->getContainer().setBounds(m, t, std::max(0, w - 2 * m), std::max(0, h - 2 * t));
    }
}

void CodeBoxComponent::paint(juce::Graphics &g)
{
    if (insidebar_) return;
    const float w = (float)getWidth(), h = (float)getHeight(), z = zoom_;
    const float b = bandHeight(), r = 10 * z;
    double rgba[4] = {0.49, 0.5, 0.52, 1};
    if (owner_ && !object_isnogood(owner_)) object_attr_getdouble_array(owner_, gensym("bgcolor"), 4, rgba);
    g.setColour(juce::Colour::fromFloatRGBA((float)rgba[0], (float)rgba[1], (float)rgba[2], (float)rgba[3]));

    juce::Path header;
    header.startNewSubPath(0, b);
    header.lineTo(0, r);
    add_top(header, w, r);
    header.lineTo(w, b);
    header.closeSubPath();
    g.fillPath(header);
    // The side bands reach one zoomed pixel into the header and the bottom band, so rounding at a
    // fractional zoom leaves no gap between the pieces.
    const float side = z * margin_ + 1;
    g.fillRect(juce::Rectangle<float>(0, b - z, side, h - 2 * b + 2 * z));
    g.fillRect(juce::Rectangle<float>(w - side, b - z, side, h - 2 * b + 2 * z));
    g.fillRect(juce::Rectangle<float>(0, h - b, w, h));

    juce::Path outline;
    outline.startNewSubPath(0, h);
    outline.lineTo(0, r);
    add_top(outline, w, r);
    outline.lineTo(w, h);
    outline.closeSubPath();
    g.setColour(juce::Colours::darkgrey.withAlpha(0.7f));
    g.strokePath(outline, juce::PathStrokeType(z));

    const juce::Font font(juce::Font::getDefaultMonospacedFontName(), 12.5f * z, juce::Font::bold);
    const juce::String label = String_tr("CodeBox");
    const float labelWidth = font.getStringWidthFloat(label);
    g.setFont(font);
    g.setColour(juce::Colour(235, 234, 238));
    // The text area is as tall as the component but shifted to centre on 8 * z, the middle of the
    // 16 * z header: for a height of 100 at zoom 1 it starts at -42.
    g.drawText(label, (int)std::lround(w - labelWidth - 5 * z), (int)std::lround((16 * z - h) * 0.5f),
               (int)std::ceil(labelWidth), (int)h, juce::Justification::centredLeft, true);

    if (const juce::Drawable *icon = getCompileIcon()) {
        // Remapping yields a copy, so the shared icon keeps its black and can be recoloured at the
        // next paint.
        DrawableRemapper remapper(icon);
        remapper.setMapColor(juce::Colours::black,
                             editor_theme_colour(overButton_ ? "toolbar_enabled_on" : "toolbar_enabled_off",
                                                 juce::Colours::black));
        if (std::unique_ptr<juce::Drawable> copy = remapper.createRemappedCopy())
            copy->drawWithin(g, juce::Rectangle<float>(10 * z, h - 0.8f * b, 0.6f * b, 0.6f * b),
                             juce::RectanglePlacement::centred, 1.0f);
    }
}

juce::Component *CodeBoxComponent::enclosingBox() const
{
    return findParentComponentOfClass<BoxComponent>();
}

void CodeBoxComponent::mouseMove(const juce::MouseEvent &e)
{
    if (insidebar_) return;
    const bool over = inButtonZone(e.position);
    if (over == overButton_) return;
    overButton_ = over;
    repaint();
}

void CodeBoxComponent::mouseExit(const juce::MouseEvent &)
{
    if (!overButton_) return;
    overButton_ = false;
    repaint();
}

// forwarding_ marks a press on the frame that belongs to the enclosing box, so that the drag and
// the release follow it there. It is set before the call, so a press that comes back in from the
// box is not forwarded again.
void CodeBoxComponent::mouseDown(const juce::MouseEvent &e)
{
    if (insidebar_) return;
    if (inButtonZone(e.position)) {
        buttonPressed_ = true;
        repaint();
        return;
    }
    if (auto *canvas = findParentComponentOfClass<PatcherComponent>()) canvas->grabKeyboardFocus();
    juce::Component *box = enclosingBox();
    if (box && !forwarding_) {
        forwarding_ = true;
        box->mouseDown(e.getEventRelativeTo(box));
    } else {
        forwarding_ = true;
    }
}

void CodeBoxComponent::mouseDrag(const juce::MouseEvent &e)
{
    if (!forwarding_) return;
    if (juce::Component *box = enclosingBox()) {
        // Cleared during the call so that a drag handed back here is ignored, then set again for
        // the next one.
        forwarding_ = false;
        box->mouseDrag(e.getEventRelativeTo(box));
        forwarding_ = true;
    }
}

// A forwarded press ends at the box and never compiles, even when released over the button.
// Otherwise the press must begin and end in the zone, so sliding off before letting go cancels it.
void CodeBoxComponent::mouseUp(const juce::MouseEvent &e)
{
    if (forwarding_) {
        forwarding_ = false;
        if (juce::Component *box = enclosingBox()) box->mouseUp(e.getEventRelativeTo(box));
        return;
    }
    if (insidebar_) return;
    const bool inside = inButtonZone(e.position);
    if (inside && buttonPressed_)
        compile();
    else if (!inside)
        overButton_ = false;
    buttonPressed_ = false;
    repaint();
}
