// The pictures folder of the build tree and the PNG files the tests write into it.
#include "pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <system_error>

namespace ruvtest {

std::filesystem::path pictures_folder()
{
    const std::filesystem::path folder(RUV_PICTURES_DIR);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return folder;
}

bool write_picture(const juce::Image &image, const std::string &name)
{
    const std::filesystem::path file = pictures_folder() / name;
    juce::MemoryOutputStream png;
    // A partly written picture never replaces the older one.
    const bool written = image.isValid() && juce::PNGImageFormat().writeImageToStream(image, png) &&
                         juce::File(file.string()).replaceWithData(png.getData(), png.getDataSize());
    if (!written) ADD_FAILURE() << "cannot write the picture " << file;
    return written;
}

juce::Image write_component_picture(juce::Component &component, const std::string &name)
{
    juce::Image image(juce::Image::ARGB, std::max(1, component.getWidth()),
                      std::max(1, component.getHeight()), true);
    {
        juce::Graphics g(image);
        g.fillAll(juce::Colours::white);
        component.paintEntireComponent(g, true);
    }
    write_picture(image, name);
    return image;
}

}  // namespace ruvtest
