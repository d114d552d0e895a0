// Benchmarks of the drawing API against the toolkit's graphics doing the same work
// directly, in one 1600 × 1000 ARGB image: 10,000 shapes (rectangles, rounded
// rectangles, ellipses, three-segment curves; 10 to 200 pixels) filled then stroked
// at width 1.5; 10,000 box backgrounds with the fast rectangle fill, against
// Graphics::fillRect and against the same rectangles filled as paths; a path of
// 100,000 segments built under a non-identity user matrix and filled. Each reports
// the objects allocated (operator new) per item once warm, which must match the
// direct toolkit's: the drawing layer adds none of its own.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "graphics/jgraphics/jgraphics_internal.h"

namespace {

std::atomic<long> g_allocations{0};

// Out of line, so that the compiler does not pair the free with a new it can see.
[[gnu::noinline]] void release(void *p)
{
    std::free(p);
}

}  // namespace

void *operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void *p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void operator delete(void *p) noexcept
{
    release(p);
}

void operator delete(void *p, std::size_t) noexcept
{
    release(p);
}

namespace {

constexpr int kWidth = 1600, kHeight = 1000;
constexpr int kShapes = 10000;
constexpr int kSegments = 100000;

enum class Kind { rectangle, rounded, ellipse, curve };

struct Shape {
    Kind kind;
    float x, y, w, h;
    float r, g, b;
};

const std::vector<Shape> &shapes()
{
    static const std::vector<Shape> list = [] {
        std::mt19937 rng(20);
        std::uniform_real_distribution<float> size(10, 200), unit(0, 1);
        std::vector<Shape> out;
        for (int i = 0; i < kShapes; ++i) {
            const float w = size(rng), h = size(rng);
            out.push_back({static_cast<Kind>(i % 4), unit(rng) * (kWidth - w), unit(rng) * (kHeight - h), w,
                           h, unit(rng), unit(rng), unit(rng)});
        }
        return out;
    }();
    return list;
}

juce::Image &image()
{
    static juce::Image img(juce::Image::ARGB, kWidth, kHeight, true);
    return img;
}

void report(benchmark::State &state, long allocations, long items)
{
    state.SetItemsProcessed(state.iterations() * items);
    state.counters["allocs_per_item"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations() * items);
}

// ---- 10,000 shapes, filled then stroked ----

void BM_ShapesDirect(benchmark::State &state)
{
    juce::Graphics g(image());
    juce::Path p;
    const juce::PathStrokeType stroke(1.5f);
    const auto draw = [&] {
        for (const Shape &s : shapes()) {
            p.clear();
            switch (s.kind) {
                case Kind::rectangle:
                    p.addRectangle(s.x, s.y, s.w, s.h);
                    break;
                case Kind::rounded:
                    p.addRoundedRectangle(s.x, s.y, s.w, s.h, 8.0f);
                    break;
                case Kind::ellipse:
                    p.addEllipse(s.x, s.y, s.w, s.h);
                    break;
                case Kind::curve:
                    p.startNewSubPath(s.x, s.y);
                    p.cubicTo(s.x + s.w, s.y, s.x, s.y + s.h / 3, s.x + s.w / 2, s.y + s.h / 3);
                    p.cubicTo(s.x + s.w, s.y + s.h / 2, s.x, s.y + s.h, s.x + s.w, s.y + s.h);
                    p.cubicTo(s.x + s.w / 2, s.y + s.h, s.x, s.y + s.h / 2, s.x, s.y);
                    p.closeSubPath();
                    break;
            }
            g.setColour(juce::Colour::fromFloatRGBA(s.r, s.g, s.b, 1.0f));
            g.fillPath(p);
            g.setColour(juce::Colours::black);
            g.strokePath(p, stroke);
        }
    };
    draw();  // warm: what is kept from one round to the next exists now
    long allocations = 0;
    for (auto _ : state) {
        const long before = g_allocations.load();
        draw();
        allocations += g_allocations.load() - before;
    }
    report(state, allocations, kShapes);
}

void BM_ShapesJgraphics(benchmark::State &state)
{
    t_jsurface *surface = jgraphics_surface_new(image());
    t_jgraphics *g = jgraphics_create(surface);
    jgraphics_set_line_width(g, 1.5);
    const auto draw = [&] {
        for (const Shape &s : shapes()) {
            switch (s.kind) {
                case Kind::rectangle:
                    jgraphics_rectangle(g, s.x, s.y, s.w, s.h);
                    break;
                case Kind::rounded:
                    jgraphics_rectangle_rounded(g, s.x, s.y, s.w, s.h, 16, 16);
                    break;
                case Kind::ellipse:
                    jgraphics_ellipse(g, s.x, s.y, s.w, s.h);
                    break;
                case Kind::curve:
                    jgraphics_move_to(g, s.x, s.y);
                    jgraphics_curve_to(g, s.x + s.w, s.y, s.x, s.y + s.h / 3, s.x + s.w / 2, s.y + s.h / 3);
                    jgraphics_curve_to(g, s.x + s.w, s.y + s.h / 2, s.x, s.y + s.h, s.x + s.w, s.y + s.h);
                    jgraphics_curve_to(g, s.x + s.w / 2, s.y + s.h, s.x, s.y + s.h / 2, s.x, s.y);
                    jgraphics_close_path(g);
                    break;
            }
            jgraphics_set_source_rgba(g, s.r, s.g, s.b, 1);
            jgraphics_fill_preserve(g);
            jgraphics_set_source_rgba(g, 0, 0, 0, 1);
            jgraphics_stroke(g);
        }
    };
    draw();  // warm: what is kept from one round to the next exists now
    long allocations = 0;
    for (auto _ : state) {
        const long before = g_allocations.load();
        draw();
        allocations += g_allocations.load() - before;
    }
    report(state, allocations, kShapes);
    jgraphics_destroy(g);
    jgraphics_surface_destroy(surface);
}

// ---- 10,000 box backgrounds ----

void BM_BoxesDirectFillRect(benchmark::State &state)
{
    juce::Graphics g(image());
    const auto draw = [&] {
        for (const Shape &s : shapes()) {
            g.setColour(juce::Colour::fromFloatRGBA(s.r, s.g, s.b, 1.0f));
            g.fillRect(juce::roundToInt(s.x), juce::roundToInt(s.y), juce::roundToInt(s.w),
                       juce::roundToInt(s.h));
        }
    };
    draw();  // warm: what is kept from one round to the next exists now
    long allocations = 0;
    for (auto _ : state) {
        const long before = g_allocations.load();
        draw();
        allocations += g_allocations.load() - before;
    }
    report(state, allocations, kShapes);
}

void BM_BoxesFillFast(benchmark::State &state)
{
    t_jsurface *surface = jgraphics_surface_new(image());
    t_jgraphics *g = jgraphics_create(surface);
    const auto draw = [&] {
        for (const Shape &s : shapes()) {
            jgraphics_set_source_rgba(g, s.r, s.g, s.b, 1);
            jgraphics_rectangle_fill_fast(g, s.x, s.y, s.w, s.h);
        }
    };
    draw();  // warm: what is kept from one round to the next exists now
    long allocations = 0;
    for (auto _ : state) {
        const long before = g_allocations.load();
        draw();
        allocations += g_allocations.load() - before;
    }
    report(state, allocations, kShapes);
    jgraphics_destroy(g);
    jgraphics_surface_destroy(surface);
}

void BM_BoxesAsPaths(benchmark::State &state)
{
    t_jsurface *surface = jgraphics_surface_new(image());
    t_jgraphics *g = jgraphics_create(surface);
    const auto draw = [&] {
        for (const Shape &s : shapes()) {
            jgraphics_set_source_rgba(g, s.r, s.g, s.b, 1);
            jgraphics_rectangle(g, s.x, s.y, s.w, s.h);
            jgraphics_fill(g);
        }
    };
    draw();  // warm: what is kept from one round to the next exists now
    long allocations = 0;
    for (auto _ : state) {
        const long before = g_allocations.load();
        draw();
        allocations += g_allocations.load() - before;
    }
    report(state, allocations, kShapes);
    jgraphics_destroy(g);
    jgraphics_surface_destroy(surface);
}

// ---- one long path under a transform ----

juce::Point<float> segment_point(int i)
{
    // A closed star-like polyline that stays inside the image.
    const float a = static_cast<float>(i) * 0.0371f;
    const float r = 300.0f + 180.0f * std::sin(static_cast<float>(i) * 0.61f);
    return {500.0f + r * std::cos(a), 400.0f + r * std::sin(a)};
}

const juce::AffineTransform kUser =
    juce::AffineTransform::rotation(0.2f).scaled(1.2f, 0.9f).translated(60, 20);

void BM_LongPathDirect(benchmark::State &state)
{
    juce::Graphics g(image());
    juce::Path p;
    const auto draw = [&] {
        p.clear();
        p.startNewSubPath(segment_point(0));
        for (int i = 1; i <= kSegments; ++i) p.lineTo(segment_point(i));
        p.closeSubPath();
        g.setColour(juce::Colours::teal);
        g.fillPath(p, kUser);
    };
    draw();  // warm: what is kept from one round to the next exists now
    long allocations = 0;
    for (auto _ : state) {
        const long before = g_allocations.load();
        draw();
        allocations += g_allocations.load() - before;
    }
    report(state, allocations, kSegments);
}

void BM_LongPathJgraphics(benchmark::State &state)
{
    t_jsurface *surface = jgraphics_surface_new(image());
    t_jgraphics *g = jgraphics_create(surface);
    const t_jmatrix m = {kUser.mat00, kUser.mat10, kUser.mat01, kUser.mat11, kUser.mat02, kUser.mat12};
    jgraphics_set_matrix(g, &m);
    const auto draw = [&] {
        const juce::Point<float> first = segment_point(0);
        jgraphics_move_to(g, first.x, first.y);
        for (int i = 1; i <= kSegments; ++i) {
            const juce::Point<float> q = segment_point(i);
            jgraphics_line_to(g, q.x, q.y);
        }
        jgraphics_close_path(g);
        jgraphics_set_source_rgba(g, 0, 0.5, 0.5, 1);
        jgraphics_fill(g);
    };
    draw();  // warm: what is kept from one round to the next exists now
    long allocations = 0;
    for (auto _ : state) {
        const long before = g_allocations.load();
        draw();
        allocations += g_allocations.load() - before;
    }
    report(state, allocations, kSegments);
    jgraphics_destroy(g);
    jgraphics_surface_destroy(surface);
}

void configure(benchmark::internal::Benchmark *b)
{
    b->Unit(benchmark::kMillisecond)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true)
        ->ComputeStatistics("median", [](const std::vector<double> &v) {
            std::vector<double> s = v;
            std::sort(s.begin(), s.end());
            return s[s.size() / 2];
        });
}

BENCHMARK(BM_ShapesDirect)->Apply(configure);
BENCHMARK(BM_ShapesJgraphics)->Apply(configure);
BENCHMARK(BM_BoxesDirectFillRect)->Apply(configure);
BENCHMARK(BM_BoxesFillFast)->Apply(configure);
BENCHMARK(BM_BoxesAsPaths)->Apply(configure);
BENCHMARK(BM_LongPathDirect)->Apply(configure);
BENCHMARK(BM_LongPathJgraphics)->Apply(configure);

}  // namespace
