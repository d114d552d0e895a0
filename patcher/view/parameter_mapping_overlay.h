// The translucent layer a canvas shows over its boxes while parameter mappings are
// learned: mappable boxes tinted in the colour of the learning source, the learning
// focus outlined, boxes that could become parameters framed with dashes, mapped boxes
// marked, the rest washed over; clicks choose the box that learns.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ruv/core.h"

class BoxComponent;
class PatcherComponent;

class RUV_API ParameterMappingOverlay : public juce::Component {
public:
    explicit ParameterMappingOverlay(PatcherComponent *canvas);
    ~ParameterMappingOverlay() override;

    void mouseEnter(const juce::MouseEvent &) override {}
    void mouseExit(const juce::MouseEvent &) override {}
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &) override {}
    void mouseUp(const juce::MouseEvent &) override {}
    void paint(juce::Graphics &g) override;

    // Learn mode of the canvas's view; rgb, when given, is the source's colour.
    void enableMapping(bool on, symbol *srctype, const double *rgb);
    // Fades the overlay in or out, or repaints it when it already shows as asked.
    void updateVisibility(bool show);
    // Gives the box's parameter the learning focus; false when the box has none.
    bool enableLearningForBoxComponent(BoxComponent *box);

    juce::Colour getColour() const { return colour_; }
    symbol *getSourceType() const { return srctype_; }
    bool getDraws() const { return draws_; }

private:
    PatcherComponent *canvas_;
    juce::Colour colour_;
    symbol *srctype_;
    bool draws_;
};
