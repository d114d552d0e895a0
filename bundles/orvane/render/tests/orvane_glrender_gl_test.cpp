// The render object's frames through the real context view: into a matrix named by
// `drawto` (a view of its own, framed to the matrix) or through a view registered under
// the name, read back from the matrix cell by cell; a scene graph bound to the render
// symbol hears each frame. The frames are left as pictures.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "bundles/orvane/render/tests/orvane_glrender_test_graph.h"
#include "bundles/orvane/render/tzl_glrender.h"
#include "bundles/orvane/textures/tests/orvane_textures_test_context.h"
#include "bundles/orvane/view/tzl_glview.h"
#include "pictures.h"
#include "ruv/atom.h"

namespace {

using Argb = std::array<int, 4>;

symbol *S(const char *s)
{
    return gensym(s);
}

void *ptr(long v)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(v));
}

// The distinct cell values of a matrix.
std::vector<Argb> cells(NamedMatrix &m, long width, long height)
{
    std::vector<Argb> seen;
    for (long y = 0; y < height; ++y)
        for (long x = 0; x < width; ++x) {
            const unsigned char *c = m.cell(x, y);
            const Argb v = {c[0], c[1], c[2], c[3]};
            if (std::find(seen.begin(), seen.end(), v) == seen.end()) seen.push_back(v);
        }
    return seen;
}

void write_matrix_picture(NamedMatrix &m, long width, long height, const std::string &name)
{
    juce::Image image(juce::Image::ARGB, static_cast<int>(width), static_cast<int>(height), true);
    for (long y = 0; y < height; ++y)
        for (long x = 0; x < width; ++x) {
            const unsigned char *c = m.cell(x, y);
            image.setPixelAt(static_cast<int>(x), static_cast<int>(y), juce::Colour(c[1], c[2], c[3], c[0]));
        }
    ruvtest::write_picture(image, name);
}

// A context view registered under a name, drawing into a matrix (named after the
// matrix when bound, so it takes its own name after that).
tzl_gl_context_view *registered_view(void *matrix, const char *name)
{
    auto *view = static_cast<tzl_gl_context_view *>(tzl_object_new(S("tzl_gl_context_view")));
    if (!view) return nullptr;
    tzl_object_method(view, S("attach"), matrix);
    tzl_attr_setsym(view, S("name"), S(name));
    return view;
}

struct GuiGlRenderFrame : ::testing::Test {
    RootContext root;  // the textures registered, and a context made once first
    t_tzl_gl_render *x = nullptr;

    void SetUp() override
    {
        ASSERT_NE(root.ctx, nullptr);
        ASSERT_EQ(orvane_view_init(), 0);
        ASSERT_EQ(orvane_render_init(), 0);
    }
    void TearDown() override
    {
        if (x) tzl_object_free(x);
    }
    void make(const char *name)
    {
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
    void frame()
    {
        send("erase");
        send("drawswap");
    }
};

TEST_F(GuiGlRenderFrame, EraseAndDrawswapLeaveTheEraseColourInEveryCellOfTheMatrix)
{
    NamedMatrix m("render_matrix", 64, 48);
    ASSERT_NE(m.matrix, nullptr);
    make("render_matrix");
    colour(0.25f, 0.5f, 0.75f, 1);
    frame();
    ASSERT_NE(x->view, nullptr);
    EXPECT_EQ(x->dest_matrix, m.matrix);
    // The view of its own is framed to the matrix.
    long rect[4] = {-1, -1, -1, -1};
    tzl_object_method(x->view, S("get_frame"), rect);
    EXPECT_EQ((std::vector<long>(rect, rect + 4)), (std::vector<long>{0, 0, 64, 48}));
    EXPECT_EQ(x->dest_dim[0], 64);
    EXPECT_EQ(x->dest_dim[1], 48);
    EXPECT_EQ(cells(m, 64, 48), (std::vector<Argb>{{255, 64, 128, 191}}));
    write_matrix_picture(m, 64, 48, "gl_render_erase_matrix.png");

    // Another colour in the next frame.
    colour(1, 0, 0, 1);
    frame();
    EXPECT_EQ(cells(m, 64, 48), (std::vector<Argb>{{255, 255, 0, 0}}));
}

TEST_F(GuiGlRenderFrame, TranslucentEraseColourLeavesTrailsOrClearsWithItsAlpha)
{
    NamedMatrix m("render_trails", 16, 8);
    make("render_trails");
    colour(1, 1, 1, 1);
    frame();
    ASSERT_EQ(cells(m, 16, 8), (std::vector<Argb>{{255, 255, 255, 255}}));
    // "default": a 10 % black quad over the last frame.
    colour(0, 0, 0, 0.1f);
    frame();
    const auto once = cells(m, 16, 8);
    ASSERT_EQ(once.size(), 1u);
    EXPECT_NEAR(once[0][1], 230, 1);
    EXPECT_EQ(once[0][1], once[0][3]);
    frame();
    EXPECT_NEAR(cells(m, 16, 8)[0][1], 207, 2);
    write_matrix_picture(m, 16, 8, "gl_render_trails.png");
    // "clearcolor": the colour is cleared to with alpha 0.1.
    tzl_attr_setsym(x, S("erase_mode"), S("clearcolor"));
    frame();
    const auto cleared = cells(m, 16, 8);
    ASSERT_EQ(cleared.size(), 1u);
    EXPECT_NEAR(cleared[0][0], 26, 1);
    EXPECT_EQ(cleared[0][1], 0);
}

TEST_F(GuiGlRenderFrame, RegisteredViewShowsTheEraseColourBeforeTheFirstDrawswap)
{
    NamedMatrix m("render_view_target", 8, 8);
    tzl_gl_context_view *view = registered_view(m.matrix, "render_view");
    ASSERT_NE(view, nullptr);
    make("render_view");
    colour(0, 1, 0, 1);
    // Set-up alone: the new context's first frame erases and swaps twice.
    ASSERT_EQ(tzl_gl_render_setup(x), 0);
    EXPECT_EQ(x->view, view);
    EXPECT_EQ(x->dest_matrix, nullptr);
    EXPECT_EQ(tzl_object_method(x, S("getcontextview")), view);
    EXPECT_EQ(cells(m, 8, 8), (std::vector<Argb>{{255, 0, 255, 0}}));
    // The view is the object's own only when it made it: finishing leaves this one.
    tzl_gl_render_finish(x);
    EXPECT_EQ(x->view, nullptr);
    EXPECT_TRUE(tzl_object_is(view));
    tzl_object_free(x);
    x = nullptr;
    tzl_object_free(view);
}

TEST_F(GuiGlRenderFrame, FramesReachTheSceneGraphOfTheName)
{
    NamedMatrix m("render_graph", 32, 24);
    BoundGraph graph("render_graph");
    make("render_graph");
    send("erase");
    send("drawswap");
    atom layer;
    atom_setlong(&layer, 3);
    send("drawclients", 1, &layer);
    send("swap");
    const std::vector<std::string> expected = {"setup 32x24 256",
                                               "setup 32x24 0", "draw render_graph 32x24 0 0",
                                               "setup 32x24 0", "draw render_graph 32x24 1 3",
                                               "setup 32x24 0"};
    EXPECT_EQ(graph.heard(), expected);
    EXPECT_EQ(x->drawing, 0);
    // A new destination closes the scene graph and frees the view made for the matrix,
    // which lets the scene graph's implicit drawables go.
    graph.take();
    atom other;
    atom_setsym(&other, S("render_elsewhere"));
    send("drawto", 1, &other);
    EXPECT_EQ(graph.take(), (std::vector<std::string>{"close", "release_implicit"}));
    EXPECT_EQ(x->view, nullptr);
    EXPECT_EQ(x->dest_matrix, nullptr);
}

TEST_F(GuiGlRenderFrame, MatrixThatCannotTakeDrawingRefusesEveryFrame)
{
    void *three = newCharMatrix(8, 8, 3);
    ASSERT_EQ(tzl_object_register(three, S("render_three_planes")), three);
    make("render_three_planes");
    {
        ConsoleCapture quiet;
        EXPECT_EQ(tzl_gl_render_setup(x), TZL_ERR_GENERIC);
        EXPECT_EQ(tzl_gl_render_enter(x), TZL_ERR_GENERIC);
        EXPECT_EQ(tzl_gl_render_erase(x), TZL_ERR_GENERIC);
        send("drawswap");
    }
    tzl_object_free(x);
    x = nullptr;
    tzl_object_free(three);
}

TEST_F(GuiGlRenderFrame, DrawBufferOtherThanTheDefaultIsAppliedOnEnter)
{
    NamedMatrix m("render_buffer", 4, 4);
    make("render_buffer");
    const long check = _tzl_glerrorcheck;
    _tzl_glerrorcheck = 1;
    ASSERT_EQ(tzl_gl_render_setup(x), 0);  // the context made, with its notices
    ConsoleCapture console;
    ASSERT_EQ(tzl_gl_render_enter(x), 0);
    tzl_gl_render_leave(x);
    EXPECT_EQ(console.texts(), std::vector<std::string>{});
    // A framebuffer object has no front buffer: GL refuses the call, reported as "enter".
    tzl_attr_setsym(x, S("draw_buffer"), S("front"));
    ASSERT_EQ(tzl_gl_render_enter(x), 0);
    tzl_gl_render_leave(x);
    _tzl_glerrorcheck = check;
    ASSERT_EQ(console.texts().size(), 1u);
    EXPECT_NE(console.texts()[0].find("enter"), std::string::npos) << console.texts()[0];
}

TEST_F(GuiGlRenderFrame, NotificationsOfTheView)
{
    NamedMatrix m("render_notes", 8, 8);
    make("render_notes");
    colour(0, 0, 1, 1);
    ASSERT_EQ(tzl_gl_render_setup(x), 0);
    void *view = x->view;
    // Messages of another sender are not the view's.
    tzl_attr_setsym(x, S("shared_context"), S("shared_one"));
    ASSERT_EQ(tzl_gl_render_setup(x), 0);
    tzl_object_method(x, S("notify"), S("render_notes"), S("disable_shared_context"), x, nullptr);
    EXPECT_EQ(x->shared_context, S("shared_one"));
    tzl_object_method(x, S("notify"), S("render_notes"), S("disable_shared_context"), x->view, nullptr);
    EXPECT_EQ(x->shared_context, S(""));
    // "clearbuffers" erases again.
    tzl_object_method(x, S("notify"), S("render_notes"), S("clearbuffers"), x->view, nullptr);
    send("swap");
    EXPECT_EQ(cells(m, 8, 8), (std::vector<Argb>{{255, 0, 0, 255}}));
    // "willfree" from the view forgets it (and its matrix).
    view = x->view;
    tzl_object_method(x, S("notify"), S("render_notes"), S("willfree"), view, nullptr);
    EXPECT_EQ(x->view, nullptr);
    EXPECT_EQ(x->dest_matrix, nullptr);
    tzl_object_free(view);
}

TEST_F(GuiGlRenderFrame, WindowAttributesReachTheRegisteredView)
{
    NamedMatrix m("render_attr_target", 8, 8);
    tzl_gl_context_view *view = registered_view(m.matrix, "render_attr_view");
    ASSERT_NE(view, nullptr);
    make("render_attr_view");
    // fsaa is the view's own.
    tzl_attr_setlong(view, S("fsaa"), 1);
    EXPECT_EQ(tzl_attr_getlong(x, S("fsaa")), 1);
    tzl_attr_setlong(x, S("fsaa"), 0);
    EXPECT_EQ(view->fsaa, 0);
    // high_res follows into the view once there is one.
    ASSERT_EQ(tzl_gl_render_setup(x), 0);
    tzl_attr_setlong(x, S("high_res"), 1);
    EXPECT_EQ(view->allow_hi_res, 1);
    // A new shared context drops the view until the next set-up.
    tzl_attr_setsym(x, S("shared_context"), S("render_other"));
    EXPECT_EQ(x->view, nullptr);
    ASSERT_EQ(tzl_gl_render_setup(x), 0);
    EXPECT_EQ(x->view, view);
    tzl_object_free(x);
    x = nullptr;
    tzl_object_free(view);
}

// An engine class of the tests with one private method, made once.
void one_method_class(t_tzl_class *&c, const char *name, size_t size, method fn, const char *msg)
{
    if (c) return;
    c = tzl_class_new(name, nullptr, nullptr, (long)size, (long)TZL_NEW_POINTERS, 0L);
    tzl_class_addmethod(c, fn, msg, (long)TZL_METHOD_PRIVATE, 0L);
    tzl_class_register(c);
}

// A sketch object that holds the GL context: it counts the requests to give it up.
struct Sketch {
    object ob;
    long leaves;
};
t_tzl_class *g_sketch_class = nullptr;
void *sketch_leavecontext(Sketch *s)
{
    ++s->leaves;
    return nullptr;
}

TEST_F(GuiGlRenderFrame, SketchHoldingTheContextIsAskedToLeaveItFirst)
{
    one_method_class(g_sketch_class, "test_sketch", sizeof(Sketch), reinterpret_cast<method>(sketch_leavecontext),
                     "leavecontext");
    auto *sketch = static_cast<Sketch *>(tzl_object_new(S("test_sketch")));
    symbol *holder = S("###_t_sketch_###");
    holder->thing = reinterpret_cast<object *>(sketch);
    NamedMatrix m("render_sketch", 4, 4);
    make("render_sketch");
    EXPECT_EQ(tzl_gl_render_setup(x), 0);
    EXPECT_EQ(sketch->leaves, 1);
    // The sketch bundle's own render object does not ask.
    tzl_attr_setlong(x, S("is_sketch"), 1);
    EXPECT_EQ(tzl_gl_render_setup(x), 0);
    EXPECT_EQ(sketch->leaves, 1);
    holder->thing = nullptr;
    tzl_object_free(sketch);
}

TEST_F(GuiGlRenderFrame, TextureListMakesFindsFollowsAndDeletesNamedTextures)
{
    NamedMatrix m("render_textures", 8, 8), next("render_textures_2", 8, 8);
    make("render_textures");
    ConsoleCapture console;
    atom args[3];
    atom_setsym(args, S("render_tex_a"));
    atom_setlong(args + 1, 16);
    atom_setlong(args + 2, 12);
    send("texture", 3, args);
    void *tex = tzl_gl_render_lookuptexture(x, S("render_tex_a"));
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(linklist_getsize(x->texturelist), 1);
    long dim[3] = {};
    EXPECT_EQ(tzl_attr_getlong_array(tex, S("dim"), 3, dim), 3);
    EXPECT_EQ(dim[0], 16);
    EXPECT_EQ(dim[1], 12);
    EXPECT_EQ(tzl_attr_getsym(tex, S("drawto")), S("render_textures"));
    // The same name finds the same texture; a name another object holds gives none.
    send("texture", 1, args);
    EXPECT_EQ(linklist_getsize(x->texturelist), 1);
    atom taken;
    atom_setsym(&taken, S("render_textures_2"));
    send("texture", 1, &taken);
    // The texture's 3D-object base refuses the name first.
    EXPECT_EQ(console.texts(1),
              (std::vector<std::string>{"name render_textures_2 already in use. ob3d does not allow multiple bindings",
                                        "tzl.gl.render: couldn't create texture render_textures_2!"}));
    EXPECT_EQ(linklist_getsize(x->texturelist), 1);
    // Deleting takes it out of the list and frees it; an unknown name is reported.
    send("usetexture", 1, args);
    send("deletetexture", 1, args);
    EXPECT_EQ(tzl_gl_render_lookuptexture(x, S("render_tex_a")), nullptr);
    EXPECT_EQ(linklist_getsize(x->texturelist), 0);
    EXPECT_EQ(x->current_texture, S(""));
    console.clear();
    send("deletetexture", 1, args);
    EXPECT_EQ(console.texts(1), std::vector<std::string>{"tzl.gl.render: can't delete texture named render_tex_a"});
    // Textures follow a new destination; the one left is freed with the object, its
    // context current.
    atom second;
    atom_setsym(&second, S("render_tex_b"));
    send("texture", 1, &second);
    send("drawto", 1, &taken);
    void *b = tzl_gl_render_lookuptexture(x, S("render_tex_b"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(tzl_attr_getsym(b, S("drawto")), S("render_textures_2"));
    ASSERT_EQ(tzl_gl_render_setup(x), 0);
    console.clear();
    tzl_object_free(x);
    x = nullptr;
    EXPECT_EQ(tzl_object_findregistered(S("render_tex_b")), nullptr);
    EXPECT_EQ(console.texts(), std::vector<std::string>{});
}

TEST_F(GuiGlRenderFrame, DestinationsFreedUnderTheObjectAreLetGo)
{
    // A registered view that closes: the object forgets it and looks again next time.
    NamedMatrix m("render_closing_target", 4, 4);
    tzl_gl_context_view *view = registered_view(m.matrix, "render_closing");
    ASSERT_NE(view, nullptr);
    make("render_closing");
    ASSERT_EQ(tzl_gl_render_setup(x), 0);
    tzl_object_free(view);
    EXPECT_EQ(x->view, nullptr);
    {
        ConsoleCapture console;
        EXPECT_EQ(tzl_gl_render_erase(x), TZL_ERR_GENERIC);
        EXPECT_EQ(console.texts(), std::vector<std::string>{"tzl.gl.render: couldn't get context for destination render_closing!"});
    }
    tzl_object_free(x);
    x = nullptr;

    // A matrix freed while its frames are drawn: the next frame finds no destination.
    void *matrix = newCharMatrix(4, 4);
    tzl_object_register(matrix, S("render_gone"));
    make("render_gone");
    send("erase");
    send("drawswap");
    tzl_object_free(matrix);
    ConsoleCapture console;
    send("erase");
    send("drawswap");
}

// Hears the notifications of the object registered under a name.
struct Listener {
    object ob;
    std::vector<std::string> *heard;
};
t_tzl_class *g_listener_class = nullptr;
void *listener_notify(Listener *l, symbol *, symbol *msg, void *, void *)
{
    l->heard->push_back(msg->name);
    return nullptr;
}

TEST_F(GuiGlRenderFrame, ANewContextIsAnnouncedToTheObjectsClientsOnce)
{
    one_method_class(g_listener_class, "test_listener", sizeof(Listener), reinterpret_cast<method>(listener_notify),
                     "notify");
    NamedMatrix m("render_announce", 4, 4);
    make("render_announce");
    ASSERT_EQ(tzl_object_method(x, S("register"), S("render_announce_object")), x);
    auto *listener = static_cast<Listener *>(tzl_object_new(S("test_listener")));
    std::vector<std::string> heard;
    listener->heard = &heard;
    tzl_object_attach(S("render_announce_object"), listener);
    ASSERT_EQ(tzl_gl_render_setup(x), 0);
    frame();
    EXPECT_EQ(heard, std::vector<std::string>{"init"});
    // Another destination is another new context.
    NamedMatrix next("render_announce_2", 4, 4);
    atom other;
    atom_setsym(&other, S("render_announce_2"));
    send("drawto", 1, &other);
    frame();
    EXPECT_EQ(heard, (std::vector<std::string>{"init", "init"}));
    tzl_object_detach(S("render_announce_object"), listener);
    tzl_object_free(listener);
}

}  // namespace
