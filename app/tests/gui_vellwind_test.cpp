// The host device window: where its component and the view's canvas go for the
// host's rectangles, the zoom it hands the view, its coordinate conversions and walk,
// and its component kept over a plain X window standing in for the host's.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

#include "gui_display.h"
#include "patcher/view/vellwind.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jgraphics_types.h"
#include "ruv/object.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

// Last: the X headers define macros (None, Bool, Status) that other headers use as names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// Symbols are interned, so equal text gives the same pointer, and the names used below can be
// compared and looked up by address.
symbol *S(const char *s)
{
    return gensym(s);
}

// A patcher view standing in for the real one: its canvas, its window rectangle and
// zoom, and the messages it hears.
struct FakeView {
    // The object header has to stay first: the object system and this code treat one address both
    // as an object and as a FakeView.
    object ob;
    double windowrect[4];
    double zoomfactor;
    double bgcolor[4];
    juce::Component *canvas;
    // Pointers to the fixture's members, because the object system allocates this struct by size
    // alone and runs no C++ constructor for a vector held here.
    std::vector<std::string> *heard;
};

void fv_getcomponent(FakeView *x, juce::Component **out)
{
    *out = x->canvas;
}
// The flag arrives in a pointer-sized argument but is a number, so it is cast back and recorded by
// value: 1 is heard as "activate 1".
void fv_activate(FakeView *x, void *flag)
{
    x->heard->push_back("activate " + std::to_string(reinterpret_cast<intptr_t>(flag)));
}
void fv_seteventcontextparam(FakeView *x, void *)
{
    x->heard->push_back("seteventcontextparam");
}

// The static local makes the class once, on first use, and every later test shares it. The
// attributes read and write the struct by byte offset, so a field's type and length must match its
// registration here.
ruvclass *fake_view_class()
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("vellwind_test_view", nullptr, nullptr, sizeof(FakeView), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(fv_getcomponent), "getcomponent", atomtype_cant, 0);
        class_addmethod(k, reinterpret_cast<method>(fv_activate), "activate", atomtype_cant, 0);
        class_addmethod(k, reinterpret_cast<method>(fv_seteventcontextparam), "seteventcontextparam",
                        atomtype_cant, 0);
        symbol *f64 = gensym("float64");
        class_addattr(k, attr_offset_array_new("windowrect", f64, 4, 0, nullptr, nullptr, 0,
                                               offsetof(FakeView, windowrect)));
        class_addattr(
            k, attr_offset_new("zoomfactor", f64, 0, nullptr, nullptr, offsetof(FakeView, zoomfactor)));
        class_addattr(
            k, attr_offset_array_new("bgcolor", f64, 4, 0, nullptr, nullptr, 0, offsetof(FakeView, bgcolor)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

class Vellwind : public ::testing::Test {
protected:
    // Runs before each test, so the class set-up is called repeatedly in one process. The view is
    // filled in and registered under a unique name before a window is made for it.
    void SetUp() override
    {
        vellwind_initclass();
        view = static_cast<FakeView *>(object_alloc(fake_view_class()));
        view->heard = &heard;
        view->canvas = &canvas;
        view->zoomfactor = 1;
        object_register(S("nobox"), symbol_unique(), view);  // windows attach to their view
        const double bg[4] = {0, 0.5, 0, 0.25};
        std::copy(bg, bg + 4, view->bgcolor);
    }
    // Windows go before the view they are attached to. The canvas is a fixture member, so it
    // outlives both.
    void TearDown() override
    {
        for (object *w : windows) object_free(w);
        object_free(view);
    }
    // The rectangle is written to the view first because a new window reads it from there. All
    // windows of a test share this view, so a second call overwrites the rectangle. A refused
    // window gives null and is not kept for freeing.
    object *make(double x, double y, double w, double h)
    {
        const double r[4] = {x, y, w, h};
        std::copy(r, r + 4, view->windowrect);
        atom a;
        atom_setobj(&a, view);
        auto *o = static_cast<object *>(object_new_typed(S("nobox"), S("vellwind"), 1, &a));
        if (o) windows.push_back(o);
        return o;
    }
    rect bounds(object *w)
    {
        rect r{};
        object_method(w, S("getrect"), &r);
        return r;
    }
    // %g drops the fraction of whole numbers, so 301.0 prints as "301" and rectangles compare as
    // short strings.
    std::string text(const rect &r)
    {
        char b[96];
        std::snprintf(b, sizeof b, "%g %g %g %g", r.x, r.y, r.width, r.height);
        return b;
    }
    std::string text(const juce::Rectangle<int> &r)
    {
        return text(rect{double(r.getX()), double(r.getY()), double(r.getWidth()), double(r.getHeight())});
    }

    FakeView *view = nullptr;
    juce::Component canvas;
    std::vector<std::string> heard;
    std::vector<object *> windows;
};

TEST_F(Vellwind, IsMadeOnlyForAViewAndTakesItsWindowRectangle)
{
    EXPECT_EQ(object_new_typed(S("nobox"), S("vellwind"), 0, nullptr), nullptr);
    atom n;
    atom_setlong(&n, 3);
    EXPECT_EQ(object_new_typed(S("nobox"), S("vellwind"), 1, &n), nullptr);
    // The view's size is rounded to whole pixels: 300.5 becomes 301 and 200.4 becomes 200.
    EXPECT_EQ(text(bounds(make(0, 0, 300.5, 200.4))), "0 0 301 200");
    EXPECT_EQ(text(bounds(make(10, 20, 30, 40))), "10 20 30 40");
    EXPECT_EQ(object_method(windows[0], S("getassoc")), &view->ob);
    EXPECT_EQ(object_method(windows[0], S("getwind")), windows[0]);
}

TEST_F(Vellwind, TheHostsRectanglesPlaceTheComponentAndTheCanvas)
{
    object *w = make(0, 0, 100, 100);
    object_attr_setparse(w, S("scalefactor"), "2.");
    EXPECT_EQ(view->zoomfactor, 2);
    EXPECT_EQ(text(bounds(w)), "0 0 100 100");  // no rectangles yet
    object_attr_setparse(w, S("devicerects"), "100 50 400 300 20 10");
    EXPECT_EQ(text(bounds(w)), "0 0 100 100");  // six values: nothing moves
    object_method(w, S("vis"));                 // no host window: shown nowhere
    object_attr_setparse(w, S("devicerects"), "100 50 400 300 20 10 200 150");
    // The last four values are the visible part within the device: 100 + 20 = 120 and 50 + 10 =
    // 60, at size 200 by 150.
    EXPECT_EQ(text(bounds(w)), "120 60 200 150");
    // The canvas keeps the full device size and is shifted back by the visible part's offset, so
    // device point 20, 10 falls on the component's corner.
    EXPECT_EQ(text(canvas.getBounds()), "-20 -10 400 300");
    EXPECT_EQ(canvas.getParentComponent() != nullptr, true);
    EXPECT_FALSE(canvas.getParentComponent()->isOnDesktop());
    object_method(w, S("invis"));
    // Hiding detaches the canvas, which belongs to the view and not to the window.
    EXPECT_EQ(canvas.getParentComponent(), nullptr);
}

TEST_F(Vellwind, PointsConvertBetweenTheCanvasAndTheScreen)
{
    object *w = make(40, 30, 100, 100);
    // Doubles go by a direct call, as the view makes it.
    ruvclass *c = class_findbyname(S("nobox"), S("vellwind"));
    // The method has to be cast to its exact signature, since object_method passes pointer-sized
    // arguments and doubles travel differently.
    auto to_screen = reinterpret_cast<void (*)(object *, long *, long *, double, double)>(
        class_method(c, S("canvastoscreen")));
    long sx = 0, sy = 0;
    to_screen(w, &sx, &sy, 10.5, 20.4);
    EXPECT_EQ(sx, 40 + 11);
    EXPECT_EQ(sy, 30 + 20);
    double cx = 0, cy = 0;
    // Whole screen coordinates fit in pointer-sized arguments, so object_method will do: 45 - 40 =
    // 5 and 31 - 30 = 1.
    object_method(w, S("screentocanvas"), reinterpret_cast<void *>(45L), reinterpret_cast<void *>(31L), &cx,
                  &cy);
    EXPECT_EQ(cx, 5);
    EXPECT_EQ(cy, 1);
}

// A non-zero answer ends the walk, zero lets it go on.
long count_and_stop(object *, void *data, object *, void *)
{
    ++*static_cast<int *>(data);
    return 1;
}

long count_all(object *, void *data, object *, void *)
{
    ++*static_cast<int *>(data);
    return 0;
}

TEST_F(Vellwind, TheWalkVisitsEveryWindowUntilAnAnswerStopsIt)
{
    make(0, 0, 10, 10);
    make(0, 0, 10, 10);
    ruvclass *c = class_findbyname(S("nobox"), S("vellwind"));
    method iterate = class_method(c, S("iterate"));
    using Fn = long (*)(object *, void *, object *, void *);
    int calls = 0;
    reinterpret_cast<void (*)(void *, Fn, void *)>(iterate)(nullptr, count_all, &calls);
    // Exactly two, which also relies on TearDown having freed the windows of earlier tests.
    EXPECT_EQ(calls, 2);
    calls = 0;
    reinterpret_cast<void (*)(void *, Fn, void *)>(iterate)(nullptr, count_and_stop, &calls);
    EXPECT_EQ(calls, 1);
}

class GuiVellwind : public Vellwind {};

TEST_F(GuiVellwind, TheComponentIsKeptOverTheHostsWindow)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display";
    Display *d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    const Window host = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 400, 300, 0, 0, 0xffffff);
    XMapWindow(d, host);
    // The toolkit talks to the server on another connection, so the host window must exist there
    // before its id is handed over.
    XSync(d, False);
    object *w = make(0, 0, 100, 100);
    object_attr_setparse(w, S("devicerects"), "10 20 300 200 0 0 300 200");
    atom handle;
    atom_setobj(&handle, reinterpret_cast<void *>(host));
    object_attr_setvalueof(w, S("windowhandle"), 1, &handle);
    object_method(w, S("vis"));
    // The returned pointer is the X window id itself, cast; it must not be dereferenced.
    auto *native = static_cast<Window *>(object_method(w, S("getsyswind")));
    ASSERT_NE(native, nullptr);
    // Its window belongs to the host's, over the visible part of the device.
    const auto transient_for = [&] {
        Window parent = 0;
        return XGetTransientForHint(d, reinterpret_cast<Window>(native), &parent) ? parent : Window(0);
    };
    // Polled while the loop runs, because the hint is set through the toolkit's own connection.
    EXPECT_TRUE(ruvtest::run_loop_until([&] { return transient_for() == host; }));
    EXPECT_EQ(std::find(heard.begin(), heard.end(), "seteventcontextparam") != heard.end(), true);
    // The component paints the view's background, opaque.
    juce::Component *c = canvas.getParentComponent();
    ASSERT_NE(c, nullptr);
    const juce::Image image = ruvtest::write_component_picture(*c, "vellwind_in_host.png");
    EXPECT_EQ(image.getPixelAt(5, 5).getGreen(), juce::Colour::fromFloatRGBA(0, 0.5f, 0, 1).getGreen());
    // The view's background has alpha 0.25, yet the component must paint it at full alpha.
    EXPECT_EQ(image.getPixelAt(5, 5).getAlpha(), 255);
    object_method(w, S("invis"));
    EXPECT_FALSE(c->isOnDesktop());
    XDestroyWindow(d, host);
    XCloseDisplay(d);
}

}  // namespace
