// The patcher window's content: the canvas over the view's background colour.
#include "patcher/view/patcher_frame.h"

#include "patcher/view/patcher_component.h"
#include "ruv/attr.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

PatcherFrameComponent::PatcherFrameComponent(object *view, PatcherComponent &canvas)
    : view_(view), canvas_(canvas)
{
    setOpaque(true);
    addAndMakeVisible(canvas_);
}

PatcherFrameComponent::~PatcherFrameComponent()
{
    removeChildComponent(&canvas_);
}

void PatcherFrameComponent::resized()
{
    canvas_.setBounds(getLocalBounds());
}

void PatcherFrameComponent::paint(juce::Graphics &g)
{
    double c[4] = {1, 1, 1, 1};
    if (object_attr_getdouble_array(view_, gensym("bgcolor"), 4, c) < 4) c[0] = c[1] = c[2] = c[3] = 1;
    g.fillAll(juce::Colour::fromFloatRGBA(static_cast<float>(c[0]), static_cast<float>(c[1]),
                                          static_cast<float>(c[2]), static_cast<float>(c[3])));
}
