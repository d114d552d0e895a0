/*
 * Gives the view tests objects to talk to: targets that record the messages they get, a listener
 * that records notifications, and scene graphs looked up by name. Targets and listeners are
 * objects of classes registered on first use, and their handlers append message names to a list
 * the test reads. The extern "C" functions at the end define the scene-graph calls that the view's
 * header declares weak, and answer them from the same map that add_graph fills. That map and the
 * classes last for the whole process, so a test that adds graphs has to clear them.
 */
#include "orvane_view_test_support.h"

#include <cstddef>
#include <memory>

#include "ruv/symbol.h"

namespace viewtest {

namespace {

// The cast drops the argument types, so the compiler no longer checks that a handler's parameters
// match what the sender of the message passes.
template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(fn);
}

void *heard(Target *x, const char *what)
{
    if (x->heard) x->heard->push_back(what);
    return nullptr;
}
void *target_update_name(Target *x)
{
    return heard(x, "update_name");
}
void *target_recreate(Target *x)
{
    return heard(x, "recreate");
}
void *target_update_frame(Target *x)
{
    return heard(x, "update_frame");
}
// Returns the value itself in the pointer, not an address to read from.
void *target_getvisible(Target *x)
{
    return reinterpret_cast<void *>(x->glvisible);
}

// Fills six floats that the caller provides: pixel 3, 5 gives 3, 3, 3, 5, 5, 5, so a test can tell
// which coordinate went where.
void *camera_calcpickray(Target *x, long px, long py, float *ray)
{
    for (int i = 0; i < 6; ++i) ray[i] = (float)(i < 3 ? px : py);
    return heard(x, "calcpickray");
}

t_tzl_class *target_class(const char *name)
{
    // Keeps each class by name, so that a second target of the same kind reuses it instead of
    // registering the name again.
    static std::map<std::string, t_tzl_class *> made;
    if (auto it = made.find(name); it != made.end()) return it->second;
    t_tzl_class *c = tzl_class_new(name, nullptr, nullptr, sizeof(Target), 0);
    tzl_class_addmethod(c, M(target_update_name), "update_name", (long)TZL_METHOD_PRIVATE);
    tzl_class_addmethod(c, M(target_recreate), "recreate", (long)TZL_METHOD_PRIVATE);
    tzl_class_addmethod(c, M(target_update_frame), "update_frame", (long)TZL_METHOD_PRIVATE);
    tzl_class_addmethod(c, M(target_getvisible), "getvisible", (long)TZL_METHOD_PRIVATE);
    tzl_class_addmethod(c, M(camera_calcpickray), "calcpickray", (long)TZL_METHOD_PRIVATE);
    // "far_clip" and "visible" share one field, so setting either changes both; new_owner relies
    // on this.
    tzl_class_addattr(c, tzl_object_new(S("tzl_attr_offset"), S("far_clip"), S("long"), 0L, nullptr, nullptr,
                                        (long)offsetof(Target, visible)));
    tzl_class_addattr(c, tzl_object_new(S("tzl_attr_offset"), S("visible"), S("long"), 0L, nullptr, nullptr,
                                        (long)offsetof(Target, visible)));
    tzl_class_addattr(c, tzl_object_new(S("tzl_attr_offset"), S("glvisible"), S("long"), 0L, nullptr, nullptr,
                                        (long)offsetof(Target, glvisible)));
    tzl_class_addattr(
        c, tzl_object_new(S("tzl_attr_offset_array"), S("vpoffset"), S("long"), 2L, 0L, nullptr, nullptr,
                          (long)offsetof(Target, vpoffset_count), (long)offsetof(Target, vpoffset)));
    tzl_class_register(c);
    made[name] = c;
    return c;
}

Target *new_target(const char *cls)
{
    auto *x = static_cast<Target *>(tzl_object_alloc(target_class(cls)));
    // The class has no constructor or free routine of its own, so the list is made here and
    // deleted in free_target.
    x->heard = new std::vector<std::string>;
    return x;
}

struct ListenerObject {
    object ob;
    Listener *owner;
};

void *listener_notify(ListenerObject *x, symbol *, symbol *msg, void *, void *)
{
    // Recorded before the callback runs, so on_message already finds its own message in the list.
    x->owner->heard.push_back(msg->name);
    if (x->owner->on_message) x->owner->on_message(x->owner, msg);
    return nullptr;
}

t_tzl_class *listener_class()
{
    static t_tzl_class *c = [] {
        t_tzl_class *made = tzl_class_new("viewtest_listener", nullptr, nullptr, sizeof(ListenerObject), 0);
        tzl_class_addmethod(made, M(listener_notify), "notify", (long)TZL_METHOD_PRIVATE);
        tzl_class_register(made);
        return made;
    }();
    return c;
}

std::map<symbol *, std::unique_ptr<Graph>> &graphs()
{
    // Holding the graphs by pointer keeps their addresses fixed while the map grows, so tests can
    // keep what add_graph returns.
    static std::map<symbol *, std::unique_ptr<Graph>> all;
    return all;
}

}  // namespace

symbol *S(const char *text)
{
    return gensym(text);
}

tzl_gl_context_view *new_view()
{
    orvane_view_init();
    return static_cast<tzl_gl_context_view *>(tzl_object_new(S("tzl_gl_context_view")));
}

Target *new_window()
{
    return new_target("tzl_gl_window");
}

Target *new_pwindow()
{
    return new_target("tzl_pwindow");
}

Target *new_camera()
{
    return new_target("viewtest_camera");
}

Target *new_owner(long far_clip)
{
    Target *owner = new_target("viewtest_owner");
    owner->visible = far_clip;  // read as "far_clip"
    return owner;
}

// Detach any view from the target first, since a message sent afterwards would reach freed memory.
void free_target(Target *target)
{
    delete target->heard;
    tzl_object_free(target);
}

Listener::Listener(symbol *name) : name_(name)
{
    auto *x = static_cast<ListenerObject *>(tzl_object_alloc(listener_class()));
    x->owner = this;
    object_ = x;
    tzl_object_attach(name, x);
}

Listener::~Listener()
{
    // Detached before it is freed, so that no notification can go to a dead object.
    tzl_object_detach(name_, object_);
    tzl_object_free(object_);
}

Graph *add_graph(const char *name)
{
    // The graph starts zeroed, with no owner, no camera and a capture count of 0. Adding a name
    // again destroys the earlier graph of that name.
    auto graph = std::make_unique<Graph>();
    graph->root = graph.get();
    graph->name = S(name);
    Graph *made = graph.get();
    graphs()[S(name)] = std::move(graph);
    return made;
}

void clear_graphs()
{
    graphs().clear();
}

void *new_matrix(const char *name, long width, long height)
{
    t_tzl_matrix_info info;
    tzl_matrix_info_default(&info);
    info.dim[0] = width;
    info.dim[1] = height;
    void *matrix = tzl_object_new(S("tzl_matrix"), &info);
    if (matrix && name) tzl_object_register(matrix, S(name));
    return matrix;
}

}  // namespace viewtest

// The scene-graph layer as the view sees it, answered from the tests' graphs.
extern "C" {

void *tzl_gl_getscenegraph(symbol *name)
{
    auto &all = viewtest::graphs();
    auto it = all.find(name);
    // Null stands for "no scene graph". The functions below use their argument unchecked, so they
    // need a graph found here.
    return it == all.end() ? nullptr : it->second.get();
}

void *tzl_gl_scenegraph_get_root(void *scenegraph)
{
    return static_cast<viewtest::Graph *>(scenegraph)->root;
}

tzl_gl_state *tzl_gl_scenegraph_get_state(void *scenegraph)
{
    return &static_cast<viewtest::Graph *>(scenegraph)->state;
}

void *tzl_gl_scenegraph_get_owner(void *scenegraph)
{
    return static_cast<viewtest::Graph *>(scenegraph)->owner;
}

symbol *tzl_gl_scenegraph_get_name(void *scenegraph)
{
    return static_cast<viewtest::Graph *>(scenegraph)->name;
}

void *tzl_gl_scenegraph_get_camera_with_coord(void *scenegraph, long, long)
{
    return static_cast<viewtest::Graph *>(scenegraph)->camera;
}

long tzl_gl_scenegraph_client_funall(void *scenegraph, void (*fn)(void *client, void *arg), void *arg)
{
    // The callback must not add or remove clients, because that would invalidate the running loop.
    for (void *client : static_cast<viewtest::Graph *>(scenegraph)->clients) fn(client, arg);
    return 0;
}

}  // extern "C"
