// The SVG button box's component: an SVG drawing recoloured by the box's remap lists
// for the mouse and toggle state, pulsing on request, telling the box of mouse
// enter, leave, down and up. The box reaches it through the table of faces.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

#include "graphics/jgraphics/drawableremapper.h"
#include "ruv/core.h"
#include "ruv/jgraphics_types.h"

class RUV_API SvgButtonComponent : public juce::Component, public juce::Timer, public juce::TooltipClient {
public:
    SvgButtonComponent(object *box, object *view, symbol *filename);
    ~SvgButtonComponent() override;

    void setFilename(symbol *filename);
    // Drops the file from the icon cache and reads it again.
    void reload();
    void setToggleMode(bool on) { toggleMode_ = on; }
    // Repaints when the state changes.
    void setState(int state);
    int getState() const { return state_; }
    void setKeepProportions(bool on) { keepProportions_ = on; }
    void setDrawContentArea(bool on) { drawContentArea_ = on; }
    void startPulsing();
    void stopPulsing();
    float getOpacity() const { return opacity_; }
    bool hasDrawing() const { return drawing_ != nullptr; }

    void mouseMove(const juce::MouseEvent &) override {}
    void mouseEnter(const juce::MouseEvent &) override;
    void mouseExit(const juce::MouseEvent &) override;
    void mouseDown(const juce::MouseEvent &) override;
    void mouseDrag(const juce::MouseEvent &) override {}
    void mouseUp(const juce::MouseEvent &) override;
    void paint(juce::Graphics &g) override;
    void timerCallback() override;
    juce::String getTooltip() override { return {}; }

private:
    void load(bool again);
    // The remapped copy for the lists the box has now, made again only when they change.
    const juce::Drawable *remapped();

    object *box_;
    symbol *filename_;
    std::unique_ptr<juce::Drawable> drawing_;  // our own copy of the cached drawing
    std::unique_ptr<DrawableRemapper> remapper_;
    std::unique_ptr<juce::Drawable> copy_;
    std::vector<double> copyKey_;  // the pairs the copy was made with
    bool toggleMode_ = false;
    int state_ = 0;
    bool keepProportions_ = true;
    float opacity_ = 1.0f;
    bool drawContentArea_ = false;
    float pulseStep_ = 0.05f;
    bool over_ = false, down_ = false;
};
