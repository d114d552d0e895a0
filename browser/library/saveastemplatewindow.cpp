// File > Save As Template: a small window over the patcher's window, behind a screen that
// takes every other click, with a name field, a "Make Default" toggle and a Save button.
// Its controller hears the field, the toggle and the button; Save saves the view's
// patcher as a template and closes, any other click closes.
#include "ruv/saveastemplatewindow.h"

#include <unordered_map>

#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcherview.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/templates.h"
#include "ruv/typedcall.h"

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

struct t_saveastemplatewindow {
    object ob;
    object *patcher;  // the window's own patcher (owned)
    object *unused;
    object *view;        // whose patcher is saved; the key in the table
    object *savebutton;  // the screen over the Save button
    object *toggle;
    symbol *name;
    char makedefault;
    char freeing;
    object *popupview;  // the window's view
    object *field;
};

ruvclass *g_class = nullptr;

std::unordered_map<object *, t_saveastemplatewindow *> &instances()
{
    static auto *table = new std::unordered_map<object *, t_saveastemplatewindow *>();
    return *table;
}

bool live(object *o)
{
    return o && !object_isnogood(o);
}

void *window_new(symbol *, long, atom *)
{
    auto *x = static_cast<t_saveastemplatewindow *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->patcher = x->unused = x->view = x->savebutton = x->toggle = x->popupview = x->field = nullptr;
    x->name = S("");
    x->makedefault = 0;
    x->freeing = 0;
    return x;
}

void forget(t_saveastemplatewindow *x)
{
    auto it = instances().find(x->view);
    if (it != instances().end() && it->second == x) instances().erase(it);
}

void window_free(t_saveastemplatewindow *x)
{
    x->freeing = 1;
    if (live(x->view)) {
        object *root = nullptr;
        object_method(x->view, S("rootpatcherview"), &root);
        if (live(root)) object_method(root, S("removeclickscreen"));
        object_detach_byptr(x, x->view);
    }
    forget(x);
    // The window's boxes may still be handling the click that closed it: they hear the
    // controller no more, and their patcher goes once they are done.
    if (live(x->savebutton)) object_detach_byptr(x, x->savebutton);
    if (live(x->field)) object_detach_byptr(x, x->field);
    if (live(x->toggle)) object_detach_byptr(x, x->toggle);
    if (live(x->popupview)) object_method(x->popupview, S("invis"));
    if (x->patcher) {
        object *p = x->patcher;
        x->patcher = nullptr;
        defer_low(p, reinterpret_cast<method>(object_free), nullptr, 0, nullptr);
    }
}

void save(t_saveastemplatewindow *x)
{
    if (!live(x->view)) return;
    templates_savepatcher(patcherview_get_patcher(x->view), x->name, x->makedefault);
    object_method(x->view, S("commandupdate"));
}

ruv_err window_notify(t_saveastemplatewindow *x, symbol *, symbol *message, void *sender, void *data)
{
    if (message == S("searchtext")) {
        x->name = data ? static_cast<symbol *>(data) : S("");
    } else if (message == S("modified") && sender == x->toggle && live(x->toggle)) {
        long n = 0;
        atom *v = nullptr;
        if (object_getvalueof(x->toggle, &n, &v) == RUV_ERR_NONE && v && n > 0)
            x->makedefault = static_cast<char>(atom_getlong(v));
        if (v) sysmem_freeptr(v);
    } else if (message == S("mousedown") && sender == x->savebutton && !x->freeing) {
        // A press on Save: the window's patcher goes once the button is done with it.
        save(x);
        object_free(x);
    } else if (message == S("free") && sender == x->view && !x->freeing) {
        forget(x);
        x->view = nullptr;
        object_free(x);
    }
    return RUV_ERR_NONE;
}

void window_getpatcher(t_saveastemplatewindow *x, object **out)
{
    if (out) *out = x->patcher;
}

void window_clickinscreen(t_saveastemplatewindow *x)
{
    if (!x->freeing) object_free(x);
}

void window_clickscreen_mouseup(t_saveastemplatewindow *x, object *screen, object *, pt, long)
{
    if (screen && screen == x->savebutton) save(x);
    if (!x->freeing) object_free(x);
}

object *box(object *patcher, const char *text)
{
    object *b = newobject_sprintf(patcher, "%s", text);
    return b ? jbox_get_object(b) : nullptr;
}

// The window's patcher: its boxes are made before its view, which gives them faces.
bool build(t_saveastemplatewindow *x)
{
    dictionary *pd = dictionary_sprintf(
        "@defrect 0. 0. 320. 100. @title \"Save As Template\" @toolbarvisible 0 "
        "@enablehscroll 0 @enablevscroll 0");
    if (!pd) return false;
    atom a;
    atom_setobj(&a, pd);
    x->patcher = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
    object_free(pd);
    if (!x->patcher) return false;
    object_attr_setlong(x->patcher, S("locked"), 1);
    box(x->patcher, "@ruvclass comment @patching_rect 10. 8. 300. 20. @text \"Template Name\"");
    object *field = box(x->patcher, "@ruvclass searchentry @patching_rect 10. 30. 300. 22.");
    x->toggle = box(x->patcher, "@ruvclass toggle @patching_rect 10. 66. 20. 20.");
    box(x->patcher, "@ruvclass comment @patching_rect 34. 66. 120. 20. @text \"Make Default\"");
    x->savebutton = box(x->patcher, "@ruvclass textbutton @patching_rect 230. 64. 80. 24. @text Save");
    if (x->savebutton) object_attach_byptr_register(x, x->savebutton, S("nobox"));
    x->field = field;
    if (field) object_attach_byptr_register(x, field, S("nobox"));
    if (x->toggle) object_attach_byptr_register(x, x->toggle, S("nobox"));
    return true;
}

void show(t_saveastemplatewindow *x)
{
    dictionary *hd = dictionary_sprintf(
        "@autodismiss 0 @followownerview 1 @animationtime 0 @candragbackground 0 @wantsfocus 1");
    if (!hd) return;
    dictionary_appendobject_flags(hd, S("ownerview"), x->view, 1);
    atom va[3];
    atom_setobj(va, x->patcher);
    atom_setsym(va + 1, S("jpopupholder"));
    atom_setobj(va + 2, hd);
    x->popupview = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 3, va));
    object_free(hd);
    if (!x->popupview) return;
    object_attr_setobj(x->popupview, S("owner"), &x->ob);
    // Over the middle of the window it saves.
    rect v{};
    patcherview_get_rect(x->view, &v);
    long sx = 0, sy = 0;
    patcherview_canvas_to_screen(x->view, 0, 0, &sx, &sy);
    rect r{static_cast<double>(sx) + (v.width - 320.) / 2., static_cast<double>(sy) + 40., 320., 100.};
    object_method(x->popupview, S("setrect"), &r);
    object_method(x->popupview, S("vis"));
}

}  // namespace

void saveastemplatewindow_initclass(void)
{
    if (g_class) return;
    ruvclass *c = class_new("saveastemplatewindow", M(window_new), M(window_free),
                            sizeof(t_saveastemplatewindow), nullptr, 0);
    if (!c) return;
    class_addmethod(c, M(window_notify), "notify", atomtype_cant, 0);
    class_addmethod(c, M(window_clickinscreen), "clickinscreen", atomtype_cant, 0);
    class_addmethod(c, M(window_getpatcher), "getpatcher", atomtype_cant, 0);
    class_addmethod(c, M(window_clickscreen_mouseup), "clickscreen_mouseup", atomtype_cant, 0);
    if (class_register(S("box"), c) != 0) {
        class_free(c);
        return;
    }
    g_class = c;
    // This registration also names the activity calendar's class, which was made before
    // it: the calendar already there keeps its name.
    if (class_findbyname(S("nobox"), S("calendar"))) {
        ruvclass *calendar = class_new("calendar", nullptr, nullptr, sizeof(object), nullptr, 0);
        if (calendar && class_register(S("nobox"), calendar) != 0) class_free(calendar);
    }
}

object *saveastemplatewindow_open(object *view)
{
    if (!live(view) || !patcherview_get_patcher(view)) return nullptr;
    saveastemplatewindow_initclass();
    auto it = instances().find(view);
    if (it != instances().end()) return &it->second->ob;
    auto *x = static_cast<t_saveastemplatewindow *>(
        object_new_typed(S("box"), S("saveastemplatewindow"), 0, nullptr));
    if (!x) return nullptr;
    x->view = view;
    instances()[view] = x;
    object_attach_byptr_register(x, view, S("nobox"));
    if (!build(x)) {
        object_free(x);
        return nullptr;
    }
    object *root = nullptr;
    object_method(view, S("rootpatcherview"), &root);
    if (live(root)) object_method(root, S("addclickscreen"), &x->ob);
    show(x);
    return &x->ob;
}

object *saveastemplatewindow_forview(object *view)
{
    auto it = instances().find(view);
    return it == instances().end() ? nullptr : &it->second->ob;
}
