// The node class: a sub-scene drawn inside its parent's pass with its overrides
// imposed on the drawables that joined it, or captured into its render targets before
// the parent's pass with its capture size following the root destination, and the
// messages the scene graph and the patcher send it.
#include <stddef.h>

#include <algorithm>

#include "bundles/orvane/context/tzl_glattrs.h"
#include "bundles/orvane/context/tzl_glcontext.h"
#include "bundles/orvane/context/tzl_glstate.h"
#include "bundles/orvane/material/tzl_glmrt.h"
#include "bundles/orvane/ob3d/tzl_ob3d_draw.h"
#include "bundles/orvane/view/tzl_glview.h"
#include "orvane_glnode_scene.h"
#include "orvane_scene_links.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/defer.h"
#include "ruv/dictobj.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "tzl_glnode.h"

// The description of a scene graph, where the bundle has it (a new dictionary, owned by
// the caller), else none.
extern "C" void *tzl_gl_scenegraph_getscenedict(void *scenegraph, long argc, atom *argv)
    __attribute__((weak));

namespace {

// Set only as the last step of tzl_gl_node_init, once the class is registered. Until then it is
// null, and tzl_gl_node_new answers null instead of allocating.
t_tzl_class *g_node_class = nullptr;

using Node = t_tzl_gl_node;

// The initializer in names() fills these by position, so a symbol added or moved here must be
// added or moved there in the same place.
struct Names {
    symbol *empty, *drawto, *name, *capture, *dim, *is_valid, *close, *setup, *update, *getcontext, *draw,
        *begin_capture, *end_capture, *capture_done, *cleardrawflag, *drawpass, *layer, *out_name,
        *camera_class, *tzl_glchunk;
};

const Names &names()
{
    // Built on the first call and kept, so the symbols are looked up once. The fourth entry and
    // the capture_done entry are the same symbol, "capture": one is used as the attribute name,
    // the other as the notification sent after a capture.
    static const Names n = {gensym(""),
                            gensym("drawto"),
                            gensym("name"),
                            gensym("capture"),
                            gensym("dim"),
                            gensym("is_valid"),
                            gensym("close"),
                            gensym("setup"),
                            gensym("update"),
                            gensym("getcontext"),
                            gensym("draw"),
                            gensym("begin_capture"),
                            gensym("end_capture"),
                            gensym("capture"),
                            gensym("cleardrawflag"),
                            gensym("drawpass"),
                            gensym("layer"),
                            gensym("out_name"),
                            gensym("tzl_gl_camera"),
                            gensym("tzl_glchunk")};
    return n;
}

using tzl_gl::as_method;

bool is_empty(symbol *s)
{
    return !s || s == names().empty;
}

t_tzl_gl_mrt_interface *iface(Node *x)
{
    return static_cast<t_tzl_gl_mrt_interface *>(x->iface);
}

// Zero means the node is drawn in its parent's pass; anything above zero means it renders into
// that many targets. A node without an interface counts as zero, so it takes the drawing path.
long capture_count(Node *x)
{
    return iface(x) ? iface(x)->capture : 0;
}

// Looks at the first destination only. The result is the empty symbol rather than null when there
// is none, so callers can pass it on without a test.
symbol *drawto_of(Node *x)
{
    return x->ob3d && !is_empty(x->ob3d->drawto[0]) ? x->ob3d->drawto[0] : names().empty;
}

symbol *name_of(Node *x)
{
    return x->ob3d && !is_empty(x->ob3d->name) ? x->ob3d->name : names().empty;
}

tzl_gl_state *state_of(void *scenegraph)
{
    return scenegraph ? tzl_gl_scenegraph_get_state(scenegraph) : nullptr;
}

// A sub-scene that holds its own node again, directly or through other nodes, would
// draw forever: the walk stops at the node that comes back, said once until the node's
// destination or name changes.
bool enter_walk(Node *x)
{
    // A set flag means an outer draw or capture of this same node is still on the stack. The
    // refused caller must return without calling leave_walk, or it would clear the flag that the
    // outer walk still relies on.
    if (x->walking) {
        if (!x->cycle_reported)
            object_error(nullptr, "tzl.gl.node: context %s is drawn inside itself; the cycle is cut there",
                         name_of(x)->name);
        x->cycle_reported = 1;
        return false;
    }
    x->walking = 1;
    return true;
}

// Must run on each path out of a walk that enter_walk admitted; a flag left set would make later
// draws and captures of the node be taken for a cycle.
void leave_walk(Node *x)
{
    x->walking = 0;
}

// ---- Overrides ----

struct OverrideWalk {
    Node *node;
    // One slot more than the names need, so a null always ends the list that apply_overrides
    // walks.
    symbol *names[TZL_OVERRIDE_NAME_SLOTS + 1];
};

// Called once per drawable of the sub-scene, with the OverrideWalk as arg. Each named attribute is
// read from the node and written to the drawable.
void apply_overrides(void *client, void *arg)
{
    auto *w = static_cast<OverrideWalk *>(arg);
    auto *r = static_cast<t_ob3d *>(tzl_ob3d_get_ob3d(client));
    // Drawables whose dirty flag is clear are left alone, so a value set on one after it joined is
    // not overwritten on each frame. Cameras never take overrides.
    if (!r || !r->dirty || tzl_object_classname(client) == names().camera_class) return;
    for (symbol **n = w->names; *n; ++n) {
        // A drawable may lack an attribute that the node has; that name is skipped and the rest
        // still apply.
        if (!tzl_object_attr_get(client, *n)) continue;
        float v[16];
        const long count = tzl_attr_getfloat_array(w->node, *n, 16, v);
        if (count < 1) continue;
        tzl_attr_setfloat_array(client, *n, count, v);
        // The write goes straight to the attribute, so listeners on the drawable are told of the
        // change separately.
        tzl_object_notify(client, *n, nullptr);
    }
}

void run_overrides(Node *x, void *sub)
{
    if (!sub || !x->ob3d || !x->ob3d->override) return;
    // The empty braces null every slot, so the list is terminated even if no name gets filled in.
    OverrideWalk w{x, {}};
    tzl_gl_attr_names_from_override(x, w.names);
    if (w.names[0]) node_scene::each_new_draw_client(sub, apply_overrides, &w);
}

// ---- Capturing ----

// The textures of the first count capture targets, the first one leading.
long capture_targets(Node *x, long count, tzl_gl_texture **list)
{
    long n = 0;
    // Targets are numbered from 1. Names that resolve to no registered texture are skipped and the
    // list closes up: with targets 1 and 3 found and 2 missing, it holds two entries, and target 3
    // sits at index 1.
    for (long i = 0; i < std::min(count, (long)TZL_GL_MRT_MAX_TARGETS); ++i) {
        void *t = tzl_object_findregistered(tzl_ob3d_gettarget(x->ob3d, i + 1));
        if (t && tzl_object_classname(t) == gensym("tzl_gl_texture"))
            list[n++] = static_cast<tzl_gl_texture *>(t);
    }
    return n;
}

bool begin_capture(Node *x, long cap, tzl_gl_texture **list, long *count)
{
    *count = capture_targets(x, cap, list);
    // With no texture at all there is no leading one to begin on, so the capture is refused before
    // list[0] is read.
    if (*count < 1) {
        object_error(nullptr, "tzl_gl_begincapture: invalid texture");
        return false;
    }
    atom more[TZL_GL_MRT_MAX_TARGETS];
    // The leading texture receives the message and the others travel as its arguments, hence the
    // shift by one: list[1] goes to more[0], and count - 1 atoms are passed.
    for (long i = 1; i < *count; ++i) atom_setobj(more + i - 1, list[i]);
    return tzl_gl_texture_begin_capture(list[0], names().begin_capture, *count - 1, more) == 0;
}

// Only the leading texture is ended, matching begin_capture, which began on it alone.
void end_capture(tzl_gl_texture *first)
{
    tzl_gl_texture_end_capture(first);
}

void run_passes(Node *x, void *sub)
{
    const long n = tzl_gl_scenegraph_pass_count(sub);
    // Flags are cleared on every pass before any pass is drawn, including those the second loop
    // will not reach.
    for (long i = 0; i < n; ++i)
        if (void *p = tzl_gl_scenegraph_get_pass(sub, i)) tzl_object_method(p, names().cleardrawflag);
    for (long i = 0; i < n; ++i) {
        void *p = tzl_gl_scenegraph_get_pass(sub, i);
        if (!p) continue;
        // Passes are drawn from the first up to the first one with a non-zero layer. With layers
        // 0, 0, 1, 0 the first two are drawn and the last is not reached, so the order of the
        // passes matters.
        if (tzl_attr_getlong(p, names().layer) != 0) break;
        tzl_object_method(p, names().drawpass, x);
    }
}

void setdim_defered(Node *x, symbol *, long ac, atom *av)
{
    if (ac >= 2 && av) tzl_object_method_typed(x, names().dim, 2, av, nullptr);
    // Cleared after the new size has been sent, so adapting() compares against the updated size
    // when it next runs.
    x->adapt_pending = 0;
}

// True when the capture size is about to change: nothing is captured this frame.
bool adapting(Node *x, long *dim)
{
    t_tzl_gl_mrt_interface *i = iface(x);
    // While a resize is already queued this answers false, so captures go on at the old size and
    // no second resize is queued.
    if (!i || !i->adapt || x->adapt_pending) return false;
    long W = 0, H = 0;
    if (!scene_links::root_destination_size(scene_links::lookup(drawto_of(x)), &W, &H)) return false;
    // The destination size times the scale factor, truncated to whole pixels: 801 by 600 at scale
    // 1.5 gives 1201 by 900.
    const long w = (long)((float)W * x->scale), h = (long)((float)H * x->scale);
    if (w == dim[0] && h == dim[1]) return false;
    x->adapt_pending = 1;
    atom a[2];
    atom_setlong(a, w);
    atom_setlong(a + 1, h);
    // The size is changed later from the queue and not here, since this runs in the middle of a
    // capture walk.
    defer_low(x, as_method(setdim_defered), names().dim, 2, a);
    return true;
}

// ---- Attribute filters ----

long drawto_set(Node *x, void *attr, long ac, atom *av)
{
    const long err = tzl_ob3d_dest_name_set(x, attr, ac, av);
    x->cycle_reported = 0;
    // The capture interface keeps a destination of its own, so it is moved along with the node.
    if (ac > 0 && av && x->iface) tzl_attr_setsym(x->iface, names().drawto, atom_getsym(av));
    return err;
}

long name_set(Node *x, void *attr, long ac, atom *av)
{
    const long err = tzl_ob3d_name_set(x, attr, ac, av);
    x->cycle_reported = 0;
    // The name selects which sub-scene the node draws, so a rename marks the context dirty.
    tzl_gl_context_dirty();
    return err;
}

long ctxname_get(Node *x, void *, long *ac, atom **av)
{
    symbol *n = name_of(x);
    return tzl_gl_attr_answer(&n, 1, ac, av);
}

// Reports success and changes nothing, so a write to ctxname is ignored without an error.
long readonly_set(Node *, void *, long, atom *)
{
    return 0;
}

// ---- Messages ----

void *m_register(Node *x, symbol *name)
{
    return tzl_object_register(x, name);
}

void *m_draw(Node *x)
{
    return (void *)tzl_gl_node_draw(x);
}

void *m_dest_changed(Node *x)
{
    // With no view the previous scale stays. A factor of zero or less becomes 1, which keeps the
    // division in tzl_gl_node_capture away from zero.
    if (auto *view = static_cast<tzl_gl_context_view *>(tzl_ob3d_get_contextview(x)))
        x->scale = view->scalefactor > 0 ? view->scalefactor : 1.0f;
    return nullptr;
}

void *m_dest_closing(Node *x)
{
    void *sub = scene_links::if_exists(name_of(x));
    return sub ? tzl_object_method(sub, names().close) : nullptr;
}

void *root_owner(Node *x)
{
    void *root = tzl_gl_scenegraph_get_root_fromptr(x);
    return root ? tzl_gl_scenegraph_get_owner(root) : nullptr;
}

void *m_setup(Node *x)
{
    void *owner = root_owner(x);
    return owner ? tzl_object_method(owner, names().setup) : (void *)TZL_OB3D_ERR_INVALID_PTR;
}

void *m_force_draw(Node *x)
{
    // The context has to be current before the update and the draw below; if it can't be set, the
    // error code is returned as the answer and nothing is drawn.
    if (long err = tzl_ob3d_set_context(x)) return (void *)err;
    if (void *node = x->ob3d ? x->ob3d->own_node : nullptr) {
        atom one, rv;
        atom_setlong(&one, 1);
        tzl_object_method_typed(node, names().update, 1, &one, &rv);
    }
    return (void *)tzl_gl_node_draw(x);
}

void *m_getcontext(Node *x)
{
    void *root = tzl_gl_scenegraph_get_root_fromptr(x);
    void *ctx = root ? tzl_object_findregistered(tzl_gl_scenegraph_get_name(root)) : nullptr;
    return ctx ? tzl_object_method(ctx, names().getcontext) : nullptr;
}

void *m_glchunk(Node *x, void *a, void *b, void *c, void *d)
{
    void *render = x->ob3d ? x->ob3d->render_ptr : nullptr;
    return render ? tzl_object_method(render, names().tzl_glchunk, a, b, c, d) : nullptr;
}

void *m_enablemrt(Node *x, long n)
{
    if (n < 1 || !x->iface) return nullptr;
    // The count is only ever raised. With capture at 2, a request for 1 leaves 2 and writes
    // nothing. Requests are cut to the limit, but a count already above that limit is kept.
    const long want = std::max(capture_count(x), std::min(n, (long)TZL_GL_MRT_MAX_WITH_MATERIALS));
    if (want != capture_count(x)) tzl_attr_setlong(x, names().capture, want);
    return nullptr;
}

void *m_gettarget(Node *x, long n)
{
    return tzl_ob3d_gettarget(x->ob3d, n);
}

void *m_getfinalpassoutname(Node *x)
{
    void *sub = scene_links::if_exists(name_of(x));
    const long n = tzl_gl_scenegraph_pass_count(sub);
    void *last = n > 0 ? tzl_gl_scenegraph_get_pass(sub, n - 1) : nullptr;
    return last ? tzl_attr_getsym(last, names().out_name) : names().empty;
}

void *m_is_valid(Node *x)
{
    void *dest = tzl_object_findregistered(drawto_of(x));
    // Valid when the destination says so, or else while the node's own sub-scene is marked as
    // capturing.
    if (dest && tzl_object_method(dest, names().is_valid)) return (void *)1L;
    tzl_gl_state *s = state_of(scene_links::if_exists(name_of(x)));
    return (void *)(long)(s && s->capturing);
}

// Unregisters before freeing, so the name no longer leads to the dictionary when it goes away. The
// pointer is nulled, so a second call does nothing.
void drop_scene_dict(Node *x)
{
    if (!x->scene_dict) return;
    dictobj_unregister(static_cast<dictionary *>(x->scene_dict));
    object_free(x->scene_dict);
    x->scene_dict = nullptr;
}

// The description of the node's sub-scene, kept and registered under a fresh name, and
// answered as the list "dictionary" name.
void *m_getscene_dict(Node *x, symbol *, long argc, atom *argv, atom *rv)
{
    void *sub = scene_links::lookup(name_of(x));
    // The function is a weak symbol, so its address is null where the bundle doesn't provide it
    // and must be tested before the call.
    void *d =
        sub && tzl_gl_scenegraph_getscenedict ? tzl_gl_scenegraph_getscenedict(sub, argc, argv) : nullptr;
    if (!d) return nullptr;
    // Done only once the new description exists: a failed request leaves the previous dictionary
    // and its name in place.
    drop_scene_dict(x);
    symbol *name = symbol_unique();
    x->scene_dict = dictobj_register(static_cast<dictionary *>(d), &name);
    if (rv && x->scene_dict) {
        atom a[2];
        atom_setsym(a, gensym("dictionary"));
        atom_setsym(a + 1, dictobj_namefromptr(static_cast<dictionary *>(x->scene_dict)));
        if (atomarray *list = atomarray_new(2, a)) atom_setobj(rv, list);
    }
    return nullptr;
}

void *m_notify_capture(Node *x)
{
    tzl_object_notify(x, names().begin_capture, nullptr);
    return nullptr;
}

constexpr long kHidden = TZL_ATTR_NO_USER_GET | TZL_ATTR_NO_USER_SET;
constexpr long kUser = TZL_ATTR_DEFER_GET | TZL_ATTR_DEFER_SET;

#define NODE_OFF(field) ((long)offsetof(t_tzl_gl_node, field))

// Made by the engine from atoms: the destination name first.
void *new_from_atoms(long ac, atom *av)
{
    // A missing or non-symbol first argument gives the empty destination.
    symbol *dest = ac > 0 && av && atom_gettype(av) == atomtype_sym ? atom_getsym(av) : gensym("");
    return tzl_gl_node_new(dest);
}

}  // namespace

extern "C" {

long tzl_gl_node_init(void)
{
    // Repeated calls succeed without registering the class again.
    if (g_node_class) return 0;
    if (long err = tzl_gl_scenegraph_init()) return err;
    t_tzl_class *c = tzl_class_new("tzl_gl_node", as_method(new_from_atoms), as_method(tzl_gl_node_free),
                                   (long)sizeof(Node), (long)TZL_NEW_ATOMS, 0L);
    if (!c) return TZL_OB3D_ERR_GENERIC;
    tzl_ob3d_setup(c, NODE_OFF(ob3d), TZL_GL_NODE_OB3D_FLAGS);
    tzl_ob3d_attr_propagate_init(c, as_method(tzl_gl_propagate_setattr_ob3d),
                                 as_method(tzl_gl_propagate_setattr_array_ob3d));
    const auto m = [](auto fn) { return as_method(fn); };
    const tzl_gl_attr_entry attrs[] = {
        {"ctxname", "symbol", kHidden | TZL_ATTR_READONLY, m(ctxname_get), m(readonly_set), 0},
        {"tzl_world", "char", kHidden, nullptr, nullptr, NODE_OFF(world)},
        // The 3D-object attributes whose writes reach further.
        {"drawto", "symbol", kUser, m(tzl_ob3d_attr_offset_array_get), m(drawto_set),
         (long)offsetof(t_ob3d, drawto), TZL_OB3D_MAX_NAMES, (long)offsetof(t_ob3d, drawto_count)},
        {"name", "symbol", kUser, m(tzl_ob3d_attr_offset_get), m(name_set), (long)offsetof(t_ob3d, name)},
    };
    for (const tzl_gl_attr_entry &a : attrs) tzl_gl_add_offset_attr(c, a);
    const tzl_gl_method_entry priv[] = {
        {m(m_register), "register"},         {m(m_draw), "ob3d_draw"}, {m(m_dest_changed), "dest_changed"},
        {m(m_dest_closing), "dest_closing"}, {m(m_setup), "setup"},
    };
    tzl_gl_add_methods(c, priv, TZL_METHOD_PRIVATE);
    // The same handler as the private "ob3d_draw", but sent by this name it is deferred to the
    // low-priority queue.
    tzl_class_addmethod(c, m(m_draw), "draw", (long)TZL_METHOD_DEFER_LOW, 0L);
    const tzl_gl_method_entry more[] = {
        {m(m_force_draw), "force_draw"}, {m(m_getcontext), "getcontext"},
        {m(m_glchunk), "tzl_glchunk"},   {m(m_enablemrt), "enablemrt"},
        {m(m_gettarget), "gettarget"},   {m(m_getfinalpassoutname), "getfinalpassoutname"},
        {m(m_is_valid), "is_valid"},     {m(m_notify_capture), "notify_capture"},
    };
    tzl_gl_add_methods(c, more, TZL_METHOD_PRIVATE);
    tzl_class_addmethod(c, m(m_getscene_dict), "getscene_dict", (long)TZL_METHOD_TYPED_ANSWER, 0L);
    // Optional: if the interface class can't be found, the node class is still registered.
    if (t_tzl_class *i = tzl_class_findbyname(gensym("tzl_gl_mrt_interface")))
        tzl_class_addinterface(c, i, NODE_OFF(iface), 0);
    if (tzl_class_register(c)) return TZL_OB3D_ERR_GENERIC;
    g_node_class = c;
    return 0;
}

t_tzl_gl_node *tzl_gl_node_new(symbol *dest)
{
    if (!g_node_class) return nullptr;
    auto *x = static_cast<Node *>(tzl_object_alloc(g_node_class));
    if (!x) return nullptr;
    symbol *name = dest ? dest : names().empty;
    tzl_ob3d_new(x, name);
    // Without its 3D-object part the node can't work, so the half-built object is freed and the
    // caller gets null.
    if (!x->ob3d) {
        object_error(nullptr, "tzl.gl.node: out of memory");
        tzl_object_free(x);
        return nullptr;
    }
    x->iface = tzl_gl_mrt_interface_new(x, name);
    x->adapt_pending = 0;
    x->scale = 1;
    x->world = 0;
    x->scene_dict = nullptr;
    tzl_gl_context_dirty();
    return x;
}

void tzl_gl_node_free(t_tzl_gl_node *x)
{
    if (!x) return;
    if (x->iface) tzl_object_free(x->iface);
    // Nulled before the 3D-object part is torn down, so capture_count reads zero from here on
    // instead of following a freed pointer.
    x->iface = nullptr;
    tzl_ob3d_free(x);
    drop_scene_dict(x);
}

long tzl_gl_node_draw(t_tzl_gl_node *x)
{
    if (!x || !x->ob3d) return TZL_OB3D_ERR_INVALID_PTR;
    if (!tzl_gl_get_context()) return TZL_OB3D_ERR_GENERIC;
    // A capturing node has already been rendered into its textures by tzl_gl_node_capture, so it
    // adds nothing to the parent's pass and sends no draw notification.
    if (capture_count(x)) return 0;
    void *parent = scene_links::lookup(drawto_of(x)), *sub = scene_links::lookup(name_of(x));
    tzl_gl_state *ps = state_of(parent), *qs = state_of(sub);
    if (parent && sub && ps && qs) {
        if (!enter_walk(x)) return 0;
        run_overrides(x, sub);
        // The parent's capture count is handed down for the length of this draw, so drawables in
        // the sub-scene see whether they end up in a capture. It is set back to 0 afterwards.
        tzl_gl_state_capturing(qs, ps->capturing);
        long size[2] = {x->ob3d->dest_dim[0], x->ob3d->dest_dim[1]};
        tzl_gl_state_push(qs);
        tzl_gl_state_parent(qs, ps);
        tzl_gl_scenegraph_draw_clients(sub, x, name_of(x), size);
        tzl_gl_state_pop(qs);
        tzl_gl_state_capturing(qs, 0);
        leave_walk(x);
    }
    tzl_object_notify(x, names().draw, nullptr);
    return 0;
}

long tzl_gl_node_capture(void *node, void *)
{
    auto *x = static_cast<Node *>(node);
    if (!x || !x->ob3d || tzl_object_classname(x) != gensym("tzl_gl_node")) return TZL_OB3D_ERR_INVALID_PTR;
    const long cap = capture_count(x);
    if (!tzl_gl_get_context()) return TZL_OB3D_ERR_GENERIC;
    long dim[2] = {0, 0};
    tzl_gl_mrt_interface_get_dim(iface(x), dim, dim + 1);
    // When a resize has just been queued the frame is skipped, nested captures included.
    if (adapting(x, dim)) return 0;
    void *parent = scene_links::lookup(drawto_of(x)), *sub = scene_links::lookup(name_of(x));
    tzl_gl_state *ps = state_of(parent), *qs = state_of(sub);
    if (!parent || !sub || !ps || !qs) return 0;
    if (!enter_walk(x)) return 0;
    // No capture is started while the parent's state is itself capturing. A node with a count of
    // zero still carries on, so that nodes nested in its sub-scene get their turn.
    const bool draw = cap && !ps->capturing;
    run_overrides(x, sub);
    tzl_gl_state_push(qs);
    tzl_gl_state_parent(qs, ps);
    tzl_gl_state_push_matrices(qs);
    // Nested nodes capture first, so their textures are filled by the time this node's drawables
    // use them. The matrices are saved around the walk so that it can't disturb the draw that
    // follows.
    tzl_gl_scenegraph_capture_clients(sub, x, name_of(x), dim);
    tzl_gl_state_pop_matrices(qs);
    if (draw) {
        tzl_gl_mrt_interface_prepare_capture(iface(x));
        // Turns the scaled capture size back into the unscaled one for the drawables: at scale 2,
        // a width of 1600 is passed on as 800. Scales of 1 or below leave the size as it is.
        if (x->scale > 1) {
            dim[0] = (long)((double)dim[0] * (1.0 / x->scale));
            dim[1] = (long)((double)dim[1] * (1.0 / x->scale));
        }
        tzl_gl_texture *targets[TZL_GL_MRT_MAX_TARGETS];
        long count = 0;
        if (begin_capture(x, cap, targets, &count)) {
            tzl_gl_state_capturing(qs, cap);
            tzl_gl_scenegraph_draw_clients(sub, x, name_of(x), dim);
            tzl_gl_state_capturing(qs, 0);
            end_capture(targets[0]);
            tzl_object_notify(x, names().capture_done, nullptr);
        }
        // Runs even when begin_capture failed, and after the capturing mark is cleared, but while
        // the sub-scene's state is still pushed.
        run_passes(x, sub);
    }
    tzl_gl_state_pop(qs);
    leave_walk(x);
    return 0;
}

}  // extern "C"
