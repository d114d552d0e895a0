// Fonts and text layouts, measured against the toolkit's own measurements of the
// Liberation faces: family names through the font map and the fallback for missing
// families, sizes, slants, fixed width, the font list, wrapping, curtailing,
// justification, character queries, shortening with an ellipsis and drawn text.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/jgraphics/jfont_internal.h"
#include "ruv/sysmem.h"
#include "surface_pixels.h"

namespace {

using namespace ruvtest;

// A size is the face's em: Liberation Sans stands 1854 units above its baseline and
// 434 below, 2048 to the em, and the toolkit's height is the two together.
juce::Font sans(double size, int style = juce::Font::plain)
{
    // For size 12 the height asked for is 12 * 2288 / 2048 = 13.40625. It replaces the 12.0f given
    // to the constructor, which therefore has no bearing on the result.
    return juce::Font("Liberation Sans", 12.0f, style).withHeight(static_cast<float>(size * 2288.0 / 2048.0));
}

double width_of(const juce::Font &f, const char *utf8)
{
    return f.getStringWidthFloat(juce::String::fromUTF8(utf8));
}

// Takes over one reference to a font handle and gives it back in the destructor, even when an
// ASSERT leaves the test early. Copying is deleted because two owners would release the same
// reference twice.
struct Font {
    explicit Font(t_jfont *f) : f(f) {}
    ~Font() { jfont_destroy(f); }
    Font(const Font &) = delete;
    Font &operator=(const Font &) = delete;
    t_jfont *f;
};

struct Layout {
    Layout() : l(jtextlayout_create()) {}
    ~Layout() { jtextlayout_destroy(l); }
    Layout(const Layout &) = delete;
    Layout &operator=(const Layout &) = delete;
    // Asks for the line count over the whole text, where a length of -1 means up to the end. n
    // starts at -1 so that a call which writes nothing cannot pass for an empty layout with 0
    // lines.
    long lines()
    {
        long n = -1;
        jtextlayout_measuretext(l, 0, -1, 1, nullptr, nullptr, &n);
        return n;
    }
    t_jtextlayout *l;
};

TEST(Font, NamesSizesAndStyles)
{
    Font arial(jfont_create("Arial", 2, 0, 12.5));
    EXPECT_STREQ(jfont_get_family(arial.f)->name, "Liberation Sans");
    EXPECT_EQ(jfont_get_slant(arial.f), 1);  // any non-zero slant is italic here
    EXPECT_NEAR(jfont_get_font_size(arial.f), 12.5, 1e-4);
    jfont_set_slant(arial.f, 2);  // only 1 is italic here
    EXPECT_EQ(jfont_get_slant(arial.f), 0);
    jfont_set_weight(arial.f, 1);
    EXPECT_EQ(jfont_get_weight(arial.f), 1);
    // Any non-zero underline is stored as 1, so the 5 given here compares equal to the 1 given to
    // the second font below.
    jfont_set_underline(arial.f, 5);
    EXPECT_EQ(jfont_get_underline(arial.f), 1);

    // After the setters above, the first font stands at slant 0, weight 1, underline 1 and size
    // 12.5. A font built with those values must equal it although one was asked for as Arial and
    // the other as Liberation Sans, so the comparison has to see the mapped family.
    Font same(jfont_create("Liberation Sans", 0, 1, 12.5));
    jfont_set_underline(same.f, 1);
    EXPECT_EQ(jfont_isequalto(arial.f, same.f), 1);
    EXPECT_EQ(jfont_isequalto(arial.f, nullptr), 0);
    // Taking a reference returns the same handle. The destroy on the next line balances it, and
    // the reference from creation stays with the wrapper's destructor.
    EXPECT_EQ(jfont_reference(same.f), same.f);
    jfont_destroy(same.f);

    // Null fonts give the neutral answers.
    EXPECT_EQ(jfont_get_family(nullptr), gensym(""));
    EXPECT_EQ(jfont_get_font_size(nullptr), 0.0);
    EXPECT_EQ(jfont_get_heighttocharheightratio(nullptr), 1.0);
    jfont_destroy(nullptr);
}

TEST(Font, MissingFamilyFallsBackToARealFace)
{
    Font missing(jfont_create("No Such Family Anywhere", 0, 0, 12));
    const juce::String family = juce::String::fromUTF8(jfont_get_family(missing.f)->name);
    EXPECT_TRUE(juce::Font::findAllTypefaceNames().contains(family)) << family;
    double w = 0;
    jfont_text_measure(missing.f, "visible", &w, nullptr);
    // Seven characters at size 12 pass this width only if the substitute face has real advances
    // for them; a name without a usable face behind it would not be enough.
    EXPECT_GT(w, 10.0);
}

TEST(Font, MetricsFollowTheToolkit)
{
    Font f(jfont_create("Arial", 0, 0, 12));
    // The expected numbers come from a toolkit font with the same em, not from constants. The size
    // of 12 given to jfont_create is thus checked as an em size, which makes the height 13.40625
    // and not 12.
    const juce::Font ref = sans(12);
    t_jgraphics_font_extents e{};
    jfont_extents(f.f, &e);
    EXPECT_DOUBLE_EQ(e.ascent, ref.getAscent());
    EXPECT_DOUBLE_EQ(e.descent, ref.getDescent());
    EXPECT_DOUBLE_EQ(e.height, ref.getHeight());
    EXPECT_EQ(e.max_x_advance, 0.0);
    double w = 0, h = 0;
    jfont_text_measure(f.f, "Hello, world", &w, &h);
    EXPECT_DOUBLE_EQ(w, width_of(ref, "Hello, world"));
    EXPECT_DOUBLE_EQ(h, ref.getHeight());
    double emw = 0, emh = 0;
    jfont_get_em_dimensions(f.f, &emw, &emh);
    EXPECT_NEAR(emw, width_of(ref, "M"), 1e-3);
    EXPECT_DOUBLE_EQ(emh, ref.getHeight());
    // The toolkit's factor turns a height into an em size, so the ratio is its inverse: for this
    // face 2288 / 2048, about 1.117.
    EXPECT_NEAR(jfont_get_heighttocharheightratio(f.f), 1.0 / ref.getTypefacePtr()->getHeightToPointsFactor(),
                1e-6);
}

// The kerning of a pair of characters in the face's file as FreeType reads it, as a
// share of the left character's advance; NaN when it cannot be read. FreeType is
// reached by its C names with its handles kept opaque.
double kerning_in_file(const char *file, juce::juce_wchar left, juce::juce_wchar right)
{
    // Has to match the memory layout of FreeType's own vector, two longs, because FT_Get_Kerning
    // writes through a pointer to it. The horizontal kerning arrives in x.
    struct Vector {
        long x, y;
    };
    void *lib = dlopen("libfreetype.so.6", RTLD_NOW);
    // NaN, not 0, marks a failure: 0 is a valid answer for a pair without kerning, and the caller
    // turns NaN into a failed assertion.
    if (!lib) return NAN;
    auto init = reinterpret_cast<int (*)(void **)>(dlsym(lib, "FT_Init_FreeType"));
    auto open = reinterpret_cast<int (*)(void *, const char *, long, void **)>(dlsym(lib, "FT_New_Face"));
    auto index = reinterpret_cast<unsigned (*)(void *, unsigned long)>(dlsym(lib, "FT_Get_Char_Index"));
    auto kern = reinterpret_cast<int (*)(void *, unsigned, unsigned, unsigned, Vector *)>(
        dlsym(lib, "FT_Get_Kerning"));
    auto advance = reinterpret_cast<int (*)(void *, unsigned, int32_t, long *)>(dlsym(lib, "FT_Get_Advance"));
    auto done_face = reinterpret_cast<int (*)(void *)>(dlsym(lib, "FT_Done_Face"));
    auto done = reinterpret_cast<int (*)(void *)>(dlsym(lib, "FT_Done_FreeType"));
    constexpr unsigned kUnscaled = 2;  // FT_KERNING_UNSCALED: font units
    constexpr int32_t kNoScale = 1;    // FT_LOAD_NO_SCALE: font units
    double out = NAN;
    void *library = nullptr, *face = nullptr;
    // The order of the conditions matters: all seven functions are known to be present before the
    // first one, init, is called. If any is missing or init fails, nothing has been opened and out
    // stays NaN.
    if (init && open && index && kern && advance && done_face && done && init(&library) == 0) {
        if (open(library, file, 0, &face) == 0) {
            const unsigned l = index(face, static_cast<unsigned long>(left));
            Vector v{};
            long units = 0;
            // Both numbers are in font units, so their quotient is independent of the text size: a
            // kerning of -150 beside an advance of 1500 gives -0.1. The check on units keeps a
            // glyph without an advance from causing a division by zero.
            if (kern(face, l, index(face, static_cast<unsigned long>(right)), kUnscaled, &v) == 0 &&
                advance(face, l, kNoScale, &units) == 0 && units > 0)
                out = static_cast<double>(v.x) / static_cast<double>(units);
            // Teardown runs in reverse order of setup: the face before the library that owns it,
            // and both before dlclose, after which the function pointers above no longer lead to
            // loaded code.
            done_face(face);
        }
        done(library);
    }
    dlclose(lib);
    return out;
}

TEST(Font, PairsOfCharactersKernAsTheFacesKerningTableSays)
{
    // A face new to the run (bold italic): its glyphs load as these texts are measured,
    // each pair's right character sometimes before its left one.
    const char *file = "/usr/share/fonts/truetype/liberation2/LiberationSans-BoldItalic.ttf";
    const juce::Font font = sans(40, juce::Font::bold | juce::Font::italic);
    // Stops the test if the toolkit chose another family, since widths from a substitute face
    // would then be compared with the kerning in the Liberation file.
    ASSERT_EQ(font.getTypefacePtr()->getName(), "Liberation Sans");
    int kerned = 0;
    for (const char *pair : {"VA", "AV", "To", "oT", "LT", "Yo", "AT", "Av", "P,", "ff", "r.", "xy"}) {
        SCOPED_TRACE(pair);
        const double expected = kerning_in_file(file, static_cast<juce::juce_wchar>(pair[0]),
                                                static_cast<juce::juce_wchar>(pair[1]));
        ASSERT_FALSE(std::isnan(expected));
        const char first[] = {pair[0], 0}, second[] = {pair[1], 0};
        // The pair's width less the widths of its two characters leaves the kerning alone: a pair
        // 51 wide made of characters 26 and 28 wide has a kerning of -3.
        const double measured = width_of(font, pair) - width_of(font, first) - width_of(font, second);
        // The file's value is a share of the left character's advance, so multiplying by that
        // character's measured width brings it to the size of this font. A pair with no kerning in
        // the file must measure as 0 here.
        EXPECT_NEAR(measured, expected * width_of(font, first), 1e-3);
        if (expected != 0) ++kerned;
    }
    // At least four pairs must have kerning in the file; with none, a toolkit that ignored kerning
    // would pass every comparison above.
    EXPECT_GT(kerned, 3);
}

TEST(Font, FixedWidthAndTheDefaultFixedWidthFace)
{
    EXPECT_EQ(jfont_isfixedwidth("Courier"), 1);
    EXPECT_EQ(jfont_isfixedwidth("Liberation Mono"), 1);
    EXPECT_EQ(jfont_isfixedwidth("Arial"), 0);
    const char *mono = jfont_get_default_fixedwidth_name();
    ASSERT_NE(mono, nullptr);
    // The toolkit's placeholder names for its default faces, such as <Monospaced>, begin with an
    // angle bracket. A real face name is needed here, as the next check looks it up among the
    // installed ones.
    EXPECT_NE(mono[0], '<');
    EXPECT_TRUE(juce::Font::findAllTypefaceNames().contains(juce::String::fromUTF8(mono))) << mono;
    EXPECT_EQ(jfont_isfixedwidth(mono), 1);
    // Both sides are char pointers, so this compares addresses and not text: a second call must
    // hand back the very same string.
    EXPECT_EQ(jfont_get_default_fixedwidth_name(), mono);  // kept for the run
}

TEST(Font, FontListHoldsFullNamesWithoutStyleVariants)
{
    long count = 0;
    symbol **list = nullptr;
    ASSERT_EQ(jfont_getfontlist(&count, &list), RUV_ERR_NONE);
    ASSERT_NE(list, nullptr);
    bool plain = false, bold = false, bolditalic = false;
    for (long i = 0; i < count; ++i) {
        const std::string name = list[i]->name;
        plain |= name == "Liberation Sans";
        bold |= name == "Liberation Sans Bold";
        // The flags gather over the whole list, so the order of the names does not matter. The
        // plain name has to appear while the two style variants of the same family must not.
        bolditalic |= name == "Liberation Sans Bold Italic";
    }
    // The array belongs to the caller and is released here, after the last use of its entries. The
    // symbols it points to are not released with it.
    sysmem_freeptr(list);
    EXPECT_TRUE(plain);
    EXPECT_FALSE(bold);
    EXPECT_FALSE(bolditalic);
}

TEST(Font, EllipsifyKeepsWhatFitsAndShortensTheRest)
{
    Font f(jfont_create("Arial", 0, 0, 12));
    double full = 0;
    jfont_text_measure(f.f, "A sentence of text", &full, nullptr);
    char buf[64];
    std::strcpy(buf, "A sentence of text");
    // The limit is inclusive: a text whose width equals the room is left alone.
    jfont_ellipsifytext(f.f, buf, sizeof buf, full);  // exactly as wide: kept
    EXPECT_STREQ(buf, "A sentence of text");
    jfont_ellipsifytext(f.f, buf, sizeof buf, full * 0.6);
    const std::string cut = buf;
    // The ellipsis is the single character U+2026, which takes three bytes in UTF-8, so the last
    // three bytes are compared.
    EXPECT_EQ(cut.substr(cut.size() - 3), "\xe2\x80\xa6");
    double w = 0;
    jfont_text_measure(f.f, buf, &w, nullptr);
    EXPECT_LE(w, full * 0.6);
    std::strcpy(buf, "A sentence of text");
    jfont_ellipsifytext(f.f, buf, sizeof buf, 1.0);  // not even the ellipsis fits
    EXPECT_STREQ(buf, "A sentence of text");
    // The buffer still holds all 18 characters because the call before left them in place. With a
    // stated size of 6 the result may fill five bytes and the terminator, so it is shorter than
    // what the width alone would allow.
    jfont_ellipsifytext(f.f, buf, 6, full * 0.6);  // the result is cut to the buffer
    EXPECT_EQ(std::strlen(buf), 5u);
}

// A text far longer than its room (a label of tens of thousands of characters) keeps the
// longest start that fits with the ellipsis, in the time of a short one.
TEST(Font, EllipsifyKeepsTheLongestStartThatFitsOfALongText)
{
    Font f(jfont_create("Arial", 0, 0, 12));
    // Each added word carries the length reached so far, giving "label w5 w8 w11" and so on. The
    // text is plain ASCII, so one byte is one character, which the check with one more character
    // below relies on.
    std::string text = "label";
    while (text.size() < 40000) text += " w" + std::to_string(text.size());
    double ellipsis = 0;
    jfont_text_measure(f.f, "\xe2\x80\xa6", &ellipsis, nullptr);
    for (double room : {20.0, 100.0, 640.0}) {
        // The text is shortened in place, so each width starts from its own full copy, with the
        // terminator added by hand.
        std::vector<char> buf(text.begin(), text.end());
        buf.push_back(0);
        jfont_ellipsifytext(f.f, buf.data(), static_cast<long>(buf.size()), room);
        const std::string got = buf.data();
        // Must come before the substr calls: with fewer than three bytes the unsigned subtraction
        // would wrap round to a huge position.
        ASSERT_GE(got.size(), 3u) << room;
        ASSERT_EQ(got.substr(got.size() - 3), "\xe2\x80\xa6") << room;
        const std::string start = got.substr(0, got.size() - 3);
        ASSERT_EQ(text.compare(0, start.size(), start), 0) << room;
        double kept = 0, longer = 0;
        jfont_text_measure(f.f, start.c_str(), &kept, nullptr);
        jfont_text_measure(f.f, text.substr(0, start.size() + 1).c_str(), &longer, nullptr);
        EXPECT_LE(kept + ellipsis, room) << start;
        // Together with the line above this pins the cut to one place: the kept start fits beside
        // the ellipsis, and the same start with one more character does not.
        EXPECT_GT(longer + ellipsis, room) << start;
    }
}

TEST(TextLayout, EmptyRectanglesWrappingAndLineCounts)
{
    Font f(jfont_create("Arial", 0, 0, 12));
    Layout empty;
    // The rectangle is 100 wide but 0 high, and a layout without room holds no characters at all,
    // not merely hidden ones.
    jtextlayout_set(empty.l, "some text", f.f, 0, 0, 100, 0, 1, 0);
    EXPECT_EQ(jtextlayout_getnumchars(empty.l), 0);
    EXPECT_EQ(empty.lines(), 0);

    // The outputs start at -1 so that the zeros expected below can only have been written by the
    // call.
    double w = -1, h = -1;
    long n = -1;
    jfont_text_measuretext_wrapped(f.f, "some text", 1, &w, &h, &n, 0);
    EXPECT_EQ(w, 0.0);
    EXPECT_EQ(h, 0.0);
    EXPECT_EQ(n, 0);

    // Includes the trailing space. A room of 1.2 times this width takes one word but never two, so
    // three words must give three lines.
    const double word = width_of(sans(12), "wrapping ");
    Layout wrapped;
    jtextlayout_set(wrapped.l, "wrapping wrapping wrapping", f.f, 0, 0, word * 1.2, 100, 1, 0);
    EXPECT_EQ(wrapped.lines(), 3);
    long lines = 0;
    jtextlayout_measuretext(wrapped.l, 0, 1, 0, &w, &h, &lines);
    EXPECT_EQ(lines, 3);  // counted over the whole layout
    // Unlike the line count, the width covers just the range asked for, one character from index
    // 0.
    EXPECT_NEAR(w, width_of(sans(12), "w"), 0.01);

    jfont_text_measuretext_wrapped(f.f, "wrapping wrapping wrapping", 1, &w, &h, &n, word * 1.2);
    EXPECT_EQ(n, 3);
    EXPECT_NEAR(h, 3 * sans(12).getHeight(), 0.5);
}

TEST(TextLayout, CurtailingAndJustification)
{
    Font f(jfont_create("Arial", 0, 0, 12));
    const juce::Font ref = sans(12);
    const char *text = "a line much wider than the room it gets";
    Layout cut;
    // A line is about 13.4 high, so a room 20 high takes one line, where two would need about
    // 26.8. Whatever does not fit in 80 across has to give way to the ellipsis.
    jtextlayout_set(cut.l, text, f.f, 0, 0, 80, 20, 1, 3);
    const long n = jtextlayout_getnumchars(cut.l);
    ASSERT_GT(n, 0);
    long last = 0;
    ASSERT_EQ(jtextlayout_getchar(cut.l, n - 1, &last), RUV_ERR_NONE);
    EXPECT_EQ(last, 0x2026);
    double w = 0;
    jtextlayout_measuretext(cut.l, 0, -1, 0, &w, nullptr, nullptr);
    EXPECT_LE(w, 80.0);

    Layout left;
    jtextlayout_set(left.l, "abc", f.f, 3.4, 10.3, 200, 50, 1, 0);
    rect box{};
    ASSERT_EQ(jtextlayout_getcharbox(left.l, 0, &box), RUV_ERR_NONE);
    EXPECT_DOUBLE_EQ(box.x, 3.0);
    // It is the baseline that lands on a whole pixel, not the top of the box. With an ascent of
    // about 10.86 the baseline falls at 21.16 and is rounded to 21, which puts the top at about
    // 10.14.
    EXPECT_NEAR(box.y + ref.getAscent(), static_cast<double>(jgraphics_round(10.3 + ref.getAscent())), 1e-4);
    EXPECT_NEAR(box.height, ref.getHeight(), 1e-4);

    Layout centred;
    jtextlayout_set(centred.l, "abc", f.f, 0, 0, 200, 100, JGRAPHICS_TEXT_JUSTIFICATION_CENTERED, 1);
    double cw = 0, ch = 0;
    jtextlayout_measuretext(centred.l, 0, -1, 0, &cw, &ch, nullptr);
    ASSERT_EQ(jtextlayout_getcharbox(centred.l, 0, &box), RUV_ERR_NONE);
    // The first character's left edge plus half the text's width is the middle of the line, which
    // should be the middle of the 200 wide room. One pixel of slack allows for positions being
    // rounded.
    EXPECT_NEAR(box.x + cw / 2, 100.0, 1.0);
    EXPECT_NEAR(box.y + ch / 2, 50.0, 1.0);
}

TEST(TextLayout, CharacterQueriesOutsideTheTextFail)
{
    Font f(jfont_create("Arial", 0, 0, 12));
    Layout l;
    jtextlayout_settext(l.l, "ab", f.f);
    rect box{1, 2, 3, 4};
    long code = 7;
    const struct {
        t_jtextlayout *layout;
        long index;
        // Index 2 is the first one past "ab", the edge where an off-by-one error would show. Both
        // queries must agree on the same bounds, and a null layout must fail like a bad index.
        bool ok;
    } cases[] = {{l.l, 0, true}, {l.l, 1, true}, {l.l, 2, false}, {l.l, -1, false}, {nullptr, 0, false}};
    for (const auto &c : cases) {
        EXPECT_EQ(jtextlayout_getcharbox(c.layout, c.index, &box) == RUV_ERR_NONE, c.ok) << c.index;
        EXPECT_EQ(jtextlayout_getchar(c.layout, c.index, &code) == RUV_ERR_NONE, c.ok) << c.index;
    }
    EXPECT_EQ(jtextlayout_getchar(l.l, 0, nullptr), RUV_ERR_GENERIC);
    ASSERT_EQ(jtextlayout_getchar(l.l, 1, &code), RUV_ERR_NONE);
    EXPECT_EQ(code, 'b');
    // The path is a separate object owned by the caller, so it is destroyed here and not by the
    // layout's destructor.
    t_jpath *outline = jtextlayout_createpath(l.l);
    ASSERT_NE(outline, nullptr);
    EXPECT_FALSE(jgraphics_juce_path_from_path(outline)->isEmpty());
    jgraphics_path_destroy(outline);
}

TEST(Text, ShownTextAdvancesTheCurrentPointAndDraws)
{
    Canvas c(120, 30);
    jgraphics_select_font_face(c.g, "Arial", 0, 0);
    jgraphics_set_font_size(c.g, 12);
    jgraphics_set_source_rgb(c.g, 0, 0, 0);
    jgraphics_move_to(c.g, 2, 20);
    jgraphics_show_text(c.g, "HH");
    double x = 0, y = 0;
    jgraphics_get_current_point(c.g, &x, &y);
    const double hh = sans(12).getStringWidthFloat("HH");
    EXPECT_NEAR(x, 2 + hh, 0.01);
    EXPECT_NEAR(y, 20, 1e-6);
    // No move comes before this call: the second run has to start where the first one left the
    // current point, which puts x at 2 plus twice the width.
    jgraphics_show_text(c.g, "HH");
    jgraphics_get_current_point(c.g, &x, &y);
    EXPECT_NEAR(x, 2 + 2 * hh, 0.01);
    // The stem of the first H of the second run is inked.
    int inked = 0;
    // Looks at a block of 3 columns by 10 rows just right of where the second run starts and above
    // the baseline at y 20.
    for (int py = 10; py < 20; ++py)
        for (int px = static_cast<int>(2 + hh); px < static_cast<int>(2 + hh + 3); ++px)
            inked += pixel_at(c.surface, px, py).a > 128 ? 1 : 0;
    EXPECT_GT(inked, 5);

    t_jgraphics_font_extents e{};
    jgraphics_font_extents(c.g, &e);
    EXPECT_DOUBLE_EQ(e.height, sans(12).getHeight());
    // Clears what the shown text left in the path, so the extents below cover the outline of the H
    // alone. The outline starts at the current point, hence the move that follows.
    jgraphics_new_path(c.g);
    jgraphics_move_to(c.g, 0, 20);
    jgraphics_text_path(c.g, "H");
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    jgraphics_fill_extents(c.g, &x1, &y1, &x2, &y2);
    EXPECT_GT(x2 - x1, 4.0);
    // y grows downwards and an H stands on its baseline at 20, so its lowest edge may pass that by
    // no more than half a pixel.
    EXPECT_LT(y2, 20.5);
}

TEST(TextLayout, DrawsInItsColourUnderTheContextTransform)
{
    Canvas c(100, 40);
    Font f(jfont_create("Arial", 0, 1, 24));
    Layout l;
    jtextlayout_set(l.l, "HHHH", f.f, 0, 0, 100, 40, 1, 0);
    const jrgba red{1, 0, 0, 1};
    jtextlayout_settextcolor(l.l, &red);
    // The context's source is blue while the layout's colour is red, so red pixels show that the
    // layout's own colour was used.
    jgraphics_set_source_rgb(c.g, 0, 0, 1);
    jgraphics_translate(c.g, 10, 5);
    jtextlayout_draw(l.l, c.g);
    int red_pixels = 0, left_of_origin = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x) {
            const Argb p = pixel_at(c.surface, x, y);
            if (p.a > 200 && p.r > 200 && p.b < 40) {
                ++red_pixels;
                // The translation moves the layout's left edge to x 10; red to the left of that
                // would mean the transform was not applied.
                if (x < 10) ++left_of_origin;
            }
        }
    EXPECT_GT(red_pixels, 50);
    EXPECT_EQ(left_of_origin, 0);
    // The context's own source is back after drawing.
    jgraphics_rectangle(c.g, 80, 30, 5, 5);
    // The rectangle goes through the same translation: 80, 30 becomes 90, 35, so it covers 90 to
    // 95 by 35 to 40 and the pixel tested at 92, 37 lies inside.
    jgraphics_fill(c.g);
    EXPECT_TRUE(pixel_near(c.surface, 92, 37, kBlue));
}

TEST(TextLayout, ScaledContextsDrawTheTextAtTheScaledPlaceAndSize)
{
    // The ink of a scaled layout covers the layout's unscaled ink scaled, whether the
    // context was scaled up, down or not at all (a pixel of antialiasing either way).
    auto ink = [](double scale) {
        Canvas c(240, 120);
        Font f(jfont_create("Arial", 0, 0, 20));
        Layout l;
        jtextlayout_set(l.l, "HIH", f.f, 0, 0, 100, 40, 0, 0);
        const jrgba black{0, 0, 0, 1};
        jtextlayout_settextcolor(l.l, &black);
        jgraphics_translate(c.g, 4, 2);
        jgraphics_scale(c.g, scale, scale);
        jtextlayout_draw(l.l, c.g);
        // The starting values lie outside the canvas, so the first inked pixel sets all four
        // edges. If nothing is drawn, right stays below left, which the check on the plain text
        // looks for.
        int left = 1000, top = 1000, right = -1, bottom = -1;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 240; ++x)
                if (pixel_at(c.surface, x, y).a > 128) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        return std::array<double, 4>{double(left), double(top), double(right), double(bottom)};
    };
    const auto plain = ink(1);
    ASSERT_GE(plain[2], plain[0]) << "the plain text is drawn";
    for (double scale : {2.0, 0.5, 1.5}) {
        const auto scaled = ink(scale);
        for (int k = 0; k < 4; ++k) {
            // The edges come in the order left, top, right, bottom, so odd k are vertical
            // positions and use the translation's 2, while even k use its 4.
            const double origin = k % 2 ? 2 : 4;
            // Scaling works from the translated origin: a right edge at 24 becomes 4 + (24 - 4) *
            // 2 = 44 at scale 2. The tolerance grows with the scale because a pixel of error in
            // the plain edge is multiplied by it.
            EXPECT_NEAR(scaled[k], origin + (plain[k] - origin) * scale, 1.5 + scale)
                << "scale " << scale << " edge " << k;
        }
    }
}

TEST(TextLayout, DrawnAgainTheSameWayShowsTheSamePixels)
{
    // A layout drawn again with the same scale, place within a pixel and colour comes
    // from a picture of its glyphs: it must show what drawing the glyphs shows, over
    // what is already there and under the context's clip.
    struct Case {
        const char *name;
        double scale, dx, dy;
        jrgba colour;
        long slant;
        bool clipped;
    };
    const Case cases[] = {
        {"plain", 1, 3, 4, {0, 0, 0, 1}, 0, false},
        {"reduced, between pixels", 0.25, 3.3, 2.6, {0, 0, 0, 1}, 0, false},
        {"enlarged", 2, 1.5, 0.75, {0.1, 0.2, 0.7, 1}, 0, false},
        {"light on dark, half seen", 1.5, 2.25, 1, {0.95, 0.9, 0.8, 0.5}, 0, false},
        {"slanted", 1, 0.5, 0.5, {0, 0, 0, 1}, 1, false},
        {"clipped", 1, 2, 2, {0.8, 0.1, 0.1, 1}, 0, true},
    };
    for (const Case &c : cases) {
        Font f(jfont_create("Arial", c.slant, 0, 14));
        // The second layout is never given a text, so drawing it yields the bare background,
        // against which the ink of the real one is counted.
        Layout l, none;
        jtextlayout_set(l.l, "fly by Wj", f.f, 0, 0, 120, 30, 1, 0);
        jtextlayout_settextcolor(l.l, &c.colour);
        auto draw = [&](t_jtextlayout *layout) {
            auto canvas = std::make_unique<Canvas>(140, 50);
            jgraphics_set_source_rgba(canvas->g, 0.3, 0.3, 0.3, 1);
            // Grey covers the left 70 of the 140 columns, so a text can be compared both over
            // paint and over the untouched canvas.
            jgraphics_rectangle(canvas->g, 0, 0, 70, 50);
            jgraphics_fill(canvas->g);
            // Set after the background is painted, so the grey is not cut, and before the
            // translation and scale, so its numbers are canvas pixels. The left edge at 10.5 gives
            // a half covered column.
            if (c.clipped) jgraphics_clip(canvas->g, 10.5, 5, 30, 12);
            jgraphics_translate(canvas->g, c.dx, c.dy);
            jgraphics_scale(canvas->g, c.scale, c.scale);
            jtextlayout_draw(layout, canvas->g);
            return canvas;
        };
        const auto background = draw(none.l);
        // The first drawing on a fresh canvas is the reference for the two repeats, and the layout
        // is not changed between them.
        const auto first = draw(l.l);
        const auto second = draw(l.l);
        const auto third = draw(l.l);
        int inked = 0;
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 140; ++x) {
                const Argb want = pixel_at(first->surface, x, y);
                // With a tolerance of 0 any difference from the background counts as ink. The
                // count guards against three equally blank drawings passing as equal.
                inked += pixel_near(background->surface, x, y, want, 0) ? 0 : 1;
                ASSERT_TRUE(pixel_near(second->surface, x, y, want)) << c.name;
                ASSERT_TRUE(pixel_near(third->surface, x, y, want)) << c.name;
            }
        EXPECT_GT(inked, 10) << c.name;
    }
}

TEST(TextLayout, ChangedLayoutsDrawTheirNewGlyphs)
{
    // A picture of a layout's glyphs never outlives them: after each change, drawn
    // twice, the layout shows what a fresh layout made the same way shows.
    Font f(jfont_create("Arial", 0, 0, 14));
    const jrgba black{0, 0, 0, 1}, red{1, 0, 0, 1};
    using Step = std::function<void(t_jtextlayout *)>;
    // The steps build on one another: a first text and colour, then new glyphs in the same colour,
    // then a new colour for the same glyphs, then a new text without a rectangle.
    const std::vector<Step> steps = {
        [&](t_jtextlayout *l) {
            jtextlayout_set(l, "HIH", f.f, 0, 0, 100, 30, 1, 0);
            jtextlayout_settextcolor(l, &black);
        },
        [&](t_jtextlayout *l) { jtextlayout_set(l, "WWW", f.f, 0, 0, 100, 30, 1, 0); },
        [&](t_jtextlayout *l) { jtextlayout_settextcolor(l, &red); },
        [&](t_jtextlayout *l) { jtextlayout_settext(l, "iii", f.f); },
    };
    auto draw = [](t_jtextlayout *layout) {
        auto canvas = std::make_unique<Canvas>(100, 30);
        jgraphics_translate(canvas->g, 2.5, 1);
        jtextlayout_draw(layout, canvas->g);
        return canvas;
    };
    Layout reused;
    for (size_t k = 0; k < steps.size(); ++k) {
        steps[k](reused.l);
        Layout fresh;
        // Replays every step up to this one on a new layout, so that it reaches the same state as
        // the reused one without having been drawn in between.
        for (size_t i = 0; i <= k; ++i) steps[i](fresh.l);
        const auto want = draw(fresh.l);
        // The first round draws straight after the change and the second repeats it unchanged, so
        // both a stale picture and a wrongly made new one would show.
        for (int round = 0; round < 2; ++round) {
            const auto got = draw(reused.l);
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 100; ++x)
                    ASSERT_TRUE(pixel_near(got->surface, x, y, pixel_at(want->surface, x, y)))
                        << "step " << k;
        }
    }
}

}  // namespace

// Contexts start from one default font: one context's font changes, in place or saved
// and restored, reach neither a context made before them nor one made after.
TEST(Text, EachContextStartsWithTheToolkitDefaultFont)
{
    const juce::Font plain;
    // The results are compared exactly, without a tolerance, so even a slight change to a
    // context's font would show.
    const auto measure = [](t_jgraphics *g) {
        double width = 0, height = 0;
        jgraphics_text_measure(g, "HH", &width, &height);
        return std::array<double, 2>{width, height};
    };
    const std::array<double, 2> expected{plain.getStringWidthFloat("HH"), plain.getHeight()};

    Canvas before(40, 20), changed(40, 20);
    EXPECT_EQ(measure(before.g), expected);
    jgraphics_save(changed.g);
    // This size lives only between save and restore, and the check after the restore expects the
    // default measurements again.
    jgraphics_set_font_size(changed.g, 30);
    jgraphics_restore(changed.g);
    EXPECT_EQ(measure(changed.g), expected);
    jgraphics_select_font_face(changed.g, "Liberation Mono", JGRAPHICS_FONT_SLANT_ITALIC,
                               JGRAPHICS_FONT_WEIGHT_BOLD);
    jgraphics_set_font_size(changed.g, 30);
    jgraphics_set_underline(changed.g, 1);
    // Confirms that the changes took effect; without it the checks below could pass merely because
    // nothing had been changed.
    EXPECT_NE(measure(changed.g), expected);

    // Created while the changed context is still alive and still holds its new font, the moment
    // when a shared default would pass the change on.
    Canvas after(40, 20);
    EXPECT_EQ(measure(before.g), expected);
    EXPECT_EQ(measure(after.g), expected);
}
