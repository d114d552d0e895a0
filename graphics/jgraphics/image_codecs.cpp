// Decoding and encoding image file data: a look at the size a PNG, JPEG or GIF header
// claims before the toolkit's readers ask for pixel memory, and the PNG writer's
// pixel-density chunk, which the toolkit's writer does not make.
#include "graphics/jgraphics/image_codecs.h"

#include <zlib.h>

#include <cmath>
#include <cstring>

namespace ruv_image {

namespace {

uint32_t big_endian_32(const uint8_t *b)
{
    return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
}

uint32_t big_endian_16(const uint8_t *b)
{
    return (uint32_t{b[0]} << 8) | b[1];
}

uint32_t little_endian_16(const uint8_t *b)
{
    return b[0] | (uint32_t{b[1]} << 8);
}

// The toolkit takes bytes 1 to 3 "PNG" for PNG data; IHDR, always the first chunk,
// holds the size.
bool png_size_allowed(const uint8_t *b, size_t size)
{
    if (size < 24) return true;
    return size_allowed(big_endian_32(b + 16), big_endian_32(b + 20));
}

bool is_jpeg_frame_marker(uint8_t m)
{
    // Start-of-frame markers: C0 to CF but for C4 (Huffman tables), C8 (reserved) and
    // CC (arithmetic conditioning).
    return m >= 0xc0 && m <= 0xcf && m != 0xc4 && m != 0xc8 && m != 0xcc;
}

// Every frame header of the file is looked at (the decoder refuses a second one, but
// only after reading it).
bool jpeg_size_allowed(const uint8_t *b, size_t size)
{
    size_t at = 2;
    while (at + 1 < size) {
        if (b[at] != 0xff) {
            ++at;  // entropy-coded data or garbage between markers
            continue;
        }
        const uint8_t m = b[at + 1];
        if (m == 0xff) {
            ++at;  // fill byte
            continue;
        }
        at += 2;
        if (m == 0x00 || m == 0x01 || (m >= 0xd0 && m <= 0xd8)) continue;  // no segment
        if (m == 0xd9) break;                                              // end of image
        if (at + 2 > size) break;
        const uint32_t length = big_endian_16(b + at);
        if (is_jpeg_frame_marker(m) && at + 7 <= size &&
            !size_allowed(big_endian_16(b + at + 5), big_endian_16(b + at + 3)))
            return false;
        // A length below 2 covers its own two bytes only: the decoder reads on after them.
        at += length < 2 ? 2 : length;
    }
    return true;
}

// The toolkit's GIF reader makes its image at the size of the first image descriptor;
// the walk follows its reading of the blocks before it.
bool gif_size_allowed(const uint8_t *b, size_t size)
{
    if (size < 13 || (std::memcmp(b, "GIF87a", 6) != 0 && std::memcmp(b, "GIF89a", 6) != 0)) return true;
    size_t at = 13;
    if (b[10] & 0x80) at += 3 * (size_t{2} << (b[10] & 7));
    while (at < size) {
        const uint8_t kind = b[at++];
        if (kind == ';') break;
        if (kind == '!') {
            if (at >= size) break;
            const uint8_t type = b[at++];
            // The reader takes the first block of a graphic control extension on its
            // own, even an empty one, and then reads blocks on to the empty one that
            // ends the extension.
            if (type == 0xf9 && at < size) at += size_t{1} + b[at];
            while (at < size && b[at] != 0) at += size_t{1} + b[at];
            ++at;
            continue;
        }
        if (kind != ',') continue;
        if (at + 9 > size) break;
        return size_allowed(little_endian_16(b + at + 4), little_endian_16(b + at + 6));
    }
    return true;
}

// A PNG chunk: length, type, data, CRC of type and data.
void append_png_chunk(juce::MemoryOutputStream &out, const char type[4], const uint8_t *data, uint32_t length)
{
    uint8_t head[8] = {uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length)};
    std::memcpy(head + 4, type, 4);
    out.write(head, sizeof head);
    out.write(data, length);
    uLong crc = crc32(0L, head + 4, 4);
    crc = crc32(crc, data, length);
    const uint8_t tail[4] = {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)};
    out.write(tail, sizeof tail);
}

}  // namespace

bool size_allowed(int64_t width, int64_t height)
{
    return width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
}

bool header_size_allowed(const void *data, size_t size)
{
    const auto *b = static_cast<const uint8_t *>(data);
    if (!b || size < 4) return true;
    if (b[1] == 'P' && b[2] == 'N' && b[3] == 'G') return png_size_allowed(b, size);
    if (b[0] == 0xff && b[1] == 0xd8 && b[2] == 0xff) return jpeg_size_allowed(b, size);
    if (b[0] == 'G' && b[1] == 'I' && b[2] == 'F') return gif_size_allowed(b, size);
    return true;
}

juce::Image decode(const void *data, size_t size)
{
    if (!data || size == 0 || !header_size_allowed(data, size)) return {};
    juce::MemoryInputStream in(data, size, false);
    return juce::ImageFileFormat::loadFrom(in);
}

bool write_png(const juce::Image &image, juce::OutputStream &out, double dots_per_inch)
{
    juce::PNGImageFormat png;
    // The toolkit's writer reads every pixel with an alpha channel as four bytes, past
    // the pixels of a single-channel image: those are written as ARGB.
    const juce::Image pixels =
        image.getFormat() == juce::Image::SingleChannel ? image.convertedToFormat(juce::Image::ARGB) : image;
    if (dots_per_inch <= 0) return png.writeImageToStream(pixels, out);

    juce::MemoryOutputStream plain;
    if (!png.writeImageToStream(pixels, plain)) return false;
    // The signature (8 bytes) and IHDR (25 bytes) come first; the density follows.
    constexpr size_t kAfterHeader = 8 + 25;
    if (plain.getDataSize() < kAfterHeader) return false;
    const auto *bytes = static_cast<const uint8_t *>(plain.getData());

    const auto per_metre = static_cast<uint32_t>(std::lround(dots_per_inch * 39.3700787));
    const uint8_t density[9] = {uint8_t(per_metre >> 24), uint8_t(per_metre >> 16), uint8_t(per_metre >> 8),
                                uint8_t(per_metre),       uint8_t(per_metre >> 24), uint8_t(per_metre >> 16),
                                uint8_t(per_metre >> 8),  uint8_t(per_metre),       1 /* metre */};
    juce::MemoryOutputStream file(plain.getDataSize() + 21);
    file.write(bytes, kAfterHeader);
    append_png_chunk(file, "pHYs", density, sizeof density);
    file.write(bytes + kAfterHeader, plain.getDataSize() - kAfterHeader);
    return out.write(file.getData(), file.getDataSize());
}

bool write_jpeg(const juce::Image &image, juce::OutputStream &out, float quality)
{
    juce::JPEGImageFormat jpeg;
    if (quality >= 0) jpeg.setQuality(quality);
    return jpeg.writeImageToStream(image, out);
}

}  // namespace ruv_image
