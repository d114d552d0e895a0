// Speed of the patcher window's frame under a private X server: opening a 1,000-box
// document into its window until its first paint, with four toolbars filled with the
// shipped commands against a toolbar id that names nothing (empty toolbars); the
// difference is what the toolbars cost a window.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "kernel/tests/support/gui_display.h"
#include "kernel/tests/support/test_json.h"
#include "patcher/view/patcher_component.h"
#include "patcher/view/patcher_frame.h"
#include "ruv/atom.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jcommand.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

using clock_type = std::chrono::steady_clock;

constexpr const char *kFourToolbars = R"({
    "toolbars": [
        {"id": "benchfour_bottom", "commands": ["lock", "undo", "redo", "cut", "copy", "paste"]},
        {"id": "benchfour_top", "commands": ["lock", "undo", "redo", "cut", "copy", "paste"]},
        {"id": "benchfour_left", "commands": ["lock", "undo", "redo", "cut", "copy", "paste"]},
        {"id": "benchfour_right", "commands": ["lock", "undo", "redo", "cut", "copy", "paste"]}],
    "toolbargroups": [{"id": "benchfour", "toolbar": "benchfour_bottom", "toptoolbar": "benchfour_top",
                       "lefttoolbar": "benchfour_left", "righttoolbar": "benchfour_right"}]})";

std::string document_text(long boxes)
{
    std::string text = "{\"patcher\": {\"fileversion\": 1, \"rect\": [40, 40, 1000, 700], \"boxes\": [\n";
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

// Opens the document into a window showing the given toolbars and paints it: the
// milliseconds taken, and how many toolbars hold items. A negative time when the
// window did not open.
double open_and_paint(const std::string &text, symbol *toolbarid, int &filled)
{
    const auto start = clock_type::now();
    dictionary *d = ruvtest::dictionary_from_json(text.c_str());
    if (!d) return -1;
    atom a;
    atom_setobj(&a, d);
    auto *p = static_cast<jpatcher *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 1, &a));
    object_free(d);
    if (!p) return -1;
    object_attr_setsym(p, gensym("toolbarid"), toolbarid);
    object *view = jpatcher_vis(p);
    PatcherFrameComponent *frame = nullptr;
    if (view) object_method(view, gensym("getframecomponent"), &frame);
    juce::Component *top = frame ? frame->getTopLevelComponent() : nullptr;
    juce::ComponentPeer *peer = top ? top->getPeer() : nullptr;
    if (peer) peer->performAnyPendingRepaintsNow();
    const double ms = std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
    filled = 0;
    if (frame)
        for (int i = 0; i < 4; ++i)
            if (PatcherFrameToolbar *t =
                    frame->getPatcherToolbarComponent(static_cast<PatcherFrameToolbar::Position>(i)))
                filled += t->hasItems() ? 1 : 0;
    object_free(p);
    ruvtest::run_loop(5);
    return peer ? ms : -1;
}

void BM_OpenA1000BoxWindowWithAndWithoutToolbars(benchmark::State &state)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display: run through make bench, which starts a private X server");
        return;
    }
    ruvtest::prepare_display();
    internals_initclass();
    jpatcher_api_init();
    short folder = 0;
    if (path_sysnameinpath("interfaces", &folder) != 0 || !folder) {
        state.SkipWithError("no interfaces folder beside the program");
        return;
    }
    jmenu_init();
    jmenu_interface_fromfile("ruvinterface.json", folder);
    // The shipped set fills two toolbars; this one fills all four with its commands.
    dictionary *four = ruvtest::dictionary_from_json(kFourToolbars);
    jmenu_interface_fromdictionary(four);
    if (four) object_free(four);
    const std::string text = document_text(1000);
    double with = 0, without = 0;
    int filled = 0, none = 0;
    // Warm the toolkit's caches (fonts, icons) once for both.
    open_and_paint(text, gensym("benchfour"), filled);
    if (filled != 4) {
        state.SkipWithError("the four toolbars were not filled");
        return;
    }
    for (auto _ : state) {
        const double a = open_and_paint(text, gensym("benchfour"), filled);
        const double b = open_and_paint(text, gensym("nosuchtoolbar"), none);
        if (a < 0 || b < 0) {
            state.SkipWithError("the document did not open in a window");
            return;
        }
        with += a;
        without += b;
        state.SetIterationTime(a / 1000.0);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ms_with_toolbars"] = with / n;
    state.counters["ms_without"] = without / n;
    state.counters["ms_more_with_toolbars"] = (with - without) / n;
    state.counters["filled_toolbars"] = filled;
    state.SetLabel("1,000 boxes opened into a window to its first paint (goal: under 20 ms more)");
}
BENCHMARK(BM_OpenA1000BoxWindowWithAndWithoutToolbars)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

}  // namespace
