// Image file bytes for the tests that read and write images: small PNG, JPEG and GIF
// files made with the toolkit's writers or by hand, PNG chunks read back, and
// damaged copies.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <string>
#include <vector>

namespace imagetest {

using Bytes = std::vector<uint8_t>;

inline Bytes bytes_of(const juce::MemoryBlock &m)
{
    const auto *b = static_cast<const uint8_t *>(m.getData());
    return Bytes(b, b + m.getSize());
}

// A w × h ARGB image: opaque red left half, half-transparent blue right half.
inline juce::Image two_halves(int w, int h)
{
    juce::Image image(juce::Image::ARGB, w, h, true);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelAt(x, y, x < w / 2 ? juce::Colour(0xffff0000) : juce::Colour(0x80000080));
    return image;
}

inline Bytes png_of(const juce::Image &image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream(image, out);
    return bytes_of(out.getMemoryBlock());
}

inline Bytes jpeg_of(const juce::Image &image)
{
    juce::MemoryOutputStream out;
    juce::JPEGImageFormat().writeImageToStream(image, out);
    return bytes_of(out.getMemoryBlock());
}

// A 1 × 1 white GIF.
inline Bytes small_gif()
{
    return {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xff, 0xff, 0xff, 0,  0,
            0,   ',', 0,   0,   0,   0,   1, 0, 1, 0, 0,    2, 2, 0x44, 0x01, 0x00, ';'};
}

inline uint32_t crc32_of(const uint8_t *data, size_t size, uint32_t crc = 0)
{
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline void put32(Bytes &b, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(uint8_t(v >> shift));
}

inline uint32_t get32(const Bytes &b, size_t at)
{
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
}

struct Chunk {
    std::string type;
    Bytes data;
    bool crc_ok;
};

// The chunks of a PNG file in order (empty when it is not PNG).
inline std::vector<Chunk> png_chunks(const Bytes &file)
{
    std::vector<Chunk> chunks;
    size_t at = 8;
    while (at + 12 <= file.size()) {
        const uint32_t length = get32(file, at);
        if (at + 12 + length > file.size()) break;
        Chunk c{std::string(file.begin() + at + 4, file.begin() + at + 8),
                Bytes(file.begin() + at + 8, file.begin() + at + 8 + length), false};
        c.crc_ok = crc32_of(file.data() + at + 4, 4 + length) == get32(file, at + 8 + length);
        chunks.push_back(c);
        at += 12 + length;
    }
    return chunks;
}

// The offset of the named chunk's CRC (0 when absent).
inline size_t png_crc_offset(const Bytes &file, const std::string &type)
{
    size_t at = 8;
    while (at + 12 <= file.size()) {
        const uint32_t length = get32(file, at);
        if (std::string(file.begin() + at + 4, file.begin() + at + 8) == type) return at + 8 + length;
        at += 12 + length;
    }
    return 0;
}

// A copy of the PNG whose IHDR claims another size (with a valid checksum).
inline Bytes png_claiming(Bytes file, uint32_t width, uint32_t height)
{
    Bytes size;
    put32(size, width);
    put32(size, height);
    std::copy(size.begin(), size.end(), file.begin() + 16);
    Bytes crc;
    put32(crc, crc32_of(file.data() + 12, 17));
    std::copy(crc.begin(), crc.end(), file.begin() + 29);
    return file;
}

// A copy of the JPEG whose frame header claims another size.
inline Bytes jpeg_claiming(Bytes file, uint16_t width, uint16_t height)
{
    for (size_t at = 2; at + 9 < file.size(); ++at) {
        if (file[at] == 0xff && file[at + 1] == 0xc0) {
            file[at + 5] = uint8_t(height >> 8);
            file[at + 6] = uint8_t(height);
            file[at + 7] = uint8_t(width >> 8);
            file[at + 8] = uint8_t(width);
            break;
        }
    }
    return file;
}

// A copy of the GIF whose image descriptor claims another size.
inline Bytes gif_claiming(Bytes file, uint16_t width, uint16_t height)
{
    file[19 + 5] = uint8_t(width);
    file[19 + 6] = uint8_t(width >> 8);
    file[19 + 7] = uint8_t(height);
    file[19 + 8] = uint8_t(height >> 8);
    return file;
}

inline Bytes cut(Bytes b, size_t length)
{
    b.resize(length);
    return b;
}

inline Bytes flip(Bytes b, size_t at)
{
    b[at] ^= 0x5a;
    return b;
}

inline Bytes text_bytes(const std::string &s)
{
    return Bytes(s.begin(), s.end());
}

}  // namespace imagetest
