// Speed of patcher toolbars under a private X server: refreshing a toolbar of 30
// command buttons after a command (each button asks its command's receiver whether it
// is enabled and what state it shows), and opening a 1,000-box patcher into a window
// frame to its first paint with four filled toolbars, against none, in turns.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "bench/support/canvas_window.h"
#include "bench/support/paint_window.h"
#include "kernel/tests/support/gui_display.h"
#include "kernel/tests/support/test_json.h"
#include "patcher/view/patcher_component.h"
#include "patcher/view/patcher_frame.h"
#include "patcher/view/patcher_toolbar.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jcommand.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

using clock_type = std::chrono::steady_clock;

// Keeps the fraction of a millisecond; callers divide by 1000 because the benchmark library takes
// manual times in seconds.
double ms_since(clock_type::time_point t)
{
    return std::chrono::duration<double, std::milli>(clock_type::now() - t).count();
}

// The object header is the first field, so the pointer object_alloc returns for this class also
// serves as a Target pointer.
struct Target {
    object ob;
};

// Gives the same answer for whichever command is asked about and leaves the long it is handed as
// it was, so a refresh measures the toolbar's own work and hardly any of the receiver's.
long target_updatecommand(Target *, symbol *, long *)
{
    return 1;
}

// Thirty commands with a receiver, a toolbar of all thirty, and a group of four
// toolbars of eight.
void define_interface()
{
    // Every benchmark run passes through prepare(), and the library may call a benchmark function
    // several times while it settles the iteration count; the flag keeps the class and the
    // commands from being defined twice.
    static bool done = false;
    if (done) return;
    done = true;
    ruvclass *c = class_new("toolbarbench_target", nullptr, nullptr, sizeof(Target), nullptr, 0);
    class_addmethod(c, reinterpret_cast<method>(target_updatecommand), "updatecommand", atomtype_cant, 0);
    class_register(gensym("nobox"), c);
    // Binds the receiver to the name that each command below gives as its "target". It is not
    // freed here, since the commands refer to it for the rest of the process.
    gensym("toolbarbench")->thing = object_alloc(c);
    std::string commands, all, edges[4];
    for (int i = 0; i < 30; ++i) {
        // The longest entry, for bench29, takes about 100 characters, so nothing is cut off; a
        // longer label or icon name has to stay within the 200.
        char entry[200];
        std::snprintf(entry, sizeof entry,
                      "%s{\"message\": \"bench%d\", \"label\": \"Bench %d\", \"target\": \"toolbarbench\", "
                      "\"icon\": \"cut.svg\", \"flags\": 64}",
                      i ? "," : "", i, i);
        commands += entry;
        all += (i ? ",\"bench" : "\"bench") + std::to_string(i) + "\"";
        if (i < 32) {
            // Deals the commands out in rotation: bench0, bench4 and bench8 go to edges[0], bench1
            // and bench5 to edges[1]. The comma depends on whether that string is still empty, not
            // on i, because each of the four lists has its own first entry.
            std::string &edge = edges[i % 4];
            edge += (edge.empty() ? "\"bench" : ",\"bench") + std::to_string(i) + "\"";
        }
    }
    const std::string text =
        "{\"commands\": [" + commands + "], \"toolbars\": [{\"id\": \"bench30\", \"commands\": [" + all +
        "]}, {\"id\": \"bench_b\", \"commands\": [" + edges[0] + "]}, {\"id\": \"bench_t\", \"commands\": [" +
        edges[1] + "]}, {\"id\": \"bench_l\", \"commands\": [" + edges[2] +
        "]}, {\"id\": \"bench_r\", \"commands\": [" + edges[3] +
        "]}], \"toolbargroups\": [{\"id\": \"benchgroup\", \"toolbar\": \"bench_b\", "
        "\"toptoolbar\": \"bench_t\", \"lefttoolbar\": \"bench_l\", \"righttoolbar\": "
        "\"bench_r\"}]}";
    dictionary *d = ruvtest::dictionary_from_json(text.c_str());
    jmenu_interface_fromdictionary(d);
    object_free(d);
}

// The boxes stand in rows of 40, 24 apart across and 26 down, so neighbours overlap by 16. With
// 1,000 boxes the last one (i = 999) lands in column 39 of row 24, at 936, 624, still inside the
// 1000 x 700 rect.
std::string document_text(long boxes, const char *toolbarid)
{
    std::string text =
        std::string("{\"patcher\": {\"fileversion\": 1, \"rect\": [0, 0, 1000, 700], \"toolbarid\": \"") +
        toolbarid + "\", \"boxes\": [\n";
    for (long i = 0; i < boxes; ++i) {
        char entry[300];
        std::snprintf(
            entry, sizeof entry,
            "%s{\"box\": {\"id\": \"obj-%ld\", \"ruvclass\": \"newobj\", \"text\": \"+ 1\", "
            "\"numinlets\": 2, \"numoutlets\": 1, \"patching_rect\": [%ld.0, %ld.0, 40.0, 22.0]}}\n",
            i ? "," : "", i + 1, (i % 40) * 24, (i / 40) * 26);
        text += entry;
    }
    return text + "], \"lines\": []}}\n";
}

// A view of the document in a frame with its toolbars, on the desktop: the window
// goes first, then the frame, then the view and the patcher.
struct Open {
    // Members are destroyed in reverse order of declaration, which is what takes the window down
    // first. The frame is built on the view and its canvas, so reordering these lines would leave
    // it referring to objects already gone.
    std::unique_ptr<ruvbench::CanvasWindow> view;
    std::unique_ptr<PatcherFrameComponent> frame;
    std::unique_ptr<ruvbench::PaintWindow> window;
};

// Returns null if the view does not open or no paint arrives in time; whatever was built by then
// is torn down with the Open.
std::unique_ptr<Open> open_in_frame(const std::string &text)
{
    auto o = std::make_unique<Open>();
    o->view = ruvbench::open_canvas(text, false);
    if (!o->view) return nullptr;
    o->frame = std::make_unique<PatcherFrameComponent>(o->view->view, *o->view->canvas);
    // The toolbars go in before the window exists, so the first paint already includes them and
    // their cost falls within the time the caller measures.
    PatcherToolbarComponent::installToolbars(*o->frame);
    o->window = std::make_unique<ruvbench::PaintWindow>(*o->frame);
    o->window->setBounds(0, 0, 1100, 800);
    o->window->addToDesktop(juce::ComponentPeer::windowHasTitleBar);
    o->window->setVisible(true);
    object_method(o->view->view, gensym("vis"));
    auto *mm = juce::MessageManager::getInstance();
    // Tries to paint first and runs the message loop for 1 ms only if nothing was painted, so a
    // successful round adds no idle wait to the measured time. The 2,000 rounds give up after
    // roughly two seconds.
    for (int i = 0; i < 2000 && o->window->paints == 0; ++i) {
        ruvbench::paint_now(*o->window);
        if (o->window->paints == 0) mm->runDispatchLoopUntil(1);
    }
    return o->window->paints ? std::move(o) : nullptr;
}

// On false the state already carries the error, and the caller must return without entering its
// loop. The interface is defined last because it registers a class and allocates an object.
bool prepare(benchmark::State &state)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display: run through make bench, which starts a private X server");
        return false;
    }
    ruvtest::prepare_display();
    internals_initclass();
    jpatcher_api_init();
    define_interface();
    return true;
}

void BM_RefreshAToolbarOf30Buttons(benchmark::State &state)
{
    if (!prepare(state)) return;
    std::unique_ptr<Open> o = open_in_frame(document_text(10, "bench30"));
    auto *bottom = o ? dynamic_cast<PatcherToolbarComponent *>(
                           o->frame->getPatcherToolbarComponent(PatcherFrameToolbar::bottom))
                     : nullptr;
    // Guards the measurement: with a missing or shorter toolbar the loop would time a different
    // amount of work and still report it as 30 buttons.
    if (!bottom || bottom->getNumItems() != 30) {
        state.SkipWithError("the toolbar of 30 buttons did not open");
        return;
    }
    // Alternates 1, 0, 1, so bench7 gets a different state before each refresh. The change is made
    // before the clock is read, so only updateToolbar() is timed.
    long flip = 0;
    for (auto _ : state) {
        // A command changed what one of them shows.
        jmenu_command_setstate(gensym("bench7"), flip ^= 1);
        const auto t0 = clock_type::now();
        bottom->updateToolbar();
        state.SetIterationTime(ms_since(t0) / 1000.0);
    }
    state.SetLabel("ms per refresh of 30 buttons");
}
BENCHMARK(BM_RefreshAToolbarOf30Buttons)->UseManualTime()->Unit(benchmark::kMillisecond);

// Both forms in every iteration, in turns, so that the machine's load falls on both.
void BM_Open1000BoxesInAFrameWithAndWithoutToolbars(benchmark::State &state)
{
    if (!prepare(state)) return;
    const std::string with = document_text(1000, "benchgroup"), without = document_text(1000, "");
    double sumWith = 0, sumWithout = 0;
    long n = 0;
    for (auto _ : state) {
        double ms[2] = {0, 0};
        for (int k = 0; k < 2; ++k) {
            // In round 0 the form with toolbars opens first, in round 1 the one without, and so
            // on, so neither always gains from going second.
            const bool toolbars = (k + n) % 2 == 0;
            const auto t0 = clock_type::now();
            std::unique_ptr<Open> o = open_in_frame(toolbars ? with : without);
            // Read before o leaves scope, so closing the window and freeing the patcher are not
            // counted.
            ms[toolbars ? 0 : 1] = ms_since(t0);
            auto *top = o ? dynamic_cast<PatcherToolbarComponent *>(
                                o->frame->getPatcherToolbarComponent(PatcherFrameToolbar::top))
                          : nullptr;
            // Checks both forms: the top toolbar component has to exist either way, with items for
            // "benchgroup" and with none for the empty id.
            if (!top || top->hasItems() != toolbars) {
                state.SkipWithError("the document did not open with the toolbars it names");
                return;
            }
        }
        sumWith += ms[0];
        sumWithout += ms[1];
        ++n;
        // The reported time is that of the form with toolbars alone; the comparison is in the
        // counters.
        state.SetIterationTime(ms[0] / 1000.0);
    }
    state.counters["ms_with_toolbars"] = sumWith / static_cast<double>(n);
    state.counters["ms_without"] = sumWithout / static_cast<double>(n);
    state.counters["ms_more_with_toolbars"] = (sumWith - sumWithout) / static_cast<double>(n);
    state.SetLabel("1,000 boxes to the first paint, four toolbars of 8 buttons (goal: under 20 ms more)");
}
// An even count lets each form go first ten times.
BENCHMARK(BM_Open1000BoxesInAFrameWithAndWithoutToolbars)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

}  // namespace
