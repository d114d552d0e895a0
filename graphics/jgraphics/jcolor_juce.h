// The toolkit colours of named interface colours, for the code that paints with the
// toolkit directly.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include "ruv/jcolor.h"

// The toolkit colour of a name (left unchanged when the name is not registered):
// true when found.
RUV_API bool jcolor_getjucecolor(symbol *name, juce::Colour &out);
// Both colours of a pair; the second is left unchanged when the colour has none.
RUV_API bool jcolor_getjucecolors(symbol *name, juce::Colour &on, juce::Colour &off);
// The colour of a name, or the fallback when it is not registered.
RUV_API juce::Colour jcolor_juce(const char *name, juce::Colour fallback = juce::Colours::black);
