// Pictures the tests leave for a person to look at: PNG files in pictures/ of the
// build tree, each written whole, replacing an older picture of the same name.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <filesystem>
#include <string>

namespace ruvtest {

// pictures/ of the build tree, made when missing.
std::filesystem::path pictures_folder();

// Writes the image as the PNG file pictures/<name> (the name with its suffix). False,
// and a test failure, when it cannot be written.
bool write_picture(const juce::Image &image, const std::string &name);

// The component with its children painted over white at its size (at least 1 by 1),
// also written as pictures/<name>.
juce::Image write_component_picture(juce::Component &component, const std::string &name);

}  // namespace ruvtest
