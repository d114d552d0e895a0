// The common base of preview buttons: a component that can be put back into its idle
// look for the preview it names (its component identifier).
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ruv/core.h"

class RUV_API PreviewComponent : public juce::Component {
public:
    virtual void initializePreview() {}
};
