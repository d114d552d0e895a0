// Speed of painting the colour selector: a 300 × 420 selector with its 56 swatches
// painted whole into an image, against the toolkit's own colour selector of the same
// size with as many swatches painted the same way. Needs a display: `make bench` runs
// it under a private X server of its own.
#include <benchmark/benchmark.h>

#include <juce_gui_extra/juce_gui_extra.h>

#include <cstdlib>

// The toolkit's own selector, compiled here alone (the library takes nothing else of
// the extra GUI module but its code editor).
#include <juce_gui_extra/misc/juce_ColourSelector.cpp>

#include "graphics/ColourSupport/JColourSelector.h"
#include "kernel/tests/support/gui_display.h"
#include "ruv/colorpanel.h"
#include "ruv/patcher.h"

namespace {

bool ready(benchmark::State &state)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display: run through make bench, which starts a private X server");
        return false;
    }
    ruvtest::prepare_display();
    jpatcher_api_init();
    return true;
}

// The toolkit's selector with sliders, colour space and 56 swatches of the same colours.
class ToolkitSelector : public juce::ColourSelector {
public:
    ToolkitSelector()
        : juce::ColourSelector(juce::ColourSelector::showAlphaChannel | juce::ColourSelector::showColourAtTop |
                               juce::ColourSelector::showSliders | juce::ColourSelector::showColourspace)
    {
        setSize(300, 420);
    }
    int getNumSwatches() const override { return SWATCHES_COUNT; }
    juce::Colour getSwatchColour(int index) const override
    {
        jrgba c{};
        swatches_getcolor(index, &c);
        return juce::Colour::fromFloatRGBA(float(c.red), float(c.green), float(c.blue), float(c.alpha));
    }
};

void paint_into(juce::Component &c, juce::Image &image)
{
    juce::Graphics g(image);
    c.paintEntireComponent(g, true);
}

void BM_PaintColourSelector(benchmark::State &state)
{
    if (!ready(state)) return;
    ColourSelectorWithSwatches selector(31, 4, 7);
    selector.setCurrentColour(juce::Colour(0xff3da4b5));
    juce::Image image(juce::Image::ARGB, 300, 420, true);
    for (auto _ : state) {
        paint_into(selector, image);
    }
}
BENCHMARK(BM_PaintColourSelector)->Unit(benchmark::kMillisecond);

void BM_PaintToolkitColourSelector(benchmark::State &state)
{
    if (!ready(state)) return;
    ToolkitSelector selector;
    selector.setCurrentColour(juce::Colour(0xff3da4b5));
    juce::Image image(juce::Image::ARGB, 300, 420, true);
    for (auto _ : state) paint_into(selector, image);
}
BENCHMARK(BM_PaintToolkitColourSelector)->Unit(benchmark::kMillisecond);

}  // namespace
