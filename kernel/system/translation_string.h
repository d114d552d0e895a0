// The toolkit's string of a translated text, for code that speaks the toolkit's types.
#pragma once

#include <juce_core/juce_core.h>

#include "ruv/core.h"

RUV_API juce::String String_tr(const char *text);
