// The scene graph of a name as the render object sees it in the tests: an engine object
// bound to the name's render symbol that writes down what it is sent, and names the
// drawable it says it is drawing.
#pragma once

#include <string>
#include <vector>

#include "bundles/orvane/view/tzl_glview.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/symbol.h"

struct FakeGraph {
    object ob;
    std::vector<std::string> *heard;
    void *current;  // answered to "get_current_ob3d"
};

namespace fake_graph {

inline t_tzl_class *&graph_class()
{
    static t_tzl_class *c = nullptr;
    return c;
}
inline void *make()
{
    auto *g = static_cast<FakeGraph *>(tzl_object_alloc(graph_class()));
    g->heard = new std::vector<std::string>;
    return g;
}
inline void release(FakeGraph *g)
{
    delete g->heard;
}
inline void *hear(FakeGraph *g, std::string what)
{
    g->heard->push_back(std::move(what));
    return nullptr;
}
inline void *setup(FakeGraph *g, void *owner, const long *size, void *erasing)
{
    return hear(g, "setup " + std::to_string(size[0]) + "x" + std::to_string(size[1]) + " " +
                       std::to_string((long)(intptr_t)erasing) + (owner ? "" : " without owner"));
}
inline void *draw(FakeGraph *g, void *, symbol *name, const long *size, void *filter, void *layer)
{
    return hear(g, "draw " + std::string(name->name) + " " + std::to_string(size[0]) + "x" + std::to_string(size[1]) +
                       " " + std::to_string((long)(intptr_t)filter) + " " + std::to_string((long)(intptr_t)layer));
}
inline void *on_close(FakeGraph *g)
{
    return hear(g, "close");
}
inline void *current(FakeGraph *g)
{
    hear(g, "get_current_ob3d");
    return g->current;
}
inline void *do_ui(FakeGraph *g, tzl_gl_event_record *info)
{
    return hear(g, std::string("do_ui ") + (info && info->kind ? info->kind->name : "none"));
}
inline void *release_implicit(FakeGraph *g)
{
    return hear(g, "release_implicit");
}

}  // namespace fake_graph

// A scene graph bound to the render symbol of a name while it lives.
struct BoundGraph {
    FakeGraph *g = nullptr;
    symbol *key;
    explicit BoundGraph(const char *name) : key(gensym(("tzl_r3nd3r_" + std::string(name)).c_str()))
    {
        using namespace fake_graph;
        if (!graph_class()) {
            graph_class() = tzl_class_new("test_scenegraph", reinterpret_cast<method>(make),
                                          reinterpret_cast<method>(release), sizeof(FakeGraph),
                                          (long)TZL_NEW_POINTERS, 0L);
            const std::pair<method, const char *> methods[] = {
                {reinterpret_cast<method>(setup), "setup"},
                {reinterpret_cast<method>(draw), "draw"},
                {reinterpret_cast<method>(on_close), "close"},
                {reinterpret_cast<method>(current), "get_current_ob3d"},
                {reinterpret_cast<method>(do_ui), "do_ui"},
                {reinterpret_cast<method>(release_implicit), "release_implicit"}};
            for (const auto &[fn, msg] : methods)
                tzl_class_addmethod(graph_class(), fn, msg, (long)TZL_METHOD_PRIVATE, 0L);
            tzl_class_register(graph_class());
        }
        g = static_cast<FakeGraph *>(tzl_object_new(gensym("test_scenegraph")));
        key->thing = reinterpret_cast<object *>(g);
    }
    ~BoundGraph()
    {
        key->thing = nullptr;
        tzl_object_free(g);
    }
    BoundGraph(const BoundGraph &) = delete;
    BoundGraph &operator=(const BoundGraph &) = delete;
    const std::vector<std::string> &heard() const { return *g->heard; }
    // What it heard since the last time, forgotten.
    std::vector<std::string> take()
    {
        std::vector<std::string> out;
        out.swap(*g->heard);
        return out;
    }
};
