// The handle in a GL window: the mouse calls of the window's view, as the patcher view
// makes them from the toolkit's events, reach the render object drawing into the window,
// its scene graph's "do_ui", and the handle, whose box then hears its turn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bundles/orvane/material/tzl_glmrt.h"
#include "bundles/orvane/textures/tzl_gltextures.h"
#include "bundles/orvane/windows/tzl_glwindow.h"
#include "gui_display.h"
#include "orvane_glui_test_support.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/typedcall.h"
#include "tzl_glcamera.h"
#include "tzl_glhandle.h"

using namespace scenetest;
using namespace uitest;

namespace {

TEST(GuiHandleWindow, DraggingInTheWindowTurnsTheHandle)
{
    tzl_engine_bind();
    jpatcher_api_init();
    ASSERT_EQ(tzl_gl_window_init(), 0);
    orvane_textures_init();
    tzl_gl_mrt_interface_init();
    ASSERT_EQ(tzl_gl_camera_init(), 0);
    ASSERT_EQ(tzl_gl_render_init(), 0);
    atom a[2];
    atom_setobj(a, nullptr);
    atom_setlong(a + 1, 1);
    auto *w = static_cast<tzl_gl_window *>(tzl_object_new(S("tzl_gl_window"), 2L, a));
    ASSERT_NE(w, nullptr);
    tzl_attr_setsym(w, S("name"), S("handle_window"));
    ruvtest::run_loop(50);
    atom to = sym_atom("handle_window");
    void *render = tzl_object_new(S("tzl_gl_render"), 1L, &to);
    ASSERT_NE(render, nullptr);
    void *handle = tzl_gl_handle_new(S("handle_window"));
    ASSERT_NE(handle, nullptr);
    Recorder box;
    box.attach(handle, "window_handle");
    auto frame = [&] {
        tzl_object_method_typed(render, S("erase"), 0, nullptr, nullptr);
        tzl_object_method_typed(render, S("drawswap"), 0, nullptr, nullptr);
        ruvtest::run_loop(10);
    };
    for (int i = 0; i < 3; ++i) frame();  // the animator joins, the handle finds its scene graph
    long size[2] = {0, 0};
    tzl_attr_getlong_array(w, S("size"), 2, size);
    ASSERT_GT(size[0], 20);
    ASSERT_GT(size[1], 20);
    // The default view looks at the handle from 2 away: the middle is on its sphere.
    object *view = jpatcher_get_firstview(static_cast<tzl_gl_window_impl *>(w->platform_window)->patcher);
    ASSERT_NE(view, nullptr);
    object *delegate = static_cast<object *>(object_attr_getobj(view, S("keydelegate")));
    ASSERT_NE(delegate, nullptr);
    using MouseFn = void (*)(object *, object *, double, double, long);
    auto mouse = [&](const char *event, double x, double y) {
        auto fn = reinterpret_cast<MouseFn>(zgetfn(delegate, S(event)));
        ASSERT_NE(fn, nullptr);
        fn(delegate, view, x, y, 0);
    };
    const double cx = size[0] / 2.0, cy = size[1] / 2.0;
    heard().clear();
    mouse("mousedown", cx, cy);
    mouse("mousedrag", cx + 8, cy);
    frame();
    mouse("mouseup", cx + 8, cy);
    ASSERT_FALSE(heard().empty());
    const std::string &line = heard().back();
    EXPECT_EQ(line.rfind("rotate ", 0), 0u) << line;
    // Dragging right turns about +y.
    float q[4] = {};
    tzl_attr_getfloat_array(handle, S("quat"), 4, q);
    EXPECT_GT(q[1], 0.01f);
    box.attach(nullptr, nullptr);
    tzl_object_free(handle);
    tzl_object_free(render);
    tzl_object_free(w);
    ruvtest::run_loop(20);
}

}  // namespace
