// Speed of the colour chooser popup under a private X server: a well's "showpopup" (what
// a click on it does) until the popup's first paint, against showing a popup holder of
// 30 plain boxes (goal: under 60 ms, at most 1.5 times the holder), and one drag step
// on the hue strip until the well has repainted (goal: under 8 ms).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "editor/components/colorwell_component.h"
#include "graphics/colour/colorpopup_internal.h"
#include "kernel/tests/support/gui_display.h"
#include "objects/ui/uiboxes.h"
#include "patcher/view/components/box_component.h"
#include "patcher/view/patcher_component.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/colorpopup.h"
#include "ruv/dictionary.h"
#include "ruv/dictobj.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jpatcher_api.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
// Last: it brings the X headers, whose macros the toolkit's headers must not see.
#include "graphics/jgraphics/x11_connection.h"

namespace {

using clock_type = std::chrono::steady_clock;

symbol *S(const char *s)
{
    return gensym(s);
}

// Counts the paints of whatever it sits in (a corner of two pixels).
struct PaintCounter : juce::Component {
    PaintCounter() { setInterceptsMouseClicks(false, false); }
    void paint(juce::Graphics &g) override
    {
        g.fillAll(juce::Colours::transparentBlack);
        ++paints;
    }
    int paints = 0;
};

// The swatch boxes the popup is made of come from their bundle in the build tree.
bool load_swatches()
{
    static const bool loaded = [] {
        const std::string dir =
            (std::filesystem::path(RUV_PROGRAM).parent_path().parent_path() / "bundles").string();
        char name[MAX_FILENAME_CHARS];
        short bundles = 0;
        if (path_frompathname(dir.c_str(), &bundles, name) != 0) return false;
        path_addpath(bundles, 0, 0);
        return external_load("swatchkit.rvq", bundles, nullptr) == 0;
    }();
    return loaded;
}

bool ready(benchmark::State &state)
{
    ruvtest::prepare_display();
    if (ruvtest::has_display() && load_swatches()) return true;
    state.SkipWithError(
        "no display (run through make bench, which starts a private X server) or no swatch bundle");
    return false;
}

object *patcher_from(const std::string &json)
{
    dictionary *d = nullptr;
    char error[1024] = "";
    dictobj_dictionaryfromstring(&d, json.c_str(), 1, error);
    if (!d) return nullptr;
    atom a;
    atom_setobj(&a, d);
    auto *p = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
    object_free(d);
    return p;
}

// A window holding one colour well.
struct WellWindow {
    WellWindow()
    {
        jpatcher_api_init();
        editorboxes_initclass();
        internals_initclass();
        patcher = patcher_from(R"({"patcher": {"rect": [60, 60, 300, 200], "boxes": [
            {"box": {"id": "well", "ruvclass": "colorwell", "patching_rect": [40, 40, 24, 24],
                     "color": [1, 0, 0, 1]}}]}})");
        if (!patcher) return;
        well = jbox_get_object(jpatcher_getboxfromid(reinterpret_cast<jpatcher *>(patcher), S("well")));
        view = jpatcher_vis(reinterpret_cast<jpatcher *>(patcher));
        PatcherComponent *canvas = nullptr;
        if (view) object_method(view, S("patchercomponent"), &canvas);
        if (!canvas) return;
        object_attr_setlong(view, S("locked"), 1);
        for (int i = 0; i < 300 && !canvas->isShowing(); ++i) ruvtest::run_loop(10);
        ruvtest::run_loop(100);
        BoxComponent *b = canvas->boxComponentFromBox(well);
        face = b ? b->getContainedComponent() : nullptr;
    }
    ~WellWindow()
    {
        if (object *p = colorpopup_current()) object_free(p);
        if (patcher) object_free(patcher);
        ruvtest::run_loop(20);
    }
    object *patcher = nullptr;
    object *well = nullptr;
    object *view = nullptr;
    juce::Component *face = nullptr;
};

juce::Component *popup_canvas()
{
    ColorPopupState s{};
    if (!colorpopup_getstate(colorpopup_current(), &s) || !s.view) return nullptr;
    PatcherComponent *canvas = nullptr;
    object_method(s.view, S("patchercomponent"), &canvas);
    return canvas;
}

// The end of the first paint after it is armed of a window whose events carry `window`
// (what a window hands its events; a popup holder's hand nothing): a window shown inside
// a call paints before the call returns, before anything could be placed in it to count.
struct FirstPaint : juce::EventContextListener {
    FirstPaint() { juce::MessageManager::getInstance()->addEventContextListener(this); }
    ~FirstPaint() override
    {
        if (auto *mm = juce::MessageManager::getInstanceWithoutCreating())
            mm->removeEventContextListener(this);
    }
    FirstPaint(const FirstPaint &) = delete;
    FirstPaint &operator=(const FirstPaint &) = delete;
    void arm(void *of)
    {
        armed = true;
        seen = false;
        depth = -1;
        window = of;
    }
    void eventContextBegin(int type, void *data, int d) override
    {
        if (armed && !seen && depth < 0 && type == 3 && data == window) depth = d;
    }
    void eventContextEnd(int d) override
    {
        if (depth >= 0 && d == depth - 1) {
            at = clock_type::now();
            seen = true;
            armed = false;
            depth = -1;
        }
    }
    bool armed = false, seen = false;
    int depth = -1;
    void *window = nullptr;
    clock_type::time_point at;
};

// Each timed opening starts with an X server that has handled all the requests of the
// ones before (the last window's unmapping and freeing, its pictures): else whatever it
// has left lands on the first request of the next one that waits for an answer, early
// in a popup's opening (the display's rectangle) and later in a holder's, after its
// boxes are made, by when the server has caught up on its own.
void settle_server()
{
    ruvtest::run_loop(5);
    ruv_x11_toolkit_sync();
}

void wait_for(PaintCounter &counter)
{
    for (int i = 0; i < 20000 && counter.paints == 0; ++i) ruvtest::run_loop(0);
}

void BM_WellShowPopupToFirstPaint(benchmark::State &state)
{
    if (!ready(state)) return;
    WellWindow w;
    if (!w.face) return state.SkipWithError("no well");
    // A popup holder's window hands its events nothing, the well's window its holder.
    juce::ComponentPeer *owner = w.face->getPeer();
    if (!owner || !owner->getEventContextParam())
        return state.SkipWithError("the windows cannot be told apart");
    FirstPaint first;
    for (auto _ : state) {
        if (object *p = colorpopup_current()) object_free(p);
        settle_server();
        first.arm(nullptr);
        const auto start = clock_type::now();
        object_method(w.well, S("showpopup"));
        juce::Component *canvas = popup_canvas();
        juce::ComponentPeer *peer = canvas ? canvas->getPeer() : nullptr;
        if (!peer) return state.SkipWithError("no popup window");
        for (int i = 0; i < 20000 && !first.seen; ++i) ruvtest::run_loop(0);
        if (peer->getEventContextParam() != first.window) return state.SkipWithError("another popup window");
        if (!first.seen) return state.SkipWithError("the popup did not paint");
        state.SetIterationTime(std::chrono::duration<double>(first.at - start).count());
    }
    state.SetLabel("ms from showpopup to the end of the popup's first paint");
}
BENCHMARK(BM_WellShowPopupToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_HolderOf30PlainBoxesToFirstPaint(benchmark::State &state)
{
    if (!ready(state)) return;
    WellWindow w;
    if (!w.view) return state.SkipWithError("no owner view");
    std::string json = R"({"patcher": {"rect": [100, 100, 204, 286], "boxes": [)";
    for (int i = 0; i < 30; ++i) {
        char entry[240];
        std::snprintf(entry, sizeof entry,
                      R"(%s{"box": {"id": "c%d", "ruvclass": "comment", "text": "box %d",
                       "patching_rect": [%d, %d, 60, 14]}})",
                      i ? "," : "", i, i, 3 + (i % 3) * 66, 3 + (i / 3) * 28);
        json += entry;
    }
    json += "]}}";
    juce::ComponentPeer *owner = w.face ? w.face->getPeer() : nullptr;
    if (!owner || !owner->getEventContextParam())
        return state.SkipWithError("the windows cannot be told apart");
    FirstPaint first;
    for (auto _ : state) {
        // Timed from the making of the patcher, as the popup's time holds the making of its own.
        settle_server();
        first.arm(nullptr);
        const auto start = clock_type::now();
        object *patcher = patcher_from(json);
        if (!patcher) return state.SkipWithError("no patcher");
        object_attr_setlong(patcher, S("locked"), 1);
        dictionary *hd = dictionary_sprintf(
            "@autodismiss 0 @followownerview 1 @borderthickness 0. @bordercolor 0.85 0.85 0.85 0.0 "
            "@animationtime 0 @animationgrowpos 1 @bordercornersize 0. @candragbackground 0 ");
        dictionary_appendobject_flags(hd, S("ownerview"), w.view, 1);
        atom va[3];
        atom_setobj(va, patcher);
        atom_setsym(va + 1, S("jpopupholder"));
        atom_setobj(va + 2, hd);
        auto *view = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 3, va));
        object_free(hd);
        PatcherComponent *canvas = nullptr;
        if (view) object_method(view, S("patchercomponent"), &canvas);
        if (!canvas) return state.SkipWithError("no view");
        object_method(view, S("vis"));
        juce::ComponentPeer *peer = canvas->getPeer();
        if (!peer) return state.SkipWithError("no holder window");
        for (int i = 0; i < 20000 && !first.seen; ++i) ruvtest::run_loop(0);
        if (peer->getEventContextParam() != first.window) return state.SkipWithError("another holder window");
        if (!first.seen) return state.SkipWithError("the holder did not paint");
        state.SetIterationTime(std::chrono::duration<double>(first.at - start).count());
        object_free(patcher);
    }
    state.SetLabel("ms from making a patcher of 30 boxes in a popup holder to the end of its first paint");
}
BENCHMARK(BM_HolderOf30PlainBoxesToFirstPaint)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// The steps reach the popup's window as its mouse events, the way the X server's pointer
// motion reaches it: what they change is painted as the event ends. (Called straight,
// outside any event, the box's drag method would leave the well's repaint to the next
// tick of the window's refresh timer.)
void BM_HueDragStepToWellRepainted(benchmark::State &state)
{
    if (!ready(state)) return;
    WellWindow w;
    if (!w.face) return state.SkipWithError("no well");
    object_method(w.well, S("showpopup"));
    object *hue = colorpopup_getbox(colorpopup_current(), "hue");
    auto *canvas = dynamic_cast<PatcherComponent *>(popup_canvas());
    if (!hue || !canvas) return state.SkipWithError("no popup");
    ruvtest::run_loop(200);
    BoxComponent *strip = canvas->boxComponentFromBox(hue);
    juce::ComponentPeer *peer = canvas->getPeer();
    if (!strip || !peer || !strip->isShowing()) return state.SkipWithError("no hue strip on the screen");
    const juce::Rectangle<int> area = strip->getScreenBounds();
    auto event = [&](double x, juce::ModifierKeys mods) {
        const juce::Point<float> at = peer->globalToLocal(
            juce::Point<float>(static_cast<float>(area.getX() + x), static_cast<float>(area.getCentreY())));
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, mods,
                               juce::MouseInputSource::defaultPressure,
                               juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    };
    const juce::ModifierKeys held(juce::ModifierKeys::leftButtonModifier);
    const double last = area.getWidth() - 10.0;
    event(10, {});
    event(10, held);
    // A press becomes a drag once it has moved a few pixels: every timed step is a drag.
    event(20, held);
    ruvtest::run_loop(20);
    PaintCounter counter;
    w.face->addAndMakeVisible(counter);
    counter.setBounds(0, 0, 2, 2);
    // The pointer goes to and fro along the strip, as a hand drags it.
    double x = 20, step = 3;
    for (auto _ : state) {
        if (x + step > last || x + step < 10) step = -step;
        x += step;
        ruvtest::run_loop(2);
        counter.paints = 0;
        const auto start = clock_type::now();
        event(x, held);
        wait_for(counter);
        state.SetIterationTime(std::chrono::duration<double>(clock_type::now() - start).count());
    }
    event(x, {});
    w.face->removeChildComponent(&counter);
    state.SetLabel("ms from a hue drag step to the well repainted");
}
BENCHMARK(BM_HueDragStepToWellRepainted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace
