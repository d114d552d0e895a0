// The stacked holder of two components.
#include "editor/components/doubleholder.h"

DoubleHolderComponent::DoubleHolderComponent(juce::Component *first, juce::Component *second)
    : first_(first), second_(second)
{
    if (first_) addChildComponent(*first_);
    if (second_) addChildComponent(*second_);
}

DoubleHolderComponent::~DoubleHolderComponent()
{
    // In the reverse order of their taking.
    second_.reset();
    first_.reset();
}

void DoubleHolderComponent::resized()
{
    for (juce::Component *c : {first_.get(), second_.get()})
        if (c) c->setBounds(0, 0, getWidth(), getHeight());
}
