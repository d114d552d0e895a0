// A component holding two children stacked over each other, both filling it; its
// owner shows one at a time, so that a box embeds a single component for two views.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "ruv/core.h"

class RUV_API DoubleHolderComponent : public juce::Component {
public:
    // Takes both over; their visibility stays as it was, the second lies above.
    DoubleHolderComponent(juce::Component *first, juce::Component *second);
    ~DoubleHolderComponent() override;

    void resized() override;
    juce::Component *getFirst() const { return first_.get(); }
    juce::Component *getSecond() const { return second_.get(); }

private:
    std::unique_ptr<juce::Component> first_;
    std::unique_ptr<juce::Component> second_;
};
