// Speed and memory of box components under a private X server: 2,500 object boxes
// ("t b b", 100 by 20) all visible at zoom 0.25 in a 1600 by 1000 canvas, repainted
// with their images and layers cached, and painted for the first time against 2,500
// plain toolkit components drawing a rounded rectangle and a line of text; the heap
// a painted box holds at zoom 1 and 4.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <chrono>
#include <memory>
#include <string>

#include "bench/support/patcher_text.h"
#include "kernel/tests/support/gui_display.h"
#include "patcher/view/patcher_component.h"
#include "ruv/atom.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"

namespace {

constexpr long kBoxes = 2500;
constexpr int kPerRow = 50;
constexpr int kWidth = 1600, kHeight = 1000;

// Every box fits the canvas at zoom 0.25: 50 rows of 50, 128 by 80 canvas units apart.
std::string document_text()
{
    std::string text = "{\"patcher\": {\"fileversion\": 1, \"rect\": [0, 0, 1600, 1000], \"boxes\": [";
    for (long i = 0; i < kBoxes; ++i)
        text += std::string(i ? "," : "") + "{\"box\": {\"id\": \"obj-" + std::to_string(i + 1) +
                "\", \"ruvclass\": \"newobj\", \"text\": \"t b b\", \"patching_rect\": [" +
                std::to_string((i % kPerRow) * 128) + ", " + std::to_string((i / kPerRow) * 80) +
                ", 100, 20]}}";
    return text + "], \"lines\": []}}";
}

// The canvas, or the baseline's components, on the desktop.
struct Window : juce::Component {
    explicit Window(juce::Component &content) : content_(content)
    {
        addAndMakeVisible(content_);
        setOpaque(true);
        setBounds(0, 0, kWidth, kHeight);
        addToDesktop(juce::ComponentPeer::windowHasTitleBar);
        setVisible(true);
    }
    ~Window() override { removeChildComponent(&content_); }
    void resized() override { content_.setBounds(getLocalBounds()); }
    void paint(juce::Graphics &g) override { g.fillAll(juce::Colours::white); }
    juce::Component &content_;
};

struct Canvas {
    jpatcher *patcher = nullptr;
    object *view = nullptr;
    PatcherComponent *canvas = nullptr;
    std::unique_ptr<Window> window;
    ~Canvas()
    {
        window.reset();
        if (view) object_free(view);
        if (patcher) object_free(patcher);
    }
};

std::unique_ptr<Canvas> make_canvas(const std::string &text, double zoom)
{
    auto c = std::make_unique<Canvas>();
    c->patcher = ruvbench::patcher_from_text(text);
    if (!c->patcher) return nullptr;
    atom av[2];
    atom_setobj(av, c->patcher);
    atom_setsym(av + 1, gensym(""));
    c->view = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("patcherview"), 2, av));
    if (!c->view) return nullptr;
    object_method(c->view, gensym("patchercomponent"), &c->canvas);
    if (!c->canvas) return nullptr;
    c->window = std::make_unique<Window>(*c->canvas);
    c->canvas->ZoomTo(zoom);
    const juce::Point<double> origin(0, 0);
    c->canvas->scrollViewportTo(&origin, false);
    return c;
}

// The window painted into an image its size, as its peer paints it.
void paint_window(juce::Component &window, juce::Image &image)
{
    juce::Graphics g(image);
    window.paintEntireComponent(g, false);
}

using clock_type = std::chrono::steady_clock;

double ms_since(clock_type::time_point t)
{
    return std::chrono::duration<double, std::milli>(clock_type::now() - t).count();
}

// Page faults the process took so far: memory touched for the first time costs one each.
long page_faults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

bool ready(benchmark::State &state)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display: run through make bench, which starts a private X server");
        return false;
    }
    ruvtest::prepare_display();
    internals_initclass();
    jpatcher_api_init();
    return true;
}

bool all_made(const Canvas &c)
{
    for (const auto &b : c.canvas->getBoxComponents())
        if (jnewobj_creationfailed(b->getBox())) return false;
    return static_cast<long>(c.canvas->getBoxComponents().size()) == kBoxes;
}

void BM_RepaintWithValidCaches(benchmark::State &state)
{
    if (!ready(state)) return;
    std::unique_ptr<Canvas> c = make_canvas(document_text(), 0.25);
    if (!c || !all_made(*c)) {
        state.SkipWithError("the boxes were not made");
        return;
    }
    juce::Image image(juce::Image::ARGB, kWidth, kHeight, true);
    // The boxes' images and the layer's image are made on the second paint.
    paint_window(*c->window, image);
    paint_window(*c->window, image);
    for (auto _ : state) {
        const auto t0 = clock_type::now();
        paint_window(*c->window, image);
        state.SetIterationTime(ms_since(t0) / 1000.0);
    }
    state.SetLabel("2,500 boxes at zoom 0.25, 1600 by 1000");
}
BENCHMARK(BM_RepaintWithValidCaches)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FirstPaint(benchmark::State &state)
{
    if (!ready(state)) return;
    const std::string text = document_text();
    juce::Image image(juce::Image::ARGB, kWidth, kHeight, true);
    // The window's own pixels touched once, so that only the paint's faults count.
    image.clear(image.getBounds(), juce::Colours::white);
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Canvas> c = make_canvas(text, 0.25);
        if (!c || !all_made(*c)) {
            state.SkipWithError("the boxes were not made");
            return;
        }
        const long faults = page_faults();
        const auto t0 = clock_type::now();
        paint_window(*c->window, image);
        state.SetIterationTime(ms_since(t0) / 1000.0);
        state.counters["page_faults"] += static_cast<double>(page_faults() - faults);
        state.ResumeTiming();
    }
    state.counters["page_faults"] /= static_cast<double>(state.iterations());
    state.SetLabel("2,500 boxes at zoom 0.25, every box drawn");
}
BENCHMARK(BM_FirstPaint)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// What a box is drawn as when the toolkit draws it directly.
struct PlainBox : juce::Component {
    void paint(juce::Graphics &g) override
    {
        const auto r = getLocalBounds().toFloat();
        g.setColour(juce::Colour(0xff333333));
        g.fillRoundedRectangle(r, 1.0f);
        g.setColour(juce::Colours::white);
        g.setFont(juce::Font("Arial", 12.0f * 0.25f, juce::Font::plain));
        g.drawText("t b b", r.reduced(1.0f), juce::Justification::centredLeft, false);
    }
};

void BM_FirstPaintToolkitBaseline(benchmark::State &state)
{
    if (!ready(state)) return;
    juce::Image image(juce::Image::ARGB, kWidth, kHeight, true);
    // The window's own pixels touched once, so that only the paint's faults count.
    image.clear(image.getBounds(), juce::Colours::white);
    for (auto _ : state) {
        state.PauseTiming();
        juce::Component holder;
        std::vector<std::unique_ptr<PlainBox>> boxes;
        for (long i = 0; i < kBoxes; ++i) {
            boxes.push_back(std::make_unique<PlainBox>());
            boxes.back()->setBounds(static_cast<int>((i % kPerRow) * 32),
                                    static_cast<int>((i / kPerRow) * 20), 25, 5);
            holder.addAndMakeVisible(*boxes.back());
        }
        Window window(holder);
        const long faults = page_faults();
        const auto t0 = clock_type::now();
        paint_window(window, image);
        state.SetIterationTime(ms_since(t0) / 1000.0);
        state.counters["page_faults"] += static_cast<double>(page_faults() - faults);
        holder.removeAllChildren();
        state.ResumeTiming();
    }
    state.counters["page_faults"] /= static_cast<double>(state.iterations());
    state.SetLabel("2,500 components drawing a rounded rectangle and text");
}
BENCHMARK(BM_FirstPaintToolkitBaseline)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The heap the first two paints keep, per box they painted: the box's image and layers.
void BM_BytesPerPaintedBox(benchmark::State &state)
{
    if (!ready(state)) return;
    const double zoom = static_cast<double>(state.range(0));
    const std::string text = document_text();
    juce::Image image(juce::Image::ARGB, kWidth, kHeight, true);
    double bytes = 0, painted = 0;
    for (auto _ : state) {
        std::unique_ptr<Canvas> c = make_canvas(text, zoom);
        if (!c || !all_made(*c)) {
            state.SkipWithError("the boxes were not made");
            return;
        }
        malloc_trim(0);
        const size_t before = mallinfo2().uordblks;
        // A box's image is made when it is drawn a second time.
        paint_window(*c->window, image);
        paint_window(*c->window, image);
        const size_t after = mallinfo2().uordblks;
        long shown = 0;
        for (const auto &b : c->canvas->getBoxComponents())
            if (b->isVisible() &&
                c->window->getLocalArea(b.get(), b->getLocalBounds()).intersects(c->window->getLocalBounds()))
                ++shown;
        bytes = static_cast<double>(after) - static_cast<double>(before);
        painted = static_cast<double>(shown);
    }
    state.counters["painted_boxes"] = painted;
    state.counters["bytes_per_painted_box"] = painted > 0 ? bytes / painted : 0;
    state.SetLabel("zoom " + std::to_string(static_cast<int>(zoom)));
}
BENCHMARK(BM_BytesPerPaintedBox)->Arg(1)->Arg(4)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
