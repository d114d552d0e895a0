// The application's own fonts: the faces made from the files of the "fonts" folders,
// which the toolkit cannot find by itself (it lists this system's fonts once, from the
// system's font folders), and which the font lookups consult first.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace ruv::fonts {

// The private face of the family closest to the style ("Bold", "Italic", "Bold
// Italic", anything else plain); null when the family has no private face.
juce::Typeface::Ptr private_typeface(const juce::String &family, const juce::String &style);
bool is_private_family(const juce::String &family);
// Family and style of every private face, as one name ("Face", "Face Bold").
std::vector<juce::String> private_font_names();

}  // namespace ruv::fonts
