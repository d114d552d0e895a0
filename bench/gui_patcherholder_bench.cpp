// Speed of the pop-up holder windows under a private X server: "vis" of a patcher
// holder on a 100-box patcher until its first paint, against a plain resizable window
// of the same size showing the same canvas (goal: at most 1.3 times as long), and the
// box editor dialogue from its call until its window shows (goal: at most 30 ms).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "app/modaleditorwindow.h"
#include "kernel/tests/support/gui_display.h"
#include "patcher/view/patcher_component.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dictobj.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jdialog.h"
#include "ruv/jpatcher_api.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

using clock_type = std::chrono::steady_clock;

// Counts the paints of the window it sits in (a pixel in the canvas's corner).
struct PaintCounter : juce::Component {
    void paint(juce::Graphics &g) override
    {
        g.fillAll(juce::Colours::white);
        ++paints;
    }
    // A plain int is enough because the toolkit paints on the message thread, the same thread that
    // polls this count. The benchmarks set it back to 0 before each timed showing.
    int paints = 0;
};

// A locked patcher of 100 object boxes in a view without a window.
struct Shown {
    // Every step that fails leaves canvas null, so callers test canvas alone before using the
    // rest.
    Shown()
    {
        jpatcher_api_init();
        // The boxes form a 10 by 10 grid: i = 37 lands at x = 7 * 60 = 420 and y = 3 * 40 = 120.
        // The last box ends at 580 by 382, so all of them fit inside the 640 by 480 window.
        std::string text = "{\"patcher\": {\"rect\": [0, 0, 640, 480], \"boxes\": [\n";
        for (int i = 0; i < 100; ++i) {
            char entry[200];
            std::snprintf(entry, sizeof entry,
                          "%s{\"box\": {\"id\": \"obj-%d\", \"ruvclass\": \"newobj\", \"text\": \"+ 1\", "
                          "\"patching_rect\": [%d.0, %d.0, 40.0, 22.0]}}\n",
                          i ? "," : "", i + 1, (i % 10) * 60, (i / 10) * 40);
            text += entry;
        }
        text += "], \"lines\": []}}\n";
        dictionary *d = nullptr;
        char error[1024] = "";
        dictobj_dictionaryfromstring(&d, text.c_str(), 1, error);
        atom a;
        atom_setobj(&a, d);
        patcher = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 1, &a));
        if (d) object_free(d);
        if (!patcher) return;
        object_attr_setlong(patcher, gensym("locked"), 1);
        atom av[2];
        atom_setobj(av, patcher);
        atom_setsym(av + 1, gensym(""));
        view = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("patcherview"), 2, av));
        if (view) object_method(view, gensym("patchercomponent"), &canvas);
        if (canvas) {
            canvas->addAndMakeVisible(counter);
            counter.setBounds(0, 0, 2, 2);
        }
    }
    // The counter is a member here but a child of the canvas, so it is taken out while the canvas
    // still exists. The view goes before the patcher it was made on.
    ~Shown()
    {
        if (canvas) canvas->removeChildComponent(&counter);
        if (view) object_free(view);
        if (patcher) object_free(patcher);
    }
    // Returns at once if the count is already above 0, so it must be zeroed before the window is
    // shown. There is no time limit.
    void waitForPaint()
    {
        while (counter.paints == 0) ruvtest::run_loop(1);
    }
    object *patcher = nullptr;
    object *view = nullptr;
    PatcherComponent *canvas = nullptr;
    PaintCounter counter;
};

struct Nothing {
    object ob;
};

bool ready(benchmark::State &state)
{
    ruvtest::prepare_display();
    if (ruvtest::has_display()) return true;
    state.SkipWithError("no display: run through make bench, which starts a private X server");
    return false;
}

void BM_HolderVisToFirstPaint(benchmark::State &state)
{
    if (!ready(state)) return;
    Shown shown;
    if (!shown.canvas) return state.SkipWithError("no canvas");
    // Being static, the class is made and registered once, even if the benchmark library calls
    // this function several times.
    static ruvclass *bare = [] {
        ruvclass *c = class_new("holderbench_object", nullptr, nullptr, sizeof(Nothing), nullptr, 0);
        class_register(gensym("nobox"), c);
        return c;
    }();
    object *other = static_cast<object *>(object_alloc(bare));
    atom av[3];
    atom_setobj(av, shown.view);
    atom_setobj(av + 1, other);
    atom_setobj(av + 2, other);
    object *holder = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatcherholder"), 3, av));
    if (!holder) return state.SkipWithError("no holder");
    rect r{100, 100, 640, 480};
    object_method(holder, gensym("setrect"), &r);
    for (auto _ : state) {
        // Each round starts from a hidden holder. The short loop lets events left from hiding run
        // out before the count is zeroed, so a late paint can't end the wait early.
        object_method(holder, gensym("invis"));
        ruvtest::run_loop(5);
        shown.counter.paints = 0;
        const auto start = clock_type::now();
        object_method(holder, gensym("vis"));
        shown.waitForPaint();
        // Only the span from "vis" to the first paint is reported; hiding and the 5 ms loop stay
        // outside it.
        state.SetIterationTime(std::chrono::duration<double>(clock_type::now() - start).count());
    }
    // The holder goes first, while the view and the object it was given still exist; shown frees
    // the view on return.
    object_free(holder);
    object_free(other);
    state.SetLabel("ms from vis to the first paint");
}
BENCHMARK(BM_HolderVisToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_PlainWindowShownToFirstPaint(benchmark::State &state)
{
    if (!ready(state)) return;
    Shown shown;
    if (!shown.canvas) return state.SkipWithError("no canvas");
    juce::ResizableWindow window("plain", juce::Colours::white, false);
    // The canvas still belongs to the view, so the window must not delete it. The last argument
    // keeps the window from resizing to its content.
    window.setContentNonOwned(shown.canvas, false);
    window.setBounds(100, 100, 640, 480);
    for (auto _ : state) {
        window.setVisible(false);
        // Dropping the native window makes each round pay for creating it again. In the first
        // round there is none yet, as the constructor was told not to add one.
        if (window.isOnDesktop()) window.removeFromDesktop();
        ruvtest::run_loop(5);
        shown.counter.paints = 0;
        const auto start = clock_type::now();
        window.addToDesktop();
        window.setVisible(true);
        window.toFront(true);
        shown.waitForPaint();
        state.SetIterationTime(std::chrono::duration<double>(clock_type::now() - start).count());
    }
    window.clearContentComponent();
    state.SetLabel("ms from showing to the first paint");
}
BENCHMARK(BM_PlainWindowShownToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

// Ends the editor dialogue as soon as it shows, noting when that was.
class EndWhenShown : private juce::Timer {
public:
    // The timer has to run before the dialogue call, because its callback is what closes the
    // dialogue.
    EndWhenShown() { startTimer(1); }
    clock_type::time_point shown{};

private:
    // Polls about once a millisecond, which limits the precision of the result. With no modal
    // component the cast gives null and the timer tries again. The time is taken before closing,
    // so closing is not counted.
    void timerCallback() override
    {
        auto *w = dynamic_cast<ModalEditorWindow *>(juce::Component::getCurrentlyModalComponent());
        if (!w || !w->isShowing()) return;
        shown = clock_type::now();
        stopTimer();
        w->exitModalState(0);
    }
};

void BM_BoxEditorToVisible(benchmark::State &state)
{
    if (!ready(state)) return;
    Shown shown;
    if (!shown.canvas) return state.SkipWithError("no canvas");
    object *box = jpatcher_get_firstobject(shown.patcher);
    for (auto _ : state) {
        // A new watcher is needed each round, since the last one stopped its own timer.
        EndWhenShown end;
        const auto start = clock_type::now();
        jdialog_boxeditorwindow(box, shown.view, "text", "+ 1", 0, nullptr);
        state.SetIterationTime(std::chrono::duration<double>(end.shown - start).count());
        ruvtest::run_loop(5);
    }
    state.SetLabel("ms from the call to a visible editor");
}
BENCHMARK(BM_BoxEditorToVisible)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace
