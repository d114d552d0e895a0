// Surfaces over pixel memory their caller allocated: the toolkit pixel data that points
// into it (nothing is copied) and lets it go through the caller's release function,
// and the premultiplying form for straight-alpha ARGB pixels.
#include <cstdlib>
#include <cstring>

#include "graphics/jgraphics/image_codecs.h"
#include "graphics/jgraphics/image_surface_internal.h"

namespace {

// Image objects here present a block of pixel memory to the toolkit through a start address, a
// pixel stride and a line stride. The block comes either from a caller, through the
// create-for-data functions, or from an allocation made here for a new or cloned image. In both
// cases the image carries a release function and its argument, and runs it when the last reference
// to the pixel data goes. The memory must therefore stay valid, with a full line stride for every
// row, until that moment.
class RawImage final : public juce::ImagePixelData {
public:
    RawImage(juce::Image::PixelFormat format, int width, int height, int pixel_stride, int line_stride,
             unsigned char *data, jgraphics_image_release_fn release, void *arg)
        : juce::ImagePixelData(format, width, height),
          pixel_stride_(pixel_stride),
          line_stride_(line_stride),
          data_(data),
          release_(release),
          arg_(arg)
    {
    }

    ~RawImage() override
    {
        // The release function is optional; without one the caller stays responsible for freeing
        // the memory after the image is gone.
        if (release_) release_(arg_);
    }

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
    {
        // Listeners are told before the drawing starts, since a context on this image is expected
        // to change its pixels.
        sendDataChangeMessage();
        return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer>(juce::Image(*this));
    }

    void initialiseBitmapData(juce::Image::BitmapData &bitmap, int x, int y,
                              juce::Image::BitmapData::ReadWriteMode mode) override
    {
        // Byte position of pixel (x, y): with 4-byte pixels and lines of 400 bytes, (2, 3) starts
        // at 2 × 4 + 3 × 400 = 1208. The size set below is what remains from there to the end of
        // the block.
        const size_t offset = size_t(x) * size_t(pixel_stride_) + size_t(y) * size_t(line_stride_);
        bitmap.data = data_ + offset;
        bitmap.size = size_t(height) * size_t(line_stride_) - offset;
        bitmap.pixelFormat = pixelFormat;
        bitmap.lineStride = line_stride_;
        bitmap.pixelStride = pixel_stride_;
        // Any mode that can write counts as a change, whether or not pixels are then written.
        if (mode != juce::Image::BitmapData::readOnly) sendDataChangeMessage();
    }

    Ptr clone() override
    {
        const size_t bytes = size_t(height) * size_t(line_stride_);
        // At least one byte is requested, because malloc(0) may return null and would look like a
        // failure.
        auto *copy = static_cast<unsigned char *>(std::malloc(bytes ? bytes : 1));
        if (!copy) return nullptr;
        std::memcpy(copy, data_, bytes);
        // The copy keeps the strides, row padding included, but owns its block: free_block
        // replaces the caller's release function, which must not run for this memory.
        return *new RawImage(pixelFormat, width, height, pixel_stride_, line_stride_, copy, free_block, copy);
    }

    std::unique_ptr<juce::ImageType> createType() const override { return std::make_unique<RawImageType>(); }

    // The blocks the image allocates itself are handed to their release as its argument.
    static void free_block(void *block) { std::free(block); }

private:
    const int pixel_stride_, line_stride_;
    unsigned char *const data_;
    const jgraphics_image_release_fn release_;
    void *const arg_;
};

juce::Image::PixelFormat toolkit_format(long format)
{
    if (format == JGRAPHICS_FORMAT_ARGB32) return juce::Image::ARGB;
    if (format == JGRAPHICS_FORMAT_RGB24) return juce::Image::RGB;
    // Every other format, not only A8, is treated as a single channel.
    return juce::Image::SingleChannel;
}

// 3 for RGB, else 4: the single channel of A8 is the first byte of each 4-byte group.
int pixel_stride_of(juce::Image::PixelFormat format)
{
    return format == juce::Image::RGB ? 3 : 4;
}

// (c × alpha + 127) >> 8 for each colour byte; alpha 255 stays, alpha 0 clears.
void premultiply_rows(unsigned char *data, long width, long height, long rowbytes)
{
    for (long y = 0; y < height; ++y) {
        // Rows are found by rowbytes, so padding after the last pixel of a row is left untouched.
        unsigned char *p = data + y * rowbytes;
        for (long x = 0; x < width; ++x, p += 4) {
            const unsigned alpha = p[3];
            if (alpha == 255) continue;
            // Colour 200 at alpha 128 gives (25600 + 127) >> 8 = 100. The result never exceeds
            // alpha, and alpha itself is unchanged, so a second pass would darken the pixels
            // again.
            for (int c = 0; c < 3; ++c) p[c] = alpha == 0 ? 0 : (unsigned char)((p[c] * alpha + 127) >> 8);
        }
    }
}

}  // namespace

juce::ImagePixelData::Ptr RawImageType::create(juce::Image::PixelFormat format, int width, int height,
                                               bool clear) const
{
    const int stride = pixel_stride_of(format);
    // The product is formed in size_t, and sides below 1 count as 1 so that the request is never
    // empty.
    const size_t bytes = size_t(stride) * size_t(width > 0 ? width : 1) * size_t(height > 0 ? height : 1);
    // Without clear the pixels start undefined.
    auto *data = static_cast<unsigned char *>(clear ? std::calloc(bytes, 1) : std::malloc(bytes));
    if (!data) return nullptr;
    return *new RawImage(format, width, height, stride, stride * (width > 0 ? width : 1), data,
                         RawImage::free_block, data);
}

t_jsurface *jgraphics_image_surface_create_for_data(unsigned char *data, long format, long width, long height,
                                                    long rowbytes, jgraphics_image_release_fn release,
                                                    void *arg)
{
    const juce::Image::PixelFormat toolkit = toolkit_format(format);
    const int stride = pixel_stride_of(toolkit);
    // The memory is the caller's: a size that cannot describe it is refused, not mended.
    if (!data || width < 1 || height < 1 || !ruv_image::size_allowed(width, height) ||
        rowbytes < width * stride)
        return nullptr;
    // From here the image answers for the memory. A refusal above returns null without calling
    // release, so the block is still the caller's to free.
    juce::Image image(
        new RawImage(toolkit, int(width), int(height), stride, int(rowbytes), data, release, arg));
    return jgraphics_surface_new(image);
}

t_jsurface *jgraphics_image_surface_create_for_data_premult(unsigned char *data, long format, long width,
                                                            long height, long rowbytes,
                                                            jgraphics_image_release_fn release, void *arg)
{
    // These conditions match the checks in the create function, so pixels that would be refused
    // are not altered. Accepted ones are changed in place, in the caller's own memory.
    if (format == JGRAPHICS_FORMAT_ARGB32 && data && width > 0 && height > 0 &&
        ruv_image::size_allowed(width, height) && rowbytes >= width * 4)
        premultiply_rows(data, width, height, rowbytes);
    return jgraphics_image_surface_create_for_data(data, format, width, height, rowbytes, release, arg);
}

t_jsurface *jgraphics_image_surface_create_from_juce_image(const juce::Image &image)
{
    // The surface shares the image's pixels rather than copying them; an invalid image gives null.
    return jgraphics_surface_new(image);
}
