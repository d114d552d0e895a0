// Speed of patcher windows under a private X server: opening documents of 2,500
// and 10,000 object boxes (with a cord between every second pair, and once with all
// boxes in the background) into a window until its first paint; a full repaint of
// a 2,500-box canvas at 1200 by 900, with 1,250 cords and with 2,500 from the cord
// layer's image; the first paint of that canvas against the toolkit painting as
// many plain components itself and stroking each cord's curve once, and of its cords
// alone against the strokes alone, and of its boxes alone against the components
// alone; the repaint after one box moved;
// cord hit tests away from 5,000 cords; scrolling over the grid; zooming from 1 to 2.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/canvas_window.h"
#include "bench/support/heap_policy.h"
#include "bench/support/paint_window.h"
#include "graphics/jgraphics/jgraphics_internal.h"
#include "kernel/tests/support/gui_display.h"
#include "patcher/view/patcher_component.h"
#include "ruv/atom.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchline.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

// Cords join every second pair of boxes, or (chained) each box to the next and the
// last to the first: as many cords as boxes; none without `cords`.
std::string document_text(long boxes, bool background, bool chained = false, bool cords = true)
{
    std::string text = "{\"patcher\": {\"fileversion\": 1, \"rect\": [0, 0, 1200, 900], \"boxes\": [\n";
    for (long i = 0; i < boxes; ++i) {
        char entry[300];
        std::snprintf(entry, sizeof entry,
                      "%s{\"box\": {\"id\": \"obj-%ld\", \"ruvclass\": \"newobj\", \"text\": \"+ 1\", "
                      "\"numinlets\": 2, \"numoutlets\": 1, \"background\": %d, "
                      "\"patching_rect\": [%ld.0, %ld.0, 40.0, 22.0]}}\n",
                      i ? "," : "", i + 1, background ? 1 : 0, (i % 50) * 24, (i / 50) * 18);
        text += entry;
    }
    text += "], \"lines\": [\n";
    for (long i = 0; cords && i < boxes; i += chained ? 1 : 2) {
        if (!chained && i + 1 >= boxes) break;
        char entry[160];
        std::snprintf(
            entry, sizeof entry,
            "%s{\"patchline\": {\"source\": [\"obj-%ld\", 0], \"destination\": [\"obj-%ld\", 0]}}\n",
            i ? "," : "", i + 1, (i + 1) % boxes + 1);
        text += entry;
    }
    text += "]}}\n";
    return text;
}

using Window = ruvbench::PaintWindow;

using Open = ruvbench::CanvasWindow;

using clock_type = std::chrono::steady_clock;

double ms_since(clock_type::time_point t)
{
    return std::chrono::duration<double, std::milli>(clock_type::now() - t).count();
}

// One whole paint of a component into the image, in milliseconds.
double paint_ms(juce::Image &image, juce::Component &c)
{
    const auto t0 = clock_type::now();
    {
        juce::Graphics g(image);
        c.paintEntireComponent(g, false);
    }
    return ms_since(t0);
}

// Reads, builds and makes the view and its canvas; null when any step fails.
std::unique_ptr<Open> open_view(const std::string &text)
{
    return ruvbench::open_canvas(text, false);
}

// Opens the document into a view, puts its canvas in a window and waits for the
// window's first paint.
std::unique_ptr<Open> open_in_window(const std::string &text)
{
    auto o = open_view(text);
    if (!o) return nullptr;
    o->window = std::make_unique<Window>(*o->canvas);
    o->window->setBounds(0, 0, 1200, 900);
    o->window->addToDesktop(juce::ComponentPeer::windowHasTitleBar);
    o->window->setVisible(true);
    object_method(o->view, gensym("vis"));
    auto *mm = juce::MessageManager::getInstance();
    for (int i = 0; i < 2000 && o->window->paints == 0; ++i) {
        ruvbench::paint_now(*o->window);
        if (o->window->paints == 0) mm->runDispatchLoopUntil(1);
    }
    return o->window->paints ? std::move(o) : nullptr;
}

// Every benchmark here starts through this, so the heap policy is set before the first.
bool have_display(benchmark::State &state)
{
    ruvbench::fix_heap_thresholds();
    if (std::getenv("DISPLAY")) return true;
    state.SkipWithError("no display: run through make bench, which starts a private X server");
    return false;
}

void BM_OpenDocumentInWindowToFirstPaint(benchmark::State &state)
{
    if (!have_display(state)) return;
    ruvtest::prepare_display();
    internals_initclass();
    jpatcher_api_init();
    const long boxes = state.range(0);
    const std::string text = document_text(boxes, state.range(1) != 0);
    for (auto _ : state) {
        const auto t0 = clock_type::now();
        std::unique_ptr<Open> o = open_in_window(text);
        const double elapsed = ms_since(t0);
        if (!o) {
            state.SkipWithError("the document did not open in a window");
            return;
        }
        state.SetIterationTime(elapsed / 1000.0);
    }
    state.counters["boxes"] = static_cast<double>(boxes);
    state.counters["ms_per_1000_boxes"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(boxes) / 1000.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel(state.range(1) ? "all boxes in the background" : "boxes in the box layer");
}
BENCHMARK(BM_OpenDocumentInWindowToFirstPaint)
    ->Args({2500, 0})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

void BM_FullRepaint(benchmark::State &state)
{
    if (!have_display(state)) return;
    ruvtest::prepare_display();
    internals_initclass();
    jpatcher_api_init();
    std::unique_ptr<Open> o = open_in_window(document_text(2500, false));
    if (!o) {
        state.SkipWithError("the document did not open in a window");
        return;
    }
    // The whole window painted into an image the size of the window, as the window's
    // peer paints it (software renderer), once first: the box layers make their
    // images on the second paint.
    juce::Image image(juce::Image::ARGB, 1200, 900, true);
    {
        juce::Graphics g(image);
        o->window->paintEntireComponent(g, false);
    }
    for (auto _ : state) {
        const int before = o->window->paints;
        const auto t0 = clock_type::now();
        {
            juce::Graphics g(image);
            o->window->paintEntireComponent(g, false);
        }
        const double elapsed = ms_since(t0);
        if (o->window->paints == before) {
            state.SkipWithError("the window did not paint");
            return;
        }
        state.SetIterationTime(elapsed / 1000.0);
    }
    state.SetLabel("2,500 boxes, 1,250 cords, 1200 by 900");
}
BENCHMARK(BM_FullRepaint)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ZoomFromOneToTwo(benchmark::State &state)
{
    if (!have_display(state)) return;
    ruvtest::prepare_display();
    internals_initclass();
    jpatcher_api_init();
    std::unique_ptr<Open> o = open_in_window(document_text(2500, false));
    if (!o) {
        state.SkipWithError("the document did not open in a window");
        return;
    }
    juce::Image image(juce::Image::ARGB, 1200, 900, true);
    for (auto _ : state) {
        const auto t0 = clock_type::now();
        o->canvas->ZoomTo(2.0);
        {
            juce::Graphics g(image);
            o->window->paintEntireComponent(g, false);
        }
        state.SetIterationTime(ms_since(t0) / 1000.0);
        o->canvas->ZoomTo(1.0);
    }
    state.SetLabel("2,500 boxes, 1,250 cords, zoom and paint");
}
BENCHMARK(BM_ZoomFromOneToTwo)->UseManualTime()->Unit(benchmark::kMillisecond);

// Opens the document into a view and canvas of 1200 by 900 that no window shows.
std::unique_ptr<Open> open_offscreen(const std::string &text)
{
    auto o = open_view(text);
    if (!o) return nullptr;
    o->canvas->setSize(1200, 900);
    return o;
}

bool prepare(benchmark::State &state)
{
    if (!have_display(state)) return false;
    ruvtest::prepare_display();
    internals_initclass();
    jpatcher_api_init();
    return true;
}

void BM_FullRepaintWithCordImage(benchmark::State &state)
{
    if (!prepare(state)) return;
    std::unique_ptr<Open> o = open_in_window(document_text(2500, false, true));
    if (!o) {
        state.SkipWithError("the document did not open in a window");
        return;
    }
    juce::Image image(juce::Image::ARGB, 1200, 900, true);
    auto paint = [&] {
        juce::Graphics g(image);
        o->window->paintEntireComponent(g, false);
    };
    paint();  // the caches fill: the boxes' images and the cords' paths, then the layers' images
    paint();
    for (auto _ : state) {
        const auto t0 = clock_type::now();
        paint();
        state.SetIterationTime(ms_since(t0) / 1000.0);
    }
    state.SetLabel("2,500 boxes, 2,500 cords, 1200 by 900, valid caches");
}
BENCHMARK(BM_FullRepaintWithCordImage)->UseManualTime()->Unit(benchmark::kMillisecond);

// The cords as the canvas draws them: each cord's own path (the curve its path code lays
// out between its ends) and the colour it shows, taken from the document opened on its
// own once, so that its paths are made outside the paints timed.
struct CordCurves {
    std::vector<juce::Path> paths;
    juce::Colour colour = juce::Colours::grey;
};

CordCurves cord_curves_of(const std::string &text)
{
    CordCurves curves;
    std::unique_ptr<Open> o = open_offscreen(text);
    if (!o) return curves;
    for (const auto &c : o->canvas->getLineComponents()) {
        t_jpath *path = jpatchline_getpath(c->getLine());
        if (const juce::Path *p = path ? jgraphics_juce_path_from_path(path) : nullptr)
            curves.paths.push_back(*p);
        jrgba rgba{};
        if (jpatchline_get_color(c->getLine(), &rgba) == RUV_ERR_NONE)
            curves.colour =
                juce::Colour::fromFloatRGBA(static_cast<float>(rgba.red), static_cast<float>(rgba.green),
                                            static_cast<float>(rgba.blue), static_cast<float>(rgba.alpha));
    }
    return curves;
}

// The toolkit on its own: a background under 2,500 plain components drawing a framed
// box with its text, and one component stroking each cord's curve once, 2 wide in the
// cord's colour, painted once with no caches. The canvas paints its background under its
// boxes too.
struct ToolkitBaseline : juce::Component {
    struct Box : juce::Component {
        void paint(juce::Graphics &g) override
        {
            g.fillAll(juce::Colours::white);
            g.setColour(juce::Colours::darkgrey);
            g.drawRect(getLocalBounds(), 1);
            g.setFont(12.0f);
            g.drawText("+ 1", getLocalBounds().reduced(3), juce::Justification::centredLeft, false);
        }
    };
    struct Cords : juce::Component {
        void paint(juce::Graphics &g) override
        {
            g.setColour(colour);
            for (const juce::Path &p : paths) g.strokePath(p, juce::PathStrokeType(2.0f));
        }
        std::vector<juce::Path> paths;
        juce::Colour colour;
    };
    explicit ToolkitBaseline(const CordCurves &curves = CordCurves())
    {
        setSize(1200, 900);
        boxes.resize(2500);
        for (size_t i = 0; i < boxes.size(); ++i) {
            boxes[i] = std::make_unique<Box>();
            boxes[i]->setBounds(static_cast<int>(i % 50) * 24, static_cast<int>(i / 50) * 18, 40, 22);
            addAndMakeVisible(*boxes[i]);
        }
        cords.paths = curves.paths;
        cords.colour = curves.colour;
        cords.setBounds(getLocalBounds());
        cords.setInterceptsMouseClicks(false, false);
        addAndMakeVisible(cords);
    }
    void paint(juce::Graphics &g) override { g.fillAll(juce::Colours::white); }
    std::vector<std::unique_ptr<Box>> boxes;
    Cords cords;
};

// The first paint of the canvas of `text` against the toolkit's baseline stroking
// `curves` (its cords hidden when there are none), with the toolkit's time and the ratio
// as counters.
void first_paint_against_the_toolkit(benchmark::State &state, const std::string &text,
                                     const CordCurves &curves, bool cords, const char *label)
{
    double canvas_ms = 0, toolkit_ms = 0;
    juce::Image image(juce::Image::ARGB, 1200, 900, true);
    // The window's pixels touched once, so that neither side pays their first touch.
    image.clear(image.getBounds(), juce::Colours::white);
    auto first_paint = [&](juce::Component &c) { return paint_ms(image, c); };
    // The state's count of iterations reads 0 until the loop ends: the rounds are counted here.
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Open> o = open_offscreen(text);
        auto baseline = std::make_unique<ToolkitBaseline>(curves);
        baseline->cords.setVisible(cords);
        state.ResumeTiming();
        if (!o || (cords && curves.paths.empty())) {
            state.SkipWithError("the document did not open");
            return;
        }
        // Each side goes first every second time: the first warms what both share.
        double c = 0, t = 0;
        if (round++ % 2) {
            t = first_paint(*baseline);
            c = first_paint(*o->canvas);
        } else {
            c = first_paint(*o->canvas);
            t = first_paint(*baseline);
        }
        canvas_ms += c;
        toolkit_ms += t;
        state.SetIterationTime(c / 1000.0);
        state.PauseTiming();
        o.reset();
        baseline.reset();
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["toolkit_ms"] = toolkit_ms / n;
    state.counters["times_toolkit"] = toolkit_ms > 0 ? canvas_ms / toolkit_ms : 0;
    state.SetLabel(label);
}

void BM_FirstPaintAgainstTheToolkitAlone(benchmark::State &state)
{
    if (!prepare(state)) return;
    const std::string text = document_text(2500, false, true);
    first_paint_against_the_toolkit(
        state, text, cord_curves_of(text), true,
        "2,500 boxes and 2,500 cords, first paint; goal under 250 ms and 1.5 times the toolkit");
}
BENCHMARK(BM_FirstPaintAgainstTheToolkitAlone)->UseManualTime()->Iterations(6)->Unit(benchmark::kMillisecond);

// The first paint of the canvas without cords against the toolkit's components
// alone: what the boxes, their layers and the canvas's background cost.
void BM_FirstPaintOfTheBoxesAgainstTheToolkitsComponents(benchmark::State &state)
{
    if (!prepare(state)) return;
    first_paint_against_the_toolkit(state, document_text(2500, false, true, false), CordCurves(), false,
                                    "2,500 boxes without cords, first paint, against 2,500 plain components");
}
BENCHMARK(BM_FirstPaintOfTheBoxesAgainstTheToolkitsComponents)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

// What the cords add to the first paint (the canvas with its 2,500 cords less the same
// canvas without them) against the toolkit stroking the same curves on its own.
void BM_FirstPaintOfTheCordsAgainstTheToolkitsStrokes(benchmark::State &state)
{
    if (!prepare(state)) return;
    const std::string with = document_text(2500, false, true),
                      without = document_text(2500, false, true, false);
    const CordCurves curves = cord_curves_of(with);
    double cords_ms = 0, strokes_ms = 0;
    juce::Image image(juce::Image::ARGB, 1200, 900, true);
    // The window's pixels touched once: the canvas painted first would pay their first
    // touch, counted against its cords.
    image.clear(image.getBounds(), juce::Colours::white);
    auto first_paint = [&](juce::Component &c) { return paint_ms(image, c); };
    int round = 0;  // as above: the state's count reads 0 inside the loop
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Open> a = open_offscreen(with), b = open_offscreen(without);
        auto baseline = std::make_unique<ToolkitBaseline>(curves);
        state.ResumeTiming();
        if (!a || !b || curves.paths.empty()) {
            state.SkipWithError("the document did not open");
            return;
        }
        // Each canvas goes first every second time: the first warms what both share.
        double c = 0;
        if (round++ % 2) {
            c -= first_paint(*b->canvas);
            c += first_paint(*a->canvas);
        } else {
            c += first_paint(*a->canvas);
            c -= first_paint(*b->canvas);
        }
        const double t = first_paint(baseline->cords);
        cords_ms += c;
        strokes_ms += t;
        state.SetIterationTime(std::max(c, 0.0) / 1000.0);
        state.PauseTiming();
        a.reset();
        b.reset();
        baseline.reset();
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["cords_ms"] = cords_ms / n;
    state.counters["toolkit_strokes_ms"] = strokes_ms / n;
    state.counters["times_toolkit"] = strokes_ms > 0 ? cords_ms / strokes_ms : 0;
    state.SetLabel("2,500 cords of a first paint, less the canvas without them, against 2,500 path strokes");
}
BENCHMARK(BM_FirstPaintOfTheCordsAgainstTheToolkitsStrokes)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

void BM_RepaintAfterOneBoxMoved(benchmark::State &state)
{
    if (!prepare(state)) return;
    std::unique_ptr<Open> o = open_in_window(document_text(2500, false, true));
    if (!o) {
        state.SkipWithError("the document did not open in a window");
        return;
    }
    object *box = jpatcher_getboxfromid(o->patcher, gensym("obj-1275"));
    BoxComponent *moved = box ? o->canvas->boxComponentFromBox(box) : nullptr;
    if (!moved) {
        state.SkipWithError("no box");
        return;
    }
    // What the move changes, in window pixels: the box and its two cords, before
    // and after.
    std::vector<juce::Component *> changed{moved};
    for (const auto &c : o->canvas->getLineComponents())
        if (jpatchline_get_box1(c->getLine()) == box || jpatchline_get_box2(c->getLine()) == box)
            changed.push_back(c.get());
    auto area = [&] {
        juce::Rectangle<int> r;
        for (juce::Component *c : changed) r = r.getUnion(o->window->getLocalArea(c, c->getLocalBounds()));
        return r.expanded(2);
    };
    juce::Image image(juce::Image::ARGB, 1200, 900, true);
    // The box layers make their images on the second paint.
    for (int i = 0; i < 2; ++i) {
        juce::Graphics g(image);
        o->window->paintEntireComponent(g, false);
    }
    rect r{};
    jbox_get_patching_rect(box, &r);
    double dx = 3;
    long pixels = 0;
    for (auto _ : state) {
        const auto t0 = clock_type::now();
        const juce::Rectangle<int> before = area();
        r.x += dx;
        jbox_set_patching_rect(box, &r);
        const juce::Rectangle<int> dirty = before.getUnion(area());
        {
            juce::Graphics g(image);
            g.reduceClipRegion(dirty);
            o->window->paintEntireComponent(g, false);
        }
        state.SetIterationTime(ms_since(t0) / 1000.0);
        pixels += dirty.getWidth() * dirty.getHeight();
        dx = -dx;
    }
    state.counters["pixels"] = static_cast<double>(pixels) / static_cast<double>(state.iterations());
    state.SetLabel("one box of 2,500 moved 3 units, its area and its two cords repainted; goal under 2 ms");
}
BENCHMARK(BM_RepaintAfterOneBoxMoved)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CordHitTestAwayFrom5000Cords(benchmark::State &state)
{
    if (!prepare(state)) return;
    std::unique_ptr<Open> o = open_offscreen(document_text(5000, false, true));
    if (!o) {
        state.SkipWithError("the document did not open");
        return;
    }
    const auto &lines = o->canvas->getLineComponents();
    int x = 0, y = 0;
    o->canvas->getZoomController().canvasToWorld(-500, -500, x, y);
    long hits = 0;
    for (auto _ : state) {
        for (const auto &c : lines) hits += c->hitTest(x - c->getX(), y - c->getY()) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
    if (hits) state.SkipWithError("a cord was hit far from every cord");
    state.counters["cords"] = static_cast<double>(lines.size());
    state.SetLabel("every cord asked about a point away from all; goal under 0.5 ms");
}
BENCHMARK(BM_CordHitTestAwayFrom5000Cords)->Unit(benchmark::kMicrosecond);

void BM_ScrollOverTheGrid(benchmark::State &state)
{
    if (!prepare(state)) return;
    const std::string text =
        "{\"patcher\": {\"fileversion\": 1, \"rect\": [0, 0, 1200, 900], \"boxes\": ["
        "{\"box\": {\"id\": \"obj-1\", \"ruvclass\": \"newobj\", \"text\": \"+ 1\", \"patching_rect\": [0, "
        "0, 40, 22]}},"
        "{\"box\": {\"id\": \"obj-2\", \"ruvclass\": \"newobj\", \"text\": \"+ 1\", "
        "\"patching_rect\": [20000, 900, 40, 22]}}], \"lines\": []}}";
    std::unique_ptr<Open> o = open_offscreen(text);
    if (!o) {
        state.SkipWithError("the document did not open");
        return;
    }
    object_attr_setlong(o->view, gensym("locked"), 0);
    object_attr_setlong(o->view, gensym("grid"), 1);
    PatcherContentComponent *content = o->canvas->getContentComponent();
    PatcherViewport *viewport = o->canvas->getViewport();
    juce::Image image(juce::Image::ARGB, 1200, 900, true);
    content->makeGridBrushImageCurrent();
    const juce::ImagePixelData *tile = content->getGridBrushImage().getPixelData();
    long rebuilt = 0;
    int step = 0;
    for (auto _ : state) {
        const int x = (step++ * 37) % 18000;
        viewport->setViewPosition(x, 0);
        const auto t0 = clock_type::now();
        {
            juce::Graphics g(image);
            g.setOrigin(-viewport->getViewPositionX(), -viewport->getViewPositionY());
            content->paint(g);
        }
        state.SetIterationTime(ms_since(t0) / 1000.0);
        if (content->getGridBrushImage().getPixelData() != tile) {
            ++rebuilt;
            tile = content->getGridBrushImage().getPixelData();
        }
    }
    state.counters["tiles_rebuilt"] = static_cast<double>(rebuilt);
    state.SetLabel("the canvas background at 1200 by 900, scrolled 37 pixels a paint, grid lines on");
}
BENCHMARK(BM_ScrollOverTheGrid)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
