// Speed of the toolbar controls under a private X server, seven of them in the bottom
// toolbar of a patcher window frame: a meter tick that changes no level (it should
// paint nothing and cost under 20 us), one that moves both levels (it should paint
// the meter only), and a paint of the whole toolbar into an image against a toolbar of seven
// command buttons (goal: at most twice as long), printed side by side.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "bench/support/canvas_window.h"
#include "editor/components/toolbarcontrol.h"
#include "editor/components/toolbarmeterslider.h"
#include "kernel/tests/support/gui_display.h"
#include "kernel/tests/support/test_json.h"
#include "patcher/view/patcher_frame.h"
#include "patcher/view/patcher_toolbar.h"
#include "patcher/view/patcher_toolbar_item.h"
#include "platform/mixer/mixer_standins.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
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

double us_since(clock_type::time_point t)
{
    return std::chrono::duration<double, std::micro>(clock_type::now() - t).count();
}

// A window that remembers the area of its last paint.
struct ClipWindow : juce::Component {
    // The content is borrowed, not owned: the caller keeps it alive longer than this window, and
    // the destructor only detaches it.
    explicit ClipWindow(juce::Component &content) : content_(content)
    {
        addAndMakeVisible(content_);
        // An opaque component promises to cover its whole area, which paint() keeps by filling it
        // with white.
        setOpaque(true);
    }
    ~ClipWindow() override { removeChildComponent(&content_); }
    void resized() override { content_.setBounds(getLocalBounds()); }
    void paint(juce::Graphics &g) override { g.fillAll(juce::Colours::white); }
    // Runs after the children have painted, so the count goes up once the content is drawn. The
    // clip is in this window's coordinates and bounds the area that was asked for, which is how a
    // benchmark tells a small repaint from a full one.
    void paintOverChildren(juce::Graphics &g) override
    {
        ++paints;
        clip = g.getClipBounds();
    }
    // There is no peer until the window is on the desktop; before that the call does nothing.
    void paintNow()
    {
        if (auto *peer = getPeer()) peer->performAnyPendingRepaintsNow();
    }
    // Paints what is pending, running the loop meanwhile (the X server must first
    // report the last paint done); whether a paint happened within about 200 ms.
    bool paintPending()
    {
        // Waits for the count to move on from its value at entry, so earlier paints are not taken
        // for the pending one.
        const int before = paints;
        auto *mm = juce::MessageManager::getInstance();
        for (int i = 0; i < 200 && paints == before; ++i) {
            paintNow();
            if (paints == before) mm->runDispatchLoopUntil(1);
        }
        return paints != before;
    }
    juce::Component &content_;
    int paints = 0;
    juce::Rectangle<int> clip;
};

// The class is told the offsets of obex and uniquename, so the fields may move but the object
// header must stay first.
struct Owner {
    object ob;
    void *obex;
    symbol *uniquename;
};

object *mixer_owner()
{
    // The class is made and registered once, on the first call, while each call allocates a new
    // owner. The caller has to free it; Open does so in its destructor.
    static ruvclass *c = [] {
        ruvclass *k = class_new("toolbarcontrolsbench_owner", nullptr, nullptr, sizeof(Owner), nullptr, 0);
        class_obexoffset_set(k, offsetof(Owner, obex));
        class_addattr(k, attr_offset_new("uniquename", gensym("symbol"), 0, nullptr, nullptr,
                                         offsetof(Owner, uniquename)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *o = static_cast<Owner *>(object_alloc(c));
    o->uniquename = gensym("benchpatcher");
    return &o->ob;
}

void define_interface()
{
    // Each benchmark calls this through prepare(), but the commands, controls and toolbars are
    // loaded only once per process.
    static bool done = false;
    if (done) return;
    done = true;
    // Both toolbars hold seven items, so the repaint comparison sets like against like in number.
    // The controls' lengths add up to 651, which is under the 800 of the window's width.
    const char *text = R"({
      "commands": [
        {"message": "tcb0", "label": "B0", "target": "ruv", "icon": "cut.svg"},
        {"message": "tcb1", "label": "B1", "target": "ruv", "icon": "copy.svg"},
        {"message": "tcb2", "label": "B2", "target": "ruv", "icon": "paste.svg"},
        {"message": "tcb3", "label": "B3", "target": "ruv", "icon": "undo.svg"},
        {"message": "tcb4", "label": "B4", "target": "ruv", "icon": "redo.svg"},
        {"message": "tcb5", "label": "B5", "target": "ruv", "icon": "locked.svg"},
        {"message": "tcb6", "label": "B6", "target": "ruv", "icon": "unlocked.svg"}
      ],
      "controls": [
        {"id": "tcb_title", "classname": "toolbartitle", "length": 200, "minlength": 60},
        {"id": "tcb_audio", "classname": "toolbaraudiopower", "length": 29, "minlength": 27},
        {"id": "tcb_autosave", "classname": "toolbarautosavesnapshot", "length": 140, "minlength": 140},
        {"id": "tcb_search", "classname": "toolbarsearchbar", "extra": "Search", "length": 160, "minlength": 80},
        {"id": "tcb_zoom", "classname": "viewzoommenu", "length": 64, "minlength": 64},
        {"id": "tcb_meter", "classname": "toolbarmeterslider", "length": 29, "minlength": 27},
        {"id": "tcb_transport", "classname": "toolbartransport", "length": 29, "minlength": 27}
      ],
      "toolbars": [
        {"id": "tcb_controls", "commands": ["tcb_title", "tcb_audio", "tcb_autosave", "tcb_search", "tcb_zoom",
                                            "tcb_meter", "tcb_transport"]},
        {"id": "tcb_buttons", "commands": ["tcb0", "tcb1", "tcb2", "tcb3", "tcb4", "tcb5", "tcb6"]}
      ]
    })";
    dictionary *d = ruvtest::dictionary_from_json(text);
    jmenu_interface_fromdictionary(d);
    object_free(d);
}

// A patcher with a mixer patcher owner, its view, and a frame with its toolbars in a
// window on the desktop; the window goes first, then the frame, the view, the patcher.
struct Open {
    std::unique_ptr<ruvbench::CanvasWindow> view;
    std::unique_ptr<PatcherFrameComponent> frame;
    std::unique_ptr<ClipWindow> window;
    // A plain pointer, null until the view has opened, so the destructor can also run on an Open
    // that failed early.
    object *owner = nullptr;
    ~Open()
    {
        // The resets are needed although the members would be destroyed anyway: that happens only
        // after this body has run, by which time the owner would be freed while the patcher still
        // refers to it.
        window.reset();
        frame.reset();
        view.reset();
        if (owner) object_free(owner);
    }
    // Needs the frame to be in place; gives null if the bottom toolbar is missing or is another
    // kind of component.
    PatcherToolbarComponent *bottom() const
    {
        return dynamic_cast<PatcherToolbarComponent *>(
            frame->getPatcherToolbarComponent(PatcherFrameToolbar::bottom));
    }
};

// Returns null if the view does not open, nothing is painted within about two seconds, or there is
// no bottom toolbar, so callers can use bottom() on the result without testing it.
std::unique_ptr<Open> open_with(const char *toolbarid)
{
    auto o = std::make_unique<Open>();
    const std::string text = std::string("{\"patcher\": {\"fileversion\": 1, \"rect\": [0, 0, 700, 300], ") +
                             "\"toolbarid\": \"" + toolbarid + "\", \"boxes\": [], \"lines\": []}}";
    o->view = ruvbench::open_canvas(text, false);
    if (!o->view) return nullptr;
    o->owner = mixer_owner();
    // Attached before the frame and its toolbars are made, so the owner is already there when the
    // controls are created.
    object_obex_storeflags(o->view->patcher, gensym("##mixerpatcherowner##"), o->owner, ELEMENT_PLAIN);
    o->frame = std::make_unique<PatcherFrameComponent>(o->view->view, *o->view->canvas);
    PatcherToolbarComponent::installToolbars(*o->frame);
    o->window = std::make_unique<ClipWindow>(*o->frame);
    o->window->setBounds(0, 0, 800, 400);
    o->window->addToDesktop(juce::ComponentPeer::windowHasTitleBar);
    o->window->setVisible(true);
    object_method(o->view->view, gensym("vis"));
    auto *mm = juce::MessageManager::getInstance();
    // Each round without a paint runs the message loop for 1 ms, as the window's first paint
    // depends on events from the X server.
    for (int i = 0; i < 2000 && o->window->paints == 0; ++i) {
        o->window->paintNow();
        if (o->window->paints == 0) mm->runDispatchLoopUntil(1);
    }
    return o->window->paints && o->bottom() ? std::move(o) : nullptr;
}

bool prepare(benchmark::State &state)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display: run through make bench, which starts a private X server");
        return false;
    }
    ruvtest::prepare_display();
    internals_initclass();
    jpatcher_api_init();
    toolbarcontrols_initclass();
    mixer_standins_initclass();
    define_interface();
    // The shipped icons, which both toolbars paint.
    static const bool icons = [] {
        // This block runs on the first call only, so the icon folder is added once and its outcome
        // is kept for later calls.
        char folder[MAX_PATH_CHARS];
        std::snprintf(folder, sizeof folder, "%s/app/resources/icons", RUV_SOURCE_DIR);
        short path = 0;
        if (path_frompathname(folder, &path, nullptr) != 0) return false;
        path_addpath(path, 0, 0);
        return true;
    }();
    return icons;
}

// The toolbar of controls open, with its meter talking to a mixer's audio meter.
struct MeterBench {
    // The other two members point into what this one keeps open, so they are valid only as long as
    // it is and are not freed separately.
    std::unique_ptr<Open> open;
    ToolbarMeterSliderComponent *meter = nullptr;
    object *audiometer = nullptr;
};

bool open_meter(benchmark::State &state, MeterBench &b)
{
    if (!prepare(state)) return false;
    b.open = open_with("tcb_controls");
    // Each step yields null if the one before it did, from the toolbar item to its control, the
    // object behind it and that object's audio meter, so the one test of audiometer at the end
    // covers the whole chain.
    PatcherToolbarItemComponent *item =
        b.open ? b.open->bottom()->getToolbarItemComponent(gensym("tcb_meter")) : nullptr;
    b.meter = item ? dynamic_cast<ToolbarMeterSliderComponent *>(item->getControlComponent()) : nullptr;
    auto *x = b.meter ? reinterpret_cast<t_toolbarmeterslider *>(b.meter->getOwner()) : nullptr;
    b.audiometer = x ? x->audiometer : nullptr;
    if (!b.audiometer) state.SkipWithError("the toolbar with the meter did not open");
    return b.audiometer != nullptr;
}

void set_peaks(object *meter, double left, double right)
{
    // Both channels go in one call, left first, so the meter does not see one new level beside an
    // old one.
    atom av[2];
    atom_setfloat(av, left);
    atom_setfloat(av + 1, right);
    object_attr_setvalueof(meter, gensym("peakvalue"), 2, av);
}

void BM_MeterTickWithoutAChange(benchmark::State &state)
{
    MeterBench b;
    if (!open_meter(state, b)) return;
    Open *o = b.open.get();
    ToolbarMeterSliderComponent *meter = b.meter;
    // Sets a level, lets one tick take it up and paints the result, so the timed ticks find the
    // same values they last showed. The paint count is read only after that.
    set_peaks(b.audiometer, -6, -6);
    meter->timerCallback();
    o->window->paintPending();
    const int before = o->window->paints;
    for (auto _ : state) {
        const auto t0 = clock_type::now();
        // Calls the timer's handler directly, so the cost is that of one tick and not of the timer
        // or the message loop.
        meter->timerCallback();
        state.SetIterationTime(us_since(t0) / 1e6);
    }
    // The loop above never runs the message loop, so repaints the ticks asked for would still be
    // waiting here. They may merge into one paint, so the counter tells whether any tick asked for
    // a paint, not how many did. If none did, this waits its full 200 ms.
    o->window->paintPending();
    state.counters["paints"] = o->window->paints - before;
    state.SetLabel("us per tick that changes no level (goal: under 20 us, no paint)");
}
BENCHMARK(BM_MeterTickWithoutAChange)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_MeterTickMovingBothLevels(benchmark::State &state)
{
    MeterBench b;
    if (!open_meter(state, b)) return;
    Open *o = b.open.get();
    ToolbarMeterSliderComponent *meter = b.meter;
    // Clears what opening the window left pending, which would otherwise be counted against the
    // first tick.
    o->window->paintPending();
    // Converted to the window's coordinates, the ones in which its clip is recorded; otherwise the
    // contains() test below would compare two different origins.
    const juce::Rectangle<int> meterArea = o->window->getLocalArea(meter, meter->getLocalBounds());
    // One counter is for ticks followed by no paint within the wait, the other for paints that
    // reach outside the meter; a tick adds to at most one of them.
    long other = 0, unpainted = 0, n = 0;
    for (auto _ : state) {
        // Even rounds set -20 and -30, odd rounds -3 and -1, so both channels differ from the
        // round before.
        set_peaks(b.audiometer, (n % 2) ? -3 : -20, (n % 2) ? -1 : -30);
        const auto t0 = clock_type::now();
        meter->timerCallback();
        state.SetIterationTime(us_since(t0) / 1e6);
        // What the tick asked to paint, outside the timing.
        if (!o->window->paintPending())
            ++unpainted;
        else if (!meterArea.contains(o->window->clip))
            ++other;
        ++n;
    }
    state.counters["paints_beyond_meter"] = static_cast<double>(other);
    state.counters["ticks_unpainted"] = static_cast<double>(unpainted);
    state.SetLabel("us per tick moving both levels (goal: it paints the meter's area only)");
}
// The count is fixed because only the tick is timed while each round also waits for a real paint.
// At 20 us a tick, half a second of timed work would take 25,000 such rounds.
BENCHMARK(BM_MeterTickMovingBothLevels)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);

// Both toolbars in every iteration, in turns, so that the machine's load falls on both.
void BM_RepaintSevenControlsAgainstSevenButtons(benchmark::State &state)
{
    if (!prepare(state)) return;
    // Both windows stay open for the whole run, so opening them is not timed.
    std::unique_ptr<Open> controls = open_with("tcb_controls"), buttons = open_with("tcb_buttons");
    if (!controls || !buttons) {
        state.SkipWithError("the toolbars did not open");
        return;
    }
    double sum[2] = {0, 0};
    long n = 0;
    for (auto _ : state) {
        double ms[2] = {0, 0};
        for (int k = 0; k < 2; ++k) {
            // Round 0 draws the controls and then the buttons, round 1 the buttons first. The
            // index also picks the slot in ms, so the times stay with their toolbar whatever the
            // order.
            const int which = static_cast<int>((k + n) % 2);
            Open &o = which == 0 ? *controls : *buttons;
            PatcherToolbarComponent *bar = o.bottom();
            const auto t0 = clock_type::now();
            // Draws the bar and its children into an image at once, without waiting for the X
            // server as a paint on screen would.
            const juce::Image image = bar->createComponentSnapshot(bar->getLocalBounds());
            ms[which] = us_since(t0) / 1000.0;
            benchmark::DoNotOptimize(image.getWidth());
        }
        sum[0] += ms[0];
        sum[1] += ms[1];
        ++n;
        // Only the controls' time is reported per iteration, turned from milliseconds into
        // seconds; the buttons appear in the counters.
        state.SetIterationTime(ms[0] / 1000.0);
    }
    state.counters["ms_controls"] = sum[0] / static_cast<double>(n);
    state.counters["ms_buttons"] = sum[1] / static_cast<double>(n);
    // A ratio of totals, not a mean of the rounds' ratios, so one odd round weighs little: 40 ms
    // against 25 ms gives 1.6. It is 0 if no time was measured for the buttons.
    state.counters["ratio"] = sum[1] > 0 ? sum[0] / sum[1] : 0;
    state.SetLabel("ms per repaint of seven controls, beside seven command buttons (goal: ratio at most 2)");
}
BENCHMARK(BM_RepaintSevenControlsAgainstSevenButtons)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
