// The popup beside a box under a private X server, fed as fast as a "print" object
// with its popup on is fed: one handle, one box, a new text each time. The first call
// makes the popup; the rest only change its text and keep it beside its box.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "kernel/tests/support/gui_display.h"
#include "patcher/view/components/bubble.h"
#include "patcher/view/patcher_component.h"
#include "ruv/atom.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jbox.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/popup.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

// Builds one patcher, its view and an on-screen host once, then times bursts of popup_show on a
// box in that view. Each pass makes a new handle and shows it once with the clock paused, times
// kCalls further shows, and pauses again to free the handle. The patcher and view last for all
// passes, so a pass pays only for changing and placing the popup.
constexpr int kCalls = 1000;

// Answers yes to the popup content's foreground test, so the result does not hang on which window
// has the focus.
bool in_front()
{
    return true;
}

struct Shown {
    juce::Component host;
    jpatcher *patcher = nullptr;
    object *view = nullptr, *box = nullptr;
    PatcherComponent *canvas = nullptr;
    // The order matters: the canvas, which came from the view and is not deleted here, leaves the
    // host before the view is freed, and the view goes before the patcher it was made on. The null
    // tests let a half-built Shown be destroyed when show_patcher gives up early.
    ~Shown()
    {
        if (canvas) host.removeChildComponent(canvas);
        if (host.isOnDesktop()) host.removeFromDesktop();
        if (view) object_free(view);
        if (patcher) object_free(patcher);
    }
};

std::unique_ptr<Shown> show_patcher()
{
    auto s = std::make_unique<Shown>();
    s->patcher = static_cast<jpatcher *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
    if (!s->patcher) return nullptr;
    atom av[2];
    atom_setobj(av, s->patcher);
    atom_setsym(av + 1, gensym(""));
    s->view = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("patcherview"), 2, av));
    if (!s->view) return nullptr;
    object_method(s->view, gensym("patchercomponent"), &s->canvas);
    if (!s->canvas) return nullptr;
    s->host.setBounds(200, 200, 400, 300);
    s->host.addAndMakeVisible(s->canvas);
    s->canvas->setBounds(s->host.getLocalBounds());
    s->host.addToDesktop(0);
    s->host.setVisible(true);
    s->box = newobject_sprintf(reinterpret_cast<object *>(s->patcher),
                               "@ruvclass newobj @text \"print fast\" @patching_rect 40 60 80 22");
    // Lets queued window and box work run first, as the next line needs the box's component to
    // exist.
    ruvtest::run_loop(100);
    if (!s->box || !s->canvas->boxComponentFromBox(s->box)) return nullptr;
    return s;
}

void BM_PopupShowOnOneHandle(benchmark::State &state)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display: run through make bench, which starts a private X server");
        return;
    }
    ruvtest::prepare_display();
    internals_initclass();
    jpatcher_api_init();
    MyBubbleContentComponent::setForegroundTest(in_front);
    std::unique_ptr<Shown> s = show_patcher();
    if (!s) {
        state.SkipWithError("the patcher was not shown");
        return;
    }
    std::string texts[16];
    // Made ahead so that building strings is not timed. Indexing by i % 16 makes neighbouring
    // calls differ: "value 0", "value 137", up to "value 2055", then "value 0" again.
    for (int i = 0; i < 16; ++i) texts[i] = "value " + std::to_string(i * 137);
    for (auto _ : state) {
        state.PauseTiming();
        popper *handle = popup_new();
        popup_show(handle, s->box, s->view, "first");
        state.ResumeTiming();
        for (int i = 0; i < kCalls; ++i) popup_show(handle, s->box, s->view, texts[i % 16].c_str());
        state.PauseTiming();
        popup_free(handle);
        // Runs the message loop after the free while the clock is still paused, so work left
        // queued is not charged to the next burst.
        ruvtest::run_loop(5);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
    state.SetLabel("items: popup_show calls after the first; goal under 50 us each");
    MyBubbleContentComponent::setForegroundTest(nullptr);
}
BENCHMARK(BM_PopupShowOnOneHandle)->Unit(benchmark::kMillisecond);

}  // namespace
