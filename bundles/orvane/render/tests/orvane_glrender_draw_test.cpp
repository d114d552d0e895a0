// The render object drawing by itself into a matrix destination, read back at chosen
// cells: the test pattern, geometry matrices by name with their arguments and refusals,
// automatic normals under a light, index lists, geometry chunks from drawables, the
// primitive messages, the texture-list messages, coordinates, the scene description
// and the pixel format of the destination.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "bundles/orvane/render/tests/orvane_glrender_test_graph.h"
#include "bundles/orvane/geometry/tzl_glchunk.h"
#include "bundles/orvane/render/tzl_glrender.h"
#include "bundles/orvane/textures/tests/orvane_textures_test_context.h"
#include "bundles/orvane/view/tzl_glview.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/dictionary.h"
#include "ruv/dictobj.h"
#include "ruv/object.h"

namespace {

using Argb = std::array<int, 4>;

symbol *S(const char *s)
{
    return gensym(s);
}

atom sym(const char *s)
{
    atom a;
    atom_setsym(&a, S(s));
    return a;
}

atom num(long v)
{
    atom a;
    atom_setlong(&a, v);
    return a;
}

atom obj(void *o)
{
    atom a;
    atom_setobj(&a, o);
    return a;
}

// A matrix of any cell type filled from values given cell by cell (planes in a row),
// registered under a name when one is given.
struct Geom {
    void *matrix = nullptr;
    Geom(const char *name, const char *type, long planes, std::vector<long> dims, const std::vector<double> &values)
    {
        t_tzl_matrix_info info;
        tzl_matrix_info_default(&info);
        info.type = S(type);
        info.dimcount = (long)dims.size();
        for (size_t i = 0; i < dims.size(); ++i) info.dim[i] = dims[i];
        info.planecount = planes;
        matrix = tzl_object_new(S("tzl_matrix"), &info);
        char *data = nullptr;
        tzl_object_method(matrix, S("getinfo"), &info);
        tzl_object_method(matrix, S("getdata"), &data);
        const long cells = dims.size() > 1 ? dims[0] * dims[1] : dims[0];
        for (long c = 0; c < cells && data; ++c)
            for (long p = 0; p < planes && (size_t)(c * planes + p) < values.size(); ++p) {
                const double v = values[c * planes + p];
                char *at = data + (c % dims[0]) * info.dimstride[0] + (c / dims[0]) * info.dimstride[1] +
                           p * (info.dimstride[0] / planes);
                if (info.type == S("float32")) *reinterpret_cast<float *>(at) = (float)v;
                if (info.type == S("float64")) *reinterpret_cast<double *>(at) = v;
                if (info.type == S("long")) *reinterpret_cast<int32_t *>(at) = (int32_t)v;
                if (info.type == S("char")) *reinterpret_cast<uint8_t *>(at) = (uint8_t)v;
            }
        if (name) tzl_object_register(matrix, S(name));
    }
    ~Geom() { tzl_object_free(matrix); }
    Geom(const Geom &) = delete;
    Geom &operator=(const Geom &) = delete;
};

// The cells of a w x h grid from -1 to 1 (x to the right, y up, z 0), each with the
// planes `extra` adds after the position.
std::vector<double> grid_cells(long w, long h, long planes, bool mirrored = false,
                               const std::vector<double> &extra = {})
{
    std::vector<double> v;
    for (long y = 0; y < h; ++y)
        for (long x = 0; x < w; ++x) {
            const double fx = -1 + 2.0 * x / (w - 1), fy = -1 + 2.0 * y / (h - 1);
            v.push_back(mirrored ? -fx : fx);
            v.push_back(fy);
            if (planes > 2) v.push_back(0);
            for (long p = 3; p < planes; ++p) v.push_back(p - 3 < (long)extra.size() ? extra[p - 3] : 0);
        }
    return v;
}

struct GuiGlRenderDraw : ::testing::Test {
    RootContext root;
    t_tzl_gl_render *x = nullptr;
    NamedMatrix target{"render_draw_target", 32, 32};

    void SetUp() override
    {
        ASSERT_NE(root.ctx, nullptr);
        ASSERT_EQ(orvane_view_init(), 0);
        ASSERT_EQ(orvane_render_init(), 0);
        make("render_draw_target");
    }
    void TearDown() override
    {
        if (x) tzl_object_free(x);
    }
    void make(const char *name)
    {
        if (x) tzl_object_free(x);
        atom a = sym(name);
        x = static_cast<t_tzl_gl_render *>(tzl_object_new(S("tzl_gl_render"), (void *)1, &a));
        ASSERT_NE(x, nullptr);
    }
    void send(const char *msg, std::vector<atom> args = {})
    {
        tzl_object_method_typed(x, S(msg), (long)args.size(), args.data(), nullptr);
    }
    void erase(float r, float g, float b)
    {
        const float c[4] = {r, g, b, 1};
        tzl_attr_setfloat_array(x, S("erase_color"), 4, c);
        send("erase");
    }
    // The matrix holds the frame once it is swapped.
    void show() { send("swap"); }
    Argb at(long cx, long cy)
    {
        const unsigned char *c = target.cell(cx, cy);
        return {c[0], c[1], c[2], c[3]};
    }
    void picture(const std::string &name, NamedMatrix &m, long w, long h)
    {
        juce::Image image(juce::Image::ARGB, (int)w, (int)h, true);
        for (long y = 0; y < h; ++y)
            for (long cx = 0; cx < w; ++cx) {
                const unsigned char *c = m.cell(cx, y);
                image.setPixelAt((int)cx, (int)y, juce::Colour(c[1], c[2], c[3], c[0]));
            }
        ruvtest::write_picture(image, name);
    }
    // Draws with the object entered by hand, as inside the scene graph's draw, with GL
    // lighting on: one white light from the viewer.
    long draw_lit(std::vector<atom> args)
    {
        if (tzl_gl_render_enter(x)) return -1;
        x->drawing = 1;
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glColor4f(1, 1, 1, 1);
        const long err = tzl_gl_render_tzl_matrix(x, (long)args.size(), args.data());
        glDisable(GL_LIGHTING);
        x->drawing = 0;
        tzl_gl_render_leave(x);
        return err;
    }
};

const Argb kBlack = {255, 0, 0, 0};
const Argb kRed = {255, 255, 0, 0};

TEST_F(GuiGlRenderDraw, TestPatternDrawsItsColumnsAndBlocks)
{
    NamedMatrix bars("render_test_pattern", 70, 100);
    make("render_test_pattern");
    send("test");
    send("swap");
    picture("gl_render_test_pattern.png", bars, 70, 100);
    const auto cell = [&](long cx, long cy) {
        const unsigned char *c = bars.cell(cx, cy);
        return Argb{c[0], c[1], c[2], c[3]};
    };
    // Rows count from the top: the bars from 0 to 0.67 of the height, the darker strip
    // to 0.75, the blocks below.
    const Argb top[7] = {{255, 255, 255, 255}, {255, 255, 255, 0}, {255, 0, 255, 255}, {255, 0, 255, 0},
                         {255, 255, 0, 255},   {255, 255, 0, 0},   {255, 0, 0, 255}};
    const Argb strip[7] = {{255, 0, 0, 191}, kBlack, {255, 191, 0, 191}, kBlack, {255, 0, 191, 191}, kBlack,
                           {255, 191, 191, 191}};
    for (long i = 0; i < 7; ++i) {
        EXPECT_EQ(cell(5 + 10 * i, 30), top[i]) << "bar " << i;
        EXPECT_EQ(cell(5 + 10 * i, 71), strip[i]) << "strip " << i;
    }
    EXPECT_EQ(cell(18, 90), (Argb{255, 255, 255, 255}));
    EXPECT_EQ(cell(58, 90), (Argb{255, 10, 10, 10}));
    EXPECT_EQ(cell(5, 90), kBlack);
    EXPECT_EQ(cell(40, 90), kBlack);
}

TEST_F(GuiGlRenderDraw, ColouredGridCoversTheFrameAndPrimitivesJoinTheVertices)
{
    // Twelve planes: position, texture, normal, colour red on the left, blue on the right.
    std::vector<double> cells;
    for (long y = 0; y < 2; ++y)
        for (long cx = 0; cx < 2; ++cx)
            cells.insert(cells.end(), {cx ? 1.0 : -1.0, y ? 1.0 : -1.0, 0, 0, 0, 0, 0, 1, cx ? 0.0 : 1.0, 0,
                                       cx ? 1.0 : 0.0, 1});
    Geom grid("render_grid", "float32", 12, {2, 2}, cells);
    erase(0, 1, 0);
    send("tzl_matrix", {sym("render_grid"), sym("quad_grid")});
    show();
    picture("gl_render_coloured_grid.png", target, 32, 32);
    for (long y : {0L, 16L, 31L}) {
        const Argb left = at(0, y), right = at(31, y), mid = at(16, y);
        EXPECT_GE(left[1], 240) << y;
        EXPECT_LE(left[3], 15) << y;
        EXPECT_GE(right[3], 240) << y;
        EXPECT_LE(right[1], 15) << y;
        EXPECT_EQ(mid[2], 0) << "no erase colour left at row " << y;
        EXPECT_NEAR(mid[1], 124, 10) << y;
    }
    // The colours left out: the current colour, red.
    erase(0, 1, 0);
    glColor4f(1, 0, 0, 1);
    send("tzl_matrix", {sym("render_grid"), sym("quad_grid"), sym("ignore_colors")});
    show();
    EXPECT_EQ(at(0, 0), kRed);
    EXPECT_EQ(at(31, 31), kRed);

    // Two planes, ten vertices down the middle: one line strip of 2-D vertices.
    std::vector<double> line;
    for (long i = 0; i < 10; ++i) line.insert(line.end(), {0.01, -1 + 2.0 * i / 9});
    Geom strip("render_line", "float32", 2, {10}, line);
    erase(0, 0, 0);
    glColor4f(1, 0, 0, 1);
    send("tzl_matrix", {sym("render_line"), sym("line_strip")});
    show();
    long lit = 0;
    for (long y = 0; y < 32; ++y) lit += at(16, y) == kRed;
    EXPECT_GE(lit, 30);
    EXPECT_EQ(at(5, 16), kBlack);
    // With edge flags (13 planes) the vertices go through vertex arrays: a grid row pair
    // by row pair, other primitives strip by strip.
    const std::vector<double> red_edge = {0, 0, 0, 0, 1, 1, 0, 0, 1, 1};
    Geom edged("render_edged_grid", "float32", 13, {3, 3}, grid_cells(3, 3, 13, false, red_edge));
    std::vector<double> square;
    for (const auto &corner : {std::pair{-1, -1}, std::pair{1, -1}, std::pair{1, 1}, std::pair{-1, 1}}) {
        square.insert(square.end(), {(double)corner.first, (double)corner.second, 0});
        square.insert(square.end(), red_edge.begin(), red_edge.end());
    }
    Geom quad("render_edged_quad", "float32", 13, {4}, square);
    const std::pair<const char *, const char *> drawings[] = {
        {"render_edged_grid", "quad_grid"}, {"render_edged_grid", "tri_grid"}, {"render_edged_quad", "quads"}};
    for (const auto &[name, primitive] : drawings) {
        erase(0, 0, 1);
        send("tzl_matrix", {sym(name), sym(primitive)});
        show();
        for (const auto &[cx, cy] : {std::pair{0L, 0L}, std::pair{31L, 0L}, std::pair{16L, 16L}, std::pair{0L, 31L},
                                     std::pair{31L, 31L}})
            EXPECT_EQ(at(cx, cy), kRed) << name << " " << primitive << " at " << cx << ", " << cy;
    }
    // The object's own primitive when none is given: "points" draws single cells only.
    send("points");
    erase(0, 0, 0);
    send("tzl_matrix", {sym("render_line")});
    show();
    lit = 0;
    for (long y = 0; y < 32; ++y) lit += at(16, y) == kRed;
    EXPECT_GT(lit, 0);
    EXPECT_LT(lit, 12);
}

TEST_F(GuiGlRenderDraw, StripsAreTheColumnsOfAMatrixOrItsRowsWithGeomRows)
{
    // Line strips over a 4 x 4 grid: vertical lines through the columns, or with
    // `geom_rows` horizontal ones through the rows. Row and column 5 lie between lines.
    Geom grid("render_strips", "float32", 3, {4, 4}, grid_cells(4, 4, 3));
    const auto red_in = [&](bool row) {
        long count = 0;
        for (long i = 0; i < 32; ++i) count += (row ? at(i, 5) : at(5, i)) == kRed;
        return count;
    };
    for (long rows : {0L, 1L}) {
        tzl_attr_setlong(x, S("geom_rows"), rows);
        erase(0, 0, 0);
        glColor4f(1, 0, 0, 1);
        send("tzl_matrix", {sym("render_strips"), sym("line_strip")});
        show();
        EXPECT_GE(red_in(rows == 0), 2) << rows;
        EXPECT_EQ(red_in(rows != 0), 0) << rows;
    }
}

TEST_F(GuiGlRenderDraw, BadGeometryIsRefusedWithItsMessageAndNothingDrawn)
{
    Geom chars("render_bad_char", "char", 3, {4, 4}, grid_cells(4, 4, 3));
    Geom one("render_bad_one", "float32", 1, {4}, {0, 1, 2, 3});
    Geom many("render_bad_many", "float32", 17, {2, 2}, grid_cells(2, 2, 17));
    struct Case {
        std::vector<atom> args;
        const char *text;
    };
    const Case cases[] = {
        {{sym("render_no_such")}, "tzl.gl.render: couldn't get geometry matrix object render_no_such!"},
        {{num(3)}, "tzl.gl.render: couldn't get geometry matrix object <null>!"},
        {{sym("render_draw_target")}, "tzl.gl.render: data type for geometry must be float32, float64, or long."},
        {{sym("render_bad_char"), sym("quad_grid")},
         "tzl.gl.render: data type for geometry must be float32, float64, or long."},
        {{sym("render_bad_one"), sym("points")}, "tzl.gl.render: geometry matrix needs at least two planes."},
        {{sym("render_bad_many"), sym("quad_grid")}, "tzl.gl.render: geometry matrix may have at most 16 planes."},
        {{}, "tzl.gl.render: null data ptr for geometry matrix!"},
    };
    glColor4f(1, 0, 0, 1);
    for (const auto &c : cases) {
        erase(0, 0, 1);
        ConsoleCapture console;
        std::vector<atom> args = c.args;
        EXPECT_EQ(tzl_gl_render_tzl_matrix(x, (long)args.size(), args.data()), TZL_ERR_GENERIC) << c.text;
        show();
        EXPECT_EQ(console.texts(1), std::vector<std::string>{c.text});
        EXPECT_EQ(at(16, 16), (Argb{255, 0, 0, 255})) << c.text;
    }
    EXPECT_EQ(x->view != nullptr, true);
    EXPECT_EQ(x->drawing, 0);
}

TEST_F(GuiGlRenderDraw, WrongIndexMatricesAreReportedAndTheGeometryDrawnWithout)
{
    Geom grid("render_idx_grid", "float32", 3, {2, 2}, grid_cells(2, 2, 3));
    Geom flat("render_idx_2d", "long", 1, {2, 2}, {0, 1, 2, 3});
    Geom floats("render_idx_float", "float32", 1, {3}, {0, 1, 2});
    struct Case {
        const char *index;
        const char *text;
    };
    const Case cases[] = {{"render_idx_2d", "tzl.gl.render: vertex list matrix must be 1D."},
                          {"render_idx_float", "tzl.gl.render: vertex list matrix type must be long or char."}};
    for (const auto &c : cases) {
        erase(0, 0, 1);
        glColor4f(1, 0, 0, 1);
        ConsoleCapture console;
        std::vector<atom> args = {sym("render_idx_grid"), sym(c.index), sym("quad_grid")};
        EXPECT_EQ(tzl_gl_render_tzl_matrix(x, (long)args.size(), args.data()), 0);
        show();
        EXPECT_EQ(console.texts(1), std::vector<std::string>{c.text});
        EXPECT_EQ(at(16, 16), kRed) << c.index;
    }
    // A name that is no index is the primitive.
    erase(0, 0, 1);
    glColor4f(1, 0, 0, 1);
    ConsoleCapture console;
    send("tzl_matrix", {sym("render_idx_grid"), sym("quad_grid")});
    show();
    EXPECT_EQ(at(16, 16), kRed);
    EXPECT_EQ(console.texts(), std::vector<std::string>{});
}

TEST_F(GuiGlRenderDraw, IndicesBeyondTheVerticesAreClampedOnACopy)
{
    // A 10 x 10 grid with edge flags (13 planes) drawn through the index list 0, 1, 300:
    // the last index stands for vertex 99, the top right corner, and the list keeps 300.
    std::vector<double> cells = grid_cells(10, 10, 13, false, {0, 0, 0, 0, 1, 1, 0, 0, 1, 1});
    Geom grid("render_clamp_grid", "float32", 13, {10, 10}, cells);
    Geom index("render_clamp_index", "long", 1, {3}, {0, 1, 300});
    erase(0, 0, 0);
    send("tzl_matrix", {sym("render_clamp_grid"), sym("render_clamp_index"), sym("triangles")});
    show();
    picture("gl_render_clamped_index.png", target, 32, 32);
    // The triangle (-1,-1), (-0.78,-1), (1,1): it reaches the top right, rows count from the top.
    EXPECT_EQ(at(29, 2), kRed);
    EXPECT_EQ(at(2, 29), kRed);
    EXPECT_EQ(at(2, 2), kBlack);
    EXPECT_EQ(at(29, 29), kBlack);
    t_tzl_matrix_info info;
    const int32_t *values = reinterpret_cast<const int32_t *>(matrixData(index.matrix, &info));
    EXPECT_EQ((std::vector<int32_t>(values, values + 3)), (std::vector<int32_t>{0, 1, 300}));
}

TEST_F(GuiGlRenderDraw, AutomaticNormalsFollowTheWindingUnderLighting)
{
    // Grid facets turn towards the viewer when x runs right to left with y going up;
    // the other way round they turn away from the light.
    Geom toward("render_lit_toward", "float32", 3, {12, 8}, grid_cells(12, 8, 3, true));
    Geom away("render_lit_away", "float32", 3, {12, 8}, grid_cells(12, 8, 3));
    Geom doubles("render_lit_doubles", "float64", 3, {12, 8}, grid_cells(12, 8, 3, true));
    Geom longs("render_lit_longs", "long", 3, {2, 2}, grid_cells(2, 2, 3, true));
    // Two triangles over the frame, wound towards the viewer or away.
    const std::vector<double> ccw = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, -1, 0, 1, 1, 0, -1, 1, 0};
    const std::vector<double> cw = {1, -1, 0, -1, -1, 0, 1, 1, 0, 1, 1, 0, -1, -1, 0, -1, 1, 0};
    Geom tri_toward("render_tri_toward", "float32", 3, {6}, ccw);
    Geom tri_away("render_tri_away", "float32", 3, {6}, cw);
    Geom tri_doubles("render_tri_doubles", "float64", 3, {6}, ccw);
    struct Case {
        const char *name;
        const char *primitive;
        long lighting;
        bool bright;
    };
    const Case cases[] = {
        {"render_lit_toward", "quad_grid", 1, true},  {"render_lit_away", "quad_grid", 1, false},
        {"render_lit_doubles", "quad_grid", 1, true}, {"render_lit_longs", "quad_grid", 1, true},
        {"render_lit_toward", "tri_grid", 1, true},
        // Outside grids: triangle normals of float32 geometry, zero for other types.
        {"render_tri_toward", "triangles", 1, true},  {"render_tri_away", "triangles", 1, false},
        {"render_tri_doubles", "triangles", 1, false},
        // Without the object's lighting no normals are made: the current normal faces the light.
        {"render_lit_away", "quad_grid", 0, true},    {"render_tri_away", "triangles", 0, true},
    };
    for (const auto &c : cases) {
        tzl_attr_setlong(x, S("lighting_enable"), c.lighting);
        erase(0, 0, 0);
        glNormal3f(0, 0, 1);
        ASSERT_EQ(draw_lit({sym(c.name), sym(c.primitive)}), 0) << c.name;
        show();
        for (const Argb cell : {at(14, 14), at(24, 8), at(8, 24)}) {
            if (c.bright)
                EXPECT_GE(cell[1], 200) << c.name << " " << c.primitive;
            else
                EXPECT_LE(cell[1], 60) << c.name << " " << c.primitive;
            EXPECT_EQ(cell[1], cell[3]) << c.name;
        }
    }
    EXPECT_EQ(x->drawing, 0);
}

TEST_F(GuiGlRenderDraw, ChunksOfADrawableAreDrawnAndOtherAddressesRefused)
{
    Geom left("", "float32", 3, {2, 2}, {-1, -1, 0, 0, -1, 0, -1, 1, 0, 0, 1, 0});
    Geom right("", "float32", 12, {2, 2},
               {0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 1, 1, -1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 1,
                0, 1,  0, 0, 0, 0, 0, 1, 0, 0, 1, 1, 1, 1,  0, 0, 0, 0, 0, 1, 0, 0, 1, 1});
    tzl_glchunk second{S("quad_grid"), right.matrix, S(""), nullptr, S(""), 0, nullptr};
    tzl_glchunk first{S("quad_grid"), left.matrix, S(""), nullptr, S(""), 0, &second};
    erase(0, 0, 0);
    ASSERT_EQ(tzl_gl_render_enter(x), 0);
    glColor4f(1, 0, 0, 1);
    atom args[2] = {obj(&first), obj(x->ob3d)};
    EXPECT_EQ(tzl_gl_render_glchunk(x, 2, args), 0);
    tzl_gl_render_leave(x);
    show();
    EXPECT_EQ(at(4, 16), kRed);
    EXPECT_EQ(at(28, 16), (Argb{255, 0, 0, 255}));
    // The colours left out by the chunk's flags: the current colour.
    second.flags = TZL_GLCHUNK_IGNORE_COLORS;
    erase(0, 0, 0);
    ASSERT_EQ(tzl_gl_render_enter(x), 0);
    glColor4f(0, 1, 0, 1);
    EXPECT_EQ(tzl_gl_render_glchunk(x, 1, args), 0);
    tzl_gl_render_leave(x);
    show();
    EXPECT_EQ(at(28, 16), (Argb{255, 0, 255, 0}));

    // Refused: no chunk, an object, a chunk whose vertices are no matrix, a loop.
    tzl_glchunk broken{S("quad_grid"), x, S(""), nullptr, S(""), 0, nullptr};
    tzl_glchunk loop{S("quad_grid"), left.matrix, S(""), nullptr, S(""), 0, nullptr};
    loop.next = &loop;
    struct Case {
        std::vector<atom> args;
        const char *text;
    };
    const Case cases[] = {{{}, "tzl.gl.render: tzl_glchunk: no geometry chunk given."},
                          {{sym("render_draw_target")}, "tzl.gl.render: tzl_glchunk: not a geometry chunk."},
                          {{obj(nullptr)}, "tzl.gl.render: tzl_glchunk: not a geometry chunk."},
                          {{obj(left.matrix)}, "tzl.gl.render: tzl_glchunk: not a geometry chunk."},
                          {{obj(&broken)}, "tzl.gl.render: tzl_glchunk: not a geometry chunk."},
                          {{obj(&loop)}, "tzl.gl.render: tzl_glchunk: not a geometry chunk."}};
    for (const auto &c : cases) {
        ConsoleCapture console;
        std::vector<atom> a = c.args;
        EXPECT_EQ(tzl_gl_render_glchunk(x, (long)a.size(), a.data()), TZL_ERR_GENERIC) << c.text;
        EXPECT_EQ(console.texts(1), std::vector<std::string>{c.text});
    }
}

TEST_F(GuiGlRenderDraw, PrimitiveMessagesSetThePrimitive)
{
    const char *names[] = {"points",  "lines", "line_strip", "line_loop", "triangles", "tri_strip", "tri_fan",
                           "quads",   "quad_strip", "polygon", "tri_grid", "quad_grid"};
    for (const char *name : names) {
        send("point_sprite");
        EXPECT_EQ(x->point_sprite_mode, 1);
        send(name);
        EXPECT_EQ(x->primitive, S(name));
        EXPECT_EQ(x->point_sprite_mode, 0) << name;
    }
    send("point_sprite");
    EXPECT_EQ(tzl_attr_getsym(x, S("primitive")), S("point_sprite"));
    struct Prim {
        const char *name;
        long gl;
    };
    const Prim prims[] = {{"points", GL_POINTS},         {"point_sprite", GL_POINTS},     {"lines", GL_LINES},
                          {"line_strip", GL_LINE_STRIP}, {"line_loop", GL_LINE_LOOP},     {"triangles", GL_TRIANGLES},
                          {"tri_strip", GL_TRIANGLE_STRIP}, {"tri_grid", GL_TRIANGLE_STRIP}, {"tri_fan", GL_TRIANGLE_FAN},
                          {"quads", GL_QUADS},           {"quad_strip", GL_QUAD_STRIP},   {"quad_grid", GL_QUAD_STRIP},
                          {"polygon", GL_POLYGON},       {"hexagons", GL_LINES}};
    for (const auto &p : prims) EXPECT_EQ(tzl_gl_render_glprim_from_sym(S(p.name)), p.gl) << p.name;
}

TEST_F(GuiGlRenderDraw, TextureListMessages)
{
    ConsoleCapture console;
    send("texture", {sym("render_list_tex"), num(8), num(4)});
    void *tex = tzl_gl_render_lookuptexture(x, S("render_list_tex"));
    ASSERT_NE(tex, nullptr);
    send("usetexture", {sym("render_list_tex")});
    send("interp", {num(0)});
    EXPECT_EQ(tzl_attr_getsym(tex, S("filter")), S("nearest"));
    send("interp", {num(1)});
    EXPECT_EQ(tzl_attr_getsym(tex, S("filter")), S("linear"));
    send("sendtexture", {sym("dim"), num(6), num(2)});
    long dim[2] = {};
    tzl_attr_getlong_array(tex, S("dim"), 2, dim);
    EXPECT_EQ(dim[0], 6);
    EXPECT_EQ(dim[1], 2);
    EXPECT_EQ(console.texts(1), std::vector<std::string>{});
    // Drawing with the current texture bound, and messages with texts.
    Geom grid("render_list_grid", "float32", 5, {2, 2}, grid_cells(2, 2, 5));
    erase(0, 0, 0);
    send("tzl_matrix", {sym("render_list_grid"), sym("quad_grid")});
    show();
    EXPECT_EQ(console.texts(1), std::vector<std::string>{});
    struct Case {
        const char *msg;
        std::vector<atom> args;
        const char *text;
    };
    const Case cases[] = {
        {"to_texture", {sym("render_list_none")}, "tzl.gl.render: to_texture cannot find texture named render_list_none"},
        {"depth_grab", {sym("render_list_none")}, "tzl.gl.render: to_texture cannot find texture named render_list_none"},
        {"texture", {num(4)}, "tzl.gl.render: texture: first argument must be texture name."},
        {"deletetexture", {sym("render_list_none")}, "tzl.gl.render: can't delete texture named render_list_none"},
        {"draw_pixels", {sym("tzl_matrix"), sym("render_list_none")},
         "tzl.gl.render: draw_pixels: couldn't get matrix object!"},
    };
    for (const auto &c : cases) {
        console.clear();
        send(c.msg, c.args);
        EXPECT_EQ(console.texts(1), std::vector<std::string>{c.text}) << c.msg;
    }
    console.clear();
    send("usetexture", {sym("render_list_gone")});
    send("tzl_matrix", {sym("render_list_grid"), sym("quad_grid")});
    show();
    EXPECT_EQ(console.texts(1), std::vector<std::string>{"tzl.gl.render: no texture named \"render_list_gone\""});
    send("usetexture", {num(0)});
    EXPECT_EQ(x->current_texture, S(""));
    EXPECT_EQ(tzl_object_method(x, S("bind_texture"), S("render_list_tex")), nullptr);
}

TEST_F(GuiGlRenderDraw, WorldAndScreenCoordinatesOfTheDestination)
{
    ASSERT_EQ(tzl_gl_render_setup(x), 0);
    const double origin[3] = {0, 0, 0};
    double screen[3] = {-1, -1, -1};
    ASSERT_EQ(tzl_gl_render_worldtoscreen(x, origin, screen), 0);
    EXPECT_NEAR(screen[0], 16, 1e-3);
    EXPECT_NEAR(screen[1], 16, 1e-3);
    EXPECT_GT(screen[2], 0);
    EXPECT_LT(screen[2], 1);
    // A point up and to the right is right of and above the centre (rows from the top).
    const double up_right[3] = {0.5, 0.5, 0};
    double there[3];
    ASSERT_EQ(tzl_gl_render_worldtoscreen(x, up_right, there), 0);
    EXPECT_GT(there[0], 16);
    EXPECT_LT(there[1], 16);
    // And back, at the depth of the origin when none is given.
    const double back[3] = {there[0], there[1], -1};
    double world[3];
    ASSERT_EQ(tzl_gl_render_screentoworld(x, back, world), 0);
    EXPECT_NEAR(world[0], 0.5, 1e-3);
    EXPECT_NEAR(world[1], 0.5, 1e-3);
    EXPECT_NEAR(world[2], 0, 1e-3);

    // The typed forms answer atom arrays of three floats; no atoms is the world origin.
    atom rv;
    atom_setlong(&rv, 0);
    ASSERT_EQ(tzl_object_method_typed(x, S("worldtoscreen"), 0, nullptr, &rv), 0);
    ASSERT_EQ(atom_gettype(&rv), atomtype_obj);
    auto *answer = static_cast<atomarray *>(atom_getobj(&rv));
    long ac = 0;
    atom *av = nullptr;
    atomarray_getatoms(answer, &ac, &av);
    ASSERT_EQ(ac, 3);
    EXPECT_NEAR(atom_getfloat(av), 16, 1e-3);
    EXPECT_NEAR(atom_getfloat(av + 2), screen[2], 1e-6);
    object_free(answer);
    atom at_screen[2] = {num(16), num(16)};
    ASSERT_EQ(tzl_object_method_typed(x, S("screentoworld"), 2, at_screen, &rv), 0);
    answer = static_cast<atomarray *>(atom_getobj(&rv));
    atomarray_getatoms(answer, &ac, &av);
    ASSERT_EQ(ac, 3);
    for (long i = 0; i < 3; ++i) EXPECT_NEAR(atom_getfloat(av + i), 0, 1e-3);
    object_free(answer);

    // A destination that cannot be entered answers -1.
    make("render_coords_nowhere");
    ConsoleCapture quiet;
    EXPECT_EQ(tzl_gl_render_worldtoscreen(x, origin, screen), -1);
    EXPECT_EQ(tzl_gl_render_screentoworld(x, origin, screen), -1);
}

}  // namespace

// The scene graph's description for the tests: its option count in a dictionary.
extern "C" void *tzl_gl_scenegraph_getscenedict(void *, long argc, atom *)
{
    dictionary *d = dictionary_new();
    dictionary_appendlong(d, gensym("options"), argc);
    return d;
}

namespace {

// A scene graph of a name, bound while it lives.
struct SceneGraphStandIn {
    object ob;
};
t_tzl_class *g_standin_class = nullptr;

TEST_F(GuiGlRenderDraw, SceneDescriptionIsKeptUnderAFreshNameUntilTheNext)
{
    // No scene graph: nothing.
    EXPECT_EQ(tzl_gl_render_getscene_dict(x, 0, nullptr), nullptr);
    if (!g_standin_class) {
        g_standin_class =
            tzl_class_new("test_scene_standin", nullptr, nullptr, sizeof(SceneGraphStandIn), (long)TZL_NEW_POINTERS, 0L);
        tzl_class_register(g_standin_class);
    }
    void *graph = tzl_object_new(S("test_scene_standin"));
    symbol *key = S("tzl_r3nd3r_render_scene");
    key->thing = static_cast<object *>(graph);
    make("render_scene");
    tzl_object_method(x, S("make"));
    atom options[1] = {sym("internal")};
    atom rv;
    ASSERT_EQ(tzl_object_method_typed(x, S("getscene_dict"), 1, options, &rv), 0);
    auto *answer = static_cast<atomarray *>(atom_getobj(&rv));
    long ac = 0;
    atom *av = nullptr;
    atomarray_getatoms(answer, &ac, &av);
    ASSERT_EQ(ac, 2);
    EXPECT_EQ(atom_getsym(av), S("dictionary"));
    symbol *first = atom_getsym(av + 1);
    object_free(answer);
    dictionary *d = dictobj_findregistered_retain(first);
    ASSERT_NE(d, nullptr);
    atom_long options_seen = -1;
    EXPECT_EQ(dictionary_getlong(d, S("options"), &options_seen), 0);
    EXPECT_EQ(options_seen, 1);
    dictobj_release(d);
    // The next description replaces it under a new name.
    void *next = tzl_gl_render_getscene_dict(x, 0, nullptr);
    ASSERT_NE(next, nullptr);
    EXPECT_NE(dictobj_namefromptr(static_cast<dictionary *>(next)), first);
    EXPECT_EQ(dictobj_findregistered_retain(first), nullptr);
    tzl_object_free(x);
    x = nullptr;
    key->thing = nullptr;
    tzl_object_free(graph);
}

// An engine object of a class the render object cannot take as a destination.
t_tzl_class *g_stranger_class = nullptr;

TEST_F(GuiGlRenderDraw, PixelFormatUpdateSettlesColourBitsAndNamesAStrangeDestination)
{
    ConsoleCapture console;
    tzl_attr_setlong(x, S("stereo"), 1);
    EXPECT_EQ(x->dest_object, target.matrix);
    EXPECT_EQ(x->pixelformat.red_bits, 8);
    EXPECT_EQ(x->pixelformat.alpha_bits, 8);
    EXPECT_EQ(x->pixelformat.color_bits, 32);
    // Deep colour is brought down to eight bits a channel, alpha counted as eight.
    x->pixelformat.red_bits = x->pixelformat.green_bits = x->pixelformat.blue_bits = 10;
    x->pixelformat.alpha_bits = 2;
    tzl_attr_setlong(x, S("aux_buffers"), 2);
    EXPECT_EQ(x->pixelformat.red_bits, 8);
    EXPECT_EQ(x->pixelformat.color_bits, 26);
    x->pixelformat.alpha_bits = 16;
    tzl_attr_setlong(x, S("quality"), 1);
    EXPECT_EQ(x->pixelformat.alpha_bits, 8);
    EXPECT_EQ(x->pixelformat.color_bits, 32);
    // The same value again changes nothing.
    x->pixelformat.red_bits = 12;
    tzl_attr_setlong(x, S("quality"), 1);
    EXPECT_EQ(x->pixelformat.red_bits, 12);
    EXPECT_EQ(console.texts(), std::vector<std::string>{});

    if (!g_stranger_class) {
        g_stranger_class = tzl_class_new("test_stranger", nullptr, nullptr, sizeof(object), (long)TZL_NEW_POINTERS, 0L);
        tzl_class_register(g_stranger_class);
    }
    void *stranger = tzl_object_new(S("test_stranger"));
    tzl_object_register(stranger, S("render_stranger"));
    make("render_stranger");
    tzl_attr_setlong(x, S("doublebuffer"), 0);
    EXPECT_EQ(console.texts(1),
              std::vector<std::string>{"tzl.gl.render: \"render_stranger\" is something other than a tzl.matrix, "
                                       "tzl.window, tzl.pwindow or tzl.gl.texture."});
    tzl_object_free(x);
    x = nullptr;
    tzl_object_free(stranger);
}

}  // namespace

namespace {

TEST_F(GuiGlRenderDraw, InsideTheSceneGraphsDrawTheDrawableBeingDrawnLightsTheMatrix)
{
    NamedMatrix m("render_in_draw", 32, 32);
    BoundGraph graph("render_in_draw");
    make("render_in_draw");
    Geom away("render_in_draw_grid", "float32", 3, {12, 8}, grid_cells(12, 8, 3));
    const auto centre = [&] {
        const unsigned char *c = m.cell(14, 14);
        return (int)c[1];
    };
    // Outside the draw: entered and left, with the object's own lighting (off here).
    send("tzl_matrix", {sym("render_in_draw_grid"), sym("quad_grid")});
    EXPECT_EQ(graph.take(), (std::vector<std::string>{"get_current_ob3d", "setup 32x32 0"}));
    // Inside: neither entered nor left; a drawable being drawn with lighting on gets
    // the normals, which turn this grid away from the light.
    atom other = sym("render_in_draw_other");
    auto *drawable = static_cast<t_tzl_gl_render *>(tzl_object_new(S("tzl_gl_render"), (void *)1, &other));
    tzl_attr_setlong(drawable, S("lighting_enable"), 1);
    struct Case {
        void *current;
        bool bright;
    };
    const Case cases[] = {{nullptr, true}, {drawable->ob3d, false}};
    for (const auto &c : cases) {
        graph.g->current = c.current;
        erase(0, 0, 0);
        ASSERT_EQ(tzl_gl_render_enter(x), 0);
        graph.take();
        x->drawing = 1;
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glColor4f(1, 1, 1, 1);
        glNormal3f(0, 0, 1);
        atom args[2] = {sym("render_in_draw_grid"), sym("quad_grid")};
        EXPECT_EQ(tzl_gl_render_tzl_matrix(x, 2, args), 0);
        EXPECT_EQ(graph.take(), std::vector<std::string>{"get_current_ob3d"});
        glDisable(GL_LIGHTING);
        x->drawing = 0;
        tzl_gl_render_leave(x);
        show();
        if (c.bright)
            EXPECT_GE(centre(), 200);
        else
            EXPECT_LE(centre(), 60);
    }
    tzl_object_free(drawable);
}

TEST_F(GuiGlRenderDraw, NotificationsOfTheViewReachTheSceneGraphAndTheFrame)
{
    NamedMatrix m("render_notified", 8, 8);
    BoundGraph graph("render_notified");
    make("render_notified");
    ASSERT_EQ(tzl_gl_render_setup(x), 0);
    auto *view = static_cast<tzl_gl_context_view *>(x->view);
    graph.take();
    // The pointer leaving: the view's last mouse event goes to the scene graph.
    view->mouse_record.kind = S("mouse");
    tzl_object_method(x, S("notify"), S("render_notified"), S("mouseout"), view, nullptr);
    view->mouse_record.kind = S("mousewheel");
    tzl_object_method(x, S("notify"), S("render_notified"), S("mouseidleout"), view, nullptr);
    EXPECT_EQ(graph.take(), std::vector<std::string>{"do_ui mouse"});
    // "reshape" erases the frame again.
    const float c[4] = {1, 1, 0, 1};
    tzl_attr_setfloat_array(x, S("erase_color"), 4, c);
    tzl_object_method(x, S("notify"), S("render_notified"), S("reshape"), view, nullptr);
    show();
    const unsigned char *cell = m.cell(4, 4);
    EXPECT_EQ((Argb{cell[0], cell[1], cell[2], cell[3]}), (Argb{255, 255, 255, 0}));
    // "dest_closing" from a view being freed lets the implicit drawables go, and finishes.
    // (The view this object made for the matrix is freed then, and tells the scene graph too.)
    view->freeing = 1;
    graph.take();
    tzl_object_method(x, S("notify"), S("render_notified"), S("dest_closing"), view, nullptr);
    const std::vector<std::string> heard = graph.take();
    ASSERT_GE(heard.size(), 2u);
    EXPECT_EQ((std::vector<std::string>(heard.begin(), heard.begin() + 2)),
              (std::vector<std::string>{"release_implicit", "close"}));
    EXPECT_EQ(x->view, nullptr);
}

}  // namespace
