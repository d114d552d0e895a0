// The box "tzl.window": a patcher's way to a matrix window. Its arguments (name, left,
// top, right, bottom) make the window, its "@" attributes apply once the window is
// made, and every message it gets goes to the window: "tzl_matrix" with a matrix name
// (what a matrix box sends) shows that matrix, other messages reach the window's
// methods or set its attributes, and from there the GL window's and the view's.
#include "orvane_windows_internal.h"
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

bool isAttributeWord(const atom *a)
{
    return atom_gettype(a) == atomtype_sym && atom_getsym(a)->name[0] == '@';
}

// Each "@name values..." group, in order, as a message to the window.
void applyAttributes(WindowBox *x, long argc, atom *argv)
{
    for (long i = 0; i < argc;) {
        if (!isAttributeWord(argv + i)) {
            ++i;
            continue;
        }
        symbol *name = S(atom_getsym(argv + i)->name + 1);
        long end = i + 1;
        while (end < argc && !isAttributeWord(argv + end)) ++end;
        if (tzl_object_method_typed(x->window, name, end - i - 1, argv + i + 1, nullptr) != 0)
            object_error(nullptr, "tzl.window: no attribute %s", name->name);
        i = end;
    }
}

void *box_new(symbol *, long argc, atom *argv)
{
    long plain = 0;
    while (plain < argc && !isAttributeWord(argv + plain)) ++plain;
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
    applyAttributes(x, argc - plain, argv + plain);
    return x;
}

void box_free(WindowBox *x)
{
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
