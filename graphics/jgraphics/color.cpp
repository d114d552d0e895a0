// Colour values: the bridges between the four-double colour record and the toolkit's
// 8-bit colour, and the colour arithmetic that boxes, styles and colour choosers use,
// done by the toolkit's colour on non-premultiplied 8-bit channels, so results come
// back quantised to steps of 1/255.
#include "ruv/color.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "graphics/jgraphics/jgraphics_internal.h"

namespace {

// Scales a 0 to 1 channel to 0 to 255, rounding to the nearest step: 0.5 gives 127.5 + 0.5 = 128.
// Both limits are tested before the casts because converting a double that doesn't fit an int is
// undefined.
unsigned char to_byte(double v)
{
    if (!(v > 0.0)) return 0;  // NaN and negatives
    if (v >= 1.0) return 255;
    // Positive here, so truncating is rounding down: every paint converts colours.
    return static_cast<unsigned char>(static_cast<int>(v * 255.0 + 0.5));
}

jrgba back(juce::Colour c)
{
    return jrgba_from_juce_color(c);
}

juce::Colour from(const jrgba *c)
{
    // Null becomes the toolkit's default colour, transparent black, so the arithmetic below takes
    // null colours without tests of its own.
    return c ? juce_color_from_jrgba(c) : juce::Colour();
}

}  // namespace

juce::Colour juce_color_from_doubles(double red, double green, double blue, double alpha)
{
    return juce::Colour(to_byte(red), to_byte(green), to_byte(blue), to_byte(alpha));
}

juce::Colour juce_color_from_jrgba(const jrgba *c)
{
    if (!c) return juce::Colour();
    return juce_color_from_doubles(c->red, c->green, c->blue, c->alpha);
}

// Bytes survive the trip through doubles: k / 255 times 255 plus 0.5 truncates to k again in
// to_byte. Doubles don't: 0.5 comes back as 128 / 255, about 0.502. The table is built once, on
// the first call.
jrgba jrgba_from_juce_color(const juce::Colour &c)
{
    // The 256 channel values, each exactly k / 255: a look-up instead of four divisions.
    static const std::array<double, 256> channel = [] {
        std::array<double, 256> t{};
        for (int k = 0; k < 256; ++k) t[k] = k / 255.0;
        return t;
    }();
    return jrgba{channel[c.getRed()], channel[c.getGreen()], channel[c.getBlue()], channel[c.getAlpha()]};
}

void jrgba_set(jrgba *c, double r, double g, double b, double a)
{
    if (!c) return;
    *c = jrgba{r, g, b, a};
}

void jrgba_copy(jrgba *dst, const jrgba *src)
{
    if (dst && src) *dst = *src;
}

// Answers 1 for equal and 0 for different, not an ordering. The match is exact, so a colour that
// has been through the toolkit's bytes may differ from its source, and a NaN channel equals
// nothing. Two nulls also give 0.
long jrgba_compare(const jrgba *a, const jrgba *b)
{
    if (!a || !b) return 0;
    return a->red == b->red && a->green == b->green && a->blue == b->blue && a->alpha == b->alpha;
}

void jgraphics_clip_rgba(jrgba *c)
{
    if (!c) return;
    // NaN is left in place here; it becomes 0 only when to_byte converts the colour.
    for (double *v : {&c->red, &c->green, &c->blue, &c->alpha})
        if (!std::isnan(*v)) *v = std::clamp(*v, 0.0, 1.0);
}

jrgba jgraphics_jrgba_brighter(const jrgba *c, double amount)
{
    return back(from(c).brighter(static_cast<float>(amount)));
}

jrgba jgraphics_jrgba_darker(const jrgba *c, double amount)
{
    return back(from(c).darker(static_cast<float>(amount)));
}

// The sign picks the direction and the size the strength: -0.3 darkens by 0.3. An amount of 0
// takes the darker branch, which still rounds the channels to steps of 1/255.
void jgraphics_jrgba_set_brightness(jrgba *c, double amount)
{
    if (!c) return;
    *c = amount > 0 ? jgraphics_jrgba_brighter(c, amount) : jgraphics_jrgba_darker(c, -amount);
}

jrgba jgraphics_jrgba_contrasting(const jrgba *c, double amount)
{
    return back(from(c).contrasting(static_cast<float>(amount)));
}

jrgba jgraphics_jrgba_contrastwith(const jrgba *c1, const jrgba *c2)
{
    return back(juce::Colour::contrasting(from(c1), from(c2)));
}

jrgba jgraphics_jrgba_overlay(const jrgba *c1, const jrgba *c2)
{
    return back(from(c1).overlaidWith(from(c2)));
}

// The proportion is the share of c2: 0 gives c1 and 1 gives c2, both rounded to bytes.
jrgba jgraphics_jrgba_interpolate(const jrgba *c1, const jrgba *c2, double proportion)
{
    return back(from(c1).interpolatedWith(from(c2), static_cast<float>(proportion)));
}

void jgraphics_jrgba_gethsb(const jrgba *c, double *h, double *s, double *b)
{
    float hh, ss, vv;
    from(c).getHSB(hh, ss, vv);
    // Each output is optional; a null pointer skips that component.
    if (h) *h = hh;
    if (s) *s = ss;
    if (b) *b = vv;
}

jrgba jgraphics_jrgba_fromhsb(double h, double s, double b, double a)
{
    return back(juce::Colour::fromHSV(static_cast<float>(h), static_cast<float>(s), static_cast<float>(b),
                                      static_cast<float>(a)));
}

// Alpha comes first when included: opaque red is "FFFF0000", or "FF0000" without it. The text
// lives in one static buffer that the next call overwrites, so copy it to keep it.
const char *jgraphics_jrgba_tohexstring(const jrgba *c, long includealpha)
{
    static char text[16];
    const juce::Colour k = from(c);
    if (includealpha)
        std::snprintf(text, sizeof text, "%02X%02X%02X%02X", k.getAlpha(), k.getRed(), k.getGreen(),
                      k.getBlue());
    else
        std::snprintf(text, sizeof text, "%02X%02X%02X", k.getRed(), k.getGreen(), k.getBlue());
    return text;
}
