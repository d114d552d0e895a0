// The mapping overlay over a canvas of 500 boxes (every other one a parameter, a
// tenth of those mapped) while MIDI mappings are learned, under a private X server:
// milliseconds to paint the whole overlay once.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "gui_display.h"
#include "patcher/view/parameter_mapping_overlay.h"
#include "patcher/view/patcher_component.h"
#include "ruv/atom.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller_edits.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/parameter.h"
#include "ruv/parameter_map.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "valued_class.h"

namespace {

// Builds a patcher from dictionaries, names and maps its parameters, brings its canvas on screen,
// switches mapping on and then times the overlay's paint call into an off-screen image. The order
// matters: parameters are named before the hub gathers them, and mappings exist before the overlay
// is fetched. Drawing and teardown share the patcher and a static fade time, which is put back at
// the end.
constexpr long kBoxes = 500;

void BM_PaintOverlayOf500Boxes(benchmark::State &state)
{
    ruvtest::prepare_display();
    if (!ruvtest::has_display()) {
        state.SkipWithError("no display: run through make bench, which starts a private X server");
        return;
    }
    jpatcher_api_init();
    jnewobj_initclass();
    bench_valued::register_valued("movlbenchval");
    dictionary *d = dictionary_sprintf("@defrect 0. 0. 1200. 900.");
    atom a;
    atom_setobj(&a, d);
    auto *patcher = static_cast<jpatcher *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 1, &a));
    object_free(d);
    for (long i = 0; i < kBoxes; ++i) {
        char text[64], id[32];
        // Even indices become parameters, so 250 of the 500 boxes are; the "p" names set below
        // follow the same test.
        std::snprintf(text, sizeof text, "movlbenchval%s", i % 2 ? "" : " @parameter_enable 1");
        std::snprintf(id, sizeof id, "obj-%ld", i + 1);
        dictionary *b = dictionary_new();
        dictionary_appendsym(b, gensym("ruvclass"), gensym("newobj"));
        dictionary_appendsym(b, gensym("text"), gensym(text));
        dictionary_appendsym(b, gensym("id"), gensym(id));
        atom r[4];
        // Boxes fill rows of 25, the row coming from integer division: index 26 is column 1, row
        // 1, at (58, 52). The last row starts at y = 808.
        atom_setfloat(r, 10 + 48.0 * (i % 25));
        atom_setfloat(r + 1, 10 + 42.0 * (i / 25));
        atom_setfloat(r + 2, 40);
        atom_setfloat(r + 3, 22);
        dictionary_appendatoms(b, gensym("patching_rect"), 4, r);
        dictionary *entry = dictionary_new();
        dictionary_appenddictionary(entry, gensym("box"), reinterpret_cast<object *>(b));
        atom e, result{};
        atom_setobj(&e, entry);
        jpatcher_newobject(patcher, nullptr, 1, &e, &result);
        // Only the outer dictionary is freed, since the box's own was handed to it above.
        object_free(entry);
        auto *box = static_cast<object *>(atom_getobj(&result));
        if (!box || i % 2) continue;
        char name[32];
        std::snprintf(name, sizeof name, "p%ld", i);
        // The name goes on the object inside the box, not on the box itself.
        object_attr_setsym(jbox_get_object(box), gensym("_parameter_longname"), gensym(name));
    }
    object *hub = parameter_get_hub_for_patcher(reinterpret_cast<object *>(patcher), 0);
    object_method(hub, gensym("gather"), reinterpret_cast<void *>(0));
    object_method(hub, gensym("swap"));
    auto *controller =
        reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(reinterpret_cast<object *>(patcher)));
    // A step of 20 lands only on even indices, so each mapping names a parameter that was given
    // its name above: 25 mappings, from p0 with source number 0 to p480 with source number 24.
    for (long i = 0; i < kBoxes; i += 20) {
        char name[32], source[48];
        std::snprintf(name, sizeof name, "p%ld", i);
        std::snprintf(source, sizeof source, "%ld.ctrl.0.chan.midi", i / 20);
        _parameter_mapinfo m;
        parameter_mapinfo_init(&m);
        m.srctype = gensym("midi");
        m.srcname = gensym(source);
        m.dstname = gensym(name);
        dictionary *full = parameter_mapinfo_todictionary(&m, 1);
        jpatchercontroller_mapping_create(controller, full, 1);
        object_free(full);
    }
    object *view = jpatcher_vis(patcher);
    PatcherComponent *canvas = nullptr;
    if (view) object_method(view, gensym("patchercomponent"), &canvas);
    // The fade time is static and shared by all canvases, so the old value is kept for restoring
    // after the run.
    const int fade = PatcherComponent::s_boxfadetime;
    PatcherComponent::s_boxfadetime = 0;
    ruvtest::run_loop_until([&] { return canvas && canvas->isShowing(); });
    parameter_map_mappingenabled(reinterpret_cast<object *>(patcher), gensym("midi"), 1);
    ruvtest::run_loop(50);
    auto *overlay =
        canvas ? static_cast<ParameterMappingOverlay *>(canvas->getMappingOverlayComponent()) : nullptr;
    // A non-null overlay implies a non-null canvas, which is why the box count can be read without
    // another check.
    if (!overlay || !overlay->isVisible() ||
        canvas->getBoxComponents().size() != static_cast<size_t>(kBoxes)) {
        state.SkipWithError("the overlay does not show over every box");
    } else {
        juce::Image image(juce::Image::ARGB, overlay->getWidth(), overlay->getHeight(), true);
        double total = 0;
        long paints = 0;
        for (auto _ : state) {
            // Clearing stays outside the timed span, and keeps one paint from blending over the
            // last; the counter therefore covers the paint call alone, unlike the benchmark's own
            // time column.
            image.clear(image.getBounds());
            juce::Graphics g(image);
            const auto start = std::chrono::steady_clock::now();
            overlay->paint(g);
            total +=
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            ++paints;
        }
        state.counters["ms_per_paint"] = paints ? total / static_cast<double>(paints) : 0;
    }
    // Reached after a skip as well as after a full run, so the mode and the fade time are reset
    // either way.
    parameter_map_mappingenabled(reinterpret_cast<object *>(patcher), gensym("midi"), 0);
    PatcherComponent::s_boxfadetime = fade;
    object_free(patcher);
    ruvtest::run_loop(20);
}
// The fixed count spares the costly setup from being repeated while the library searches for an
// iteration count.
BENCHMARK(BM_PaintOverlayOf500Boxes)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace
