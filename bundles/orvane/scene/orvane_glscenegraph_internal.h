// The scene-graph record and its client lists, shared by the registry and the drawing
// passes of this folder.
#pragma once

#include <stdint.h>

#include <algorithm>
#include <mutex>
#include <type_traits>
#include <vector>

#include "bundles/orvane/ob3d/tzl_ob3d.h"
#include "platform/tazzle/tazzleapi.h"
#include "tzl_glscenegraph.h"

namespace scenegraph_internal {

// A list of objects it does not own, walked by index, each with a companion pointer
// (a client's 3D-object record, kept so that a pass need not look it up). A walk
// registers its cursor so that a removal during the walk (a client freed inside its own
// draw) before the cursor moves the cursor back: no client is skipped or visited twice.
class ObjectList {
public:
    bool contains(void *o) const;
    // Appends o unless present; true when appended.
    bool add(void *o, void *companion = nullptr);
    // Removes o when present; true when removed.
    bool remove(void *o);
    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    void *at(size_t i) const { return i < items_.size() ? items_[i] : nullptr; }
    void clear()
    {
        items_.clear();
        companions_.clear();
        ++version_;
    }
    const std::vector<void *> &items() const { return items_; }
    const std::vector<void *> &companions() const { return companions_; }
    // Moves on with every change of the list's objects or their order.
    uint64_t version() const { return version_; }

    // Calls fn(o) or fn(o, companion) for each object in order.
    template <typename F>
    void walk(F &&fn)
    {
        walk_ahead([](void *, void *) {}, fn);
    }

    // The same, calling ahead(next, after) with the next two companions (null past the
    // end) before each object is visited: a pass asks the processor for what it will
    // touch of the clients to come while the current one draws.
    template <typename Ahead, typename F>
    void walk_ahead(Ahead &&ahead, F &&fn)
    {
        Cursor c(*this);
        while (c.next < items_.size()) {
            const size_t i = c.next++, n = companions_.size();
            ahead(i + 1 < n ? companions_[i + 1] : nullptr, i + 2 < n ? companions_[i + 2] : nullptr);
            if constexpr (std::is_invocable_v<F, void *, void *>)
                fn(items_[i], companions_[i]);
            else
                fn(items_[i]);
        }
    }

    // Sorts stably by key(o, companion), ascending: objects of equal keys keep their
    // order. The scratch space is kept, so sorting a list of the same size again
    // allocates nothing.
    template <typename Key>
    void stable_sort_by(Key &&key);
    // Sorts by the comparison less(a, b) of two objects, in place, without allocating.
    template <typename Less>
    void insertion_sort(Less &&less);

private:
    struct Cursor {
        ObjectList &list;
        size_t next = 0;  // the place of the object visited next
        explicit Cursor(ObjectList &l);
        ~Cursor();
        Cursor(const Cursor &) = delete;
        Cursor &operator=(const Cursor &) = delete;
    };
    static constexpr int kMaxCursors = 16;
    std::vector<void *> items_, companions_;
    std::vector<void *> scratch_, scratch_companions_;
    std::vector<long> keys_, scratch_keys_;
    size_t *cursors_[kMaxCursors] = {};
    int ncursors_ = 0;
    uint64_t version_ = 0;
};

template <typename Key>
void ObjectList::stable_sort_by(Key &&key)
{
    const size_t n = items_.size();
    if (n < 2) return;
    keys_.resize(n);
    scratch_.resize(n);
    scratch_companions_.resize(n);
    scratch_keys_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        if constexpr (std::is_invocable_v<Key, void *, void *>)
            keys_[i] = key(items_[i], companions_[i]);
        else
            keys_[i] = key(items_[i]);
    }
    // Bottom-up merge: the left run's element goes first unless the right one is
    // strictly smaller, so equal keys keep their order.
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            const size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
            size_t i = lo, j = mid, k = lo;
            auto take = [&](size_t &from) {
                scratch_[k] = items_[from];
                scratch_companions_[k] = companions_[from];
                scratch_keys_[k++] = keys_[from++];
            };
            while (i < mid && j < hi) take(keys_[j] < keys_[i] ? j : i);
            while (i < mid) take(i);
            while (j < hi) take(j);
        }
        items_.swap(scratch_);
        companions_.swap(scratch_companions_);
        keys_.swap(scratch_keys_);
    }
    ++version_;
}

template <typename Less>
void ObjectList::insertion_sort(Less &&less)
{
    for (size_t i = 1; i < items_.size(); ++i) {
        void *o = items_[i], *c = companions_[i];
        size_t j = i;
        for (; j > 0 && less(o, items_[j - 1]); --j) {
            items_[j] = items_[j - 1];
            companions_[j] = companions_[j - 1];
        }
        items_[j] = o;
        companions_[j] = c;
    }
    ++version_;
}

// The world boxes of the draw clients side by side, in the list's order, so that a ray
// test reads them in one sweep instead of from each client's own record. Good while the
// list's version and the drawables' box count are those it was taken at.
struct PackedBoxes {
    std::vector<float> boxes;  // six floats a client; a client without record: an empty box
    uint64_t list_version = ~uint64_t(0);
    uint64_t aabb_epoch = ~uint64_t(0);
};

// The client lists of one scene graph, under one recursive mutex.
struct ClientLists {
    ObjectList nodes;
    ObjectList capture;
    ObjectList draw;
    ObjectList ui;
    ObjectList video;
    PackedBoxes draw_boxes;
    std::recursive_mutex mutex;
    long sort_needed = 0;
    long ui_sort_needed = 0;
    long walking = 0;
};

}  // namespace scenegraph_internal

// The record. The engine's object header comes first; the C++ parts live behind it.
struct _tzl_gl_scenegraph {
    object ob;
    scenegraph_internal::ClientLists *clients;
    scenegraph_internal::ObjectList *passes;
    scenegraph_internal::ObjectList *lights;
    scenegraph_internal::ObjectList *materials;
    scenegraph_internal::ObjectList *cameras;
    scenegraph_internal::ObjectList *animators;
    tzl_gl_state *state;
    void *owner;
    long owner_kind;
    long width, height;
    long walking;
    long materials_dirty;
    symbol *context_name;
    symbol *render_sym;
    void *current_camera;
    void *root_camera;
    long cameras_drawn;
    long capture_phase;
    long closing;
    void *ui_focus;
    void *ui_camera;
    long late_animators;
    long node_capture;
    symbol *implicit_key;
};

namespace scenegraph_internal {

struct Names {
    symbol *empty, *classname, *render_class, *node_class, *camera_class, *fbo_texture_class, *pass_class,
        *context_view_class, *material_class, *getparenttzlob, *automatic_implicit, *implicit_automatic,
        *layer, *enable, *type, *name, *drawto, *priority, *shadows, *rebuild, *update, *dest_dim,
        *render_ptr, *dest_closing, *release_implicit, *scenegraph_closing, *setup, *setup_light,
        *enable_light, *disable_light, *dest_changed, *drawimmediate, *ob3d_draw, *automatic, *get_ruv_ob,
        *outputmatrix, *playlist_class, *tzl_world, *calc_viewport, *set_viewport, *vp_dim, *do_erase,
        *capture, *out_name, *try_adapt, *prepare_capture, *notify_capture, *dim, *capture_shadowmap,
        *hide_implicit, *parentpatcher, *getworldnode, *rootcam, *locklook, *tripod, *lens_angle, *near_clip,
        *far_clip, *ortho, *position, *lookat, *up, *camera, *lookat_attr, *anim_node_get, *fbo, *axes,
        *get_camera_with_coord, *viewport;
};
const Names &names();

t_tzl_gl_scenegraph *sg(void *p);
// Whether p is a live scene graph (a member of the registry).
bool is_scenegraph(void *p);
bool is_empty(symbol *s);
const char *name_of(symbol *s);
long as_long(void *answer);
void *as_ptr(long v);

// The 3D-object record of an object, or null.
t_ob3d *record_of(void *ob);
long class_flags(void *ob);
long owner_kind_of(void *ob);
// The scene graph named by an object's `drawto` (made when absent), or null.
t_tzl_gl_scenegraph *drawto_scenegraph(void *ob);
// The scene graph of the owner's `drawto` when the owner is a node: the parent scene.
t_tzl_gl_scenegraph *parent_scenegraph(t_tzl_gl_scenegraph *s);

// Runs fn on s, then on the scene graph of each of its nodes (by the node's `name`, made
// when absent), recursively; a scene graph met again on the way is not visited twice.
template <typename F>
void visit_with_nodes(t_tzl_gl_scenegraph *s, F &fn)
{
    static thread_local std::vector<t_tzl_gl_scenegraph *> visiting;
    if (!s || std::find(visiting.begin(), visiting.end(), s) != visiting.end()) return;
    visiting.push_back(s);
    fn(s);
    s->clients->nodes.walk([&](void *node) {
        symbol *n = tzl_attr_getsym(node, names().name);
        if (!is_empty(n)) visit_with_nodes(sg(tzl_gl_scenegraph_getscenegraph(n)), fn);
    });
    visiting.pop_back();
}

// The set-up and draw of a scene graph, answering the private messages of its class.
long scenegraph_setup(t_tzl_gl_scenegraph *s, void *owner, long *size, long erasing);
long scenegraph_draw(t_tzl_gl_scenegraph *s, void *owner, symbol *name, long *size, long filter, long layer);
void material_refresh(t_tzl_gl_scenegraph *s);
void sort_cameras(t_tzl_gl_scenegraph *s);
// Every camera gets the destination size; the cameras are sorted.
void prepare_cameras(t_tzl_gl_scenegraph *s);
// The cameras of s and of its nodes' scene graphs, recursively, take their world
// transforms from their animation nodes.
void update_cameras_from_nodes(t_tzl_gl_scenegraph *s);

// Stores the implicit context of a top-level patcher under its key.
void implicit_map_store(symbol *key, void *patcher, t_tzl_gl_scenegraph *s);

// Sets the GL viewport over the whole of the object registered under the context name.
void set_whole_viewport(symbol *context_name);

}  // namespace scenegraph_internal
