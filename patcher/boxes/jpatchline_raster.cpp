// Our own coverage rasteriser for cord shapes. A cord is a few pixels thin, and the
// toolkit fills each of its shapes through an edge table sized to the clip, sorted and
// folded row by row: for shapes this small that set-up costs more than the pixels. Here
// each flattened edge adds the exact area it covers, signed by its direction, into a
// float cell per pixel of the cord's clipped bounds; a running sum along each row gives
// every pixel's coverage. The layers (body, then the line around it) are composed into
// one premultiplied image locally, since painting A over B and then the result over the
// canvas is the same as painting B and then A over the canvas. Into the software
// renderer at a whole-pixel offset through a clip of rectangles the composed pixels are
// blended straight into its target, as its image draw would blend them; elsewhere the
// toolkit draws that image once at a whole-pixel offset, which keeps its clip and blending.
// A cord's own body and outline are taken straight from their edges as they are laid out,
// without the paths a cord keeps for later paints.
#include "patcher/boxes/jpatchline_raster.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "graphics/jgraphics/jgraphics_internal.h"
#include "kernel/sched/thread_scratch.h"
#include "patcher/boxes/jpatchline_strokes.h"

namespace {

// A cord whose clipped bounds cover more pixels than this is left to the toolkit: the
// image draw touches every pixel of the bounds, the toolkit's fill only the ones inked.
constexpr int kMostPixels = 1 << 16;
// The scratch image grows to the largest width and height asked for while it holds no
// more pixels than this; past it, it is made the size asked for.
constexpr int kMostImagePixels = 1 << 20;
// Coordinates further out than this are left to the toolkit, which clamps them itself.
constexpr float kFarthest = 1 << 20;
// From this many pixels across per row on, the toolkit's edge tables take so many steps
// along an edge that the exact area is as good as theirs and much cheaper.
constexpr double kExactFrom = 4;
// The cells of one layer: (width + 2) per row, so that an edge on the right border
// and the cell after it stay inside. Kept at zero between fills: reading a row clears it.
struct Cells {
    int32_t *cells;
    int stride;
};

// Rows [y0, y1) of the area and the pixels [x0, x1) that they draw.
struct Band {
    int y0, y1, x0, x1;
};

// What one more image draw costs, in pixels drawn: a band is cut where drawing the rows
// after it on their own costs less than widening it to take them.
constexpr long kDrawCost = 40;
// Rows touched over this many cells skip the runs between edges.
constexpr int kLongRow = 32;

struct Scratch {
    juce::Image image;
    std::vector<Band> bands;
    uint8_t *pixels = nullptr;
    int lineStride = 0;
    std::vector<int32_t> cells[kPatchlineFillLayers];
    // Per row of the area, the cells any layer touched: [lo, hi).
    std::vector<int> lo, hi;

    // Adds row y, inked over [first, last), to the band being made, or ends that band
    // (keeping it when it draws anything) and starts another; an empty row ends it.
    Band join(const Band &b, int y, int first, int last)
    {
        const bool empty = first >= last;
        if (b.y1 > b.y0 && !empty) {
            const int x0 = std::min(b.x0, first), x1 = std::max(b.x1, last);
            const long widened = static_cast<long>(y + 1 - b.y0) * (x1 - x0);
            const long apart = static_cast<long>(b.y1 - b.y0) * (b.x1 - b.x0) + (last - first) + kDrawCost;
            if (widened <= apart) return Band{b.y0, y + 1, x0, x1};
        }
        if (b.y1 > b.y0) bands.push_back(b);
        return empty ? Band{y + 1, y + 1, 0, 0} : Band{y, y + 1, first, last};
    }

    // Cells for an area of w by h and an image of w by `rows`.
    bool reserve(int w, int h, int rows)
    {
        if (!image.isValid() || image.getWidth() < w || image.getHeight() < rows) {
            int iw = image.isValid() ? std::max(image.getWidth(), w) : w;
            int ih = image.isValid() ? std::max(image.getHeight(), rows) : rows;
            if (static_cast<long>(iw) * ih > kMostImagePixels) iw = w, ih = rows;
            image = juce::Image(juce::Image::ARGB, iw, ih, false, juce::SoftwareImageType());
            const juce::Image::BitmapData data(image, juce::Image::BitmapData::readWrite);
            pixels = data.data;
            lineStride = data.lineStride;
            if (data.pixelStride != 4) return false;
        }
        const size_t need = static_cast<size_t>(w + 2) * static_cast<size_t>(h);
        for (auto &c : cells)
            if (c.size() < need) c.resize(need, 0);
        if (lo.size() < static_cast<size_t>(h)) {
            lo.resize(static_cast<size_t>(h), INT_MAX);
            hi.resize(static_cast<size_t>(h), 0);
        }
        return true;
    }
};

// Adds the signed area to the right of one edge, sampled as the toolkit's edge tables
// sample it, so that a cord looks as the toolkit would fill it: each pixel row is cut
// into steps (one for steep edges, more the flatter the edge runs), each step stands at
// the edge's x at its middle, to 1/256 of a pixel, and adds its height, shared between
// the cell it stands in and the next by where in the cell it stands. A cell then holds
// the change of coverage (in 1/65536 of a pixel) from the pixel before.
struct Accumulator {
    Cells cells;
    int width, height;
    int *lo, *hi;

    void edge(float x1, float y1, float x2, float y2) const
    {
        // A point that is no number escapes the bounds checked before (a path's bounds
        // only compare against it), and its cells would be anywhere: its edges are left out.
        if (std::isnan(x1 + y1 + x2 + y2)) return;
        int top = juce::roundToInt(y1 * 256.0f), bottom = juce::roundToInt(y2 * 256.0f);
        if (top == bottom) return;
        const int startY = top;
        int direction = 1;
        if (top > bottom) {
            std::swap(top, bottom);
            direction = -1;
        }
        top = std::max(top, 0);
        bottom = std::min(bottom, height * 256);
        if (top >= bottom) return;
        const double startX = 256.0f * x1;
        const double slope = (x2 - x1) / (y2 - y1);
        const float w = static_cast<float>(width);
        if (std::abs(slope) >= kExactFrom && x1 >= 0 && x2 >= 0 && x1 <= w && x2 <= w) {
            flat(top, bottom, startX, startY, slope, direction);
            return;
        }
        const double right = width * 256;
        const double steepness = std::abs(slope);
        const auto x_at = [startX, startY, slope, right](int y) {
            return juce::roundToInt(std::clamp(startX + slope * (y - startY), 0.0, right));
        };
        // A steep edge takes one step in each row it crosses, most of a cord's edges
        // cross a row or two, and a row's step is what matters: it is taken straight.
        if (steepness < 1) {
            int32_t *row = cells.cells + static_cast<ptrdiff_t>(top >> 8) * cells.stride;
            for (int y = top >> 8; top < bottom; ++y, row += cells.stride) {
                const int rowEnd = std::min(bottom, (y + 1) * 256);
                const int x = x_at(top + ((rowEnd - top) >> 1));
                add(row, x, direction * (rowEnd - top));
                note(y, x >> 8, x >> 8);
                top = rowEnd;
            }
            return;
        }
        // Within one row, steps that all stand in one cell add what one step of their
        // height at their middle adds. Steps beyond the area's sides stand at its
        // border, so an edge reaching past one is stepped.
        const int y = top >> 8;
        if (((bottom - 1) >> 8) == y) {
            const double a = startX + slope * (top - startY), b = startX + slope * (bottom - startY);
            if (a >= 0 && b >= 0 && a <= right && b <= right &&
                (juce::roundToInt(a) >> 8) == (juce::roundToInt(b) >> 8)) {
                const int x = x_at(top + ((bottom - top) >> 1));
                add(cells.cells + static_cast<ptrdiff_t>(y) * cells.stride, x, direction * (bottom - top));
                note(y, x >> 8, x >> 8);
                return;
            }
        }
        const int stepSize = std::clamp(256 / (1 + static_cast<int>(steepness)), 1, 256);
        for (int y = top >> 8; top < bottom; ++y) {
            const int rowEnd = std::min(bottom, (y + 1) * 256);
            int32_t *row = cells.cells + static_cast<ptrdiff_t>(y) * cells.stride;
            int first = INT_MAX, last = 0;
            do {
                const int step = std::min(stepSize, rowEnd - top);
                const int x = x_at(top + (step >> 1));
                add(row, x, direction * step);
                first = std::min(first, x >> 8);
                last = std::max(last, x >> 8);
                top += step;
            } while (top < rowEnd);
            note(y, first, last);
        }
    }

    // One step standing at x (in 1/256 of a pixel) of `d` (its height, signed by the
    // edge's direction), shared between the cell it stands in and the next.
    static void add(int32_t *row, int x, int d)
    {
        const int cell = x >> 8, within = x & 255;
        row[cell] += d * (256 - within);
        row[cell + 1] += d * within;
    }

    // An edge that runs flat, within the area's width: each row takes the exact area to
    // the right of the edge in each cell it crosses, where the toolkit would take as
    // many steps as the edge crosses pixels, which come to nearly the same. The shares
    // are whole units that add up to the row's height exactly, so a closed shape leaves
    // nothing behind it.
    void flat(int top, int bottom, double startX, int startY, double slope, int direction) const
    {
        while (top < bottom) {
            const int y = top >> 8, end = std::min(bottom, (y + 1) * 256);
            const float xa = static_cast<float>((startX + slope * (top - startY)) / 256);
            const float xb = static_cast<float>((startX + slope * (end - startY)) / 256);
            const int total = direction * (end - top) * 256;
            int32_t *row = cells.cells + static_cast<ptrdiff_t>(y) * cells.stride;
            const float left = std::clamp(std::min(xa, xb), 0.0f, static_cast<float>(width));
            const float right = std::clamp(std::max(xa, xb), left, static_cast<float>(width));
            const int i0 = static_cast<int>(left);
            int i1 = static_cast<int>(right);
            if (static_cast<float>(i1) < right) ++i1;
            const auto share = [total](float part) {
                // Rounded half away from zero, as lround would, without its call.
                const double v = static_cast<double>(static_cast<float>(total) * part);
                return static_cast<int32_t>(v >= 0 ? v + 0.5 : v - 0.5);
            };
            if (i1 <= i0 + 1) {
                const int32_t c = share(1 - (0.5f * (left + right) - static_cast<float>(i0)));
                row[i0] += c;
                row[i0 + 1] += total - c;
                note(y, i0, i0);
            } else {
                const float k = 1 / (right - left);
                const float f0 = left - static_cast<float>(i0);
                const float a0 = 0.5f * k * (1 - f0) * (1 - f0);
                const float f1 = right - static_cast<float>(i1) + 1;
                const float am = 0.5f * k * f1 * f1;
                int32_t given = share(a0);
                row[i0] += given;
                if (i1 == i0 + 2) {
                    const int32_t c = share(1 - a0 - am);
                    row[i0 + 1] += c;
                    given += c;
                } else {
                    const float a1 = k * (1.5f - f0);
                    int32_t c = share(a1 - a0);
                    row[i0 + 1] += c;
                    given += c;
                    const int32_t step = share(k);
                    for (int i = i0 + 2; i < i1 - 1; ++i) row[i] += step;
                    given += step * (i1 - i0 - 3);
                    c = share(1 - (a1 + static_cast<float>(i1 - i0 - 3) * k) - am);
                    row[i1 - 1] += c;
                    given += c;
                }
                row[i1] += total - given;
                note(y, i0, i1 - 1);
            }
            top = end;
        }
    }

    void note(int y, int first, int last) const
    {
        lo[y] = std::min(lo[y], first);
        hi[y] = std::max(hi[y], last + 2);
    }
};

using P = juce::Point<float>;

namespace flatten = jpatchline_flatten;

// Feeds the accumulator a path's edges under a transform that only scales and moves,
// in area pixels. The toolkit's own iterator costs a few times more per line, and a
// cord's shapes are nearly all lines. Every run is closed, as a fill closes it.
void add_path(const Accumulator &acc, const juce::Path &path, const juce::AffineTransform &t, float ox,
              float oy)
{
    const float sx = t.mat00, sy = t.mat11, dx = t.mat02 - ox, dy = t.mat12 - oy;
    const auto map = [&](float x, float y) { return P(x * sx + dx, y * sy + dy); };
    const auto line = [&](P a, P b) { acc.edge(a.x, a.y, b.x, b.y); };
    P start, last;
    bool open = false;
    for (juce::Path::Iterator it(path); it.next();) {
        switch (it.elementType) {
            case juce::Path::Iterator::startNewSubPath:
                if (open) line(last, start);
                start = last = map(it.x1, it.y1);
                open = true;
                break;
            case juce::Path::Iterator::lineTo: {
                const P b = map(it.x1, it.y1);
                line(last, b);
                last = b;
                break;
            }
            case juce::Path::Iterator::quadraticTo: {
                const P b = map(it.x2, it.y2);
                flatten::quad(line, last, map(it.x1, it.y1), b);
                last = b;
                break;
            }
            case juce::Path::Iterator::cubicTo: {
                const P b = map(it.x3, it.y3);
                flatten::cubic(line, last, map(it.x1, it.y1), map(it.x2, it.y2), b);
                last = b;
                break;
            }
            case juce::Path::Iterator::closePath:
                line(last, start);
                last = start;
                open = false;
                break;
        }
    }
    if (open) line(last, start);
}

// The factor the toolkit scales a colour by for the coverage of a running sum, by the
// fill rule: its coverage level (0 to 254), or 256 for a pixel wholly inside.
inline uint32_t level_of(int32_t sum, bool nonZero)
{
    int32_t a = std::abs(sum);
    if (!nonZero) {
        a &= 2 * 65536 - 1;
        if (a > 65536) a = 2 * 65536 - a;
    }
    return a >= 65536 ? 256u : (static_cast<uint32_t>(a) * 255) >> 16;
}

constexpr uint32_t kPairs = 0x00ff00ffu;

// A layer's colour, premultiplied, scaled by each coverage factor (0 to 256) as the
// toolkit scales a fill's colour: its pixel word split into its red and blue bytes and
// its alpha and green bytes, each pair spaced out to 16 bits apart. The scales are kept
// for the colour filled last in each layer, since a view's cords share their few colours.
struct Ink {
    uint32_t rb[257], ag[257];
    uint32_t argb = 0;
    bool made = false, nonZero = true;

    void set(uint32_t colour, bool rule)
    {
        nonZero = rule;
        if (made && argb == colour) return;
        argb = colour;
        made = true;
        const uint32_t evens = colour & kPairs, odds = (colour >> 8) & kPairs;
        for (uint32_t level = 0; level <= 256; ++level) {
            rb[level] = ((evens * level) >> 8) & kPairs;
            ag[level] = ((odds * level) >> 8) & kPairs;
        }
    }
};

// The premultiplied pixel of the layers' running sums, each blended over the ones
// before as the toolkit blends a fill's pixel: the colour times the coverage level,
// then what is under it times what that leaves (all of it where the layer is not, whose
// scaled colour is nothing). Taken at its count of layers, and for layers that all wind
// by the non-zero rule (a cord's own shapes) at that rule, so that the loop unrolls and
// nothing is blended under the first layer.
template <int Count, bool NonZero>
inline uint32_t compose(const int32_t *sums, const Ink *const *inks)
{
    uint32_t rb = 0, ag = 0;
    for (int l = 0; l < Count; ++l) {
        const uint32_t level = level_of(sums[l], NonZero || inks[l]->nonZero);
        const uint32_t srb = inks[l]->rb[level], sag = inks[l]->ag[level];
        if (l == 0) {
            rb = srb;
            ag = sag;
            continue;
        }
        const uint32_t rest = 0x100u - (sag >> 16);
        rb = srb + (((rb * rest) >> 8) & kPairs);
        ag = sag + (((ag * rest) >> 8) & kPairs);
    }
    return rb | ag << 8;
}

// A composed pixel over a premultiplied one, as the toolkit's pixel blend does it. Both
// are premultiplied, so no channel can run past 255 and its clamp is left out.
inline void blend_argb(uint8_t *p, uint32_t v)
{
    uint32_t d;
    std::memcpy(&d, p, sizeof d);
    const uint32_t rest = 0x100u - (v >> 24);
    const uint32_t rb = (v & kPairs) + ((((d & kPairs) * rest) >> 8) & kPairs);
    const uint32_t ag = ((v >> 8) & kPairs) + (((((d >> 8) & kPairs) * rest) >> 8) & kPairs);
    d = rb | ag << 8;
    std::memcpy(p, &d, sizeof d);
}

void fill_pixels(uint32_t *p, int from, int to, uint32_t v)
{
    if (from >= to) return;
    if (v == 0)
        std::memset(p + from, 0, static_cast<size_t>(to - from) * sizeof(uint32_t));
    else
        std::fill(p + from, p + to, v);
}

// Where a fill's composed rows go when the context is the toolkit's software renderer
// at a whole-pixel offset through a clip of rectangles: straight into its target's
// pixels, blended as its image draw would blend them, which saves composing the whole
// area into an image and drawing that. The clip's rectangles that meet the area are
// kept in area pixels.
struct Direct {
    juce::Image target;
    std::optional<juce::Image::BitmapData> data;
    int dx = 0, dy = 0;
    std::vector<juce::Rectangle<int>> clip;

    bool open(juce::Graphics &g, const juce::Rectangle<int> &area)
    {
        juce::Point<int> origin;
        const juce::RectangleList<int> *rectangles = nullptr;
        if (!jgraphics_pixel_target(g, target, origin, rectangles)) return false;
        data.emplace(target, juce::Image::BitmapData::readWrite);
        // A target refused is let go at once: the thread would hold its image until its next fill.
        const int stride = data->pixelStride;
        if (!(target.getFormat() == juce::Image::ARGB ? stride == 4 : stride == 3 || stride == 4)) {
            close();
            return false;
        }
        const juce::Rectangle<int> placed = area + origin;
        const juce::Rectangle<int> within = placed.getIntersection(target.getBounds());
        dx = placed.getX();
        dy = placed.getY();
        clip.clear();
        for (const juce::Rectangle<int> &r : *rectangles) {
            const juce::Rectangle<int> met = r.getIntersection(within);
            if (!met.isEmpty()) clip.push_back(met - placed.getPosition());
        }
        return true;
    }

    void close()
    {
        data.reset();
        target = juce::Image();
    }

    // Blends the row's composed pixels [first, last) where the clip lets them through.
    void blend(const uint32_t *row, int y, int first, int last) const
    {
        if (first >= last) return;
        const int stride = data->pixelStride;
        const bool argb = data->pixelFormat == juce::Image::ARGB;
        for (const juce::Rectangle<int> &r : clip) {
            if (y < r.getY() || y >= r.getBottom()) continue;
            const int from = std::max(first, r.getX()), to = std::min(last, r.getRight());
            if (from >= to) continue;
            uint8_t *p = data->getPixelPointer(dx + from, dy + y);
            if (argb) {
                for (int x = from; x < to; ++x, p += 4)
                    if (row[x] != 0) blend_argb(p, row[x]);
                continue;
            }
            for (int x = from; x < to; ++x, p += stride)
                if (row[x] != 0)
                    reinterpret_cast<juce::PixelRGB *>(p)->blend(
                        *reinterpret_cast<const juce::PixelARGB *>(row + x));
        }
    }
};

// Each row of an area of w by h: sum and compose across the touched cells (clearing
// them); the rest of the row takes the sums' last value, which is nothing unless a shape
// runs on past the area's right border. Each row's inked pixels are noted for the
// drawing as the scratch image's bands, or (with `direct`) composed in its first row and
// blended into the target's pixels at once. The count of layers and their rule are
// chosen once per fill.
template <int Count, bool NonZero>
void compose_rows(Scratch &scratch, const Direct *direct, int w, int h, const Ink *const *inks)
{
    const int stride = w + 2;
    scratch.bands.clear();
    Band band{0, 0, 0, 0};
    for (int y = 0; y < h; ++y) {
        auto *row = reinterpret_cast<uint32_t *>(scratch.pixels +
                                                 static_cast<ptrdiff_t>(direct ? 0 : y) * scratch.lineStride);
        int &lo = scratch.lo[static_cast<size_t>(y)], &hi = scratch.hi[static_cast<size_t>(y)];
        int first = 0, last = 0;
        if (lo < hi) {
            int32_t sums[Count] = {};
            int32_t *cells[Count];
            for (int l = 0; l < Count; ++l)
                cells[l] = scratch.cells[l].data() + static_cast<ptrdiff_t>(y) * stride;
            const int shown = std::min(hi, w);
            first = std::min(lo, w);
            if (!direct) fill_pixels(row, 0, first, 0);
            // Where no edge touched a cell the sums, and so the pixel, stay as they were:
            // a long cord's rows are mostly such runs. A short row is quicker composed
            // whole.
            if (shown - first < kLongRow) {
                for (int x = first; x < shown; ++x) {
                    for (int l = 0; l < Count; ++l) {
                        sums[l] += cells[l][x];
                        cells[l][x] = 0;
                    }
                    row[x] = compose<Count, NonZero>(sums, inks);
                }
            } else {
                uint32_t pixel = 0;
                for (int x = first; x < shown; ++x) {
                    int32_t touched = 0;
                    for (int l = 0; l < Count; ++l) touched |= cells[l][x];
                    if (touched != 0) {
                        for (int l = 0; l < Count; ++l) {
                            sums[l] += cells[l][x];
                            cells[l][x] = 0;
                        }
                        pixel = compose<Count, NonZero>(sums, inks);
                    }
                    row[x] = pixel;
                }
            }
            for (int x = std::max(lo, w); x < hi; ++x)
                for (int l = 0; l < Count; ++l) cells[l][x] = 0;
            const uint32_t rest = compose<Count, NonZero>(sums, inks);
            // Straight into the target only the inked pixels are read.
            if (rest || !direct) fill_pixels(row, std::max(shown, first), w, rest);
            last = rest ? w : std::max(shown, first);
        } else if (!direct) {
            fill_pixels(row, 0, w, 0);
        }
        lo = INT_MAX;
        hi = 0;
        if (direct)
            direct->blend(row, y, first, last);
        else
            band = scratch.join(band, y, first, last);
    }
    if (!direct) scratch.join(band, h, 0, 0);
}

// Fills `count` layers, each over the ones before, whose edges `feed` gives the
// accumulator of each layer in turn (feed(layer, accumulator, x, y) with the area's
// corner), in `colours` by their fill rules; `bounds` holds all their edges.
template <class Feed>
bool fill_layers(juce::Graphics &g, juce::Rectangle<float> bounds, const juce::Colour *colours,
                 const bool *nonZero, int count, const Feed &feed)
{
    const float far = kFarthest;
    if (!(bounds.getX() > -far && bounds.getY() > -far && bounds.getRight() < far &&
          bounds.getBottom() < far))
        return false;
    const juce::Rectangle<int> area = bounds.getSmallestIntegerContainer().getIntersection(g.getClipBounds());
    if (area.isEmpty()) return true;
    const int w = area.getWidth(), h = area.getHeight();
    if (static_cast<long>(w) * h > kMostPixels) return false;

    thread_local Scratch scratch;
    thread_local Direct direct;
    const bool straight = direct.open(g, area);
    if (!scratch.reserve(w, h, straight ? 1 : h)) {
        direct.close();
        return false;
    }
    // Each layer's colour table, kept per thread for the next fill of the same colour.
    struct InkTag;
    Ink *layerInks = ruv_thread::scratch<InkTag, Ink, kPatchlineFillLayers>();
    const Ink *inks[kPatchlineFillLayers];
    const int stride = w + 2;
    const float ox = static_cast<float>(area.getX()), oy = static_cast<float>(area.getY());
    for (int l = 0; l < count; ++l) {
        const juce::uint32 argb = colours[l].getPixelARGB().getNativeARGB();
        layerInks[l].set(argb, nonZero[l]);
        inks[l] = &layerInks[l];
        const Accumulator acc{{scratch.cells[l].data(), stride}, w, h, scratch.lo.data(), scratch.hi.data()};
        feed(l, acc, ox, oy);
    }

    const bool allNonZero = std::all_of(nonZero, nonZero + count, [](bool n) { return n; });
    const auto rows = count == 2 ? (allNonZero ? compose_rows<2, true> : compose_rows<2, false>)
                                 : (allNonZero ? compose_rows<1, true> : compose_rows<1, false>);
    rows(scratch, straight ? &direct : nullptr, w, h, inks);
    if (straight) {
        direct.close();
    } else {
        g.setColour(juce::Colours::black);
        for (const Band &b : scratch.bands)
            g.drawImageAt(scratch.image.getClippedImage({b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0}),
                          area.getX() + b.x0, area.getY() + b.y0);
    }
    g.setColour(colours[count - 1]);
    return true;
}

// Feeds the accumulator a cord's laid-out edges as add_path feeds it a path's.
void add_edges(const Accumulator &acc, const jpatchline_edge_list &edges, const juce::AffineTransform &t,
               float ox, float oy)
{
    const float sx = t.mat00, sy = t.mat11, dx = t.mat02 - ox, dy = t.mat12 - oy;
    const auto map = [&](const float *q) { return P(q[0] * sx + dx, q[1] * sy + dy); };
    const auto line = [&](P a, P b) { acc.edge(a.x, a.y, b.x, b.y); };
    P start, last;
    bool open = false;
    const float *q = edges.points.data();
    for (size_t i = 0; i < edges.opCount; ++i) {
        switch (edges.ops[i]) {
            case jpatchline_edge_list::Start:
                if (open) line(last, start);
                start = last = map(q);
                q += 2;
                open = true;
                break;
            case jpatchline_edge_list::Line: {
                const P b = map(q);
                q += 2;
                line(last, b);
                last = b;
                break;
            }
            case jpatchline_edge_list::Cubic: {
                const P b = map(q + 4);
                flatten::cubic(line, last, map(q), map(q + 2), b);
                q += 6;
                last = b;
                break;
            }
            case jpatchline_edge_list::Close:
                line(last, start);
                last = start;
                open = false;
                break;
        }
    }
    if (open) line(last, start);
}

}  // namespace

bool jpatchline_raster_fill(juce::Graphics &g, const juce::AffineTransform &transform,
                            const jpatchline_fill_layer *layers, int count)
{
    if (count < 1 || count > kPatchlineFillLayers || !layers) return false;
    if (transform.mat01 != 0 || transform.mat10 != 0) return false;
    if (g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f) return false;
    juce::Rectangle<float> bounds;
    juce::Colour colours[kPatchlineFillLayers];
    bool nonZero[kPatchlineFillLayers];
    for (int l = 0; l < count; ++l) {
        if (!layers[l].path) return false;
        bounds = bounds.getUnion(layers[l].path->getBoundsTransformed(transform));
        colours[l] = layers[l].colour;
        nonZero[l] = layers[l].path->isUsingNonZeroWinding();
    }
    return fill_layers(g, bounds, colours, nonZero, count,
                       [&](int l, const Accumulator &acc, float ox, float oy) {
                           add_path(acc, *layers[l].path, transform, ox, oy);
                       });
}

bool jpatchline_raster_fill_strokes(juce::Graphics &g, const juce::AffineTransform &transform,
                                    const juce::Path &path, juce::Colour body, juce::Colour outline)
{
    if (transform.mat01 != 0 || transform.mat10 != 0) return false;
    if (g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f) return false;
    thread_local jpatchline_edge_list shapes[2];
    if (!jpatchline_strokes_walk(path, shapes[0], shapes[1])) return false;
    // Each point of the body lies halfway between the points of the outline's two edges
    // that stand for it, so the outline's bounds hold the body's (to within rounding,
    // which the clamping of edges at the area's sides absorbs).
    const juce::Rectangle<float> bounds = shapes[1].bounds().transformedBy(transform);
    const juce::Colour colours[2] = {body, outline};
    const bool nonZero[2] = {true, true};
    return fill_layers(g, bounds, colours, nonZero, 2,
                       [&](int l, const Accumulator &acc, float ox, float oy) {
                           add_edges(acc, shapes[l], transform, ox, oy);
                       });
}
