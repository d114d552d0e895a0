// The legacy box colours and the fixed palette, the box colour file: 16 messages
// "ruv boxcolor index red green blue 0" with the high bytes of the channels, which
// the application object reads back at start-up, and the box palette that a box's
// "color" numbers.
#include "ruv/boxcolor.h"

#include "ruv/jbox.h"
#include "ruv/post.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"

namespace {

constexpr long kBoxColors = 16;
constexpr long kPaletteColors = 48;
constexpr const char *kFileName = "ruvboxcolors.txt";

// Entries 1 to 15 have the same high bytes as those entries of kBoxPalette, for example 0x9C28
// against 156 (0x9C). Entry 0 does not: it is grey here and white there. Nothing links the two
// tables, so a change to one does not reach the other.
constexpr RGBColor kDefaultBoxColors[kBoxColors] = {
    {0xAAAA, 0xAAAA, 0xAAAA}, {0xCCCC, 0x9C28, 0x6147}, {0xFFFF, 0xBD6F, 0x9C28}, {0xCCCC, 0x8CCC, 0x8CCC},
    {0xFFFF, 0x9C28, 0x9C28}, {0xFFFF, 0xE3D6, 0x170A}, {0x28F5, 0xCCCC, 0x8CCC}, {0x4A3D, 0x9C28, 0x6147},
    {0x6147, 0x9C28, 0x9C28}, {0x9C28, 0xB332, 0xFFFF}, {0xC28E, 0xB5C1, 0xCF5B}, {0x9999, 0x9999, 0xFFFF},
    {0x6666, 0x6666, 0xCCCC}, {0x9999, 0x6666, 0x9999}, {0xFFFF, 0x5C28, 0xAE13}, {0xFFFF, 0x8A3C, 0xD709}};

constexpr RGBColor kPalette[kPaletteColors] = {
    {0xFFFF, 0xFFFF, 0xFFFF}, {0x0000, 0x0000, 0x0000}, {0xCE00, 0x9C00, 0x6300}, {0xFFFF, 0x6666, 0x3333},
    {0x2900, 0xCC00, 0x8D00}, {0x0000, 0xBBBB, 0x0000}, {0x3100, 0x9C00, 0x6300}, {0x3333, 0x6666, 0x6666},
    {0x9999, 0xFFFF, 0xFFFF}, {0x0000, 0x9999, 0xFFFF}, {0x0000, 0x0000, 0xDDDD}, {0x3333, 0x0000, 0x9999},
    {0xC300, 0xB600, 0xD100}, {0x9999, 0x9999, 0xFFFF}, {0x6666, 0x6666, 0xCCCC}, {0x3333, 0x3333, 0x6666},
    {0xFFFF, 0x5D00, 0xD700}, {0x9999, 0x0000, 0x6666}, {0x9999, 0x6666, 0x9999}, {0xFFFF, 0xFFFF, 0xCCCC},
    {0xEEEE, 0xEEEE, 0xEEEE}, {0xDDDD, 0xDDDD, 0xDDDD}, {0xCCCC, 0xCCCC, 0xCCCC}, {0xBBBB, 0xBBBB, 0xBBBB},
    {0xAAAA, 0xAAAA, 0xAAAA}, {0x8888, 0x8888, 0x8888}, {0x7777, 0x7777, 0x7777}, {0x5555, 0x5555, 0x5555},
    {0x4444, 0x4444, 0x4444}, {0x2222, 0x2222, 0x2222}, {0x1111, 0x1111, 0x1111}, {0xFFFF, 0xBE00, 0x9D00},
    {0xFFFF, 0xE500, 0x1800}, {0xDDDD, 0x0000, 0x0000}, {0xFFFF, 0x9999, 0x9999}, {0x9C00, 0xB500, 0xFFFF},
    {0xFFFF, 0x8B00, 0xD700}, {0x6300, 0x9C00, 0x9C00}, {0xCE00, 0x8E00, 0x8E00}, {0x7000, 0x1C69, 0x4D6B},
    {0x8000, 0x3F6E, 0x394F}, {0x7657, 0x8DDD, 0x6C79}, {0x534F, 0x5900, 0x2AB8}, {0x5586, 0x8653, 0x9000},
    {0xD000, 0x8F22, 0x26B0}, {0x8E00, 0x6DBF, 0xCDDD}, {0xBDDD, 0xA37C, 0xB0C9}, {0x5EB3, 0xCDDD, 0xCDDD}};

// The box palette: entry 0 is also what every out-of-range index gives.
constexpr unsigned char kBoxPalette[16][3] = {
    {255, 255, 255}, {204, 156, 97},  {255, 189, 156}, {204, 140, 140}, {255, 156, 156}, {255, 227, 23},
    {40, 204, 140},  {74, 156, 97},   {97, 156, 156},  {156, 179, 255}, {194, 181, 207}, {153, 153, 255},
    {102, 102, 204}, {153, 102, 153}, {255, 92, 174},  {255, 138, 215}};

RGBColor g_boxcolors[kBoxColors] = {
    kDefaultBoxColors[0],  kDefaultBoxColors[1],  kDefaultBoxColors[2],  kDefaultBoxColors[3],
    kDefaultBoxColors[4],  kDefaultBoxColors[5],  kDefaultBoxColors[6],  kDefaultBoxColors[7],
    kDefaultBoxColors[8],  kDefaultBoxColors[9],  kDefaultBoxColors[10], kDefaultBoxColors[11],
    kDefaultBoxColors[12], kDefaultBoxColors[13], kDefaultBoxColors[14], kDefaultBoxColors[15]};

}  // namespace

void boxcolor_init(void)
{
    // A missing file is the usual case: the defaults stay.
    (void)textpreferences_read(kFileName, 0, 0);
}

// Entry 0 cannot be changed: it is refused along with indexes above 15 and a null colour, so it
// keeps its default. Pass 0 for save when setting many colours, since a non-zero save rewrites the
// whole file on each call.
void boxcolor_setcolor(long index, const RGBColor *color, long save)
{
    if (!color || index < 1 || index >= kBoxColors) return;
    g_boxcolors[index] = *color;
    if (save) boxcolor_saveprefs();
}

// Writes all 16 entries, not just a changed one. Only the high byte of a channel goes out, so
// 0x9C28 is written as 156 and the low byte 0x28 does not reach the file.
void boxcolor_saveprefs(void)
{
    textpreferences *text = textpreferences_open();
    if (!text) return;
    for (long i = 0; i < kBoxColors; ++i) {
        const RGBColor &c = g_boxcolors[i];
        // The save flag of each message is 0: reading the file back writes nothing.
        textpreferences_add(text, "slllll", gensym("boxcolor"), i, long(c.red >> 8), long(c.green >> 8),
                            long(c.blue >> 8), 0L);
    }
    if (textpreferences_close(text, kFileName, 0) != 0) error("boxcolor: could not write %s", kFileName);
}

// An index outside 0 to 47 gives black, which is also entry 1, so the result does not show that
// the index was out of range.
RGBColor palette_getcolor(long index)
{
    return index >= 0 && index < kPaletteColors ? kPalette[index] : RGBColor{0, 0, 0};
}

// Reads the changeable legacy colours, counted from 0, and not the box palette that
// set_jrgba_from_boxcolor_index uses. An index outside 0 to 15 gives black.
RGBColor box_getcolor(long index)
{
    bug("box_getcolor: we need a simple way to do this.");
    return index >= 0 && index < kBoxColors ? g_boxcolors[index] : RGBColor{0, 0, 0};
}

// Finds the first entry equal in all 16 bits of each channel; a near match gives -1. With the
// default colours, 0xCCCC, 0x9C28, 0x6147 gives 1, while 0xCC00, 0x9C00, 0x6100 gives -1.
long boxcolor_rgb2index(const RGBColor *color)
{
    if (!color) return -1;
    for (long i = 0; i < kBoxColors; ++i) {
        const RGBColor &c = g_boxcolors[i];
        if (c.red == color->red && c.green == color->green && c.blue == color->blue) return i;
    }
    return -1;
}

void set_jrgba_from_boxcolor_index(long index, jrgba *c)
{
    if (!c) return;
    // Indexes count from 1 here: 2 takes entry 1, {204, 156, 97}, whose red becomes 204 / 255 =
    // 0.8. Index 1, and anything outside 1 to 16, takes entry 0, white.
    const long i = index >= 1 && index <= 16 ? index - 1 : 0;
    *c = {kBoxPalette[i][0] / 255.0, kBoxPalette[i][1] / 255.0, kBoxPalette[i][2] / 255.0, 1.0};
}
