// Contexts on window and pwindow destinations: each draws into a surface of its own in
// the destination's X window, placed from the bottom left; what it drew is read back
// through the server. Destinations that give no view, no box or no display are refused.
#include <GL/gl.h>
#include <gtest/gtest.h>
// After the test framework: its names clash with the X macros.
#include <GL/glx.h>
#include <X11/Xutil.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console_capture.h"
#include "pictures.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/symbol.h"
#include "tzl_glcontext.h"

namespace {

symbol *S(const char *text)
{
    return gensym(text);
}

template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(fn);
}

// A destination as the windows present it: a view (X window), a rectangle, a scale;
// the pwindow's box answers for it through "get_ruv_obj".
struct Destination {
    object ob;
    uintptr_t view;
    long refuse;  // what "getnative_drawable" or "getrect" answer
    long refuse_rect;
    float scalefactor;
    Destination *box;
};

void *getnative_drawable(Destination *x, void **out)
{
    *out = reinterpret_cast<void *>(x->view);
    return reinterpret_cast<void *>(x->refuse);
}
void *getrect(Destination *x, int64_t *r)
{
    r[0] = 100;
    r[1] = 100;
    r[2] = 64;
    r[3] = 48;
    return reinterpret_cast<void *>(x->refuse_rect);
}
void *getglobalrect(Destination *, double *r)
{
    r[0] = 100;
    r[1] = 100;
    r[2] = 64;
    r[3] = 48;
    return nullptr;
}
void *glview_vis(Destination *)
{
    return nullptr;
}
void *get_ruv_obj(Destination *x)
{
    return x->box;
}

t_tzl_class *destinationClass(const char *name)
{
    t_tzl_class *c = tzl_class_findbyname(S(name));
    if (c) return c;
    c = tzl_class_new(name, nullptr, nullptr, sizeof(Destination), 0);
    tzl_class_addmethod(c, M(getnative_drawable), "getnative_drawable", (long)TZL_METHOD_PRIVATE);
    // A box's name for the same question.
    tzl_class_addmethod(c, M(getnative_drawable), "getnativedrawable", (long)TZL_METHOD_PRIVATE);
    tzl_class_addmethod(c, M(getrect), "getrect", (long)TZL_METHOD_PRIVATE);
    tzl_class_addmethod(c, M(getglobalrect), "getglobalrect", (long)TZL_METHOD_PRIVATE);
    tzl_class_addmethod(c, M(glview_vis), "glview_vis", (long)TZL_METHOD_PRIVATE);
    tzl_class_addmethod(c, M(get_ruv_obj), "get_ruv_obj", (long)TZL_METHOD_PRIVATE);
    tzl_class_addattr(c, tzl_object_new(S("tzl_attr_offset"), S("scalefactor"), S("float32"), 0L, nullptr,
                                        nullptr, (long)offsetof(Destination, scalefactor)));
    tzl_class_register(c);
    return c;
}

Destination *newDestination(const char *cls, uintptr_t view)
{
    auto *x = static_cast<Destination *>(tzl_object_alloc(destinationClass(cls)));
    x->view = view;
    x->scalefactor = 1.0f;
    return x;
}

// The view: a top-level window of a connection of the test's own, as the application's
// patcher view would be.
struct ViewWindow {
    Display *display = XOpenDisplay(nullptr);
    Window window = 0;
    ViewWindow(int width, int height)
    {
        if (!display) return;
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, width, height, 0, 0,
                                     WhitePixel(display, DefaultScreen(display)));
        XMapWindow(display, window);
        XSync(display, False);
    }
    ~ViewWindow()
    {
        if (!display) return;
        if (window) XDestroyWindow(display, window);
        XCloseDisplay(display);
    }
    // The surface's place in the view, counted from its top left corner.
    std::vector<int> geometry(Window surface) const
    {
        Window root = 0;
        int x = 0, y = 0;
        unsigned width = 0, height = 0, border = 0, depth = 0;
        XGetGeometry(display, surface, &root, &x, &y, &width, &height, &border, &depth);
        return {x, y, int(width), int(height)};
    }
    // The view's pixels as the server has them, GL surface included.
    juce::Image read(int width, int height) const
    {
        juce::Image image(juce::Image::RGB, width, height, false);
        XSync(display, False);
        XImage *pixels = XGetImage(display, window, 0, 0, width, height, AllPlanes, ZPixmap);
        if (!pixels) return image;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                unsigned long p = XGetPixel(pixels, x, y);
                image.setPixelAt(x, y, juce::Colour(uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)));
            }
        XDestroyImage(pixels);
        return image;
    }
};

tzl_gl_context *create(void *target, long kind, tzl_gl_context_info &info)
{
    info = {};
    info.flags = 1 | 2;
    info.target_kind = kind;
    return tzl_gl_create_context(target, &info);
}

void destroy(tzl_gl_context *ctx, tzl_gl_context_info &info)
{
    tzl_gl_set_context(nullptr);
    tzl_gl_destroy_context(ctx);
    tzl_gl_pixelformat_free(info.pixelformat);
}

TEST(GuiGlWindowTarget, WindowAndPwindowContextsDrawIntoASurfaceOfTheirView)
{
    ViewWindow view(64, 48);
    ASSERT_NE(view.window, 0u);
    Destination *box = newDestination("glwindowtest_box", view.window);
    Destination *window = newDestination("tzl_gl_window", view.window);
    Destination *pwindow = newDestination("tzl_pwindow", 0);
    pwindow->box = box;
    struct Case {
        Destination *target;
        long kind;
        juce::Colour colour;
        const char *picture;
    } cases[] = {
        {window, TZL_GL_TARGET_WINDOW, juce::Colour(255, 0, 0), "gl_window_target.png"},
        {pwindow, TZL_GL_TARGET_PWINDOW, juce::Colour(0, 0, 255), "gl_pwindow_target.png"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.picture);
        ConsoleCapture console;
        tzl_gl_context_info info;
        tzl_gl_context *ctx = create(c.target, c.kind, info);
        ASSERT_NE(ctx, nullptr);
        EXPECT_EQ(tzl_gl_get_context(), ctx);
        EXPECT_EQ(ctx->target_kind, c.kind);
        EXPECT_EQ(ctx->display, 1u);
        EXPECT_EQ(info.pixelformat->target_kind, 0);
        EXPECT_EQ(info.pixelformat->color_mode, 4);
        EXPECT_TRUE(tzl_gl_context_window_is_set(ctx->native));
        EXPECT_EQ(nsglGetView(ctx->native), reinterpret_cast<void *>(uintptr_t(view.window)));
        // Double-buffered: drawing goes to the back buffer.
        GLint drawBuffer = 0;
        glGetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
        EXPECT_EQ(drawBuffer, GL_BACK);

        // The surface fills the view until it is placed: a rectangle of 40 by 20 at 10, 5
        // from the bottom left sits 48 - 5 - 20 = 23 from the top.
        const Window surface = nsglGetSurface(ctx->native);
        EXPECT_EQ(view.geometry(surface), (std::vector<int>{0, 0, 64, 48}));
        const int32_t rect[4] = {10, 5, 40, 20};
        nsglSetRect(ctx->native, rect);
        nsglUpdateContext(ctx->native);
        EXPECT_EQ(view.geometry(surface), (std::vector<int>{10, 23, 40, 20}));

        glViewport(0, 0, 40, 20);
        glClearColor(c.colour.getFloatRed(), c.colour.getFloatGreen(), c.colour.getFloatBlue(), 1);
        glClear(GL_COLOR_BUFFER_BIT);
        nsglSwapBuffers(ctx->native);
        glFinish();
        const juce::Image seen = view.read(64, 48);
        ruvtest::write_picture(seen, c.picture);
        EXPECT_EQ(seen.getPixelAt(10, 23), c.colour);
        EXPECT_EQ(seen.getPixelAt(49, 42), c.colour);
        EXPECT_EQ(seen.getPixelAt(5, 5), juce::Colours::white);
        EXPECT_EQ(seen.getPixelAt(50, 30), juce::Colours::white);
        destroy(ctx, info);
        EXPECT_EQ(nsglGetCurrentContext(), nullptr);
        EXPECT_EQ(console.texts(), std::vector<std::string>{"tzl.gl.context: using software renderer."});
    }
    // A pwindow's box with a window is one to draw in; without one it is not.
    EXPECT_TRUE(tzl_gl_context_platform_valid_window(pwindow));
    box->view = 0;
    EXPECT_FALSE(tzl_gl_context_platform_valid_window(pwindow));
    pwindow->box = nullptr;
    EXPECT_FALSE(tzl_gl_context_platform_valid_window(pwindow));
    for (Destination *x : {box, window, pwindow}) tzl_object_free(x);
}

TEST(GuiGlWindowTarget, DestinationsWithoutViewBoxOrDisplayAreRefused)
{
    ViewWindow view(32, 32);
    ASSERT_NE(view.window, 0u);
    struct Case {
        const char *name;
        long kind;
        bool withBox;
        long refuse;
        long refuseRect;
        long code;
        std::vector<std::string> console;
    } cases[] = {
        {"the window refuses its view", TZL_GL_TARGET_WINDOW, false, 0x41424344, 0, 0x41424344, {}},
        {"the window refuses its rectangle", TZL_GL_TARGET_WINDOW, false, 0, 1, TZL_ERR_HW_UNAVAILABLE, {}},
        {"the pwindow has no box",
         TZL_GL_TARGET_PWINDOW,
         false,
         0,
         0,
         TZL_ERR_INVALID_OBJ,
         {"tzl.gl.context: no ruv object for tzl.pwindow!"}},
        {"the box refuses its view", TZL_GL_TARGET_PWINDOW, true, 1, 0, TZL_ERR_INVALID_OBJ, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleCapture console;
        Destination *box = newDestination("glwindowtest_box", view.window);
        box->refuse = c.refuse;
        Destination *target =
            newDestination(c.kind == TZL_GL_TARGET_WINDOW ? "tzl_gl_window" : "tzl_pwindow", view.window);
        target->refuse = c.refuse;
        target->refuse_rect = c.refuseRect;
        target->box = c.withBox ? box : nullptr;

        tzl_gl_context_data data;
        tzl_gl_context_data_init(&data);
        tzl_gl_pixelformat *pf = tzl_gl_pixelformat_new();
        data.pixelformat = pf;
        EXPECT_EQ(tzl_gl_context_setup_target(c.kind, target, &data), c.code);
        EXPECT_EQ(console.texts(), c.console);

        tzl_gl_context_info info{};
        info.flags = 1;
        info.target_kind = c.kind;
        EXPECT_EQ(tzl_gl_create_context(target, &info), nullptr);
        EXPECT_EQ(info.renderer, 0);
        EXPECT_EQ(info.pixelformat, nullptr);
        tzl_gl_pixelformat_free(pf);
        tzl_object_free(target);
        tzl_object_free(box);
    }
    // A view of 2 and one of 1: the server has one resolution, so both simply attach.
    Destination *window = newDestination("tzl_gl_window", view.window);
    for (float scale : {1.0f, 2.0f}) {
        window->scalefactor = scale;
        tzl_gl_context_info info;
        tzl_gl_context *ctx = create(window, TZL_GL_TARGET_WINDOW, info);
        ASSERT_NE(ctx, nullptr);
        EXPECT_TRUE(tzl_gl_context_window_is_set(ctx->native));
        destroy(ctx, info);
    }
    tzl_object_free(window);
    EXPECT_EQ(tzl_gl_context_attach_tzl_window(nullptr, nullptr), TZL_ERR_INVALID_PTR);
    EXPECT_EQ(tzl_gl_context_update(nullptr, nullptr), TZL_ERR_INVALID_PTR);
    EXPECT_EQ(tzl_gl_context_set_multisampling(0, nullptr), TZL_ERR_INVALID_PTR);
    EXPECT_EQ(tzl_gl_context_set_buffering(nullptr), TZL_ERR_INVALID_PTR);
}

TEST(GuiGlWindowTarget, SurfaceWhoseViewWentIsDestroyedQuietly)
{
    auto view = std::make_unique<ViewWindow>(32, 32);
    Destination *window = newDestination("tzl_gl_window", view->window);
    tzl_gl_context_info info;
    tzl_gl_context *ctx = create(window, TZL_GL_TARGET_WINDOW, info);
    ASSERT_NE(ctx, nullptr);
    view.reset();  // the view and its children go with the connection
    const int32_t rect[4] = {0, 0, 10, 10};
    nsglSetRect(ctx->native, rect);
    destroy(ctx, info);
    tzl_object_free(window);
}

}  // namespace
