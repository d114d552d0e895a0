// The GL window on the private X server: its patcher window, the rectangle attributes,
// full screen and the window flags with the rebuilds they need, the modifier words of
// its events, and what it draws read back through the server.
#include <GL/gl.h>
#include <gtest/gtest.h>
// After the test framework: its names clash with the X macros.
#include <GL/glx.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console_capture.h"
#include "gui_display.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"
#include "tzl_glwindow.h"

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

// A client of the view's name: what it is told, in order.
struct Client {
    object ob;
    std::vector<std::string> *heard;
};

void *client_notify(Client *x, symbol *, symbol *msg, void *, void *)
{
    x->heard->push_back(msg->name);
    return nullptr;
}

t_tzl_class *clientClass()
{
    static t_tzl_class *c = [] {
        t_tzl_class *made = tzl_class_new("glwindowtest_client", nullptr, nullptr, sizeof(Client), 0);
        tzl_class_addmethod(made, M(client_notify), "notify", (long)TZL_METHOD_PRIVATE);
        tzl_class_register(made);
        return made;
    }();
    return c;
}

// A GL window named as a matrix window would name it, with a client listening.
struct Window {
    tzl_gl_window *w = nullptr;
    Client *client = nullptr;
    std::vector<std::string> heard;

    explicit Window(const char *name, long visible = 1, bool withArguments = true)
    {
        jpatcher_api_init();
        tzl_gl_window_init();
        atom a[2];
        atom_setobj(a, nullptr);
        atom_setlong(a + 1, visible);
        w = static_cast<tzl_gl_window *>(tzl_object_new(S("tzl_gl_window"), withArguments ? 2L : 0L, a));
        if (w && name) tzl_attr_setsym(w, S("name"), S(name));
        client = static_cast<Client *>(tzl_object_alloc(clientClass()));
        client->heard = &heard;
        if (name) tzl_object_attach(S(name), client);
        ruvtest::run_loop(50);
    }
    ~Window()
    {
        if (w) tzl_object_free(w);
        if (client) tzl_object_free(client);
        ruvtest::run_loop(20);
    }
    std::vector<long> longs(const char *attr, long count)
    {
        std::vector<long> out(count, -99);
        tzl_attr_getlong_array(w, S(attr), count, out.data());
        return out;
    }
    void set(const char *attr, std::vector<long> values)
    {
        tzl_attr_setlong_array(w, S(attr), (long)values.size(), values.data());
        ruvtest::run_loop(20);
    }
    object *patcher() const { return static_cast<tzl_gl_window_impl *>(w->platform_window)->patcher; }
};

TEST(GuiGlWindow, MadeWindowIsAPatcherWindowWithItsViewAsSurface)
{
    ConsoleCapture console;
    Window win("glw_made");
    for (auto &t : console.texts()) ADD_FAILURE() << t;
    ASSERT_NE(win.w, nullptr);
    ASSERT_NE(win.w->platform_window, nullptr);
    ASSERT_NE(win.patcher(), nullptr);
    EXPECT_NE(jpatcher_get_firstview(win.patcher()), nullptr);
    EXPECT_EQ(win.longs("rect", 4), (std::vector<long>{100, 100, 420, 340}));
    void *native = nullptr;
    EXPECT_EQ(tzl_object_method(win.w, S("getnative_window"), &native), nullptr);
    EXPECT_NE(native, nullptr);
    EXPECT_EQ(tzl_attr_getsym(win.w, S("name")), S("glw_made"));
}

}  // namespace
