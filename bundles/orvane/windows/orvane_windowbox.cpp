// The box "tzl.window": a patcher's way to a matrix window. Its arguments (name, left,
// top, right, bottom) make the window, its "@" attributes apply once the window is
// made, and every message it gets goes to the window: "tzl_matrix" with a matrix name
// (what a matrix box sends) shows that matrix, other messages reach the window's
// methods or set its attributes, and from there the GL window's and the view's.
#include "orvane_windows_internal.h"
#include "platform/tazzle/tzl_boxargs.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "tzl_glmatrixwindow.h"

using orvane_windows::M;
using orvane_windows::S;

namespace {

struct WindowBox {
    object ob;
    tzl_window *window;  // owned
};

ruvclass *g_box_class = nullptr;

void *box_new(symbol *, long argc, atom *argv)
{
    const long plain = tzl_box_plain_count(argc, argv);
    // Made by class name: an unknown engine class starts GL first.
    auto *window = static_cast<tzl_window *>(tzl_object_new(S("tzl_window"), plain, argv));
    if (!window) {
        error("tzl.window: could not make the window");
        return nullptr;
    }
    auto *x = static_cast<WindowBox *>(object_alloc(g_box_class));
    if (!x) {
        tzl_object_free(window);
        return nullptr;
    }
    x->window = window;
    tzl_object_method(window, S("set_ruv_obj"), x);
    tzl_object_method(window, S("make"));
    ruv_tzl_obex_tzlob_set(x, window);
    tzl_box_apply_attributes(window, "tzl.window", argc - plain, argv + plain);
    return x;
}

void box_free(WindowBox *x)
{
    ruv_tzl_obex_tzlob_set(x, nullptr);
    if (x->window) tzl_object_free(x->window);
    x->window = nullptr;
}

void box_anything(WindowBox *x, symbol *s, long argc, atom *argv)
{
    if (!x->window || !s) return;
    if (tzl_object_method_typed(x->window, s, argc, argv, nullptr) != 0)
        object_error(nullptr, "tzl.window: doesn't understand %s", s->name);
}

}  // namespace

extern "C" long orvane_windowbox_init(void)
{
    if (g_box_class) return 0;
    ruvclass *c =
        class_new("tzl.window", M(box_new), M(box_free), (long)sizeof(WindowBox), nullptr, atomtype_gimme, 0);
    if (!c) return -1;
    class_addmethod(c, M(box_anything), "anything", atomtype_gimme, 0);
    class_register(S("box"), c);
    g_box_class = c;
    return 0;
}
