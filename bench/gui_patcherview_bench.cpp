// Speed of patcher windows under a private X server: opening documents of 2,500
// and 10,000 object boxes (with a cord between every second pair, and once with all
// boxes in the background) into a window until its first paint; a full repaint of
// a 2,500-box canvas at 1200 by 900; zooming that canvas from 1 to 2.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "kernel/tests/support/gui_display.h"
#include "kernel/tests/support/test_json.h"
#include "patcher/view/patcher_component.h"
#include "ruv/atom.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"

namespace {

std::string document_text(long boxes, bool background)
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
    for (long i = 0; i + 1 < boxes; i += 2) {
        char entry[160];
        std::snprintf(
            entry, sizeof entry,
            "%s{\"patchline\": {\"source\": [\"obj-%ld\", 0], \"destination\": [\"obj-%ld\", 0]}}\n",
            i ? "," : "", i + 1, i + 2);
        text += entry;
    }
    text += "]}}\n";
    return text;
}

// The window: the view's component on the desktop, telling when it has painted.
struct Window : juce::Component {
    explicit Window(juce::Component &content) : content_(content)
    {
        addAndMakeVisible(content_);
        setOpaque(true);
    }
    ~Window() override { removeChildComponent(&content_); }
    void resized() override { content_.setBounds(getLocalBounds()); }
    void paint(juce::Graphics &g) override { g.fillAll(juce::Colours::white); }
    void paintOverChildren(juce::Graphics &) override { ++paints; }
    juce::Component &content_;
    int paints = 0;
};

struct Open {
    jpatcher *patcher = nullptr;
    object *view = nullptr;
    PatcherComponent *canvas = nullptr;
    std::unique_ptr<Window> window;

    ~Open()
    {
        window.reset();
        if (view) object_free(view);
        if (patcher) object_free(patcher);
    }
};

using clock_type = std::chrono::steady_clock;

double ms_since(clock_type::time_point t)
{
    return std::chrono::duration<double, std::milli>(clock_type::now() - t).count();
}

// Reads, builds, makes the view and its canvas, puts it in a window and waits for
// the window's first paint.
std::unique_ptr<Open> open_in_window(const std::string &text)
{
    auto o = std::make_unique<Open>();
    dictionary *d = ruvtest::dictionary_from_json(text.c_str());
    if (!d) return nullptr;
    atom a;
    atom_setobj(&a, d);
    o->patcher = static_cast<jpatcher *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 1, &a));
    object_free(d);
    if (!o->patcher) return nullptr;
    atom av[2];
    atom_setobj(av, o->patcher);
    atom_setsym(av + 1, gensym(""));
    o->view = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("patcherview"), 2, av));
    if (!o->view) return nullptr;
    object_method(o->view, gensym("patchercomponent"), &o->canvas);
    if (!o->canvas) return nullptr;
    o->window = std::make_unique<Window>(*o->canvas);
    o->window->setBounds(0, 0, 1200, 900);
    o->window->addToDesktop(juce::ComponentPeer::windowHasTitleBar);
    o->window->setVisible(true);
    object_method(o->view, gensym("vis"));
    auto *mm = juce::MessageManager::getInstance();
    for (int i = 0; i < 2000 && o->window->paints == 0; ++i) {
        if (auto *peer = o->window->getPeer()) peer->performAnyPendingRepaintsNow();
        if (o->window->paints == 0) mm->runDispatchLoopUntil(1);
    }
    return o->window->paints ? std::move(o) : nullptr;
}

bool have_display(benchmark::State &state)
{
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
    // peer paints it (software renderer).
    juce::Image image(juce::Image::ARGB, 1200, 900, true);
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

}  // namespace
