// Destinations for drawables that have none: the process-wide list of waiting drawables,
// the throttled check that walks it, one drawable's search through its patcher and the
// patchers above it (or the user's default context), the hand-over of a node's
// sub-scene to the implicit drawables of its patcher, and the render object of a
// patcher for a drawable that knows its destination but has no render object yet.
#include <string.h>

#include <algorithm>
#include <vector>

#include "orvane_ob3d_draw_internal.h"
#include "orvane_ob3d_scene.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"
#include "ruv/systimer.h"
#include "ruv/typedcall.h"
#include "tzl_ob3d_draw.h"

// The framework object a box of the engine's box layer wraps, where the bundle has
// that layer.
extern "C" void *ruv_tzl_obex_tzlob_get(void *box_object) __attribute__((weak));

namespace {

bool is_empty(symbol *s)
{
    return !s || s == OB3D_SYM("");
}

t_ob3d *record_of(void *x)
{
    return static_cast<t_ob3d *>(tzl_ob3d_get_ob3d(x));
}

// The waiting drawables. Main thread only.
struct WaitList {
    std::vector<void *> list;
    bool has_objects = false;
    // Present only while a check walks the list: removals wait here until it ends.
    std::vector<void *> *removal = nullptr;
    bool checked_before = false;
    long last_check_time = 0;
    bool check_inited = false;
    symbol *defaultglcontext = nullptr;
    double (*clock)(void) = systimer_gettime;
};

WaitList &waiting()
{
    static WaitList w;
    return w;
}

void *wrapped(object *box_object)
{
    return box_object && ruv_tzl_obex_tzlob_get ? ruv_tzl_obex_tzlob_get(box_object) : nullptr;
}

bool is_class(void *x, symbol *name)
{
    return x && tzl_object_classname(x) == name;
}

// The class of a box's object, or of the framework object it wraps.
bool box_is(object *box_object, symbol *classname)
{
    if (!box_object) return false;
    if (object_classname(box_object) == classname) return true;
    void *inner = wrapped(box_object);
    return inner && tzl_object_classname(inner) == classname;
}

symbol *name_of_box_object(object *box_object)
{
    if (void *inner = wrapped(box_object)) {
        symbol *n = tzl_attr_getsym(inner, OB3D_SYM("name"));
        if (!is_empty(n)) return n;
    }
    symbol *n = object_attr_getsym(box_object, OB3D_SYM("name"));
    return n ? n : OB3D_SYM("");
}

template <typename F>
void for_each_box(object *patcher, F &&f)
{
    if (!patcher) return;
    for (object *box = jpatcher_get_firstobject(patcher); box; box = jbox_get_nextobject(box))
        if (!f(box, jbox_get_object(box))) return;
}

void give_context(void *x, symbol *name)
{
    tzl_attr_setsym(x, OB3D_SYM("drawto"), name);
    // The destination setter marks an explicit name; this one came implicitly.
    if (t_ob3d *r = record_of(x)) r->implicit_context = 1;
}

// The name of the first box of class `classname` in the patcher that a render object
// there draws into; the empty symbol when none does.
symbol *drawn_window(object *patcher, symbol *classname)
{
    symbol *found = OB3D_SYM("");
    for_each_box(patcher, [&](object *, object *o) {
        if (!box_is(o, classname)) return true;
        symbol *n = name_of_box_object(o);
        if (find_gl_render(patcher, n)) {
            found = n;
            return false;
        }
        return true;
    });
    return found;
}

}  // namespace

extern "C" {

// ---- The waiting list ----

void tzl_gl_ob3d_freelist_append(void *x)
{
    WaitList &w = waiting();
    if (!x) return;
    if (std::find(w.list.begin(), w.list.end(), x) == w.list.end()) w.list.push_back(x);
    w.has_objects = true;
}

long tzl_gl_ob3d_freelist_remove(void *x)
{
    WaitList &w = waiting();
    auto it = std::find(w.list.begin(), w.list.end(), x);
    if (it != w.list.end()) {
        if (w.removal) {
            if (std::find(w.removal->begin(), w.removal->end(), x) == w.removal->end())
                w.removal->push_back(x);
        } else {
            w.list.erase(it);
        }
    }
    if (w.list.empty()) w.has_objects = false;
    return (long)w.list.size();
}

long tzl_gl_ob3d_freelist_contains(void *x)
{
    WaitList &w = waiting();
    return std::find(w.list.begin(), w.list.end(), x) != w.list.end();
}

void tzl_gl_ob3d_freelist_reset_timing(double (*clock)(void))
{
    WaitList &w = waiting();
    w.clock = clock ? clock : systimer_gettime;
    w.checked_before = false;
    w.last_check_time = 0;
    w.check_inited = false;
}

long tzl_gl_ob3d_freelist_check(void)
{
    WaitList &w = waiting();
    if (!w.defaultglcontext) w.defaultglcontext = OB3D_SYM("");
    if (!w.has_objects || w.removal) return 0;
    const long t = (long)w.clock();
    if (w.checked_before) {
        const long d = t - w.last_check_time;
        if (w.check_inited) {
            if (d < 1000) return 0;
        } else {
            if (d < 15) return 0;
            if (d < 1000) w.check_inited = true;
        }
    }
    w.checked_before = true;
    w.last_check_time = t;
    symbol *pref = preferences_getsym(OB3D_SYM("defaultglcontext"));
    w.defaultglcontext = pref ? pref : OB3D_SYM("");

    std::vector<void *> removal;
    w.removal = &removal;
    long any = 0;
    // Every drawable present at the start is visited, in list order, unless it was taken
    // out meanwhile (it got a destination, was disabled or freed): the list keeps it
    // until the walk ends, but a freed one must not be touched.
    const std::vector<void *> walk = w.list;
    for (void *x : walk) {
        if (std::find(removal.begin(), removal.end(), x) != removal.end()) continue;
        long found = 0;
        tzl_gl_ob3d_find_context_name(x, &found);
        if (found) any = 1;
    }
    w.removal = nullptr;
    for (void *x : removal) w.list.erase(std::remove(w.list.begin(), w.list.end(), x), w.list.end());
    if (w.list.empty()) w.has_objects = false;
    return any;
}

void tzl_ob3d_define_preferences(void)
{
    preferences_define("defaultglcontext", "symbol", "Default GL Context", "", "Tazzle", 0, nullptr, nullptr,
                       0);
}

// ---- One drawable's search ----

long tzl_gl_ob3d_find_context_name(void *x, long *found)
{
    t_ob3d *r = record_of(x);
    if (!r) return 0;
    WaitList &w = waiting();
    if (!is_empty(w.defaultglcontext)) {
        give_context(x, w.defaultglcontext);
        return 1;
    }
    const bool is_node = is_class(x, OB3D_SYM("tzl_gl_node"));
    object *own = static_cast<object *>(r->patcher);
    symbol *name = OB3D_SYM("");
    for (object *p = own; p && is_empty(name);) {
        void *parent = nullptr;
        name = tzl_ob3d_find_context(p, OB3D_SYM("tzl.world"), &parent);
        if (is_empty(name)) name = drawn_window(p, OB3D_SYM("tzl_window"));
        if (is_empty(name)) name = drawn_window(p, OB3D_SYM("tzl.pwindow"));
        if (is_empty(name) && !(p == own && is_node))
            name = tzl_ob3d_find_context(p, OB3D_SYM("tzl_gl_node"), &parent);
        if (is_empty(name)) p = jpatcher_get_parentpatcher(p);
    }
    if (is_empty(name) && own) name = ob3d_scene::implicit_context_of(jpatcher_get_toppatcher(own));
    if (is_empty(name)) return 0;
    if (found) *found = 1;
    give_context(x, name);
    // The implicit drawables of a node's patcher draw into its sub-scene.
    if (is_node) tzl_ob3d_patcher_grab(r->patcher, x, r->name);
    return 1;
}

symbol *tzl_ob3d_find_context(void *patcher, symbol *classname, void **parent)
{
    if (parent) *parent = nullptr;
    if (!patcher) return OB3D_SYM("");
    symbol *found = nullptr;
    for_each_box(static_cast<object *>(patcher), [&](object *, object *o) {
        if (!box_is(o, classname)) return true;
        found = name_of_box_object(o);
        return false;
    });
    if (found) return found;
    if (parent) *parent = jpatcher_get_parentpatcher(static_cast<object *>(patcher));
    return OB3D_SYM("");
}

long find_gl_render(void *patcher, symbol *name)
{
    long yes = 0;
    for_each_box(static_cast<object *>(patcher), [&](object *, object *o) {
        void *render = wrapped(o);
        if (!is_class(render, OB3D_SYM("tzl_gl_render"))) return true;
        symbol *to = tzl_attr_getsym(render, OB3D_SYM("drawto"));
        if ((is_empty(to) || to == name) && !tzl_attr_getlong(render, OB3D_SYM("hide_implicit"))) {
            yes = 1;
            return false;
        }
        return true;
    });
    return yes;
}

long tzl_ob3d_patcher_has_context(void *patcher, void *node)
{
    long yes = 0;
    for_each_box(static_cast<object *>(patcher), [&](object *, object *o) {
        void *inner = wrapped(o);
        if ((inner && inner != node &&
             (is_class(inner, OB3D_SYM("tzl_gl_node")) || is_class(inner, OB3D_SYM("tzl_window")))) ||
            object_classname(o) == OB3D_SYM("tzl.pwindow") || object_classname(o) == OB3D_SYM("tzl.world")) {
            yes = 1;
            return false;
        }
        return true;
    });
    return yes;
}

long tzl_ob3d_patcher_grab(void *patcher, void *node, symbol *name)
{
    if (!patcher || tzl_ob3d_patcher_has_context(patcher, node)) return 0;
    for_each_box(static_cast<object *>(patcher), [&](object *, object *o) {
        long index = 0;
        if (object *sub = reinterpret_cast<object *>(object_subpatcher(o, &index, nullptr))) {
            tzl_ob3d_patcher_grab(sub, node, name);
            return true;
        }
        void *inner = wrapped(o);
        if (inner && inner != node && !strncmp(object_classname(o)->name, "tzl.gl.", 7) &&
            tzl_attr_getlong(inner, OB3D_SYM("implicit_context")))
            give_context(inner, name);
        return true;
    });
    return 0;
}

void *tzl_ob3d_init_jpatcher(void *ob3d, void *x)
{
    if (t_ob3d *r = static_cast<t_ob3d *>(ob3d)) r->patcher = OB3D_SYM("#P")->thing;
    return x;
}

symbol *tzl_ob3d_init_jpatcher_render(void *x)
{
    t_ob3d *r = record_of(x);
    if (!r) return OB3D_SYM("");
    r->implicit_context = 1;
    for (object *p = static_cast<object *>(r->patcher); p; p = jpatcher_get_parentpatcher(p)) {
        void *parent = nullptr;
        symbol *name = tzl_ob3d_find_context(p, OB3D_SYM("tzl_window"), &parent);
        if (is_empty(name)) name = tzl_ob3d_find_context(p, OB3D_SYM("tzl.pwindow"), &parent);
        if (!is_empty(name)) return name;
    }
    return OB3D_SYM("");
}

long tzl_ob3d_release_implicit(void *x)
{
    t_ob3d *r = record_of(x);
    if (r && r->implicit_context) tzl_attr_setsym(x, OB3D_SYM("drawto"), OB3D_SYM(""));
    return 0;
}

void *tzl_ob3d_find_render_in_patcher(void *patcher, symbol *classname, void **parent)
{
    if (parent) *parent = nullptr;
    if (!patcher) return nullptr;
    void *found = nullptr;
    for_each_box(static_cast<object *>(patcher), [&](object *, object *o) {
        if (object_classname(o) != classname) return true;
        found = wrapped(o);
        return false;
    });
    if (!found && parent) *parent = jpatcher_get_parentpatcher(static_cast<object *>(patcher));
    return found;
}

long tzl_gl_ob3d_activate_renderer(void *x)
{
    t_ob3d *r = record_of(x);
    if (!r) return 0;
    void *render = nullptr;
    for (void *p = r->patcher; p && !render;) {
        void *parent = nullptr;
        render = tzl_ob3d_find_render_in_patcher(p, OB3D_SYM("tzl.gl.render"), &parent);
        p = parent;
    }
    if (!render || !record_of(render)) return 0;
    tzl_object_method(render, OB3D_SYM("setup"));
    void *scenegraph = ob3d_scene::lookup_existing(tzl_attr_getsym(render, OB3D_SYM("drawto")));
    if (!scenegraph) return 0;
    tzl_object_method(scenegraph, OB3D_SYM("update"), render);
    return 1;
}

}  // extern "C"
