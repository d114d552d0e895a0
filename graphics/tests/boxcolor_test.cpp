// The legacy box colours and the fixed palette: entries by index, matching a colour
// to its index, and the box colour file in the preferences folder, written with the
// high bytes of the channels and read back through the application object.
#include "ruv/boxcolor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ruv/path.h"
#include "ruv/prefs.h"

namespace {

namespace fs = std::filesystem;

// Compares the full 16 bits of each channel, so a colour that has lost its low bytes counts as
// different.
bool same(const RGBColor &a, const RGBColor &b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

class BoxColours : public testing::Test {
protected:
    // Starts each test without a colour file and remembers the entries that can be changed. The
    // colours are global to the process, so a test that did not restore them would alter the next
    // one.
    void SetUp() override
    {
        short folder = 0;
        ASSERT_EQ(preferences_path(nullptr, 1, &folder), 0);
        char name[MAX_PATH_CHARS] = "";
        ASSERT_EQ(path_toabsolutesystempath(folder, "ruvboxcolors.txt", name), 0);
        file_ = name;
        fs::remove(file_);
        // Entry 0 is left out because it cannot be set; entry i is therefore kept at saved_[i -
        // 1].
        for (long i = 1; i < 16; ++i) saved_.push_back(box_getcolor(i));
    }
    void TearDown() override
    {
        // The last argument 0 changes the colour in memory without writing the file.
        for (long i = 1; i < 16; ++i) boxcolor_setcolor(i, &saved_[size_t(i - 1)], 0);
        fs::remove(file_);
    }
    // Gives an empty list when the file cannot be opened, which the size checks of the callers
    // catch.
    std::vector<std::string> lines() const
    {
        std::ifstream in(file_);
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }

    fs::path file_;
    std::vector<RGBColor> saved_;
};

TEST_F(BoxColours, DefaultsPaletteAndMatching)
{
    struct Entry {
        long index;
        RGBColor want;
    };
    // Indexes on both sides of the valid range 0 to 15 answer black.
    const Entry box[] = {{0, {0xAAAA, 0xAAAA, 0xAAAA}},
                         {1, {0xCCCC, 0x9C28, 0x6147}},
                         {15, {0xFFFF, 0x8A3C, 0xD709}},
                         {16, {0, 0, 0}},
                         {-1, {0, 0, 0}}};
    for (const Entry &e : box) EXPECT_TRUE(same(box_getcolor(e.index), e.want)) << e.index;
    // Black is a real entry at index 1 and also the answer outside 0 to 47, so it does not by
    // itself tell a bad index.
    const Entry palette[] = {{0, {0xFFFF, 0xFFFF, 0xFFFF}},  {1, {0, 0, 0}},  {39, {0x7000, 0x1C69, 0x4D6B}},
                             {47, {0x5EB3, 0xCDDD, 0xCDDD}}, {48, {0, 0, 0}}, {-3, {0, 0, 0}}};
    for (const Entry &e : palette) EXPECT_TRUE(same(palette_getcolor(e.index), e.want)) << e.index;

    const RGBColor grey{0xAAAA, 0xAAAA, 0xAAAA}, pink{0xFFFF, 0x8A3C, 0xD709}, none{1, 2, 3};
    EXPECT_EQ(boxcolor_rgb2index(&grey), 0);
    EXPECT_EQ(boxcolor_rgb2index(&pink), 15);
    EXPECT_EQ(boxcolor_rgb2index(&none), -1);
    EXPECT_EQ(boxcolor_rgb2index(nullptr), -1);
}

TEST_F(BoxColours, OnlyEntriesOneToFifteenChangeAndSaving)
{
    const RGBColor c{0x1234, 0x5678, 0x9ABC};
    // Saving is requested here, so the absent file shows that the index is refused before anything
    // is written.
    boxcolor_setcolor(0, &c, 1);
    boxcolor_setcolor(16, &c, 1);
    EXPECT_FALSE(fs::exists(file_)) << "a refused index writes nothing";
    EXPECT_TRUE(same(box_getcolor(0), {0xAAAA, 0xAAAA, 0xAAAA}));

    boxcolor_setcolor(5, &c, 1);
    EXPECT_TRUE(same(box_getcolor(5), c));
    const std::vector<std::string> text = lines();
    // Changing one entry writes all sixteen. Each channel is stored as its high byte: 0x1234
    // becomes 0x12, which is 18, and 0xAAAA becomes 170.
    ASSERT_EQ(text.size(), 16u);
    EXPECT_EQ(text[0], "ruv boxcolor 0 170 170 170 0;");
    EXPECT_EQ(text[5], "ruv boxcolor 5 18 86 154 0;");
    EXPECT_EQ(text[15], "ruv boxcolor 15 255 138 215 0;");
}

TEST_F(BoxColours, TheFileIsReadBackWithLowBytesGone)
{
    const RGBColor c{0x1234, 0x5678, 0x9ABC};
    boxcolor_setcolor(5, &c, 1);
    // Entry 0's line is changed by hand: it is never taken.
    std::vector<std::string> text = lines();
    ASSERT_EQ(text.size(), 16u);
    text[0] = "ruv boxcolor 0 1 2 3 0;";
    {
        std::ofstream out(file_);
        for (const std::string &line : text) out << line << "\n";
    }
    const RGBColor other{1, 1, 1};
    // Both entries are overwritten in memory alone. What boxcolor_init gives afterwards must then
    // come from the file and cannot be a leftover.
    boxcolor_setcolor(5, &other, 0);
    boxcolor_setcolor(9, &other, 0);

    boxcolor_init();
    EXPECT_TRUE(same(box_getcolor(5), {0x1200, 0x5600, 0x9A00}));
    EXPECT_TRUE(same(box_getcolor(0), {0xAAAA, 0xAAAA, 0xAAAA}));
    // A default with low bytes comes back without them, and no longer matches.
    EXPECT_TRUE(same(box_getcolor(9), {0x9C00, 0xB300, 0xFF00}));
    const RGBColor nine{0x9C28, 0xB332, 0xFFFF}, read{0x9C00, 0xB300, 0xFF00};
    // Matching is exact: the default 0x9C28 was stored as 156 and came back as 0x9C00, so the
    // original colour finds no entry while the reduced one finds index 9.
    EXPECT_EQ(boxcolor_rgb2index(&nine), -1);
    EXPECT_EQ(boxcolor_rgb2index(&read), 9);
    EXPECT_EQ(boxcolor_rgb2index(&c), -1);
}

}  // namespace
