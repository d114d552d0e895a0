// The resampler: its seven kernels and their tables, and images rescaled with them,
// against values that bitwrap_reference.py (beside this file) computes from the
// written algorithm; the buffers it refuses, and its edges (a side of one pixel,
// a constant colour, corner pixels lining up).
#include "ruv/bitwrap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "ruv/sysmem.h"

namespace {

// One kernel with the value it must return at each of the nine distances below. weights[i] belongs
// to kKernelDistances[i], so the two arrays must keep the same length and order.
struct KernelCase {
    const char *name;
    bitwrap_filter filter;
    double weights[9];
};
const double kKernelDistances[9] = {-0.5, 0.0, 0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.5};

struct ImageCase {
    long sw, sh, dw, dh;
    bitwrap_filter filter;
    // Expected pixels row by row, four interleaved channels each, so dw * dh * 4 values. The
    // length of this list also tells the test where the image ends and the guard pixel begins, so
    // a list that is too short makes the guard check read real pixels.
    std::vector<int> bytes;
};

// Kernel weights (from bitwrap_reference.py).
const KernelCase kKernelCases[] = {
    {"box", bitwrap_box_filter, {0.0, 1.0, 1.0, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0}},
    {"triangle", bitwrap_triangle_filter, {0.5, 1.0, 0.75, 0.5, 0.25, 0.0, 0.0, 0.0, 0.0}},
    {"filter", bitwrap_filter_filter, {0.5, 1.0, 0.84375, 0.5, 0.15625, 0.0, 0.0, 0.0, 0.0}},
    {"bell", bitwrap_bell_filter, {0.5, 0.75, 0.6875, 0.5, 0.28125, 0.125, 0.03125, 0.0, 0.0}},
    {"bspline",
     bitwrap_bspline_filter,
     {0.47916666666666663, 0.6666666666666666, 0.6119791666666666, 0.47916666666666663, 0.31510416666666663,
      0.16666666666666666, 0.0703125, 0.020833333333333332, 0.0}},
    {"mitchell",
     bitwrap_mitchell_filter,
     {0.5347222222222222, 0.8888888888888888, 0.7821180555555555, 0.5347222222222222, 0.25607638888888884,
      0.05555555555555536, -0.023437500000000295, -0.03472222222222232, 0.0}},
    {"lanczos3",
     bitwrap_lanczos3_filter,
     {0.6079271018540267, 1.0, 0.8900670517104946, 0.6079271018540267, 0.27018982304623407,
      3.223762155880876e-17, -0.13287101836506404, -0.13509491152311703, 0.024317084074161062}},
};
// Rescaled images (from bitwrap_reference.py).
const ImageCase kImageCases[] = {
    {5, 4, 5, 4, bitwrap_mitchell_filter, {25,  78,  131, 156, 58,  111, 163, 189, 95,  147, 174, 213,
                                           132, 158, 197, 48,  167, 192, 30,  70,  106, 158, 198, 23,
                                           138, 179, 218, 56,  163, 202, 53,  92,  199, 37,  76,  117,
                                           234, 59,  99,  151, 183, 211, 61,  100, 203, 54,  93,  132,
                                           38,  77,  118, 157, 62,  102, 153, 193, 97,  136, 176, 228,
                                           41,  93,  133, 186, 73,  114, 166, 206, 98,  150, 203, 28,
                                           134, 187, 227, 51,  169, 222, 47,  86}},
    {4,
     3,
     7,
     5,
     bitwrap_mitchell_filter,
     {25,  78,  131, 156, 37,  90,  144, 168, 58,  111, 163, 189, 77,  131, 168, 215, 95,  147, 174, 213,
      115, 154, 191, 132, 130, 156, 208, 46,  54,  108, 169, 94,  66,  123, 185, 106, 88,  149, 195, 127,
      110, 172, 157, 150, 133, 179, 118, 156, 153, 142, 126, 115, 168, 100, 146, 70,  106, 158, 198, 23,
      118, 164, 218, 35,  138, 179, 218, 56,  150, 204, 136, 75,  163, 202, 53,  92,  181, 121, 52,  106,
      197, 35,  75,  115, 155, 194, 133, 49,  171, 160, 149, 61,  181, 120, 158, 82,  142, 131, 116, 100,
      104, 142, 73,  119, 112, 101, 81,  143, 132, 55,  101, 162, 192, 218, 56,  95,  212, 144, 69,  107,
      212, 50,  88,  128, 123, 47,  101, 146, 34,  72,  113, 165, 32,  86,  131, 185, 55,  95,  147, 200}},
    {6, 4, 3, 2, bitwrap_lanczos3_filter, {104, 154, 168, 93,  148, 115, 111, 131, 127, 141, 116, 133,
                                           109, 106, 130, 148, 104, 143, 163, 107, 165, 104, 115, 112}},
    {1, 3, 4, 3, bitwrap_bspline_filter, {41,  94,  147, 115, 41,  94,  147, 115, 41,  94,  147, 115,
                                          41,  94,  147, 115, 102, 155, 165, 48,  102, 155, 165, 48,
                                          102, 155, 165, 48,  102, 155, 165, 48,  178, 231, 71,  81,
                                          178, 231, 71,  81,  178, 231, 71,  81,  178, 231, 71,  81}},
    {5, 2, 1, 2, bitwrap_triangle_filter, {11, 64, 117, 170, 102, 155, 208, 5}},
    {4,
     4,
     6,
     6,
     bitwrap_box_filter,
     {11,  64,  117, 170, 48,  101, 154, 207, 48,  101, 154, 207, 85,  138, 191, 244, 85,  138, 191, 244, 122,
      175, 228, 25,  102, 155, 208, 5,   139, 192, 245, 42,  139, 192, 245, 42,  176, 229, 26,  79,  176, 229,
      26,  79,  213, 10,  63,  116, 102, 155, 208, 5,   139, 192, 245, 42,  139, 192, 245, 42,  176, 229, 26,
      79,  176, 229, 26,  79,  213, 10,  63,  116, 193, 246, 43,  96,  230, 27,  80,  133, 230, 27,  80,  133,
      11,  64,  117, 170, 11,  64,  117, 170, 48,  101, 154, 207, 193, 246, 43,  96,  230, 27,  80,  133, 230,
      27,  80,  133, 11,  64,  117, 170, 11,  64,  117, 170, 48,  101, 154, 207, 28,  81,  134, 187, 65,  118,
      171, 224, 65,  118, 171, 224, 102, 155, 208, 5,   102, 155, 208, 5,   139, 192, 245, 42}},
    {3, 3, 5, 4, bitwrap_bell_filter, {43,  96,  149, 138, 52,  105, 158, 147, 71,  124, 169, 166, 89,  142,
                                       163, 184, 103, 156, 153, 198, 81,  133, 183, 73,  90,  141, 193, 82,
                                       108, 159, 191, 101, 125, 177, 148, 119, 138, 190, 100, 133, 142, 172,
                                       159, 48,  151, 159, 168, 57,  158, 145, 166, 76,  143, 152, 123, 94,
                                       124, 166, 76,  108, 191, 188, 73,  94,  200, 141, 82,  103, 191, 76,
                                       97,  122, 125, 66,  103, 140, 55,  80,  105, 154}},
    {6, 5, 4, 3, bitwrap_filter_filter, {73,  128, 182, 105, 117, 161, 145, 140, 178, 112, 106, 90,
                                         135, 162, 86,  140, 148, 148, 125, 114, 112, 110, 128, 118,
                                         123, 116, 139, 153, 130, 119, 160, 110, 114, 168, 141, 80,
                                         156, 197, 71,  85,  142, 92,  107, 121, 83,  86,  126, 181}},
};

// The pattern that the expected images start from, so changing a factor here invalidates all of
// them. Each step in x, y or channel shifts the value by a different amount, which makes swapped
// axes or channels visible. Pixel (0, 0) is 11, 64, 117, 170; channel 3 of pixel (0, 1) is 91 +
// 159 + 11 = 261, which wraps to 5.
int source_byte(long x, long y, long c)
{
    return static_cast<int>((x * 37 + y * 91 + c * 53 + 11) % 256);
}

// Pixel memory together with the header that points into it. Copying an Image would leave the
// copy's header pointing at the first one's bytes; returning one by value works because moving a
// vector keeps its storage in place.
struct Image {
    Image(long w, long h, unsigned char fill = 0)
        : bytes(static_cast<size_t>(w * h * 4 + 4), fill), buffer{bytes.data(), w, h, w * 4, 4, 8, {0, 0}}
    {
    }
    std::vector<unsigned char> bytes;  // one pixel more than the image: writes past it show
    // Declared after bytes because its initialiser takes bytes.data(), and members are initialised
    // in the order of declaration. Rows are packed, w * 4 bytes apart, with four planes of 8 bits.
    bitwrap_buffer buffer;
};

// Fills the image proper in row order. The extra pixel at the end keeps the fill value 0.
Image patterned(long w, long h)
{
    Image im(w, h);
    for (long y = 0; y < h; ++y)
        for (long x = 0; x < w; ++x)
            for (long c = 0; c < 4; ++c)
                im.bytes[static_cast<size_t>((y * w + x) * 4 + c)] =
                    static_cast<unsigned char>(source_byte(x, y, c));
    return im;
}

// Finds the name by comparing function pointers. It serves the failure messages, so a filter
// outside the table yields a placeholder instead of an error.
const char *filter_name(bitwrap_filter f)
{
    for (const KernelCase &k : kKernelCases)
        if (k.filter == f) return k.name;
    return "?";
}

// A filter that is not among the seven kernels, to exercise the path for foreign filters. It is 2
// at distance 0 and has fallen to 0 by distance 1.
double twice(double x)
{
    return 2.0 * bitwrap_triangle_filter(x);
}

// The tables are made by the program's main start-up, which test programs do not run.
class Bitwrap : public testing::Test {
protected:
    // Runs before each test, so every test starts with tables in place even after the one that
    // calls bitwrap_quit.
    void SetUp() override { bitwrap_init(); }
};

TEST_F(Bitwrap, KernelsWeighAsWritten)
{
    // The kernels are called directly here, without their tables. The tolerance absorbs rounding
    // in the trigonometric kernel, whose value at distance 1 comes out near 3e-17 and not exactly
    // 0.
    for (const KernelCase &k : kKernelCases)
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(k.filter(kKernelDistances[i]), k.weights[i], 1e-12)
                << k.name << " at " << kKernelDistances[i];
}

TEST_F(Bitwrap, TablesSampleEachKnownFilterOverItsSupport)
{
    // Half-widths in the order of kKernelCases, since n walks both lists in step. A kernel added
    // or moved there needs the same change here.
    const double supports[] = {0.5, 1.0, 1.0, 1.5, 2.0, 2.0, 3.0};
    int n = 0;
    for (const KernelCase &k : kKernelCases) {
        // No kernel has this support, so the comparison below fails if the call leaves the value
        // alone.
        double support = 99.0;
        double *table = nullptr;
        bitwrap_filter_support(k.filter, &support, &table);
        EXPECT_EQ(support, supports[n++]) << k.name;
        ASSERT_NE(table, nullptr) << k.name;
        // Index of the entry at the very edge of the support. It is read below, so a table needs
        // last + 1 entries.
        const long last = static_cast<long>(support * BITWRAP_TABLE_RESOLUTION);
        for (long i : {0L, 4096L, last / 2, last})
            EXPECT_DOUBLE_EQ(table[i], k.filter(static_cast<double>(i) / BITWRAP_TABLE_RESOLUTION))
                << k.name << " entry " << i;
        // Sampled once: asked again, the same table.
        double *again = nullptr;
        // The support pointer may be null when just the table is wanted.
        bitwrap_filter_support(k.filter, nullptr, &again);
        EXPECT_EQ(again, table) << k.name;
    }
    EXPECT_EQ(bitwrap_filter_default(nullptr, nullptr), bitwrap_mitchell_filter);

    // Any other filter keeps the support it came with and gets a table of its own.
    double support = 1.25;
    double *table = nullptr;
    bitwrap_filter_support(twice, &support, &table);
    EXPECT_EQ(support, 1.25);
    ASSERT_NE(table, nullptr);
    // The triangle is 1 at its centre, so the doubled one must be sampled as 2; a table borrowed
    // from the plain triangle would show 1.
    EXPECT_DOUBLE_EQ(table[0], 2.0);
    // Entry 20480 stands for distance 1.25, the edge of the support passed in. The triangle has
    // ended by then, so the expected value is 0.
    EXPECT_DOUBLE_EQ(table[20480], twice(1.25));
    // The table made for a foreign filter belongs to the caller and is freed here. The tables of
    // the seven kernels are shared between calls, as the repeated request above shows, and must
    // not be freed this way.
    sysmem_freeptr(table);
}

TEST_F(Bitwrap, RescalesImagesAsTheWrittenAlgorithmDoes)
{
    for (const ImageCase &c : kImageCases) {
        Image src = patterned(c.sw, c.sh);
        // The fill marks bytes that the resampler has not written.
        Image dst(c.dw, c.dh, 0xEE);
        // A support of 0 is enough for the known kernels: the results still have to match the
        // reference bytes. A failed call ends the test here, before the unwritten fill is
        // compared.
        ASSERT_EQ(bitwrap_interp(&src.buffer, &dst.buffer, c.filter, 0), 0);
        const char *name = filter_name(c.filter);
        // Exact equality, with no tolerance, so a change in rounding or in the order of the two
        // passes can fail here. The box case from 4 to 6 pixels shows the mapping: columns land at
        // 0, 0.6, 1.2, 1.8, 2.4 and 3, so source columns 0, 1, 1, 2, 2, 3 are taken and channel 0
        // of the first row reads 11, 48, 48, 85, 85, 122.
        for (size_t i = 0; i < c.bytes.size(); ++i)
            ASSERT_EQ(dst.bytes[i], c.bytes[i])
                << name << " " << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh << ": byte " << i;
        // What remains is the guard pixel, four bytes that must still hold the fill.
        for (size_t i = c.bytes.size(); i < dst.bytes.size(); ++i) EXPECT_EQ(dst.bytes[i], 0xEE) << name;
    }
}

TEST_F(Bitwrap, RefusedBuffersLeaveTheDestinationAsItWas)
{
    struct Case {
        // Printed on failure, and also the switch for the last case: the loop compares it with "no
        // tables", so that text must be the same in both places.
        const char *what;
        long src_planes, dst_planes, src_bits, dst_bits;
        bitwrap_filter filter;
    };
    const Case cases[] = {
        {"a source of 3 planes", 3, 4, 8, 8, bitwrap_mitchell_filter},
        {"a destination of 1 plane", 4, 1, 8, 8, bitwrap_mitchell_filter},
        {"depths that differ", 4, 4, 8, 16, bitwrap_mitchell_filter},
        {"no filter", 4, 4, 8, 8, nullptr},
        {"no tables", 4, 4, 8, 8, bitwrap_mitchell_filter},
    };
    for (const Case &c : cases) {
        Image src = patterned(3, 3);
        Image dst(5, 5, 0x42);
        // The headers are altered after the memory is allocated, so the storage stays sized for
        // four 8-bit planes whatever they claim. The call has to refuse from the header alone,
        // before it writes.
        src.buffer.planes = c.src_planes;
        src.buffer.bitsperplane = c.src_bits;
        dst.buffer.planes = c.dst_planes;
        dst.buffer.bitsperplane = c.dst_bits;
        // The buffers of this case are valid and the filter is known, so the released tables are
        // the one reason left for refusing.
        if (std::strcmp(c.what, "no tables") == 0) bitwrap_quit();
        EXPECT_EQ(bitwrap_interp(&src.buffer, &dst.buffer, c.filter, 2.0), -1) << c.what;
        // Covers the guard pixel as well as the image.
        for (unsigned char b : dst.bytes) ASSERT_EQ(b, 0x42) << c.what;
        // Puts the tables back for the next case and runs on every pass, so it is also called
        // while they still exist.
        bitwrap_init();
    }
}

TEST_F(Bitwrap, KeepsAConstantColourAndLinesUpTheCorners)
{
    // Enlarging: these kernels' weights sum to one at whole-pixel spacing.
    for (bitwrap_filter f : {bitwrap_mitchell_filter, bitwrap_bspline_filter, bitwrap_triangle_filter}) {
        // Equal size, both sides enlarged, and one side enlarged alone. With corners lined up, 9
        // to 17 gives a step ratio of 16 / 8 = 2, while 9 to 12 gives 11 / 8, so destination
        // pixels also fall at uneven fractions between source pixels.
        for (auto [dw, dh] : {std::pair{9L, 9L}, std::pair{17L, 13L}, std::pair{12L, 9L}}) {
            Image src(9, 9);
            // Stops four bytes early to leave the guard pixel at 0. A resampler that read past the
            // image would then mix black into the constant colour.
            for (size_t i = 0; i < src.bytes.size() - 4; i += 4)
                std::memcpy(&src.bytes[i], "\x20\x80\xC0\xFF", 4);
            Image dst(dw, dh);
            ASSERT_EQ(bitwrap_interp(&src.buffer, &dst.buffer, f, 0), 0);
            for (long i = 0; i < dw * dh * 4; i += 4)
                ASSERT_EQ(std::memcmp(&dst.bytes[static_cast<size_t>(i)], "\x20\x80\xC0\xFF", 4), 0)
                    << filter_name(f) << " to " << dw << "x" << dh << " at byte " << i;
        }
    }
    // A box filter picks the nearest source pixel, so the corners are copies.
    Image src = patterned(7, 5);
    // Sizes chosen for a whole ratio: (13 - 1) / (7 - 1) and (9 - 1) / (5 - 1) are both 2, so
    // every second destination pixel falls exactly on a source pixel.
    Image dst(13, 9);
    ASSERT_EQ(bitwrap_interp(&src.buffer, &dst.buffer, bitwrap_box_filter, 0), 0);
    // Reads channel 0. That is enough to tell the corners apart, because the pattern gives 11,
    // 233, 119 and 85 for the four source corners in the order checked below.
    auto at = [](const Image &im, long x, long y) {
        return im.bytes[static_cast<size_t>((y * im.buffer.width + x) * 4)];
    };
    EXPECT_EQ(at(dst, 0, 0), at(src, 0, 0));
    EXPECT_EQ(at(dst, 12, 0), at(src, 6, 0));
    EXPECT_EQ(at(dst, 0, 8), at(src, 0, 4));
    EXPECT_EQ(at(dst, 12, 8), at(src, 6, 4));
}

TEST_F(Bitwrap, TheSameSizeUnderMitchellIsASlightBlur)
{
    // One bright column: it keeps 8/9 of itself and gives 1/18 to each neighbour.
    Image src(5, 1);
    // Channel 0 of the middle pixel, with 180 chosen because it divides evenly: 180 * 8 / 9 = 160
    // and 180 / 18 = 10. The single row also takes the vertical pass through a side of one pixel.
    src.bytes[2 * 4] = 180;
    Image dst(5, 1);
    ASSERT_EQ(bitwrap_interp(&src.buffer, &dst.buffer, bitwrap_mitchell_filter, 0), 0);
    EXPECT_EQ(dst.bytes[1 * 4], 10);
    EXPECT_EQ(dst.bytes[2 * 4], 160);
    EXPECT_EQ(dst.bytes[3 * 4], 10);
    // Two pixels from the bright column the kernel has dropped to zero, so the outer pixels get
    // nothing.
    EXPECT_EQ(dst.bytes[0], 0);
    EXPECT_EQ(dst.bytes[4 * 4], 0);
}

}  // namespace
