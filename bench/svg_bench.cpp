// Benchmarks of SVG drawings with a 2.5 KB icon of 30 shapes: reading it from text,
// a hit of the drawing cache for the same icon as a file on the search path, and
// recolouring it (remap made, two colours, copy made, remap freed) against the
// toolkit's own copy with the same two fill changes made directly.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "graphics/jgraphics/jgraphics_internal.h"
#include "graphics/jgraphics/svg_internal.h"
#include "ruv/path.h"
#include "ruv/symbol.h"

namespace {

// 30 shapes in black and white, a few grey, rectangles, circles and paths.
const std::string &icon_text()
{
    // Built by the first caller and kept for the life of the program, so the loops that use it
    // never pay for making it.
    static const std::string text = [] {
        std::string s =
            "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 32 32\" width=\"32\" "
            "height=\"32\">\n";
        const char *colours[] = {"#000000", "#ffffff", "#808080"};
        // The remainder of i by 3 picks both the shape and the colour, which gives ten black
        // rectangles, ten white circles and ten grey paths. For i = 5 the path starts at x = 35 %
        // 28 = 7, y = 25 and reads M7 25 L11 26 Q10 29 7 28 Z. Positions stay below 28, so shapes
        // about four units wide fit the 32-unit view box.
        for (int i = 0; i < 30; ++i) {
            const char *c = colours[i % 3];
            const int x = (i * 7) % 28, y = (i * 5) % 28;
            switch (i % 3) {
                case 0:
                    s += "  <rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) +
                         "\" width=\"4\" height=\"3\" rx=\"0.5\" fill=\"" + c + "\" stroke=\"#000000\"/>\n";
                    break;
                case 1:
                    s += "  <circle cx=\"" + std::to_string(x + 2) + "\" cy=\"" + std::to_string(y + 2) +
                         "\" r=\"1.75\" fill=\"" + c + "\" stroke=\"#000000\" stroke-width=\"0.5\"/>\n";
                    break;
                default:
                    s += "  <path d=\"M" + std::to_string(x) + " " + std::to_string(y) + " L" +
                         std::to_string(x + 4) + " " + std::to_string(y + 1) + " Q" + std::to_string(x + 3) +
                         " " + std::to_string(y + 4) + " " + std::to_string(x) + " " + std::to_string(y + 3) +
                         " Z\" fill=\"" + c + "\"/>\n";
                    break;
            }
        }
        return s + "</svg>\n";
    }();
    return text;
}

// Each pass also frees the drawing it made, so the time covers parsing and destruction together.
void BM_CreateFromText(benchmark::State &state)
{
    const std::string &text = icon_text();
    for (auto _ : state) {
        t_jsvg *svg = jsvg_create_from_xmlstring(text.c_str());
        benchmark::DoNotOptimize(svg);
        jsvg_destroy(svg);
    }
    state.counters["bytes"] = double(text.size());
}
BENCHMARK(BM_CreateFromText);

void BM_CacheHit(benchmark::State &state)
{
    const std::filesystem::path folder = std::filesystem::path(getenv("HOME")) / "svg-bench-icons";
    std::filesystem::create_directories(folder);
    // The unnamed stream closes at the end of this statement, so the file is complete on disk
    // before the lookup below.
    std::ofstream(folder / "bench-icon.svg") << icon_text();
    short id = 0;
    char name[MAX_FILENAME_CHARS];
    path_frompathname(folder.c_str(), &id, name);
    path_addpath(id, 0, 0);
    symbol *icon = gensym("bench-icon.svg");
    // This untimed load puts the icon in the cache, so the loop meets hits only. If it fails, the
    // loop runs no pass, but the clean-up after it still happens.
    if (!jsvg_load_cached(icon, nullptr)) state.SkipWithError("the icon is not found");
    for (auto _ : state) benchmark::DoNotOptimize(jsvg_load_cached(icon, nullptr));
    jsvg_uncache_drawable(icon);
    path_remove(PATH_LIST_SEARCH, id, 0);
}
BENCHMARK(BM_CacheHit);

// The remap is made anew in each pass because the whole sequence is what is timed; the source
// drawing is parsed once and outlives every remap made from it.
void BM_Recolour(benchmark::State &state)
{
    t_jsvg *svg = jsvg_create_from_xmlstring(icon_text().c_str());
    const jrgba black{0, 0, 0, 1}, white{1, 1, 1, 1}, red{1, 0, 0, 1}, blue{0, 0, 1, 1};
    for (auto _ : state) {
        t_jsvg_remap *remap = jsvg_remap_create(svg);
        jsvg_remap_addcolor(remap, &black, &red);
        jsvg_remap_addcolor(remap, &white, &blue);
        t_jsvg *copy = nullptr;
        jsvg_remap_perform(remap, &copy);
        jsvg_remap_destroy(remap);
        benchmark::DoNotOptimize(copy);
        jsvg_destroy(copy);
    }
    jsvg_destroy(svg);
}
BENCHMARK(BM_Recolour);

// Walks the children of d, not d itself, and turns black to red and white to blue in both fill and
// stroke. Any other colour, such as the icon's grey, stays as it is.
void change_fills(juce::Drawable *d)
{
    for (int i = 0; i < d->getNumChildComponents(); ++i) {
        juce::Component *child = d->getChildComponent(i);
        // A DrawableShape is itself a Drawable, so this test must come first; otherwise shapes
        // would be taken for groups and never recoloured.
        if (auto *shape = dynamic_cast<juce::DrawableShape *>(child)) {
            for (bool stroke : {false, true}) {
                const juce::FillType &f = stroke ? shape->getStrokeFill() : shape->getFill();
                // Gradients and image fills have no single colour to compare.
                if (!f.isColour()) continue;
                juce::FillType to;
                if (f.colour == juce::Colours::black)
                    to = juce::FillType(juce::Colours::red);
                else if (f.colour == juce::Colours::white)
                    to = juce::FillType(juce::Colours::blue);
                else
                    continue;
                if (stroke)
                    shape->setStrokeFill(to);
                else
                    shape->setFill(to);
            }
        } else if (auto *group = dynamic_cast<juce::Drawable *>(child)) {
            change_fills(group);
        }
    }
}

// The source belongs to svg, which is therefore destroyed only after the loop. Each copy is freed
// at the end of its pass, as in BM_Recolour, so both figures include that cost.
void BM_RecolourDirectly(benchmark::State &state)
{
    t_jsvg *svg = jsvg_create_from_xmlstring(icon_text().c_str());
    const juce::Drawable *source = jsvg_get_drawable(svg);
    for (auto _ : state) {
        std::unique_ptr<juce::Drawable> copy = source->createCopy();
        change_fills(copy.get());
        benchmark::DoNotOptimize(copy.get());
    }
    jsvg_destroy(svg);
}
BENCHMARK(BM_RecolourDirectly);

}  // namespace
