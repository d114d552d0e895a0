// Speed of the preset box's grid under a private X server: milliseconds to paint a
// box of 2,048 slots (64 by 32 at slot size 8) with some slots stored, one current
// and one hovered in a locked view (goal under 2 ms).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

#include "kernel/tests/support/gui_display.h"
#include "patcher/view/components/box_component.h"
#include "patcher/view/patcher_component.h"
#include "ruv/atom.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jpatcher_api.h"
#include "ruv/json.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

// Loads a patcher holding one preset box from JSON text, locks it, and sends the box messages to
// store slots and pick a current one. It then opens a view, finds the box's component and sends a
// mouse move, so the paint has stored, current and hovered slots to draw. Only the component's
// paint call is timed, by hand, into an image reused by all passes.
void BM_PaintGridOfAllSlots(benchmark::State &state)
{
    ruvtest::prepare_display();
    internals_initclass();
    jpatcher_api_init();
    jnewobj_initclass();
    const char *text = R"({"patcher": {"boxes": [{"box": {"id": "obj-1", "ruvclass": "preset",
        "patching_rect": [0, 0, 772, 388]}}], "lines": []}})";
    jsonreader *reader = jsonreader_new();
    atom parsed{};
    jsonreader_parse(reader, text, &parsed);
    // The reader can go at once, since the result is reached through the atom; the dictionary is
    // kept until the patcher has been built from it.
    object_free(reader);
    auto *d = static_cast<dictionary *>(atom_getobj(&parsed));
    atom a;
    atom_setobj(&a, d);
    auto *p = static_cast<jpatcher *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 1, &a));
    object_free(d);
    object_attr_setlong(p, gensym("locked"), 1);
    object *preset = jbox_get_object(jpatcher_getboxfromid(p, gensym("obj-1")));
    // Stores slots 1, 8, 15 and so on up to 2045, which is 293 of the 2,048, so the paint meets
    // both stored and empty slots.
    for (long n = 1; n <= 2048; n += 7) {
        atom slot;
        atom_setlong(&slot, n);
        typedmess(preset, gensym("store"), 1, &slot);
    }
    atom current;
    // Slot 8 is one of those stored above (1 + 7).
    atom_setlong(&current, 8);
    typedmess(preset, gensym("int"), 1, &current);
    atom av[2];
    atom_setobj(av, p);
    atom_setsym(av + 1, gensym(""));
    auto *view = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("patcherview"), 2, av));
    PatcherComponent *canvas = nullptr;
    object_method(view, gensym("patchercomponent"), &canvas);
    BoxComponent *c =
        canvas ? canvas->boxComponentFromBox(jpatcher_getboxfromid(p, gensym("obj-1"))) : nullptr;
    if (!c) {
        state.SkipWithError("no box component");
        return;
    }
    using MouseFn = void (*)(object *, object *, double, double, long);
    // Calls the box's mousemove method directly, so no real pointer is needed. The cast spells out
    // the double coordinates, which must be passed as the method declares them.
    reinterpret_cast<MouseFn>(zgetfn(preset, gensym("mousemove")))(preset, view, 100, 100, 0);
    juce::Image image(juce::Image::ARGB, c->getWidth(), c->getHeight(), true);
    for (auto _ : state) {
        juce::Graphics g(image);
        // The clock starts after the Graphics is made, leaving its setup out of the figure.
        const auto start = std::chrono::steady_clock::now();
        c->paint(g, juce::AffineTransform());
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
    }
    state.counters["slots"] = 2048;
    // The view is freed before the patcher it shows.
    object_free(view);
    object_free(p);
}
BENCHMARK(BM_PaintGridOfAllSlots)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
