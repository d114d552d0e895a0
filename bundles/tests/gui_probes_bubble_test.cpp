// The signal bubble over a cord of a test source with a "signal" outlet, under the
// launcher's private X server with the engine stand-in loaded: it is titled by the
// visualiser chosen, up and down step through Scope, History and Meter, and each draws
// the channels it was fed. The pictures go to the build tree.
#include <cmath>
#include <numbers>

#include "gui_display.h"
#include "patcher/view/canvas_probes.h"
#include "patcher/view/patcher_component.h"
#include "pictures.h"
#include "probes_support.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/inlet.h"
#include "ruv/jcolor.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchline.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/patcher.h"
#include "ruv/prefs.h"
#include "test_json.h"
#include "x_input.h"

using namespace probes_test;

namespace {

// ob has to stay the first member, so that a Source pointer and a pointer to its object header are
// the same address; source_new casts what object_alloc returns on that basis.
struct Source {
    object ob;
    outlet *out;
};
// Null until register_source has run. It doubles as the registered-once flag and as the class
// source_new allocates from.
ruvclass *g_source = nullptr;

// The handlers have different signatures, so each is cast through the neutral type void (*)(void)
// to the one type the class calls take. The language allows calling such a pointer only through
// its real signature, so the argument types given at registration must match the function.
template <typename F>
method as_method(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// Both boxes of the test patcher are made here, so each gets an inlet and a "signal" outlet: the
// cord leaves outlet 0 of one and enters inlet 0 of the other. A failed allocation gives null
// before anything is attached.
void *source_new(symbol *, long, atom *)
{
    auto *x = static_cast<Source *>(object_alloc(g_source));
    if (!x) return nullptr;
    inlet_append(&x->ob, x, nullptr, nullptr);
    x->out = outlet_append(&x->ob, nullptr, gensym("signal"));
    return x;
}

// Two channels flow through the cord.
void *source_startprobe(Source *, long)
{
    // The number itself travels in the pointer-sized result; it is not an address. It agrees with
    // the 2 channels that feed hands to perform.
    return reinterpret_cast<void *>(static_cast<intptr_t>(2));
}
void *source_endprobe(Source *, long)
{
    return nullptr;
}
void source_anything(Source *, symbol *, long, atom *) {}

void register_source()
{
    jbogus_initclass();
    jnewobj_initclass();
    // A second call stops here, so the class is made and registered once per process; the two init
    // calls above still run each time.
    if (g_source) return;
    g_source =
        class_new("probesignal~", as_method(source_new), nullptr, sizeof(Source), nullptr, atomtype_gimme, 0);
    class_addmethod(g_source, as_method(source_anything), "anything", atomtype_gimme, 0);
    class_addmethod(g_source, as_method(source_startprobe), "signal_startprobe", atomtype_cant, 0);
    class_addmethod(g_source, as_method(source_endprobe), "signal_endprobe", atomtype_cant, 0);
    class_register(gensym("box"), g_source);
}

// The upper box ends at y 52 and the lower one starts at 180. That leaves a long bare stretch of
// cord, whose middle the pointer can hit without touching a box.
const char *kPatcher = R"({"patcher": {"rect": [100, 80, 300, 260],
 "boxes": [
    {"box": {"id": "obj-1", "ruvclass": "newobj", "text": "probesignal~", "patching_rect": [40, 30, 90, 22]}},
    {"box": {"id": "obj-2", "ruvclass": "newobj", "text": "probesignal~", "patching_rect": [40, 180, 90, 22]}}],
 "lines": [{"patchline": {"source": ["obj-1", 0], "destination": ["obj-2", 0]}}]}})";

using perform_fn = void (*)(object *, double **, long, long, long);

// Two channels of a sine, fed to the visualiser in 40 vectors of 64.
void feed(object *probe)
{
    Vectors v(2, 64);
    auto run = reinterpret_cast<perform_fn>(zgetfn(probe, gensym("perform")));
    // The sample index k * 64 + i runs on across vectors, so the sine has no jump at their edges:
    // sample 63 of vector 0 is followed by 64, which is k = 1, i = 0. At 44100 samples a second,
    // 441 Hz repeats every 100 samples and 882 Hz every 50. The 2000 vectors make 128000 samples,
    // about 2.9 seconds of signal.
    for (long k = 0; k < 2000; ++k) {
        v.fill(0,
               [&](long i) { return 0.8 * std::sin(2 * std::numbers::pi * 441 * (k * 64 + i) / 44100.0); });
        v.fill(1,
               [&](long i) { return 0.2 * std::sin(2 * std::numbers::pi * 882 * (k * 64 + i) / 44100.0); });
        // perform is called straight from the test's thread through the pointer zgetfn found. The
        // last two arguments must agree with the size v was built with.
        run(probe, v.get(), 0, 2, 64);
    }
}

}  // namespace

TEST(GuiProbesBubble, HoveringASignalCordStepsThroughScopeHistoryAndMeter)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display";
    ruvtest::XInput input;
    ASSERT_TRUE(input.ok());
    ASSERT_NE(engine(), nullptr);
    jpatcher_api_init();
    register_source();
    preferences_setlong(gensym("probeenable"), 1);
    // The chosen visualiser is a static that outlives any one bubble, so it is set to 0 for the
    // first step to find Scope.
    SignalBubbleComponent::m_visualizer = 0;
    // Taken before the patcher window exists; the last line of the test waits for the count to
    // fall back to it.
    const int desktop = juce::Desktop::getInstance().getNumComponents();
    // Puts the pointer on the last pixel of the screen, away from the window near the top left.
    // Right and bottom are one past the area, hence the - 1. The loop then runs so that the motion
    // is delivered.
    auto park = [&] {
        const juce::Displays::Display *screen =
            juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
        if (screen) input.move(screen->totalArea.getRight() - 1, screen->totalArea.getBottom() - 1);
        ruvtest::run_loop(50);
    };
    park();
    dictionary *d = ruvtest::dictionary_from_json(kPatcher);
    ASSERT_NE(d, nullptr);
    atom a;
    atom_setobj(&a, d);
    auto *patcher = static_cast<jpatcher *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 1, &a));
    object_free(d);
    ASSERT_NE(patcher, nullptr);
    object *view = jpatcher_vis(patcher);
    ASSERT_NE(view, nullptr);
    PatcherComponent *canvas = nullptr;
    object_method(view, gensym("patchercomponent"), &canvas);
    ASSERT_NE(canvas, nullptr);
    // Screen positions mean something only once the canvas is showing in a native window, so this
    // wait must come before canvasToScreen.
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return canvas->isShowing() && canvas->getPeer(); }));
    auto *signals = canvas->findListener<SignalProbePatcherComponentListener>();
    ASSERT_NE(signals, nullptr);

    object *cord = jpatcher_get_firstline(reinterpret_cast<object *>(patcher));
    ASSERT_NE(cord, nullptr);
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    jpatchline_getstartpoint(cord, &x0, &y0);
    jpatchline_getendpoint(cord, &x1, &y1);
    int sx = 0, sy = 0;
    canvas->canvasToScreen((x0 + x1) / 2, (y0 + y1) / 2, sx, sy);
    // Moving to a place the pointer already holds makes no motion event in X. Stopping three
    // pixels above first ensures that the second move, onto the cord, is a real one.
    input.move(sx, sy - 3);
    ruvtest::run_loop(30);
    input.move(sx, sy);
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return signals->getBubble() != nullptr; }));
    SignalBubbleComponent *bubble = signals->getBubble();

    // One key press and what must hold after it. A null picture means that only the index and the
    // title are checked.
    struct Step {
        int key;  // 0: as shown first
        long index;
        const char *title;
        const char *picture;
    };
    // The walk goes 0, 1, 2, 1, 0, 2, so the last step up wraps from Scope to Meter. Each title
    // names the visualiser that down would bring next. The escapes are UTF-8 bytes, which is why
    // the comparison goes through fromUTF8.
    const Step steps[] = {
        {0, 0, "Scope (\xe2\x86\x93 History)", "probes_bubble_scope.png"},
        {juce::KeyPress::downKey, 1, "History (\xe2\x86\x93 Meter)", "probes_bubble_history.png"},
        {juce::KeyPress::downKey, 2, "Meter (\xe2\x86\x93 Scope)", "probes_bubble_meter.png"},
        {juce::KeyPress::upKey, 1, "History (\xe2\x86\x93 Meter)", nullptr},
        {juce::KeyPress::upKey, 0, "Scope (\xe2\x86\x93 History)", nullptr},
        {juce::KeyPress::upKey, 2, "Meter (\xe2\x86\x93 Scope)", nullptr},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.title);
        if (s.key) {
            EXPECT_TRUE(bubble->keyPressed(juce::KeyPress(s.key), nullptr));
        }
        EXPECT_EQ(SignalBubbleComponent::m_visualizer, s.index);
        EXPECT_EQ(bubble->getVisualizerText(), juce::String::fromUTF8(s.title));
        if (!s.picture) continue;
        // Fed after the key press and before the snapshots, so the visualiser now on show has data
        // to draw.
        feed(visualizer(s.index));
        // The labels catch up every fourth paint.
        juce::Image image;
        // Any four paints in a row include one that refreshes the labels, so the fifth picture has
        // current ones wherever the count stood. Each snapshot paints at once, without the message
        // loop.
        for (int k = 0; k < 5; ++k) image = bubble->createComponentSnapshot(bubble->getLocalBounds());
        ruvtest::write_picture(image, s.picture);
        // The bubble's content shows the signal colour somewhere in its channel rows.
        jrgba signal{0, 0, 0, 1}, off{0, 0, 0, 1};
        // The colour is looked up rather than written out, so the check follows whatever
        // "audiocolor" is set to.
        jcolor_getcolor(gensym("audiocolor"), &signal, &off);
        const juce::Colour want =
            juce::Colour::fromFloatRGBA(static_cast<float>(signal.red), static_cast<float>(signal.green),
                                        static_cast<float>(signal.blue), 1.0f);
        long near = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x) {
                const juce::Colour c = image.getPixelAt(x, y);
                // Each component may differ by up to 39 of 255, which leaves room for blended
                // edges: a wanted 200 accepts 161 to 239.
                if (std::abs(c.getRed() - want.getRed()) < 40 &&
                    std::abs(c.getGreen() - want.getGreen()) < 40 &&
                    std::abs(c.getBlue() - want.getBlue()) < 40)
                    ++near;
            }
        EXPECT_GT(near, 20) << "the channels are drawn";
    }

    // The bubble is seen to go while the canvas and its listener still exist; signals is not used
    // once the patcher is freed.
    park();
    EXPECT_TRUE(ruvtest::run_loop_until([&] { return signals->getBubble() == nullptr; }));
    object_free(patcher);
    preferences_setlong(gensym("probeenable"), 0);
    // The result is not checked, so a window slow to go does not fail the test.
    ruvtest::run_loop_until([&] { return juce::Desktop::getInstance().getNumComponents() <= desktop; });
}
