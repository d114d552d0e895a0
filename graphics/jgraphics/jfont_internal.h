// The records behind fonts and text layouts, and the C++-only calls that the drawing
// code and the text field use: the toolkit font of a font and of a family name.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

#include "ruv/jfont.h"

struct _jfont {
    int32_t refcount = 1;
    juce::Font font;
};

// The glyphs of a layout drawn once into an image, for one scale, one place of the
// layout's origin within its pixel and one colour; an entry without an image marks a
// look drawn once directly.
struct t_textpicture {
    float sx = 0, sy = 0, fx = 0, fy = 0;
    // Whether the pixel row holding the layout's origin is odd: the toolkit rounds a
    // glyph's row half to even, so a glyph half a pixel down lands by that parity.
    int oddrow = 0;
    uint32_t argb = 0;
    juce::Image image;
    int x = 0, y = 0;     // the image's corner from the pixel holding the layout's origin
    bool direct = false;  // too large or without ink: drawn directly
};

struct _jtextlayout {
    juce::GlyphArrangement glyphs;
    jrgba color{0.0, 0.0, 0.0, 1.0};
    // Pictures of the glyphs, dropped whenever the glyphs change.
    std::vector<t_textpicture> pictures;
};

// Forgets the families settled so far, once new faces have been registered.
RUV_API void jfont_forget_resolved_families();
// Counts the times the settled families were forgotten: a font made while the count
// stands is the font that would be made again.
RUV_API unsigned long jfont_families_generation();

// The typeface name drawn for a family asked for: the font map's name when it maps
// one, else the name itself when it is installed, else the face the system's font
// matching chooses for it. Answers are kept for the run.
juce::String jfont_resolve_family(const char *family);
// The toolkit font of the family, slant and weight (non-zero: italic, bold) at the
// size, which is the em of its face.
RUV_API juce::Font jfont_make_juce_font(const char *family, bool italic, bool bold, double size);
// The font at another size (its face's em), and the size of a font.
RUV_API juce::Font jfont_sized(const juce::Font &font, double size);
RUV_API double jfont_size_of(const juce::Font &font);
// The toolkit font of a font; a plain default font for null.
RUV_API const juce::Font &jfont_juce_font(const t_jfont *f);
// The text to show in the width: the text itself when it fits (true), else its
// longest start with "…" after it that fits (true), else nothing fits (false).
bool jfont_ellipsified(const juce::Font &font, const juce::String &text, double width, juce::String &out);
