// Image file data in and out: the size bounds every decoded image keeps, decoding PNG,
// JPEG and GIF bytes through the toolkit once their headers are within those bounds,
// and the PNG and JPEG writers (the PNG one with an optional pixel density).
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <cstdint>

namespace ruv_image {

// No image is made larger than this on a side or in all: a header that claims more
// is refused before any pixel memory is asked for.
constexpr int64_t kMaxSide = 16384;
constexpr int64_t kMaxPixels = int64_t{1} << 27;

bool size_allowed(int64_t width, int64_t height);

// False when the bytes are PNG, JPEG or GIF data whose header claims a size beyond the
// bounds. Data of any other kind, or too short to tell, passes (no reader makes an
// image of it).
bool header_size_allowed(const void *data, size_t size);

// The decoded image in the format the reader gives; invalid for bytes no reader
// accepts and for headers beyond the bounds. The bytes are not copied.
juce::Image decode(const void *data, size_t size);

// PNG; with dots per inch above 0 the file carries that pixel density.
bool write_png(const juce::Image &image, juce::OutputStream &out, double dots_per_inch);
// JPEG at a quality from 0 to 1, or the writer's default for a negative quality.
bool write_jpeg(const juce::Image &image, juce::OutputStream &out, float quality);

}  // namespace ruv_image
