// Desktop overlays under the launcher's private X server: a borderless temporary
// window hidden until shown, painted by its owner through a context that exists only
// while it paints, hit where the owner says, mouse messages to the owner, and fades
// that tick on a clock the test controls. Without a display there are no overlays.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "graphics/jgraphics/jdesktopui_internal.h"
#include "gui_display.h"
#include "ruv/class.h"
#include "ruv/jdesktopui.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "test_atoms.h"

namespace {

struct Owner {
    object ob;
    int paints;
    bool had_context;
    double last_alpha_seen;
    pt last_down;
    long last_modifiers;
    int downs;
    double wheel_x, wheel_y;
};

uint32_t g_now = 1000;
uint32_t test_clock()
{
    return g_now;
}

void owner_paint(Owner *o, t_jdesktopui *x)
{
    ++o->paints;
    t_jgraphics *g = jdesktopui_get_jgraphics(x);
    o->had_context = g != nullptr;
    if (!g) return;
    jgraphics_set_source_rgba(g, 1, 0, 0, 1);
    jgraphics_rectangle(g, 0, 0, 20, 20);
    jgraphics_fill(g);
}

long owner_hittest(Owner *, t_jdesktopui *, long px, long)
{
    return px < 10;
}

void owner_mousewheel(Owner *o, t_jdesktopui *, pt where, long, double dx, double dy)
{
    o->last_down = where;
    o->wheel_x = dx;
    o->wheel_y = dy;
}

void owner_mousedown(Owner *o, t_jdesktopui *, pt where, long modifiers)
{
    ++o->downs;
    o->last_down = where;
    o->last_modifiers = modifiers;
}

ruvclass *owner_class(bool with_hittest)
{
    static ruvclass *classes[2] = {nullptr, nullptr};
    ruvclass *&c = classes[with_hittest ? 1 : 0];
    if (c) return c;
    c = class_new(with_hittest ? "overlaytest_hitowner" : "overlaytest_owner", nullptr, nullptr,
                  sizeof(Owner), nullptr, 0);
    class_addmethod(c, ruvtest::as_method(owner_paint), "paint", atomtype_cant, 0);
    class_addmethod(c, ruvtest::as_method(owner_mousedown), "mousedown", atomtype_cant, 0);
    class_addmethod(c, ruvtest::as_method(owner_mousewheel), "mousewheel", atomtype_cant, 0);
    if (with_hittest) class_addmethod(c, ruvtest::as_method(owner_hittest), "hittest", atomtype_cant, 0);
    class_register(gensym("nobox"), c);
    return c;
}

struct Overlay {
    explicit Overlay(bool with_hittest = true, rect r = {40, 40, 20, 20})
        : owner(static_cast<Owner *>(object_alloc(owner_class(with_hittest))))
    {
        owner->paints = owner->downs = 0;
        owner->had_context = false;
        x = jdesktopui_new(&owner->ob, 0, &r);
    }
    ~Overlay()
    {
        jdesktopui_destroy(x);
        object_free(owner);
        jdesktopui_setclock(nullptr);
    }
    Overlay(const Overlay &) = delete;
    Overlay &operator=(const Overlay &) = delete;

    // The red of the owner's square as painted now, at the overlay's alpha.
    int painted_alpha()
    {
        const juce::Image shot = x->createComponentSnapshot(x->getLocalBounds());
        return shot.getPixelAt(5, 5).getAlpha();
    }

    Owner *owner;
    t_jdesktopui *x;
};

TEST(DesktopOverlay, ThereIsNoneWithoutADisplay)
{
    if (ruvtest::has_display()) GTEST_SKIP() << "runs without a display";
    Owner o{};
    const rect r{0, 0, 10, 10};
    EXPECT_EQ(jdesktopui_new(&o.ob, 0, &r), nullptr);
    // Every call takes the null overlay.
    jdesktopui_setvisible(nullptr, 1);
    jdesktopui_setfadetimes(nullptr, 1, 1);
    jdesktopui_redraw(nullptr);
    EXPECT_EQ(jdesktopui_get_jgraphics(nullptr), nullptr);
    rect out{1, 2, 3, 4};
    jdesktopui_getrect(nullptr, &out);
    EXPECT_EQ(out.x, 0);
    EXPECT_EQ(out.width, 0);
}

class GuiDesktopOverlay : public testing::Test {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest";
    }
};

TEST_F(GuiDesktopOverlay, IsABorderlessTemporaryWindowHiddenUntilShown)
{
    Overlay o(true, rect{10.4, 20.6, 50.5, 30.2});
    ASSERT_NE(o.x, nullptr);
    ASSERT_NE(o.x->getPeer(), nullptr);
    const int style = o.x->getPeer()->getStyleFlags();
    EXPECT_EQ(style & ~juce::ComponentPeer::windowIsSemiTransparent, 0x402);
    EXPECT_NE(style & juce::ComponentPeer::windowIsSemiTransparent, 0);
    EXPECT_FALSE(o.x->isOpaque());
    EXPECT_FALSE(o.x->isVisible());
    rect r;
    jdesktopui_getrect(o.x, &r);
    EXPECT_EQ(r.x, 10);
    EXPECT_EQ(r.y, 21);
    EXPECT_EQ(r.width, 51);
    EXPECT_EQ(r.height, 30);
    jdesktopui_setposition(o.x, 100.5, 7);
    jdesktopui_getrect(o.x, &r);
    EXPECT_EQ(r.x, 101);
    EXPECT_EQ(r.y, 7);

    EXPECT_EQ(jdesktopui_get_jgraphics(o.x), nullptr);
    jdesktopui_setvisible(o.x, 1);
    EXPECT_TRUE(o.x->isVisible());
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return o.owner->paints > 0; }));
    EXPECT_TRUE(o.owner->had_context);
    EXPECT_EQ(jdesktopui_get_jgraphics(o.x), nullptr);
    EXPECT_EQ(o.painted_alpha(), 255);
    jdesktopui_setvisible(o.x, 0);
    EXPECT_FALSE(o.x->isVisible());
}

TEST_F(GuiDesktopOverlay, IsHitWhereItsOwnerSays)
{
    Overlay picky(true);
    Overlay plain(false);
    ASSERT_NE(picky.x, nullptr);
    ASSERT_NE(plain.x, nullptr);
    struct Case {
        int x, y;
        bool picky, plain;
    };
    const Case cases[] = {
        {0, 0, true, true}, {9, 19, true, true}, {10, 5, false, true}, {19, 19, false, true}};
    for (const Case &c : cases) {
        EXPECT_EQ(picky.x->hitTest(c.x, c.y), c.picky) << c.x << "," << c.y;
        EXPECT_EQ(plain.x->hitTest(c.x, c.y), c.plain) << c.x << "," << c.y;
    }

    // A press reaches the owner at whole overlay coordinates (the nearest) with the
    // kernel's modifiers.
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Time now = juce::Time::getCurrentTime();
    const juce::MouseEvent press(source, {3.7f, 4.2f}, juce::ModifierKeys::shiftModifier, 1.0f, 0.0f, 0.0f,
                                 0.0f, 0.0f, picky.x, picky.x, now, {3.7f, 4.2f}, now, 1, false);
    picky.x->mouseDown(press);
    EXPECT_EQ(picky.owner->downs, 1);
    EXPECT_EQ(picky.owner->last_down.x, 4);
    EXPECT_EQ(picky.owner->last_down.y, 4);
    EXPECT_NE(picky.owner->last_modifiers & 2, 0);  // shift
    picky.x->mouseUp(press);                        // no "mouseup" method: nothing is sent
    EXPECT_EQ(picky.owner->downs, 1);
}

TEST_F(GuiDesktopOverlay, FadesInAndOutOnTheTicksOfItsTimer)
{
    Overlay o;
    ASSERT_NE(o.x, nullptr);
    jdesktopui_setclock(test_clock);
    g_now = 5000;
    jdesktopui_setfadetimes(o.x, 300, 200);

    jdesktopui_setvisible(o.x, 1);
    EXPECT_TRUE(o.x->isVisible());
    EXPECT_EQ(o.x->alpha, 0.0f);
    EXPECT_TRUE(o.x->isTimerRunning());
    EXPECT_EQ(o.x->getTimerInterval(), 33);

    struct Tick {
        uint32_t at;
        float alpha;
        bool running, visible;
        int painted;  // the alpha the owner's square is painted with
    };
    // A first tick at once (as the toolkit's timer may give) is the fade's start.
    const Tick fade_in[] = {{5000, 0.0f, true, true, 0},
                            {5099, 0.33f, true, true, 84},
                            {5150, 0.5f, true, true, 128},
                            {5400, 1.0f, false, true, 255}};
    for (const Tick &t : fade_in) {
        g_now = t.at;
        o.x->timerCallback();
        EXPECT_NEAR(o.x->alpha, t.alpha, 1e-6) << t.at;
        EXPECT_EQ(o.x->isTimerRunning(), t.running) << t.at;
        EXPECT_NEAR(o.painted_alpha(), t.painted, 1) << t.at;
    }
    // Shown at alpha 1: nothing more happens.
    jdesktopui_setvisible(o.x, 1);
    EXPECT_FALSE(o.x->isTimerRunning());

    jdesktopui_setvisible(o.x, 0);
    EXPECT_TRUE(o.x->isTimerRunning());
    g_now += 100;
    o.x->timerCallback();
    EXPECT_NEAR(o.x->alpha, 0.5f, 1e-6);
    EXPECT_TRUE(o.x->isVisible());
    // Shown again half way: the rest of the fade-in, from where it is.
    jdesktopui_setvisible(o.x, 1);
    EXPECT_EQ(o.x->fade_end, g_now + 150);
    g_now += 150;
    o.x->timerCallback();
    EXPECT_EQ(o.x->alpha, 1.0f);

    // A hide during a fade-out runs from alpha 1 to hidden.
    jdesktopui_setvisible(o.x, 0);
    EXPECT_EQ(o.x->alpha, 1.0f);
    g_now += 250;
    o.x->timerCallback();
    EXPECT_EQ(o.x->alpha, 0.0f);
    EXPECT_FALSE(o.x->isVisible());
    EXPECT_FALSE(o.x->isTimerRunning());
    // Hidden already, it has nothing to fade out.
    jdesktopui_setvisible(o.x, 0);
    EXPECT_FALSE(o.x->isVisible());
    EXPECT_FALSE(o.x->isTimerRunning());

    // Without fade times both ways are immediate and the alpha stays 1.
    jdesktopui_setfadetimes(o.x, 0, 0);
    jdesktopui_setvisible(o.x, 1);
    EXPECT_TRUE(o.x->isVisible());
    EXPECT_EQ(o.x->alpha, 1.0f);
    EXPECT_FALSE(o.x->isTimerRunning());
    jdesktopui_setvisible(o.x, 0);
    EXPECT_FALSE(o.x->isVisible());
    EXPECT_EQ(o.x->alpha, 1.0f);
}

TEST_F(GuiDesktopOverlay, RealFadesStopOnceTheyReachTheEnd)
{
    Overlay o;
    ASSERT_NE(o.x, nullptr);
    jdesktopui_setfadetimes(o.x, 150, 150);
    jdesktopui_setvisible(o.x, 1);
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return !o.x->isTimerRunning(); }, 5000));
    EXPECT_EQ(o.x->alpha, 1.0f);
    const int paints = o.owner->paints;
    ruvtest::run_loop(150);
    EXPECT_LE(o.owner->paints, paints + 1);  // no further ticks repaint it
    jdesktopui_setvisible(o.x, 0);
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return !o.x->isVisible(); }, 5000));
    EXPECT_FALSE(o.x->isTimerRunning());
}

}  // namespace
