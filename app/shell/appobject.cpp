// The application object: the one object that stands for the application (class
// "ruv" in "nobox", bound to the symbol "ruv" and registered under a unique name so
// that clients can attach to it). Application-wide commands, start-up file lines
// beginning with "ruv" and the platform's quit request reach it. This file holds the
// class with its attributes, the instance, the quit family and the reply helpers;
// the message table is in appobject_messages.cpp.
#include "app/shell/appobject.h"

#include <cstddef>

#include "app/shell/appobject_internal.h"
#include "app/shell/appquit.h"
#include "app/shell/sysabout.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/color.h"
#include "ruv/defer.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/prefs.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/systhread.h"
#include "ruv/typedcall.h"
#include "ruv/workspace.h"

namespace {

ruvclass *g_class = nullptr;
AppObject *g_app = nullptr;

template <typename F>
method as_method(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// The quit attempt: the windows are asked to close first (appquit.cpp).
void quit_attempt(AppObject *)
{
    wind_quit();
}

void quit_deferred(AppObject *x, symbol *, long, atom *)
{
    quit_attempt(x);
}

// ---- attributes --------------------------------------------------------------------

enum AttrKind : unsigned {
    kCodeOnly = 1,    // messages may not set it; only code does
    kDocumented = 2,  // "documented" 1
};

void add_attribute(ruvclass *c, const char *name, const char *type, size_t offset, unsigned kind,
                   const char *default_text = nullptr)
{
    const long flags = (kind & kCodeOnly) ? ATTR_FLAG_USER_NOSET : 0;
    object *a = attr_offset_new(name, gensym(type), flags, nullptr, nullptr, (long)offset);
    if (!a || class_addattr(c, a) != RUV_ERR_NONE) {
        if (a) object_free(a);
        return;
    }
    class_attr_addattr_parse(c, name, "invisible", gensym("long"), 0, "1");
    if (default_text) class_attr_addattr_parse(c, name, "default", gensym(type), 0, default_text);
    if (kind & kDocumented) class_attr_addattr_parse(c, name, "documented", gensym("long"), 0, "1");
}

void add_attributes(ruvclass *c)
{
    symbol *float64 = gensym("float64");
#define AT(field) offsetof(AppObject, field)
    add_attribute(c, "activewindow", "object", AT(activewindow), kCodeOnly);
    add_attribute(c, "activenonfloatingwindow", "object", AT(activenonfloatingwindow), kCodeOnly);
    add_attribute(c, "eventinterval", "long", AT(eventinterval), 0);
    add_attribute(c, "fontpanelfontname", "symbol", AT(fontpanelfontname), kCodeOnly, "Arial");
    add_attribute(c, "fontpanelfontsize", "float32", AT(fontpanelfontsize), kCodeOnly, "12");
    add_attribute(c, "mixerlatency", "float64", AT(mixerlatency), 0);
    add_attribute(c, "mixerramptime", "float64", AT(mixerramptime), 0);
    if (object *a =
            attr_offset_array_new("fontpanelfontcolor", float64, 4, ATTR_FLAG_USER_NOSET, nullptr,
                                  as_method(jgraphics_attr_setrgba), 0, (long)AT(fontpanelfontcolor))) {
        if (class_addattr(c, a) != RUV_ERR_NONE) {
            object_free(a);
        } else {
            class_attr_addattr_parse(c, "fontpanelfontcolor", "invisible", gensym("long"), 0, "1");
            class_attr_addattr_parse(c, "fontpanelfontcolor", "default", float64, 0, "0. 0. 0. 1.");
            class_attr_addattr_parse(c, "fontpanelfontcolor", "paint", gensym("long"), 0, "1");
        }
    }
    add_attribute(c, "locked", "long", AT(locked), 0);
    add_attribute(c, "fontpanelfontface", "char", AT(fontpanelfontface), kCodeOnly, "0");
    add_attribute(c, "mixerparallel", "char", AT(mixerparallel), 0);
    add_attribute(c, "mixerasyncmode", "char", AT(mixerasyncmode), 0);
    add_attribute(c, "mixergbitmode", "char", AT(mixergbitmode), 0);
    add_attribute(c, "openruvzip", "char", AT(openruvzip), 0);
    add_attribute(c, "scrollbarmode", "char", AT(scrollbarmode), 0);
    add_attribute(c, "quitting", "char", AT(quitting), kCodeOnly, "0");
    add_attribute(c, "isruntime", "char", AT(isruntime), 0);
    add_attribute(c, "islib", "char", AT(islib), 0);
    add_attribute(c, "ruvurlproxy", "symbol", AT(ruvurlproxy), 0);
    add_attribute(c, "disablevirtualmidisources", "char", AT(disablevirtualmidisources), kDocumented);
    add_attribute(c, "disablevirtualmididestinations", "char", AT(disablevirtualmididestinations),
                  kDocumented);
#undef AT
}

void make_class()
{
    ruvclass *c = class_new("ruv", nullptr, nullptr, (long)sizeof(AppObject), nullptr, 0);
    if (!c) return;
    appobject::add_messages(c);
    add_attributes(c);
    appobject::define_scan_preferences();
    // Every preference is an attribute of the application object too.
    preferences_ruvclass(c);
    class_register(gensym("nobox"), c);
    g_class = c;
}

AppObject *make_instance()
{
    auto *x = (AppObject *)object_alloc(g_class);
    if (!x) return nullptr;
    x->activewindow = nullptr;
    x->activenonfloatingwindow = nullptr;
    x->eventinterval = 2;
    x->fontpanelfontname = gensym("Arial");
    x->fontpanelfontsize = 12.f;
    x->mixerlatency = 30.;
    x->mixerramptime = 10.;
    x->fontpanelfontcolor[0] = x->fontpanelfontcolor[1] = x->fontpanelfontcolor[2] = 0.;
    x->fontpanelfontcolor[3] = 1.;
    x->locked = 1;
    x->fontpanelfontface = 0;
    x->mixerparallel = x->mixerasyncmode = x->mixergbitmode = 0;
    x->openruvzip = 1;
    x->scrollbarmode = 2;
    x->quitting = 0;
    // This program is the editing edition: only a runtime edition, which Ruv does not
    // ship, would turn this on (and with it leave out the editing-only services).
    x->isruntime = 0;
    x->islib = 0;
    x->ruvurlproxy = gensym("");
    x->packageservermode = gensym("production");
    x->disablevirtualmidisources = x->disablevirtualmididestinations = 0;
    return x;
}

object *bound_object(symbol *receiver)
{
    if (!receiver || !receiver->thing) return nullptr;
    object *o = static_cast<object *>(receiver->thing);
    return object_isnogood(o) ? nullptr : o;
}

}  // namespace

namespace appobject {

// "quit": after the messages already queued for the main thread.
void quit(AppObject *x, symbol *, long, atom *)
{
    defer_low(x, as_method(quit_deferred), nullptr, 0, nullptr);
}

// "quitnow": at once (from the main thread; deferred from any other).
void quitnow(AppObject *x, symbol *, long, atom *)
{
    if (systhread_ismainthread())
        quit_attempt(x);
    else
        defer(x, as_method(quit_deferred), nullptr, 0, nullptr);
}

void reply_message(symbol *receiver, symbol *selector, long argc, atom *argv)
{
    if (object *o = bound_object(receiver)) typedmess(o, selector, argc, argv);
}

void reply_int(symbol *receiver, atom_long value)
{
    atom a;
    atom_setlong(&a, value);
    reply_message(receiver, gensym("int"), 1, &a);
}

void reply_float(symbol *receiver, double value)
{
    atom a;
    atom_setfloat(&a, value);
    reply_message(receiver, gensym("float"), 1, &a);
}

void reply_bare(symbol *receiver, symbol *selector)
{
    reply_message(receiver, selector, 0, nullptr);
}

}  // namespace appobject

void appobject_init(void)
{
    if (g_app) return;
    if (!g_class) make_class();
    if (!g_class) return;
    g_app = make_instance();
    if (!g_app) return;
    symbol *name = gensym("ruv");
    if (!name->thing) name->thing = g_app;
    object_register(gensym("nobox"), symbol_unique(), g_app);
    appobject::supportinfo_init();
}

void appobject_free(void)
{
    if (!g_app) return;
    appobject::sysabout_shutdown();
    symbol *name = gensym("ruv");
    if (name->thing == g_app) name->thing = nullptr;
    object_unregister(g_app);
    object_free(g_app);
    g_app = nullptr;
}

object *appobject_get(void)
{
    return (object *)g_app;
}

void appobject_setactivewindow(object *window)
{
    // The windows report their activation on every pass of focus and stacking; the
    // followers of the active window (inspector, console, font panel, the browser that
    // closes) are told only when another window is in front.
    if (!g_app || g_app->activewindow == window) return;
    object_attr_setobj(&g_app->ob, gensym("activewindow"), window);
}
