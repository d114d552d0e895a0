// Box components taking input under the launcher's private X server, driven by the
// toolkit's own events through a window's peer: box points and modifiers at zoom 1
// and 2, which clicks the unlocked canvas keeps, the locked context click, a second
// input source withheld while the first is down, delta drags, and keys released
// newest first when the box loses the focus.
#include <string>
#include <vector>

#include "graphics/jgraphics/jmouse_internal.h"
#include "gui_display.h"
#include "patcher/view/components/box_component.h"
#include "patcher/view/patcher_component.h"
#include "patcher_test_support.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jmouse.h"
#include "ruv/jpatcher_api.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "ruv/usergesture.h"
#include "test_atoms.h"

using namespace patcher_test;
using ruvtest::S;

namespace {

// What the recording box heard, and what it answers.
std::vector<std::string> g_heard;
// The handlers read these answers at the moment a message arrives, so a test sets them before it
// sends input. They outlive each test, and SetUp puts them back to 0, 0 and 1.
long g_wants_unlocked = 0, g_contextmenu_answer = 0, g_key_answer = 1;

// The jbox must stay the first member, because the same pointer is used as an InputBox, a jbox and
// a plain object.
struct InputBox {
    jbox b;
};
ruvclass *g_inputbox = nullptr;

// Expected and heard events both pass through here, so tests compare plain strings. With %g a
// whole coordinate loses its decimals: 30.0 gives "30" and 4.5 stays "4.5".
std::string point(const char *what, double x, double y, long mods)
{
    char text[96];
    std::snprintf(text, sizeof text, "%s %g %g %ld", what, x, y, mods);
    return text;
}

long heard_mouse(const char *what, double x, double y, long mods)
{
    g_heard.push_back(point(what, x, y, mods));
    return 0;
}
long in_down(InputBox *, object *, double x, double y, long m)
{
    return heard_mouse("mousedown", x, y, m);
}
long in_drag(InputBox *, object *, double x, double y, long m)
{
    return heard_mouse("mousedrag", x, y, m);
}
long in_up(InputBox *, object *, double x, double y, long m)
{
    return heard_mouse("mouseup", x, y, m);
}
long in_delta(InputBox *, object *, double dx, double dy, long m)
{
    return heard_mouse("mousedragdelta", dx, dy, m);
}
// Being asked leaves no trace in g_heard, so the tests' exact lists hold only delivered input.
long in_wants(InputBox *, object *, double, double, long)
{
    return g_wants_unlocked;
}
long in_context(InputBox *, object *, double x, double y, long m)
{
    heard_mouse("boxcontextmenu", x, y, m);
    return g_contextmenu_answer;
}
// Escape is refused whatever g_key_answer says, since the focus test needs a key that the box
// hears but does not claim. The press is recorded before the answer is given.
long in_key(InputBox *, object *, long code, long, long character)
{
    g_heard.push_back("key " + std::to_string(code) + " " + std::to_string(character));
    return code == ruv_keycode_from_juce_keycode(juce::KeyPress::escapeKey) ? 0 : g_key_answer;
}
long in_keyup(InputBox *, object *, long code, long, long)
{
    g_heard.push_back("keyup " + std::to_string(code));
    return 1;
}
long in_focusgained(InputBox *, object *)
{
    g_heard.push_back("focusgained");
    return 0;
}
long in_focuslost(InputBox *, object *)
{
    g_heard.push_back("focuslost");
    return 0;
}

InputBox *inputbox_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<InputBox *>(object_alloc(g_inputbox));
    if (!x) return nullptr;
    if (jbox_new(&x->b, 0, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    jbox_setinlet(&x->b, reinterpret_cast<object *>(x));
    jbox_ready(&x->b);
    return x;
}
void inputbox_free(InputBox *x)
{
    jbox_free(&x->b);
}

// The class is registered once per process and reused by later tests; the early return prevents a
// second registration.
void register_inputbox()
{
    if (g_inputbox) return;
    g_inputbox =
        class_new("inputbox", reinterpret_cast<method>(inputbox_new), reinterpret_cast<method>(inputbox_free),
                  sizeof(InputBox), nullptr, atomtype_gimme, 0);
    g_inputbox->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(g_inputbox, 0);
    // The cast to method discards the signature, and atomtype_cant means arguments arrive as raw C
    // values. A handler's parameters must therefore match what the sender passes, as the compiler
    // cannot check them here.
    auto add = [](auto fn, const char *name) {
        class_addmethod(g_inputbox, reinterpret_cast<method>(fn), name, atomtype_cant, 0);
    };
    add(in_down, "mousedown");
    add(in_drag, "mousedrag");
    add(in_up, "mouseup");
    add(in_delta, "mousedragdelta");
    add(in_wants, "wantsunlockedinteraction");
    add(in_context, "boxcontextmenu");
    add(in_key, "key");
    add(in_keyup, "keyup");
    add(in_focusgained, "focusgained");
    add(in_focuslost, "focuslost");
    class_register(S("box"), g_inputbox);
}

using Mods = juce::ModifierKeys;
// These are JUCE flags, the form that mouse() and click() take. The box hears the kernel's own
// flags instead, so expectations are written with eLeftButton, eCommandKey and the like.
constexpr int kLeft = Mods::leftButtonModifier, kRight = Mods::rightButtonModifier,
              kCtrl = Mods::ctrlModifier;
using Source = juce::MouseInputSource::InputSourceType;

class GuiBoxInput : public PatcherTest {
protected:
    void SetUp() override
    {
        // A skip leaves SetUp here with every pointer still null, yet googletest goes on to call
        // TearDown, which is why that checks each pointer before using it.
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        PatcherTest::SetUp();
        register_inputbox();
        g_heard.clear();
        g_wants_unlocked = 0;
        g_contextmenu_answer = 0;
        g_key_answer = 1;
        p = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        atom av[2];
        atom_setobj(av, p);
        atom_setsym(av + 1, S(""));
        view = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 2, av));
        // The view hands its component back through the pointer argument.
        object_method(view, S("patchercomponent"), &canvas);
        ASSERT_NE(canvas, nullptr);
        host.setBounds(0, 0, 400, 300);
        host.addAndMakeVisible(canvas);
        canvas->setBounds(host.getLocalBounds());
        // This creates the native peer that the mouse and key events are sent through. Showing the
        // window takes effect through the event loop, hence the wait below before the box is made.
        host.addToDesktop(0);
        host.setVisible(true);
        ruvtest::run_loop_until([&] { return host.isShowing(); });
        // The box is 100 wide and 20 high, so the points used by the tests, such as (50, 10) at
        // its centre, fall inside it.
        box = make_box(p, R"({"ruvclass": "inputbox", "patching_rect": [10, 20, 100, 20]})");
        ASSERT_NE(box, nullptr);
        c = canvas->boxComponentFromBox(box);
        ASSERT_NE(c, nullptr);
    }
    void TearDown() override
    {
        // JUCE keeps the current modifiers in a static, so a button or key left set would carry
        // over into the next test.
        juce::ModifierKeys::currentModifiers = {};
        // The canvas leaves the host before the view that supplied it is freed, and the view goes
        // before the patcher it was built on.
        if (canvas) host.removeChildComponent(canvas);
        host.removeFromDesktop();
        if (view) object_free(view);
        if (p) object_free(p);
        PatcherTest::TearDown();
    }
    // Scrolling back to the origin after the zoom gives each factor the same starting view. The
    // assertion ends only this helper, not the test that called it.
    void zoom(double factor)
    {
        ASSERT_TRUE(canvas->ZoomTo(factor));
        const juce::Point<double> origin(0, 0);
        canvas->scrollViewportTo(&origin, false);
    }
    void lock(bool on) { object_attr_setlong(view, S("locked"), on ? 1 : 0); }
    // The peer point of a box point (canvas units from the box's corner).
    juce::Point<float> at(double bx, double by)
    {
        const double z = canvas->getZoomFactor();
        const int m = c->getMarginForScreen();
        // The offset is cut to whole pixels, so a test point times the zoom should be whole. At
        // zoom 2, (4.5, 12.5) lands 9 and 25 pixels past the margin and reads back exactly; at
        // zoom 1 the halves would be lost.
        return host
            .getLocalPoint(c, juce::Point<int>(m + static_cast<int>(bx * z), m + static_cast<int>(by * z)))
            .toFloat();
    }
    // JUCE works out the kind of event from the change in button flags for that source: a button
    // appearing is a press, the same button at a new place is a drag, and no button is a release.
    // The static modifiers are set first so that code asking for them during the event sees the
    // same state.
    void mouse(juce::Point<float> where, int mods, Source source = Source::mouse)
    {
        time += 1000;  // never a double click
        juce::ModifierKeys::currentModifiers = Mods(mods);
        host.getPeer()->handleMouseEvent(source, where, Mods(mods), 0.0f, 0.0f, time);
    }
    // The release drops the buttons but keeps the keyboard modifiers, and it happens at the same
    // point, so no drag comes between.
    void click(juce::Point<float> where, int mods, int buttons = kLeft)
    {
        mouse(where, mods | buttons);
        mouse(where, mods);
    }
    // This matches by prefix, so "mousedrag" would also pick up "mousedragdelta", and "key" would
    // pick up "keyup".
    std::vector<std::string> heard(const char *prefix)
    {
        std::vector<std::string> out;
        for (auto &h : g_heard)
            if (h.rfind(prefix, 0) == 0) out.push_back(h);
        return out;
    }

    juce::Component host;
    jpatcher *p = nullptr;
    object *view = nullptr;
    PatcherComponent *canvas = nullptr;
    object *box = nullptr;
    BoxComponent *c = nullptr;
    juce::int64 time = 1000000;
};

}  // namespace

TEST_F(GuiBoxInput, BoxPointsAndModifiersAtZoomOneAndTwo)
{
    lock(true);
    struct Case {
        double zoom, x, y;
        int mods;
        long kernel;
    };
    for (const Case &k :
         {Case{1, 30, 5, 0, eLeftButton}, Case{2, 30, 5, 0, eLeftButton},
          Case{2, 4.5, 12.5, kCtrl, eLeftButton | eCommandKey},
          Case{1, 60, 10, Mods::shiftModifier | Mods::altModifier, eLeftButton | eShiftKey | eAltKey}}) {
        // Each case sets its own zoom, so the cases do not depend on their order. The same point
        // (30, 5) must read back unchanged at zoom 1 and 2.
        zoom(k.zoom);
        g_heard.clear();
        click(at(k.x, k.y), k.mods);
        EXPECT_EQ(heard("mousedown"), std::vector<std::string>{point("mousedown", k.x, k.y, k.kernel)})
            << k.zoom;
        ASSERT_EQ(heard("mouseup").size(), 1u) << k.zoom;
    }
}

TEST_F(GuiBoxInput, TheUnlockedCanvasKeepsClicksTheBoxDoesNotClaim)
{
    lock(false);
    struct Case {
        long wants;
        int mods;
        double x, y;
        bool reaches;
        const char *why;
    };
    for (const Case &k : {Case{0, 0, 50, 10, false, "a plain click edits"},
                          Case{0, kCtrl, 50, 10, true, "a command-click operates the box"},
                          Case{1, 0, 50, 10, true, "the box asks for unlocked clicks"},
                          Case{1, 0, 9, 1, false, "but never on an inlet"}}) {
        g_wants_unlocked = k.wants;
        g_heard.clear();
        click(at(k.x, k.y), k.mods);
        EXPECT_EQ(heard("mousedown").size(), k.reaches ? 1u : 0u) << k.why;
        EXPECT_EQ(heard("mouseup").size(), k.reaches ? 1u : 0u) << k.why;
        // Checked after the release: even a click that reached the box must leave the view out of
        // unlocked interaction and the canvas with no gesture in progress.
        EXPECT_EQ(object_attr_getlong(view, S("unlockedinteraction")), 0) << k.why;
        EXPECT_FALSE(canvas->isGestureActive()) << k.why;
    }
    EXPECT_EQ(canvas->getCurrentUseBox(), c) << "the box that asked is in use";
}

TEST_F(GuiBoxInput, ALockedContextClickAsksForTheMenuFirst)
{
    lock(true);
    g_contextmenu_answer = 1;
    click(at(50, 10), 0, kRight);
    // Comparing the whole list shows that a box answering 1 gets no mousedown or mouseup after the
    // menu request.
    EXPECT_EQ(g_heard, std::vector<std::string>{point("boxcontextmenu", 50, 10, eRightButton | ePopupMenu)});

    g_contextmenu_answer = 0;
    g_heard.clear();
    click(at(50, 10), kRuvSuperModifier);
    // The size is asserted before indexing, and only the first two entries are fixed. With the
    // answer 0, the press follows the menu request with the same point and modifiers.
    ASSERT_GE(g_heard.size(), 2u);
    EXPECT_EQ(g_heard[0], point("boxcontextmenu", 50, 10, eLeftButton | eControlKey | ePopupMenu));
    EXPECT_EQ(g_heard[1], point("mousedown", 50, 10, eLeftButton | eControlKey | ePopupMenu));
}

TEST_F(GuiBoxInput, ASecondSourceIsWithheldWhileTheFirstIsDown)
{
    lock(true);
    mouse(at(20, 10), kLeft);
    EXPECT_TRUE(usergesture_isopen(reinterpret_cast<void *>(1))) << "a press opens one user gesture";
    mouse(at(40, 10), kLeft, Source::pen);
    mouse(at(45, 12), kLeft, Source::pen);
    mouse(at(45, 12), 0, Source::pen);
    EXPECT_TRUE(usergesture_isopen(reinterpret_cast<void *>(1))) << "the second source's release keeps it";
    // The mouse button is still down from the first press, so this is a drag of that source. The
    // pen's press, move and release at 40 and 45 must be absent from the list below.
    mouse(at(28, 10), kLeft);
    mouse(at(28, 10), 0);
    EXPECT_FALSE(usergesture_isopen(reinterpret_cast<void *>(1)));
    EXPECT_EQ(g_heard, (std::vector<std::string>{point("mousedown", 20, 10, eLeftButton),
                                                 point("mousedrag", 28, 10, eLeftButton),
                                                 point("mouseup", 28, 10, eLeftButton)}));
}

TEST_F(GuiBoxInput, DeltaDragsReportPixelsAndEndWhereThePressBegan)
{
    lock(true);
    zoom(2);
    jbox_set_mousedragdelta(box, 1);
    mouse(at(20, 5), kLeft);
    const juce::Point<float> start = at(20, 5);
    mouse(start + juce::Point<float>(6, 0), kLeft);
    // A repeat of the same position must report nothing, not a delta of 0 0.
    mouse(start + juce::Point<float>(6, 0), kLeft);
    mouse(start + juce::Point<float>(10, -4), kLeft);
    mouse(start + juce::Point<float>(10, -4), 0);
    // Deltas are steps from the previous position in screen pixels, not divided by the zoom of 2:
    // first 6 0, then 10 - 6 = 4 and -4 - 0 = -4. The release is reported at the press point (20,
    // 5), although the pointer ended elsewhere.
    EXPECT_EQ(g_heard,
              (std::vector<std::string>{
                  point("mousedown", 20, 5, eLeftButton), point("mousedragdelta", 6, 0, eLeftButton),
                  point("mousedragdelta", 4, -4, eLeftButton), point("mouseup", 20, 5, eLeftButton)}));
}

TEST_F(GuiBoxInput, KeysAreReleasedNewestFirstWhenTheFocusGoes)
{
    lock(true);
    reinterpret_cast<jbox *>(box)->canhilite = 1;
    c->notify_canhilite(true);
    c->grabKeyboardFocus();
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return c->hasKeyboardFocus(true); }));
    // The prefix also covers "focuslost", so this shows that the focus was gained once and not
    // dropped in between.
    EXPECT_EQ(heard("focus"), std::vector<std::string>{"focusgained"});
    auto *peer = host.getPeer();
    peer->handleKeyPress(juce::KeyPress('a', 0, 'a'));
    peer->handleKeyPress(juce::KeyPress('b', 0, 'b'));
    // A second press of a key already held acts as a repeat: the list of held keys stays at a and
    // b.
    peer->handleKeyPress(juce::KeyPress('a', 0, 'a'));
    EXPECT_EQ(BoxComponent::getKeysDown().size(), 2u) << "a key held is down once";

    // Escape, which the box leaves alone, hands the focus back to the canvas.
    g_heard.clear();
    peer->handleKeyPress(juce::KeyPress(juce::KeyPress::escapeKey));
    EXPECT_TRUE(
        ruvtest::run_loop_until([&] { return canvas->getContentComponent()->hasKeyboardFocus(false); }));
    const std::string escape = std::to_string(ruv_keycode_from_juce_keycode(juce::KeyPress::escapeKey));
    // The test sends no key releases, so each keyup comes from the box's side losing the focus.
    // Keys were pressed in the order a, b, Escape and come back as Escape, 98 (b), 97 (a), all
    // before "focuslost".
    EXPECT_EQ(g_heard, (std::vector<std::string>{"key " + escape + " 0", "keyup " + escape, "keyup 98",
                                                 "keyup 97", "focuslost"}));
    // The list is reached through the class, not through one component, so a key left in it would
    // still count as down for other boxes.
    EXPECT_TRUE(BoxComponent::getKeysDown().empty());
}
