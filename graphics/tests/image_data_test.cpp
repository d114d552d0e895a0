// Image surfaces from and to memory: PNG, JPEG and GIF file data decoded in their own
// formats, damaged and foreign bytes and oversized headers giving null (a GIF's size
// read where its reader finds it), base64 text with its placeholder, and the PNG and
// JPEG writers to memory.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>

#include "graphics/jgraphics/jgraphics_internal.h"
#include "image_bytes.h"
#include "ruv/charset.h"
#include "ruv/jgraphics.h"
#include "ruv/sysmem.h"

namespace {

using namespace imagetest;

t_jsurface *from_bytes(const Bytes &b)
{
    return jgraphics_image_surface_create_from_filedata(b.data(), (unsigned long)b.size());
}

void expect_pixel(t_jsurface *s, long x, long y, double r, double g, double b, double a, double tolerance)
{
    jrgba c{};
    jgraphics_image_surface_get_pixel(s, x, y, &c);
    EXPECT_NEAR(c.red, r, tolerance) << x << "," << y;
    EXPECT_NEAR(c.green, g, tolerance) << x << "," << y;
    EXPECT_NEAR(c.blue, b, tolerance) << x << "," << y;
    EXPECT_NEAR(c.alpha, a, tolerance) << x << "," << y;
}

// The premultiplied bytes blue, green, red, alpha of one ARGB32 pixel.
void expect_premultiplied(t_jsurface *s, long x, long y, int b, int g, int r, int a)
{
    long row = 0, stride = 0;
    const unsigned char *p = jgraphics_image_surface_lockpixels_readonly(s, x, y, 1, 1, &row, &stride);
    ASSERT_NE(p, nullptr);
    EXPECT_NEAR(p[0], b, 2);
    EXPECT_NEAR(p[1], g, 2);
    EXPECT_NEAR(p[2], r, 2);
    EXPECT_NEAR(p[3], a, 2);
    jgraphics_image_surface_unlockpixels_readonly(s, nullptr);
}

std::string base64_of(const Bytes &b)
{
    char *text = nullptr;
    long length = 0;
    EXPECT_EQ(b64_encode_nonl(b.data(), long(b.size()), &text, &length), 0);
    std::string s = text ? text : "";
    sysmem_freeptr(text);
    return s;
}

TEST(ImageFileData, DecodesEachKindInItsOwnFormat)
{
    t_jsurface *png = from_bytes(png_of(two_halves(8, 4)));
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(jgraphics_image_surface_get_width(png), 8);
    EXPECT_EQ(jgraphics_image_surface_get_height(png), 4);
    EXPECT_EQ(png->image.getFormat(), juce::Image::ARGB);
    expect_pixel(png, 1, 1, 1, 0, 0, 1, 1 / 255.0);
    expect_premultiplied(png, 6, 2, 64, 0, 0, 128);
    jgraphics_surface_destroy(png);

    // An opaque JPEG stays RGB24 when read from memory.
    juce::Image grey(juce::Image::RGB, 16, 16, false);
    grey.clear(grey.getBounds(), juce::Colour(0xff808080));
    t_jsurface *jpeg = from_bytes(jpeg_of(grey));
    ASSERT_NE(jpeg, nullptr);
    EXPECT_EQ(jpeg->image.getFormat(), juce::Image::RGB);
    expect_pixel(jpeg, 8, 8, 0.5, 0.5, 0.5, 1, 3 / 255.0);
    jgraphics_surface_destroy(jpeg);

    t_jsurface *gif = from_bytes(small_gif());
    ASSERT_NE(gif, nullptr);
    EXPECT_EQ(jgraphics_image_surface_get_width(gif), 1);
    expect_pixel(gif, 0, 0, 1, 1, 1, 1, 0);
    jgraphics_surface_destroy(gif);
}

// GIF files of several colours: one with a transparent colour, one interlaced.
TEST(ImageFileData, GifColoursTransparencyAndInterlacing)
{
    juce::MemoryBlock file;
    ASSERT_TRUE(juce::File(RUV_FIXTURES_DIR "/stripes.gif").loadFileAsData(file));
    t_jsurface *stripes = jgraphics_image_surface_create_from_filedata(file.getData(), file.getSize());
    ASSERT_NE(stripes, nullptr);
    EXPECT_EQ(stripes->image.getFormat(), juce::Image::ARGB);
    // Colour index (x + y) % 4 of black (transparent), red, green, blue.
    expect_pixel(stripes, 0, 0, 0, 0, 0, 0, 0);
    expect_pixel(stripes, 1, 0, 1, 0, 0, 1, 0);
    expect_pixel(stripes, 2, 5, 0, 0, 1, 1, 0);
    expect_pixel(stripes, 5, 5, 0, 1, 0, 1, 0);
    jgraphics_surface_destroy(stripes);

    juce::MemoryBlock second;
    ASSERT_TRUE(juce::File(RUV_FIXTURES_DIR "/interlaced.gif").loadFileAsData(second));
    t_jsurface *interlaced = jgraphics_image_surface_create_from_filedata(second.getData(), second.getSize());
    ASSERT_NE(interlaced, nullptr);
    EXPECT_EQ(jgraphics_image_surface_get_height(interlaced), 9);
    // Stored row k holds colour index (x × k) % 4 and is shown at row 0, 8, 4, 2, 6, 1,
    // 3, 5, 7 for k = 0 to 8.
    expect_pixel(interlaced, 1, 1, 1, 0, 0, 1, 0);  // k = 5
    expect_pixel(interlaced, 2, 1, 0, 1, 0, 1, 0);
    expect_pixel(interlaced, 3, 3, 0, 1, 0, 1, 0);  // k = 6
    expect_pixel(interlaced, 3, 7, 0, 0, 0, 1, 0);  // k = 8
    expect_pixel(interlaced, 3, 8, 0, 0, 1, 1, 0);  // k = 1
    expect_pixel(interlaced, 4, 0, 0, 0, 0, 1, 0);
    jgraphics_surface_destroy(interlaced);
}

TEST(ImageFileData, DamagedForeignAndOversizedBytesGiveNull)
{
    const Bytes png = png_of(two_halves(8, 4));
    const Bytes jpeg = jpeg_of(two_halves(16, 16).convertedToFormat(juce::Image::RGB));
    const Bytes gif = small_gif();
    const size_t png_data_crc = png_crc_offset(png, "IDAT");
    struct Case {
        const char *what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"empty text", text_bytes("hello, not an image")},
        {"a bitmap header", text_bytes("BM\x36\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00")},
        {"PNG signature only", cut(png, 8)},
        {"PNG cut in IHDR", cut(png, 20)},
        {"PNG cut after IHDR", cut(png, 33)},
        {"PNG cut in the image data", cut(png, png_data_crc - 4)},
        {"PNG cut before IEND", cut(png, png_data_crc + 4)},
        {"PNG with a bad IHDR checksum", flip(png, png_crc_offset(png, "IHDR"))},
        {"PNG with a bad image data checksum", flip(png, png_data_crc)},
        {"PNG claiming 16385 on a side", png_claiming(png, 16385, 4)},
        {"PNG claiming 2^27 + 1 pixels", png_claiming(png, 16384, 8193)},
        {"PNG claiming 100000 × 100000", png_claiming(png, 100000, 100000)},
        {"JPEG start only", cut(jpeg, 3)},
        {"JPEG cut in its tables", cut(jpeg, 100)},
        {"JPEG cut in the scan", cut(jpeg, jpeg.size() - 60)},
        {"JPEG claiming 20000 on a side", jpeg_claiming(jpeg, 20000, 16)},
        {"JPEG claiming 16384 × 16384", jpeg_claiming(jpeg, 16384, 16384)},
        {"JPEG claiming a zero size", jpeg_claiming(jpeg, 0, 0)},
        // The decoder reads on right after a length below 2, which covers only itself.
        {"JPEG claiming 20000 on a side after a marker of length 1",
         [&] {
             Bytes b = jpeg_claiming(jpeg, 20000, 16);
             const uint8_t app0[] = {0xff, 0xe0, 0x00, 0x01};
             b.insert(b.begin() + 2, std::begin(app0), std::end(app0));
             return b;
         }()},
        {"GIF signature only", cut(gif, 6)},
        {"GIF cut before the image", cut(gif, 19)},
        {"GIF cut in the image data", cut(gif, 32)},
        {"GIF without the end of its image data", cut(gif, 31)},
        {"GIF with an empty image", gif_claiming(gif, 0, 1)},
        {"GIF with codes wider than 12 bits",
         [&] {
             Bytes b = gif;
             b[29] = 12;
             return b;
         }()},
        {"GIF naming colours beyond its palette",
         [&] {
             Bytes b = gif;
             b[29] = 8;  // 9-bit codes: the first one, 0x144, is past the palette
             return b;
         }()},
        {"GIF claiming 20000 on a side", gif_claiming(gif, 20000, 1)},
        {"GIF claiming 16384 × 16384", gif_claiming(gif, 16384, 16384)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        t_jsurface *s = from_bytes(c.bytes);
        EXPECT_EQ(s, nullptr);
        jgraphics_surface_destroy(s);
    }
    EXPECT_EQ(jgraphics_image_surface_create_from_filedata(nullptr, 10), nullptr);
    EXPECT_EQ(jgraphics_image_surface_create_from_filedata(png.data(), 0), nullptr);
}

// The size a GIF claims is read where the toolkit's reader takes it from, before any
// pixel memory is asked for: an empty first block of a graphic control extension does
// not end the extension, so the block after it (here holding the bytes of a small image
// descriptor) is skipped, and the descriptor after that is the image's. Taken for the
// image's, the small one let the reader ask for 17 GB for the large one (which the
// address-checked builds refuse with an abort).
TEST(ImageFileData, AGifsSizeIsReadWhereItsReaderFindsIt)
{
    const Bytes gif = small_gif();
    const auto behind_control = [&](uint16_t width, uint16_t height) {
        Bytes b = gif_claiming(gif, width, height);
        const uint8_t control[] = {'!', 0xf9, 0x00, 0x0a, ',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 0x00};
        b.insert(b.begin() + 19, std::begin(control), std::end(control));
        return b;
    };
    EXPECT_EQ(from_bytes(behind_control(65535, 65535)), nullptr);
    const Bytes small = behind_control(1, 1);
    t_jsurface *s = from_bytes(small);
    ASSERT_NE(s, nullptr) << "the extension does not stop the image";
    EXPECT_EQ(jgraphics_image_surface_get_width(s), 1);
    jgraphics_surface_destroy(s);
}

TEST(ImageFileData, SizesUpToTheBoundsDecode)
{
    t_jsurface *wide = from_bytes(png_of(juce::Image(juce::Image::ARGB, 16384, 1, true)));
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(jgraphics_image_surface_get_width(wide), 16384);
    jgraphics_surface_destroy(wide);
}

TEST(ImageBase64, DecodesOrFallsBackToThePlaceholder)
{
    const std::string png = base64_of(png_of(two_halves(8, 4)));
    t_jsurface *s = jgraphics_image_surface_create_from_base64(png.c_str(), png.size());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(jgraphics_image_surface_get_width(s), 8);
    jgraphics_surface_destroy(s);

    // Base64 of a text file: the placeholder picture.
    const std::string text = base64_of(text_bytes("just some words in a text file\n"));
    t_jsurface *placeholder = jgraphics_image_surface_create_from_base64(text.c_str(), text.size());
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(jgraphics_image_surface_get_width(placeholder), 512);
    EXPECT_EQ(jgraphics_image_surface_get_height(placeholder), 512);
    EXPECT_EQ(placeholder->image.getFormat(), juce::Image::ARGB);
    jgraphics_surface_destroy(placeholder);

    const char *not_base64 = "*** this is not base64 ***";
    EXPECT_EQ(jgraphics_image_surface_create_from_base64(not_base64, std::strlen(not_base64)), nullptr);
    EXPECT_EQ(jgraphics_image_surface_create_from_base64(nullptr, 4), nullptr);
    EXPECT_EQ(jgraphics_image_surface_create_from_base64(png.c_str(), 0), nullptr);
}

TEST(ImageToMemory, PngAndJpegRoundTrip)
{
    t_jsurface *s = from_bytes(png_of(two_halves(8, 4)));
    ASSERT_NE(s, nullptr);

    void *data = nullptr;
    long size = -1;
    jgraphics_write_image_surface_to_filedata(s, JGRAPHICS_FILEDATA_PNG, &data, &size);
    ASSERT_GT(size, 8);
    t_jsurface *back = jgraphics_image_surface_create_from_filedata(data, (unsigned long)size);
    ASSERT_NE(back, nullptr);
    expect_premultiplied(back, 6, 2, 64, 0, 0, 128);
    jgraphics_surface_destroy(back);
    // The writer to memory never adds a pixel density.
    for (const Chunk &c : png_chunks(Bytes((uint8_t *)data, (uint8_t *)data + size)))
        EXPECT_NE(c.type, "pHYs");
    sysmem_freeptr(data);

    jgraphics_write_image_surface_to_filedata(s, JGRAPHICS_FILEDATA_JPEG, &data, &size);
    ASSERT_GT(size, 2);
    EXPECT_EQ(static_cast<uint8_t *>(data)[0], 0xff);
    EXPECT_EQ(static_cast<uint8_t *>(data)[1], 0xd8);
    sysmem_freeptr(data);

    jgraphics_write_image_surface_to_filedata(s, 7, &data, &size);
    EXPECT_EQ(size, 0);
    sysmem_freeptr(data);

    char *text = nullptr;
    long length = -1;
    jgraphics_write_image_surface_to_base64(s, JGRAPHICS_FILEDATA_PNG, &text, &length);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(length, long(std::strlen(text)));
    t_jsurface *from_text = jgraphics_image_surface_create_from_base64(text, (unsigned long)length);
    ASSERT_NE(from_text, nullptr);
    expect_pixel(from_text, 1, 1, 1, 0, 0, 1, 1 / 255.0);
    jgraphics_surface_destroy(from_text);
    sysmem_freeptr(text);

    text = reinterpret_cast<char *>(1);
    jgraphics_write_image_surface_to_base64(s, 3, &text, &length);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(length, 0);

    jgraphics_surface_destroy(s);
}

TEST(ImageToMemory, SingleChannelSurfacesWriteTheirAlpha)
{
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_A8, 8, 4);
    const jrgba half{0, 0, 0, 0.5};
    jgraphics_image_surface_set_pixel(s, 7, 3, &half);
    void *data = nullptr;
    long size = 0;
    jgraphics_write_image_surface_to_filedata(s, JGRAPHICS_FILEDATA_PNG, &data, &size);
    t_jsurface *back = jgraphics_image_surface_create_from_filedata(data, (unsigned long)size);
    ASSERT_NE(back, nullptr);
    jrgba c{};
    jgraphics_image_surface_get_pixel(back, 7, 3, &c);
    EXPECT_NEAR(c.alpha, 128 / 255.0, 1 / 255.0);
    jgraphics_image_surface_get_pixel(back, 0, 0, &c);
    EXPECT_EQ(c.alpha, 0);
    jgraphics_surface_destroy(back);
    sysmem_freeptr(data);
    jgraphics_surface_destroy(s);
}

}  // namespace
