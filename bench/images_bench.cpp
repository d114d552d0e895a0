// Benchmarks of the resampler, of drawing by message and of the pen-and-port layer:
// bitwrap_interp 1920 × 1080 → 960 × 540 with Mitchell and 256 × 256 → 1024 × 1024
// with Lanczos 3 (goal: each under 40 ms), beside the toolkit's high-quality
// Image::rescaled on the same sizes; 10,000 rectangles filled through the
// "rectangle" and "fill" messages of an mgraphics object against the direct
// jgraphics_rectangle and jgraphics_fill calls (goal: at most 1.5 ×); and the qd
// paint and frame calls against their drawing-API equivalents (goal: at most 1.1 ×).
// Run with --benchmark_repetitions=5 for the medians.
#include <benchmark/benchmark.h>
#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

#include "graphics/jgraphics/jgraphics_internal.h"
#include "ruv/atom.h"
#include "ruv/bitwrap.h"
#include "ruv/dispatch.h"
#include "ruv/mgraphics.h"
#include "ruv/object.h"
#include "ruv/qd.h"
#include "ruv/symbol.h"

namespace {

constexpr int kRectangles = 10000;

// A packed image of 4 bytes per pixel with its bitwrap description. b points into bytes, so bytes
// must be declared before b, and a copied Buffer would still describe the first one's pixels.
struct Buffer {
    Buffer(long w, long h) : bytes(static_cast<size_t>(w * h * 4)), b{bytes.data(), w, h, w * 4, 4, 8, {0, 0}}
    {
        // Takes bits 24 to 31 of the product, so neighbouring bytes differ widely: i = 1 gives 158
        // and i = 2 gives 60. The content is the same on each run.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<unsigned char>((i * 2654435761u) >> 24);
    }
    std::vector<unsigned char> bytes;
    bitwrap_buffer b;
};

// Both buffers are made before the loop and reused, so a pass times bitwrap_interp alone, without
// allocation.
void resample(benchmark::State &state, long sw, long sh, long dw, long dh, bitwrap_filter filter)
{
    bitwrap_init();
    Buffer src(sw, sh), dst(dw, dh);
    for (auto _ : state) {
        if (bitwrap_interp(&src.b, &dst.b, filter, 0) != 0) state.SkipWithError("bitwrap_interp refused");
        // Makes the result count as used, so that the compiler cannot drop the work.
        benchmark::DoNotOptimize(dst.bytes.data());
    }
    // The value 1 is multiplied by the iterations, divided by the time and then inverted, which
    // gives seconds per image: 100 images in 2 s are a rate of 50, shown as 0.02.
    state.counters["per_image"] =
        benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The toolkit's side of the comparison. Unlike resample, it gets a new image from each call, so
// allocating the result is part of its time.
void toolkit_rescale(benchmark::State &state, int sw, int sh, int dw, int dh)
{
    juce::Image src(juce::Image::ARGB, sw, sh, true);
    {
        // The enclosing block ends the Graphics object's life before src is read, so its drawing
        // is complete by then.
        juce::Graphics g(src);
        g.setGradientFill(
            juce::ColourGradient(juce::Colours::red, 0, 0, juce::Colours::blue, float(sw), float(sh), false));
        g.fillAll();
    }
    for (auto _ : state) {
        juce::Image out = src.rescaled(dw, dh, juce::Graphics::highResamplingQuality);
        benchmark::DoNotOptimize(out.getPixelData());
    }
    state.counters["per_image"] =
        benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Half of each side, so a quarter of the pixels: 2,073,600 in and 518,400 out.
void BM_BitwrapMitchellHalfHD(benchmark::State &state)
{
    resample(state, 1920, 1080, 960, 540, bitwrap_mitchell_filter);
}
void BM_ToolkitRescaleHalfHD(benchmark::State &state)
{
    toolkit_rescale(state, 1920, 1080, 960, 540);
}
// Four times each side, hence sixteen times the pixels.
void BM_BitwrapLanczos3Enlarge4x(benchmark::State &state)
{
    resample(state, 256, 256, 1024, 1024, bitwrap_lanczos3_filter);
}
void BM_ToolkitRescaleEnlarge4x(benchmark::State &state)
{
    toolkit_rescale(state, 256, 256, 1024, 1024);
}

// A fixed, scattered set of rectangles shared by the drawing benchmarks. For i = 100 it gives x
// 700, y 100, width 20 and height 50. The largest possible right edge is 1499 + 99 = 1598 and the
// lowest bottom edge 899 + 69 = 968, so none is clipped by the 1600 × 1000 surfaces.
struct Rects {
    Rects()
    {
        for (int i = 0; i < kRectangles; ++i)
            r.push_back(
                rect{double(i * 37 % 1500), double(i * 91 % 900), double(10 + i % 90), double(10 + i % 60)});
    }
    std::vector<rect> r;
};

// An iteration draws 10,000 rectangles and so counts as 10. Ten iterations in 0.5 s give a rate of
// 200, which kInvert turns into 0.005.
void per_rectangle(benchmark::State &state)
{
    // Seconds per thousand rectangles.
    state.counters["per_1000"] = benchmark::Counter(
        kRectangles / 1000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The baseline for BM_RectanglesByMessage. The colour is set once before the loop, so a pass holds
// only the path and fill calls.
void BM_RectanglesDirect(benchmark::State &state)
{
    static Rects rects;
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 1600, 1000);
    t_jgraphics *g = jgraphics_create(s);
    jgraphics_set_source_rgba(g, 0.2, 0.4, 0.6, 1);
    for (auto _ : state)
        for (const rect &r : rects.r) {
            jgraphics_rectangle(g, r.x, r.y, r.width, r.height);
            jgraphics_fill(g);
        }
    per_rectangle(state);
    jgraphics_destroy(g);
    jgraphics_surface_destroy(s);
}

void BM_RectanglesByMessage(benchmark::State &state)
{
    static Rects rects;
    mgraphics_initclass();
    atom size[2];
    atom_setlong(size, 1600);
    atom_setlong(size + 1, 1000);
    auto *x = static_cast<t_mgraphics *>(object_new_typed(gensym("nobox"), gensym("mgraphics"), 2, size));
    atom colour[4];
    // Yields 0.2, 0.4, 0.6 and alpha 1, the colour BM_RectanglesDirect uses.
    for (int i = 0; i < 4; ++i) atom_setfloat(colour + i, i == 3 ? 1.0 : 0.2 * (i + 1));
    object_method_typed(x, gensym("set_source_rgba"), 4, colour, nullptr);
    symbol *rectangle = gensym("rectangle"), *fill = gensym("fill");
    // Symbols and atoms are prepared ahead, so the loop measures sending the messages and drawing,
    // not name lookup or packing of arguments.
    std::vector<std::array<atom, 4>> args(rects.r.size());
    for (size_t i = 0; i < rects.r.size(); ++i) {
        atom_setfloat(&args[i][0], rects.r[i].x);
        atom_setfloat(&args[i][1], rects.r[i].y);
        atom_setfloat(&args[i][2], rects.r[i].width);
        atom_setfloat(&args[i][3], rects.r[i].height);
    }
    for (auto _ : state)
        for (auto &a : args) {
            object_method_typed(x, rectangle, 4, a.data(), nullptr);
            object_method_typed(x, fill, 0, nullptr, nullptr);
        }
    per_rectangle(state);
    object_free(x);
}

// A surface, a drawing context on it and a qd port on that. Each member is made from the one
// before, so the declaration order must stay s, g, qd, and the destructor goes backwards. A copy
// would free the three twice.
struct Port {
    Port()
        : s(jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 1600, 1000)),
          g(jgraphics_create(s)),
          qd(qd_new(g))
    {
    }
    ~Port()
    {
        object_free(qd);
        jgraphics_destroy(g);
        jgraphics_surface_destroy(s);
    }
    t_jsurface *s;
    t_jgraphics *g;
    t_qd *qd;
};

// Turns position and size into edges: the rectangle at (700, 100) of 20 × 50 becomes left 700, top
// 100, right 720, bottom 150. The values are whole numbers, so the casts lose nothing.
std::vector<Rect> qd_rects()
{
    static Rects rects;
    std::vector<Rect> out;
    for (const rect &r : rects.r) {
        Rect q;
        qd_SetRect(&q, int(r.x), int(r.y), int(r.x + r.width), int(r.y + r.height));
        out.push_back(q);
    }
    return out;
}

// Fills and then frames each rectangle through the port. BM_DrawingApiFillAndDrawFast does the
// same on equal rectangles with direct calls.
void BM_QdPaintAndFrameRect(benchmark::State &state)
{
    Port p;
    const std::vector<Rect> rects = qd_rects();
    qd_Black(p.qd);
    for (auto _ : state)
        for (const Rect &r : rects) {
            qd_PaintRect(p.qd, &r);
            qd_FrameRect(p.qd, &r);
        }
    per_rectangle(state);
}

void BM_DrawingApiFillAndDrawFast(benchmark::State &state)
{
    Port p;
    const std::vector<Rect> rects = qd_rects();
    jgraphics_set_source_rgba(p.g, 0, 0, 0, 1);
    for (auto _ : state)
        for (const Rect &r : rects) {
            // Edges are turned back into a size here, 720 - 700 = 20, so that small arithmetic is
            // part of the timed loop.
            jgraphics_rectangle_fill_fast(p.g, r.left, r.top, r.right - r.left, r.bottom - r.top);
            jgraphics_rectangle_draw_fast(p.g, r.left, r.top, r.right - r.left, r.bottom - r.top, 1);
        }
    per_rectangle(state);
}

void BM_QdPaintOval(benchmark::State &state)
{
    Port p;
    const std::vector<Rect> rects = qd_rects();
    qd_Black(p.qd);
    for (auto _ : state)
        for (const Rect &r : rects) qd_PaintOval(p.qd, &r);
    per_rectangle(state);
}

// The counterpart of BM_QdPaintOval: black ellipses in the same bounds, each built as a path and
// filled.
void BM_DrawingApiEllipseFill(benchmark::State &state)
{
    Port p;
    const std::vector<Rect> rects = qd_rects();
    jgraphics_set_source_rgba(p.g, 0, 0, 0, 1);
    for (auto _ : state)
        for (const Rect &r : rects) {
            jgraphics_ellipse(p.g, r.left, r.top, r.right - r.left, r.bottom - r.top);
            jgraphics_fill(p.g);
        }
    per_rectangle(state);
}

}  // namespace

BENCHMARK(BM_BitwrapMitchellHalfHD)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToolkitRescaleHalfHD)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BitwrapLanczos3Enlarge4x)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToolkitRescaleEnlarge4x)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RectanglesDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RectanglesByMessage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QdPaintAndFrameRect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawingApiFillAndDrawFast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QdPaintOval)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawingApiEllipseFill)->Unit(benchmark::kMillisecond);
