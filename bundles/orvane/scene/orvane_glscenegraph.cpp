// The scene graphs of the render context names: the registry (one per name, bound to the
// name's render symbol, made on first lookup and freed when nothing keeps it), joining
// and leaving of drawables, the typed lists of cameras, lights, materials, passes and
// animators, the broadcasts of definition changes, closing and release, and the class
// "tzl_gl_scenegraph" whose private messages the render objects and nodes send.
#include <string.h>

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "bundles/orvane/context/tzl_glcontext.h"
#include "orvane_glscenegraph_internal.h"
#include "orvane_glui_internal.h"
#include "ruv/atom.h"
#include "ruv/jpatcher_api.h"
#include "ruv/post.h"
#include "ruv/symbol.h"

namespace scenegraph_internal {

const Names &names()
{
    // Filled by position, so a new name has to be inserted at the same place here and in the
    // struct. One string may serve two fields, as lookat does. The symbols are made on the first
    // call.
    static const Names n = {
        gensym(""),
        gensym("tzl_gl_scenegraph"),
        gensym("tzl_gl_render"),
        gensym("tzl_gl_node"),
        gensym("tzl_gl_camera"),
        gensym("tzl_gl_fbo_texture"),
        gensym("tzl_gl_pass"),
        gensym("tzl_gl_context_view"),
        gensym("tzl_gl_material"),
        gensym("getparenttzlob"),
        gensym("automatic_implicit"),
        gensym("implicit_automatic"),
        gensym("layer"),
        gensym("enable"),
        gensym("type"),
        gensym("name"),
        gensym("drawto"),
        gensym("priority"),
        gensym("shadows"),
        gensym("rebuild"),
        gensym("update"),
        gensym("dest_dim"),
        gensym("render_ptr"),
        gensym("dest_closing"),
        gensym("release_implicit"),
        gensym("scenegraph_closing"),
        gensym("setup"),
        gensym("setup_light"),
        gensym("enable_light"),
        gensym("disable_light"),
        gensym("dest_changed"),
        gensym("drawimmediate"),
        gensym("ob3d_draw"),
        gensym("automatic"),
        gensym("get_ruv_ob"),
        gensym("outputmatrix"),
        gensym("tzl.playlist"),
        gensym("tzl_world"),
        gensym("calc_viewport"),
        gensym("set_viewport"),
        gensym("vp_dim"),
        gensym("do_erase"),
        gensym("capture"),
        gensym("out_name"),
        gensym("try_adapt"),
        gensym("prepare_capture"),
        gensym("notify_capture"),
        gensym("dim"),
        gensym("capture_shadowmap"),
        gensym("hide_implicit"),
        gensym("parentpatcher"),
        gensym("getworldnode"),
        gensym("rootcam"),
        gensym("locklook"),
        gensym("tripod"),
        gensym("lens_angle"),
        gensym("near_clip"),
        gensym("far_clip"),
        gensym("ortho"),
        gensym("position"),
        gensym("lookat"),
        gensym("up"),
        gensym("camera"),
        gensym("lookat"),
        gensym("anim_node"),
        gensym("fbo"),
        gensym("axes"),
        gensym("get_camera_with_coord"),
        gensym("viewport"),
    };
    return n;
}

bool ObjectList::contains(void *o) const
{
    return std::find(items_.begin(), items_.end(), o) != items_.end();
}

bool ObjectList::add(void *o, void *companion)
{
    // Null and objects already listed are refused, so adding twice is harmless and the answer
    // tells whether the list changed. join() uses that answer to decide whether a new sort is due.
    if (!o || contains(o)) return false;
    // items_ and companions_ run in parallel: the companion of the object at index 3 is at index 3
    // of the other vector. Whatever changes one has to change the other in the same way.
    items_.push_back(o);
    companions_.push_back(companion);
    ++version_;
    return true;
}

bool ObjectList::remove(void *o)
{
    auto it = std::find(items_.begin(), items_.end(), o);
    if (it == items_.end()) return false;
    // The index is taken before the erase, which invalidates the iterator; it is needed for the
    // companion and for the cursors below.
    const size_t at = (size_t)(it - items_.begin());
    items_.erase(it);
    companions_.erase(companions_.begin() + (long)at);
    ++version_;
    // A walk past the removed place steps back with it.
    for (int i = 0; i < ncursors_; ++i)
        if (at < *cursors_[i]) --*cursors_[i];
    return true;
}

ObjectList::Cursor::Cursor(ObjectList &l) : list(l)
{
    // The list keeps the address of next, so a cursor has to stay where it was built until it is
    // destroyed. The test keeps a deep nesting of walks from writing past the array.
    if (list.ncursors_ < kMaxCursors) list.cursors_[list.ncursors_++] = &next;
}

ObjectList::Cursor::~Cursor()
{
    // Searched from the end because nested walks finish innermost first. The last entry fills the
    // gap, since the order of the cursors has no meaning. A cursor that was not registered finds
    // no match and changes nothing.
    for (int i = list.ncursors_ - 1; i >= 0; --i)
        if (list.cursors_[i] == &next) {
            list.cursors_[i] = list.cursors_[--list.ncursors_];
            break;
        }
}

namespace {

t_tzl_class *g_class = nullptr;

// Every scene graph in creation order.
std::vector<t_tzl_gl_scenegraph *> &registry()
{
    // scenegraph_new adds to this list and scenegraph_free takes out, so an address is in it
    // exactly as long as the record is alive. is_scenegraph depends on that.
    static std::vector<t_tzl_gl_scenegraph *> list;
    return list;
}

// Implicit keys to {top-level patcher, scene graph}.
std::unordered_map<symbol *, std::pair<void *, t_tzl_gl_scenegraph *>> &implicit_map()
{
    static std::unordered_map<symbol *, std::pair<void *, t_tzl_gl_scenegraph *>> map;
    return map;
}

// What a lookup with a null name returns. It is not owned, and scenegraph_free clears it when its
// scene graph goes.
t_tzl_gl_scenegraph *g_current = nullptr;

}  // namespace

void implicit_map_store(symbol *key, void *patcher, t_tzl_gl_scenegraph *s)
{
    // A key stored before is overwritten. Entries leave the map again in close() and in
    // scenegraph_free.
    implicit_map()[key] = {patcher, s};
}

t_tzl_gl_scenegraph *sg(void *p)
{
    // An unchecked cast that lets null through. A pointer of uncertain origin, such as a symbol's
    // thing, goes through is_scenegraph first.
    return static_cast<t_tzl_gl_scenegraph *>(p);
}

bool is_scenegraph(void *p)
{
    if (!p) return false;
    // Compares addresses and does not read through p, so it can be asked about a freed scene graph
    // or an object of another class.
    const auto &r = registry();
    return std::find(r.begin(), r.end(), p) != r.end();
}

bool is_empty(symbol *s)
{
    return !s || !*s->name;
}

const char *name_of(symbol *s)
{
    return s && s->name ? s->name : "<null>";
}

long as_long(void *answer)
{
    // Message arguments and answers travel as pointers; as_long and as_ptr convert numbers on the
    // way in and out through intptr_t.
    return (long)(intptr_t)answer;
}

void *as_ptr(long v)
{
    return reinterpret_cast<void *>((intptr_t)v);
}

t_ob3d *record_of(void *ob)
{
    return ob ? static_cast<t_ob3d *>(tzl_ob3d_get(ob)) : nullptr;
}

long class_flags(void *ob)
{
    t_tzl_class3d *c = ob ? tzl_ob3d_class3d(ob) : nullptr;
    return c ? (long)c->flags : 0;
}

long owner_kind_of(void *ob)
{
    if (!ob) return TZL_GL_SCENEGRAPH_OWNER_OTHER;
    // The class name decides, and what is neither a render nor a node object counts as other.
    // get_root relies on this: a render owner ends its climb.
    symbol *cls = tzl_object_classname(ob);
    if (cls == names().render_class) return TZL_GL_SCENEGRAPH_OWNER_RENDER;
    if (cls == names().node_class) return TZL_GL_SCENEGRAPH_OWNER_NODE;
    return TZL_GL_SCENEGRAPH_OWNER_OTHER;
}

t_tzl_gl_scenegraph *drawto_scenegraph(void *ob)
{
    symbol *to = ob ? tzl_attr_getsym(ob, names().drawto) : nullptr;
    // Uses the lookup that makes a missing scene graph, so asking for an object's destination can
    // bring one into being. parent_scenegraph below asks without making.
    return is_empty(to) ? nullptr : sg(tzl_gl_scenegraph_getscenegraph(to));
}

t_tzl_gl_scenegraph *parent_scenegraph(t_tzl_gl_scenegraph *s)
{
    // A scene graph owned by a render object is the top of its chain and has no parent; the same
    // answer is given when there is no owner yet.
    if (!s || !s->owner || s->owner_kind == TZL_GL_SCENEGRAPH_OWNER_RENDER) return nullptr;
    symbol *to = tzl_attr_getsym(s->owner, names().drawto);
    return is_empty(to) ? nullptr : sg(tzl_gl_scenegraph_getscenegraph_if_exists(to));
}

namespace {

// The class's constructor takes an optional symbol and ignores it.
void *scenegraph_new(symbol *)
{
    auto *s = sg(tzl_object_alloc(g_class));
    if (!s) return nullptr;
    s->clients = new ClientLists;
    s->passes = new ObjectList;
    s->lights = new ObjectList;
    s->materials = new ObjectList;
    s->cameras = new ObjectList;
    s->animators = new ObjectList;
    // The state is made with its scene graph and destroyed with it; readers such as
    // m_get_current_ob3d still allow for it being null.
    s->state = tzl_gl_state_create(s);
    s->materials_dirty = 1;
    // Unnamed records carry the empty symbol, not null, so the later is_empty tests keep them away
    // from the thing slot of a real symbol.
    s->context_name = s->render_sym = names().empty;
    registry().push_back(s);
    return s;
}

void scenegraph_free(t_tzl_gl_scenegraph *s)
{
    auto &r = registry();
    // Out of the registry first, so that is_scenegraph already refuses this record while the rest
    // of it is taken apart.
    r.erase(std::remove(r.begin(), r.end(), s), r.end());
    if (g_current == s) g_current = nullptr;
    // Several implicit keys may lead to the same scene graph, so the whole map is searched. erase
    // returns the following entry, which keeps the loop valid while it removes.
    for (auto it = implicit_map().begin(); it != implicit_map().end();)
        it = it->second.second == s ? implicit_map().erase(it) : std::next(it);
    delete s->clients;
    delete s->passes;
    delete s->lights;
    delete s->materials;
    delete s->cameras;
    delete s->animators;
    // Cleared because each_client, part and keeps_itself test this pointer before they use the
    // lists.
    s->clients = nullptr;
    if (s->state) tzl_gl_state_destroy(s->state);
    s->state = nullptr;
    if (s->root_camera) tzl_object_free(s->root_camera);
    s->root_camera = nullptr;
}

t_tzl_gl_scenegraph *make_scenegraph(symbol *name)
{
    // Registers the class on first use, so a lookup by name works before anything else has set it
    // up.
    if (tzl_gl_scenegraph_init()) return nullptr;
    auto *s = sg(tzl_object_new(names().classname));
    // With a null name the record stays unnamed and the caller names it, as
    // tzl_gl_scenegraph_enter does. Binding it to the symbol's thing is also left to the caller.
    if (s && name) tzl_gl_scenegraph_setctxname(s, name);
    return s;
}

// Joining: a capturing client sits in the capture list, any other in the draw list.
void join(t_tzl_gl_scenegraph *s, t_ob3d *r)
{
    ClientLists &cl = *s->clients;
    std::lock_guard<std::recursive_mutex> lock(cl.mutex);
    void *x = r->owner;
    const bool capturing = ob3d_is_capturing(r);
    ObjectList &into = capturing ? cl.capture : cl.draw;
    ObjectList &from = capturing ? cl.draw : cl.capture;
    // Joining again is how a client changes sides: it is taken from the list it no longer belongs
    // in and added to the other. If nothing changed, both calls answer false and no sort is asked
    // for.
    if (from.remove(x)) cl.sort_needed = 1;
    if (into.add(x, r)) cl.sort_needed = 1;
    symbol *cls = tzl_object_classname(x);
    if (cls == names().node_class) {
        // A node is listed here in addition to the draw or capture list, which is why part()
        // leaves this list out of its count.
        if (cl.nodes.add(x, r)) cl.sort_needed = 1;
    } else if (cls == names().fbo_texture_class) {
        void *parent = tzl_object_method(x, names().getparenttzlob);
        // The texture's parent is what gets listed. If two textures share a parent, the second add
        // is refused and automatic_implicit is not set again.
        if (parent && cl.video.add(parent)) tzl_attr_setlong(parent, names().automatic_implicit, 1);
    }
    if (r->ui && cl.ui.add(x, r)) cl.ui_sort_needed = 1;
}

// Returns how many draw and capture clients remain; below 1 tells tzl_gl_scenegraph_leave to try
// freeing the scene graph. Leaving takes the client out of both lists, so it does not matter
// whether its capturing state changed since it joined.
long part(t_tzl_gl_scenegraph *s, t_ob3d *r)
{
    if (!s->clients) {
        object_error(nullptr, "tzl_ob3d_leave_client_list: client remove from empty list!");
        return -1;
    }
    ClientLists &cl = *s->clients;
    long count;
    {
        std::lock_guard<std::recursive_mutex> lock(cl.mutex);
        void *x = r->owner;
        if (cl.draw.remove(x)) cl.sort_needed = 1;
        if (cl.capture.remove(x)) cl.sort_needed = 1;
        // Remembered because a node cannot also be a texture, which spares the class lookup below.
        const bool was_node = cl.nodes.remove(x);
        if (was_node) cl.sort_needed = 1;
        if (!was_node && tzl_object_classname(x) == names().fbo_texture_class) {
            void *parent = tzl_object_method(x, names().getparenttzlob);
            if (parent && cl.video.remove(parent)) tzl_object_method(parent, names().implicit_automatic);
        }
        if (r->ui && cl.ui.remove(x)) cl.ui_sort_needed = 1;
        count = (long)(cl.draw.size() + cl.capture.size());
    }
    // A client leaving while a pass walks the lists never frees the scene graph.
    if (count > 0) return count;
    // Example: the last client leaves while the lists are being walked, so count is 0. Answering 1
    // keeps the caller from freeing lists that are still in use.
    return cl.walking || s->walking ? 1 : count;
}

bool keeps_itself(t_tzl_gl_scenegraph *s)
{
    // Cameras, lights, materials and passes do not keep a scene graph alive; clients, animators,
    // an owner, a closing in progress or a running walk do. An operation that must not lose the
    // record midway therefore sets closing or leaves the owner in place.
    const bool clients = s->clients && (!s->clients->draw.empty() || !s->clients->capture.empty());
    return clients || !s->animators->empty() || s->closing || s->owner || s->walking ||
           (s->clients && s->clients->walking);
}

// Each draw and capture client under the mutex.
template <typename F>
void each_client(t_tzl_gl_scenegraph *s, F &&fn)
{
    if (!s->clients) return;
    // The mutex is recursive, so a client may join or leave this scene graph on the same thread
    // from within fn without blocking.
    std::lock_guard<std::recursive_mutex> lock(s->clients->mutex);
    s->clients->draw.walk(fn);
    s->clients->capture.walk(fn);
}

// The context of the root's owner is made current: 0, or the generic error code when
// there is no root or it has no owner.
long enter_context(t_tzl_gl_scenegraph *s)
{
    t_tzl_gl_scenegraph *r = sg(tzl_gl_scenegraph_get_root(s));
    if (!r || !r->owner) return TZL_ERR_GENERIC;
    tzl_object_method(r->owner, names().setup);
    return 0;
}

void tell_dest_closing(t_tzl_gl_scenegraph *s)
{
    // Each client hears dest_closing before its render pointer is taken away, so its handler runs
    // while it has not yet been told to let go of the renderer.
    each_client(s, [](void *c) {
        tzl_object_method(c, names().dest_closing);
        tzl_object_method(c, names().render_ptr, nullptr);
    });
}

void release_implicit(t_tzl_gl_scenegraph *s)
{
    // Clients may leave in answer to the message, and the last one to do so would free the scene
    // graph under this walk. The flag makes keeps_itself hold on to it until the walk is over.
    s->closing = 1;
    each_client(s, [](void *c) { tzl_object_method(c, names().release_implicit); });
    s->closing = 0;
    // The owner has to go before the attempt to free, since keeps_itself answers true while there
    // is one. The record may be gone after that call, so nothing may touch s below it.
    s->owner = nullptr;
    if (!is_empty(s->render_sym))
        tzl_gl_scenegraph_free_if_empty(reinterpret_cast<void **>(&s->render_sym->thing));
}

long close(t_tzl_gl_scenegraph *s)
{
    // Entering the root's context changes the current one, so the caller's context is remembered
    // and set again further down.
    tzl_gl_context *kept = tzl_gl_get_context();
    if (s->implicit_key && !is_empty(s->implicit_key)) implicit_map().erase(s->implicit_key);
    s->implicit_key = nullptr;
    const long entered = enter_context(s);
    // Entry succeeds only if s still has an owner: without one s is its own root and enter_context
    // gives an error. That owner keeps the record alive during the first broadcasts, before
    // closing is set. If entry fails, clients and animators hear nothing, but the record is still
    // cleared below.
    if (!entered) {
        tell_dest_closing(s);
        if (s->clients) {
            std::lock_guard<std::recursive_mutex> lock(s->clients->mutex);
            // Draw clients are marked dirty, and the materials with them, once they have been told
            // that the destination is closing. An object without a 3D record is passed over.
            s->clients->draw.walk([](void *c) {
                if (t_ob3d *r = record_of(c)) ob3d_dirty_set(r, 1);
            });
        }
        s->materials_dirty = 1;
        s->closing = 1;
        s->animators->walk([](void *a) { tzl_object_method(a, names().scenegraph_closing); });
    }
    // Set here as well for the path that skipped the block above, so that freeing the root camera
    // cannot free the scene graph with it.
    s->closing = 1;
    if (s->root_camera) tzl_object_free(s->root_camera);
    s->root_camera = s->current_camera = nullptr;
    if (kept) tzl_gl_set_context(kept);
    // With kind, owner and closing reset, only remaining clients, animators or a walk still hold
    // the record. Such a scene graph stays bound to its name and can be given a new owner by
    // prepare.
    s->owner_kind = TZL_GL_SCENEGRAPH_OWNER_OTHER;
    s->owner = nullptr;
    s->closing = 0;
    if (!is_empty(s->render_sym))
        tzl_gl_scenegraph_free_if_empty(reinterpret_cast<void **>(&s->render_sym->thing));
    return entered;
}

// ---- The private messages ----

void *m_prepare(t_tzl_gl_scenegraph *s, void *owner, symbol *name)
{
    // A null owner only detaches the scene graph: its kind and its name stay as they were.
    s->owner = owner;
    if (owner) {
        s->owner_kind = owner_kind_of(owner);
        tzl_gl_scenegraph_setctxname(s, name);
    }
    return nullptr;
}

void *m_setup(t_tzl_gl_scenegraph *s, void *owner, long *size, void *erasing)
{
    return as_ptr(scenegraph_setup(s, owner, size, as_long(erasing)));
}

void *m_draw(t_tzl_gl_scenegraph *s, void *owner, symbol *name, long *size, void *filter, void *layer)
{
    return as_ptr(scenegraph_draw(s, owner, name, size, as_long(filter), as_long(layer)));
}

void *m_update(t_tzl_gl_scenegraph *s, void *owner)
{
    return as_ptr(tzl_gl_scenegraph_update(s, owner));
}

void *m_close(t_tzl_gl_scenegraph *s)
{
    return as_ptr(close(s));
}

void *m_getstate(t_tzl_gl_scenegraph *s)
{
    return s->state;
}

void *m_release_implicit(t_tzl_gl_scenegraph *s)
{
    release_implicit(s);
    return nullptr;
}

void *m_camera_count(t_tzl_gl_scenegraph *s)
{
    return as_ptr((long)s->cameras->size());
}

bool any_camera_enabled(t_tzl_gl_scenegraph *s)
{
    for (void *c : s->cameras->items())
        if (t_ob3d *r = record_of(c); r && r->enable) return true;
    return false;
}

void *m_has_active_camera(t_tzl_gl_scenegraph *s)
{
    return as_ptr(any_camera_enabled(s) ? 1 : 0);
}

void *m_get_camera_with_coord(t_tzl_gl_scenegraph *s, void *x, void *y)
{
    return tzl_gl_scenegraph_get_camera_with_coord(s, as_long(x), as_long(y));
}

void *m_update_cameras(t_tzl_gl_scenegraph *s)
{
    prepare_cameras(s);
    return nullptr;
}

void *m_get_current_ob3d(t_tzl_gl_scenegraph *s)
{
    return s->state ? s->state->current_object : nullptr;
}

void *m_get_owner(t_tzl_gl_scenegraph *s)
{
    return s->owner;
}

void *m_get_root_owner(t_tzl_gl_scenegraph *s)
{
    t_tzl_gl_scenegraph *r = sg(tzl_gl_scenegraph_get_root(s));
    return r ? r->owner : nullptr;
}

void *m_get_uicam(t_tzl_gl_scenegraph *s)
{
    // The ui camera is kept on the root, so a scene graph below a node answers with that of the
    // whole chain, or null when no root is found.
    t_tzl_gl_scenegraph *r = sg(tzl_gl_scenegraph_get_root(s));
    return r ? r->ui_camera : nullptr;
}

void *m_add_animator(t_tzl_gl_scenegraph *s, void *a, symbol **place)
{
    const long priority = tzl_attr_getlong(a, names().priority);
    t_tzl_gl_scenegraph *r = sg(tzl_gl_scenegraph_get_root(s));
    // Animators are accepted only where a render object stands at the top of the chain; otherwise
    // the error is returned and nothing has been listed.
    if (!r || r->owner_kind != TZL_GL_SCENEGRAPH_OWNER_RENDER) return as_ptr(TZL_ERR_GENERIC);
    if (r->animators->add(a)) {
        // The sort is stable, so animators of equal priority keep the order in which they joined.
        r->animators->stable_sort_by([](void *o) { return tzl_attr_getlong(o, names().priority); });
        // A priority of 1000 or more marks the root as having late animators; 999 does not.
        if (priority > 999) r->late_animators = 1;
    }
    // Tells the animator the name of the root it was listed in, which may differ from that of the
    // scene graph it asked.
    if (place) *place = r->context_name;
    // Below a node the animator is listed twice: the root's list holds the sorted order, while the
    // own list keeps this scene graph alive and lets it send scenegraph_closing.
    if (s != r) s->animators->add(a);
    std::lock_guard<std::recursive_mutex> lock(r->clients->mutex);
    if (r->clients->ui.add(a)) r->clients->ui_sort_needed = 1;
    return nullptr;
}

void *m_remove_animator(t_tzl_gl_scenegraph *s, void *a)
{
    t_tzl_gl_scenegraph *r = sg(tzl_gl_scenegraph_get_root(s));
    if (r) r->animators->remove(a);
    if (s != r) s->animators->remove(a);
    if (r) {
        std::lock_guard<std::recursive_mutex> lock(r->clients->mutex);
        if (r->clients->ui.remove(a)) r->clients->ui_sort_needed = 1;
    }
    // The root is asked first to stay, since freeing this one may leave it alone.
    symbol *own = s != r ? s->render_sym : nullptr;
    // Both symbols are read before either call below, because the first call may free the very
    // record they are stored in.
    symbol *root = r ? r->render_sym : nullptr;
    if (!is_empty(own)) tzl_gl_scenegraph_free_if_empty(reinterpret_cast<void **>(&own->thing));
    if (!is_empty(root)) tzl_gl_scenegraph_free_if_empty(reinterpret_cast<void **>(&root->thing));
    return nullptr;
}

void *m_dirty_ui(t_tzl_gl_scenegraph *s)
{
    if (s->clients) {
        std::lock_guard<std::recursive_mutex> lock(s->clients->mutex);
        s->clients->ui_sort_needed = 1;
    }
    return nullptr;
}

void *m_grab_uifocus(t_tzl_gl_scenegraph *s, void *o)
{
    // The answer is the object that holds the focus, so a caller has it only if it gets itself
    // back. If A holds the focus and B asks, B receives A and nothing changes; asking again as the
    // holder is harmless.
    if (!s->ui_focus || s->ui_focus == o) s->ui_focus = o;
    return s->ui_focus;
}

void *m_release_uifocus(t_tzl_gl_scenegraph *s, void *o)
{
    // Only the present holder can give the focus up; a request from another object, or with null,
    // is an error and leaves it in place.
    if (!o || s->ui_focus != o) return as_ptr(TZL_ERR_GENERIC);
    s->ui_focus = nullptr;
    return nullptr;
}

struct Message {
    void *(*fn)();
    const char *name;
};

template <typename F>
void *(*as_fn(F f))()
{
    // Handlers with different parameters share one pointer type so that they fit in one table. The
    // pointer has to be cast back to the handler's own signature before it is called.
    return reinterpret_cast<void *(*)()>(f);
}

}  // namespace

}  // namespace scenegraph_internal

using namespace scenegraph_internal;

extern "C" {

long tzl_gl_scenegraph_init(void)
{
    if (g_class) return 0;
    t_tzl_class *c = tzl_class_new("tzl_gl_scenegraph", reinterpret_cast<method>(scenegraph_new),
                                   reinterpret_cast<method>(scenegraph_free),
                                   (long)sizeof(t_tzl_gl_scenegraph), (long)TZL_NEW_OPTIONAL_SYMBOL, 0L);
    if (!c) return TZL_ERR_GENERIC;
    const Message messages[] = {
        {as_fn(m_prepare), "prepare"},
        {as_fn(m_setup), "setup"},
        {as_fn(m_draw), "draw"},
        {as_fn(m_update), "update"},
        {as_fn(m_close), "close"},
        {as_fn(m_getstate), "getstate"},
        {as_fn(m_release_implicit), "release_implicit"},
        {as_fn(m_camera_count), "camera_count"},
        {as_fn(m_has_active_camera), "has_active_camera"},
        {as_fn(m_get_camera_with_coord), "get_camera_with_coord"},
        {as_fn(m_update_cameras), "update_cameras"},
        {as_fn(m_get_current_ob3d), "get_current_ob3d"},
        {as_fn(m_get_owner), "get_owner"},
        {as_fn(m_get_root_owner), "get_root_owner"},
        {as_fn(m_get_uicam), "get_uicam"},
        {as_fn(m_add_animator), "add_animator"},
        {as_fn(m_remove_animator), "remove_animator"},
        {as_fn(m_dirty_ui), "dirty_ui"},
        {as_fn(m_grab_uifocus), "grab_uifocus"},
        {as_fn(m_release_uifocus), "release_uifocus"},
        {as_fn(scenegraph_ui::m_do_ui), "do_ui"},
        {as_fn(scenegraph_ui::m_raytest_closest), "raytest_closest"},
    };
    for (const Message &m : messages)
        tzl_class_addmethod(c, reinterpret_cast<method>(m.fn), m.name, (long)TZL_METHOD_PRIVATE, 0L);
    if (long err = tzl_class_register(c)) return err;
    // Set only after registration succeeded, so a failed call can be repeated. scenegraph_new
    // allocates from it, so no scene graph can be made before this point.
    g_class = c;
    // The matrix modes are made with the class.
    if (!ps_tzl_gl_scenegraph_modelview) ps_tzl_gl_scenegraph_modelview = gensym("modelview");
    if (!ps_tzl_gl_scenegraph_projection) ps_tzl_gl_scenegraph_projection = gensym("projection");
    return 0;
}

// ---- Registry and lookup ----

void *tzl_gl_scenegraph_getscenegraph(symbol *name)
{
    // Null and the empty symbol differ: null asks for the current scene graph, while an empty name
    // names nothing and gets null.
    if (!name) return g_current;
    if (is_empty(name)) return nullptr;
    symbol *key = tzl_gl_scenegraph_getscenegraph_sym(name);
    if (!key) return nullptr;
    // The name is first mapped to its render symbol, and the scene graph is kept in that symbol's
    // thing. Names that map to the same symbol therefore share one scene graph.
    if (is_scenegraph(key->thing)) return key->thing;
    if (key->thing) return nullptr;  // the symbol is bound to something else
    t_tzl_gl_scenegraph *s = make_scenegraph(name);
    // Bound here, so the next lookup finds it. If making it failed, the symbol stays free for
    // another attempt.
    if (s) key->thing = reinterpret_cast<object *>(s);
    return s;
}

void *tzl_gl_getscenegraph(symbol *name)
{
    return tzl_gl_scenegraph_getscenegraph(name);
}

void *tzl_gl_scenegraph_getscenegraph_if_exists(symbol *name)
{
    // For callers that only want to look: nothing is made, and a symbol bound to another kind of
    // object counts as no scene graph.
    if (is_empty(name)) return nullptr;
    symbol *key = tzl_gl_scenegraph_getscenegraph_sym(name);
    return key && is_scenegraph(key->thing) ? key->thing : nullptr;
}

void *tzl_gl_scenegraph_getscenegraph_fromptr(void *ob)
{
    t_ob3d *r = record_of(ob);
    // Goes by the render symbol in the object's 3D record, where get_root_fromptr goes by its
    // drawto attribute and may make a scene graph on the way.
    if (!r || is_empty(r->render_sym)) return nullptr;
    return is_scenegraph(r->render_sym->thing) ? r->render_sym->thing : nullptr;
}

void *tzl_gl_scenegraph_get_root(void *scenegraph)
{
    // Climbs from a scene graph to the destination of its owner. If a node that draws to B owns A,
    // and a render object owns B, both A and B give B. A scene graph without an owner is its own
    // root, so callers check the owner before they use it.
    t_tzl_gl_scenegraph *s = sg(scenegraph);
    t_tzl_gl_scenegraph *start = s;
    // A chain through nodes is at most as long as there are scene graphs; one longer has
    // come back to itself.
    size_t steps = 0;
    while (s) {
        if (!s->owner || s->owner_kind == TZL_GL_SCENEGRAPH_OWNER_RENDER) return s;
        t_tzl_gl_scenegraph *n = drawto_scenegraph(s->owner);
        // An owner that draws to its own scene graph ends the climb there instead of going round.
        if (n == s) return s;
        // Example: with 3 scene graphs registered, a fourth step upward can only mean a circle,
        // which is reported by the name the climb began with. An owner without a destination also
        // gives null, but silently.
        if (!n || ++steps > registry().size()) {
            if (n)
                object_error(nullptr, "tzl_gl_scenegraph: the destinations of context %s lead back to it",
                             name_of(start->context_name));
            return nullptr;
        }
        s = n;
    }
    return nullptr;
}

void *tzl_gl_scenegraph_get_root_fromptr(void *ob)
{
    t_tzl_gl_scenegraph *s = drawto_scenegraph(ob);
    return s ? tzl_gl_scenegraph_get_root(s) : nullptr;
}

long tzl_gl_scenegraph_setctxname(void *scenegraph, symbol *name)
{
    // Sets the two symbols of the record but not the symbol's thing; getscenegraph and enter do
    // that binding themselves. On an error both symbols keep their old values.
    t_tzl_gl_scenegraph *s = sg(scenegraph);
    if (!s) return TZL_ERR_INVALID_PTR;
    if (is_empty(name)) {
        s->context_name = s->render_sym = names().empty;
        return 0;
    }
    symbol *key = tzl_gl_scenegraph_getscenegraph_sym(name);
    if (!key) return TZL_ERR_GENERIC;
    s->context_name = name;
    s->render_sym = key;
    return 0;
}

void tzl_gl_scenegraph_set_current(void *scenegraph)
{
    g_current = sg(scenegraph);
}

void *tzl_gl_scenegraph_get_current(void)
{
    return g_current;
}

tzl_gl_state *tzl_gl_scenegraph_get_state(void *scenegraph)
{
    return scenegraph ? sg(scenegraph)->state : nullptr;
}

void *tzl_gl_scenegraph_first_active_camera(void *scenegraph)
{
    t_tzl_gl_scenegraph *s = sg(scenegraph);
    if (!s) return nullptr;
    // The order of choice is the camera set as current, then the first enabled one in list order,
    // then the root camera, which may be null.
    if (s->current_camera) return s->current_camera;
    for (void *c : s->cameras->items())
        if (t_ob3d *r = record_of(c); r && r->enable) return c;
    return s->root_camera;
}

void *tzl_gl_scenegraph_get_owner(void *scenegraph)
{
    return scenegraph ? sg(scenegraph)->owner : nullptr;
}

long tzl_gl_scenegraph_get_owner_kind(void *scenegraph)
{
    return scenegraph ? sg(scenegraph)->owner_kind : 0;
}

symbol *tzl_gl_scenegraph_get_name(void *scenegraph)
{
    return scenegraph ? sg(scenegraph)->context_name : nullptr;
}

void *tzl_gl_scenegraph_get_current_camera(void *scenegraph)
{
    return scenegraph ? sg(scenegraph)->current_camera : nullptr;
}

void tzl_gl_scenegraph_set_current_camera(void *scenegraph, void *camera)
{
    if (scenegraph) sg(scenegraph)->current_camera = camera;
}

void *tzl_gl_scenegraph_get_root_camera(void *scenegraph)
{
    return scenegraph ? sg(scenegraph)->root_camera : nullptr;
}

long tzl_gl_scenegraph_get_cameras_drawn(void *scenegraph)
{
    return scenegraph ? sg(scenegraph)->cameras_drawn : 0;
}

long tzl_gl_scenegraph_get_capture_phase(void *scenegraph)
{
    return scenegraph ? sg(scenegraph)->capture_phase : 0;
}

void tzl_gl_scenegraph_get_dim(void *scenegraph, long *width, long *height)
{
    t_tzl_gl_scenegraph *s = sg(scenegraph);
    if (width) *width = s ? s->width : 0;
    if (height) *height = s ? s->height : 0;
}

void *tzl_gl_scenegraph_get_camera_with_coord(void *scenegraph, long x, long y)
{
    t_tzl_gl_scenegraph *s = sg(scenegraph);
    if (!s) return nullptr;
    // Coordinates outside are moved to the nearest edge: at width 640, 700 becomes 639 and -5
    // becomes 0. With a width of 0 the inner step gives at most -1 and the outer one brings it
    // back to 0.
    x = std::max(0L, std::min(x, s->width - 1));
    y = std::max(0L, std::min(y, s->height - 1));
    static symbol *within = gensym("within_viewport");
    for (void *c : s->cameras->items()) {
        t_ob3d *r = record_of(c);
        // The first enabled camera that claims the point wins, so list order decides between
        // overlapping viewports. There is no fallback to the root camera here.
        if (r && r->enable && as_long(tzl_object_method(c, within, as_ptr(x), as_ptr(y)))) return c;
    }
    return nullptr;
}

long tzl_gl_scenegraph_client_funall(void *scenegraph, void (*fn)(void *client, void *arg), void *arg)
{
    if (!scenegraph || !fn) return TZL_ERR_INVALID_PTR;
    each_client(sg(scenegraph), [&](void *c) { fn(c, arg); });
    return 0;
}

void *tzl_gl_scenegraph_checkscenegraphmap(void *patcher)
{
    if (!patcher) return nullptr;
    // Registered for the top-level patcher, asked for any patcher inside it.
    void *top = jpatcher_get_toppatcher(static_cast<object *>(patcher));
    // The patcher is also compared directly, so a match does not depend on a top-level patcher
    // being found.
    for (auto &[key, entry] : implicit_map())
        if (entry.first == patcher || (top && entry.first == top)) return entry.second;
    return nullptr;
}

// ---- Joining and leaving ----

long tzl_gl_scenegraph_enter(void *ob3d, void **slot)
{
    t_ob3d *r = static_cast<t_ob3d *>(ob3d);
    if (!r || !slot) return TZL_ERR_INVALID_PTR;
    if (!*slot) {
        // Used when none of the destinations below maps to the symbol that holds the slot.
        symbol *dest = r->drawto[0];
        t_tzl_gl_scenegraph *s = make_scenegraph(nullptr);
        if (!s) return TZL_ERR_OUT_OF_MEMORY;
        // The slot belongs to the render symbol of the name the scene graph takes.
        symbol *key = reinterpret_cast<symbol *>(reinterpret_cast<char *>(slot) - offsetof(symbol, thing));
        // A drawable can have several destinations, and the slot belongs to one of them. With
        // drawto a and b and the slot of b's render symbol, the scene graph is named b, although a
        // comes first.
        for (long i = 0; i < std::min(r->drawto_count, (long)TZL_OB3D_MAX_NAMES); ++i)
            if (!is_empty(r->drawto[i]) && tzl_gl_scenegraph_getscenegraph_sym(r->drawto[i]) == key)
                dest = r->drawto[i];
        tzl_gl_scenegraph_setctxname(s, dest);
        *slot = s;
    }
    // A slot that was already filled may hold an object of another class, which must not be
    // treated as a scene graph.
    if (!is_scenegraph(*slot)) return TZL_ERR_GENERIC;
    join(sg(*slot), r);
    return 0;
}

long tzl_gl_scenegraph_leave(void *ob3d, void **slot)
{
    t_ob3d *r = static_cast<t_ob3d *>(ob3d);
    if (!slot || !*slot || !is_scenegraph(*slot)) {
        object_error(nullptr, "tzl_gl_scenegraph: client remove from empty list!");
        return TZL_ERR_GENERIC;
    }
    if (!r) return TZL_ERR_INVALID_PTR;
    // part() answers below 1 once no draw or capture client is left and no walk is running.
    // free_if_empty then checks again, since an owner or an animator may still need the scene
    // graph.
    if (part(sg(*slot), r) < 1) tzl_gl_scenegraph_free_if_empty(slot);
    return 0;
}

void tzl_gl_scenegraph_dirty(void **slot)
{
    if (!slot || !is_scenegraph(*slot)) return;
    ClientLists *cl = sg(*slot)->clients;
    // Both marks are set under the client mutex, as the code that joins and removes clients
    // changes them under it too.
    std::lock_guard<std::recursive_mutex> lock(cl->mutex);
    cl->sort_needed = cl->ui_sort_needed = 1;
}

void tzl_gl_scenegraph_node_release(void **slot)
{
    if (!slot || !is_scenegraph(*slot)) return;
    t_tzl_gl_scenegraph *s = sg(*slot);
    // Animators may remove themselves in answer to the message; the flag keeps the scene graph
    // from being freed during the walk.
    s->closing = 1;
    s->animators->walk([](void *a) { tzl_object_method(a, names().scenegraph_closing); });
    s->closing = 0;
    if (s->clients) {
        tzl_gl_context *kept = tzl_gl_get_context();
        // dest_closing is sent only with the root's context current, while the render pointers are
        // cleared below whether or not there was one to enter.
        if (!enter_context(s)) {
            each_client(s, [](void *c) { tzl_object_method(c, names().dest_closing); });
            if (kept) tzl_gl_set_context(kept);
        }
        each_client(s, [](void *c) { tzl_object_method(c, names().render_ptr, nullptr); });
    }
    // Not cleared earlier because enter_context finds the root through the owner, and the owner
    // keeps the record alive during the walks above. release_implicit may free s, so it has to
    // come last.
    s->owner = nullptr;
    release_implicit(s);
}

void tzl_gl_scenegraph_free_if_empty(void **slot)
{
    if (!slot || !is_scenegraph(*slot)) return;
    t_tzl_gl_scenegraph *s = sg(*slot);
    // A scene graph still in use is left bound to its slot, so callers may ask at any time without
    // checking first.
    if (keeps_itself(s)) return;
    *slot = nullptr;
    tzl_object_free(s);
}

void tzl_gl_scenegraph_free(void *scenegraph)
{
    if (!is_scenegraph(scenegraph)) return;
    t_tzl_gl_scenegraph *s = sg(scenegraph);
    // Frees without asking keeps_itself. The symbol is released only if it is bound to this very
    // scene graph, so another one that has taken the name since keeps its binding.
    if (!is_empty(s->render_sym) && s->render_sym->thing == reinterpret_cast<object *>(s))
        s->render_sym->thing = nullptr;
    tzl_object_free(s);
}

long tzl_gl_scenegraph_update(void *scenegraph, void *owner)
{
    t_tzl_gl_scenegraph *s = sg(scenegraph);
    if (!s) return TZL_ERR_INVALID_PTR;
    s->owner = owner;
    // A null owner is stored too, but the clients are then told nothing.
    if (!owner) return 0;
    atom a[2];
    atom_setlong(&a[0], s->width);
    atom_setlong(&a[1], s->height);
    each_client(s, [&](void *c) {
        tzl_object_method_typed(c, names().dest_dim, 2, a, nullptr);
        tzl_object_method(c, names().render_ptr, owner);
    });
    return 0;
}

// ---- Typed lists ----

#define TZL_GL_SCENEGRAPH_TYPED_LIST(kind, field)                    \
    long tzl_gl_scenegraph_add_##kind(void *scenegraph, void *ob)    \
    {                                                                \
        if (!scenegraph) return TZL_ERR_INVALID_PTR;                 \
        sg(scenegraph)->field->add(ob);                              \
        return 0;                                                    \
    }                                                                \
    long tzl_gl_scenegraph_remove_##kind(void *scenegraph, void *ob) \
    {                                                                \
        if (!scenegraph) return TZL_ERR_INVALID_PTR;                 \
        sg(scenegraph)->field->remove(ob);                           \
        return 0;                                                    \
    }
// The result of the list call is dropped: adding a duplicate or null, or removing an object that
// is not listed, also returns 0. Only a missing scene graph is an error.
TZL_GL_SCENEGRAPH_TYPED_LIST(camera, cameras)
TZL_GL_SCENEGRAPH_TYPED_LIST(material, materials)
TZL_GL_SCENEGRAPH_TYPED_LIST(pass, passes)
#undef TZL_GL_SCENEGRAPH_TYPED_LIST

long tzl_gl_scenegraph_camera_count(void *scenegraph)
{
    return scenegraph ? (long)sg(scenegraph)->cameras->size() : 0;
}

void *tzl_gl_scenegraph_get_camera(void *scenegraph, long n)
{
    // The sign is tested before the cast, which would turn -1 into a huge index.
    return scenegraph && n >= 0 ? sg(scenegraph)->cameras->at((size_t)n) : nullptr;
}

long tzl_gl_scenegraph_animator_count(void *scenegraph)
{
    return scenegraph ? (long)sg(scenegraph)->animators->size() : 0;
}

long tzl_gl_scenegraph_add_light(void *scenegraph, void *light)
{
    t_tzl_gl_scenegraph *s = sg(scenegraph);
    // Returns 0 in each case, also when the light is refused, so a caller has to look at the list
    // to know whether it was added.
    if (!s || !light || s->lights->contains(light)) return 0;
    tzl_gl_support *support = tzl_gl_get_support();
    if (!support) return 0;
    static symbol *light_count = gensym("light_count");
    const long max = tzl_gl_support_field_value(support, light_count);
    // Tested before adding, so a limit of 8 allows eight lights and refuses the ninth with a
    // message.
    if ((long)s->lights->size() >= max) {
        object_error(nullptr, "the maximum supported lights is %ld", max);
        return 0;
    }
    s->lights->add(light);
    tzl_gl_scenegraph_update_materials(s);
    return 0;
}

long tzl_gl_scenegraph_remove_light(void *scenegraph, void *light)
{
    t_tzl_gl_scenegraph *s = sg(scenegraph);
    // Materials are rebuilt only if the light was really listed; a second removal costs nothing
    // more.
    if (s && s->lights->remove(light)) tzl_gl_scenegraph_update_materials(s);
    return 0;
}

long tzl_gl_scenegraph_light_changed(void *scenegraph, void *)
{
    if (scenegraph) tzl_gl_scenegraph_update_materials(scenegraph);
    return 0;
}

long tzl_gl_scenegraph_update_materials(void *scenegraph)
{
    // Applied through visit_with_nodes, so a change of lights here also rebuilds the materials of
    // the scene graphs that walk reaches.
    auto rebuild = [](t_tzl_gl_scenegraph *s) {
        s->materials->walk([](void *m) { tzl_object_method(m, names().rebuild); });
    };
    visit_with_nodes(sg(scenegraph), rebuild);
    return 0;
}

long tzl_gl_scenegraph_update_passes(void *scenegraph)
{
    auto update = [](t_tzl_gl_scenegraph *s) {
        if (!s->owner) return;
        void *owner = s->owner;
        // The owner is copied first, so each pass gets the same one even if an update changes the
        // record. Sorting comes after the updates and thus reads the layers as they stand then;
        // passes on equal layers keep their order.
        s->passes->walk([owner](void *p) { tzl_object_method(p, names().update, owner); });
        s->passes->stable_sort_by([](void *p) { return tzl_attr_getlong(p, names().layer); });
    };
    t_tzl_gl_scenegraph *s = sg(scenegraph);
    if (s && s->owner) visit_with_nodes(s, update);
    return 0;
}

// ---- Lighting ----

namespace {

ObjectList *lights_of(void *scenegraph)
{
    t_tzl_gl_scenegraph *s = sg(scenegraph);
    if (!s) return nullptr;
    // The state may point to another scene graph whose lights are to be used. The pointer is
    // checked against the registry, and if it is no longer a scene graph the own list is used.
    void *ref = s->state && s->state->lighting ? s->state->lighting : s;
    return is_scenegraph(ref) ? sg(ref)->lights : s->lights;
}

long send_to_lights(void *scenegraph, symbol *msg)
{
    ObjectList *lights = lights_of(scenegraph);
    // Every drawable without lighting asks for its lights to be turned off.
    if (!lights || lights->empty()) return 0;
    long n = 0;
    // Each light receives its place in the list as argument: three lights get 0, 1 and 2, and the
    // call returns 3.
    lights->walk([&](void *l) { tzl_object_method(l, msg, as_ptr(n++)); });
    return n;
}

}  // namespace

long tzl_gl_scenegraph_nlights(void *scenegraph)
{
    ObjectList *lights = lights_of(scenegraph);
    return lights ? (long)lights->size() : 0;
}

void *tzl_gl_scenegraph_get_light(void *scenegraph, long n)
{
    ObjectList *lights = lights_of(scenegraph);
    return lights && n >= 0 ? lights->at((size_t)n) : nullptr;
}

long tzl_gl_scenegraph_has_rendering_lights(void *scenegraph)
{
    ObjectList *lights = lights_of(scenegraph);
    if (!lights) return 0;
    for (void *l : lights->items())
        if (t_ob3d *r = record_of(l); r ? r->enable : tzl_attr_getlong(l, names().enable)) return 1;
    return 0;
}

long tzl_gl_scenegraph_setup_lights(void *scenegraph)
{
    return send_to_lights(scenegraph, names().setup_light);
}

long tzl_gl_scenegraph_enable_lights(void *scenegraph)
{
    return send_to_lights(scenegraph, names().enable_light);
}

long tzl_gl_scenegraph_disable_lights(void *scenegraph)
{
    return send_to_lights(scenegraph, names().disable_light);
}

// ---- Definition broadcasts ----

namespace {

long rebuild_where_typed(symbol *type, ObjectList *t_tzl_gl_scenegraph::*list)
{
    // Copied: a rebuild may make or free scene graphs.
    const std::vector<t_tzl_gl_scenegraph *> all = registry();
    for (t_tzl_gl_scenegraph *s : all) {
        // A rebuild earlier in this loop may have freed a scene graph that is still in the copy,
        // so each one is checked before it is touched.
        if (!is_scenegraph(s)) continue;
        for (void *o : (s->*list)->items())
            if (tzl_attr_getsym(o, names().type) == type) {
                // One match is enough, as the call rebuilds the whole material list. Leaving the
                // loop at once also matters because a rebuild may change the list being read here.
                tzl_gl_scenegraph_update_materials(s);
                break;
            }
    }
    return 0;
}

}  // namespace

long tzl_gl_scenegraph_update_light_definition(symbol *type)
{
    // The member pointer chooses which list is searched for the type; in both cases it is the
    // materials that get rebuilt.
    return rebuild_where_typed(type, &t_tzl_gl_scenegraph::lights);
}

long tzl_gl_scenegraph_update_material_definition(symbol *type)
{
    return rebuild_where_typed(type, &t_tzl_gl_scenegraph::materials);
}

long tzl_gl_scenegraph_update_volume_definition(symbol *)
{
    return 0;
}

}  // extern "C"
