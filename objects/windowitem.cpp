// The Window menu's items: each wraps one window, the menu builder sorts them by title
// (byte order, so capitals come first and equal titles keep the order of the walk) and
// labels its entries with their titles.
#include "ruv/windowitem.h"

#include <cstring>

#include "kernel/objects/class_internal.h"
#include "objects/internals_util.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

constexpr size_t kTitleBytes = 512;

ruvclass *g_class = nullptr;

void make_class()
{
    ruvclass *c = class_new("windowitem", nullptr, nullptr, sizeof(t_windowitem), nullptr, 0);
    class_register(gensym("nobox"), c);
    g_class = c;
}

}  // namespace

void windowitem_initclass(void)
{
    DeferredMaker making(windowitem_initclass);
    if (!making.first() || g_class) return;
    make_class();
}

t_windowitem *windowitem_new(object *window, void *datum)
{
    if (!g_class) windowitem_initclass();
    auto *x = static_cast<t_windowitem *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->window = window;
    x->datum = datum;
    return x;
}

void windowlist_traverse(long (*fn)(void *, void *, void *), void *arg)
{
    // While the window class waits to be made no window was ever opened: there is
    // nothing to visit, and the class need not be made to find that out.
    if (!fn || class_deferred_pending(gensym("nobox"), gensym("jwind"))) return;
    ruvclass *c = class_findbyname(gensym("nobox"), gensym("jwind"));
    method iterate = c ? class_method(c, gensym("iterate")) : nullptr;
    if (!iterate) return;
    reinterpret_cast<void (*)(void *, long (*)(void *, void *, void *), void *)>(iterate)(nullptr, fn, arg);
}

void windowitem_makemenutitle(void *item, char *buf)
{
    if (!buf) return;
    auto *x = static_cast<t_windowitem *>(item);
    object *w = x ? x->window : nullptr;
    symbol *title = w && !object_isnogood(w) ? object_attr_getsym(w, gensym("title")) : nullptr;
    const char *text = title && *title->name ? title->name : "<untitled>";
    // Cut at a byte, as the menu entry's buffer holds 511 of them.
    const size_t n = strnlen(text, kTitleBytes - 1);
    std::memcpy(buf, text, n);
    buf[n] = '\0';
}

long windowitem_comparetitles(void *a, void *b)
{
    char ta[kTitleBytes], tb[kTitleBytes];
    windowitem_makemenutitle(a, ta);
    windowitem_makemenutitle(b, tb);
    return std::strcmp(ta, tb) <= 0 ? 1 : 0;
}

void windowlist_hidesubwindows(void) {}
