// The toolkit's PNG reader on damaged data: cut-off files and bad checksums give an
// invalid image, never a crash, and an intact file still reads.
#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

juce::MemoryBlock small_png()
{
    juce::Image image(juce::Image::ARGB, 24, 16, true);
    image.setPixelAt(3, 4, juce::Colour((juce::uint32)0xff402010));
    juce::MemoryOutputStream out;
    juce::PNGImageFormat png;
    EXPECT_TRUE(png.writeImageToStream(image, out));
    return out.getMemoryBlock();
}

juce::Image decode(const void *data, size_t size)
{
    juce::MemoryInputStream in(data, size, false);
    juce::PNGImageFormat png;
    return png.decodeImage(in);
}

// The offset of the first byte of the named chunk's CRC.
size_t crc_offset(const juce::MemoryBlock &file, const char *type)
{
    const auto *b = static_cast<const juce::uint8 *>(file.getData());
    size_t at = 8;
    while (at + 12 <= file.getSize()) {
        const size_t length =
            ((size_t)b[at] << 24) | ((size_t)b[at + 1] << 16) | ((size_t)b[at + 2] << 8) | b[at + 3];
        if (std::string((const char *)b + at + 4, 4) == type) return at + 8 + length;
        at += 12 + length;
    }
    ADD_FAILURE() << "no chunk " << type;
    return 0;
}

TEST(ToolkitPngReader, IntactFileReads)
{
    const juce::MemoryBlock file = small_png();
    const juce::Image image = decode(file.getData(), file.getSize());
    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(image.getWidth(), 24);
    EXPECT_EQ(image.getPixelAt(3, 4).getRed(), 0x40);
}

TEST(ToolkitPngReader, CutOffFilesGiveNoImage)
{
    const juce::MemoryBlock file = small_png();
    // Inside the signature, inside IHDR, before and inside the image data, before IEND.
    const size_t image_data_crc = crc_offset(file, "IDAT");
    for (size_t length :
         {(size_t)9, (size_t)20, (size_t)33, (size_t)45, image_data_crc - 3, image_data_crc + 2}) {
        SCOPED_TRACE(length);
        EXPECT_FALSE(decode(file.getData(), length).isValid());
    }
}

TEST(ToolkitPngReader, BadChecksumsGiveNoImage)
{
    for (const char *chunk : {"IHDR", "IDAT"}) {
        SCOPED_TRACE(chunk);
        juce::MemoryBlock file = small_png();
        static_cast<juce::uint8 *>(file.getData())[crc_offset(file, chunk)] ^= 0x5a;
        EXPECT_FALSE(decode(file.getData(), file.getSize()).isValid());
    }
}

}  // namespace
