// The C++-only side of SVG drawings: the toolkit drawable inside a drawing, the check
// made on SVG text before the toolkit reads it, and freeing the cache at shutdown.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <string_view>

#include "ruv/jsvg.h"

// Null for a null drawing or one without a drawable.
RUV_API juce::Drawable *jsvg_get_drawable(t_jsvg *svg);
// False, with a console line naming the caller, for text over 16 MB or elements
// nested deeper than 256.
RUV_API bool jsvg_text_acceptable(std::string_view text, const char *caller);
// Destroys every cached drawing and the cache itself.
void jsvg_cache_free(void);
