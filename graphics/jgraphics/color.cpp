// Colour values: the conversion between the four-double colour record and 8-bit
// channels, and the colour arithmetic that boxes, styles and colour choosers use.
// Every computation runs on 8-bit, non-premultiplied channels in single precision,
// so results come back quantised to steps of 1/255.
#include "ruv/color.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "graphics/jgraphics/jgraphics_internal.h"

namespace {

unsigned char to_byte(double v)
{
    if (!(v > 0.0)) return 0;  // NaN and negatives
    if (v >= 1.0) return 255;
    return static_cast<unsigned char>(std::floor(v * 255.0 + 0.5));
}

unsigned char clamp_byte(int v)
{
    return static_cast<unsigned char>(std::clamp(v, 0, 255));
}

jcolor8 make8(int a, int r, int g, int b)
{
    return jcolor8{clamp_byte(a), clamp_byte(r), clamp_byte(g), clamp_byte(b)};
}

jrgba back(jcolor8 c)
{
    return jrgba_from_jcolor8(c);
}

jcolor8 from(const jrgba *c)
{
    return c ? jcolor8_from_jrgba(c) : jcolor8{0, 0, 0, 0};
}

jcolor8 brighter8(jcolor8 c, float amount)
{
    const float k = 1.0f / (1.0f + amount);
    auto up = [k](unsigned char ch) { return static_cast<int>(255.0f - (255.0f - ch) * k); };
    return make8(c.alpha, up(c.red), up(c.green), up(c.blue));
}

jcolor8 darker8(jcolor8 c, float amount)
{
    const float k = 1.0f / (1.0f + amount);
    auto down = [k](unsigned char ch) { return static_cast<int>(ch * k); };
    return make8(c.alpha, down(c.red), down(c.green), down(c.blue));
}

float perceived_brightness(jcolor8 c)
{
    const float r = c.red / 255.0f, g = c.green / 255.0f, b = c.blue / 255.0f;
    return std::sqrt(0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
}

// c2 over c1 with 8-bit alpha compositing.
jcolor8 overlay8(jcolor8 c1, jcolor8 c2)
{
    if (c1.alpha == 0) return c2;
    const int a1 = c1.alpha, a2 = c2.alpha;
    const int A = 255 - ((255 - a1) * (255 - a2)) / 256;
    if (A <= 0) return c2;
    const int d = ((255 - a2) * a1) / A;
    // Arithmetic shift: rounds toward minus infinity for negative differences.
    auto mix = [d](int ch1, int ch2) { return ch2 + (((ch1 - ch2) * d) >> 8); };
    return make8(A, mix(c1.red, c2.red), mix(c1.green, c2.green), mix(c1.blue, c2.blue));
}

jcolor8 with_alpha(jcolor8 c, float alpha)
{
    c.alpha = to_byte(alpha);
    return c;
}

void hsb8(jcolor8 c, float &h, float &s, float &v)
{
    const int hi = std::max({c.red, c.green, c.blue});
    const int lo = std::min({c.red, c.green, c.blue});
    v = hi / 255.0f;
    if (hi == 0) {
        h = s = 0.0f;
        return;
    }
    s = static_cast<float>(hi - lo) / static_cast<float>(hi);
    if (hi == lo) {
        h = 0.0f;
        return;
    }
    const float range = static_cast<float>(hi - lo);
    const float r = (hi - c.red) / range, g = (hi - c.green) / range, b = (hi - c.blue) / range;
    if (hi == c.red)
        h = b - g;
    else if (hi == c.green)
        h = 2.0f + r - b;
    else
        h = 4.0f + g - r;
    h /= 6.0f;
    if (h < 0.0f) h += 1.0f;
}

jcolor8 from_hsb8(float h, float s, float v, unsigned char alpha)
{
    h = h - std::floor(h);
    s = std::clamp(s, 0.0f, 1.0f);
    v = std::clamp(v, 0.0f, 1.0f);
    const int top = static_cast<int>(std::lround(v * 255.0f));
    if (s <= 0.0f) return make8(alpha, top, top, top);
    const float sector = h * 6.0f;
    const int i = static_cast<int>(sector) % 6;
    const float f = sector - std::floor(sector);
    const float p = v * (1.0f - s), q = v * (1.0f - s * f), t = v * (1.0f - s * (1.0f - f));
    auto b = [](float x) { return static_cast<int>(std::lround(x * 255.0f)); };
    switch (i) {
        case 0:
            return make8(alpha, top, b(t), b(p));
        case 1:
            return make8(alpha, b(q), top, b(p));
        case 2:
            return make8(alpha, b(p), top, b(t));
        case 3:
            return make8(alpha, b(p), b(q), top);
        case 4:
            return make8(alpha, b(t), b(p), top);
        default:
            return make8(alpha, top, b(p), b(q));
    }
}

jcolor8 with_brightness(jcolor8 c, float level)
{
    float h, s, v;
    hsb8(c, h, s, v);
    return from_hsb8(h, s, level, c.alpha);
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

jrgba jrgba_from_juce_color(const juce::Colour &c)
{
    return jrgba{c.getRed() / 255.0, c.getGreen() / 255.0, c.getBlue() / 255.0, c.getAlpha() / 255.0};
}

jcolor8 jcolor8_from_doubles(double r, double g, double b, double a)
{
    return jcolor8{to_byte(a), to_byte(r), to_byte(g), to_byte(b)};
}

jcolor8 jcolor8_from_jrgba(const jrgba *c)
{
    if (!c) return jcolor8{0, 0, 0, 0};
    return jcolor8_from_doubles(c->red, c->green, c->blue, c->alpha);
}

jrgba jrgba_from_jcolor8(jcolor8 c)
{
    return jrgba{c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0};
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

long jrgba_compare(const jrgba *a, const jrgba *b)
{
    if (!a || !b) return 0;
    return a->red == b->red && a->green == b->green && a->blue == b->blue && a->alpha == b->alpha;
}

void jgraphics_clip_rgba(jrgba *c)
{
    if (!c) return;
    for (double *v : {&c->red, &c->green, &c->blue, &c->alpha})
        if (!std::isnan(*v)) *v = std::clamp(*v, 0.0, 1.0);
}

jrgba jgraphics_jrgba_brighter(const jrgba *c, double amount)
{
    return back(brighter8(from(c), static_cast<float>(amount)));
}

jrgba jgraphics_jrgba_darker(const jrgba *c, double amount)
{
    return back(darker8(from(c), static_cast<float>(amount)));
}

void jgraphics_jrgba_set_brightness(jrgba *c, double amount)
{
    if (!c) return;
    *c = amount > 0 ? jgraphics_jrgba_brighter(c, amount) : jgraphics_jrgba_darker(c, -amount);
}

jrgba jgraphics_jrgba_contrasting(const jrgba *c, double amount)
{
    const jcolor8 base = from(c);
    const jcolor8 ink =
        perceived_brightness(base) >= 0.5f ? jcolor8{255, 0, 0, 0} : jcolor8{255, 255, 255, 255};
    const float alpha = std::clamp(static_cast<float>(amount), 0.0f, 1.0f);
    return back(overlay8(base, with_alpha(ink, alpha)));
}

jrgba jgraphics_jrgba_contrastwith(const jrgba *c1, const jrgba *c2)
{
    const jcolor8 a = from(c1), b = from(c2);
    const float ba = perceived_brightness(a), bb = perceived_brightness(b);
    auto distance = [](float x, float y) {
        const float d = std::fabs(x - y);
        return std::min(d, 1.0f - d);
    };
    float best = 0.0f, bestscore = -1.0f;
    for (int i = 0; i < 50; ++i) {
        const float level = i * 0.02f;
        const float score = std::min(distance(level, ba), distance(level, bb));
        if (score > bestscore) {
            bestscore = score;
            best = level;
        }
    }
    jcolor8 half = b;
    half.alpha = static_cast<unsigned char>(b.alpha / 2);
    return back(with_brightness(overlay8(a, half), best));
}

jrgba jgraphics_jrgba_overlay(const jrgba *c1, const jrgba *c2)
{
    return back(overlay8(from(c1), from(c2)));
}

jrgba jgraphics_jrgba_interpolate(const jrgba *c1, const jrgba *c2, double proportion)
{
    const jcolor8 a = from(c1), b = from(c2);
    const float p = static_cast<float>(proportion);
    if (!(p > 0.0f)) return back(a);
    if (p >= 1.0f) return back(b);
    const int amount = static_cast<int>(std::lround(p * 255.0f));
    auto pre = [](int ch, int alpha) { return (ch * (alpha + 1)) >> 8; };
    auto tween = [amount](int x, int y) { return x + (((y - x) * amount) >> 8); };
    const int alpha = tween(a.alpha, b.alpha);
    const int r = tween(pre(a.red, a.alpha), pre(b.red, b.alpha));
    const int g = tween(pre(a.green, a.alpha), pre(b.green, b.alpha));
    const int bl = tween(pre(a.blue, a.alpha), pre(b.blue, b.alpha));
    if (alpha <= 0) return back(make8(0, 0, 0, 0));
    auto unpre = [alpha](int ch) { return (ch * 255 + alpha / 2) / alpha; };
    return back(make8(alpha, unpre(r), unpre(g), unpre(bl)));
}

void jgraphics_jrgba_gethsb(const jrgba *c, double *h, double *s, double *b)
{
    float hh, ss, vv;
    hsb8(from(c), hh, ss, vv);
    if (h) *h = hh;
    if (s) *s = ss;
    if (b) *b = vv;
}

jrgba jgraphics_jrgba_fromhsb(double h, double s, double b, double a)
{
    return back(from_hsb8(static_cast<float>(h), static_cast<float>(s), static_cast<float>(b),
                          to_byte(static_cast<float>(a))));
}

const char *jgraphics_jrgba_tohexstring(const jrgba *c, long includealpha)
{
    static char text[16];
    const jcolor8 k = from(c);
    if (includealpha)
        std::snprintf(text, sizeof text, "%02X%02X%02X%02X", k.alpha, k.red, k.green, k.blue);
    else
        std::snprintf(text, sizeof text, "%02X%02X%02X", k.red, k.green, k.blue);
    return text;
}
