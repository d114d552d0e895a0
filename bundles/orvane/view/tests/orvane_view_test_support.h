// What the view's tests share: targets that stand in for the windows (they count the
// messages a view sends them), a client that hears a view's notifications, and scene
// graphs the tests set up by name.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "bundles/orvane/view/tzl_glview.h"

namespace viewtest {

symbol *S(const char *text);

// A view made by class name (the class registered first).
tzl_gl_context_view *new_view();

// A stand-in of a GL window ("tzl_gl_window") or pwindow box ("tzl_pwindow").
struct Target {
    object ob;
    long visible;
    long glvisible;
    long vpoffset[2];
    long vpoffset_count;
    std::vector<std::string> *heard;
};
Target *new_window();
Target *new_pwindow();
void free_target(Target *target);

// Hears the notifications of the object registered under a name.
struct Listener {
    explicit Listener(symbol *name);
    ~Listener();
    Listener(const Listener &) = delete;
    Listener &operator=(const Listener &) = delete;
    std::vector<std::string> heard;
    // Called on each notification with the message (after it is recorded).
    void (*on_message)(Listener *self, symbol *msg) = nullptr;
    void *context = nullptr;

private:
    symbol *name_;
    void *object_;
};

// A scene graph of the tests: its root, its name and the rest the view reads.
struct Graph {
    object ob;
    Graph *root;
    symbol *name;
    tzl_gl_state state;  // only its capture count is read
    void *owner;
    void *camera;                 // answers every pixel when set
    std::vector<void *> clients;  // the objects drawn in it
};

// A camera that answers "calcpickray" with its own marks, and an owner whose "far_clip"
// is given; both freed by free_target.
Target *new_camera();
Target *new_owner(long far_clip);
// Makes the scene graph of a name (it is its own root); all are dropped by clear_graphs.
Graph *add_graph(const char *name);
void clear_graphs();

// A view without a drawable, created the way the root shared context is.
struct BareView {
    tzl_gl_context_view *v;
    explicit BareView(const char *name = nullptr, long stereo = 0, long fsaa = 0)
        : v(tzl_gl_context_view_new())
    {
        v->view_target_kind = TZL_GL_TARGET_NONE;
        v->stereo = stereo;
        v->fsaa = fsaa;
        if (name) tzl_attr_setsym(v, S("name"), S(name));
    }
    ~BareView() { tzl_object_free(v); }
    BareView(const BareView &) = delete;
    BareView &operator=(const BareView &) = delete;
};

// A registered 4-plane char matrix of the given size.
void *new_matrix(const char *name, long width, long height);

}  // namespace viewtest
