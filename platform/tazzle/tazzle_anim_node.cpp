// The animation node: attributes for the local transform, look-at and parenting, the
// read-only world values, and the messages "set_type", "update", "clone", "dirty" and
// the animation messages. The world transform is recomputed lazily: every write marks
// the node changed, and a read of a world value, or "update", walks the parent chain
// from the top down and recomputes each node whose own values or whose parent's world
// changed.
#include "platform/tazzle/tazzle_anim_node.h"

#include <math.h>
#include <string.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "platform/tazzle/tazzle_internal.h"
#include "platform/tazzle/tazzle_matrix4.h"
#include "ruv/atom.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"

namespace {

using Node = t_tzl_anim_node;

t_tzl_class *g_node_class = nullptr;
unsigned long g_stamp = 0;

const char *node_name(const Node *x)
{
    return x->name && *x->name->name ? x->name->name : "<null>";
}

symbol *empty()
{
    return gensym("");
}

bool is_number(const atom *a)
{
    const long t = atom_gettype(a);
    return (t == atomtype_long || t == atomtype_float) && isfinite(atom_getfloat(a));
}

// Reads up to `n` numbers into out (missing ones keep out's values). Anything that is
// not a finite number refuses the whole write with an error.
bool read_numbers(const Node *x, const char *what, long ac, const atom *av, long n, float *out)
{
    for (long i = 0; i < ac; ++i)
        if (!is_number(av + i)) {
            error("tzl.anim.node: %s: %s takes numbers", node_name(x), what);
            return false;
        }
    for (long i = 0; i < std::min(ac, n); ++i) out[i] = (float)atom_getfloat(av + i);
    return true;
}

bool valid_order(symbol *s)
{
    static const char *const kOrders[] = {"auto", "xyz", "xzy", "yxz", "yzx", "zxy", "zyx"};
    for (const char *o : kOrders)
        if (s == gensym(o)) return true;
    return false;
}

const char *euler_order(const Node *x)
{
    return x->rotate_order == gensym("auto") ? "xyz" : x->rotate_order->name;
}

const float kForward[3] = {0, 0, 1};

// Turns x so that its z axis points along `back`: upright against `up` on a tripod,
// else by the shortest turn from where it points now.
void face(Node *x, const float *back)
{
    if (x->tripod) {
        tzl_quat_from_back_up(x->quat, back, x->up);
        return;
    }
    float now[3], turn[4];
    tzl_quat_rotate_vec3(now, x->quat, kForward);
    tzl_quat_from_to(turn, now, back);
    tzl_quat_mult(x->quat, turn, x->quat);
    tzl_quat_normalize(x->quat);
}

void face_lookat(Node *x)
{
    const float back[3] = {x->position[0] - x->lookat[0], x->position[1] - x->lookat[1],
                           x->position[2] - x->lookat[2]};
    face(x, back);
}

// The parent named by `anim`, or null (with an error when the name names nothing usable).
Node *parent_of(Node *x)
{
    if (!x->anim || !*x->anim->name) return nullptr;
    void *p = tzl_object_findregistered(x->anim);
    if (!p) {
        error("tzl.anim.node: %s: parent %s not found", node_name(x), x->anim->name);
        return nullptr;
    }
    Node *node = tzl_anim_node_cast(p);
    if (!node) error("tzl.anim.node: %s: parent %s is not an animation node", node_name(x), x->anim->name);
    return node;
}

void translation(float *m, const float *v)
{
    tzl_mat4_identity(m);
    tzl_mat4_set_translation(m, v);
}

// parent × translate(position + anchor) × rotate × scale × translate(−anchor).
void recompute(Node *x, Node *parent)
{
    // The world values as they stood: a recomputation that gives them again leaves the
    // stamp, so that the nodes below need not be recomputed in turn.
    float before[16 + 4 + 3];
    std::copy(x->worldtransform, x->worldtransform + 16, before);
    std::copy(x->worldquat, x->worldquat + 4, before + 16);
    std::copy(x->worldscale, x->worldscale + 3, before + 20);
    if (x->locklook) face_lookat(x);
    float local[16], m[16];
    const float moved[3] = {x->position[0] + x->anchor[0], x->position[1] + x->anchor[1],
                            x->position[2] + x->anchor[2]};
    const float back[3] = {-x->anchor[0], -x->anchor[1], -x->anchor[2]};
    translation(local, moved);
    tzl_mat4_identity(m);
    tzl_mat4_set_quat(m, x->quat);
    tzl_mat4_mult(local, local, m);
    tzl_mat4_identity(m);
    tzl_mat4_set_scale(m, x->scale);
    tzl_mat4_mult(local, local, m);
    translation(m, back);
    tzl_mat4_mult(local, local, m);

    std::copy(x->quat, x->quat + 4, x->worldquat);
    std::copy(x->scale, x->scale + 3, x->worldscale);
    if (!parent) {
        std::copy(local, local + 16, x->worldtransform);
    } else {
        float p[16];
        if (x->inherit_position && x->inherit_rotate && x->inherit_scale) {
            std::copy(parent->worldtransform, parent->worldtransform + 16, p);
        } else {
            const float none[3] = {0, 0, 0};
            const float one[3] = {1, 1, 1};
            float identity[4];
            tzl_quat_identity(identity);
            translation(p, x->inherit_position ? parent->worldpos : none);
            tzl_mat4_identity(m);
            tzl_mat4_set_quat(m, x->inherit_rotate ? parent->worldquat : identity);
            tzl_mat4_mult(p, p, m);
            tzl_mat4_identity(m);
            tzl_mat4_set_scale(m, x->inherit_scale ? parent->worldscale : one);
            tzl_mat4_mult(p, p, m);
        }
        tzl_mat4_mult(x->worldtransform, p, local);
        if (x->inherit_rotate) tzl_quat_mult(x->worldquat, parent->worldquat, x->quat);
        if (x->inherit_scale)
            for (int i = 0; i < 3; ++i) x->worldscale[i] *= parent->worldscale[i];
    }
    tzl_quat_normalize(x->worldquat);
    std::copy(x->worldtransform + 12, x->worldtransform + 15, x->worldpos);
    tzl_quat_rotate_vec3(x->worlddir, x->worldquat, kForward);
    x->changed = 0;
    const bool same = x->stamp != 0 && std::equal(x->worldtransform, x->worldtransform + 16, before) &&
                      std::equal(x->worldquat, x->worldquat + 4, before + 16) &&
                      std::equal(x->worldscale, x->worldscale + 3, before + 20);
    if (!same) x->stamp = ++g_stamp;
    x->parent_stamp = parent ? parent->stamp : 0;
}

// Brings x's world values up to date (recomputing x at least when forced). The chain of
// parents is gathered first; a chain that comes back to a node already in it is cut
// there with an error, the node where it closes standing as the top.
void update(Node *x, bool force)
{
    // Chains are short: they are gathered without allocating (drawables update every frame),
    // in a list that grows on the heap only past its first 32 nodes.
    Node *first[32];
    std::vector<Node *> more;
    size_t size = 0;
    auto at = [&](size_t i) { return i < std::size(first) ? first[i] : more[i - std::size(first)]; };
    auto add = [&](Node *n) {
        if (size < std::size(first))
            first[size] = n;
        else
            more.push_back(n);
        ++size;
    };
    auto holds = [&](Node *n) {
        for (size_t i = 0; i < size; ++i)
            if (at(i) == n) return true;
        return false;
    };
    add(x);
    while (Node *p = parent_of(at(size - 1))) {
        if (holds(p)) {
            error("tzl.anim.node: %s: the parent chain returns to %s; its parent is left out", node_name(x),
                  node_name(at(size - 1)));
            break;
        }
        add(p);
    }
    for (size_t i = size; i-- > 0;) {
        Node *n = at(i);
        Node *parent = i + 1 < size ? at(i + 1) : nullptr;
        const unsigned long parent_stamp = parent ? parent->stamp : 0;
        if (n->changed || n->locklook || (force && n == x) || n->stamp == 0 || n->parent_stamp != parent_stamp)
            recompute(n, parent);
    }
}

void changed(Node *x)
{
    x->changed = 1;
}

// Atom output of getters: the values into *av (allocated when the caller gave none).
ruv_err put_floats(long *ac, atom **av, const float *values, long n)
{
    if (!*av || *ac < 1) {
        *av = static_cast<atom *>(tzl_getbytes(n * (long)sizeof(atom)));
        if (!*av) {
            *ac = 0;
            return TZL_ERR_OUT_OF_MEM;
        }
    } else {
        n = std::min(n, *ac);
    }
    for (long i = 0; i < n; ++i) atom_setfloat(*av + i, values[i]);
    *ac = n;
    return 0;
}

Node *self(void *x)
{
    return static_cast<Node *>(x);
}

symbol *attr_name(void *attr)
{
    return static_cast<tazzle_internal::Attr *>(attr)->name;
}

// The node's field that an attribute stands for.
template <typename T>
T *field_of(void *o, void *attr)
{
    return reinterpret_cast<T *>(static_cast<char *>(o) + static_cast<tazzle_internal::Attr *>(attr)->offset);
}

// Getters of the stored vectors and of the world values (which update first); `rotate`
// and `direction` are derived from the orientation.
ruv_err vector_get(void *o, void *attr, long *ac, atom **av)
{
    Node *x = self(o);
    symbol *s = attr_name(attr);
    if (!strncmp(s->name, "world", 5)) update(x, false);
    if (s == gensym("rotate")) {
        float angle_axis[4];
        tzl_quat_to_angle_axis(x->quat, angle_axis, angle_axis + 1);
        return put_floats(ac, av, angle_axis, 4);
    }
    if (s == gensym("direction")) {
        float direction[3];
        tzl_quat_rotate_vec3(direction, x->quat, kForward);
        return put_floats(ac, av, direction, 3);
    }
    const long n = s == gensym("worldtransform")                  ? 16
                   : s == gensym("quat") || s == gensym("worldquat") ? 4
                                                                     : 3;
    return put_floats(ac, av, field_of<float>(o, attr), n);
}

// The points: position, anchor, lookat (which turns the node at once) and up (missing
// parts 0, or 0 1 0 for up).
ruv_err point_set(void *o, void *attr, long ac, atom *av)
{
    Node *x = self(o);
    symbol *s = attr_name(attr);
    float *field = field_of<float>(o, attr);
    float v[3] = {0, field == x->up ? 1.0f : 0.0f, 0};
    if (!read_numbers(x, s->name, ac, av, 3, v)) return TZL_ERR_GENERIC;
    std::copy(v, v + 3, field);
    if (field == x->lookat) face_lookat(x);
    changed(x);
    return 0;
}


ruv_err quat_set(void *o, void *, long ac, atom *av)
{
    Node *x = self(o);
    float q[4] = {0, 0, 0, 1};
    if (!read_numbers(x, "quat", ac, av, 4, q)) return TZL_ERR_GENERIC;
    tzl_quat_normalize(q);
    std::copy(q, q + 4, x->quat);
    changed(x);
    return 0;
}

// angle (degrees), then the axis (missing parts 0 0 1).
ruv_err rotate_set(void *o, void *, long ac, atom *av)
{
    Node *x = self(o);
    float v[4] = {0, 0, 0, 1};
    if (!read_numbers(x, "rotate", ac, av, 4, v)) return TZL_ERR_GENERIC;
    tzl_quat_from_angle_axis(x->quat, v[0], v + 1);
    changed(x);
    return 0;
}

ruv_err rotatexyz_set(void *o, void *, long ac, atom *av)
{
    Node *x = self(o);
    float v[3] = {0, 0, 0};
    if (!read_numbers(x, "rotatexyz", ac, av, 3, v)) return TZL_ERR_GENERIC;
    std::copy(v, v + 3, x->rotatexyz);
    tzl_quat_from_euler(x->quat, v, euler_order(x));
    changed(x);
    return 0;
}

// One value scales evenly; otherwise missing parts are 1.
ruv_err scale_set(void *o, void *, long ac, atom *av)
{
    Node *x = self(o);
    float v[3] = {1, 1, 1};
    if (!read_numbers(x, "scale", ac, av, 3, v)) return TZL_ERR_GENERIC;
    if (ac == 1) v[1] = v[2] = v[0];
    std::copy(v, v + 3, x->scale);
    changed(x);
    return 0;
}

ruv_err direction_set(void *o, void *, long ac, atom *av)
{
    Node *x = self(o);
    float v[3] = {0, 0, 0};
    if (!read_numbers(x, "direction", ac, av, 3, v)) return TZL_ERR_GENERIC;
    if (v[0] == 0 && v[1] == 0 && v[2] == 0) {
        error("tzl.anim.node: %s: direction needs a non-zero vector", node_name(x));
        return TZL_ERR_GENERIC;
    }
    face(x, v);
    changed(x);
    return 0;
}



// Switches (tripod, locklook, inherit_*): above 0 stores 1, else 0.
ruv_err switch_set(void *o, void *attr, long ac, atom *av)
{
    Node *x = self(o);
    symbol *s = attr_name(attr);
    float v = 0;
    if (ac < 1) return 0;
    if (!read_numbers(x, s->name, 1, av, 1, &v)) return TZL_ERR_GENERIC;
    const long on = v > 0 ? 1 : 0;
    *field_of<long>(o, attr) = on;
    changed(x);
    return 0;
}

symbol *symbol_arg(long ac, const atom *av)
{
    return ac > 0 && atom_gettype(av) == atomtype_sym ? atom_getsym(av) : nullptr;
}

// The drawable animated: a second drawable is refused (non-zero) while one is set.
ruv_err target_set(void *o, void *, long ac, atom *av)
{
    Node *x = self(o);
    symbol *s = ac < 1 ? empty() : symbol_arg(ac, av);
    if (!s) {
        error("tzl.anim.node: %s: target takes a name", node_name(x));
        return TZL_ERR_GENERIC;
    }
    if (*s->name && *x->target->name && s != x->target) return TZL_ERR_GENERIC;
    x->target = s;
    return 0;
}

ruv_err anim_set(void *o, void *, long ac, atom *av)
{
    Node *x = self(o);
    symbol *s = ac < 1 ? empty() : symbol_arg(ac, av);
    if (!s) {
        error("tzl.anim.node: %s: anim takes the name of a node", node_name(x));
        return TZL_ERR_GENERIC;
    }
    x->anim = s;
    changed(x);
    return 0;
}

ruv_err rotate_order_set(void *o, void *, long ac, atom *av)
{
    Node *x = self(o);
    symbol *s = symbol_arg(ac, av);
    if (!s || !valid_order(s)) {
        error("tzl.anim.node: %s: rotate_order takes one of auto xyz xzy yxz yzx zxy zyx", node_name(x));
        return TZL_ERR_GENERIC;
    }
    x->rotate_order = s;
    return 0;
}

ruv_err animmode_set(void *o, void *, long ac, atom *av)
{
    Node *x = self(o);
    symbol *s = symbol_arg(ac, av);
    if (!s || (s != gensym("parent") && s != gensym("local"))) {
        error("tzl.anim.node: %s: animmode takes parent or local", node_name(x));
        return TZL_ERR_GENERIC;
    }
    x->animmode = s;
    return 0;
}

void answer(atom *rv, ruv_err err)
{
    atom_setlong(rv, err);
}

void *set_type(Node *x, symbol *, long ac, atom *av, atom *rv)
{
    symbol *s = symbol_arg(ac, av);
    if (!s) {
        error("tzl.anim.node: %s: set_type takes a class name", node_name(x));
        answer(rv, TZL_ERR_GENERIC);
        return nullptr;
    }
    x->kind = s == gensym("tzl_gl_render") ? TZL_ANIM_KIND_RENDER
              : s == gensym("tzl_gl_node") ? TZL_ANIM_KIND_NODE
                                           : TZL_ANIM_KIND_PLAIN;
    answer(rv, 0);
    return nullptr;
}

void *update_method(Node *x, symbol *, long ac, atom *av, atom *rv)
{
    update(x, ac > 0 && atom_getlong(av) != 0);
    answer(rv, 0);
    return nullptr;
}

void *dirty_method(Node *x, symbol *, long, atom *, atom *rv)
{
    changed(x);
    answer(rv, 0);
    return nullptr;
}

// Copies this node's transform state into the node given (its name, target, parent
// and kind stay its own).
void *clone_method(Node *x, symbol *, long ac, atom *av, atom *rv)
{
    Node *other = ac > 0 && atom_gettype(av) == atomtype_obj ? tzl_anim_node_cast(atom_getobj(av)) : nullptr;
    if (!other) {
        error("tzl.anim.node: %s: clone takes another animation node", node_name(x));
        answer(rv, TZL_ERR_GENERIC);
        return nullptr;
    }
    if (other != x) {
        std::copy(x->position, x->position + 3, other->position);
        std::copy(x->anchor, x->anchor + 3, other->anchor);
        std::copy(x->quat, x->quat + 4, other->quat);
        std::copy(x->rotatexyz, x->rotatexyz + 3, other->rotatexyz);
        std::copy(x->scale, x->scale + 3, other->scale);
        std::copy(x->lookat, x->lookat + 3, other->lookat);
        std::copy(x->up, x->up + 3, other->up);
        other->rotate_order = x->rotate_order;
        other->animmode = x->animmode;
        other->inherit_position = x->inherit_position;
        other->inherit_rotate = x->inherit_rotate;
        other->inherit_scale = x->inherit_scale;
        other->tripod = x->tripod;
        other->locklook = x->locklook;
        changed(other);
    }
    answer(rv, 0);
    return nullptr;
}

// The step of an animation message: up to three numbers.
bool step_of(Node *x, symbol *s, long ac, atom *av, float *v, atom *rv)
{
    if (read_numbers(x, s->name, ac, av, 3, v)) return true;
    answer(rv, TZL_ERR_GENERIC);
    return false;
}

bool local_mode(const Node *x)
{
    return x->animmode == gensym("local");
}

// Moves by x y z: along the parent's axes, or the node's own in "local" mode.
void *anim_move(Node *x, symbol *s, long ac, atom *av, atom *rv)
{
    float v[3] = {0, 0, 0};
    if (!step_of(x, s, ac, av, v, rv)) return nullptr;
    if (local_mode(x)) tzl_quat_rotate_vec3(v, x->quat, v);
    for (int i = 0; i < 3; ++i) x->position[i] += v[i];
    changed(x);
    answer(rv, 0);
    return nullptr;
}

// Turns by angles about x, y and z (degrees, in the rotate order): about the parent's
// axes, or the node's own in "local" mode.
void *anim_turn(Node *x, symbol *s, long ac, atom *av, atom *rv)
{
    float v[3] = {0, 0, 0}, step[4];
    if (!step_of(x, s, ac, av, v, rv)) return nullptr;
    tzl_quat_from_euler(step, v, euler_order(x));
    if (local_mode(x))
        tzl_quat_mult(x->quat, x->quat, step);
    else
        tzl_quat_mult(x->quat, step, x->quat);
    tzl_quat_normalize(x->quat);
    changed(x);
    answer(rv, 0);
    return nullptr;
}

// Multiplies the scale (one value: evenly).
void *anim_grow(Node *x, symbol *s, long ac, atom *av, atom *rv)
{
    float v[3] = {1, 1, 1};
    if (!step_of(x, s, ac, av, v, rv)) return nullptr;
    if (ac == 1) v[1] = v[2] = v[0];
    for (int i = 0; i < 3; ++i) x->scale[i] *= v[i];
    changed(x);
    answer(rv, 0);
    return nullptr;
}

void reset_transform(Node *x)
{
    std::fill(x->position, x->position + 3, 0.0f);
    std::fill(x->anchor, x->anchor + 3, 0.0f);
    std::fill(x->rotatexyz, x->rotatexyz + 3, 0.0f);
    std::fill(x->scale, x->scale + 3, 1.0f);
    tzl_quat_identity(x->quat);
    changed(x);
}

void *anim_reset(Node *x, symbol *, long, atom *, atom *rv)
{
    reset_transform(x);
    answer(rv, 0);
    return nullptr;
}

void *update_node(Node *x, symbol *, long, atom *, atom *rv)
{
    update(x, true);
    answer(rv, 0);
    return nullptr;
}

void *node_new()
{
    auto *x = static_cast<Node *>(tzl_object_alloc(g_node_class));
    if (!x) return nullptr;
    x->name = symbol_unique();
    tzl_object_register(x, x->name);
    x->target = x->anim = empty();
    x->animmode = gensym("parent");
    x->rotate_order = gensym("auto");
    x->up[1] = 1;
    x->inherit_position = x->inherit_rotate = x->inherit_scale = 1;
    reset_transform(x);
    return x;
}

void add_attr(const char *name, const char *type, long flags, method get, method set, long offset)
{
    tzl_class_addattr(g_node_class,
                      tazzle_internal::offset_attr_new(gensym(name), gensym(type), flags, get, set, offset));
}

}  // namespace

namespace tazzle_internal {

void init_anim_node_class()
{
    g_node_class = tzl_class_new("tzl_anim_node", tazzle_internal::as_method(node_new), nullptr, sizeof(Node), 0);
    const method get = tazzle_internal::as_method(vector_get);
    const long ro = TZL_ATTR_READONLY;
    add_attr("name", "symbol", ro, nullptr, nullptr, offsetof(Node, name));
    add_attr("target", "symbol", 0, nullptr, tazzle_internal::as_method(target_set), offsetof(Node, target));
    add_attr("animmode", "symbol", 0, nullptr, tazzle_internal::as_method(animmode_set), offsetof(Node, animmode));
    add_attr("rotate_order", "symbol", 0, nullptr, tazzle_internal::as_method(rotate_order_set), offsetof(Node, rotate_order));
    add_attr("matrixoutput", "long", 0, nullptr, nullptr, offsetof(Node, matrixoutput));
    add_attr("anim", "symbol", 0, nullptr, tazzle_internal::as_method(anim_set), offsetof(Node, anim));
    add_attr("position", "float32", 0, get, tazzle_internal::as_method(point_set), offsetof(Node, position));
    add_attr("anchor", "float32", 0, get, tazzle_internal::as_method(point_set), offsetof(Node, anchor));
    add_attr("quat", "float32", 0, get, tazzle_internal::as_method(quat_set), offsetof(Node, quat));
    add_attr("rotate", "float32", 0, get, tazzle_internal::as_method(rotate_set), offsetof(Node, quat));
    add_attr("rotatexyz", "float32", 0, get, tazzle_internal::as_method(rotatexyz_set), offsetof(Node, rotatexyz));
    add_attr("scale", "float32", 0, get, tazzle_internal::as_method(scale_set), offsetof(Node, scale));
    add_attr("direction", "float32", 0, get, tazzle_internal::as_method(direction_set), offsetof(Node, quat));
    add_attr("lookat", "float32", 0, get, tazzle_internal::as_method(point_set), offsetof(Node, lookat));
    add_attr("up", "float32", 0, get, tazzle_internal::as_method(point_set), offsetof(Node, up));
    add_attr("tripod", "long", 0, nullptr, tazzle_internal::as_method(switch_set), offsetof(Node, tripod));
    add_attr("locklook", "long", 0, nullptr, tazzle_internal::as_method(switch_set), offsetof(Node, locklook));
    add_attr("inherit_position", "long", 0, nullptr, tazzle_internal::as_method(switch_set), offsetof(Node, inherit_position));
    add_attr("inherit_rotate", "long", 0, nullptr, tazzle_internal::as_method(switch_set), offsetof(Node, inherit_rotate));
    add_attr("inherit_scale", "long", 0, nullptr, tazzle_internal::as_method(switch_set), offsetof(Node, inherit_scale));
    add_attr("worldpos", "float32", ro, get, nullptr, offsetof(Node, worldpos));
    add_attr("worldquat", "float32", ro, get, nullptr, offsetof(Node, worldquat));
    add_attr("worldscale", "float32", ro, get, nullptr, offsetof(Node, worldscale));
    add_attr("worlddir", "float32", ro, get, nullptr, offsetof(Node, worlddir));
    add_attr("worldtransform", "float32", ro, get, nullptr, offsetof(Node, worldtransform));
    const long typed = TZL_METHOD_TYPED_ANSWER;
    tzl_class_addmethod(g_node_class, tazzle_internal::as_method(set_type), "set_type", typed);
    tzl_class_addmethod(g_node_class, tazzle_internal::as_method(update_method), "update", typed);
    tzl_class_addmethod(g_node_class, tazzle_internal::as_method(clone_method), "clone", typed);
    tzl_class_addmethod(g_node_class, tazzle_internal::as_method(dirty_method), "dirty", typed);
    tzl_class_addmethod(g_node_class, tazzle_internal::as_method(anim_move), "anim_move", typed);
    tzl_class_addmethod(g_node_class, tazzle_internal::as_method(anim_turn), "anim_turn", typed);
    tzl_class_addmethod(g_node_class, tazzle_internal::as_method(anim_grow), "anim_grow", typed);
    tzl_class_addmethod(g_node_class, tazzle_internal::as_method(anim_reset), "anim_reset", typed);
    tzl_class_addmethod(g_node_class, tazzle_internal::as_method(update_node), "update_node", typed);
    tzl_class_register(g_node_class);
}

}  // namespace tazzle_internal

extern "C" {

t_tzl_anim_node *tzl_anim_node_cast(void *x)
{
    return x && g_node_class && tzl_object_is(x) && tzl_object_classname(x) == gensym("tzl_anim_node")
               ? static_cast<t_tzl_anim_node *>(x)
               : nullptr;
}

}  // extern "C"
