// A drawable's animation node: the one it made, or one made elsewhere and named by its
// `anim`, attached at the next update and detached by the empty name; the world
// transform brought up to date from the node in use; the animation messages passed on.
#include <string.h>

#include "orvane_ob3d_draw_internal.h"
#include "orvane_ob3d_scene.h"
#include "platform/tazzle/tazzle_anim_node.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/symbol.h"
#include "tzl_ob3d_draw.h"

namespace {

bool is_empty(symbol *s)
{
    return !s || s == OB3D_SYM("");
}

t_tzl_anim_node *own_node(const t_ob3d *r)
{
    // Made by the record as an animation node.
    return static_cast<t_tzl_anim_node *>(r->own_node);
}

// A message with atoms to a node; its answer, or an error code.
long send(void *node, symbol *message, long ac, atom *av)
{
    atom answer;
    atom_setlong(&answer, 0);
    const long err = tzl_object_method_typed(node, message, ac, av, &answer);
    return err ? err : atom_getlong(&answer);
}

long send_object(void *node, symbol *message, void *o)
{
    atom a;
    atom_setobj(&a, o);
    return send(node, message, 1, &a);
}

// Back to the own node after a requested one could not be used.
void fall_back(t_ob3d *r)
{
    t_tzl_anim_node *own = own_node(r);
    r->requested_node_name = OB3D_SYM("");
    if (!own) return;
    r->node_name = own->name;
    tzl_attr_setsym(own, OB3D_SYM("target"), r->name);
    send(own, OB3D_SYM("dirty"), 0, nullptr);
}

// The node requested by name, attached when it can be: whether an update is forced.
bool check_requested(t_ob3d *r)
{
    void *o = tzl_object_findregistered(r->requested_node_name);
    if (!o) {
        // Posted at every update until the node exists.
        ob3d_draw::post_error_named(r, "tzl.anim.node %s not found", r->requested_node_name);
        return false;
    }
    t_tzl_anim_node *node = tzl_anim_node_cast(o);
    if (!node) {
        ob3d_draw::post_error_named(r, "%s exists and is not an tzl.anim.node", r->requested_node_name);
        fall_back(r);
        return true;
    }
    if (node->target == r->name) {
        r->node_name = node->name;
        return false;
    }
    if (tzl_attr_setsym(node, OB3D_SYM("target"), r->name) != 0) {
        ob3d_draw::post_error(r, "tzl.anim.node does not allow multiple ob3d attachments");
        fall_back(r);
        return true;
    }
    void *previous = ob3d_draw::node_in_use(r);
    if (previous && previous != node && !is_empty(r->node_name))
        tzl_attr_setsym(previous, OB3D_SYM("target"), OB3D_SYM(""));
    r->node_name = node->name;
    // The requested node takes over the transform the drawable had.
    if (own_node(r)) send_object(own_node(r), OB3D_SYM("clone"), node);
    node->dirty = 1;
    send(node, OB3D_SYM("dirty"), 0, nullptr);
    return true;
}

// A record's node in use as an animation node: its own node is one by construction,
// another is checked.
t_tzl_anim_node *as_node(const t_ob3d *r, void *in_use)
{
    return in_use && in_use == r->own_node ? static_cast<t_tzl_anim_node *>(in_use)
                                           : tzl_anim_node_cast(in_use);
}

t_tzl_anim_node *parent_of(const t_tzl_anim_node *n, bool *missing)
{
    if (is_empty(n->anim)) return nullptr;
    t_tzl_anim_node *p = tzl_anim_node_cast(tzl_object_findregistered(n->anim));
    if (!p && missing) *missing = true;
    return p;
}

bool is_root_kind(const t_tzl_anim_node *n)
{
    return n->kind == TZL_ANIM_KIND_RENDER || n->kind == TZL_ANIM_KIND_NODE;
}

// The node of a drawable drawn in a sub-scene hangs below the animation node of the
// scene's owner: whether an update is needed (the node changed, or was re-parented).
// The owner's node, when the check reached it, comes back in *owner_node.
bool check_parent_chain(t_ob3d *r, t_tzl_anim_node *n, void *scenegraph, t_tzl_anim_node **owner_node)
{
    if (n->changed) return true;
    if (n->kind == 1 || n->kind == 3 || n->kind == 4) return false;
    const t_ob3d *o = ob3d_draw::record_of(ob3d_scene::owner(scenegraph));
    t_tzl_anim_node *owner = o ? as_node(o, ob3d_draw::node_in_use(o)) : nullptr;
    *owner_node = owner;
    if (!owner || owner == n || n->anim == owner->name) return false;
    // Chains are short; a longer walk is taken as one that comes back to itself.
    constexpr int kLongest = 64;
    bool missing = false;
    int steps = 0;
    for (t_tzl_anim_node *p = parent_of(n, &missing); p && steps < kLongest;
         p = parent_of(p, &missing), ++steps) {
        if (is_root_kind(p)) {
            if (p == owner) return false;
            break;
        }
        if (p->kind == 4) return false;
    }
    if (missing) {
        ob3d_draw::post_error(r, "ob3d_draw_preamble: invalid node pointer");
        return false;
    }
    // The last node below the first root of the chain, or its top, takes the owner's.
    t_tzl_anim_node *below = n;
    for (int i = 0; i < kLongest; ++i) {
        t_tzl_anim_node *p = parent_of(below, nullptr);
        if (!p || is_root_kind(p) || p == n) break;
        below = p;
    }
    tzl_attr_setsym(below, OB3D_SYM("anim"), owner->name);
    return true;
}

// Whether a node's world transform stands as it would be recomputed: neither it nor a
// node above it changed, keeps looking at a point, or was recomputed after the one below.
// Asking the node for an update costs it a walk with allocations; this costs none. A
// parent already at hand (the scene graph owner's node, registered under its name) needs
// no lookup.
bool chain_current(const t_tzl_anim_node *n, const t_tzl_anim_node *known)
{
    for (int i = 0; n && i < 64; ++i) {
        if (n->changed || n->locklook || n->stamp == 0) return false;
        if (is_empty(n->anim)) return true;
        const t_tzl_anim_node *p = known && n->anim == known->name ? known : parent_of(n, nullptr);
        if (!p || p->stamp != n->parent_stamp) return false;
        n = p;
    }
    return false;
}

}  // namespace

namespace ob3d_draw {

void *node_in_use(const t_ob3d *r)
{
    // Most drawables use the node they made, which needs no lookup.
    if (r->own_node && own_node(r)->name == r->node_name) return r->own_node;
    void *n = is_empty(r->node_name) ? nullptr : tzl_object_findregistered(r->node_name);
    return n && tzl_anim_node_cast(n) ? n : r->own_node;
}

}  // namespace ob3d_draw

extern "C" {

long ob3d_update_from_anim_node(void *ob3d, void *scenegraph, long force)
{
    t_ob3d *r = static_cast<t_ob3d *>(ob3d);
    if (!r) return TZL_OB3D_ERR_INVALID_PTR;
    bool update = force != 0;
    if (!is_empty(r->requested_node_name) && check_requested(r)) update = true;
    t_tzl_anim_node *node = as_node(r, ob3d_draw::node_in_use(r));
    if (!node) return 0;
    t_tzl_anim_node *owner_node = nullptr;
    if (!force && scenegraph && check_parent_chain(r, node, scenegraph, &owner_node)) update = true;
    if (update || !chain_current(node, owner_node)) {
        atom a;
        atom_setlong(&a, update && force ? 1 : 0);
        tzl_object_method_typed(node, OB3D_SYM("update"), 1, &a, nullptr);
    }
    memcpy(r->world_transform, node->worldtransform, sizeof r->world_transform);
    return 0;
}

long tzl_ob3d_anim_node_set(void *x, void *, long ac, atom *av)
{
    t_ob3d *r = ob3d_draw::record_of(x);
    if (!r) return 0;
    symbol *name = ac > 0 && av ? atom_getsym(av) : OB3D_SYM("");
    if (!is_empty(name)) {
        // Attached at the next update.
        r->requested_node_name = name;
        return 0;
    }
    void *attached =
        r->requested_node_name == r->node_name ? tzl_object_findregistered(r->node_name) : nullptr;
    if (attached && attached != r->own_node && own_node(r)) {
        tzl_attr_setsym(attached, OB3D_SYM("target"), OB3D_SYM(""));
        // The own node takes the attached node's transform back.
        send_object(attached, OB3D_SYM("clone"), own_node(r));
        r->node_name = own_node(r)->name;
        tzl_attr_setsym(own_node(r), OB3D_SYM("target"), r->name);
    }
    r->requested_node_name = OB3D_SYM("");
    return 0;
}

long tzl_ob3d_animate(void *x, symbol *s, long ac, atom *av)
{
    t_ob3d *r = ob3d_draw::record_of(x);
    void *node = r ? ob3d_draw::node_in_use(r) : nullptr;
    if (!node || !s) return 0;
    tzl_attr_setsym(node, OB3D_SYM("animmode"), r->animmode);
    return send(node, s, ac, av);
}

long tzl_ob3d_anim_resettointernal(void *x)
{
    t_ob3d *r = ob3d_draw::record_of(x);
    if (!r || is_empty(r->requested_node_name)) return 0;
    symbol *requested = r->requested_node_name;
    tzl_attr_setsym(x, OB3D_SYM("anim"), OB3D_SYM(""));
    r->requested_node_name = requested;
    return 0;
}

}  // extern "C"
