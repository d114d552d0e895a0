// C++-only calls of image surfaces: a surface over a toolkit image, and the image type
// of surfaces over memory that somebody else allocated.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include "graphics/jgraphics/jgraphics_internal.h"
#include "ruv/jgraphics.h"

// The surface shares the image's pixels; null for an invalid image.
RUV_API t_jsurface *jgraphics_image_surface_create_from_juce_image(const juce::Image &image);

// The image type of pixels over caller memory; new images of it own their memory.
class RUV_API RawImageType : public juce::ImageType {
public:
    static constexpr int kTypeId = 101;
    juce::ImagePixelData::Ptr create(juce::Image::PixelFormat format, int width, int height,
                                     bool clear) const override;
    int getTypeID() const override { return kTypeId; }
};
