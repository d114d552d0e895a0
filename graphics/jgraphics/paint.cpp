// Painting with a context: choosing the source, stroke and fill settings, fill,
// stroke and paint through the toolkit graphics, clips, groups, and the fast
// whole-pixel operations of box painting.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <typeinfo>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "graphics/jgraphics/jgraphics_internal.h"

namespace {

// A dash cycle so short against the path that the outline would take more than this
// many dashes is not worth building (and could take practically forever).
constexpr double kMaxDashes = 1e6;
// The same for the lines of a hatch.
constexpr double kMaxHatchLines = 1e5;

// Whole pixels for the toolkit, kept to a range its arithmetic survives: a corner far
// outside any image (or not a number) must not wrap around to one inside it. Corners
// are limited first, so that sizes taken between them stay within range too.
constexpr float kPixelLimit = 1 << 29;

juce::Point<float> limited(juce::Point<float> p)
{
    auto limit = [](float v) { return std::isnan(v) ? 0.0f : std::clamp(v, -kPixelLimit, kPixelLimit); };
    return {limit(p.x), limit(p.y)};
}

int whole_pixels(float v)
{
    if (std::isnan(v)) return 0;
    return static_cast<int>(jgraphics_round(std::clamp(v, -2 * kPixelLimit, 2 * kPixelLimit)));
}

// The toolkit takes a path's bounds in whole pixels, and its edges in fixed point of
// 1/256 pixel, before it clips: a path reaching beyond this under its transform (a box
// a document placed absurdly far out) is laid out again in device pixels with every
// point limited to it, and then goes with no transform. Upright edges keep the pixels
// they cover in any image; a slanted edge reaching that far out is bent where it was
// limited.
constexpr float kPathLimit = 1 << 22;

bool in_path_range(const juce::Rectangle<float> &b)
{
    auto in = [](float v) { return std::fabs(v) <= kPathLimit; };
    return in(b.getX()) && in(b.getY()) && in(b.getRight()) && in(b.getBottom());
}

// Whether the path surely stays within half the range under the transform, from its
// bounds' largest coordinates alone: the cheap answer for every ordinary shape, without
// transforming the bounds' corners. Infinite or not-a-number bounds or entries answer no.
bool surely_in_path_range(const juce::Path &path, const juce::AffineTransform &t)
{
    const juce::Rectangle<float> b = path.getBounds();
    const float x = std::max(std::fabs(b.getX()), std::fabs(b.getRight()));
    const float y = std::max(std::fabs(b.getY()), std::fabs(b.getBottom()));
    const float across = std::fabs(t.mat00) * x + std::fabs(t.mat01) * y + std::fabs(t.mat02);
    const float down = std::fabs(t.mat10) * x + std::fabs(t.mat11) * y + std::fabs(t.mat12);
    return across <= kPathLimit / 2 && down <= kPathLimit / 2;
}

// The rest of within_path_range below, out of line: a shape that is not surely in range.
[[gnu::noinline]] const juce::Path &limited_to_path_range(const juce::Path &path,
                                                          juce::AffineTransform &transform, juce::Path &spare)
{
    if (in_path_range(path.getBoundsTransformed(transform))) return path;
    // An infinite point is first made the largest finite one: times a zero entry of the
    // transform it would not be a number.
    constexpr float kMost = std::numeric_limits<float>::max();
    auto at = [&](float x, float y) {
        const juce::Point<float> p =
            juce::Point<float>(std::clamp(x, -kMost, kMost), std::clamp(y, -kMost, kMost))
                .transformedBy(transform);
        auto limit = [](float v) { return std::isnan(v) ? 0.0f : std::clamp(v, -kPathLimit, kPathLimit); };
        return juce::Point<float>(limit(p.x), limit(p.y));
    };
    spare.clear();
    spare.setUsingNonZeroWinding(path.isUsingNonZeroWinding());
    for (juce::Path::Iterator it(path); it.next();) {
        switch (it.elementType) {
            case juce::Path::Iterator::startNewSubPath:
                spare.startNewSubPath(at(it.x1, it.y1));
                break;
            case juce::Path::Iterator::lineTo:
                spare.lineTo(at(it.x1, it.y1));
                break;
            case juce::Path::Iterator::quadraticTo:
                spare.quadraticTo(at(it.x1, it.y1), at(it.x2, it.y2));
                break;
            case juce::Path::Iterator::cubicTo:
                spare.cubicTo(at(it.x1, it.y1), at(it.x2, it.y2), at(it.x3, it.y3));
                break;
            case juce::Path::Iterator::closePath:
                spare.closeSubPath();
                break;
        }
    }
    transform = juce::AffineTransform();
    return spare;
}

// Every fill and stroke asks: an ordinary shape is answered by the cheap test in place.
inline const juce::Path &within_path_range(const juce::Path &path, juce::AffineTransform &transform,
                                           juce::Path &spare)
{
    return surely_in_path_range(path, transform) ? path : limited_to_path_range(path, transform, spare);
}

juce::Graphics *toolkit_of(t_jgraphics *g)
{
    return g->state->surface->graphics;
}

void apply_source(t_jgraphics_state *s, juce::Graphics &toolkit, double alpha)
{
    if (s->source)
        toolkit.setFillType(s->source->getFillType(s->source_matrix.followedBy(s->device_transform), alpha));
}

}  // namespace

bool jgraphics_pixel_target(juce::Graphics &g, juce::Image &target, juce::Point<int> &origin,
                            const juce::RectangleList<int> *&clip)
{
    // Asked for every box's fills and pictures and every cord: the renderer's type is
    // compared, not searched for.
    const juce::LowLevelGraphicsContext &context = g.getInternalContext();
    if (typeid(context) != typeid(juce::LowLevelGraphicsSoftwareRenderer)) return false;
    const auto &renderer = static_cast<const juce::LowLevelGraphicsSoftwareRenderer &>(context);
    clip = nullptr;
    if (!renderer.getPixelTarget(target, origin, clip) || !clip) return false;
    const juce::Image::PixelFormat format = target.getFormat();
    if (format == juce::Image::ARGB || format == juce::Image::RGB) return true;
    target = juce::Image();
    return false;
}

namespace {

// Sets n pixels to one value, four at a time where the processor can.
void set_pixels(uint32_t *p, int n, uint32_t v)
{
    int k = 0;
#if defined(__SSE2__)
    const __m128i four = _mm_set1_epi32(static_cast<int>(v));
    for (; k + 4 <= n; k += 4) _mm_storeu_si128(reinterpret_cast<__m128i *>(p + k), four);
#endif
    for (; k < n; ++k) p[k] = v;
}

// n pixels with alpha each blended with one colour that has alpha too, as the toolkit
// blends a pixel with it, four at a time where the processor can: each channel of what
// is under, times 256 less the colour's alpha over 256, plus the colour's channel, at
// most 255.
void blend_colour(juce::PixelARGB *out, juce::PixelARGB colour, int n)
{
    int k = 0;
#if defined(__SSE2__)
    const uint32_t v = colour.getNativeARGB();
    const __m128i mask = _mm_set1_epi32(0x00ff00ff), most = _mm_set1_epi16(255);
    const __m128i s = _mm_set1_epi32(static_cast<int>(v));
    const __m128i left = _mm_set1_epi32(static_cast<int>(0x100 - (v >> 24)));
    const __m128i each = _mm_or_si128(left, _mm_slli_epi32(left, 16));
    const __m128i srb = _mm_and_si128(s, mask), sag = _mm_and_si128(_mm_srli_epi32(s, 8), mask);
    for (; k + 4 <= n; k += 4) {
        auto *at = reinterpret_cast<__m128i *>(out + k);
        const __m128i d = _mm_loadu_si128(at);
        const __m128i rb = _mm_add_epi16(srb, _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(d, mask), each), 8));
        const __m128i ag =
            _mm_add_epi16(sag, _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(_mm_srli_epi32(d, 8), mask), each), 8));
        _mm_storeu_si128(at,
                         _mm_or_si128(_mm_min_epi16(rb, most), _mm_slli_epi32(_mm_min_epi16(ag, most), 8)));
    }
#endif
    for (; k < n; ++k) out[k].blend(colour);
}

// A solid colour filling a rectangle of whole pixels straight into the renderer's
// target, as its own rectangle fill sets or blends each pixel; false (nothing drawn)
// when the renderer does not hand out its pixels.
bool fill_rectangle_in_place(juce::Graphics &g, const juce::Rectangle<float> &area, juce::Colour colour)
{
    const auto whole = [](float v) { return std::fabs(v) < kPixelLimit && v == std::floor(v); };
    if (!whole(area.getX()) || !whole(area.getY()) || !whole(area.getRight()) || !whole(area.getBottom()))
        return false;
    juce::Image target;
    juce::Point<int> origin;
    const juce::RectangleList<int> *clip = nullptr;
    if (!jgraphics_pixel_target(g, target, origin, clip)) return false;
    const juce::Rectangle<int> placed =
        juce::Rectangle<int>::leftTopRightBottom(static_cast<int>(area.getX()), static_cast<int>(area.getY()),
                                                 static_cast<int>(area.getRight()),
                                                 static_cast<int>(area.getBottom())) +
        origin;
    const juce::Rectangle<int> within = placed.getIntersection(target.getBounds());
    if (within.isEmpty()) return true;
    const juce::Image::BitmapData to(target, within.getX(), within.getY(), within.getWidth(),
                                     within.getHeight(), juce::Image::BitmapData::readWrite);
    const bool argb = to.pixelFormat == juce::Image::ARGB;
    if (argb && to.pixelStride != 4) return false;
    const juce::PixelARGB pixel = colour.getPixelARGB();
    const bool opaque = pixel.getAlpha() == 0xff;
    for (const juce::Rectangle<int> &r : *clip) {
        const juce::Rectangle<int> met = r.getIntersection(within);
        const int n = met.getWidth();
        for (int y = met.getY(); y < met.getBottom(); ++y) {
            uint8_t *p = to.getPixelPointer(met.getX() - within.getX(), y - within.getY());
            if (argb && opaque) {
                set_pixels(reinterpret_cast<uint32_t *>(p), n, pixel.getNativeARGB());
            } else if (argb) {
                blend_colour(reinterpret_cast<juce::PixelARGB *>(p), pixel, n);
            } else {
                for (int k = 0; k < n; ++k, p += to.pixelStride) {
                    auto *d = reinterpret_cast<juce::PixelRGB *>(p);
                    if (opaque)
                        d->set(pixel);
                    else
                        d->blend(pixel);
                }
            }
        }
    }
    return true;
}

// ---- fills of upright sides ----------------------------------------------------------
//
// A path whose closed subpaths have only upright and level sides (the ring of a
// rectangle's outline, rectangles side by side) is filled by working out, row by row,
// the coverage the toolkit's edge table gives it from its upright sides, and writing it
// with the toolkit's own pixel operations straight into the renderer's pixels: every
// pixel comes out as the toolkit's path fill makes it, without flattening the path into
// an edge table and filling through the clip. Only a shape lying within one rectangle
// of the clip is filled this way (clipping splits the toolkit's runs of pixels, which
// changes how they are blended), and only where the renderer hands out its pixels.

constexpr int kMostUprightSides = 16;
constexpr int kSubPixels = 256;  // the edge table's steps in a pixel

struct UprightSide {
    int x;            // in steps, after the transform
    int top, bottom;  // rows of steps it spans, top < bottom
    int direction;    // -1 downwards, 1 upwards, as the edge table counts them
};

// The path's upright sides under the transform, with the bounds of its points; false
// when a side slants, a subpath is left open, a point is not finite or there are too
// many sides.
bool upright_sides(const juce::Path &path, const juce::AffineTransform &t, UprightSide *sides, int &count,
                   juce::Rectangle<float> &bounds)
{
    count = 0;
    const bool identity = t.isIdentity();
    float sx = 0, sy = 0, px = 0, py = 0;
    float left = 0, top = 0, right = 0, bottom = 0;
    bool open = false, any = false;
    auto place = [&](float x, float y, float &ox, float &oy) {
        if (!identity) t.transformPoint(x, y);
        ox = x, oy = y;
        if (!any) left = right = x, top = bottom = y, any = true;
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
        return std::isfinite(x) && std::isfinite(y);
    };
    auto side = [&](float x1, float y1, float x2, float y2) {
        // As the edge table steps through a line: level ones add nothing.
        int a = juce::roundToInt(y1 * 256.0f), b = juce::roundToInt(y2 * 256.0f);
        if (a == b) return true;
        if (x1 != x2) return y1 == y2;
        if (count == kMostUprightSides) return false;
        int direction = -1;
        if (a > b) std::swap(a, b), direction = 1;
        const double start = 256.0f * x1;
        sides[count++] = {juce::roundToInt(start), a, b, direction};
        return true;
    };
    for (juce::Path::Iterator it(path); it.next();) {
        switch (it.elementType) {
            case juce::Path::Iterator::startNewSubPath:
                if (open) return false;
                if (!place(it.x1, it.y1, sx, sy)) return false;
                px = sx, py = sy;
                open = true;
                break;
            case juce::Path::Iterator::lineTo: {
                float x = 0, y = 0;
                if (!open || !place(it.x1, it.y1, x, y) || !side(px, py, x, y)) return false;
                px = x, py = y;
                break;
            }
            case juce::Path::Iterator::closePath:
                if (!open) return false;
                if ((px != sx || py != sy) && !side(px, py, sx, sy)) return false;
                open = false;
                break;
            default:
                return false;
        }
    }
    if (open || !any) return false;
    bounds = juce::Rectangle<float>::leftTopRightBottom(left, top, right, bottom);
    return true;
}

struct RowPoint {
    int x, level;
};

// How far down each side reaches into the row, in steps (0 or less where it does not).
void row_steps(const UprightSide *sides, int count, int row, int *steps)
{
    const int from = row * kSubPixels, to = from + kSubPixels;
    for (int i = 0; i < count; ++i) steps[i] = std::min(sides[i].bottom, to) - std::max(sides[i].top, from);
}

// One row of the edge table as the toolkit leaves it once its windings are levels:
// points sorted by x, equal ones merged, levels clamped by the fill rule, the last 0.
// It follows from the steps of the sides in the row alone.
int row_points(const UprightSide *sides, int count, const int *steps, bool nonzero, RowPoint *points)
{
    int n = 0;
    for (int i = 0; i < count; ++i) {
        const int step = steps[i];
        if (step <= 0) continue;
        RowPoint p{sides[i].x, sides[i].direction * step};
        int k = n++;
        for (; k > 0 && points[k - 1].x > p.x; --k) points[k] = points[k - 1];
        points[k] = p;
    }
    int out = 0, level = 0;
    for (int i = 0; i < n;) {
        const int x = points[i].x;
        for (; i < n && points[i].x == x; ++i) level += points[i].level;
        int corrected = std::abs(level);
        if (corrected >> 8) {
            if (nonzero) {
                corrected = 255;
            } else {
                corrected &= 511;
                if (corrected >> 8) corrected = 511 - corrected;
            }
        }
        points[out++] = {x, corrected};
    }
    if (out > 0) points[out - 1].level = 0;
    return out;
}

// The toolkit's solid colour fill of one row, pixel for pixel (its blend of a single
// pixel by a level differs from that of a run whose colour took the level).
template <class Pixel>
void fill_row(uint8_t *line, int stride, const RowPoint *points, int n, juce::PixelARGB colour)
{
    auto at = [&](int x) { return reinterpret_cast<Pixel *>(line + x * stride); };
    auto pixel = [&](int x, int level) {
        if (level >= 255)
            at(x)->blend(colour);
        else
            at(x)->blend(colour, static_cast<juce::uint32>(level));
    };
    auto run = [&](int x, int width, int level) {
        juce::PixelARGB p = colour;
        p.multiplyAlpha(level);
        if (p.getAlpha() >= 0xff)
            for (int k = 0; k < width; ++k) at(x + k)->set(p);
        else if constexpr (std::is_same_v<Pixel, juce::PixelARGB>)
            blend_colour(at(x), p, width);
        else
            for (int k = 0; k < width; ++k) at(x + k)->blend(p);
    };
    if (n < 2) return;
    int x = points[0].x, accumulated = 0;
    for (int i = 0; i < n - 1; ++i) {
        const int level = points[i].level, end = points[i + 1].x;
        const int last = end / kSubPixels;
        if (last == x / kSubPixels) {
            accumulated += (end - x) * level;
        } else {
            accumulated += (0x100 - (x & 0xff)) * level;
            accumulated /= kSubPixels;
            x /= kSubPixels;
            if (accumulated > 0) pixel(x, accumulated);
            if (level > 0 && last - (x + 1) > 0) run(x + 1, last - (x + 1), level);
            accumulated = (end & 0xff) * level;
        }
        x = end;
    }
    accumulated /= kSubPixels;
    if (accumulated > 0) pixel(x / kSubPixels, accumulated);
}

// Whether every side of the path is upright or level, and every subpath closed: the
// cheap look at the path that turns away curves and slants before anything else.
bool only_upright_sides(const juce::Path &path)
{
    float sx = 0, sy = 0, px = 0, py = 0;
    bool open = false;
    for (juce::Path::Iterator it(path); it.next();) {
        switch (it.elementType) {
            case juce::Path::Iterator::startNewSubPath:
                if (open) return false;
                sx = px = it.x1, sy = py = it.y1;
                open = true;
                break;
            case juce::Path::Iterator::lineTo:
                if (!open || (it.x1 != px && it.y1 != py)) return false;
                px = it.x1, py = it.y1;
                break;
            case juce::Path::Iterator::closePath:
                if (!open || (px != sx && py != sy)) return false;
                open = false;
                break;
            default:
                return false;
        }
    }
    return !open;
}

bool fill_upright_in_place(juce::Graphics &g, const juce::Path &path, const juce::AffineTransform &d,
                           juce::Colour colour)
{
    if (d.mat01 != 0 || d.mat10 != 0 || !only_upright_sides(path)) return false;
    juce::Image target;
    juce::Point<int> origin;
    const juce::RectangleList<int> *clip = nullptr;
    if (!jgraphics_pixel_target(g, target, origin, clip) || clip->getNumRectangles() != 1) return false;
    const juce::AffineTransform t = d.translated(origin);
    UprightSide sides[kMostUprightSides];
    int count = 0;
    juce::Rectangle<float> bounds;
    if (!upright_sides(path, t, sides, count, bounds)) return false;
    const juce::Rectangle<int> area = clip->getRectangle(0);
    if (!target.getBounds().contains(area) || !area.contains(bounds.getSmallestIntegerContainer()))
        return false;
    if (count == 0) return true;
    const juce::Image::BitmapData to(target, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                     juce::Image::BitmapData::readWrite);
    const bool argb = to.pixelFormat == juce::Image::ARGB;
    if ((argb && to.pixelStride != 4) || (!argb && to.pixelFormat != juce::Image::RGB)) return false;
    // The edge table keeps its points within the clip's columns.
    const int leftmost = kSubPixels * area.getX(), rightmost = kSubPixels * area.getRight() - 1;
    int top = sides[0].top, bottom = sides[0].bottom;
    for (int i = 0; i < count; ++i) {
        UprightSide &s = sides[i];
        s.x = std::clamp(s.x - leftmost, 0, rightmost - leftmost);
        top = std::min(top, s.top), bottom = std::max(bottom, s.bottom);
    }
    const juce::PixelARGB pixel = colour.getPixelARGB();
    const bool nonzero = path.isUsingNonZeroWinding();
    RowPoint points[kMostUprightSides];
    int steps[kMostUprightSides], last[kMostUprightSides];
    int n = -1;
    for (int row = top / kSubPixels; row * kSubPixels < bottom; ++row) {
        // Rows that every side crosses as it crossed the last one (all the rows between
        // a shape's corners) have that row's points.
        row_steps(sides, count, row, steps);
        if (n < 0 || !std::equal(steps, steps + count, last)) {
            n = row_points(sides, count, steps, nonzero, points);
            std::copy(steps, steps + count, last);
        }
        uint8_t *line = to.getLinePointer(row - area.getY());
        if (argb)
            fill_row<juce::PixelARGB>(line, to.pixelStride, points, n, pixel);
        else
            fill_row<juce::PixelRGB>(line, to.pixelStride, points, n, pixel);
    }
    return true;
}

juce::PathStrokeType stroke_type(const t_jgraphics_state *s, float thickness)
{
    const auto joint = s->line_join == JGRAPHICS_LINE_JOIN_MITER   ? juce::PathStrokeType::mitered
                       : s->line_join == JGRAPHICS_LINE_JOIN_ROUND ? juce::PathStrokeType::curved
                                                                   : juce::PathStrokeType::beveled;
    const auto cap = s->line_cap == JGRAPHICS_LINE_CAP_BUTT    ? juce::PathStrokeType::butt
                     : s->line_cap == JGRAPHICS_LINE_CAP_ROUND ? juce::PathStrokeType::rounded
                                                               : juce::PathStrokeType::square;
    return juce::PathStrokeType(thickness, joint, cap);
}

// Dash lengths that an outline can be built from: finite, none negative, a cycle of
// some length, and not so fine against the path that building it would not end.
bool usable_dashes(const std::vector<float> &dashes, const juce::Path &path)
{
    double cycle = 0.0;
    for (float d : dashes) {
        if (!std::isfinite(d) || d < 0.0f) return false;
        cycle += d;
    }
    if (!(cycle > 0.0)) return false;
    return path.getLength() / cycle <= kMaxDashes;
}

juce::Point<float> through(const juce::AffineTransform &t, double x, double y)
{
    return juce::Point<float>(static_cast<float>(x), static_cast<float>(y)).transformedBy(t);
}

// The path's one closed upright rectangle (as jgraphics_rectangle lays it out), when
// that is all it holds.
bool upright_rectangle(const juce::Path &path, juce::Rectangle<float> &out)
{
    juce::Point<float> corners[5];
    int n = 0;
    bool closed = false;
    for (juce::Path::Iterator it(path); it.next();) {
        if (closed) return false;
        if (it.elementType == juce::Path::Iterator::startNewSubPath && n == 0)
            corners[n++] = {it.x1, it.y1};
        else if (it.elementType == juce::Path::Iterator::lineTo && n > 0 && n < 5)
            corners[n++] = {it.x1, it.y1};
        else if (it.elementType == juce::Path::Iterator::closePath)
            closed = true;
        else
            return false;
    }
    if (!closed || n < 4 || (n == 5 && corners[4] != corners[0])) return false;
    const juce::Point<float> *c = corners;
    const bool across = c[0].y == c[1].y && c[1].x == c[2].x && c[2].y == c[3].y && c[3].x == c[0].x;
    const bool down = c[0].x == c[1].x && c[1].y == c[2].y && c[2].x == c[3].x && c[3].y == c[0].y;
    if (!across && !down) return false;
    out = juce::Rectangle<float>::leftTopRightBottom(std::min(c[0].x, c[2].x), std::min(c[0].y, c[2].y),
                                                     std::max(c[0].x, c[2].x), std::max(c[0].y, c[2].y));
    return true;
}

void fill(t_jgraphics *g, double alpha, bool preserve)
{
    t_jgraphics_state *s = g->state;
    if (juce::Graphics *toolkit = toolkit_of(g)) {
        g->path.setUsingNonZeroWinding(s->fill_rule == JGRAPHICS_FILL_RULE_WINDING);
        juce::FillType fill;
        if (s->source) {
            fill = s->source->getFillType(s->source_matrix.followedBy(s->device_transform), alpha);
            toolkit->setFillType(fill);
        }
        // An upright rectangle is filled as one: the toolkit then builds no edge table
        // from a path, the commonest fill of box painting. One of whole pixels in one
        // colour is filled straight into the renderer's pixels where it hands them out.
        juce::AffineTransform d = s->device_transform;
        juce::Path spare;
        const juce::Path &path = within_path_range(g->path, d, spare);
        juce::Rectangle<float> r;
        if (d.mat01 == 0 && d.mat10 == 0 && upright_rectangle(path, r)) {
            const juce::Rectangle<float> device = r.transformedBy(d);
            if (!(s->source && fill.isColour() && fill_rectangle_in_place(*toolkit, device, fill.colour)))
                toolkit->fillRect(device);
        } else if (!(s->source && fill.isColour() && fill_upright_in_place(*toolkit, path, d, fill.colour))) {
            toolkit->fillPath(path, d);
        }
    }
    if (!preserve) g->path.clear();
}

void stroke(t_jgraphics *g, double alpha, bool preserve)
{
    t_jgraphics_state *s = g->state;
    juce::Graphics *toolkit = toolkit_of(g);
    if (!toolkit) {
        if (!preserve) g->path.clear();
        return;
    }
    g->path.setUsingNonZeroWinding(s->fill_rule == JGRAPHICS_FILL_RULE_WINDING);
    juce::AffineTransform device = s->device_transform;
    juce::Path spare;
    const juce::Path &path = within_path_range(g->path, device, spare);
    // Dashes are laid out where the path lies: in device pixels once it was limited.
    const bool in_device_pixels = &path != &g->path;
    const juce::AffineTransform dash_space =
        in_device_pixels ? s->user_matrix.followedBy(s->device_transform) : s->user_matrix;
    bool dashed = s->dash_count >= 1;
    static std::vector<float> lengths;
    if (dashed) {
        const double factor = jgraphics_scale_factor_from_transform(dash_space);
        lengths.assign(s->dashes, s->dashes + s->dash_count);
        for (float &d : lengths) d = static_cast<float>(d * factor);
        dashed = usable_dashes(lengths, path);
        if (dashed) {
            const float thickness = static_cast<float>(s->line_width * factor);
            g->scratch.clear();
            stroke_type(s, thickness)
                .createDashedStroke(g->scratch, path, lengths.data(), static_cast<int>(lengths.size()),
                                    juce::AffineTransform(), 1.0f);
            apply_source(s, *toolkit, alpha);
            toolkit->fillPath(g->scratch, device);
            g->scratch.clear();
        }
    }
    if (!dashed) {
        const double factor =
            jgraphics_scale_factor_from_transform(s->user_matrix.followedBy(s->device_transform));
        const float thickness = static_cast<float>(s->line_width * factor);
        apply_source(s, *toolkit, alpha);
        toolkit->strokePath(path, stroke_type(s, thickness), device);
    }
    if (!preserve) g->path.clear();
}

}  // namespace

double jgraphics_scale_factor_from_transform(const juce::AffineTransform &t)
{
    if (t.isIdentity()) return 1.0;
    const juce::Point<float> a = juce::Point<float>(0.70710677f, 0.70710677f).transformedBy(t);
    const juce::Point<float> o = juce::Point<float>(0.0f, 0.0f).transformedBy(t);
    const float dx = a.x - o.x, dy = a.y - o.y;
    return std::sqrt(dx * dx + dy * dy);
}

// ---- sources ----

void jgraphics_set_source(t_jgraphics *g, t_jpattern *p)
{
    t_jgraphics_state *s = g->state;
    if (p == s->source) return;
    if (s->source) {
        if (juce::Graphics *toolkit = toolkit_of(g)) toolkit->setFillType(juce::FillType());
        jgraphics_pattern_destroy(s->source);
        s->source = nullptr;
    }
    if (!p) return;
    s->source = jgraphics_pattern_reference(p);
    s->source_matrix = s->user_matrix;
}

void jgraphics_set_source_surface(t_jgraphics *g, t_jsurface *surface, double x, double y)
{
    t_jpattern *p = jgraphics_pattern_create_for_surface(surface);
    if (x != 0.0 || y != 0.0) jgraphics_pattern_translate(p, -x, -y);
    jgraphics_set_source(g, p);
    jgraphics_pattern_destroy(p);
}

void jgraphics_set_source_shared(t_jgraphics *g)
{
    jgraphics_set_source(g, jgraphics_shared_pattern());
}

// ---- groups ----

void jgraphics_push_group(t_jgraphics *g)
{
    jgraphics_save(g);
    g->saved.back()->group = true;
    const juce::AffineTransform &d = g->state->device_transform;
    const float w = static_cast<float>(g->surface->nominal_width),
                h = static_cast<float>(g->surface->nominal_height);
    const float gw = d.mat00 * w + d.mat01 * h + d.mat02, gh = d.mat10 * w + d.mat11 * h + d.mat12;
    t_jsurface *group = jgraphics_image_surface_create(
        JGRAPHICS_FORMAT_ARGB32, jgraphics_round(std::max(gw, 1.0f)), jgraphics_round(std::max(gh, 1.0f)));
    // Too large a group draws on into the surface it was pushed on.
    if (!group) return;
    juce::Graphics *inner = jgraphics_surface_graphics(group);
    if (juce::Graphics *outer = toolkit_of(g)) inner->setFont(outer->getCurrentFont());
    jgraphics_surface_destroy(g->state->surface);
    g->state->surface = group;
}

t_jpattern *jgraphics_pop_group(t_jgraphics *g)
{
    t_jpattern *p = jgraphics_pattern_create_for_surface(g->state->surface);
    if (!g->saved.empty() && g->saved.back()->group) {
        jgraphics_restore(g);
        p->matrix = g->state->user_matrix;
    }
    return p;
}

void jgraphics_pop_group_to_source(t_jgraphics *g)
{
    t_jpattern *p = jgraphics_pop_group(g);
    jgraphics_set_source(g, p);
    jgraphics_pattern_destroy(p);
}

t_jsurface *jgraphics_pop_group_surface(t_jgraphics *g)
{
    t_jsurface *s = jgraphics_surface_reference(g->state->surface);
    if (!g->saved.empty() && g->saved.back()->group) jgraphics_restore(g);
    return s;
}

t_jsurface *jgraphics_get_group_target(t_jgraphics *g)
{
    return g->state->surface;
}

// ---- settings ----

void jgraphics_set_line_width(t_jgraphics *g, double width)
{
    g->state->line_width = width;
}

double jgraphics_get_line_width(t_jgraphics *g)
{
    return g->state->line_width;
}

void jgraphics_set_line_cap(t_jgraphics *g, long cap)
{
    g->state->line_cap = static_cast<int32_t>(cap);
}

long jgraphics_get_line_cap(t_jgraphics *g)
{
    return g->state->line_cap;
}

void jgraphics_set_line_join(t_jgraphics *g, long join)
{
    g->state->line_join = static_cast<int32_t>(join);
}

long jgraphics_get_line_join(t_jgraphics *g)
{
    return g->state->line_join;
}

void jgraphics_set_fill_rule(t_jgraphics *g, long rule)
{
    g->state->fill_rule = static_cast<int32_t>(rule);
}

long jgraphics_get_fill_rule(t_jgraphics *g)
{
    return g->state->fill_rule;
}

void jgraphics_set_dash(t_jgraphics *g, const double *dashes, long count, double offset)
{
    t_jgraphics_state *s = g->state;
    delete[] s->dashes;
    s->dashes = nullptr;
    s->dash_count = 0;
    if (dashes && count > 0) {
        s->dashes = new float[static_cast<size_t>(count)];
        for (long i = 0; i < count; ++i) s->dashes[i] = static_cast<float>(dashes[i]);
        s->dash_count = static_cast<int32_t>(count);
    }
    s->dash_offset = offset;
}

// ---- painting ----

void jgraphics_fill(t_jgraphics *g)
{
    fill(g, 1.0, false);
}

void jgraphics_fill_preserve(t_jgraphics *g)
{
    fill(g, 1.0, true);
}

void jgraphics_fill_stored_path(t_jgraphics *g, t_jpath *p)
{
    juce::Graphics *toolkit = toolkit_of(g);
    if (!toolkit || !p) return;
    t_jgraphics_state *s = g->state;
    p->path.setUsingNonZeroWinding(s->fill_rule == JGRAPHICS_FILL_RULE_WINDING);
    apply_source(s, *toolkit, 1.0);
    juce::AffineTransform t = s->user_matrix.followedBy(s->device_transform);
    juce::Path spare;
    toolkit->fillPath(within_path_range(p->path, t, spare), t);
}

juce::Graphics *jgraphics_solid_fill_target(t_jgraphics *g, juce::AffineTransform &transform,
                                            juce::Colour &colour)
{
    juce::Graphics *toolkit = toolkit_of(g);
    t_jgraphics_state *s = g->state;
    auto *solid = dynamic_cast<t_jpattern_solid *>(s->source);
    if (!toolkit || !solid) return nullptr;
    colour = solid->getFillType(juce::AffineTransform(), 1.0).colour;
    transform = s->user_matrix.followedBy(s->device_transform);
    return toolkit;
}

void jgraphics_fill_with_alpha(t_jgraphics *g, double alpha)
{
    fill(g, alpha, false);
}

void jgraphics_fill_preserve_with_alpha(t_jgraphics *g, double alpha)
{
    fill(g, alpha, true);
}

void jgraphics_stroke(t_jgraphics *g)
{
    stroke(g, 1.0, false);
}

void jgraphics_stroke_preserve(t_jgraphics *g)
{
    stroke(g, 1.0, true);
}

void jgraphics_stroke_with_alpha(t_jgraphics *g, double alpha)
{
    stroke(g, alpha, false);
}

void jgraphics_stroke_preserve_with_alpha(t_jgraphics *g, double alpha)
{
    stroke(g, alpha, true);
}

void jgraphics_paint(t_jgraphics *g)
{
    jgraphics_paint_with_alpha(g, 1.0);
}

void jgraphics_paint_with_alpha(t_jgraphics *g, double alpha)
{
    if (juce::Graphics *toolkit = toolkit_of(g)) {
        apply_source(g->state, *toolkit, alpha);
        toolkit->fillAll();
    }
}

void jgraphics_clip(t_jgraphics *g, double x, double y, double width, double height)
{
    juce::Graphics *toolkit = toolkit_of(g);
    if (!toolkit) return;
    const juce::AffineTransform t = g->state->user_matrix.followedBy(g->state->device_transform);
    const juce::Point<float> a = limited(through(t, x, y)), b = limited(through(t, x + width, y + height));
    toolkit->reduceClipRegion(static_cast<int>(a.x), static_cast<int>(a.y), static_cast<int>(b.x - a.x),
                              static_cast<int>(b.y - a.y));
}

// ---- fast operations ----

namespace {

// Blends n premultiplied pixels over n others as the toolkit's pixel blend does, four at
// a time where the processor can: each channel of what is under, times 256 less the
// source's alpha over 256, plus the source's channel, at most 255. A clear pixel leaves
// what is under it, and an opaque one replaces it.
void blend_pixels(uint32_t *out, const uint32_t *src, int n)
{
    int k = 0;
#if defined(__SSE2__)
    const __m128i mask = _mm_set1_epi32(0x00ff00ff), whole = _mm_set1_epi32(0x100),
                  most = _mm_set1_epi16(255);
    for (; k + 4 <= n; k += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + k));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(s, _mm_setzero_si128())) == 0xffff) continue;
        auto *at = reinterpret_cast<__m128i *>(out + k);
        const __m128i d = _mm_loadu_si128(at);
        const __m128i left = _mm_sub_epi32(whole, _mm_srli_epi32(s, 24));
        const __m128i each = _mm_or_si128(left, _mm_slli_epi32(left, 16));
        const __m128i rb = _mm_add_epi16(_mm_and_si128(s, mask),
                                         _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(d, mask), each), 8));
        const __m128i ag = _mm_add_epi16(
            _mm_and_si128(_mm_srli_epi32(s, 8), mask),
            _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(_mm_srli_epi32(d, 8), mask), each), 8));
        _mm_storeu_si128(at,
                         _mm_or_si128(_mm_min_epi16(rb, most), _mm_slli_epi32(_mm_min_epi16(ag, most), 8)));
    }
#endif
    for (; k < n; ++k) {
        const uint32_t v = src[k];
        if (v == 0) continue;
        if ((v >> 24) == 0xff)
            out[k] = v;
        else
            reinterpret_cast<juce::PixelARGB *>(out + k)->blend(
                *reinterpret_cast<const juce::PixelARGB *>(src + k));
    }
}

// The picture blended into the renderer's target as its image draw at full opacity
// blends it; false (nothing drawn) when the renderer does not hand out its pixels.
bool draw_picture_in_place(juce::Graphics &g, const juce::Image &picture, int x, int y)
{
    if (picture.getFormat() != juce::Image::ARGB) return false;
    juce::Image target;
    juce::Point<int> origin;
    const juce::RectangleList<int> *clip = nullptr;
    if (!jgraphics_pixel_target(g, target, origin, clip)) return false;
    const juce::Rectangle<int> placed = picture.getBounds() + origin + juce::Point<int>(x, y);
    const juce::Rectangle<int> within = placed.getIntersection(target.getBounds());
    if (within.isEmpty()) return true;
    const juce::Image::BitmapData from(picture, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData to(target, within.getX(), within.getY(), within.getWidth(),
                                     within.getHeight(), juce::Image::BitmapData::readWrite);
    const bool argb = to.pixelFormat == juce::Image::ARGB;
    if (from.pixelStride != 4 || (argb && to.pixelStride != 4)) return false;
    for (const juce::Rectangle<int> &r : *clip) {
        const juce::Rectangle<int> met = r.getIntersection(within);
        const int n = met.getWidth();
        for (int py = met.getY(); py < met.getBottom(); ++py) {
            const auto *src = reinterpret_cast<const uint32_t *>(
                from.getPixelPointer(met.getX() - placed.getX(), py - placed.getY()));
            uint8_t *dst = to.getPixelPointer(met.getX() - within.getX(), py - within.getY());
            // A clear pixel leaves what is under it, and an opaque one replaces it, as
            // blending them would.
            if (argb) {
                blend_pixels(reinterpret_cast<uint32_t *>(dst), src, n);
            } else {
                for (int k = 0; k < n; ++k, dst += to.pixelStride)
                    if (src[k] != 0)
                        reinterpret_cast<juce::PixelRGB *>(dst)->blend(
                            *reinterpret_cast<const juce::PixelARGB *>(src + k));
            }
        }
    }
    return true;
}

}  // namespace

void jgraphics_draw_picture_at(juce::Graphics &g, const juce::Image &picture, int x, int y)
{
    if (draw_picture_in_place(g, picture, x, y)) return;
    g.setColour(juce::Colours::black);
    g.drawImageAt(picture, x, y);
}

void jgraphics_rectangle_fill_fast(t_jgraphics *g, double x, double y, double width, double height)
{
    if (!(width > 0 && height > 0)) return;
    juce::Graphics *toolkit = toolkit_of(g);
    if (!toolkit) return;
    const juce::AffineTransform &user = g->state->user_matrix, &device = g->state->device_transform;
    juce::Point<float> a, b;
    if (user.isOnlyTranslation() && device.isOnlyTranslation()) {
        // The same sums the composed transform would make, without composing it.
        const float tx = user.getTranslationX() + device.getTranslationX();
        const float ty = user.getTranslationY() + device.getTranslationY();
        a = limited({static_cast<float>(x) + tx, static_cast<float>(y) + ty});
        b = limited({static_cast<float>(x + width) + tx, static_cast<float>(y + height) + ty});
    } else {
        const juce::AffineTransform t = user.followedBy(device);
        a = limited(through(t, x, y));
        b = limited(through(t, x + width, y + height));
    }
    toolkit->setColour(g->state->color);
    toolkit->fillRect(whole_pixels(a.x), whole_pixels(a.y), whole_pixels(b.x - a.x), whole_pixels(b.y - a.y));
}

void jgraphics_rectangle_draw_fast(t_jgraphics *g, double x, double y, double width, double height,
                                   double thickness)
{
    juce::Graphics *toolkit = toolkit_of(g);
    if (!toolkit) return;
    const juce::AffineTransform t = g->state->user_matrix.followedBy(g->state->device_transform);
    const juce::Point<float> a = limited(through(t, x, y)), b = limited(through(t, x + width, y + height));
    const float line = limited(through(t, x + thickness, y + thickness)).x - a.x;
    toolkit->setColour(g->state->color);
    toolkit->drawRect(whole_pixels(a.x), whole_pixels(a.y), whole_pixels(b.x - a.x), whole_pixels(b.y - a.y),
                      whole_pixels(line));
}

void jgraphics_line_draw_fast(t_jgraphics *g, double x1, double y1, double x2, double y2, double thickness)
{
    juce::Graphics *toolkit = toolkit_of(g);
    if (!toolkit) return;
    const juce::AffineTransform t = g->state->user_matrix.followedBy(g->state->device_transform);
    const juce::Point<float> a = limited(through(t, x1, y1)), b = limited(through(t, x2, y2));
    const float line = limited(through(t, x1 + thickness, y1 + thickness)).x - a.x;
    toolkit->setColour(g->state->color);
    toolkit->drawLine(a.x, a.y, b.x, b.y, line);
}

void jgraphics_diagonal_line_fill(t_jgraphics *g, double pixels, double, double y, double width,
                                  double height)
{
    const double e = height / width;
    const double limit = std::max(2 * width / height, 2 * height / width);
    const double step = 2.5 * pixels / width;
    // Sizes that give no step forward, or lines too fine to count, would never end.
    if (!(step > 0.0) || !std::isfinite(limit) || !std::isfinite(e) || limit / step > kMaxHatchLines) return;
    jgraphics_save(g);
    jgraphics_scale(g, width, width);
    jgraphics_set_line_width(g, pixels / width);
    for (double s = 0; s < limit; s += step) {
        jgraphics_move_to(g, s, y);
        double cx = 0, cy = 0;
        jgraphics_get_current_point(g, &cx, &cy);
        jgraphics_line_to(g, cx - e, cy + e);
        jgraphics_stroke_with_alpha(g, 1.0);
    }
    jgraphics_restore(g);
}
