// Matrix views on this server: a view bound to a registered matrix draws offscreen into
// its capture texture, and each swap copies the frame into the matrix upright (row 0 is
// the picture's top); the frame follows the matrix, a view without double buffering
// only flushes, and a pick ray through the middle of the picture runs along the view
// axis for the default far distance. The frames are left as pictures.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bundles/orvane/textures/tzl_gltextures.h"
#include "orvane_view_test_support.h"
#include "pictures.h"

using namespace viewtest;

namespace {

// One matrix cell in the byte order the matrix stores: alpha, red, green, blue. Equality lets
// EXPECT_EQ compare whole cells.
struct Cell {
    int a, r, g, b;
    bool operator==(const Cell &o) const { return a == o.a && r == o.r && g == o.g && b == o.b; }
};

// Found by gtest through the namespace of Cell, so a failed comparison prints the four numbers.
std::ostream &operator<<(std::ostream &out, const Cell &c)
{
    return out << "(" << c.a << " " << c.r << " " << c.g << " " << c.b << ")";
}

// Owns a registered matrix and a view attached to it for the length of a test. The context is not
// made here: each test calls make_current itself and can change attributes first.
struct MatrixView {
    void *matrix;
    tzl_gl_context_view *view;
    long width, height;
    MatrixView(const char *name, long w, long h) : width(w), height(h)
    {
        orvane_textures_init();
        matrix = new_matrix(name, w, h);
        view = new_view();
        tzl_object_method(view, S("attach"), matrix);
        long frame[4] = {0, 0, w, h};
        tzl_object_method(view, S("set_frame"), frame);
    }
    ~MatrixView()
    {
        // The view is freed before the matrix it draws into. The check between the two shows that
        // freeing the view leaves no context current.
        tzl_object_free(view);
        EXPECT_EQ(tzl_gl_get_context(), nullptr);
        tzl_object_free(matrix);
    }
    // Both members are raw pointers freed in the destructor, so a copy would free them twice.
    MatrixView(const MatrixView &) = delete;
    MatrixView &operator=(const MatrixView &) = delete;

    // Finds a cell through the matrix's own strides, as rows may be padded. With strides of 4 and
    // 240 bytes, cell (59, 9) starts at 9 * 240 + 59 * 4 = 2396. Nothing checks the range, so x
    // and y must lie inside the matrix.
    Cell at(long x, long y) const
    {
        t_tzl_matrix_info info;
        tzl_object_method(matrix, S("getinfo"), &info);
        unsigned char *data = nullptr;
        tzl_object_method(matrix, S("getdata"), &data);
        const unsigned char *p = data + y * info.dimstride[1] + x * info.dimstride[0];
        return {p[0], p[1], p[2], p[3]};
    }

    void write_picture(const std::string &name) const
    {
        juce::Image image(juce::Image::ARGB, (int)width, (int)height, true);
        for (long y = 0; y < height; ++y)
            for (long x = 0; x < width; ++x) {
                const Cell c = at(x, y);
                // The colour takes its alpha last while the cell holds it first. Row 0 goes to the
                // top of the image, so the file shows the matrix as it is stored.
                image.setPixelAt(
                    (int)x, (int)y,
                    juce::Colour((juce::uint8)c.r, (juce::uint8)c.g, (juce::uint8)c.b, (juce::uint8)c.a));
            }
        ruvtest::write_picture(image, name);
    }
};

// Red below, green in the top quarter, blue in the left third of the bottom rows (in
// GL's coordinates, whose origin is the bottom left).
void draw_picture(long width, long height)
{
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // glClear obeys the scissor box, so coloured rectangles can be drawn without geometry,
    // matrices or shaders.
    glEnable(GL_SCISSOR_TEST);
    // The band takes what is left above three quarters, so it reaches the top edge at any height.
    // For a height of 40 it covers GL rows 30 to 39, which are matrix rows 0 to 9.
    glScissor(0, (GLint)(height * 3 / 4), (GLsizei)width, (GLsizei)(height - height * 3 / 4));
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(0, 0, (GLsizei)(width / 3), 2);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Left enabled, the scissor would confine the red clear of the next frame to the small blue
    // box.
    glDisable(GL_SCISSOR_TEST);
}

const Cell kRed{255, 255, 0, 0}, kGreen{255, 0, 255, 0}, kBlue{255, 0, 0, 255};

TEST(GuiGlViewMatrix, FramesReachTheMatrixUpright)
{
    MatrixView m("viewtest_frames", 60, 40);
    ASSERT_EQ((long)tzl_object_method(m.view, S("make_current")), 0);
    tzl_gl_context *ctx = static_cast<tzl_gl_context *>(tzl_object_method(m.view, S("getcontext")));
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(ctx->target_kind, TZL_GL_TARGET_MATRIX);
    EXPECT_EQ(tzl_gl_get_context(), ctx);
    ASSERT_NE(tzl_object_method(m.view, S("getoffscreentex")), nullptr);
    EXPECT_EQ(m.view->name, S("viewtest_frames"));

    // The second pass shows that the picture still arrives upright after an earlier swap. Each
    // swap comes after leave, so it has to work without the caller holding the context.
    for (int frame = 0; frame < 2; ++frame) {
        ASSERT_EQ((long)tzl_object_method(m.view, S("make_current")), 0) << frame;
        draw_picture(m.width, m.height);
        EXPECT_EQ((long)tzl_object_method(m.view, S("leave")), 0);
        EXPECT_EQ((long)tzl_object_method(m.view, S("swap")), 0);
    }
    m.write_picture("glview_matrix_upright.png");
    // The points sit on both sides of each edge: rows 9 and 10 for the green band, columns 19 and
    // 20 for the blue box (60 / 3 = 20), and rows 38 and 37 for its top. A flipped picture would
    // put blue at (0, 0).
    struct {
        long x, y;
        Cell cell;
    } const table[] = {
        {0, 0, kGreen}, {59, 9, kGreen}, {30, 10, kRed}, {59, 39, kRed},
        {0, 39, kBlue}, {19, 38, kBlue}, {20, 39, kRed}, {0, 37, kRed},
    };
    for (const auto &row : table) EXPECT_EQ(m.at(row.x, row.y), row.cell) << row.x << "," << row.y;
}

TEST(GuiGlViewMatrix, FrameFollowsTheMatrixWhateverIsSet)
{
    MatrixView m("viewtest_frame_size", 32, 16);
    ASSERT_EQ(tzl_gl_context_view_make_current(m.view), 0);
    const long asked[4] = {5, 6, 7, 8};
    // The call reports success although a matrix view does not use the numbers: the frame read
    // back and the GL viewport both keep the matrix's size.
    EXPECT_EQ(tzl_gl_context_view_set_frame(m.view, asked), 0);
    long frame[4];
    tzl_gl_context_view_get_frame(m.view, frame);
    EXPECT_EQ(std::vector<long>(frame, frame + 4), (std::vector<long>{0, 0, 32, 16}));
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(std::vector<int>(vp, vp + 4), (std::vector<int>{0, 0, 32, 16}));
    EXPECT_EQ(tzl_gl_context_view_is_valid(m.view), 1);
    tzl_gl_context_view_leave(m.view);
}

TEST(GuiGlViewMatrix, WithoutDoubleBufferingSwapOnlyFlushes)
{
    MatrixView m("viewtest_single", 8, 8);
    // Set before make_current, so the context is made for a view without double buffering.
    m.view->doublebuffer = 0;
    ASSERT_EQ(tzl_gl_context_view_make_current(m.view), 0);
    draw_picture(m.width, m.height);
    tzl_gl_context_view_leave(m.view);
    EXPECT_EQ(tzl_gl_context_view_swap(m.view), 0);
    EXPECT_EQ(m.at(4, 4), (Cell{0, 0, 0, 0}));  // the matrix is never written
    // Nothing is drawn from here on, so the red that reaches the matrix is the picture drawn
    // earlier, which the first swap left uncopied.
    m.view->doublebuffer = 1;
    ASSERT_EQ(tzl_gl_context_view_make_current(m.view), 0);
    tzl_gl_context_view_leave(m.view);
    EXPECT_EQ(tzl_gl_context_view_swap(m.view), 0);
    EXPECT_EQ(m.at(4, 4), kRed);
}

TEST(GuiGlViewMatrix, SwapIsNotifiedWithOrWithoutDoubleBuffering)
{
    // A view of its own name bound by hand, so that its notifications have listeners.
    void *matrix = new_matrix(nullptr, 2, 2);
    {
        BareView view("viewtest_swaps");
        ASSERT_EQ(tzl_gl_context_view_create(view.v), 0);
        Listener listener(S("viewtest_swaps"));
        // Set directly, because attaching would give the view the name of the matrix and the
        // listener would no longer be on its name.
        view.v->view_target = matrix;
        for (long doublebuffer : {1L, 0L}) {
            view.v->doublebuffer = doublebuffer;
            EXPECT_EQ(tzl_gl_context_view_swap(view.v), 0);
        }
        EXPECT_EQ(listener.heard, (std::vector<std::string>{"swap", "swap"}));
        // Unbound before the block ends, so the view is not freed while pointing at a matrix it
        // was never attached to.
        view.v->view_target = nullptr;
    }
    tzl_object_free(matrix);
}

TEST(GuiGlViewMatrix, PickRayWithoutCameraRunsTheDefaultFarDistance)
{
    MatrixView m("viewtest_pick", 64, 48);
    ASSERT_EQ(tzl_gl_context_view_make_current(m.view), 0);
    // With both matrices at identity the unprojected points are plain clip coordinates, which
    // makes the expected values easy to derive. The matrices belong to the current context, so it
    // must be current first.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    float ray[6] = {0, 0, 0, 0, 0, 0};
    EXPECT_EQ(tzl_gl_context_view_calcpickray(m.view, 32, 24, ray), 0);
    // The first three numbers are the near point, the last three the far one. Pixel (32, 24) is
    // the middle of 64 by 48, so x and y are 0; the near plane is at z = -1, and 100 further along
    // is 99.
    const std::vector<float> expected{0, 0, -1, 0, 0, 99};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(ray[i], expected[i], 1e-4) << i;

    // A modelview that moves the scene back moves the near point forward.
    glTranslatef(0, 0, -5);
    EXPECT_EQ(tzl_gl_context_view_calcpickray(m.view, 0, 0, ray), 0);
    // Pixel (0, 0) is the top left corner, so x is -1 and y is +1: window rows count downwards.
    // Undoing the shift by -5 moves the near z from -1 to 4.
    EXPECT_NEAR(ray[0], -1, 1e-4);
    EXPECT_NEAR(ray[1], 1, 1e-4);
    EXPECT_NEAR(ray[2], 4, 1e-4);
    const float length =
        std::sqrt((ray[3] - ray[0]) * (ray[3] - ray[0]) + (ray[4] - ray[1]) * (ray[4] - ray[1]) +
                  (ray[5] - ray[2]) * (ray[5] - ray[2]));
    EXPECT_NEAR(length, 100, 1e-3);
    tzl_gl_context_view_leave(m.view);

    // A view that cannot be made current leaves the ray alone.
    tzl_gl_context_view *unbound = new_view();
    float untouched[6] = {7, 7, 7, 7, 7, 7};
    // The return value is 0 here too, so the unchanged sevens are the only sign that no ray was
    // computed.
    EXPECT_EQ(tzl_gl_context_view_calcpickray(unbound, 1, 1, untouched), 0);
    for (float v : untouched) EXPECT_EQ(v, 7);
    tzl_object_free(unbound);
}

}  // namespace

namespace {

TEST(GuiGlViewMatrix, PickRaysGoToTheCameraOrRunTheOwnersFarClip)
{
    clear_graphs();
    MatrixView m("viewtest_pick_graph", 64, 48);
    // The graph carries the same name as the matrix, and so as the view, which is how the view
    // finds the owner and camera.
    Graph *graph = add_graph("viewtest_pick_graph");
    Target *owner = new_owner(10);
    graph->owner = owner;
    ASSERT_EQ(tzl_gl_context_view_make_current(m.view), 0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    float ray[6];
    EXPECT_EQ(tzl_gl_context_view_calcpickray(m.view, 32, 24, ray), 0);
    EXPECT_NEAR(ray[2], -1, 1e-4);
    // The owner's far clip of 10 replaces the default 100: -1 + 10 = 9.
    EXPECT_NEAR(ray[5], 9, 1e-4);

    Target *camera = new_camera();
    graph->camera = camera;
    EXPECT_EQ(tzl_gl_context_view_calcpickray(m.view, 3, 4, ray), 0);
    // Once there is a camera, its answer is used as it stands. The test camera fills the ray with
    // x three times and y three times, which unprojecting with identity matrices could not give.
    EXPECT_EQ(std::vector<float>(ray, ray + 6), (std::vector<float>{3, 3, 3, 4, 4, 4}));
    EXPECT_EQ(*camera->heard, std::vector<std::string>{"calcpickray"});
    tzl_gl_context_view_leave(m.view);
    // The graph points at the camera and the owner, so it is cleared before they are freed.
    clear_graphs();
    free_target(camera);
    free_target(owner);
}

TEST(GuiGlViewMatrix, TexturesOfTheScenegraphAreToldToRebuild)
{
    clear_graphs();
    MatrixView m("viewtest_textures", 8, 8);
    ASSERT_EQ(tzl_gl_context_view_make_current(m.view), 0);
    tzl_gl_context_view_leave(m.view);
    auto *texture =
        static_cast<tzl_gl_texture *>(tzl_object_new(S("tzl_gl_texture"), S("viewtest_textures")));
    ASSERT_NE(texture, nullptr);
    Target *other = new_camera();
    Graph *graph = add_graph("viewtest_textures");
    // The client that is not a texture comes first, so the walk has to pass over it and go on to
    // the texture.
    graph->clients = {other, texture};
    // Cleared by hand, so the 1 seen afterwards comes from the notification and not from making
    // the texture.
    texture->destroy_pending = 0;
    EXPECT_EQ(tzl_gl_context_view_notify_textures_rebuild(m.view), 0);
    EXPECT_EQ(texture->destroy_pending, 1);
    EXPECT_TRUE(other->heard->empty());
    clear_graphs();
    tzl_object_free(texture);
    free_target(other);
}

}  // namespace
