// The matrix window on the private X server: a matrix shows upright over the window or
// its destination rectangle (read back through the server), the copies made for
// matrices a texture cannot take as they are, the refusals, the software path, and the
// caller's context put back after drawing.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bundles/orvane/textures/tzl_gltextures.h"
#include "console_capture.h"
#include "gui_display.h"
#include "orvane_windows_test_support.h"
#include "ruv/atom.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"
#include "tzl_glmatrixwindow.h"
#include "tzl_glwindow.h"

namespace {

// Sends matrices to real windows and judges the result by pixels read back, by the texture's size,
// and by the shape of the window's conversion matrix. One helper owns a registered matrix, another
// sets up the classes, makes the window and frees it at the end of the test. Between drawing and
// reading the event loop has to run, which the helpers do with short waits. Matrices and windows
// are found by registered name, so each test uses names of its own.
symbol *S(const char *text)
{
    return gensym(text);
}

// A registered matrix of the given shape, each cell of a 4-plane char matrix set by
// the caller.
struct Matrix {
    // Owned, and null if the matrix could not be made.
    void *m = nullptr;
    symbol *name;
    // The length of dims is the number of dimensions: {320, 240} gives two, {100} gives one.
    Matrix(const char *text, std::vector<long> dims, long planes = 4, const char *type = "char")
        : name(S(text))
    {
        t_tzl_matrix_info info;
        // The defaults come first, because only type, plane count and dimensions are set
        // afterwards.
        tzl_matrix_info_default(&info);
        info.type = S(type);
        info.planecount = planes;
        info.dimcount = (long)dims.size();
        for (size_t i = 0; i < dims.size(); ++i) info.dim[i] = dims[i];
        m = tzl_object_new(S("tzl_matrix"), &info);
        // Registering may return another object than the one passed in, so the returned pointer is
        // kept and later freed.
        if (m) m = tzl_object_register(m, name);
    }
    ~Matrix()
    {
        if (m) tzl_object_free(m);
    }
    // Rows in the upper half get top, the others bottom: of 48 rows, 0 to 23 and 24 to 47. Meant
    // for two dimensions and four char planes, since it reads dim[1] and writes four bytes per
    // cell.
    void fill(juce::Colour top, juce::Colour bottom)
    {
        t_tzl_matrix_info info{};
        tzl_object_method(m, S("getinfo"), &info);
        unsigned char *data = nullptr;
        tzl_object_method(m, S("getdata"), &data);
        for (long y = 0; y < info.dim[1]; ++y)
            for (long x = 0; x < info.dim[0]; ++x) {
                const juce::Colour c = y < info.dim[1] / 2 ? top : bottom;
                // The strides are in bytes and rows can be padded, so a row's start is not simply
                // width times four.
                unsigned char *cell = data + y * info.dimstride[1] + x * info.dimstride[0];
                // Plane 0 is alpha; red, green and blue follow.
                cell[0] = 255;
                cell[1] = c.getRed();
                cell[2] = c.getGreen();
                cell[3] = c.getBlue();
            }
    }
};

t_tzl_matrix_info infoOf(void *matrix)
{
    t_tzl_matrix_info info{};
    tzl_object_method(matrix, S("getinfo"), &info);
    return info;
}

// Owns the matrix window. The constructor can leave x null, so tests check it before use.
struct MatrixWindow {
    tzl_window *x = nullptr;
    explicit MatrixWindow(const char *name, long width = 64, long height = 48)
    {
        // These run for every window made, so the init functions have to put up with repeated
        // calls.
        jpatcher_api_init();
        orvane_textures_init();
        tzl_window_init();
        atom a[5];
        atom_setsym(a, S(name));
        // Corners, not a size: a width of 64 at left 100 makes the right edge 164.
        const long r[4] = {100, 100, 100 + width, 100 + height};
        for (int i = 0; i < 4; ++i) atom_setlong(a + 1 + i, r[i]);
        // The count goes through a variadic call, where it has to be a long; a plain 5 would pass
        // an int.
        x = static_cast<tzl_window *>(tzl_object_new(S("tzl_window"), 5L, a));
        if (x) tzl_window_make(x);
        // Lets the window system show the window before anything is drawn in it or read from it.
        ruvtest::run_loop(50);
    }
    ~MatrixWindow()
    {
        if (x) tzl_object_free(x);
        // Gives the closing of the window time to finish before the next test opens one.
        ruvtest::run_loop(20);
    }
    // Sends the words as symbols and returns the error code. Both a matrix name alone and
    // "tzl_matrix" followed by the name are used below.
    long show(std::vector<const char *> words)
    {
        std::vector<atom> atoms(words.size());
        for (size_t i = 0; i < words.size(); ++i) atom_setsym(&atoms[i], S(words[i]));
        return tzl_window_tzl_matrix(x, S("tzl_matrix"), (long)atoms.size(), atoms.data());
    }
    // Zero while there is no texture. The index must be 0 to 2.
    long textureDim(int i)
    {
        long dim[3] = {0, 0, 0};
        if (x->texture) tzl_attr_getlong_array(x->texture, S("dim"), 3, dim);
        return dim[i];
    }
    juce::Image read(int width, int height)
    {
        void *native = nullptr;
        tzl_object_method(x->window, S("getnative_window"), &native);
        // The drawing has to reach the screen before the pixels are read.
        ruvtest::run_loop(30);
        return windowstest::readWindow(native, width, height);
    }
};

const juce::Colour red(255, 0, 0), blue(0, 0, 255), black(0, 0, 0);

// Matrix and window are both 64 by 48, so a matrix row is a window row and the colours meet at row
// 24. Rows 3 and 20 must be red, 30 and 44 blue; an upside-down picture would swap them.
TEST(GuiGlMatrixWindow, MatrixShowsUprightOverTheWindowOrItsDestination)
{
    MatrixWindow win("mw_upright");
    ASSERT_NE(win.x, nullptr);
    ASSERT_NE(win.x->window, nullptr);
    EXPECT_EQ(tzl_attr_getsym(win.x->window, S("name")), S("mw_upright"));
    Matrix m("mw_upright_m", {64, 48});
    m.fill(red, blue);
    ASSERT_EQ(win.show({"mw_upright_m"}), 0);
    juce::Image seen = win.read(64, 48);
    ruvtest::write_picture(seen, "gl_matrix_window_upright.png");
    EXPECT_EQ(seen.getPixelAt(5, 3), red);
    EXPECT_EQ(seen.getPixelAt(60, 20), red);
    EXPECT_EQ(seen.getPixelAt(5, 44), blue);
    EXPECT_EQ(seen.getPixelAt(60, 30), blue);

    // A destination rectangle: the top-left quarter; one beyond the window is clamped.
    struct Case {
        // The second rectangle starts at (32, 24) and runs past the window, which ends at 64 by
        // 48. Clamped, it still holds (60, 44) and leaves out (10, 10).
        std::vector<long> dstrect;
        juce::Point<int> inside, outside;
    } cases[] = {
        {{0, 0, 32, 24}, {4, 4}, {40, 30}},
        {{32, 24, 500, 500}, {60, 44}, {10, 10}},
    };
    tzl_attr_setlong(win.x, S("usedstrect"), 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dstrect[0]);
        tzl_attr_setlong_array(win.x, S("dstrect"), 4, c.dstrect.data());
        // The test clears the window itself, since pixels outside the rectangle would otherwise
        // keep the colours of the picture before. The clear needs the window's context current.
        ASSERT_EQ(tzl_gl_context_view_make_current(static_cast<tzl_gl_window *>(win.x->window)->view), 0);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // One colour throughout, so a point inside is red whichever half of the matrix it shows.
        m.fill(red, red);
        ASSERT_EQ(win.show({"tzl_matrix", "mw_upright_m"}), 0);
        seen = win.read(64, 48);
        EXPECT_EQ(seen.getPixelAt(c.inside.x, c.inside.y), red);
        EXPECT_EQ(seen.getPixelAt(c.outside.x, c.outside.y), black);
    }
    ruvtest::write_picture(seen, "gl_matrix_window_dstrect.png");
}

TEST(GuiGlMatrixWindow, MatricesATextureCannotTakeAsTheyAreAreCopied)
{
    MatrixWindow win("mw_copies");
    ASSERT_NE(win.x, nullptr);
    // A reversed planemap forces a copy of the same size, a single row of 100 cells becomes 100 by
    // 9, and a width of 10000 is brought down to 8192. The plain matrix and the one-plane 4 by 4
    // go to the texture directly.
    struct Case {
        const char *name;
        std::vector<long> dims;
        long planes;
        std::vector<long> planemap;
        long texWidth, texHeight;
        // When false, copyWidth and copyHeight are not looked at; the copy is compared with its
        // earlier shape instead.
        bool copied;
        long copyWidth, copyHeight;
    } cases[] = {
        {"mw_plain", {320, 240}, 4, {0, 1, 2, 3}, 320, 240, false, 0, 0},
        {"mw_swapped", {320, 240}, 4, {3, 2, 1, 0}, 320, 240, true, 320, 240},
        // The texture takes the copy's shape when it is sent the copy.
        {"mw_line", {100}, 4, {0, 1, 2, 3}, 100, 9, true, 100, 9},
        {"mw_wide", {10000, 50}, 4, {0, 1, 2, 3}, 8192, 50, true, 8192, 50},
        {"mw_tiny", {4, 4}, 1, {0, 1, 2, 3}, 4, 4, false, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Matrix m(c.name, c.dims, c.planes);
        // The copy's shape before: what it was last given, unchanged when no copy is made.
        const t_tzl_matrix_info before = infoOf(win.x->conversion_wrapper);
        // Set in every round because all cases share one window, and the reversed map would
        // otherwise stay in force.
        tzl_attr_setlong_array(win.x, S("planemap"), 4, c.planemap.data());
        ASSERT_EQ(win.show({c.name}), 0);
        EXPECT_EQ(win.textureDim(0), c.texWidth);
        EXPECT_EQ(win.textureDim(1), c.texHeight);
        const t_tzl_matrix_info after = infoOf(win.x->conversion_wrapper);
        if (c.copied) {
            EXPECT_EQ(after.dim[0], c.copyWidth);
            EXPECT_EQ(after.dim[1], c.copyHeight);
            EXPECT_EQ(after.planecount, 4);
            EXPECT_EQ(after.type, S("char"));
        } else {
            // For "mw_tiny" the earlier shape is the 8192 by 50 left by "mw_wide"; finding it
            // unchanged shows that no copy was made.
            EXPECT_EQ(after.dim[0], before.dim[0]);
            EXPECT_EQ(after.dim[1], before.dim[1]);
        }
    }
    // Output plane i takes the listed source plane, by the source's plane count.
    const int64_t plain[4] = {0, 1, 2, 3};
    // maps[n - 1] is the result for n source planes. Two planes give {0, 1, 1, 1}, the last one
    // repeated; three give {0, 0, 1, 2}, which puts them in the colour planes behind alpha; five
    // give the same as four.
    const std::vector<std::vector<long>> maps = {
        {0, 0, 0, 0}, {0, 1, 1, 1}, {0, 0, 1, 2}, {0, 1, 2, 3}, {0, 1, 2, 3}};
    for (long n = 1; n <= 5; ++n) {
        long out[4];
        tzl_window_conversion_planemap(plain, n, out);
        EXPECT_EQ(std::vector<long>(out, out + 4), maps[n - 1]) << n;
    }
}

TEST(GuiGlMatrixWindow, RefusalsAndTheCallersContext)
{
    MatrixWindow win("mw_refusals");
    ASSERT_NE(win.x, nullptr);
    {
        // Captures only the calls in this block, so output from the drawing further down does not
        // count. Just two of them may print: the unknown matrix and the colormode.
        ConsoleCapture console;
        EXPECT_EQ(win.show({"mw_nothing_there"}), TZL_ERR_INVALID_OBJ);
        EXPECT_EQ(win.show({""}), 0);
        EXPECT_EQ(tzl_window_tzl_matrix(win.x, S("tzl_matrix"), 0, nullptr), TZL_ERR_INVALID_PTR);
        tzl_attr_setsym(win.x, S("colormode"), S("rgba"));
        // The refused value leaves the attribute at "argb".
        EXPECT_EQ(tzl_attr_getsym(win.x, S("colormode")), S("argb"));
        EXPECT_EQ(console.texts(), (std::vector<std::string>{"tzl.window: couldn't get matrix object!",
                                                             "tzl.window: rgba is not a valid colormode"}));
    }
    // "sendtexture" before the first draw has no texture to send to.
    atom a;
    atom_setsym(&a, S("dest_changed"));
    EXPECT_EQ(tzl_object_method(win.x, S("sendtexture"), 1L, &a), nullptr);

    // Drawing leaves the caller's own context current.
    tzl_gl_context_info info{};
    info.flags = 1;
    info.target_kind = TZL_GL_TARGET_NONE;
    // Stands for a caller's context and belongs to no window. Nothing here makes it current
    // explicitly, so the check after drawing relies on creation having done so.
    tzl_gl_context *mine = tzl_gl_create_context(nullptr, &info);
    ASSERT_NE(mine, nullptr);
    Matrix m("mw_refusals_m", {16, 16});
    ASSERT_EQ(win.show({"mw_refusals_m"}), 0);
    // The first draw made the texture; before it, "sendtexture" had none to use.
    EXPECT_NE(win.x->texture, nullptr);
    EXPECT_EQ(tzl_gl_get_context(), mine);

    // The software path makes no context current and copies into at least 9 by 9.
    tzl_gl_set_context(nullptr);
    tzl_attr_setlong(win.x, S("noaccel"), 1);
    // Switching to software drops the texture, and the setting is passed on to the GL window.
    EXPECT_EQ(win.x->texture, nullptr);
    EXPECT_EQ(tzl_attr_getlong(win.x->window, S("noaccel")), 1);
    // The same shape a texture takes without a copy, as "mw_tiny" shows; here it has to become 9
    // by 9 with four planes.
    Matrix small("mw_refusals_small", {4, 4}, 1);
    EXPECT_EQ(win.show({"mw_refusals_small"}), 0);
    EXPECT_EQ(tzl_gl_get_context(), nullptr);
    const t_tzl_matrix_info copy = infoOf(win.x->conversion_wrapper);
    EXPECT_EQ(copy.dim[0], 9);
    EXPECT_EQ(copy.dim[1], 9);
    EXPECT_EQ(copy.planecount, 4);
    tzl_attr_setlong(win.x, S("noaccel"), 0);

    tzl_gl_destroy_context(mine);
    // creation put the pixel format into info, and the test frees it once the context is gone.
    tzl_gl_pixelformat_free(info.pixelformat);
}

}  // namespace

// Declared outside the unnamed namespace, where it would have internal linkage and not refer to
// the box's function.
extern "C" long orvane_windowbox_init(void);

namespace {

TEST(GuiGlMatrixWindow, WindowBoxMakesTheWindowAndShowsWhatItIsSent)
{
    jpatcher_api_init();
    orvane_textures_init();
    tzl_window_init();
    ASSERT_EQ(orvane_windowbox_init(), 0);
    ConsoleCapture console;
    // Five plain arguments, then the attributes from "@size" on. The window is made at 64 by 48
    // and only then becomes 80 by 60; "@nosuch" must be refused without stopping the rest.
    std::vector<atom> args(9);
    atom_setsym(&args[0], S("bx_window"));
    const long frame[4] = {100, 100, 164, 148};
    for (int i = 0; i < 4; ++i) atom_setlong(&args[1 + i], frame[i]);
    atom_setsym(&args[5], S("@size"));
    atom_setlong(&args[6], 80);
    atom_setlong(&args[7], 60);
    atom_setsym(&args[8], S("@nosuch"));
    auto *box =
        static_cast<object *>(object_new_typed(S("box"), S("tzl.window"), (long)args.size(), args.data()));
    ASSERT_NE(box, nullptr);
    ruvtest::run_loop(50);
    // The attributes applied after the window was made at the arguments' rectangle.
    auto *view = static_cast<tzl_gl_context_view *>(tzl_object_findregistered(S("bx_window")));
    ASSERT_NE(view, nullptr);
    long size[2] = {0, 0};
    // The registered name belongs to the context view, and the window is reached as its target.
    void *window = tzl_object_method(view, S("gettarget"));
    ASSERT_NE(window, nullptr);
    tzl_attr_getlong_array(window, S("size"), 2, size);
    EXPECT_EQ(std::vector<long>(size, size + 2), (std::vector<long>{80, 60}));
    long pos[2] = {0, 0};
    tzl_attr_getlong_array(window, S("pos"), 2, pos);
    EXPECT_EQ(std::vector<long>(pos, pos + 2), (std::vector<long>{100, 100}));

    Matrix m("bx_window_m", {80, 60});
    m.fill(red, red);
    atom name;
    atom_setsym(&name, m.name);
    // The box has no method of this name, so the message arrives through its "anything" and goes
    // on to the window.
    object_method_typed(box, S("tzl_matrix"), 1, &name, nullptr);
    void *native = nullptr;
    tzl_object_method(window, S("getnative_window"), &native);
    ruvtest::run_loop(30);
    const juce::Image seen = windowstest::readWindow(native, 80, 60);
    ruvtest::write_picture(seen, "gl_window_box.png");
    EXPECT_EQ(seen.getPixelAt(40, 30), red);
    // The last pixel of 80 by 60, which would lie outside a window still 64 by 48.
    EXPECT_EQ(seen.getPixelAt(79, 59), red);

    atom_setsym(&name, S("bx_window_nothing"));
    object_method_typed(box, S("tzl_matrix"), 1, &name, nullptr);
    std::vector<std::string> errors;
    // The renderer message depends on the machine, so it is left out of the comparison.
    for (const std::string &text : console.texts())
        if (text != "tzl.gl.context: using software renderer.") errors.push_back(text);
    EXPECT_EQ(errors, (std::vector<std::string>{"tzl.window: no attribute nosuch",
                                                "tzl.window: couldn't get matrix object!"}));
    // Freeing the box frees the window it owns, and with it the registered name.
    object_free(box);
    EXPECT_EQ(tzl_object_findregistered(S("bx_window")), nullptr);
}

}  // namespace

namespace {

TEST(GuiGlMatrixWindow, RecreationKeepsTheNameTheSettingsAndTheRectangle)
{
    MatrixWindow win("mw_recreated", 80, 60);
    ASSERT_NE(win.x, nullptr);
    auto *window = static_cast<tzl_gl_window *>(win.x->window);
    // Changed before recreation so that the check afterwards shows whether settings are carried
    // over.
    tzl_attr_setlong(window, S("sync"), 0);
    Matrix m("mw_recreated_m", {80, 60});
    m.fill(blue, blue);
    ASSERT_EQ(win.show({"mw_recreated_m"}), 0);
    tzl_gl_context_view *before = window->view;
    ASSERT_EQ(tzl_object_findregistered(S("mw_recreated")), before);

    EXPECT_EQ(tzl_object_method(window, S("recreate")), nullptr);
    ruvtest::run_loop(50);
    // Compared with null and not with the earlier view, since a new object may be given the old
    // one's address.
    EXPECT_NE(window->view, nullptr);
    EXPECT_EQ(tzl_object_findregistered(S("mw_recreated")), window->view);
    EXPECT_EQ(tzl_attr_getsym(window, S("name")), S("mw_recreated"));
    EXPECT_EQ(tzl_attr_getlong(window, S("sync")), 0);
    long size[2] = {0, 0};
    tzl_attr_getlong_array(window, S("size"), 2, size);
    EXPECT_EQ(std::vector<long>(size, size + 2), (std::vector<long>{80, 60}));
    // The matrix window draws into the new view.
    ASSERT_EQ(win.show({"mw_recreated_m"}), 0);
    // The matrix window still holds what it made for the old view, so a blue pixel shows that it
    // drew into the new one.
    EXPECT_EQ(win.read(80, 60).getPixelAt(40, 30), blue);
}

}  // namespace
