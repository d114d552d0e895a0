// The animator: joins the root scene graph of its destination (found directly or through
// its target) at the first set-up after it was made or moved, passes each frame's
// elapsed time to its owner as "update_anim" in the phase its priority asks for, passes
// pointer events to its owner as "anim_mouse" under the scene graph's pointer focus, and
// key presses of the context as "ui_key" and "ui_keyup".
#include <algorithm>
#include <vector>

#include "bundles/orvane/context/tzl_glattrs.h"
#include "bundles/orvane/context/tzl_glcontextname.h"
#include "orvane_glscenegraph_internal.h"
#include "ruv/atom.h"
#include "ruv/legacyhelpers.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "tzl_glanimator.h"

namespace {

using scenegraph_internal::as_long;
using scenegraph_internal::as_ptr;
using scenegraph_internal::is_empty;

// One animator record, either waiting in free_list() or joined to the scene graph named by
// `drawto`. tzl_gl_scenegraph_check_animators() tries to join the waiting ones; a closing graph, a
// changed target or a changed destination sends a joined one back to the list. `explicit_drawto`
// marks a destination set through the attribute: it outlives leaving and is not checked against
// the target. Otherwise `drawto` is empty while waiting and is filled in by join().
struct Animator {
    object ob;
    void *owner;
    symbol *name;
    symbol *targetname;
    symbol *drawto;
    symbol *context;
    long automatic;
    long last_update;
    long explicit_drawto;
    long sendkeys, sendmouse, priority, ui_priority, overridefocus;
    float camdistance;
    long firstclick, mousedown;
    void *box;
    long updated;  // an update has run: last_update holds its time
};

// Symbols are compared by pointer throughout, so looking them up once is enough.
struct Names {
    symbol *empty, *drawto, *target, *model_name, *anim, *add_animator, *remove_animator, *grab_uifocus,
        *release_uifocus, *update_anim, *anim_mouse, *keydown, *keyup, *get_key_info, *ui_key, *ui_keyup,
        *set_name, *firstclick, *camdistance;
};

const Names &names()
{
    // Filled by position: the strings must follow the member order of Names. All members have the
    // same type, so the compiler would not notice two swapped entries.
    static const Names n = {gensym(""),
                            gensym("drawto"),
                            gensym("target"),
                            gensym("model_name"),
                            gensym("anim"),
                            gensym("add_animator"),
                            gensym("remove_animator"),
                            gensym("grab_uifocus"),
                            gensym("release_uifocus"),
                            gensym("update_anim"),
                            gensym("anim_mouse"),
                            gensym("keydown"),
                            gensym("keyup"),
                            gensym("get_key_info"),
                            gensym("ui_key"),
                            gensym("ui_keyup"),
                            gensym("set_name"),
                            gensym("firstclick"),
                            gensym("camdistance")};
    return n;
}

t_tzl_class *g_class = nullptr;

// The animators in no scene graph. No lock: joining runs in the set-up on the drawing
// thread.
std::vector<Animator *> &free_list()
{
    static std::vector<Animator *> list;
    return list;
}

// Adding an animator that already waits changes nothing, so callers need not know its state.
void to_free_list(Animator *x)
{
    auto &l = free_list();
    if (std::find(l.begin(), l.end(), x) == l.end()) l.push_back(x);
}

void off_free_list(Animator *x)
{
    auto &l = free_list();
    l.erase(std::remove(l.begin(), l.end(), x), l.end());
}

// Turns the empty symbol into null, so that "no name" can be tested as a plain pointer.
symbol *usable(symbol *s)
{
    return is_empty(s) ? nullptr : s;
}

// The destination an object draws to, found through its target or its animation node.
symbol *drawto_search(void *o)
{
    const Names &n = names();
    // A chain of animation nodes longer than this has come back to itself.
    for (int steps = 0; o && steps < 64; ++steps) {
        // An object with a `drawto` attribute answers for itself, and its `target` is not looked
        // at. If that `drawto` is empty the search goes on through its animation node.
        if (tzl_object_attr_get(o, n.drawto)) {
            if (symbol *d = usable(tzl_attr_getsym(o, n.drawto))) return d;
        } else if (tzl_object_attr_get(o, n.target)) {
            symbol *t = usable(tzl_attr_getsym(o, n.target));
            // `model_name` stands in only when `target` is empty. The object registered under that
            // name is asked for its `drawto` directly, without following its own chain.
            if (!t) t = usable(tzl_attr_getsym(o, n.model_name));
            if (void *found = t ? tzl_object_findregistered(t) : nullptr)
                if (symbol *d = usable(tzl_attr_getsym(found, n.drawto))) return d;
        }
        symbol *anim = usable(tzl_attr_getsym(o, n.anim));
        if (!anim) return nullptr;
        // The next object is whatever is bound to the animation name; a name with nothing bound
        // ends the loop with null.
        o = anim->thing;
    }
    return nullptr;
}

// The notification carries no value, so `drawto` has to be up to date before this is called.
void announce_drawto(Animator *x)
{
    if (x->owner) tzl_object_notify(x->owner, names().drawto, nullptr);
}

void leave(Animator *x)
{
    // The graph is found through `drawto`, so this has to come before the name is cleared below. A
    // graph that is already gone is skipped.
    if (void *s = tzl_gl_scenegraph_getscenegraph_if_exists(x->drawto)) {
        tzl_object_method(s, names().release_uifocus, x->owner);
        tzl_object_method(s, names().remove_animator, x);
    }
    // Mirrors the attachment join() makes, which also depends on `sendkeys`.
    if (x->sendkeys && !is_empty(x->context)) tzl_object_detach(x->context, x);
    // An explicit destination keeps its name, so a later join() can enter a new scene graph of the
    // same name.
    if (!x->explicit_drawto) {
        x->drawto = names().empty;
        announce_drawto(x);
    }
}

// Out of its scene graph (when it is in one) and waiting again.
void leave_and_wait(Animator *x)
{
    if (!is_empty(x->drawto)) leave(x);
    to_free_list(x);
}

// Answers false and leaves the animator waiting when there is no destination, no scene graph for
// it yet, or the graph refuses. Nothing in the record changes until the graph has accepted.
bool join(Animator *x)
{
    symbol *d = usable(x->drawto);
    if (!d) {
        void *t = usable(x->targetname) ? tzl_object_findregistered(x->targetname) : nullptr;
        d = t ? drawto_search(t) : nullptr;
    }
    if (!d) return false;
    void *s = tzl_gl_scenegraph_getscenegraph_if_exists(d);
    if (!s) return false;
    symbol *place = nullptr;
    // A non-zero answer is a refusal. On success the graph may fill `place` with the context
    // symbol to use for keys; if it stays null the previous context is kept.
    if (as_long(tzl_object_method(s, names().add_animator, x, &place))) return false;
    x->drawto = d;
    announce_drawto(x);
    if (place) x->context = place;
    if (x->sendkeys && !is_empty(x->context)) tzl_object_attach(x->context, x);
    off_free_list(x);
    return true;
}

// True for an explicit destination. Otherwise the target is searched again and has to give the
// same symbol, so a target that vanished or moved counts as lost.
bool target_still_leads_here(Animator *x)
{
    if (x->explicit_drawto) return true;
    void *t = usable(x->targetname) ? tzl_object_findregistered(x->targetname) : nullptr;
    return t && drawto_search(t) == x->drawto;
}

// ---- Messages ----

void *m_update(Animator *x, void *phase)
{
    const long now = gettime();
    const long p = as_long(phase);
    if (!x->owner || !x->automatic) return nullptr;
    // Phase 1 serves priorities below 1000 and phase 2 the rest: 999 runs in phase 1, 1000 in
    // phase 2. Each animator thus runs in one phase of a frame.
    if (!((p == 1 && x->priority < 1000) || (p == 2 && x->priority >= 1000))) return nullptr;
    if (!target_still_leads_here(x)) {
        leave_and_wait(x);
        return nullptr;
    }
    // Milliseconds to seconds: from 5000 to 5016 gives 0.016. The first update sends 0, as there
    // is no earlier time to measure from. Calls that returned above leave `last_update` alone, so
    // the next one delivered covers the whole gap.
    const float dt = x->updated ? (float)(now - x->last_update) * 0.001f : 0.f;
    x->last_update = now;
    x->updated = 1;
    atom a;
    atom_setfloat(&a, dt);
    return as_ptr(tzl_object_method_typed(x->owner, names().update_anim, 1, &a, nullptr));
}

void *m_scenegraph_closing(Animator *x)
{
    leave_and_wait(x);
    return nullptr;
}

void *m_do_ob3d_ui(Animator *x, float *ray, atom *pointer)
{
    if (!x->owner || !x->sendmouse) return nullptr;
    // Without a destination, or with `overridefocus` on, `s` stays null and the event goes to the
    // owner without asking for the focus.
    void *s = is_empty(x->drawto) || x->overridefocus ? nullptr : tzl_gl_scenegraph_getscenegraph(x->drawto);
    // The graph answers with the focus holder; if that is another object the event is dropped.
    if (s && tzl_object_method(s, names().grab_uifocus, x->owner) != x->owner) return nullptr;
    tzl_object_method(x->owner, names().anim_mouse, ray, pointer);
    // `mousedown` is read after the owner has handled the event. While it is set the focus is
    // kept, so a drag stays with this owner even when the pointer passes over others.
    if (s && !x->mousedown) tzl_object_method(s, names().release_uifocus, x->owner);
    return nullptr;
}

void *m_notify(Animator *x, symbol *, symbol *msg, void *sender, void *)
{
    const Names &n = names();
    if (!x->owner || !x->sendkeys || (msg != n.keydown && msg != n.keyup)) return nullptr;
    // The key record of the view: its atoms come first.
    atom *keys = nullptr;
    tzl_object_method(sender, n.get_key_info, &keys);
    if (!keys) return nullptr;
    // The second atom holds the character code, sent on as a one-character symbol: 97 becomes "a".
    const char text[2] = {(char)(unsigned char)atom_getlong(keys + 1), 0};
    atom a;
    atom_setsym(&a, gensym(text));
    tzl_object_method_typed(x->owner, msg == n.keydown ? n.ui_key : n.ui_keyup, 1, &a, nullptr);
    return nullptr;
}

void *m_register(Animator *x, symbol *name)
{
    return tzl_object_register(x, name);
}

// Looks only for an existing graph: an explicit destination may be named before its graph is
// there, and then the answer is null.
void *m_getscenegraph(Animator *x)
{
    return is_empty(x->drawto) ? nullptr : tzl_gl_scenegraph_getscenegraph_if_exists(x->drawto);
}

// Answers 1 when the owner ends up with the focus. A holder is displaced only if its `firstclick`
// is set and this animator is strictly nearer the camera: 2.0 takes it from 5.0, equal distances
// leave it where it is.
void *m_grabifcloser(Animator *x, void *s)
{
    const Names &n = names();
    void *holder = tzl_object_method(s, n.grab_uifocus, x->owner);
    if (holder == x->owner) return as_ptr(1);
    if (holder && tzl_attr_getlong(holder, n.firstclick) &&
        x->camdistance < (float)tzl_attr_getfloat(holder, n.camdistance)) {
        // The holder has to let go first, since a grab while another object holds the focus
        // answers with that object.
        tzl_object_method(s, n.release_uifocus, holder);
        tzl_object_method(s, n.grab_uifocus, x->owner);
        return as_ptr(1);
    }
    return nullptr;
}

// Only keeps the box; set_name() is what attaches it to a name.
void *m_setruvobj(Animator *x, void *box)
{
    x->box = box;
    return nullptr;
}

// ---- Attribute setters ----

ruv_err set_name(Animator *x, void *, long ac, atom *av)
{
    symbol *n = ac > 0 && av ? atom_getsym(av) : nullptr;
    // An empty name or the present one is ignored without an error.
    if (is_empty(n) || n == x->name) return 0;
    if (tzl_object_findregistered(n)) {
        object_error(nullptr, "name %s already in use. multiple bindings not allowed", n->name);
        return TZL_ERR_GENERIC;
    }
    // The box listens to the registered name, so it is taken off the old name before the owner is
    // registered anew and put on the new one afterwards.
    if (x->box && !is_empty(x->name)) tzl_object_detach(x->name, x->box);
    if (x->owner) {
        tzl_object_unregister(x->owner);
        // Registering answers with the object to use from now on, so `owner` is replaced by it;
        // null means failure and leaves `name` as it was.
        x->owner = tzl_object_register(x->owner, n);
    }
    if (!x->owner) return TZL_ERR_GENERIC;
    x->name = n;
    if (x->box) tzl_object_attach(n, x->box);
    tzl_object_method(x->owner, names().set_name, n);
    return 0;
}

ruv_err set_targetname(Animator *x, void *, long ac, atom *av)
{
    symbol *t = ac > 0 && av ? atom_getsym(av) : names().empty;
    if (t == x->targetname) return 0;
    x->targetname = t;
    // An explicit destination outranks the target, so then the new target name is only stored.
    if (!x->explicit_drawto) leave_and_wait(x);
    return 0;
}

ruv_err set_drawto(Animator *x, void *, long ac, atom *av)
{
    if (ac > 0 && av) {
        symbol *d = atom_getsym(av);
        if (d == x->drawto) return 0;
        // Has to run while `drawto` still holds the old name, through which the old graph is
        // found.
        if (!is_empty(x->drawto)) leave(x);
        x->drawto = d;
        x->explicit_drawto = 1;
        to_free_list(x);
    } else if (!is_empty(x->drawto)) {
        leave(x);
        // leave() keeps an explicit name, so it is cleared here; from now on the target decides
        // again.
        x->drawto = names().empty;
        x->explicit_drawto = 0;
        to_free_list(x);
    }
    return 0;
}

ruv_err set_ui_priority(Animator *x, void *, long ac, atom *av)
{
    const long v = ac > 0 && av ? atom_getlong(av) : 0;
    if (v == x->ui_priority) return 0;
    x->ui_priority = v;
    // Without a destination the value is only stored; otherwise the graph's symbol is marked dirty
    // so that the new priority is taken up.
    if (symbol *key = is_empty(x->drawto) ? nullptr : tzl_gl_scenegraph_getscenegraph_sym(x->drawto))
        tzl_gl_scenegraph_dirty(reinterpret_cast<void **>(&key->thing));
    return 0;
}

ruv_err set_sendkeys(Animator *x, void *, long ac, atom *av)
{
    const long v = ac > 0 && av ? atom_getlong(av) : 0;
    // Attaches or detaches at once only when the context is registered; otherwise the stored value
    // takes effect when join() runs.
    if (v != x->sendkeys && !is_empty(x->context) && tzl_object_findregistered(x->context)) {
        if (v)
            tzl_object_attach(x->context, x);
        else
            tzl_object_detach(x->context, x);
    }
    x->sendkeys = v;
    return 0;
}

void *animator_new(void *owner)
{
    auto *x = static_cast<Animator *>(tzl_object_alloc(g_class));
    if (!x) return nullptr;
    x->owner = owner;
    x->targetname = x->drawto = x->context = x->name = names().empty;
    x->automatic = 1;
    atom a;
    atom_setsym(&a, symbol_unique());
    // Goes through the setter so that the owner is registered under the fresh unique name as well.
    set_name(x, nullptr, 1, &a);
    to_free_list(x);
    return x;
}

void animator_free(Animator *x)
{
    if (x->box && !is_empty(x->name)) tzl_object_detach(x->name, x->box);
    if (x->owner) tzl_object_unregister(x->owner);
    if (!is_empty(x->drawto)) leave(x);
    // The list holds bare pointers, so a freed animator left in it would be used by the next
    // check.
    off_free_list(x);
}

using tzl_gl::as_method;

}  // namespace

extern "C" {

// May be called repeatedly: once the class is registered it answers 0 at once. `g_class` is set
// last, so a failed attempt is not taken for a finished one.
long tzl_anim_animator_init(void)
{
    if (g_class) return 0;
    t_tzl_class *c = tzl_class_new("tzl_anim_animator", as_method(animator_new), as_method(animator_free),
                                   (long)sizeof(Animator), (long)TZL_NEW_POINTERS, 0L);
    if (!c) return TZL_ERR_GENERIC;
    constexpr long kUser = TZL_ATTR_DEFER_GET | TZL_ATTR_DEFER_SET;
    constexpr long kHidden = TZL_ATTR_NO_USER_GET | TZL_ATTR_NO_USER_SET;
#define OFF(f) (long)offsetof(Animator, f)
    // Entries without a setter are written straight into the field at the offset, so the type name
    // has to match the member's C type. Setters stand where a change must also move attachments,
    // registration or graph membership.
    const tzl_gl_attr_entry attrs[] = {
        {"automatic", "long", kUser, nullptr, nullptr, OFF(automatic)},
        {"name", "symbol", kUser, nullptr, as_method(set_name), OFF(name)},
        {"targetname", "symbol", kUser, nullptr, as_method(set_targetname), OFF(targetname)},
        {"drawto", "symbol", kUser, nullptr, as_method(set_drawto), OFF(drawto)},
        {"ui_priority", "long", kUser, nullptr, as_method(set_ui_priority), OFF(ui_priority)},
        {"sendkeys", "long", kHidden, nullptr, as_method(set_sendkeys), OFF(sendkeys)},
        {"sendmouse", "long", kHidden, nullptr, nullptr, OFF(sendmouse)},
        {"priority", "long", kHidden, nullptr, nullptr, OFF(priority)},
        {"overridefocus", "long", kHidden, nullptr, nullptr, OFF(overridefocus)},
        {"camdistance", "float32", kHidden, nullptr, nullptr, OFF(camdistance)},
        {"firstclick", "long", kHidden, nullptr, nullptr, OFF(firstclick)},
        {"mousedown", "long", kHidden, nullptr, nullptr, OFF(mousedown)},
    };
#undef OFF
    for (const tzl_gl_attr_entry &a : attrs)
        if (!tzl_gl_add_offset_attr(c, a)) return TZL_ERR_GENERIC;
    const tzl_gl_method_entry methods[] = {
        {as_method(m_update), "update"},
        {as_method(m_scenegraph_closing), "scenegraph_closing"},
        {as_method(m_do_ob3d_ui), "do_ob3d_ui"},
        {as_method(m_notify), "notify"},
        {as_method(m_register), "register"},
        {as_method(m_getscenegraph), "getscenegraph"},
        {as_method(m_grabifcloser), "grabifcloser"},
        {as_method(m_setruvobj), "setruvobj"},
    };
    tzl_gl_add_methods(c, methods, (long)TZL_METHOD_PRIVATE);
    if (long err = tzl_class_register(c)) return err;
    g_class = c;
    return 0;
}

// Registers the class on first use; null when that fails.
void *tzl_anim_animator_new(void *owner)
{
    if (tzl_anim_animator_init()) return nullptr;
    return tzl_object_new(gensym("tzl_anim_animator"), owner);
}

// Answers 1 if at least one waiting animator joined, otherwise 0. Those that could not join stay
// in the list for the next call.
long tzl_gl_scenegraph_check_animators(void)
{
    // Copied: joining takes animators out of the list.
    const std::vector<Animator *> waiting = free_list();
    long joined = 0;
    for (Animator *x : waiting)
        if (join(x)) joined = 1;
    return joined;
}

}  // extern "C"
