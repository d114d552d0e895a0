// The render object's frame on a real GL context: a stand-in context view (a class of
// the view's name that makes a 1 x 1 pbuffer context current and counts what it is
// asked) registered under the destination name or made for a matrix, and a stand-in
// scene graph bound to the render symbol that records what it is sent.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "bundles/orvane/context/tests/orvane_test_context.h"
#include "bundles/orvane/render/tzl_glrender.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/symbol.h"

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

void *ptr(long v)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(v));
}

struct FakeView {
    object ob;
    TestContext *gl;
    void *target;
    long frame[4];
    long swaps, leaves, current_calls, valid, make_current_answer;
    std::vector<std::string> *heard;
};

t_tzl_class *g_view_class = nullptr;
std::vector<FakeView *> g_views;

void *view_new()
{
    auto *v = static_cast<FakeView *>(tzl_object_alloc(g_view_class));
    v->gl = new TestContext(1 | 2, false);
    v->frame[2] = v->frame[3] = 1;
    v->valid = 1;
    v->heard = new std::vector<std::string>;
    g_views.push_back(v);
    return v;
}

void view_free(FakeView *v)
{
    std::erase(g_views, v);
    if (v->gl->current()) tzl_gl_set_context(nullptr);
    delete v->gl;
    delete v->heard;
}

void *view_attach(FakeView *v, void *target)
{
    v->target = target;
    v->heard->push_back("attach " + std::string(tzl_object_classname(target)->name));
    return nullptr;
}

void *view_set_frame(FakeView *v, const long *frame)
{
    std::copy(frame, frame + 4, v->frame);
    v->heard->push_back("set_frame " + std::to_string(frame[0]) + " " + std::to_string(frame[1]) + " " +
                        std::to_string(frame[2]) + " " + std::to_string(frame[3]));
    return nullptr;
}

void *view_get_frame(FakeView *v, long *frame)
{
    std::copy(v->frame, v->frame + 4, frame);
    return nullptr;
}

void *view_make_current(FakeView *v)
{
    ++v->current_calls;
    if (v->make_current_answer) return ptr(v->make_current_answer);
    tzl_gl_set_context(&v->gl->record);
    return nullptr;
}

void *view_swap(FakeView *v)
{
    glFinish();
    ++v->swaps;
    return nullptr;
}

void *view_leave(FakeView *v)
{
    ++v->leaves;
    return nullptr;
}

void *view_is_valid(FakeView *v)
{
    return ptr(v->valid);
}

void *view_reshape(FakeView *v)
{
    v->heard->push_back("reshape");
    return nullptr;
}

void register_view_class()
{
    if (g_view_class) return;
    g_view_class = tzl_class_new("tzl_gl_context_view", reinterpret_cast<method>(view_new),
                                 reinterpret_cast<method>(view_free), sizeof(FakeView), TZL_NEW_POINTERS, 0L);
    const auto add = [](auto fn, const char *name) {
        tzl_class_addmethod(g_view_class, reinterpret_cast<method>(fn), name, (long)TZL_METHOD_PRIVATE, 0L);
    };
    add(view_attach, "attach");
    add(view_set_frame, "set_frame");
    add(view_get_frame, "get_frame");
    add(view_make_current, "make_current");
    add(view_swap, "swap");
    add(view_leave, "leave");
    add(view_is_valid, "is_valid");
    add(view_reshape, "reshape");
    ASSERT_EQ(tzl_class_register(g_view_class), 0);
}

// The scene graph of a name as the render object sees it: what it was sent.
struct FakeGraph {
    object ob;
    std::vector<std::string> *heard;
};
t_tzl_class *g_graph_class = nullptr;

void *graph_new()
{
    auto *g = static_cast<FakeGraph *>(tzl_object_alloc(g_graph_class));
    g->heard = new std::vector<std::string>;
    return g;
}
void graph_free(FakeGraph *g)
{
    delete g->heard;
}
void *graph_setup(FakeGraph *g, void *owner, const long *size, void *erasing)
{
    g->heard->push_back("setup " + std::to_string(size[0]) + "x" + std::to_string(size[1]) + " " +
                        std::to_string((long)(intptr_t)erasing) + (owner ? "" : " no owner"));
    return nullptr;
}
void *graph_draw(FakeGraph *g, void *, symbol *name, const long *size, void *filter, void *layer)
{
    g->heard->push_back("draw " + std::string(name->name) + " " + std::to_string(size[0]) + "x" +
                        std::to_string(size[1]) + " " + std::to_string((long)(intptr_t)filter) + " " +
                        std::to_string((long)(intptr_t)layer));
    return nullptr;
}
void *graph_close(FakeGraph *g)
{
    g->heard->push_back("close");
    return nullptr;
}

FakeGraph *bind_graph(const char *name)
{
    if (!g_graph_class) {
        g_graph_class = tzl_class_new("test_scenegraph", reinterpret_cast<method>(graph_new),
                                      reinterpret_cast<method>(graph_free), sizeof(FakeGraph), TZL_NEW_POINTERS, 0L);
        tzl_class_addmethod(g_graph_class, reinterpret_cast<method>(graph_setup), "setup", (long)TZL_METHOD_PRIVATE, 0L);
        tzl_class_addmethod(g_graph_class, reinterpret_cast<method>(graph_draw), "draw", (long)TZL_METHOD_PRIVATE, 0L);
        tzl_class_addmethod(g_graph_class, reinterpret_cast<method>(graph_close), "close", (long)TZL_METHOD_PRIVATE, 0L);
        tzl_class_register(g_graph_class);
    }
    auto *g = static_cast<FakeGraph *>(tzl_object_new(S("test_scenegraph")));
    S(("tzl_r3nd3r_" + std::string(name)).c_str())->thing = reinterpret_cast<object *>(g);
    return g;
}

void unbind_graph(const char *name, FakeGraph *g)
{
    S(("tzl_r3nd3r_" + std::string(name)).c_str())->thing = nullptr;
    tzl_object_free(g);
}

std::array<int, 4> pixel()
{
    unsigned char rgba[4] = {};
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return {rgba[0], rgba[1], rgba[2], rgba[3]};
}

long alpha_bits()
{
    GLint bits = 0;
    glGetIntegerv(GL_ALPHA_BITS, &bits);
    return bits;
}

struct GuiGlRenderFrame : ::testing::Test {
    t_tzl_gl_render *x = nullptr;
    FakeView *view = nullptr;

    void SetUp() override
    {
        register_view_class();
        ASSERT_EQ(tzl_gl_render_init(), 0);
    }
    void TearDown() override
    {
        if (x) tzl_object_free(x);
        if (view) tzl_object_free(view);
    }
    // A render object drawing into a view registered under the name.
    void make(const char *name)
    {
        view = static_cast<FakeView *>(tzl_object_new(S("tzl_gl_context_view")));
        ASSERT_TRUE(view->gl->data.native) << "no GL context on this display";
        ASSERT_EQ(tzl_object_register(view, S(name)), view);
        atom a;
        atom_setsym(&a, S(name));
        x = static_cast<t_tzl_gl_render *>(tzl_object_new(S("tzl_gl_render"), ptr(1), &a));
        ASSERT_NE(x, nullptr);
    }
    void colour(float r, float g, float b, float a)
    {
        const float c[4] = {r, g, b, a};
        tzl_attr_setfloat_array(x, S("erase_color"), 4, c);
    }
    void send(const char *msg, long argc = 0, atom *argv = nullptr)
    {
        tzl_object_method_typed(x, S(msg), argc, argv, nullptr);
    }
};

TEST_F(GuiGlRenderFrame, NewContextShowsTheEraseColourInBothBuffersBeforeTheFirstFrame)
{
    make("frame_first");
    colour(1, 0.5f, 0, 1);
    EXPECT_EQ(tzl_gl_render_setup(x), 0);
    EXPECT_EQ(x->view, view);
    EXPECT_EQ(tzl_object_method(x, S("getcontextview")), view);
    EXPECT_EQ(view->swaps, 2);
    EXPECT_EQ(view->current_calls, 2);
    EXPECT_EQ(pixel()[0], 255);
    EXPECT_NEAR(pixel()[1], 128, 1);
    EXPECT_EQ(pixel()[2], 0);
    // Set-up again finds the context and runs no first frame.
    EXPECT_EQ(tzl_gl_render_setup(x), 0);
    EXPECT_EQ(view->swaps, 2);
}

TEST_F(GuiGlRenderFrame, EraseClearsOrBlendsTrailsByMode)
{
    make("frame_erase");
    colour(1, 1, 1, 1);
    send("erase");
    EXPECT_EQ(pixel(), (std::array<int, 4>{255, 255, 255, alpha_bits() ? 255 : 255}));
    // A translucent erase colour in the default mode fades the last frame by its alpha.
    colour(0, 0, 0, 0.1f);
    send("erase");
    EXPECT_NEAR(pixel()[0], 230, 1);
    send("erase");
    EXPECT_NEAR(pixel()[0], 207, 2);
    // "clearcolor" clears to the colour with its own alpha.
    tzl_attr_setsym(x, S("erase_mode"), S("clearcolor"));
    send("erase");
    const auto p = pixel();
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[2], 0);
    if (alpha_bits()) {
        EXPECT_NEAR(p[3], 26, 1);
    }
    // The default mode with an opaque colour clears.
    tzl_attr_setsym(x, S("erase_mode"), S("default"));
    colour(0, 0, 1, 1);
    EXPECT_EQ(tzl_gl_render_erase(x), 0);
    EXPECT_EQ(pixel()[2], 255);
    EXPECT_EQ(view->leaves, 2 + 5);  // the first frame's two updates, then each erase
}

TEST_F(GuiGlRenderFrame, FramesReachTheSceneGraphOfTheName)
{
    FakeGraph *graph = bind_graph("frame_graph");
    make("frame_graph");
    view->frame[2] = 640;
    view->frame[3] = 480;
    send("erase");
    send("drawswap");
    atom layer;
    atom_setlong(&layer, 3);
    send("drawclients", 1, &layer);
    send("drawclients");
    const std::vector<std::string> expected = {
        "setup 640x480 256", "setup 640x480 256", "setup 640x480 256",  // first frame's two updates, then erase
        "setup 640x480 0",   "draw frame_graph 640x480 0 0",           // drawswap
        "setup 640x480 0",   "draw frame_graph 640x480 1 3",           // drawclients with a layer
        "setup 640x480 0",   "draw frame_graph 640x480 0 0"};
    EXPECT_EQ(*graph->heard, expected);
    EXPECT_EQ(view->swaps, 3);  // two of the first frame, one of drawswap
    EXPECT_EQ(x->drawing, 0);
    // A new destination closes the old one's scene graph.
    atom other;
    atom_setsym(&other, S("frame_other"));
    send("drawto", 1, &other);
    EXPECT_EQ(graph->heard->back(), "close");
    EXPECT_EQ(x->view, nullptr);
    tzl_object_free(x);
    x = nullptr;
    unbind_graph("frame_graph", graph);
}

TEST_F(GuiGlRenderFrame, RefusalsOfTheView)
{
    make("frame_refuse");
    EXPECT_EQ(tzl_gl_render_setup(x), 0);
    // A view that is not valid is left without erasing.
    view->valid = 0;
    EXPECT_EQ(tzl_gl_render_erase(x), TZL_ERR_GENERIC);
    view->valid = 1;
    // A view that cannot be made current refuses set-up, enter and so every frame.
    for (long answer : {1L, 2L}) {
        view->make_current_answer = answer;
        EXPECT_EQ(tzl_gl_render_setup(x), TZL_ERR_GENERIC);
        EXPECT_EQ(tzl_gl_render_enter(x), TZL_ERR_GENERIC);
        EXPECT_EQ(tzl_gl_render_erase(x), TZL_ERR_GENERIC);
    }
    view->make_current_answer = 0;
    EXPECT_EQ(tzl_gl_render_enter(x), 0);
    tzl_gl_render_leave(x);
}

TEST_F(GuiGlRenderFrame, DrawBufferIsAppliedOnEnter)
{
    make("frame_buffer");
    tzl_attr_setsym(x, S("draw_buffer"), S("front"));
    ASSERT_EQ(tzl_gl_render_enter(x), 0);
    GLint buffer = 0;
    glGetIntegerv(GL_DRAW_BUFFER, &buffer);
    EXPECT_EQ(buffer, GL_FRONT);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    tzl_gl_render_leave(x);
}

TEST_F(GuiGlRenderFrame, MatrixDestinationGetsAViewOfItsOwnFramedToTheMatrix)
{
    register_view_class();
    ASSERT_EQ(tzl_gl_render_init(), 0);
    t_tzl_matrix_info info;
    tzl_matrix_info_default(&info);
    info.dim[0] = 64;
    info.dim[1] = 32;
    void *matrix = tzl_object_new(S("tzl_matrix"), &info);
    ASSERT_NE(matrix, nullptr);
    ASSERT_EQ(tzl_object_register(matrix, S("frame_matrix")), matrix);
    atom a;
    atom_setsym(&a, S("frame_matrix"));
    x = static_cast<t_tzl_gl_render *>(tzl_object_new(S("tzl_gl_render"), ptr(1), &a));
    ASSERT_EQ(tzl_gl_render_setup(x), 0);
    ASSERT_NE(x->view, nullptr);
    auto *own = static_cast<FakeView *>(x->view);
    EXPECT_EQ(x->dest_matrix, matrix);
    EXPECT_EQ(*own->heard, (std::vector<std::string>{"attach tzl_matrix", "set_frame 0 0 64 32"}));
    EXPECT_EQ(x->dest_dim[0], 64);
    EXPECT_EQ(x->dest_dim[1], 32);
    EXPECT_EQ(own->swaps, 0);  // no first-frame swaps offscreen
    // A rebuilding matrix asks for a reshape at the next set-up.
    tzl_object_method(x, S("notify"), S("frame_matrix"), S("rebuilding"), matrix, nullptr);
    EXPECT_EQ(tzl_gl_render_setup(x), 0);
    EXPECT_EQ(own->heard->back(), "reshape");
    // The view made for the matrix goes with the destination.
    const size_t views = g_views.size();
    tzl_gl_render_finish(x);
    EXPECT_EQ(g_views.size(), views - 1);
    EXPECT_EQ(x->view, nullptr);
    EXPECT_EQ(x->dest_matrix, nullptr);
    tzl_object_free(x);
    x = nullptr;
    tzl_object_free(matrix);
}

TEST_F(GuiGlRenderFrame, NotificationsOfTheView)
{
    make("frame_notes");
    colour(0, 1, 0, 1);
    ASSERT_EQ(tzl_gl_render_setup(x), 0);
    const long swaps = view->swaps;
    // "reshape" and "clearbuffers" erase both buffers again; the frame is read anew.
    view->frame[2] = 20;
    tzl_object_method(x, S("notify"), S("frame_notes"), S("reshape"), view, nullptr);
    EXPECT_EQ(x->dest_dim[0], 20);
    tzl_object_method(x, S("notify"), S("frame_notes"), S("clearbuffers"), view, nullptr);
    EXPECT_EQ(view->swaps, swaps + 2 + 2);
    // Messages of another sender are not the view's.
    tzl_attr_setsym(x, S("shared_context"), S("shared_one"));
    ASSERT_EQ(tzl_gl_render_setup(x), 0);
    tzl_object_method(x, S("notify"), S("frame_notes"), S("disable_shared_context"), x, nullptr);
    EXPECT_EQ(x->shared_context, S("shared_one"));
    tzl_object_method(x, S("notify"), S("frame_notes"), S("disable_shared_context"), view, nullptr);
    EXPECT_EQ(x->shared_context, S(""));
    // "willfree" forgets the view; the next set-up finds it again.
    tzl_object_method(x, S("notify"), S("frame_notes"), S("willfree"), view, nullptr);
    EXPECT_EQ(x->view, nullptr);
    EXPECT_EQ(tzl_gl_render_setup(x), 0);
    EXPECT_EQ(x->view, view);
}

}  // namespace
