// The GL window on the private X server: its patcher window, the rectangle attributes,
// full screen and the window flags with the rebuilds they need, the modifier words of
// its events, and what it draws read back through the server.
#include <GL/gl.h>
#include <gtest/gtest.h>
// After the test framework: its names clash with the X macros.
#include <GL/glx.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "console_capture.h"
#include "gui_display.h"
#include "orvane_windows_test_support.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/jgraphics_types.h"
#include "ruv/jmouse.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "tzl_glwindow.h"

namespace {

// Each test builds a GlWindow, which makes a tzl_gl_window and a client that listens under its
// name, then sets attributes or calls methods and compares what comes back. Results are read from
// the window's attributes, from the structs behind them, from the view's event records or from the
// server's pixels. The client's messages gather in the fixture's heard list, which a test clears
// just before the step it examines. Where a change needs the event loop to take effect, the test
// runs the loop first, for a fixed time or until a condition holds.
symbol *S(const char *text)
{
    return gensym(text);
}

template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(fn);
}

// A client of the view's name: what it is told, in order.
struct Client {
    // The object header stays first, because the block from tzl_object_alloc is used directly as a
    // Client.
    object ob;
    // A pointer to the fixture's list, not a list of its own: no C++ constructor runs on memory
    // from tzl_object_alloc.
    std::vector<std::string> *heard;
};

// Keeps only the message name; sender and data are dropped, so tests can compare order and kind
// but not content.
void *client_notify(Client *x, symbol *, symbol *msg, void *, void *)
{
    x->heard->push_back(msg->name);
    return nullptr;
}

t_tzl_class *clientClass()
{
    // The static's initializer runs once per process, so the class is registered once however many
    // fixtures are made.
    static t_tzl_class *c = [] {
        t_tzl_class *made = tzl_class_new("glwindowtest_client", nullptr, nullptr, sizeof(Client), 0);
        tzl_class_addmethod(made, M(client_notify), "notify", (long)TZL_METHOD_PRIVATE);
        tzl_class_register(made);
        return made;
    }();
    return c;
}

// A GL window named as a matrix window would name it, with a client listening.
struct GlWindow {
    tzl_gl_window *w = nullptr;
    Client *client = nullptr;
    std::vector<std::string> heard;

    // Order matters here: the engine is bound and its classes set up before the window is made,
    // and the window is named before the client attaches, so the list does not hold messages from
    // the naming itself. The set-up calls run again for each fixture in the process.
    explicit GlWindow(const char *name, long visible = 1, bool withArguments = true)
    {
        // As the engine's start leaves the kernel: messages reach engine objects.
        tzl_engine_bind();
        jpatcher_api_init();
        tzl_gl_window_init();
        atom a[2];
        atom_setobj(a, nullptr);
        atom_setlong(a + 1, visible);
        // Without arguments the count is 0 and the atoms are not offered, so the window is made
        // with its defaults.
        w = static_cast<tzl_gl_window *>(tzl_object_new(S("tzl_gl_window"), withArguments ? 2L : 0L, a));
        if (w && name) tzl_attr_setsym(w, S("name"), S(name));
        client = static_cast<Client *>(tzl_object_alloc(clientClass()));
        // Set before the attach below, since client_notify follows this pointer without a check.
        client->heard = &heard;
        if (name) tzl_object_attach(S(name), client);
        ruvtest::run_loop(50);
    }
    // The window goes first, while the client and its list still exist, so messages sent during
    // its freeing have somewhere to land. The list itself is destroyed only after this body, so it
    // also outlives the last run of the loop.
    ~GlWindow()
    {
        if (w) tzl_object_free(w);
        if (client) tzl_object_free(client);
        ruvtest::run_loop(20);
    }
    std::vector<long> longs(const char *attr, long count)
    {
        // Prefilled with -99, so an element the getter leaves unwritten shows up in the comparison
        // instead of passing as 0.
        std::vector<long> out(count, -99);
        tzl_attr_getlong_array(w, S(attr), count, out.data());
        return out;
    }
    // The count is the length of the list, so a short list sets only the leading elements: {5} for
    // "rect" passes the left edge alone.
    void set(const char *attr, std::vector<long> values)
    {
        tzl_attr_setlong_array(w, S(attr), (long)values.size(), values.data());
        ruvtest::run_loop(20);
    }
    // Reads the patcher from the platform window at each call instead of keeping it. Needs a
    // window that was made, as neither pointer is checked.
    object *patcher() const { return static_cast<tzl_gl_window_impl *>(w->platform_window)->patcher; }
};

TEST(GuiGlWindow, MadeWindowIsAPatcherWindowWithItsViewAsSurface)
{
    GlWindow win("glw_made");
    ASSERT_NE(win.w, nullptr);
    ASSERT_NE(win.w->platform_window, nullptr);
    ASSERT_NE(win.patcher(), nullptr);
    EXPECT_NE(jpatcher_get_firstview(win.patcher()), nullptr);
    // The attribute holds corners: left 100, top 100, right 420, bottom 340, so the default window
    // is 320 by 240.
    EXPECT_EQ(win.longs("rect", 4), (std::vector<long>{100, 100, 420, 340}));
    void *native = nullptr;
    // Engine methods hand back their error code as a pointer, so nullptr here means no error; the
    // handle itself comes out through the argument.
    EXPECT_EQ(tzl_object_method(win.w, S("getnative_window"), &native), nullptr);
    EXPECT_NE(native, nullptr);
    EXPECT_EQ(tzl_attr_getsym(win.w, S("name")), S("glw_made"));
}

// Atoms 3 to 7 of an event record are the modifiers, in the order command, shift, caps lock,
// option, control. Atoms 0 to 2 of a mouse record are x, y and the button.
std::vector<long> modifierAtoms(const tzl_gl_event_record &r)
{
    std::vector<long> out;
    for (int i = 3; i < 8; ++i) out.push_back((long)atom_getlong(&r.atoms[i]));
    return out;
}

TEST(GuiGlWindow, RectanglesClampAndReadBack)
{
    GlWindow win("glw_rects");
    ASSERT_NE(win.w, nullptr);
    // The cases run in order on one window, so each starts from the rectangle the last one left.
    // "rect" takes corners, so {10, 20, 5, 5} gives a width of -5, raised to 1. "pos" with four
    // values takes a width and height after the position, and a lone "rect" value moves the left
    // edge while the size stays 70 by 80.
    struct Case {
        const char *attr;
        std::vector<long> values;
        std::vector<long> pos, size;
    } cases[] = {
        {"rect", {10, 20, 330, 260}, {10, 20}, {320, 240}},
        {"rect", {10, 20, 5, 5}, {10, 20}, {1, 1}},
        {"size", {0, -5}, {10, 20}, {1, 1}},
        {"size", {200, 100}, {10, 20}, {200, 100}},
        {"pos", {30, 40}, {30, 40}, {200, 100}},
        {"pos", {50, 60, 70, 80}, {50, 60}, {70, 80}},
        {"rect", {5}, {5, 60}, {70, 80}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.attr) + " " + std::to_string(c.values[0]));
        win.set(c.attr, c.values);
        EXPECT_EQ(win.longs("pos", 2), c.pos);
        EXPECT_EQ(win.longs("size", 2), c.size);
        // Unlike the attribute "rect", the method getrect answers position and size, not corners.
        int64_t r[4] = {0, 0, 0, 0};
        EXPECT_EQ(tzl_object_method(win.w, S("getrect"), r), nullptr);
        EXPECT_EQ((std::vector<long>{(long)r[0], (long)r[1], (long)r[2], (long)r[3]}),
                  (std::vector<long>{c.pos[0], c.pos[1], c.size[0], c.size[1]}));
        // The view draws over the whole window.
        EXPECT_EQ((std::vector<long>(win.w->view->view_frame, win.w->view->view_frame + 4)),
                  (std::vector<long>{0, 0, c.size[0], c.size[1]}));
    }
    EXPECT_EQ(tzl_object_method(win.w, S("getrect"), nullptr), (void *)TZL_ERR_INVALID_PTR);

    GlWindow bare(nullptr, 1, false);
    ASSERT_NE(bare.w, nullptr);
    // As made; the system may keep the open window on the screen.
    int64_t made[4] = {-1, -1, -1, -1};
    tzl_object_method(bare.w, S("getrect"), made);
    EXPECT_EQ((std::vector<long>{(long)made[0], (long)made[1], (long)made[2], (long)made[3]}),
              (std::vector<long>{0, 0, 1, 1}));
    EXPECT_EQ(tzl_attr_getlong(bare.w, S("border")), 0);
}

TEST(GuiGlWindow, FullScreenRebuildsOnlyWhereTheWindowFlagsDiffer)
{
    {
        // A window made invisible refuses full screen: the attribute still reads 0 after being set
        // to 1.
        GlWindow hidden("glw_hidden", 0);
        tzl_attr_setlong(hidden.w, S("fullscreen"), 1);
        EXPECT_EQ(tzl_attr_getlong(hidden.w, S("fullscreen")), 0);
    }
    // Entering full screen rebuilds only the borderless window. A rebuild is recognised by the
    // messages its clients hear: block, then dest_closing for the old context, then unblock.
    struct Case {
        const char *name;
        long border;
        std::vector<std::string> entering;
    } cases[] = {
        {"glw_plain", 1, {}},
        {"glw_borderless", 0, {"block", "dest_closing", "unblock"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GlWindow win(c.name);
        tzl_attr_setlong(win.w, S("border"), c.border);
        // A context to close: the first make_current makes it.
        EXPECT_EQ(tzl_gl_context_view_make_current(win.w->view), 0);
        EXPECT_NE(win.w->view->view_context, nullptr);
        // Drops what the border change and the first context caused, so only the switch to full
        // screen is judged.
        win.heard.clear();
        tzl_attr_setlong(win.w, S("fullscreen"), 1);
        ruvtest::run_loop(50);
        EXPECT_EQ(tzl_attr_getlong(win.w, S("fullscreen")), 1);
        std::vector<std::string> blocking;
        // Other notifications may arrive in between, so only the three rebuild messages are kept,
        // in the order heard.
        for (const std::string &h : win.heard)
            if (h == "block" || h == "dest_closing" || h == "unblock") blocking.push_back(h);
        EXPECT_EQ(blocking, c.entering);
        // The window covers the display while full screen and comes back after.
        int64_t screen[4] = {0, 0, 0, 0};
        tzl_object_method(win.w, S("getfsrect"), screen);
        // The resize reaches the window through the event loop, so the test polls for it. Elements
        // 2 and 3 of the screen rectangle are its width and height.
        EXPECT_TRUE(ruvtest::run_loop_until([&] {
            return win.longs("size", 2) == std::vector<long>{(long)screen[2], (long)screen[3]};
        }));
        tzl_attr_setlong(win.w, S("fullscreen"), 0);
        ruvtest::run_loop(50);
        EXPECT_EQ(tzl_attr_getlong(win.w, S("fullscreen")), 0);
        EXPECT_TRUE(ruvtest::run_loop_until([&] {
            return win.longs("rect", 4) == std::vector<long>{100, 100, 420, 340};
        })) << win.longs("rect", 4)[0]
            << " " << win.longs("rect", 4)[2];
        // The system taking the window out of full screen by itself: the attribute
        // follows.
        tzl_attr_setlong(win.w, S("fullscreen"), 1);
        // Waits until full screen has really been reached; otherwise the message below could
        // arrive while the window is still on its way in.
        ASSERT_TRUE(ruvtest::run_loop_until([&] { return win.longs("size", 2)[0] == (long)screen[2]; }));
        atom off;
        atom_setlong(&off, 0);
        // Sent to the patcher, bypassing the GL window's own attribute, so the window can learn of
        // it only by being told.
        object_method_typed(win.patcher(), S("fullscreen"), 1, &off, nullptr);

        EXPECT_TRUE(ruvtest::run_loop_until([&] { return tzl_attr_getlong(win.w, S("fullscreen")) == 0; }));
    }
}

TEST(GuiGlWindow, EventsReachTheViewWithItsModifierWord)
{
    GlWindow win("glw_events");
    ASSERT_NE(win.w, nullptr);
    // The kernel's flags: 1 command, 2 shift, 4 control, 8 option, 256 caps lock.
    // Called as the patcher view calls its key delegate and its mouse listeners.
    object *view = jpatcher_get_firstview(win.patcher());
    object *delegate = static_cast<object *>(object_attr_getobj(view, S("keydelegate")));
    ASSERT_NE(delegate, nullptr);
    using KeyFn = long (*)(object *, object *, long, long, long);
    // Called through a typed pointer, so the signature must match the handler exactly: delegate,
    // view, key code, flags, character.
    reinterpret_cast<KeyFn>(zgetfn(delegate, S("key")))(delegate, view, 65, 2 | 256, 'A');
    // Key records carry each modifier's engine bit, not 0 or 1: shift gives 2 and caps lock,
    // kernel flag 256, gives 4.
    EXPECT_EQ(modifierAtoms(win.w->view->key_record), (std::vector<long>{0, 2, 4, 0, 0}));
    EXPECT_EQ(win.w->view->key_record.kind, S("keydown"));
    reinterpret_cast<KeyFn>(zgetfn(delegate, S("keyup")))(delegate, view, 65, 0, 'A');
    EXPECT_EQ(win.w->view->key_record.kind, S("keyup"));

    using MouseFn = void (*)(object *, object *, double, double, long);
    // Mouse records hold modifiers as 0 or 1. The flags 16 and 32 belong to none of the five, so
    // mouseleave expects zeros; the button is 1 only for press and drag.
    struct Case {
        const char *event;
        long flags;
        const char *kind;
        long button;
        std::vector<long> modifiers;
    } cases[] = {
        {"mousedown", 4, "mouse", 1, {0, 0, 0, 0, 1}},
        {"mousedrag", 1 | 8, "mouse", 1, {1, 0, 0, 1, 0}},
        {"mouseup", 0, "mouse", 0, {0, 0, 0, 0, 0}},
        {"mousemove", 2, "mouseidle", 0, {0, 1, 0, 0, 0}},
        {"mouseenter", 0, "mouseidleout", 0, {0, 0, 0, 0, 0}},
        {"mouseleave", 16 | 32, "mouseidleout", 0, {0, 0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.event);
        auto fn = reinterpret_cast<MouseFn>(zgetfn(delegate, S(c.event)));
        ASSERT_NE(fn, nullptr);
        fn(delegate, view, 12.9, -3.7, c.flags);
        const tzl_gl_event_record &r = win.w->view->mouse_record;
        EXPECT_EQ(r.kind, S(c.kind));
        // Coordinates are cut toward zero: 12.9 becomes 12 and -3.7 becomes -3, where rounding
        // down would give -4.
        EXPECT_EQ(atom_getlong(&r.atoms[0]), 12);
        EXPECT_EQ(atom_getlong(&r.atoms[1]), -3);
        EXPECT_EQ(atom_getlong(&r.atoms[2]), c.button);
        EXPECT_EQ(modifierAtoms(r), c.modifiers);
    }
    // Command 1, shift 2 and option 8 keep their values, control 4 becomes 16 and caps lock 256
    // becomes 4; 512 is dropped, leaving 1 + 2 + 4 + 8 + 16 = 31.
    EXPECT_EQ(tzl_gl_window_modifiers_to_tzl_modifiers(1 | 2 | 4 | 8 | 256 | 512), 31);
}

TEST(GuiGlWindow, WhatTheViewDrawsFillsTheWindow)
{
    GlWindow win("glw_drawn");
    ASSERT_NE(win.w, nullptr);
    win.set("size", {160, 120});
    ASSERT_EQ(tzl_gl_context_view_make_current(win.w->view), 0);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(tzl_gl_context_view_swap(win.w->view), 0);
    // The pixels are read over a separate connection to the server, which is not ordered with the
    // GL commands, so these must be finished first.
    glFinish();
    void *native = nullptr;
    tzl_object_method(win.w, S("getnative_window"), &native);
    ASSERT_NE(native, nullptr);
    ruvtest::run_loop(50);
    const juce::Image seen = windowstest::readWindow(native, 160, 120);
    // Written before the checks, so the picture is there to look at when they fail.
    ruvtest::write_picture(seen, "gl_window_red.png");
    // Two opposite corners and the centre: a surface smaller than the window or offset in it would
    // miss one. The last pixel of 160 by 120 is (159, 119).
    for (auto [x, y] : {std::pair{0, 0}, {159, 119}, {80, 60}})
        EXPECT_EQ(seen.getPixelAt(x, y), juce::Colour(255, 0, 0));
}

TEST(GuiGlWindow, AFailedRebuildStillUnblocksTheClients)
{
    GlWindow win("glw_failing");
    ASSERT_EQ(tzl_gl_context_view_make_current(win.w->view), 0);
    win.heard.clear();
    auto *const alloc = tzl_gl_context_record_alloc;
    // Every context record allocation now fails, which makes the rebuild fail.
    tzl_gl_context_record_alloc = [](long) -> void * { return nullptr; };
    const long result = tzl_gl_window_finish_rebuild(win.w);
    // Put back before any check, since a failing ASSERT returns at once and would leave later
    // tests without contexts.
    tzl_gl_context_record_alloc = alloc;
    EXPECT_NE(result, 0);
    ASSERT_FALSE(win.heard.empty());
    EXPECT_EQ(win.heard.back(), "unblock");
}

TEST(GuiGlWindow, PlatformWindowKeepsItsPlaceTitleAndFrame)
{
    GlWindow win("glw_platform", 0);
    ASSERT_NE(win.w, nullptr);
    // Shown once through the attribute, then moved: hiding and showing again keeps the
    // place it had.
    tzl_attr_setlong(win.w, S("visible"), 1);
    EXPECT_EQ(win.w->shown_before, 1);
    // Corners again: a 160 by 120 window at (200, 150). The later checks of the frame and the
    // display rely on these numbers.
    win.set("rect", {200, 150, 360, 270});
    tzl_attr_setlong(win.w, S("visible"), 0);
    tzl_attr_setlong(win.w, S("visible"), 1);
    ruvtest::run_loop(50);
    EXPECT_EQ(win.longs("rect", 4), (std::vector<long>{200, 150, 360, 270}));

    // The title: an explicit one, else the view's name.
    tzl_attr_setsym(win.w, S("title"), S("A title"));
    EXPECT_EQ(object_attr_getsym(win.patcher(), S("title")), S("A title"));
    EXPECT_EQ(win.w->title_set, 1);
    // An empty title counts as none: title_set falls back to 0 and the patcher shows the name.
    tzl_attr_setsym(win.w, S("title"), S(""));
    EXPECT_EQ(object_attr_getsym(win.patcher(), S("title")), S("glw_platform"));
    EXPECT_EQ(win.w->title_set, 0);

    // Only a change of the view's own "rect" resizes the frame.
    object *view = jpatcher_get_firstview(win.patcher());
    ASSERT_NE(view, nullptr);
    struct Case {
        const char *name;
        void *sender;
        const char *attribute;
        bool resized;
    } cases[] = {
        {"the patcher's rect", win.patcher(), "rect", false},
        {"another attribute of the view", view, "zoomfactor", false},
        {"the view's rect", view, "rect", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        object *attr = object_attr_get(c.sender, S(c.attribute));
        ASSERT_NE(attr, nullptr);
        const long sentinel[4] = {7, 7, 7, 7};
        // The frame is filled with 7s before each call, so a call that leaves it alone can be told
        // from one that writes the right size again.
        std::copy(sentinel, sentinel + 4, win.w->view->view_frame);
        // Called directly, so each case tests the choice by sender and attribute without waiting
        // for a real notification.
        tzl_gl_window_impl_resize_notify(win.w, c.sender, attr);
        const std::vector<long> frame(win.w->view->view_frame, win.w->view->view_frame + 4);
        EXPECT_EQ(frame, c.resized ? (std::vector<long>{0, 0, 160, 120}) : (std::vector<long>{7, 7, 7, 7}));
    }

    // Menu commands routed to the window are answered, as not enabled.
    void *answered = nullptr;
    // The reply comes through the last argument; the returned nullptr only says that the call met
    // no error.
    EXPECT_EQ(tzl_object_method(win.w->platform_window, S("updatecommand"), S("save"), &answered), nullptr);
    EXPECT_EQ(answered, reinterpret_cast<void *>(1));

    // The display under the window's position.
    int64_t screen[4] = {0, 0, 0, 0};
    EXPECT_EQ(tzl_object_method(win.w, S("getfsrect"), screen), nullptr);
    rect expected{};
    jmonitor_getdisplayrect_forpoint(0, &expected, 200, 150);
    EXPECT_EQ(
        (std::vector<long>{(long)screen[0], (long)screen[1], (long)screen[2], (long)screen[3]}),
        (std::vector<long>{(long)expected.x, (long)expected.y, (long)expected.width, (long)expected.height}));
    // Rules out the two rectangles agreeing merely because both are empty.
    EXPECT_GT(screen[2], 0);
}

TEST(GuiGlWindow, NoaccelKeepsTheClientsBlockedUntilItIsOff)
{
    GlWindow win("glw_noaccel");
    ASSERT_EQ(tzl_gl_context_view_make_current(win.w->view), 0);
    win.heard.clear();
    tzl_attr_setlong(win.w, S("noaccel"), 1);
    EXPECT_EQ(win.w->view->view_context, nullptr);
    // The first half of a rebuild only: the context is gone and no unblock follows while noaccel
    // stays on.
    EXPECT_EQ(win.heard, (std::vector<std::string>{"block", "dest_closing"}));
    // Resizing leaves the view's frame alone while nothing draws through GL.
    const std::vector<long> frame(win.w->view->view_frame, win.w->view->view_frame + 4);
    win.set("size", {100, 80});
    EXPECT_EQ(std::vector<long>(win.w->view->view_frame, win.w->view->view_frame + 4), frame);
    win.heard.clear();
    tzl_attr_setlong(win.w, S("noaccel"), 0);
    // Turning noaccel off makes the context at once, with no make_current from the test.
    EXPECT_NE(win.w->view->view_context, nullptr);
    ASSERT_FALSE(win.heard.empty());
    EXPECT_EQ(win.heard.back(), "unblock");
    // The frame catches up with the size set while noaccel was on.
    EXPECT_EQ(std::vector<long>(win.w->view->view_frame, win.w->view->view_frame + 4),
              (std::vector<long>{0, 0, 100, 80}));
}

}  // namespace
