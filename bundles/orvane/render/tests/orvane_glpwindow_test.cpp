// The patcher-box render window: where its surface goes and how its viewport shifts
// for a box's frame, clip and window; under the private X server, a box stand-in whose
// native drawable is a window of the test's own, a render object drawing into the
// pwindow's view, the frames read back through the server, the settings that make a
// new view, and the calls handed on to the box.
#include <GL/gl.h>
#include <gtest/gtest.h>
// After the test framework: its names clash with the X macros.
#include <X11/Xlib.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "bundles/orvane/render/tzl_glpwindow.h"
#include "bundles/orvane/render/tzl_glrender.h"
#include "bundles/orvane/textures/tests/orvane_textures_test_context.h"
#include "bundles/orvane/windows/tests/orvane_windows_test_support.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/typedcall.h"

namespace {

using Rect = std::array<int64_t, 4>;

symbol *S(const char *s)
{
    return gensym(s);
}

// The class functions take the one type `method`, so handlers of differing signatures are cast on
// registration; nothing then checks that the arguments of a call fit the handler.
template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(fn);
}

TEST(PwindowSurface, SurfaceCoversTheVisiblePartAndTheViewportKeepsTheBoxsOrigin)
{
    struct Case {
        // Rectangles are x, y, width, height. Frame, clip and window count y from the top, the
        // expected surface from the window's bottom: the frame at y 40, 100 high, in a window of
        // 300 gives 300 - 40 - 100 = 160. In the second case the clip starts at 80, so the surface
        // is 250 - 80 = 170 wide and the viewport moves by 50 - 80 = -30. An offset is needed only
        // for a cut at the left or bottom, since the viewport's origin is the lower left corner.
        const char *what;
        Rect frame, clip, window;
        int64_t glvisible;
        Rect rect;
        std::array<int64_t, 2> vpoffset;
    } cases[] = {
        {"fully visible", {50, 40, 200, 100}, {0, 0, 400, 300}, {0, 0, 400, 300}, 1, {50, 160, 200, 100}, {0, 0}},
        {"left 30 clipped", {50, 40, 200, 100}, {80, 0, 320, 300}, {0, 0, 400, 300}, 1, {80, 160, 170, 100}, {-30, 0}},
        {"bottom 20 past the clip", {50, 220, 200, 100}, {0, 0, 400, 300}, {0, 0, 400, 300}, 1, {50, 0, 200, 80},
         {0, -20}},
        {"top 10 above the clip", {50, -10, 200, 100}, {0, 0, 400, 300}, {0, 0, 400, 300}, 1, {50, 210, 200, 90},
         {0, 0}},
        {"window at the visible part", {50, 40, 200, 100}, {80, 0, 320, 300}, {80, 40, 170, 100}, 1,
         {0, 0, 170, 100}, {-30, 0}},
        {"right 50 clipped", {300, 40, 150, 100}, {0, 0, 400, 300}, {0, 0, 400, 300}, 1, {300, 160, 100, 100},
         {0, 0}},
        {"entirely outside", {500, 40, 200, 100}, {0, 0, 400, 300}, {0, 0, 400, 300}, 1, {500, 160, 0, 100},
         {0, 0}},
        {"hidden", {50, 40, 200, 100}, {0, 0, 400, 300}, {0, 0, 400, 300}, 0, {-1, -1, 1, 1}, {0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Rect rect{};
        std::array<int64_t, 2> offset{};
        tzl_pwindow_surface_rect(c.frame.data(), c.clip.data(), c.window.data(), c.glvisible, rect.data(),
                                 offset.data());
        // The rectangle and the offset are compared apart, so a failure shows which of the two is
        // wrong.
        EXPECT_EQ(rect, c.rect);
        EXPECT_EQ(offset, c.vpoffset);
    }
}

// --- the hosting box, as the box layer would be ---

struct Box {
    // Must stay the first member, because the box is handed around as a plain object pointer.
    object ob;
    long visible;
    long ready;
    symbol *name;
    tzl_pwindow *pwindow;
    // The X id of the patcher window, handed out as the box's native drawable.
    unsigned long native;
    Rect frame, clip, window;
    // The log of calls that arrived, in order. It is a pointer because object_alloc hands back
    // memory on which no C++ constructor has run; new_box creates it and box_free deletes it.
    std::vector<std::string> *heard;
};

ruvclass *g_box_class = nullptr;

// Stores the name and passes it on to the pwindow, if one is attached by then. An empty argument
// list sets the empty name.
ruv_err box_setname(Box *x, void *, long ac, atom *av)
{
    x->name = ac > 0 && av ? atom_getsym(av) : S("");
    if (x->pwindow) tzl_attr_setsym(x->pwindow, S("name"), x->name);
    return 0;
}
// Each call answers 0, as the box layer's do.
void *box_getnativedrawable(Box *x, void **out)
{
    *out = reinterpret_cast<void *>(x->native);
    return nullptr;
}
void *box_getglobalrect(Box *x, double *r)
{
    for (int i = 0; i < 4; ++i) r[i] = double(x->frame[i]);
    return nullptr;
}
void *box_glview_vis(Box *)
{
    return nullptr;
}
// Hands the box's present rectangles to the pwindow, so a test changes the fields first and then
// lets the call carry them over.
void *box_update_frame(Box *x)
{
    x->heard->push_back("update_frame");
    if (x->pwindow) tzl_pwindow_set_glframes(x->pwindow, x->frame.data(), x->clip.data(), x->window.data());
    return nullptr;
}
void *box_notify_tzl(Box *x, symbol *, symbol *msg, void *, void *)
{
    x->heard->push_back(std::string("notify_tzl ") + msg->name);
    return nullptr;
}
void box_free(Box *x)
{
    delete x->heard;
}

Box *new_box(unsigned long native)
{
    // The class is made once and kept for the whole process, as each test makes a box of its own.
    if (!g_box_class) {
        ruvclass *c = class_new("pwindowtest_box", nullptr, M(box_free), sizeof(Box), nullptr, 0);
        class_addmethod(c, M(box_getnativedrawable), "getnativedrawable", atomtype_cant, 0);
        class_addmethod(c, M(box_getglobalrect), "getglobalrect", atomtype_cant, 0);
        class_addmethod(c, M(box_glview_vis), "glview_vis", atomtype_cant, 0);
        class_addmethod(c, M(box_update_frame), "update_frame", atomtype_cant, 0);
        class_addmethod(c, M(box_notify_tzl), "notify_tzl", atomtype_cant, 0);
        // These attributes lie directly over the struct's fields, so a test can assign
        // box->visible or box->ready and a reader by name sees the new value at once.
        class_addattr(c, attr_offset_new("visible", S("long"), 0, nullptr, nullptr, offsetof(Box, visible)));
        class_addattr(c, attr_offset_new("ready", S("long"), 0, nullptr, nullptr, offsetof(Box, ready)));
        class_addattr(c, attr_offset_new("name", S("symbol"), 0, nullptr, M(box_setname), offsetof(Box, name)));
        class_register(S("nobox"), c);
        g_box_class = c;
    }
    auto *x = static_cast<Box *>(object_alloc(g_box_class));
    x->visible = 1;
    x->name = S("");
    x->native = native;
    x->heard = new std::vector<std::string>;
    return x;
}

// The patcher window the box sits in: a top-level window of the test's own connection,
// its background blue so that what the surface leaves shows.
struct PatcherWindow {
    Display *display = XOpenDisplay(nullptr);
    Window window = 0;
    static constexpr int kWidth = 400, kHeight = 300;
    PatcherWindow()
    {
        if (!display) return;
        // No border, so window coordinates and the pixels read back agree.
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, kWidth, kHeight, 0, 0, 0x0000ff);
        XMapWindow(display, window);
        // Waits until the server has handled the requests; before that, another connection could
        // be given an id the server does not know yet.
        XSync(display, False);
    }
    ~PatcherWindow()
    {
        if (!display) return;
        // The window goes first, as it needs the connection to be destroyed through.
        if (window) XDestroyWindow(display, window);
        XCloseDisplay(display);
    }
    juce::Image read() const
    {
        // Flushes this connection's requests before the picture is taken.
        XSync(display, False);
        return windowstest::readWindow(reinterpret_cast<void *>(window), kWidth, kHeight);
    }
};

const juce::Colour kRed(255, 0, 0), kBlue(0, 0, 255);

// A box, its pwindow and, on demand, a render object for each test. The context and the patcher
// window are members declared first, so they outlive what TearDown frees.
struct GuiPwindow : ::testing::Test {
    RootContext root;
    PatcherWindow patcher;
    Box *box = nullptr;
    tzl_pwindow *pw = nullptr;
    t_tzl_gl_render *render = nullptr;

    void SetUp() override
    {
        ASSERT_NE(root.ctx, nullptr);
        ASSERT_NE(patcher.window, 0u);
        ASSERT_EQ(orvane_view_init(), 0);
        ASSERT_EQ(orvane_render_init(), 0);
        ASSERT_EQ(tzl_pwindow_init(), 0);
        box = new_box(patcher.window);
        box->frame = {50, 40, 200, 100};
        // Clip and window both span the whole patcher window, so the box starts out fully visible.
        box->clip = box->window = {0, 0, 400, 300};
        pw = static_cast<tzl_pwindow *>(tzl_object_new(S("tzl_pwindow"), box));
        ASSERT_NE(pw, nullptr);
        // The box must know its pwindow before it is named, because box_setname passes the name on
        // only then; under that name the render object later finds its destination.
        box->pwindow = pw;
        object_attr_setsym(box, S("name"), S("pwtest"));
    }
    void TearDown() override
    {
        // The reverse of the order of creation: the render object draws into the pwindow's view,
        // and the pwindow was built on the box, whose log must still exist if calls arrive while
        // the others go.
        if (render) tzl_object_free(render);
        if (pw) tzl_object_free(pw);
        if (box) object_free(box);
    }
    // One red frame through a render object drawing to the box's name.
    void drawRed()
    {
        // Made at the first drawing and kept, so that tests can look at the pwindow before
        // anything has drawn. The 1 and the atom's address are the argument count and list, passed
        // as pointers.
        if (!render) {
            atom a;
            atom_setsym(&a, S("pwtest"));
            render = static_cast<t_tzl_gl_render *>(tzl_object_new(S("tzl_gl_render"), reinterpret_cast<void *>(1), &a));
            // A failed assertion leaves this helper only; the calling test goes on.
            ASSERT_NE(render, nullptr);
            const float red[4] = {1, 0, 0, 1};
            tzl_attr_setfloat_array(render, S("erase_color"), 4, red);
        }
        tzl_object_method_typed(render, S("erase"), 0, nullptr, nullptr);
        tzl_object_method_typed(render, S("drawswap"), 0, nullptr, nullptr);
        // Waits for GL to finish, so that the pixels read next belong to this frame.
        glFinish();
    }
    Rect patchRect()
    {
        long r[4] = {0, 0, 0, 0};
        tzl_attr_getlong_array(pw, S("patch_rect"), 4, r);
        return {r[0], r[1], r[2], r[3]};
    }
    // Sets the box's fields as well as calling the pwindow, so that a later update_frame from the
    // box repeats the same rectangles. Answers the pwindow's own result code.
    long frames(const Rect &frame, const Rect &clip, const Rect &window)
    {
        box->frame = frame;
        box->clip = clip;
        box->window = window;
        return (long)(intptr_t)tzl_object_method(pw, S("set_glframes"), frame.data(), clip.data(), window.data());
    }
};

TEST_F(GuiPwindow, RenderObjectFillsOnlyTheVisiblePartOfTheBox)
{
    // Before the first drawing there is no GL context and the surface rectangle is still a 1 by 1
    // placeholder; drawing is what brings both about.
    EXPECT_EQ(tzl_attr_getlong(pw, S("hasgl")), 0);
    EXPECT_EQ(patchRect(), (Rect{0, 0, 1, 1}));
    drawRed();
    ASSERT_EQ(tzl_attr_getlong(pw, S("hasgl")), 1);
    EXPECT_EQ(patchRect(), (Rect{50, 160, 200, 100}));
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{0, 0, 200, 100}));
    juce::Image shown = patcher.read();
    ruvtest::write_picture(shown, "pwindow_box_visible.png");
    // The box covers columns 50 to 249 and rows 40 to 139 from the top. Two probes lie one pixel
    // inside opposite corners, the other two just outside the left and bottom edges.
    EXPECT_EQ(shown.getPixelAt(51, 41), kRed);
    EXPECT_EQ(shown.getPixelAt(248, 138), kRed);
    EXPECT_EQ(shown.getPixelAt(49, 90), kBlue);
    EXPECT_EQ(shown.getPixelAt(150, 141), kBlue);

    // Scrolled: the left 30 pixels of the box leave the visible area.
    EXPECT_EQ(frames({50, 40, 200, 100}, {80, 0, 320, 300}, {0, 0, 400, 300}), 0);
    // Starts from 9, a value the test does not expect, so an attribute that is not written shows
    // up.
    long offset[2] = {9, 9};
    tzl_attr_getlong_array(pw, S("vpoffset"), 2, offset);
    EXPECT_EQ(offset[0], -30);
    EXPECT_EQ(offset[1], 0);
    glGetIntegerv(GL_VIEWPORT, viewport);
    // The viewport keeps the box's full 200 by 100 and starts 30 pixels left of the surface. The
    // 170 pixels that remain thus show columns 30 to 199 of the picture, not the whole picture
    // squeezed.
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{-30, 0, 200, 100}));
    drawRed();
    shown = patcher.read();
    ruvtest::write_picture(shown, "pwindow_box_scrolled.png");
    // Column 70 lies in the strip from 50 to 79 that was cut off, and column 81 just inside the
    // new left edge.
    EXPECT_EQ(shown.getPixelAt(70, 90), kBlue) << "the clipped part shows what is behind";
    EXPECT_EQ(shown.getPixelAt(81, 90), kRed);
    EXPECT_EQ(shown.getPixelAt(248, 90), kRed);
}

TEST_F(GuiPwindow, BoxOutOfSightOrHiddenLeavesNoSurfaceAndAnInvalidView)
{
    drawRed();
    ASSERT_TRUE(pw->view->view_valid);
    // Entirely outside the visible area.
    EXPECT_EQ(frames({500, 40, 200, 100}, {0, 0, 400, 300}, {0, 0, 400, 300}), TZL_ERR_GENERIC);
    EXPECT_FALSE(pw->view->view_valid);
    // The earlier red frame must be gone from the window as well, not merely marked invalid.
    EXPECT_EQ(patcher.read().getPixelAt(100, 90), kBlue);

    // Coming back into sight needs just new rectangles; the same render object then draws again.
    EXPECT_EQ(frames({50, 40, 200, 100}, {0, 0, 400, 300}, {0, 0, 400, 300}), 0);
    drawRed();
    EXPECT_EQ(patcher.read().getPixelAt(100, 90), kRed);
    // Hides the view while the rectangles stay as they are, unlike the first half, where the box
    // moved away.
    tzl_attr_setlong(pw, S("glvisible"), 0);
    EXPECT_EQ(patchRect(), (Rect{-1, -1, 1, 1}));
    EXPECT_FALSE(pw->view->view_valid);
    EXPECT_EQ(tzl_object_method(pw->view, S("is_visible")), nullptr);
    const juce::Image hidden = patcher.read();
    // Two points where the box was and two in the bottom corners of the window, to catch a surface
    // left behind in another place.
    for (auto [x, y] : {std::pair{51, 41}, {150, 90}, {0, 299}, {399, 299}})
        EXPECT_EQ(hidden.getPixelAt(x, y), kBlue) << x << "," << y;
    // Showing it again restores the old rectangle without a new set_glframes, so the frames have
    // to be kept while hidden.
    tzl_attr_setlong(pw, S("glvisible"), 1);
    EXPECT_EQ(patchRect(), (Rect{50, 160, 200, 100}));
    EXPECT_TRUE(pw->view->view_valid);
}

TEST_F(GuiPwindow, VisibilityFollowsTheBoxAndTheOverlapOfFrameAndClip)
{
    // One case is visible; each other one fails for a single reason: the box's flag is off, the
    // frame lies right of the clip, or the frame has no width.
    struct Case {
        long visible;
        Rect frame, clip;
        long expected;
    } cases[] = {
        {1, {50, 40, 200, 100}, {0, 0, 400, 300}, 1},
        {0, {50, 40, 200, 100}, {0, 0, 400, 300}, 0},
        {1, {500, 40, 200, 100}, {0, 0, 400, 300}, 0},
        {1, {50, 40, 0, 100}, {0, 0, 400, 300}, 0},
    };
    for (const Case &c : cases) {
        box->visible = c.visible;
        // The clip also serves as the window. The result is not checked here, as a box out of
        // sight answers an error.
        frames(c.frame, c.clip, c.clip);
        EXPECT_EQ((long)(intptr_t)tzl_object_method(pw, S("getvisible")), c.expected)
            << c.visible << " " << c.frame[0] << " " << c.frame[2];
    }
}

TEST_F(GuiPwindow, ContextSettingMakesANewViewOnlyWhenTheBoxIsReadyAndKeepsTheName)
{
    // The request flag of a depth buffer, among those a view's context was made with.
    constexpr long kDepthFlag = 2;
    // A first drawing makes the context, so that there are creation flags to compare with.
    drawRed();
    tzl_gl_context_view *first = pw->view;
    const long madeWith = first->context_flags;
    ASSERT_NE(madeWith & kDepthFlag, 0);
    tzl_attr_setlong(pw, S("depthbuffer"), 0);
    EXPECT_EQ(pw->view, first) << "not ready: stored only";
    EXPECT_EQ(first->context_flags, madeWith);
    // The setting has reached the view's field, while the flags still describe the context as it
    // was made.
    EXPECT_EQ(first->depthbuffer, 0);
    EXPECT_EQ(tzl_attr_getlong(pw, S("depthbuffer")), 0);

    // The old view is freed before the new one is made, which may then take its
    // place in memory: the new view is known by the context it was made with.
    box->ready = 1;
    // Another setting is changed on purpose: the new context must also lack the depth buffer,
    // which shows that the value stored while the box was not ready is used now.
    tzl_attr_setlong(pw, S("fsaa"), 1);
    ASSERT_NE(pw->view, nullptr);
    EXPECT_EQ(pw->view->context_flags & kDepthFlag, 0) << "ready: recreated on the main thread at once";
    EXPECT_EQ(pw->view->fsaa, 1);
    EXPECT_EQ(pw->view->depthbuffer, 0);
    EXPECT_EQ(pw->view->ownerreshape, 1);
    // The name must lead to the new view, or a render object looking for its destination would
    // miss it.
    EXPECT_EQ(tzl_object_findregistered(S("pwtest")), pw->view);
    EXPECT_EQ(tzl_attr_getsym(pw, S("name")), S("pwtest"));
    drawRed();
    EXPECT_EQ(patcher.read().getPixelAt(150, 90), kRed) << "the new view draws at the box's place";
}

TEST_F(GuiPwindow, CallsReachTheBoxAndTheView)
{
    void *out = nullptr;
    // The box comes back in two ways, as the result and through the pointer argument, and both are
    // checked.
    EXPECT_EQ(tzl_object_method(pw, S("get_ruv_obj"), &out), box);
    EXPECT_EQ(out, box);
    tzl_object_method(pw, S("notify"), S("pwtest"), S("swap"), nullptr, nullptr);
    tzl_object_method(pw, S("update_frame"));
    // Compares the whole log, so a stray call during setup would fail here too. The notification
    // arrives with its message name, the second symbol sent.
    EXPECT_EQ(*box->heard, (std::vector<std::string>{"notify_tzl swap", "update_frame"}));

    // Mouse events land in the view's record; frames reach the view.
    tzl_object_method(pw, S("handle_mouse"), S("mouse"), reinterpret_cast<void *>(1), reinterpret_cast<void *>(12),
                      reinterpret_cast<void *>(34), reinterpret_cast<void *>(2));
    // The position lands in the first two atoms. The last argument of the event, 2, is the
    // modifier word, and comes out as a 1 in atom 4.
    EXPECT_EQ(atom_getlong(&pw->view->mouse_record.atoms[0]), 12);
    EXPECT_EQ(atom_getlong(&pw->view->mouse_record.atoms[1]), 34);
    EXPECT_EQ(atom_getlong(&pw->view->mouse_record.atoms[4]), 1) << "shift";
    const long frame[4] = {5, 6, 70, 80};
    tzl_object_method(pw, S("set_frame"), frame);
    // Zeroed first, so the values read back can only come from get_frame.
    long got[4] = {0, 0, 0, 0};
    tzl_object_method(pw, S("get_frame"), got);
    EXPECT_EQ(std::vector<long>(got, got + 4), (std::vector<long>{5, 6, 70, 80}));
    // The pwindow names itself as the target, not its view or its box.
    EXPECT_EQ(tzl_object_method(pw, S("gettarget")), pw);
}

}  // namespace
